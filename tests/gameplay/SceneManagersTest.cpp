// The scene's mover managers and their banks: each manager's description carries, per
// mover type, its graphics budget in the Graphics bank, its sound budget in the game's
// vehicle-sound bank (none for the trailer) and its physics, script and animation budgets
// in the Data bank; a manager made from it carves its own sub-banks out of those parents.

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "frontend/MemoryBanks.h"
#include "gameplay/ingame/SceneInitState.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"

#include <gtest/gtest.h>

namespace scene_managers_test {

namespace {

struct ManagerCase {
    SceneInitState::ManagerKind kind;
    const char* name;
    int types;
    int32_t graphics, sound, physics, script, animation;
};

const ManagerCase kManagers[] = {
    {SceneInitState::TRUCK_MANAGER, "TRUCK_MANAGER", 1, 1048576, 1228800, 3000, 8192, 204800},
    {SceneInitState::OTHER_VEH_MANAGER, "OTHER_VEH_MANAGER", 1, 1048576, 1228800, 3000, 8192, 204800},
    {SceneInitState::TRAILER_MANAGER, "TRAILER_MANAGER", 1, 425984, 0, 4096, 4096, 0},
    {SceneInitState::TRAFFIC_MANAGER, "TRAFFIC_MANAGER", 5, 655360, 245760, 4096, 8192, 16384},
};

struct SceneManagers : testing::Test {
    void SetUp() override {
        ManagerBanks::Reset();
        ASSERT_TRUE(CreateMemoryBanks());
    }
    void TearDown() override {
        for (int32_t i = 0; i < ManagerBanks::BANK_SIZE; ++i) {
            delete ManagerBanks::GetManager(i);
            delete ManagerBanks::GetRegionalManager(i);
        }
        ManagerBanks::Reset();
        UnloadAllArchives();
        T_ARCBANK::DeleteAllBanks();
        ForgetMemoryBanks();
        T_ARCBANK::ReleaseSlotPool();
    }
};

TEST_F(SceneManagers, EachManagerTakesItsBudgetsFromTheGraphicsVehicleSoundAndDataBanks) {
    T_ARCBANK* vehicleSound = g_SoundBank; // stands in for the game's "VEHICLE SOUND"
    for (const ManagerCase& c : kManagers) {
        SCOPED_TRACE(c.name);
        const MoverMgrDesc d = SceneInitState::ManagerDesc(c.kind, vehicleSound);
        EXPECT_STREQ(d.name, c.name);
        EXPECT_EQ(d.typeSlotCount, c.types);
        EXPECT_EQ(d.graphicsParent, g_GraphicsBank);
        EXPECT_EQ(d.graphicsSlotSize, c.graphics);
        EXPECT_EQ(d.soundParent, c.sound > 0 ? vehicleSound : nullptr);
        EXPECT_EQ(d.soundSlotSize, c.sound);
        EXPECT_EQ(d.physicsParent, g_DataBank);
        EXPECT_EQ(d.physicsSlotSize, c.physics);
        EXPECT_EQ(d.scriptParent, g_DataBank);
        EXPECT_EQ(d.scriptSlotSize, c.script);
        EXPECT_EQ(d.animationParent, c.animation > 0 ? g_DataBank : nullptr);
        EXPECT_EQ(d.animationSlotSize, c.animation);
        EXPECT_EQ(d.groupCount, c.kind == SceneInitState::TRAFFIC_MANAGER ? 7 : 0);
        EXPECT_EQ(d.entryCount, c.kind == SceneInitState::TRAFFIC_MANAGER ? 28 : 0);
    }
    // Without a vehicle-sound bank the sounds stay in the shared banks.
    const MoverMgrDesc quiet = SceneInitState::ManagerDesc(SceneInitState::TRUCK_MANAGER, nullptr);
    EXPECT_EQ(quiet.soundParent, nullptr);
    EXPECT_EQ(quiet.soundSlotSize, 0);
}

TEST_F(SceneManagers, TheTrucksManagerCarvesItsBanksOutOfItsParents) {
    const int32_t graphicsFree = g_GraphicsBank->CountFreeSlots();
    MoverMgr* truck = ManagerBanks::CreateNewManager(
        SceneInitState::ManagerDesc(SceneInitState::TRUCK_MANAGER, g_SoundBank));
    ASSERT_NE(truck, nullptr);
    struct BankCase {
        int kind;
        uint32_t slotSize;
    };
    for (const BankCase& b :
         {BankCase{MoverMgr::BANK_GRAPHICS, 1048576}, BankCase{MoverMgr::BANK_SOUND, 1228800},
          BankCase{MoverMgr::BANK_PHYSICS, 3000}, BankCase{MoverMgr::BANK_SCRIPT, 8192},
          BankCase{MoverMgr::BANK_ANIMATION, 204800}}) {
        const T_ARCBANK* bank = truck->GetBank(b.kind);
        ASSERT_NE(bank, nullptr) << b.kind;
        EXPECT_EQ(bank->GetSlotCount(), 1) << b.kind;
        EXPECT_EQ(bank->GetSlotSize(), b.slotSize) << b.kind;
    }
    // 1048576 bytes are 32 of the Graphics bank's 32768-byte slots.
    EXPECT_EQ(graphicsFree - g_GraphicsBank->CountFreeSlots(), 32);
}

} // namespace

} // namespace scene_managers_test
