/*
 * Keeps at most one streamed sample archive in a shared global. Load drops the old archive before
 * it asks for the new one, so a failed load leaves none held. A true result means only that
 * streaming was accepted; GetLoaded stays null until the samples are in.
 */
#include "world/MaterialSounds.h"

#include "core/DebugPrint.h"
#include "sound/DefaultSampleArchives.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"

namespace MaterialSounds {

bool Load(T_ARCBANK* bank, const char* name) {
    Release();
    g_MaterialsSampleArchive = SoundArcBank_c::StreamArchive(bank, name, 1, -1);
    if (g_MaterialsSampleArchive == nullptr) {
        DebugPrint("WARNING: MaterialSounds::Load: the sample archive \"%s\" did not stream\n", name ? name : "");
        return false;
    }
    return true;
}

bool IsLoaded() { return g_MaterialsSampleArchive != nullptr && g_MaterialsSampleArchive->IsLoaded(); }

void Release() {
    if (g_MaterialsSampleArchive) SoundArchive::Release(&g_MaterialsSampleArchive);
}

SampleArchive* GetLoaded() { return IsLoaded() ? g_MaterialsSampleArchive : nullptr; }

} // namespace MaterialSounds
