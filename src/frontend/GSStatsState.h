#pragma once
// GSStatsState: the statistics screen of the options. Three entries in a panel: the
// career's two recorded trades (the best and the worst sale), each with the resource's
// icon, the amount, the town and the value, and the totals (the store visits with a
// sale and the total profit). It only shows them; back closes it.
//
// StatsTradeEntry: one trade record. A record without a resource shows its title and
// zeros, without icon, value or town line. The icon ("RESICON<n>" of the statistics
// archive, the screen's logo archive) is taken once that archive has loaded.
// StatsTotalsEntry: the count and the total.

#include "core/LString.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>

class Archive;
class Location;
class PCMaterial;
class ResourceDef;
class Sprite2D;
struct TradeRecord;

class StatsTradeEntry : public MenuButton {
public:
    static constexpr int32_t WIDTH = 270;
    static constexpr int32_t HEIGHT = 90;
    static constexpr uint32_t SECOND_LINE_TEXT = 538;
    static constexpr uint32_t TOWN_LINE_TEXT = 645;

    // record: null gives the empty entry.
    StatsTradeEntry(uint32_t titleText, const TradeRecord* record);
    void GetPreferredSize(int32_t* width, int32_t* height) const override;
    void Draw() override;

    // The statistics archive (for the icon) and the body plate's two materials.
    void SetArchive(Archive* archive) { this->archive = archive; }
    void SetBodyMaterials(PCMaterial* middle, PCMaterial* edge);
    // The icon once the archive has loaded; null before (and for an empty record).
    Sprite2D* TakeIcon();
    bool HasTrade() const { return resource != nullptr && location != nullptr; }
    int32_t GetValue() const { return value; }
    int32_t GetAmount() const { return amount; }
    Sprite2D* GetIcon() const { return icon; }

private:
    uint32_t titleText;
    int32_t value = 0;
    int32_t amount = 0;
    const ResourceDef* resource = nullptr;
    const Location* location = nullptr;
    Archive* archive = nullptr;
    Sprite2D* icon = nullptr;
    PCMaterial* bodyMiddle = nullptr;
    PCMaterial* bodyEdge = nullptr;
    lstring townLine;
};

class StatsTotalsEntry : public MenuButton {
public:
    static constexpr int32_t WIDTH = 270;
    static constexpr int32_t HEIGHT = 60;
    static constexpr uint32_t COUNT_LABEL_TEXT = 226;
    static constexpr uint32_t TOTAL_LABEL_TEXT = 537;

    StatsTotalsEntry(int32_t total, int32_t count);
    void GetPreferredSize(int32_t* width, int32_t* height) const override;
    void Draw() override;
    int32_t GetTotal() const { return total; }
    int32_t GetCount() const { return count; }

private:
    int32_t total;
    int32_t count;
};

class GSStatsState : public GSMenuState {
public:
    static constexpr const char* kStateName = "GSStatsState";
    static constexpr uint32_t FIRST_TITLE_TEXT = 224;
    static constexpr uint32_t SECOND_TITLE_TEXT = 225;
    static constexpr int32_t PANEL_X = 410;
    static constexpr int32_t PANEL_Y = 237;
    static constexpr uint32_t PANEL_DEPTH = 65336;

    GSStatsState();
    ~GSStatsState() override = default;

    void Setup() override;
    // The logo archive; then the trade entries get its body plate.
    int32_t Load() override;
    // The menu's update; back ends the screen.
    int32_t Update() override;
    void Cleanup() override;
    // Only back (button 29, text 56).
    void AddDefaultButtons() override;

    StatsTradeEntry* GetTradeEntry(int32_t index) const { return index == 0 || index == 1 ? trades[index] : nullptr; }
    StatsTotalsEntry* GetTotalsEntry() const { return totals; }
    MenuStrip& GetPanel() { return panel; }

private:
    MenuStrip panel;
    StatsTradeEntry* trades[2] = {};
    StatsTotalsEntry* totals = nullptr;
    bool materialsGiven = false;
    bool logoPlaced = false;
};
