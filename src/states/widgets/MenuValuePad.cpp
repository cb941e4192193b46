/*
 * Turns analogue direction values into a cursor position and draws a marker at the matching point
 * of the element's rectangle. Update places and registers the focus control before testing it,
 * then moves the position through SetPosition01, which clamps both axes. Draw only reads the
 * result.
 */
#include "states/widgets/MenuValuePad.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "input/Controller.h"
#include "input/Controllers.h"
#include "states/StateServices.h"

#include <algorithm>

void MenuValuePad::SetRanges(float loX, float hiX, float loY, float hiY) {
    minX = loX;
    maxX = hiX;
    minY = loY;
    maxY = hiY;
}

void MenuValuePad::SetPosition01(float px, float py) {
    posX = std::clamp(px, -1.0f, 1.0f);
    posY = std::clamp(py, -1.0f, 1.0f);
}

void MenuValuePad::Update() {
    control.SetRect(GetClientRect());
    FocusManager::Add(&control, true);
    Controller* pad = g_Controllers[0];
    if (control.IsFocused() && pad != nullptr) {
        // Scaling by the step time keeps the cursor's speed independent of the update rate.
        const float step = States::GetStepTime() * speed;
        SetPosition01(posX + (pad->GetValue(27) - pad->GetValue(26)) * step,
                      posY + (pad->GetValue(25) - pad->GetValue(24)) * step);
    }
    GUIElement::Update();
}

void MenuValuePad::Draw() {
    GUIElement::Draw();
    if (opacity <= 0.8f) return;
    const Rect r = GetClientRect();
    // In a box 200 wide, posX 0 lands 100 pixels from the left edge and posX 1 at 200.
    const int32_t cx = r.x + int32_t((posX + 1.0f) * 0.5f * float(r.w));
    const int32_t cy = r.y + int32_t((posY + 1.0f) * 0.5f * float(r.h));
    GrDrawFilledRect(cx - cursorWidth / 2, cy - cursorHeight / 2, int32_t(depth + 1), cursorWidth, cursorHeight,
                     cursorColour);
}
