// The hijacker's guards and its rotation blend, and the encounters' small movers: the
// rock's sphere around its model (half its height when asked with a negative radius),
// the alien that keeps its place whatever its body does, and the collectable mover made
// only for its own keyword.

#include "CharacterFixture.h"
#include "actors/characters/GSCharacter.h"
#include "actors/characters/GSSmallMovers.h"
#include "platform/physics/Kit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace small_movers_test {

namespace {

// The rotation of `degrees` about the y axis, as three rows.
void AboutY(float degrees, float out[12]) {
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float rows[12] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0};
    for (int i = 0; i < 12; ++i) out[i] = rows[i];
}

TEST(HijackerBlend, ExactAtTheEndsAndTheShorterWayBetween) {
    float from[12], to[12], out[12];
    // An awkward start: exactly itself at 0, exactly the end at 1.
    AboutY(33.3f, from);
    from[4] = 0.0f; // (a slightly sheared start is still returned untouched)
    AboutY(-71.0f, to);
    GSHijacker::BlendRotation(from, to, 0.0f, out);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], from[i]) << i;
    GSHijacker::BlendRotation(from, to, 1.0f, out);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], to[i]) << i;

    struct Case {
        float a, b, t, expected;
    } cases[] = {
        {0.0f, 90.0f, 0.5f, 45.0f},
        {0.0f, 90.0f, 0.25f, 22.5f},
        {170.0f, -170.0f, 0.5f, 180.0f}, // through 180, not through 0
        {10.0f, 10.0005f, 0.5f, 10.0f},  // nearly equal: the straight blend
    };
    for (const Case& c : cases) {
        AboutY(c.a, from);
        AboutY(c.b, to);
        GSHijacker::BlendRotation(from, to, c.t, out);
        float expected[12];
        AboutY(c.expected, expected);
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(out[i], expected[i], 2e-4f) << c.a << " " << c.b << " " << i;
    }
}

struct Guards : CharacterFixture {};

TEST_F(Guards, EachWaitsForItsPoseAndAllButTheFirstFallNeedARiddenVehicle) {
    GSHijacker h;
    h.Reset();
    using Guard = bool (GSHijacker::*)(MoveLink*);
    struct Case {
        Guard guard;
        int32_t pose;
        bool withoutVehicle;
    } cases[] = {
        {&GSHijacker::CanEnterFallFirst, GSHijacker::POSE_FALL_FIRST, true},
        {&GSHijacker::CanEnterFallSecond, GSHijacker::POSE_FALL_SECOND, false},
        {&GSHijacker::CanEnterSwayFirst, GSHijacker::POSE_SWAY_FIRST, false},
        {&GSHijacker::CanEnterSwaySecond, GSHijacker::POSE_SWAY_SECOND, false},
        {&GSHijacker::CanReturnToRide, GSHijacker::POSE_RIDE, false},
    };
    for (const Case& c : cases) {
        h.SetRiddenVehicle(nullptr);
        h.SetPose(c.pose);
        EXPECT_EQ((h.*c.guard)(nullptr), c.withoutVehicle) << c.pose;
        h.SetRiddenVehicle(trailer);
        EXPECT_TRUE((h.*c.guard)(nullptr)) << c.pose;
        EXPECT_EQ(h.m_Attached, 1);
        h.SetPose(c.pose == GSHijacker::POSE_RIDE ? GSHijacker::POSE_IDLE : GSHijacker::POSE_RIDE);
        EXPECT_FALSE((h.*c.guard)(nullptr)) << "another pose " << c.pose;
    }
    h.SetRiddenVehicle(nullptr);
    // The pose setters of the falls and the sway need the active byte.
    h.SetPose(GSHijacker::POSE_RIDE);
    EXPECT_FALSE(h.RequestFallFirst());
    EXPECT_EQ(h.GetPose(), GSHijacker::POSE_RIDE);
    h.m_Active = 1;
    EXPECT_TRUE(h.RequestSwayFirst());
    EXPECT_EQ(h.GetPose(), GSHijacker::POSE_SWAY_FIRST);
}

// A model whose box (with its children) is given.
class BoxModel : public T_NODE {
public:
    bool GetSubtreeLocalBounds(Vec3* min, Vec3* max) override {
        *min = lo;
        *max = hi;
        return true;
    }
    Vec3 lo{0, 0, 0}, hi{0, 0, 0};
};

struct SmallMovers : CharacterFixture {};

TEST_F(SmallMovers, ARockTakesASphereAroundItsModelsMiddleOfMaterialTwo) {
    struct Case {
        float radius;
        Vec3 lo, hi;
        float expected;
    } cases[] = {
        {-1.0f, {-1, 0, -1}, {1, 3, 1}, 1.5f},    // half the height
        {-1.0f, {2, 1, -4}, {6, 2, 0}, 0.5f},     // off-centre
        {0.75f, {-1, 0, -1}, {1, 3, 1}, 0.75f},   // as given
    };
    for (const Case& c : cases) {
        BoxModel model;
        model.lo = c.lo;
        model.hi = c.hi;
        auto* rock = new GSRock;
        ASSERT_TRUE(world.AddMover(rock));
        rock->m_Instance = &model;
        ASSERT_TRUE(rock->SetupCollision(c.radius));
        ASSERT_NE(rock->m_Geometry, nullptr);
        McdGeometry* sphere = rock->m_Geometry->GetGeometry(0);
        ASSERT_NE(sphere, nullptr);
        EXPECT_FLOAT_EQ(McdSphereGetRadius(sphere), c.expected) << c.radius;
        const float* at = rock->m_Geometry->GetPlacement();
        EXPECT_FLOAT_EQ(at[12], (c.lo.x + c.hi.x) * 0.5f);
        EXPECT_FLOAT_EQ(at[13], (c.lo.y + c.hi.y) * 0.5f);
        EXPECT_FLOAT_EQ(at[14], (c.lo.z + c.hi.z) * 0.5f);
        EXPECT_EQ(McdModelGetMaterial(rock->m_Model), world.GetMaterialId(2));
        rock->m_Instance = nullptr;
    }
}

TEST_F(SmallMovers, AnAlienKeepsThePlaceItsMovementGaveItWhateverItsBodyDoes) {
    auto* alien = new GSAlien;
    ASSERT_TRUE(world.AddMover(alien));
    alien->CreateBody();
    ASSERT_NE(alien->m_Body, nullptr);
    alien->SetPosition(Vec3{1.0f, 2.0f, 3.0f});
    const float away[3] = {50.0f, 60.0f, 70.0f};
    MdtBodySetPosition(alien->m_Body, away);
    alien->SyncFromBody();
    EXPECT_EQ(alien->GetPosition(), (Vec3{1.0f, 2.0f, 3.0f}));
    // Its orientation from a matrix, its position untouched.
    Matrix4 m = Matrix4::Identity();
    m.m[0] = 0.0f;
    m.m[2] = -1.0f;
    m.m[8] = 1.0f;
    m.m[10] = 0.0f;
    m.m[12] = 99.0f;
    alien->SetOrientation(m);
    EXPECT_EQ(alien->GetMatrix().m[2], -1.0f);
    EXPECT_EQ(alien->GetMatrix().m[8], 1.0f);
    EXPECT_EQ(alien->GetPosition(), (Vec3{1.0f, 2.0f, 3.0f}));
}

TEST(CollectableMover, IsMadeForItsOwnKeywordOnly) {
    Object* made = GSCollectableMover::Create("GSCOLLECTABLEMOVER", 1, 2);
    EXPECT_NE(ObjectCast<GSCollectableMover>(made), nullptr);
    delete made;
    for (const char* word : {"ROCK", "gscollectablemover", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(GSCollectableMover::Create(word, 0, 0), nullptr) << (word ? word : "null");
    }
}

} // namespace

} // namespace small_movers_test
