/*
 * Keeps the block sets and the dynamic light pool in one function-local static, which the
 * functions other than Luminance work on. A set counts as taken while its owner is non-null:
 * AddBlockLights gathers an archive's light pointers and an x/z rectangle round them, and
 * RemoveBlockLights frees the array and blanks the set. Dynamic lights in use hang on a doubly
 * linked list behind a sentinel, so a walk starts at FirstDynamic and follows next until null.
 */
#include "world/movers/Lights.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "scene/T_INSTANCE.h"

#include <new>

namespace {

struct LightsState {
    Lights::BlockSet sets[Lights::BLOCK_SETS];
    DynamicLight pool[Lights::DYNAMIC];
    // Head of the list, not handed out. The front light's prev points here, so unlinking needs no
    // special case for the head.
    DynamicLight sentinel;
    int32_t used = 0;
};

LightsState& LightsData() {
    static LightsState s;
    return s;
}

} // namespace

namespace Lights {

// The weights are 0.3, 0.59 and 0.11, each divided by 255, so channels of 0..255 give 0..1: (255,
// 0, 0) gives 0.3 and white 1.0.
float Luminance(int32_t r, int32_t g, int32_t b) {
    return static_cast<float>(r) * 0.0011764706f + static_cast<float>(g) * 0.0023137254f +
           static_cast<float>(b) * 0.00043137255f;
}

void AddBlockLights(Archive* archive) {
    if (archive == nullptr) return;
    LightsState& s = LightsData();
    BlockSet* set = nullptr;
    for (BlockSet& b : s.sets) {
        if (b.owner == nullptr) {
            set = &b;
            break;
        }
    }
    if (set == nullptr) return;
    const int32_t count = archive->GetCountOfType(POINT_LIGHT_TYPE);
    if (count <= 0) return;
    set->lights = new (std::nothrow) T_INSTANCE*[static_cast<size_t>(count)];
    if (set->lights == nullptr) return;
    set->count = archive->GetAllOfType(reinterpret_cast<void**>(set->lights), count, POINT_LIGHT_TYPE);
    if (set->count <= 0) {
        // The owner is still null, so the set stays free. Blanking it drops the pointer just
        // freed, which Reset would otherwise delete again.
        delete[] set->lights;
        *set = BlockSet{};
        return;
    }
    set->owner = archive;
    for (int32_t i = 0; i < set->count; ++i) {
        Vec3 p{0.0f, 0.0f, 0.0f};
        set->lights[i]->GetWorldPosition(&p);
        float r = set->lights[i]->GetLightFalloffStart();
        // The first light sets the rectangle outright; growing the zeroed one would pull the world
        // origin into it.
        if (i == 0) {
            if (r > MAX_BLOCK_REACH) r = MAX_BLOCK_REACH;
            set->minX = p.x - r;
            set->maxX = p.x + r;
            set->minZ = p.z - r;
            set->maxZ = p.z + r;
            continue;
        }
        if (p.x - r < set->minX) set->minX = p.x - r;
        if (p.x + r > set->maxX) set->maxX = p.x + r;
        if (p.z - r < set->minZ) set->minZ = p.z - r;
        if (p.z + r > set->maxZ) set->maxZ = p.z + r;
    }
}

void RemoveBlockLights(Archive* archive) {
    if (archive == nullptr) return;
    for (BlockSet& b : LightsData().sets) {
        if (b.owner == archive) {
            // Just the pointer array belongs to the set; the instances are left alone.
            delete[] b.lights;
            b = BlockSet{};
            return;
        }
    }
}

DynamicLight* AllocDynamicLight() {
    LightsState& s = LightsData();
    if (s.used >= DYNAMIC) return nullptr;
    for (DynamicLight& l : s.pool) {
        if (l.kind != DynamicLight::FREE) continue;
        l = DynamicLight{};
        l.kind = DynamicLight::ALLOCATED;
        l.on = 0;
        l.prev = &s.sentinel;
        l.next = s.sentinel.next;
        if (l.next) l.next->prev = &l;
        s.sentinel.next = &l;
        ++s.used;
        return &l;
    }
    return nullptr;
}

void FreeDynamicLight(DynamicLight* light) {
    if (light == nullptr || light->kind == DynamicLight::FREE) return;
    if (light->prev) light->prev->next = light->next;
    if (light->next) light->next->prev = light->prev;
    light->next = light->prev = nullptr;
    light->kind = DynamicLight::FREE;
    light->on = 0;
    --LightsData().used;
}

int32_t GetDynamicCount() { return LightsData().used; }

// A pointer still held after this refers to a FREE entry, so freeing it does nothing until the
// pool hands that entry out again.
void Reset() {
    LightsState& s = LightsData();
    for (BlockSet& b : s.sets) {
        delete[] b.lights;
        b = BlockSet{};
    }
    for (DynamicLight& l : s.pool) l = DynamicLight{};
    s.sentinel = DynamicLight{};
    s.used = 0;
}

int32_t GetBlockLightCount(int32_t set) { return set >= 0 && set < BLOCK_SETS ? LightsData().sets[set].count : 0; }
const Archive* GetBlockSetOwner(int32_t set) { return set >= 0 && set < BLOCK_SETS ? LightsData().sets[set].owner : nullptr; }
void GetBlockSetBounds(int32_t set, float out[4]) {
    const BlockSet& b = GetBlockSet(set);
    out[0] = b.minX;
    out[1] = b.maxX;
    out[2] = b.minZ;
    out[3] = b.maxZ;
}
// A set index out of range falls back to set 0, while the count and owner getters answer 0 and
// null for it.
const BlockSet& GetBlockSet(int32_t set) { return LightsData().sets[set >= 0 && set < BLOCK_SETS ? set : 0]; }
DynamicLight* FirstDynamic() { return LightsData().sentinel.next; }

} // namespace Lights
