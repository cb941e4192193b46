// Collision shapes from the shape scope and from shape files: placements, aggregates,
// the box mesh, bounds, damaged files and the limits on boxes and shapes.

#include "WorldFixture.h"
#include "core/Cmemfile.h"
#include "core/ScriptReader.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace collision_geometry_test {

namespace {

// Shape-file bytes written by hand, field by field.
struct Bytes {
    std::vector<uint8_t> data;
    // Writes the low byte first whatever the host's byte order, so 30 becomes 1E 00 00 00. The
    // damaged files rely on this when they change a field by overwriting its first byte.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Copies the float's bits unchanged, so a NaN reaches the loader as it is.
    void F32(float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        U32(v);
    }
    // Sixteen bytes, with the tag at byte 0 and the size at byte 8. The size counts only what
    // follows the header, so the caller keeps it equal to the bytes it writes next unless the
    // mismatch is what the test is about.
    void Header(uint32_t tag, uint32_t size) {
        U32(tag);
        U32(0);
        U32(size);
        U32(0);
    }
    // Identity rotation with the translation in elements 12 to 14, the last row; 64 bytes in all.
    void Matrix(float x, float y, float z) {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
        for (float f : m) F32(f);
    }
    void Box(float x, float y, float z, float dx, float dy, float dz) {
        // 76 is 64 bytes of matrix and 12 of dimensions. The dimensions are full edge lengths, so
        // the bounds lie half of each from the centre.
        Header(35, 76);
        Matrix(x, y, z);
        F32(dx);
        F32(dy);
        F32(dz);
    }
};

// Starts a file with its tag 30 header and the shape count, 20 bytes together, so the first record
// begins at byte 20. The count is written as given and need not match the records added later.
Bytes File(uint32_t count) {
    Bytes b;
    b.Header(30, 4);
    b.U32(count);
    return b;
}

CollisionGeometry* Load(const std::vector<uint8_t>& bytes, World* world, const char* name = "DATA\\CRATE") {
    // The caller's bytes are const, while the attached buffer has to stay alive until the file is
    // closed; a local copy serves both needs.
    std::vector<uint8_t> copy = bytes;
    Cmemfile file;
    file.AttachBuffer(copy.data(), static_cast<int32_t>(copy.size()));
    CollisionGeometry* g = CollisionGeometry::LoadShapeFile(name, file, world);
    file.Close();
    return g;
}

void ExpectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(WorldFixture, TwoBoxRecordsMakeAnAggregateWithAnIdentityPlacementAndBoundsOverBoth) {
    Bytes b = File(2);
    b.Box(-1.0f, 0.5f, 0.0f, 2.0f, 1.0f, 1.0f);
    b.Header(99, 8); // another tag: skipped by its size, not counted
    b.U32(0xDEADBEEF);
    b.U32(0xDEADBEEF);
    b.Box(1.5f, 0.5f, 0.0f, 1.0f, 1.0f, 3.0f);
    CollisionGeometry* g = Load(b.data, &world);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->GetName(), "CRATE");
    EXPECT_EQ(McdGeometryGetType(g->GetCurrentGeometry()), kMcdAggregate);
    EXPECT_EQ(McdAggregateGetElementCount(g->GetCurrentGeometry()), 2);
    // The second slot stays empty for ordinary records; only the box mesh test below finds both
    // filled.
    EXPECT_EQ(g->GetGeometry(1), nullptr);
    // Elements 0, 5, 10 and 15 are the diagonal. Each box's own offset is kept inside the
    // aggregate, which leaves the shape's placement as identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g->GetPlacement()[i], (i % 5 == 0) ? 1.0f : 0.0f);
    // Along x the boxes span -2 to 0 and 1 to 2. Along z the second is the wider, 3 / 2 = 1.5 each
    // way, so the bounds need both boxes with their offsets.
    ExpectVec(g->GetBoundsMin(), -2.0f, 0.0f, -1.5f);
    ExpectVec(g->GetBoundsMax(), 2.0f, 1.0f, 1.5f);
    g->RemoveRef();
    // One release has to free the two boxes as well as the aggregate that holds them.
    EXPECT_EQ(McdFrameworkGetGeometryCount(world.GetFramework()), 0);
}

TEST_F(WorldFixture, OneSphereIsTheGeometryItselfAndItsBoundsIgnoreItsPlacement) {
    Bytes b = File(1);
    // 68 is 64 bytes of matrix and 4 of radius.
    b.Header(36, 68);
    b.Matrix(5.0f, 0.0f, 0.0f);
    b.F32(0.75f);
    CollisionGeometry* g = Load(b.data, &world);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(McdGeometryGetType(g->GetCurrentGeometry()), kMcdSphere);
    EXPECT_FLOAT_EQ(McdSphereGetRadius(g->GetCurrentGeometry()), 0.75f);
    EXPECT_EQ(g->GetPlacement()[12], 5.0f);
    // With the placement's 5 added, x would reach 5.75.
    ExpectVec(g->GetBoundsMax(), 0.75f, 0.75f, 0.75f);
    g->RemoveRef();
}

TEST_F(WorldFixture, ABoxMeshFirstFillsBothSlotsTurnedAboutXAndEndsTheReading) {
    Bytes b = File(3);
    // Matrix, three dimensions, the vertex count and two vertices of 12 bytes each.
    b.Header(37, 64 + 12 + 4 + 24);
    b.Matrix(0.0f, 2.0f, 0.0f);
    b.F32(2.0f);
    b.F32(1.0f);
    b.F32(4.0f);
    b.U32(2);
    // These vertices lie far outside the box; the bounds checked below come from the dimensions
    // and not from them.
    for (int i = 0; i < 6; ++i) b.F32(9.0f);
    b.Box(0, 0, 0, 1, 1, 1); // never read
    CollisionGeometry* g = Load(b.data, &world);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(McdGeometryGetType(g->GetGeometry(0)), kMcdBox);
    EXPECT_EQ(McdGeometryGetType(g->GetGeometry(1)), kMcdBox);
    float d[3];
    McdBoxGetDimensions(g->GetGeometry(1), d);
    EXPECT_EQ(d[2], 4.0f);
    // Placement x Rx(pi): every row's y and z change sign, the translation's too.
    EXPECT_EQ(g->GetPlacement()[5], -1.0f);
    EXPECT_EQ(g->GetPlacement()[10], -1.0f);
    EXPECT_EQ(g->GetPlacement()[13], -2.0f);
    // The turned placement counts here, unlike the sphere's: y is -2 less half of 1, which gives
    // -2.5. The x and z values are half of 2 and half of 4.
    ExpectVec(g->GetBoundsMin(), -1.0f, -2.5f, -2.0f);
    EXPECT_TRUE(g->ResizeBox(1, 3.0f, 3.0f, 3.0f));
    g->RemoveRef();
    EXPECT_EQ(McdFrameworkGetGeometryCount(world.GetFramework()), 0) << "both boxes went";
}

TEST_F(WorldFixture, DamagedShapeFilesGiveALoggedNull) {
    Bytes good = File(1);
    good.Box(0, 0, 0, 1, 1, 1);
    Bytes wrongTag = good;
    wrongTag.data[0] = 31;
    Bytes noShapes = File(0);
    Bytes shortCount = File(2);
    shortCount.Box(0, 0, 0, 1, 1, 1);
    Bytes tooLong = good;
    // Byte 28 is the low byte of the first record's size: 16 for the file header, 4 for the count
    // and 8 into the record header. It turns 76 into 200 while 76 bytes remain.
    tooLong.data[16 + 4 + 8] = 200; // the record's size runs past the end
    Bytes shortRecord = File(1);
    shortRecord.Header(35, 40);
    // Fills the 40 bytes the header announces, so the record fits in the file and fails only
    // because a box needs 76.
    for (int i = 0; i < 10; ++i) shortRecord.U32(0);
    Bytes meshPastRecord = File(1);
    meshPastRecord.Header(37, 80);
    meshPastRecord.Matrix(0, 0, 0);
    for (int i = 0; i < 3; ++i) meshPastRecord.F32(1.0f);
    // The 80 bytes hold the matrix, dimensions and count but no vertex. At 12 bytes each this
    // count asks for 12,000,000,000 bytes, more than 32 bits can hold, so a size check done on a
    // wrapped product could miss it.
    meshPastRecord.U32(1000000000);
    Bytes flat = File(1);
    flat.Box(0, 0, 0, 1, 0, 1);
    Bytes nanRadius = File(1);
    nanRadius.Header(36, 68);
    nanRadius.Matrix(0, 0, 0);
    nanRadius.F32(std::nanf(""));
    Bytes farAway = File(1);
    farAway.Box(0, 1e9f, 0, 1, 1, 1);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } kCases[] = {
        {"a flat box", flat.data, "not usable numbers"},
        {"a sphere of no number", nanRadius.data, "not usable numbers"},
        {"a placement a million kilometres away", farAway.data, "not usable numbers"},
        {"empty", {}, "no header"},
        {"half a header", std::vector<uint8_t>(good.data.begin(), good.data.begin() + 9), "no header"},
        {"no count", std::vector<uint8_t>(good.data.begin(), good.data.begin() + 18), "no shape count"},
        {"first tag 31", wrongTag.data, "first tag is not 30"},
        {"no shapes", noShapes.data, "no shapes"},
        {"count past the end", shortCount.data, "ends before its count"},
        {"size past the end", tooLong.data, "runs past the end"},
        {"record too short", shortRecord.data, "shorter than its shape"},
        {"mesh vertices past the record", meshPastRecord.data, "vertices run past"},
        {"cut in a record", std::vector<uint8_t>(good.data.begin(), good.data.end() - 1), "runs past the end"},
    };
    for (const auto& c : kCases) {
        // A fresh capture for each file, so that a reason logged for an earlier one cannot satisfy
        // this check.
        LogCapture log;
        EXPECT_EQ(Load(c.bytes, &world), nullptr) << c.what;
        EXPECT_TRUE(log.contains("ERROR: CollisionGeometry::LoadShapeFile DATA\\CRATE")) << c.what;
        EXPECT_TRUE(log.contains(c.reason)) << c.what << ": " << log.text();
    }
    // The file with a count of 2 has one good box before it fails, so this also covers a failure
    // after a valid record.
    EXPECT_EQ(McdFrameworkGetGeometryCount(world.GetFramework()), 0) << "nothing was made";
}

TEST_F(WorldFixture, ShapesBeyondNineAreLeftOutWithALog) {
    Bytes b = File(11);
    for (int i = 0; i < 11; ++i) b.Box(static_cast<float>(i), 0, 0, 1, 1, 1);
    LogCapture log;
    CollisionGeometry* g = Load(b.data, &world);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(log.contains("more than 9 shapes"));
    EXPECT_EQ(McdAggregateGetElementCount(g->GetCurrentGeometry()), 9);
    // The nine kept boxes have centres 0 to 8, and 8 + 0.5 is 8.5; all eleven would reach 10.5.
    EXPECT_NEAR(g->GetBoundsMax().x, 8.5f, 1e-5f) << "the shapes left out take no part";
    g->RemoveRef();
}

// A scope read from text; the reader stands at the scope's first token.
CollisionGeometry* Scope(const char* text, World* world) {
    ScriptReader reader;
    EXPECT_TRUE(reader.OpenBuffer(text, static_cast<int>(strlen(text)), "shape.txt"));
    CollisionGeometry* g = new CollisionGeometry;
    // The text is needed only during this call. The shape is returned with one reference, which
    // the caller gives up through RemoveRef.
    g->ReadScope(reader, world, nullptr);
    reader.CloseAll();
    return g;
}

TEST_F(WorldFixture, AScopeBoxTakesItsTranslationAsZYXAndAnEmptyScopeIsAUnitBox) {
    // After the dimensions 2, 1 and 4 come three rotation numbers and then the translation, here 3
    // 0 0.
    CollisionGeometry* one = Scope("{ BOX 2 1 4 0 0 0 3 0 0 }", &world);
    float d[3];
    McdBoxGetDimensions(one->GetCurrentGeometry(), d);
    EXPECT_EQ(d[0], 2.0f);
    EXPECT_EQ(d[1], 1.0f);
    EXPECT_EQ(d[2], 4.0f);
    EXPECT_EQ(one->GetPlacement()[12], 0.0f);
    EXPECT_EQ(one->GetPlacement()[14], 3.0f) << "the first translation number is z";
    one->RemoveRef();

    CollisionGeometry* empty = Scope("{ }", &world);
    McdBoxGetDimensions(empty->GetCurrentGeometry(), d);
    EXPECT_EQ(d[0] * d[1] * d[2], 1.0f);
    empty->RemoveRef();

    // A quarter turn about y: the x axis row goes to (0, 0, -1) (the rows of Ry).
    CollisionGeometry* turned = Scope("{ BOX 1 1 1 0 1.5707963 0 0 0 0 BOX 1 1 1 0 0 0 0 0 5 }", &world);
    EXPECT_EQ(McdGeometryGetType(turned->GetCurrentGeometry()), kMcdAggregate);
    EXPECT_EQ(McdAggregateGetElementCount(turned->GetCurrentGeometry()), 2);
    turned->RemoveRef();
    Matrix4 m;
    ScriptReader reader;
    const char text[] = "0 1.5707963 0 1 2 3";
    ASSERT_TRUE(reader.OpenBuffer(text, static_cast<int>(sizeof(text) - 1), "t"));
    // The rotation comes first, then 1 2 3 as z, y and x: element 14 gets 1 and element 12 gets 3.
    ReadTransform(reader, &m);
    EXPECT_NEAR(m.m[2], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[8], 1.0f, 1e-6f);
    EXPECT_EQ(m.m[12], 3.0f);
    EXPECT_EQ(m.m[14], 1.0f);
    reader.CloseAll();
}

TEST_F(WorldFixture, AScopeKeepsTenBoxesAndLeavesOutTheRestWithALog) {
    std::string text = "{";
    // The loop number is the last of the translation, so the boxes stand along x. The scope's
    // limit of ten is separate from the shape file's nine.
    for (int i = 0; i < 12; ++i) text += " BOX 1 1 1 0 0 0 0 0 " + std::to_string(i);
    text += " }";
    LogCapture log;
    CollisionGeometry* g = Scope(text.c_str(), &world);
    EXPECT_EQ(McdAggregateGetElementCount(g->GetCurrentGeometry()), 10);
    EXPECT_TRUE(log.contains("more than 10 boxes"));
    g->RemoveRef();
    EXPECT_EQ(McdFrameworkGetGeometryCount(world.GetFramework()), 0);
}

TEST_F(WorldFixture, AShapeSharedByTwoMoversGoesOnlyWithTheSecondRelease) {
    Bytes b = File(1);
    b.Box(0, 0, 0, 1, 1, 1);
    CollisionGeometry* g = Load(b.data, &world);
    ASSERT_NE(g, nullptr);
    Mover* first = new Mover;
    Mover* second = new Mover;
    ASSERT_TRUE(world.AddMover(first));
    ASSERT_TRUE(world.AddMover(second));
    first->SetCollisionGeometry(g);
    // Load's reference passes to the first mover and this one is for the second. Each mover drops
    // one when deleted; without this call the first deletion would free the shape while the second
    // mover still used it.
    g->AddRef();
    second->SetCollisionGeometry(g);
    // Half the diagonal of a unit cube, about 0.866.
    EXPECT_FLOAT_EQ(first->m_BoundingRadius, std::sqrt(3.0f) / 2.0f);
    delete first;
    EXPECT_EQ(McdFrameworkGetGeometryCount(world.GetFramework()), 1);
    delete second;
    EXPECT_EQ(McdFrameworkGetGeometryCount(world.GetFramework()), 0);
}

} // namespace

} // namespace collision_geometry_test
