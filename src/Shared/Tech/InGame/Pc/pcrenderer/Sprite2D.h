#pragma once
// A named picture drawn on the 640 x 480 virtual screen (archive entries of type 1):
// one material and the ways to put it on the screen as a quad at its own size,
// stretched, with chosen texture coordinates, rotated, or as lists of vertices. Every
// draw queues screen batches of the renderer's 2D layer, alpha blended.
//
// Positions and sizes are whole screen pixels, depths 0-65535 (larger is nearer),
// colours ARGB words (white where none is given). Texture coordinates 0 to 1 span the
// picture (the texture around it is left out by the sprite's coordinate scales).

#include <cstddef>
#include <cstdint>

class Material;

// A vertex of the caller-built lists: the long form has two further words.
struct SpriteVertex {
    int32_t x;
    int32_t y;
    uint32_t depth;
    uint32_t colour;
    float u;
    float v;
    uint32_t unused[2];
};
static_assert(sizeof(SpriteVertex) == 32, "the 8-word sprite vertex");
struct SpriteVertexPacked {
    int32_t x;
    int32_t y;
    uint32_t depth;
    uint32_t colour;
    float u;
    float v;
};
static_assert(sizeof(SpriteVertexPacked) == 24, "the 6-word sprite vertex");
// A vertex of a picture laid in the world (world units, through the current world
// matrix and camera).
struct SpriteWorldVertex {
    float x;
    float y;
    float z;
    uint32_t colour;
    float u;
    float v;
};
static_assert(sizeof(SpriteWorldVertex) == 24, "the 6-word world sprite vertex");

class Sprite2D {
public:
    // A sprite of the picture record of an archive entry (the name is the entry's, kept
    // by pointer); null when the picture is malformed (logged) or no memory is left.
    static Sprite2D* Read(const uint8_t* record, size_t size, const char* name);
    // A sprite on a material, taking a reference on it.
    explicit Sprite2D(Material* material, const char* name = "");
    virtual ~Sprite2D();
    Sprite2D(const Sprite2D&) = delete;
    Sprite2D& operator=(const Sprite2D&) = delete;

    virtual void DrawStretched(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, float left, float right,
                               float top, float bottom, uint32_t colour);
    virtual void DrawStretchedWhite(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, float left,
                                    float right, float top, float bottom);
    virtual void DrawSized(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, uint32_t colour);
    virtual void DrawColoured(int32_t x, int32_t y, uint32_t depth, uint32_t colour);
    // Rotated about (x, y) by `angle` degrees: positive turns clockwise on the screen.
    virtual void DrawRotated(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, float angle,
                             uint32_t colour);
    virtual void DrawRotatedNatural(int32_t x, int32_t y, uint32_t depth, float angle, uint32_t colour);
    virtual void DrawAt(int32_t x, int32_t y, uint32_t depth);
    // One triangle list of all vertices; quads: one fan per whole group of four.
    virtual void DrawTriangles(const SpriteVertex* vertices, int32_t count);
    virtual void DrawTrianglesPacked(const SpriteVertexPacked* vertices, int32_t count);
    virtual void DrawQuads(const SpriteVertex* vertices, int32_t count);
    virtual void DrawQuadsPacked(const SpriteVertexPacked* vertices, int32_t count);
    // Quads laid in the world, four vertices each (0-1-2 and 0-2-3), textured with the
    // picture and tinted by their vertex colours, as one draw; a count that is not a
    // whole number of quads draws only the whole ones.
    virtual void DrawWorldQuads(const SpriteWorldVertex* vertices, int32_t count);
    virtual void GetSize(int32_t* width, int32_t* height) const;
    // The picture's size (0 without a material).
    virtual int32_t GetWidth() const;
    virtual int32_t GetHeight() const;
    // Handed to the 2D layer with every draw: while set, the texture repeats instead of
    // being clamped at its edges.
    virtual void SetBlend(uint8_t flag) { m_Blend = flag; }
    virtual const char* GetName() const { return m_Name; }

    // Drops the reference on the old material (deleting it when unused) and takes one
    // on the new one.
    void SetMaterial(Material* material);
    Material* GetMaterial() const { return m_Material; }
    float ScaleU() const { return m_ScaleU; }
    float ScaleV() const { return m_ScaleV; }

private:
    void Quad(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, float left, float right, float top,
              float bottom, uint32_t colour);
    // The sprite's state for a batch: blend flag, texture, blend mode 2.
    void Prepare() const;
    void UpdateScales();
    template <class Vertex>
    void Triangles(const Vertex* vertices, int32_t count);
    template <class Vertex>
    void Quads(const Vertex* vertices, int32_t count);

    const char* m_Name;
    Material* m_Material = nullptr;
    uint8_t m_Blend = 0;
    float m_ScaleU = 1.0f;
    float m_ScaleV = 1.0f;
};
