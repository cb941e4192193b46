#pragma once
// The menus' button functions: they read the first player's controller (or, when that
// slot is empty, both controllers together) and play the select and cancel sounds.

#include <cstdint>

namespace MenuInput {

// Whether the button went down this step. With playSound, buttons 28, 30 and 31 play
// the select sound and button 29 the cancel sound (no minimum interval).
bool ButtonPressed(int32_t button, bool playSound);
// ButtonPressed (28, with its sound).
bool SelectPressed();
// The button's analogue value (0 while up).
float AxisValue(int32_t button);
// The glyph code of the button for prompts; 32 without a controller.
uint32_t ButtonCode(int32_t button);
// Discards the pending input, so that held buttons are not new presses.
void ClearPresses();

} // namespace MenuInput
