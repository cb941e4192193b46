// The car's drive run on the demo land: a test state under the top state sets the game
// world and the demo level up as the in-game state does (the level script's VEHICLE
// scope brings the level's upgrade definitions), reads the demo tyres and the demo car
// (a generic vehicle, so a car's chassis) and puts the car down on block 0's grass south
// of the frozen puddle, facing it. Driven by a script on full throttle it pulls away on
// four-wheel drive, both axles taking torque; straight on the grass its traction assist
// stays out, and steered on the ice its rear slides and the assist engages. When the
// level goes, its upgrade definitions go with it.

#include "GameLoop.h"
#include "LevelRun.h"
#include "core/DataBanks.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "vehicle/Axle.h"
#include "vehicle/CarChassis.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/RaceCarAssists.h"
#include "vehicle/RaceCarDrivetrain.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/Upgrades.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Vehicles.h"
#include "vehicle/Wheel.h"
#include "world/PhysicsMaterials.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandContact.h"

#include <gtest/gtest.h>

#include <cmath>

namespace car_drive_run_test {

namespace {

struct Seen {
    bool loaded = false;
    int upgrades = -1;
    float engineInitValue = -1.0f;
    float gripModifier = 0.0f;
    bool built = false;
    int driveLayout = -1;
    float maxForwardBias = 0.0f;
    bool frontDriven = false;
    bool rearDriven = false;
    float speedOnGrass = 0.0f;
    bool engagedOnGrass = false;
    bool reachedIce = false;
    float iceFriction = 0.0f;
    bool engagedOnIce = false;
    float largestSlipOnIce = 0.0f;
    int upgradesAfterRelease = -1;
    bool done = false;
};

class CarRunState : public States::BaseState {
public:
    explicit CarRunState(Seen* seen) : m_Seen(seen) { SetName("CarRun"); }

    int32_t Update() override {
        if (m_Seen->done) return -1;
        if (m_Step == 0) {
            levelrun::SetUpLevelWithFocus(Vec3{64, 0, 170});
            m_Step = 1;
        }
        if (!m_Seen->loaded) {
            m_Seen->loaded = levelrun::LoadStep(&m_Load);
            if (m_Seen->loaded) NoteUpgrades();
            return -1;
        }
        ++m_Step;
        Drive();
        levelrun::InGameStep();
        if (m_Car == nullptr) {
            LandContact probe;
            if (probe.TestSegment(Vec3{kStart.x, 20, kStart.z}, Vec3{kStart.x, -20, kStart.z})) {
                Build(probe.GetHitPoint().y);
            }
            if (m_Step > 400) Finish();
            return -1;
        }
        Observe();
        return -1;
    }

private:
    static constexpr Vec3 kStart{64.0f, 0.0f, 146.0f};
    static constexpr float kIceFrom = 186.0f; // the puddle runs from z 184 to 248

    void NoteUpgrades() {
        m_Seen->upgrades = Upgrades::GetCount();
        if (const UpgradeInitEntry* e = Upgrades::GetInitEntry(Upgrade::ENGINE, 0)) m_Seen->engineInitValue = e->value;
        for (int32_t i = 0; i < Upgrades::GetCount(); ++i) {
            if (Upgrades::Get(i)->m_Kind == Upgrade::SUSPENSION) {
                m_Seen->gripModifier = Upgrades::Get(i)->m_Attributes[Upgrade::GRIP];
            }
        }
    }

    void Build(float ground) {
        ScriptReader tyres;
        if (tyres.OpenFile("demotyres.tyr")) ReadTyreDefinitions(tyres);
        tyres.CloseAll();
        ScriptReader reader;
        if (reader.OpenFile("democar.veh")) {
            reader.NextToken();
            if (reader.TokenIs("VEHICLE-MOVER-TYPE")) m_Car = ReadVehicleMoverType(&g_World, reader);
        }
        reader.CloseAll();
        if (m_Car == nullptr) {
            Finish();
            return;
        }
        m_Chassis = ObjectCast<CarChassis>(m_Car->m_Chassis);
        m_Gearbox = Gearbox::Of(m_Car);
        m_Assist = m_Chassis ? ObjectCast<RaceCarTractionAssist>(m_Chassis->FindComponent("TCRL")) : nullptr;
        m_I4wd = m_Chassis ? ObjectCast<RaceCarI4wdController>(m_Chassis->FindComponent("i4WD")) : nullptr;
        m_Seen->built = m_Chassis && m_Gearbox && m_Assist && m_I4wd && Engine::Of(m_Car);
        if (!m_Seen->built) {
            Finish();
            return;
        }
        m_Car->SetPosition(Vec3{kStart.x, ground + 1.2f, kStart.z});
        m_Car->SetControlMode(VehicleMover::CONTROL_SCRIPTED);
        m_Car->Enable();
        m_Gearbox->m_ActiveMode = Gearbox::MODE_AUTO;
        m_Gearbox->m_Gear = 1;
        if (!Engine::Of(m_Car)->IsRunning()) Engine::Of(m_Car)->Start();
        m_Seen->maxForwardBias = m_I4wd->m_MaxForwardBias;
    }

    void Drive() {
        if (m_Car == nullptr || !m_Seen->built) return;
        const bool onIce = m_Car->GetPosition().z > kIceFrom;
        m_Car->m_Throttle = m_DriveStep > 0 ? 1.0f : 0.0f;
        m_Car->m_Brake = m_Car->m_Handbrake = 0.0f;
        // Straight on the grass; on the ice the wheel goes over hard.
        m_Car->m_Steer = onIce ? 1.0f : 0.0f;
    }

    void Observe() {
        if (!m_Seen->built) return;
        ++m_PhaseStep;
        if (m_PhaseStep < 90) return; // settling on its springs
        ++m_DriveStep;
        m_Seen->driveLayout = m_Chassis->m_DriveLayout;
        m_Car->ForEachWheel([this](Wheel* w) {
            if (w->m_Tyre->m_LastDriveTorque > 1.0f) {
                (w->m_Axle->m_WheelBaseOffset > 0.0f ? m_Seen->frontDriven : m_Seen->rearDriven) = true;
            }
        });
        const float z = m_Car->GetPosition().z;
        if (z < kIceFrom - 4.0f) {
            m_Seen->speedOnGrass = m_Car->m_Speed;
            if (m_Assist->m_Output >= 0.0f) m_Seen->engagedOnGrass = true;
        } else if (z > kIceFrom + 2.0f) {
            if (!m_Seen->reachedIce) {
                m_Seen->reachedIce = true;
                LandContact probe;
                const Vec3 at = m_Car->GetPosition();
                if (probe.TestSegment(at + Vec3{0, 5, 0}, at - Vec3{0, 5, 0})) {
                    m_Seen->iceFriction = PhysicsMaterials::Get(probe.GetMaterial()).friction;
                }
            }
            if (m_Assist->m_Output >= 0.0f) m_Seen->engagedOnIce = true;
            m_Seen->largestSlipOnIce = std::fmax(m_Seen->largestSlipOnIce, std::fabs(m_Chassis->m_RearSlipAngle));
            ++m_IceSteps;
        }
        if (m_IceSteps > 240 || m_DriveStep > 1200 || z > 245.0f) Finish();
    }

    void Finish() {
        if (m_Seen->done) return;
        // The level goes: its vehicles first, then the shared vehicle data in its stages.
        if (m_Car) {
            g_World.RemoveMover(m_Car);
            delete m_Car;
            m_Car = nullptr;
        }
        for (int i = 0; i < 10 && !Vehicles::ReleaseShared(); ++i) {
        }
        m_Seen->upgradesAfterRelease = Upgrades::GetCount();
        m_Seen->done = true;
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    int m_PhaseStep = 0;
    int m_DriveStep = 0;
    int m_IceSteps = 0;
    VehicleMover* m_Car = nullptr;
    CarChassis* m_Chassis = nullptr;
    Gearbox* m_Gearbox = nullptr;
    RaceCarTractionAssist* m_Assist = nullptr;
    RaceCarI4wdController* m_I4wd = nullptr;
};

struct CarDriveRun : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 3000;
    }
    void TearDown() override {
        ReleaseTyreModels();
        ReleaseUpgrades();
        GameLoopTest::TearDown();
    }
};

} // namespace

TEST_F(CarDriveRun, TheDemoCarDrivesOnFourWheelsItsAssistEngagesOnTheIceAndTheUpgradesGoWithTheLevel) {
    Seen seen;
    bool spawned = false;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new CarRunState(&seen), false, false);
            spawned = true;
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    // The level's VEHICLE scope: three upgrades and a modifier whose grip entries add up.
    EXPECT_EQ(seen.upgrades, 4);
    EXPECT_FLOAT_EQ(seen.engineInitValue, 1.0f);
    EXPECT_FLOAT_EQ(seen.gripModifier, 0.35f);
    ASSERT_TRUE(seen.built) << log.text();
    EXPECT_EQ(seen.driveLayout, CarChassis::DRIVE_BOTH);
    EXPECT_FLOAT_EQ(seen.maxForwardBias, 0.4f);
    EXPECT_TRUE(seen.frontDriven);
    EXPECT_TRUE(seen.rearDriven);
    EXPECT_GT(seen.speedOnGrass, 5.0f) << "it pulls away";
    EXPECT_FALSE(seen.engagedOnGrass) << "straight on the grass the rear does not slide";
    ASSERT_TRUE(seen.reachedIce);
    EXPECT_FLOAT_EQ(seen.iceFriction, 0.2f);
    EXPECT_GT(seen.largestSlipOnIce, 0.03f) << "steered on the ice its rear slides";
    EXPECT_TRUE(seen.engagedOnIce);
    EXPECT_EQ(seen.upgradesAfterRelease, 0);
    EXPECT_NE(log.text().find("UPG-INFO: 4 upgrade definitions released"), std::string::npos);
}

} // namespace car_drive_run_test
