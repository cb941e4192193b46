#pragma once
// The texture stages of a material: one element per stage, of eight kinds.
//
//   0 TextureLayer            a texture
//   1 FlipbookLayer           a texture picked from a list of frames
//   2 ColourLayer             three colour values (the renderer's constant c16) over
//                             the texture of its render mode
//   3 PaletteLayer            a paletted texture with paint ranges
//   4 TexMatrixLayer          a texture with a coordinate transform (c24, c25)
//   5 FlipbookTexMatrixLayer  a flip-book with a coordinate transform
//   6 PaletteFlipbookLayer    a flip-book of paletted textures with paint ranges
//   7 EnvMapLayer             the environment cube of the render mode, without a
//                             coordinate set; on items a world map lights, the world
//                             map's picture (the world-map programs read it as a flat
//                             texture)
//
// Stream data after the type word (little-endian): texture kinds start with image
// number, blend mode (-1 opaque), alpha, address u, address v, reserved, parameter
// (f32); flip-books add a frame count k and k image numbers; palette kinds add four
// bytes: paint range ends 0, 1 and 2 and the shade (255: no paint ranges). The colour
// kind holds three floats; the environment kind nothing.
//
// Image numbers are bound to the archive's images after loading (SetImage, SetFrame).

#include <cstdint>

class ArchiveArena;
class ChunkCursor;
class Sprite2D;
class TextureObject;

// A texture-stage record handed out for its texture to be replaced (a 2D canvas): the
// texture object is held with a reference and, when set, is what the stage binds.
struct MaterialStage {
    TextureObject* texture = nullptr;
};

class MaterialElement {
public:
    enum Kind : uint32_t {
        KIND_TEXTURE = 0,
        KIND_FLIPBOOK = 1,
        KIND_ENVIRONMENT = 2,  // the colour layer: its values and the render mode's texture
        KIND_PALETTE = 3,
        KIND_TEXTURE_MATRIX = 4,
        KIND_TEXTURE_MATRIX_ALT = 5,  // the flip-book with a texture matrix
        KIND_PALETTE_FLIPBOOK = 6,
        KIND_LIGHTING = 7,
    };
    static constexpr uint32_t kKindCount = 8;

    explicit MaterialElement(uint32_t kind) : m_Kind(kind) {}
    virtual ~MaterialElement() = default;
    MaterialElement(const MaterialElement&) = default;
    MaterialElement& operator=(const MaterialElement&) = delete;

    // Reads the element of the type word at the cursor; null (logged) for a type above
    // 7 or data that runs past the record.
    // With an arena the element is made in it (and destroyed in place by its owner).
    static MaterialElement* Create(ChunkCursor* cursor, ArchiveArena* arena = nullptr);
    // Reads the element's stream data after its type word; false when it runs past the
    // record.
    virtual bool Read(ChunkCursor*) { return true; }
    // A new element of the same kind with every field copied.
    virtual MaterialElement* Clone() const = 0;

    uint32_t GetKind() const { return m_Kind; }

    // ---- What the renderer reads ----
    // The renderer's blend mode number, -1 opaque.
    virtual int32_t GetBlendMode() const { return -1; }
    // D3DTEXTUREADDRESS values.
    virtual uint32_t GetAddressU() const { return m_Kind == KIND_LIGHTING ? 3 : 1; }
    virtual uint32_t GetAddressV() const { return m_Kind == KIND_LIGHTING ? 3 : 1; }
    // The texture object the stage binds (its image's picture), null when none.
    virtual TextureObject* GetTexture() const { return nullptr; }
    // Added to a mesh item's frame value before the texture selects its palette.
    virtual int32_t GetFrameOffset() const { return int32_t(GetCurrentFrame()); }
    // Two rows of four floats (kinds 4 and 5), sent as c24-c25; null for others.
    virtual const float* GetTextureMatrix() const { return nullptr; }
    // The colour values (kind 2).
    virtual void GetReflection(float* r, float* g, float* b) const {
        *r = GetRed();
        *g = GetGreen();
        *b = GetBlue();
    }
    // The value a batch takes from its material's first element when it opens and
    // hands to its textures' frame selection (the palette) when it draws.
    virtual uint32_t GetState() const { return GetCurrentFrame(); }

    // ---- The element's own operations ----
    // The replaceable texture-stage record; null for kinds without a texture stage.
    virtual MaterialStage* GetStage() { return nullptr; }
    // The image number before binding (-1 for kinds without an image).
    virtual int32_t GetImageRef() const { return -1; }
    virtual void SetImage(Sprite2D*) {}
    virtual Sprite2D* GetImage() const { return nullptr; }
    virtual void SetAddressU(uint32_t) {}
    virtual void SetAddressV(uint32_t) {}
    virtual void SetBlendMode(int32_t) {}
    virtual int32_t GetAuthoredBlendMode() const { return -1; }
    virtual void SetAlpha(uint32_t) {}
    virtual uint32_t GetAlpha() const { return 255; }
    virtual float GetParam() const { return 0.0f; }
    // Flip-books: frames; palette layers: their image's palettes; others 0.
    virtual uint32_t GetFrameCount() const { return 0; }
    // Frame i, null outside 0 to count - 1 (and for kinds without frames).
    virtual Sprite2D* GetFrame(int32_t) const { return nullptr; }
    // The stored image number of frame i; -1 outside the frames.
    virtual int32_t GetFrameRef(int32_t) const { return -1; }
    // Frame min(i, count - 1) = image; nothing without frames.
    virtual void SetFrame(int32_t, Sprite2D*) {}
    // Frame min(i, count - 1); null without frames.
    virtual Sprite2D* GetFrameClamped(int32_t) const { return nullptr; }
    virtual void SetCurrentFrame(int32_t) {}
    virtual uint32_t GetCurrentFrame() const { return 0; }
    virtual void SetTranslation(float, float) {}
    // Kinds 4 and 5: the two rows take columns 0 and 1 of the 4 x 4 matrix.
    virtual void SetMatrix(const float*) {}
    virtual const float* GetMatrix() const { return nullptr; }
    // Palette kinds: paint range end i (0 to 2); -1 when the shade is 255.
    virtual void SetPaintIndex(int32_t, uint8_t) {}
    virtual int32_t GetPaintIndex(int32_t) const { return 0; }
    virtual void SetShade(uint8_t) {}
    virtual uint8_t GetShade() const { return 0; }
    virtual void SelectPalette(int32_t) {}
    virtual float GetRed() const { return 1.0f; }
    virtual float GetGreen() const { return 1.0f; }
    virtual float GetBlue() const { return 1.0f; }

private:
    uint32_t m_Kind;
};

// The texture-stage part of kinds 0, 1, 3, 4, 5 and 6 (and kind 0 itself).
class TextureLayer : public MaterialElement {
public:
    explicit TextureLayer(uint32_t kind = KIND_TEXTURE) : MaterialElement(kind) {}
    TextureLayer(const TextureLayer& other);
    ~TextureLayer() override;
    bool Read(ChunkCursor* cursor) override;
    MaterialElement* Clone() const override { return new TextureLayer(*this); }
    MaterialStage* GetStage() override { return &m_Stage; }

    int32_t GetBlendMode() const override { return m_BlendMode; }
    uint32_t GetAddressU() const override { return m_AddressU; }
    uint32_t GetAddressV() const override { return m_AddressV; }
    TextureObject* GetTexture() const override;
    int32_t GetImageRef() const override { return m_ImageRef; }
    void SetImage(Sprite2D* image) override { m_Image = image; }
    Sprite2D* GetImage() const override { return m_Image; }
    void SetAddressU(uint32_t mode) override { m_AddressU = mode; }
    void SetAddressV(uint32_t mode) override { m_AddressV = mode; }
    void SetBlendMode(int32_t mode) override { m_BlendMode = mode; }
    int32_t GetAuthoredBlendMode() const override { return m_AuthoredBlendMode; }
    void SetAlpha(uint32_t alpha) override { m_Alpha = alpha; }
    uint32_t GetAlpha() const override { return m_Alpha; }
    float GetParam() const override { return m_Param; }

protected:
    MaterialStage m_Stage;  // a texture set in place of the image (a canvas), held
    int32_t m_ImageRef = -1;
    Sprite2D* m_Image = nullptr;
    int32_t m_BlendMode = -1;
    uint32_t m_Alpha = 255;
    uint32_t m_AddressU = 1;
    uint32_t m_AddressV = 1;
    uint32_t m_Reserved = 0;
    float m_Param = 0.0f;
    int32_t m_AuthoredBlendMode = -1;
};

// The frames of the flip-book kinds: the stored image numbers (in the archive's data)
// and the images bound to them. The images are the element's own copy, so a clone's
// frames change independently of its source's.
class FlipbookLayer : public TextureLayer {
public:
    explicit FlipbookLayer(uint32_t kind = KIND_FLIPBOOK) : TextureLayer(kind) {}
    FlipbookLayer(const FlipbookLayer& other);
    ~FlipbookLayer() override;
    bool Read(ChunkCursor* cursor) override;
    MaterialElement* Clone() const override { return new FlipbookLayer(*this); }

    uint32_t GetFrameCount() const override { return m_FrameCount; }
    Sprite2D* GetFrame(int32_t i) const override;
    int32_t GetFrameRef(int32_t i) const override;
    void SetFrame(int32_t i, Sprite2D* image) override;
    Sprite2D* GetFrameClamped(int32_t i) const override;
    void SetCurrentFrame(int32_t i) override;
    uint32_t GetCurrentFrame() const override { return m_CurrentFrame; }

protected:
    bool ReadFrames(ChunkCursor* cursor);
    uint32_t Clamp(int32_t i) const;

    uint32_t m_FrameCount = 0;
    const uint8_t* m_FrameRefs = nullptr;  // m_FrameCount u32 image numbers
    Sprite2D** m_Frames = nullptr;
    uint32_t m_CurrentFrame = 0;
};

// The paint ranges of the palette kinds.
struct PaintRanges {
    uint8_t ends[3] = {0, 0, 0};
    uint8_t shade = 255;
    bool Read(ChunkCursor* cursor);
    int32_t End(int32_t i) const { return (i < 0 || i > 2) ? 0 : (shade == 255 ? -1 : ends[i]); }
    void SetEnd(int32_t i, uint8_t v) {
        if (i >= 0 && i <= 2) ends[i] = v;
    }
};

class ColourLayer : public MaterialElement {
public:
    ColourLayer() : MaterialElement(KIND_ENVIRONMENT) {}
    bool Read(ChunkCursor* cursor) override;
    MaterialElement* Clone() const override { return new ColourLayer(*this); }
    float GetRed() const override { return m_Colour[0]; }
    float GetGreen() const override { return m_Colour[1]; }
    float GetBlue() const override { return m_Colour[2]; }

private:
    float m_Colour[3] = {1.0f, 1.0f, 1.0f};
};

class PaletteLayer : public TextureLayer {
public:
    PaletteLayer() : TextureLayer(KIND_PALETTE) {}
    bool Read(ChunkCursor* cursor) override;
    MaterialElement* Clone() const override { return new PaletteLayer(*this); }
    // The palette count of the image's picture.
    uint32_t GetFrameCount() const override;
    void SetCurrentFrame(int32_t i) override;
    uint32_t GetCurrentFrame() const override { return m_CurrentPalette; }
    void SetPaintIndex(int32_t i, uint8_t v) override { m_Paint.SetEnd(i, v); }
    int32_t GetPaintIndex(int32_t i) const override { return m_Paint.End(i); }
    void SetShade(uint8_t shade) override { m_Paint.shade = shade; }
    uint8_t GetShade() const override { return m_Paint.shade; }
    void SelectPalette(int32_t i) override { SetCurrentFrame(i); }

private:
    PaintRanges m_Paint;
    uint32_t m_CurrentPalette = 0;
};

// The texture matrix of kinds 4 and 5: columns 0 and 1 of a 4 x 4 row-vector matrix.
struct TextureMatrixRows {
    float rows[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    void Set(const float* m) {
        for (int r = 0; r < 4; ++r) {
            rows[r] = m[r * 4 + 0];
            rows[4 + r] = m[r * 4 + 1];
        }
    }
};

// The two rows of a texture matrix (kinds 4 and 5) on top of a texture or flip-book layer.
template <class Layer> class WithTextureMatrix : public Layer {
public:
    using Layer::Layer;
    const float* GetTextureMatrix() const override { return m_Matrix.rows; }
    void SetTranslation(float u, float v) override {
        m_Matrix.rows[3] = u;
        m_Matrix.rows[7] = v;
    }
    void SetMatrix(const float* m) override { m_Matrix.Set(m); }
    const float* GetMatrix() const override { return m_Matrix.rows; }

private:
    TextureMatrixRows m_Matrix;
};

class TexMatrixLayer : public WithTextureMatrix<TextureLayer> {
public:
    TexMatrixLayer() : WithTextureMatrix(KIND_TEXTURE_MATRIX) {}
    MaterialElement* Clone() const override { return new TexMatrixLayer(*this); }
};

class FlipbookTexMatrixLayer : public WithTextureMatrix<FlipbookLayer> {
public:
    FlipbookTexMatrixLayer() : WithTextureMatrix(KIND_TEXTURE_MATRIX_ALT) {}
    MaterialElement* Clone() const override { return new FlipbookTexMatrixLayer(*this); }
};

class PaletteFlipbookLayer : public FlipbookLayer {
public:
    PaletteFlipbookLayer() : FlipbookLayer(KIND_PALETTE_FLIPBOOK) {}
    bool Read(ChunkCursor* cursor) override;
    MaterialElement* Clone() const override { return new PaletteFlipbookLayer(*this); }
    void SetPaintIndex(int32_t i, uint8_t v) override { m_Paint.SetEnd(i, v); }
    int32_t GetPaintIndex(int32_t i) const override { return m_Paint.End(i); }
    void SetShade(uint8_t shade) override { m_Paint.shade = shade; }
    uint8_t GetShade() const override { return m_Paint.shade; }
    void SelectPalette(int32_t i) override { SetCurrentFrame(i); }

private:
    PaintRanges m_Paint;
};

class EnvMapLayer : public MaterialElement {
public:
    EnvMapLayer() : MaterialElement(KIND_LIGHTING) {}
    MaterialElement* Clone() const override { return new EnvMapLayer(*this); }
};
