// The game camera's other views: the controller-driven free camera, the orbit, the
// fixed cameras that turn to follow (tracking, loose follow, drive-by, road-side
// fly-by), the cameras fixed to the vehicle (rigid chase, second chase, bumper), the
// land camera, the turntable and the camera that runs along a road path.

#include "camera/CameraViewMath.h"
#include "camera/GameCamera.h"
#include "input/Controller.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>
#include <cmath>

using namespace camview;

namespace {

// Rows of a 4 x 4 matrix (row-vector convention) and their product a x b.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    // With row vectors the left factor acts first: a point times the product is the point times a,
    // then times b. Chains of calls therefore read in the order in which the moves happen.
    Matrix4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.at(r, k) * b.at(k, c);
            out.at(r, c) = sum;
        }
    }
    return out;
}

Matrix4 Translation(const Vec3& t) {
    Matrix4 m = Matrix4::Identity();
    // Row 3 holds the move, because a point is a row whose fourth value is 1.
    m.at(3, 0) = t.x;
    m.at(3, 1) = t.y;
    m.at(3, 2) = t.z;
    return m;
}

Matrix4 RotateX(float a) {
    // A quarter turn takes +y to -z and +z to +y.
    const float c = std::cos(a), s = std::sin(a);
    return Matrix4{{1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1}};
}

Matrix4 RotateY(float a) {
    // A quarter turn takes +x to -z and +z to +x.
    const float c = std::cos(a), s = std::sin(a);
    return Matrix4{{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}};
}

Matrix4 RotateZ(float a) {
    // A quarter turn takes +x to -y and +y to +x.
    const float c = std::cos(a), s = std::sin(a);
    return Matrix4{{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// The free view's rotation from angles about x, y and z, as three rows of four.
void AnglesToRows(const Vec3& angles, float out[12]) {
    const float cx = std::cos(angles.x), sx = std::sin(angles.x), cy = std::cos(angles.y), sy = std::sin(angles.y),
                cz = std::cos(angles.z), sz = std::sin(angles.z);
    // This is RotateX times RotateY times RotateZ written out, the same order as in OrbitView, so
    // the same angles mean the same rotation in both views. Zero angles give the identity.
    const float rows[12] = {cz * cy, -cy * sz, -sy, 0.0f,
                            sz * cx - cz * sy * sx, sz * sy * sx + cz * cx, -cy * sx, 0.0f,
                            cz * sy * cx + sz * sx, cz * sx - sz * sy * cx, cy * cx, 0.0f};
    std::copy(rows, rows + 12, out);
}

// |v| raised to the power, with v's sign.
float SignedPower(float v, float power) {
    // The power is taken of the size alone, since std::pow gives NaN for a negative base with a
    // fractional power. For example -4 to the power 0.5 gives -2.
    const float m = std::pow(std::fabs(v), power);
    return v < 0.0f ? -m : m;
}

constexpr float kRoadPathSpeed = 10.0f;
constexpr float kRoadPathHeight = 3.0f;
constexpr float kRoadPathLookAhead = 20.0f;
// A squared distance: vehicles about 3162 or more from the camera are not picked.
constexpr float kFlybyRange2 = 10000000.0f;

} // namespace

LandPath* GameCamera::GetRoadPath() const { return ObjectCast<LandPath>(m_PathState.path.Get()); }

void GameCamera::StartDriveBy() {
    SetMode(21, 1);
    // The mode's set-up does not touch the stage, so without this line a second drive-by would
    // start in the stage where the last one ended.
    m_DriveByStage = 0;
}

// ---- Free and orbit views --------------------------------------------------------------------------------

void GameCamera::FreeView() {
    // Both the outer pointer and the controller it points at may be null; the camera then stays
    // where it is.
    Controller* pad = m_Controller ? *m_Controller : nullptr;
    if (pad == nullptr) return;
    // Drops any roll that another view left in the shared angles.
    if (m_FirstInMode) m_Angles.z = 0.0f;
    float rate = 0.005f, speed = 0.1f;
    if (pad->GetValue(66) != 0.0f) speed = 1.0f;
    // Tested last, so the slow setting wins when both inputs are held.
    if (pad->GetValue(64) != 0.0f) {
        rate = 0.0005f;
        speed = 0.01f;
    }
    m_Angles.y -= rate * pad->GetValue(67);
    m_Angles.x -= rate * pad->GetValue(68);
    float rows[12];
    AnglesToRows(m_Angles, rows);
    SetRotation(rows);
    // Rows 0 and 2 of the new rotation serve as the sideways and forward axes, so movement follows
    // the way the camera has just been turned.
    const Vec3 right{rows[0], rows[1], rows[2]}, forward{rows[8], rows[9], rows[10]};
    const Vec3 next = m_LookAt + right * (speed * (pad->GetValue(51) - pad->GetValue(52))) +
                      forward * (speed * (pad->GetValue(53) - pad->GetValue(54)));
    // In this view m_LookAt holds the camera's own position. A result that is not finite is
    // dropped before it is stored, as it would spoil every later step that adds to it.
    if (!Finite(next)) return;
    m_LookAt = next;
    SetPosition(m_LookAt);
}

void GameCamera::OrbitView() {
    const bool known = HasFollow();
    const Vec3 p = FollowPosition();
    // The pivot is taken once, on entry or while it is still zero. When the target then moves off
    // by more than 0.001, the orbit stays around the old spot.
    if (m_FirstInMode || m_OrbitPivot == Zero()) {
        if (known) m_OrbitPivot = p;
        m_LookAt = p;
    } else if (known && (p - m_OrbitPivot).Length() > 0.001f) {
        m_LookAt = m_OrbitPivot;
    }
    // A quarter of a degree each call, whatever the step time, so a full turn takes 1440 calls.
    // The loops below keep the angle between -pi and pi.
    m_Angles.y += 0.0043633231f;
    while (m_Angles.y > kPi) m_Angles.y -= 2.0f * kPi;
    while (m_Angles.y < -kPi) m_Angles.y += 2.0f * kPi;
    m_Angles.x = m_OrbitPitch;
    SetAngle(std::clamp(m_FieldOfView, 0.0f, 179.0f), 0.0f);
    // The offset is applied first, so the rotations swing it around the centre, and the look-at
    // point is added last. With the reset values, the pitch of -0.4 takes the offset (0.1, -0.8,
    // -4.9) to about 1.17 above and 4.82 behind the centre before the turn about y.
    const Matrix4 m = Multiply(Multiply(Multiply(Multiply(Translation(m_OrbitOffset), RotateX(m_Angles.x)),
                                                 RotateY(m_Angles.y)),
                                        RotateZ(m_Angles.z)),
                               Translation(m_LookAt));
    SetMatrix(m);
}

// ---- Fixed cameras that turn to follow ------------------------------------------------------------------

void GameCamera::TrackingView() {
    if (!HasFollow()) return;
    m_LookAt = FollowPosition();
    // The camera has no view of its own here and borrows only the field of view of the first
    // outside view, or 66 without one.
    const CameraDefinition* first = GetExternalView(0);
    SetAngle(first ? first->m_Fov : 66.0f, 0.0f);
    UpdateFollow();
}

void GameCamera::LooseFollowView() {
    if (!HasFollow()) return;
    const Vec3 p = FollowPosition();
    const Vec3 camera = GetPosition();
    // Spring point.
    const Vec3 d = p - m_SpringPoint;
    // Damping is stronger while the spring point moves away from the target, which limits the
    // overshoot. Closing in, the velocity keeps 0.99 * 0.95 = 0.9405 a step and gains 0.01 of the
    // gap, so a target moving steadily at 1 a step ends up about 5.95 ahead.
    const float k = d.Dot(m_SpringVelocity) >= 0.0f ? 0.95f : 0.925f;
    m_SpringVelocity = m_SpringVelocity * (0.99f * k) + d * 0.01f;
    m_SpringPoint += m_SpringVelocity;
    // Zoom with the distance.
    const float dist = (m_SpringPoint - camera).Length();
    // With the default scale of 256 the angle is 80 up to a distance of 3.2 and falls to 4 at a
    // distance of 64. The test for zero avoids a division by it.
    const float target = dist > 0.0f ? std::min(m_DistanceFovScale / dist, 80.0f) : 80.0f;
    // Closes 6 percent of the gap each step: from 60 toward 20 the first step gives 57.6.
    float fov = m_FieldOfView + (target - m_FieldOfView) * 0.06f;
    // A floor below -1 switches this limit off.
    if (m_FovFloor >= -1.0f && fov <= m_FovFloor) fov = m_FovFloor;
    SetAngle(fov, 0.0f);
    // Wandering look-at offset: more at speed, less when the vehicle is near.
    const Vec3 e = m_WanderTarget - m_WanderOffset;
    float k2 = e.Dot(m_WanderVelocity) >= 0.0f ? 0.95f : 0.925f;
    // No wander up to speed 5, half at 10 and the full amount from 15 on.
    if (const Mover* mover = GetFollowMover()) k2 *= std::clamp(mover->m_Speed * 0.1f - 0.5f, 0.0f, 1.0f);
    const float near = (p - camera).Length();
    // The factor is 0 within a distance of 1, 0.5 at 2 and 0.9 at 10. When it is 0 the wander
    // velocity becomes 0 as well, so the offset stays where it is and does not spring back.
    k2 *= near > 0.0f ? std::max(0.0f, 1.0f - 1.0f / near) : 0.0f;
    m_WanderVelocity = m_WanderVelocity * k2 + e * (0.01f * k2);
    m_WanderOffset += m_WanderVelocity;
    m_LookAt = m_SpringPoint + m_WanderOffset;
    UpdateFollow();
}

void GameCamera::DriveByView() {
    m_NearClip = 0.4f;
    // Stage 0 places the camera once and is tried again while there is no target, stage 1 turns to
    // follow, and in stage 2 the camera holds still.
    if (m_DriveByStage == 0) {
        if (!HasFollow()) return;
        SetPosition(FollowPosition() + FollowRotate(m_DriveByOffset));
        m_DriveByStage = 1;
        TrackingView();
    } else if (m_DriveByStage == 1) {
        // The camera starts at exactly the offset's length from the target, so the extra 0.25
        // keeps rounding from ending the stage at once. With the default offset the length is
        // about 13.93 and the limit about 14.18.
        if (HasFollow() && (FollowPosition() - GetPosition()).Length() > m_DriveByOffset.Length() + 0.25f) {
            m_DriveByStage = 2;
        } else {
            TrackingView();
        }
    }
}

void GameCamera::LandCameraView() {
    // Maps a negative index to a valid one: -1 becomes 0 and -3 becomes 2.
    if (m_ViewIndex < 0) m_ViewIndex = -m_ViewIndex - 1;
    if (HasFollow()) m_LookAt = FollowPosition();
}

void GameCamera::FindFlybyVehicle() {
    const World* world = Land::GetWorld();
    VehicleMover* best = nullptr;
    // The search starts from the range limit, so one comparison serves for both range and nearest.
    float bestD2 = kFlybyRange2;
    const Vec3 camera = GetPosition();
    // The world's vehicles (the vehicle registry's are among them).
    for (int32_t slot = 0; world && slot < World::MAX_MOVERS; ++slot) {
        VehicleMover* v = ObjectCast<VehicleMover>(world->GetMover(slot));
        if (v == nullptr || !v->IsEnabled()) continue;
        const float d2 = (v->GetPosition() - camera).LengthSquared();
        if (d2 < bestD2) {
            bestD2 = d2;
            best = v;
        }
    }
    if (best == nullptr) {
        m_FlybyRef.Set(nullptr);
        return;
    }
    // For the same vehicle the previous position and the approach flag must survive, because
    // RoadsideView compares them from step to step. For a new one the flag is cleared, so that a
    // switch of vehicles is not taken for a pass.
    if (best != GetFlybyVehicle()) {
        m_FlybyRef.Set(best);
        m_FlybyPrevious = best->GetPosition();
        m_FlybyApproaching = 0;
    }
}

void GameCamera::RoadsideView() {
    // Think normally picks the vehicle; this covers a step that begins without one.
    if (GetFlybyVehicle() == nullptr) FindFlybyVehicle();
    if (VehicleMover* v = GetFlybyVehicle()) {
        const Vec3 camera = GetPosition();
        const float now = (v->GetPosition() - camera).LengthSquared();
        const float before = (m_FlybyPrevious - camera).LengthSquared();
        const uint8_t approaching = now < before ? 1 : 0;
        // Closing in the last step and no longer closing now means the nearest point has just gone
        // by, so one pass gives one shake.
        if (m_FlybyApproaching && !approaching) {
            // The vehicle has passed: a fast one shakes the camera.
            const float speed2 = v->m_LinearVelocity.LengthSquared();
            // Only speeds above 15 count. At speed 20 the strength is 0.4: a pass at distance 2
            // divides it by 4 and gives 0.1, while a pass at distance 1 is cut to 0.15. The floor
            // of 0.001 guards the division when the vehicle is at the camera itself.
            const float s = speed2 > 225.0f ? speed2 * 0.001f : 0.0f;
            const float amplitude = std::min(s / std::max(now, 0.001f), 0.15f);
            if (amplitude > 0.0f) AddShake(amplitude, 2.0f);
        }
        m_FlybyApproaching = approaching;
        m_FlybyPrevious = v->GetPosition();
    }
    // The passing vehicle only causes the shake; the camera looks at the followed object, which
    // may be a different one.
    if (!HasFollow()) return;
    m_LookAt = FollowPosition();
    UpdateFollow();
}

// ---- Cameras fixed to the vehicle --------------------------------------------------------------------------

void GameCamera::RigidChaseView() {
    if (!HasFollow()) return;
    const PositionedObject* o = GetFollow();
    const float* m = o->GetMatrix().m;
    // Takes the three rotation rows and leaves the position row out, so the camera turns exactly
    // with the target, with no lag.
    const float rows[12] = {m[0], m[1], m[2], 0.0f, m[4], m[5], m[6], 0.0f, m[8], m[9], m[10], 0.0f};
    SetRotation(rows);
    SetPosition(FollowPosition() + FollowRow(1) * 2.5f - FollowRow(2) * 8.0f);
}

void GameCamera::BumperView() {
    if (!HasFollow()) return;
    // 195 degrees: straight back and 15 degrees further.
    const Matrix4 turn = RotateY(3.4033921f);
    const Vec3 r[3] = {FollowRow(0), FollowRow(1), FollowRow(2)};
    float rows[12];
    for (int i = 0; i < 3; ++i) {
        // Builds each camera row from the vehicle's own rows, so the turn is about the vehicle's
        // up axis and not the world's, and the view leans with the vehicle.
        const Vec3 row = r[0] * turn.at(i, 0) + r[1] * turn.at(i, 1) + r[2] * turn.at(i, 2);
        rows[i * 4 + 0] = row.x;
        rows[i * 4 + 1] = row.y;
        rows[i * 4 + 2] = row.z;
        rows[i * 4 + 3] = 0.0f;
    }
    SetRotation(rows);
    SetPosition(FollowPosition() + r[0] + r[1] * 0.6f + r[2] * 5.0f);
}

void GameCamera::SecondChaseView() {
    if (!HasFollow()) return;
    CameraDefinition* def = GetExternalView(m_ViewIndex);
    if (def == nullptr) {
        m_ViewIndex = 0;
        SetMode(DEFAULT_MODE, 1);
        // The mode change may have set the index to -1 or to another view, so it is read afresh,
        // and this step is still drawn with the view found.
        def = GetExternalView(m_ViewIndex < 0 ? 0 : m_ViewIndex);
        if (def == nullptr) return;
    }
    const Vec3 p = FollowPosition();
    const Vec3 r0 = FollowRow(0), r1 = FollowRow(1), r2 = FollowRow(2);
    const Vec3 rel = m_ChasePosition - p;
    // The last chase point in the vehicle's axes, where it can be compared with the view's offset
    // directly.
    const Vec3 local{rel.Dot(r0), rel.Dot(r1), rel.Dot(r2)};
    const Vec3 offset = def->m_Vectors[CameraDefinition::OFFSET];
    const Vec3 offsetForward = def->m_Vectors[CameraDefinition::OFFSET_FORWARD];
    const Vec3 lag = ExternalVector(def, ExternalCamera::LAG, Vec3{0.8f, 0.0f, 0.5f});
    const Vec3 falloff = ExternalVector(def, ExternalCamera::FALLOFF, Vec3{0.125f, 0.35f, 0.75f});
    const Vec3 e = offset - local;
    // Each step moves by the gap raised to the lag and scaled by the falloff. With the default z
    // values of 0.5 and 0.75, a gap of 4 moves the point by 2 * 0.75 = 1.5. The y part is left out
    // because the height is worked out separately below.
    Vec3 n{local.x + SignedPower(e.x, lag.x) * falloff.x, 0.0f, local.z + SignedPower(e.z, lag.z) * falloff.z};
    // The distance band (its factors are ratios of squares); a point on the vehicle
    // itself has no direction to scale along and is left as it is.
    const float n2 = n.x * n.x + n.z * n.z;
    const float o2 = offset.z * offset.z, f2 = offsetForward.z * offsetForward.z;
    if (n2 > 0.0f) {
        // For a near limit of 10, a point at 8 is scaled by 100 / 64 and lands at 12.5, not at 10.
        if (n2 < o2) {
            n = n * (o2 / n2);
        } else if (n2 > f2) {
            n = n * (f2 / n2);
        }
    }
    // Leaves before the chase point is written, so a bad value cannot carry over into the next
    // step.
    if (!Finite(n)) return;
    m_ChasePosition = p + r0 * n.x + r2 * n.z;
    // The last term makes the height follow the vehicle's slope: 10 behind a vehicle whose forward
    // row rises by 0.1, the camera sits 1 lower.
    Vec3 t{m_ChasePosition.x, p.y + offset.y + n.z * r2.y, m_ChasePosition.z};
    if (Probe(0, p, t)) {
        const Vec3 h = m_Probes[0].GetHitPoint();
        // g_LandHit is shared by the probes, so the normal has to be read before the next one
        // runs.
        Vec3 normal = Unit(g_LandHit.normal);
        // Turns the normal to the vehicle's side of the surface, whichever way the geometry faces.
        if (normal.Dot(t - p) > 0.0f) normal = normal * -1.0f;
        // Slides the point along the normal until it is 0.1 in front of the surface: from 2 behind
        // it, the move is 2.1.
        t = t + normal * ((h - t).Dot(normal) + 0.1f);
        if (Probe(1, p, t)) {
            // Still blocked after the slide, as in a corner. The point is chosen once, 0.2 off the
            // second surface, and reused while the way stays blocked, so the camera does not jump
            // between surfaces from step to step.
            if (!m_HeldPointSet) {
                Vec3 n1 = Unit(g_LandHit.normal);
                if (n1.Dot(t - p) > 0.0f) n1 = n1 * -1.0f;
                m_HeldPoint = m_Probes[1].GetHitPoint() + n1 * 0.2f;
                m_HeldPointSet = 1;
            }
            t = m_HeldPoint;
        } else {
            m_HeldPointSet = 0;
        }
    }
    // The chase point has already moved on for this step, so the normal view continues from an
    // up-to-date place when look-back ends.
    if (m_LookBack) {
        m_Probes[0].Reset();
        m_Probes[1].Reset();
        LookBackView(def, true);
        return;
    }
    SetAngle(def->m_Fov, 0.0f);
    SetPosition(t);
    m_LookAt = p + FollowRotate(def->m_Vectors[CameraDefinition::LOOK_AT_OFFSET]);
    m_LookAt.y += ExternalFloat(def, ExternalCamera::TILT, 0.0f);
    UpdateFollow();
    m_LookBackPrevious = m_LookBack;
}

void GameCamera::TurntableView(const Vec3& offset) {
    if (!HasFollow()) return;
    // An eighth of pi per unit of step time, so a full turn takes 16 units. The single subtraction
    // below is enough for any step shorter than that.
    m_TurntableAngle += StepTime() * 0.392699093f;
    if (m_TurntableAngle >= 2.0f * kPi) m_TurntableAngle -= 2.0f * kPi;
    const Vec3 p = FollowPosition();
    const Vec3 f = FollowRow(2);
    // A sideways axis kept level, and below it the up axis built from it. For a forward row of (0,
    // 0, 1) they come out as (1, 0, 0) and (0, 1, 0).
    const Vec3 x{f.z, 0.0f, -f.x};
    const Vec3 u = f.Cross(x);
    const float radius = offset.z, height = offset.y;
    Vec3 camera = p + x * (std::sin(m_TurntableAngle) * radius) + u * height + f * (std::cos(m_TurntableAngle) * radius);
    // Land between the target and the camera pulls the camera in to the hit point. A camera right
    // on the target leaves no segment to test.
    if (!(camera == p) && Probe(2, p, camera)) camera = m_Probes[2].GetHitPoint();
    SetPosition(camera);
    m_LookAt = p;
    UpdateFollow();
}

// ---- Road path ---------------------------------------------------------------------------------------------

void GameCamera::RoadPathThink() {
    LandPath* path = GetRoadPath();
    // A stored path may have been switched off or be too short since the last step. At least two
    // points are needed to have a segment to move along.
    if (path && (!path->IsEnabled() || path->GetGeometry() == nullptr || path->GetGeometry()->GetPointCount() < 2)) {
        path = nullptr;
    }
    if (path == nullptr) {
        int16_t segment = 0;
        float distance = 0.0f;
        path = Land::FindNearestPathSimple(GetPosition(), &segment, &distance, -1, -1, true);
        m_PathState.path.Set(path);
        // The run starts at the path's first point, not at the segment the search reports.
        m_PathState.point = 0;
        m_PathState.direction = 1;
        m_PathState.along = 0.0f;
        if (path == nullptr || path->GetGeometry() == nullptr || path->GetGeometry()->GetPointCount() < 2) {
            // Clearing the reference makes the next Think search again.
            m_PathState.path.Set(nullptr);
            return;
        }
    }
    const std::vector<Vec3>& points = path->GetGeometry()->centre;
    const int32_t count = static_cast<int32_t>(points.size());
    // Along the points at a steady speed; at an end the camera turns round.
    float step = kRoadPathSpeed * StepTime();
    // Uses up the step segment by segment: 8 along a segment of 10 with a step of 5 leaves 3 for
    // the next one. The guard ends the loop even when points coincide and no length is used up.
    for (int32_t guard = 0; guard < count * 2 && step > 0.0f; ++guard) {
        int32_t next = path->OffsetPointIndex(m_PathState.point, m_PathState.direction);
        // A negative index means there is no point that way. If turning round finds none either,
        // the path cannot be followed and the camera stays at this point.
        if (next < 0) {
            m_PathState.direction = -m_PathState.direction;
            m_PathState.along = 0.0f;
            next = path->OffsetPointIndex(m_PathState.point, m_PathState.direction);
            if (next < 0) break;
        }
        const float length = (points[static_cast<size_t>(next)] - points[static_cast<size_t>(m_PathState.point)]).Length();
        // Strictly less, so landing exactly on a point moves on to it and `along` stays below the
        // segment's length.
        if (m_PathState.along + step < length) {
            m_PathState.along += step;
            break;
        }
        step -= length - m_PathState.along;
        m_PathState.along = 0.0f;
        m_PathState.point = next;
    }
    // The point on the path, and one 20 further along it.
    auto pointAt = [&](int32_t point, int32_t direction, float along) {
        for (int32_t guard = 0; guard < count; ++guard) {
            const int32_t next = path->OffsetPointIndex(point, direction);
            // Unlike the camera's own movement, this does not turn round at an end: the look-at
            // point rests on the last point while the camera drives up to it.
            if (next < 0) return points[static_cast<size_t>(point)];
            const Vec3 a = points[static_cast<size_t>(point)], b = points[static_cast<size_t>(next)];
            const float length = (b - a).Length();
            // The test on the length steps over points that coincide, where the division would
            // fail.
            if (along <= length && length > 0.0f) return a + (b - a) * (along / length);
            along -= length;
            point = next;
        }
        return points[static_cast<size_t>(point)];
    };
    const Vec3 here = pointAt(m_PathState.point, m_PathState.direction, m_PathState.along);
    const Vec3 ahead = pointAt(m_PathState.point, m_PathState.direction, m_PathState.along + kRoadPathLookAhead);
    // Camera and look-at point are raised by the same amount, so the view keeps the slope of the
    // path.
    SetPosition(here + Vec3{0.0f, kRoadPathHeight, 0.0f});
    m_LookAt = ahead + Vec3{0.0f, kRoadPathHeight, 0.0f};
    UpdateFollow();
}
