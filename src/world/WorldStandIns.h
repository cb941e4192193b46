#pragma once
// What the game's set-up needs of the parts of the world that come later: the mover
// manager banks, the vehicle registry, the player-vehicle link, the land's release and
// focus, the level script's reset and the skid marks' archive. Each logs what it does.

#include "core/Maths.h"

#include <cstdint>

class Archive;
class ScriptReader;
class T_ARCBANK;

namespace ManagerBanks {
void ClearAll();
void ReleaseAll();
// The per-step drop of finished managers.
void DropFinished();
} // namespace ManagerBanks

namespace VehicleRegistry {
void Reset();
}
namespace PlayerVehicleLink {
void Reset();
}
namespace Land {
void Release();
// A level's archives are being loaded or released (the game's level load raises it for
// its duration): the renderer's effects keep running even while the game is paused.
void SetLevelLoadUnderWay(bool underWay);
bool IsLevelLoadUnderWay();
// The squared distance from a point to the nearest focus of the land (the origin while
// the land has no focus).
float DistanceSqToFocus(const Vec3& position);
} // namespace Land
namespace Chassis {
void SetPhysicsType(int32_t type);
// Empties the registry of the vehicles' chassis.
void ClearRegistry();
} // namespace Chassis
namespace AIRouteRegistry {
void Reset(int32_t first, int32_t second);
}

namespace GameLoadScript {
void Reset();
// The base reader of the level script's commands: none is known yet (-1, logged).
int32_t ParseCommand(ScriptReader& reader, const char* word);
// Land blocks load their sound archives (the level keyword "NOSOUNDARCHIVES" clears it).
extern uint8_t g_LandBlockSoundArchives;
} // namespace GameLoadScript

// The skid marks' images ("skid0" to "skid<kinds - 1>") from their archive.
namespace Skids {
constexpr int32_t MAX_KINDS = 3;
// Streams the archive into the bank; false (logged) when the stream is refused.
bool LoadArchive(const char* name, int32_t kinds, T_ARCBANK* bank);
// The image of a kind once the archive has loaded; null before, or when it is missing.
void* GetImage(int32_t kind);
Archive* GetArchive();
void UnregisterAll();
// The archive and the images go.
void Release();
} // namespace Skids
