#pragma once
// The pieces of a transporter deck besides the deck itself: its eight end walls, the
// camera that watches a ride, and its three sounds.
//
// Walls: two groups of four (north at the far end, south at the start). A wall rises or
// lowers over a second (a hundred seconds while the controller's analogue input 12 is
// held), its instance's animation following its raised fraction. The first wall of each
// group owns a wall collision record of the land (north 25, south 26), whose wall is that
// instance's box as it stands raised: raising a group makes its record solid at once; a
// lowering wall opens it only once it is down.
//
// Camera: takes the game camera for a ride (mode 32), glides in 101 steps from where it
// was to the block's viewpoint (action point 17), watches the truck, and from 70 % of the
// ride on moves back behind the truck (to the offset of the chase view it showed before
// the ride); then hands the camera back.
//
// Sounds: the block's "impact", "Loop" and "leave" sound nodes, and one positional handle
// that plays the samples of those names from the block's sample archive at the listener.

#include "core/Maths.h"
#include "sound/Sound3d.h"

#include <cstdint>

class Archive;
class Camera;
class SampleArchive;
class T_INSTANCE;
class VehicleMover;

class TransporterWalls {
public:
    static constexpr int32_t NORTH = 0;
    static constexpr int32_t SOUTH = 1;
    static constexpr int32_t PER_GROUP = 4;
    static constexpr int32_t NORTH_RECORD = 25;
    static constexpr int32_t SOUTH_RECORD = 26;
    // The analogue input that slows the walls a hundredfold while above 0.
    static constexpr int32_t SLOW_AXIS = 12;

    struct Wall {
        int32_t movement = 0; // 1 raising, -1 lowering, 0 still
        T_INSTANCE* instance = nullptr;
        float raised = 1.0f; // 0 down .. 1 up
        int32_t record = -1;
    };

    // The wall instances' names by group.
    static const char* const kNames[2][PER_GROUP];

    // Finds the walls in the block's archive (a missing one keeps no instance), gives
    // each record its wall's raised box and raises them all at once.
    void Setup(Archive* blockArchive);
    // The records' walls taken out of the land's collision (the block goes).
    void Release();
    void Update(float frameTime);
    void Raise(int32_t group);
    void Lower(int32_t group);
    void RaiseAll();

    const Wall& Get(int32_t group, int32_t i) const { return m_Walls[group][i]; }

private:
    void Show(Wall& wall);
    // The record's wall from the instance's box (none without an instance or a box).
    void SetRecordWall(Wall& wall);

    Wall m_Walls[2][PER_GROUP];
};

class TransporterCamera {
public:
    static constexpr int32_t RIDE_MODE = 32;
    static constexpr int32_t VIEWPOINT_POINT = 17;

    // Saves the game camera's mode, position and behind offset and takes it; false
    // (nothing taken) without a current camera.
    bool Take(const Vec3& viewpoint);
    // The camera's place behind what it follows, in the followed object's frame: the
    // offset of the chase view it shows (the first when it shows none), else its own
    // definition's.
    static Vec3 BehindOffset(const Camera* camera);
    // One step of the ride at `progress` (0..1) around the truck.
    void Step(float progress, const VehicleMover* truck);
    // Hands the camera back (with `snap`, behind the truck at once); nothing when it was
    // not taken.
    void GiveBack(bool snap);

    int32_t GetPhase() const { return m_Phase; }
    int32_t GetCounter() const { return m_Counter; }
    const Vec3& GetStart() const { return m_Start; }
    const Vec3& GetViewpoint() const { return m_Viewpoint; }
    const Vec3& GetBehind() const { return m_Behind; }

private:
    Camera* m_Saved = nullptr;
    int32_t m_SavedMode = 0;
    Vec3 m_Start{0.0f, 0.0f, 0.0f};
    Vec3 m_Viewpoint{0.0f, 0.0f, 0.0f};
    Vec3 m_Behind{0.0f, 0.0f, 0.0f};
    int32_t m_Counter = 0;
    int32_t m_Phase = 0; // 0 inactive, 1 approach, 2 watch, 3 follow
};

class TransporterSounds {
public:
    TransporterSounds() = default;
    ~TransporterSounds() { m_Handle.Release(); }
    TransporterSounds(const TransporterSounds&) = delete;
    TransporterSounds& operator=(const TransporterSounds&) = delete;

    // Finds the three nodes in the block's archive and stops each.
    void Setup(Archive* blockArchive, SampleArchive* samples);
    // "leave", and the loop starts.
    void Start(int32_t direction);
    // The loop stops, and "impact".
    void Stop(int32_t direction);
    // The loop's level follows the deck's rate: |rate| x 100, at most 100.
    void SetRate(float rate);
    void Clear() { m_Handle.Release(); }

    const char* GetLastPlayed() const { return m_LastPlayed; }
    T_INSTANCE* GetLoop() const { return m_Loop; }

private:
    void Play(const char* name);

    T_INSTANCE* m_Impact = nullptr;
    T_INSTANCE* m_Loop = nullptr;
    T_INSTANCE* m_Leave = nullptr;
    SampleArchive* m_Samples = nullptr;
    Sound3d m_Handle;
    const char* m_LastPlayed = "";
};
