// The statistics screen: the career's two recorded trades and its totals.
#include "frontend/GSStatsState.h"

#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MenuText.h"
#include "scene/PCMaterial.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/CareerState.h"
#include "trading/world/CareerStats.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"

#include <cstdio>

namespace {
// Shows two sale records and a totals box that the player can only read. Setup copies the figures
// from the career's statistics into three panel entries, and a missing career gives empty ones.
// Load waits for the menu's own load and then hands the logo archive and its body materials to the
// two trade entries, which look up their icon there while drawing. Each entry lays out its parts
// from its client rectangle and stacks them by small offsets from its own depth.
constexpr int32_t kInnerWidth = 250;
constexpr int32_t kInnerHeight = 35;
constexpr uint32_t kValueColour = 0xFFEED73Bu;
constexpr int32_t kIconFrame = 15;

TextStyle Style(uint8_t flags, uint32_t colour) {
    return StyleWith(GSMenuGraphics::SmallTextStyle, flags, colour, 1.0f);
}

// Settled and tall enough to show its texts.
bool ShowsTexts(const MenuButton& button) {
    return button.GetClientRect().h > 10 && button.IsAtTargetSize(0.5f);
}

// The inner bar at the top of an entry, with its label on it.
void DrawInnerBar(const Rect& r, uint32_t depth, const lstring& title) {
    // The bar is centred: at the preferred entry width of 270 it starts (270 - 250) / 2 = 10
    // pixels in.
    const Rect bar{r.x + (r.w - kInnerWidth) / 2, r.y + 8, kInnerWidth, kInnerHeight};
    if (PCMaterial* button = GSMenuGraphics::LoadMaterial("BUTTON")) {
        DrawMenuQuad(button, float(bar.x), float(bar.y), float(bar.x + bar.w), float(bar.y + bar.h), 0.0f, 0.0f,
                     1.0f, 1.0f, depth + 1, 0xB3FFFFFFu);
    }
    DrawMenuText(GSMenuGraphics::DefaultMenuFont, Style(TextStyle::ALIGN_MIDDLE, 0xFFFFFFFFu), title,
                 Rect{bar.x + 10, bar.y, bar.w - 20, bar.h}, depth + 2);
}
} // namespace

StatsTradeEntry::StatsTradeEntry(uint32_t titleText, const TradeRecord* record)
    : MenuButton(nullptr, false), titleText(titleText) {
    // Without a resource the fields keep their zeros and nulls, and the entry counts as empty.
    if (record != nullptr && record->resource != nullptr) {
        value = record->amount;
        amount = record->units;
        resource = record->resource;
        location = record->location;
    }
    // HasTrade guards the dereference of location. A record with a resource but no location keeps
    // its figures, yet Draw shows it as an empty one.
    if (HasTrade()) townLine.Format(text::Get(TOWN_LINE_TEXT), amount, &location->GetNameText());
}

void StatsTradeEntry::GetPreferredSize(int32_t* width, int32_t* height) const {
    *width = WIDTH;
    *height = HEIGHT;
}

void StatsTradeEntry::SetBodyMaterials(PCMaterial* middle, PCMaterial* edge) {
    bodyMiddle = middle;
    bodyEdge = edge;
}

Sprite2D* StatsTradeEntry::TakeIcon() {
    // Returns the icon already found, or null while it cannot be looked up. Nothing is remembered
    // about a null result, so the next Draw tries again.
    if (icon != nullptr || !HasTrade() || archive == nullptr || !archive->IsLoaded()) return icon;
    char name[32];
    // An icon index of 7 gives the image name "RESICON7".
    std::snprintf(name, sizeof name, "RESICON%d", resource->m_IconIndex);
    icon = static_cast<Sprite2D*>(static_cast<ArchivePC*>(archive)->GetImage(name, true));
    return icon;
}

void StatsTradeEntry::Draw() {
    MenuButton::Draw();
    if (!ShowsTexts(*this)) return;
    const Rect r = GetClientRect();
    // The layers count up from here: the body plate at depth, the bar and the icon's frame at +1,
    // the texts at +2 and the icon at +3.
    const uint32_t depth = GetDepth();
    if (bodyMiddle != nullptr) {
        DrawMenuQuad(bodyMiddle, float(r.x), float(r.y), float(r.x + r.w), float(r.y + r.h), 0.0f, 0.0f, 1.0f, 1.0f,
                     depth, 0x80FFFFFFu);
    }
    DrawInnerBar(r, depth, text::Get(titleText));
    Font* font = GSMenuGraphics::DefaultMenuFont;
    // The space under the inner bar. In an entry 90 high it starts at 8 + 35 = 43 and is 90 - 35 -
    // 12 = 43 high, which leaves 4 pixels at the bottom.
    const Rect below{r.x + 10, r.y + 8 + kInnerHeight, r.w - 20, r.h - kInnerHeight - 12};
    if (!HasTrade()) {
        DrawMenuText(font, Style(TextStyle::ALIGN_MIDDLE, 0xFFC0C0C0u), text::Get(SECOND_LINE_TEXT), below, depth + 2);
        DrawMenuText(font, Style(TextStyle::ALIGN_MIDDLE | TextStyle::ALIGN_RIGHT, kValueColour), lstring("$0", false),
                     below, depth + 2);
        return;
    }
    char cash[GSMenuGraphics::kCashTextSize];
    GSMenuGraphics::FormatNumber(value, cash, int32_t(sizeof cash), '$');
    const lstring valueText(cash, false);
    // These two are an upper and a lower row, not columns. Both start 44 pixels in to leave room
    // for the icon; with below 43 high each gets 43 / 2 = 21. The resource name and the value
    // share the upper row, aligned to opposite sides.
    const Rect left{below.x + 44, below.y, below.w - 44, below.h / 2};
    const Rect right{below.x + 44, below.y + below.h / 2, below.w - 44, below.h / 2};
    DrawMenuText(font, Style(TextStyle::ALIGN_MIDDLE, 0xFFFFFFFFu), resource ? text::Get(uint32_t(resource->m_NameId))
                                                                              : text::Undefined(),
                 left, depth + 2);
    DrawMenuText(font, Style(TextStyle::ALIGN_MIDDLE | TextStyle::ALIGN_RIGHT, kValueColour), valueText, left,
                 depth + 2);
    DrawMenuText(font, Style(TextStyle::ALIGN_MIDDLE, 0xFFC0C0C0u), townLine, right, depth + 2);
    if (Sprite2D* image = TakeIcon()) {
        int32_t w = 0, h = 0;
        image->GetSize(&w, &h);
        const int32_t cx = below.x + 18, cy = below.y + below.h / 2;
        if (PCMaterial* frame = GSMenuGraphics::LoadMaterial("BUTTON")) {
            // Half the frame's size, so that it can be laid around the icon's centre. An icon 32
            // wide gets a frame of 47, reaching 23.5 to either side.
            const float fw = float(w + kIconFrame) * 0.5f, fh = float(h + kIconFrame) * 0.5f;
            DrawMenuQuad(frame, float(cx) - fw, float(cy) - fh, float(cx) + fw, float(cy) + fh, 0.0f, 0.0f, 1.0f, 1.0f,
                         depth + 1, 0xFFFFFFFFu);
        }
        image->DrawSized(cx - w / 2, cy - h / 2, depth + 3, w, h, 0xFFFFFFFFu);
    }
}

StatsTotalsEntry::StatsTotalsEntry(int32_t total, int32_t count)
    : MenuButton(nullptr, false), total(total), count(count) {}

void StatsTotalsEntry::GetPreferredSize(int32_t* width, int32_t* height) const {
    *width = WIDTH;
    *height = HEIGHT;
}

void StatsTotalsEntry::Draw() {
    MenuButton::Draw();
    if (!ShowsTexts(*this)) return;
    const Rect r = GetClientRect();
    const uint32_t depth = GetDepth();
    Font* font = GSMenuGraphics::DefaultMenuFont;
    // Two equal rows with a margin of 4 above and below: at a height of 60 they cover 4 to 30 and
    // 30 to 56.
    const Rect top{r.x + 10, r.y + 4, r.w - 20, r.h / 2 - 4};
    const Rect bottom{r.x + 10, r.y + r.h / 2, r.w - 20, r.h / 2 - 4};
    char number[GSMenuGraphics::kCashTextSize];
    std::snprintf(number, sizeof number, "%d", count);
    DrawMenuText(font, Style(TextStyle::ALIGN_MIDDLE, 0xFFFFFFFFu), text::Get(COUNT_LABEL_TEXT), top, depth + 2);
    DrawMenuText(font, Style(TextStyle::ALIGN_MIDDLE | TextStyle::ALIGN_RIGHT, kValueColour), lstring(number, false),
                 top, depth + 2);
    // The buffer is used twice, so the count has to be drawn before the total overwrites it.
    GSMenuGraphics::FormatNumber(total, number, int32_t(sizeof number), '$');
    DrawMenuText(font, Style(TextStyle::ALIGN_MIDDLE, 0xFFFFFFFFu), text::Get(TOTAL_LABEL_TEXT), bottom, depth + 2);
    DrawMenuText(font, Style(TextStyle::ALIGN_MIDDLE | TextStyle::ALIGN_RIGHT, kValueColour), lstring(number, false),
                 bottom, depth + 2);
}

GSStatsState::GSStatsState() {
    SetName(kStateName);
    SetLogoName("STATSLOGO");
}

void GSStatsState::Setup() {
    GSMenuState::Setup();
    AttachDialog(&panel, 0);
    panel.SetAlignment(1, 1);
    panel.SetSlideOffset(300);
    panel.SetHeight(300, true);
    panel.SetFrameStyle(MenuPanel::FRAME_OUTLINE);
    panel.SetItemSpacing(5);
    panel.SetPosition(PANEL_X, PANEL_Y, true);
    panel.SetDepth(PANEL_DEPTH);
    panel.GetItemList().Resize(3);

    CareerState* career = PlayerProfile::GetCareerState();
    const CareerStats* stats = career != nullptr ? &career->GetStats() : nullptr;
    // The entries are made even without a career. A null record gives an empty trade and the
    // totals become 0, so the panel has its three items either way.
    trades[0] = new StatsTradeEntry(FIRST_TITLE_TEXT, stats ? stats->GetRecord(CareerStats::BEST_SALE) : nullptr);
    trades[1] = new StatsTradeEntry(SECOND_TITLE_TEXT, stats ? stats->GetRecord(CareerStats::WORST_SALE) : nullptr);
    totals = new StatsTotalsEntry(stats ? stats->GetTotalProfit() : 0, stats ? stats->GetVisitCount() : 0);
    for (MenuButton* item : {static_cast<MenuButton*>(trades[0]), static_cast<MenuButton*>(trades[1]),
                             static_cast<MenuButton*>(totals)}) {
        panel.GetItemList().AddItem(item, false);
    }
    panel.ActivateFocusGroup();
    panel.Show();
}

int32_t GSStatsState::Load() {
    if (GSMenuState::Load() == -1) return -1;
    // The flag makes the hand-over happen once, however often Load is called after the menu's load
    // has ended.
    if (!materialsGiven) {
        materialsGiven = true;
        // A missing logo archive is passed on as null: the entries then draw no body plate, and
        // TakeIcon keeps returning null.
        Archive* archive = GetLogoArchive();
        auto* pc = static_cast<ArchivePC*>(archive);
        PCMaterial* middle = pc ? static_cast<PCMaterial*>(pc->GetMaterial("BODYBACKMID")) : nullptr;
        PCMaterial* edge = pc ? static_cast<PCMaterial*>(pc->GetMaterial("BODYBACKEDGE")) : nullptr;
        for (StatsTradeEntry* entry : trades) {
            if (entry == nullptr) continue;
            entry->SetArchive(archive);
            entry->SetBodyMaterials(middle, edge);
        }
    }
    return 0;
}

int32_t GSStatsState::Update() {
    GSMenuState::Update();
    // The logo beside the panel, once both have their sizes.
    if (!logoPlaced && LogoImageSet() && panel.IsAtTargetSize(0.5f)) {
        PlaceLogo(panel, 20);
        logoPlaced = true;
    }
    // Button 29 is the one AddDefaultButtons shows the prompt for. Nothing can be changed on this
    // screen, so it ends at once, with no save or restore.
    return MenuInput::ButtonPressed(29, true) ? 0 : -1;
}

void GSStatsState::AddDefaultButtons() {
    if (GSTopState* top = GSTopState::Instance()) top->AddButtonPrompt(29, kBackTextId);
}

void GSStatsState::Cleanup() {
    GSMenuState::Cleanup();
    panel.DeactivateFocusGroup();
    // The entries were handed to the list in Setup and go with it. The pointers kept beside it are
    // cleared so that the getters return null afterwards.
    panel.GetItemList().Clear(true);
    trades[0] = trades[1] = nullptr;
    totals = nullptr;
    DetachDialog();
}
