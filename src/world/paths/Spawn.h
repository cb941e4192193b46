#pragma once
// Spawn: the world-wide traffic spawner, static state with four focus entries. Where
// the route trackers draw on a pool, a pass of Spawn works on the spawnable vehicles that
// already sit in a World's mover table: it visits the slots in a shuffled order, rests
// the far vehicles, picks a resting one and walks the road network from the focus for a
// place for it. The scene set-up uses SetFocus and ClearWorldTraffic; Init and Update
// are there but no step of the game runs them (the running traffic is the route
// trackers'). Times are milliseconds (kept in 32 bits), distances world units, speeds
// units per second. Game thread only.

#include "core/Object.h"
#include "world/paths/PathCursor.h"

#include <cstdint>

class ActionPoint;
class LandPath;
class Mover;
class ShuffleList;
class World;

class SpawnFocus : public PositionedObject {
public:
    GV_OBJECT_CLASS(SpawnFocus, PositionedObject)

    static constexpr int32_t PATHS_AHEAD = 5;

    SpawnFocus() { m_Direction = 1; }
    // Clears the path.
    void Reset() override { m_Path = nullptr; }
    // The vehicle's matrix, its current cursor (or the first path-ahead cursor with a
    // path), the other paths ahead (at most five), its speed, world and overrides.
    void TrackVehicle(Mover* vehicle);
    // A camera's matrix, its speed (units per second since the last call; 0 when no time
    // passed), the land's world, the nearest road and segment.
    void TrackObject(PositionedObject* object);
    // Another entry's place (speed as for an object).
    void CopyFrom(const SpawnFocus& other);

    LandPath* m_Path = nullptr;
    PathPosition m_Position;
    float m_FollowerValue = 0.0f;
    float m_OffsetCopy = 0.0f;
    int16_t m_Point = 0;
    int16_t m_SecondIndex = 0;
    int16_t m_Direction = 1;
    LandPath* m_PathsAhead[PATHS_AHEAD] = {};
    float m_SpawnOverride = -1.0f;
    float m_KeepOverride = -1.0f;
    float m_Speed = 0.0f;
    World* m_World = nullptr;
    Vec3 m_LastPosition{0.0f, 0.0f, 0.0f};
    uint32_t m_LastTime = 0;

private:
    void MeasureSpeed(const Vec3& position);
};

class Spawn {
public:
    static constexpr int32_t FOCI = 4;
    static constexpr int32_t RAMP_STEPS = 20;
    static constexpr float WALK_STEP = 100.0f;
    static constexpr float WALK_LIMIT = 500.0f;
    static constexpr float STRAIGHT_WIDTH = 40.0f;
    static constexpr int32_t MAX_WALKED_PATHS = 64;

    struct State {
        uint8_t enabled = 1;
        Object* focusObjects[FOCI] = {};
        int32_t focusCount = 0;
        int32_t currentFocus = 0;
        int32_t rampSteps = RAMP_STEPS;
        int32_t rampCounter = 1;
        float spawnDistance = 140.0f;
        float spawnSq = 19600.0f, innerSpawnSq = 15625.0f, middleSpawnSq = 17612.5f;
        float keepDistance = 100.0f;
        float keepSq = 10000.0f, innerKeepSq = 5625.0f, middleKeepSq = 11718.75f;
        float spawnRamp = 7.0f, keepRamp = 5.0f;
        int32_t maxInterval = 3200, minInterval = 1200;
        int32_t activeCap = 25, worldCap = 10;
        int32_t densityOverride = -1;
        uint32_t spawnTimer = 0;
        int32_t active = 0, resting = 0, other = 0, otherDisabled = 0;
        uint8_t straight = 0;
        Vec3 heading{0.0f, 0.0f, 1.0f};
        LandPath* candidate = nullptr;
        PathPosition entry, spawnAt;
        int16_t candidateDirection = 1;
        Vec3 spawnPoint{0.0f, 0.0f, 0.0f};
        ShuffleList* visitingOrder = nullptr;
        uint8_t inPass = 0;
        // The walk's radii and focus.
        float innerSq = 0.0f, outerSq = 0.0f;
        SpawnFocus* entryFocus = nullptr;
    };

    // The values above, the visiting order, the foci freed and their entries reset.
    static void Init();
    // Follows the object in the slot (a vehicle is tracked, another entry copied, any
    // other placed object tracked as a camera); null frees the slot.
    static void SetFocus(Object* object, int32_t slot);
    // Rests every spawnable vehicle of the current focus's world (its damage reset).
    static void ClearWorldTraffic();
    static void RefreshFoci();
    static void ClearFocusObjects();
    static void FreeVisitingOrder();
    static void ResetVisitingOrder();
    static void SetSpawnDistance(float distance);
    static void SetKeepDistance(float distance);
    // max(ms, 3000), and the minimum ms - 2000.
    static void SetMaxInterval(int32_t ms);
    static void RecomputeRampSteps();
    // One update: the foci, the ramp of the radii, and a pass for the current focus.
    static void Update();
    static bool Walk(LandPath* path, const PathPosition& position, int32_t direction);
    static bool FindSpawnPathRecursive(LandPath* path, float offset, float height, float start, int32_t direction,
                                       float walked, int32_t pathsWalked = 0);
    static bool RefineSpawnPoint(float radiusSq);
    static bool IsClearOfOtherFoci(const Vec3& point, bool inner);
    static SpawnFocus& GetFocusEntry(int32_t i);
    static State& GetState();
    // Frees the visiting order (the program's end).
    static void Release();

private:
    static void Pass(SpawnFocus& e);
    static bool PassesDensity(const LandPath* path);
};
