#pragma once
// The global trading world and player profile for the trade tests: each TradeWorld
// starts from a fresh profile and a reset world, reads its text over the world, and
// leaves both as it found them (no profile, a reset world).

#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <string>

// The demo world's text from the source tree.
std::string DemoWorldText();

class TradeWorld {
public:
    TradeWorld();
    ~TradeWorld();
    TradeWorld(const TradeWorld&) = delete;
    TradeWorld& operator=(const TradeWorld&) = delete;

    // Reads "GameWorld { body }" over the reset world; returns the reports (the log of
    // the read goes to `log` when given).
    int Read(const std::string& body, std::string* log = nullptr);
    // Reads the demo world over the reset world; returns the reports.
    int ReadDemo();

    GameWorld& world() { return *g_GameWorld; }
    CareerState& career() { return g_PlayerProfile->GetCareer(); }
    PlayerProfile& profile() { return *g_PlayerProfile; }
};
