// The milestone run: the real start-up and frame loop, headless on the demo tree with a
// documents folder of its own, from the top state's load to a clean exit. Each stage of
// the game adds its part here.

#include "GameLoop.h"
#include "VirtualPad.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "frontend/GSCharacterSelectState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/pc/GSPCEnterNameState.h"
#include "frontend/pc/GSProfileMenuState.h"
#include "frontend/pc/SaveFiles.h"
#include "states/menu/MenuButton.h"
#include "gameplay/ingame/BlockCounters.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "platform/win32/Window.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws the whole screen white below everything, so that the fade and the load screen
// show against it.
class WhiteScreenState : public States::BaseState {
public:
    WhiteScreenState() { SetName("WhiteScreen"); }
    int32_t Update() override { return -1; }
    void Draw() override { GrDrawFilledRect(0, 0, 100, 640, 480, 0xFFFFFFFFu); }
};

int Channel(const TestImage& image, int x, int y, int shift) { return int((image.at(x, y) >> shift) & 0xFF); }
bool IsWhite(const TestImage& image, int x, int y) {
    return Channel(image, x, y, 16) > 240 && Channel(image, x, y, 8) > 240 && Channel(image, x, y, 0) > 240;
}
bool IsBlack(const TestImage& image, int x, int y) {
    return Channel(image, x, y, 16) < 8 && Channel(image, x, y, 8) < 8 && Channel(image, x, y, 0) < 8;
}
// Near an 8-bit colour, channel by channel.
bool IsNear(const TestImage& image, int x, int y, int r, int g, int b) {
    return std::abs(Channel(image, x, y, 16) - r) < 24 && std::abs(Channel(image, x, y, 8) - g) < 24 &&
           std::abs(Channel(image, x, y, 0) - b) < 24;
}

struct MilestoneLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        ClearLastMessageBoxText();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(16'666'667ull); // one fixed step a frame
    }
};

TEST_F(MilestoneLoop, TheFrontEndLoadsInStepsShowsItsFadeAndLoadScreenAndExitsCleanly) {
    std::vector<int32_t> steps; // each load step seen, in order
    std::string rootName, topName;
    bool profileMade = false, worldRead = false, countsAtRest = false;
    uint32_t loaded = 0;
    TestImage rest, faded, unfaded, loading, after;
    int loadPicture = -1;
    int panelHeight = 0, panelWidth = 0; // the hint panel's size as laid out for its texts
    onFrame = [&](uint32_t at) {
        GSTopState* top = GSTopState::Instance();
        if (top == nullptr) return;
        if (loaded == 0) {
            if (steps.empty() || steps.back() != top->GetLoadStep()) steps.push_back(top->GetLoadStep());
            // Ready once the load is over and the trading world has been read.
            const WorldLoadResult world = g_GameWorld->GetLoadResult();
            if (top->GetPhase() != States::BaseState::PhaseRunning || world == WorldLoadResult::NONE ||
                world == WorldLoadResult::BUSY) {
                return;
            }
            loaded = at;
            rootName = top->GetParent() ? top->GetParent()->GetName() : "";
            topName = top->GetName();
            profileMade = g_PlayerProfile != nullptr;
            worldRead = g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED;
            countsAtRest = top->GetFadeRequests() == 0 && top->GetLoadScreenRequests() == 0 &&
                           top->GetPromptEnableCount() == 0 && g_BlockPause == 0 &&
                           GetGlobalTopState().GetFadeLevel() == 0.0f;
            top->SpawnState(new WhiteScreenState, false, false);
            return;
        }
        switch (at - loaded) {
        case 5:
            rest = Presented();
            top->PushFade(true, true);
            break;
        case 8:
            faded = Presented();
            top->PopFade(true, true);
            break;
        case 11:
            unfaded = Presented();
            loadPicture = top->GetLoadScreen().GetPictureNumber();
            top->PushLoadScreen(false);
            break;
        case 15:
            loading = Presented();
            panelWidth = int(top->GetLoadScreen().GetPanel().GetWidth());
            panelHeight = int(top->GetLoadScreen().GetPanel().GetHeight());
            top->PopLoadScreen();
            break;
        case 19:
            after = Presented();
            g_QuitFlag = 1;
            break;
        default: break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_STREQ(GetPendingFatalMessage(), "");
    ASSERT_NE(loaded, 0u) << "the front end finished loading";

    // Every load step in order, 1 to 14, then past the last (the frame hook first sees
    // the top state after its set-up tick, which ran step 0).
    std::vector<int32_t> expected;
    for (int32_t s = 1; s <= GSTopState::LAST_LOAD_STEP + 1; ++s) expected.push_back(s);
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(rootName, "GlobalTopState");
    EXPECT_EQ(topName, "GSTopState");
    EXPECT_TRUE(profileMade);
    EXPECT_TRUE(worldRead);
    EXPECT_TRUE(countsAtRest);

    // At rest the screen is clear; a pushed fade turns it black (alpha 254); popped, clear again.
    EXPECT_TRUE(IsWhite(rest, 100, 100));
    EXPECT_TRUE(IsBlack(faded, 100, 100));
    EXPECT_TRUE(IsBlack(faded, 600, 400));
    EXPECT_TRUE(IsWhite(unfaded, 100, 100));

    // The load screen: the front-end backdrop's dark blue-green gradient, "LOAD_TEXT"
    // centred four stars left of 585 with its bottom on 424, the eight stars from 473 at
    // y 440 with one lit, and the hint panel at (320, 191): the logo (160 x 32) beside its
    // heading, its top-left at (x - width / 2 - 40, y - height / 2 + 2 (-5 - 32 / 3)), and the
    // three 96 x 72 pictures along its bottom edge: the middle one's top-left at
    // (x - 48, y + height / 2 - 15), the others 5 pixels beside it and 15 higher.
    for (int y : {20, 460}) {
        const int r = Channel(loading, 320, y, 16), g = Channel(loading, 320, y, 8), b = Channel(loading, 320, y, 0);
        EXPECT_TRUE(r < g && r < b && b < 200 && b > 24) << "backdrop at y " << y << ": " << r << " " << g << " " << b;
    }
    EXPECT_GT(Channel(loading, 320, 460, 0), Channel(loading, 320, 20, 0)) << "the gradient lightens downwards";
    EXPECT_TRUE(IsNear(loading, 521, 416, 48, 224, 96)) << "LOAD_TEXT";
    ASSERT_GT(panelHeight, 0);
    const int logoLeft = 320 - panelWidth / 2 - 40, logoTop = 191 - panelHeight / 2 + 2 * (-5 - 32 / 3);
    EXPECT_TRUE(IsNear(loading, logoLeft + 80, logoTop + 16, 255, 144, 32)) << "LOAD_LOGO";
    const int middleTop = 191 + panelHeight / 2 - 15, sideTop = 191 + panelHeight / 2 - 30;
    EXPECT_TRUE(IsNear(loading, 320 - 48 - 5 - 48, sideTop + 36, 224, 48, 48)) << "IMG1";
    EXPECT_TRUE(IsNear(loading, 320, middleTop + 36, 48, 80, 224)) << "IMG2";
    EXPECT_TRUE(IsNear(loading, 320 + 48 + 5 + 48, sideTop + 36, 200, 48, 200)) << "IMG3";
    int lit = 0;
    for (int star = 0; star < 8; ++star) lit += IsWhite(loading, 473 + 16 * star + 8, 448) ? 1 : 0;
    EXPECT_EQ(lit, 1);
    EXPECT_NE(loadPicture, 3) << "the first load screen never shows picture 3";
    EXPECT_TRUE(IsWhite(after, 100, 100)) << "the load screen went with its request";

    // A clean exit: the tree, the profile, every archive and every bank are gone.
    EXPECT_EQ(GSTopState::Instance(), nullptr);
    EXPECT_EQ(g_PlayerProfile, nullptr);
    EXPECT_EQ(GetFirstArchive(), nullptr);
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), nullptr);
}

TEST_F(MilestoneLoop, WhenTheTopStateLeavesItsUnloadStepsReleaseEverythingAndEndTheGame) {
    uint32_t asked = 0;
    int32_t lastUnloadStep = -1;
    std::vector<std::string> leftAtStep9;
    bool pendingOnlyAtStep9 = true;
    onFrame = [&](uint32_t at) {
        GSTopState* top = GSTopState::Instance();
        if (top == nullptr) return;
        if (asked == 0 && top->GetPhase() == States::BaseState::PhaseRunning &&
            g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED) {
            top->LeaveState();
            asked = at;
        }
        lastUnloadStep = top->GetUnloadStep();
        if (lastUnloadStep == GSTopState::LAST_UNLOAD_STEP) {
            // The banks are released (deleted at the next upkeep); only the shell's own
            // archives are left.
            for (T_ARCBANK* bank = T_ARCBANK::GetFirstBank(); bank; bank = bank->GetNext()) {
                pendingOnlyAtStep9 = pendingOnlyAtStep9 && bank->IsDeletePending();
            }
            leftAtStep9.clear();
            for (Archive* a = GetFirstArchive(); a; a = a->GetNext()) leftAtStep9.push_back(a->GetFileName());
        }
        if (asked != 0 && at > asked + 2000) g_QuitFlag = 1; // a hang: fails below
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_NE(asked, 0u);
    EXPECT_EQ(lastUnloadStep, GSTopState::LAST_UNLOAD_STEP) << "the last unload step raised the quit flag";
    EXPECT_TRUE(pendingOnlyAtStep9);
    for (const std::string& name : leftAtStep9) {
        EXPECT_TRUE(name == "PCMENUARC.arc" || name == "SPECULAR.arc") << name << " was left behind";
    }
    EXPECT_EQ(GetFirstArchive(), nullptr);
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), nullptr);
}


// The front end's deepest running state, walking the sub-state 0 chain and the children.
States::BaseState* DeepestScreen(GSTopState* top) {
    States::BaseState* s = top != nullptr ? top->GetSubState(0) : nullptr;
    while (s != nullptr && s->GetChild() != nullptr) s = s->GetChild();
    return s;
}

template <class T>
T* FindScreen(GSTopState* top) {
    for (States::BaseState* s = top != nullptr ? top->GetSubState(0) : nullptr; s != nullptr; s = s->GetChild()) {
        if (auto* found = dynamic_cast<T*>(s)) return found;
    }
    return nullptr;
}

// The mean of a channel over a rectangle of the 640 x 480 screen.
double MeanChannel(const TestImage& image, int x0, int y0, int x1, int y1, int shift) {
    const double sx = double(image.width) / 640.0, sy = double(image.height) / 480.0;
    double sum = 0.0;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            sum += double((image.at(int(x * sx), int(y * sy)) >> shift) & 0xFF);
            ++n;
        }
    }
    return n ? sum / n : 0.0;
}

// A new career from the profile menu: the front end opens the profile menu (no saves:
// new career focused), select opens the character select, right and select choose 32,
// "trucker1" is typed into the name entry and accepted; the first auto-save writes
// TRUCKER1.GVX and the main menu opens.
TEST_F(MilestoneLoop, ANewCareerIsChosenNamedSavedAndReachesTheMainMenu) {
    enum Phase { BOOT, PROFILE, CHARACTER, NAME, SAVING, MENU, DONE };
    Phase phase = BOOT;
    uint32_t since = 0;
    std::vector<std::string> names; // the deepest screen's name each time it changes
    TestImage profileFrame, characterFrame, nameFrame;
    int32_t chosen = -1;
    std::string typed;
    bool newCareerFocused = false, countsAtRest = false;
    int32_t careerCharacter = -1;
    std::string profileName;
    int typedCount = 0;
    const char* const word = "trucker1";
    auto next = [&](Phase p, uint32_t at) {
        phase = p;
        since = at;
    };
    auto tap = [&](SDL_Scancode key, uint32_t at, uint32_t when) {
        if (at - since == when) PushKey(key, true);
        if (at - since == when + 1) PushKey(key, false);
    };
    onFrame = [&](uint32_t at) {
        GSTopState* top = GSTopState::Instance();
        if (top == nullptr) return;
        if (States::BaseState* deepest = DeepestScreen(top)) {
            if (names.empty() || names.back() != deepest->GetName()) names.push_back(deepest->GetName());
        }
        switch (phase) {
        case BOOT:
            if (top->GetPhase() == States::BaseState::PhaseRunning &&
                g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED) {
                top->SpawnSubState(0, new GSFrontEndState(false, false), false, false);
                next(PROFILE, at);
            }
            break;
        case PROFILE: {
            GSProfileMenuState* menu = FindScreen<GSProfileMenuState>(top);
            if (menu == nullptr || menu->GetPhase() != States::BaseState::PhaseRunning) {
                since = at;
                break;
            }
            // The logo pops in after 0.6 s and settles by 0.9 s.
            if (at - since == 60) {
                profileFrame = Presented();
                MenuButton* b = menu->GetButton(GSProfileMenuState::NEW_CAREER);
                newCareerFocused = b != nullptr && b->GetControl().IsFocused();
            }
            tap(SDL_SCANCODE_RETURN, at, 61);
            if (FindScreen<GSCharacterSelectState>(top) != nullptr) next(CHARACTER, at);
            break;
        }
        case CHARACTER: {
            if (FindScreen<GSPCEnterNameState>(top) != nullptr) {
                next(NAME, at);
                break;
            }
            GSCharacterSelectState* select = FindScreen<GSCharacterSelectState>(top);
            if (select == nullptr) break;
            if (select->GetPhase() != States::BaseState::PhaseRunning ||
                select->GetPanel().GetStep() < MenuStrip::STEP_OPEN) {
                since = at;
                break;
            }
            tap(SDL_SCANCODE_RIGHT, at, 2);
            // Driver 32 settled, his portrait slid in (1500 pixels a second from x 704).
            if (chosen < 0 && at - since >= 30 && select->GetCurrent() == 32 && select->IsSettled()) {
                characterFrame = Presented();
                chosen = select->GetCurrent();
                since = at;
            }
            if (chosen >= 0) tap(SDL_SCANCODE_RETURN, at, 1);
            break;
        }
        case NAME: {
            GSPCEnterNameState* entry = FindScreen<GSPCEnterNameState>(top);
            if (entry == nullptr || entry->GetPhase() != States::BaseState::PhaseRunning ||
                entry->GetStrip().GetStep() < MenuStrip::STEP_OPEN) {
                since = at;
                break;
            }
            // One character a frame: the input adapter keeps one typed character.
            if (typedCount < 8 && (at - since) % 2 == 1) {
                const char one[2] = {word[typedCount++], '\0'};
                PushText(one);
            }
            if (at - since == 20) {
                typed = entry->GetText();
                nameFrame = Presented();
            }
            tap(SDL_SCANCODE_RETURN, at, 21);
            if (at - since > 22) next(SAVING, at);
            break;
        }
        case SAVING: {
            GSMainMenuState* menu = FindScreen<GSMainMenuState>(top);
            if (menu != nullptr && menu->GetPhase() == States::BaseState::PhaseRunning) next(MENU, at);
            if (at - since > 600) next(DONE, at);
            break;
        }
        case MENU:
            if (at - since == 3) {
                countsAtRest = top->GetFadeRequests() == 0 && top->GetLoadScreenRequests() == 0 && g_BlockPause == 0;
                careerCharacter = g_PlayerProfile->GetCareer().m_Character;
                profileName = g_PlayerProfile->m_PlayerName;
                next(DONE, at);
            }
            break;
        case DONE: g_QuitFlag = 1; break;
        }
    };
    lastFrame = 1500;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_STREQ(GetPendingFatalMessage(), "");
    ASSERT_EQ(phase, DONE) << frames << " frames";

    // The screens in order.
    const std::vector<std::string> order = {"GSProfileMenuState", "GSCharacterSelectState", "GSPCEnterNameState",
                                            "AutoSaveState", "GSMainMenuState"};
    size_t found = 0;
    for (const std::string& n : names) {
        if (found < order.size() && n == order[found]) ++found;
    }
    std::string seen;
    for (const std::string& n : names) seen += n + " ";
    EXPECT_EQ(found, order.size()) << seen;
    EXPECT_TRUE(newCareerFocused) << "no saves: the new career has the focus";
    EXPECT_EQ(chosen, 32);
    EXPECT_EQ(typed, "TRUCKER1");
    EXPECT_EQ(careerCharacter, 32) << "the career started with driver 32";
    EXPECT_EQ(profileName, "TRUCKER1");
    EXPECT_TRUE(countsAtRest);

    // The frames: the profile menu's logo (192 x 48, the demo logo's colour 64, 200, 220)
    // centred at x 198, y 237; Tornik's portrait (128 x 160, colour 230, 200, 60, drawn
    // over his truck) centred at (441, 283), read at its upper left clear of the head; the
    // typed name lit in the entry box at (320, 287) against the dark screen beside it.
    ASSERT_GT(profileFrame.width, 0);
    EXPECT_GT(MeanChannel(profileFrame, 150, 229, 250, 245, 8), 150.0) << "the profile logo's green";
    EXPECT_LT(MeanChannel(profileFrame, 150, 229, 250, 245, 16), 120.0) << "the profile logo's red";
    EXPECT_GT(MeanChannel(characterFrame, 380, 215, 388, 240, 16), 180.0) << "Tornik's portrait, red";
    EXPECT_GT(MeanChannel(characterFrame, 380, 215, 388, 240, 8), 150.0) << "Tornik's portrait, green";
    EXPECT_LT(MeanChannel(characterFrame, 380, 215, 388, 240, 0), 120.0) << "Tornik's portrait, blue";
    EXPECT_GT(MeanChannel(nameFrame, 280, 280, 360, 294, 16), MeanChannel(nameFrame, 200, 250, 230, 260, 16) + 10.0)
        << "the name in the box";

    // The save: TRUCKER1.GVX, a whole good save, and nothing left of the write around it.
    const std::string save = tree.saveFolder() + "/TRUCKER1.GVX";
    std::ifstream in(save, std::ios::binary);
    ASSERT_TRUE(in.good()) << save;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(SaveFiles::CheckBytes(bytes.data(), bytes.size()), SaveFiles::Check::Good);
    EXPECT_FALSE(std::ifstream(save + ".lock").good());
    EXPECT_FALSE(std::ifstream(save + ".tmp").good());
}

} // namespace
