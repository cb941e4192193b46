/*
 * Places collision bodies in the world and decides which pairs of them are tested for contact. A
 * body takes its placement from its descriptor's local matrix and its owner's matrix; UpdateBounds
 * turns that into an oriented box and axis-aligned bounds. Collide filters a pair by group, mask
 * and motion, puts a movable body first and lets Dispatch pick the test from a table indexed by
 * the two shapes. Box tests report what they find to the Physics world as collisions, and the land
 * is a body without an owner.
 */
#include "world/rigidbody/CollisionBody.h"

#include "world/rigidbody/LandTriangleSource.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

#include <cmath>

namespace {

using PreTest = bool (*)(CollisionBody*, CollisionBody*);
using Test = bool (*)(CollisionBody*, CollisionBody*);

// The land tests expect the land as second argument, so the table's row with the land first goes
// through these wrappers.
bool HullLandSwapped(CollisionBody* land, CollisionBody* hull) { return HullCollisionBody::CollideLand(hull, land); }
bool BoxLandSwapped(CollisionBody* land, CollisionBody* box) { return BoxCollisionBody::CollideLand(box, land); }

// Rows: the first body's shape; columns: the second's. A hull and a box never meet.
constexpr int kShapes = 4;
// A null entry here means that the pair goes straight to its test; in kTests it means that the
// pair never collides.
const PreTest kPreTests[kShapes][kShapes] = {
    {&HullCollisionBody::BoxesOverlap, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const Test kTests[kShapes][kShapes] = {
    {&HullCollisionBody::CollideHulls, nullptr, &HullCollisionBody::CollideLand, nullptr},
    {nullptr, &BoxCollisionBody::CollideBoxes, &BoxCollisionBody::CollideLand, nullptr},
    {&HullLandSwapped, &BoxLandSwapped, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// A body without an owner, such as the land, counts as immovable, as does one whose inverse mass
// is 0 (infinite mass).
bool IsImmovable(const CollisionBody* body) {
    const RigidBody* owner = body->GetOwner();
    return owner == nullptr || owner->HasFlags(RB_FIXED) || owner->GetInverseMass() == 0.0f;
}

bool IsDriving(const CollisionBody* body) {
    const RigidBody* owner = body->GetOwner();
    return owner != nullptr && (owner->GetFlags() & (RB_MOVING | RB_FIXED)) == RB_MOVING;
}

} // namespace

// --- OrientedBox ----------------------------------------------------------------------------

void OrientedBox::SetWorld(const Matrix4& matrix) {
    world = matrix;
    const float h[3] = {half.x, half.y, half.z};
    // The stored axes carry the half extents as their lengths, so UpdateBounds can sum them
    // without scaling again.
    for (int k = 0; k < 3; ++k) {
        axes[k] = Axis(k) * h[k];
    }
    current = 1;
}

// --- CollisionBody ----------------------------------------------------------------------------

CollisionBody::CollisionBody(Physics* world, CollisionBodyDesc* desc) {
    m_WorldLink.body = this;
    m_ArchiveLink.body = this;
    m_World = world;
    // A descriptor passed in is used in place and keeps its values; without one the body fills in
    // its own. Shape and size come later, from the derived constructor.
    if (desc != nullptr) {
        m_Desc = desc;
        m_OwnsDesc = 0;
    } else {
        m_Desc = &m_OwnDesc;
        m_OwnsDesc = 1;
        InitDesc(world);
    }
    world->AddCollisionBody(this);
}

CollisionBody::~CollisionBody() {
    if (m_ArchiveLink.IsLinked()) {
        m_ArchiveLink.Unlink();
    }
    // The body may have left the world already, so it is taken out only while a list or the sweep
    // still holds it.
    if (m_WorldLink.IsLinked() || IsOnSweep()) {
        RemoveFromWorld();
    }
}

void CollisionBody::InitDesc(Physics* world) {
    m_Desc->owner = nullptr;
    m_Box.radius = 0.0f;
    m_Desc->local = Matrix4::Identity();
    m_Desc->next = nullptr;
    m_Desc->material = world->GetContactMaterial(0);
    m_Desc->group = 0;
    m_Desc->mask = 255;
}

void CollisionBody::SetUpBox() {
    m_Box.half = m_Desc->size * 0.5f;
    m_Box.radius = m_Box.half.Length();
    m_Box.SetWorld(Matrix4::Identity());
    m_Box.current = 0;
}

// Keeps a pointer into the owner's matrix, not a copy: the body follows the owner's moves, and the
// owner must outlive that link.
void CollisionBody::SetOwner(RigidBody* owner) {
    m_Desc->owner = owner;
    m_OwnerMatrix = owner ? owner->GetMatrix().m : nullptr;
}

Matrix4 CollisionBody::ComputeWorldMatrix() const {
    if (m_OwnerMatrix == nullptr) {
        return m_Desc->local;
    }
    Matrix4 out;
    // Local first, then owner: a local offset of (0, 1, 0) under an unrotated owner at (10, 0, 0)
    // ends at (10, 1, 0).
    g_MatrixMultiply(m_Desc->local.m, m_OwnerMatrix, out.m);
    return out;
}

// Bodies without an owner keep the bounds they have.
void CollisionBody::UpdateBounds() {
    RigidBody* owner = m_Desc->owner;
    if (owner == nullptr) {
        return;
    }
    owner->ClearContact();
    m_Box.SetWorld(ComputeWorldMatrix());
    // The box around the world placement (not the owner's position: a local offset moves it).
    const Vec3 centre = m_Box.Centre();
    float e[3];
    // The reach along each world axis is the sum of the absolute parts of the three scaled axes.
    // Half extents (2, 1, 1) turned 45 degrees about y reach 1.41 + 0.71, about 2.12, along x.
    for (int j = 0; j < 3; ++j) {
        e[j] = 0.0f;
        for (int k = 0; k < 3; ++k) {
            e[j] += std::fabs((&m_Box.axes[k].x)[j]);
        }
    }
    m_BoundsMin = Vec3{centre.x - e[0], centre.y - e[1], centre.z - e[2]};
    m_BoundsMax = Vec3{centre.x + e[0], centre.y + e[1], centre.z + e[2]};
}

bool CollisionBody::Collide(CollisionBody* other) {
    const uint8_t ga = m_Desc->group;
    const uint8_t gb = other->m_Desc->group;
    // Checked first because the group numbers index the interaction table and serve as shift
    // counts below.
    if (ga >= physics_limits::GROUP_NUMBERS || gb >= physics_limits::GROUP_NUMBERS) {
        return false;
    }
    // Consent must be mutual: each body's mask needs the bit of the other's group.
    if (!m_World->Interaction(ga, gb).enabled || !(m_Desc->mask & (1u << gb)) || !(other->m_Desc->mask & (1u << ga)) ||
        !IsEnabled() || !other->IsEnabled()) {
        return false;
    }
    // At least one body has to be moving and not fixed, so two bodies at rest cost no shape test.
    if (!IsDriving(this) && !IsDriving(other)) {
        return false;
    }
    const bool aFixed = IsImmovable(this);
    if (aFixed && IsImmovable(other)) {
        return false;
    }
    // The immovable body goes second, which is also where the land tests want the land.
    return aFixed ? Dispatch(other, this) : Dispatch(this, other);
}

bool CollisionBody::Dispatch(CollisionBody* a, CollisionBody* b) {
    const int sa = a->GetShape();
    const int sb = b->GetShape();
    if (sa < 0 || sa >= kShapes || sb < 0 || sb >= kShapes) {
        return false;
    }
    if (kPreTests[sa][sb] && !kPreTests[sa][sb](a, b)) {
        return false;
    }
    return kTests[sa][sb] ? kTests[sa][sb](a, b) : false;
}

void CollisionBody::RemoveFromWorld() {
    m_World->RemoveSweep(this);
    m_World->RemoveCollisionBody(this);
}

// --- BoxCollisionBody ----------------------------------------------------------------------------

const uint8_t BoxCollisionBody::kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                                 {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};

// Shape and size are written through m_Desc, so a descriptor passed in by the caller is changed
// too.
BoxCollisionBody::BoxCollisionBody(const Vec3& size, Physics* world, CollisionBodyDesc* desc)
    : CollisionBody(world, desc) {
    m_Desc->shape = SHAPE_BOX;
    m_Desc->size = size;
    SetUpBox();
    ResetCaches();
}

// An empty mesh makes CollideLand search the land's trees for that edge instead of trying a
// remembered polygon first.
void BoxCollisionBody::ResetCaches() {
    for (PolygonCache& cache : m_Caches) {
        cache.mesh.Set(nullptr);
        cache.node = -1;
        cache.polygon = -1;
    }
}

// Works from a freshly computed matrix, not from the placement kept in m_Box. The edge order must
// stay fixed, since m_Caches[i] belongs to edge i.
void BoxCollisionBody::BuildEdges() {
    const Matrix4 w = ComputeWorldMatrix();
    const Vec3 x = Vec3{w.m[0], w.m[1], w.m[2]} * m_Box.half.x;
    const Vec3 y = Vec3{w.m[4], w.m[5], w.m[6]} * m_Box.half.y;
    const Vec3 z = Vec3{w.m[8], w.m[9], w.m[10]} * m_Box.half.z;
    const Vec3 c{w.m[12], w.m[13], w.m[14]};
    // Corners 0 to 3 go round the +z face and 4 to 7 lie opposite them on the -z face; kEdges
    // relies on this numbering.
    static const float kSigns[8][3] = {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1},
                                       {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}};
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        corners[i] = c + x * kSigns[i][0] + y * kSigns[i][1] + z * kSigns[i][2];
    }
    for (int i = 0; i < 12; ++i) {
        m_Edges[i][0] = corners[kEdges[i][0]];
        m_Edges[i][1] = corners[kEdges[i][1]];
    }
}

LandTriangleSource* BoxCollisionBody::GetCacheMesh(int i) const {
    return ObjectCast<LandTriangleSource>(m_Caches[i].mesh.Get());
}

bool BoxCollisionBody::CollideBoxes(CollisionBody* a, CollisionBody* b) {
    RigidBody* ownerA = a->GetOwner();
    RigidBody* ownerB = b->GetOwner();
    if (ownerA == nullptr || ownerB == nullptr) {
        return false;
    }
    const float dt = a->GetWorld()->GetCurrentStep();
    OrientedBox& box = a->Box();
    BoxContactPoints points;
    // The velocities times the step give each box's travel in this step. The contact point, normal
    // and depth come back in the first body's box.
    if (!BoxBoxContact(box, b->GetBox(), ownerA->GetLinearVelocity() * dt, ownerB->GetLinearVelocity() * dt,
                       &points)) {
        return false;
    }
    CollisionGroup* group = nullptr;
    Collision* last = nullptr;
    a->GetWorld()->AddCollision(&group, a, b, box.contactPoint, box.contactNormal, std::fabs(box.contactDepth), &last);
    if (last) {
        // The feature points bound the patch where the faces touch (a crate on a crate).
        last->SetContactPatch(points.point, points.count);
    }
    // The group stays null when the world records no collision, so touching boxes alone don't make
    // this true.
    return group != nullptr;
}

// --- LandCollisionBody ----------------------------------------------------------------------------

LandCollisionBody::LandCollisionBody(Physics* world, LandMeshSource* land) : CollisionBody(world, nullptr), m_Land(land) {
    // The matrix is the body's own while the descriptor's owner stays null, so UpdateBounds leaves
    // the land alone and IsImmovable holds for it.
    m_OwnerMatrix = m_Matrix.m;
    m_Desc->shape = SHAPE_LAND;
    m_Desc->group = GROUP_LAND;
    m_Desc->mask = 255;
    m_Desc->size = Vec3{50000.0f, 50000.0f, 50000.0f};
    m_Desc->material = world->GetContactMaterial(16);
    SetUpBox();
    // Must follow SetUpBox, which would set the radius to the half diagonal, about 43301.
    m_Box.radius = 25000.0f;
}
