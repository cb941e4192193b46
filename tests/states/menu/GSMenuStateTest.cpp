// The menu state's logo over the archive layer: streamed in Setup and taken in Load, a
// failed archive giving no logo instead of holding the screen, the unload waiting only
// while no other holder keeps the archive, the swap after a language change, a screen
// without a logo; the instant show of the logo and its placing beside an element.

#include "ArchiveSettle.h"
#include "MenuArchiveFixture.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuState.h"

namespace gs_menu_state_test {

namespace {

class LogoMenu : public GSMenuState {
public:
    explicit LogoMenu(const char* logoName) {
        SetName("LogoMenu");
        SetLogoName(logoName);
    }
};

struct GSMenuStateTest : menutest::MenuArchiveTest {
    void SetUp() override {
        MenuArchiveTest::SetUp();
        States::SetStepTimeSource(&stepTime);
    }
    void TearDown() override {
        States::SetStepTimeSource(nullptr);
        MenuArchiveTest::TearDown();
    }
    // Polls `poll` until it answers something other than -1, running the archive
    // upkeep between calls; the number of busy answers (or -1 after 200 calls).
    template <class F>
    static int BusyCalls(F poll) {
        for (int busy = 0; busy < 200; ++busy) {
            if (poll() != -1) return busy;
            UpdateArchives();
        }
        return -1;
    }
    PCMaterial* Named(Archive* archive, const char* name) {
        return static_cast<PCMaterial*>(static_cast<ArchivePC*>(archive)->GetMaterial(name));
    }
    float stepTime = 1.0f / 60.0f;
};

TEST_F(GSMenuStateTest, TheLogoStreamsInSetupIsTakenInLoadAndGoesInUnload) {
    Write("MAINLOGO_ENG", {"title", "logo"});
    LogoMenu menu("MAINLOGO");
    menu.Setup();
    EXPECT_STREQ(menu.GetLogoArchiveName(), "MAINLOGO_ENG");
    ASSERT_NE(menu.GetLogoArchive(), nullptr);
    EXPECT_EQ(menu.GetLogoArchive()->GetBankSlot()->bank, g_GraphicsBank);
    EXPECT_GT(BusyCalls([&] { return menu.Load(); }), 0);
    EXPECT_TRUE(menu.LogoImageSet());
    EXPECT_EQ(menu.GetLogo().GetImage(), Named(menu.GetLogoArchive(), "logo"));

    menu.Start(); // the pop after 0.6 s
    EXPECT_TRUE(menu.GetLogo().GetAnimFlags() & MenuAnimImage::STAGE1_RUNNING);
    States::GSMessage shown;
    shown.SetText("ShowedMenuInstantly");
    menu.OnMessage(&shown);
    EXPECT_EQ(menu.GetLogo().scaleX, 1.0f) << "shown at once before its pop began";
    EXPECT_EQ(menu.GetLogo().GetAnimFlags() & MenuAnimImage::STAGE1_RUNNING, 0u);

    EXPECT_EQ(menu.Unload(), -1) << "the release";
    EXPECT_EQ(menu.GetLogoArchive(), nullptr);
    EXPECT_GT(BusyCalls([&] { return menu.Unload(); }), 0) << "waits for the archive to leave the list";
    EXPECT_FALSE(IsArchiveListed("MAINLOGO_ENG"));
}

TEST_F(GSMenuStateTest, AFailedLogoArchiveLeavesTheScreenWithoutALogo) {
    cwd.dir.write("MAINLOGO_ENG.arc", std::string(300, '\x55'));
    LogCapture log;
    LogoMenu menu("MAINLOGO");
    menu.Setup();
    EXPECT_GE(BusyCalls([&] { return menu.Load(); }), 0) << "Load ends";
    EXPECT_TRUE(log.contains("MAINLOGO_ENG failed to load"));
    EXPECT_EQ(menu.GetLogo().GetImage(), nullptr);
    EXPECT_EQ(menu.GetLogoArchive(), nullptr);
    EXPECT_GE(BusyCalls([&] { return menu.Unload(); }), 0);

    // A logo archive that does not exist at all.
    LogoMenu missing("NOSUCHLOGO");
    missing.Setup();
    EXPECT_GE(BusyCalls([&] { return missing.Load(); }), 0);
    EXPECT_EQ(missing.GetLogo().GetImage(), nullptr);
    EXPECT_GE(BusyCalls([&] { return missing.Unload(); }), 0);
}

TEST_F(GSMenuStateTest, UnloadDoesNotWaitForALogoAnotherScreenHolds) {
    Write("MAINLOGO_ENG", {"logo"});
    LogoMenu menu("MAINLOGO"), over("MAINLOGO"); // the main menu and a screen over it
    menu.Setup();
    ASSERT_GE(BusyCalls([&] { return menu.Load(); }), 0);
    over.Setup();
    ASSERT_GE(BusyCalls([&] { return over.Load(); }), 0);
    EXPECT_EQ(over.GetLogoArchive(), menu.GetLogoArchive()) << "one archive, two holders";
    EXPECT_EQ(over.Unload(), -1);
    EXPECT_EQ(over.Unload(), 0) << "the main menu still holds it: nothing to wait for";
    EXPECT_TRUE(IsArchiveListed("MAINLOGO_ENG"));
    EXPECT_NE(menu.GetLogo().GetImage(), nullptr);
    EXPECT_GE(BusyCalls([&] { return menu.Unload(); }), 1);
    EXPECT_FALSE(IsArchiveListed("MAINLOGO_ENG"));
}

TEST_F(GSMenuStateTest, ALanguageChangeSwapsTheLogoForTheNewLanguagesArchive) {
    Write("MAINLOGO_ENG", {"logo"});
    Write("MAINLOGO_FRE", {"logo", "other"});
    LogoMenu menu("MAINLOGO");
    menu.Setup();
    ASSERT_GE(BusyCalls([&] { return menu.Load(); }), 0);
    g_CurrentLanguage = 1;
    EXPECT_GT(BusyCalls([&] {
                  const int32_t r = menu.Reload();
                  // The old archive is gone before the new one is streamed.
                  if (menu.GetReloadStep() == 2) {
                      EXPECT_FALSE(IsArchiveListed("MAINLOGO_ENG"));
                  }
                  return r;
              }),
              2);
    EXPECT_STREQ(menu.GetLogoArchiveName(), "MAINLOGO_FRE");
    ASSERT_NE(menu.GetLogoArchive(), nullptr);
    EXPECT_EQ(menu.GetLogo().GetImage(), Named(menu.GetLogoArchive(), "logo"));
    EXPECT_GE(BusyCalls([&] { return menu.Unload(); }), 0);
}

TEST_F(GSMenuStateTest, AScreenWithoutALogoTouchesNoArchiveAndPlacesItsLogoClearOfTheEdge) {
    LogoMenu menu(nullptr);
    menu.Setup();
    EXPECT_EQ(menu.GetLogoArchive(), nullptr);
    EXPECT_STREQ(menu.GetLogoArchiveName(), "");
    EXPECT_EQ(menu.Load(), 0);
    EXPECT_EQ(menu.Reload(), 0);
    EXPECT_EQ(menu.Unload(), 0);

    // Beside an element centred at 30, 40 wide: its left edge 10, too near the edge for
    // a logo 100 wide, which moves to 125.
    GUIElement element;
    element.SetRect(30, 200, 1000, 40, 20, true);
    menu.GetLogo().SetWidth(100, true);
    menu.PlaceLogo(element, 0);
    EXPECT_EQ(menu.GetLogo().GetX(), 125.0f);
    EXPECT_EQ(menu.GetLogo().GetY(), 200.0f);
    EXPECT_EQ(menu.GetLogo().GetHAlign(), 2);
    EXPECT_EQ(menu.GetLogo().GetDepth(), GSMenuState::kLogoDepth);
    element.SetRect(400, 200, 1000, 40, 20, true);
    menu.PlaceLogo(element, -5);
    EXPECT_EQ(menu.GetLogo().GetX(), 400.0f - 20 - 5);
}

} // namespace

} // namespace gs_menu_state_test
