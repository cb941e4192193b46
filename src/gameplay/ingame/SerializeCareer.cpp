#include "gameplay/ingame/SerializeCareer.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "frontend/MusicTheme.h"
#include "gameplay/world/GSSpeedCamera.h"
#include "trading/world/PlayerProfile.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// While loading: whether the data holds bytes not read yet.
bool HasDataLeft() {
    uint32_t length = 0;
    std::memcpy(&length, GFS::GetBase(), sizeof length);
    const int32_t used = GFS::GetUsed();
    return used >= 0 && static_cast<uint32_t>(used) < length;
}

} // namespace

bool SerializeCareer() {
    if (!GFS::IsActive()) {
        DebugPrint("ERROR: SerializeCareer: no save or load is active\n");
        return false;
    }
    if (g_PlayerProfile == nullptr) {
        DebugPrint("ERROR: SerializeCareer: there is no player profile\n");
        return false;
    }
    const bool loading = GFS::IsLoading();
    const char* const direction = loading ? "read" : "written";
    // What a load reads of the settings waits here until the whole save has been read.
    auto loaded = std::make_unique<MusicTheme::Loaded>();
    if (!g_PlayerProfile->Serialize()) {
        DebugPrint("ERROR: SerializeCareer: the profile could not be %s\n", direction);
        return false;
    }
    if (!MusicTheme::Current().Serialize(*loaded)) {
        DebugPrint("ERROR: SerializeCareer: the audio settings could not be %s\n", direction);
        return false;
    }
    // The speed cameras' items close the save. A save written before they were kept ends
    // with the settings: it loads without them.
    if ((!loading || HasDataLeft()) && !GSSpeedCameraBonusManager::Get().Serialize()) {
        DebugPrint("ERROR: SerializeCareer: the speed cameras could not be %s\n", direction);
        return false;
    }
    // An item that fails ends the run.
    if (!GFS::IsActive()) {
        DebugPrint("ERROR: SerializeCareer: the save run ended early\n");
        return false;
    }
    if (!loading) {
        return true;
    }
    uint32_t length = 0;
    std::memcpy(&length, GFS::GetBase(), sizeof length);
    const int32_t used = GFS::GetUsed();
    if (used < 0 || static_cast<uint32_t>(used) != length) {
        DebugPrint("ERROR: SerializeCareer: the save holds %u bytes of data but the career took %d\n", length, used);
        return false;
    }
    MusicTheme::Current().TakeLoaded(*loaded);
    return true;
}
