#pragma once
// GSVehicle: the game's layer over VehicleMover and the base of every vehicle a level
// keyword makes (bar the plain "GENERIC" one). It adds an optional default brain, its
// own shadow or the vehicle's extra shadow pass, the "GSVEHICLE" script section, the
// crash-bonus flag with its cooldown, counted control locks that hold a player-driven
// vehicle on full brake, a one-step throttle cut, the player's horn and turbo buttons, a
// torque that fades out over a given time, the driving line a spawned vehicle keeps, and
// the particle records of its wheel effects, exhaust and damaged-engine smoke.
//
// Each subclass reads its own script section after its base's: a name word, "{", its
// keywords, "}". A section that is missing where the vehicle's entry closes ("}") is
// taken as absent, so that the entry's own close is left for the entry's reader.
//
// Main thread only.

#include "actors/vehicles/GSParticleEmitter.h"
#include "vehicle/VehicleMover.h"

#include <cstdint>

class T_INSTANCE;

class GSVehicle : public VehicleMover {
public:
    GV_OBJECT_CLASS(GSVehicle, VehicleMover)

    static constexpr int32_t WHEEL_GROUPS = 6;
    // The game's buttons the vehicle reads of player 1's controller.
    static constexpr int32_t BUTTON_HORN = 12;
    static constexpr int32_t BUTTON_TURBO = 17;
    // The world's damage factor that ApplyDamage scales by.
    static float s_DamageFactor;
    // Shows (true) or hides the HUD's driving panel and its map; installed by the HUD,
    // null without one.
    static void (*s_ShowDrivingHud)(bool shown);

    // `kind` is the chassis kind (2 truck, 3 trailer, 0 a car...).
    GSVehicle(bool ownShadow, bool defaultBrain, int32_t kind);
    ~GSVehicle() override;

    // ---- Slots -------------------------------------------------------------------------
    bool Render() override;
    void Reset() override;
    void Update() override;
    // The vehicle scopes, then the "GSVEHICLE" section.
    void ReadScript(ScriptReader& reader) override;
    void ResetDamage() override;
    float ChooseSideOffset(LandPath* path, float distance, int16_t direction, int32_t* lane) override;
    void SetControlMode(int32_t mode) override;
    void FilterControls(float& reverse, float& steerLeft, float& steerRight, bool& gearUp, bool& gearDown) override;
    // One wheel's ground effect (the vehicle's ground-effect step calls it).
    void UpdateEffects(const Vec3& point, const Vec3& direction, float strength, const PhysicsParticle* effect,
                       int32_t axle, int32_t side) override;
    virtual bool CanSoundHorn(float value);
    // The wheel records follow the vehicle, then the engine smoke (not in control mode 3).
    virtual void UpdateWheelAndEngineEffects();
    // Exhaust puffs; the game does not call it and shows no exhaust smoke.
    virtual void UpdateExhaustSmoke() {}
    virtual void UpdateEngineSmoke();

    // ---- Operations ----------------------------------------------------------------------
    // A lock adds one, an unlock takes one; never below 0.
    void LockControls(bool lock);
    bool IsLocked() const { return controlLocks > 0; }
    bool CanPayCrashBonus() const { return crashCashBonus && crashCashCooldown <= 0.0f; }
    // Health falls by the world's damage factor x the damage scale x the amount; the
    // step that takes it to 0 posts one MoverDestroyedEvent.
    void ApplyDamage(float amount);
    // A torque (world axes) at full strength falling evenly to 0 over the duration.
    void SetTimedTorque(float x, float y, float z, float duration);
    // Asks the next control filtering to cap the throttle at 1 - cut.
    void SetThrottleCut(float cut) { throttleCut = cut; }

    // ---- Section reading helper --------------------------------------------------------------
    // Reads a section's name word and its "{": true when the section's words follow.
    // `required` names the section when its name must match (else the name is not
    // tested). A "}" or the end in place of the name is left for the entry (false), as is
    // a missing "{" (logged).
    static bool OpenSection(ScriptReader& reader, const char* required, const char* className);
    // Reads the words of a section up to "}" or the end: `word` takes each known word and
    // answers true; any other logs "ERROR: Unknown command : %s in <className> Script %s".
    template <class Word> static void ReadSection(ScriptReader& reader, const char* className, Word word);

    // ---- Fields ------------------------------------------------------------------------------
    float lastHitTime = 0.0f;
    // The game time of the vehicle's last burst of crash bits (-1: none yet).
    float lastCrashBitsTime = -1.0f;
    int32_t controlLocks = 0;
    bool noOwnShadow = false;
    GSWheelEmitterGroup wheelEffects[WHEEL_GROUPS];
    GSParticleEmitter exhaustEmitters[2];
    GSParticleEmitter engineEmitter;
    T_INSTANCE* exhaustNodes[2] = {nullptr, nullptr};
    T_INSTANCE* engineNode = nullptr;
    Vec3 torqueVector{0.0f, 0.0f, 0.0f};
    float torqueTimeLeft = 0.0f;
    float torqueDuration = 0.0f;
    bool crashCashBonus = true;
    float crashCashCooldown = 0.0f;
    float throttleCut = -1.0f;
    int32_t exhaustSmokeDef = -1;
    int32_t damagedExhaustSmokeDef = -1;
    int32_t damagedEngineSmokeDef = -1;
    int32_t lastGear = 0;
    float timeSinceGearChange = 0.0f;
    // What the spawner reads: the chase word (1 while a chase drives the vehicle, -1 for
    // the power-up truck) and the flag that keeps the vehicle off the route tracker.
    int32_t chaseWord = 0;
    bool untracked = false;
    // Where the vehicle stood from a transporter's deck when its ride began.
    Vec3 deckOffset{0.0f, 0.0f, 0.0f};

protected:
    // Every record whose live instance has gone is given definition -1.
    void RefreshEmitters();
    // The player's horn and turbo buttons (control mode 1, no lock).
    void ReadPlayerButtons();
};

// ---- Template bodies ----------------------------------------------------------------------------

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"

template <class Word> void GSVehicle::ReadSection(ScriptReader& reader, const char* className, Word word) {
    for (;;) {
        const char* token = reader.NextToken();
        if (token == nullptr || token[0] == '\0' || reader.TokenIs("}")) return;
        if (!word(reader)) {
            DebugPrint("ERROR: Unknown command : %s in %s Script %s\n", reader.GetToken(), className, "");
        }
    }
}
