// The race car's run in a test world under the race-car handling (physics type 3): a
// police car's kind on race tyres of the composite-slip model, with the race engine,
// clutch, gearbox and steering, stands on flat ground and, driven by a script on full
// throttle, launches through its race clutch (slipping, then locked), and its race
// gearbox changes up through its gears above the top of the engine's power band, never
// starting a change while one runs.

#include "VehicleFixture.h"

#include "vehicle/CarChassis.h"
#include "vehicle/Engine.h"
#include "vehicle/RaceCarDrivetrain.h"
#include "vehicle/RaceCarSteering.h"
#include "vehicle/RaceCarTyre.h"
#include "vehicle/StiremodModel.h"
#include "world/PhysicsMaterials.h"

#include <cmath>
#include <string>
#include <vector>

namespace race_car_run_test {

namespace {

// A complete car is simulated step by step on the plane y = 0, and its launch and gear changes are
// judged from what is recorded on the way. The wheels' ground query is answered here by cutting
// the segment from start to end with the plane, at t = start.y / (start.y - end.y); one that does
// not reach down to it or runs level gives no hit. The fixture installs this query, the handling
// and the material before the car is read. The tyre definition comes before the car too, because
// the axles name it.
bool FlatGround(const Vec3& start, const Vec3& end, WheelGroundHit* hit) {
    if (!(start.y >= 0.0f && end.y <= 0.0f) || start.y == end.y) return false;
    const float t = start.y / (start.y - end.y);
    hit->point = start + (end - start) * t;
    hit->normal = Vec3{0.0f, 1.0f, 0.0f};
    hit->material = 0;
    return true;
}

// The composite-slip tyre with its default data, radius 0.31.
const char* const kRaceTyre =
    "STIREMOD RaceTyre { MASS 15 INERTIA 1.2 RADIUS 0.31 NUM-TYRES 1 DATA STIREMOD { "
    "a 220300 b 500 c 0.91 d 0.2 e 5.8 f 2438.1 g 15.99 h 3787.3 i -0.4204 j 984 k -0.0699 l 2207.8 m 0.6077 "
    "n 0.3984 o 35 p -0.00016516 q 1.16 r -2.5069e-8 s 0.000857 t 0.70402 u -5.0229e-7 v 0.9 w 16.7535 "
    "x 0.85 y 0.85 z 1400 A -0.00011534 B 0.04 C 2.104 D 2.0724 E 0.4411 F 1.2732 G 0.9789 H -0.3344 "
    "I 0 J 1.0 K 0.000033 L 0.0075 M 2000 N 1.0 O 1.0 P 1.0 } }";

// Only the rear axle is driven, through the race differential, and only the front one steers.
// CHANGE-UP-TIME 12 is the figure behind the smallest gap between changes that the test accepts,
// so the two must be edited together.
const char* const kRaceCar =
    "MOVER { DYNAMICS MASS 1200 INERTIA 1900 2100 500 DIMENTIONS 1.8 1.3 4.4 0 0 0 CENTER-OF-MASS 0 0.5 0 } "
    "VEHICLE-MOVER { "
    "AXLE { WHEEL-BASE-OFFSET 1.35 TRACK-WIDTH 1.55 NUMBER-OF-WHEELS 2 WHEEL RaceTyre MASS 50 "
    "SPRING-STIFFNESS 45000 SPRING-DAMPING 3200 RIDE-HEIGHT 0.18 JOUNCE-LIMIT 0.4 DRIVE-TORQUE-ENABLED NO "
    "BRAKE-TORQUE-ENABLED YES STEERING-ENABLED YES } "
    "AXLE { WHEEL-BASE-OFFSET -1.35 TRACK-WIDTH 1.55 NUMBER-OF-WHEELS 2 WHEEL RaceTyre MASS 50 "
    "SPRING-STIFFNESS 45000 SPRING-DAMPING 3200 RIDE-HEIGHT 0.18 JOUNCE-LIMIT 0.4 DRIVE-TORQUE-ENABLED YES "
    "BRAKE-TORQUE-ENABLED YES STEERING-ENABLED NO DIFFERENTIAL RACE-CAR { LOCKING-BIAS 2.5 } } "
    "ENGINE RACE-CAR { RPM-TORQUE 1000 180 RPM-TORQUE 2500 240 RPM-TORQUE 4500 290 RPM-TORQUE 6000 270 "
    "RPM-TORQUE 7000 220 FLY-WHEEL-INERTIA 0.2 FRICTION1 8 FRICTION2 0.004 } "
    "CLUTCH RACE-CAR { MAX-TORQUE-CAPACITY 400 CLUTCH-IN-SPEED 8 } "
    "GEARBOX { NUM-GEARS 5 GEARS 3.2 2.2 1.6 1.25 1.0 FINAL-RATIO 3.7 REVERSE-RATIO 3.2 CONTROLLER AUTO "
    "CHANGE-UP-TIME 12 CHANGE-DOWN-TIME 10 } "
    "STEERING RACE-CAR { MAX-STEERING-ANGLE 32 TURN-SPEED 150 } "
    "BRAKES { MAX-FORCE 4500 MAX-HANDBRAKE-FORCE 2000 BRAKE-BIAS 0.6 } }";

struct RaceRun : VehicleFixture {
    // The base set-up runs first, so that nothing it does can replace the handling, ground and
    // material chosen here.
    void SetUp() override {
        VehicleFixture::SetUp();
        Chassis::ResetPhysicsType();
        Chassis::SetPhysicsType(3);
        Wheel::s_GroundQuery = &FlatGround;
        material.friction = 1.0f;
        // The table has one entry, so the material index 0 reported by the ground query is the
        // only one that fits it. The entry is a member of the fixture, which keeps it alive for
        // the whole run.
        PhysicsMaterials::SetTable(&material, 1);
    }
    LandMaterial material;
};

// One gear change as seen from outside: the gears before and after a step, and the engine's rpm
// once that step is done.
struct Change {
    int step;
    int from;
    int to;
    float rpm;
};

} // namespace

TEST_F(RaceRun, TheRaceCarLaunchesThroughItsClutchAndChangesUpWithItsLock) {
    // The text is declared outside the block so that it outlives the reader, which is given a
    // pointer into it.
    std::string keep;
    {
        ScriptReader tyres;
        keep = kRaceTyre;
        tyres.OpenBuffer(keep.data(), static_cast<int>(keep.size()), "tyres.txt");
        ASSERT_NE(ObjectCast<StiremodModel>(ReadTyreModelDefinition(tyres)), nullptr);
    }
    VehicleMover* car = Read(kRaceCar, 4);
    ASSERT_NE(ObjectCast<RaceCarChassis>(car->m_Chassis), nullptr);
    auto* clutch = ObjectCast<RaceCarClutch>(car->m_Clutch);
    auto* gearbox = ObjectCast<RaceCarGearbox>(car->m_Gearbox);
    auto* engine = ObjectCast<TractionControlEngine>(car->m_Engine);
    ASSERT_NE(clutch, nullptr);
    ASSERT_NE(gearbox, nullptr);
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(ObjectCast<RaceCarSteering>(car->m_Steering), nullptr);
    ASSERT_NE(ObjectCast<RaceCarTyre>(car->m_Axles[1]->m_Wheels[0]->m_Tyre), nullptr);
    car->SetPosition(Vec3{0.0f, 0.9f, 0.0f});
    car->SetControlMode(VehicleMover::CONTROL_SCRIPTED);
    car->Enable();
    // The car is placed above its resting height, so it gets these steps to settle before the
    // throttle is opened.
    for (int i = 0; i < 90; ++i) Step(); // onto its springs
    if (!engine->IsRunning()) engine->Start();
    ASSERT_NE(gearbox->m_EngineLink, nullptr);
    float low = 0.0f, changeUp = 0.0f;
    engine->GetPowerBand(9, &low, &changeUp);
    gearbox->m_ActiveMode = Gearbox::MODE_AUTO;
    bool slipped = false, locked = false, lockedOutAChange = false;
    float speedAt2s = 0.0f;
    std::vector<Change> changes;
    for (int step = 0; step < 900; ++step) {
        if (car->m_AtRest) car->Unfreeze();
        // The controls are written again before each step, so the throttle stays full even if
        // something in a step changes them.
        car->m_Throttle = 1.0f;
        car->m_Brake = car->m_Handbrake = car->m_Steer = 0.0f;
        // Gear and progress are sampled before the step, because Step itself may change both.
        const int before = gearbox->m_Gear;
        const bool running = gearbox->m_ChangeProgress > 0.0f;
        Step();
        // Strictly between 0 and 1 the clutch is neither closed nor fully open. The speed
        // condition leaves out the moment when the car has not yet moved off.
        if (clutch->m_Disengagement > 0.0f && clutch->m_Disengagement < 1.0f && car->m_Speed > 0.5f) slipped = true;
        if (clutch->m_LockFactor == 1.0f) locked = true;
        if (gearbox->m_Gear != before) {
            changes.push_back(Change{step, before, gearbox->m_Gear, engine->m_Rpm});
            if (running && gearbox->m_ChangeProgress < 1.0f) lockedOutAChange = true;
        }
        // The count starts at the launch, after the settling steps.
        if (step == 120) speedAt2s = car->m_Speed;
    }
    EXPECT_TRUE(slipped) << "it launches through a slipping clutch";
    EXPECT_TRUE(locked) << "then the clutch locks";
    EXPECT_GT(speedAt2s, 5.0f);
    EXPECT_GT(car->m_Speed, speedAt2s + 5.0f);
    ASSERT_GE(changes.size(), 2u) << "top of the power band " << changeUp;
    for (size_t i = 0; i < changes.size(); ++i) {
        // Each change must go up by exactly one gear, which rules out both a skipped gear and a
        // change down under full throttle.
        EXPECT_EQ(changes[i].to, changes[i].from + 1) << "change " << i;
        if (i > 0) {
            // With a change-up time of 12 the progress falls by 1/12 a step, so a change begun at
            // step 100 leaves room for the next at 112 at the earliest. The first change has no
            // predecessor to compare with.
            EXPECT_GE(changes[i].step - changes[i - 1].step, 12) << "no change starts while one runs";
        }
    }
    EXPECT_FALSE(lockedOutAChange);
    // This looks at the rpm after the last step only, and leaves 300 above the engine's top.
    EXPECT_LE(engine->m_Rpm, engine->TopRpm() + 300.0f);
}

} // namespace race_car_run_test
