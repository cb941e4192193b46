// The sound front end without a device: categories, listeners and effect fades.
#include "Headless.h"
#include "sound/Sound.h"
#include "sound/SoundListener.h"
#include "sound/pc/Sound3dSlot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace front_end_test {

namespace {
// What these cases change is held statically by Sound, not by an object of the test, so each case
// is bracketed by its own Init and Shutdown.
struct FrontEnd : ::testing::Test {
    void SetUp() override { Sound::Init(16, 64); }
    void TearDown() override { Sound::Shutdown(); }
};
} // namespace

TEST_F(FrontEnd, CategoryMultipliersAreHeldBetweenZeroAndOne) {
    for (int c = 0; c < Sound::kCategoryCount; ++c) {
        EXPECT_EQ(Sound::GetCategoryVolume(c), 1.0f);
    }
    struct {
        int category;
        float multiplier;
        // The cases run in order on shared state. Category 3 starts at 1, and 1.5 is stored as 1
        // again, yet a refresh is expected: the change is judged on the value given, not on the
        // clamped one. NAN counts as zero.
        float stored;
    } cases[] = {{3, 1.5f, 1.0f}, {3, -0.2f, 0.0f}, {3, 0.25f, 0.25f}, {5, NAN, 0.0f}, {0, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        Sound3dSlot::ClearRefreshFlags();
        Sound::SetCategoryVolume(c.category, c.multiplier);
        EXPECT_EQ(Sound::GetCategoryVolume(c.category), c.stored) << c.multiplier;
        EXPECT_TRUE(Sound3dSlot::IsVolumeRefreshSet());
    }
    // The last case left the flag set, so it is cleared first. Category 3 still holds 0.25,
    // because the later cases touched categories 5 and 0.
    Sound3dSlot::ClearRefreshFlags();
    Sound::SetCategoryVolume(3, 0.25f); // unchanged: no refresh
    EXPECT_FALSE(Sound3dSlot::IsVolumeRefreshSet());
    LogCapture log;
    Sound::SetCategoryVolume(8, 0.5f);
    EXPECT_TRUE(log.contains("INVALID CATAGORY 8"));
    EXPECT_EQ(Sound::GetEffectsVolume(), 16383) << "Init sets the effects volume to full";
}

TEST_F(FrontEnd, TwoListenersWithCheckedPositionsAndOrientations) {
    SoundListener* a = Sound::AllocListener();
    SoundListener* b = Sound::AllocListener();
    EXPECT_EQ(a, Sound::GetListener(0));
    EXPECT_EQ(b, Sound::GetListener(1));
    EXPECT_EQ(Sound::AllocListener(), nullptr);
    // FreeListener takes the address of the pointer so that it can null it. The freed place 0 is
    // handed out again by the next allocation.
    Sound::FreeListener(&a);
    EXPECT_EQ(a, nullptr);
    EXPECT_FALSE(Sound::IsListenerInUse(0));
    a = Sound::AllocListener();
    EXPECT_EQ(a, Sound::GetListener(0));

    Sound3dSlot::ClearRefreshFlags();
    // One component that is not finite zeroes the whole vector, so {1, NAN, 3} does not become {1,
    // 0, 3}. The refresh flag is raised all the same.
    a->SetPosition(Vec3{1, NAN, 3});
    EXPECT_EQ(a->GetPosition(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(Sound3dSlot::IsVolumeRefreshSet());
    a->SetVelocity(Vec3{1, 2, INFINITY});
    EXPECT_EQ(a->GetVelocity(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(Sound3dSlot::IsFrequencyRefreshSet());
    a->SetPosition(Vec3{1, 2, 3});
    EXPECT_EQ(a->GetPosition(), (Vec3{1, 2, 3}));

    const float turned[3][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}};
    a->SetOrientation(turned);
    EXPECT_EQ(a->GetRow(2)[0], -1.0f);
    const float flat[3][4] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}};
    a->SetOrientation(flat);
    EXPECT_EQ(a->GetRow(1)[1], 1.0f) << "a row of no length gives the identity";
    // Row 1 would read the same if the turned matrix had been kept. Row 2 tells them apart: its
    // first value was -1 and must now be 0.
    EXPECT_EQ(a->GetRow(2)[0], 0.0f);
    EXPECT_EQ(a->GetRow(2)[2], 1.0f);
    Sound::SetActiveListener(1);
    EXPECT_EQ(Sound::GetActiveListener(), b);
    Sound::FreeListener(&a);
    Sound::FreeListener(&b);
}

TEST_F(FrontEnd, EffectVolumesFadeUpBy750AndDownBy250) {
    EXPECT_EQ(Sound::SetEffectVolume(2, 16383), 0) << "an undefined effect takes nothing";
    const int32_t words[Sound::kEffectWords] = {1};
    Sound::SetEffect(2, words);
    EXPECT_EQ(Sound::SetEffectVolume(2, 16383), 16383);
    int updates = 0;
    while (Sound::UpdateEffectFades()) {
        ++updates;
    }
    // 21 steps of 750 reach 15750, and a 22nd covers the last 633. The update that arrives still
    // returns true; the one after it ends the loop.
    EXPECT_EQ(updates, 22);
    EXPECT_EQ(Sound::GetEffectVolume(2), 16383);
    Sound::SetEffectVolume(2, 0);
    updates = 0;
    while (Sound::UpdateEffectFades()) {
        ++updates;
    }
    // 65 steps of 250 take off 16250, and a 66th takes the remaining 133.
    EXPECT_EQ(updates, 66);
    EXPECT_EQ(Sound::GetEffectVolume(2), 0);
    LogCapture log;
    EXPECT_EQ(Sound::SetEffectVolume(2, 70000), 16383) << "clamped, not wrapped to 4464";
    EXPECT_TRUE(log.contains("WARNING volume clipped at maximum for effect 2"));
    EXPECT_EQ(Sound::SetEffectVolume(2, -3), 0);
    EXPECT_TRUE(log.contains("WARNING volume clipped at minimum for effect 2"));
    EXPECT_EQ(Sound::GetByteTableEntry(0), 0xFF);
    Sound::SetByteTableEntry(11, 4);
    EXPECT_EQ(Sound::GetByteTableEntry(11), 4);
}

} // namespace front_end_test
