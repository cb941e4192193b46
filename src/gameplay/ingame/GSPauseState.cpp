/*
 * Holds the game while the pause menu is open and either lets it go on or winds it down to quit.
 * Setup stops the clock, force feedback, voices and speech, hides the HUD and spawns the menu;
 * Cleanup releases them again. In between, OnMessage only records the player's answer in
 * m_ExitCode, and Update acts on it in a later step. A quit goes from QUIT_ASKED to QUITTING,
 * during which Update steps the local states itself.
 */
#include "gameplay/ingame/GSPauseState.h"

#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MusicTheme.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSPauseMenuState.h"
#include "input/Controllers.h"
#include "shell/GameClock.h"
#include "sound/Music.h"
#include "sound/Sound.h"
#include "sound/Speech.h"
#include "states/GSMessage.h"
#include "states/StateServices.h"
#include "trading/world/PlayerProfile.h"

#include <cstring>

GSPauseState::GSPauseState() {
    SetName(kStateName);
    SetControlInhibitor(false);
    SetDrawInhibitor(false);
}

void GSPauseState::Setup() {
    // Read before the flag is cleared, so a HUD that was already hidden stays hidden after the
    // pause.
    m_SavedHud = g_HudVisible;
    g_HudVisible = 0;
    GameClock::Pause();
    // Must be matched by the LowerBlock in Cleanup, or force feedback stays blocked.
    RaiseBlock(g_BlockForceFeedback);
    g_ForceFeedbackDelay = 0;
    Controllers::StopEffects();
    m_ExitCode = RUNNING;
    SpawnState(new GSPauseMenuState, true, false);
    // Zero starts the count in Update; a negative value means it is not running.
    m_MusicTimer = 0.0f;
    m_MusicPaused = false;
    m_Backdrop.Show();
    m_LoadScreenPushed = 0;
    Music::FadeVolume(0, kMusicFadeSeconds, false);
    Sound::StopAllVoices();
    speech::Suspend();
}

void GSPauseState::PostQuitMessage(const GSLocalMessage& message) {
    if (GSGameState* game = GSGameState::GetInstance()) game->PostLocalMessage(message);
}

// Runs for a single step, since it leaves m_ExitCode at QUITTING.
void GSPauseState::StartQuit() {
    // Type 12 forwards as type 1: the game finishes and the front end comes back.
    GSLocalMessage m;
    m.type = 12;
    m.mode = 17;
    m.SetPayloadWord(0, 1);
    PostQuitMessage(m);
    GSGameState* game = GSGameState::GetInstance();
    if (game != nullptr) {
        game->ClearHoboFlag();
        // The local states wind down at full speed while the pause holds the game state.
        game->SetSubStatesReduced(false);
    }
    if (GSTopState* top = GSTopState::Instance()) {
        top->PushLoadScreen(true);
        m_LoadScreenPushed = 1;
    }
    // Replaces the value saved in Setup, so Cleanup keeps the HUD hidden on the way out.
    m_SavedHud = 0;
    m_ExitCode = QUITTING;
    if (PlayerProfile* profile = g_PlayerProfile; profile != nullptr && profile->m_MissionMenuReturn != -1) {
        profile->m_MissionMenuReturn = -1;
        profile->SetChanged();
    }
}

// Returns 0 to end the pause and -1 to stay in it.
int32_t GSPauseState::Update() {
    if (m_MusicTimer >= 0.0f) {
        m_MusicTimer += States::GetStepTime();
        // The music is paused only once its fade to silence has had its full time; the -1 keeps
        // this from happening twice.
        if (m_MusicTimer >= kMusicFadeSeconds) {
            m_MusicTimer = -1.0f;
            Music::Pause();
            m_MusicPaused = true;
        }
    }
    switch (m_ExitCode) {
    case RESUME: return 0;
    case QUIT_ASKED: StartQuit(); break;
    case QUITTING:
        // The pause holds the game state, so the manager is stepped from here to let the running
        // local states leave.
        if (GSGameState* game = GSGameState::GetInstance()) game->GetLocalStates().Update();
        break;
    default: break;
    }
    return -1;
}

void GSPauseState::Draw() {
    // SHOW and HIDE are counted, not switched: after two SHOWs, one HIDE does not undo both.
    if (m_ShowCount >= 1) m_Backdrop.DrawAll();
}

void GSPauseState::Control() {
    if (m_Backdrop.IsShown()) m_Backdrop.Update();
}

void GSPauseState::Cleanup() {
    Sound::ResumeAllVoices();
    speech::Resume();
    // After a quit the music is not brought back and the parking and driving states get no
    // UNPAUSE; speech, resumed just above, is stopped instead.
    if (m_ExitCode != QUITTING) {
        Music::Resume();
        Music::FadeVolume(MusicTheme::Current().GetMusicVolume(), kMusicFadeSeconds, false);
        DebugPrint("Parking Message Sent\n");
        Broadcast("GSParkingState", "UNPAUSE", 0);
        Broadcast("GSDrivingState", "UNPAUSE", 0);
    } else {
        speech::Stop(false);
    }
    LowerBlock(g_BlockForceFeedback);
    GameClock::Resume();
    g_HudVisible = m_SavedHud;
    if (m_LoadScreenPushed) {
        if (GSTopState* top = GSTopState::Instance()) top->PopLoadScreen();
        m_LoadScreenPushed = 0;
    }
    // Takes back the full speed that StartQuit set.
    if (GSGameState* game = GSGameState::GetInstance()) game->SetSubStatesReduced(true);
}

void GSPauseState::OnMessage(States::GSMessage* message) {
    if (message != nullptr) {
        const char* text = message->text;
        if (std::strcmp(text, "EXIT:RESUMEGAME") == 0) {
            // A quit under way cannot be taken back.
            if (m_ExitCode == RUNNING) m_ExitCode = RESUME;
        } else if (std::strcmp(text, "EXIT:QUITGAME:Y") == 0) {
            // Accepted only from RUNNING, so the first of resume and quit wins. An answer ending
            // in ":N" matches no branch and leaves the pause as it is.
            if (m_ExitCode == RUNNING) m_ExitCode = QUIT_ASKED;
        } else if (std::strcmp(text, "EXIT:RESTARTMISSION:Y") == 0) {
            Broadcast(nullptr, "RESTARTMISSION", 0);
        } else if (std::strcmp(text, "SHOW") == 0) {
            ++m_ShowCount;
        } else if (std::strcmp(text, "HIDE") == 0) {
            --m_ShowCount;
        }
    }
    BaseState::OnMessage(message);
}
