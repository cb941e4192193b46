// Mesh and LOD instances without a device: the light choice, refused indices, the
// level chosen by camera distance (with the minimum and forced levels), LOD information
// before and after a reset, clones, and mesh ordinals resolved from an archive.
#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "scene/Mesh.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/T_MESHINSTANCE.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MeshInstance, TheThreeLargestWeightsByTheReplacementRule) {
    Mesh mesh;
    mesh.morphTargetCount = 5;
    T_MESHINSTANCE m;
    ASSERT_TRUE(m.CreateRecord());
    m.SetMesh(&mesh);
    const float w[16] = {0, 0.2f, 0, 0.5f, 0.1f, 0.9f};
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(m.SetLightWeight(i, w[i]));
    }
    uint8_t idx[4];
    float weights[4];
    m.ChooseLights(idx, weights);
    EXPECT_EQ(idx[0], 5);
    EXPECT_EQ(idx[1], 3);
    EXPECT_EQ(idx[2], 4);
    EXPECT_EQ(idx[3], 0);
    EXPECT_EQ(weights[0], 0.9f);
    EXPECT_EQ(weights[3], 0.0f);
    // Three lights or fewer: the first three weights as they are.
    mesh.morphTargetCount = 3;
    m.ChooseLights(idx, weights);
    EXPECT_EQ(idx[1], 1);
    EXPECT_EQ(weights[1], 0.2f);
    EXPECT_EQ(m.GetLightCount(), 3);
    // Outside the 16 lights: refused.
    LogCapture log;
    EXPECT_FALSE(m.SetLightWeight(16, 1.0f));
    EXPECT_FALSE(m.SetLightWeight(-1, 1.0f));
    EXPECT_TRUE(log.contains("SetLightWeight"));
}

TEST(MeshInstance, ACloneSharesTheMeshButNotTheInstanceState) {
    Mesh mesh;
    T_MESHINSTANCE m;
    ASSERT_TRUE(m.CreateRecord());
    m.SetMesh(&mesh);
    m.SetAlpha(0.5f);
    m.SetTextureFrameOffset(7);
    m.SetLightWeight(2, 1.0f);
    T_INSTANCE* c = m.Clone();
    ASSERT_NE(c, nullptr);
    auto* copy = static_cast<T_MESHINSTANCE*>(c);
    EXPECT_EQ(copy->GetMesh(), &mesh);
    EXPECT_EQ(copy->GetAlpha(), 0.5f);
    EXPECT_EQ(copy->GetTextureFrameOffset(), 0);
    EXPECT_EQ(copy->GetDrawListeners(), nullptr);
    EXPECT_EQ(copy->GetLightWeight(2), 0.0f);
    ASSERT_TRUE(T_NODE::ReleaseCopy(&m, c));
}

class LodTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lod.CreateRecord());
        lod.ModifyFlags(0, NODE_DRAW_CHILDREN);
        // The fresh values: Reset (from CreateRecord) cleared them.
        lod.SetLODDistances(7, 12, 45);
        GrSetCameraPosition(0, 0, 0);
        GameRendererImpl::getInstance()->setMinimumLod(0);
        GameRendererImpl::getInstance()->setFieldOfViewRatio(1.0f);
    }
    int32_t LevelAt(float distance) {
        GrSetCameraPosition(distance, 0, 0);
        lod.Draw();
        return lod.GetCurrentLOD();
    }
    T_LODINSTANCE lod;
};

TEST_F(LodTest, DistancesPickTheLevel) {
    EXPECT_EQ(LevelAt(10), 1);
    EXPECT_EQ(LevelAt(12), 2);
    EXPECT_EQ(LevelAt(50), 3);
    EXPECT_EQ(LevelAt(1), 0);
    // A wider field of view scales the distances.
    GameRendererImpl::getInstance()->setFieldOfViewRatio(2.0f);
    EXPECT_EQ(LevelAt(10), 0);
    GameRendererImpl::getInstance()->setFieldOfViewRatio(1.0f);
    lod.SetMinLOD(2);
    EXPECT_EQ(LevelAt(1), 2);
    lod.SetMinLOD(0);
    GameRendererImpl::getInstance()->setMinimumLod(1);
    EXPECT_EQ(LevelAt(1), 1);
    GameRendererImpl::getInstance()->setMinimumLod(0);
    // A forced level holds until the next draw picks one.
    lod.ForceLOD(1);
    EXPECT_EQ(lod.GetCurrentLOD(), 1);
    EXPECT_TRUE(lod.GetFlags() & NODE_LOD_FORCED);
    EXPECT_EQ(LevelAt(0), 0);
    lod.ForceLOD(-1);
    EXPECT_FALSE(lod.GetFlags() & NODE_LOD_FORCED);
}

TEST_F(LodTest, TheTableAndItsSelection) {
    Mesh near, far, variant;
    lod.SetTableMesh(0, 0, &near);
    lod.SetTableMesh(3, 0, &far);
    lod.SetTableMesh(3, 2, &variant);
    lod.SetLOD(3);
    EXPECT_EQ(lod.GetMesh(), &far);
    lod.SetMeshVariant(2);
    EXPECT_EQ(lod.GetMesh(), &variant);
    LogCapture log;
    lod.SelectMesh(4, 0);
    lod.SelectMesh(0, -1);
    EXPECT_EQ(lod.GetMesh(), &variant);
    EXPECT_TRUE(log.contains("SelectMesh"));
    T_INSTANCE* c = lod.Clone();
    ASSERT_NE(c, nullptr);
    auto* copy = static_cast<T_LODINSTANCE*>(c);
    EXPECT_EQ(copy->GetMesh(), &variant);
    copy->SetLOD(0);
    EXPECT_EQ(copy->GetMesh(), nullptr); // level 0 of variant 2 is empty
    copy->SetMeshVariant(0);
    EXPECT_EQ(copy->GetMesh(), &near);
    ASSERT_TRUE(T_NODE::ReleaseCopy(&lod, c));
}

TEST(LodInfo, FreshAndReset) {
    T_LODINSTANCE fresh;
    uint8_t a = 0, b = 0, c = 0;
    EXPECT_EQ(fresh.GetLODInfo(&a, &b, &c), 0);
    EXPECT_EQ(a, 253);
    EXPECT_EQ(b, 254);
    EXPECT_EQ(c, 255);
    ASSERT_TRUE(fresh.CreateRecord()); // resets
    EXPECT_EQ(fresh.GetLODInfo(&a, &b, &c), 255);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 0);
}

class MeshArchiveTest : public testing::Test {
protected:
    void SetUp() override {
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
    }
    void TearDown() override {
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
    }
    TempDir dir;
};

TEST_F(MeshArchiveTest, MeshOrdinalsBecomeTheArchivesMeshes) {
    std::vector<arcwriter::Entry> entries;
    std::string error;
    // Two empty meshes (no groups), a mesh instance of the second, a LOD instance of
    // both, and one of an ordinal past the meshes.
    const std::string manifest = R"(
entry   9  M0 -
entry   21 M1 -
meshinst BODY - mesh=1 box=-1,0,-1,1,2,1
lodinst  TREE - lods=0,1,-1,7
)";
    // No light table, no companion, no late groups, no groups.
    std::vector<uint8_t> emptyMesh(13 * 4, 0);
    for (int word : {4, 5, 11}) {
        for (int b = 0; b < 4; ++b) {
            emptyMesh[4 * word + b] = 0xFF;
        }
    }
    ASSERT_TRUE(arcwriter::ParseManifest(manifest, dir.path(), &entries, &error)) << error;
    entries[0].record = emptyMesh;
    entries[1].record = emptyMesh;
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    dir.write("meshes.arc", std::string(bytes.begin(), bytes.end()));
    LogCapture log;
    Archive* a = StreamArchive(dir.file("meshes").c_str(), -1);
    UpdateArchivesUntilSettled(a);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    Mesh* m1 = static_cast<Mesh*>(a->GetEntry(1)->object);
    ASSERT_NE(m1, nullptr);
    auto* body = static_cast<T_MESHINSTANCE*>(static_cast<T_INSTANCE*>(a->GetInstance("BODY")));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetMesh(), m1);
    Vec3 lo{}, hi{};
    ASSERT_TRUE(body->GetBounds(&lo, &hi));
    EXPECT_EQ(hi.y, 2.0f);
    auto* tree = static_cast<T_LODINSTANCE*>(static_cast<T_INSTANCE*>(a->GetInstance("TREE")));
    ASSERT_NE(tree, nullptr);
    tree->SetLOD(1);
    EXPECT_EQ(tree->GetMesh(), m1);
    tree->SetLOD(3);
    EXPECT_EQ(tree->GetMesh(), nullptr);
    tree->SetLOD(0);
    EXPECT_EQ(tree->GetMesh(), a->GetEntry(0)->object);
}

} // namespace
