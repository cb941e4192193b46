#pragma once
// The parts of an archive material (entry type 2) that the renderer reads: the record
// with its flags, texture stages and shaders, and the element of each stage. The
// materials read from archives derive from these. (The pictures their stages show are
// `Material` objects, scene/Material.h.)

#include <cstdint>

class TextureObject;
struct GlowParams;
struct VertexShaderEntry;
class PixelShader;

// An archive image's object; the renderer uses only its texture object.
struct ImageEntry {
    uint32_t words[2] = {};
    TextureObject* texture = nullptr;
};

// One texture stage of a material.
class MaterialElement {
public:
    // Kinds 0, 1, 3 and 6 are plain textures; 4 and 5 plain textures with a texture
    // matrix; 2 samples the environment cube of the render mode; 7 the world map's
    // texture (or white).
    enum Kind : uint32_t {
        KIND_ENVIRONMENT = 2,
        KIND_TEXTURE_MATRIX = 4,
        KIND_TEXTURE_MATRIX_ALT = 5,
        KIND_LIGHTING = 7,
    };

    explicit MaterialElement(uint32_t kind) : m_Kind(kind) {}
    virtual ~MaterialElement() = default;

    // The renderer's blend mode number, -1 when the element gives none.
    virtual int32_t GetBlendMode() const = 0;
    // D3DTEXTUREADDRESS values.
    virtual uint32_t GetAddressU() const = 0;
    virtual uint32_t GetAddressV() const = 0;
    virtual const ImageEntry* GetImage() const = 0;
    // Added to the time before the texture object selects its frame.
    virtual int32_t GetFrameOffset() const = 0;
    // Two rows of four floats (kinds 4 and 5), sent as c24-c25.
    virtual const float* GetTextureMatrix() const = 0;
    // The three reflection values (kind 2).
    virtual void GetReflection(float* a, float* b, float* c) const = 0;
    // The value a batch takes from its material's first element when it opens and
    // hands to its textures' frame selection when it draws.
    virtual uint32_t GetState() const = 0;

    uint32_t GetKind() const { return m_Kind; }

private:
    uint32_t m_Kind;
};

// A material's texture-stage record as it is handed out for its texture to be replaced:
// the texture object is held with a reference (the old one is released when replaced).
struct MaterialStage {
    TextureObject* texture = nullptr;
};

// The material record. The renderer applies it through its state writers.
class PCMaterial {
public:
    enum Flags : uint16_t {
        FLAG_NO_DEPTH_WRITE = 0x1,
        FLAG_NO_DEPTH_TEST = 0x2,
        FLAG_TWO_SIDED = 0x8,
        FLAG_ENABLED = 0x100,
        // Bits matched against a projector's group mask.
        FLAG_HIGHLIGHT_GROUP = 0x10,
        FLAG_SHADOW_GROUP = 0x20,
        FLAG_CASTER_GROUP = 0x40,
    };
    // A kind whose depth writes are always off.
    static constexpr uint16_t KIND_NO_DEPTH_WRITE = 4;

    virtual ~PCMaterial() = default;
    // The first texture-stage record; null when the material keeps none.
    virtual MaterialStage* GetFirstStage() { return nullptr; }

    uint16_t flags = FLAG_ENABLED;
    uint16_t kind = 0;
    uint32_t stageCount = 0;
    MaterialElement** elements = nullptr;  // one per texture stage
    uint8_t glow = 0;                      // bits 0-2 glow type, bit 7 feeds the light trails
    uint32_t vertexShaderId = 0;
    VertexShaderEntry* vertexShader = nullptr;
    uint32_t pixelShaderId = 0;
    PixelShader* pixelShader = nullptr;
    GlowParams* glowParams = nullptr;
};
