// The land's searches: action points (global, of the loaded blocks, of the user data),
// paths, the nearest road and its edge, and regions.

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandCell.h"
#include "world/land/LandPhysicsObject.h"
#include "world/land/LandState.h"
#include "world/movers/UserData.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <cmath>

namespace Land {

namespace {

// The continuing search of one table: the place after the last match (-1 at the end),
// the id of the last search started from the beginning, and the last kind.
struct Search {
    int32_t position = -1;
    int32_t id = 0;
    int32_t kind = -1;
};
// Each table has a single cursor shared by all its callers. Starting another search on the same
// table in the middle of a first/next loop moves the place that loop continues from.
Search g_Global;
Search g_User;

// A negative index, kind or fourth key matches anything; the type number must always be equal.
// Null table entries never match.
bool Keys(const UserData* p, int32_t id, int32_t index, int32_t kind, int32_t fourth) {
    return p && p->m_TypeNumber == id && (index < 0 || p->m_Index == index) && (kind < 0 || p->m_Kind == kind) &&
           (fourth < 0 || p->m_FourthKey == fourth);
}

// Returns the first match in table order and leaves the cursor just past it. Only a search with
// index -1 rewinds the cursor and records the id; a search for a given index moves the place on a
// match but keeps the earlier id, which FindNext then goes on using. The fourth key is not stored,
// so FindNext does not apply it.
UserData* FindFirst(std::vector<UserData*>& table, Search& search, int32_t id, int32_t index, int32_t kind,
                    int32_t fourth) {
    if (index == -1) {
        search.position = 0;
        search.id = id;
    }
    search.kind = kind;
    for (size_t i = 0; i < table.size(); ++i) {
        if (Keys(table[i], id, index, kind, fourth)) {
            search.position = static_cast<int32_t>(i) + 1;
            return table[i];
        }
    }
    return nullptr;
}

UserData* FindNext(std::vector<UserData*>& table, Search& search) {
    // An exhausted search (-1) starts at the table's end and so finds nothing, rather than
    // wrapping round. In a table of 5 with a match at 1, the next call scans 2 to 4; if that
    // fails, later calls give null until a first search sets the place again.
    for (int32_t i = search.position < 0 ? static_cast<int32_t>(table.size()) : search.position;
         i < static_cast<int32_t>(table.size()); ++i) {
        UserData* p = table[static_cast<size_t>(i)];
        if (p && p->m_TypeNumber == search.id && (search.kind == -1 || p->m_Kind == search.kind)) {
            search.position = i + 1;
            return p;
        }
    }
    search.position = -1;
    return nullptr;
}

bool UserLoaded(const char* who) {
    const PhysicsData& user = TheLand().user;
    if (user.archive == nullptr || !user.archive->IsLoaded()) {
        DebugPrint("[Land::%s] WARNING: User physics archive not loaded\n", who);
        return false;
    }
    return true;
}

Vec3 Flat(const Vec3& v) { return Vec3{v.x, 0.0f, v.z}; }

// The unit side normal of a ground-plane edge direction (left as is when of no length).
Vec3 SideNormal(const Vec3& d) {
    // A quarter turn in the ground plane: the direction (0, 0, 5) gives (-5, 0, 0), then (-1, 0,
    // 0) at unit length.
    Vec3 n{-d.z, 0.0f, d.x};
    const float l = n.Length();
    return l > 0.0f ? n * (1.0f / l) : n;
}

} // namespace

UserData* FindFirstActionPoint(int32_t id, int32_t index, int32_t kind) {
    return FindFirst(TheLand().global.actionPoints, g_Global, id, index, kind, -1);
}

UserData* FindFirstActionPointEx(int32_t id, int32_t index, int32_t kind, int32_t fourth) {
    return FindFirst(TheLand().global.actionPoints, g_Global, id, index, kind, fourth);
}

UserData* FindNextActionPoint() { return FindNext(TheLand().global.actionPoints, g_Global); }

int32_t CountActionPoints(int32_t id) {
    int32_t count = 0;
    for (const UserData* p : TheLand().global.actionPoints) count += p && p->m_TypeNumber == id ? 1 : 0;
    return count;
}

// Each block offers one candidate and the enabled test is applied to that one. When it is
// disabled, the search moves on to the next block, not further through the same one.
UserData* FindLandBlockActionPoint(int32_t id, int32_t index, bool enabledOnly, int32_t kind) {
    for (LandBlock* block : TheLand().loaded) {
        if (block == nullptr) continue;
        UserData* p = block->FindActionPoint(id, index, false, kind);
        if (p && (!enabledOnly || p->IsEnabled())) return p;
    }
    return nullptr;
}

// Looks through a square of cells around the position, (2 * radius + 1) on a side: a radius of 1
// covers 9 cells. Points outside that square are not considered. Distances are compared squared
// and include height, with a root taken only at the end. When nothing is found the result is null
// and the distance reads 100000, the root of the starting 1e10.
UserData* FindNearestBlockActionPoint(const Vec3& position, float* distance, int32_t radius, int32_t id,
                                      ActionPointFilter filter) {
    int32_t cx = 0, cz = 0;
    GetCellIndex(position, &cx, &cz);
    float best = 1e10f;
    UserData* found = nullptr;
    for (LandBlock* block : TheLand().loaded) {
        if (block == nullptr) continue;
        for (int32_t x = cx - radius; x <= cx + radius; ++x) {
            for (int32_t z = cz - radius; z <= cz + radius; ++z) {
                LandCell* cell = block->GetCell(x, z);
                if (cell == nullptr) continue;
                for (UserData* p : cell->m_ActionPoints) {
                    if (p == nullptr || p->m_TypeNumber != id || (filter && !filter(p))) continue;
                    const float d = (p->GetPosition() - position).LengthSquared();
                    if (d < best) {
                        best = d;
                        found = p;
                    }
                }
            }
        }
    }
    if (distance) *distance = std::sqrt(best);
    return found;
}

// True means the user archive is loaded, not that a point was found: *out may still be null. When
// it returns false, *out is not written.
bool GetUserActionPoint(UserData** out, int32_t id, int32_t index, int32_t kind) {
    if (!UserLoaded("GetUserActionPoint")) return false;
    *out = FindFirst(TheLand().user.actionPoints, g_User, id, index, kind, -1);
    return true;
}

bool GetNextUserActionPoint(UserData** out) {
    if (!UserLoaded("GetNextUserActionPoint")) return false;
    *out = FindNext(TheLand().user.actionPoints, g_User);
    return true;
}

// The count is written only when the archive is loaded, so a caller must check the result before
// using it.
bool GetNumUserActionPoints(int32_t* count, int32_t id) {
    if (!UserLoaded("GetNumUserActionPoints")) return false;
    *count = 0;
    for (const UserData* p : TheLand().user.actionPoints) *count += p && p->m_TypeNumber == id ? 1 : 0;
    return true;
}

// Stores the set and applies it to the points of the loaded blocks and of the global table; the
// user table is not touched. Points of kind -1 belong to every set: choosing set 2 enables kinds 2
// and -1 and disables kind 3.
void SelectPathSet(int32_t set) {
    g_PathOverride = set;
    auto apply = [set](UserData* point) {
        // A physics object comes and goes with the block swaps, not with the path sets.
        if (ObjectCast<LandPhysicsObject>(point) != nullptr) return;
        point->Reset();
        if (point->m_Kind == set || point->m_Kind == -1) {
            point->Enable();
        } else {
            point->Disable();
        }
    };
    for (LandBlock* block : TheLand().loaded) {
        if (block == nullptr) continue;
        for (LandCell* cell : block->m_Cells) {
            if (cell == nullptr) continue;
            for (UserData* point : cell->m_ActionPoints) {
                if (point) apply(point);
            }
        }
    }
    for (UserData* point : TheLand().global.actionPoints) {
        if (point == nullptr) break;
        apply(point);
    }
}

// The pointer goes into the global path table itself, so it must not be kept once those paths are
// dropped.
LandPath* FindPath(int32_t type, int32_t subId) {
    for (LandPath& path : TheLand().global.paths) {
        if (path.m_Type == type && path.m_SubId == subId) return &path;
    }
    return nullptr;
}

// Searches the 3 by 3 cells around the position. Each cell entry names a path and a range of its
// segments, so only the stretch listed for that cell is measured. With no match it returns null,
// segment -1 and a distance of 100000.
LandPath* FindNearestPath(const Vec3& position, int16_t* segment, float* distance, int32_t typeFilter,
                          int32_t typeMask, int32_t subIdFilter, bool enabledOnly) {
    int32_t cx = 0, cz = 0;
    GetCellIndex(position, &cx, &cz);
    float best = 1e10f;
    int16_t bestSegment = -1;
    LandPath* found = nullptr;
    for (LandBlock* block : TheLand().loaded) {
        if (block == nullptr) continue;
        for (int32_t x = cx - 1; x <= cx + 1; ++x) {
            for (int32_t z = cz - 1; z <= cz + 1; ++z) {
                const LandCell* cell = block->GetCell(x, z);
                if (cell == nullptr) continue;
                for (const LandPathSegment& entry : cell->m_Segments) {
                    LandPath* path = GetPath(entry.path);
                    if (path == nullptr || path->GetGeometry() == nullptr) continue;
                    if ((enabledOnly && !path->IsEnabled()) || path->m_Closed || !path->IsOpen()) continue;
                    // The mask's bits are cleared from the path's type before comparing: filter 4
                    // with mask 3 accepts types 4 to 7. A filter that itself has a masked bit set
                    // can match nothing.
                    if (typeFilter >= 0 && typeFilter != (path->m_Type & ~typeMask)) continue;
                    if (subIdFilter >= 0 && subIdFilter != path->m_SubId) continue;
                    int16_t s = -1;
                    const float d = path->FindNearestSegmentFlat(entry.first, entry.last, position, &s, nullptr);
                    if (s < 0 || !(d < best)) continue;
                    const Vec3& start = path->GetGeometry()->centre[static_cast<size_t>(s)];
                    // Drops a segment whose start lies 4 units or more above the position, such as
                    // a road on a bridge overhead: at height 10, a start at 15 is refused and one
                    // at 13 accepted. The test comes before best is updated, so a refused segment
                    // cannot shut out a farther one that fits.
                    if (!(position.y - start.y > -4.0f)) continue;
                    best = d;
                    bestSegment = s;
                    found = path;
                }
            }
        }
    }
    if (segment) *segment = bestSegment;
    if (distance) *distance = std::sqrt(best);
    return found;
}

LandPath* FindNearestPathSimple(const Vec3& position, int16_t* segment, float* distance, int32_t typeFilter,
                                int32_t subIdFilter, bool enabledOnly) {
    return FindNearestPath(position, segment, distance, typeFilter, 0, subIdFilter, enabledOnly);
}

// Moves a position that lies outside the nearest road sideways onto its closer edge, keeping its
// height. False, with the position unchanged, when there is no usable segment or the position is
// between the edges.
bool SnapToRoadEdge(Vec3* position) {
    int16_t s = -1;
    float distance = 0.0f;
    LandPath* path = FindNearestPath(*position, &s, &distance, -1, 0, -1, true);
    const PathGeometry* g = path ? path->GetGeometry() : nullptr;
    // A segment needs its end point as well as its start, in the centre line and in both edge
    // lists.
    if (g == nullptr || s < 0 || s + 1 >= g->GetPointCount() ||
        static_cast<size_t>(s) + 1 >= g->negativeEdge.size() || static_cast<size_t>(s) + 1 >= g->positiveEdge.size()) {
        return false;
    }
    const size_t i = static_cast<size_t>(s);
    // The two edges' directions along the segment.
    const Vec3 a = Flat(g->negativeEdge[i + 1] - g->negativeEdge[i]);
    const Vec3 b = Flat(g->positiveEdge[i + 1] - g->positiveEdge[i]);
    const Vec3 na = SideNormal(a), nb = SideNormal(b);
    const float s1 = na.Dot(Flat(*position - g->negativeEdge[i]));
    const float s2 = nb.Dot(Flat(*position - g->positiveEdge[i]));
    // The signed distances to the two edge lines have opposite signs between the edges and equal
    // signs outside. For edges along +z, negative at x -4 and positive at x 4, x 0 gives -4 and 4
    // and is left alone, while x 6 gives -10 and -2 and snaps to x 4. A position exactly on an
    // edge, or an edge of no length, gives 0 and also returns false.
    if (s1 * s2 <= 0.0f) return false;
    const bool positive = std::fabs(s1) >= std::fabs(s2);
    const Vec3& edge = positive ? g->positiveEdge[i] : g->negativeEdge[i];
    const Vec3 dir = positive ? b : a;
    const float l = dir.Length();
    const Vec3 u = l > 0.0f ? dir * (1.0f / l) : dir;
    // Projects onto the edge's endless line, so the result may lie beyond the segment's ends.
    const Vec3 onEdge = edge + u * u.Dot(Flat(*position - edge));
    position->x = onEdge.x;
    position->z = onEdge.z;
    return true;
}

const LandRegion* FindRegion(float x, float y, float z, int16_t kind, int16_t id) {
    const Vec3 p{x, y, z};
    const std::vector<LandRegion>& regions = TheLand().global.regions;
    auto matches = [&](const LandRegion& r) {
        if (!PointInPolygon(r, p)) return false;
        for (const RegionPair& pair : r.pairs) {
            if (pair.kind == kind && (id == -1 || pair.id == id)) return true;
        }
        return false;
    };
    // Inside a known cell only the regions listed for it are tried, and a miss there is final. The
    // full scan below serves positions that have no cell.
    if (const LandCell* cell = GetCellAt(p)) {
        for (uint32_t index : cell->m_Regions) {
            if (index < regions.size() && matches(regions[index])) return &regions[index];
        }
        return nullptr;
    }
    for (const LandRegion& r : regions) {
        if (matches(r)) return &r;
    }
    return nullptr;
}

// Walks the regions and signals in step, since the same index joins them. The signals stay owned
// by the land, so the returned pointer is only borrowed.
JunctionSignals* FindJunctionSignalsAt(float x, float y, float z) {
    State& s = TheLand();
    const Vec3 p{x, y, z};
    for (size_t i = 0; i < s.signalRegions.size() && i < s.signals.size(); ++i) {
        if (PointInPolygon(*s.signalRegions[i], p)) return s.signals[i].get();
    }
    return nullptr;
}

// Searches only the regions that have junction signals, not the whole region table; FindRegion
// does that.
const LandRegion* FindRegionAt(float x, float y, float z) {
    const Vec3 p{x, y, z};
    for (const LandRegion* region : TheLand().signalRegions) {
        if (PointInPolygon(*region, p)) return region;
    }
    return nullptr;
}

} // namespace Land
