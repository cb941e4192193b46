#pragma once
// The special vehicles the missions put on the road, all traffic of kind 4 under the
// default brain with a shadow of their own, registered with the particle manager on
// every reset: the plain mission vehicle ("MISSIONVEHICLE"), the school bus
// ("GSSCHOOLBUS") with its stop (state 2) and drive (state 12) animations, the banana
// van ("MISSIONBANANATRUCK") whose "object1" turns at a radian a second, the monkey
// truck ("MISSIONMONKEYTRUCK") whose monkey blinks (only the first such truck's), and
// the ambulance ("MISSIONAMBULANCE") with flashing lights and a two-tone siren from the
// start.

#include "actors/vehicles/GSVehicle.h"
#include "scene/anim/AnimGraph.h"
#include "sound/Sound3d.h"

#include <cstdint>

class GSMissionVehicle : public GSVehicle {
public:
    GV_OBJECT_CLASS(GSMissionVehicle, GSVehicle)

    GSMissionVehicle();
    void Reset() override;
    // The vehicle sections, then "GSMISSIONVEHICLE" { --- }.
    void ReadScript(ScriptReader& reader) override;
    // Finds the parts a subclass animates, once the scene and parts are loaded (reset).
    virtual void FindParts() {}
};

class GSSchoolBus : public GSMissionVehicle {
public:
    GV_OBJECT_CLASS(GSSchoolBus, GSMissionVehicle)

    static constexpr int32_t STOP_STATE = 2;
    static constexpr int32_t DRIVE_STATE = 12;

    GSSchoolBus() = default;
    ~GSSchoolBus() override;
    void Reset() override;
    void Update() override;
    // The mission sections, then "GSSCHOOLBUS" { ANIMATOR <graph> }.
    void ReadScript(ScriptReader& reader) override;

    void PlayStopAnimation(bool toEnd);
    void PlayDriveAnimation(bool toStart);
    bool IsAnimationDone() const;
    bool IsInStopState() const;
    bool IsInDriveState() const;

    AnimGraph animGraph;
    AnimNode* animRoot = nullptr;
};

class GSBananaTruck : public GSMissionVehicle {
public:
    GV_OBJECT_CLASS(GSBananaTruck, GSMissionVehicle)

    void Update() override;
    void FindParts() override;

    T_INSTANCE* spinObject = nullptr;
    float spinAngle = 0.0f;
};

class GSMonkeyTruck : public GSMissionVehicle {
public:
    GV_OBJECT_CLASS(GSMonkeyTruck, GSMissionVehicle)

    GSMonkeyTruck();
    ~GSMonkeyTruck() override;
    void Update() override;
    void FindParts() override;
    // Whether a leading monkey truck exists.
    static bool LeaderExists();

    void* eyes[2] = {nullptr, nullptr};
    // Each eye's state: 1 open, 0 closed.
    int32_t eyeState[2] = {0, 0};
    float nextChange[2] = {0.0f, 0.0f};
    float lastClosed[2] = {0.0f, 0.0f};
    T_INSTANCE* bananaEmitter = nullptr;
    float blinkGap = 0.1f;
    bool isLeader = false;
};

class GSMissionAmbulance : public GSMissionVehicle {
public:
    GV_OBJECT_CLASS(GSMissionAmbulance, GSMissionVehicle)

    enum Light : int32_t { GLOW_BLUE = 0, GLOW_RED, EMERGENCY_BLUE, EMERGENCY_RED, LIGHTS };
    static constexpr float FLASH_TIME = 0.2f;

    GSMissionAmbulance();
    ~GSMissionAmbulance() override;
    void Reset() override;
    void Update() override;
    // The mission sections, then "GSMISSIONAMBULANCE" { GLOWBLUE n GLOWRED n
    // EMERGENCYBLUE n EMERGENCYRED n }.
    void ReadScript(ScriptReader& reader) override;
    void SetLightsOn(bool on);

    void* lights[LIGHTS] = {};
    bool lightShown[LIGHTS] = {};
    bool lightsOn = true;
    float flashTimer = 0.0f;
    bool flashPhase = false;
    float sirenTimer = 0.0f;
    Sound3d shortVoice;
    Sound3d longVoice;
    // Which voice the siren step played last: 0 none, 1 short, 2 long.
    int32_t playing = 0;

private:
    void BindSirens();
};
