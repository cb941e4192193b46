#pragma once
// The renderer's two fixed shader tables, indexed by small ids: 26 vertex shaders with
// their vertex layouts and declarations, 29 pixel shaders. Their programs are held in
// the program (the sources of the shader folders, built in); the shader objects are
// made when the renderer opens.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

class VertexShader {
public:
    explicit VertexShader(const char* sourceName) : m_SourceName(sourceName) {}
    ~VertexShader() { release(); }
    VertexShader(const VertexShader&) = delete;
    VertexShader& operator=(const VertexShader&) = delete;

    // Replaces any shader held by one made from the program; true when the device made it.
    bool createFromProgram(const char* program);
    // Rebuilds from the source file of that name in the vertex shader folder.
    bool compileFromFile(const char* name, const char* profile);
    void release();

    const char* sourceName() const { return m_SourceName; }
    IDirect3DVertexShader9* shader() const { return m_Shader; }

private:
    const char* m_SourceName;  // the table's text
    IDirect3DVertexShader9* m_Shader = nullptr;
};

class PixelShader {
public:
    explicit PixelShader(const char* sourceName) : m_SourceName(sourceName) {}
    ~PixelShader() { release(); }
    PixelShader(const PixelShader&) = delete;
    PixelShader& operator=(const PixelShader&) = delete;

    bool createFromProgram(const char* program);
    // Rebuilds from the source file of that name in the pixel shader folder (the
    // profile is not used: the source states its version).
    bool assembleFromFile(const char* name, const char* profile);
    void release();

    const char* sourceName() const { return m_SourceName; }
    IDirect3DPixelShader9* shader() const { return m_Shader; }

private:
    const char* m_SourceName;
    IDirect3DPixelShader9* m_Shader = nullptr;
};

struct VertexShaderEntry {
    uint32_t id;
    VertexShader* shader;  // null until the renderer opens
    const char* program;
    const char* sourceName;
    const D3DVERTEXELEMENT9* layout;
    IDirect3DVertexDeclaration9* declaration;
};

struct PixelShaderEntry {
    uint32_t id;
    PixelShader* shader;
    const char* program;
    const char* sourceName;
};

constexpr uint32_t kVertexShaderCount = 26;
constexpr uint32_t kPixelShaderCount = 29;

enum VertexShaderId : uint32_t {
    VS_SIMPLE = 0,
    VS_LIT_SIMPLE = 1,
    VS_CUBIC = 2,
    VS_LIT_CUBIC = 3,
    VS_DETAIL = 4,
    VS_SIMPLE_DETAIL_SIMPLE = 5,
    VS_SKINNED = 6,
    VS_LIT_SIMPLE_2 = 7,
    VS_LIT_DETAIL = 8,
    VS_SCREEN_SPACE = 9,
    VS_SCREEN_SPACE_2 = 10,
    VS_TEX_PROJECTION_SIMPLE = 11,
    VS_TEX_PROJECTION_SKINNED = 12,
    VS_SIMPLE_UV_ANIM = 13,
    VS_LIT_SIMPLE_UV_ANIM = 14,
    VS_DETAIL_UV_ANIM = 15,
    VS_SIMPLE_MORPH = 16,
    VS_LIT_MORPH = 17,
    VS_CUBIC_MORPH = 18,
    VS_LIT_CUBIC_MORPH = 19,
    VS_LIT_WORLD_MAP = 20,
    VS_LIT_CUBIC_WORLD_MAP = 21,
    VS_LIT_WORLD_MAP_MORPH = 22,
    VS_LIT_CUBIC_WORLD_MAP_MORPH = 23,
    VS_LIT_WORLD_MAP_UV_ANIM = 24,
    VS_CUBIC_UV_ANIM = 25,
};

enum PixelShaderId : uint32_t {
    PS_SIMPLE = 0,
    PS_LIT_SIMPLE = 1,
    PS_CUBIC = 2,
    PS_LIT_CUBIC = 3,
    PS_DETAIL_MOD2X = 4,
    PS_DETAIL_ADD = 5,
    PS_DETAIL_SUB = 6,
    PS_LIT_DETAIL_MOD2X = 7,
    PS_DETAIL_MOD2X_MASK = 8,
    PS_MASK = 9,
    PS_PROJECTOR_SIMPLE = 10,
    PS_PROJECTOR_NV_SHADOW_CREATE = 11,
    PS_PROJECTOR_NV_SHADOW_RENDER = 12,
    PS_PROJECTOR_LOW_SHADOW_CREATE = 13,
    PS_PROJECTOR_LOW_SHADOW_RENDER = 14,
    PS_MASK_CUBIC = 15,
    PS_FILTER_COLOUR_SAT = 16,
    PS_FILTER_EDGE_DETECT = 17,
    PS_FILTER_BLACK_WHITE = 18,
    PS_FILTER_NEGATIVE = 19,
    PS_FILTER_OUTLINE = 20,
    PS_FILTER_MOTION_BLUR = 21,
    PS_FILTER_BLUR = 22,
    PS_FILTER_SHARPEN = 23,
    PS_FILTER_EXTRACT_HOT = 24,
    PS_FILTER_ADD_BLOOM = 25,
    PS_LIT_WORLD_MAP = 26,
    PS_LIT_CUBIC_WORLD_MAP = 27,
    PS_FILTER_SEPIA = 28,
};

extern VertexShaderEntry VertexShaderTable[kVertexShaderCount];
extern PixelShaderEntry PixelShaderTable[kPixelShaderCount];

// The row with that id; an unknown id is logged and row 0 ("Simple") returned.
VertexShaderEntry* GrFindVertexShader(uint32_t id);
// The shader object of the row with that id; an unknown id, or a row without an
// object, is logged and row 0's object returned.
PixelShader* GrFindPixelShader(uint32_t id);

// The folders the rebuild routines read, relative to the program's folder.
constexpr const char* kVertexShaderFolder = "..\\..\\Shared\\Tech\\InGame\\PC\\pcrenderer\\shaders\\vertexshaders\\";
constexpr const char* kPixelShaderFolder = "..\\..\\Shared\\Tech\\InGame\\PC\\pcrenderer\\shaders\\pixelshaders\\";
// Shader profile names, indexed by the device's shader version index: vertex
// profiles first, then pixel profiles.
extern const char* const kShaderProfileNames[11];
