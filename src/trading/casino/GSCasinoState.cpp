// The casino's entry and exit.
#include "trading/casino/GSCasinoState.h"

#include "core/DebugPrint.h"
#include "trading/casino/Card.h"
#include "trading/casino/CasinoUi.h"
#include "trading/casino/GSCasinoBlackJackState.h"
#include "trading/casino/GSCasinoHiLoState.h"
#include "trading/casino/GSCasinoPokerState.h"
#include "trading/casino/GSCasinoRedDogState.h"
#include "trading/casino/GSCasinoSnapState.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

// Wraps one card game as a child state and judges the visit when it closes. Setup notes the cash
// and spawns the game, Update keeps the state alive while that child is active or queued, and
// Cleanup compares the cash with the noted amount and reports to the bar. The constructor copies
// the configuration, and the game gets a pointer to that copy, so this state must outlive its
// child.
GSCasinoState::GSCasinoState(const CasinoConfig& config) : m_Config(config) {
    SetName(kStateName);
}

GSCasinoGameState* GSCasinoState::CreateGame(CasinoConfig* config) {
    switch (config->game) {
    case CasinoConfig::SNAP: return new GSCasinoSnapState(config);
    case CasinoConfig::BLACKJACK: return new GSCasinoBlackJackState(config);
    case CasinoConfig::RED_DOG: return new GSCasinoRedDogState(config);
    case CasinoConfig::POKER: return new GSCasinoPokerState(config, false);
    case CasinoConfig::HI_LO: return new GSCasinoHiLoState(config);
    case CasinoConfig::POKER_JOKERS:
        // Set before the game is built; Setup has cleared it beforehand, so the other games start
        // without jokers.
        g_jokers = true;
        return new GSCasinoPokerState(config, true);
    default:
        DebugPrint("ERROR: GSCasinoState: there is no casino game %d; the casino closes\n", config->game);
        return nullptr;
    }
}

void GSCasinoState::Setup() {
    m_CashAtEntry = m_Config.career != nullptr ? m_Config.career->GetCash() : 0;
    // Remembered now because Cleanup can no longer tell whose career it was once the profile has
    // let go of it.
    m_ProfileCareer = m_Config.career != nullptr && m_Config.career == PlayerProfile::GetCareerState();
    if (m_Config.career == nullptr) {
        DebugPrint("WARNING: GSCasinoState: no career state; no cash can move\n");
    }
    g_jokers = false;
    SetDrawInhibitor(true);
    // With no game there is no child, so the next Update returns 0 and the casino closes.
    if (GSCasinoGameState* game = CreateGame(&m_Config)) {
        SpawnState(game, false, false);
    }
}

// The queued child counts as well, or the state could end before its game has become active.
int32_t GSCasinoState::Update() { return HasActiveChild() || GetQueuedChild() != nullptr ? -1 : 0; }

void GSCasinoState::Cleanup() {
    // At the program's exit the profile may have gone before the states it outlived: the
    // career is read only while it is still the profile's.
    CareerState* career = m_Config.career;
    const bool careerAlive = career != nullptr && (career == PlayerProfile::GetCareerState() || !m_ProfileCareer);
    // Falling back to the entry cash makes the gain 0, so the gallery condition is not met.
    const int32_t cash = careerAlive ? career->GetCash() : m_CashAtEntry;
    // Entering with 1000 and leaving with 1500 is just enough. The 64-bit subtraction cannot
    // overflow.
    if (int64_t(cash) - int64_t(m_CashAtEntry) >= kGalleryGain && g_GameWorld != nullptr) {
        g_GameWorld->m_GalleryMap.SetConditionMet(kGalleryCondition, true);
    }
    Broadcast(kBarStateName, kExitMessage, 0);
    CasinoUi::ClearPresses();
}
