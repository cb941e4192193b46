// The renderer's named state writers: depth, blend modes, texture filtering, the
// environment-map constant and the per-frame defaults. Each queues through the
// device wrapper's command list.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"

#include <algorithm>

namespace {
const float kEnvConstantScale[3] = {5.0f, 0.25f, 1.0f};
}

void GameRendererImpl::setDepthWrite(uint8_t flag) {
    Direct3D::getInstance()->setRenderState(D3DRS_ZWRITEENABLE, flag);
}

void GameRendererImpl::setDepthTest(uint8_t flag) {
    Direct3D::getInstance()->setRenderState(D3DRS_ZFUNC, flag ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
}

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
    case 1: blend(D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 1); break;
    case 2: blend(D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1); break;
    case 3:
        d->setRenderState(D3DRS_ALPHATESTENABLE, 0);
        blend(D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, 1);
        break;
    case 6: blend(D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0); break;
    default:
        d->setRenderState(D3DRS_ALPHABLENDENABLE, 0);
        d->setRenderState(D3DRS_ALPHATESTENABLE, 1);
        d->setRenderState(D3DRS_ALPHAREF, 128);
        break;
    }
}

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
        d->setSamplerState(stage, D3DSAMP_MAGFILTER,
                           (caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC) ? D3DTEXF_ANISOTROPIC
                                                                                      : D3DTEXF_LINEAR);
        d->setSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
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
    setBlendMode(-1);
    m_DefaultMaterial = {};
    m_DefaultMaterial.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultMaterial.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultMaterial.Specular = {0.5f, 0.5f, 0.5f, 0.5f};
    m_DefaultMaterial.Power = 32.0f;
    d->setMaterial(m_DefaultMaterial);
}
