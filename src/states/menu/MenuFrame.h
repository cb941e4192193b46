#pragma once
// MenuFrame: the decorated outline behind menu panels and dialogs. The outline is a
// polygon of up to 13 points, each an offset from one corner of the element's client
// rectangle; it is filled with the "SUNBURST" texture, edged with a "BORDER" strip and
// underlaid with a soft "SHADOW" strip offset down and to the right. A handful of fixed
// outlines (with tabs and notches) are built in.
//
// The mesh is rebuilt by every Update and by Follow. A rectangle narrower (lower) than
// the outline's spread of offsets scales the offsets down to fit. Each corner's strip
// vertices sit on the corner's bisector, pushed out by 1 / sin(half the angle) (a mitre);
// the factor is capped at 8 so that a hairpin corner stays finite, and a point on a
// straight run is pushed along the run's normal.
//
// Materials belong to the shared menu archive. A frame with fewer than two points or
// without a fill material draws as the plain element box.

#include "scene/PCMaterial.h"
#include "states/gui/GUIElement.h"

#include <cstdint>

class MenuFrame : public GUIElement {
public:
    enum { MaxPoints = 13, StripVertices = 2 * MaxPoints + 2 };
    enum Corner : uint8_t { TOP_LEFT = 0, TOP_RIGHT = 1, BOTTOM_LEFT = 2, BOTTOM_RIGHT = 3 };
    // The largest mitre factor (a corner of about 14 degrees).
    static constexpr float kMaxMitre = 8.0f;

    struct Point {
        int16_t dx, dy; // offset from the corner
        int16_t x, y;   // screen position after the last rebuild
        uint8_t corner;
    };

    MenuFrame();
    ~MenuFrame() override = default;

    // The element's movement, then the mesh.
    void Update() override;
    void Draw() override;
    // The shadow lies 4 below the frame.
    uint32_t GetDepth() const override { return depth >= 4 ? depth - 4 : 0; }
    uint32_t GetTopDepth() const override { return depth; }

    // No points, the shared materials, a 512 x 512 fill repeat, shadow extra 4, the
    // border colour (65, 15, 6, 255) and the fill colour (170, 170, 170, 250) at once,
    // border width 5, and empty bounds (so a new outline scales to itself alone).
    void Reset();
    // Ignored when 13 points are set.
    void AddPoint(int32_t dx, int32_t dy, uint8_t corner);
    // Takes the element's placement, size and appearance, keeps its own border width
    // and border colour, takes the element's opacity at once and rebuilds the mesh.
    void Follow(const GUIElement& element);
    // Rebuilds the vertices from the points and the current client rectangle.
    void BuildMesh();

    // The built-in outlines; each starts with Reset.
    void ShapeStandard();
    void ShapeDialog();
    void ShapeWide();
    void ShapeButtonBar(int32_t width);
    void ShapeStoreTab(int32_t mode);
    void ShapeTall(int32_t tabWidth);
    void ShapeSmall();
    void ShapeOutroA();
    void ShapeOutroB();

    int32_t GetPointCount() const { return pointCount; }
    const Point& GetPoint(int32_t i) const { return points[i]; }
    const PCMaterial::ScreenVertex* GetBorderVertices() const { return borderVerts; }
    const PCMaterial::ScreenVertex* GetShadowVertices() const { return shadowVerts; }
    const PCMaterial::ScreenVertex* GetFillVertices() const { return fillVerts; }
    void GetBounds(int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY) const;
    int32_t GetBoundsWidth() const { return boundsWidth; }
    int32_t GetBoundsHeight() const { return boundsHeight; }
    void SetMaterials(PCMaterial* border, PCMaterial* shadow, PCMaterial* fill);
    void SetFillTextureSize(int32_t w, int32_t h);
    void SetShadowOffset(int32_t dx, int32_t dy) {
        shadowDx = dx;
        shadowDy = dy;
    }
    void SetShadowExtra(int32_t extra) { shadowExtra = extra; }

protected:
    void ClearBounds();

    Point points[MaxPoints] = {};
    PCMaterial::ScreenVertex borderVerts[StripVertices] = {};
    PCMaterial::ScreenVertex shadowVerts[StripVertices] = {};
    PCMaterial::ScreenVertex fillVerts[MaxPoints] = {};
    int32_t pointCount = 0;
    PCMaterial* borderMaterial = nullptr;
    PCMaterial* shadowMaterial = nullptr;
    PCMaterial* fillMaterial = nullptr;
    int32_t fillTextureWidth = 512;
    int32_t fillTextureHeight = 512;
    int32_t shadowDx = 5;
    int32_t shadowDy = 5;
    int32_t shadowExtra = 16;
    int32_t boundsMinX = 10000, boundsMinY = 10000, boundsMaxX = -10000, boundsMaxY = -10000;
    int32_t boundsWidth = 0, boundsHeight = 0;
};
