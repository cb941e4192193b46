// The in-game contacts of the rigid-body world: the pairs of collision groups that meet
// and the two impact callbacks.

#include "gameplay/ingame/GSRigidBodyContacts.h"
#include "world/rigidbody/Physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

TEST(RigidBodyContacts, TheSevenPairsMeetInBothOrdersWithTheirCallbacks) {
    auto world = std::make_unique<Physics>();
    world->EnablePair(1, 1); // whatever was there before goes
    world->EnablePair(3, 4);
    GSSetupRigidBodyContacts(*world);
    const std::vector<std::pair<int, int>> on = {{0, 0}, {0, 1}, {0, 2}, {0, 7}, {1, 2}, {2, 2}, {2, 7}};
    for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8; ++b) {
            const bool listed = std::find(on.begin(), on.end(), std::make_pair(std::min(a, b), std::max(a, b))) != on.end();
            EXPECT_EQ(world->Interaction(a, b).enabled != 0, listed) << a << "," << b;
            ImpactCallback expected = &NoImpact;
            if (std::min(a, b) == 1 && std::max(a, b) == 2) expected = &GSContactCallback;
            if (std::min(a, b) == 2 && std::max(a, b) == 7) expected = &GSLandContactCallback;
            EXPECT_EQ(world->Interaction(a, b).callback, expected) << a << "," << b;
        }
    }
}

} // namespace
