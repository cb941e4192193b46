/*
 * Decodes a mesh record in two passes over the same words. The first, CountMesh, walks a copy of
 * the cursor to check bounds and to count records and bones. Read then allocates one block of
 * exactly that layout and fills it in the second pass, which no longer checks bounds. The groups
 * get only the stored ordinals here; their material and buffer pointers stay null. GenTyreMesh
 * adds two buffers of its own, which its destructor gives up before the base class frees the
 * groups.
 */
#include "scene/Mesh.h"

#include "core/DebugPrint.h"
#include "scene/ChunkCursor.h"
#include "scene/IndexBuffer.h"
#include "scene/VertexBuffer.h"
#include "scene/materials/ArchiveArena.h"

#include <new>

Mesh::~Mesh() { FreeGroups(); }

// What Read allocates is one block: the groups, their record pointer arrays, the
// records and the bone lists.
void Mesh::FreeGroups() {
    // Groups assigned by other code never set this flag, so they are left untouched.
    if (!m_OwnsGroups) return;
    // Groups, records and bone numbers have trivial destructors, so giving back the block is
    // enough.
    if (!m_BlockInArena) ::operator delete(m_Block);
    m_BlockInArena = false;
    m_Block = nullptr;
    groups = nullptr;
    groupCount = 0;
    m_OwnsGroups = false;
}

namespace {

// The counts of a mesh record's groups, as a first pass over it finds them; null
// `failure` when every group and record lies inside the record.
struct MeshCounts {
    uint64_t records = 0;
    uint64_t bones = 0;
    const char* failure = nullptr;
};

// The cursor comes by value, so the caller's own still stands at the first group for the second
// pass.
MeshCounts CountMesh(ChunkCursor c, uint32_t groups) {
    MeshCounts n;
    for (uint32_t g = 0; g < groups; ++g) {
        uint32_t v[8] = {};
        for (uint32_t& word : v) {
            if (!c.ReadU32(&word)) {
                n.failure = "a group's words";
                return n;
            }
        }
        // Records of unknown type are counted too, because each keeps a pointer slot; the record
        // area may therefore end up larger than what is filled.
        n.records += v[7];
        for (uint32_t p = 0; p < v[7]; ++p) {
            uint32_t type = 0;
            if (!c.ReadU32(&type)) {
                n.failure = "a primitive record";
                return n;
            }
            // An unknown type has no known length, so only its type word is consumed. The second
            // pass must step in exactly the same way, or it would read at different places from
            // those checked here.
            if (type == MESH_DRAW_TRIANGLE_LIST || type == MESH_DRAW_TRIANGLE_STRIP) {
                if (!c.Skip(16)) {
                    n.failure = "a primitive record";
                    return n;
                }
            } else if (type == MESH_DRAW_BONE_PALETTE) {
                uint32_t bones = 0;
                if (!c.ReadU32(&bones) || !c.Skip(size_t(bones) * 4)) {
                    n.failure = "a bone palette";
                    return n;
                }
                n.bones += bones;
            }
        }
    }
    return n;
}

}  // namespace

bool Mesh::Read(const char* meshName, ChunkCursor* cursor, ArchiveArena* arena) {
    // Only the pointer is kept, so the caller's string must outlive the mesh.
    name = meshName ? meshName : "";
    FreeGroups();
    uint32_t w[13];
    for (uint32_t& word : w) {
        if (!cursor->ReadU32(&word)) {
            DebugPrint("ERROR: mesh \"%s\": the record ends inside its header\n", name);
            return false;
        }
    }
    flags = w[0];
    headerWords[0] = w[1];
    headerWords[1] = w[2];
    headerWords[2] = w[3];
    lightTableRef = w[4];
    companionRef = w[5];
    morphTargetCount = w[6];
    firstOpaqueGroup = int32_t(w[7]);
    lateHeaderWords[0] = w[8];
    lateHeaderWords[1] = w[9];
    lateHeaderWords[2] = w[10];
    firstTranslucentGroup = int32_t(w[11]);
    const uint32_t count = w[12];
    // Every group takes 32 bytes at least.
    const MeshCounts n = cursor->Has(uint64_t(count) * 32) ? CountMesh(*cursor, count) : MeshCounts{0, 0, "its groups"};
    // A failure here leaves the header fields filled but the mesh without groups.
    if (n.failure) {
        DebugPrint("ERROR: mesh \"%s\": the record ends inside %s\n", name, n.failure);
        return false;
    }
    // The pointer-aligned parts come first and the 32-bit bone numbers last, so no padding is
    // needed between them. One group with a strip and a three-bone palette takes 1 group, 2
    // pointers, 2 records and 3 bone words.
    const size_t bytes = sizeof(MeshPrimitiveGroup) * count + sizeof(MeshDrawRecord*) * n.records +
                         sizeof(MeshDrawRecord) * n.records + sizeof(uint32_t) * n.bones;
    m_Block = arena ? arena->Allocate(bytes) : ::operator new(bytes ? bytes : 1, std::nothrow);
    m_BlockInArena = arena != nullptr;
    if (!m_Block) {
        DebugPrint("ERROR: mesh \"%s\": no memory for its groups\n", name);
        return false;
    }
    auto* groupsAt = static_cast<MeshPrimitiveGroup*>(m_Block);
    auto* pointers = reinterpret_cast<MeshDrawRecord**>(groupsAt + count);
    auto* records = reinterpret_cast<MeshDrawRecord*>(pointers + n.records);
    auto* bones = reinterpret_cast<uint32_t*>(records + n.records);
    groups = groupsAt;
    groupCount = count;
    m_OwnsGroups = true;
    // The first pass found every group and record inside the record, so the second
    // reads the words in place.
    const uint8_t* at = cursor->Here();
    const uint8_t* const begin = at;
    for (uint32_t g = 0; g < count; ++g) {
        MeshPrimitiveGroup& group = *new (&groupsAt[g]) MeshPrimitiveGroup{};
        group.owner = this;
        group.materialRef = ReadLE32(at);
        group.indexBufferRef = ReadLE32(at + 4);
        group.vertexBufferRef = ReadLE32(at + 8);
        group.firstVertex = ReadLE32(at + 12);
        group.vertexCount = ReadLE32(at + 16);
        group.morphRow = ReadLE32(at + 20);
        group.word = ReadLE32(at + 24);
        const uint32_t recordCount = ReadLE32(at + 28);
        at += 32;
        group.drawRecordCount = recordCount;
        // All groups share one pointer array; each takes the next recordCount slots of it.
        group.drawRecords = pointers;
        pointers += recordCount;
        for (uint32_t p = 0; p < recordCount; ++p) {
            const uint32_t type = ReadLE32(at);
            at += 4;
            // The slot stays null for an unknown type but still counts in drawRecordCount, so
            // whoever walks the records must test for null.
            group.drawRecords[p] = nullptr;
            if (type == MESH_DRAW_TRIANGLE_LIST || type == MESH_DRAW_TRIANGLE_STRIP) {
                const uint32_t start = ReadLE32(at), indices = ReadLE32(at + 4);
                const uint32_t low = ReadLE32(at + 8), vertices = ReadLE32(at + 12);
                at += 16;
                uint32_t primitives = 0;
                // Ten indices give 8 triangles as a strip and 3 as a list, the leftover index not
                // counting. A strip of one index gives 0, where the unsigned subtraction would
                // wrap.
                if (indices != 0 && vertices != 0) {
                    // A strip of n indices holds n - 2 triangles, a list n / 3.
                    primitives = type == MESH_DRAW_TRIANGLE_STRIP ? (indices >= 2 ? indices - 2 : 0) : indices / 3;
                }
                group.drawRecords[p] =
                    new (records++) MeshDrawRecord{type, start, nullptr, low, vertices, primitives, indices};
            } else if (type == MESH_DRAW_BONE_PALETTE) {
                const uint32_t boneCount = ReadLE32(at);
                at += 4;
                for (uint32_t b = 0; b < boneCount; ++b) bones[b] = ReadLE32(at + 4 * size_t(b));
                at += 4 * size_t(boneCount);
                // The bone count travels in startIndex, and the bones pointer leads into the
                // shared area at the end of the block.
                group.drawRecords[p] = new (records++) MeshDrawRecord{type, boneCount, bones, 0, 0, 0, 0};
                bones += boneCount;
            } else {
                DebugPrint("WARNING: mesh \"%s\": primitive type %u is left out\n", name, type);
            }
        }
    }
    // The second pass read through a plain pointer, so the caller's cursor is moved past the
    // groups only now.
    cursor->Skip(size_t(at - begin));
    return true;
}

GenTyreMesh::~GenTyreMesh() {
    delete ownVertexBuffer;
    ownVertexBuffer = nullptr;
    if (ownIndexBuffer) ownIndexBuffer->Release();
    ownIndexBuffer = nullptr;
}
