#pragma once
// A texture projector: a small camera with its own view and perspective projection
// that lays a texture (or, for shadows, a picture of its casters rendered into its own
// target) onto the items it covers. Owners take one from the pool (GrAllocProjector),
// configure and activate it every frame and give it back (GrFreeProjector); the pool
// computes its matrices, collects its receivers and has the passes draw them.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

struct MeshRenderItem;
class PCMaterial;
class TextureObject;
class Sprite2D;

class Projector {
public:
    static constexpr int kMaxReceivers = 1024;
    static constexpr int kMaxCasters = 64;

    enum Kind : uint8_t { KIND_NONE = 0, KIND_TEXTURE = 1, KIND_HIGHLIGHT = 2, KIND_SHADOW = 4 };

    Projector() = default;
    Projector(const Projector&) = delete;
    Projector& operator=(const Projector&) = delete;
    virtual ~Projector() = default;

    // The texture of an archive's image entry (the sprite the archive made of it: its
    // material), or of a material's first stage.
    virtual void SetTexture(const Sprite2D* image);
    virtual void SetTextureFromMaterial(const PCMaterial* material);
    // 0 gives 0; 2 and 6 give 2; 21 gives 6; other codes leave the mode.
    virtual void SetBlendMode(int32_t code);
    // Red, green and blue bytes / 512; alpha 1.0 (the alpha byte is not read).
    virtual void SetColour(uint32_t argb);
    virtual void SetKind(uint8_t k) { kind = k; }
    virtual void SetAspect(float a) { aspect = a; }
    virtual void SetFieldOfView(float degrees) { fieldOfView = degrees; }
    virtual void SetNearClip(float n) { nearClip = n; }
    virtual void SetFarClip(float f) { farClip = f; }
    virtual void SetPosition(float x, float y, float z);
    // Three rows of four floats: the projector's x, y and z axes in world space.
    virtual void SetOrientation(const float rows[12]);
    // Orientation from rows 0-2, position from row 3.
    virtual void SetMatrix(const D3DMATRIX& m);
    virtual void SetNearIntensity(float v) { nearIntensity = v; }
    virtual void SetFarIntensity(float v) { farIntensity = v; }
    virtual void Reserved() {}
    virtual void Activate() { active = 1; }
    // The frustum's twelve edges as debug lines, with the world matrix at the
    // projector's placement.
    virtual void DrawFrustum();

    // The placement: rows 0-2 the orientation's axes, row 3 the position.
    D3DMATRIX Placement() const;
    // View, projection and texture matrices from the placement and the lens.
    void ComputeMatrices();
    // Whether a box (eight corners in the item's space) under the item's world matrix
    // lies at least partly inside the frustum.
    bool IsBoxVisible(const float corners[8][3], const D3DMATRIX& world) const;

    MeshRenderItem* receivers[kMaxReceivers] = {};
    int32_t receiverCount = 0;
    MeshRenderItem* casters[kMaxCasters] = {};
    int32_t casterCount = 0;
    uint8_t inUse = 0;
    TextureObject* texture = nullptr;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t kind = KIND_NONE;
    uint8_t active = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float orientation[12] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    D3DMATRIX view{};
    D3DMATRIX projection{};
    D3DMATRIX textureMatrix{};  // view x projection x texture bias
    float fieldOfView = 90.0f;
    float aspect = 1.0f;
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
