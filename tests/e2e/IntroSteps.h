#pragma once
// The opening mission of a new career as a player plays it, once "Play" has started it:
// the story's cut-scene skipped by select, the truck driven by keys under the scripted
// police chase along the roads to the career's starting town until the drive ends in a
// town (the chase's tip and the end's tip read and closed by select), the outro with its
// movie and reward, and the career going on at the starting town's trading post.
// Through the drive the truck's place in the camera's picture is kept.

#include "DriveSteps.h"
#include "MainMenuSteps.h"
#include "MissionSteps.h"
#include "ScriptedRun.h"
#include "StateFind.h"
#include "TipSteps.h"
#include "VirtualPad.h"

#include "gameplay/encounters/GSCopState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/missions/GSIntroMission.h"
#include "states/flash/FlashDialog.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace intro {

// What the opening mission showed on its way.
struct Seen {
    bool storyBlocks = false; // the story's land blocks forced while the cut-scene plays
    int32_t storyBlocksIn = -1; // of the story's own blocks 54 and 31, those in the land's slots
    int32_t blocksInDrive = -1; // pause and camera blocks still held once the drive starts
    int32_t cameraMode = -1; // the game camera's mode once the drive starts
    drive::Follow follow; // the truck in the camera's picture through the drive
    bool pickView = false; // set before the run: the camera button pressed once as the drive starts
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
// `scale` grows the waits for a run of fewer than six fixed steps a frame. The driver
// lives as long as the run's steps.
inline ScriptedRun& PlayStory(ScriptedRun& run, Seen& seen, uint32_t scale = 1) {
    auto driver = std::make_shared<drive::KeyDriver>();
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
        .Do("off to the starting town",
            [&seen, driver] {
                seen.blocksInDrive = g_BlockPause + g_BlockCameraChange;
                if (auto* camera = dynamic_cast<GSCamera*>(GetCurrentCamera())) seen.cameraMode = camera->GetGSMode();
                const Location* home = Mission() != nullptr ? Mission()->GetStartLocation() : nullptr;
                driver->SetRoute(drive::Route(0, home != nullptr ? home->m_APointNumber : 0));
            })
        // The chase's tip comes up as the drive starts: read and closed, the truck driven on.
        .Wait(tipsteps::ClosingTips([&seen, driver, frame = 0]() mutable {
                  if (g_CurrentCopState != nullptr) seen.chase = true;
                  if (Mission() == nullptr || Mission()->GetStage() != GSStagedState::PLAY) return true;
                  ++frame;
                  if (seen.pickView && (frame == 5 || frame == 6)) PushKey(SDL_SCANCODE_C, frame == 5);
                  seen.follow.Record(GetCurrentCamera(), GSGameState::GetPlayerTruck());
                  driver->Step(GSGameState::GetPlayerTruck());
                  return false;
              }),
              "to the starting town", 1800 * scale)
        .Do("reached",
            [&seen, driver] {
                driver->Release();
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
