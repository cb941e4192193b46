#pragma once
// A small ARGB drawing surface for the casino's generated pictures: filled shapes with
// smoothed edges, the four card suits, text in a TrueType face, and PNG output.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace casinodata {

// 0xAARRGGBB.
constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return Argb(255, r, g, b); }

class Canvas {
public:
    Canvas(int width, int height, uint32_t fill = 0);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    uint32_t At(int x, int y) const { return m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)]; }
    const std::vector<uint32_t>& Pixels() const { return m_Pixels; }

    // The colour laid over the pixel with the share `coverage` (0..1) of its alpha.
    void Blend(int x, int y, uint32_t colour, float coverage);
    // Every pixel whose sampled points (4 x 4 per pixel) fall inside, within the box.
    void FillWhere(float left, float top, float right, float bottom, uint32_t colour,
                   const std::function<bool(float, float)>& inside);
    void FillRect(float x, float y, float w, float h, uint32_t colour);
    void FillRoundRect(float x, float y, float w, float h, float radius, uint32_t colour);
    void FillEllipse(float cx, float cy, float rx, float ry, uint32_t colour);
    // A polygon (even-odd rule) of points x0, y0, x1, y1, ...
    void FillPolygon(const std::vector<float>& points, uint32_t colour);
    // A suit (0 clubs, 1 spades, 2 hearts, 3 diamonds) of the size centred at (cx, cy).
    void FillSuit(int suit, float cx, float cy, float size, uint32_t colour);
    // A vertical gradient over the box.
    void FillGradient(float x, float y, float w, float h, uint32_t top, uint32_t bottom);
    // A frame of the thickness inside the box.
    void FrameRect(float x, float y, float w, float h, float thickness, uint32_t colour);

    // A UTF-8 text in the face at the pixel size, centred on (cx, cy); with an outline of
    // the given width in the outline colour when it is not 0. False (with the reason)
    // when the face cannot be read.
    bool DrawText(const std::string& face, int pixels, const std::string& text, float cx, float cy, uint32_t colour,
                  int outline = 0, uint32_t outlineColour = 0, std::string* error = nullptr);
    // The width the text takes in the face at the size (0 when it cannot be read).
    static int TextWidth(const std::string& face, int pixels, const std::string& text);

    // False (with the reason) when the file cannot be written.
    bool WritePng(const std::string& path, std::string* error) const;

private:
    int m_Width;
    int m_Height;
    std::vector<uint32_t> m_Pixels;
};

// The files a data generator writes into its output folder: a text file at a relative
// path and a picture as "pictures/<name>.png", each with the folders it needs; false
// with the reason.
bool WriteTextFile(const std::string& folder, const std::string& relative, const std::string& text,
                   std::string* error);
bool WritePicture(const std::string& folder, const Canvas& canvas, const std::string& name, std::string* error);

} // namespace casinodata
