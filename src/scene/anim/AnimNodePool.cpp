#include "scene/anim/AnimNodePool.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "scene/anim/AnimMixers.h"
#include "scene/anim/AnimNode.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kSlotSize = (std::max({sizeof(StaticAnimNode), sizeof(RatioAnimNode), sizeof(SingleAnimNode),
                                        sizeof(BlendAnimNode), sizeof(SumAnimNode), sizeof(TransitionAnimNode)}) +
                              15) &
                             ~static_cast<size_t>(15);
// Slot indices are 16-bit in the nodes.
constexpr int32_t kMaxSlots = 32767;

struct Pool {
    uint8_t* slots = nullptr;
    uint8_t* used = nullptr;
    int32_t count = 0;
    int32_t usedCount = 0;
    bool initialised = false;
    bool freeWhenEmpty = false;
};
Pool g_Pool;

void FreeMemory() {
    DebugPrint(" Freeing up the AnimNode Memory\n");
    MemFreeAligned(g_Pool.slots);
    MemFree(g_Pool.used);
    g_Pool = Pool{};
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
    if (g_Pool.initialised && g_Pool.usedCount > 0) {
        DebugPrint("ERROR: AnimNodePool::Init while %d nodes are alive; the pool stays as it is\n",
                   g_Pool.usedCount);
        return false;
    }
    if (count < 0 || count > kMaxSlots) {
        DebugPrint("ERROR: AnimNodePool::Init with %d slots (0 to %d)\n", count, kMaxSlots);
        return false;
    }
    if (g_Pool.initialised) {
        FreeAll();
    }
    const size_t n = static_cast<size_t>(count);
    uint8_t* slots = n ? static_cast<uint8_t*>(MemAllocAligned(n * kSlotSize, 16)) : nullptr;
    uint8_t* used = n ? static_cast<uint8_t*>(MemAlloc(n)) : nullptr;
    if (n && (slots == nullptr || used == nullptr)) {
        DebugPrint("ERROR: no memory for %d animation node slots\n", count);
        MemFreeAligned(slots);
        MemFree(used);
        return false;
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

void AnimNodePool::Release(int32_t slotIndex) {
    if (!g_Pool.initialised || slotIndex < 0 || slotIndex >= g_Pool.count || g_Pool.used[slotIndex] == 0) {
        DebugPrint("ERROR: AnimNodePool::Release of slot %d, which is not taken\n", slotIndex);
        return;
    }
    g_Pool.used[slotIndex] = 0;
    --g_Pool.usedCount;
    if (g_Pool.freeWhenEmpty && g_Pool.usedCount == 0) {
        FreeMemory();
    }
}

void AnimNodePool::FreeAll() {
    if (!g_Pool.initialised) {
        return;
    }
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
int32_t AnimNodePool::GetUsedCount() { return g_Pool.usedCount; }
bool AnimNodePool::IsFreeDeferred() { return g_Pool.freeWhenEmpty; }
uint32_t AnimNodePool::GetSlotSize() { return static_cast<uint32_t>(kSlotSize); }

void AnimationManager::Init(int32_t slotCount) {
    Shutdown();
    if (slotCount > 0) {
        AnimNodePool::Init(slotCount);
    }
}

void AnimationManager::Shutdown() { AnimNodePool::FreeAll(); }
