// The in-game contacts of the rigid-body world: the pairs of collision groups that meet
// and the two impact callbacks; a mover's bridge box striking a smashable posts a
// SmashEvent and smashes it.

#include "gameplay/ingame/GSRigidBodyContacts.h"
#include "world/Events.h"
#include "world/movers/Mover.h"
#include "world/movers/MoverBodyLinks.h"
#include "world/movers/SmashableUserData.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace rigid_body_contacts_test {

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

// A sign (group 2, a smashable of its own) and a mover's bridge box (group 1, of
// infinite mass, linked to its mover) closing on it along +z at 6 units a second.
class SmashContactTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Events::Init(4096));
        Events::EndFrame(0.02f); // posting opens after the first step
        MoverBodyLinks::Init(4);
        world->SetGravity(Vec3{0, 0, 0});
        RigidBodyData data;
        data.flags = RB_MAY_REST;
        data.mass = 8.0f;
        sign = std::make_unique<RigidBody>(world.get(), data);
        sign->SetPosition(Vec3{0, 0.5f, 0});
        signBox = std::make_unique<BoxCollisionBody>(Vec3{1, 1, 0.1f}, world.get(), nullptr);
        signBox->GetDesc()->group = GROUP_SCENERY_2;
        signBox->GetDesc()->material = world->GetContactMaterial(5);
        signBox->SetOwner(sign.get());
        smashable.reset(SmashableUserData::Create());
        SetBodyUserObject(sign.get(), smashable.get());
        data.flags = RB_MOVING;
        data.mass = INFINITY;
        bridge = std::make_unique<RigidBody>(world.get(), data);
        bridge->SetPosition(Vec3{0, 0.5f, -0.55f});
        bridge->SetLinearVelocity(0, 0, 6);
        bridgeBox = std::make_unique<BoxCollisionBody>(Vec3{1, 1, 1}, world.get(), nullptr);
        bridgeBox->GetDesc()->group = GROUP_BRIDGE;
        bridgeBox->SetOwner(bridge.get());
        SetBodyUserObject(bridge.get(), MoverBodyLinks::Add(&mover));
    }
    void TearDown() override {
        Events::Shutdown();
        MoverBodyLinks::Free();
    }
    // The contact as the box test reports it (A the movable sign, the normal from the
    // bridge towards it), and the callback on its group; the smash events then posted.
    std::vector<const SmashEvent*> Strike(bool signFirst = true) {
        CollisionGroup* group = nullptr;
        Collision* last = nullptr;
        const Vec3 point{0.1f, 0.6f, -0.05f};
        if (signFirst) {
            world->AddCollision(&group, signBox.get(), bridgeBox.get(), point, Vec3{0, 0, 1}, 0.01f, &last);
        } else {
            world->AddCollision(&group, bridgeBox.get(), signBox.get(), point, Vec3{0, 0, -1}, 0.01f, &last);
        }
        GSContactCallback(group);
        std::vector<const SmashEvent*> events;
        Events::ResetSearch();
        SmashEvent filter(nullptr, nullptr, 0.0f, Vec3{}, Vec3{}, nullptr, 0, 0);
        while (const SmashEvent* e = Events::FindNextSmash(filter)) events.push_back(e);
        return events;
    }

    std::unique_ptr<Physics> world = std::make_unique<Physics>();
    Mover mover;
    std::unique_ptr<RigidBody> sign, bridge;
    std::unique_ptr<BoxCollisionBody> signBox, bridgeBox;
    std::unique_ptr<SmashableUserData> smashable;
};

TEST_F(SmashContactTest, TheStruckSmashablePostsItsEventAndIsSmashed) {
    for (bool signFirst : {true, false}) {
        smashable->ClearSmashed();
        const std::vector<const SmashEvent*> events = Strike(signFirst);
        ASSERT_EQ(events.size(), 1u) << signFirst;
        const SmashEvent* e = events[0];
        EXPECT_EQ(e->GetSubject(), &mover);
        EXPECT_EQ(e->m_Smashable, smashable.get());
        EXPECT_FLOAT_EQ(e->m_Impact, 36.0f);
        EXPECT_FLOAT_EQ(e->m_ImpactAgain, 36.0f);
        EXPECT_EQ(e->m_Position, (Vec3{0.1f, 0.6f, -0.05f}));
        EXPECT_EQ(e->m_Velocity, (Vec3{0, 0, 6}));
        // The normal from the striker into the sign, whichever body the test put first.
        EXPECT_EQ(Vec3(e->m_Extra[0], e->m_Extra[1], e->m_Extra[2]), (Vec3{0, 0, 1}));
        EXPECT_EQ(e->m_Codes[0], GROUP_SCENERY_2);
        EXPECT_EQ(e->m_Codes[1], GROUP_BRIDGE);
        EXPECT_EQ(e->m_Value, 0);
        EXPECT_EQ(e->m_BodyMaterial, 5) << "the sign's material, which names its bits";
        EXPECT_EQ(smashable->m_Smashed, 1);
        Events::Flush();
    }
}

TEST_F(SmashContactTest, NoSmashWithoutAnUnsmashedMovableSmashableAClosingContactOrAnArena) {
    // Smashed already.
    smashable->Smash(false);
    EXPECT_TRUE(Strike().empty());
    smashable->ClearSmashed();
    // A fixed sign, or a fixed striker.
    for (RigidBody* body : {sign.get(), bridge.get()}) {
        body->SetFlags(body->GetFlags() | RB_FIXED);
        EXPECT_TRUE(Strike().empty());
        body->SetFlags(body->GetFlags() & ~RB_FIXED);
    }
    // The box moving away.
    bridge->SetLinearVelocity(0, 0, -1);
    EXPECT_TRUE(Strike().empty());
    bridge->SetLinearVelocity(0, 0, 6);
    // A body that is no smashable.
    SetBodyUserObject(sign.get(), nullptr);
    EXPECT_TRUE(Strike().empty());
    SetBodyUserObject(sign.get(), smashable.get());
    EXPECT_EQ(smashable->m_Smashed, 0);
    // No event arena: nothing is posted, and nothing smashed.
    Events::Shutdown();
    EXPECT_TRUE(Strike().empty());
    EXPECT_EQ(smashable->m_Smashed, 0);
}

} // namespace

} // namespace rigid_body_contacts_test
