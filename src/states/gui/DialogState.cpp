/*
 * Takes a hosted dialog through each frame: layout, update, draw. The steps share
 * updatedThisFrame: Control clears it and a completed layout pass sets it, so a second Update
 * without a Control between them lays nothing out. AttachDialog lets go of the old dialog before
 * it opens the new one.
 */
#include "states/gui/DialogState.h"

#include "input/Controllers.h"

GSDialogState::GSDialogState(Controller** ref) : GSControllerState(ref ? ref : &g_Controllers[0]) {
    // Controller input survives the end of a child.
    flags &= ~ClearInputAfterChild;
    // The state and its dialog are not drawn while a child exists.
    SetDrawInhibitor(true);
}

bool GSDialogState::AttachDialog(MenuDialog* newDialog, uint32_t argument) {
    if (!newDialog) return false;
    DetachDialog();
    dialog = newDialog;
    dialog->Open(GetName(), argument);
    return true;
}

bool GSDialogState::DetachDialog() {
    if (dialog) {
        dialog->SetOwnerName(nullptr);
        dialog = nullptr;
    }
    return true;
}

void GSDialogState::UpdateDialog() {
    if (!dialog || phase != PhaseRunning || updatedThisFrame) return;
    // These pauses hold back the layout pass only; Update still calls the dialog's own Update.
    if (pauseWhenMinimised && HasFlag(Minimised | Minimising | Maximising)) return;
    if (pauseWithChild && HasActiveChild()) return;
    BeforeDialogUpdate();
    dialog->Arrange();
    updatedThisFrame = true;
}

void GSDialogState::Control() {
    updatedThisFrame = false;
    UpdateDialog();
}

int32_t GSDialogState::Update() {
    UpdateDialog();
    if (dialog && CanUpdateDialog() && updateDialog) dialog->Update();
    return -1;
}

void GSDialogState::Draw() {
    if (!dialog) return;
    dialog->Draw();
    dialog->DrawItems();
}
