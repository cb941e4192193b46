#pragma once
// The one player's profile: the name, settings that travel with it, progress flags, the
// launch parameters of the next game and the career. The top state creates it at
// start-up, before the trading world is read (reading rates the traders' stock against
// the career's trailer hold); the global pointer refers to it until it is destroyed.
// The changed flag tells the trading post whether an auto-save is due.

#include "trading/world/CareerState.h"
#include "trading/world/GameLaunchInfo.h"

#include <cstdint>

constexpr int32_t PROFILE_NAME_BYTES = 9; // 8 characters and the terminator
constexpr int32_t PROFILE_BRIBE_FLAGS = 12;
constexpr int32_t PROFILE_CHARACTERS = 4;

class PlayerProfile {
public:
    PlayerProfile();
    PlayerProfile(const PlayerProfile&) = delete;
    PlayerProfile& operator=(const PlayerProfile&) = delete;

    // Makes the profile and stores it in the global pointer (a profile already there is
    // destroyed first); null when memory is short.
    static PlayerProfile* Create();
    // Frees the global profile and clears the pointer.
    static void Destroy();
    // The career of the global profile, null without one.
    static CareerState* GetCareerState();

    CareerState& GetCareer() { return m_Career; }
    bool IsChanged() const { return m_Changed != 0; }
    void SetChanged() { m_Changed = 1; }
    void ClearChanged() { m_Changed = 0; }

    uint8_t m_StatusBytes[2] = {0, 1};
    uint8_t m_SpareBytes[5] = {};
    uint8_t m_SavedFlag = 0;
    CareerState m_Career;
    uint8_t m_SettingsKept = 0; // starting a career keeps the settings below
    char m_PlayerName[PROFILE_NAME_BYTES] = "B-Gravo";
    uint8_t m_BribeFlags[PROFILE_BRIBE_FLAGS] = {};
    int32_t m_GameMode = 0; // 1 career, 2 missions
    uint8_t m_Changed = 1;  // changed since last saved or loaded
    GameLaunchInfo m_LaunchInfo;
    int32_t m_CareerLaunchValue = 5;
    int32_t m_MissionLaunchValue = 4;
    uint8_t m_CareerBegun = 0;
    int32_t m_Unsaved = -1;
    int32_t m_SavedValues[3] = {};
    int32_t m_ControllerConfig = 0;
    uint8_t m_Vibration = 1;          // the usual controller kind
    uint8_t m_AlternateVibration = 1; // the alternate controller kind
    int32_t m_SavedValue = 0;
    uint8_t m_IntroFlag = 0;
    int32_t m_JourneyCountdown = 0;
    uint8_t m_CareerFinished = 0;
    uint8_t m_CharacterFinished[PROFILE_CHARACTERS] = {};
    uint8_t m_LastSavedFlag = 0;
};

// The program's one profile; null before the top state creates it.
extern PlayerProfile* g_PlayerProfile;
