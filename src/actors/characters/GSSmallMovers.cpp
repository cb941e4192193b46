/*
 * Gives the small encounter movers what a plain mover lacks: a rock its collision sphere, an alien
 * its cloning and turning, a collectable its creation by keyword. They share no state with one
 * another.
 */
#include "actors/characters/GSSmallMovers.h"

#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "platform/physics/Kit.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/movers/CollisionGeometry.h"

bool GSRock::SetupCollision(float radius) {
    World* world = m_World ? m_World : Land::GetWorld();
    // The framework is checked before the geometry is allocated, so a failure here leaves nothing
    // behind.
    McdFramework* framework = world ? world->GetFramework() : nullptr;
    if (framework == nullptr) {
        DebugPrint("ERROR: GSRock %s: no physics world to make its sphere in\n", GetName());
        return false;
    }
    Vec3 lo{0.0f, 0.0f, 0.0f};
    Vec3 hi{0.0f, 0.0f, 0.0f};
    if (!ComputeInstanceBounds(m_Instance, true, &lo, &hi)) {
        DebugPrint("WARNING: GSRock %s: its model has no box; the sphere sits at its origin\n", GetName());
    }
    auto* geometry = new CollisionGeometry;
    geometry->SetBounds(lo, hi);
    Matrix4 placement = Matrix4::Identity();
    placement.m[12] = (lo.x + hi.x) * 0.5f;
    placement.m[13] = (lo.y + hi.y) * 0.5f;
    placement.m[14] = (lo.z + hi.z) * 0.5f;
    // A box from y = -1 to y = 3 with a negative radius gets a sphere of radius 2 centred at y =
    // 1; the width plays no part.
    const float r = radius >= 0.0f ? radius : (hi.y - lo.y) * 0.5f;
    geometry->SetGeometry(McdSphereCreate(framework, r), placement.m, 0);
    SetCollisionGeometry(geometry);
    SetCollisionMaterial(MATERIAL);
    return true;
}

Mover* GSAlien::Clone() {
    auto* clone = new GSAlien;
    if (m_World && m_World->AddMover(clone)) clone->Character::CopyFrom(this);
    return clone;
}

void GSAlien::SetOrientation(const Matrix4& matrix) {
    // Elements 12 to 14 hold the position and are left alone.
    for (int i = 0; i < 12; ++i) m_Matrix.m[i] = matrix.m[i];
    UpdateInstanceMatrix();
}

Object* GSCollectableMover::Create(const char* keyword, int32_t /*a*/, int32_t /*b*/) {
    if (!StrEqual(keyword, "GSCOLLECTABLEMOVER")) return nullptr;
    return new GSCollectableMover;
}
