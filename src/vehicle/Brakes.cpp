// The brakes: the scope, the set-up of front and rear axles, the per-step torques, the
// two anti-lock controllers, the brake weave, and the race car's brake assist.

#include "vehicle/Brakes.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/CarChassis.h"
#include "vehicle/Chassis.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns the brake and handbrake inputs into brake torque on the axles, then corrects wheels that
// slip too much. Setup must run first, because it finds the middle of the axles and counts the
// braked ones on either side, and the torque shares rest on both. Each step hands out pedal
// torque, runs one anti-lock controller over the tyres, lets the weave act on the left-right slip
// imbalance that controller left, and adds the handbrake last. The race car's assist works apart
// from this: it sums the tyres' longitudinal forces and pushes on the body itself.
constexpr float kTwoPi = 6.2831853f;

// Falls back to 1/60 when the global step is zero or negative, so the filters and the weave always
// advance by a positive time.
float StepLength() { return g_StepTime > 0.0f ? g_StepTime : 1.0f / 60.0f; }

} // namespace

// ---- Construction ---------------------------------------------------------------------------

Brakes::Brakes() {
    SetTag("BRK");
    SetPriority(PRIORITY);
    // Named with its class because a constructor cannot reach a derived override. It clears
    // running state only; the settings keep the header's defaults until a scope is read.
    Brakes::Reset();
}

Brakes::Brakes(ScriptReader& reader) : Brakes() { ReadScript(reader); }

Brakes::~Brakes() {
    // The vehicle's pointer is cleared only while it still names this object, so deleting old
    // brakes after new ones were fitted leaves the new ones in place.
    if (m_Vehicle && m_Vehicle->m_Brakes == this) m_Vehicle->m_Brakes = nullptr;
}

// The caller owns the copy. It carries settings only, so it needs its own Setup before its axle
// counts and middle mean anything.
Brakes* Brakes::Clone(const Brakes& other) {
    Brakes* brakes = new Brakes;
    brakes->CopyFrom(other);
    return brakes;
}

// Copies the settings and leaves out running state and set-up results. A new script setting has to
// be added here too, or clones fall back to its default.
void Brakes::CopyFrom(const Brakes& o) {
    m_Gain = o.m_Gain;
    m_ResponseType = o.m_ResponseType;
    m_ControllerType = o.m_ControllerType;
    m_MaxForce = o.m_MaxForce;
    // Already holds the 1.2 factor applied when the script was read, so it must not be scaled
    // again.
    m_MaxHandbrakeForce = o.m_MaxHandbrakeForce;
    m_BrakeBias = o.m_BrakeBias;
    m_Fade = o.m_Fade;
    m_LowSpeedShift = o.m_LowSpeedShift;
    m_AbsStrength = o.m_AbsStrength;
    m_AbsTimeConst = o.m_AbsTimeConst;
    m_AbsDelayMode = o.m_AbsDelayMode;
    m_Abs2 = o.m_Abs2;
    m_AbsSlipAdjust = o.m_AbsSlipAdjust;
    m_AbsFrontRearSplit = o.m_AbsFrontRearSplit;
    m_AbsMaxFrontReduce = o.m_AbsMaxFrontReduce;
    m_AbsMaxRearReduce = o.m_AbsMaxRearReduce;
    m_BrakeWeave = o.m_BrakeWeave;
}

Brakes* Brakes::Of(const VehicleMover* vehicle) {
    return vehicle ? ObjectCast<Brakes>(vehicle->m_Brakes) : nullptr;
}

void Brakes::Reset() {
    ControllerComponent::Reset();
    m_BrakeInput = 0.0f;
    m_AbsIntervened = 0;
    m_SlipImbalance = m_WeaveTorque = 0.0f;
    // A phase at or below zero means that no weave cycle is running; Weave tests for this before
    // it picks a new direction.
    m_WeavePhase = -0.000001f;
    m_WeaveAmplitude = m_WeaveSign = 0.0f;
}

// ---- The scope --------------------------------------------------------------------------------

void Brakes::ReadScript(ScriptReader& reader) {
    // Braces are not counted: an opening one is passed over wherever it stands, and the first
    // closing one ends the scope. A word that appears twice keeps its last value.
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            // Settings read before the script ran out stay in force.
            DebugPrint("Error in Brakes: the script ends inside its scope\n");
            return;
        }
        if (reader.TokenIs("}")) return;
        if (reader.TokenIs("{")) continue;
        if (reader.TokenIs("NAME")) {
            reader.NextToken();
        } else if (reader.TokenIs("MAX-FORCE")) {
            m_MaxForce = reader.ReadFloat();
        } else if (reader.TokenIs("MAX-HANDBRAKE-FORCE")) {
            // Stored 1.2 times the script's figure: 1000 in the script becomes 1200 here.
            m_MaxHandbrakeForce = reader.ReadFloat() * 1.2f;
        } else if (reader.TokenIs("BRAKE-BIAS")) {
            m_BrakeBias = reader.ReadFloat();
        } else if (reader.TokenIs("BRAKE-BIAS-LOW-SPEED-SHIFT")) {
            m_LowSpeedShift = reader.ReadFloat();
        } else if (reader.TokenIs("FADE")) {
            m_Fade = reader.ReadFloat();
        } else if (reader.TokenIs("ABS-STRENGTH")) {
            m_AbsStrength = reader.ReadFloat();
        } else if (reader.TokenIs("RESPONSE")) {
            reader.NextToken();
            if (reader.TokenIs("LINEAR")) {
                m_ResponseType = 0;
            } else if (reader.TokenIs("SQAURED")) {
                m_ResponseType = 1;
            } else {
                // The earlier response type stays when the word is not known.
                DebugPrint("Error in Brakes: Unknown response type\n");
            }
        } else if (reader.TokenIs("CONTROLLER")) {
            reader.NextToken();
            if (reader.TokenIs("DEFAULT")) {
                m_ControllerType = 0;
            } else if (reader.TokenIs("ABS")) {
                m_ControllerType = 1;
                // Overwrites an ABS-STRENGTH read earlier in the scope; one that comes later still
                // wins.
                m_AbsStrength = 1.0f;
            } else {
                DebugPrint("Error in Brakes: Unknown controller type\n");
            }
        } else if (reader.TokenIs("ABS2")) {
            // Takes no value. Its presence makes Update run AntiLock2 in place of the simple
            // controller.
            m_Abs2 = 1;
        } else if (reader.TokenIs("ABS-SLIP-ADJUSTMENT")) {
            m_AbsSlipAdjust = reader.ReadFloat();
        } else if (reader.TokenIs("ABS-FRONT-REAR-SPLIT")) {
            m_AbsFrontRearSplit = reader.ReadFloat();
        } else if (reader.TokenIs("ABS-MAX-FRONT-REDUCE")) {
            m_AbsMaxFrontReduce = reader.ReadFloat();
        } else if (reader.TokenIs("ABS-MAX-REAR-REDUCE")) {
            m_AbsMaxRearReduce = reader.ReadFloat();
        } else if (reader.TokenIs("ABS-TIME-CONST")) {
            m_AbsTimeConst = reader.ReadFloat();
        } else if (reader.TokenIs("ABS-SOLENOID-DELAY")) {
            // Shares one field with the pedal delay, so the later of the two words decides. Mode 1
            // builds the filter up only while a wheel is over its slip limit; mode 2 runs it every
            // step.
            m_AbsDelayMode = 1;
        } else if (reader.TokenIs("ABS-PEDAL-DELAY")) {
            m_AbsDelayMode = 2;
        } else if (reader.TokenIs("ABS-BRAKE-WEAVE")) {
            m_BrakeWeave = reader.ReadFloat();
        } else {
            // Only the word itself is passed over, so a value after it comes round the loop as a
            // further unknown word.
            DebugPrint("Error in Brakes: Unknown command : %s\n", reader.GetToken());
        }
    }
}

// ---- Set-up ---------------------------------------------------------------------------------------

void Brakes::Setup() {
    ControllerComponent::Setup();
    // Counted afresh, so that running the set-up again does not add to the old counts.
    m_FrontAxleCount = m_RearAxleCount = 0;
    m_Mid = 0.0f;
    VehicleMover* vehicle = GetVehicle();
    if (vehicle) {
        // The middle of the axles: halfway between the foremost and the rearmost.
        bool any = false;
        float lo = 0.0f, hi = 0.0f;
        for (const Axle* axle : vehicle->m_Axles) {
            if (axle == nullptr) continue;
            // The first axle seeds both bounds; starting from zero would wrongly draw offset 0
            // into the range.
            lo = any ? std::min(lo, axle->m_WheelBaseOffset) : axle->m_WheelBaseOffset;
            hi = any ? std::max(hi, axle->m_WheelBaseOffset) : axle->m_WheelBaseOffset;
            any = true;
        }
        // Offsets of 1.4 and -1.6 give a middle of -0.1. Unbraked axles count here although they
        // are left out of the counts below. A lone axle lies exactly on its own middle and so
        // counts as rear.
        m_Mid = (lo + hi) * 0.5f;
        for (const Axle* axle : vehicle->m_Axles) {
            if (axle == nullptr || axle->m_BrakeBias == 0.0f) continue;
            if (axle->m_WheelBaseOffset > m_Mid) {
                ++m_FrontAxleCount;
            } else {
                ++m_RearAxleCount;
            }
        }
    }
    Chassis* chassis = GetChassis();
    // Kept only for a race car. With null, the weave takes the rear slip angle as zero and does
    // not fade with a slide.
    m_CarChassis = chassis && chassis->IsRaceCar() ? chassis : nullptr;
}

// The at-or-behind test is the exact complement of the front test in Setup and Update, so a braked
// axle falls on one side only. The answer depends on the middle found by Setup.
bool Brakes::IsRearBrakedAxle(const Axle* axle) const {
    return axle && axle->m_BrakeBias != 0.0f && axle->m_WheelBaseOffset <= m_Mid;
}

// Runs in a straight line from 0.2 at standstill to the full bias at the shift speed, where the
// two branches meet. With a bias of 0.6 and a shift of 10, speed 5 gives 0.4 / 10 * 5 + 0.2 = 0.4.
// A shift of 0.1 or less turns this off, which also keeps the division away from zero.
float Brakes::BiasAt(float speed) const {
    if (speed < m_LowSpeedShift && m_LowSpeedShift > 0.1f) {
        return (m_BrakeBias - 0.2f) / m_LowSpeedShift * std::max(speed, 0.0f) + 0.2f;
    }
    return m_BrakeBias;
}

// The front share is split evenly among the front braked axles and the rest among the rear ones; a
// side with no braked axle gets nothing and its share is not passed on. With a maximum of 1000, a
// bias of 0.6 and one front axle, input 0.5 gives 0.5 * 1000 * 0.6 * 1.75 = 525 when linear and
// 262.5 when squared.
float Brakes::AxleTorque(const Axle* axle, float input, float speed) const {
    const float b = BiasAt(speed);
    const bool front = axle->m_WheelBaseOffset > m_Mid;
    const float share = front ? (m_FrontAxleCount > 0 ? b / static_cast<float>(m_FrontAxleCount) : 0.0f)
                              : (m_RearAxleCount > 0 ? (1.0f - b) / static_cast<float>(m_RearAxleCount) : 0.0f);
    const float x = m_ResponseType == 1 ? input * input : input;
    return x * m_MaxForce * share * 1.75f;
}

// ---- The step -----------------------------------------------------------------------------------------

void Brakes::Update() {
    VehicleMover* vehicle = GetVehicle();
    // A vehicle at rest gets no brake torque, and the values of the last step stay as they were.
    if (vehicle == nullptr || vehicle->m_AtRest) return;
    m_BrakeInput = vehicle->m_Brake;
    const float speed = vehicle->m_Speed;
    const float b = BiasAt(speed);
    for (Axle* axle : vehicle->m_Axles) {
        if (axle == nullptr || axle->m_BrakeBias == 0.0f) continue;
        // Bypasses the differential, so each wheel of the axle gets an equal part.
        axle->AddWheelTorques(AxleTorque(axle, m_BrakeInput, speed), 0.0f, false);
        const bool front = axle->m_WheelBaseOffset > m_Mid;
        const float share = front ? (m_FrontAxleCount > 0 ? b / static_cast<float>(m_FrontAxleCount) : 0.0f)
                                  : (m_RearAxleCount > 0 ? (1.0f - b) / static_cast<float>(m_RearAxleCount) : 0.0f);
        const float wheels = axle->m_WheelCount > 0 ? static_cast<float>(axle->m_WheelCount) : 1.0f;
        for (Wheel* wheel : axle->m_Wheels) {
            // The most one wheel can get from the pedal: the axle's torque at full input over its
            // wheel count. A share of 0.6 of 1000 on two wheels gives 525 each. The handbrake is
            // not included.
            if (wheel && wheel->m_Tyre) wheel->m_Tyre->m_MaxBrakeTorque = share * m_MaxForce * 1.75f / wheels;
        }
    }
    // Cleared each step because AntiLock2 adds to it wheel by wheel. The simple controller never
    // writes it, so no new weave starts under that one.
    m_SlipImbalance = 0.0f;
    if (m_Abs2) {
        // Has to follow the torque loop above, since it scales down brake torque that the tyres
        // have already been given.
        AntiLock2(speed, StepLength());
    } else {
        SimpleAntiLock(speed);
    }
    if (m_BrakeWeave > 0.000001f) Weave(StepLength());
    for (Axle* axle : vehicle->m_Axles) {
        // Added after the anti-lock step so that its cut in brake torque does not touch the
        // handbrake, which can still lock the rear wheels.
        if (IsRearBrakedAxle(axle)) axle->AddWheelTorques(vehicle->m_Handbrake * m_MaxHandbrakeForce, 0.0f, false);
    }
}

namespace {

// A tyre without a model counts as radius 1; callers still check for a zero radius before
// dividing.
float RadiusOf(const Tyre* tyre) { return tyre->m_Model ? tyre->m_Model->m_Radius : 1.0f; }

} // namespace

// Acts on wheel spin alone: a wheel slipping past its limit is pulled back toward the spin that
// gives the limit slip, and its brake torque is left as it is.
void Brakes::SimpleAntiLock(float speed) {
    m_AbsIntervened = 0;
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr || m_AbsStrength <= 0.0f || vehicle->m_Brake <= 0.0f || speed < 2.0f) return;
    float k = m_AbsStrength;
    // Weakens the correction at low speed: at 5 it has half strength, and at 10 it joins the full
    // value without a jump.
    if (speed < 10.0f) k *= speed * 0.1f;
    for (const Axle* axle : vehicle->m_Axles) {
        if (axle == nullptr || !(axle->m_BrakeBias > 0.0f)) continue;
        for (Wheel* wheel : axle->m_Wheels) {
            Tyre* tyre = wheel ? wheel->m_Tyre : nullptr;
            if (tyre == nullptr) continue;
            // Slip is negative under braking, so the limit is the negated peak slip and a wheel is
            // over it when its slip is lower still.
            float t = -tyre->m_PeakTractionSlip;
            if (axle->m_Steered) {
                t += std::fabs(axle->m_SteerAngle) * 200000.0f;
                // Holds the limit at or below zero, so that a steered wheel is at most brought to
                // free rolling and never asked to spin faster than the road.
                t = std::min(t, 0.0f);
            }
            if (tyre->m_SlipRatio < t) {
                const float r = RadiusOf(tyre);
                // Solves slip = (spin * radius - speed) / |speed| for the spin. At speed 20, limit
                // -0.1 and radius 0.3 the target is 18 / 0.3 = 60, against about 66.7 when rolling
                // freely.
                const float target = r != 0.0f ? (std::fabs(tyre->m_WheelSpeedLong) * t + tyre->m_WheelSpeedLong) / r : 0.0f;
                tyre->m_SpinRate += k * (target - tyre->m_SpinRate);
                m_AbsIntervened = 1;
            }
        }
    }
}

// Besides pulling back the spin as the simple controller does, it cuts brake torque, lowers the
// slip limit as the tyre's slip angle grows, and records how unevenly the wheels slip for Weave.
void Brakes::AntiLock2(float speed, float stepTime) {
    m_AbsIntervened = 0;
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr || !(m_AbsStrength > 0.0f && m_AbsStrength <= 1.0f)) return;
    // Gives 0.3 at speed 5 and reaches zero at 2; below that the product would turn negative,
    // which the on-off factor in the next line prevents.
    const float s = speed < 10.0f ? (speed - 2.0f) * 0.1f : 1.0f;
    const float g = speed >= 2.0f ? 1.0f : 0.0f;
    const float k = m_AbsStrength * s * g;
    const bool delayed = m_AbsDelayMode != 0;
    const float recover = delayed ? std::exp(-5.0f * stepTime) : 1.0f;
    // The part of the remaining gap the filter keeps per step. With a time constant of 0.05 and a
    // step of 1/60 it is about 0.72, so a filter at 0 rises to 0.28 and then 0.49. Without a delay
    // it is 0.
    const float alpha = delayed && m_AbsTimeConst > 0.0f ? std::exp(-stepTime / m_AbsTimeConst) : 0.0f;
    for (const Axle* axle : vehicle->m_Axles) {
        if (axle == nullptr || !(axle->m_BrakeBias > 0.0f)) continue;
        for (int32_t j = 0; j < Axle::MAX_WHEELS; ++j) {
            Wheel* wheel = axle->m_Wheels[j];
            Tyre* tyre = wheel ? wheel->m_Tyre : nullptr;
            if (tyre == nullptr) continue;
            wheel->m_AbsActive = 0;
            const float slipAngle = std::fabs(tyre->m_SlipAngle);
            float e;
            if (axle->m_Steered) {
                // At a slip angle equal to the adjustment the limit falls to about 0.37 of the
                // peak slip, which leaves grip for cornering. The next line stops it falling below
                // the set floor, and a zero adjustment goes straight to that floor.
                e = m_AbsSlipAdjust != 0.0f ? std::exp(-slipAngle / m_AbsSlipAdjust) : 0.0f;
                e = std::max(e, m_AbsMaxFrontReduce);
            } else {
                // The split widens the slip angle range for unsteered axles: 3 * 0.05 = 0.15 with
                // the defaults. The default rear floor of 1.0 then keeps their limit at the full
                // peak slip.
                const float d = m_AbsFrontRearSplit * m_AbsSlipAdjust;
                e = d != 0.0f ? std::exp(-slipAngle / d) : 0.0f;
                e = std::max(e, m_AbsMaxRearReduce);
            }
            const float t = -tyre->m_PeakTractionSlip * e;
            // Steered axles keep this factor unfiltered; both delay modes apply to unsteered axles
            // only.
            float factor = k;
            if (!axle->m_Steered && m_AbsDelayMode == 2) {
                // The pedal delay's filter multiplies by itself: a filter at 0 (as every
                // wheel's reset leaves it) would never rise, so it starts at 1.
                if (wheel->m_AbsFilter <= 0.0f) wheel->m_AbsFilter = 1.0f;
                wheel->m_AbsFilter = (1.0f - (1.0f - wheel->m_AbsFilter) * alpha) * wheel->m_AbsFilter;
                factor = wheel->m_AbsFilter * k;
            }
            if (tyre->m_SlipRatio < t && vehicle->m_Brake > 0.0f) {
                m_AbsIntervened = 1;
                wheel->m_AbsActive = 1;
                if (!axle->m_Steered && m_AbsDelayMode == 1) {
                    wheel->m_AbsFilter = 1.0f - (1.0f - wheel->m_AbsFilter) * alpha;
                    factor *= wheel->m_AbsFilter;
                }
                // Wheel 0 counts with -1 and wheel 1 with +1. The difference is negative here, so
                // wheel 0 at -0.15 against a limit of -0.1 adds +0.05, and the same excess on
                // wheel 1 cancels it.
                m_SlipImbalance += static_cast<float>(2 * j - 1) * (tyre->m_SlipRatio - t);
                // Uses the radius under load, less the tyre's deflection, where the simple
                // controller takes the model's full radius.
                const float r = RadiusOf(tyre) - tyre->m_Deflection;
                const float target = r != 0.0f ? (std::fabs(tyre->m_WheelSpeedLong) * t + tyre->m_WheelSpeedLong) / r : 0.0f;
                tyre->m_SpinRate += factor * (target - tyre->m_SpinRate);
                // A factor of 1 takes away all the brake torque handed out so far this step; 0.5
                // leaves half.
                tyre->m_BrakeTorque *= 1.0f - factor;
            } else {
                // Lets the filter sink back while the wheel is within its limit, so the solenoid
                // delay builds up again at the next slip. Without a delay mode the multiplier is 1
                // and nothing changes.
                wheel->m_AbsFilter *= recover;
            }
        }
    }
    m_Acted = m_AbsIntervened != 0;
}

void Brakes::Weave(float stepTime) {
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr) return;
    // The weave reads the loads of the second axle's first two wheels: without them
    // there is nothing to weave against.
    const Axle* second = vehicle->m_Axles[1];
    if (second == nullptr || second->m_WheelCount < 2 || second->m_Wheels[0] == nullptr ||
        second->m_Wheels[1] == nullptr) {
        return;
    }
    // A cycle ends after one full sine wave and returns to the idle phase.
    if (m_WeavePhase > kTwoPi) m_WeavePhase = -0.000001f;
    // Once begun, a cycle runs to its end even if the imbalance goes away; only an idle weave with
    // no imbalance stands still.
    if (!(m_SlipImbalance == 0.0f && m_WeavePhase <= 0.0f)) {
        // The direction is chosen at the start of a cycle and held through it.
        if (m_WeavePhase <= 0.0f) m_WeaveSign = m_SlipImbalance > 0.0f ? 1.0f : -1.0f;
        // At 12 radians per second a whole cycle takes about 0.52 seconds.
        m_WeavePhase += stepTime * 12.0f;
        if (m_SlipImbalance != 0.0f) {
            m_WeaveAmplitude += m_SlipImbalance * 0.1f;
        } else {
            m_WeaveAmplitude = std::max(m_WeaveAmplitude - stepTime, 0.08f);
        }
    }
    float load = 0.0f;
    for (int32_t i = 0; i < 2; ++i) {
        if (const Tyre* tyre = second->m_Wheels[i]->m_Tyre) load += tyre->m_NormalLoad;
    }
    const CarChassis* car = ObjectCast<CarChassis>(m_CarChassis);
    // Zero unless a race-car chassis was found at set-up, which makes the slide factor below 1.
    const float r = car ? std::fabs(car->m_RearSlipAngle) : 0.0f;
    float torque = 0.0f;
    // The phase and amplitude above advance whatever the pedal does; torque comes only with the
    // brake more than half down.
    if (vehicle->m_Brake > 0.5f) {
        // Load brings the torque in, with a factor of about 0.63 at 1000, and rear slide takes it
        // out, with about 0.37 left at an angle of 0.02. The clamp then bounds the result in both
        // directions.
        torque = std::sin(std::max(m_WeavePhase, 0.0f)) * m_WeaveAmplitude * m_WeaveSign *
                 (1.0f - std::exp(-0.001f * load)) * std::exp(-50.0f * r) * m_BrakeWeave * 400000.0f;
        torque = std::clamp(torque, -10000.0f, 10000.0f);
    }
    vehicle->AddLocalTorque(Vec3{0.0f, torque, 0.0f});
    m_WeaveTorque = torque;
}

// ---- Race car's brake assist -------------------------------------------------------------------------

RaceCarBrakes::RaceCarBrakes() {
    SetTag("RCBRK");
    SetPriority(PRIORITY);
    RaceCarBrakes::Reset();
}

void RaceCarBrakes::Reset() {
    ControllerComponent::Reset();
    m_LastForce = 0.0f;
}

// Keeps plain pointers to the tyres, so it must run again whenever wheels or tyres are replaced.
// Wheels past the fourth are ignored; one without a tyre still takes a slot, which Update passes
// over.
void RaceCarBrakes::Setup() {
    ControllerComponent::Setup();
    m_TyreCount = 0;
    for (Tyre*& slot : m_Tyres) slot = nullptr;
    m_CarChassis = nullptr;
    VehicleMover* vehicle = GetVehicle();
    if (vehicle) {
        vehicle->ForEachWheel([this](Wheel* wheel) {
            if (m_TyreCount < MAX_TYRES) m_Tyres[m_TyreCount++] = wheel->m_Tyre;
        });
    }
    Chassis* chassis = GetChassis();
    m_CarChassis = chassis && chassis->IsRaceCar() ? chassis : nullptr;
}

float RaceCarBrakes::SlideFade(float v, int32_t controlMode) {
    const bool chase = controlMode == 6 || controlMode == 8;
    const float a = chase ? 0.075f : 0.1f;
    const float b = chase ? 0.25f : 0.4f;
    const float r = a / b;
    if (a / (1.0f + r) >= v) return 1.0f;
    return std::max(a / v - r, 0.0f);
}

float RaceCarBrakes::RearSlipAngle() const {
    const CarChassis* car = ObjectCast<CarChassis>(m_CarChassis);
    return car ? car->m_RearSlipAngle : 0.0f;
}

void RaceCarBrakes::Update() {
    VehicleMover* vehicle = GetVehicle();
    // Cleared before the early exits, so a step without a push does not report the last one.
    m_LastForce = 0.0f;
    m_Acted = false;
    if (vehicle == nullptr) return;
    const float fade = SlideFade(std::fabs(RearSlipAngle()), vehicle->m_ControlMode);
    float sum = 0.0f;
    for (int32_t i = 0; i < m_TyreCount; ++i) {
        // Counts only forces that hold the car back; a driven tyre pushing forwards does not
        // offset them.
        if (m_Tyres[i]) sum += std::min(m_Tyres[i]->m_ForceLong, 0.0f);
    }
    const float brake = vehicle->m_Brake;
    const Vec3 v = vehicle->m_LinearVelocity;
    const float v2 = v.LengthSquared();
    // The speed test also keeps the square root used as divisor below away from zero.
    if (m_TyreCount > 0 && sum < 0.0f && brake > 0.1f && v2 > 1.0f) {
        // The brake enters twice, so half pedal gives a quarter of the force. The sum is negative
        // and so is the result, which acts against the velocity: -8000 at gain 0.8, full pedal and
        // no slide gives -6400.
        const float force = sum * m_Gain * (brake * fade) * brake;
        m_LastForce = force;
        vehicle->AddForce(v * (force / std::sqrt(v2)));
        m_Acted = true;
    }
}
