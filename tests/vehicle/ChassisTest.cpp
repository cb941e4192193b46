// The chassis and part framework: one priority order over all vehicles, the step's
// stages, what disabled, unsimulated and brainless vehicles get, the full registry, the
// parts' owners, the physics type, the load split and the ground guard.

#include "VehicleFixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace chassis_test {

namespace {

// Recorder parts and recording chassis append their steps to this one log, and the framework tests
// drive them through Chassis::UpdateAll or the world and compare the order or the number of
// entries. The log is global and outlives a test, so the Framework fixture empties it before each
// one. The later tests read numbers instead: the load split works on one vehicle with two axles,
// and the ground guard is fed a pretended physics step between PreSyncFromBody and
// PostSyncFromBody.
std::vector<std::string> g_Calls;

// A part that records its steps as "<name>:<what>".
class Recorder : public VehicleComponent {
public:
    // All recorders share one tag, so a lookup by tag cannot tell two of them apart; the name does
    // that in the log. The priority is set here so that it is known before AddComponent places the
    // part.
    Recorder(const char* name, int32_t priority) : m_Name(name) {
        SetTag("REC");
        SetPriority(priority);
    }
    void Think() override {}
    void Setup() override {
        VehicleComponent::Setup();
        g_Calls.push_back(m_Name + ":setup");
    }
    void PreStep() override { g_Calls.push_back(m_Name + ":pre"); }
    void Update() override { g_Calls.push_back(m_Name + ":update"); }
    void ReadScript(ScriptReader&) override {}
    std::string m_Name;
};

// A chassis that records its own update.
class RecordingChassis : public Chassis {
public:
    RecordingChassis(VehicleMover* vehicle, const char* name) : Chassis(vehicle), m_Name(name) {}
    // The base runs first, so the chassis still does its own work and the entry marks the end of
    // it.
    void Update() override {
        Chassis::Update();
        g_Calls.push_back(m_Name + ":chassis");
    }
    std::string m_Name;
};

int Count(const char* call) {
    int n = 0;
    for (const std::string& c : g_Calls) n += c == call;
    return n;
}

// The place of the first matching entry. A call that is not in the log gives -1, which compares as
// earlier than any real entry.
int IndexOf(const char* call) {
    for (size_t i = 0; i < g_Calls.size(); ++i) {
        if (g_Calls[i] == call) return static_cast<int>(i);
    }
    return -1;
}

struct Framework : VehicleFixture {
    void SetUp() override {
        VehicleFixture::SetUp();
        g_Calls.clear();
    }
    // An enabled vehicle with a recording chassis in place of its own.
    VehicleMover* Vehicle(const char* name) {
        // The vehicle's own chassis is deleted before the new one is made, so it has given up its
        // place in the registry by then. Enable is needed because a disabled vehicle is not
        // stepped.
        VehicleMover* v = Boxed(1000.0f);
        delete v->m_Chassis;
        v->m_Chassis = new RecordingChassis(v, name);
        v->Enable();
        return v;
    }
};

// The parts are added out of order on purpose: 7000 comes first but must run third. A2000 and
// B2000 share a priority, and the one added earlier runs first. Vehicles do not group the parts:
// B2000 runs between two parts of A.
TEST_F(Framework, AllChassisStepFirstThenEveryPartOfEveryVehicleInOnePriorityOrder) {
    VehicleMover* first = Vehicle("A");
    VehicleMover* second = Vehicle("B");
    first->m_Chassis->AddComponent(new Recorder("A7000", 7000));
    first->m_Chassis->AddComponent(new Recorder("A2000", 2000));
    first->m_Chassis->AddComponent(new Recorder("A16000", 16000));
    second->m_Chassis->AddComponent(new Recorder("B2000", 2000)); // the same priority, added later
    second->m_Chassis->AddComponent(new Recorder("B9000", 9000));
    Chassis::UpdateAll();
    const std::vector<std::string> updates = {"A2000:update", "B2000:update", "A7000:update", "B9000:update",
                                              "A16000:update"};
    std::vector<std::string> seen;
    for (const std::string& c : g_Calls) {
        if (c.find(":update") != std::string::npos) seen.push_back(c);
    }
    EXPECT_EQ(seen, updates);
    // Both chassis were set up (with their parts) and stepped before any part.
    EXPECT_LT(IndexOf("A2000:setup"), IndexOf("A:chassis"));
    EXPECT_LT(IndexOf("B:chassis"), IndexOf("A2000:pre"));
    EXPECT_LT(IndexOf("B9000:pre"), IndexOf("A2000:update")) << "every pre-step before any update";
    // Set up once: a second step runs no set-up until a part is added.
    g_Calls.clear();
    Chassis::UpdateAll();
    EXPECT_EQ(Count("A2000:setup"), 0);
    // One new part makes its whole chassis set up again, so B2000 gets a second set-up while the
    // parts of A, whose chassis did not change, get none.
    second->m_Chassis->AddComponent(new Recorder("B1", 1));
    Chassis::UpdateAll();
    EXPECT_EQ(Count("B2000:setup"), 1);
    EXPECT_EQ(Count("A2000:setup"), 0);
}

// Being disabled and having physics level 0 differ: the first stops the chassis and both part
// stages, the second only the parts' updates. The hit timer shows whether UpdateAll runs the
// mover's own update, which it must not do.
TEST_F(Framework, DisabledAndUnsimulatedVehiclesGetNoPartUpdatesAndABrainlessOneGetsThemAll) {
    VehicleMover* off = Vehicle("OFF");
    VehicleMover* none = Vehicle("NONE");
    VehicleMover* brainless = Vehicle("ON");
    off->m_Chassis->AddComponent(new Recorder("off", 100));
    none->m_Chassis->AddComponent(new Recorder("none", 100));
    brainless->m_Chassis->AddComponent(new Recorder("on1", 100));
    brainless->m_Chassis->AddComponent(new Recorder("on2", 200));
    off->Disable();
    none->m_PhysicsLevel = 0;
    brainless->m_HitTimer = 250;
    ASSERT_EQ(brainless->m_Brain, nullptr);
    Chassis::UpdateAll();
    EXPECT_EQ(Count("OFF:chassis"), 0);
    EXPECT_EQ(Count("off:pre") + Count("off:update"), 0);
    EXPECT_EQ(Count("none:pre"), 1) << "level 0 still pre-steps";
    EXPECT_EQ(Count("none:update"), 0);
    EXPECT_EQ(Count("on1:update"), 1);
    EXPECT_EQ(Count("on2:update"), 1);
    EXPECT_EQ(brainless->m_HitTimer, 250) << "no mover update in place of the parts'";
    // The vehicle's own update runs the mover's once a step: the hit timer falls by one step.
    brainless->Update();
    // The cast drops any fraction of a millisecond, as the timer is compared in whole ones.
    EXPECT_EQ(brainless->m_HitTimer, 250 - static_cast<int>(g_StepTimeMs));
}

// The two overrides only log and leave out the base versions, so the log shows the stages alone.
// The chassis here are the vehicles' own and do not log; only the recorder shows where their stage
// falls, after every drive step and before every vehicle update.
TEST_F(Framework, TheWorldStepsVehiclesStageByStageAfterThePlainMovers) {
    struct Staged : VehicleMover {
        Staged() : VehicleMover(0) {}
        void DriveStep() override { g_Calls.push_back(std::string(GetName()) + ":drive"); }
        void Update() override { g_Calls.push_back(std::string(GetName()) + ":vehicle"); }
    };
    Staged* a = new Staged;
    Staged* b = new Staged;
    // The vehicles are stepped in the order they enter the world, and the names must be set before
    // the step because the log entries are built from them.
    for (Staged* s : {a, b}) {
        ASSERT_TRUE(world.AddMover(s));
        s->SetName(s == a ? "A" : "B");
        s->Enable();
    }
    a->m_Chassis->AddComponent(new Recorder("part", 10));
    world.Update();
    const std::vector<std::string> expected = {"A:drive",     "B:drive",   "part:setup", "part:pre",
                                               "part:update", "A:vehicle", "B:vehicle"};
    // The whole log is compared, so an extra or repeated call fails as well as a wrong order.
    EXPECT_EQ(g_Calls, expected);
}

// Chassis without a vehicle fill the registry up to MAX_CHASSIS, so the late vehicle finds no
// place. Its chassis still exists and accepts a part, but neither is reached by UpdateAll, because
// the part is kept out of the global list as well.
TEST_F(Framework, TheFullRegistryRefusesAChassisAndItsPartsStayOutOfTheGlobalList) {
    std::vector<Chassis*> fillers;
    while (Chassis::GetRegisteredCount() < Chassis::MAX_CHASSIS) fillers.push_back(new Chassis(nullptr));
    LogCapture log;
    VehicleMover* late = Vehicle("LATE");
    EXPECT_TRUE(log.contains("VEH-ERROR: Too many vehicles in Chassis.\n"));
    EXPECT_FALSE(late->m_Chassis->IsRegistered());
    late->m_Chassis->AddComponent(new Recorder("late", 10));
    Chassis::UpdateAll();
    EXPECT_TRUE(g_Calls.empty()) << "neither the chassis nor its part is stepped";
    for (const VehicleComponent* part : Chassis::GetGlobalList()) EXPECT_NE(part->GetVehicle(), late);
    // No vehicle holds the fillers, so the test deletes them itself; each one leaves the registry
    // as it goes.
    for (Chassis* c : fillers) delete c;
    EXPECT_EQ(Chassis::GetRegisteredCount(), 0) << "the refused chassis never entered";
}

// The lookup takes neither another case nor a prefix of the tag. An owner is set once: a later
// SetOwner changes nothing and returns the chassis that already holds the part. Removal takes the
// part out of its chassis and out of the global list.
TEST_F(Framework, PartsAreFoundByTheirExactTagAndKeepTheirFirstOwners) {
    VehicleMover* v = Vehicle("V");
    VehicleMover* other = Vehicle("W");
    Recorder* part = new Recorder("p", 5);
    v->m_Chassis->AddComponent(part);
    EXPECT_EQ(v->m_Chassis->FindComponent("REC"), part);
    EXPECT_EQ(v->m_Chassis->FindComponent("rec"), nullptr);
    EXPECT_EQ(v->m_Chassis->FindComponent("RE"), nullptr);
    EXPECT_EQ(part->SetOwner(other->m_Chassis, other), v->m_Chassis);
    EXPECT_EQ(part->GetVehicle(), v);
    v->m_Chassis->RemoveComponent(part);
    EXPECT_EQ(v->m_Chassis->FindComponent("REC"), nullptr);
    EXPECT_TRUE(Chassis::GetGlobalList().empty());
}

// The first call warns because the fixture has already set type 2. The torque scale is read
// straight from the global type, but a vehicle's tyres take their blends when its chassis runs
// CheckPhysicsType, so that call comes before each look at them. With no type set, it warns and
// puts the blends back to 1 and 0.
TEST_F(Framework, ThePhysicsTypeSetsTheTorqueScaleAndTheTyresBlends) {
    LogCapture log;
    Chassis::SetPhysicsType(2);
    EXPECT_TRUE(log.contains("VEH-WARN: physicsType already set to 2.\n"));
    EXPECT_FLOAT_EQ(Chassis::GetTorqueScale(), 1.0f);
    VehicleMover* v = Vehicle("V");
    AddAxle(v, 1.0f, 2, 20.0f, 0.4f, 50000.0f);
    Tyre* tyre = v->m_Axles[0]->m_Wheels[0]->m_Tyre;
    Chassis::SetPhysicsType(3);
    EXPECT_EQ(Chassis::GetPhysicsType(), 3);
    EXPECT_FLOAT_EQ(Chassis::GetTorqueScale(), 1.3f);
    v->m_Chassis->CheckPhysicsType();
    EXPECT_FLOAT_EQ(tyre->m_SlipScaleBlend, 0.0f);
    EXPECT_FLOAT_EQ(tyre->m_SlipLimitBlend, 1.0f);
    EXPECT_TRUE(Chassis::GetRaceTyres());
    Chassis::ResetPhysicsType();
    log.clear();
    v->m_Chassis->CheckPhysicsType();
    EXPECT_TRUE(log.contains("VEH-WARN:   No physics type has been set for this project\n"));
    EXPECT_FLOAT_EQ(tyre->m_SlipScaleBlend, 1.0f);
    EXPECT_FLOAT_EQ(tyre->m_SlipLimitBlend, 0.0f);
}

TEST_F(Framework, TheChassisMeasuresTheVelocityInTheVehiclesOwnFrame) {
    VehicleMover* v = Vehicle("V");
    const float turned[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0}; // forward along world x
    v->SetRotation(turned);
    // The rows of the matrix are right (0, 0, -1), up (0, 1, 0) and forward (1, 0, 0), so the
    // local velocity is (-4, -1, 3). The ground speed leaves out the vertical part: the root of 16
    // + 9 is 5.
    v->m_LinearVelocity = Vec3{3.0f, -1.0f, 4.0f};
    v->m_Chassis->Update();
    EXPECT_FLOAT_EQ(v->m_Chassis->m_LocalVelocity.x, -4.0f);
    EXPECT_FLOAT_EQ(v->m_Chassis->m_LocalVelocity.y, -1.0f);
    EXPECT_FLOAT_EQ(v->m_Chassis->m_LocalVelocity.z, 3.0f);
    EXPECT_FLOAT_EQ(v->m_Chassis->m_GroundSpeed, 5.0f);
}

// ---- Load split ---------------------------------------------------------------------------

struct LoadSplit : Framework {
    void SetUp() override {
        Framework::SetUp();
        v = Vehicle("V");
        front = AddAxle(v, 2.0f, 2, 20.0f, 0.4f, 60000.0f);
        rear = AddAxle(v, -1.0f, 2, 20.0f, 0.4f, 60000.0f);
        front->SetScriptRideHeight(0.2f);
        rear->SetScriptRideHeight(0.3f);
        v->SetMass(1200.0f);
    }
    VehicleMover* v = nullptr;
    Axle* front = nullptr;
    Axle* rear = nullptr;
};

// An axle's share grows with the other axle's distance from the centre of mass: the front gets
// 1200 x 1 / (2 + 1) = 400, or 200 a wheel. The deflection is that load times 9.8 over the rate of
// both springs, 3920 / 120000 = 0.0327.
TEST_F(LoadSplit, TheNearerAxleTakesMoreAndTheRideOffsetNeverCreeps) {
    v->m_Chassis->DistributeLoad(true);
    // d0 = 2, d1 = 1: 400 on the front axle, 800 on the rear.
    EXPECT_FLOAT_EQ(front->m_Wheels[0]->m_StaticLoad, 200.0f);
    EXPECT_FLOAT_EQ(rear->m_Wheels[1]->m_StaticLoad, 400.0f);
    EXPECT_FLOAT_EQ(front->m_StaticDeflection, 400.0f * 9.8f / (2.0f * 60000.0f));
    EXPECT_FLOAT_EQ(rear->m_StaticDeflection, 800.0f * 9.8f / (2.0f * 60000.0f));
    // Repeated calls must start from the script's ride height each time: 0.2 + 0.01 stays 0.21
    // after four calls, where adding to the last result would reach 0.24.
    for (int i = 0; i < 3; ++i) v->m_Chassis->DistributeLoad(false);
    EXPECT_FLOAT_EQ(front->m_RideHeight, 0.21f);
    EXPECT_FLOAT_EQ(rear->m_RideHeight, 0.31f);
    // The wheels were seated at the new ride height: base - ride height + radius.
    EXPECT_FLOAT_EQ(front->m_Wheels[0]->m_RestHeight, -0.5f - 0.21f + 0.4f);
    EXPECT_FLOAT_EQ(front->m_Wheels[1]->m_LateralOffset, -0.8f);
    EXPECT_FLOAT_EQ(rear->m_Wheels[0]->m_LongOffset, -1.0f);
    // `false` keeps the measured distances when the centre of mass moves.
    v->SetCenterOfMass(Vec3{0.0f, 0.0f, 1.0f});
    // The centre of mass now lies 1 from the front axle and 2 from the rear, but the kept
    // distances of 2 and 1 still give 200 a wheel. Measuring again gives 1200 x 2 / 3 = 800 on the
    // front, 400 a wheel.
    v->m_Chassis->DistributeLoad(false);
    EXPECT_FLOAT_EQ(front->m_Wheels[0]->m_StaticLoad, 200.0f);
    v->m_Chassis->DistributeLoad(true);
    EXPECT_FLOAT_EQ(front->m_Wheels[0]->m_StaticLoad, 400.0f) << "d0 = 1, d1 = 2: the front is nearer now";
}

// Each case spoils one input, expects a warning and untouched axles, and is undone before the
// next. Nothing has split the load before the first case, so zero loads and deflections mean that
// DistributeLoad wrote nothing.
TEST_F(LoadSplit, IsSkippedWithoutTwoAxlesOrWithNothingToDivideBy) {
    struct Case {
        const char* what;
        void (*spoil)(LoadSplit&);
    };
    const Case cases[] = {
        {"one axle", [](LoadSplit& t) { t.v->m_Axles[1] = nullptr; }},
        {"both axles at the centre of mass", [](LoadSplit& t) { t.front->m_WheelBaseOffset = t.rear->m_WheelBaseOffset = 0.0f; }},
        {"a zero spring rate", [](LoadSplit& t) { t.rear->m_SpringStiffness = 0.0f; }},
        {"an axle without wheels", [](LoadSplit& t) { t.front->m_WheelCount = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Axle* axles[2] = {v->m_Axles[0], v->m_Axles[1]};
        c.spoil(*this);
        LogCapture log;
        v->m_Chassis->DistributeLoad(true);
        EXPECT_TRUE(log.contains("VEH-WARN: DistributeLoad"));
        // Goes through the fixture's own pointers, since the first case has set m_Axles[1] to
        // null. Wheel slots can be null too.
        for (Axle* a : {front, rear}) {
            EXPECT_FLOAT_EQ(a->m_StaticDeflection, 0.0f);
            for (Wheel* w : a->m_Wheels) {
                if (w) {
                    EXPECT_EQ(w->m_StaticLoad, 0.0f);
                }
            }
        }
        v->m_Axles[0] = axles[0];
        v->m_Axles[1] = axles[1];
        front->m_WheelBaseOffset = 2.0f;
        rear->m_WheelBaseOffset = -1.0f;
        rear->m_SpringStiffness = 60000.0f;
        front->m_WheelCount = 2;
    }
}

// ---- Ground guard -----------------------------------------------------------------------------

// A land that is the plane y = 0 with normal (0, 1, 0) and material 3.
bool FlatLand(const Vec3& start, const Vec3& end, LandSegmentHit* hit) {
    // A hit needs one end at or above zero and the other below, in either direction. That also
    // keeps the division from being by zero: from 3 down to -1, t is 3 / 4.
    if ((start.y >= 0.0f) == (end.y >= 0.0f)) return false;
    const float t = start.y / (start.y - end.y);
    hit->point = start + (end - start) * t;
    hit->normal = Vec3{0.0f, 1.0f, 0.0f};
    hit->material = 3;
    return true;
}

// PreSyncFromBody notes where the probe stands, the test then moves the vehicle as the physics
// would, and PostSyncFromBody asks for land between the old and new probe points. On a hit the
// vehicle is put back to its previous position plus a push along the normal, so each pretended
// step also writes m_PreviousPosition.
TEST_F(Framework, AStepThroughTheLandPullsTheVehicleBackAlongTheNormalAndCapsItsSpeed) {
    Chassis::s_LandQuery = &FlatLand;
    VehicleMover* v = Vehicle("V");
    Chassis* chassis = v->m_Chassis;
    chassis->Setup(); // probe point: (0, top of the box + 1 = 1.5, 0)
    EXPECT_FLOAT_EQ(chassis->m_ProbePoint.y, 1.5f);
    v->SetPosition(Vec3{0.0f, 1.0f, 0.0f});
    const float tipped[12] = {1, 0, 0, 0, 0, 0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0};
    v->SetRotation(tipped);
    chassis->PreSyncFromBody();
    // The step carried the vehicle 3 down: its probe (at 2.5) now stands below y = 0.
    v->Mover::SetPosition(Vec3{0.0f, -2.0f, 0.0f});
    v->m_PreviousPosition = Vec3{0.0f, 1.0f, 0.0f};
    v->m_LinearVelocity = Vec3{0.0f, -20.0f, 0.0f};
    v->m_AngularVelocity = Vec3{1.0f, 0.0f, 0.0f};
    chassis->PostSyncFromBody();
    EXPECT_TRUE(chassis->m_Rescued);
    // s = min(0.7 x 20, 0.1 / step = 6): the push is 2 s / 6 = 2.0 at most.
    EXPECT_NEAR(v->GetPosition().y, 1.0f + 2.0f, 1e-4f);
    EXPECT_NEAR(v->m_LinearVelocity.y, -6.0f, 1e-3f);
    // The spin is reversed and cut to a hundredth: 1 becomes -0.01.
    EXPECT_NEAR(v->m_AngularVelocity.x, -0.01f, 1e-6f);
    EXPECT_FLOAT_EQ(v->GetMatrix().m[5], 0.8f) << "the rotation from before the step";

    // A slow sink: 0.7 |v| and a push of 2 s / 6.
    chassis->PreSyncFromBody();
    v->Mover::SetPosition(Vec3{0.0f, -2.0f, 0.0f});
    v->m_PreviousPosition = Vec3{0.0f, 0.5f, 0.0f};
    v->m_LinearVelocity = Vec3{0.0f, -3.0f, 0.0f};
    chassis->PostSyncFromBody();
    // 0.7 x 3 = 2.1 is below the cap of 6, so here the factor decides the speed; the push is 2 x
    // 2.1 / 6 = 0.7 and the height 0.5 + 0.7 = 1.2.
    EXPECT_NEAR(v->m_LinearVelocity.y, -2.1f, 1e-4f);
    EXPECT_NEAR(v->GetPosition().y, 0.5f + 2.0f * 2.1f / 6.0f, 1e-4f);

    // No land between the two probe points: nothing happens.
    chassis->Update(); // a new step clears the flag
    EXPECT_FALSE(chassis->m_Rescued);
    chassis->PreSyncFromBody();
    // A rise from 1.2 to 1.3 keeps both probe points above the land, so the position and the
    // velocity have to come through unchanged.
    v->Mover::SetPosition(v->GetPosition() + Vec3{0.0f, 0.1f, 0.0f});
    v->m_LinearVelocity = Vec3{0.0f, 1.0f, 0.0f};
    chassis->PostSyncFromBody();
    EXPECT_FALSE(chassis->m_Rescued);
    EXPECT_FLOAT_EQ(v->m_LinearVelocity.y, 1.0f);
    EXPECT_NEAR(v->GetPosition().y, 1.3f, 1e-4f);
}

} // namespace

} // namespace chassis_test
