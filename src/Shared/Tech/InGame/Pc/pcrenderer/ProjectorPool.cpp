/*
 * Places a projector's camera, culls mesh items against its frustum and drives the projector
 * passes of a frame. Owners take a projector with Alloc, then configure and activate it each frame
 * before PrepareFrame, which computes the matrices and has the shadow kind drawn. CollectAndRender
 * then fills the receiver lists from the queued items and renders the passes in a fixed order.
 * EndFrame clears the lists, the textures and the active marks, so activation lasts one frame
 * while ownership lasts until Free. The frame steps share one flag that says the matrices are
 * done.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/Maths.h"
#include "scene/Material.h"
#include "scene/Mesh.h"
#include "scene/PCMaterial.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kProjectorPi = 3.14159265358979323846f;
// The group bits of the projector passes: kinds 2, 1 and 4.
constexpr uint32_t kHighlightMask = 0x10, kTextureMask = 0x20, kShadowMask = 0x40;

void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
    D3DMATRIX t;
    // The product goes through a local, so out may be the same matrix as a or b.
    g_MatrixMultiply(&a.m[0][0], &b.m[0][0], &t.m[0][0]);
    *out = t;
}

// Whether an item's mesh has a group that a projector pass draws onto.
bool AcceptsProjections(const MeshRenderItem* item) {
    const Mesh* mesh = item ? item->mesh : nullptr;
    if (!mesh || !mesh->groups) return false;
    for (uint32_t g = 0; g < mesh->groupCount; ++g) {
        const PCMaterial* m = mesh->groups[g].material;
        if (m && (m->record->flags & (kHighlightMask | kTextureMask | kShadowMask))) return true;
    }
    return false;
}

}  // namespace

// ---- Projector ----

void Projector::SetTexture(const Sprite2D* image) { texture = image ? image->GetMaterial() : nullptr; }

// A null material, or one without a first layer, clears the texture.
void Projector::SetTextureFromMaterial(const PCMaterial* material) {
    const MaterialElement* e = material ? material->FirstLayer() : nullptr;
    texture = e ? e->GetTexture() : nullptr;
}

void Projector::SetBlendMode(int32_t code) {
    switch (code) {
    case 0: blendMode = 0; break;
    case 2:
    case 6: blendMode = 2; break;
    case 21: blendMode = 6; break;
    default: break;
    }
}

// A full byte gives 255 / 512, just under 0.5.
void Projector::SetColour(uint32_t argb) {
    colour[0] = float((argb >> 16) & 0xFF) / 512.0f;
    colour[1] = float((argb >> 8) & 0xFF) / 512.0f;
    colour[2] = float(argb & 0xFF) / 512.0f;
    colour[3] = 1.0f;
}

void Projector::SetPosition(float x, float y, float z) {
    position[0] = x;
    position[1] = y;
    position[2] = z;
}

void Projector::SetOrientation(const float rows[12]) { std::memcpy(orientation, rows, sizeof orientation); }

void Projector::SetMatrix(const D3DMATRIX& m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) orientation[i * 4 + j] = m.m[i][j];
    SetPosition(m.m[3][0], m.m[3][1], m.m[3][2]);
}

// The fourth float of each orientation row is stored but left out here, so the last column stays
// 0, 0, 0, 1 whatever SetMatrix was given.
D3DMATRIX Projector::Placement() const {
    D3DMATRIX placement{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) placement.m[i][j] = orientation[i * 4 + j];
    placement.m[3][0] = position[0];
    placement.m[3][1] = position[1];
    placement.m[3][2] = position[2];
    placement.m[3][3] = 1.0f;
    return placement;
}

void Projector::ComputeMatrices() {
    view = Placement();
    // The placement takes projector space to world space; the view needs the opposite direction,
    // hence the inverse.
    Matrix4Invert(&view.m[0][0]);

    // The field of view is horizontal: 90 degrees gives a scale of 1, and the aspect multiplies
    // only the vertical scale. Depth maps nearClip to 0 and farClip to w, so the two clips must
    // differ.
    const float xs = 1.0f / std::tan(fieldOfView * kProjectorPi / 180.0f * 0.5f);
    const float zs = farClip / (farClip - nearClip);
    projection = {};
    projection.m[0][0] = xs;
    projection.m[1][1] = xs * aspect;
    projection.m[2][2] = zs;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -nearClip * zs;

    // Takes clip coordinates from -w..w to texture coordinates 0..1 after the divide by w. Y is
    // flipped for both kinds, because v runs down. X runs left to right for shadows, which also
    // get half a texel added, and is mirrored for the other kinds: x = -w gives u = 1.
    D3DMATRIX bias{};
    if (kind == KIND_SHADOW) {
        const float size = float(GameRendererImpl::kProjectorTargetSize);
        bias.m[0][0] = 0.5f;
        bias.m[3][0] = 0.5f + 0.5f / size;
        bias.m[3][1] = 0.5f + 0.5f / size;
    } else {
        bias.m[0][0] = -0.5f;
        bias.m[3][0] = 0.5f;
        bias.m[3][1] = 0.5f;
    }
    bias.m[1][1] = -0.5f;
    bias.m[2][2] = 0.5f;
    bias.m[3][2] = 0.5f;
    bias.m[3][3] = 1.0f;
    D3DMATRIX projectionBias;
    Multiply(projection, bias, &projectionBias);
    Multiply(view, projectionBias, &textureMatrix);
}

// Needs the matrices of ComputeMatrices. Each corner gets one bit for every plane it lies outside,
// and the codes are ANDed: the box is rejected only when all eight corners are beyond the same
// plane. A box with some corners left (2) and the rest right (1) ANDs to 0 and is kept, so a box
// near a frustum edge can pass without touching it.
bool Projector::IsBoxVisible(const float corners[8][3], const D3DMATRIX& world) const {
    D3DMATRIX worldView, m;
    Multiply(world, view, &worldView);
    Multiply(worldView, projection, &m);
    uint32_t all = 0x3F;
    for (int i = 0; i < 8; ++i) {
        const float* p = corners[i];
        float c[4];
        for (int j = 0; j < 4; ++j) c[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
        uint32_t code = 0;
        if (c[0] < -c[3]) code |= 2;
        if (c[0] > c[3]) code |= 1;
        if (c[1] < -c[3]) code |= 8;
        if (c[1] > c[3]) code |= 4;
        if (c[2] <= 0.0f) code |= 16;
        if (c[2] > c[3]) code |= 32;
        all &= code;
    }
    return all == 0;
}

void Projector::DrawFrustum() {
    // The corners below are in projector space, so the lines depend on this world matrix.
    GrSetWorldMatrix(Placement());
    const float t = std::tan(fieldOfView * kProjectorPi / 180.0f * 0.5f);
    // Keeps the division for the half height defined when the aspect is 0.
    const float a = aspect != 0.0f ? aspect : 1.0f;
    float c[2][4][3];
    const float depths[2] = {nearClip, farClip};
    for (int d = 0; d < 2; ++d) {
        const float hx = depths[d] * t, hy = depths[d] * t / a;
        const float xy[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
        for (int k = 0; k < 4; ++k) {
            c[d][k][0] = xy[k][0];
            c[d][k][1] = xy[k][1];
            c[d][k][2] = depths[d];
        }
    }
    GameRendererImpl* r = GameRendererImpl::getInstance();
    for (int k = 0; k < 4; ++k) {
        r->addDebugLine(c[0][k], 0xFFFFFFFFu, c[0][(k + 1) % 4], 0xFFFFFFFFu);
        r->addDebugLine(c[1][k], 0xFFFFFFFFu, c[1][(k + 1) % 4], 0xFFFFFFFFu);
        r->addDebugLine(c[0][k], 0xFFFFFFFFu, c[1][k], 0xFFFFFFFFu);
    }
}

// ---- Pool ----

namespace {
ProjectorPool* s_ProjectorPoolInstance = nullptr;
} // namespace

ProjectorPool* ProjectorPool::GetInstance() {
    if (s_ProjectorPoolInstance == nullptr) {
        s_ProjectorPoolInstance = new ProjectorPool;
    }
    return s_ProjectorPoolInstance;
}

void ProjectorPool::DestroyInstance() {
    delete s_ProjectorPoolInstance;
    s_ProjectorPoolInstance = nullptr;
}

// The pointer leads into the pool's own array and dies with DestroyInstance. A reused projector
// keeps its former owner's lens, kind and placement, so set whatever matters.
Projector* ProjectorPool::Alloc() {
    for (Projector& p : m_Projectors) {
        if (!p.inUse) {
            p.inUse = 1;
            return &p;
        }
    }
    return nullptr;
}

void ProjectorPool::Free(Projector* projector) {
    // Only Alloc looks at inUse; the frame steps go by active alone.
    if (projector) projector->inUse = 0;
}

// Fallback for a frame in which PrepareFrame has not run: matrices only, with no filtering by
// options and no shadow pictures.
void ProjectorPool::computeActive() {
    for (Projector& p : m_Projectors) {
        if (p.active) p.ComputeMatrices();
    }
    m_MatricesComputed = 1;
}

void ProjectorPool::PrepareFrame() {
    if (m_MatricesComputed) return;
    // Set before the options are checked, so the work is tried once per frame. A projector
    // activated after this point gets no new matrices until the next frame.
    m_MatricesComputed = 1;
    GameRendererImpl* r = GameRendererImpl::getInstance();
    const int32_t quality = r->getProjectorLevel();
    const int32_t highlights = r->getProjectorOption();
    if (quality == 0 && highlights == 0) return;
    for (Projector& p : m_Projectors) {
        if (!p.active) continue;
        // Projector level 1 keeps textures but drops shadows, which need 2; highlights depend on
        // their own option.
        if ((p.kind == Projector::KIND_SHADOW && quality < 2) || (p.kind == Projector::KIND_TEXTURE && quality == 0) ||
            (p.kind == Projector::KIND_HIGHLIGHT && highlights == 0)) {
            p.active = 0;
            continue;
        }
        p.ComputeMatrices();
    }
    for (Projector& p : m_Projectors) {
        if (p.active && p.kind == Projector::KIND_SHADOW) r->drawProjector(&p);
    }
}

// Appends to the receiver lists without resetting them; EndFrame does that.
void ProjectorPool::CollectAndRender(MeshRenderItem** items, uint32_t count) {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    const int32_t quality = r->getProjectorLevel();
    const int32_t highlights = r->getProjectorOption();
    if (count == 0 || !items || (quality == 0 && highlights == 0)) return;
    if (!m_MatricesComputed) computeActive();
    for (uint32_t i = 0; i < count; ++i) {
        MeshRenderItem* item = items[i];
        // Any of the three group bits admits an item to every kind of projector; the pass mask
        // given to renderProjector carries the kind. Items without bounds cannot be tested and are
        // skipped.
        if (!AcceptsProjections(item) || !item->bounds) continue;
        const auto* corners = static_cast<const float(*)[3]>(item->bounds);
        const D3DMATRIX& world = r->matrixSet(item->matrixSet).world;
        for (Projector& p : m_Projectors) {
            // A full list drops further items for that projector only.
            if (!p.active || p.receiverCount >= Projector::kMaxReceivers) continue;
            if (p.IsBoxVisible(corners, world)) p.receivers[p.receiverCount++] = item;
        }
    }
    // Shadows go first, then textures, then highlights. The options are tested again because
    // computeActive does not filter.
    const struct {
        uint8_t kind;
        bool on;
        uint32_t mask;
    } passes[3] = {{Projector::KIND_SHADOW, quality >= 2, kShadowMask},
                   {Projector::KIND_TEXTURE, quality > 0, kTextureMask},
                   {Projector::KIND_HIGHLIGHT, highlights == 1, kHighlightMask}};
    for (const auto& pass : passes) {
        if (!pass.on) continue;
        for (Projector& p : m_Projectors) {
            if (p.active && p.kind == pass.kind) r->renderProjector(&p, pass.mask);
        }
    }
}

void ProjectorPool::EndFrame() {
    for (Projector& p : m_Projectors) {
        p.receiverCount = 0;
        p.casterCount = 0;
        p.active = 0;
        // The texture must be set again each frame, while the lens, placement and kind persist.
        p.texture = nullptr;
    }
    m_MatricesComputed = 0;
}

Projector* GrAllocProjector() { return ProjectorPool::GetInstance()->Alloc(); }

void GrFreeProjector(Projector* projector) { ProjectorPool::GetInstance()->Free(projector); }
