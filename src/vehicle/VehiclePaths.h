#pragma once
// What a vehicle keeps to follow the road network: beside each of its six path cursors
// a record of the cursor's own motion (previous path and position, rate, lane, the two
// guide points, the fraction along its segment and its distance from the vehicle), and
// the brain's list of paths ahead that the cursors and the wake-up read.
//
// Each think the vehicle gathers the paths of the 3 x 3 land cells around it into its
// cursors (the six nearest that its path types accept, at its height), keeps those it
// is on the band of, projects itself onto them and links each cursor into its path's
// list of vehicles. The junction stop lines limit its speed as it nears them; a
// vehicle whose physics comes back is put down on its path again. The operations are
// VehicleMover's (VehiclePaths.cpp). Main thread only.

#include "core/Maths.h"
#include "world/paths/PathCursor.h"

#include <cstdint>

class LandPath;
struct LandRegion;

struct PathCursorTrack {
    static constexpr float NOT_MEASURED = 1e10f;

    LandPath* previousPath = nullptr; // compared only, never followed
    int16_t lane = -1;
    int16_t headingDirection = 1;
    PathPosition previousPosition;
    Vec3 rate{0.0f, 0.0f, 0.0f};
    Vec3 previousRate{0.0f, 0.0f, 0.0f};
    Vec3 guidePointA{0.0f, 0.0f, 0.0f};
    Vec3 guidePointB{0.0f, 0.0f, 0.0f};
    float segmentFraction = 0.0f;
    float distanceToVehicle = NOT_MEASURED;
    uint8_t sidePath = 0;
};

// The brain's six paths ahead, the first the current one; its wanted speed.
struct BrainPathList {
    static constexpr int32_t ENTRIES = 6;
    LandPath* paths[ENTRIES] = {};
    int16_t directions[ENTRIES] = {};
    int16_t lanes[ENTRIES] = {};
    float wantedSpeed = 0.0f;

    LandPath* GetPath(int32_t i) const { return i >= 0 && i < ENTRIES ? paths[i] : nullptr; }
    int16_t GetPathDirection(int32_t i) const { return i >= 0 && i < ENTRIES ? directions[i] : 0; }
    int16_t GetPathLane(int32_t i) const { return i >= 0 && i < ENTRIES ? lanes[i] : 0; }
    // Drops the first entry; the others move up.
    void AdvancePath();
};
