// The gearboxes: the scope, ratios and road speeds, the changes up and down, the
// automatic, semi-automatic and manual rules, the timed change and the truck's
// suggested-speed changes.

#include "vehicle/Gearbox.h"

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "vehicle/Axle.h"
#include "vehicle/Chassis.h"
#include "vehicle/Clutch.h"
#include "vehicle/Engine.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleEffects.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

// The next token as a number; a token that is not one is left for the next read.
bool ReadNumber(ScriptReader& reader, float* value) {
    reader.NextToken();
    const char* token = reader.GetToken();
    char* end = nullptr;
    const float parsed = std::strtof(token, &end);
    // The token must be a number to its last character. On failure `value` is left alone, and the
    // word goes back so that the scope loop can read it as a keyword.
    if (!reader.HasToken() || end == token || *end != '\0') {
        if (reader.HasToken()) reader.UngetToken();
        return false;
    }
    *value = parsed;
    return true;
}

// 1 / steps; a time of 0 or less changes in one step.
float RateOf(float steps) { return steps > 0.0f ? 1.0f / steps : 1.0f; }

} // namespace

// ---- Construction -------------------------------------------------------------------------------

Gearbox::Gearbox() {
    SetTag("GRBX");
    SetPriority(PRIORITY);
    Gearbox::Reset();
}

Gearbox::~Gearbox() {
    // The vehicle's pointer is cleared only if it still names this gearbox, so deleting an old one
    // does not detach its replacement.
    if (m_Vehicle && m_Vehicle->m_Gearbox == this) m_Vehicle->m_Gearbox = nullptr;
}

Gearbox* Gearbox::Clone(const Gearbox& other) {
    // The result is a plain Gearbox allocated with new, and the caller owns it.
    Gearbox* gearbox = new Gearbox;
    gearbox->CopyFrom(other);
    return gearbox;
}

// Copies settings and running state alike, including a change in progress. The vehicle pointer is
// not among the copied fields, so the copy has to be attached separately.
void Gearbox::CopyFrom(const Gearbox& o) {
    m_ActiveMode = o.m_ActiveMode;
    m_ShiftMode = o.m_ShiftMode;
    m_ChangeState = o.m_ChangeState;
    m_ChangeRate = o.m_ChangeRate;
    m_UpChangeRate = o.m_UpChangeRate;
    m_DownChangeRate = o.m_DownChangeRate;
    m_ChangingUp = o.m_ChangingUp;
    m_ShiftUpRequest = o.m_ShiftUpRequest;
    m_ShiftDownRequest = o.m_ShiftDownRequest;
    m_Gear = o.m_Gear;
    m_ChangeProgress = o.m_ChangeProgress;
    m_WheelSpeed = o.m_WheelSpeed;
    m_DragTorque = o.m_DragTorque;
    m_Friction1 = o.m_Friction1;
    m_Friction2 = o.m_Friction2;
    m_GearCount = o.m_GearCount;
    m_ScriptGearCount = o.m_ScriptGearCount;
    std::copy(std::begin(o.m_GearRatios), std::end(o.m_GearRatios), m_GearRatios);
    m_ReverseRatio = o.m_ReverseRatio;
    m_FinalRatio = o.m_FinalRatio;
    m_Inertia = o.m_Inertia;
    m_WheelTorque = o.m_WheelTorque;
}

Gearbox* Gearbox::Of(const VehicleMover* vehicle) {
    return vehicle ? ObjectCast<Gearbox>(vehicle->m_Gearbox) : nullptr;
}

// Clears the running state only; ratios, frictions, change times and m_ShiftMode survive. In
// MODE_NONE the switch in Update changes no gear, so a mode must be set after a reset before the
// box shifts by itself.
void Gearbox::Reset() {
    m_ActiveMode = MODE_NONE;
    m_Gear = NEUTRAL;
    m_ChangeProgress = m_ChangeRate = 0.0f;
    m_ChangeState = CHANGE_NONE;
    m_ChangingUp = m_ShiftUpRequest = m_ShiftDownRequest = false;
    m_WheelSpeed = m_WheelTorque = m_DragTorque = 0.0f;
}

// ---- The scope ----------------------------------------------------------------------------------

bool Gearbox::ReadKeyword(ScriptReader& reader) {
    if (reader.TokenIs("NAME")) {
        reader.NextToken();
    } else if (reader.TokenIs("FINAL-RATIO")) {
        const float scale = Chassis::GetTorqueScale();
        // The torque scale is divided out once, while reading: a script value of 4 with scale 2 is
        // stored as 2. A scale of 0 counts as 1 to avoid the division by zero.
        m_FinalRatio = reader.ReadFloat() / (scale != 0.0f ? scale : 1.0f);
    } else if (reader.TokenIs("REVERSE-RATIO")) {
        // Scripts give the reverse ratio as a positive number. The stored sign is negative, which
        // makes SpeedAtRpm negative in reverse.
        m_ReverseRatio = -reader.ReadFloat();
    } else if (reader.TokenIs("NUM-GEARS")) {
        const int32_t count = reader.ReadInt();
        if (count > MAX_GEARS) {
            DebugPrint("VEH-ERROR: Gearbox: NUM-GEARS %d; a gearbox holds %d gears\n", count, MAX_GEARS);
            m_GearCount = MAX_GEARS;
        } else if (count < 0) {
            DebugPrint("VEH-ERROR: Gearbox: NUM-GEARS %d refused\n", count);
            m_GearCount = 0;
        } else {
            m_GearCount = count;
        }
        // The unclamped count is kept beside m_GearCount because GEARS needs to know how many
        // numbers the script really lists. NUM-GEARS must therefore come before GEARS.
        m_ScriptGearCount = count;
    } else if (reader.TokenIs("GEARS")) {
        if (m_GearCount == 0) {
            DebugPrint("Error in Gearbox: Number of gears must be set before setting gear ratios!\n");
            // The ratios that follow are read and dropped, so that the rest of the scope
            // is still read.
            float dropped = 0.0f;
            while (ReadNumber(reader, &dropped)) {
            }
            return true;
        }
        // The gears beyond the table (a clamped NUM-GEARS) are read and dropped; a list
        // that runs short ends at the first word that is not a number.
        for (int32_t i = 0; i < m_ScriptGearCount; ++i) {
            float ratio = 0.0f;
            if (!ReadNumber(reader, &ratio)) {
                DebugPrint("VEH-ERROR: Gearbox: GEARS gives %d of its %d ratios\n", i, m_ScriptGearCount);
                break;
            }
            if (i < m_GearCount) m_GearRatios[i] = ratio;
        }
    } else if (reader.TokenIs("CONTROLLER")) {
        // The choice goes into m_ShiftMode, while Update acts on m_ActiveMode, which is not
        // touched here. An unknown word leaves the earlier choice in place.
        reader.NextToken();
        if (reader.TokenIs("NONE")) {
            m_ShiftMode = MODE_NONE;
        } else if (reader.TokenIs("AUTO")) {
            m_ShiftMode = MODE_AUTO;
        } else if (reader.TokenIs("SEMI-AUTO")) {
            m_ShiftMode = MODE_SEMI;
        } else {
            DebugPrint("Error in Gearbox: unknown controller type - %s!!!\n", reader.GetToken());
        }
    } else if (reader.TokenIs("FRICTION1")) {
        m_Friction1 = reader.ReadFloat();
    } else if (reader.TokenIs("FRICTION2")) {
        m_Friction2 = reader.ReadFloat();
    } else if (reader.TokenIs("CHANGE-UP-TIME")) {
        // The time is a number of steps and is stored as progress per step: 20 steps give a rate
        // of 0.05.
        m_UpChangeRate = RateOf(reader.ReadFloat());
    } else if (reader.TokenIs("CHANGE-DOWN-TIME")) {
        m_DownChangeRate = RateOf(reader.ReadFloat());
    } else if (reader.TokenIs("SUGGESTED-CHANGEUP-RPM") || reader.TokenIs("SUGGESTED-CHANGEDOWN-RPM")) {
        // The value is consumed and not stored. Left in the script, the number would reach
        // ReadWords as an unknown token and end the reading of the scope.
        reader.ReadFloat();
    } else if (reader.TokenIs("{")) {
        // The scope's opening.
    } else {
        // Returning false leaves the current token unread by this class, so the caller can offer
        // it to another reader.
        return false;
    }
    return true;
}

void Gearbox::ReadWords(ScriptReader& reader, const char* className) {
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("VEH-ERROR: Unknown token in %s scope (end of script)\n", className);
            reader.ErrorFormat("%s: Unknown Command.", className);
            return;
        }
        if (reader.TokenIs("}")) return;
        if (ReadKeyword(reader)) continue;
        // Effect keywords may stand in the gearbox's scope once GEARBOX-EFFECTS was read.
        if (m_Vehicle && m_Vehicle->m_GearboxEffects && m_Vehicle->m_GearboxEffects->ReadKeyword(reader)) continue;
        DebugPrint("VEH-ERROR: Unknown token in %s scope (%s)\n", className, reader.GetToken());
        reader.ErrorFormat("%s: Unknown Command.", className);
        // The rest of the scope is skipped, so that none of its words reach the
        // vehicle's reader.
        reader.SkipScope(0);
        return;
    }
}

void Gearbox::ReadScript(ScriptReader& reader) { ReadWords(reader, "Gearbox"); }

// ---- Ratios and speeds ------------------------------------------------------------------------------

float Gearbox::Ratio(int32_t gear) const {
    // A negative gear asks for the current one. Forward gears count from 1 and the table from 0,
    // and whatever is neither reverse nor in the table gets ratio 0, which SpeedAtRpm treats as
    // neutral.
    if (gear < 0) gear = m_Gear;
    if (gear == REVERSE) return m_ReverseRatio;
    if (gear >= 1 && gear <= MAX_GEARS) return m_GearRatios[gear - 1];
    return 0.0f;
}

float Gearbox::SpeedAtRpm(float rpm, int32_t gear) const {
    float radius = 0.0f;
    int32_t wheels = 0;
    if (m_Vehicle) {
        for (const Axle* axle : m_Vehicle->m_Axles) {
            // Only driven axles count, since the engine turns no other wheels. The radius used is
            // the mean over their wheels that have a tyre model, or 1 when there are none.
            if (axle == nullptr || axle->m_DriveBias == 0.0f) continue;
            for (const Wheel* wheel : axle->m_Wheels) {
                if (wheel && wheel->m_Tyre && wheel->m_Tyre->m_Model) {
                    radius += wheel->m_Tyre->m_Model->m_Radius;
                    ++wheels;
                }
            }
        }
    }
    const float r = wheels > 0 ? radius / static_cast<float>(wheels) : 1.0f;
    const float divisor = Ratio(gear) * m_FinalRatio;
    // Neutral (or no final ratio): no road speed holds the engine; the largest finite
    // value stands for that.
    if (divisor == 0.0f) return FLT_MAX;
    // The factor is pi / 30, which turns revolutions per minute into radians per second. At 6000
    // rpm, radius 0.3 and a total ratio of 8 the result is 628.3 * 0.3 / 8, about 23.6.
    return rpm * 0.10471976f * r / divisor;
}

float Gearbox::VehicleSpeed() const { return m_Vehicle ? m_Vehicle->m_Speed : 0.0f; }

float Gearbox::ClutchPedal() const {
    const Clutch* clutch = Clutch::Of(m_Vehicle);
    // Without a clutch the pedal reads as 0, which lets Update do its work on each step.
    return clutch ? clutch->m_Pedal : 0.0f;
}

void Gearbox::SetClutchPedal(float value) {
    if (Clutch* clutch = Clutch::Of(m_Vehicle)) clutch->m_Pedal = value;
}

// ---- Changes ----------------------------------------------------------------------------------------

bool Gearbox::ShiftUp() {
    if (m_Gear < m_GearCount) {
        ++m_Gear;
    } else if (m_Gear == NEUTRAL || m_Gear == REVERSE) {
        m_Gear = 1;
    } else {
        return false;
    }
    // Progress runs from 1 down to 0. The exact value 1 is also the signal by which
    // NoteChangeStart recognises a new change.
    m_ChangeProgress = 1.0f;
    m_ChangingUp = true;
    if (m_Vehicle) m_Vehicle->SpareHook(1);
    return true;
}

bool Gearbox::ShiftDown() {
    if (m_Gear >= 2 && m_Gear <= MAX_GEARS) {
        --m_Gear;
    } else if (m_Gear == 1) {
        // Down from first leads straight to reverse without passing neutral. The automatic rules
        // call this only from second gear upwards, so they never end up in reverse this way.
        m_Gear = REVERSE;
    } else {
        return false;
    }
    m_ChangeProgress = 1.0f;
    m_ChangingUp = false;
    if (m_Vehicle) m_Vehicle->SpareHook(-1);
    return true;
}

void Gearbox::CompleteChange() {
    m_ChangeProgress = 0.0f;
    m_ChangeState = CHANGE_NONE;
}

void Gearbox::BeginDirectChange(int32_t gear, bool up) {
    m_Gear = gear;
    m_ChangingUp = up;
    // Both Update methods call NoteChangeStart afterwards, which picks the rate again by
    // direction, so a change from reverse to first runs at the up rate.
    m_ChangeRate = m_DownChangeRate;
    m_ChangeProgress = 1.0f;
}

void Gearbox::NoteChangeStart() {
    // The exact comparison works because the shift functions assign 1.0f, and the first countdown
    // step moves the value away from it. A change already under way keeps its state and rate.
    if (m_ChangeProgress != 1.0f) return;
    // A refused change keeps its state, so it can still be told apart from a real one while its
    // time runs.
    if (m_ChangeState != CHANGE_REFUSED) {
        if (!m_ChangingUp) {
            m_ChangeState = CHANGE_DOWN;
        } else if (m_Gear == 5) {
            m_ChangeState = CHANGE_UP_FIFTH;
        } else {
            const int32_t percent = RandNum::Rand(100);
            // Up changes other than into fifth get one of three states at random: a draw of 20
            // gives 1, 40 gives 2 and 80 gives 3.
            m_ChangeState = percent < 33 ? 1 : percent < 66 ? 2 : 3;
        }
    }
    m_ChangeRate = m_ChangingUp ? m_UpChangeRate : m_DownChangeRate;
}

// ---- The step -------------------------------------------------------------------------------------------

void Gearbox::PreStep() {
    // Manual mode and race tyres keep both requests. Otherwise the down request is dropped, and
    // the up request survives only in semi-automatic mode.
    if (m_ActiveMode == MODE_MANUAL || Chassis::GetRaceTyres()) return;
    m_ShiftDownRequest = false;
    if (m_ActiveMode != MODE_SEMI) m_ShiftUpRequest = false;
}

float Gearbox::TransmitTorque(VehicleMover* vehicle, float torque, Engine* /*engine*/) {
    // With a rate of 0.25 the progress goes 1, 0.75, 0.5, 0.25, 0. The strict comparison sends the
    // last step to the other branch, so progress never falls below 0 and the state is cleared
    // together with it.
    if (m_ChangeProgress > m_ChangeRate) {
        m_ChangeProgress -= m_ChangeRate;
    } else {
        m_ChangeProgress = 0.0f;
        m_ChangeState = CHANGE_NONE;
    }
    const float speed = vehicle ? std::fabs(vehicle->m_Speed) : 0.0f;
    // The speed factor fades the drag out towards standstill. With friction 10 and 0.5, wheel
    // speed 20 and road speed 0.4, it is (10 + 10) * 0.4 = 8.
    m_DragTorque = (std::fabs(m_Friction2 * m_WheelSpeed) + m_Friction1) * std::min(1.0f, speed);
    return RatioOf(torque);
}

void Gearbox::Update() {
    const Engine* engine = Engine::Of(m_Vehicle);
    // With no engine, or one at 0 rpm, the step ends here, before the requests are cleared at the
    // bottom.
    if (engine == nullptr || engine->m_Rpm == 0.0f) return;
    // The pedal follows the change progress, so a pressed pedal normally means a change is running
    // and the other modes wait. Manual mode goes on regardless, because it may accept a new
    // request before the last change has ended.
    if (ClutchPedal() == 0.0f || m_ActiveMode == MODE_MANUAL) {
        const float idle = engine->IdleRpm();
        const float top = engine->TopRpm();
        const float rpm = engine->m_Rpm;
        const float speed = VehicleSpeed();
        const int32_t mode = m_Vehicle ? m_Vehicle->m_ControlMode : 0;
        float u;
        if (mode == 1 || mode == 5 || mode == 6 || mode == 8 || m_Gear == NEUTRAL || m_Gear == REVERSE) {
            u = 0.98f * top;
        } else {
            // The change-up speed of the engine rises with the throttle. For idle 1000 and top
            // 6000 it is 1960 rpm with the throttle closed, 3920 at half and 5880 when fully open.
            u = (idle + (top - idle) * (engine->m_ThrottleValue * 0.8f + 0.2f)) * 0.98f;
        }
        auto automatic = [&]() {
            if (IsChanging()) return;
            // High revs alone are not enough: the road speed must also exceed what 80 % of the
            // limit gives in this gear, so spinning wheels cause no change up. In neutral
            // SpeedAtRpm returns FLT_MAX, which keeps this test false.
            if (m_Gear != REVERSE && rpm > u && SpeedAtRpm(0.8f * u) < speed) {
                ShiftUp();
            } else if (m_Gear >= 2 && m_Gear <= MAX_GEARS) {
                const float lower = Ratio(m_Gear - 1);
                if (lower == 0.0f) return;
                // This is the engine speed that a change up at `u` would have led to, less 4 %.
                // With u = 5000 and ratios 2.0 and 1.5, the revs drop to 3750 and the limit is
                // 3600. The gap keeps the box from changing straight back down.
                const float d = u * Ratio(m_Gear) / lower * 0.96f;
                if (rpm < d && SpeedAtRpm(d, m_Gear - 1) > speed) ShiftDown();
            }
        };
        switch (m_ActiveMode) {
        case MODE_AUTO: automatic(); break;
        case MODE_SEMI:
            if (!IsChanging() && m_ShiftUpRequest) ShiftUp();
            automatic();
            break;
        case MODE_MANUAL:
            if (m_ChangeProgress < 1.0f - 5.0f * m_ChangeRate) {
                bool refused = false;
                if (m_ShiftUpRequest) {
                    ShiftUp();
                } else if (m_ShiftDownRequest) {
                    if (m_Gear == REVERSE || m_Gear == NEUTRAL) {
                        refused = true;
                    } else if (m_Gear == 1) {
                        // Reverse is allowed from first only while the car is slower than first
                        // gear would drive it at the middle of the rev range.
                        if (SpeedAtRpm((idle + top) * 0.5f, 1) > speed) {
                            ShiftDown();
                        } else {
                            refused = true;
                        }
                    } else if (SpeedAtRpm(top, m_Gear - 1) > speed) {
                        ShiftDown();
                    } else {
                        refused = true;
                    }
                }
                if (refused) {
                    m_ChangeState = CHANGE_REFUSED;
                    // The gear stays as it is, but the full change time still runs, and the pedal
                    // set below follows it.
                    m_ChangeProgress = 1.0f;
                }
            }
            break;
        default: break;
        }
        if ((m_ActiveMode == MODE_AUTO || m_ActiveMode == MODE_SEMI) && (m_ShiftUpRequest || m_ShiftDownRequest) &&
            speed < 3.0f) {
            if (m_Gear >= 1 && m_Gear <= 8) {
                // Changes direction in one go at low speed, from any of these forward gears to
                // reverse and from reverse to first, without stepping through the gears between.
                BeginDirectChange(REVERSE, false);
            } else if (m_Gear == REVERSE) {
                BeginDirectChange(1, true);
            }
        }
        // Must come after every branch that can start a change, because TransmitTorque counts down
        // with the rate chosen here.
        NoteChangeStart();
        SetClutchPedal(m_ChangeProgress);
    }
    m_ShiftUpRequest = m_ShiftDownRequest = false;
}

// ---- Truck gearbox ---------------------------------------------------------------------------------------

TruckGearbox::TruckGearbox() {
    SetPriority(PRIORITY);
    TruckGearbox::Reset();
}

void TruckGearbox::Reset() {
    // The base reset selects neutral, so first gear has to be set after it.
    Gearbox::Reset();
    m_Box = 0;
    m_Gear = 1;
}

void TruckGearbox::Setup() {
    VehicleComponent::Setup();
    Chassis* chassis = GetChassis();
    // The pointer is set only for a chassis that says it is a truck and is null for every other,
    // so users have to test it.
    m_TruckChassis = chassis && chassis->IsTruck() ? chassis : nullptr;
}

bool TruckGearbox::ReadKeyword(ScriptReader& reader) {
    if (reader.TokenIs("SUGGESTED-RPM")) {
        // The script gives the change-down speed first and the change-up speed second.
        m_SuggestedDownRpm = reader.ReadFloat();
        m_SuggestedUpRpm = reader.ReadFloat();
        return true;
    }
    if (reader.TokenIs("LOW-BOX")) {
        // This is the highest gear that Update reaches by itself: with a value of 4 it changes up
        // from third and then stays in fourth.
        m_LowBox = reader.ReadInt();
        return true;
    }
    return Gearbox::ReadKeyword(reader);
}

void TruckGearbox::ReadScript(ScriptReader& reader) { ReadWords(reader, "TruckGearbox"); }

void TruckGearbox::Update() {
    const Engine* engine = Engine::Of(m_Vehicle);
    if (engine == nullptr || engine->m_Rpm == 0.0f) return;
    if (ClutchPedal() == 0.0f) {
        const float rpm = engine->m_Rpm;
        if (!IsChanging() && m_Gear != REVERSE) {
            // Only engine speed decides here, without the road speed test of the base class. The
            // two limits must lie further apart than the drop in revs between neighbouring gears:
            // if a change up at 2000 leads to 1500, a change-down limit above 1500 would make the
            // box hunt.
            if (rpm > m_SuggestedUpRpm && m_Gear < m_LowBox) {
                ShiftUp();
            } else if (rpm < m_SuggestedDownRpm && m_Gear > 1) {
                ShiftDown();
            }
        }
        const float speed = VehicleSpeed();
        // Each request has one meaning here, unlike in the base class: down selects reverse from a
        // forward gear, and up selects first from reverse.
        if (m_ShiftDownRequest && m_Gear >= 1 && m_Gear != REVERSE && speed < 3.0f) {
            BeginDirectChange(REVERSE, false);
        } else if (m_ShiftUpRequest && m_Gear == REVERSE && speed < 3.0f) {
            BeginDirectChange(1, true);
        }
        NoteChangeStart();
        SetClutchPedal(m_ChangeProgress);
    }
    // Requests last for one step with a running engine, even when the pressed clutch kept them
    // from being looked at.
    m_ShiftUpRequest = m_ShiftDownRequest = false;
}
