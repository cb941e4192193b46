/*
 * Hands each town message to the sink if one is set, otherwise to the running game state, and logs
 * an error when there is neither. A mission launch takes the same path and then pushes a load
 * screen.
 */
#include "trading/towns/TownLocalMessages.h"

#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSLocalMessage.h"

namespace {
TownLocalMessageSink g_Sink = nullptr;
} // namespace

void SetTownLocalMessageSink(TownLocalMessageSink sink) { g_Sink = sink; }

void PostTownLocalMessage(const GSLocalMessage& message) {
    if (g_Sink != nullptr) {
        g_Sink(message);
    } else if (GSGameState* game = GSGameState::GetInstance()) {
        game->PostLocalMessage(message);
    } else {
        DebugPrint("ERROR: town: no game state takes local message %d (mode %d)\n", message.type, message.mode);
    }
}

void LaunchTownMission(int32_t extra, int32_t firstWord) {
    GSLocalMessage m;
    m.type = 11;
    m.mode = 8;
    m.extra = extra;
    // A negative word leaves the payload untouched; zero is written.
    if (firstWord >= 0) m.SetPayloadWord(0, firstWord);
    PostTownLocalMessage(m);
    if (GSTopState* top = GSTopState::Instance()) top->PushLoadScreen(true);
}
