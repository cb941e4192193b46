// The renderer's named state writers: depth, blend modes, texture filtering, the
// environment-map constant, the per-frame defaults, the matrix-set constants and the
// state of a primitive batch or a mesh item's material. Each queues through the
// device wrapper's command list.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"
#include "gameplay/map/WorldMap.h"
#include "scene/PCMaterial.h"

#include <algorithm>

namespace {
// Scales in the order of the shader constant, not of the arguments: setEnvMapConstant(1, 1, 1)
// gives (5, 0.25, 1, 0).
const float kEnvConstantScale[3] = {5.0f, 0.25f, 1.0f};
}

void GameRendererImpl::setDepthWrite(uint8_t flag) {
    Direct3D::getInstance()->setRenderState(D3DRS_ZWRITEENABLE, flag);
}

// Switches the comparison rather than D3DRS_ZENABLE, because Direct3D writes no depth while that
// is off. This way setDepthWrite stays independent of the test.
void GameRendererImpl::setDepthTest(uint8_t flag) {
    Direct3D::getInstance()->setRenderState(D3DRS_ZFUNC, flag ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
}

// Modes 0 to 3 and 6 blend; any other value, such as -1, draws opaque with an alpha test. With the
// frame's GREATEREQUAL comparison, the reference of 1 used by the blended modes drops just the
// pixels whose alpha is 0.
void GameRendererImpl::setBlendMode(int32_t mode) {
    Direct3D* d = Direct3D::getInstance();
    auto blend = [d](DWORD op, DWORD src, DWORD dst, DWORD alphaTest) {
        d->setRenderState(D3DRS_ALPHABLENDENABLE, 1);
        d->setRenderState(D3DRS_BLENDOP, op);
        d->setRenderState(D3DRS_SRCBLEND, src);
        d->setRenderState(D3DRS_DESTBLEND, dst);
        d->setRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
        d->setRenderState(D3DRS_ALPHAREF, 1);
    };
    switch (mode) {
    case 0: blend(D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0); break;
    // Subtracts the source, weighted by its alpha, from what is already in the target.
    case 1: blend(D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 1); break;
    case 2: blend(D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1); break;
    case 3:
        d->setRenderState(D3DRS_ALPHATESTENABLE, 0);
        // Source times target is added twice, giving 2 x source x target: a source of 0.5 leaves
        // the target as it was, darker values darken it and brighter ones lighten it.
        blend(D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, 1);
        break;
    // The source is added in full and its alpha says how much of the target remains, so alpha 0
    // replaces the target.
    case 6: blend(D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0); break;
    default:
        d->setRenderState(D3DRS_ALPHABLENDENABLE, 0);
        d->setRenderState(D3DRS_ALPHATESTENABLE, 1);
        // Without blending, pixels with alpha below 128 are cut out completely.
        d->setRenderState(D3DRS_ALPHAREF, 128);
        break;
    }
}

// Option 1 blends between mip levels, 2 and 3 use anisotropic filtering, and other values pick the
// nearest mip level. Each branch sets all four states, so nothing is left over from an earlier
// option.
void GameRendererImpl::setTextureFilter(DWORD stage) {
    Direct3D* d = Direct3D::getInstance();
    int32_t option = m_Options.textureFilter;
    if (option == 1) {
        d->setSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->setSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->setSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        d->setSamplerState(stage, D3DSAMP_MAXANISOTROPY, 1);
    } else if (option == 2 || option == 3) {
        const D3DCAPS9& caps = d->caps();
        d->setSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        // Anisotropic magnification is a separate device capability, so linear is used where it is
        // missing.
        d->setSamplerState(stage, D3DSAMP_MAGFILTER,
                           (caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC) ? D3DTEXF_ANISOTROPIC
                                                                                      : D3DTEXF_LINEAR);
        d->setSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        // Option 2 asks for 2 and option 3 for 4, limited by the device: a maximum of 16 gives 4
        // for option 3, a maximum of 2 gives 2.
        d->setSamplerState(stage, D3DSAMP_MAXANISOTROPY, std::min<DWORD>(caps.MaxAnisotropy, option == 2 ? 2 : 4));
    } else {
        d->setSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->setSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->setSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
        d->setSamplerState(stage, D3DSAMP_MAXANISOTROPY, 1);
    }
}

void GameRendererImpl::setEnvMapConstant(float a, float b, float c) {
    const float constant[4] = {kEnvConstantScale[0] * b, kEnvConstantScale[1] * a, kEnvConstantScale[2] * c, 0.0f};
    Direct3D::getInstance()->setVertexConstants(16, constant, 1);
}

// Puts the device into a known state. renderFrame calls it before the projector pass and again
// after it, so that neither pass depends on what was drawn before.
void GameRendererImpl::setFrameDefaults() {
    Direct3D* d = Direct3D::getInstance();
    d->setTexture(0, nullptr);
    d->setTexture(1, nullptr);
    d->setTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->setTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->setTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->setTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->setTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->setTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->setTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    d->setTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->setTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->setSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->setSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->setSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->setSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->setSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    d->setSamplerState(0, D3DSAMP_BORDERCOLOR, 0);
    static const std::pair<D3DRENDERSTATETYPE, DWORD> kStates[] = {
        {D3DRS_LASTPIXEL, 0}, {D3DRS_FOGENABLE, 0}, {D3DRS_COLORVERTEX, 1}, {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_LIGHTING, 0}, {D3DRS_NORMALIZENORMALS, 1}, {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL}, {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_FOGENABLE, 0}, {D3DRS_CLIPPING, 0}, {D3DRS_ALPHAREF, 64}, {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
        {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_SPECULARENABLE, 0}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ZWRITEENABLE, 1}, {D3DRS_ZENABLE, 1}, {D3DRS_MULTISAMPLEANTIALIAS, 1},
        {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu}, {D3DRS_STENCILENABLE, 0}, {D3DRS_STENCILMASK, 0xFFFFFFFFu},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu}, {D3DRS_COLORWRITEENABLE, 15},
    };
    for (const auto& [state, value] : kStates) {
        d->setRenderState(state, value);
    }
    // Has to follow the table: it turns blending off and the alpha test on, which the table does
    // not set, and replaces the alpha reference of 64 with 128.
    setBlendMode(-1);
    m_DefaultMaterial = {};
    m_DefaultMaterial.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultMaterial.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultMaterial.Specular = {0.5f, 0.5f, 0.5f, 0.5f};
    m_DefaultMaterial.Power = 32.0f;
    d->setMaterial(m_DefaultMaterial);
}

// Sends a set's viewport and its two matrices, which buildMatrixSet has already transposed.
// Constants c1 to c4 hold world-view-projection and c5 to c8 the world with the object-space
// camera, so the camera position is in c8.
void GameRendererImpl::pushMatrixSet(const MatrixSet& set) {
    Direct3D* d = Direct3D::getInstance();
    d->setViewport({DWORD(set.viewport[0]), DWORD(set.viewport[1]), DWORD(set.viewport[2]), DWORD(set.viewport[3]),
                    set.minZ, set.maxZ});
    d->setVertexConstants(1, &set.worldViewProjT.m[0][0], 4);
    d->setVertexConstants(5, &set.worldCameraT.m[0][0], 4);
}

void GameRendererImpl::applyBatchState(const PrimitiveBatch* batch) {
    if (batch->material) {
        // The batch's mode becomes the current one because applyStageCommon and
        // environmentTexture() choose the cube by m_RenderMode.
        m_RenderMode = batch->renderMode;
        applyBatchMaterial(batch);
        return;
    }
    Direct3D* d = Direct3D::getInstance();
    // Only an opaque batch (blend mode -1) can write depth, and its layer serves as the flag:
    // layer 1 writes, layer 0 does not. Blended batches leave the depth alone.
    setDepthWrite(batch->blendMode == -1 ? uint8_t(batch->layer) : 0);
    setDepthTest(m_BareBatchDepthTest);
    setBlendMode(batch->blendMode);
    TextureObject* texture = batch->stages[0].texture;
    // A batch without a texture samples the white one, so the same pixel shader serves both cases.
    d->setTexture(0, texture ? texture->GetTexture() : m_WhiteTexture);
    DWORD address = batch->wrap ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    d->setSamplerState(0, D3DSAMP_ADDRESSU, address);
    d->setSamplerState(0, D3DSAMP_ADDRESSV, address);
    d->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    setTextureFilter(0);
    setPixelShaderById(PS_SIMPLE);
    setVertexShaderById(VS_SCREEN_SPACE);
}

void GameRendererImpl::applyBatchMaterial(const PrimitiveBatch* batch) {
    Direct3D* d = Direct3D::getInstance();
    const PCMaterial* material = batch->material;
    setDepthTest((material->record->flags & PCMaterial::FLAG_NO_DEPTH_TEST) ? 0 : 1);
    bool depthWrite = material->record->kind != PCMaterial::KIND_NO_DEPTH_WRITE &&
                      !(material->record->flags & PCMaterial::FLAG_NO_DEPTH_WRITE);
    setDepthWrite(depthWrite ? 1 : 0);
    // The two screen batch classes are drawn from both sides whatever the material says; other
    // batches cull unless the material is two-sided.
    bool screen = batch->batchClass == kScreenBatchClassOpaque || batch->batchClass == kScreenBatchClassBlended;
    d->setRenderState(D3DRS_CULLMODE,
                      (material->record->flags & PCMaterial::FLAG_TWO_SIDED) || screen ? D3DCULL_NONE : D3DCULL_CCW);
    uint32_t stages = std::min<uint32_t>(material->record->stageCount, 4);
    const MaterialElement* firstElement = stages > 0 && material->record->elements ? material->record->elements[0] : nullptr;
    int32_t blend = firstElement ? firstElement->GetBlendMode() : -1;
    // A batch whose first element has no blend mode is alpha blended, whereas
    // applyMaterialTextures passes -1 on and gets the opaque alpha-tested state.
    setBlendMode(blend == -1 ? 2 : blend);
    DWORD coordinateSet = 0;
    for (uint32_t u = 0; u < stages; ++u) {
        // The element gives the kind of the stage, while the address modes and the texture come
        // from the batch.
        const MaterialElement* e = material->record->elements[u];
        uint32_t kind = applyStageCommon(u, e, batch->stages[u].addressU, batch->stages[u].addressV);
        if (kind == MaterialElement::KIND_LIGHTING) {
            d->setTexture(u, environmentTexture());
        } else if (kind <= 6 && kind != MaterialElement::KIND_ENVIRONMENT) {
            TextureObject* texture = batch->stages[u].texture;
            if (texture) texture->SelectFrame(batch->elementState);
            d->setTexture(u, texture ? texture->GetTexture() : nullptr);
            // Only stages with a texture of their own use up a coordinate set: for texture,
            // environment, texture the two texture stages read sets 0 and 1.
            d->setTextureStageState(u, D3DTSS_TEXCOORDINDEX, coordinateSet++);
        }
    }
    // Unbinds the stage after the last one, so that a texture from an earlier material does not
    // remain there.
    if (stages < 8) d->setTexture(stages, nullptr);
    d->setPixelShader(material->record->pixelShader ? material->record->pixelShader->shader() : nullptr);
    d->setVertexShader(material->record->vertexShader && material->record->vertexShader->shader
                           ? material->record->vertexShader->shader->shader()
                           : nullptr);
}

// The variant for mesh items: up to 8 stages instead of 4, textures and address modes read from
// the elements, and no depth, culling or shader state. Without a material it sets the opaque state
// and clears stage 0.
void GameRendererImpl::applyMaterialTextures(const PCMaterial* material, uint32_t time) {
    Direct3D* d = Direct3D::getInstance();
    if (!material) {
        setBlendMode(-1);
        d->setTexture(0, nullptr);
        return;
    }
    uint32_t stages = std::min<uint32_t>(material->record->stageCount, 8);
    const MaterialElement* firstElement = stages > 0 && material->record->elements ? material->record->elements[0] : nullptr;
    setBlendMode(firstElement ? firstElement->GetBlendMode() : -1);
    for (uint32_t u = 0; u < stages; ++u) {
        const MaterialElement* e = material->record->elements[u];
        if (!e) continue;
        uint32_t kind = applyStageCommon(u, e, e->GetAddressU(), e->GetAddressV());
        if (kind == MaterialElement::KIND_LIGHTING) {
            // A lighting stage prefers the frame's world map and falls back to the environment
            // when there is no map or its texture is missing.
            TextureObject* map = m_WorldMapObject ? m_WorldMapObject->texture : nullptr;
            IDirect3DBaseTexture9* texture = map ? map->GetTexture() : nullptr;
            d->setTexture(u, texture ? texture : environmentTexture());
        } else if (kind <= 6 && kind != MaterialElement::KIND_ENVIRONMENT) {
            TextureObject* texture = e->GetTexture();
            // The element's offset shifts its animation against the common time, so elements
            // sharing a texture can show different frames: time 100 with offset 20 selects by 120.
            if (texture) texture->SelectFrame(time + uint32_t(e->GetFrameOffset()));
            d->setTexture(u, texture ? texture->GetTexture() : nullptr);
        }
    }
    if (stages < 8) d->setTexture(stages, nullptr);
}

// What a lighting stage (kind 7) holds without a world map: the environment cube of
// the current render mode, or white when the device has no cubes. Programs that read
// the stage as a flat texture see white either way.
IDirect3DBaseTexture9* GameRendererImpl::environmentTexture() {
    IDirect3DBaseTexture9* cube = envMap(m_RenderMode).getTexture();
    return cube ? cube : m_WhiteTexture;
}

// What the texture stages of batches and mesh items share: address modes and filtering,
// and by the element's kind the reflection constant and the environment cube (kind 2)
// or the texture matrix in c24-c25 (kinds 4 and 5). The kind, or ~0 without an element.
uint32_t GameRendererImpl::applyStageCommon(DWORD u, const MaterialElement* e, DWORD addressU, DWORD addressV) {
    Direct3D* d = Direct3D::getInstance();
    d->setSamplerState(u, D3DSAMP_ADDRESSU, addressU);
    d->setSamplerState(u, D3DSAMP_ADDRESSV, addressV);
    setTextureFilter(u);
    // A missing element yields ~0, which fails the callers' "kind <= 6" test, so the stage gets
    // its sampler states but its texture is left alone.
    uint32_t kind = e ? e->GetKind() : ~0u;
    if (kind == MaterialElement::KIND_ENVIRONMENT) {
        float a = 0.0f, b = 0.0f, c = 0.0f;
        e->GetReflection(&a, &b, &c);
        setEnvMapConstant(a, b, c);
        d->setTexture(u, envMap(m_RenderMode).getTexture());
    } else if (kind == MaterialElement::KIND_TEXTURE_MATRIX || kind == MaterialElement::KIND_TEXTURE_MATRIX_ALT) {
        // The matrix fills two registers, so it must supply 8 floats. With a null matrix c24 and
        // c25 keep the values of the previous stage or material.
        if (const float* matrix = e->GetTextureMatrix()) d->setVertexConstants(24, matrix, 2);
    }
    return kind;
}
