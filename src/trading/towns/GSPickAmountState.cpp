// The amount picker state.
#include "trading/towns/GSPickAmountState.h"

#include "states/menu/MenuPanel.h"
#include "trading/towns/AmountSlider.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/WorldRecords.h"

#include <cstdio>

namespace {
constexpr const char* kStoreState = "GSStoreState";
// The result -1 stands for no resource, so the two sample broadcasts to the store still carry a
// number when the description has no resource.
int32_t IconIndexOf(const ResourceDef* resource) { return resource != nullptr ? resource->m_IconIndex : -1; }
} // namespace

GSPickAmountState::GSPickAmountState(const char* ownerName, int32_t capacity, int32_t maximum, int32_t reasonTextId,
                                     Archive* storeArchive, const ResourceDef* resource, int32_t price, int32_t extra,
                                     const GUIElement* listElement, bool buying) {
    SetName(kStateName);
    // The owner is kept by name in the description's own buffer, not by pointer. A null name must
    // be replaced first because %s may not be given null, and a name too long for the buffer is
    // cut, so the answer would then go to the cut name.
    std::snprintf(desc.ownerName, sizeof desc.ownerName, "%s", ownerName != nullptr ? ownerName : "");
    desc.buying = buying;
    desc.capacity = capacity;
    desc.maximum = maximum;
    desc.reasonTextId = reasonTextId;
    desc.storeArchive = storeArchive;
    desc.resource = resource;
    desc.price = price;
    desc.extra = extra;
    desc.listElement = listElement;
}

void GSPickAmountState::Setup() {
    GSDialogState::Setup();
    panel.SetDescription(&desc);
    AttachDialog(&panel, 0);
    if (desc.listElement != nullptr) {
        panel.CopyFrom(*desc.listElement, true, true, true);
    }
    // These settings follow CopyFrom so that they win over whatever was taken from the list
    // element.
    panel.SetAlignment(0, 1);
    panel.SetDepth(65413);
    panel.SetX(55, true);
    panel.SetAutoLayout(false);
    panel.SetFrameStyle(MenuPanel::FRAME_OUTLINE);
    panel.ActivateFocusGroup();
    panel.Show();
    Broadcast(kStoreState, "LOADRESSND", IconIndexOf(desc.resource));
}

int32_t GSPickAmountState::Update() {
    GSDialogState::Update();
    StoreUi::Prompt(28, 55);
    StoreUi::Prompt(29, 57);
    return -1;
}

void GSPickAmountState::Cleanup() {
    GSDialogState::Cleanup();
    panel.DeactivateFocusGroup();
}

int32_t GSPickAmountState::GetCurrentAmount() const {
    // Once answered this reads 0 even while the panel is still fading and its slider still holds
    // the picked amount.
    if (answered || panel.GetSlider() == nullptr) {
        return 0;
    }
    return panel.GetSlider()->GetAmount();
}

void GSPickAmountState::Answer(int32_t amount) {
    // A second press while the panel is hiding stops here, so the owner gets a single result.
    // Without this the sell tab, for one, would sell the same pick twice.
    if (answered) {
        return;
    }
    Broadcast(desc.ownerName, kResultMessage, 0, amount);
    if (amount > 0) {
        Broadcast(kStoreState, "PLAYRESSND", IconIndexOf(desc.resource));
    }
    panel.Hide();
    answered = true;
}

void GSPickAmountState::OnMessage(States::GSMessage* message) {
    if (message->fromMenu == 0) {
        return;
    }
    if (message->code == MENU_PRESSED && message->itemId == MenuPanel::ID_BACK) {
        Answer(0);
    } else if (message->code == MENU_PRESSED && message->itemId == MenuPanel::ID_SELECT) {
        Answer(panel.GetSlider() != nullptr ? panel.GetSlider()->GetAmount() : 0);
    } else if (message->code == MENU_ITEM_DISAPPEARED) {
        // Hiding the panel in Answer leads here once it has disappeared. Leaving earlier, straight
        // from Answer, would cut the fade short.
        ClearMessages();
        LeaveState();
    }
}
