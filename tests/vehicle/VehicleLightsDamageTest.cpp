// A vehicle's drawing helpers (glow steps, light switching, the shadow's lens, the wheel
// display), its answer to collisions (the land collisions a hit gives back), its horn
// and its ground effects' skid sums, spray and jolts.

#include "../support/BareController.h"
#include "VehicleFixture.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "scene/PCMaterial.h"
#include "shell/GameClock.h"
#include "vehicle/Gearbox.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/VehicleEffects.h"
#include "world/Events.h"
#include "world/PhysicsMaterials.h"
#include "world/land/Land.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vehicle_lights_damage_test {

namespace {

// The lens test counts on this 2 wide, 1 high, 4 long box; changing it changes the expected
// numbers there.
constexpr const char* kBody = "MOVER { NAME car DYNAMICS MASS 2000 DIMENTIONS 2 1 4 0 1 0 } ";
// Puts the MOVER scope first and the given text in the VEHICLE-MOVER scope after it, the order in
// which Read takes them. An empty scope gives a vehicle with nothing set beyond its body.
std::string Vehicle(const std::string& scope) { return std::string(kBody) + "VEHICLE-MOVER { " + scope + " }"; }

struct ForceController : BareController {
    struct Force {
        float x, y, z, mass;
    };
    // Keeps the three force parts and the mass and drops the last argument; the tests read the
    // calls back in order from the list.
    void SetConstantForce(float x, float y, float z, float mass, int32_t) override { forces.push_back({x, y, z, mass}); }
    std::vector<Force> forces;
};

// A vehicle driven by the player through a link whose controller records its forces.
struct LinkedVehicle : VehicleFixture {
    void SetUp() override {
        VehicleFixture::SetUp();
        // The link holds the address of `slot`, not of the pad, so a test can swap the controller
        // later just by assigning `slot`.
        slot = &pad;
        link.m_ControllerSlot = &slot;
    }
    void TearDown() override {
        // The links were set by hand, so they are taken off by hand before the base teardown deals
        // with the vehicles.
        for (VehicleMover* v : linked) v->m_PlayerLink = nullptr;
        // The log points at a vector local to a test body, which is already gone when TearDown
        // runs.
        g_VehicleVoiceLog = nullptr;
        VehicleFixture::TearDown();
    }
    VehicleMover* Linked(VehicleMover* v) {
        // Writes the field directly. PlayerVehicleLink::Attach would also put the vehicle in the
        // player's control mode; here each test picks the mode itself.
        v->m_PlayerLink = &link;
        linked.push_back(v);
        return v;
    }
    ForceController pad;
    Controller* slot = nullptr;
    PlayerVehicleLink link;
    std::vector<VehicleMover*> linked;
};

} // namespace

// ---- Lights ---------------------------------------------------------------------------------------

TEST(VehicleGlow, AGlowFadesByAQuarterOfTheWayAndReachesSmallTargetsAtOnce) {
    // Each step is the whole part of a quarter of the distance, plus one: from 15 to 0, 15 / 4
    // gives 3 and one more makes 4, so 11; from 8, 2 + 1 gives 5. The added one is what lets the
    // last small distances reach the target. Going up mirrors this: 0 to 15 starts with 4, then 11
    // / 4 gives 2 + 1, so 7.
    const int32_t down[] = {11, 8, 5, 3, 2, 1, 0};
    const int32_t up[] = {4, 7, 10, 12, 13, 14, 15};
    int32_t frame = 15;
    for (int32_t expected : down) EXPECT_EQ(frame = VehicleMover::GlowFrameStep(frame, 0), expected);
    frame = 0;
    for (int32_t expected : up) EXPECT_EQ(frame = VehicleMover::GlowFrameStep(frame, 15), expected);
    // At the target the added one must not apply, or the glow would swing around it.
    EXPECT_EQ(VehicleMover::GlowFrameStep(7, 7), 7);
}

TEST_F(VehicleFixture, LightSpritesFollowTheLampsBrakesAndReverseGear) {
    // The GEARBOX scope is needed because the test later writes the gear through m_Gearbox.
    VehicleMover* v = Read(Vehicle("BRAKES { MAX-FORCE 5 } GEARBOX { NUM-GEARS 2 GEARS 3 2 REVERSE-RATIO 3 }"));
    std::vector<std::unique_ptr<PCMaterial>> sprites;
    // The slots are untyped and own nothing here: `sprites` keeps the materials alive, and the
    // cast in `on` must name the type stored.
    for (void*& slot : v->m_LightSprites) {
        sprites.push_back(std::make_unique<PCMaterial>());
        slot = sprites.back().get();
    }
    auto on = [&](int i) { return static_cast<PCMaterial*>(v->m_LightSprites[i])->IsSpriteOn(); };
    // Lights on, both lamps out, no high beam: no head or fog sprite.
    v->m_LightsOn = 1;
    v->m_LeftLampOut = v->m_RightLampOut = 1;
    v->UpdateLights();
    for (int i : {0, 1, 2, 3, 4, 5, 15, 16, 17, 18}) EXPECT_FALSE(on(i)) << i;
    EXPECT_TRUE(on(6)) << "the rear light burns";
    // One lamp back: the centre sprites and that side's sprites light.
    v->m_LeftLampOut = 0;
    v->UpdateLights();
    // Sprites 0 and 1 light with either lamp, 2 and 4 go with the left lamp, 3 and 5 with the
    // right one, which is still out.
    EXPECT_TRUE(on(0) && on(1) && on(2) && on(4));
    EXPECT_FALSE(on(3) || on(5));
    // Braking without a brake glow lights the rear sprite even with the lights off.
    v->m_LightsOn = 0;
    v->m_Brake = 0.5f;
    v->UpdateLights();
    // Sprite 6 has two sources, the lights and the brake, so it goes dark below only once both are
    // off.
    EXPECT_TRUE(on(7) && on(6));
    v->m_Brake = 0.0f;
    v->UpdateLights();
    EXPECT_FALSE(on(7) || on(6));
    // Reverse gear lights the reversing sprite; the four V sprites stay off.
    static_cast<Gearbox*>(v->m_Gearbox)->m_Gear = Gearbox::REVERSE;
    v->UpdateLights();
    EXPECT_TRUE(on(10));
    for (int i = 19; i < 23; ++i) EXPECT_FALSE(on(i));
    // The vehicle outlives this test body while the materials do not, so no slot may keep pointing
    // at them.
    for (void*& slot : v->m_LightSprites) slot = nullptr;
}

namespace {

// The flash button (game button 21) pressed, held or released on the next update.
struct FlashPad : BareController {
    // `pressed` and `released` mark the single step of a change, `value` the state between them: a
    // held button is value 1 with both flags false.
    bool pressed = false, released = false;
    float value = 0.0f;
    bool IsPressed(int b) override { return b == 21 && pressed; }
    bool IsReleased(int b) override { return b == 21 && released; }
    float GetValue(int b) override { return b == 21 ? value : 0.0f; }
};

} // namespace

TEST_F(LinkedVehicle, ATappedFlashHoldsTheHighBeamUntilItsTimerRunsOutAndAHeldOneEndsOnRelease) {
    VehicleMover* v = Read(Vehicle(""));
    FlashPad flash;
    // Replaces the force recorder behind the link, which looks the controller up through `slot`.
    slot = &flash;
    Linked(v);
    Projector lamp;
    v->m_HeadlightProjector = &lamp;
    v->m_ControlMode = VehicleMover::CONTROL_PLAYER;
    // The latch is static, shared by all vehicles, so a value left by an earlier test must not
    // count here.
    VehicleMover::s_FlashLatch = 0;
    g_StepTime = 1.0f / 60.0f;
    auto step = [&](bool pressed, float value, bool released) {
        flash.pressed = pressed;
        flash.value = value;
        flash.released = released;
        v->UpdateFlash();
    };
    // A tap: pressed, released on the next step while the 0.25 s timer runs.
    step(true, 1.0f, false);
    EXPECT_EQ(v->m_HighBeam, 1);
    step(false, 0.0f, true);
    EXPECT_EQ(VehicleMover::s_FlashLatch, 1) << "released within the flash time";
    EXPECT_EQ(v->m_HighBeam, 1);
    // The tap, the release and these ten make 12 steps, or 0.2 s, still short of 0.25 s.
    for (int i = 0; i < 10; ++i) step(false, 0.0f, false);
    EXPECT_EQ(v->m_HighBeam, 1) << "the latch keeps the beam while the timer runs";
    int steps = 0;
    // The timer should run out about three steps from here; up to five are accepted for rounding.
    // The bound of 30 ends the loop if the beam never goes out.
    while (v->m_HighBeam && steps < 30) {
        step(false, 0.0f, false);
        ++steps;
    }
    EXPECT_EQ(v->m_HighBeam, 0);
    EXPECT_LE(steps, 5) << "0.25 s is 15 steps of 1/60 s";
    EXPECT_EQ(VehicleMover::s_FlashLatch, 0);
    EXPECT_EQ(v->m_FlashTimer, 0.0f);
    // Held past the flash time: the beam stays while held and goes on release, unlatched.
    step(true, 1.0f, false);
    // The press and these 20 steps last 0.35 s, so the timer has run out before the release and
    // there is nothing left for a latch to hold.
    for (int i = 0; i < 20; ++i) step(false, 1.0f, false);
    EXPECT_EQ(v->m_HighBeam, 1);
    step(false, 0.0f, true);
    EXPECT_EQ(v->m_HighBeam, 0);
    EXPECT_EQ(VehicleMover::s_FlashLatch, 0);
    // A computer-driven vehicle ignores the button.
    v->m_ControlMode = VehicleMover::CONTROL_PARKED;
    step(true, 1.0f, false);
    EXPECT_EQ(v->m_HighBeam, 0);
    // The projector is local to this test and the vehicle is not.
    v->m_HeadlightProjector = nullptr;
}

TEST_F(VehicleFixture, TheShadowLensCoversTheBoxFromAboveAndAFlatBoxGetsASquareLens) {
    VehicleMover* v = Read(Vehicle(""));
    float fov = 0.0f, aspect = 0.0f;
    Vec3 centre, axes[3];
    ASSERT_TRUE(v->ComputeShadowLens(&fov, &aspect, &centre, axes));
    // The box is 2 wide and 4 long; its rear end moves 0.2 forward.
    EXPECT_NEAR(fov, 2.0f * std::atan(1.0f / 64.0f) * 57.29578f, 1e-4f);
    // Width over length: the rear end goes from -2 to -1.8 and the front stays at 2, so the length
    // is 3.8 and the middle (2 - 1.8) / 2 = 0.1.
    EXPECT_NEAR(aspect, 2.0f / 3.8f, 1e-5f);
    EXPECT_NEAR(centre.z, 0.1f, 1e-5f);
    EXPECT_NEAR(axes[2].z, 1.0f, 1e-6f);
    EXPECT_NEAR(axes[0].x, 1.0f, 1e-6f);
    // This box is only 0.2 long, so moving its rear 0.2 forward leaves no length at all, and width
    // over length would divide by zero. The lens must fall back to an aspect of 1.
    VehicleMover* flat = Read("MOVER { NAME flat DYNAMICS MASS 10 DIMENTIONS 2 1 0.2 0 1 0 } VEHICLE-MOVER { }");
    ASSERT_TRUE(flat->ComputeShadowLens(&fov, &aspect, &centre, axes));
    EXPECT_TRUE(std::isfinite(aspect));
    EXPECT_FLOAT_EQ(aspect, 1.0f);
}

// ---- Wheels ---------------------------------------------------------------------------------------

TEST(WheelVisual, TheTurnsAreSpinThenCamberThenSteerAndBlurGoesBySpin) {
    float m[9];
    // The arguments are steer, camber and spin, and the result is a 3 by 3 matrix stored row by
    // row. No turn at all gives the identity.
    Wheel::WheelRotation(0.0f, 0.0f, 0.0f, m);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], identity[i], 1e-6f);
    // A steer alone is Ry(S): row 0 (cos, 0, -sin).
    Wheel::WheelRotation(0.3f, 0.0f, 0.0f, m);
    EXPECT_NEAR(m[0], std::cos(0.3f), 1e-6f);
    EXPECT_NEAR(m[2], -std::sin(0.3f), 1e-6f);
    // A spin alone is Rx(-P): row 1 (0, cos, -sin).
    Wheel::WheelRotation(0.0f, 0.0f, 0.5f, m);
    EXPECT_NEAR(m[4], std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(m[5], -std::sin(0.5f), 1e-6f);
    struct Case {
        float speed, spin;
        int32_t current, frame;
    };
    // At speed 2 even a spin of 100 shows no blur. At speed 10, a spin of 25 gives frame 1, 40
    // gives frame 2 and 15 goes back from 2 to 0, but 8 keeps the current frame 2. The result thus
    // depends on the frame shown before as well as on the spin.
    const Case cases[] = {{2.0f, 100.0f, 1, 0}, {10.0f, 25.0f, 0, 1}, {10.0f, 15.0f, 2, 0},
                          {10.0f, 40.0f, 0, 2}, {10.0f, 8.0f, 2, 2}};
    for (const Case& c : cases) EXPECT_EQ(Wheel::BlurFrame(c.speed, c.spin, c.current), c.frame) << c.spin;
}

TEST_F(VehicleFixture, TheDisplayMatrixIsTheVehiclesTurnAtTheWheelPlusTheTurnedOffsetAndALeftWheelMirrorsCamber) {
    VehicleMover* v = Read(Vehicle(""));
    Axle* axle = AddAxle(v, 1.0f, 2, 50.0f, 0.5f, 100000.0f);
    Wheel* left = axle->m_Wheels[0];
    Wheel* right = axle->m_Wheels[1];
    ASSERT_TRUE(left && right);
    // The sides are set by hand because the sign of the camber depends on them: 0 is left, 1 is
    // right.
    left->m_Side = 0;
    right->m_Side = 1;
    // The vehicle turned a quarter about y.
    Matrix4 turned = Matrix4::Identity();
    // Rows are the turned axes: x becomes (0, 0, -1) and z becomes (1, 0, 0).
    turned.m[0] = 0.0f, turned.m[2] = -1.0f, turned.m[8] = 1.0f, turned.m[10] = 0.0f;
    WheelVisual record;
    record.offset = Vec3{0.0f, 0.0f, 1.0f};
    Matrix4 d;
    left->DisplayMatrix(record, turned, &d);
    for (int i = 0; i < 3; ++i) {
        // The wheel has no steer, camber or spin yet, so its 3 by 3 part must be the vehicle's
        // own.
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(d.m[i * 4 + j], turned.m[i * 4 + j], 1e-6f);
    }
    const Vec3 at = left->GetPosition();
    // The offset (0, 0, 1) turns into (1, 0, 0), so it moves the wheel along x and leaves z alone.
    EXPECT_NEAR(d.m[12], at.x + 1.0f, 1e-5f);
    EXPECT_NEAR(d.m[14], at.z, 1e-5f);
    left->m_CamberOffset = right->m_CamberOffset = 0.1f;
    Matrix4 l, r;
    left->DisplayMatrix(record, Matrix4::Identity(), &l);
    right->DisplayMatrix(record, Matrix4::Identity(), &r);
    // The same camber of 0.1 on both sides gives about 0.0998 on the left and its negative on the
    // right.
    EXPECT_NEAR(l.m[1], std::sin(0.1f), 1e-6f);
    EXPECT_NEAR(r.m[1], -std::sin(0.1f), 1e-6f);
}

// ---- Damage ---------------------------------------------------------------------------------------

TEST_F(LinkedVehicle, SlowParkedVehiclesCountFrontAndRearHitsAndThePlayersNever) {
    VehicleMover* v = Read(Vehicle(""));
    ObjectCollisionEvent event(v, 2.0f, 1.0f, Vec3{0, 0, 0}, Vec3{0, 0, 0}, 0, 0, 1.0f, Vec3{0, 0, 0});
    struct Case {
        int32_t mode;
        float speed, z;
        uint16_t front, rear;
    };
    // A hit at 1.0 is too near the middle to count, while 1.6 is a front hit and -1.6 a rear one.
    // A speed of 0.5 counts and 1.0 no longer does. Modes 3 and 4 count hits, mode 1 does not.
    const Case cases[] = {{3, 0.5f, 1.0f, 0, 0},  {3, 0.5f, 1.6f, 1, 0}, {4, 0.5f, -1.6f, 0, 1},
                          {3, 1.0f, 1.6f, 0, 0},  {1, 0.5f, 1.6f, 0, 0}};
    for (const Case& c : cases) {
        v->m_ControlMode = c.mode;
        v->m_Speed = c.speed;
        // One vehicle serves all the cases and the hits add up, so both counters start again each
        // time.
        v->m_FrontHits = v->m_RearHits = 0;
        // The amount is zero: hits are counted by where they land, not by the damage they do.
        v->TakeDamage(&event, nullptr, 0.0f, Vec3{0.0f, 0.0f, c.z});
        EXPECT_EQ(v->m_FrontHits, c.front) << c.z << " " << c.speed;
        EXPECT_EQ(v->m_RearHits, c.rear) << c.z << " " << c.speed;
    }
    // Without an event the result is 0, even with an amount of 10.
    EXPECT_FLOAT_EQ(v->TakeDamage(nullptr, nullptr, 10.0f, Vec3{0, 0, 0}), 0.0f);
}

TEST_F(VehicleFixture, AnyHitGivesASpawnedVehicleItsLandCollisionsBack) {
    StraightRoad road;
    // A hit that does damage and one that does none, on a vehicle left parked where it
    // was spawned (no brain ever drives it).
    for (float amount : {0.0f, 50.0f}) {
        // Each amount needs a new vehicle, since the hit before has already switched the land
        // collisions on.
        VehicleMover* v = Read(Vehicle(""));
        v->Spawn(&road.path, PathPosition{0.0f, 0.0f, 5.0f}, 1, 0);
        v->SetControlMode(VehicleMover::CONTROL_PARKED);
        // Checked after the mode change, so this also shows that parking alone does not give them
        // back.
        ASSERT_EQ(v->m_LandCollisions, 0) << "a spawned vehicle starts without them";
        ObjectCollisionEvent event(v, 2.0f, 1.0f, Vec3{0, 0, 0}, Vec3{0, 0, 0}, 0, 0, 1.0f, Vec3{0, 0, 0});
        v->TakeDamage(&event, nullptr, amount, Vec3{0, 0, 0});
        EXPECT_EQ(v->m_LandCollisions, 1) << amount;
    }
}

TEST_F(LinkedVehicle, DamageAboveTheBreakLevelDisablesTheStabilizerOfATrafficVehicle) {
    VehicleMover* v = Read(Vehicle("STABILIZER 1.0 22.5 REMOVE-CONSTRAINT-ON-COLLISION 500"));
    ASSERT_NE(v->m_Stabilizer, nullptr);
    ObjectCollisionEvent event(v, 1.0f, 0.0f, Vec3{0, 0, 0}, Vec3{0, 0, 0}, 0, 0, 1.0f, Vec3{0, 0, 0});
    v->m_ControlMode = VehicleMover::CONTROL_TRAFFIC;
    // Mover damage is 0.04 of the amount: 12500 gives 500, 15000 gives 600.
    v->TakeDamage(&event, nullptr, 12500.0f, Vec3{0, 0, 0});
    // 500 is exactly the level in the script and does not break it; only more than that does.
    EXPECT_TRUE(MdtConeLimitIsEnabled(v->m_Stabilizer));
    EXPECT_EQ(v->m_ControlMode, VehicleMover::CONTROL_TRAFFIC);
    v->TakeDamage(&event, nullptr, 15000.0f, Vec3{0, 0, 0});
    EXPECT_FALSE(MdtConeLimitIsEnabled(v->m_Stabilizer));
    // The pointer stays set after the break, so whether the stabilizer still acts has to be asked
    // of the constraint, not judged by a null check.
    EXPECT_NE(v->m_Stabilizer, nullptr) << "disabled, not destroyed";
    // The hit that breaks the stabilizer also takes the vehicle out of traffic mode.
    EXPECT_EQ(v->m_ControlMode, VehicleMover::CONTROL_NONE);
}

TEST_F(LinkedVehicle, TheCollisionEffectComesFromEveryObjectHitAndFromMoverHitsAboveOne) {
    VehicleMover* v = Linked(Read(Vehicle("")));
    v->m_ControlMode = VehicleMover::CONTROL_PLAYER;
    v->m_Mass = 2000.0f;
    ObjectCollisionEvent object(v, 2.0f, 1.0f, Vec3{0, 0, 0}, Vec3{0, 0, 0}, 0, 0, 1.0f, Vec3{0, 0, 0});
    // An object hit plays its effect with an amount of zero too.
    v->TakeDamage(&object, nullptr, 0.0f, Vec3{0, 0, 0});
    ASSERT_EQ(pad.forces.size(), 1u);
    // The event's second number drives x and its first drives z, each times 40: 1 gives 40 and 2
    // gives 80. The mass handed on is the vehicle's own.
    EXPECT_FLOAT_EQ(pad.forces[0].x, 1.0f * 40.0f);
    EXPECT_FLOAT_EQ(pad.forces[0].z, 2.0f * 40.0f);
    EXPECT_FLOAT_EQ(pad.forces[0].mass, 2000.0f);
    VehicleMover* other = Read(Vehicle(""));
    other->m_Mass = 1000.0f;
    MoverCollisionEvent movers(v, other, 3.0f, 0.0f, Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    // 20 x 0.04 = 0.8 of damage: no effect; 50 x 0.04 = 2: the effect.
    v->TakeDamage(&movers, other, 20.0f, Vec3{0, 0, 0});
    EXPECT_EQ(pad.forces.size(), 1u);
    v->TakeDamage(&movers, other, 50.0f, Vec3{0, 0, 0});
    ASSERT_EQ(pad.forces.size(), 2u);
    // Between movers the force grows with the other vehicle's mass, 1000 and not 2000: 3 x 1000 x
    // 0.023526 is about 70.6.
    EXPECT_NEAR(pad.forces[1].z, 3.0f * 1000.0f * 0.023526f, 1e-3f);
}

// ---- Horn -------------------------------------------------------------------------------------------

TEST(VehicleHorn, ThePitchFactorIsHeldAtOneFromAHundredPercent) {
    // At 120 percent the 1.05 is dropped too: the result is exactly 1, not 1.05 or 1.26. Below a
    // hundred the two multiply, 1.0 x 0.9.
    EXPECT_FLOAT_EQ(VehicleMover::HornPitchFactor(1.05f, 120), 1.0f);
    EXPECT_FLOAT_EQ(VehicleMover::HornPitchFactor(1.0f, 90), 0.9f);
}

TEST_F(LinkedVehicle, TheHornPlaysItsVolumeShareAndTheFirstHornWithoutASecond) {
    VehicleMover* v = Read(Vehicle(""));
    std::vector<VehicleVoiceCall> calls;
    g_VehicleVoiceLog = &calls;
    v->m_HornVolume = 16383;
    v->m_Horn2Volume = 0;
    // Several calls, so that a switch to the second horn on a later one would show.
    for (int i = 0; i < 6; ++i) v->SoundHorn(50, -1);
    ASSERT_EQ(calls.size(), 6u);
    for (const VehicleVoiceCall& c : calls) {
        EXPECT_EQ(c.voice, &v->m_HornVoice);
        // Half of 16383 is 8191.5, and the fraction is cut off.
        EXPECT_EQ(c.volume, 8191);
    }
    v->m_Muted = 1;
    v->SoundHorn(100, 0);
    EXPECT_EQ(calls.size(), 6u) << "a muted vehicle is silent";
}

// ---- Ground effects ------------------------------------------------------------------------------

TEST(VehicleSkid, TheSlipRatioAddsItsShareAboveTenMetresASecond) {
    // At speed 20 the third argument decides: 1.2 gives 0.014, -0.3 ten times as much, and 0.5
    // nothing.
    EXPECT_NEAR(VehicleMover::SkidShare(20.0f, 0.05f, 1.2f, 0.0f, 0.0f), 0.014f, 1e-6f);
    EXPECT_NEAR(VehicleMover::SkidShare(20.0f, 0.05f, -0.3f, 0.0f, 0.0f), 0.14f, 1e-6f);
    EXPECT_FLOAT_EQ(VehicleMover::SkidShare(20.0f, 0.05f, 0.5f, 0.0f, 0.0f), 0.0f);
    // Slow: the spin above 60 and the rolling speed above 2.
    EXPECT_NEAR(VehicleMover::SkidShare(5.0f, 0.0f, 0.0f, 100.0f, 3.0f), 1.0f + 0.3f, 1e-6f);
}

namespace {

struct EffectsVehicle : VehicleMover {
    EffectsVehicle() : VehicleMover(0) {}
    // Takes the place of the real effects and notes only the strength, so the length of the list
    // is the number of effects asked for.
    void UpdateEffects(const Vec3&, const Vec3&, float strength, const PhysicsParticle*, int32_t, int32_t) override {
        strengths.push_back(strength);
    }
    std::vector<float> strengths;
};

} // namespace

TEST_F(LinkedVehicle, TheSprayStartsAfterItsDelayAndStopsWithItsTimerCleared) {
    // Read would make a plain VehicleMover, so this one is built by hand and joins the world
    // before it gets its axle.
    auto* v = new EffectsVehicle;
    ASSERT_TRUE(world.AddMover(v));
    Axle* axle = AddAxle(v, 1.0f, 1, 50.0f, 0.5f, 100000.0f);
    Wheel* w = axle->m_Wheels[0];
    LandMaterial mud;
    mud.tyreParticle.extra = 0;
    mud.tyreParticle.count = 64;
    w->m_GroundMaterial = &mud;
    w->m_SkidIntensity = 100;
    // The land state is static: the block is forced to 0 here and the override set to -1 at the
    // end, so that it does not carry over into later tests.
    Land::SetCurrentBlockOverride(0);
    Land::ActivateLandBlock();
    ASSERT_EQ(Land::GetCurrentBlock(), 0);
    g_StepTime = 1.0f / 60.0f;
    int32_t steps = 0;
    // Runs until the first effect comes. Nine or ten steps of 1/60 s put the delay at about 0.15
    // s; the bound of 20 stops the loop if nothing ever comes.
    while (v->strengths.empty() && steps < 20) {
        v->UpdateSurfaceEffects(w, 0, 0, 255.0f);
        ++steps;
    }
    EXPECT_GE(steps, 9);
    EXPECT_LE(steps, 10);
    ASSERT_FALSE(v->strengths.empty());
    EXPECT_FLOAT_EQ(v->strengths[0], 0.05f);
    // An intensity of 10 is too weak for spray, and the timer must go back to zero instead of
    // keeping the time already waited.
    w->m_SkidIntensity = 10;
    v->UpdateSurfaceEffects(w, 0, 0, 255.0f);
    EXPECT_EQ(w->m_SprayTimer, 0.0f);
    // A wheel rolling backwards throws no lumps; forwards above the threshold it does.
    mud.lumpParticle.extra = 0;
    mud.lumpParticle.count = 2;
    // The list still holds the spray from above, so the lumps are counted from its present length.
    // With the skid this weak no spray adds to it.
    const size_t before = v->strengths.size();
    w->m_GroundSpeedLong = -8.0f;
    v->UpdateSurfaceEffects(w, 0, 0, 0.0f);
    EXPECT_EQ(v->strengths.size(), before);
    // The same size as before with the other sign, so only the direction can make the difference.
    w->m_GroundSpeedLong = 8.0f;
    v->UpdateSurfaceEffects(w, 0, 0, 0.0f);
    EXPECT_EQ(v->strengths.size(), before + 1);
    Land::SetCurrentBlockOverride(-1);
    Land::ActivateLandBlock();
    // The material is local to this test, while the wheel lives on until teardown.
    w->m_GroundMaterial = nullptr;
}

TEST_F(LinkedVehicle, ASkidAmountBelowThirtyTwoReachesTheSurfaceEffectsButIsNotStored) {
    auto* v = new EffectsVehicle;
    ASSERT_TRUE(world.AddMover(v));
    Axle* axle = AddAxle(v, 1.0f, 1, 50.0f, 0.5f, 100000.0f);
    Wheel* w = axle->m_Wheels[0];
    ASSERT_NE(w->m_Tyre, nullptr);
    LandMaterial grass;
    grass.tyreParticle.extra = 0;
    grass.tyreParticle.count = 0;
    grass.tyreParticle.value = 0.5f;
    w->m_GroundMaterial = &grass;
    // With no delay, the single call in each case already brings out its effect.
    w->m_SprayDelay = 0.0f;
    Land::SetCurrentBlockOverride(0);
    Land::ActivateLandBlock();
    g_StepTime = 1.0f / 60.0f;
    // Rolling at 10 m/s without skidding: a base of 255 scaled by the wheel's load over
    // its share (the vehicle's weight over the wheels down plus the wheel's own) times 64.
    v->m_WheelsOnGroundPrev = 1;
    v->m_Nearness = 0.0f; // at the viewer: no distance factor
    w->m_Tyre->m_WheelSpeedLong = 10.0f;
    const float share = world.GetGravityMagnitude() * (v->m_Mass + 50.0f);
    const struct {
        float amount;
        int stored;
    } cases[] = {{31.9f, 0}, {32.05f, 32}, {100.5f, 100}, {400.0f, 255}};
    // 31.9 is stored as 0, 32.05 as 32, 100.5 loses its fraction and 400 is held at 255.
    for (const auto& c : cases) {
        v->strengths.clear();
        // The amount formula solved for the load: amount = 255 x 64 x load / share. For 100.5 the
        // load is 100.5 / 16320, about 0.0062 of the share.
        w->m_Load = share * c.amount / (255.0f * 64.0f);
        v->UpdateGroundEffects(w, 0, 0);
        EXPECT_EQ(w->m_SkidIntensity, c.stored) << c.amount;
        ASSERT_EQ(v->strengths.size(), 1u) << c.amount;
        // The strength uses the amount before it is cut to a whole number, so 31.9 still gives
        // about 0.063 though 0 is stored. The 0.5 is the material's value. The tolerance is fine
        // enough to tell 100.5 from 100.
        EXPECT_NEAR(v->strengths[0], std::min(c.amount, 255.0f) / 255.0f * 0.5f, 1e-4f) << c.amount;
    }
    Land::SetCurrentBlockOverride(-1);
    Land::ActivateLandBlock();
    w->m_GroundMaterial = nullptr;
}

TEST_F(LinkedVehicle, SurfaceAndLandingJoltsFollowTheirStampsAndAResetSendsNone) {
    VehicleMover* v = Linked(Read(Vehicle("")));
    Axle* axle = AddAxle(v, 1.0f, 2, 50.0f, 0.5f, 100000.0f);
    LandMaterial special;
    special.index = 8;
    v->m_Speed = 15.0f;
    // Late enough that a stamp 400 ms back is still positive.
    g_GameTimeMs = 100000;
    v->ResetDrive();
    // Set again so that the jolts are worked out at 15, whatever the reset left behind.
    v->m_Speed = 15.0f;
    v->UpdateSkidSounds();
    EXPECT_TRUE(pad.forces.empty()) << "the first update after a reset sends no jolt";
    // Onto material 8 and off again within 50 ms: one jolt each way.
    g_GameTimeMs += 20;
    axle->m_Wheels[0]->m_GroundMaterial = &special;
    v->UpdateSkidSounds();
    g_GameTimeMs += 20;
    // The wheel is still on the material here, so this update adds nothing and the two forces are
    // the way on and the way off.
    v->UpdateSkidSounds();
    axle->m_Wheels[0]->m_GroundMaterial = nullptr;
    g_GameTimeMs += 20;
    v->UpdateSkidSounds();
    ASSERT_EQ(pad.forces.size(), 2u);
    EXPECT_FLOAT_EQ(pad.forces[0].mass, 1500.0f);
    EXPECT_NEAR(pad.forces[0].z, 15.0f * 3.2f, 1e-3f);
    // A landing after 400 ms with two wheels down at speed 15: a jolt of 224.
    pad.forces.clear();
    v->m_WheelsOnGround = 2;
    v->m_LastGroundedTime = static_cast<int32_t>(g_GameTimeMs) - 400;
    g_GameTimeMs += 0;
    // With the surface stamp at minus the present time no surface jolt mixes in, and the one force
    // is the landing's.
    v->m_SurfaceRumbleTime = -static_cast<int32_t>(g_GameTimeMs);
    v->UpdateSkidSounds();
    ASSERT_EQ(pad.forces.size(), 1u);
    EXPECT_NEAR(pad.forces[0].z, 224.0f, 1e-3f);
    // 100 ms off the ground is too short for a jolt, so the count stays at the one from before.
    // Both stamps are set again because the last update may have moved them.
    v->m_LastGroundedTime = static_cast<int32_t>(g_GameTimeMs) - 100;
    v->m_SurfaceRumbleTime = -static_cast<int32_t>(g_GameTimeMs);
    v->UpdateSkidSounds();
    EXPECT_EQ(pad.forces.size(), 1u);
}

} // namespace vehicle_lights_damage_test
