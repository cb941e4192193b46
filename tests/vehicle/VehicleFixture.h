#pragma once
// The world fixture with the truck physics type, vehicles read from script text as the
// level reader reads a VEHICLE-MOVER-TYPE entry (added to the world first, then the
// MOVER and VEHICLE-MOVER scopes), and hand-made axles and wheels. Everything goes at the
// end.

#include "../world/WorldFixture.h"
#include "core/ScriptReader.h"
#include "vehicle/Axle.h"
#include "vehicle/Chassis.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <memory>
#include <string>
#include <vector>

// A straight road path 20 long along +z from the origin, flat at height 0.
struct StraightRoad {
    StraightRoad() {
        geometry.centre = {Vec3{0, 0, 0}, Vec3{0, 0, 10}, Vec3{0, 0, 20}};
        geometry.negativeEdge = geometry.positiveEdge = geometry.centre;
        geometry.distances = {0.0f, 10.0f, 20.0f};
        path.AttachGeometry(&geometry);
    }
    ~StraightRoad() { path.DetachGeometry(); }
    StraightRoad(const StraightRoad&) = delete;
    StraightRoad& operator=(const StraightRoad&) = delete;
    PathGeometry geometry;
    LandPath path;
};

struct VehicleFixture : WorldFixture {
    void SetUp() override {
        VehicleSystem::ConnectWorld();
        Chassis::ResetPhysicsType();
        Chassis::SetPhysicsType(2);
        WorldFixture::SetUp();
        landQuery = Chassis::s_LandQuery;
        // The fixture's world has no land: its ground counts as loaded everywhere.
        landLoaded = VehicleMover::s_LandLoadedQuery;
        VehicleMover::s_LandLoadedQuery = [](const Vec3&) { return true; };
    }
    void TearDown() override {
        WorldFixture::TearDown();
        ReleaseTyreModels();
        Wheel::s_GroundQuery = nullptr;
        Chassis::ResetPhysicsType();
        Chassis::s_LandQuery = landQuery;
        VehicleMover::s_LandLoadedQuery = landLoaded;
    }

    // A vehicle added to the world and read from the script text "MOVER { ... }
    // VEHICLE-MOVER { ... }" (the reader is left after the text it read).
    VehicleMover* Read(const std::string& text, int32_t kind = 0) {
        VehicleMover* v = new VehicleMover(kind);
        EXPECT_TRUE(world.AddMover(v));
        scripts.push_back(text);
        reader.CloseAll();
        reader.OpenBuffer(scripts.back().data(), static_cast<int>(scripts.back().size()), "test.veh");
        reader.NextToken();
        v->ReadScript(reader);
        return v;
    }
    // A registered vehicle with a 2 x 1 x 4 box body of the mass, standing at the origin.
    VehicleMover* Boxed(float mass) {
        return Read("MOVER { DYNAMICS MASS " + std::to_string(mass) +
                    " DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { }");
    }
    // An axle at `offset` along the vehicle with `count` wheels of `wheelMass` each on
    // tyres of radius `radius` (a model without forces), springs of `spring`; added to
    // the vehicle and its chassis with its wheels.
    Axle* AddAxle(VehicleMover* v, float offset, int32_t count, float wheelMass, float radius, float spring) {
        models.push_back(std::make_unique<TyreModel>());
        TyreModel* model = models.back().get();
        model->m_Radius = radius;
        model->m_Mass = wheelMass;
        Axle* axle = new Axle;
        axle->m_WheelBaseOffset = offset;
        axle->m_WheelCount = count;
        axle->m_TrackWidth = 1.6f;
        axle->m_SpringStiffness = spring;
        axle->m_TyreModel = model;
        v->m_Axles[v->m_AxleCount++] = axle;
        v->m_Chassis->AddComponent(axle);
        v->AddAxleWheels(axle);
        return axle;
    }
    // Joins a leading and a following vehicle by one joint each (a truck and its trailer).
    static void Join(VehicleMover* leader, VehicleMover* follower) {
        Joint* a = new Joint;
        Joint* b = new Joint;
        a->follower = follower;
        b->leader = leader;
        a->partner = b;
        b->partner = a;
        leader->m_Joints[leader->m_JointCount++] = a;
        follower->m_Joints[follower->m_JointCount++] = b;
    }
    ScriptReader reader;
    std::vector<std::string> scripts;
    std::vector<std::unique_ptr<TyreModel>> models;
    LandSegmentQuery landQuery = nullptr;
    VehicleMover::LandLoadedQuery landLoaded = nullptr;
};
