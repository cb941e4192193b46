#pragma once
// The material of the game: every primitive group of a mesh, every textured quad of
// the menus and heads-up display, every particle system and light sprite draws with
// one. Read from archive entries of type 2:
//
//   u32 image base, u16 flags, u16 kind, u16 texture animation, i16 program length p,
//   u8 sprite mode, 3 bytes kept, u32 vertex shader id, u32 pixel shader id,
//   u32 element count n, n elements (materials/MaterialElement.h), p 16-bit words of
//   the material animation program, the texture-transform block when the texture
//   animation field is not 0, and a 48-byte light-sprite record when the sprite mode's
//   low three bits are 7.
//
// The renderer reads the record in use (`record`): flags, kind, shaders and elements.
// A copy (Clone) draws with its source's record until UseOwnRecord.
//
// Drawing with a material (screen quads, billboards, vertex lists) and recolouring its
// paletted textures are in PCMaterialDraw.cpp and PCMaterialRecolour.cpp.

#include "Shared/Tech/InGame/Pc/pcrenderer/GlowList.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/MaterialFrameTicker.h"
#include "scene/materials/MaterialElement.h"

#include <cstdint>

class ArchiveArena;
class ArchivePC;
class ChunkCursor;
class MaterialAnim;
class PixelShader;
class TextureObject;
struct TextureTransformTracks;
struct VertexShaderEntry;

// A texture for the projectors' own use: words of the image record and its texture.
struct ImageEntry {
    uint32_t words[2] = {};
    TextureObject* texture = nullptr;
};

// The record the renderer applies.
struct MaterialRecord {
    uint16_t flags = 0x100;            // PCMaterial::Flags; a material built in code has its images
    uint16_t kind = 0;                 // 4: no depth writes
    uint16_t textureAnimation = 0;     // not 0: a texture-transform block was stored
    int16_t programLength = 0;         // words of the material animation program
    uint8_t glow = 0;                  // sprite mode: bits 0-2 sprite record, bit 5 trail off, bit 7 trail on
    uint8_t kept[3] = {};
    uint32_t vertexShaderId = 0;
    VertexShaderEntry* vertexShader = nullptr;
    uint32_t pixelShaderId = 0;
    PixelShader* pixelShader = nullptr;
    uint32_t stageCount = 0;
    MaterialElement** elements = nullptr;  // one per texture stage
    MaterialAnim* materialAnim = nullptr;
    TextureTransformTracks* textureAnim = nullptr;
    GlowParams* glowParams = nullptr;  // the light-sprite record in use, or null
    uint32_t renderLink = 0;
};

class PCMaterial {
public:
    enum Flags : uint16_t {
        FLAG_NO_DEPTH_WRITE = 0x1,
        FLAG_NO_DEPTH_TEST = 0x2,
        FLAG_TWO_SIDED = 0x8,
        // Bits matched against a projector's group mask.
        FLAG_HIGHLIGHT_GROUP = 0x10,
        FLAG_SHADOW_GROUP = 0x20,
        FLAG_CASTER_GROUP = 0x40,
        // The images are bound: meshes are drawn with the material only then.
        FLAG_ENABLED = 0x100,
    };
    // A kind whose depth writes are always off.
    static constexpr uint16_t KIND_NO_DEPTH_WRITE = 4;
    static constexpr uint8_t kSpriteOwnRecord = 7;

    PCMaterial();
    virtual ~PCMaterial();
    PCMaterial(const PCMaterial&) = delete;
    PCMaterial& operator=(const PCMaterial&) = delete;
    // The first texture-stage record (the first layer's), whose texture replaces the
    // layer's image when set; null when the material has no texture layer.
    virtual MaterialStage* GetFirstStage() {
        MaterialElement* layer = FirstLayer();
        return layer ? layer->GetStage() : nullptr;
    }

    // Reads a material at the cursor. The cursor passes the elements and the program;
    // the texture-transform block and the sprite record are read after them. Null
    // (logged) when the record is damaged or an element type is above 7. The material
    // animation, when there is one, joins the global set under `archive`; a material
    // with a texture-transform block of a length above 0 registers with the frame ticker.
    // With an arena, the material and its elements are made in it: the material is
    // then destroyed by calling its destructor, never deleted.
    static PCMaterial* Read(ArchivePC* archive, ChunkCursor* cursor, ArchiveArena* arena = nullptr);

    // Every flip-book takes frame 0 as its image; the shaders are looked up by id.
    void FinishBinding();
    // Draws with its first layer alone from now on when it draws with a detail layer (a
    // detail vertex or pixel shader): the shaders become their plain kind (lit, or with
    // animated texture co-ordinates, where the detail kind was) and the stage count at
    // most one. False, and nothing changed, for a material without a detail shader and
    // for a copy still drawing with its source's record.
    bool DropDetailLayers();
    // A copy drawing with this material's record until UseOwnRecord; its own record has
    // cloned elements and this material's animation, texture animation and sprite data.
    virtual PCMaterial* Clone();
    virtual void UseOwnRecord() { record = &ownRecord; }

    // ---- Drawing (PCMaterialDraw.cpp) ----
    virtual void Draw2DRotated(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, float angle, uint32_t colour);
    virtual void Draw2DRotatedNatural(int32_t x, int32_t y, uint32_t depth, float angle);
    virtual void Draw2D(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, uint32_t colour, bool in3D);
    virtual void Draw2DNatural(int32_t x, int32_t y, uint32_t depth);
    struct Billboard {
        float x, y, z, width, height, angle;
        uint32_t colour;
    };
    struct WorldVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    struct ScreenVertex {
        float x, y;
        uint32_t depth, colour;
        float u, v;
    };
    struct ScreenVertexEx {
        float x, y;
        uint32_t depth, colour;
        float u, v, u2, v2;
    };
    virtual void DrawBillboards(const Billboard* records, int32_t count);
    virtual void DrawBillboardsEx(const Billboard* records, int32_t count, int32_t, int32_t, int32_t);
    virtual void DrawTriangles3D(const WorldVertex* vertices, int32_t count);
    virtual void DrawQuads3D(const WorldVertex* vertices, int32_t count);
    virtual void DrawStrip3D(const WorldVertex* vertices, int32_t count);
    virtual void DrawVertices2DEx(const ScreenVertexEx* vertices, int32_t count);
    virtual void DrawVertices2D(const ScreenVertex* vertices, int32_t count);
    virtual void DrawTriangles2DEx(const ScreenVertexEx* vertices, int32_t count);
    virtual void DrawTriangles2D(const ScreenVertex* vertices, int32_t count);
    virtual void DrawStrip2D(const ScreenVertex* vertices, int32_t count);
    virtual void DrawTrianglesProjected(const ScreenVertex* vertices, int32_t count);

    // ---- State ----
    virtual void SetBlendMode(int32_t mode);
    virtual void SetDepthWrite(bool on);
    virtual void SetDepthTest(bool on);
    virtual void SetLayerTranslation(float u, float v, int32_t layer);
    // The texture matrix of the first layer at `frame` steps of the texture animation.
    virtual void StepTextureAnimation(int32_t frame);
    virtual void SetImagesBound(bool bound);
    virtual void SetImage(Sprite2D* image);
    virtual void CopyImagesFrom(const PCMaterial* other);
    virtual bool HasImage() const;
    virtual void SetWrap(bool wrap);
    virtual int32_t GetWidth() const;
    virtual int32_t GetHeight() const;
    virtual bool HasTextureMatrix() const;
    virtual bool HasPaintRange() const;
    virtual bool HasTwoPaintRanges() const;
    virtual void SetFrame(int32_t i);
    virtual int32_t GetFrame() const;
    virtual int32_t GetFrameCount() const;
    virtual int32_t GetProgramLength() const { return record->programLength; }
    virtual MaterialAnim* GetMaterialAnim() const { return record->materialAnim; }
    virtual void SetSpriteIntensity(float facing, float edge, bool twoSided);
    virtual void SetSpriteSize(float widthFacing, float heightFacing, float widthEdge, float heightEdge);
    virtual void SetSpriteThird(float facing, float edge);
    virtual void SetSpriteData(const GlowParams& data);
    virtual void SetTrailOn(bool on);
    // Rewrites palette t of the first layer's pictures from their reference palette
    // (the last) with the ten colour parameters (PCMaterialRecolour.cpp).
    virtual void Recolour(const int32_t* parameters, int32_t t);
    virtual void SelectPalette(int32_t i);
    // Loads `count` caller colours (blue, green, red, alpha bytes) into palette t.
    virtual void SetPaletteColours(const uint8_t* colours, int32_t count, int32_t t);
    // Sprite mode 7 over this material's own sprite data; a copy takes its own record
    // first, so its source keeps its sprite.
    virtual void MakeSprite();

    // The first element (the first layer), null without elements.
    MaterialElement* FirstLayer() const {
        return record->stageCount > 0 && record->elements ? record->elements[0] : nullptr;
    }
    bool IsCopy() const { return m_IsCopy; }
    bool IsSprite() const { return m_IsSprite; }
    // A light's switches (the vehicles' light sprites): a material draws while it is
    // visible and switched on; both hold from the start.
    void SetSpriteVisible(bool visible) { m_SpriteVisible = visible; }
    void SetSpriteOn(bool on) { m_SwitchedOn = on; }
    bool IsSpriteOn() const { return m_SwitchedOn; }
    bool IsShown() const { return m_SpriteVisible && m_SwitchedOn; }
    PCMaterial* CopiesLink() const { return m_CopiesLink; }
    uint32_t ImageBase() const { return m_ImageBase; }
    const GlowParams& OwnSpriteData() const { return m_OwnSprite; }

    MaterialRecord* record;  // the record in use
    MaterialRecord ownRecord;
    const char* name = "";

private:
    // Steps the texture animation from the frame ticker.
    struct TickTarget : FrameTickTarget {
        PCMaterial* owner = nullptr;
        void SetFrame(int32_t frame) override { owner->StepTextureAnimation(frame); }
    };
    void DeleteOwnElements();
    void Unlink(PCMaterial* copy);
    void SpriteSetterWarning() const;
    template <class Vertex>
    void ScreenList(const Vertex* vertices, int32_t count, int primitive, int mode, bool quads);
    template <class Vertex>
    void WorldList(const Vertex* vertices, int32_t count, int primitive, int mode, bool quads);
    int BatchMode(bool screenCut) const;
    void Scales(float* su, float* sv) const;

    GlowParams m_OwnSprite{};
    bool m_IsSprite = false;
    bool m_SpriteVisible = true;
    bool m_SwitchedOn = true;
    bool m_IsCopy = false;
    PCMaterial* m_CopiesLink = nullptr;  // source: newest copy; copy: next older copy
    PCMaterial* m_Source = nullptr;      // copy: its source
    uint32_t m_ImageBase = 0;
    bool m_Ticking = false;
    bool m_InArena = false;  // the material, its element array and elements are an arena's
    TickTarget m_Tick;
};

// The archive's part: numbers the image entries (types 1 and 52) from 0 in table order
// and gives every element whose image number plus the image base equals k image k
// (flip-books: each matching frame), then FinishBinding and SetImagesBound (true, or
// false when some number named no image).
void BindMaterialImages(ArchivePC* archive, PCMaterial* material);
