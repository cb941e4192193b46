/*
 * Checks how object references follow their targets, how the type test walks the class chain, and
 * which parts of a matrix the setters touch. A reference is itself a list node, hooked into a list
 * whose head lives in the target, so linking, moving and clearing can be watched through the next
 * and prev pointers. Destroying a target empties its list and nulls the references that were in
 * it.
 */
#include "core/Object.h"

#include <gtest/gtest.h>

#include <memory>

namespace object_test {

namespace {

// Vehicle and Truck form a two-step chain under PositionedObject while Camera hangs directly from
// Object, which gives the type tests a related and an unrelated branch.
class Vehicle : public PositionedObject {
public:
    GV_OBJECT_CLASS(Vehicle, PositionedObject)
};

class Truck : public Vehicle {
public:
    GV_OBJECT_CLASS(Truck, Vehicle)
    int cargo = 0;
};

class Camera : public Object {
public:
    GV_OBJECT_CLASS(Camera, Object)
};

// An unlinked node points at itself in both directions, not at null.
bool SelfLinked(const ListNode& node) { return node.next == &node && node.prev == &node; }

} // namespace

TEST(Object, DestroyingClearsEveryReferenceAndTheyCanBeSetAgain) {
    ObjectRef r1, r2, r3;
    {
        Object target;
        r1.Set(&target);
        r2.Set(&target);
        r3.Set(&target);
        EXPECT_TRUE(target.IsReferenced());
        // The list runs r1, r2, r3 in the order they were set.
        EXPECT_EQ(r1.next, &r2);
        EXPECT_EQ(r2.next, &r3);
        EXPECT_EQ(r3.prev, &r2);
    }
    // The references outlive the target here, so its destructor has to leave them null and
    // unlinked, or they would point at a dead stack object.
    for (ObjectRef* r : {&r1, &r2, &r3}) {
        EXPECT_EQ(r->Get(), nullptr);
        EXPECT_TRUE(SelfLinked(*r));
    }
    Object other;
    r2.Set(&other);
    EXPECT_EQ(r2.Get(), &other);
    EXPECT_TRUE(other.IsReferenced());
    r2.Set(nullptr);
    EXPECT_FALSE(other.IsReferenced());
    EXPECT_TRUE(SelfLinked(r2));
}

TEST(Object, SettingTheSameTargetMovesTheNodeToTheTail) {
    Object target;
    ObjectRef a(&target), b(&target), c(&target);
    // Setting relinks even when the target is unchanged: the order a, b, c becomes b, c, a.
    a.Set(&target);
    EXPECT_EQ(c.next, &a);
    EXPECT_EQ(a.prev, &c);
    EXPECT_EQ(c.prev, &b);
    EXPECT_EQ(a.next, b.prev); // both the head: b is first, a last
    EXPECT_EQ(a.Get(), &target);
}

TEST(Object, ReferencesMoveBetweenTargetsAndUnlinkWhenTheyDie) {
    Object first, second;
    auto holder = std::make_unique<ObjectRef>(&first);
    holder->Set(&second);
    EXPECT_FALSE(first.IsReferenced());
    EXPECT_TRUE(second.IsReferenced());
    holder.reset(); // a holder that goes away takes its node out of the list
    EXPECT_FALSE(second.IsReferenced());

    ObjectRef never;
    never.Set(nullptr);
    EXPECT_TRUE(SelfLinked(never));

    ObjectRef original(&first);
    ObjectRef copy = original; // a copy is a second, separately linked reference
    EXPECT_EQ(copy.Get(), &first);
    original.Set(nullptr);
    EXPECT_TRUE(first.IsReferenced());
}

TEST(Object, LockRefusesEnableButDoesNotDisable) {
    Object o;
    EXPECT_TRUE(o.IsEnabled());
    EXPECT_TRUE(o.IsVisible());
    o.SetLocked(true);
    EXPECT_TRUE(o.IsEnabled()); // locking leaves an enabled object enabled
    o.Disable();
    EXPECT_FALSE(o.Enable());
    EXPECT_FALSE(o.IsEnabled());
    o.SetLocked(false);
    EXPECT_TRUE(o.Enable());
    EXPECT_TRUE(o.IsEnabled());
}

TEST(Object, TypeTestFollowsTheClassChain) {
    Truck truck;
    Camera camera;
    Object plain;
    // A class is identified by the address of its static word; the number stored there plays no
    // part in the test.
    EXPECT_TRUE(truck.IsA(&Truck::s_TypeWord));
    EXPECT_TRUE(truck.IsA(&Vehicle::s_TypeWord));
    EXPECT_TRUE(truck.IsA(&PositionedObject::s_TypeWord));
    EXPECT_TRUE(truck.IsA(&Object::s_TypeWord));
    EXPECT_FALSE(truck.IsA(&Camera::s_TypeWord));
    EXPECT_FALSE(camera.IsA(&Vehicle::s_TypeWord));
    EXPECT_FALSE(plain.IsA(&Object::s_TypeWord)); // the root compares nothing
    EXPECT_EQ(ObjectCast<Truck>(static_cast<Object*>(&truck)), &truck);
    EXPECT_EQ(ObjectCast<Vehicle>(static_cast<Object*>(&camera)), nullptr);
    EXPECT_EQ(ObjectCast<Camera>(static_cast<Object*>(nullptr)), nullptr);

    EXPECT_EQ(truck.GetSize(), sizeof(Truck));
    EXPECT_EQ(camera.GetSize(), sizeof(Camera));
    EXPECT_EQ(truck.GetType(), 0u);
    // The word is static and shared by all Camera objects, so it goes back to 0 below for whatever
    // runs next.
    Camera::s_TypeWord = 7; // a class may keep a number in its word (collision shapes)
    EXPECT_EQ(static_cast<Object&>(camera).GetType(), 7u);
    Camera::s_TypeWord = 0;
}

TEST(Object, PositionedObjectSetters) {
    PositionedObject p;
    p.SetPosition(Vec3{1, 2, 3});
    p.Translate(Vec3{1, 1, -1});
    EXPECT_EQ(p.GetPosition(), (Vec3{2, 3, 2}));
    // Read as three rows of four: index 1 lands at (0, 1) and index 4 at (1, 0). The 9s sit in the
    // fourth column.
    const float rotation[12] = {0, 1, 0, 9, -1, 0, 0, 9, 0, 0, 1, 9};
    p.SetRotation(rotation);
    const Matrix4& m = p.GetMatrix();
    EXPECT_EQ(m.at(0, 1), 1.0f);
    EXPECT_EQ(m.at(1, 0), -1.0f);
    EXPECT_EQ(m.at(0, 3), 0.0f); // only the 3 x 3 part is taken
    EXPECT_EQ(p.GetPosition(), (Vec3{2, 3, 2}));
    p.SetMatrix(Matrix4::Identity());
    EXPECT_EQ(p.GetPosition(), (Vec3{0, 0, 0}));
}

TEST(ListHead, ClearUnlinksEveryNodeAndKeepsTheirFields) {
    struct Item : ListNode {
        int value;
    };
    ListHead head;
    Item items[3];
    for (int i = 0; i < 3; ++i) {
        items[i].value = i + 10;
        items[i].AppendTo(&head);
    }
    EXPECT_FALSE(head.IsEmpty());
    EXPECT_EQ(ListHead::Clear(&head), &head);
    EXPECT_TRUE(head.IsEmpty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(SelfLinked(items[i]));
        EXPECT_EQ(items[i].value, i + 10);
    }

    // References cleared this way keep their target.
    Object target;
    ObjectRef ref(&target);
    // ref is the only node, so ref.prev is the list head inside target. Clearing through the head
    // unlinks without nulling, unlike the target's destruction.
    ListHead::Clear(ref.prev);
    EXPECT_EQ(ref.Get(), &target);
    EXPECT_TRUE(SelfLinked(ref));
}

} // namespace object_test
