// The game camera's driving views: the chase view (a damped spring behind the vehicle
// that matches its velocity, kept out of the land by two side probes and following its
// height with a speed-dependent vertical spring), the look-back view, the in-cab view
// with its sway, and the land probes the views share.

#include "camera/CameraViewMath.h"
#include "camera/GameCamera.h"
#include "vehicle/Chassis.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"

#include <algorithm>
#include <cmath>

using namespace camview;

namespace {
// Indices into m_Probes. The two chase sweeps have a slot each, so one side's result does not
// replace the other's.
constexpr int32_t kChaseProbeA = 0;
constexpr int32_t kChaseProbeB = 1;
constexpr int32_t kCabProbe = 2;
constexpr int32_t kLookBackProbe = 3;
constexpr int32_t kDeepProbe = 4;
constexpr int32_t kSnapProbe = 5;
constexpr int32_t kClearanceProbe = 6;
// Bounds the recursion of FindLandHit. SweepToLand enters at depth 1, which leaves at most six
// searches.
constexpr int32_t kMaxDepth = 6;

// The last hit's surface normal, turned to face the side the segment came from.
Vec3 HitNormal(const Vec3& start, const Vec3& end) {
    // Reads the global g_LandHit, so it has to be called right after the probe that hit and before
    // another probe runs. A normal pointing along the segment is reversed: for a segment going
    // straight down, (0, -1, 0) becomes (0, 1, 0).
    Vec3 n = Unit(g_LandHit.normal);
    if (n.Dot(end - start) > 0.0f) n = n * -1.0f;
    return n;
}
} // namespace

// ---- Probes and shaping functions ---------------------------------------------------------------------

float GameCamera::ResponseCurve(float x, float k) {
    // Softens small errors and leaves those of size 1 or more as they are. With k = 3, an input of
    // 0.5 gets the exponent 3 / 2 and gives about 0.354, and -0.5 gives -0.354. At size 1 the
    // exponent is 1, so the two parts join without a jump.
    const float a = std::fabs(x);
    if (a >= 1.0f) return x;
    const float v = std::pow(a, k / ((k - 1.0f) * a + 1.0f));
    return x < 0.0f ? -v : v;
}

// Tells whether the velocity runs into the surface fast enough for the hard response. With a step
// of 1/60 s, a closing speed of 40 gives 40 / (2/60) = 1200, which counts as fast; 20 gives 600,
// which does not. Moving away, or a step of zero, gives 0 and false.
bool GameCamera::ClosingTest(const Vec3& normal, const Vec3& velocity, float* value) {
    const float c = normal.Dot(velocity);
    if (c > 0.0f) {
        *value = 0.0f;
        return false;
    }
    const float dt = StepTime();
    *value = dt > 0.0f ? -c / (2.0f * dt) : 0.0f;
    return *value > 1000.0f;
}

// The push along the unit vector b that brings a's component along b up to 0.01, never more than
// the limit and never negative. If a·b is -0.5, a limit of 2 gives 0.51 and a limit of 0.2 gives
// 0.2.
float GameCamera::PushLimit(float limit, const Vec3& a, const Vec3& b) {
    return std::max(0.0f, std::min(0.01f - a.Dot(b), limit));
}

// Finds a surface on the segment, then searches again between the start and that surface, so the
// last surface found on the way back to the start wins. On a miss the output points are left
// untouched.
bool GameCamera::FindLandHit(const Vec3& start, const Vec3& end, Vec3* hitPoint, Vec3* hitNormal, bool flag,
                             int32_t depth) {
    if (depth > kMaxDepth) return false;
    // The direction of the probe alternates with depth. SweepToLand passes flag true and depth 1,
    // so the first search runs from end to start, the next from start to end, and so on.
    const bool forward = ((depth & 1) != 0) != flag;
    const Vec3 a = forward ? start : end;
    const Vec3 b = forward ? end : start;
    const int32_t slot = depth == 0 ? kSnapProbe : kDeepProbe;
    if (!Probe(slot, a, b)) return false;
    // Copied before the recursion, because all levels below the first share kDeepProbe and would
    // overwrite the slot.
    const Vec3 hit = m_Probes[slot].GetHitPoint();
    *hitPoint = hit;
    *hitNormal = HitNormal(a, b);
    Vec3 deeperPoint, deeperNormal;
    // Stops 0.001 short of the hit, on the start's side, so that the surface just found is left
    // out of the next search.
    const Vec3 near = hit + Unit(start - hit) * 0.001f;
    if (FindLandHit(start, near, &deeperPoint, &deeperNormal, flag, depth + 1)) {
        *hitPoint = deeperPoint;
        *hitNormal = deeperNormal;
    }
    return true;
}

// Sweeps with the probe slot in m_SweepSlot, which the caller must set first. On a miss the end
// point, hit point and normal are left alone; on a hit the end point may be moved.
bool GameCamera::SweepToLand(const Vec3& from, Vec3* to, Vec3* hitPoint, Vec3* hitNormal, float* depth) {
    const int32_t slot = m_SweepSlot;
    if (!Probe(slot, from, *to)) {
        *depth = 0.0f;
        return false;
    }
    *hitPoint = m_Probes[slot].GetHitPoint();
    *hitNormal = HitNormal(from, *to);
    const Vec3 p = *hitPoint + Unit(*to - *hitPoint) * 0.001f;
    Vec3 further, furtherNormal;
    // If a second surface lies beyond the first, the end point is drawn in to 0.001 past the first
    // hit. ChaseView measures its depth from that end point, so such a side then pushes with 0.005
    // at most.
    if (FindLandHit(p, *to, &further, &furtherNormal, true, 1)) *to = p;
    *depth = 5.0f;
    return true;
}

// ---- Chase view --------------------------------------------------------------------------------------

void GameCamera::ChaseView() {
    // The followed object's place is read once a step.
    const PositionedObject* follow = GetFollow();
    // With nothing to follow, the camera stays where it is.
    if (follow == nullptr) return;
    CameraDefinition* def = GetExternalView(m_ViewIndex);
    if (def == nullptr) {
        // An empty view slot falls back to view 0 in the default mode. The slot is read again
        // afterwards, since the mode change runs the camera's set-up.
        m_ViewIndex = 0;
        SetMode(DEFAULT_MODE, 1);
        def = GetExternalView(0);
        if (def == nullptr) return;
    }
    const float dt = StepTime();
    VehicleMover* vehicle = GetFollowVehicle();
    VehicleMover* trailer = GetTrailer();
    // How far the side probes reach behind and beside the chase point; a trailer needs the wider
    // margin.
    const float r = trailer ? 3.0f : 1.2f;
    const float* m = follow->GetMatrix().m;
    const Vec3 p{m[12], m[13], m[14]};
    const Vec3 r0{m[0], m[1], m[2]}, r1{m[4], m[5], m[6]}, r2{m[8], m[9], m[10]};
    Vec3 c = m_ChasePosition;
    const Vec3 offset = def->m_Vectors[CameraDefinition::OFFSET];
    const ExternalCamera* outside = External(def);
    const Vec3 falloff = outside ? Vec3{outside->m_Floats[ExternalCamera::FALLOFF],
                                        outside->m_Floats[ExternalCamera::FALLOFF + 1],
                                        outside->m_Floats[ExternalCamera::FALLOFF + 2]}
                                 : Vec3{0.125f, 0.35f, 0.75f};

    // Horizontal spring toward the offset in the vehicle's frame.
    const Vec3 rel = c - p;
    // The errors are measured along the vehicle's right and forward rows, so the spring turns with
    // the vehicle. With an offset z of -6 and the camera 8 behind, ez is 2, and a falloff of 0.75
    // makes it a forward pull of 1.5.
    const float ex = offset.x - rel.Dot(r0);
    const float ez = offset.z - rel.Dot(r2);
    Vec3 v = r0 * (ResponseCurve(ex, 3.0f) * falloff.x) + r2 * (ResponseCurve(ez, 3.0f) * falloff.z);
    const float vv = v.LengthSquared();
    if (vv > 256.0f) v = v * (256.0f / vv);

    // Velocity matching.
    const Mover* mover = GetFollowMover();
    // Adds a tenth of the gap between 90% of the vehicle's velocity and the chase velocity: at 20
    // and 10 that is (18 - 10) x 0.1 = 0.8. Without a mover the term only damps the chase
    // velocity.
    Vec3 w = mover ? v + (mover->m_LinearVelocity * 0.9f - m_ChaseVelocity) * 0.1f : v - m_ChaseVelocity * 0.1f;

    // Side probes keep the chase point out of the land.
    const Vec3 d = Unit(p - c) * r;
    // Horizontal and at right angles to the line to the vehicle, so the two probe points lie
    // behind the chase point, one to each side. Straight above or below the vehicle it is zero and
    // the two points coincide.
    const Vec3 s = Unit(Vec3{d.z, 0.0f, -d.x}) * r;
    Vec3 probe[2] = {c - d + s, c - d - s};
    Vec3 hitPoint[2], normal[2];
    bool hit[2];
    float depth[2] = {0.0f, 0.0f};
    float sweepDepth = 0.0f;
    for (int32_t i = 0; i < 2; ++i) {
        m_SweepSlot = i == 0 ? kChaseProbeA : kChaseProbeB;
        hit[i] = SweepToLand(p, &probe[i], &hitPoint[i], &normal[i], &sweepDepth);
        // How far the probe point lies behind the surface along its normal, times 5: a point 0.4
        // behind counts as 2.
        if (hit[i]) depth[i] = 5.0f * (hitPoint[i] - probe[i]).Dot(normal[i]);
    }
    bool fast = false;
    if (!hit[0] && !hit[1]) {
        // Forgets the old push, so the next contact builds up from zero.
        m_PushDirection = Zero();
        m_PushDepth = 0.0f;
    } else {
        float closing = 0.0f, dd = 0.0f;
        Vec3 dir;
        if (hit[0] != hit[1]) {
            const int32_t k = hit[0] ? 0 : 1;
            fast = ClosingTest(normal[k], m_ChaseVelocity, &closing);
            dd = depth[k];
            dir = normal[k];
        } else {
            // With both sides in the land the deeper one decides how fast the camera is closing. A
            // fast approach uses that side's normal alone; otherwise the normals are blended by
            // depth, so depths of 3 and 1 weight the first three times as much.
            const int32_t k = depth[0] > depth[1] ? 0 : 1;
            fast = ClosingTest(normal[k], m_ChaseVelocity, &closing);
            dir = fast ? normal[k] : Unit(normal[0] * depth[0] + normal[1] * depth[1]);
            dd = std::max(depth[0], depth[1]);
        }
        const float extra = 0.001f * closing;
        // A growing depth is eased in: from 0 to 2 it counts as 1.9 on the first step. A shrinking
        // one takes effect at once.
        if (dd > m_PushDepth) dd = 0.95f * dd + 0.0500000119f * m_PushDepth;
        // PushLimit only cancels the motion into the surface. The closing term is added after that
        // limit, so a fast approach is pushed back harder: a closing value of 1200 adds 1.2.
        const float push = PushLimit(dd, w, dir) + extra;
        m_PushDepth = dd;
        m_PushDirection = dir;
        w += dir * push;
    }

    // Acceleration, smoothed over the last two steps unless closing fast on the land.
    Vec3 u;
    if (!fast) {
        // The stored history is the smoothed result, so an older acceleration fades out over
        // several steps. y is cleared before storing, because height is handled separately below.
        u = w * 700.0f + m_AccelHistory1 * 0.18f + m_AccelHistory2 * 0.12f;
        u.y = 0.0f;
        m_AccelHistory2 = m_AccelHistory1;
        m_AccelHistory1 = u;
    } else {
        // Near a fast impact the gain is higher and the history is emptied, so that earlier
        // acceleration toward the land cannot carry on into the next steps.
        u = w * 1000.0f;
        m_AccelHistory1 = m_AccelHistory2 = Zero();
    }
    // Velocity is advanced before position, so the position already uses this step's acceleration.
    m_ChaseVelocity.x += u.x * dt;
    m_ChaseVelocity.z += u.z * dt;
    m_ChaseVelocity.y = 0.0f;
    c += m_ChaseVelocity * dt;
    // Copied before the vertical spring: the eye drawn now has the height stored by the previous
    // step, while the spring moves c, which is stored for the next one.
    Vec3 camera = c;

    // Vertical spring: the height follows the vehicle, faster at speed.
    Vec3 e = c - (p + r0 * offset.x + r1 * offset.y + r2 * offset.z);
    float f = falloff.y;
    if (vehicle) {
        const float groundSpeed = vehicle->m_Chassis ? std::fabs(vehicle->m_Chassis->m_GroundSpeed) : 0.0f;
        if (trailer) {
            const Vec3 trailerUp{trailer->GetMatrix().m[4], trailer->GetMatrix().m[5], trailer->GetMatrix().m[6]};
            // The height correction fades as vehicle and trailer tilt apart: in full when their up
            // rows agree, half at a dot product of 0.99, none at 0.98 or below (about 11 degrees).
            e = e * std::max(0.0f, 50.0f * r1.Dot(trailerUp) - 49.0f);
            f = falloff.y * (1.0f + std::min(groundSpeed / 45.0f, 1.5f));
        } else {
            // With a falloff of 0.35, a ground speed of 5 doubles it to 0.7, and a speed of 8
            // gives 0.91, which the clamp below cuts to 0.9.
            f = falloff.y * (1.0f + groundSpeed * 0.2f);
        }
    }
    // A fraction of the height error per step; keeping it under 1 means that one step cannot
    // overshoot the wanted height.
    f = std::clamp(f, -0.9f, 0.9f);
    c.y -= f * e.y;

    // Nothing above keeps the chase point out of the land under it: the side probes push
    // sideways only and, starting at the vehicle, may meet a wall between it and the
    // camera rather than the slope the camera stands over, and the height follows only
    // the vehicle's. A short probe down through the point lifts the camera (and the
    // stored chase height) to CHASE_CLEARANCE above the land where it lies lower.
    if (Finite(camera) && Probe(kClearanceProbe, Vec3{camera.x, camera.y + CHASE_CLEARANCE_REACH, camera.z},
                                Vec3{camera.x, camera.y - CHASE_CLEARANCE, camera.z})) {
        const float floor = m_Probes[kClearanceProbe].GetHitPoint().y + CHASE_CLEARANCE;
        camera.y = std::max(camera.y, floor);
        c.y = std::max(c.y, floor);
    }
    // A chase point that could not be worked out starts again at the vehicle's offset.
    if (Finite(c) && Finite(m_ChaseVelocity)) {
        m_ChasePosition = c;
    } else {
        // Velocity and history are cleared too, or a bad value in them would spoil the next step
        // again.
        m_ChaseVelocity = m_AccelHistory1 = m_AccelHistory2 = Zero();
        m_ChasePosition = p + r0 * offset.x + r1 * offset.y + r2 * offset.z;
    }

    // Tested only after the spring has run, so the chase point keeps up with the vehicle during
    // the look back and the normal view resumes from a current place.
    if (m_LookBack) {
        m_Probes[kChaseProbeA].Reset();
        m_Probes[kChaseProbeB].Reset();
        LookBackView(def, true);
        return;
    }
    SetAngle(def->m_Fov, 0.0f);
    const Vec3 look = def->m_Vectors[CameraDefinition::LOOK_AT_OFFSET];
    m_LookAt = p + r0 * look.x + r1 * look.y + r2 * look.z;
    // The tilt is added to the world height, not along the vehicle's up row, so it lifts the aim
    // equally on a slope.
    m_LookAt.y += outside ? outside->m_Floats[ExternalCamera::TILT] : 0.0f;
    // The position has to be set before UpdateFollow, which turns the camera from where it stands
    // toward the look-at point. A non-finite point is skipped and the last position stays.
    if (Finite(camera)) SetPosition(camera);
    UpdateFollow();
    m_LookBackPrevious = m_LookBack;
}

// ---- Look-back view ------------------------------------------------------------------------------------

void GameCamera::LookBackView(CameraDefinition* def, bool testGround) {
    if (!HasFollow()) return;
    // The directions are left, right, top and behind, in the order of the look-back entries in
    // VectorIndex; the clamp keeps LEFT + k inside each group of four.
    const int32_t k = std::clamp(m_LookBackDirection, 0, 3);
    const Vec3 p = FollowPosition();
    Vec3 e;
    if (def) {
        const Vec3 off = def->m_Vectors[CameraDefinition::LOOK_BACK_OFFSET_LEFT + k];
        e = p + FollowRotate(off);
        // Only the horizontal part follows the vehicle's rotation. The height is the definition's
        // own above the vehicle, so pitching does not swing the eye up or down.
        e.y = p.y + off.y;
    } else {
        e = p + FollowRotate(Vec3{0.0f, 1.3f, 4.6f});
        e.y = p.y + 1.3f;
    }
    // The world's models and the land between the vehicle and the point (the followed
    // vehicle itself is passed over: the segment starts inside it).
    if (Mover* mover = GetFollowMover()) {
        LandContact& probe = m_Probes[kLookBackProbe];
        if (g_LandOnlyProbes ? probe.TestSegment(p, e) : probe.TestSegmentAll(Land::GetWorld(), p, e, mover)) {
            e = m_Probes[kLookBackProbe].GetHitPoint() + (e - p) * 0.1f;
        }
    }
    if (testGround) {
        // The second probe starts over the vehicle at the eye's height, so it runs level; on a hit
        // the eye is set 0.1 off the surface, on the vehicle's side.
        const Vec3 from{p.x, e.y, p.z};
        if (Probe(kLookBackProbe, from, e)) e = m_Probes[kLookBackProbe].GetHitPoint() + HitNormal(from, e) * 0.1f;
    }
    SetPosition(e);
    SetAngle(k == 3 ? 60.0f : 70.0f, 0.0f);
    // The tilts are held as (left, right, top); looking behind has none.
    float tilt = 0.0f;
    if (def && k < 3) {
        const Vec3 tilts = def->m_Vectors[CameraDefinition::LOOK_BACK_TILTS];
        tilt = k == 0 ? tilts.x : k == 1 ? tilts.y : tilts.z;
    }
    const Vec3 la = def ? def->m_Vectors[CameraDefinition::LOOK_BACK_LOOK_AT_LEFT + k] : Zero();
    // A zero vector stands for "not set" and selects the built-in aim, 2 back along the forward
    // row and 0.5 down. In both cases the aim is measured from the eye, not from the vehicle.
    if (def && !(la == Zero())) {
        m_LookAt = e + FollowRotate(la);
        m_LookAt.y = e.y + la.y + tilt;
    } else {
        m_LookAt = e + FollowRotate(Vec3{0.0f, -0.5f, -2.0f});
        m_LookAt.y = e.y - 0.5f + tilt;
    }
    UpdateFollow();
}

// ---- In-cab view ----------------------------------------------------------------------------------------

void GameCamera::InCabView() {
    if (!HasFollow()) return;
    CameraDefinition* def = GetInternalView(m_ViewIndex);
    if (def == nullptr) return;
    if (m_LookBack) {
        CameraDefinition* outside = nullptr;
        // Looking back from the cab takes the first filled chase view. When there is none,
        // LookBackView receives null and uses its built-in offsets.
        for (int32_t i = 0; i < EXTERNAL_VIEWS && outside == nullptr; ++i) outside = GetExternalView(i);
        LookBackView(outside, true);
        return;
    }
    const Vec3 p = FollowPosition();
    Vec3 e = p + FollowRotate(def->m_Vectors[CameraDefinition::OFFSET]);
    // Land between the vehicle's origin and the eye stops the eye at the surface.
    if (Probe(kCabProbe, p, e)) e = m_Probes[kCabProbe].GetHitPoint();
    SetPosition(e);
    const Vec3 la = def->m_Vectors[CameraDefinition::LOOK_AT_OFFSET];
    // Without a look-at offset the view faces along the vehicle and sways; with one it aims at a
    // point fixed to the vehicle and does not. Both use the vehicle's up row, so the cab view
    // rolls with it.
    if (la == Zero()) {
        m_LookAt = e + FollowRow(2);
        LookAtTarget(FollowRow(1));
        // Has to come after LookAtTarget, since the sway is applied on top of the rotation that
        // call has just built.
        InCabSway(def->m_Vectors[CameraDefinition::ACTIVE_SCALE], def->m_Vectors[CameraDefinition::ACTIVE_DELAY],
                  def->m_Vectors[CameraDefinition::ACTIVE_LIMIT]);
    } else {
        m_LookAt = p + FollowRotate(la);
        LookAtTarget(FollowRow(1));
    }
    SetAngle(def->m_Fov, 0.0f);
}

// Turns the vehicle's spin into small view angles: the angular velocity is taken into the
// vehicle's axes, scaled, limited, averaged over the recent history and applied as an extra
// rotation.
void GameCamera::InCabSway(const Vec3& scale, const Vec3& delay, const Vec3& limit) {
    const Mover* mover = GetFollowMover();
    if (mover == nullptr) return;
    const Vec3 wWorld = mover->m_AngularVelocity;
    const Vec3 w{wWorld.Dot(FollowRow(0)), wWorld.Dot(FollowRow(1)), wWorld.Dot(FollowRow(2))};
    const float s[3] = {scale.x * w.x, scale.y * w.y, scale.z * w.z};
    const float l[3] = {limit.x * kDegrees, limit.y * kDegrees, limit.z * kDegrees};
    const float dl[3] = {delay.x, delay.y, delay.z};
    float clamped[3];
    for (int32_t i = 0; i < 3; ++i) {
        // The size of the limit is used because std::clamp needs its lower bound not above its
        // upper one. A non-finite sample counts as 0, so it cannot stay in the history.
        const float lim = std::fabs(l[i]);
        clamped[i] = std::clamp(std::isfinite(s[i]) ? s[i] : 0.0f, -lim, lim);
    }
    const Vec3 sample{clamped[0], clamped[1], clamped[2]};
    // A paused game adds no samples, so the sway holds still. The newest sample is the last entry.
    if (!g_GamePaused) {
        for (int32_t i = 0; i + 1 < HISTORY; ++i) m_History[i] = m_History[i + 1];
        m_History[HISTORY - 1] = sample;
    }
    const float dt = StepTime();
    float angle[3];
    for (int32_t i = 0; i < 3; ++i) {
        int32_t n = HISTORY;
        if (dt > 0.0f && std::isfinite(dl[i] / dt)) {
            const float steps = dl[i] / dt;
            // The delay sets how many of the newest samples are averaged: 0.05 s at a step of 0.02
            // s is 2.5 steps, so 3 samples. The count stays within 1 to 60, and a step of zero
            // uses all 60.
            n = steps >= static_cast<float>(HISTORY) ? HISTORY : std::max(1, static_cast<int32_t>(steps) + 1);
        }
        float sum = 0.0f;
        for (int32_t j = HISTORY - n; j < HISTORY; ++j) sum += i == 0 ? m_History[j].x : i == 1 ? m_History[j].y : m_History[j].z;
        angle[i] = sum / static_cast<float>(n);
    }
    const float ax = -angle[0], ay = angle[1], az = -angle[2];
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(az),
                sz = std::sin(az);
    const Vec3 sway[3] = {{cz * cy, -cy * sz, -sy},
                          {sz * cx - cz * sy * sx, sz * sy * sx + cz * cx, -cy * sx},
                          {cz * sy * cx + sz * sx, cz * sx - sz * sy * cx, cy * cx}};
    const float* m = m_Matrix.m;
    const Vec3 rows[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
    float out[12];
    for (int32_t i = 0; i < 3; ++i) {
        // Each new row is a mix of the camera's present rows, so the sway turns about the camera's
        // own axes; with all angles zero the rows come out unchanged.
        const Vec3 row = rows[0] * sway[i].x + rows[1] * sway[i].y + rows[2] * sway[i].z;
        out[i * 4 + 0] = row.x;
        out[i * 4 + 1] = row.y;
        out[i * 4 + 2] = row.z;
        out[i * 4 + 3] = 0.0f;
    }
    SetRotation(out);
}
