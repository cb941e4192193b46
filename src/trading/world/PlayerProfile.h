#pragma once
// The one player's profile: the name, settings that travel with it, progress flags, the
// launch parameters of the next game, the radio and the career. The top state creates
// it at start-up, before the trading world is read (reading rates the traders' stock
// against the career's trailer hold); the global pointer refers to it until it is
// destroyed. The changed flag tells the trading post whether an auto-save is due: cash,
// a new town, upgrades, a gallery unlock, the journey countdown, the bribe flags and
// the settings set it, and saving and loading clear it.

#include "trading/world/CareerState.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/Radio.h"

#include <cstdint>

constexpr int32_t PROFILE_NAME_BYTES = 9; // 8 characters and the terminator
constexpr int32_t PROFILE_BRIBE_FLAGS = 12;
constexpr int32_t PROFILE_CHARACTERS = 4;

class PlayerProfile {
public:
    // The save serialiser's settings of a save game: the code version and the capacity
    // (header included).
    static constexpr float SAVE_VERSION = 0.076f;
    static constexpr int32_t SAVE_BYTES = 80000;
    static constexpr const char* DEFAULT_NAME = "B-Gravo";
    static constexpr const char* SAVE_IDENT = "PROFILEDATA";

    // The career, radio and launch parameters, then NewProfile.
    PlayerProfile();
    PlayerProfile(const PlayerProfile&) = delete;
    PlayerProfile& operator=(const PlayerProfile&) = delete;

    // Makes the profile and stores it in the global pointer (a profile already there is
    // destroyed first); null when memory is short.
    static PlayerProfile* Create();
    // Releases the radio, frees the global profile and clears the pointer.
    static void Destroy();
    // The career of the global profile, null without one.
    static CareerState* GetCareerState();

    // The default name, the status byte, changed, then Reset and ResetSettings. A new
    // profile asks for the name check before its first save.
    void NewProfile();
    // The progress flags, saved values, counters, game mode and journey countdown to 0,
    // the cheats and the bonus tally reset.
    void Reset();
    // The settings: not kept, controller configuration 0, vibration on, the launch values
    // 5 and 4, the bribe flags cleared, changed, the controller settings applied, and the
    // characters' finished flags cleared.
    void ResetSettings();
    // A new career from the starting status with that name id: Reset, ResetSettings
    // unless the settings are kept, then the career from the record (when the world has
    // it) with fresh statistics. The career's first delivery runs from the status's
    // town to its first destination (the world's contract for the pair, no time chosen).
    void StartCareer(int32_t startingStatusId);
    // The journey now driven: its start and destination from the career's current
    // delivery (a new career's first one, or the one the journey planner set).
    void BeginJourney();
    // Pays the tally's total times (the delivery's option + 1); nothing without an option.
    // The tally is reset either way.
    void PayBonusTally();
    // Pays the tally's extra total and clears it.
    void PayMissionTally();
    // The journey countdown goes down by one; at 0 it starts again from the current
    // juror's range. Changed.
    void CountDownJourneys();
    // The career and the current character are finished. Changed.
    void SetCharacterFinished();
    void ClearBribeFlags();
    // Applies the profile's controller settings to the first controller, when there is
    // one: the usual kind selects the stored configuration and starts its force
    // feedback when the first vibration flag is on; the alternate kind takes
    // configuration 0 and, with the second vibration flag on, full strength and its
    // effects started. With its flag off a controller is asked to stop its effects.
    void ApplyControllerSettings();

    // Saves or loads the profile with the trading world, the career, the launch block,
    // the hidden objects and the radio, through the save serialiser the caller has
    // prepared. A load resets the profile first. False when an item failed, a read went
    // past the data, the "PROFILEDATA" mark did not match, or a loaded count, index,
    // text or number was refused; the profile and the world may then hold part of the
    // save, and the caller refuses it.
    bool Serialize();

    CareerState& GetCareer() { return m_Career; }
    bool IsChanged() const { return m_Changed != 0; }
    void SetChanged() { m_Changed = 1; }
    void ClearChanged() { m_Changed = 0; }
    // Sets the player name (at most 8 characters; a longer one is cut with a log).
    void SetName(const char* name);

    uint8_t m_StatusBytes[2] = {0, 1};
    uint8_t m_SpareBytes[5] = {};
    uint8_t m_SavedFlag = 0;
    CareerState m_Career;
    Radio m_Radio;
    uint8_t m_SettingsKept = 0; // starting a career keeps the settings below
    char m_PlayerName[PROFILE_NAME_BYTES] = {};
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

    // Read and set by the gameplay and the front end; not saved. Reset sets them to
    // these values, except the two name flags.
    uint8_t m_NameCheck = 0; // the first save asks before overwriting a save of the name
    uint8_t m_NameSet = 0;   // the player has entered a name
    uint8_t m_InTown = 0;
    uint8_t m_AtTradingPost = 0; // set while the town's trading post runs
    uint8_t m_AtSubTrader = 0;
    uint8_t m_ChaseSuppressed = 0;
    uint8_t m_DeliveryFailed = 0;
    uint8_t m_StartOption = 0;
    Location* m_JourneyStart = nullptr;
    Location* m_JourneyDestination = nullptr;
    int32_t m_PaintNumber = 0;
    int32_t m_CameraMode = 0;
    int32_t m_MissionCameraMode = 0;
    int32_t m_JurorIndex = 0;
    int32_t m_CopLevel = 0;
    uint8_t m_PendingCareer = 0;
    int32_t m_MissionMenuReturn = -1; // -1: the main menu opens no mission menu
    int32_t m_LastMenuMission = 0;
    int32_t m_MissionNumber = 0;
    int32_t m_TransporterCount = 0;
    int32_t m_HobosDelivered = 0;

private:
    void ResetSessionFields();
    // The profile's own fields of the save, in their order.
    bool SerializeFields();
    // Every item of the save after the reset of a load.
    bool SerializeAll(bool loading);
};

// The program's one profile; null before the top state creates it.
extern PlayerProfile* g_PlayerProfile;
