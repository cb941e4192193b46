// The render-state command list: writers that queue changes into the requested
// record, the flush that sends what the device lacks, and the default device state.

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"

#include "core/DebugPrint.h"

#include <cstring>

namespace {

void DirectIdentity(D3DMATRIX* m) {
    std::memset(m, 0, sizeof *m);
    m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0f;
}

// Field-by-field comparison, used only by the flush. The depth range counts as well, so a viewport
// that differs only in MinZ or MaxZ is still sent.
bool SameViewport(const D3DVIEWPORT9& a, const D3DVIEWPORT9& b) {
    return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height && a.MinZ == b.MinZ &&
           a.MaxZ == b.MaxZ;
}

// All three fields must match. Moving to another offset inside the same buffer is a real change
// and has to reach the device.
bool SameStream(const StateStreamSource& a, const StateStreamSource& b) {
    return a.buffer == b.buffer && a.stride == b.stride && a.offset == b.offset;
}

}  // namespace

// The memset requires StateRecord to stay plain data, without constructors or owning members.
// Transforms then become identity matrices, because an all-zero matrix would collapse every vertex
// to the origin.
void Direct3D::initStateRecord(StateRecord* record) {
    std::memset(record, 0, sizeof *record);
    for (D3DMATRIX& m : record->transforms) {
        DirectIdentity(&m);
    }
}

// The writers call this before they touch m_Requested. If the record changed while its command was
// refused, a later call with the same value would be filtered out as already requested and the
// device would not get it.
bool Direct3D::roomForCommand() {
    if (m_CommandCount < kCommandCapacity) {
        return true;
    }
    // A full list refuses the change (the requested record is left as it was, so the
    // records stay truthful); said once per frame.
    if (!m_CommandOverflowLogged) {
        DebugPrint("Direct3D: render-state command list full (%u), state changes dropped this frame\n",
                   kCommandCapacity);
        m_CommandOverflowLogged = true;
    }
    return false;
}

// Only the kind and up to two indices are stored; the value itself stays in m_Requested until the
// flush. Writers have already checked for room, so they can ignore the result here.
bool Direct3D::appendCommand(uint32_t kind, uint32_t a, uint32_t b) {
    if (!roomForCommand()) return false;
    m_Commands[m_CommandCount++] = {kind, a, b};
    return true;
}

// There is no comparison with the previous material, so each call takes a list slot even when
// nothing changed.
void Direct3D::setMaterial(const D3DMATERIAL9& material) {
    if (!roomForCommand()) return;
    m_Requested.material = material;
    appendCommand(RC_MATERIAL);
}

// Pattern shared by the filtered writers: reject an index outside the record, drop a value that is
// already requested, make sure there is room, then record and queue. The comparison is with the
// requested record, not the applied one, so a change still waiting in the list counts as made.
void Direct3D::setRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (uint32_t(state) >= 256) return;
    // Forcing turns the filter off, so that resetStates can queue values equal to those in a
    // freshly cleared record.
    if (!m_Forcing && m_Requested.renderStates[state] == value) return;
    if (!roomForCommand()) return;
    m_Requested.renderStates[state] = value;
    appendCommand(RC_RENDER_STATE, state);
}

// Textures are compared by address, and null unbinds the stage. This method takes no reference on
// the texture.
void Direct3D::setTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= 8) return;
    if (!m_Forcing && m_Requested.textures[stage] == texture) return;
    if (!roomForCommand()) return;
    m_Requested.textures[stage] = texture;
    appendCommand(RC_TEXTURE, stage);
}

// Both indices go into the command, because the flush needs stage and type to find the value
// again.
void Direct3D::setTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= 8 || uint32_t(type) >= 128) return;
    if (!m_Forcing && m_Requested.stageStates[stage][type] == value) return;
    if (!roomForCommand()) return;
    m_Requested.stageStates[stage][type] = value;
    appendCommand(RC_STAGE_STATE, stage, type);
}

void Direct3D::setVertexShader(IDirect3DVertexShader9* shader) {
    if (!m_Forcing && m_Requested.vertexShader == shader) return;
    if (!roomForCommand()) return;
    m_Requested.vertexShader = shader;
    appendCommand(RC_VERTEX_SHADER);
}

void Direct3D::setPixelShader(IDirect3DPixelShader9* shader) {
    if (!m_Forcing && m_Requested.pixelShader == shader) return;
    if (!roomForCommand()) return;
    m_Requested.pixelShader = shader;
    appendCommand(RC_PIXEL_SHADER);
}

// Queued without a filter: in Direct3D 9 SetFVF and SetVertexDeclaration replace each other's
// vertex format, so an unchanged FVF may still need sending after a declaration was set.
void Direct3D::setFVF(DWORD fvf) {
    if (!roomForCommand()) return;
    m_Requested.fvf = fvf;
    appendCommand(RC_FVF);
}

void Direct3D::setSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= 16 || uint32_t(type) >= 128) return;
    if (!m_Forcing && m_Requested.samplerStates[sampler][type] == value) return;
    if (!roomForCommand()) return;
    m_Requested.samplerStates[sampler][type] = value;
    appendCommand(RC_SAMPLER_STATE, sampler, type);
}

void Direct3D::setSoftwareVertexProcessing(DWORD on) {
    if (!m_Forcing && m_Requested.softwareVertexProcessing == on) return;
    if (!roomForCommand()) return;
    m_Requested.softwareVertexProcessing = on;
    appendCommand(RC_SOFTWARE_VP);
}

// The limit of 300 leaves room for D3DTS_WORLD, which is 256, beside the low-numbered view and
// projection. Matrices are not compared, so each accepted call queues a command.
void Direct3D::setTransform(uint32_t type, const D3DMATRIX& matrix) {
    if (type >= 300) return;
    if (!roomForCommand()) return;
    m_Requested.transforms[type] = matrix;
    appendCommand(RC_TRANSFORM, type);
}

void Direct3D::setVertexConstants(UINT first, const float* data, UINT count) {
    // The count is tested against 96 - first rather than by adding, so a huge count cannot wrap
    // round. With first 90 only 6 registers remain: a count of 6 passes and 10 is refused as a
    // whole, with nothing copied.
    if (!data || first >= 96 || count == 0 || count > 96 - first) return;
    if (!roomForCommand()) return;
    std::memcpy(m_Requested.vertexConstants[first], data, sizeof(float) * 4 * count);
    appendCommand(RC_VERTEX_CONSTANTS, first, count);
}

void Direct3D::setPixelConstants(UINT first, const float* data, UINT count) {
    // Without pixel shader support the call does nothing, so callers need not test for it. The
    // range test has the same form as for vertex constants, with 8 registers.
    if (!m_PixelShaders || count == 0 || !data || first >= 8 || count > 8 - first) return;
    // Each register gets its own command, unlike the single ranged command for vertex constants.
    // If the list fills up midway, the registers already queued stay valid and the rest keep their
    // old requested values.
    for (UINT i = 0; i < count; ++i) {
        if (!roomForCommand()) return;
        std::memcpy(m_Requested.pixelConstants[first + i], data + i * 4, sizeof(float) * 4);
        appendCommand(RC_PIXEL_CONSTANT, first + i);
    }
}

void Direct3D::setStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    if (stream >= 16) return;
    // The initialiser follows the field order of StateStreamSource, buffer, stride, offset, which
    // differs from the parameter order of this method.
    StateStreamSource s{buffer, stride, offset};
    if (!m_Forcing && SameStream(m_Requested.streams[stream], s)) return;
    if (!roomForCommand()) return;
    m_Requested.streams[stream] = s;
    appendCommand(RC_STREAM_SOURCE, stream);
}

void Direct3D::setIndices(IDirect3DIndexBuffer9* buffer) {
    if (!m_Forcing && m_Requested.indices == buffer) return;
    if (!roomForCommand()) return;
    m_Requested.indices = buffer;
    appendCommand(RC_INDICES);
}

// Queued without a filter; the flush does the comparison, so a repeated viewport costs a list slot
// but no device call.
void Direct3D::setViewport(const D3DVIEWPORT9& viewport) {
    if (!roomForCommand()) return;
    m_Requested.viewport = viewport;
    appendCommand(RC_VIEWPORT);
}

void Direct3D::setLight(DWORD index, const D3DLIGHT9& light) {
    if (index >= 8 || !roomForCommand()) return;
    m_Requested.lights[index] = light;
    appendCommand(RC_LIGHT, index);
}

// The enable value is compared as a raw DWORD, so 1 and 2 count as different here although the
// flush sends TRUE for both.
void Direct3D::lightEnable(DWORD index, DWORD enable) {
    if (index >= 8) return;
    if (!m_Forcing && m_Requested.lightEnables[index] == enable) return;
    if (!roomForCommand()) return;
    m_Requested.lightEnables[index] = enable;
    appendCommand(RC_LIGHT_ENABLE, index);
}

void Direct3D::setVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    if (!roomForCommand()) return;
    m_Requested.declaration = declaration;
    appendCommand(RC_DECLARATION);
}

// Commands say which state changed, and its value is read from m_Requested now. If a render state
// is written as 10 and then 20, the first command sends 20 and the second finds it applied and is
// skipped. Going from 0 to 1 and back to 0 sends nothing. A draw that depends on an earlier value
// therefore needs a flush before the next write. Without a device the records still advance and
// the list is emptied.
void Direct3D::flushStates() {
    if (m_CommandCount == 0) return;
    IDirect3DDevice9* d = m_Device;
    StateRecord& ap = m_Applied;
    const StateRecord& rq = m_Requested;
    const bool force = m_Forcing;
    for (uint32_t i = 0; i < m_CommandCount; ++i) {
        const RenderCommand& c = m_Commands[i];
        const uint32_t a = c.a, b = c.b;
        switch (c.kind) {
        // Sent without a comparison. The value is copied first, so the device reads it from the
        // applied record.
        case RC_MATERIAL:
            ap.material = rq.material;
            if (d) d->SetMaterial(&ap.material);
            break;
        case RC_RENDER_STATE:
            // This test removes the repeats that the writers cannot see, such as a value changed
            // and then restored between two flushes.
            if (!force && ap.renderStates[a] == rq.renderStates[a]) break;
            if (d) d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(a), rq.renderStates[a]);
            ap.renderStates[a] = rq.renderStates[a];
            break;
        case RC_TEXTURE:
            if (!force && ap.textures[a] == rq.textures[a]) break;
            if (d) d->SetTexture(a, rq.textures[a]);
            ap.textures[a] = rq.textures[a];
            break;
        case RC_STAGE_STATE:
            if (!force && ap.stageStates[a][b] == rq.stageStates[a][b]) break;
            if (d) d->SetTextureStageState(a, static_cast<D3DTEXTURESTAGESTATETYPE>(b), rq.stageStates[a][b]);
            ap.stageStates[a][b] = rq.stageStates[a][b];
            break;
        case RC_VERTEX_SHADER:
            if (!force && ap.vertexShader == rq.vertexShader) break;
            if (d) d->SetVertexShader(rq.vertexShader);
            ap.vertexShader = rq.vertexShader;
            break;
        case RC_PIXEL_SHADER:
            if (!force && ap.pixelShader == rq.pixelShader) break;
            if (d) d->SetPixelShader(rq.pixelShader);
            ap.pixelShader = rq.pixelShader;
            break;
        // Sent even when equal, because a declaration set in between would have replaced the FVF
        // on the device without changing the applied fvf field.
        case RC_FVF:
            if (d) d->SetFVF(rq.fvf);
            ap.fvf = rq.fvf;
            break;
        case RC_SAMPLER_STATE:
            if (!force && ap.samplerStates[a][b] == rq.samplerStates[a][b]) break;
            if (d) d->SetSamplerState(a, static_cast<D3DSAMPLERSTATETYPE>(b), rq.samplerStates[a][b]);
            ap.samplerStates[a][b] = rq.samplerStates[a][b];
            break;
        case RC_SOFTWARE_VP:
            if (!force && ap.softwareVertexProcessing == rq.softwareVertexProcessing) break;
            // When m_SoftwareVP is set the device call is left out, but the applied record still
            // follows the request so that later comparisons hold.
            if (d && !m_SoftwareVP) d->SetSoftwareVertexProcessing(rq.softwareVertexProcessing ? TRUE : FALSE);
            ap.softwareVertexProcessing = rq.softwareVertexProcessing;
            break;
        case RC_TRANSFORM:
            if (d) d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(a), &rq.transforms[a]);
            ap.transforms[a] = rq.transforms[a];
            break;
        // Here a is the first register and b the number of registers. For a = 4 and b = 4,
        // registers 4 to 7 are sent and 64 bytes are copied. Overlapping ranges queued earlier
        // also send the newest contents.
        case RC_VERTEX_CONSTANTS:
            if (d) d->SetVertexShaderConstantF(a, rq.vertexConstants[a], b);
            std::memcpy(ap.vertexConstants[a], rq.vertexConstants[a], sizeof(float) * 4 * b);
            break;
        case RC_PIXEL_CONSTANT:
            if (d) d->SetPixelShaderConstantF(a, rq.pixelConstants[a], 1);
            std::memcpy(ap.pixelConstants[a], rq.pixelConstants[a], sizeof(float) * 4);
            break;
        case RC_STREAM_SOURCE:
            if (!force && SameStream(ap.streams[a], rq.streams[a])) break;
            if (d) d->SetStreamSource(a, rq.streams[a].buffer, rq.streams[a].offset, rq.streams[a].stride);
            ap.streams[a] = rq.streams[a];
            break;
        case RC_INDICES:
            if (!force && ap.indices == rq.indices) break;
            if (d) d->SetIndices(rq.indices);
            ap.indices = rq.indices;
            break;
        // The first viewport after resetStates passes this test unless it is all zero, because the
        // applied record was cleared.
        case RC_VIEWPORT:
            if (!force && SameViewport(ap.viewport, rq.viewport)) break;
            if (d) d->SetViewport(&rq.viewport);
            ap.viewport = rq.viewport;
            break;
        case RC_LIGHT:
            if (d) d->SetLight(a, &rq.lights[a]);
            ap.lights[a] = rq.lights[a];
            break;
        case RC_LIGHT_ENABLE:
            if (!force && ap.lightEnables[a] == rq.lightEnables[a]) break;
            if (d) d->LightEnable(a, rq.lightEnables[a] ? TRUE : FALSE);
            ap.lightEnables[a] = rq.lightEnables[a];
            break;
        // Sent without a comparison for the same reason as the FVF: either call can undo the other
        // on the device.
        case RC_DECLARATION:
            if (d) d->SetVertexDeclaration(rq.declaration);
            ap.declaration = rq.declaration;
            break;
        default:
            break;
        }
    }
    // The capacity applies between flushes, so emptying the list here gives the writers all their
    // slots back.
    m_CommandCount = 0;
}

// Brings device and records to one known starting point. Clearing the records alone would not do,
// since the device keeps its own values; every default below is therefore queued and sent with
// forcing on. Changes still waiting in the list are discarded. The defaults need at most 323
// commands, far below the capacity of 16384.
void Direct3D::resetStates() {
    initStateRecord(&m_Requested);
    initStateRecord(&m_Applied);
    m_CommandCount = 0;
    // Must be set before the first writer runs. Many defaults are 0, which equals the cleared
    // record, and would otherwise be filtered out both when queued and when flushed.
    m_Forcing = true;

    D3DMATRIX identity;
    DirectIdentity(&identity);
    setTransform(D3DTS_WORLD, identity);
    setTransform(D3DTS_VIEW, identity);
    setTransform(D3DTS_PROJECTION, identity);

    D3DMATERIAL9 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    setMaterial(material);

    // Fog start, end, density and depth bias are floats passed as raw bits in a DWORD; 0 works
    // because it is also the bit pattern of 0.0f. A non-zero default would need its float bits,
    // not an integer.
    static const std::pair<D3DRENDERSTATETYPE, DWORD> kDirectStates[] = {
        {D3DRS_DIFFUSEMATERIALSOURCE, 0}, {D3DRS_SPECULARMATERIALSOURCE, 0}, {D3DRS_AMBIENTMATERIALSOURCE, 0},
        {D3DRS_EMISSIVEMATERIALSOURCE, 0}, {D3DRS_LASTPIXEL, 0}, {D3DRS_ALPHAREF, 0},
        {D3DRS_ALPHAFUNC, D3DCMP_LESS}, {D3DRS_FOGSTART, 0}, {D3DRS_FOGEND, 0}, {D3DRS_FOGDENSITY, 0},
        {D3DRS_DEPTHBIAS, 0}, {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu}, {D3DRS_AMBIENT, 0}, {D3DRS_LOCALVIEWER, 0},
        {D3DRS_NORMALIZENORMALS, 0}, {D3DRS_VERTEXBLEND, 0}, {D3DRS_CLIPPLANEENABLE, 0},
        {D3DRS_MULTISAMPLEANTIALIAS, 1}, {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu}, {D3DRS_INDEXEDVERTEXBLENDENABLE, 0},
        {D3DRS_COLORWRITEENABLE, 0xFFFFFFFFu}, {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_FOGENABLE, 0}, {D3DRS_FOGCOLOR, 0x00FF0000u},
        {D3DRS_FOGTABLEMODE, 0}, {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR}, {D3DRS_RANGEFOGENABLE, 0},
        {D3DRS_ZENABLE, 1}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ZWRITEENABLE, 1}, {D3DRS_DITHERENABLE, 1},
        {D3DRS_STENCILENABLE, 0}, {D3DRS_ALPHATESTENABLE, 0}, {D3DRS_CLIPPING, 1}, {D3DRS_LIGHTING, 0},
        {D3DRS_SPECULARENABLE, 0}, {D3DRS_COLORVERTEX, 0}, {D3DRS_WRAP0, 0}, {D3DRS_WRAP1, 0}, {D3DRS_WRAP2, 0},
        {D3DRS_WRAP3, 0}, {D3DRS_WRAP4, 0}, {D3DRS_WRAP5, 0}, {D3DRS_WRAP6, 0}, {D3DRS_WRAP7, 0},
    };
    for (const auto& [state, value] : kDirectStates) {
        setRenderState(state, value);
    }
    setSoftwareVertexProcessing(0);
    // Disabling the colour operation at stage 0 switches off the whole fixed-function texture
    // cascade, so code that draws textured must enable the stages it needs. The arguments are
    // preset to texture and diffuse.
    for (DWORD s = 0; s < 8; ++s) {
        setTextureStageState(s, D3DTSS_COLOROP, D3DTOP_DISABLE);
        setTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        setTextureStageState(s, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        setTextureStageState(s, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        setTextureStageState(s, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        setTextureStageState(s, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Stage s reads texture coordinate set s, so stage 3 uses set 3 until a caller redirects
        // it.
        setTextureStageState(s, D3DTSS_TEXCOORDINDEX, s);
        setTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
        setTexture(s, nullptr);
    }
    // Covers 16 samplers although only 8 texture stages exist, since pixel shaders can address
    // more samplers than the fixed-function stages.
    for (DWORD s = 0; s < 16; ++s) {
        setSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        setSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        setSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        setSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        setSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    setPixelShader(nullptr);
    setVertexShader(nullptr);
    setFVF(D3DFVF_XYZ);
    setVertexDeclaration(nullptr);
    for (DWORD l = 0; l < 8; ++l) {
        lightEnable(l, 0);
    }
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // One command per register, because the zero array holds just one register of four floats; a
    // larger count would read past its end.
    for (UINT r = 0; r < 96; ++r) {
        setVertexConstants(r, zero, 1);
    }
    for (UINT r = 0; r < 8; ++r) {
        setPixelConstants(r, zero, 1);
    }
    // The flush has to run while forcing is still on. Clearing m_Forcing first would make it skip
    // each default that equals the cleared applied record, leaving the device's old value in
    // place.
    flushStates();
    m_Forcing = false;
}
