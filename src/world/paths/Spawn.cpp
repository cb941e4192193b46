/*
 * Keeps traffic moving around up to FOCI followed objects, using a world's spawnable vehicles as
 * the pool. Each Update copies the followed objects into g_Entries, moves the turn to the next
 * focus and runs Pass for it. Pass waits for an interval, counts the focus's world, disables
 * vehicles that are too far off and picks a resting one. Walk then follows the roads out from the
 * focus and leaves its result in g_State (candidate, entry, spawnAt, candidateDirection), from
 * which Pass works out heading and lane before placing the vehicle. Everything shares that one
 * state, so Init has to run before the first Update.
 */
#include "world/paths/Spawn.h"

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

namespace {

Spawn::State g_State;
SpawnFocus g_Entries[Spawn::FOCI];

Vec3 SpawnFlat(const Vec3& v) { return Vec3{v.x, 0.0f, v.z}; }

// Filters the exits at a junction. Refusing the current path keeps a walk from turning straight
// back the way it came.
bool Usable(const LandPath* path, const LandPath* current) {
    return path && path != current && path->IsEnabled() && !path->m_Closed && path->IsOpen();
}

} // namespace

// ---- Focus entries -------------------------------------------------------------------------

void SpawnFocus::MeasureSpeed(const Vec3& position) {
    // Must run before the caller overwrites m_LastPosition and m_LastTime, since both are the
    // previous sample. Moving 2 units in 50 ms gives 40 units per second. The time test avoids a
    // division by zero and an unsigned difference that wraps.
    const float moved = (position - m_LastPosition).Length();
    m_Speed = moved > 0.0f && g_GameTimeMs > m_LastTime
                  ? moved / (static_cast<float>(g_GameTimeMs - m_LastTime) * 0.001f)
                  : 0.0f;
}

void SpawnFocus::TrackVehicle(Mover* vehicle) {
    if (vehicle == nullptr) return;
    SetMatrix(vehicle->GetMatrix());
    m_Path = nullptr;
    // Copies a cursor into the entry. It serves both the vehicle's current cursor and, when that
    // gives no path, the first path cursor that has one.
    auto take = [this](const PathCursor& c) {
        m_Path = c.m_Path;
        m_Position = c.m_Position;
        m_OffsetCopy = c.m_Position.offset;
        m_FollowerValue = c.m_FollowerValue;
        m_Point = c.m_Point;
        m_SecondIndex = c.m_SecondIndex;
        m_Direction = c.m_Direction;
    };
    if (const PathCursor* current = vehicle->GetCurrentPathCursor()) take(*current);
    int32_t ahead = 0;
    for (LandPath*& p : m_PathsAhead) p = nullptr;
    // Runs after the current cursor was taken, so m_Path is normally set and the other cursors'
    // paths fill m_PathsAhead. They are compared with m_Path only, so the same path can appear
    // twice in the list. Pass reads a filled first element as a sign that the focus is about to
    // leave its road.
    for (int32_t k = 0; k < Mover::PATH_CURSORS; ++k) {
        const PathCursor* c = vehicle->GetPathCursor(k);
        if (c == nullptr || c->m_Path == nullptr) continue;
        if (m_Path == nullptr) {
            take(*c);
        } else if (c->m_Path != m_Path && ahead < PATHS_AHEAD) {
            m_PathsAhead[ahead++] = c->m_Path;
        }
    }
    m_Speed = vehicle->m_Speed;
    m_World = vehicle->m_World;
    m_SpawnOverride = vehicle->m_SpawnDistanceSqOverride;
    m_KeepOverride = vehicle->m_KeepDistanceSqOverride;
}

// A placed object has no road cursor, so its road is the nearest one found from its position, its
// direction is taken as +1 and it has no paths ahead.
void SpawnFocus::TrackObject(PositionedObject* object) {
    if (object == nullptr) return;
    SetMatrix(object->GetMatrix());
    const Vec3 position = object->GetPosition();
    MeasureSpeed(position);
    m_World = Land::GetWorld();
    m_SpawnOverride = m_KeepOverride = -1.0f;
    m_LastPosition = position;
    m_LastTime = g_GameTimeMs;
    int16_t segment = -1;
    float distance = 0.0f;
    m_Path = Land::FindNearestPath(position, &segment, &distance, -1, 0, -1, true);
    m_Point = segment;
    m_SecondIndex = 0;
    m_Direction = 1;
    for (LandPath*& p : m_PathsAhead) p = nullptr;
}

// Speed is measured from how far the other entry moved between calls, not copied from its m_Speed.
// The road record is copied too, which saves the nearest-road search TrackObject would do. At most
// three paths ahead are carried over.
void SpawnFocus::CopyFrom(const SpawnFocus& other) {
    MeasureSpeed(other.GetPosition());
    m_LastPosition = other.GetPosition();
    m_LastTime = g_GameTimeMs;
    m_SpawnOverride = other.m_SpawnOverride;
    m_KeepOverride = other.m_KeepOverride;
    SetMatrix(other.GetMatrix());
    m_Path = other.m_Path;
    m_Position = other.m_Position;
    m_FollowerValue = other.m_FollowerValue;
    m_Point = other.m_Point;
    m_Direction = other.m_Direction;
    for (int32_t i = 0; i < PATHS_AHEAD; ++i) m_PathsAhead[i] = i < 3 ? other.m_PathsAhead[i] : nullptr;
    m_SecondIndex = 0;
    m_World = other.m_World;
}

// ---- The spawner ----------------------------------------------------------------------------------

Spawn::State& Spawn::GetState() { return g_State; }

// An index outside the slots gives the nearest valid entry, so the reference is always to a real
// one.
SpawnFocus& Spawn::GetFocusEntry(int32_t i) { return g_Entries[std::clamp(i, 0, FOCI - 1)]; }

// The order matters: the visiting order is freed before State{} overwrites the only pointer to it,
// and the ramp steps are derived from the two distances set just before.
void Spawn::Init() {
    FreeVisitingOrder();
    g_State = State{};
    SetSpawnDistance(140.0f);
    SetKeepDistance(100.0f);
    RecomputeRampSteps();
    ResetVisitingOrder();
    ClearFocusObjects();
    for (SpawnFocus& e : g_Entries) e.Reset();
}

void Spawn::Release() { FreeVisitingOrder(); }

void Spawn::ClearFocusObjects() {
    for (Object*& o : g_State.focusObjects) o = nullptr;
    g_State.focusCount = 0;
}

// Clearing the pointer lets Init, ResetVisitingOrder and Release call this in any sequence without
// deleting the list twice.
void Spawn::FreeVisitingOrder() {
    delete g_State.visitingOrder;
    g_State.visitingOrder = nullptr;
}

void Spawn::ResetVisitingOrder() {
    FreeVisitingOrder();
    g_State.visitingOrder = ShuffleList::Create(World::MAX_MOVERS);
}

// Works in squares so that distance tests need no root. For 140 the outer square is 19600 and the
// inner one 125 x 125 = 15625. The inner radius is the one a new vehicle must keep from the other
// foci.
void Spawn::SetSpawnDistance(float d) {
    g_State.spawnDistance = d;
    g_State.spawnSq = d * d;
    g_State.innerSpawnSq = (d - 15.0f) * (d - 15.0f);
    g_State.middleSpawnSq = (g_State.innerSpawnSq + g_State.spawnSq) * 0.5f;
}

void Spawn::SetKeepDistance(float d) {
    g_State.keepDistance = d;
    g_State.keepSq = d * d;
    g_State.innerKeepSq = (d - 25.0f) * (d - 25.0f);
    g_State.middleKeepSq = (g_State.innerKeepSq + g_State.keepSq) * 0.75f;
}

// 5000 gives a longest wait of 5000 ms and a shortest of 3000 ms.
void Spawn::SetMaxInterval(int32_t ms) {
    g_State.maxInterval = std::max(ms, 3000);
    g_State.minInterval = ms - 2000;
}

// Depends on both distances, so call it again after changing either. The counter starts at 1,
// which means a rampSteps of 0 or 1 gives no ramp at all; the lower bound of 1 also keeps the
// division valid.
void Spawn::RecomputeRampSteps() {
    g_State.rampCounter = 1;
    const float steps = static_cast<float>(std::max(g_State.rampSteps, 1));
    g_State.spawnRamp = g_State.spawnDistance / steps;
    g_State.keepRamp = g_State.keepDistance / steps;
}

// Setting the object a slot already holds does nothing. Otherwise the old object leaves the count
// first and the new one joins it only after an entry was filled from it. The entry is filled at
// once, so it can be read before the next Update.
void Spawn::SetFocus(Object* object, int32_t slot) {
    if (slot < 0 || slot >= FOCI || g_State.focusObjects[slot] == object) return;
    if (g_State.focusObjects[slot]) g_State.focusCount = std::max(g_State.focusCount - 1, 0);
    g_State.focusObjects[slot] = object;
    SpawnFocus& e = g_Entries[slot];
    if (Mover* mover = ObjectCast<Mover>(object)) {
        e.TrackVehicle(mover);
    } else if (const SpawnFocus* other = ObjectCast<SpawnFocus>(object)) {
        e.CopyFrom(*other);
    } else if (PositionedObject* placed = ObjectCast<PositionedObject>(object)) {
        e.TrackObject(placed);
    } else {
        return;
    }
    ++g_State.focusCount;
}

// Acts on the current focus's world and does nothing, counters included, while that entry has
// none. Spawnable vehicles all end up counted as resting; the two counts of other vehicles stay 0
// until the next survey in Pass.
void Spawn::ClearWorldTraffic() {
    World* world = g_Entries[std::clamp(g_State.currentFocus, 0, FOCI - 1)].m_World;
    if (world == nullptr) return;
    g_State.active = g_State.resting = g_State.other = g_State.otherDisabled = 0;
    for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
        Mover* m = world->GetMover(s);
        if (m == nullptr || !m->IsVehicle() || !m->m_Spawnable) continue;
        if (m->IsEnabled()) {
            m->Disable();
            m->ResetDamage();
        }
        ++g_State.resting;
    }
}

void Spawn::RefreshFoci() {
    for (int32_t i = 0; i < FOCI; ++i) {
        Object* o = g_State.focusObjects[i];
        if (o == nullptr) continue;
        if (Mover* mover = ObjectCast<Mover>(o)) {
            // A vehicle whose drive state is 0 loses its slot here, and its entry keeps the last
            // values it was given.
            if (mover->GetDriveState() == 0) {
                g_State.focusObjects[i] = nullptr;
                g_State.focusCount = std::max(g_State.focusCount - 1, 0);
            } else {
                g_Entries[i].TrackVehicle(mover);
            }
        } else if (const SpawnFocus* other = ObjectCast<SpawnFocus>(o)) {
            g_Entries[i].CopyFrom(*other);
        } else if (PositionedObject* placed = ObjectCast<PositionedObject>(o)) {
            g_Entries[i].TrackObject(placed);
        }
    }
    // With three foci the turn goes 0, 1, 2, 0. It advances on every Update, even when Pass then
    // returns early, so each focus gets one step in three.
    g_State.currentFocus = g_State.focusCount > 0 ? (g_State.currentFocus + 1) % g_State.focusCount : 0;
}

void Spawn::Update() {
    RefreshFoci();
    State& s = g_State;
    // Grows the radii from small to full after set-up. With a distance of 140 and 10 steps the
    // spawn radius is 14, 28 and so on up to 126, and the step that brings the counter to 10 sets
    // the full distances. The ramp writes only the squares; spawnDistance and keepDistance hold
    // the full values throughout.
    if (s.rampCounter < s.rampSteps) {
        s.candidate = nullptr;
        const float c = static_cast<float>(s.rampCounter++);
        const float keep = s.keepRamp * c, spawn = s.spawnRamp * c;
        s.keepSq = keep * keep;
        s.innerKeepSq = (keep - 25.0f) * (keep - 25.0f);
        s.middleKeepSq = (s.innerKeepSq + s.keepSq) * 0.75f;
        s.spawnSq = spawn * spawn;
        s.innerSpawnSq = (spawn - 15.0f) * (spawn - 15.0f);
        s.middleSpawnSq = (s.innerSpawnSq + s.spawnSq) * 0.5f;
        if (s.rampCounter >= s.rampSteps) {
            SetKeepDistance(s.keepDistance);
            SetSpawnDistance(s.spawnDistance);
        }
    }
    SpawnFocus& e = g_Entries[std::clamp(s.currentFocus, 0, FOCI - 1)];
    if (g_GamePaused || !s.enabled || s.focusObjects[s.currentFocus] == nullptr || e.m_Path == nullptr) return;
    // Set around the call, not inside Pass, because Pass returns from many places.
    // IsClearOfOtherFoci tests nothing while the flag is 0.
    s.inPass = 1;
    Pass(e);
    s.inPass = 0;
}

// Scales both caps by the road's density in percent. With an activeCap of 20 and a density of 50,
// the road refuses once 10 are active; a density of 0 always refuses. An override skips the test
// here because Pass has already applied its own limits for it.
bool Spawn::PassesDensity(const LandPath* path) {
    const State& s = g_State;
    if (s.densityOverride >= 0) return true;
    const float share = static_cast<float>(path->m_Density) * 0.01f;
    return !(static_cast<float>(s.active) >= static_cast<float>(s.activeCap) * share ||
             static_cast<float>(s.other + s.active) >= static_cast<float>(s.worldCap) * share);
}

// Works in stages: side to search and interval, survey and cull, choice of vehicle, walk, heading
// and lane, placement. Until the interval has passed it stops after the first stage, so the counts
// it starts from are those of the last survey.
void Spawn::Pass(SpawnFocus& e) {
    State& s = g_State;
    LandPath* road = e.m_Path;
    const float limit = static_cast<float>(road->m_SpeedLimit);
    int32_t h = e.m_Direction >= 0 ? 1 : -1;
    float behind = 1.0f;
    // The number of vehicles that could be active under both caps. It can fall to 0 or below when
    // other vehicles fill the world cap, and then the longest interval applies and nothing is
    // divided by it.
    int32_t n = std::min(s.active + s.resting, s.activeCap);
    if (s.other + n > s.worldCap) n = s.worldCap - s.other;
    // The interval: the time for the focus to cover the spawn radius ahead and behind,
    // shared among the vehicles.
    int32_t interval = s.maxInterval;
    if (n >= 1) {
        const float over = e.m_Speed - limit;
        if (over >= 5.0f) {
            // A focus well above the limit leaves traffic behind quickly, so the squared radius
            // behind it shrinks: 10 over gives 0.8, and from 45 over it stays at 0.1.
            behind = std::max(1.0f - 0.02f * over, 0.1f);
        } else {
            // The chance in percent of searching the way the focus is heading: 67 at a standstill,
            // rising to 100 at 5 above the limit. The slower the focus, the more often the search
            // goes behind it.
            const float p = limit + 5.0f > 0.0f ? e.m_Speed / (limit + 5.0f) * 33.0f + 67.0f : 100.0f;
            if (RandNum::RandPercent() > p) h = -h;
            if (over < -5.0f && road->m_OneWay) h = -1;
        }
        float speed = e.m_Speed;
        // On a one-way road what counts is the speed relative to its traffic. A focus at 10 under
        // a limit of 20 closes at 30 when h is -1. When h is +1 the result is negative, and the
        // floor of 1 below keeps the division valid.
        if (road->m_OneWay) speed -= limit * static_cast<float>(h);
        speed = std::max(speed, 1.0f);
        // With a radius of 140 both ways, 10 vehicles and a speed of 20, this is 200 + 1000 x 280
        // / 10 / 20 = 1600 ms.
        const float ms =
            200.0f + 1000.0f * (std::sqrt(s.spawnSq * behind) + std::sqrt(s.spawnSq)) / static_cast<float>(n) / speed;
        interval = ms > static_cast<float>(s.maxInterval) || ms < 0.0f ? s.maxInterval : static_cast<int32_t>(ms);
        if (interval < s.minInterval) interval = s.minInterval;
    }
    // The timer goes back to 0 only when a vehicle is placed, so a failed attempt is repeated on
    // the next pass instead of waiting a whole interval. While the ramp runs the wait is skipped.
    s.spawnTimer += g_StepTimeMs;
    if (static_cast<int64_t>(s.spawnTimer) < interval && s.rampCounter >= s.rampSteps) return;

    // The survey of the focus's world.
    s.active = s.resting = s.other = s.otherDisabled = 0;
    Mover* chosen = nullptr;
    const Vec3 at = e.GetPosition();
    const Matrix4& m = e.GetMatrix();
    const Vec3 forward{m.m[8], m.m[9], m.m[10]};
    for (int32_t k = 0; e.m_World && k < World::MAX_MOVERS; ++k) {
        const int32_t slot = s.visitingOrder ? static_cast<int32_t>(s.visitingOrder->Next()) : k;
        Mover* v = e.m_World->GetMover(slot);
        if (v == nullptr || !v->IsVehicle()) continue;
        if (!v->m_Spawnable) {
            if (v->IsEnabled() && v->m_Body) {
                ++s.other;
            } else {
                ++s.otherDisabled;
            }
        } else if (v->IsEnabled()) {
            float r2 = v->m_KeepScale * v->m_KeepScale * s.spawnSq;
            const Vec3 offset = v->GetPosition() - at;
            // Only a vehicle with the plain scale of 1 gets the reduced radius behind the focus.
            // With 140 and a factor of 0.8 it is dropped beyond about 125 units there.
            if (v->m_KeepScale == 1.0f && offset.Dot(forward) < 0.0f) r2 *= behind;
            // Distance alone is not enough: the vehicle must be outside the radius of the other
            // foci too, or it would vanish in front of one of them. A drive state of 0 disables it
            // wherever it is. A vehicle disabled here counts as resting but can't be chosen until
            // a later survey.
            if ((offset.LengthSquared() > r2 && IsClearOfOtherFoci(v->GetPosition(), false)) || v->GetDriveState() == 0) {
                v->Disable();
                ++s.resting;
            } else {
                ++s.active;
            }
        } else {
            ++s.resting;
            if (!v->m_SpawnReady) continue;
            // Higher priority always wins. Among equals a later vehicle takes over with a chance
            // of one in the resting count so far, for example one in four for the fourth. That
            // count was raised just above, so Rand never gets 0.
            if (chosen == nullptr || v->m_Priority > chosen->m_Priority ||
                (v->m_Priority == chosen->m_Priority && RandNum::Rand(s.resting) == 0)) {
                chosen = v;
            }
        }
    }
    const int32_t savedOverride = s.densityOverride;
    // PassesDensity reads the override from the shared state during the walk, so the vehicle's own
    // value is put there. An override already set takes precedence.
    if (chosen && chosen->m_DensityOverride >= 0 && s.densityOverride < 0) s.densityOverride = chosen->m_DensityOverride;
    const int32_t others = s.other + s.active;
    const auto restore = [&]() { s.densityOverride = savedOverride; };
    // An override replaces both caps with fixed limits scaled by its percentage: at 50, placement
    // stops at 5 active and other vehicles together.
    if (s.densityOverride >= 0) {
        const float share = static_cast<float>(s.densityOverride) * 0.01f;
        if (static_cast<float>(s.active) >= 25.0f * share || static_cast<float>(others) >= 10.0f * share) return restore();
    } else if (s.active >= s.activeCap || others >= s.worldCap) {
        return restore();
    }
    // A negative m_SpawnDensity skips the draw; otherwise it is a percentage, so 30 lets about 30
    // attempts in 100 go on.
    if (chosen == nullptr || (chosen->m_SpawnDensity > -0.01f && RandNum::RandPercent() > chosen->m_SpawnDensity)) {
        return restore();
    }
    bool keepOverride = false;
    if (chosen->IsOneDirection()) {
        h = -1;
        s.densityOverride = 100;
        keepOverride = true;
    }
    const auto end = [&]() {
        if (!keepOverride) restore();
    };

    // Whether the focus's road runs straight ahead (then points off that line count as
    // reached).
    s.straight = 1;
    const PathGeometry* g = road->GetGeometry();
    const int32_t points = g ? g->GetPointCount() : 0;
    const int32_t two = road->OffsetPointIndex(e.m_Point, 2 * (e.m_Direction >= 0 ? 1 : -1));
    // The heading is not set in this case. That holds because the walk uses its distance from the
    // heading's line only while straight is 1.
    if (!road->IsEnabled() || points < 2) {
        s.straight = 0;
    } else if (two >= 0 && e.m_Point >= 0 && e.m_Point < points) {
        // The line runs from the focus's road point to the point two further on in its direction,
        // flattened so that slopes don't tilt it.
        s.heading = SpawnFlat(g->centre[static_cast<size_t>(two)] - g->centre[static_cast<size_t>(e.m_Point)]).Normalised();
    } else {
        s.heading = forward.Normalised();
    }
    if (e.m_PathsAhead[0]) s.straight = 0;
    s.innerSq = e.m_SpawnOverride > 0.0f ? e.m_SpawnOverride : s.innerSpawnSq;
    s.outerSq = e.m_KeepOverride > 0.0f ? e.m_KeepOverride : s.spawnSq;
    s.entryFocus = &e;
    const PathPosition here{0.0f, at.y, e.m_Position.distance};
    // The opposite side is tried only when the first finds nothing. Candidate fields can be left
    // over from a failed walk, so they count only after one returns true.
    if (!Walk(road, here, h) && !Walk(road, here, -h)) return end();

    LandPath* path = s.candidate;
    const bool hasLanes = path->m_LanesAgainst[0] >= 0 || path->m_LanesAlong[0] >= 0;
    if (!hasLanes && !chosen->m_AnyPath) return end();
    // +1 drives on in the walk's direction, away from the focus, and -1 back towards it; the draw
    // gives -1 73 times in 100. Each rule below replaces the one before. On a one-way road v
    // equals the walk's direction, so the product is always +1, the way of increasing distance.
    int32_t v = RandNum::Rand(100) >= 73 ? 1 : -1;
    if (limit > e.m_Speed) v = -1;
    if (path->m_OneWay) v = s.candidateDirection;
    if (chosen->m_HeadingPreference != 0) v = chosen->m_HeadingPreference;
    int16_t direction = static_cast<int16_t>(s.candidateDirection * v);
    // Has to come before the lane choice, because it may change the direction that selects the
    // lanes.
    if (path->IsMajorLink() && !SpawnWalk::AdjustForLoops(path, &direction, 0, nullptr)) return end();

    // The lane and its offset at the spawn point.
    const int8_t* range = direction < 0 ? (path->m_LanesAgainst[0] >= 0 ? path->m_LanesAgainst : path->m_LanesAlong)
                                        : (path->m_LanesAlong[0] >= 0 ? path->m_LanesAlong : path->m_LanesAgainst);
    const int32_t lane = range[0] >= 0 ? RandNum::RandRange(range[0], range[1] + 1) : -1;
    int32_t segment = 0;
    const float t = path->GetSegmentFraction(s.spawnAt.distance, &segment);
    const PathGeometry* pg = path->GetGeometry();
    const int32_t pn = pg ? pg->GetPointCount() : 0;
    float offset = 0.0f;
    if (pg && segment >= 0 && segment < pn) {
        const size_t i = static_cast<size_t>(segment), j = std::min(i + 1, static_cast<size_t>(pn - 1));
        if (lane < 0 || static_cast<size_t>(lane) >= pg->lanes.size()) {
            // Without a lane the vehicle goes a quarter or three quarters of the way across the
            // road: with edges at -8 and 8 that is -4 or 4.
            const float a = pg->negativeOffsets[i], b = pg->positiveOffsets[i];
            offset = a + (b - a) * (v > 0 ? 0.75f : 0.25f);
        } else {
            const std::vector<float>& o = pg->lanes[static_cast<size_t>(lane)].offsets;
            // Blends the lane offset between two road points: 3 and 5 at a fraction of 0.5 give 4.
            // At the last point j equals i, which keeps the index inside the list.
            offset = t <= 0.01f ? o[i] : o[i] + (o[j] - o[i]) * t;
        }
    }
    const PathPosition place{offset, s.spawnAt.height, s.spawnAt.distance};
    if (chosen->FindOverlappingVehicle(path->PathToWorld(place), 3.0f)) return end();
    chosen->Spawn(path, place, direction, lane);
    s.spawnTimer = 0;
    end();
}

bool Spawn::Walk(LandPath* path, const PathPosition& position, int32_t direction) {
    if (path == nullptr || !path->IsEnabled() || path->m_Closed) return false;
    return FindSpawnPathRecursive(path, 0.0f, position.height, position.distance, direction >= 0 ? 1 : -1, 0.0f);
}

// Steps along one path until a point reaches the spawn radius or leaves the straight line, and at
// the path's end calls itself for a joined path with the distance walked so far. The limit on
// paths is needed beside the distance limit, as paths of no length add nothing to walked.
bool Spawn::FindSpawnPathRecursive(LandPath* path, float offset, float height, float start, int32_t direction,
                                   float walked, int32_t pathsWalked) {
    State& s = g_State;
    SpawnFocus* e = s.entryFocus;
    if (e == nullptr || path == nullptr || walked >= WALK_LIMIT || pathsWalked >= MAX_WALKED_PATHS) return false;
    const Vec3 focus = e->GetPosition();
    const float dir = direction >= 0 ? 1.0f : -1.0f;
    const Ray ray{focus, s.heading};
    // Stores where this path was entered and where the walk stands. RefineSpawnPoint searches
    // between the two, so both must lie on the same path.
    auto store = [&](float d) {
        s.candidate = path;
        s.entry = PathPosition{offset, height, start};
        s.spawnAt = PathPosition{offset, height, d};
        s.candidateDirection = static_cast<int16_t>(dir);
    };
    float d = start;
    for (;;) {
        d += dir * WALK_STEP;
        bool end = false;
        if (d <= 0.0f || d >= path->m_Length) {
            d = std::clamp(d, 0.0f, path->m_Length);
            end = true;
        }
        const float walkedNow = std::fabs(d - start) + walked;
        const Vec3 w = path->PathToWorld(PathPosition{offset, height, d});
        if ((w - focus).LengthSquared() >= s.spawnSq) {
            store(d);
            return PassesDensity(path) && RefineSpawnPoint(s.spawnSq);
        }
        if (s.straight && ray.DistanceToPoint(w) > STRAIGHT_WIDTH) {
            store(d);
            if (!PassesDensity(path)) return false;
            // Back towards the focus along the centre line while it stays near the ray
            // and comes nearer to it.
            const PathGeometry* g = path->GetGeometry();
            const int32_t n = g ? g->GetPointCount() : 0;
            int32_t i = path->FindSegmentAtDistance(d, 1);
            float last = 1e30f;
            Vec3 lastPoint = w;
            // Opposite to the walk's direction, so the loop goes back towards the focus. Without
            // geometry n is 0 and g is never read.
            const int32_t step = dir < 0.0f ? 1 : -1;
            for (; i >= 0 && i < n; i += step) {
                const float r = ray.DistanceToPoint(g->centre[static_cast<size_t>(i)]);
                if (r > STRAIGHT_WIDTH || r >= last) break;
                last = r;
                lastPoint = g->centre[static_cast<size_t>(i)];
            }
            // Just inside the last point kept: at 90 units from the focus it is 8100 - 1 = 8099.
            // The cap keeps the result from exceeding the focus's outer radius.
            const float q = (lastPoint - focus).LengthSquared() - 1.0f;
            return RefineSpawnPoint(q < s.outerSq ? q : s.outerSq);
        }
        if (end) break;
        if (walkedNow >= WALK_LIMIT) return false;
    }
    const float walkedNow = std::fabs(d - start) + walked;
    const ActionPoint* ap = path->GetNextActionPoint(direction);
    if (ap == nullptr || ap->m_JoinedCount < 1) return false;
    int16_t nextDirection = static_cast<int16_t>(direction);
    LandPath* next = nullptr;
    const float limit = e->m_Path ? static_cast<float>(e->m_Path->m_SpeedLimit) : 0.0f;
    if (SpawnWalk::ShouldFollowTurn(ap, e->m_Speed, limit)) {
        const LandPath* candidate = path;
        // Each try goes on from the exit the last one gave, so an unusable exit leads to the next.
        // The number of tries is bounded by the joined paths.
        for (int32_t i = 0; i < ap->m_JoinedCount - 1 && next == nullptr; ++i) {
            candidate = ap->ChooseExitPath(candidate, -1, &nextDirection, 0, nullptr, false, true);
            if (candidate == nullptr) return false;
            if (Usable(candidate, path)) next = const_cast<LandPath*>(candidate);
        }
    } else {
        const int32_t n = ap->m_JoinedCount;
        const int32_t step = RandNum::RandUnit() >= 0.5f ? 1 : -1;
        int32_t slot = RandNum::Rand(n);
        // Starts at a random slot and goes round either way, so no exit is favoured by its place
        // in the list. The double remainder wraps negatives: from slot 0 of 4, a step of -1 gives
        // 3.
        for (int32_t k = 0; k < n && next == nullptr; ++k, slot = ((slot + step) % n + n) % n) {
            int16_t sign = 0;
            LandPath* joined = ap->GetJoinedPath(slot, &sign);
            if (Usable(joined, path)) {
                next = joined;
                nextDirection = sign;
            }
        }
    }
    if (next == nullptr) return false;
    // A path taken backwards is entered at its far end, one taken forwards at 0.
    return FindSpawnPathRecursive(next, offset, height, nextDirection < 1 ? next->m_Length : 0.0f, nextDirection,
                                  walkedNow, pathsWalked + 1);
}

bool Spawn::RefineSpawnPoint(float radiusSq) {
    State& s = g_State;
    if (s.candidate == nullptr || s.entryFocus == nullptr) return false;
    const Vec3 focus = s.entryFocus->GetPosition();
    // The search needs one end inside the radius and one outside. A path entered at or beyond the
    // radius has no such crossing, so it is refused.
    if ((s.candidate->PathToWorld(s.entry) - focus).LengthSquared() >= radiusSq) return false;
    const float mid = SpawnWalk::BisectOntoRadius(s.candidate, s.entry.distance, s.spawnAt.distance, focus, radiusSq);
    // The result lies on the centre line; Pass adds the lane's offset later.
    s.spawnAt = PathPosition{0.0f, 0.0f, mid};
    s.spawnPoint = s.candidate->PathToWorld(s.spawnAt);
    return IsClearOfOtherFoci(s.spawnPoint, true);
}

// Placing uses the inner radius and culling the outer one. With 140, a vehicle may be placed 130
// units from another focus, and that focus then protects it from the distance cull. An override
// above 0 replaces the shared radius and is already squared.
bool Spawn::IsClearOfOtherFoci(const Vec3& point, bool inner) {
    const State& s = g_State;
    if (!s.inPass) return true;
    for (int32_t i = 0; i < s.focusCount && i < FOCI; ++i) {
        if (i == s.currentFocus) continue;
        const SpawnFocus& other = g_Entries[i];
        float r2 = inner ? (other.m_SpawnOverride > 0.0f ? other.m_SpawnOverride : s.innerSpawnSq)
                         : (other.m_KeepOverride > 0.0f ? other.m_KeepOverride : s.spawnSq);
        if ((point - other.GetPosition()).LengthSquared() < r2) return false;
    }
    return true;
}
