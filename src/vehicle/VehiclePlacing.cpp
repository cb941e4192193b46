// Putting a vehicle down: on the land at a position with a heading (up to three
// vertical land probes, the rotation from the ground), or on a road path at a path
// position. Both leave the vehicle at rest.

#include "core/DebugPrint.h"
#include "vehicle/Axle.h"
#include "vehicle/Chassis.h"
#include "vehicle/VehicleMover.h"
#include "actors/ai/AIBrain.h"
#include "world/movers/CollisionGeometry.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// A vertical land probe from `top` above the point down to `bottom` (relative heights).
bool ProbeDown(const Vec3& point, float top, float bottom, LandSegmentHit* hit) {
    if (Chassis::s_LandQuery == nullptr) return false;
    return Chassis::s_LandQuery(point + Vec3{0.0f, top, 0.0f}, point + Vec3{0.0f, bottom, 0.0f}, hit);
}

Vec3 SafeNormalised(const Vec3& v, const Vec3& fallback) {
    const float length = v.Length();
    return length > 1e-6f ? v * (1.0f / length) : fallback;
}

// The rows of a rotation (right, up, forward) in a 12-float row matrix.
void SetRows(float m[12], const Vec3& r, const Vec3& u, const Vec3& f) {
    const Vec3 rows[3] = {r, u, f};
    for (int i = 0; i < 3; ++i) {
        m[i * 4] = rows[i].x;
        m[i * 4 + 1] = rows[i].y;
        m[i * 4 + 2] = rows[i].z;
        m[i * 4 + 3] = 0.0f;
    }
}

} // namespace

void VehicleMover::PlaceOnLand(const Vec3& position, const Matrix4& orientation, bool thinkNow, float lift,
                               bool relative) {
    if (m_Chassis) m_Chassis->DistributeLoad(false);
    const float upper = m_Geometry ? m_Geometry->GetBoundsMax().y : 0.0f;
    const float lower = m_Geometry ? m_Geometry->GetBoundsMin().y : 0.0f;
    const float top = 2.0f * upper + 0.5f;
    const float bottom = 2.0f * lower - 0.5f;
    LandSegmentHit hit;
    Vec3 p = position;
    Vec3 n{0.0f, 1.0f, 0.0f};
    if (ProbeDown(position, top, bottom, &hit)) {
        p = hit.point;
        n = hit.normal;
    }
    const Vec3 forward{orientation.m[8], orientation.m[9], orientation.m[10]};
    Vec3 f = n.Cross(forward.Cross(n));
    if (m_AxleCount == 2 && m_Axles[0] && m_Axles[1]) {
        const float comZ = m_CenterOfMass.z;
        const float d0 = std::fabs(m_Axles[0]->m_WheelBaseOffset - comZ);
        const float d1 = std::fabs(m_Axles[1]->m_WheelBaseOffset - comZ);
        LandSegmentHit front, rear;
        if (ProbeDown(p + f * d0, top, bottom, &front) && ProbeDown(p - f * d1, top, bottom, &rear)) {
            f = SafeNormalised(front.point - rear.point, f);
            const float tilt = std::fabs(rear.normal.Dot(f)) + std::fabs(n.Dot(f)) + std::fabs(front.normal.Dot(f));
            lift = std::clamp(3.5f * tilt + 2.0f - n.Dot(front.normal + rear.normal), 0.0f, 1.0f) * 0.05f;
        } else {
            lift = 0.05f;
        }
    }
    const Vec3 up = SafeNormalised(n, Vec3{0.0f, 1.0f, 0.0f});
    const Vec3 right = SafeNormalised(up.Cross(f), Vec3{1.0f, 0.0f, 0.0f});
    const Vec3 ahead = SafeNormalised(right.Cross(up), Vec3{0.0f, 0.0f, 1.0f});
    float rotation[12];
    SetRows(rotation, right, up, ahead);
    if (relative) {
        // The orientation is relative to the ground's frame: its 3 x 3 part first.
        float combined[12];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                combined[i * 4 + j] = orientation.m[i * 4] * rotation[j] + orientation.m[i * 4 + 1] * rotation[4 + j] +
                                      orientation.m[i * 4 + 2] * rotation[8 + j];
            }
            combined[i * 4 + 3] = 0.0f;
        }
        std::copy(combined, combined + 12, rotation);
    }
    // The mean ride height over the axles; a vehicle without axles rests on its box.
    float ride = 0.0f;
    int32_t axles = 0;
    for (const Axle* axle : m_Axles) {
        if (axle == nullptr) continue;
        ride += axle->m_RideHeight;
        ++axles;
    }
    if (axles > 0) ride /= static_cast<float>(axles);
    const float deflection = m_Axles[0] ? m_Axles[0]->m_StaticDeflection : 0.0f;
    p = p + up * (ride + lift - lower - deflection);
    SetPosition(p);
    SetRotation(rotation);
    SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    SetAngularVelocity(Vec3{0.0f, 0.0f, 0.0f});
    Enable();
    Unfreeze();
    m_WheelsOnGround = m_WheelsOnGroundPrev = 4;
    // With a brain, its paths start afresh, and with thinkNow the vehicle and the
    // vehicles that follow it think at once.
    if (m_Brain) m_Brain->resetPathCursors();
    if (thinkNow && m_Brain) {
        Think();
        if (m_Brain) m_Brain->think();
        ForEachJoined([](VehicleMover* other) {
            other->Think();
            return true;
        });
    }
}

void VehicleMover::PlaceOnPath(LandPath* path, const PathPosition& position, int32_t direction,
                               bool clearBrainPaths) {
    if (path == nullptr) return;
    const PathGeometry* geometry = path->GetGeometry();
    const int32_t points = geometry ? geometry->GetPointCount() : 0;
    Vec3 along{0.0f, 0.0f, 1.0f};
    if (points >= 2) {
        int32_t i = std::clamp(path->FindSegmentAtDistance(position.distance, 0), 0, points - 1);
        int32_t j = path->OffsetPointIndex(i, 1);
        // At the last point the segment before it gives the direction.
        if (j < 0) {
            j = i;
            i = i - 1;
        }
        along = geometry->centre[static_cast<size_t>(j)] - geometry->centre[static_cast<size_t>(i)];
    }
    Vec3 w = path->PathToWorld(position);
    Vec3 n{0.0f, 1.0f, 0.0f};
    for (float h = 1.0f; h < 11.0f; h += 1.0f) {
        LandSegmentHit hit;
        if (ProbeDown(w, h, -h, &hit)) {
            w = hit.point;
            n = hit.normal;
            break;
        }
    }
    const Vec3 f = SafeNormalised(along * static_cast<float>(direction), Vec3{0.0f, 0.0f, 1.0f});
    const Vec3 r = SafeNormalised(n.Cross(f), Vec3{1.0f, 0.0f, 0.0f});
    const Vec3 u = SafeNormalised(f.Cross(r), Vec3{0.0f, 1.0f, 0.0f});
    float rotation[12];
    SetRows(rotation, r, u, f);
    const float lower = m_Geometry ? m_Geometry->GetBoundsMin().y : 0.0f;
    w.y += (m_Axles[0] ? m_Axles[0]->m_RideHeight : 0.0f) - lower + 0.1f;
    SetRotation(rotation);
    SetPosition(w);
    SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    SetAngularVelocity(Vec3{0.0f, 0.0f, 0.0f});
    (void)clearBrainPaths;
}
