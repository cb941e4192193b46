#include "world/movers/PathMover.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <cstring>

PathMover::PathMover() { ClearPathState(); }

PathMover::~PathMover() { m_Path.Set(nullptr); }

void PathMover::ClearPathState() {
    m_Target = Vec3{0.0f, 0.0f, 0.0f};
    m_State = 0;
    m_TargetObject = nullptr;
    m_Path.Set(nullptr);
    m_PathParameter = 0.0f;
    m_Point = 0;
    m_Direction = 1;
    for (float& t : m_TurnValues) t = 0.0f;
}

void PathMover::Reset() {
    ClearPathState();
    Mover::Reset();
}

LandPath* PathMover::GetPath() const { return static_cast<LandPath*>(m_Path.Get()); }
void PathMover::SetPath(LandPath* path) { m_Path.Set(path); }

void PathMover::ReadScript(ScriptReader& reader) {
    Mover::ReadScript(reader);
    reader.NextToken(); // "PATH-MOVER"
    reader.NextToken(); // "{"
    for (;;) {
        const char* token = reader.NextToken();
        if (!reader.HasToken()) {
            reader.Error("PathMover::ReadScript(ERROR) : end of the script inside a PATH-MOVER scope");
            return;
        }
        if (strcmp(token, "}") == 0) return;
        if (strcmp(token, "SPAWNABLE") == 0) {
            m_PathSpawnable[0] = m_PathSpawnable[1] = 1;
            m_Spawnable = m_SpawnReady = 1;
        } else if (strcmp(token, "PATH-TYPE") == 0) {
            m_PathType = reader.ReadInt();
        } else if (strcmp(token, "TURN-STEP") == 0) {
            m_TurnStep = reader.ReadFloat();
        } else {
            DebugPrint("Error in PathMover: Unknown command: %s\n", token);
        }
    }
}

Mover* PathMover::Clone() {
    PathMover* clone = new PathMover;
    if (m_World && m_World->AddMover(clone)) clone->CopyFrom(this);
    return clone;
}

void PathMover::CopyFrom(PathMover* source) {
    Mover::CopyFrom(source);
    m_PathType = source->m_PathType;
    m_PathSpawnable[0] = source->m_PathSpawnable[0];
    m_PathSpawnable[1] = source->m_PathSpawnable[1];
    m_State = source->m_State;
    m_Target = source->m_Target;
    m_TargetObject = source->m_TargetObject;
    m_Path.Set(source->m_Path.Get());
    m_PathParameter = source->m_PathParameter;
    m_Point = source->m_Point;
    m_Direction = source->m_Direction;
    for (int i = 0; i < 3; ++i) m_TurnValues[i] = source->m_TurnValues[i];
    m_TurnStep = source->m_TurnStep;
}

// Without a path: the nearest one of the path type, from its nearest point, forwards.
// With an enabled path: the next point (point + direction); past the path's end, a path
// joined at that end at random (the same one back when none other is joined there).
// Further than REACH from the next point, the target becomes that point; within it, the
// point is reached and the target moves on in the next step. A disabled path leaves
// everything as it is.
void PathMover::StepAlongPath() {
    const Vec3 position = GetPosition();
    LandPath* path = GetPath();
    if (path == nullptr) {
        int16_t segment = -1;
        float distance = 0.0f;
        path = Land::FindNearestPathSimple(position, &segment, &distance, m_PathType, -1, true);
        if (path == nullptr) return;
        int16_t point = segment < 0 ? 0 : segment;
        const PathGeometry* g = path->GetGeometry();
        if (g && point + 1 < g->GetPointCount() &&
            (g->centre[static_cast<size_t>(point) + 1] - position).LengthSquared() <
                (g->centre[static_cast<size_t>(point)] - position).LengthSquared()) {
            ++point;
        }
        m_Path.Set(path);
        m_Point = point;
        m_Direction = 1;
    }
    if (!path->IsEnabled()) return;
    m_NextPoint = static_cast<int16_t>(path->OffsetPointIndex(m_Point, m_Direction));
    if (m_NextPoint == -1) {
        int16_t direction = 0, start = 0;
        LandPath* next = path->PickRandomContinuation(m_Direction, &direction, &start, 0, nullptr);
        if (next == nullptr) {
            // An end with no junction: back along the same path.
            direction = static_cast<int16_t>(-m_Direction);
            start = m_Point;
            next = path;
        }
        m_Path.Set(next);
        m_Direction = direction >= 0 ? 1 : -1;
        m_Point = start;
        m_NextPoint = static_cast<int16_t>(m_Point + m_Direction);
        return;
    }
    const PathGeometry* g = path->GetGeometry();
    if (g == nullptr || m_NextPoint >= g->GetPointCount()) return;
    const Vec3 p = g->centre[static_cast<size_t>(m_NextPoint)];
    if ((p - position).Length() > REACH) {
        m_Target = p;
        return;
    }
    m_Point = m_NextPoint;
}
