#include "frontend/GSPCQuitConfirm.h"

#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "frontend/GlobalTopState.h"
#include "shell/InGame.h"

GSPCQuitConfirm::GSPCQuitConfirm(bool fromMenu) : m_FromMenu(fromMenu ? 1 : 0) {
    SetName("GSPCQuitConfirm");
    // Runs its update at once; with the dialog it will wait for the dialog's answer.
    SetControlInhibitor(false);
}

int32_t GSPCQuitConfirm::Update() {
    DebugPrint("GSPCQuitConfirm: quitting\n");
    g_QuitFlag = 1;
    return 0; // done: the state leaves
}

void RequestQuitConfirmation() {
    GSTopState* top = GSTopState::Instance();
    if (!top) {
        return;
    }
    States::BaseState* deepest = top->GetDeepestChild();
    if (deepest && (StrEqual(deepest->GetName(), "GSPCQuitConfirm") ||
                    StrEqual(deepest->GetName(), "GSConfirmDialogState"))) {
        return;
    }
    GSPCQuitConfirm* confirm = new GSPCQuitConfirm(false);
    if (confirm) {
        top->SpawnState(confirm, false, false);
    }
}
