// The vehicles a chase drives and the mission's special vehicles: the police car's queue
// places, brain exchange, hold after a heavy hit, lights, siren and wreck removal with
// its messages; the bike's places beside the trailer and its one explosion; the
// power-up truck's drop window and drop; the truck-it truck's damage and effort cycle;
// the monkey truck's leader, the ambulance and the school bus.

#include "GameVehicleFixture.h"
#include "Headless.h"
#include "actors/ai/AIVehicleBrain.h"
#include "actors/ai/GSAIBrain.h"
#include "actors/ai/GSTruckItBrain.h"
#include "actors/vehicles/GSActionTrucks.h"
#include "actors/vehicles/GSBiker.h"
#include "actors/vehicles/GSCopCar.h"
#include "actors/vehicles/GSMissionVehicles.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTrailer.h"
#include "core/RandNum.h"
#include "scene/anim/AnimNode.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "states/flash/GameplayServices.h"
#include "world/Events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace chase_vehicles_test {

namespace {

// Puts chase, action and mission vehicles on a road with the player's truck and trailer and checks
// their brains, timers, messages and map icons. Vehicles look up the player's rig through the
// running GameStateLink, which the Chase fixture points at its own RigLink, so a test can move the
// truck or take it away. RecordingState collects the texts sent to the state whose name it
// carries; they arrive only after the root has been ticked, so Deliver comes before any
// comparison. Most cases set health, speed or timers directly and then step Update with a step
// time chosen to make the count of steps easy to work out.
class RecordingState : public States::BaseState {
public:
    explicit RecordingState(const char* name) { SetName(name); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        // The text is stored before the base class handles the message, so the record does not
        // depend on what that handling does.
        texts.push_back(message->text);
        BaseState::OnMessage(message);
    }
    std::vector<std::string> texts;
};

// Answers the vehicles' questions about the player's rig. Both pointers may be null, which is how
// the tests play a game without a truck or trailer.
class RigLink : public GameStateLink {
public:
    T_ARCBANK* GetLocalBank() const override { return nullptr; }
    int32_t GetHoldOff() const override { return 0; }
    void SetHoldOff(int32_t) override {}
    VehicleMover* PlayerTruck() const override { return truck; }
    VehicleMover* PlayerTrailer() const override { return trailer; }
    void UntrackVehicle(Mover* v) override { untracked.push_back(v); }
    VehicleMover* truck = nullptr;
    VehicleMover* trailer = nullptr;
    std::vector<Mover*> untracked;
};

// Notes each push and then passes it on, so the vehicle still reacts as its own class does. The
// inherited constructors let it wrap classes with arguments too, such as Pushed<GSTraffic>(true,
// 0).
template <class Base> class Pushed : public Base {
public:
    using Base::Base;
    void AddForce(const Vec3& force) override {
        forces.push_back(force);
        Base::AddForce(force);
    }
    std::vector<Vec3> forces;
};

struct Chase : GameVehicleFixture {
    void SetUp() override {
        GameVehicleFixture::SetUp();
        GameClock::SetStepTime(1.0f / 60.0f);
        truck = Make(new Pushed<GSPlayerTruck>, Body());
        trailer = Make(new Pushed<GSTrailer>, Body());
        truck->SetPosition(Vec3{0, 0, 0});
        trailer->SetPosition(Vec3{0, 0, -6});
        // The link is filled in before it is made the running one, so a lookup never finds it half
        // set.
        link.truck = truck;
        link.trailer = trailer;
        GameStateLink::SetRunning(&link);
    }
    void TearDown() override {
        // The root is unregistered before it shuts down, so messages no longer go to it while its
        // states end. The link is withdrawn before the base fixture is torn down, as it is a
        // member of this one.
        SetRootState(nullptr);
        root.Shutdown();
        GameStateLink::SetRunning(nullptr);
        GameVehicleFixture::TearDown();
    }
    // A running root with a running child of the name, registered as the root.
    RecordingState* Listener(const char* name) {
        auto* state = new RecordingState(name);
        root.SpawnState(state, false, false);
        // These ticks bring the spawned child to its running state before the root is registered
        // and can be sent messages.
        for (int i = 0; i < 4; ++i) root.Tick();
        SetRootState(&root);
        return state;
    }
    // Messages wait in the state tree until it is ticked. A test that reads texts without calling
    // this first would see an old list.
    void Deliver() {
        for (int i = 0; i < 2; ++i) root.Tick();
    }
    GSCopCar* Cop() { return Make(new GSCopCar, Body() + "GSVEHICLE { } GSCOPCAR { LOADGLOWS }"); }
    // Returns the damage the vehicle accepted, 0 if it ignored the hit. Damage is 0.04 x
    // m_DamageTaken x amount, so tests that set m_DamageTaken to 25 get exactly the amount they
    // pass in.
    static float Hit(GSVehicle* v, Mover* other, float amount) {
        Event hit(other);
        return v->TakeDamage(&hit, other, amount, Vec3{0.0f, 0.0f, 1.0f});
    }

    RigLink link;
    RecordingState root{"Root"};
    Pushed<GSPlayerTruck>* truck = nullptr;
    Pushed<GSTrailer>* trailer = nullptr;
};

// ---- The police car ----------------------------------------------------------------------------------

TEST_F(Chase, PoliceCarsQueueBehindThePlayerAlternatingSidesAndSwapBrainsOnce) {
    // A place is 9 units further back for each index, on the left (-1.8) for odd and the right
    // (1.8) for even ones, while index 0 aims at the truck itself. Index 3 gives (-1.8, 0, -27).
    struct Case {
        int index;
        Vec3 offset;
    } cases[] = {{0, {0, 0, 0}}, {1, {-1.8f, 0, -9}}, {2, {1.8f, 0, -18}}, {3, {-1.8f, 0, -27}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        GSCopCar* cop = Cop();
        ASSERT_NE(dynamic_cast<AIVehicleBrain*>(cop->m_Brain), nullptr) << "patrols under the default brain";
        EXPECT_EQ(cop->m_ControlMode, 4);
        // Without a chase brain there is nowhere to keep the request. The chase brain made next
        // still starts with gentleThrottle 0, so the request is not remembered either.
        cop->SetGentleThrottle(true); // patrolling: nothing
        cop->StartChase(c.index);
        GSAIBrain* brain = cop->ChaseBrain();
        ASSERT_NE(brain, nullptr);
        EXPECT_EQ(brain->chaseBias, c.offset);
        EXPECT_EQ(brain->getChaseTarget(), truck);
        EXPECT_EQ(cop->m_ControlMode, 6);
        EXPECT_EQ(brain->gentleThrottle, 0);
        EXPECT_TRUE(cop->sirenOn);
        EXPECT_EQ(cop->chaseWord, 1);
        EXPECT_FLOAT_EQ(cop->m_AiParams.Get(AIParams::FEAR_OF_COLLISION_FRONT), 0.4f);
        EXPECT_FLOAT_EQ(cop->m_AiParams.Get(AIParams::FEAR_OF_COLLISION_SIDE), 0.25f);
        EXPECT_NE(cop->m_Driver, nullptr) << "the chase brain brings its driver";
        cop->SetGentleThrottle(true);
        EXPECT_EQ(brain->gentleThrottle, 1);
        // The next index would mean another place in the queue. The same brain with its old offset
        // shows that a chase already running ignores the call completely.
        cop->StartChase(c.index + 1);
        EXPECT_EQ(cop->ChaseBrain(), brain) << "a second start swaps nothing";
        EXPECT_EQ(brain->chaseBias, c.offset);
        cop->EndChase();
        EXPECT_NE(dynamic_cast<AIVehicleBrain*>(cop->m_Brain), nullptr);
        EXPECT_EQ(cop->m_ControlMode, 4);
        EXPECT_FALSE(cop->sirenOn);
        EXPECT_EQ(cop->chaseWord, 0);
        // Comparing the pointer shows that the second EndChase does not build a fresh patrol brain
        // over the one in place.
        AIBrain* patrol = cop->m_Brain;
        cop->EndChase();
        EXPECT_EQ(cop->m_Brain, patrol) << "ending again does nothing";
    }
}

TEST_F(Chase, AChasingCarHoldsForAMomentAfterAHitOfMoreThan17) {
    struct Case {
        float damage;
        bool holds;
    } cases[] = {{17.0f, false}, {17.5f, true}};
    for (const Case& c : cases) {
        GSCopCar* cop = Cop();
        cop->m_DamageTaken = 25.0f; // damage = 0.04 x 25 x amount = amount
        // The hold time is kept in the chase brain, so the chase must start before the hit lands.
        cop->StartChase(0);
        EXPECT_FLOAT_EQ(Hit(cop, trailer, c.damage), c.damage);
        // The limit is strict: 17.0 leaves the hold time at -1, which means no hold, and 17.5 sets
        // 1.2 s.
        EXPECT_EQ(cop->ChaseBrain()->holdTime, c.holds ? 1.2f : -1.0f) << c.damage;
        // The hold takes effect through the speed limit, which is 0 for as long as the car holds.
        cop->ApplySpeedLimit();
        EXPECT_EQ(cop->m_CurrentSpeedLimit == 0.0f, c.holds) << c.damage;
    }
    // Patrolling cars do not hold.
    GSCopCar* cop = Cop();
    cop->m_DamageTaken = 25.0f;
    Hit(cop, trailer, 30.0f);
    EXPECT_EQ(cop->ChaseBrain(), nullptr);
}

TEST_F(Chase, TheLightsAlternateEveryFifthOfASecondAndGoOutWithTheHealth) {
    GSCopCar* cop = Cop();
    GameClock::SetStepTime(0.03f);
    cop->Update();
    for (bool shown : cop->flashShown) EXPECT_FALSE(shown) << "off while patrolling";
    cop->StartChase(0);
    // The timer starts again from 0 at each flip and drops the excess, so every flip takes 7 steps
    // of 0.03 s. If the excess were carried along, the fourth flip would come at step 27 (0.81 s)
    // and not at step 28.
    std::vector<int> flips;
    bool last = cop->flashPhase;
    for (int step = 1; step <= 30; ++step) {
        cop->Update();
        if (cop->flashPhase != last) flips.push_back(step);
        last = cop->flashPhase;
        // Blue sprite and glow in one phase, red in the other.
        EXPECT_EQ(cop->flashShown[0], !cop->flashPhase);
        EXPECT_EQ(cop->flashShown[2], !cop->flashPhase);
        EXPECT_EQ(cop->flashShown[1], cop->flashPhase);
        EXPECT_EQ(cop->flashShown[3], cop->flashPhase);
    }
    // 0.03 s steps: 0.21 s is the first time past 0.2.
    EXPECT_EQ(flips, (std::vector<int>{7, 14, 21, 28}));
    cop->m_Health = 0.0f;
    cop->Update();
    for (bool shown : cop->flashShown) EXPECT_FALSE(shown) << "a wreck shows no lights";
}

TEST_F(Chase, TheSirenSoundsTwoToNineSecondsThenTheBurstForTwo) {
    GSCopCar* cop = Cop();
    GameClock::SetStepTime(0.05f);
    // Fixed seeds make the drawn siren times the same on every run.
    RandNum::SetSeeds(12345, 678);
    cop->StartChase(0);
    // Runs of the same voice: {voice, steps}.
    std::vector<std::pair<int, int>> runs;
    // 1200 steps of 0.05 s are one minute, time for several rounds even when the long siren times
    // are drawn.
    for (int step = 0; step < 60 * 20; ++step) {
        cop->Update();
        // A new entry begins whenever the voice changes, so each pair holds one unbroken stretch
        // and its length in steps.
        if (runs.empty() || runs.back().first != cop->playing) runs.push_back({cop->playing, 0});
        ++runs.back().second;
    }
    ASSERT_GE(runs.size(), 6u);
    // The timer starts at 0: the burst first, then one silent step that draws the next
    // siren time, and so on.
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        // The last run is left out by the loop's bound because the end of the minute may have cut
        // it short. At least six runs leave five complete ones, enough to see every kind.
        const auto [voice, steps] = runs[i];
        const float seconds = static_cast<float>(steps) * 0.05f;
        switch (i % 3) {
        case 0:
            EXPECT_EQ(voice, 2);
            // The step on which the timer runs out may already belong to the next run, so 2 s can
            // be counted as 39 steps, or 1.95 s. The tolerance allows one step either way.
            EXPECT_NEAR(seconds, 1.95f, 0.051f);
            break;
        case 1:
            EXPECT_EQ(voice, 0);
            EXPECT_EQ(steps, 1);
            break;
        default:
            EXPECT_EQ(voice, 1);
            EXPECT_GE(seconds, 1.95f);
            EXPECT_LE(seconds, 9.0f);
            // One step may be missing from the count as well: a drawn time of 4 s can show as
            // 3.95, which is 0.05 from a whole number and still passes.
            EXPECT_NEAR(seconds - std::round(seconds), 0.0f, 0.051f) << "2 + a whole number of seconds";
        }
    }
    cop->EndChase();
    cop->Update();
    EXPECT_EQ(cop->playing, 0);
}

TEST_F(Chase, AWreckIsRemovedTenSecondsLaterOnceThePlayerIsFarAway) {
    RecordingState* cops = Listener("GSCopState");
    struct Case {
        const char* what;
        // The two distances lie on either side of the limit: 90 units keep the wreck and 120 let
        // it go. With no truck to measure from, the wreck stays.
        float playerDistance; // < 0: no player truck
        bool enabled;
        bool unspawned;
    } cases[] = {{"120 units away", 120.0f, false, true},
                 {"90 units away", 90.0f, true, false},
                 {"no player truck", -1.0f, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cops->texts.clear();
        GSCopCar* cop = Cop();
        cop->RandomisePerformance(); // the spawner's spawn hook
        link.truck = c.playerDistance < 0.0f ? nullptr : truck;
        truck->SetPosition(Vec3{0, 0, c.playerDistance});
        cop->SetPosition(Vec3{0, 0, 0});
        // The car counts as a wreck with a little health left; it does not have to reach 0.
        cop->m_Health = 0.5f;
        GameClock::SetStepTime(0.1f);
        // 98 steps of 0.1 s are 9.8 s, just short of the ten. The 12 further steps below reach 11
        // s, so rounding in the summed time cannot decide the result.
        for (int i = 0; i < 98; ++i) cop->Update();
        EXPECT_TRUE(cop->IsEnabled()) << "not before ten seconds";
        EXPECT_EQ(cop->m_CurrentSpeedLimit, 0.0f) << "a wreck stands still";
        for (int i = 0; i < 12; ++i) cop->Update();
        EXPECT_EQ(cop->IsEnabled(), c.enabled);
        Deliver();
        // The spawn hook announces the car in each case, and the second text may follow only when
        // the wreck was really removed. Comparing the whole list also catches a message sent
        // twice.
        std::vector<std::string> expected{std::string("Spawned:") + cop->GetName()};
        if (c.unspawned) expected.push_back(std::string("Unspawned:") + cop->GetName());
        EXPECT_EQ(cops->texts, expected);
    }
    // The last case leaves the link without a truck, so it is put back for whatever still runs.
    link.truck = truck;
}

TEST_F(Chase, EachSectionLogsTheWordsItDoesNotKnowUnderItsOwnName) {
    struct Case {
        // A lambda without captures converts to a plain function pointer, so each row can build
        // its own vehicle type behind one signature.
        GSVehicle* (*make)();
        const char* sections;
        const char* logged;
    } cases[] = {
        {[]() -> GSVehicle* { return new GSCopCar; }, "GSVEHICLE { } GSCOPCAR { LOADGLOWS SIREN }",
         "ERROR: Unknown command : SIREN in GSCopCar Script \n"},
        {[]() -> GSVehicle* { return new GSBiker; }, "GSVEHICLE { } GSBIKER { WHEELIE }",
         "ERROR: Unknown command : WHEELIE in GSBiker Script \n"},
        {[]() -> GSVehicle* { return new GSPowerupTruck; }, "GSVEHICLE { } GSTRAFFIC { --- } GSPOWERUPTRUCK { DROP }",
         "ERROR: Unknown command : DROP in GSPowerupTruck Script \n"},
        {[]() -> GSVehicle* { return new GSTruckItTruck; }, "GSVEHICLE { } GSTRUCKITTRUCK { PUSH }",
         "ERROR: Unknown command : PUSH in GSTruckItTruck Script \n"},
        {[]() -> GSVehicle* { return new GSMissionVehicle; }, "GSVEHICLE { } GSMISSIONVEHICLE { --- GO }",
         "ERROR: Unknown command : GO in GSMissionVehicle Script \n"},
        {[]() -> GSVehicle* { return new GSSchoolBus; }, "GSVEHICLE { } GSMISSIONVEHICLE { } GSSCHOOLBUS { BELL }",
         "ERROR: Unknown command : BELL in GSSchoolBus Script \n"},
        {[]() -> GSVehicle* { return new GSMissionAmbulance; },
         "GSVEHICLE { } GSMISSIONVEHICLE { } GSMISSIONAMBULANCE { GLOWBLUE NoSuchGlow HORN }",
         "*** FAILED TO FIND: NoSuchGlow\n"},
        {[]() -> GSVehicle* { return new GSMissionAmbulance; },
         "GSVEHICLE { } GSMISSIONVEHICLE { } GSMISSIONAMBULANCE { HORN }",
         "ERROR: Unknown command : HORN in GSMissionAmbulance Script \n"},
    };
    for (const Case& c : cases) {
        // A new capture for each row, opened before the script is read, so that a message from an
        // earlier row cannot satisfy a later one.
        LogCapture log;
        GSVehicle* v = Make(c.make(), Body() + c.sections);
        EXPECT_TRUE(log.contains(c.logged)) << c.sections;
        // An unknown word is only reported; the vehicle is still made.
        EXPECT_NE(v, nullptr);
    }
    // A police car's section under another name ends after one more word.
    LogCapture log;
    GSCopCar* cop = Make(new GSCopCar, Body() + "GSVEHICLE { } POLICE LOADGLOWS");
    EXPECT_FALSE(log.contains("Unknown command"));
    // LOADGLOWS stood outside a GSCOPCAR section, so it was neither carried out nor reported, and
    // the light parts stay empty.
    EXPECT_EQ(cop->flashParts[0], nullptr);
}

// ---- The bike --------------------------------------------------------------------------------------------

struct CountingGang : BikeGang {
    // Clearing take lets a test play a gang that refuses the bike.
    bool TakeBike(GSBiker*) override { return take; }
    bool ReleaseBike(GSBiker*) override { return true; }
    void DismountRiders(GSBiker*) override { ++dismounts; }
    bool take = true;
    int dismounts = 0;
};

TEST_F(Chase, BikesRideAlternatelyEitherSideOfTheTrailer) {
    const float sides[] = {1.5f, -1.5f, 1.5f, -1.5f};
    for (int i = 0; i < 4; ++i) {
        GSBiker* bike = Make(new GSBiker, Body() + "GSVEHICLE { } GSBIKER { }");
        bike->StartChase(i);
        GSBikerBrain* brain = bike->ChaseBrain();
        ASSERT_NE(brain, nullptr);
        EXPECT_EQ(brain->chaseBias, (Vec3{sides[i], 0, 0})) << i;
        // Bikes chase the trailer, whereas police cars chase the truck. The offset is 1.5 to the
        // right for even indices and to the left for odd ones, with nothing added along the road.
        EXPECT_EQ(brain->getChaseTarget(), trailer);
        EXPECT_EQ(brain->spinEnabled, 0);
        EXPECT_EQ(bike->chaseWord, 1);
        bike->EndChase();
        EXPECT_EQ(bike->ChaseBrain(), nullptr);
        EXPECT_EQ(bike->chaseWord, 0);
    }
    // A negative index has no side and gives no offset.
    EXPECT_EQ(GSBiker::ChaseOffset(-1), (Vec3{0, 0, 0}));
}

TEST_F(Chase, APatrollingBikeFollowsThePlayersTrailerAfterEveryReset) {
    GSBiker* bike = Make(new GSBiker, Body() + "GSVEHICLE { } GSBIKER { }");
    ASSERT_NE(bike->m_Brain, nullptr);
    bike->Reset();
    EXPECT_EQ(bike->m_Brain->getLeader(), trailer);
    // Without a trailer in the game there is nothing to follow.
    link.trailer = nullptr;
    // A second bike is made after the trailer has gone, so no leader from the earlier reset can
    // linger in it.
    GSBiker* alone = Make(new GSBiker, Body() + "GSVEHICLE { } GSBIKER { }");
    alone->Reset();
    EXPECT_EQ(alone->m_Brain->getLeader(), nullptr);
    link.trailer = trailer;
}

TEST_F(Chase, ABikeRidesAlongsideWithinTheTrailersSideWindow) {
    GSBiker* bike = Make(new GSBiker, Body() + "GSVEHICLE { } GSBIKER { }");
    EXPECT_FALSE(bike->IsAlongsideTarget()) << "on patrol";
    bike->StartChase(0);
    // The trailer faces +z at (0, 0, -6) with its front 2 m ahead of its centre:
    // s = -(z + 2), alongside for s in [-1.5, 6.5] and |x| <= 2.9.
    struct Case {
        // Each z is the trailer's -6 minus the distance behind its centre, and s is that distance
        // minus 2. So 0.5 behind gives s = -1.5 and 8.5 gives 6.5, both ends included, while 0.4
        // and 8.6 fall just outside. Sideways 2.9 still counts and 3.0 does not.
        float x, z;
        bool alongside;
    } cases[] = {{2.0f, -6.0f - 2.0f, true},  {2.9f, -6.0f - 0.5f, true}, {3.0f, -6.0f - 2.0f, false},
                 {-2.0f, -6.0f - 8.5f, true}, {2.0f, -6.0f - 8.6f, false}, {2.0f, -6.0f - 0.4f, false}};
    for (const Case& c : cases) {
        bike->SetPosition(Vec3{c.x, 0, c.z});
        EXPECT_EQ(bike->IsAlongsideTarget(), c.alongside) << c.x << " " << c.z;
        // The brain holds the same answer as the call, so its flag has to follow every change of
        // position.
        EXPECT_EQ(bike->ChaseBrain()->alongside != 0, c.alongside);
    }
}

TEST_F(Chase, ABikeExplodesOnceThrowingItsRidersOffAndSparingThePlayersRig) {
    CountingGang gang;
    auto* bike = Make(new GSBiker, Body() + "GSVEHICLE { } GSBIKER { }");
    bike->gangState = &gang;
    auto* car = Make(new Pushed<GSTraffic>(true, 0), Body());
    bike->SetPosition(Vec3{0, 0, 0});
    car->SetPosition(Vec3{0, 0, 5});
    // Truck and trailer stand 3 and 4 units from the bike, nearer than the car at 5. When they get
    // no push, it is because they are the player's and not because they are out of reach.
    truck->SetPosition(Vec3{3, 0, 0});
    trailer->SetPosition(Vec3{0, 0, -4});
    auto* onTop = Make(new Pushed<GSTraffic>(true, 0), Body());
    onTop->SetPosition(Vec3{0, 0, 0});
    bike->m_Health = 10.0f;
    bike->m_DamageTaken = 25.0f;
    // With m_DamageTaken at 25 the hit does its full 20 against a health of 10, so the bike is
    // finished by one blow.
    Hit(bike, car, 20.0f);
    ASSERT_TRUE(bike->exploded);
    EXPECT_EQ(gang.dismounts, 1);
    EXPECT_EQ(bike->m_ControlMode, 0);
    EXPECT_TRUE(truck->forces.empty());
    EXPECT_TRUE(trailer->forces.empty());
    ASSERT_EQ(car->forces.size(), 1u);
    // The car stands straight ahead along z, so the push lies on that axis: 0.022 x 250000000 =
    // 5500000.
    EXPECT_NEAR(car->forces[0].z, 0.022f * 250000000.0f, 1.0f);
    // A mover right on the bike gets no push (no direction, no NaN), only the damage.
    EXPECT_TRUE(onTop->forces.empty());
    EXPECT_LT(onTop->m_Health, 100.0f);
    // The bike has already exploded, so this hit may neither throw the riders off again nor push
    // the car a second time.
    Hit(bike, car, 20.0f);
    EXPECT_EQ(gang.dismounts, 1) << "once";
    EXPECT_EQ(car->forces.size(), 1u);
}

// ---- Power-up and truck-it trucks -----------------------------------------------------------------------

struct Stretch {
    // The truck's hook is a plain function pointer and carries no data of its own, so the answer
    // it gives has to be static.
    static bool on;
    static bool Query(const Vec3&) { return on; }
};
bool Stretch::on = true;

TEST_F(Chase, ThePowerupTruckDropsOnlyInItsWindowBehindItWhileArmedAndOnAStretch) {
    float nearD = 0.0f, farD = 0.0f;
    // There is no window at 20 or below. From there to 50 the tested ends fit straight lines, 30 +
    // (v - 20) / 3 and 60 + (v - 20) x 4 / 3: a speed of 35 gives 30 + 5 = 35 and 60 + 20 = 80.
    EXPECT_FALSE(GSPowerupTruck::DropWindow(20.0f, &nearD, &farD));
    ASSERT_TRUE(GSPowerupTruck::DropWindow(50.0f, &nearD, &farD));
    EXPECT_FLOAT_EQ(nearD, 40.0f);
    EXPECT_FLOAT_EQ(farD, 100.0f);
    ASSERT_TRUE(GSPowerupTruck::DropWindow(20.0001f, &nearD, &farD));
    EXPECT_NEAR(nearD, 30.0f, 1e-3f);
    EXPECT_NEAR(farD, 60.0f, 1e-3f);

    RecordingState* encounter = Listener("GSPowerupTruckState");
    // The hook is static and shared by all power-up trucks, so the old one is kept and put back
    // after the last case.
    auto* const saved = GSPowerupTruck::s_OnDropStretch;
    GSPowerupTruck::s_OnDropStretch = &Stretch::Query;
    struct Case {
        const char* what;
        float speed, behind;
        bool armed, stretch;
        bool drops;
    } cases[] = {
        {"50 units behind at 35", 35.0f, 50.0f, true, true, true},
        {"too close at 35 (window 35-80)", 35.0f, 30.0f, true, true, false},
        {"not armed", 35.0f, 50.0f, false, true, false},
        {"off the drop stretches", 35.0f, 50.0f, true, false, false},
        {"at 20", 20.0f, 40.0f, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        encounter->texts.clear();
        auto* p = Make(new GSPowerupTruck, Body());
        p->Reset();
        p->RandomisePerformance(); // on the road, aimed at the player's truck
        ASSERT_TRUE(p->active);
        p->anim.state = ActionAnimation::IDLE;
        p->SetPosition(Vec3{0, 0, 100});
        // The truck starts at z = 100 and the player is placed the wanted distance behind it on
        // the same line.
        truck->SetPosition(Vec3{0, 0, 100 - c.behind});
        p->dropArmed = c.armed;
        Stretch::on = c.stretch;
        RandNum::SetSeeds(7, 11);
        for (int i = 0; i < 5 * 60; ++i) {
            // The speed is written again before every step because thinking and updating may
            // change it, and the window depends on it. The 300 steps are 5 s.
            p->m_Speed = c.speed;
            p->Think();
            p->Update();
        }
        // The player stays inside the window for the full 5 s, yet there is only one drop, because
        // the first one disarms the truck.
        EXPECT_EQ(p->drops, c.drops ? 1 : 0);
        EXPECT_FLOAT_EQ(p->targetDistance, c.behind);
        Deliver();
        EXPECT_EQ(encounter->texts,
                  c.drops ? std::vector<std::string>{"CREATE_COLLECTABLE"} : std::vector<std::string>{});
        if (c.drops) {
            EXPECT_FALSE(p->dropArmed) << "disarmed by the drop";
        }
    }
    Stretch::on = true;
    GSPowerupTruck::s_OnDropStretch = saved;
}

TEST_F(Chase, TheTruckItTruckIgnoresTrafficRestartsItsEffortOnGameVehiclesAndCyclesEvery18Seconds) {
    auto* t = Make(new GSTruckItTruck, Body());
    t->Reset();
    t->m_DamageTaken = 25.0f;
    auto* car = Make(new GSTraffic(true, 0), Body());
    // A timer away from 0 shows which hits restart the cycle: the traffic car leaves it at 5, the
    // player's truck sets it to 0.
    t->effortTimer = 5.0f;
    EXPECT_EQ(Hit(t, car, 30.0f), 0.0f);
    EXPECT_EQ(t->m_Health, 100.0f);
    EXPECT_EQ(t->effortTimer, 5.0f);
    EXPECT_EQ(Hit(t, nullptr, 30.0f), 0.0f);
    EXPECT_EQ(Hit(t, truck, 30.0f), 0.0f);
    EXPECT_EQ(t->effortTimer, 0.0f) << "a game vehicle restarts the cycle";
    Mover rock;
    // A mover that is no vehicle does its full damage, so it is the kind of the other party that
    // protects this truck and not a general immunity.
    EXPECT_FLOAT_EQ(Hit(t, &rock, 30.0f), 30.0f);

    // The effort: the brain's distance factor of 1 - t/18, back to the start after 18 s.
    t->RandomisePerformance();
    // Steps of 0.5 s reach exactly 18 after 36 updates, which is timers[35]. 18 itself is still
    // allowed; the next update would make 18.5 and so goes back to 0.
    GameClock::SetStepTime(0.5f);
    t->SetPosition(Vec3{0, 0, 200});
    truck->SetPosition(Vec3{0, 0, 0});
    std::vector<float> timers;
    for (int i = 0; i < 40; ++i) {
        t->UpdateEffort();
        timers.push_back(t->effortTimer);
    }
    EXPECT_FLOAT_EQ(t->Brain()->followDistance, 800.0f);
    EXPECT_FLOAT_EQ(timers[35], 18.0f);
    EXPECT_FLOAT_EQ(timers[36], 0.0f) << "above 18 it starts again";
    // In range: faster than 20, squared distance between 50 and 50 000.
    t->m_Speed = 21.0f;
    // The trucks are 200 apart and 200 x 200 = 40000 is below 50000. At 5 apart the square is 25,
    // below the lower limit of 50.
    EXPECT_TRUE(t->IsInRange(truck));
    truck->SetPosition(Vec3{0, 0, 195});
    EXPECT_FALSE(t->IsInRange(truck));
    t->m_Speed = 20.0f;
    truck->SetPosition(Vec3{0, 0, 100});
    // At 100 apart the square of 10000 is well inside the range, so only the speed refuses here:
    // it must be above 20, not equal to it.
    EXPECT_FALSE(t->IsInRange(truck));
}

// ---- Mission vehicles ------------------------------------------------------------------------------------

TEST_F(Chase, OnlyTheFirstMonkeyTruckLeadsUntilItGoes) {
    auto* first = new GSMonkeyTruck;
    auto* second = new GSMonkeyTruck;
    EXPECT_TRUE(first->isLeader);
    EXPECT_FALSE(second->isLeader);
    // The lead is taken when a truck is made and given up when it is destroyed. It does not pass
    // to a follower that is already there, so for a moment nobody leads although the second truck
    // still exists.
    delete first;
    EXPECT_FALSE(GSMonkeyTruck::LeaderExists());
    auto* third = new GSMonkeyTruck;
    EXPECT_TRUE(third->isLeader) << "the next one made leads again";
    delete second;
    EXPECT_TRUE(GSMonkeyTruck::LeaderExists()) << "a follower's end keeps the leader";
    // None of the three was added to the world, so the test deletes them itself.
    delete third;
}

// A node that keeps the mode and time it is given and plays while asked to.
class ModeNode : public AnimNode {
public:
    void SetPlayMode(int32_t mode) override { playMode = mode; }
    int32_t GetPlayMode() override { return playMode; }
    void SetTime(float t) override { time = t; }
    float GetTime() override { return time; }
    // A fixed length of 3 makes a jump to the end visible as a time of exactly 3. The starting
    // values of -1 show whether a mode or time has been set at all.
    float GetLength() override { return 3.0f; }
    bool IsPlaying() override { return playing; }
    int32_t playMode = -1;
    float time = -1.0f;
    bool playing = false;
};

TEST_F(Chase, TheSchoolBusDrivesInState12AfterEveryResetAndStopsInState2) {
    auto* bus = Make(new GSSchoolBus, Body() + "GSVEHICLE { } GSMISSIONVEHICLE { --- } GSSCHOOLBUS { }");
    ASSERT_TRUE(bus->animGraph.Resize(1));
    auto* root = new ModeNode;
    ASSERT_TRUE(bus->animGraph.AddNode(0, root));
    for (int round = 0; round < 2; ++round) {
        // Mode and time are moved off the values a reset gives. The second round then shows that
        // later resets restore them as well as the first.
        root->playMode = 2;
        root->time = 1.5f;
        bus->Reset();
        EXPECT_EQ(bus->animRoot, root);
        EXPECT_EQ(bus->animGraph.GetRoot(), root);
        EXPECT_TRUE(bus->IsInDriveState());
        EXPECT_EQ(root->time, 0.0f);
    }
    bus->PlayStopAnimation(true);
    EXPECT_TRUE(bus->IsInStopState());
    EXPECT_TRUE(bus->IsAnimationDone()) << "jumped to its end";
    bus->PlayDriveAnimation(false);
    EXPECT_TRUE(bus->IsInDriveState());
    // The stop animation left the time at its end, 3, and switching state without the restart flag
    // keeps it there.
    EXPECT_EQ(root->time, 3.0f) << "the time stays unless asked";
    bus->PlayDriveAnimation(true);
    // The node's playing flag is false here just as it was after the stop, so that flag is not
    // what makes the difference between done and not done.
    EXPECT_FALSE(bus->IsAnimationDone());
}

TEST_F(Chase, TheTruckItTruckRunsItsActionWhileActiveAndClosesItOnDeactivation) {
    auto* t = Make(new GSTruckItTruck, Body());
    ASSERT_TRUE(t->animGraph.Resize(2));
    auto* idle = new ModeNode;
    auto* action = new ModeNode;
    // Node 0 is the idle animation and node 1 the action; the truck changes between them by
    // changing the graph's root.
    ASSERT_TRUE(t->animGraph.AddNode(0, idle));
    ASSERT_TRUE(t->animGraph.AddNode(1, action));
    t->Reset();
    EXPECT_EQ(t->animGraph.GetRoot(), idle);
    EXPECT_EQ(idle->playMode, 3);
    t->Think();
    EXPECT_EQ(t->anim.state, ActionAnimation::IDLE) << "not active";
    t->Activate();
    t->Think();
    EXPECT_EQ(t->anim.state, ActionAnimation::STARTING);
    EXPECT_EQ(t->animGraph.GetRoot(), action);
    EXPECT_EQ(action->playMode, 1);
    // The test plays the part of the animation clock. The truck stays in its start while the node
    // says it is playing, and the first update after it stops lets the action run.
    action->playing = true;
    t->Update();
    EXPECT_FALSE(t->IsActionRunning()) << "while the start plays";
    action->playing = false;
    t->Update();
    EXPECT_TRUE(t->IsActionRunning());
    // Closing uses the same node as the start, in mode 11 and placed at its end. As the node does
    // not report playing, a single update completes the close and brings the idle node back.
    t->Deactivate();
    EXPECT_EQ(t->anim.state, ActionAnimation::CLOSING);
    EXPECT_EQ(action->playMode, 11);
    EXPECT_EQ(action->time, 3.0f) << "closed from its end";
    t->Update();
    EXPECT_EQ(t->anim.state, ActionAnimation::IDLE);
    EXPECT_EQ(t->animGraph.GetRoot(), idle);
    t->Deactivate();
    EXPECT_EQ(t->anim.state, ActionAnimation::IDLE) << "closing needs a running action";
}

TEST_F(Chase, TheAmbulanceFlashesAndSoundsFromTheStart) {
    auto* amb = Make(new GSMissionAmbulance, Body() + "GSVEHICLE { } GSMISSIONVEHICLE { --- } GSMISSIONAMBULANCE { }");
    // Nothing has switched the lights on, so they are on as soon as the ambulance is made.
    EXPECT_TRUE(amb->lightsOn);
    GameClock::SetStepTime(0.05f);
    amb->Update();
    // The first phase shows both blue lights and leaves the red glow dark.
    EXPECT_TRUE(amb->lightShown[GSMissionAmbulance::GLOW_BLUE]);
    EXPECT_TRUE(amb->lightShown[GSMissionAmbulance::EMERGENCY_BLUE]);
    EXPECT_FALSE(amb->lightShown[GSMissionAmbulance::GLOW_RED]);
    EXPECT_EQ(amb->playing, 2) << "the timer starts at 0: the long tone first";
    amb->SetLightsOn(false);
    amb->Update();
    for (bool shown : amb->lightShown) EXPECT_FALSE(shown);
    EXPECT_EQ(amb->playing, 0);
    amb->SetLightsOn(true);
    // Switching on clears both timers, so flashing and siren begin from the same point as on a new
    // ambulance.
    EXPECT_EQ(amb->flashTimer, 0.0f);
    EXPECT_EQ(amb->sirenTimer, 0.0f);
}

} // namespace

// ---- Map icons -------------------------------------------------------------------------------------------

namespace {

// The HUD's map icons as a list of (owner, kind) that the vehicles add and remove.
struct IconList : HudMapIcons {
    // The list registers itself for exactly as long as it exists. It is a local of the test while
    // the vehicles live in the fixture, so a vehicle destroyed later must not find a pointer to a
    // list that has gone.
    IconList() { SetHudMapIcons(this); }
    ~IconList() { SetHudMapIcons(nullptr); }
    // Doubles are kept on purpose, so a vehicle that adds its icon twice shows up in the size of
    // the list.
    void AddMapIconFor(PositionedObject* object, int32_t kind) override { icons.push_back({object, kind}); }
    void RemoveMapIconsOf(const PositionedObject* object) override {
        std::erase_if(icons, [&](const auto& icon) { return icon.first == object; });
    }
    // Returns 0 when the object has no icon; the kinds the vehicles use here all differ from 0.
    int32_t KindOf(const PositionedObject* object) const {
        for (const auto& icon : icons) {
            if (icon.first == object) return icon.second;
        }
        return 0;
    }
    std::vector<std::pair<const PositionedObject*, int32_t>> icons;
};

} // namespace

TEST_F(Chase, TheChasersShowOnTheMapWhileSpawnedAndLeaveItWhenUnspawnedOrDestroyed) {
    IconList map;
    GSCopCar* cop = Cop();
    CountingGang gang;
    auto* bike = Make(new GSBiker, Body() + "GSVEHICLE { } GSBIKER { }");
    // The spawn hook asks the gang whether it takes the bike, so the gang has to be in place
    // before the bike is spawned.
    bike->gangState = &gang;
    auto* truckIt = Make(new GSTruckItTruck, Body());
    auto* powerup = Make(new GSPowerupTruck, Body());
    auto* traffic = Make(new GSTraffic(true, 0), Body());
    EXPECT_TRUE(map.icons.empty()) << "none before the spawner puts them on the road";

    // Police car and bike: the 12 x 12 traffic icon (kind 2); the two action trucks the
    // magenta one (kind 6); a traffic car the 8 x 8 one (kind 1).
    const struct {
        GSVehicle* vehicle;
        int32_t kind;
    } spawned[] = {{cop, 2}, {bike, 2}, {truckIt, 6}, {powerup, 6}, {traffic, 1}};
    for (const auto& s : spawned) {
        // This is the hook the spawner calls, and it is the step that adds the icon; making the
        // vehicle alone adds none.
        s.vehicle->RandomisePerformance();
        EXPECT_EQ(map.KindOf(s.vehicle), s.kind);
    }
    // KindOf stops at the first match and would miss a second icon for the same vehicle, so the
    // total is checked too.
    EXPECT_EQ(map.icons.size(), 5u) << "one each (the power-up truck, a traffic car too, shows only its own)";
    for (const auto& s : spawned) {
        // ResetDamage serves as the hook for taking a vehicle off the road, and the icon goes with
        // it.
        s.vehicle->ResetDamage();
        EXPECT_EQ(map.KindOf(s.vehicle), 0) << "unspawned";
    }
    EXPECT_TRUE(map.icons.empty());

    // A traffic car that stalled for good leaves the map when its removal sequence
    // takes it off the road.
    traffic->RandomisePerformance();
    ASSERT_EQ(map.KindOf(traffic), 1);
    traffic->Unspawn();
    EXPECT_EQ(map.KindOf(traffic), 0);

    // A bike that its gang refuses keeps no icon; one deleted while on the map leaves it.
    gang.take = false;
    bike->RandomisePerformance();
    EXPECT_EQ(map.KindOf(bike), 0);
    cop->RandomisePerformance();
    ASSERT_EQ(map.KindOf(cop), 2);
    // The car is taken out of the world before it is deleted, so the world does not keep a pointer
    // to it. The destructor then has to remove the icon, since no unspawn hook was called.
    world.RemoveMover(cop);
    delete cop;
    EXPECT_TRUE(map.icons.empty());
}

} // namespace chase_vehicles_test
