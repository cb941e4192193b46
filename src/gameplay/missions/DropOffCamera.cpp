/*
 * Runs a camera shot as a timed blend of yaw, height and distance around a frame, so that a move
 * sweeps round the truck instead of cutting across it. Begin comes first: it notes the camera's
 * mode and turns its view into the starting shot. MoveTo then sets a start, an end and a duration,
 * and each Update works out the shot for the time passed and hands it to the camera, until End
 * gives the camera back.
 */
#include "gameplay/missions/DropOffCamera.h"

#include "gameplay/ingame/GSCamera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// Row-vector points: p' = p x M (the translation in row 3).
Vec3 CameraToWorld(const Matrix4& m, const Vec3& p) {
    return Vec3{p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// The inverse of an orthonormal frame applied to a world point.
Vec3 CameraToLocal(const Matrix4& m, const Vec3& p) {
    // The translation comes off first, then a dot product with each axis row undoes the turn. The
    // rows must be of unit length and at right angles, or the result is not the inverse.
    const Vec3 d{p.x - m.m[12], p.y - m.m[13], p.z - m.m[14]};
    return Vec3{d.x * m.m[0] + d.y * m.m[1] + d.z * m.m[2], d.x * m.m[4] + d.y * m.m[5] + d.z * m.m[6],
                d.x * m.m[8] + d.y * m.m[9] + d.z * m.m[10]};
}

float Length(const Vec3& v) { return std::sqrt(v.Dot(v)); }

} // namespace

// Adds or takes off whole turns until the angle fits: 3.927 becomes -2.356. An infinite angle
// would never leave the loop.
float DropOffCamera::WrapAngle(float radians) {
    while (radians > kPi) radians -= 2.0f * kPi;
    while (radians < -kPi) radians += 2.0f * kPi;
    return radians;
}

DropOffShot DropOffCamera::ShotOf(const Matrix4& frame, const Vec3& eye, const Vec3& target) {
    const Vec3 local = CameraToLocal(frame, eye);
    DropOffShot shot;
    // Yaw 0 lies along the frame's x axis and a quarter turn along its z axis, which matches the
    // cos and sin in Place and Update.
    shot.yaw = std::atan2(local.z, local.x);
    shot.height = local.y;
    shot.distance = std::sqrt(local.x * local.x + local.z * local.z);
    shot.lookAt = CameraToLocal(frame, target);
    return shot;
}

void DropOffCamera::Place(const Matrix4& frame, const DropOffShot& shot, Vec3* eye, Vec3* target) {
    const Vec3 local{std::cos(shot.yaw) * shot.distance, shot.height, std::sin(shot.yaw) * shot.distance};
    if (eye != nullptr) *eye = CameraToWorld(frame, local);
    if (target != nullptr) *target = CameraToWorld(frame, shot.lookAt);
}

void DropOffCamera::Begin(GSCamera* camera, const Matrix4& frame) {
    m_Camera = camera;
    m_Active = true;
    if (camera != nullptr) {
        // The mode and the view are read before the change to the scripted mode, as End and the
        // takeover shot need the old ones.
        m_SavedMode = camera->GetGSMode();
        const Matrix4& eye = camera->GetMatrix();
        m_TakenOver = ShotOf(frame, Vec3{eye.m[12], eye.m[13], eye.m[14]}, camera->GetLookAt());
        camera->ChangeMode(GSCamera::MODE_SCRIPTED);
    } else {
        m_TakenOver = DropOffShot{};
    }
    m_Shot = m_From = m_To = m_TakenOver;
    // With both at zero IsMoveDone is true at once, and the shot holds until MoveTo.
    m_Elapsed = m_Duration = 0.0f;
    m_YawChange = 0.0f;
}

void DropOffCamera::End() {
    if (m_Camera != nullptr) {
        m_Camera->ChangeMode(m_SavedMode);
        m_Camera->RestartBlend();
    }
    m_Camera = nullptr;
    m_Active = false;
}

void DropOffCamera::MoveTo(const DropOffShot& target) {
    m_From = m_Shot;
    m_To = target;
    m_To.yaw = WrapAngle(target.yaw);
    // Wrapping the difference picks the shorter way: from 3.0 to -3.0 it gives 0.283, not -6.0.
    m_YawChange = WrapAngle(m_To.yaw - m_From.yaw);
    const float lookAt = Length(m_To.lookAt - m_From.lookAt);
    // The slowest change sets the time: at the default rates 3 units of height take 0.5 s and half
    // a turn 0.25 s, so the move lasts 0.5 s. No rate may be zero.
    m_Duration = std::max({std::fabs(m_YawChange) / m_Rates.yaw, std::fabs(m_To.height - m_From.height) / m_Rates.height,
                           std::fabs(m_To.distance - m_From.distance) / m_Rates.distance, lookAt / m_Rates.lookAt});
    m_Elapsed = 0.0f;
}

bool DropOffCamera::IsMoveDone() const { return m_Elapsed >= m_Duration || m_Duration - m_Elapsed <= kDoneWithin; }

void DropOffCamera::Update(float dt) {
    if (!m_Active) return;
    m_Elapsed = std::min(m_Elapsed + dt, m_Duration);
    if (IsMoveDone()) {
        // This also covers a move of no length, where the division below would be 0 by 0.
        m_Shot = m_To;
    } else {
        const float t = m_Elapsed / m_Duration;
        m_Shot.yaw = WrapAngle(m_From.yaw + m_YawChange * t);
        m_Shot.height = m_From.height + (m_To.height - m_From.height) * t;
        m_Shot.distance = m_From.distance + (m_To.distance - m_From.distance) * t;
        m_Shot.lookAt = m_From.lookAt + (m_To.lookAt - m_From.lookAt) * t;
    }
    if (m_Camera == nullptr) return;
    // The scripted view carries both offsets in the followed truck's frame.
    const Vec3 eye{std::cos(m_Shot.yaw) * m_Shot.distance, m_Shot.height, std::sin(m_Shot.yaw) * m_Shot.distance};
    m_Camera->SetScripted(3, eye, m_Shot.lookAt);
}
