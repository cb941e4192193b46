#pragma once
// Where the town's screens post their local messages (the mission launches of the
// barman and of the rival's upgrade shop): the running game state, or a test's sink.

#include <cstdint>

class GSLocalMessage;

using TownLocalMessageSink = void (*)(const GSLocalMessage& message);

// A null sink posts to the game state again.
void SetTownLocalMessageSink(TownLocalMessageSink sink);
// To the sink when one is set, else to the game state; nothing (logged) without either.
void PostTownLocalMessage(const GSLocalMessage& message);
// A mission launch: local message 11 in mode 8 with the extra value and, when not
// negative, the first payload word; then a load screen.
void LaunchTownMission(int32_t extra, int32_t firstWord);
