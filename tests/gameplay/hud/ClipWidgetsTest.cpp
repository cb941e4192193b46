// The HUD's clip widgets over movies of the tests' own: the police widget's sequence and
// its pointer (escaped at exactly 0.5), the segmented bars (37 lights three segments and
// a fourth at alpha 175), the delivery clip (nothing after its end), the mission
// countdown's seconds, the hobo meter, the damage bar and the drain meter.

#include "HudFixture.h"
#include "gameplay/hud/ChaseHuds.h"
#include "gameplay/hud/EventClips.h"
#include "gameplay/hud/QuadDamage.h"
#include "shell/GameClock.h"
#include "FakeGameLink.h"
#include "states/flash/GameplayServices.h"

namespace clip_widgets_test {

using namespace hudtest;

namespace {

// Runs the HUD's clip widgets step by step over small labelled movies and checks their states,
// playheads, drawn rectangles and calls to the game. The fixture points GameStateLink at its own
// fake game while a test runs, so the hold-offs that widgets ask for can be read back. Step pairs
// a widget's update with the end of the flash priority's frame; where two flashes compete, both
// must bid before that frame ends. A step is 1/60 s and the movies run at 10 frames a second, so a
// movie frame lasts six steps, and many step counts simply overshoot a clip's length.
struct ClipTest : HudFixture {
    void SetUp() override {
        HudFixture::SetUp();
        GameStateLink::SetRunning(&game);
    }
    void TearDown() override {
        // The fake is a member of this fixture, so the global link has to let go of it before the
        // fixture is destroyed, or it would be left pointing at a dead object.
        GameStateLink::SetRunning(nullptr);
        HudFixture::TearDown();
    }
    // One step: the widget, then the HUD's end of step (the flash priority).
    template <class W>
    void Step(W& widget, int n = 1) {
        // The priority's frame must end once per update, because a widget's bid counts for one
        // frame. A clip may therefore not run on its very first step, which is why the tests take
        // two steps before they look for a playing clip.
        for (int i = 0; i < n; ++i) {
            widget.Update();
            g_Hud.GetFlashPriority().EndFrame();
        }
    }
    FakeGameLink game;
};

// 10 frames a second; each clip two frames long.
const char* kPoliceLabels = "0 begin_police;3 end_police;4 caught_hl_start;6 caught_hl_end;7 escaped_hl_start;"
                            "9 escaped_hl_end;10 caught_out_start;12 caught_out_end;13 escaped_out_start;"
                            "15 escaped_out_end";

} // namespace

TEST_F(ClipTest, ThePoliceWidgetRunsChaseResultAndOutClips) {
    // The arguments are the frame count, the frames per second and the labels, written as "frame
    // name" pairs parted by semicolons. A label's time is its frame divided by the rate, so frame
    // 7 here stands at 0.7 s.
    BytesMovie movie(MovieSource(20, 10, kPoliceLabels));
    GSPoliceChaseHud police;
    police.Dialog().SetMovie(&movie);
    // The pointer slides 100 pixels across the clip's centre; 0.5 or less escapes.
    struct Case {
        float progress;
        int32_t result;
        float x;
    };
    // The pointer's x is 270 + 100 x progress, with progress limited to 0..1: 0.51 gives 321, -1
    // stays at 270 and 2 stops at 370. The pair 0.5 and 0.51 pins down which side of the limit the
    // boundary itself belongs to.
    for (const Case& c : {Case{0.5f, GSPoliceChaseHud::ESCAPED, 320}, Case{0.51f, GSPoliceChaseHud::CAUGHT, 321},
                          Case{0.0f, GSPoliceChaseHud::ESCAPED, 270}, Case{-1.0f, GSPoliceChaseHud::ESCAPED, 270},
                          Case{2.0f, GSPoliceChaseHud::CAUGHT, 370}}) {
        police.SetProgress(c.progress);
        EXPECT_EQ(police.GetResult(), c.result) << c.progress;
        EXPECT_EQ(police.Pointer().GetX(), c.x) << c.progress;
    }
    EXPECT_EQ(police.Pointer().GetDepth(), 65315u);

    // 0.3 is on the escaping side, so the result must come from frames 7 to 9 and not from the
    // caught highlight at 4 to 6.
    police.SetProgress(0.3f);
    police.Begin();
    EXPECT_EQ(police.GetClipState(), GSPoliceChaseHud::CHASE);
    Step(police, 2);
    EXPECT_EQ(game.GetHoldOff(), 4) << "the game holds off while the chase shows";
    EXPECT_FALSE(police.Dialog().IsPaused());
    // The chase clip spans three frames, 18 steps, so 30 steps run past its end and into the
    // highlight without any further call.
    Step(police, 30);
    EXPECT_EQ(police.GetClipState(), GSPoliceChaseHud::RESULT);
    EXPECT_GE(police.Dialog().GetCurrentFrame(), 7) << "the escaped highlight";
    EXPECT_LE(police.Dialog().GetCurrentFrame(), 9);
    Step(police, 30);
    EXPECT_EQ(police.GetClipState(), GSPoliceChaseHud::RESULT) << "the result holds until the chase ends";
    police.EscapedOut();
    Step(police, 3);
    EXPECT_EQ(police.GetClipState(), GSPoliceChaseHud::OUT);
    // The escaped outro, frames 13 to 15, needs 12 steps. Its last frame stays current after the
    // widget goes off, which the check for frame 15 relies on.
    Step(police, 30);
    EXPECT_EQ(police.GetClipState(), GSPoliceChaseHud::OFF);
    EXPECT_EQ(police.Dialog().GetCurrentFrame(), 15);
    EXPECT_TRUE(police.IsDone());
    // Off: paused, and no more hold-off.
    game.SetHoldOff(0);
    Step(police);
    EXPECT_TRUE(police.Dialog().IsPaused());
    EXPECT_EQ(game.GetHoldOff(), 0);
    // A higher priority (the hobo's 12) pauses the chase.
    police.Begin();
    BytesMovie other(MovieSource(20, 10, "0 a"));
    FlashDialog hobo;
    hobo.SetMovie(&other);
    hobo.PlayAll();
    // The steps are written out here because both bids must fall inside the same priority frame.
    // Step would end the frame after the police update alone.
    for (int i = 0; i < 3; ++i) {
        g_Hud.GetFlashPriority().UpdatePriority(12, &hobo);
        police.Update();
        g_Hud.GetFlashPriority().EndFrame();
    }
    EXPECT_TRUE(police.Dialog().IsPaused());
}

TEST_F(ClipTest, SegmentedBarsLightTheirValue) {
    // 37: three full segments, a fourth at 25 x 7.
    const uint32_t expected[10] = {255, 255, 255, 175, 0, 0, 0, 0, 0, 0};
    // A segment covers ten units and gets 25 alpha for each unit it holds. For 37, segment 3 holds
    // 37 - 30 = 7 units, so 175. A full segment is 255 and not 10 x 25 = 250, which is why full
    // ones need their own case.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(SegmentedBar::SegmentAlpha(37.0f, i), expected[i]) << i;
    EXPECT_EQ(SegmentedBar::SegmentAlpha(100.0f, 9), 255u);
    EXPECT_EQ(SegmentedBar::SegmentAlpha(150.0f, 9), 255u);
    EXPECT_EQ(SegmentedBar::SegmentAlpha(-5.0f, 0), 0u);
    EXPECT_EQ(SegmentedBar::SegmentAlpha(40.0f, 4), 0u) << "a whole ten lights no part of the next";
    SegmentedBar biker, ufo;
    ufo.segmentWidth = 8;
    // Ten segments with nine gaps of 2 between them: 10 x 9 + 18 = 108 at the default width, and
    // 10 x 8 + 18 = 98 at width 8.
    EXPECT_EQ(biker.Width(), 108);
    EXPECT_EQ(ufo.Width(), 98);

    // The biker's bar under its dialog at (320, 116): from x 266, y 153, 11 apart.
    BytesMovie movie(MovieSource(10, 10, "0 intro_start;2 intro_end"));
    GSBikerChaseHud widget;
    widget.Dialog().SetMovie(&movie);
    widget.Intro();
    Step(widget, 40);
    EXPECT_EQ(widget.GetClipState(), GSBikerChaseHud::SHOWN);
    widget.Update(37.0f);
    g_Hud.GetFlashPriority().EndFrame();
    EXPECT_EQ(widget.GetValue(), 37.0f);
    widget.Update(37.0f);
    // The queues are emptied so that the rectangles taken below come from this one Draw.
    renderer->resetQueues(true);
    renderer->beginFrame(7);
    widget.Draw();
    std::vector<QueuedRect> rects = TakeRects();
    // Segments with alpha 0 are not queued at all, so 37 yields four rectangles rather than ten.
    ASSERT_EQ(rects.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // The bar is centred on the dialog's x: 320 - 108 / 2 = 266. The pitch of 11 is the 9
        // pixel segment plus its gap of 2.
        EXPECT_EQ(rects[i].x, int32_t(266 + 11 * i)) << i;
        EXPECT_EQ(rects[i].y, 153) << i;
        EXPECT_EQ(rects[i].w, 9);
        EXPECT_EQ(rects[i].h, 9);
        EXPECT_EQ(rects[i].depth, int32_t(65305 + 2));
    }
    EXPECT_EQ(rects[0].colour, 0xFF3CFA00u);
    // The top byte is the alpha, 0xAF = 175, from the partly lit segment. Red has risen from 0x3C
    // in the first segment to 0xBA here, while green stays at 0xFA.
    EXPECT_EQ(rects[3].colour, 0xAFBAFA00u);
    // The outro ends the widget.
    widget.Outro();
    // The movie has no outro labels, so this also shows that a clip missing from the movie does
    // not keep the widget from closing.
    Step(widget, 40);
    EXPECT_EQ(widget.GetClipState(), GSBikerChaseHud::OFF);
}

TEST_F(ClipTest, TheUfoWidgetPlaysWhatItsOwnerWants) {
    BytesMovie movie(MovieSource(20, 10, "0 intro_start;2 intro_end;3 attack_start;8 attack_end;9 outro_start;12 outro_end"));
    GSUfoAttackHud ufo;
    ufo.Dialog().SetMovie(&movie);
    // The owner may ask for the attack straight away; the intro does not have to play first.
    ufo.SetWanted(GSUfoAttackHud::ATTACK);
    Step(ufo, 2);
    EXPECT_EQ(ufo.GetPlaying(), GSUfoAttackHud::ATTACK);
    // The attack clip lasts five frames, 30 steps, so 100 steps cover its length more than three
    // times. Checking the frame after each step catches a playhead that leaves the 3 to 8 range
    // even briefly.
    for (int i = 0; i < 100; ++i) {
        Step(ufo);
        ASSERT_GE(ufo.Dialog().GetCurrentFrame(), 3);
        ASSERT_LE(ufo.Dialog().GetCurrentFrame(), 8);
    }
    EXPECT_FALSE(ufo.Dialog().IsFinished()) << "the attack swings on";
    EXPECT_EQ(game.GetHoldOff(), 4);
    // The widget takes a fraction while the bar counts to 100, so 0.37 lights the same four
    // segments as 37 does on the biker's bar.
    ufo.SetFraction(0.37f);
    renderer->resetQueues(true);
    renderer->beginFrame(7);
    ufo.Draw();
    std::vector<QueuedRect> rects = TakeRects();
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].x, 273);
    EXPECT_EQ(rects[0].w, 8);
    EXPECT_EQ(rects[0].y, 80 + 45);
    ufo.SetWanted(GSUfoAttackHud::STOP);
    Step(ufo);
    EXPECT_EQ(ufo.Dialog().GetMode(), FlashDialog::MODE_STOPPED);
}

TEST_F(ClipTest, TheUfoWidgetsPlayedOutroLetsALowerFlashPlay) {
    BytesMovie movie(MovieSource(20, 10, "0 intro_start;2 intro_end;3 attack_start;8 attack_end;9 outro_start;12 outro_end"));
    GSUfoAttackHud ufo;
    ufo.Dialog().SetMovie(&movie);
    ufo.SetWanted(GSUfoAttackHud::OUTRO);
    // The outro needs about 18 steps. The limit of 60 makes a widget that never closes fail the
    // assertion below instead of hanging the test.
    for (int i = 0; i < 60 && !ufo.IsClosed(); ++i) Step(ufo);
    ASSERT_TRUE(ufo.IsClosed()) << "the outro has played";
    // The owner keeps updating the closed widget while the cargo's loss flash (priority
    // 2, below the widget's 3) plays; without its movies the flash ends at once.
    GSResourceIconFlash flash;
    flash.Start(false, 3, g_GraphicsBank);
    // If the closed widget went on bidding its 3, the flash's 2 would lose every frame and the
    // flash could not finish within the 20 steps. UpdateArchives runs in the loop so that the
    // flash's archive requests can come to their result.
    for (int i = 0; i < 20 && !flash.IsFinished(); ++i) {
        UpdateArchives();
        ufo.Update();
        flash.Update();
        g_Hud.GetFlashPriority().EndFrame();
    }
    EXPECT_TRUE(flash.IsFinished()) << "the loss flash is not held behind the closed widget";
}

TEST_F(ClipTest, TheDeliveryClipIgnoresRequestsAfterItsEnd) {
    BytesMovie movie(MovieSource(40, 10,
                                 "0 intro_start;2 intro_end;3 lose_start;5 lose_end;6 bonus_start;8 bonus_end;"
                                 "9 outro_win_start;11 outro_win_end;12 outro_lose_start;14 outro_lose_end;"
                                 "15 delivery_start;17 delivery_end;18 delivery_win_start;20 delivery_win_end;"
                                 "21 delivery_lost_start;23 delivery_lost_end"));
    GSDeliveryClip clip;
    clip.Dialog().SetMovie(&movie);
    // The 100 x 100 panel stands wholly on the 640-wide screen, its right edge at 615
    // under the bonus clock's, centred on y 60.
    int32_t left = 0, top = 0, width = 0, height = 0;
    clip.Dialog().GetOuterArea(&left, &top, &width, &height);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(left, 515);
    EXPECT_EQ(top, 10);
    EXPECT_LE(left + width, 640);
    clip.Start();
    Step(clip, 30);
    EXPECT_EQ(clip.GetClipState(), GSDeliveryClip::HOLD);
    EXPECT_EQ(clip.Dialog().GetCurrentFrame(), 2) << "held on intro_end";
    clip.Bonus();
    // Two steps are enough to see the jump to bonus_start at frame 6 and too few for the 12-step
    // bonus clip to end.
    Step(clip, 2);
    EXPECT_GE(clip.Dialog().GetCurrentFrame(), 6);
    Step(clip, 30);
    EXPECT_EQ(clip.GetClipState(), GSDeliveryClip::HOLD) << "after the bonus, held again";
    clip.Delivery();
    EXPECT_TRUE(clip.InDeliveryMode());
    clip.Bonus(); // no bonus in delivery mode
    EXPECT_EQ(clip.GetClipState(), GSDeliveryClip::DELIVERY);
    Step(clip, 30);
    EXPECT_EQ(clip.GetClipState(), GSDeliveryClip::DELIVERY_HOLD);
    clip.End(true);
    EXPECT_EQ(clip.GetClipState(), GSDeliveryClip::DELIVERY_WIN);
    // Two steps are only 1/30 s into the 0.2 s win clip, yet the state already reads STOP while
    // the clip is still playing. The requests that follow must neither change that state nor cut
    // the clip short.
    Step(clip, 2);
    for (auto request : {&GSDeliveryClip::Lose, &GSDeliveryClip::Bonus, &GSDeliveryClip::Delivery}) {
        (clip.*request)();
        EXPECT_EQ(clip.GetClipState(), GSDeliveryClip::STOP);
    }
    // A second End with the opposite outcome is ignored too. Had it been taken, the playhead would
    // end on the lost clip at frame 23 and not on frame 20.
    clip.End(false);
    EXPECT_EQ(clip.GetClipState(), GSDeliveryClip::STOP);
    Step(clip, 30);
    EXPECT_EQ(clip.Dialog().GetCurrentFrame(), 20) << "the delivery win played to its end";
    // Outside delivery mode, the plain outros.
    clip.Start();
    // Start has cleared delivery mode, so the same End(false) now picks outro_lose instead of the
    // lost clip of the delivery.
    clip.End(false);
    EXPECT_EQ(clip.GetClipState(), GSDeliveryClip::OUTRO_LOSE);
}

TEST_F(ClipTest, TheCountdownWinsOnTheSecondItShows) {
    // Ten seconds: "10secs" at frame 0 ... "1secs" at frame 90 (10 a second), lost 100-110,
    // outro 111-120; each second's won clip after that.
    std::string labels = "100 lost_start;110 lost_end;111 outro_start;120 outro_end";
    // The label for n seconds sits where n seconds of the count remain: n = 10 gives frame 0, n =
    // 8 frame 20 and n = 1 frame 90.
    for (int n = 10; n >= 1; --n) labels += ";" + std::to_string((10 - n) * 10) + " " + std::to_string(n) + "secs";
    for (int n = 1; n <= 10; ++n) {
        // Each won clip is a pair of neighbouring frames, from 122 and 123 for one second up to
        // 140 and 141 for ten. For n = 8 it is 120 + 16 = 136 and 121 + 16 = 137, the range
        // checked below.
        labels += ";" + std::to_string(120 + 2 * n) + " " + std::to_string(n) + "secs_won_start;" +
                  std::to_string(121 + 2 * n) + " " + std::to_string(n) + "secs_won_end";
    }
    BytesMovie movie(MovieSource(150, 10, labels));
    GSMissionCountdown countdown;
    countdown.Dialog().SetMovie(&movie);
    countdown.Start();
    EXPECT_EQ(countdown.SecondsShown(), 10);
    Step(countdown, 2);
    EXPECT_FALSE(countdown.Dialog().IsPaused()) << "priority 8 granted";
    // 2.5 s in: "10secs", "9secs" and "8secs" passed, "7secs" (3.0 s) not yet: 8.
    while (countdown.Dialog().GetPlayhead() < 2.5f) Step(countdown);
    EXPECT_EQ(countdown.SecondsShown(), 8);
    countdown.Won();
    // The states are compared as plain numbers: 3 follows Won, 4 is the outro after a Cancel, and
    // 5 is done.
    EXPECT_EQ(countdown.GetClipState(), 3);
    Step(countdown, 2);
    EXPECT_GE(countdown.Dialog().GetCurrentFrame(), 136) << "the 8 seconds won clip";
    EXPECT_LE(countdown.Dialog().GetCurrentFrame(), 137);
    // 200 steps are 3.3 s, more than the 0.1 s won clip and the 0.9 s outro together.
    Step(countdown, 200);
    EXPECT_EQ(countdown.GetClipState(), 5);
    EXPECT_FALSE(countdown.IsLost());
    // Running out: the lost clip, the outro, then done.
    countdown.Start();
    // The full run is 10 s of counting, 1 s of the lost clip and 0.9 s of outro, about 714 steps,
    // so 800 reach the end.
    Step(countdown, 800);
    EXPECT_TRUE(countdown.IsLost());
    EXPECT_EQ(countdown.GetClipState(), 5);
    // Called off while counting (time added): the outro, never the lost clip.
    countdown.Start();
    // Half a second in, the count is still running, so Cancel has something to call off.
    Step(countdown, 30);
    countdown.Cancel();
    EXPECT_EQ(countdown.GetClipState(), 4);
    Step(countdown, 2);
    EXPECT_GE(countdown.Dialog().GetCurrentFrame(), 111) << "the outro";
    Step(countdown, 200);
    // The previous run ended lost, so this also shows that Start clears the flag.
    EXPECT_FALSE(countdown.IsLost());
    EXPECT_EQ(countdown.GetClipState(), 5);
    countdown.Cancel();
    EXPECT_EQ(countdown.GetClipState(), 5) << "nothing to call off once done";
    // Won before it started: straight to done.
    GSMissionCountdown idle;
    // This countdown has neither a movie nor a Start, so Won must finish without having a clip to
    // play.
    idle.Won();
    EXPECT_EQ(idle.GetClipState(), 5);
}

TEST_F(ClipTest, TheHoboMeterLeansWithTheValue) {
    BytesMovie mainMovie(MovieSource(30, 10, "0 intro_start;2 intro_end;3 ambient_start;8 ambient_end;"
                                             "9 outro_start;11 outro_end;12 outro_win_start;14 outro_win_end"));
    // Meter: left_start 10, left_end 20, right_start 30, right_end 40 (frames): the centre
    // is 2.0 s, the left span 0.0 s and the right span -2.0 s.
    BytesMovie meterMovie(MovieSource(60, 10, "0 intro_start;2 intro_end;10 left_start;20 left_end;30 right_start;"
                                              "40 right_end;41 middle_outro_start;43 middle_outro_end;"
                                              "44 left_outro_start;46 left_outro_end;47 right_outro_start;"
                                              "49 right_outro_end"));
    GSHoboHud hobo;
    hobo.Dialog().SetMovie(&mainMovie);
    hobo.Meter().SetMovie(&meterMovie);
    hobo.Start();
    while (hobo.GetClipState() == GSHoboHud::INTRO) Step(hobo);
    EXPECT_EQ(hobo.GetClipState(), GSHoboHud::AMBIENT);
    EXPECT_FLOAT_EQ(hobo.MeterTime(0.0f), 2.0f);
    EXPECT_FLOAT_EQ(hobo.MeterTime(-50.0f), 2.0f);
    // The time is the centre plus the span of the leaning side times |value| / 100. Positive
    // values use the right span: 2.0 + 0.5 x -2.0 = 1.0, and 300 counts as 100, giving 0.0. In
    // this movie the left span is zero, so -50 stays at the centre.
    EXPECT_FLOAT_EQ(hobo.MeterTime(50.0f), 1.0f);
    EXPECT_FLOAT_EQ(hobo.MeterTime(300.0f), 0.0f) << "limited to 100";
    hobo.Update(50.0f);
    EXPECT_FLOAT_EQ(hobo.Meter().GetPlayhead(), 1.0f);
    // The ambient clip takes 30 steps, so 50 carry it past its end and round again. These steps
    // pass no value, and the 50 given above still decides which outro the meter plays.
    Step(hobo, 50);
    EXPECT_EQ(hobo.GetClipState(), GSHoboHud::AMBIENT) << "the ambient clip loops";
    hobo.End(false); // the last value leaned right
    Step(hobo, 2);
    // Frame 47 opens the right outro; the middle one would start at 41 and the left one at 44.
    EXPECT_GE(hobo.Meter().GetCurrentFrame(), 47);
    Step(hobo, 40);
    EXPECT_EQ(hobo.GetClipState(), GSHoboHud::OFF);
}

TEST_F(ClipTest, TheDamageBarHoldsItsValueAndFlashesDrops) {
    BytesMovie bar(MovieSource(30, 10, "10 bar_start;20 bar_end"));
    BytesMovie overlay(MovieSource(30, 10, "0 intro_start;3 intro_end;4 outro_start;6 outro_end;7 bad_hit_start;9 bad_hit_end"));
    GSDamageBar damage;
    damage.Dialog().SetMovie(&bar);
    damage.Overlay().SetMovie(&overlay);
    struct Case {
        float value, time;
    };
    // The bar runs from bar_start at 1.0 s for 100 to bar_end at 2.0 s for 0, so the time is 1.0 +
    // (1 - value / 100): 25 gives 1.75. Values below 0 are treated as 0.
    for (const Case& c : {Case{100, 1.0f}, Case{0, 2.0f}, Case{25, 1.75f}, Case{-10, 2.0f}}) {
        EXPECT_FLOAT_EQ(damage.BarTime(c.value), c.time) << c.value;
    }
    damage.SetValue(80.0f);
    EXPECT_FLOAT_EQ(damage.Dialog().GetPlayhead(), 1.2f);
    EXPECT_EQ(damage.Overlay().GetMode(), FlashDialog::MODE_PLAYING) << "a drop from 100 flashes";
    damage.Intro(); // the overlay busy with a clip: the next drop does not flash
    damage.SetValue(60.0f);
    // A range starting at 0.0 is the intro's; a flash would have moved it to bad_hit_start at 0.7.
    EXPECT_EQ(damage.Overlay().GetRangeStart(), 0.0f);
    // The intro needs 18 updates, so after 30 the overlay is free and a later drop can flash
    // again.
    for (int i = 0; i < 30; ++i) damage.Update();
    // This counts as a rise only because the 60 was stored although it did not flash. Measured
    // against the earlier 80, it would be a drop.
    damage.SetValue(70.0f);
    EXPECT_TRUE(damage.Overlay().IsFinished()) << "a rise does not flash";
    damage.SetValue(50.0f);
    EXPECT_FLOAT_EQ(damage.Overlay().GetRangeStart(), 0.7f);
}

TEST_F(ClipTest, TheDrainMeterDrainsForFiveSeconds) {
    BytesMovie movie(MovieSource(60, 10, "0 intro_start;2 intro_end;3 waiting_start;5 waiting_end;10 full;20 none;"
                                         "30 outro_end"));
    GSDrainMeter meter;
    meter.Dialog().SetMovie(&movie);
    EXPECT_EQ(meter.Dialog().GetX(), 373.0f);
    EXPECT_EQ(meter.Dialog().GetY(), 372.0f);
    meter.SetCount(1); // a rise from off: the intro, then waiting
    EXPECT_EQ(meter.GetClipState(), GSDrainMeter::INTRO);
    Step(meter, 40);
    EXPECT_EQ(meter.GetClipState(), GSDrainMeter::WAITING);
    meter.SetCount(2);
    EXPECT_EQ(meter.GetClipState(), GSDrainMeter::WAITING) << "a rise while waiting changes nothing else";
    meter.SetCount(1); // a drop: drains from full
    EXPECT_EQ(meter.GetClipState(), GSDrainMeter::DRAINING);
    // The counter belongs to the fixture, so it starts from zero here to count the steps of the
    // drain alone.
    links.drains = 0;
    Step(meter, 60);
    // The drain takes 300 steps, 1/300 a step, so 60 steps use up 0.2.
    EXPECT_NEAR(meter.GetFraction(), 0.8f, 1e-4f);
    // The playhead shows the fraction from before the current step's drain, one step (0.2 / 60)
    // behind GetFraction. Between "full" at 1.0 s and "none" at 2.0 s that is about 1.197 s; the
    // tolerance is smaller than one step's 1/300, so the order of drawing and draining matters
    // here.
    EXPECT_NEAR(meter.Dialog().GetPlayhead(), 1.0f + (1.0f - (0.8f + 0.2f / 60.0f)) * 1.0f, 1e-3f);
    EXPECT_EQ(links.drains, 60) << "the truck drains every step the meter has some left";
    int steps = 60;
    while (meter.GetClipState() == GSDrainMeter::DRAINING && steps < 1000) {
        Step(meter);
        ++steps;
    }
    // The fraction is worn down by repeated float subtraction, so the last step may fall one
    // either way.
    EXPECT_NEAR(steps, 300, 1) << "empty after 5 s";
    EXPECT_EQ(meter.GetClipState(), GSDrainMeter::OUTRO);
    EXPECT_NEAR(links.drains, 299, 1);
    steps = 0;
    while (meter.GetClipState() == GSDrainMeter::OUTRO && steps < 1000) {
        Step(meter);
        ++steps;
    }
    EXPECT_NEAR(steps, 60, 2) << "the outro: \"none\" to \"outro_end\"";
    EXPECT_EQ(meter.GetClipState(), GSDrainMeter::INTRO) << "a count still left: the intro again";
    // The same count again: nothing unless it is 0; 0 again stops.
    meter.SetCount(1);
    EXPECT_EQ(meter.GetClipState(), GSDrainMeter::INTRO);
    // The count goes from 1 to 0, which is still a drop, so it drains even out of the intro. Only
    // the repeated 0 below stops the meter at once.
    meter.SetCount(0);
    EXPECT_EQ(meter.GetClipState(), GSDrainMeter::DRAINING);
    meter.SetCount(0);
    EXPECT_EQ(meter.GetClipState(), GSDrainMeter::OFF);
    meter.SetCount(-1);
    EXPECT_EQ(meter.GetClipState(), GSDrainMeter::OFF) << "a drop below 0 changes nothing else";
    // The negative count is stored as it is, without being limited to 0, although the clip state
    // ignores it.
    EXPECT_EQ(meter.GetCount(), -1);
}

TEST_F(ClipTest, AResourceFlashWithoutItsMoviesEndsAtOnce) {
    // The capture must exist before Start, because the message about the archive is checked right
    // after that call.
    LogCapture log;
    GSResourceIconFlash flash;
    flash.Start(true, 3, g_GraphicsBank);
    EXPECT_TRUE(log.contains("ResIconArc3 could not be streamed")) << log.text();
    // The missing archive shows up only while the archives are being updated, so the flash needs a
    // few rounds to learn of it and end.
    for (int i = 0; i < 5 && !flash.IsFinished(); ++i) {
        UpdateArchives();
        flash.Update();
    }
    EXPECT_TRUE(flash.IsFinished());
    // Unload returns false while it still has work to do, so it is called again until it reports
    // true.
    EXPECT_TRUE(Poll([&] { return flash.Unload(); }));
}

TEST_F(ClipTest, TheQuadIconsWaitWithTheirClipWhileAHigherFlashPlays) {
    WriteMovie("QUAD_DMG", MovieSource(50, 10, "0 intro_start;30 intro_end;31 timer_start;41 timer_end;"
                                               "42 outro_start;48 outro_end"));
    WriteFile("icon.bin", Picture(32, 32, 0xFFFF8000u));
    std::string icons;
    for (int k = 1; k <= 5; ++k) {
        // Both the "a" and the "i" entry of the five icons use the same picture, since the test
        // asks only whether icons are drawn and not which.
        icons += "entry 1 quad" + std::to_string(k) + "a icon.bin\nentry 1 quad" + std::to_string(k) + "i icon.bin\n";
    }
    WriteArchive("QUADFLASHMATERIALS", icons);
    GSQuadDisplay quad;
    quad.Load(nullptr);
    ASSERT_TRUE(Poll([&] { return quad.IsReady(); }));
    // The clock is set before Start and then moved on by hand in run, so the display's times do
    // not depend on how fast the test executes.
    GameClock::SetTimeSeconds(1.0f);
    quad.Start(GSQuadDamage::kDuration);
    // 3.5 s: the intro lights the five icons, the timer runs.
    FlashDialog police;
    int step = 0;
    auto run = [&](int steps, bool higher) {
        for (int i = 0; i < steps; ++i) {
            // The step counter lives outside the lambda, so time continues across calls: the first
            // 210 steps reach 4.5 s and the next run goes on from there.
            GameClock::SetTimeSeconds(1.0f + float(++step) / 60.0f);
            // The bid comes before Step because Step ends the priority's frame. The police dialog
            // needs no movie; its bid alone is enough to take the HUD.
            if (higher) g_Hud.GetFlashPriority().UpdatePriority(GSPoliceChaseHud::kPriority, &police);
            Step(quad);
        }
    };
    auto drawn = [&] {
        renderer->resetQueues(true);
        renderer->beginFrame(7);
        quad.Draw();
        return renderer->screenBatchCount();
    };
    // The intro lasts 3.0 s, 180 steps, so 210 steps lie half a second into the one-second timer
    // clip.
    run(210, false);
    ASSERT_EQ(quad.GetState(), GSQuadDisplay::TIMER);
    EXPECT_GT(drawn(), 0u) << "the lit icons";
    run(3, true);
    EXPECT_EQ(drawn(), 0u) << "the police chase's clip holds the HUD";
    run(3, false);
    EXPECT_GT(drawn(), 0u) << "back with their clip";
    // The game clock is global, so it is reset to keep the set time from leaking into other tests.
    GameClock::ResetAll();
}

} // namespace clip_widgets_test
