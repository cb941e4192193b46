// The flash dialog's playhead (ranges by labels, hold, stop, loop, ping-pong, backward
// play, the whole-movie clamp, label reports), its sounds' frame cursor, drawing and
// the movie data's dialog list. Steps are 0.25 s on a 4 frames-per-second movie, so
// one step is one frame.

#include "BytesMovie.h"
#include "Fl1Writer.h"
#include "Headless.h"
#include "states/StateServices.h"
#include "states/flash/FlashDialog.h"
#include "states/flash/FlashSfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace flash_dialog_test {

namespace {

// 20 frames at 4 per second (5 s); labels at 0.5, 1.0, 1.5, 2.0 and 3.0 s. Frame 6
// offers an image quad to the variable handler.
const char* kSource =
    "version 5\nfps 4\nbounds 0 100 0 50\nstage 100 50\ndisplay 0 0 100 50\nimages 1\n"
    "label 2 intro_start\nlabel 4 mid\nlabel 6 intro_end\nlabel 8 loop_a\nlabel 12 loop_b\n"
    "variable tag\ncolour 1 1 1 1\nplace 1 10 0 20 10\ntranslate 0 0\nmatrix 1 0 0 1\n"
    "frame\nrepeat 5\nframe matrix 0 translate 0 colour 0 variable 0 image 0\nframe\nrepeat 12\n";

struct Labels : FlashLabelListener {
    std::vector<std::string> seen;
    void OnLabel(FlashDialog*, const char* name, int32_t, float) override { seen.emplace_back(name); }
};

struct Quads : FlashVariableHandler {
    std::vector<std::vector<float>> xs;
    bool OnVariable(const char*, const PCMaterial::ScreenVertex* v, PCMaterial*, PCMaterial*, uint32_t) override {
        xs.push_back({v[0].x, v[1].x, v[2].x, v[3].x});
        return false;
    }
};

struct FlashDialogTest : ::testing::Test {
    float step = 0.25f;
    BytesMovie movie{kSource};
    FlashDialog dialog;
    Labels labels;
    void SetUp() override {
        States::SetStepTimeSource(&step);
        dialog.SetMovie(&movie);
        dialog.SetCallbackTarget(&labels);
    }
    void TearDown() override { States::SetStepTimeSource(nullptr); }
    // Steps until the dialog is no longer playing (at most n), giving the playheads.
    std::vector<float> Run(int n) {
        std::vector<float> heads;
        for (int i = 0; i < n; ++i) {
            dialog.Update();
            heads.push_back(dialog.GetPlayhead());
        }
        return heads;
    }
};

using Heads = std::vector<float>;
using Names = std::vector<std::string>;

TEST_F(FlashDialogTest, PlaysARangeForwardAndHoldsAtItsEnd) {
    EXPECT_EQ(dialog.GetWidth(), 100.0f);  // sized to the movie on attaching
    dialog.PlayRange("intro_start", "intro_end", true);
    EXPECT_EQ(dialog.GetPlayhead(), 0.5f);
    // The first step shows the start without moving; the end is reached on the sixth.
    EXPECT_EQ(Run(6), (Heads{0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.5f}));
    EXPECT_EQ(dialog.GetMode(), FlashDialog::MODE_HELD);
    EXPECT_TRUE(dialog.IsFinished());
    EXPECT_EQ(dialog.GetCurrentFrame(), 6);
    // Labels in [start, end), not those of the step that reaches the end.
    EXPECT_EQ(labels.seen, (Names{"intro_start", "mid"}));
    EXPECT_TRUE(dialog.IsPastLabel("intro_end"));
    EXPECT_FALSE(dialog.IsPastLabel("loop_a"));
    EXPECT_TRUE(dialog.HasReachedLabel(2));
}

TEST_F(FlashDialogTest, WithoutHoldTheEndStopsAtTheRangeStart) {
    dialog.PlayRange("intro_start", "intro_end", true);
    dialog.SetHoldAtEnd(false);
    Run(6);
    EXPECT_EQ(dialog.GetMode(), FlashDialog::MODE_STOPPED);
    EXPECT_TRUE(dialog.IsFinished());
    EXPECT_EQ(dialog.GetPlayhead(), 0.5f);
}

TEST_F(FlashDialogTest, PlaysBackwardFromTheEndLabel) {
    dialog.PlayRange("intro_start", "intro_end", false);
    EXPECT_EQ(dialog.GetPlayhead(), 1.5f);
    EXPECT_EQ(Run(6), (Heads{1.5f, 1.25f, 1.0f, 0.75f, 0.5f, 0.5f}));
    EXPECT_EQ(dialog.GetMode(), FlashDialog::MODE_HELD);
    EXPECT_EQ(labels.seen, (Names{"intro_end", "mid"}));
}

TEST_F(FlashDialogTest, LoopWrapsWithTheOvershootAndReportsBothPieces) {
    dialog.PlayRange("loop_a", "loop_b", true);
    dialog.SetLoop(true);
    EXPECT_EQ(Run(6), (Heads{2.0f, 2.25f, 2.5f, 2.75f, 3.0f, 2.25f}));
    EXPECT_EQ(dialog.GetMode(), FlashDialog::MODE_PLAYING);
    EXPECT_FALSE(dialog.IsFinished());
    // Wrapping reports t >= 3.0 and t < 2.25: labels outside the range are included.
    EXPECT_EQ(labels.seen, (Names{"loop_a", "intro_start", "mid", "intro_end", "loop_a", "loop_b"}));
    // The sound cursor follows the jump.
    EXPECT_EQ(dialog.GetSfx()->FrameCursor(), 9);
    EXPECT_EQ(Run(1), (Heads{2.5f}));
}

TEST_F(FlashDialogTest, PingPongReflectsAtBothEndsAndIgnoresLoop) {
    dialog.PlayRange("loop_a", "loop_b", true);
    dialog.SetPingPong(true);
    dialog.SetLoop(true);
    EXPECT_EQ(Run(10), (Heads{2.0f, 2.25f, 2.5f, 2.75f, 3.0f, 2.75f, 2.5f, 2.25f, 2.0f, 2.25f}));
    EXPECT_TRUE(dialog.IsForward());
    // A step longer than the whole range reflects once and stays inside it.
    step = 5.0f;
    dialog.Update();
    EXPECT_GE(dialog.GetPlayhead(), 2.0f);
    EXPECT_LE(dialog.GetPlayhead(), 3.0f);
}

TEST_F(FlashDialogTest, PlayAllClampsTheWholeMovieEndToItsDuration) {
    dialog.PlayAll();
    EXPECT_EQ(dialog.GetRangeEnd(), 604800.0f);
    Run(22);
    EXPECT_EQ(dialog.GetPlayhead(), 5.0f);
    EXPECT_EQ(dialog.GetMode(), FlashDialog::MODE_HELD);
    EXPECT_TRUE(dialog.IsFinished());
}

TEST_F(FlashDialogTest, EqualRangeEndsHoldWithoutRunningAway) {
    for (bool pingPong : {false, true}) {
        for (bool loop : {false, true}) {
            dialog.PlayRange("mid", "mid", true);
            dialog.SetPingPong(pingPong);
            dialog.SetLoop(loop);
            Run(3);
            EXPECT_EQ(dialog.GetPlayhead(), 1.0f) << pingPong << loop;
            EXPECT_EQ(dialog.GetMode(), FlashDialog::MODE_HELD);
            EXPECT_TRUE(dialog.IsFinished());
        }
    }
}

TEST_F(FlashDialogTest, StopSeekAndPause) {
    dialog.PlayRange("intro_start", "intro_end", true);
    Run(3);
    dialog.Stop();
    EXPECT_EQ(dialog.GetMode(), FlashDialog::MODE_STOPPED);
    EXPECT_EQ(dialog.GetPlayhead(), 0.5f);
    dialog.SeekTo(2.0f);
    EXPECT_EQ(Run(2), (Heads{2.0f, 2.0f}));  // held
    EXPECT_EQ(dialog.GetCurrentFrame(), 8);
    dialog.SetPaused(true);
    dialog.SeekTo(1.0f);
    Run(1);
    EXPECT_EQ(dialog.GetCurrentFrame(), 8);  // no update while paused
}

TEST_F(FlashDialogTest, DrawsIntoItsRectMirroredOnRequest) {
    Quads quads;
    dialog.SetVariableHandler(&quads);
    dialog.SetPosition(100, 50, true);
    dialog.SeekTo(1.5f);  // frame 6
    dialog.Update();
    dialog.Draw();
    dialog.SetMirror(true);
    dialog.Draw();
    ASSERT_EQ(quads.xs.size(), 2u);
    // Image at 10..30 of a 100-wide display drawn at x 100.
    EXPECT_EQ(quads.xs[0][0], 110.0f);
    EXPECT_EQ(quads.xs[0][2], 130.0f);
    // Mirrored inside the same rectangle: 200 - 10 and 200 - 30.
    EXPECT_EQ(quads.xs[1][0], 190.0f);
    EXPECT_EQ(quads.xs[1][2], 170.0f);
    // Stopped: nothing is drawn.
    dialog.Stop();
    dialog.Draw();
    EXPECT_EQ(quads.xs.size(), 2u);
}

TEST(FlashData, TwoDialogsKeepTheirOwnPlayheadsAndUnloadDetachesBoth) {
    float step = 0.25f;
    States::SetStepTimeSource(&step);
    BytesMovie movie{kSource};
    FlashDialog a;
    FlashDialog b;
    a.SetMovie(&movie);
    b.SetMovie(&movie);
    EXPECT_EQ(movie.GetFirstDialog(), &b);  // the newest heads the list
    a.PlayRange("intro_start", "intro_end", true);
    b.PlayRange("loop_a", "loop_b", false);
    a.Update();
    b.Update();
    EXPECT_EQ(a.GetPlayhead(), 0.5f);
    EXPECT_EQ(b.GetPlayhead(), 3.0f);
    // Detaching one leaves the other on the list; a dialog not on it is left alone.
    FlashDialog c;
    movie.DetachDialog(&c);
    a.SetMovie(&movie);  // re-attaching detaches first: no duplicate
    EXPECT_TRUE(movie.Unload());
    EXPECT_EQ(a.GetMovie(), nullptr);
    EXPECT_EQ(b.GetMovie(), nullptr);
    EXPECT_EQ(movie.GetFirstDialog(), nullptr);
    EXPECT_EQ(movie.GetFile(), nullptr);
    States::SetStepTimeSource(nullptr);
}

TEST(FlashData, ImagesAreCheckedByIndex) {
    BytesMovie movie{kSource};
    LogCapture log;
    PCMaterial* image = reinterpret_cast<PCMaterial*>(&movie);
    PCMaterial* out = nullptr;
    EXPECT_TRUE(movie.SetImage(0, image, nullptr));
    EXPECT_TRUE(movie.GetImage(0, &out, nullptr));
    EXPECT_EQ(out, image);
    for (int32_t bad : {-1, 1}) {
        EXPECT_FALSE(movie.SetImage(bad, image, nullptr));
        EXPECT_FALSE(movie.GetImage(bad, &out, nullptr));
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_TRUE(log.contains("is not in the movie"));
}

TEST(FlashData, QueriesWaitForTheMovie) {
    FlashData data;  // nothing set: never ready
    LogCapture log;
    EXPECT_FALSE(data.IsReady());
    EXPECT_EQ(data.GetNumFrames(), 0);
    EXPECT_TRUE(log.contains("WARNING, accessing num frames on FlashData.. not yet loaded"));
    int32_t w = 7, h = 7;
    data.GetSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(data.Render(Rect{0, 0, 10, 10}, 42, 0, 0xFFFFFFFF, nullptr), 42);
    FlashDialog dialog;
    dialog.SetMovie(&data);
    dialog.PlayRange("a", "b", true);
    dialog.Update();
    EXPECT_FALSE(dialog.IsMovieReady());
    EXPECT_EQ(dialog.GetRangeEnd(), 604800.0f);  // untouched until the movie is ready
}

}  // namespace

} // namespace flash_dialog_test
