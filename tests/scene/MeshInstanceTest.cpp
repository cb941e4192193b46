// Mesh and LOD instances without a device: the light choice, refused indices, the
// level chosen by camera distance (with the minimum and forced levels), LOD information
// before and after a reset, clones, mesh ordinals resolved from an archive, and the
// light tables meshes are given.
#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Bytes.h"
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

namespace mesh_instance_test {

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
    // Writes the entries as "<base>.arc" and streams it until it has settled.
    Archive* Load(const std::string& base, const std::vector<arcwriter::Entry>& entries) {
        return StreamWrittenArchive(dir, base, arcwriter::Build(entries));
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
    LogCapture log;
    Archive* a = Load("meshes", entries);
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

// A mesh record: a light table (raw-data ordinal) of `lights` entries per vertex and
// groups of (first light-table row, vertex count), without material or buffers.
std::vector<uint8_t> LitMesh(uint32_t table, uint32_t lights, std::vector<std::pair<uint32_t, uint32_t>> groups) {
    Bytes b;
    b.u32(0).u32(0).u32(0).u32(0).u32(table).u32(0xFFFFFFFFu).u32(lights).u32(0);
    b.u32(0).u32(0).u32(0).u32(0xFFFFFFFFu).u32(uint32_t(groups.size()));
    for (const auto& [row, vertices] : groups) {
        b.u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).u32(0).u32(vertices).u32(row).u32(0).u32(0);
    }
    return b.b;
}

TEST_F(MeshArchiveTest, ALightTableSmallerThanItsGroupsNeedIsLeftOut) {
    struct Case {
        uint32_t lights;
        std::vector<std::pair<uint32_t, uint32_t>> groups;  // (first row, vertices)
        size_t tableBytes;
        bool kept;
    } cases[] = {
        // 4 lights x 3 floats for each of 100 vertices: 4,800 bytes.
        {4, {{0, 100}}, 12, false},
        {4, {{0, 100}}, 4800, true},
        {4, {{0, 100}}, 4799, false},
        // The second group's rows follow the first's: 110 rows.
        {4, {{0, 100}, {100, 10}}, 4800, false},
        {4, {{0, 100}, {100, 10}}, 5280, true},
        // A first row far past any table, without the arithmetic wrapping round.
        {16, {{0xFFFFFFF0u, 100}}, 4800, false},
        // A group without vertices reads no row.
        {4, {{0, 100}, {5000, 0}}, 4800, true},
    };
    std::vector<arcwriter::Entry> entries;
    for (size_t i = 0; i < std::size(cases); ++i) {
        arcwriter::Entry table;
        table.type = 38;
        table.name = std::string("T").append(std::to_string(i));
        table.record = Bytes().zeros(cases[i].tableBytes).b;
        entries.push_back(table);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        arcwriter::Entry mesh;
        mesh.type = 9;
        mesh.name = std::string("M").append(std::to_string(i));
        mesh.record = LitMesh(uint32_t(i), cases[i].lights, cases[i].groups);
        entries.push_back(mesh);
    }
    LogCapture log;
    Archive* a = Load("lit", entries);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    const size_t n = std::size(cases);
    for (size_t i = 0; i < n; ++i) {
        const Mesh* mesh = static_cast<const Mesh*>(a->GetEntry(int32_t(n + i))->object);
        ASSERT_NE(mesh, nullptr) << i;
        const void* table = a->GetEntry(int32_t(i))->record;
        EXPECT_EQ(mesh->morphTable, cases[i].kept ? table : nullptr) << "case " << i;
        EXPECT_EQ(log.contains("mesh \"M" + std::to_string(i) + "\": light table"), !cases[i].kept) << "case " << i;
    }
    EXPECT_TRUE(log.contains("light table 0 holds 12 bytes where its groups need 100 rows of 48"));
}

} // namespace

} // namespace mesh_instance_test
