// The event arena and queue, and the searches over the queue.

#include "world/Events.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "shell/GameClock.h"
#include "world/movers/Mover.h"

#include <algorithm>
#include <cstddef>

namespace {

// Events are built on this boundary in the arena.
constexpr size_t kAlign = alignof(std::max_align_t);

// Rounds a size up to the boundary so that the next event starts aligned: with a boundary of 16,
// 116 bytes take 128.
size_t Footprint(size_t size) { return (size + kAlign - 1) / kAlign * kAlign; }

// Each posted class with the size of its 32-bit record.
struct Record32 {
    // The size in this build, which sets the room an event really takes.
    size_t native;
    // The size in which Init's `capacity` is counted.
    size_t bytes32;
};
// Init derives both the arena's size and its slack from these rows, so a newly posted class needs
// its row here.
const Record32 kRecords[] = {
    {sizeof(MoverCollisionEvent), 116}, {sizeof(ObjectCollisionEvent), 116}, {sizeof(SmashEvent), 92},
    {sizeof(TriggerEvent), 52},         {sizeof(FootstepEvent), 48},         {sizeof(MoverDestroyedEvent), 28},
    {sizeof(LandBlockEvent), 24},
};

// The least slack that lets any listed event be built at the very end of the arena.
size_t LargestEvent() {
    size_t largest = 0;
    for (const Record32& r : kRecords) largest = std::max(largest, Footprint(r.native));
    return largest;
}

// The arena is one block filled from the bottom: `top` is where the next event is built, and the
// queue points at the accepted ones in posting order.
struct State {
    // Owned: Init allocates it and Shutdown frees it.
    unsigned char* block = nullptr;
    unsigned char* top = nullptr;
    // The limit Post enforces; the slack lies beyond it.
    unsigned char* end = nullptr;
    int32_t capacity = 0;
    Object* queue[Events::QUEUE_SIZE] = {};
    int32_t count = 0;
    // The cursor shared by the trigger, mover destroyed and land block searches; the other
    // searches keep theirs in the filter.
    int32_t sharedIndex = 0;
    // Post accepts events only while this is below zero.
    float timer = 0.0f;
};
State g_Events;

unsigned char* Start() { return g_Events.block; }

// The next queued event of class T from `index` on that `match` accepts; the index moves
// past it.
template <class T, class Match> T* FindNext(int32_t* index, Match match) {
    // Events of other classes are passed over. When nothing matches, the index stays put, so a
    // later call looks again from the same place and can find events posted since. A Flush does
    // not rewind it: a filter kept across one would miss new events at lower positions.
    for (int32_t i = std::max(*index, 0); i < g_Events.count; ++i) {
        T* event = ObjectCast<T>(g_Events.queue[i]);
        if (event && match(*event)) {
            *index = i + 1;
            return event;
        }
    }
    return nullptr;
}

bool Either(const Object* filter, const Object* value) { return filter == nullptr || filter == value; }

} // namespace

namespace Events {

// A second call destroys the queued events and frees the old arena first, so pointers into it die.
bool Init(int32_t capacity) {
    Shutdown();
    // As many events of each kind as `capacity` bytes of their 32-bit records hold.
    size_t bytes = 0;
    const size_t c = capacity > 0 ? static_cast<size_t>(capacity) : 0u;
    // A capacity of 1200 holds ten whole records of 116 bytes, so room is made for ten of that
    // class at its native footprint; the class needing the most room decides.
    for (const Record32& r : kRecords) bytes = std::max(bytes, c / r.bytes32 * Footprint(r.native));
    // An event is built at `top` before Post can test it, so even with `top` at `end` a whole
    // event must fit inside the block.
    const size_t slack = std::max(static_cast<size_t>(ARENA_SLACK), LargestEvent());
    g_Events.block = static_cast<unsigned char*>(MemAlloc(bytes + slack));
    // Shutdown has already cleared the pointers, so after a failure GetTop returns null.
    if (g_Events.block == nullptr) {
        DebugPrint("ERROR: Events::Init: no arena of %zu bytes\n", bytes + slack);
        return false;
    }
    g_Events.top = Start();
    g_Events.end = g_Events.block + bytes;
    g_Events.capacity = static_cast<int32_t>(bytes);
    // Zero is not yet below zero: events are refused until EndFrame has taken off a first positive
    // step.
    g_Events.timer = 0.0f;
    DebugPrint("Events::Init: an arena of %zu bytes for %d bytes of events\n", bytes, capacity);
    return true;
}

// Destroys the queued events and reuses their memory, so a pointer got from a search or from Post
// must not be kept past this call.
int32_t Flush() {
    const int32_t count = g_Events.count;
    for (int32_t i = 0; i < count; ++i) {
        // The destructor is called by hand because the events live in the arena and have no
        // allocation of their own to free.
        if (g_Events.queue[i]) g_Events.queue[i]->~Object();
        g_Events.queue[i] = nullptr;
    }
    g_Events.count = 0;
    g_Events.top = Start();
    return count;
}

void ResetAll() {
    Flush();
    DebugPrint("Events::ResetAll\n");
}

// The events go before the block that holds them. A repeated call finds an empty queue and a null
// block and does nothing more.
void Shutdown() {
    Flush();
    if (g_Events.block) MemFree(g_Events.block);
    g_Events.block = g_Events.top = g_Events.end = nullptr;
    g_Events.capacity = 0;
}

// The timer stops falling once it is negative. While the game is paused the queue is kept, so the
// same events can be found again on the next frame.
void EndFrame(float step) {
    if (g_Events.timer >= 0.0f) g_Events.timer -= step;
    if (!g_GamePaused) Flush();
}

void* GetTop() { return g_Events.top; }

// The event must have been built at GetTop. Post takes it over: on refusal it is destroyed in
// place and null returned, and as `top` has not moved, the next event reuses the spot. Callers
// must go on with the returned pointer, not their own.
Object* Post(Object* event) {
    if (event == nullptr) return nullptr;
    unsigned char* at = reinterpret_cast<unsigned char*>(event);
    const size_t size = event->GetSize();
    if (g_Events.top == nullptr || at + size > g_Events.end) {
        DebugPrint("WARNING: Events: the event arena is full; the event is dropped\n");
        event->~Object();
        return nullptr;
    }
    // Only acceptance moves `top`, by the rounded size, which keeps the next event aligned.
    if (g_Events.timer < 0.0f && g_Events.count < QUEUE_SIZE) {
        g_Events.top = at + Footprint(size);
        g_Events.queue[g_Events.count++] = event;
        return event;
    }
    // A refusal by the timer alone is silent; only a full queue is reported.
    if (g_Events.count >= QUEUE_SIZE) DebugPrint("too many events this frame\n");
    event->~Object();
    return nullptr;
}

int32_t GetCount() { return g_Events.count; }

Object* GetQueued(int32_t index) { return index >= 0 && index < g_Events.count ? g_Events.queue[index] : nullptr; }

float GetSuppressionTimer() { return g_Events.timer; }

int32_t GetArenaCapacity() { return g_Events.capacity; }

// Needed before each new pass of a search that uses the shared cursor, since neither a finished
// search nor Flush sets it back. Two such searches must not be interleaved, as each would skip
// events the other passed.
void ResetSearch() { g_Events.sharedIndex = 0; }

// The order of the movers does not matter: a filter for A and B also finds an event of B and A,
// and A with null finds every collision A is in.
MoverCollisionEvent* FindNextMoverCollision(MoverCollisionEvent& filter) {
    const Object* a = filter.GetSubject();
    const Object* b = filter.m_Second.Get();
    return FindNext<MoverCollisionEvent>(&filter.m_SearchIndex, [a, b](const MoverCollisionEvent& e) {
        const Object* ea = e.GetSubject();
        const Object* eb = e.m_Second.Get();
        return (Either(a, ea) && Either(b, eb)) || (Either(a, eb) && Either(b, ea));
    });
}

ObjectCollisionEvent* FindNextObjectCollision(ObjectCollisionEvent& filter) {
    return FindNext<ObjectCollisionEvent>(&filter.m_SearchIndex, [&filter](const ObjectCollisionEvent& e) {
        return Either(filter.GetSubject(), e.GetSubject()) &&
               (filter.m_MaterialKey == -1 || filter.m_MaterialKey == e.m_MaterialKey);
    });
}

// Every smash event matches; the filter only carries the search index.
SmashEvent* FindNextSmash(SmashEvent& filter) {
    return FindNext<SmashEvent>(&filter.m_SearchIndex, [](const SmashEvent&) { return true; });
}

RigidBodyHitEvent* FindNextRigidBodyHit(RigidBodyHitEvent& filter) {
    return FindNext<RigidBodyHitEvent>(&filter.m_SearchIndex, [](const RigidBodyHitEvent&) { return true; });
}

// The filter is const and holds no position, so the shared cursor is used.
TriggerEvent* FindNextTrigger(const TriggerEvent& filter) {
    return FindNext<TriggerEvent>(&g_Events.sharedIndex, [&filter](const TriggerEvent& e) {
        return Either(filter.GetSubject(), e.GetSubject()) &&
               (filter.m_TriggerId == -1 || filter.m_TriggerId == e.m_TriggerId) &&
               (filter.m_TriggerIndex == -1 || filter.m_TriggerIndex == e.m_TriggerIndex) &&
               (filter.m_Side == 0 || filter.m_Side == e.m_Side);
    });
}

MoverDestroyedEvent* FindNextMoverDestroyed(const MoverDestroyedEvent& filter) {
    return FindNext<MoverDestroyedEvent>(&g_Events.sharedIndex, [&filter](const MoverDestroyedEvent& e) {
        return Either(filter.GetSubject(), e.GetSubject());
    });
}

LandBlockEvent* FindNextLandBlock() {
    return FindNext<LandBlockEvent>(&g_Events.sharedIndex, [](const LandBlockEvent&) { return true; });
}

} // namespace Events
