#pragma once
// A texture projector as the render passes read it: the items it is drawn onto and the
// items it casts from, its kind, texture, colour, matrices, intensities and depths.
// The pool of projectors that configures and collects them each frame is built on it.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

struct MeshRenderItem;
class TextureObject;

class Projector {
public:
    static constexpr int kMaxReceivers = 1024;
    static constexpr int kMaxCasters = 64;

    enum Kind : uint8_t { KIND_NONE = 0, KIND_TEXTURE = 1, KIND_HIGHLIGHT = 2, KIND_SHADOW = 4 };

    Projector() = default;
    Projector(const Projector&) = delete;
    Projector& operator=(const Projector&) = delete;

    MeshRenderItem* receivers[kMaxReceivers] = {};
    int32_t receiverCount = 0;
    MeshRenderItem* casters[kMaxCasters] = {};
    int32_t casterCount = 0;
    uint8_t inUse = 0;
    TextureObject* texture = nullptr;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t kind = KIND_NONE;
    uint8_t active = 0;
    D3DMATRIX view{};
    D3DMATRIX projection{};
    D3DMATRIX textureMatrix{};  // view x projection x texture bias
    float nearClip = 1.0f;
    float farClip = 10000.0f;
    float shadowStrength = 1.0f;
    float nearIntensity = 1.0f;
    float farIntensity = 1.0f;
    int32_t blendMode = 0;
    // The render targets of a shadow projector: a depth texture (shadow mode 2 only),
    // its depth-stencil surface, and the colour texture it draws its casters into and
    // projects.
    IDirect3DTexture9* depthTexture = nullptr;
    IDirect3DSurface9* depthSurface = nullptr;
    IDirect3DTexture9* colourTexture = nullptr;
};
