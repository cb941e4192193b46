/*
 * Holds the global links through which flash and other lower code reaches the running game and the
 * HUD, without depending on their classes. Each link is a plain pointer that its setter replaces,
 * and the Hud functions forward through it or do nothing while it is null.
 */
#include "states/flash/GameplayServices.h"

#include "core/DebugPrint.h"

bool g_TransitionZone = false;
GameStateLink* GameStateLink::s_Running = nullptr;

namespace {
// Neither object is owned here; whoever installs one must set null before destroying it.
HudDialogSlots* s_HudSlots = nullptr;
HudMapIcons* s_HudIcons = nullptr;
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

void SetHudMapIcons(HudMapIcons* icons) { s_HudIcons = icons; }

HudMapIcons* GetHudMapIcons() { return s_HudIcons; }

void HudAddMapIcon(PositionedObject* object, int32_t kind) {
    if (s_HudIcons != nullptr && object != nullptr) s_HudIcons->AddMapIconFor(object, kind);
}

void HudRemoveMapIcons(const PositionedObject* object) {
    if (s_HudIcons != nullptr && object != nullptr) s_HudIcons->RemoveMapIconsOf(object);
}
