// The menu frame: outline points, the mitred border and shadow strips, the sunburst fill
// and the built-in outlines.

#include "states/menu/MenuFrame.h"

#include "states/menu/GSMenuGraphics.h"

#include <algorithm>
#include <cmath>

namespace {

struct Vec {
    float x, y;
};

Vec Unit(Vec v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len <= 0.0f) return {0.0f, 0.0f}; // a zero vector stays zero
    return {v.x / len, v.y / len};
}

uint32_t Byte(float channel) { return uint32_t(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f) & 0xFFu; }

// Stops at 0, since the unsigned depth would otherwise wrap to a huge value: 3 less 4 gives 0.
uint32_t Below(uint32_t depth, uint32_t by) { return depth >= by ? depth - by : 0; }

// An offset from one corner of the client area. BuildMesh adds the area's width or height
// according to `corner`, so the outline's ends follow the frame's size while its details keep
// theirs.
struct ShapePoint {
    int16_t dx, dy;
    uint8_t corner;
};

} // namespace

MenuFrame::MenuFrame() = default;

// The extremes start inverted, so the first AddPoint sets both ends. A width or height of 0 makes
// BuildMesh leave that axis unscaled.
void MenuFrame::ClearBounds() {
    boundsMinX = boundsMinY = 10000;
    boundsMaxX = boundsMaxY = -10000;
    boundsWidth = boundsHeight = 0;
}

void MenuFrame::GetBounds(int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY) const {
    if (minX) *minX = boundsMinX;
    if (minY) *minY = boundsMinY;
    if (maxX) *maxX = boundsMaxX;
    if (maxY) *maxY = boundsMaxY;
}

void MenuFrame::SetMaterials(PCMaterial* border, PCMaterial* shadow, PCMaterial* fill) {
    borderMaterial = border;
    shadowMaterial = shadow;
    fillMaterial = fill;
}

// At least 1, because BuildMesh divides by both sizes.
void MenuFrame::SetFillTextureSize(int32_t w, int32_t h) {
    fillTextureWidth = std::max(1, w);
    fillTextureHeight = std::max(1, h);
}

// Each Shape function starts with this, so materials, colours, border width and fill texture size
// set earlier are lost. Set them after choosing the shape, as ShapeWide does with its border.
void MenuFrame::Reset() {
    pointCount = 0;
    borderMaterial = GSMenuGraphics::LoadMaterial("BORDER");
    shadowMaterial = GSMenuGraphics::LoadMaterial("SHADOW");
    fillMaterial = GSMenuGraphics::LoadMaterial("SUNBURST");
    fillTextureWidth = 512;
    fillTextureHeight = 512;
    shadowExtra = 4;
    SetColour2(65, 15, 6, 255, true);
    SetColour(170, 170, 170, 250, true);
    SetBorderWidth(5);
    // Each outline scales to its own spread of offsets, not to every earlier one's.
    ClearBounds();
}

// Points beyond MaxPoints are dropped without notice. The bounds span the raw offsets whatever
// their corners, and the order of the calls is the order of the outline.
void MenuFrame::AddPoint(int32_t dx, int32_t dy, uint8_t corner) {
    if (pointCount >= MaxPoints) return;
    Point& p = points[pointCount++];
    p.dx = int16_t(dx);
    p.dy = int16_t(dy);
    p.x = p.y = 0;
    p.corner = uint8_t(corner & 3u);
    boundsMinX = std::min(boundsMinX, dx);
    boundsMaxX = std::max(boundsMaxX, dx);
    boundsMinY = std::min(boundsMinY, dy);
    boundsMaxY = std::max(boundsMaxY, dy);
    boundsWidth = boundsMaxX - boundsMinX;
    boundsHeight = boundsMaxY - boundsMinY;
}

// The base goes first, so that the mesh is built from this step's position, size and colours.
void MenuFrame::Update() {
    GUIElement::Update();
    BuildMesh();
}

// CopyFrom would also take over the other element's border, so the frame's own width and colour
// are kept aside and put back. Colour and opacity are set together with their targets, which
// leaves nothing to animate towards.
void MenuFrame::Follow(const GUIElement& element) {
    const int32_t ownBorder = borderWidth;
    const GUIColour ownColour = borderColour;
    CopyFrom(element, true, true, true);
    borderWidth = ownBorder;
    borderColour = targetBorderColour = ownColour;
    opacity = targetOpacity = element.GetOpacity();
    BuildMesh();
}

// Places the points first, since each mitre needs the final positions of both neighbours, then
// builds the border, shadow and fill strips that Draw uses. With fewer than two points the old
// mesh stays.
void MenuFrame::BuildMesh() {
    const int32_t n = pointCount;
    if (n < 2) return;
    int32_t rx, ry, rw, rh;
    GetClientArea(&rx, &ry, &rw, &rh);
    // The offsets only ever shrink, when the area is no larger than their spread. With a spread of
    // 45 and an area 30 wide the scale is 2/3, and an offset of -45 becomes -30.
    const float scaleX = (boundsWidth > 0 && rw <= boundsWidth) ? float(rw) / float(boundsWidth) : 1.0f;
    const float scaleY = (boundsHeight > 0 && rh <= boundsHeight) ? float(rh) / float(boundsHeight) : 1.0f;

    const uint32_t borderColourArgb = Byte(borderColour.a * opacity) << 24 | Byte(borderColour.r) << 16 |
                                      Byte(borderColour.g) << 8 | Byte(borderColour.b);
    const uint32_t shadowColour = uint32_t(int32_t(std::clamp(opacity, 0.0f, 1.0f) * 128.0f)) << 24 | 0x00FFFFFFu;
    const uint32_t fillColourArgb = Byte(fillColour.a * opacity) << 24 | Byte(fillColour.r) << 16 |
                                    Byte(fillColour.g) << 8 | Byte(fillColour.b);

    // Even vertices are the inner edge and odd ones the outer. u grows by 1 from point to point,
    // so the texture spans each side once, whatever its length.
    for (int32_t i = 0; i < StripVertices; ++i) {
        const bool even = (i & 1) == 0;
        borderVerts[i] = {0.0f, 0.0f, depth, borderColourArgb, float(i / 2), even ? 1.0f : 0.0f};
        shadowVerts[i] = {0.0f, 0.0f, Below(depth, 4), shadowColour, float(i / 2), even ? 0.875f : 0.125f};
    }

    for (int32_t i = 0; i < n; ++i) {
        Point& p = points[i];
        int32_t px = int32_t(float(p.dx) * scaleX + float(rx));
        int32_t py = int32_t(float(p.dy) * scaleY + float(ry));
        // For an area at x 100 and 300 wide, an unscaled offset of -17 from a right corner lands
        // at 383.
        if (p.corner == TOP_RIGHT || p.corner == BOTTOM_RIGHT) px += rw;
        if (p.corner == BOTTOM_LEFT || p.corner == BOTTOM_RIGHT) py += rh;
        p.x = int16_t(px);
        p.y = int16_t(py);
    }

    const float bw = float(borderWidth);
    // Runs to n inclusive: the last pass repeats the first point to close the ring, hence the 2n +
    // 2 vertices in Draw.
    for (int32_t k = 0; k <= n; ++k) {
        const Point& p = points[k % n];
        const Point& next = points[(k + 1) % n];
        const Point& prev = points[(k + n - 1) % n];
        const Vec d1 = Unit({float(next.x - p.x), float(next.y - p.y)});
        const Vec d2 = Unit({float(prev.x - p.x), float(prev.y - p.y)});
        // The dot product of two unit vectors can stray past 1 by rounding.
        const float dot = std::clamp(d1.x * d2.x + d1.y * d2.y, -1.0f, 1.0f);
        // Both directions lead away from the point, so this is the sine of half the corner's
        // angle. Its inverse stretches the offset to keep the strip's width round the corner: at a
        // right angle f is 1.414, and a border of 5 reaches 7.07 along the bisector. kMaxMitre
        // limits the spike of a very sharp corner.
        const float half = std::sin(std::acos(dot) * 0.5f);
        const float f = half > 1.0f / kMaxMitre ? 1.0f / half : kMaxMitre;
        Vec b = Unit({d1.x + d2.x, d1.y + d2.y});
        if (b.x == 0.0f && b.y == 0.0f) {
            // A straight run: the bisector is the run's normal (the limit of the rule below).
            b = {-d1.y, d1.x};
        } else if (d2.x * d1.y - d2.y * d1.x > 0.0f) {
            // Turns the bisector outwards for an outline that runs counter-clockwise on the
            // screen. At a bottom left corner with d1 = (1, 0) and d2 = (0, -1) the test gives 1,
            // and the bisector is flipped to point down and left. Points added in the other
            // direction would put the border's wide side inside.
            b = {-b.x, -b.y};
        }
        const float px = float(p.x), py = float(p.y);
        PCMaterial::ScreenVertex& bi = borderVerts[2 * k];
        PCMaterial::ScreenVertex& bo = borderVerts[2 * k + 1];
        bi.x = px - 3.0f * f * b.x;
        bi.y = py - 3.0f * f * b.y;
        bo.x = px + bw * f * b.x;
        bo.y = py + bw * f * b.y;
        // On a straight side, with the widths from Reset, the border covers 3 pixels inside and 5
        // outside, and the shadow 4 inside and 5 + 4 = 9 outside before its shift.
        const float shadowOut = bw + float(shadowExtra);
        PCMaterial::ScreenVertex& si = shadowVerts[2 * k];
        PCMaterial::ScreenVertex& so = shadowVerts[2 * k + 1];
        si.x = px - 4.0f * f * b.x;
        si.y = py - 4.0f * f * b.y;
        so.x = px + shadowOut * f * b.x;
        so.y = py + shadowOut * f * b.y;
    }
    // This depth replaces the one set at the start and puts the shadow behind the fill, which lies
    // 2 below the border.
    for (int32_t i = 0; i < StripVertices; ++i) {
        shadowVerts[i].x += float(shadowDx);
        shadowVerts[i].y += float(shadowDy);
        shadowVerts[i].depth = Below(depth, 8);
    }

    // The fill as a strip zig-zagging across the polygon: P0, P1, P(n-1), P2, P(n-2), ...
    int32_t forward = 1, backward = 0;
    float minX = 0.0f, maxY = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        int32_t index;
        if (i == 0) {
            index = 0;
        } else if (i & 1) {
            index = forward++;
        } else {
            // Adding n before the remainder takes the first step back from 0 to n - 1 and not to
            // -1. Five points come out as 0, 1, 4, 2, 3.
            backward = (backward + n - 1) % n;
            index = backward;
        }
        const Point& p = points[index];
        fillVerts[i] = {float(p.x), float(p.y), Below(depth, 2), fillColourArgb, 0.0f, 0.0f};
        minX = i == 0 ? float(p.x) : std::min(minX, float(p.x));
        maxY = i == 0 ? float(p.y) : std::max(maxY, float(p.y));
    }
    // A second pass, because the leftmost and lowest positions are known only after all points.
    // The texture is anchored there and not stretched: with a width of 512, a point 256 pixels
    // from the left edge has u 0.5.
    for (int32_t i = 0; i < n; ++i) {
        fillVerts[i].u = (fillVerts[i].x - minX) / float(fillTextureWidth);
        fillVerts[i].v = 1.0f - (maxY - fillVerts[i].y) / float(fillTextureHeight);
    }
}

// Draws the mesh as last built, so a new shape needs an Update or Follow first. The shadow and
// border are optional, but without a fill material the plain element is drawn instead.
void MenuFrame::Draw() {
    if (pointCount < 2 || fillMaterial == nullptr) {
        GUIElement::Draw();
        return;
    }
    const int32_t strip = 2 * pointCount + 2;
    if (shadowMaterial) shadowMaterial->DrawStrip2D(shadowVerts, strip);
    fillMaterial->DrawStrip2D(fillVerts, pointCount);
    if (borderMaterial) borderMaterial->DrawStrip2D(borderVerts, strip);
}

namespace {

void AddPoints(MenuFrame* frame, const ShapePoint* list, size_t count) {
    for (size_t i = 0; i < count; ++i) frame->AddPoint(list[i].dx, list[i].dy, list[i].corner);
}

// Lets a shape pass its points as a braced list, with the count deduced.
template <size_t N>
void AddPoints(MenuFrame* frame, const ShapePoint (&list)[N]) {
    AddPoints(frame, list, N);
}

// The first six points shared by the standard and dialog outlines.
constexpr ShapePoint kStandardHead[] = {{0, 0, 0}, {0, 0, 2}, {-17, 15, 3}, {0, 8, 3}, {0, -11, 1}, {-15, -23, 1}};

} // namespace

// The offsets spread over 45 by 38 pixels; a smaller area squeezes them in BuildMesh.
void MenuFrame::ShapeStandard() {
    Reset();
    AddPoints(this, kStandardHead);
    AddPoints(this, {{-29, -23, 1}, {-45, -11, 1}});
}

// Differs from the standard outline only in its last two points, which lie further left and widen
// the spread to 100.
void MenuFrame::ShapeDialog() {
    Reset();
    AddPoints(this, kStandardHead);
    AddPoints(this, {{-85, -23, 1}, {-100, -11, 1}});
}

void MenuFrame::ShapeWide() {
    Reset();
    AddPoints(this, {{0, 0, 3}, {5, -20, 3}, {0, 0, 1}, {25, 0, 0}, {23, -15, 0}, {2, -15, 0}, {0, 0, 0}, {-5, -20, 2},
                     {0, 0, 2}});
    SetBorderWidth(3);
}

void MenuFrame::ShapeButtonBar(int32_t width) {
    Reset();
    const int32_t a = width + 23;
    // Multiplies before dividing, so that little is lost to the whole-number division: a width of
    // 46 gives 69 * 92 / 69 = 92, and 100 gives 164.
    const int32_t b = (width + 23) * 92 / 69; // the tab's slope of 23 : 69 kept
    AddPoints(this, {{0, 12, 3}, {-20, 16, 3}, {0, 0, 2}, {0, 0, 0}, {23, -31, 0}});
    AddPoint(a, -30, TOP_LEFT);
    AddPoint(b, -4, TOP_LEFT);
    AddPoint(0, -5, TOP_RIGHT);
}

// The tab of mode 2 is 46 pixels wider than that of modes 0 and 1, with the same slopes. Other
// modes add no tab.
void MenuFrame::ShapeStoreTab(int32_t mode) {
    Reset();
    AddPoints(this, {{0, 12, 3}, {-20, 16, 3}, {0, 0, 2}});
    if (mode == 0 || mode == 1) {
        AddPoints(this, {{0, 0, 0}, {23, -31, 0}, {69, -33, 0}, {92, -4, 0}, {0, -11, 1}});
    } else if (mode == 2) {
        AddPoints(this, {{0, 0, 0}, {23, -31, 0}, {115, -35, 0}, {138, -6, 0}, {0, -11, 1}});
    } else {
        AddPoint(0, -11, TOP_RIGHT);
    }
}

void MenuFrame::ShapeTall(int32_t tabWidth) {
    Reset();
    AddPoints(this, {{-8, 19, 3}, {-38, 19, 3}, {-48, 7, 3}, {0, -35, 2}, {-6, 20, 0}, {0, 13, 0}});
    // The tab's flat top is tabWidth long, between slopes 20 pixels wide: 100 puts its right end
    // at 124 and its foot at 144. Zero or less leaves the tab out.
    if (tabWidth > 0) {
        AddPoint(4, 7, TOP_LEFT);
        AddPoint(24, -18, TOP_LEFT);
        AddPoint(tabWidth + 24, -18, TOP_LEFT);
        AddPoint(tabWidth + 44, 7, TOP_LEFT);
    }
    AddPoints(this, {{0, -2, 1}, {7, 20, 1}, {2, 6, 3}});
}

void MenuFrame::ShapeSmall() {
    Reset();
    AddPoints(this, {{1, 0, 2}, {-6, -9, 2}, {0, -15, 2}, {0, 0, 0}, {0, 0, 1}, {0, -6, 3}, {-5, 0, 3}});
}

// The offsets reach from -111 to 20 vertically, so an area less than 131 high already squeezes
// them.
void MenuFrame::ShapeOutroA() {
    Reset();
    AddPoints(this, {{9, 10, 0}, {-7, 2, 1}, {-1, 20, 1}, {-5, -16, 3}, {-15, -4, 3}, {-37, -3, 3}, {-45, -15, 3},
                     {12, -47, 2}, {5, -111, 2}});
}

// Here the spread is 88 by 93, so the squeezing starts at a lower height than in ShapeOutroA but
// at a greater width.
void MenuFrame::ShapeOutroB() {
    Reset();
    AddPoints(this, {{-4, 13, 0}, {-9, 3, 1}, {0, 21, 1}, {-6, -15, 3}, {-13, 0, 3}, {-38, 0, 3}, {-45, -13, 3},
                     {43, -22, 2}, {4, -72, 2}});
}
