#include "states/flash/GameplayServices.h"

#include "core/DebugPrint.h"
#include "states/gui/GUIElement.h"

bool g_TransitionZone = false;
GSGameState* GSGameState::s_Instance = nullptr;

namespace {
GUIElement* s_HudDialogs[GSHud::kSlots] = {};
} // namespace

bool GSHud::SetHudDialog(GUIElement* dialog) {
    int free = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (s_HudDialogs[i] == dialog) {
            return true;
        }
        if (free < 0 && s_HudDialogs[i] == nullptr) {
            free = i;
        }
    }
    if (free < 0) {
        DebugPrint("ERROR: GSHud: every HUD dialog slot is taken\n");
        return false;
    }
    s_HudDialogs[free] = dialog;
    return true;
}

void GSHud::RemoveHudDialog(GUIElement* dialog) {
    for (GUIElement*& slot : s_HudDialogs) {
        if (slot == dialog) {
            slot = nullptr;
        }
    }
}

GUIElement* GSHud::GetHudDialog(int slot) { return slot >= 0 && slot < kSlots ? s_HudDialogs[slot] : nullptr; }

void GSHud::DrawHudDialogs() {
    for (GUIElement* dialog : s_HudDialogs) {
        if (dialog != nullptr) {
            dialog->Draw();
        }
    }
}
