#pragma once
// The pickups that lie in the world while the player drives. GSCollectable is the base
// of every pickup: a positioned object with an optional model instance (lent by the
// collectable manager's pool of its archive), a pulsing scale, a pickup distance, a
// group of linked collectables (picking one up expires the others), a pickup sound and
// the name of the state that is told of the pickup. GSQuadDamagePickup also tells that
// state to start quad damage.
//
// The manager (GSCollectableManager) owns a collectable once it has been added and
// deletes it when it is finished, expired or removed.
//
// The pickup message "PICKUPCOLLECTABLE" carries the collectable's id as its value (a
// 64-bit address does not fit the message's value word): the receiver finds it with
// GSCollectableManager::FindById, or takes the pointer from the pickup callback.

#include "core/Object.h"
#include "sound/Sound.h"

#include <cstdint>

class Archive;
class SampleArchive;
class T_INSTANCE;

class GSCollectable : public PositionedObject {
public:
    GV_OBJECT_CLASS(GSCollectable, PositionedObject)

    static constexpr int32_t kStateNameBytes = 32;
    static constexpr float kPulseHigh = 1.2f;
    static constexpr float kPulseLow = 0.8f;

    GSCollectable() = default;
    GSCollectable(Archive* archive, T_INSTANCE* instance) : m_Archive(archive), m_Instance(instance) {}
    // Leaves its group (the neighbours are joined) and lets go of the pickup sound.
    ~GSCollectable() override;
    GSCollectable(const GSCollectable&) = delete;
    GSCollectable& operator=(const GSCollectable&) = delete;

    // The instance when the object is enabled and visible.
    bool Render() override;
    // The pulse, the model's placement and animation, the expiry by distance and the
    // attached object's placement.
    void Update() override;

    // --- What the manager calls. ---
    virtual void OnAdded() {}
    virtual bool IsFinished();
    // Picked up (disabled), the group's other members expired, the sound started and
    // the target state told. True: the pickup counts.
    virtual bool Pickup();
    virtual void OnRemoved() {}
    // Each step for a collectable carried by a mover.
    virtual void PerFrame() {}
    virtual void SetModel(Archive* archive, T_INSTANCE* instance);
    virtual void UpdatePulse(float dt);

    // The named instance of the archive as the model; false when it is not there.
    bool SetModelByName(Archive* archive, const char* name);
    // Binds the pickup sound to the sample (a previous one let go); whether it bound.
    bool SetPickupSound(SampleArchive* archive, const char* sample);
    // Appends the other collectable's group to this one's.
    void LinkGroup(GSCollectable* other);
    void Expire() { m_Expired = 1; }
    // Stores the squared distance to the truck; from the second measurement on, the
    // growth adds the change.
    void SetDistanceSq(float d);
    // Turns the collectable about the vertical axis to face the point.
    void FaceTowards(const Vec3& point);
    void SetTargetState(const char* name);

    Archive* GetArchive() const { return m_Archive; }
    T_INSTANCE* GetInstance() const { return m_Instance; }
    GSCollectable* GetGroupPrev() const { return m_GroupPrev; }
    GSCollectable* GetGroupNext() const { return m_GroupNext; }
    const char* GetTargetState() const { return m_TargetState; }
    Sound& GetPickupSound() { return m_PickupSound; }

    uint8_t m_PickedUp = 0;
    float m_PickupDistanceSq = 12.0f;
    uint8_t m_Expired = 0;
    float m_Scale = 1.0f;
    uint8_t m_Growing = 1;
    uint8_t m_PulseEnabled = 1;
    uint8_t m_FaceCamera = 1;
    float m_DistanceSq = -0.01f;
    float m_DistanceGrowth = 0.0f;
    float m_ExpiryGrowth = 2000.0f;
    uint8_t m_ExpireByDistance = 0;
    uint8_t m_PickupSoundValid = 0;
    uint8_t m_ProximityTracked = 1;
    class Mover* m_Mover = nullptr;
    class Event* m_CollisionEvent = nullptr;
    int32_t m_Id = -1;
    uint8_t m_Visible = 1;
    PositionedObject* m_Attached = nullptr;

protected:
    Archive* m_Archive = nullptr;
    T_INSTANCE* m_Instance = nullptr;
    GSCollectable* m_GroupPrev = nullptr;
    GSCollectable* m_GroupNext = nullptr;
    char m_TargetState[kStateNameBytes] = {};
    Sound m_PickupSound;
};

// A quad-damage power-up: its pickup also broadcasts "QUADDAMAGE" to the target state.
class GSQuadDamagePickup : public GSCollectable {
public:
    GV_OBJECT_CLASS(GSQuadDamagePickup, GSCollectable)

    using GSCollectable::GSCollectable;
    bool Pickup() override;
};
