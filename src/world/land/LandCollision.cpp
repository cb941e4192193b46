// The land's collision queries: a segment against the loaded blocks' meshes, the
// movers a segment meets first, the contact a wheel or camera keeps, and the triangles
// the physics kit's triangle list asks for around each body.

#include "core/DebugPrint.h"
#include "platform/physics/Kit.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandContact.h"
#include "world/land/LandMesh.h"
#include "world/land/LandPhysicsObject.h"
#include "world/land/LandState.h"
#include "world/land/WallRecords.h"
#include "world/movers/Mover.h"

#include <algorithm>

LandHit g_LandHit;

namespace {

constexpr int32_t kMoverHits = 2;
// The element numbers of the wall records' triangles start after the loaded entries',
// and the physics objects' after the walls'.
constexpr int32_t kWallEntry = Land::LOADED_ENTRIES;
constexpr int32_t kObjectEntry = Land::LOADED_ENTRIES + 1;
// The objects whose triangles can be numbered within their entry.
constexpr int32_t kNumberedObjects = 0x10000 / LandPhysicsObject::TRIANGLES;

// Appends the triangles of the enabled physics objects that meet the query box.
int32_t CollectObjectTriangles(McdUserTriangle* buffer, int32_t count, int32_t capacity, const Vec3& boxMin,
                               const Vec3& boxMax) {
    const int32_t objects = std::min(Land::GetPhysicsObjectCount(), kNumberedObjects);
    for (int32_t i = 0; i < objects && count < capacity; ++i) {
        LandPhysicsObject* object = Land::GetPhysicsObject(i);
        // The cap on objects keeps i * TRIANGLES plus a triangle number below 0x10000, so it
        // cannot spill into the entry bits; ContactMaterial divides it back to i.
        const int32_t element = (kObjectEntry << 16) + i * LandPhysicsObject::TRIANGLES;
        count = object->CollectTriangles(buffer, count, capacity, boxMin, boxMax, element);
    }
    return count;
}

// A land hit of polygon `triangle` of `mesh` at `point` into g_LandHit.
void StoreLandHit(LandMesh* mesh, int32_t triangle, const Vec3& point) {
    // The mover and localPoint fields are not touched, so a caller that needs them cleared does so
    // itself.
    const float* plane = &mesh->GetPlaneRecord(triangle).x;
    g_LandHit.point = point;
    g_LandHit.mesh = mesh;
    g_LandHit.triangle = triangle;
    g_LandHit.normal = Vec3{plane[0], plane[1], plane[2]};
    g_LandHit.material = mesh->GetMaterial(triangle);
}

} // namespace

namespace Land {

bool IntersectSegment(const Vec3& start, const Vec3& end) {
    Vec3 working = end;
    bool hit = false;
    for (LandBlock* block : TheLand().loaded) {
        LandMesh* mesh = block ? block->GetMesh() : nullptr;
        if (mesh == nullptr) continue;
        Vec3 at;
        const int32_t triangle = mesh->TestSegment(start, working, &at);
        if (triangle < 0) continue;
        StoreLandHit(mesh, triangle, at);
        // Later meshes are tested only as far as this hit, so they replace it only with a nearer
        // one: on a segment 10 long, a hit at 6 leaves 6 to test, and a hit at 4 in the next mesh
        // then wins.
        working = at;
        hit = true;
    }
    return hit;
}

// Returns the first result, in the order the space gives them, that is a mover and is neither
// `ignore` nor owned by it. At most kMoverHits results are fetched, and passed-over models use up
// places among them.
Mover* FindMoverOnSegment(World* world, const Vec3& start, const Vec3& end, Mover* ignore) {
    if (world == nullptr) return nullptr;
    McdLineSegIntersect results[kMoverHits];
    const float a[3] = {start.x, start.y, start.z}, b[3] = {end.x, end.y, end.z};
    const int32_t count = McdSpaceGetLineSegIntersections(world->GetSpace(), a, b, results, kMoverHits);
    for (int32_t i = 0; i < count; ++i) {
        Object* object = static_cast<Object*>(McdModelGetUserData(results[i].model));
        if (object != nullptr && object == ignore) continue;
        Mover* m = ObjectCast<Mover>(object);
        // This is written even for a model that is then passed over, so TestSegmentAll clears it
        // before it turns to the land.
        g_LandHit.mover = m;
        if (m == nullptr) continue;
        // Without the null test, a mover with no owner would match a null `ignore` and be skipped.
        if (m->m_Owner != nullptr && m->m_Owner == ignore) continue;
        g_LandHit.point = Vec3{results[i].position[0], results[i].position[1], results[i].position[2]};
        g_LandHit.normal = Vec3{results[i].normal[0], results[i].normal[1], results[i].normal[2]};
        g_LandHit.localPoint = m->ToLocal(g_LandHit.point);
        return m;
    }
    return nullptr;
}

// The physics kit calls this for a pair of the land and a body. The query box is the body's own
// bounding box, so the position and radius go unused, and the result is the number of triangles
// written.
int32_t GenerateTriangles(McdModelPair* pair, McdUserTriangle* buffer, const float* /*position*/, float /*radius*/,
                          int32_t capacity) {
    // The pair's model that is not the land's.
    McdModel* model = McdGeometryGetType(McdModelGetGeometry(pair->model1)) == kMcdTriangleList ? pair->model2
                                                                                                : pair->model1;
    Mover* m = ObjectCast<Mover>(static_cast<Object*>(McdModelGetUserData(model)));
    if (m == nullptr) {
        DebugPrint("Collison but no know type to get boundary from!\n");
        return 0;
    }
    if (!m->m_LandCollisions) return 0;
    float lo[3], hi[3];
    McdModelGetAABB(model, lo, hi);
    const Vec3 boxMin{lo[0], lo[1], lo[2]}, boxMax{hi[0], hi[1], hi[2]};
    const int32_t room = capacity < COLLISION_TRIANGLES ? capacity : COLLISION_TRIANGLES;
    int32_t count = 0;
    // Blocks, walls and objects append to one buffer in this order, each starting at the count the
    // last one returned; once `room` is used up, the later sources add nothing.
    for (int32_t entry = 0; entry < LOADED_ENTRIES; ++entry) {
        LandBlock* block = TheLand().loaded[entry];
        LandMesh* mesh = block ? block->GetMesh() : nullptr;
        if (mesh) count = mesh->CollectTriangles(buffer, count, room, boxMin, boxMax, entry << 16);
    }
    count = WallRecords::CollectTriangles(buffer, count, room, boxMin, boxMax, kWallEntry << 16);
    return CollectObjectTriangles(buffer, count, room, boxMin, boxMax);
}

// Undoes the numbering made in GenerateTriangles: the high 16 bits are the entry, the low 16 the
// triangle within it. Element 131109 is 2 * 65536 + 37, so polygon 37 of loaded entry 2. An entry
// without a mesh gives material 0.
int32_t ContactMaterial(McdModel* /*model*/, int32_t element) {
    const int32_t entry = element >> 16;
    if (entry == kWallEntry) return WallRecords::GetMaterial(element & 0xFFFF);
    if (entry == kObjectEntry) {
        const LandPhysicsObject* object = GetPhysicsObject((element & 0xFFFF) / LandPhysicsObject::TRIANGLES);
        return object ? object->m_Material : 0;
    }
    LandBlock* block = entry >= 0 && entry < LOADED_ENTRIES ? TheLand().loaded[entry] : nullptr;
    LandMesh* mesh = block ? block->GetMesh() : nullptr;
    return mesh ? mesh->GetMaterial(element & 0xFFFF) : 0;
}

} // namespace Land

// ---- LandContact -----------------------------------------------------------------------------------

void LandContact::Reset() {
    m_Triangle = -1;
    m_Mesh.Set(nullptr);
    m_HitPoint = Vec3{0.0f, 0.0f, 0.0f};
    m_HitMover = nullptr;
    // g_LandHit is shared, so constructing or resetting one contact also clears the point that
    // another contact's query left there.
    g_LandHit.point = Vec3{0.0f, 0.0f, 0.0f};
}

LandMesh* LandContact::GetMesh() const { return static_cast<LandMesh*>(m_Mesh.Get()); }

const float* LandContact::GetPlane() const {
    LandMesh* mesh = GetMesh();
    // Flat ground facing up stands in when no mesh is held; it is static because the caller keeps
    // a pointer to it.
    static const float kUp[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    return mesh ? &mesh->GetPlaneRecord(m_Triangle).x : kUp;
}

uint8_t LandContact::GetMaterial() const {
    LandMesh* mesh = GetMesh();
    return mesh ? mesh->GetMaterial(m_Triangle) : 0;
}

bool LandContact::TestSegment(const Vec3& start, const Vec3& end) {
    if (LandMesh* mesh = GetMesh()) {
        Vec3 at;
        // A hit on the remembered polygon is taken at once, without looking for a nearer polygon
        // elsewhere.
        if (mesh->TestPolygon(m_Triangle, start, end, &at)) {
            StoreLandHit(mesh, m_Triangle, at);
            m_HitPoint = at;
            m_HitMover = nullptr;
            return true;
        }
    }
    if (!Land::IntersectSegment(start, end)) {
        // Dropping the mesh is what makes HasHit false; m_Triangle and m_HitPoint keep old values
        // and mean nothing until the next hit.
        m_Mesh.Set(nullptr);
        return false;
    }
    m_Triangle = g_LandHit.triangle;
    m_HitPoint = g_LandHit.point;
    m_HitMover = nullptr;
    m_Mesh.Set(g_LandHit.mesh);
    return true;
}

bool LandContact::TestSegmentAll(World* world, const Vec3& start, const Vec3& end, Mover* ignore) {
    // A mover hit leaves the remembered mesh and polygon alone, so HasHit still speaks of the land
    // and the next land test can start from that polygon.
    if (Mover* m = Land::FindMoverOnSegment(world, start, end, ignore)) {
        m_HitPoint = g_LandHit.point;
        m_HitMover = m;
        return true;
    }
    g_LandHit.mover = nullptr;
    return TestSegment(start, end);
}
