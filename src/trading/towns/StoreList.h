#pragma once
// The store tabs' list: up to 37 rows (a sell list can have 36 trailer slots and the cab
// row) of which 8 show at a time, filled from the trading data for the list's type:
// 0 buy, 1 sell, 2 upgrade. It reports to its tab as menu messages whose value is the
// selected row: 256 the selection changed (and once at the first update), 257 select
// (button 28), 258 button 30. An empty list posts nothing.

#include "states/gui/MenuItem.h"
#include "states/menu/MenuKeyRepeat.h"

#include <cstdint>

class Archive;
class CareerState;
class PCMaterial;
class ResourceDef;
class StdUpgrade;
class Sprite2D;
class Trader;
class lstring;

struct StoreListRow {
    int32_t index = 0;
    const ResourceDef* resource = nullptr; // trade rows
    StdUpgrade* upgrade = nullptr;         // upgrade rows: a trailer, a design or an upgrade
    int32_t nameTextId = -1;
    const lstring* labelText = nullptr; // used when nameTextId is -1
    int32_t firstNumber = 0;
    int32_t secondNumber = 0;
    bool greyed = false;
    bool signedValue = false;
    PCMaterial* icon = nullptr;
    PCMaterial* badge = nullptr;
};

class StoreList : public MenuItem {
public:
    enum Type : int32_t { TYPE_BUY = 0, TYPE_SELL = 1, TYPE_UPGRADE = 2 };
    enum Code : int32_t { CODE_SELECTION = 256, CODE_SELECT = 257, CODE_ALT = 258 };
    static constexpr int32_t kMaxRows = 37;
    static constexpr int32_t kVisibleRows = 8;
    // Upgrades needing another first: 356 only after 355.
    static constexpr int32_t kNeedsFirst = 356;
    static constexpr int32_t kNeededUpgrade = 355;

    StoreList(CareerState* career, Trader* trader, int32_t type, Archive* storeArchive, bool tradeFlag);
    ~StoreList() override = default;

    // Refills the rows and selects: the previous index with keepSelection (clamped to the
    // rows), else the row of `record` on a buy list, else row 0. Posts 256 when a row is
    // selected. The row count.
    int32_t Refresh(bool keepSelection, const void* record, bool rival);
    // Appends a row (false when the list is full).
    bool AddRow(const StoreListRow& row);

    void Update() override;
    void Arrange() override;
    void Draw() override;

    int32_t GetType() const { return type; }
    int32_t GetRowCount() const { return rowCount; }
    int32_t GetSelection() const { return selection; }
    int32_t GetTopRow() const { return topRow; }
    const StoreListRow* GetRow(int32_t index) const;
    const StoreListRow* GetSelectedRow() const { return GetRow(selection); }
    void SetHeadings(int32_t first, int32_t second) {
        headings[0] = first;
        headings[1] = second;
    }
    // The title above the list, `x` pixels in from the list's left edge (to the right of
    // whatever stands over the list's left part).
    void SetTitle(int32_t textId, int32_t x = 4) {
        title = textId;
        titleX = x;
    }
    int32_t GetHeading(int32_t i) const { return headings[i & 1]; }
    int32_t GetTitle() const { return title; }
    int32_t GetTitleX() const { return titleX; }
    // Moves the selection to the row (clamped) and scrolls it into view.
    void Select(int32_t index);
    // The brightness of a row's texts for a row-view opacity: black below 0.7, else the
    // grey level (o - 0.7) x 3.3333 x 215 rounded, capped at `cap`.
    static int32_t TextLevel(float opacity, int32_t cap);

private:
    void FillBuy();
    void FillSell();
    void FillUpgrade(bool rival);
    void Post(int32_t code);
    void DrawRow(const StoreListRow& row, const Rect& cell, float opacity, uint32_t depth) const;

    int32_t type;
    bool tradeFlag;
    CareerState* career;
    Trader* trader;
    Archive* storeArchive;
    StoreListRow rows[kMaxRows];
    int32_t rowCount = 0;
    int32_t selection = -1;
    int32_t topRow = 0;
    int32_t headings[2] = {-1, -1};
    int32_t title = -1;
    int32_t titleX = 4;
    Sprite2D* resourceBg = nullptr;
    Sprite2D* selectedImage = nullptr;
    PCMaterial* selectedIcon = nullptr;
    PCMaterial* selectedBadge = nullptr;
    bool firstSelection = true;
    bool selectionChanged = false;
    float rowOpacity[kMaxRows] = {};
    MenuKeyRepeat keys;
};
