#pragma once
// Trigger gates: vertical gates of the land, each a line segment on the ground (x and z)
// from P1 (the placement's translation) to P2. Every step an enabled gate looks for movers
// that crossed it since their previous position and posts a TriggerEvent for each, with
// the side the mover came from: +1 when it ends where (position - P1) . N is negative,
// -1 otherwise.
//
//   TriggerUserData (type 110), a stop line: the movers filed in the land-grid cells it
//     names, and of them only the vehicles that hold it as their current stop line.
//   FocusTriggerUserData (the other types 100..199): the land's focus movers only.
//
// The record (140 bytes, little-endian) continues the plain user-data record:
//   96 P2 (3 x f32), 108 along vector A, 120 across vector N (x and z used; the gate
//   never computes them), 132 first cell column i16, 134 first cell row i16, 136 last
//   cell column i16, 138 last cell row i16 (inclusive).

#include "world/movers/UserData.h"

class Mover;

class TriggerUserData : public UserData {
public:
    GV_OBJECT_CLASS(TriggerUserData, UserData)

    static constexpr int32_t RECORD_SIZE = 140;
    static constexpr int16_t STOP_LINE = 110;
    // A stop line searches at most this many cells along each axis (a wider range in
    // the data is cut, logged).
    static constexpr int32_t MAX_CELL_SPAN = 32;

    TriggerUserData() = default;

    // The user-data part and the gate's fields of a record of at least RECORD_SIZE bytes,
    // then Enable; false for a shorter record or values that are not numbers.
    bool ReadGate(const uint8_t* record, int32_t size);

    bool Render() override { return true; }
    void Reset() override { Enable(); }
    // The stop line's test over the movers of its cells.
    void Update() override;
    // Moves both ends; the cell columns by the integer part of dx / 64, the rows by that
    // of dz / 64.
    void Translate(const Vec3& offset) override;

    // Whether q lies on the negative side of the line from P1 to P2 (x and z).
    bool IsOnNegativeSide(const Vec3& q) const;
    // The distance (in three dimensions) from q to the segment; true when the nearest
    // point lies inside it, false when it is one of the ends.
    bool DistanceTo(const Vec3& q, float* distance) const;
    // The crossing test for one mover: posts the event and answers its side (+1 or -1),
    // 0 when the mover did not cross between the ends.
    int32_t TestCrossing(Mover* mover);

    Vec3 GetFirstEnd() const { return GetPosition(); }
    Vec3 m_SecondEnd{0.0f, 0.0f, 0.0f};
    Vec3 m_Along{0.0f, 0.0f, 0.0f};
    Vec3 m_Across{0.0f, 0.0f, 0.0f};
    int16_t m_Cells[4] = {0, 0, -1, -1}; // first column, first row, last column, last row
};

class FocusTriggerUserData : public TriggerUserData {
public:
    GV_OBJECT_CLASS(FocusTriggerUserData, TriggerUserData)
    // The test over the land's focus movers.
    void Update() override;
};
