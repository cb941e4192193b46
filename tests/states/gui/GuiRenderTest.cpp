// The GUI on the GL-backed device in SDL's offscreen driver, with the demo font (DejaVu
// Sans at 16 pixels from the font builder): a bordered dialog with wrapped text, an
// outlined text (the inner font in front of the outline font) and a triangle list.

#include "FontBuilder.h"
#include "PictureCheck.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "TestSettings.h"
#include "TestWindow.h"
#include "core/LString.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "states/StateServices.h"
#include "states/gui/Dialog.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace gui_render_test {

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

std::unique_ptr<Font> BuildFont(const char* file, int pixels) {
    std::vector<uint8_t> record;
    std::string error;
    if (!fontbuilder::BuildFont(file, pixels, &record, &error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    Font* font = nullptr;
    EXPECT_TRUE(Font::Read(record.data(), record.size(), "FONT", &font));
    return std::unique_ptr<Font>(font);
}

bool IsWhite(uint32_t c) { return (c & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && ((c >> 16) & 0xFF) > 200; }
bool IsRed(uint32_t c) { return ((c >> 16) & 0xFF) > 120 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60; }

class GuiRenderTest : public testing::Test {
protected:
    void SetUp() override {
        D3D9ClearCreationFaults();
        TestSettingsClear();
        ASSERT_NE(TestWindow(), nullptr);
        lstring::InitSlots(200);
        States::SetStepTimeSource(&step);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        font = BuildFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16);
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        font.reset();
        bold.reset();
        renderer->setBlendMode2D(-1);
        GrClose();
        lstring::Release();
        States::SetStepTimeSource(nullptr);
    }
    void Frame(const std::function<void()>& draw) {
        renderer->beginFrame(7);
        GrSetViewport(0, 0, 640, 480, 0, 1);
        draw();
        ASSERT_GE(renderer->renderFrame(true), 0);
        ASSERT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
    }
    // Rows of [y0, y1) between x0 and x1 with ink (the text is white; fill and border
    // have no green).
    std::vector<int> InkRows(int x0, int x1, int y0, int y1) const {
        std::vector<int> rows;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (((image.at(x, y) >> 8) & 0xFF) > 60) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }

    float step = 1.0f / 60.0f;
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    std::unique_ptr<Font> font, bold;
    TestImage image;
};

TEST_F(GuiRenderTest, ABorderedDialogWrapsItsTextInsideItsBox) {
    lstring text("Menus are driven by the game buttons only", false);
    Dialog dialog;
    dialog.SetFont(font.get());
    dialog.SetColour(0, 0, 255, 255, true);   // blue fill
    dialog.SetColour2(255, 0, 0, 255, true);  // red border
    dialog.SetBorderWidth(3);
    dialog.SetMargins(4, 4, 2, 2);
    dialog.SetRect(100, 100, 1000, 160, 20, true);
    dialog.SetText(&text);
    // The text area is 146 pixels wide; the font wraps the text onto several lines, and
    // the height follows them at once: the lines, the two borders and the two margins.
    const int lineHeight = font->GetLineHeightPixels();
    TextSize measured{};
    font->Measure(&measured, text, dialog.GetTextRect());
    const int lines = measured.height / lineHeight;
    ASSERT_GE(lines, 2);
    const int height = int(dialog.GetHeight());
    EXPECT_EQ(height, measured.height + 10);
    Frame([&] { dialog.Draw(); });
    // The border strips in red, the inside in blue where there is no ink.
    EXPECT_TRUE(RegionIs(image, 100, 100, 103, 100 + height, kRed, 2));
    EXPECT_TRUE(RegionIs(image, 257, 100, 260, 100 + height, kRed, 2));
    EXPECT_TRUE(RegionIs(image, 103, 100, 257, 103, kRed, 2));
    EXPECT_TRUE(RegionIs(image, 103, 97 + height, 257, 100 + height, kRed, 2));
    EXPECT_TRUE(RegionIs(image, 103, 103, 107, 97 + height, kBlue, 2)) << "the left margin";
    EXPECT_TRUE(RegionIs(image, 0, 0, 640, 99, kBlack, 0)) << "nothing outside the box";
    // One deliberate mismatch: the box is not all red.
    EXPECT_FALSE(RegionIs(image, 100, 100, 260, 100 + height, kRed, 2, false));
    // The ink lies in the text area, on separate lines.
    const std::vector<int> rows = InkRows(0, 640, 0, 480);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 105);
    EXPECT_LT(rows.back(), 95 + height);
    int bands = 1;
    for (size_t i = 1; i < rows.size(); ++i) bands += rows[i] != rows[i - 1] + 1 ? 1 : 0;
    EXPECT_EQ(bands, lines);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (((image.at(x, y) >> 8) & 0xFF) > 60) {
                ASSERT_GE(x, 107);
                ASSERT_LT(x, 253);
            }
        }
    }
    EXPECT_EQ(dialog.GetContentHeight(), height);
}

TEST_F(GuiRenderTest, AnOutlinedTextDrawsItsInnerFontInFrontOfItsOutlineFont) {
    bold = BuildFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 16);
    ASSERT_NE(bold, nullptr);
    lstring text("OUTLINE", false);
    const Rect rect{100, 200, 300, 40};
    // The inner font alone, for reference.
    Frame([&] {
        TextSize size{};
        font->Draw(&size, text, rect, 1000);
    });
    const TestImage inner = image;
    OutlinedFont outlined;
    TextStyle style;
    style.colour = kWhite;
    style.shadowColour = kRed;
    outlined.AttachFonts(font.get(), bold.get());
    outlined.UseStyle(&style);
    Frame([&] {
        TextSize size{};
        outlined.Draw(&size, text, rect, 1000);
        EXPECT_GT(size.width, 0);
    });
    outlined.UseStyle(nullptr);
    int whiteBoth = 0, whiteInnerOnly = 0, red = 0;
    for (int y = 180; y < 260; ++y) {
        for (int x = 80; x < 420; ++x) {
            const bool w = IsWhite(image.at(x, y));
            if (IsWhite(inner.at(x, y))) (w ? whiteBoth : whiteInnerOnly) += 1;
            red += IsRed(image.at(x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(whiteBoth, 100) << "the inner font's ink shows";
    EXPECT_LT(whiteInnerOnly, whiteBoth / 20) << "nowhere covered by the outline";
    EXPECT_GT(red, 50) << "the bolder outline shows around it";
    // Without the outline font nothing is drawn.
    OutlinedFont half;
    half.AttachFonts(font.get(), nullptr);
    Frame([&] {
        TextSize size{1, 1};
        half.Draw(&size, text, rect, 1000);
        EXPECT_EQ(size.width, 0);
    });
    EXPECT_TRUE(RegionIs(image, 0, 0, 640, 480, kBlack, 0));
}

// The demo's outlined pairs: an outline face built as its inner face's glyphs stroked
// lays a word out exactly as the inner face does, so every pixel of the inner ink lies
// on the outline's ink, and the outline stays within its stroke of the letters (a face
// that advances otherwise drifts away from them letter by letter).
TEST_F(GuiRenderTest, AnOutlinedWordsInnerGlyphsLieInsideTheirOutline) {
    struct Case {
        const char* file;
        int pixels;
        float radius;
    };
    const Case cases[] = {{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 16, 1.5f},
                          {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        std::unique_ptr<Font> face = BuildFont(c.file, c.pixels);
        ASSERT_NE(face, nullptr);
        std::vector<uint8_t> record;
        std::string error;
        ASSERT_TRUE(fontbuilder::BuildOutlineFont(c.file, c.pixels, c.radius, &record, &error)) << error;
        Font* read = nullptr;
        ASSERT_TRUE(Font::Read(record.data(), record.size(), "OUTLINE", &read));
        std::unique_ptr<Font> outline(read);
        ASSERT_NE(outline, nullptr);

        lstring text("Hold << : Controls WAVY Typewriter", false);
        const Rect rect{20, 200, 600, 40};
        TextStyle style;
        style.colour = kWhite;
        style.shadowColour = kRed;
        // The inner face alone, in white.
        Frame([&] {
            TextSize size{};
            face->Draw(&size, text, rect, 1000);
        });
        const TestImage inner = image;
        OutlinedFont outlined;
        outlined.AttachFonts(face.get(), outline.get());
        outlined.UseStyle(&style);
        TextSize drawn{};
        Frame([&] { outlined.Draw(&drawn, text, rect, 1000); });
        outlined.UseStyle(nullptr);
        TextSize measured{};
        face->Measure(&measured, text, rect);
        EXPECT_EQ(drawn.width, measured.width) << "the outline lays the text out as the inner face does";
        const TestImage both = image;
        // The outline face alone, in the outline's colour.
        TextStyle red = style;
        red.colour = kRed;
        outline->UseStyle(&red);
        Frame([&] {
            TextSize size{};
            outline->Draw(&size, text, rect, 1000);
        });
        outline->UseStyle(nullptr);
        const TestImage ring = image;
        auto innerInk = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < 640 && y < 480 && ((inner.at(x, y) >> 8) & 0xFF) > 0;
        };
        int innerPixels = 0, outside = 0, far = 0, outlinePixels = 0, hidden = 0, shown = 0;
        for (int y = 150; y < 300; ++y) {
            for (int x = 0; x < 640; ++x) {
                const int red = int((ring.at(x, y) >> 16) & 0xFF);
                if (((inner.at(x, y) >> 8) & 0xFF) > 60) {
                    ++innerPixels;
                    outside += red > 40 ? 0 : 1;
                }
                // Drawn together, the inner face shows white over its outline.
                if (((inner.at(x, y) >> 8) & 0xFF) > 200) hidden += IsWhite(both.at(x, y)) ? 0 : 1;
                if (red > 200 && !innerInk(x, y)) shown += IsRed(both.at(x, y)) ? 1 : 0;
                if (red > 40) {
                    ++outlinePixels;
                    bool near = false;
                    for (int dy = -2; dy <= 2 && !near; ++dy)
                        for (int dx = -2; dx <= 2 && !near; ++dx) near = innerInk(x + dx, y + dy);
                    far += near ? 0 : 1;
                }
            }
        }
        EXPECT_GT(innerPixels, 300);
        EXPECT_EQ(outside, 0) << "inner pixels off the outline";
        EXPECT_GT(outlinePixels, innerPixels + innerPixels / 4) << "the outline rings the letters";
        EXPECT_EQ(far, 0) << "outline pixels away from every letter";
        EXPECT_EQ(hidden, 0) << "inner pixels covered by the outline";
        EXPECT_GT(shown, innerPixels / 4) << "the ring shows round the letters";
    }
}

TEST_F(GuiRenderTest, ATriangleListDrawsWholeTrianglesOnly) {
    const GrScreenVertex v[8] = {
        {100, 100, 500, kRed, {}},  {300, 100, 500, kRed, {}},  {100, 300, 500, kRed, {}},
        {400, 100, 500, kBlue, {}}, {600, 100, 500, kBlue, {}}, {600, 300, 500, kBlue, {}},
        {100, 400, 500, kWhite, {}}, {600, 450, 500, kWhite, {}},
    };
    Frame([&] { GrDrawTriangles(v, 8); });
    EXPECT_TRUE(RegionIs(image, 110, 110, 180, 180, kRed, 2));
    EXPECT_TRUE(RegionIs(image, 250, 250, 300, 300, kBlack, 0)) << "beyond the slope";
    EXPECT_TRUE(RegionIs(image, 540, 120, 595, 180, kBlue, 2));
    EXPECT_TRUE(RegionIs(image, 405, 200, 450, 290, kBlack, 0));
    EXPECT_TRUE(RegionIs(image, 0, 380, 640, 480, kBlack, 0)) << "the last two vertices make no triangle";
}

}  // namespace

} // namespace gui_render_test
