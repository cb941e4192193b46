// The render API, sprites and archive images and fonts on the GL-backed device in SDL's
// offscreen driver: screen and world primitives, sprites natural, stretched, rotated and
// as vertex lists, the lens flare's glow, ghosts and flash from a set pixel count, and
// archives whose images and fonts load, are left out or refuse the archive.

#include "ArchiveWriter.h"
#include "BatchReader.h"
#include "FontBytes.h"
#include "PictureCheck.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "TestSettings.h"
#include "TestWindow.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "scene/Material.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace api_render_test {

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// A w x h picture of four quadrants: red top left, green top right, blue bottom left,
// white bottom right.
std::vector<uint8_t> Quadrants(uint32_t w, uint32_t h) {
    std::vector<uint32_t> argb(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            argb[size_t(y) * w + x] = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
        }
    return PictureBytes(w, h, argb);
}

class ApiRenderTest : public testing::Test {
protected:
    void SetUp() override {
        D3D9ClearCreationFaults();
        TestSettingsClear();
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        GrSetCameraMatrices(Identity());
        GrSetFieldOfView(90.0f);
    }
    void TearDown() override {
        renderer->setBlendMode2D(-1);
        renderer->setVisiblePixelCount(0);
        GrClose();
    }
    void Frame(const std::function<void()>& draw) {
        renderer->beginFrame(7);
        GrSetViewport(0, 0, 640, 480, 0, 1);
        draw();
        ASSERT_GE(renderer->renderFrame(true), 0);
        ASSERT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
    }
    std::unique_ptr<Sprite2D> Sprite(const std::vector<uint8_t>& bytes) {
        return std::unique_ptr<Sprite2D>(Sprite2D::Read(bytes.data(), bytes.size(), "SPRITE"));
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    TestImage image;
};

TEST_F(ApiRenderTest, ScreenAndWorldPrimitives) {
    Frame([] {
        GrDrawFilledRect(20, 20, 100, 100, 50, kRed);
        GrDrawTriangle(200, 20, 100, 300, 20, 100, 200, 120, 100, kGreen, kGreen, kGreen);
        GrDrawLine(20, 200, 100, 300, 200, 100, kWhite);
        const GrScreenVertex quad[4] = {{400, 20, 100, kBlue, {}}, {500, 20, 100, kBlue, {}},
                                        {500, 80, 100, kBlue, {}}, {400, 80, 100, kBlue, {}}};
        GrDrawColouredQuads(quad, 4);
        const GrScreenVertex tris[3] = {{400, 300, 100, kGreen, {}}, {500, 300, 100, kGreen, {}},
                                        {400, 400, 100, kGreen, {}}};
        GrDrawScreenTriangles(tris, 3);
        // A world triangle 10 ahead of the camera around the screen's centre.
        const GrWorldVertex world[3] = {{2, -2, 10, kRed, {}}, {-2, -2, 10, kRed, {}}, {0, 2, 10, kRed, {}}};
        GrDrawWorldTriangles(world, 3);
    });
    EXPECT_TRUE(RegionIs(image, 22, 22, 118, 68, kRed, 2));
    EXPECT_TRUE(RegionIs(image, 20, 72, 120, 120, 0xFF000000u, 0));
    EXPECT_TRUE(RegionIs(image, 205, 25, 240, 50, kGreen, 2));   // inside the triangle
    EXPECT_TRUE(RegionIs(image, 280, 90, 300, 118, 0xFF000000u, 0));  // beyond its slope
    EXPECT_TRUE(AnyInk(image, 30, 199, 290, 202, 200));
    EXPECT_FALSE(AnyInk(image, 30, 205, 250, 240));
    EXPECT_TRUE(RegionIs(image, 402, 22, 498, 78, kBlue, 2));
    EXPECT_TRUE(RegionIs(image, 405, 305, 440, 340, kGreen, 2));
    EXPECT_TRUE(RegionIs(image, 316, 236, 324, 244, kRed, 2));
    EXPECT_TRUE(RegionIs(image, 200, 150, 240, 190, 0xFF000000u, 0));
}

// The same four-quadrant picture at its own size, stretched, turned a quarter clockwise
// and drawn from vertex lists.
TEST_F(ApiRenderTest, SpritesNaturalStretchedRotatedAndVertexLists) {
    std::unique_ptr<Sprite2D> sprite = Sprite(Quadrants(64, 32));
    std::unique_ptr<Sprite2D> odd = Sprite(Quadrants(100, 60));
    ASSERT_TRUE(sprite && odd);
    Frame([&] {
        sprite->DrawAt(20, 20, 100);
        sprite->DrawSized(120, 20, 100, 128, 64, kWhite);
        sprite->DrawRotatedNatural(400, 60, 100, 90.0f, kWhite);
        odd->DrawAt(20, 200, 100);
        // Triangles cut from the blue quadrant, and one quad of the green one.
        const SpriteVertexPacked blue[6] = {{300, 200, 100, kWhite, 0.0f, 0.5f}, {340, 200, 100, kWhite, 0.5f, 0.5f},
                                            {300, 240, 100, kWhite, 0.0f, 1.0f}, {340, 200, 100, kWhite, 0.5f, 0.5f},
                                            {340, 240, 100, kWhite, 0.5f, 1.0f}, {300, 240, 100, kWhite, 0.0f, 1.0f}};
        sprite->DrawTrianglesPacked(blue, 6);
        const SpriteVertex green[4] = {{400, 200, 100, kWhite, 0.5f, 0.0f, {}}, {440, 200, 100, kWhite, 1.0f, 0.0f, {}},
                                       {440, 240, 100, kWhite, 1.0f, 0.5f, {}}, {400, 240, 100, kWhite, 0.5f, 0.5f, {}}};
        sprite->DrawQuads(green, 4);
    });
    // Natural size at (20, 20): 64 x 32.
    EXPECT_TRUE(RegionIs(image, 22, 22, 50, 34, kRed, 4));
    EXPECT_TRUE(RegionIs(image, 54, 22, 82, 34, kGreen, 4));
    EXPECT_TRUE(RegionIs(image, 22, 38, 50, 50, kBlue, 4));
    EXPECT_TRUE(RegionIs(image, 54, 38, 82, 50, kWhite, 4));
    EXPECT_TRUE(RegionIs(image, 86, 20, 118, 60, 0xFF000000u, 0));
    // Stretched to 128 x 64 at (120, 20).
    EXPECT_TRUE(RegionIs(image, 124, 24, 180, 48, kRed, 4));
    EXPECT_TRUE(RegionIs(image, 188, 56, 244, 80, kWhite, 4));
    // Turned 90 degrees clockwise about (400, 60): 32 wide, 64 high; red at the top right,
    // green at the bottom right, blue at the top left, white at the bottom left.
    EXPECT_TRUE(RegionIs(image, 402, 30, 414, 58, kRed, 4));
    EXPECT_TRUE(RegionIs(image, 402, 62, 414, 90, kGreen, 4));
    EXPECT_TRUE(RegionIs(image, 386, 30, 398, 58, kBlue, 4));
    EXPECT_TRUE(RegionIs(image, 386, 62, 398, 90, kWhite, 4));
    EXPECT_TRUE(RegionIs(image, 370, 30, 383, 90, 0xFF000000u, 0));
    // A picture of 100 x 60 in a 128 x 64 texture shows whole, without the padding.
    EXPECT_TRUE(RegionIs(image, 22, 202, 68, 228, kRed, 4));
    EXPECT_TRUE(RegionIs(image, 72, 232, 118, 258, kWhite, 4));
    EXPECT_TRUE(RegionIs(image, 121, 200, 160, 262, 0xFF000000u, 0));
    // The vertex lists.
    EXPECT_TRUE(RegionIs(image, 302, 202, 338, 238, kBlue, 4));
    EXPECT_TRUE(RegionIs(image, 402, 202, 438, 238, kGreen, 4));
}

// A white 32 x 32 glow and a red 32 x 32 ghost; the sun to the right of the screen's
// centre (d = -0.75) or near it (d = -0.98).
TEST_F(ApiRenderTest, LensFlareGlowGhostsAndFlashFollowTheCountedPixels) {
    std::unique_ptr<Sprite2D> glow = Sprite(PictureBytes(32, 32, std::vector<uint32_t>(32 * 32, kWhite)));
    std::unique_ptr<Sprite2D> ghost = Sprite(PictureBytes(32, 32, std::vector<uint32_t>(32 * 32, kWhite)));
    ASSERT_TRUE(glow && ghost);
    const LensFlareElement elements[2] = {{1.0f, 1.0f, 255, 255, 255, 255, glow.get()},
                                          {0.5f, 1.0f, 255, 0, 0, 255, ghost.get()}};
    auto flare = [&](float d) {
        const float direction[3] = {std::sqrt(1.0f - d * d), 0.0f, d};
        GrDrawLensFlare(elements, 2, 1000, direction);
    };
    // The sun projects at x = 320 + 320 x tan(angle), y = 240.
    const int sunX = 320 + int(std::lround(320.0 * std::sqrt(1.0 - 0.75 * 0.75) / 0.75));

    // Nothing counted: only the glow, at a quarter of its alpha.
    renderer->setVisiblePixelCount(0);
    Frame([&] { flare(-0.75f); });
    EXPECT_TRUE(RegionIs(image, sunX - 12, 228, sunX + 12, 252, 0xFF404040u, 3));
    const int ghostX = 320 + (sunX - 320) / 2;  // half size: 16 x (1 - dist2 / 160000) about it
    EXPECT_TRUE(RegionIs(image, ghostX - 6, 234, ghostX + 6, 246, 0xFF000000u, 0));

    // The glow fully counted: the ghost halfway to the centre, no flash this far out.
    renderer->setVisiblePixelCount(20000);
    Frame([&] { flare(-0.75f); });
    EXPECT_TRUE(RegionIs(image, ghostX - 6, 234, ghostX + 6, 246, kRed, 3));
    EXPECT_TRUE(RegionIs(image, 20, 20, 200, 200, 0xFF000000u, 0));

    // Near the centre the flash lights the whole screen (additive white, alpha 64 x its
    // strength).
    const float d = -0.98f;
    const double dx = 320.0 * std::sqrt(1.0 - double(d) * d) / -d;
    const double flash = 1.0 - dx * dx / 40000.0;
    const uint32_t grey = uint32_t(std::lround(flash * 64.0));
    Frame([&] { flare(d); });
    EXPECT_TRUE(RegionIs(image, 20, 20, 200, 200, 0xFF000000u | grey << 16 | grey << 8 | grey, 3));
    // The check can fail: the flash is not black.
    EXPECT_FALSE(RegionIs(image, 20, 20, 200, 200, 0xFF000000u, 3, false));
}

// ---- Archives ----

class ArchiveImageTest : public ApiRenderTest {
protected:
    void SetUp() override {
        ApiRenderTest::SetUp();
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterRendererArchiveTypes();
    }
    void TearDown() override {
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
        ApiRenderTest::TearDown();
    }
    ArchivePC* Load(const std::string& base, const std::vector<arcwriter::Entry>& entries) {
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
        Archive* a = StreamArchive(dir.file(base).c_str(), -1);
        for (int i = 0; i < 4; ++i) UpdateArchives();
        return static_cast<ArchivePC*>(a);
    }
    static arcwriter::Entry Entry(uint8_t type, const std::string& name, std::vector<uint8_t> record) {
        arcwriter::Entry e;
        e.type = type;
        e.name = name;
        e.record = std::move(record);
        return e;
    }
    TempDir dir;
};

TEST_F(ArchiveImageTest, ImagesAndFontsLoadAndDamagedPicturesAreLeftOut) {
    std::vector<uint8_t> badPicture = Quadrants(16, 16);
    badPicture.resize(badPicture.size() - 4);
    std::vector<uint8_t> badPage = FontBytes(PlainFontLayout());
    badPage[badPage.size() - 16 * 4 * 4 - 4] = 41;  // the page's format
    LogCapture log;
    ArchivePC* a = Load("IMAGES", {Entry(1, "PIC", Quadrants(64, 32)), Entry(1, "BROKEN", badPicture),
                                   Entry(12, "FNT", FontBytes(PlainFontLayout())), Entry(12, "NOPAGE", badPage)});
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->IsLoaded());
    auto* pic = static_cast<Sprite2D*>(a->GetImage("PIC"));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->GetWidth(), 64);
    EXPECT_STREQ(pic->GetName(), "PIC");
    EXPECT_EQ(a->GetImage("BROKEN"), nullptr);
    EXPECT_TRUE(log.contains("image 1 (\"BROKEN\") has no sprite"));
    auto* font = static_cast<Font*>(a->GetFont("FNT"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GlyphCount(), 39u);
    EXPECT_EQ(a->GetFont("NOPAGE"), nullptr);
    EXPECT_TRUE(log.contains("font 3 (\"NOPAGE\") is left out"));

    Frame([&] { pic->DrawAt(10, 10, 100); });
    EXPECT_TRUE(RegionIs(image, 12, 12, 40, 24, kRed, 4));
}

TEST_F(ArchiveImageTest, ADamagedFontRecordRefusesTheArchive) {
    std::vector<uint8_t> bytes = FontBytes(PlainFontLayout());
    bytes[6] = 5;  // glyph 0 on page 5 of 1
    LogCapture log;
    ArchivePC* a = Load("BADFONT", {Entry(1, "PIC", Quadrants(8, 8)), Entry(12, "FNT", bytes)});
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->IsLoaded());
    EXPECT_TRUE(log.contains("font 1 (\"FNT\") is damaged; the archive is refused"));
}

}  // namespace

} // namespace api_render_test
