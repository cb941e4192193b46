// The fall trigger inside a region of kind 10 of a written level: "FALL:LEFT" on every
// update, whatever the truck does, with its sway history kept; outside the region the
// swing counts again.

#include "LandFixture.h"
#include "actors/characters/GSFallTrigger.h"
#include "states/BaseState.h"
#include "states/GSMessage.h"
#include "states/StateHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fall_region_test {

namespace {

class Listening : public States::BaseState {
public:
    explicit Listening(const char* name) { SetName(name); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        texts.push_back(message->text);
        BaseState::OnMessage(message);
    }
    std::vector<std::string> texts;
};

Vec3 g_Reading{0, 0, 0};
bool Reading(Vec3* out) {
    *out = g_Reading;
    return true;
}

struct FallRegion : LandFixture {
    void SetUp() override {
        LandFixture::SetUp();
        Run("LANDBLOCK 0 blk00\n");
        GSFallTrigger::SetSwaySource(&Reading);
        state = new Listening("GSCopState");
        root.SpawnState(state, false, false);
        for (int i = 0; i < 4; ++i) root.Tick();
        SetRootState(&root);
    }
    void TearDown() override {
        GSFallTrigger::SetSwaySource(nullptr);
        SetRootState(nullptr);
        root.Shutdown();
        LandFixture::TearDown();
    }
    std::vector<std::string> Update() {
        state->texts.clear();
        trigger.Update();
        for (int i = 0; i < 2; ++i) root.Tick();
        return state->texts;
    }
    Listening root{"Root"};
    Listening* state = nullptr;
    GSFallTrigger trigger;
};

TEST_F(FallRegion, InsideARegionOfKindTenItSaysFallLeftEveryUpdateAndKeepsItsHistory) {
    levelwriter::Level level;
    levelwriter::Region blocks = Square(0, 0, 0, 0, 100, 100);
    levelwriter::Region drop = Square(0, 0, 0, 0, 100, 100);
    drop.pairs[1] = {10, 3};
    level.regions.push_back(blocks);
    level.regions.push_back(drop);
    ASSERT_TRUE(LoadGlobal(WriteLevel("GlobalPhysics", level)));
    Land::SetFocusPosition(Vec3{50, 0, 50}, 0);
    Land::ActivateLandBlock();
    ASSERT_NE(Land::FindActiveRegion(10, -1), nullptr);

    GameClock::SetStepTime(0.02f);
    trigger.Arm("GSCopState", 3.0f, 2.0f);
    trigger.active = 1;
    trigger.previousSway = 1.5f;
    trigger.energy = 40.0f;
    g_Reading = Vec3{-3.0f, 4.0f, 0.0f}; // would be a stumble to the right
    using Texts = std::vector<std::string>;
    EXPECT_EQ(Update(), (Texts{"FALL:LEFT"}));
    EXPECT_EQ(Update(), (Texts{"FALL:LEFT"}));
    EXPECT_FLOAT_EQ(trigger.previousSway, 1.5f);
    EXPECT_FLOAT_EQ(trigger.energy, 40.0f);

    // Out of the region the swing counts: sway 5 crosses 3 upwards on the right.
    Land::SetFocusPosition(Vec3{50, 0, 500}, 0);
    Land::ActivateLandBlock();
    ASSERT_EQ(Land::FindActiveRegion(10, -1), nullptr);
    EXPECT_EQ(Update(), (Texts{"STUMBLE:RIGHT"}));
    EXPECT_FLOAT_EQ(trigger.previousSway, 5.0f);
}

} // namespace

} // namespace fall_region_test
