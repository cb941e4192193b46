#pragma once
// GSPlayerTruck: the truck the player drives. Over GSTruck it has its own animation
// graph, the cab interior for the in-cab view, a throttle cap that grows with damage,
// the reverse warning, impacts that shake the camera and rock the truck and its trailer,
// a short screen flash after impacts, the engine's damage compensation and the brake
// share it hands to the trailer every step (before the next drive step, which uses and
// clears both), and the bull-bar upgrade.
//
// GSQuorbelPlayerTruck is the rival's truck when the player drives it: once the final
// mission enables it, its horn is a blast of 0.5 s (then 1.5 s of cooldown) whose push
// pulses shove traffic and loose objects ahead of it.

#include "actors/vehicles/GSTruck.h"
#include "actors/vehicles/InCabScene.h"
#include "core/Object.h"

#include <cstdint>

// The full-screen post filter off (the pause state calls it on each update).
void ClearScreenFilter();

class GSPlayerTruck : public GSTruck {
public:
    GV_OBJECT_CLASS(GSPlayerTruck, GSTruck)

    // The standard upgrades the truck looks at (by their text ids).
    static constexpr int32_t UPGRADE_BULLBARS = 0x11B;
    static constexpr int32_t UPGRADE_ENGINE_ASSIST = 0x1A2;
    static constexpr int32_t UPGRADE_TRAILER_BRAKES = 0x11F;
    static constexpr float IMPACT_TORQUE = 2000000.0f;

    GSPlayerTruck();
    ~GSPlayerTruck() override;

    // The object as a player truck when it is one, else null.
    static GSPlayerTruck* Cast(Object* object) { return ObjectCast<GSPlayerTruck>(object); }

    // ---- Slots -------------------------------------------------------------------------
    bool Render() override;
    void Reset() override;
    void Update() override;
    // The base sections, then "GSPLAYERTRUCK" { INCAB {...} ANIMATOR {...} EXH }; the
    // bull bars after it.
    void ReadScript(ScriptReader& reader) override;
    void UpdateAnimation() override;
    void UpdateLandCell() override;
    void UpdateInstanceMatrix() override;

    // ---- Operations ----------------------------------------------------------------------
    void ToggleCabView();
    bool IsCabViewOn() const { return inCabView; }
    // How often the view was switched (the cameras' bookkeeping).
    int32_t GetCabToggles() const { return m_CabToggles; }
    // The cab interiors the truck has (1 with an "INCAB" scope).
    int32_t GetCabInteriorCount() const { return m_CabInteriors; }
    void SetCabInteriorCount(int32_t count) { m_CabInteriors = count; }
    // Halves the damage scale once when the bull bars are owned; shows or hides them.
    void ApplyBullBars();
    // An impact at a world point along a direction; with `shake` the camera shakes and
    // the next update rocks the truck by the side that was hit.
    void RegisterImpact(const Vec3& point, const Vec3& direction, float duration, bool shake);
    // Asks the set-up's animation set "<base>ANIMS.veh" from "<base>_ANM" (base: the
    // vehicle file's name without its last four characters).
    void LoadAnimations(const char* vehicleFile);
    bool GetTrailerChassisPosition(Vec3* out) const;
    // The player's trailer chassis and the brake share it is handed each step.
    void SetTrailerChassis(Object* chassis) { trailerChassisRef.Set(chassis); }
    void SetTrailerBrakeShare(float share) { trailerBrakeShare = share; }
    // The game's hand-over to a new trailer: the link to its trailer chassis (none for a
    // null trailer or one without that chassis) and the brake share, 1 with the trailer
    // brakes upgrade owned and 0 without.
    void LinkTrailer(VehicleMover* trailer);
    void StartFlash() { flashStart = true; }
    // How hard the truck swings: its acceleration over the last step in its own axes (x
    // sideways, y forward, z up); false, and `out` untouched, without a physics body.
    bool GetSwayReading(Vec3* out) const;

    // ---- Fields ------------------------------------------------------------------------------
    float engineAssistBase = 0.6f;
    InCabScene cabScene;
    bool inCabView = false;
    bool hasCab = false;
    AnimGraph animGraph;
    float impactTimer = 0.0f;
    Vec3 impactPoint{0.0f, 0.0f, 0.0f};
    Vec3 impactDirection{0.0f, 0.0f, 0.0f};
    float impactTorque = 0.0f;
    ObjectRef trailerChassisRef;
    float trailerBrakeShare = 0.0f;
    bool bullBarsApplied = false;
    bool flashStart = false;
    float flashTimer = 0.0f;
    // The sway reading and the velocity it was measured from (none until a step has run).
    Vec3 swayReading{0.0f, 0.0f, 0.0f};
    Vec3 swayVelocity{0.0f, 0.0f, 0.0f};
    bool swayMeasured = false;

protected:
    // The trailer joined to the truck, or null.
    VehicleMover* JoinedTrailer() const;

private:
    int32_t m_CabToggles = 0;
    int32_t m_CabInteriors = 0;
};

class GSQuorbelPlayerTruck : public GSPlayerTruck {
public:
    GV_OBJECT_CLASS(GSQuorbelPlayerTruck, GSPlayerTruck)

    static constexpr float BLAST_SECONDS = 0.5f;
    static constexpr float COOLDOWN_SECONDS = 1.5f;
    static constexpr float PULSE_RANGE = 50.0f;
    // Below this horizontal distance a target is too close for a direction: no push.
    static constexpr float MIN_PUSH_DISTANCE = 0.01f;
    static constexpr int32_t WAKE_LIMIT = 60;

    GSQuorbelPlayerTruck();

    // The blast horn once enabled; an ordinary horn before.
    bool CanSoundHorn(float value) override;
    // One push pulse on the traffic and the loose objects ahead.
    void PushPulse();

    float blastTimer = 0.01f;
    bool blastEnabled = false;
    bool blastReady = true;
    float lastBlastTime = 0.0f;
};
