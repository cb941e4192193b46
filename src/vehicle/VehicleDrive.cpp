// The vehicle's drive step: once per simulation step, before the parts step, the control
// mode becomes the control inputs the parts read (throttle, brake, handbrake, steer, the
// clutch pedal and the gear), the blinking lights and the headlight flash run, and a
// frozen vehicle wakes when its rules say so.

#include "core/RandNum.h"
#include "input/Controller.h"
#include "shell/GameClock.h"
#include "vehicle/Chassis.h"
#include "vehicle/Clutch.h"
#include "vehicle/Gearbox.h"
#include "vehicle/Joint.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/VehicleMover.h"
#include "actors/ai/AIBrain.h"
#include "actors/ai/VehicleDriver.h"

#include <algorithm>

namespace {

// The game buttons the player's vehicle reads.
enum DriveButton : int {
    BUTTON_STEER_LEFT = 7,
    BUTTON_STEER_RIGHT = 8,
    BUTTON_THROTTLE = 9,
    BUTTON_BRAKE = 10,
    BUTTON_HANDBRAKE = 11,
    BUTTON_REVERSE = 13,
    BUTTON_GEAR_UP = 14,
    BUTTON_GEAR_UP_2 = 15,
    BUTTON_GEAR_DOWN = 16,
    BUTTON_CLUTCH = 18,
};

// The driver's speed-control gains: the traffic set and the chase and race set.
constexpr float kTrafficGains[6] = {-0.016f, -0.24f, -0.0025f, 0.8f, 1.0f, -0.2f};
constexpr float kChaseGains[6] = {-0.02f, -0.24f, -0.0025f, 1.0f, 1.0f, -0.15f};

float Unit(float value) { return std::clamp(value, 0.0f, 1.0f); }

void SelectGear(Gearbox* gearbox, int32_t gear) {
    if (gearbox) gearbox->m_Gear = gear;
}

} // namespace

void VehicleMover::DriveStep() {
    // A flash runs on its own clock, whatever the brain and the physics level.
    UpdateHeadlightFlash();
    // The cursors' directions, then the brain's drive step; the cursors advance.
    if (m_PhysicsLevel > 0) {
        for (int32_t i = 0; i < PATH_CURSORS; ++i) {
            if (m_PathCursors[i].m_Path) UpdateCursorDirection(i);
        }
    }
    if (m_Brain) m_Brain->think();
    AdvancePathCursors();
    if (m_PhysicsLevel == 0) return;
    UpdateBlink();
    Clutch* clutch = Clutch::Of(this);
    Gearbox* gearbox = Gearbox::Of(this);
    if (clutch) clutch->m_Pedal = 0.0f;
    if (m_ControlMode != 0 && m_ControlMode != 2 && m_ControlMode != CONTROL_PARKED && gearbox &&
        gearbox->m_Gear == Gearbox::NEUTRAL) {
        SelectGear(gearbox, 1);
    }
    switch (m_ControlMode) {
    case CONTROL_PLAYER:
        if (m_PlayerLink) ReadPlayerControls();
        break;
    case CONTROL_PARKED:
        if (!m_AtRest) {
            if (m_Chassis && m_Chassis->m_GroundSpeed < 0.2f) {
                Freeze();
            } else {
                m_Brake = 1.0f;
            }
        }
        break;
    case CONTROL_TRAFFIC: DriveWithDriver(kTrafficGains); break;
    case 5:
    case 6:
    case 8: DriveWithDriver(kChaseGains); break;
    case 9:
    case 10: HoldAtStart(); break;
    case CONTROL_SCRIPTED: DriveScripted(); break;
    default: break;
    }
    CheckWakeUp();
}

void VehicleMover::UpdateBlink() {
    if (m_BlinkDone) return;
    m_BlinkTimer -= static_cast<float>(g_StepTimeMs);
    if (m_BlinkTimer >= 0.0f) return;
    m_Blink = m_Blink ? 0 : 1;
    --m_BlinkCount;
    m_BlinkTimer = 200.0f + static_cast<float>(RandNum::Rand(100));
    if (m_BlinkCount < 1) {
        m_Blink = 0;
        m_BlinkDone = 1;
        m_BlinkTimer = 0.0f;
        m_BlinkCount = 0;
    }
}

void VehicleMover::UpdateHeadlightFlash() {
    if (m_Ai.lightState != VehicleAIState::LIGHTS_FLASHING) return;
    m_Ai.flashTime -= g_StepTime * 1000.0f;
    if (m_Ai.flashTime <= 0.0f) EndHeadlightFlash();
}

void VehicleMover::EndHeadlightFlash() {
    // Only the flash's own forcing is undone.
    if (m_Ai.lightState == VehicleAIState::LIGHTS_FLASHING) m_ForcedLights = -1;
    m_Ai.lightState = 0;
    m_Ai.flashTime = 0.0f;
    m_Ai.mayFlash = 1;
}

void VehicleMover::ReadPlayerControls() {
    Controller* controller = m_PlayerLink ? m_PlayerLink->GetController() : nullptr;
    float reverse = 0.0f, clutchValue = 0.0f, steerLeft = 0.0f, steerRight = 0.0f;
    bool gearUp = false, gearDown = false;
    if (controller) {
        m_Throttle = Unit(controller->GetValue(BUTTON_THROTTLE));
        m_Brake = Unit(controller->GetValue(BUTTON_BRAKE));
        reverse = Unit(controller->GetValue(BUTTON_REVERSE));
        m_Handbrake = Unit(controller->GetValue(BUTTON_HANDBRAKE));
        clutchValue = Unit(controller->GetValue(BUTTON_CLUTCH));
        steerLeft = Unit(controller->GetValue(BUTTON_STEER_LEFT));
        steerRight = Unit(controller->GetValue(BUTTON_STEER_RIGHT));
        gearUp = controller->IsPressed(BUTTON_GEAR_UP) || controller->IsPressed(BUTTON_GEAR_UP_2);
        gearDown = controller->IsPressed(BUTTON_GEAR_DOWN);
    }
    FilterControls(reverse, steerLeft, steerRight, gearUp, gearDown);
    // The replay recorder codes the values through the link's channels, in a fixed order
    // that playback reads back in; with the recorder off they pass unchanged.
    if (m_PlayerLink) {
        ReplayChannel* channels = m_PlayerLink->m_Channels;
        ReplayManager::CodeAnalog(&channels[0], &m_Throttle);
        ReplayManager::CodeAnalog(&channels[1], &m_Brake);
        ReplayManager::CodeAnalog(&channels[5], &reverse);
        ReplayManager::CodeAnalog(&channels[2], &m_Handbrake);
        ReplayManager::CodeAnalog(&channels[3], &steerLeft);
        ReplayManager::CodeAnalog(&channels[4], &steerRight);
        ReplayManager::CodeBool(&channels[7], &gearUp);
        ReplayManager::CodeBool(&channels[8], &gearDown);
        ReplayManager::CodeAnalog(&channels[9], &clutchValue);
    }
    m_Steer = std::clamp(steerLeft - steerRight, -1.0f, 1.0f);
    Clutch* clutch = Clutch::Of(this);
    Gearbox* gearbox = Gearbox::Of(this);
    if (clutch) clutch->m_Pedal = clutchValue;
    // A vehicle without a gearbox (a trailer given the player's mode) has no gears to
    // choose: the reverse and gear steps are skipped.
    if (gearbox) {
        gearbox->m_ActiveMode = gearbox->m_ShiftMode;
        const float speed = m_Speed;
        if (gearbox->m_Gear == Gearbox::REVERSE) {
            if (reverse > m_Throttle) {
                const Vec3 forward{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10]};
                if (speed < 1.5f || m_LinearVelocity.Dot(forward) < 0.0f) {
                    m_Throttle = reverse;
                    m_Brake = 0.0f;
                } else {
                    m_Brake = reverse;
                    m_Throttle = 0.0f;
                }
            } else {
                if (m_Throttle > 0.0f && speed < 1.5f) SelectGear(gearbox, 1);
                m_Brake = std::max(m_Brake, m_Throttle);
                m_Throttle = 0.0f;
            }
        } else if (reverse > 0.001f) {
            m_Brake = reverse;
            if (speed < 1.5f) {
                if (m_Throttle <= 0.001f) {
                    SelectGear(gearbox, Gearbox::REVERSE);
                    m_Throttle = 0.0f;
                } else if (clutch) {
                    clutch->m_Pedal = 1.0f;
                }
            }
        }
        if (gearUp) {
            gearbox->m_ShiftUpRequest = gearbox->m_ActiveMode != Gearbox::MODE_AUTO;
        } else if (gearDown) {
            gearbox->m_ShiftDownRequest = gearbox->m_ActiveMode == Gearbox::MODE_MANUAL ||
                                          (gearbox->m_ActiveMode == Gearbox::MODE_SEMI && Chassis::GetRaceTyres());
        }
    }
    // A truck that hands its controls on gives each vehicle it leads the same brake,
    // handbrake and steering (its trailer's brakes work with the truck's).
    if (m_Chassis && m_Chassis->IsTruck() && static_cast<const TruckChassis*>(m_Chassis)->m_ControlsTakeOff) {
        for (int32_t i = 0; i < m_JointCount && i < MAX_JOINTS; ++i) {
            const Joint* joint = m_Joints[i];
            VehicleMover* follower = joint ? joint->follower : nullptr;
            if (follower == nullptr || follower == this) continue;
            follower->m_Brake = m_Brake;
            follower->m_Handbrake = m_Handbrake;
            follower->m_Steer = m_Steer;
        }
    }
    if (m_PlayerLink) m_PlayerLink->UpdateForceFeedback();
}

void VehicleMover::HoldAtStart() {
    Controller* controller = m_PlayerLink ? m_PlayerLink->GetController() : nullptr;
    if (controller) {
        m_Throttle = Unit(controller->GetValue(BUTTON_THROTTLE));
        ReplayManager::CodeAnalog(&m_PlayerLink->m_Channels[0], &m_Throttle);
    } else {
        m_Throttle = 1.0f;
    }
    m_Brake = m_Handbrake = 1.0f;
    m_Steer = 0.0f;
    if (Clutch* clutch = Clutch::Of(this)) clutch->m_Pedal = 1.0f;
    SelectGear(Gearbox::Of(this), 1);
}

void VehicleMover::DriveWithDriver(const float gains[6]) {
    if (m_Driver == nullptr) return;
    // The driver's target speed and steering, the gear for the direction, then its
    // pedals (the gear check may hold the vehicle instead).
    m_Driver->updateTargetSpeed(false);
    m_Driver->updateSteering();
    if (ChangeDirectionGear()) m_Driver->updatePedals(gains);
}

bool VehicleMover::ChangeDirectionGear() {
    Gearbox* gearbox = Gearbox::Of(this);
    if (gearbox == nullptr) return true;
    const float speed = m_Speed;
    const bool reversing = m_Brain && m_Brain->isReversing();
    if (reversing) {
        if (gearbox->m_Gear == Gearbox::REVERSE) return true;
        if (speed < 1.0f) {
            SelectGear(gearbox, Gearbox::REVERSE);
            return true;
        }
    } else {
        if (gearbox->m_Gear != Gearbox::REVERSE) return true;
        if (m_TargetSpeed <= 0.01f) return true;
        if (speed < 1.0f) {
            SelectGear(gearbox, 1);
            return true;
        }
    }
    m_Throttle = 0.0f;
    m_Brake = 1.0f;
    return false;
}

void VehicleMover::DriveScripted() {
    // A brain that backs the vehicle up puts it in reverse.
    if (m_Brain && m_Brain->isReversing()) SelectGear(Gearbox::Of(this), Gearbox::REVERSE);
    if (m_PendingClutch > -0.0001f) {
        if (Clutch* clutch = Clutch::Of(this)) clutch->m_Pedal = m_PendingClutch;
        m_PendingClutch = -1.0f;
    }
    if (m_DriverSpeedControl && m_Driver) m_Driver->updatePedals(kChaseGains);
}

void VehicleMover::CheckWakeUp() {
    if (!m_AtRest || m_HeldFrozen || m_ControlMode == 9) return;
    if (m_Chassis == nullptr) {
        Unfreeze();
        return;
    }
    if (const Clutch* clutch = Clutch::Of(this)) {
        // An engaged clutch wakes the vehicle; an open one keeps it frozen while all its
        // wheels touch the ground.
        if (clutch->m_Disengagement < 0.99f || m_WheelsOnGround < m_Chassis->m_WheelCount) Unfreeze();
        return;
    }
    if (!m_Chassis->IsTrailer()) Unfreeze();
}
