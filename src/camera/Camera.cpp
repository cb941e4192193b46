/*
 * Holds the camera's state and turns it into what the renderer needs. Update runs once a step: it
 * counts down cuts, measures velocity, and advances shakes, field of view and roll. LookAtTarget
 * turns the look-at point into the rotation, and SetupRender hands the result to the renderer
 * until EndRender closes the drawing. Angles are kept in degrees and converted where a sine or
 * cosine is taken. Shake moves the drawn eye and the aimed point, never the stored position, so it
 * cannot build up.
 */
#include "camera/Camera.h"
#include "camera/CameraGone.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/StreamerSystem.h"
#include "camera/CameraDefinition.h"
#include "core/RandNum.h"
#include "shell/GameClock.h"

#include <cmath>

namespace {
constexpr float kCameraDegrees = 3.14159265358979f / 180.0f;

// A vector of no length comes back unchanged, and so does one with a NaN, since the negated test
// fails for both. LookAtTarget relies on the NaN surviving to reject the result.
Vec3 NormalisedOrZero(const Vec3& v) {
    const float l2 = v.LengthSquared();
    if (!(l2 > 0.0f)) return v;
    return v * (1.0f / std::sqrt(l2));
}
} // namespace

const CameraViewport* CameraViewport::s_Current = nullptr;
Camera* Camera::s_RenderCamera = nullptr;

void CameraViewport::Apply() const {
    // Only the pointer is kept, so the viewport has to outlive its time as the current one.
    s_Current = this;
    GrSetViewport(x, y, width, height, minDepth, maxDepth);
}

// Brings an angle into -360 to 360, both ends included, keeping its sign: 500 gives 140, -540
// gives -180 and 360 stays 360. The fmod comes first so that the loops run at most once, however
// large the input. NaN and infinity give 0.
float WrapDegrees(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    degrees = std::fmod(degrees, 720.0f);
    while (degrees > 360.0f) degrees -= 360.0f;
    while (degrees < -360.0f) degrees += 360.0f;
    return degrees;
}

Camera::Camera() {
    for (Vec3& h : m_History) h = Vec3{0.0f, 0.0f, 0.0f};
    // The camera owns this definition through m_OwnDefinition; the view slots only point at
    // definitions. Emptying or replacing a slot therefore neither leaks nor frees it.
    m_OwnDefinition = ExternalCamera::CreateDefault();
    m_ExternalViews[0] = m_OwnDefinition;
    Camera::Reset();
}

namespace {
CameraGoneHook g_CameraGoneHook = nullptr;
} // namespace

// There is one hook at a time: a new one replaces the last, and null turns the notice off.
void SetCameraGoneHook(CameraGoneHook hook) { g_CameraGoneHook = hook; }

void NotifyCameraGone(Camera* camera) {
    if (g_CameraGoneHook) g_CameraGoneHook(camera);
}

Camera::~Camera() {
    if (s_RenderCamera == this) s_RenderCamera = nullptr;
    // Called while the follow and view-owner references are still set. By then the camera is no
    // longer the render camera.
    NotifyCameraGone(this);
    m_FollowRef.Set(nullptr);
    m_ViewOwner.Set(nullptr);
    delete m_OwnDefinition;
}

void Camera::Reset() {
    m_Matrix = Matrix4::Identity();
    m_CutFrames = CUT_FRAMES;
    m_Mode = m_PreviousMode = 34;
    m_FollowRef.Set(nullptr);
    m_LookBack = m_LookBackPrevious = 0;
    m_ViewIndex = 0;
    m_LookBackDirection = 2;
    for (Shake& s : m_Shakes) s = Shake{};
    m_ShakeMagnitude = 0.0f;
    for (Vec3& h : m_History) h = Vec3{0.0f, 0.0f, 0.0f};
    m_NearClip = 0.4f;
    m_FarClip = 2500.0f;
    m_FovFloor = -1.0f;
}

// The previous mode is recorded even when the mode does not change, so setting the same mode twice
// makes both equal. Only a real change starts a cut, but OnModeChange runs every time. Numbers
// from FIRST_NON_MODE up fall back to the default mode.
void Camera::SetMode(int32_t mode, int32_t argument) {
    m_PreviousMode = m_Mode;
    if (mode >= FIRST_NON_MODE) mode = DEFAULT_MODE;
    if (mode != m_Mode) {
        m_Mode = mode;
        m_CutFrames = CUT_FRAMES;
    }
    // The renderer's optional state: off in the cab views (it has no effect here).
    GrSetOptionalState(m_LastUpdatedMode == 8 || m_LastUpdatedMode == 9 ? 0u : 1u);
    OnModeChange(argument);
    GrSetFilterStrengthScaled(0.0f);
    GrSetFilterStrength(0.0f, 0.0f);
    m_FovFloor = -1.0f;
}

void Camera::ClearFollowList() { m_FollowRef.Set(nullptr); }

PositionedObject* Camera::GetFollow() const { return ObjectCast<PositionedObject>(m_FollowRef.Get()); }

Vec3 Camera::FollowPosition() const {
    const PositionedObject* o = GetFollow();
    return o ? o->GetPosition() : Vec3{0.0f, 0.0f, 0.0f};
}

// Rows 0 to 2 are the followed object's axes and row 3 its translation; the mask keeps other
// numbers inside the matrix. With nothing followed the result is zero.
Vec3 Camera::FollowRow(int32_t row) const {
    const PositionedObject* o = GetFollow();
    if (o == nullptr) return Vec3{0.0f, 0.0f, 0.0f};
    const float* m = o->GetMatrix().m + (row & 3) * 4;
    return Vec3{m[0], m[1], m[2]};
}

// Turns a vector from the followed object's space into world space, without its position.
Vec3 Camera::FollowRotate(const Vec3& v) const {
    return FollowRow(0) * v.x + FollowRow(1) * v.y + FollowRow(2) * v.z;
}

void Camera::EmptyViewSlots() {
    for (CameraDefinition*& d : m_ExternalViews) d = nullptr;
    for (CameraDefinition*& d : m_InternalViews) d = nullptr;
    m_ViewOwner.Set(nullptr);
    m_ViewsBorrowed = false;
}

// A null owner ends the borrowing. The slots themselves are not touched here.
void Camera::BorrowViewsFrom(Object* owner) {
    m_ViewOwner.Set(owner);
    m_ViewsBorrowed = owner != nullptr;
}

void Camera::SetExternalView(int32_t i, CameraDefinition* definition) {
    if (i >= 0 && i < EXTERNAL_VIEWS) m_ExternalViews[i] = definition;
}

void Camera::SetInternalView(int32_t i, CameraDefinition* definition) {
    if (i >= 0 && i < INTERNAL_VIEWS) m_InternalViews[i] = definition;
}

void Camera::RestartBlend() {
    m_CutFrames = CUT_FRAMES;
    ++m_BlendRestarts;
}

void Camera::SetHalfAngle() {
    const float half = m_FieldOfView * 0.5f * kCameraDegrees;
    m_SinHalfFov = std::sin(half);
    m_CosHalfFov = std::cos(half);
}

// With zero seconds the angle applies at once and any running blend is dropped. Otherwise the
// blend starts from the current angle, even halfway through another, and Update carries it on.
void Camera::SetAngle(float degrees, float seconds) {
    if (!std::isfinite(degrees)) return;
    if (seconds == 0.0f || !std::isfinite(seconds)) {
        // The views set their angle every step: the half-angle's sine and cosine are
        // worked out again only when it changes.
        const bool same = degrees == m_FieldOfView && m_SinHalfFov >= -1.0f;
        m_FieldOfView = degrees;
        m_FovBlendDuration = m_FovBlendElapsed = 0.0f;
        if (!same) SetHalfAngle();
        return;
    }
    m_FovBlendStart = m_FieldOfView;
    m_FovBlendTarget = degrees;
    m_FovBlendDuration = seconds;
    m_FovBlendElapsed = 0.0f;
}

// Takes the first free slot. When all are busy the new shake is dropped, and running ones are left
// alone.
void Camera::AddShake(float amplitude, float seconds) {
    if (!(seconds > 0.0f) || !std::isfinite(amplitude) || !std::isfinite(seconds)) return;
    amplitude = std::fabs(amplitude);
    for (Shake& s : m_Shakes) {
        if (s.active) continue;
        s = Shake{amplitude, seconds, seconds, 1};
        return;
    }
}

void Camera::SetRoll(float degrees, float seconds) {
    if (!std::isfinite(degrees)) return;
    if (seconds == 0.0f || !std::isfinite(seconds)) {
        m_RollAngle = m_RollStart = WrapDegrees(degrees);
        m_RollDuration = m_RollElapsed = 0.0f;
        m_Up = NormalisedOrZero(Vec3{std::sin(m_RollAngle * kCameraDegrees), std::cos(m_RollAngle * kCameraDegrees), 0.0f});
        LookAtTarget(m_Up);
        return;
    }
    m_RollStart = m_RollAngle;
    // Kept unwrapped so that the blend can pass through whole turns: from 0 to 720 rolls round
    // twice, and Update then wraps the end to 0.
    m_RollTarget = degrees;
    m_RollDuration = seconds;
    m_RollElapsed = 0.0f;
}

void Camera::LookAtTarget(const Vec3& upVector) {
    // Each call closes a twentieth of the gap: from 0 with a request of 10 the lift becomes 0.5.
    // The request is then cleared, so it has to be made again before every call or the lift sinks
    // back towards 0.
    m_LookAtLift += (m_LookAtLiftRequest - m_LookAtLift) * 0.05f;
    m_LookAtLiftRequest = 0.0f;
    Vec3 t = m_LookAt;
    if (m_LiftEnabled) t += upVector * m_LookAtLift;
    if (m_ShakeMagnitude > 0.0f) {
        Vec3 a, b;
        RandNum::RandVector(&a);
        RandNum::RandVector(&b);
        m_ShakeOffset = a * m_ShakeMagnitude;
        t += b * (m_ShakeMagnitude * 0.5f);
    } else {
        m_ShakeOffset = Vec3{0.0f, 0.0f, 0.0f};
    }
    const Vec3 p = GetPosition();
    // With the target on the camera itself there is no direction to look in, so the rotation
    // becomes the identity.
    if (t == p) {
        const Matrix4 id = Matrix4::Identity();
        SetRotation(id.m);
        return;
    }
    const Vec3 f = NormalisedOrZero(t - p);
    // In this left-handed world up cross forward gives right. Up is then rebuilt from forward and
    // right, so the three axes stay square even when upVector leans.
    const Vec3 r = NormalisedOrZero(upVector.Cross(f));
    const Vec3 u = NormalisedOrZero(f.Cross(r));
    const float rows[12] = {r.x, r.y, r.z, 0.0f, u.x, u.y, u.z, 0.0f, f.x, f.y, f.z, 0.0f};
    // A look-at that cannot be worked out (a NaN anywhere) leaves the rotation as it was.
    for (float v : rows) {
        if (!std::isfinite(v)) return;
    }
    SetRotation(rows);
}

void Camera::Update() {
    const float dt = g_StepTime;
    if (m_CutFrames > 0) --m_CutFrames;
    m_LastUpdatedMode = m_Mode;
    const Vec3 p = GetPosition();
    // During a cut the velocity keeps its old value: a jump of 100 units in a 0.02 second step
    // would otherwise read as 5000 a second. The previous position is still updated, so the first
    // step after the cut measures from the new place.
    if (m_CutFrames > 0) {
        // No light trail streaks across a cut.
        g_StreamerSystem.ResetManagers();
    } else if (dt > 0.0f) {
        const Vec3 v = (p - m_PreviousPosition) * (1.0f / dt);
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) m_Velocity = v;
    }
    m_PreviousPosition = p;
    m_LookBackPrevious = m_LookBack;
    m_LiftEnabled = 1;

    // The strongest shake counts; they are not added up. Each fades with the square of its
    // remaining share, so an amplitude of 2 is down to 0.5 at half time.
    m_ShakeMagnitude = 0.0f;
    for (Shake& s : m_Shakes) {
        if (s.active) {
            if (s.remaining <= 0.0f) {
                s.active = 0;
                s.amplitude = 0.0f;
            } else {
                const float k = s.remaining / s.duration;
                const float c = s.amplitude * k * k;
                if (c > m_ShakeMagnitude) m_ShakeMagnitude = c;
            }
        }
        s.remaining -= dt;
    }

    if (m_FovBlendDuration > 0.0f) {
        float t = m_FovBlendElapsed / m_FovBlendDuration;
        if (t > 1.0f) t = 1.0f;
        m_FieldOfView = m_FovBlendStart + (m_FovBlendTarget - m_FovBlendStart) * t;
        // The angle is set before the time advances, so the first step shows the start angle and
        // the blend ends only on a step that has shown the target. One second at steps of 0.5
        // takes three updates: 0, 0.5 and 1.
        if (m_FovBlendElapsed < m_FovBlendDuration) {
            m_FovBlendElapsed += dt;
        } else {
            m_FovBlendTarget = m_FovBlendStart = m_FovBlendElapsed = m_FovBlendDuration = 0.0f;
        }
        SetHalfAngle();
    }

    if (m_RollDuration > 0.0f) {
        float t = m_RollElapsed / m_RollDuration;
        if (t > 1.0f) t = 1.0f;
        m_RollAngle = m_RollStart + (m_RollTarget - m_RollStart) * t;
        m_Up = NormalisedOrZero(Vec3{std::sin(m_RollAngle * kCameraDegrees), std::cos(m_RollAngle * kCameraDegrees), 0.0f});
        LookAtTarget(m_Up);
        if (m_RollElapsed >= m_RollDuration) {
            m_RollDuration = m_RollElapsed = 0.0f;
            // Wrapped only now that the roll is complete; the angle is the same, but later blends
            // start from a small number.
            const float wrapped = WrapDegrees(m_RollTarget);
            m_RollStart = m_RollAngle = wrapped;
            m_RollTarget = 0.0f;
        } else {
            m_RollElapsed += dt;
        }
    }
}

// Scales the near clip by the sine of 60 degrees over that of the field of view. At 60 it is
// unchanged; at 30 a near clip of 0.4 becomes about 0.69.
float Camera::GetScaledNearClip() const {
    const float s = std::sin(m_FieldOfView * kCameraDegrees);
    // A field of view of 0 (which the scripted views allow) would divide by zero.
    if (!(std::fabs(s) > 1e-6f)) return m_NearClip;
    return m_NearClip * std::sin(60.0f * kCameraDegrees) / s;
}

void Camera::SetupRender() {
    // The shake is added to a copy of the position, so game code that asks for the position gets
    // the steady one.
    const Vec3 eye = GetPosition() + m_ShakeOffset;
    // Without a viewport of its own the camera draws into whichever was applied last.
    if (m_Viewport) m_Viewport->Apply();
    if (m_SinHalfFov < -1.0f) SetHalfAngle();
    GrSetFieldOfView(m_FieldOfView, m_SinHalfFov, m_CosHalfFov);
    GrSetNearClip(GetScaledNearClip());
    GrSetFarClip(m_FarClip);
    // The renderer takes the camera's axes as the columns of the upper 3 x 3 with the
    // left axis first (it turns that into the view's x); our rows are right, up and
    // forward in a left-handed world, so the first column is the right row negated.
    // Handing the right axis there would mirror the view and turn every surface's
    // winding around.
    D3DMATRIX camera;
    const float* m = m_Matrix.m;
    for (int i = 0; i < 3; ++i) {
        camera.m[i][0] = -m[0 + i];
        camera.m[i][1] = m[4 + i];
        camera.m[i][2] = m[8 + i];
        camera.m[i][3] = 0.0f;
    }
    camera.m[3][0] = eye.x;
    camera.m[3][1] = eye.y;
    camera.m[3][2] = eye.z;
    camera.m[3][3] = 1.0f;
    GrSetCameraMatrices(camera);
    GrUpdateProjection();
    GrBeginStateDraw();
    GrBeginOverlayPhase();
    s_RenderCamera = this;
}

// Pairs with SetupRender: s_RenderCamera is set only between the two.
void Camera::EndRender() {
    GrEndStateDraw();
    s_RenderCamera = nullptr;
}
