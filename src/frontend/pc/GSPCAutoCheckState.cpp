// The save check: recovery of interrupted saves, the count, and the no-room alert.

#include "frontend/pc/GSPCAutoCheckState.h"

#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/AlertBoxState.h"
#include "frontend/pc/SaveFiles.h"
#include "states/StateHooks.h"
#include "states/gui/MenuInput.h"
#include "states/menu/MenuButtons.h"

#include <cstring>

GSPCAutoCheckState::GSPCAutoCheckState() {
    SetName(kStateName);
    // It keeps reading back while its alert is shown.
    SetControlInhibitor(false);
}

int32_t GSPCAutoCheckState::Load() {
    // Saves whose last write never finished are put right before they are counted; the
    // count reads every save afresh.
    SaveFiles::RecoverAll();
    SaveFiles::ForgetReadable();
    // Through the hook table, where the shell installs verifySpaceFunction.
    if (!CallVerifySpace()) {
        noSpace = 1;
        DebugPrint("GVXPCAutoCheck: the save folder is short of space\n");
        auto* alert = new AlertBoxState(kAlertMinimumTime);
        // The alert takes the menu font at its set-up.
        alert->GetWindow().SetText(&text::Get(kNoSpaceText));
        SpawnState(alert, false, false);
    }
    return 0;
}

int32_t GSPCAutoCheckState::Update() {
    if (noSpace == 0 || answered) return 0;
    // Back closes the alert while it is still up; the alert's select answers by message.
    BaseState* alert = GetChild();
    if (alert == nullptr) return 0;
    if (alert->GetPhase() == PhaseRunning && MenuInput::ButtonPressed(MenuInput::BUTTON_BACK, true)) {
        answered = true;
        return 0; // leaving takes the alert with it
    }
    return -1;
}

void GSPCAutoCheckState::OnMessage(States::GSMessage* message) {
    if (std::strcmp(message->text, kAlertMessage) == 0 && noSpace != 0 && !answered) {
        answered = true;
        SetAutoSaveFlag(false);
        DebugPrint("GVXPCAutoCheck: auto-saving is off\n");
    }
    BaseState::OnMessage(message);
}
