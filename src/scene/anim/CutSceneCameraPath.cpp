/*
 * Turns two animation tracks into a camera placement and lets the controls bend the view. The
 * path's Update writes bones 0 and 1 into the eye and target instances, reads their world
 * positions back, rotates the look point by the yaw and pitch offsets and hands both points to the
 * camera. Bind must come first to find the instances. UpdateStep passes the control's offsets on,
 * so they count in the same step only if it runs before the path's Update.
 */
#include "scene/anim/CutSceneCameraPath.h"

#include "core/DebugPrint.h"
#include "input/Controller.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

CutSceneAnimControl::ControllerSource s_ControllerSource = nullptr;

// Only text is lower-cased, so word must be given in lower case.
bool ContainsNoCase(const char* text, const char* word) {
    if (text == nullptr) {
        return false;
    }
    const size_t n = strlen(word);
    for (const char* p = text; *p != '\0'; ++p) {
        size_t i = 0;
        while (i < n && p[i] != '\0' && tolower(static_cast<unsigned char>(p[i])) == word[i]) {
            ++i;
        }
        if (i == n) {
            return true;
        }
    }
    return false;
}

// Moves the offset towards 0 without overshooting: at a dt of 0.05 the step is 0.4 x 0.05 = 0.02,
// so 0.3 becomes 0.28 and -0.01 becomes 0.
float Ease(float offset, float step) {
    if (offset > CutSceneCameraPath::DEAD_ZONE) {
        return std::max(offset - step, 0.0f);
    }
    if (offset < 0.0f) {
        return std::min(offset + step, 0.0f);
    }
    return offset;
}

} // namespace

void CutSceneCameraPath::Bind(CutSceneCamera* camera, T_INSTANCE* scene) {
    m_Camera = camera;
    m_Scene = scene;
    m_Eye = scene != nullptr ? scene->FindChild("camera01") : nullptr;
    m_Target = scene != nullptr ? scene->FindChild("camera01.target") : nullptr;
    m_MissingLogged = false;
    if (m_Eye != nullptr) {
        m_Eye->UpdateWorldMatrix();
    }
    if (m_Target != nullptr) {
        m_Target->UpdateWorldMatrix();
    }
}

void CutSceneCameraPath::BindInstance(T_INSTANCE* /*model*/) {
    if (m_Camera != nullptr) {
        m_Camera->GetMatrix(m_CameraMatrix);
    }
}

void CutSceneCameraPath::SetAnimation(AnimNode* node) {
    SetRoot(node);
    if (node != nullptr && node->HasAnimation()) {
        // A first track named "Camera01.Target" gives {1, 0}, so bone 0, the eye, takes track 1.
        // The cast below requires that a node with an animation is a StaticAnimNode.
        const bool swapped = ContainsNoCase(node->GetTrackName(0), "target");
        const int32_t tracks[2] = {swapped ? 1 : 0, swapped ? 0 : 1};
        static_cast<StaticAnimNode*>(node)->SetBoneTracks(tracks, 2);
    }
    Update(0.0f);
}

void CutSceneCameraPath::Update(float dt) {
    AnimNode* root = GetRoot();
    if (root == nullptr) {
        return;
    }
    if (m_Eye == nullptr || m_Target == nullptr) {
        if (!m_MissingLogged) {
            DebugPrint("ERROR: cut-scene camera scene lacks \"camera01\" or \"camera01.target\"; the camera stays\n");
            m_MissingLogged = true;
        }
        return;
    }
    root = root->Resolve();
    SetRoot(root);
    if (root == nullptr) {
        return;
    }
    root->Update(dt);
    float m[16];
    if (GetBoneMatrix(0, m)) {
        m_Eye->SetMatrix(m);
    }
    if (GetBoneMatrix(1, m)) {
        m_Target->SetMatrix(m);
    }
    if (m_Scene != nullptr) {
        m_Scene->AdvanceAnim(0.0f);
    }
    m_Eye->GetWorldMatrix(m);
    const Vec3 eye{m[12], m[13], m[14]};
    m_Target->GetWorldMatrix(m);
    Vec3 look{m[12], m[13], m[14]};

    // While overridden, the offsets stay as SetOffsets left them; easing would pull against the
    // player.
    if (!m_Override) {
        m_YawOffset = Ease(m_YawOffset, EASE_RATE * dt);
        m_PitchOffset = Ease(m_PitchOffset, EASE_RATE * dt);
    }
    if (std::fabs(m_YawOffset) > DEAD_ZONE || std::fabs(m_PitchOffset) > DEAD_ZONE) {
        const Vec3 d = look - eye;
        const float cy = std::cos(m_YawOffset), sy = std::sin(m_YawOffset);
        // Yaw turns the view around the y axis and pitch tilts it in its vertical plane, both
        // keeping the distance to the eye. From d = (0, 0, 1), a yaw of 0.3 gives about (0.296, 0,
        // 0.955), and a pitch of 0.3 then about (0.282, 0.296, 0.913).
        const Vec3 dy{d.x * cy + d.z * sy, d.y, -d.x * sy + d.z * cy};
        const float h = std::sqrt(dy.x * dy.x + dy.z * dy.z);
        // A view straight up or down has no horizontal length to divide by.
        const float nx = h != 0.0f ? dy.x / h : dy.x;
        const float nz = h != 0.0f ? dy.z / h : dy.z;
        const float cp = std::cos(m_PitchOffset), sp = std::sin(m_PitchOffset);
        const float v = dy.y * cp + h * sp;
        const float hp = -dy.y * sp + h * cp;
        look = eye + Vec3{nx * hp, v, nz * hp};
    }
    m_EyePoint = eye;
    m_LookPoint = look;
    if (m_Camera != nullptr) {
        m_Camera->SetPosition(eye);
        m_Camera->SetTarget(look);
        m_Camera->UpdateFollow();
    }
}

void CutSceneAnimControl::SetControllerSource(ControllerSource source) { s_ControllerSource = source; }

void CutSceneAnimControl::Snap(bool on) {
    Controller* c = s_ControllerSource != nullptr ? s_ControllerSource() : nullptr;
    if (on && c != nullptr) {
        // With the positive channel at 1 and the negative at 0 this is yawLimit, 0.3 by default.
        // The path gets the offsets only in UpdateStep.
        yawOffset = (c->GetValue(YAW_POSITIVE) - c->GetValue(YAW_NEGATIVE)) * yawLimit;
        pitchOffset = (c->GetValue(PITCH_POSITIVE) - c->GetValue(PITCH_NEGATIVE)) * pitchLimit;
    } else {
        yawOffset = 0.0f;
        pitchOffset = 0.0f;
    }
}

void CutSceneAnimControl::UpdateStep() {
    m_Controller = s_ControllerSource != nullptr ? s_ControllerSource() : nullptr;
    if (enabled && m_Controller != nullptr && path != nullptr) {
        const float k = g_StepTime * rate;
        yawOffset += m_Controller->GetValue(YAW_POSITIVE) * k;
        yawOffset -= m_Controller->GetValue(YAW_NEGATIVE) * k;
        // std::clamp needs a low bound not above the high one, so the limits must not be negative.
        // At the default limit, 0.25 plus a move of 0.1 stops at 0.3.
        yawOffset = std::clamp(yawOffset, -yawLimit, yawLimit);
        pitchOffset += m_Controller->GetValue(PITCH_POSITIVE) * k;
        pitchOffset -= m_Controller->GetValue(PITCH_NEGATIVE) * k;
        pitchOffset = std::clamp(pitchOffset, -pitchLimit, pitchLimit);
        path->SetOverride(true);
        path->SetOffsets(yawOffset, pitchOffset);
    } else if (path != nullptr) {
        path->SetOverride(false);
    }
}
