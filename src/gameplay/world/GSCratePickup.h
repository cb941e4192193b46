#pragma once
// Crates: collectables with a body. A world mover carries each one; the crate is thrown
// into the world with a launch velocity and spin, tumbles and bounces with an impact
// sound, and is picked up only when it touches the player's truck, never by proximity.
//
// GSMoverPickup is the mover-backed collectable: it adds its mover type to a mover
// manager when it is built, waits for a mover of that type to appear in the world,
// gives the mover a box the size of the crate's model, launches it and then follows it.
// States: 0 idle, 1 waiting for its mover, 2 launching, 3 flying (drawn and touchable),
// 4 picked up. GSCratePickup binds it to the mover type "Crate.mov"; the timed crate
// grows from 0.4 and lasts 4 s of game clock; the drop crate becomes solid to the truck
// after 0.5 s and expires when left far behind; the bomb crate hurts the truck; the
// cargo crate puts up to 5 units of a resource into the hold.
//
// A creator builds the crate, gives it its sounds, hands it to the collectable manager
// (a refused crate stays the creator's, which deletes it) and sets its matrix, launch
// velocity and spin before the manager's next update. The manager owns it from then on.
// A crate whose mover type could not be added expires as soon as it is handed over.

#include "gameplay/world/GSCollectable.h"
#include "sound/Sound3d.h"

#include <cstdint>

class Mover;
class MoverMgr;
class ResourceDef;
class SampleArchive;

class GSMoverPickup : public GSCollectable {
public:
    GV_OBJECT_CLASS(GSMoverPickup, GSCollectable)

    enum State : int32_t { IDLE = 0, WAITING = 1, LAUNCHING = 2, FLYING = 3, PICKED_UP = 4 };
    static constexpr float kImpactSoundStrength = 2.0f;

    // Adds a mover type for the script name to the manager (type id -1 without one, or
    // when the manager refuses it).
    GSMoverPickup(MoverMgr* manager, const char* moverTypeName);
    // The mover type released (when one was added) and the impact sound let go.
    ~GSMoverPickup() override;

    bool Render() override;
    void Update() override;
    void OnAdded() override;
    bool IsFinished() override;
    bool Pickup() override;
    void PerFrame() override;
    // An impact of the crate's mover: the impact sound above strength 2.0; whether it
    // started.
    virtual bool OnImpact(float strength);

    void SetLaunchVelocity(const Vec3& v) { m_LaunchVelocity = v; }
    void SetLaunchSpin(const Vec3& v) { m_LaunchSpin = v; }
    bool SetImpactSound(SampleArchive* archive, const char* name);
    Sound3d& GetImpactSound() { return m_ImpactSound; }

    int32_t GetState() const { return m_State; }
    int32_t GetMoverType() const { return m_MoverType; }
    // Tests and creators whose type is already known name it here.
    void SetMoverType(int32_t type) { m_MoverType = type; }
    float GetHalfDiagonalSq() const { return m_HalfDiagonalSq; }

    uint8_t m_ImpactSoundValid = 0;

protected:
    // The mover's box from the model's bounds, its launch, state 3.
    void BuildBody();
    // The touches of this step with the player's truck; true when one picked it up.
    bool CheckTouch();
    void CheckImpacts();
    // Starts the impact sound at the mover; whether it started.
    virtual bool PlayImpactSound();

    MoverMgr* m_Manager = nullptr;
    int32_t m_MoverType = -1;
    int32_t m_State = IDLE;
    Vec3 m_LaunchVelocity{0.0f, 0.0f, 0.0f};
    Vec3 m_LaunchSpin{0.0f, 0.0f, 0.0f};
    float m_HalfDiagonalSq = 0.0f;
    Sound3d m_ImpactSound;
};

// Puts a crate where a vehicle drops it: at the vehicle's named node, else 0.5 above the
// vehicle with its rotation.
void PlaceAtDropNode(GSMoverPickup* crate, const Mover* vehicle, const char* nodeName);

class GSCratePickup : public GSMoverPickup {
public:
    GV_OBJECT_CLASS(GSCratePickup, GSMoverPickup)
    static constexpr const char* kMoverType = "Crate.mov";
    explicit GSCratePickup(MoverMgr* manager);
};

class GSTimedCratePickup : public GSCratePickup {
public:
    GV_OBJECT_CLASS(GSTimedCratePickup, GSCratePickup)
    static constexpr float kLifetime = 4.0f;
    static constexpr float kStartScale = 0.4f;
    explicit GSTimedCratePickup(MoverMgr* manager);
    void OnAdded() override;
    void Update() override;
    void UpdatePulse(float dt) override;

    float m_Created;
};

class GSDropCratePickup : public GSCratePickup {
public:
    GV_OBJECT_CLASS(GSDropCratePickup, GSCratePickup)
    static constexpr float kExpiryGrowth = 10000.0f;
    // Without a manager: the in-game state's local mover manager.
    GSDropCratePickup();
    explicit GSDropCratePickup(MoverMgr* manager);
    void Update() override;

    float m_Age = 0.0f;
    float m_SolidAfter = 0.5f;
};

class GSBombCratePickup : public GSDropCratePickup {
public:
    GV_OBJECT_CLASS(GSBombCratePickup, GSDropCratePickup)
    static constexpr float kDamage = 8000.0f;
    using GSDropCratePickup::GSDropCratePickup;
    bool Pickup() override;
    // The two explosions that stand in for the hit on a truck that cannot take it.
    void Blast();
};

// The defined world resource with the name id a cargo crate holds (null when none).
ResourceDef* FindCrateResource(int32_t nameId);

class GSCargoCratePickup : public GSDropCratePickup {
public:
    GV_OBJECT_CLASS(GSCargoCratePickup, GSDropCratePickup)
    static constexpr int32_t kUnits = 5;
    static constexpr int32_t kFullHoldCash = 1000;
    GSCargoCratePickup();
    explicit GSCargoCratePickup(MoverMgr* manager);
    bool Pickup() override;
    int32_t GetResource() const { return m_Resource; }
    void SetResource(int32_t resource) { m_Resource = resource; }

private:
    int32_t m_Resource = -1;
};
