// The final duel's rules over the demo world: the upgrades read from the career's
// owned table, the turbos they allow (none without the upgrade, a pickup still animating
// counting toward the limit), the win and the loss by the trucks' health (no rival truck
// is a win at once), the bomb drop range and the bomb crates' sounds, and a lost duel run
// through its stages ending without the story and without the character's finish.

#include "gameplay/missions/GSOutroMission.h"
#include "gameplay/missions/OutroProps.h"
#include "gameplay/world/GSCratePickup.h"
#include "gameplay/ingame/BlockCounters.h"
#include "states/BaseState.h"
#include "trading/world/PlayerProfile.h"
#include "world/land/Land.h"
#include "shell/GameClock.h"
#include "states/GSMessage.h"
#include "trading/world/CareerState.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"

#include "SoundTestSupport.h"
#include "TradeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <vector>

namespace outro_mission_test {

namespace {

// Stands in for the duel with its lookups answered from public fields, so a test sets the trucks
// and the turbo display directly. Both trucks start null, which the rules read as an absent truck,
// not as a beaten one.
class TestOutro : public GSOutroMission {
public:
    VehicleMover* PlayerTruck() override { return player; }
    void Say(const char* /*line*/) override {}
    VehicleMover* RivalTruck() override { return rival; }
    bool TurboAnimating() const override { return animating; }

    // The message goes straight into OnMessage and waits in no queue, so its effect can be checked
    // on the next line. Text longer than the message's buffer would be cut to fit.
    void Send(const char* text) {
        States::GSMessage m;
        std::snprintf(m.text, sizeof m.text, "%s", text);
        OnMessage(&m);
    }

    VehicleMover* player = nullptr;
    VehicleMover* rival = nullptr;
    bool animating = false;
};

// An owned-upgrade table with the given name ids owned.
struct OwnedTable {
    // The ids fill the table from entry 0 and the unowned one follows them, so at most
    // WORLD_STD_UPGRADES - 1 ids fit. With two ids, entries 0 and 1 are owned and regeneration
    // sits in entry 2.
    explicit OwnedTable(std::initializer_list<int32_t> ids) {
        int32_t i = 0;
        for (int32_t id : ids) {
            upgrades[i].m_NameId = id;
            table.m_Entries[i].upgrade = &upgrades[i];
            table.m_Entries[i].owned = 1;
            ++i;
        }
        // One listed but not owned: it counts for nothing.
        upgrades[i].m_NameId = GSOutroMission::REGENERATION;
        table.m_Entries[i].upgrade = &upgrades[i];
    }
    // The table points into this array, so the two must live together; a copied OwnedTable would
    // still point at the first one's upgrades.
    StdUpgrade upgrades[WORLD_STD_UPGRADES];
    UpgradeTable table;
};

// The parent state the mission is spawned under. Its child becoming null is how the test sees that
// the mission has ended.
class Root : public States::BaseState {
public:
    Root() { SetName("Root"); }
    int32_t Update() override { return -1; }
};

// The game clock is global, so it is reset on both sides of each test, and the fixed step keeps
// timed stages independent of the machine's speed.
struct OutroMission : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
    }
    void TearDown() override { GameClock::ResetAll(); }
    TradeWorld world;
};

TEST_F(OutroMission, TheOwnedUpgradesSetTheDuelsTurbos) {
    struct Case {
        const char* name;
        std::initializer_list<int32_t> owned;
        int32_t maximum;
    };
    // Extra turbos raise the limit from 1 to 3 but only on top of the turbo itself; alone they
    // leave it at 0.
    const Case cases[] = {
        {"no upgrades", {}, 0},
        {"the turbo", {GSOutroMission::TURBO}, 1},
        {"the turbo and extra turbos", {GSOutroMission::TURBO, GSOutroMission::EXTRA_TURBOS}, 3},
        {"extra turbos without the turbo", {GSOutroMission::EXTRA_TURBOS, GSOutroMission::RAMMING}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestOutro outro;
        OwnedTable owned(c.owned);
        outro.ReadUpgrades(&owned.table);
        EXPECT_FALSE(outro.HasUpgrade(GSOutroMission::REGENERATION)) << "listed but not owned";
        // The upgrades are read before the intro ends, because the starting count is filled up to
        // the limit they give.
        outro.OnIntroDone();
        EXPECT_EQ(outro.GetTurboMaximum(), c.maximum);
        EXPECT_EQ(outro.GetTurboCount(), c.maximum) << "the duel starts with its turbos";
    }
}

TEST_F(OutroMission, TurbosAreCollectedToTheLimitAndFiredOnlyWithTheUpgrade) {
    // Without upgrades nothing is collected or fired.
    {
        TestOutro outro;
        // No table was read, so the limit is 0: a pickup cannot raise the count and firing cannot
        // take it below zero.
        outro.OnIntroDone();
        outro.Send("CollectedATurbo");
        EXPECT_EQ(outro.GetTurboCount(), 0);
        outro.Send("OnTurboPressed");
        EXPECT_EQ(outro.GetTurboCount(), 0);
    }
    TestOutro outro;
    OwnedTable owned({GSOutroMission::TURBO, GSOutroMission::EXTRA_TURBOS});
    outro.ReadUpgrades(&owned.table);
    outro.OnIntroDone();
    ASSERT_EQ(outro.GetTurboCount(), 3);
    outro.Send("OnTurboPressed");
    EXPECT_EQ(outro.GetTurboCount(), 2);
    // Fired while the display animates the last one: refused.
    outro.animating = true;
    outro.Send("OnTurboPressed");
    EXPECT_EQ(outro.GetTurboCount(), 2);
    // A pickup while the display animates counts that turbo toward the limit of three.
    outro.Send("CollectedATurbo");
    // Two held and one animating make three, so this pickup adds nothing. With the animation over
    // the sum is two, and the next pickup brings the count to 3.
    EXPECT_EQ(outro.GetTurboCount(), 2);
    outro.animating = false;
    outro.Send("CollectedATurbo");
    EXPECT_EQ(outro.GetTurboCount(), 3);
    outro.Send("CollectedATurbo");
    EXPECT_EQ(outro.GetTurboCount(), 3) << "never above the limit";
}

TEST_F(OutroMission, TheDuelIsDecidedByTheTrucksHealthAndAMissingRivalIsAWinAtOnce) {
    VehicleMover player(2), rival(2);
    TestOutro outro;
    // Winning and losing are judged separately, each from one truck, so with both missing the two
    // hold at once.
    EXPECT_TRUE(outro.IsMissionComplete()) << "no rival truck";
    EXPECT_TRUE(outro.IsMissionFailed()) << "no player truck";
    outro.player = &player;
    outro.rival = &rival;
    struct Case {
        float playerHealth, rivalHealth;
        bool complete, failed;
    };
    // A truck is beaten at zero health or below, so -5 counts as well, while 0.5 still keeps it in
    // the duel.
    const Case cases[] = {
        {100.0f, 100.0f, false, false},
        {100.0f, 0.0f, true, false},
        {100.0f, -5.0f, true, false},
        {0.0f, 50.0f, false, true},
        {0.5f, 0.5f, false, false},
    };
    for (const Case& c : cases) {
        player.m_Health = c.playerHealth;
        rival.m_Health = c.rivalHealth;
        EXPECT_EQ(outro.IsMissionComplete(), c.complete) << c.playerHealth << " / " << c.rivalHealth;
        EXPECT_EQ(outro.IsMissionFailed(), c.failed) << c.playerHealth << " / " << c.rivalHealth;
    }
}

TEST_F(OutroMission, TheRivalDropsOnlyWhenFastAndWithinItsRange) {
    struct Case {
        float speed, distanceSq;
        bool drops;
    };
    // The distance is squared and both its bounds are exclusive: 50 and 50000 are refused, which
    // is a range of about 7.1 to 223.6 units. A speed of exactly 20 is refused too.
    const Case cases[] = {
        {25.0f, 1000.0f, true},   {20.0f, 1000.0f, false}, {25.0f, 50.0f, false},
        {25.0f, 50.5f, true},     {25.0f, 49999.0f, true}, {25.0f, 50000.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutroProps::InDropRange(c.speed, c.distanceSq), c.drops) << c.speed << " at " << c.distanceSq;
    }
}

using OutroCrates = soundtest::SoundFixture;

TEST_F(OutroCrates, ABombCrateGoesOffWithTheExplosionAndBouncesWithTheBounce) {
    // The bank the duel streams, with the power-up truck's two crate samples.
    soundtest::Record bounce;
    bounce.name = "CrateBounce";
    bounce.length = 882;
    // The copy keeps the length of 882, and its offset of 882 places it right behind the first
    // sample.
    soundtest::Record boom = bounce;
    boom.name = "CrateExplode";
    boom.offset = 882;
    Write(OutroProps::kSounds, {bounce, boom}, soundtest::Pcm(882));
    SampleArchive* sounds = Load(OutroProps::kSounds);
    ASSERT_NE(sounds, nullptr);
    ASSERT_EQ(sounds->GetState(), SoundArchive::STATE_READY);
    {
        // The inner block destroys the crate before the bank is released, since its sounds refer
        // to samples in that bank.
        std::unique_ptr<GSBombCratePickup> crate(OutroProps::MakeBombCrate(nullptr, sounds));
        ASSERT_TRUE(crate->m_PickupSoundValid) << "the crate sounds when it goes off";
        EXPECT_STREQ(crate->GetPickupSound().GetSample()->name, "CrateExplode");
        ASSERT_TRUE(crate->m_ImpactSoundValid);
        EXPECT_STREQ(crate->GetImpactSound().GetSample()->name, "CrateBounce") << "a bounce is no explosion";
    }
    SampleArchive::Release(&sounds);
}

TEST_F(OutroMission, ALostDuelPlaysNoStoryAndLeavesTheCharacterUnfinished) {
    // These block counters are globals, so a count left by an earlier test would carry over into
    // this duel.
    g_BlockPause = g_BlockForceFeedback = g_BlockCameraChange = 0;
    ASSERT_EQ(world.ReadDemo(), 0);
    world.profile().StartCareer(800);
    // A reference into the profile, so the values below are in place there before the mission is
    // spawned.
    MissionLaunch& launch = world.profile().m_LaunchInfo.m_Mission;
    launch.code = 41;
    launch.missionGame = 1;
    launch.outsideCareer = 1;
    // Declared before the root, so the trucks outlive it and any mission still under it if an
    // assertion ends the test early.
    VehicleMover player(2), rival(2);
    Root root;
    root.Tick();
    auto* outro = new TestOutro;
    outro->player = &player;
    outro->rival = &rival;
    root.SpawnState(outro, false, false);
    int ticks = 0;
    // The bound turns a stage that never finishes into a failed assertion instead of a hang; 20000
    // steps of a sixtieth are about 333 seconds.
    for (; ticks < 20000 && outro->GetStage() != GSStagedState::PLAY; ++ticks) root.Tick();
    ASSERT_EQ(outro->GetStage(), GSStagedState::PLAY);
    // The defeat is set only once play has begun, so it is the duel's own rule that ends it.
    player.m_Health = 0.0f;
    std::vector<int32_t> steps;
    for (ticks = 0; ticks < 20000 && root.GetChild() != nullptr; ++ticks) {
        root.Tick();
        // The child is compared first because the tick may just have ended the mission, and then
        // its pointer must not be followed. A step is recorded only when it differs from the last,
        // so one lasting many ticks appears once.
        if (root.GetChild() == outro && (steps.empty() || steps.back() != outro->GetOutroStep())) {
            steps.push_back(outro->GetOutroStep());
        }
    }
    EXPECT_EQ(root.GetChild(), nullptr);
    const std::vector<int32_t> expected = {GSOutroMission::OUTRO_RESULT, GSOutroMission::OUTRO_CLEAR,
                                           GSOutroMission::OUTRO_FADE};
    EXPECT_EQ(steps, expected) << "a lost duel goes from the props' release to the fade, without the story";
    EXPECT_EQ(world.profile().m_CharacterFinished[0], 0);
    EXPECT_EQ(world.profile().m_CareerFinished, 0);
    // Forced blocks belong to Land and not to the mission, so any left set would outlast the duel.
    for (int32_t entry = 0; entry < 6; ++entry) EXPECT_EQ(Land::GetForcedBlock(entry), Land::FORCED_NONE);
    root.Shutdown();
}

} // namespace

} // namespace outro_mission_test
