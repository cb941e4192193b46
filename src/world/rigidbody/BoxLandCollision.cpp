// The box against the land: each of the box's twelve edges is run through the land
// blocks' meshes, first against the polygon it hit last time, else by a walk of each
// mesh's tree; the hits make one contact at their average point.

#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/LandTriangleSource.h"
#include "world/rigidbody/Physics.h"

namespace {

// The walk's own stack of pending nodes.
constexpr int kWalkStack = 16;

bool SegmentMeetsBox(const Vec3& a, const Vec3& b, const Vec3& lo, const Vec3& hi) {
    const float minX = a.x < b.x ? a.x : b.x, maxX = a.x < b.x ? b.x : a.x;
    const float minY = a.y < b.y ? a.y : b.y, maxY = a.y < b.y ? b.y : a.y;
    const float minZ = a.z < b.z ? a.z : b.z, maxZ = a.z < b.z ? b.z : a.z;
    return maxX >= lo.x && minX <= hi.x && maxY >= lo.y && minY <= hi.y && maxZ >= lo.z && minZ <= hi.z;
}

// The first polygon of the mesh that the segment pierces, in walk order (the upper
// child first where the segment spans a split). -1 when none.
int32_t WalkMesh(LandTriangleSource* mesh, const Vec3& a, const Vec3& b, Vec3* hit, float* depth, int32_t* leaf) {
    const int32_t nodes = mesh->GetNodeCount();
    if (nodes <= 0) {
        return -1;
    }
    const int32_t listSize = mesh->GetLeafListSize();
    int32_t stack[kWalkStack];
    int top = 0;
    stack[top++] = 0;
    // A tree visits each node at most once; the count also ends a walk over looping data.
    for (int32_t visits = 0; top > 0 && visits < nodes; ++visits) {
        const int32_t index = stack[--top];
        const LandTreeNode node = mesh->GetNode(index);
        if (node.kind == LandTreeNode::LEAF) {
            for (int32_t at = node.first; at < node.end && at < listSize; ++at) {
                const int32_t polygon = mesh->GetLeafPolygon(at);
                if (mesh->TestPolygonDepth(polygon, a, b, hit, depth)) {
                    *leaf = index;
                    return polygon;
                }
            }
            continue;
        }
        const int axis = node.kind - 1;
        const float ea = (&a.x)[axis] - node.split;
        const float eb = (&b.x)[axis] - node.split;
        const bool lower = !(ea > 0.0f && eb > 0.0f);
        const bool upper = !(ea < 0.0f && eb < 0.0f);
        if (lower && node.lower < nodes && top < kWalkStack) {
            stack[top++] = node.lower;
        }
        if (upper && node.upper < nodes && top < kWalkStack) {
            stack[top++] = node.upper;
        }
    }
    return -1;
}

} // namespace

bool BoxCollisionBody::CollideLand(CollisionBody* body, CollisionBody* land) {
    BoxCollisionBody* box = static_cast<BoxCollisionBody*>(body);
    LandMeshSource* source = static_cast<LandCollisionBody*>(land)->GetLand();
    if (source == nullptr) {
        return false;
    }
    box->BuildEdges();
    // Every hit: an edge hits at most once in each mesh.
    Vec3 hits[12 * LandMeshSource::SLOTS];
    Vec3 sum{};
    int count = 0;
    float deepest = -1.0f;
    Vec3 normal{};
    for (int i = 0; i < 12; ++i) {
        const Vec3& a = box->m_Edges[i][0];
        const Vec3& b = box->m_Edges[i][1];
        PolygonCache& cache = box->m_Caches[i];
        Vec3 hit;
        float depth;
        if (LandTriangleSource* mesh = box->GetCacheMesh(i)) {
            if (mesh->TestPolygonDepth(cache.polygon, a, b, &hit, &depth)) {
                hits[count] = hit;
                sum += hit;
                ++count;
                if (depth > deepest) {
                    deepest = depth;
                    normal = mesh->GetPolygonNormal(cache.polygon);
                }
                continue;
            }
            cache.mesh.Set(nullptr);
            cache.node = -1;
            cache.polygon = -1;
        }
        // Every mesh is searched; the cache keeps the last one's polygon.
        for (int slot = 0; slot < LandMeshSource::SLOTS; ++slot) {
            LandTriangleSource* mesh = source->GetActiveMesh(slot);
            if (mesh == nullptr) {
                continue;
            }
            Vec3 lo, hi;
            mesh->GetBounds(&lo, &hi);
            if (!SegmentMeetsBox(a, b, lo, hi)) {
                continue;
            }
            int32_t leaf = -1;
            const int32_t polygon = WalkMesh(mesh, a, b, &hit, &depth, &leaf);
            if (polygon < 0) {
                continue;
            }
            cache.mesh.Set(mesh);
            cache.node = leaf;
            cache.polygon = polygon;
            hits[count] = hit;
            sum += hit;
            ++count;
            if (depth > deepest) {
                deepest = depth;
                normal = mesh->GetPolygonNormal(polygon);
            }
        }
    }
    if (count == 0 || deepest < 0.0f) {
        return false;
    }
    CollisionGroup* group = nullptr;
    Collision* last = nullptr;
    box->GetWorld()->AddCollision(&group, body, land, sum * (1.0f / static_cast<float>(count)), normal, deepest, &last);
    if (last) {
        // The hits bound the patch the box stands on: its friction brakes a spin too.
        last->SetContactPatch(hits, count);
    }
    return group != nullptr;
}
