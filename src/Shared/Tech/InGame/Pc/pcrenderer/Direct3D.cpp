// The device wrapper: opening, adapters and modes, creation fallbacks, reset, present,
// gamma and resource creation with the error state.

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Display formats in the order they are listed.
const D3DFORMAT kDisplayFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10,
                                     D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5};
// In order of preference: chooseDepthFormat takes the first one that fits, so the three formats
// with stencil bits come before those without.
const D3DFORMAT kDepthFormats[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1,
                                   D3DFMT_D32,   D3DFMT_D24X8,   D3DFMT_D16};

// Set by getInstance() and cleared by destroyInstance() or by the destructor of the instance it
// points to.
Direct3D* g_Direct3D = nullptr;

}  // namespace

// Creates the wrapper on the first call without opening a device; open() does that. After
// destroyInstance() the next call makes a new object, so a pointer must not be kept across it.
Direct3D* Direct3D::getInstance() {
    if (!g_Direct3D) {
        g_Direct3D = new Direct3D();
    }
    return g_Direct3D;
}

void Direct3D::destroyInstance() {
    delete g_Direct3D;
    g_Direct3D = nullptr;
}

Direct3D::Direct3D() {
    initStateRecord(&m_Applied);
    initStateRecord(&m_Requested);
}

Direct3D::~Direct3D() {
    // After a failed open() the Direct3D9 object can still be held while m_Open is 0, so each of
    // the three is tested.
    if (m_Open || m_Device || m_D3D) {
        release();
    }
    m_Adapters.clear();
    if (g_Direct3D == this) {
        g_Direct3D = nullptr;
    }
}

// Creates the Direct3D9 object, lists adapters and modes, then creates the device. The order
// matters: the mode search reads m_Adapters together with the size, depth and full-screen flag
// stored first. On false, m_ErrorState tells the cause.
bool Direct3D::open(HWND window, uint32_t width, uint32_t height, uint32_t bits, int32_t fullScreen) {
    if (m_Device || m_D3D) {
        release();  // a second open starts from scratch rather than leaking the first device
    }
    m_Window = window;
    m_Width = width;
    m_Height = height;
    m_Bits = bits;
    m_FullScreen = fullScreen;
    // Each open reports its own cause: an error state left by an earlier attempt goes.
    m_ErrorState = DEVICE_ERROR_NONE;

    m_D3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_D3D) {
        DebugPrint("Direct3D::createD3D: Direct3D9 object not created\n");
        // No graphics at all: the player is told the card does not do.
        m_ErrorState = DEVICE_ERROR_BELOW_LEVEL;
        return false;
    }
    DebugPrint("Direct3D::createD3D: Created Direct3D9 object\n");
    enumerateAdapters();
    DebugPrint("Direct3D::open: About to create device\n");
    if (createDeviceWithFallback()) {
        m_Open = 1;
        m_ErrorState = DEVICE_ERROR_NONE;
        resetStates();
        return true;
    }
    DebugPrint("Direct3D::open: Device creation failed\n");
    // Every failure leaves an error state, so that the caller can say why.
    if (m_ErrorState == DEVICE_ERROR_NONE) {
        // Reached only when createDeviceWithFallback() has not already set a more exact cause,
        // such as a device below the required level. The result looked at is that of the last
        // creation attempt.
        if (m_LastCreateResult == D3DERR_OUTOFVIDEOMEMORY || m_LastCreateResult == E_OUTOFMEMORY) {
            m_ErrorState = DEVICE_ERROR_OUT_OF_MEMORY;
        } else if (m_LastCreateResult == D3DERR_NOTAVAILABLE) {
            m_ErrorState = DEVICE_ERROR_BELOW_LEVEL;
        } else {
            m_ErrorState = DEVICE_ERROR_OTHER;
        }
    }
    // The Direct3D9 object stays held after this failure; the next open() or the destructor
    // releases it.
    return false;
}

// Rebuilds m_Adapters with one record per usable adapter and, in each, the modes whose format has
// both device support and a depth format. A mode in a rejected format is dropped.
void Direct3D::enumerateAdapters() {
    m_Adapters.clear();
    UINT count = m_D3D->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < count; ++ordinal) {
        AdapterRecord record{};
        record.ordinal = ordinal;
        m_D3D->GetAdapterIdentifier(ordinal, 0, &record.identifier);
        m_D3D->GetAdapterDisplayMode(ordinal, &record.desktopMode);
        std::vector<D3DDISPLAYMODE> modes;
        std::vector<D3DFORMAT> formats;
        enumerateDisplayModes(ordinal, &modes, &formats);
        // An adapter without hardware caps is left out altogether, which makes positions in
        // m_Adapters differ from ordinals. If adapter 0 fails, adapter 1 is stored at index 0.
        if (FAILED(m_D3D->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &record.caps))) {
            continue;
        }
        // Support depends on the format and not on the size, so it is tested once per format and
        // the outcome is reused for all its modes.
        std::vector<std::pair<D3DFORMAT, D3DFORMAT>> accepted;  // display format, depth format
        for (D3DFORMAT format : formats) {
            D3DFORMAT depth = D3DFMT_UNKNOWN;
            if (SUCCEEDED(m_D3D->CheckDeviceType(ordinal, D3DDEVTYPE_HAL, format, format, FALSE)) &&
                chooseDepthFormat(ordinal, format, &depth)) {
                accepted.emplace_back(format, depth);
            }
        }
        // The position this record will take in m_Adapters; it holds because the record is pushed
        // below with no other insertion between.
        uint32_t index = uint32_t(m_Adapters.size());
        for (const D3DDISPLAYMODE& mode : modes) {
            for (const auto& [format, depth] : accepted) {
                if (format != mode.Format) continue;
                DisplayModeRecord r{};
                r.width = mode.Width;
                r.height = mode.Height;
                r.displayFormat = format;
                r.depthFormat = depth;
                // A window shares the desktop's display format, so only modes in that format can
                // serve windowed mode.
                r.windowedUsable = format == record.desktopMode.Format ? 1 : 0;
                r.adapterIndex = index;
                DWORD quality = 0;
                if (SUCCEEDED(m_D3D->CheckDeviceMultiSampleType(ordinal, D3DDEVTYPE_HAL, format, FALSE,
                                                                D3DMULTISAMPLE_2_SAMPLES, &quality))) {
                    // The bit's value equals the sample count, so support for both gives 2 | 4 =
                    // 6. buildPresentParameters relies on this when it tests the chosen count
                    // against the mask directly.
                    r.multisampleMask |= 2;
                }
                if (SUCCEEDED(m_D3D->CheckDeviceMultiSampleType(ordinal, D3DDEVTYPE_HAL, format, FALSE,
                                                                D3DMULTISAMPLE_4_SAMPLES, &quality))) {
                    r.multisampleMask |= 4;
                }
                record.modes.push_back(r);
            }
        }
        record.usable = true;
        m_Adapters.push_back(std::move(record));
    }
}

// Appends to both lists, which the caller passes in empty. Formats are noted only when a mode of
// theirs was kept, so the caller checks no format without modes.
void Direct3D::enumerateDisplayModes(UINT adapter, std::vector<D3DDISPLAYMODE>* modes,
                                     std::vector<D3DFORMAT>* formats) {
    for (D3DFORMAT format : kDisplayFormats) {
        UINT count = m_D3D->GetAdapterModeCount(adapter, format);
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode{};
            if (FAILED(m_D3D->EnumAdapterModes(adapter, format, i, &mode))) continue;
            if (mode.Width < 640 || mode.Height < 480) continue;
            // Direct3D lists a size once for each refresh rate. Width, height and format alone
            // decide what counts as the same mode, so 1024 x 768 at 60 and at 75 Hz leaves one
            // entry.
            bool listed = std::any_of(modes->begin(), modes->end(), [&](const D3DDISPLAYMODE& m) {
                return m.Width == mode.Width && m.Height == mode.Height && m.Format == mode.Format;
            });
            if (listed) continue;
            modes->push_back(mode);
            if (std::find(formats->begin(), formats->end(), mode.Format) == formats->end()) {
                formats->push_back(mode.Format);
            }
        }
    }
    // Groups the modes by format, highest enum value first, then by rising width and height.
    // findBestMode walks the list in this order, and with its ties going to the later mode, the
    // order affects its choice.
    std::stable_sort(modes->begin(), modes->end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
        if (a.Format != b.Format) return a.Format > b.Format;
        if (a.Width != b.Width) return a.Width < b.Width;
        return a.Height < b.Height;
    });
}

// Takes the first depth format that the adapter supports as a depth-stencil surface and that also
// matches the display format. On false, *depthFormat is left as it was.
bool Direct3D::chooseDepthFormat(UINT adapter, D3DFORMAT displayFormat, D3DFORMAT* depthFormat) {
    for (D3DFORMAT depth : kDepthFormats) {
        if (SUCCEEDED(m_D3D->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, displayFormat, D3DUSAGE_DEPTHSTENCIL,
                                               D3DRTYPE_SURFACE, depth)) &&
            SUCCEEDED(m_D3D->CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, displayFormat, displayFormat, depth))) {
            *depthFormat = depth;
            return true;
        }
    }
    return false;
}

// The mode is chosen among the modes of the adapter the device is created on
// (D3DADAPTER_DEFAULT), so that the back buffer always fits that adapter.
bool Direct3D::findBestMode(DisplayModeRecord* mode) {
    bool windowed = m_FullScreen == 0;
    for (const AdapterRecord& adapter : m_Adapters) {
        // createDevice() always uses the default adapter, so modes of the others are not
        // considered.
        if (adapter.ordinal != D3DADAPTER_DEFAULT || (windowed && !adapter.usable)) continue;
        const DisplayModeRecord* best = nullptr;
        // Starting at the largest value lets the first eligible mode win, so any eligible mode at
        // all yields a result, even one far from the request.
        int64_t bestBits = INT64_MAX, bestWidth = INT64_MAX, bestHeight = INT64_MAX;
        for (const DisplayModeRecord& r : adapter.modes) {
            if (windowed && !r.windowedUsable) continue;
            int64_t dBits = std::llabs(int64_t(D3DFormatBits(r.displayFormat)) - int64_t(m_Bits));
            int64_t dWidth = std::llabs(int64_t(r.width) - int64_t(m_Width));
            int64_t dHeight = std::llabs(int64_t(r.height) - int64_t(m_Height));
            // A mode replaces the best so far only if it is no worse in depth, width and height at
            // once. Asking for 800 x 600 among 640 x 480, 800 x 600 and 1024 x 768 of one format:
            // the first is off by 160 and 120, the second by 0 and 0, and the third, off by 224
            // and 168, is refused.
            if (dBits <= bestBits && dWidth <= bestWidth && dHeight <= bestHeight) {
                best = &r;
                bestBits = dBits;
                bestWidth = dWidth;
                bestHeight = dHeight;
            }
        }
        if (best) {
            *mode = *best;
            return true;
        }
    }
    return false;
}

// Fills m_PresentParams from the stored request and the nearest listed mode, for device creation
// and for reset() alike. On false, both m_PresentParams and m_CurrentMode keep their earlier
// contents.
bool Direct3D::buildPresentParameters() {
    DisplayModeRecord mode{};
    if (!findBestMode(&mode)) {
        DebugPrint("Direct3D: no display mode for %u x %u x %u\n", m_Width, m_Height, m_Bits);
        return false;
    }
    // Fields not set below stay zero; for the full-screen refresh rate that means the default
    // rate.
    std::memset(&m_PresentParams, 0, sizeof m_PresentParams);
    D3DPRESENT_PARAMETERS& p = m_PresentParams;
    p.BackBufferWidth = mode.width;
    p.BackBufferHeight = mode.height;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = m_Window;
    p.Windowed = m_FullScreen ? FALSE : TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = mode.depthFormat;
    if (m_FullScreen) {
        p.PresentationInterval = m_VerticalSync > 0 ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
        // Only two or four samples are meaningful (the option comes from the settings file).
        bool known = m_MultisampleSamples == 2 || m_MultisampleSamples == 4;
        // The cast works because the Direct3D enum values for 2 and 4 samples are 2 and 4. A count
        // the mode does not support falls back to no multisampling instead of making the creation
        // fail.
        p.MultiSampleType = known && (uint32_t(m_MultisampleSamples) & mode.multisampleMask) != 0
                                ? static_cast<D3DMULTISAMPLE_TYPE>(m_MultisampleSamples)
                                : D3DMULTISAMPLE_NONE;
    } else {
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        p.MultiSampleType = D3DMULTISAMPLE_NONE;
    }
    // checkMultisample() later asks about this mode's display format.
    m_CurrentMode = mode;
    return true;
}

// Tries hardware, mixed and software vertex processing in that order and keeps the first device
// createDevice() accepts. A device that lacks vertex streams or stream offsets is then released
// again, since another vertex processing mode is not tried for it.
bool Direct3D::createDeviceWithFallback() {
    m_Device = nullptr;
    if (buildPresentParameters()) {
        const DWORD behaviours[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING};
        for (DWORD behaviour : behaviours) {
            if (createDevice(behaviour)) break;
        }
    }
    if (m_Device && (m_Caps.MaxStreams == 0 || !(m_Caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET))) {
        DebugPrint("Direct3D: the device is below the required level\n");
        m_Device->Release();
        m_Device = nullptr;
        m_ErrorState = DEVICE_ERROR_BELOW_LEVEL;
    }
    return m_Device != nullptr;
}

bool Direct3D::createDevice(DWORD behaviour) {
    // CreateDevice may write to the structure it is given, so every attempt sets the count afresh.
    m_PresentParams.BackBufferCount = 1;
    IDirect3DDevice9* device = nullptr;
    m_LastCreateResult =
        m_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_Window, behaviour, &m_PresentParams, &device);
    if (FAILED(m_LastCreateResult) || !device) {
        return false;
    }
    m_Device = device;
    std::memset(&m_Caps, 0, sizeof m_Caps);
    m_Device->GetDeviceCaps(&m_Caps);
    // Must be set, like m_Caps, before classifyShaders(), which reads both.
    m_SoftwareVP = (behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    const DWORD stencilNeeds = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    D3DFORMAT depth = m_PresentParams.AutoDepthStencilFormat;
    // Stencil counts as available only if the depth buffer has stencil bits and the device can do
    // all four operations; one missing operation turns it off.
    m_Stencil = (depth == D3DFMT_D15S1 || depth == D3DFMT_D24S8 || depth == D3DFMT_D24X4S4) &&
                (m_Caps.StencilCaps & stencilNeeds) == stencilNeeds;
    classifyShaders();
    // Without pixel shaders a hardware device is given up and the caller goes on to mixed
    // processing. The mixed and software attempts are kept even without them.
    if ((behaviour & D3DCREATE_HARDWARE_VERTEXPROCESSING) && !m_PixelShaders) {
        m_Device->Release();
        m_Device = nullptr;
        return false;
    }
    return true;
}

// Vertex shaders count as hardware only when the device was not created with software processing,
// whatever version the caps report.
void Direct3D::classifyShaders() {
    m_HardwareVertexShaders = D3DSHADER_VERSION_MAJOR(m_Caps.VertexShaderVersion) > 0 && !m_SoftwareVP;
    m_PixelShaders = D3DSHADER_VERSION_MAJOR(m_Caps.PixelShaderVersion) > 0;
}

// Returns 0 without resetting when the device is already usable. Otherwise the present parameters
// are rebuilt from the stored settings and Reset is tried. Direct3D refuses a Reset while
// default-pool resources are still held, so callers must release those first.
HRESULT Direct3D::reset() {
    if (!m_Device) {
        return D3DERR_INVALIDCALL;
    }
    HRESULT level = m_Device->TestCooperativeLevel();
    if (SUCCEEDED(level)) {
        DebugPrint("D3D RESET : Device OK ");
        m_FrameParity = 0;
        return 0;
    }
    if (level == D3DERR_DEVICELOST) {
        DebugPrint("D3D RESET : Device Lost\n");
    } else if (level == D3DERR_DEVICENOTRESET) {
        DebugPrint("D3D RESET : Not Reset\n");
    }
    HRESULT result = buildPresentParameters() ? m_Device->Reset(&m_PresentParams) : D3DERR_INVALIDCALL;
    m_FrameParity = 0;
    return result;
}

// Returns the frame parity, 0 or 1, or -1 on failure. After a reset the first successful call
// returns 1, the next 0. The parity flips and a new command frame begins even when Present fails.
int Direct3D::present() {
    if (!m_Device) {
        return -1;
    }
    HRESULT result = m_Device->Present(nullptr, nullptr, nullptr, nullptr);
    m_FrameParity ^= 1;
    newCommandFrame();
    return FAILED(result) ? -1 : m_FrameParity;
}

// Lets go of the device before the Direct3D9 object that made it. Cleared pointers make a second
// call harmless, and the stored window and mode settings stay.
void Direct3D::release() {
    if (m_Device) {
        m_Device->Release();
        m_Device = nullptr;
    }
    if (m_D3D) {
        m_D3D->Release();
        m_D3D = nullptr;
    }
    m_Open = 0;
}

float Direct3D::clampBrightness(float brightness) {
    // Keeps k = b x 130 within 1..254, where the exponent is finite and positive
    // (an increasing ramp); NaN falls back to 1.0.
    if (!(brightness == brightness)) return 1.0f;
    return std::clamp(brightness, 0.1f, 1.9f);
}

// Builds a power curve that sends an input of one half to k / 255, since 0.5 to the power e is x.
// Brightness 1.0 gives k = 130 and e of about 0.97, so entry 128 is about 33500 where a straight
// line gives 32896. Entry 0 stays 0 and entry 255 stays 65535 at every brightness.
void Direct3D::buildGammaRamp(float brightness, D3DGAMMARAMP* ramp) {
    int k = int(clampBrightness(brightness) * 130.0f);
    double x = double(k) / 255.0;
    double e = std::log(x) / std::log(0.5);
    for (int i = 0; i < 256; ++i) {
        double v = std::pow(double(i) / 255.0, e) * 65535.0;
        WORD w = WORD(std::clamp(v, 0.0, 65535.0));
        ramp->red[i] = ramp->green[i] = ramp->blue[i] = w;
    }
}

void Direct3D::setGammaFromBrightness(float brightness) {
    // The clamped value is stored even while no device exists; only the ramp upload needs one.
    m_Brightness = clampBrightness(brightness);
    D3DGAMMARAMP ramp;
    buildGammaRamp(m_Brightness, &ramp);
    if (m_Device) {
        m_Device->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
    }
}

// Levels 0, 1 and 2 stand for none, 2 and 4 samples; any other level is refused. Support is asked
// for full-screen use in the current mode's display format, so a mode must have been chosen
// before.
bool Direct3D::checkMultisample(int level) {
    if (level == 0) return true;
    if (!m_D3D || (level != 1 && level != 2)) return false;
    DWORD quality = 0;
    D3DMULTISAMPLE_TYPE type = level == 1 ? D3DMULTISAMPLE_2_SAMPLES : D3DMULTISAMPLE_4_SAMPLES;
    return SUCCEEDED(m_D3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_CurrentMode.displayFormat,
                                                       FALSE, type, &quality));
}

// Passes the result through and lets m_ErrorState describe only the latest recorded call: a
// success wipes out an earlier failure, so the state must be read before the next creation.
HRESULT Direct3D::recordResult(HRESULT result) {
    if (result == E_OUTOFMEMORY || result == D3DERR_OUTOFVIDEOMEMORY) {
        m_ErrorState = DEVICE_ERROR_OUT_OF_MEMORY;
    } else if (result != 0) {
        m_ErrorState = DEVICE_ERROR_OTHER;
    } else {
        m_ErrorState = DEVICE_ERROR_NONE;
    }
    return result;
}

HRESULT Direct3D::createTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE* shared) {
    // Without a device the call still goes through recordResult, so the error state becomes
    // DEVICE_ERROR_OTHER rather than keeping an old value.
    if (!m_Device) return recordResult(D3DERR_INVALIDCALL);
    return recordResult(m_Device->CreateTexture(width, height, levels, usage, format, pool, texture, shared));
}

HRESULT Direct3D::createVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
    if (!m_Device) return recordResult(D3DERR_INVALIDCALL);
    return recordResult(m_Device->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared));
}

namespace {

// The back buffer into the texture's top level: 1:1 at its top-left corner, or over all of it.
void CopyBackBufferInto(IDirect3DDevice9* device, IDirect3DTexture9* texture, bool stretch) {
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* back = nullptr;
    texture->GetSurfaceLevel(0, &target);
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (target && back) {
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        const RECT rect = {0, 0, LONG(desc.Width), LONG(desc.Height)};
        // A null target rectangle scales the picture over the whole level. Otherwise the rectangle
        // has the back buffer's size, which copies without scaling and needs a texture at least
        // that large.
        device->StretchRect(back, nullptr, target, stretch ? nullptr : &rect, D3DTEXF_NONE);
    }
    // Both getters added a reference. A back buffer reference left behind would make a later Reset
    // fail.
    if (back) back->Release();
    if (target) target->Release();
}

}  // namespace

// Returns true even without a device or texture, when nothing is copied; stretchBackBuffer does
// the same.
bool Direct3D::copyBackBuffer(IDirect3DTexture9* texture) {
    if (m_Device && texture) CopyBackBufferInto(m_Device, texture, false);
    return true;
}

bool Direct3D::stretchBackBuffer(IDirect3DTexture9* texture) {
    if (m_Device && texture) CopyBackBufferInto(m_Device, texture, true);
    return true;
}

HRESULT Direct3D::createIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, HANDLE* shared) {
    if (!m_Device) return recordResult(D3DERR_INVALIDCALL);
    return recordResult(m_Device->CreateIndexBuffer(length, usage, format, pool, buffer, shared));
}

HRESULT Direct3D::createOffscreenSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                         IDirect3DSurface9** surface, HANDLE* shared) {
    if (!m_Device) return recordResult(D3DERR_INVALIDCALL);
    return recordResult(m_Device->CreateOffscreenPlainSurface(width, height, format, pool, surface, shared));
}

HRESULT Direct3D::createDepthSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                     DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE* shared) {
    if (!m_Device) return recordResult(D3DERR_INVALIDCALL);
    return recordResult(
        m_Device->CreateDepthStencilSurface(width, height, format, samples, quality, discard, surface, shared));
}

HRESULT Direct3D::createPixelShader(const DWORD* program, IDirect3DPixelShader9** shader) {
    if (!m_Device) return recordResult(D3DERR_INVALIDCALL);
    return recordResult(m_Device->CreatePixelShader(program, shader));
}

HRESULT Direct3D::createVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                          IDirect3DVertexDeclaration9** declaration) {
    if (!m_Device) return recordResult(D3DERR_INVALIDCALL);
    return recordResult(m_Device->CreateVertexDeclaration(elements, declaration));
}

// Unlike the other creation methods this one bypasses recordResult, so m_ErrorState keeps its
// value and the returned HRESULT is the only sign of failure.
HRESULT Direct3D::createVertexShader(const DWORD* program, IDirect3DVertexShader9** shader) {
    if (!m_Device) return D3DERR_INVALIDCALL;
    return m_Device->CreateVertexShader(program, shader);
}
