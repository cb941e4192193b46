/*
 * Hands out fixed-size slots for animation nodes and tracks which are taken. Build draws a slot
 * through Alloc, constructs the node in it and stores the index, which later comes back with the
 * node's address through Release. One current pool serves new nodes, while a linked list keeps
 * earlier pools that still have live ones. Init must succeed before a builder can return a node,
 * and the taken count decides whether blocks are freed at once or by a later Release.
 */
#include "scene/anim/AnimNodePool.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "scene/anim/AnimMixers.h"
#include "scene/anim/AnimNode.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Rounding up to a multiple of 16 keeps each slot as aligned as the block itself: a largest node
// of 100 bytes would give (100 + 15) & ~15 = 112. A node type added to the builders must join this
// list, or it could overrun its slot.
constexpr size_t kSlotSize = (std::max({sizeof(StaticAnimNode), sizeof(RatioAnimNode), sizeof(SingleAnimNode),
                                        sizeof(BlendAnimNode), sizeof(SumAnimNode), sizeof(TransitionAnimNode)}) +
                              15) &
                             ~static_cast<size_t>(15);
// Slot indices are 16-bit in the nodes.
constexpr int32_t kMaxSlots = 32767;

// The struct has no destructor, so copying it only copies the block pointers, and one of the two
// copies must then be dropped. usedCount matches the number of non-zero flags in used.
struct Pool {
    uint8_t* slots = nullptr;
    uint8_t* used = nullptr;
    int32_t count = 0;
    int32_t usedCount = 0;
    bool initialised = false;
    bool freeWhenEmpty = false;
    Pool* next = nullptr;  // the next set-aside pool
};
// The pool builders take slots from.
Pool g_Pool;
// Pools that Init set aside while their nodes were alive; each is freed with its last
// node.
Pool* g_SetAside = nullptr;

void FreeBlocks(Pool& pool) {
    DebugPrint(" Freeing up the AnimNode Memory\n");
    MemFreeAligned(pool.slots);
    MemFree(pool.used);
}

void FreeMemory() {
    FreeBlocks(g_Pool);
    g_Pool = Pool{};
}

// Whether the node at `memory` was built in the pool's slot `slot`.
bool Holds(const Pool& pool, const void* memory, int32_t slot) {
    if (!pool.initialised || slot < 0 || slot >= pool.count) {
        return false;
    }
    // The index alone can't tell pools apart, as slot 3 may exist in the current pool and in a
    // set-aside one, so the address decides. Any address inside the slot counts, not just its
    // first byte.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(pool.slots) + static_cast<uintptr_t>(slot) * kSlotSize;
    const uintptr_t at = reinterpret_cast<uintptr_t>(memory);
    return at >= begin && at < begin + kSlotSize;
}

// Clears a taken slot's flag; false when the slot is not taken.
bool GiveBack(Pool& pool, int32_t slot) {
    // Refusing a slot that is already free keeps a second release from lowering usedCount twice,
    // which could free the pool under live nodes. The index must have passed Holds first.
    if (pool.used[slot] == 0) {
        return false;
    }
    pool.used[slot] = 0;
    --pool.usedCount;
    return true;
}

template <class Node>
Node* Build() {
    int16_t slot = -1;
    void* memory = AnimNodePool::Alloc(&slot);
    if (memory == nullptr) {
        return nullptr;
    }
    Node* node = new (memory) Node;
    node->SetPoolSlot(slot);
    return node;
}

} // namespace

bool AnimNodePool::Init(int32_t count) {
    DebugPrint(" Sizes \n");
    DebugPrint(" Static %d \n", static_cast<int>(sizeof(StaticAnimNode)));
    DebugPrint(" Single %d \n", static_cast<int>(sizeof(SingleAnimNode)));
    DebugPrint(" Blend %d \n", static_cast<int>(sizeof(BlendAnimNode)));
    DebugPrint(" Sum %d \n", static_cast<int>(sizeof(SumAnimNode)));
    DebugPrint(" Trans %d \n", static_cast<int>(sizeof(TransitionAnimNode)));
    if (count < 0 || count > kMaxSlots) {
        DebugPrint("ERROR: AnimNodePool::Init with %d slots (0 to %d)\n", count, kMaxSlots);
        return false;
    }
    // The new blocks first: without memory the pool stays as it is.
    const size_t n = static_cast<size_t>(count);
    // A count of 0 makes a pool without blocks: it counts as initialised, but Alloc finds no slot
    // in it.
    uint8_t* slots = n ? static_cast<uint8_t*>(MemAllocAligned(n * kSlotSize, 16)) : nullptr;
    uint8_t* used = n ? static_cast<uint8_t*>(MemAlloc(n)) : nullptr;
    // Nodes still alive keep their pool, set aside until the last of them goes.
    Pool* aside = g_Pool.initialised && g_Pool.usedCount > 0 ? new (std::nothrow) Pool : nullptr;
    if ((n && (slots == nullptr || used == nullptr)) || (g_Pool.initialised && g_Pool.usedCount > 0 && !aside)) {
        DebugPrint("ERROR: no memory for %d animation node slots; the pool stays as it is\n", count);
        MemFreeAligned(slots);
        MemFree(used);
        delete aside;
        return false;
    }
    // The nodes stay where they are; only the block pointers change owner. Emptying g_Pool
    // afterwards leaves the old blocks with a single owner.
    if (aside) {
        DebugPrint(" %d AnimNodes are still alive: their pool is freed with the last of them\n", g_Pool.usedCount);
        *aside = g_Pool;
        aside->freeWhenEmpty = true;
        aside->next = g_SetAside;
        g_SetAside = aside;
        g_Pool = Pool{};
    } else if (g_Pool.initialised) {
        // No slot is taken here, so FreeAll frees straight away instead of deferring.
        FreeAll();
    }
    if (used) {
        memset(used, 0, n);
    }
    g_Pool.slots = slots;
    g_Pool.used = used;
    g_Pool.count = count;
    g_Pool.usedCount = 0;
    g_Pool.freeWhenEmpty = false;
    g_Pool.initialised = true;
    return true;
}

void* AnimNodePool::Alloc(int16_t* slotIndex) {
    // With flags 1, 0, 1 the scan takes slot 1 and returns the block start plus one kSlotSize. A
    // pool waiting for its deferred free still serves slots.
    for (int32_t i = 0; g_Pool.initialised && i < g_Pool.count; ++i) {
        if (g_Pool.used[i] == 0) {
            g_Pool.used[i] = 1;
            ++g_Pool.usedCount;
            if (slotIndex) {
                *slotIndex = static_cast<int16_t>(i);
            }
            return g_Pool.slots + static_cast<size_t>(i) * kSlotSize;
        }
    }
    DebugPrint(" No slots left\n");
    return nullptr;
}

void AnimNodePool::Release(const void* node, int32_t slotIndex) {
    if (Holds(g_Pool, node, slotIndex)) {
        if (!GiveBack(g_Pool, slotIndex)) {
            DebugPrint("ERROR: AnimNodePool::Release of slot %d, which is not taken\n", slotIndex);
        } else if (g_Pool.freeWhenEmpty && g_Pool.usedCount == 0) {
            FreeMemory();
        }
        return;
    }
    // p points at the link leading to the current pool, so an emptied pool can be unlinked without
    // tracking its predecessor.
    for (Pool** p = &g_SetAside; *p != nullptr; p = &(*p)->next) {
        Pool* pool = *p;
        if (!Holds(*pool, node, slotIndex)) {
            continue;
        }
        if (!GiveBack(*pool, slotIndex)) {
            DebugPrint("ERROR: AnimNodePool::Release of slot %d, which is not taken\n", slotIndex);
        } else if (pool->usedCount == 0) {
            *p = pool->next;
            FreeBlocks(*pool);
            delete pool;
        }
        return;
    }
    DebugPrint("ERROR: AnimNodePool::Release of slot %d, which no pool holds\n", slotIndex);
}

void AnimNodePool::FreeAll() {
    if (!g_Pool.initialised) {
        return;
    }
    // The pool stays initialised until Release empties it. Set-aside pools are not touched, as
    // they already go with their last node.
    if (g_Pool.usedCount > 0) {
        g_Pool.freeWhenEmpty = true;
        return;
    }
    FreeMemory();
}

StaticAnimNode* AnimNodePool::NewStatic() { return Build<StaticAnimNode>(); }
RatioAnimNode* AnimNodePool::NewRatio() { return Build<RatioAnimNode>(); }
SingleAnimNode* AnimNodePool::NewSingle() { return Build<SingleAnimNode>(); }
BlendAnimNode* AnimNodePool::NewBlend() { return Build<BlendAnimNode>(); }
SumAnimNode* AnimNodePool::NewSum() { return Build<SumAnimNode>(); }
TransitionAnimNode* AnimNodePool::NewTransition() { return Build<TransitionAnimNode>(); }

bool AnimNodePool::IsInitialised() { return g_Pool.initialised; }
int32_t AnimNodePool::GetSlotCount() { return g_Pool.count; }
// Counts the current pool only; nodes in set-aside pools are left out.
int32_t AnimNodePool::GetUsedCount() { return g_Pool.usedCount; }
bool AnimNodePool::IsFreeDeferred() { return g_Pool.freeWhenEmpty; }
uint32_t AnimNodePool::GetSlotSize() { return static_cast<uint32_t>(kSlotSize); }

int32_t AnimNodePool::GetSetAsideCount() {
    int32_t n = 0;
    for (const Pool* p = g_SetAside; p != nullptr; p = p->next) {
        ++n;
    }
    return n;
}
