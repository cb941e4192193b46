#pragma once
// LandContact: the land probe that a wheel, a foot or a camera keeps from one query to
// the next. It remembers the polygon it hit last (and the mesh, through a weak
// reference) and tests that one polygon first, so that a body resting on the ground
// costs one polygon test a step; only when it misses does it walk the land. When the
// mesh's land block goes, the reference clears and the next query walks the land again.
//
// g_LandHit holds the full result of the latest query that hit: a land query writes the
// polygon, mesh, material, normal and point; a mover query the mover, normal, local
// point and point. Other fields keep their older values. Read it right after a query.
//
// Game thread only.

#include "core/Maths.h"
#include "core/Object.h"

#include <cstdint>

class LandMesh;
class Mover;
class World;

struct LandHit {
    int32_t triangle = -1;
    LandMesh* mesh = nullptr;
    uint32_t material = 0;
    Mover* mover = nullptr;
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Vec3 localPoint{0.0f, 0.0f, 0.0f};
    Vec3 point{0.0f, 0.0f, 0.0f};
};
extern LandHit g_LandHit;

class LandContact {
public:
    LandContact() { Reset(); }
    // No hit, no mesh, the hit point and mover cleared (and g_LandHit's point).
    void Reset();
    bool HasHit() const { return static_cast<bool>(m_Mesh); }
    // The plane record (unit normal, fourth word) and the material byte of the polygon
    // remembered; callers check HasHit first.
    const float* GetPlane() const;
    uint8_t GetMaterial() const;
    // Whether the segment meets the land; the contact then holds the hit.
    bool TestSegment(const Vec3& start, const Vec3& end);
    // As TestSegment, but the world's movers are tested first (the camera's probe): a
    // mover other than `ignore` (and not owned by it) stops the segment before the land.
    bool TestSegmentAll(World* world, const Vec3& start, const Vec3& end, Mover* ignore);

    const Vec3& GetHitPoint() const { return m_HitPoint; }
    Mover* GetHitMover() const { return m_HitMover; }
    int32_t GetTriangle() const { return m_Triangle; }
    LandMesh* GetMesh() const;

private:
    Vec3 m_HitPoint{0.0f, 0.0f, 0.0f};
    Mover* m_HitMover = nullptr;
    int32_t m_Triangle = -1;
    ObjectRef m_Mesh;
};
