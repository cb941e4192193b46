// The biker rider over a hand-written move network: seated on his bike he leans with its
// steering at most 0.5 a step; in the attack phase, alone, he stands up, leaps onto the
// trailer (the bike let go), rides, sways and falls with his messages (silent before
// his ride is past time 200); the stand-up played backward when the bike falls back;
// his left foot.

#include "CharacterFixture.h"
#include "Headless.h"
#include "actors/characters/GSBikerCharacter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace biker_character_test {

namespace {

class Gang : public BikerOwner {
public:
    void StartAttack() override { ++attacks; }
    void ResetChase() override { ++resets; }
    bool AnyRiderActive() const override { return busy; }
    int32_t GetChasePhase() const override { return phase; }
    int attacks = 0, resets = 0;
    bool busy = false;
    int32_t phase = 1;
};

class Rider : public GSBikerCharacter {
public:
    bool BikeReadyForLeap() override { return inPlace; }
    bool inPlace = true;
};

const std::vector<std::pair<int32_t, int32_t>> kLinks = {{500, 501}, {501, 502}, {501, 500}, {502, 503},
                                                         {503, 504}, {503, 505}, {503, 506}, {503, 507},
                                                         {506, 503}, {507, 503}};

struct Biker : CharacterFixture {
    void SetUp() override {
        CharacterFixture::SetUp();
        bike = Boxed(200.0f);
        bikeScene = std::make_unique<PinNode>("BIKE", bike, Vec3{0, 0, 0});
        bikeScene->Add("Bikerpos", Vec3{0.0f, 1.2f, 0.0f});
        bike->m_Instance = bikeScene.get();
        bike->SetPosition(Vec3{5.0f, 0.0f, 0.0f});
        rider = new Rider;
        ASSERT_TRUE(world.AddMover(rider));
        Figure(rider, Network(8, kLinks), 8);
        Anim(500)->length = 10.0f;
        Anim(500)->time = 5.0f;
        // Seated by the gang: reset, in use, on his bike.
        rider->Reset();
        rider->m_InUse = 1;
        rider->SetRiddenVehicle(bike);
        rider->SetOwner(&gang);
    }
    void TearDown() override {
        bike->m_Instance = nullptr;
        CharacterFixture::TearDown();
    }
    VehicleMover* bike = nullptr;
    std::unique_ptr<PinNode> bikeScene;
    Rider* rider = nullptr;
    Gang gang;
};

TEST_F(Biker, SeatedHeLeansWithTheSteeringAtMostHalfAUnitAStep) {
    Step(rider);
    Step(rider);
    // On the bike's ride node, no lift.
    EXPECT_NEAR(rider->GetPosition().x, 5.0f, 1e-4f);
    EXPECT_NEAR(rider->GetPosition().y, 0.2f, 1e-4f);
    EXPECT_EQ(Anim(500)->mode, ANIM_STOPPED) << "the seated animation is a held pose";
    struct Case {
        float steer;
        float target; // length 10: 5 - 5 x steer
    } cases[] = {{0.0f, 5.0f}, {1.0f, 0.0f}, {-1.0f, 10.0f}, {3.0f, 0.0f}};
    for (const Case& c : cases) {
        bike->m_Steer = c.steer;
        for (int i = 0; i < 30; ++i) {
            const float before = Anim(500)->time;
            Step(rider);
            EXPECT_LE(std::fabs(Anim(500)->time - before), 0.5f + 1e-6f);
        }
        EXPECT_FLOAT_EQ(Anim(500)->time, c.target) << c.steer;
    }
    EXPECT_EQ(Current(rider), 500) << "no attack outside the attack phase";
}

TEST_F(Biker, AloneInTheAttackHeLeapsRidesSwaysAndFallsWithHisMessages) {
    RecordingState* state = Listener("GSBikerState");
    gang.phase = BikerOwner::PHASE_ATTACK;
    gang.busy = true;
    Step(rider);
    EXPECT_EQ(Current(rider), 500) << "another rider is busy";
    gang.busy = false;
    Step(rider);
    EXPECT_EQ(rider->GetPose(), GSHijacker::POSE_LEAVE_BIKE);
    EXPECT_EQ(Current(rider), 501);
    Step(rider);
    Step(rider);
    EXPECT_EQ(Anim(501)->mode, ANIM_FORWARD_ONCE);
    Anim(501)->playing = false;
    Step(rider);
    EXPECT_EQ(gang.attacks, 1);
    EXPECT_EQ(rider->m_OnOwnVehicle, 0);
    EXPECT_EQ(Current(rider), 502);
    Step(rider);
    Step(rider); // the leap plays from the bike
    Anim(502)->time = 0.0f;
    Step(rider);
    EXPECT_NEAR(rider->GetPosition().x, 5.0f, 1e-4f) << "progress 0: on the bike";
    Anim(502)->playing = false;
    Step(rider);
    // Landed: the bike runs out riderless, he rides the trailer.
    EXPECT_EQ(bike->m_ControlMode, 11);
    EXPECT_EQ(bike->m_Throttle, 0.0f);
    EXPECT_EQ(bike->m_Brake, 0.5f);
    EXPECT_EQ(rider->GetRiddenVehicle(), trailer);
    Step(rider);
    Step(rider);
    ASSERT_EQ(Current(rider), 503);
    // Before time 200 a fall request is silent and not taken.
    Anim(503)->time = 100.0f;
    rider->SetBehaviour(0);
    Step(rider);
    Step(rider);
    EXPECT_EQ(Current(rider), 503);
    Deliver();
    EXPECT_TRUE(state->texts.empty());
    // Past 200: a sway to the first side and back.
    Anim(503)->time = 250.0f;
    rider->SetStep(0);
    Step(rider);
    EXPECT_EQ(Current(rider), 506);
    Step(rider);
    Step(rider);
    Anim(506)->playing = false;
    Step(rider);
    Step(rider);
    EXPECT_EQ(Current(rider), 503);
    // A fall to the second side.
    rider->SetBehaviour(1);
    Step(rider);
    EXPECT_EQ(Current(rider), 505);
    Step(rider);
    Anim(505)->playing = false;
    GameClock::SetTimeSeconds(g_GameTimeSeconds + 2.0f);
    Step(rider);
    EXPECT_EQ(gang.resets, 1);
    EXPECT_FALSE(rider->IsEnabled());
    EXPECT_EQ(rider->m_InUse, 0);
    EXPECT_EQ(rider->m_OnOwnVehicle, 1);
    Deliver();
    EXPECT_EQ(state->texts, (std::vector<std::string>{"BIKER:SWAYINGSTART", "BIKER:SWAYINGEND", "BIKER:FALLINGSTART",
                                                      "BIKER:FALLINGEND"}));
}

TEST_F(Biker, WhenTheBikeFallsBackWhileHeStandsUpHeSitsBackDown) {
    gang.phase = BikerOwner::PHASE_ATTACK;
    Step(rider);
    ASSERT_EQ(Current(rider), 501);
    Step(rider);
    rider->inPlace = false;
    Step(rider);
    EXPECT_EQ(Anim(501)->mode, ANIM_BACKWARD_ONCE);
    EXPECT_EQ(rider->m_Direction, -1);
    Anim(501)->playing = false;
    rider->inPlace = true;
    Step(rider);
    EXPECT_EQ(rider->GetPose(), GSHijacker::POSE_IDLE);
    EXPECT_EQ(rider->m_Direction, 1);
    EXPECT_EQ(Current(rider), 500);
    EXPECT_EQ(gang.attacks, 0);
}

TEST_F(Biker, HisLeftFootIsFoundUnderHisRootBoneOnceThatIsKnown) {
    Vec3 foot{9, 9, 9};
    rider->GetLeftFootPosition(&foot);
    EXPECT_EQ(foot, (Vec3{9, 9, 9})) << "root bone not looked up yet";
    Step(rider);
    Step(rider);
    rider->GetLeftFootPosition(&foot);
    const Vec3 at = rider->GetPosition();
    EXPECT_NEAR(foot.x, at.x - 0.2f, 1e-4f);
    EXPECT_NEAR(foot.y, at.y - 0.9f, 1e-4f);
}

} // namespace

} // namespace biker_character_test
