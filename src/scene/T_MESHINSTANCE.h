#pragma once
// Mesh instances: T_MESHINSTANCE draws a mesh at its world matrix (culled against the
// view by its box corners, up to three lights chosen from its 16 light weights,
// billboards, mirrored nodes drawn with the cull order swapped) and carries the
// per-instance state the renderer applies (opacity, texture frame offset, draw
// listeners). T_LODINSTANCE holds a table of meshes for four levels of detail by four
// variants and picks the level by the squared distance from the camera.
//
// Records in an archive (entry types 29 and 30): the 176-byte node record, then
//   +176 mesh (ordinal among the mesh entries of types 9 and 21, -1 none)
//   +180 the box's eight corners, 3 f32 each (276 bytes in all)
// and for a LOD instance +276 sixteen mesh ordinals, level x 4 + variant (340 bytes).
// The archive resolves the ordinals after loading (ResolveSceneMeshes). Meshes are
// shared, never owned, by instances. Main thread only.

#include "scene/NotifyRecord.h"
#include "scene/T_NODE.h"

#include <cstdint>
#include <vector>

class ArchivePC;
class Mesh;
class PCMaterial;

constexpr uint32_t MESH_INSTANCE_RECORD_SIZE = 276;
constexpr uint32_t LOD_INSTANCE_RECORD_SIZE = 340;

struct MeshInstanceRecord : NodeRecord {
    Mesh* mesh = nullptr;
    float corners[8][3] = {};
};

struct LodInstanceRecord : MeshInstanceRecord {
    Mesh* table[16] = {};
};

class T_MESHINSTANCE : public T_NODE {
public:
    T_MESHINSTANCE() = default;

    // Draws the enabled children, then the mesh when its box is visible.
    bool Draw() override;
    // The mesh alone, as Draw queues it, none of the children.
    bool DrawOwn() override;
    // Recolours the material of each of the mesh's groups (a vehicle's paint), then
    // passes the colour to the enabled children.
    void ApplyMaterialColour(const TrafficColour* colour, int32_t index) override;
    void SetTextureFrameOffset(int32_t offset) override;
    // Stores the opacity, switching the materials between their own blending and
    // blended when it moves to or from 1.0; then every child.
    void SetAlpha(float alpha) override;
    void AddDrawListener(NotifyOwner* listener) override;
    // Indices outside 0..15 are refused (logged).
    bool SetLightWeight(int32_t index, float weight) override;
    int32_t GetLightCount() override;
    // The enabled children that do not use this node's matrix get local x world.
    bool UpdateChildWorldMatrices() override;
    bool DrawToProjector(Projector* projector) override;
    // The node's reset, opacity 1, no mesh.
    void Reset() override;
    T_INSTANCE* Clone() override { return CloneAs<T_MESHINSTANCE>(); }
    void CopyInto(T_INSTANCE* target) override;

    // CopyInto, then the mesh, opacity, mesh parameter and box corners (not the texture
    // frame offset, the listeners or the light weights).
    virtual void CopyMeshInto(T_INSTANCE* target);

    uint32_t GetRecordSize() const override { return MESH_INSTANCE_RECORD_SIZE; }
    NodeRecord* NewRecord() const override { return new MeshInstanceRecord; }
    void ReadRecord(const uint8_t* bytes, NodeRecord* record) const override;

    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);
    float GetAlpha() const { return m_Alpha; }
    int32_t GetTextureFrameOffset() const { return m_TextureFrameOffset; }
    float GetLightWeight(int32_t index) const { return (index >= 0 && index < 16) ? m_LightWeights[index] : 0.0f; }
    uint32_t GetMeshParameter() const { return m_MeshParameter; }
    void SetMeshParameter(uint32_t value) { m_MeshParameter = value; }
    const NotifyRecord* GetDrawListeners() const { return m_Listeners; }

    // The three lights handed to the renderer for this instance's mesh: indices 0, 1,
    // 2 for a mesh of three lights or fewer, else the largest non-zero weights by the
    // replacement rule; empty places index 0 and weight 0.
    void ChooseLights(uint8_t indices[4], float weights[4]) const;
    // The billboard matrix at the node's world position (upright: the world's y axis).
    void BillboardMatrix(float* out);
    // The materials the mesh's groups draw with here: null when neither this node nor an
    // ancestor holds a material override, else each group's override or its own
    // material, kept in this instance until the next call.
    PCMaterial* const* ResolveGroupMaterials(const Mesh* mesh);

protected:
    MeshInstanceRecord* MeshRecord() const { return static_cast<MeshInstanceRecord*>(m_Record); }
    // Sets the renderer's world matrix for drawing the mesh (billboards, the parent's
    // matrix for nodes that use it).
    void SetDrawMatrix(bool allowBillboard);
    // Queues the mesh: culling, lights, cull order; true when it was queued. `bones`:
    // the bone palette (16 floats a bone) of a skinned mesh.
    bool SubmitMesh(const float* bones = nullptr);

private:
    std::vector<PCMaterial*> m_GroupMaterials;
    float m_Alpha = 1.0f;
    uint32_t m_MeshParameter = 0;
    int32_t m_TextureFrameOffset = 0;
    NotifyRecord* m_Listeners = nullptr; // the first listener only (kept, not freed here)
    NotifyRecord m_OwnListener{};
    float m_LightWeights[16] = {};
};

class T_LODINSTANCE : public T_MESHINSTANCE {
public:
    T_LODINSTANCE() = default;

    // Picks the level by the squared camera distance (at least the instance's and the
    // renderer's minimum), then draws as a mesh instance.
    bool Draw() override;
    void SetLOD(int32_t level) override;
    void SetMinLOD(int32_t level) override;
    void ForceLOD(int32_t level) override;
    void SetMeshVariant(int32_t variant) override;
    // The mesh instance's recolouring for each mesh of the table in turn (null entries
    // and an entry equal to the one before it left out), the children each time.
    void ApplyMaterialColour(const TrafficColour* colour, int32_t index) override;
    // Bytes 0..255: the squares are stored.
    void SetLODDistances(float a, float b, float c) override;
    int32_t GetLODInfo(uint8_t* a, uint8_t* b, uint8_t* c) override;
    bool DrawToProjector(Projector* projector) override;
    void Reset() override;
    T_INSTANCE* Clone() override { return CloneAs<T_LODINSTANCE>(); }
    void CopyInto(T_INSTANCE* target) override;

    // The mesh of (level, variant) becomes the record's mesh; levels or variants
    // outside 0..3 are refused (logged).
    virtual void SelectMesh(int32_t level, int32_t variant);
    virtual void CopyLodInto(T_INSTANCE* target);

    uint32_t GetRecordSize() const override { return LOD_INSTANCE_RECORD_SIZE; }
    NodeRecord* NewRecord() const override { return new LodInstanceRecord; }

    void SetTableMesh(int32_t level, int32_t variant, Mesh* mesh);
    int32_t GetCurrentLOD() const { return m_CurrentLod; }
    int32_t GetSelectedLOD() const { return m_SelectedLod; }
    int32_t GetVariant() const { return m_Variant; }
    int32_t GetMinLOD() const { return m_MinLod; }

private:
    LodInstanceRecord* LodRecord() const { return static_cast<LodInstanceRecord*>(m_Record); }

    int32_t m_SquaredDistances[3] = {253 * 253, 254 * 254, 255 * 255};
    int32_t m_CurrentLod = 0;
    int32_t m_SelectedLod = 0;
    int32_t m_Variant = 0;
    int32_t m_MinLod = 0;
};

// The pass after linking: every mesh and LOD instance's stored mesh ordinals become the
// meshes of the archive's entries of types 9 and 21 (unresolved ones null).
bool ResolveSceneMeshes(ArchivePC* archive);
