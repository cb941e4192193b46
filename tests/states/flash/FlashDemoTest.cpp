// The demo movies of the game tree: streamed as the game streams them, parsed with
// their images and labels, and a frame of each drawn onto a recording canvas.

#include "ArchiveSettle.h"
#include "GuiFixture.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/Cfile.h"
#include "core/FileList.h"
#include "scene/SceneArchiveTypes.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "states/flash/FlashFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Recorder : FlashCanvas {
    std::vector<PCMaterial*> images;
    std::vector<uint32_t> masks;
    int triangles = 0;
    void DrawImage(PCMaterial* m, const PCMaterial::ScreenVertex*, int32_t) override { images.push_back(m); }
    void SetBlendMode(int32_t) override {}
    void SetMaskPass(uint32_t pass) override { masks.push_back(pass); }
    void DrawTriangles(const GrScreenVertex*, int32_t) override { ++triangles; }
};

struct Variables : FlashVariableHandler {
    std::vector<std::string> seen;
    bool OnVariable(const char* name, const PCMaterial::ScreenVertex*, PCMaterial*, PCMaterial*, uint32_t) override {
        seen.emplace_back(name);
        return false;
    }
};

struct DemoMovies : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        const std::string data = GV_GAME_DATA_DIR;
        if (!std::filesystem::exists(data + "/cdfiles.dat")) {
            GTEST_SKIP() << "the game tree has not been assembled";
        }
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterRendererArchiveTypes();
        RegisterSceneArchiveTypes();
        ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
    }
    void TearDown() override {
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
        GuiFixture::TearDown();
    }
    static Archive* Load(const char* name) {
        Archive* a = StreamArchive(name, -1, 0);
        UpdateArchivesUntilSettled(a);
        return a;
    }
};

TEST_F(DemoMovies, TransflashHasItsLabelsImagesAndVariables) {
    Archive* a = Load("transflash");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    LogCapture log;
    FlashFile movie;
    movie.Parse(a, nullptr, nullptr, false);
    EXPECT_FALSE(log.contains("Failed to load")) << log.text();
    EXPECT_EQ(movie.GetVersion(), 5u);
    EXPECT_EQ(movie.GetFrameCount(), 60);
    const struct {
        const char* name;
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
    EXPECT_EQ(movie.GetOverlay(0), nullptr);
    ASSERT_NE(movie.GetOverlay(2), nullptr);

    // A movement frame: the panel, the bar and the percentage offered to the handler,
    // the badge with its glow overlay.
    Recorder canvas;
    Variables handler;
    int32_t depth = 0;
    movie.Render(20, Rect{0, 0, 640, 480}, &depth, 0xFFFFFFFF, &handler, &canvas);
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
    EXPECT_EQ(movie.FindLabelFrame("outro_end"), 39);
    EXPECT_EQ(movie.GetSoundCommandCount(), 4u);
    Recorder canvas;
    int32_t depth = 0;
    movie.Render(0, Rect{0, 0, 320, 240}, &depth, 0xFFFFFFFF, nullptr, &canvas);
    EXPECT_EQ(canvas.masks, (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(canvas.triangles, 2);
    EXPECT_EQ(canvas.images, (std::vector<PCMaterial*>{movie.GetImage(0), movie.GetImage(1)}));
    // Its sounds are the bank named after it.
    Cfile header;
    EXPECT_NE(header.Open("transhint_sfx.hdr", Cfile::MODE_READ), 0);
    ReleaseArchive(&a);
}

}  // namespace
