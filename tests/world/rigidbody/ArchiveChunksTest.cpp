// Rigid bodies and collision bodies out of archives: the writer's lines read back by the
// loader, the mapping (instances, chains, placement out of range, the mass scaled once),
// the activation bringing them in, two archives released in either order, and damaged
// chunks refused with the archive.

#include "ManifestArchive.h"
#include "RigidBodyFixture.h"

#include "core/ArchivePC.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/T_NODE.h"
#include "world/rigidbody/PhysicsArchiveChunks.h"

#include <cmath>
#include <cstring>
#include <string>

namespace archive_chunks_test {

namespace {

// Two crates on nodes (one turned and scaled), an octagonal hull barrel, a body without
// an instance and a box without an owner.
const char kScenery[] = R"(
node  CRATEPOS  -  pos=4,1,2 rot=0,90,0 scale=2
node  BARRELPOS -  pos=-3,0.5,1
body  CRATE   instance=CRATEPOS mass=10 activate=100 user=310,1,2 offset=0,0.5,0 lifetime=30 blink=25
box   CRATEBOX CRATE size=1,1,1 group=2 material=5
body  BARREL  instance=BARRELPOS mass=5
hull  BARRELHULL BARREL vertices=0.5,-0.5,0;0.35,-0.5,0.35;0,-0.5,0.5;-0.35,-0.5,0.35;-0.5,-0.5,0;-0.35,-0.5,-0.35;0,-0.5,-0.5;0.35,-0.5,-0.35;0.5,0.5,0;0.35,0.5,0.35;0,0.5,0.5;-0.35,0.5,0.35;-0.5,0.5,0;-0.35,0.5,-0.35;0,0.5,-0.5;0.35,0.5,-0.35 faces=0,1,2,3,4,5,6,7;8,9,10,11,12,13,14,15;0,1,9,8;1,2,10,9;2,3,11,10;3,4,12,11;4,5,13,12;5,6,14,13;6,7,15,14;7,0,8,15
body  LOOSE   mass=1
box   LOOSEBOX LOOSE
box   ALONE   - size=2,2,2
)";

// The tolerance is absolute and suits coordinates of a few units. Between 128 and 256 neighbouring
// floats are already about 1.5e-5 apart, so there this would demand near equality.
void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Several tests leave their archive loaded, so the counts checked in TearDown come back to the
// starting values only if closing the loader takes the archive's bodies out of the world.
class ArchiveChunksTest : public testing::Test {
protected:
    void SetUp() override {
        ArchivePC::Install();
        // The type table is emptied before the two registrations fill it, so each test starts with
        // the same set of types whatever ran before it.
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        RegisterRigidBodyArchiveTypes();
        // The world is a global shared between tests, so the counts are taken as a baseline and
        // the tests compare against baseline plus their own bodies.
        bodiesBefore = g_PhysicsWorld.GetRigidBodyCount();
        shapesBefore = g_PhysicsWorld.GetCollisionBodyCount();
    }
    void TearDown() override {
        CloseArchiveLoader();
        // One test sets the mass scale to 2. Left in place, it would multiply the masses of bodies
        // loaded by later tests.
        g_PhysicsWorld.SetMassScale(1.0f);
        EXPECT_EQ(g_PhysicsWorld.GetRigidBodyCount(), bodiesBefore);
        EXPECT_EQ(g_PhysicsWorld.GetCollisionBodyCount(), shapesBefore);
        // Unlike the two counts, this has no baseline: the endpoint list has to be completely
        // empty between tests.
        EXPECT_EQ(g_PhysicsWorld.GetFirstEndpoint(), nullptr);
    }
    std::vector<arcwriter::Entry> Parse(const std::string& manifest) { return ParseManifestEntries(dir, manifest); }
    Archive* LoadEntries(const std::string& base, const std::vector<arcwriter::Entry>& entries) {
        return StreamEntries(dir, base, entries);
    }
    // Unloads one archive now.
    void Unload(Archive** archive) {
        (*archive)->SetKeep(false);
        // The release is followed by several loader updates because the callers look at the
        // world's counts as soon as this returns.
        ReleaseArchive(archive);
        for (int i = 0; i < 8; ++i) {
            UpdateArchives();
        }
    }
    // The index counts from zero in manifest order: CRATE is 0, BARREL 1, LOOSE 2. The cast is
    // unchecked, so the type number has to be that of rigid bodies.
    static RigidBody* Body(Archive* a, int n) { return static_cast<RigidBody*>(a->GetNthOfType(n, 57)); }
    // Collision bodies in manifest order: CRATEBOX 0, BARRELHULL 1, LOOSEBOX 2, ALONE 3. A chunk
    // that built nothing gives null here.
    static CollisionBody* Shape(Archive* a, int n) { return static_cast<CollisionBody*>(a->GetNthOfType(n, 64)); }

    TempDir dir;
    int32_t bodiesBefore = 0;
    int32_t shapesBefore = 0;
};

TEST_F(ArchiveChunksTest, BodiesAreMappedToTheirInstancesAndChains) {
    // The scale has to be set before loading, because it is applied as a body joins the world.
    g_PhysicsWorld.SetMassScale(2.0f);
    Archive* a = LoadEntries("scenery", Parse(kScenery));
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    EXPECT_EQ(g_PhysicsWorld.GetRigidBodyCount(), bodiesBefore + 3);
    EXPECT_EQ(g_PhysicsWorld.GetCollisionBodyCount(), shapesBefore + 4);

    RigidBody* crate = Body(a, 0);
    ASSERT_NE(crate, nullptr);
    T_INSTANCE* node = static_cast<T_INSTANCE*>(a->GetInstance("CRATEPOS"));
    EXPECT_EQ(crate->GetInstance(), node);
    EXPECT_TRUE(crate->HasFlags(RB_HAS_INSTANCE | RB_OUT_OF_RANGE));
    // The mass is scaled once when the body joins: 10 x 2.
    EXPECT_FLOAT_EQ(crate->GetData()->mass, 20.0f);
    // GetMass gives the mass without the world's scale, while the stored mass and the inverse mass
    // carry it: 20 / 2 = 10 here, against 1 / 20 for the inverse.
    EXPECT_FLOAT_EQ(crate->GetMass(), 10.0f);
    EXPECT_FLOAT_EQ(crate->GetInverseMass(), 1.0f / 20.0f);
    // This equals the inertia of a solid unit cube at mass 10: 10 x (1 + 1) / 12 = 1.667. With the
    // scaled mass of 20 it would be 3.333.
    EXPECT_FLOAT_EQ(crate->GetInertia().x, 10.0f / 12.0f * 2.0f);
    uint16_t number;
    uint8_t b1, b2;
    crate->GetUserFields(&number, &b1, &b2);
    EXPECT_EQ(number, 310);
    EXPECT_EQ(b1, 1);
    EXPECT_EQ(b2, 2);
    EXPECT_EQ(crate->GetData()->activationDistance, 100);
    EXPECT_EQ(crate->GetData()->lifetime, 30);
    // Placed at the node with unit axes, scaled like it, the offset taken out in body space.
    ExpectNear(crate->GetInstanceScale(), Vec3{2, 2, 2});
    // The node stands at y = 1 and the offset is 0.5, giving 1 - 0.5 = 0.5. The offset is not
    // multiplied by the node's scale of 2, which would give 0. The turn about y leaves an offset
    // along y unchanged.
    ExpectNear(crate->GetPosition(), Vec3{4, 0.5f, 2});
    EXPECT_NEAR(crate->GetMatrix().m[2], -1.0f, 1e-5f); // x axis turned a quarter about y
    // Element 13 is the y translation, the one coordinate the offset altered, so this shows that
    // the start matrix was taken after the offset was applied.
    EXPECT_EQ(crate->GetStartMatrix().m[13], crate->GetMatrix().m[13]);
    // Synced back, the instance is where it was.
    float before[16], after[16];
    // The body's matrix has unit axes and lacks the offset, so the sync has to put back both the
    // scale of 2 and the 0.5 along y to reproduce the node's matrix.
    node->GetWorldMatrix(before);
    crate->SyncInstance();
    node->GetWorldMatrix(after);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(after[i], before[i], 1e-5f) << i;
    }

    CollisionBody* crateBox = Shape(a, 0);
    EXPECT_EQ(crate->GetFirstCollisionBody(), crateBox);
    EXPECT_EQ(crateBox->GetOwner(), crate);
    // This compares addresses, not values: the box refers to its owner's own matrix and so sees
    // each later movement of the body without a copy.
    EXPECT_EQ(crateBox->GetOwnerMatrix(), crate->GetMatrix().m);
    EXPECT_EQ(crateBox->GetShape(), SHAPE_BOX);
    EXPECT_EQ(crateBox->GetGroup(), 2);
    EXPECT_EQ(crateBox->GetDesc()->material, g_PhysicsWorld.GetContactMaterial(5));
    EXPECT_EQ(crateBox->GetNext(), nullptr);
    // The crate is still out of range after loading, and its box stays off the broad phase until a
    // world update brings the body in.
    EXPECT_FALSE(crateBox->IsOnSweep());

    RigidBody* barrel = Body(a, 1);
    HullCollisionBody* hull = ObjectCast<HullCollisionBody>(Shape(a, 1));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(barrel->GetFirstCollisionBody(), hull);
    const HullShape& shape = hull->GetHull();
    // Two rings of 8 vertices make 16, and two caps with eight sides make 10 faces. Each edge is
    // shared by two faces, so there are (8 + 8 + 8 x 4) / 2 = 24 edges.
    EXPECT_EQ(shape.vertexCount, 16);
    EXPECT_EQ(shape.planeCount, 10);
    EXPECT_EQ(shape.faceCount, 10);
    EXPECT_EQ(shape.edgeCount, 24);
    // The manifest lists both rings in the same turning sense, so normals taken from the vertex
    // order alone would point the same way for the bottom and the top.
    EXPECT_EQ(shape.planes[0].normal, (Vec3{0, -1, 0})); // the bottom, outward
    EXPECT_EQ(shape.faces[2].count, 4u);
    EXPECT_EQ(shape.faces[2].vertices[2], 9);
    ExpectNear(hull->GetDesc()->size, Vec3{1, 1, 1});
    // World vertices and planes are computed by these calls, so they come before the reads below.
    // Vertex 0 is (0.5, -0.5, 0) plus the node's (-3, 0.5, 1), which gives (-2.5, 0, 1).
    hull->UpdateBounds();
    hull->UpdateWorldGeometry();
    ExpectNear(hull->GetWorldVertices()[0], Vec3{-2.5f, 0, 1});
    EXPECT_NEAR(hull->GetWorldPlanes()[1].distance, 1.0f, 1e-5f); // the top at y = 1

    // No instance: not placed, not out of range. No owner: standing alone.
    RigidBody* loose = Body(a, 2);
    EXPECT_FALSE(loose->HasFlags(RB_OUT_OF_RANGE | RB_HAS_INSTANCE));
    EXPECT_EQ(loose->GetFirstCollisionBody(), Shape(a, 2));
    EXPECT_EQ(Shape(a, 3)->GetOwner(), nullptr);
    EXPECT_EQ(Shape(a, 3)->GetOwnerMatrix(), nullptr);
}

TEST_F(ArchiveChunksTest, TheViewerBringsNearBodiesIntoTheBroadPhase) {
    Archive* a = LoadEntries("scenery", Parse(kScenery));
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    RigidBody* crate = Body(a, 0);
    RigidBody* barrel = Body(a, 1);
    // The crate stands near x = 4 with an activation distance of 100, so a viewer at x = 400 is
    // almost four times too far away.
    g_PhysicsWorld.SetPosition(Vec3{400, 0, 0});
    g_PhysicsWorld.Update(1.0f / 60.0f);
    EXPECT_TRUE(crate->HasFlags(RB_OUT_OF_RANGE));
    g_PhysicsWorld.SetPosition(Vec3{0, 0, 0});
    for (int i = 0; i < 3; ++i) {
        g_PhysicsWorld.Update(1.0f / 60.0f);
    }
    EXPECT_FALSE(crate->HasFlags(RB_OUT_OF_RANGE));
    EXPECT_FALSE(barrel->HasFlags(RB_OUT_OF_RANGE));
    EXPECT_TRUE(crate->GetFirstCollisionBody()->IsOnSweep());
    EXPECT_TRUE(barrel->GetFirstCollisionBody()->IsOnSweep());
    // Far away again; then enabled and reset (as a land block's activation does): a body
    // in range always has its collision bodies on the broad phase, so it meets the others
    // at once; the activation takes it out again.
    g_PhysicsWorld.SetPosition(Vec3{400, 0, 0});
    for (int i = 0; i < 3; ++i) {
        g_PhysicsWorld.Update(1.0f / 60.0f);
    }
    // Both conditions are asserted first, since the checks after Reset would prove nothing if the
    // crate were still in range from the earlier steps.
    ASSERT_TRUE(crate->HasFlags(RB_OUT_OF_RANGE));
    ASSERT_FALSE(crate->GetFirstCollisionBody()->IsOnSweep());
    crate->Enable();
    crate->Reset();
    EXPECT_FALSE(crate->HasFlags(RB_OUT_OF_RANGE));
    EXPECT_TRUE(crate->GetFirstCollisionBody()->IsOnSweep());
    for (int i = 0; i < 3; ++i) {
        g_PhysicsWorld.Update(1.0f / 60.0f);
    }
    EXPECT_TRUE(crate->HasFlags(RB_OUT_OF_RANGE));
    EXPECT_FALSE(crate->GetFirstCollisionBody()->IsOnSweep());
    // TearDown does not restore the viewer's position, and the next test relies on bodies near the
    // origin being in range without setting it.
    g_PhysicsWorld.SetPosition(Vec3{});
}

TEST_F(ArchiveChunksTest, TwoArchivesReleaseOnlyTheirOwnBodiesInEitherOrder) {
    // Both orders are run because the endpoints of the two archives share one linked list, and
    // unlinking the older bodies takes a different path through it than unlinking the newer ones.
    for (int order = 0; order < 2; ++order) {
        Archive* first = LoadEntries("first", Parse(kScenery));
        Archive* second = LoadEntries("second", Parse(kScenery));
        ASSERT_EQ(first->GetState(), ARCHIVE_LOADED);
        ASSERT_EQ(second->GetState(), ARCHIVE_LOADED);
        EXPECT_EQ(g_PhysicsWorld.GetRigidBodyCount(), bodiesBefore + 6);
        // Both archives' bodies in range, on the endpoint list together.
        for (int i = 0; i < 6; ++i) {
            g_PhysicsWorld.Update(1.0f / 60.0f);
        }
        Archive* goes = order == 0 ? first : second;
        Archive* stays = order == 0 ? second : first;
        // Fetched before the other archive goes, so that the same pointer can be looked up in the
        // world afterwards.
        RigidBody* kept = Body(stays, 0);
        Unload(&goes);
        EXPECT_EQ(g_PhysicsWorld.GetRigidBodyCount(), bodiesBefore + 3);
        EXPECT_EQ(g_PhysicsWorld.GetCollisionBodyCount(), shapesBefore + 4);
        EXPECT_TRUE(g_PhysicsWorld.IsRegistered(kept));
        // Each endpoint's owner is read here, so an endpoint left behind by the released archive
        // would show up as a foreign owner or as a read of freed memory.
        for (SweepEndpoint* e = g_PhysicsWorld.GetFirstEndpoint(); e; e = e->next) {
            EXPECT_EQ(e->owner->GetArchive(), stays);
        }
        // The world steps on with the remaining bodies.
        for (int i = 0; i < 10; ++i) {
            g_PhysicsWorld.Update(1.0f / 60.0f);
        }
        Unload(&stays);
        EXPECT_EQ(g_PhysicsWorld.GetRigidBodyCount(), bodiesBefore);
        EXPECT_EQ(g_PhysicsWorld.GetFirstEndpoint(), nullptr);
    }
}

// Little-endian field writers over a record.
void Set32(std::vector<uint8_t>& r, size_t at, uint32_t v) {
    // Shifting makes the byte order independent of the host: 1000000 is 0x000F4240 and is stored
    // as 40 42 0F 00. The index is not checked, so all four bytes must lie inside the record.
    for (int i = 0; i < 4; ++i) {
        r[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}
void SetF(std::vector<uint8_t>& r, size_t at, float f) {
    uint32_t bits;
    // Copying the bits stores the float's exact pattern, which also lets a NaN go into the record.
    memcpy(&bits, &f, 4);
    Set32(r, at, bits);
}

TEST_F(ArchiveChunksTest, DamagedChunksFailTheirArchive) {
    const std::vector<arcwriter::Entry> good = Parse(kScenery);
    // Entries: 0, 1 nodes; 2 CRATE; 3 CRATEBOX; 4 BARREL; 5 BARRELHULL; 6 LOOSE; 7 LOOSEBOX; 8 ALONE.
    const size_t hullV = 92, hullN = hullV + 4 + 16 * 12, hullE = hullN + 4 + 10 * 16, hullF = hullE + 4 + 24 * 2;
    // The lambdas capture nothing so that they convert to plain function pointers, which is why
    // the hull offsets reach them through `at`. Those offsets follow from the layout: vertices at
    // 92, planes at 92 + 4 + 192 = 288, edges at 288 + 4 + 160 = 452, faces at 452 + 4 + 48 = 504.
    struct Case {
        const char* what;
        size_t entry;
        void (*damage)(std::vector<uint8_t>&, size_t);
        size_t at;
        const char* log;
    } cases[] = {
        {"short body", 2, [](std::vector<uint8_t>& r, size_t) { r.resize(52); }, 0, "shorter than 56"},
        {"no mass", 2, [](std::vector<uint8_t>& r, size_t) { SetF(r, 4, 0.0f); }, 0, "positive mass"},
        {"bad inertia", 2, [](std::vector<uint8_t>& r, size_t) { SetF(r, 36, NAN); }, 0, "not finite"},
        {"first beyond", 2, [](std::vector<uint8_t>& r, size_t) { Set32(r, 16, 4); }, 0, "first collision body"},
        {"instance beyond", 2, [](std::vector<uint8_t>& r, size_t) { Set32(r, 20, 2); }, 0, "instance"},
        {"short header", 3, [](std::vector<uint8_t>& r, size_t) { r.resize(80); }, 0, "shorter than 92"},
        {"group 9", 3, [](std::vector<uint8_t>& r, size_t) { r[2] = 9; }, 0, "above 7"},
        {"owner beyond", 3, [](std::vector<uint8_t>& r, size_t) { Set32(r, 4, 3); }, 0, "owner"},
        {"next beyond", 3, [](std::vector<uint8_t>& r, size_t) { Set32(r, 12, 0xFFFFFFF0u); }, 0, "next"},
        {"vertices past", 5, [](std::vector<uint8_t>& r, size_t at) { Set32(r, at, 1000000); }, hullV, "run past"},
        {"planes past", 5, [](std::vector<uint8_t>& r, size_t at) { Set32(r, at, 0x10000000); }, hullN, "run past"},
        {"faces and planes", 5, [](std::vector<uint8_t>& r, size_t at) { Set32(r, at, 9); }, hullF, "pair up"},
        {"edge vertex", 5, [](std::vector<uint8_t>& r, size_t at) { r[at + 4 + 3] = 16; }, hullE, "hull edge"},
        {"face vertex", 5, [](std::vector<uint8_t>& r, size_t) { r.back() = 200; }, 0, "hull face"},
        {"empty face", 5, [](std::vector<uint8_t>& r, size_t at) { Set32(r, at + 4, 0); }, hullF, "no vertices"},
        {"short hull", 5, [](std::vector<uint8_t>& r, size_t) { r.resize(r.size() - 3); }, 0, "run past"},
    };
    // Many of the bad values are the first one out of range: collision body 4 of four, node 2 of
    // two, owner 3 of three, vertex 16 of sixteen. The plane count 0x10000000 times 16 bytes is
    // 2^32, which wraps to 0 in 32 bits, so the size check must not be fooled by the product.
    for (const Case& c : cases) {
        // Each case damages its own copy, so one kind of damage cannot hide another.
        std::vector<arcwriter::Entry> entries = good;
        c.damage(entries[c.entry].record, c.at);
        LogCapture log;
        Archive* a = LoadEntries("damaged", entries);
        EXPECT_EQ(a->GetState(), ARCHIVE_FAILED) << c.what;
        EXPECT_TRUE(log.contains(c.log)) << c.what << ": " << log.text();
        // The counts are checked before the failed archive is unloaded: the failure itself must
        // leave nothing in the world.
        EXPECT_EQ(g_PhysicsWorld.GetRigidBodyCount(), bodiesBefore) << c.what;
        EXPECT_EQ(g_PhysicsWorld.GetCollisionBodyCount(), shapesBefore) << c.what;
        Unload(&a);
    }
}

TEST_F(ArchiveChunksTest, ALoopingChainFailsAndUnknownShapesAndMaterialsAreSkipped) {
    // CRATEBOX and LOOSEBOX name each other as the next of the chain.
    std::vector<arcwriter::Entry> entries = Parse(kScenery);
    // Offset 12 holds the next index. CRATEBOX is collision body 0 and LOOSEBOX is 2, so the chain
    // runs 0, 2, 0. Both indices are in range, so a range check alone would accept them.
    Set32(entries[3].record, 12, 2);
    Set32(entries[7].record, 12, 0);
    {
        LogCapture log;
        Archive* a = LoadEntries("looping", entries);
        EXPECT_EQ(a->GetState(), ARCHIVE_FAILED);
        EXPECT_TRUE(log.contains("form a loop")) << log.text();
        Unload(&a);
    }
    // A shape number the world does not know builds nothing; a material id out of range
    // gets no material; neither fails the archive.
    entries = Parse(kScenery);
    // Byte 0 is the shape number, and offset 8 in the line below is the material id. The two
    // changes hit different records, ALONE and LOOSEBOX, so each effect is seen on its own.
    entries[8].record[0] = 5;
    Set32(entries[7].record, 8, 300);
    Archive* a = LoadEntries("skipped", entries);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    // The skipped chunk was the last of the four, so the indices of the other three are
    // unaffected.
    EXPECT_EQ(Shape(a, 3), nullptr);
    EXPECT_EQ(Shape(a, 2)->GetDesc()->material, nullptr);
    EXPECT_EQ(g_PhysicsWorld.GetCollisionBodyCount(), shapesBefore + 3);
}

TEST_F(ArchiveChunksTest, TheWriterRefusesLinesThatMakeNoSoundChunk) {
    // The error is matched as a part of the message, so the writer may add text around it.
    struct Case {
        const char* manifest;
        const char* error;
    } cases[] = {
        {"body A collision=NOBOX", "\"NOBOX\" is not a box or hull line"},
        {"body A instance=NONODE", "\"NONODE\" is not a scene node line"},
        {"box B NOBODY", "\"NOBODY\" is not a body line"},
        {"box B - group=8", "bad value in \"group=8\""},
        {"box B - spin=1", "unknown option \"spin=1\" for box"},
        {"hull H - vertices=0,0,0;1,0,0;0,1,0 faces=0,1,3", "face vertex 3 is not a vertex"},
        {"hull H - vertices=0,0,0;1,0,0;0,1,0 faces=0,1", "bad value in \"faces=0,1\""},
        {"hull H - vertices=0,0,0;1,0,0;2,0,0 faces=0,1,2", "a face without area"},
        {"hull H -", "a hull needs vertices= and faces="},
        {"body A user=70000,0,0", "bad value in \"user=70000,0,0\""},
    };
    // The limits behind some cases: a group goes up to 7, the first user field has 16 bits and so
    // ends at 65535, and three points on one line span no area from which a face normal could be
    // made.
    for (const Case& c : cases) {
        std::vector<arcwriter::Entry> entries;
        std::string error;
        EXPECT_FALSE(arcwriter::ParseManifest(c.manifest, dir.path(), &entries, &error)) << c.manifest;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.manifest << ": " << error;
    }
}

TEST_F(ArchiveChunksTest, TheDecodersCheckEveryReferenceAgainstTheArchivesCounts) {
    const std::vector<arcwriter::Entry> entries = Parse(kScenery);
    ChunkReferenceLimits limits;
    // These are the counts of the manifest: three bodies, four collision bodies and two nodes. An
    // index is valid when it is below its count.
    limits.rigidBodies = 3;
    limits.collisionBodies = 4;
    limits.sceneObjects = 2;
    const char* why = "";
    RigidBodyChunk body;
    ASSERT_TRUE(DecodeRigidBodyChunk(entries[2].record.data(), 56, limits, &body, &why)) << why;
    // The CRATE line names no collision body, so the field holds -1 for none. The crate still gets
    // its box on loading, through the owner named by the box.
    EXPECT_EQ(body.firstCollisionBody, -1);
    EXPECT_EQ(body.instance, 0);
    EXPECT_EQ(body.data.flags, RB_DEFAULT_FLAGS);
    EXPECT_FLOAT_EQ(body.data.mass, 10.0f);
    // The manifest gives no drag, so this is the value the writer fills in by default.
    EXPECT_FLOAT_EQ(body.data.linearDrag, 0.059f);
    EXPECT_EQ(body.data.blinkStart, 25);
    // With no scene objects, even the crate's instance index 0 is out of range, though the record
    // itself is unchanged.
    limits.sceneObjects = 0;
    EXPECT_FALSE(DecodeRigidBodyChunk(entries[2].record.data(), 56, limits, &body, &why));
    CollisionBodyChunk shape;
    limits.rigidBodies = 0;
    EXPECT_FALSE(DecodeCollisionBodyChunk(entries[3].record.data(), 92, limits, &shape, &why));
    // A refused chunk hands back no hull block, so there is nothing for the caller to free.
    EXPECT_EQ(shape.hullBlock, nullptr);
    // The barrel is body 1, so the hull's owner would be refused while the limit is 0.
    limits.rigidBodies = 3;
    const std::vector<uint8_t>& hull = entries[5].record;
    ASSERT_TRUE(DecodeCollisionBodyChunk(hull.data(), static_cast<uint32_t>(hull.size()), limits, &shape, &why));
    EXPECT_EQ(shape.shape, SHAPE_HULL);
    EXPECT_EQ(shape.owner, 1);
    EXPECT_EQ(shape.hull.vertexCount, 16);
    // After a successful decode the hull block belongs to the caller. It is freed last, once the
    // hull has been read.
    operator delete(shape.hullBlock);
}

} // namespace

} // namespace archive_chunks_test
