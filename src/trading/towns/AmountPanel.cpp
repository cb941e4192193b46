// The amount picker's panel and its two money read-outs.
#include "trading/towns/AmountPanel.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/Text.h"
#include "states/StateServices.h"
#include "states/menu/FESounds.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButton.h"
#include "states/menu/ResourceIcons.h"
#include "trading/towns/AmountSlider.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/WorldRecords.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
constexpr uint32_t kTextColour = 0xFFFFFF;
constexpr uint32_t kHighlightColour = 0xEED73B;
constexpr uint32_t kPositiveColour = 0x1DD011;
constexpr uint32_t kNegativeColour = 0xDA5F2B;
constexpr int32_t kLineHeight = 22;

// A labelled money line: the label at the left, the value at the right.
void MoneyLine(const Rect& area, int32_t line, uint32_t labelId, const char* value, uint32_t depth, uint32_t rgb,
               uint32_t alpha) {
    const Rect box{area.x, area.y + line * kLineHeight, area.w, kLineHeight};
    TextPrinter* font = StoreUi::MenuFont("smallFont");
    // The label and the value share one box and differ only in alignment, so nothing keeps a long
    // label from running into the value. The label stays in the text colour; rgb colours the value
    // alone.
    StoreUi::DrawText(font, text::Get(labelId), box, depth, StoreUi::WithAlpha(kTextColour, alpha), 1.0f,
                      TextStyle::ALIGN_MIDDLE);
    StoreUi::DrawText(font, value, box, depth, StoreUi::WithAlpha(rgb, alpha), 1.0f,
                      TextStyle::ALIGN_RIGHT | TextStyle::ALIGN_MIDDLE);
}

void Rule(const Rect& area, int32_t line, uint32_t depth, uint32_t alpha) {
    StoreUi::FillRect(area.x, area.y + line * kLineHeight - 1, area.w, 1, depth, StoreUi::WithAlpha(kTextColour, alpha));
}

// The read-outs' area on the right half of the panel's client area.
Rect ReadoutArea(const GUIElement& element) {
    Rect r = element.GetClientRect();
    // For a client area 400 wide at x 100 this gives x 300 and width 192, which leaves 8 pixels
    // free at the right edge.
    return Rect{r.x + r.w / 2, r.y + 8, r.w / 2 - 8, r.h - 16};
}
} // namespace

// --- Read-outs ---------------------------------------------------------------------------

void BuyAmountReadout::Draw() {
    const uint32_t alpha = StoreUi::AlphaOf(GetOpacity());
    if (alpha == 0) return;
    const Rect area = ReadoutArea(*this);
    const uint32_t depth = GetDepth();
    MoneyLine(area, 0, 199, GSMenuGraphics::FormatCash(price), depth, kTextColour, alpha);
    StoreUi::DrawText(StoreUi::MenuFont("smallFont"), "X", Rect{area.x, area.y + kLineHeight, area.w, kLineHeight},
                      depth, StoreUi::WithAlpha(kTextColour, alpha), 1.0f, TextStyle::ALIGN_CENTRE);
    Rule(area, 2, depth, alpha);
    // The product is formed in 64 bits and clamped before it is narrowed: 100000 units at 50000
    // make 5000000000, which is shown as INT32_MAX instead of wrapping to a wrong sum.
    const int64_t total = int64_t(amount) * int64_t(price);
    MoneyLine(area, 2, 154, GSMenuGraphics::FormatCash(int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX))),
              depth, kTextColour, alpha);
    Rule(area, 3, depth, alpha);
}

int32_t SellAmountReadout::ProfitShare(int32_t extra, int32_t units, int32_t amount) {
    if (units == 0) {
        return 0;
    }
    // Working in double keeps the fraction until the end: an extra of -100 over 3 units gives
    // about -66.67 for an amount of 2, returned as -66. Integer division first would lose the
    // remainder for each unit.
    const double share = double(extra) / double(units) * double(amount);
    // The limits are tested before the cast because converting an out-of-range double to int32_t
    // is undefined. A share exactly on a limit also takes this branch and returns that same limit.
    if (!(share > double(INT32_MIN)) || !(share < double(INT32_MAX))) {
        return share > 0.0 ? INT32_MAX : INT32_MIN;
    }
    return int32_t(std::trunc(share));
}

void SellAmountReadout::Draw() {
    const uint32_t alpha = StoreUi::AlphaOf(GetOpacity());
    if (alpha == 0) return;
    const Rect area = ReadoutArea(*this);
    const uint32_t depth = GetDepth();
    MoneyLine(area, 0, 199, GSMenuGraphics::FormatCash(price), depth, kTextColour, alpha);
    Rule(area, 2, depth, alpha);
    const int64_t total = int64_t(amount) * int64_t(price);
    MoneyLine(area, 2, 154, GSMenuGraphics::FormatCash(int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX))),
              depth, kTextColour, alpha);
    const int32_t share = ProfitShare(extra, units, amount);
    // The colour follows the truncated share, so a profit or loss of less than one whole unit of
    // money is drawn in the neutral colour, like the 0 it is shown as.
    const uint32_t rgb = share > 0 ? kPositiveColour : (share < 0 ? kNegativeColour : kTextColour);
    MoneyLine(area, 3, 200, GSMenuGraphics::FormatCash(share), depth, rgb, alpha);
    Rule(area, 4, depth, alpha);
}

// --- Panel -------------------------------------------------------------------------------

uint32_t AmountPanel::Open(const char* ownerName, uint32_t argument) {
    const uint32_t opened = MenuPanel::Open(ownerName, argument);
    if (desc != nullptr && desc->buying) {
        frame.ShapeDialog();
    } else {
        frame.ShapeSmall();
    }
    flash = ValueTween{};
    flash.rate = 5.0f;
    flashTimer = 0.0f;
    // The list gets room for exactly one item, the slider added below.
    itemList.Resize(1);
    slider = new AmountSlider();
    if (desc != nullptr) {
        slider->Init(desc->storeArchive, desc->maximum, desc->capacity);
    } else {
        // Without a description the slider has a maximum and a capacity of 0; its Draw then shows
        // nothing and its amount stays 0.
        slider->Init(nullptr, 0, 0);
    }
    // A result of 0 means that the list did not take the slider, so it is deleted here and the
    // pointer cleared. The panel's other methods test slider for null and treat the amount as 0.
    if (itemList.AddItem(slider, false) == 0) {
        delete slider;
        slider = nullptr;
    }
    SetFadeRate(10.0f);
    SetOpacity(0.0f, true);
    opening = false;
    closing = false;
    // These values are copied once per opening; only the amounts are refreshed, by Update. The
    // units are the maximum because extra is the profit of the whole row: at the maximum the share
    // equals extra, at half of it half.
    if (desc != nullptr) {
        buyReadout.price = desc->price;
        sellReadout.price = desc->price;
        sellReadout.extra = desc->extra;
        sellReadout.units = desc->maximum;
        resourceBg = StoreUi::Image(desc->storeArchive, "RESOURCEBG");
    }
    return opened;
}

void AmountPanel::Show() {
    // The two flags exclude each other, here and in Hide. Update watches them and reports the end
    // of the change, so nothing is sent from this method.
    opening = true;
    closing = false;
    SetOpacity(0.0f, true);
    SetOpacity(1.0f, false);
}

void AmountPanel::Hide() {
    opening = false;
    // The disappeared message is not sent here: a later Update sends it once the opacity is at its
    // target.
    closing = true;
    SetOpacity(0.0f, true);
}

void AmountPanel::SendCode(int32_t code) {
    States::GSMessage message;
    message.code = code;
    // The panel's own id goes along so that the receiver can tell which item the code is about.
    message.itemId = id;
    SendMessage(&message);
}

void AmountPanel::Update() {
    MenuPanel::Update();
    if (slider != nullptr) {
        if (slider->IsBumped()) {
            StoreUi::PlaySound(FESounds::SOUND_ERROR);
            flash.target = 1.0f;
            flashTimer = kFlashSeconds;
        }
        // An amount below the maximum ends the flash before its time is up. This cannot cancel a
        // flash started just above, because the slider puts a bumped amount back to exactly the
        // maximum.
        if (slider->GetAmount() < slider->GetMaximum()) {
            flash.target = 0.0f;
            flashTimer = 0.0f;
        }
    }
    if (opening && IsAtTargetOpacity(0.01f)) {
        // The flag is cleared before the code is sent, so each opening or closing is reported once
        // although the opacity stays at its target in later frames.
        opening = false;
        SendCode(0);
    } else if (closing && IsAtTargetOpacity(0.01f)) {
        closing = false;
        SendCode(MENU_ITEM_DISAPPEARED);
    }
    const int32_t amount = slider != nullptr ? slider->GetAmount() : 0;
    buyReadout.amount = amount;
    sellReadout.amount = amount;
}

bool AmountPanel::FilterMessage(States::GSMessage* message) {
    if (!opening && !closing) {
        return MenuPanel::FilterMessage(message);
    }
    // A message that arrives during a fade finishes it at once, and the next Update reports the
    // end. The base filter is not asked meanwhile; only the appeared and disappeared codes return
    // true.
    SetOpacity(opening ? 1.0f : 0.0f, true);
    return message->code == MENU_ITEM_APPEARED || message->code == MENU_ITEM_DISAPPEARED;
}

void AmountPanel::Arrange() {
    if (desc != nullptr && desc->listElement != nullptr) {
        const GUIElement& list = *desc->listElement;
        CopyFrom(list, true, false, true);
        // The panel is placed above the topmost depth of the list it was opened from, so that it
        // covers the list.
        SetDepth(list.GetTopDepth() + 20);
        if (desc->buying) {
            SetAlignment(0, 0);
            SetX(125, true);
            SetSize(419, 200, true);
        } else {
            SetAlignment(1, 0);
            SetX(320, true);
            SetSize(417, 218, true);
        }
    }
    // The base class arranges after the position and size are set, and the client area is read
    // only after that, since the read-outs and the slider are placed from it.
    MenuPanel::Arrange();
    const Rect client = GetClientRect();
    // Both read-outs are placed whatever the direction; only the one for buying or selling is
    // updated and drawn. They are not in the item list, so the panel passes on its opacity itself.
    for (GUIElement* readout : {static_cast<GUIElement*>(&buyReadout), static_cast<GUIElement*>(&sellReadout)}) {
        readout->SetRect(client.x, client.y, GetDepth() + 2, client.w, client.h, true);
        readout->SetOpacity(GetOpacity(), true);
    }
    if (slider != nullptr) {
        // The slider is 80 wide and centred on the quarter line: in a client area 400 wide it
        // starts 60 from the left. That leaves the right half to the read-outs.
        slider->SetRect(client.x + client.w / 4 - 40, client.y + client.h / 2, GetDepth() + 3, 80, 90, true);
        slider->SetOpacity(GetOpacity(), true);
    }
    if (desc != nullptr && desc->buying) {
        buyReadout.Update();
    } else {
        sellReadout.Update();
    }
    // The flash value advances here, while its target is set in Update and Draw, so the flash
    // moves only as often as the panel is arranged.
    flash.UpdateFrame();
}

void AmountPanel::Draw() {
    if (closing || GetOpacity() <= 0.0f) {
        return;
    }
    // The added 0.5 rounds to the nearest step: a flash value of 0.5 at full opacity gives 128.
    const int32_t flashAlpha = int32_t(flash.value * GetOpacity() * 255.0f + 0.5f);
    MenuPanel::Draw();
    const Rect client = GetClientRect();
    const uint32_t depth = GetDepth() + 2;
    if (desc != nullptr && desc->resource != nullptr) {
        const Rect nameBox{client.x + 8, client.y + 4, client.w - 16, 28};
        TextPrinter* big = StoreUi::MenuFont("bigFont");
        // The name gives way as the reason comes up in the same box: at a flash alpha of 128 the
        // name is drawn with 127.
        StoreUi::DrawText(big, text::Get(uint32_t(desc->resource->m_NameId)), nameBox, depth,
                          StoreUi::WithAlpha(kTextColour, uint32_t(std::clamp(255 - flashAlpha, 0, 255))), 1.0f, 0);
        if (flashAlpha > 0) {
            StoreUi::DrawText(big, text::Get(uint32_t(desc->reasonTextId)), nameBox, depth + 1,
                              StoreUi::WithAlpha(kHighlightColour, uint32_t(std::min(flashAlpha, 255))), 1.0f, 0);
            // The time is counted per drawn frame at an assumed 60 a second, so the 2 seconds last
            // about 120 draws. It runs only while the reason is visible.
            flashTimer -= 1.0f / 60.0f;
            if (flashTimer <= 0.0f) {
                flashTimer = 0.0f;
                // Only the target drops here; the reason stays on screen until the tween has
                // brought the value down to 0.
                flash.target = 0.0f;
            }
        }
    }
    if (desc != nullptr && desc->buying) {
        buyReadout.Draw();
    } else {
        sellReadout.Draw();
    }
    const int32_t bgX = desc != nullptr && desc->buying ? client.x + 16 : client.x + client.w / 2 - 150;
    const int32_t bgY = client.y + 40;
    const uint32_t white = StoreUi::WithAlpha(0xFFFFFF, StoreUi::AlphaOf(GetOpacity()));
    if (resourceBg != nullptr) {
        resourceBg->DrawSized(bgX, bgY, depth, 100, 100, white);
    }
    if (desc != nullptr) {
        if (PCMaterial* icon = ResourceIcons::GetIconFor(desc->resource)) {
            // The icon is 64 by 64, centred on the 100 by 100 background with 18 pixels on each
            // side, and one depth step above it.
            DrawMenuQuad(icon, float(bgX + 18), float(bgY + 18), float(bgX + 82), float(bgY + 82), 0.0f, 0.0f, 1.0f,
                         1.0f, depth + 1, white);
        }
    }
}
