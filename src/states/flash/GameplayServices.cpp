#include "states/flash/GameplayServices.h"

#include "core/DebugPrint.h"

bool g_TransitionZone = false;
GameStateLink* GameStateLink::s_Running = nullptr;

namespace {
HudDialogSlots* s_HudSlots = nullptr;
} // namespace

void SetHudDialogSlots(HudDialogSlots* slots) { s_HudSlots = slots; }

HudDialogSlots* GetHudDialogSlots() { return s_HudSlots; }

bool HudSetDialog(GUIElement* element) {
    if (s_HudSlots == nullptr) {
        DebugPrint("ERROR: no HUD to show a dialog on\n");
        return false;
    }
    return s_HudSlots->SetHudDialog(element);
}

void HudRemoveDialog(GUIElement* element) {
    if (s_HudSlots != nullptr) {
        s_HudSlots->RemoveHudDialog(element);
    }
}
