// The amount picker's number and arrows.
#include "trading/towns/AmountSlider.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/LString.h"
#include "states/menu/FESounds.h"
#include "trading/towns/StoreUi.h"

#include <cstdio>

namespace {
void InitArrow(AmountSlider::Arrow& arrow, Sprite2D* image) {
    arrow.image = image;
    // A fresh Pulse drops whatever phase an earlier Init left behind.
    arrow.pulse = Pulse();
    arrow.pulse.min = 0.3f;
    arrow.pulse.max = 1.0f;
    arrow.pulse.rate = 3.0f;
    arrow.lit = true;
}

void DrawArrow(const AmountSlider::Arrow& arrow, uint32_t depth) {
    if (arrow.image == nullptr || arrow.opacity <= 0.0f) {
        return;
    }
    // An unlit arrow rests at the pulse's lowest level, so it is dimmed but still visible.
    const float level = arrow.lit ? arrow.pulse.value : 0.3f;
    const uint32_t colour = StoreUi::WithAlpha(0xFFFFFF, StoreUi::AlphaOf(level * arrow.opacity));
    arrow.image->DrawSized(arrow.place.x, arrow.place.y, depth, arrow.place.w, arrow.place.h, colour);
}
} // namespace

AmountSlider::AmountSlider() : MenuButton(nullptr, false) {}

void AmountSlider::Init(Archive* archive, int32_t newMaximum, int32_t newCapacity) {
    downImage = StoreUi::Image(archive, "SLIDERDARROW");
    upImage = StoreUi::Image(archive, "SLIDERUARROW");
    InitArrow(downArrow, downImage);
    InitArrow(upArrow, upImage);
    maximum = newMaximum < 0 ? 0 : newMaximum;
    amount = maximum;
    shown.value = 0.0f;
    shown.target = float(maximum);
    // The rate grows with the maximum so that large numbers do not roll much longer than small
    // ones: 300 for a maximum of 100, 39 for 10. The added 10 keeps it above 0 when the maximum is
    // 0.
    shown.rate = float(maximum) * 0.01f * 290.0f + 10.0f;
    keys.Init(0.6f, 0.01f);
    capacity = newCapacity;
    bumped = false;
}

void AmountSlider::Update() {
    // The mark lasts until the next Update, so the panel has to read it once per frame.
    bumped = false;
    MenuItemList::Update();
    keys.Update();
    // The picker never goes below one unit when there is anything to pick: an amount of
    // 0 would close the picker on select with nothing bought and nothing said.
    const int32_t floor = maximum >= 1 ? 1 : 0;
    // Down is tested first and wins when both buttons are pressed, even at the floor where it does
    // nothing.
    if (keys.IsPressed(25)) {
        if (amount > floor) {
            --amount;
            StoreUi::PlaySound(FESounds::SOUND_ROTATE);
        }
    } else if (keys.IsPressed(24)) {
        // The amount may pass the maximum for a moment so that the try can be noticed; the clamp
        // below takes it back. With a maximum of 5 it goes to 6, marks the bump and returns to 5.
        ++amount;
        if (amount > maximum) {
            bumped = true;
        } else {
            StoreUi::PlaySound(FESounds::SOUND_ROTATE);
        }
    }
    if (amount < floor) amount = floor;
    if (amount > maximum) amount = maximum;
    downArrow.pulse.UpdateFrame();
    upArrow.pulse.UpdateFrame();
}

void AmountSlider::Arrange() {
    MenuItemList::Arrange();
    int32_t x = 0, y = 0, w = 0, h = 0;
    GetClientArea(&x, &y, &w, &h);
    const int32_t size = h / 3 > 0 ? h / 3 : 1;
    // Each arrow takes a third of the height: at 90 high the up arrow covers the top 30 pixels and
    // the down arrow the last 30, with the number between them.
    downArrow.place = Rect{x + (w - size) / 2, y + h - size, size, size};
    upArrow.place = Rect{x + (w - size) / 2, y, size, size};
    downArrow.opacity = GetOpacity();
    upArrow.opacity = GetOpacity();
    downArrow.lit = amount > (maximum >= 1 ? 1 : 0);
    upArrow.lit = amount != maximum;
    shown.target = float(amount);
    shown.UpdateFrame();
}

void AmountSlider::Draw() {
    // The capacity decides only whether anything is drawn; Update still takes input without it.
    if (capacity <= 0) {
        return;
    }
    const uint32_t depth = GetDepth();
    DrawArrow(downArrow, depth + 1);
    DrawArrow(upArrow, depth + 1);
    char number[16];
    std::snprintf(number, sizeof number, "%d", int32_t(shown.value));
    StoreUi::DrawText(StoreUi::MenuFont(nullptr), number, GetClientRect(), depth + 2,
                      StoreUi::WithAlpha(0xFFFFFF, StoreUi::AlphaOf(GetOpacity())), 1.6f,
                      TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE);
}
