#pragma once
// A text dialog that takes the focus like a menu item and changes its look with it:
// three looks (normal, focused, pressed), each a box colour, a border colour and a
// text colour (ARGB), switched as its focus control's focus and press change.

#include "states/gui/Dialog.h"
#include "states/gui/Focus.h"

#include <cstdint>

class MenuFocusLabel : public Dialog {
public:
    enum LookIndex : int32_t { LOOK_NORMAL = 0, LOOK_FOCUSED = 1, LOOK_PRESSED = 2 };
    struct Look {
        uint32_t box;
        uint32_t border;
        uint32_t text;
    };

    MenuFocusLabel();
    // The control follows the box and joins the current group; the look follows the
    // control; then the element's own animation.
    void Update() override;

    void SetLook(int32_t index, const Look& look);
    int32_t GetCurrentLook() const { return current; }
    FocusControl& GetControl() { return control; }

private:
    void Apply(int32_t index);

    FocusControl control{true};
    Look looks[3] = {{0xFF404040u, 0xFF808080u, 0xFFC0C0C0u},
                     {0xFF606060u, 0xFFEED73Bu, 0xFFEED73Bu},
                     {0xFF808080u, 0xFFFFFFFFu, 0xFFFFFFFFu}};
    int32_t current = -1;
};
