#pragma once
// A two-axis cursor inside a box: while its focus control has the focus, the analogue
// values of up, down, left and right (buttons 24 to 27 of the first controller) move a
// position of -1..1 on each axis at `speed` per second, which maps onto two value
// ranges. It draws its box and, while nearly opaque, a small grey square at the cursor.

#include "states/gui/Focus.h"
#include "states/gui/GUIElement.h"

#include <cstdint>

class MenuValuePad : public GUIElement {
public:
    MenuValuePad() = default;
    // The control follows the box and joins the current group; the cursor moves while
    // focused; then the element's own animation.
    void Update() override;
    // The box, then the cursor when the opacity is above 0.8.
    void Draw() override;

    void SetRanges(float minX, float maxX, float minY, float maxY);
    // The position on each axis, -1..1.
    void SetPosition01(float px, float py);
    float GetPositionX() const { return posX; }
    float GetPositionY() const { return posY; }
    // The positions mapped onto the ranges.
    float GetValueX() const { return minX + (posX + 1.0f) * 0.5f * (maxX - minX); }
    float GetValueY() const { return minY + (posY + 1.0f) * 0.5f * (maxY - minY); }
    FocusControl& GetControl() { return control; }

    float speed = 1.0f;
    int32_t cursorWidth = 4;
    int32_t cursorHeight = 4;
    uint32_t cursorColour = 0xFF606060u;

private:
    FocusControl control{true};
    float posX = 0.0f, posY = 0.0f;
    float minX = 0.0f, maxX = 1.0f, minY = 0.0f, maxY = 1.0f;
};
