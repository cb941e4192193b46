#pragma once
// Test doubles of the Direct3D 9 object and device: a configurable set of adapters and
// a device that records the calls it receives. Installed through
// SetDirect3DCreateOverride, so the device wrapper and the renderer run unchanged.

#include "platform/d3d9/d3d9.h"

#include <optional>
#include <string>
#include <vector>

struct FakeMode {
    UINT width, height;
    D3DFORMAT format;
};

struct FakeAdapter {
    D3DFORMAT desktopFormat = D3DFMT_X8R8G8B8;
    std::vector<FakeMode> modes;
    D3DCAPS9 caps{};
    bool capsFail = false;
    std::vector<D3DFORMAT> depthFormats = {D3DFMT_D24S8, D3DFMT_D16};
    std::vector<UINT> multisamples = {2, 4};  // per format alike
};

struct FakeConfig {
    std::vector<FakeAdapter> adapters;
    // Results of successive CreateDevice calls; when it runs out, calls succeed.
    std::vector<HRESULT> createResults;
    HRESULT presentResult = D3D_OK;
    HRESULT cooperativeLevel = D3D_OK;
    HRESULT resetResult = D3D_OK;
    // Result of texture and vertex-buffer creation when not D3D_OK.
    HRESULT resourceResult = D3D_OK;
    // Result of shader creation when not D3D_OK.
    HRESULT shaderResult = D3D_OK;
    // The occlusion count the query gives (none: not yet available).
    std::optional<uint32_t> queryResult;
};

struct FakeLog {
    std::vector<std::string> calls;            // every device call, as text
    std::vector<DWORD> createBehaviours;       // CreateDevice behaviour flags, in order
    std::vector<UINT> createAdapters;          // CreateDevice adapter ordinals
    D3DPRESENT_PARAMETERS lastParams{};        // of the last CreateDevice or Reset
    D3DGAMMARAMP lastRamp{};
    int gammaCalls = 0;
    int resets = 0;
    int presents = 0;
    int liveResources = 0;
    size_t count(const std::string& prefix) const;
    void clear() { calls.clear(); }
};

// A shader-capable adapter with the given modes (X8R8G8B8 unless stated).
FakeAdapter MakeAdapter(std::vector<FakeMode> modes);
D3DCAPS9 ShaderCaps(DWORD vsMajor, DWORD psMajor);

// Installs the fake for Direct3DCreate9 (and removes it at destruction).
class FakeDirect3DScope {
public:
    explicit FakeDirect3DScope(const FakeConfig& config);
    ~FakeDirect3DScope();
    FakeConfig& config();
    FakeLog& log();
};
