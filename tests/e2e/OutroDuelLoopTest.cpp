// The final duel in the running game, headless on the demo tree with the fake clock: chosen
// from the mission menu (the carousel's last mission), the duel starts on the demo level
// with the rival's truck-it truck put down ahead of the player. With the rival's health
// gone the duel is won: the closing cut-scene "Outro.cut" plays, its end of the story
// hands over to the outro's news flashes (each cut short by select) and the credits (left
// by back), the character's finish is recorded in the profile and the game returns to the
// front end with the block counts at rest and no land block forced. On the way the duel's
// intro page finds its logo archive ("SPECIALMISSION011_<language>") and the duel's truck
// its animation set ("QuorbelANIMS.veh" with "Quorbel_ANM").

#include "GameLoop.h"
#include "MissionSteps.h"
#include "StateFind.h"

#include "frontend/GSCreditsState.h"
#include "frontend/GSMissionIntroState.h"
#include "frontend/GSMissionMenuState.h"
#include "gameplay/encounters/GSOutroFlashes.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/missions/GSOutroMission.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

namespace outro_duel_loop_test {

namespace {

constexpr int32_t kOutroNameId = 334;

GSOutroMission* Duel() { return Find<GSOutroMission>(); }

// The log's lines that name `name` (any case) and report it missing.
std::string MissingLines(const std::string& log, const std::string& name) {
    auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string wanted = lower(name);
    std::string found, line;
    std::istringstream in(log);
    while (std::getline(in, line)) {
        const std::string l = lower(line);
        if (l.find(wanted) != std::string::npos &&
            (l.find("not found") != std::string::npos || l.find("missing") != std::string::npos ||
             l.find("could not be streamed") != std::string::npos)) {
            found += line + "\n";
        }
    }
    return found;
}

// The carousel's place of the final duel (-1 when it is not listed).
int32_t DuelAt() {
    GSMissionMenuState* menu = MissionMenu();
    for (int32_t i = 0; menu != nullptr && i < MissionCarousel::MAX_MISSIONS; ++i) {
        const MissionDef* mission = menu->MissionAt(i);
        if (mission != nullptr && mission->m_NameId == kOutroNameId) return i;
    }
    return -1;
}

struct OutroDuelLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "pc/videos", "lang", "GameSpecific"});
        UseFakeClock(100'000'000ull); // six fixed steps a frame
        lastFrame = 5000;
    }
    ScriptedRun run;
};

TEST_F(OutroDuelLoop, TheDuelWonWithTheRivalsHealthGonePlaysTheStorysEndAndRecordsTheFinish) {
    int32_t duelAt = -1, stepsAtWin = -1, blocksAfter = -1, forcedAfter = 0;
    bool rivalThere = false, cutScene = false, flashes = false, finished = false, backInMenu = false;
    uint8_t finishedBefore = 1;
    OpenMainMenuSteps(run);
    OpenMissionMenuSteps(run, "mission menu");
    run.Do("the duel's place", [&] {
           duelAt = DuelAt();
           finishedBefore = g_PlayerProfile->m_CharacterFinished[3];
       })
        .TapUntil(SDL_SCANCODE_RIGHT, [&] { return MissionMenuCarousel()->GetIndex() == duelAt || duelAt < 0; },
                  "to the duel")
        .Tap(SDL_SCANCODE_RETURN, "choose the duel")
        .Wait([] { return Running(ChildAs<GSMissionIntroState>(MissionMenu())); }, "intro page", 600)
        .Wait([] { return ChildAs<GSMissionIntroState>(MissionMenu())->IsShown(); }, "intro laid out", 120)
        .Tap(SDL_SCANCODE_RETURN, "accept")
        .Wait([] { return Duel() != nullptr && Duel()->GetStage() == GSStagedState::PLAY; }, "the duel plays", 2400)
        .Do("the rival's health gone", [&] {
            VehicleMover* rival = Duel()->Props().GetTruck();
            rivalThere = rival != nullptr;
            if (rival != nullptr) rival->m_Health = 0.0f;
        })
        .Wait([] { return Duel() == nullptr || Duel()->GetStage() >= GSStagedState::WON; }, "won", 120)
        .Do("won", [&] { stepsAtWin = Duel() != nullptr && Duel()->HasWon() ? 1 : 0; })
        // The result's hold, the props' release, the story's land; then the cut-scene.
        .Wait([&] {
                  if (Find<GSOutroFlashes>() != nullptr) flashes = true;
                  return flashes || Duel() == nullptr;
              },
              "the story's end and the flashes", 2400)
        // Select cuts each flash short; the credits follow and back leaves them.
        .TapUntil(SDL_SCANCODE_RETURN,
                  [] { return Find<GSCreditsState>() != nullptr || Find<GSOutroFlashes>() == nullptr; },
                  "through the flashes", 100)
        .TapUntil(SDL_SCANCODE_ESCAPE, [] { return Find<GSOutroFlashes>() == nullptr; }, "through the credits", 40)
        .Wait([] { return Duel() == nullptr; }, "the duel over", 2400)
        .Do("finish recorded", [&] { finished = g_PlayerProfile->m_CharacterFinished[3] != 0; })
        .Wait([] { return Running(FrontEndMenu()); }, "back at the front end", 2400)
        .Do("at rest", [&] {
            backInMenu = true;
            blocksAfter = g_BlockPause + g_BlockForceFeedback + g_BlockCameraChange;
            forcedAfter = ForcedLandBlocks();
        });
    OnFramesAfterBoot([this](uint32_t at) { run.Frame(at); });
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    cutScene = log.contains("Cutscene with Outro.cut") && !log.contains("cut-scene Outro.cut cannot be played");
    EXPECT_TRUE(run.Done()) << run.Failure();
    EXPECT_GE(duelAt, 0) << "the final duel is listed in the mission menu";
    EXPECT_EQ(finishedBefore, 0);
    EXPECT_TRUE(rivalThere) << "the rival's truck-it truck came";
    EXPECT_EQ(stepsAtWin, 1) << "the rival's health gone wins the duel";
    EXPECT_TRUE(cutScene) << "\"Outro.cut\" played";
    EXPECT_TRUE(flashes) << "the outro flashes followed";
    EXPECT_TRUE(finished) << "the character's finish is recorded";
    EXPECT_TRUE(backInMenu);
    EXPECT_EQ(blocksAfter, 0) << "the block counts are at rest after the duel";
    EXPECT_EQ(forcedAfter, 0) << "no land block stays forced";
    for (const char* name : {"SPECIALMISSION011", "QuorbelANIMS", "Quorbel_ANM"}) {
        EXPECT_EQ(MissingLines(log.text(), name), "") << name;
    }
}

} // namespace

} // namespace outro_duel_loop_test
