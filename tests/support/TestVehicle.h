#pragma once
// A vehicle for the traffic tests: a plain mover that counts as a vehicle, keeps one road
// cursor as its current one, and places itself on its path when spawned, as the
// vehicles do: at the path position's world point, facing along the path in the
// direction given, enabled, on the land's grid and on the path's cursor list.

#include "world/movers/Mover.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"

class TestVehicle : public Mover {
public:
    TestVehicle() {
        m_Cursor.SetOwner(this);
        m_BoundingRadius = 1.0f;
        m_Spawnable = 1;
        m_SpawnReady = 1;
        Disable();
    }

    bool IsVehicle() const override { return true; }

    void Spawn(LandPath* path, const PathPosition& position, int16_t direction, int32_t lane) override {
        Mover::Spawn(path, position, direction, lane);
        Face(path, position, direction);
        m_Cursor.Reset();
        m_Cursor.m_Path = path;
        m_Cursor.m_Position = position;
        m_Cursor.m_Direction = direction;
        path->AppendCursor(&m_Cursor);
        m_Lane = lane;
        m_Direction = direction;
        Enable();
        SetOffGrid(false);
        UpdateLandCell();
        ++m_Spawns;
    }
    void ResetDamage() override { ++m_DamageResets; }

    // Stands on the path at the position (a focus that the test moves along its road).
    void StandOn(LandPath* path, float distance, int16_t direction, float speed) {
        m_Cursor.Reset();
        m_Cursor.m_Path = path;
        m_Cursor.m_Position = PathPosition{0.0f, 0.0f, distance};
        m_Cursor.m_Direction = direction;
        m_Cursor.m_Point = static_cast<int16_t>(path ? path->FindSegmentAtDistance(distance, 1) : 0);
        if (path) {
            path->AppendCursor(&m_Cursor);
            Face(path, m_Cursor.m_Position, direction);
        }
        m_Speed = speed;
        Enable();
    }

    // At the position's world point, the forward axis (third row) along the path in the
    // direction of travel.
    void Face(LandPath* path, const PathPosition& position, int16_t direction) {
        const Vec3 at = path->PathToWorld(position);
        PathPosition ahead = position;
        ahead.distance += direction >= 0 ? 1.0f : -1.0f;
        const Vec3 next = path->PathToWorld(ahead);
        const Vec3 forward = Vec3{next.x - at.x, 0.0f, next.z - at.z}.Normalised();
        Matrix4 m = Matrix4::Identity();
        m.m[0] = forward.z;
        m.m[2] = -forward.x;
        m.m[8] = forward.x;
        m.m[10] = forward.z;
        SetMatrix(m);
        SetPosition(at);
    }

    PathCursor* GetCurrentPathCursor() override { return m_Cursor.m_Path ? &m_Cursor : nullptr; }

    PathCursor m_Cursor;
    int32_t m_Lane = -2;
    int16_t m_Direction = 0;
    int32_t m_Spawns = 0;
    int32_t m_DamageResets = 0;
};
