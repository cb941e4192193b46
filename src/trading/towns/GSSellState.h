#pragma once
// The sell tab: a row selected opens the amount picker offering the units held (the
// resource's space divided by its unit size); the picked amount is sold. A resource the
// trader does not take opens no picker.

#include "trading/towns/GSStoreTabState.h"

class GSSellState : public GSStoreTabState {
public:
    static constexpr const char* kStateName = "GSSellState";
    static constexpr int32_t kReason = 170;

    GSSellState(Archive* storeArchive, Trader* trader);
    ~GSSellState() override = default;

    void Setup() override;
    int32_t Update() override;
    void OnMessage(States::GSMessage* message) override;
    void FillTabDesc(StoreTabDesc* tabDesc) override { tabDesc->tabIndex = 1; }

    // The units the holds carry of a resource: the trailer's, or the cab's when the
    // trailer has none.
    static int32_t UnitsHeld(const CareerState* career, const ResourceDef* resource);
    const ResourceDef* GetSelectedResource() const { return selected; }

private:
    void OnPicked(int32_t amount);

    const ResourceDef* selected = nullptr;
};
