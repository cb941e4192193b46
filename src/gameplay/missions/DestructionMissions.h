#pragma once
// The three destruction missions. Each wrecks a mission vehicle at each site of its group:
//
// GSBananaMenMission (mission 10, group 712): the surveillance vans, with the UFO
// encounter in the sky. When its intro is done it tells the UFO state
// ("SETUFORECIEVER" to "GSUFOState"), which answers "UFOPOINTER" and is then the
// mission's UFO; the UFO's "LOCK", "CLOSE" and "ENTER" are spoken. Leaving, it asks the
// running encounter (local type 7) to leave and forgets the UFO; its unload waits (with a
// backstop) while the UFO still holds it.
// GSMonkeyMission (mission 6, group 711): the monkey trucks; a wrecked truck squeals.
// GSCensorMission (mission 3, group 710): the advertising trucks.

#include "gameplay/missions/GSDestructionMission.h"
#include "sound/Sound3d.h"

#include <cstdint>

class GSBananaMenMission : public GSDestructionMission {
public:
    static constexpr int32_t kMissionNumber = 10;
    static constexpr const char* kUfoState = "GSUFOState";

    GSBananaMenMission();
    void Setup() override;
    void OnIntroDone() override;
    void OnMessage(States::GSMessage* message) override;
    void Stop() override;
    int32_t Unload() override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;

    // The UFO state that answered; only compared, never reached through.
    const States::BaseState* GetUfo() const { return m_Ufo; }

private:
    const States::BaseState* m_Ufo = nullptr;
    LoadWait m_UfoWait;
};

class GSMonkeyMission : public GSDestructionMission {
public:
    static constexpr int32_t kMissionNumber = 6;

    GSMonkeyMission();
    void OnIntroDone() override;
    void OnSiteDestroyed(Mover* vehicle) override;
    int32_t Update() override;
    void Stop() override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;

    Mover* GetLastWrecked() const;

private:
    ObjectRef m_LastWrecked;
    Sound3d m_Squeal;
    bool m_SquealBound = false;
};

class GSCensorMission : public GSDestructionMission {
public:
    static constexpr int32_t kMissionNumber = 3;

    GSCensorMission();
    void LoadMissionPhysics(GameLaunchInfo* launch) override;
};
