// The hobo in the world's own step order (placement when the world reads
// the movers back after the physics, the move network in the movers' update): a trailer
// rolling past at 4 m/s takes the hobo waiting at the roadside on board; he rides on its
// ride node as it rolls on, his balance runs out, he falls off with both messages and the
// encounter ends.

#include "CharacterFixture.h"
#include "Headless.h"
#include "actors/characters/GSFallTrigger.h"
#include "actors/characters/GSHoboCharacter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace roadside_encounter_test {

namespace {

class Owner : public HoboOwner {
public:
    void StartEncounter() override { startedAt = g_GameTimeSeconds; }
    void EndEncounter(bool completed) override {
        ended = true;
        rideCompleted = completed;
    }
    float startedAt = -1.0f;
    bool ended = false;
    bool rideCompleted = true;
};

bool NoSway(Vec3*) { return false; }

const std::vector<std::pair<int32_t, int32_t>> kLinks = {{500, 501}, {501, 502}, {502, 503}, {502, 504},
                                                         {502, 505}, {502, 506}, {505, 503}, {505, 502},
                                                         {506, 504}, {506, 502}};

struct Roadside : CharacterFixture {
    void SetUp() override {
        CharacterFixture::SetUp();
        GSFallTrigger::SetSwaySource(&NoSway);
        GameClock::SetStepTime(1.0f / 60.0f);
        Box(Vec3{200.0f, 1.0f, 200.0f}, Vec3{0.0f, -0.5f, 0.0f}, 0, 0.0f)->FreezeHeld();
        trailer->Enable();
    }
    void TearDown() override {
        GSFallTrigger::SetSwaySource(nullptr);
        CharacterFixture::TearDown();
    }
    // The figure's animations run at 30 units a second; a move played once stops at its end.
    void Animate() {
        for (FakeAnim* a : anims) {
            if (a->mode != ANIM_FORWARD_ONCE || !a->playing) continue;
            a->time += 30.0f * g_StepTime;
            if (a->time >= a->length) {
                a->time = a->length;
                a->playing = false;
            }
        }
    }
    template <class F> void GameStep(F inspect) {
        GameClock::SetTimeSeconds(g_GameTimeSeconds + g_StepTime);
        trailer->SetLinearVelocity(Vec3{0.0f, 0.0f, 4.0f});
        WorldFixture::Step([&] {
            Animate();
            inspect();
        });
    }
};

TEST_F(Roadside, ARollingTrailerTakesTheHoboOnHeRidesUntilHisBalanceRunsOutAndFallsOff) {
    RecordingState* state = Listener("GSHoboState");
    trailer->SetPosition(Vec3{0.0f, 0.6f, 0.0f});
    auto* hobo = new GSHoboCharacter;
    ASSERT_TRUE(world.AddMover(hobo));
    Figure(hobo, Network(7, kLinks), 7);
    Anim(501)->length = 30.0f;  // the jump: one second
    Anim(502)->length = 600.0f; // the ride: twenty seconds
    for (int32_t id : {503, 504, 505, 506}) Anim(id)->length = 30.0f;
    hobo->Reset();
    hobo->SetPosition(Vec3{2.0f, 0.0f, 12.0f}); // beside the road, 2 to the right
    hobo->m_NextDangerTime = 1e9f;             // no danger sway in this ride
    Owner owner;
    hobo->SetOwner(&owner);
    hobo->Enable();

    int boardedAt = -1;
    int ridingSteps = 0;
    int fellAt = -1;
    std::set<std::string> seen;
    float worstOffset = 0.0f;
    for (int step = 0; step < 60 * 20 && !owner.ended; ++step) {
        GameStep([&] {
            if (boardedAt < 0 && owner.startedAt >= 0.0f) boardedAt = step;
            if (hobo->GetRiddenVehicle() == trailer && hobo->m_Attached && hobo->GetPose() == GSHijacker::POSE_RIDE &&
                ++ridingSteps > 1) {
                // (From the second step on: the landing step was placed by the jump.)
                // Read back: his root bone on the trailer's ride node, 0.3 up.
                Vec3 bone{0, 0, 0}, seat{0, 0, 0};
                hobo->m_Instance->FindChild("Bip01")->GetWorldPosition(&bone);
                trailerScene->FindChild("Bikerpos")->GetWorldPosition(&seat);
                const Vec3 off = bone - seat - Vec3{0.0f, 0.3f, 0.0f};
                worstOffset = std::fmax(worstOffset, off.Length());
            }
            if (fellAt < 0 && hobo->GetPose() == GSHijacker::POSE_FALL_SECOND) fellAt = step;
        });
        Deliver();
        for (const std::string& t : state->texts) seen.insert(t);
    }
    ASSERT_GE(boardedAt, 0) << "he boarded";
    // Boarding opens once he is no more than 1.0 ahead of the trailer's back end (2.0
    // behind its middle): the trailer's middle at z = 12 + 2 - 1.
    EXPECT_NEAR(static_cast<float>(boardedAt) / 60.0f, (12.0f + 2.0f - 1.0f) / 4.0f, 0.1f);
    EXPECT_GT(ridingSteps, 60 * 6) << "carried for the ride";
    EXPECT_LT(worstOffset, 0.05f) << "his bone stays on the ride node while the trailer rolls";
    // The balance runs from 0 to -100 at 25 a second once the ride is past time 195.
    ASSERT_GE(fellAt, 0);
    EXPECT_NEAR(static_cast<float>(fellAt - boardedAt) / 60.0f, 1.0f + 195.0f / 30.0f + 4.0f, 0.5f);
    EXPECT_TRUE(owner.ended);
    EXPECT_FALSE(owner.rideCompleted);
    EXPECT_FALSE(hobo->IsEnabled());
    EXPECT_EQ(seen, (std::set<std::string>{"HOBO:FALLINGSTART", "HOBO:FALLINGEND"}));
}

} // namespace

} // namespace roadside_encounter_test
