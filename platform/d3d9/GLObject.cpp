// The Direct3D 9 object over SDL's displays: one adapter per display, its modes,
// the formats the GL device renders to, and device creation.

#include "platform/d3d9/GLDevice.h"

#include "core/DebugPrint.h"
#include "platform/win32/WindowSDL.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Direct3DCreate9 consults this pointer before anything else; while it is null, callers get a
// GLDirect3D9 that answers from SDL's display list and the fixed tables here, without needing a GL
// context. Adapter numbers are SDL display indices throughout. Callers usually enumerate modes,
// check formats and read the caps first, and CreateDevice then passes on to GLDevice::Create.
Direct3DCreateOverride g_CreateOverride = nullptr;

struct Mode {
    UINT width, height, refresh;
};

// The sizes offered on every display: the common ones that fit on the desktop, the
// desktop's own and whatever SDL lists. Full screen uses the desktop at its own size and
// scales the back buffer to it, so each of them can be shown.
std::vector<Mode> DisplayModes(int display) {
    std::vector<Mode> modes;
    SDL_DisplayMode desktop{};
    // When SDL cannot describe the desktop, 1024x768 stands in, so the size filter below still
    // lets the smaller common sizes through.
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) {
        desktop.w = 1024;
        desktop.h = 768;
    }
    // Sizes are unique by width and height only, and the first refresh rate wins: with a 1920x1080
    // desktop at 60 Hz, a 1920x1080 mode at 144 Hz from SDL is dropped.
    auto add = [&modes](UINT w, UINT h, UINT r) {
        for (const Mode& m : modes) {
            if (m.width == w && m.height == h) return;
        }
        modes.push_back({w, h, r});
    };
    static const UINT common[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864}, {1280, 720},
                                     {1280, 960},  {1280, 1024}, {1366, 768},  {1600, 900}, {1600, 1200},
                                     {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}};
    // Both dimensions must fit. A 1366x768 desktop keeps 640x480, 800x600, 1024x768, 1280x720 and
    // 1366x768, but loses 1152x864 because 864 is more than 768.
    for (const auto& c : common) {
        if (c[0] <= UINT(desktop.w) && c[1] <= UINT(desktop.h)) add(c[0], c[1], UINT(desktop.refresh_rate));
    }
    // Does nothing if the table already held this size; otherwise it adds it, so the list is never
    // empty.
    add(UINT(desktop.w), UINT(desktop.h), UINT(desktop.refresh_rate));
    // SDL returns a negative count on failure, which simply skips the loop. These modes are not
    // measured against the desktop.
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w > 0 && m.h > 0) add(UINT(m.w), UINT(m.h), UINT(m.refresh_rate));
    }
    return modes;
}

// Formats accepted as colour render targets. CheckDeviceType is stricter and takes only the two
// 32-bit formats for a back buffer.
bool RenderableFormat(D3DFORMAT f) {
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_A1R5G5B5 ||
           f == D3DFMT_X1R5G5B5 || f == D3DFMT_R32F || f == D3DFMT_A4R4G4B4;
}

bool DepthFormatSupported(D3DFORMAT f) {
    return f == D3DFMT_D24S8 || f == D3DFMT_D24X8 || f == D3DFMT_D16 || f == D3DFMT_D32;
}

class GLDirect3D9 : public GLRefCounted<IDirect3D9> {
public:
    // The display count is taken once, so SDL video must already be running. An error (negative)
    // becomes 0, and then the adapter range check in each query fails.
    GLDirect3D9() {
        int n = SDL_GetNumVideoDisplays();
        m_Displays = n > 0 ? n : 0;
    }

    UINT GetAdapterCount() override { return UINT(m_Displays); }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
        if (adapter >= GetAdapterCount() || !id) return D3DERR_INVALIDCALL;
        std::memset(id, 0, sizeof *id);
        std::snprintf(id->Driver, sizeof id->Driver, "OpenGL (SDL %s)", SDL_GetCurrentVideoDriver());
        const char* name = SDL_GetDisplayName(int(adapter));
        std::snprintf(id->Description, sizeof id->Description, "%s", name ? name : "display");
        // Device names count from one: adapter 0 is \\.\DISPLAY1.
        std::snprintf(id->DeviceName, sizeof id->DeviceName, "\\\\.\\DISPLAY%u", adapter + 1);
        return D3D_OK;
    }

    // The desktop runs in X8R8G8B8; the modes are offered in that format only.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        if (adapter >= GetAdapterCount() || format != D3DFMT_X8R8G8B8) return 0;
        return UINT(DisplayModes(int(adapter)).size());
    }

    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode) override {
        if (adapter >= GetAdapterCount() || format != D3DFMT_X8R8G8B8 || !mode) return D3DERR_INVALIDCALL;
        // The list is rebuilt on each call in the same order as for GetAdapterModeCount, so
        // indices agree between calls while SDL reports the same modes. The bounds check below
        // catches a list that has shrunk since.
        std::vector<Mode> modes = DisplayModes(int(adapter));
        if (index >= modes.size()) return D3DERR_INVALIDCALL;
        *mode = {modes[index].width, modes[index].height, modes[index].refresh, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter >= GetAdapterCount() || !mode) return D3DERR_INVALIDCALL;
        SDL_DisplayMode desktop{};
        // Uses the same fallback size as DisplayModes, so the current mode reported here is also
        // one of the enumerated ones.
        if (SDL_GetDesktopDisplayMode(int(adapter), &desktop) != 0 || desktop.w <= 0) {
            desktop.w = 1024;
            desktop.h = 768;
        }
        *mode = {UINT(desktop.w), UINT(desktop.h), UINT(desktop.refresh_rate), D3DFMT_X8R8G8B8};
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL) override {
        if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        bool ok = display == D3DFMT_X8R8G8B8 && (back == D3DFMT_X8R8G8B8 || back == D3DFMT_A8R8G8B8);
        return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resource,
                              D3DFORMAT format) override {
        if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        // Depth usage is tested first, so a request carrying both usage bits is judged as a depth
        // format alone.
        if (usage & D3DUSAGE_DEPTHSTENCIL) return DepthFormatSupported(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_RENDERTARGET) {
            return RenderableFormat(format) && resource != D3DRTYPE_VERTEXBUFFER ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        // Without either usage bit, a format is available exactly when GLFormatLookup knows it;
        // the details it fills in are discarded.
        GLFormatInfo info{};
        return GLFormatLookup(format, &info) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    // GL 3.3 guarantees at least four samples for colour and depth.
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE samples,
                                       DWORD* quality) override {
        if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        // Written before the sample type is judged, so a refused type also reports 1. One level
        // means that 0 is the only valid quality index.
        if (quality) *quality = 1;
        return samples == D3DMULTISAMPLE_NONE || samples == D3DMULTISAMPLE_2_SAMPLES ||
                       samples == D3DMULTISAMPLE_4_SAMPLES
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT target,
                                   D3DFORMAT depth) override {
        if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        return RenderableFormat(target) && DepthFormatSupported(depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    // What a GL 3.3 core device offers, before a device (and so a context) exists.
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL || !caps) return D3DERR_INVALIDCALL;
        // Whatever is not set below stays zero, which callers read as unsupported.
        std::memset(caps, 0, sizeof *caps);
        caps->DeviceType = D3DDEVTYPE_HAL;
        caps->AdapterOrdinal = adapter;
        caps->Caps2 = D3DCAPS2_DYNAMICTEXTURES;
        // Set without the conditional non-power-of-two flag, this tells callers to keep texture
        // sizes to powers of two.
        caps->TextureCaps = D3DPTEXTURECAPS_POW2;
        caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR |
                                  D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
        caps->CubeTextureFilterCaps = caps->TextureFilterCaps;
        caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
        caps->MaxTextureWidth = caps->MaxTextureHeight = 2048;
        caps->MaxAnisotropy = 16;
        caps->StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                            D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                            D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
        caps->MaxTextureBlendStages = caps->MaxSimultaneousTextures = 8;
        caps->MaxStreams = 16;
        caps->MaxStreamStride = 255;
        // Versions are packed for numeric comparison: D3DVS_VERSION(1, 1) is 0xFFFE0101, and the
        // pixel shader counterpart is 0xFFFF0101.
        caps->VertexShaderVersion = D3DVS_VERSION(1, 1);
        caps->MaxVertexShaderConst = 96;
        caps->PixelShaderVersion = D3DPS_VERSION(1, 1);
        caps->DevCaps2 = D3DDEVCAPS2_STREAMOFFSET;
        caps->NumSimultaneousRTs = 1;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** device) override {
        // The adapter is only range-checked and the behaviour flags are ignored; neither reaches
        // GLDevice::Create, which receives params and device without a null check here.
        if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        return GLDevice::Create(window, params, device);
    }

private:
    int m_Displays = 0;
};

}  // namespace

// Affects later Direct3DCreate9 calls only; passing null restores the built-in object.
void SetDirect3DCreateOverride(Direct3DCreateOverride create) { g_CreateOverride = create; }

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // Comes ahead of the version and video checks, so an override receives any SDK version and
    // cannot count on SDL video being started.
    if (g_CreateOverride) {
        return g_CreateOverride(sdkVersion);
    }
    if (sdkVersion != D3D_SDK_VERSION) {
        DebugPrint("Direct3DCreate9: unexpected SDK version %u\n", sdkVersion);
        return nullptr;
    }
    // Must precede the constructor below, which asks SDL for the number of displays.
    if (!Win32EnsureVideo()) {
        DebugPrint("Direct3DCreate9: no video subsystem\n");
        return nullptr;
    }
    // The reference count starts at 1 and belongs to the caller, whose last Release deletes the
    // object.
    return new GLDirect3D9();
}

// Counts storage bits, unused ones included, so X1R5G5B5 gives 16. Formats not listed, depth
// formats among them, give 0, which callers must handle before dividing by the result.
UINT D3DFormatBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A2R10G10B10: return 32;
    case D3DFMT_R8G8B8: return 24;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: return 16;
    default: return 0;
    }
}
