#pragma once
// The world's per-step message board. Whatever the physics step or the world update
// reports to the gameplay code (collisions, smashes, trigger crossings, footsteps,
// destroyed movers, land blocks switched on or off) is an event object built in place in
// a bump arena and queued (256 a step at most); the gameplay code finds them with filter
// objects of the same class during the step, and the end of the step destroys them all
// and rewinds the arena (unless the game is paused).
//
// Posting is refused while the suppression timer is zero or positive: Init sets it to 0
// and the first EndFrame takes it below 0, so nothing posts before the first step ends.
// An event that would pass the arena's end is refused like one that finds the queue
// full. The arena holds as many events of each kind as the capacity in bytes would hold
// of the events' 32-bit records.

#include "core/Maths.h"
#include "core/Object.h"

#include <cstdint>
#include <new>
#include <utility>

class Archive;
class Mover;
class RigidBody;
class SmashableUserData;
class T_INSTANCE;

// The base of the events: an object with a weak reference to its subject.
class Event : public Object {
public:
    GV_OBJECT_CLASS(Event, Object)
    explicit Event(Object* subject) : m_Subject(subject) {}
    Object* GetSubject() const { return m_Subject.Get(); }

    ObjectRef m_Subject;
};

// A collision of a mover with another mover or with an object (never posted itself).
class CollisionEvent : public Event {
public:
    GV_OBJECT_CLASS(CollisionEvent, Event)
    CollisionEvent(Mover* first, Mover* second, float impact, float slide, const Vec3& position,
                   const Vec3& velocity, const Vec3& direction, int32_t kind);
    Mover* GetFirst() const;
    Mover* GetSecond() const;

    ObjectRef m_Second;
    float m_Impact;
    float m_Slide;
    float m_DamageFirst = 0.0f;
    float m_DamageSecond = 0.0f;
    Vec3 m_Position;
    Vec3 m_Velocity;  // the movers' relative velocity, or the mover's own
    Vec3 m_Direction; // minus the contact normal (mover pairs), zero (objects)
    int32_t m_MaterialKey = -1;
    int32_t m_SecondKey = -1;
    float m_DamageScale = 0.0f;
    int32_t m_Kind;   // 1 mover and mover, 0 mover and object
    int32_t m_SearchIndex = 0;
    uint8_t m_Damageable;
};

class MoverCollisionEvent : public CollisionEvent {
public:
    GV_OBJECT_CLASS(MoverCollisionEvent, CollisionEvent)
    MoverCollisionEvent(Mover* a, Mover* b, float impact, float slide, const Vec3& position,
                        const Vec3& relativeVelocity, const Vec3& direction);
    // A filter: either mover may be null (any); the pair matches in either order.
    static MoverCollisionEvent InitFilter(Mover* a, Mover* b);
    // Damage to both movers and, unless both hit timers run, the collision sound.
    void ApplyImpact();

    uint8_t m_SoundAllowed; // 0 when both movers' hit timers are running
};

class ObjectCollisionEvent : public CollisionEvent {
public:
    GV_OBJECT_CLASS(ObjectCollisionEvent, CollisionEvent)
    // materialKey: the other body's physics material; secondKey: the poster's code.
    ObjectCollisionEvent(Mover* mover, float impact, float slide, const Vec3& position, const Vec3& velocity,
                         int32_t materialKey, int32_t secondKey, float damageScale, const Vec3& direction);
    // A filter: mover null = any, material key -1 = any (the second key is not compared).
    static ObjectCollisionEvent InitFilter(Mover* mover, int32_t materialKey, int32_t secondKey);
    // Damage to the mover and the impact sound.
    void PlayImpactSound();
};

class SmashEvent : public Event {
public:
    GV_OBJECT_CLASS(SmashEvent, Event)
    SmashEvent(Object* striker, void* smashable, float impact, const Vec3& position, const Vec3& velocity,
               const float extra[3], int32_t codeA, int32_t codeB);

    // What the struck smashable names (null or 0 without one): the instance that breaks
    // (its group), the archive that owns it, its smashable type and its bonus byte (the
    // first of the two bytes of its body's stored user word).
    SmashableUserData* GetSmashable() const;
    T_INSTANCE* GetInstance() const;
    Archive* GetArchive() const;
    int32_t GetKind() const;
    uint8_t GetBonus() const;

    void* m_Smashable;
    float m_Impact;
    float m_ImpactAgain;
    Vec3 m_Position;
    Vec3 m_Velocity;
    float m_Extra[3];
    int32_t m_Codes[2];
    int32_t m_Value = 0;
    int32_t m_SearchIndex = 0;
    // The rigid-body world's physics material of the body struck (-1: not known).
    int32_t m_BodyMaterial = -1;
};

class TriggerEvent : public Event {
public:
    GV_OBJECT_CLASS(TriggerEvent, Event)
    TriggerEvent(Mover* mover, Object* trigger, int32_t triggerId, int32_t triggerIndex, int32_t side);
    // A filter: mover null, id -1, index -1 and side 0 match anything.
    static TriggerEvent InitFilter(Mover* mover, int32_t triggerId, int32_t triggerIndex, int32_t side);

    ObjectRef m_Trigger;
    int32_t m_TriggerId;
    int32_t m_TriggerIndex;
    int32_t m_Side;
};

class FootstepEvent : public Event {
public:
    GV_OBJECT_CLASS(FootstepEvent, Event)
    FootstepEvent(Object* character, const Vec3& position, uint8_t touchDown, int32_t groundMaterial)
        : Event(character), m_Position(position), m_TouchDown(touchDown), m_GroundMaterial(groundMaterial) {}

    Vec3 m_Position;
    uint8_t m_TouchDown;
    int32_t m_GroundMaterial;
};

class MoverDestroyedEvent : public Event {
public:
    GV_OBJECT_CLASS(MoverDestroyedEvent, Event)
    // Also the filter (null: any mover).
    explicit MoverDestroyedEvent(Mover* mover);
};

class LandBlockEvent : public Object {
public:
    GV_OBJECT_CLASS(LandBlockEvent, Object)
    enum : int32_t { ACTIVATED = 0, DEACTIVATED = 3 };
    LandBlockEvent(int16_t block, int32_t what) : m_Block(block), m_What(what) {}

    int32_t m_Block;
    int32_t m_What;
};

// An impact on a body of the program's own rigid-body world: the body, the contact
// point, the impact's direction and its impulse. The game builds it only as a search
// filter (the event pass plays the impact sound of each one found); nothing in the game
// posts one.
class RigidBodyHitEvent : public Event {
public:
    GV_OBJECT_CLASS(RigidBodyHitEvent, Event)
    RigidBodyHitEvent() : Event(nullptr) {}
    RigidBodyHitEvent(RigidBody* body, const Vec3& position, const Vec3& vector, float impulse)
        : Event(nullptr), m_Body(body), m_Position(position), m_Vector(vector), m_Impulse(impulse) {}
    RigidBody* m_Body = nullptr;
    Vec3 m_Position{};
    Vec3 m_Vector{};
    float m_Impulse = 0.0f;
    int32_t m_SearchIndex = 0;
};

namespace Events {
constexpr int32_t QUEUE_SIZE = 256;
// The block beyond the capacity, so that an event begun at or before the end stays inside.
constexpr int32_t ARENA_SLACK = 196;

// Allocates the arena for `capacity` bytes of 32-bit records (see above); the timer is 0.
// False (logged) when the heap refuses.
bool Init(int32_t capacity);
// Flushes and logs "Events::ResetAll".
void ResetAll();
// Flushes and frees the arena.
void Shutdown();
// Destroys every queued event, empties the queue and rewinds the arena; the count.
int32_t Flush();
// Lowers the suppression timer by `step` while it is zero or positive, then flushes
// unless the game is paused.
void EndFrame(float step);
// Where the next event is built; null without an arena.
void* GetTop();
// Queues an event built at the top; null (the event destroyed) when it is null, posting
// is suppressed, the queue is full (logged) or it passes the arena's end (logged).
Object* Post(Object* event);
// Builds a T at the top and posts it: the posted event or null.
template <class T, class... Args> T* Build(Args&&... args) {
    void* top = GetTop();
    if (top == nullptr) return nullptr;
    return static_cast<T*>(Post(new (top) T(std::forward<Args>(args)...)));
}
int32_t GetCount();
Object* GetQueued(int32_t index);
float GetSuppressionTimer();
// The arena's byte capacity and slack as allocated.
int32_t GetArenaCapacity();

void ResetSearch();
MoverCollisionEvent* FindNextMoverCollision(MoverCollisionEvent& filter);
ObjectCollisionEvent* FindNextObjectCollision(ObjectCollisionEvent& filter);
SmashEvent* FindNextSmash(SmashEvent& filter);
RigidBodyHitEvent* FindNextRigidBodyHit(RigidBodyHitEvent& filter);
// These continue the shared index.
TriggerEvent* FindNextTrigger(const TriggerEvent& filter);
MoverDestroyedEvent* FindNextMoverDestroyed(const MoverDestroyedEvent& filter);
LandBlockEvent* FindNextLandBlock();
} // namespace Events
