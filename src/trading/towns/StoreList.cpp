// The store tabs' list: filling, navigation and drawing.
#include "trading/towns/StoreList.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/LString.h"
#include "core/Text.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuButtons.h"
#include "states/menu/ResourceIcons.h"
#include "trading/towns/StoreIconSet.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/TradeRecords.h"
#include "trading/world/WorldRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Row pitch in pixels. Draw starts the first row 6 pixels down, so eight rows end 182 pixels below
// the list's top edge.
constexpr int32_t kRowHeight = 22;
constexpr float kBrightFrom = 0.7f;

// Saturates instead of wrapping. The sell rows multiply a price by a unit count in 64 bits, and
// that result may not fit the row's 32-bit number.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A grade outside the icon table gives null, which Draw takes as a row without a badge, so callers
// can pass a grade unchecked.
PCMaterial* DealBadge(int32_t grade) {
    if (grade < 0 || grade >= ResourceIcons::kDealIconCount) return nullptr;
    return ResourceIcons::DealIcons[grade];
}
} // namespace

// The list starts without rows and with selection -1; the trading data is read only in Refresh. A
// null career leaves every type of list empty, and a null trader does so for buying and selling.
StoreList::StoreList(CareerState* career, Trader* trader, int32_t type, Archive* storeArchive, bool tradeFlag)
    : MenuItem(0, true), type(type), tradeFlag(tradeFlag), career(career), trader(trader),
      storeArchive(storeArchive) {
    keys.Init(0.6f, 0.15f);
}

// Null for an index outside the filled rows, including the -1 of an empty list, which is how
// GetSelectedRow reports that nothing is selected. The pointer leads into the list's own array,
// whose rows the next Refresh overwrites.
const StoreListRow* StoreList::GetRow(int32_t index) const {
    return index >= 0 && index < rowCount ? &rows[index] : nullptr;
}

// The row is copied and its index replaced by its position, so callers needn't set one. Selection
// and scroll stay as they were: a row added to an empty list is not selected until Select or
// Refresh runs.
bool StoreList::AddRow(const StoreListRow& row) {
    if (rowCount >= kMaxRows) {
        return false;
    }
    rows[rowCount] = row;
    rows[rowCount].index = rowCount;
    ++rowCount;
    return true;
}

int32_t StoreList::TextLevel(float opacity, int32_t cap) {
    // A resting row's 0.75 gives 0.05 x 3.3333 x 215 = 35.8, so level 36. The selected row's 1.0
    // gives 215, which DrawRow's cap of 160 cuts down for the numbers but not for the name.
    if (opacity < kBrightFrom) return 0;
    const int32_t level = int32_t(std::lround((opacity - kBrightFrom) * 3.3333f * 215.0f));
    return std::clamp(level, 0, cap);
}

// Goes through the trader's whole buyable list once for each container group, so rows come out
// grouped while goods of one group keep the trader's order.
void StoreList::FillBuy() {
    if (trader == nullptr || career == nullptr) return;
    const ContainerDef* trailer = career->m_TrailerHold.GetContainer();
    const ContainerDef* cab = career->m_CabHold.GetContainer();
    const int32_t count = trader->CountBuyable();
    // Trailer goods, cab goods, then container by container in the world's order, then
    // anything without a container.
    const ContainerDef* order[2 + WORLD_CONTAINERS + 1] = {};
    // Slots 0 and 1 belong to the player's own containers even when these are null, because the
    // loop below tells them apart by g < 2. The array has room for both, every world container and
    // the closing null.
    int32_t groups = 0;
    order[groups++] = trailer;
    order[groups++] = cab;
    for (int32_t c = 0; c < WORLD_CONTAINERS; ++c) {
        const ContainerDef* container = &g_GameWorld->m_Containers[c];
        if (container != trailer && container != cab) order[groups++] = container;
    }
    order[groups++] = nullptr;
    for (int32_t g = 0; g < groups; ++g) {
        // A null own container must be skipped here, or it would match the goods without a
        // container, which belong to the last group. When both holds have the same container the
        // second pass is skipped too, so its goods aren't listed twice.
        if (g < 2 && (order[g] == nullptr || (g == 1 && order[1] == order[0]))) continue;
        for (int32_t n = 0; n < count; ++n) {
            const ResourceDef* resource = trader->GetNthBuyable(n);
            if (resource == nullptr || resource->m_ContainerType != order[g]) continue;
            if (g >= 2 && (resource->m_ContainerType == trailer || resource->m_ContainerType == cab) &&
                resource->m_ContainerType != nullptr) {
                continue;
            }
            StoreListRow row;
            row.resource = resource;
            row.nameTextId = resource->m_NameId;
            row.firstNumber = trader->GetQuantity(resource);
            row.secondNumber = trader->GetBuyPrice(resource);
            // Greyed when neither hold has the goods' container. Null is tested first because a
            // hold's container can be null as well: the comparison alone would then count goods
            // without a container as a match.
            row.greyed = resource->m_ContainerType == nullptr ||
                         (resource->m_ContainerType != trailer && resource->m_ContainerType != cab);
            row.icon = ResourceIcons::GetIconFor(resource);
            row.badge = resource->TravelsInCab() ? nullptr : DealBadge(trader->GetDealGrade(resource));
            AddRow(row);
        }
    }
}

// The trailer rows are those the trader counts as sellable. The cab's first item gets a row
// whenever it exists, greyed and with a result of 0 if the trader doesn't take it.
void StoreList::FillSell() {
    if (trader == nullptr || career == nullptr) return;
    CargoHold& trailer = career->m_TrailerHold;
    CargoHold& cab = career->m_CabHold;
    const ContainerDef* trailerType = trailer.GetContainer();
    const ContainerDef* cabType = cab.GetContainer();
    const int32_t count = trader->CountSellableCargo(&trailer);
    for (int32_t n = 0; n < count; ++n) {
        const ResourceDef* resource = trader->GetNthSellableCargo(&trailer, n);
        if (resource == nullptr) continue;
        const int32_t units = trailer.GetUnits(resource);
        StoreListRow row;
        row.resource = resource;
        row.nameTextId = resource->m_NameId;
        // The sale's profit or loss: unit price times units, less the bought price, which is
        // subtracted once and not per unit. Ten units at 50 with a bought price of 400 give +100,
        // and signedValue makes DrawRow colour it by its sign.
        row.firstNumber = units;
        row.secondNumber =
            Clamp32(int64_t(trader->GetSellPrice(resource)) * units - int64_t(trailer.GetBoughtPrice(resource)));
        row.greyed = resource->m_ContainerType != trailerType && resource->m_ContainerType != cabType;
        row.signedValue = true;
        row.icon = ResourceIcons::GetIconFor(resource);
        AddRow(row);
    }
    if (CargoItem* item = cab.GetItem(0)) {
        const ResourceDef* resource = item->m_Definition;
        // The definition is tested for null before the trader is asked. Without one the row keeps
        // name id -1 and no label, so DrawRow shows the undefined text.
        const bool takes = resource != nullptr && trader->CanPlayerSell(resource);
        StoreListRow row;
        row.resource = resource;
        row.nameTextId = resource != nullptr ? resource->m_NameId : -1;
        row.firstNumber = item->m_NumUnits;
        row.secondNumber =
            takes ? Clamp32(int64_t(trader->GetSellPrice(resource)) * item->m_NumUnits - int64_t(item->m_BoughtPrice))
                  : 0;
        row.greyed = !takes;
        row.signedValue = true;
        row.icon = ResourceIcons::GetIconFor(resource);
        AddRow(row);
    }
}

// The rival's list holds only upgrades with a nonzero m_Quorbel. The ordinary list holds trailers,
// then truck designs, then the upgrades where it is zero. What can't be afforded stays listed but
// greyed.
void StoreList::FillUpgrade(bool rival) {
    if (career == nullptr) return;
    const int32_t cash = career->GetCash();
    const StoreIconSet& icons = StoreIconSet::Get();
    if (!rival) {
        const ContainerDef* trailerType = career->m_TrailerHold.GetContainer();
        const ContainerDef* cabType = career->m_CabHold.GetContainer();
        // Trailers are measured against cash plus the value of the cargo in the present trailer,
        // designs and upgrades against cash alone. With 1000 in cash and cargo worth 500, a
        // trailer at 1400 is open while a design at 1400 is greyed. The sum is 64-bit so that it
        // can't overflow.
        const int64_t trailerValue = int64_t(career->m_TrailerHold.GetCargoValue(trader)) + cash;
        for (int32_t c = 0; c < WORLD_CONTAINERS; ++c) {
            ContainerDef* container = &g_GameWorld->m_Containers[c];
            // Leaves out containers that aren't for sale, have no name, or are already on one of
            // the two holds.
            if (!container->m_Buyable || container->m_NameId == 0 || container == trailerType || container == cabType) {
                continue;
            }
            StoreListRow row;
            row.upgrade = container;
            row.nameTextId = container->m_NameId;
            row.firstNumber = container->m_CashValue;
            row.greyed = container->m_CashValue > trailerValue;
            row.icon = icons.GetUpgradeIconFor(container);
            AddRow(row);
        }
        if (TruckDef* truck = career->m_CabHold.m_Truck) {
            // Bounded by the design array as well as by the truck's own count, so a larger count
            // can't run past the array. Without a truck there are no design rows.
            for (int32_t d = 0; d < TRUCK_DESIGNS && d < truck->m_NumDesigns; ++d) {
                TruckDesign* design = &truck->m_Designs[d];
                if (design->m_NameId == 0 || d == career->m_CabHold.m_DesignIndex) continue;
                StoreListRow row;
                row.upgrade = design;
                row.nameTextId = design->m_NameId;
                row.firstNumber = design->m_CashValue;
                row.greyed = design->m_CashValue > cash;
                row.icon = icons.GetDesignIcon(d);
                AddRow(row);
            }
        }
    }
    const UpgradeTable* table = career->GetCurrentTable();
    for (int32_t u = 0; u < WORLD_STD_UPGRADES; ++u) {
        StdUpgrade* upgrade = &g_GameWorld->m_StdUpgrades[u];
        // Without a current table nothing counts as owned, so every named upgrade of the right
        // kind is listed.
        if (upgrade->m_NameId == 0 || (table != nullptr && table->IsOwned(upgrade))) continue;
        if ((upgrade->m_Quorbel != 0) != rival) continue;
        StoreListRow row;
        row.upgrade = upgrade;
        row.nameTextId = upgrade->m_NameId;
        row.firstNumber = upgrade->m_CashValue;
        // The dependent upgrade stays greyed until the needed one is owned, however much cash
        // there is.
        row.greyed = upgrade->m_CashValue > cash ||
                     (upgrade->m_NameId == kNeedsFirst && !career->HasUpgrade(kNeededUpgrade));
        row.icon = icons.GetUpgradeIconFor(upgrade);
        AddRow(row);
    }
}

// The images are fetched on every refresh because StoreUi::Image gives null until the archive has
// loaded; a later refresh then picks them up.
int32_t StoreList::Refresh(bool keepSelection, const void* record, bool rival) {
    resourceBg = StoreUi::Image(storeArchive, "RESOURCEBG");
    selectedImage = StoreUi::Image(storeArchive, "SELECTEDITEM");
    const int32_t previous = selection;
    // Clears all 37 rows, not just the used ones, so no pointers from an earlier fill remain
    // behind rowCount.
    for (StoreListRow& row : rows) row = StoreListRow{};
    rowCount = 0;
    switch (type) {
    case TYPE_BUY: FillBuy(); break;
    case TYPE_SELL: FillSell(); break;
    default: FillUpgrade(rival); break;
    }
    int32_t wanted = 0;
    if (keepSelection) {
        // May be -1 after an empty list or beyond the new rows; Select clamps it. A previous index
        // of 9 with five rows left becomes 4.
        wanted = previous;
    } else if (type == TYPE_BUY && record != nullptr) {
        // If no row matches the record, row 0 stays wanted.
        for (int32_t i = 0; i < rowCount; ++i) {
            if (rows[i].resource == record) wanted = i;
        }
    }
    Select(wanted);
    // Leaves firstSelection alone, so the first Update announces the selection once more.
    if (selection >= 0) {
        Post(CODE_SELECTION);
    }
    return rowCount;
}

// Posts nothing itself. Update only notices changes made by its own key handling, so a caller
// selecting from outside must tell the tab if it needs to know.
void StoreList::Select(int32_t index) {
    if (rowCount <= 0) {
        selection = -1;
        topRow = 0;
        return;
    }
    selection = std::clamp(index, 0, rowCount - 1);
    // Scrolls just far enough to show the row: with topRow 0, selecting row 8 gives topRow 1 and
    // shows rows 1 to 8.
    if (selection < topRow) topRow = selection;
    if (selection >= topRow + kVisibleRows) topRow = selection - kVisibleRows + 1;
    // Needed when a refill leaves fewer rows: ten rows allow a topRow of at most 2, and eight or
    // fewer force it to 0, so the window isn't left partly empty.
    topRow = std::clamp(topRow, 0, std::max(0, rowCount - kVisibleRows));
}

// The value is the selection at the moment of posting. Callers check that it isn't negative first,
// so a tab can use it as a row index.
void StoreList::Post(int32_t code) {
    States::GSMessage message;
    message.code = code;
    message.value = selection;
    PostMessage(&message);
}

void StoreList::Update() {
    MenuItemList::Update();
    keys.Update();
    // Taken before the keys are read, so the comparison below sees a move made in this update. At
    // either end of the list Select clamps, and pressing on posts nothing.
    const int32_t before = selection;
    bool select = false;
    bool alt = false;
    // Input needs a visible list with rows; the icons and fades further down are updated
    // regardless.
    if (IsShown() && rowCount > 0) {
        if (keys.IsPressed(24)) {
            Select(selection - 1);
        } else if (keys.IsPressed(25)) {
            Select(selection + 1);
        }
        select = MenuInput::ButtonPressed(28, false);
        // Select wins when both buttons are pressed.
        alt = !select && MenuInput::ButtonPressed(30, false);
    }
    // At most one message per update. A move comes first, so the tab hears of the new row before
    // it gets a select for it.
    if (selection != before || firstSelection) {
        firstSelection = false;
        if (selection >= 0) Post(CODE_SELECTION);
    } else if (select && selection >= 0) {
        // Posted for greyed rows too, since greying only changes the drawing; the receiver has to
        // decide whether the choice is allowed.
        Post(CODE_SELECT);
    } else if (alt && selection >= 0) {
        Post(CODE_ALT);
    }
    const StoreListRow* row = GetSelectedRow();
    selectedIcon = row != nullptr ? row->icon : nullptr;
    selectedBadge = row != nullptr ? row->badge : nullptr;
    // The selected row's view fades up, the others down.
    const float step = States::GetStepTime() * 4.0f;
    // The opacity belongs to the row's position, not its content, so a refill doesn't restart the
    // fade. The min and max stop it at the target: with a step of 0.1, 0.75 goes to 0.85, 0.95 and
    // then 1.
    for (int32_t i = 0; i < kMaxRows; ++i) {
        const float target = i == selection ? 1.0f : 0.75f;
        rowOpacity[i] = rowOpacity[i] < target ? std::min(target, rowOpacity[i] + step)
                                                : std::max(target, rowOpacity[i] - step);
    }
}

void StoreList::Arrange() { MenuItemList::Arrange(); }

// The row opacity sets only how bright the texts are; their transparency comes from the list's own
// opacity.
void StoreList::DrawRow(const StoreListRow& row, const Rect& cell, float opacity, uint32_t depth) const {
    TextPrinter* font = StoreUi::MenuFont("smallFont");
    const float alpha = GetOpacity();
    uint32_t nameColour, numberColour;
    const int32_t nameLevel = TextLevel(opacity, 255);
    const int32_t numberLevel = TextLevel(opacity, 160);
    auto grey = [alpha](int32_t level) {
        const uint32_t l = uint32_t(level);
        return StoreUi::WithAlpha((l << 16) | (l << 8) | l, StoreUi::AlphaOf(alpha));
    };
    nameColour = grey(nameLevel);
    numberColour = grey(numberLevel);
    // A gain is green and a loss red, at the brightness the grey would have had; zero stays grey.
    if (row.signedValue && numberLevel > 0) {
        const uint32_t l = uint32_t(numberLevel);
        if (row.secondNumber > 0) numberColour = StoreUi::WithAlpha(l << 8, StoreUi::AlphaOf(alpha));
        if (row.secondNumber < 0) numberColour = StoreUi::WithAlpha(l << 16, StoreUi::AlphaOf(alpha));
    }
    // Comes last so that it overrides the profit colours as well, at half the list's opacity.
    if (row.greyed) {
        nameColour = numberColour = StoreUi::WithAlpha(0x606060, uint32_t(128.0f * alpha));
    }
    const lstring& name = row.nameTextId >= 0 ? text::Get(uint32_t(row.nameTextId))
                                              : (row.labelText != nullptr ? *row.labelText : text::Undefined());
    StoreUi::DrawText(font, name, Rect{cell.x + 4, cell.y, cell.w / 2, cell.h}, depth, nameColour, 1.0f,
                      TextStyle::ALIGN_MIDDLE);
    // Without tradeFlag the row has a single figure, the first number as cash at the right edge;
    // the second number isn't drawn.
    if (!tradeFlag) {
        StoreUi::DrawText(font, GSMenuGraphics::FormatCash(row.firstNumber), Rect{cell.x, cell.y, cell.w - 4, cell.h},
                          depth, nameColour, 1.0f, TextStyle::ALIGN_RIGHT | TextStyle::ALIGN_MIDDLE);
        return;
    }
    // Sixteen characters hold any 32-bit value: the longest, with its sign and terminator, takes
    // twelve.
    char first[16];
    std::snprintf(first, sizeof first, "%d", row.firstNumber);
    StoreUi::DrawText(font, first, Rect{cell.x + cell.w / 2, cell.y, cell.w / 4, cell.h}, depth, nameColour, 1.0f,
                      TextStyle::ALIGN_RIGHT | TextStyle::ALIGN_MIDDLE);
    // In a cell 400 wide the name has the first 200 pixels, the first number ends at 300 and the
    // second at 396.
    char second[32];
    GSMenuGraphics::FormatNumber(row.secondNumber, second, int32_t(sizeof second), 0);
    StoreUi::DrawText(font, second, Rect{cell.x + 3 * cell.w / 4, cell.y, cell.w / 4 - 4, cell.h}, depth,
                      numberColour, 1.0f, TextStyle::ALIGN_RIGHT | TextStyle::ALIGN_MIDDLE);
}

// Depth offsets stack the parts: background at 0, selection bar at 1, its image at 2 and the row
// texts at 3.
void StoreList::Draw() {
    if (!IsShown()) return;
    const Rect client = GetClientRect();
    const uint32_t depth = GetDepth();
    const uint32_t alpha = StoreUi::AlphaOf(GetOpacity());
    StoreUi::FillRect(client.x, client.y, client.w, client.h, depth, StoreUi::WithAlpha(0x203438, alpha / 2));
    for (int32_t v = 0; v < kVisibleRows; ++v) {
        const int32_t i = topRow + v;
        if (i >= rowCount) break;
        const Rect cell{client.x, client.y + 6 + v * kRowHeight, client.w, kRowHeight};
        if (i == selection) {
            StoreUi::FillRect(cell.x, cell.y, cell.w, cell.h, depth + 1, StoreUi::WithAlpha(0x618D8F, alpha));
            if (selectedImage != nullptr) {
                selectedImage->DrawSized(cell.x, cell.y, depth + 2, cell.w, cell.h, StoreUi::WithAlpha(0xFFFFFF, alpha));
            }
        }
        DrawRow(rows[i], cell, rowOpacity[i], depth + 3);
    }
    // The selected row's big icon beside the rows.
    const int32_t bx = client.x - 120;
    // The icon panel lies outside the list's rectangle, 110 pixels wide with a gap of 10, so
    // whoever places the list must leave 120 pixels free on its left.
    const int32_t by = client.y;
    if (selection >= 0) {
        if (resourceBg != nullptr) resourceBg->DrawSized(bx, by, depth + 1, 110, 110, StoreUi::WithAlpha(0xFFFFFF, alpha));
        // The icon fills 80 x 80 in the middle of the 110-pixel panel. The badge takes the lower
        // right 40 x 40, one layer higher because the two overlap.
        if (selectedIcon != nullptr) {
            DrawMenuQuad(selectedIcon, float(bx + 15), float(by + 15), float(bx + 95), float(by + 95), 0, 0, 1, 1,
                         depth + 2, StoreUi::WithAlpha(0xFFFFFF, alpha));
        }
        if (selectedBadge != nullptr) {
            DrawMenuQuad(selectedBadge, float(bx + 70), float(by + 70), float(bx + 110), float(by + 110), 0, 0, 1, 1,
                         depth + 3, StoreUi::WithAlpha(0xFFFFFF, alpha));
        }
    }
    TextPrinter* font = StoreUi::MenuFont("smallFont");
    const uint32_t white = StoreUi::WithAlpha(0xFFFFFF, alpha);
    // A negative text id hides a heading. Each box ends at the same right edge as the figures
    // below it, with or without tradeFlag.
    if (headings[0] >= 0) {
        StoreUi::DrawText(font, text::Get(uint32_t(headings[0])),
                          Rect{client.x + client.w / 2, client.y - 18, tradeFlag ? client.w / 4 : client.w / 2 - 4, 16},
                          depth, white, 1.0f, TextStyle::ALIGN_RIGHT);
    }
    if (tradeFlag && headings[1] >= 0) {
        StoreUi::DrawText(font, text::Get(uint32_t(headings[1])),
                          Rect{client.x + 3 * client.w / 4, client.y - 18, client.w / 4 - 4, 16}, depth, white, 1.0f,
                          TextStyle::ALIGN_RIGHT);
    }
    // The title's box ends at the middle of the list, where the first heading's begins; the
    // minimum of 16 keeps its width positive when titleX is near or past the middle.
    if (title >= 0) {
        StoreUi::DrawText(font, text::Get(uint32_t(title)), Rect{client.x + titleX, client.y - 18, std::max(client.w / 2 - titleX, 16), 16}, depth,
                          white, 1.0f, 0);
    }
}
