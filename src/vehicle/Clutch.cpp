// The clutch: the part base with its distribution of torque over the driven axles, and
// GenericClutch's step (stall and handbrake checks, take-up, slip torque, opening, lock,
// engine-speed integration).

#include "vehicle/Clutch.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/Brakes.h"
#include "vehicle/Chassis.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Couples the engine to the driven wheels once a step: it turns pedal, throttle, handbrake and
// gear-change state into an opening, from that a passing torque, and from the torque balance a new
// engine speed. The wheel torque then goes through the gearbox to the driven axles. PreStep clears
// m_Disengaged before the update walk, so the checks at the head of GenericClutch::Update must
// raise it again each step. Lock factor, last opening, launch flag and two past accelerations
// carry over between steps and shape the next result.
constexpr float kRpmToRadians = 0.10471976f;
constexpr float kRadiansToRpm = 9.5492964f;

} // namespace

// ---- Clutch ---------------------------------------------------------------------------------

Clutch::Clutch() {
    SetTag("CLTCH");
    SetPriority(PRIORITY);
    Clutch::Reset();
}

Clutch::~Clutch() {
    // A clutch already replaced on the vehicle must not clear its successor's pointer.
    if (m_Vehicle && m_Vehicle->m_Clutch == this) m_Vehicle->m_Clutch = nullptr;
}

Clutch* Clutch::Of(const VehicleMover* vehicle) {
    return vehicle ? ObjectCast<Clutch>(vehicle->m_Clutch) : nullptr;
}

void Clutch::Reset() {
    // Any pedal of 0.5 or more means fully open in GenericClutch::Update, so a reset clutch passes
    // no torque until the pedal is lowered.
    m_Pedal = 1.0f;
    m_Disengagement = m_LastDisengagement = 0.0f;
    m_Disengaged = false;
    m_DriveBiasSum = 0.0f;
}

void Clutch::Distribute(float torque, float dragTorque, float inertia) {
    // The sum is 0 after Reset and until Update fills it, so this test also guards the divisions.
    // The divisor is the bias sum, not the axle count: two axles of bias 1 get half the torque
    // each.
    if (m_Vehicle == nullptr || !(m_DriveBiasSum > 0.0f)) return;
    // Every driven axle gets the same share, whatever its own bias.
    for (Axle* axle : m_Vehicle->m_Axles) {
        if (axle == nullptr || !(axle->m_DriveBias > 0.0f)) continue;
        axle->AddDriveTorque(torque / m_DriveBiasSum);
        axle->AddDifferentialTorques(dragTorque / m_DriveBiasSum, inertia / m_DriveBiasSum);
    }
}

// ---- GenericClutch ------------------------------------------------------------------------------

GenericClutch::GenericClutch() {
    SetPriority(PRIORITY);
    m_MaxTorque = 250.0f;
    m_ClutchInSpeed = 10.0f;
    GenericClutch::Reset();
}

GenericClutch::GenericClutch(ScriptReader& reader) : GenericClutch() {
    ReadScript(reader);
    // Reset leaves the torque capacity and clutch-in speed alone, so the values just read survive
    // it.
    GenericClutch::Reset();
}

void GenericClutch::Reset() {
    Clutch::Reset();
    m_LockFactor = m_SlipSpeed = m_EngineAccel = m_EngineAccelPrev = m_ClutchTorque = 0.0f;
    // -1 stands for "no launch point": it lies below idle, so Update then opens the clutch for
    // pedal and gear change alone.
    m_LaunchRpm = -1.0f;
    m_LaunchSpeed = 100.0f;
    m_Launching = true;
}

void GenericClutch::ReadScript(ScriptReader& reader) {
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("VEH-WARN: Error in GenericClutch: the script ends inside its scope\n");
            return;
        }
        if (reader.TokenIs("}")) return;
        if (reader.TokenIs("{")) continue;
        if (reader.TokenIs("MAX-TORQUE-CAPACITY")) {
            const float scale = Chassis::GetTorqueScale();
            // The scale is taken when the script is read, so the physics type must be set before.
            // With a scale of 1.3, a scripted 250 becomes 422.5; the constructor's default is not
            // scaled.
            m_MaxTorque = reader.ReadFloat() * scale * scale;
        } else if (reader.TokenIs("CLUTCH-IN-SPEED")) {
            m_ClutchInSpeed = reader.ReadFloat();
        } else {
            DebugPrint("VEH-WARN: Error in GenericClutch: Unknown command = %s\n", reader.GetToken());
        }
    }
}

// Averages tyre spin per driven axle, then weights the axles by drive bias: means of 20 and 30
// with biases 1 and 3 give 27.5 rad/s, which the gearbox ratio carries to the engine side.
float GenericClutch::WheelSideRpm() {
    Gearbox* gearbox = Gearbox::Of(m_Vehicle);
    if (m_Vehicle == nullptr || gearbox == nullptr) return 0.0f;
    float weighted = 0.0f, biasSum = 0.0f;
    for (const Axle* axle : m_Vehicle->m_Axles) {
        if (axle == nullptr || !(axle->m_DriveBias > 0.0f)) continue;
        float spin = 0.0f;
        int32_t n = 0;
        for (const Wheel* wheel : axle->m_Wheels) {
            if (wheel && wheel->m_Tyre) {
                spin += wheel->m_Tyre->m_SpinRate;
                ++n;
            }
        }
        // An axle without tyres stays out of both sums, so it neither divides by zero nor pulls
        // the mean down.
        if (n == 0) continue;
        weighted += axle->m_DriveBias * spin / static_cast<float>(n);
        biasSum += axle->m_DriveBias;
    }
    const float omega = biasSum > 0.0f ? weighted / biasSum : 0.0f;
    // Torsen::SplitTorque multiplies this by the final ratio again to get the mean wheel spin
    // back.
    gearbox->m_WheelSpeed = gearbox->m_FinalRatio != 0.0f ? omega / gearbox->m_FinalRatio : 0.0f;
    return gearbox->RatioOf(omega) * kRadiansToRpm;
}

int32_t GenericClutch::HandbrakeAxles() const { return VehicleMover::MAX_AXLES; }

float GenericClutch::DriveBiasTotal() const {
    float sum = 0.0f;
    if (m_Vehicle == nullptr) return sum;
    for (const Axle* axle : m_Vehicle->m_Axles) {
        if (axle && axle->m_DriveBias > 0.0f) sum += axle->m_DriveBias;
    }
    return sum;
}

void GenericClutch::LaunchPoint(float idle, float top, float /*throttleInput*/, float* launchRpm, float* lowRpm) const {
    // Idle 1000 and top 7000 give a launch rpm of 1600 and a low rpm of 1030.
    const float e = idle + 0.1f * (top - idle);
    *launchRpm = e;
    *lowRpm = idle + 0.05f * (e - idle);
}

float GenericClutch::TakeUp(float engineTorque, float rpm) const {
    // With no torque across the clutch (no slip) it stays fully open.
    const float u = m_ClutchTorque != 0.0f ? 1.0f - engineTorque / m_ClutchTorque : 1.0f;
    // The unscaled opening passes just the engine's torque: 120 against a clutch torque of 300
    // gives 0.6. The factor steers the engine towards the launch rpm. At 1520 against 1600 the
    // spread is 0.5 and the opening grows to 0.75, so the engine gains speed; at 1680 it shrinks
    // to 0.5 and the engine is held back. Update must call this while m_ClutchTorque still holds
    // the full slip torque, before the opening reduces it.
    const float k = rpm <= m_LaunchRpm ? 1.5f : 0.6666667f;
    const float spread = m_LaunchRpm != 0.0f ? std::fabs(m_LaunchRpm - rpm) / (0.1f * m_LaunchRpm) : 0.0f;
    return std::min(u * (1.0f + (k - 1.0f) * spread), 1.0f);
}

void GenericClutch::Update() {
    VehicleMover* vehicle = m_Vehicle;
    if (vehicle == nullptr) return;
    Engine* engine = Engine::Of(vehicle);
    Gearbox* gearbox = Gearbox::Of(vehicle);
    const float idle = engine ? engine->IdleRpm() : 0.0f;
    const float top = engine ? engine->TopRpm() : 0.0f;
    const float throttleInput = vehicle->m_Throttle;

    // 1. Stall and handbrake checks.
    if (vehicle->m_Handbrake > 0.01f) {
        const Brakes* brakes = Brakes::Of(vehicle);
        const int32_t axles = std::min(HandbrakeAxles(), VehicleMover::MAX_AXLES);
        for (int32_t i = 0; i < axles && !m_Disengaged; ++i) {
            const Axle* axle = vehicle->m_Axles[i];
            if (axle && axle->m_DriveBias != 0.0f && brakes && brakes->IsRearBrakedAxle(axle)) m_Disengaged = true;
        }
    }
    if (vehicle->m_ControlMode == 3 || vehicle->m_ControlMode == 9) m_Disengaged = true;
    if (engine) {
        if (vehicle->m_Speed < m_ClutchInSpeed) {
            if (engine->m_Rpm < 1.5f * idle) {
                m_Disengaged = true;
            } else if (engine->m_ThrottleValue < 0.1f) {
                // A pedal of 0.1 gives an opening of at least 0.2, which also keeps the clutch
                // from locking.
                m_Pedal = std::max(m_Pedal, 0.1f);
            }
        }
        if (engine->m_Rpm < idle && throttleInput > 0.1f) {
            engine->m_Rpm = idle;
            m_Disengaged = true;
        }
    }

    // 2. Drive shares and the slip.
    m_DriveBiasSum = DriveBiasTotal();
    // Read once, before the engine speed changes: slip, lock test and the locked engine speed must
    // all use the same value.
    const float w = WheelSideRpm();
    m_SlipSpeed = engine ? (engine->m_Rpm - w) * kRpmToRadians : 0.0f;

    // 3. Open unless the engine runs.
    m_Disengagement = 1.0f;
    m_ClutchTorque = 0.0f;
    if (engine == nullptr || engine->m_Rpm == 0.0f) {
        // The early return skips the last step below, so the opening is carried over here.
        m_LastDisengagement = m_Disengagement;
        return;
    }
    const float rpm = engine->m_Rpm;
    const float throttle = engine->m_ThrottleValue;

    // 4. The engine's torque.
    const float te = engine->OutputTorque(throttle);

    // 5. The launch's take-up point.
    float low = idle;
    // The launch rpm is worked out afresh each step; the branches below cancel it with -1 where no
    // launch applies.
    LaunchPoint(idle, top, throttleInput, &m_LaunchRpm, &low);
    m_LaunchSpeed = gearbox ? gearbox->SpeedAtRpm(low) : FLT_MAX;
    const Chassis* chassis = GetChassis();
    const float groundSpeed = chassis ? chassis->m_GroundSpeed : 0.0f;
    const int32_t gear = gearbox ? gearbox->m_Gear : 0;
    if (m_Disengaged || throttleInput < 0.1f) {
        m_LaunchRpm = -1.0f;
        m_Launching = false;
    } else if (gearbox && gearbox->m_ActiveMode != Gearbox::MODE_MANUAL && gear >= 2 && gear <= Gearbox::MAX_GEARS) {
        m_LaunchRpm = -1.0f;
        m_Launching = true;
    } else if (std::fabs(m_LaunchSpeed) > groundSpeed) {
        m_Launching = false;
    } else {
        m_Launching = true;
        // The launch ends once the clutch has locked or the slip is under 250 rad/s, about 2390
        // rpm.
        if (m_LockFactor > 0.1f || std::fabs(m_SlipSpeed) < 250.0f) m_LaunchRpm = -1.0f;
    }

    // 6. Capacity.
    float cap = 0.1f * m_MaxTorque + 0.9f * m_MaxTorque * throttle;
    const Engine* listed = ObjectCast<Engine>(chassis ? chassis->FindComponent("ENG") : nullptr);
    cap = listed ? std::min(cap, 3.0f * listed->m_PeakTorque) : std::min(cap, 450.0f);
    // Capacity stays above the engine's torque, even at closed throttle where it starts from a
    // tenth of the maximum.
    const float limit = std::max(cap, 1.1f * te);

    // 7. Slip torque.
    const float s = 0.1f * m_SlipSpeed / (1.0f + 0.1f * std::fabs(m_SlipSpeed));
    // The slip curve keeps its sign and stays below 1 in size: a slip of 10 rad/s gives 0.5 of the
    // limit, 100 gives 0.91.
    const float x = s * limit;
    m_ClutchTorque = x > 0.0f ? std::max(1.5f * te, x) : std::min(1.5f * te, x);

    // 8. Opening, from the pedal and the gear change.
    const float q = 2.0f * std::min(m_Pedal, 0.5f);
    const float c = gearbox ? gearbox->m_ChangeProgress : 0.0f;
    if (c > 0.99f || q > 0.99f) m_Launching = false;
    float d;
    // This also keeps the division further down from meeting a launch rpm equal to idle.
    if (m_LaunchRpm <= idle) {
        d = 0.0f;
    } else {
        if (rpm > m_LaunchRpm) m_Launching = true;
        if (m_Launching) {
            if (rpm >= m_LaunchRpm || (rpm > m_LaunchRpm - 500.0f && m_LastDisengagement == 0.0f)) {
                d = throttleInput >= 0.9f ? 0.0f : TakeUp(te, rpm);
            } else {
                d = TakeUp(te, rpm);
            }
        } else {
            const float base = std::max(1.0f - 0.7f * (rpm - idle) / (m_LaunchRpm - idle), 0.0f);
            // With idle 1000, launch 1600 and rpm 1300 the base is 0.65, so full throttle opens to
            // 0.81. At zero throttle the exponent is 0 and the clutch stays fully open.
            d = std::pow(base, 0.5f * throttle);
        }
    }
    m_Disengagement = std::max({d, c, q});
    if (m_Disengaged) m_Disengagement = 1.0f;

    // 9. Lock, with hysteresis.
    if (m_Disengagement > 0.1f) {
        // Locking starts under 20 rad/s of slip, but a locked clutch holds at larger slip until it
        // opens past 0.1 or LockAllowed refuses.
        m_LockFactor = 0.0f;
    } else if (std::fabs(m_SlipSpeed) < 20.0f || m_LockFactor > 0.1f) {
        m_LockFactor = LockAllowed(w, idle, top) ? 1.0f : 0.0f;
    } else {
        m_LockFactor = 0.0f;
    }

    // 10. The torque that passes.
    m_ClutchTorque *= 1.0f - m_Disengagement;
    const float bound = std::max(m_MaxTorque, 1.1f * te);
    m_ClutchTorque = std::clamp(m_ClutchTorque, -std::fabs(bound), std::fabs(bound));
    // A locked clutch passes exactly the engine's torque; otherwise the bounded slip torque
    // stands.
    m_ClutchTorque = (1.0f - m_LockFactor) * m_ClutchTorque + m_LockFactor * te;

    // 11. The engine's speed.
    const float f = std::clamp((std::min(rpm, 5.0f * idle) - idle) / (4.0f * idle), 0.0f, 1.0f);
    const float a = 1.0f + (f - 1.0f) * throttle;
    const float b = 0.5f - 0.35f * a;
    const float cc = 0.4f - 0.1f * a;
    const float inertia = engine->m_FlyWheelInertia;
    const float torqueTerm = inertia > 0.0f ? b * (te - m_ClutchTorque) / inertia : 0.0f;
    // The three weights add up to 1 and smooth the acceleration over two past steps. At idle and
    // full throttle they are 0.5, 0.4 and 0.1; at closed throttle 0.15, 0.3 and 0.55.
    const float acc = torqueTerm + cc * m_EngineAccel + (1.0f - b - cc) * m_EngineAccelPrev;
    if (m_LockFactor == 1.0f) {
        engine->m_Rpm = w;
    } else {
        // The last two factors turn rad/s into rpm: 60 / (2 pi).
        engine->m_Rpm += g_StepTime * acc * 60.0f * 0.15915494f;
    }
    // A running engine never turns backwards or stops through the integration (an
    // engine stops only through Stop); at most the top speed plus 300.
    engine->m_Rpm = std::clamp(engine->m_Rpm, 1.0f, top + 300.0f);
    // The older value must be shifted before the newer one is overwritten.
    m_EngineAccelPrev = m_EngineAccel;
    m_EngineAccel = acc;

    // 12. Through the gearbox to the driven axles.
    if (gearbox) {
        gearbox->m_WheelTorque = gearbox->TransmitTorque(vehicle, m_ClutchTorque, engine);
        Distribute(gearbox->m_WheelTorque, gearbox->m_DragTorque, gearbox->m_Inertia);
    }

    // 13.
    m_LastDisengagement = m_Disengagement;
}
