#pragma once
// What the game's set-up needs of the parts of the world that come later: the AI route
// helpers and the skid marks' archive.
// Each logs what it does.

#include <cstdint>

class Archive;
class Mover;
class T_ARCBANK;

namespace AIRouteRegistry {
void Reset(int32_t first, int32_t second);
}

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
