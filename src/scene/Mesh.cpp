#include "scene/Mesh.h"

#include "core/DebugPrint.h"
#include "scene/ChunkCursor.h"
#include "scene/IndexBuffer.h"
#include "scene/VertexBuffer.h"

#include <new>

Mesh::~Mesh() { FreeGroups(); }

void Mesh::FreeGroups() {
    if (!m_OwnsGroups) return;
    for (uint32_t g = 0; g < groupCount; ++g) {
        MeshPrimitiveGroup& group = groups[g];
        for (uint32_t p = 0; p < group.drawRecordCount; ++p) {
            if (MeshDrawRecord* r = group.drawRecords[p]) {
                if (r->type == MESH_DRAW_BONE_PALETTE) delete[] r->bones;
                delete r;
            }
        }
        delete[] group.drawRecords;
    }
    delete[] groups;
    groups = nullptr;
    groupCount = 0;
    m_OwnsGroups = false;
}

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
    if (!cursor->Has(uint64_t(count) * 32)) {
        DebugPrint("ERROR: mesh \"%s\": %u groups do not fit the record\n", name, count);
        return false;
    }
    groups = new (std::nothrow) MeshPrimitiveGroup[count]();
    if (!groups && count) return false;
    groupCount = count;
    m_OwnsGroups = true;
    const char* failure = nullptr;
    for (uint32_t g = 0; g < count && !failure; ++g) {
        MeshPrimitiveGroup& group = groups[g];
        group.owner = this;
        uint32_t v[8];
        for (uint32_t& word : v) {
            if (!cursor->ReadU32(&word)) failure = "a group's words";
        }
        if (failure) break;
        group.materialRef = v[0];
        group.indexBufferRef = v[1];
        group.vertexBufferRef = v[2];
        group.firstVertex = v[3];
        group.vertexCount = v[4];
        group.morphRow = v[5];
        group.word = v[6];
        if (!cursor->Has(uint64_t(v[7]) * 4)) {
            failure = "a group's primitive records";
            break;
        }
        group.drawRecords = new (std::nothrow) MeshDrawRecord*[v[7]]();
        if (!group.drawRecords && v[7]) {
            failure = "memory for the primitive records";
            break;
        }
        group.drawRecordCount = v[7];
        for (uint32_t p = 0; p < v[7] && !failure; ++p) {
            uint32_t type = 0;
            if (!cursor->ReadU32(&type)) {
                failure = "a primitive record";
                break;
            }
            if (type == MESH_DRAW_TRIANGLE_LIST || type == MESH_DRAW_TRIANGLE_STRIP) {
                uint32_t start = 0, indices = 0, low = 0, vertices = 0;
                if (!cursor->ReadU32(&start) || !cursor->ReadU32(&indices) || !cursor->ReadU32(&low) ||
                    !cursor->ReadU32(&vertices)) {
                    failure = "a primitive record";
                    break;
                }
                uint32_t primitives = 0;
                if (indices != 0 && vertices != 0) {
                    // A strip of n indices holds n - 2 triangles, a list n / 3.
                    primitives = type == MESH_DRAW_TRIANGLE_STRIP ? (indices >= 2 ? indices - 2 : 0) : indices / 3;
                }
                group.drawRecords[p] =
                    new (std::nothrow) MeshDrawRecord{type, start, nullptr, low, vertices, primitives, indices};
            } else if (type == MESH_DRAW_BONE_PALETTE) {
                uint32_t n = 0;
                if (!cursor->ReadU32(&n) || !cursor->Has(uint64_t(n) * 4)) {
                    failure = "a bone palette";
                    break;
                }
                uint32_t* bones = new (std::nothrow) uint32_t[n ? n : 1];
                if (!bones) {
                    failure = "memory for a bone palette";
                    break;
                }
                for (uint32_t b = 0; b < n; ++b) cursor->ReadU32(&bones[b]);
                group.drawRecords[p] = new (std::nothrow) MeshDrawRecord{type, n, bones, 0, 0, 0, 0};
                if (!group.drawRecords[p]) delete[] bones;
            } else {
                DebugPrint("WARNING: mesh \"%s\": primitive type %u is left out\n", name, type);
            }
        }
    }
    if (failure) {
        DebugPrint("ERROR: mesh \"%s\": the record ends inside %s\n", name, failure);
        FreeGroups();
        return false;
    }
    return true;
}

GenTyreMesh::~GenTyreMesh() {
    delete ownVertexBuffer;
    ownVertexBuffer = nullptr;
    if (ownIndexBuffer) ownIndexBuffer->Release();
    ownIndexBuffer = nullptr;
}
