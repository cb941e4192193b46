#pragma once
// The opening mission of a new career as a player plays it, once "Play" has started it:
// the story's cut-scene skipped by select, the truck held at full throttle under the
// scripted police chase until the drive ends in a town (the chase's tip and the end's
// tip read and closed by select), the outro with its movie and reward, and the career
// going on at the starting town's trading post.

#include "MainMenuSteps.h"
#include "MissionSteps.h"
#include "ScriptedRun.h"
#include "StateFind.h"
#include "TipSteps.h"
#include "VirtualPad.h"

#include "gameplay/encounters/GSCopState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/missions/GSIntroMission.h"
#include "states/flash/FlashDialog.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

#include <SDL.h>

#include <string>

namespace intro {

// What the opening mission showed on its way.
struct Seen {
    bool storyBlocks = false; // the story's land blocks forced while the cut-scene plays
    int32_t storyBlocksIn = -1; // of the story's own blocks 54 and 31, those in the land's slots
    int32_t blocksInDrive = -1; // pause and camera blocks still held once the drive starts
    bool chase = false;
    bool won = false;
    int32_t endTip = -1;
    std::string movie; // the result movie that played
    bool rewardShown = false;
    int32_t reward = -1;
    int32_t town = -1; // the career's town (action point) at the trading post
    int32_t introFlag = -1, careerBegun = -1, forcedAfter = -1;
    int32_t townBlock = -2, keptBlock = -3; // the town's "blockID" and the land's town entry
};

inline GSIntroMission* Mission() { return Find<GSIntroMission>(); }

// Adds the steps from "Play" having been selected to the starting town's trading post.
// `scale` grows the waits for a run of fewer than six fixed steps a frame.
inline ScriptedRun& PlayStory(ScriptedRun& run, Seen& seen, uint32_t scale = 1) {
    return run
        .Wait([] { return Mission() != nullptr && Mission()->GetIntroStep() == GSIntroMission::STEP_WAIT; },
              "the story plays", 2400 * scale)
        .Do("story blocks",
            [&seen] {
                seen.storyBlocks = Land::GetForcedBlock(0) == 54 && Land::GetForcedBlock(2) == 0 &&
                                   Land::GetForcedBlock(3) == 31;
                // The level script names the story's blocks, so the land takes them in.
                seen.storyBlocksIn = 0;
                for (int32_t number : {54, 31}) {
                    const LandBlock* block = Land::GetBlockRecord(number);
                    seen.storyBlocksIn += block != nullptr && block->m_LoadedIndex >= 0 ? 1 : 0;
                }
            })
        .TapUntil(SDL_SCANCODE_RETURN,
                  [] { return Mission() == nullptr || Mission()->GetIntroStep() > GSIntroMission::STEP_WAIT; },
                  "skip the story")
        .Wait([] { return Mission() == nullptr || Mission()->GetStage() == GSStagedState::PLAY; }, "the drive",
              600 * scale)
        .Do("full throttle",
            [&seen] {
                seen.blocksInDrive = g_BlockPause + g_BlockCameraChange;
                PushKey(SDL_SCANCODE_UP, true);
            })
        // The chase's tip comes up as the drive starts: read and closed, throttle held.
        .Wait(tipsteps::ClosingTips([&seen] {
                  if (g_CurrentCopState != nullptr) seen.chase = true;
                  return Mission() == nullptr || Mission()->GetStage() != GSStagedState::PLAY;
              }),
              "to the starting town", 900 * scale)
        .Do("reached",
            [&seen] {
                PushKey(SDL_SCANCODE_UP, false);
                seen.won = Mission() != nullptr && Mission()->HasWon();
                seen.endTip = Mission() != nullptr ? Mission()->GetEndTip() : -1;
            })
        // The end's tip (which town was reached, or busted) is read and closed.
        .Wait(tipsteps::ClosingTips([&seen] {
                  GSIntroMission* mission = Mission();
                  if (mission == nullptr) return true;
                  FlashMovieDialog& movie = mission->MovieDialog();
                  if (seen.movie.empty() && movie.GetMode() == FlashDialog::MODE_PLAYING) {
                      seen.movie = movie.OwnMovie().GetMovieName();
                  }
                  if (mission->RewardText().IsShown()) {
                      seen.rewardShown = true;
                      seen.reward = mission->RewardText().GetAmount();
                  }
                  return false;
              }),
              "the mission over", 1200 * scale)
        .Wait([] { return Running(Find<GSTradingPost>()); }, "the starting town's trading post", 1800 * scale)
        .Do("the career at the starting town", [&seen] {
            const Location* at = g_PlayerProfile->GetCareer().m_CurrentLocation;
            seen.town = at != nullptr ? at->m_APointNumber : -1;
            seen.introFlag = g_PlayerProfile->m_IntroFlag;
            seen.careerBegun = g_PlayerProfile->m_CareerBegun;
            // In a town the land keeps the town's block in its own entry.
            seen.forcedAfter = ForcedLandBlocks(GSGameState::TOWN_FORCED_ENTRY);
            seen.townBlock = at != nullptr ? at->blockID : -1;
            seen.keptBlock = Land::GetForcedBlock(GSGameState::TOWN_FORCED_ENTRY);
        });
}

} // namespace intro
