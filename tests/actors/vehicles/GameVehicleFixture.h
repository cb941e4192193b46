#pragma once
// The vehicle fixture with the game's vehicles: a vehicle of any game class added to
// the world and read from script text as the level reader reads a type entry, a test
// particle instance and manager that record what the vehicles ask of them, and a road
// path of hand-made geometry.

#include "VehicleFixture.h"
#include "actors/vehicles/GSParticles.h"
#include "actors/vehicles/GSVehicle.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A live particle instance that keeps what it is told.
class TestParticle : public GSParticleInstance {
public:
    explicit TestParticle(int32_t def) : definition(def) {}
    int32_t GetDefinition() const override { return definition; }
    void SetStrength(float s) override { strength = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s; }
    float GetStrength() const override { return strength; }
    void SetTime(float seconds, bool) override { time = seconds; }
    void SetOffsetPosition(const Vec3& o) override { offset = o; }
    void ScaleRate(float f) override { rate = f; }
    void Spawn(const Vec3& p, const Vec3*, uint32_t) override {
        ++spawns;
        spawnedAt = p;
    }
    void Continue() override { ++continues; }
    void SetPlacement(const Vec3 r[3], const Vec3& p) override {
        for (int i = 0; i < 3; ++i) rows[i] = r[i];
        position = p;
    }

    int32_t definition;
    float strength = 1.0f, time = 0.0f, rate = 1.0f;
    Vec3 offset{0, 0, 0}, spawnedAt{0, 0, 0}, position{0, 0, 0};
    Vec3 rows[3] = {};
    int spawns = 0, continues = 0;
};

// A particle manager with named definitions (their index is their place in the list);
// StartEmitter gives the emitter a new test instance.
class TestParticleManager : public GSParticleManager {
public:
    std::vector<std::string> names;
    std::vector<std::unique_ptr<TestParticle>> made;
    std::vector<VehicleMover*> registered;

protected:
    void DoRegisterVehicle(VehicleMover* v) override { registered.push_back(v); }
    void DoUnregisterVehicle(VehicleMover* v) override {
        for (auto it = registered.begin(); it != registered.end();) it = *it == v ? registered.erase(it) : it + 1;
    }
    int32_t DoFindDefinition(const char* name) override {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return static_cast<int32_t>(i);
        }
        return -1;
    }
    void DoStartEmitter(GSParticleEmitter* e) override {
        made.push_back(std::make_unique<TestParticle>(e->definition));
        e->instance.Set(made.back().get());
    }
};

struct GameVehicleFixture : VehicleFixture {
    void TearDown() override {
        GSParticleManager::SetInstance(nullptr);
        VehicleFixture::TearDown();
    }

    // The vehicle added to the world, then read from the text (the type entry's body),
    // then enabled as its placing does.
    template <class T> T* Make(T* v, const std::string& text) {
        EXPECT_TRUE(world.AddMover(v));
        scripts.push_back(text);
        reader.CloseAll();
        reader.OpenBuffer(scripts.back().data(), static_cast<int>(scripts.back().size()), "test.veh");
        reader.NextToken();
        v->ReadScript(reader);
        v->Enable();
        return v;
    }
    // The vehicle scopes of a 2 x 1 x 4 box of 1000 kg.
    static std::string Body() { return "MOVER { DYNAMICS MASS 1000 DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { } "; }

    // A straight path along +z from (0, 0, 0), `points` points 10 apart, its edges at
    // -4 and +4, with the lane tables given (a lane's offsets at every point).
    LandPath* Road(int points, const std::vector<float>& laneOffsets = {}) {
        auto g = std::make_unique<PathGeometry>();
        for (int i = 0; i < points; ++i) {
            g->centre.push_back(Vec3{0.0f, 0.0f, 10.0f * static_cast<float>(i)});
            g->negativeEdge.push_back(Vec3{-4.0f, 0.0f, 10.0f * static_cast<float>(i)});
            g->positiveEdge.push_back(Vec3{4.0f, 0.0f, 10.0f * static_cast<float>(i)});
            g->distances.push_back(10.0f * static_cast<float>(i));
            g->negativeOffsets.push_back(-4.0f);
            g->positiveOffsets.push_back(4.0f);
        }
        for (float offset : laneOffsets) {
            PathGeometry::Lane lane;
            lane.offsets.assign(static_cast<size_t>(points), offset);
            g->lanes.push_back(lane);
        }
        auto path = std::make_unique<LandPath>();
        path->m_PointCount = static_cast<int16_t>(points);
        path->m_Length = 10.0f * static_cast<float>(points - 1);
        path->AttachGeometry(g.get());
        path->Enable();
        geometries.push_back(std::move(g));
        paths.push_back(std::move(path));
        return paths.back().get();
    }

    std::vector<std::unique_ptr<PathGeometry>> geometries;
    std::vector<std::unique_ptr<LandPath>> paths;
};
