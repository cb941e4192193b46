// The crash test: a child process runs the auto-save and stops before and after each
// file-system call in turn, then runs it with each call failing (disk full, I/O error,
// short write). After each, a fresh start (recovery, then the load) must find the old
// or the new career whole, never a mix; a first save may find none. A save reported as
// written must load as the new career. No lock or temp stays, and no file appears
// outside the save folder.
#include "SaveTestSupport.h"

#include "frontend/pc/GSPCLoadGameState.h"
#include "frontend/pc/SaveFiles.h"
#include "states/StateHooks.h"

#include <cerrno>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int32_t kOldCash = 1000;
constexpr int32_t kNewCash = 2000;

struct SaveCrash : SaveFolder {
    // The in-memory career the child saves.
    void NewCareer(bool firstSave) {
        g_PlayerProfile->SetName("TRUCKER1");
        g_PlayerProfile->GetCareer().m_Cash = kNewCash;
        g_PlayerProfile->m_NameCheck = firstSave ? 1 : 0;
        g_PlayerProfile->SetChanged();
        SetAutoSaveFlag(true);
    }

    // The folder as it was before the save.
    void OldFolder() {
        for (const std::string& name : Files()) {
            unlink(File(name).c_str());
        }
        if (!m_OldSave.empty()) {
            Write("TRUCKER1.GVX", m_OldSave);
        }
    }

    // Runs the auto-save in a child under the plan; true when the child saw result 1.
    // *stopped tells whether it stopped itself.
    bool RunChild(const FaultPlan& plan, bool* stopped) {
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            FaultPlan own = plan;
            InstallFaults(&own);
            const int32_t result = RunAutoSave();
            _exit(result == AUTOSAVE_SAVED ? 0 : 10 + result);
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        *stopped = code == 99;
        return code == 0;
    }

    // A fresh start: recovery, then the load. The career's cash, or -1 when the load failed.
    int32_t FreshStart() {
        SaveFiles::RecoverAll();
        g_PlayerProfile->GetCareer().m_Cash = 7;
        GSPCLoadGameState load("TRUCKER1");
        load.Setup();
        for (int i = 0; i < 40; ++i) {
            if (load.Update() == 0) {
                return g_PlayerProfile->GetCareer().m_Cash;
            }
            if (load.GetStep() == GSPCLoadGameState::STEP_WAIT) {
                return -1;
            }
        }
        ADD_FAILURE() << "the load did not finish";
        return -1;
    }

    void CheckOutcome(const std::string& what, bool firstSave, bool reportedSaved) {
        const int32_t cash = FreshStart();
        for (const std::string& name : Files()) {
            EXPECT_TRUE(name == "TRUCKER1.GVX" || name == "TRUCKER1.GVX.bak") << what << ": left " << name;
        }
        std::vector<std::string> top;
        if (DIR* dir = opendir(m_Dir.path().c_str())) {
            while (dirent* entry = readdir(dir)) {
                if (entry->d_name[0] != '.') {
                    top.push_back(entry->d_name);
                }
            }
            closedir(dir);
        }
        EXPECT_EQ(top, std::vector<std::string>{"Gravonne"}) << what << ": a file outside the save folder";
        if (reportedSaved) {
            EXPECT_EQ(cash, kNewCash) << what << ": reported saved, so the new career must load";
        } else if (firstSave) {
            EXPECT_TRUE(cash == kNewCash || cash == -1) << what << ": cash " << cash;
        } else {
            EXPECT_TRUE(cash == kNewCash || cash == kOldCash) << what << ": cash " << cash;
        }
    }

    void Run(bool firstSave) {
        if (!firstSave) {
            g_PlayerProfile->GetCareer().m_Cash = kOldCash;
            ASSERT_EQ(RunAutoSave(), AUTOSAVE_SAVED);
            m_OldSave = Read("TRUCKER1.GVX");
        }
        // Every call of one save, counted in this process.
        OldFolder();
        NewCareer(firstSave);
        FaultPlan count;
        InstallFaults(&count);
        ASSERT_EQ(RunAutoSave(), AUTOSAVE_SAVED);
        RemoveFaults();
        const std::vector<std::string> calls = count.log;
        ASSERT_GT(calls.size(), 10u);

        for (size_t k = 0; k < calls.size(); ++k) {
            for (DurablePhase phase : {DurablePhase::Before, DurablePhase::After}) {
                OldFolder();
                NewCareer(firstSave);
                FaultPlan plan;
                plan.stopAt = static_cast<int>(k);
                plan.stopPhase = phase;
                bool stopped = false;
                const bool saved = RunChild(plan, &stopped);
                const std::string what = std::string(phase == DurablePhase::Before ? "stop before " : "stop after ") +
                                         std::to_string(k) + " " + calls[k];
                EXPECT_TRUE(stopped) << what;
                CheckOutcome(what, firstSave, saved);
            }
            const bool isWrite = calls[k].rfind("write ", 0) == 0;
            for (int error : {ENOSPC, EIO, DURABLE_SHORT_WRITE}) {
                if (error == DURABLE_SHORT_WRITE && !isWrite) {
                    continue;
                }
                OldFolder();
                NewCareer(firstSave);
                FaultPlan plan;
                plan.failAt = static_cast<int>(k);
                plan.error = error;
                bool stopped = false;
                const bool saved = RunChild(plan, &stopped);
                const std::string what = std::string("fail ") + std::to_string(k) + " " + calls[k] + " with " +
                                         (error == DURABLE_SHORT_WRITE ? "a short write" : strerror(error));
                EXPECT_FALSE(stopped) << what;
                CheckOutcome(what, firstSave, saved);
            }
        }
    }

    Bytes m_OldSave;
};

TEST_F(SaveCrash, FirstSaveLoadsNothingOrTheNewCareer) { Run(true); }

TEST_F(SaveCrash, OverwriteLoadsTheOldOrTheNewCareer) { Run(false); }

} // namespace
