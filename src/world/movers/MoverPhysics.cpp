// The mover's physics body and collision model in the kit, its forces, the read-back
// after each step, and the look-up of its graphics materials.

#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"

namespace {
void ToArray(const Vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
} // namespace

// Makes the body once; another call keeps the one there is. Only place and orientation are passed
// on here, so mass, inertia, centre of mass, velocities and damping have to be set after this call
// to reach the body.
void Mover::CreateBody() {
    if (m_Body) return;
    MdtWorld* dynamics = m_World ? m_World->GetDynamicsWorld() : nullptr;
    if (dynamics == nullptr) {
        DebugPrint("WARNING: Mover::CreateBody: %s is in no initialised world; no body\n", m_Name);
        return;
    }
    m_Body = MdtBodyCreate(dynamics);
    MdtBodySetId(m_Body, World::s_NextBodyId++);
    // Lets code that is handed the kit's body get back to its mover.
    MdtBodySetUserData(m_Body, this);
    // The body starts where the mover is.
    float p[3];
    ToArray(GetPosition(), p);
    MdtBodySetPosition(m_Body, p);
    MdtBodySetOrientation(m_Body, m_Matrix.m);
    MdtBodyEnable(m_Body);
}

// The model may be reading its placement through a pointer to the body's transform. That pointer
// dies with the body, so the model is aimed at the mover's own matrix instead.
void Mover::DestroyBody() {
    if (m_Body == nullptr) return;
    MdtBodyDisable(m_Body);
    MdtBodyDestroy(m_Body);
    m_Body = nullptr;
    // A model that followed the body follows the mover again.
    if (m_Model && m_Geometry) {
        McdModelSetRelativeTransformPtrs(m_Model, m_Geometry->GetPlacement(), m_Matrix.m, m_ModelTransform.m);
    }
}

// A zero mass is stored, but the inverse mass and the body keep their former values, which avoids
// a division by zero.
void Mover::SetMass(float mass) {
    m_Mass = mass;
    if (mass != 0.0f) {
        m_InverseMass = 1.0f / mass;
        if (m_Body) MdtBodySetMass(m_Body, mass);
    }
}

// Takes the three diagonal values of the tensor. The mover keeps no copy, so without a body the
// call is lost.
void Mover::SetInertia(float x, float y, float z) {
    if (m_Body == nullptr) return;
    MdtBodyUseInertiaTensor(m_Body, true);
    const float diagonal[3] = {x, y, z};
    MdtBodySetInertiaTensor(m_Body, diagonal);
}

void Mover::SetCenterOfMass(const Vec3& offset) {
    m_CenterOfMass = offset;
    if (m_Body) {
        float v[3];
        ToArray(offset, v);
        MdtBodySetCenterOfMassRelativePosition(m_Body, v);
    }
}

// Keeps the member, the body and the speed in step: (3, 0, 4) gives a speed of 5. Works without a
// body too.
void Mover::SetLinearVelocity(const Vec3& velocity) {
    m_LinearVelocity = velocity;
    if (m_Body) {
        float v[3];
        ToArray(velocity, v);
        MdtBodySetLinearVelocity(m_Body, v);
    }
    m_Speed = velocity.Length();
}

void Mover::SetAngularVelocity(const Vec3& velocity) {
    m_AngularVelocity = velocity;
    if (m_Body) {
        float v[3];
        ToArray(velocity, v);
        MdtBodySetAngularVelocity(m_Body, v);
    }
}

// Like the inertia, damping lives only in the body and must be given again to a new one.
void Mover::SetLinearDamping(float damping) {
    if (m_Body) MdtBodySetLinearVelocityDamping(m_Body, damping);
}

void Mover::SetAngularDamping(float damping) {
    if (m_Body) MdtBodySetAngularVelocityDamping(m_Body, damping);
}

// Without a body the force is dropped, not saved for later; the torque and point-force calls do
// the same.
void Mover::AddForce(const Vec3& force) {
    if (m_Body == nullptr) return;
    float f[3];
    ToArray(force, f);
    MdtBodyAddForce(m_Body, f);
}

void Mover::AddTorque(const Vec3& torque) {
    if (m_Body == nullptr) return;
    float t[3];
    ToArray(torque, t);
    MdtBodyAddTorque(m_Body, t);
}

void Mover::AddForceAtPosition(const Vec3& force, const Vec3& position) {
    if (m_Body == nullptr) return;
    float f[3], p[3];
    ToArray(force, f);
    ToArray(position, p);
    MdtBodyAddForceAtPosition(m_Body, f, p);
}

void Mover::AddLocalForce(const Vec3& force) { AddForce(ToWorld(force)); }

void Mover::AddLocalTorque(const Vec3& torque) { AddTorque(ToWorld(torque)); }

// With a body the result includes the spin's share at that point; without one every point moves at
// the mover's linear velocity.
Vec3 Mover::GetPointVelocity(const Vec3& point) const {
    if (m_Body == nullptr) return m_LinearVelocity;
    float p[3], v[3];
    ToArray(point, p);
    MdtBodyGetVelocityAtPoint(m_Body, p, v);
    return Vec3{v[0], v[1], v[2]};
}

// Takes over the body's transform and the speed, but not the velocity members. Until
// PostPhysicsUpdate runs, m_Speed is newer than m_LinearVelocity.
void Mover::SyncFromBody() {
    if (m_Body == nullptr) return;
    float v[3];
    MdtBodyGetLinearVelocity(m_Body, v);
    m_Speed = Vec3{v[0], v[1], v[2]}.Length();
    const float* t = MdtBodyGetTransformPtr(m_Body);
    for (int i = 0; i < 16; ++i) m_Matrix.m[i] = t[i];
}

// The land cell and instance are updated before the velocities are read back, so those two calls
// still see the earlier velocity members.
void Mover::PostPhysicsUpdate() {
    if (m_Body && m_Geometry) {
        UpdateLandCell();
        UpdateInstanceMatrix();
    }
    if (m_Body) {
        float v[3];
        MdtBodyGetLinearVelocity(m_Body, v);
        m_LinearVelocity = Vec3{v[0], v[1], v[2]};
        MdtBodyGetAngularVelocity(m_Body, v);
        m_AngularVelocity = Vec3{v[0], v[1], v[2]};
    }
}

// ---- Collision model ------------------------------------------------------------------------

void Mover::SetCollisionGeometry(CollisionGeometry* geometry) {
    // A shape that another replaces goes once the model no longer uses it.
    CollisionGeometry* previous = m_Geometry != geometry ? m_Geometry : nullptr;
    m_Geometry = geometry;
    // Without a usable shape the model is left as it is. The previous shape is released only when
    // there is no model, because an existing model still uses it.
    if (geometry == nullptr || geometry->GetCurrentGeometry() == nullptr) {
        if (previous && m_Model == nullptr) previous->RemoveRef();
        CollisionGeometryChanged();
        return;
    }
    if (m_Model == nullptr) {
        m_Model = McdModelCreate(geometry->GetCurrentGeometry());
        McdModelSetSortKey(m_Model, World::s_NextSortKey++);
        McdModelSetUserData(m_Model, this);
    } else {
        // The model leaves the space before its shape changes; InsertModel puts it back below if
        // the mover is enabled.
        McdSpaceRemoveModel(m_Model);
        McdModelSetGeometry(m_Model, geometry->GetCurrentGeometry());
    }
    if (m_Body) {
        McdModelSetBody(m_Model, m_Body);
        m_ModelTransform = Matrix4::Identity();
        // The model gets pointers, not a fixed place, so it follows the body's transform; without
        // a body it follows m_Matrix in the same way.
        McdModelSetRelativeTransformPtrs(m_Model, geometry->GetPlacement(), MdtBodyGetTransformPtr(m_Body),
                                         m_ModelTransform.m);
    } else {
        McdModelSetBody(m_Model, nullptr);
        McdModelSetRelativeTransformPtrs(m_Model, geometry->GetPlacement(), m_Matrix.m, m_ModelTransform.m);
    }
    float centre[3];
    McdModelGetBSphere(m_Model, centre, &m_BoundingRadius);
    if (IsEnabled()) InsertModel();
    // Null when the same geometry was passed in again, as SelectCollisionGeometry does, so its
    // reference is kept.
    if (previous) previous->RemoveRef();
    CollisionGeometryChanged();
}

// Shifts the shape by height down its z translation, unless m_ShapeFromModel is set. The change is
// made to the current placement, so calls add up: two calls with 0.5 move it by 1.
void Mover::SetColmodelTransform(float height) {
    if (m_Model == nullptr || m_Geometry == nullptr) return;
    McdModelSetBody(m_Model, m_Body);
    if (!m_ShapeFromModel) {
        Matrix4 placement;
        const float* current = m_Geometry->GetPlacement();
        for (int i = 0; i < 16; ++i) placement.m[i] = current[i];
        placement.m[14] -= height;
        m_Geometry->SetPlacement(placement.m);
    }
    m_ModelTransform = Matrix4::Identity();
    McdModelSetRelativeTransformPtrs(m_Model, m_Geometry->GetPlacement(),
                                     m_Body ? MdtBodyGetTransformPtr(m_Body) : m_Matrix.m, m_ModelTransform.m);
    McdModelUpdate(m_Model);
}

void Mover::SelectCollisionGeometry(int32_t slot) {
    if (m_Geometry == nullptr || slot == m_Geometry->GetCurrentSlot() || m_Geometry->GetGeometry(slot) == nullptr) {
        return;
    }
    m_Geometry->SetCurrentSlot(slot);
    // Passing the same geometry again gives the model the newly chosen slot's shape and measures
    // the bounding radius anew.
    SetCollisionGeometry(m_Geometry);
}

// True means only that the index is valid. The choice is not stored, so a model made later does
// not receive it.
bool Mover::SetCollisionMaterial(int32_t index) {
    if (index < 0 || index > 2) {
        DebugPrint("WARNING: Mover::SetCollisionMaterial: %s: material %d is not 0, 1 or 2\n", m_Name, index);
        return false;
    }
    if (m_Model && m_World) McdModelSetMaterial(m_Model, m_World->GetMaterialId(index));
    return true;
}

// The table's first word is its number of entries: with 4 there, 0 to 3 are accepted. Without a
// world or table every index is refused. The new index takes effect when InsertModel next inserts
// the model.
bool Mover::SetCullingIndex(int32_t index) {
    const uint32_t* table = m_World ? m_World->GetCullTable() : nullptr;
    const int32_t n = table ? static_cast<int32_t>(table[0]) : 0;
    if (index < 0 || index >= n) {
        DebugPrint("WARNING: Mover::SetCullingIndex: %s: culling index %d is outside 0..%d\n", m_Name, index, n - 1);
        return false;
    }
    m_CullingIndex = static_cast<int16_t>(index);
    return true;
}

void Mover::InsertModel() {
    McdSpace* space = m_World ? m_World->GetSpace() : nullptr;
    if (m_Model == nullptr || space == nullptr || McdModelIsInSpace(m_Model)) return;
    if (const uint32_t* table = m_World->GetCullTable()) {
        McdSpaceInsertModelWithCulling(space, m_Model, table, m_CullingIndex);
    } else {
        McdSpaceInsertModel(space, m_Model);
    }
    // Freezing comes after insertion, and only if the model really got into the space.
    if (m_AtRest && McdModelIsInSpace(m_Model)) McdSpaceFreezeModel(m_Model);
}

// ---- Materials ------------------------------------------------------------------------------

void* Mover::FindMaterial(const char* name, bool exact) {
    // An archive that did not open is a plain archive with no materials.
    ArchivePC* archive = dynamic_cast<ArchivePC*>(m_GraphicsArchive);
    // The cast also gives null for an archive of another class. With several matching names the
    // first one wins.
    if (archive == nullptr || name == nullptr) return nullptr;
    const int32_t count = archive->GetMaterialCount();
    for (int32_t i = 0; i < count; ++i) {
        const char* candidate = archive->GetMaterialName(i);
        if (exact ? StrEqual(candidate, name) : StrEqualNoCase(candidate, name)) {
            return archive->GetMaterialByIndex(i);
        }
    }
    return nullptr;
}

void Mover::PrintMaterials() {
    ArchivePC* archive = dynamic_cast<ArchivePC*>(m_GraphicsArchive);
    if (archive == nullptr) return;
    const int32_t count = archive->GetMaterialCount();
    for (int32_t i = 0; i < count; ++i) {
        const char* name = archive->GetMaterialName(i);
        // Printing a null pointer with %s is undefined, hence the substitute text.
        DebugPrint("Material %d Name = %s\n", i, name ? name : "(null)");
    }
}
