#pragma once
// A state tree for the encounter states: a test root ticked after the archives settle and
// with the mover managers' upkeep after it, as the top states step them; managers left in the bank at the end are
// released and deleted.

#include "Headless.h"
#include "core/Archive.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace encountertest {

class Root : public States::BaseState {
public:
    Root() { SetName("Root"); }
    int32_t Update() override { return -1; }
};

struct StateTree : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        ManagerBanks::Reset();
        root.Tick();
    }
    void TearDown() override {
        root.KillChildState();
        root.Shutdown();
        DropManagers();
        GameClock::ResetAll();
    }
    static void DropManagers() {
        for (int32_t i = 0; i < ManagerBanks::BANK_SIZE; ++i) {
            if (MoverMgr* m = ManagerBanks::GetManager(i); m && m->GetState() < MoverMgr::STATE_RELEASE) m->Release();
        }
        ManagerBanks::UpdateAll();
        ManagerBanks::UpdateAll();
        for (int32_t i = 0; i < ManagerBanks::BANK_SIZE; ++i) {
            if (MoverMgr* m = ManagerBanks::GetManager(i); m && m->DeletesAtOnce()) ManagerBanks::DeleteManager(m);
        }
        ManagerBanks::Reset();
    }
    // One fixed step: the archives settle (as at the start of a frame), the tree, then
    // the managers.
    void Step() {
        UpdateArchives();
        root.Tick();
        ManagerBanks::UpdateAll();
    }
    // Steps until the predicate holds, at most `limit` steps; the steps taken, or -1.
    template <typename F> int StepUntil(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return i;
            Step();
        }
        return done() ? limit : -1;
    }
    static int CountManagers(const char* name) {
        int n = 0;
        for (int32_t i = 0; i < ManagerBanks::BANK_SIZE; ++i) {
            if (MoverMgr* m = ManagerBanks::GetManager(i); m && std::string(m->GetName()) == name) ++n;
        }
        return n;
    }
    Root root;
};

} // namespace encountertest
