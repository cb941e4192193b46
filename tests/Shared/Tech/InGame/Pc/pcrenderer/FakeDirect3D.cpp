/*
 * Stands in for Direct3D 9 so that rendering code can run without a graphics card. A scope object
 * sets the shared configuration, empties the shared log and installs a create function; the fake
 * interface made by that function lists the configured adapters and creates the fake device, which
 * in turn creates the resources. Vertex buffers, index buffers and textures are backed by real
 * memory, so what was written can be read back. Draw and state calls change nothing and are noted
 * in the log as text. Results taken from the configuration let a test provoke failures.
 */
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Global because the create function gets no context argument. One scope may be alive at a time,
// since a second one would overwrite the configuration and log of the first.
FakeConfig g_Config;
FakeLog g_Log;

// The attribute lets the compiler check the arguments against the format. It needs this separate
// declaration, as GCC does not accept it after the parameter list of a definition.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...) {
    // vsnprintf cuts longer text at 255 characters and still terminates it.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Reference counting shared by all the fake objects, the device and the interface included. The
// live count goes up on construction and down on destruction, so objects should be released before
// the next scope starts, which sets the log back.
template <class I>
class Counted : public I {
public:
    Counted() { ++g_Log.liveResources; }
    ~Counted() override { --g_Log.liveResources; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        // The count is copied first, because refs is gone once the object has deleted itself.
        ULONG left = --refs;
        if (!left) delete this;
        return left;
    }
    // A new object belongs to its creator, who owes one Release.
    ULONG refs = 1;
};

class FakeBuffer : public Counted<IDirect3DVertexBuffer9> {
public:
    explicit FakeBuffer(UINT length) : memory(length) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        // Logged before the range check, so refused locks appear as well. Any lock without the
        // discard flag reads "nooverwrite", including a read-only one.
        g_Log.calls.push_back(Text("Lock %u %u %s", offset, size, (flags & D3DLOCK_DISCARD) ? "discard" : "nooverwrite"));
        // A range may end exactly at the end: in a 64-byte buffer, offset 32 with size 32 passes
        // and size 33 fails. The memory is never resized, so pointers from earlier locks stay
        // valid, and a discard keeps the old contents.
        if (offset + size > memory.size()) return D3DERR_INVALIDCALL;
        *data = memory.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override { return D3D_OK; }
    std::vector<uint8_t> memory;
};

class FakeTexture : public Counted<IDirect3DTexture9> {
public:
    // Four bytes per texel whatever format was asked for, matching the A8R8G8B8 that GetLevelDesc
    // reports. The cast makes the product size_t before it can overflow 32 bits.
    FakeTexture(UINT w, UINT h) : width(w), height(h), memory(size_t(w) * h * 4) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        if (level != 0 || !desc) return D3DERR_INVALIDCALL;
        *desc = {D3DFMT_A8R8G8B8, D3DRTYPE_SURFACE, 0, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, width, height};
        return D3D_OK;
    }
    // Defined further down, because FakeSurface is not yet known here.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    // The rectangle is ignored: the pointer is to the first texel even when a part is asked for.
    HRESULT LockRect(UINT, D3DLOCKED_RECT* r, const RECT*, DWORD) override {
        r->Pitch = int32_t(width * 4);
        r->pBits = memory.data();
        return D3D_OK;
    }
    HRESULT UnlockRect(UINT) override { return D3D_OK; }
    UINT width, height;
    std::vector<uint8_t> memory;
};

class FakeIndexBuffer : public Counted<IDirect3DIndexBuffer9> {
public:
    explicit FakeIndexBuffer(UINT length) : memory(length) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    // Unlike a vertex buffer's, this lock leaves no entry in the log.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override {
        if (offset + size > memory.size()) return D3DERR_INVALIDCALL;
        *data = memory.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override { return D3D_OK; }
    std::vector<uint8_t> memory;
};

// A surface is just a name, by which the log tells render targets apart. It has no pixels, so
// locking it or asking for its description fails.
class FakeSurface : public Counted<IDirect3DSurface9> {
public:
    explicit FakeSurface(std::string name) : name(std::move(name)) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
    HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT UnlockRect() override { return D3DERR_INVALIDCALL; }
    std::string name;
};

HRESULT FakeTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (level != 0 || !surface) return D3DERR_INVALIDCALL;
    *surface = new FakeSurface(Text("texture %ux%u", width, height));
    return D3D_OK;
}

class FakeCubeTexture : public Counted<IDirect3DCubeTexture9> {
public:
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT, IDirect3DSurface9** surface) override {
        *surface = new FakeSurface(Text("face %u", unsigned(face)));
        return D3D_OK;
    }
};

class FakeVertexShader : public Counted<IDirect3DVertexShader9> {};
class FakePixelShader : public Counted<IDirect3DPixelShader9> {};
class FakeDeclaration : public Counted<IDirect3DVertexDeclaration9> {};

class FakeQuery : public Counted<IDirect3DQuery9> {
public:
    HRESULT Issue(DWORD flags) override {
        g_Log.calls.push_back(Text("Issue %s", (flags & D3DISSUE_BEGIN) ? "begin" : "end"));
        return D3D_OK;
    }
    HRESULT GetData(void* data, DWORD size, DWORD) override {
        // With no result configured the query stays pending, which is what S_FALSE means to a
        // polling caller.
        if (!g_Config.queryResult) return S_FALSE;
        // A call without a buffer, or with one under four bytes, copies nothing but still reports
        // success.
        if (data && size >= 4) std::memcpy(data, &*g_Config.queryResult, 4);
        return S_OK;
    }
};

// Keeps no device state: what is set is logged and cannot be read back. GetRenderTarget, for one,
// returns a new "back buffer" surface whatever target was set before.
class FakeDevice : public Counted<IDirect3DDevice9> {
public:
    explicit FakeDevice(const D3DCAPS9& caps) : caps(caps) {}
    // Read afresh on each call, so a test can lose and regain the device by changing the
    // configuration while it runs.
    HRESULT TestCooperativeLevel() override { return g_Config.cooperativeLevel; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override {
        // Counted and recorded before the result is returned, so failed resets show up too.
        ++g_Log.resets;
        g_Log.lastParams = *p;
        return g_Config.resetResult;
    }
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override {
        ++g_Log.presents;
        return g_Config.presentResult;
    }
    HRESULT GetDeviceCaps(D3DCAPS9* c) override {
        *c = caps;
        return D3D_OK;
    }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR colour, float, DWORD) override {
        g_Log.calls.push_back(Text("Clear %u %08X", flags, colour));
        return D3D_OK;
    }
    void SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP* ramp) override {
        g_Log.lastRamp = *ramp;
        ++g_Log.gammaCalls;
    }
    HRESULT CreateTexture(UINT w, UINT h, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9** t, HANDLE*) override {
        // This one result governs textures, vertex buffers and index buffers. On failure the
        // output pointer is left as it was.
        if (g_Config.resourceResult != D3D_OK) return g_Config.resourceResult;
        *t = new FakeTexture(w, h);
        return D3D_OK;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9** b, HANDLE*) override {
        if (g_Config.resourceResult != D3D_OK) return g_Config.resourceResult;
        *b = new FakeBuffer(length);
        return D3D_OK;
    }
    HRESULT CreateQuery(D3DQUERYTYPE, IDirect3DQuery9** q) override {
        // In Direct3D 9 a null pointer asks whether the query type is supported, so it must not be
        // written through.
        if (q) *q = new FakeQuery();
        return D3D_OK;
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9** b, HANDLE*) override {
        if (g_Config.resourceResult != D3D_OK) return g_Config.resourceResult;
        *b = new FakeIndexBuffer(length);
        return D3D_OK;
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9** t, HANDLE*) override {
        *t = new FakeCubeTexture();
        return D3D_OK;
    }
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9** s,
                                      HANDLE*) override {
        *s = new FakeSurface("depth");
        return D3D_OK;
    }
    HRESULT CreateVertexShader(const DWORD*, IDirect3DVertexShader9** shader) override {
        if (g_Config.shaderResult != D3D_OK) return g_Config.shaderResult;
        *shader = new FakeVertexShader();
        return D3D_OK;
    }
    HRESULT CreatePixelShader(const DWORD*, IDirect3DPixelShader9** shader) override {
        if (g_Config.shaderResult != D3D_OK) return g_Config.shaderResult;
        *shader = new FakePixelShader();
        return D3D_OK;
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9** d) override {
        *d = new FakeDeclaration();
        return D3D_OK;
    }
    HRESULT GetRenderTarget(DWORD, IDirect3DSurface9** s) override {
        *s = new FakeSurface("back buffer");
        return D3D_OK;
    }
    HRESULT SetRenderTarget(DWORD, IDirect3DSurface9* s) override {
        // Needs a non-null surface made by this fake, because the cast is unchecked. The depth
        // version below accepts null and logs it as "none".
        g_Log.calls.push_back("SetRenderTarget " + static_cast<FakeSurface*>(s)->name);
        return D3D_OK;
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** s) override {
        *s = new FakeSurface("back depth");
        return D3D_OK;
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* s) override {
        g_Log.calls.push_back("SetDepthStencilSurface " + (s ? static_cast<FakeSurface*>(s)->name : std::string("none")));
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT vertices, UINT start,
                                 UINT count) override {
        g_Log.calls.push_back(Text("DrawIndexedPrimitive %u %d %u %u %u %u", unsigned(type), base, minIndex, vertices,
                                   start, count));
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        g_Log.calls.push_back(Text("SetRenderState %u %u", unsigned(s), v));
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* t) override {
        // The address differs between runs, so a test can match the stage but has to build the
        // rest from the pointer it holds.
        g_Log.calls.push_back(Text("SetTexture %u %p", stage, static_cast<void*>(t)));
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t, DWORD v) override {
        g_Log.calls.push_back(Text("SetTextureStageState %u %u %u", s, unsigned(t), v));
        return D3D_OK;
    }
    HRESULT SetSamplerState(DWORD s, D3DSAMPLERSTATETYPE t, DWORD v) override {
        g_Log.calls.push_back(Text("SetSamplerState %u %u %u", s, unsigned(t), v));
        return D3D_OK;
    }
    HRESULT SetVertexShader(IDirect3DVertexShader9* v) override { return Log(v ? "SetVertexShader" : "SetVertexShader none"); }
    HRESULT SetPixelShader(IDirect3DPixelShader9* p) override { return Log(p ? "SetPixelShader" : "SetPixelShader none"); }
    HRESULT SetFVF(DWORD fvf) override {
        g_Log.calls.push_back(Text("SetFVF %u", fvf));
        return D3D_OK;
    }
    HRESULT SetSoftwareVertexProcessing(BOOL) override { return Log("SetSoftwareVertexProcessing"); }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX*) override {
        // Only the number of the transform is noted, not the matrix; the shader constant calls
        // likewise note the range and not the values.
        g_Log.calls.push_back(Text("SetTransform %u", unsigned(t)));
        return D3D_OK;
    }
    HRESULT SetVertexShaderConstantF(UINT first, const float*, UINT count) override {
        g_Log.calls.push_back(Text("SetVertexShaderConstantF %u %u", first, count));
        return D3D_OK;
    }
    HRESULT SetPixelShaderConstantF(UINT first, const float*, UINT count) override {
        g_Log.calls.push_back(Text("SetPixelShaderConstantF %u %u", first, count));
        return D3D_OK;
    }
    HRESULT SetStreamSource(UINT s, IDirect3DVertexBuffer9*, UINT offset, UINT stride) override {
        g_Log.calls.push_back(Text("SetStreamSource %u %u %u", s, offset, stride));
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return Log("SetIndices"); }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override {
        g_Log.calls.push_back(Text("SetViewport %u %u %u %u", v->X, v->Y, v->Width, v->Height));
        return D3D_OK;
    }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return Log("SetMaterial"); }
    HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return Log("SetLight"); }
    HRESULT LightEnable(DWORD, BOOL) override { return Log("LightEnable"); }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9*) override { return Log("SetVertexDeclaration"); }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
        g_Log.calls.push_back(Text("DrawPrimitive %u %u %u", unsigned(type), start, count));
        return D3D_OK;
    }

    HRESULT Log(const char* name) {
        g_Log.calls.push_back(name);
        return D3D_OK;
    }
    D3DCAPS9 caps;
};

class FakeD3D : public Counted<IDirect3D9> {
public:
    UINT GetAdapterCount() override { return UINT(g_Config.adapters.size()); }
    HRESULT GetAdapterIdentifier(UINT a, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
        std::memset(id, 0, sizeof *id);
        std::snprintf(id->Description, sizeof id->Description, "fake adapter %u", a);
        return D3D_OK;
    }
    UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override {
        UINT n = 0;
        // Adds 1 for each mode of the requested format, as the comparison converts to 0 or 1.
        for (const FakeMode& m : g_Config.adapters[a].modes) n += m.format == f;
        return n;
    }
    HRESULT EnumAdapterModes(UINT a, D3DFORMAT f, UINT i, D3DDISPLAYMODE* mode) override {
        for (const FakeMode& m : g_Config.adapters[a].modes) {
            if (m.format != f) continue;
            // The index counts matching modes only. With formats A, B, A and index 1 for A, the
            // first match brings i down to 0 and the third entry is returned. An index past the
            // last match falls through to the error.
            if (i-- == 0) {
                *mode = {m.width, m.height, 60, m.format};
                return D3D_OK;
            }
        }
        return D3DERR_INVALIDCALL;
    }
    HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) override {
        *mode = {1024, 768, 60, g_Config.adapters[a].desktopFormat};
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) override { return D3D_OK; }
    HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE, D3DFORMAT f) override {
        // Only depth-stencil requests are checked against the adapter's list; all other uses are
        // reported as supported.
        if (!(usage & D3DUSAGE_DEPTHSTENCIL)) return D3D_OK;
        for (D3DFORMAT d : g_Config.adapters[a].depthFormats)
            if (d == f) return D3D_OK;
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE t, DWORD*) override {
        for (UINT s : g_Config.adapters[a].multisamples)
            if (s == UINT(t)) return D3D_OK;
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return D3D_OK; }
    HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE, D3DCAPS9* caps) override {
        if (a >= g_Config.adapters.size() || g_Config.adapters[a].capsFail) return D3DERR_INVALIDCALL;
        *caps = g_Config.adapters[a].caps;
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT a, D3DDEVTYPE, HWND, DWORD behaviour, D3DPRESENT_PARAMETERS* p,
                         IDirect3DDevice9** device) override {
        // Attempts are recorded before their outcome is decided, so the log shows the whole series
        // of fallbacks.
        g_Log.createBehaviours.push_back(behaviour);
        g_Log.createAdapters.push_back(a);
        g_Log.lastParams = *p;
        size_t index = g_Log.createBehaviours.size() - 1;
        // Attempt n takes entry n of the scripted results, and attempts beyond the end succeed. A
        // list with one failure thus makes the first attempt fail and the second work.
        if (index < g_Config.createResults.size() && FAILED(g_Config.createResults[index])) {
            return g_Config.createResults[index];
        }
        *device = new FakeDevice(g_Config.adapters[a].caps);
        return D3D_OK;
    }
};

IDirect3D9* CreateFake(UINT) { return new FakeD3D(); }

}  // namespace

size_t FakeLog::count(const std::string& prefix) const {
    size_t n = 0;
    // rfind with position 0 tests for a prefix without searching further. "SetTexture" also counts
    // "SetTextureStageState" entries; a trailing space keeps them apart.
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
}

D3DCAPS9 ShaderCaps(DWORD vsMajor, DWORD psMajor) {
    D3DCAPS9 caps{};
    caps.MaxStreams = 16;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET;
    // A major version of 0 means no shader support and gives 0; any other gets minor version 1, so
    // 1 becomes 1.1.
    caps.VertexShaderVersion = vsMajor ? D3DVS_VERSION(vsMajor, 1) : 0;
    caps.PixelShaderVersion = psMajor ? D3DPS_VERSION(psMajor, 1) : 0;
    caps.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    caps.MaxAnisotropy = 16;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MAGFANISOTROPIC;
    return caps;
}

FakeAdapter MakeAdapter(std::vector<FakeMode> modes) {
    FakeAdapter a;
    a.modes = std::move(modes);
    // Shader version 1.1 for both kinds; a test that needs other capabilities changes the returned
    // adapter.
    a.caps = ShaderCaps(1, 1);
    return a;
}

FakeDirect3DScope::FakeDirect3DScope(const FakeConfig& config) {
    g_Config = config;
    g_Log = FakeLog{};
    // Installed last, so the first object created already finds the new configuration and an empty
    // log.
    SetDirect3DCreateOverride(&CreateFake);
}

// Takes the create function out again but leaves the configuration and log in place, so fakes
// released later can still update the live count.
FakeDirect3DScope::~FakeDirect3DScope() { SetDirect3DCreateOverride(nullptr); }
// Returns the global itself and not the caller's original, so changes made through it take effect
// at once.
FakeConfig& FakeDirect3DScope::config() { return g_Config; }
FakeLog& FakeDirect3DScope::log() { return g_Log; }
