// The UFO over a trailer: the full swoop, the beep and distance factor by the distance
// to the point above the truck, the hover with "TAKESTOCK" and the flight, the capture
// with "LOCK" and the throttle cut, the run-away that turns into a flight, the mode
// progress; the beam's pulse and beep, its aim and sheet without a projector, its
// drawing threshold; the rim lights' chase.

#include "CharacterFixture.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "actors/characters/GSUFO.h"
#include "actors/vehicles/GSVehicle.h"
#include "camera/Camera.h"
#include "scene/PCMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ufo_test {

namespace {

// Flies a GSUFO through its modes in fixed steps of 0.02 s and compares mode, position, beam
// values and rim lights with worked numbers. The Saucer fixture starts each case with the UFO 10
// units above a trailer that is its target. Long sequences go through RunWhile, which updates the
// UFO and then delivers messages, so a listening state has its texts by the time they are counted.
// Other cases write the mode, timer or eased value straight into the UFO and run a single step,
// which keeps one rule apart from the rest. Eased quantities have a target, which a step sets at
// once, and a value that follows it.
constexpr float kDt = 0.02f;

// Counts exact matches only. The result is an int so that it compares with plain integer literals
// without a signed/unsigned mismatch.
int Count(const std::vector<std::string>& texts, const char* text) {
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

struct Saucer : CharacterFixture {
    void SetUp() override {
        CharacterFixture::SetUp();
        GameClock::SetStepTime(kDt);
        ufo = new GSUFO;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs with a UFO
        // the world did not take.
        ASSERT_TRUE(world.AddMover(ufo));
        ufo->SetTarget(trailer);
        // Already over the truck.
        ufo->SetPosition(trailer->GetPosition() + Vec3{0.0f, 10.0f, 0.0f});
    }
    // The condition is tested before each step, so a mode that has already ended gives 0. The
    // limit stops a mode that never ends from hanging the run, and a result equal to the limit
    // means it did not end. Steps times kDt are seconds: 200 steps are 4 s. The parameter is a
    // plain function pointer, so the lambdas passed in cannot capture.
    int RunWhile(bool (*going)(GSUFO*), int most) {
        int steps = 0;
        while (going(ufo) && steps < most) {
            ufo->Update();
            Deliver();
            ++steps;
        }
        return steps;
    }
    GSUFO* ufo = nullptr;
};

TEST_F(Saucer, AnAttackStartedOverTheTruckStillSwoopsForFourSeconds) {
    // The listener exists before the first attack although the UFO has not been given its name.
    // Its empty list then shows that nothing was sent to it, not that nobody was there to hear.
    RecordingState* receiver = Listener("Receiver");
    ufo->StartAttack();
    EXPECT_EQ(ufo->GetMode(), GSUFO::ATTACKING);
    const int steps = RunWhile([](GSUFO* u) { return u->GetModeTimer() > 0.0f; }, 1000);
    EXPECT_NEAR(steps * kDt, 4.0f, kDt);
    EXPECT_EQ(ufo->m_BeepVolume.value, 0.0f) << "silent while swooping";
    EXPECT_GE(ufo->GetDeployPhase(), 2) << "the hatch opened in the last second";
    EXPECT_TRUE(receiver->texts.empty()) << "ENTER goes nowhere without a receiver";
    // Once more with a receiver.
    ufo->SetReceiver("Receiver");
    ufo->StartAttack();
    RunWhile([](GSUFO* u) { return u->GetModeTimer() > 0.0f; }, 1000);
    EXPECT_EQ(Count(receiver->texts, "ENTER"), 1);
}

TEST_F(Saucer, TheBeepSoundsOnlyWithinFiveUnitsOfThePointAboveTheTruck) {
    // The distance factor runs from 0 at 2 units to 1 at 5 units and is clamped outside: 4.9 gives
    // (4.9 - 2) / 3 = 0.9667. The beep needs strictly less than 5, so 5.0 itself stays silent.
    const struct {
        float d;
        float beep, distance;
    } cases[] = {{8.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 1.0f}, {4.9f, 1.0f, 0.9667f},
                 {2.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        ufo->StartAttack();
        // A mode timer of 0 puts the UFO past its swoop, and a zero sway leaves c.d as the whole
        // distance to the point above the truck. Targets are compared below because the eased
        // values need further steps to arrive.
        ufo->m_ModeTimer = 0.0f;
        ufo->m_SwayOffset[0] = ufo->m_SwayOffset[1] = 0.0f;
        ufo->SetPosition(trailer->GetPosition() + Vec3{c.d, 10.0f, 0.0f});
        ufo->StepAttack();
        EXPECT_FLOAT_EQ(ufo->m_BeepVolume.target, c.beep) << c.d;
        EXPECT_NEAR(ufo->m_DistanceFactor.target, c.distance, 1e-3f) << c.d;
    }
}

TEST_F(Saucer, CentredItHoversTakesStockAndFliesAwayUntilGone) {
    RecordingState* ufoState = Listener("GSUFOState");
    ufo->StartAttack();
    RunWhile([](GSUFO* u) { return u->GetMode() == GSUFO::ATTACKING; }, 2000);
    ASSERT_EQ(ufo->GetMode(), GSUFO::HOVERING);
    EXPECT_EQ(Count(ufoState->texts, "TAKESTOCK"), 1);
    EXPECT_FLOAT_EQ(ufo->GetModeProgress(), 1.0f);
    const int hover = RunWhile([](GSUFO* u) { return u->GetMode() == GSUFO::HOVERING; }, 1000);
    // Two seconds are 100 steps. The two steps of tolerance cover the step on which the mode
    // changes and rounding in the summed timer.
    EXPECT_NEAR(hover * kDt, 2.0f, 2 * kDt);
    ASSERT_EQ(ufo->GetMode(), GSUFO::RUNNING_AWAY);
    EXPECT_TRUE(ufo->IsFleeing());
    EXPECT_EQ(ufo->GetDeployPhase(), 4) << "the beam is withdrawn";
    EXPECT_EQ(ufo->m_BeamSize.value, 0.0f);
    const int away = RunWhile([](GSUFO* u) { return u->GetMode() == GSUFO::RUNNING_AWAY; }, 1000);
    EXPECT_EQ(ufo->GetMode(), GSUFO::GONE);
    EXPECT_NEAR(away * kDt, 3.0f, 2 * kDt);
    // Out and away: between 50 and 100 above the truck, far from it.
    const Vec3 off = ufo->GetPosition() - trailer->GetPosition();
    EXPECT_NEAR(off.y, 50.0f, 1.0f);
    // Half the flight direction (r, 0, 1 - r) x 1000 out.
    EXPECT_NEAR(off.x + off.z, 500.0f, 1.0f);
    // With x = 500r and z = 500(1 - r) the distance is shortest at r = 0.5, where it is 500 x
    // 0.7071 = 353.6. The limit of 350 therefore holds for whatever direction was drawn.
    EXPECT_GT(off.x * off.x + off.z * off.z, 350.0f * 350.0f);
    // Gone: nothing moves any more.
    const Vec3 there = ufo->GetPosition();
    ufo->Update();
    EXPECT_EQ(ufo->GetPosition(), there);
    EXPECT_EQ(ufo->GetModeProgress(), 0.0f);
}

TEST_F(Saucer, CapturedItLocksTellsTheReceiverAndCutsOnlyAVehiclesThrottle) {
    // The encounter state is the receiver too.
    RecordingState* ufoState = Listener("GSUFOState");
    RecordingState* receiver = ufoState;
    // A plain vehicle as target: captured, but no throttle to cut.
    ufo->Capture();
    EXPECT_TRUE(ufo->IsCaptured());
    // The target is still the fixture's trailer, so the UFO counts as captured while GetVehicle
    // has nothing to return.
    EXPECT_EQ(ufo->GetVehicle(), nullptr);
    // A game vehicle.
    auto* truck = new GSVehicle(false, false, 0);
    ASSERT_TRUE(world.AddMover(truck));
    ufo->SetTarget(truck);
    ufo->SetPosition(truck->GetPosition() + Vec3{0.0f, 10.0f, 0.0f});
    ufo->SetReceiver("GSUFOState");
    const struct {
        int32_t mode;
        bool cut;
    } modes[] = {{GSUFO::ATTACKING, true}, {GSUFO::LOCKED, true}, {GSUFO::HOVERING, false},
                 {GSUFO::RUNNING_AWAY, false}};
    // Captured again now that the target is a GSVehicle, the case in which GetVehicle returns it
    // and the throttle can be cut.
    ufo->Capture();
    EXPECT_EQ(ufo->GetVehicle(), truck);
    for (const auto& m : modes) {
        ufo->StartAttack();
        // The mode is forced after StartAttack, which would otherwise set it back to ATTACKING. A
        // timer of 2 s outlasts the single 0.02 s update, so the mode cannot run out before the
        // cut is looked at.
        ufo->m_UfoMode = m.mode;
        ufo->m_ModeTimer = 2.0f;
        ufo->m_DistanceFactor.value = 0.6f;
        // A cut is never negative, so -1 tells "not written" apart from a cut of 0.
        truck->throttleCut = -1.0f;
        ufo->Update();
        if (m.cut) {
            // The progress is read after the update because the distance factor may have moved
            // during it. LOCKED has progress 1 and so gives the largest cut, 0.15; an attack at
            // factor 0.6 would give 0.4 x 0.15 = 0.06.
            EXPECT_NEAR(truck->throttleCut, ufo->GetModeProgress() * 0.15f, 1e-6f) << m.mode;
        } else {
            EXPECT_EQ(truck->throttleCut, -1.0f) << m.mode;
        }
    }
    // A cut already asked for this update stays.
    ufo->StartAttack();
    // 0.5 is above the 0.15 the UFO can ask for at most, so its own request must not lower it.
    truck->throttleCut = 0.5f;
    ufo->Update();
    EXPECT_EQ(truck->throttleCut, 0.5f);
    // Centred, it locks instead of hovering.
    ufo->SetPosition(truck->GetPosition() + Vec3{0.0f, 10.0f, 0.0f});
    ufo->StartAttack();
    RunWhile([](GSUFO* u) { return u->GetMode() == GSUFO::ATTACKING; }, 2000);
    EXPECT_EQ(ufo->GetMode(), GSUFO::LOCKED);
    EXPECT_EQ(Count(receiver->texts, "LOCK"), 1);
    EXPECT_EQ(Count(ufoState->texts, "TAKESTOCK"), 0);
    // It stays locked on the sway hold until sent away.
    RunWhile([](GSUFO* u) { return u->GetMode() == GSUFO::LOCKED; }, 200);
    // 200 steps are 4 s, twice as long as a hover lasts, so a lock that timed out like a hover
    // would show here.
    EXPECT_EQ(ufo->GetMode(), GSUFO::LOCKED);
    EXPECT_EQ(Count(receiver->texts, "LOCK"), 1) << "told once";
}

TEST_F(Saucer, ASecondRunAwayTurnsARetreatIntoAFlight) {
    ufo->StartAttack();
    // 60 steps are 1.2 s, so the retreat begins in the middle of the four-second swoop.
    for (int i = 0; i < 60; ++i) ufo->Update();
    ufo->StartRunAway(false);
    EXPECT_EQ(ufo->GetMode(), GSUFO::RUNNING_AWAY);
    EXPECT_FALSE(ufo->IsFleeing());
    // These steps move the run time away from 0. Without them a restarted run could not be told
    // from an untouched one.
    for (int i = 0; i < 10; ++i) ufo->Update();
    const float runTime = ufo->m_RunTime;
    ufo->StartRunAway(false);
    EXPECT_EQ(ufo->m_RunTime, runTime) << "a second retreat changes nothing";
    ufo->StartRunAway(true);
    EXPECT_TRUE(ufo->IsFleeing());
    EXPECT_EQ(ufo->m_RunTime, 0.0f);
    // The direction is (r, 0, 1 - r) x 1000, so x and z add up to 1000 whatever r was drawn.
    EXPECT_NEAR(ufo->m_FleeDirection.x + ufo->m_FleeDirection.z, 1000.0f, 1e-2f);
    const float fleeRun = ufo->m_RunTime;
    ufo->StartRunAway(false);
    EXPECT_TRUE(ufo->IsFleeing());
    EXPECT_EQ(ufo->m_RunTime, fleeRun);
    // A retreat without a kind-8 region comes back to the attack after its pass.
    GSUFO* retreat = ufo;
    retreat->StartAttack();
    // StartAttack has to come first, since a fleeing UFO ignores a request for a plain retreat, as
    // the checks above show.
    retreat->StartRunAway(false);
    for (int i = 0; i < 60 && retreat->GetMode() == GSUFO::RUNNING_AWAY; ++i) retreat->Update();
    EXPECT_EQ(retreat->GetMode(), GSUFO::ATTACKING);
}

TEST_F(Saucer, ModeProgressIsOneLessTheDistanceFactorWhileAttacking) {
    const struct {
        int32_t mode;
        float progress;
    } cases[] = {{GSUFO::IDLE, 0.0f},   {GSUFO::ATTACKING, 0.75f},   {GSUFO::HOVERING, 1.0f},
                 {GSUFO::LOCKED, 1.0f}, {GSUFO::RUNNING_AWAY, 0.0f}, {GSUFO::GONE, 0.0f}};
    // No update runs in this test, so the factor stays at 0.25 for every mode and the attack's
    // progress is 1 - 0.25 = 0.75.
    ufo->m_DistanceFactor.value = 0.25f;
    for (const auto& c : cases) {
        ufo->m_UfoMode = c.mode;
        EXPECT_FLOAT_EQ(ufo->GetModeProgress(), c.progress) << c.mode;
    }
}

TEST_F(Saucer, WithoutATargetItStaysIdle) {
    ufo->SetTarget(nullptr);
    const Vec3 here = ufo->GetPosition();
    ufo->StartAttack();
    for (int i = 0; i < 50; ++i) ufo->Update();
    EXPECT_EQ(ufo->GetPosition(), here);
}

// ---- The beam ---------------------------------------------------------------------------

TEST_F(Saucer, ThePulseBeepsOnItsPeaksOnlyWithAVolume) {
    Sound3d beep;
    // Two pulses a second over 2 s give four peaks. The third volume lies just below 1/16383 and
    // counts as no volume at all, and the last case has full volume but no sound to play it with.
    const struct {
        float volume;
        bool voice;
        int beeps;
    } cases[] = {{1.0f, true, 4}, {0.5f, true, 4}, {0.99f / 16383.0f, true, 0}, {0.0f, true, 0}, {1.0f, false, 0}};
    for (const auto& c : cases) {
        ufo->Init(nullptr, nullptr, c.voice ? &beep : nullptr, nullptr);
        ufo->m_Beam.beeps = 0;
        ufo->m_Beam.pulse.rate = 2.0f;
        ufo->m_Beam.beepVolume = c.volume;
        for (int i = 0; i < 100; ++i) ufo->UpdateBeamPulse(); // 2 s at 2 Hz
        EXPECT_EQ(ufo->m_Beam.beeps, c.beeps) << c.volume;
    }
}

TEST_F(Saucer, TheBeamIsAimedAndItsSheetBuiltEvenWithoutAProjector) {
    LogCapture log;
    // Every projector taken: the new UFO's beam goes without.
    std::vector<Projector*> taken;
    while (Projector* p = GrAllocProjector()) taken.push_back(p);
    auto* bare = new GSUFO;
    ASSERT_TRUE(world.AddMover(bare));
    EXPECT_TRUE(log.contains("[GSUFO::Init] No Projectors left \n"));
    EXPECT_EQ(bare->GetBeam().projector, nullptr);
    // The projectors go back as soon as the new UFO has missed out, so the pool is usable again
    // while its beam still has none.
    for (Projector* p : taken) GrFreeProjector(p);
    // Not aimed without a camera.
    bare->m_Beam.position = Vec3{0.0f, 20.0f, 0.0f};
    // At a distance factor of 0 the cone is 0.4 x 55 = 22 degrees, so the half angle checked below
    // is 11 degrees.
    bare->m_Beam.size = 55.0f;
    bare->m_Beam.distanceFactor = 0.0f;
    bare->AimBeam();
    EXPECT_FALSE(bare->GetBeam().aimed);
    Camera camera;
    // The camera stands level with the beam and looks along z. A sheet turned towards it spreads
    // along x, which is why the width below is a difference of x values.
    camera.SetPosition(Vec3{0.0f, 20.0f, -30.0f});
    camera.SetTarget(Vec3{0.0f, 20.0f, 0.0f});
    link.camera = &camera;
    bare->AimBeam();
    ASSERT_TRUE(bare->GetBeam().aimed);
    // The cone (0.4 x 55 degrees when centred) gives the sheet's width.
    const float tan11 = std::tan(11.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(bare->GetBeam().halfAngleTan, tan11, 1e-5f);
    PCMaterial::WorldVertex sheet[6];
    ASSERT_TRUE(bare->BuildBeamSheet(sheet));
    const float length = bare->GetBeam().length;
    EXPECT_NEAR(sheet[0].y, 20.0f, 1e-5f);
    EXPECT_NEAR(sheet[2].y, 20.0f - length, 1e-4f);
    EXPECT_NEAR(std::fabs(sheet[2].x - sheet[5].x), 2.0f * tan11 * length, 1e-3f) << "faces the camera";
    EXPECT_EQ(sheet[2].colour >> 24, 0x80u) << "the bottom is half transparent";
    EXPECT_EQ(sheet[0].colour >> 24, 0xFFu);
    bare->DrawBeam(); // no projector, no beam object: draws nothing, fails nothing
    // The camera is a local of this test, so the link must let go of it before the body ends.
    link.camera = nullptr;
}

TEST_F(Saucer, ABeamBelowOneHundredthDrawsNothing) {
    const Sprite2D image(nullptr, "BEAM_IMG");
    ufo->Init(&image, nullptr, nullptr, nullptr);
    Projector* p = ufo->GetBeam().projector;
    ASSERT_NE(p, nullptr);
    const struct {
        float size;
        bool drawn;
    } cases[] = {{0.0f, false}, {0.009f, false}, {0.01f, true}, {55.0f, true}};
    for (const auto& c : cases) {
        // Cleared before each draw, so a set flag can only come from the DrawBeam call of this
        // case.
        p->active = 0;
        ufo->m_Beam.size = c.size;
        ufo->m_Beam.distanceFactor = 0.5f;
        ufo->DrawBeam();
        EXPECT_EQ(p->active != 0, c.drawn) << c.size;
        if (c.drawn) {
            // At factor 0.5 the cone is 0.5 x 0.6 + 0.4 = 0.7 of the size: 38.5 degrees for a size
            // of 55. The scale runs from 0.4 when centred to 1 at a factor of 1. A size of exactly
            // 0.01 is still drawn.
            EXPECT_NEAR(p->fieldOfView, (0.5f * 0.6f + 0.4f) * c.size, 1e-4f);
            EXPECT_NEAR(p->farClip, 60.0f, 1e-6f);
        }
    }
    p->active = 0;
    // Looking straight down.
    EXPECT_NEAR(p->orientation[9], -1.0f, 1e-6f);
}

// ---- The rim lights -----------------------------------------------------------------------

TEST_F(Saucer, TheRimLightsChaseTwoAtATimeEveryQuarterSecond) {
    // The test owns the materials and the UFO holds bare pointers to them, so the pointers are
    // cleared again at the end.
    std::vector<std::unique_ptr<PCMaterial>> lights;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            lights.push_back(std::make_unique<PCMaterial>());
            ufo->m_Lights.lights[r][c] = lights.back().get();
        }
    }
    // Writes the lights as four groups of four digits, one group for each row, so a failed
    // comparison shows the whole pattern at once.
    auto lit = [this]() {
        std::string s;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) s += ufo->IsLightOn(r, c) ? '1' : '0';
            s += r < 3 ? "/" : "";
        }
        return s;
    };
    ufo->SetLightMode(GSUFO::LIGHTS_CHASE);
    EXPECT_EQ(lit(), "1000/1000/1000/1000") << "reset: the first light of every row";
    for (int i = 0; i < 12; ++i) ufo->StepLightChase(); // 0.24 s
    EXPECT_EQ(lit(), "1000/1000/1000/1000");
    ufo->StepLightChase(); // 0.26 s: step 0 of column 1
    EXPECT_EQ(lit(), "0100/1000/0100/1000");
    // Rows 0 and 2 move on first and rows 1 and 3 a quarter second later, so a column takes two
    // steps to change in full.
    for (int i = 0; i < 13; ++i) ufo->StepLightChase(); // 0.52 s: step 1 of column 1
    EXPECT_EQ(lit(), "0100/0100/0100/0100");
    // This is step 38, at 0.76 s. A timer restarted from 0 at each change would need 13 steps
    // every time and reach its third change only at step 39, so the excess over 0.25 s has to be
    // carried along.
    for (int i = 0; i < 12; ++i) ufo->StepLightChase(); // 0.76 s: column 2, step 0
    EXPECT_EQ(lit(), "0010/0100/0010/0100");
    // Switching by row, column and all, toggling, and the other modes.
    ufo->SetLightMode(GSUFO::LIGHTS_OUT);
    EXPECT_EQ(lit(), "0000/0000/0000/0000");
    // An index of -1 stands for all rows or all columns: first the whole of row 1, then column 3
    // in every row.
    ufo->SwitchLights(1, -1, true);
    ufo->SwitchLights(-1, 3, true);
    EXPECT_EQ(lit(), "0001/1111/0001/0001");
    ufo->ToggleLights(-1, -1);
    EXPECT_EQ(lit(), "1110/0000/1110/1110");
    ufo->SetLightMode(GSUFO::LIGHTS_ON);
    EXPECT_EQ(lit(), "1111/1111/1111/1111");
    for (int i = 0; i < 20; ++i) ufo->StepLightChase();
    EXPECT_EQ(lit(), "1111/1111/1111/1111") << "no chase outside mode 2";
    // Row 4 lies outside the four rows and reads as off instead of reaching past the table.
    EXPECT_FALSE(ufo->IsLightOn(4, 0));
    // A missing light is skipped.
    ufo->m_Lights.lights[2][2] = nullptr;
    ufo->SetLightMode(GSUFO::LIGHTS_CHASE);
    // 200 steps are 4 s or 16 changes. A full round takes 8, so the chase passes the missing light
    // in both rounds.
    for (int i = 0; i < 200; ++i) ufo->StepLightChase();
    // The materials are freed when this body ends, while the UFO belongs to the longer-lived
    // fixture. Each pointer is taken by reference so that the UFO's own table is cleared and not a
    // copy.
    for (auto& row : ufo->m_Lights.lights) {
        for (auto*& l : row) l = nullptr;
    }
}

} // namespace

} // namespace ufo_test
