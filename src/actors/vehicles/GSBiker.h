#pragma once
// GSBiker: the motorbike of the biker gangs (level keyword "BIKE"). It rides as traffic
// under the default brain until its gang starts an attack; then it rides under the
// biker brain up beside the player's trailer, on the side its place in the gang gives,
// so that its rider can leap across. Its handlebars follow the steering. When its health
// runs out it explodes once: a blast pushes the movers near it (never the player's truck
// or trailer), fire and smoke show, and the gang's riders are thrown off.

#include "actors/vehicles/GSVehicle.h"

#include <cstdint>

class GSBiker;
class GSBikerBrain;

// What a bike needs of its gang (the gameplay's biker state).
class BikeGang {
public:
    // Whether the gang takes a bike that has just been spawned.
    virtual bool TakeBike(GSBiker* bike) = 0;
    // Whether the gang lets an unspawned bike go.
    virtual bool ReleaseBike(GSBiker* bike) = 0;
    virtual void DismountRiders(GSBiker* bike) = 0;

protected:
    ~BikeGang() = default;
};

class GSBiker : public GSVehicle {
public:
    GV_OBJECT_CLASS(GSBiker, GSVehicle)

    static constexpr float SIDE_OFFSET = 1.5f;
    static constexpr float HANDLEBAR_STEP = 0.5f;
    // Its map icon: the 12 x 12 traffic icon.
    static constexpr int32_t kMapIconKind = 2;

    GSBiker();

    void Reset() override;
    void Update() override;
    // The vehicle sections, then "GSBIKER" { } (no keywords).
    void ReadScript(ScriptReader& reader) override;
    float TakeDamage(Event* event, Mover* other, float amount, const Vec3& localPoint) override;
    void ResetDamage() override;
    void RandomisePerformance() override;
    void ApplySpeedLimit() override;

    void StartChase(int32_t index);
    void EndChase();
    bool IsAlongsideTarget();
    static Vec3 ChaseOffset(int32_t index);
    GSBikerBrain* ChaseBrain() const;
    void Explode();
    void Blast();

    GSParticleEmitter fireEmitter;
    GSParticleEmitter smokeEmitter;
    bool onPatrol = true;
    BikeGang* gangState = nullptr;
    T_INSTANCE* handlebars = nullptr;
    bool exploded = false;
};
