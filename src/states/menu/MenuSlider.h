#pragma once
// A button that picks one of a list of texts with left and right (buttons 26 and 27,
// with their own key repeat). The values slide sideways to the chosen one; the arrows
// beside the box grow briefly on a move and dim at the ends. A change posts code 259
// with the new index in the value; when the panel's filter refuses it the slider keeps
// its old value.

#include "states/gui/ValueTween.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuKeyRepeat.h"

#include <cstdint>
#include <vector>

class MenuSlider : public MenuButton {
public:
    // values: `count` 16-bit texts that outlive the slider (the pointers are copied).
    MenuSlider(const char16_t* label, const char16_t* const* values, int32_t count, int32_t index, bool selectable);
    ~MenuSlider() override = default;

    void Update() override;
    void Draw() override;
    void Arrange() override;
    void GetPreferredSize(int32_t* width, int32_t* height) const override;

    // Index and position target; with jump the shown position too.
    void SetValue(int32_t index, bool jump);
    int32_t GetValue() const { return index; }
    // The text of value i (null out of range).
    const char16_t* GetValueText(int32_t i) const {
        return i >= 0 && size_t(i) < values.size() ? values[size_t(i)] : nullptr;
    }
    void SetValueLocked(int32_t i, bool on);
    bool IsValueLocked(int32_t i) const;

    MenuKeyRepeat& GetKeyRepeat() { return keyRepeat; }
    const ValueTween& GetPosition() const { return position; }
    const ValueTween& LeftArrowScale() const { return leftArrowScale; }
    const ValueTween& RightArrowScale() const { return rightArrowScale; }
    const ValueTween& LeftArrowBrightness() const { return leftArrowBrightness; }
    const ValueTween& RightArrowBrightness() const { return rightArrowBrightness; }
    bool IsSettled() const { return settled; }
    void SetArrowMaterial(PCMaterial* material) { arrowMaterial = material; }

private:
    void DrawArrow(const Rect& r, bool right, const ValueTween& scale, const ValueTween& brightness);

    int32_t arrowInset = 16;
    PCMaterial* arrowMaterial = nullptr;
    ValueTween leftArrowBrightness{1.0f, 1.0f, 3.0f};
    ValueTween leftArrowScale{1.0f, 1.0f, 3.5f};
    ValueTween rightArrowBrightness{1.0f, 1.0f, 3.0f};
    ValueTween rightArrowScale{1.0f, 1.0f, 3.5f};
    int32_t index = 0;
    ValueTween position{0.0f, 0.0f, 5.0f};
    float sinceChange = 0.0f;
    float holdDelay = 0.4f;
    bool holding = false;
    bool firstPress = true;
    MenuKeyRepeat keyRepeat;
    std::vector<const char16_t*> values;
    std::vector<uint8_t> locked;
    bool settled = true;
    bool moving = false;
};
