#pragma once
// GSTraffic: a road vehicle driven by the default brain (level keyword "TRAFFIC"). It
// may float a spinning beacon above itself, stops for five seconds when the player runs
// into it, and takes itself off the road when it has left its road or stalled: it stops,
// blinks from 20 s and is unspawned at 25 s of that sequence.
//
// GSRepairTruck ("GSREPAIRTRUCK") restores the player's truck once when it touches the
// truck or its trailer. GSExplosiveTruck has a header of its own.

#include "actors/vehicles/GSVehicle.h"
#include "states/gui/ValueTween.h"

#include <cstdint>

class GSTraffic : public GSVehicle {
public:
    GV_OBJECT_CLASS(GSTraffic, GSVehicle)

    static constexpr int32_t BEACON_NAME_SIZE = 32;
    static constexpr float STALL_LIMIT = 7.0f;
    static constexpr float DISABLE_TIME = 1.2f;
    static constexpr float BLINK_FROM = 20.0f;
    static constexpr float REMOVE_AT = 25.0f;
    static constexpr float HOLD_AFTER_HIT = 5.0f;
    static constexpr float ROAD_MARGIN = 4.0f;
    // The HUD map's 8 x 8 traffic icon, shown while the car is on the road.
    static constexpr int32_t kMapIconKind = 1;

    GSTraffic(bool defaultBrain, int32_t kind);
    ~GSTraffic() override;

    // ---- Slots -------------------------------------------------------------------------
    bool Render() override;
    void Think() override;
    void Update() override;
    // The base sections, then "GSTRAFFIC" { --- }.
    void ReadScript(ScriptReader& reader) override;
    float TakeDamage(Event* event, Mover* other, float amount, const Vec3& localPoint) override;
    // The spawner's unspawn hook (the damage-reset slot) and spawn hook: the car's map
    // icon is added on spawn and removed on unspawn.
    void ResetDamage() override;
    void RandomisePerformance() override;
    void ApplySpeedLimit() override;

    // ---- Operations ----------------------------------------------------------------------
    // At most 31 characters are kept (always terminated); empty: no beacon.
    void SetBeacon(const char* name);
    void HideBeacon(bool now);
    void ShowBeacon(bool now);
    bool IsDisabledByDamage() const { return stuckTime >= DISABLE_TIME || m_Health < 5.0f; }
    // Whether the car is on its road (its current path cursor's path is usable, has more
    // than two points, the cursor lies within the road's edges widened by 4 each side and
    // the brain drives that path).
    bool IsOnItsRoad();
    // The think's own step after the brain's: stuck off its road, recovered on it with
    // health to spare, else the stall clock of a car that stands where it should drive.
    void CheckRoadAndStall();
    // The removal at the end of the sequence: shown, disabled and taken off the road.
    virtual void Unspawn();

    // ---- Fields ------------------------------------------------------------------------------
    char beaconName[BEACON_NAME_SIZE] = "arrow";
    float holdTimer = -0.1f;
    bool stuck = false;
    float stuckTime = 0.0f;
    float stallTime = 0.0f;
    float startDelay = -1.0f;
    T_INSTANCE* beacon = nullptr;
    ValueTween beaconScale;
    float beaconAngle = 0.0f;
    // The brain may drive (cleared by a state that holds the car); the car's start flag.
    bool aiHold = false;
    bool started = false;
};

class GSRepairTruck : public GSTraffic {
public:
    GV_OBJECT_CLASS(GSRepairTruck, GSTraffic)

    GSRepairTruck();
    // The player's truck, or the truck towing the player's trailer, back to full health
    // on the first such touch.
    void RepairOnContact(Mover* other);

    bool used = false;
};
