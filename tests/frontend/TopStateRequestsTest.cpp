// The top state's paired requests (fade with the pause block, load screen, prompts) and
// the load screen's own behaviour that needs no archives: the picture choice, the star
// row's timer, muting and the black screen it queues.

#include "GuiFixture.h"
#include "MenuTestSupport.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MusicTheme.h"
#include "gameplay/ingame/BlockCounters.h"
#include "input/Controllers.h"
#include "core/RandNum.h"
#include "shell/GameClock.h"
#include "sound/Sound.h"

#include <set>

namespace top_state_requests_test {

namespace {

struct TopRequests : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        GameClock::SetStepTime(1.0f / 60.0f);
        GetGlobalTopState().ResetFade();
        g_BlockPause = 0;
    }
    void TearDown() override {
        DestroyGlobalTopState();
        g_BlockPause = 0;
        GameClock::ResetAll();
        GuiFixture::TearDown();
    }
    GSTopState top;
};

TEST_F(TopRequests, FadeRequestsNestAndHoldThePauseKeyWhileAnyIsStanding) {
    GlobalTopState& root = GetGlobalTopState();
    top.PushFade(false, true);
    top.PushFade(false, false);
    EXPECT_EQ(g_BlockPause, 2);
    EXPECT_TRUE(top.IsFadedOut());
    EXPECT_EQ(root.GetFadeTarget(), 1.0f);
    top.PopFade(false, true);
    EXPECT_EQ(g_BlockPause, 1);
    EXPECT_EQ(root.GetFadeTarget(), 1.0f) << "one request still stands: the screen stays black";
    top.PopFade(false, false);
    EXPECT_EQ(root.GetFadeTarget(), 1.0f) << "not applied until the next update";
    top.ApplyFade();
    EXPECT_EQ(root.GetFadeTarget(), 0.0f);
    EXPECT_EQ(g_BlockPause, 0);
    // A pop with nothing standing is refused: the counts never go below 0.
    LogCapture log;
    top.PopFade(false, true);
    EXPECT_EQ(top.GetFadeRequests(), 0);
    EXPECT_EQ(g_BlockPause, 0);
    EXPECT_TRUE(log.contains("PopFade without a fade request"));

    // An instant request sets the level at once; its flag is used up by the apply.
    top.PushFade(true, true);
    EXPECT_EQ(root.GetFadeLevel(), 1.0f);
    top.PopFade(false, true);
    EXPECT_EQ(root.GetFadeLevel(), 1.0f) << "the way back is not instant";
    EXPECT_FALSE(GSTopState::IsFadeComplete());
}

TEST_F(TopRequests, TheFirstLoadScreenRequestChoosesPicturesAndPromptsWaitForTheLoadScreenToGo) {
    top.PushLoadScreen(true);
    EXPECT_FALSE(top.GetLoadScreen().GetPicturesFlag());
    top.PushLoadScreen(false);
    EXPECT_FALSE(top.GetLoadScreen().GetPicturesFlag()) << "only the first request chooses";
    EXPECT_TRUE(top.IsLoadScreenRequested());

    menutest::FakeController pad;
    Controller* saved = g_Controllers[0];
    g_Controllers[0] = &pad;
    GSButtonStack& stack = top.GetButtonStack();
    // Prompts off: nothing is added.
    stack.StartFrame();
    top.AddButtonPrompt(28, 59);
    EXPECT_EQ(stack.EndFrame(), 0);
    top.EnableButtonPrompts();
    stack.StartFrame();
    top.AddButtonPrompt(28, 59);
    EXPECT_EQ(stack.EndFrame(), 0) << "a load screen is requested";

    top.PopLoadScreen();
    top.PopLoadScreen();
    EXPECT_TRUE(top.GetLoadScreen().GetPicturesFlag());
    EXPECT_FALSE(top.IsLoadScreenRequested());
    stack.StartFrame();
    for (int32_t button = 0; button < 11; ++button) {
        top.AddButtonPrompt(button, 59);
    }
    EXPECT_EQ(stack.EndFrame(), 10) << "the eleventh prompt of a frame is refused";
    top.DisableButtonPrompts();
    top.DisableButtonPrompts();
    EXPECT_EQ(top.GetPromptEnableCount(), 0);
    g_Controllers[0] = saved;
}

TEST(LoadScreenPicture, TheFirstPictureIsNeverThree) {
    RandNum::Initialise();
    std::set<int32_t> seen;
    for (int i = 0; i < 400; ++i) {
        LoadScreen screen; // no banks: nothing streams, the choice is still made
        screen.Open();
        seen.insert(screen.GetPictureNumber());
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
}

TEST_F(TopRequests, TheLoadScreenMutesTheEffectsWhileRequestedAndStepsItsStarsEvery300Ms) {
    MusicTheme::Current().SetEffectsVolume(9000);
    Sound::SetEffectsVolume(9000);
    LoadScreen& screen = top.GetLoadScreen();
    screen.Update(1, true);
    EXPECT_TRUE(screen.IsMuted());
    EXPECT_EQ(Sound::GetEffectsVolume(), 0);
    screen.Update(2, true);
    EXPECT_EQ(Sound::GetEffectsVolume(), 0);
    screen.Update(0, true);
    EXPECT_FALSE(screen.IsMuted());
    EXPECT_EQ(Sound::GetEffectsVolume(), 9000);
    MusicTheme::Current().Clear();

    // 16 ms a step: the timer passes 300 ms after 19 steps; the next step moves the star.
    LoadScreen stars;
    for (int i = 0; i < 19; ++i) stars.Update(0, true);
    EXPECT_EQ(stars.GetStar(), 0);
    EXPECT_EQ(stars.GetStarTimer(), 304.0f);
    stars.Update(0, true);
    EXPECT_EQ(stars.GetStar(), 1);
    EXPECT_EQ(stars.GetStarTimer(), 0.0f);
    for (int i = 0; i < 7 * 20; ++i) stars.Update(0, true);
    EXPECT_EQ(stars.GetStar(), 0) << "eight stars wrap";

    // Drawn while requested: a black screen behind everything else it shows.
    TakeRects();
    screen.Draw();
    EXPECT_EQ(TakeRects(), (std::vector<QueuedRect>{{0, 0, 640, 480, 65425, 0xFF000000u}}));
}

} // namespace

} // namespace top_state_requests_test
