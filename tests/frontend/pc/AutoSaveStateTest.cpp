// The auto-save: its steps and files, the overwrite and no-space answers, auto-saving
// switched off, one auto-save at a time through the launcher, and the failure result.
#include "SaveTestSupport.h"
#include "TestStates.h"

#include "core/GFS.h"
#include "frontend/PCSaveHooks.h"
#include "frontend/pc/AutoSaveState.h"
#include "frontend/pc/SaveFiles.h"
#include "states/StateHooks.h"

#include <cctype>
#include <cerrno>
#include <string>

namespace auto_save_state_test {

namespace {

using StatesTest::Journal;
using StatesTest::ScriptedState;

struct AutoSave : SaveFolder {
    // Plays the part of the question box by handing the state the text the box would send. The
    // answer does not end or resume the run by itself; that takes the next Update.
    void Answer(AutoSaveState& state, const char* text) {
        States::GSMessage message;
        message.SetText(text);
        state.OnMessage(&message);
    }
};

// Drives the state by hand, without a state tree, so the test must pair Setup with Cleanup itself.
// The busy mark stands after Setup and is gone after Cleanup.
TEST_F(AutoSave, ANormalRunTakesEightUpdatesAndSaysSavedOnlyAfterTheLock) {
    AutoSaveState state;
    state.Setup();
    EXPECT_TRUE(IsAutoSaveBusy());
    // Step after each update, and what is on disk then.
    const int32_t steps[] = {6, 5, 1, 2, 7, 3, 0};
    for (int32_t want : steps) {
        ASSERT_EQ(state.Update(), -1);
        EXPECT_EQ(state.GetStep(), want);
        // The lock is there from the update that leads to step 1 until the one that leads to step
        // 3. It therefore covers the whole time in which the files on disk may be half changed.
        const bool lockDue = want == 1 || want == 2 || want == 7;
        EXPECT_EQ(Has("TRUCKER1.GVX.lock"), lockDue) << "after the step before " << want;
        if (want != 3 && want != 0) {
            EXPECT_EQ(TakeAutoSaveResult(), 0) << "no result before the lock is gone";
        }
    }
    // Seven updates returned -1, which keeps the state alive; the eighth returns 0, which ends it.
    EXPECT_EQ(state.Update(), 0);
    state.Cleanup();
    EXPECT_FALSE(IsAutoSaveBusy());
    EXPECT_EQ(TakeAutoSaveResult(), AUTOSAVE_SAVED);
    EXPECT_EQ(Files(), (std::vector<std::string>{"TRUCKER1.GVX"})) << "a first save has nothing to back up";
    EXPECT_EQ(SaveFiles::CheckFile("TRUCKER1", SaveFiles::Kind::Save), SaveFiles::Check::Good);
    EXPECT_FALSE(g_PlayerProfile->IsChanged());

    // The next save backs the first one up.
    const Bytes first = Read("TRUCKER1.GVX");
    // The new cash value makes the second save differ from the first. With equal bytes the test
    // could not tell the new save from its backup.
    g_PlayerProfile->GetCareer().m_Cash = 2000;
    EXPECT_EQ(RunAutoSave(), AUTOSAVE_SAVED);
    EXPECT_EQ(Read("TRUCKER1.GVX.bak"), first);
    EXPECT_NE(Read("TRUCKER1.GVX"), first);
}

// A refusal must leave the folder as it was: the old bytes, no backup and no lock. It also clears
// the auto-save flag, so later requests do not ask again.
TEST_F(AutoSave, OverwriteQuestionNoKeepsTheOldSaveAndStopsAutoSaving) {
    const Bytes old = HandSave(Bytes{5, 6, 7, 8});
    Write("TRUCKER1.GVX", old);
    // A non-zero m_NameCheck makes Setup begin with the name check. The question comes up because
    // a save of that name is already on disk.
    g_PlayerProfile->m_NameCheck = 1;
    AutoSaveState state;
    state.Setup();
    EXPECT_EQ(state.GetStep(), AutoSaveState::STEP_NAME_CHECK);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(state.Update(), -1);
        EXPECT_EQ(state.GetStep(), AutoSaveState::STEP_NAME_CHECK) << "waits for the answer";
    }
    Answer(state, "OVERWRITE:AUTOSAVE:N");
    EXPECT_EQ(state.Update(), 0);
    state.Cleanup();
    EXPECT_EQ(TakeAutoSaveResult(), AUTOSAVE_REFUSED);
    EXPECT_FALSE(GetAutoSaveFlag());
    EXPECT_EQ(Read("TRUCKER1.GVX"), old);
    EXPECT_EQ(Files(), (std::vector<std::string>{"TRUCKER1.GVX"}));

    // With auto-saving off a request ends at once without touching any file.
    EXPECT_EQ(RunAutoSave(1), 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"TRUCKER1.GVX"}));
}

TEST_F(AutoSave, OverwriteQuestionYesBacksUpAndOverwrites) {
    const Bytes old = HandSave(Bytes{5, 6, 7, 8});
    Write("TRUCKER1.GVX", old);
    g_PlayerProfile->m_NameCheck = 1;
    AutoSaveState state;
    state.Setup();
    EXPECT_EQ(state.Update(), -1);
    Answer(state, "OVERWRITE:AUTOSAVE:Y");
    // The yes clears the check at once, before any further update, so the player is not asked
    // again about this name.
    EXPECT_EQ(g_PlayerProfile->m_NameCheck, 0);
    int updates = 0;
    // Counts only the updates that return non-zero, so 7 here means eight updates, the same as a
    // normal run. The limit of 20 stops a state that never ends from hanging the test.
    while (state.Update() != 0 && updates < 20) {
        ++updates;
    }
    state.Cleanup();
    EXPECT_EQ(updates, 7) << "then the normal run";
    EXPECT_EQ(TakeAutoSaveResult(), AUTOSAVE_SAVED);
    EXPECT_EQ(Read("TRUCKER1.GVX.bak"), old);
    EXPECT_EQ(SaveFiles::CheckFile("TRUCKER1", SaveFiles::Kind::Save), SaveFiles::Check::Good);
    EXPECT_NE(Read("TRUCKER1.GVX"), old);
}

// Only a backup carries the name, with no save beside it, so the name counts as free and the run
// needs no answer.
TEST_F(AutoSave, AFreeNameIsNotAskedAboutAndAStaleBackupGoes) {
    Write("TRUCKER1.GVX.bak", HandSave(Bytes{1, 2, 3, 4}));
    g_PlayerProfile->m_NameCheck = 1;
    EXPECT_EQ(RunAutoSave(), AUTOSAVE_SAVED);
    EXPECT_EQ(g_PlayerProfile->m_NameCheck, 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"TRUCKER1.GVX"}))
        << "the backup of a deleted career must never stand in for this one";
}

TEST_F(AutoSave, NoSpaceAsksOnceAndStopsAutoSaving) {
    g_PlayerProfile->m_NameCheck = 1;
    FaultPlan plan;
    // With filter set, the plan touches only the free-space call, and always makes it fail each
    // time it is made. The name itself is free, so the run gets past the overwrite question to the
    // space check.
    plan.filter = true;
    plan.only = DurableCall::FreeSpace;
    plan.always = true;
    plan.error = DURABLE_REPORT_FULL;
    InstallFaults(&plan);
    AutoSaveState state;
    state.Setup();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(state.Update(), -1) << "waits for the answer though auto-saving is now off";
    }
    EXPECT_EQ(state.GetStep(), AutoSaveState::STEP_SPACE_CHECK);
    EXPECT_FALSE(GetAutoSaveFlag());
    // The name check stays due, because this run ended before anything was saved under the name.
    EXPECT_EQ(g_PlayerProfile->m_NameCheck, 1);
    States::GSMessage answer;
    answer.SetText("NOSPACE:AUTOSAVE:Y");
    state.OnMessage(&answer);
    EXPECT_EQ(state.Update(), 0);
    state.Cleanup();
    EXPECT_EQ(TakeAutoSaveResult(), AUTOSAVE_NO_SPACE);
    EXPECT_TRUE(Files().empty());
}

// Three failures at different depths: before the lock exists, in the middle of writing, and before
// any file is touched. Each gives the same result, so the files and the lock are what tell them
// apart.
TEST_F(AutoSave, FailuresGiveResultFourAndKeepTheLastSave) {
    EXPECT_EQ(RunAutoSave(), AUTOSAVE_SAVED);
    const Bytes saved = Read("TRUCKER1.GVX");
    g_PlayerProfile->GetCareer().m_Cash = 5555;
    g_PlayerProfile->SetChanged();

    // The serialiser cannot start (a run is already active): nothing written, no lock.
    ASSERT_EQ(GFS::Prepare(GFS::MODE_LOAD, 100, 0.076f, false, nullptr), 1);
    LogCapture log;
    EXPECT_EQ(RunAutoSave(), AUTOSAVE_FAILED);
    // Frees the serialiser that the test itself held; the later runs here need it.
    GFS::Destroy();
    EXPECT_TRUE(log.contains("could not be serialised"));
    EXPECT_EQ(Read("TRUCKER1.GVX"), saved);
    EXPECT_FALSE(Has("TRUCKER1.GVX.lock"));
    EXPECT_TRUE(g_PlayerProfile->IsChanged()) << "still to be saved";

    // The disk fills while writing: the lock stays, so the next load takes the backup.
    FaultPlan plan;
    plan.filter = true;
    plan.only = DurableCall::Write;
    plan.failAt = 1; // the backup's write passes, the save's fails
    plan.error = ENOSPC;
    InstallFaults(&plan);
    EXPECT_EQ(RunAutoSave(), AUTOSAVE_FAILED);
    RemoveFaults();
    // The old save survives because the new bytes go to the .tmp file first and replace
    // TRUCKER1.GVX only once they are complete. The failed .tmp does not stay behind.
    EXPECT_EQ(Read("TRUCKER1.GVX"), saved);
    EXPECT_EQ(Read("TRUCKER1.GVX.bak"), saved);
    EXPECT_TRUE(Has("TRUCKER1.GVX.lock"));
    EXPECT_FALSE(Has("TRUCKER1.GVX.tmp"));

    // A name that is no file name is refused before any file is touched.
    SaveFiles::Delete("TRUCKER1");
    g_PlayerProfile->SetName("../X");
    EXPECT_EQ(RunAutoSave(), AUTOSAVE_FAILED);
    EXPECT_TRUE(Files().empty());
    // Taken as a path, ../X would land one folder up, so that place is checked as well.
    EXPECT_EQ(access(m_Dir.file("X.GVX").c_str(), F_OK), -1);
}

// The serialiser clears the profile's changed flag; a save that then fails on the disk
// must set it again, or no later check would find an auto-save due.
TEST_F(AutoSave, EveryEndButASaveLeavesTheCareerMarkedChanged) {
    // One disk call to fail, passed to the hook through its user pointer. The hook counts in hits
    // how often it struck.
    struct Fault {
        const char* what;
        DurableCall call;
        const char* pathEnd; // the end of the path it fails, in capitals
        int hits = 0;
    };
    // The faults follow the order of a save: write the .tmp, rename it over the save, remove the
    // lock. The backslash in the second makes the whole file name match, not just the end of a
    // longer one.
    Fault faults[] = {{"the write of the new file", DurableCall::Write, "TRUCKER1.GVX.TMP"},
                      {"the rename over NAME.GVX", DurableCall::Replace, "\\TRUCKER1.GVX"},
                      {"the lock's removal", DurableCall::Delete, "TRUCKER1.GVX.LOCK"}};
    for (Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        // Each round starts from an empty folder and one good save, so a lock or backup left by
        // the round before cannot satisfy the checks.
        ASSERT_TRUE(SaveFiles::Delete("TRUCKER1"));
        EXPECT_EQ(RunAutoSave(), AUTOSAVE_SAVED);
        EXPECT_FALSE(g_PlayerProfile->IsChanged());
        const Bytes saved = Read("TRUCKER1.GVX");
        g_PlayerProfile->GetCareer().m_Cash += 100;
        g_PlayerProfile->SetChanged();

        // The hook has no captures, so it can be passed as a plain function pointer. Returning 0
        // lets the call go ahead; any other value is the error it fails with.
        SetDurableFaultHook(
            [](DurableCall call, DurablePhase phase, const char* path, void* user) {
                Fault* f = static_cast<Fault*>(user);
                std::string upper(path);
                // toupper is undefined for negative values other than EOF, and a plain char may be
                // negative, hence the cast.
                for (char& ch : upper) ch = char(toupper(static_cast<unsigned char>(ch)));
                const std::string end(f->pathEnd);
                // The size test must come before compare. For a path of 5 characters and an end of
                // 16, the unsigned 5 - 16 would wrap to a huge position and compare would throw. A
                // path of 20 characters is compared from position 4.
                if (call != f->call || phase != DurablePhase::Before || upper.size() < end.size() ||
                    upper.compare(upper.size() - end.size(), end.size(), end) != 0) {
                    return 0;
                }
                ++f->hits;
                return EIO;
            },
            &fault);
        EXPECT_EQ(RunAutoSave(), AUTOSAVE_FAILED);
        RemoveFaults();
        // Exactly one hit shows that the run really reached the faulty call and did not try it
        // again.
        EXPECT_EQ(fault.hits, 1);
        EXPECT_TRUE(g_PlayerProfile->IsChanged()) << "the career is still to be saved";
        EXPECT_TRUE(Has("TRUCKER1.GVX.lock")) << "the next load restores the backup";
        EXPECT_EQ(Read("TRUCKER1.GVX.bak"), saved);
        // When only the lock's removal fails, the rename has already happened, so TRUCKER1.GVX
        // holds the new career and differs from the saved bytes.
        if (fault.call != DurableCall::Delete) {
            EXPECT_EQ(Read("TRUCKER1.GVX"), saved);
        }

        // The next auto-save takes the career and clears the mark.
        EXPECT_EQ(RunAutoSave(), AUTOSAVE_SAVED);
        EXPECT_FALSE(g_PlayerProfile->IsChanged());
        EXPECT_FALSE(Has("TRUCKER1.GVX.lock"));
        EXPECT_NE(Read("TRUCKER1.GVX"), saved);
    }

    // Auto-saving switched off between the serialiser and the write ends the run with
    // nothing saved: the career stays marked.
    g_PlayerProfile->SetChanged();
    AutoSaveState state;
    state.Setup();
    // Steps up to the moment when the career is serialised but not yet written. The limit of 10
    // ends the loop if that step never comes.
    for (int i = 0; i < 10 && state.GetStep() != AutoSaveState::STEP_WRITE; ++i) {
        ASSERT_EQ(state.Update(), -1);
    }
    ASSERT_EQ(state.GetStep(), AutoSaveState::STEP_WRITE);
    EXPECT_FALSE(g_PlayerProfile->IsChanged()) << "the serialiser clears the mark";
    SetAutoSaveFlag(false);
    EXPECT_EQ(state.Update(), 0);
    state.Cleanup();
    EXPECT_TRUE(g_PlayerProfile->IsChanged());
}

// Here the state runs in a real tree: root, then the caller, then the auto-save, then its question
// box. A spawned state is looked for only after a root Tick, and the loops are bounded in case a
// state never leaves.
TEST_F(AutoSave, TheLauncherRunsOneAutoSaveAtATimeUnderItsCaller) {
    SetLoadSaveLauncherHook(GSPCLoadSaveState::Launcher);
    Journal journal;
    ScriptedState root(&journal, "Root");
    StatesTest::StartRoot(root);
    auto* caller = new ScriptedState(&journal, "Caller");
    root.SpawnState(caller, false, false);
    root.Tick();
    LogCapture log;
    EXPECT_TRUE(CallLoadSaveLauncher(caller, GAMESAVEMODE_AUTOSAVE, nullptr));
    root.Tick();
    ASSERT_NE(caller->GetChild(), nullptr);
    EXPECT_STREQ(caller->GetChild()->GetName(), "AutoSaveState");
    EXPECT_TRUE(caller->HasFlag(States::BaseState::Minimised));
    EXPECT_TRUE(IsAutoSaveBusy());
    // The first auto-save is still busy, so the launcher returns false.
    EXPECT_FALSE(CallLoadSaveLauncher(caller, GAMESAVEMODE_AUTOSAVE, nullptr)) << "a second request starts nothing";
    EXPECT_TRUE(log.contains("Starting Auto Save"));
    for (int i = 0; i < 20 && caller->GetChild() != nullptr; ++i) {
        root.Tick();
    }
    EXPECT_EQ(caller->GetChild(), nullptr);
    EXPECT_FALSE(IsAutoSaveBusy());
    EXPECT_EQ(TakeAutoSaveResult(), AUTOSAVE_SAVED);
    EXPECT_TRUE(Has("TRUCKER1.GVX"));

    // A new profile of that name is asked in the question box, which answers by name.
    g_PlayerProfile->m_NameCheck = 1;
    EXPECT_TRUE(CallLoadSaveLauncher(caller, GAMESAVEMODE_AUTOSAVE, nullptr));
    for (int i = 0; i < 4; ++i) {
        root.Tick();
    }
    States::BaseState* save = caller->GetChild();
    ASSERT_NE(save, nullptr);
    ASSERT_NE(save->GetChild(), nullptr);
    EXPECT_STREQ(save->GetChild()->GetName(), "GSConfirmDialogState");
    // The box answers by name and leaves.
    EXPECT_TRUE(root.Broadcast("AutoSaveState", "OVERWRITE:AUTOSAVE:N", 0));
    // Closes the box by hand, after the answer has reached the save state below it.
    save->KillChildState();
    for (int i = 0; i < 20 && caller->GetChild() != nullptr; ++i) {
        root.Tick();
    }
    EXPECT_EQ(caller->GetChild(), nullptr);
    EXPECT_EQ(TakeAutoSaveResult(), AUTOSAVE_REFUSED);
    // The tree is taken down while root and the journal, both locals, still exist. The launcher
    // hook is global and would otherwise stay set for the next test.
    root.KillChildState();
    root.Shutdown();
    SetLoadSaveLauncherHook(nullptr);
}

TEST_F(AutoSave, TheNameCheckAndSpaceCheckHooks) {
    EXPECT_TRUE(GSPCAutoCheckState::verifyName("TRUCKER1", nullptr));
    Write("trucker1.gvx", HandSave(Bytes{1, 2, 3, 4}));
    Write("OTHER.GVX", HandSave(Bytes{1, 2, 3, 4}));
    // verifyName returns true only for a usable, free name: the lower-case file blocks TRUCKER1,
    // while a path and an empty name are refused as names.
    EXPECT_FALSE(GSPCAutoCheckState::verifyName("TRUCKER1", nullptr)) << "a save of the name in any case";
    EXPECT_FALSE(GSPCAutoCheckState::verifyName("../OTHER", nullptr));
    EXPECT_FALSE(GSPCAutoCheckState::verifyName("", nullptr));
    // Starting from 0 proves that the space check itself refreshes the count, to 2 for the two
    // saves written above.
    SetSaveCount(0);
    EXPECT_TRUE(GSPCAutoCheckState::verifySpaceFunction());
    EXPECT_EQ(GetSaveCount(), 2);
}

} // namespace

} // namespace auto_save_state_test
