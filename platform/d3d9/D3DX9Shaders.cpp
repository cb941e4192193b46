// The D3DX 9 shader-file calls and cube-texture creation over the GL-backed device.

#include "platform/d3d9/d3dx9.h"

#include "core/DebugPrint.h"
#include "platform/win32/Path.h"

#include <cstdio>
#include <vector>

namespace {

// A reference-counted block of bytes that deletes itself on the last Release, so it must be
// created with new. The count starts at 1, which is the reference handed to the creator.
class TextBuffer : public ID3DXBuffer {
public:
    explicit TextBuffer(std::vector<char> bytes) : m_Bytes(std::move(bytes)) {}
    ULONG AddRef() override { return ++m_Refs; }
    ULONG Release() override {
        // Kept in a local because m_Refs no longer exists once the object is deleted.
        ULONG left = --m_Refs;
        if (left == 0) delete this;
        return left;
    }
    void* GetBufferPointer() override { return m_Bytes.data(); }
    DWORD GetBufferSize() override { return DWORD(m_Bytes.size()); }

private:
    std::vector<char> m_Bytes;
    ULONG m_Refs = 1;
};

// The file's bytes with a NUL after them; false when it cannot be read.
bool ReadText(const char* fileName, std::vector<char>* text) {
    std::string path = ResolvePath(fileName);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text->insert(text->end(), chunk, chunk + n);
    // Tells a read error from the end of the file, as fread stops the same way for both; it must
    // be asked before fclose.
    bool ok = !std::ferror(file);
    std::fclose(file);
    // The NUL counts towards GetBufferSize: a file of 100 bytes gives 101.
    text->push_back('\0');
    return ok;
}

// Clears the outputs before reading, so a caller sees null pointers after a failed read. On
// success the caller owns the buffer and must Release it.
HRESULT ShaderText(const char* fileName, ID3DXBuffer** shader, ID3DXBuffer** errors) {
    if (errors) *errors = nullptr;
    if (!fileName || !shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    std::vector<char> text;
    if (!ReadText(fileName, &text)) {
        DebugPrint("D3DX: cannot read the shader source \"%s\"\n", fileName);
        return D3DERR_NOTFOUND;
    }
    *shader = new TextBuffer(std::move(text));
    return *shader ? D3D_OK : E_OUTOFMEMORY;
}

}  // namespace

// The buffer receives the file's source text, not bytecode; macros, includes, entry point, profile
// and flags are ignored, and the constant table is always null.
HRESULT D3DXCompileShaderFromFileA(const char* fileName, const D3DXMACRO*, ID3DXInclude*, const char*, const char*,
                                   DWORD, ID3DXBuffer** shader, ID3DXBuffer** errors, ID3DXConstantTable** constants) {
    if (constants) *constants = nullptr;
    return ShaderText(fileName, shader, errors);
}

HRESULT D3DXAssembleShaderFromFileA(const char* fileName, const D3DXMACRO*, ID3DXInclude*, DWORD,
                                    ID3DXBuffer** shader, ID3DXBuffer** errors) {
    return ShaderText(fileName, shader, errors);
}

HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* device, UINT size, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture9** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    return device->CreateCubeTexture(size, levels, usage, format, pool, texture, nullptr);
}
