// The trucks: the player truck's damage throttle cap, bull bars, impacts, impact flash,
// the engine and trailer hand-over before the drive step, the reverse warning, the cab
// scene and its render swap; the rival's blast horn and its push pulse.

#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "GameVehicleFixture.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTraffic.h"
#include "actors/vehicles/GSTrailer.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/T_NODE.h"
#include "scene/anim/AnimNode.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/Vehicles.h"
#include "world/managers/MoverTypeDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace gs_truck_test {

namespace {

// Checks what the player's truck does with its health, upgrades, impacts, trailer and cab, and how
// the rival's horn pushes traffic. Trucks are made from script sections, given state by writing
// their fields, then stepped, and the result is read back from the truck, its engine, the
// trailer's chassis, the physics body or the renderer's filter. Upgrades go through the global
// profile and the world's first standard upgrade, which the tests share, so the fixture puts both
// back afterwards. The cab fixture lends the truck scene nodes that it owns itself, and the horn
// fixture supplies vehicles that record the forces they get.
struct Trucks : GameVehicleFixture {
    void TearDown() override {
        if (g_PlayerProfile) PlayerProfile::Destroy();
        g_GameWorld->m_StdUpgrades[0].m_NameId = savedUpgradeId;
        GameVehicleFixture::TearDown();
    }
    GSPlayerTruck* Truck(const std::string& sections = "GSVEHICLE { } GSTRUCK { } GSPLAYERTRUCK { }") {
        return Make(new GSPlayerTruck, Body() + sections);
    }
    // A profile whose career owns the standard upgrade with that text id (the world's
    // first standard upgrade takes the id).
    void Own(int32_t id) {
        g_GameWorld->m_StdUpgrades[0].m_NameId = id;
        if (g_PlayerProfile == nullptr) PlayerProfile::Create();
        CareerState& career = g_PlayerProfile->GetCareer();
        // Calls do not add up: each one renames the same first upgrade before marking it owned, so
        // only the latest id counts as owned.
        career.m_CareerUpgrades.Init();
        career.ResetUpgradeTable();
        career.m_CareerUpgrades.SetOwned(&g_GameWorld->m_StdUpgrades[0]);
    }
    static float Filter() { return GameRendererImpl::getInstance()->postFilterStrength(); }
    // Returns the throttle after the filter, which changes the field in place; the other controls
    // are only there to be passed. The cap follows the health at an update, so callers update the
    // truck after changing its health.
    static float Throttle(GSVehicle* v, float pedal) {
        v->m_Throttle = pedal;
        float r = 0, l = 0, s = 0;
        bool up = false, down = false;
        v->FilterControls(r, l, s, up, down);
        return v->m_Throttle;
    }
    // Read when the fixture object is built, before SetUp and before a test can call Own, so the
    // teardown has the world's own id to put back. The game world must therefore exist by then.
    int32_t savedUpgradeId = g_GameWorld->m_StdUpgrades[0].m_NameId;
};

TEST_F(Trucks, ThePlayersTruckIsPlayerDrivenWithItsBrainAndReadsItsThreeSections) {
    LogCapture log;
    // Each of the last two sections holds one unknown word. It costs a log line and nothing more:
    // the reading goes on, which the second error from the following section shows.
    GSPlayerTruck* t = Truck("GSVEHICLE { CRASHCASHBONUS 0 } GSTRUCK { --- ODD } GSPLAYERTRUCK { EXH WEIRD }");
    EXPECT_EQ(t->m_ControlMode, VehicleMover::CONTROL_PLAYER);
    EXPECT_NE(t->m_Brain, nullptr);
    EXPECT_FALSE(t->crashCashBonus);
    EXPECT_TRUE(log.contains("ERROR: Unknown command : ODD in GSTruck Script \n"));
    EXPECT_TRUE(log.contains("ERROR: Unknown command : WEIRD in GSPlayerTruck Script \n"));
    EXPECT_FALSE(t->hasCab);
    EXPECT_EQ(t->GetCabInteriorCount(), 0);
    EXPECT_FLOAT_EQ(t->m_ProjectorValue, 100.0f);
    // A wrong name for the truck's section ends it after one more word.
    log.clear();
    GSPlayerTruck* wrong = Truck("GSVEHICLE { } LORRY { } GSPLAYERTRUCK { }");
    EXPECT_TRUE(log.contains("expected GSTRUCK"));
    EXPECT_EQ(wrong->m_ControlMode, VehicleMover::CONTROL_PLAYER);
}

TEST_F(Trucks, TheThrottleCapFollowsTheHealthStepByStep) {
    GSPlayerTruck* t = Truck();
    struct Case {
        float health, throttle;
    };
    // The cap runs from 0.8 at no health to 1 at full health: 0.8 + 0.2 x 50/100 = 0.9. The last
    // case goes back to 100 to show that the cap rises again with the health.
    const Case cases[] = {{100.0f, 1.0f}, {50.0f, 0.9f}, {0.0f, 0.8f}, {100.0f, 1.0f}};
    for (const Case& c : cases) {
        t->m_Health = c.health;
        t->Update();
        EXPECT_FLOAT_EQ(Throttle(t, 1.0f), c.throttle) << c.health;
    }
    t->m_Health = 0.0f;
    t->Update();
    // The cap is a limit and not a factor: scaling by 0.8 would have turned 0.5 into 0.4.
    EXPECT_FLOAT_EQ(Throttle(t, 0.5f), 0.5f) << "below the cap the throttle is the player's";
}

TEST_F(Trucks, BullBarsHalveTheDamageScaleOnceAndShowOrHideTheirNode) {
    auto root = std::make_unique<T_NODE>();
    ASSERT_TRUE(root->CreateRecord());
    auto bars = std::make_unique<T_NODE>();
    ASSERT_TRUE(bars->CreateRecord());
    bars->SetName("upg_bullbars");
    root->AddChild(bars.get());

    GSPlayerTruck* plain = Truck();
    plain->m_Instance = root.get();
    plain->ApplyBullBars();
    EXPECT_FLOAT_EQ(plain->m_DamageTaken, 1.0f);
    EXPECT_FALSE(bars->IsEnabled()) << "not owned: hidden";
    // The nodes belong to this test and are gone before the fixture tears the truck down, so the
    // truck must not keep pointing at them.
    plain->m_Instance = nullptr;

    // Must come before the truck is made: the upgrade is looked up while the truck is being set
    // up, and the scale is already 0.5 before any call below.
    Own(GSPlayerTruck::UPGRADE_BULLBARS);
    GSPlayerTruck* t = Truck();
    EXPECT_FLOAT_EQ(t->m_DamageTaken, 0.5f) << "applied after the script";
    t->m_Instance = root.get();
    // The scale was halved when the truck was made, so these calls may only switch the node on.
    // Halving again each time would end at 0.125.
    t->ApplyBullBars();
    t->ApplyBullBars();
    EXPECT_FLOAT_EQ(t->m_DamageTaken, 0.5f) << "once, however often";
    EXPECT_TRUE(bars->IsEnabled());
    t->m_Instance = nullptr;
}

TEST_F(Trucks, AnImpactWithShakeRocksTruckAndTrailerOnceByTheSideHit) {
    GSPlayerTruck* t = Truck();
    GSTrailer* trailer = Make(new GSTrailer, Body() + "GSVEHICLE { } GSTRAILER { }");
    Join(t, trailer);
    struct Case {
        Vec3 point;
        bool shake;
        float torque;
    };
    // The truck faces +z at the origin: +x is its right side.
    const Case cases[] = {{{1, 0, 0}, true, 2000000.0f}, {{-1, 0, 0}, true, -2000000.0f}, {{1, 0, 0}, false, 0.0f}};
    // The case without shake repeats the first point and expects 0, so an impact like that also
    // clears the torque left by the one before it.
    for (const Case& c : cases) {
        t->RegisterImpact(c.point, Vec3{0, 0, 1}, c.shake ? 2.0f : 0.2f, c.shake);
        EXPECT_EQ(t->impactTorque, c.torque);
    }
    // Two impacts in one step: the last decides, the torque acts once.
    t->RegisterImpact(Vec3{1, 0, 0}, Vec3{0, 0, 1}, 2.0f, true);
    t->RegisterImpact(Vec3{-1, 0, 3}, Vec3{0, 0, 1}, 2.0f, true);
    EXPECT_EQ(t->impactTorque, -2000000.0f);
    EXPECT_NEAR(t->impactPoint.z, 3.0f, 1e-6f);
    float before[3], after[3], trailerSpin[3];
    MdtBodyGetAngularVelocity(t->m_Body, before);
    // The update hands the pending torque to the bodies and uses it up, but the spin changes only
    // when the physics steps. That is why the velocities are read after both.
    t->Update();
    EXPECT_EQ(t->impactTimer, 0.0f);
    world.StepPhysics();
    MdtBodyGetAngularVelocity(t->m_Body, after);
    MdtBodyGetAngularVelocity(trailer->m_Body, trailerSpin);
    // Mostly about the truck's third axis (z), in the sign of the torque.
    EXPECT_LT(after[2] - before[2], 0.0f);
    EXPECT_GT(std::fabs(after[2] - before[2]), 3.0f * std::fabs(after[0] - before[0]));
    EXPECT_LT(trailerSpin[2], 0.0f) << "the trailer is rocked too";
    t->Update();
    world.StepPhysics();
    float later[3];
    MdtBodyGetAngularVelocity(t->m_Body, later);
    // A torque applied a second time would roughly double the spin; the 5 percent only allows for
    // what the physics step itself changes.
    EXPECT_NEAR(later[2], after[2], 0.05f * std::fabs(after[2])) << "once";
}

TEST_F(Trucks, TheFlashRunsOneSecondAndGivesTheEngineItsAssistForThatStep) {
    GSPlayerTruck* t = Truck();
    auto* engine = new TruckEngine;
    t->m_Engine = engine;
    t->StartFlash();
    t->Update();
    EXPECT_FLOAT_EQ(Filter(), 0.95f);
    EXPECT_FLOAT_EQ(engine->m_Boost, 0.6f) << "the step's bonus without the upgrade";
    // Half of the second has passed after these 30 steps, so the filter is at 0.95 x 0.5 = 0.475,
    // while the engine's bonus was for the first step only and is back at 0.
    for (int i = 0; i < 30; ++i) t->Update();
    EXPECT_NEAR(Filter(), 0.95f * 0.5f, 0.01f);
    EXPECT_EQ(engine->m_Boost, 0.0f);
    for (int i = 0; i < 30; ++i) t->Update();
    EXPECT_EQ(Filter(), 0.0f) << "off below 0.1 s";
    // With the engine assist upgrade the engine always gets 1 - 0.6.
    Own(GSPlayerTruck::UPGRADE_ENGINE_ASSIST);
    // The flash is over by now, so the 0.4 comes from the upgrade alone.
    t->Update();
    EXPECT_FLOAT_EQ(engine->m_Boost, 0.4f);
    // The test deletes this engine itself, so it is taken off the truck first; otherwise the truck
    // would be left with a dangling pointer.
    t->m_Engine = nullptr;
    delete engine;
    // The filter belongs to the renderer's single instance, which outlives the truck, so the test
    // leaves it at 0 for whatever runs next.
    ClearScreenFilter();
    EXPECT_EQ(Filter(), 0.0f);
}

TEST_F(Trucks, TheTrailerChassisGetsItsBrakeShareOnEveryStep) {
    GSPlayerTruck* t = Truck();
    // Without a chassis the answer is false, and the null target shows that nothing is written in
    // that case.
    EXPECT_FALSE(t->GetTrailerChassisPosition(nullptr));
    GSTrailer* trailer = Make(new GSTrailer, Body() + "GSVEHICLE { } GSTRAILER { }");
    auto* chassis = ObjectCast<TrailerChassis>(trailer->m_Chassis);
    ASSERT_NE(chassis, nullptr);
    // The chassis is handed over directly, without joining the vehicles, so the share can only
    // come from the truck's own update.
    t->SetTrailerChassis(chassis);
    t->SetTrailerBrakeShare(1.0f);
    for (int i = 0; i < 3; ++i) {
        chassis->m_BrakeAssist = 0.0f; // the trailer's step uses and clears it
        t->Update();
        EXPECT_EQ(chassis->m_BrakeAssist, 1.0f) << i;
    }
    trailer->SetPosition(Vec3{0, 0, -9});
    Vec3 at{0, 0, 0};
    EXPECT_TRUE(t->GetTrailerChassisPosition(&at));
    EXPECT_FLOAT_EQ(at.z, -9.0f);
}

// The game's hand-over links the trailer's chassis; the share is the trailer brakes
// upgrade's (text id 287): 1 owned, 0 not, and a truck without a trailer hands on none.
TEST_F(Trucks, LinkingATrailerTakesItsChassisAndTheShareOfTheTrailerBrakesUpgrade) {
    GSTrailer* trailer = Make(new GSTrailer, Body() + "GSVEHICLE { } GSTRAILER { }");
    auto* chassis = ObjectCast<TrailerChassis>(trailer->m_Chassis);
    ASSERT_NE(chassis, nullptr);
    struct Case {
        bool owned;
        float share;
    };
    // The case without the upgrade has to run first: once owned, it stays owned until the
    // teardown, and trucks made later would see it.
    for (const Case& c : {Case{false, 0.0f}, Case{true, 1.0f}}) {
        if (c.owned) Own(287);
        GSPlayerTruck* t = Truck();
        // 0.5 is the result of neither case, so it shows that linking replaces the share set
        // earlier instead of keeping it.
        t->SetTrailerBrakeShare(0.5f);
        t->LinkTrailer(trailer);
        chassis->m_BrakeAssist = -1.0f;
        t->Update();
        EXPECT_EQ(chassis->m_BrakeAssist, c.share) << c.owned;
        // Unlinked: the chassis is no longer handed anything.
        t->LinkTrailer(nullptr);
        EXPECT_FALSE(t->GetTrailerChassisPosition(nullptr));
        // A marker that no share equals: if the unlinked truck still wrote to the chassis, even a
        // share of 0 would show.
        chassis->m_BrakeAssist = -1.0f;
        t->Update();
        EXPECT_EQ(chassis->m_BrakeAssist, -1.0f) << c.owned;
    }
}

// The animation set is named after the vehicle file without its last four characters;
// a set whose archives are not there leaves the truck enabled rather than waiting for a
// swap that never comes.
TEST_F(Trucks, AMissingAnimationSetLeavesTheTruckEnabled) {
    GSPlayerTruck* t = Truck();
    t->Enable();
    LogCapture log;
    // Without ".veh" the name is TRUCK1, from which both names in the log are formed:
    // TRUCK1ANIMS.veh and TRUCK1_ANM.
    t->LoadAnimations("TRUCK1.veh");
    EXPECT_TRUE(t->IsEnabled());
    EXPECT_NE(log.text().find("TRUCK1ANIMS.veh or TRUCK1_ANM is missing"), std::string::npos) << log.text();
}

// ---- The cab --------------------------------------------------------------------------------

struct Cab : Trucks {
    void SetUp() override {
        Trucks::SetUp();
        ASSERT_TRUE(root.CreateRecord());
        ASSERT_TRUE(interior.CreateRecord());
        interior.SetName("INTERIOR");
        root.AddChild(&interior);
    }
    GSPlayerTruck* CabTruck(const std::string& incab) {
        auto* t = new GSPlayerTruck;
        // Set before the script is read, because the script's SCENE entry is looked up among the
        // nodes below this instance while the truck is being made.
        t->m_Instance = &root;
        return Make(t, Body() + "GSVEHICLE { } GSTRUCK { } GSPLAYERTRUCK { INCAB { " + incab + " } }");
    }
    // Only the id differs between these entries. The field right after it names a child node, so a
    // test that needs a link writes out the entry itself.
    static std::string Wobble(int id) { return " WOBBLENODE " + std::to_string(id) + " 255 255 none 0 0 1 1 1 1 10 1"; }
    void TearDown() override {
        // The scene nodes are members of this fixture, not of the movers. Every mover still in the
        // world has to let go of them before the base teardown runs; empty slots give null and are
        // skipped.
        for (int s = 0; s < World::MAX_MOVERS; ++s) {
            if (Mover* m = world.GetMover(s)) m->m_Instance = nullptr;
        }
        Trucks::TearDown();
    }
    T_NODE root, interior;
};

TEST_F(Cab, TheCabReadsItsSceneAndNodesAndAnimatorStartsAgain) {
    const std::string animator = " ANIMATOR { NUMANIMNODES 12 EMPTYGROUPNODE 0 10 } ";
    GSPlayerTruck* t = CabTruck("SCENE interior " + animator + Wobble(1) + Wobble(2));
    EXPECT_TRUE(t->hasCab);
    EXPECT_EQ(t->GetCabInteriorCount(), 1);
    EXPECT_EQ(t->cabScene.cabInstance, &interior) << "found ignoring case";
    EXPECT_FALSE(interior.IsEnabled()) << "left out of the truck's own drawing";
    EXPECT_EQ(t->cabScene.wobbleCount, 2);
    EXPECT_NE(t->cabScene.root, nullptr);
    // The second ANIMATOR block comes after the two wobble nodes and drops them, so nodes count
    // only if they follow the last such block.
    GSPlayerTruck* again = CabTruck("SCENE interior " + animator + Wobble(1) + Wobble(2) + animator);
    EXPECT_EQ(again->cabScene.wobbleCount, 0);
    EXPECT_EQ(again->cabScene.steering, nullptr);
}

TEST_F(Cab, WobbleNodesBeyondFiveAreReadAndIgnoredWithALog) {
    LogCapture log;
    std::string nodes = "SCENE interior ANIMATOR { NUMANIMNODES 12 EMPTYGROUPNODE 0 10 }";
    // Nodes 1 to 5 fill the table; 6 and 7 must still have all their fields read, or the leftovers
    // would be taken for commands and node 8 would be lost.
    for (int id = 1; id <= 7; ++id) nodes += Wobble(id);
    nodes += " SPEEDONODE 8 needle 120";
    GSPlayerTruck* t = CabTruck(nodes);
    EXPECT_EQ(t->cabScene.wobbleCount, 5);
    EXPECT_TRUE(log.contains("more than 5 WOBBLENODE entries; node 6 is ignored"));
    EXPECT_TRUE(log.contains("node 7 is ignored"));
    EXPECT_NE(t->cabScene.graph.FindNode(8), nullptr) << "the reading went on past the extra nodes";
    EXPECT_EQ(t->cabScene.graph.FindNode(6), nullptr);
}

TEST_F(Cab, ANodeLeadingBackToTheRootIsIgnored) {
    LogCapture log;
    // The second wobble names the root (node 0) as its child; the third names the first
    // wobble, which is fine.
    GSPlayerTruck* t = CabTruck("SCENE interior ANIMATOR { NUMANIMNODES 12 EMPTYGROUPNODE 0 10 }" + Wobble(1) +
                                " WOBBLENODE 2 0 255 none 0 0 1 1 1 1 10 1 WOBBLENODE 3 1 255 none 0 0 1 1 1 1 10 1");
    EXPECT_TRUE(log.contains("WOBBLENODE 2 leads back to the cab's root; it is ignored"));
    // Nodes 1 and 3 remain. The refused node takes no place in the count, and a link to an earlier
    // node that does not close a loop is kept.
    EXPECT_EQ(t->cabScene.wobbleCount, 2);
    EXPECT_EQ(t->cabScene.graph.FindNode(2), nullptr);
    EXPECT_NE(t->cabScene.graph.FindNode(3), nullptr);
    t->ToggleCabView();
    t->Update(); // the cab's graph steps without looping
}

TEST_F(Cab, TheCabViewDrawsTheInteriorAndPutsTheShadowFlagBack) {
    GSPlayerTruck* t = CabTruck("SCENE interior");
    // Both values are tried because a render that always left the flag at one fixed value would
    // pass with only one of them.
    for (bool ownShadow : {false, true}) {
        t->noOwnShadow = ownShadow;
        t->ToggleCabView();
        EXPECT_TRUE(t->IsCabViewOn());
        t->Render();
        EXPECT_EQ(t->m_Instance, &root);
        EXPECT_EQ(t->noOwnShadow, ownShadow) << "the previous value is restored";
        t->ToggleCabView();
        EXPECT_FALSE(t->IsCabViewOn());
    }
    // Two passes with two toggles each: switching off counts as well as switching on.
    EXPECT_EQ(t->GetCabToggles(), 4);
    // The cab follows the truck's matrix whether or not the view is on.
    t->SetPosition(Vec3{3, 0, 4});
    // After an even number of toggles the view is off here, so the interior gets its matrix
    // without being shown.
    t->UpdateInstanceMatrix();
    Matrix4 m;
    interior.GetMatrix(m.m);
    EXPECT_FLOAT_EQ(m.m[12], 3.0f);
    EXPECT_FLOAT_EQ(m.m[14], 4.0f);
}

TEST_F(Cab, WithoutItsSceneTheCabsStepsAreSkipped) {
    LogCapture log;
    // The animator and the wobble node are still given, so the cab has entries to step although it
    // has no interior to draw.
    GSPlayerTruck* t = CabTruck("SCENE nothere ANIMATOR { NUMANIMNODES 4 EMPTYGROUPNODE 0 2 }" + Wobble(1));
    EXPECT_TRUE(log.contains("no scene node nothere"));
    EXPECT_EQ(t->cabScene.cabInstance, nullptr);
    // The view is switched on first, so the steps below reach the cab's part and must cope with
    // the missing interior.
    t->ToggleCabView();
    t->Update();
    t->UpdateAnimation();
    t->UpdateInstanceMatrix();
    t->UpdateLandCell();
    t->Render();
    EXPECT_EQ(t->m_Instance, &root);
}

// The cab's part nodes take their animations from the animation set of the truck's type,
// which its manager hands on while the truck's script is read (a swapped-in set): the
// steering wheel is bound to the set's "SteerWheel"; without a set it stays unbound.
TEST_F(Cab, TheCabsPartsTakeTheirAnimationsFromTheTypesAnimationSet) {
    ArchivePC::Install();
    ArchivePC::ResetTypes();
    RegisterSceneArchiveTypes();
    TempDir dir;
    std::vector<arcwriter::Entry> entries;
    std::string error;
    ASSERT_TRUE(arcwriter::ParseManifest("animation SteerWheel 60 30\n"
                                         "ftrack SteerWheel 60 pos=0,0,0,0;60,0,0,0 rot=0,0,0,0,1;60,0,0,0,1\n",
                                         dir.path(), &entries, &error))
        << error;
    Archive* set = StreamWrittenArchive(dir, "TESTCAB_ANM", arcwriter::Build(entries));
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->IsLoaded());
    T_NODE wheel;
    ASSERT_TRUE(wheel.CreateRecord());
    // The name is the link between three things: the node in the scene, the STEERINGNODE entry in
    // the script and the animation in the set.
    wheel.SetName("SteerWheel");
    interior.AddChild(&wheel);
    const std::string incab = "SCENE interior ANIMATOR { NUMANIMNODES 4 EMPTYGROUPNODE 0 2 } STEERINGNODE 1 SteerWheel";
    for (Archive* current : {set, static_cast<Archive*>(nullptr)}) {
        // The set is read from this global only while the truck is made, so it is set just around
        // that call and cleared at once; a truck made later would otherwise pick it up too.
        MoverTypeContext::animation = current;
        GSPlayerTruck* t = CabTruck(incab);
        MoverTypeContext::animation = nullptr;
        // The steering node exists with or without a set; only the animation bound to it differs,
        // so the node is required in both cases.
        auto* steering = dynamic_cast<StaticAnimNode*>(t->cabScene.steering);
        ASSERT_NE(steering, nullptr);
        if (current != nullptr) {
            ASSERT_NE(steering->GetAnimation(), nullptr);
            EXPECT_FLOAT_EQ(steering->GetLength() / steering->GetFrameRate(), 2.0f) << "60 frames at 30";
        } else {
            EXPECT_EQ(steering->GetAnimation(), nullptr);
        }
    }
    // The wheel is local to this test while the interior lives on in the fixture, so it has to be
    // unhooked before it is destroyed.
    interior.RemoveChild(&wheel);
    // The archive types, the creator and the file manager are shared by the whole process. The
    // archives go first, while the things they were loaded with are still in place.
    UnloadAllArchives();
    ArchivePC::ResetTypes();
    SetArchiveCreator(nullptr);
    FileList::GetInstance()->Close();
    PCArchiveFileManager::closeManager();
}

// ---- The rival's blast horn ----------------------------------------------------------------

// A traffic car that keeps the forces it is given.
class PushedCar : public GSTraffic {
public:
    PushedCar() : GSTraffic(false, 0) {}
    void AddForce(const Vec3& force) override {
        forces.push_back(force);
        GSTraffic::AddForce(force);
    }
    std::vector<Vec3> forces;
};

// A vehicle that is not traffic, to show that the pulse chooses by type. It only notes the force
// and does not pass it on, so it is never actually pushed.
class PushedVehicle : public GSVehicle {
public:
    PushedVehicle() : GSVehicle(false, false, 0) {}
    void AddForce(const Vec3& force) override { forces.push_back(force); }
    std::vector<Vec3> forces;
};

struct Blast : Trucks {
    GSQuorbelPlayerTruck* Rival() {
        return Make(new GSQuorbelPlayerTruck, Body() + "GSVEHICLE { } GSTRUCK { } GSPLAYERTRUCK { }");
    }
    PushedCar* CarAt(const Vec3& at) {
        PushedCar* c = Make(new PushedCar, Body() + "GSVEHICLE { } GSTRAFFIC { }");
        c->SetPosition(at);
        return c;
    }
};

TEST_F(Blast, HoldingTheHornBlastsHalfASecondThenWaitsOneAndAHalf) {
    GSQuorbelPlayerTruck* t = Rival();
    EXPECT_FLOAT_EQ(t->engineAssistBase, 1.0f);
    EXPECT_TRUE(t->CanSoundHorn(0.5f)) << "an ordinary horn until the mission enables the blast";
    t->blastEnabled = true;
    // Once the blast is enabled, a barely pressed horn of 0.02 no longer counts, although 0.5 was
    // enough for the ordinary horn above.
    EXPECT_FALSE(t->CanSoundHorn(0.02f));
    PushedCar* car = CarAt(Vec3{0, 0, 20});
    std::vector<bool> answers;
    std::vector<size_t> pushes;
    for (int i = 0; i < 200; ++i) {
        // The truck is never updated in this loop, so the blast and its cooldown must take their
        // time from this clock, which moves on 1/60 s per call.
        GameClock::SetTimeSeconds(2.0f + static_cast<float>(i) / 60.0f);
        answers.push_back(t->CanSoundHorn(1.0f));
        pushes.push_back(car->forces.size());
    }
    // Horn for 0.5 s (steps 0..30), then silent through the 1.5 s cooldown, then again.
    int firstSilent = -1, nextBlast = -1;
    // Finds the first silent step and then the first sounding one after it. Half a second covers
    // steps 0 to 30, so silence starts near 31, and 1.5 x 60 = 90 steps later the horn answers
    // again.
    for (int i = 0; i < 200; ++i) {
        if (firstSilent < 0 && !answers[static_cast<size_t>(i)]) firstSilent = i;
        if (firstSilent >= 0 && nextBlast < 0 && answers[static_cast<size_t>(i)]) nextBlast = i;
    }
    EXPECT_NEAR(firstSilent, 31, 1);
    EXPECT_NEAR(nextBlast - firstSilent, 90, 1);
    EXPECT_GT(pushes[30], 0u) << "pulses during the blast";
    // The counts are running totals, so equal numbers mean that no push came in between. The step
    // before the next blast is used because the blast's own step may already push.
    EXPECT_EQ(pushes[static_cast<size_t>(nextBlast - 1)], pushes[static_cast<size_t>(firstSilent)])
        << "none in the cooldown";
}

TEST_F(Blast, APulsePushesTrafficAheadWithinFiftyOnly) {
    GSQuorbelPlayerTruck* t = Rival();
    PushedCar* near = CarAt(Vec3{0, 0, 49});
    PushedCar* far = CarAt(Vec3{0, 0, 51});
    PushedCar* behind = CarAt(Vec3{0, 0, -10});
    // One unit up but only 0.001 ahead, and it still counts as closer than 0.01, so height is left
    // out of the distance.
    PushedCar* onTop = CarAt(Vec3{0, 1, 0.001f});
    PushedVehicle* other = Make(new PushedVehicle, Body());
    // Well inside the range and straight ahead, so only its type can keep it from being pushed.
    other->SetPosition(Vec3{0, 0, 10});
    // Called directly, without the horn and without enabling the blast, so exactly one pulse is
    // measured.
    t->PushPulse();
    ASSERT_EQ(near->forces.size(), 1u);
    // Away along z at 1e8 / 49^2, and 2000 sideways by the side (below the truck's up).
    EXPECT_NEAR(near->forces[0].z, 100000000.0f / (49.0f * 49.0f), 1.0f);
    EXPECT_NEAR(std::fabs(near->forces[0].x), 2000.0f, 1e-3f);
    EXPECT_TRUE(far->forces.empty());
    EXPECT_TRUE(behind->forces.empty());
    EXPECT_TRUE(onTop->forces.empty()) << "closer than 0.01: no direction, no push";
    EXPECT_TRUE(other->forces.empty()) << "not traffic";
}

} // namespace

} // namespace gs_truck_test
