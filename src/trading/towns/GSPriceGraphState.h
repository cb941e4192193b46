#pragma once
// The buy tab's price chart as a sub-state of the tab. It has no input of its own: the
// tab pages it to another resource, toggles it and closes it. Once hidden and shrunk
// away it leaves by itself.

#include "states/BaseState.h"
#include "trading/towns/PriceGraph.h"

#include <cstdint>

class GSPriceGraphState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSPriceGraphState";
    static constexpr int32_t kSubStateId = 2579082;
    enum Mode : int32_t { MODE_SHOWN = 0, MODE_HIDING = 1 };

    GSPriceGraphState(const ResourceDef* resource, const Trader* trader, Archive* storeArchive);
    ~GSPriceGraphState() override = default;

    void Draw() override;
    // Builds the chart and shows it.
    void Start() override;
    // 0 (leave) once hiding has finished; else -1.
    int32_t Update() override;

    // Rebuilds the chart for another resource; while shown every row grows at once.
    void SetResource(const ResourceDef* resource);
    // Shown: start hiding; hiding: show again.
    void Toggle();
    // Shown: start hiding; hiding: leave at once.
    void Close();

    int32_t GetMode() const { return mode; }
    const ResourceDef* GetResource() const { return resource; }
    PriceGraph& GetChart() { return chart; }

private:
    int32_t mode = MODE_SHOWN;
    const ResourceDef* resource;
    const Trader* trader;
    PriceGraph chart;
    Archive* storeArchive;
};
