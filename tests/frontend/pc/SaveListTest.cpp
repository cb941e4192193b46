// The save list over a save folder of the test's own: what it lists (and what it skips),
// reading the folder when it opens, back, loading a save that turns out corrupt, and
// deleting a save after the question (by the selected button's save, with its backup
// and lock; the list closing when none is left; a delete that fails). The launcher's
// modes.

#include "SaveScreensFixture.h"
#include "frontend/PCSaveHooks.h"
#include "frontend/pc/SaveFiles.h"
#include "platform/win32/DurableFiles.h"
#include "states/menu/MenuList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace save_list_test {

namespace {

// The state a screen would be: the launcher's caller.
class CallerState : public States::BaseState {
public:
    CallerState() { SetName("CallerState"); }
    int32_t Update() override { return -1; }
};

struct SaveListTest : savetest::SaveScreensTest {
    void SetUp() override {
        SaveScreensTest::SetUp();
        caller = new CallerState;
        root.SpawnState(caller, false, false);
        Step();
        ASSERT_EQ(caller->GetPhase(), States::BaseState::PhaseRunning);
    }
    void TearDown() override {
        SetDurableFaultHook(nullptr, nullptr);
        SaveScreensTest::TearDown();
    }
    // Opens the list in `mode` through the launcher and steps until it runs.
    GSPCLoadSaveState* Open(GAMESAVEMODE mode = GAMESAVEMODE_LOAD) {
        GSPCLoadSaveState::Launcher(caller, mode, nullptr);
        Step();
        auto* list = dynamic_cast<GSPCLoadSaveState*>(caller->GetChild());
        EXPECT_NE(list, nullptr);
        if (list == nullptr) return nullptr;
        EXPECT_TRUE(StepUntil([&] { return list->GetPhase() == States::BaseState::PhaseRunning; }));
        return list;
    }
    static std::vector<std::string> Names(const GSPCLoadSaveState& list) {
        std::vector<std::string> out;
        for (const auto& entry : list.GetEntries()) out.push_back(entry->name);
        return out;
    }
    // Steps until the strip has opened and the list shows its saves.
    bool Shown(GSPCLoadSaveState* list) {
        return StepUntil([&] {
            return list->GetList() && list->GetList()->IsViewReady() && list->GetStrip().GetStep() == MenuStrip::STEP_OPEN;
        });
    }
    // Steps until the caller has no child left.
    bool Closed() {
        return StepUntil([&] { return caller->GetChild() == nullptr; });
    }
    CallerState* caller = nullptr;
};

TEST_F(SaveListTest, ListsTheFoldersSavesByTheirNamesOnDiskAndSkipsEverythingElse) {
    WriteSave("ALPHA.GVX");
    WriteSave("bravo.gvx");
    WriteSave("Mixed.Gvx");
    WriteSave("A B-C_9.GVX");
    // Odd entries: the settings file, a screenshot, names outside the set or too long,
    // a folder named like a save, and the files that go with saves.
    WriteSave("Gravonne.ini");
    WriteSave("shot0001.jpg");
    WriteSave("NINECHARS.GVX");
    WriteSave("BAD.NAME.GVX");
    WriteSave(".GVX");
    WriteSave("ALPHA.GVX.bak");
    WriteSave("ALPHA.GVX.lock");
    WriteSave("GHOST.GVX.bak");
    WriteSave("NEW.GVX.tmp");
    ASSERT_EQ(mkdir((folder + "/X.GVX").c_str(), 0755), 0);
    LogCapture log;

    GSPCLoadSaveState* list = Open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"A B-C_9", "ALPHA", "Mixed", "bravo"}));
    EXPECT_TRUE(log.contains("NINECHARS.GVX is not listed"));
    EXPECT_TRUE(log.contains("BAD.NAME.GVX is not listed"));
    // Each button shows its save's name (the label text "#C1") and is in the list by its id.
    ASSERT_NE(list->GetList(), nullptr);
    EXPECT_EQ(list->GetList()->GetCount(), 4);
    for (const auto& entry : list->GetEntries()) {
        EXPECT_EQ(std::u16string(entry->label.begin(), entry->label.end()),
                  std::u16string(entry->name.begin(), entry->name.end()));
        EXPECT_GE(list->GetList()->IndexOfId(entry->itemId), 0) << entry->name;
    }
}

// Save-named files that cannot be read are left out of the list and of the count, each
// with a log; files that read but are no good saves stay listed (their load says so). A
// file left out is read again by the next listing.
TEST_F(SaveListTest, UnreadableSavesAreLeftOutWithALogAndTheCountAgrees) {
    enum How { Bytes, NoRights, OpenFails, ReadFails };
    struct Row {
        const char* file;
        How how;
        bool listed;
    };
    const Row rows[] = {
        {"GOOD.GVX", Bytes, true},
        {"EMPTY.GVX", Bytes, true}, // zero length: read, and refused when loaded
        {"SHORT.GVX", Bytes, true}, // shorter than a save's header
        {"LOCKED.GVX", NoRights, false},
        {"NOOPEN.GVX", OpenFails, false},
        {"BADDISK.GVX", ReadFails, false},
    };
    // Mode 000 keeps out a player without the rights; a user with every right (root)
    // reads it anyway, and that row is left out of the run.
    bool lockedApplies = true;
    for (const Row& row : rows) {
        WriteSave(row.file, std::strcmp(row.file, "EMPTY.GVX") == 0   ? std::string()
                            : std::strcmp(row.file, "SHORT.GVX") == 0 ? std::string("abc")
                                                                      : std::string(32, 'x'));
        if (row.how == NoRights) {
            const std::string path = folder + "/" + row.file;
            ASSERT_EQ(chmod(path.c_str(), 0), 0);
            if (FILE* f = fopen(path.c_str(), "rb")) {
                fclose(f);
                lockedApplies = false;
            }
        }
    }
    // The file system's answers for the two files that fail when read.
    SetDurableFaultHook(
        [](DurableCall call, DurablePhase phase, const char* path, void*) {
            if (phase != DurablePhase::Before) return 0;
            if (call == DurableCall::Open && std::strstr(path, "NOOPEN.GVX")) return EACCES;
            if (call == DurableCall::Read && std::strstr(path, "BADDISK.GVX")) return EIO;
            return 0;
        },
        nullptr);
    LogCapture log;
    GSPCLoadSaveState* list = Open();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        if (row.how == NoRights && !lockedApplies) continue;
        SCOPED_TRACE(row.file);
        const std::string name(row.file, std::strlen(row.file) - 4);
        const auto names = Names(*list);
        EXPECT_EQ(std::find(names.begin(), names.end(), name) != names.end(), row.listed);
        EXPECT_EQ(log.contains(std::string(row.file) + " is not listed (unreadable"), !row.listed);
        if (row.listed) expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    if (lockedApplies) {
        EXPECT_EQ(Names(*list), expected);
    } else {
        std::vector<std::string> names = Names(*list);
        names.erase(std::remove(names.begin(), names.end(), "LOCKED"), names.end());
        EXPECT_EQ(names, expected);
        std::cout << "note: the mode 000 row is left out: this user reads any file\n";
    }
    ASSERT_NE(list->GetList(), nullptr);
    EXPECT_EQ(list->GetList()->GetCount(), int32_t(list->GetEntries().size()));
    EXPECT_EQ(GetSaveCount(), int32_t(list->GetEntries().size())) << "the count is the list's";
    EXPECT_EQ(SaveFiles::Count(), int32_t(list->GetEntries().size()));

    // Once the files read again, they are listed again.
    SetDurableFaultHook(nullptr, nullptr);
    ASSERT_EQ(chmod((folder + "/LOCKED.GVX").c_str(), 0644), 0);
    EXPECT_EQ(SaveFiles::List(),
              (std::vector<std::string>{"BADDISK", "EMPTY", "GOOD", "LOCKED", "NOOPEN", "SHORT"}));
}

TEST_F(SaveListTest, AnEmptyFolderGivesAnEmptyListThatBackLeaves) {
    GSPCLoadSaveState* list = Open();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->GetEntries().empty());
    Tap(MenuInput::BUTTON_SELECT);
    Tap(30); // nothing to delete: no question
    EXPECT_EQ(caller->GetChild(), list);
    EXPECT_EQ(list->GetChild(), nullptr);
    Tap(MenuInput::BUTTON_BACK);
    EXPECT_TRUE(Closed());
}

TEST_F(SaveListTest, SavesWrittenSinceTheCountWasTakenAreListed) {
    WriteSave("ONE.GVX");
    EXPECT_EQ(SaveFiles::Count(), 1);
    WriteSave("TWO.GVX");
    GSPCLoadSaveState* list = Open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"ONE", "TWO"}));
}

TEST_F(SaveListTest, OutsideTheLoadModeAChoiceLoadsNothing) {
    WriteSave("ONE.GVX");
    GSPCLoadSaveState* list = Open(GAMESAVEMODE(7));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetMode(), 7);
    ASSERT_TRUE(Shown(list));
    Tap(MenuInput::BUTTON_SELECT);
    Steps(3);
    EXPECT_EQ(list->GetChild(), nullptr);
    EXPECT_EQ(list->GetLeaveFlag(), 0);
    EXPECT_EQ(caller->GetChild(), list);
}

TEST_F(SaveListTest, ACorruptSaveKeepsTheListOpen) {
    // The load's failure message names the first player's select key, which only a
    // controller of the devices has: the test pad plays the second player, whose
    // presses the menus take while the first slot is empty.
    g_Controllers[0] = nullptr;
    g_Controllers[1] = &pad;
    WriteSave("BROKEN.GVX", "not a save at all");
    GSPCLoadSaveState* list = Open();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(Shown(list));
    Tap(MenuInput::BUTTON_SELECT);
    ASSERT_TRUE(StepUntil([&] { return list->GetChild() != nullptr; }));
    EXPECT_STREQ(list->GetChild()->GetName(), "GSPCLoadGameState");
    // The load fails, says so and waits for a press; the list stays.
    Steps(20);
    Tap(MenuInput::BUTTON_SELECT);
    ASSERT_TRUE(StepUntil([&] { return list->GetChild() == nullptr; }));
    Steps(5);
    EXPECT_EQ(caller->GetChild(), list) << "the list is still open";
    EXPECT_EQ(list->GetLeaveFlag(), 0);
    EXPECT_EQ(Names(*list), std::vector<std::string>{"BROKEN"});
    EXPECT_TRUE(Exists("BROKEN.GVX"));
}

struct DeleteTest : SaveListTest {
    // Moves the selection down `downs` times, asks to delete and answers (the focus
    // starts on "No"; left moves it to "Yes").
    void AskAndAnswer(GSPCLoadSaveState* list, int downs, bool yes) {
        ASSERT_TRUE(Shown(list));
        for (int i = 0; i < downs; ++i) Tap(MenuInput::BUTTON_DOWN);
        Tap(30);
        ASSERT_TRUE(StepUntil([&] { return list->GetChild() != nullptr; }));
        question = list->GetChild();
        EXPECT_STREQ(question->GetName(), "GSConfirmDialogState");
        Steps(30);
        if (yes) Tap(MenuInput::BUTTON_LEFT);
        Tap(MenuInput::BUTTON_SELECT);
        // The question goes; the list may go with its last save.
        ASSERT_TRUE(StepUntil([&] { return caller->GetChild() != list || list->GetChild() == nullptr; }));
    }
    States::BaseState* question = nullptr;
};

TEST_F(DeleteTest, YesDeletesTheSelectedSaveWithItsBackupAndLockAndListsTheRest) {
    for (const char* file : {"ALPHA.GVX", "BRAVO.GVX", "BRAVO.GVX.bak", "BRAVO.GVX.lock", "CHARLIE.GVX",
                             "CHARLIE.GVX.bak"})
        WriteSave(file);
    GSPCLoadSaveState* list = Open();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Names(*list), (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE"}));
    const uint32_t bravoId = list->GetEntries()[1]->itemId;
    AskAndAnswer(list, 1, true);
    ASSERT_EQ(caller->GetChild(), list);
    EXPECT_EQ(list->GetDeleteItemId(), 0u);
    EXPECT_FALSE(Exists("BRAVO.GVX"));
    EXPECT_FALSE(Exists("BRAVO.GVX.bak"));
    EXPECT_FALSE(Exists("BRAVO.GVX.lock"));
    EXPECT_TRUE(Exists("ALPHA.GVX"));
    EXPECT_TRUE(Exists("CHARLIE.GVX"));
    EXPECT_TRUE(Exists("CHARLIE.GVX.bak"));
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"ALPHA", "CHARLIE"}));
    EXPECT_EQ(list->FindEntry(bravoId), nullptr);
    EXPECT_EQ(caller->GetChild(), list);
}

TEST_F(DeleteTest, NoKeepsTheSave) {
    WriteSave("ALPHA.GVX");
    GSPCLoadSaveState* list = Open();
    ASSERT_NE(list, nullptr);
    AskAndAnswer(list, 0, false);
    ASSERT_EQ(caller->GetChild(), list);
    EXPECT_TRUE(Exists("ALPHA.GVX"));
    EXPECT_EQ(Names(*list), std::vector<std::string>{"ALPHA"});
    EXPECT_EQ(caller->GetChild(), list);
}

TEST_F(DeleteTest, DeletingTheOnlySaveClosesTheList) {
    WriteSave("ONLY.GVX");
    GSPCLoadSaveState* list = Open();
    ASSERT_NE(list, nullptr);
    AskAndAnswer(list, 0, true);
    EXPECT_FALSE(Exists("ONLY.GVX"));
    EXPECT_TRUE(Closed());
}

TEST_F(DeleteTest, ADeleteThatFailsIsLoggedAndTheSaveStaysListed) {
    WriteSave("KEEP.GVX");
    WriteSave("OTHER.GVX");
    GSPCLoadSaveState* list = Open();
    ASSERT_NE(list, nullptr);
    SetDurableFaultHook(
        [](DurableCall call, DurablePhase phase, const char* path, void*) {
            return call == DurableCall::Delete && phase == DurablePhase::Before && std::strstr(path, "KEEP.GVX") ? EACCES
                                                                                                                : 0;
        },
        nullptr);
    LogCapture log;
    AskAndAnswer(list, 0, true);
    ASSERT_EQ(caller->GetChild(), list);
    EXPECT_TRUE(log.contains("KEEP could not be deleted"));
    EXPECT_TRUE(Exists("KEEP.GVX"));
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"KEEP", "OTHER"}));
    EXPECT_EQ(caller->GetChild(), list);
}

// The delete press reaches a list that its caller is already taking away: the question's
// spawn is refused and the engine deletes it, so its choices must already be in.
TEST_F(DeleteTest, ADeletePressWhileTheListLeavesAsksNothing) {
    WriteSave("ALPHA.GVX");
    GSPCLoadSaveState* list = Open();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(Shown(list));
    list->LeaveState();
    ASSERT_TRUE(StepUntil([&] { return list->GetPhase() == States::BaseState::PhaseLeaving; }));
    ASSERT_EQ(list->GetLeaveFlag(), 0);
    LogCapture log;
    States::GSMessage press;
    press.fromMenu = 1;
    press.code = MENU_PRESSED;
    press.itemId = MenuPanel::ID_ALT1;
    list->OnMessage(&press);
    EXPECT_TRUE(log.contains("Failed to spawn state (parent is leaving)")) << log.text();
    EXPECT_EQ(list->GetChild(), nullptr);
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(Exists("ALPHA.GVX"));
}

TEST_F(SaveListTest, TheLauncherStartsTheStateOfEachModeUnderItsCaller) {
    struct Case {
        GAMESAVEMODE mode;
        const char* state;
    };
    for (const Case& c : {Case{GAMESAVEMODE_LOAD, "GSPCLoadSaveState"}, Case{GAMESAVEMODE_CHECK, "GVXPCAutoCheck"},
                          Case{GAMESAVEMODE(3), "GSPCLoadSaveState"}}) {
        SCOPED_TRACE(c.state);
        GSPCLoadSaveState::Launcher(caller, c.mode, nullptr);
        States::BaseState* started = caller->GetQueuedChild() ? caller->GetQueuedChild() : caller->GetChild();
        ASSERT_NE(started, nullptr);
        EXPECT_STREQ(started->GetName(), c.state);
        if (auto* list = dynamic_cast<GSPCLoadSaveState*>(started)) {
            EXPECT_EQ(list->GetMode(), int32_t(c.mode));
        }
        caller->KillChildState();
        Step();
    }
    LogCapture log;
    GSPCLoadSaveState::Launcher(nullptr, GAMESAVEMODE_LOAD, nullptr);
    EXPECT_TRUE(log.contains("needs a calling state"));
}

TEST_F(SaveListTest, ASecondAutoSaveRequestWhileOneRunsStartsNothing) {
    LogCapture log;
    GSPCLoadSaveState::Launcher(caller, GAMESAVEMODE_AUTOSAVE, nullptr);
    States::BaseState* first = caller->GetQueuedChild() ? caller->GetQueuedChild() : caller->GetChild();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "AutoSaveState");
    Step();
    ASSERT_TRUE(IsAutoSaveBusy());
    ASSERT_EQ(caller->GetChild(), first);
    GSPCLoadSaveState::Launcher(caller, GAMESAVEMODE_AUTOSAVE, nullptr);
    EXPECT_EQ(caller->GetQueuedChild(), nullptr);
    EXPECT_EQ(caller->GetChild(), first);
    size_t starts = 0;
    for (size_t at = log.text().find("Starting Auto Save"); at != std::string::npos;
         at = log.text().find("Starting Auto Save", at + 1))
        ++starts;
    EXPECT_EQ(starts, 1u);
    EXPECT_TRUE(Closed()) << "the one auto-save ends by itself";
}

} // namespace

} // namespace save_list_test
