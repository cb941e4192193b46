// The engines: the scope, the torque curve, the throttle, the step, the peak scan, the
// truck engine's push and drag, and the traction-control engine's watch, stutter and
// power bands.

#include "vehicle/Engine.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/Chassis.h"
#include "vehicle/Clutch.h"
#include "vehicle/Gearbox.h"
#include "vehicle/RaceCarDrivetrain.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleEffects.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kNewtonMetresToPoundFeet = 0.737562358f;
// Pound-feet times rpm times this factor gives horsepower, so 400 lb-ft at 5252 rpm is 400 hp.
constexpr float kPowerFactor = 0.00019040366f; // 1 / 5252

float TorqueScale() { return Chassis::GetTorqueScale(); }

} // namespace

// ---- Construction -----------------------------------------------------------------------------

Engine::Engine() {
    SetTag("ENG");
    SetPriority(PRIORITY);
    // Inside a constructor the call can't reach a derived Reset, so a derived engine with state of
    // its own must reset it itself, as TractionControlEngine does.
    Engine::Reset();
}

Engine::Engine(ScriptReader& reader, VehicleMover* vehicle) : Engine() {
    // The owner has to be set before the scope is read, because ReadScript offers unknown words to
    // the vehicle's engine effects. During this constructor ReadKeyword resolves to the base
    // version, which is why the derived engines call ReadScript from their own constructor bodies.
    SetOwner(vehicle ? vehicle->m_Chassis : nullptr, vehicle);
    ReadScript(reader);
}

Engine::~Engine() {
    // The slot is cleared only if it still points here, so deleting an engine that has already
    // been replaced leaves its successor in place.
    if (m_Vehicle && m_Vehicle->m_Engine == this) m_Vehicle->m_Engine = nullptr;
}

// The result is a plain Engine whatever kind `other` is, and it has no owner from here: CopyFrom
// carries over neither vehicle nor chassis.
Engine* Engine::Clone(const Engine& other) {
    Engine* engine = new Engine;
    engine->CopyFrom(other);
    return engine;
}

// Running state is copied along with the tuning, so a copy of a turning engine is itself turning
// at the same rpm. A new field in the class has to be added here by hand.
void Engine::CopyFrom(const Engine& other) {
    m_HasNos = other.m_HasNos;
    m_NosActive = other.m_NosActive;
    m_NosStrength = other.m_NosStrength;
    std::copy(std::begin(other.m_NosAmount), std::end(other.m_NosAmount), m_NosAmount);
    m_NosFactor = other.m_NosFactor;
    m_NosRpm = other.m_NosRpm;
    m_TorqueTable.Assign(other.m_TorqueTable);
    m_Rpm = other.m_Rpm;
    m_Efficiency = other.m_Efficiency;
    m_LimiterRange = other.m_LimiterRange;
    m_FrictionTorque = other.m_FrictionTorque;
    m_ThrottleValue = other.m_ThrottleValue;
    m_LimiterOn = other.m_LimiterOn;
    m_PeakPower = other.m_PeakPower;
    m_PeakTorque = other.m_PeakTorque;
    m_FlyWheelInertia = other.m_FlyWheelInertia;
    m_Friction1 = other.m_Friction1;
    m_Friction2 = other.m_Friction2;
    m_Response = other.m_Response;
}

Engine* Engine::Of(const VehicleMover* vehicle) {
    return vehicle ? ObjectCast<Engine>(vehicle->m_Engine) : nullptr;
}

// ---- The scope ------------------------------------------------------------------------------------

bool Engine::ReadKeyword(ScriptReader& reader) {
    if (reader.TokenIs("NAME")) {
        // The name is read and dropped; left in place, it would be taken as the next keyword and
        // end the scope.
        reader.NextToken();
    } else if (reader.TokenIs("EFFICIENCY")) {
        // The order of lines matters: points read before this one were stored with the earlier
        // efficiency, 1.0 by default. With 0.9 in force and a torque scale of 1, a point of 500 is
        // stored as 500 * 0.81 = 405.
        m_Efficiency = reader.ReadFloat();
    } else if (reader.TokenIs("RPM-TORQUE")) {
        const float rpm = reader.ReadFloat();
        const float torque = reader.ReadFloat();
        const float scale = TorqueScale();
        // The efficiency in force when the line is read scales the point (squared).
        m_TorqueTable.AddPoint(rpm, torque * scale * scale * m_Efficiency * m_Efficiency);
    } else if (reader.TokenIs("FRICTION1")) {
        m_Friction1 = reader.ReadFloat();
    } else if (reader.TokenIs("FRICTION2")) {
        m_Friction2 = reader.ReadFloat();
    } else if (reader.TokenIs("RESPONSE")) {
        reader.NextToken();
        if (reader.TokenIs("LINEAR")) {
            m_Response = RESPONSE_LINEAR;
        } else if (reader.TokenIs("SQUARED")) {
            m_Response = RESPONSE_SQUARED;
        } else {
            DebugPrint("VEH-ERROR: Engine: Unknown response type (%s)\n", reader.GetToken());
        }
    } else if (reader.TokenIs("NOS")) {
        // The script gives strength, rpm and amount in that order, and the single amount fills all
        // three slots.
        const float a = reader.ReadFloat();
        const float b = reader.ReadFloat();
        const float c = reader.ReadFloat();
        m_HasNos = true;
        m_NosActive = false;
        m_NosStrength = a;
        m_NosRpm = b;
        m_NosAmount[0] = m_NosAmount[1] = m_NosAmount[2] = c;
        m_NosFactor = 1.0f;
    } else if (reader.TokenIs("FLY-WHEEL-INERTIA")) {
        m_FlyWheelInertia = reader.ReadFloat() * TorqueScale();
    } else if (reader.TokenIs("{")) {
        // The scope's opening.
    } else {
        // The token stays current on a refusal, so the caller can still offer it to another
        // reader.
        return false;
    }
    return true;
}

// ReadKeyword is virtual, so a derived engine sees each word before the base does. The closing "}"
// is consumed here, and the reader is left standing on it.
void Engine::ReadScript(ScriptReader& reader) {
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("VEH-ERROR: Unknown token in Engine scope (end of script)\n");
            reader.Error("Engine: Unknown Command.");
            return;
        }
        if (reader.TokenIs("}")) return;
        if (ReadKeyword(reader)) continue;
        // Effect keywords may stand in the engine's scope once ENGINE-EFFECTS was read.
        if (m_Vehicle && m_Vehicle->m_EngineEffects && m_Vehicle->m_EngineEffects->ReadKeyword(reader)) continue;
        // Any other word ends the scope; its rest is skipped, so that none of its words
        // reach the vehicle's reader.
        DebugPrint("VEH-ERROR: Unknown token in Engine scope (%s)\n", reader.GetToken());
        reader.Error("Engine: Unknown Command.");
        reader.SkipScope(0);
        return;
    }
}

// ---- Reset, set-up, step ----------------------------------------------------------------------------

void Engine::Reset() {
    m_Rpm = m_ThrottleValue = m_FrictionTorque = 0.0f;
    m_NosActive = false;
    m_LimiterOn = false;
}

// Samples the curve at each whole rpm from idle up to, but not including, the top speed. With an
// empty table, or no whole rpm between the two, the default peaks stay.
void Engine::Setup() {
    VehicleComponent::Setup();
    if (m_TorqueTable.IsEmpty()) return;
    const int32_t idle = static_cast<int32_t>(IdleRpm());
    const int32_t top = static_cast<int32_t>(TopRpm());
    bool found = false;
    for (int32_t rpm = idle; rpm < top; ++rpm) {
        const float t = m_TorqueTable.Evaluate(static_cast<float>(rpm)) * m_Efficiency * kNewtonMetresToPoundFeet;
        const float p = kPowerFactor * static_cast<float>(rpm) * t;
        // The first sample replaces the stored peak even when it is lower; otherwise the default
        // of 150 would hide the figures of a weaker engine.
        if (!found || p > m_PeakPower) m_PeakPower = p;
        if (!found || t > m_PeakTorque) m_PeakTorque = t;
        found = true;
    }
}

float Engine::ThrottleInput() const { return m_Vehicle ? m_Vehicle->m_Throttle : 0.0f; }

void Engine::UpdateThrottle() {
    const float input = ThrottleInput();
    // With the squared response, half pedal (0.5) gives a throttle of 0.25.
    m_ThrottleValue = m_Response == RESPONSE_SQUARED ? input * input : input;
    // A stopped engine (rpm exactly 0) is left out, so the 0.18 minimum can't turn it over;
    // starting is left to Start.
    if (m_Rpm > 0.0f && m_Rpm < IdleRpm()) {
        m_ThrottleValue = std::max(m_ThrottleValue, 0.18f);
        if (Clutch* clutch = Clutch::Of(m_Vehicle)) clutch->m_Disengaged = true;
    }
}

void Engine::Update() {
    // This tests the throttle left by the last UpdateThrottle, since the new one is worked out
    // just below. A stopped engine therefore starts on the step after the pedal is first seen.
    if (m_Rpm == 0.0f && m_ThrottleValue > 0.001f) Start();
    UpdateThrottle();
    // Below idle there is no friction to work against the minimum throttle. Above it, 20 for
    // FRICTION1 and 0.01 for FRICTION2 give 50 at 3000 rpm.
    m_FrictionTorque = m_Rpm < IdleRpm() ? 0.0f : m_Friction1 + m_Friction2 * m_Rpm;
    // During a gear change the friction eases with the throttle.
    const Gearbox* gearbox = Gearbox::Of(m_Vehicle);
    // Full throttle removes the friction entirely during the change, and a throttle of 0.25 leaves
    // three quarters of it.
    if (m_Rpm < TopRpm() && gearbox && gearbox->m_ChangeProgress < gearbox->m_ChangeRate) {
        m_FrictionTorque *= 1.0f - m_ThrottleValue;
    }
}

void Engine::Start() {
    if (m_Rpm != 0.0f) return;
    if (m_Vehicle && m_Vehicle->m_EngineEffects) m_Vehicle->m_EngineEffects->PlayStart();
    if (Gearbox* gearbox = Gearbox::Of(m_Vehicle)) {
        if (gearbox->IsChanging()) gearbox->CompleteChange();
    }
    m_Rpm = IdleRpm();
}

float Engine::TorqueAt(float rpm) const {
    // The test is on the engine's own speed, not on the argument, so a stopped engine reports 0
    // for whatever rpm is asked about.
    if (m_Rpm == 0.0f || m_TorqueTable.IsEmpty()) return 0.0f;
    const float idle = IdleRpm();
    const float top = TopRpm();
    if (rpm < idle) return m_TorqueTable.Evaluate(idle);
    if (rpm < top) return m_TorqueTable.Evaluate(rpm);
    if (rpm < top + m_LimiterRange && m_LimiterRange > 0.0f) {
        // The limiter band: 0 at the top speed, rising to the top torque at its end.
        return m_TorqueTable.Evaluate(top) * (rpm - top) / m_LimiterRange;
    }
    return 0.0f;
}

float Engine::OutputTorque(float t) {
    // The flag comes on only in the last tenth of the limiter band: with a top speed of 6000 and a
    // range of 300, above 6270 rpm.
    m_LimiterOn = m_Rpm > TopRpm() + 0.9f * m_LimiterRange;
    // The throttle blends drive against friction: a curve torque of 400 with friction 50 gives 175
    // at half throttle and -50 at none, which is the engine's own braking.
    return TorqueAt(m_Rpm) * t - (1.0f - t) * m_FrictionTorque;
}

float Engine::GetSpeedAtMaxRpm() const {
    const Gearbox* gearbox = Gearbox::Of(m_Vehicle);
    if (gearbox == nullptr) return 0.0f;
    return gearbox->SpeedAtRpm(TopRpm(), gearbox->m_GearCount);
}

// ---- Truck engine ---------------------------------------------------------------------------------------

TruckEngine::TruckEngine(ScriptReader& reader, VehicleMover* vehicle) {
    SetOwner(vehicle ? vehicle->m_Chassis : nullptr, vehicle);
    ReadScript(reader);
}

void TruckEngine::Reset() {
    Engine::Reset();
    m_Boost = 0.0f;
}

// Both links stay null unless the chassis is a truck and the gearbox is a TruckGearbox, and
// TrailerPush then returns 0. They are cached, so Setup must run again after either part is
// exchanged.
void TruckEngine::Setup() {
    Chassis* chassis = GetChassis();
    m_TruckChassis = chassis && chassis->IsTruck() ? chassis : nullptr;
    m_TruckGearbox = ObjectCast<TruckGearbox>(m_Vehicle ? m_Vehicle->m_Gearbox : nullptr);
    Engine::Setup();
}

void TruckEngine::UpdateThrottle() {
    // The base goes first so that the cuts below can override even its 0.18 minimum under idle
    // speed.
    Engine::UpdateThrottle();
    const Gearbox* gearbox = Gearbox::Of(m_Vehicle);
    if (gearbox == nullptr) return;
    if (gearbox->m_ChangeProgress > 0.35f) m_ThrottleValue = 0.0f;
    const Chassis* chassis = GetChassis();
    if (gearbox->m_Gear == Gearbox::REVERSE && chassis && chassis->m_GroundSpeed > 10.0f) m_ThrottleValue = 0.0f;
}

float TruckEngine::TrailerPush(float traction, float fade) const {
    VehicleMover* truck = m_Vehicle;
    if (truck == nullptr || m_TruckChassis == nullptr || m_TruckGearbox == nullptr) return 0.0f;
    if (m_TruckGearbox->m_Gear == Gearbox::REVERSE) return 0.0f;
    const VehicleMover* trailer = nullptr;
    truck->ForEachJoined([&trailer](VehicleMover* other) {
        if (other->m_Chassis && other->m_Chassis->IsTrailer()) {
            trailer = other;
            return false;
        }
        return true;
    });
    if (trailer == nullptr) return 0.0f;
    const Matrix4& a = truck->GetMatrix();
    const Matrix4& b = trailer->GetMatrix();
    // Elements 8 to 10 are the forward axes, so for unit axes this is the cosine of the angle
    // between truck and trailer.
    const float dot = a.m[8] * b.m[8] + a.m[9] * b.m[9] + a.m[10] * b.m[10];
    // The eighth power drops quickly with the angle: 1 when in line, about 0.43 at a cosine of
    // 0.9. The limit also matters for a trailer facing backwards, since an even power would turn
    // -1 into a full push.
    const float align = dot > 0.4f ? std::pow(dot, 8.0f) : 0.0f;
    return truck->m_Throttle * traction * align * 15.0f * fade;
}

void TruckEngine::Update() {
    VehicleMover* truck = m_Vehicle;
    if (truck) {
        float traction = 0.0f;
        truck->ForEachWheel([&traction](Wheel* wheel) {
            // Only forward tyre forces are summed, so a braking wheel doesn't reduce the push.
            if (wheel->m_Tyre && wheel->m_Tyre->m_LastForceLong > 0.0f) traction += wheel->m_Tyre->m_LastForceLong;
        });
        // A boost outside 0 to 1 counts as none rather than being clamped. It is cleared at once,
        // so whoever sets it must do so again for each step.
        const float b = m_Boost >= 0.0f && m_Boost <= 1.0f ? m_Boost : 0.0f;
        m_Boost = 0.0f;
        const Chassis* chassis = GetChassis();
        const float groundSpeed = chassis ? chassis->m_GroundSpeed : 0.0f;
        // y reaches 1 at the speed where the push has died away. Without boost that is 50 m/s at
        // health 100 and 20 m/s at health 0; a full boost at health 100 moves it to 125 m/s.
        const float y = (((-0.012f * b + 0.02f) - 0.05f) * truck->m_Health * 0.01f + 0.05f) * groundSpeed;
        // The push builds up over the first 5 m/s and then falls with the square of y: at 25 m/s,
        // full health and no boost, y is 0.5 and the fade 0.75.
        const float fade = std::min(0.2f * groundSpeed, 1.0f) * (1.0f - std::min(y * y, 1.0f));
        m_LastPush = TrailerPush(traction, fade);
        m_LastDrag = 0.0f;
        // A body at rest gets neither force, though m_LastPush still holds the value worked out
        // for it.
        if (!truck->m_AtRest) {
            const Matrix4& m = truck->GetMatrix();
            Vec3 forward{m.m[8], m.m[9], m.m[10]};
            const float length = forward.Length();
            if (length > 0.0f) forward = forward * (1.0f / length);
            truck->AddForce(forward * m_LastPush);
            // Only a truck rolling forward faster than 5 is dragged. The fourth power keeps the
            // drag to a nearly closed throttle: about 27000 at none, about 1700 at half, and next
            // to nothing at full.
            if (chassis && chassis->m_LocalVelocity.z > 5.0f) {
                // Engine braking on a lifted throttle.
                m_LastDrag = -27000.0f * std::pow(1.00001f - truck->m_Throttle, 4.0f);
                truck->AddForce(forward * m_LastDrag);
            }
        }
    }
    // The base step calls the truck's own UpdateThrottle. The push and drag above use the driver's
    // raw input, so its cuts don't affect them.
    Engine::Update();
}

// ---- Traction-control engine ------------------------------------------------------------------------------

TractionControlEngine::TractionControlEngine() {
    SetPriority(PRIORITY);
    ResetBands();
    TractionControlEngine::Reset();
}

TractionControlEngine::TractionControlEngine(ScriptReader& reader, VehicleMover* vehicle) : TractionControlEngine() {
    SetOwner(vehicle ? vehicle->m_Chassis : nullptr, vehicle);
    ReadScript(reader);
    // The constructor it delegates to set the bands while the table was still empty, so they are
    // set again now that the scope has filled it.
    ResetBands();
}

void TractionControlEngine::Reset() {
    Engine::Reset();
    // The seed restarts from a fixed value, so the stutter follows the same sequence after each
    // reset.
    m_StutterSeed = 99;
    m_StutterCountdown = m_StutterLength = 0;
    m_LastOutput = m_LastStutterOutput = 0.0f;
    m_TorqueMultiplier = 1.0f;
    m_TorqueOffset = 0.0f;
    m_TcActed = false;
    m_ThrottleCap = 0.0f;
}

void TractionControlEngine::ResetBands() {
    // Every band starts as the whole rpm range, which is what remains if Setup returns before its
    // scan.
    for (auto& band : m_PowerBands) {
        band[0] = IdleRpm();
        band[1] = TopRpm();
    }
}

bool TractionControlEngine::ReadKeyword(ScriptReader& reader) {
    // Strength 0 makes TractionThrottle a plain pass-through, and health effect 0 keeps
    // OutputTorque from calling the stutter at all.
    if (reader.TokenIs("TRACTION-CONTROL-STRENGTH")) {
        m_TcStrength = reader.ReadFloat();
        return true;
    }
    if (reader.TokenIs("ENGINE-HEALTH-EFFECT")) {
        m_HealthEffect = reader.ReadFloat();
        return true;
    }
    if (reader.TokenIs("{")) return true;
    return Engine::ReadKeyword(reader);
}

void TractionControlEngine::Setup() {
    Chassis* chassis = GetChassis();
    m_GearboxLink = ObjectCast<Gearbox>(chassis ? chassis->FindComponent("GRBX") : nullptr);
    m_RaceChassis = chassis && chassis->IsRaceCar() ? chassis : nullptr;
    m_RaceClutch = ObjectCast<RaceCarClutch>(chassis ? chassis->FindComponent("CLTCH") : nullptr);
    Engine::Setup();
    ResetBands();
    if (m_TorqueTable.IsEmpty()) return;
    const int32_t idle = static_cast<int32_t>(IdleRpm());
    const int32_t top = static_cast<int32_t>(TopRpm());
    const float divisor = m_Efficiency * 1.356f;
    // A zero efficiency would divide by zero in the scan. Any positive divisor cancels out,
    // because each power is only compared with a share of the peak.
    if (divisor == 0.0f) return;
    auto power = [&](int32_t rpm) {
        return m_TorqueTable.Evaluate(static_cast<float>(rpm)) / divisor * static_cast<float>(rpm) * kPowerFactor;
    };
    float pmax = 0.0f;
    // The peak must be known before the second pass, whose thresholds are tenths of it: with a
    // peak of 500, band 7 asks for 350.
    for (int32_t rpm = idle; rpm <= top; ++rpm) pmax = std::max(pmax, power(rpm));
    bool reachedPeak = false;
    for (int32_t rpm = idle; rpm <= top; ++rpm) {
        const float p = power(rpm);
        for (int32_t i = 0; i < BANDS; ++i) {
            if (p >= static_cast<float>(i) * pmax * 0.1f) {
                if (!reachedPeak) m_PowerBands[i][0] = static_cast<float>(rpm);
                m_PowerBands[i][1] = static_cast<float>(rpm);
            }
        }
        if (p >= 0.9999899f * pmax) reachedPeak = true;
    }
}

void TractionControlEngine::GetPowerBand(int32_t i, float* low, float* high) const {
    i = std::clamp(i, 0, BANDS - 1);
    *low = m_PowerBands[i][0];
    *high = m_PowerBands[i][1];
}

void TractionControlEngine::UpdateThrottle() {
    Engine::UpdateThrottle();
    const Gearbox* gearbox = Gearbox::Of(m_Vehicle);
    if (gearbox && gearbox->m_ChangeProgress != 0.0f) m_ThrottleValue = 0.0f;
    // Applied after the gear-change cut so that it wins over it: a cap of 0.3 still gives 0.3 in
    // mid-change. It is cleared below and has to be set anew for each step.
    if (m_ThrottleCap != 0.0f) m_ThrottleValue = std::max(m_ThrottleValue, m_ThrottleCap);
    m_ThrottleCap = 0.0f;
}

float TractionControlEngine::TractionThrottle(float t) {
    // The count is shared by all engines, so the warning is printed at most ten times in a run of
    // the program.
    static int32_t s_Warnings = 0;
    // Cleared before the early returns, so a slow vehicle or a strength of 0 doesn't keep an old
    // flag.
    m_TcActed = false;
    if (m_TcStrength <= 0.0f) return t;
    if (s_Warnings < 10) {
        ++s_Warnings;
        DebugPrint("VEH-WARN: You are using Traction Control which is not supported.\n");
    }
    if (m_Vehicle == nullptr || m_Vehicle->m_Speed < 2.0f) return t;
    for (const Axle* axle : m_Vehicle->m_Axles) {
        if (axle == nullptr || !(axle->m_DriveBias > 0.0f)) continue;
        for (const Wheel* wheel : axle->m_Wheels) {
            const Tyre* tyre = wheel ? wheel->m_Tyre : nullptr;
            // A tyre counts as spinning once its slip passes two and a half times its braking
            // peak: with a peak at 0.1, above 0.25.
            if (tyre && tyre->m_SlipRatio > 2.5f * tyre->m_PeakBrakingSlip) m_TcActed = true;
        }
    }
    return t;
}

float TractionControlEngine::StutterThrottle(float t) {
    // Each call is one tick. While the countdown is positive the throttle passes unchanged; from 0
    // down to minus the stutter length it is reduced, and then a new interval is drawn.
    --m_StutterCountdown;
    if (m_StutterCountdown > 0) return t;
    if (m_StutterCountdown <= -m_StutterLength) {
        // From 99 the seed goes to 23, as 99 * 77 = 7623, and the countdown becomes 23 / 5 + 10 =
        // 14. Seeds stay within 0 to 99, so an interval is 10 to 29 ticks.
        m_StutterSeed = (m_StutterSeed * 77) % 100;
        m_StutterCountdown = m_StutterSeed / 5 + 10;
    }
    const float health = m_Vehicle ? m_Vehicle->m_Health : 100.0f;
    const float damage = 1.0f - health * 0.01f;
    // The cube keeps light damage mild. With a health effect of 1, health 80 takes 4% off the
    // throttle and health 50 takes 62.5%.
    const float s = std::min(damage * damage * damage * m_HealthEffect * 5.0f, 1.0f);
    // For a loss s between 0 and 1 the length lies between 5 and 14 ticks, longer with a higher
    // seed and more damage.
    m_StutterLength = static_cast<int32_t>(static_cast<float>(m_StutterSeed) * s * 0.1f + 5.0f);
    return std::clamp((1.0f - s) * t, 0.0f, 1.0f);
}

float TractionControlEngine::OutputTorque(float t) {
    float throttle = TractionThrottle(t);
    m_LimiterOn = m_Rpm > TopRpm() + 0.9f * m_LimiterRange;
    float out = TorqueAt(m_Rpm) * m_TorqueMultiplier * throttle - (1.0f - throttle) * m_FrictionTorque;
    // This is the torque before any stutter; m_LastStutterOutput below holds what is really
    // returned.
    m_LastOutput = out;
    const Clutch* clutch = Clutch::Of(m_Vehicle);
    // A missing clutch counts as engaged. With the clutch open the stutter's countdown stands
    // still, and since each call here advances it otherwise, calling this more than once a step
    // would speed the stutter up.
    if (m_HealthEffect != 0.0f && !(clutch && clutch->m_Disengaged)) {
        throttle = StutterThrottle(throttle);
        out = TorqueAt(m_Rpm) * m_TorqueMultiplier * throttle - (1.0f - throttle) * m_FrictionTorque;
    }
    m_LastStutterOutput = out;
    return out;
}
