// The shared menu graphics: number formatting and colour blending by the numbers, and
// the polled set-up over a bank and archives of the test's own, its failures and its
// release.

#include "GuiFixture.h"
#include "MenuTestSupport.h"
#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "scene/PCMaterial.h"
#include "scene/SceneArchiveTypes.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/FileList.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "states/menu/FontManager.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButton.h"

#include <climits>
#include <filesystem>
#include <fstream>

namespace menu_graphics_test {

namespace {

TEST(FormatNumber, ThousandsSeparatorsSignAndPrefix) {
    struct Case {
        int32_t value;
        char prefix;
        int32_t size;
        const char* expected;
    };
    const Case cases[] = {
        {1234567, '$', 32, "$1,234,567"}, {0, '$', 32, "$0"},        {-5, '$', 32, "-$5"},
        {-1234567, '$', 32, "-$1,234,567"}, {999, 0, 32, "999"},     {1000, 0, 32, "1,000"},
        {100000, 0, 32, "100,000"},       {-999999, 0, 32, "-999,999"},
        // The most negative value formats in full.
        {INT_MIN, '$', 32, "-$2,147,483,648"}, {INT_MAX, 0, 32, "2,147,483,647"},
        // Nine characters need a buffer of ten: nine does not do.
        {1234567, '$', 11, "$1,234,567"}, {1234567, '$', 10, ""}, {12, 0, 3, "12"}, {123, 0, 3, ""},
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::memset(buffer, 'x', sizeof buffer);
        GSMenuGraphics::FormatNumber(c.value, buffer, c.size, c.prefix);
        EXPECT_STREQ(buffer, c.expected) << c.value << " in " << c.size;
    }
    EXPECT_STREQ(GSMenuGraphics::FormatCash(1234567), "$1,234,567");
    EXPECT_STREQ(GSMenuGraphics::FormatCount(-1000), "-1,000");
    EXPECT_EQ(GSMenuGraphics::FormatCount(5), GSMenuGraphics::CashText);
}

TEST(BlendColour, ChannelsMixAndTIsClamped) {
    const uint32_t a = 0xFF204080, b = 0x10A0C0F0;
    EXPECT_EQ(GSMenuGraphics::BlendColour(a, b, 1.0f), a);
    EXPECT_EQ(GSMenuGraphics::BlendColour(a, b, 2.0f), a);
    EXPECT_EQ(GSMenuGraphics::BlendColour(a, b, 0.0f), b);
    EXPECT_EQ(GSMenuGraphics::BlendColour(a, b, -1.0f), b);
    // 0xFF x 0.5 + 0x10 x 0.5 = 135.5 -> 135; 0x20/0xA0 -> 96; 0x40/0xC0 -> 128; 0x80/0xF0 -> 184.
    EXPECT_EQ(GSMenuGraphics::BlendColour(a, b, 0.5f), 0x876080B8u);
    // Results below 1 become 0: 1 x 0.25 = 0.25.
    EXPECT_EQ(GSMenuGraphics::BlendColour(0x01010101, 0, 0.25f), 0u);
}

// Archives written into the working folder, read by the PC loader with the renderer's
// entry types on the recording device.
struct MenuArchives : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterRendererArchiveTypes();
        RegisterSceneArchiveTypes();
        ASSERT_TRUE(T_ARCBANK::InitSlotPool(4000));
    }
    void TearDown() override {
        fontmgr::Reset();
        while (!GSMenuGraphics::Release()) {
            UpdateArchives();
        }
        T_ARCBANK::Release(&g_StaticGraphicsBank);
        UnloadAllArchives();
        T_ARCBANK::DeleteAllBanks();
        T_ARCBANK::ReleaseSlotPool();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
        GuiFixture::TearDown();
    }
    void Write(const std::string& name, const std::string& manifest) {
        std::vector<arcwriter::Entry> entries;
        std::string error;
        ASSERT_TRUE(arcwriter::ParseManifest(manifest, cwd.dir.path(), &entries, &error)) << error;
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        cwd.dir.write(name + ".arc", std::string(bytes.begin(), bytes.end()));
    }
    static void MakeStaticBank(int32_t slots) {
        g_StaticGraphicsBank = T_ARCBANK::CreateSubBank("Static Graphics");
        g_StaticGraphicsBank->SetMemoryKind(2);
        ASSERT_TRUE(g_StaticGraphicsBank->Allocate(slots, 32768, 0));
    }
    // Polls Init until it reports done, running the archive upkeep between calls.
    static void InitUntilDone() {
        while (!GSMenuGraphics::Init()) {
            UpdateArchives();
        }
    }
    menutest::InTempDir cwd;
};

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string FontLine(const char* name, int pixels = 8) {
    return std::string("font ") + name + " " + kFontFile + " " + std::to_string(pixels) + " 26\n";
}

// A 2 x 2 A8R8G8B8 picture written by hand: width, height, levels, 0, format 21, pixels.
std::string Picture() {
    std::string picture;
    for (uint32_t w : {2u, 2u, 1u, 0u, 21u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}) {
        for (int i = 0; i < 4; ++i) picture += char(w >> (8 * i));
    }
    return picture;
}

std::string MenuAssets() {
    std::string m = "entry 1 DUMMYIMAGE pic.bin\nmaterial DUMMYMATERIAL\nlayer 0 image=DUMMYIMAGE\n"
                    "material BLANKMATERIAL\nlayer 0 image=DUMMYIMAGE\n";
    for (const char* f : {"ButtonFont", "mediumInner", "mediumOutline", "smallInner", "smallOutline", "smallFont",
                          "bigFont", "TallFont", "BonusFont"}) {
        m += FontLine(f);
    }
    return m;
}

TEST_F(MenuArchives, InitRunsStageByStageAndSetsUpTheSharedFonts) {
    cwd.dir.write("pic.bin", Picture());
    Write("GLOBALMENUASSETS", MenuAssets());
    LogCapture log;
    // No static graphics bank yet: refused and logged.
    EXPECT_FALSE(GSMenuGraphics::Init());
    EXPECT_TRUE(log.contains("static graphics arc bank does not exist"));
    MakeStaticBank(80);
    EXPECT_EQ(GSMenuGraphics::LoadMaterial("BUTTON"), nullptr);
    EXPECT_TRUE(log.contains("No shared memory assets loaded so cant load material BUTTON"));

    EXPECT_FALSE(GSMenuGraphics::Init()); // stage 0: the bank
    T_ARCBANK* bank = GSMenuGraphics::GetSharedBank();
    ASSERT_NE(bank, nullptr);
    EXPECT_STREQ(bank->GetName(), "Shared Menu Graphics");
    EXPECT_EQ(bank->GetSlotCount(), 65);
    EXPECT_EQ(bank->GetSlotSize(), 32768u);
    EXPECT_EQ(bank->GetParent(), g_StaticGraphicsBank);
    EXPECT_EQ(GSMenuGraphics::GetInitStage(), 1);
    EXPECT_FALSE(GSMenuGraphics::Init()); // stage 1: the stream
    ASSERT_NE(GSMenuGraphics::SharedArc, nullptr);
    EXPECT_EQ(GSMenuGraphics::SharedArc->GetBankSlot()->bank, bank);
    UpdateArchivesUntilSettled(GSMenuGraphics::SharedArc);
    EXPECT_FALSE(GSMenuGraphics::Init()); // stage 2: the dummies
    EXPECT_EQ(GSMenuGraphics::GetInitStage(), 3);
    EXPECT_NE(GSMenuGraphics::DummyImage, nullptr);
    EXPECT_EQ(GSMenuGraphics::SmallFont, nullptr);
    EXPECT_FALSE(GSMenuGraphics::Init()); // stage 3: the fonts
    EXPECT_TRUE(GSMenuGraphics::Init());  // stage 4: done
    EXPECT_FALSE(GSMenuGraphics::HasFailed());

    ArchivePC* arc = static_cast<ArchivePC*>(GSMenuGraphics::SharedArc);
    EXPECT_EQ(GSMenuGraphics::SmallFont, arc->GetFont("smallFont"));
    EXPECT_EQ(GSMenuGraphics::DefaultMenuFont, GSMenuGraphics::SmallFont);
    EXPECT_EQ(fontmgr::DebugFont(), GSMenuGraphics::SmallFont);
    EXPECT_EQ(OutlinedFont::Small().InnerFont(), arc->GetFont("smallInner"));
    EXPECT_EQ(OutlinedFont::Small().OutlineFont(), arc->GetFont("smallOutline"));
    EXPECT_EQ(OutlinedFont::Medium().InnerFont(), arc->GetFont("mediumInner"));
    EXPECT_EQ(GSMenuGraphics::MediumTextColour, 0xFFFFFFFFu);
    EXPECT_EQ(GSMenuGraphics::MediumOutlineColour, 0xFF000000u);
    EXPECT_EQ(GSMenuGraphics::SmallTextStyle.spaceWidth, 8);
    // The small text keeps each font's own letter advance: our fonts' glyph cells are as
    // wide as their advances, so the house -3 ran every letter three pixels into the next.
    EXPECT_EQ(int16_t(GSMenuGraphics::SmallTextStyle.spacing), 0);
    {
        struct Case {
            const char* what;
            TextPrinter* font;
        };
        const Case cases[] = {{"smallFont", GSMenuGraphics::SmallFont},
                              {"smallInner", static_cast<Font*>(arc->GetFont("smallInner"))},
                              {"mediumInner", GSMenuGraphics::MediumInnerFont},
                              {"bigFont", GSMenuGraphics::BigFont}};
        for (const Case& c : cases) {
            ASSERT_NE(c.font, nullptr) << c.what;
            c.font->UseStyle(&GSMenuGraphics::SmallTextStyle);
            const char* text = "HNMH";
            for (int i = 0; text[i + 1] != 0; ++i) {
                const uint32_t a = uint8_t(text[i]), b = uint8_t(text[i + 1]);
                EXPECT_GE(c.font->GetPairAdvance(a, b), c.font->GetCharWidth(a))
                    << c.what << ": " << text[i] << " runs into " << text[i + 1];
            }
            c.font->UseStyle(nullptr);
        }
    }
    EXPECT_EQ(GSMenuGraphics::SmallTextStyle.lineSpacing, -3);
    EXPECT_EQ(GSMenuGraphics::SmallTextStyle.shadowColour, 0xFF000000u);
    // "smallFont" and "bigFont" draw lower case with the capitals; "TallFont" does not.
    EXPECT_EQ(GSMenuGraphics::SmallFont->GetWidth("menu"), GSMenuGraphics::SmallFont->GetWidth("MENU"));
    EXPECT_EQ(GSMenuGraphics::BigFont->GetWidth("menu"), GSMenuGraphics::BigFont->GetWidth("MENU"));
    EXPECT_NE(GSMenuGraphics::TallFont->GetWidth("menu"), GSMenuGraphics::TallFont->GetWidth("MENU"));

    // Missing names: the dummies and the debug font, with warnings.
    log.clear();
    EXPECT_EQ(GSMenuGraphics::GetFont("NoSuchFont"), GSMenuGraphics::SmallFont);
    EXPECT_TRUE(log.contains("Font NoSuchFont not found in archive so returning debug font"));
    EXPECT_EQ(GSMenuGraphics::GetImage("NOIMAGE"), GSMenuGraphics::DummyImage);
    EXPECT_TRUE(log.contains("Image NOIMAGE not found in archive so returning dummy image"));
    ASSERT_NE(GSMenuGraphics::DummyMaterial, nullptr);
    EXPECT_EQ(GSMenuGraphics::LoadMaterial("NOMATERIAL"), GSMenuGraphics::DummyMaterial);
    EXPECT_TRUE(log.contains("Material NOMATERIAL not found in archive so returning dummy material"));
    EXPECT_EQ(GSMenuGraphics::LoadMaterial("blankmaterial"), arc->GetMaterial("BLANKMATERIAL"));

    // The backdrop: one full-screen quad, the top colour above, the bottom one below.
    TakeRects();
    GSMenuGraphics::DrawBackdropGradient(100);
    ASSERT_GE(renderer->screenBatchCount(), 1u);
    const std::vector<QueuedVertex> quad = ScreenBatchVertices(renderer, 0);
    ASSERT_EQ(quad.size(), 6u);
    for (const QueuedVertex& v : quad) {
        EXPECT_EQ(v.colour, v.y < 1.0f ? 0xFF1E3034u : 0xFF3C5961u) << v.x << ", " << v.y;
        EXPECT_TRUE(v.x < 1.0f || v.x > 639.0f);
        EXPECT_TRUE(v.y < 1.0f || v.y > 479.0f);
    }
    TakeRects();
    GSMenuGraphics::DrawBackdropGradientAlpha(100, 0x40);
    EXPECT_EQ(ScreenBatchVertices(renderer, 0)[0].colour >> 24, 0x40u);
    TakeRects();

    // Release: the archive goes, the bank once its slots are free, then Init may run again.
    EXPECT_FALSE(GSMenuGraphics::Release());
    EXPECT_EQ(GSMenuGraphics::SharedArc, nullptr);
    EXPECT_EQ(OutlinedFont::Small().InnerFont(), nullptr);
    EXPECT_EQ(fontmgr::DebugFont(), nullptr);
    int polls = 0;
    while (!GSMenuGraphics::Release()) {
        UpdateArchives();
        ++polls;
    }
    EXPECT_GT(polls, 1) << "waits for the archive to unload";
    EXPECT_EQ(GSMenuGraphics::GetSharedBank(), nullptr);
    EXPECT_EQ(GSMenuGraphics::GetInitStage(), 0);
    InitUntilDone();
    EXPECT_FALSE(GSMenuGraphics::HasFailed());
    EXPECT_NE(GSMenuGraphics::SmallFont, nullptr);
}

TEST_F(MenuArchives, ImagesAndTheDummyImageComeFromTheArchive) {
    cwd.dir.write("pic.bin", Picture());
    Write("GLOBALMENUASSETS", FontLine("smallFont") + "entry 1 DUMMYIMAGE pic.bin\nentry 1 ARROWIMAGE pic.bin\n");
    MakeStaticBank(80);
    InitUntilDone();
    ASSERT_NE(GSMenuGraphics::DummyImage, nullptr);
    EXPECT_EQ(GSMenuGraphics::DummyImage->GetWidth(), 2);
    Sprite2D* arrow = GSMenuGraphics::GetImage("arrowimage");
    ASSERT_NE(arrow, nullptr);
    EXPECT_NE(arrow, GSMenuGraphics::DummyImage);
    // The fonts it lacks are null while the set-up runs (the debug font comes last),
    // and the debug font ("smallFont") for look-ups after it.
    EXPECT_EQ(GSMenuGraphics::BigFont, nullptr);
    EXPECT_EQ(GSMenuGraphics::GetFont("bigFont"), GSMenuGraphics::SmallFont);
}

// A button's label keeps the blanks between its words in every look: each blank as
// wide as in the font's own style (a third of the line height), so "New career" never
// reads "NEWCAREER".
TEST_F(MenuArchives, ButtonLabelsKeepTheBlanksBetweenTheirWords) {
    cwd.dir.write("pic.bin", Picture());
    Write("GLOBALMENUASSETS", FontLine("smallFont", 16) + "entry 1 DUMMYIMAGE pic.bin\n");
    MakeStaticBank(80);
    InitUntilDone();
    Font* font = GSMenuGraphics::DefaultMenuFont;
    ASSERT_NE(font, nullptr);
    const int32_t blank = font->GetLineHeight() / 3;
    ASSERT_GT(blank, 0);
    const char16_t* spaced = u"QUIT TO TITLE QUIT TO TITLE";
    const char16_t* joined = u"QUITTOTITLEQUITTOTITLE";
    auto width = [](const char16_t* label, bool focused, bool shown) {
        MenuButton button(label, true);
        button.SetMaterials(nullptr, nullptr);
        button.SetHighlighted(focused);
        button.SetShown(shown);
        int32_t w = 0, h = 0;
        button.GetPreferredSize(&w, &h);
        return w;
    };
    const struct {
        const char* look;
        bool focused, shown;
    } looks[] = {{"normal", false, true}, {"focused", true, true}, {"inactive", false, false}};
    for (const auto& l : looks) {
        const int32_t gaps = width(spaced, l.focused, l.shown) - width(joined, l.focused, l.shown);
        // Five blanks: well over half of five blanks' width even where the joined
        // letters' kerning closes them up.
        EXPECT_GT(gaps, 5 * blank / 2) << l.look;
        EXPECT_EQ(width(spaced, l.focused, l.shown), font->GetWidth(lstring(spaced, true))) << l.look;
    }
}

TEST_F(MenuArchives, InitEndsFailedWhenTheArchiveCannotBeHad) {
    struct Case {
        const char* what;
        std::string bytes; // empty: no file
        const char* message;
    };
    std::string big(70 * 32768, 'x');
    cwd.dir.write("big.bin", big);
    std::vector<arcwriter::Entry> bigEntries;
    std::string error;
    ASSERT_TRUE(arcwriter::ParseManifest("file BIG big.bin\n", cwd.dir.path(), &bigEntries, &error));
    const std::vector<uint8_t> tooBig = arcwriter::Build(bigEntries);
    const Case cases[] = {
        {"missing", "", "GLOBALMENUASSETS is missing"},
        {"damaged", std::string(200, '\x7f'), "GLOBALMENUASSETS failed to load"},
        {"too big for its bank", std::string(tooBig.begin(), tooBig.end()), "GLOBALMENUASSETS was refused by its bank"},
    };
    MakeStaticBank(80);
    for (const Case& c : cases) {
        std::remove((cwd.dir.path() + "/GLOBALMENUASSETS.arc").c_str());
        if (!c.bytes.empty()) cwd.dir.write("GLOBALMENUASSETS.arc", c.bytes);
        LogCapture log;
        InitUntilDone();
        EXPECT_TRUE(GSMenuGraphics::HasFailed()) << c.what;
        EXPECT_TRUE(log.contains(c.message)) << c.what << ": " << log.text();
        EXPECT_EQ(GSMenuGraphics::SharedArc, nullptr) << c.what;
        EXPECT_EQ(GSMenuGraphics::GetImage("DUMMYIMAGE"), nullptr) << c.what;
        EXPECT_EQ(GSMenuGraphics::GetFont("smallFont"), nullptr) << c.what;
        EXPECT_EQ(GSMenuGraphics::SmallFont, nullptr) << c.what;
        EXPECT_TRUE(GSMenuGraphics::Init()) << "stays done";
        while (!GSMenuGraphics::Release()) {
            UpdateArchives();
        }
        EXPECT_FALSE(GSMenuGraphics::HasFailed());
    }
}

// The demo archive of the game tree, read through its data-file index as the game reads
// it: every name the menus take is there, with no fallback.
TEST_F(MenuArchives, TheDemoArchiveHoldsEveryNameTheMenusTake) {
    const std::string data = GV_GAME_DATA_DIR;
    if (!std::filesystem::exists(data + "/cdfiles.dat")) {
        GTEST_SKIP() << "the game tree has not been assembled";
    }
    ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
    MakeStaticBank(80);
    LogCapture log;
    InitUntilDone();
    ASSERT_FALSE(GSMenuGraphics::HasFailed()) << log.text();
    // (The lookups' warnings; "WARNINGICON" is a name of the archive.)
    EXPECT_FALSE(log.contains("WARNING:")) << log.text();
    ASSERT_NE(GSMenuGraphics::DummyMaterial, nullptr);
    ASSERT_NE(GSMenuGraphics::DummyImage, nullptr);
    for (const char* name : {"BUTTONEDGE", "BUTTONMID", "SLIDERARROW", "SLIDEREDGE", "SLIDERMID", "SLIDERBAR", "BORDER",
                             "SHADOW", "SUNBURST", "MENUSTRIP", "DIAMONDS", "TWINKLYSTAR", "STARSTRIPSTAR", "BUTTON",
                             "ARROW", "BLANKMATERIAL", "WARNINGICON"}) {
        PCMaterial* m = GSMenuGraphics::LoadMaterial(name);
        EXPECT_NE(m, nullptr) << name;
        EXPECT_NE(m, GSMenuGraphics::DummyMaterial) << name;
        EXPECT_GT(m ? m->GetWidth() : 0, 0) << name << " has its picture";
    }
    for (Font* font : {GSMenuGraphics::ButtonFont, GSMenuGraphics::MediumInnerFont, GSMenuGraphics::MediumOutlineFont,
                       GSMenuGraphics::SmallInnerFont, GSMenuGraphics::SmallOutlineFont, GSMenuGraphics::SmallFont,
                       GSMenuGraphics::BigFont, GSMenuGraphics::TallFont, GSMenuGraphics::BonusFont}) {
        ASSERT_NE(font, nullptr);
        EXPECT_GT(font->GetLineHeight(), 0);
    }
    // It fits its bank with the stream's headroom.
    EXPECT_LE(T_ARCBANK::SlotsForArchive("GLOBALMENUASSETS", GSMenuGraphics::GetSharedBank(), false),
              GSMenuGraphics::kBankSlots);
}

// The font manager over font-set archives streamed outside the banks.
struct FontManagerTest : MenuArchives {
    void SetUp() override {
        MenuArchives::SetUp();
        fontmgr::Reset();
        fontmgr::SetArchiveBank(nullptr);
    }
    void TearDown() override {
        fontmgr::Reset();
        MenuArchives::TearDown();
    }
    static bool Load(const char* name, int32_t id) {
        for (int i = 0; i < 100000; ++i) {
            if (fontmgr::LoadFontset(name, id)) return true;
            UpdateArchives();
        }
        return false;
    }
};

TEST_F(FontManagerTest, SharedSlotsFillThenLookupsGoToTheCurrentSet) {
    Write("sharedfonts", FontLine("DebugFont1") + FontLine("Alpha") + FontLine("Beta"));
    Write("screenfonts", FontLine("Gamma"));
    LogCapture log;
    EXPECT_FALSE(fontmgr::GetDebugFont()) << "no shared archive yet";
    ASSERT_TRUE(Load("sharedfonts", fontmgr::kSharedSetId));
    ASSERT_TRUE(fontmgr::GetDebugFont());
    Font* debug = fontmgr::DebugFont();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(fontmgr::SharedSlot(0), debug);
    EXPECT_EQ(debug->CurrentStyle().colour, 0xFFFFFFFFu);

    Font* alpha = fontmgr::GetFont("Alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(fontmgr::SharedSlot(1), alpha);
    // Every call takes a slot, also for a font handed out before: 12 in all.
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(fontmgr::GetFont("Alpha"), alpha) << i;
    }
    EXPECT_EQ(fontmgr::SharedSlotsInUse(), 13);
    log.clear();
    EXPECT_EQ(fontmgr::GetFont("Alpha"), nullptr);
    EXPECT_TRUE(log.contains("Font not found in the shared fontset and there is no current fontset loaded or loading"));
    // The current set answers once loaded.
    ASSERT_TRUE(Load("screenfonts", 1));
    EXPECT_EQ(fontmgr::CurrentSetId(), 1);
    Font* gamma = fontmgr::GetFont("Gamma");
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(fontmgr::CurrentSlot(0), gamma);
    // A font handed out twice: the first slot that holds it is given back.
    fontmgr::UnloadFont(alpha);
    EXPECT_EQ(fontmgr::SharedSlot(1), nullptr);
    EXPECT_EQ(fontmgr::SharedSlot(2), alpha);
    log.clear();
    fontmgr::UnloadFont(reinterpret_cast<Font*>(uintptr_t(16)));
    EXPECT_TRUE(log.contains("Error in fontmgr: Font not in list already unloaded?"));
    // A shared slot is free again: the shared set answers first.
    EXPECT_EQ(fontmgr::GetFont("Beta"), static_cast<ArchivePC*>(fontmgr::SharedArchive())->GetFont("Beta"));
    // Init with the shared archive held clears the slots and says so.
    log.clear();
    fontmgr::Init();
    EXPECT_TRUE(log.contains("fontmgr already initilized"));
    EXPECT_EQ(fontmgr::SharedSlotsInUse(), 0);
    EXPECT_EQ(fontmgr::CurrentSlotsInUse(), 0);
}

TEST_F(FontManagerTest, SwitchingTheCurrentSetReleasesAndWaitsThreeCalls) {
    Write("setA", FontLine("Alpha"));
    Write("setB", FontLine("Beta"));
    LogCapture log;
    EXPECT_EQ(fontmgr::GetFont("Alpha"), nullptr);
    EXPECT_TRUE(log.contains("there is no current fontset loaded or loading"));
    ASSERT_TRUE(Load("setA", 1));
    Archive* a = fontmgr::CurrentArchive();
    ASSERT_NE(fontmgr::GetFont("Alpha"), nullptr);
    // The switch: the first call releases A, three calls wait, the fifth streams B.
    EXPECT_FALSE(fontmgr::LoadFontset("setB", 2));
    EXPECT_EQ(fontmgr::CurrentArchive(), nullptr);
    EXPECT_EQ(a->GetRefCount(), 0);
    EXPECT_EQ(fontmgr::CurrentSlotsInUse(), 0);
    EXPECT_EQ(fontmgr::CurrentSetId(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(fontmgr::LoadFontset("setB", 2));
        EXPECT_EQ(fontmgr::CurrentArchive(), nullptr) << i;
    }
    EXPECT_FALSE(fontmgr::LoadFontset("setB", 2));
    ASSERT_NE(fontmgr::CurrentArchive(), nullptr);
    EXPECT_TRUE(fontmgr::IsLoading());
    log.clear();
    if (!fontmgr::CurrentArchive()->IsLoaded()) {
        EXPECT_EQ(fontmgr::GetFont("Beta"), nullptr);
        EXPECT_TRUE(log.contains("has not finished loading yet"));
    }
    ASSERT_TRUE(Load("setB", 2));
    EXPECT_EQ(fontmgr::CurrentSetId(), 2);
    EXPECT_NE(fontmgr::GetFont("Beta"), nullptr);
    EXPECT_TRUE(fontmgr::UnloadFontset(2));
    EXPECT_EQ(fontmgr::CurrentArchive(), nullptr);
    EXPECT_EQ(fontmgr::CurrentSlotsInUse(), 0);
}

} // namespace

} // namespace menu_graphics_test
