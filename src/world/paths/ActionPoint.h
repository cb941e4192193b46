#pragma once
// ActionPoint: a junction of the road network: the user-data record of a placed point
// continued to 128 bytes (little-endian): 96 seven joined path indices i16, 110 seven
// joined directions i16 (+1: the path's point 0 is here, -1: its last point), 124
// joined count i16 (at most 7), 126 own index i16. The first J action points of the
// global physics file are junctions.

#include "world/movers/UserData.h"

#include <cstdint>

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

    int16_t m_JoinedPaths[MAX_JOINED] = {-1, -1, -1, -1, -1, -1, -1};
    int16_t m_JoinedDirections[MAX_JOINED] = {0, 0, 0, 0, 0, 0, 0};
    int16_t m_JoinedCount = 0;
    int16_t m_OwnIndex = 0;
};
