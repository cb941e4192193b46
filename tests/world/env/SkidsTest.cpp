// Skid marks: registration limits and the record that moves in when a wheel leaves, the
// intensity easing (20, 34, settling at 69), the colour of the mark, quads of at most 5
// units (sooner on a bend), a jump that ends a mark, a wheel that stops sliding, and the
// ring of 512.

#include "BlockFixture.h"
#include "world/env/Skids.h"

#include <cmath>
#include <memory>

namespace skids_test {

namespace {

class FakeWheel : public SkidSource {
public:
    uint8_t GetSkidSlot() const override { return slot; }
    void SetSkidSlot(uint8_t s) override { slot = s; }
    uint8_t GetSkidAmount() const override { return amount; }
    Contact GetSkidContact() const override { return contact; }
    int32_t GetPhysicsDetail() const override { return detail; }
    uint32_t GetSkidColour() const override { return colour; }
    void At(float x, float z) { contact.position = Vec3{x, 0.0f, z}; }
    uint8_t slot = 0;
    uint8_t amount = 255;
    Contact contact;
    int32_t detail = 2;
    uint32_t colour = 0xFF404040u;
};

struct SkidMarks : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        WriteArchive("Skids", {{"note", "marks"}});
        Skids::Init("Skids.arc", 3, nullptr);
        ASSERT_NE(Skids::GetArchive(), nullptr);
        UpdateArchivesUntilSettled(Skids::GetArchive());
    }
    void TearDown() override {
        Skids::Release();
        BlockFixture::TearDown();
    }
    // A wheel that outlives the marks' release.
    FakeWheel& New() {
        wheels.push_back(std::make_unique<FakeWheel>());
        return *wheels.back();
    }
    std::vector<std::unique_ptr<FakeWheel>> wheels;
};

TEST_F(SkidMarks, RegistrationStopsAt128AndTheLastRecordMovesIntoAFreedOne) {
    LogCapture log;
    for (int i = 0; i < 129; ++i) Skids::RegisterWheel(&New());
    EXPECT_EQ(Skids::GetWheelCount(), 128);
    EXPECT_EQ(wheels[127]->slot, 128);
    EXPECT_EQ(wheels[128]->slot, 0);
    EXPECT_TRUE(log.contains("ERROR too many wheels registered for skidding"));
    Skids::UnregisterAll();
    EXPECT_EQ(wheels[5]->slot, 0);

    // Three wheels mark; the first leaves: the third's whole record and its quad move in.
    FakeWheel &a = New(), &b = New(), &c = New();
    for (FakeWheel* w : {&a, &b, &c}) Skids::RegisterWheel(w);
    a.At(0, 0);
    b.At(0, 10);
    c.At(0, 20);
    c.amount = 0; // c does not slide yet
    Skids::Update();
    for (int i = 1; i <= 3; ++i) {
        a.At(float(i), 0);
        b.At(float(i), 10);
        c.amount = 255;
        c.At(float(i) * 0.5f, 20);
        Skids::Update();
    }
    const SkidMarkState before = *Skids::GetWheelMark(2);
    const SkidQuad quad = *Skids::GetCurrentQuad(2);
    ASSERT_EQ(before.state, 2);
    Skids::UnregisterWheel(&a);
    EXPECT_EQ(a.slot, 0);
    EXPECT_EQ(c.slot, 1);
    EXPECT_EQ(Skids::GetWheelCount(), 2);
    EXPECT_EQ(Skids::GetWheel(0), &c);
    EXPECT_EQ(Skids::GetWheelMark(0)->state, 2);
    EXPECT_EQ(Skids::GetWheelMark(0)->intensity, before.intensity);
    EXPECT_EQ(Skids::GetWheelMark(0)->last, before.last);
    EXPECT_EQ(std::memcmp(Skids::GetCurrentQuad(0), &quad, sizeof(quad)), 0);
    Skids::UnregisterWheel(&a); // not registered: nothing
    EXPECT_EQ(Skids::GetWheelCount(), 2);
}

TEST_F(SkidMarks, TheIntensityEasesTowardsTheSlideAndTheColourDarkensTheGround) {
    FakeWheel& w = New();
    Skids::RegisterWheel(&w);
    std::vector<int> seen;
    for (int i = 0; i < 40; ++i) {
        w.At(float(i) * 0.5f, 0);
        Skids::Update();
        seen.push_back(int(Skids::GetWheelMark(0)->intensity));
    }
    EXPECT_EQ(seen[0], 20);
    EXPECT_EQ(seen[1], 34);
    EXPECT_EQ(seen.back(), 69);
    EXPECT_EQ(seen[seen.size() - 2], 69);
    EXPECT_EQ(Skids::EaseIntensity(0, 255), 20);
    // Each ground byte b: 255 - min(b * 512 / 255, 255).
    EXPECT_EQ(Skids::MarkColour(0xFF404040u), 0xFF7F7F7Fu); // 64 * 512 / 255 = 128
    EXPECT_EQ(Skids::MarkColour(0x00FF0010u), 0xFF00FFDFu); // 16 -> 32
    EXPECT_EQ(Skids::GetWheelMark(0)->colour, 0xFF7F7F7Fu);
    // The quad's end edge takes the colour scaled by the intensity: 127 * 69 >> 8 = 34,
    // alpha 255 * 69 >> 8 = 68.
    EXPECT_EQ(Skids::GetCurrentQuad(0)->v[2].colour, 0x44222222u);
}

TEST_F(SkidMarks, StraightMarksAreCutEvery5UnitsAndSoonerOnABend) {
    FakeWheel& w = New();
    Skids::RegisterWheel(&w);
    // One unit a step along x: the first step starts the mark, the second lays the first
    // quad, and a quad is finished once its start lies 5 behind.
    for (int i = 0; i <= 11; ++i) {
        w.At(float(i), 0);
        Skids::Update();
    }
    ASSERT_EQ(Skids::GetRingCount(), 2);
    const SkidQuad* first = Skids::GetRingQuad(0);
    // Lifted 0.025 above the contact, 0.16 to each side, faded in from its start edge.
    EXPECT_FLOAT_EQ(first->v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(first->v[0].y, 0.025f);
    EXPECT_NEAR(std::fabs(first->v[0].z - first->v[1].z), 0.32f, 1e-5f);
    EXPECT_EQ(first->v[0].colour, 0u);
    EXPECT_EQ(first->v[1].colour, 0u);
    EXPECT_FLOAT_EQ(first->v[2].x, 4.0f);
    EXPECT_FLOAT_EQ(first->v[2].u, 1.0f);
    EXPECT_FLOAT_EQ(first->v[3].v, 1.0f);
    const SkidQuad* second = Skids::GetRingQuad(1);
    EXPECT_FLOAT_EQ(second->v[0].x, first->v[3].x) << "the next quad starts at the last one's end edge";
    EXPECT_EQ(second->v[0].colour, first->v[3].colour);
    for (int q = 0; q < Skids::GetRingCount(); ++q) {
        EXPECT_LE(Skids::GetRingQuad(q)->v[2].x - Skids::GetRingQuad(q)->v[0].x, 5.0f);
    }

    // A bend: 0.2 sideways a unit on finishes the quad at once.
    const int before = Skids::GetRingCount();
    w.At(12.0f, 0.3f);
    Skids::Update();
    EXPECT_EQ(Skids::GetRingCount(), before + 1);

    // A jump of more than 10 ends the mark; the next marking step starts a new one.
    w.At(40.0f, 0.0f);
    Skids::Update();
    EXPECT_EQ(Skids::GetWheelMark(0)->state, 0);
    w.At(41.0f, 0.0f);
    Skids::Update();
    EXPECT_EQ(Skids::GetWheelMark(0)->state, 1);
    EXPECT_EQ(Skids::GetWheelMark(0)->start, (Vec3{41.0f, 0.025f, 0.0f}));

    // The wheel stops sliding: the quad it was laying goes into the ring faded out.
    w.At(42.0f, 0.0f);
    Skids::Update();
    ASSERT_EQ(Skids::GetWheelMark(0)->state, 2);
    const int laid = Skids::GetRingCount();
    w.amount = 0;
    for (int i = 0; i < 8 && Skids::GetWheelMark(0)->state != 0; ++i) Skids::Update();
    EXPECT_EQ(Skids::GetRingCount(), laid + 1);
    const SkidQuad* last = Skids::GetRingQuad(laid);
    EXPECT_EQ(last->v[2].colour >> 24, 0u);
    EXPECT_EQ(last->v[3].colour >> 24, 0u);

    // A vehicle at physics detail 1 makes no marks.
    w.amount = 255;
    w.detail = 1;
    Skids::Update();
    EXPECT_EQ(Skids::GetWheelMark(0)->state, 0);
}

TEST_F(SkidMarks, TheRingKeeps511QuadsAndDropsTheOldestFirst) {
    FakeWheel& w = New();
    Skids::RegisterWheel(&w);
    // Five units a step: every step after the second finishes a quad.
    for (int i = 0; i < 600; ++i) {
        w.At(float(i) * 5.0f, 0);
        Skids::Update();
    }
    EXPECT_EQ(Skids::GetRingCount(), 511);
    // 598 quads were finished (steps 2 to 599); the oldest 87 are gone.
    EXPECT_FLOAT_EQ(Skids::GetRingQuad(0)->v[0].x, 87.0f * 5.0f);
    EXPECT_FLOAT_EQ(Skids::GetRingQuad(510)->v[0].x, 597.0f * 5.0f);
    Skids::ResetMarks();
    EXPECT_EQ(Skids::GetRingCount(), 0);
    EXPECT_EQ(Skids::GetWheelMark(0)->colour, 0x80808080u);
}

TEST_F(SkidMarks, NothingIsMarkedWhileTheArchiveLoadsOrBeforeInit) {
    Skids::Release();
    FakeWheel& w = New();
    Skids::RegisterWheel(&w);
    EXPECT_EQ(w.slot, 0) << "before Init";
    LogCapture log;
    EXPECT_EQ(Skids::RegisterFoot(nullptr, 0), 0);
    EXPECT_TRUE(log.contains("ERROR skids not initialised"));
    Skids::Init("missing.arc", 3, nullptr);
    Skids::RegisterWheel(&w);
    Skids::Update();
    EXPECT_TRUE(Skids::IsWaitingForImages());
    EXPECT_EQ(Skids::GetWheelMark(0)->intensity, 0.0f);
}

} // namespace

} // namespace skids_test
