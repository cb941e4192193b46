// The path-following state: waypoint upkeep and the A* planner over the junctions.

#include "actors/ai/AIPathFollow.h"

#include "core/DebugPrint.h"
#include "world/land/Land.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"

#include <vector>

namespace {

// Also the ceiling of the search: a junction whose f is not below this is never expanded. With no
// goal end to aim at, the heuristic returns this value and the plan fails.
constexpr float kUnreached = 1e10f;
constexpr int32_t kMaxGoals = 10;
constexpr int32_t kMaxStarts = 6;

// The planner's working storage for one call, indexed by junction.
struct Planner {
    // g is the cost from a start, h the estimate to a goal, f their sum. A parent of -1 marks a
    // junction reached straight from a start path, where the walk back ends.
    explicit Planner(int32_t n)
        : open(n, 0), closed(n, 0), g(n, kUnreached), h(n, 0.0f), f(n, kUnreached), parent(n, -1) {}
    std::vector<uint8_t> open, closed;
    std::vector<float> g, h, f;
    std::vector<int32_t> parent;
};

struct GoalJunction {
    int32_t node;
    float extra;
};

// A path end as a junction: -1 when the end has no action point (a dead end), -2 when
// it names something that is not a junction of the network (logged).
int32_t EndNode(const LandPath* path, bool atEnd, int32_t n) {
    // The two negatives are treated differently: -1 only leaves that end out of the search, while
    // -2 makes planRoute give up.
    const int32_t index = atEnd ? path->m_EndPoint : path->m_StartPoint;
    if (index == -1) return -1;
    if (index < 0 || index >= n) {
        DebugPrint("AIPathFollow: path %d names action point %d, not one of the %d junctions\n", path->m_Index,
                   index, n);
        return -2;
    }
    return index;
}

Vec3 JunctionPosition(int32_t node) {
    const ActionPoint* j = Land::GetJunction(node);
    return j ? j->GetPosition() : Vec3{0.0f, 0.0f, 0.0f};
}

bool Inside(const PlanCursor& c) {
    return c.path && c.distance > 0.0f && c.distance < c.path->m_Length;
}

} // namespace

void AIPathFollow::reset() {
    routeCount = 0;
    routeIndex = -1;
    waypointCount = recordCount = waypointIndex = 0;
    routeEnd = 0;
}

bool AIPathFollow::addWaypoint(AIWaypoint* waypoint) {
    if (waypoint == nullptr) return false;
    // The path position must be filled in before this call, since the world position is worked out
    // from it here. Only the pointer is stored, so the waypoint must outlive its place in the
    // list.
    LandPath* path = getPath(waypoint->pathId);
    if (path && path->IsEnabled()) waypoint->SetPosition(path->PathToWorld(waypoint->position));
    if (waypointCount >= USABLE_WAYPOINTS) return false;
    waypoints[waypointCount++] = waypoint;
    return true;
}

bool AIPathFollow::addRecord(const PathFollowRecord& record) {
    if (recordCount >= USABLE_RECORDS) return false;
    records[recordCount++] = record;
    return true;
}

LandPath* AIPathFollow::getPath(int32_t pathId) {
    if (pathId < 0 || pathId >= Land::GetPathCount()) return nullptr;
    return Land::GetPath(pathId);
}

bool AIPathFollow::isUsable(const LandPath* path) { return path != nullptr && path->m_Kind == 0; }

// Stops at the last waypoint: with three waypoints, index 2 stays 2. The plan is emptied either
// way, which makes update build a new one.
void AIPathFollow::advanceWaypoint() {
    ++waypointIndex;
    if (waypointIndex >= waypointCount) waypointIndex = waypointCount - 1;
    if (waypointIndex < 0) waypointIndex = 0;
    routeCount = 0;
}

// Follows the plan with the cursors, steps to the next waypoint once this one is passed, then
// keeps the plan if it still fits or builds a new one. True means a plan to the current waypoint
// is in place.
bool AIPathFollow::update(const PlanCursor* cursors, int32_t count) {
    AIWaypoint* w = currentWaypoint();
    if (w == nullptr || cursors == nullptr) return false;
    bool anyUsable = false;
    for (int32_t i = 0; i < count; ++i) anyUsable = anyUsable || isUsable(cursors[i].path);
    if (!anyUsable) return false;

    if (routeIndex >= 0 && routeIndex < MAX_ROUTE) {
        const PlanCursor* match = nullptr;
        bool matchInside = false, anyInside = false, movedOn = false;
        for (int32_t i = 0; i < count; ++i) {
            const PlanCursor& c = cursors[i];
            if (!isUsable(c.path)) continue;
            const bool inside = Inside(c);
            anyInside = anyInside || inside;
            if (c.path->m_Index == routePaths[routeIndex]) {
                match = &c;
                matchInside = inside;
            }
            // Cursors may lie on both the old and the new path at a junction. One strictly inside
            // the next entry's path settles it: the index moves on and the remaining cursors no
            // longer matter.
            if (routeIndex + 1 < routeCount && routeIndex + 1 < MAX_ROUTE && inside &&
                c.path->m_Index == routePaths[routeIndex + 1]) {
                ++routeIndex;
                match = &c;
                matchInside = true;
                movedOn = true;
                break;
            }
        }
        bool dropped = false;
        // The plan is left when no cursor is on the current entry's path, or when that one sits at
        // a path end while another is inside a path. If all sit at ends, the plan is kept for now.
        if (!movedOn && (match == nullptr || (!matchInside && anyInside))) {
            routeCount = 0;
            dropped = true;
        }
        if (!dropped && match) {
            bool measured = false;
            float passed = 0.0f;
            const float length = match->path->m_Length;
            if (match->path->m_Index == w->pathId) {
                // Positive once the waypoint is behind in the way of travel: waypoint at 100,
                // direction -1 and cursor at 97 give 3.
                passed = (match->distance - w->position.distance) * static_cast<float>(routeDirs[routeIndex]);
                measured = true;
            } else if (routeIndex > 0 && routePaths[routeIndex - 1] == w->pathId) {
                const LandPath* wPath = getPath(w->pathId);
                const float wLength = wPath ? wPath->m_Length : 0.0f;
                // The waypoint can lie on the path just left. The stretch beyond it is then added
                // to what is covered of this path: waypoint at 90 of 100 and cursor at 4, both
                // forwards, give 14.
                const float rest =
                    routeDirs[routeIndex - 1] == 1 ? wLength - w->position.distance : w->position.distance;
                const float covered = routeDirs[routeIndex] == 1 ? match->distance : length - match->distance;
                passed = rest + covered;
                measured = true;
            }
            if (measured) {
                // Far past the waypoint, only the plan is dropped, so the new plan leads back to
                // it; a smaller overshoot counts as reached.
                if (passed > OVERSHOOT_LIMIT) {
                    routeCount = 0;
                } else if (passed >= 0.0f) {
                    advanceWaypoint();
                    w = currentWaypoint();
                    if (w == nullptr) return false;
                }
            }
        }
    }

    // routeEnd is the last entry of the leg to the current waypoint; entries after it lead to the
    // following one. The plan stands only while a cursor is on the current entry and that leg
    // still ends on the waypoint's path.
    if (routeCount > 0 && routeIndex >= 0 && routeIndex < routeCount && routeEnd >= 0 && routeEnd < routeCount) {
        bool onPlan = false;
        for (int32_t i = 0; i < count; ++i) {
            onPlan = onPlan || (cursors[i].path && cursors[i].path->m_Index == routePaths[routeIndex]);
        }
        if (onPlan && routePaths[routeEnd] == w->pathId) return true;
    }

    // planRoute appends to a plan that has entries, so the old one must be emptied first.
    routeCount = 0;
    routeEnd = 0;
    routeIndex = -1;
    PlanCursor goal;
    goal.path = getPath(w->pathId);
    goal.distance = w->position.distance;
    if (goal.path == nullptr) {
        DebugPrint("AIPathFollow: waypoint on path %d, which the land does not have\n", w->pathId);
        return false;
    }
    if (planRoute(cursors, count, &goal, 1, true) == 0) return false;
    // Must be set before the second leg is planned, because planRoute joins that leg on at
    // routeEnd.
    routeEnd = routeCount - 1;
    routeIndex = 0;
    if (waypointIndex + 1 < waypointCount && waypoints[waypointIndex + 1]) {
        const AIWaypoint* next = waypoints[waypointIndex + 1];
        PlanCursor to;
        to.path = getPath(next->pathId);
        to.distance = next->position.distance;
        // The second leg starts where the first ends. Its result can be ignored: planRoute writes
        // entries only when it succeeds, so a failure leaves the first leg whole.
        if (to.path) planRoute(&goal, 1, &to, 1, false);
    }
    return true;
}

// A* with junctions as nodes and path lengths as costs. The start paths' ends seed the open list;
// when a goal path's end comes off it, the junction chain is turned back into paths. Returns the
// goal's index plus 1, or 0 with the stored plan unchanged.
int32_t AIPathFollow::planRoute(const PlanCursor* starts, int32_t startCount, const PlanCursor* goals,
                                int32_t goalCount, bool skipExcluded) {
    const int32_t n = Land::GetJunctionCount();
    if (starts == nullptr || goals == nullptr || n <= 0) return 0;

    // Goal junctions: each goal path's two ends with the rest of the path as extra cost.
    GoalJunction goalNodes[kMaxGoals] = {};
    int32_t goalNodeCount = 0;
    int32_t goalOfNode[kMaxGoals] = {};
    for (int32_t j = 0; j < goalCount && j < kMaxGoals / 2; ++j) {
        const LandPath* p = goals[j].path;
        if (p == nullptr) continue;
        const int32_t a = EndNode(p, false, n), b = EndNode(p, true, n);
        if (a == -2 || b == -2) return 0;
        // Slots stay paired (2j start, 2j + 1 end) so that k / 2 names the goal.
        goalNodes[2 * j] = GoalJunction{a, goals[j].distance};
        // For a goal at 30 on a path of 100, entering at the start leaves 30 to drive and entering
        // at the end leaves 70.
        goalNodes[2 * j + 1] = GoalJunction{b, p->m_Length - goals[j].distance};
        goalOfNode[2 * j] = goalOfNode[2 * j + 1] = j;
        goalNodeCount = 2 * j + 2;
    }
    // A goal without a path leaves its slots zeroed, and 0 is a valid junction index, so they are
    // marked as no junction.
    for (int32_t k = 0; k < goalNodeCount; ++k) {
        if (goals[k / 2].path == nullptr) goalNodes[k].node = -1;
    }
    auto heuristic = [&](int32_t node) {
        float best = kUnreached;
        const Vec3 at = JunctionPosition(node);
        for (int32_t k = 0; k < goalNodeCount; ++k) {
            if (goalNodes[k].node < 0) continue;
            // At a goal junction the straight line is 0 and the rest of the goal path remains, so
            // f covers the whole trip: g 50 with 30 left is taken before g 20 with 70 left.
            const float d = (JunctionPosition(goalNodes[k].node) - at).Length() + goalNodes[k].extra;
            if (d < best) best = d;
        }
        return best;
    };

    // The starts taken: those strictly on a path (the start itself may sit at 0.0001),
    // else the nearest one alone.
    const PlanCursor* taken[kMaxStarts];
    int32_t takenCount = 0;
    for (int32_t i = 0; i < startCount && takenCount < kMaxStarts; ++i) {
        const PlanCursor& c = starts[i];
        if (c.path && c.distance >= 0.0001f && c.distance < c.path->m_Length) taken[takenCount++] = &c;
    }
    if (takenCount == 0) {
        const PlanCursor* nearest = nullptr;
        for (int32_t i = 0; i < startCount; ++i) {
            if (starts[i].path && (nearest == nullptr || starts[i].fromVehicle < nearest->fromVehicle)) {
                nearest = &starts[i];
            }
        }
        if (nearest == nullptr) return 0;
        taken[takenCount++] = nearest;
    }

    Planner pl(n);
    for (int32_t t = 0; t < takenCount; ++t) {
        const PlanCursor& s = *taken[t];
        if ((skipExcluded && s.excluded) || !isUsable(s.path)) continue;
        for (int32_t j = 0; j < goalCount && j < kMaxGoals / 2; ++j) {
            // Start and goal on one path need no search, just one entry with its direction from
            // the distances: start 40 and goal 70 give 1, equal distances give -1. If the plan
            // already ends on this path in this direction, nothing is added.
            if (goals[j].path != s.path) continue;
            const int16_t dir = goals[j].distance > s.distance ? 1 : -1;
            const bool endsSo = routeCount > 0 && routeEnd >= 0 && routeEnd < MAX_ROUTE &&
                                routePaths[routeEnd] == s.path->m_Index && routeDirs[routeEnd] == dir;
            if (!endsSo) {
                const int32_t at = routeCount == 0 ? 0 : routeEnd + 1;
                if (at >= MAX_ROUTE) {
                    DebugPrint("AIPathFollow: the plan is full (%d entries)\n", MAX_ROUTE);
                    return 0;
                }
                routePaths[at] = s.path->m_Index;
                routeDirs[at] = dir;
                routeCount = at + 1;
            }
            return j + 1;
        }
        const int32_t a = EndNode(s.path, false, n), b = EndNode(s.path, true, n);
        if (a == -2 || b == -2) return 0;
        const float ga = s.distance, gb = s.path->m_Length - s.distance;
        for (const auto& seed : {std::pair<int32_t, float>{a, ga}, std::pair<int32_t, float>{b, gb}}) {
            const int32_t node = seed.first;
            if (node < 0 || seed.second >= pl.g[node]) continue;
            pl.g[node] = seed.second;
            pl.h[node] = heuristic(node);
            pl.f[node] = pl.g[node] + pl.h[node];
            pl.parent[node] = -1;
            pl.open[node] = 1;
        }
    }

    for (;;) {
        int32_t x = -1;
        float best = kUnreached;
        for (int32_t i = 0; i < n; ++i) {
            if (pl.open[i] && pl.f[i] < best) {
                best = pl.f[i];
                x = i;
            }
        }
        // The open list is also empty from the outset when each start taken was excluded or
        // unusable.
        if (x < 0) return 0;
        pl.open[x] = 0;
        int32_t goalSlot = -1;
        for (int32_t k = 0; k < goalNodeCount; ++k) {
            if (goalNodes[k].node == x) {
                goalSlot = k;
                break;
            }
        }
        if (goalSlot >= 0) {
            const int32_t j = goalOfNode[goalSlot];
            const LandPath* goalPath = goals[j].path;
            int16_t listPaths[MAX_ROUTE];
            int16_t listDirs[MAX_ROUTE];
            int32_t listCount = 0;
            auto push = [&](int16_t id, int16_t dir) {
                if (listCount >= MAX_ROUTE) return false;
                listPaths[listCount] = id;
                listDirs[listCount] = dir;
                ++listCount;
                return true;
            };
            push(goalPath->m_Index, goalPath->m_StartPoint == x ? 1 : -1);
            int32_t k = x;
            while (pl.parent[k] >= 0) {
                const int32_t p = pl.parent[k];
                const ActionPoint* junction = Land::GetJunction(p);
                const LandPath* shortest = nullptr;
                int16_t shortestDir = 1;
                for (int32_t s = 0; junction && s < junction->m_JoinedCount; ++s) {
                    int16_t dir = 1;
                    const LandPath* path = junction->GetJoinedPath(s, &dir);
                    if (path == nullptr) continue;
                    const int32_t far = dir > 0 ? path->m_EndPoint : path->m_StartPoint;
                    if (far != k) continue;
                    if (shortest == nullptr || path->m_Length < shortest->m_Length) {
                        shortest = path;
                        shortestDir = dir > 0 ? 1 : -1;
                    }
                }
                if (shortest == nullptr || !push(shortest->m_Index, shortestDir)) {
                    DebugPrint("AIPathFollow: a route longer than %d paths, or broken, is not planned\n", MAX_ROUTE);
                    return 0;
                }
                k = p;
            }
            // k is now the junction the route sets out from. If the chain does not already open
            // with a start path, one touching k is put in front, driven backwards when k is its
            // start.
            bool startsWithStart = false;
            for (int32_t t = 0; t < takenCount; ++t) {
                startsWithStart = startsWithStart || taken[t]->path->m_Index == listPaths[listCount - 1];
            }
            if (!startsWithStart) {
                for (int32_t t = 0; t < takenCount; ++t) {
                    const LandPath* sp = taken[t]->path;
                    if (sp->m_StartPoint != k && sp->m_EndPoint != k) continue;
                    if (!push(sp->m_Index, sp->m_StartPoint == k ? -1 : 1)) {
                        DebugPrint("AIPathFollow: a route longer than %d paths is not planned\n", MAX_ROUTE);
                        return 0;
                    }
                    break;
                }
            }
            // The list runs from the goal backwards: write it reversed.
            int32_t at = 0;
            if (routeCount > 0) {
                // The second leg opens on the path the first ended on. Going on in the same
                // direction, it overwrites that entry: paths 5, 8 joined by 8, 12 become 5, 8, 12.
                // In the opposite direction, 8 is entered a second time, reversed.
                at = routeDirs[routeCount - 1] == listDirs[listCount - 1] ? routeEnd : routeEnd + 1;
            }
            if (at < 0 || at + listCount > MAX_ROUTE) {
                DebugPrint("AIPathFollow: a route longer than %d paths is not planned\n", MAX_ROUTE);
                return 0;
            }
            for (int32_t i = 0; i < listCount; ++i) {
                routePaths[at + i] = listPaths[listCount - 1 - i];
                routeDirs[at + i] = listDirs[listCount - 1 - i];
            }
            routeCount = at + listCount;
            return j + 1;
        }
        const ActionPoint* junction = Land::GetJunction(x);
        for (int32_t s = 0; junction && s < junction->m_JoinedCount; ++s) {
            int16_t dir = 1;
            const LandPath* path = junction->GetJoinedPath(s, &dir);
            if (path == nullptr || path->m_Closed || !path->IsOpen()) continue;
            // dir is the way out of x, so the far end is the path's end when it is positive and
            // its start otherwise. Dead ends and loops back to x are passed over.
            const int32_t y = EndNode(path, dir > 0, n);
            if (y == -2) return 0;
            if (y < 0 || y == x) continue;
            const float g2 = pl.g[x] + path->m_Length;
            // A cheaper way in replaces the parent and reopens the junction even if it was
            // expanded before, so the lower cost reaches its neighbours. On a tie the first way
            // found stays.
            if (g2 < pl.g[y]) {
                pl.parent[y] = x;
                pl.g[y] = g2;
                pl.h[y] = heuristic(y);
                pl.f[y] = g2 + pl.h[y];
                pl.closed[y] = 0;
                pl.open[y] = 1;
            }
        }
        pl.closed[x] = 1;
    }
}
