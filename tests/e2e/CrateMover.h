#pragma once
// A mover with the demo crate's shape from "CRATE_PHY.ARC" (file "CRATE", MATERIAL 1):
// registered in the world first and then given its body (20 kg, when dynamic) and shape.
// Null when the world is full.

#include "core/Archive.h"
#include "core/Cmemfile.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"

namespace e2e {

inline Mover* MakeCrate(bool dynamic, const Vec3& at) {
    Mover* m = new Mover;
    if (!g_World.AddMover(m)) {
        delete m;
        return nullptr;
    }
    m->SetName("CRATE");
    if (dynamic) {
        m->CreateBody();
        m->SetMass(20.0f);
    }
    m->m_PhysicsArchive = LoadArchive("CRATE_PHY.ARC");
    int32_t size = 0;
    void* data = m->m_PhysicsArchive ? m->m_PhysicsArchive->GetFile("CRATE", &size) : nullptr;
    if (data) {
        Cmemfile file;
        file.AttachBuffer(data, size);
        if (CollisionGeometry* g = CollisionGeometry::LoadShapeFile("CRATE", file, &g_World)) {
            m->SetCollisionGeometry(g);
        }
        file.Close();
    }
    m->SetCollisionMaterial(1);
    m->SetPosition(at);
    return m;
}

} // namespace e2e
