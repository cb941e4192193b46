#pragma once
// Test hooks of the DirectInput stand-in.

// Makes DirectInput8Create fail, as when SDL's event subsystem cannot start.
void DInputSetFailCreate(bool fail);
// Enumerates only SDL's virtual joysticks, so that a test does not see the game
// controllers plugged into the machine it runs on.
void DInputSetVirtualJoysticksOnly(bool only);
// Whether the stand-in takes its window to be in the foreground.
bool DInputIsForeground();
// Whether the stand-in last asked SDL for relative mouse mode (the offscreen driver
// cannot provide it, so this reports the request).
bool DInputRelativeMouseRequested();
