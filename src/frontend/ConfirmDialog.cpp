// The question box's description defaults, layout and drawing.

#include "frontend/ConfirmDialog.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/LString.h"
#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"

#include <algorithm>
#include <cmath>

namespace {

// Margins inside the window (together kPadding): above the title, between the title
// and the body, below the body.
constexpr int32_t kTitleTop = 8;
constexpr int32_t kTitleGap = 9;
constexpr int32_t kBodyGap = 8;
// The buttons: gaps in one row and in a stack, the room a row needs beyond its widths,
// and the room of the button area beyond its rows.
constexpr int32_t kRowGap = 2;
constexpr int32_t kStackGap = 5;
constexpr int32_t kRowRoom = 23;
constexpr int32_t kButtonsExtra = 8;
constexpr uint32_t kFrameR = 128, kFrameG = 140, kFrameB = 128;

uint32_t ScaleAlpha(uint32_t colour, float factor) {
    const float a = float(colour >> 24) * std::clamp(factor, 0.0f, 1.0f);
    return (uint32_t(a) << 24) | (colour & 0x00FFFFFFu);
}

} // namespace

ConfirmDialogDesc::ConfirmDialogDesc() {
    titleFont = GSMenuGraphics::MediumInnerFont ? GSMenuGraphics::MediumInnerFont : GSMenuGraphics::DefaultMenuFont;
    // The title and the body keep their fonts' own letter advances, whatever spacing the
    // shared small text style carries. The house title spacing (-4) closes the letters
    // of the menu fonts up until they run into one another ("Tp" for "Tip").
    titleStyle.Init(kTitleColour, 0, kTitleScale, 0xFF00u);
    bodyFont = GSMenuGraphics::DefaultMenuFont;
    bodyStyle = GSMenuGraphics::SmallTextStyle;
    bodyStyle.spacing = 0;
    icon = GSMenuGraphics::SharedArc ? GSMenuGraphics::LoadMaterial("WARNINGICON") : nullptr;
}

ConfirmDialogWindow::ConfirmDialogWindow() {
    SetAlignment(1, 1);
    SetRect(kCentreX, kCentreY, kDepth, kWidth, 100, true);
    SetColour(kFrameR, kFrameG, kFrameB, 255, true);
    SetAutoLayout(false);
    arrow = GSMenuGraphics::SharedArc ? GSMenuGraphics::LoadMaterial("SLIDERARROW") : nullptr;
}

uint32_t ConfirmDialogWindow::Open(const char* ownerName, uint32_t argument) {
    const uint32_t opened = MenuPanel::Open(ownerName, argument);
    SetColour(kFrameR, kFrameG, kFrameB, 255, true);
    SetAutoLayout(false);
    stars.Restart();
    Layout();
    return opened;
}

int32_t ConfirmDialogWindow::BodyScrollPixels() const {
    return std::clamp(int32_t(bodyScroll), 0, GetMaxBodyScroll());
}

float ConfirmDialogWindow::ArrowPulse() const { return std::cos(12.0f * arrowTimer) * 0.2f + 0.8f; }

void ConfirmDialogWindow::Update() {
    MenuPanel::Update();
    if (initialFocus != nullptr && initialFocus->GetControl().GetGroup() == &focusGroup) {
        focusGroup.SetFocus(&initialFocus->GetControl());
        initialFocus = nullptr;
    }
    arrowTimer += States::GetStepTime();
    stars.Update();
}

void ConfirmDialogWindow::Arrange() {
    Layout();
    MenuPanel::Arrange();
}

void ConfirmDialogWindow::OnItemAdded(MenuItemList* item) {
    if (item == nullptr) return;
    item->SetAlignment(1, 1);
    item->SetDepth(depth + 2);
    Layout();
}

int32_t ConfirmDialogWindow::MeasureText(TextPrinter* font, const TextStyle& style, const lstring* text) const {
    if (font == nullptr || text == nullptr) return 0;
    TextStyle measured = style;
    font->UseStyle(&measured);
    TextSize size{0, 0};
    font->Measure(&size, *text, Rect{0, 0, content.w, kContentHeight});
    font->UseStyle(nullptr);
    return size.height;
}

void ConfirmDialogWindow::Layout() {
    const Rect client = GetTargetClientRect();
    content.Set(client.x + kContentInset / 2, client.y, std::max(client.w - kContentInset, 0), kContentHeight);

    titleHeight = MeasureText(desc.titleFont, desc.titleStyle, desc.title);
    bodyHeight = MeasureText(desc.bodyFont, desc.bodyStyle, desc.body);
    visibleBodyHeight = std::min(bodyHeight, bodyLimit);

    // The buttons: one row when their widths and gaps fit the content width.
    const int32_t count = itemList.GetCount();
    int32_t widths = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t w = 0, h = 0;
        if (MenuItemList* item = itemList.GetItem(i)) item->GetPreferredSize(&w, &h);
        widths += w;
    }
    oneRow = count > 0 && kRowRoom + widths + kRowGap * (count - 1) < content.w;
    buttonRowsHeight = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t w = 0, h = 0;
        if (MenuItemList* item = itemList.GetItem(i)) item->GetPreferredSize(&w, &h);
        buttonRowsHeight += h + kStackGap;
        if (oneRow) break; // one row is as high as its first button
    }
    if (count > 0) buttonRowsHeight += kButtonsExtra;

    const int32_t windowHeight = buttonRowsHeight + visibleBodyHeight + kPadding + titleHeight;
    SetHeight(windowHeight + 2 * borderWidth, true);

    // The placement inside the new height.
    const Rect placed = GetTargetClientRect();
    content.y = placed.y;
    titleRect.Set(content.x, placed.y + kTitleTop, content.w, titleHeight);
    bodyRect.Set(content.x, titleRect.y + titleHeight + kTitleGap, content.w, visibleBodyHeight);
    const int32_t rowsTop = bodyRect.y + visibleBodyHeight + kBodyGap;
    if (oneRow) {
        // From the right, the last choice rightmost.
        int32_t right = content.x + content.w;
        for (int32_t i = count - 1; i >= 0; --i) {
            MenuItemList* item = itemList.GetItem(i);
            if (item == nullptr) continue;
            int32_t w = 0, h = 0;
            item->GetPreferredSize(&w, &h);
            item->SetRect(right - w / 2, rowsTop + kStackGap / 2 + h / 2, depth + 2, w, h, true);
            item->SetDepth(depth + 2);
            right -= w + kRowGap;
        }
    } else {
        int32_t top = rowsTop;
        for (int32_t i = 0; i < count; ++i) {
            MenuItemList* item = itemList.GetItem(i);
            if (item == nullptr) continue;
            int32_t w = 0, h = 0;
            item->GetPreferredSize(&w, &h);
            item->SetRect(content.x + content.w / 2, top + h / 2, depth + 2, w, h, true);
            item->SetDepth(depth + 2);
            top += h + kStackGap;
        }
    }

    // The star strip along the left edge, beside the body and the buttons.
    const int32_t starsTop = bodyRect.y;
    stars.SetRect(placed.x + 8, starsTop, depth + 2, 16, std::max(placed.y + placed.h - starsTop - 4, 0), true);
}

TextStyle ConfirmDialogWindow::Faded(const TextStyle& style) const {
    TextStyle faded = style;
    faded.colour = ScaleAlpha(style.colour, opacity);
    faded.shadowColour = ScaleAlpha(style.shadowColour, opacity);
    return faded;
}

void ConfirmDialogWindow::DrawText(TextPrinter* font, const TextStyle& style, const lstring* text, const Rect& rect,
                                   uint32_t at, const Rect* clip) const {
    if (font == nullptr || text == nullptr) return;
    TextStyle faded = Faded(style);
    font->UseStyle(&faded);
    if (clip) Font::SetClipRect(clip);
    TextSize size{0, 0};
    font->Draw(&size, *text, rect, at);
    if (clip) Font::SetClipRect(nullptr);
    font->UseStyle(nullptr);
}

void ConfirmDialogWindow::Draw() {
    if (opacity < 0.1f) return;
    MenuPanel::Draw();
    stars.Draw();
    const uint32_t textDepth = depth + 2;
    // A dark plate behind the title and the body: the window's pale sunburst lets a pale
    // sky through, on which white and light yellow letters would not read.
    const int32_t plateTop = std::min(titleRect.y, bodyRect.y) - kPlateMargin;
    const int32_t plateLeft = std::min(titleRect.x, bodyRect.x) - kPlateMargin;
    const int32_t plateRight = std::max(titleRect.x + titleRect.w, bodyRect.x + bodyRect.w) + kPlateMargin;
    const int32_t plateBottom = std::max(titleRect.y + titleRect.h, bodyRect.y + bodyRect.h) + kPlateMargin;
    if (plateRight > plateLeft && plateBottom > plateTop) {
        GrDrawFilledRect(plateLeft, plateTop, int32_t(depth + 1), plateRight - plateLeft, plateBottom - plateTop,
                         ScaleAlpha(kTextPlateColour, opacity));
    }
    DrawText(desc.titleFont, desc.titleStyle, desc.title, titleRect, textDepth, nullptr);
    // The whole body, moved up by its scroll and cut to its visible area.
    const Rect fullBody{bodyRect.x, bodyRect.y - BodyScrollPixels(), bodyRect.w, std::max(bodyHeight, 1)};
    DrawText(desc.bodyFont, desc.bodyStyle, desc.body, fullBody, textDepth, &bodyRect);
    if (ShowsArrow() && arrow != nullptr) {
        const float pulse = ArrowPulse();
        const int32_t w = int32_t(float(arrow->GetWidth()) * pulse);
        const int32_t h = int32_t(float(arrow->GetHeight()) * pulse);
        const int32_t centreY = bodyRect.y + bodyRect.h + arrow->GetWidth() / 2 + 1;
        arrow->Draw2DRotated(bodyRect.x + bodyRect.w / 2, centreY, depth + 3, w, h, -90.0f,
                             ScaleAlpha(0xFFFFFFFFu, opacity));
    }
    if (desc.icon != nullptr) {
        // Left of the title, in the margin beside the content.
        const Rect client = GetClientRect();
        const int32_t iconW = desc.icon->GetWidth(), iconH = desc.icon->GetHeight();
        const int32_t left = std::max(client.x + 2, content.x - iconW - 2);
        const int32_t top = titleRect.y + (titleHeight - iconH) / 2;
        desc.icon->Draw2D(left, top, depth + 3, iconW, iconH, ScaleAlpha(0xFFFFFFFFu, opacity), false);
    }
}
