#pragma once
// The drawable geometry that mesh instances place in the world: primitive groups, each
// with one material, one vertex buffer and one index buffer, drawn as indexed triangle
// lists or strips, optionally with a per-vertex light table and bone palettes.
//
// Archive meshes (entry types 9 and 21), little-endian 32-bit words:
//   flags (bit 0: the mesh receives projector textures), header words 1-3 (the base
//   numbers added to the groups' material, index buffer and vertex buffer ordinals),
//   light table (raw-data ordinal, -1 none), companion (glow-list ordinal, -1 none),
//   light count, first group, header words 8-10, first late group (-1 none), group
//   count; then each group's eight words (material, index buffer, vertex buffer, first
//   vertex, vertex count, first light-table entry, a kept word, primitive count)
//   followed by that group's primitive records:
//     0 list / 2 strip: start index, index count, lowest vertex index, vertex count;
//     1 bone palette: n, then n bone numbers.

#include <cstdint>

class ArchiveArena;
class ChunkCursor;
class GlowList;
class IndexBuffer;
class PCMaterial;
class VertexBuffer;
class Mesh;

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
    uint32_t indexCount = 0;  // lists and strips: the indices drawn
};

struct MeshPrimitiveGroup {
    PCMaterial* material;
    IndexBuffer* indexBuffer;
    VertexBuffer* vertexBuffer;
    uint32_t firstVertex;   // the group's vertices in the buffer (locked for morph writes)
    uint32_t vertexCount;
    uint32_t morphRow;      // the group's first entry in the mesh's light table
    uint32_t word;
    uint32_t drawRecordCount;
    MeshDrawRecord** drawRecords;  // a slot of an unknown record type is null
    // The stored ordinals of the material, index buffer and vertex buffer, resolved by
    // the archive after loading.
    uint32_t materialRef = 0xFFFFFFFFu;
    uint32_t indexBufferRef = 0xFFFFFFFFu;
    uint32_t vertexBufferRef = 0xFFFFFFFFu;
    Mesh* owner = nullptr;
};

class Mesh {
public:
    static constexpr uint32_t kFlagReceivesProjections = 1;

    Mesh() = default;
    // Frees what Read allocated (the records, their arrays and the group array); a mesh
    // built in code keeps its groups.
    virtual ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Fills a new mesh from a mesh record at the cursor. False (logged) when the
    // record ends early; the mesh is then empty.
    // With an arena, what Read allocates comes from it and stays there.
    virtual bool Read(const char* meshName, ChunkCursor* cursor, ArchiveArena* arena = nullptr);

    const char* name = "";
    uint32_t flags = 0;
    uint32_t headerWords[3] = {};   // the base numbers of the material, index and vertex buffer ordinals
    uint32_t lightTableRef = 0xFFFFFFFFu;
    uint32_t companionRef = 0xFFFFFFFFu;
    uint32_t meshParameter = 0;
    uint32_t lateHeaderWords[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

    // The light table: one row per vertex, light-count entries of three floats.
    const float* morphTable = nullptr;
    uint32_t morphTargetCount = 0;  // the light count
    GlowList* glowList = nullptr;   // the companion
    uint32_t groupCount = 0;
    MeshPrimitiveGroup* groups = nullptr;
    // Groups from the first late group on are drawn in the second pass.
    int32_t firstOpaqueGroup = 0;        // the first group; negative means 0
    int32_t firstTranslucentGroup = -1;  // the first late group; -1: none

private:
    void FreeGroups();
    bool m_OwnsGroups = false;
    void* m_Block = nullptr;  // what Read allocated
    bool m_BlockInArena = false;
};

// A mesh that owns its two buffers (the tyre generator's).
class GenTyreMesh : public Mesh {
public:
    GenTyreMesh() = default;
    // Releases the vertex buffer and the index buffer (unlocking it when locked).
    ~GenTyreMesh() override;
    virtual void Spare(int32_t, int32_t, int32_t) {}

    VertexBuffer* ownVertexBuffer = nullptr;
    IndexBuffer* ownIndexBuffer = nullptr;
};
