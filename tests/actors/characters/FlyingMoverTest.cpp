// The flying mover's three modes relative to a trailer (follow, hold, climb) and the
// police helicopter over them: its phase script with the officer's drop, its attitude
// (heading within 10 degrees of the trailer's, bank and pitch), the rotor drawn on
// alternate frames, its script scope and the helicopter without a trailer.

#include "CharacterFixture.h"
#include "Headless.h"
#include "actors/characters/GSFlyingMover.h"
#include "actors/characters/GSPoliceCharacter.h"
#include "actors/characters/GSPoliceHelicopter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace flying_mover_test {

namespace {

constexpr float kDt = 0.02f;

// A flying mover that places itself at its output, as the aircraft do.
class Flier : public GSFlyingMover {
public:
    void Step() {
        Update();
        if (m_Mode != IDLE) SetPosition(m_Output);
    }
};

// A scene node that counts its draws.
class CountingNode : public PinNode {
public:
    CountingNode() : PinNode("ROTORS", nullptr, Vec3{0, 0, 0}) {}
    bool Draw() override {
        ++draws;
        return true;
    }
    int draws = 0;
};

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Flying : CharacterFixture {
    void SetUp() override {
        CharacterFixture::SetUp();
        GameClock::SetStepTime(kDt);
        flier = new Flier;
        ASSERT_TRUE(world.AddMover(flier));
    }
    // The trailer driving along world +z at `speed`.
    void Drive(float speed) {
        trailer->SetPosition(trailer->GetPosition() + Vec3{0.0f, 0.0f, speed * kDt});
        trailer->m_LinearVelocity = Vec3{0.0f, 0.0f, speed};
        trailer->m_Speed = speed;
    }
    Flier* flier = nullptr;
};

TEST_F(Flying, AFollowRunsItsTimeButAtLeastATenthOfASecond) {
    const struct {
        float time;
        int steps; // steps that move before the arrived flag
    } cases[] = {{0.05f, 5}, {0.1f, 5}, {0.5f, 25}, {0.0f, 5}};
    for (const auto& c : cases) {
        flier->Follow(trailer, 0.0f, 10.0f, 0.0f, c.time, 0.1f, 0.5f, 3.0f);
        EXPECT_EQ(flier->GetTotalTime(), c.time) << c.time;
        int steps = 0;
        while (!flier->HasArrived() && steps < 1000) {
            const Vec3 before = flier->GetOutputPosition();
            flier->Step();
            if (!flier->HasArrived()) {
                ++steps;
                EXPECT_TRUE(Finite(flier->GetOutputPosition())) << c.time;
            } else {
                EXPECT_EQ(flier->GetOutputPosition(), before) << "an arrived follow does not move";
            }
        }
        EXPECT_EQ(steps, c.steps) << c.time;
        EXPECT_EQ(flier->GetTimeLeft(), flier->m_TimeLeft);
    }
    // The time left is the follow's alone.
    flier->Hold(trailer, 0, 0, 0, 1.0f);
    EXPECT_EQ(flier->GetTimeLeft(), 0.0f);
    // No target: idle.
    flier->Follow(nullptr, 0, 0, 0, 1.0f, 0.1f, 0.5f, 3.0f);
    EXPECT_EQ(flier->GetFlightMode(), GSFlyingMover::IDLE);
}

TEST_F(Flying, TheFollowHorizonStaysWithinItsBounds) {
    const struct {
        float left, divisor, lo, hi, expected;
    } cases[] = {
        {0.9f, 3.0f, 0.1f, 0.5f, 0.3f},   {6.0f, 3.0f, 0.1f, 0.5f, 0.5f},  {0.15f, 3.0f, 0.1f, 0.5f, 0.1f},
        {-0.3f, 3.0f, 0.1f, 0.5f, 0.1f},  {0.9f, 0.0f, 0.1f, 0.5f, 0.5f},  {0.9f, -2.0f, 0.1f, 0.5f, 0.5f},
        {0.9f, 3.0f, 0.0f, 0.0f, GSFlyingMover::MIN_CLIMB_HORIZON},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(GSFlyingMover::FollowHorizon(c.left, c.divisor, c.lo, c.hi), c.expected)
            << c.left << " / " << c.divisor;
    }
}

TEST_F(Flying, AFollowHomesOntoTheOffsetPointAtTheAimsHeight) {
    flier->SetPosition(Vec3{10.0f, 20.0f, -30.0f});
    flier->Follow(trailer, -2.0f, 10.0f, -2.0f, 7.5f, 0.1f, 0.5f, 3.0f);
    // The velocity starts as the trailer's.
    EXPECT_EQ(flier->GetFlightVelocity(), trailer->m_LinearVelocity);
    for (int i = 0; i < 400 && !flier->HasArrived(); ++i) {
        Drive(10.0f);
        flier->Step();
        if (!flier->HasArrived()) {
            EXPECT_FLOAT_EQ(flier->GetPosition().y, 10.0f) << "step " << i;
        }
    }
    ASSERT_TRUE(flier->HasArrived());
    // At the end the aim point has closed in on the offset point (2 left, 2 behind).
    const Vec3 offsetPoint = trailer->GetPosition() + Vec3{-2.0f, 10.0f, -2.0f};
    ExpectNear(flier->GetPosition(), offsetPoint, 3.5f, "arrived");
}

TEST_F(Flying, AHoldGlidesToItsOffsetEndsOnTimeAndThenKeepsStation) {
    flier->SetPosition(Vec3{5.0f, 12.0f, -4.0f});
    flier->Hold(trailer, -3.0f, 8.0f, -2.0f, 1.0f);
    int steps = 0;
    while (!flier->IsHeld() && steps < 200) {
        flier->Step();
        ++steps;
    }
    EXPECT_EQ(steps, 50) << "1.0 s at 0.02 s a step";
    // The last step's point was taken a step before the end; the next is at the goal.
    ExpectNear(flier->GetPosition(), Vec3{-3.0f, 8.0f, -2.0f}, 0.01f, "at the end");
    flier->Step();
    ExpectNear(flier->GetPosition(), Vec3{-3.0f, 8.0f, -2.0f}, 1e-4f, "at the goal offset");
    // From then on it tracks the trailer at the goal offset, in the trailer's axes.
    Matrix4 turned = Matrix4::Identity(); // a quarter turn: its z axis along world +x
    turned.m[0] = 0.0f;
    turned.m[2] = -1.0f;
    turned.m[8] = 1.0f;
    turned.m[10] = 0.0f;
    trailer->SetMatrix(turned);
    trailer->SetPosition(Vec3{100.0f, 0.0f, 50.0f});
    flier->Step();
    ExpectNear(flier->GetPosition(), Vec3{100.0f - 2.0f, 8.0f, 50.0f + 3.0f}, 1e-4f, "station kept");
    // Halfway through a hold the glide is half done (cosine ease).
    flier->SetPosition(Vec3{0.0f, 0.0f, 0.0f});
    trailer->SetMatrix(Matrix4::Identity());
    flier->Hold(trailer, 0.0f, 10.0f, 0.0f, 1.0f);
    for (int i = 0; i < 26; ++i) flier->Step(); // the 26th point is taken with 0.5 s left
    EXPECT_NEAR(flier->GetPosition().y, 5.0f, 1e-3f);
}

TEST_F(Flying, AHoldOfNoTimeIsDoneAtOnceAtItsGoal) {
    flier->SetPosition(Vec3{5.0f, 12.0f, -4.0f});
    flier->Hold(trailer, 1.0f, 2.0f, 3.0f, 0.0f);
    flier->Step();
    EXPECT_TRUE(flier->IsHeld());
    ExpectNear(flier->GetPosition(), Vec3{1.0f, 2.0f, 3.0f}, 1e-5f, "zero-length hold");
    EXPECT_TRUE(Finite(flier->GetFlightVelocity()));
    // Without a target it is done and stays.
    flier->Hold(nullptr, 1.0f, 2.0f, 3.0f, 1.0f);
    flier->Step();
    EXPECT_TRUE(flier->IsHeld());
}

TEST_F(Flying, AClimbGoesToAHundredAboveTheTargetAndStaysFinitePastItsTime) {
    const struct {
        float time;
        float trailerHeight;
    } cases[] = {{5.0f, 0.0f}, {5.0f, 50.0f}, {0.2f, 30.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        trailer->SetPosition(Vec3{0.0f, c.trailerHeight, 0.0f});
        flier->SetPosition(Vec3{3.0f, 8.0f, -2.0f});
        flier->m_Velocity = Vec3{0.0f, 0.0f, 0.0f};
        flier->SetTarget(trailer);
        flier->Climb(1.0f, 2.0f, 3.0f, c.time);
        for (int i = 0; i < 1000 && !flier->HasClimbed(); ++i) {
            flier->Step();
            ASSERT_TRUE(Finite(flier->GetPosition())) << c.time << " step " << i;
        }
        ASSERT_TRUE(flier->HasClimbed()) << c.time;
        EXPECT_NEAR(flier->GetPosition().y, c.trailerHeight + 100.0f, 5.0f) << c.time;
        EXPECT_NEAR(flier->GetPosition().x, 3.0f, 1e-3f);
        // Once there it stays put.
        const Vec3 there = flier->GetPosition();
        flier->Step();
        EXPECT_EQ(flier->GetPosition(), there);
    }
}

// ---- The police helicopter ------------------------------------------------------------------

struct Helicopter : Flying {
    void SetUp() override {
        Flying::SetUp();
        heli = new GSPoliceHelicopter;
        ASSERT_TRUE(world.AddMover(heli));
        heli->Reset();
        heli->SetPosition(Vec3{6.0f, 20.0f, -10.0f});
    }
    // One step as the world runs it: the placement, then the update.
    void StepHeli() {
        heli->SyncFromBody();
        heli->Update();
        heli->UpdateSound();
    }
    GSPoliceHelicopter* heli = nullptr;
};

TEST_F(Helicopter, FollowsHoversDropsTheOfficerOnceAndClimbsAway) {
    auto* officer = new GSPoliceCharacter;
    ASSERT_TRUE(world.AddMover(officer));
    heli->SetOfficer(officer);
    heli->FollowPlayerTrailer();
    ASSERT_EQ(heli->GetFlightMode(), GSFlyingMover::FOLLOW);
    int steps = 0;
    auto runUntil = [&](int phase) {
        while (heli->GetPhase() != phase && steps < 2000) {
            Drive(10.0f);
            StepHeli();
            ++steps;
        }
    };
    runUntil(GSPoliceHelicopter::FIRST_HOVER);
    EXPECT_NEAR(steps * kDt, 7.5f, 2 * kDt) << "7.5 s of following";
    EXPECT_FALSE(officer->m_DropRequested);
    const int hoverStart = steps;
    runUntil(GSPoliceHelicopter::SECOND_HOVER);
    EXPECT_NEAR((steps - hoverStart) * kDt, 1.5f, 2 * kDt);
    EXPECT_TRUE(officer->m_DropRequested) << "told to drop at the end of the first hover";
    // 3 left, 8 up, 2 behind the trailer.
    ExpectNear(heli->GetOutputPosition(), trailer->GetPosition() + Vec3{-3.0f, 8.0f, -2.0f}, 0.25f, "over the trailer");
    officer->m_DropRequested = 0;
    runUntil(GSPoliceHelicopter::DONE);
    EXPECT_FALSE(officer->m_DropRequested) << "told once";
    EXPECT_NEAR(heli->GetPosition().y, trailer->GetPosition().y + 100.0f, 5.0f);
}

TEST_F(Helicopter, WithoutATrailerItStaysIdleAndWithoutAnOfficerTheScriptRunsOn) {
    link.trailer = nullptr;
    heli->FollowPlayerTrailer();
    for (int i = 0; i < 500; ++i) StepHeli();
    EXPECT_EQ(heli->GetFlightMode(), GSFlyingMover::IDLE);
    EXPECT_EQ(heli->GetPhase(), GSPoliceHelicopter::FOLLOWING);
    ExpectNear(heli->GetPosition(), Vec3{6.0f, 20.0f, -10.0f}, 1e-5f, "idle");
    link.trailer = trailer;
    heli->FollowPlayerTrailer();
    for (int i = 0; i < 2000 && heli->GetPhase() != GSPoliceHelicopter::DONE; ++i) StepHeli();
    EXPECT_EQ(heli->GetPhase(), GSPoliceHelicopter::DONE);
}

TEST_F(Helicopter, FacesAlongTheTrailerTurnedAtMostTenDegreesTowardItsFlight) {
    constexpr float kTen = 10.0f * std::numbers::pi_v<float> / 180.0f;
    const struct {
        Vec3 velocity;
        float heading; // from the trailer's forward axis, toward its +x
        float bank;    // the bank target
        const char* what;
    } cases[] = {
        {{0.0f, 0.0f, 20.0f}, 0.0f, 0.0f, "straight behind"},
        {{0.0f, 0.0f, -20.0f}, 0.0f, 0.0f, "backward: mirrored forward"},
        {{20.0f, 0.0f, 0.0f}, kTen, 2.0f * kTen, "sideways right"},
        {{-5.0f, 0.0f, 0.0f}, -kTen, -2.0f * kTen, "sideways left"},
        {{0.1f, 0.0f, 1.0f}, std::atan2(0.1f, 1.0f), 2.0f * std::atan2(0.1f, 1.0f), "a little right"},
        {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, "hovering"},
    };
    for (const auto& c : cases) {
        heli->SetMatrix(Matrix4::Identity());
        heli->m_Velocity = c.velocity;
        heli->m_Bank = heli->m_Pitch = 0.0f;
        heli->UpdateAttitude();
        // With no bank or pitch yet, the z row is the heading.
        const float* m = heli->GetMatrix().m;
        EXPECT_NEAR(std::atan2(m[8], m[10]), c.heading, 2e-3f) << c.what;
        float dx = c.velocity.x, dz = c.velocity.z;
        const float n = std::sqrt(dx * dx + dz * dz);
        if (n > 0.0f) {
            dx /= n;
            dz /= n;
        }
        GSPoliceHelicopter::LimitHeading(&dx, &dz);
        EXPECT_NEAR(GSPoliceHelicopter::BankTarget(dz, c.velocity.x), c.bank, 2e-3f) << c.what;
    }
    // The trailer's axes count, not the world's: a trailer turned a quarter to +x.
    Matrix4 turned = Matrix4::Identity();
    turned.m[0] = 0.0f;
    turned.m[2] = -1.0f;
    turned.m[8] = 1.0f;
    turned.m[10] = 0.0f;
    trailer->SetMatrix(turned);
    heli->SetMatrix(Matrix4::Identity());
    heli->m_Velocity = Vec3{30.0f, 0.0f, 0.0f};
    heli->m_Bank = heli->m_Pitch = 0.0f;
    heli->UpdateAttitude();
    EXPECT_NEAR(heli->GetMatrix().m[8], 1.0f, 1e-3f) << "faces along the trailer";
    // The bank follows its target at 1.0 a second.
    heli->m_Velocity = Vec3{0.0f, 0.0f, 20.0f};
    trailer->SetMatrix(Matrix4::Identity());
    heli->SetMatrix(Matrix4::Identity());
    heli->m_Bank = 0.2f;
    heli->UpdateAttitude();
    EXPECT_NEAR(heli->GetBank(), 0.2f - 0.2f * kDt, 1e-6f);
}

TEST_F(Helicopter, PitchSaturatesAtThirtyFiveHundredthsFromFortyFiveUnitsASecond) {
    const struct {
        float speed, localZ, pitch;
    } cases[] = {{0.0f, 0.0f, 0.0f},      {22.5f, 1.0f, 0.175f}, {45.0f, 1.0f, 0.35f},
                 {90.0f, 1.0f, 0.35f},    {45.0f, -1.0f, -0.35f}, {9.0f, -1.0f, -0.07f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(GSPoliceHelicopter::PitchTarget(c.speed, c.localZ), c.pitch, 1e-6f) << c.speed;
    }
    // The pitch closes on its target at 5.0 a second.
    heli->m_Velocity = Vec3{0.0f, 0.0f, 90.0f};
    heli->m_Pitch = 0.0f;
    heli->UpdateAttitude();
    EXPECT_NEAR(heli->GetPitch(), 0.35f * kDt * 5.0f, 1e-6f);
}

TEST_F(Helicopter, TheRotorIsDrawnOnAlternateFramesFromTheFirst) {
    CountingNode rotor;
    heli->SetRotor(&rotor);
    std::vector<int> draws;
    for (int i = 0; i < 4; ++i) {
        heli->Render();
        draws.push_back(rotor.draws);
    }
    EXPECT_EQ(draws, (std::vector<int>{1, 1, 2, 2}));
    // The toggle flips without a rotor too.
    heli->SetRotor(nullptr);
    heli->Render();
    heli->SetRotor(&rotor);
    heli->Render();
    EXPECT_EQ(rotor.draws, 2) << "the frame after the rotor-less one skips";
    // The rotor turns half a turn a second and follows the helicopter.
    heli->m_RotorAngle = 0.0f;
    heli->UpdateAttitude();
    EXPECT_NEAR(heli->m_RotorAngle, std::numbers::pi_v<float> * kDt, 1e-6f);
    heli->SetRotor(nullptr);
}

TEST_F(Helicopter, ReadsItsScopeAndLogsWhatIsMissing) {
    PinNode scene("HELI", heli, Vec3{0, 0, 0});
    scene.Add("RopeNode", Vec3{0.0f, -2.0f, 0.0f});
    heli->m_Instance = &scene;
    const struct {
        const char* text;
        bool rope;
        const char* after;
    } cases[] = {
        {"MOVER { } GSPOLICEHELICOPTER { JUNK 3 ROPEATTACH_INSTANCE ropenode } AFTER", true, "AFTER"},
        {"MOVER { } GSPOLICEHELICOPTER { ROPEATTACH_INSTANCE nothere } AFTER", false, "AFTER"},
        {"MOVER { } WRONG { ROPEATTACH_INSTANCE ropenode } AFTER", true, "AFTER"},
        {"MOVER { } } AFTER", false, "}"},
        {"MOVER { }", false, ""},
    };
    for (const auto& c : cases) {
        LogCapture log;
        heli->m_RopeNode = nullptr;
        std::string text = c.text;
        ScriptReader r;
        ASSERT_TRUE(r.OpenBuffer(text.data(), static_cast<int>(text.size()), "heli.chr"));
        r.NextToken();
        heli->ReadScript(r);
        EXPECT_EQ(heli->GetRopeNode() != nullptr, c.rope) << c.text;
        EXPECT_STREQ(r.NextToken(), c.after) << c.text;
        EXPECT_TRUE(log.contains("no ROTORS")) << c.text;
    }
    heli->m_Instance = nullptr;
}

} // namespace

} // namespace flying_mover_test
