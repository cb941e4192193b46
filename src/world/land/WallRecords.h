#pragma once
// The land's wall collision records: walls that a level can make solid or open while it
// runs (a transporter's end walls use records 25 and 26). Each record has a solid byte;
// the table has one changed flag, which whoever changes a record sets so that the
// collision code knows to look again.
//
// Game thread only.

#include <cstdint>

namespace WallRecords {

constexpr int32_t COUNT = 32;

// A record outside the table is ignored (logged).
void SetSolid(int32_t record, bool solid);
bool IsSolid(int32_t record);
void MarkChanged();
bool IsChanged();
// The changed flag, cleared.
bool TakeChanged();
// Every record open, the flag clear.
void Reset();

} // namespace WallRecords
