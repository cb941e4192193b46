// Flash movies in the running game. A test screen under the top state streams
// "transhint" from the game tree and plays its intro, then its ambient loop; an injected
// Return key starts its outro; frames read back show the card inside the diamond mask
// (nothing outside it) and the arrow. With the transition request set, the top state
// loads both overlay movies, shows the progress movie with its percentage on the HUD
// (drawn by a state standing in for the in-game state), and unloads them once the
// request is cleared.

#include "GameLoop.h"
#include "VirtualPad.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "input/Controllers.h"
#include "platform/win32/Window.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "states/flash/FlashDialog.h"
#include "states/flash/GameplayServices.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/ResourceIcons.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace flash_loop_test {

namespace {

// Plays "transhint" at (160, 120): intro, ambient loop, and the outro on select.
class HintProbeState : public States::BaseState {
public:
    HintProbeState() { SetName("HintProbe"); }
    void Setup() override {
        dialog.LoadOwnMovie("transhint", g_GraphicsBank, nullptr, nullptr);
        dialog.SetPosition(160, 120, true);
        dialog.SetDepth(60000);
    }
    int32_t Update() override {
        if (phase == 0 && dialog.IsMovieReady()) {
            dialog.PlayRange("intro_start", "ambient_loop_start", true);
            phase = 1;
        } else if (phase == 1 && dialog.IsFinished()) {
            dialog.PlayRange("ambient_loop_start", "ambient_end", true);
            dialog.SetLoop(true);
            phase = 2;
        } else if (phase == 2 && Controllers::AnyPressed(28)) {
            dialog.PlayRange("outro_start", "outro_end", true);
            phase = 3;
        }
        dialog.Update();
        return -1;
    }
    void Draw() override { dialog.Draw(); }
    FlashMovieDialog dialog;
    int phase = 0;
};

// Stands in for the in-game state, which draws the HUD: the overlay's movies are HUD
// dialogs.
class HudHostState : public States::BaseState {
public:
    HudHostState() { SetName("HudHost"); }
    void Start() override { g_HudVisible = 1; }
    int32_t Update() override { return -1; }
    void Draw() override { g_Hud.Draw(); }
};

class FlashLoop : public GameLoopTest {
protected:
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        g_TransitionZone = false;
    }
    void TearDown() override {
        GameLoopTest::TearDown();
        g_TransitionZone = false;
        g_HudVisible = 0;
    }
};

// The channel (shift 16 red, 8 green, 0 blue) at a 640 x 480 point of a frame.
int Channel(const TestImage& image, int x, int y, int shift) {
    const float sx = float(image.width) / 640.0f, sy = float(image.height) / 480.0f;
    return int((image.at(int(float(x) * sx), int(float(y) * sy)) >> shift) & 0xFFu);
}

bool IsCardYellow(const TestImage& image, int x, int y) {
    return Channel(image, x, y, 16) > 200 && Channel(image, x, y, 8) > 170 && Channel(image, x, y, 0) < 100;
}

// Yellow text pixels in a rectangle.
int YellowPixels(const TestImage& image, int left, int top, int w, int h) {
    int count = 0;
    for (int y = top; y < top + h; ++y) {
        for (int x = left; x < left + w; ++x) {
            if (Channel(image, x, y, 16) > 200 && Channel(image, x, y, 8) > 200 && Channel(image, x, y, 0) < 120) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace

TEST_F(FlashLoop, AHintMovieLoopsUntilAKeyStartsItsOutro) {
    DrawPictures();
    HintProbeState* probe = nullptr;
    uint32_t looping = 0;
    int phaseAfterKey = -1;
    int frameAfterOutro = -1;
    bool heldAtEnd = false;
    std::vector<TestImage> shots; // in the loop, at the end of the outro
    onFrame = [&](uint32_t at) {
        if (!probe && at >= 3 && GSTopState::Instance()) {
            probe = new HintProbeState;
            GSTopState::Instance()->SpawnState(probe, false, false);
        }
        if (!probe) return;
        if (looping == 0 && probe->phase == 2) looping = at;
        if (looping == 0) return;
        switch (at - looping) {
        case 4: shots.push_back(Presented()); PushKey(SDL_SCANCODE_RETURN, true); break;
        case 5: PushKey(SDL_SCANCODE_RETURN, false); break;
        case 6: phaseAfterKey = probe->phase; break;
        case 20:
            frameAfterOutro = probe->dialog.GetCurrentFrame();
            heldAtEnd = probe->dialog.IsFinished() && probe->dialog.GetMode() == FlashDialog::MODE_HELD;
            shots.push_back(Presented());
            g_QuitFlag = 1;
            break;
        default: break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_NE(looping, 0u) << "the movie reached its ambient loop";
    EXPECT_EQ(phaseAfterKey, 3);
    EXPECT_EQ(frameAfterOutro, 39);
    EXPECT_TRUE(heldAtEnd);
    EXPECT_EQ(GetFirstArchive(), nullptr);
    ASSERT_EQ(shots.size(), 2u);
    // The card shows inside the diamond (centre 320, 240; half-size 100), not outside.
    const TestImage& loop = shots[0];
    // The card's stripes: yellow, and dark grey (not the black behind the card).
    EXPECT_TRUE(IsCardYellow(loop, 340, 220)) << "the card inside the mask";
    EXPECT_TRUE(IsCardYellow(loop, 340, 260));
    EXPECT_NEAR(Channel(loop, 260, 240, 16), 0x1e, 8);
    EXPECT_NEAR(Channel(loop, 260, 240, 8), 0x1e, 8);
    EXPECT_FALSE(IsCardYellow(loop, 170, 130)) << "the card's corner is masked out";
    EXPECT_FALSE(IsCardYellow(loop, 470, 350));
    EXPECT_LT(Channel(loop, 190, 140, 16), 8) << "nothing of the dark stripe outside the mask";
    // The arrow, drawn after the mask, in red.
    EXPECT_GT(Channel(loop, 366, 240, 16), 180);
    EXPECT_LT(Channel(loop, 366, 240, 8), 80);
    // The outro shows the card half seen.
    const int outroRed = Channel(shots[1], 340, 220, 16);
    EXPECT_GT(outroRed, 80);
    EXPECT_LT(outroRed, 200);
    EXPECT_FALSE(IsCardYellow(shots[1], 170, 130));
}

TEST_F(FlashLoop, TheTopStateRunsTheTransitionOverlayWhileRequested) {
    DrawPictures();
    bool listedWhileRunning = false;
    bool unloadedAfter = false;
    int textPixels = 0;
    int overlayState = -1;
    uint32_t cleared = 0;
    uint32_t progressing = 0;
    bool asked = false;
    OnFramesAfterBoot([&](uint32_t at) {
        GSTopState* top = GSTopState::Instance();
        if (at == 1) top->SpawnSubState(0, new HudHostState, false, false); // where the in-game state runs
        FlashTransition& overlay = top->Transition();
        // The percentage is drawn with the shared menu fonts: ask once they are there.
        if (!asked && GSMenuGraphics::SmallInnerFont != nullptr && ResourceIcons::IsReady()) {
            g_TransitionZone = true;
            asked = true;
        }
        if (overlay.GetState() == 1 && overlay.GetProgressState() == 0) overlay.BeginIntro();
        if (progressing == 0 && overlay.GetProgressState() == 2) {
            overlay.SetProgress(0.5f, 42);
            progressing = at;
            listedWhileRunning = IsArchiveListed("transflash") && IsArchiveListed("transhint");
        }
        if (progressing != 0 && cleared == 0 && at >= progressing + 3) {
            // The percentage image of the progress movie: (280, 340) 80 x 32 from y 51.
            textPixels = YellowPixels(Presented(), 280, 391, 80, 32);
            if (textPixels > 10 || at >= progressing + 30) {
                g_TransitionZone = false;
                cleared = at;
            }
        }
        if (cleared != 0 && overlay.GetState() == 0 && !unloadedAfter) {
            unloadedAfter = !IsArchiveListed("transflash") && !IsArchiveListed("transhint");
            overlayState = overlay.GetState();
            g_QuitFlag = 1;
        }
    });
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_NE(progressing, 0u) << "the overlay reached the progress part";
    EXPECT_TRUE(listedWhileRunning);
    EXPECT_GT(textPixels, 10) << "the percentage printed in yellow";
    EXPECT_EQ(overlayState, 0);
    EXPECT_TRUE(unloadedAfter);
    EXPECT_EQ(GetFirstArchive(), nullptr);
}

} // namespace flash_loop_test
