#include "gameplay/ingame/SerializeCareer.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "frontend/MusicTheme.h"
#include "trading/world/PlayerProfile.h"

#include <cstdint>
#include <cstring>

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
    if (!g_PlayerProfile->Serialize() || !MusicTheme::Current().Serialize()) {
        DebugPrint("ERROR: SerializeCareer: the career could not be %s\n", loading ? "read" : "written");
        return false;
    }
    // An item that fails may end the run itself.
    if (!GFS::IsActive()) {
        DebugPrint("ERROR: SerializeCareer: the save run ended early\n");
        return false;
    }
    if (loading) {
        uint32_t length = 0;
        std::memcpy(&length, GFS::GetBase(), sizeof length);
        const int32_t used = GFS::GetUsed();
        if (used < 0 || static_cast<uint32_t>(used) != length) {
            DebugPrint("ERROR: SerializeCareer: the save holds %u bytes of data but the career used %d\n", length, used);
            return false;
        }
    }
    return true;
}
