// The store state's storekeeper: the cut-scene phases, the lines it asks for and the
// counting of the sub-lines the cut-scene has.
#include "trading/towns/GSStoreState.h"

#include "sound/Speech.h"
#include "states/StateServices.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/CareerState.h"
#include "trading/world/PlayerProfile.h"
#include "core/RandNum.h"
#include "trading/world/WorldRecords.h"

#include <cstdio>
#include <cstring>

// Steers the store's cut-scene through numbered phases by broadcasting text messages to it. The
// Play methods choose a line and pass it to PlayLine, which records the phase and sends the
// camera, skip and line messages; DriveCutScene handles the timed phases and the button presses.
// AskSubLines and CountSubLines first learn how many variants a line has, which the later random
// choices rely on. Line replies and count replies share lineRequest, so a new request replaces the
// reply text of the one before.
void GSStoreState::SendToCutScene(const char* text, int32_t code, int32_t value) {
    Broadcast(kCutSceneState, text, code, value);
}

bool GSStoreState::MenuButtonPressed() const {
    for (int32_t button = 24; button <= 29; ++button) {
        if (MenuInput::ButtonPressed(button, false)) return true;
    }
    return false;
}

void GSStoreState::PlayLine(int32_t newPhase, const char* reply, int32_t lineCode, bool withRequest, int32_t camera,
                            bool skip) {
    phase = newPhase;
    // The request is filled in before its handle goes out with CHANGELINE. Without a request,
    // handle 0 is sent and lineRequest keeps its old content.
    if (withRequest) {
        std::snprintf(lineRequest.text, sizeof lineRequest.text, "%s", reply);
        lineRequest.toSender = 1;
        lineRequest.pending = 1;
    }
    SendToCutScene("USERCAMERACONTROL", camera, cameraRequest.Handle());
    SendToCutScene(skip ? "EN-SKIP" : "DIS-SKIP", 0, 0);
    SendToCutScene("CHANGELINE", lineCode, withRequest ? lineRequest.Handle() : 0);
}

void GSStoreState::PlayZoomIn() { PlayLine(2, "CSDONEZOOMIN", 5, true, 0, true); }

void GSStoreState::PlayIntro() {
    // Marked as met when the introduction starts, so skipping it makes no difference.
    if (trader != nullptr) trader->m_Met = 1;
    PlayLine(3, "CSDONEINTRO", introLineCode, true, 1, true);
}

void GSStoreState::PlayMenuWait() {
    countdown = idleDelay;
    speech::Stop(false);
    PlayLine(4, "", 4, false, 1, false);
}

void GSStoreState::PlayIdle() {
    idleDelay = NextIdleDelay(idleDelay);
    countdown = idleDelay;
    const int32_t sub = idleLines.IsInitialised() ? int32_t(idleLines.Next()) : 0;
    PlayLine(5, "CSDONEIDLE", sub * 256 + 9, true, 1, true);
}

void GSStoreState::PlayUpgrade() {
    const int32_t sub = upgradeLines.IsInitialised() ? int32_t(upgradeLines.Next()) : 0;
    PlayLine(6, "CSDONEUPGRADE", sub * 256 + 10, true, 1, false);
}

void GSStoreState::PlayFarewell() {
    CareerState* career = g_PlayerProfile != nullptr ? &g_PlayerProfile->GetCareer() : nullptr;
    // Without a profile the visit counts as one without trade.
    const VisitResult result = career != nullptr ? ComputeVisitResult(career->GetStats()) : VisitResult::NoTrade;
    const int32_t count = result == VisitResult::NoTrade ? noTradeExits
                          : result == VisitResult::Profit ? profitExits
                                                          : exits;
    // The guard keeps a count of 0 away from the random call; variant 0 is used instead.
    const int32_t sub = count > 0 ? int32_t(RandNum::Rand(count)) : 0;
    PlayLine(7, "CSDONEOUTRO", sub * 256 + FarewellLine(result), true, 0, true);
}

void GSStoreState::AskSubLines(int32_t line, const char* reply) {
    std::snprintf(lineRequest.text, sizeof lineRequest.text, "%s", reply);
    lineRequest.toSender = 1;
    lineRequest.pending = 1;
    SendToCutScene("GETNUM_SUBLINES", line, lineRequest.Handle());
}

// Each reply stores its count and asks for the next, in the order upgrades, idles, exits, no-trade
// exits, profit exits. The questions go one at a time because lineRequest holds a single reply
// text. A count of 0 leaves the line picker untouched but still continues the chain.
void GSStoreState::CountSubLines(const char* text, int32_t count) {
    if (count < 0) count = 0;
    if (std::strcmp(text, "NUM_UPGRADES") == 0) {
        upgrades = count;
        if (count > 0) upgradeLines.Init(uint32_t(count));
        AskSubLines(9, "NUM_IDLES");
    } else if (std::strcmp(text, "NUM_IDLES") == 0) {
        idles = count;
        if (count > 0) idleLines.Init(uint32_t(count));
        AskSubLines(8, "NUM_EXITS");
    } else if (std::strcmp(text, "NUM_EXITS") == 0) {
        exits = count;
        AskSubLines(7, "NUM_NOTRADES");
    } else if (std::strcmp(text, "NUM_NOTRADES") == 0) {
        noTradeExits = count;
        AskSubLines(6, "NUM_PROFIT");
    } else if (std::strcmp(text, "NUM_PROFIT") == 0) {
        profitExits = count;
    }
}

void GSStoreState::DriveCutScene() {
    const float dt = States::GetStepTime();
    switch (phase) {
    case 1:
        countdown -= dt;
        if (countdown <= 0.0f) PlayZoomIn();
        break;
    case 4:
        // A press skips the current line and restarts the full idle delay, so idle lines come only
        // after a stretch without input.
        if (MenuButtonPressed()) {
            SendToCutScene("FORCE_SKIP", 0, cameraRequest.Handle());
            countdown = idleDelay;
        } else if (countdown < 0.0f) {
            PlayIdle();
        } else {
            countdown -= dt;
        }
        break;
    case 5:
        if (MenuButtonPressed()) {
            SendToCutScene("FORCE_SKIP", 0, cameraRequest.Handle());
            // The phase is set directly, without PlayMenuWait. countdown still holds the whole
            // delay that PlayIdle stored, since phase 5 doesn't count down.
            phase = 4;
        }
        break;
    default:
        break;
    }
}
