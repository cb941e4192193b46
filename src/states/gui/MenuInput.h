#pragma once
// The per-step driver that lets the game buttons move the focus of the current focus
// group and press its focused control. Menus are driven by the game buttons only
// (the keys and pad buttons bound to up, down, left, right, select and back); a mouse
// button bound to select presses the focused control like any key, and there is no
// pointer hit-testing.

class Controller;

namespace MenuInput {

// Menu button numbers.
enum Button : int {
    BUTTON_UP = 24,
    BUTTON_DOWN = 25,
    BUTTON_LEFT = 26,
    BUTTON_RIGHT = 27,
    BUTTON_SELECT = 28,
    BUTTON_BACK = 29,
};

// One step: a press of a direction button moves the focus at once; a held one (value
// above 0.8, with allowHold) repeats after about ten steps and then every fifth, but only
// in the focus group that was current when it went down (a key held from the road or
// from another menu waits for a fresh press); two
// directions held together move diagonally. Select presses the focused control
// (result true); otherwise the result is whether back was pressed or any direction was
// counted. Without a controller argument it reads the first player's controller; when
// that slot is empty, the combined state of both controllers (where a select button
// that is down at all stops the directions).
bool NavigateFocus(bool allowHold, Controller* controller);

// Clears the accumulators and hold counters of both drivers.
void ResetNavigation();

} // namespace MenuInput
