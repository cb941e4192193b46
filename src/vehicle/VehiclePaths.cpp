// Path following: the vehicle's six path cursors (gathered from the land cells around
// it, kept while it is on their band, projected and advanced), the brain's path list at
// physics level 0, the physics level the road situation asks for and the wake-up on
// the path, the choice of a usable path, junction stop lines, the driving style and the
// collision note.

#include "vehicle/VehiclePaths.h"

#include "core/RandNum.h"
#include "shell/GameClock.h"
#include "vehicle/VehicleMover.h"
#include "world/land/JunctionSignals.h"
#include "world/land/Land.h"
#include "world/land/LandCell.h"
#include "world/movers/TriggerUserData.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Margins added beyond the path's band on each side before a cursor is let go. GatherPaths picks
// one by control mode, so with a band from -4 to 4 a player's vehicle stays on it out to an offset
// of 14, others out to 10.
constexpr float kPlayerBandMargin = 10.0f;
constexpr float kBandMargin = 6.0f;
// How far the projected distance may lie before the path's start or beyond its end and still count
// as on it; the distance is clamped to the path only after that test.
constexpr float kBandSlack = 1.99f;
constexpr float kHeightFilter = 4.0f;
constexpr float kJunctionMargin = 50.0f;
// An entry with this value accepts every path type. It is compared as an unsigned value, before
// the entry is narrowed to the signed type.
constexpr uint16_t kAnyType = 0xFFFE;
constexpr int32_t kRaceControl = 8;

// The path's length: its geometry's last distance while it has one, else its record's.
float PathLength(const LandPath* path) {
    const PathGeometry* g = path->GetGeometry();
    if (g && !g->distances.empty()) return g->distances.back();
    return path->m_Length;
}

// The per-point value of an array (0 outside it).
float At(const std::vector<float>& values, int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : 0.0f;
}

// The band offsets (the second pair of per-point side offsets) at a point; the kerb
// offsets where the path has no band.
float LowerBand(const PathGeometry* g, int32_t i) {
    // The choice is made for the whole array, not point by point: once a band exists, an index
    // outside it reads 0 rather than the kerb offset.
    return g->spare[0].empty() ? At(g->negativeOffsets, i) : At(g->spare[0], i);
}
float UpperBand(const PathGeometry* g, int32_t i) {
    return g->spare[1].empty() ? At(g->positiveOffsets, i) : At(g->spare[1], i);
}

Vec3 CentrePoint(const PathGeometry* g, int32_t i) {
    const int32_t n = g->GetPointCount();
    // Clamping lets callers ask for point i + 1 without a check, the last point being repeated
    // past the end. The path must have at least one point, or the clamp's upper bound falls below
    // its lower one.
    return g->centre[static_cast<size_t>(std::clamp(i, 0, n - 1))];
}

bool Usable(const LandPath* path) {
    // Two points make one segment, the least that the clamps to GetPointCount() - 2 further down
    // can work with.
    return path && path->IsEnabled() && path->GetGeometry() && path->GetGeometry()->GetPointCount() >= 2;
}

// Every path joined at the junction is enabled (no junction: true).
bool AllPathsEnabled(const ActionPoint* junction) {
    for (int32_t j = 0; junction && j < junction->m_JoinedCount; ++j) {
        const LandPath* path = junction->GetJoinedPath(j);
        if (path && !path->IsEnabled()) return false;
    }
    return true;
}

// A path inside a junction: both its ends lie in one signal junction's region.
bool IsJunctionPath(const LandPath* path) {
    const ActionPoint* a = path->GetPrevActionPoint(1);
    const ActionPoint* b = path->GetNextActionPoint(1);
    if (a == nullptr || b == nullptr) return false;
    const Vec3 pa = a->GetPosition(), pb = b->GetPosition();
    // Regions are compared by identity, and a first end outside any region already rules the path
    // out, so two ends in open road never match as null with null.
    const LandRegion* region = Land::FindRegionAt(pa.x, pa.y, pa.z);
    return region != nullptr && region == Land::FindRegionAt(pb.x, pb.y, pb.z);
}

// The stop line's near side, where the traffic it holds comes from: the negative side of
// the line from its first end (inside the junction) to its second.
bool IsOnNearSide(const TriggerUserData* line, const Vec3& p) { return line->IsOnNegativeSide(p); }

// The distance on the ground plane from p to the segment a-b.
float FlatDistanceToSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const float abx = b.x - a.x, abz = b.z - a.z;
    const float l2 = abx * abx + abz * abz;
    // t is the projection of p along a-b, held to 0..1 so that the nearest end counts beyond the
    // segment. With a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3, clamped to 1, and the
    // distance is 5. A segment of zero length measures to a.
    float t = l2 > 0.0f ? ((p.x - a.x) * abx + (p.z - a.z) * abz) / l2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = p.x - (a.x + abx * t), dz = p.z - (a.z + abz * t);
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

void BrainPathList::AdvancePath() {
    // Copies upwards from the front, so each entry is read before it is overwritten. A list A, B,
    // C becomes B, C and then empty entries; wantedSpeed is left as it was.
    for (int32_t i = 0; i + 1 < ENTRIES; ++i) {
        paths[i] = paths[i + 1];
        directions[i] = directions[i + 1];
        lanes[i] = lanes[i + 1];
    }
    paths[ENTRIES - 1] = nullptr;
    directions[ENTRIES - 1] = 0;
    lanes[ENTRIES - 1] = 0;
}

// A type is accepted when an entry names it or is the any-type value. With possibleToo the second
// table counts as well; without it that table's entry is replaced by the free marker, which the
// loop skips.
bool VehicleMover::AcceptsPathType(int16_t type, bool possibleToo) const {
    for (int32_t i = 0; i < PATH_TYPES; ++i) {
        for (const uint16_t entry : {m_PathTypes[i], possibleToo ? m_PossiblePathTypes[i] : FREE_PATH_TYPE}) {
            if (entry == FREE_PATH_TYPE) continue;
            if (entry == kAnyType || static_cast<int16_t>(entry) == type) return true;
        }
    }
    return false;
}

// ---- Gathering ------------------------------------------------------------------------------------------

void VehicleMover::GatherPaths() {
    // At a physics level above 0 the cursors are emptied and filled afresh from the land; at level
    // 0 they keep their paths and SettlePathCursors moves them along the brain's list instead.
    const float radius = m_ControlMode == CONTROL_PLAYER ? kPlayerBandMargin : kBandMargin;
    m_PathCursorCount = 0;
    for (int32_t i = 0; i < PATH_CURSORS; ++i) {
        // Saved before the cursors are cleared: SettlePathCursors compares it with the new path to
        // decide which cursors have to move to another path's list.
        m_PathTracks[i].previousPath = m_PathCursors[i].m_Path;
        m_PathTracks[i].sidePath = 0;
    }
    // The smallest distance taken by any cursor in this gathering. It reaches SettlePathCursors,
    // where it protects the nearest path from being dropped.
    float best = PathCursorTrack::NOT_MEASURED;
    if (m_PhysicsLevel > 0) {
        for (int32_t i = 0; i < PATH_CURSORS; ++i) {
            m_PathCursors[i].m_Path = nullptr;
            m_PathTracks[i].distanceToVehicle = PathCursorTrack::NOT_MEASURED;
        }
        int32_t cx = 0, cz = 0;
        Land::GetCellIndex(GetPosition(), &cx, &cz);
        // The neighbouring cells are searched too, since a path near the vehicle may have its
        // segments listed across a cell border. One path can be offered several times with
        // different segment ranges; OfferPath merges these into one cursor.
        for (int32_t dz = -1; dz <= 1; ++dz) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const LandCell* cell = Land::GetCell(cx + dx, cz + dz);
                if (cell == nullptr) continue;
                for (const LandPathSegment& s : cell->m_Segments) {
                    OfferPath(Land::GetPath(s.path), s.first, s.last, &best, 0, PATH_CURSORS);
                }
            }
        }
    }
    SettlePathCursors(best, radius);
}

// Offers segments a to b of a path to the cursors from first up to, not including, last. The path
// takes the cursor already holding it, else an empty one, else the farthest one if it is nearer
// than that. Closed, disabled or unaccepted paths are turned away first.
void VehicleMover::OfferPath(LandPath* path, int32_t a, int32_t b, float* best, int32_t first, int32_t last) {
    if (path == nullptr || !path->IsEnabled() || path->m_Closed) return;
    if (path->m_Type != LandPath::TYPE_ANY && !AcceptsPathType(path->m_Type, true)) return;
    const PathGeometry* g = path->GetGeometry();
    if (g == nullptr || g->GetPointCount() < 2) return;
    const Vec3 p = GetPosition();
    int16_t segment = -1;
    float t = 0.0f;
    // The result is a squared distance. The segment stays at -1 when the range holds nothing to
    // measure, and the offer then ends.
    const float d2 = path->FindNearestSegment(a, b, p, &segment, &t, false);
    if (segment < 0) return;
    const float d = std::sqrt(d2);
    // With wheels on the ground, a path passing over or under the vehicle is left out. The height
    // is taken from the segment's first point, not interpolated along it; an airborne vehicle
    // skips the test.
    if (m_WheelsOnGround != 0 && std::fabs(p.y - CentrePoint(g, segment).y) >= kHeightFilter) return;
    first = std::max(first, 0);
    last = std::min(last, static_cast<int32_t>(PATH_CURSORS));
    int32_t slot = -1;
    // The search for the same path comes before the one for an empty cursor, otherwise a path
    // listed in two cells would occupy two cursors.
    for (int32_t i = first; i < last && slot < 0; ++i) {
        if (m_PathCursors[i].m_Path == path) slot = i;
    }
    for (int32_t i = first; i < last && slot < 0; ++i) {
        if (m_PathCursors[i].m_Path == nullptr) {
            slot = i;
            m_PathCursors[i].m_Path = path;
            // The stale distance must be reset, so that the comparison below takes the new path
            // whatever its distance.
            m_PathTracks[i].distanceToVehicle = PathCursorTrack::NOT_MEASURED;
            ++m_PathCursorCount;
        }
    }
    if (slot < 0) {
        // Every cursor holds another path: the farthest gives way to a nearer one.
        int32_t farthest = -1;
        for (int32_t i = first; i < last; ++i) {
            if (farthest < 0 || m_PathTracks[i].distanceToVehicle > m_PathTracks[farthest].distanceToVehicle) farthest = i;
        }
        // The count is not changed on this way through, since one path replaces another in the
        // same cursor.
        if (farthest < 0 || !(d < m_PathTracks[farthest].distanceToVehicle)) return;
        slot = farthest;
    }
    PathCursor& c = m_PathCursors[slot];
    PathCursorTrack& track = m_PathTracks[slot];
    if (d < track.distanceToVehicle) {
        *best = std::min(*best, d);
        c.m_Path = path;
        track.distanceToVehicle = d;
        c.m_Point = segment;
        track.segmentFraction = t;
    } else if (c.m_Path == path && d == track.distanceToVehicle &&
               (track.segmentFraction == 0.0f || track.segmentFraction == 1.0f)) {
        // Level with a point: the segment whose side of the corner the vehicle is on.
        const bool inside = t != 0.0f && t != 1.0f;
        // A projection strictly within the new segment wins at once; only when it too falls on an
        // end point is the path asked which side of the corner the vehicle lies on.
        if (inside || path->ChooseSegmentAcrossPoint(p, c.m_Point, segment) == segment) {
            c.m_Point = segment;
            track.segmentFraction = t;
        }
    }
}

// Turns the gathered candidates into the final cursors: projects and filters them, or follows the
// brain's path at level 0, then flags side paths, picks the current cursor and relinks those whose
// path changed. The linking comes last because earlier steps can still drop or replace a path.
void VehicleMover::SettlePathCursors(float best, float radius) {
    m_CurrentPathCursor = nullptr;
    for (int32_t i = 0; i < PATH_CURSORS; ++i) {
        PathCursor& c = m_PathCursors[i];
        if (c.m_Path == nullptr) continue;
        if (m_PhysicsLevel > 0) {
            // The projection has to come first: the band test below reads the distance and offset
            // it writes.
            ProjectOnCursor(i);
            const LandPath* path = c.m_Path;
            const PathGeometry* g = path->GetGeometry();
            const float length = PathLength(path);
            bool stays = false;
            if (g) {
                // The band edge is the mean of the values at the segment's two ends, widened by
                // the margin. Lower offsets of -4 and -6 with a margin of 6 give -11.
                const float lower = (LowerBand(g, c.m_Point) + LowerBand(g, c.m_Point + 1)) * 0.5f - radius;
                const float upper = (UpperBand(g, c.m_Point) + UpperBand(g, c.m_Point + 1)) * 0.5f + radius;
                stays = c.m_Position.distance >= -kBandSlack && c.m_Position.distance <= length + kBandSlack &&
                        c.m_Position.offset >= lower && c.m_Position.offset <= upper &&
                        (path->IsOpen() || m_ControlMode == CONTROL_PLAYER);
            }
            // A cursor goes only when it fails the band test and is also farther than the nearest
            // one. A vehicle far off the road therefore still keeps its closest path.
            if (!stays && m_PathTracks[i].distanceToVehicle > best) {
                c.m_Path = nullptr;
                --m_PathCursorCount;
                continue;
            }
            c.m_Position.distance = std::clamp(c.m_Position.distance, 0.0f, length);
        } else {
            FollowBrainPath(i);
        }
    }
    LandPath* brainPath = m_BrainPaths ? m_BrainPaths->GetPath(0) : nullptr;
    // At level 0 FollowBrainPath empties any cursor that is not on the brain's current path. If
    // none is left, the last cursor is seeded with that path at the end where travel begins.
    if (m_PhysicsLevel == 0 && brainPath && Usable(brainPath)) {
        bool any = false;
        for (const PathCursor& c : m_PathCursors) any = any || c.m_Path != nullptr;
        if (!any) {
            PathCursor& c = m_PathCursors[PATH_CURSORS - 1];
            PathCursorTrack& track = m_PathTracks[PATH_CURSORS - 1];
            c.m_Path = brainPath;
            c.m_Direction = m_BrainPaths->GetPathDirection(0);
            track.lane = m_BrainPaths->GetPathLane(0);
            if (c.m_Direction > 0) {
                c.m_Point = 0;
                track.segmentFraction = 0.0f;
                c.m_Position.distance = 0.0f;
            } else {
                // Segments are numbered by their first point, so travel against the path starts on
                // segment count - 2 at fraction 1: for five points, segment 3 at its far end.
                c.m_Point = static_cast<int16_t>(brainPath->GetPointCount() - 2);
                track.segmentFraction = 1.0f;
                c.m_Position.distance = PathLength(brainPath);
            }
            c.m_Position.offset = 0.0f;
            track.previousPosition = c.m_Position;
        }
    }
    if (m_ControlMode != CONTROL_TRAFFIC) FlagSidePaths();
    int32_t nearest = -1;
    for (int32_t i = 0; i < PATH_CURSORS; ++i) {
        PathCursor& c = m_PathCursors[i];
        if (c.m_Path) {
            if (brainPath && c.m_Path == brainPath) m_CurrentPathCursor = &c;
            // Without physics the direction given by the brain's list stands; it is not measured
            // from heading or velocity.
            if (m_PhysicsLevel != 0) UpdateCursorDirection(i);
            if (nearest < 0 || m_PathTracks[i].distanceToVehicle < m_PathTracks[nearest].distanceToVehicle) nearest = i;
        }
        if (c.m_Path != m_PathTracks[i].previousPath || (c.m_Path && !c.IsLinked())) {
            // Leaves the old path's list before joining the new one, so the cursor is never in two
            // lists. A cursor that lost its path is only unlinked.
            c.m_Link.Unlink();
            if (c.m_Path) {
                c.SetOwner(this);
                c.m_Path->AppendCursor(&c);
            }
        }
    }
    // A vehicle without a brain (the player's) takes its nearest path as its current one.
    if (m_BrainPaths == nullptr && nearest >= 0) m_CurrentPathCursor = &m_PathCursors[nearest];
}

// Marks the cursors whose path the vehicle merely borders on, but only when it truly stands on at
// least one other. Here the plain band counts, without margins, and only the vehicle's main path
// types, not the possible ones.
void VehicleMover::FlagSidePaths() {
    if (m_PhysicsLevel <= 0 || m_ControlMode == 6) return;
    bool onOwn[PATH_CURSORS] = {};
    bool any = false;
    for (int32_t i = 0; i < PATH_CURSORS; ++i) {
        const PathCursor& c = m_PathCursors[i];
        const LandPath* path = c.m_Path;
        if (path == nullptr || path->GetGeometry() == nullptr) continue;
        const float d = c.m_Position.distance, o = c.m_Position.offset;
        onOwn[i] = d >= 0.0f && d < PathLength(path) && o > LowerBand(path->GetGeometry(), c.m_Point) &&
                   o < UpperBand(path->GetGeometry(), c.m_Point) &&
                   (path->m_Type == LandPath::TYPE_ANY || AcceptsPathType(path->m_Type, false));
        any = any || onOwn[i];
    }
    // With no path of its own underneath, nothing is flagged, and the zeros set by GatherPaths
    // remain.
    if (!any) return;
    for (int32_t i = 0; i < PATH_CURSORS; ++i) {
        if (m_PathCursors[i].m_Path && !onOwn[i]) m_PathTracks[i].sidePath = 1;
    }
}

// Refreshes the position and lane on the segment the cursor already holds; m_Point is an input
// here and is not changed.
void VehicleMover::ProjectOnCursor(int32_t index) {
    if (index < 0 || index >= PATH_CURSORS) return;
    PathCursor& c = m_PathCursors[index];
    if (!Usable(c.m_Path)) return;
    c.m_Position = c.m_Path->WorldToPath(GetPosition(), c.m_Point, false);
    m_PathTracks[index].lane = static_cast<int16_t>(c.m_Path->FindLaneNearOffset(c.m_Position.offset, c.m_Point));
}

// Derives the cursor's rate and direction from the position just projected, so it must run after
// ProjectOnCursor in the same pass.
void VehicleMover::UpdateCursorDirection(int32_t index) {
    if (index < 0 || index >= PATH_CURSORS) return;
    PathCursor& c = m_PathCursors[index];
    PathCursorTrack& track = m_PathTracks[index];
    if (!Usable(c.m_Path)) return;
    const PathGeometry* g = c.m_Path->GetGeometry();
    // The cursor's rate along the path and the two points it moves between.
    track.previousRate = track.rate;
    const float dt = g_StepTime;
    // A zero step keeps the last rate instead of dividing by zero. Otherwise x holds the change of
    // offset, y of height and z of distance: moving from 100 to 101 in 0.05 gives a z of 20.
    if (dt > 0.0f) {
        track.rate = Vec3{(c.m_Position.offset - track.previousPosition.offset) / dt,
                          (c.m_Position.height - track.previousPosition.height) / dt,
                          (c.m_Position.distance - track.previousPosition.distance) / dt};
    }
    track.previousPosition = c.m_Position;
    const int32_t i = std::clamp<int32_t>(c.m_Point, 0, g->GetPointCount() - 2);
    track.guidePointA = CentrePoint(g, i);
    track.guidePointB = CentrePoint(g, i + 1);
    // Points from the segment's end back to its start, which is why a negative dot product below
    // means moving or facing along the path.
    const Vec3 s = track.guidePointA - track.guidePointB;
    const Vec3 forward{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10]};
    track.headingDirection = s.Dot(forward) < 0.0f ? 1 : -1;
    const Vec3 v = m_LinearVelocity;
    // Compares a squared speed, so the threshold is 0.5. Above it the velocity decides and a
    // reversing vehicle gets a direction opposite to its heading; below it the velocity says too
    // little and the heading is used.
    if (v.x * v.x + v.z * v.z > 0.25f) {
        c.m_Direction = s.Dot(v) < 0.0f ? 1 : -1;
    } else {
        c.m_Direction = track.headingDirection;
    }
}

// Level 0 movement: keeps the cursor on the brain's current path and steps to the next one when
// the end is reached. A cursor on any other path is emptied, which lets SettlePathCursors seed a
// new one.
void VehicleMover::FollowBrainPath(int32_t index) {
    if (index < 0 || index >= PATH_CURSORS || m_BrainPaths == nullptr) return;
    LandPath* current = m_BrainPaths->GetPath(0);
    if (current == nullptr) return;
    m_PathCursorCount = 1;
    PathCursor& c = m_PathCursors[index];
    if (c.m_Path != current) {
        c.m_Path = nullptr;
        return;
    }
    const float length = PathLength(current);
    // The distance left in the direction of travel. AdvancePathCursors clamps to the path's ends,
    // so this does come down to zero there; with no next path the cursor simply waits at the end.
    const float left = c.m_Direction > 0 ? length - c.m_Position.distance : c.m_Position.distance;
    LandPath* next = m_BrainPaths->GetPath(1);
    if (next == nullptr || left > 0.001f) return;
    // The next path was read as entry 1 before this shift; afterwards it is entry 0, hence the
    // direction is read from index 0.
    m_BrainPaths->AdvancePath();
    c.m_Path = next;
    c.m_Direction = m_BrainPaths->GetPathDirection(0);
    PathCursorTrack& track = m_PathTracks[index];
    if (c.m_Direction > 0) {
        c.m_Point = 0;
        track.segmentFraction = 0.0f;
        c.m_Position.distance = 0.0f;
    } else {
        c.m_Point = static_cast<int16_t>(std::max(next->GetPointCount() - 2, 0));
        track.segmentFraction = 1.0f;
        c.m_Position.distance = PathLength(next);
    }
    c.m_Position.offset = c.m_Position.height = 0.0f;
    track.previousPosition = c.m_Position;
}

// ---- Physics level and wake-up --------------------------------------------------------------------------

int32_t VehicleMover::GetWantedPhysicsLevel() {
    // A path end near a junction whose paths are not all in (their blocks not loaded)
    // keeps the vehicle without physics.
    auto nearClosedJunction = [](const PathCursor& c) {
        const LandPath* path = c.m_Path;
        const float length = PathLength(path);
        // Both ends are tested where they overlap: at 40 on a path 80 long, the start is within 50
        // and so is the end, and either one can deny physics.
        if (c.m_Position.distance < kJunctionMargin && !AllPathsEnabled(path->GetPrevActionPoint(1))) return true;
        return c.m_Position.distance > length - kJunctionMargin && !AllPathsEnabled(path->GetNextActionPoint(1));
    };
    // The answer is 3 or 0. A current cursor decides alone; without one every held path must pass,
    // and parked vehicles skip the junction test there.
    if (const PathCursor* c = m_CurrentPathCursor) {
        if (c->m_Path == nullptr || !c->m_Path->IsEnabled()) return 0;
        return nearClosedJunction(*c) ? 0 : 3;
    }
    bool held = false;
    for (const PathCursor& c : m_PathCursors) {
        if (c.m_Path == nullptr) continue;
        held = true;
        if (!c.m_Path->IsEnabled()) return 0;
        if (m_ControlMode != CONTROL_PARKED && nearClosedJunction(c)) return 0;
    }
    if (held) return 3;
    // With no path held at all, the land under the vehicle decides, and a missing query counts as
    // not loaded.
    return s_LandLoadedQuery && s_LandLoadedQuery(GetPosition()) ? 3 : 0;
}

VehicleMover::LandLoadedQuery VehicleMover::s_LandLoadedQuery = [](const Vec3& position) {
    return Land::GetCellAt(position) != nullptr;
};

// Returns true only when the vehicle was put down on a path. A parked vehicle or one without a
// path gets the level at its present position and false; an unusable path or no clear spot gives
// false with the level unchanged.
bool VehicleMover::WakeOnPath(int32_t level) {
    PathCursor* cursor = m_CurrentPathCursor;
    int32_t index = cursor ? static_cast<int32_t>(cursor - m_PathCursors) : -1;
    if (cursor == nullptr) {
        float nearest = PathCursorTrack::NOT_MEASURED;
        for (int32_t i = 0; i < PATH_CURSORS; ++i) {
            if (m_PathCursors[i].m_Path && m_PathTracks[i].distanceToVehicle < nearest) {
                nearest = m_PathTracks[i].distanceToVehicle;
                index = i;
            }
        }
        cursor = index >= 0 ? &m_PathCursors[index] : nullptr;
    }
    if (cursor == nullptr || m_ControlMode == CONTROL_PARKED) {
        SetPhysicsLevel(level);
        SetPosition(GetPosition());
        return false;
    }
    LandPath* path = cursor->m_Path;
    if (!Usable(path)) return false;
    const PathGeometry* g = path->GetGeometry();
    const float length = PathLength(path);
    PathPosition at;
    // Moves the spot by up to 2 either way along the path, held within its ends.
    at.distance = std::clamp(cursor->m_Position.distance + RandNum::RandFloatRange(-2.0f, 2.0f), 0.0f, length);
    const int32_t i = std::clamp(path->FindSegmentAtDistance(at.distance, 0), 0, g->GetPointCount() - 2);
    Vec3 search{0.0f, 0.0f, 0.0f};
    if (m_ControlMode != CONTROL_TRAFFIC) {
        const float kerbLow = At(g->negativeOffsets, i), kerbHigh = At(g->positiveOffsets, i);
        // Vehicles other than traffic start midway between the kerbs, and the search runs from the
        // centre line towards the nearer kerb. Kerbs at -4 and 6 give an offset of 1 and a search
        // towards the negative edge.
        at.offset = (kerbLow + kerbHigh) * 0.5f;
        const std::vector<Vec3>& edge = std::fabs(kerbLow) <= std::fabs(kerbHigh) ? g->negativeEdge : g->positiveEdge;
        if (static_cast<size_t>(i) < edge.size()) search = edge[static_cast<size_t>(i)] - CentrePoint(g, i);
    }
    m_TargetSpeed = 0.0f;
    int16_t dir = m_BrainPaths ? m_BrainPaths->GetPathDirection(0) : 0;
    if (dir == 0) dir = 1;
    if (m_ControlMode == CONTROL_TRAFFIC) {
        m_TargetSpeed = 10.0f;
        const int8_t* against = path->m_LanesAgainst;
        const int8_t* along = path->m_LanesAlong;
        // A lane range counts only if its first lane is not negative and its last is not below the
        // first.
        const bool hasAgainst = against[0] >= 0 && against[1] >= against[0];
        const bool hasAlong = along[0] >= 0 && along[1] >= along[0];
        if (hasAgainst || hasAlong) {
            int32_t lane = m_BrainPaths ? m_BrainPaths->GetPathLane(0) : 0;
            const int8_t* range = nullptr;
            // The available lanes override the wanted direction: a vehicle heading against a path
            // that has only lanes along it is turned to run along it.
            if ((dir < 0 && hasAgainst) || !hasAlong) {
                dir = -1;
                range = against;
            } else {
                dir = 1;
                range = along;
            }
            // The brain's lane is kept if it lies in the chosen range, otherwise a random one is
            // drawn.
            if (lane < range[0] || lane > range[1]) lane = RandNum::RandRange(range[0], range[1] + 1);
            if (lane >= 0 && static_cast<size_t>(lane) < g->lanes.size()) {
                const std::vector<float>& offsets = g->lanes[static_cast<size_t>(lane)].offsets;
                int32_t segment = i;
                const float fraction = path->GetSegmentFraction(at.distance, &segment);
                at.offset = At(offsets, i);
                // Blends the lane's offset between the segment's two points: offsets 2 and 4 at a
                // fraction of 0.25 give 2.5. Next to the first point the blend is skipped.
                if (fraction > 0.01f) at.offset += (At(offsets, i + 1) - at.offset) * fraction;
            }
        }
    } else if (m_ControlMode == 5 || m_ControlMode == 6 || m_ControlMode == kRaceControl) {
        m_TargetSpeed = m_BrainPaths ? m_BrainPaths->wantedSpeed : 0.0f;
    }
    Vec3 p = path->PathToWorld(at);
    // The spot must be found before physics is raised, so a failure leaves the vehicle where it
    // was, at its old level, to be tried again. The target speed has already been set by then.
    if (!FindClearSpot(&p, 0.1f, search)) return false;
    SetPhysicsLevel(level);
    // Put down on the path at that point, facing along it in the direction of travel.
    const PathPosition placed = path->WorldToPath(p, i, false);
    // Going through path coordinates and back places the vehicle relative to the path's own
    // geometry, starting from whatever p holds after the search.
    const Vec3 onPath = path->PathToWorld(placed);
    Vec3 forward = CentrePoint(g, i + 1) - CentrePoint(g, i);
    // Flattened, so the vehicle is set down level even on a slope. The cross product of up and
    // this vector then gives right: forward (0, 0, 1) yields (1, 0, 0).
    forward.y = 0.0f;
    forward = forward.Normalised() * static_cast<float>(dir);
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const Vec3 right = up.Cross(forward);
    const float rows[12] = {right.x, right.y, right.z, 0.0f, up.x, up.y, up.z, 0.0f,
                            forward.x, forward.y, forward.z, 0.0f};
    SetRotation(rows);
    SetPosition(onPath);
    // It starts at rest, whatever motion it had before.
    SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    SetAngularVelocity(Vec3{0.0f, 0.0f, 0.0f});
    cursor->m_Direction = dir;
    return true;
}

// ---- Choosing a path --------------------------------------------------------------------------------------

bool VehicleMover::IsPathUsable(LandPath* path, int16_t direction) {
    // Looks ahead through the junctions: three exits are chosen in turn from the end of the path,
    // and a missing exit or junction fails it. Arriving back at the starting junction after three,
    // or at the first one reached after a fourth, means a closed ring of three and also fails.
    if (path == nullptr) return false;
    int16_t types[PATH_TYPES];
    for (int32_t i = 0; i < PATH_TYPES; ++i) types[i] = static_cast<int16_t>(m_PathTypes[i]);
    const ActionPoint* start = path->GetNextActionPoint(direction);
    if (start == nullptr) return false;
    const ActionPoint* junction = start;
    const ActionPoint* first = nullptr;
    LandPath* current = path;
    for (int32_t step = 0; step < 3; ++step) {
        int16_t out = 1;
        LandPath* next = junction->ChooseExitPath(current, 1, &out, PATH_TYPES, types, false, false);
        if (next == nullptr) return false;
        current = next;
        junction = current->GetNextActionPoint(out);
        if (junction == nullptr) return false;
        if (step == 0) first = junction;
    }
    if (junction == start) return false;
    int16_t out = 1;
    LandPath* next = junction->ChooseExitPath(current, 1, &out, PATH_TYPES, types, false, false);
    if (next == nullptr) return false;
    return next->GetNextActionPoint(out) != first;
}

bool VehicleMover::ChoosePath(LandPath** path, int16_t* direction) {
    if (path == nullptr || direction == nullptr) return false;
    // A path outside a junction is kept without looking ahead; one inside a junction has to pass
    // IsPathUsable.
    if (*path && (!IsJunctionPath(*path) || IsPathUsable(*path, *direction))) return true;
    // Every cursor is tried in its present direction before any is tried in reverse, so turning
    // round is the last resort.
    for (int32_t sign : {1, -1}) {
        for (const PathCursor& c : m_PathCursors) {
            const int16_t d = static_cast<int16_t>(c.m_Direction * sign);
            if (c.m_Path && IsPathUsable(c.m_Path, d)) {
                *path = c.m_Path;
                *direction = d;
                return true;
            }
        }
    }
    return false;
}

// ---- Stop lines ------------------------------------------------------------------------------------------

void VehicleMover::CheckStopLine() {
    const Vec3 p = GetPosition();
    const LandRegion* region = Land::FindRegionAt(p.x, p.y, p.z);
    if (region == nullptr) {
        const bool wasHeld = m_HeldAtStopLine != 0;
        // The remembered region is cleared as well, so that coming back counts as a fresh entry
        // and picks a line again.
        m_StopLineSet = m_StopLineReached = m_HeldAtStopLine = 0;
        m_StopLineTrigger = nullptr;
        m_StopLineRegion = nullptr;
        // A vehicle that leaves the region while held gets its own limit back rather
        // than keeping the stop line's.
        if (wasHeld) ApplySpeedLimit();
        return;
    }
    const JunctionSignals* signals = Land::FindJunctionSignalsAt(p.x, p.y, p.z);
    // The approach line is chosen once on entering a region and then kept. If there is no line, or
    // the vehicle is already past it, it counts as reached and the signal does not hold the
    // vehicle there.
    if (region != m_StopLineRegion) {
        m_StopLineSet = 1;
        m_StopLineRegion = region;
        TriggerUserData* line = signals ? signals->FindNearestApproach(p) : nullptr;
        m_StopLineTrigger = line;
        const bool nearSide = line && IsOnNearSide(line, p);
        m_StopLineReached = nearSide ? 0 : 1;
        if (nearSide) OnStopLine();
    }
    const TriggerUserData* line = ObjectCast<TriggerUserData>(m_StopLineTrigger);
    if (m_StopLineReached) {
        ClearStopLine();
    } else if (signals && line && signals->IsStopped(line)) {
        ApplyStopLineLimit();
    } else {
        ClearStopLine();
    }
}

// The limit falls with the distance to the line and is zero within 4 of it. At 10 it is 3; at 5
// the formula gives 0.5, raised to 1 so the vehicle keeps creeping forward; at 4.1 it gives 0.05,
// which becomes 0.
void VehicleMover::ApplyStopLineLimit() {
    const TriggerUserData* line = ObjectCast<TriggerUserData>(m_StopLineTrigger);
    if (line == nullptr) return;
    m_HeldAtStopLine = 1;
    const float d = FlatDistanceToSegment(GetPosition(), line->GetFirstEnd(), line->m_SecondEnd);
    if (d <= 4.0f) {
        m_CurrentSpeedLimit = 0.0f;
        return;
    }
    const float v = (d - 4.0f) * 0.5f;
    m_CurrentSpeedLimit = v >= 1.0f ? v : (v >= 0.1f ? 1.0f : 0.0f);
}

// Undoes the hold by having ApplySpeedLimit set the limit anew; CheckStopLine calls it on each
// check that does not hold the vehicle.
void VehicleMover::ClearStopLine() {
    m_HeldAtStopLine = 0;
    ApplySpeedLimit();
}

void VehicleMover::Stop() {
    m_Stopped = 1;
    m_CurrentSpeedLimit = 0.0f;
}

// ---- Driving style and the collision note -----------------------------------------------------------------

void VehicleMover::SetDrivingStyle(float a, float b, float c, float /*d*/, float /*e*/, float f) {
    m_AiParams.Set(AIParams::BRAKING_EFFORT, 1.0f);
    m_AiParams.Set(AIParams::TURNING_EFFORT, 1.0f);
    m_AiParams.Set(AIParams::DRIVING_STYLE_1, a);
    m_AiParams.Set(AIParams::DRIVING_STYLE_2, b);
    m_AiParams.Set(AIParams::DRIVING_STYLE_3, c);
    m_AiParams.Set(AIParams::DRIVING_STYLE_4, f);
}

// Records the time, place and other party's mode of a hit for all but the player's vehicle; a hit
// without another vehicle has mode 0. Race vehicles also rate hits against the player or one
// another.
void VehicleMover::NoteCollision(VehicleMover* other, const Vec3& point, float impulse, float factor) {
    if (m_ControlMode == CONTROL_PLAYER) return;
    const int32_t otherMode = other ? other->m_ControlMode : 0;
    if (m_ControlMode == kRaceControl && (otherMode == CONTROL_PLAYER || otherMode == kRaceControl)) {
        if (m_NoteHits) {
            const float style = m_AiParams.Get(AIParams::DRIVING_STYLE_1);
            // The style weight runs from 1 at style 0 down to 0.25 at style 1. An impulse of 10
            // with style 0.5 and factor 0.25 gives 10 * 0.625 * 0.75 * 8 = 37.5, cut to 37.
            const float rating =
                std::trunc(std::fabs(impulse) * ((1.0f - style) * 0.75f + 0.25f) * (1.0f - factor) * 8.0f);
            // The hardest hit is kept. A rating that is not finite is dropped, as an infinite one
            // would outrank every later hit.
            if (std::isfinite(rating)) m_HitRating = std::max(m_HitRating, rating);
        } else {
            m_HitRating = 0.0f;
        }
    }
    m_LastHitTime = g_GameTimeSeconds;
    m_LastHitPoint = point;
    m_LastHitterMode = otherMode;
}

// Moves each cursor by the rate UpdateCursorDirection measured, without looking at the land. The
// segment index is not touched here, and only the distance is bounded: at 99.5 on a path 100 long,
// a rate of 20 over 0.05 stops at 100.
void VehicleMover::AdvancePathCursors() {
    // Between projections a cursor runs on at its measured rate, kept on its path.
    const float dt = g_StepTime > 0.0f ? g_StepTime : g_FixedStepLength;
    for (int32_t i = 0; i < PATH_CURSORS; ++i) {
        PathCursor& c = m_PathCursors[i];
        if (c.m_Path == nullptr) continue;
        PathCursorTrack& track = m_PathTracks[i];
        // Stored before the move, so a rate measured right afterwards spans this step.
        track.previousPosition = c.m_Position;
        c.m_Position.offset += dt * track.rate.x;
        c.m_Position.height += dt * track.rate.y;
        c.m_Position.distance = std::clamp(c.m_Position.distance + dt * track.rate.z, 0.0f, PathLength(c.m_Path));
    }
}
