// The game's contact callbacks: their rules contact by contact on hand-made contact
// groups, and on the physics step against closed forms.

#include "WorldFixture.h"
#include "gameplay/ingame/GameContactCallbacks.h"
#include "vehicle/VehicleMover.h"
#include "world/damage/Damage2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace game_contact_callbacks_test {

namespace {

// Feeds hand-made contact groups straight to the contact callbacks and checks the friction,
// bounce, surviving contacts, mover state and collision events that come out. A test creates
// movers, wraps them in models, and lets `Pair` describe their touches twice, as a contact group
// and as an intersect result. It then calls one callback and reads the outcome from the group, the
// movers and the event queue. `result` and `group` are shared fixture state that the next `Pair`
// replaces, so a test reads them before pairing again. The last three tests build boxes and step
// the world instead, holding the motion against closed forms.
constexpr float kG = 9.8f;

// One hand-made contact: where it is, its normal (from the second model towards the
// first) and depth, and the land material of the element it touched.
struct Touch {
    Vec3 position;
    Vec3 normal;
    float depth;
    // Travels as `element1` of the contact record, which `ElementIsMaterial` hands back as the
    // material index, so it must lie within the table's 0 to 27.
    int32_t material;
};

// The land's element material is the element number the contact reports.
int32_t ElementIsMaterial(McdModel* /*model*/, int32_t element) { return element; }

// Owns the geometries, models and contact groups made by its helpers and destroys them in
// `TearDown`. Movers are handed to the world and not deleted here.
struct GameContacts : WorldFixture {
    void SetUp() override {
        WorldFixture::SetUp();
        RegisterGameContactCallbacks(world);
        world.elementMaterialHook = &ElementIsMaterial;
        // 0: solid, friction 1, restitution 0.2; 1: drive-through; 2: friction 0.3,
        // softness 0.01, restitution 0.5, damage 3.
        materials[1].moverCollisions = 0;
        materials[0].friction = 1.0f;
        materials[0].restitution = 0.2f;
        materials[2].friction = 0.3f;
        materials[2].softness = 0.01f;
        materials[2].restitution = 0.5f;
        materials[2].damageGiven = 3.0f;
        // The count of 28 makes index 27 the last valid entry, which the loose-object test needs.
        PhysicsMaterials::SetTable(materials, 28);
    }
    void TearDown() override {
        // Models go before the geometries they were made from, and everything goes before the base
        // fixture tears down the world whose framework and dynamics world made them.
        for (McdModel* m : models) McdModelDestroy(m);
        for (McdGeometry* g : geometries) McdGeometryDestroy(g);
        for (MdtContactGroup* g : groups) MdtContactGroupDestroy(g);
        WorldFixture::TearDown();
    }
    // A model that carries `owner` as its user data (null: the land).
    McdModel* ModelOf(Object* owner) {
        // The sphere only gives the model a geometry. No collision detection runs on it, since
        // `Pair` supplies the contacts.
        McdGeometry* g = McdSphereCreate(world.GetFramework(), 1.0f);
        McdModel* m = McdModelCreate(g);
        McdModelSetUserData(m, owner);
        geometries.push_back(g);
        models.push_back(m);
        return m;
    }
    // The pair's result and group from the touches, with the pair normal of the first.
    void Pair(McdModel* first, McdModel* second, const std::vector<Touch>& touches) {
        // A new group for every call, because a callback may destroy contacts in the one it is
        // given. Older groups stay listed in `groups` until `TearDown`.
        group = MdtContactGroupCreate(world.GetDynamicsWorld());
        groups.push_back(group);
        records.clear();
        // Each touch is written once to the group and once to the records, in the same order. Only
        // the record carries the material number, so the order is what links it to its group
        // contact.
        for (const Touch& t : touches) {
            MdtContact* c = MdtContactGroupCreateContact(group);
            const float p[3] = {t.position.x, t.position.y, t.position.z};
            const float n[3] = {t.normal.x, t.normal.y, t.normal.z};
            MdtContactSetPosition(c, p);
            MdtContactSetNormal(c, n);
            MdtContactSetPenetration(c, t.depth);
            McdContact r{};
            for (int j = 0; j < 3; ++j) {
                r.position[j] = p[j];
                r.normal[j] = n[j];
            }
            r.penetration = t.depth;
            // The first model's element, which is why the land tests pass the land as the first
            // model.
            r.element1 = t.material;
            records.push_back(r);
        }
        result.models[0] = first;
        result.models[1] = second;
        result.contactCount = static_cast<int32_t>(records.size());
        // Taken after the loop because `push_back` may move the storage. The result only points
        // into `records`, so that vector must stay unchanged while a callback reads it.
        result.contacts = records.data();
        // With no touches there is no first normal to read, so straight up is used.
        const Vec3 n = touches.empty() ? Vec3{0, 1, 0} : touches[0].normal;
        result.normal[0] = n.x;
        result.normal[1] = n.y;
        result.normal[2] = n.z;
    }
    // Collects what is still in the group, so contacts destroyed by a callback are missing. The
    // tests index the list in the order of the touches given to `Pair`.
    std::vector<MdtContact*> Live() {
        std::vector<MdtContact*> live;
        for (MdtContact* c = MdtContactGroupGetFirstContact(group); c; c = MdtContactGroupGetNextContact(group, c)) {
            live.push_back(c);
        }
        return live;
    }
    // Reads the first of the two friction directions only.
    static float Friction(MdtContact* c) { return MdtContactGetParams(c)->friction[0]; }
    // Counts by searching with a new filter until nothing more is found. Counting does not post or
    // clear anything, so events of earlier calls in the same frame are counted too.
    static int ObjectEvents(Mover* m) {
        int count = 0;
        ObjectCollisionEvent filter = ObjectCollisionEvent::InitFilter(m, -1, 0);
        while (Events::FindNextObjectCollision(filter)) ++count;
        return count;
    }
    static int MoverEvents(Mover* m) {
        int count = 0;
        MoverCollisionEvent filter = MoverCollisionEvent::InitFilter(m, nullptr);
        while (Events::FindNextMoverCollision(filter)) ++count;
        return count;
    }
    Mover* Plain() {
        Mover* m = new Mover;
        EXPECT_TRUE(world.AddMover(m));
        return m;
    }
    VehicleMover* Vehicle() {
        VehicleMover* v = new VehicleMover(0);
        EXPECT_TRUE(world.AddMover(v));
        v->SetPosition(Vec3{0, 0, 0});
        return v;
    }

    LandMaterial materials[28];
    std::vector<McdGeometry*> geometries;
    std::vector<McdModel*> models;
    std::vector<MdtContactGroup*> groups;
    std::vector<McdContact> records;
    McdIntersectResult result{};
    MdtContactGroup* group = nullptr;
};

// Normals run from the second model to the first. With the land first and the mover second, ground
// beneath the mover therefore gives a normal pointing down.
const Vec3 kDown{0.0f, -1.0f, 0.0f};
const Vec3 kSide{1.0f, 0.0f, 0.0f};
// Upside down: the up axis points down.
const float kRoofRows[12] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};

TEST_F(GameContacts, RegistrationGivesTheFourMoverPairsTheirSettingsAndCallbacks) {
    MstBridge* bridge = world.GetBridge();
    // The numbers are the world's material slots: 0 the land, 1 the ordinary movers, 2 the loose
    // objects.
    const MstMaterialID land = world.GetMaterialId(0), mover = world.GetMaterialId(1), loose = world.GetMaterialId(2);
    struct Row {
        MstMaterialID a, b;
        float restitution;
        MstPerPairCallback callback;
    } rows[] = {{mover, land, 0.2f, &OnGameObjectContact},
                {mover, mover, 0.3f, &OnGameMoverContact},
                {loose, land, 0.2f, &OnGameLooseObjectContact},
                {loose, mover, 0.2f, &OnGameMoverContact}};
    // Only the restitution and the callback differ between the rows: two movers get 0.3 and the
    // rest 0.2, and the mover callback serves both pairs without land.
    for (const Row& row : rows) {
        const MdtContactParams* p = MstBridgeGetContactParams(bridge, row.a, row.b);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type, 2);
        EXPECT_EQ(p->frictionModel[0], 1);
        EXPECT_EQ(p->frictionModel[1], 1);
        EXPECT_FLOAT_EQ(p->friction[0], 1.0f);
        EXPECT_FLOAT_EQ(p->friction[1], 1.0f);
        EXPECT_FLOAT_EQ(p->restitution, row.restitution);
        EXPECT_EQ(MstBridgeGetPerPairCallback(bridge, row.a, row.b), row.callback);
    }
    // The second mover material against itself keeps the world's own settings.
    EXPECT_EQ(MstBridgeGetPerPairCallback(bridge, loose, loose), nullptr);
}

TEST_F(GameContacts, LandContactsTakeFrictionRestitutionAndSoftnessFromTheirRules) {
    // `grip` is the mover's roof friction percentage; at 100 the side rule is off. Where the blend
    // applies, friction moves from the mover's own value towards 1: 0.4 + (1 - 0.4) x 0.5 = 0.7.
    // `landContact` is expected to be 0 only for the side contacts at reduced grip.
    struct Case {
        const char* what;
        int16_t grip;
        float moverFriction;
        bool onRoof;
        Touch touch;
        float friction;
        uint8_t landContact;
    } cases[] = {
        {"ground contact: mover x material friction", 100, 0.5f, false, {{0, 0, 0}, kDown, 0.05f, 2}, 0.15f, 1},
        {"full grip: a deep side contact is no side contact", 100, 0.4f, false, {{0, 0, 0}, kSide, 0.35f, 0}, 0.4f, 1},
        {"reduced grip, side 0.35 deep: 0.4 + 0.6 x 0.5", 50, 0.4f, false, {{0, 0, 0}, kSide, 0.35f, 0}, 0.7f, 0},
        {"reduced grip, side 0.1 deep: no blend", 50, 0.4f, false, {{0, 0, 0}, kSide, 0.1f, 0}, 0.4f, 0},
        {"reduced grip, side 0.9 deep: blend capped at 1", 50, 0.4f, false, {{0, 0, 0}, kSide, 0.9f, 0}, 1.0f, 0},
        {"reduced grip, contact under it is ground", 50, 0.4f, false, {{0, 0, 0}, kDown, 0.9f, 0}, 0.4f, 1},
        {"on its roof: full friction whatever the surface", 100, 0.5f, true, {{0, 0, 0}, Vec3{0, 1, 0}, 0.02f, 2}, 1.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mover for each case keeps the land-contact flag of the last case out of this one.
        // They may overlap in the world because no physics step runs.
        Mover* m = Plain();
        m->m_RoofFrictionPercent = c.grip;
        m->m_Friction = c.moverFriction;
        if (c.onRoof) m->SetRotation(kRoofRows);
        Pair(ModelOf(nullptr), ModelOf(m), {c.touch});
        EXPECT_TRUE(OnGameObjectContact(&result, group));
        const std::vector<MdtContact*> live = Live();
        ASSERT_EQ(live.size(), 1u);
        EXPECT_NEAR(Friction(live[0]), c.friction, 1e-5f);
        const LandMaterial& p = materials[c.touch.material];
        EXPECT_FLOAT_EQ(MdtContactGetParams(live[0])->restitution, p.restitution);
        // The contact gets a tenth of the material's softness: material 2 has 0.01, so 0.001 is
        // expected.
        EXPECT_FLOAT_EQ(MdtContactGetParams(live[0])->softness, p.softness * 0.1f);
        EXPECT_EQ(m->m_LandContact, c.landContact);
    }
}

TEST_F(GameContacts, ALandImpactPostsItsMeanAndTheDriveThroughSurfaceTakesNoPart) {
    world.SetClock(5000);
    Mover* m = Plain();
    m->SetLinearVelocity(Vec3{3.0f, -4.0f, 0.0f});
    // The speed is 5 and its part along the normal 4, giving an impact of 16 and a slide of 4 / 5.
    // The solid touches at x 0 and 2 average to 1; counting the drive-through one at 9 would give
    // 11 / 3.
    Pair(ModelOf(nullptr), ModelOf(m),
         {{{0, 0, 0}, kDown, 0.01f, 2}, {{9, 9, 9}, kDown, 0.01f, 1}, {{2, 0, 4}, kDown, 0.01f, 0}});
    EXPECT_TRUE(OnGameObjectContact(&result, group));
    EXPECT_EQ(Live().size(), 2u) << "the drive-through contact is gone";
    ObjectCollisionEvent filter = ObjectCollisionEvent::InitFilter(m, -1, 0);
    ObjectCollisionEvent* e = Events::FindNextObjectCollision(filter);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->m_Impact, 16.0f) << "(n . v)^2";
    EXPECT_FLOAT_EQ(e->m_Slide, 0.8f) << "|n . v| / |v|";
    EXPECT_FLOAT_EQ(e->m_Position.x, 1.0f);
    EXPECT_FLOAT_EQ(e->m_Position.z, 2.0f);
    EXPECT_FLOAT_EQ(e->m_DamageScale, 2.0f) << "(3 + 1) / 2 over the solid contacts";
    EXPECT_FLOAT_EQ(e->m_Direction.y, -1.0f);
    EXPECT_EQ(m->m_LastContactTime, 5000);
    EXPECT_EQ(m->m_LandContactTime, 5000);
    EXPECT_FLOAT_EQ(m->m_ContactVector.y, -1.0f);

    // Only drive-through contacts: all dropped, no event.
    Mover* ghost = Plain();
    // The ghost is given a falling speed so that the missing event comes from the surface and not
    // from being at rest.
    ghost->SetLinearVelocity(Vec3{0.0f, -4.0f, 0.0f});
    Pair(ModelOf(nullptr), ModelOf(ghost), {{{0, 0, 0}, kDown, 0.2f, 1}, {{1, 0, 0}, kDown, 0.2f, 1}});
    EXPECT_FALSE(OnGameObjectContact(&result, group));
    EXPECT_TRUE(Live().empty());
    EXPECT_EQ(ObjectEvents(ghost), 0);

    // At rest on the land: held, no event.
    Mover* still = Plain();
    Pair(ModelOf(nullptr), ModelOf(still), {{{0, 0, 0}, kDown, 0.01f, 0}});
    EXPECT_TRUE(OnGameObjectContact(&result, group));
    EXPECT_EQ(ObjectEvents(still), 0);
}

TEST_F(GameContacts, AReportOnlyMoverIsNotHeldAndOnlyALooseOneReports) {
    Mover* m = Plain();
    m->m_ReportAll = 1;
    m->SetLinearVelocity(Vec3{0.0f, -2.0f, 0.0f});
    Pair(ModelOf(nullptr), ModelOf(m), {{{0, 0, 0}, kDown, 0.01f, 0}});
    EXPECT_FALSE(OnGameObjectContact(&result, group));
    EXPECT_EQ(ObjectEvents(m), 0);

    // A new group with the same touch and the same fall, so only the choice of callback differs
    // between the two halves.
    Pair(ModelOf(nullptr), ModelOf(m), {{{0, 0, 0}, kDown, 0.01f, 0}});
    EXPECT_FALSE(OnGameLooseObjectContact(&result, group));
    EXPECT_EQ(ObjectEvents(m), 1);
}

TEST_F(GameContacts, ALooseObjectFallsThroughMaterial27AndDriveThroughSurfacesButStillReports) {
    for (int32_t material : {27, 1}) {
        SCOPED_TRACE(material);
        Mover* rock = Plain();
        // The first touch is on solid material 0, so this shows that a single contact on material
        // 27 or a drive-through surface drops the whole pair.
        Pair(ModelOf(nullptr), ModelOf(rock), {{{0, 0, 0}, kDown, 0.01f, 0}, {{1, 0, 0}, kDown, 0.01f, material}});
        EXPECT_FALSE(OnGameLooseObjectContact(&result, group));
        EXPECT_EQ(Live().size(), 2u) << "nothing destroyed: the whole pair is dropped";
        EXPECT_EQ(ObjectEvents(rock), 1) << "posted even at rest";
    }
    // Material 27 holds a mover of the mover material like any other.
    Mover* m = Plain();
    Pair(ModelOf(nullptr), ModelOf(m), {{{0, 0, 0}, kDown, 0.01f, 27}});
    EXPECT_TRUE(OnGameObjectContact(&result, group));
}

TEST_F(GameContacts, TwoVehiclesStartFromNoFrictionAndGainItWithClosingSpeedOrDepth) {
    struct Case {
        float closing;
        float depth;
        float friction;
    } cases[] = {
        {10.0f, 0.05f, 0.0f},     // 10 or less, shallow: no friction
        {20.0f, 0.05f, 0.5f},     // (20 - 10) x 0.05
        {30.0f, 0.05f, 1.0f},     // capped at 1
        {5.0f, 0.15f, 0.5f},      // depth term: 0 + 1 x (0.05 x 10)
        {20.0f, 0.2f, 1.0f},      // the larger of 0.5 and 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.closing << " " << c.depth);
        VehicleMover* a = Vehicle();
        VehicleMover* b = Vehicle();
        // The limit lies above every depth in the table, so the penetration cap plays no part
        // here.
        a->m_MaxPenetration = b->m_MaxPenetration = 1.0f;
        // Only `a` moves, along +x against a normal of -x, so its speed is the whole closing
        // speed.
        a->SetLinearVelocity(Vec3{c.closing, 0, 0});
        Pair(ModelOf(a), ModelOf(b), {{{0, 0, 0}, Vec3{-1, 0, 0}, c.depth, 0}});
        EXPECT_TRUE(OnGameMoverContact(&result, group));
        EXPECT_NEAR(Friction(Live()[0]), c.friction, 1e-5f);
        EXPECT_EQ(MoverEvents(a), 1);
        // Both vehicles get the timer, although only `a` was moving.
        EXPECT_EQ(a->m_HitTimer, 250);
        EXPECT_EQ(b->m_HitTimer, 250);
        // Each vehicle notes the hit with its own share of the mass.
        EXPECT_FLOAT_EQ(a->m_LastHitPoint.x, 0.0f);
        EXPECT_GT(b->m_LastHitTime, -1000.0f);
        EXPECT_GT(a->m_LastHitTime, -1000.0f);
    }
}

TEST_F(GameContacts, AMoverPairsFrictionDepthCapBounceAndPassThroughRules) {
    Mover* a = Plain();
    Mover* b = Plain();
    // The base friction is the mean of the two movers: (0.6 + 0.2) / 2 = 0.4.
    a->m_Friction = 0.6f;
    b->m_Friction = 0.2f;
    a->m_MaxPenetration = 0.3f;
    b->m_MaxPenetration = 0.12f;
    // Shallow contacts keep the base 0.4; a deeper one's term carries on to the next.
    Pair(ModelOf(a), ModelOf(b),
         {{{0, 0, 0}, kSide, 0.05f, 0}, {{0, 0, 0}, kSide, 0.15f, 0}, {{0, 0, 0}, kSide, 0.05f, 0}});
    EXPECT_TRUE(OnGameMoverContact(&result, group));
    std::vector<MdtContact*> live = Live();
    EXPECT_NEAR(Friction(live[0]), 0.4f, 1e-5f);
    // The depth term is (0.15 - 0.1) x 10 = 0.5. It uses the full depth of 0.15, not the 0.12 that
    // the contact is cut to.
    EXPECT_NEAR(Friction(live[1]), 0.7f, 1e-5f) << "0.4 + 0.6 x 0.5";
    EXPECT_NEAR(Friction(live[2]), 0.7f, 1e-5f);
    EXPECT_FLOAT_EQ(MdtContactGetPenetration(live[1]), 0.12f) << "the smaller limit";
    EXPECT_FLOAT_EQ(MdtContactGetPenetration(live[0]), 0.05f);
    EXPECT_EQ(MoverEvents(a), 0) << "no approach, no event";

    // Reduced grip takes its share off where the contact presses on the mover's top.
    a->m_RoofFrictionPercent = 50;
    Pair(ModelOf(a), ModelOf(b), {{{0, 0, 0}, Vec3{0, 1, 0}, 0.01f, 0}});
    OnGameMoverContact(&result, group);
    // Leaves 0.4 - 0.3 = 0.1.
    EXPECT_NEAR(Friction(Live()[0]), 0.4f - 0.5f * 0.6f, 1e-5f);
    // Never below zero.
    b->m_RoofFrictionPercent = 0;
    Pair(ModelOf(a), ModelOf(b), {{{0, 0, 0}, Vec3{0, 1, 0}, 0.01f, 0}});
    // With `a` still at half grip, the share taken off for `b` as well would push friction under
    // zero, so the result must be exactly 0.
    b->SetRotation(kRoofRows);
    OnGameMoverContact(&result, group);
    EXPECT_EQ(Friction(Live()[0]), 0.0f);
    // Full grip again on both, so that the roof rule stays out of the cases below.
    a->m_RoofFrictionPercent = b->m_RoofFrictionPercent = 100;

    // A vehicle rebounds from a bouncy mover.
    VehicleMover* car = Vehicle();
    b->m_Bouncy = 1;
    Pair(ModelOf(b), ModelOf(car), {{{0, 0, 0}, kSide, 0.01f, 0}});
    OnGameMoverContact(&result, group);
    EXPECT_FLOAT_EQ(MdtContactGetParams(Live()[0])->restitution, 1.0f);
    EXPECT_FLOAT_EQ(MdtContactGetParams(Live()[0])->softness, 0.00045f);

    // Without both physical-collision flags the pair passes through, the event stands.
    b->m_MoverCollisions = 0;
    a->m_LandContact = 1;
    // The normal points from `b` to `a` along +x, so moving along -x is an approach and an event
    // is due.
    a->SetLinearVelocity(Vec3{-3, 0, 0});
    Pair(ModelOf(a), ModelOf(b), {{{0, 0, 0}, kSide, 0.01f, 0}});
    EXPECT_FALSE(OnGameMoverContact(&result, group));
    EXPECT_EQ(MoverEvents(a), 1);
    EXPECT_EQ(a->m_LandContact, 1);
    b->m_MoverCollisions = 1;
    // The same group and result are used again with only the flag changed, so the new outcome
    // comes from the flag alone.
    EXPECT_TRUE(OnGameMoverContact(&result, group));
    EXPECT_EQ(a->m_LandContact, 0) << "pushed by a mover, not resting on the land";

    // No-report suppresses the event; always-report forces it and drops the contacts.
    b->m_NoCollisionEvent = 1;
    // Ends the frame so that events posted by the calls above are no longer found; otherwise the
    // zero expected below would count them too.
    Events::EndFrame(0.02f);
    EXPECT_TRUE(OnGameMoverContact(&result, group));
    EXPECT_EQ(MoverEvents(a), 0);
    a->SetLinearVelocity(Vec3{0, 0, 0});
    // `b` still has its no-report flag and `a` is now at rest, so the event shows that
    // always-report overrides both.
    b->m_AlwaysReport = 1;
    EXPECT_FALSE(OnGameMoverContact(&result, group));
    EXPECT_EQ(MoverEvents(a), 1);
}

TEST_F(GameContacts, ARootedMoverIsTakenOutOfTheContactsUntilTheMomentumReachesItsMinimum) {
    // The car weighs 1000, so 4 m/s brings a momentum of 4000, under the minimum of 5000, and the
    // post holds. At 6 m/s it is 6000 and the post is let go. A minimum of -1 means the post is
    // not rooted.
    struct Case {
        int32_t minimum;
        float speed;
        bool held;
    } cases[] = {{-1, 0.0f, false}, {5000, 4.0f, true}, {5000, 6.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " at " << c.speed);
        Mover* post = Box(Vec3{0.2f, 2.0f, 0.2f}, Vec3{0, 1, 0}, 1, 50.0f);
        post->m_DamageModel = new Damage2(post);
        post->m_DamageModel->minUprootMomentum = c.minimum;
        post->m_DamageModel->uprootCountdown = -1;
        Mover* car = Box(Vec3{2, 1, 4}, Vec3{3, 0.5f, 0}, 1, 1000.0f);
        car->SetLinearVelocity(Vec3{-c.speed, 0, 0});
        Pair(post->m_Model, car->m_Model, {{{1, 1, 0}, kSide, 0.01f, 0}});
        // `Pair` sets no bodies on the group. They are set here because the callback holds a
        // rooted mover by emptying its body slot, which makes the solver treat that side as fixed.
        MdtContactGroupSetBodies(group, post->m_Body, car->m_Body);
        OnGameMoverContact(&result, group);
        EXPECT_EQ(MdtContactGroupGetBody(group, 0) == nullptr, c.held);
        EXPECT_NE(MdtContactGroupGetBody(group, 1), nullptr);
    }
}

// ---- On the physics step ----------------------------------------------------------------

TEST_F(GameContacts, ABoxDroppedOneMetreReboundsAtTheRestitutionTimesItsImpactSpeed) {
    materials[0].restitution = 0.2f;
    Ground(0);
    // The box is 1 high, so a centre at 1.5 puts its underside one metre above the ground.
    Mover* box = Box(Vec3{1, 1, 1}, Vec3{0.0f, 1.5f, 0.0f}, 1, 10.0f);
    const float impactSpeed = std::sqrt(2.0f * kG * 1.0f);
    float rebound = 0.0f;
    bool event = false;
    // The fall takes about 0.45 s, or 27 steps, so 60 steps leave time for the impact and the
    // rebound.
    for (int i = 0; i < 60; ++i) {
        Step([&] { event = event || ObjectEvents(box) > 0; });
        // The vertical speed is negative while falling, so the maximum stays 0 until the bounce.
        // Later bounces are weaker and do not raise it.
        rebound = std::fmax(rebound, box->m_LinearVelocity.y);
    }
    EXPECT_TRUE(event);
    EXPECT_NEAR(rebound, 0.2f * impactSpeed, 0.05f * 0.2f * impactSpeed);
}

TEST_F(GameContacts, OverADriveThroughSurfaceABoxFallsFreelyWithNoEvent) {
    Mover* slab = Ground(0);
    slab->m_PhysicsMaterial = 1;
    // The underside starts 0.1 above the surface, so the box reaches it after about 0.14 s and
    // spends the rest of the half second passing through.
    const float y0 = 0.6f;
    Mover* box = Box(Vec3{1, 1, 1}, Vec3{0.0f, y0, 0.0f}, 1, 10.0f);
    bool event = false;
    float before = y0;
    for (int i = 0; i < 29; ++i) Step([&] { event = event || ObjectEvents(box) > 0; });
    before = box->GetPosition().y;
    Step([&] { event = event || ObjectEvents(box) > 0; });
    // The step moves at the velocity of its end, so the height halfway through the last
    // step is the one to hold against the closed form at 0.5 s.
    const float t = 0.5f;
    const float expected = y0 - 0.5f * kG * t * t;
    // The falls after steps 29 and 30 are about 1.184 and 1.266, whose mean is the closed form's
    // 1.225. The last height alone would be off by 0.04, far outside the 1% tolerance of about
    // 0.006.
    EXPECT_NEAR(0.5f * (before + box->GetPosition().y), expected, 0.01f * std::fabs(expected));
    EXPECT_NEAR(box->m_LinearVelocity.y, -kG * t, 0.01f * kG * t);
    EXPECT_FALSE(event);
}

TEST_F(GameContacts, ACarDrivenIntoARootedPostStopsAndThePostStays) {
    materials[0].friction = 0.05f; // the car slides up to the post
    Ground(0);
    Mover* post = Box(Vec3{0.3f, 2.0f, 0.3f}, Vec3{0.0f, 1.0f, 0.0f}, 1, 50.0f);
    post->m_DamageModel = new Damage2(post);
    // Far above the car's momentum of 1000 x 5 = 5000, so the post stays rooted throughout.
    post->m_DamageModel->minUprootMomentum = 100000;
    post->m_DamageModel->uprootCountdown = -1;
    // The car is 4 long, so its nose starts at -2, with 1.85 to go to the post's face at -0.15.
    Mover* car = Box(Vec3{4.0f, 1.0f, 2.0f}, Vec3{-4.0f, 0.5f, 0.0f}, 1, 1000.0f);
    car->SetLinearVelocity(Vec3{5.0f, 0.0f, 0.0f});
    bool hit = false;
    float front = -2.0f;
    for (int i = 0; i < 90; ++i) {
        Step([&] { hit = hit || MoverEvents(post) > 0; });
        // Keeps the furthest point the nose ever reached, so a car that went into the post and was
        // pushed back out is still caught.
        front = std::fmax(front, car->GetPosition().x + 2.0f);
    }
    EXPECT_TRUE(hit);
    // The 0.1 allows for some penetration at the impact.
    EXPECT_LT(front, -0.15f + 0.1f) << "the car's nose never passes the post's face";
    EXPECT_LE(car->m_LinearVelocity.x, 0.05f) << "no longer driving on";
    EXPECT_NEAR(post->GetPosition().x, 0.0f, 0.02f);
    EXPECT_NEAR(post->GetPosition().y, 1.0f, 0.05f);
}

} // namespace

} // namespace game_contact_callbacks_test
