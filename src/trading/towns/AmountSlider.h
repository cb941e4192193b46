#pragma once
// The amount picker's number: up and down (with key repeat) move it within 1..maximum
// (0 only when the maximum is 0); it starts at the maximum. The shown number rolls toward the amount rather than
// jumping. Going above the maximum is refused and marked for the frame ("bumped") so
// that the panel can say why the maximum is what it is.

#include "states/gui/ValueTween.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuKeyRepeat.h"

#include <cstdint>

class Archive;
class Sprite2D;

class AmountSlider : public MenuButton {
public:
    // One of the two arrows: an image pulsing between 0.3 and 1.0 while lit.
    struct Arrow {
        Sprite2D* image = nullptr;
        Pulse pulse;
        bool lit = true;
        Rect place{};
        float opacity = 0.0f;
    };

    AmountSlider();
    ~AmountSlider() override = default;

    // The arrow images of the archive (none without it), amount = maximum, the shown
    // number rolling up from 0, both arrows lit.
    void Init(Archive* archive, int32_t maximum, int32_t capacity);
    // Down (button 25) and up (button 24) with repeat; "rotate" on a move, nothing on a
    // down at the floor, bumped (no sound) on a try above the maximum.
    void Update() override;
    // Both arrows and the shown number, only when the capacity is above 0.
    void Draw() override;
    // The arrows' places and lit states; the shown number's target and step.
    void Arrange() override;

    int32_t GetAmount() const { return amount; }
    int32_t GetMaximum() const { return maximum; }
    bool IsBumped() const { return bumped; }
    float GetShownValue() const { return shown.value; }
    const Arrow& GetDownArrow() const { return downArrow; }
    const Arrow& GetUpArrow() const { return upArrow; }

private:
    Sprite2D* downImage = nullptr;
    Sprite2D* upImage = nullptr;
    int32_t maximum = 0;
    int32_t capacity = 0;
    bool bumped = false;
    Arrow downArrow;
    Arrow upArrow;
    ValueTween shown;
    MenuKeyRepeat keys;
    int32_t amount = 0;
};
