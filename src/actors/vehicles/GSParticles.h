#pragma once
// What the vehicles use of the in-game particle system: a live particle instance, the
// weak link a vehicle keeps to one, and the particle manager's four calls (register and
// unregister a vehicle, find a definition by name, start an emitter's instance).
//
// The particle system itself is the in-game state's; it installs its manager with
// GSParticleManager::SetInstance. While none is installed every call is skipped: the
// first skipped call logs once, definitions are not found (-1) and no instance starts.

#include "core/Maths.h"
#include "core/Object.h"

#include <cstdint>

class GSParticleEmitter;
class VehicleMover;

// One live effect of the particle pool. The pool may take it back at any time: holders
// keep a GSParticleInstanceRef, which is cleared when the instance goes.
class GSParticleInstance : public Object {
public:
    GV_OBJECT_CLASS(GSParticleInstance, Object)

    // The definition the instance shows.
    virtual int32_t GetDefinition() const = 0;
    // 0..1 (clamped by the instance).
    virtual void SetStrength(float strength) = 0;
    virtual float GetStrength() const = 0;
    // The instance's time; `rescaleRate` false keeps the emission rate as it is.
    virtual void SetTime(float seconds, bool rescaleRate) = 0;
    virtual void SetOffsetPosition(const Vec3& offset) = 0;
    virtual void ScaleRate(float factor) = 0;
    // Starts the effect again at a point with a basis (three rows) and the flags.
    virtual void Spawn(const Vec3& point, const Vec3 basis[3], uint32_t flags) = 0;
    // Tells the instance's emitter to keep emitting.
    virtual void Continue() = 0;
    // The world placement of the instance's scene node: orientation rows and position.
    virtual void SetPlacement(const Vec3 rows[3], const Vec3& position) = 0;
};

// The weak link to a live instance.
class GSParticleInstanceRef {
public:
    GSParticleInstance* Get() const { return static_cast<GSParticleInstance*>(m_Ref.Get()); }
    void Set(GSParticleInstance* instance) { m_Ref.Set(instance); }
    void Clear() { m_Ref.Set(nullptr); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    ObjectRef m_Ref;
};

class GSParticleManager {
public:
    virtual ~GSParticleManager() = default;

    // The installed manager, or null.
    static GSParticleManager* GetInstance() { return s_Instance; }
    static void SetInstance(GSParticleManager* manager) { s_Instance = manager; }

    // The calls the vehicles make; each is skipped (logged once) without a manager.
    static void RegisterVehicle(VehicleMover* vehicle);
    static void UnregisterVehicle(VehicleMover* vehicle);
    // The index of the named definition, -1 when there is none.
    static int32_t FindDefinition(const char* name);
    // Gives the emitter a live instance of its definition when it names one and holds
    // none.
    static void StartEmitter(GSParticleEmitter* emitter);

protected:
    virtual void DoRegisterVehicle(VehicleMover* vehicle) = 0;
    virtual void DoUnregisterVehicle(VehicleMover* vehicle) = 0;
    virtual int32_t DoFindDefinition(const char* name) = 0;
    virtual void DoStartEmitter(GSParticleEmitter* emitter) = 0;

private:
    static GSParticleManager* s_Instance;
};
