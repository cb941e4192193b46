#include "scene/Mesh.h"

#include "core/DebugPrint.h"
#include "scene/ChunkCursor.h"
#include "scene/IndexBuffer.h"
#include "scene/VertexBuffer.h"

#include <new>

Mesh::~Mesh() { FreeGroups(); }

// What Read allocates is one block: the groups, their record pointer arrays, the
// records and the bone lists.
void Mesh::FreeGroups() {
    if (!m_OwnsGroups) return;
    ::operator delete(m_Block);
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
        n.records += v[7];
        for (uint32_t p = 0; p < v[7]; ++p) {
            uint32_t type = 0;
            if (!c.ReadU32(&type)) {
                n.failure = "a primitive record";
                return n;
            }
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

bool Mesh::Read(const char* meshName, ChunkCursor* cursor) {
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
    if (n.failure) {
        DebugPrint("ERROR: mesh \"%s\": the record ends inside %s\n", name, n.failure);
        return false;
    }
    const size_t bytes = sizeof(MeshPrimitiveGroup) * count + sizeof(MeshDrawRecord*) * n.records +
                         sizeof(MeshDrawRecord) * n.records + sizeof(uint32_t) * n.bones;
    m_Block = ::operator new(bytes ? bytes : 1, std::nothrow);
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
    for (uint32_t g = 0; g < count; ++g) {
        MeshPrimitiveGroup& group = *new (&groupsAt[g]) MeshPrimitiveGroup{};
        group.owner = this;
        uint32_t v[8] = {};
        for (uint32_t& word : v) cursor->ReadU32(&word);
        group.materialRef = v[0];
        group.indexBufferRef = v[1];
        group.vertexBufferRef = v[2];
        group.firstVertex = v[3];
        group.vertexCount = v[4];
        group.morphRow = v[5];
        group.word = v[6];
        group.drawRecordCount = v[7];
        group.drawRecords = pointers;
        pointers += v[7];
        for (uint32_t p = 0; p < v[7]; ++p) {
            uint32_t type = 0;
            cursor->ReadU32(&type);
            group.drawRecords[p] = nullptr;
            if (type == MESH_DRAW_TRIANGLE_LIST || type == MESH_DRAW_TRIANGLE_STRIP) {
                uint32_t start = 0, indices = 0, low = 0, vertices = 0;
                cursor->ReadU32(&start);
                cursor->ReadU32(&indices);
                cursor->ReadU32(&low);
                cursor->ReadU32(&vertices);
                uint32_t primitives = 0;
                if (indices != 0 && vertices != 0) {
                    // A strip of n indices holds n - 2 triangles, a list n / 3.
                    primitives = type == MESH_DRAW_TRIANGLE_STRIP ? (indices >= 2 ? indices - 2 : 0) : indices / 3;
                }
                group.drawRecords[p] =
                    new (records++) MeshDrawRecord{type, start, nullptr, low, vertices, primitives, indices};
            } else if (type == MESH_DRAW_BONE_PALETTE) {
                uint32_t count2 = 0;
                cursor->ReadU32(&count2);
                for (uint32_t b = 0; b < count2; ++b) cursor->ReadU32(&bones[b]);
                group.drawRecords[p] = new (records++) MeshDrawRecord{type, count2, bones, 0, 0, 0, 0};
                bones += count2;
            } else {
                DebugPrint("WARNING: mesh \"%s\": primitive type %u is left out\n", name, type);
            }
        }
    }
    return true;
}

GenTyreMesh::~GenTyreMesh() {
    delete ownVertexBuffer;
    ownVertexBuffer = nullptr;
    if (ownIndexBuffer) ownIndexBuffer->Release();
    ownIndexBuffer = nullptr;
}
