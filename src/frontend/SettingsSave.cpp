/*
 * Saves changed settings through the launcher's auto-save: Request tries at once and keeps a
 * refusal pending, and Finished tries once more when no auto-save runs, then lets the screen leave
 * either way.
 */
#include "frontend/SettingsSave.h"

#include "core/DebugPrint.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"

void SettingsSave::Request(States::BaseState* screen) {
    pending = !CallLoadSaveLauncher(screen, GAMESAVEMODE_AUTOSAVE, nullptr);
    if (pending) DebugPrint("%s: an auto-save runs; the settings are saved after it\n", screen->GetName());
}

bool SettingsSave::Finished(States::BaseState* screen) {
    if (IsAutoSaveBusy()) return false;
    if (!pending) return true;
    // Cleared before the second try, so a refusal now is final and the screen cannot wait for
    // ever.
    pending = false;
    if (CallLoadSaveLauncher(screen, GAMESAVEMODE_AUTOSAVE, nullptr)) return false;
    DebugPrint("WARNING: %s: the settings could not be saved\n", screen->GetName());
    return true;
}
