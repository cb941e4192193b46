// The race car's four-wheel-drive controller, gearbox and clutch.

#include "vehicle/RaceCarDrivetrain.h"

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/CarChassis.h"
#include "vehicle/Engine.h"
#include "vehicle/RaceCarSteering.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRaceRpmToRadians = 0.10471976f;
constexpr float kRaceRadiansToRpm = 9.5492966f;

// The spin rates of an axle's first two tyres, summed.
float AxleSpinSum(const Axle* axle) {
    // A missing axle, wheel or tyre adds nothing. The result is a sum and not a mean;
    // GetDriveshaftSpeed does the halving.
    float sum = 0.0f;
    if (axle == nullptr) return sum;
    for (int32_t i = 0; i < 2 && i < Axle::MAX_WHEELS; ++i) {
        const Wheel* wheel = axle->m_Wheels[i];
        if (wheel && wheel->m_Tyre) sum += wheel->m_Tyre->m_SpinRate;
    }
    return sum;
}

// Rounds to the nearest millisecond, so a step of 1/60 s counts as 17 ms in the gearbox timers.
int32_t StepMs() { return static_cast<int32_t>(std::lround(g_StepTime * 1000.0f)); }

} // namespace

// ---- Four-wheel-drive controller -----------------------------------------------------------------

RaceCarI4wdController::RaceCarI4wdController() {
    SetTag("i4WD");
    SetPriority(PRIORITY);
    RaceCarI4wdController::Reset();
}

RaceCarI4wdController::RaceCarI4wdController(ScriptReader& reader) : RaceCarI4wdController() {
    ReadScript(reader);
    // Repeated after the scope so that the current share starts from the largest share just read.
    // The axle pointers are still null here, so ApplyBias changes nothing until Setup.
    RaceCarI4wdController::Reset();
}

void RaceCarI4wdController::ReadScript(ScriptReader& reader) {
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        DebugPrint("Expected { in RaceCarI4wdController, found %s.\n", reader.GetToken());
        // A word that is no part of the scope is read again as its first word.
        if (reader.HasToken()) reader.UngetToken();
    }
    // Negative starting values mark a bias the script did not give, because they fail the positive
    // test after the loop.
    float front = -1.0f, rear = -1.0f;
    bool maxGiven = false;
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("VEH-ERROR: RaceCarI4wdController: the script ends inside its scope\n");
            break;
        }
        if (reader.TokenIs("}")) break;
        if (reader.TokenIs("FRONT-BIAS")) {
            front = reader.ReadFloat();
        } else if (reader.TokenIs("REAR-BIAS")) {
            rear = reader.ReadFloat();
        } else if (reader.TokenIs("MAX-FORWARD-BIAS")) {
            m_MaxForwardBias = reader.ReadFloat();
            maxGiven = true;
        } else if (reader.TokenIs("MIN-FORWARD-BIAS")) {
            m_MinForwardBias = reader.ReadFloat();
        } else if (reader.TokenIs("TRANSFER-SCALE")) {
            m_TransferScale = reader.ReadFloat();
        } else if (reader.TokenIs("DRIFT-ANGLE-SCALE")) {
            m_DriftAngleScale = reader.ReadFloat();
        } else if (reader.TokenIs("DRIFT-RATE-SCALE")) {
            m_DriftRateScale = reader.ReadFloat();
        } else {
            // Reading goes on after an unknown word, so a number that follows it is reported as
            // unknown too.
            DebugPrint("Unexpected token in RaceCarI4wdController script: %s\n", reader.GetToken());
        }
    }
    // An explicit MAX-FORWARD-BIAS wins over the FRONT-BIAS and REAR-BIAS pair, whatever their
    // order in the scope.
    if (maxGiven) return;
    if (front > 0.001f && rear > 0.001f) {
        // Only the proportion counts: 35 and 65 give 0.35, and so do 7 and 13. If either is absent
        // or not positive, the share keeps its earlier value.
        m_MaxForwardBias = front / (front + rear);
    } else {
        DebugPrint("Error in RaceCarI4wdController script: you should specify positive values for both front and rear "
                   "bias.\n");
        DebugPrint(" e.g. FRONT-BIAS  35.0\n");
        DebugPrint("      REAR-BIAS   65.0\n");
    }
}

void RaceCarI4wdController::Setup() {
    ControllerComponent::Setup();
    m_CarChassis = ObjectCast<CarChassis>(GetChassis());
    if (m_CarChassis == nullptr) DebugPrint("VEH-ERROR: RaceCar i4WD controller is only designed to work on cars.\n");
    // Cleared first so that a repeated Setup cannot keep an axle from an earlier vehicle.
    m_FrontAxle = m_RearAxle = nullptr;
    if (VehicleMover* vehicle = GetVehicle()) {
        // The first two axles are sorted by the sign of their offset and not by their index; an
        // offset of 0 counts as front. If both fall on the same side, the later one takes the
        // place and the other pointer stays null.
        for (int32_t i = 0; i < 2 && i < vehicle->m_AxleCount; ++i) {
            Axle* axle = vehicle->m_Axles[i];
            if (axle == nullptr) continue;
            (axle->m_WheelBaseOffset >= 0.0f ? m_FrontAxle : m_RearAxle) = axle;
        }
    }
    // The first point at which the share can reach the axles, as the Reset calls in the
    // constructors ran without them.
    ApplyBias();
}

void RaceCarI4wdController::Reset() {
    ControllerComponent::Reset();
    m_ForwardBias = m_MaxForwardBias;
    ApplyBias();
}

void RaceCarI4wdController::ApplyBias() {
    // The two shares always add up to 1, and RaceCarClutch::DriveBiasTotal relies on that when it
    // returns 1.
    if (m_FrontAxle) m_FrontAxle->m_DriveBias = m_ForwardBias;
    if (m_RearAxle) m_RearAxle->m_DriveBias = 1.0f - m_ForwardBias;
}

float RaceCarI4wdController::BiasFor(float steer, float beta, float yawRate, float groundSpeed) {
    m_Acted = false;
    // A zero angle scale allows no yaw rate at any slip.
    const float a = std::clamp(m_DriftAngleScale != 0.0f ? beta / m_DriftAngleScale : 1.0f, -0.999999f, 0.999999f);
    // The allowed rate falls along an ellipse as the slip grows. With both scales at 1.3, a slip
    // angle of 0.78 gives a = 0.6 and an allowed rate of 0.8 * 1.3 = 1.04. The clamp above keeps
    // the root's argument positive.
    const float allowed = std::sqrt(1.0f - a * a) * m_DriftRateScale;
    // Nearly straight steering takes the largest front share, whatever the yaw rate, and leaves
    // m_Acted false.
    if (std::fabs(steer) < 0.1f) return m_MaxForwardBias;
    const float r = std::fabs(yawRate);
    // A positive transfer scale T blends the share over a band of yaw rates of width k, starting
    // at (1 - T) * k. With T = 0.5 and an allowed rate of 1, k is 1 and the band runs from 0.5 to
    // 1.5; at a rate of 1 the default shares give 0.01 + 0.34 * 0.5 = 0.18.
    if (m_TransferScale > 0.0f) {
        const float k = allowed * m_TransferScale * 2.0f;
        const float d = r + (m_TransferScale - 1.0f) * k;
        // Below a speed of 3 or below the band the least share holds. The test on k also protects
        // the division that follows.
        if (groundSpeed < 3.0f || d <= 0.0f || k <= 0.0f) return m_MinForwardBias;
        m_Acted = true;
        return m_MinForwardBias + (m_MaxForwardBias - m_MinForwardBias) * std::min(d / k, 1.0f);
    }
    // With a transfer scale of 0 or less, such as the default, the share jumps from least to
    // largest at the allowed rate, with no band between.
    if (r > allowed) {
        m_Acted = true;
        return m_MaxForwardBias;
    }
    return m_MinForwardBias;
}

void RaceCarI4wdController::Update() {
    m_Acted = false;
    const VehicleMover* vehicle = GetVehicle();
    // Without a car chassis or a vehicle, the last share stays on the axles.
    if (m_CarChassis == nullptr || vehicle == nullptr) return;
    m_ForwardBias =
        BiasFor(vehicle->m_Steer, m_CarChassis->m_RearSlipAngle, m_CarChassis->m_YawRate, m_CarChassis->m_GroundSpeed);
    ApplyBias();
}

float RaceCarI4wdController::GetDriveshaftSpeed() const {
    // Halved because each axle sum covers two tyres. With a front share of 0.35, a front sum of 80
    // and a rear sum of 100 give (65 + 28) * 0.5 = 46.5.
    return (AxleSpinSum(m_RearAxle) * (1.0f - m_ForwardBias) + AxleSpinSum(m_FrontAxle) * m_ForwardBias) * 0.5f;
}

// ---- Gearbox ----------------------------------------------------------------------------------------------

RaceCarGearbox::RaceCarGearbox() {
    SetPriority(PRIORITY);
    RaceCarGearbox::Reset();
}

RaceCarGearbox* RaceCarGearbox::Clone(const Gearbox& other) {
    // The caller receives the new gearbox by raw pointer. Its links to the other parts start null
    // and are filled by Setup.
    RaceCarGearbox* gearbox = new RaceCarGearbox;
    gearbox->CopyFrom(other);
    if (const RaceCarGearbox* race = ObjectCast<RaceCarGearbox>(&other)) {
        gearbox->m_SuggestedChangeUpRpm = race->m_SuggestedChangeUpRpm;
    }
    // Set after CopyFrom so that the race gearbox's own priority holds whatever the copy brought
    // with it.
    gearbox->SetPriority(PRIORITY);
    return gearbox;
}

void RaceCarGearbox::Reset() {
    Gearbox::Reset();
    m_ShiftTimer = 0.0f;
    m_ShiftState = 0;
    m_LastDownShiftStep = 0;
    // Gear changes stay refused from a reset until the next PreStep opens the lock.
    m_ShiftLocked = true;
    m_DelayCounter = 0;
    m_ChangeTimer = 0;
}

void RaceCarGearbox::Setup() {
    Gearbox::Setup();
    Chassis* chassis = GetChassis();
    // The parts are found by tag, and a link may be null: without the engine link the change
    // points fall back to plain engine speeds, and without a race clutch the slip update is left
    // out.
    m_EngineLink = ObjectCast<TractionControlEngine>(chassis ? chassis->FindComponent("ENG") : nullptr);
    m_SteeringLink = ObjectCast<RaceCarSteering>(chassis ? chassis->FindComponent("STEER") : nullptr);
    m_ClutchLink = ObjectCast<Clutch>(chassis ? chassis->FindComponent("CLTCH") : nullptr);
    m_CarChassisLink = ObjectCast<CarChassis>(chassis);
}

void RaceCarGearbox::PreStep() {
    // Opened at each step's start; AutomaticDecision closes it again while a change is still
    // running.
    m_ShiftLocked = false;
    Gearbox::PreStep();
}

bool RaceCarGearbox::ReadKeyword(ScriptReader& reader) {
    if (reader.TokenIs("SUGGESTED-CHANGEUP-RPM")) {
        m_SuggestedChangeUpRpm = reader.ReadFloat();
        return true;
    }
    return Gearbox::ReadKeyword(reader);
}

void RaceCarGearbox::ReadScript(ScriptReader& reader) { ReadWords(reader, "RaceCarGearbox"); }

bool RaceCarGearbox::ShiftUp() {
    if (m_ShiftLocked) return false;
    if (!Gearbox::ShiftUp()) return false;
    // The new gear alters the wheel-side engine speed, so the slip from the old gear no longer
    // holds and is worked out again at once.
    if (auto* clutch = ObjectCast<RaceCarClutch>(m_ClutchLink)) clutch->UpdateSlip();
    return true;
}

bool RaceCarGearbox::ShiftDown() {
    if (m_ShiftLocked) return false;
    if (!Gearbox::ShiftDown()) return false;
    if (auto* clutch = ObjectCast<RaceCarClutch>(m_ClutchLink)) clutch->UpdateSlip();
    // Noted only for a change that went through, so refused attempts do not lengthen the wait
    // before the next semi-automatic down request.
    m_LastDownShiftStep = g_GameTimeMs;
    return true;
}

void RaceCarGearbox::RefuseChange() {
    // A refused change runs the same course as a real one, from full progress at the down-change
    // rate, but the gear stays as it is.
    m_ChangeProgress = 1.0f;
    m_ChangeState = CHANGE_REFUSED;
    m_ChangeRate = m_DownChangeRate;
}

float RaceCarGearbox::ChangeUpRpm() const {
    const Engine* engine = Engine::Of(m_Vehicle);
    if (m_EngineLink) {
        float low = 0.0f, high = 0.0f;
        m_EngineLink->GetPowerBand(9, &low, &high);
        if (m_ActiveMode == MODE_AUTO && m_Vehicle && m_Vehicle->m_ControlMode == 1 && m_PlayerFlag) {
            // Changes up a little before the band's top: 60 percent of the band's width, at most
            // 500 rpm. A band from 6000 to 7000 gives 6500, and one from 6500 to 7000 gives 6700.
            return high - std::min(0.6f * (high - low), 500.0f);
        }
        return high;
    }
    // Without the engine link the point is 98 percent of the top speed, and 0 when there is no
    // engine either.
    return engine ? 0.98f * engine->TopRpm() : 0.0f;
}

void RaceCarGearbox::AutomaticDecision(int32_t stepMs) {
    // While a change runs the rules below are still worked through, but ShiftUp and ShiftDown
    // return false.
    m_ShiftLocked = m_ChangeProgress != 0.0f;
    const Engine* engine = Engine::Of(m_Vehicle);
    if (engine == nullptr) return;
    const float u = ChangeUpRpm();
    m_ChangeTimer = std::max(m_ChangeTimer - stepMs, 0);
    // Neutral and reverse are left only on the driver's request.
    if (m_Gear == NEUTRAL || m_Gear == REVERSE) return;
    const float rpm = engine->m_Rpm;
    const float speed = VehicleSpeed();
    // High engine speed alone is not enough. With u at 7000 the car must also be faster than
    // SpeedAtRpm gives for 5600, so an engine racing on spinning wheels does not by itself bring
    // an up-change.
    if (rpm > u && m_ActiveMode != MODE_SEMI && (speed > SpeedAtRpm(0.8f * u) || m_ChangeTimer >= 800)) {
        if (ShiftUp()) {
            m_ChangeTimer = 0;
            // Holds back the automatic down-change for 1200 ms, so that the gearbox does not hunt
            // between two gears.
            m_DelayCounter = UP_DELAY;
        }
        // Returns even when the up-change was refused, so one step never weighs both directions.
        return;
    }
    if (m_Gear < 2 || m_Gear > MAX_GEARS || m_ChangeTimer != 0) return;
    // A ratio of 0 for the lower gear would divide by zero in the next test.
    const float lower = Ratio(m_Gear - 1);
    if (lower == 0.0f) return;
    // The down-change point is scaled by the step between the gears. With u at 7000 and ratios of
    // 1.4 and 2.0, the engine must be under 5600 * 0.7 = 3920 rpm. The road speed and the delay
    // since the last up-change must agree as well.
    if (rpm < 0.8f * u * Ratio(m_Gear) / lower && speed < SpeedAtRpm(0.8f * u, m_Gear - 1) && m_DelayCounter <= 0) {
        if (ShiftDown()) m_ChangeTimer = 0;
    }
}

void RaceCarGearbox::SemiAutomaticDecision(int32_t stepMs) {
    // A running change blocks every decision, with one exception: a down request on race tyres
    // goes through.
    if (m_ChangeProgress != 0.0f && !(m_ShiftDownRequest && Chassis::GetRaceTyres())) return;
    const Engine* engine = Engine::Of(m_Vehicle);
    if (m_ShiftUpRequest) {
        if (m_EngineLink == nullptr) {
            ShiftUp();
        } else {
            float low = 0.0f, high = 0.0f;
            m_EngineLink->GetPowerBand(8, &low, &high);
            if (engine && engine->m_Rpm > low) {
                ShiftUp();
            } else {
                // An up request at too low an engine speed is withdrawn here, because Update
                // treats a request still standing after the decision as a change to be started.
                m_ShiftUpRequest = false;
            }
        }
        // Set for a withdrawn request too, so the automatic down-change waits in either case.
        m_DelayCounter = SEMI_UP_DELAY;
        return;
    }
    if (m_ShiftDownRequest) {
        // A down request stands only when the last down-change is long enough ago; the
        // gap runs from that change's own time.
        if (g_GameTimeMs - m_LastDownShiftStep > static_cast<uint32_t>(DOWN_GAP)) {
            if (m_Gear >= 2 && m_Gear <= MAX_GEARS) {
                ShiftDown();
            } else {
                // No gear lies below first for this rule, so the driver gets the refused change
                // instead.
                RefuseChange();
            }
            return;
        }
        // A request that comes too soon is dropped, and the automatic rule then still runs in this
        // step.
        m_ShiftDownRequest = false;
    }
    // In this mode the automatic rule can only change down, as its up-change test excludes
    // MODE_SEMI.
    AutomaticDecision(stepMs);
}

void RaceCarGearbox::ManualDecision() {
    // Requests are thrown away until a running change has about five rate steps left. At a rate of
    // 0.1 the bound is 0.5; at 0.25 the formula goes negative and the floor of 0.001 applies, so
    // the change must be all but over.
    if (m_ChangeProgress >= std::max(1.0f - 5.0f * m_ChangeRate, 0.001f)) {
        m_ShiftUpRequest = m_ShiftDownRequest = false;
        return;
    }
    if (m_ShiftUpRequest) {
        ShiftUp();
    } else if (m_ShiftDownRequest) {
        if (m_Gear >= 2 && m_Gear <= MAX_GEARS) {
            ShiftDown();
        } else {
            RefuseChange();
        }
    }
}

void RaceCarGearbox::Update() {
    const Engine* engine = Engine::Of(m_Vehicle);
    // With a stopped engine nothing is decided, and the requests and timers stay as they are.
    if (engine == nullptr || engine->m_Rpm == 0.0f) return;
    const int32_t stepMs = StepMs();
    m_ChangingUp = false;
    if (m_DelayCounter > 0) {
        m_DelayCounter -= stepMs;
        if (m_DelayCounter < 0) m_DelayCounter = 0;
    }
    const Chassis* chassis = GetChassis();
    // At low speed the wait is dropped, so that a car braking hard can change down at once.
    if (chassis && chassis->m_GroundSpeed < 10.0f) m_DelayCounter = 0;
    switch (m_ActiveMode) {
    case MODE_AUTO: AutomaticDecision(stepMs); break;
    case MODE_SEMI: SemiAutomaticDecision(stepMs); break;
    case MODE_MANUAL: ManualDecision(); break;
    default: break;
    }
    // A request still standing is a change the driver asked for: it takes its sound
    // state and rate here.
    const bool up = m_ShiftUpRequest;
    if (up || m_ShiftDownRequest) {
        // Runs only for requests that survived the decision above; those refused for timing or
        // engine speed were cleared there.
        NoteChangeStart();
        if (up) {
            m_ChangeRate = m_UpChangeRate;
            // A random time between 0.5 and 1.5 seconds, counted down by the step time below.
            m_ShiftTimer = 0.5f + RandNum::RandUnit() * (1.5f - 0.5f);
        } else {
            m_ChangeRate = m_DownChangeRate;
            m_ShiftTimer = 0.0f;
        }
    }
    // A change the automatic rule made keeps its rate and sound state; with no rate yet
    // (none since the reset) it takes its direction's, so that it runs out.
    if (m_ChangeProgress == 1.0f && !(m_ChangeRate > 0.0f)) m_ChangeRate = m_ChangingUp ? m_UpChangeRate : m_DownChangeRate;
    // Requests are used once.
    m_ShiftUpRequest = m_ShiftDownRequest = false;
    m_ShiftTimer = std::max(m_ShiftTimer - g_StepTime, 0.0f);
    // The pedal follows the change: fully in at progress 1 and released as it reaches 0.
    SetClutchPedal(m_ChangeProgress);
}

// ---- Clutch -------------------------------------------------------------------------------------------------

RaceCarClutch::RaceCarClutch() { SetPriority(PRIORITY); }

RaceCarClutch::RaceCarClutch(ScriptReader& reader) : RaceCarClutch() {
    ReadScript(reader);
    // Runs after the scope so that the reset sees the script's values; this class declares no
    // Reset of its own.
    GenericClutch::Reset();
}

void RaceCarClutch::ReadScript(ScriptReader& reader) {
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("VEH-WARN: Error in RaceCarClutch: the script ends inside its scope\n");
            return;
        }
        if (reader.TokenIs("}")) return;
        // The opening brace and the type word are passed over, so the reader may stand before or
        // after either.
        if (reader.TokenIs("{") || reader.TokenIs("RACE-CAR")) continue;
        if (reader.TokenIs("MAX-TORQUE-CAPACITY")) {
            const float scale = Chassis::GetTorqueScale();
            // The torque scale enters squared: a scale of 2 makes the capacity four times the
            // script's number.
            m_MaxTorque = reader.ReadFloat() * scale * scale;
        } else if (reader.TokenIs("CLUTCH-IN-SPEED")) {
            m_ClutchInSpeed = reader.ReadFloat();
        } else {
            DebugPrint("VEH-WARN: Error in RaceCarClutch: Unknown command = %s\n", reader.GetToken());
        }
    }
}

void RaceCarClutch::Setup() {
    GenericClutch::Setup();
    Chassis* chassis = GetChassis();
    m_EngineLink = ObjectCast<TractionControlEngine>(chassis ? chassis->FindComponent("ENG") : nullptr);
    m_I4wd = ObjectCast<RaceCarI4wdController>(chassis ? chassis->FindComponent("i4WD") : nullptr);
    const VehicleMover* vehicle = GetVehicle();
    // Taken by index, unlike in the four-wheel-drive controller, which sorts by offset. Distribute
    // treats both axles alike, so their order does not matter there.
    m_FrontAxle = vehicle && vehicle->m_AxleCount > 0 ? vehicle->m_Axles[0] : nullptr;
    m_RearAxle = vehicle && vehicle->m_AxleCount > 1 ? vehicle->m_Axles[1] : nullptr;
}

float RaceCarClutch::WheelSideRpm() {
    if (m_I4wd == nullptr) return GenericClutch::WheelSideRpm();
    Gearbox* gearbox = Gearbox::Of(m_Vehicle);
    if (gearbox == nullptr) return 0.0f;
    const float omega = m_I4wd->GetDriveshaftSpeed();
    // A side effect to keep in mind: each call, including one from UpdateSlip, writes the
    // gearbox's wheel speed. A final ratio of 0 stores 0 instead of dividing by it.
    gearbox->m_WheelSpeed = gearbox->m_FinalRatio != 0.0f ? omega / gearbox->m_FinalRatio : 0.0f;
    return gearbox->RatioOf(omega) * kRaceRadiansToRpm;
}

void RaceCarClutch::UpdateSlip() {
    const Engine* engine = Engine::Of(m_Vehicle);
    // Positive when the engine turns faster than the wheel side: 6000 against 5000 rpm gives 104.7
    // rad/s.
    m_SlipSpeed = engine ? (engine->m_Rpm - WheelSideRpm()) * kRaceRpmToRadians : 0.0f;
}

float RaceCarClutch::DriveBiasTotal() const { return m_I4wd ? 1.0f : GenericClutch::DriveBiasTotal(); }

void RaceCarClutch::LaunchPoint(float idle, float top, float throttleInput, float* launchRpm, float* lowRpm) const {
    if (m_EngineLink) {
        // Half throttle gives 5 and so band 6; the clamp keeps the choice between bands 5 and 9.
        // Only the lower ends are used. Without the engine link, an idle of 1000 and a top of 7000
        // give a launch point of 6100 and a low point of 2275.
        const int32_t n = std::clamp(static_cast<int32_t>(11.0f * throttleInput), 4, 8);
        float high = 0.0f;
        m_EngineLink->GetPowerBand(n + 1, launchRpm, &high);
        m_EngineLink->GetPowerBand(3, lowRpm, &high);
        return;
    }
    *launchRpm = idle + 0.85f * (top - idle);
    *lowRpm = idle + 0.25f * (*launchRpm - idle);
}

// The clutch may lock only while the wheels would turn the engine above idle; at exactly idle it
// may not.
bool RaceCarClutch::LockAllowed(float wheelRpm, float idle, float /*top*/) const { return wheelRpm > idle; }

void RaceCarClutch::Distribute(float torque, float dragTorque, float inertia) {
    if (m_I4wd == nullptr) {
        Clutch::Distribute(torque, dragTorque, inertia);
        return;
    }
    for (Axle* axle : {m_FrontAxle, m_RearAxle}) {
        // Either pointer may be null on a vehicle with fewer than two axles.
        if (axle == nullptr) continue;
        axle->AddDriveTorque(torque);
        axle->AddDifferentialTorques(dragTorque, inertia);
    }
}
