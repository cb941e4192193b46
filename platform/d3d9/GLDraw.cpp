// State setting and drawing of the OpenGL-backed device: the Direct3D state is kept as
// given and turned into GL state, programs and vertex attributes at each draw.

#include "platform/d3d9/GLDevice.h"

#include "core/DebugPrint.h"
#include "platform/d3d9/D3D9TestHooks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace gl_draw {
// The draws sent to GL (main thread only, as every draw).
uint64_t g_DrawCalls = 0;
// Set by runs that read no picture: draws stop short of GL (see D3D9SkipRasterizing).
bool g_SkipRasterizing = false;
} // namespace gl_draw

// The count includes draws held back by D3D9SkipRasterizing, as both draw methods raise it outside
// that test.
uint64_t D3D9DrawCalls() { return gl_draw::g_DrawCalls; }
void D3D9SkipRasterizing(bool skip) { gl_draw::g_SkipRasterizing = skip; }
bool D3D9RasterizingSkipped() { return gl_draw::g_SkipRasterizing; }

// Only stores the value. applyPipelineState reads the table at the next draw, so the order in
// which states are set between two draws does not matter.
HRESULT GLDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= 256) return D3DERR_INVALIDCALL;
    m_RenderStates[state] = value;
    return D3D_OK;
}

HRESULT GLDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= 8) return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is dropped. Setting the texture that is
    // already bound could otherwise destroy it when the slot holds its last reference.
    if (texture) texture->AddRef();
    if (m_Textures[stage]) m_Textures[stage]->Release();
    m_Textures[stage] = texture;
    return D3D_OK;
}

HRESULT GLDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= 8 || type >= 32) return D3DERR_INVALIDCALL;
    m_StageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT GLDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= 16 || type >= 16) return D3DERR_INVALIDCALL;
    m_SamplerStates[sampler][type] = value;
    // Marks the whole sampler for applySamplers, which then sends all its parameters again. That
    // method visits only the first kBoundStages samplers, so the flags of higher ones stay set.
    m_SamplerDirty[sampler] = true;
    return D3D_OK;
}

// Swaps a held reference in the same order as SetTexture. Either side may be null, which is how a
// binding is cleared.
template <class T>
static void Rebind(T*& slot, T* value) {
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

HRESULT GLDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    Rebind(m_VertexShader, static_cast<GLVertexShader*>(shader));
    return D3D_OK;
}

HRESULT GLDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    Rebind(m_PixelShader, static_cast<GLPixelShader*>(shader));
    return D3D_OK;
}

HRESULT GLDevice::SetFVF(DWORD fvf) {
    m_FVF = fvf;
    // A declaration takes precedence over the vertex format at draw time, so it has to go for a
    // new format to count. A format of 0 leaves the declaration in place.
    if (fvf && m_Declaration) {
        m_Declaration->Release();
        m_Declaration = nullptr;
    }
    return D3D_OK;
}

// World, view and projection are kept apart and multiplied in prepareDraw. Other transform types
// are accepted without effect.
HRESULT GLDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    if (type == D3DTS_VIEW) m_View = *matrix;
    else if (type == D3DTS_PROJECTION) m_Projection = *matrix;
    else if (uint32_t(type) == D3DTS_WORLD) m_World = *matrix;
    return D3D_OK;
}

HRESULT GLDevice::SetVertexShaderConstantF(UINT first, const float* data, UINT count) {
    // Written as a subtraction so that a huge count cannot wrap round: with first = 90, a count of
    // 6 passes and 7 is refused.
    if (!data || first >= 96 || count > 96 - first) return D3DERR_INVALIDCALL;
    // Only registers whose values change count as changed: programs are not given the
    // same values again.
    bool changed = false;
    for (UINT r = first; r < first + count; ++r, data += 4) {
        if (std::memcmp(m_VSConstants[r], data, sizeof(float) * 4) == 0) continue;
        // The version rises at most once per call, and the changed registers share it. If c4 to c6
        // are set at version 1 and c5 keeps its value, c4 and c6 are stamped 2 and c5 keeps its
        // old stamp.
        if (!changed) ++m_VSConstantsVersion;
        changed = true;
        std::memcpy(m_VSConstants[r], data, sizeof(float) * 4);
        m_VSRegisterVersion[r] = m_VSConstantsVersion;
    }
    return D3D_OK;
}

HRESULT GLDevice::SetPixelShaderConstantF(UINT first, const float* data, UINT count) {
    if (!data || first >= 8 || count > 8 - first) return D3DERR_INVALIDCALL;
    // The range is compared as one block and there is a single version for all 8 registers, so one
    // changed value makes prepareDraw upload the full set.
    if (std::memcmp(m_PSConstants[first], data, sizeof(float) * 4 * count) == 0) return D3D_OK;
    std::memcpy(m_PSConstants[first], data, sizeof(float) * 4 * count);
    ++m_PSConstantsVersion;
    return D3D_OK;
}

HRESULT GLDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    if (stream >= 16) return D3DERR_INVALIDCALL;
    Rebind(m_Streams[stream].buffer, static_cast<GLVertexBuffer*>(buffer));
    m_Streams[stream].offset = offset;
    // A stride of 0 is kept as given. For vertex formats, setUpAttributes puts the size of the
    // format in its place.
    m_Streams[stream].stride = stride;
    return D3D_OK;
}

HRESULT GLDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    Rebind(m_Indices, static_cast<GLIndexBuffer*>(buffer));
    return D3D_OK;
}

HRESULT GLDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    m_Viewport = *viewport;
    return D3D_OK;
}

// Materials and lights have only their arguments checked. Nothing is stored, so these calls do not
// affect any draw.
HRESULT GLDevice::SetMaterial(const D3DMATERIAL9* material) { return material ? D3D_OK : D3DERR_INVALIDCALL; }
HRESULT GLDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    return light && index < 8 ? D3D_OK : D3DERR_INVALIDCALL;
}
HRESULT GLDevice::LightEnable(DWORD index, BOOL) { return index < 8 ? D3D_OK : D3DERR_INVALIDCALL; }

HRESULT GLDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
    Rebind(m_Declaration, static_cast<GLVertexDeclaration*>(decl));
    // The counterpart of SetFVF: a declaration clears the vertex format, so at most one of the two
    // describes the vertices. Passing null leaves the format alone.
    if (decl) m_FVF = 0;
    return D3D_OK;
}

// ---- Drawing ----

void GLDevice::applyPipelineState() {
    const DWORD* rs = m_RenderStates;
    // Depth testing needs a bound depth surface as well as the render state; without one the test
    // is switched off whatever the state says.
    bool depth = rs[D3DRS_ZENABLE] && m_Depth;
    m_Cache.enable(GL_DEPTH_TEST, depth);
    if (depth) m_Cache.depthFunc(GLCompareFunc(rs[D3DRS_ZFUNC]));
    m_Cache.depthMask(rs[D3DRS_ZWRITEENABLE] != 0);
    bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    m_Cache.enable(GL_BLEND, blend);
    // Factors and equation are sent only while blending is on. The render states keep them, so
    // they are picked up at the first draw that enables it.
    if (blend) {
        m_Cache.blendFunc(GLBlendFactor(rs[D3DRS_SRCBLEND]), GLBlendFactor(rs[D3DRS_DESTBLEND]));
        m_Cache.blendEquation(GLBlendOp(rs[D3DRS_BLENDOP]));
    }
    // Front faces are Direct3D's clockwise ones, which are GL's counter-clockwise after the y flip.
    m_Cache.frontFace(GL_CCW);
    // Any value other than the two winding modes, D3DCULL_NONE included, turns culling off.
    bool cull = rs[D3DRS_CULLMODE] == D3DCULL_CCW || rs[D3DRS_CULLMODE] == D3DCULL_CW;
    m_Cache.enable(GL_CULL_FACE, cull);
    // D3DCULL_CCW drops the faces Direct3D sees as counter-clockwise. With the front face set
    // above these are GL's back faces, so D3DCULL_CW takes the front ones.
    if (cull) m_Cache.cullFace(rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    // The low four bits are red, green, blue and alpha in that order, so 0x7 writes colour and
    // leaves alpha untouched.
    m_Cache.colorMask(rs[D3DRS_COLORWRITEENABLE] & 0xF);
    // A depth surface whose format has no stencil bits also turns the test off.
    bool stencil = rs[D3DRS_STENCILENABLE] && m_Depth && GLHasStencil(m_Depth->format);
    m_Cache.enable(GL_STENCIL_TEST, stencil);
    if (stencil) {
        m_Cache.stencilFunc(GLCompareFunc(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
        m_Cache.stencilOp(GLStencilOp(rs[D3DRS_STENCILFAIL]), GLStencilOp(rs[D3DRS_STENCILZFAIL]),
                          GLStencilOp(rs[D3DRS_STENCILPASS]));
        m_Cache.stencilWriteMask(rs[D3DRS_STENCILWRITEMASK]);
    }
    // Without clipping Direct3D leaves depth outside 0..1 to the rasteriser; clamp it rather
    // than lose the primitive (the 2D matrix puts the farthest screen depth just beyond 1).
    m_Cache.enable(GL_DEPTH_CLAMP, rs[D3DRS_CLIPPING] == 0);
    m_Cache.polygonMode(rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                        : rs[D3DRS_FILLMODE] == D3DFILL_POINT  ? GL_POINT
                                                               : GL_FILL);
}

// Binds the textures of the stages the programs sample (s0-s3): a cube texture on the
// unit's cube target, any other on its 2D target; the other target keeps white.
void GLDevice::applySamplers() {
    for (DWORD s = 0; s < kBoundStages; ++s) {
        IDirect3DBaseTexture9* texture = m_Textures[s];
        GLuint flat = m_WhiteTexture, cube = m_WhiteCube;
        if (texture && texture->GetType() == D3DRTYPE_CUBETEXTURE) {
            cube = static_cast<GLCubeTexture*>(texture)->texture;
        } else if (texture) {
            flat = static_cast<GLTexture*>(texture)->texture;
        }
        // Both targets of the unit are set for each stage, with white standing in where there is
        // no texture, so nothing from an earlier draw stays bound on either.
        m_Cache.unit(s, flat, cube, m_Samplers[s]);
        // Sampler objects keep their parameters between draws, so the calls below run only after
        // SetSamplerState has touched this sampler.
        if (!m_SamplerDirty[s]) continue;
        m_SamplerDirty[s] = false;
        const DWORD* ss = m_SamplerStates[s];
        GLuint sm = m_Samplers[s];
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, GLint(GLAddressMode(ss[D3DSAMP_ADDRESSU])));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, GLint(GLAddressMode(ss[D3DSAMP_ADDRESSV])));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, GLint(GLAddressMode(ss[D3DSAMP_ADDRESSW])));
        D3DCOLOR b = ss[D3DSAMP_BORDERCOLOR];
        // D3DCOLOR packs alpha, red, green, blue from the top byte down, while GL wants red first:
        // 0x80FF0000 becomes red 1, green 0, blue 0, alpha 128/255.
        float border[4] = {float((b >> 16) & 0xFF) / 255.0f, float((b >> 8) & 0xFF) / 255.0f, float(b & 0xFF) / 255.0f,
                           float(b >> 24) / 255.0f};
        glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
        // The comparison takes in anisotropic filtering, which ranks above linear in Direct3D and
        // has no filter value of its own in GL. The anisotropy is set separately below.
        bool magLinear = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        bool minLinear = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        GLint minFilter;
        // GL folds Direct3D's separate minification and mip filters into one value. With no mip
        // filter the plain GL_LINEAR or GL_NEAREST samples only the base level.
        switch (ss[D3DSAMP_MIPFILTER]) {
        case D3DTEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
        case D3DTEXF_LINEAR: case D3DTEXF_ANISOTROPIC:
            minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            break;
        default: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
        }
        glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, minFilter);
        if (m_MaxAnisotropy > 1.0f) {
            // GL refuses values below 1, so a state of 0 counts as 1, and a request of 16 on a
            // device that allows 8 gives 8. Other minification filters send 1, which undoes an
            // earlier anisotropic setting.
            float a = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC ? float(std::max<DWORD>(1, ss[D3DSAMP_MAXANISOTROPY]))
                                                                   : 1.0f;
            glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(a, m_MaxAnisotropy));
        }
    }
    // Leaves unit 0 active for code that binds textures without choosing a unit.
    m_Cache.activeUnitZero();
}

// The program of the current pair of stages: the vertex program or the fixed vertex
// stage with the pixel program or the texture-stage emulation, linked once per pair.
GLuint GLDevice::programFor() {
    const GLShader& vs = m_VertexShader ? m_VertexShader->s : m_FixedVertex;
    const GLShader& ps = m_PixelShader ? m_PixelShader->s : m_FixedPixel;
    auto key = std::make_pair(vs.id, ps.id);
    // Consecutive draws mostly keep the same pair of stages, so the last key is compared before
    // the map is searched.
    if (m_LastProgram && key == m_LastProgramKey) return m_LastProgram->program;
    auto it = m_Programs.find(key);
    if (it != m_Programs.end()) {
        // Pointers to std::map elements survive later insertions, so m_LastProgram stays valid as
        // more programs are linked.
        m_LastProgram = &it->second;
        m_LastProgramKey = key;
        return it->second.program;
    }
    Program p;
    p.program = GLLinkProgram(vs.shader, ps.shader);
    p.constants = vs.constants;
    if (p.program) {
        // A uniform the linker has removed or the shader does not declare gives -1, and the
        // glUniform calls ignore that location. Callers can therefore set uniforms without testing
        // each one.
        auto loc = [&p](const char* name) { return glGetUniformLocation(p.program, name); };
        p.pixelOffset = loc("gv_PixelOffset");
        p.depthRemap = loc("gv_DepthRemap");
        p.alphaFunc = loc("gv_AlphaFunc");
        p.alphaRef = loc("gv_AlphaRef");
        p.worldViewProj = loc("u_WorldViewProj");
        p.pretransformed = loc("u_Pretransformed");
        p.viewport = loc("u_Viewport");
        p.texIndex = loc("u_TexIndex");
        p.stage0 = loc("u_Stage0");
        p.stage0Alpha = loc("u_Stage0Alpha");
        p.stage1 = loc("u_Stage1");
        p.stage1Alpha = loc("u_Stage1Alpha");
        p.c = loc("c");
        p.pc = loc("pc");
    }
    // A failed link is stored as well, with program 0, so a bad pair is not linked again at every
    // draw. prepareDraw refuses the draw when it sees the 0.
    m_LastProgram = &(m_Programs[key] = p);
    m_LastProgramKey = key;
    return p.program;
}

void GLDevice::uploadVertexConstants(Program& p) {
    // A negative location means the program reads no constants. Equal versions mean no register
    // has changed since this program was last given them.
    if (p.c < 0 || p.vsVersion == m_VSConstantsVersion) return;
    int first = -1, last = -1;
    for (int r = 0; r < p.constants; ++r) {
        // Registers start at version 0, as does p.vsVersion, so those never set are not sent to a
        // new program. Their stored zeros match the zeros GL gives uniforms at link time.
        if (m_VSRegisterVersion[r] > p.vsVersion) {
            if (first < 0) first = r;
            last = r;
        }
    }
    // One call covers the span from the first to the last changed register, including unchanged
    // ones between: changes to c4 and c9 send six registers. It relies on the array's elements
    // having consecutive locations.
    if (first >= 0) glUniform4fv(p.c + first, last - first + 1, &m_VSConstants[first][0]);
    // Moved on even when no register in this program's range changed, so the loop is not run again
    // until the next change.
    p.vsVersion = m_VSConstantsVersion;
}

// Points the vertex attributes at the streams as the declaration or vertex format
// says, unless they already do; false without a stream to read.
bool GLDevice::setUpAttributes() {
    AttributeKey key;
    key.declaration = m_Declaration;
    // The vertex format is ignored while a declaration is bound, so it must not make the key
    // differ.
    key.fvf = m_Declaration ? 0 : m_FVF;
    for (int i = 0; i < 16; ++i) {
        key.buffers[i] = m_Streams[i].buffer;
        key.offsets[i] = m_Streams[i].offset;
        key.strides[i] = m_Streams[i].stride;
    }
    key.bufferGeneration = GLBufferGeneration();
    key.valid = true;
    // Bound before the early return, because the draw reads its attributes from this array object
    // even when nothing is set up again.
    m_Cache.vertexArray(m_Vao);
    // Compares the fields that come before pretransformed, which is a result of the setup and not
    // part of what it depends on. A new input field must be placed before it to be noticed.
    if (m_Attributes.valid && std::memcmp(&key, &m_Attributes, offsetof(AttributeKey, pretransformed)) == 0) {
        return true;
    }
    // Invalid until the setup is complete, so that the return for a missing stream below cannot
    // leave a key that describes half-changed attributes.
    m_Attributes.valid = false;
    m_BoundElements = 0;
    bool pretransformed = false;
    // Arrays enabled for the previous layout would otherwise still be read, with pointers to
    // buffers this draw does not use.
    for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
    if (m_Declaration) {
        for (const D3DVERTEXELEMENT9& e : m_Declaration->elements) {
            int location = GLUsageLocation(e.Usage, e.UsageIndex);
            GLint size;
            GLenum type;
            bool normalised;
            // Elements with no matching shader input, an out-of-range stream or a type GL cannot
            // take are passed over, and the others are still set up.
            if (location < 0 || e.Stream >= 16 || !GLDeclType(e.Type, &size, &type, &normalised)) continue;
            const Stream& s = m_Streams[e.Stream];
            // With its array left disabled the attribute reads its constant value, such as the
            // white that refreshCache sets for attribute 4.
            if (!s.buffer) continue;
            if (e.Usage == D3DDECLUSAGE_POSITIONT) pretransformed = true;
            // glVertexAttribPointer records the buffer bound at the time of the call, so the right
            // one must be bound before each pointer is set.
            glBindBuffer(GL_ARRAY_BUFFER, s.buffer->buffer.buffer);
            glEnableVertexAttribArray(GLuint(location));
            // The last argument is a byte offset into the bound buffer and not an address: stream
            // offset 64 with element offset 12 passes 76.
            glVertexAttribPointer(GLuint(location), size, type, normalised ? GL_TRUE : GL_FALSE, GLsizei(s.stride),
                                  reinterpret_cast<const void*>(uintptr_t(s.offset + e.Offset)));
        }
    } else {
        const Stream& s = m_Streams[0];
        if (!s.buffer) return false;
        GLFvfPart parts[16];
        int count = 0;
        UINT size = GLFvfLayout(m_FVF, parts, &count);
        // Without a stride the vertices are taken as tightly packed, at the size the format works
        // out to. stream0Holds makes the same choice, and the two must agree.
        UINT stride = s.stride ? s.stride : size;
        pretransformed = (m_FVF & D3DFVF_XYZRHW) != 0;
        glBindBuffer(GL_ARRAY_BUFFER, s.buffer->buffer.buffer);
        for (int i = 0; i < count; ++i) {
            glEnableVertexAttribArray(GLuint(parts[i].location));
            glVertexAttribPointer(GLuint(parts[i].location), parts[i].size, parts[i].type,
                                  parts[i].normalised ? GL_TRUE : GL_FALSE, GLsizei(stride),
                                  reinterpret_cast<const void*>(uintptr_t(s.offset + parts[i].offset)));
        }
    }
    // The attributes keep their own buffers, so clearing the general binding does not disturb
    // them.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_Attributes = key;
    m_Attributes.pretransformed = pretransformed;
    return true;
}

// The size in bytes of one vertex of stream 0 as the current declaration or vertex
// format reads it (0 when nothing is read from stream 0).
UINT GLDevice::stream0VertexSize() const {
    if (!m_Declaration) {
        GLFvfPart parts[16];
        int count = 0;
        return GLFvfLayout(m_FVF, parts, &count);
    }
    UINT size = 0;
    for (const D3DVERTEXELEMENT9& e : m_Declaration->elements) {
        GLint n;
        GLenum type;
        bool normalised;
        if (e.Stream != 0 || !GLDeclType(e.Type, &n, &type, &normalised)) continue;
        // Floats take 4 bytes a component and shorts 2; the remaining types pack into 4 bytes in
        // all.
        UINT bytes = type == GL_FLOAT ? 4u * UINT(n) : type == GL_SHORT ? 2u * UINT(n) : 4u;
        // Takes the furthest end and not the sum, since elements may leave gaps or come in any
        // order: three floats at offset 0 and a colour at 12 give 16.
        size = std::max<UINT>(size, UINT(e.Offset) + bytes);
    }
    return size;
}

// False (logged) when vertices first .. last of stream 0 reach past its buffer.
bool GLDevice::stream0Holds(uint64_t first, uint64_t last) {
    const Stream& s = m_Streams[0];
    UINT size = stream0VertexSize();
    // With no buffer or nothing read from stream 0 there is no range to check. setUpAttributes
    // decides whether such a draw can go on.
    if (!s.buffer || size == 0) return true;
    UINT stride = s.stride ? s.stride : size;
    // The last vertex needs only its own size, not a full stride: offset 0, stride 32, size 24 and
    // last = 3 end at 96 + 24 = 120, so a 120-byte buffer is enough. The sum is made in 64 bits so
    // that it does not wrap at 32.
    uint64_t end = uint64_t(s.offset) + last * stride + size;
    if (first <= last && end <= s.buffer->buffer.length) return true;
    DebugPrint("D3D9/GL: draw refused: vertices %llu-%llu of stream 0 (stride %u, offset %u) pass the end of its "
               "%u-byte buffer\n",
               static_cast<unsigned long long>(first), static_cast<unsigned long long>(last), stride, s.offset,
               s.buffer->buffer.length);
    return false;
}

void GLDevice::refreshCache() {
    if (m_Cache.refresh()) {
        // GL state may have changed behind the cache: the attributes, their defaults and
        // the element buffer are set again too.
        m_Attributes.valid = false;
        m_BoundElements = 0;
        // These constant values belong to the context and not to the vertex array object. A
        // disabled array reads them, so they must be restored whenever the GL state may have been
        // changed elsewhere.
        glVertexAttrib4f(4, 1.0f, 1.0f, 1.0f, 1.0f);  // no diffuse colour reads as white
        glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

bool GLDevice::prepareDraw() {
    // Comes first, because the steps below skip GL calls on the strength of what the cache and the
    // attribute key remember.
    refreshCache();
    attachTargets();
    applyViewportAndScissor(false);
    applyPipelineState();
    applySamplers();
    GLuint program = programFor();
    if (!program) return false;
    // The program must be current before the uniforms below are set, as glUniform writes to the
    // program in use.
    m_Cache.program(program);
    // programFor has just pointed m_LastProgram at the entry for this pair, found or newly linked.
    Program& p = *m_LastProgram;

    // Clip space is 2 units wide, so 1/width is half a pixel: a 640-wide viewport gives 0.0015625.
    // An empty viewport gives 0 instead of dividing by zero.
    float offset[2] = {m_Viewport.Width ? 1.0f / float(m_Viewport.Width) : 0.0f,
                       m_Viewport.Height ? 1.0f / float(m_Viewport.Height) : 0.0f};
    // Uniform values belong to each program, so the last ones sent are remembered per program.
    // They start at -1, which no real value here takes, so a new program gets them all.
    if (offset[0] != p.lastPixelOffset[0] || offset[1] != p.lastPixelOffset[1]) {
        glUniform2f(p.pixelOffset, offset[0], offset[1]);
        p.lastPixelOffset[0] = offset[0];
        p.lastPixelOffset[1] = offset[1];
    }
    GLint remap = m_ClipControl ? 0 : 1;
    if (remap != p.lastDepthRemap) glUniform1i(p.depthRemap, p.lastDepthRemap = remap);
    bool alphaTest = m_RenderStates[D3DRS_ALPHATESTENABLE] != 0;
    // With the test off the function is 8, Direct3D's D3DCMP_ALWAYS, so the shader is told to pass
    // every pixel.
    GLint func = alphaTest ? GLint(m_RenderStates[D3DRS_ALPHAFUNC]) : 8;
    if (func != p.lastAlphaFunc) glUniform1i(p.alphaFunc, p.lastAlphaFunc = func);
    // Only the low byte counts, and it is sent on the 0 to 255 scale, not as a fraction.
    float ref = float(m_RenderStates[D3DRS_ALPHAREF] & 0xFF);
    if (ref != p.lastAlphaRef) glUniform1f(p.alphaRef, p.lastAlphaRef = ref);

    // Must run before the fixed vertex stage's uniforms, which use the pretransformed flag it
    // works out.
    if (!setUpAttributes()) return false;

    if (!m_VertexShader) {
        D3DMATRIX wv, wvp;
        // Direct3D multiplies row vectors, so the order is world, view, projection. Sent with
        // GL_FALSE, the same memory reads in GL as the transposed matrix, which suits column
        // vectors.
        GLMultiply(&wv, m_World, m_View);
        GLMultiply(&wvp, wv, m_Projection);
        glUniformMatrix4fv(p.worldViewProj, 1, GL_FALSE, &wvp.m[0][0]);
        glUniform1i(p.pretransformed, m_Attributes.pretransformed ? 1 : 0);
        glUniform4f(p.viewport, float(m_Viewport.X), float(m_Viewport.Y), float(m_Viewport.Width),
                    float(m_Viewport.Height));
        // The low 16 bits are the coordinate set. Direct3D keeps its texture-coordinate generation
        // flags in the high bits, and these are masked off.
        glUniform4i(p.texIndex, GLint(m_StageStates[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF),
                    GLint(m_StageStates[1][D3DTSS_TEXCOORDINDEX] & 0xFFFF),
                    GLint(m_StageStates[2][D3DTSS_TEXCOORDINDEX] & 0xFFFF),
                    GLint(m_StageStates[3][D3DTSS_TEXCOORDINDEX] & 0xFFFF));
    } else {
        uploadVertexConstants(p);
    }
    if (!m_PixelShader) {
        // The texture-stage emulation is given the operations of stages 0 and 1 only.
        const DWORD* s0 = m_StageStates[0];
        const DWORD* s1 = m_StageStates[1];
        glUniform4i(p.stage0, GLint(s0[D3DTSS_COLOROP]), GLint(s0[D3DTSS_COLORARG1]), GLint(s0[D3DTSS_COLORARG2]),
                    GLint(s0[D3DTSS_ALPHAOP]));
        glUniform2i(p.stage0Alpha, GLint(s0[D3DTSS_ALPHAARG1]), GLint(s0[D3DTSS_ALPHAARG2]));
        glUniform4i(p.stage1, GLint(s1[D3DTSS_COLOROP]), GLint(s1[D3DTSS_COLORARG1]), GLint(s1[D3DTSS_COLORARG2]),
                    GLint(s1[D3DTSS_ALPHAOP]));
        glUniform2i(p.stage1Alpha, GLint(s1[D3DTSS_ALPHAARG1]), GLint(s1[D3DTSS_ALPHAARG2]));
    } else if (p.pc >= 0 && p.psVersion != m_PSConstantsVersion) {
        // Sends all 8 registers, as pixel constants have one version between them and no record of
        // which changed.
        glUniform4fv(p.pc, 8, &m_PSConstants[0][0]);
        p.psVersion = m_PSConstantsVersion;
    }
    return true;
}

HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) {
    // A lost device accepts draws and does nothing, reporting success.
    if (m_Lost) return D3D_OK;
    GLsizei vertices = 0;
    GLenum mode = GLPrimitiveMode(type, count, &vertices);
    if (vertices <= 0) return D3D_OK;
    // Checked before any GL state is touched: a triangle list of 2 triangles from vertex 4 has 6
    // vertices and reads 4 to 9.
    if (!stream0Holds(startVertex, uint64_t(startVertex) + uint64_t(vertices) - 1)) return D3DERR_INVALIDCALL;
    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    // Runs without a picture still go through the checks and the state setup, and stop only at the
    // GL draw call.
    if (!gl_draw::g_SkipRasterizing) glDrawArrays(mode, GLint(startVertex), vertices);
    ++gl_draw::g_DrawCalls;
    return D3D_OK;
}

HRESULT GLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                       UINT count) {
    if (m_Lost) return D3D_OK;
    if (!m_Indices) return D3DERR_INVALIDCALL;
    GLsizei vertices = 0;
    GLenum mode = GLPrimitiveMode(type, count, &vertices);
    if (vertices <= 0) return D3D_OK;
    bool wide = m_Indices->format == D3DFMT_INDEX32;
    UINT indexSize = wide ? 4 : 2;
    // The end is compared in bytes: 12 indices from index 6 need (6 + 12) * 2 = 36 bytes with
    // 16-bit indices. This must pass before largestIndex reads the same range below.
    if ((uint64_t(startIndex) + uint64_t(vertices)) * indexSize > m_Indices->buffer.length) {
        DebugPrint("D3D9/GL: draw refused: indices %u-%llu pass the end of the index buffer\n", startIndex,
                   static_cast<unsigned long long>(uint64_t(startIndex) + uint64_t(vertices) - 1));
        return D3DERR_INVALIDCALL;
    }
    // The vertices the indices name, as the draw would read them.
    int64_t largest = int64_t(baseVertex) + int64_t(m_Indices->buffer.largestIndex(startIndex, UINT(vertices), wide));
    // The negative test comes first, so the casts to unsigned see only valid values. The range
    // starts at baseVertex itself, as if index 0 were used, and ends at the largest index actually
    // named.
    if (baseVertex < 0 || !stream0Holds(uint64_t(baseVertex), uint64_t(largest))) return D3DERR_INVALIDCALL;
    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    // The element buffer binding belongs to the vertex array object, so this must follow
    // prepareDraw, which binds that object and may reset m_BoundElements to 0.
    if (m_BoundElements != m_Indices->buffer.buffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices->buffer.buffer);
        m_BoundElements = m_Indices->buffer.buffer;
    }
    if (!gl_draw::g_SkipRasterizing) {
        // The start is passed as a byte offset into the element buffer, and GL adds baseVertex to
        // each index it reads.
        glDrawElementsBaseVertex(mode, vertices, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(uintptr_t(startIndex) * indexSize), baseVertex);
    }
    ++gl_draw::g_DrawCalls;
    return D3D_OK;
}
