// The demo movies of the game tree: streamed as the game streams them, parsed with
// their images and labels, and a frame of each drawn onto a recording canvas.

#include "DemoMovies.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/Cfile.h"
#include "core/FileList.h"
#include "scene/SceneArchiveTypes.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "states/flash/FlashDialog.h"
#include "states/flash/FlashFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace flash_demo_test {

namespace {

// Keeps the order of images and mask passes, which is what the tests compare; blend modes and
// vertex positions are dropped.
struct Recorder : FlashCanvas {
    std::vector<PCMaterial*> images;
    std::vector<uint32_t> masks;
    int triangles = 0;
    void DrawImage(PCMaterial* m, const PCMaterial::ScreenVertex*, int32_t) override { images.push_back(m); }
    void SetBlendMode(int32_t) override {}
    void SetMaskPass(uint32_t pass) override { masks.push_back(pass); }
    // Counts calls, not the triangles within them.
    void DrawTriangles(const GrScreenVertex*, int32_t) override { ++triangles; }
};

// Notes the names in the order they are offered and answers false to each.
struct Variables : FlashVariableHandler {
    std::vector<std::string> seen;
    bool OnVariable(const char* name, const PCMaterial::ScreenVertex*, PCMaterial*, PCMaterial*, uint32_t) override {
        seen.emplace_back(name);
        return false;
    }
};

TEST_F(DemoMovies, TransflashHasItsLabelsImagesAndVariables) {
    Archive* a = Load("transflash");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    // Opened after the load, so the check below sees only what Parse logs.
    LogCapture log;
    FlashFile movie;
    movie.Parse(a, nullptr, nullptr, false);
    EXPECT_FALSE(log.contains("Failed to load")) << log.text();
    EXPECT_EQ(movie.GetVersion(), 5u);
    EXPECT_EQ(movie.GetFrameCount(), 60);
    const struct {
        const char* name;
        // The three ranges join without gaps, 0 to 14, 15 to 44 and 45 to 59, and together cover
        // the 60 frames.
        int frame;
    } labels[] = {{"intro_start", 0},     {"intro_end", 14}, {"movement_start", 15},
                  {"movement_end", 44},   {"outro_start", 45}, {"outro_end", 59}};
    for (const auto& l : labels) {
        EXPECT_EQ(movie.FindLabelFrame(l.name), l.frame) << l.name;
    }
    EXPECT_STREQ(movie.GetVariableName(0), "percent");
    EXPECT_STREQ(movie.GetVariableName(1), "bar");
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(movie.GetImage(i), nullptr) << i;
    }
    // Image 2 has an overlay and image 0 has none, which is why the image list drawn below has
    // three entries.
    EXPECT_EQ(movie.GetOverlay(0), nullptr);
    ASSERT_NE(movie.GetOverlay(2), nullptr);

    // A movement frame: the panel, the bar and the percentage offered to the handler,
    // the badge with its glow overlay.
    Recorder canvas;
    Variables handler;
    int32_t depth = 0;
    // Frame 20 lies inside the movement range, 15 to 44. The depth is passed by address and comes
    // back advanced from 0 to 8.
    movie.Render(20, Rect{0, 0, 640, 480}, &depth, 0xFFFFFFFF, &handler, &canvas);
    // The order is that of drawing, not of the variable table, where "percent" is 0 and "bar" is
    // 1.
    EXPECT_EQ(handler.seen, (std::vector<std::string>{"bar", "percent"}));
    EXPECT_EQ(canvas.images, (std::vector<PCMaterial*>{movie.GetImage(0), movie.GetImage(2), movie.GetOverlay(2)}));
    EXPECT_EQ(depth, 8);
    ReleaseArchive(&a);
}

TEST_F(DemoMovies, TranshintHasAMaskSoundsAndItsBank) {
    Archive* a = Load("transhint");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    FlashFile movie;
    movie.Parse(a, nullptr, nullptr, false);
    EXPECT_EQ(movie.GetFrameCount(), 40);
    EXPECT_EQ(movie.FindLabelFrame("ambient_loop_start"), 10);
    EXPECT_EQ(movie.FindLabelFrame("ambient_end"), 29);
    // Frames count from 0, so the last of 40 is 39.
    EXPECT_EQ(movie.FindLabelFrame("outro_end"), 39);
    EXPECT_EQ(movie.GetSoundCommandCount(), 4u);
    Recorder canvas;
    int32_t depth = 0;
    movie.Render(0, Rect{0, 0, 320, 240}, &depth, 0xFFFFFFFF, nullptr, &canvas);
    // The passes must arrive in this order and finish on 0.
    EXPECT_EQ(canvas.masks, (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(canvas.triangles, 2);
    EXPECT_EQ(canvas.images, (std::vector<PCMaterial*>{movie.GetImage(0), movie.GetImage(1)}));
    // Its sounds are the bank named after it.
    Cfile header;
    EXPECT_NE(header.Open("transhint_sfx.hdr", Cfile::MODE_READ), 0);
    ReleaseArchive(&a);
}

// Polls an unload, running the archive upkeep between calls, until it reports done.
int PollUnload(FlashArcData& data) {
    // Starts at 1 because the first Unload call counts, so a result above 1 means at least one
    // call had to wait. There is no upper limit on the polling.
    int polls = 1;
    while (!data.Unload()) {
        // Without this upkeep between calls, a waiting archive would get no chance to move on and
        // the loop would not end.
        UpdateArchives();
        ++polls;
    }
    return polls;
}

TEST_F(DemoMovies, ArcDataStreamsOnceAndUnloadWaitsForTheStream) {
    FlashArcData data;
    data.Load("transflash", nullptr, nullptr, nullptr, 0);
    Archive* first = data.GetArchive();
    ASSERT_NE(first, nullptr);
    data.Load("transhint", nullptr, nullptr, nullptr, 0);  // a load is under way: ignored
    EXPECT_EQ(data.GetArchive(), first);
    EXPECT_STREQ(data.GetMovieName(), "transflash");
    EXPECT_FALSE(data.IsIdle());
    // Still streaming: the unload waits and keeps its reference.
    EXPECT_FALSE(data.Unload());
    EXPECT_EQ(data.GetArchive(), first);
    UpdateArchivesUntilSettled(first);
    ASSERT_TRUE(data.IsReady());
    EXPECT_EQ(data.GetNumFrames(), 60);
    EXPECT_EQ(data.GetLabelCount(), 6);
    // 60 frames in 2 seconds, so the movie plays at 30 frames per second.
    EXPECT_FLOAT_EQ(data.GetDuration(), 2.0f);
    int32_t w = 0, h = 0;
    data.GetSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // Attached only to show that the unload detaches it: its movie must be null afterwards.
    FlashMovieDialog dialog;
    dialog.SetMovie(&data);
    EXPECT_GT(PollUnload(data), 1);  // the archive leaves the list on a later frame
    EXPECT_TRUE(data.IsIdle());
    EXPECT_EQ(dialog.GetMovie(), nullptr);
    EXPECT_FALSE(IsArchiveListed("transflash"));
}

TEST_F(DemoMovies, UnloadDoesNotWaitForAnArchiveOthersHold) {
    // This reference stays held throughout, so the dialog's own is never the last one on the
    // archive.
    Archive* other = Load("transhint");
    FlashMovieDialog dialog;
    dialog.LoadOwnMovie("transhint", nullptr, nullptr, nullptr);
    UpdateArchivesUntilSettled(dialog.OwnMovie().GetArchive());
    EXPECT_TRUE(dialog.IsMovieReady());
    // A single call has to succeed, with no upkeep in between, unlike the polled unload in the
    // test above.
    EXPECT_TRUE(dialog.UnloadOwnMovie());
    EXPECT_TRUE(IsArchiveListed("transhint"));
    ReleaseArchive(&other);
}

TEST_F(DemoMovies, AMovieThatFailsIsReadyEmptyAndDrawsNothing) {
    // Shared by both passes of the loop, so the empty checks at the end cover both names.
    Recorder canvas;
    for (const char* name : {"no_such_movie", "GLOBALMENUASSETS"}) {  // missing; no "fl1" inside
        // A fresh capture for each name, so each failure has to log something of its own.
        LogCapture log;
        FlashMovieDialog dialog;
        dialog.SetCanvas(&canvas);
        dialog.LoadOwnMovie(name, nullptr, nullptr, nullptr);
        // A failed load may leave no archive to wait for.
        if (dialog.OwnMovie().GetArchive() != nullptr) {
            UpdateArchivesUntilSettled(dialog.OwnMovie().GetArchive());
        }
        // Ready here means that loading is over, not that it succeeded; a dialog waiting for a
        // failed movie would otherwise wait for ever.
        ASSERT_TRUE(dialog.IsMovieReady()) << name;
        EXPECT_EQ(dialog.OwnMovie().GetNumFrames(), 0);
        dialog.PlayAll();
        dialog.Update();
        dialog.Draw();
        // With no frames to play, one update is enough to go from PlayAll to held and finished.
        EXPECT_EQ(dialog.GetMode(), FlashDialog::MODE_HELD);
        EXPECT_TRUE(dialog.IsFinished());
        // Dividing by the length of an empty movie could give 0/0, which is NaN and would then
        // spread through later playhead sums.
        EXPECT_FALSE(std::isnan(dialog.GetPlayhead()));
        // The number of polls is ignored, since only reaching idle matters for a failed movie.
        PollUnload(dialog.OwnMovie());
        EXPECT_TRUE(dialog.OwnMovie().IsIdle());
        EXPECT_FALSE(log.text().empty());
    }
    EXPECT_TRUE(canvas.images.empty());
    EXPECT_EQ(canvas.triangles, 0);
}

}  // namespace

} // namespace flash_demo_test
