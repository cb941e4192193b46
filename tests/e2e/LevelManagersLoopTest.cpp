// The mover managers, explosions, damage and point sounds in the level run: a test state
// under the top state sets the game world up, makes the regional manager "TRAFFIC"
// (whose groups "track.ls" gives), loads the demo level as the in-game state does and
// runs the in-game update's order each step with a focus mover in land block 0, while
// the top states step the manager banks. It creates "LOCAL_MANAGER", adds the crate
// family for three crates and finds them in the world; sets off an explosion beside
// them and one at a crate's origin; hits a crate's sign hard; walks the focus up to the
// pond's birdsong and wind chimes and away again; switches the traffic's group; and
// releases the crates.

#include "GameLoop.h"
#include "LevelRun.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "scene/SoundNode.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "sound/pc/Sound3dSlot.h"
#include "states/BaseState.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/damage/Damage2.h"
#include "world/damage/Damage2Bit.h"
#include "world/damage/Explosion.h"
#include "world/damage/PointSound.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/managers/ManagerBanks.h"
#include "world/movers/Mover.h"

#include <gtest/gtest.h>

#include <cstring>

namespace level_managers_loop_test {

namespace {

struct Seen {
    bool loaded = false;
    int32_t typeId = -1;
    int stepsToCrates = -1;
    int crates = 0;
    bool cratesDisabled = false;
    bool pushedOutward[3] = {false, false, false};
    float healthBeforeBlast[3] = {0, 0, 0};
    float healthAfterBlast[3] = {0, 0, 0};
    float healthAfterCentreBlast[3] = {0, 0, 0};
    int swapAfterSmallHit = -1, swapAfterBigHit = -1;
    bool pointSoundVoiceNear = false;
    int32_t pointSoundVolume = -1;
    bool pointSoundStartedFar = true;
    int32_t chimesNear = -1, chimesFar = -1;
    bool nearAdded = false, farAdded = false, settledAfterSwitch = false, crateEntryGone = false;
    bool released = false;
    int cratesAfterRelease = -1;
    bool done = false;
};

Vec3 Sub(const Vec3& a, const Vec3& b) { return a - b; }

class ManagersState : public States::BaseState {
public:
    explicit ManagersState(Seen* seen) : m_Seen(seen) { SetName("LevelManagers"); }

    int32_t Update() override {
        if (m_Step == 0) SetUp();
        if (!m_Seen->loaded) {
            if (LoadStep()) {
                m_Seen->loaded = true;
                Start();
            }
            return -1;
        }
        ++m_Step;
        m_Focus->SetPosition(m_FocusAt);
        InGameStep();
        Observe();
        return -1;
    }

private:
    void SetUp() {
        levelrun::SetUpLevel();
        MoverMgrDesc traffic;
        traffic.SetName("TRAFFIC");
        traffic.typeSlotCount = 2;
        traffic.groupCount = 2;
        traffic.entryCount = 2;
        m_Traffic = ManagerBanks::CreateNewRegionalManager(traffic);
        m_Focus = new Mover;
        g_World.AddMover(m_Focus);
        m_Focus->SetName("FOCUS");
        m_Focus->SetPosition(m_FocusAt);
        Land::SetFocusMover(m_Focus, 0);
        m_Step = 1;
    }

    bool LoadStep() { return levelrun::LoadStep(&m_Load); }

    // The manager and the crate family (private archives, three instances), and the
    // traffic's near group.
    void Start() {
        MoverMgrDesc local;
        local.SetName("LOCAL_MANAGER");
        local.typeSlotCount = 4;
        m_Local = ManagerBanks::CreateNewManager(local);
        MoverTypeDesc crate("CRATE.MVR", nullptr, nullptr, nullptr, 0, 0, 1, 0, nullptr, 1, 0, 3);
        m_Seen->typeId = ManagerBanks::AddMoverType(m_Local, crate, false);
        ManagerBanks::SetRegionGroup(m_Traffic, 0, 0);
        m_Phase = 1;
        m_PhaseStep = m_Step;
    }

    void InGameStep() { levelrun::InGameStep(); }

    int32_t Crates(Mover** out) { return g_World.FindMoversByType(m_Seen->typeId, out, 3); }

    void Next() {
        ++m_Phase;
        m_PhaseStep = m_Step;
    }
    int Since() const { return m_Step - m_PhaseStep; }

    void Observe() {
        Mover* crates[3] = {};
        const Vec3 blast{64, 0.5f, 101.5f};
        switch (m_Phase) {
        case 1: // the crates come in; they are set down once block 0's ground is in (it
                // streams in on the loader's thread, however slow a busy machine makes it)
            if (Crates(crates) == 3 && Land::GetBlockRecord(0)->m_Activated) {
                m_Seen->stepsToCrates = Since();
                m_Seen->crates = 3;
                m_Seen->cratesDisabled = !crates[0]->IsEnabled() && !crates[1]->IsEnabled() && !crates[2]->IsEnabled();
                const Vec3 at[3] = {{60, 0.5f, 100}, {68, 0.5f, 100}, {64, 0.5f, 106}};
                for (int i = 0; i < 3; ++i) {
                    crates[i]->Enable();
                    crates[i]->SetPosition(at[i]);
                    m_Start[i] = at[i];
                }
                Next();
            } else if (Since() > 1500) {
                Next();
            }
            break;
        case 2: // an explosion beside them
            if (Since() == 2) {
                // (Setting them on the ground may already have cost them a little.)
                Crates(crates);
                for (int i = 0; i < 3; ++i) m_Seen->healthBeforeBlast[i] = crates[i]->m_Health;
                ExplosionDesc d;
                d.position = blast;
                d.power = 40.0f;
                d.strength = 1.0f;
                d.range = 100;
                Explosion::Create(&g_World, d);
            }
            if (Since() == 40) {
                Crates(crates);
                for (int i = 0; i < 3; ++i) {
                    const Vec3 away = Sub(m_Start[i], blast).Normalised();
                    m_Seen->pushedOutward[i] = Sub(crates[i]->GetPosition(), m_Start[i]).Dot(away) > 0.1f;
                    m_Seen->healthAfterBlast[i] = crates[i]->m_Health;
                }
                // One at the first crate's origin.
                ExplosionDesc d;
                d.position = crates[0]->GetPosition();
                d.power = 1.0f;
                d.strength = 1.0f;
                d.range = 100;
                Explosion::Create(&g_World, d);
            }
            if (Since() == 42) {
                Crates(crates);
                for (int i = 0; i < 3; ++i) m_Seen->healthAfterCentreBlast[i] = crates[i]->m_Health;
                Next();
            }
            break;
        case 3: { // the sign of the second crate, hit lightly and then hard
            Crates(crates);
            Damage2Bit* sign = nullptr;
            Damage2* model = crates[1]->m_DamageModel;
            for (int32_t i = 0; model && i < model->GetBitCount(); ++i) {
                if (model->GetBit(i)->m_SwapNode) sign = model->GetBit(i);
            }
            if (sign) {
                crates[1]->TakeDamage(nullptr, nullptr, 50.0f, Vec3{0, 0, 0.5f});
                m_Seen->swapAfterSmallHit = sign->m_SwapLevel;
                crates[1]->TakeDamage(nullptr, nullptr, 2000.0f, Vec3{0, 0, 0.5f});
                m_Seen->swapAfterBigHit = sign->m_SwapLevel;
            }
            m_FocusAt = Vec3{220, 0, 215};
            Next();
            break;
        }
        case 4: // near the pond: the birds and the chimes sound
            if (Since() == 20) {
                ObserveSounds(true);
                m_FocusAt = Vec3{220, 0, 250};
            }
            if (Since() == 40) {
                ObserveSounds(false);
                m_FocusAt = Vec3{64, 0, 128};
                ManagerBanks::SetRegionGroup(m_Traffic, 1, 0);
                Next();
            }
            break;
        case 5: { // the traffic settles on its far group
            RegionalEntry* crate = m_Traffic->GetEntry(m_Traffic->FindEntry(1));
            RegionalEntry* ball = m_Traffic->GetEntry(m_Traffic->FindEntry(2));
            if (ball->Has(RegionalEntry::ADDED) && !crate->Has(RegionalEntry::ADDED) && m_Traffic->IsSettled()) {
                m_Seen->farAdded = true;
                m_Seen->crateEntryGone = true;
                m_Seen->settledAfterSwitch = true;
                ManagerBanks::ReleaseById(m_Seen->typeId, false, true);
                Next();
            } else if (Since() > 300) {
                Next();
            }
            break;
        }
        case 6: { // the crates and their archives go
            const int32_t id = m_Seen->typeId;
            const bool listed = IsArchiveListed("CRATE_GRA.ARC", id) || IsArchiveListed("CRATE_PHY.ARC", id) ||
                                IsArchiveListed("CRATE_SCR.ARC", id);
            if (!listed && m_Local->FindType(id) < 0) {
                m_Seen->released = true;
                m_Seen->cratesAfterRelease = Crates(crates);
                m_Seen->done = true;
            } else if (Since() > 300) {
                m_Seen->done = true;
            }
            break;
        }
        default: break;
        }
        if (m_Phase == 2 && !m_Seen->nearAdded) {
            RegionalEntry* crate = m_Traffic->GetEntry(m_Traffic->FindEntry(1));
            m_Seen->nearAdded = crate && crate->Has(RegionalEntry::ADDED);
        }
    }

    void ObserveSounds(bool near) {
        LandBlock* block = Land::GetBlockRecord(0);
        PointSound* birds = ObjectCast<PointSound>(block ? block->FindActionPoint(500, 2, false, -1) : nullptr);
        SoundNode* chimes = PointSound::GetListHead();
        Sound3dSlot* chimesVoice = chimes ? chimes->GetSound3d()->GetSlot() : nullptr;
        if (near) {
            Sound3dSlot* voice = birds ? birds->m_Samples[0].GetSlot() : nullptr;
            m_Seen->pointSoundVoiceNear = voice != nullptr;
            m_Seen->pointSoundVolume = voice ? voice->GetVolume() : -1;
            m_Seen->chimesNear = chimesVoice ? chimesVoice->GetVolume() : -1;
        } else {
            m_Seen->pointSoundStartedFar = birds == nullptr || birds->m_Started != 0;
            m_Seen->chimesFar = chimesVoice ? chimesVoice->GetVolume() : -1;
        }
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    int m_Phase = 0;
    int m_PhaseStep = 0;
    Vec3 m_FocusAt{64, 0, 128};
    Vec3 m_Start[3] = {};
    Mover* m_Focus = nullptr;
    MoverMgr* m_Local = nullptr;
    RegionalMoverMgr* m_Traffic = nullptr;
};

struct LevelManagersLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 1400;
    }
};

} // namespace

TEST_F(LevelManagersLoop, ManagersBringCratesInThatExplosionsPushAndDamageAndThePondSounds) {
    Seen seen;
    bool spawned = false;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new ManagersState(&seen), false, false);
            spawned = true;
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded) << log.text();
    EXPECT_FALSE(log.contains("WARNING TRAFFIC not found")) << "the traffic's groups were read";
    EXPECT_FALSE(log.contains("WARNING no pointsound numbered"));
    // The manager brought the three crates in (one instance a step once loaded), disabled.
    ASSERT_GE(seen.typeId, 0);
    ASSERT_EQ(seen.crates, 3) << log.text();
    EXPECT_GT(seen.stepsToCrates, 3);
    EXPECT_TRUE(seen.cratesDisabled);
    EXPECT_TRUE(seen.nearAdded) << "the traffic's near group took its crate";
    // The blast beside them pushed each outward and left their health; the one at the
    // first crate's origin lowered that crate's health alone.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(seen.pushedOutward[i]) << "crate " << i;
        EXPECT_GT(seen.healthBeforeBlast[i], 99.0f) << "crate " << i;
        // The blast itself deals nothing there; the slide it starts may scrape a little
        // (a contact's damage), far below the 2.64 that a blast at the origin deals.
        EXPECT_NEAR(seen.healthAfterBlast[i], seen.healthBeforeBlast[i], 0.1f) << "crate " << i;
    }
    // 0.66 x 100 damage at the origin: 2.64 health.
    EXPECT_NEAR(seen.healthAfterCentreBlast[0], seen.healthAfterBlast[0] - 2.64f, 0.05f);
    EXPECT_FLOAT_EQ(seen.healthAfterCentreBlast[1], seen.healthAfterBlast[1]);
    EXPECT_FLOAT_EQ(seen.healthAfterCentreBlast[2], seen.healthAfterBlast[2]);
    // The sign kept its look after a light hit and swapped to its broken level after a
    // hard one.
    EXPECT_EQ(seen.swapAfterSmallHit, 0);
    EXPECT_GT(seen.swapAfterBigHit, 0);
    // By the pond the birds took a voice at their full volume and the chimes played in
    // full; further off the birds stopped and the chimes faded.
    EXPECT_TRUE(seen.pointSoundVoiceNear);
    EXPECT_EQ(seen.pointSoundVolume, 16000);
    EXPECT_FALSE(seen.pointSoundStartedFar);
    EXPECT_EQ(seen.chimesNear, 16383);
    EXPECT_GT(seen.chimesFar, 0);
    EXPECT_LT(seen.chimesFar, seen.chimesNear / 4);
    // The traffic moved to its far group and settled; the released crates and their
    // archives are gone.
    EXPECT_TRUE(seen.settledAfterSwitch);
    EXPECT_TRUE(seen.farAdded);
    EXPECT_TRUE(seen.released);
    EXPECT_EQ(seen.cratesAfterRelease, 0);
    EXPECT_FALSE(g_World.IsInitialised());
}

} // namespace level_managers_loop_test
