// The profile's controller settings on the first controller: which configuration is
// selected and whether the force feedback starts or is asked to stop, for each kind of
// controller and vibration flag; a profile reset and a load apply them.
#include "BareController.h"
#include "TradeTestSupport.h"

#include "core/GFS.h"
#include "input/Controllers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace controller_settings_test {

namespace {

// Records what the profile asks of it.
class RecordingController final : public BareController {
public:
    // The flag is fixed for the recorder's lifetime, so one profile call cannot see the kind
    // change halfway.
    explicit RecordingController(bool alternate) : m_Alternate(alternate) {}
    bool IsAlternateKind() override { return m_Alternate; }
    void SelectConfiguration(int32_t configuration) override { calls += "config " + std::to_string(configuration) + ";"; }
    void SetEffectStrength(float strength) override { calls += "strength " + std::to_string(strength) + ";"; }
    void StartEffects() override { calls += "start;"; }
    void RequestEffectsStop() override { calls += "stop;"; }
    // Recorded under another word than RequestEffectsStop, so a profile that stopped the effects
    // directly instead of asking for it would fail the comparison with "stop;".
    void StopEffects() override { calls += "release;"; }
    // Each override appends one entry ending in a semicolon, so a single string comparison checks
    // which calls came, with what arguments and in what order. Floats appear as std::to_string
    // prints them, so 1.0f reads 1.000000.
    std::string calls;

private:
    bool m_Alternate;
};

class ControllerSettings : public ::testing::Test {
protected:
    // The tests point the global entry at a recorder on their own stack, so the earlier pointer
    // has to come back before the next test runs.
    void SetUp() override { saved = g_Controllers[0]; }
    void TearDown() override { g_Controllers[0] = saved; }
    Controller* saved = nullptr;
    TradeWorld world;
};

TEST_F(ControllerSettings, TheKindAndItsVibrationFlagDecide) {
    // The two flags are opposite in every row, so reading the flag of the wrong kind would turn a
    // start into a stop. The alternate kind expects configuration 0 although the profile holds 3,
    // and gets a strength only when the effects start.
    const struct {
        bool alternate;
        uint8_t vibration;
        uint8_t alternateVibration;
        const char* calls;
    } cases[] = {
        {false, 1, 0, "config 3;start;"},
        {false, 0, 1, "config 3;stop;"},
        {true, 0, 1, "config 0;strength 1.000000;start;"},
        {true, 1, 0, "config 0;stop;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "alternate " << c.alternate << ", flags " << int(c.vibration) << "/"
                                        << int(c.alternateVibration));
        RecordingController controller(c.alternate);
        g_Controllers[0] = &controller;
        PlayerProfile& p = world.profile();
        p.m_ControllerConfig = 3;
        p.m_Vibration = c.vibration;
        p.m_AlternateVibration = c.alternateVibration;
        p.ApplyControllerSettings();
        EXPECT_EQ(controller.calls, c.calls);
        // Put back in every pass, because the recorder is destroyed at the end of the loop body.
        g_Controllers[0] = saved;
    }
}

TEST_F(ControllerSettings, NoControllerIsNoProblem) {
    g_Controllers[0] = nullptr;
    world.profile().ApplyControllerSettings();
}

TEST_F(ControllerSettings, AResetAndALoadApplyTheSettings) {
    ASSERT_EQ(world.ReadDemo(), 0);
    PlayerProfile& p = world.profile();
    // The flag is saved as off. The reset further down turns it on again, so the final "stop;" can
    // only come from the loaded value.
    p.m_Vibration = 0;
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, PlayerProfile::SAVE_BYTES, PlayerProfile::SAVE_VERSION, false, nullptr), 1);
    ASSERT_TRUE(p.Serialize());
    ASSERT_EQ(GFS::Process(false), 1);
    // The bytes are copied out before Destroy, since the load prepares its own buffer and is
    // filled from this copy.
    std::string archive(reinterpret_cast<const char*>(GFS::GetBase()), static_cast<size_t>(GFS::GetTotalSize()));
    GFS::Destroy();

    RecordingController controller(false);
    g_Controllers[0] = &controller;
    p.ResetSettings();
    EXPECT_EQ(controller.calls, "config 0;start;");

    controller.calls.clear();
    ASSERT_EQ(GFS::Prepare(GFS::MODE_LOAD, PlayerProfile::SAVE_BYTES, PlayerProfile::SAVE_VERSION, false, nullptr), 1);
    std::memcpy(GFS::GetBase(), archive.data(), archive.size());
    // A load processes the buffer before Serialize reads it, whereas the save above serializes
    // first and processes afterwards.
    ASSERT_EQ(GFS::Process(false), 1);
    EXPECT_TRUE(p.Serialize());
    GFS::Destroy();
    // The load's reset applies the defaults first, then the loaded flag (off).
    EXPECT_EQ(controller.calls, "config 0;start;config 0;stop;");
}

} // namespace

} // namespace controller_settings_test
