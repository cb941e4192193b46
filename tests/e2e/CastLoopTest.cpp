// The encounters' characters from the demo data, in the played game: a state under the
// top state sets the game world up and asks a mover manager for cast members exactly as
// the character loading does (each row's file, its mini flag's animation archive, one
// instance, its scripts swappable), while the top states step the manager banks:
//  - the alien (cast number 34, "ALIEN_c.chr") comes in as the "ALIEN" class;
//  - the biker gang's rider (number 46, "BIKER_c.chr" with "BIKER_c_ANM") comes in as
//    the "BIKERCHARACTER" class, numbered 291, with every move node his class names, his
//    root bone "Bip01" and his left foot "Bip01 L Foot" under it; his riding script
//    "biker_riding.csa" with "Biker_Anim_Arc" is then swapped in over his type, and he
//    comes back enabled with his network whole;
//  - the demo bike ("demobike.veh") has its rider's seat "Bikerpos" in its model.

#include "GameLoop.h"
#include "LevelRun.h"

#include "actors/characters/GSBikerCharacter.h"
#include "actors/characters/GSSmallMovers.h"
#include "actors/vehicles/GSBiker.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/CharacterTable.h"
#include "scene/T_NODE.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "world/World.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"
#include "world/managers/MoverTypeDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace cast_loop_test {

namespace {

constexpr int32_t kAlien = 34;
constexpr int32_t kRider = 46;
constexpr int32_t kRiderId = 291;

struct CastSeen {
    int32_t alienType = -1, riderType = -1;
    bool alienIsAlien = false;
    bool riderIsRider = false;
    int32_t riderId = -1;
    bool riderNetwork = false;
    bool riderBone = false;
    float footBelowBone = -1.0f;
    bool swapAsked = false, swapped = false, networkAfterSwap = false;
    bool bikeSeat = false;
    int steps = 0;
    bool done = false;
};

class CastState : public States::BaseState {
public:
    explicit CastState(CastSeen* seen) : m_Seen(seen) { SetName("CastLoad"); }

    int32_t Update() override {
        ++m_Seen->steps;
        if (m_Manager == nullptr) {
            Start();
            return -1;
        }
        Mover* alien = Find(m_Seen->alienType);
        auto* rider = ObjectCast<GSBikerCharacter>(Find(m_Seen->riderType));
        if (!m_Seen->swapAsked && alien != nullptr && rider != nullptr) {
            m_Seen->alienIsAlien = ObjectCast<GSAlien>(alien) != nullptr;
            m_Seen->riderIsRider = true;
            m_Seen->riderId = rider->m_Id;
            m_Seen->riderNetwork = rider->HasNetwork();
            // His root bone as his moves find it on first use.
            if (rider->m_RootBone == nullptr && rider->m_Instance != nullptr) {
                rider->m_RootBone = rider->m_Instance->FindChild("Bip01");
            }
            m_Seen->riderBone = rider->m_RootBone != nullptr;
            if (rider->m_RootBone != nullptr) {
                Vec3 bone{0, 0, 0}, foot{0, 1e6f, 0};
                rider->m_RootBone->GetWorldPosition(&bone);
                rider->GetLeftFootPosition(&foot);
                m_Seen->footBelowBone = bone.y - foot.y;
            }
            m_Seen->swapAsked = rider->SetAnimation("biker_riding.csa", "Biker_Anim_Arc", nullptr, nullptr, true);
        } else if (m_Seen->swapAsked && !m_Seen->swapped && rider != nullptr && rider->IsEnabled() &&
                   !rider->IsLocked()) {
            m_Seen->swapped = true;
            m_Seen->networkAfterSwap = rider->HasNetwork();
            Finish();
        } else if (m_Seen->steps > 600) {
            Finish();
        }
        return -1;
    }

private:
    static Mover* Find(int32_t type) { return type >= 0 ? g_World.FindMoverByType(type) : nullptr; }

    // As the character loading adds a cast member.
    static int32_t AddCast(MoverMgr* manager, int32_t character) {
        const CharacterTableRow* row = GetCharacterRow(character);
        MoverTypeDesc desc(row->file, nullptr, nullptr, nullptr, 0, 0, 0, row->animation != nullptr ? 1 : 0,
                           row->animation, 0, 0, 1, nullptr, nullptr, 0, 1);
        return ManagerBanks::AddMoverType(manager, desc, false);
    }

    void Start() {
        levelrun::SetUpLevel();
        MoverMgrDesc cast;
        cast.SetName("CAST_MANAGER");
        cast.typeSlotCount = 2;
        m_Manager = ManagerBanks::CreateNewManager(cast);
        m_Seen->alienType = AddCast(m_Manager, kAlien);
        m_Seen->riderType = AddCast(m_Manager, kRider);
        if (GSBiker* bike = levelrun::MakeVehicle<GSBiker>("demobike.veh")) {
            m_Seen->bikeSeat = bike->m_Instance != nullptr && bike->m_Instance->FindChild("Bikerpos") != nullptr;
        }
    }

    void Finish() {
        m_Seen->done = true;
        g_QuitFlag = 1;
    }

    CastSeen* m_Seen;
    MoverMgr* m_Manager = nullptr;
};

struct CastLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull);
        lastFrame = 900;
    }
};

} // namespace

TEST_F(CastLoop, TheAlienAndTheBikerRiderLoadFromTheDemoCastAndTheRidersScriptSwapsIn) {
    CastSeen seen;
    bool spawned = false;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new CastState(&seen), false, false);
            spawned = true;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.done) << log.text();
    ASSERT_GE(seen.alienType, 0);
    ASSERT_GE(seen.riderType, 0);
    EXPECT_TRUE(seen.alienIsAlien) << "ALIEN_c.chr makes the ALIEN class";
    ASSERT_TRUE(seen.riderIsRider) << log.text();
    EXPECT_EQ(seen.riderId, kRiderId);
    EXPECT_TRUE(seen.riderNetwork) << "nodes 500 to 507";
    EXPECT_TRUE(seen.riderBone);
    // The foot stands 1 under the root bone in the figure (give or take his seated pose).
    EXPECT_NEAR(seen.footBelowBone, 1.0f, 0.25f);
    EXPECT_TRUE(seen.swapAsked);
    EXPECT_TRUE(seen.swapped) << log.text();
    EXPECT_TRUE(seen.networkAfterSwap);
    EXPECT_TRUE(seen.bikeSeat) << "Bikerpos";
}

} // namespace cast_loop_test
