/*
 * Turns rigid-body and collision-body records of an archive into live world objects and takes them
 * out again. The create callbacks decode and check one record each, build the object and register
 * it with g_PhysicsWorld. References between records stay plain numbers until MapPhysicsEntries,
 * which reads them again from the records once the objects exist, links the chains, places bodies
 * at their instances and sorts the sweep list. The destroy callbacks release the archive from the
 * world before deleting. The decoders reject a bad record with a reason, so the later passes can
 * read fixed offsets without checking sizes again.
 */
#include "world/rigidbody/PhysicsArchiveChunks.h"

#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "scene/T_INSTANCE.h"
#include "world/rigidbody/Physics.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Little-endian fields of a record, read only inside its bytes.
class RecordReader {
public:
    RecordReader(const uint8_t* bytes, uint32_t size) : m_Bytes(bytes), m_Size(size) {}

    // The read methods below do no checking of their own, so a caller must cover every read with
    // Has or with an earlier size check. The position and count are 64-bit, so a 32-bit count from
    // the record times an element size cannot wrap and pass by accident.
    bool Has(uint64_t count) const { return m_At + count <= m_Size; }
    uint32_t At() const { return static_cast<uint32_t>(m_At); }
    void Seek(uint64_t at) { m_At = at; }
    uint8_t U8() { return m_Bytes[m_At++]; }
    uint16_t U16() {
        // Bytes are joined by shifts, so the result depends neither on the host's byte order nor
        // on the record's alignment. Bytes 34 12 give 0x1234.
        uint16_t v = static_cast<uint16_t>(m_Bytes[m_At] | (m_Bytes[m_At + 1] << 8));
        m_At += 2;
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<uint32_t>(m_Bytes[m_At + i]) << (8 * i);
        }
        m_At += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float f;
        memcpy(&f, &bits, 4);
        // The flag stays set once raised, so a decoder can read a whole run of floats and ask
        // NonFinite once at the end.
        if (!std::isfinite(f)) {
            m_NonFinite = true;
        }
        return f;
    }
    Vec3 V3() {
        Vec3 v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    bool NonFinite() const { return m_NonFinite; }

private:
    const uint8_t* m_Bytes;
    uint64_t m_Size;
    uint64_t m_At = 0;
    bool m_NonFinite = false;
};

// With a count of 3, the numbers -1, 0, 1 and 2 pass, while 3 and -2 fail.
bool ValidReference(int32_t number, int32_t count) { return number == -1 || (number >= 0 && number < count); }

bool Fail(const char** why, const char* reason) {
    *why = reason;
    return false;
}

// The hull after the header: counts, arrays and face lists into one block.
bool DecodeHull(RecordReader& r, CollisionBodyChunk* out, const char** why) {
    if (!r.Has(4)) {
        return Fail(why, "the record ends before the hull's vertex count");
    }
    const uint32_t vertexCount = r.U32();
    const uint32_t verticesAt = r.At();
    // Each size check also asks for the 4 bytes of the count that follows the array. For 8
    // vertices that is 8 * 12 + 4 = 100 bytes, so the U32 after the Seek is already covered.
    if (!r.Has(static_cast<uint64_t>(vertexCount) * 12 + 4)) {
        return Fail(why, "the hull's vertices run past the record");
    }
    r.Seek(static_cast<uint64_t>(verticesAt) + static_cast<uint64_t>(vertexCount) * 12);
    const uint32_t planeCount = r.U32();
    const uint32_t planesAt = r.At();
    if (!r.Has(static_cast<uint64_t>(planeCount) * 16 + 4)) {
        return Fail(why, "the hull's planes run past the record");
    }
    r.Seek(static_cast<uint64_t>(planesAt) + static_cast<uint64_t>(planeCount) * 16);
    const uint32_t edgeCount = r.U32();
    const uint32_t edgesAt = r.At();
    if (!r.Has(static_cast<uint64_t>(edgeCount) * 2 + 4)) {
        return Fail(why, "the hull's edges run past the record");
    }
    r.Seek(static_cast<uint64_t>(edgesAt) + static_cast<uint64_t>(edgeCount) * 2);
    const uint32_t faceCount = r.U32();
    const uint32_t facesAt = r.At();
    // No count follows the face table, so nothing is added here. Each 8-byte face entry is a
    // vertex count and a word that is skipped.
    if (!r.Has(static_cast<uint64_t>(faceCount) * 8)) {
        return Fail(why, "the hull's faces run past the record");
    }
    if (faceCount != planeCount) {
        return Fail(why, "the hull's faces and planes do not pair up (face k has plane k)");
    }
    // The lists' total length is the sum of the face counts, one byte per vertex number. Faces of
    // 4, 4 and 3 vertices need 11 bytes. The sum is 64-bit so that large counts cannot wrap before
    // the check against the record.
    uint64_t listBytes = 0;
    for (uint32_t k = 0; k < faceCount; ++k) {
        r.Seek(static_cast<uint64_t>(facesAt) + 8ull * k);
        const uint32_t count = r.U32();
        if (count == 0) {
            return Fail(why, "a hull face has no vertices");
        }
        listBytes += count;
    }
    const uint64_t listsAt = static_cast<uint64_t>(facesAt) + 8ull * faceCount;
    r.Seek(listsAt);
    if (!r.Has(listBytes)) {
        return Fail(why, "the hull's face vertex lists run past the record");
    }

    // One block: faces (they hold pointers) first, then vertices, planes, edges, lists.
    const size_t bytes = sizeof(HullFace) * faceCount + sizeof(Vec3) * vertexCount + sizeof(HullPlane) * planeCount +
                         sizeof(HullEdge) * edgeCount + static_cast<size_t>(listBytes);
    uint8_t* block = static_cast<uint8_t*>(operator new(bytes == 0 ? 1 : bytes, std::nothrow));
    if (block == nullptr) {
        return Fail(why, "no memory for the hull");
    }
    HullFace* faces = reinterpret_cast<HullFace*>(block);
    Vec3* vertices = reinterpret_cast<Vec3*>(block + sizeof(HullFace) * faceCount);
    HullPlane* planes = reinterpret_cast<HullPlane*>(reinterpret_cast<uint8_t*>(vertices) + sizeof(Vec3) * vertexCount);
    HullEdge* edges = reinterpret_cast<HullEdge*>(reinterpret_cast<uint8_t*>(planes) + sizeof(HullPlane) * planeCount);
    uint8_t* lists = reinterpret_cast<uint8_t*>(edges) + sizeof(HullEdge) * edgeCount;
    // From here on a failure must go through reject, which frees the block. A plain Fail would
    // leak it, since out does not know the block until the end.
    auto reject = [&](const char* reason) {
        operator delete(block);
        return Fail(why, reason);
    };

    r.Seek(verticesAt);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        vertices[i] = r.V3();
    }
    r.Seek(planesAt);
    for (uint32_t i = 0; i < planeCount; ++i) {
        planes[i].normal = r.V3();
        planes[i].distance = r.F32();
    }
    // Checked once after both arrays. The header's floats were tested before DecodeHull was
    // called, so a raised flag here comes from a vertex or a plane.
    if (r.NonFinite()) {
        return reject("a hull vertex or plane is not a finite number");
    }
    r.Seek(edgesAt);
    for (uint32_t i = 0; i < edgeCount; ++i) {
        edges[i].a = r.U8();
        edges[i].b = r.U8();
        // Edge ends are single bytes, so an edge can name only vertices 0 to 255. A hull with no
        // vertices fails on its first edge.
        if (edges[i].a >= vertexCount || edges[i].b >= vertexCount) {
            return reject("a hull edge names a vertex the hull does not have");
        }
    }
    r.Seek(listsAt);
    uint8_t* list = lists;
    for (uint32_t k = 0; k < faceCount; ++k) {
        // The copy reads the count from the face table while r keeps its place in the vertex
        // lists. Moving r itself would lose the position of the next list byte.
        RecordReader countReader = r;
        countReader.Seek(static_cast<uint64_t>(facesAt) + 8ull * k);
        faces[k].count = countReader.U32();
        // Each face points into the shared list area, right after the previous face's numbers.
        // With counts 4, 4 and 3 the faces start at offsets 0, 4 and 8.
        faces[k].vertices = list;
        for (uint32_t i = 0; i < faces[k].count; ++i) {
            *list = r.U8();
            if (*list >= vertexCount) {
                return reject("a hull face names a vertex the hull does not have");
            }
            ++list;
        }
    }
    // The results are written only after every check has passed, so on failure hullBlock stays
    // null and the caller has nothing to free. All the hull's pointers lead into the block and
    // live only as long as it does.
    out->hull.vertexCount = static_cast<int32_t>(vertexCount);
    out->hull.vertices = vertices;
    out->hull.planeCount = static_cast<int32_t>(planeCount);
    out->hull.planes = planes;
    out->hull.edgeCount = static_cast<int32_t>(edgeCount);
    out->hull.edges = edges;
    out->hull.faceCount = static_cast<int32_t>(faceCount);
    out->hull.faces = faces;
    out->hullBlock = block;
    return true;
}

// --- The archive's side ---------------------------------------------------------------------

int32_t CountOfKind(ArchivePC* archive, bool (*isKind)(int)) {
    // The result is the upper limit for reference numbers, so it must agree with the length of the
    // list EntriesOfKind builds for the same predicate. Both leave out the last entry.
    int32_t count = 0;
    for (int type = 0; type < 256; ++type) {
        if (isKind(type)) {
            count += archive->CountEntriesOfType(type);
        }
    }
    // The name block is the last entry whatever its type; it makes no object.
    const ArchiveEntry* last = archive->GetEntry(archive->GetEntryCount() - 1);
    if (last && isKind(last->type)) {
        --count;
    }
    return count;
}

bool IsRigidBodyType(int type) { return type == ARCHIVE_TYPE_RIGID_BODY; }
bool IsCollisionBodyType(int type) { return type == ARCHIVE_TYPE_COLLISION_BODY; }

ChunkReferenceLimits LimitsOf(ArchivePC* archive) {
    ChunkReferenceLimits limits;
    limits.rigidBodies = CountOfKind(archive, &IsRigidBodyType);
    limits.collisionBodies = CountOfKind(archive, &IsCollisionBodyType);
    limits.sceneObjects = CountOfKind(archive, &IsRigidBodySceneType);
    return limits;
}

bool CreateRigidBodyEntry(ArchivePC* archive, int32_t /*index*/, ArchiveEntry* entry) {
    // The chunk's two reference numbers are checked against the limits but not used here, because
    // the entries they name may not have objects yet. MapPhysicsEntries resolves them.
    RigidBodyChunk chunk;
    const char* why = "";
    if (entry->record == nullptr ||
        !DecodeRigidBodyChunk(entry->record, entry->size, LimitsOf(archive), &chunk, &why)) {
        DebugPrint("ERROR: archive %s: rigid body \"%s\": %s\n", archive->GetFileName(), entry->name, why);
        return false;
    }
    RigidBody* body = new RigidBody(&g_PhysicsWorld, chunk.data);
    if (body == nullptr) {
        DebugPrint("ERROR: archive %s: no memory for rigid body \"%s\"\n", archive->GetFileName(), entry->name);
        return false;
    }
    // Registration is what DestroyRigidBodyEntry later tests to decide whether the archive still
    // has to be released.
    g_PhysicsWorld.RegisterArchiveBody(archive, body);
    entry->object = body;
    return true;
}

bool CreateCollisionBodyEntry(ArchivePC* archive, int32_t /*index*/, ArchiveEntry* entry) {
    CollisionBodyChunk chunk;
    const char* why = "";
    if (entry->record == nullptr ||
        !DecodeCollisionBodyChunk(entry->record, entry->size, LimitsOf(archive), &chunk, &why)) {
        DebugPrint("ERROR: archive %s: collision body \"%s\": %s\n", archive->GetFileName(), entry->name, why);
        return false;
    }
    // Only the hull path allocates a block, so returning here leaves nothing to free. No object is
    // assigned to the entry, and the mapping pass skips entries whose object is null.
    if (chunk.shape != SHAPE_HULL && chunk.shape != SHAPE_BOX) {
        // Other shapes build nothing.
        return true;
    }
    CollisionBody* body = nullptr;
    bool made = false;
    if (chunk.shape == SHAPE_HULL) {
        HullCollisionBody* hull = new HullCollisionBody(chunk.size, &g_PhysicsWorld, nullptr);
        if (hull == nullptr) {
            operator delete(chunk.hullBlock);
        } else {
            // The block is handed to the body before SetHull runs. If SetHull fails, the code
            // below deletes only the body and does not free the block itself.
            hull->AdoptHullBlock(chunk.hullBlock);
            made = hull->SetHull(chunk.hull);
        }
        body = hull;
    } else {
        body = new BoxCollisionBody(chunk.size, &g_PhysicsWorld, nullptr);
        made = body != nullptr;
    }
    if (!made) {
        DebugPrint("ERROR: archive %s: no memory for collision body \"%s\"\n", archive->GetFileName(), entry->name);
        delete body;
        return false;
    }
    // The owner and the next link are not set from the chunk here. They name other entries and
    // wait for MapPhysicsEntries.
    CollisionBodyDesc* desc = body->GetDesc();
    desc->group = chunk.group;
    desc->mask = chunk.mask;
    desc->material = g_PhysicsWorld.GetContactMaterial(static_cast<int32_t>(chunk.material));
    desc->local = chunk.local;
    g_PhysicsWorld.RegisterArchiveCollisionBody(archive, body);
    // The pointer is stored as a CollisionBody*, whatever the shape, and the mapping pass and the
    // destroy callback cast it back to that same type.
    entry->object = body;
    return true;
}

// The world lets go of every body of the archive the first time one of them goes.
void DestroyRigidBodyEntry(ArchivePC* archive, ArchiveEntry* entry) {
    RigidBody* body = static_cast<RigidBody*>(entry->object);
    // The release comes before the delete, otherwise the world would still hold a pointer to freed
    // memory. Bodies destroyed after the first are no longer registered and are just deleted.
    if (g_PhysicsWorld.IsRegistered(body)) {
        g_PhysicsWorld.ReleaseArchive(archive);
    }
    delete body;
    entry->object = nullptr;
}

void DestroyCollisionBodyEntry(ArchivePC* archive, ArchiveEntry* entry) {
    CollisionBody* body = static_cast<CollisionBody*>(entry->object);
    // Same order as for rigid bodies: the world must drop the shape before its memory goes.
    if (g_PhysicsWorld.IsRegistered(body)) {
        g_PhysicsWorld.ReleaseArchive(archive);
    }
    delete body;
    entry->object = nullptr;
}

// Does no size check. Callers use it only on entries that have an object, which means the create
// callback accepted the record and its fixed part is complete.
int32_t RecordNumber(const ArchiveEntry* entry, uint32_t offset) {
    RecordReader r(entry->record, entry->size);
    r.Seek(offset);
    return r.I32();
}

// The entries of one kind in table order (the name block left out).
std::vector<ArchiveEntry*> EntriesOfKind(ArchivePC* archive, bool (*isKind)(int)) {
    std::vector<ArchiveEntry*> out;
    // Table order matters, because a reference number is the position within this list. The bound
    // stops one short of the table's end to leave out the name block.
    for (int32_t i = 0; i < archive->GetEntryCount() - 1; ++i) {
        ArchiveEntry* e = archive->GetEntry(i);
        if (isKind(e->type)) {
            out.push_back(e);
        }
    }
    return out;
}

template <class T>
T* ObjectOf(const std::vector<ArchiveEntry*>& kind, int32_t number) {
    // The number -1 gives null, and so does a number whose entry built no object, such as a
    // collision body of another shape.
    return (number >= 0 && static_cast<size_t>(number) < kind.size()) ? static_cast<T*>(kind[number]->object)
                                                                      : nullptr;
}

// Resolves the numbers, places the bodies at their instances and sorts the broad phase.
bool MapPhysicsEntries(ArchivePC* archive) {
    if (archive->CountEntriesOfType(ARCHIVE_TYPE_RIGID_BODY) == 0 &&
        archive->CountEntriesOfType(ARCHIVE_TYPE_COLLISION_BODY) == 0) {
        return true;
    }
    DebugPrint("INFO: Mapping rigid bodies for archive %s\n", archive->GetFileName());
    const std::vector<ArchiveEntry*> bodies = EntriesOfKind(archive, &IsRigidBodyType);
    const std::vector<ArchiveEntry*> shapes = EntriesOfKind(archive, &IsCollisionBodyType);
    const std::vector<ArchiveEntry*> scene = EntriesOfKind(archive, &IsRigidBodySceneType);

    for (int32_t i = 0; i < archive->GetEntryCount() - 1; ++i) {
        ArchiveEntry* e = archive->GetEntry(i);
        if (e->object == nullptr) {
            continue;
        }
        if (e->type == ARCHIVE_TYPE_RIGID_BODY) {
            RigidBody* body = static_cast<RigidBody*>(e->object);
            // Offsets into record 57: flags, mass and the two drags fill bytes 0 to 15, the first
            // collision body is at 16 and the instance at 20.
            if (T_INSTANCE* instance = ObjectOf<T_INSTANCE>(scene, RecordNumber(e, 20))) {
                body->SetInstance(instance);
            }
            // The mass was scaled once when the body joined the world.
            body->SetFirstCollisionBody(ObjectOf<CollisionBody>(shapes, RecordNumber(e, 16)));
        } else if (e->type == ARCHIVE_TYPE_COLLISION_BODY) {
            CollisionBody* shape = static_cast<CollisionBody*>(e->object);
            // Offsets into record 64: shape, group and mask fill bytes 0 to 3, the owner is at 4,
            // the material at 8 and the next collision body at 12.
            RigidBody* owner = ObjectOf<RigidBody>(bodies, RecordNumber(e, 4));
            shape->SetOwner(owner);
            if (owner) {
                owner->SetFirstCollisionBody(shape);
            }
            shape->GetDesc()->next = ObjectOf<CollisionBody>(shapes, RecordNumber(e, 12));
        }
    }

    // A second loop, because a chain can be walked only after all next links of the archive are
    // set.
    for (ArchiveEntry* e : bodies) {
        RigidBody* body = static_cast<RigidBody*>(e->object);
        if (body == nullptr) {
            continue;
        }
        // A chain may not come back on itself: every walk over it would never end.
        size_t steps = 0;
        for (CollisionBody* c = body->GetFirstCollisionBody(); c; c = c->GetNext()) {
            // A chain without a loop visits each collision body at most once. With 3 of them in
            // the archive, a fourth step proves a loop. This must run before the owner walk below,
            // which has no bound.
            if (++steps > shapes.size()) {
                DebugPrint("ERROR: archive %s: the collision bodies of rigid body \"%s\" form a loop\n",
                           archive->GetFileName(), e->name);
                return false;
            }
        }
        if (T_INSTANCE* instance = body->GetInstance()) {
            Matrix4 m;
            instance->GetWorldMatrix(m.m);
            Vec3 scale;
            // Takes the scale out of the matrix: each of the first three rows is divided by its
            // length, which becomes that axis of the scale. A row (0, 2, 0, 0) becomes (0, 1, 0,
            // 0) with a scale of 2. A row of length zero is left alone to avoid dividing by zero,
            // and the fourth row, the translation, is not touched.
            for (int r = 0; r < 3; ++r) {
                float* row = m.m + r * 4;
                const float length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
                (&scale.x)[r] = length;
                if (length > 0.0f) {
                    for (int c = 0; c < 4; ++c) {
                        row[c] /= length;
                    }
                }
            }
            body->SetInstanceScale(scale);
            const Vec3& o = body->GetData()->instanceOffset;
            // Elements 12 to 14 hold the translation, so this matrix moves by the negated instance
            // offset. It is combined with the matrix after its scale was removed, so the offset is
            // not stretched by the instance's scale.
            Matrix4 shift = Matrix4::Identity();
            shift.m[12] = -o.x;
            shift.m[13] = -o.y;
            shift.m[14] = -o.z;
            Matrix4 start;
            g_MatrixMultiply(shift.m, m.m, start.m);
            body->SetStartMatrix(start);
            body->SetMatrix(start);
            // A placed body starts out of range and takes no part in DetectCollisions until
            // UpdateActivation finds it near enough, clears the flag and puts its chain on the
            // sweep list.
            body->SetFlags(body->GetFlags() | RB_OUT_OF_RANGE);
        }
        for (CollisionBody* c = body->GetFirstCollisionBody(); c; c = c->GetNext()) {
            // The chain decides the owner, even where a shape's own record names none.
            // DetectCollisions compares owners to keep shapes of one body from colliding with each
            // other.
            c->SetOwner(body);
        }
    }
    DebugPrint("INFO: Sorting collision bodies : archive %s\n", archive->GetFileName());
    g_PhysicsWorld.SortSweep();
    return true;
}

} // namespace

// Both the reference limits and the mapping pass's scene list use this test. Changing which types
// count would shift the instance numbers stored in the records.
bool IsRigidBodySceneType(int type) { return type != 19 && Archive::IsSceneObjectType(type); }

bool DecodeRigidBodyChunk(const uint8_t* bytes, uint32_t size, const ChunkReferenceLimits& limits, RigidBodyChunk* out,
                          const char** why) {
    // This one check covers all the reads below: six 4-byte fields, four bytes, the user word and
    // two vectors make 24 + 4 + 4 + 12 + 12 = 56. The reads must keep the record's field order.
    if (size < RIGID_BODY_RECORD_SIZE) {
        return Fail(why, "the record is shorter than 56 bytes");
    }
    RecordReader r(bytes, size);
    RigidBodyData& d = out->data;
    d.flags = r.U32();
    d.mass = r.F32();
    d.linearDrag = r.F32();
    d.angularDrag = r.F32();
    out->firstCollisionBody = r.I32();
    out->instance = r.I32();
    // The pointers stay null until the mapping pass; only the numbers in out are known here.
    d.firstCollisionBody = nullptr;
    d.instance = nullptr;
    d.lifetime = r.U8();
    d.blinkStart = r.U8();
    d.activationDistance = r.U8();
    d.unused = r.U8();
    d.userWord = r.U32();
    d.inertia = r.V3();
    d.instanceOffset = r.V3();
    d.userObject = nullptr;
    if (r.NonFinite()) {
        return Fail(why, "a number is not finite");
    }
    // A fixed body may carry any finite mass and inertia, zero included. For a movable one, a
    // single inertia axis of zero is enough to fail the record.
    if (!(d.flags & RB_FIXED) && !(d.mass > 0.0f && d.inertia.x > 0.0f && d.inertia.y > 0.0f && d.inertia.z > 0.0f)) {
        return Fail(why, "a movable body needs a positive mass and inertia");
    }
    if (!ValidReference(out->firstCollisionBody, limits.collisionBodies)) {
        return Fail(why, "its first collision body is not a collision body of the archive");
    }
    if (!ValidReference(out->instance, limits.sceneObjects)) {
        return Fail(why, "its instance is not a scene object of the archive");
    }
    return true;
}

bool DecodeCollisionBodyChunk(const uint8_t* bytes, uint32_t size, const ChunkReferenceLimits& limits,
                              CollisionBodyChunk* out, const char** why) {
    // Cleared before the first check, so a caller that gets false never sees a stale block
    // pointer.
    out->hullBlock = nullptr;
    out->hull = HullShape();
    if (size < COLLISION_BODY_HEADER_SIZE) {
        return Fail(why, "the record is shorter than 92 bytes");
    }
    RecordReader r(bytes, size);
    out->shape = static_cast<int16_t>(r.U16());
    out->group = r.U8();
    out->mask = r.U8();
    out->owner = r.I32();
    out->material = r.U32();
    out->next = r.I32();
    out->size = r.V3();
    for (float& f : out->local.m) {
        f = r.F32();
    }
    if (r.NonFinite()) {
        return Fail(why, "a number is not finite");
    }
    // Groups 0 to 7 pass and 8 is the first to fail.
    if (out->group >= physics_limits::GROUP_NUMBERS) {
        return Fail(why, "its collision group is above 7");
    }
    if (!ValidReference(out->owner, limits.rigidBodies)) {
        return Fail(why, "its owner is not a rigid body of the archive");
    }
    if (!ValidReference(out->next, limits.collisionBodies)) {
        return Fail(why, "its next collision body is not a collision body of the archive");
    }
    // The reader now stands at byte 92, just past the header, where the hull's vertex count
    // begins. Other shape numbers are accepted without looking at any further bytes.
    if (out->shape == SHAPE_HULL) {
        return DecodeHull(r, out, why);
    }
    return true;
}

// Linking is left to one pass over the whole archive, because references can point forward in the
// table. That pass reads the instances' world matrices, so the scene's own pass has to run before
// it.
void RegisterRigidBodyArchiveTypes() {
    ArchivePC::RegisterType(ARCHIVE_TYPE_RIGID_BODY, {&CreateRigidBodyEntry, nullptr, &DestroyRigidBodyEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_COLLISION_BODY,
                            {&CreateCollisionBodyEntry, nullptr, &DestroyCollisionBodyEntry});
    ArchivePC::RegisterMapPass(&MapPhysicsEntries);
}
