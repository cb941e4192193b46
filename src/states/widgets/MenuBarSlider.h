#pragma once
// The menu control for a whole number within a range (the sound, music and speech
// volumes): a menu button whose label stands on a line of its own above a bar that
// fills from the left, between two arrows. While it has the focus, left and right
// (buttons 26 and 27, with key repeat: 0.4 s, then every 0.05 s, accelerating toward
// 0.02 s over a second) lower and raise the value by the step, clamped to the range;
// each change posts code 259 with the new value. The arrow on the side of a change
// shrinks to about two thirds while the other pulses; half a second after the last
// change both return to full size. An arrow at its end of the range is drawn dimmer.

#include "states/gui/ValueTween.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuKeyRepeat.h"

#include <cstdint>

class PCMaterial;

class MenuBarSlider : public MenuButton {
public:
    static constexpr uint32_t kTrackColour = 0xFF000000u;
    static constexpr uint32_t kFocusedFill = 0xFFFFFF00u;
    static constexpr uint32_t kFill = 0xB4FFFF00u;

    // label: a 16-bit text that outlives the slider (null for none); capacity: the item
    // list's.
    MenuBarSlider(const char16_t* label, int32_t capacity, int32_t min, int32_t max, int32_t step, int32_t value);
    ~MenuBarSlider() override = default;

    // The button's update, then the input while focused, the clamp and the message.
    void Update() override;
    // Label, then (focused) the arrows, the background and the bar.
    void Draw() override;
    // The item list's pass, the shades and pulses, and the settling after a change.
    void Arrange() override;
    // The button's size, one "bigFont" line higher.
    void GetPreferredSize(int32_t* width, int32_t* height) const override;

    // The range, step and value; the slider's materials, key repeat, shades and pulses
    // back to their start.
    void SetRange(int32_t min, int32_t max, int32_t step, int32_t value);
    int32_t GetValue() const { return value; }
    // No message.
    void SetValue(int32_t v) { value = v; }

    MenuKeyRepeat& GetKeyRepeat() { return keyRepeat; }
    const ValueTween& LeftShade() const { return leftShade; }
    const ValueTween& RightShade() const { return rightShade; }
    const Pulse& LeftPulse() const { return leftPulse; }
    const Pulse& RightPulse() const { return rightPulse; }
    float GetSinceChange() const { return sinceChange; }
    PCMaterial* GetBarMaterial() const { return barMaterial; }
    PCMaterial* GetArrowMaterial() const { return arrowMaterial; }
    void SetSliderMaterials(PCMaterial* bar, PCMaterial* arrow) {
        barMaterial = bar;
        arrowMaterial = arrow;
    }

private:
    // One arrow (mirrored for the right one), sized by its pulse and shaded.
    void DrawArrow(const Rect& r, bool right, const ValueTween& shade, const Pulse& pulse);

    PCMaterial* barMaterial = nullptr;
    PCMaterial* arrowMaterial = nullptr;
    ValueTween leftShade;
    Pulse leftPulse{true};
    ValueTween rightShade;
    Pulse rightPulse{true};
    int32_t min = 0, max = 0, step = 0, value = 0;
    float sinceChange = 0.0f;
    MenuKeyRepeat keyRepeat;
};
