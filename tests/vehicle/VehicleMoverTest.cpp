// The vehicle mover as a whole: what a new vehicle holds, the control mode and the
// player's link, joined vehicles, level of detail, speed limits, path types, the
// clear-spot search and what its destruction leaves behind.

#include "BareController.h"
#include "VehicleFixture.h"
#include "scene/T_NODE.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandCell.h"
#include "vehicle/PlayerVehicleLink.h"

#include <cmath>

namespace vehicle_mover_test {

namespace {

struct EffectsController : BareController {
    void StopEffects() override { ++stops; }
    int stops = 0;
};

// A scene instance that records the level of detail handed to it.
struct LodInstance : T_NODE {
    void SetLOD(int32_t level) override { lods.push_back(level); }
    std::vector<int32_t> lods;
};

TEST_F(VehicleFixture, ANewVehicleIsDisabledParkedAndHoldsItsDefaults) {
    LogCapture log;
    VehicleMover* v = new VehicleMover(2);
    ASSERT_TRUE(world.AddMover(v));
    EXPECT_TRUE(log.contains(" ***** ****** NEW VEHICLE MOVER \n"));
    EXPECT_FALSE(v->IsEnabled());
    EXPECT_NE(v->m_Chassis, nullptr);
    EXPECT_EQ(v->m_ControlMode, VehicleMover::CONTROL_PARKED);
    EXPECT_EQ(v->m_PhysicsLevel, 2);
    EXPECT_EQ(v->m_CollisionSoundRank, 50);
    EXPECT_FLOAT_EQ(v->m_MaxAccel, 10.0f);
    EXPECT_EQ(v->m_PathTypes[0], 200);
    EXPECT_EQ(v->m_PossiblePathTypes[0], 215);
    EXPECT_EQ(v->m_WheelLods[2], 20);
    // Both beams white, 70 degrees, near 1, far 30, and an aspect of 1.
    for (const BeamSettings& b : v->m_Beams) {
        EXPECT_EQ(b.red + b.green + b.blue, 3 * 255);
        EXPECT_FLOAT_EQ(b.fov, 70.0f);
        EXPECT_FLOAT_EQ(b.nearZ, 1.0f);
        EXPECT_FLOAT_EQ(b.farZ, 30.0f);
        EXPECT_FLOAT_EQ(b.aspect, 1.0f);
    }
    // Path types: four more fit, a sixth is dropped.
    for (uint16_t t = 1; t <= 5; ++t) v->AddPathType(t);
    EXPECT_EQ(v->m_PathTypes[4], 4);
    for (uint16_t t : v->m_PathTypes) EXPECT_NE(t, 5);
}

TEST_F(VehicleFixture, OnlyAControlModeOtherThanThePlayersStopsTheLinkedControllersEffects) {
    VehicleMover* v = Boxed(1000.0f);
    EffectsController pad;
    Controller* slot = &pad;
    PlayerVehicleLink link;
    link.m_ControllerSlot = &slot;
    EXPECT_TRUE(link.Attach(v));
    EXPECT_EQ(link.GetVehicle(), v);
    EXPECT_EQ(v->m_ControlMode, VehicleMover::CONTROL_PLAYER);
    EXPECT_TRUE(v->IsPlayerDriven(false));
    const int before = pad.stops;
    v->SetControlMode(VehicleMover::CONTROL_PLAYER);
    EXPECT_EQ(pad.stops, before);
    v->SetControlMode(VehicleMover::CONTROL_PARKED);
    EXPECT_EQ(pad.stops, before + 1);
    EXPECT_EQ(v->m_PreviousControlMode, VehicleMover::CONTROL_PLAYER);
    // A link whose slot holds no controller puts the vehicle in its default mode.
    slot = nullptr;
    v->SetPlayerLink(&link);
    EXPECT_EQ(v->m_ControlMode, v->m_DefaultControlMode);
    EXPECT_FALSE(v->IsPlayerDriven(false));
    // The link lets go of a vehicle that is destroyed.
    slot = &pad;
    link.Attach(v);
    delete v;
    EXPECT_EQ(link.GetVehicle(), nullptr);
}

TEST_F(VehicleFixture, ATrailerCountsAsPlayerDrivenThroughItsTruckOnlyWhenAskedSo) {
    VehicleMover* truck = Boxed(8000.0f);
    VehicleMover* trailer = Boxed(4000.0f);
    Join(truck, trailer);
    truck->SetControlMode(VehicleMover::CONTROL_PLAYER);
    EXPECT_TRUE(trailer->IsPlayerDriven(true));
    EXPECT_FALSE(trailer->IsPlayerDriven(false));
    truck->SetControlMode(VehicleMover::CONTROL_PARKED);
    EXPECT_FALSE(trailer->IsPlayerDriven(true));
}

TEST_F(VehicleFixture, DestroyingEitherJoinedVehicleLeavesTheOtherWithoutALinkToIt) {
    VehicleMover* truck = Boxed(8000.0f);
    VehicleMover* trailer = Boxed(4000.0f);
    Join(truck, trailer);
    Joint* kept = truck->m_Joints[0];
    delete trailer;
    EXPECT_EQ(kept->follower, nullptr);
    EXPECT_EQ(kept->partner, nullptr);
    truck->SetLinearVelocity(Vec3{1.0f, 0.0f, 0.0f}); // nothing left to spread to
    truck->Freeze();
    EXPECT_FALSE(truck->IsPlayerDriven(true));
}

TEST_F(VehicleFixture, LevelsOfDetailPassOnlyBelowTheColourLimit) {
    VehicleMover* v = Boxed(1000.0f);
    LodInstance instance;
    v->m_Instance = &instance;
    v->SetLod(0);
    EXPECT_TRUE(instance.lods.empty()) << "without COLOUR every request is ignored";
    v->m_LodLimit = 2;
    for (int32_t level : {0, 1, 2, 3}) v->SetLod(level);
    EXPECT_EQ(instance.lods, (std::vector<int32_t>{0, 1}));
    v->m_Instance = nullptr;
}

TEST_F(VehicleFixture, TheSpeedLimitIsTheVehiclesOwnOnlyWhileEnabled) {
    VehicleMover* v = Boxed(1000.0f);
    v->m_OwnSpeedLimit = 12.0f;
    v->EnableSpeedLimit(false);
    EXPECT_FLOAT_EQ(v->m_CurrentSpeedLimit, -1.0f);
    v->EnableSpeedLimit(true);
    EXPECT_FLOAT_EQ(v->m_CurrentSpeedLimit, 12.0f);
}

TEST_F(VehicleFixture, TheHornsPitchVariesWithinItsRange) {
    VehicleMover* v = Boxed(1000.0f);
    for (int i = 0; i < 200; ++i) {
        v->RandomisePerformance();
        EXPECT_GE(v->m_HornPitchFactor, 0.85f);
        EXPECT_LT(v->m_HornPitchFactor, 1.1f);
    }
}

// ---- Clear spots ---------------------------------------------------------------------------

// A loaded land block whose grid holds the four cells around the origin, and a vehicle
// of bounding radius 1 standing enabled at the origin (so filed in its cell).
struct ClearSpot : VehicleFixture {
    void SetUp() override {
        VehicleFixture::SetUp();
        Land::Init(1, 1);
        LandBlock* block = Land::GetBlockRecord(0);
        block->m_BlockNumber = 0;
        block->m_GridMinX = block->m_GridMinZ = -1;
        block->m_GridMaxX = block->m_GridMaxZ = 0;
        block->m_GridWidth = block->m_GridHeight = 2;
        for (LandCell& cell : cells) {
            cell.m_BlockNumber = 0;
            block->m_CellTable.push_back(&cell);
        }
        ASSERT_TRUE(Land::AssignBlockSlot(0));
        seeker = Boxed(1000.0f);
        other = Boxed(1000.0f);
        seeker->m_BoundingRadius = other->m_BoundingRadius = 1.0f;
        other->Enable();
        other->SetPosition(Vec3{0.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        VehicleFixture::TearDown();
        Land::GetBlockRecord(0)->m_CellTable.clear();
        Land::Release();
    }
    LandCell cells[4];
    VehicleMover* seeker = nullptr;
    VehicleMover* other = nullptr;
};

TEST_F(ClearSpot, AFreePointStaysAndAnOccupiedOneIsLeftInStepsOfTheRadiusOrHalfAUnit) {
    // Free: beyond 1 + 1 + margin.
    Vec3 point{0.0f, 0.0f, 2.3f};
    EXPECT_TRUE(seeker->FindClearSpot(&point, 0.2f, Vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(point.z, 2.3f);
    // Occupied: radius 0.2 steps by 0.5 along the direction, forward before back.
    point = Vec3{0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(seeker->FindClearSpot(&point, 0.2f, Vec3{0.0f, 0.0f, 10.0f}));
    EXPECT_FLOAT_EQ(point.z, 2.5f) << "the first step past 2.2 of the 0.5 steps";
    // Radius 1.0 steps by 1.0 and needs 3.0 (a point exactly at the limit is free).
    point = Vec3{0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(seeker->FindClearSpot(&point, 1.0f, Vec3{0.0f, 0.0f, -10.0f}));
    EXPECT_FLOAT_EQ(point.z, -3.0f);
}

TEST_F(ClearSpot, ADirectionShorterThanTheStepOrTooShortToGetClearFails) {
    Vec3 point{0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(seeker->FindClearSpot(&point, 0.2f, Vec3{0.0f, 0.0f, 0.4f}));
    EXPECT_FALSE(seeker->FindClearSpot(&point, 0.2f, Vec3{0.0f, 2.0f, 0.0f}));
    EXPECT_FLOAT_EQ(point.y, 0.0f) << "left unchanged";
    // A disabled vehicle does not occupy its place.
    other->Disable();
    EXPECT_TRUE(seeker->FindClearSpot(&point, 0.2f, Vec3{0.0f, 0.0f, 0.4f}));
}

} // namespace

} // namespace vehicle_mover_test
