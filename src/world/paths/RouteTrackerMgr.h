#pragma once
// RouteTrackerMgr keeps road traffic alive around the vehicles that matter: a pool of
// traffic vehicles it may place and a few focus slots, each following one vehicle (or a
// camera). Every step it returns the active vehicles far from every focus to the pool,
// and when a placement is due it takes a free vehicle, walks the road network from the
// focus being served to a point at the spawn distance (ahead of or behind it) and places
// the vehicle there through Mover::Spawn, heading towards or away from the focus. The
// foci take turns, one a step. The gameplay derives its traffic manager from it: that
// class sets the distances, intervals, pool size and path types, and drives Update.
//
// Distances are world units, speeds units per second, times seconds. Game thread only.

#include "core/Object.h"
#include "world/paths/PathCursor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LandPath;
class Mover;
class World;

// One focus slot: a copy of the followed object's matrix (its position and forward
// axis) and a snapshot of where it is on the road network.
class RouteTrackerFocus : public PositionedObject {
public:
    GV_OBJECT_CLASS(RouteTrackerFocus, PositionedObject)

    static constexpr int32_t RECORDS = 6;

    RouteTrackerFocus() { Reset(); }
    // Follows nothing: no records, speed, world and time 0, both overrides -1.
    void Reset() override;
    // A vehicle: its matrix, its current cursor as record 0 and its path-ahead cursors on
    // other paths after it, its speed, world and both distance overrides.
    virtual void TrackVehicle(Mover* vehicle);
    // Any other placed object (a camera): its matrix; its speed from the distance moved
    // since the last call over the game time passed (units per second, 0 when no time
    // passed or it is newly followed); the land's world; record 0 on the nearest road.
    virtual void TrackObject(PositionedObject* object);

    Object* GetFollowed() const { return m_Followed.Get(); }
    // Follows an object that is there and enabled.
    bool IsOccupied() const { return m_Followed && m_Followed->IsEnabled(); }
    const PathCursor& GetRecord(int32_t i) const { return m_Records[i]; }
    LandPath* GetPath() const { return m_RecordCount > 0 ? m_Records[0].m_Path : nullptr; }

    ObjectRef m_Followed;
    PathCursor m_Records[RECORDS];
    int32_t m_RecordCount = 0;
    float m_SpawnDistanceSqOverride = -1.0f;
    float m_KeepDistanceSqOverride = -1.0f;
    float m_Speed = 0.0f;
    World* m_World = nullptr;
    uint32_t m_LastTime = 0; // game milliseconds
    Vec3 m_LastPosition{0.0f, 0.0f, 0.0f};
};

class RouteTrackerMgr {
public:
    static constexpr int32_t FOCUS_SLOTS = 4;
    static constexpr int32_t MAX_PATH_TYPES = 5;
    static constexpr float WALK_STEP = 100.0f;
    static constexpr float OVERLAP_MARGIN = 3.0f;
    // A walk gives up after visiting this many paths (paths of no length make no
    // progress).
    static constexpr int32_t MAX_WALKED_PATHS = 64;
    static constexpr int32_t RANKED = 10;

    RouteTrackerMgr();
    virtual ~RouteTrackerMgr();
    RouteTrackerMgr(const RouteTrackerMgr&) = delete;
    RouteTrackerMgr& operator=(const RouteTrackerMgr&) = delete;

    // ---- Overridable steps ----------------------------------------------------------------
    // Whether the object may be tracked: any mover.
    virtual bool IsTrackable(Object* object);
    // Returns far vehicles to the pool until `count` more fit under the cap.
    virtual void MakeRoom(int32_t count);
    // Makes slot `index` current when it follows something; otherwise (and for -1) the
    // next slot that does, in turn.
    virtual void SelectFocus(int32_t index);
    virtual void SetFocusSlotCount(int32_t count);
    virtual void FreeFocusSlots();
    virtual void RefreshFoci();
    virtual bool IsSpawnDue();
    // A disabled, spawn-ready pool vehicle of the highest priority (one at random among
    // equals); null when none, or when the active count has reached the cap or the pool.
    virtual Mover* GetFreeVehicle();
    virtual Mover* GetNextFreeVehicle() { return GetFreeVehicle(); }
    // -1 (away from the focus) in one-direction mode; +1 (towards it) while the focus is
    // below its road's speed limit; otherwise +1 73 times in 100.
    virtual int16_t ChooseSpawnHeading();
    // The spawn point found (at most one): its path, distance and the direction back
    // towards the focus; their count.
    virtual int32_t GetSpawnCandidates(LandPath** paths, float* distances, int16_t* directions, bool skipDensities);
    // Checks the direction on the candidate path: a one-way path takes its own way; on a
    // major link, a loop of junctions back to the same link turns the vehicle round.
    virtual bool AdjustSpawnDirection(int16_t* direction);

    // ---- Set-up ---------------------------------------------------------------------------
    // Empties the pool (capacity 0) and the foci and clears the choices.
    void Reset();
    // Makes room for `capacity` pool vehicles (the pool is emptied).
    void SetPoolCapacity(int32_t capacity);
    void SetSpawnDistance(float distance);
    void SetKeepDistance(float distance);
    void SetSpawnIntervals(float minSeconds, float maxSeconds);
    void SetMaxActive(int32_t count) { m_MaxActive = count; }
    // With `unique`, a vehicle already in the pool is not added again; a full pool
    // ignores the vehicle.
    void TrackVehicle(Mover* vehicle, bool unique);
    void UntrackVehicle(Mover* vehicle);
    // Follows the vehicle in slot `index` (the first free slot for -1); nothing for a
    // vehicle a slot already follows.
    void FollowVehicle(Mover* vehicle, int32_t index);
    bool UnfollowVehicle(Mover* vehicle);
    void ResetFoci();
    // At most MAX_PATH_TYPES (-2 accepts every type).
    void AddPathType(int16_t type);
    void ClearPathTypes();

    // ---- Per step -------------------------------------------------------------------------
    // The foci, then (while enabled) the focus's road, the cull, and a placement when due.
    void Update();
    // One placement attempt of the given vehicle (or a free one); true when placed.
    bool TrySpawn(bool skipDensities, Mover* vehicle);
    // Places up to `count` vehicles at once at spawn distances `spacing` apart up to the
    // spawn distance (a negative spacing: the spawn distance over the count).
    void SeedTraffic(int32_t count, float spacing);
    // Every enabled spawnable pool vehicle back to the pool; the active count 0.
    void Clear();
    void CullTraffic();
    // 100 x the smallest squared distance to a focus over that focus's keep radius
    // squared (at most 200); -1 for no vehicle.
    float GetKeepRatio(Mover* vehicle);
    // The current focus's road, the side to search and the keep factor behind it.
    void PrepareFocus();
    bool FindSpawnPoint(bool skipDensities);
    bool WalkToSpawnPoint(LandPath* path, float offset, float height, float start, int32_t direction, float walked,
                          bool skipDensities, int32_t pathsWalked = 0);
    bool RefineSpawnPoint();
    LandPath* PickExitForWalk(LandPath* path, int16_t* direction);
    bool ShouldFollowTurn(const class ActionPoint* point);
    bool IsClearOfOtherFoci(const Vec3& point);
    // The current focus's followed object when it is a mover.
    Mover* FocusVehicle();

    // ---- Reading --------------------------------------------------------------------------
    int32_t GetPoolCount() const { return m_PoolCount; }
    Mover* GetPoolVehicle(int32_t i) const {
        return i >= 0 && i < m_PoolCount ? m_Pool[static_cast<size_t>(i)] : nullptr;
    }
    RouteTrackerFocus* GetFocusSlot(int32_t i) const {
        const bool inside = i >= 0 && i < m_FocusSlotCount && static_cast<size_t>(i) < m_FocusSlots.size();
        return inside ? m_FocusSlots[static_cast<size_t>(i)] : nullptr;
    }
    RouteTrackerFocus* GetCurrentFocus() const { return GetFocusSlot(m_CurrentFocus); }

    uint8_t m_Enabled = 1;
    std::vector<Mover*> m_Pool; // its size is the capacity
    int32_t m_ActiveCount = 0;
    int32_t m_MaxActive = 100;
    int32_t m_PoolCount = 0;
    int16_t m_PathTypes[MAX_PATH_TYPES] = {-1, -1, -1, -1, -1};
    int32_t m_PathTypeCount = 0;
    float m_SpawnDistanceSq = 52900.0f;
    float m_KeepDistanceSq = 4850.0f;
    float m_SpawnDistance = 0.0f;
    float m_KeepDistance = 0.0f;
    std::vector<RouteTrackerFocus*> m_FocusSlots; // its size is the capacity
    int32_t m_CurrentFocus = 0;
    int32_t m_FocusSlotCount = FOCUS_SLOTS;
    int32_t m_OccupiedFoci = 0;
    RouteTrackerFocus* m_Focus = nullptr;
    float m_MaxSpawnInterval = 3.0f;
    float m_MinSpawnInterval = 0.0f;
    float m_SpawnTimer = 0.0f;
    uint8_t m_OneDirection = 0;
    int32_t m_DensityOverride = -1;
    LandPath* m_CandidatePath = nullptr;
    PathPosition m_CandidatePosition;
    int16_t m_CandidateDirection = 1;
    uint8_t m_SpawnAhead = 1;
    uint8_t m_KeepBehindFixed = 0;
    float m_BehindFactor = 1.0f;
    PathPosition m_EntryPosition;
    float m_WorkingSpawnDistanceSq = 0.0f;

private:
    // Disable, then the damage reset.
    static void ReturnToPool(Mover* vehicle);
    int32_t CountOccupied() const;
};
