// The material animation set: list order and duplicates, removal by owner with and
// without deleting, and the set's own random-number stream around the seed stack.
#include "core/MaterialAnimSet.h"
#include "core/RandNum.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <vector>

namespace material_anim_set_test {

namespace {

// Records the step times it gets and the numbers it draws; counts its destruction.
class TestAnim : public MaterialAnim {
public:
    // The counter is borrowed and may be null; the destructor writes through it, so it has to
    // outlive the animation. The last argument sets how many numbers one Update takes from the
    // stream.
    TestAnim(uintptr_t owner, int* destroyed = nullptr, int draws = 0) : m_Destroyed(destroyed), m_Draws(draws) {
        SetOwner(owner);
    }
    ~TestAnim() override {
        if (m_Destroyed) {
            ++*m_Destroyed;
        }
    }
    void Update(float stepTime) override {
        steps.push_back(stepTime);
        for (int i = 0; i < m_Draws; ++i) {
            drawn.push_back(RandNum::Draw());
        }
    }
    std::vector<float> steps;
    std::vector<uint32_t> drawn;

private:
    int* m_Destroyed;
    int m_Draws;
};

// Follows the links from the head until null, so the result shows order as well as membership. A
// list linked back into itself would keep this loop running forever.
std::vector<MaterialAnim*> List(const MaterialAnimSet& set) {
    std::vector<MaterialAnim*> out;
    for (MaterialAnim* a = set.GetFirst(); a; a = a->GetNext()) {
        out.push_back(a);
    }
    return out;
}

// The saved pair, read without changing it.
void SavedPair(uint32_t* a, uint32_t* b) {
    // Pushing the saved pair and popping it again reads it out, so one stack level must be free. A
    // failed ASSERT returns from this helper only; the caller carries on with its own initial
    // values.
    ASSERT_TRUE(RandNum::PushSavedSeeds());
    RandNum::PopSeeds(a, b);
}

// The value needs more than 16 bits, so t and t & 0xFFFF differ (0x12345 against 0x2345) and
// seeding without the mask would give another pair.
uint32_t FixedClock() { return 0x12345u; }

class MaterialAnimSetTest : public ::testing::Test {
protected:
    // The seed stack outlives a single test, so levels left on it are dropped first. SetSeeds then
    // writes the pair at level 0.
    void SetUp() override {
        while (RandNum::GetLevel() > 0) {
            RandNum::PopSeeds();
        }
        m_Clock = RandNum::GetClockForTest();
        RandNum::SetClockForTest(&FixedClock);
        RandNum::SetSeeds(7, 9);
    }
    // Drops levels a test pushed and left, such as the caller's pair (100, 200), and puts back the
    // clock that SetUp recorded.
    void TearDown() override {
        while (RandNum::GetLevel() > 0) {
            RandNum::PopSeeds();
        }
        RandNum::SetClockForTest(m_Clock);
    }
    RandNum::ClockFunction m_Clock = nullptr;
};

} // namespace

TEST_F(MaterialAnimSetTest, AddingAListedAnimationAgainChangesNothing) {
    MaterialAnimSet set;
    TestAnim a(1), b(1), c(2);
    set.Add(&a);
    set.Add(&b);
    set.Add(&c);
    // The head and the tail are offered again. a and b share owner 1 and are both listed, so a
    // duplicate means the same object, not the same owner.
    set.Add(&a);
    set.Add(&c);
    EXPECT_EQ(List(set), (std::vector<MaterialAnim*>{&a, &b, &c}));
    EXPECT_EQ(c.GetNext(), nullptr);
    set.Add(nullptr);
    EXPECT_EQ(set.GetCount(), 3);
}

TEST_F(MaterialAnimSetTest, RemoveUnlinksOnlyTheOwnersAnimationsAndDeletesOnRequest) {
    const uintptr_t x = 0x1000, y = 0x2000;
    MaterialAnimSet set;
    // Declared ahead of the animations, so it is destroyed after them: their destructors still
    // increment it when the test ends.
    int destroyed = 0;
    TestAnim x1(x, &destroyed), y1(y, &destroyed), x2(x, &destroyed), y2(y, &destroyed);
    for (MaterialAnim* a : {static_cast<MaterialAnim*>(&x1), static_cast<MaterialAnim*>(&y1),
                            static_cast<MaterialAnim*>(&x2), static_cast<MaterialAnim*>(&y2)}) {
        set.Add(a);
    }
    set.Remove(0x3000, true); // no animation of that owner
    EXPECT_EQ(List(set), (std::vector<MaterialAnim*>{&x1, &y1, &x2, &y2}));
    EXPECT_EQ(destroyed, 0);

    // The owners alternate, so one call has to unlink the head and an inner entry.
    set.Remove(x, false);
    EXPECT_EQ(List(set), (std::vector<MaterialAnim*>{&y1, &y2}));
    EXPECT_EQ(destroyed, 0); // not freed: still usable, and can join again
    set.Add(&x1);
    EXPECT_EQ(List(set), (std::vector<MaterialAnim*>{&y1, &y2, &x1}));
    set.Remove(x, false);
    set.Remove(y, false);
    EXPECT_EQ(set.GetFirst(), nullptr);

    // With the delete flag, the removed animations are destroyed and the rest stay.
    auto* heapA = new TestAnim(x, &destroyed);
    auto* heapB = new TestAnim(x, &destroyed);
    set.Add(heapA);
    set.Add(&y1);
    set.Add(heapB);
    // heapA is the head and heapB the tail around y1, so the walk has to carry on past an
    // animation it has just deleted.
    set.Remove(x, true);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(List(set), (std::vector<MaterialAnim*>{&y1}));
    set.Remove(y, false);
}

TEST_F(MaterialAnimSetTest, EmptySetUpdateTouchesNoSeeds) {
    MaterialAnimSet set;
    uint32_t savedA = 0, savedB = 0;
    SavedPair(&savedA, &savedB);
    const int level = RandNum::GetLevel();
    set.Update(1.0f / 60.0f);
    uint32_t a = 0, b = 0;
    RandNum::GetSeeds(&a, &b);
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 9u);
    EXPECT_EQ(RandNum::GetLevel(), level);
    uint32_t afterA = 0, afterB = 0;
    SavedPair(&afterA, &afterB);
    EXPECT_EQ(afterA, savedA);
    EXPECT_EQ(afterB, savedB);
    set.GetSeeds(&a, &b);
    EXPECT_EQ(a, 0u); // never seeded
    EXPECT_EQ(b, 0u);
}

TEST_F(MaterialAnimSetTest, UpdateStepsEveryAnimationOnItsOwnStreamAndRestoresTheStack) {
    MaterialAnimSet set;
    // Two draws for a and one for b make the stepping order visible in the numbers.
    TestAnim a(1, nullptr, 2), b(1, nullptr, 1);
    set.Add(&a);
    set.Add(&b);
    RandNum::PushSeeds(100, 200); // the caller's level
    const int level = RandNum::GetLevel();
    set.Update(0.25f);
    EXPECT_EQ(a.steps, std::vector<float>{0.25f});
    EXPECT_EQ(b.steps, std::vector<float>{0.25f});
    EXPECT_EQ(RandNum::GetLevel(), level);
    uint32_t s1 = 0, s2 = 0;
    RandNum::GetSeeds(&s1, &s2);
    EXPECT_EQ(s1, 100u);
    EXPECT_EQ(s2, 200u);

    // The first update seeds the stream from the clock: a = t, b = (t << 16) + (t & 0xFFFF).
    RandNum::PushSeeds(0x12345u, (0x12345u << 16) + 0x2345u);
    std::vector<uint32_t> expected;
    // Replays the stream by hand. For t = 0x12345 the shift keeps 32 bits, so b = 0x23450000 +
    // 0x2345 = 0x23452345.
    for (int i = 0; i < 3; ++i) {
        expected.push_back(RandNum::Draw());
    }
    uint32_t endA = 0, endB = 0;
    RandNum::PopSeeds(&endA, &endB);
    EXPECT_EQ((std::vector<uint32_t>{a.drawn[0], a.drawn[1], b.drawn[0]}), expected);

    // The set keeps the stream's pair, and the saved pair is the same.
    uint32_t setA = 0, setB = 0;
    set.GetSeeds(&setA, &setB);
    EXPECT_EQ(setA, endA);
    EXPECT_EQ(setB, endB);
    uint32_t savedA = 0, savedB = 0;
    SavedPair(&savedA, &savedB);
    EXPECT_EQ(savedA, endA);
    EXPECT_EQ(savedB, endB);
}

TEST_F(MaterialAnimSetTest, AnimationDrawsDoNotDependOnTheGamesDrawsBetweenSteps) {
    // Each run builds a new set under the fixed clock, so its stream starts from the same pair; 4
    // steps of 3 draws give the 12 numbers.
    auto run = [](int drawsBetweenSteps) {
        MaterialAnimSet set;
        TestAnim a(1, nullptr, 3);
        set.Add(&a);
        RandNum::SetSeeds(11, 13);
        for (int step = 0; step < 4; ++step) {
            set.Update(1.0f / 60.0f);
            for (int i = 0; i < drawsBetweenSteps; ++i) {
                RandNum::Draw();
            }
            // The frame's pre-draw pass runs on the saved pair too.
            RandNum::PushSavedSeeds();
            // PopAndSaveSeeds stores the pair these draws leave behind. A set that resumed from
            // the saved pair instead of its own would part from the quiet run here.
            for (int i = 0; i < drawsBetweenSteps; ++i) {
                RandNum::Draw();
            }
            RandNum::PopAndSaveSeeds();
        }
        return a.drawn;
    };
    const std::vector<uint32_t> quiet = run(0);
    EXPECT_EQ(quiet.size(), 12u);
    EXPECT_EQ(run(5), quiet);
    EXPECT_EQ(run(17), quiet);
}

TEST_F(MaterialAnimSetTest, AFullSeedStackSkipsTheStepAndLeavesTheStackAlone) {
    MaterialAnimSet set;
    TestAnim a(1, nullptr, 1);
    set.Add(&a);
    // Levels count from 0, so kLevels - 1 is the top and nothing can be pushed above it. The
    // ASSERT also ends the loop should a push fail early.
    while (RandNum::GetLevel() < RandNum::kLevels - 1) {
        ASSERT_TRUE(RandNum::PushSeeds(5, 6));
    }
    RandNum::SetSeeds(21, 22);
    set.Update(0.5f);
    EXPECT_TRUE(a.steps.empty());
    EXPECT_EQ(RandNum::GetLevel(), RandNum::kLevels - 1);
    uint32_t s1 = 0, s2 = 0;
    RandNum::GetSeeds(&s1, &s2);
    EXPECT_EQ(s1, 21u);
    EXPECT_EQ(s2, 22u);
    // With room again it steps.
    RandNum::PopSeeds();
    // The skipped step is not made up later: steps holds one entry, not two.
    set.Update(0.5f);
    EXPECT_EQ(a.steps, std::vector<float>{0.5f});
}

} // namespace material_anim_set_test
