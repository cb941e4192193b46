/*
 * Builds the pause menu's column of buttons and turns a press into an action. Setup makes a button
 * for each place on offer and keeps the item id the strip gives it; OnMessage passes the id of a
 * pressed item to OnSelect, which matches it against those ids. Resuming is broadcast to the pause
 * and ends the menu, while the map, the options and the yes/no questions open on top of it.
 * Cleanup undoes what Setup attached, so the two must stay in step.
 */
#include "gameplay/ingame/GSPauseMenuState.h"

#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSOptionsState.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSPauseState.h"
#include "gameplay/map/GSMapState.h"
#include "states/GSMessage.h"
#include "states/gui/MenuItem.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButton.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

namespace {
// A second press within this time does not sound the select again.
constexpr float kSoundInterval = 0.1f;
} // namespace

// Resume, map, options, restart mission, quit.
const uint32_t GSPauseMenuState::kPlaceTextIds[PLACE_COUNT] = {36, 258, 4, 612, 24};

GSPauseMenuState::GSPauseMenuState() { SetName(kStateName); }

bool GSPauseMenuState::InMission() {
    const PlayerProfile* profile = g_PlayerProfile;
    return profile != nullptr && profile->m_LaunchInfo.m_Mission.missionGame != 0;
}

// With no local state of type 8 running, being in a mission is enough; with one running, the
// launch and the mission's number decide as well.
bool GSPauseMenuState::MayRestartMission() {
    if (!InMission()) return false;
    GSGameState* game = GSGameState::GetInstance();
    if (game == nullptr || !game->GetLocalStates().IsRunning(8)) return true;
    // A registered mission state: only one launched with its restart permission, for a
    // numbered mission.
    const MissionLaunch& launch = g_PlayerProfile->m_LaunchInfo.m_Mission;
    // Without a world or a valid index the mission is null, and the restart is then refused.
    const MissionDef* mission = g_GameWorld ? g_GameWorld->GetMissionChecked(launch.index) : nullptr;
    return launch.outsideCareer != 0 && mission != nullptr && mission->m_MissionNumber != 0;
}

// Counts the buttons really made: five at most, four when the restart is not offered.
int32_t GSPauseMenuState::GetButtonCount() const {
    int32_t n = 0;
    for (const MenuButton* b : m_Buttons) n += b != nullptr ? 1 : 0;
    return n;
}

void GSPauseMenuState::Setup() {
    SetLogoName(kLogoName);
    GSMenuState::Setup();
    if (GSTopState* top = GSTopState::Instance()) top->EnableButtonPrompts();
    AttachDialog(&m_Strip, 0);
    m_Strip.SetAlignment(1, 1);
    m_Strip.SetPosition(STRIP_X, STRIP_Y, true);
    m_Strip.SetDepth(STRIP_DEPTH);
    m_Strip.GetItemList().Resize(ITEM_CAPACITY);
    GetLogo().SetPosition(LOGO_X, int32_t(GetLogo().GetTargetY()), true);
    const bool restart = MayRestartMission();
    for (int32_t place = 0; place < PLACE_COUNT; ++place) {
        // Zero marks a place without a button. OnSelect turns away id 0 before comparing, so an
        // absent place can never be chosen.
        m_ItemIds[place] = 0;
        m_Buttons[place] = nullptr;
        if (place == RESTART && !restart) continue;
        text::Get(kPlaceTextIds[place]).ToWide(m_Labels[place], LABEL_CAPACITY);
        auto* button = new MenuButton(m_Labels[place], true);
        m_ItemIds[place] = m_Strip.GetItemList().AddItem(button, false);
        // An id of 0 means the strip did not take the button, so it is deleted here and the place
        // stays empty.
        if (m_ItemIds[place] == 0) {
            delete button;
            continue;
        }
        m_Buttons[place] = button;
        // Resume starts with the focus.
        if (place == RESUME) m_Strip.GetFocusGroup().Add(&button->GetControl(), true);
    }
    m_Strip.ActivateFocusGroup();
    m_Strip.Show();
}

void GSPauseMenuState::Cleanup() {
    m_Strip.SetPosition(0, int32_t(m_Strip.GetTargetY()), true);
    GetLogo().SetPosition(0, int32_t(GetLogo().GetTargetY()), true);
    GSMenuState::Cleanup();
    if (GSTopState* top = GSTopState::Instance()) top->DisableButtonPrompts();
    m_Strip.DeactivateFocusGroup();
    m_Strip.GetItemList().Clear(true);
    // Done after the list is cleared, so GetButton and GetButtonCount no longer see the old
    // buttons.
    for (MenuButton*& button : m_Buttons) button = nullptr;
    DetachDialog();
}

void GSPauseMenuState::OnMessage(States::GSMessage* message) {
    // What arrives while a screen or question opened from here runs is not for the menu.
    if (message != nullptr && !HasActiveChild() && message->fromMenu != 0 && message->code == MENU_PRESSED) {
        OnSelect(message->itemId);
    }
    // The base class gets every message, null ones and handled presses included.
    GSMenuState::OnMessage(message);
}

// The dialog answers with the word plus the chosen letter: kQuitWord and 'Y' arrive at the pause
// as "EXIT:QUITGAME:Y". The pause compares the whole text, so a changed word or letter must be
// changed there too.
void GSPauseMenuState::Ask(uint32_t title, uint32_t body, const char* word) {
    auto* dialog = new GSConfirmDialogState(&text::Get(body), &text::Get(title), GSPauseState::kStateName, word);
    dialog->AddChoice(YES_TEXT, 'Y', false);
    dialog->AddChoice(NO_TEXT, 'N', true);
    SpawnState(dialog, false, false);
}

void GSPauseMenuState::OnSelect(uint32_t itemId) {
    if (itemId == 0) return;
    // Tested apart from the places because the back id belongs to the panel and is not in
    // m_ItemIds.
    if (itemId == MenuPanel::ID_BACK) {
        Broadcast(GSPauseState::kStateName, "EXIT:RESUMEGAME", 0);
        LeaveState();
    } else if (itemId == m_ItemIds[RESUME]) {
        FESounds::Play(FESounds::SOUND_SELECT, kSoundInterval);
        Broadcast(GSPauseState::kStateName, "EXIT:RESUMEGAME", 0);
        LeaveState();
    } else if (itemId == m_ItemIds[MAP]) {
        SpawnState(new GSMapState, false, false);
    } else if (itemId == m_ItemIds[OPTIONS]) {
        FESounds::Play(FESounds::SOUND_SELECT, kSoundInterval);
        GSOptionsState::OpenOn(this);
    } else if (itemId == m_ItemIds[RESTART]) {
        FESounds::Play(FESounds::SOUND_SELECT, kSoundInterval);
        Ask(kPlaceTextIds[RESTART], InMission() ? RESTART_BODY_MISSION : PLAIN_BODY, kRestartWord);
    } else if (itemId == m_ItemIds[QUIT]) {
        // Choosing quit changes nothing yet; the pause acts only when the answer reaches it.
        Ask(kPlaceTextIds[QUIT], InMission() ? QUIT_BODY_MISSION : PLAIN_BODY, kQuitWord);
    }
}
