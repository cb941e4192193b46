#pragma once
// The amount picker, spawned by a store tab as its child when the player selects a
// cargo row. Select answers the slider's amount, back answers 0; either way the answer
// goes to the owner by name as "PICKAMOUNTRESULT" (number = amount), the panel fades out
// and the state leaves once it has. It also asks the store to load the resource's sample
// at set-up and to play it after a positive pick.

#include "states/gui/DialogState.h"
#include "trading/towns/AmountPanel.h"

#include <cstdint>

class GSPickAmountState : public GSDialogState {
public:
    static constexpr const char* kStateName = "GSPickAmountState";
    static constexpr const char* kResultMessage = "PICKAMOUNTRESULT";

    GSPickAmountState(const char* ownerName, int32_t capacity, int32_t maximum, int32_t reasonTextId,
                      Archive* storeArchive, const ResourceDef* resource, int32_t price, int32_t extra,
                      const GUIElement* listElement, bool buying);
    ~GSPickAmountState() override = default;

    void Setup() override;
    int32_t Update() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;

    // The amount the player has picked so far (0 once answered).
    int32_t GetCurrentAmount() const;
    bool IsAnswered() const { return answered; }
    AmountPanel& GetPanel() { return panel; }
    const PickAmountDesc& GetDescription() const { return desc; }

private:
    void Answer(int32_t amount);

    AmountPanel panel;
    PickAmountDesc desc;
    bool answered = false;
};
