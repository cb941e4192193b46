// The demo truck's sounds and its collision effect on the demo land: a test state under
// the top state loads the demo level as the in-game state does, reads the demo tyres and
// the demo truck from the game tree and puts the truck on block 0's grass. The truck is
// handed to the player's link, whose controller is a game pad (a virtual joystick with
// force feedback); a script drives it with full throttle. Every vehicle voice it plays
// is recorded: its three engine layers sound with a pitch that follows the engine speed
// over each layer's recorded speed, each change up clunks once, and its horn sounds. A
// crate put in its path is hit, and the hit reaches the pad as a collision effect.

#include "CrateMover.h"
#include "GameLoop.h"
#include "LevelRun.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "input/Controllers.h"
#include "input/PCController.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleEffects.h"
#include "vehicle/VehicleMover.h"
#include "world/land/LandContact.h"

#include "VirtualPad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace truck_sounds_loop_test {

namespace {

// One engine layer's play: the engine speed of the step, the mean over its last five
// steps and the pitch it was given.
struct LayerPlay {
    int layer = 0;
    float rpm = 0.0f;
    float meanRpm = 0.0f;
    float pitch = 0.0f;
    bool acquired = false;
};

struct Seen {
    bool loaded = false;
    bool built = false;
    bool padSelected = false;
    bool effectsStarted = false;
    std::vector<LayerPlay> layers;
    float layerBase[3] = {0.0f, 0.0f, 0.0f}; // each layer's recorded engine speed
    int layerCount = 0;
    int changes = 0; // between forward gears, either way
    int upChanges = 0;
    std::vector<VehicleVoiceCall> changeCalls;
    std::vector<VehicleVoiceCall> hornCalls;
    float speedAtCrate = 0.0f;
    size_t rumblesBeforeCrate = 0;
    float crateSpeed = 0.0f; // the crate's fastest speed after it was put down
    bool done = false;
};

constexpr Vec3 kStart{64.0f, 0.0f, 60.0f};

class TruckSoundsState : public States::BaseState {
public:
    TruckSoundsState(Seen* seen, VirtualPad* pad) : m_Seen(seen), m_Pad(pad) { SetName("TruckSounds"); }
    ~TruckSoundsState() override {
        g_VehicleVoiceLog = nullptr;
        VehicleMover::s_ListeningCamera = nullptr;
    }

    int32_t Update() override {
        if (m_Step == 0) {
            levelrun::SetUpLevelWithFocus(Vec3{64, 0, 64});
            m_Step = 1;
        }
        if (!m_Seen->loaded) {
            m_Seen->loaded = levelrun::LoadStep(&m_Load);
            return -1;
        }
        ++m_Step;
        if (m_Truck) Drive();
        levelrun::InGameStep();
        if (m_Truck == nullptr) {
            LandContact probe;
            if (probe.TestSegment(Vec3{kStart.x, 20, kStart.z}, Vec3{kStart.x, -20, kStart.z})) {
                m_Ground = probe.GetHitPoint().y;
                Build();
            }
            if (m_Step > 400 || (m_Truck == nullptr && m_Ground > -1e5f)) m_Seen->done = true;
            return -1;
        }
        Observe();
        return -1;
    }

private:
    void Build() {
        ScriptReader tyres;
        if (tyres.OpenFile("demotyres.tyr")) ReadTyreDefinitions(tyres);
        tyres.CloseAll();
        ScriptReader reader;
        if (reader.OpenFile("demotruck.veh")) {
            reader.NextToken();
            if (reader.TokenIs("VEHICLE-MOVER-TYPE")) m_Truck = ReadVehicleMoverType(&g_World, reader);
        }
        reader.CloseAll();
        if (m_Truck == nullptr || m_Truck->m_EngineEffects == nullptr || m_Truck->m_GearboxEffects == nullptr) return;
        m_Engine = Engine::Of(m_Truck);
        m_Gearbox = Gearbox::Of(m_Truck);
        if (m_Engine == nullptr || m_Gearbox == nullptr) return;
        // Facing south (-z) over the flat grass.
        const float about[12] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0};
        m_Truck->SetRotation(about);
        m_Truck->SetPosition(Vec3{kStart.x, m_Ground + 2.3f, kStart.z});
        m_Truck->SetBrain(nullptr);
        m_Truck->Enable();
        // The player's controller is the pad. The script writes the inputs itself; the
        // pad's force feedback is started last, since attaching a vehicle and leaving
        // player control both stop a controller's effects.
        auto* pad = dynamic_cast<PCController*>(g_Controllers[0]);
        if (pad == nullptr) return;
        g_PlayerVehicleLink.m_ControllerSlot = &g_Controllers[0];
        g_PlayerVehicleLink.Attach(m_Truck);
        m_Truck->SetControlMode(VehicleMover::CONTROL_SCRIPTED);
        pad->SelectDevice(2, true);
        m_Seen->padSelected = pad->GetSelectedDevice() == 2;
        PCController::SetForceFeedbackOption(1);
        Controllers::StartEffects();
        m_Seen->effectsStarted = pad->EffectsStarted();
        // No frame is drawn in this run: the vehicles hear through the game camera.
        VehicleMover::s_ListeningCamera = GetCurrentCamera();
        const EngineProfile& profile = m_Truck->m_EngineEffects->profiles[0];
        m_Seen->layerCount = profile.layerCount;
        for (int i = 0; i < 3 && i < profile.layerCount; ++i) m_Seen->layerBase[i] = profile.layers[i].baseRpm;
        g_VehicleVoiceLog = &m_Calls;
        m_Seen->built = m_Seen->layerCount == 3 && VehicleMover::s_ListeningCamera != nullptr;
    }

    void Drive() {
        m_Truck->m_Throttle = m_Since >= 60 ? 1.0f : 0.0f;
        m_Truck->m_Brake = 0.0f;
        m_Truck->m_Handbrake = 0.0f;
        m_Truck->m_Steer = 0.0f;
        if (m_Since < 60) m_Gear = m_Gearbox->m_Gear = 1; // out of neutral once it stands
    }

    void Observe() {
        ++m_Since;
        Seen& s = *m_Seen;
        const EngineEffects& effects = *m_Truck->m_EngineEffects;
        m_Rpms[m_Since % 5] = m_Engine->m_Rpm;
        const float mean = (m_Rpms[0] + m_Rpms[1] + m_Rpms[2] + m_Rpms[3] + m_Rpms[4]) / 5.0f;
        for (const VehicleVoiceCall& c : m_Calls) {
            for (int i = 0; i < s.layerCount; ++i) {
                if (c.voice == &effects.profiles[0].layers[i].voice) {
                    s.layers.push_back(LayerPlay{i, m_Engine->m_Rpm, mean, c.pitch, c.acquired});
                }
            }
            if (c.voice == &m_Truck->m_GearboxEffects->changeVoice) s.changeCalls.push_back(c);
            if (c.voice == &m_Truck->m_HornVoice) s.hornCalls.push_back(c);
        }
        m_Calls.clear();
        if (m_Gearbox->m_Gear != m_Gear && m_Gear >= 1 && m_Gearbox->m_Gear >= 1) {
            ++s.changes;
            if (m_Gearbox->m_Gear > m_Gear) ++s.upChanges;
        }
        m_Gear = m_Gearbox->m_Gear;
        // At 8 m/s, the horn; then a crate put down 14 m ahead.
        if (m_Crate == nullptr && (m_Truck->m_Speed > 8.0f || m_Since > 900)) {
            m_Truck->SoundHorn(100, 0);
            s.speedAtCrate = m_Truck->m_Speed;
            s.rumblesBeforeCrate = m_Pad->rumbles.size();
            const Vec3 at = m_Truck->GetPosition();
            m_Crate = e2e::MakeCrate(true, Vec3{at.x, m_Ground + 0.55f, at.z - 14.0f});
            m_CrateStep = m_Since;
            if (m_Crate == nullptr) s.done = true;
            return;
        }
        if (m_Crate) {
            s.crateSpeed = std::fmax(s.crateSpeed, m_Crate->m_LinearVelocity.Length());
            if (m_Since > m_CrateStep + 150) {
                g_PlayerVehicleLink.Attach(nullptr);
                s.done = true;
            }
        }
    }

    Seen* m_Seen;
    VirtualPad* m_Pad;
    int m_Step = 0;
    int m_Load = 0;
    int m_Since = 0;
    int m_Gear = 0;
    int m_CrateStep = 0;
    float m_Rpms[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float m_Ground = -1e6f;
    VehicleMover* m_Truck = nullptr;
    Engine* m_Engine = nullptr;
    Gearbox* m_Gearbox = nullptr;
    Mover* m_Crate = nullptr;
    std::vector<VehicleVoiceCall> m_Calls;
};

struct TruckSoundsLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 900;
    }
};

} // namespace

TEST_F(TruckSoundsLoop, TheDemoTrucksEngineLayersFollowItsSpeedItsChangesClunkItsHornSoundsAndACrateHitReachesThePad) {
    VirtualPad pad; // attached before start-up, with rumble: device 2 has force feedback
    ASSERT_TRUE(pad.attached());
    Seen seen;
    bool spawned = false;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new TruckSoundsState(&seen, &pad), false, false);
            spawned = true;
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    ASSERT_TRUE(seen.built) << log.text();
    EXPECT_FALSE(log.contains("Can't find sample"));
    // The engine: each of the three layers sounds, on a voice with its sample, at the
    // engine speed over its recorded speed (the profile's points all have pitch 1; the
    // sound follows the mean engine speed of the last five steps, at least the torque
    // curve's first speed of 600).
    int played[3] = {0, 0, 0};
    int following = 0;
    float lowest[3] = {1e9f, 1e9f, 1e9f}, highest[3] = {0.0f, 0.0f, 0.0f};
    float pitchAtLowest[3] = {0.0f, 0.0f, 0.0f}, pitchAtHighest[3] = {0.0f, 0.0f, 0.0f};
    for (const LayerPlay& p : seen.layers) {
        EXPECT_TRUE(p.acquired) << "layer " << p.layer;
        ++played[p.layer];
        const float expected = std::fmax(p.meanRpm, 600.0f) / seen.layerBase[p.layer];
        if (std::fabs(p.pitch - expected) < 0.02f * expected) ++following;
        if (p.rpm < lowest[p.layer]) {
            lowest[p.layer] = p.rpm;
            pitchAtLowest[p.layer] = p.pitch;
        }
        if (p.rpm > highest[p.layer]) {
            highest[p.layer] = p.rpm;
            pitchAtHighest[p.layer] = p.pitch;
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(played[i], 10) << "layer " << i;
        if (highest[i] > lowest[i] + 200.0f) {
            EXPECT_GT(pitchAtHighest[i], pitchAtLowest[i]) << "layer " << i;
        }
    }
    ASSERT_FALSE(seen.layers.empty());
    EXPECT_GT(following, static_cast<int>(seen.layers.size() * 95 / 100)) << "the pitch follows the engine speed";
    // Each gear change clunks once, at the script's volume and pitch.
    ASSERT_GE(seen.upChanges, 2);
    EXPECT_EQ(static_cast<int>(seen.changeCalls.size()), seen.changes);
    for (const VehicleVoiceCall& c : seen.changeCalls) {
        EXPECT_TRUE(c.acquired);
        EXPECT_EQ(c.volume, 9000);
        EXPECT_FLOAT_EQ(c.pitch, 1.0f);
    }
    // The horn at full press: its script volume at the sample's own rate.
    ASSERT_EQ(seen.hornCalls.size(), 1u);
    EXPECT_TRUE(seen.hornCalls[0].acquired);
    EXPECT_EQ(seen.hornCalls[0].volume, 14000);
    EXPECT_FLOAT_EQ(seen.hornCalls[0].pitch, 1.0f);
    // The crate hit: the crate is knocked away and the pad plays the collision effect on
    // its low-frequency motor.
    ASSERT_TRUE(seen.padSelected);
    ASSERT_TRUE(seen.effectsStarted);
    EXPECT_GT(seen.speedAtCrate, 6.0f);
    EXPECT_GT(seen.crateSpeed, 3.0f) << "the truck hit the crate";
    uint16_t strongest = 0;
    for (size_t i = seen.rumblesBeforeCrate; i < pad.rumbles.size(); ++i) {
        strongest = std::max(strongest, pad.rumbles[i].low);
    }
    EXPECT_GT(strongest, 0) << "a constant force on the pad's low-frequency motor";
}

} // namespace truck_sounds_loop_test
