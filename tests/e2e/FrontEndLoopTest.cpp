// The front end's host and the main menu in the running game, headless on the demo tree: spawned under the
// top state as a game's end spawns it, it loads in its four steps (its bank out of
// "Land Graphics", "MAINFRONTEND" with "BACKGROUND", the music, the spoken lines) and
// opens the main menu; message 13 says a line; replaced by another state it gives
// everything back and leaves the fade, the prompts and the banks as it found them. The
// main menu comes back from a mission game (return index 3) without its opening, with
// the mission menu over it (back closes it), draws the tick of a finished career, and
// asks to restart on "Play" and to quit on back.

#include "GameLoop.h"
#include "FrontEndRead.h"
#include "VirtualPad.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GSMissionMenuState.h"
#include "frontend/GlobalTopState.h"
#include "platform/win32/Window.h"
#include "shell/InGame.h"
#include "sound/Music.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "states/menu/MenuButton.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace front_end_loop_test {

namespace {

class Placeholder : public States::BaseState {
public:
    Placeholder() { SetName("AfterFrontEnd"); }
    int32_t Update() override { return -1; }
};

T_ARCBANK* FindBank(const char* name) {
    for (T_ARCBANK* bank = T_ARCBANK::GetFirstBank(); bank; bank = bank->GetNext()) {
        if (std::strcmp(bank->GetName(), name) == 0 && !bank->IsDeletePending()) return bank;
    }
    return nullptr;
}

// The line is playing or waiting in the speech queue.
bool SpeechHas(const char* lineName) {
    SpeechRecord current{};
    if (speech::GetCurrent(&current) && current.line && std::strcmp(current.line->name, lineName) == 0) return true;
    for (int i = 0; i < speech::GetQueuedCount(); ++i) {
        const SpeechRecord* r = speech::GetRecord(i);
        if (r && r->line && std::strcmp(r->line->name, lineName) == 0) return true;
    }
    return false;
}

int Channel(const TestImage& image, int x, int y, int shift) {
    const int sx = x * image.width / 640, sy = y * image.height / 480;
    return int((image.at(sx, sy) >> shift) & 0xFF);
}

struct FrontEndLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(16'666'667ull); // one fixed step a frame
    }
};

TEST_F(FrontEndLoop, LoadsInFourStepsSaysALineAndGivesEverythingBackWhenReplaced) {
    DrawPictures();
    enum Phase { WAIT, LOADING, SHOWN, SAID, LEAVING, GONE, DONE };
    Phase phase = WAIT;
    uint32_t since = 0;
    GSFrontEndState* front = nullptr; // valid until its clean-up (s_Active tells)
    std::vector<int32_t> loadSteps, unloadSteps;
    int32_t promptsBefore = -1, promptsLoaded = -1, promptsAfter = -1;
    int32_t fadesBefore = -1, fadesLoaded = -1, fadesAfter = -1;
    int32_t bankSlots = 0;
    uint32_t bankSlotSize = 0;
    const T_ARCBANK* bankParent = nullptr;
    const T_ARCBANK* landGraphics = nullptr;
    bool archiveInBank = false, backgroundTaken = false, musicPlaying = false, menuOpened = false;
    bool blackWhileLoading = true, said = false, musicStopped = false, bankGone = false, archiveGone = false;
    float fadeTargetLoaded = -1.0f, fadeLevelAfter = -1.0f, fadeTargetAfter = -1.0f;
    TestImage shown;
    auto next = [&](Phase p, uint32_t at) {
        phase = p;
        since = at;
    };
    onFrame = [&](uint32_t at) {
        GSTopState* top = ReadyTop();
        if (top == nullptr) return;
        switch (phase) {
        case WAIT:
            promptsBefore = top->GetPromptEnableCount();
            fadesBefore = top->GetFadeRequests();
            front = new GSFrontEndState(true, true);
            top->SpawnSubState(0, front, false, false);
            next(LOADING, at);
            break;
        case LOADING:
            if (loadSteps.empty() || loadSteps.back() != front->GetLoadStep()) loadSteps.push_back(front->GetLoadStep());
            if (front->GetLoadStep() >= 1 && front->GetLoadStep() <= 2) {
                blackWhileLoading = blackWhileLoading && GetGlobalTopState().GetFadeLevel() == 1.0f;
            }
            if (front->GetPhase() == States::BaseState::PhaseRunning && front->GetChild() &&
                front->GetChild()->GetPhase() == States::BaseState::PhaseRunning) {
                T_ARCBANK* bank = front->GetBank();
                landGraphics = g_LandGraphicsBank;
                if (bank) {
                    bankSlots = bank->GetSlotCount();
                    bankSlotSize = bank->GetSlotSize();
                    bankParent = bank->GetParent();
                }
                archiveInBank = front->GetArchive() && front->GetArchive()->IsLoaded() &&
                                front->GetArchive()->GetBankSlot()->bank == bank;
                backgroundTaken = front->GetBackground() != nullptr;
                musicPlaying = Music::IsPlaying();
                menuOpened = std::strcmp(front->GetChild()->GetName(), "GSMainMenuState") == 0;
                promptsLoaded = top->GetPromptEnableCount();
                fadesLoaded = top->GetFadeRequests();
                fadeTargetLoaded = GetGlobalTopState().GetFadeTarget();
                next(SHOWN, at);
            }
            break;
        case SHOWN:
            if (at - since == 40) {
                shown = Presented();
                top->Broadcast("GSFrontEndState", "ZelvieSelected", GSFrontEndState::SAY_LINE_CODE, 0);
                next(SAID, at);
            }
            break;
        case SAID:
            said = said || SpeechHas("ZelvieSelected");
            if (at - since == 3) {
                top->SpawnSubState(0, new Placeholder, false, false);
                next(LEAVING, at);
            }
            break;
        case LEAVING:
            if (GSFrontEndState::s_Active) {
                const int32_t step = GSFrontEndState::s_Active->GetUnloadStep();
                if (unloadSteps.empty() || unloadSteps.back() != step) unloadSteps.push_back(step);
            } else if (top->GetSubState(0) && std::strcmp(top->GetSubState(0)->GetName(), "AfterFrontEnd") == 0) {
                next(GONE, at);
            }
            if (at - since > 600) next(DONE, at); // a hang: fails below
            break;
        case GONE:
            // A frame for the bank upkeep and the stop to reach the music player.
            if (at - since == 3) {
                bankGone = FindBank(GSFrontEndState::kBankName) == nullptr;
                archiveGone = !IsArchiveListed(GSFrontEndState::kArchiveName);
                musicStopped = !Music::IsPlaying();
                promptsAfter = top->GetPromptEnableCount();
                fadesAfter = top->GetFadeRequests();
                fadeLevelAfter = GetGlobalTopState().GetFadeLevel();
                fadeTargetAfter = GetGlobalTopState().GetFadeTarget();
                next(DONE, at);
            }
            break;
        case DONE:
            g_QuitFlag = 1;
            break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_EQ(phase, DONE);

    // The hook sees the steps after each tick; step 0 may already have run in the spawn's.
    if (!loadSteps.empty() && loadSteps.front() == 0) loadSteps.erase(loadSteps.begin());
    if (!unloadSteps.empty() && unloadSteps.front() == 0) unloadSteps.erase(unloadSteps.begin());
    EXPECT_EQ(loadSteps, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(blackWhileLoading) << "black at once while loading";
    // The bank: over "Land Graphics", slots of the "Graphics" bank's size, as many as two
    // "Land Graphics" slots (2621440 bytes each) hold.
    ASSERT_NE(landGraphics, nullptr);
    EXPECT_EQ(bankParent, landGraphics);
    EXPECT_EQ(bankSlotSize, 32768u);
    EXPECT_EQ(bankSlots, 2 * 2621440 / 32768);
    EXPECT_TRUE(archiveInBank);
    EXPECT_TRUE(backgroundTaken);
    EXPECT_TRUE(musicPlaying) << "the music flag starts m_theme";
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(promptsLoaded, promptsBefore + 1);
    EXPECT_EQ(fadeTargetLoaded, 0.0f) << "fading in";
    EXPECT_EQ(fadesLoaded, fadesBefore) << "its fade request was given back";
    // "BACKGROUND"'s amber band over the backdrop's blue-green gradient, left of the logo.
    ASSERT_GT(shown.width, 0);
    EXPECT_GT(Channel(shown, 60, 325, 16), Channel(shown, 60, 325, 8));
    EXPECT_GT(Channel(shown, 60, 325, 8), Channel(shown, 60, 325, 0));
    EXPECT_GT(Channel(shown, 60, 325, 16), 120);
    EXPECT_LT(Channel(shown, 60, 200, 16), Channel(shown, 60, 200, 0)) << "the gradient above the band";
    EXPECT_TRUE(said) << "message 13 queued the line";

    EXPECT_EQ(unloadSteps, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(bankGone);
    EXPECT_TRUE(archiveGone);
    EXPECT_TRUE(musicStopped);
    EXPECT_EQ(promptsAfter, promptsBefore);
    EXPECT_EQ(fadesAfter, fadesBefore);
    EXPECT_EQ(fadeLevelAfter, 0.0f);
    EXPECT_EQ(fadeTargetAfter, 0.0f);
    EXPECT_EQ(GSFrontEndState::s_Active, nullptr);
}

// The share of pixels of a 640 x 480 rectangle with red and green above 150: the grey
// labels and the focused button's yellow one.
float BrightShare(const TestImage& image, const Rect& r) {
    int bright = 0, all = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            bright += Channel(image, x, y, 16) > 150 && Channel(image, x, y, 8) > 150;
            ++all;
        }
    }
    return all ? float(bright) / float(all) : 0.0f;
}

TEST_F(FrontEndLoop, TheMainMenuReturnsFromAMissionDrawsTheTickAndAsksToRestartAndToQuit) {
    DrawPictures();
    enum Phase { WAIT, OPENING, MISSIONS, SHOWN, RESTART_ASKED, RESTART_CANCELLED, QUIT_ASKED, QUIT_CANCELLED, DONE };
    Phase phase = WAIT;
    uint32_t since = 0;
    GSMainMenuState* menu = nullptr;
    bool openedAtOnce = false, returnReset = false, markedChanged = false, missionMenuOpened = false;
    int buttons = 0;
    Rect firstButton{}, buttonRects[GSMainMenuState::BUTTON_COUNT] = {};
    float tickValue = 0.0f;
    int32_t playResult = 0;
    std::string restartWord, restartTarget, quitWord;
    bool menuStayed = true;
    TestImage shown;
    auto next = [&](Phase p, uint32_t at) {
        phase = p;
        since = at;
    };
    auto dialog = [&]() { return dynamic_cast<GSConfirmDialogState*>(menu->GetChild()); };
    onFrame = [&](uint32_t at) {
        GSTopState* top = ReadyTop();
        if (top == nullptr) return;
        switch (phase) {
        case WAIT:
            g_PlayerProfile->m_MissionMenuReturn = 3;
            g_PlayerProfile->m_CareerFinished = 1;
            g_PlayerProfile->ClearChanged();
            top->SpawnSubState(0, new GSFrontEndState(true, true), false, false);
            next(OPENING, at);
            break;
        case OPENING: {
            menu = FrontEndMenu();
            if (menu == nullptr || menu->GetPhase() != States::BaseState::PhaseRunning) break;
            openedAtOnce = menu->GetStrip().GetStep() == MenuStrip::STEP_OPEN;
            returnReset = g_PlayerProfile->m_MissionMenuReturn == -1;
            markedChanged = g_PlayerProfile->IsChanged();
            next(MISSIONS, at);
            break;
        }
        case MISSIONS: {
            // The mission menu came up over the main menu; back closes it.
            auto* missions = dynamic_cast<GSMissionMenuState*>(menu->GetChild());
            if (missions != nullptr && missions->GetPhase() == States::BaseState::PhaseRunning) missionMenuOpened = true;
            if (missionMenuOpened && at - since == 60) PushKey(SDL_SCANCODE_ESCAPE, true);
            if (missionMenuOpened && at - since == 61) PushKey(SDL_SCANCODE_ESCAPE, false);
            if (at - since > 61 && menu->GetChild() == nullptr) next(SHOWN, at);
            if (at - since > 600) next(DONE, at); // a hang: fails below
            break;
        }
        case SHOWN:
            if (at - since == 45) {
                shown = Presented();
                for (int i = 0; i < GSMainMenuState::BUTTON_COUNT; ++i) {
                    if (menu->GetButton(i) == nullptr) continue;
                    ++buttons;
                    buttonRects[i] = menu->GetButton(i)->GetClientRect();
                }
                firstButton = buttonRects[0];
                tickValue = menu->GetTickTween().value;
                playResult = menu->OnChoice(menu->GetItemId(0));
                if (dialog()) {
                    restartWord = dialog()->GetMessageWord();
                    restartTarget = dialog()->GetTarget();
                }
                next(RESTART_ASKED, at);
            }
            break;
        case RESTART_ASKED:
        case QUIT_ASKED:
            // Back answers ":C": the box goes and the main menu stays as it was.
            if (at - since == 20) PushKey(SDL_SCANCODE_ESCAPE, true);
            if (at - since == 21) PushKey(SDL_SCANCODE_ESCAPE, false);
            if (at - since > 21 && menu->GetChild() == nullptr) {
                next(phase == RESTART_ASKED ? RESTART_CANCELLED : QUIT_CANCELLED, at);
            }
            if (at - since > 200) next(DONE, at); // a hang: fails below
            break;
        case RESTART_CANCELLED:
            menuStayed = menuStayed && menu->GetPhase() == States::BaseState::PhaseRunning && !menu->IsLeaving();
            // Back on the main menu asks the quit question, as the fifth button does.
            if (at - since == 10) PushKey(SDL_SCANCODE_ESCAPE, true);
            if (at - since == 11) PushKey(SDL_SCANCODE_ESCAPE, false);
            if (at - since > 11 && dialog()) {
                quitWord = dialog()->GetMessageWord();
                next(QUIT_ASKED, at);
            }
            if (at - since > 200) next(DONE, at);
            break;
        case QUIT_CANCELLED:
            menuStayed = menuStayed && menu->GetPhase() == States::BaseState::PhaseRunning && !menu->IsLeaving() &&
                         !menu->IsQuittingToTitle();
            if (at - since == 10) next(DONE, at);
            break;
        case DONE:
            g_QuitFlag = 1;
            break;
        }
    };
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_EQ(phase, DONE);

    // Back from mission 3: the strip was open at once and the index is used up.
    EXPECT_TRUE(openedAtOnce);
    EXPECT_TRUE(returnReset);
    EXPECT_TRUE(markedChanged);
    EXPECT_TRUE(missionMenuOpened);

    // Six buttons with their labels, and the tick on the first, grown to full size.
    EXPECT_EQ(buttons, 6);
    for (const Rect& r : buttonRects) EXPECT_GT(BrightShare(shown, r), 0.01f) << r.x << " " << r.y;
    EXPECT_EQ(tickValue, 1.0f);
    const int cx = firstButton.x + firstButton.w / 2, cy = firstButton.y + firstButton.h / 2;
    int green = 0;
    for (int y = cy - 12; y <= cy + 12; ++y) {
        for (int x = cx - 12; x <= cx + 12; ++x) {
            green += Channel(shown, x, y, 8) > 180 && Channel(shown, x, y, 16) < 100 && Channel(shown, x, y, 0) < 120;
        }
    }
    EXPECT_GT(green, 20) << "the tick's green mark";

    // "Play" with the career finished asks "EXIT:RESTART" and stays; back asks "EXIT:QUITGAME".
    EXPECT_EQ(playResult, -1);
    EXPECT_EQ(restartWord, "EXIT:RESTART");
    EXPECT_EQ(restartTarget, "GSMainMenuState");
    EXPECT_EQ(quitWord, "EXIT:QUITGAME");
    EXPECT_TRUE(menuStayed);
}

} // namespace

} // namespace front_end_loop_test
