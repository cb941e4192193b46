// Loading a career: the round trip with the file's name, the lock that sends the load
// to the backup, damaged saves beside a good backup (loaded silently) or alone
// ("CORRUPT_SAVE" and a fresh profile), and a folder where nothing can be written.
#include "SaveTestSupport.h"
#include "TestStates.h"

#include "ProfileSaveLayout.h"
#include "frontend/pc/GSPCLoadGameState.h"
#include "frontend/pc/SaveFiles.h"
#include "states/StateHooks.h"

#include <cerrno>
#include <cstring>

namespace load_game_state_test {

namespace {

using StatesTest::Journal;
using StatesTest::ScriptedState;

struct LoadGame : SaveFolder {
    void SetUp() override {
        SaveFolder::SetUp();
        StatesTest::StartRoot(m_Root);
        m_Parent = new ScriptedState(&m_Journal, "SaveList");
        m_Root.SpawnState(m_Parent, false, false);
        m_Root.Tick();
    }
    void TearDown() override {
        m_Root.KillChildState();
        m_Root.Shutdown();
        SaveFolder::TearDown();
    }

    // Spawns the load under the list and ticks until it has loaded or failed (it then
    // waits for a button); returns the load state's last step.
    int32_t Load(const char* name) {
        auto* load = new GSPCLoadGameState(name);
        m_Parent->SpawnState(load, false, false);
        m_Journal.Clear();
        int32_t result = -1;
        for (int i = 0; i < 40; ++i) {
            m_Root.Tick();
            if (m_Parent->GetChild() == nullptr) {
                result = GSPCLoadGameState::STEP_DONE;
                break;
            }
            if (load->GetStep() == GSPCLoadGameState::STEP_WAIT) {
                result = GSPCLoadGameState::STEP_WAIT;
                break;
            }
        }
        // The list reads its messages in its own next steps.
        m_Root.Tick();
        m_Root.Tick();
        return result;
    }
    bool Posted(const char* text) const { return m_Journal.Has(std::string("SaveList.Message:") + text + ":0"); }

    // Saves a career with this cash; the file's bytes.
    Bytes SaveCareer(int32_t cash) {
        g_PlayerProfile->GetCareer().m_Cash = cash;
        EXPECT_EQ(RunAutoSave(), AUTOSAVE_SAVED);
        return Read("TRUCKER1.GVX");
    }
    int32_t Cash() const { return g_PlayerProfile->GetCareer().m_Cash; }

    Journal m_Journal;
    ScriptedState m_Root{&m_Journal, "Root"};
    ScriptedState* m_Parent = nullptr;
};

TEST_F(LoadGame, ACareerComesBackUnderItsFilesName) {
    SaveCareer(1234);
    g_PlayerProfile->GetCareer().m_Cash = 1;
    g_PlayerProfile->SetName("OTHER");
    g_PlayerProfile->m_NameCheck = 1;
    {
        // The career reads the checked data through to its end: no misalignment warning.
        LogCapture log;
        EXPECT_EQ(Load("TRUCKER1"), GSPCLoadGameState::STEP_DONE);
        EXPECT_FALSE(log.contains("not all data was loaded")) << log.text();
    }
    EXPECT_EQ(Cash(), 1234);
    EXPECT_STREQ(g_PlayerProfile->m_PlayerName, "TRUCKER1");
    EXPECT_EQ(g_PlayerProfile->m_NameCheck, 0);
    EXPECT_TRUE(Posted("SAVE_LOADED"));
    EXPECT_FALSE(Posted("CORRUPT_SAVE"));
    EXPECT_TRUE(GetSaveLoadedFlag());

    // A profile saved under another name (a file renamed on disk) takes the file's name.
    std::rename(File("TRUCKER1.GVX").c_str(), File("Renamed.GVX").c_str());
    EXPECT_EQ(Load("Renamed"), GSPCLoadGameState::STEP_DONE);
    EXPECT_STREQ(g_PlayerProfile->m_PlayerName, "Renamed");
}

TEST_F(LoadGame, ALockSendsTheLoadToTheBackupAndGoes) {
    const Bytes older = SaveCareer(1000);
    SaveCareer(2000); // the first save is now the backup
    EXPECT_EQ(Read("TRUCKER1.GVX.bak"), older);
    Write("TRUCKER1.GVX.lock", {});
    EXPECT_EQ(Load("TRUCKER1"), GSPCLoadGameState::STEP_DONE);
    EXPECT_EQ(Cash(), 1000) << "the save behind a lock never reported success";
    EXPECT_FALSE(Has("TRUCKER1.GVX.lock"));
    EXPECT_EQ(Read("TRUCKER1.GVX"), older) << "the backup is restored over the save";
}

// A copy of the save with the controller record's entry count set to `count`; empty
// when the save holds no controller record.
Bytes WithControllerCount(const Bytes& save, uint32_t count) {
    using namespace profilelayout;
    std::vector<Item> items = Items(0);
    const uint32_t hidden = ReadU32(save, 20 + items[Find(items, "hidden object count")].offset);
    items = Items(static_cast<int32_t>(hidden));
    const size_t profileEnd = 20 + items.back().offset + items.back().size;
    if (profileEnd + 16 > save.size()) {
        return {};
    }
    Bytes changed = save;
    WriteU32(&changed, profileEnd + 12, count); // after the three volumes
    Reseal(&changed);
    return changed;
}

TEST_F(LoadGame, DamagedSavesFallBackToAGoodBackupSilently) {
    const Bytes backup = SaveCareer(1000);
    const Bytes save = SaveCareer(2000);
    ASSERT_EQ(Read("TRUCKER1.GVX.bak"), backup);

    Bytes truncated(save.begin(), save.begin() + static_cast<long>(save.size() / 2));
    Bytes flipped = save;
    flipped[save.size() / 2] ^= 0x40;
    Bytes oversize = save;
    oversize.resize(80001, 0);
    Bytes newer = save;
    const float version = 0.08f;
    std::memcpy(&newer[4], &version, 4);
    Bytes badSum = save;
    WriteU32(&badSum, 8, ReadU32(save, 8) + 1);
    // Counts of data that the header's length does not cover: the career reads past it.
    Bytes shortLength = save;
    shortLength.resize(save.size() - 4);
    Reseal(&shortLength);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"truncated", truncated},
        {"byte flipped", flipped},
        {"oversize", oversize},
        {"newer version", newer},
        {"bad checksum", badSum},
        {"career cut short, resealed", shortLength},
    };
    if (!WithControllerCount(save, 0).empty()) {
        cases.push_back({"three controller entries", WithControllerCount(save, 3)});
        cases.push_back({"controller count far out", WithControllerCount(save, 0xFFFFFFFFu)});
    }
    for (const Case& c : cases) {
        Write("TRUCKER1.GVX", c.bytes);
        Write("TRUCKER1.GVX.bak", backup);
        g_PlayerProfile->GetCareer().m_Cash = 7;
        EXPECT_EQ(Load("TRUCKER1"), GSPCLoadGameState::STEP_DONE) << c.what;
        EXPECT_EQ(Cash(), 1000) << c.what;
        EXPECT_TRUE(Posted("SAVE_LOADED")) << c.what;
        EXPECT_FALSE(Posted("CORRUPT_SAVE")) << c.what;
        EXPECT_EQ(Read("TRUCKER1.GVX"), c.bytes) << c.what << ": a load changes no file without a lock";
    }

    // Alone, each gives "CORRUPT_SAVE" and leaves a fresh profile, not a part-read one.
    for (const Case& c : cases) {
        SaveFiles::Delete("TRUCKER1");
        Write("TRUCKER1.GVX", c.bytes);
        g_PlayerProfile->GetCareer().m_Cash = 7;
        SetSaveLoadedFlag(false);
        EXPECT_EQ(Load("TRUCKER1"), GSPCLoadGameState::STEP_WAIT) << c.what;
        EXPECT_TRUE(Posted("CORRUPT_SAVE")) << c.what;
        EXPECT_FALSE(Posted("SAVE_LOADED")) << c.what;
        EXPECT_FALSE(GetSaveLoadedFlag()) << c.what;
        EXPECT_STREQ(g_PlayerProfile->m_PlayerName, PlayerProfile::DEFAULT_NAME) << c.what;
        EXPECT_NE(Cash(), 2000) << c.what;
        EXPECT_EQ(Read("TRUCKER1.GVX"), c.bytes) << c.what << ": the damaged file is kept";
        m_Parent->KillChildState();
    }
}

TEST_F(LoadGame, NothingToLoadFailsAndWaitsForAButton) {
    LogCapture log;
    EXPECT_EQ(Load("NOBODY"), GSPCLoadGameState::STEP_WAIT);
    EXPECT_TRUE(Posted("CORRUPT_SAVE"));
    EXPECT_TRUE(log.contains("neither the save nor the backup"));
    auto* load = static_cast<GSPCLoadGameState*>(m_Parent->GetChild());
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->GetDialog().GetTargetOpacity(), 1.0f) << "the failure message fades in";
    for (int i = 0; i < 5; ++i) {
        m_Root.Tick();
    }
    EXPECT_EQ(m_Parent->GetChild(), load) << "stays until select or back";

    EXPECT_EQ(Load("../X"), GSPCLoadGameState::STEP_WAIT) << "a refused name loads nothing";
}

TEST_F(LoadGame, AReadOnlyFolderStillLoadsTheGoodCopy) {
    const Bytes backup = SaveCareer(1000);
    Bytes torn = SaveCareer(2000);
    torn.resize(torn.size() - 100);
    Write("TRUCKER1.GVX", torn);
    Write("TRUCKER1.GVX.lock", {});
    // Nothing can be created, replaced or deleted in the folder; reading works.
    struct ReadOnly {
        static int Hook(DurableCall call, DurablePhase phase, const char* path, void*) {
            if (phase != DurablePhase::Before) {
                return 0;
            }
            const std::string p = path;
            const bool creates = call == DurableCall::Open && (p.ends_with(".tmp") || p.ends_with(".lock"));
            return creates || call == DurableCall::Replace || call == DurableCall::Delete ||
                           call == DurableCall::SyncFolder
                       ? EROFS
                       : 0;
        }
    };
    SetDurableFaultHook(ReadOnly::Hook, nullptr);
    EXPECT_EQ(Load("TRUCKER1"), GSPCLoadGameState::STEP_DONE);
    RemoveFaults();
    EXPECT_EQ(Cash(), 1000) << "the backup, read in place";
    EXPECT_EQ(Read("TRUCKER1.GVX"), torn);
    EXPECT_TRUE(Has("TRUCKER1.GVX.lock")) << "recovery is tried again next time";
}

} // namespace

} // namespace load_game_state_test
