// The game started from the assembled game tree: the archive loader makes sprites and
// fonts of its archives, the menu archive's pointer image reaches the render API, text
// in the demo font shows, and with the guide switch set the safe-area guides show in the
// presented frame (each once the boot has finished, so that nothing else draws).
#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArchivePC.h"
#include "core/LString.h"
#include "frontend/GlobalTopState.h"
#include "scene/Material.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace images_and_guides_test {

namespace {

struct ImagesAndGuides : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        // The front end's required files too (texts 0 and 5): the boot runs to the end.
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        ASSERT_TRUE(std::filesystem::exists(tree.game() + "/pc/data/cdfiles.dat"));
    }
    void TearDown() override {
        GameLoopTest::TearDown();
        GlobalTopState::SetSafeAreaGuides(false);
    }
};

}  // namespace

TEST_F(ImagesAndGuides, ThePointerImageAndTheDemoFontComeFromTheGameTreesArchives) {
    DrawPictures();
    bool pointerChecked = false, fontChecked = false;
    int lineHeight = 0, textWidth = 0;
    TestImage text;
    Archive* demo = nullptr;
    OnFramesAfterBoot([&](uint32_t frame) {
        if (frame == 3) {
            Sprite2D* pointer = GrGetPointerSprite();
            ASSERT_NE(pointer, nullptr);
            EXPECT_STREQ(pointer->GetName(), "PCMOUSE");
            EXPECT_EQ(pointer->GetWidth(), 32);
            EXPECT_EQ(pointer->GetHeight(), 32);
            ASSERT_NE(pointer->GetMaterial(), nullptr);
            EXPECT_NE(pointer->GetMaterial()->GetTexture(), nullptr);
            pointerChecked = true;
            demo = LoadArchive("DEMO");
            ASSERT_NE(demo, nullptr);
            ASSERT_TRUE(demo->IsLoaded());
            auto* font = static_cast<Font*>(static_cast<ArchivePC*>(demo)->GetFont("DEMOFONT"));
            ASSERT_NE(font, nullptr);
            EXPECT_GT(font->GlyphCount(), 180u);
            lineHeight = font->GetLineHeightPixels();
            TextSize size{};
            font->Draw(&size, lstring("Gravonne", true), {100, 100, 400, 100}, 1000);
            textWidth = size.width;
            fontChecked = true;
        }
        if (frame == 4) {
            text = Presented();
            ReleaseArchive(&demo);
            g_QuitFlag = 1;
        }
    });
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_TRUE(pointerChecked);
    EXPECT_TRUE(fontChecked);
    EXPECT_FALSE(log.contains("ERROR")) << log.text();
    // The word's ink lies in its box on the virtual screen, and nowhere else.
    ASSERT_GT(text.width, 0);
    const float sx = float(text.width) / 640.0f, sy = float(text.height) / 480.0f;
    int inside = 0, outside = 0;
    for (int y = 0; y < text.height; ++y) {
        for (int x = 0; x < text.width; ++x) {
            if ((text.at(x, y) & 0xFF) < 80) continue;
            const float vx = float(x) / sx, vy = float(y) / sy;
            const bool in = vx >= 99 && vx <= 101 + float(textWidth) && vy >= 99 && vy <= 101 + float(lineHeight);
            (in ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

// The guides: white edges, red top and bottom rows, blue rows 16 in, the green title
// area 16 and 32 in (drawn in that order, so later colours cover earlier ones).
TEST_F(ImagesAndGuides, WithTheGuideSwitchSetTheSafeAreaLinesShow) {
    DrawPictures();
    TestImage plain, guides;
    OnFramesAfterBoot([&](uint32_t frame) {
        if (frame == 3) plain = Presented();
        if (frame == 3) GlobalTopState::SetSafeAreaGuides(true);
        if (frame == 5) {
            guides = Presented();
            g_QuitFlag = 1;
        }
    });
    EXPECT_EQ(RunApp(), 0);
    ASSERT_GT(guides.width, 0);
    const int w = guides.width, h = guides.height;
    // The frame pixel whose centre lies in virtual pixel x (or y).
    auto X = [w](int x) { return int(std::floor((float(x) + 0.5f) * float(w) / 640.0f)); };
    auto Y = [h](int y) { return int(std::floor((float(y) + 0.5f) * float(h) / 480.0f)); };
    constexpr uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;
    struct Line {
        int x0, y0, x1, y1;  // virtual-screen pixels, inclusive
        uint32_t colour;
    };
    const Line lines[] = {
        {2, 0, 637, 0, kRed},       {2, 479, 637, 479, kRed},      {2, 16, 637, 16, kBlue},
        {2, 463, 637, 463, kBlue},  {0, 2, 0, 14, kWhite},         {639, 20, 639, 460, kWhite},
        {17, 32, 622, 32, kGreen},  {17, 447, 622, 447, kGreen},   {16, 34, 16, 445, kGreen},
        {624, 34, 624, 445, kGreen},
    };
    for (const Line& l : lines) {
        EXPECT_TRUE(RegionIs(guides, X(l.x0), Y(l.y0), X(l.x1) + 1, Y(l.y1) + 1, l.colour, 2))
            << l.x0 << "," << l.y0 << "-" << l.x1 << "," << l.y1;
    }
    // Between the lines the frame is as before; without the switch there are no lines.
    EXPECT_TRUE(RegionIs(guides, X(40), Y(60), X(600), Y(420), 0xFF000000u, 0));
    ASSERT_GT(plain.width, 0);
    EXPECT_TRUE(RegionIs(plain, 0, 0, w, h, 0xFF000000u, 0));
}

} // namespace images_and_guides_test
