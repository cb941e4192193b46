/*
 * Keeps traffic around the objects it follows by switching pool movers on near the spawn radius of
 * a focus and off once they are too far from every focus. Update refreshes the focus slots from
 * their followed objects, moves on to the next focus, culls and recounts the pool, and then may
 * spawn. A spawn walks the roads from the focus's path, across junctions, until it leaves the
 * radius, bisects back onto it and places a mover there. These steps hand results on through
 * shared members such as m_Focus, m_SpawnAhead, m_CandidatePath and m_CandidatePosition, so their
 * order matters.
 */
#include "world/paths/RouteTrackerMgr.h"

#include "core/RandNum.h"
#include "shell/GameClock.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/movers/Mover.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"
#include "world/paths/SpawnWalk.h"

#include <algorithm>
#include <cmath>

// ---- Focus slots ---------------------------------------------------------------------------

void RouteTrackerFocus::Reset() {
    m_Followed.Set(nullptr);
    m_RecordCount = 0;
    m_Speed = 0.0f;
    m_World = nullptr;
    m_LastTime = 0;
    // Negative stands for no override; FindSpawnPoint and GetKeepRatio then fall back to the
    // manager's distances.
    m_SpawnDistanceSqOverride = -1.0f;
    m_KeepDistanceSqOverride = -1.0f;
    for (PathCursor& record : m_Records) record.m_Path = nullptr;
}

// Rebuilds the slot from the mover's present state. Record 0 is the path it stands on, and the
// later ones are the paths its other cursors hold.
void RouteTrackerFocus::TrackVehicle(Mover* vehicle) {
    if (vehicle == nullptr) return;
    SetMatrix(vehicle->GetMatrix());
    m_Followed.Set(vehicle);
    m_RecordCount = 0;
    m_Records[0].m_Path = nullptr;
    if (const PathCursor* current = vehicle->GetCurrentPathCursor()) {
        m_Records[0].CopyPlace(*current);
        m_RecordCount = 1;
    }
    for (int32_t k = 0; k < Mover::PATH_CURSORS && m_RecordCount < RECORDS; ++k) {
        const PathCursor* ahead = vehicle->GetPathCursor(k);
        // Without a current cursor record 0 is still empty here, so the first cursor with a path
        // fills it. Cursors on the path of record 0 are skipped.
        if (ahead == nullptr || ahead->m_Path == nullptr || ahead->m_Path == m_Records[0].m_Path) continue;
        m_Records[m_RecordCount++].CopyPlace(*ahead);
    }
    m_Speed = vehicle->m_Speed;
    m_World = vehicle->m_World;
    m_SpawnDistanceSqOverride = vehicle->m_SpawnDistanceSqOverride;
    m_KeepDistanceSqOverride = vehicle->m_KeepDistanceSqOverride;
}

// Follows an object that has no path cursor of its own: speed comes from the change of position
// since the last call, and the path from a search for the nearest one.
void RouteTrackerFocus::TrackObject(PositionedObject* object) {
    if (object == nullptr) return;
    SetMatrix(object->GetMatrix());
    const Vec3 position = object->GetPosition();
    if (m_Followed.Get() == object) {
        // Units per second; no time passed (or the clock went back) gives 0.
        const float moved = (position - m_LastPosition).Length();
        const uint32_t elapsed = g_GameTimeMs - m_LastTime;
        // The comparison of the times also guards the unsigned difference, which would wrap to a
        // huge value if the clock had gone back. Moving 2 units in 100 ms gives 20.
        m_Speed = moved > 0.0f && g_GameTimeMs > m_LastTime ? moved / (static_cast<float>(elapsed) * 0.001f) : 0.0f;
    } else {
        m_Followed.Set(object);
        // A newly followed object has no earlier position to measure from.
        m_Speed = 0.0f;
    }
    m_World = Land::GetWorld();
    m_SpawnDistanceSqOverride = -1.0f;
    m_KeepDistanceSqOverride = -1.0f;
    m_LastPosition = position;
    m_LastTime = g_GameTimeMs;
    int16_t segment = -1;
    float distance = 0.0f;
    PathCursor& record = m_Records[0];
    record.m_Path = Land::FindNearestPath(position, &segment, &distance, -1, 0, -1, true);
    record.m_Point = segment;
    record.m_SecondIndex = 0;
    record.m_Direction = 1;
    const PathGeometry* g = record.m_Path ? record.m_Path->GetGeometry() : nullptr;
    if (record.m_Path && record.m_Path->IsEnabled() && g && segment >= 0 &&
        static_cast<size_t>(segment) < g->distances.size()) {
        // The distance is that of the segment's first point, so it lies on the path at or behind
        // the object by up to a segment.
        record.m_Position = PathPosition{0.0f, 0.0f, g->distances[static_cast<size_t>(segment)]};
    }
    // Counted even when the search found no path, so users must test the record's path.
    m_RecordCount = 1;
}

// ---- The manager -----------------------------------------------------------------------------

RouteTrackerMgr::RouteTrackerMgr() {
    m_FocusSlotCount = 0;
    // The slots must exist before Reset, which clears them through ResetFoci.
    SetFocusSlotCount(FOCUS_SLOTS);
    Reset();
    m_Enabled = 1;
}

RouteTrackerMgr::~RouteTrackerMgr() {
    m_Pool.clear();
    // Clears the slots while they still exist, since FreeFocusSlots deletes them and sets their
    // count to 0.
    ResetFoci();
    FreeFocusSlots();
}

bool RouteTrackerMgr::IsTrackable(Object* object) { return ObjectCast<Mover>(object) != nullptr; }

void RouteTrackerMgr::SetFocusSlotCount(int32_t count) {
    count = std::max(count, 0);
    // A changed count replaces all slots, and what they followed is forgotten. The same count
    // keeps them.
    if (static_cast<size_t>(count) != m_FocusSlots.size()) {
        FreeFocusSlots();
        for (int32_t i = 0; i < count; ++i) m_FocusSlots.push_back(new RouteTrackerFocus);
    }
    m_FocusSlotCount = count;
    if (m_CurrentFocus >= count) m_CurrentFocus = 0;
}

void RouteTrackerMgr::FreeFocusSlots() {
    m_FocusSlotCount = 0;
    for (RouteTrackerFocus* slot : m_FocusSlots) delete slot;
    m_FocusSlots.clear();
    m_Focus = nullptr;
    m_CurrentFocus = 0;
}

void RouteTrackerMgr::Reset() {
    // This also drops the capacity to 0, so SetPoolCapacity must be called again before
    // TrackVehicle can add a mover.
    m_Pool.clear();
    m_PoolCount = 0;
    m_ActiveCount = 0;
    ResetFoci();
    ClearPathTypes();
    m_CurrentFocus = 0;
    m_SpawnTimer = 0.0f;
    m_OneDirection = 0;
    m_CandidatePath = nullptr;
    m_DensityOverride = -1;
    m_CandidateDirection = 1;
    m_CandidatePosition = PathPosition{};
}

void RouteTrackerMgr::SetPoolCapacity(int32_t capacity) {
    // The vector's size is the capacity, and m_PoolCount the length of its used front part. Movers
    // held before are dropped from the pool.
    m_Pool.assign(static_cast<size_t>(std::max(capacity, 0)), nullptr);
    m_PoolCount = 0;
    m_ActiveCount = 0;
}

void RouteTrackerMgr::SetSpawnDistance(float distance) {
    m_SpawnDistance = distance;
    // The square is kept alongside because the range tests compare squared lengths; the two must
    // change together.
    m_SpawnDistanceSq = distance * distance;
}

void RouteTrackerMgr::SetKeepDistance(float distance) {
    m_KeepDistance = distance;
    m_KeepDistanceSq = distance * distance;
}

void RouteTrackerMgr::SetSpawnIntervals(float minSeconds, float maxSeconds) {
    m_MinSpawnInterval = minSeconds;
    m_MaxSpawnInterval = maxSeconds;
}

void RouteTrackerMgr::TrackVehicle(Mover* vehicle, bool unique) {
    if (vehicle == nullptr) return;
    if (unique && std::find(m_Pool.begin(), m_Pool.begin() + m_PoolCount, vehicle) != m_Pool.begin() + m_PoolCount) {
        return;
    }
    // A full pool ignores the mover without telling the caller.
    if (static_cast<size_t>(m_PoolCount) < m_Pool.size()) m_Pool[static_cast<size_t>(m_PoolCount++)] = vehicle;
}

void RouteTrackerMgr::UntrackVehicle(Mover* vehicle) {
    auto end = m_Pool.begin() + m_PoolCount;
    auto it = std::find(m_Pool.begin(), end, vehicle);
    if (it == end) return;
    // Shifts the later movers down, so the used part stays packed and in order.
    std::move(it + 1, end, it);
    m_Pool[static_cast<size_t>(--m_PoolCount)] = nullptr;
}

int32_t RouteTrackerMgr::CountOccupied() const {
    int32_t n = 0;
    for (int32_t i = 0; i < m_FocusSlotCount; ++i) n += GetFocusSlot(i) && GetFocusSlot(i)->IsOccupied() ? 1 : 0;
    return n;
}

// Does nothing if some slot already follows the vehicle, so one mover can't take two slots. A
// negative index asks for the first free slot.
void RouteTrackerMgr::FollowVehicle(Mover* vehicle, int32_t index) {
    if (vehicle == nullptr) return;
    for (int32_t i = 0; i < m_FocusSlotCount; ++i) {
        if (GetFocusSlot(i)->GetFollowed() == vehicle) return;
    }
    if (index < 0) {
        for (int32_t i = 0; i < m_FocusSlotCount && index < 0; ++i) {
            if (GetFocusSlot(i)->GetFollowed() == nullptr) index = i;
        }
    }
    RouteTrackerFocus* slot = GetFocusSlot(index);
    if (slot == nullptr) return;
    // Must be tested before TrackVehicle fills the slot. Taking over an occupied slot leaves the
    // count as it is.
    if (slot->GetFollowed() == nullptr) ++m_OccupiedFoci;
    slot->TrackVehicle(vehicle);
    RouteTrackerFocus* current = GetCurrentFocus();
    if (current == nullptr || current->GetFollowed() == nullptr) SelectFocus(index);
}

bool RouteTrackerMgr::UnfollowVehicle(Mover* vehicle) {
    for (int32_t i = 0; vehicle && i < m_FocusSlotCount; ++i) {
        RouteTrackerFocus* slot = GetFocusSlot(i);
        if (slot->GetFollowed() != vehicle) continue;
        slot->Reset();
        m_OccupiedFoci = std::max(m_OccupiedFoci - 1, 0);
        return true;
    }
    return false;
}

void RouteTrackerMgr::ResetFoci() {
    for (int32_t i = 0; i < m_FocusSlotCount; ++i) {
        if (RouteTrackerFocus* slot = GetFocusSlot(i)) slot->Reset();
    }
    m_OccupiedFoci = 0;
}

void RouteTrackerMgr::AddPathType(int16_t type) {
    // Types beyond the limit are dropped.
    if (m_PathTypeCount < MAX_PATH_TYPES) m_PathTypes[m_PathTypeCount++] = type;
}

void RouteTrackerMgr::ClearPathTypes() {
    for (int16_t& t : m_PathTypes) t = -1;
    m_PathTypeCount = 0;
}

void RouteTrackerMgr::RefreshFoci() {
    for (int32_t i = 0; i < m_FocusSlotCount; ++i) {
        RouteTrackerFocus* slot = GetFocusSlot(i);
        if (slot == nullptr || !slot->IsOccupied()) continue;
        Object* followed = slot->GetFollowed();
        // Movers are tried first because they bring their own speed and path cursors; for other
        // objects TrackObject has to work these out.
        if (Mover* mover = ObjectCast<Mover>(followed)) {
            slot->TrackVehicle(mover);
        } else if (PositionedObject* placed = ObjectCast<PositionedObject>(followed)) {
            slot->TrackObject(placed);
        }
    }
    // A negative index moves on to the next occupied slot, so several foci take turns from one
    // step to the next.
    SelectFocus(-1);
}

// Selects the given slot if it follows something; otherwise steps round to the next occupied one.
// With slots 0 and 2 of 4 occupied, calls with -1 go 0, 2, 0. A sole focus that is already current
// stays.
void RouteTrackerMgr::SelectFocus(int32_t index) {
    if (RouteTrackerFocus* slot = GetFocusSlot(index); slot && slot->GetFollowed()) {
        m_CurrentFocus = index;
        return;
    }
    m_OccupiedFoci = CountOccupied();
    const RouteTrackerFocus* current = GetCurrentFocus();
    const bool currentFree = current == nullptr || current->GetFollowed() == nullptr;
    if (m_OccupiedFoci >= 2 || (m_OccupiedFoci == 1 && currentFree)) {
        for (int32_t tries = 0; tries < m_FocusSlotCount; ++tries) {
            m_CurrentFocus = (m_CurrentFocus + 1) % m_FocusSlotCount;
            if (GetFocusSlot(m_CurrentFocus)->GetFollowed()) break;
        }
    }
}

// Two passes over the pool: the first finds the highest priority among the free movers and how
// many share it, the second returns a random one of those. Both must apply the same conditions, or
// the draw could run past the last match.
Mover* RouteTrackerMgr::GetFreeVehicle() {
    if (m_ActiveCount >= m_MaxActive || m_ActiveCount >= m_PoolCount) return nullptr;
    int16_t top = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < m_PoolCount; ++i) {
        const Mover* v = m_Pool[static_cast<size_t>(i)];
        if (v == nullptr || v->IsEnabled() || !v->m_SpawnReady) continue;
        // The test for a count of 0 lets the first free mover set the mark even if its priority is
        // negative.
        if (count == 0 || v->m_Priority > top) {
            top = v->m_Priority;
            count = 1;
        } else if (v->m_Priority == top) {
            ++count;
        }
    }
    if (count == 0) return nullptr;
    int32_t pick = RandNum::Rand(count);
    for (int32_t i = 0; i < m_PoolCount; ++i) {
        Mover* v = m_Pool[static_cast<size_t>(i)];
        if (v == nullptr || v->IsEnabled() || !v->m_SpawnReady || v->m_Priority != top) continue;
        if (pick-- == 0) return v;
    }
    return nullptr;
}

// Spreads spawns over the time the focus needs to cross the kept stretch, both behind and ahead.
// With a keep distance of 200, a behind factor of 1, 20 movers and speed 20, that is 400 / 20 / 20
// = 1 second, then held between the two limits. A standing focus gets the longest interval.
bool RouteTrackerMgr::IsSpawnDue() {
    const RouteTrackerFocus* focus = GetCurrentFocus();
    const float speed = focus ? std::fabs(focus->m_Speed) : 0.0f;
    const int32_t share = std::min(m_MaxActive, m_PoolCount);
    float interval = m_MaxSpawnInterval;
    if (speed > 0.0f && share > 0) {
        interval = (std::sqrt(std::max(m_BehindFactor * m_KeepDistanceSq, 0.0f)) + m_KeepDistance) /
                   static_cast<float>(share) / speed;
        if (interval < m_MinSpawnInterval) {
            interval = m_MinSpawnInterval;
        } else if (interval > m_MaxSpawnInterval) {
            interval = m_MaxSpawnInterval;
        }
    }
    return interval < m_SpawnTimer;
}

// Decides on which side of the focus the next spawn is sought and how far the keep radius shrinks
// behind it. CullTraffic and IsSpawnDue use that factor, so this must run before them.
void RouteTrackerMgr::PrepareFocus() {
    RouteTrackerFocus* focus = GetCurrentFocus();
    LandPath* path = focus && focus->GetFollowed() ? focus->GetPath() : nullptr;
    if (path == nullptr) return;
    m_CandidatePath = path;
    const float limit = static_cast<float>(path->m_SpeedLimit);
    const float over = focus->m_Speed - limit;
    m_SpawnAhead = 1;
    if (over >= 5.0f) {
        // Each unit above the limit takes 2 percent off: 20 over gives 0.6, and from 45 over it
        // stays at 0.1.
        m_BehindFactor = m_KeepBehindFixed ? 1.0f : std::max(1.0f - 0.02f * over, 0.1f);
        return;
    }
    m_BehindFactor = 1.0f;
    // The chance of a spawn ahead rises from 67 percent at a standstill to 100 at 5 above the
    // limit. With limit 50 and speed 27.5 it is 83.5.
    const float p = limit + 5.0f > 0.0f ? focus->m_Speed / (limit + 5.0f) * 33.0f + 67.0f : 100.0f;
    if (RandNum::RandPercent() > p) {
        // On a one-way path a focus more than 5 below the limit gets its traffic from behind only.
        m_SpawnAhead = 0;
    } else if (over < -5.0f && path->m_OneWay) {
        m_SpawnAhead = 0;
    }
}

// The result multiplies a direction that points back along the walk: 1 sends the mover towards the
// focus, -1 on and away from it. A focus slower than its path's limit gets oncoming movers;
// otherwise about 73 in 100 are.
int16_t RouteTrackerMgr::ChooseSpawnHeading() {
    if (m_OneDirection) return -1;
    const RouteTrackerFocus* focus = GetCurrentFocus();
    const LandPath* path = focus ? focus->GetPath() : nullptr;
    if (path && focus->m_Speed < static_cast<float>(path->m_SpeedLimit)) return 1;
    return RandNum::Rand(100) < 73 ? 1 : -1;
}

Mover* RouteTrackerMgr::FocusVehicle() {
    const RouteTrackerFocus* focus = GetCurrentFocus();
    return focus ? ObjectCast<Mover>(focus->GetFollowed()) : nullptr;
}

// ---- Placing -----------------------------------------------------------------------------------

void RouteTrackerMgr::Update() {
    // Runs even while spawning is disabled, so the slots keep up with what they follow.
    RefreshFoci();
    if (!m_Enabled) return;
    PrepareFocus();
    CullTraffic();
    const bool due = IsSpawnDue();
    // Must come before TrySpawn, which sets the timer to 0 when it places a mover. After a failed
    // try the timer keeps running, and the next step tries again.
    m_SpawnTimer += g_StepTime;
    if (due) TrySpawn(false, nullptr);
}

// Picks a mover and a heading, checks the densities, finds a place and puts the mover there. False
// means nothing was placed. A given vehicle is used instead of one from the pool, and
// skipDensities bypasses the traffic limits.
bool RouteTrackerMgr::TrySpawn(bool skipDensities, Mover* vehicle) {
    if (!m_Enabled) return false;
    m_Focus = GetCurrentFocus();
    LandPath* road = m_Focus && m_Focus->GetFollowed() ? m_Focus->GetPath() : nullptr;
    if (road == nullptr || !road->IsEnabled() || road->m_Closed) return false;
    Mover* v = vehicle ? vehicle : GetFreeVehicle();
    if (v == nullptr) return false;
    int16_t h = v->m_HeadingPreference != 0 ? v->m_HeadingPreference : ChooseSpawnHeading();
    // In one-direction mode a mover that prefers heading 1 can't be used. A given one fails the
    // call; otherwise the free ones are tried until there are no more or the first comes round
    // again.
    if (m_OneDirection) {
        if (v->m_HeadingPreference > 0) {
            if (vehicle) return false;
            Mover* first = v;
            do {
                v = GetNextFreeVehicle();
                if (v == nullptr || v == first) return false;
            } while (v->m_HeadingPreference > 0);
        }
        h = -1;
    }
    Mover* focusVehicle = FocusVehicle();
    if (!skipDensities) {
        // The manager's override goes before the focus mover's. At 50 percent with 20 allowed
        // active and 30 in the pool the bounds are 10 and 15, so the eleventh active mover already
        // blocks the spawn.
        int32_t n = m_DensityOverride;
        if (n < 0 && focusVehicle && focusVehicle->m_DensityOverride >= 0) n = focusVehicle->m_DensityOverride;
        if (n >= 0 && (static_cast<float>(m_ActiveCount) > static_cast<float>(m_MaxActive) * static_cast<float>(n) * 0.01f ||
                       static_cast<float>(m_ActiveCount) > static_cast<float>(m_PoolCount) * static_cast<float>(n) * 0.01f)) {
            return false;
        }
        if (focusVehicle && focusVehicle->m_SpawnDensity > -0.01f && RandNum::RandPercent() > focusVehicle->m_SpawnDensity) {
            return false;
        }
    }
    // The mover's own side overrules PrepareFocus and must be set before GetSpawnCandidates, as
    // FindSpawnPoint reads it.
    if (v->m_SpawnSide >= 0) m_SpawnAhead = v->m_SpawnSide > 0 ? 1 : 0;
    LandPath* paths[1] = {nullptr};
    float distances[1] = {0.0f};
    int16_t directions[1] = {0};
    const int32_t count = GetSpawnCandidates(paths, distances, directions, skipDensities);
    for (int32_t i = 0; i < count; ++i) {
        int16_t direction = static_cast<int16_t>(directions[i] * h);
        const int16_t asked = direction;
        m_CandidatePath = paths[i];
        m_CandidateDirection = direction;
        // A direction that had to be changed is no use in one-direction mode, so the candidate is
        // dropped.
        if (!AdjustSpawnDirection(&direction) || (m_OneDirection && direction != asked)) continue;
        int32_t lane = -1;
        m_CandidatePosition.distance = distances[i];
        // The offset depends on the final direction, so it is chosen only after the adjustment.
        // Until then the position lies on the centre line.
        m_CandidatePosition.offset = v->ChooseSideOffset(paths[i], distances[i], direction, &lane);
        const Vec3 at = paths[i]->PathToWorld(m_CandidatePosition);
        if (v->FindOverlappingVehicle(at, OVERLAP_MARGIN)) continue;
        v->Spawn(paths[i], m_CandidatePosition, direction, lane);
        m_SpawnTimer = 0.0f;
        return true;
    }
    return false;
}

int32_t RouteTrackerMgr::GetSpawnCandidates(LandPath** paths, float* distances, int16_t* directions,
                                            bool skipDensities) {
    if (!FindSpawnPoint(skipDensities)) return 0;
    paths[0] = m_CandidatePath;
    distances[0] = m_CandidatePosition.distance;
    // Turns the walk's direction round so that it points back to the focus; TrySpawn then applies
    // the heading.
    directions[0] = static_cast<int16_t>(-m_CandidateDirection);
    return 1;
}

bool RouteTrackerMgr::FindSpawnPoint(bool skipDensities) {
    m_Focus = GetCurrentFocus();
    if (m_Focus == nullptr || m_Focus->GetPath() == nullptr) return false;
    m_WorkingSpawnDistanceSq = m_SpawnDistanceSq;
    if (m_Focus->m_SpawnDistanceSqOverride > -1.0f) m_WorkingSpawnDistanceSq = m_Focus->m_SpawnDistanceSqOverride;
    if (m_Focus->m_KeepDistanceSqOverride > -1.0f) m_WorkingSpawnDistanceSq = m_Focus->m_KeepDistanceSqOverride;
    const PathCursor& record = m_Focus->GetRecord(0);
    // The walk goes the way the focus travels, or the opposite way for a spawn behind it.
    int32_t direction = record.m_Direction >= 0 ? 1 : -1;
    if (!m_SpawnAhead) direction = -direction;
    return WalkToSpawnPoint(record.m_Path, 0.0f, 0.0f, record.m_Position.distance, direction, 0.0f, skipDensities);
}

// Steps along the path until a point lies outside the spawn radius. If the path ends first, it
// calls itself on an exit of the junction, handing on the road length walked. It gives up once
// that reaches twice the keep distance, at a dead end, or where the path found is not open.
bool RouteTrackerMgr::WalkToSpawnPoint(LandPath* path, float offset, float height, float start, int32_t direction,
                                       float walked, bool skipDensities, int32_t pathsWalked) {
    const float limit = 2.0f * m_KeepDistance;
    // The count of paths ends the recursion even where paths are so short that they add nothing to
    // the length walked.
    if (path == nullptr || m_Focus == nullptr || walked >= limit || pathsWalked >= MAX_WALKED_PATHS) return false;
    const Vec3 focus = m_Focus->GetPosition();
    const float dir = direction >= 0 ? 1.0f : -1.0f;
    float d = start, walkedNow = walked;
    bool found = false;
    for (;;) {
        d += dir * WALK_STEP;
        bool end = false;
        if (d <= 0.0f) {
            // Holding d at the end lets the end point itself be tested before the walk leaves the
            // path.
            d = 0.0f;
            end = true;
        } else if (d >= path->m_Length) {
            d = path->m_Length;
            end = true;
        }
        // Adds the stretch on this path to the earlier ones: 80 walked before, start 30 and d 10
        // make 100.
        walkedNow = std::fabs(d - start) + walked;
        const Vec3 w = path->PathToWorld(PathPosition{offset, height, d});
        if ((w - focus).LengthSquared() >= m_WorkingSpawnDistanceSq) {
            found = true;
            break;
        }
        if (end) break;
        if (walkedNow >= limit) return false;
    }
    if (!found) {
        int16_t next = static_cast<int16_t>(dir > 0.0f ? 1 : -1);
        LandPath* exit = PickExitForWalk(path, &next);
        if (exit == nullptr) return false;
        // An exit travelled against its points is entered at its far end, any other at 0.
        return WalkToSpawnPoint(exit, offset, height, next < 1 ? exit->m_Length : 0.0f, next, walkedNow, skipDensities,
                                pathsWalked + 1);
    }
    if (!path->IsOpen()) return false;
    // The entry and the point found enclose the radius between them, which RefineSpawnPoint needs
    // for its bisection.
    m_EntryPosition = PathPosition{offset, height, start};
    m_CandidatePosition = PathPosition{offset, height, d};
    m_CandidatePath = path;
    m_CandidateDirection = static_cast<int16_t>(dir);
    const Mover* focusVehicle = FocusVehicle();
    // The path's own density counts only when neither override is set. Density 50 with 20 allowed
    // active refuses from 10 on, and density 0 refuses at any count.
    if (!skipDensities && m_DensityOverride < 0 && !(focusVehicle && focusVehicle->m_DensityOverride >= 0)) {
        const float share = static_cast<float>(path->m_Density) * 0.01f;
        if (static_cast<float>(m_ActiveCount) >= static_cast<float>(m_MaxActive) * share ||
            static_cast<float>(m_ActiveCount) >= static_cast<float>(m_PoolCount) * share) {
            return false;
        }
    }
    return RefineSpawnPoint();
}

bool RouteTrackerMgr::RefineSpawnPoint() {
    if (m_CandidatePath == nullptr || m_Focus == nullptr) return false;
    const Vec3 focus = m_Focus->GetPosition();
    const float target = m_WorkingSpawnDistanceSq;
    // The bisection needs its first point inside the radius and its second on or outside it;
    // anything else is refused.
    if ((m_CandidatePath->PathToWorld(m_EntryPosition) - focus).LengthSquared() >= target ||
        (m_CandidatePath->PathToWorld(m_CandidatePosition) - focus).LengthSquared() < target) {
        return false;
    }
    const float mid = SpawnWalk::BisectOntoRadius(m_CandidatePath, m_EntryPosition.distance,
                                                  m_CandidatePosition.distance, focus, target);
    // The place found lies on the centre line; TrySpawn adds the sideways offset.
    m_CandidatePosition = PathPosition{0.0f, 0.0f, mid};
    return IsClearOfOtherFoci(m_CandidatePath->PathToWorld(m_CandidatePosition));
}

// Keeps a mover from appearing within the spawn radius of another followed object. The current
// focus is left out, because the point was just placed on its radius.
bool RouteTrackerMgr::IsClearOfOtherFoci(const Vec3& point) {
    for (int32_t i = 0; i < m_FocusSlotCount; ++i) {
        const RouteTrackerFocus* slot = GetFocusSlot(i);
        if (slot == nullptr || slot == m_Focus || !slot->IsOccupied()) continue;
        const float r2 = slot->m_SpawnDistanceSqOverride > 0.0f ? slot->m_SpawnDistanceSqOverride : m_SpawnDistanceSq;
        if ((point - slot->GetPosition()).LengthSquared() < r2) return false;
    }
    return true;
}

bool RouteTrackerMgr::ShouldFollowTurn(const ActionPoint* point) {
    const LandPath* road = m_Focus ? m_Focus->GetPath() : nullptr;
    return SpawnWalk::ShouldFollowTurn(point, m_Focus ? m_Focus->m_Speed : 0.0f,
                                       road ? static_cast<float>(road->m_SpeedLimit) : 0.0f);
}

// Chooses where the walk goes on at a junction and sets the direction of travel there. It either
// goes round the slots from the path it came by or tries them from a random start, and in both
// cases refuses disabled, closed and unopened paths.
LandPath* RouteTrackerMgr::PickExitForWalk(LandPath* path, int16_t* direction) {
    const ActionPoint* point = path ? path->GetNextActionPoint(*direction) : nullptr;
    if (point == nullptr) return nullptr;
    auto usable = [path](const LandPath* p) { return p && p != path && p->IsEnabled() && !p->m_Closed && p->IsOpen(); };
    if (ShouldFollowTurn(point)) {
        const LandPath* candidate = path;
        for (int32_t i = 0; i < point->m_JoinedCount - 1; ++i) {
            // ChooseExitPath can hand back a path that fails the tests here. The search then goes
            // on from that one, at most once for each other joined path.
            candidate = point->ChooseExitPath(candidate, -1, direction, m_PathTypeCount, m_PathTypes, false, true);
            if (candidate == nullptr) return nullptr;
            if (usable(candidate)) return const_cast<LandPath*>(candidate);
        }
        return nullptr;
    }
    const int32_t n = point->m_JoinedCount;
    if (n < 1) return nullptr;
    const int32_t step = RandNum::Rand(2) ? 1 : -1;
    int32_t slot = RandNum::Rand(n);
    // Stepping by one either way visits each slot once, so a usable exit is found wherever the
    // random start lies.
    for (int32_t k = 0; k < n; ++k, slot = ((slot + step) % n + n) % n) {
        int16_t sign = 0;
        LandPath* joined = point->GetJoinedPath(slot, &sign);
        if (usable(joined) && joined->PassesTypeFilter(m_PathTypeCount, m_PathTypes)) {
            *direction = sign;
            return joined;
        }
    }
    return nullptr;
}

bool RouteTrackerMgr::AdjustSpawnDirection(int16_t* direction) {
    return SpawnWalk::AdjustForLoops(m_CandidatePath, direction, m_PathTypeCount, m_PathTypes);
}

// ---- Keeping and culling --------------------------------------------------------------------------

void RouteTrackerMgr::ReturnToPool(Mover* vehicle) {
    // The mover keeps its place in the pool; being disabled is what makes it a candidate for
    // GetFreeVehicle again.
    vehicle->Disable();
    vehicle->ResetDamage();
}

// Gives the squared distance as a percentage of the squared keep radius, the smallest over all
// foci; below 100 the mover is in range. With radius 200, 100 away gives 25 and 200 away gives
// 100. The result never exceeds 200, which is also the answer when there is no focus.
float RouteTrackerMgr::GetKeepRatio(Mover* vehicle) {
    if (vehicle == nullptr) return -1.0f;
    float best = 2.0f;
    const Vec3 at = vehicle->GetPosition();
    for (int32_t i = 0; i < m_FocusSlotCount; ++i) {
        const RouteTrackerFocus* slot = GetFocusSlot(i);
        if (slot == nullptr || !slot->IsOccupied()) continue;
        float r2 = m_KeepDistanceSq;
        // The mover's own radius goes first, then the slot's, then the manager's.
        if (vehicle->m_KeepDistanceSqOverride >= 1e-6f) {
            r2 = vehicle->m_KeepDistanceSqOverride;
        } else if (slot->m_KeepDistanceSqOverride >= 1e-6f) {
            r2 = slot->m_KeepDistanceSqOverride;
        }
        const Vec3 offset = at - slot->GetPosition();
        const Matrix4& m = slot->GetMatrix();
        // A negative dot product with the matrix's third axis means the mover is behind the focus.
        // Factor 0.6 turns 40000 into 24000, so a radius of 200 becomes about 155.
        if (m_BehindFactor < 1.0f && offset.Dot(Vec3{m.m[8], m.m[9], m.m[10]}) < 0.0f) r2 *= m_BehindFactor;
        // No keep radius keeps nothing.
        const float ratio = r2 > 0.0f ? offset.LengthSquared() / r2 : 2.0f;
        best = std::min(best, ratio);
    }
    return best * 100.0f;
}

void RouteTrackerMgr::CullTraffic() {
    const bool anyFocus = CountOccupied() > 0;
    // With a focus present the active movers are counted afresh, so a count that has drifted is
    // put right here.
    if (anyFocus) m_ActiveCount = 0;
    for (int32_t i = 0; i < m_PoolCount; ++i) {
        Mover* v = m_Pool[static_cast<size_t>(i)];
        if (v == nullptr || !v->IsEnabled()) continue;
        if (!anyFocus) {
            // With nothing to follow, only movers marked spawnable are taken off the road.
            if (v->m_Spawnable) ReturnToPool(v);
        } else if (GetKeepRatio(v) < 100.0f) {
            ++m_ActiveCount;
        } else {
            ReturnToPool(v);
        }
    }
    if (!anyFocus) m_ActiveCount = 0;
}

void RouteTrackerMgr::Clear() {
    m_ActiveCount = 0;
    for (int32_t i = 0; i < m_PoolCount; ++i) {
        Mover* v = m_Pool[static_cast<size_t>(i)];
        if (v && v->IsEnabled() && v->m_Spawnable) ReturnToPool(v);
    }
}

// Takes movers off the road until `count` more fit under the limit, those out of range first and
// then the farthest in relation to their keep radius.
void RouteTrackerMgr::MakeRoom(int32_t count) {
    // With 18 active, 20 allowed and 5 wanted, 3 must go. If more room is asked for than the limit
    // allows, the excess passes the active count and everything spawnable is cleared.
    int32_t excess = m_ActiveCount - m_MaxActive + count;
    if (excess > m_ActiveCount) {
        Clear();
        return;
    }
    if (excess < 1) return;
    // GetKeepRatio needs a current behind factor.
    PrepareFocus();
    float ratios[RANKED];
    Mover* ranked[RANKED] = {};
    // No ratio of a mover is negative, so -1 marks an empty place that gives way to the first
    // comers.
    std::fill(ratios, ratios + RANKED, -1.0f);
    for (int32_t i = 0; i < m_PoolCount && excess > 0; ++i) {
        Mover* v = m_Pool[static_cast<size_t>(i)];
        if (v == nullptr || !v->IsEnabled() || !v->m_Spawnable) continue;
        const float r = GetKeepRatio(v);
        if (r >= 100.0f) {
            ReturnToPool(v);
            --excess;
            --m_ActiveCount;
            continue;
        }
        if (!(r > ratios[RANKED - 2])) continue;
        ratios[RANKED - 1] = ratios[RANKED - 2];
        ranked[RANKED - 1] = ranked[RANKED - 2];
        int32_t at = RANKED - 2;
        // Moves smaller ratios down to keep the list in falling order: 70 arriving at 90, 60 makes
        // 90, 70, 60.
        while (at > 0 && ratios[at - 1] < r) {
            ratios[at] = ratios[at - 1];
            ranked[at] = ranked[at - 1];
            --at;
        }
        ratios[at] = r;
        ranked[at] = v;
    }
    // At most RANKED movers go here, so a larger excess may remain.
    for (int32_t k = 0; k < RANKED && excess > 0; ++k) {
        if (ranked[k] == nullptr) continue;
        ReturnToPool(ranked[k]);
        --excess;
        --m_ActiveCount;
    }
}

// Fills the road at once by trying a spawn at each of several growing radii, the last being the
// normal spawn distance. With distance 200, count 4 and a negative spacing, the radii are 50, 100,
// 150 and 200. A failed try isn't repeated, so fewer movers may appear.
void RouteTrackerMgr::SeedTraffic(int32_t count, float spacing) {
    if (count < 1 || count > m_MaxActive) count = m_MaxActive - 1;
    if (count > m_PoolCount) count = m_PoolCount;
    if (count < 1) return;
    if (spacing < 0.0f) spacing = m_SpawnDistance / static_cast<float>(count);
    const float saved = m_SpawnDistance;
    m_SpawnDistance -= static_cast<float>(count) * spacing;
    for (int32_t i = 0; i < count; ++i) {
        m_SpawnDistance += spacing;
        // FindSpawnPoint copies m_SpawnDistanceSq into the working value, so setting the working
        // value alone would have no effect.
        m_SpawnDistanceSq = m_WorkingSpawnDistanceSq = m_SpawnDistance * m_SpawnDistance;
        // Draws the side afresh for each mover, so they can appear both ahead of and behind the
        // focus.
        PrepareFocus();
        TrySpawn(false, nullptr);
    }
    // Puts both the distance and its square back, or later spawns would use the last radius tried.
    m_SpawnDistance = saved;
    m_SpawnDistanceSq = saved * saved;
}
