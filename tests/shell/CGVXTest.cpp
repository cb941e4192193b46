#include "GameTree.h"
#include "TextTableBytes.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Window.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "frontend/GlobalTopState.h"
#include "states/menu/ResourceIcons.h"
#include "frontend/TopStates.h"
#include "shell/GamePaths.h"
#include "shell/MainFrameWnd.h"
#include "shell/pc/PCSettings.h"
#include "shell/pc/PCSystemInfo.h"
#include "world/managers/ManagerBanks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cgvx_test {

TEST(CGVX, InstalledValueSelectsTheLanguageOrEndsQuietly) {
    struct Case {
        int installed; // -1: no value
        bool starts;
        int language;
    } cases[] = {{-1, false, 0}, {0, false, 0}, {1, true, 0}, {2, true, 1}, {3, true, 2},
                 {4, true, 3},   {5, true, 4},  {6, true, 0}, {77, true, 0}};
    for (const Case& c : cases) {
        GameTree tree(c.installed);
        CGVX app;
        EXPECT_EQ(app.readInstallLanguage(), c.starts) << c.installed;
        EXPECT_EQ(app.getLanguage(), c.language) << c.installed;
    }
    GameTree tree;
    SetRegistryFile("");
    CGVX app;
    EXPECT_FALSE(app.readInstallLanguage()) << "no registry at all";
}

TEST(CGVX, SecondCopyEndsQuietly) {
    GameTree tree;
    CGVX first;
    ASSERT_TRUE(first.shouldCreateGameInstance());
    LogCapture log;
    {
        CGVX second;
        EXPECT_FALSE(second.shouldCreateGameInstance());
        EXPECT_TRUE(log.contains("CGVX::shouldCreateGameInstance() : Mutex already exists\n"));
    }
    // A lock that cannot be made at all also ends start-up quietly.
    {
        SetMutexFolder((tree.root() + "/no/such/folder").c_str());
        CGVX blocked;
        EXPECT_FALSE(blocked.shouldCreateGameInstance());
        SetMutexFolder((tree.root() + "/locks").c_str());
    }
    // The first copy is unaffected, and once it is gone the name is free again.
    first.ExitInstance();
    CGVX third;
    EXPECT_TRUE(third.shouldCreateGameInstance());
    third.ExitInstance();
}

TEST(CGVX, CommandLineArguments) {
    struct Case {
        std::string line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"-safe", {"-safe"}},
        {"  -SAFE   other ", {"-SAFE", "other"}},
        {"\"-safe\"", {"-safe"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"first \"\" later", {"first"}}, // an empty pair of quotes ends the scan
        {std::string(300, 'x') + " -safe", {"-safe"}}, // an over-long argument is skipped
    };
    for (const Case& c : cases) {
        CGVX app;
        app.SetCommandLine(c.line.c_str());
        app.beginCommandLine();
        std::vector<std::string> got;
        char argument[CGVX::ARGUMENT_LENGTH];
        LogCapture log;
        while (app.nextArgument(argument)) {
            got.push_back(argument);
        }
        EXPECT_EQ(got, c.arguments) << c.line;
        EXPECT_EQ(log.contains("ignored"), c.line.size() > 300) << c.line;
    }
}

TEST(CGVX, ActivationChangesRequestPauseAndResume) {
    CGVX app;
    EXPECT_TRUE(app.isActive());
    app.setActive(true);
    EXPECT_FALSE(app.isResumePending());
    app.setActive(false);
    EXPECT_FALSE(app.isActive());
    EXPECT_FALSE(app.isPausePending()) << "no game to pause yet";
    app.setActive(true);
    EXPECT_TRUE(app.isResumePending());
}

TEST(FilterSysKeys, AltF4OpensOneQuitConfirmationAndAltSpaceIsSwallowed) {
    g_QuitFlag = 0;
    MSG down{nullptr, WM_SYSKEYDOWN, static_cast<WPARAM>(VK_F4), 1 << 29, 0};
    MSG up{nullptr, WM_SYSKEYUP, static_cast<WPARAM>(VK_F4), 1 << 29, 0};
    // Before the top state exists the key is swallowed without effect.
    ASSERT_EQ(GSTopState::Instance(), nullptr);
    EXPECT_TRUE(FilterSysKeys(&down));

    // The front end's required files, read from the working folder (no data-file index).
    GameTree tree;
    std::filesystem::copy_file(GRAVONNE_STAGING "/GLOBALMENUASSETS.arc", tree.bin() + "/GLOBALMENUASSETS.arc");
    tree.dir().write("game/pc/bin/text0000.lda", LdaTable('0', {LdaNarrow("Select")}));
    tree.dir().write("game/pc/bin/text0005.lda", LdaTable('0', {LdaNarrow("Up")}));
    TopStates::Init();
    // The front end's load takes a few steps (its menu assets, icons and texts).
    for (int i = 0; i < 2000 && (GSTopState::Instance() == nullptr ||
                                 GSTopState::Instance()->GetPhase() != States::BaseState::PhaseRunning);
         ++i) {
        UpdateArchives();
        TopStates::Update();
    }
    GSTopState* top = GSTopState::Instance();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->GetPhase(), States::BaseState::PhaseRunning);
    EXPECT_EQ(top->GetDeepestChild(), top);
    EXPECT_TRUE(FilterSysKeys(&down));
    States::BaseState* confirm = top->GetDeepestChild();
    ASSERT_NE(confirm, top);
    EXPECT_STREQ(confirm->GetName(), "GSPCQuitConfirm");
    // The release, and a second press while the confirmation is up, add nothing.
    EXPECT_TRUE(FilterSysKeys(&up));
    EXPECT_TRUE(FilterSysKeys(&down));
    EXPECT_EQ(top->GetDeepestChild(), confirm);

    MSG space{nullptr, WM_SYSKEYDOWN, static_cast<WPARAM>(VK_SPACE), 1 << 29, 0};
    EXPECT_TRUE(FilterSysKeys(&space));
    MSG other{nullptr, WM_SYSKEYDOWN, static_cast<WPARAM>('X'), 1 << 29, 0};
    EXPECT_FALSE(FilterSysKeys(&other));
    MSG plain{nullptr, WM_KEYDOWN, static_cast<WPARAM>(VK_F4), 0, 0};
    EXPECT_FALSE(FilterSysKeys(&plain));

    // The confirmation asks: its question comes up over it and nothing quits yet; Alt+F4
    // while the question is the deepest state adds nothing either.
    for (int i = 0; i < 4; ++i) {
        TopStates::Update();
    }
    States::BaseState* question = top->GetDeepestChild();
    ASSERT_NE(question, nullptr);
    EXPECT_STREQ(question->GetName(), "GSConfirmDialogState");
    EXPECT_EQ(question->GetParent(), confirm);
    EXPECT_TRUE(FilterSysKeys(&down));
    TopStates::Update();
    EXPECT_EQ(top->GetDeepestChild(), question);
    EXPECT_EQ(top->GetChild(), confirm);
    EXPECT_EQ(g_QuitFlag, 0u);
    TopStates::Exit();
    EXPECT_EQ(GSTopState::Instance(), nullptr);
    g_QuitFlag = 0;
}

TEST(CGVX, StartUpChecksEndWithTheirMessageShownAtExit) {
    GameTree tree;
    ClearLastMessageBoxText();
    ClearPendingFatalMessage();
    {
        SetDesktopBitsPerPixelOverride(4);
        CGVX app;
        EXPECT_FALSE(app.InitInstance());
        app.ExitInstance();
        SetDesktopBitsPerPixelOverride(0);
        EXPECT_STREQ(GetLastMessageBoxText(), "Gravonne requires 256 or more colours");
        EXPECT_EQ(app.getFrameWindow(), nullptr);
    }
    ClearLastMessageBoxText();
    ClearPendingFatalMessage();
    {
        // A quiet failure: not installed.
        tree.setInstalled(0);
        CGVX app;
        EXPECT_FALSE(app.InitInstance());
        app.ExitInstance();
        EXPECT_STREQ(GetLastMessageBoxText(), "");
    }
}

TEST(CGVX, NoVirtualMemoryEndsStartUpWithItsMessage) {
    GameTree tree;
    ClearLastMessageBoxText();
    ClearPendingFatalMessage();
    PCSystemInfo::SetNoPageFileForTest(true);
    LogCapture log;
    CGVX app;
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    PCSystemInfo::SetNoPageFileForTest(false);
    EXPECT_TRUE(log.contains("CGVX::virtualMemoryPresent() : No virtual memory present\n"));
    EXPECT_STREQ(GetLastMessageBoxText(), "Gravonne requires virtual memory to be enabled");
    ClearPendingFatalMessage();
}

TEST(CGVX, SafeSwitchClearsTheLoadedSettingsInAnyCaseAndInQuotes) {
    for (const char* line : {"-safe", "-SAFE", "\"-Safe\"", "x \"-safe\" y"}) {
        GameTree tree;
        // A settings file from an earlier run, with a renderer blob.
        PCSettings* settings = PCSettings::GetInstance();
        settings->ClearSettings();
        GamePaths::getInstance()->setUp();
        const uint8_t blob[4] = {1, 2, 3, 4};
        settings->SetRendererData(blob, sizeof(blob));
        settings->SaveSettings();
        settings->ClearSettings();
        CGVX app;
        app.SetCommandLine(line);
        ASSERT_TRUE(settings->LoadSettings());
        uint32_t size = 0;
        settings->GetRendererData(nullptr, &size, 0);
        ASSERT_EQ(size, 4u);
        app.parseCommandLine();
        settings->GetRendererData(nullptr, &size, 0);
        EXPECT_EQ(size, 0u) << line;
    }
    // Any other argument leaves them.
    GameTree tree;
    PCSettings* settings = PCSettings::GetInstance();
    const uint8_t blob[2] = {9, 9};
    settings->SetRendererData(blob, sizeof(blob));
    CGVX app;
    app.SetCommandLine("-unsafe safe");
    app.parseCommandLine();
    uint32_t size = 0;
    settings->GetRendererData(nullptr, &size, 0);
    EXPECT_EQ(size, 2u);
    settings->ClearSettings();
}

// At exit the states go first, so every mover manager still banked is an orphan: a
// released one that waits for upkeeps that will not come, or one whose owner never let
// it go. Each goes before the banks its sub-banks were carved from.
TEST(CGVX, AtExitTheManagersLeftGoBeforeTheBanks) {
    GameTree tree;
    std::filesystem::copy_file(GRAVONNE_STAGING "/GLOBALMENUASSETS.arc", tree.bin() + "/GLOBALMENUASSETS.arc");
    tree.dir().write("game/pc/bin/text0000.lda", LdaTable('0', {LdaNarrow("Select")}));
    tree.dir().write("game/pc/bin/text0005.lda", LdaTable('0', {LdaNarrow("Up")}));
    TopStates::Init();
    for (int i = 0; i < 2000 && g_DataBank == nullptr; ++i) {
        UpdateArchives();
        TopStates::Update();
    }
    ASSERT_NE(g_DataBank, nullptr);
    MoverMgrDesc desc;
    desc.typeSlotCount = 1;
    desc.SetName("RELEASED");
    desc.scriptParent = g_DataBank;
    desc.scriptSlotSize = 8192;
    MoverMgr* released = ManagerBanks::CreateNewManager(desc);
    desc.SetName("HELD");
    MoverMgr* held = ManagerBanks::CreateNewManager(desc);
    ASSERT_NE(released, nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held->GetBank(MoverMgr::BANK_SCRIPT), nullptr);
    released->Release();
    TopStates::Exit();
    for (int32_t i = 0; i < ManagerBanks::BANK_SIZE; ++i) EXPECT_EQ(ManagerBanks::GetManager(i), nullptr) << i;
    // A later run's upkeep finds nothing left that points at the deleted banks.
    ManagerBanks::UpdateAll();
    EXPECT_EQ(GSTopState::Instance(), nullptr);
    g_QuitFlag = 0;
}

} // namespace cgvx_test
