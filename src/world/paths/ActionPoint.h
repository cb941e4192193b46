#pragma once
// ActionPoint: a junction of the road network: the user-data record of a placed point
// continued to 128 bytes (little-endian): 96 seven joined path indices i16, 110 seven
// joined directions i16 (+1: the path's point 0 is here, -1: its last point), 124
// joined count i16 (at most 7), 126 own index i16. The first J action points of the
// global physics file are junctions.

#include "world/movers/UserData.h"

#include <cstdint>

class LandPath;

class ActionPoint : public UserData {
public:
    GV_OBJECT_CLASS(ActionPoint, UserData)

    static constexpr int32_t RECORD_SIZE = 128;
    static constexpr int32_t MAX_JOINED = 7;

    // Every field has its own first value. Defined out of line so that it counts as the
    // class's own constructor: a value-initialised junction (a table's emplace_back())
    // is then not cleared byte by byte before it is built.
    ActionPoint();

    // The user-data part and the junction fields of a record of at least RECORD_SIZE
    // bytes; false for a shorter one, a matrix that is not finite or a joined count
    // outside 0..7.
    bool ReadJunction(const uint8_t* record, int32_t size);

    // The joined path in that slot (null for a slot outside the list or an index that
    // names no path); its direction sign, and the point to start from on it (0 for a
    // sign above 0, else its last point).
    LandPath* GetJoinedPath(int32_t slot, int16_t* direction = nullptr, int16_t* startPoint = nullptr) const;
    // The slot of a joined path; -1 when it is not joined.
    int32_t FindSlot(const LandPath* path) const;
    // The exit from the arriving path, `turn` slots round from it (clamped to the list;
    // stepping up for a turn above 0, else down), skipping the arriving path, one-way
    // paths against their way (unless allowed), closed paths, paths with a closed end
    // (unless a path set is selected) and paths the filter refuses; the first with
    // traffic that is not a sharp turn (when avoided) wins, else the first that
    // qualified, else the start slot's path (possibly the way back). Null when nothing is
    // joined or the arriving path is not.
    LandPath* ChooseExitPath(const LandPath* arriving, int32_t turn, int16_t* outDirection, int32_t typeCount,
                             const int16_t* types, bool allowAgainstOneWay, bool avoidSharpTurns) const;
    // The joined path whose far end lies most nearly towards the target on the ground
    // plane (the first of equal ones; the arriving path only when nothing else passes
    // the filter). Null when nothing is joined.
    LandPath* ChooseExitTowards(const Vec3& target, const LandPath* arriving, int16_t* outDirection,
                                int32_t typeCount, const int16_t* types) const;
    // Joins a path at its start (end 1), at its end (any other value but 0, which is then
    // the sign) or, for end 0, at its start unless it has one, else its end. True when it
    // is (or already was) joined; false when the list is full or the index names no path.
    bool AddPath(int32_t pathIndex, int32_t end);
    // Unjoins the path (its ends at this point become -1); false when it was not joined.
    bool RemovePath(int32_t pathIndex);

    int16_t m_JoinedPaths[MAX_JOINED] = {-1, -1, -1, -1, -1, -1, -1};
    int16_t m_JoinedDirections[MAX_JOINED] = {0, 0, 0, 0, 0, 0, 0};
    int16_t m_JoinedCount = 0;
    int16_t m_OwnIndex = 0;
};
