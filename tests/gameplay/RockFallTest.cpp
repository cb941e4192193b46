// The rock-fall's rocks with the game's contact callbacks: four rocks set up with their
// spheres (half their model's height) drop onto the road, post object collision events
// as loose objects of material 2, and come to rest on their spheres.

#include "WorldFixture.h"
#include "actors/characters/GSSmallMovers.h"
#include "gameplay/ingame/GameContactCallbacks.h"
#include "scene/T_NODE.h"
#include "world/Events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace rock_fall_test {

namespace {

// A rock model 1.2 high, its box centred 0.1 above its origin.
class RockModel : public T_NODE {
public:
    bool GetSubtreeLocalBounds(Vec3* min, Vec3* max) override {
        *min = Vec3{-0.7f, -0.5f, -0.7f};
        *max = Vec3{0.7f, 0.7f, 0.7f};
        return true;
    }
};

struct RockFall : WorldFixture {
    void SetUp() override {
        WorldFixture::SetUp();
        RegisterGameContactCallbacks(world);
    }
};

TEST_F(RockFall, FourRocksDropOntoTheRoadPostTheirImpactsAndRestOnTheirSpheres) {
    Ground(0);
    RockModel model;
    std::vector<GSRock*> rocks;
    for (int i = 0; i < 4; ++i) {
        auto* rock = new GSRock;
        ASSERT_TRUE(world.AddMover(rock));
        rock->m_Instance = &model;
        rock->CreateBody();
        rock->SetMass(200.0f);
        ASSERT_TRUE(rock->SetupCollision(-1.0f));
        rock->SetPosition(Vec3{-6.0f + 3.0f * static_cast<float>(i), 3.0f + static_cast<float>(i), 0.0f});
        rocks.push_back(rock);
    }
    std::set<Mover*> hit;
    for (int step = 0; step < 150; ++step) {
        Step([&] {
            for (GSRock* rock : rocks) {
                ObjectCollisionEvent filter = ObjectCollisionEvent::InitFilter(rock, -1, -1);
                if (Events::FindNextObjectCollision(filter)) hit.insert(rock);
            }
        });
    }
    EXPECT_EQ(hit.size(), 4u) << "each rock's landing posts an event";
    for (GSRock* rock : rocks) {
        // The sphere (radius 0.6) sits 0.1 above the rock's origin: the origin rests 0.5 up.
        EXPECT_NEAR(rock->GetPosition().y, 0.5f, 0.05f);
        rock->m_Instance = nullptr;
    }
}


TEST_F(RockFall, ARockDroppedFromTheFallPointsHeightLandsWithinAStepOfTheFreeFallTime) {
    Ground(0);
    RockModel model;
    struct Case {
        float drop; // from the sphere's bottom to the ground
    };
    const Case cases[] = {{3.0f}, {12.0f}};
    float x = -5.0f;
    for (const Case& c : cases) {
        auto* rock = new GSRock;
        ASSERT_TRUE(world.AddMover(rock));
        rock->m_Instance = &model;
        rock->CreateBody();
        rock->SetMass(200.0f);
        ASSERT_TRUE(rock->SetupCollision(-1.0f));
        // The sphere's bottom lies 0.5 below the origin.
        rock->SetPosition(Vec3{x, c.drop + 0.5f, 0.0f});
        x += 6.0f;
        int landed = -1;
        for (int step = 0; step < 200 && landed < 0; ++step) {
            Step([&] {
                ObjectCollisionEvent filter = ObjectCollisionEvent::InitFilter(rock, -1, -1);
                if (Events::FindNextObjectCollision(filter)) landed = step + 1;
            });
        }
        // sqrt(2h / g) in steps of 1/60 s, g = 9.8.
        const float expected = std::sqrt(2.0f * c.drop / 9.8f) * 60.0f;
        EXPECT_NEAR(static_cast<float>(landed), expected, 1.5f) << c.drop;
        rock->m_Instance = nullptr;
    }
}

} // namespace

} // namespace rock_fall_test
