/*
 * Turns a node that holds a mesh into renderer submissions and picks the mesh that a node with
 * several levels of detail shows. ReadRecord decodes an archive record with an empty mesh pointer,
 * and ResolveSceneMeshes fills it after loading. T_MESHINSTANCE::Draw sends the children first,
 * then sets the world matrix and submits the record's mesh; T_LODINSTANCE::Draw swaps that mesh by
 * camera distance and continues on the same path. Draw takes world matrices as they stand, so they
 * must be updated beforehand, while DrawToProjector refreshes the children's itself. Blend modes
 * and paint are set on the mesh's materials, not on the instance.
 */
#include "scene/T_MESHINSTANCE.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "scene/ChunkCursor.h"
#include "scene/Mesh.h"
#include "scene/PCMaterial.h"
#include "scene/materials/MaterialElement.h"
#include "vehicle/TrafficColours.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kMeshTypeA = 9;
constexpr uint8_t kMeshTypeB = 21;
constexpr uint8_t kMeshInstanceType = 29;
constexpr uint8_t kLodInstanceType = 30;

T_INSTANCE* NextMeshInstance(T_INSTANCE* n) { return AsNode(n)->GetNext(); }

// Switches every group's material between its own blending (-1) and blended (2).
void SwitchBlending(Mesh* mesh, int32_t mode) {
    if (mesh == nullptr) {
        return;
    }
    for (uint32_t g = 0; g < mesh->groupCount; ++g) {
        PCMaterial* material = mesh->groups[g].material;
        if (material == nullptr) {
            continue;
        }
        // A first layer follows the switch only if it was authored with -1; one authored with a
        // definite mode keeps it. The material's own mode is set in either case.
        if (MaterialElement* first = material->FirstLayer()) {
            if (first->GetAuthoredBlendMode() == -1) {
                first->SetBlendMode(mode);
            }
        }
        material->SetBlendMode(mode);
    }
}

// The renderer takes the opacity as the raw 32 bits of the float, so 1.0f is passed as 0x3F800000
// and not as the integer 1.
uint32_t FloatBits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace

// ---- The record ------------------------------------------------------------------------------

void T_MESHINSTANCE::ReadRecord(const uint8_t* bytes, NodeRecord* record) const {
    DecodeNodeRecord(bytes, record);
    // The downcast relies on the record coming from this class's NewRecord or a subclass's; a
    // plain NodeRecord has no room for the mesh and corners.
    MeshInstanceRecord* r = static_cast<MeshInstanceRecord*>(record);
    // The bytes hold an ordinal here, which can't be turned into a pointer until the archive's
    // meshes are known; ResolveSceneMeshes reads it again from the raw record.
    r->mesh = nullptr;
    for (int c = 0; c < 8; ++c) {
        for (int i = 0; i < 3; ++i) {
            // Corner c starts at 180 + 12 * c. The last float, z of corner 7, is at 180 + 84 + 8 =
            // 272 and ends exactly at the record size of 276.
            r->corners[c][i] = ReadLEFloat(bytes + 180 + 12 * c + 4 * i);
        }
    }
}

Mesh* T_MESHINSTANCE::GetMesh() const { return MeshRecord() ? MeshRecord()->mesh : nullptr; }

void T_MESHINSTANCE::SetMesh(Mesh* mesh) {
    if (MeshRecord()) {
        MeshRecord()->mesh = mesh;
    }
}

void T_MESHINSTANCE::Reset() {
    // The base clears the flags and links. The corners, light weights, texture frame offset and
    // listener are not touched by either step.
    T_NODE::Reset();
    m_Alpha = 1.0f;
    SetMesh(nullptr);
}

void T_MESHINSTANCE::CopyInto(T_INSTANCE* target) { CopyMeshInto(target); }

void T_MESHINSTANCE::CopyMeshInto(T_INSTANCE* target) {
    // The qualified call matters: CopyInto is virtual and leads back here, so an unqualified call
    // would recurse without end.
    T_NODE::CopyInto(target);
    T_MESHINSTANCE* copy = static_cast<T_MESHINSTANCE*>(target);
    if (copy == nullptr || copy->MeshRecord() == nullptr || MeshRecord() == nullptr) {
        return;
    }
    // The pointer is shared, not cloned, so both instances draw the same mesh with the same
    // materials.
    copy->MeshRecord()->mesh = MeshRecord()->mesh;
    memcpy(copy->MeshRecord()->corners, MeshRecord()->corners, sizeof MeshRecord()->corners);
    // Assigned directly and not through SetAlpha, which would touch the shared materials and
    // overwrite the opacities the copied children brought along.
    copy->m_Alpha = m_Alpha;
    copy->m_MeshParameter = m_MeshParameter;
}

// ---- Per-instance state ----------------------------------------------------------------------

namespace {

// The paint goes to the materials of the mesh's groups.
void RecolourMesh(const Mesh* mesh, const TrafficColour* colour, int32_t index) {
    if (mesh == nullptr || colour == nullptr) return;
    for (uint32_t g = 0; g < mesh->groupCount; ++g) {
        if (PCMaterial* material = mesh->groups[g].material) material->Recolour(colour->words, index);
    }
}

} // namespace

void T_MESHINSTANCE::ApplyMaterialColour(const TrafficColour* colour, int32_t index) {
    RecolourMesh(GetMesh(), colour, index);
    T_INSTANCE::ApplyMaterialColour(colour, index);
}

void T_LODINSTANCE::ApplyMaterialColour(const TrafficColour* colour, int32_t index) {
    const Mesh* previous = nullptr;
    for (const Mesh* mesh : LodRecord()->table) {
        // Only the last non-null entry is remembered. A table of A, A, null, A, B, A therefore
        // recolours A, B and A again: three rounds, each with one pass to the children.
        if (mesh == nullptr || mesh == previous) continue;
        previous = mesh;
        RecolourMesh(mesh, colour, index);
        T_INSTANCE::ApplyMaterialColour(colour, index);
    }
}

void T_MESHINSTANCE::SetTextureFrameOffset(int32_t offset) {
    m_TextureFrameOffset = offset;
    T_INSTANCE::SetTextureFrameOffset(offset);
}

void T_MESHINSTANCE::SetAlpha(float alpha) {
    // The materials are switched only when the opacity crosses 1.0. Going 1.0, 0.5, 0.3, 1.0 sets
    // mode 2 at the first step, nothing at the second and -1 at the third. The old m_Alpha is
    // needed for this test, so it is stored afterwards.
    if (alpha == 1.0f && m_Alpha != 1.0f) {
        SwitchBlending(GetMesh(), -1);
    } else if (alpha != 1.0f && m_Alpha == 1.0f) {
        SwitchBlending(GetMesh(), 2);
    }
    m_Alpha = alpha;
    // Disabled children get the opacity too, unlike in the drawing loops, so they already match if
    // they are enabled later.
    for (T_INSTANCE* c = GetFirstChild(); c; c = NextMeshInstance(c)) {
        c->SetAlpha(alpha);
    }
}

void T_MESHINSTANCE::AddDrawListener(NotifyOwner* listener) {
    // The renderer tells the first listener only; one record per instance.
    m_OwnListener.count = 1;
    m_OwnListener.owner = listener;
    // The pointer leads into this object, so it is good for as long as the instance lives and must
    // not be copied to another one. A new listener replaces the former one, and null removes it.
    m_Listeners = listener ? &m_OwnListener : nullptr;
}

bool T_MESHINSTANCE::SetLightWeight(int32_t index, float weight) {
    if (index < 0 || index >= 16) {
        DebugPrint("WARNING: SetLightWeight: light %d is not one of the 16\n", index);
        return false;
    }
    m_LightWeights[index] = weight;
    return true;
}

// The light weights reach the renderer as morph weights, so the number of lights is the mesh's
// number of morph targets.
int32_t T_MESHINSTANCE::GetLightCount() {
    Mesh* mesh = GetMesh();
    return mesh ? static_cast<int32_t>(mesh->morphTargetCount) : 0;
}

void T_MESHINSTANCE::ChooseLights(uint8_t indices[4], float weights[4]) const {
    // All four places are cleared first. The code below fills at most three, so the fourth stays
    // at index 0 and weight 0.
    for (int i = 0; i < 4; ++i) {
        indices[i] = 0;
        weights[i] = 0.0f;
    }
    Mesh* mesh = GetMesh();
    // Three targets or fewer need no choice: place i takes light i, even when its weight is zero.
    // An instance without a mesh gets the same answer.
    if (mesh == nullptr || mesh->morphTargetCount <= 3) {
        for (int i = 0; i < 3; ++i) {
            indices[i] = static_cast<uint8_t>(i);
            weights[i] = m_LightWeights[i];
        }
        return;
    }
    int kept = 0;
    for (int i = 0; i < 16; ++i) {
        const float w = m_LightWeights[i];
        if (w == 0.0f) {
            continue;
        }
        if (kept < 3) {
            indices[kept] = static_cast<uint8_t>(i);
            weights[kept] = w;
            ++kept;
            continue;
        }
        // The first place with a smaller weight is replaced, which need not be the smallest one:
        // 0.5, 0.2, 0.9 followed by 0.6 becomes 0.6, 0.2, 0.9. On equal weights the earlier light
        // stays.
        for (int k = 0; k < 3; ++k) {
            if (weights[k] < w) {
                indices[k] = static_cast<uint8_t>(i);
                weights[k] = w;
                break;
            }
        }
    }
}

bool T_MESHINSTANCE::UpdateChildWorldMatrices() {
    if (!GetDrawChildren()) {
        return false;
    }
    // Goes down one level, because UpdateFromParent does not descend. It multiplies by this node's
    // world matrix, which must be current before the call.
    for (T_INSTANCE* c = GetFirstChild(); c; c = NextMeshInstance(c)) {
        if (c->IsEnabled() && !AsNode(c)->UsesParentMatrix()) {
            AsNode(c)->UpdateFromParent();
        }
    }
    return true;
}

// ---- Drawing ---------------------------------------------------------------------------------

void T_MESHINSTANCE::BillboardMatrix(float* out) {
    const float* w = m_Record->world;
    const Vec3 p{w[12], w[13], w[14]};
    const float* camera = GrGetCameraPosition();
    // The matrix's third row: the unit direction from the camera to the node. The node's own
    // rotation and scale don't enter the result; only its position is used.
    const Vec3 f = (p - Vec3{camera[0], camera[1], camera[2]}).Normalised();
    Vec3 up{0.0f, 1.0f, 0.0f};
    if (!(GetFlags() & NODE_UPRIGHT_BILLBOARD)) {
        const D3DMATRIX& view = GameRendererImpl::getInstance()->viewMatrix();
        // The second column of the view matrix is the camera's up axis in world space, so the
        // billboard also tilts and rolls with the camera.
        up = Vec3{view.m[0][1], view.m[1][1], view.m[2][1]};
    }
    // With the camera at the origin and the node at (0, 0, 10), f is (0, 0, 1), an upright
    // billboard's up is (0, 1, 0) and r comes out as (1, 0, 0): no rotation.
    const Vec3 r = up.Cross(f).Normalised();
    const float m[16] = {r.x, r.y, r.z, 0, up.x, up.y, up.z, 0, f.x, f.y, f.z, 0, p.x, p.y, p.z, 1};
    memcpy(out, m, sizeof m);
}

void T_MESHINSTANCE::SetDrawMatrix(bool allowBillboard) {
    float m[16];
    const uint32_t flags = GetFlags();
    // The billboard test comes first, so a billboard that also uses its parent's matrix still
    // faces the camera, at the position in its own world matrix.
    if (allowBillboard && (flags & (NODE_BILLBOARD | NODE_UPRIGHT_BILLBOARD))) {
        BillboardMatrix(m);
    } else if ((flags & NODE_USES_PARENT_MATRIX) && GetParent() != nullptr) {
        // UpdateFromParent leaves such a node's own world matrix alone, so the parent's has to be
        // read instead.
        GetParent()->GetWorldMatrix(m);
    } else {
        GetWorldMatrix(m);
    }
    D3DMATRIX world;
    memcpy(world.m, m, sizeof m);
    GrSetWorldMatrix(world);
}

// Needs a mesh and the world matrix in place: Draw and DrawOwn check the one and call
// SetDrawMatrix for the other before coming here.
bool T_MESHINSTANCE::SubmitMesh(const float* bones) {
    Mesh* mesh = GetMesh();
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    float depths[2] = {0.0f, 0.0f};
    uint32_t clip = 0;
    // Besides deciding visibility, the test fills in the depths and clip bits that go with the
    // submission. A culled mesh leaves before the morph state or cull mode is changed.
    if (!renderer->isBoxVisible(MeshRecord()->corners, depths, &clip, GetFlags())) {
        return false;
    }
    if (mesh->morphTargetCount != 0) {
        uint8_t indices[4];
        float weights[4];
        ChooseLights(indices, weights);
        renderer->setMorphState(indices, weights);
    }
    const int32_t cull = renderer->cullMode();
    if (GetFlags() & NODE_MIRRORED) {
        // Mirroring reverses the winding of the triangles, so modes 2 and 3 trade places. With any
        // other mode there is no side to swap and it stays.
        renderer->setCullMode(cull == 2 ? 3 : cull == 3 ? 2 : cull);
    }
    renderer->submitMesh(mesh, m_Listeners, MeshRecord()->corners, depths, FloatBits(m_Alpha), clip != 0 ? 1 : 0,
                         reinterpret_cast<const D3DMATRIX*>(bones), 0, this, static_cast<uint32_t>(m_TextureFrameOffset),
                         ResolveGroupMaterials(mesh));
    // Put back for the next instance, which reads the renderer's current mode as its starting
    // point.
    renderer->setCullMode(cull);
    return true;
}

PCMaterial* const* T_MESHINSTANCE::ResolveGroupMaterials(const Mesh* mesh) {
    if (mesh == nullptr || mesh->groups == nullptr || mesh->groupCount == 0 || !HasMaterialOverrides()) {
        return nullptr;
    }
    // The array is a member, not a local, because the renderer is handed a pointer to it. The
    // pointer holds until the next call or the end of this instance.
    m_GroupMaterials.resize(mesh->groupCount);
    for (uint32_t g = 0; g < mesh->groupCount; ++g) {
        PCMaterial* own = mesh->groups[g].material;
        PCMaterial* copy = own ? FindMaterialOverride(own) : nullptr;
        // A group without a material keeps its null entry, so the array's indices stay equal to
        // the group indices.
        m_GroupMaterials[g] = copy ? copy : own;
    }
    return m_GroupMaterials.data();
}

bool T_MESHINSTANCE::Draw() {
    // Despite its name the flag governs the whole node: when it is off, the node's own mesh is not
    // drawn either.
    if (!GetDrawChildren()) {
        return false;
    }
    for (T_INSTANCE* c = GetFirstChild(); c; c = NextMeshInstance(c)) {
        if (c->IsEnabled()) {
            c->Draw();
        }
    }
    if (GetMesh() == nullptr) {
        return true;
    }
    // Has to follow the children's drawing, since each mesh child sets the renderer's world matrix
    // to its own.
    SetDrawMatrix(true);
    SubmitMesh();
    return true;
}

bool T_MESHINSTANCE::DrawOwn() {
    // A missing mesh gives false here, whereas Draw returns true for it because the children have
    // still been drawn.
    if (!GetDrawChildren() || GetMesh() == nullptr) {
        return false;
    }
    SetDrawMatrix(true);
    SubmitMesh();
    return true;
}

bool T_MESHINSTANCE::DrawToProjector(Projector* projector) {
    if (!GetDrawChildren()) {
        return false;
    }
    for (T_INSTANCE* c = GetFirstChild(); c; c = NextMeshInstance(c)) {
        if (c->IsEnabled()) {
            if (!AsNode(c)->UsesParentMatrix()) {
                // The children's world matrices are refreshed on the way down, parent before
                // child, so this pass does not depend on an earlier update of them.
                AsNode(c)->UpdateFromParent();
            }
            AsNode(c)->DrawToProjector(projector);
        }
    }
    // Queued without the box test, the choice of lights, the cull swap or the material overrides
    // of SubmitMesh; depths and clip flag are passed as zero.
    if (Mesh* mesh = GetMesh()) {
        SetDrawMatrix(true);
        const float depths[2] = {0.0f, 0.0f};
        GameRendererImpl::getInstance()->addRenderItem(projector, mesh, m_Listeners, MeshRecord()->corners, depths,
                                                       FloatBits(m_Alpha), 0, nullptr, 0, 0,
                                                       static_cast<uint32_t>(m_TextureFrameOffset));
    }
    return true;
}

// ---- T_LODINSTANCE ---------------------------------------------------------------------------

void T_LODINSTANCE::Reset() {
    T_MESHINSTANCE::Reset();
    m_SelectedLod = 0;
    m_Variant = 0;
    if (LodRecord()) {
        memset(LodRecord()->table, 0, sizeof LodRecord()->table);
    }
    // No squared distance is below 0, so Draw picks level 3 until SetLODDistances has been called.
    m_SquaredDistances[0] = m_SquaredDistances[1] = m_SquaredDistances[2] = 0;
    // -1 differs from the levels 0 to 3, so the next Draw is bound to select a mesh from the
    // table.
    m_CurrentLod = -1;
}

void T_LODINSTANCE::SetTableMesh(int32_t level, int32_t variant, Mesh* mesh) {
    if (LodRecord() && level >= 0 && level < 4 && variant >= 0 && variant < 4) {
        // Four variants per level: level 2, variant 1 is entry 9. Indices out of range are ignored
        // without a message, unlike in SelectMesh.
        LodRecord()->table[level * 4 + variant] = mesh;
    }
}

void T_LODINSTANCE::SelectMesh(int32_t level, int32_t variant) {
    if (level < 0 || level > 3 || variant < 0 || variant > 3) {
        DebugPrint("WARNING: SelectMesh: level %d, variant %d outside 0..3\n", level, variant);
        return;
    }
    if (LodRecord()) {
        // The entry may be null; the instance then draws its children but no mesh at this level.
        LodRecord()->mesh = LodRecord()->table[level * 4 + variant];
    }
    m_SelectedLod = level;
    m_Variant = variant;
}

void T_LODINSTANCE::SetLOD(int32_t level) {
    m_CurrentLod = level;
    SelectMesh(level, m_Variant);
}

// Keeps the level and swaps the mesh at once; waiting for Draw would not do, as it selects again
// only when the level changes.
void T_LODINSTANCE::SetMeshVariant(int32_t variant) { SelectMesh(m_SelectedLod, variant); }

void T_LODINSTANCE::SetMinLOD(int32_t level) {
    // Takes effect at the next Draw. The level found there is at least 0, so a minimum of 0 or
    // less restricts nothing.
    m_MinLod = level;
    for (T_INSTANCE* c = GetFirstChild(); c; c = NextMeshInstance(c)) {
        c->SetMinLOD(level);
    }
    if (T_INSTANCE* attached = GetAttached()) {
        attached->SetMinLOD(level);
    }
}

void T_LODINSTANCE::ForceLOD(int32_t level) {
    for (T_INSTANCE* c = GetFirstChild(); c; c = NextMeshInstance(c)) {
        c->ForceLOD(level);
    }
    if (T_INSTANCE* attached = GetAttached()) {
        attached->ForceLOD(level);
    }
    if (level < 0) {
        // Clearing the flag leaves the selected mesh in place; Draw replaces it once the level by
        // distance differs.
        ModifyFlags(NODE_LOD_FORCED, 0);
    } else {
        ModifyFlags(0, NODE_LOD_FORCED);
        SetLOD(level);
    }
}

void T_LODINSTANCE::SetLODDistances(float a, float b, float c) {
    const float values[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const float v = values[i] < 0.0f ? 0.0f : values[i] > 255.0f ? 255.0f : values[i];
        // Clamped, cut to a whole number, then squared: 20.7 becomes 20 and is stored as 400,
        // while 300 becomes 255 and is stored as 65025.
        const int32_t byte = static_cast<int32_t>(v);
        m_SquaredDistances[i] = byte * byte;
    }
    for (T_INSTANCE* child = GetFirstChild(); child; child = NextMeshInstance(child)) {
        // The children get the values as passed in; each LOD instance does its own clamping.
        child->SetLODDistances(a, b, c);
    }
    if (T_INSTANCE* attached = GetAttached()) {
        attached->SetLODDistances(a, b, c);
    }
}

int32_t T_LODINSTANCE::GetLODInfo(uint8_t* a, uint8_t* b, uint8_t* c) {
    uint8_t* outputs[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        if (outputs[i]) {
            *outputs[i] = static_cast<uint8_t>(static_cast<int32_t>(std::sqrt(static_cast<float>(m_SquaredDistances[i]))));
        }
    }
    // The cast makes the result a byte, so the -1 left by Reset is reported as 255.
    return static_cast<uint8_t>(m_CurrentLod);
}

bool T_LODINSTANCE::Draw() {
    if (!GetDrawChildren()) {
        return false;
    }
    Vec3 p{};
    GetWorldPosition(&p);
    const float* camera = GrGetCameraPosition();
    const Vec3 d = p - Vec3{camera[0], camera[1], camera[2]};
    const float d2 = d.LengthSquared();
    const float scale = GameRendererImpl::getInstance()->fieldOfViewRatio();
    // Squared because the stored distances are squares. With a distance of 20 and a ratio of 1.5
    // the limit is 400 * 2.25 = 900, so a node 25 units away (625) is still at level 0.
    const float s = scale * scale;
    int32_t level = d2 < m_SquaredDistances[0] * s ? 0 : d2 < m_SquaredDistances[1] * s ? 1 : d2 < m_SquaredDistances[2] * s ? 2 : 3;
    // Higher levels stand for greater distances, so taking the largest lets either minimum coarsen
    // the choice but not refine it.
    level = std::max({level, m_MinLod, static_cast<int32_t>(GameRendererImpl::getInstance()->getMinimumLod())});
    // A minimum above 3 would otherwise reach SelectMesh, which refuses it and leaves the former
    // mesh in place.
    if (level > 3) {
        level = 3;
    }
    if (level != m_CurrentLod) {
        SetLOD(level);
    }
    return T_MESHINSTANCE::Draw();
}

bool T_LODINSTANCE::DrawToProjector(Projector* projector) {
    if (!GetDrawChildren()) {
        return false;
    }
    for (T_INSTANCE* c = GetFirstChild(); c; c = NextMeshInstance(c)) {
        if (c->IsEnabled()) {
            if (!AsNode(c)->UsesParentMatrix()) {
                AsNode(c)->UpdateFromParent();
            }
            AsNode(c)->DrawToProjector(projector);
        }
    }
    const int32_t saved = m_SelectedLod;
    const int32_t current = m_CurrentLod;
    // The projector gets level 0 whatever the camera distance, so both level fields are saved to
    // be put back below.
    SetLOD(0);
    if (Mesh* mesh = GetMesh()) {
        SetDrawMatrix(false);
        const float depths[2] = {0.0f, 0.0f};
        GameRendererImpl::getInstance()->addRenderItem(projector, mesh, GetDrawListeners(), LodRecord()->corners,
                                                       depths, FloatBits(GetAlpha()), 0, nullptr, 0, 0,
                                                       static_cast<uint32_t>(GetTextureFrameOffset()));
    }
    SetLOD(saved);
    // SetLOD has just written the selected level into m_CurrentLod too. After a Reset the two are
    // 0 and -1, and losing the -1 would keep the next Draw from selecting a mesh if it found level
    // 0.
    m_CurrentLod = current;
    return true;
}

void T_LODINSTANCE::CopyInto(T_INSTANCE* target) { CopyLodInto(target); }

void T_LODINSTANCE::CopyLodInto(T_INSTANCE* target) {
    CopyMeshInto(target);
    T_LODINSTANCE* copy = static_cast<T_LODINSTANCE*>(target);
    if (copy == nullptr || copy->LodRecord() == nullptr || LodRecord() == nullptr) {
        return;
    }
    memcpy(copy->m_SquaredDistances, m_SquaredDistances, sizeof m_SquaredDistances);
    // Copied together with the record's mesh, which CopyMeshInto has already taken over, so level
    // and mesh agree in the copy.
    copy->m_CurrentLod = m_CurrentLod;
    copy->m_SelectedLod = m_SelectedLod;
    copy->m_Variant = m_Variant;
    copy->m_MinLod = m_MinLod;
    memcpy(copy->LodRecord()->table, LodRecord()->table, sizeof LodRecord()->table);
}

// ---- Resolving the archive's mesh ordinals ---------------------------------------------------

namespace {

// The entry types whose objects are mesh instances (mesh ordinal at +176), and which
// of them hold a LOD table (16 ordinals at +276).
bool IsMeshInstanceType(uint8_t type) {
    return type == kMeshInstanceType || type == kLodInstanceType || type == 31 || type == 32 || type == 33 ||
           type == 40;
}
bool IsLodInstanceType(uint8_t type) { return type == kLodInstanceType || type == 32; }

} // namespace

bool ResolveSceneMeshes(ArchivePC* archive) {
    const int32_t entries = archive->GetEntryCount() - 1;
    int32_t instances = 0;
    for (uint8_t type : {uint8_t(29), uint8_t(30), uint8_t(31), uint8_t(32), uint8_t(33), uint8_t(40)}) {
        instances += archive->CountEntriesOfType(type);
    }
    if (instances == 0) {
        return true;
    }
    std::vector<Mesh*> meshes; // by ordinal
    for (int32_t i = 0; i < entries; ++i) {
        const ArchiveEntry* e = archive->GetEntry(i);
        if (e->type == kMeshTypeA || e->type == kMeshTypeB) {
            // A null object takes its place in the list as well; skipping it would shift every
            // ordinal after it.
            meshes.push_back(static_cast<Mesh*>(e->object));
        }
    }
    // Ordinals outside the list, -1 among them, become null, which the drawing code treats as no
    // mesh.
    auto meshAt = [&meshes](int32_t ordinal) -> Mesh* {
        return (ordinal >= 0 && static_cast<size_t>(ordinal) < meshes.size()) ? meshes[static_cast<size_t>(ordinal)]
                                                                               : nullptr;
    };
    // A second pass over the entries, because an instance may come before the mesh it refers to.
    for (int32_t i = 0; i < entries; ++i) {
        const ArchiveEntry* e = archive->GetEntry(i);
        if (!IsMeshInstanceType(e->type) || e->object == nullptr) {
            continue;
        }
        T_MESHINSTANCE* instance = static_cast<T_MESHINSTANCE*>(static_cast<T_INSTANCE*>(e->object));
        instance->SetMesh(meshAt(ReadLES32(e->record + 176)));
        if (IsLodInstanceType(e->type)) {
            T_LODINSTANCE* lod = static_cast<T_LODINSTANCE*>(instance);
            for (int32_t k = 0; k < 16; ++k) {
                // The table is stored level by level: k = 9 is level 2, variant 1, read at 276 +
                // 36 = 312.
                lod->SetTableMesh(k / 4, k % 4, meshAt(ReadLES32(e->record + 276 + 4 * k)));
            }
            // The record's own mesh gives way to the table's mesh of the current level:
            // a level is only selected again when it changes, so a sign first drawn at
            // its current level would otherwise show the record's mesh (often none).
            const int32_t level = lod->GetCurrentLOD();
            // A level of -1 is skipped, since the first Draw then selects from the table anyway.
            if (level >= 0 && level <= 3) {
                lod->SelectMesh(level, lod->GetVariant());
            }
        }
    }
    return true;
}
