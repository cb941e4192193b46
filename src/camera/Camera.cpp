#include "camera/Camera.h"

void Camera::SetMode(int32_t mode, int32_t /*apply*/) { m_Mode = mode; }

void Camera::UpdateFollow() { SetPosition(m_Eye); }

void GameCamera::Update() {
    if (!IsEnabled() || GetFollow() == nullptr) {
        return;
    }
    const Vec3 at = GetFollow()->GetPosition();
    SetTarget(at);
    SetEye(at + Vec3{0.0f, 3.0f, -8.0f});
    UpdateFollow();
}
