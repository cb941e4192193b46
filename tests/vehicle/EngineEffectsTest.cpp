// The engine sound profile (its text by version, normalising, layer evaluation, damaged
// bodies) and the engine, gearbox and brake effects (their scopes, curves, backfires,
// turbo and air brakes).

#include "VehicleFixture.h"
#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "vehicle/Engine.h"
#include "vehicle/EngineProfile.h"
#include "vehicle/Gearbox.h"
#include "vehicle/VehicleEffects.h"

#include <cmath>
#include <string>

namespace engine_effects_test {

namespace {

// A profile read from text, the reader standing just before its body.
struct ProfileText {
    // The text is declared ahead of the reader, so it exists before its data is handed over and is
    // destroyed only after the reader.
    explicit ProfileText(const std::string& body) : text(body) {
        reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "profile");
    }
    ~ProfileText() { reader.CloseAll(); }
    std::string text;
    ScriptReader reader;
};

constexpr const char* kBody = "MOVER { NAME car DYNAMICS MASS 2000 DIMENTIONS 2 1 4 0 1 0 } ";
// The scope goes into the vehicle part, after the body is closed, so words behind a scope's brace
// are read by the vehicle.
std::string Vehicle(const std::string& scope) { return std::string(kBody) + "VEHICLE-MOVER { " + scope + " }"; }

} // namespace

// The version decides how many numbers belong to a point, and it may change inside a body: the
// first layer has four per point, the later ones have a fade time as the fifth and three more
// numbers at the end of the line.
TEST(EngineProfileText, LayerFieldsFollowTheVersionAndANameStartsAfterTheFirstBackslash) {
    ProfileText p("Version 1.0 { LAYER dir\\low 1000 10 1.0 0.5 2000 20 1.5 0.5 3000 10 2.0 0.5 1500 2 3 "
                  "Version 1.1 LAYER a\\b\\cdefghijklmnopqrst 800 5 1 0 0.3 1600 10 1 0 0.3 2400 5 1 0 0.3 "
                  "1000 1 1 7 8 9 LAYER ends\\ 1 1 1 1 1 2 1 1 1 1 3 1 1 1 1 1 1 1 0 0 0 }");
    EngineProfile profile;
    ASSERT_TRUE(profile.Load(&p.reader, nullptr));
    ASSERT_EQ(profile.layerCount, 3);
    const EngineProfileLayer& a = profile.layers[0];
    EXPECT_STREQ(a.name, "low");
    EXPECT_FLOAT_EQ(a.points[2].rpm, 3000.0f);
    EXPECT_FLOAT_EQ(a.points[1].pitch, 1.5f);
    // Version 1.0 gives no fade time, so it is 0 and does not hold the next number of the line.
    EXPECT_FLOAT_EQ(a.points[0].fadeTime, 0.0f);
    EXPECT_FLOAT_EQ(a.baseRpm, 1500.0f);
    EXPECT_FLOAT_EQ(a.curveExponent12, 3.0f);
    const EngineProfileLayer& b = profile.layers[1];
    // The name starts after the first backslash only, so the second one stays in it. It is then
    // cut to 15 characters.
    EXPECT_STREQ(b.name, "b\\cdefghijklmno");
    EXPECT_FLOAT_EQ(b.points[0].fadeTime, 0.3f);
    EXPECT_FLOAT_EQ(b.points[2].rpm, 2400.0f);
    EXPECT_FLOAT_EQ(b.baseRpm, 1000.0f);
    // Nothing follows the backslash, so the name is empty, and the numbers after it must still be
    // read as numbers.
    EXPECT_STREQ(profile.layers[2].name, "");
    // The loudest point (20) becomes 16383.
    EXPECT_FLOAT_EQ(a.points[1].volume, 16383.0f);
    // The factor is 16383 / 20, which takes this point's 10 to 8191.5 and keeps the balance
    // between the points.
    EXPECT_FLOAT_EQ(a.points[0].volume, 16383.0f * 0.5f);
    EXPECT_FALSE(p.reader.NextToken() && p.reader.HasToken()) << "the body is read to its end";
}

TEST(EngineProfileText, ASilentProfileIsNotScaledAndLinesPastTwelveAreDropped) {
    std::string body = "Version 1.0 {";
    // Each line has volume 0 at all three points, and there are two lines more than a profile can
    // hold.
    for (int i = 0; i < 14; ++i) body += " LAYER x\\l 0 0 1 0 1 0 1 0 2 0 1 0 1000 1 1";
    body += " } NEXT";
    ProfileText p(body);
    LogCapture log;
    EngineProfile profile;
    profile.Load(&p.reader, nullptr);
    EXPECT_EQ(profile.layerCount, 12);
    EXPECT_TRUE(log.contains("more than 12 LAYER lines"));
    for (int i = 0; i < 12; ++i) {
        // With a loudest volume of 0 there is no factor to scale by. Dividing by it would turn the
        // zeros into values that are not numbers, which this comparison would catch.
        for (const EngineProfilePoint& point : profile.layers[i].points) EXPECT_EQ(point.volume, 0.0f);
    }
    p.reader.NextToken();
    // The reader stands on NEXT, so the two dropped lines were still read through to the closing
    // brace.
    EXPECT_TRUE(p.reader.TokenIs("NEXT"));
}

TEST(EngineProfileText, ShortLinesAndAMissingBraceGiveASilentLayerAndStopAtTheBodysEnd) {
    // The opening brace is left out, and the line stops after two of its numbers.
    ProfileText p("Version 1.1 LAYER x\\short 1000 16383 } NEXT");
    LogCapture log;
    EngineProfile profile;
    profile.Load(&p.reader, nullptr);
    ASSERT_EQ(profile.layerCount, 1);
    // Even the 16383 that was read is not kept: an incomplete layer is silenced as a whole.
    for (const EngineProfilePoint& point : profile.layers[0].points) EXPECT_EQ(point.volume, 0.0f);
    EXPECT_TRUE(log.contains("expected \"{\""));
    EXPECT_TRUE(log.contains("short of numbers"));
    p.reader.NextToken();
    EXPECT_TRUE(p.reader.TokenIs("NEXT"));
    // Here the text ends with no closing brace at all. Load must return and report it instead of
    // waiting for one.
    ProfileText eof("{ LAYER x\\y 1000");
    EngineProfile cut;
    cut.Load(&eof.reader, nullptr);
    EXPECT_TRUE(log.contains("ends inside the profile"));
}

// The fourth number of a SAMPLE is its flags word, read as a number and then cut to an integer.
// Values too large for an int must stop at its limits, since the plain conversion is undefined in
// C++.
TEST(EngineProfileText, SampleFlagsTakeTheirTwoLowBitsAndAFlagsWordPastTheIntRangeSaturates) {
    ProfileText p("Version 1.2 { SAMPLE a 1 2 3 2 SAMPLE b 4 5 6 1e30 SAMPLE c 7 8 9 -1e30 } NEXT");
    EngineProfile profile;
    profile.Load(&p.reader, nullptr);
    ASSERT_EQ(profile.sampleCount, 3);
    EXPECT_EQ(profile.samples[0].values[2], 3.0f);
    // 2 is binary 10: the lowest bit, flags[0], is 0 and the next, flags[1], is 1.
    EXPECT_EQ(profile.samples[0].flags[0], 0);
    EXPECT_EQ(profile.samples[0].flags[1], 1);
    // 2^31 - 1: both low bits set; -2^31: neither.
    EXPECT_EQ(profile.samples[1].flags[0], 1);
    EXPECT_EQ(profile.samples[1].flags[1], 1);
    EXPECT_EQ(profile.samples[2].flags[0], 0);
    EXPECT_EQ(profile.samples[2].flags[1], 0);
}

TEST(EngineProfileLayerEval, CurvesSegmentsLoadWeightAndFade) {
    EngineProfileLayer layer;
    // The volume rises from 0 to 16383 at 2000 rpm and falls back to 0 at 3000. With both
    // exponents at 2, halfway along either side gives 0.5 squared, a quarter of the full volume.
    layer.points[0] = {1000.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    layer.points[1] = {2000.0f, 16383.0f, 2.0f, 0.0f, 0.0f};
    layer.points[2] = {3000.0f, 0.0f, 3.0f, 0.0f, 0.0f};
    layer.curveExponent01 = layer.curveExponent12 = 2.0f;
    layer.baseRpm = 1000.0f;
    float pitch = 0.0f, volume = 0.0f;
    ASSERT_TRUE(layer.Evaluate(1500.0f, 1.0f, 1.0f / 60.0f, &pitch, &volume));
    EXPECT_NEAR(volume, 0.25f * 16383.0f, 0.01f);
    // The pitch is the point's own, 1.5 halfway from 1 to 2, times rpm over the base rpm, 1500 /
    // 1000. Together that is 2.25.
    EXPECT_NEAR(pitch, 1.5f * 1.5f, 1e-5f);
    ASSERT_TRUE(layer.Evaluate(2500.0f, 1.0f, 1.0f / 60.0f, &pitch, &volume));
    EXPECT_NEAR(volume, 0.25f * 16383.0f, 0.01f);
    // At P1 the second segment with t = 0; at P2 and below P0 silent.
    ASSERT_TRUE(layer.Evaluate(2000.0f, 1.0f, 1.0f / 60.0f, &pitch, &volume));
    EXPECT_NEAR(pitch, 2.0f * 2.0f, 1e-5f);
    // The last point's rpm is already outside, while the middle one belongs to the second segment.
    EXPECT_FALSE(layer.Evaluate(3000.0f, 1.0f, 1.0f / 60.0f, &pitch, &volume));
    EXPECT_FALSE(layer.Evaluate(999.0f, 1.0f, 1.0f / 60.0f, &pitch, &volume));
    // A load weight of 1 silences the layer at no load; a fade time moves the fade a step.
    for (EngineProfilePoint& p : layer.points) p.loadWeight = 1.0f;
    EXPECT_FALSE(layer.Evaluate(2000.0f, 0.0f, 1.0f / 60.0f, &pitch, &volume));
    for (EngineProfilePoint& p : layer.points) p.fadeTime = 1.0f;
    // The fade starts from 0 and may move by step / fade time, 0.25 / 1, so it reaches 0.25
    // although full load asks for 1. The volume is scaled by that same 0.25.
    layer.loadFade = 0.0f;
    layer.Evaluate(2000.0f, 1.0f, 0.25f, &pitch, &volume);
    EXPECT_FLOAT_EQ(layer.loadFade, 0.25f);
    EXPECT_NEAR(volume, 0.25f * 16383.0f, 0.01f);
}

TEST(EngineMultisampleCurve, TheSampleLineReachesDownToMinusItsWidthAndAZeroWidthCurveStaysFinite) {
    EngineMultisample s;
    s.centreRpm = 3000.0f;
    s.upperRpm = 4000.0f;
    // 3000 - 4000 = -1000, so the rising side starts below zero rpm and is 4000 wide.
    s.lowerRpm = s.centreRpm - s.upperRpm; // as SAMPLE sets it
    s.peakVolume = 10000.0f;
    float pitch = 0.0f, volume = 0.0f;
    EngineEffects::MultisampleCurve(s, 1000.0f, 800.0f, 5000.0f, &pitch, &volume);
    // (1000 + 1000) / 4000 is half of the way up, so half of the peak volume is heard.
    EXPECT_NEAR(volume, 5000.0f, 0.01f);
    EngineEffects::MultisampleCurve(s, 3000.0f, 800.0f, 5000.0f, &pitch, &volume);
    EXPECT_NEAR(volume, 10000.0f, 0.01f);
    // Both sides open on a one-point table: no width to divide by.
    EngineMultisample open;
    // All three speeds are equal, so both sides have a width of 0. The sample must then play at
    // its peak volume, with a finite pitch.
    open.centreRpm = open.lowerRpm = open.upperRpm = 2000.0f;
    open.peakVolume = 8000.0f;
    EngineEffects::MultisampleCurve(open, 2000.0f, 2000.0f, 2000.0f, &pitch, &volume);
    EXPECT_TRUE(std::isfinite(pitch));
    EXPECT_FLOAT_EQ(volume, 8000.0f);
    EngineMultisample noCentre;
    // A sample with no centre speed set has nothing to relate its pitch to, and the result must
    // still be a finite number.
    EngineEffects::MultisampleCurve(noCentre, 1000.0f, 800.0f, 5000.0f, &pitch, &volume);
    EXPECT_TRUE(std::isfinite(pitch));
}

// One text holds all three effect scopes, with an unknown word, a sound that does not exist and a
// missing brace among them. The last word, MAX-ACCEL, shows whether the vehicle's reader came out
// at the right place.
TEST_F(VehicleFixture, EffectScopesAreReadAndAScopeWithoutItsBraceIsSkippedToItsEnd) {
    LogCapture log;
    VehicleMover* v = Read(Vehicle(
        "ENGINE { RPM-TORQUE 800 100 RPM-TORQUE 3000 100 } GEARBOX { NUM-GEARS 2 GEARS 3 2 } BRAKES { MAX-FORCE 5 } "
        "ENGINE-EFFECTS { SAMPLE s 1000 3000 1000 0 0 0.5 SAMPLE2 t 900 2000 0 0 100 150 0 "
        "BACKFIRE pop 100 200 90 110 0.2 0.5 TURBO-DUMP { TURBO-LAG 0.5 MAX-BOOST-AT-RPM 4000 BOGUS } "
        "EngineProfile Version 1.1 { LAYER e\\idle 700 1 1 0 0 900 2 1 0 0 1200 1 1 0 0 800 1 1 0 0 0 } "
        "STARTSAMPLE st EXHAUST-SMOKE puff EXHAUST } "
        "GEARBOX-EFFECTS { CHANGE-SAMPLE c 9000 1.0 GRIND-SAMPLE g 5000 1.2 } "
        "BRAKE-EFFECTS AIR-BRAKES AIR-RELEASE-SAMPLE hiss } MAX-ACCEL 7"));
    ASSERT_NE(v->m_EngineEffects, nullptr);
    const EngineEffects& e = *v->m_EngineEffects;
    ASSERT_EQ(e.multisampleCount, 2);
    // For SAMPLE the upper end is the centre plus the width, 3000 + 1000. The lower end is the
    // centre minus that upper end, -1000.
    EXPECT_FLOAT_EQ(e.multisamples[0].upperRpm, 4000.0f);
    EXPECT_FLOAT_EQ(e.multisamples[0].lowerRpm, -1000.0f);
    EXPECT_FLOAT_EQ(e.multisamples[0].pitchAtUpper, 175.0f);
    // SAMPLE2 gives zeros for both widths, so both ends fall on 2000, the case of the zero-width
    // curve above.
    EXPECT_FLOAT_EQ(e.multisamples[1].lowerRpm, 2000.0f);
    EXPECT_FLOAT_EQ(e.multisamples[1].upperRpm, 2000.0f);
    EXPECT_EQ(e.backfireCount, 1);
    EXPECT_FLOAT_EQ(e.turboLag, 0.5f);
    EXPECT_FLOAT_EQ(e.maxBoostAtRpm, 4000.0f);
    EXPECT_TRUE(log.contains("UNKNOWN COMMAND BOGUS"));
    // The layer stays in the profile although its sound can't be found; that is only reported.
    EXPECT_EQ(e.profiles[0].layerCount, 1);
    EXPECT_TRUE(log.contains("Can't find sample idle"));
    ASSERT_NE(v->m_GearboxEffects, nullptr);
    EXPECT_EQ(v->m_GearboxEffects->changeVolume, 9000);
    EXPECT_EQ(v->m_GearboxEffects->grindVolume, 5000);
    // BRAKE-EFFECTS without its "{": reported and skipped to its "}"; the vehicle's
    // scope goes on after it.
    EXPECT_TRUE(log.contains("brake effects: expected \"{\""));
    ASSERT_NE(v->m_BrakeEffects, nullptr);
    // The word AIR-BRAKES was in the skipped text, so it must not have taken effect. The effects
    // object itself exists all the same.
    EXPECT_EQ(v->m_BrakeEffects->airBrakes, 0);
    EXPECT_FLOAT_EQ(v->m_MaxAccel, 7.0f);
}

TEST_F(VehicleFixture, BackfireLiftTurboLevelAndTheThrottleHeldAtZeroWithTheEngineOff) {
    VehicleMover* v = Read(Vehicle("ENGINE { RPM-TORQUE 800 100 RPM-TORQUE 3000 100 } ENGINE-EFFECTS { }"));
    ASSERT_NE(v->m_EngineEffects, nullptr);
    EngineEffects& e = *v->m_EngineEffects;
    Engine* engine = static_cast<Engine*>(v->m_Engine);
    e.throttleSmoothed = 1.0f;
    engine->m_ThrottleValue = 0.2f;
    engine->m_Rpm = 2000.0f;
    // The throttle has fallen from a smoothed 1 to 0.2. The same drop gives a far smaller lift in
    // the second check, where the engine is above the 3000 passed in and its limiter is off.
    EXPECT_NEAR(e.BackfireLift(3000.0f), 0.65f, 1e-6f);
    engine->m_Rpm = 3500.0f;
    engine->m_LimiterOn = false;
    EXPECT_NEAR(e.BackfireLift(3000.0f), 0.1275f, 1e-6f);
    // No MAX-BOOST-AT-RPM: the level is the boost squared.
    std::vector<VehicleVoiceCall> calls;
    // The log points to a local vector, so it has to be set back to null before the test ends.
    g_VehicleVoiceLog = &calls;
    e.turboLag = 1.0f;
    e.turboVolume = 10000;
    e.turboBoost = 0.5f;
    engine->m_ThrottleValue = 0.0f;
    g_StepTime = 1.0f / 60.0f;
    e.UpdateTurbo();
    g_VehicleVoiceLog = nullptr;
    ASSERT_EQ(calls.size(), 1u);
    // With the throttle shut the boost loses step / lag of itself, 1/60, and drops to about
    // 0.4917. Squared that is 0.2417, which gives a pitch of about 1.121 and a volume of 2417.
    const float boost = 0.5f * (1.0f - 1.0f / 60.0f);
    EXPECT_NEAR(calls[0].pitch, 1.0f + 0.5f * boost * boost, 1e-5f);
    EXPECT_EQ(calls[0].volume, TruncToInt(10000.0f * boost * boost));
    engine->m_Rpm = 0.0f;
    e.Step();
    // With the engine off the smoothed throttle is set to 0 at once and does not fade, so the
    // earlier 1 can't count as a lifted throttle.
    EXPECT_EQ(e.throttleSmoothed, 0.0f);
}

TEST_F(VehicleFixture, AirBrakesFillWithBrakingHissOnReleaseAlongTheVehiclesForwardAxis) {
    VehicleMover* v = Read(Vehicle("BRAKES { MAX-FORCE 5 } BRAKE-EFFECTS { AIR-BRAKES }"));
    AddAxle(v, 2.0f, 2, 50.0f, 0.5f, 100000.0f);
    AddAxle(v, -3.0f, 2, 50.0f, 0.5f, 100000.0f);
    ASSERT_NE(v->m_BrakeEffects, nullptr);
    BrakeEffects& b = *v->m_BrakeEffects;
    // At standstill braking fills nothing and releasing plays nothing.
    v->m_Speed = 0.0f;
    v->m_Brake = 1.0f;
    b.Step();
    // The brake is fully on, but a standing vehicle builds up no air.
    EXPECT_EQ(b.airLevel, 0.0f);
    v->m_Speed = 10.0f;
    b.Step();
    EXPECT_NEAR(b.airLevel, 3.0f, 1e-4f);
    // Enough steps to bring the level close to its top, so that the release which follows is a
    // strong one.
    for (int i = 0; i < 200; ++i) b.Step();
    EXPECT_GT(b.airLevel, 99.0f);
    v->m_Brake = 0.0f;
    b.Step();
    EXPECT_GT(b.releaseLevel, 0.9f);
    // The vehicle faces along +x: the hiss sits 3 behind along x, not along a world axis.
    const float rows[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
    v->SetRotation(rows);
    v->SetPosition(Vec3{10.0f, 0.0f, 20.0f});
    const Vec3 at = b.ReleasePosition();
    // The rear axle was added at -3, so the hiss is 3 behind the vehicle's 10, at x = 7, and z
    // stays at 20.
    EXPECT_NEAR(at.x, 10.0f - 3.0f, 1e-5f);
    EXPECT_NEAR(at.z, 20.0f, 1e-5f);
}

TEST_F(VehicleFixture, AGearChangeSoundsOnceAndARefusedChangeGrinds) {
    VehicleMover* v = Read(Vehicle("GEARBOX { NUM-GEARS 2 GEARS 3 2 } GEARBOX-EFFECTS { CHANGE-SAMPLE c 9000 1.1 }"));
    ASSERT_NE(v->m_GearboxEffects, nullptr);
    Gearbox* g = static_cast<Gearbox*>(v->m_Gearbox);
    std::vector<VehicleVoiceCall> calls;
    g_VehicleVoiceLog = &calls;
    g->m_ChangeState = Gearbox::CHANGE_UP_FIFTH;
    g->m_ChangeProgress = 0.5f;
    v->m_GearboxEffects->UpdateSound();
    // The second call must add nothing: the first one set the change state back to none, and that
    // state is what asks for a sound.
    v->m_GearboxEffects->UpdateSound();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].voice, &v->m_GearboxEffects->changeVoice);
    EXPECT_EQ(calls[0].volume, 9000);
    EXPECT_FLOAT_EQ(calls[0].pitch, 1.1f);
    EXPECT_EQ(g->m_ChangeState, Gearbox::CHANGE_NONE);
    // No grind sound given: a refused change is silent but still marked as sounded.
    g->m_ChangeState = Gearbox::CHANGE_REFUSED;
    v->m_GearboxEffects->UpdateSound();
    EXPECT_EQ(calls.size(), 1u);
    // The state is cleared even without a sound to play. Otherwise the refused change would stay
    // pending in the gearbox.
    EXPECT_EQ(g->m_ChangeState, Gearbox::CHANGE_NONE);
    g_VehicleVoiceLog = nullptr;
}

} // namespace engine_effects_test
