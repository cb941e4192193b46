/*
 * Deforms a mesh by a skeleton: animation tracks move the bones' local matrices, parent links turn
 * those into bone matrices, and a draw folds them into one palette that goes out with the mesh.
 * The skin and its bones meet at the bone root in the skin's record, where the BuildBonePalette
 * walk starts, and at the bone count, which bounds what that walk may write. The record has to be
 * read, the palette allocated and the root set before a draw can deform anything. A copied skin
 * gets a palette of its own, while copied bones read the track blocks of their source.
 */
#include "scene/SkinnedObject.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "core/DebugPrint.h"
#include "core/Maths.h"
#include "scene/ChunkCursor.h"
#include "scene/KeyframeNode.h"
#include "scene/Mesh.h"
#include "scene/keyframes/KeyframeTracks.h"
#include "scene/keyframes/QuantisedTracks.h"

#include <cstring>
#include <new>

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// ModifyFlags takes the bits to clear first and the bits to set second. NODE_ANIMATED is in this
// mask and is also passed as the bit to set, so of these four a skin keeps just that one.
constexpr uint32_t kClearedAnimFlags = NODE_KEYFRAMED | NODE_ANIMATED | NODE_DRIVEN_BY_PARENT | NODE_NOT_TAKING_PART;

T_INSTANCE* NextSkinnedInstance(T_INSTANCE* n) { return AsNode(n)->GetNext(); }

// Element i comes from byte 4 * i, so the translation in elements 12 to 14 is read from bytes 48
// to 59. The caller must have 64 bytes there.
void ReadMatrix(const uint8_t* bytes, float* out) {
    for (int i = 0; i < 16; ++i) {
        out[i] = ReadLEFloat(bytes + 4 * i);
    }
}

// Whether `node` lies in the subtree under `top` (`top` itself included).
bool IsUnder(T_INSTANCE* node, T_INSTANCE* top) {
    // Climbs towards the root, so the cost is the node's depth and not the size of the tree. A
    // null node gives false.
    for (T_INSTANCE* n = node; n != nullptr; n = n->GetParent()) {
        if (n == top) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---- SkinnedObjectInstance -------------------------------------------------------------------

SkinnedObjectInstance::~SkinnedObjectInstance() { FreePalette(); }

void SkinnedObjectInstance::ReadRecord(const uint8_t* bytes, NodeRecord* record) const {
    T_MESHINSTANCE::ReadRecord(bytes, record);
    SkinRecord* r = static_cast<SkinRecord*>(record);
    // Bytes 284 to 287 are passed over: they hold an ordinal, which is no pointer until the scene
    // is linked. The bind matrix ends at 288 + 64 = 352, the end of the record.
    r->kept = ReadLE32(bytes + 276);
    r->boneCount = ReadLE32(bytes + 280);
    r->boneRoot = nullptr; // resolved after linking
    ReadMatrix(bytes + 288, r->bind);
}

// The old palette goes first, so after a failure m_Palette is null and GetBoneCount reports 0
// whatever the record says. A count of 0 succeeds without a palette. The identity fill gives
// defined contents to a skin drawn before its bone root is set.
bool SkinnedObjectInstance::AllocatePalette(uint32_t count) {
    FreePalette();
    if (count == 0) {
        return true;
    }
    m_Palette = new (std::nothrow) float[static_cast<size_t>(count) * 16];
    if (m_Palette == nullptr) {
        DebugPrint("ERROR: no memory for a bone palette of %u bones\n", count);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        memcpy(m_Palette + 16 * static_cast<size_t>(i), kIdentity, sizeof kIdentity);
    }
    return true;
}

void SkinnedObjectInstance::FreePalette() {
    delete[] m_Palette;
    m_Palette = nullptr;
}

bool SkinnedObjectInstance::ShareRecord(ChunkCursor* cursor) {
    if (!T_MESHINSTANCE::ShareRecord(cursor)) {
        return false;
    }
    // Tested before the allocation because the count comes straight from the record. At the limit
    // the palette takes 1024 x 64 = 65536 bytes.
    if (Skin()->boneCount > MAX_BONES) {
        DebugPrint("ERROR: skin \"%s\" has %u bones, at most %u are taken\n", GetName() ? GetName() : "",
                   Skin()->boneCount, MAX_BONES);
        return false;
    }
    ModifyFlags(kClearedAnimFlags, NODE_ANIMATED);
    m_AnimRate = 30.0f;
    m_AnimRecord = nullptr;
    m_AnimTime = 0.0f;
    return AllocatePalette(Skin()->boneCount);
}

void SkinnedObjectInstance::Reset() {
    KeyframeMeshInstance::Reset();
    m_AnimLength = 0;
    // The count is zeroed along with the palette it describes. Forgetting the checked mesh below
    // makes MeshFitsPalette look again even if the same mesh comes back.
    if (Skin()) {
        Skin()->boneRoot = nullptr;
        Skin()->boneCount = 0;
    }
    FreePalette();
    m_CheckedMesh = nullptr;
}

void SkinnedObjectInstance::ReleaseRecord() {
    FreePalette();
    KeyframeMeshInstance::ReleaseRecord();
}

void SkinnedObjectInstance::CopyInto(T_INSTANCE* target) {
    KeyframeMeshInstance::CopyInto(target);
    SkinnedObjectInstance* copy = static_cast<SkinnedObjectInstance*>(target);
    if (copy == nullptr || copy->Skin() == nullptr || Skin() == nullptr) {
        return;
    }
    copy->m_AnimLength = m_AnimLength;
    copy->Skin()->kept = Skin()->kept;
    copy->Skin()->boneCount = Skin()->boneCount;
    memcpy(copy->Skin()->bind, Skin()->bind, sizeof Skin()->bind);
    // Copying the tree cloned the bone root too, and the newest copy of a node is
    // chained first from its record: that is this copy's bone root when it lies in the
    // copied tree.
    T_INSTANCE* root = Skin()->boneRoot;
    T_INSTANCE* copied = (root && AsNode(root)->GetRecord()) ? AsNode(root)->GetRecord()->copies : nullptr;
    // A skin copied without its bones can find a bone of some earlier copy at the head of the
    // chain. IsUnder rejects it, as it would deform this copy by another figure's pose.
    copy->Skin()->boneRoot = (copied && IsUnder(copied, copy)) ? copied : nullptr;
    if (root != nullptr && copy->Skin()->boneRoot == nullptr) {
        DebugPrint("WARNING: the copy of skin \"%s\" has no bone root: it was not copied with the tree\n",
                   GetName() ? GetName() : "");
    }
    // If this fails, the copy counts as having 0 bones and its mesh is submitted without a
    // palette.
    copy->AllocatePalette(Skin()->boneCount);
    copy->ModifyFlags(kClearedAnimFlags, NODE_ANIMATED);
}

T_INSTANCE* SkinnedObjectInstance::GetBoneRoot() { return Skin() ? Skin()->boneRoot : nullptr; }

void SkinnedObjectInstance::SetBoneRoot(T_INSTANCE* root) {
    if (Skin()) {
        Skin()->boneRoot = root;
    }
}

uint32_t SkinnedObjectInstance::GetBoneCount() const { return (Skin() && m_Palette) ? Skin()->boneCount : 0; }

void SkinnedObjectInstance::SetAnimTime(float time) {
    const float length = static_cast<float>(m_AnimLength);
    // With a length of 40, a time of 55 becomes 40 and a time of 12 stays 12.
    m_AnimTime = m_AnimLength <= 0 ? 0.0f : time >= length ? length : time;
}

void SkinnedObjectInstance::SetAnimRate(float rate) {
    m_AnimRate = rate;
    for (T_INSTANCE* c = GetFirstChild(); c; c = NextSkinnedInstance(c)) {
        if (c->IsEnabled()) {
            c->SetAnimRate(rate);
        }
    }
}

void SkinnedObjectInstance::UpdatePalette() {
    T_INSTANCE* root = GetBoneRoot();
    // Without a root the palette keeps its last contents, which are the identity matrices if no
    // update has filled it yet.
    if (root != nullptr && m_Palette != nullptr) {
        AsNode(root)->BuildBonePalette(m_Palette, static_cast<int32_t>(GetBoneCount()), Skin()->bind);
    }
}

bool SkinnedObjectInstance::MeshFitsPalette() {
    const Mesh* mesh = GetMesh();
    // This is asked in every draw that has a mesh, so the walk over the groups is done once and
    // its answer kept until the mesh pointer changes.
    if (mesh == m_CheckedMesh) {
        return m_MeshFits;
    }
    m_CheckedMesh = mesh;
    m_MeshFits = true;
    const uint32_t count = GetBoneCount();
    for (uint32_t g = 0; mesh && g < mesh->groupCount && m_MeshFits; ++g) {
        const MeshPrimitiveGroup& group = mesh->groups[g];
        for (uint32_t r = 0; group.drawRecords && r < group.drawRecordCount; ++r) {
            const MeshDrawRecord* record = group.drawRecords[r];
            if (record == nullptr || record->type != MESH_DRAW_BONE_PALETTE || record->bones == nullptr) {
                continue;
            }
            // In a bone palette record startIndex is used as the number of entries in bones. With
            // 20 bones an entry of 19 passes, and an entry of 20 fails the whole mesh.
            for (uint32_t i = 0; i < record->startIndex; ++i) {
                if (record->bones[i] >= count) {
                    m_MeshFits = false;
                }
            }
        }
    }
    if (!m_MeshFits) {
        DebugPrint("ERROR: skin \"%s\": its mesh asks for bones past its %u; it is drawn undeformed\n",
                   GetName() ? GetName() : "", count);
    }
    return m_MeshFits;
}

bool SkinnedObjectInstance::Draw() {
    // Turning the children off also stops the skin's own mesh.
    if (!GetDrawChildren()) {
        return false;
    }
    // Children go before the palette, so a bone matrix that changes while they draw is already in
    // the palette of this draw.
    for (T_INSTANCE* c = GetFirstChild(); c; c = NextSkinnedInstance(c)) {
        if (c->IsEnabled()) {
            c->Draw();
        }
    }
    UpdatePalette();
    SetDrawMatrix(false);
    if (GetMesh() != nullptr) {
        // Passing null for a mesh that does not fit keeps its bone indices from reaching past the
        // end of m_Palette.
        SubmitMesh(MeshFitsPalette() ? m_Palette : nullptr);
    }
    return true;
}

bool SkinnedObjectInstance::DrawToProjector(Projector* projector) {
    if (!GetDrawChildren()) {
        return false;
    }
    for (T_INSTANCE* c = GetFirstChild(); c; c = NextSkinnedInstance(c)) {
        if (c->IsEnabled()) {
            // A child with a matrix of its own gets its world rebuilt as local x the skin's world,
            // so this path does not depend on an earlier Draw having placed it.
            if (!AsNode(c)->UsesParentMatrix()) {
                float local[16], world[16], product[16];
                AsNode(c)->GetLocal(local);
                GetWorld(world);
                g_MatrixMultiply(local, world, product);
                AsNode(c)->SetWorld(product);
            }
            AsNode(c)->DrawToProjector(projector);
        }
    }
    if (Mesh* mesh = GetMesh()) {
        UpdatePalette();
        SetDrawMatrix(false);
        const float depths[2] = {0.0f, 0.0f};
        // The palette is 16 consecutive floats per bone, the layout of an array of D3DMATRIX,
        // which is what the cast relies on.
        const D3DMATRIX* bones = MeshFitsPalette() ? reinterpret_cast<const D3DMATRIX*>(m_Palette) : nullptr;
        GameRendererImpl::getInstance()->addRenderItem(projector, mesh, GetDrawListeners(), MeshRecord()->corners,
                                                       depths, 0x3F800000u /* opacity 1.0 */, 0, bones, 0, 0,
                                                       static_cast<uint32_t>(GetTextureFrameOffset()));
    }
    return true;
}

// ---- BoneNode --------------------------------------------------------------------------------

BoneNode::~BoneNode() { FreeQuantisedTracks(m_OwnBlock); }

void BoneNode::ReadRecord(const uint8_t* bytes, NodeRecord* record) const {
    DecodeNodeRecord(bytes, record);
    BoneRecord* r = static_cast<BoneRecord*>(record);
    r->paletteIndex = ReadLES32(bytes + 176);
    ReadMatrix(bytes + 180, r->inverseBind);
}

// Without a record this gives -1, the value of a bone that deforms nothing, so BuildBonePalette
// can use Bone() once the index has passed its range test.
int32_t BoneNode::GetPaletteIndex() const { return Bone() ? Bone()->paletteIndex : -1; }

bool BoneNode::ShareRecord(ChunkCursor* cursor) {
    if (!T_NODE::ShareRecord(cursor)) {
        return false;
    }
    m_AnimTime = 0.0f;
    QuantisedTracks* block = nullptr;
    // The track data follows the record, so the base has to take the record from the cursor first.
    // The old block is freed after the new one has loaded; a failed load leaves it in place.
    if (!LoadQuantisedTracks(this, cursor, &block)) {
        return false;
    }
    FreeQuantisedTracks(m_OwnBlock);
    m_OwnBlock = block;
    m_Block = block;
    return true;
}

void BoneNode::Reset() {
    T_NODE::Reset();
    // Drops the pointer without freeing: m_OwnBlock lives on until the next ShareRecord or the
    // destructor, as copies made by CopyInto may be reading it.
    m_Block = nullptr;
    memcpy(m_BoneMatrix, kIdentity, sizeof kIdentity);
}

void BoneNode::CopyInto(T_INSTANCE* target) {
    T_NODE::CopyInto(target);
    BoneNode* copy = static_cast<BoneNode*>(target);
    if (copy == nullptr || copy->Bone() == nullptr || Bone() == nullptr) {
        return;
    }
    copy->m_AnimRate = m_AnimRate;
    // The copy borrows the block and does not get it as m_OwnBlock, so the tracks are freed once,
    // by the node that decoded them. They must outlive the copies that read them.
    copy->m_Block = m_Block;
    copy->m_AnimRecord = m_AnimRecord;
    memcpy(copy->m_BoneMatrix, m_BoneMatrix, sizeof m_BoneMatrix);
    copy->Bone()->paletteIndex = Bone()->paletteIndex;
    memcpy(copy->Bone()->inverseBind, Bone()->inverseBind, sizeof Bone()->inverseBind);
}

// Reads the parent's matrices, so parents have to be updated before their children. Without
// rotation, a bone at (0,1,0) under a skin standing at (10,0,0) has the bone matrix translation
// (0,1,0); its child at local (0,2,0) gets (0,3,0), and (10,3,0) in the world.
void BoneNode::UpdateFromParent() {
    if (m_Record == nullptr || UsesParentMatrix()) {
        return;
    }
    T_INSTANCE* parent = GetParent();
    if (parent != nullptr && parent->IsBone()) {
        g_MatrixMultiply(m_Record->local, static_cast<BoneNode*>(parent)->m_BoneMatrix, m_BoneMatrix);
    } else {
        memcpy(m_BoneMatrix, m_Record->local, sizeof m_BoneMatrix);
    }
    NodeRecord* parentRecord = parent ? AsNode(parent)->GetRecord() : nullptr;
    if (parentRecord != nullptr) {
        g_MatrixMultiply(m_Record->local, parentRecord->world, m_Record->world);
    }
}

int32_t BoneNode::GetAnimLength() { return m_Block ? m_Block->length : T_INSTANCE::GetAnimLength(); }

void BoneNode::SetAnimTime(float time) {
    if (m_Block == nullptr || m_Block->length <= 0) {
        SetKeyframedAnimTime(this, time); // a float track, if one was bound
        return;
    }
    if (m_Record == nullptr) {
        return;
    }
    const float length = static_cast<float>(m_Block->length);
    m_AnimTime = time >= length ? length : time;
    EvaluateQuantisedTracks(IsEnabled() ? m_Record->local : m_Record->world, m_Block, m_AnimTime);
}

void BoneNode::SetAnimatedTree(bool animated) {
    if (m_Block != nullptr && m_Block->length > 0) {
        if (animated) {
            ModifyFlags(0, NODE_ANIMATED);
            T_INSTANCE* parent = GetParent();
            // The parent's flags are read as they stand now, so the skin must already be animated
            // when its bones are told, or they are not marked as driven by it.
            if (IsEnabled() && parent != nullptr && parent->IsSkinned() &&
                (AsNode(parent)->GetFlags() & NODE_ANIMATED)) {
                ModifyFlags(0, NODE_DRIVEN_BY_PARENT);
            }
        } else {
            ModifyFlags(NODE_ANIMATED | NODE_DRIVEN_BY_PARENT, 0);
        }
    }
    T_INSTANCE::SetAnimatedTree(animated);
}

// The pointer is borrowed and must really be a QuantisedTracks. The node's own block is neither
// freed nor replaced.
void BoneNode::SetAnimObject(void* object) { m_Block = static_cast<const QuantisedTracks*>(object); }

void BoneNode::BuildBonePalette(float* palette, int32_t count, const float* m) {
    const int32_t index = GetPaletteIndex();
    if (index >= 0 && index < count && palette != nullptr) {
        float product[16];
        // Vectors are rows here, so the leftmost matrix acts first: the bind matrix m, then the
        // inverse bind into the bone's space, then the bone's current pose. Index 3 writes floats
        // 48 to 63.
        g_MatrixMultiply(m, Bone()->inverseBind, product);
        g_MatrixMultiply(product, m_BoneMatrix, palette + 16 * static_cast<size_t>(index));
    }
    // Children are visited even when this bone wrote nothing, since a bone without a palette entry
    // can still carry bones that have one.
    for (T_INSTANCE* c = GetFirstChild(); c; c = NextSkinnedInstance(c)) {
        AsNode(c)->BuildBonePalette(palette, count, m);
    }
}
