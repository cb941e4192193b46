// Convex hulls: their world geometry and the hull-against-hull and hull-against-land
// tests, which run the hull's edges through the other side's face planes.

#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/LandTriangleSource.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

#include <cmath>

namespace {

// Crossings of the land closer in depth than this count as equally deep.
constexpr float kTiedDepth = 1e-5f;

// Points are row vectors: the matrix is applied from the right, with the translation in m[12] to
// m[14]. There is no divide by w, so the matrix must be affine.
Vec3 Transform(const Vec3& v, const Matrix4& m) {
    return Vec3{v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8] + m.m[12], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9] + m.m[13],
                v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10] + m.m[14]};
}

// A body without an owner counts as standing still.
Vec3 OwnerVelocity(const CollisionBody* body) {
    const RigidBody* owner = body->GetOwner();
    return owner ? owner->GetLinearVelocity() : Vec3{};
}

// Where the segment p-q crosses the plane (n, d) with its ends strictly on both sides:
// the crossing point and the depth of the end below (a positive number).
bool CrossPlane(const Vec3& p, const Vec3& q, const Vec3& n, float d, Vec3* point, float* depth) {
    // Signed heights of both ends over the plane. With dp = -0.2 and dq = 0.6 the depth is 0.2 and
    // the point lies -0.2 / -0.8 = 0.25 of the way from p to q.
    const float dp = n.Dot(p) - d;
    const float dq = n.Dot(q) - d;
    // An end exactly on the plane is no crossing. The strictly opposite signs also keep dp - dq,
    // the divisor below, away from zero.
    if (!((dp < 0.0f && dq > 0.0f) || (dp > 0.0f && dq < 0.0f))) {
        return false;
    }
    *depth = -(dp < 0.0f ? dp : dq);
    *point = p + (q - p) * (dp / (dp - dq));
    return true;
}

// The same-side test of p against each polygon edge and the corner after the edge.
bool InsidePolygon(const Vec3* corners, int count, const Vec3& p) {
    // Comparing two cross products instead of using a normal makes the winding irrelevant, but the
    // polygon must be convex and have at least three corners. A point on an edge line gives zero
    // and counts as inside.
    for (int i = 0; i < count; ++i) {
        const Vec3& a = corners[i];
        const Vec3 edge = corners[(i + 1) % count] - a;
        const Vec3 toPoint = edge.Cross(p - a);
        const Vec3 toRest = edge.Cross(corners[(i + 2) % count] - a);
        if (toPoint.Dot(toRest) < 0.0f) {
            return false;
        }
    }
    return true;
}

// Runs the edges of one hull through the face planes of the other (those it closes in
// on with `r`). Contacts go in as (first, second) with the normal times `sign`.
void EdgesThroughFaces(HullCollisionBody* edgeHull, HullCollisionBody* faceHull, const Vec3& r, bool edgeHullFirst,
                       CollisionGroup** group, Collision** last) {
    const HullShape& edges = edgeHull->GetHull();
    const HullShape& faces = faceHull->GetHull();
    const Vec3* v = edgeHull->GetWorldVertices();
    const HullPlane* planes = faceHull->GetWorldPlanes();
    Physics* world = edgeHull->GetWorld();
    for (int e = 0; e < edges.edgeCount; ++e) {
        const Vec3& p = v[edges.edges[e].a];
        const Vec3& q = v[edges.edges[e].b];
        // One edge makes at most one contact per call, however many faces it crosses.
        bool made = false;
        Collision* madeCollision = nullptr;
        for (int k = 0; k < faces.planeCount; ++k) {
            const Vec3& n = planes[k].normal;
            // r is the edge hull's velocity relative to the face hull, so only faces it moves
            // against are tried. At zero relative velocity no face passes and no contact is made.
            if (!(r.Dot(n) < 0.0f)) {
                continue;
            }
            Vec3 point;
            float depth;
            if (!CrossPlane(p, q, n, planes[k].distance, &point, &depth)) {
                continue;
            }
            // The crossing lies within the face when it is on or behind all the other planes.
            // Plane k itself is left out because rounding could put the point slightly in front of
            // it.
            bool behind = true;
            for (int j = 0; j < faces.planeCount && behind; ++j) {
                behind = j == k || planes[j].normal.Dot(point) - planes[j].distance <= 0.0f;
            }
            if (!behind) {
                continue;
            }
            // Face normals point out of the face hull. Flipping them when that hull is the first
            // body keeps every contact normal pointing from the second body towards the first.
            const Vec3 normal = edgeHullFirst ? n : n * -1.0f;
            if (!made) {
                made = true;
                Collision* before = *last;
                if (edgeHullFirst) {
                    world->AddCollision(group, edgeHull, faceHull, point, normal, depth, last);
                } else {
                    world->AddCollision(group, faceHull, edgeHull, point, normal, depth, last);
                }
                // An unchanged `last` means that no contact was added. The pointer then stays
                // null, and further crossings of this edge are dropped because `made` is already
                // set.
                madeCollision = (*last != before) ? *last : nullptr;
            } else if (madeCollision != nullptr && depth > madeCollision->depth) {
                // A deeper crossing replaces the edge's contact as a whole. An edge 0.1 below one
                // face and 0.3 below another ends up with depth 0.3 and that second face's normal
                // and point.
                madeCollision->depth = depth;
                madeCollision->normal = normal;
                madeCollision->SetPosition(point);
            }
        }
    }
}

} // namespace

HullCollisionBody::HullCollisionBody(const Vec3& size, Physics* world, CollisionBodyDesc* desc)
    : CollisionBody(world, desc) {
    // These writes go through m_Desc, so a borrowed descriptor is changed too. The size must be in
    // place before SetUpBox, which derives the half extents from it.
    m_Desc->shape = SHAPE_HULL;
    m_Desc->size = size;
    SetUpBox();
}

HullCollisionBody::~HullCollisionBody() {
    delete[] m_WorldVertices;
    delete[] m_WorldPlanes;
    // The block is released as raw memory: it must come from operator new, and no destructors run
    // for what it holds. Null is fine.
    operator delete(m_HullBlock);
}

bool HullCollisionBody::SetHull(const HullShape& hull) {
    // Only the pointers and counts are copied, so the arrays behind them must outlive their use
    // here.
    m_Hull = hull;
    // Forces a rebuild, since the world arrays still describe the previous hull.
    m_WorldCurrent = 0;
    // The world arrays are made here, so that no step allocates.
    if (m_WorldVertexCapacity != hull.vertexCount) {
        delete[] m_WorldVertices;
        m_WorldVertices = hull.vertexCount > 0 ? new Vec3[static_cast<size_t>(hull.vertexCount)] : nullptr;
        m_WorldVertexCapacity = hull.vertexCount;
    }
    if (m_WorldPlaneCapacity != hull.planeCount) {
        delete[] m_WorldPlanes;
        m_WorldPlanes = hull.planeCount > 0 ? new HullPlane[static_cast<size_t>(hull.planeCount)] : nullptr;
        m_WorldPlaneCapacity = hull.planeCount;
    }
    return (hull.vertexCount == 0 || m_WorldVertices) && (hull.planeCount == 0 || m_WorldPlanes);
}

void HullCollisionBody::UpdateBounds() {
    // The owner may have moved, so the world geometry is stale. It is rebuilt only when a test
    // asks for it, and a hull that meets nothing costs no transforms.
    m_WorldCurrent = 0;
    CollisionBody::UpdateBounds();
}

void HullCollisionBody::UpdateWorldGeometry() {
    // A hull tested against several others in one step is transformed once.
    if (m_WorldCurrent) {
        return;
    }
    const Matrix4 w = ComputeWorldMatrix();
    // The vertices must come before the planes, whose distances are read from the transformed
    // vertices.
    for (int i = 0; i < m_Hull.vertexCount; ++i) {
        m_WorldVertices[i] = Transform(m_Hull.vertices[i], w);
    }
    // The normals turn with the owner only; the local matrix does not turn them.
    const float* o = m_OwnerMatrix;
    for (int k = 0; k < m_Hull.planeCount; ++k) {
        const Vec3& n = m_Hull.planes[k].normal;
        const Vec3 turned = o ? Vec3{n.x * o[0] + n.y * o[4] + n.z * o[8], n.x * o[1] + n.y * o[5] + n.z * o[9],
                                     n.x * o[2] + n.y * o[6] + n.z * o[10]}
                              : n;
        m_WorldPlanes[k].normal = turned;
        // The hull's stored plane distance is not used. A turned normal (0,1,0) with the face's
        // first vertex at world y = 12 gives 12, which takes in the local offset as well. A plane
        // without a face gets 0.
        const bool hasFace = k < m_Hull.faceCount && m_Hull.faces[k].count > 0;
        m_WorldPlanes[k].distance = hasFace ? turned.Dot(m_WorldVertices[m_Hull.faces[k].vertices[0]]) : 0.0f;
    }
    m_WorldCurrent = 1;
}

bool HullCollisionBody::BoxesOverlap(CollisionBody* a, CollisionBody* b) {
    const OrientedBox& boxA = a->GetBox();
    const OrientedBox& boxB = b->GetBox();
    const Vec3 t = boxB.Centre() - boxA.Centre();
    const float halfA[3] = {boxA.half.x, boxA.half.y, boxA.half.z};
    const float halfB[3] = {boxB.half.x, boxB.half.y, boxB.half.z};
    // A separating-axis test over the three axes of each box. The nine edge-against-edge axes are
    // left out, so true can also come back for boxes slightly apart, which is acceptable for a
    // pre-test.
    for (int side = 0; side < 2; ++side) {
        const OrientedBox& own = side == 0 ? boxA : boxB;
        const OrientedBox& other = side == 0 ? boxB : boxA;
        const float* half = side == 0 ? halfA : halfB;
        for (int k = 0; k < 3; ++k) {
            const Vec3 u = own.Axis(k);
            // The other box's axes enter without a half-extent factor, so they must already be
            // scaled by it, while Axis(k) must have unit length to match half[k].
            const float projected =
                std::fabs(other.axes[0].Dot(u)) + std::fabs(other.axes[1].Dot(u)) + std::fabs(other.axes[2].Dot(u));
            // Touching counts as apart: aligned boxes with half extents 1 and centres 2 apart give
            // 2 - 1 - 1 = 0.
            if (std::fabs(t.Dot(u)) - half[k] - projected >= 0.0f) {
                return false;
            }
        }
    }
    return true;
}

bool HullCollisionBody::CollideHulls(CollisionBody* a, CollisionBody* b) {
    // The casts are unchecked, so both bodies must be hulls.
    HullCollisionBody* ha = static_cast<HullCollisionBody*>(a);
    HullCollisionBody* hb = static_cast<HullCollisionBody*>(b);
    ha->UpdateWorldGeometry();
    hb->UpdateWorldGeometry();
    const Vec3 r = OwnerVelocity(a) - OwnerVelocity(b);
    CollisionGroup* group = nullptr;
    Collision* last = nullptr;
    // Both passes share `group` and `last`, so the contacts of the pair end up together. The
    // second pass swaps the roles and therefore negates the relative velocity.
    EdgesThroughFaces(ha, hb, r, true, &group, &last);
    EdgesThroughFaces(hb, ha, r * -1.0f, false, &group, &last);
    return group != nullptr;
}

bool HullCollisionBody::CollideLand(CollisionBody* hull, CollisionBody* land) {
    HullCollisionBody* h = static_cast<HullCollisionBody*>(hull);
    LandMeshSource* source = static_cast<LandCollisionBody*>(land)->GetLand();
    RigidBody* owner = h->GetOwner();
    // Position and velocity come from the owner, so a hull without one cannot be tested.
    if (source == nullptr || owner == nullptr) {
        return false;
    }
    h->UpdateWorldGeometry();
    const Vec3 position = owner->GetPosition();
    const Vec3 velocity = owner->GetLinearVelocity();
    const float grow = h->GetBox().radius;
    const HullShape& shape = h->GetHull();
    const Vec3* v = h->GetWorldVertices();
    Physics* world = h->GetWorld();
    bool any = false;
    for (int slot = 0; slot < LandMeshSource::SLOTS; ++slot) {
        LandTriangleSource* mesh = source->GetActiveMesh(slot);
        if (mesh == nullptr || mesh->GetNodeCount() <= 0) {
            continue;
        }
        Vec3 lo, hi;
        mesh->GetBounds(&lo, &hi);
        // A coarse rejection: the mesh's box, grown by the hull's bounding radius, must contain
        // the owner's position.
        if (position.x < lo.x - grow || position.x > hi.x + grow || position.y < lo.y - grow ||
            position.y > hi.y + grow || position.z < lo.z - grow || position.z > hi.z + grow) {
            continue;
        }
        // The leaf of the hull's position (a position on a split goes to the upper child,
        // whose coordinates are those at or above it).
        const int32_t nodes = mesh->GetNodeCount();
        LandTreeNode node = mesh->GetNode(0);
        // The step limit ends the walk even if damaged child links form a loop.
        for (int32_t steps = 0; node.kind != LandTreeNode::LEAF && steps < nodes; ++steps) {
            // Kinds 1, 2 and 3 select x, y and z, which relies on the three floats of Vec3 lying
            // next to each other.
            const float coordinate = (&position.x)[node.kind - 1];
            const int32_t child = coordinate < node.split ? node.lower : node.upper;
            if (child >= nodes) {
                // A child outside the tree is treated as an empty leaf, so the polygon loop below
                // does nothing.
                node.kind = LandTreeNode::LEAF;
                node.first = node.end = 0;
                break;
            }
            node = mesh->GetNode(child);
        }
        // Still at an inner node: the step limit ran out, and the mesh is skipped.
        if (node.kind != LandTreeNode::LEAF) {
            continue;
        }
        // Each mesh starts its own group, so contacts from two land blocks are not joined.
        CollisionGroup* group = nullptr;
        Collision* last = nullptr;
        const int32_t listSize = mesh->GetLeafListSize();
        for (int32_t at = node.first; at < node.end && at < listSize; ++at) {
            const int32_t polygon = mesh->GetLeafPolygon(at);
            Vec3 corners[4];
            const int count = mesh->GetPolygonCorners(polygon, corners);
            if (count < 3) {
                continue;
            }
            const Vec3 n = mesh->GetPolygonNormal(polygon);
            // Polygons the hull moves along or away from make no contact, nor does a hull at rest.
            if (!(n.Dot(velocity) < 0.0f)) {
                continue;
            }
            // The plane is put through the first corner, so the stored plane distance plays no
            // part.
            const float d0 = n.Dot(corners[0]);
            // The deepest crossing makes the contact; crossings equally deep (a face lying
            // flat) share it at their average point.
            float deepest = 0.0f;
            Vec3 sum{};
            int tied = 0;
            for (int e = 0; e < shape.edgeCount; ++e) {
                Vec3 point;
                float depth;
                if (!CrossPlane(v[shape.edges[e].a], v[shape.edges[e].b], n, d0, &point, &depth) ||
                    !InsidePolygon(corners, count, point)) {
                    continue;
                }
                // Depths 0.2, 0.5, 0.5 run as follows: 0.2 starts the sum, the first 0.5 replaces
                // it, and the second joins it with tied = 2. As `deepest` starts at 0, crossings
                // no deeper than kTiedDepth cannot start a contact.
                if (depth > deepest + kTiedDepth) {
                    deepest = depth;
                    sum = point;
                    tied = 1;
                } else if (depth >= deepest - kTiedDepth && tied > 0) {
                    // Keeps the larger of the tied depths.
                    deepest = depth > deepest ? depth : deepest;
                    sum += point;
                    ++tied;
                }
            }
            if (tied > 0) {
                // One contact per polygon, with the hull as first body and the land's normal
                // pointing towards it.
                world->AddCollision(&group, hull, land, sum * (1.0f / static_cast<float>(tied)), n, deepest, &last);
            }
        }
        any = any || group != nullptr;
    }
    return any;
}
