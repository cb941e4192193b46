// The race route helpers: the registry and search budget, the free spans, the cuts made
// by vehicles ahead, the depth-first gap search and the plan put onto the gates.

#include "actors/ai/AIRaceRouteHelper.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIBrainHighLevel.h"
#include "actors/ai/AIMath.h"
#include "core/DebugPrint.h"
#include "shell/GameClock.h"
#include "vehicle/VehicleMover.h"
#include "world/WorldStandIns.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"

#include <algorithm>
#include <cmath>

namespace {

// The half width is a hair over half the threshold, so a widened span measures 1.2525 and no
// longer counts as narrow.
constexpr float kNarrowSpan = 1.25f;
constexpr float kNarrowSpanHalfWidth = 0.62625f;

// freeList works as a stack: the entries from nodesInUse up to the end are the indices of the free
// nodes, the ones below are taken. Spans have no free list; they are handed out in order by the
// helper's own spanCount and given back together when that count returns to 0.
struct SharedPools {
    SearchNode nodes[AIRaceRouteHelper::NODES];
    uint8_t freeList[AIRaceRouteHelper::NODES] = {};
    int32_t nodesInUse = 0;
    FreeSpan spans[AIRaceRouteHelper::SPANS];
    FreeSpan* lists[AIRaceRouteHelper::GATES] = {};
};

SharedPools g_Pools;

// A full pool is worth one line a frame, not one a vehicle.
void LogFullPool(const char* what) {
    // One time stamp serves both pools, so in a frame where the span pool has been reported a full
    // node pool stays silent.
    static float lastLogged = -1e30f;
    if (lastLogged == g_GameTimeSeconds) return;
    lastLogged = g_GameTimeSeconds;
    DebugPrint("AIRaceRouteHelper: the %s pool is full\n", what);
}



float BoxMaxX(const VehicleMover* v) { return v->m_Ai.hasBox ? v->m_Ai.boxMax.x : kDefaultHalfWidth; }
float BoxMaxZ(const VehicleMover* v) { return v->m_Ai.hasBox ? v->m_Ai.boxMax.z : kDefaultHalfLength; }


float StyleValue(const VehicleMover* v) { return v->m_AiParams.Get(AIParams::DRIVING_STYLE_1); }

void SetMid(FreeSpan* s) { s->mid = (s->lo + s->hi) * 0.5f; }

} // namespace

// ---- Registry and budget ----------------------------------------------------------------------------

void AIRaceRouteHelper::ResetRegistry(int32_t searchLimit) { AIRouteRegistry::Reset(0, searchLimit); }
bool AIRaceRouteHelper::registerBrain(AIBrainHighLevel* brain) { return AIRouteRegistry::Register(brain); }
void AIRaceRouteHelper::unregisterBrain(AIBrainHighLevel* brain) { AIRouteRegistry::Unregister(brain); }

AIRaceRouteHelper::AIRaceRouteHelper(AIBrainHighLevel* owner) : AIVehicleRouteHelper(owner) {
    AIRaceRouteHelper::reset();
    if (brain) brain->inTraffic = 1;
    registerBrain(brain);
}

AIRaceRouteHelper::~AIRaceRouteHelper() { unregisterBrain(brain); }

// A helper goes ahead when fewer than `limit` others have either searched in this frame or waited
// longer than it has, which makes the turns go round. With a limit of 2, an own last search at
// 10.0 and others at 9.8, 9.9 and 10.1, two have waited longer, so this one is refused; after
// those two have searched in an earlier frame it gets its turn. A limit of 0 means no budget, and
// a helper that has yet to search is let through at once.
bool AIRaceRouteHelper::maySearch() const {
    const int32_t limit = AIRouteRegistry::SearchLimit();
    if (limit == 0 || lastSearchTime == NEVER) return true;
    int32_t count = 0;
    for (int32_t i = 0; i < AIRouteRegistry::Count(); ++i) {
        const AIBrainHighLevel* other = AIRouteRegistry::At(i);
        if (other == nullptr || other == brain || other->routeHelper == nullptr) continue;
        // Brains whose vehicle the player drives take no place in the queue.
        if (other->mover && other->mover->m_ControlMode == VehicleMover::CONTROL_PLAYER) continue;
        const auto* helper = dynamic_cast<const AIRaceRouteHelper*>(other->routeHelper);
        if (helper == nullptr) continue;
        const float t = helper->getLastSearchTime();
        // A helper still at NEVER has a lower time than one that has searched, so it counts as
        // waiting longer.
        if (t == g_GameTimeSeconds || t < lastSearchTime) ++count;
    }
    return count < limit;
}

void AIRaceRouteHelper::reset() {
    hasNearest = hadNearest = 0;
    leafWeight = 10.0f;
    narrowWeight = 0.45f;
    shiftWeight = 0.5f;
    targetWeight = 2.5f;
    blockedWeight = 120.0f;
    AIVehicleRouteHelper::reset();
    // These two are written after the base reset, so whatever that leaves in them is replaced by
    // the racing values.
    sideSlack = 1.25f;
    sideMargin = 1.0f;
    lastSearchTime = NEVER;
}

void AIRaceRouteHelper::setSearchParameters(float narrow, float shift, float target, float blocked) {
    narrowWeight = narrow;
    shiftWeight = shift;
    targetWeight = target;
    blockedWeight = blocked;
}

FreeSpan* AIRaceRouteHelper::spanList(int32_t position) {
    return position >= 0 && position < GATES ? g_Pools.lists[position] : nullptr;
}

int32_t AIRaceRouteHelper::nodesInUse() { return g_Pools.nodesInUse; }

// ---- Follow speeds and classes ------------------------------------------------------------------------

float AIRaceRouteHelper::followSpeed(const NearbyVehicle& r) {
    const VehicleMover* v = brain->mover;
    const Vec3 otherForward = MoverForward(r.vehicle);
    // Cosine of the angle between the two headings times the other's speed along its own nose. A
    // vehicle crossing at a right angle gives about 0 and an oncoming one a negative value;
    // followAhead lifts such results to 3.
    const float p = MoverForward(v).Dot(otherForward) * otherForward.Dot(r.vehicle->m_LinearVelocity);
    if (r.vehicle->m_ControlMode == VehicleMover::CONTROL_PLAYER) {
        // The share of the player's speed runs from 0.34 at style 0 to 0.595 at style 1. Behind a
        // player doing 20 on the same heading that is 6.8 to 11.9, against 17 behind another
        // vehicle.
        return p * (StyleValue(v) * 0.5f * 0.6f * 0.85f + 0.34f);
    }
    return p * 0.85f;
}

float AIGameRaceRouteHelper::followSpeed(const NearbyVehicle& r) {
    const VehicleMover* v = brain->mover;
    const Vec3 otherForward = MoverForward(r.vehicle);
    const float p = MoverForward(v).Dot(otherForward) * otherForward.Dot(r.vehicle->m_LinearVelocity);
    return r.vehicle->m_ControlMode == VehicleMover::CONTROL_PLAYER ? p * 0.36f : p * 0.72f;
}

// relSpeed is the other's speed less our own, so negative means we are catching up. The horizon is
// the longest tau that still matters: 1 by default, 3.75 for mode 8, and 3.75 to 4.5 for the
// player, longer the lower our style value; style 0.4 gives 4.2.
int32_t AIRaceRouteHelper::classifyAhead(const NearbyVehicle& r, float tau, float relSpeed, float relAccel) {
    const int32_t mode = r.vehicle->m_ControlMode;
    float horizon = 1.0f;
    if (mode == 8) {
        horizon = 3.75f;
    } else if (mode == VehicleMover::CONTROL_PLAYER) {
        horizon = (1.0f - StyleValue(brain->mover)) * 0.75f + 3.75f;
    }
    const float closing = tau * relAccel + relSpeed;
    // Not catching up now and not about to by the time tau has passed: nothing to plan for.
    if (closing >= 0.0f && relSpeed >= 0.0f) return 0;
    // Catching up very fast is judged before the horizon test, so such a vehicle is planned around
    // however large tau is.
    if (closing < -12.0f && relSpeed < -8.0f) return 1;
    if (tau > horizon) return 0;
    // Slow or standing vehicles are passed even in a bend. Behind faster ones the road ahead
    // decides: nearly straight means pass, bending means stay behind.
    if (std::fabs(r.velocity.z) < 5.0f) return 1;
    return brain->bendAhead(50.0f) < 0.3f ? 1 : 2;
}

// This version answers only 0 or 1, so in assessNearby nothing is followed without also being
// planned around.
int32_t AIGameRaceRouteHelper::classifyAhead(const NearbyVehicle& r, float tau, float relSpeed, float) {
    if (r.vehicle->m_ControlMode == 6 && tau > 2.0f && relSpeed > -12.0f) return 0;
    return 1;
}

// ---- Assessment ----------------------------------------------------------------------------------

void AIRaceRouteHelper::assessNearby() {
    // Works through the gathered records: drops those that do not matter, moves the rest to where
    // they will be met, and caps the gate speeds behind those right in front. A dropped record
    // only loses checkAhead, so sideStep may still react to it.
    const VehicleMover* v = brain->mover;
    const float ownRear = v->m_Ai.hasBox ? v->m_Ai.boxMin.z : -kDefaultHalfLength;
    for (int32_t i = 0; i < nearbyCount; ++i) {
        NearbyVehicle& r = nearby[i];
        Vec3 lo, hi;
        float speed = 0.0f;
        int32_t kind = 0;
        bool drop = false;
        float relSpeed = 0.0f;
        if (!ownSpan(r.path, r.direction, &lo, &hi, &speed)) {
            drop = true;
        } else {
            relSpeed = r.velocity.z - speed;
            // Distance along the road from our front to the other's rear; negative once the two
            // overlap lengthwise. A vehicle wholly behind our own rear is dropped by the last test
            // below.
            const float gap = r.footMin.z - hi.z;
            // Sideways ranges that meet within a margin of 1. A vehicle outside that range and
            // less than 5 ahead is left to the side check.
            const bool beside = r.footMax.x > lo.x - 1.0f && r.footMin.x < hi.x + 1.0f;
            if (gap > 150.0f || (!beside && gap < 5.0f) || gap <= ownRear) {
                drop = true;
            } else {
                r.overlapAhead = (r.footMin.x < hi.x && r.footMax.x > lo.x && gap < 50.0f) ? 1 : 0;
                bool conflict = false;
                const float t = closingTime(r, gap, relSpeed, lo.x, hi.x, &conflict);
                if (t < 0.0f) {
                    drop = true;
                } else {
                    // The closing time is scaled by distance: k rises from 0 at the bumper to 1 at
                    // a gap of 50 or more, and oncoming traffic adds 1. A gap of 25 with t = 4
                    // gives tau = 2, or 6 when the two drive towards each other.
                    float k = std::min(std::max(gap, 0.0f), 50.0f) * 0.02f;
                    if (speed * r.velocity.z < 0.0f) k += 1.0f;
                    const float tau = k * t;
                    kind = classifyAhead(r, tau, relSpeed, r.accel.z);
                    if (kind == 1) {
                        // The footprint is moved to where the other will be after tau, so that
                        // blockAhead cuts the gates where the two meet and not where it is now.
                        // The sideways range x stays as it was measured.
                        r.footMin.y += tau * r.velocity.y;
                        r.footMax.y += tau * r.velocity.y;
                        r.footMin.z += tau * r.velocity.z;
                        r.footMax.z += tau * r.velocity.z;
                        // footMin.z runs in the direction of travel, while the gate lookup wants
                        // the distance from the path's start, so it is mirrored for backward
                        // travel: 30 along a path of 200 becomes 170.
                        const float raw = r.direction > 0 ? r.footMin.z : r.path->m_Length - r.footMin.z;
                        r.gate = brain->gateAtDistance(r.path, raw);
                        if (conflict) brain->followBlocked = 1;
                    } else {
                        drop = true;
                    }
                }
            }
        }
        const BrainGate* before = brain->gateAt(r.gate - 1);
        const BrainGate* at = brain->gateAt(r.gate);
        // Cuts go into the record's gate and the one before it, so both must exist on enabled
        // paths within the 12 searched; otherwise the record is switched off for both checks.
        if (r.gate >= 0 && r.gate < GATES && before && at && PathEnabled(before->path) && PathEnabled(at->path)) {
            if (drop) r.checkAhead = 0;
            // Kind 2 has been dropped from planning above, yet still slows us down here.
            if (r.overlapAhead && (kind == 1 || kind == 2)) followAhead(r, relSpeed, kind == 1);
        } else {
            r.checkSide = r.checkAhead = 0;
        }
    }
}

void AIRaceRouteHelper::followAhead(const NearbyVehicle& r, float relSpeed, bool isPass) {
    const VehicleMover* v = brain->mover;
    const Vec3 d = MoverPosition(r.vehicle) - MoverPosition(v);
    // Bumper to bumper distance: the flat distance between centres less both half lengths.
    // Catching up at 10, a vehicle matters from a distance of 15; beyond 30 it never does.
    const float along = std::sqrt(d.x * d.x + d.z * d.z) - BoxMaxZ(v) - BoxMaxZ(r.vehicle);
    if (along > 30.0f || along > std::fabs(relSpeed) + 5.0f) return;
    const Vec3 right = MoverRight(v);
    const float across = std::fabs(d.x * right.x + d.z * right.z) - BoxMaxX(v) - BoxMaxX(r.vehicle);
    // With sideways room between the two bodies we would go by without touching, so no speed is
    // capped.
    if (across >= 0.0f) return;
    if (isPass) hasNearest = 1;
    const float s = std::max(followSpeed(r), 3.0f);
    // The cap covers the gates from the one before the current up to the one before the other
    // vehicle. It only lowers speeds, so with several vehicles ahead the slowest decides.
    for (int32_t p = brain->currentGate - 1; p <= r.gate - 1; ++p) {
        if (BrainGate* g = brain->gateAt(p)) g->speed = std::min(g->speed, s);
    }
}

// ---- Spans -----------------------------------------------------------------------------------------

FreeSpan* AIRaceRouteHelper::newSpan(float lo, float hi, uint8_t closedLo, uint8_t closedHi) {
    // When the pool is used up the caller gets null: buildFreeSpans then ends its lists at that
    // gate and blockSpan leaves the span it wanted to split as it was.
    if (spanCount >= SPANS) {
        LogFullPool("span");
        return nullptr;
    }
    FreeSpan* s = &g_Pools.spans[spanCount++];
    *s = FreeSpan{};
    s->lo = lo;
    s->hi = hi;
    s->closedLo = closedLo;
    s->closedHi = closedHi;
    SetMid(s);
    return s;
}

void AIRaceRouteHelper::buildFreeSpans() {
    // The heads are shared, so they must be cleared even when there is no current gate; they may
    // still point at spans laid for another helper.
    for (FreeSpan*& head : g_Pools.lists) head = nullptr;
    if (brain->currentGate < 0) return;
    for (int32_t p = 0; p < GATES; ++p) {
        const BrainGate* g = brain->gateAt(p);
        if (g == nullptr) break;
        float lo = g->windowLo, hi = g->windowHi;
        // A closed window still needs a span or the search would find nothing at that gate. The
        // passed gates, shut to one point by applyToGates, come through here: 2.0 to 2.0 becomes
        // 1.37375 to 2.62625.
        if (hi - lo < kNarrowSpan) {
            const float mid = (lo + hi) * 0.5f;
            lo = mid - kNarrowSpanHalfWidth;
            hi = mid + kNarrowSpanHalfWidth;
        }
        FreeSpan* s = newSpan(lo, hi, 0, 0);
        if (s == nullptr) break;
        g_Pools.lists[p] = s;
    }
}

// Each list stays in ascending order and free of overlaps. Cutting -1 to 1.5 out of a span -4 to 4
// leaves -4 to -1, closed above, and 1.5 to 4, closed below. The closed marks tell searchSpans
// that a vehicle stands at that edge. Spans that merely touch the cut are not changed.
void AIRaceRouteHelper::blockSpan(float lo, float hi, const NearbyVehicle& r) {
    if (lo == hi) return;
    for (int32_t p : {r.gate - 1, r.gate}) {
        if (p < 0 || p >= GATES) continue;
        FreeSpan** link = &g_Pools.lists[p];
        while (*link != nullptr) {
            FreeSpan* s = *link;
            // Wholly covered: the span is unlinked and `link` stays put, as it now leads to the
            // next one.
            if (lo <= s->lo && s->hi <= hi) {
                *link = s->next;
                continue;
            }
            if (s->lo < lo && hi < s->hi) {
                if (FreeSpan* after = newSpan(hi, s->hi, 1, 0)) {
                    after->next = s->next;
                    s->next = after;
                    s->hi = lo;
                    s->closedHi = 1;
                    SetMid(s);
                    // Step past the new upper part, which begins exactly where the cut ends.
                    link = &after->next;
                    continue;
                }
            } else if (lo <= s->lo && s->lo < hi && hi < s->hi) {
                s->lo = hi;
                s->closedLo = 1;
                SetMid(s);
            } else if (s->lo < lo && lo < s->hi && s->hi <= hi) {
                s->hi = lo;
                s->closedHi = 1;
                SetMid(s);
            }
            link = &s->next;
        }
    }
}

void AIRaceRouteHelper::blockAhead(const NearbyVehicle& r) {
    const VehicleMover* v = brain->mover;
    const int32_t mode = r.vehicle->m_ControlMode;
    float m = sideSlack;
    if (mode == VehicleMover::CONTROL_PLAYER) m -= StyleValue(v);
    if (mode != 6 && mode != 8) m += 0.5f;
    // Spans describe where our centre line may run, so the cut is the other's width plus our own
    // half width and a slack that depends on its speed. With a slack of 1.25, a factor of 1 and a
    // half width of 0.9, a footprint -1 to 1 blocks -3.15 to 3.15.
    m = v->m_Ai.hasBox ? m * SpeedFactor(r.vehicle->m_Speed) + v->m_Ai.boxMax.x : 1.5f;
    blockSpan(r.footMin.x - m, r.footMax.x + m, r);

    // Proximity: how near the other's side comes to the line through the last passed gate.
    const BrainGate* passed = brain->gateAt(brain->gatesBehind - 1);
    BrainGate* a = brain->gateAt(r.gate - 1);
    if (passed == nullptr || a == nullptr) return;
    const float reach = 4.0f * BoxMaxX(v);
    const float d = std::min(std::fabs(r.footMin.x - passed->target), std::fabs(r.footMax.x - passed->target));
    // Rises from 0 at four half widths to 1 at the line itself: with a half width of 1, an edge 1
    // away gives 0.75.
    const float q = d < reach ? 1.0f - d / reach : 0.0f;
    for (BrainGate* g : {a, brain->gateAt(r.gate)}) {
        if (g == nullptr) continue;
        // The sign tells on which side of the gate's target the other reaches, and the strongest
        // value wins when several vehicles are near.
        if (std::fabs(q) > std::fabs(g->extra)) g->extra = r.footMax.x > g->target ? q : -q;
    }
}

// ---- The gate step -------------------------------------------------------------------------------

void AIRaceRouteHelper::sideStep() {
    VehicleMover* v = brain->mover;
    Vec3 lo, hi;
    float speed = 0.0f;
    LandPath* entry0 = brain->getRoutePath(0);
    if (entry0 == nullptr || !ownSpan(entry0, brain->getRouteDir(0), &lo, &hi, &speed)) return;
    for (int32_t i = 0; i < nearbyCount; ++i) {
        const NearbyVehicle& r = nearby[i];
        if (!r.checkSide || r.path != entry0) continue;
        // While assessNearby has marked a vehicle to be passed, only traffic is dodged sideways.
        if (hasNearest && r.vehicle->m_ControlMode != VehicleMover::CONTROL_TRAFFIC) continue;
        float a = lo.z, b = hi.z;
        if (v->m_ControlMode == 8 && r.vehicle->m_ControlMode == VehicleMover::CONTROL_PLAYER) {
            // Our length is stretched at both ends for the player, more so with a low style: style
            // 0.5 adds 0.75 in front and behind.
            const float widen = (1.0f - StyleValue(v)) * 1.5f;
            a -= widen;
            b += widen;
        }
        const float c = r.footMin.z, d = r.footMax.z;
        // The ranges along the road overlap when the other's rear or front lies within ours, or
        // our front lies within its length.
        if ((a < c && c < b) || (a < d && d < b) || (c < b && b < d)) avoidSideways(brain->currentGate, r);
    }
}

void AIRaceRouteHelper::applyToGates() {
    if (!maySearch()) return;
    // Stamped before the early returns below, so the turn is used up even if there is nothing to
    // search.
    lastSearchTime = g_GameTimeSeconds;
    const int32_t current = brain->currentGate;
    if (current < 0) return;
    const VehicleMover* v = brain->mover;
    if (BrainGate* g = brain->gateAt(current)) {
        // Our sideways offset at the current gate. The plan has to start from here, so the current
        // target and the windows of the passed gates are set to it.
        ownOffset = (MoverPosition(v) - g->centre).Dot(g->across);
        g->target = ownOffset;
    }
    for (int32_t p = 0; p < current; ++p) {
        if (BrainGate* g = brain->gateAt(p)) g->windowLo = g->windowHi = ownOffset;
    }
    if (nearbyCount == 0) return;
    // Runs before the spans are built, because those are read from the gate windows, and before
    // hasNearest is cleared, because sideStep reads it.
    if (v->m_AiParams.Get(AIParams::FEAR_OF_COLLISION_SIDE) > 0.0f) sideStep();
    spanCount = 0;
    buildFreeSpans();
    hasNearest = 0;
    for (int32_t i = 0; i < nearbyCount; ++i) {
        if (nearby[i].checkAhead) blockAhead(nearby[i]);
    }
    search();
    applyBestPlan();
}

// ---- The search -------------------------------------------------------------------------------------

SearchNode* AIRaceRouteHelper::takeNode() {
    if (g_Pools.nodesInUse >= NODES) {
        LogFullPool("search node");
        return nullptr;
    }
    SearchNode* n = &g_Pools.nodes[g_Pools.freeList[g_Pools.nodesInUse++]];
    return n;
}

// Gives a childless node back and climbs for as long as that leaves the parent childless too.
// Nodes shared with another plan still have children, so the climb stops there.
void AIRaceRouteHelper::releaseChain(SearchNode* node) {
    while (node != nullptr && node->children == 0) {
        SearchNode* parent = node->parent;
        g_Pools.freeList[--g_Pools.nodesInUse] = node->index;
        node->parent = nullptr;
        node->span = nullptr;
        if (parent == nullptr) return;
        --parent->children;
        node = parent;
    }
}

void AIRaceRouteHelper::search() {
    for (int32_t i = 0; i < NODES; ++i) {
        g_Pools.nodes[i] = SearchNode{};
        g_Pools.nodes[i].index = static_cast<uint8_t>(i);
        g_Pools.freeList[i] = static_cast<uint8_t>(i);
    }
    // Node 0 is the root, taken by hand. It stands for no gate and has no span, so any span at the
    // first gate joins it.
    g_Pools.nodesInUse = 1;
    SearchNode* root = &g_Pools.nodes[0];
    root->flags = 1;
    bestNode = nullptr;
    bestCost = 1e10f;
    searchSpans(0, root);
}

float AIRaceRouteHelper::childCost(const SearchNode* k, const SearchNode* p, int32_t d) const {
    if (k->span == nullptr || (k->flags & 2)) {
        // A dead end or a jump past a vehicle costs 120 for each gate still to come: at gate 3
        // that is 9 * 120 = 1080, far more than the ordinary terms, so such a plan wins only when
        // there is nothing better.
        return p->cost + static_cast<float>(GATES - d) * blockedWeight;
    }
    const FreeSpan* s = k->span;
    const BrainGate* g = brain->gateAt(d);
    // Near gates weigh more. At gate 6 w is 0.5; a span 4 wide, 2 from the parent's middle and 1
    // from the previous target adds 1.35 + 0.5 + 1.25 = 3.1 with the default weights.
    const float w = std::max(1.0f - static_cast<float>(d) / static_cast<float>(GATES), 0.05f);
    float cost = p->cost + (10.0f - std::min(s->hi - s->lo, 10.0f)) * narrowWeight * w;
    if (p->span) cost += std::fabs(p->span->mid - s->mid) * shiftWeight * w;
    if (g) cost += std::fabs(g->previousTarget - s->mid) * targetWeight * w;
    // Moving away from our present offset within the first four gates costs extra and is not
    // scaled by w: 5 for each unit by default.
    if (d < 4) cost += 2.0f * std::fabs(s->mid - ownOffset) * targetWeight;
    return cost;
}

void AIRaceRouteHelper::leaf(SearchNode* node) {
    // Plans that end early pay for the gates they do not reach: 10 at depth 11, 70 at depth 5. On
    // a tie the plan found first is kept.
    node->cost += static_cast<float>(GATES - node->depth) * leafWeight;
    if (node->cost < bestCost) {
        SearchNode* old = bestNode;
        // The new best is stored before the old chain is released; ancestors common to both
        // survive through their child counts.
        bestNode = node;
        bestCost = node->cost;
        if (old) releaseChain(old);
    } else {
        releaseChain(node);
    }
}

// Makes the children of one node for gate d, then explores them in list order. Making them first
// matters: their count keeps p from being released while some are still to be explored.
void AIRaceRouteHelper::searchSpans(int32_t d, SearchNode* p) {
    if (d >= GATES || brain->gateAt(d) == nullptr) {
        leaf(p);
        return;
    }
    SearchNode* made[MAX_CHILDREN];
    int32_t count = 0;
    auto makeChild = [&](FreeSpan* s, bool joins) -> bool {
        SearchNode* k = takeNode();
        if (k == nullptr) return false;
        k->depth = static_cast<uint8_t>(d);
        k->span = s;
        k->parent = p;
        k->children = 0;
        // Parents at depth 0, the root and the first gate's nodes, never get a detached child, so
        // changing spans at the very start carries no blocked cost.
        k->flags = (!joins && p->depth > 0) ? 3 : 1;
        ++p->children;
        k->cost = childCost(k, p, d);
        p->flags &= static_cast<uint8_t>(~1u);
        made[count++] = k;
        return true;
    };
    const FreeSpan* ps = p->span;
    for (FreeSpan* s = g_Pools.lists[d]; s != nullptr && p->children < MAX_CHILDREN; s = s->next) {
        bool joins = ps == nullptr;
        if (!joins) {
            const bool overlaps = (s->lo <= ps->lo && ps->lo <= s->hi) || (s->lo <= ps->hi && ps->hi <= s->hi) ||
                                  (ps->lo <= s->lo && s->hi <= ps->hi);
            // A span entirely to one side still joins if the edge facing the parent's is the
            // road's own. After -4 to -1, a span 1.5 to 4 joins when its low edge is open, but not
            // when a vehicle made that edge.
            joins = overlaps || (s->lo > ps->hi && !s->closedLo) || (s->hi < ps->lo && !s->closedHi);
        }
        // Further out than five gates past the current one detached spans are not tried, which
        // saves nodes.
        if (!joins && d > brain->currentGate + 5) continue;
        // Out of nodes: this node's expansion ends here, nothing below it is explored.
        if (!makeChild(s, joins)) return;
    }
    // Where no span can be used, a node without one carries the plan on at the blocked cost, and
    // the next gate may join anywhere.
    if (count == 0 && !makeChild(nullptr, false)) return;
    for (int32_t i = 0; i < count; ++i) {
        SearchNode* k = made[i];
        // With weights that are not negative a cost only grows further down, so a branch already
        // dearer than the best plan cannot win.
        if (bestNode != nullptr && k->cost > bestCost) {
            releaseChain(k);
        } else {
            searchSpans(d + 1, k);
        }
    }
}

void AIRaceRouteHelper::applyBestPlan() {
    for (const SearchNode* n = bestNode; n != nullptr; n = n->parent) {
        const FreeSpan* s = n->span;
        BrainGate* g = s ? brain->gateAt(n->depth) : nullptr;
        if (g == nullptr) continue;
        // Edges that differ from the gate's window are pulled in by 1.5 to leave room; a span over
        // 3 wide cannot turn inside out by that. Span 1.5 to 6 in a window -6 to 6 gives 3 to 6.
        // Narrower spans are used as they are.
        if (s->hi - s->lo > 3.0f) {
            if (g->windowLo != s->lo) g->windowLo = s->lo + 1.5f;
            if (g->windowHi != s->hi) g->windowHi = s->hi - 1.5f;
        } else {
            g->windowLo = s->lo;
            g->windowHi = s->hi;
        }
        // Remembered so that the next search pays for leaving this plan, which keeps the line from
        // jumping between equal gaps.
        g->previousTarget = s->mid;
        g->target = ClampFloat(g->target, g->windowLo, g->windowHi);
    }
}
