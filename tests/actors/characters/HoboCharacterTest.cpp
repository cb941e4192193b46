// The hobo over a hand-written move network: the boarding limits, the jump's blend, the
// ride glued to the trailer's ride node (lifted 0.3), requests that last one update, the
// danger sway and the way back, the balance and its falls, the fall's messages and the
// two endings, and the hobo that has no trailer or an incomplete network.

#include "CharacterFixture.h"
#include "Headless.h"
#include "actors/characters/GSFallTrigger.h"
#include "actors/characters/GSHoboCharacter.h"
#include "core/RandNum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hobo_character_test {

namespace {

class Owner : public HoboOwner {
public:
    void StartEncounter() override { ++starts; }
    void EndEncounter(bool completed) override { ends.push_back(completed); }
    int starts = 0;
    std::vector<bool> ends;
};

const std::vector<std::pair<int32_t, int32_t>> kLinks = {{500, 501}, {501, 502}, {502, 503}, {502, 504},
                                                         {502, 505}, {502, 506}, {505, 503}, {505, 502},
                                                         {506, 504}, {506, 502}};

bool NoSway(Vec3*) { return false; }
Vec3 g_Sway{0, 0, 0};
bool FixedSway(Vec3* out) {
    *out = g_Sway;
    return true;
}

void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

struct Hobo : CharacterFixture {
    void SetUp() override {
        CharacterFixture::SetUp();
        GSFallTrigger::SetSwaySource(&NoSway);
        hobo = new GSHoboCharacter;
        ASSERT_TRUE(world.AddMover(hobo));
        Figure(hobo, Network(7, kLinks), 7);
        hobo->Reset();
        hobo->SetPosition(Vec3{0.0f, 0.0f, -5.0f}); // 3.0 behind the trailer's back end
        hobo->SetOwner(&owner);
        trailer->m_Speed = 10.0f;
    }
    void TearDown() override {
        GSFallTrigger::SetSwaySource(nullptr);
        CharacterFixture::TearDown();
    }
    // From the roadside onto the trailer and into the ride (node 502 running).
    void Board() {
        Step(hobo); // boards: 500 -> 501
        Step(hobo); // 501 entered
        Step(hobo); // the jump plays
        Anim(501)->playing = false;
        Step(hobo); // landed: 501 -> 502
        Step(hobo); // 502 entered
        Step(hobo); // rides
        ASSERT_EQ(Current(hobo), 502);
    }
    Owner owner;
    GSHoboCharacter* hobo = nullptr;
};

TEST_F(Hobo, BoardsOnlyASlowTrailerFromCloseBehindAndNotDuringAChase) {
    struct Case {
        float speed;
        Vec3 at; // the hobo, in the trailer's axes (the trailer at the origin)
        bool chase;
        bool boards;
        const char* what;
    } cases[] = {
        {15.0f, {0.0f, 0.0f, -5.0f}, false, true, "exactly 15.0"},
        {15.01f, {0.0f, 0.0f, -5.0f}, false, false, "faster than 15.0"},
        {10.0f, {4.0f, 0.0f, -5.0f}, false, true, "exactly 4.0 to the side"},
        {10.0f, {-4.5f, 0.0f, -5.0f}, false, false, "4.5 to the side"},
        {10.0f, {0.0f, 0.0f, -7.5f}, false, true, "5.5 behind the back end"},
        {10.0f, {0.0f, 0.0f, -7.6f}, false, false, "5.6 behind"},
        {10.0f, {0.0f, 0.0f, -1.0f}, false, true, "1.0 in front of the back end"},
        {10.0f, {0.0f, 0.0f, -0.9f}, false, false, "1.1 in front"},
        {10.0f, {0.0f, 0.0f, -5.0f}, true, false, "a chase runs"},
    };
    for (const Case& c : cases) {
        trailer->m_Speed = c.speed;
        link.chase = c.chase;
        hobo->SetPosition(c.at);
        EXPECT_EQ(hobo->CanBoard(), c.boards) << c.what;
    }
    // A turned trailer: its axes count, not the world's.
    Matrix4 turned = Matrix4::Identity(); // a quarter turn: its z axis along world +x
    turned.m[0] = 0.0f;
    turned.m[2] = -1.0f;
    turned.m[8] = 1.0f;
    turned.m[10] = 0.0f;
    trailer->SetMatrix(turned);
    link.chase = false;
    trailer->m_Speed = 10.0f;
    hobo->SetPosition(Vec3{-5.0f, 0.0f, 0.0f});
    EXPECT_TRUE(hobo->CanBoard());
    hobo->SetPosition(Vec3{0.0f, 0.0f, -5.0f});
    EXPECT_FALSE(hobo->CanBoard());
}

TEST_F(Hobo, JumpsOnBlendingFromWhereHeStoodThenRidesOnTheRideNodeLiftedAndMovesWithTheTrailer) {
    Step(hobo);
    EXPECT_EQ(owner.starts, 1);
    EXPECT_EQ(Current(hobo), 501);
    Step(hobo);
    Anim(501)->time = 0.0f;
    Step(hobo); // progress 0
    Step(hobo);
    // At progress 0 he is where he stood, as he stood.
    ExpectNear(hobo->GetPosition(), Vec3{0.0f, 0.0f, -5.0f}, "start of the jump");
    Anim(501)->time = 150.0f; // half of 300
    Step(hobo);
    Step(hobo);
    // start + (ride node - start - bone) x 0.5 = (0,0,-5) + ((0,1.5,-2) - (0,0,-5) - (0,1,0)) / 2
    ExpectNear(hobo->GetPosition(), Vec3{0.0f, 0.25f, -3.5f}, "half way");
    Anim(501)->playing = false;
    Step(hobo);
    EXPECT_EQ(hobo->GetRiddenVehicle(), trailer);
    EXPECT_EQ(hobo->GetPose(), GSHijacker::POSE_RIDE);
    Step(hobo);
    Step(hobo);
    ASSERT_EQ(Current(hobo), 502);
    Step(hobo);
    // The root bone on the ride node (0, 1.5, -2), the figure 1.0 below its bone, 0.3 up.
    ExpectNear(hobo->GetPosition(), Vec3{0.0f, 0.8f, -2.0f}, "riding");
    trailer->SetPosition(Vec3{10.0f, 0.0f, 3.0f});
    Step(hobo);
    ExpectNear(hobo->GetPosition(), Vec3{10.0f, 0.8f, 1.0f}, "carried along");
}

TEST_F(Hobo, ARequestLastsOneUpdateAndAFallAskedBeforeTime200IsHeardButNotTaken) {
    RecordingState* state = Listener("GSHoboState");
    Board();
    Anim(502)->time = 150.0f;
    hobo->SetBehaviour(0);
    Step(hobo);
    EXPECT_EQ(hobo->GetBehaviour(), -1) << "cleared at the end of the update";
    EXPECT_EQ(hobo->GetPose(), GSHijacker::POSE_RIDE);
    Step(hobo);
    EXPECT_EQ(Current(hobo), 502);
    Deliver();
    EXPECT_EQ(state->texts, (std::vector<std::string>{"HOBO:FALLINGSTART"}));
    // A step request likewise.
    hobo->SetStep(1);
    Step(hobo);
    EXPECT_EQ(hobo->GetStep(), -1);
    EXPECT_EQ(Current(hobo), 502);
}

TEST_F(Hobo, TheDangerTimerSwaysHimAndHeReturnsToHisRide) {
    Board();
    Anim(502)->time = 250.0f;
    hobo->m_NextDangerTime = g_GameTimeSeconds + 1.0f;
    Step(hobo);
    EXPECT_EQ(Current(hobo), 502) << "not yet time";
    GameClock::SetTimeSeconds(g_GameTimeSeconds + 1.0f);
    Step(hobo);
    const int32_t sway = Current(hobo);
    EXPECT_TRUE(sway == 505 || sway == 506) << sway;
    EXPECT_EQ(link.tips, (std::vector<std::string>{"HoboDanger"}));
    EXPECT_GE(hobo->m_NextDangerTime, g_GameTimeSeconds + 5.0f);
    EXPECT_LT(hobo->m_NextDangerTime, g_GameTimeSeconds + 8.0f);
    // Even odds: exactly 50 is the second side.
    EXPECT_EQ(GSHoboCharacter::DangerSide(0.0f), 0);
    EXPECT_EQ(GSHoboCharacter::DangerSide(49.99f), 0);
    EXPECT_EQ(GSHoboCharacter::DangerSide(50.0f), 1);
    EXPECT_EQ(GSHoboCharacter::DangerSide(99.99f), 1);
    Step(hobo);
    Step(hobo);
    Anim(sway)->playing = false;
    Step(hobo);
    EXPECT_EQ(hobo->GetPose(), GSHijacker::POSE_RIDE);
    Step(hobo);
    EXPECT_EQ(Current(hobo), 502);
}

TEST_F(Hobo, TheBalanceDriftsFromZeroToTheNegativeSideAndIsPulledBackNeverAcross) {
    GameClock::SetStepTime(0.1f);
    GSFallTrigger& meter = hobo->m_Balance;
    meter.UpdateBalance();
    EXPECT_FLOAT_EQ(hobo->GetBalance(), -2.5f) << "0 counts as negative";
    meter.UpdateBalance();
    EXPECT_FLOAT_EQ(hobo->GetBalance(), -5.0f);
    GSFallTrigger::SetSwaySource(&FixedSway);
    struct Case {
        float from, sway, to;
    } cases[] = {
        {-50.0f, -20.0f, -32.5f}, // -52.5 after the drift, pulled back by 20
        {-50.0f, 20.0f, -52.5f},  // pushed further out: refused
        {-50.0f, -1000.0f, -52.5f}, // across zero: refused
        {40.0f, 20.0f, 22.5f},
    };
    for (const Case& c : cases) {
        meter.energy = c.from;
        g_Sway = Vec3{0.0f, c.sway, 0.0f};
        meter.UpdateBalance();
        EXPECT_FLOAT_EQ(hobo->GetBalance(), c.to) << c.from << " " << c.sway;
    }
    // The check: at 100 or more the first side, at -100 or less the second.
    struct Check {
        float balance;
        int32_t behaviour;
    } checks[] = {{100.0f, 0}, {99.9f, -1}, {-100.0f, 1}, {-99.9f, -1}};
    for (const Check& c : checks) {
        hobo->ClearRequests();
        meter.energy = c.balance;
        hobo->CheckBalance();
        EXPECT_EQ(hobo->GetBehaviour(), c.behaviour) << c.balance;
    }
}

TEST_F(Hobo, ALostBalanceThrowsHimOffWithBothMessagesAndEndsTheEncounter) {
    RecordingState* state = Listener("GSHoboState");
    Board();
    Anim(502)->time = 250.0f;
    hobo->m_NextDangerTime = 1e9f;
    trailer->m_Speed = 10.0f;
    hobo->m_Balance.energy = -100.0f;
    Step(hobo);
    EXPECT_EQ(hobo->GetPose(), GSHijacker::POSE_FALL_SECOND);
    EXPECT_EQ(Current(hobo), 504);
    Step(hobo);
    Step(hobo); // falls while the animation plays: drifts back with the trailer's speed
    EXPECT_NEAR(hobo->m_Drift.z, 0.02f * 10.0f * 0.1f, 1e-6f);
    Anim(504)->playing = false;
    Step(hobo); // stopped, not yet 2 s: slides sideways (second side), down and back
    EXPECT_NEAR(hobo->m_Drift.x, -0.05f, 1e-6f);
    EXPECT_NEAR(hobo->m_Drift.y, 0.1f, 1e-6f);
    EXPECT_TRUE(owner.ends.empty());
    GameClock::SetTimeSeconds(g_GameTimeSeconds + 2.0f);
    Step(hobo);
    EXPECT_EQ(owner.ends, (std::vector<bool>{false}));
    EXPECT_FALSE(hobo->IsEnabled());
    EXPECT_EQ(hobo->GetRiddenVehicle(), nullptr);
    Deliver();
    EXPECT_EQ(state->texts, (std::vector<std::string>{"HOBO:FALLINGSTART", "HOBO:FALLINGEND"}));
}

TEST_F(Hobo, ARideRunToItsEndEndsTheEncounterCompleted) {
    Board();
    Anim(502)->playing = false;
    Step(hobo);
    EXPECT_EQ(owner.ends, (std::vector<bool>{true}));
    EXPECT_FALSE(hobo->IsEnabled());
}

TEST_F(Hobo, WithoutATrailerOrWithAnIncompleteNetworkHeStaysWhereHeStands) {
    LogCapture log;
    link.trailer = nullptr;
    hobo->Reset();
    hobo->SetPosition(Vec3{3.0f, 0.0f, -5.0f});
    for (int i = 0; i < 5; ++i) Step(hobo);
    EXPECT_EQ(Current(hobo), 500);
    ExpectNear(hobo->GetPosition(), Vec3{3.0f, 0.0f, -5.0f}, "no trailer");
    // Made to jump all the same: nothing to jump onto, logged once.
    hobo->RequestStart();
    for (int i = 0; i < 6; ++i) Step(hobo);
    EXPECT_EQ(Current(hobo), 501);
    ExpectNear(hobo->GetPosition(), Vec3{3.0f, 0.0f, -5.0f}, "jump without a trailer");
    size_t first = log.text().find("no player trailer");
    ASSERT_NE(first, std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("no player trailer", first + 1), std::string::npos) << "once";

    // A network without node 506: idle, logged.
    log.clear();
    auto* other = new GSHoboCharacter;
    ASSERT_TRUE(world.AddMover(other));
    link.trailer = trailer;
    Figure(other, Network(6, {{500, 501}, {501, 502}}), 6);
    EXPECT_FALSE(other->HasNetwork());
    EXPECT_TRUE(log.contains("no move node 506")) << log.text();
    other->Reset();
    other->SetPosition(Vec3{0.0f, 0.0f, -5.0f});
    other->SetOwner(&owner);
    for (int i = 0; i < 3; ++i) Step(other);
    EXPECT_EQ(Current(other), 500);
    EXPECT_EQ(owner.starts, 0);
}

} // namespace

} // namespace hobo_character_test
