// The destruction kind over hand-placed sites and two plain movers as its vehicles: the
// impulse rule (50 does nothing, 150 wrecks a fresh site at once and adds its seconds),
// the vehicles kept at the two nearest unwrecked sites whose land is loaded, a wrecked
// site keeping its vehicle until it is needed elsewhere, the wrecks drawn at their sites
// with a burnt model each, and the banana men's UFO let go of when the mission stops.

#include "gameplay/missions/DestructionMissions.h"
#include "gameplay/missions/GSDestructionMission.h"
#include "scene/T_NODE.h"
#include "shell/GameClock.h"
#include "states/GSMessage.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace destruction_mission_test {

namespace {

class TestDestruction : public GSDestructionMission {
public:
    TestDestruction(const std::vector<UserData*>& points, Mover* a, Mover* b) {
        SetName("TestDestruction");
        SetSites(points.data(), static_cast<int32_t>(points.size()));
        SetVehicles(a, b);
    }
    VehicleMover* PlayerTruck() override { return nullptr; }
    void Say(const char* /*line*/) override {}
    bool LandLoadedAt(const UserData* point) override {
        for (const UserData* p : unloaded) {
            if (p == point) return false;
        }
        return true;
    }
    void PutVehicle(Mover* vehicle, Site& site) override {
        vehicle->SetMatrix(site.point->GetMatrix());
        ++placements;
    }
    using GSDestructionMission::ReleaseBurntModels;
    using GSDestructionMission::SetBurntModels;
    using GSDestructionMission::ShowModel;
    std::vector<const UserData*> unloaded;
    int placements = 0;
};

struct Destruction : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        for (int i = 0; i < 4; ++i) {
            auto p = std::make_unique<UserData>();
            Matrix4 m = Matrix4::Identity();
            m.m[12] = 100.0f * float(i);
            p->SetMatrix(m);
            p->m_Key84 = int16_t(5 + i); // the site's bonus seconds
            points.push_back(std::move(p));
        }
    }
    void TearDown() override { GameClock::ResetAll(); }
    std::vector<UserData*> Raw() {
        std::vector<UserData*> raw;
        for (auto& p : points) raw.push_back(p.get());
        return raw;
    }
    // Distances as if the truck stood at x.
    static void MeasureFrom(TestDestruction& m, float x) {
        for (int32_t i = 0; i < m.GetSiteCount(); ++i) {
            const float d = m.GetSite(i).point->GetMatrix().m[12] - x;
            m.GetSite(i).distanceSq = d * d;
        }
    }
    std::vector<std::unique_ptr<UserData>> points;
    Mover a, b;
};

TEST_F(Destruction, OnlyHitsAboveFiftyDamageAndOneOfOneHundredFiftyWrecksAFreshSite) {
    TestDestruction m(Raw(), &a, &b);
    ASSERT_TRUE(m.PlaceVehicleAtSite(1, GSDestructionMission::VEHICLE_A));
    m.TimerPanel().SetTime(20.0f);
    m.OnCollision(&a, nullptr, 50.0f);
    EXPECT_FLOAT_EQ(m.GetSite(1).strength, 10.0f);
    m.OnCollision(&b, nullptr, 120.0f);
    EXPECT_FLOAT_EQ(m.GetSite(1).strength, 10.0f) << "B has no site";
    m.OnCollision(nullptr, &a, 60.0f);
    EXPECT_FLOAT_EQ(m.GetSite(1).strength, 4.0f);
    EXPECT_FALSE(m.GetSite(1).destroyed);
    m.DamageSite(1, 0.0f);
    EXPECT_FALSE(m.GetSite(1).destroyed);

    ASSERT_TRUE(m.PlaceVehicleAtSite(2, GSDestructionMission::VEHICLE_B));
    m.OnCollision(&b, &a, 150.0f);
    EXPECT_TRUE(m.GetSite(2).destroyed) << "15 off a fresh site's 10";
    EXPECT_TRUE(m.GetSite(1).destroyed) << "the same hit reached A's site too";
    EXPECT_EQ(m.GetDestroyed(), 2);
    EXPECT_NEAR(m.TimerPanel().GetTime(), 20.0f + 6.0f + 7.0f, 0.01f);
    m.OnCollision(&b, nullptr, 500.0f);
    EXPECT_EQ(m.GetDestroyed(), 2) << "a wrecked site counts once";
}

TEST_F(Destruction, TheVehiclesGoToTheNearestUnwreckedSitesWhoseLandIsLoaded) {
    TestDestruction m(Raw(), &a, &b);
    MeasureFrom(m, 0.0f);
    for (int32_t i = 0; i < 4; ++i) m.ConsiderSite(i);
    EXPECT_EQ(m.GetVehicleSite(GSDestructionMission::VEHICLE_A), 0);
    EXPECT_EQ(m.GetVehicleSite(GSDestructionMission::VEHICLE_B), 1);
    // The truck drives east: the farther vehicle (A, at site 0) moves to nearer sites.
    MeasureFrom(m, 300.0f);
    m.ConsiderSite(3);
    EXPECT_EQ(m.GetVehicleSite(GSDestructionMission::VEHICLE_A), 3);
    EXPECT_FALSE(m.GetSite(0).vehiclePresent);
    EXPECT_TRUE(m.GetSite(3).vehiclePresent);
    // A site whose land is not loaded takes no vehicle.
    m.unloaded.push_back(m.GetSite(2).point);
    m.ConsiderSite(2);
    EXPECT_EQ(m.GetVehicleSite(GSDestructionMission::VEHICLE_B), 1);
    // A wrecked site keeps its vehicle until another site needs it.
    m.DamageSite(1, 10.0f);
    EXPECT_TRUE(m.GetSite(1).destroyed);
    EXPECT_TRUE(m.GetSite(1).vehiclePresent);
    m.unloaded.clear();
    m.ConsiderSite(2);
    EXPECT_EQ(m.GetVehicleSite(GSDestructionMission::VEHICLE_B), 2);
    EXPECT_FALSE(m.GetSite(1).vehiclePresent);
}

TEST_F(Destruction, EachWreckIsDrawnAtItsOwnSiteAndAMovedVehicleAtItsNewOne) {
    // Site 1 faces east: its wreck must take the turn as well as the place.
    Matrix4 east = Matrix4::Identity();
    east.m[0] = 0.0f, east.m[2] = -1.0f, east.m[8] = 1.0f, east.m[10] = 0.0f;
    east.m[12] = 100.0f;
    points[1]->SetMatrix(east);
    T_NODE normalA, normalB, burnt;
    for (T_NODE* node : {&normalA, &normalB, &burnt}) ASSERT_TRUE(node->CreateRecord());
    a.m_Instance = &normalA;
    b.m_Instance = &normalB;
    const auto drawnAt = [](const Mover& vehicle) {
        Vec3 at{};
        vehicle.m_Instance->GetPosition(&at);
        return at;
    };
    {
        TestDestruction m(Raw(), &a, &b);
        m.SetBurntModels(&burnt);
        ASSERT_TRUE(m.PlaceVehicleAtSite(1, GSDestructionMission::VEHICLE_A));
        ASSERT_TRUE(m.PlaceVehicleAtSite(2, GSDestructionMission::VEHICLE_B));
        m.DamageSite(1, 10.0f);
        m.DamageSite(2, 10.0f);
        // What each update does for the two vehicles.
        m.ShowModel(GSDestructionMission::VEHICLE_A);
        m.ShowModel(GSDestructionMission::VEHICLE_B);
        EXPECT_EQ(a.m_Instance, &burnt);
        ASSERT_NE(b.m_Instance, nullptr);
        EXPECT_NE(b.m_Instance, &burnt) << "two wrecks, two burnt models";
        EXPECT_NE(b.m_Instance, &normalB);
        EXPECT_FLOAT_EQ(drawnAt(a).x, 100.0f) << "the wreck stands at its site, not at the archive's place";
        EXPECT_FLOAT_EQ(drawnAt(b).x, 200.0f);
        float rows[12] = {};
        a.m_Instance->GetRotation(rows);
        EXPECT_FLOAT_EQ(rows[2], -1.0f) << "and faces the site's way";
        EXPECT_FLOAT_EQ(rows[8], 1.0f);

        // A is needed at site 3: its own model again, drawn there.
        ASSERT_TRUE(m.PlaceVehicleAtSite(3, GSDestructionMission::VEHICLE_A));
        EXPECT_EQ(a.m_Instance, &normalA);
        EXPECT_FLOAT_EQ(drawnAt(a).x, 300.0f) << "not back at the wrecked site";
        EXPECT_FLOAT_EQ(drawnAt(b).x, 200.0f);

        // Before the archive goes, the vehicles get their own models back.
        m.ReleaseBurntModels();
        EXPECT_EQ(b.m_Instance, &normalB);
        EXPECT_EQ(burnt.GetRecord()->copies, nullptr) << "the copy is freed";
    }
    T_NODE::DeleteCopies(&burnt);
}

TEST(BananaMen, TheUfoIsForgottenWhenTheMissionStopsSoItsUnloadDoesNotWaitOnIt) {
    GSBananaMenMission mission;
    GSBananaMenMission ufo; // any state stands in for the UFO's
    States::GSMessage message;
    std::snprintf(message.text, sizeof message.text, "%s", "UFOPOINTER");
    message.sender = &ufo;
    mission.OnMessage(&message);
    EXPECT_EQ(mission.GetUfo(), &ufo);
    mission.Stop();
    EXPECT_EQ(mission.GetUfo(), nullptr);
}

} // namespace

} // namespace destruction_mission_test
