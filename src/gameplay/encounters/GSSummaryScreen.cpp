// The arrival summary: the summary menu, then the trading post or the sub-trader.
#include "gameplay/encounters/GSSummaryScreen.h"

#include "frontend/GSSummaryMenuState.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "input/Controllers.h"
#include "trading/world/GameWorld.h"
#include "trading/world/WorldRecords.h"

// Shows the summary menu over a backdrop and, once the menu has ended, hands the player on to one
// of two places. Setup blocks the pause, force feedback and camera changes, Update spawns the menu
// and waits for it, and Cleanup lifts the blocks again. Stop looks up whether the town has a
// sub-trader, and that answer steers the rest: with one, the waiting spawner is told and covers
// the change with a fade; without one, Cleanup posts a request for the trading post.
GSSummaryScreen::GSSummaryScreen(int32_t actionPoint) : GSStagedState(0), m_ActionPoint(actionPoint) {
    SetName(kStateName);
}

States::BaseState* GSSummaryScreen::Make(const GSLocalMessage& message) { return new GSSummaryScreen(message.extra); }

void GSSummaryScreen::PostLocal(const GSLocalMessage& message) {
    // A game that is ending takes no more requests.
    GSGameState* game = GSGameState::GetInstance();
    if (game != nullptr && !game->IsEnding()) game->PostLocalMessage(message);
}

States::BaseState* GSSummaryScreen::MakeMenu() { return new GSSummaryMenuState; }

// A negative action point or a missing world counts as no sub-trader, which leads to the trading
// post request.
bool GSSummaryScreen::HasSubTrader() const {
    const Location* town = g_GameWorld != nullptr && m_ActionPoint >= 0
                               ? g_GameWorld->FindLocationByActionPoint(m_ActionPoint)
                               : nullptr;
    return town != nullptr && town->HasSubTrader();
}

void GSSummaryScreen::Setup() {
    // No stage machine: the state ends by its own update.
    States::BaseState::Setup();
    g_HudVisible = 0;
    m_Backdrop.SetBackgroundValue(kBackdropDepth);
    m_Backdrop.Show();
    m_MenuSpawned = 0;
    m_FadePushed = 0;
    m_UnloadWaited = 0;
    RaiseBlock(g_BlockPause);
    RaiseBlock(g_BlockForceFeedback);
    g_ForceFeedbackDelay = 0;
    Controllers::StopEffects();
    RaiseBlock(g_BlockCameraChange);
    if (GSTopState* top = GSTopState::Instance()) {
        top->EnableButtonPrompts();
        m_PromptsOn = 1;
    }
}

int32_t GSSummaryScreen::Update() {
    m_Backdrop.Update();
    // The flag tells a menu not yet made from one that has ended, as both leave the state without
    // a child.
    if (!m_MenuSpawned) {
        if (!HasActiveChild()) {
            SpawnState(MakeMenu(), false, false);
            m_MenuSpawned = 1;
        }
        return -1;
    }
    return HasActiveChild() ? -1 : 0;
}

void GSSummaryScreen::Draw() { m_Backdrop.DrawAll(); }

void GSSummaryScreen::Stop() {
    // Looked up once and kept, so that Cleanup takes the same branch as Stop.
    m_SubTrader = HasSubTrader() ? 1 : 0;
    if (!m_SubTrader) return;
    if (GSTopState* top = GSTopState::Instance()) {
        top->PushFade(true, true);
        m_FadePushed = 1;
    }
    Broadcast("GSSTSpawnerState", "SUMMARYFADE", 0);
}

int32_t GSSummaryScreen::Unload() {
    // After a fade push the unload is held for exactly one extra poll.
    if (m_FadePushed && !m_UnloadWaited) {
        m_UnloadWaited = 1;
        return -1;
    }
    return 0;
}

void GSSummaryScreen::Cleanup() {
    // Prompts are switched off only if Setup switched them on, which needs a top state.
    if (m_PromptsOn) {
        if (GSTopState* top = GSTopState::Instance()) top->DisableButtonPrompts();
        m_PromptsOn = 0;
    }
    LowerBlock(g_BlockPause);
    LowerBlock(g_BlockForceFeedback);
    LowerBlock(g_BlockCameraChange);
    if (m_SubTrader) {
        // Pops only this state's own fade; the one the spawner pushed on SUMMARYFADE stays until
        // its scene has been spawned.
        if (m_FadePushed) {
            if (GSTopState* top = GSTopState::Instance()) top->PopFade(false, false);
        }
        m_FadePushed = 0;
    } else {
        GSLocalMessage post;
        post.type = kPostType;
        post.mode = kPostMode;
        post.fade = 1;
        if (m_ActionPoint >= 0) post.extra = m_ActionPoint;
        PostLocal(post);
    }
    GSStagedState::Cleanup();
}
