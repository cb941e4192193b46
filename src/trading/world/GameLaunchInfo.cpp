/*
 * Fills the block of settings a game is started from, and saves or loads it. The mission, continue
 * and character set-ups pick their block through one helper, the caller's or else the profile's,
 * while the career set-up always writes the route map into the profile's block as well. Character
 * rules, default launch values and map names each go through a shared method, and the first two
 * read fields written just before them, so the order of assignments matters. Negative arguments
 * are replaced by defaults from the profile or by fixed values.
 */
#include "trading/world/GameLaunchInfo.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/SaveItems.h"
#include "trading/world/TradeMath.h"

#include <cstdio>
#include <cstring>

namespace {

// Passed with outsideCareer alone in Serialize; the other items there go without a version.
constexpr float OUTSIDE_CAREER_VERSION = 0.074f;
constexpr int32_t MISSION_CODE_OFFSET = 30;
// One above MODE_NONE (7), so a special mode can share the character argument without clashing
// with a character number.
constexpr int32_t FIRST_SPECIAL_MODE = 8;

// The launch block to set: the one given, else the profile's own.
GameLaunchInfo* Target(GameLaunchInfo* launch, const char* setup) {
    if (launch) {
        return launch;
    }
    // The profile is needed only when no block was given; with a block, the career getters below
    // answer 0 without a career.
    if (g_PlayerProfile == nullptr) {
        DebugPrint("GameLaunchInfo::%s: there is no profile\n", setup);
        return nullptr;
    }
    return &g_PlayerProfile->m_LaunchInfo;
}

// The career's figures, 0 without a profile.
int32_t CareerTruckNumber() {
    const CareerState* career = PlayerProfile::GetCareerState();
    return career ? career->GetTruckNumber() : 0;
}

int32_t CareerTrailerType() {
    const CareerState* career = PlayerProfile::GetCareerState();
    return career ? career->GetTrailerType() : 0;
}

// Stores at most 31 characters and a terminator. strnlen never looks past 32 bytes, so a
// 40-character name measures 32, is logged and keeps its first 31. The field is cleared before the
// copy, so name must not point into field.
void CopyName(char* field, const char* name, const char* what) {
    const size_t length = strnlen(name, LAUNCH_NAME_BYTES);
    if (length >= static_cast<size_t>(LAUNCH_NAME_BYTES)) {
        DebugPrint("GameLaunchInfo: the %s is cut to %d characters\n", what, LAUNCH_NAME_BYTES - 1);
    }
    const size_t kept = length < static_cast<size_t>(LAUNCH_NAME_BYTES) ? length : LAUNCH_NAME_BYTES - 1;
    std::memset(field, 0, LAUNCH_NAME_BYTES);
    std::memcpy(field, name, kept);
}

} // namespace

// Goes member by member, so padding between the byte and the integer stays out of the save.
bool FlagValuePair::Serialize() {
    return saveitem::Value(&flag) && saveitem::Value(&value);
}

bool IntPair::Serialize() {
    return saveitem::Value(&first) && saveitem::Value(&second);
}

GameLaunchInfo GameLaunchInfo::s_Default;

// After Reset only the no-traffic flag changes a value; the other three assignments repeat the
// member defaults.
void GameLaunchInfo::ResetDefault() {
    s_Default.Reset();
    s_Default.m_Character = 0;
    s_Default.m_TrailerType = 0;
    s_Default.m_Mode = MODE_NONE;
    s_Default.m_NoTraffic = 1;
}

void GameLaunchInfo::Reset() {
    *this = GameLaunchInfo();
}

void GameLaunchInfo::CopyFrom(const GameLaunchInfo& other) {
    if (&other == this) {
        return;
    }
    *this = other;
    // Forces an end on each name, whatever the other block held in its last byte.
    m_MapArchive[LAUNCH_NAME_BYTES - 1] = '\0';
    m_SecondName[LAUNCH_NAME_BYTES - 1] = '\0';
    m_LevelName[LAUNCH_NAME_BYTES - 1] = '\0';
}

void GameLaunchInfo::SetMapArchive(const char* name) {
    if (name == nullptr) {
        name = "";
    }
    // A name that is too long is replaced, not cut, since its first 31 characters could name a
    // different archive.
    if (strnlen(name, LAUNCH_NAME_BYTES) >= static_cast<size_t>(LAUNCH_NAME_BYTES)) {
        DebugPrint("GameLaunchInfo::SetMapArchive: the route map name %.*s... is longer than %d characters\n",
                   LAUNCH_NAME_BYTES - 1, name, LAUNCH_NAME_BYTES - 1);
        CopyName(m_MapArchive, DEFAULT_MAP, "route map");
        return;
    }
    CopyName(m_MapArchive, name, "route map");
    // A size of -1 counts as a missing archive. The default is not looked up itself.
    if (GetArchiveFileSize(name) == -1) {
        DebugPrint(" ******  The route map %s doesn't exist yet !!!! \n", name);
        CopyName(m_MapArchive, DEFAULT_MAP, "route map");
    }
}

void GameLaunchInfo::SetSecondName(const char* name) {
    CopyName(m_SecondName, name ? name : "", "second name");
}

// For example, 9 gives character 7 with mode 9, and 3 gives character 3 with mode 7. The vehicle
// kind is worked out in every case, even when the character stays, so m_Solo must be set before
// the call.
void GameLaunchInfo::ApplyCharacter(int32_t character) {
    if (character >= FIRST_SPECIAL_MODE) {
        m_Character = CHARACTER_NONE;
        m_Mode = character;
    } else if (character >= 1) {
        m_Character = character == CHARACTER_CAREER ? CareerTruckNumber() : character;
        m_Mode = MODE_NONE;
    }
    m_VehicleKind = m_Character == CHARACTER_NONE ? 1 : (m_Solo ? 2 : 0);
}

// Reads m_Character and m_Solo, so it must run after ApplyCharacter. Without a profile the block
// keeps its present value.
int32_t GameLaunchInfo::DefaultLaunchValue() const {
    if (g_PlayerProfile == nullptr) {
        return m_LaunchValue;
    }
    return m_Character == CHARACTER_NONE || m_Solo ? g_PlayerProfile->m_MissionLaunchValue
                                                   : g_PlayerProfile->m_CareerLaunchValue;
}

void GameLaunchInfo::SetupCareer(GameLaunchInfo* launch, bool atTradingPost, int32_t character, int32_t trailerType,
                                 Location* startTown, int32_t optionWord2, bool skip, int32_t launchValue,
                                 int32_t optionByte) {
    if (g_PlayerProfile == nullptr) {
        DebugPrint("GameLaunchInfo::SetupCareer: there is no profile\n");
        return;
    }
    CareerState& career = g_PlayerProfile->GetCareer();
    GameLaunchInfo& own = g_PlayerProfile->m_LaunchInfo;
    GameLaunchInfo& l = launch ? *launch : own;

    // The route map of the delivery between two towns.
    char route[2 * LAUNCH_NAME_BYTES] = "";
    const DeliveryBonus& delivery = career.m_Delivery;
    // Needs both ends of the delivery, and two different towns; otherwise route stays empty.
    if (delivery.m_Location && delivery.m_Destination && delivery.m_Location != delivery.m_Destination) {
        // The buffer is twice the field size, so an overlong pair of tags still measures 32 or
        // more and is refused by SetMapArchive instead of passing as a cut name.
        std::snprintf(route, sizeof route, "%s-%s", delivery.m_Location->m_Tag, delivery.m_Destination->m_Tag);
    }
    own.SetMapArchive(route);
    // Copying the block's own name onto itself would clear it first, so this runs only for a
    // separate block. It takes the name already settled, fallback included.
    if (&l != &own) {
        l.SetMapArchive(own.m_MapArchive);
    }

    Location* town = startTown ? startTown : career.m_CurrentLocation;
    // The first location may be null as well, in which case the start event away from the trading
    // post and the action point become 0.
    if (town == nullptr) {
        town = g_GameWorld->GetLocation(0);
    }
    if (atTradingPost) {
        l.m_StartEvent = START_AT_TRADING_POST;
    } else {
        l.m_StartEvent = town && town->HasSubTrader() ? START_AT_SUB_TRADER : 0;
    }
    l.m_StartActionPoint = town ? town->m_APointNumber : 0;
    l.m_Character = character < 0 ? career.GetTruckNumber() : character;
    l.m_TrailerType = trailerType < 0 || trailerType == TRAILER_CAREER ? career.GetTrailerType() : trailerType;
    l.m_Mode = MODE_NONE;
    l.m_RunFlag = skip ? 0 : 1;
    l.m_OptionWord2 = optionWord2 < 0 ? 0 : optionWord2;
    l.m_OptionWord3 = 0;
    l.m_LaunchValue = launchValue < 0 ? g_PlayerProfile->m_CareerLaunchValue : launchValue;
    l.m_OptionByte = static_cast<uint8_t>(optionByte < 0 ? 1 : optionByte);
    l.m_EntryWord = 0;
    l.m_Mission.missionGame = 0;
    l.m_VehicleKind = 0;
    l.SetSecondName(nullptr);
}

void GameLaunchInfo::SetupMission(GameLaunchInfo* launch, bool outsideCareer, int32_t missionNumber,
                                  int32_t character, bool skip, int32_t launchValue, int32_t optionByte) {
    GameLaunchInfo* l = Target(launch, "SetupMission");
    if (l == nullptr) {
        return;
    }
    // Only negative numbers become 1. Mission 0 stays 0, with code 0 and the map miss0map.arc,
    // while mission 5 gets code 35.
    const int32_t n = missionNumber < 0 ? 1 : missionNumber;
    // A number without a mission leaves the index as it was.
    if (const MissionDef* mission = g_GameWorld->FindMission(n)) {
        l->m_Mission.index = mission->m_Index;
    }
    l->m_Mission.code = n < 1 ? 0 : trade::Add(n, MISSION_CODE_OFFSET);
    l->m_Mission.value = 0;
    l->m_Solo = 1;
    // Without a career a negative character turns into 0, which leaves the block's character and
    // mode alone.
    l->ApplyCharacter(character < 0 ? CareerTruckNumber() : character);
    l->m_TrailerType = 0;
    l->m_RunFlag = skip ? 0 : 1;
    l->m_OptionWord2 = 0;
    l->m_OptionByte = static_cast<uint8_t>(optionByte < 0 ? 1 : optionByte);
    // Solo was set above, so with a profile the default is its mission value.
    l->m_LaunchValue = launchValue < 0 ? l->DefaultLaunchValue() : launchValue;
    char map[LAUNCH_NAME_BYTES];
    // The longest result is 21 characters (4, ten digits, 7), so it fits the field.
    std::snprintf(map, sizeof map, "miss%dmap.arc", n);
    l->SetMapArchive(map);
    l->m_Mission.outsideCareer = outsideCareer ? 1 : 0;
    l->m_Mission.missionGame = 1;
    l->SetSecondName(nullptr);
}

void GameLaunchInfo::SetCharacterAndTrailer(GameLaunchInfo* launch, int32_t character, int32_t trailerType,
                                            int32_t launchValue) {
    GameLaunchInfo* l = Target(launch, "SetCharacterAndTrailer");
    if (l == nullptr) {
        return;
    }
    // Trailer 0 and negative trailers both mean solo. This comes first because ApplyCharacter and
    // DefaultLaunchValue read the flag.
    l->m_Solo = trailerType < 1 ? 1 : 0;
    l->ApplyCharacter(character);
    if (trailerType < 0) {
        l->m_TrailerType = 0;
    } else {
        l->m_TrailerType = trailerType == TRAILER_CAREER ? CareerTrailerType() : trailerType;
    }
    l->m_LaunchValue = launchValue < 0 ? l->DefaultLaunchValue() : launchValue;
}

void GameLaunchInfo::SetupContinue(GameLaunchInfo* launch, int32_t optionByte) {
    GameLaunchInfo* l = Target(launch, "SetupContinue");
    if (l == nullptr) {
        return;
    }
    l->m_Continued = 1;
    l->m_StartEvent = 0;
    l->m_StartActionPoint = -1;
    l->m_Character = 0;
    l->m_TrailerType = 0;
    l->m_Mode = MODE_NONE;
    l->m_RunFlag = 1;
    // Cleared directly, which avoids the archive lookup and the fallback to the default map in
    // SetMapArchive.
    std::memset(l->m_MapArchive, 0, sizeof l->m_MapArchive);
    l->m_Mission.missionGame = 0;
    l->SetSecondName(nullptr);
    // Here -1 is kept and stored as 255; anything lower becomes 0.
    l->m_OptionByte = static_cast<uint8_t>(optionByte >= -1 ? optionByte : 0);
}

// The order of the chain is the order of the items in the save, so moving one changes the layout.
// The chain stops at the first failure, and on a load the later fields then keep their old values.
bool GameLaunchInfo::Serialize() {
    return saveitem::Value(&m_Character) && saveitem::Value(&m_Solo) && saveitem::Value(&m_TrailerType) &&
           saveitem::Value(&m_Mode) && saveitem::Value(&m_RunFlag) && saveitem::Value(&m_OptionWord1) &&
           saveitem::Value(&m_OptionWord2) && saveitem::Value(&m_OptionWord3) &&
           saveitem::Value(&m_Mission.missionGame) && saveitem::Value(&m_Mission.index) &&
           saveitem::Value(&m_Mission.code) && saveitem::Value(&m_Mission.value) &&
           saveitem::Value(&m_Mission.outsideCareer, OUTSIDE_CAREER_VERSION) && saveitem::Value(&m_StartEvent) &&
           saveitem::Value(&m_StartActionPoint) && saveitem::Text(m_MapArchive, LAUNCH_NAME_BYTES, "route map") &&
           saveitem::Value(&m_Continued) && saveitem::Value(&m_LaunchValue) &&
           saveitem::Text(m_SecondName, LAUNCH_NAME_BYTES, "second name") && saveitem::Value(&m_VehicleKind);
}
