#pragma once
// The world-wide registry of race route helpers: a table of the brains whose helpers
// search for racing gaps (capacity 10, grown by 5 when full) and the number of such
// searches allowed in one frame (0: no limit). The vehicle system's set-up resets it.
// The brains themselves are the AI library's; the world only keeps their pointers.

#include <cstdint>

class AIBrainHighLevel;

namespace AIRouteRegistry {
constexpr int32_t INITIAL_CAPACITY = 10;
constexpr int32_t GROWTH = 5;

// Frees the table, allocates one of 10 entries (capacity 0 when that fails), count 0,
// and stores the search limit. `first` is the set-up's first word (logged only).
void Reset(int32_t first, int32_t searchLimit);
// Appends, first growing the table to count + 5 entries when it is full; false (logged)
// when the table cannot grow.
bool Register(AIBrainHighLevel* brain);
// Removes the first entry equal to the brain and closes the gap.
void Unregister(AIBrainHighLevel* brain);
int32_t Count();
int32_t Capacity();
AIBrainHighLevel* At(int32_t i);
int32_t SearchLimit();
void SetSearchLimit(int32_t limit);
// Test hook: the next `count` table allocations fail.
void FailNextAllocations(int32_t count);
} // namespace AIRouteRegistry
