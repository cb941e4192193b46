#pragma once
// The program-wide pool of equal slots from which the graph reader builds the five
// common animation nodes (static and ratio, single, blend, sum, transition): one
// 16-byte-aligned block of slots the size of the largest of them, a used flag per
// slot, the lowest free slot taken first. A pooled node's destructor gives its slot
// back. The world's animation manager sets the pool up with the world and frees it after.
//
// Freeing while slots are taken is deferred until the last is given back. Setting the
// pool up again while slots are taken makes the new pool beside the old one, which is
// set aside and freed with its last node: a node gives its slot back to the pool whose
// block holds it. Main thread only.

#include <cstdint>

class AnimNode;
class StaticAnimNode;
class RatioAnimNode;
class SingleAnimNode;
class BlendAnimNode;
class SumAnimNode;
class TransitionAnimNode;

class AnimNodePool {
public:
    // Logs the pooled classes' sizes, frees an earlier pool (or sets it aside while its
    // slots are taken), and makes `count` free slots. False (logged, nothing changes)
    // for a count outside 0..32767 or without memory.
    static bool Init(int32_t count);
    // The lowest free slot, flagged taken, its index in *slotIndex; null (" No slots
    // left") when none is free.
    static void* Alloc(int16_t* slotIndex);
    // Gives back the slot of the node built at `node`, to the pool whose block holds
    // it; completes a deferred free when it was that pool's last taken slot.
    static void Release(const void* node, int32_t slotIndex);
    // Frees the pool, or only marks it to be freed once no slot is taken.
    static void FreeAll();

    // Builders: a node constructed in a slot that records its index; null when no
    // slot is free.
    static StaticAnimNode* NewStatic();
    static RatioAnimNode* NewRatio();
    static SingleAnimNode* NewSingle();
    static BlendAnimNode* NewBlend();
    static SumAnimNode* NewSum();
    static TransitionAnimNode* NewTransition();

    static bool IsInitialised();
    static int32_t GetSlotCount();
    static int32_t GetUsedCount();
    static bool IsFreeDeferred();
    static uint32_t GetSlotSize();
    // Earlier pools still waiting for their last node.
    static int32_t GetSetAsideCount();
};
