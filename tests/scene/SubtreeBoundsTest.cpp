// Subtree bounds (local, world, oriented) of trees built in code, and aiming a texture
// projector at a tree: the intensity clamp, the refusal, the field of view and its
// limit when the projector is inside the box's reach.
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "scene/T_NODE.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace subtree_bounds_test {

namespace {

// Small node trees are built in code, and their box queries are compared with results worked out
// by hand. Tree owns the nodes while the child lists link them by raw pointer, so the links have
// to go before the nodes do. Matrices are for row vectors, with the translation in elements 12 to
// 14. The last test hands a one-node tree to ProjectOnto and reads the result from the projector's
// fields.
struct Tree {
    std::vector<std::unique_ptr<T_NODE>> nodes;

    T_NODE* Add(T_NODE* parent, Vec3 lo, Vec3 hi, const float* local = nullptr) {
        // Each node has its own allocation, so the pointers returned earlier stay valid when the
        // vector grows.
        nodes.push_back(std::make_unique<T_NODE>());
        T_NODE* n = nodes.back().get();
        EXPECT_TRUE(n->CreateRecord());
        n->ModifyFlags(0, NODE_DRAW_CHILDREN);
        NodeRecord* r = n->GetRecord();
        r->boxMin[0] = lo.x, r->boxMin[1] = lo.y, r->boxMin[2] = lo.z;
        r->boxMax[0] = hi.x, r->boxMax[1] = hi.y, r->boxMax[2] = hi.z;
        if (parent) {
            parent->AddChild(n);
        }
        if (local) {
            n->SetMatrix(local);
        }
        return n;
    }
    // The body runs before the member vector is destroyed, so the lists are emptied while all
    // nodes are still alive.
    ~Tree() {
        for (auto& n : nodes) {
            n->ClearChildList();
        }
    }
};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Callers pass data() of the temporary, so the pointer is good only until the Add call returns.
std::vector<float> Translate(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// With c = 0.7071 a corner's x becomes c * x + c * z, which peaks at 2c = 1.41421. The oriented
// result is two carried corners, not a minimum and maximum: (-1, -1, -1) lands at z = c - c = 0.
TEST(SubtreeBounds, ARotatedNodeGivesItsWorldBoxAndItsOwnLocalBox) {
    Tree t;
    const float c = std::sqrt(0.5f);
    // 45 degrees about y, moved by (10, 0, 0).
    const float m[16] = {c, 0, -c, 0, 0, 1, 0, 0, c, 0, c, 0, 10, 0, 0, 1};
    T_NODE* root = t.Add(nullptr, {-1, -1, -1}, {1, 1, 1}, m);
    Vec3 lo{}, hi{};
    ASSERT_TRUE(root->GetSubtreeWorldBounds(&lo, &hi));
    EXPECT_NEAR(lo.x, 10 - 1.41421f, 1e-4f);
    EXPECT_NEAR(hi.x, 10 + 1.41421f, 1e-4f);
    EXPECT_FLOAT_EQ(lo.y, -1.0f);
    EXPECT_FLOAT_EQ(hi.y, 1.0f);
    ASSERT_TRUE(root->GetSubtreeLocalBounds(&lo, &hi));
    EXPECT_EQ(lo, (Vec3{-1, -1, -1}));
    EXPECT_EQ(hi, (Vec3{1, 1, 1}));
    // Oriented: the box's own corners, carried into the world.
    ASSERT_TRUE(root->GetSubtreeOrientedBounds(&lo, &hi));
    EXPECT_NEAR(lo.x, 10 - 2 * c, 1e-5f);
    EXPECT_NEAR(lo.z, 0.0f, 1e-5f);
    EXPECT_NEAR(hi.x, 10 + 2 * c, 1e-5f);
    EXPECT_NEAR(hi.y, 1.0f, 1e-5f);
}

TEST(SubtreeBounds, ChildrenCountThroughTheirMatricesAndDisabledOnesNot) {
    Tree t;
    T_NODE* root = t.Add(nullptr, {-1, 0, -1}, {1, 1, 1}, Translate(100, 0, 0).data());
    T_NODE* arm = t.Add(root, {0, 0, 0}, {1, 1, 1}, Translate(5, 0, 0).data());
    T_NODE* hand = t.Add(arm, {0, 0, 0}, {1, 2, 1}, Translate(0, 3, 0).data());
    T_NODE* hidden = t.Add(root, {-50, -50, -50}, {50, 50, 50});
    // If this box counted, the bounds would reach from -50 to 50.
    hidden->Disable();
    root->AdvanceAnim(0.0f);
    Vec3 lo{}, hi{};
    ASSERT_TRUE(root->GetSubtreeLocalBounds(&lo, &hi));
    EXPECT_EQ(lo, (Vec3{-1, 0, -1}));
    EXPECT_EQ(hi, (Vec3{6, 5, 1})); // the hand: (5, 3, 0) + (1, 2, 1)
    ASSERT_TRUE(root->GetSubtreeWorldBounds(&lo, &hi));
    EXPECT_EQ(lo, (Vec3{99, 0, -1}));
    EXPECT_EQ(hi, (Vec3{106, 5, 1}));
    ASSERT_TRUE(root->GetSubtreeOrientedBounds(&lo, &hi));
    EXPECT_NEAR(lo.x, 99.0f, 1e-4f);
    EXPECT_NEAR(hi.x, 106.0f, 1e-4f);
    EXPECT_NEAR(hi.y, 5.0f, 1e-4f);
    // A disabled link hides everything under it.
    arm->Disable();
    // The hand is still enabled here, yet its y of 5 is gone along with the arm.
    root->GetSubtreeLocalBounds(&lo, &hi);
    EXPECT_EQ(hi, (Vec3{1, 1, 1}));
    hand->Disable();
    root->GetSubtreeWorldBounds(&lo, &hi);
    EXPECT_EQ(hi, (Vec3{101, 1, 1}));
}

// The world query leaves an inverted box, the start value for a minimum and maximum search. The
// zeros are what the oriented query leaves, since it runs last.
TEST(SubtreeBounds, NodesWithoutBoxesGiveEmptyResults) {
    T_NODE bare; // no record: no box
    Vec3 lo{1, 1, 1}, hi{1, 1, 1};
    EXPECT_FALSE(bare.GetSubtreeWorldBounds(&lo, &hi));
    EXPECT_EQ(lo, (Vec3{FLT_MAX, FLT_MAX, FLT_MAX}));
    EXPECT_EQ(hi, (Vec3{-FLT_MAX, -FLT_MAX, -FLT_MAX}));
    EXPECT_FALSE(bare.GetSubtreeLocalBounds(&lo, &hi));
    EXPECT_FALSE(bare.GetSubtreeOrientedBounds(&lo, &hi));
    EXPECT_EQ(lo, (Vec3{0, 0, 0}));
    EXPECT_EQ(hi, (Vec3{0, 0, 0}));
}

// The matrix has determinant 0 and so no inverse. The expected box is the flattened one moved by
// (2, 3, 4): x 1..3, y 3..3, z 3..5.
TEST(SubtreeBounds, AFlattenedOrientationFallsBackToTheWorldBox) {
    Tree t;
    const float flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}; // y scaled to 0
    T_NODE* root = t.Add(nullptr, {-1, -1, -1}, {1, 1, 1}, flat);
    Vec3 lo{}, hi{};
    ASSERT_TRUE(root->GetSubtreeOrientedBounds(&lo, &hi));
    EXPECT_TRUE(std::isfinite(lo.x) && std::isfinite(hi.y));
    EXPECT_EQ(lo, (Vec3{1, 3, 3}));
    EXPECT_EQ(hi, (Vec3{3, 3, 5}));
}

TEST(ProjectOnto, AimsAtTheBoxClampsTheIntensityAndRefusesZero) {
    Tree t;
    T_NODE* root = t.Add(nullptr, {-1, -1, -1}, {1, 1, 1}, kIdentity);
    Projector p;
    p.SetPosition(0, 20, 0);
    // A refused call leaves the projector inactive with its field of view at 90.
    EXPECT_FALSE(root->ProjectOnto(&p, 0.0f));
    EXPECT_EQ(p.active, 0);
    EXPECT_EQ(p.fieldOfView, 90.0f);
    ASSERT_TRUE(root->ProjectOnto(&p, 1.5f));
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.shadowStrength, 1.0f);
    EXPECT_EQ(p.aspect, 1.0f);
    // Diagonal 2 x sqrt(3) at distance 20.
    EXPECT_NEAR(p.fieldOfView, std::asin(2 * std::sqrt(3.0f) / 20) * 57.29578f, 1e-3f);
    // Looking down: forward (0, -1, 0); the view matrix takes the box centre to (0, 0, 20).
    EXPECT_NEAR(p.orientation[9], -1.0f, 1e-6f);
    // The box centre is the origin, so the view matrix carries it to its own translation row,
    // elements 12 to 14.
    const float* v = &p.view.m[0][0];
    EXPECT_NEAR(v[14], 20.0f, 1e-4f);
    // Inside the box's reach the field of view stops at 90 degrees.
    p.SetPosition(0, 2, 0);
    // At distance 2 the ratio is 3.464 / 2 = 1.73, which has no arcsine. The earlier aim left
    // about 10 degrees, so the 90 here is newly set.
    ASSERT_TRUE(root->ProjectOnto(&p, 0.5f));
    EXPECT_EQ(p.fieldOfView, 90.0f);
    EXPECT_EQ(p.shadowStrength, 0.5f);
}

} // namespace

} // namespace subtree_bounds_test
