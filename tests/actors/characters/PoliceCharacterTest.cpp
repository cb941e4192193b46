// The police officer over a hand-written move network: hanging under the helicopter's
// rope node, the drop's arc onto the trailer's "cop" node timed by his hanging
// animation, "HeliCopLanded" on every update once landed, the landing and riding moves,
// the officer who has no carrier or cop node, and his script scope.

#include "CharacterFixture.h"
#include "Headless.h"
#include "actors/characters/GSPoliceCharacter.h"
#include "actors/characters/GSPoliceHelicopter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace police_character_test {

namespace {

const std::vector<std::pair<int32_t, int32_t>> kLinks = {{500, 501}, {501, 502}, {502, 503}, {502, 504}};
const char* kScope = "POLICECHARACTER { LAND_INSTANCE copland }";

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

struct Officer : CharacterFixture {
    void SetUp() override {
        CharacterFixture::SetUp();
        trailerScene->Add("cop", Vec3{0.0f, 1.5f, -1.0f});
        heli = new GSPoliceHelicopter;
        ASSERT_TRUE(world.AddMover(heli));
        heli->SetPosition(Vec3{0.0f, 12.0f, -1.0f});
        heliScene = std::make_unique<PinNode>("HELI", heli, Vec3{0, 0, 0});
        heli->m_RopeNode = heliScene->Add("rope", Vec3{0.0f, -2.0f, 0.0f});
        cop = new GSPoliceCharacter;
        ASSERT_TRUE(world.AddMover(cop));
        Figure(cop, Network(5, kLinks), 5, kScope);
        cop->Reset();
        // The hanging animation lasts 1 s (300 units at 300 a second).
        Anim(500)->length = 300.0f;
        Anim(500)->speed = 300.0f;
        cop->AttachTo(trailer);
        cop->AttachToRope(heli);
    }
    void TearDown() override {
        heli->m_RopeNode = nullptr;
        CharacterFixture::TearDown();
    }
    // One step as the world runs it: the placement, then the update.
    void StepCop() {
        GameClock::SetTimeSeconds(g_GameTimeSeconds + g_StepTime);
        cop->SyncFromBody();
        cop->Update();
    }
    GSPoliceHelicopter* heli = nullptr;
    std::unique_ptr<PinNode> heliScene;
    GSPoliceCharacter* cop = nullptr;
};

TEST_F(Officer, HangsUnderTheRopeNodeAndTurnsWithTheHelicopter) {
    EXPECT_STREQ(cop->GetLandInstanceName(), "copland");
    Matrix4 turned = Matrix4::Identity();
    turned.m[0] = 0.0f;
    turned.m[2] = -1.0f;
    turned.m[8] = 1.0f;
    turned.m[10] = 0.0f;
    heli->SetMatrix(turned);
    heli->SetPosition(Vec3{5.0f, 12.0f, -1.0f});
    for (int i = 0; i < 5; ++i) StepCop();
    EXPECT_EQ(cop->GetMode(), GSPoliceCharacter::MODE_HANGING);
    EXPECT_EQ(Current(cop), 500);
    ExpectNear(cop->GetPosition(), Vec3{5.0f, 10.0f, -1.0f}, 1e-5f, "under the rope node");
    EXPECT_NEAR(cop->GetMatrix().m[8], 1.0f, 1e-6f) << "turned as the helicopter";
    EXPECT_EQ(Anim(500)->mode, ANIM_STOPPED) << "held while hanging";
}

TEST_F(Officer, DropsInAnArcPeakingAtAQuarterAboveHisStartAndLandsOnTheCopNode) {
    // The arc itself: 1.25 x the start height at t = 0.3, nothing left at t = 1.
    const Vec3 start{2.0f, 8.0f, -4.0f};
    const struct {
        float t;
        Vec3 offset;
    } arc[] = {{0.0f, {2.0f, 1.25f * std::cos(-0.3f * 2.243995f) * 8.0f, -4.0f}},
               {0.3f, {1.4f, 10.0f, -2.8f}},
               {0.5f, {1.0f, 1.25f * std::cos(0.2f * 2.243995f) * 8.0f, -2.0f}},
               {1.0f, {0.0f, 0.0f, 0.0f}}};
    for (const auto& c : arc) ExpectNear(GSPoliceCharacter::DropOffset(c.t, start), c.offset, 1e-4f, "arc");

    RecordingState* copState = Listener("GSCopState");
    StepCop();
    cop->StartDrop();
    StepCop();
    ASSERT_EQ(cop->GetMode(), GSPoliceCharacter::MODE_DROPPING);
    // Hanging at (0, 10, -1), the cop node at (0, 1.5, -1): 8.5 above it.
    float highest = 0.0f;
    int highestStep = -1;
    int steps = 0;
    while (!cop->IsLanded() && steps < 200) {
        StepCop();
        if (!cop->IsLanded() && cop->m_DropTarget.y > highest) {
            highest = cop->m_DropTarget.y;
            highestStep = steps;
        }
        ++steps;
    }
    EXPECT_EQ(steps, 50) << "the drop lasts the animation's 1 s";
    EXPECT_EQ(Anim(500)->mode, ANIM_FORWARD_ONCE) << "the hanging animation plays while he drops";
    EXPECT_NEAR(highest, 1.5f + 1.25f * 8.5f, 1e-3f);
    EXPECT_NEAR(highestStep * g_StepTime, 0.3f, g_StepTime);
    Deliver();
    EXPECT_TRUE(copState->texts.empty()) << "nothing until he has landed";
    // Landed: at the cop node, "HeliCopLanded" on every update.
    for (int i = 0; i < 3; ++i) {
        StepCop();
        Deliver();
    }
    EXPECT_EQ(cop->GetMode(), GSPoliceCharacter::MODE_LANDED);
    cop->SyncFromBody();
    ExpectNear(cop->GetPosition(), Vec3{0.0f, 1.5f, -1.0f}, 1e-5f, "on the cop node");
    EXPECT_EQ(std::count(copState->texts.begin(), copState->texts.end(), "HeliCopLanded"), 3);
    // The trailer drives on: he stays on its cop node.
    trailer->SetPosition(Vec3{0.0f, 0.0f, 20.0f});
    StepCop();
    cop->SyncFromBody();
    ExpectNear(cop->GetPosition(), Vec3{0.0f, 1.5f, 19.0f}, 1e-5f, "carried");
}

TEST_F(Officer, LandsThenRidesOnlyAsTheNetworksGuardsAllow) {
    StepCop();
    for (int i = 0; i < 5; ++i) StepCop();
    EXPECT_EQ(Current(cop), 500) << "not landed: the landing link is refused";
    cop->StartDrop();
    for (int i = 0; i < 60; ++i) StepCop();
    ASSERT_TRUE(cop->IsLanded());
    StepCop();
    EXPECT_EQ(Current(cop), 501);
    EXPECT_EQ(Anim(501)->mode, ANIM_FORWARD_ONCE);
    Anim(501)->length = 100.0f;
    Anim(501)->time = 50.0f;
    for (int i = 0; i < 3; ++i) StepCop();
    EXPECT_EQ(Current(cop), 501) << "the landing animation has not reached its end";
    Anim(501)->time = 100.0f;
    StepCop();
    StepCop();
    EXPECT_EQ(Current(cop), 502);
    EXPECT_EQ(cop->GetRiddenVehicle(), trailer);
    // The chase state makes him fall: first side on behaviour 0 once the ride is active.
    Anim(502)->time = 250.0f;
    StepCop();
    cop->SetBehaviour(0);
    StepCop();
    StepCop();
    EXPECT_EQ(Current(cop), 503);
}

TEST_F(Officer, WithoutACarrierOrCopNodeHeKeepsHanging) {
    LogCapture log;
    // No carrier at all.
    cop->AttachTo(nullptr);
    cop->StartDrop();
    for (int i = 0; i < 10; ++i) StepCop();
    EXPECT_EQ(cop->GetMode(), GSPoliceCharacter::MODE_HANGING);
    // A carrier without a cop node: logged, and he keeps hanging.
    VehicleMover* bare = Boxed(500.0f);
    cop->AttachTo(bare);
    EXPECT_TRUE(log.contains("no cop node"));
    for (int i = 0; i < 10; ++i) StepCop();
    EXPECT_EQ(cop->GetMode(), GSPoliceCharacter::MODE_HANGING);
    // No rope node or helicopter: he stays where he is.
    cop->AttachToRope(nullptr);
    cop->SetPosition(Vec3{7.0f, 3.0f, 2.0f});
    StepCop();
    ExpectNear(cop->GetPosition(), Vec3{7.0f, 3.0f, 2.0f}, 1e-6f, "no rope");
}

TEST_F(Officer, ReadsHisScopeLoggingWrongWordsAndKeepsAtMostThirtyOneCharacters) {
    const std::string name31(31, 'n');
    const std::string name40 = std::string(31, 'm') + "TOOLONG12";
    const struct {
        std::string scope;
        std::string name;
        const char* message;
    } cases[] = {
        {"POLICECHARACTER { LAND_INSTANCE copland }", "copland", nullptr},
        {"POLICECHARACTER { OTHER 5 LAND_INSTANCE x2 }", "x2", nullptr},
        {"POLICEMAN { LAND_INSTANCE here }", "here", "Expecting POLICECHARACTER in script"},
        {"POLICECHARACTER LAND_INSTANCE open }", "open", "Expecting OPENSCOPE in policeman script"},
        {"POLICECHARACTER { LAND_INSTANCE " + name31 + " }", name31, nullptr},
        {"POLICECHARACTER { LAND_INSTANCE " + name40 + " }", std::string(31, 'm'), "cut to"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        auto* other = new GSPoliceCharacter;
        ASSERT_TRUE(world.AddMover(other));
        Figure(other, Network(5, kLinks), 5, c.scope);
        EXPECT_EQ(other->GetLandInstanceName(), c.name) << c.scope;
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message)) << c.scope;
        } else {
            EXPECT_FALSE(log.contains("Expecting")) << c.scope;
        }
        EXPECT_TRUE(other->HasNetwork()) << c.scope;
    }
    // A missing scope at the end of the entry is logged and leaves the entry's "}".
    LogCapture log;
    auto* bare = new GSPoliceCharacter;
    ASSERT_TRUE(world.AddMover(bare));
    std::string text = "MOVER { } PATH-MOVER { } CHARACTER { } } AFTER";
    ScriptReader r;
    ASSERT_TRUE(r.OpenBuffer(text.data(), static_cast<int>(text.size()), "cop.chr"));
    r.NextToken();
    bare->ReadScript(r);
    EXPECT_TRUE(log.contains("Expecting POLICECHARACTER in script"));
    EXPECT_STREQ(r.NextToken(), "}");
    // The type: an officer is a hijacker and a character.
    EXPECT_EQ(GSPoliceCharacter::Cast(cop), cop);
    EXPECT_EQ(GSPoliceCharacter::Cast(heli), nullptr);
    EXPECT_NE(ObjectCast<GSHijacker>(cop), nullptr);
}

} // namespace

} // namespace police_character_test
