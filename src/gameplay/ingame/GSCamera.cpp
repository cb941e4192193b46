/*
 * Layers the game's own camera modes over the base camera and moves the player between them.
 * ChangeMode keeps three things in step: the GS mode, the base camera's mode and the cab view of
 * the player's truck. Update reads the camera button and look-back axis first, then runs the base
 * update, then places a scripted view over its result. The mode tables start out zeroed, so
 * InitModeTables has to run before the button or StartMode can accept a mode.
 */
#include "gameplay/ingame/GSCamera.h"

#include "actors/vehicles/GSPlayerTruck.h"
#include "core/DebugPrint.h"
#include "gameplay/ingame/BlockCounters.h"
#include "shell/GameClock.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/PlayerProfile.h"

#include <initializer_list>



GSCamera* GSCamera::s_Instance = nullptr;
GSSecondCamera* GSSecondCamera::s_Instance = nullptr;

namespace {
uint8_t g_InCabModes[GSCamera::MODE_COUNT];
uint8_t g_OtherModes[GSCamera::MODE_COUNT];
} // namespace

void GSCamera::InitModeTables() {
    for (int32_t m = 0; m < MODE_COUNT; ++m) {
        g_InCabModes[m] = 0;
        g_OtherModes[m] = 0;
    }
    for (int32_t m : {4, 5, 6, 40}) g_InCabModes[m] = 1;
    for (int32_t m : {4, 40}) g_OtherModes[m] = 1;
}

// The range test comes before the table index, so a saved or computed mode may be passed
// unchecked; anything below 0 or from 43 up is refused.
bool GSCamera::IsModeAllowed(bool inCab, int32_t mode) {
    if (mode < 0 || mode >= MODE_COUNT) return false;
    return (inCab ? g_InCabModes : g_OtherModes)[mode] != 0;
}

int32_t GSCamera::StartMode(int32_t picked) {
    return IsModeAllowed(true, picked) || IsModeAllowed(false, picked) ? picked : MODE_FIRST_CHASE;
}

void GSCamera::CabViewOff(int32_t oldMode) {
    GSPlayerTruck* truck = GetCabTruck();
    // ToggleCabView flips the view, so its state is tested first; without that test a view already
    // off would be switched on.
    if (oldMode == MODE_IN_CAB && truck && truck->IsCabViewOn()) {
        truck->ToggleCabView();
    }
}

int32_t GSCamera::ChangeMode(int32_t mode) {
    const int32_t old = m_GSMode;
    m_GSMode = m_RequestedMode = mode;
    CabViewOff(old);
    if (mode < MODE_NONE) {
        Camera::SetMode(mode, 1);
        // A request for base mode 8 itself stays a base mode. Only another request that ended up
        // in 8 falls through to the in-cab handling below.
        if (!(Camera::GetMode() == BASE_CAB_MODE && mode != BASE_CAB_MODE)) {
            m_GSMode = MODE_NONE;
            return m_RequestedMode >= MODE_NONE ? m_RequestedMode : Camera::GetMode();
        }
        // The base camera turned the mode into its cab view: the in-cab mode it is.
        m_GSMode = m_RequestedMode = MODE_IN_CAB;
    }
    // Modes from 39 up run over the base follow mode; for the cab, Update replaces it with mode 8
    // on each enabled step.
    Camera::SetMode(BASE_FOLLOW_MODE, 1);
    GSPlayerTruck* truck = GetCabTruck();
    if (m_GSMode == MODE_IN_CAB && truck && !truck->IsCabViewOn()) {
        truck->ToggleCabView();
    }
    return m_GSMode;
}

int32_t GSCamera::GetGSMode() const { return m_GSMode > MODE_NONE ? m_GSMode : Camera::GetMode(); }

void GSCamera::SetCabTruck(Object* object) { m_CabTruck.Set(GSPlayerTruck::Cast(object)); }

GSPlayerTruck* GSCamera::GetCabTruck() const { return GSPlayerTruck::Cast(m_CabTruck.Get()); }

void GSCamera::SetScripted(int32_t subKind, const Vec3& eye, const Vec3& target) {
    m_SubKind = subKind;
    m_EyeOffset = eye;
    m_TargetOffset = target;
}

bool GSCamera::CabTableInForce() const {
    const GSPlayerTruck* truck = GetCabTruck();
    return truck && truck->GetCabInteriorCount() >= 1;
}

void GSCamera::Update() {
    if (!IsEnabled()) {
        return;
    }
    if (GetFollow() && m_GSMode != MODE_WORLD && g_GamePaused == 0) {
        const bool lookBack = m_LookBack;
        if (MenuInput::ButtonPressed(CAMERA_BUTTON, true) && g_BlockCameraChange == 0) {
            const bool inCab = CabTableInForce();
            const int32_t current = GetGSMode();
            int32_t next = current;
            // The search starts after the current mode and wraps round to it, so next stays
            // unchanged when no other mode is allowed. With the cab table, 6 leads to 40, and 40
            // wraps past 0 to 4.
            for (int32_t i = 1; i <= MODE_COUNT; ++i) {
                const int32_t m = (current + i) % MODE_COUNT;
                if (IsModeAllowed(inCab, m)) {
                    next = m;
                    break;
                }
            }
            if (next != current) {
                m_SubKind = 0;
                RestartBlend();
                DebugPrint(" GS Camera mode Change to %d from %d \n", next, current);
                const int32_t result = ChangeMode(next);
                // Each table has its own saved mode, so a pick made under one does not overwrite
                // the other's.
                if (g_PlayerProfile) {
                    if (inCab) {
                        DebugPrint("Camera mode change from %d to %d\n", g_PlayerProfile->m_CameraMode, result);
                        g_PlayerProfile->m_CameraMode = result;
                    } else {
                        DebugPrint("Mission camera mode change from %d to %d\n",
                                   g_PlayerProfile->m_MissionCameraMode, result);
                        g_PlayerProfile->m_MissionCameraMode = result;
                    }
                }
                m_LookBack = false;
            }
        }
        // The gap between 0.1 and 0.3 keeps the last state: an axis resting at 0.2 neither starts
        // nor ends the look back, so it cannot flicker.
        const float axis = MenuInput::AxisValue(LOOK_BACK_AXIS);
        if (axis > 0.3f) {
            m_LookBack = true;
        } else if (axis < 0.1f) {
            m_LookBack = false;
        }
        if (m_LookBack != lookBack) {
            RestartBlend();
        }
    }
    SetLookBack(m_LookBack);
    if (m_GSMode == MODE_IN_CAB) {
        SetBlendValue(-1.0f);
        Camera::SetMode(BASE_CAB_MODE, 1);
    }
    GameCamera::Update();
    // This follows the base update so that the scripted eye and target replace what it worked out.
    if (m_GSMode == MODE_SCRIPTED) {
        PositionedObject* follow = GetFollow();
        switch (m_SubKind) {
        case 1:
            if (follow) {
                SetPosition(m_EyeOffset);
                SetTarget(follow->GetPosition());
                UpdateFollow();
            }
            break;
        case 2:
            SetPosition(m_EyeOffset);
            SetTarget(m_TargetOffset);
            UpdateFollow();
            break;
        case 3:
            if (follow) {
                const Matrix4& m = follow->GetMatrix();
                // Offsets are in the followed object's frame: elements 12 to 14 are its position
                // and each offset component scales one axis row. An offset of (0, 0, 5) lands five
                // third-axis lengths from the object.
                auto carry = [&m](const Vec3& v) {
                    return Vec3{m.m[12] + v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8],
                                m.m[13] + v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
                                m.m[14] + v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]};
                };
                SetPosition(carry(m_EyeOffset));
                SetTarget(carry(m_TargetOffset));
                UpdateFollow();
            }
            break;
        default: break;
        }
    }
}

void GSCamera::Reset() {
    GameCamera::Reset();
    ClearFollowList();
    // The cab view goes off while the truck reference and the old mode are still there; CabViewOff
    // needs both.
    CabViewOff(m_GSMode);
    m_CabTruck.Set(nullptr);
    m_GSMode = m_RequestedMode = MODE_NONE;
    Camera::SetMode(BASE_FOLLOW_MODE, 1);
}

void GSCamera::OnWorldCameraCallback() {
    GSCamera* camera = s_Instance;
    if (camera == nullptr) {
        return;
    }
    // The old mode is kept because CabViewOff must know whether the cab was being left. Once in
    // the world mode, Update ignores the camera button and look-back axis.
    const int32_t old = camera->m_GSMode;
    camera->m_GSMode = camera->m_RequestedMode = MODE_WORLD;
    camera->CabViewOff(old);
    camera->Camera::SetMode(BASE_FOLLOW_MODE, 1);
}

bool GSSecondCamera::Render() {
    if (m_Callback) {
        m_Callback(this);
    }
    return GameCamera::Render();
}

void GSSecondCamera::Update() {
    Camera::SetMode(GSCamera::BASE_FOLLOW_MODE, 1);
    GameCamera::Update();
}

void CreateGSCameras() {
    GSCamera::s_Instance = new GSCamera;
    GSSecondCamera::s_Instance = new GSSecondCamera;
}
