#pragma once
// The detached-part pool (spare movers that carry detached damage parts as free bodies)
// and the unfreeze table (the movers with UNFREEZE-LIMIT, nearest the land's focus
// first, of which only the first N stay unfrozen). Nothing in the game makes the pool,
// so detaching parts stay on their movers and the limit is not applied.

#include <cstdint>

class Damage2;
class Damage2Bit;
class Mover;
class World;

namespace DetachedPartPool {
// n pool movers in the world and a table of 4n entries with the limit n; the old pool
// goes first. False for n below 1 or without memory.
bool Create(World* world, int32_t n);
void Destroy();
// A free pool mover, else the one enabled longest ago (taken from its part); null
// without a pool.
Mover* Take();
void SetCarried(Mover* poolMover, Damage2Bit* bit);
Damage2Bit* GetCarried(Mover* poolMover);
int32_t GetCount();
int32_t GetLimit();
int32_t GetTableSize();
Mover* GetTableEntry(int32_t i);
// Gives the model's mover its entry in the table, ordered nearest first; false when
// there is no table or it is full of nearer movers.
bool Claim(Damage2* model, float nearness);
// Empties the model's entry.
void Give(Damage2* model);
} // namespace DetachedPartPool
