#pragma once
// The world at the least the game's set-up needs until the world subsystem lands: the
// limits it is made with, the game's factory and script hooks, the current camera, a
// reset and the deletion of every mover; and beside it the event arena, the mover
// manager banks, the vehicle registry, the player-vehicle link, the land's release,
// the level script's reset and the skid marks' archive. Each logs what it does.

#include <cstddef>
#include <cstdint>

class Archive;
class Camera;
class Object;
class ScriptReader;
class T_ARCBANK;

struct WorldLimits {
    int32_t movers = 0;
    int32_t bodies = 0;
    int32_t joints = 0;
    int32_t contacts = 0;
    int32_t pairs = 0;
    float range = 0.0f;
    float epsilon = 0.0f;
    float skin = 0.0f;
    float step = 0.0f;
    int32_t iterations = 0;
    int32_t substeps = 0;
    int32_t flags = 0;
};

// The hooks that the game installs once.
using CharacterFactory = Object* (*)(const char* keyword, int32_t a, int32_t b);
using VehicleFactory = Object* (*)(const char* keyword);
using UserDataFactory = void* (*)(int32_t type);
using UserDataRelease = void (*)(void* data);
using SmashableUserDataFactory = void* (*)();
using LandBlockExtraFactory = void* (*)(const char* keyword);
// Reads one level-script command: the command's number, or -1 when it is not known.
using ScriptCommandHook = int32_t (*)(ScriptReader& reader, const char* word);
using CameraCallback = void (*)();

class World {
public:
    void Init(const WorldLimits& limits);
    bool IsInitialised() const { return m_Initialised; }
    const WorldLimits& GetLimits() const { return m_Limits; }
    void ResetTimeScale() { m_TimeScale = 1.0f; }
    float GetTimeScale() const { return m_TimeScale; }
    // Movers reset, the vehicle registry cleared, pending deletions done.
    void Reset();
    void DeleteAllMovers();
    // Back to the state before Init (tests, and the end of the front end).
    void Clear();

    CharacterFactory characterFactory = nullptr;
    UserDataFactory userDataFactory = nullptr;
    UserDataRelease userDataRelease = nullptr;
    VehicleFactory vehicleFactory = nullptr;
    SmashableUserDataFactory smashableFactory = nullptr;
    LandBlockExtraFactory landBlockExtraFactory = nullptr;
    ScriptCommandHook commandHook = nullptr;
    Camera* currentCamera = nullptr;
    CameraCallback cameraCallback = nullptr;
    T_ARCBANK* dataBank = nullptr;

private:
    WorldLimits m_Limits;
    float m_TimeScale = 1.0f;
    bool m_Initialised = false;
};

extern World g_World;

namespace Events {
// The arena the events of a step are made in; false (logged) when it cannot be had.
bool AllocArena(size_t bytes);
void FreeArena();
size_t GetArenaSize();
void ResetAll();
void Flush();
} // namespace Events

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
} // namespace Land
namespace Chassis {
void SetPhysicsType(int32_t type);
}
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
