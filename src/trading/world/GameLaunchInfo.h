#pragma once
// The parameter block that starts a game: which character and trailer drive, at which
// town or mission, on which route map and with which options. The profile keeps one
// that travels with it; the trailer swap writes the new trailer type into it.

#include <cstdint>

constexpr int32_t LAUNCH_NAME_BYTES = 32;

// The mission part of the launch block.
struct MissionLaunch {
    int32_t index = 0; // the MissionDef index of the mission number
    int32_t code = 0;  // mission number + 30 (0 below mission 1)
    int32_t value = 0;
    uint8_t missionGame = 0;
    uint8_t outsideCareer = 1; // a mission won then gets 0x40 instead of the career's 0x10

    void Reset() { *this = MissionLaunch(); }
};

class GameLaunchInfo {
public:
    GameLaunchInfo() = default;
    // Every field to its reset value.
    void Reset();

    int32_t m_EntryWord = 0;        // not saved
    int32_t m_StartEvent = 0;       // 2 at the trading post, 46 at a sub-trader town, else 0
    int32_t m_StartActionPoint = 0; // the start town's action point, -1 for a continued game
    int32_t m_Character = 0;        // 1 to 4, or 7 (none: the mode applies)
    int32_t m_TrailerType = 0;      // 0 none, 1 to 3
    int32_t m_Mode = 7;
    int32_t m_VehicleKind = 0;
    uint8_t m_RunFlag = 0;
    int32_t m_OptionWord1 = 1;
    int32_t m_OptionWord2 = 0;
    int32_t m_OptionWord3 = 1;
    MissionLaunch m_Mission;
    char m_MapArchive[LAUNCH_NAME_BYTES] = "GVX";
    char m_SecondName[LAUNCH_NAME_BYTES] = {};
    uint8_t m_Solo = 0;
    uint8_t m_Continued = 0;
    uint8_t m_OptionByte = 0;
    int32_t m_LaunchValue = 4;
};
