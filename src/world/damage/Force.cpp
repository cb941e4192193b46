/*
 * Keeps each force on its world's list for as long as the object exists, and takes its storage
 * from that world's pool. Delete joins the two: it destroys the object, then hands back the block.
 */
#include "world/damage/Force.h"

#include "core/DebugPrint.h"
#include "world/World.h"

Force::Force(World* world) : m_World(world) {
    m_Node.force = this;
    if (world) {
        // At the head: walking the list from its first node visits the newest first.
        ListHead& list = world->GetForceList();
        m_Node.AppendTo(list.next);
    }
}

Force::~Force() { m_Node.Unlink(); }

void Force::Delete(Force* force) {
    if (force == nullptr) return;
    // Read before the destructor runs, because the member is gone afterwards and Free needs the
    // world to find the pool.
    World* world = force->m_World;
    force->~Force();
    ForcePool::Free(force, world);
}

namespace ForcePool {

void* Alloc(size_t size, World* world) {
    MePool* pool = world ? world->GetForcePool() : nullptr;
    if (size > static_cast<size_t>(MePoolGetBlockSize(pool))) {
        DebugPrint("ERROR: a force of %zu bytes does not fit the force pool's blocks\n", size);
        return nullptr;
    }
    void* block = MePoolGet(pool);
    if (block == nullptr) DebugPrint("ERROR: Out of forces from force pool\n");
    return block;
}

void Free(void* block, World* world) { MePoolPut(world ? world->GetForcePool() : nullptr, block); }

} // namespace ForcePool
