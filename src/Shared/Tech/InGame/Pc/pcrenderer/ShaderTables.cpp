// The shader tables: rows of ids, shader objects, programs, source names and (vertex
// shaders) layouts with their declarations; finding rows by id; the shader objects'
// creation from the built-in programs and their rebuilding from the source files.

#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "core/DebugPrint.h"
#include "platform/d3d9/d3dx9.h"

#include <cstdio>

// The built-in programs (ShaderPrograms.cpp, generated from the shader folders).
#define GV_VERTEX_PROGRAM(name) extern const char g_VertexProgram_##name[];
// Pixel programs need a prefix of their own because names such as Simple and Cubic occur in both
// lists; without it the two declarations would be one symbol.
#define GV_PIXEL_PROGRAM(name) extern const char g_PixelProgram_##name[];
// These declarations stay outside the unnamed namespace below, since inside it they would name
// other arrays, private to this unit, and the link would fail. Their sizes are unknown here, so
// the tables take only their addresses.
GV_VERTEX_PROGRAM(Simple)
GV_VERTEX_PROGRAM(Lit_Simple)
GV_VERTEX_PROGRAM(Cubic)
GV_VERTEX_PROGRAM(Lit_Cubic)
GV_VERTEX_PROGRAM(Detail)
GV_VERTEX_PROGRAM(Simple_Detail_Simple)
GV_VERTEX_PROGRAM(Skinned)
GV_VERTEX_PROGRAM(Lit_Detail)
GV_VERTEX_PROGRAM(ScreenSpace)
GV_VERTEX_PROGRAM(ScreenSpace2)
GV_VERTEX_PROGRAM(TexProjection_Simple)
GV_VERTEX_PROGRAM(TexProjection_Skinned)
GV_VERTEX_PROGRAM(SimpleUVAnim)
GV_VERTEX_PROGRAM(Lit_SimpleUVAnim)
GV_VERTEX_PROGRAM(DetailUVAnim)
GV_VERTEX_PROGRAM(SimpleMorph)
GV_VERTEX_PROGRAM(Lit_Morph)
GV_VERTEX_PROGRAM(Cubic_Morph)
GV_VERTEX_PROGRAM(Lit_Cubic_Morph)
GV_VERTEX_PROGRAM(Lit_WorldMap)
GV_VERTEX_PROGRAM(Lit_Cubic_WorldMap)
GV_VERTEX_PROGRAM(Lit_WorldMap_Morph)
GV_VERTEX_PROGRAM(Lit_Cubic_WorldMap_Morph)
GV_VERTEX_PROGRAM(Lit_WorldMap_UVAnim)
GV_VERTEX_PROGRAM(Cubic_UVAnim)
GV_PIXEL_PROGRAM(Simple)
GV_PIXEL_PROGRAM(Lit_Simple)
GV_PIXEL_PROGRAM(Cubic)
GV_PIXEL_PROGRAM(Lit_Cubic)
GV_PIXEL_PROGRAM(Detail_Mod2x)
GV_PIXEL_PROGRAM(Detail_Add)
GV_PIXEL_PROGRAM(Detail_Sub)
GV_PIXEL_PROGRAM(Lit_Detail_Mod2x)
GV_PIXEL_PROGRAM(Detail_Mod2x_Mask)
GV_PIXEL_PROGRAM(Mask)
GV_PIXEL_PROGRAM(Projector_Simple)
GV_PIXEL_PROGRAM(Projector_NVShadowCreate)
GV_PIXEL_PROGRAM(Projector_NVShadowRender)
GV_PIXEL_PROGRAM(Projector_LowShadowCreate)
GV_PIXEL_PROGRAM(Projector_LowShadowRender)
GV_PIXEL_PROGRAM(MaskCubic)
GV_PIXEL_PROGRAM(FilterColourSat)
GV_PIXEL_PROGRAM(FilterEdgeDetect)
GV_PIXEL_PROGRAM(FilterBlackWhite)
GV_PIXEL_PROGRAM(FilterNegative)
GV_PIXEL_PROGRAM(FilterOutline)
GV_PIXEL_PROGRAM(FilterMotionBlur)
GV_PIXEL_PROGRAM(FilterBlur)
GV_PIXEL_PROGRAM(FilterSharpen)
GV_PIXEL_PROGRAM(FilterExtractHot)
GV_PIXEL_PROGRAM(FilterAddBloom)
GV_PIXEL_PROGRAM(Lit_WorldMap)
GV_PIXEL_PROGRAM(Lit_Cubic_WorldMap)
GV_PIXEL_PROGRAM(FilterSepia)
#undef GV_VERTEX_PROGRAM
#undef GV_PIXEL_PROGRAM

namespace {

// Vertex layouts, all in stream 0. Each row has its own array.
#define GV_POSITION {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}
// The offset counts bytes from the start of the vertex and has to equal the summed sizes of the
// fields before it: FLOAT2 takes 8, FLOAT3 12, FLOAT4 16 and D3DCOLOR 4. The fourth value, 0, is
// the default method, which passes the data through without tessellation.
#define GV_ELEMENT(offset, type, usage, index) {0, offset, type, 0, usage, index}
// The number in a layout's name is the vertex size in bytes, here 12 + 4 + 8 = 24. Vertex buffers
// bound with this layout need that stride. D3DDECL_END closes every list, because Direct3D finds
// the length by looking for it.
#define GV_L24                                                   \
    {GV_POSITION, GV_ELEMENT(12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0), \
     GV_ELEMENT(16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0), D3DDECL_END()}
// The normal goes between position and colour, so colour moves from byte 12 to 24 and the texture
// coordinates from 16 to 28: 28 + 8 = 36.
#define GV_L36                                                   \
    {GV_POSITION, GV_ELEMENT(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0), \
     GV_ELEMENT(24, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0),            \
     GV_ELEMENT(28, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0), D3DDECL_END()}
// This is GV_L24 with a second coordinate pair appended at byte 24; the usage index 1 is what a
// shader's TEXCOORD1 input binds to.
#define GV_L32                                                   \
    {GV_POSITION, GV_ELEMENT(12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0), \
     GV_ELEMENT(16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0),             \
     GV_ELEMENT(24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1), D3DDECL_END()}
#define GV_L40                                                   \
    {GV_POSITION, GV_ELEMENT(12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0), \
     GV_ELEMENT(16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0),             \
     GV_ELEMENT(24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1),             \
     GV_ELEMENT(32, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 2), D3DDECL_END()}
// The first 36 bytes match GV_L36; the second coordinate pair follows at 36 and ends the vertex at
// 44.
#define GV_L44                                                   \
    {GV_POSITION, GV_ELEMENT(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0), \
     GV_ELEMENT(24, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0),            \
     GV_ELEMENT(28, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0),           \
     GV_ELEMENT(36, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1), D3DDECL_END()}
// After the 36 bytes of GV_L36 come four float weights (36 to 51) and a second packed colour at
// 52, told from the first by usage index 1. A D3DCOLOR reaches the shader as four values from 0 to
// 1, so whatever its bytes hold has to be scaled back there.
#define GV_L56                                                   \
    {GV_POSITION, GV_ELEMENT(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0), \
     GV_ELEMENT(24, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0),            \
     GV_ELEMENT(28, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0),           \
     GV_ELEMENT(36, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 0),        \
     GV_ELEMENT(52, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1), D3DDECL_END()}
// Three FLOAT3 sets follow the 24 bytes of GV_L24, at 24, 36 and 48, declared as texture
// coordinates 1 to 3: 48 + 12 = 60.
#define GV_L60                                                   \
    {GV_POSITION, GV_ELEMENT(12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0), \
     GV_ELEMENT(16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0),             \
     GV_ELEMENT(24, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 1),             \
     GV_ELEMENT(36, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 2),             \
     GV_ELEMENT(48, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 3), D3DDECL_END()}
// The same three FLOAT3 sets as in GV_L60, but after the 36 bytes of GV_L36, which puts them at
// 36, 48 and 60.
#define GV_L72                                                   \
    {GV_POSITION, GV_ELEMENT(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0), \
     GV_ELEMENT(24, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0),            \
     GV_ELEMENT(28, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0),           \
     GV_ELEMENT(36, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 1),           \
     GV_ELEMENT(48, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 2),           \
     GV_ELEMENT(60, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 3), D3DDECL_END()}

// The number of an array is the id of the row that uses it. Rows with equal layouts still have
// separate arrays, so comparing layout pointers does not tell whether two vertex formats are the
// same.
D3DVERTEXELEMENT9 s_Layout0[] = GV_L24;
D3DVERTEXELEMENT9 s_Layout1[] = GV_L36;
D3DVERTEXELEMENT9 s_Layout2[] = GV_L36;
D3DVERTEXELEMENT9 s_Layout3[] = GV_L36;
D3DVERTEXELEMENT9 s_Layout4[] = GV_L32;
D3DVERTEXELEMENT9 s_Layout5[] = GV_L40;
D3DVERTEXELEMENT9 s_Layout6[] = GV_L56;
// Row 7 runs the same program as row 1 and reads the same 36-byte vertex; only its id and its
// array differ.
D3DVERTEXELEMENT9 s_Layout7[] = GV_L36;
D3DVERTEXELEMENT9 s_Layout8[] = GV_L44;
D3DVERTEXELEMENT9 s_Layout9[] = GV_L24;
D3DVERTEXELEMENT9 s_Layout10[] = GV_L32;
D3DVERTEXELEMENT9 s_Layout11[] = GV_L24;
D3DVERTEXELEMENT9 s_Layout12[] = GV_L56;
D3DVERTEXELEMENT9 s_Layout13[] = GV_L24;
D3DVERTEXELEMENT9 s_Layout14[] = GV_L36;
D3DVERTEXELEMENT9 s_Layout15[] = GV_L32;
// The morph rows 16 to 19, 22 and 23 use the layouts with three extra FLOAT3 sets. Row 16 alone
// has no normal and so takes the 60-byte form.
D3DVERTEXELEMENT9 s_Layout16[] = GV_L60;
D3DVERTEXELEMENT9 s_Layout17[] = GV_L72;
D3DVERTEXELEMENT9 s_Layout18[] = GV_L72;
D3DVERTEXELEMENT9 s_Layout19[] = GV_L72;
D3DVERTEXELEMENT9 s_Layout20[] = GV_L36;
D3DVERTEXELEMENT9 s_Layout21[] = GV_L36;
D3DVERTEXELEMENT9 s_Layout22[] = GV_L72;
D3DVERTEXELEMENT9 s_Layout23[] = GV_L72;
// The UV animation rows add nothing to the vertex: rows 24 and 25 read the plain 36 bytes, just as
// row 13 reads the plain 24.
D3DVERTEXELEMENT9 s_Layout24[] = GV_L36;
D3DVERTEXELEMENT9 s_Layout25[] = GV_L36;

// The path of a source file in a shader folder; false when it does not fit the 260
// characters the rebuild routines allow.
bool SourcePath(const char* folder, const char* name, char (&path)[260]) {
    // A null name is replaced by an empty text because passing null to %s is undefined; the return
    // below still refuses it.
    int n = std::snprintf(path, sizeof path, "%s%s", folder, name ? name : "");
    // snprintf returns the full length it wanted, without the terminator, so a result of 260 or
    // more means the path was cut. The vertex folder has 61 characters: "Simple.vhl" gives 71 and
    // fits, and the longest name that fits has 198, giving 259.
    return name && n > 0 && n < int(sizeof path);
}

}  // namespace

// Each row's id equals its position and its value in VertexShaderId, and its layout has to match
// the inputs its program reads. The shader object and the declaration start null. Too many rows
// would not compile, but a missing one would be filled with zeros, leaving a row with id 0 and no
// program.
VertexShaderEntry VertexShaderTable[kVertexShaderCount] = {
    {0, nullptr, g_VertexProgram_Simple, "Simple.vhl", s_Layout0, nullptr},
    {1, nullptr, g_VertexProgram_Lit_Simple, "Lit_Simple.vhl", s_Layout1, nullptr},
    {2, nullptr, g_VertexProgram_Cubic, "Cubic.vhl", s_Layout2, nullptr},
    {3, nullptr, g_VertexProgram_Lit_Cubic, "Lit_Cubic.vhl", s_Layout3, nullptr},
    {4, nullptr, g_VertexProgram_Detail, "Detail.vhl", s_Layout4, nullptr},
    {5, nullptr, g_VertexProgram_Simple_Detail_Simple, "Simple_Detail_Simple.vhl", s_Layout5, nullptr},
    {6, nullptr, g_VertexProgram_Skinned, "Skinned.vhl", s_Layout6, nullptr},
    {7, nullptr, g_VertexProgram_Lit_Simple, "Lit_Simple.vhl", s_Layout7, nullptr},
    {8, nullptr, g_VertexProgram_Lit_Detail, "Lit_Detail.vhl", s_Layout8, nullptr},
    {9, nullptr, g_VertexProgram_ScreenSpace, "ScreenSpace.vhl", s_Layout9, nullptr},
    {10, nullptr, g_VertexProgram_ScreenSpace2, "ScreenSpace2.vhl", s_Layout10, nullptr},
    {11, nullptr, g_VertexProgram_TexProjection_Simple, "TexProjection_Simple.vhl", s_Layout11, nullptr},
    {12, nullptr, g_VertexProgram_TexProjection_Skinned, "TexProjection_Skinned.vhl", s_Layout12, nullptr},
    {13, nullptr, g_VertexProgram_SimpleUVAnim, "SimpleUVAnim.vhl", s_Layout13, nullptr},
    {14, nullptr, g_VertexProgram_Lit_SimpleUVAnim, "Lit_SimpleUVAnim.vhl", s_Layout14, nullptr},
    {15, nullptr, g_VertexProgram_DetailUVAnim, "DetailUVAnim.vhl", s_Layout15, nullptr},
    {16, nullptr, g_VertexProgram_SimpleMorph, "SimpleMorph.vhl", s_Layout16, nullptr},
    {17, nullptr, g_VertexProgram_Lit_Morph, "Lit_Morph.vhl", s_Layout17, nullptr},
    {18, nullptr, g_VertexProgram_Cubic_Morph, "Cubic_Morph.vhl", s_Layout18, nullptr},
    {19, nullptr, g_VertexProgram_Lit_Cubic_Morph, "Lit_Cubic_Morph.vhl", s_Layout19, nullptr},
    {20, nullptr, g_VertexProgram_Lit_WorldMap, "Lit_WorldMap.vhl", s_Layout20, nullptr},
    {21, nullptr, g_VertexProgram_Lit_Cubic_WorldMap, "Lit_Cubic_WorldMap.vhl", s_Layout21, nullptr},
    {22, nullptr, g_VertexProgram_Lit_WorldMap_Morph, "Lit_WorldMap_Morph.vhl", s_Layout22, nullptr},
    {23, nullptr, g_VertexProgram_Lit_Cubic_WorldMap_Morph, "Lit_Cubic_WorldMap_Morph.vhl", s_Layout23, nullptr},
    {24, nullptr, g_VertexProgram_Lit_WorldMap_UVAnim, "Lit_WorldMap_UVAnim.vhl", s_Layout24, nullptr},
    {25, nullptr, g_VertexProgram_Cubic_UVAnim, "Cubic_UVAnim.vhl", s_Layout25, nullptr},
};

// Pixel ids are numbered apart from vertex ids, so equal numbers need not belong together: vertex
// row 4 is Detail, which has the pixel variants 4, 5 and 6. The order follows PixelShaderId.
PixelShaderEntry PixelShaderTable[kPixelShaderCount] = {
    {0, nullptr, g_PixelProgram_Simple, "Simple.psa"},
    {1, nullptr, g_PixelProgram_Lit_Simple, "Lit_Simple.psa"},
    {2, nullptr, g_PixelProgram_Cubic, "Cubic.psa"},
    {3, nullptr, g_PixelProgram_Lit_Cubic, "Lit_Cubic.psa"},
    {4, nullptr, g_PixelProgram_Detail_Mod2x, "Detail_Mod2x.psa"},
    {5, nullptr, g_PixelProgram_Detail_Add, "Detail_Add.psa"},
    {6, nullptr, g_PixelProgram_Detail_Sub, "Detail_Sub.psa"},
    {7, nullptr, g_PixelProgram_Lit_Detail_Mod2x, "Lit_Detail_Mod2x.psa"},
    {8, nullptr, g_PixelProgram_Detail_Mod2x_Mask, "Detail_Mod2x_Mask.psa"},
    {9, nullptr, g_PixelProgram_Mask, "Mask.psa"},
    {10, nullptr, g_PixelProgram_Projector_Simple, "Projector_Simple.psa"},
    {11, nullptr, g_PixelProgram_Projector_NVShadowCreate, "Projector_NVShadowCreate.psa"},
    {12, nullptr, g_PixelProgram_Projector_NVShadowRender, "Projector_NVShadowRender.psa"},
    {13, nullptr, g_PixelProgram_Projector_LowShadowCreate, "Projector_LowShadowCreate.psa"},
    {14, nullptr, g_PixelProgram_Projector_LowShadowRender, "Projector_LowShadowRender.psa"},
    {15, nullptr, g_PixelProgram_MaskCubic, "MaskCubic.psa"},
    {16, nullptr, g_PixelProgram_FilterColourSat, "FilterColourSat.psa"},
    {17, nullptr, g_PixelProgram_FilterEdgeDetect, "FilterEdgeDetect.psa"},
    {18, nullptr, g_PixelProgram_FilterBlackWhite, "FilterBlackWhite.psa"},
    {19, nullptr, g_PixelProgram_FilterNegative, "FilterNegative.psa"},
    {20, nullptr, g_PixelProgram_FilterOutline, "FilterOutline.psa"},
    {21, nullptr, g_PixelProgram_FilterMotionBlur, "FilterMotionBlur.psa"},
    {22, nullptr, g_PixelProgram_FilterBlur, "FilterBlur.psa"},
    {23, nullptr, g_PixelProgram_FilterSharpen, "FilterSharpen.psa"},
    {24, nullptr, g_PixelProgram_FilterExtractHot, "FilterExtractHot.psa"},
    {25, nullptr, g_PixelProgram_FilterAddBloom, "FilterAddBloom.psa"},
    {26, nullptr, g_PixelProgram_Lit_WorldMap, "Lit_WorldMap.psa"},
    {27, nullptr, g_PixelProgram_Lit_Cubic_WorldMap, "Lit_Cubic_WorldMap.psa"},
    {28, nullptr, g_PixelProgram_FilterSepia, "FilterSepia.psa"},
};

// Indices 0 to 3 are vertex profiles and 4 to 10 pixel profiles, so ps_1_1 is index 5. Entries 0
// and 4 only stand for missing support; D3DX has no such compile targets.
const char* const kShaderProfileNames[11] = {"vs_not_supported", "vs_1_1", "vs_2_0", "vs_2_sw",
                                             "ps_not_supported", "ps_1_1", "ps_1_2", "ps_1_3",
                                             "ps_1_4", "ps_2_0", "ps_2_sw"};

// The search compares the id field, not the position. The result is never null, but the row's
// shader may be, because unlike GrFindPixelShader this does not check for an object.
VertexShaderEntry* GrFindVertexShader(uint32_t id) {
    for (VertexShaderEntry& row : VertexShaderTable) {
        if (row.id == id) return &row;
    }
    // The id is printed as signed, so 0xFFFFFFFF appears in the log as -1.
    DebugPrint("ERROR - Unknown vertex shader: %d\n", int(id));
    return &VertexShaderTable[0];
}

PixelShader* GrFindPixelShader(uint32_t id) {
    for (PixelShaderEntry& row : PixelShaderTable) {
        // A row counts as found only once its object exists.
        if (row.id == id && row.shader) return row.shader;
        // Ids are unique, so a matching row without an object ends the search and falls into the
        // same error path as an unknown id.
        if (row.id == id) break;
    }
    DebugPrint("ERROR - Unknown Pixel shader: %d\n", int(id));
    // This is null as long as row 0 has no object itself.
    return PixelShaderTable[0].shader;
}

// ---- Shader objects ----

bool VertexShader::createFromProgram(const char* program) {
    // The device writes a new pointer over m_Shader, so the old reference has to go first or it
    // would leak. A failed call therefore leaves the object empty, not with its earlier shader.
    release();
    // A null program stops the chain before the device is asked. No length is passed, because a
    // Direct3D 9 program is a stream of DWORD tokens with its own end token.
    return program && SUCCEEDED(Direct3D::getInstance()->createVertexShader(reinterpret_cast<const DWORD*>(program),
                                                                            &m_Shader)) &&
           m_Shader;
}

void VertexShader::release() {
    // Clearing the pointer makes repeated calls harmless, which the rebuild relies on: it releases
    // here and again through createFromProgram.
    if (m_Shader) {
        m_Shader->Release();
        m_Shader = nullptr;
    }
}

bool VertexShader::compileFromFile(const char* name, const char* profile) {
    // The old shader is dropped before anything can fail, so after a false result shader() returns
    // null.
    release();
    char path[260];
    if (!SourcePath(kVertexShaderFolder, name, path)) {
        DebugPrint("ERROR: Failed to compile vertex shader %s\n", name ? name : "(none)");
        return false;
    }
    ID3DXBuffer* code = nullptr;
    // The entry point has to be called main, and profile is a target such as "vs_1_1". The null
    // arguments ask for no macros, include handler, error text or constant table, so the log names
    // only the file and not the compiler's message.
    if (FAILED(D3DXCompileShaderFromFileA(path, nullptr, nullptr, "main", profile, 0, &code, nullptr, nullptr)) ||
        !code) {
        // SourcePath has already refused a null name, so it can be printed directly.
        DebugPrint("ERROR: Failed to compile vertex shader %s\n", name);
        return false;
    }
    // The byte code belongs to the buffer, so the shader has to be made before the buffer is
    // released. A refusal by the device is not logged here; only the return value shows it.
    bool made = createFromProgram(static_cast<const char*>(code->GetBufferPointer()));
    code->Release();
    return made;
}

bool PixelShader::createFromProgram(const char* program) {
    // Same contract as the vertex version: the old shader goes first, and a null program or a
    // device failure leaves the object empty.
    release();
    return program && SUCCEEDED(Direct3D::getInstance()->createPixelShader(reinterpret_cast<const DWORD*>(program),
                                                                           &m_Shader)) &&
           m_Shader;
}

void PixelShader::release() {
    if (m_Shader) {
        m_Shader->Release();
        m_Shader = nullptr;
    }
}

bool PixelShader::assembleFromFile(const char* name, const char*) {
    release();
    char path[260];
    if (!SourcePath(kPixelShaderFolder, name, path)) {
        DebugPrint("ERROR: Failed to compile pixel shader %s\n", name ? name : "(none)");
        return false;
    }
    ID3DXBuffer* code = nullptr;
    // Pixel sources are shader assembly, so they go through the assembler, which takes neither an
    // entry point nor a profile. A missing file and a syntax error give the same log line.
    if (FAILED(D3DXAssembleShaderFromFileA(path, nullptr, nullptr, 0, &code, nullptr)) || !code) {
        DebugPrint("ERROR: Failed to compile pixel shader %s\n", name);
        return false;
    }
    bool made = createFromProgram(static_cast<const char*>(code->GetBufferPointer()));
    // The buffer is released whether or not the device accepted the program.
    code->Release();
    return made;
}
