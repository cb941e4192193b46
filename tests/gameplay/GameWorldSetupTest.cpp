// The game world's set-up and release in their order, the camera slots, the game
// camera's modes and camera button, and the keyword factories and level-script reader.

#include "Headless.h"
#include "MenuTestSupport.h"
#include "actors/ai/AIRaceBrain.h"
#include "actors/characters/GSBikerCharacter.h"
#include "actors/characters/GSHoboCharacter.h"
#include "actors/characters/GSPoliceCharacter.h"
#include "actors/characters/GSPoliceHelicopter.h"
#include "actors/characters/GSSmallMovers.h"
#include "actors/characters/GSUFO.h"
#include "actors/vehicles/GSActionTrucks.h"
#include "actors/vehicles/GSBiker.h"
#include "actors/vehicles/GSCopCar.h"
#include "actors/vehicles/GSExplosiveTruck.h"
#include "actors/vehicles/GSMissionVehicles.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTrailer.h"
#include "actors/vehicles/GSTraffic.h"
#include "camera/CameraDefinition.h"
#include "core/ScriptReader.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GameFactories.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "input/Controllers.h"
#include "shell/GameClock.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/Chassis.h"
#include "vehicle/TrafficColours.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/movers/Character.h"
#include "world/movers/Mover.h"
#include "world/movers/PathMover.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <string>
#include <vector>

namespace game_world_setup_test {

namespace {

// The position of each line in the log, in order; -1 when one is missing or out of order.
bool InOrder(const std::string& log, const std::vector<const char*>& lines) {
    size_t at = 0;
    for (const char* line : lines) {
        // The search resumes where the last match ended, so text listed twice must occur twice,
        // and an occurrence before the previous match does not count. Other log text between two
        // matches is ignored, and an empty list passes.
        const size_t found = log.find(line, at);
        if (found == std::string::npos) {
            // The failure recorded here names the missing line and prints the whole log; the false
            // result then fails the caller's EXPECT_TRUE as well, which alone would not say which
            // line was at fault.
            ADD_FAILURE() << "\"" << line << "\" missing or out of order in:\n" << log;
            return false;
        }
        at = found + strlen(line);
    }
    return true;
}

TEST(GameWorldSetup, SetsTheWorldUpAndReleasesItInTheirOrder) {
    // The capture has to exist before the set-up runs, since the order is checked from the log
    // lines written during that call.
    LogCapture log;
    SetupGameWorld();
    EXPECT_TRUE(InOrder(log.text(), {"for 4096 bytes of events", "Events::ResetAll",
                                      "World::Init: 40 bodies, 140 constraints, 40 models, 40 geometries, 400 pairs, "
                                      "step 0.0167, 3 culling indices",
                                      "AIRouteRegistry::Reset 0 1", "Skids", "GameLoadScript::Reset",
                                      "World::Reset", "Skids::UnregisterAll"}));
    EXPECT_EQ(Chassis::GetPhysicsType(), 2) << "truck handling";
    EXPECT_TRUE(VehicleSystem::IsInitialised());
    EXPECT_EQ(VehicleSystem::GetConfig().routeHelperLimit, 1);
    const WorldLimits& limits = g_World.GetLimits();
    // The limits record and the mass scale in force are separate values: the record holds 500
    // while GetMassScale below answers 1.
    EXPECT_FLOAT_EQ(limits.massScale, 500.0f);
    EXPECT_EQ(limits.unused, 25);
    EXPECT_EQ(limits.cullingIndices, 3);
    EXPECT_EQ(limits.sphereTriangleTest, 1);
    EXPECT_FLOAT_EQ(limits.epsilon, 0.00001f);
    EXPECT_FLOAT_EQ(limits.gamma, 0.2f);
    EXPECT_TRUE(g_World.IsInitialised());
    EXPECT_FLOAT_EQ(g_World.GetMassScale(), 1.0f);
    EXPECT_TRUE(World::IsCullPair(g_World.GetCullTable(), 1, 0));
    // These hooks are compared by address, because the world reaches the game's own factories,
    // script commands and camera only through them. Release must clear them again, which is
    // checked for the character factory further down.
    EXPECT_EQ(g_World.characterFactory, &GSCreateCharacter);
    EXPECT_EQ(g_World.vehicleFactory, &GSGameLoadScript::CreateVehicle);
    EXPECT_EQ(g_World.commandHook, &GSGameLoadScript::ParseCommand);
    EXPECT_EQ(g_World.cameraCallback, &GSCamera::OnWorldCameraCallback);
    EXPECT_EQ(GameLoadScript::g_LandBlockSoundArchives, 1);

    // The game camera is current and owned in slot 0, the second camera owned in slot 1.
    ASSERT_NE(GSCamera::s_Instance, nullptr);
    // ReleaseGameWorld later empties the slots, and since both cameras are marked as owned there,
    // the slots are what must delete them. Code that keeps a pointer to either camera past the
    // release would hold a dead one.
    ASSERT_NE(GSSecondCamera::s_Instance, nullptr);
    const CameraSlots::Slot& first = g_CameraSlots.GetSlot(0);
    const CameraSlots::Slot& second = g_CameraSlots.GetSlot(1);
    EXPECT_EQ(first.camera, GSCamera::s_Instance);
    EXPECT_EQ(first.kind, 1);
    EXPECT_EQ(first.owned, 1);
    EXPECT_EQ(second.camera, GSSecondCamera::s_Instance);
    EXPECT_EQ(second.kind, 2);
    EXPECT_EQ(second.owned, 1);
    // The current camera is held in two places, the global behind GetCurrentCamera and the world's
    // own field. Both must name the game camera now and both must be null after the release.
    EXPECT_EQ(GetCurrentCamera(), GSCamera::s_Instance);
    EXPECT_EQ(g_World.currentCamera, GSCamera::s_Instance);
    // The camera must point at the global viewport itself and not at a copy, so the size read from
    // g_MainViewport in the next two checks is also the camera's.
    ASSERT_EQ(GSCamera::s_Instance->GetViewport(), &g_MainViewport);
    EXPECT_EQ(g_MainViewport.width, 640);
    EXPECT_EQ(g_MainViewport.height, 480);
    // The game camera keeps its own mode number on top of the base camera's. After set-up the raw
    // game mode is 39, the value a Reset also leaves (MODE_NONE in the later test), while the base
    // camera reports 32.
    EXPECT_EQ(GSCamera::s_Instance->GetRawGSMode(), 39) << "the reset camera";
    EXPECT_EQ(GSCamera::s_Instance->GetMode(), 32);
    EXPECT_EQ(g_GameCameraReady, 1);

    // Clearing the log leaves only the release's lines for the ordered search, so nothing logged
    // during set-up can satisfy it.
    log.clear();
    ReleaseGameWorld();
    EXPECT_TRUE(InOrder(log.text(), {"World::DeleteAllMovers", "ManagerBanks: released", "Land::Release"}));
    EXPECT_FALSE(log.contains("Failed to destroy all geometries"));
    EXPECT_EQ(Events::GetArenaCapacity(), 0);
    EXPECT_FALSE(g_World.IsInitialised());
    EXPECT_EQ(g_CameraSlots.GetSlot(0).camera, nullptr);
    EXPECT_EQ(GetCurrentCamera(), nullptr);
    EXPECT_EQ(GSCamera::s_Instance, nullptr);
    EXPECT_EQ(g_World.currentCamera, nullptr);
    EXPECT_EQ(g_World.characterFactory, nullptr);
    EXPECT_EQ(g_GameCameraReady, 0);
}

// The counters live outside the camera and are reached by pointer, because they are read after the
// owned camera has been deleted.
struct CountingCamera : Camera {
    explicit CountingCamera(int* deleted, int* released) : m_Deleted(deleted), m_Released(released) {}
    ~CountingCamera() override { ++*m_Deleted; }
    void Release() override { ++*m_Released; }
    int* m_Deleted;
    int* m_Released;
};

// The last argument of Add decides ownership: false hands the camera to the slots, true only lends
// it. The third makes the camera current. A lent camera may therefore sit on the stack, while an
// owned one must come from new.
TEST(CameraSlots, ThreeSlotsAtMostSelectByKindAndReleaseDeletesOnlyOwnedCameras) {
    int deleted = 0, released = 0;
    CountingCamera* owned = new CountingCamera(&deleted, &released);
    CountingCamera lent(&deleted, &released);
    CountingCamera third(&deleted, &released);
    CountingCamera fourth(&deleted, &released);
    // Declared after the stack cameras, the slots are destroyed before them, and the counters
    // declared first outlive them all.
    CameraSlots slots;
    EXPECT_TRUE(slots.Add(owned, 1, true, false));
    EXPECT_TRUE(slots.Add(&lent, 2, false, true));
    EXPECT_TRUE(slots.Add(&third, 5, false, true));
    LogCapture log;
    // A refused Add must change nothing. This call asks to make the fourth camera current, yet the
    // current one is still the first, and the release count of 3 below shows that the fourth was
    // never taken in.
    EXPECT_FALSE(slots.Add(&fourth, 6, true, true));
    EXPECT_TRUE(log.contains("all 3 camera slots are taken"));
    EXPECT_EQ(slots.GetCurrent(), owned);
    // Select takes the kind given to Add, not a slot index: kind 5 finds the third camera, which
    // sits in slot 2.
    slots.Select(5);
    EXPECT_EQ(slots.GetCurrent(), &third);
    slots.Select(7); // no such kind: the current slot stays
    EXPECT_EQ(slots.GetCurrent(), &third);
    slots.Select(1);
    EXPECT_EQ(slots.GetCurrent(), owned);
    slots.ReleaseAll();
    // Release is called on each of the three held cameras, lent or owned, but only the owned one
    // is deleted. The counts are read here, before the stack cameras go out of scope and their
    // destructors raise the deleted count too.
    EXPECT_EQ(released, 3);
    EXPECT_EQ(deleted, 1) << "only the owned camera is deleted";
    EXPECT_EQ(slots.GetCurrent(), nullptr);
}

struct CameraButton : testing::Test {
    void SetUp() override {
        saved = g_Controllers[0];
        g_Controllers[0] = &pad;
        GSCamera::InitModeTables();
        // The target is set before the views are given, because the camera takes its views from
        // the target it follows. In the opposite order a plain object, which has none, would leave
        // the camera without the test's views.
        camera.SetFollowTarget(&target);
        GiveViews();
        g_BlockCameraChange = 0;
        g_GamePaused = 0;
        // The button stores the chosen mode in the player profile, so a profile must exist before
        // the first press.
        PlayerProfile::Create();
    }
    void TearDown() override {
        // The global pad pointer refers to a member of this fixture, so it has to be put back
        // before the fixture is destroyed.
        g_Controllers[0] = saved;
        g_BlockCameraChange = 0;
        g_GamePaused = 0;
        PlayerProfile::Destroy();
    }
    // One step with the camera button pressed; the GS mode in force after it.
    int32_t Press() {
        // The press must be in place before Update reads the pad. Stepping and releasing the pad
        // afterwards makes the next call a new press instead of a button held down, so each call
        // can move the camera on by one view.
        pad.Press(GSCamera::CAMERA_BUTTON);
        camera.Update();
        pad.NextStep();
        pad.Release(GSCamera::CAMERA_BUTTON);
        return camera.GetGSMode();
    }
    // A plain object brings no camera definitions: three chase views and a cab view.
    void GiveViews() {
        // Only raw pointers are passed: the fixture's array keeps ownership of the definitions.
        // Entries 0 to 2 are the outside views and entry 3 is the cab view.
        for (int32_t i = 0; i < 3; ++i) camera.SetExternalView(i, views[i].get());
        camera.SetInternalView(0, views[3].get());
    }
    menutest::FakeController pad;
    Controller* saved = nullptr;
    PositionedObject target;
    std::unique_ptr<ExternalCamera> views[4] = {std::unique_ptr<ExternalCamera>(ExternalCamera::CreateDefault()),
                                                std::unique_ptr<ExternalCamera>(ExternalCamera::CreateDefault()),
                                                std::unique_ptr<ExternalCamera>(ExternalCamera::CreateDefault()),
                                                std::unique_ptr<ExternalCamera>(ExternalCamera::CreateDefault())};
    // The camera is declared last so that it is destroyed first, while the target and the views it
    // points to are still alive.
    GSCamera camera;
};

TEST_F(CameraButton, WithModesFourAndFortyTheButtonAlternatesAndWrapsPast42) {
    // No cab truck is set in this test, so the button skips 5 and 6: it goes from 4 straight to
    // 40, then past 42 and round to 4. With a cab truck the round is 4, 5, 6, 40.
    camera.ChangeMode(4);
    EXPECT_EQ(camera.GetGSMode(), 4);
    EXPECT_EQ(Press(), 40);
    EXPECT_EQ(g_PlayerProfile->m_MissionCameraMode, 40);
    EXPECT_EQ(Press(), 4) << "from 40 on through 41, 42 and round to 4";
    EXPECT_EQ(g_PlayerProfile->m_MissionCameraMode, 4);
    // One direct ChangeMode and two presses have happened by now. A blend restart for every mode
    // change would give 3, so the expected 2 also guards against counting the direct change.
    EXPECT_EQ(camera.GetBlendRestarts(), 2);
}

TEST_F(CameraButton, ADriveStartsInThePickedViewOrElseTheFirstChaseViewNeverTheFreeView) {
    // 0 is a new career's "none picked"; 1 to 38 are the base camera's own modes (1 its
    // free view, which stays put while the truck drives away); out of range is damage.
    const struct {
        // Only 4, 5, 6 and 40 are kept as picked. Any other case in the table, below, between or
        // above them, falls back to 4; that includes 8, which is a valid base camera mode but not
        // a view the button offers.
        int32_t picked, start;
    } kCases[] = {{0, 4}, {1, 4}, {8, 4}, {-2, 4}, {99, 4}, {4, 4}, {5, 5}, {6, 6}, {40, 40}};
    for (const auto& c : kCases) {
        EXPECT_EQ(GSCamera::StartMode(c.picked), c.start) << "picked " << c.picked;
    }
    // StartMode only works out a number; it takes effect when it is passed to ChangeMode.
    camera.ChangeMode(GSCamera::StartMode(0));
    EXPECT_EQ(camera.GetGSMode(), 4) << "the chase view follows the truck";
}

TEST_F(CameraButton, ABlockedPausedOrWorldHeldCameraIgnoresTheButton) {
    camera.ChangeMode(4);
    // Each hold is tried alone, with the previous one lifted first, so a press that is ignored can
    // only be due to the hold under test. Without a hold the press from 4 would give 40.
    g_BlockCameraChange = 1;
    EXPECT_EQ(Press(), 4);
    g_BlockCameraChange = 0;
    g_GamePaused = 1;
    EXPECT_EQ(Press(), 4);
    g_GamePaused = 0;
    // The world's callback takes no argument and acts on the static instance, so the fixture's
    // camera has to stand in as that instance for the call. The callback moves it to mode 41, and
    // the press then leaves it there.
    GSCamera::s_Instance = &camera;
    GSCamera::OnWorldCameraCallback();
    EXPECT_EQ(Press(), 41);
    // The static pointer is cleared because this camera goes away with the fixture.
    GSCamera::s_Instance = nullptr;
    camera.SetFollowTarget(nullptr);
    // Changing the target affects the views, so they are given again. The press then finds views
    // to go to, and the missing target is the only reason left for ignoring it.
    GiveViews();
    camera.ChangeMode(4);
    EXPECT_EQ(Press(), 4) << "nothing to follow";
}

TEST_F(CameraButton, InTheCabTheButtonVisitsFourFiveSixAndTheCabViewWhichGoesOffOnceOnEveryWayOut) {
    GSPlayerTruck truck;
    truck.SetCabInteriorCount(1);
    camera.SetCabTruck(&truck);
    ASSERT_EQ(camera.GetCabTruck(), &truck);
    camera.ChangeMode(4);
    EXPECT_EQ(Press(), 5);
    EXPECT_EQ(Press(), 6);
    EXPECT_EQ(Press(), 40);
    EXPECT_TRUE(truck.IsCabViewOn());
    EXPECT_EQ(camera.GetMode(), 8) << "the base camera shows the cab";
    // With a cab truck the picked view is checked in m_CameraMode, whereas the test without one
    // finds it in m_MissionCameraMode.
    EXPECT_EQ(g_PlayerProfile->m_CameraMode, 40);
    EXPECT_EQ(Press(), 4);
    EXPECT_FALSE(truck.IsCabViewOn());
    // Each visit to the cab view adds two toggles, one going in and one coming out, so the count
    // reads 2 here and then 4 and 6 after the next two visits. A second switch-off on the same way
    // out would show as an extra toggle even though the view ends up off.
    EXPECT_EQ(truck.GetCabToggles(), 2);

    // The world's callback and a reset leave the cab view too, each exactly once.
    camera.ChangeMode(40);
    GSCamera::s_Instance = &camera;
    GSCamera::OnWorldCameraCallback();
    GSCamera::s_Instance = nullptr;
    EXPECT_FALSE(truck.IsCabViewOn());
    EXPECT_EQ(truck.GetCabToggles(), 4);
    camera.ChangeMode(40);
    camera.Reset();
    EXPECT_FALSE(truck.IsCabViewOn());
    EXPECT_EQ(truck.GetCabToggles(), 6);
    // Reset does more than leave the cab view: it also forgets the truck, so a cab truck has to be
    // set again before the button offers 5 and 6.
    EXPECT_EQ(camera.GetCabTruck(), nullptr);
    EXPECT_EQ(camera.GetRawGSMode(), 39);

    // Only a player truck is taken as the cab truck.
    PositionedObject other;
    camera.SetCabTruck(&other);
    EXPECT_EQ(camera.GetCabTruck(), nullptr);
}

TEST_F(CameraButton, ATruckDestroyedInTheCabViewLeavesTheCameraNothingOfIt) {
    // The truck is on the heap so that it can be destroyed while the camera still refers to it
    // twice, as cab truck and as follow target.
    auto* truck = new GSPlayerTruck;
    truck->SetCabInteriorCount(1);
    // The definitions are filled in before SetFollowTarget, because the camera takes them from the
    // truck in that call. GiveViews is not called again here, so the views the camera holds are
    // the truck's own.
    truck->m_ExternalCameras[0] = ExternalCamera::CreateDefault();
    truck->m_InternalCameras[0] = ExternalCamera::CreateDefault();
    camera.SetCabTruck(truck);
    camera.SetFollowTarget(truck);
    camera.ChangeMode(40);
    // The base camera's mode is checked only after an update, since each update in mode 40 asks
    // for the cab view.
    camera.Update();
    ASSERT_EQ(camera.GetMode(), 8);
    ASSERT_TRUE(truck->IsCabViewOn());
    delete truck;
    EXPECT_EQ(camera.GetCabTruck(), nullptr);
    // The cab definition came from the truck, so a pointer kept after the delete would dangle. The
    // null makes the next updates fall back to the hold mode.
    EXPECT_EQ(camera.GetInternalView(0), nullptr);
    // Still in the cab mode: each update asks for the cab view again and finds none.
    camera.Update();
    camera.Update();
    EXPECT_EQ(camera.GetMode(), GameCamera::HOLD_MODE);
    // Leaving the cab view (as the next scene's set-up does) has no truck to tell.
    camera.Reset();
    EXPECT_EQ(camera.GetRawGSMode(), GSCamera::MODE_NONE);
}

TEST(Factories, EveryKeywordOfTheTablesIsKnownAndNothingElse) {
    int count = 0;
    const FactoryRow* characters = GetCharacterRows(&count);
    LogCapture log;
    // "GENERIC" makes a plain mover, "PATHMOVER" a path mover and "CHARACTER" a
    // character.
    Object* generic = GSCreateCharacter("GENERIC", 0, 0);
    // ObjectCast also accepts derived classes, so a match alone does not prove the exact kind. The
    // second check, that it is no path mover, narrows the result down to the plain mover.
    EXPECT_NE(ObjectCast<Mover>(generic), nullptr);
    EXPECT_EQ(ObjectCast<PathMover>(generic), nullptr);
    // The factory hands the object over to its caller, which has to delete it.
    delete generic;
    Object* walker = GSCreateCharacter("PATHMOVER", 0, 0);
    EXPECT_NE(ObjectCast<PathMover>(walker), nullptr);
    EXPECT_EQ(ObjectCast<Character>(walker), nullptr);
    delete walker;
    Object* figure = GSCreateCharacter("CHARACTER", 0, 0);
    EXPECT_NE(ObjectCast<Character>(figure), nullptr);
    delete figure;
    // The game's characters, each by its own type test and a class it must not be.
    struct Character_ {
        const char* keyword;
        bool (*is)(Object*);
    };
    const Character_ kCharacters[] = {
        {"GSCHARACTER", [](Object* o) { return ObjectCast<GSCharacter>(o) && !ObjectCast<GSHijacker>(o); }},
        {"HOBOCHARACTER", [](Object* o) { return ObjectCast<GSHoboCharacter>(o) != nullptr; }},
        {"BIKERCHARACTER", [](Object* o) { return ObjectCast<GSBikerCharacter>(o) != nullptr; }},
        {"ALIEN", [](Object* o) { return ObjectCast<GSAlien>(o) && ObjectCast<GSCharacter>(o); }},
        {"ROCK", [](Object* o) { return ObjectCast<GSRock>(o) && !ObjectCast<Character>(o); }},
        {"GSCOLLECTABLEMOVER", [](Object* o) { return ObjectCast<GSCollectableMover>(o) != nullptr; }},
        {"POLICECHARACTER", [](Object* o) { return ObjectCast<GSPoliceCharacter>(o) && ObjectCast<GSHijacker>(o); }},
        // The aircraft answer the type test as plain movers.
        {"GSPOLICEHELICOPTER",
         [](Object* o) { return dynamic_cast<GSPoliceHelicopter*>(o) && o->GetType() == Mover::s_TypeWord; }},
        {"GSUFO", [](Object* o) { return dynamic_cast<GSUFO*>(o) && o->GetType() == Mover::s_TypeWord; }},
    };
    for (const Character_& c : kCharacters) {
        // The log is cleared for each keyword, so a message found afterwards can only come from
        // this one creation.
        log.clear();
        Object* made = GSCreateCharacter(c.keyword, 0, 0);
        EXPECT_TRUE(c.is(made)) << c.keyword;
        EXPECT_FALSE(log.contains("not in the game yet")) << c.keyword;
        delete made;
    }
    // Every class is in the game: none is left to log as missing.
    int missing = 0;
    // The loop starts at 3 to pass over the plain kinds made above, which are not in kCharacters.
    // Every later row must have a case in that table: a keyword added to the factory without one
    // raises the missing count and fails the test.
    for (int i = 3; i < count; ++i) {
        bool made = false;
        // The keywords are compared as text through std::string; comparing the two char pointers
        // would test addresses instead.
        for (const Character_& c : kCharacters) made = made || std::string(c.keyword) == characters[i].keyword;
        if (made) continue;
        ++missing;
        log.clear();
        EXPECT_EQ(GSCreateCharacter(characters[i].keyword, 0, 0), nullptr);
        EXPECT_TRUE(log.contains(std::string("the class ") + characters[i].className)) << characters[i].keyword;
    }
    EXPECT_EQ(missing, 0);
    // "GENERIC" makes a plain vehicle mover.
    Object* vehicle = GSGameLoadScript::CreateVehicle("GENERIC");
    EXPECT_NE(ObjectCast<VehicleMover>(vehicle), nullptr);
    EXPECT_TRUE(log.contains(" ***** ****** NEW VEHICLE MOVER \n"));
    delete vehicle;
    // The game's vehicle keywords make their classes (each checked by its own type test
    // and by a class it must not be).
    struct Made {
        const char* keyword;
        bool (*is)(Object*);
    };
    // Where one class derives from another, the row also rules out the derived class, because the
    // type test accepts both. TRUCK is listed twice: once for its class, and once to check that
    // the truck comes with a race brain.
    const Made kMade[] = {
        {"PLAYER_TRUCK_QUORBEL", [](Object* o) { return ObjectCast<GSQuorbelPlayerTruck>(o) != nullptr; }},
        {"PLAYER_TRUCK",
         [](Object* o) { return ObjectCast<GSPlayerTruck>(o) && !ObjectCast<GSQuorbelPlayerTruck>(o); }},
        {"TRUCK", [](Object* o) { return ObjectCast<GSTruck>(o) && !ObjectCast<GSPlayerTruck>(o); }},
        {"TRAILER", [](Object* o) { return ObjectCast<GSTrailer>(o) != nullptr; }},
        {"TRAFFIC", [](Object* o) { return ObjectCast<GSTraffic>(o) && !ObjectCast<GSRepairTruck>(o); }},
        {"GSEXPLOSIVETRUCK",
         [](Object* o) {
             // This keyword and HIOCTANETRUCK make the same class, so only the flag and the beacon
             // name tell them apart. The null check comes first, so a wrong class gives a failed
             // expectation and not a crash.
             auto* t = ObjectCast<GSExplosiveTruck>(o);
             return t && !t->hiOctane && std::string(t->beaconName) == "garrow";
         }},
        {"HIOCTANETRUCK",
         [](Object* o) {
             auto* t = ObjectCast<GSExplosiveTruck>(o);
             return t && t->hiOctane && std::string(t->beaconName) == "arrow";
         }},
        {"GSREPAIRTRUCK", [](Object* o) { return ObjectCast<GSRepairTruck>(o) != nullptr; }},
        {"TRUCK", [](Object* o) { return ObjectCast<GSTruck>(o) && dynamic_cast<AIRaceBrain*>(ObjectCast<GSTruck>(o)->m_Brain); }},
        {"COPCAR", [](Object* o) { return ObjectCast<GSCopCar>(o) != nullptr; }},
        {"MISSIONVEHICLE",
         [](Object* o) { return ObjectCast<GSMissionVehicle>(o) && !ObjectCast<GSSchoolBus>(o); }},
        {"MISSIONAMBULANCE", [](Object* o) { return ObjectCast<GSMissionAmbulance>(o) != nullptr; }},
        {"MISSIONMONKEYTRUCK", [](Object* o) { return ObjectCast<GSMonkeyTruck>(o) != nullptr; }},
        {"MISSIONBANANATRUCK", [](Object* o) { return ObjectCast<GSBananaTruck>(o) != nullptr; }},
        {"POWERUPTRUCK", [](Object* o) { return ObjectCast<GSPowerupTruck>(o) && ObjectCast<GSTraffic>(o); }},
        {"BIKE", [](Object* o) { return ObjectCast<GSBiker>(o) != nullptr; }},
        {"GSTRUCKITTRUCK", [](Object* o) { return ObjectCast<GSTruckItTruck>(o) && !ObjectCast<GSTraffic>(o); }},
        {"GSSCHOOLBUS", [](Object* o) { return ObjectCast<GSSchoolBus>(o) != nullptr; }},
    };
    for (const Made& m : kMade) {
        log.clear();
        Object* made = GSGameLoadScript::CreateVehicle(m.keyword);
        EXPECT_TRUE(m.is(made)) << m.keyword;
        EXPECT_FALSE(log.contains("not in the game yet")) << m.keyword;
        delete made;
    }
    // The comparison is exact: other words, other cases and null make nothing, silently.
    log.clear();
    // The words differ from real keywords by case, by a trailing space or entirely. The cast on
    // the null is needed because a bare nullptr has a type of its own and the list could not
    // settle on one element type.
    for (const char* keyword : {"generic", "TRUCK ", "SPACESHIP", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(GSGameLoadScript::CreateVehicle(keyword), nullptr);
        EXPECT_EQ(GSCreateCharacter(keyword, 1, 2), nullptr);
    }
    // The log was cleared once before the loop, so this one check covers all ten calls, five words
    // through two factories.
    EXPECT_FALSE(log.contains("not in the game yet"));
}

TEST(LevelScript, TheGamesCommandsAreReadAndOtherWordsGoToTheBaseReader) {
    // (No land here: the swap's block and the extra's record are refused, their scopes read.)
    const char script[] = "BLOCKSWAPS { NUMBER 1 BLOCK 1 2 0 10 } NEXT GSLANDBLOCKEXTRA 0 0 { LANDBLOCKEXTRA { } "
                          "GSLANDBLOCKEXTRA { PARK_INST { P } } } AFTER WIBBLE";
    ScriptReader reader;
    // The size leaves out the terminating zero of the array, so the reader gets only the script's
    // text.
    ASSERT_TRUE(reader.OpenBuffer(script, static_cast<int>(sizeof(script) - 1), "test.ls"));
    // The braces are passed in directly and not taken from the reader, so its position does not
    // move and the next token is still BLOCKSWAPS.
    EXPECT_EQ(GSGameLoadScript::ParseCommand(reader, "}"), 0);
    EXPECT_EQ(GSGameLoadScript::ParseCommand(reader, "{"), 1);
    EXPECT_EQ(GSGameLoadScript::ParseCommand(reader, reader.NextToken()), 2);
    EXPECT_STREQ(reader.NextToken(), "NEXT") << "the whole block-swap scope was read";
    // The command's name occurs again as a scope inside its own block. Reading must follow the
    // nested braces to the outer closing one; stopping earlier would leave a brace or an inner
    // word as the next token instead of AFTER.
    EXPECT_EQ(GSGameLoadScript::ParseCommand(reader, reader.NextToken()), 3);
    EXPECT_STREQ(reader.NextToken(), "AFTER");
    LogCapture log;
    // A word the game does not know is passed on to the base reader, whose message is the one
    // expected in the log. The result -1 marks it as unknown to both.
    EXPECT_EQ(GSGameLoadScript::ParseCommand(reader, reader.NextToken()), -1);
    EXPECT_TRUE(log.contains("LoadScript::ParseCommand, unknown command 'WIBBLE'"));
    reader.CloseAll();
    // The level's own commands are the base reader's.
    const char level[] = "LANDBLOCK-PHYSICS-NAME-POSTFIX _x";
    ASSERT_TRUE(reader.OpenBuffer(level, static_cast<int>(sizeof(level) - 1), "level.ls"));
    EXPECT_EQ(GSGameLoadScript::ParseCommand(reader, reader.NextToken()), 23);
    EXPECT_STREQ(GameLoadScript::GetPhysicsPostfix(), "_x");
    // The postfix is static and would carry over into later tests, so it is cleared here.
    GameLoadScript::SetPhysicsPostfix("");
    reader.CloseAll();
    // The level's traffic colours go to the vehicles' table.
    const char colours[] = "TRAFFIC-COLOURS { TRAFFIC-COLOUR 10 20 30 40 50 TRAFFIC-COLOUR 1 2 3 4 5 } AFTER";
    ASSERT_TRUE(reader.OpenBuffer(colours, static_cast<int>(sizeof(colours) - 1), "level.ls"));
    EXPECT_EQ(GSGameLoadScript::ParseCommand(reader, reader.NextToken()), GameLoadScript::TRAFFIC_COLOURS);
    // Each TRAFFIC-COLOUR takes five numbers, so the twelve words in the braces make two entries.
    // Index 2 of the first entry is its third number, 30.
    EXPECT_EQ(GetTrafficColourCount(), 2);
    EXPECT_EQ(GetTrafficColour(0)->words[2], 30);
    EXPECT_STREQ(reader.NextToken(), "AFTER");
    reader.CloseAll();
}

} // namespace

} // namespace game_world_setup_test
