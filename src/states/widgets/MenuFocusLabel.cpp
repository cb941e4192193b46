/*
 * Keeps a dialog's colours in step with its focus control: Update offers the control to the focus
 * manager and picks a look, and Apply sets the colours only when the look has changed.
 */
#include "states/widgets/MenuFocusLabel.h"

namespace {
int32_t Ch(uint32_t colour, int shift) { return int32_t(colour >> shift & 0xFFu); }
} // namespace

// The current index starts at -1, so this first call is not skipped.
MenuFocusLabel::MenuFocusLabel() { Apply(LOOK_NORMAL); }

void MenuFocusLabel::SetLook(int32_t index, const Look& look) {
    if (index < 0 || index > LOOK_PRESSED) return;
    looks[index] = look;
    if (index == current) current = -1; // applied again by the next update
}

void MenuFocusLabel::Apply(int32_t index) {
    if (index == current) return;
    current = index;
    const Look& l = looks[index];
    SetColour(Ch(l.box, 16), Ch(l.box, 8), Ch(l.box, 0), Ch(l.box, 24), false);
    SetColour2(Ch(l.border, 16), Ch(l.border, 8), Ch(l.border, 0), Ch(l.border, 24), false);
    SetTextColour(Ch(l.text, 16), Ch(l.text, 8), Ch(l.text, 0), Ch(l.text, 24));
}

void MenuFocusLabel::Update() {
    control.SetRect(GetClientRect());
    FocusManager::Add(&control, true);
    // Pressed is tested first and wins over focused.
    Apply(control.IsPressed() ? LOOK_PRESSED : control.IsFocused() ? LOOK_FOCUSED : LOOK_NORMAL);
    Dialog::Update();
}
