/*
 * Runs the life of the single profile: creation, resets of different depth, payments into the
 * career's cash, and the save and load of the whole game. Progress and settings are reset
 * separately, so that a new career can keep the settings, while a new profile and a load reset
 * both. One sequence of items serves both saving and loading, so the order of the serialising
 * calls is the save layout. Starting a career, counting down journeys and serialising all use the
 * world global without a test, so the world must exist by then.
 */
#include "trading/world/PlayerProfile.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "input/Controllers.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameWorld.h"
#include "trading/world/HiddenObjects.h"
#include "trading/world/SaveItems.h"

#include <cstring>

PlayerProfile* g_PlayerProfile = nullptr;

namespace {

// Each of these versions is passed with one field in SerializeFields, and all lie below
// SAVE_VERSION.
constexpr float MISSION_LAUNCH_VERSION = 0.03f;
constexpr float CAREER_FINISHED_VERSION = 0.04f;
constexpr float COUNTDOWN_VERSION = 0.07f;
constexpr float LAST_SAVED_VERSION = 0.073f;
constexpr float SETTINGS_KEPT_VERSION = 0.075f;
constexpr uint8_t VIBRATION_DEFAULT = 1;
constexpr int32_t IDENT_LENGTH = 11; // "PROFILEDATA"

} // namespace

PlayerProfile::PlayerProfile() {
    // The career points back at its owner, which is one reason a profile must not be copied.
    m_Career.m_Profile = this;
    NewProfile();
}

PlayerProfile* PlayerProfile::Create() {
    Destroy();
    // Destroy has cleared the global pointer, so it is still null while the constructor runs, and
    // code reached from NewProfile cannot find the profile through it.
    g_PlayerProfile = new PlayerProfile;
    if (g_PlayerProfile == nullptr) {
        DebugPrint("ERROR: PlayerProfile::Create: out of memory\n");
    }
    return g_PlayerProfile;
}

// Pointers obtained earlier from GetCareerState dangle after this call. The radio is released
// while the whole profile still exists.
void PlayerProfile::Destroy() {
    if (g_PlayerProfile) {
        g_PlayerProfile->m_Radio.Release();
    }
    delete g_PlayerProfile;
    g_PlayerProfile = nullptr;
}

CareerState* PlayerProfile::GetCareerState() {
    return g_PlayerProfile ? &g_PlayerProfile->m_Career : nullptr;
}

void PlayerProfile::SetName(const char* name) {
    const char* text = name ? name : "";
    // The count stops at 9, so 9 means too long: a name of 12 characters gives 9 and keeps 8,
    // while one of 8 gives 8 and is kept whole.
    const size_t length = strnlen(text, PROFILE_NAME_BYTES);
    if (length >= static_cast<size_t>(PROFILE_NAME_BYTES)) {
        DebugPrint("PlayerProfile::SetName: %s is cut to %d characters\n", text, PROFILE_NAME_BYTES - 1);
    }
    const size_t kept = length < static_cast<size_t>(PROFILE_NAME_BYTES) ? length : PROFILE_NAME_BYTES - 1;
    // The zero fill supplies the terminator and removes the rest of a longer old name. The
    // argument must not point into m_PlayerName, which is wiped before the copy.
    std::memset(m_PlayerName, 0, sizeof m_PlayerName);
    std::memcpy(m_PlayerName, text, kept);
}

// The player name and the two name flags are set here and not in Reset, so starting another career
// leaves them as they are.
void PlayerProfile::NewProfile() {
    SetName(DEFAULT_NAME);
    m_StatusBytes[1] = 1;
    m_Changed = 1;
    std::memset(m_SpareBytes, 0, sizeof m_SpareBytes);
    Reset();
    ResetSettings();
    m_NameCheck = 1;
    m_NameSet = 0;
}

// Being part of Reset, this also drops the journey's pointers into the world before a load or a
// new career.
void PlayerProfile::ResetSessionFields() {
    m_InTown = 0;
    m_AtSubTrader = 0;
    m_ChaseSuppressed = 0;
    m_DeliveryFailed = 0;
    m_StartOption = 0;
    m_JourneyStart = nullptr;
    m_JourneyDestination = nullptr;
    m_PaintNumber = 0;
    m_CameraMode = 0;
    m_MissionCameraMode = 0;
    m_JurorIndex = 0;
    m_CopLevel = 0;
    m_PendingCareer = 0;
    m_MissionMenuReturn = -1;
    m_LastMenuMission = 0;
    m_MissionNumber = 0;
    m_TransporterCount = 0;
    m_HobosDelivered = 0;
}

// Leaves m_Changed and the settings alone, but reaches beyond the profile to the cheat table.
void PlayerProfile::Reset() {
    m_SavedFlag = 0;
    std::memset(m_SavedValues, 0, sizeof m_SavedValues);
    m_SavedValue = 0;
    m_Career.m_FirstCounter = 0;
    m_Career.m_SecondCounter = 0;
    m_GameMode = 0;
    m_IntroFlag = 0;
    m_StatusBytes[0] = 0;
    m_JourneyCountdown = 0;
    m_CareerBegun = 0;
    m_CareerFinished = 0;
    m_LastSavedFlag = 0;
    m_Unsaved = -1;
    ResetSessionFields();
    CheatTable::Reset();
    m_Career.m_BonusTally.Reset();
}

// StartCareer skips this when the settings are kept, so the bribe flags and the characters'
// finished flags then survive into the new career.
void PlayerProfile::ResetSettings() {
    m_SettingsKept = 0;
    m_ControllerConfig = 0;
    m_Vibration = 1;
    m_AlternateVibration = 1;
    m_CareerLaunchValue = 5;
    m_MissionLaunchValue = 4;
    std::memset(m_BribeFlags, 0, sizeof m_BribeFlags);
    m_Changed = 1;
    // Must follow the assignments above, since it reads the configuration and vibration fields.
    ApplyControllerSettings();
    std::memset(m_CharacterFinished, 0, sizeof m_CharacterFinished);
}

void PlayerProfile::ApplyControllerSettings() {
    Controller* controller = Controllers::GetPlayerOne();
    // With no controller the stored settings stay unchanged, and a later call can apply them.
    if (controller == nullptr) {
        return;
    }
    if (!controller->IsAlternateKind()) {
        controller->SelectConfiguration(m_ControllerConfig);
        if (m_Vibration) {
            controller->StartEffects();
        } else {
            controller->RequestEffectsStop();
        }
        return;
    }
    controller->SelectConfiguration(0);
    if (m_AlternateVibration) {
        controller->SetEffectStrength(1.0f);
        controller->StartEffects();
    } else {
        controller->RequestEffectsStop();
    }
}

void PlayerProfile::StartCareer(int32_t startingStatusId) {
    // Reset does not touch this flag, so once set it also holds for later careers until
    // ResetSettings clears it.
    const bool kept = m_SettingsKept != 0;
    Reset();
    if (!kept) {
        ResetSettings();
    }
    // An unknown id is only logged, and the profile has already been reset by then.
    if (StartingStatus* status = g_GameWorld->FindStartingStatusById(startingStatusId)) {
        m_Career.StartCareer(status, true);
        // A first delivery needs two different towns. If the world has no contract for the pair,
        // m_Delivery stays as the career's start left it, apart from its choice being reset.
        if (status->m_Location != nullptr && status->m_IntroDestination != nullptr &&
            status->m_Location != status->m_IntroDestination) {
            const DeliveryBonus* first = g_GameWorld->FindDeliveryBonus(status->m_Location, status->m_IntroDestination);
            if (first != nullptr) m_Career.m_Delivery = *first;
            m_Career.m_Delivery.ResetChoice();
        }
    } else {
        DebugPrint("PlayerProfile::StartCareer: the world has no starting status %d\n", startingStatusId);
    }
}

// Takes the two locations out of the delivery, so a later change to m_Delivery does not redirect
// the journey under way.
void PlayerProfile::BeginJourney() {
    m_JourneyStart = m_Career.m_Delivery.m_Location;
    m_JourneyDestination = m_Career.m_Delivery.m_Destination;
}

void PlayerProfile::PayBonusTally() {
    BonusTally& tally = m_Career.m_BonusTally;
    const int32_t option = m_Career.m_Delivery.m_Option;
    // A tally of 300 pays 300 with option 0 and 900 with option 2; a negative option means none
    // was chosen.
    if (option >= 0) {
        // In 64 bits: a loaded option or a large tally must not overflow before the
        // cash clamps the sum.
        m_Career.AddCash(static_cast<int64_t>(tally.GetTotal()) * (static_cast<int64_t>(option) + 1));
    }
    tally.Reset();
}

void PlayerProfile::PayMissionTally() {
    BonusTally& tally = m_Career.m_BonusTally;
    m_Career.AddCash(tally.GetExtraTotal());
    // Without this a second call would pay the same extra total again.
    tally.ClearExtraTotal();
}

void PlayerProfile::CountDownJourneys() {
    // A countdown of 2 goes to 1, then 0, and the third call draws a new number. With no current
    // juror it stays 0 and the next call tries again.
    if (m_JourneyCountdown > 0) {
        --m_JourneyCountdown;
    } else {
        const Juror* juror = g_GameWorld->GetCurrentJuror();
        m_JourneyCountdown = juror ? juror->RandomJourneysBetween() : 0;
    }
    m_Changed = 1;
}

void PlayerProfile::SetCharacterFinished() {
    m_CareerFinished = 1;
    // Name ids are turned into array positions: the first character gets 0 and the fourth 3. An id
    // outside that range is logged, but the career still counts as finished.
    const int32_t index = m_Career.m_Character - FIRST_CHARACTER_NAME_ID;
    if (index >= 0 && index < PROFILE_CHARACTERS) {
        m_CharacterFinished[index] = 1;
    } else {
        DebugPrint("PlayerProfile::SetCharacterFinished: no character %d\n", m_Career.m_Character);
    }
    m_Changed = 1;
}

// Juror::Pay calls this at the payment that brings a bribe from above 0 down to 0.
void PlayerProfile::ClearBribeFlags() {
    std::memset(m_BribeFlags, 0, sizeof m_BribeFlags);
    m_Changed = 1;
}

// --- Saving and loading -----------------------------------------------------------------

bool PlayerProfile::SerializeFields() {
    using saveitem::Value;
    // The chain stops at the first item that fails, so later fields are then neither read nor
    // written. Moving a field changes the layout, including the order 1, 0, 2 of m_SavedValues.
    if (!saveitem::Text(m_PlayerName, PROFILE_NAME_BYTES, "player name") || !Value(&m_SavedFlag) ||
        !saveitem::Bytes(&m_ControllerConfig, static_cast<int32_t>(sizeof m_ControllerConfig), 0.0f, nullptr,
                         saveitem::CONTROLLER_IDENT) ||
        !Value(&m_Vibration, 0.0f, &VIBRATION_DEFAULT) || !Value(&m_AlternateVibration, 0.0f, &VIBRATION_DEFAULT) ||
        !Value(&m_GameMode) || !Value(&m_SavedValue) || !Value(&m_CareerLaunchValue) ||
        !Value(&m_MissionLaunchValue, MISSION_LAUNCH_VERSION) || !Value(&m_CareerBegun) ||
        !Value(&m_SavedValues[1]) || !Value(&m_SavedValues[0]) || !Value(&m_SavedValues[2]) || !Value(&m_IntroFlag) ||
        !Value(&m_CareerFinished, CAREER_FINISHED_VERSION) || !Value(&m_JourneyCountdown, COUNTDOWN_VERSION) ||
        !Value(&m_LastSavedFlag, LAST_SAVED_VERSION) || !Value(&m_SettingsKept, SETTINGS_KEPT_VERSION)) {
        return false;
    }
    // Each flag is an item of its own, so changing PROFILE_BRIBE_FLAGS changes the layout too.
    for (uint8_t& flag : m_BribeFlags) {
        if (!Value(&flag)) {
            return false;
        }
    }
    return true;
}

bool PlayerProfile::Serialize() {
    if (!GFS::IsActive()) {
        DebugPrint("ERROR: PlayerProfile::Serialize: no save or load is active\n");
        return false;
    }
    const bool loading = GFS::IsLoading();
    if (loading) {
        // Both resets run before anything is read, so a field the load does not fill holds its
        // default and not a value from the previous game.
        Reset();
        ResetSettings();
    }
    // A save that fails leaves the profile marked changed, so that the next chance to
    // save (the trading post's auto-save) still takes it.
    const uint8_t changedBefore = m_Changed;
    if (!SerializeAll(loading)) {
        if (!loading) {
            m_Changed = changedBefore;
        }
        return false;
    }
    // Loading marks nothing changed: setters run during the load do not count.
    m_Changed = 0;
    return true;
}

bool PlayerProfile::SerializeAll(bool loading) {
    m_Changed = 0;
    // The mark that opens the profile's data.
    char ident[IDENT_LENGTH + 1] = {};
    // The buffer is filled in both directions: a save writes it out, and a load reads over it
    // before the comparison below.
    std::memcpy(ident, SAVE_IDENT, IDENT_LENGTH);
    if (!saveitem::Bytes(ident, IDENT_LENGTH)) {
        return false;
    }
    if (loading && std::memcmp(ident, SAVE_IDENT, IDENT_LENGTH) != 0) {
        DebugPrint("ERROR: the save does not begin with %s (it reads %.*s)\n", SAVE_IDENT, IDENT_LENGTH, ident);
        return false;
    }
    if (!SerializeFields() || !g_GameWorld->Serialize() || !m_Career.Serialize()) {
        return false;
    }
    // ResetSettings applied the default controller settings before the load, so the loaded ones
    // must be applied again. This happens before the last three blocks are read, so a failure
    // there leaves the controller already switched.
    if (loading) {
        ApplyControllerSettings();
        CheatTable::Reset();
    }
    return m_LaunchInfo.Serialize() && g_HiddenObjects.Serialize() && m_Radio.Serialise();
}
