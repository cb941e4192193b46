#pragma once
// The base of the short-lived world objects that act on the movers around them (the
// explosions): each lives in a block of its World's force pool and on its force list
// from its construction until the World deletes it (once it has finished, or at a reset
// or the level's end).

#include "core/Object.h"

#include <cstddef>
#include <cstdint>

class World;

class Force : public PositionedObject {
public:
    GV_OBJECT_CLASS(Force, PositionedObject)

    // Links the force at the head of the world's list (the newest first).
    explicit Force(World* world);
    // Unlinks it.
    ~Force() override;
    Force(const Force&) = delete;
    Force& operator=(const Force&) = delete;

    // Runs the destructor and gives the block back to the world's pool.
    static void Delete(Force* force);

    // A link of the world's force list that knows its force.
    struct Link : ListNode {
        Force* force = nullptr;
    };

    uint8_t m_Finished = 0;
    World* m_World;
    Link m_Node;
};

namespace ForcePool {
// A block of the world's pool for an object of `size` bytes; null (logged) when the
// pool is exhausted or the object does not fit a block.
void* Alloc(size_t size, World* world);
void Free(void* block, World* world);
} // namespace ForcePool
