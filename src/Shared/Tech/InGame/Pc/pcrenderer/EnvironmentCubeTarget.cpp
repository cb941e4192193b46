/*
 * Manages one or two sets of a render-target cube and six depth surfaces. A selector decides which
 * set is drawn and which is sampled; with two sets they are always opposite, with one set both are
 * set 0. Handing out face surfaces drives the swap, so callers never request it directly.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/EnvironmentCubeTarget.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "platform/d3d9/d3dx9.h"

// True means that creation was attempted, not that it succeeded: getTexture can still return null.
bool EnvironmentCubeTarget::init(uint32_t size, bool doubleBuffered) {
    if (m_Created) return false;
    m_Size = size;
    m_DoubleBuffered = doubleBuffered ? 1 : 0;
    createResources();
    return true;
}

// Does not release what is already held, so call release first when rebuilding. The size and
// buffering mode survive release, which lets this recreate the same resources.
void EnvironmentCubeTarget::createResources() {
    Direct3D* d3d = Direct3D::getInstance();
    for (int s = 0; s < (m_DoubleBuffered ? 2 : 1); ++s) {
        BufferSet& set = m_Sets[s];
        if (FAILED(D3DXCreateCubeTexture(d3d->device(), m_Size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5,
                                         D3DPOOL_DEFAULT, &set.cube))) {
            // A failed creation leaves null, which the getters pass on or reject and release
            // skips.
            set.cube = nullptr;
        }
        for (IDirect3DSurface9*& depth : set.depth) {
            if (FAILED(d3d->createDepthSurface(m_Size, m_Size, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &depth,
                                               nullptr))) {
                depth = nullptr;
            }
        }
    }
    m_Created = 1;
}

HRESULT EnvironmentCubeTarget::getFaceSurface(uint32_t face, uint32_t level, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    IDirect3DCubeTexture9* cube = drawnSet().cube;
    if (!cube || face > 5) return D3DERR_INVALIDCALL;
    HRESULT result = cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, surface);
    if (m_DoubleBuffered) {
        // One bit per face, so taking the same face again, for instance at another level, does not
        // bring the swap closer. The sixth distinct face makes the mask 0x3F.
        m_FacesTaken |= 1u << face;
        if (m_FacesTaken == 0x3F) {
            m_FrontSelector ^= 1;
            m_FacesTaken = 0;
        }
    }
    return result;
}

// Unlike getFaceSurface, this adds no reference, so the caller must not release the result.
IDirect3DSurface9* EnvironmentCubeTarget::getDepthSurface(uint32_t face) const {
    return face < 6 ? drawnSet().depth[face] : nullptr;
}

IDirect3DCubeTexture9* EnvironmentCubeTarget::getTexture() const {
    return m_DoubleBuffered && m_FrontSelector ? m_Sets[1].cube : m_Sets[0].cube;
}

// Default-pool resources must be released before a Direct3D 9 device can be reset. Clearing the
// pointers and the flag makes a second call harmless and lets init run again.
void EnvironmentCubeTarget::release() {
    if (!m_Created) return;
    for (BufferSet& set : m_Sets) {
        if (set.cube) {
            set.cube->Release();
            set.cube = nullptr;
        }
        for (IDirect3DSurface9*& depth : set.depth) {
            if (depth) {
                depth->Release();
                depth = nullptr;
            }
        }
    }
    m_Created = 0;
}
