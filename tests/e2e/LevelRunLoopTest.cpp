// The level run: a test state under the top state sets the game world up again and
// loads the demo level as the in-game state's load does ("materials.ls",
// "physicsmaterials.ls", "track.ls", then the global physics archive
// "GlobalPhysics.arc"), each polled once a step, and then runs the in-game update's
// order every step with a focus mover in land block 0's region, then on its edge with
// block 1's, then in block 1's, and draws the land from above each frame. The level's
// scripts make the land-block records and three disabled crates; the global file gives
// the road network and the regions; the loaded table follows the focus. Block 0 streams
// in (its graphics, physics and sound archives), its land script places two crates that
// fall onto its ground and rest, its animators swing the gate; a probe finds its
// ground's height and material; the frame shows its ground. Its loose scenery (a stack
// of crates, a barrel and two smashable signs of the rigid-body world) waits for its
// ground and settles on it, every body at rest; one of the crates, driven north, strikes
// a sign with its bridge box, which the in-game impact callback smashes (a SmashEvent),
// and then knocks the stack about. While the focus stays in block 0 a
// waiting crate is pushed at 5 units a second on the road and on the ice patch and
// slides to a stop, a mover that holds the junction's stop line crosses it and comes
// back, and the junction's signals run through their cycle. Then block 1 comes in and
// block 0 goes, with its scenery.

#include "GameLoop.h"
#include "LevelRun.h"
#include "TopView.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "scene/T_INSTANCE.h"
#include "world/land/LandBlock.h"
#include "world/land/LandContact.h"
#include "world/PhysicsMaterials.h"
#include "world/land/JunctionSignals.h"
#include "world/movers/Mover.h"
#include "world/movers/SmashableUserData.h"
#include "world/movers/TriggerUserData.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"
#include "gameplay/ingame/GSRigidBodyContacts.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/PhysicsArchiveChunks.h"
#include "world/rigidbody/RigidBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace level_run_loop_test {

namespace {

struct Seen {
    bool loaded = false;
    int loadSteps = 0;
    int crates = 0;
    int enabledCrates = 0;
    int cratesWithShapes = 0;
    std::vector<int> inBlock0, onBorder, inBlock1; // the loaded table's numbers
    int borderChanges = 0; // border steps whose loaded table was not both blocks
    char names[2][32] = {};
    int paths = 0, junctions = 0, actionPoints = 0, regions = 0;
    int joinedAtMiddle = 0;
    bool culled = false;
    bool done = false;
    // Block 0 while the focus stands in it.
    std::vector<std::pair<int, int>> blockEvents; // {block, what} in order
    int placedCrates = 0;
    float crateHeights[2] = {0, 0};
    bool cratesAtRest = false;
    bool gateMoved = false;
    float groundHeight = -1.0f, kerbHeight = -1.0f;
    int grassMaterial = -1, roadMaterial = -1;
    bool drawing = false; // block 0 is in and the frame should show its ground
    int stepsDrawn = 0; // frames drawn
    // The level's materials and smashable types.
    int materials = 0;
    float roadFriction = 0, iceFriction = 0;
    bool smashableTypes = false;
    // The crate pushed on the road and on the ice: how far it slid, its friction and
    // that of the ground under it, and the gravity.
    float slid[2] = {0, 0};
    float crateFriction = 0, groundFriction[2] = {0, 0}, gravity = 0;
    // The stop line: the sides of the events the crossing mover caused, and the gate's
    // type and index in them.
    std::vector<int> sides;
    int triggerId = 0;
    // The junction's signals: their approaches, and the stop flag of the first each step.
    int approaches = -1;
    std::vector<bool> stopped;
    uint32_t stepMs = 0;
    // Block 0's loose scenery: six crates, the barrel, signs A and B (archive order).
    int sceneryBodies = 0;
    bool sceneryStillBeforeGround = true; // no body moved before block 0's ground was in
    float sceneryHeights[9] = {};
    float sceneryFastest = 0.0f; // the fastest of them then
    int sceneryResting = 0;      // those at rest then (their moving bit clear)
    float stackFastest = 0.0f; // the stack's fastest crate while the crate is driven
    float topCrateLowest = 10.0f;
    bool signAFree = false, signBStill = false;
    // The smash events of the drive: how many, whether each names sign A's smashable and
    // the driven crate, and the first one's impact; then both signs' smashed flags.
    int smashEvents = 0;
    bool smashesNameSignAAndCrate = true;
    float smashImpact = 0.0f;
    bool signASmashed = false, signBSmashed = true;
    int sceneryLeft = -1; // bodies of any archive but block 1's once block 0 has gone
};

// A mover that holds one stop line as a vehicle does (the vehicles' own stop-line
// state comes with their drivers).
// A mover without a body that holds one stop line and moves itself after the world's
// physics step, as a kinematic mover does, so that the step's previous position is the
// one it left.
struct StopLineMover : Mover {
    bool HoldsStopLine(const Object* gate) const override { return gate == held; }
    void UpdateAnimation() override {
        if (moving) SetPosition(next);
        moving = false;
        Mover::UpdateAnimation();
    }
    void MoveTo(const Vec3& to) {
        next = to;
        moving = true;
    }
    const Object* held = nullptr;
    Vec3 next{0, 0, 0};
    bool moving = false;
};

// The level's constants the stages use.
constexpr int kBlock0Until = 1340;    // the focus stays in block 0 until this step
constexpr int kPushRoad = 300;        // the crate is pushed on the road
constexpr int kPushIce = 500;         // and on the ice
constexpr int kPushEnd = 900;         // it has stopped by then
constexpr int kCrossFrom = 400;       // the stop-line mover moves across and back
constexpr float kPushSpeed = 5.0f;

std::vector<int> LoadedTable() {
    std::vector<int> numbers;
    for (int32_t e = 0; e < Land::LOADED_IN_USE; ++e) {
        LandBlock* block = Land::GetLoadedBlock(e);
        numbers.push_back(block ? block->m_BlockNumber : -1);
    }
    return numbers;
}

class LevelRunState : public States::BaseState {
public:
    explicit LevelRunState(Seen* seen) : m_Seen(seen) { SetName("LevelRun"); }

    int32_t Update() override {
        if (m_Step == 0) SetUpLevel();
        if (!m_Seen->loaded) {
            ++m_Seen->loadSteps;
            if (LoadStep()) {
                m_Seen->loaded = true;
                Observe();
            }
            return -1;
        }
        ++m_Step;
        // Block 0's region, then the border where the blocks meet, rocking 6 units either
        // side of it, then block 1's.
        const bool onBorder = m_Step >= kBlock0Until && m_Step < kBlock0Until + 30;
        const float x = m_Step < kBlock0Until ? 64.0f : (onBorder ? 256.0f + (m_Step % 2 ? 6.0f : -6.0f) : 400.0f);
        m_Focus->SetPosition(Vec3{x, 0, 128});
        // The rigid-body world's viewer: the focus, looking down as the frame does.
        g_PhysicsWorld.SetPosition(m_Focus->GetPosition());
        g_PhysicsWorld.SetViewDirection(Vec3{0, -1, 0});
        if (m_Step >= 200 && m_Step < 290) DriveCrate();
        Stages();
        InGameStep();
        WatchScenery();
        if (m_Step >= 150 && m_Step < 200) ObserveBlock0();
        if (m_Step == kBlock0Until - 1) m_Seen->inBlock0 = LoadedTable();
        if (m_Step == kBlock0Until + 29) m_Seen->onBorder = LoadedTable();
        if (onBorder && m_Step >= kBlock0Until + 10 && LoadedTable() != std::vector<int>{0, 1, -1, -1}) {
            ++m_Seen->borderChanges;
        }
        // Block 1 streams in on the loader's thread: the run waits for its coming and block
        // 0's going (however slow a busy machine makes that thread) before it looks.
        const bool streamed = m_Seen->blockEvents.size() >= 3 || m_Step >= kBlock0Until + 3000;
        if (!m_Seen->done && m_Step >= kBlock0Until + 60 && streamed) {
            m_Seen->inBlock1 = LoadedTable();
            // Block 1's own scenery (its roadside's smashable objects) stays with it.
            const Archive* block1 = Land::GetBlockRecord(1)->m_GraphicsArchive;
            m_Seen->sceneryLeft = 0;
            for (RigidBody* b = g_PhysicsWorld.GetFirstRigidBody(); b; b = g_PhysicsWorld.GetNextRigidBody(b)) {
                m_Seen->sceneryLeft += b->GetArchive() && b->GetArchive() != block1 ? 1 : 0;
            }
            m_Seen->done = true;
        }
        return -1;
    }

    // The land from straight above: screen x is world x and screen up world z, block 0
    // (0 to 256 on both) filling the frame.
    void Draw() override {
        if (!m_Seen->loaded || m_Step < 150 || m_Step >= 200) return;
        SetTopView(2.0f / 256.0f, -1.0f, -1.0f, 50.0f);
        GrSetAmbientColour(255, 255, 255);
        Land::Render(nullptr);
        m_Seen->drawing = true;
        ++m_Seen->stepsDrawn;
    }

private:
    // The game world again, then the land as the in-game state's set-up makes it.
    void SetUpLevel() {
        levelrun::SetUpLevel();
        GSSetupRigidBodyContacts(g_PhysicsWorld);
        // The focus: a mover of the world that the test moves along the road.
        m_Focus = new Mover;
        g_World.AddMover(m_Focus);
        m_Focus->SetName("FOCUS");
        m_Focus->SetPosition(Vec3{64, 0, 128});
        Land::SetFocusMover(m_Focus, 0);
        m_Step = 1;
    }

    bool LoadStep() { return levelrun::LoadStep(&m_Load); }
    void InGameStep() { levelrun::InGameStep(&m_Seen->blockEvents, [this] { ObserveStep(); }); }

    // What the step left: the stop line's events for the crossing mover, the signals.
    void ObserveStep() {
        if (m_Step >= 200 && m_Step < 400 && Scenery(7)) {
            Events::ResetSearch();
            SmashEvent filter(nullptr, nullptr, 0.0f, Vec3{}, Vec3{}, nullptr, 0, 0);
            while (const SmashEvent* e = Events::FindNextSmash(filter)) {
                if (m_Seen->smashEvents++ == 0) m_Seen->smashImpact = e->m_Impact;
                if (e->m_Smashable != GetBodySmashable(Scenery(7)) || e->GetSubject() != m_Driven) {
                    m_Seen->smashesNameSignAAndCrate = false;
                }
            }
        }
        if (m_Crosser) {
            Events::ResetSearch();
            const TriggerEvent filter = TriggerEvent::InitFilter(m_Crosser, -1, -1, 0);
            while (const TriggerEvent* e = Events::FindNextTrigger(filter)) {
                m_Seen->sides.push_back(e->m_Side);
                m_Seen->triggerId = e->m_TriggerId;
            }
        }
        if (JunctionSignals* signals = Land::GetJunctionSignals(0)) {
            m_Seen->approaches = signals->GetApproachCount();
            m_Seen->stopped.push_back(signals->IsStopped(signals->GetApproach(0)));
            m_Seen->stepMs = g_StepTimeMs;
        }
    }

    // The crate pushes and the stop-line crossing, while the focus stays in block 0.
    void Stages() {
        if (m_Step == kPushRoad || m_Step == kPushIce) {
            // A waiting crate on the road (asphalt), then on the ice patch.
            if (m_Crate == nullptr) {
                for (int32_t s = 0; s < World::MAX_MOVERS && m_Crate == nullptr; ++s) {
                    Mover* m = g_World.GetMover(s);
                    if (m && strcmp(m->GetName(), "CRATE") == 0 && !m->IsEnabled()) m_Crate = m;
                }
                if (m_Crate == nullptr) return;
                m_Crate->Enable();
                m_Seen->crateFriction = m_Crate->m_Friction;
            }
            const int which = m_Step == kPushRoad ? 0 : 1;
            m_PushedFrom = which == 0 ? Vec3{170, 0.5f, 124} : Vec3{24, 0.5f, 216};
            // A crate that came to rest is woken first.
            m_Crate->Unfreeze();
            m_Crate->SetMatrix(Matrix4::Identity());
            m_Crate->SetPosition(m_PushedFrom);
            m_Crate->SetAngularVelocity(Vec3{0, 0, 0});
            m_Crate->SetLinearVelocity(Vec3{kPushSpeed, 0, 0});
            LandContact probe;
            if (probe.TestSegment(m_PushedFrom + Vec3{0, 5, 0}, m_PushedFrom - Vec3{0, 5, 0})) {
                m_Seen->groundFriction[which] = PhysicsMaterials::Get(probe.GetMaterial()).friction;
            }
            m_Seen->gravity = g_World.GetGravityMagnitude();
        }
        if (m_Crate && (m_Step == kPushIce - 1 || m_Step == kPushEnd)) {
            m_Seen->slid[m_Step == kPushEnd ? 1 : 0] = m_Crate->GetPosition().x - m_PushedFrom.x;
        }
        // The crosser moves east over the stop line at x = 244 (z = 124) in steps of 0.4,
        // waits, and comes back; no step lands on the line itself (a position on the
        // line is on neither side).
        const int t = m_Step - kCrossFrom;
        if (t == 0) {
            m_Crosser = new StopLineMover;
            for (int32_t i = 0; i < Land::GetActionPointCount(); ++i) {
                if (TriggerUserData* gate = ObjectCast<TriggerUserData>(Land::GetActionPoint(i))) {
                    if (gate->m_TypeNumber == TriggerUserData::STOP_LINE) m_Crosser->held = gate;
                }
            }
            g_World.AddMover(m_Crosser);
            m_Crosser->SetName("CROSSER");
            m_Crosser->m_TrackPreviousPosition = 1;
            m_Crosser->Enable();
            m_Crosser->SetPosition(Vec3{236.1f, 0, 124});
        } else if (t > 0 && t <= 40) {
            m_Crosser->MoveTo(Vec3{236.1f + 0.4f * static_cast<float>(t), 0, 124});
        } else if (t > 60 && t <= 100) {
            m_Crosser->MoveTo(Vec3{252.1f - 0.4f * static_cast<float>(t - 60), 0, 124});
        }
    }

    // Body n of block 0's graphics archive (null while it is not loaded).
    // The loose scenery's bodies in a block's archive, by name: the roadside's own
    // smashable objects (lamps, poles, signs) are bodies of the archive too.
    static int CountLooseScenery(Archive* a) {
        static const char* const kNames[] = {"CRATE_1", "CRATE_2", "CRATE_3", "CRATE_4", "CRATE_5",
                                             "CRATE_6", "BARREL",  "SIGN_A",  "SIGN_B",  "FENCE"};
        int n = 0;
        for (int32_t i = 0; i < a->GetEntryCount(); ++i) {
            const ArchiveEntry* e = a->GetEntry(i);
            if (e->type != ARCHIVE_TYPE_RIGID_BODY) continue;
            for (const char* name : kNames) n += strcmp(e->name, name) == 0 ? 1 : 0;
        }
        return n;
    }

    static RigidBody* Scenery(int n) {
        LandBlock* block = Land::GetBlockRecord(0);
        Archive* a = block ? block->m_GraphicsArchive : nullptr;
        if (a == nullptr || !a->IsLoaded()) return nullptr;
        return static_cast<RigidBody*>(a->GetNthOfType(n, ARCHIVE_TYPE_RIGID_BODY));
    }

    // Block 0's crate on the spot south of the signs, driven north at 6 units a second
    // (into sign A, then the stack).
    void DriveCrate() {
        if (m_Driven == nullptr) {
            for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
                Mover* m = g_World.GetMover(s);
                if (m == nullptr || strcmp(m->GetName(), "CRATE") != 0 || !m->m_LandBlockOwned) continue;
                const Vec3 p = m->GetPosition();
                if (std::abs(p.x - 64.0f) < 1.0f && std::abs(p.z - 96.0f) < 1.0f) m_Driven = m;
            }
            if (m_Driven == nullptr) return;
            m_Driven->Unfreeze();
        }
        m_Driven->SetLinearVelocity(Vec3{0, 0, 6});
        m_Driven->SetAngularVelocity(Vec3{0, 0, 0});
    }

    // Block 0's scenery: still until the block is in; settled on its ground by step 195;
    // knocked about while the crate is driven.
    void WatchScenery() {
        LandBlock* block = Land::GetBlockRecord(0);
        if (Scenery(0) == nullptr) return;
        if (!block->m_Activated && m_Step < 200) {
            for (int n = 0; n < 9; ++n) {
                RigidBody* b = Scenery(n);
                if (b && (b->IsMoving() || b->GetPosition() != Vec3{b->GetStartMatrix().m[12], b->GetStartMatrix().m[13],
                                                                       b->GetStartMatrix().m[14]})) {
                    m_Seen->sceneryStillBeforeGround = false;
                }
            }
        }
        if (m_Step == 195) {
            m_Seen->sceneryBodies = CountLooseScenery(block->m_GraphicsArchive);
            for (int n = 0; n < 9; ++n) {
                RigidBody* b = Scenery(n);
                if (b == nullptr) continue;
                m_Seen->sceneryHeights[n] = b->GetPosition().y;
                m_Seen->sceneryFastest = std::max(m_Seen->sceneryFastest, b->GetLinearVelocity().Length());
                m_Seen->sceneryResting += b->HasFlags(RB_MOVING) ? 0 : 1;
            }
        }
        if (m_Step >= 200 && m_Step < 400) {
            for (int n = 0; n < 6; ++n) {
                m_Seen->stackFastest = std::max(m_Seen->stackFastest, Scenery(n)->GetLinearVelocity().Length());
            }
            m_Seen->topCrateLowest = std::min(m_Seen->topCrateLowest, Scenery(5)->GetPosition().y);
        }
        if (m_Step == 299) {
            m_Seen->signAFree = Scenery(7)->HasFlags(RB_TIMED);
            m_Seen->signBStill = !Scenery(8)->HasFlags(RB_MOVING) && Scenery(8)->GetPosition().y == 0.5f;
            m_Seen->signASmashed = GetBodySmashable(Scenery(7)) && GetBodySmashable(Scenery(7))->m_Smashed != 0;
            m_Seen->signBSmashed = GetBodySmashable(Scenery(8)) == nullptr || GetBodySmashable(Scenery(8))->m_Smashed != 0;
        }
    }

    void Observe() {
        for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
            Mover* m = g_World.GetMover(s);
            if (m == nullptr || strcmp(m->GetName(), "CRATE") != 0) continue;
            ++m_Seen->crates;
            m_Seen->enabledCrates += m->IsEnabled() ? 1 : 0;
            m_Seen->cratesWithShapes += m->m_Model && m->m_Body ? 1 : 0;
        }
        for (int i = 0; i < 2; ++i) strcpy(m_Seen->names[i], Land::GetBlockRecord(i)->m_Name);
        m_Seen->paths = Land::GetPathCount();
        m_Seen->junctions = Land::GetJunctionCount();
        m_Seen->actionPoints = Land::GetActionPointCount();
        m_Seen->regions = Land::GetRegionCount();
        if (ActionPoint* middle = Land::GetJunction(1)) m_Seen->joinedAtMiddle = middle->m_JoinedCount;
        m_Seen->culled = World::IsCullPair(g_World.GetCullTable(), 2, 0);
        m_Seen->materials = Land::GetMaterialCount();
        m_Seen->roadFriction = PhysicsMaterials::Get(0).friction;
        m_Seen->iceFriction = PhysicsMaterials::Get(3).friction;
        m_Seen->smashableTypes = SmashableType::Find(5) != nullptr && SmashableType::Find(6) != nullptr;
    }

    // Block 0's crates, gate and ground while the focus stands in it.
    void ObserveBlock0() {
        int n = 0;
        bool atRest = true;
        for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
            Mover* m = g_World.GetMover(s);
            if (m == nullptr || strcmp(m->GetName(), "CRATE") != 0 || !m->m_LandBlockOwned) continue;
            if (n < 2) m_Seen->crateHeights[n] = m->GetPosition().y;
            atRest = atRest && m->m_AtRest;
            ++n;
        }
        m_Seen->placedCrates = n;
        m_Seen->cratesAtRest = atRest;
        LandBlock* block = Land::GetBlockRecord(0);
        if (block->m_TrackInstance) {
            if (T_INSTANCE* arm = block->m_TrackInstance->FindChild("GATEARM")) {
                float m[16];
                arm->GetMatrix(m);
                m_Seen->gateMoved = m_Seen->gateMoved || m[0] < 0.999f; // GATESWING turns the arm
            }
        }
        LandContact probe;
        if (probe.TestSegment(Vec3{40, 10, 40}, Vec3{40, -10, 40})) {
            m_Seen->groundHeight = probe.GetHitPoint().y;
            m_Seen->grassMaterial = probe.GetMaterial();
        }
        if (probe.TestSegment(Vec3{40, 10, 128}, Vec3{40, -10, 128})) m_Seen->roadMaterial = probe.GetMaterial();
        if (probe.TestSegment(Vec3{128, 10, 148}, Vec3{128, -10, 148})) m_Seen->kerbHeight = probe.GetHitPoint().y;
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    Mover* m_Focus = nullptr;
    Mover* m_Crate = nullptr;
    Vec3 m_PushedFrom{0, 0, 0};
    StopLineMover* m_Crosser = nullptr;
    Mover* m_Driven = nullptr;
};

struct LevelRunLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 2000;
    }
};

} // namespace

TEST_F(LevelRunLoop, TheDemoLevelLoadsItsScriptsAndGlobalFileAndTheFocusChoosesTheBlocks) {
    DrawPictures();
    Seen seen;
    bool spawned = false;
    TestImage ground;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new LevelRunState(&seen), false, false);
            spawned = true;
        }
        // A frame drawn a few frames into block 0's drawing time.
        if (ground.width == 0 && seen.stepsDrawn > 4) ground = Presented();
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded) << log.text();
    // Each polled step takes at least three calls; the file a fourth.
    EXPECT_GE(seen.loadSteps, 10);
    // The scripts: the records, the culling pair and the disabled crates.
    EXPECT_STREQ(seen.names[0], "blk00");
    EXPECT_STREQ(seen.names[1], "blk01");
    EXPECT_TRUE(seen.culled);
    EXPECT_EQ(seen.crates, 3);
    EXPECT_EQ(seen.enabledCrates, 0) << "they wait disabled for the gameplay";
    EXPECT_EQ(seen.cratesWithShapes, 3) << "each with its body and the shape of CRATE_PHY.ARC";
    EXPECT_FALSE(log.contains("unknown command")) << log.text();
    EXPECT_FALSE(log.contains("NUM-MATERIALS is not read yet"));
    EXPECT_FALSE(log.contains("unrecognised")) << "every word of the material scopes";
    // The materials: four, asphalt and ice among them; the smashable types.
    EXPECT_EQ(seen.materials, 4);
    EXPECT_FLOAT_EQ(seen.roadFriction, 1.0f);
    EXPECT_FLOAT_EQ(seen.iceFriction, 0.2f);
    EXPECT_TRUE(seen.smashableTypes);
    // The global file: three roads, the railway's two halves and the loop's four roads,
    // eleven junctions (the road's four, the railway's three and the loop's four; the
    // crate spots are block 0's), the five start points, four town road points and four parking points, the speed camera's base and
    // its two gates, the quad-damage point, the eight mission starts, the final duel's rival truck
    // point and the five drop-off points of two missions, the four collection and checkpoint
    // starts with their nine places and six gates, the transporter's two transition gates,
    // the UFO's point, the sub-trader start, the rock fall's trigger and fall point, the
    // hobo's spot, the roadside sub-trader's three points, the destruction missions' nine
    // sites, and block 1's variant's two swap gates and two physics objects; twenty-one regions (the three
    // blocks', the signal junction's, the four towns', two skies, two traffic groups, the power-up truck's drop stretch, the
    // helicopter's, the transporter's three, the UFO's, the rock fall's, the hobo's and the
    // sub-trader's).
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 'GlobalPhysics.arc'."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 9 paths."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 86 global actionpoints."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 11 path nodes."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 21 regions."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalFidBin, finished loading GlobalPhysics.arc'."));
    EXPECT_EQ(seen.paths, 9);
    EXPECT_EQ(seen.junctions, 11);
    EXPECT_EQ(seen.actionPoints, 86) << "the junctions, the stop line, the focus gate, the thirteen points, the camera's "
                                         "three, the pickup's, the missions' fourteen, the collection and "
                                         "checkpoint missions' four starts, nine places and six gates, the "
                                         "transporter's two gates, the UFO's point, the sub-trader start, "
                                         "the rock fall's two, the hobo's, the roadside sub-trader's three, "
                                         "the destruction missions' nine sites, and the swap gates and objects";
    EXPECT_EQ(seen.regions, 21);
    EXPECT_EQ(seen.joinedAtMiddle, 3) << "the two halves of the main road and the side road";
    // Block 0 came in stage by stage and activated with its sound and land script.
    EXPECT_TRUE(log.contains("LandBlock::Activate, loading landblock blk00"));
    EXPECT_TRUE(log.contains(" >>>>       Activate   blk00    time  "));
    EXPECT_TRUE(log.contains("Loading block ambience, samplename is AMB_blk00"));
    EXPECT_TRUE(log.contains("Loaded ambience."));
    EXPECT_FALSE(log.contains("didn't find")) << "every instance its land script names";
    EXPECT_FALSE(log.contains("Could not find")) << log.text();
    EXPECT_TRUE(log.contains("WARNING TRAFFIC not found skipping over script")) << "no regional manager reads it";
    // Its crates fell from 2 units onto the ground and rest there (a 1-unit cube: 0.5).
    EXPECT_EQ(seen.placedCrates, 2);
    EXPECT_NEAR(seen.crateHeights[0], 0.5f, 0.03f);
    EXPECT_NEAR(seen.crateHeights[1], 0.5f, 0.05f) << "at the foot of the kerb";
    EXPECT_TRUE(seen.cratesAtRest);
    EXPECT_TRUE(seen.gateMoved) << "the block's animators play GATESWING";
    // The probe: grass (material 1) at height 0, asphalt (0) on the road, the kerb at 0.25.
    EXPECT_NEAR(seen.groundHeight, 0.0f, 1e-4f);
    EXPECT_EQ(seen.grassMaterial, 1);
    EXPECT_EQ(seen.roadMaterial, 0);
    EXPECT_NEAR(seen.kerbHeight, 0.25f, 1e-4f);
    // The frame shows the block's ground drawn by the land: grass in the frame's corners
    // (world (30, 30) and (220, 220)), its painted greens running from lush to dry meadow
    // (no redder than green, far greener than blue), the road's grey across its middle.
    ASSERT_TRUE(seen.drawing);
    ASSERT_NE(ground.width, 0);
    auto at = [&](float x, float z) {
        return ground.at(static_cast<int>(x / 256.0f * static_cast<float>(ground.width)),
                         static_cast<int>((1.0f - z / 256.0f) * static_cast<float>(ground.height)));
    };
    for (uint32_t grass : {at(30, 30), at(220, 220)}) {
        const int r = (grass >> 16) & 0xFF, g = (grass >> 8) & 0xFF, b = grass & 0xFF;
        EXPECT_GT(g, r) << std::hex << grass;
        EXPECT_GT(g, b + 40) << std::hex << grass;
    }
    const uint32_t road = at(30, 128);
    const int rr = (road >> 16) & 0xFF, rg = (road >> 8) & 0xFF, rb = road & 0xFF;
    EXPECT_LT(std::abs(rr - rg), 30) << std::hex << road;
    EXPECT_LT(std::abs(rg - rb), 30) << std::hex << road;
    EXPECT_GT(rg, 60) << std::hex << road;
    // The pushed crate slid to a stop within 5 % of v^2 / 2ug, u its friction times the
    // ground's: shorter on the asphalt than on the ice.
    for (int i = 0; i < 2; ++i) {
        const float mu = seen.crateFriction * seen.groundFriction[i];
        ASSERT_GT(mu, 0.0f) << i;
        const float expected = kPushSpeed * kPushSpeed / (2.0f * mu * seen.gravity);
        EXPECT_NEAR(seen.slid[i], expected, 0.05f * expected) << (i == 0 ? "asphalt" : "ice");
    }
    EXPECT_FLOAT_EQ(seen.groundFriction[0], 1.0f);
    EXPECT_FLOAT_EQ(seen.groundFriction[1], 0.2f);
    EXPECT_LT(seen.slid[0], seen.slid[1]);
    // The mover that holds the stop line crosses it once each way: side +1, then -1.
    EXPECT_EQ(seen.sides, (std::vector<int>{1, -1}));
    // The signals: the stop line is the junction's one approach; its stop flag holds for
    // the first 3 s, clears for the phase's 15 s and holds again for 3 s, each counted
    // down by the step's whole milliseconds.
    EXPECT_EQ(seen.approaches, 1);
    ASSERT_GT(seen.stepMs, 0u);
    const size_t allStop = (3000 + seen.stepMs - 1) / seen.stepMs, green = (15000 + seen.stepMs - 1) / seen.stepMs;
    ASSERT_GT(seen.stopped.size(), 2 * allStop + green + 1);
    std::vector<bool> expected;
    for (size_t i = 0; i < 2 * allStop + green + 1; ++i) expected.push_back(i < allStop || (i >= allStop + green && i < 2 * allStop + green));
    EXPECT_EQ(std::vector<bool>(seen.stopped.begin(), seen.stopped.begin() + static_cast<long>(expected.size())), expected);
    // The loaded table follows the focus mover from block 0's region into block 1's; each
    // block's coming posts its event (0), block 0's going its event (3).
    EXPECT_EQ(seen.inBlock0, (std::vector<int>{0, -1, -1, -1}));
    EXPECT_EQ(seen.onBorder, (std::vector<int>{0, 1, -1, -1}));
    EXPECT_EQ(seen.borderChanges, 0) << "a focus rocking across the border keeps both blocks";
    EXPECT_EQ(seen.inBlock1, (std::vector<int>{-1, 1, -1, -1}));
    EXPECT_TRUE(log.contains("LandBlock::Activate, loading landblock blk01"));
    EXPECT_TRUE(log.contains(" >>>>       Activate   blk01    time  "));
    EXPECT_TRUE(log.contains("Land::ActivateLandBlock, LandBlock number 0 deactived.  from slot 0"));
    // Each block's own events come in order; block 1's coming and block 0's going
    // are apart in time only by how fast block 1 streams in, so their order is not fixed.
    std::vector<int> block0Events, block1Events;
    for (const auto& [block, what] : seen.blockEvents) (block == 0 ? block0Events : block1Events).push_back(what);
    EXPECT_EQ(seen.blockEvents.size(), 3u);
    EXPECT_EQ(seen.blockEvents.front(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(block0Events, (std::vector<int>{0, 3}));
    EXPECT_EQ(block1Events, (std::vector<int>{0}));
    // Block 0's loose scenery (and its fence, the tenth body; the roadside's smashable
    // objects are further bodies of its archive) waited for its ground, then
    // settled on it: the stack's three layers of 1-unit crates, the barrel (a hull 1 unit
    // tall) and the signs (1 unit tall) resting at their half heights.
    EXPECT_EQ(seen.sceneryBodies, 10);
    EXPECT_TRUE(seen.sceneryStillBeforeGround);
    const float heights[9] = {0.5f, 0.5f, 0.5f, 1.5f, 1.5f, 2.5f, 0.5f, 0.5f, 0.5f};
    for (int n = 0; n < 9; ++n) {
        EXPECT_NEAR(seen.sceneryHeights[n], heights[n], 0.05f) << n;
    }
    // Settled: every one of them at rest, and still.
    EXPECT_EQ(seen.sceneryResting, 9);
    EXPECT_EQ(seen.sceneryFastest, 0.0f);
    // The driven crate's bridge box struck sign A (which woke and started its lifetime),
    // left sign B alone, and knocked the stack about: its crates sped up and the top one
    // came down.
    EXPECT_TRUE(seen.signAFree);
    EXPECT_TRUE(seen.signBStill);
    // The strike on sign A went through the (1,2) impact callback: one SmashEvent, naming
    // sign A's smashable and the driven crate, with the closing speed squared (the crate
    // comes on at 6 units a second, so 36 within the step's slack); sign A is smashed,
    // sign B is not.
    EXPECT_EQ(seen.smashEvents, 1);
    EXPECT_TRUE(seen.smashesNameSignAAndCrate);
    EXPECT_NEAR(seen.smashImpact, 36.0f, 6.0f);
    EXPECT_TRUE(seen.signASmashed);
    EXPECT_FALSE(seen.signBSmashed);
    EXPECT_GT(seen.stackFastest, 2.0f);
    EXPECT_LT(seen.topCrateLowest, 2.0f);
    // Block 0's going took its bodies out of the world (block 1's own stay).
    EXPECT_EQ(seen.sceneryLeft, 0);
    // The exit released the land and the world.
    EXPECT_TRUE(log.contains("Land::Release"));
    EXPECT_FALSE(log.contains("Failed to destroy all geometries"));
    EXPECT_FALSE(g_World.IsInitialised());
    EXPECT_EQ(GetFirstArchive(), nullptr) << "the level's archives were released";
}

} // namespace level_run_loop_test
