// The archive's remaining node classes from manifest lines and hand-made bytes: the
// skin's bone palette (bind pose, a moved bone, indices past the bone count, a bone
// that deforms nothing), a walk bound with BindToSkin, a skin's copy and its own
// skeleton, refused records; key-framed mesh and LOD instances; the cell mesh's table;
// the emitter's three-a-step limit, its timed window and a missing particle system.
#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "scene/CellMeshInstance.h"
#include "scene/KeyframeMeshInstance.h"
#include "scene/ParticleEmitter.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/SkinnedObject.h"
#include "scene/keyframes/ArchiveAnimation.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace archive_instances_test {

namespace {

class ArchiveInstancesTest : public testing::Test {
protected:
    void SetUp() override {
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        RegisterEffectArchiveTypes();
    }
    void TearDown() override {
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
    }
    std::vector<arcwriter::Entry> Parse(const std::string& manifest) {
        std::vector<arcwriter::Entry> entries;
        std::string error;
        EXPECT_TRUE(arcwriter::ParseManifest(manifest, dir.path(), &entries, &error)) << error;
        return entries;
    }
    ArchivePC* LoadEntries(const std::string& base, const std::vector<arcwriter::Entry>& entries) {
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
        Archive* a = StreamArchive(dir.file(base).c_str(), -1);
        UpdateArchivesUntilSettled(a);
        return static_cast<ArchivePC*>(a);
    }
    ArchivePC* Load(const std::string& base, const std::string& manifest) { return LoadEntries(base, Parse(manifest)); }
    TempDir dir;
};

// A skeleton of three bones under a skin of two palette entries: the root bone deforms
// nothing (-1), the arm writes entry 0, the tip names entry 5, past the count.
const char kFigure[] = R"(
skin  FIGURE   -        bones=2 root=ROOTBONE box=-1,-1,-1,1,1,1
bone  ROOTBONE FIGURE   palette=-1 pos=0,1,0
bone  ARMBONE  ROOTBONE palette=0 pos=1,0,0
bone  TIPBONE  ARMBONE  palette=5 pos=0,0,1
animation WALK 10 10
qtrack ROOTBONE 10 1,1,1 pos=0,0,1,0;10,0,1,0
qtrack ARMBONE  10 1,1,1 pos=0,1,0,0;10,3,0,0
)";

const float* Entry(const SkinnedObjectInstance* skin, int i) { return skin->GetPalette() + 16 * i; }

TEST_F(ArchiveInstancesTest, TheBonesFillTheSkinsPalette) {
    LogCapture log;
    ArchivePC* a = Load("figure", kFigure);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    auto* skin = static_cast<SkinnedObjectInstance*>(a->GetInstance("FIGURE"));
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->IsSkinned());
    EXPECT_TRUE(skin->GetFlags() & NODE_ANIMATED);
    T_INSTANCE* root = skin->GetBoneRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "ROOTBONE");
    EXPECT_TRUE(root->IsBone());
    ASSERT_EQ(skin->GetBoneCount(), 2u);
    // In the bind pose every written entry is the identity.
    skin->UpdatePalette();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(Entry(skin, 0)[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
    }
    // The arm moves one unit further along x: its entry moves the skin's vertices by
    // that unit. The root bone (-1) writes nothing: entry 1 stays the identity, and the
    // tip's entry 5 lies past the palette (the sanitizers watch the write).
    auto* arm = static_cast<BoneNode*>(root->FindChild("ARMBONE"));
    ASSERT_NE(arm, nullptr);
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1};
    arm->SetMatrix(moved);
    skin->AdvanceAnim(0.0f);
    skin->UpdatePalette();
    EXPECT_NEAR(Entry(skin, 0)[12], 1.0f, 1e-6f);
    EXPECT_NEAR(Entry(skin, 0)[13], 0.0f, 1e-6f);
    EXPECT_NEAR(arm->GetBoneMatrix()[13], 1.0f, 1e-6f); // the root bone's lift
    EXPECT_EQ(Entry(skin, 1)[12], 0.0f);
    EXPECT_EQ(Entry(skin, 1)[0], 1.0f);
}

TEST_F(ArchiveInstancesTest, AWalkBoundToTheSkinPosesItsBones) {
    LogCapture log;
    ArchivePC* a = Load("walk", kFigure);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    auto* skin = static_cast<SkinnedObjectInstance*>(a->GetInstance("FIGURE"));
    ArchiveAnimation* walk = a->FindAnimation("WALK");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(skin->GetAnimLength(), 0); // the bones' own blocks are empty
    walk->BindToSkin(skin);
    EXPECT_EQ(skin->GetAnimLength(), 10);
    // The skin runs at 30 frames a second: a sixth of a second is frame 5, the arm half
    // way from x 1 to 3.
    skin->SetAnimTimeTree(0.0f);
    skin->AdvanceAnim(1.0f / 6.0f);
    EXPECT_NEAR(skin->GetAnimTime(), 5.0f, 1e-4f);
    skin->UpdatePalette();
    EXPECT_NEAR(Entry(skin, 0)[12], 1.0f, 1e-4f);
    // Past the end the time wraps: 12 frames more is frame 7, x 2.4, the entry 1.4.
    skin->AdvanceAnim(0.4f);
    EXPECT_NEAR(skin->GetAnimTime(), 7.0f, 1e-4f);
    skin->UpdatePalette();
    EXPECT_NEAR(Entry(skin, 0)[12], 1.4f, 1e-4f);
    // A node that is no skin is left alone.
    walk->BindToSkin(skin->GetBoneRoot());
    EXPECT_EQ(skin->GetAnimLength(), 10);
}

TEST_F(ArchiveInstancesTest, ASkinsCopyDeformsWithItsOwnSkeleton) {
    LogCapture log;
    ArchivePC* a = Load("copy", kFigure);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    auto* skin = static_cast<SkinnedObjectInstance*>(a->GetInstance("FIGURE"));
    auto* copy = static_cast<SkinnedObjectInstance*>(skin->Clone());
    ASSERT_NE(copy, nullptr);
    T_INSTANCE* root = copy->GetBoneRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, skin->GetBoneRoot());
    EXPECT_EQ(root->GetParent(), copy);
    EXPECT_EQ(copy->GetBoneCount(), 2u);
    EXPECT_NE(copy->GetPalette(), skin->GetPalette());
    // Moving the copy's arm leaves the master's palette in the bind pose.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
    root->FindChild("ARMBONE")->SetMatrix(moved);
    copy->AdvanceAnim(0.0f);
    copy->UpdatePalette();
    skin->UpdatePalette();
    EXPECT_NEAR(Entry(copy, 0)[12], 2.0f, 1e-6f);
    EXPECT_NEAR(Entry(skin, 0)[12], 0.0f, 1e-6f);
    EXPECT_TRUE(T_NODE::ReleaseCopy(skin, copy));
}

TEST_F(ArchiveInstancesTest, RefusedSkinsAndBones) {
    std::vector<arcwriter::Entry> entries = Parse(kFigure);
    // A bone count past the most a skin takes leaves the skin out; a bone root that
    // names the skin itself leaves a skin without skeleton.
    for (auto& e : entries) {
        if (e.name == "FIGURE") {
            e.record[280] = 0x88;
            e.record[281] = 0x13; // 5000 bones
        }
    }
    LogCapture log;
    ArchivePC* a = LoadEntries("many", entries);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    EXPECT_EQ(a->GetInstance("FIGURE", false), nullptr);
    EXPECT_TRUE(log.contains("5000 bones")) << log.text();
    UnloadAllArchives();

    entries = Parse(kFigure);
    for (auto& e : entries) {
        if (e.name == "FIGURE") {
            e.record[284] = e.record[285] = e.record[286] = e.record[287] = 0; // ordinal 0: the skin
        }
        if (e.name == "TIPBONE") {
            e.record.resize(250); // the quantised block does not fit
        }
    }
    LogCapture log2;
    a = LoadEntries("noroot", entries);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log2.text();
    auto* skin = static_cast<SkinnedObjectInstance*>(a->GetInstance("FIGURE"));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetBoneRoot(), nullptr);
    EXPECT_TRUE(log2.contains("no bone")) << log2.text();
    skin->UpdatePalette(); // nothing to walk
    EXPECT_EQ(Entry(skin, 0)[12], 0.0f);
    EXPECT_EQ(a->GetInstance("TIPBONE", false), nullptr);
}

TEST_F(ArchiveInstancesTest, KeyframedMeshAndLodInstancesHoldTheirLastKey) {
    LogCapture log;
    ArchivePC* a = Load("keyed", R"(
keymesh SPINNER -       anim=20,10 kpos=0,0,0,0;20,10,0,0 box=-1,-1,-1,1,1,1
keylod  FAR     SPINNER anim=20,10 kpos=0,0,1,0;10,0,3,0 lods=-1,-1,-1,-1
)");
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    auto* spinner = static_cast<KeyframeMeshInstance*>(a->GetInstance("SPINNER"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->IsKeyframed());
    EXPECT_FALSE(spinner->UpdateChildWorldMatrices());
    EXPECT_EQ(spinner->GetAnimLength(), 20);
    spinner->SetAnimTime(25.0f);
    EXPECT_EQ(spinner->GetAnimTime(), 20.0f);
    Vec3 at{};
    spinner->GetWorldPosition(&at);
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    auto* far = static_cast<KeyframeLodInstance*>(spinner->FindChild("FAR"));
    ASSERT_NE(far, nullptr);
    far->SetAnimTime(5.0f);
    float local[16];
    far->GetMatrix(local);
    EXPECT_FLOAT_EQ(local[13], 2.0f);
    // A copy shares the tracks and keeps the time.
    auto* copy = static_cast<KeyframeMeshInstance*>(spinner->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetAnimRecord(), spinner->GetAnimRecord());
    EXPECT_EQ(copy->GetAnimTime(), 20.0f);
    EXPECT_EQ(copy->GetAnimRate(), 10.0f);
    EXPECT_TRUE(T_NODE::ReleaseCopy(spinner, copy));
}

// Counts its draws.
class Probe : public T_NODE {
public:
    bool Draw() override {
        ++draws;
        return true;
    }
    int draws = 0;
};

class CellMeshTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cells.CreateRecord());
        NodeRecord* r = cells.GetRecord();
        for (int i = 0; i < 3; ++i) {
            r->boxMin[i] = -1000.0f;
            r->boxMax[i] = 1000.0f;
        }
        cells.ModifyFlags(0, NODE_DRAW_CHILDREN | NODE_NEVER_CULLED);
        for (int i = 39; i >= 0; --i) {
            ASSERT_TRUE(probes[i].CreateRecord());
            cells.AddChild(&probes[i]); // at the front: child i is probes[i]
        }
        // Cells (-1, 4) and (2, 0), sorted by x: the first row shows children 0 and 33
        // (bit 1 of its second word), the second every child.
        const uint8_t keys[8] = {0xFF, 0xFF, 4, 0, 2, 0, 0, 0};
        const uint8_t rows[16] = {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        memcpy(keyBytes, keys, sizeof keys);
        memcpy(rowBytes, rows, sizeof rows);
        cells.SetCells(2, 2, keyBytes, rowBytes);
        GrSetExtraPassFlag(1);
    }
    void TearDown() override {
        GrSetExtraPassFlag(0);
        for (Probe& p : probes) {
            cells.RemoveChild(&p);
        }
    }
    std::vector<int> DrawnAt(int32_t x, int32_t z, bool foundElsewhere = false) {
        for (Probe& p : probes) {
            p.draws = 0;
        }
        GrCameraGridCell().x = x;
        GrCameraGridCell().z = z;
        GrCameraGridCell().flag = foundElsewhere ? 1 : 0;
        cells.Draw();
        std::vector<int> drawn;
        for (int i = 0; i < 40; ++i) {
            if (probes[i].draws) {
                drawn.push_back(i);
            }
        }
        return drawn;
    }
    CellMeshInstance cells;
    Probe probes[40];
    uint8_t keyBytes[8];
    uint8_t rowBytes[16];
};

TEST_F(CellMeshTest, TheCameraCellsRowShowsTheChildren) {
    EXPECT_EQ(cells.FindCell(-1, 4), 0);
    EXPECT_EQ(cells.FindCell(2, 0), 1);
    EXPECT_EQ(cells.FindCell(2, 1), -1);
    EXPECT_EQ(DrawnAt(-1, 4), (std::vector<int>{0, 33}));
    EXPECT_EQ(cells.GetLastCell(), 0);
    EXPECT_TRUE(GrCameraGridCell().flag);
    EXPECT_EQ(DrawnAt(2, 0).size(), 40u);
    // Outside every cell the last one stays in use, unless another cell mesh found the
    // camera this frame.
    EXPECT_EQ(DrawnAt(7, 7).size(), 40u);
    EXPECT_TRUE(DrawnAt(7, 7, true).empty());
    EXPECT_EQ(cells.GetLastCell(), -1);
    EXPECT_TRUE(DrawnAt(7, 7).empty());
    // With the cell switch off every child is drawn.
    GrSetExtraPassFlag(0);
    EXPECT_EQ(DrawnAt(7, 7).size(), 40u);
}

TEST_F(CellMeshTest, ChildrenPastTheRowsBitsAreNotDrawn) {
    // One word a row covers 32 children: the other eight stay hidden.
    cells.SetCells(2, 1, keyBytes, rowBytes);
    EXPECT_EQ(DrawnAt(2, 0), (std::vector<int>{1})); // the second row is word 1: 0x00000002
    EXPECT_EQ(DrawnAt(-1, 4), (std::vector<int>{0}));
}

TEST_F(ArchiveInstancesTest, ACellTableMustFitItsRecord) {
    std::vector<arcwriter::Entry> entries = Parse(R"(
cellmesh TOWN -    words=1 cells=0,0,1;1,0,3
node     HOUSE TOWN
)");
    LogCapture log;
    ArchivePC* a = LoadEntries("town", entries);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    auto* town = static_cast<CellMeshInstance*>(a->GetInstance("TOWN"));
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(town->GetCellCount(), 2u);
    EXPECT_EQ(town->FindCell(1, 0), 1);
    UnloadAllArchives();
    for (auto& e : entries) {
        if (e.name == "TOWN") {
            e.record[276] = 200; // 200 cells in a record of two
        }
    }
    LogCapture log2;
    a = LoadEntries("town2", entries);
    EXPECT_EQ(a->GetInstance("TOWN", false), nullptr);
    EXPECT_TRUE(log2.contains("200 cells")) << log2.text();
}

class EmitterTest : public ArchiveInstancesTest {
protected:
    void SetUp() override {
        ArchiveInstancesTest::SetUp();
        spResetParticles();
        spResetParticleSystems();
    }
    void TearDown() override {
        ArchiveInstancesTest::TearDown();
        spResetParticles();
        spResetParticleSystems();
    }
};

TEST_F(EmitterTest, ThreeParticlesAStepThenTheIntervalAgain) {
    LogCapture log;
    ArchivePC* a = Load("sparks", R"(
particles SPARKS -1 0 2.0 0.1 0.1 0 0 0 255 255 255 255
emitter JET   -  system=0 interval=0.01 speed=2 emitflags=1 vector=0,-1,0
emitter TIMED -  system=0 interval=0.5 emitflags=33 times=1,2
emitter NONE  -  system=3 interval=0.01 emitflags=1
)");
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    auto* jet = static_cast<ParticleEmitter*>(a->GetInstance("JET"));
    ASSERT_NE(jet, nullptr);
    ASSERT_NE(jet->GetParticleSystem(), nullptr);
    const int32_t system = jet->GetParticleHandle();
    ASSERT_GE(system, 0);
    ParticleStore& store = GameRendererImpl::getInstance()->particles();
    jet->AdvanceAnim(0.1f);
    EXPECT_EQ(store.count(system), 3);
    EXPECT_FLOAT_EQ(jet->GetCountdown(), 0.01f);
    // Along the node's y axis at its speed, the vector as the acceleration.
    const Particle* p = store.head(system);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->velocity[1], 2.0f);
    EXPECT_FLOAT_EQ(p->acceleration[1], -1.0f);
    jet->AdvanceAnim(0.005f);
    EXPECT_EQ(store.count(system), 3);
    jet->AdvanceAnim(0.1f);
    EXPECT_EQ(store.count(system), 6);

    // Timed: nothing in the first second, then every half second, off after two.
    auto* timed = static_cast<ParticleEmitter*>(a->GetInstance("TIMED"));
    ASSERT_NE(timed, nullptr);
    EXPECT_TRUE(timed->IsTimed());
    for (int i = 0; i < 9; ++i) {
        timed->AdvanceAnim(0.1f);
    }
    EXPECT_EQ(store.count(system), 6);
    timed->AdvanceAnim(0.2f); // age 1.1
    EXPECT_EQ(store.count(system), 7);
    for (int i = 0; i < 4; ++i) {
        timed->AdvanceAnim(0.25f); // ages 1.35, 1.6 (one particle), 1.85, 2.1 (off)
    }
    EXPECT_FALSE(timed->IsEmitting());
    EXPECT_EQ(store.count(system), 8);
    timed->ResetAge();
    EXPECT_EQ(timed->GetAge(), 0.0f);

    // A particle system the archive does not hold: none, and nothing is emitted.
    auto* none = static_cast<ParticleEmitter*>(a->GetInstance("NONE"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetParticleSystem(), nullptr);
    EXPECT_TRUE(log.contains("emits nothing")) << log.text();
    none->AdvanceAnim(0.1f);
    EXPECT_EQ(store.count(system), 8);
}

} // namespace

namespace {

TEST_F(EmitterTest, TheDemoFigureWalksItsSparksFlyAndTheSignHasItsCell) {
    const std::string data = GV_GAME_DATA_DIR;
    if (!std::filesystem::exists(data + "/cdfiles.dat")) {
        GTEST_SKIP() << "the game tree has not been assembled";
    }
    ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
    LogCapture log;
    Archive* a = StreamArchive("DEMOMODEL", -1);
    UpdateArchivesUntilSettled(a);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    auto* figure = static_cast<SkinnedObjectInstance*>(a->GetInstance("FIGURE"));
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(figure->GetMesh(), nullptr);
    EXPECT_TRUE(figure->MeshFitsPalette());
    ArchiveAnimation* walk = a->FindAnimation("WALK");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->GetTrackCount(), 4);
    EXPECT_STREQ(walk->GetTrackName(3), "RELATIVE");
    EXPECT_NE(walk->GetFloatTrack(2), nullptr);
    // 0.05 units a frame at 30 frames a second (the key at 0 left out of z).
    EXPECT_GT(walk->GetAverageVelocityZ(), 0.0f);
    walk->BindToSkin(figure);
    EXPECT_EQ(figure->GetAnimLength(), 20);
    // Frame 10: the hips 0.1 up, the spine turned 30 degrees about z.
    figure->SetAnimTimeTree(0.0f);
    figure->AdvanceAnim(10.0f / 30.0f);
    figure->UpdatePalette();
    const float* hips = figure->GetPalette();
    const float* spine = figure->GetPalette() + 16;
    EXPECT_NEAR(hips[13], 0.1f, 1e-3f);
    EXPECT_NEAR(std::fabs(spine[1]), 0.5f, 1e-3f); // a turn of 30 degrees about z
    EXPECT_NEAR(spine[0], std::cos(0.5235988f), 1e-3f);
    // The head's float track nods it: its local matrix turned about x.
    float head[16];
    figure->GetBoneRoot()->FindChild("HEAD")->GetMatrix(head);
    EXPECT_NEAR(std::fabs(head[6]), 0.5f, 1e-3f);
    EXPECT_NEAR(head[5], std::cos(0.5235988f), 1e-3f);

    auto* sparks = static_cast<ParticleEmitter*>(a->GetInstance("SPARKS"));
    ASSERT_NE(sparks, nullptr);
    ASSERT_GE(sparks->GetParticleHandle(), 0);
    // Every 0.04 s; the figure's step above emitted the most a step takes (three) and
    // left 0.04 s to wait: a tenth of a second more emits two.
    const ParticleStore& store = GameRendererImpl::getInstance()->particles();
    const int32_t before = store.count(sparks->GetParticleHandle());
    sparks->AdvanceAnim(0.1f);
    EXPECT_EQ(store.count(sparks->GetParticleHandle()) - before, 2);

    auto* cells = static_cast<CellMeshInstance*>(a->GetInstance("DEMOCELLS"));
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->GetCellCount(), 2u);
    ASSERT_NE(cells->FindChild("DEMOSIGN"), nullptr);
    ReleaseArchive(&a);
}

} // namespace

} // namespace archive_instances_test
