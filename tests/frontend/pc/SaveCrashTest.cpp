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

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <iterator>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace save_crash_test {

namespace {

constexpr int32_t kOldCash = 1000;
constexpr int32_t kNewCash = 2000;
constexpr int32_t kOlderCash = 500; // the career before the old one: a backup's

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

// A power loss keeps less than a process crash: a file's bytes only once flushed, and of
// the folder's changes since its last sync any part (each change whole, a rename only
// with its source there). The save's file calls are recorded as they change the
// folder; then every folder a power loss could leave at every point is put on disk in
// turn and started from fresh. With an older backup beside the old save, a lock that
// outlives the backup's refresh would bring back that older career.
struct PowerLoss : SaveCrash {
    struct Change {
        enum Kind { Create, Rename, Remove } kind;
        std::string name, from;
        int inode;
    };
    struct Model {
        std::map<std::string, int> durable, live; // name -> inode
        std::map<int, Bytes> flushed;             // the bytes of each inode on the disk
        std::vector<Change> pending;              // folder changes since the last sync
        int inodes = 0;
        std::vector<std::string> before; // the folder's names before the call in progress
        std::set<std::pair<std::map<std::string, Bytes>, bool>> outcomes; // folders to start from
        bool reported = false;
    };

    static std::string FileName(const char* path) {
        const char* name = path;
        for (const char* p = path; *p; ++p) {
            if (*p == '/' || *p == '\\') name = p + 1;
        }
        return name;
    }

    // Every folder a power loss can leave now.
    void Collect(Model* m) {
        const size_t n = m->pending.size();
        ASSERT_LT(n, 12u);
        for (size_t mask = 0; mask < (size_t(1) << n); ++mask) {
            std::map<std::string, int> dir = m->durable;
            for (size_t i = 0; i < n; ++i) {
                if (!(mask & (size_t(1) << i))) continue;
                const Change& c = m->pending[i];
                if (c.kind == Change::Create) {
                    dir[c.name] = c.inode;
                } else if (c.kind == Change::Remove) {
                    dir.erase(c.name);
                } else if (dir.count(c.from) != 0) {
                    dir[c.name] = dir[c.from];
                    dir.erase(c.from);
                }
            }
            std::map<std::string, Bytes> files;
            for (const auto& [name, inode] : dir) {
                const auto it = m->flushed.find(inode);
                files[name] = it != m->flushed.end() ? it->second : Bytes{}; // never flushed: empty
            }
            m->outcomes.insert({files, m->reported});
        }
    }

    static int Record(DurableCall call, DurablePhase phase, const char* path, void* user) {
        auto* self = static_cast<PowerLoss*>(user);
        Model& m = self->m_Model;
        const bool changesFolder = call == DurableCall::Open || call == DurableCall::Replace || call == DurableCall::Delete;
        if (phase == DurablePhase::Before) {
            self->Collect(&m); // a loss before this call
            if (changesFolder) m.before = self->Files();
            return 0;
        }
        if (changesFolder) {
            const std::vector<std::string> after = self->Files();
            std::vector<std::string> gone, came;
            std::set_difference(m.before.begin(), m.before.end(), after.begin(), after.end(), std::back_inserter(gone));
            std::set_difference(after.begin(), after.end(), m.before.begin(), m.before.end(), std::back_inserter(came));
            if (call == DurableCall::Open && came.size() == 1) {
                m.live[came[0]] = ++m.inodes;
                m.pending.push_back({Change::Create, came[0], "", m.inodes});
            } else if (call == DurableCall::Replace && gone.size() == 1) {
                const std::string to = FileName(path);
                m.live[to] = m.live[gone[0]];
                m.live.erase(gone[0]);
                m.pending.push_back({Change::Rename, to, gone[0], 0});
            } else if (call == DurableCall::Delete && gone.size() == 1) {
                m.live.erase(gone[0]);
                m.pending.push_back({Change::Remove, gone[0], "", 0});
            }
        } else if (call == DurableCall::Flush) {
            const std::string name = FileName(path);
            m.flushed[m.live[name]] = self->Read(name);
        } else if (call == DurableCall::SyncFolder) {
            m.durable = m.live;
            m.pending.clear();
        }
        return 0;
    }

    void RunPowerLoss(bool firstSave) {
        if (!firstSave) {
            g_PlayerProfile->GetCareer().m_Cash = kOlderCash;
            ASSERT_EQ(RunAutoSave(), AUTOSAVE_SAVED);
            g_PlayerProfile->GetCareer().m_Cash = kOldCash;
            ASSERT_EQ(RunAutoSave(), AUTOSAVE_SAVED);
        }
        const std::map<std::string, Bytes> start = [&] {
            std::map<std::string, Bytes> files;
            for (const std::string& name : Files()) files[name] = Read(name);
            return files;
        }();
        for (const auto& [name, bytes] : start) {
            m_Model.live[name] = ++m_Model.inodes;
            m_Model.flushed[m_Model.inodes] = bytes;
        }
        m_Model.durable = m_Model.live;
        NewCareer(firstSave);
        SetDurableFaultHook(&PowerLoss::Record, this);
        const int32_t result = RunAutoSave();
        RemoveFaults();
        ASSERT_EQ(result, AUTOSAVE_SAVED);
        // The save has said it is written: what the disk keeps now must be the new career.
        m_Model.reported = true;
        Collect(&m_Model);
        EXPECT_GT(m_Model.outcomes.size(), 4u);

        for (const auto& [files, reported] : m_Model.outcomes) {
            for (const std::string& name : Files()) unlink(File(name).c_str());
            std::string what = reported ? "after the save was reported:" : "during the save:";
            for (const auto& [name, bytes] : files) {
                Write(name, bytes);
                what += " " + name + (bytes.empty() ? " (empty)" : "");
            }
            CheckOutcome(what, firstSave, reported);
        }
    }

    Model m_Model;
};

TEST_F(PowerLoss, FirstSaveLoadsNothingOrTheNewCareer) { RunPowerLoss(true); }

TEST_F(PowerLoss, OverwriteNeverBringsAnOlderCareerBack) { RunPowerLoss(false); }

} // namespace

} // namespace save_crash_test
