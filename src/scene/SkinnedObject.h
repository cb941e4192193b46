#pragma once
// Skinned figures: SkinnedObjectInstance (entry type 33) draws its mesh deformed by a
// palette of bone matrices that its skeleton of BoneNodes (type 39) fills each draw.
//
// Skin record (352 bytes): the 276-byte mesh-instance record, then
//   +276 u32 kept and copied   +280 u32 bone count   +284 bone root (scene ordinal of
//   the skeleton's first bone, -1 none)   +288 the skin's bind matrix (16 f32).
// Bone record (244 bytes): the 176-byte node record, then +176 i32 palette index (-1:
// a bone that deforms nothing) and +180 its inverse bind matrix (16 f32); the
// animation rate (f32) and a quantised track block follow.
//
// A bone keeps its matrix in the skeleton's frame (local x the parent bone's); its
// palette entry is the skin's bind matrix x its inverse bind matrix x that matrix. The
// skin carries no track: its time drives the bones' tracks. Main thread only.

#include "scene/KeyframeMeshInstance.h"

#include <cstdint>

struct QuantisedTracks;

constexpr uint32_t SKIN_RECORD_SIZE = 352;
constexpr uint32_t BONE_RECORD_SIZE = 244;

struct SkinRecord : MeshInstanceRecord {
    uint32_t kept = 0;
    uint32_t boneCount = 0;
    T_INSTANCE* boneRoot = nullptr;
    float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct BoneRecord : NodeRecord {
    int32_t paletteIndex = -1;
    float inverseBind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class SkinnedObjectInstance : public KeyframeMeshInstance {
public:
    // The most bones a skin takes (the palette is allocated from the count).
    static constexpr uint32_t MAX_BONES = 1024;

    ~SkinnedObjectInstance() override;

    // Children, then the palette from the bone root, then the mesh deformed by it.
    bool Draw() override;
    bool DrawToProjector(Projector* projector) override;
    int32_t GetAnimLength() override { return m_AnimLength; }
    bool HasAnim() override { return m_AnimLength > 0; }
    // The time clamped to the length (0 for a length of 0 or less); no track evaluated.
    void SetAnimTime(float time) override;
    // The rate, then the same rate on every enabled child.
    void SetAnimRate(float rate) override;
    bool IsSkinned() override { return true; }
    T_INSTANCE* GetBoneRoot() override;
    // The record (bone counts above MAX_BONES refused), the animated flag, rate 30, an
    // identity palette.
    bool ShareRecord(ChunkCursor* cursor) override;
    void Reset() override;
    // The mesh instance's copy, then the length, the kept word, the bone count, the
    // bind matrix, an identity palette of its own, and as bone root the copy of the
    // source's bone root (null when it was not copied with the tree).
    void CopyInto(T_INSTANCE* target) override;
    T_INSTANCE* Clone() override { return CloneAs<SkinnedObjectInstance>(); }
    void ReleaseRecord() override;

    uint32_t GetRecordSize() const override { return SKIN_RECORD_SIZE; }
    NodeRecord* NewRecord() const override { return new SkinRecord; }
    void ReadRecord(const uint8_t* bytes, NodeRecord* record) const override;

    void SetAnimLength(int32_t length) override { m_AnimLength = length; }
    void SetBoneRoot(T_INSTANCE* root);
    uint32_t GetBoneCount() const;
    // The palette's matrices (bone count x 16 floats), null without bones.
    const float* GetPalette() const { return m_Palette; }
    // Fills the palette from the bone root with the skin's bind matrix.
    void UpdatePalette();
    // Whether every bone index of the mesh's palette records lies below the bone count
    // (a mesh that asks for more bones is drawn undeformed, logged once).
    bool MeshFitsPalette();

private:
    SkinRecord* Skin() const { return static_cast<SkinRecord*>(m_Record); }
    bool AllocatePalette(uint32_t count);
    void FreePalette();

    int32_t m_AnimLength = 0;
    float* m_Palette = nullptr;
    const Mesh* m_CheckedMesh = nullptr; // the mesh MeshFitsPalette last looked at
    bool m_MeshFits = false;
};

class BoneNode : public T_NODE {
public:
    ~BoneNode() override;

    // The bone matrix (local x the parent bone's, or local under a node that is no
    // bone), unless the node uses its parent's matrix; then world = local x parent's.
    void UpdateFromParent() override;
    int32_t GetAnimLength() override;
    int32_t GetOwnAnimLength() override { return GetAnimLength(); }
    // With a quantised block of length above 0 the time (clamped to the length)
    // evaluates it into the local matrix when enabled, the world matrix otherwise. A
    // bone given a float track instead evaluates that the same way.
    void SetAnimTime(float time) override;
    void SetAnimatedTree(bool animated) override;
    bool IsBone() override { return true; }
    void SetAnimObject(void* object) override;
    bool HasAnim() override { return m_Block != nullptr || m_AnimRecord != nullptr; }
    // palette[index] = m x inverse bind x bone matrix when 0 <= index < count, then the
    // children (enabled or not).
    void BuildBonePalette(float* palette, int32_t count, const float* m) override;
    // The record, time 0, the rate and the quantised block after it.
    bool ShareRecord(ChunkCursor* cursor) override;
    void Reset() override;
    // Base, then rate, block, bone matrix, palette index and inverse bind matrix.
    void CopyInto(T_INSTANCE* target) override;
    T_INSTANCE* Clone() override { return CloneAs<BoneNode>(); }

    uint32_t GetRecordSize() const override { return BONE_RECORD_SIZE; }
    NodeRecord* NewRecord() const override { return new BoneRecord; }
    void ReadRecord(const uint8_t* bytes, NodeRecord* record) const override;

    const QuantisedTracks* GetAnimObject() const { return m_Block; }
    const float* GetBoneMatrix() const { return m_BoneMatrix; }
    int32_t GetPaletteIndex() const;

private:
    BoneRecord* Bone() const { return static_cast<BoneRecord*>(m_Record); }

    const QuantisedTracks* m_Block = nullptr;
    QuantisedTracks* m_OwnBlock = nullptr; // decoded from the record, freed with the node
    float m_BoneMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
