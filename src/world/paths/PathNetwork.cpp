// The road network's choices: a junction's joined paths and exits, the continuations
// across the action point ahead of a path, sharp turns and major links.

#include "world/land/GlobalPhysics.h"
#include "world/land/Land.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include "core/RandNum.h"

#include <algorithm>
#include <cmath>

namespace {

Vec3 Flat(const Vec3& v) { return Vec3{v.x, 0.0f, v.z}; }

// The unit ground-plane vector from a to b; zero when they meet on the plane.
Vec3 FlatDirection(const Vec3& a, const Vec3& b) {
    // NormaliseCopy leaves a zero vector alone, so coinciding points give zero, which scores 0 in
    // any dot product.
    Vec3 v = Flat(b - a);
    NormaliseCopy(&v, nullptr);
    return v;
}

// A negative index means nothing is joined at that end, and that doesn't close a path. Only a
// point that is found and disabled does.
bool EndEnabled(int16_t index) {
    if (index < 0) return true;
    const UserData* point = Land::GetActionPoint(index);
    return point == nullptr || point->IsEnabled();
}

// The joined paths with traffic, once more each that runs both ways.
int32_t CountBusy(const ActionPoint* point) {
    int32_t count = 0;
    for (int32_t j = 0; point && j < point->m_JoinedCount; ++j) {
        const LandPath* path = point->GetJoinedPath(j);
        if (path && path->m_Density > 0) count += path->m_OneWay ? 1 : 2;
    }
    return count;
}

} // namespace

// For a slot out of range the outputs stay unwritten, so callers must test the result or set them
// beforehand.
LandPath* ActionPoint::GetJoinedPath(int32_t slot, int16_t* direction, int16_t* startPoint) const {
    if (slot < 0 || slot >= m_JoinedCount || slot >= MAX_JOINED) return nullptr;
    LandPath* path = Land::GetPath(m_JoinedPaths[slot]);
    const int16_t sign = m_JoinedDirections[slot];
    if (direction) *direction = sign;
    // A path with a positive sign is entered at its point 0, any other at its last point: 5 points
    // and sign -1 give 4.
    if (startPoint) *startPoint = static_cast<int16_t>(sign > 0 || path == nullptr ? 0 : path->GetPointCount() - 1);
    return path;
}

// Both the index and the object found under it must match, so a path object that no longer stands
// behind its index isn't found. Null gives -1.
int32_t ActionPoint::FindSlot(const LandPath* path) const {
    for (int32_t j = 0; path && j < m_JoinedCount && j < MAX_JOINED; ++j) {
        if (m_JoinedPaths[j] == path->m_Index && Land::GetPath(m_JoinedPaths[j]) == path) return j;
    }
    return -1;
}

// Walks round the junction's slots, starting `turn` slots from the arriving path and going on in
// the same sense. The first exit that passes the filters, has traffic and is no sharp turn wins at
// once; failing that, the first that merely passed. If none passed, the path in the starting slot
// is returned untested, so callers must check what they get, as PickExitForWalk does.
LandPath* ActionPoint::ChooseExitPath(const LandPath* arriving, int32_t turn, int16_t* outDirection,
                                      int32_t typeCount, const int16_t* types, bool allowAgainstOneWay,
                                      bool avoidSharpTurns) const {
    const int32_t n = std::min<int32_t>(m_JoinedCount, MAX_JOINED);
    // Limits the turn to less than a full circle, so that a nonzero turn can't land on the
    // arriving slot again. With 4 slots, 7 becomes 3 and -5 becomes -3.
    if (turn >= n) turn = n - 1;
    if (turn <= -n) turn = 1 - n;
    const int32_t a = FindSlot(arriving);
    if (n < 1 || a < 0) return nullptr;
    // The remainder of a negative number is negative in C++, hence the second step: slot 0 with
    // turn -1 of 4 gives -1, then 3.
    const int32_t start = ((a + turn) % n + n) % n;
    const int32_t step = turn > 0 ? 1 : -1;
    int32_t best = start;
    bool found = false;
    for (int32_t k = 0, j = start; k < n; ++k, j = ((j + step) % n + n) % n) {
        const LandPath* candidate = Land::GetPath(m_JoinedPaths[j]);
        if (candidate == nullptr || candidate == arriving) continue;
        if (candidate->m_OneWay && m_JoinedDirections[j] <= 0 && !allowAgainstOneWay) continue;
        if (candidate->m_Closed) continue;
        // An override of 0 or more lifts the test of the end points.
        if (g_PathOverride < 0 && (!EndEnabled(candidate->m_StartPoint) || !EndEnabled(candidate->m_EndPoint))) continue;
        if (!candidate->PassesTypeFilter(typeCount, types)) continue;
        // Joined directions describe travel away from the junction, so the sign is negated to
        // describe the arrival.
        const bool sharp = avoidSharpTurns && arriving->IsSharpTurnTo(-m_JoinedDirections[a], candidate,
                                                                      m_JoinedDirections[j]);
        if (candidate->m_Density > 0 && !sharp) {
            best = j;
            break;
        }
        if (!found) {
            best = j;
            found = true;
        }
    }
    if (outDirection) *outDirection = m_JoinedDirections[best];
    return Land::GetPath(m_JoinedPaths[best]);
}

// Scores each exit by the cosine between the direction to the target and the direction to the
// exit's far junction, both on the ground plane, and takes the highest. On a tie the earlier slot
// stays.
LandPath* ActionPoint::ChooseExitTowards(const Vec3& target, const LandPath* arriving, int16_t* outDirection,
                                         int32_t typeCount, const int16_t* types) const {
    const Vec3 here = GetPosition();
    const Vec3 u = FlatDirection(here, target);
    // Lies below the lowest cosine, -1, so the first exit that can be scored is accepted.
    float bestScore = -2.0f;
    int32_t best = -1;
    for (int32_t j = 0; j < m_JoinedCount && j < MAX_JOINED; ++j) {
        const LandPath* path = Land::GetPath(m_JoinedPaths[j]);
        if (path == nullptr) continue;
        // The arriving path is only a fallback. It never sets bestScore, so a scored exit in a
        // later slot still replaces it.
        if (path == arriving) {
            if (best < 0) best = j;
            continue;
        }
        if (typeCount != 0 && !path->PassesTypeFilter(typeCount, types)) continue;
        const ActionPoint* far = m_JoinedDirections[j] >= 0 ? Land::GetJunction(path->m_EndPoint)
                                                            : Land::GetJunction(path->m_StartPoint);
        if (far == nullptr) continue; // a dead end has no far point to aim by
        const float score = u.Dot(FlatDirection(here, far->GetPosition()));
        if (score > bestScore) {
            bestScore = score;
            best = j;
        }
    }
    if (best < 0) return nullptr;
    if (outDirection) *outDirection = m_JoinedDirections[best];
    return Land::GetPath(m_JoinedPaths[best]);
}

// Joins a path and writes this junction into one of its ends. `end` 0 takes the start if it is
// free and otherwise the path's end, 1 takes the start, and other values take the path's end and
// are stored as the direction as they stand. A path already joined counts as success and changes
// nothing.
bool ActionPoint::AddPath(int32_t pathIndex, int32_t end) {
    LandPath* path = Land::GetPath(pathIndex);
    if (path == nullptr) return false;
    if (FindSlot(path) >= 0) return true;
    // Tested before the path is touched, so a full junction leaves its end points unchanged.
    if (m_JoinedCount >= MAX_JOINED || m_JoinedCount < 0) return false;
    int16_t sign = 0;
    if (end == 0) {
        if (path->m_StartPoint < 0) {
            path->m_StartPoint = m_OwnIndex;
            sign = 1;
        } else {
            path->m_EndPoint = m_OwnIndex;
            sign = -1;
        }
    } else if (end == 1) {
        path->m_StartPoint = m_OwnIndex;
        sign = 1;
    } else {
        path->m_EndPoint = m_OwnIndex;
        sign = static_cast<int16_t>(end);
    }
    m_JoinedPaths[m_JoinedCount] = static_cast<int16_t>(pathIndex);
    m_JoinedDirections[m_JoinedCount] = sign;
    ++m_JoinedCount;
    return true;
}

bool ActionPoint::RemovePath(int32_t pathIndex) {
    LandPath* path = Land::GetPath(pathIndex);
    const int32_t slot = FindSlot(path);
    if (slot < 0) return false;
    // Each end is tested by itself, so a path that both starts and ends here loses both.
    if (path->m_StartPoint == m_OwnIndex) path->m_StartPoint = -1;
    if (path->m_EndPoint == m_OwnIndex) path->m_EndPoint = -1;
    // Closing the gap keeps the slots in order, which ChooseExitPath relies on when it counts
    // turns.
    for (int32_t j = slot; j + 1 < m_JoinedCount; ++j) {
        m_JoinedPaths[j] = m_JoinedPaths[j + 1];
        m_JoinedDirections[j] = m_JoinedDirections[j + 1];
    }
    --m_JoinedCount;
    m_JoinedPaths[m_JoinedCount] = -1;
    m_JoinedDirections[m_JoinedCount] = 0;
    return true;
}

// Compares the last stretch driven on this path with the first one on the candidate. A dot product
// below -0.71 means a change of heading of more than about 135 degrees: a right-angle turn gives 0
// and isn't sharp, a reversal gives -1 and is. Paths that are disabled or have fewer than two
// points are never called sharp.
bool LandPath::IsSharpTurnTo(int32_t arrivalSign, const LandPath* candidate, int32_t departureSign) const {
    if (candidate == nullptr || !IsEnabled() || !candidate->IsEnabled()) return false;
    const PathGeometry* g = m_Geometry;
    const PathGeometry* c = candidate->m_Geometry;
    const int32_t n = g ? g->GetPointCount() : 0, m = c ? c->GetPointCount() : 0;
    if (n < 2 || m < 2) return false;
    const size_t ln = static_cast<size_t>(n), lm = static_cast<size_t>(m);
    // Travel against the points ends at point 0, so its last stretch runs from point 1 to point 0.
    Vec3 arrival = arrivalSign < 0 ? Flat(g->centre[0] - g->centre[1]) : Flat(g->centre[ln - 1] - g->centre[ln - 2]);
    Vec3 departure = departureSign < 1 ? Flat(c->centre[lm - 2] - c->centre[lm - 1]) : Flat(c->centre[1] - c->centre[0]);
    NormaliseCopy(&arrival, nullptr);
    NormaliseCopy(&departure, nullptr);
    return arrival.Dot(departure) < -0.71f;
}

// Finds the exit that goes most nearly straight on, by aiming ChooseExitTowards at a place beyond
// the path's end.
LandPath* LandPath::PickContinuation(int32_t direction, int16_t* outDirection, int32_t typeCount,
                                     const int16_t* types) const {
    const ActionPoint* ahead = GetNextActionPoint(direction);
    if (ahead == nullptr) return nullptr;
    Vec3 a{0.0f, 0.0f, 0.0f}, b{0.0f, 0.0f, 0.0f};
    const int32_t n = m_Geometry ? m_Geometry->GetPointCount() : 0;
    if (IsEnabled() && n >= 2) {
        const size_t last = static_cast<size_t>(n - 1);
        a = direction > 0 ? m_Geometry->centre[last] : m_Geometry->centre[0];
        b = direction > 0 ? m_Geometry->centre[last - 1] : m_Geometry->centre[1];
    } else {
        // Without usable geometry the line between the two junctions stands in for the last
        // stretch. With no junction behind, a and b are equal, the aim is zero and the first exit
        // that can be scored wins.
        const ActionPoint* behind = GetPrevActionPoint(direction);
        a = ahead->GetPosition();
        b = behind ? behind->GetPosition() : a;
    }
    // Extends the last stretch by its own length: a at x 10 and b at x 6 aim at x 14.
    return ahead->ChooseExitTowards(a + (a - b), this, outDirection, typeCount, types);
}

// Counts the exits that pass, draws a number and walks the slots again to that exit. Both passes
// must use the same test, or the draw could miss.
LandPath* LandPath::PickRandomContinuation(int32_t direction, int16_t* outDirection, int16_t* outStart,
                                           int32_t typeCount, const int16_t* types) const {
    const ActionPoint* ahead = GetNextActionPoint(direction);
    if (ahead == nullptr) return nullptr;
    auto passes = [&](const LandPath* path) {
        return path && path != this && (typeCount < 1 || path->PassesTypeFilter(typeCount, types));
    };
    int32_t count = 0;
    for (int32_t j = 0; j < ahead->m_JoinedCount; ++j) count += passes(ahead->GetJoinedPath(j)) ? 1 : 0;
    int32_t chosen = -1;
    if (count > 0) {
        int32_t r = RandNum::Rand(count);
        for (int32_t j = 0; j < ahead->m_JoinedCount && chosen < 0; ++j) {
            if (passes(ahead->GetJoinedPath(j)) && r-- == 0) chosen = j;
        }
    } else {
        // With no other exit the choice is to turn back on this same path, provided it is joined
        // here.
        chosen = ahead->FindSlot(this);
    }
    if (chosen < 0) return nullptr;
    int16_t sign = 0, start = 0;
    LandPath* path = ahead->GetJoinedPath(chosen, &sign, &start);
    if (outDirection) *outDirection = sign;
    if (outStart) *outStart = start;
    return path;
}

// A path is major if both its junctions lie in one region. Otherwise it must be at most 150 long
// and have busy junctions at both ends.
bool LandPath::IsMajorLink() const {
    const ActionPoint* start = Land::GetJunction(m_StartPoint);
    const ActionPoint* end = Land::GetJunction(m_EndPoint);
    if (start && end) {
        const Vec3 s = start->GetPosition(), e = end->GetPosition();
        const LandRegion* a = Land::FindRegionAt(s.x, s.y, s.z);
        if (a && a == Land::FindRegionAt(e.x, e.y, e.z)) return true;
    }
    if (m_Length > 150.0f) return false;
    // Two-way paths with traffic count double, so two of them give 4 and fall short, while three
    // give 6. A missing junction counts 0.
    return CountBusy(end) > 4 && CountBusy(start) > 4;
}
