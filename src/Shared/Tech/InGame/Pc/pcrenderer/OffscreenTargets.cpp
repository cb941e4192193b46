// Off-screen targets: environment cube faces as targets, the projector pool's render
// targets, a shadow projector's picture of its casters, and the four-tap convolution
// pass. Targets and depth surfaces are bound on the device directly; every other
// state goes through the command list.

#include "Shared/Tech/InGame/Pc/pcrenderer/ConvolutionKernel.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrFilter.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "platform/d3d9/d3dx9.h"

#include <cmath>

namespace {

// The projector pass of a view: the pool collects receivers among the view's items and
// draws its projectors.
void PoolPass(MeshRenderItem** items, uint32_t count, void*) {
    // createProjectorTargets installs this function through setProjectorPass once the targets
    // exist.
    ProjectorPool::GetInstance()->CollectAndRender(items, count);
}

struct ConvolutionVertex {
    float x, y, z, rhw;
    float uv[4][2];
};
// Four position floats and eight coordinate floats. The size is also the stream stride in
// convolveTexture, and the layout has to agree with kPool48FVF.
static_assert(sizeof(ConvolutionVertex) == 48, "the 48-byte pool's vertex");

}  // namespace

// ---- Cube faces ----

void GameRendererImpl::selectEnvMapFace(uint32_t cube, uint32_t face) {
    // Leaves the face bound as the render target; putting the former target back is up to the
    // caller. An index out of range or a missing surface changes nothing.
    if (!m_Device || cube >= kEnvMapCount || face > 5) return;
    IDirect3DSurface9* surface = nullptr;
    EnvironmentCubeTarget& target = m_EnvMaps[cube];
    if (FAILED(target.getFaceSurface(face, 0, &surface)) || !surface) return;
    m_Device->SetRenderTarget(0, surface);
    m_Device->SetDepthStencilSurface(target.getDepthSurface(face));
    // The device holds its own reference to a bound target, so the one from getFaceSurface can go
    // at once.
    surface->Release();
    float size = float(getEnvMapSize());
    // Has to follow SetRenderTarget, which in Direct3D 9 resets the viewport to the whole target.
    setViewport(0.0f, 0.0f, size, size, 0.0f, 1.0f, false, true);
}

// ---- Projector targets ----

void GameRendererImpl::createProjectorTargets() {
    // Shadows start switched off with no pass installed, so each early return below leaves them
    // that way.
    m_ShadowMode = 0;
    setProjectorPass(nullptr, nullptr);
    if (!m_Device || !m_D3D->d3d()) return;
    IDirect3D9* d3d = m_D3D->d3d();
    const D3DFORMAT display = m_D3D->currentMode().displayFormat;
    if (FAILED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                      D3DFMT_A8R8G8B8))) {
        return;
    }
    m_ShadowMode = 1;
    // D16 is tried first, then D24X8; D32 remains when neither matches the display and colour
    // formats.
    D3DFORMAT depthFormat = D3DFMT_D32;
    for (D3DFORMAT candidate : {D3DFMT_D16, D3DFMT_D24X8}) {
        if (SUCCEEDED(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, display, D3DFMT_A8R8G8B8, candidate))) {
            depthFormat = candidate;
            break;
        }
    }
    ProjectorPool* pool = ProjectorPool::GetInstance();
    for (int n = 0; n < ProjectorPool::kProjectorCount; ++n) {
        Projector& p = pool->projector(n);
        m_D3D->createTexture(kProjectorTargetSize, kProjectorTargetSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                             D3DPOOL_DEFAULT, &p.colourTexture, nullptr);
        m_D3D->createDepthSurface(kProjectorTargetSize, kProjectorTargetSize, depthFormat, D3DMULTISAMPLE_NONE, 0, TRUE,
                                  &p.depthSurface, nullptr);
    }
    // Installed last, so the pass cannot run before the loop has gone through all projectors.
    setProjectorPass(&PoolPass, nullptr);
}

// These are default-pool resources, which have to be released before a device reset. Clearing each
// pointer lets the method run again, or run when nothing was created.
void GameRendererImpl::releaseProjectorTargets() {
    ProjectorPool* pool = ProjectorPool::GetInstance();
    for (int n = 0; n < ProjectorPool::kProjectorCount; ++n) {
        Projector& p = pool->projector(n);
        if (p.depthSurface) p.depthSurface->Release();
        if (p.depthTexture) p.depthTexture->Release();
        if (p.colourTexture) p.colourTexture->Release();
        p.depthSurface = nullptr;
        p.depthTexture = nullptr;
        p.colourTexture = nullptr;
    }
    if (m_ScratchTexture) {
        m_ScratchTexture->Release();
        m_ScratchTexture = nullptr;
    }
}

// Prefers the filter manager's scratch texture and creates a separate one, on first need, only
// without it. That one belongs to m_ScratchTexture until releaseProjectorTargets, and the result
// can be null when neither exists.
IDirect3DTexture9* GameRendererImpl::scratchTexture() {
    if (IDirect3DTexture9* shared = GrFilterManager::getInstance()->scratchA()) return shared;
    if (!m_ScratchTexture && m_D3D && m_Device) {
        m_D3D->createTexture(kProjectorTargetSize, kProjectorTargetSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                             D3DPOOL_DEFAULT, &m_ScratchTexture, nullptr);
    }
    return m_ScratchTexture;
}

// ---- A shadow projector's picture ----

void GameRendererImpl::drawProjector(Projector* projector) {
    if (!m_Device || !projector || !projector->colourTexture || m_ShadowMode == 2 || m_ShadowMode == 3) return;
    const float w = float(kProjectorTargetSize), h = float(kProjectorTargetSize);
    IDirect3DSurface9* oldTarget = nullptr;
    IDirect3DSurface9* oldDepth = nullptr;
    // Both Get calls add a reference, which the loop after the casters gives back.
    m_Device->GetRenderTarget(0, &oldTarget);
    m_Device->GetDepthStencilSurface(&oldDepth);
    const D3DVIEWPORT9 oldViewport = m_Viewport;

    setDepthWrite(1);
    IDirect3DSurface9* colour = nullptr;
    projector->colourTexture->GetSurfaceLevel(0, &colour);
    IDirect3DSurface9* depth = projector->depthSurface;
    // Added so that the same loop can release the depth surface like the other three without
    // taking the projector's own reference.
    if (depth) depth->AddRef();
    m_Device->SetRenderTarget(0, colour);
    m_Device->SetDepthStencilSurface(depth);
    m_D3D->setViewport({0, 0, DWORD(w), DWORD(h), 0.1f, 1.0f});

    // Clear goes straight to the device, while the viewport and depth-write states wait in the
    // command list. Clear is confined to the current viewport, so they have to arrive first.
    m_D3D->flushStates();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f, 0);
    m_D3D->setRenderState(D3DRS_COLORWRITEENABLE, 15);
    if (!(m_D3D->caps().TextureAddressCaps & D3DPTADDRESSCAPS_BORDER)) {
        // Without border addressing the casters keep off a four-texel frame, so that the
        // clamped edge of the projected picture stays clear.
        m_D3D->flushStates();
        // Set only after the clear, which would otherwise leave the frame uncleared. A target of
        // 256 texels would let casters draw from 4 up to 252.
        const RECT frame{4, 4, LONG(w) - 4, LONG(h) - 4};
        m_Device->SetScissorRect(&frame);
        m_D3D->setRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    }
    m_D3D->setRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    m_D3D->setRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    m_D3D->setVertexDeclaration(nullptr);
    m_D3D->setVertexShader(nullptr);
    setPixelShaderById(PS_PROJECTOR_LOW_SHADOW_CREATE);

    // Matches no valid set index, so the first caster pushes its matrices; later casters with the
    // same index skip the push.
    uint32_t applied = UINT32_MAX;
    for (int32_t i = 0; i < projector->casterCount && i < Projector::kMaxCasters; ++i) {
        MeshRenderItem* item = projector->casters[i];
        if (!item) continue;
        // An index beyond the table falls back to set 0.
        const MatrixSet& set = m_MatrixSets[item->matrixSet < kMatrixSetCapacity ? item->matrixSet : 0];
        if (item->matrixSet != applied) {
            pushMatrixSet(set);
            applied = item->matrixSet;
        }
        D3DMATRIX t;
        D3DXMatrixMultiplyTranspose(&t, &set.world, &projector->view);
        // After the transpose, row 2 holds the factors that yield z in the projector's view. One
        // register is therefore enough for the shader to get a caster's depth with one dot
        // product.
        m_D3D->setVertexConstants(21, &t.m[2][0], 1);
        drawItemAsCaster(item);
    }

    m_Device->SetRenderTarget(0, oldTarget);
    m_Device->SetDepthStencilSurface(oldDepth);
    for (IDirect3DSurface9* s : {oldTarget, oldDepth, colour, depth}) {
        if (s) s->Release();
    }
    // The saved viewport has to be set again because binding the old target reset it.
    setViewport(float(oldViewport.X), float(oldViewport.Y), float(oldViewport.Width), float(oldViewport.Height),
                oldViewport.MinZ, oldViewport.MaxZ, false, false);
    m_D3D->setRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    // At this quality the picture is blurred in two passes, across and then down. The scratch
    // texture sits between them because a texture cannot be read and drawn to in the same pass.
    if (m_Options.shadowQuality >= 3) {
        IDirect3DTexture9* scratch = scratchTexture();
        if (scratch) {
            convolveTexture(projector->colourTexture, nullptr, scratch, nullptr, kHorizontalBlurKernel, 4);
            convolveTexture(scratch, nullptr, projector->colourTexture, nullptr, kVerticalBlurKernel, 4);
        }
    }
}

// ---- The four-tap convolution ----

void GameRendererImpl::convolveTexture(IDirect3DTexture9* source, const RECT* sourceRect, IDirect3DTexture9* target,
                                       const RECT* targetRect, const ConvolutionKernel& kernel, int) {
    if (!m_Device || !source || !target || !m_Pool48.buffer()) return;
    D3DSURFACE_DESC sourceDesc{}, targetDesc{};
    if (FAILED(source->GetLevelDesc(0, &sourceDesc)) || FAILED(target->GetLevelDesc(0, &targetDesc))) return;
    const float sw = float(sourceDesc.Width), sh = float(sourceDesc.Height);
    const float right = sourceRect ? float(sourceRect->right) : sw;
    const float bottom = sourceRect ? float(sourceRect->bottom) : sh;
    if (!(sw > 0.0f) || !(sh > 0.0f) || !(right > 0.0f) || !(bottom > 0.0f)) return;
    // The share of the source that the quad samples, measured from its top left; only the right
    // and bottom of sourceRect are used.
    const float umax = right / sw, vmax = bottom / sh;
    float x0 = targetRect ? float(targetRect->left) : 0.0f;
    float y0 = targetRect ? float(targetRect->top) : 0.0f;
    float x1 = targetRect ? float(targetRect->right) : float(targetDesc.Width);
    float y1 = targetRect ? float(targetRect->bottom) : float(targetDesc.Height);
    // Direct3D 9 puts pixel centres at whole coordinates, so the quad moves back half a pixel to
    // line texels up with pixels. A 256-wide target gets x from -0.5 to 255.5.
    x0 -= 0.5f;
    y0 -= 0.5f;
    x1 -= 0.5f;
    y1 -= 0.5f;

    m_Pool48.newFrame();
    auto* v = static_cast<ConvolutionVertex*>(m_Pool48.lock(4));
    if (!v) return;
    const float corners[4][4] = {{x0, y0, 0.0f, 0.0f}, {x1, y0, umax, 0.0f}, {x0, y1, 0.0f, vmax}, {x1, y1, umax, vmax}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = corners[i][0];
        v[i].y = corners[i][1];
        v[i].z = 0.0f;
        v[i].rhw = 1.0f;
        for (int k = 0; k < 4; ++k) {
            // The kernel's offsets are in texels: for a whole source 256 wide, a du of 1 shifts
            // the coordinate by 1/256.
            v[i].uv[k][0] = corners[i][2] + kernel.taps[k].du / right;
            v[i].uv[k][1] = corners[i][3] + kernel.taps[k].dv / bottom;
        }
    }
    m_Pool48.unlock();

    // The pass replaces every pixel it covers, so depth, blending, alpha test and culling are all
    // turned off. They are not restored here, and later draws have to set what they need.
    m_D3D->setRenderState(D3DRS_ZWRITEENABLE, FALSE);
    m_D3D->setRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    m_D3D->setRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_D3D->setRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    m_D3D->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // nearbyint rounds halves to the even number by default, which undoes the half-pixel shift for
    // a whole 256-texel target: -0.5 becomes 0 and 255.5 becomes 256.
    const DWORD vx = DWORD(std::nearbyint(x0)), vy = DWORD(std::nearbyint(y0));
    m_D3D->setViewport({vx, vy, DWORD(std::nearbyint(x1)), DWORD(std::nearbyint(y1)), 0.0f, 1.0f});
    // One source on four stages, since each tap has its own coordinate pair. Linear filtering lets
    // a tap that falls between texels average them.
    for (DWORD stage = 0; stage < 4; ++stage) {
        m_D3D->setTexture(stage, source);
        m_D3D->setSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        m_D3D->setSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        m_D3D->setSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_D3D->setSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    m_D3D->setVertexDeclaration(nullptr);
    m_D3D->setVertexShader(nullptr);
    m_D3D->setFVF(kPool48FVF);
    setPixelShaderById(PS_FILTER_BLUR);
    for (UINT k = 0; k < 4; ++k) {
        const float w = kernel.taps[k].weight;
        // Repeated in all four components so that the weight scales colour and alpha alike; tap k
        // uses constant register k.
        const float weights[4] = {w, w, w, w};
        m_D3D->setPixelConstants(k, weights, 1);
    }

    beginRenderTarget();
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    m_Device->SetRenderTarget(0, surface);
    // Nothing here tests or writes depth, and Direct3D 9 does not allow a depth surface smaller
    // than the render target, so none is bound.
    m_Device->SetDepthStencilSurface(nullptr);
    m_D3D->setStreamSource(0, m_Pool48.buffer(), 0, sizeof(ConvolutionVertex));
    // DrawPrimitive goes straight to the device, so the queued states, textures and constants have
    // to be sent before it.
    m_D3D->flushStates();
    m_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    endRenderTarget();
    if (surface) surface->Release();
    // The source may be the next pass's target: unbind it from the four stages.
    for (DWORD stage = 0; stage < 4; ++stage) m_D3D->setTexture(stage, nullptr);
}
