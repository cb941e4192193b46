#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"

namespace {
float g_Brightness = 1.0f;

GameRendererImpl* Renderer() { return g_GrRenderer ? g_GrRenderer : GameRendererImpl::getInstance(); }
}  // namespace

void GrOpen(int32_t windowed, HWND window) {
    GameRendererImpl* r = Renderer();
    if (r->open(windowed != 0, window)) {
        r->setNearClip(1.0f);
        r->computeProjection();
        r->setFarClip(65535.0f);
        r->computeProjection();
    }
}

void GrClose() { Renderer()->releaseDeviceResources(); }

bool GrIsOpen() { return Renderer()->isOpen(); }

void GrSetBrightness(float brightness) { g_Brightness = Direct3D::clampBrightness(brightness); }

float GrGetBrightness() { return g_Brightness; }
