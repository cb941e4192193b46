#pragma once
// GSCopCar: the police car (level keyword "COPCAR"). It patrols as traffic under the
// default brain until the police chase state starts a chase; then it drives under the
// chase brain at a place in the queue behind the player's truck, flashes its blue and
// red lights every 0.2 s and sounds its siren (a continuous siren for 2 to 9 s, then a
// 2 s burst), and goes back to patrol when the chase ends. It tells the chase state when
// it is spawned and unspawned ("Spawned:<name>", "Unspawned:<name>"), stands still once
// wrecked and removes itself ten seconds after a wreck once the player is far away.

#include "actors/vehicles/GSVehicle.h"
#include "sound/Sound3d.h"

#include <cstdint>

class GSAIBrain;

class GSCopCar : public GSVehicle {
public:
    GV_OBJECT_CLASS(GSCopCar, GSVehicle)

    static constexpr int32_t FLASH_PARTS = 4;
    static constexpr float FLASH_TIME = 0.2f;
    static constexpr float QUEUE_GAP = 9.0f;
    static constexpr float QUEUE_SIDE = 1.8f;
    // Its map icon: the 12 x 12 traffic icon.
    static constexpr int32_t kMapIconKind = 2;
    static constexpr float HOLD_DAMAGE = 17.0f;
    static constexpr float WRECK_WAIT = 10.0f;
    static constexpr float REMOVE_DISTANCE_SQ = 10000.0f;
    // The part names, in the order of flashParts.
    static const char* const kFlashNames[FLASH_PARTS];

    GSCopCar();
    ~GSCopCar() override;

    void Reset() override;
    void Update() override;
    // The vehicle sections, then "GSCOPCAR" { LOADGLOWS }.
    void ReadScript(ScriptReader& reader) override;
    float TakeDamage(Event* event, Mover* other, float amount, const Vec3& localPoint) override;
    // The spawner's unspawn hook (the damage-reset slot) and spawn hook.
    void ResetDamage() override;
    void RandomisePerformance() override;
    void ApplySpeedLimit() override;

    void StartChase(int32_t index);
    void EndChase();
    void SetGentleThrottle(bool gentle);
    // The chase offset of a car at a place in the queue.
    static Vec3 QueueOffset(int32_t index);
    // The chase brain while chasing, else null.
    GSAIBrain* ChaseBrain() const;
    void LoadGlows();

    bool sirenOn = false;
    void* flashParts[FLASH_PARTS] = {};
    // Whether each part shows (what the last light step drew).
    bool flashShown[FLASH_PARTS] = {};
    float flashTimer = 0.0f;
    bool flashPhase = false;
    Sound3d sirenVoice;
    Sound3d burstVoice;
    float burstTimer = 0.0f;
    bool onPatrol = true;
    float wreckTimer = 0.0f;
    // Which voice the siren step played last: 0 none, 1 siren, 2 burst.
    int32_t playing = 0;

private:
    void BindSirens();
    void UpdateLights();
    void UpdateSiren();
    void UpdateWreck();
    void Announce(const char* what);
};
