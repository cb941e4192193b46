// The auto-save in the running game, over two starts of it in one documents folder.
// Run 1: at the title screen a career is started between frames and auto-saved by the
// launcher without a caller, one step a frame, while the title keeps drawing; then a
// later save is cut off after its new file is in place but before its lock is gone (as
// a crash there would leave it), and the game quits. Run 2, a new start: start at the
// title runs the save check, whose recovery puts the last good save back, and the load
// gives the career of run 1 back.

#include "GameLoop.h"
#include "VirtualPad.h"

#include "frontend/GlobalTopState.h"
#include "frontend/GSPressStartState.h"
#include "frontend/pc/AutoSaveState.h"
#include "frontend/pc/GSPCLoadGameState.h"
#include "frontend/pc/SaveFiles.h"
#include "platform/win32/Window.h"
#include "shell/InGame.h"
#include "states/StateHooks.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace auto_save_loop_test {

namespace {

using Bytes = std::vector<char>;

// What run 1 puts in the career it saves, and what the cut-off save would have written.
struct Career {
    int32_t cash;
    int32_t countdown;
    uint8_t bribe;
};
constexpr Career kSaved = {4321, 7, 1};
constexpr Career kCutOff = {9876, 3, 0};

struct AutoSaveLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        ClearLastMessageBoxText();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(16'666'667ull); // one fixed step a frame
        // The title's sounds play on the loopback device, mixed a frame's worth a frame.
        UseLoopbackSound();
    }
    void TearDown() override {
        SetSaveLoadedFlag(false);
        GameLoopTest::TearDown();
    }
    // The title screen, once it has built its screen; null before and after.
    static GSPressStartState* Title() {
        GSTopState* top = GSTopState::Instance();
        auto* title = top ? dynamic_cast<GSPressStartState*>(top->GetSubState(0)) : nullptr;
        return title != nullptr && title->IsBuilt() ? title : nullptr;
    }
    static AutoSaveState* RunningSave() {
        GSTopState* top = GSTopState::Instance();
        States::BaseState* save = top ? top->GetSubState(1) : nullptr;
        return save != nullptr && std::strcmp(save->GetName(), "AutoSaveState") == 0
                   ? static_cast<AutoSaveState*>(save)
                   : nullptr;
    }
    static void SetCareer(const Career& c) {
        g_PlayerProfile->GetCareer().m_Cash = c.cash;
        g_PlayerProfile->m_JourneyCountdown = c.countdown;
        g_PlayerProfile->m_BribeFlags[3] = c.bribe;
        g_PlayerProfile->SetChanged();
    }

    std::string Path(const char* file) const { return tree.saveFolder() + "/" + file; }
    bool Has(const char* file) const { return std::ifstream(Path(file)).good(); }
    Bytes Read(const char* file) const {
        std::ifstream in(Path(file), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

int Channel(const TestImage& image, int x, int y, int shift) { return int((image.at(x, y) >> shift) & 0xFF); }
// Near an 8-bit colour, channel by channel.
bool IsNear(const TestImage& image, int x, int y, int r, int g, int b) {
    return std::abs(Channel(image, x, y, 16) - r) < 24 && std::abs(Channel(image, x, y, 8) - g) < 24 &&
           std::abs(Channel(image, x, y, 0) - b) < 24;
}

// Each of the title's pictures in its own colour at a point only it covers (centres
// from the title's layout), as every frame of the standing title shows them.
struct Spot {
    const char* name;
    int x, y, r, g, b;
};
const Spot kTitleSpots[] = {
    {"SPIKYSTAR", 307, 190, 255, 204, 0}, {"BIGGRAVO", 300, 130, 255, 136, 0}, {"VANTROSE", 380, 240, 221, 34, 34},
    {"TWO", 441, 206, 34, 102, 238},       {"BANNER", 320, 445, 34, 170, 68},   {"MA", 320, 300, 153, 51, 204},
    {"ZELVIE", 211, 340, 238, 119, 187},   {"TORNIK", 415, 321, 0, 170, 170},   {"WENK", 150, 330, 170, 102, 51},
    {"AMBREL", 492, 345, 102, 204, 255},   {"STICKER", 100, 420, 17, 34, 85},
};

TEST_F(AutoSaveLoop, TheCareerSavedAtTheTitleComesBackAfterACutOffSaveAndASecondStart) {
    DrawPictures();
    lastFrame = 2000;
    // Run 1.
    enum Phase { WAIT, SAVING, SAVED, CUTTING, DONE } phase = WAIT;
    uint32_t builtAt = 0, launchedAt = 0, endedAt = 0;
    std::vector<int32_t> steps; // the first save's step after each frame
    std::vector<TestImage> shots;
    int32_t firstResult = -1, cutResult = -1;
    bool launched = false, relaunched = false, worldLoaded = false, firstWhole = false, seen = false;
    std::vector<std::string> filesAfterFirst;
    Bytes firstSave;
    onFrame = [&](uint32_t at) {
        MixOneFrame();
        switch (phase) {
        case WAIT:
            if (builtAt == 0 && Title() != nullptr) builtAt = at;
            // 4.5 s after the build every picture has popped in and stands in its place.
            if (builtAt != 0 && at == builtAt + 280) {
                shots.push_back(Presented());
                worldLoaded = g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED;
                // A new career, as the character select and the name entry leave it.
                g_PlayerProfile->StartCareer(32);
                g_PlayerProfile->GetCareer().m_Character = 32;
                g_PlayerProfile->SetName("TRUCKER1");
                g_PlayerProfile->m_GameMode = 1;
                SetCareer(kSaved);
                g_PlayerProfile->m_NameCheck = 1; // a new profile
                launched = CallLoadSaveLauncher(nullptr, GAMESAVEMODE_AUTOSAVE, nullptr);
                launchedAt = at;
                phase = SAVING;
            }
            return;
        case SAVING:
            if (AutoSaveState* save = RunningSave()) {
                seen = true;
                steps.push_back(save->GetStep());
                if (steps.size() == 4) shots.push_back(Presented());
            } else if (seen || at > launchedAt + 2) {
                endedAt = at;
                firstResult = TakeAutoSaveResult();
                phase = SAVED;
            }
            return;
        case SAVED:
            if (at != endedAt + 2) return;
            shots.push_back(Presented());
            firstWhole = SaveFiles::CheckFile("TRUCKER1", SaveFiles::Kind::Save) == SaveFiles::Check::Good;
            for (const char* file : {"TRUCKER1.GVX", "TRUCKER1.GVX.bak", "TRUCKER1.GVX.lock", "TRUCKER1.GVX.tmp"}) {
                if (Has(file)) filesAfterFirst.push_back(file);
            }
            firstSave = Read("TRUCKER1.GVX");
            // Play goes on and the next save starts.
            SetCareer(kCutOff);
            relaunched = CallLoadSaveLauncher(nullptr, GAMESAVEMODE_AUTOSAVE, nullptr);
            launchedAt = at;
            seen = false;
            phase = CUTTING;
            return;
        case CUTTING:
            if (AutoSaveState* save = RunningSave()) {
                seen = true;
                // Its new file has just replaced the old one: auto-saving switched off now
                // ends it before the lock goes.
                if (save->GetStep() == AutoSaveState::STEP_UNLOCK) SetAutoSaveFlag(false);
            } else if (seen || at > launchedAt + 2) {
                cutResult = TakeAutoSaveResult();
                phase = DONE;
                g_QuitFlag = 1;
            }
            return;
        case DONE:
            return;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_EQ(phase, DONE) << "built " << builtAt << ", launched " << launchedAt << ", ended " << endedAt;
    EXPECT_TRUE(worldLoaded);
    EXPECT_TRUE(launched);
    EXPECT_EQ(firstResult, AUTOSAVE_SAVED);
    // Name check, space check, then the run 0, 6, 5, 1, 2, 7, 3, 0: one step a frame.
    EXPECT_EQ(steps, (std::vector<int32_t>{9, 0, 6, 5, 1, 2, 7, 3, 0})) << "after the frames from " << launchedAt;
    // The title drew the same before, during and after the save.
    ASSERT_EQ(shots.size(), 3u);
    const char* const when[] = {"before", "during", "after"};
    for (size_t i = 0; i < shots.size(); ++i) {
        for (const Spot& s : kTitleSpots) {
            EXPECT_TRUE(IsNear(shots[i], s.x, s.y, s.r, s.g, s.b)) << s.name << " " << when[i] << " the save";
        }
    }
    EXPECT_TRUE(firstWhole);
    EXPECT_EQ(filesAfterFirst, std::vector<std::string>{"TRUCKER1.GVX"}) << "no lock, temp or backup of a first save";
    // The cut-off save: its file in place, the first save backed up, the lock left.
    EXPECT_TRUE(relaunched);
    EXPECT_EQ(cutResult, AUTOSAVE_NONE) << "never reported written";
    EXPECT_TRUE(Has("TRUCKER1.GVX.lock"));
    EXPECT_FALSE(Has("TRUCKER1.GVX.tmp"));
    EXPECT_EQ(Read("TRUCKER1.GVX.bak"), firstSave);
    EXPECT_NE(Read("TRUCKER1.GVX"), firstSave);
    EXPECT_EQ(SaveFiles::CheckFile("TRUCKER1", SaveFiles::Kind::Save), SaveFiles::Check::Good)
        << "the cut-off save's file is whole, but it was never reported written";

    // Run 2: a new start. Start at the title runs the save check.
    phase = WAIT;
    builtAt = 0;
    uint32_t pressedAt = 0, recoveredAt = 0, loadedAt = 0;
    bool freshProfile = false, autoSaveOn = false, restored = false;
    std::string loadedName;
    int32_t loadedCash = 0, loadedCharacter = 0, loadedMode = 0, loadedCountdown = 0;
    uint8_t loadedBribe = 0;
    onFrame = [&](uint32_t at) {
        MixOneFrame();
        if (builtAt == 0) {
            if (Title() == nullptr) return;
            builtAt = at;
            freshProfile = g_PlayerProfile != nullptr && std::strcmp(g_PlayerProfile->m_PlayerName, "TRUCKER1") != 0 &&
                           g_PlayerProfile->GetCareer().m_Cash != kSaved.cash;
            autoSaveOn = GetAutoSaveFlag();
            return;
        }
        if (at == builtAt + 280) PushKey(SDL_SCANCODE_RETURN, true);
        if (at == builtAt + 282) {
            PushKey(SDL_SCANCODE_RETURN, false);
            pressedAt = at;
        }
        if (pressedAt == 0) return;
        if (recoveredAt == 0) {
            if (Has("TRUCKER1.GVX.lock")) return;
            recoveredAt = at;
            restored = Read("TRUCKER1.GVX") == firstSave;
            // The player picks the save: its load.
            SetSaveLoadedFlag(false);
            GSTopState::Instance()->SpawnState(new GSPCLoadGameState("TRUCKER1"), false, false);
            return;
        }
        if (loadedAt == 0 && GetSaveLoadedFlag()) {
            loadedAt = at;
            loadedName = g_PlayerProfile->m_PlayerName;
            loadedCash = g_PlayerProfile->GetCareer().m_Cash;
            loadedCharacter = g_PlayerProfile->GetCareer().m_Character;
            loadedMode = g_PlayerProfile->m_GameMode;
            loadedCountdown = g_PlayerProfile->m_JourneyCountdown;
            loadedBribe = g_PlayerProfile->m_BribeFlags[3];
            g_QuitFlag = 1;
        }
        if (at > builtAt + 900) g_QuitFlag = 1; // astray: fails below
    };
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_NE(builtAt, 0u) << "the title came up again";
    EXPECT_TRUE(freshProfile) << "a new start begins with a new profile";
    EXPECT_TRUE(autoSaveOn) << "a new start begins with auto-saving on";
    ASSERT_NE(recoveredAt, 0u) << "the save check recovered the cut-off save" << log.text();
    EXPECT_TRUE(log.contains("its backup is restored"));
    EXPECT_TRUE(restored) << "the first save, the last one reported written, is back";
    ASSERT_NE(loadedAt, 0u) << "the load finished" << log.text();
    EXPECT_EQ(loadedName, "TRUCKER1");
    EXPECT_EQ(loadedCash, kSaved.cash);
    EXPECT_EQ(loadedCharacter, 32);
    EXPECT_EQ(loadedMode, 1);
    EXPECT_EQ(loadedCountdown, kSaved.countdown);
    EXPECT_EQ(loadedBribe, kSaved.bribe);
    EXPECT_FALSE(Has("TRUCKER1.GVX.lock"));
    EXPECT_FALSE(Has("TRUCKER1.GVX.tmp"));
}

} // namespace

} // namespace auto_save_loop_test
