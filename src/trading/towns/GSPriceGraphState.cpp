// The price chart state.
#include "trading/towns/GSPriceGraphState.h"

#include "states/StateServices.h"

GSPriceGraphState::GSPriceGraphState(const ResourceDef* resource, const Trader* trader, Archive* storeArchive)
    : resource(resource), trader(trader), storeArchive(storeArchive) {
    SetName(kStateName);
}

void GSPriceGraphState::Start() {
    chart.Build(resource, trader, storeArchive);
    chart.ResetRows(false);
    chart.Show();
}

void GSPriceGraphState::Draw() { chart.Draw(1.0f); }

int32_t GSPriceGraphState::Update() {
    chart.Update(States::GetStepTime());
    // The mode is tested too, so a chart that is gone while the mode is still MODE_SHOWN does not
    // end the state.
    if (mode == MODE_HIDING && chart.IsGone()) {
        return 0;
    }
    return -1;
}

void GSPriceGraphState::SetResource(const ResourceDef* newResource) {
    resource = newResource;
    chart.Build(resource, trader, storeArchive);
    // While hiding, the chart gets the new resource but the mode stays MODE_HIDING, so paging does
    // not stop the state from leaving.
    chart.ResetRows(mode == MODE_SHOWN);
    if (mode == MODE_SHOWN) {
        chart.Show();
        chart.ResetRows(true);
    }
}

void GSPriceGraphState::Toggle() {
    if (mode == MODE_SHOWN) {
        mode = MODE_HIDING;
        chart.Hide();
    } else {
        mode = MODE_SHOWN;
        chart.Show();
    }
}

void GSPriceGraphState::Close() {
    if (mode == MODE_SHOWN) {
        mode = MODE_HIDING;
        chart.Hide();
    } else {
        // A second Close during the fade lands here and skips the rest of it.
        LeaveState();
    }
}
