#pragma once
// The flying amount of a cash animation: "$1,234" that fades in, pulses in size while it
// counts its value down to 0 (the total counts up by as much), then fades out. It counts
// faster while more is left: 50000 a second above 10000, 5000 above 1000, else 500.

#include "states/gui/GUIElement.h"
#include "states/gui/ValueTween.h"

#include <cstdint>

class CashText : public GUIElement {
public:
    CashText();
    void Update() override;
    void Draw() override;

    void Show(bool instant);
    void Hide(bool instant);
    bool IsVisible() const { return GetOpacity() > 0.0f; }
    bool IsShowing() const { return !IsAtTargetOpacity(0.001f) && GetTargetOpacity() >= 0.999f; }
    bool IsHiding() const { return !IsAtTargetOpacity(0.001f) && GetTargetOpacity() == 0.0f; }

    float value = 0.0f; // the amount still to count
    Pulse pulse;
    bool counting = false;
    bool shown = false;
    bool paused = false;

    // The counting rate (before the factor of 5) for what is left.
    static float RateFor(float remaining);
};
