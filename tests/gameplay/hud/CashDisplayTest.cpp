// The cash display: its queue of eight (the ninth refused with 255, never an id), ids
// that wrap after 127, the flying amount's counting speeds, the total that rises as
// amounts count, the colours of the total and its label, movies with their labels and
// bonus sequence, the start and end messages and the callback, the flash priority over
// a movie and its text, the wait for room in the bank, the icon's clips and the unload.

#include "GuiStates.h"
#include "HudFixture.h"
#include "TradeTestSupport.h"
#include "gameplay/hud/HudText.h"

#include <algorithm>

namespace cash_display_test {

using namespace hudtest;

namespace {

// Sits in the state tree to receive what the display broadcasts. It copies the three fields of
// each message, so nothing depends on how long the sender keeps the message.
class Recorder : public States::BaseState {
public:
    Recorder() { SetName("CashWatcher"); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* m) override { seen.push_back({m->text, m->code, m->value}); }
    struct Seen {
        std::string text;
        int32_t code, value;
    };
    std::vector<Seen> seen;
};

struct CashTest : HudFixture {
    void SetUp() override {
        HudFixture::SetUp();
        world.reset(new TradeWorld);
        root.Start();
        recorder = new Recorder;
        root.SpawnState(recorder, false, false);
        // One tick settles the watcher in the tree before a test can cause a broadcast.
        root.Tick();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the states, then the trade world, then the HUD
        // fixture beneath them.
        root.KillChildState();
        root.Shutdown();
        world.reset();
        HudFixture::TearDown();
    }
    GSCashDisplay& Cash() { return g_Hud.GetCashDisplay(); }
    // Steps (archive upkeep, the display, the state tree) until the queue is empty.
    int StepUntilIdle(int limit = 2000) {
        // The limit only stops a display that never finishes; reaching it is no failure here, so a
        // test that cares must check the queue count afterwards. At 60 steps a second, 2000 steps
        // are about 33 seconds, far more than the 4 seconds of the banner.
        int n = 0;
        while (Cash().GetQueueCount() > 0 && n < limit) {
            UpdateArchives();
            Cash().Update();
            root.Tick();
            ++n;
        }
        return n;
    }
    // A banner movie: 40 frames at 10 a second (4 s); the amount shows from frame 2 and
    // counts from frame 4 (once it has faded in), where the bonus sequence (4-12) starts.
    void WriteBanner(const std::string& name, bool labels = true) {
        WriteMovie(name, MovieSource(40, 10,
                                     labels ? "2 intro_start;4 intro_end;4 bonus_seq_start;12 bonus_seq_end"
                                            : "5 something_else"));
    }
    std::unique_ptr<TradeWorld> world;
    TestRoot root;
    // Belongs to the state tree, which was handed it in SetUp; it is not to be deleted here.
    Recorder* recorder = nullptr;
};

void OnDone(uint8_t id, uint32_t argument);
// The callback is a plain function and cannot hold a test's own data, so its calls are collected
// in a global. A test that reads it has to clear it first.
std::vector<std::pair<int, uint32_t>> g_Done;
void OnDone(uint8_t id, uint32_t argument) { g_Done.emplace_back(int(id), argument); }

} // namespace

TEST_F(CashTest, EightAreQueuedAndTheNinthIsRefused) {
    std::vector<uint8_t> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(Cash().AddAmount(100, 6));
    EXPECT_EQ(ids, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(Cash().IsBusy());
    LogCapture log;
    EXPECT_EQ(Cash().AddAmount(100, 6), GSCashDisplay::kRefused);
    EXPECT_TRUE(log.contains("[GSCashDisplay::AddCash] WARNING: No space cash in queue")) << log.text();
    EXPECT_EQ(Cash().GetQueueCount(), 8);
    // Once the head has finished a new one is taken.
    while (Cash().GetQueueCount() == 8) Cash().Update();
    // The id goes on to 8 although the queue holds only eight: ids count the requests and are not
    // positions in the queue.
    EXPECT_EQ(Cash().AddAmount(100, 6), 8);
    // The player quitting: no longer busy, though queued.
    Cash().SetQuit();
    // Eight amounts are queued again at this point, so it is the quit alone that makes the display
    // report itself as not busy.
    EXPECT_FALSE(Cash().IsBusy());
}

TEST_F(CashTest, IdsRunToOneHundredAndTwentySevenThenStartAgain) {
    std::vector<int> ids;
    for (int i = 0; i < 130; ++i) {
        // Each amount is 0 and is let through before the next is added, so the queue never fills
        // and the loop reaches the wrap without a refusal.
        ids.push_back(Cash().AddAmount(0, 6));
        StepUntilIdle();
    }
    // The amount after 127 gets id 0 again: number 128 gives 0 and number 129 gives 1, which
    // leaves 2 as the next id. The refusal value 255 is thus out of reach of the ids.
    for (int i = 0; i < 130; ++i) EXPECT_EQ(ids[size_t(i)], i % 128) << i;
    EXPECT_EQ(Cash().GetNextId(), 2);
}

TEST_F(CashTest, TheFlyingAmountCountsFasterWhileMoreIsLeft) {
    // Per 1/60 s step: 50000 a second above 10000, 5000 above 1000, else 500.
    struct Case {
        float value, step;
    };
    // The values lie on both sides of each threshold. Exactly 10000 already counts at the slower
    // 5000 a second, and exactly 1000 at 500. The negative amount rises towards 0, so its expected
    // step is negative as well.
    for (const Case& c : {Case{20000, 50000 / 60.0f}, Case{10001, 50000 / 60.0f}, Case{10000, 5000 / 60.0f},
                          Case{5000, 5000 / 60.0f}, Case{1001, 5000 / 60.0f}, Case{1000, 500 / 60.0f},
                          Case{-5000, -5000 / 60.0f}, Case{500, 500 / 60.0f}}) {
        SCOPED_TRACE(c.value);
        CashText text;
        text.value = c.value;
        // True shows the text at full strength at once, with no fade-in to wait for. Counting
        // needs that, as the last case of this test shows.
        text.Show(true);
        text.counting = true;
        text.Update();
        EXPECT_NEAR(c.value - text.value, c.step, 1e-2f);
    }
    // 500 counts in one second, 5000 in 0.8 + 2 seconds (a step may cross a threshold
    // at the faster rate), then the text fades out.
    struct Timed {
        float value, seconds;
    };
    for (const Timed& c : {Timed{500, 1.0f}, Timed{5000, 2.8f}}) {
        CashText text;
        text.value = c.value;
        text.Show(true);
        text.counting = true;
        int steps = 0;
        while (text.value != 0.0f && steps < 1000) {
            text.Update();
            ++steps;
        }
        // The slack covers the crossing of a threshold. A step at the faster rate takes off 5000 /
        // 60, about 83, and may carry that much past 1000, which the slower rate would need ten
        // steps to count.
        EXPECT_NEAR(float(steps) / 60.0f, c.seconds, 10.5f / 60.0f) << c.value;
        EXPECT_TRUE(text.IsHiding()) << "at 0 it fades out";
    }
    // It counts only while fully shown.
    CashText text;
    text.value = 500;
    text.counting = true;
    // False starts a fade-in instead, so after one update the text is not yet fully shown and its
    // value must not have moved.
    text.Show(false);
    text.Update();
    EXPECT_EQ(text.value, 500.0f);
}

TEST_F(CashTest, TheTotalRisesAsTheAmountCountsAndSwapsItsColours) {
    // The top byte is the opacity and the other three are the colour. The label check below keeps
    // the colour and puts 0x80 on top for an opacity of 128.
    const uint32_t white = HudText::TextColour(255), gold = 0xFFFAD200u;
    world->career().GetBonusTally().AddEvent(5, 500); // the run's tally already holds the gain
    // Value and target are both set to 1, so the count-up factor stays still and only the queued
    // amount can change the total.
    Cash().CountUp().value = Cash().CountUp().target = 1.0f;
    EXPECT_EQ(Cash().GetShownTotal(), 500);
    EXPECT_EQ(Cash().GetTotalColour(255), gold) << "an empty queue: the total in gold";
    EXPECT_EQ(Cash().GetLabelColour(255), white);
    Cash().AddAmount(500, 6);
    // The tally holds 500 from the start. What is shown is the tally less what the queue has still
    // to count, here 500 - 500.
    EXPECT_EQ(Cash().GetShownTotal(), 0) << "the amount has still to count";
    EXPECT_EQ(Cash().GetTotalColour(255), white);
    EXPECT_EQ(Cash().GetLabelColour(128), (gold & 0x00FFFFFFu) | 0x80000000u);
    std::vector<int> totals;
    // 500 at 500 a second takes 60 steps; the other 30 leave time for the text to fade out and the
    // entry to go.
    for (int i = 0; i < 90 && Cash().GetQueueCount() > 0; ++i) {
        Cash().Update();
        totals.push_back(Cash().GetShownTotal());
    }
    EXPECT_EQ(Cash().GetQueueCount(), 0);
    EXPECT_EQ(totals.back(), 500);
    EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()));
    // Index 30 is the total after 31 updates, and 31 times 500 / 60 is about 258. The slack of 20
    // is a little over two steps.
    EXPECT_NEAR(totals[30], 250, 20) << "half way after half a second";
    EXPECT_EQ(Cash().GetTotalColour(255), gold);
    // The count-up factor scales the total: before play starts nothing shows.
    Cash().CountUp().value = 0.5f;
    EXPECT_EQ(Cash().GetShownTotal(), 250);
    Cash().CountUp().value = 0.0f;
    EXPECT_EQ(Cash().GetShownTotal(), 0);
    // The player quitting: the colours as for an empty queue.
    Cash().AddAmount(10, 6);
    Cash().SetQuit();
    // An amount of 10 is still queued, so without the quit the total would be white.
    EXPECT_EQ(Cash().GetTotalColour(255), gold);
}

TEST_F(CashTest, AMovieShowsTheAmountBetweenItsLabelsAndAnnouncesItsEnd) {
    WriteBanner("BANNER");
    g_Done.clear();
    CashRequest r;
    r.movieName = "BANNER";
    r.amount = 1000;
    r.showText = true;
    r.textX = 320;
    r.textY = 200;
    r.message = "CASHDISPLAY";
    r.flags = CashRequest::BROADCAST_AT_START | CashRequest::BROADCAST_AT_END;
    r.callback = &OnDone;
    r.callbackArgument = 77;
    const uint8_t id = Cash().AddCash(r);
    EXPECT_EQ(id, 0);
    // Refers to a slot of the queue that the display keeps and uses again, so it can still be read
    // after the entry has finished.
    CashAnim& anim = Cash().Entry(Cash().GetHeadIndex());
    bool shownBeforeIntro = false, countedBeforeEnd = false, swung = false;
    int steps = 0;
    while (Cash().GetQueueCount() > 0 && steps < 2000) {
        UpdateArchives();
        Cash().Update();
        root.Tick();
        ++steps;
        // The frame says something only while the movie plays. Before and after that the slot may
        // hold values that have nothing to do with this run.
        if (anim.state == CashAnim::PLAYING) {
            const int32_t frame = anim.dialog.GetCurrentFrame();
            // Frames 2 and 4 are intro_start and intro_end in the banner written above: the text
            // may not appear before the first nor count before the second.
            if (frame < 2 && anim.text.shown) shownBeforeIntro = true;
            if (frame < 4 && anim.text.counting) countedBeforeEnd = true;
            if (anim.bonusSwing) swung = true;
        }
    }
    EXPECT_EQ(Cash().GetQueueCount(), 0);
    EXPECT_FALSE(shownBeforeIntro);
    EXPECT_FALSE(countedBeforeEnd);
    EXPECT_FALSE(swung) << "exactly 1000 plays the whole movie";
    EXPECT_EQ(Cash().Icon().GetClipState(), GSCashIcon::IDLE) << "collect played, then back to idle";
    ASSERT_EQ(g_Done.size(), 1u);
    // The pair holds the id that AddCash returned and the argument given in the request, passed
    // back as it was.
    EXPECT_EQ(g_Done[0], (std::pair<int, uint32_t>{0, 77}));
    ASSERT_EQ(recorder->seen.size(), 2u);
    EXPECT_EQ(recorder->seen[0].text, "CASHDISPLAY");
    EXPECT_EQ(recorder->seen[0].code, 0);
    EXPECT_EQ(recorder->seen[0].value, 1);
    // Both messages carry the requested text; the value tells them apart, 1 for the start and 2
    // for the end.
    EXPECT_EQ(recorder->seen[1].value, 2);
    EXPECT_FALSE(IsArchiveListed("BANNER")) << "its movie unloaded";

    // 1001: the bonus sequence swings back and forth while it counts.
    r.amount = 1001;
    // With both broadcast flags off, the watcher's list must stay at two messages. The callback is
    // still set in the request, but its calls are no longer looked at.
    r.flags = 0;
    Cash().AddCash(r);
    CashAnim& big = Cash().Entry(Cash().GetHeadIndex());
    swung = false;
    for (int i = 0; i < 2000 && Cash().GetQueueCount() > 0; ++i) {
        UpdateArchives();
        Cash().Update();
        if (big.bonusSwing) swung = true;
    }
    EXPECT_TRUE(swung);
    EXPECT_EQ(Cash().GetQueueCount(), 0);
    EXPECT_EQ(recorder->seen.size(), 2u) << "no flags: no messages";
}

TEST_F(CashTest, AMovieWithoutItsLabelsNeverShowsItsAmount) {
    WriteBanner("NOLABELS", false);
    CashRequest r;
    r.movieName = "NOLABELS";
    r.amount = 300;
    r.showText = true;
    Cash().AddCash(r);
    CashAnim& anim = Cash().Entry(Cash().GetHeadIndex());
    bool shown = false;
    int steps = 0;
    while (Cash().GetQueueCount() > 0 && steps < 2000) {
        UpdateArchives();
        Cash().Update();
        shown = shown || anim.text.shown;
        ++steps;
    }
    EXPECT_FALSE(shown);
    // The amount is never shown and so never counts down to 0. The entry must end with its movie
    // all the same, or it would hold up everything queued behind it.
    EXPECT_EQ(Cash().GetQueueCount(), 0) << "the movie ends and the entry goes";
}

TEST_F(CashTest, AHigherPriorityClipPausesTheMovieAndItsText) {
    WriteBanner("BANNER");
    CashRequest r;
    r.movieName = "BANNER";
    r.amount = 300;
    r.showText = true;
    r.flags = CashRequest::LOAD_AT_ONCE;
    Cash().AddCash(r);
    CashAnim& anim = Cash().Entry(Cash().GetHeadIndex());
    while (anim.state != CashAnim::PLAYING) {
        UpdateArchives();
        // The whole HUD is updated here and not just the cash display, because the flash priority
        // between clips belongs to the HUD.
        g_Hud.Update();
    }
    // It is not enough that counting is on: the value moves only at full opacity, and a text still
    // fading in would stand still without any pause.
    for (int i = 0; i < 200 && !(anim.text.counting && anim.text.GetOpacity() >= 0.999f); ++i) g_Hud.Update();
    ASSERT_TRUE(anim.text.counting);
    g_Hud.Update(); // counting
    BytesMovie other(MovieSource(40, 10, "0 a"));
    FlashDialog police;
    police.SetMovie(&other);
    police.PlayAll();
    const float value = anim.text.value;
    const float playhead = anim.dialog.GetPlayhead();
    for (int i = 0; i < 10; ++i) {
        // The claim is renewed before each update. Once the loop stops renewing it, the police
        // clip loses its hold and the banner may go on, which is how the test ends the clip below.
        g_Hud.GetFlashPriority().UpdatePriority(9, &police);
        g_Hud.Update();
    }
    EXPECT_TRUE(anim.dialog.IsPaused());
    EXPECT_TRUE(anim.text.paused);
    // A running text of 300 would lose about 8.3 a step, so some 83 over these ten steps; an equal
    // value means that it really stood still.
    EXPECT_EQ(anim.text.value, value);
    EXPECT_EQ(anim.dialog.GetPlayhead(), playhead);
    // The police clip stops: the banner goes on.
    for (int i = 0; i < 3; ++i) g_Hud.Update();
    EXPECT_FALSE(anim.dialog.IsPaused());
    EXPECT_FALSE(anim.text.paused);
    StepUntilIdle();
}

TEST_F(CashTest, AMovieTooLargeForItsBankIsDroppedAfterASecond) {
    WriteBanner("BANNER");
    T_ARCBANK* tiny = T_ARCBANK::CreateSubBank(g_StaticGraphicsBank, 1, "Tiny");
    ASSERT_TRUE(tiny->Allocate(1, 16, 0));
    CashRequest r;
    r.movieName = "BANNER";
    r.bank = tiny;
    r.amount = 50;
    r.showText = true;
    Cash().AddCash(r);
    CashAnim& anim = Cash().Entry(Cash().GetHeadIndex());
    LogCapture log;
    int waited = 0;
    // The entry stays in STARTING while it waits for room in the bank. The limit of 200 ends the
    // loop if the time-out never comes.
    while (anim.state == CashAnim::STARTING && waited < 200) {
        Cash().Update();
        ++waited;
    }
    EXPECT_NEAR(waited, 60, 1) << "one second of steps";
    // The first waiting step has already been taken off: 1 - 1/60 is 0.983, written as 0.98.
    EXPECT_TRUE(log.contains("Out of memory loading flash archive - 0.98 seconds remaining")) << log.text();
    EXPECT_TRUE(log.contains("Time out on load flash archive in cash display - continuing without animation"));
    EXPECT_FALSE(anim.HasMovie());
    // With its movie dropped the entry still has to work through its amount and leave the queue.
    StepUntilIdle();
    EXPECT_EQ(Cash().GetQueueCount(), 0);
    // The bank is released only now that the entry which was to load into it has gone.
    T_ARCBANK::Release(&tiny);
}

TEST_F(CashTest, TheIconPlaysCollectAndLoseUntilIdleAndEndsOnItsOutro) {
    WriteMovie("left_title", MovieSource(20, 10,
                                         "0 intro_start;4 intro_end;5 collect_start;9 collect_end;10 lose_start;"
                                         "14 lose_end;15 outro_win_start;19 outro_win_end"));
    GSCashIcon& icon = Cash().Icon();
    icon.Load("left_title", g_GraphicsBank);
    ASSERT_TRUE(Poll([&] { return icon.IsReady(); }));
    EXPECT_EQ(icon.GetClipState(), GSCashIcon::FINISHED) << "nothing plays until a restart";
    EXPECT_EQ(icon.Dialog().GetX(), -100.0f);
    EXPECT_EQ(icon.Dialog().GetY(), 9.0f);
    EXPECT_EQ(icon.Dialog().GetDepth(), 65275u);
    icon.PlayCollect();
    EXPECT_EQ(icon.GetClipState(), GSCashIcon::FINISHED) << "refused once finished";
    icon.Restart();
    EXPECT_EQ(icon.GetClipState(), GSCashIcon::IDLE);
    EXPECT_EQ(icon.Dialog().GetMode(), FlashDialog::MODE_PLAYING);
    icon.PlayLose();
    EXPECT_TRUE(icon.IsReplayPending());
    for (int i = 0; i < 3; ++i) icon.Update();
    // Frames 10 to 14 are the lose clip. After three updates the icon must have left the idle
    // frame and jumped there.
    EXPECT_GE(icon.Dialog().GetCurrentFrame(), 10);
    EXPECT_LE(icon.Dialog().GetCurrentFrame(), 14);
    // The lose clip repeats until idle.
    for (int i = 0; i < 40; ++i) icon.Update();
    // 40 updates are two thirds of a second, over six frames at 10 a second. The clip spans only
    // four, so it must have started again to be still within it.
    EXPECT_GE(icon.Dialog().GetCurrentFrame(), 10);
    EXPECT_TRUE(icon.IsReplayPending());
    icon.PlayIdle();
    // The clip in progress is allowed to run out first; these updates give it time to do so and to
    // come to rest.
    for (int i = 0; i < 40; ++i) icon.Update();
    EXPECT_EQ(icon.Dialog().GetCurrentFrame(), 4) << "held on intro_end";
    EXPECT_FALSE(icon.IsReplayPending());
    icon.PlayOutroWin();
    // The outro runs from frame 15 to 19, about 0.4 seconds or 24 updates, so 40 are enough to
    // reach its end.
    for (int i = 0; i < 40; ++i) icon.Update();
    EXPECT_EQ(icon.GetClipState(), GSCashIcon::FINISHED);
    EXPECT_EQ(icon.Dialog().GetCurrentFrame(), 19);
    icon.PlayIdle();
    // A finished icon refuses idle just as it refused collect above; only Restart brought it out
    // of that state.
    EXPECT_EQ(icon.GetClipState(), GSCashIcon::FINISHED);
    // Unload is called again and again until it returns true, as an archive may need more than one
    // call to go.
    ASSERT_TRUE(Poll([&] { return Cash().Unload(); }));
    EXPECT_FALSE(IsArchiveListed("left_title"));
}

TEST_F(CashTest, UnloadLetsEveryAnimationGo) {
    WriteBanner("BANNER");
    CashRequest r;
    r.movieName = "BANNER";
    r.amount = 5000;
    r.showText = true;
    r.flags = CashRequest::LOAD_AT_ONCE;
    Cash().AddCash(r);
    Cash().AddAmount(20, 6);
    // Twenty steps are a third of a second, while 5000 needs 2.8 seconds to count. Both entries
    // are therefore still queued when the unload begins, one with a movie and one without.
    for (int i = 0; i < 20; ++i) {
        UpdateArchives();
        Cash().Update();
    }
    EXPECT_TRUE(IsArchiveListed("BANNER"));
    ASSERT_TRUE(Poll([&] { return Cash().Unload(); }));
    EXPECT_EQ(Cash().GetQueueCount(), 0);
    EXPECT_FALSE(IsArchiveListed("BANNER"));
    for (int i = 0; i < GSCashDisplay::kEntries; ++i) EXPECT_EQ(Cash().Entry(i).state, CashAnim::FREE);
}

// The program quitting from a game lets go of every archive right after the HUD's held
// ones: a cash movie still streaming then must not keep a reference to read later.
TEST_F(CashTest, ReleasingWhatIsHeldLetsGoOfAMovieStillStreaming) {
    WriteBanner("BANNER");
    CashRequest r;
    r.movieName = "BANNER";
    r.amount = 5000;
    r.flags = CashRequest::LOAD_AT_ONCE;
    Cash().AddCash(r);
    // A single update starts the load. UpdateArchives is left out on purpose, since it could
    // finish the streaming that the test needs to catch.
    Cash().Update();
    int streaming = 0;
    for (int i = 0; i < GSCashDisplay::kEntries; ++i) {
        Archive* a = Cash().Entry(i).movie.GetArchive();
        streaming += a != nullptr && !a->IsLoaded() ? 1 : 0;
    }
    // Guards the set-up: with no movie in mid-stream the checks after the release would pass
    // without proving anything.
    ASSERT_EQ(streaming, 1) << "the banner has started streaming and not yet loaded";
    // Called once and not polled like Unload: every entry has to be free and every reference
    // dropped by the time it returns, even with the load unfinished.
    g_Hud.ReleaseHeld();
    for (int i = 0; i < GSCashDisplay::kEntries; ++i) {
        EXPECT_EQ(Cash().Entry(i).state, CashAnim::FREE);
        EXPECT_EQ(Cash().Entry(i).movie.GetArchive(), nullptr);
    }
    EXPECT_EQ(Cash().GetQueueCount(), 0);
    EXPECT_EQ(Cash().Icon().Movie().GetArchive(), nullptr);
    // Nobody holds the banner now: the archive layer lets it go once it has loaded.
    for (int i = 0; i < 200 && IsArchiveListed("BANNER"); ++i) UpdateArchives();
    EXPECT_FALSE(IsArchiveListed("BANNER"));
}

} // namespace cash_display_test
