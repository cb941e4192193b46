// The GLSL around the shader programs the game hands to the device, and the device's
// own programs.
//
// A vertex program is a GLSL body behind the vertex preamble:
//  - inputs in_Position (0), in_BlendWeight (1), in_BlendIndices (2), in_Normal (3),
//    in_Color0 (4), in_Color1 (5), in_Tangent (6), in_TexCoord0-7 (8-15), each bound
//    to the declaration element or vertex-format part of that usage (D3DCOLOR elements
//    arrive as normalised BGRA, so memory byte k of a colour is in_ColorN.zyxw[k]);
//  - the constant registers `uniform vec4 c[N]`, N from 1 to 96 (as many as the program
//    reads; registers beyond them are not sent to it);
//  - shader model 1.1's output registers gv_Diffuse and gv_Specular (oD0, oD1, clamped
//    to [0, 1] on the way out, as the hardware does) and gv_Tex0-gv_Tex3 (oT0-oT3);
//    registers a program does not write are (0, 0, 0, 0), texture sets (0, 0, 0, 1);
//  - gvSetPosition(vec4 clip) to write the position.
// A pixel program is a GLSL body behind the pixel preamble:
//  - the same registers as inputs (gv_Diffuse, gv_Specular, gv_Tex0-gv_Tex3), so that
//    every vertex program links with every pixel program;
//  - the constants `uniform vec4 pc[8]` (GL wants one type per uniform name);
//  - the samplers s0-s3 of texture stages 0-3, which the program declares itself as
//    sampler2D, or samplerCube where the stage holds a cube texture;
//  - gvStep(x), a value as a ps_1_1 register holds it (clamped to [-1, 1]), for the
//    steps of a program's arithmetic;
//  - gvOutput(vec4 colour), which saturates the colour, applies the alpha test and
//    writes it.
// The fixed-function stand-ins use the same registers, so a vertex program also links
// with the texture-stage emulation and the fixed vertex stage with a pixel program.

#include "platform/d3d9/GLInternal.h"
#include "platform/d3d9/GLStateCache.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* kVertexPreambleHead = R"(#version 330 core
layout(location = 0) in vec4 in_Position;
layout(location = 1) in vec4 in_BlendWeight;
layout(location = 2) in vec4 in_BlendIndices;
layout(location = 3) in vec4 in_Normal;
layout(location = 4) in vec4 in_Color0;
layout(location = 5) in vec4 in_Color1;
layout(location = 6) in vec4 in_Tangent;
layout(location = 8) in vec4 in_TexCoord0;
layout(location = 9) in vec4 in_TexCoord1;
layout(location = 10) in vec4 in_TexCoord2;
layout(location = 11) in vec4 in_TexCoord3;
layout(location = 12) in vec4 in_TexCoord4;
layout(location = 13) in vec4 in_TexCoord5;
layout(location = 14) in vec4 in_TexCoord6;
layout(location = 15) in vec4 in_TexCoord7;
)";
// Then "uniform vec4 c[N];", N the registers the program reads (see ConstantRegisters).
const char* kVertexPreambleTail = R"(
uniform vec2 gv_PixelOffset;
uniform int gv_DepthRemap;
// Passes that draw the same geometry again with another program (projections laid on
// with a depth test of "equal") rely on the same arithmetic giving the same position.
invariant gl_Position;
out vec4 gv_Diffuse;
out vec4 gv_Specular;
out vec4 gv_Tex0;
out vec4 gv_Tex1;
out vec4 gv_Tex2;
out vec4 gv_Tex3;
vec4 gvReg_Diffuse = vec4(0.0);
vec4 gvReg_Specular = vec4(0.0);
vec4 gvReg_Tex0 = vec4(0.0, 0.0, 0.0, 1.0);
vec4 gvReg_Tex1 = vec4(0.0, 0.0, 0.0, 1.0);
vec4 gvReg_Tex2 = vec4(0.0, 0.0, 0.0, 1.0);
vec4 gvReg_Tex3 = vec4(0.0, 0.0, 0.0, 1.0);
void gvSetPosition(vec4 p) {
    p.y = -p.y;
    p.xy += gv_PixelOffset * p.w;
    if (gv_DepthRemap != 0) p.z = 2.0 * p.z - p.w;
    gl_Position = p;
}
#define gv_Diffuse gvReg_Diffuse
#define gv_Specular gvReg_Specular
#define gv_Tex0 gvReg_Tex0
#define gv_Tex1 gvReg_Tex1
#define gv_Tex2 gvReg_Tex2
#define gv_Tex3 gvReg_Tex3
#define main gvProgramMain
)";

const char* kVertexEpilogue = R"(
#undef main
#undef gv_Diffuse
#undef gv_Specular
#undef gv_Tex0
#undef gv_Tex1
#undef gv_Tex2
#undef gv_Tex3
void main() {
    gvProgramMain();
    gv_Diffuse = clamp(gvReg_Diffuse, 0.0, 1.0);
    gv_Specular = clamp(gvReg_Specular, 0.0, 1.0);
    gv_Tex0 = gvReg_Tex0;
    gv_Tex1 = gvReg_Tex1;
    gv_Tex2 = gvReg_Tex2;
    gv_Tex3 = gvReg_Tex3;
}
)";

const char* kPixelPreamble = R"(#version 330 core
in vec4 gv_Diffuse;
in vec4 gv_Specular;
in vec4 gv_Tex0;
in vec4 gv_Tex1;
in vec4 gv_Tex2;
in vec4 gv_Tex3;
uniform vec4 pc[8];
uniform int gv_AlphaFunc;
uniform float gv_AlphaRef;
out vec4 gv_FragColor;
// A value as a ps_1_1 register holds it: within [-1, 1].
vec4 gvStep(vec4 x) { return clamp(x, -1.0, 1.0); }
float gvStep(float x) { return clamp(x, -1.0, 1.0); }
void gvOutput(vec4 colour) {
    colour = clamp(colour, 0.0, 1.0);
    float a = floor(colour.a * 255.0 + 0.5);
    bool pass = true;
    if (gv_AlphaFunc == 1) pass = false;
    else if (gv_AlphaFunc == 2) pass = a < gv_AlphaRef;
    else if (gv_AlphaFunc == 3) pass = a == gv_AlphaRef;
    else if (gv_AlphaFunc == 4) pass = a <= gv_AlphaRef;
    else if (gv_AlphaFunc == 5) pass = a > gv_AlphaRef;
    else if (gv_AlphaFunc == 6) pass = a != gv_AlphaRef;
    else if (gv_AlphaFunc == 7) pass = a >= gv_AlphaRef;
    if (!pass) discard;
    gv_FragColor = colour;
}
)";

// The fixed vertex stage: positions through world x view x projection, or
// pre-transformed (XYZRHW) screen positions; the diffuse and specular colours; texture
// sets picked per stage by D3DTSS_TEXCOORDINDEX.
const char* kFixedVertex = R"(
uniform mat4 u_WorldViewProj;
uniform int u_Pretransformed;
uniform vec4 u_Viewport;
uniform ivec4 u_TexIndex;
vec4 gvPick(int i) {
    if (i == 1) return in_TexCoord1;
    if (i == 2) return in_TexCoord2;
    if (i == 3) return in_TexCoord3;
    if (i == 4) return in_TexCoord4;
    if (i == 5) return in_TexCoord5;
    if (i == 6) return in_TexCoord6;
    if (i == 7) return in_TexCoord7;
    return in_TexCoord0;
}
void main() {
    vec4 clip;
    if (u_Pretransformed != 0) {
        float w = in_Position.w != 0.0 ? 1.0 / in_Position.w : 1.0;
        vec2 ndc = vec2((in_Position.x - u_Viewport.x) / u_Viewport.z * 2.0 - 1.0,
                        1.0 - (in_Position.y - u_Viewport.y) / u_Viewport.w * 2.0);
        clip = vec4(ndc * w, in_Position.z * w, w);
    } else {
        clip = u_WorldViewProj * vec4(in_Position.xyz, 1.0);
    }
    gv_Diffuse = in_Color0;
    gv_Specular = in_Color1;
    gv_Tex0 = gvPick(u_TexIndex.x);
    gv_Tex1 = gvPick(u_TexIndex.y);
    gv_Tex2 = gvPick(u_TexIndex.z);
    gv_Tex3 = gvPick(u_TexIndex.w);
    gvSetPosition(clip);
}
)";

// The texture-stage emulation: two stages with the operations the game uses.
const char* kFixedPixel = R"(
uniform sampler2D s0;
uniform sampler2D s1;
uniform ivec4 u_Stage0;  // colour op, arg1, arg2, alpha op
uniform ivec2 u_Stage0Alpha;
uniform ivec4 u_Stage1;
uniform ivec2 u_Stage1Alpha;
vec4 arg(int a, vec4 tex, vec4 cur) {
    if (a == 2) return tex;
    if (a == 1) return cur;
    return gv_Diffuse;
}
vec4 op(int o, vec4 a, vec4 b) {
    if (o == 2) return a;
    if (o == 3) return b;
    if (o == 5) return clamp(a * b * 2.0, 0.0, 1.0);
    if (o == 6) return clamp(a * b * 4.0, 0.0, 1.0);
    if (o == 7) return clamp(a + b, 0.0, 1.0);
    return a * b;
}
vec4 stage(ivec4 s, ivec2 sa, vec4 tex, vec4 cur) {
    vec4 r = cur;
    r.rgb = op(s.x, arg(s.y, tex, cur), arg(s.z, tex, cur)).rgb;
    if (s.w != 1) r.a = op(s.w, arg(sa.x, tex, cur), arg(sa.y, tex, cur)).a;
    return r;
}
void main() {
    vec4 cur = gv_Diffuse;
    if (u_Stage0.x != 1) {
        cur = stage(u_Stage0, u_Stage0Alpha, texture(s0, gv_Tex0.xy), cur);
        if (u_Stage1.x != 1) cur = stage(u_Stage1, u_Stage1Alpha, texture(s1, gv_Tex1.xy), cur);
    }
    gvOutput(cur);
}
)";

// Shows the presented image in the window, through the gamma lookup.
const char* kPresentVertex = R"(#version 330 core
out vec2 v_Tex;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_Tex = vec2((p.x + 1.0) * 0.5, 1.0 - (p.y + 1.0) * 0.5);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
const char* kPresentPixel = R"(#version 330 core
uniform sampler2D u_Image;
uniform sampler2D u_Gamma;
in vec2 v_Tex;
out vec4 o_Colour;
void main() {
    vec4 c = texture(u_Image, v_Tex);
    ivec3 i = ivec3(c.rgb * 255.0 + 0.5);
    o_Colour = vec4(texelFetch(u_Gamma, ivec2(i.r, 0), 0).r, texelFetch(u_Gamma, ivec2(i.g, 0), 0).g,
                    texelFetch(u_Gamma, ivec2(i.b, 0), 0).b, 1.0);
}
)";

GLuint Compile(GLenum stage, const char* preamble, const char* body, const char* epilogue) {
    GLuint shader = glCreateShader(stage);
    const char* sources[4] = {preamble ? preamble : "", preamble ? "#line 1\n" : "", body, epilogue ? epilogue : ""};
    glShaderSource(shader, 4, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        DebugPrint("D3D9/GL: %s program compilation failed:\n%s\n", stage == GL_VERTEX_SHADER ? "vertex" : "pixel",
                   log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// How many constant registers a vertex program reads: one past the highest c[n] it
// names, or all 96 when it picks registers by a computed index. Declaring no more than
// that keeps the constants GL sends with each draw small.
int ConstantRegisters(const char* body) {
    int count = 0;
    for (const char* p = body; (p = std::strstr(p, "c[")) != nullptr; p += 2) {
        if (p > body && (std::isalnum(static_cast<unsigned char>(p[-1])) || p[-1] == '_')) continue;
        const char* digits = p + 2;
        int n = 0;
        const char* q = digits;
        while (std::isdigit(static_cast<unsigned char>(*q))) n = n * 10 + (*q++ - '0');
        while (*q == ' ') ++q;
        if (q == digits || *q != ']') return 96;  // a computed index
        count = std::max(count, n + 1);
    }
    return std::clamp(count, 1, 96);
}

}  // namespace

GLuint GLCompileVertexProgram(const char* body, int* constants) {
    int count = ConstantRegisters(body);
    if (constants) *constants = count;
    std::string preamble = kVertexPreambleHead;
    preamble += "uniform vec4 c[" + std::to_string(count) + "];";
    preamble += kVertexPreambleTail;
    return Compile(GL_VERTEX_SHADER, preamble.c_str(), body, kVertexEpilogue);
}

GLuint GLCompilePixelProgram(const char* body) { return Compile(GL_FRAGMENT_SHADER, kPixelPreamble, body, nullptr); }

GLuint GLCompileFixedVertex() { return GLCompileVertexProgram(kFixedVertex); }

GLuint GLCompileFixedPixel() { return GLCompilePixelProgram(kFixedPixel); }

GLuint GLLinkProgram(GLuint vs, GLuint ps) {
    if (!vs || !ps) {
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        DebugPrint("D3D9/GL: program link failed:\n%s\n", log);
        glDeleteProgram(program);
        return 0;
    }
    glUseProgram(program);
    char name[8];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "s%d", i);
        GLint loc = glGetUniformLocation(program, name);
        if (loc >= 0) {
            glUniform1i(loc, i);
        }
    }
    glUseProgram(0);
    GLTouchState();
    return program;
}

GLuint GLBuildPresentProgram() {
    GLuint v = Compile(GL_VERTEX_SHADER, nullptr, kPresentVertex, nullptr);
    GLuint p = Compile(GL_FRAGMENT_SHADER, nullptr, kPresentPixel, nullptr);
    GLuint program = GLLinkProgram(v, p);
    if (v) glDeleteShader(v);
    if (p) glDeleteShader(p);
    return program;
}

uint64_t GLNextShaderId() {
    static uint64_t next = 1;
    return next++;
}
