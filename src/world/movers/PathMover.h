#pragma once
// A mover that walks the land's road paths without driving physics: it attaches to the
// nearest path of its path type, aims at the path's points one after another, and at a
// path's end carries on along a path joined there, chosen at random. It does no steering
// of its own: the classes built on it call StepAlongPath each update and move towards
// the target it leaves.
//
// Script scope, after the MOVER scope: PATH-MOVER { SPAWNABLE PATH-TYPE n TURN-STEP f }.

#include "core/Object.h"
#include "world/movers/Mover.h"

#include <cstdint>

class LandPath;

class PathMover : public Mover {
public:
    GV_OBJECT_CLASS(PathMover, Mover)

    static constexpr int16_t DEFAULT_PATH_TYPE = 200;
    // Within this distance of the next point the point counts as reached.
    static constexpr float REACH = 25.0f;

    PathMover();
    ~PathMover() override;

    void Reset() override;
    Mover* Clone() override;
    void ReadScript(ScriptReader& reader) override;
    void SetSpawnable(uint8_t value) override { m_Spawnable = m_PathSpawnable[0] = value; }
    void SetSpawnReady(uint8_t value) override { m_SpawnReady = m_PathSpawnable[1] = value; }
    // One step of path following (see the .cpp).
    virtual void StepAlongPath();

    void CopyFrom(PathMover* source);
    // No path, direction 1, the target and state cleared.
    void ClearPathState();
    LandPath* GetPath() const;
    void SetPath(LandPath* path);

    ObjectRef m_Path;
    float m_PathParameter = 0.0f;
    int16_t m_Point = 0;
    int16_t m_Direction = 1;
    int16_t m_NextPoint = -1;
    int32_t m_PathType = DEFAULT_PATH_TYPE;
    Vec3 m_Target{0.0f, 0.0f, 0.0f};
    Object* m_TargetObject = nullptr;
    int32_t m_State = 0;
    // The SPAWNABLE flags: the first the spawnable flag, the second the spawn-ready one.
    uint8_t m_PathSpawnable[2] = {0, 0};
    float m_TurnValues[3] = {0.0f, 0.0f, 0.0f};
    float m_TurnStep = 0.0f;
};
