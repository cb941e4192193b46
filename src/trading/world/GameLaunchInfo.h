#pragma once
// The parameter block that starts a game: which character and trailer drive, at which
// town or mission, on which route map and with which options. The front end, the
// mission states and the trading post fill one; the in-game state is built from it.
// The profile keeps one that travels with it (so a loaded career continues where it
// stood), and the trailer swap writes the new trailer type into it.
//
// In every set-up a negative integer argument asks for the default the set-up gives.

#include <cstdint>

class Location;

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

// A {flag, value} pair of the scene set-up.
struct FlagValuePair {
    uint8_t flag = 0;
    int32_t value = 1;

    void Reset() { *this = FlagValuePair(); }
    void CopyFrom(const FlagValuePair& other) { *this = other; }
    bool Differs(const FlagValuePair& other) const { return flag != other.flag || value != other.value; }
    // The flag (1 byte) and the value (4).
    bool Serialize();
};

// A {value, value} pair of the scene set-up.
struct IntPair {
    int32_t first = 0;
    int32_t second = 1;

    void Reset() { *this = IntPair(); }
    void CopyFrom(const IntPair& other) { *this = other; }
    bool Differs(const IntPair& other) const { return first != other.first || second != other.second; }
    // Both values (4 bytes each).
    bool Serialize();
};

class GameLaunchInfo {
public:
    static constexpr int32_t CHARACTER_NONE = 7;   // no character: the mode applies
    static constexpr int32_t CHARACTER_CAREER = 6; // the career's truck number
    static constexpr int32_t TRAILER_CAREER = 4;   // the career's trailer type
    static constexpr int32_t MODE_NONE = 7;
    static constexpr int32_t START_AT_TRADING_POST = 2;
    static constexpr int32_t START_AT_SUB_TRADER = 46;
    static constexpr const char* DEFAULT_MAP = "GVX";

    // The launch block of the last scene built: its truck number, trailer type, mode and
    // traffic flag tell which vehicles and traffic are loaded (the scene set-up and the
    // trailer swap keep it up to date). Reset at start-up: nothing loaded.
    static GameLaunchInfo s_Default;
    // s_Default back to nothing loaded.
    static void ResetDefault();

    GameLaunchInfo() = default;
    // Every field to its reset value.
    void Reset();
    // Every field of the other block (the names as texts).
    void CopyFrom(const GameLaunchInfo& other);

    // The route map archive. A name of 32 characters or more is refused and one whose
    // archive does not exist is logged; either way "GVX" is used (kept even when that
    // is missing too).
    void SetMapArchive(const char* name);
    // Copies the name (at most 31 characters, logged when cut), or empties it for null.
    void SetSecondName(const char* name);

    // A null launch means the profile's own block; a profile is needed for the career's
    // defaults (without one, the set-ups log and change nothing).
    // A career game: the route map from the career's delivery, the start town (the one
    // given, else the career's, else the first), its start event and action point, the
    // character and trailer (the career's when negative; trailer 4 too), the options.
    static void SetupCareer(GameLaunchInfo* launch, bool atTradingPost, int32_t character, int32_t trailerType,
                            Location* startTown, int32_t optionWord2, bool skip, int32_t launchValue,
                            int32_t optionByte);
    // A mission game: mission n (1 when negative) with its index and code, the character
    // (the career's truck when negative) driving solo, the map "miss%dmap.arc".
    static void SetupMission(GameLaunchInfo* launch, bool outsideCareer, int32_t missionNumber, int32_t character,
                             bool skip, int32_t launchValue, int32_t optionByte);
    static void SetCharacterAndTrailer(GameLaunchInfo* launch, int32_t character, int32_t trailerType,
                                       int32_t launchValue);
    // A continued game.
    static void SetupContinue(GameLaunchInfo* launch, int32_t optionByte);

    // Saves or loads the saved fields (see the save layout); the names are terminated
    // inside their fields. False when an item failed or a loaded name had no terminator.
    bool Serialize();

    int32_t m_EntryWord = 0;        // not saved
    int32_t m_StartEvent = 0;       // 2 at the trading post, 46 at a sub-trader town, else 0
    int32_t m_StartActionPoint = 0; // the start town's action point, -1 for a continued game
    int32_t m_Character = 0;        // 1 to 4, or 7 (none: the mode applies)
    int32_t m_TrailerType = 0;      // 0 none, 1 to 3
    int32_t m_Mode = MODE_NONE;     // a value of 8 or more given as the character
    int32_t m_VehicleKind = 0;      // 1 for character 7, 2 solo, else 0
    uint8_t m_RunFlag = 0;          // the inverse of the set-ups' skip argument
    int32_t m_OptionWord1 = 1;
    int32_t m_OptionWord2 = 0;
    int32_t m_OptionWord3 = 1;
    MissionLaunch m_Mission;
    char m_MapArchive[LAUNCH_NAME_BYTES] = "GVX";
    char m_SecondName[LAUNCH_NAME_BYTES] = {};
    uint8_t m_Solo = 0; // the truck runs without the career's trailer
    uint8_t m_Continued = 0;
    uint8_t m_OptionByte = 0;
    int32_t m_LaunchValue = 4;

    // Read and set by the in-game state only; not saved.
    uint8_t m_NoTraffic = 0;
    char m_LevelName[LAUNCH_NAME_BYTES] = {};
    uint8_t m_Variant = 0;           // the "_CO" vehicle variant
    uint8_t m_LeaveToFrontEnd = 0;
    int8_t m_AutoSave = 0;           // above 0: the next scene set-up asks for an auto-save
    int32_t m_CameraMode = 0;
    int32_t m_MapPanelArgument = 0;

private:
    // The character rules: 8 or more is none (7) with that mode; 1 to 7 is that
    // character (6: the career's truck) with no mode; below 1 changes nothing. Then the
    // vehicle kind from the character and the solo flag.
    void ApplyCharacter(int32_t character);
    // The profile's mission value for character 7 or solo, else its career value.
    int32_t DefaultLaunchValue() const;
};
