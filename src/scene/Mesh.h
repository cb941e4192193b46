#pragma once
// The mesh data the renderer draws: primitive groups, each with a material, an index
// buffer, a vertex buffer and draw records, and the morph table. Meshes are read from
// archives (entry types 9 and 21) or built in code.

#include <cstdint>

class GlowList;
class IndexBuffer;
class PCMaterial;
class VertexBuffer;

enum MeshDrawType : uint32_t {
    MESH_DRAW_TRIANGLE_LIST = 0,
    MESH_DRAW_BONE_PALETTE = 1,
    MESH_DRAW_TRIANGLE_STRIP = 2,
};

struct MeshDrawRecord {
    uint32_t type;            // MeshDrawType
    uint32_t startIndex;      // for a bone palette: the number of bones
    const uint32_t* bones;    // bone palette: indices into the instance's bone matrices
    uint32_t minIndex;
    uint32_t vertexCount;
    uint32_t primitiveCount;
};

struct MeshPrimitiveGroup {
    PCMaterial* material;
    IndexBuffer* indexBuffer;
    VertexBuffer* vertexBuffer;
    uint32_t firstVertex;   // the group's vertices in the buffer (locked for morph writes)
    uint32_t vertexCount;
    uint32_t morphRow;      // the group's first row in the mesh's morph table
    uint32_t word;
    uint32_t drawRecordCount;
    MeshDrawRecord** drawRecords;
};

class Mesh {
public:
    virtual ~Mesh() = default;

    // One row per vertex, one float3 position per morph target.
    const float* morphTable = nullptr;
    uint32_t morphTargetCount = 0;  // morph targets per vertex
    GlowList* glowList = nullptr;
    uint32_t groupCount = 0;
    MeshPrimitiveGroup* groups = nullptr;
    // Opaque groups come before translucent ones.
    int32_t firstOpaqueGroup = 0;        // negative means 0
    int32_t firstTranslucentGroup = -1;  // -1: none
};
