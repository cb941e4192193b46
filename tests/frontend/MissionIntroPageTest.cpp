// The mission intro page's briefing: the mission's description in a scrolling text box
// with its arrows (five lines at a time, in the briefing's yellow, as wide as the page's
// text picture less 80), which the up and down buttons scroll line by line.

#include "DialogFixture.h"
#include "FontBytes.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "frontend/GSMissionIntroState.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuPanel.h"
#include "states/widgets/MenuValueButton.h"
#include "trading/world/GameWorld.h"

#include <memory>

namespace {

constexpr int32_t kDescId = 60;
constexpr int32_t kMission = 3;

struct MissionIntroPage : dialogtest::DialogTest {
    void SetUp() override {
        DialogTest::SetUp();
        // Section 0 again, with a briefing of twelve lines "A" to "L" at the mission's
        // description id.
        std::vector<std::string> section0(kDescId + 1, LdaNarrow("?"));
        section0[kDescId] = LdaNarrow("A#NB#NC#ND#NE#NF#NG#NH#NI#NJ#NK#NL");
        cwd.dir.write("text0000.lda", LdaTable('0', section0));
        text::UnloadSection(0);
        ASSERT_EQ(text::LoadSection(0), text::LOAD_DONE);

        const std::vector<uint8_t> bytes = FontBytes(PlainFontLayout());
        ASSERT_TRUE(Font::Read(bytes.data(), bytes.size(), "TEST", &font));
        OutlinedFont::Small().AttachFonts(font, font);

        world = std::make_unique<GameWorld>();
        MissionDef& mission = world->m_Missions[0];
        mission.m_Enabled = 1;
        mission.m_NameId = kDescId;
        mission.m_MissionNumber = kMission;
        mission.m_DescId = kDescId;
        g_GameWorld = world.get();
    }
    void TearDown() override {
        root.Shutdown();
        g_GameWorld = nullptr;
        OutlinedFont::Small().AttachFonts(nullptr, nullptr);
        delete font;
        DialogTest::TearDown();
    }
    // The page's briefing box (null when the page has none).
    MenuArrowValueButton* Briefing(GSMissionIntroState* page) {
        auto* panel = dynamic_cast<MenuPanel*>(page->GetDialog());
        if (panel == nullptr || panel->GetItemList().GetCount() != 1) return nullptr;
        return dynamic_cast<MenuArrowValueButton*>(panel->GetItemList().GetItem(0));
    }

    Font* font = nullptr;
    std::unique_ptr<GameWorld> world;
};

TEST_F(MissionIntroPage, TheBriefingIsAScrollingBoxThatTheDownAndUpButtonsMoveLineByLine) {
    auto* page = new GSMissionIntroState;
    page->SetMissionNumber(kMission);
    asker->SpawnState(page, false, false);
    for (int i = 0; i < 300 && !page->IsShown(); ++i) Step();
    ASSERT_TRUE(page->IsShown()) << "laid out (without the page's pictures, which the test does not have)";
    Step();

    MenuArrowValueButton* box = Briefing(page);
    ASSERT_NE(box, nullptr) << "the description is the panel's one item, a scrolling box with arrows";
    char label[64];
    box->GetLabel()->ToAscii(label, sizeof label);
    EXPECT_STREQ(label, "A#NB#NC#ND#NE#NF#NG#NH#NI#NJ#NK#NL");
    EXPECT_EQ(box->GetVisibleLines(), 5);
    EXPECT_EQ(box->textColour, 0xFFF9D40Bu);
    // Without the text picture the page takes a 400-pixel one's place.
    EXPECT_EQ(box->fixedWidth, 400 - 80);
    EXPECT_EQ(box->GetLineCount(), 12);
    EXPECT_FALSE(box->Arrows().Up().IsShownFlag());
    EXPECT_TRUE(box->Arrows().Down().IsShownFlag()) << "more of the briefing below";

    for (int line = 1; line <= 7; ++line) {
        Press(25);
        EXPECT_EQ(box->GetFirstLine(), line);
    }
    Press(25);
    EXPECT_EQ(box->GetFirstLine(), 7) << "the last five lines show; no further";
    EXPECT_FALSE(box->CanScrollDown());
    EXPECT_TRUE(box->Arrows().Up().IsShownFlag());
    Press(24);
    EXPECT_EQ(box->GetFirstLine(), 6);
    EXPECT_EQ(page->GetPhase(), States::BaseState::PhaseRunning) << "scrolling neither starts nor leaves the page";
}

} // namespace
