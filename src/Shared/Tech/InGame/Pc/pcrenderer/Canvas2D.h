#pragma once
// A surface the program paints pixel by pixel and then draws on the 640 x 480 virtual
// screen as a textured quad, or hands to a material as its texture. The pixels live in
// an editable texture's memory (256 x 128 as the device accepts it); every change marks
// it dirty and it uploads itself the next time it is drawn. Main thread only.
//
// Rectangles are {x, y, width, height} in texels; a null rectangle is the whole canvas.
// Coordinates outside the canvas are ignored by writes and read as zeros.

#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"

#include <cstdint>

class EditableTexture;
class PCMaterial;
struct ImageEntry;

class Canvas2D {
public:
    // Takes over one reference to the texture (which may be null).
    explicit Canvas2D(EditableTexture* texture);
    Canvas2D(const Canvas2D&) = delete;
    Canvas2D& operator=(const Canvas2D&) = delete;

    // Queues one screen triangle fan of the canvas over (x, y, width, height) at the
    // depth (0-65535, larger nearer), the colour on every corner.
    virtual void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t depth, uint32_t colour);
    // At the canvas's own size.
    virtual void DrawAt(int32_t x, int32_t y, uint32_t depth, uint32_t colour);
    // At its own size centred on (x, y), turned clockwise by the angle, in white.
    virtual void DrawRotated(int32_t x, int32_t y, uint32_t depth, float degrees);
    virtual void DrawAtWhite(int32_t x, int32_t y, uint32_t depth);
    // Width x height ARGB words, row after row (null without a texture).
    virtual uint32_t* GetPixels();
    virtual uint32_t GetByteSize() const;
    // Marks the pixels as changed so that the next draw uploads them.
    virtual void Invalidate();
    virtual void SetPixel(int32_t x, int32_t y, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
    // Red, green and blue of the pixel and alpha 255; zeros outside the canvas.
    virtual void GetPixel(int32_t x, int32_t y, uint32_t* red, uint32_t* green, uint32_t* blue, uint32_t* alpha) const;
    virtual void Fill(const Rect* rect, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
    // Copies the image's texture into the canvas at the same coordinates.
    virtual void CopyFromTexture(const ImageEntry* image, const Rect* rect, uint32_t unused = 0);
    // Each pixel of the rectangle from the source canvas (zero outside it), every
    // channel times the colour's channel / 255, rounded; written where its alpha is not 0.
    virtual void BlendFrom(const Canvas2D* source, const Rect* rect, uint32_t colour);
    // Two operations that do nothing.
    virtual void Reserved1(int32_t, int32_t, int32_t, int32_t) {}
    virtual void Reserved2() {}
    // The material's first texture stage takes this canvas's texture (holding a
    // reference, releasing the one it had); a material without stages is left alone.
    virtual void ApplyToMaterial(PCMaterial* material);
    virtual uint32_t GetWidth() const;
    virtual uint32_t GetHeight() const;
    // Releases the canvas's reference to its texture.
    virtual ~Canvas2D();
    virtual void CopyFromTextureRGBA(const ImageEntry* image, const Rect* rect, uint32_t red, uint32_t green,
                                     uint32_t blue, uint32_t alpha);
    virtual void BlendFromRGBA(const Canvas2D* source, const Rect* rect, uint32_t red, uint32_t green, uint32_t blue,
                               uint32_t alpha);

    EditableTexture* GetTexture() const { return m_Texture; }

private:
    // The part of the rectangle (or the whole canvas) that lies inside the canvas, as
    // [x0, x1) x [y0, y1); false when nothing does.
    bool Clip(const Rect* rect, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) const;
    uint32_t PixelOrZero(int32_t x, int32_t y) const;

    EditableTexture* m_Texture;
};

// A new canvas with its own editable texture; null when memory is exhausted.
Canvas2D* GrCreateCanvas();
// Deletes the canvas and clears the pointer.
void GrDeleteCanvas(Canvas2D** canvas);
