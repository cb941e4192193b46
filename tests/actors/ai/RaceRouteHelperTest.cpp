// The race route helpers on hand-made gate rings: the registry and the world-wide search
// budget, the free spans and the cuts vehicles make in them, the gap search's costs and
// its bounded pool, the plan put onto the gate windows, the classes of vehicles ahead
// and the following of one that is not to be passed.

#include "LandFixture.h"
#include "actors/ai/AIBrainHighLevel.h"
#include "actors/ai/AIRaceRouteHelper.h"
#include "vehicle/VehicleMover.h"
#include "world/WorldStandIns.h"

#include <cmath>
#include <memory>
#include <vector>

namespace race_route_helper_test {

namespace {

class RingBrain : public AIBrainHighLevel {
public:
    explicit RingBrain(VehicleMover* v, bool game = false) : AIBrainHighLevel(v, 20) {
        if (game) {
            routeHelper = new AIGameRaceRouteHelper(this);
        } else {
            routeHelper = new AIRaceRouteHelper(this);
        }
    }
    ~RingBrain() override {
        delete routeHelper;
        routeHelper = nullptr;
    }
    void think() override {}
    void update() override {}
    AIRaceRouteHelper* helper() { return static_cast<AIRaceRouteHelper*>(routeHelper); }
};

// Facing +z; right is +x.
const float kAlongZ[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

struct RaceHelper : LandFixture {
    void SetUp() override {
        LandFixture::SetUp();
        AIRaceRouteHelper::ResetRegistry(1);
    }
    VehicleMover* Vehicle(const Vec3& at, int32_t mode) {
        VehicleMover* v = new VehicleMover(0);
        EXPECT_TRUE(world.AddMover(v));
        v->SetRotation(kAlongZ);
        v->SetPosition(at);
        v->m_ControlMode = mode;
        v->m_Ai.hasBox = 1;
        v->m_Ai.boxMin = Vec3{-1.0f, 0.0f, -2.0f};
        v->m_Ai.boxMax = Vec3{1.0f, 1.5f, 2.0f};
        return v;
    }
    // `count` gates 10 m apart along +z from z = 0, across +x, each window [lo, hi]; the
    // vehicle stands between gates 0 and 1 (current gate 1).
    static void Ring(AIBrainHighLevel* b, int32_t count, float lo, float hi) {
        b->clearGates();
        for (int32_t i = 0; i < count; ++i) {
            BrainGate& g = b->gates[i];
            g = BrainGate{};
            g.centre = Vec3{0.0f, 0.0f, 10.0f * static_cast<float>(i)};
            g.across = Vec3{1, 0, 0};
            g.lo = g.windowLo = lo;
            g.hi = g.windowHi = hi;
            g.speed = 30.0f;
            g.pointIndex = i + 1;
        }
        b->ringHead = 0;
        b->ringSize = count;
        b->ringTail = count % b->gateArrayCount;
        b->currentGate = 1;
        b->gatesBehind = 1;
    }
    static std::vector<std::pair<float, float>> Spans(int32_t position) {
        std::vector<std::pair<float, float>> out;
        for (const FreeSpan* s = AIRaceRouteHelper::spanList(position); s; s = s->next) out.push_back({s->lo, s->hi});
        return out;
    }
    static NearbyVehicle Record(VehicleMover* other, int32_t gate, float lo, float hi) {
        NearbyVehicle r;
        r.vehicle = other;
        r.gate = gate;
        r.footMin = Vec3{lo, 0.0f, 0.0f};
        r.footMax = Vec3{hi, 0.0f, 4.0f};
        return r;
    }
};

TEST_F(RaceHelper, TheRegistryHoldsEveryRaceBrainGrowsByFiveAndKeepsCapacityZeroWhenItCannotAllocate) {
    std::vector<std::unique_ptr<RingBrain>> brains;
    for (int i = 0; i < 11; ++i) brains.push_back(std::make_unique<RingBrain>(Vehicle(Vec3{0, 0, 0}, 8)));
    EXPECT_EQ(AIRouteRegistry::Count(), 11);
    EXPECT_EQ(AIRouteRegistry::Capacity(), 15) << "10, then count + 5";
    EXPECT_EQ(brains[0]->inTraffic, 1);
    brains.erase(brains.begin() + 3);
    EXPECT_EQ(AIRouteRegistry::Count(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(AIRouteRegistry::At(i), brains[static_cast<size_t>(i)].get());

    // A table that cannot be allocated: capacity 0; the next registration grows it.
    AIRouteRegistry::FailNextAllocations(1);
    AIRaceRouteHelper::ResetRegistry(1);
    EXPECT_EQ(AIRouteRegistry::Capacity(), 0);
    EXPECT_EQ(AIRouteRegistry::Count(), 0);
    EXPECT_TRUE(AIRaceRouteHelper::registerBrain(brains[0].get()));
    EXPECT_EQ(AIRouteRegistry::Capacity(), 5);
    // A full table that cannot grow refuses the brain and keeps what it holds.
    for (int i = 1; i < 5; ++i) AIRaceRouteHelper::registerBrain(brains[static_cast<size_t>(i)].get());
    AIRouteRegistry::FailNextAllocations(1);
    EXPECT_FALSE(AIRaceRouteHelper::registerBrain(brains[5].get()));
    EXPECT_EQ(AIRouteRegistry::Count(), 5);
    EXPECT_EQ(AIRouteRegistry::At(4), brains[4].get());
    AIRouteRegistry::FailNextAllocations(0);
}

TEST_F(RaceHelper, WithALimitOfOneOnlyTheHelperThatWaitedLongestSearchesAndAllSearchOnTheirFirstFrame) {
    RingBrain a(Vehicle(Vec3{0, 0, 0}, 8)), b(Vehicle(Vec3{5, 0, 0}, 8)), c(Vehicle(Vec3{10, 0, 0}, 8));
    RingBrain* all[3] = {&a, &b, &c};
    GameClock::SetTimeSeconds(4.0f);
    for (RingBrain* r : all) EXPECT_TRUE(r->helper()->maySearch()) << "never searched";
    a.helper()->lastSearchTime = 1.0f;
    b.helper()->lastSearchTime = 2.0f;
    c.helper()->lastSearchTime = 3.0f;
    EXPECT_TRUE(a.helper()->maySearch());
    EXPECT_FALSE(b.helper()->maySearch());
    EXPECT_FALSE(c.helper()->maySearch());
    // The frame's search (no gates: only the time is noted) uses the budget up.
    a.helper()->applyToGates();
    EXPECT_EQ(a.helper()->lastSearchTime, 4.0f);
    EXPECT_FALSE(b.helper()->maySearch());
    EXPECT_FALSE(c.helper()->maySearch());
    // The next frame: b has waited longest.
    GameClock::SetTimeSeconds(4.1f);
    EXPECT_TRUE(b.helper()->maySearch());
    EXPECT_FALSE(c.helper()->maySearch());
    // A brain whose vehicle the player drives does not count; no limit lets all search.
    b.mover->m_ControlMode = VehicleMover::CONTROL_PLAYER;
    a.mover->m_ControlMode = VehicleMover::CONTROL_PLAYER;
    EXPECT_TRUE(c.helper()->maySearch());
    AIRouteRegistry::SetSearchLimit(0);
    b.mover->m_ControlMode = a.mover->m_ControlMode = 8;
    EXPECT_TRUE(c.helper()->maySearch());
}

TEST_F(RaceHelper, WithNobodyNearTheHelperOnlyNotesItsPlaceAndTheTime) {
    RingBrain brain(Vehicle(Vec3{0.7f, 0, 5}, 8));
    Ring(&brain, 4, -3.0f, 3.0f);
    GameClock::SetTimeSeconds(2.0f);
    brain.helper()->applyToGates();
    EXPECT_EQ(brain.helper()->lastSearchTime, 2.0f);
    EXPECT_NEAR(brain.helper()->ownOffset, 0.7f, 1e-6f);
    EXPECT_NEAR(brain.gateAt(1)->target, 0.7f, 1e-6f);
    EXPECT_NEAR(brain.gateAt(0)->windowLo, 0.7f, 1e-6f);
    EXPECT_NEAR(brain.gateAt(0)->windowHi, 0.7f, 1e-6f);
    EXPECT_EQ(brain.gateAt(2)->windowLo, -3.0f) << "no search";
    EXPECT_EQ(brain.helper()->bestNode, nullptr);
}

TEST_F(RaceHelper, FreeSpansStartAsTheWindowsAndVehiclesCutThem) {
    RingBrain brain(Vehicle(Vec3{0, 0, 5}, 8));
    AIRaceRouteHelper* h = brain.helper();
    Ring(&brain, 3, 1.0f, 2.0f);
    brain.gateAt(2)->windowLo = -6.0f;
    brain.gateAt(2)->windowHi = 6.0f;
    h->spanCount = 0;
    h->buildFreeSpans();
    // A 1.0 m window becomes 1.2525 m about its centre.
    ASSERT_EQ(Spans(0).size(), 1u);
    EXPECT_NEAR(Spans(0)[0].first, 1.5f - 0.62625f, 1e-6f);
    EXPECT_NEAR(Spans(0)[0].second, 1.5f + 0.62625f, 1e-6f);
    EXPECT_TRUE(Spans(3).empty());

    // Three vehicles inside the span at position 2 split it into four.
    VehicleMover* other = Vehicle(Vec3{0, 0, 30}, 4);
    h->blockSpan(-4.0f, -3.0f, Record(other, 2, 0, 0));
    h->blockSpan(0.0f, 1.0f, Record(other, 2, 0, 0));
    h->blockSpan(2.0f, 3.0f, Record(other, 2, 0, 0));
    using P = std::pair<float, float>;
    EXPECT_EQ(Spans(2), (std::vector<P>{{-6, -4}, {-3, 0}, {1, 2}, {3, 6}}));
    const FreeSpan* second = AIRaceRouteHelper::spanList(2)->next;
    EXPECT_EQ(second->closedLo, 1);
    EXPECT_EQ(second->closedHi, 1);
    EXPECT_EQ(second->mid, -1.5f);
    EXPECT_EQ(AIRaceRouteHelper::spanList(2)->closedLo, 0) << "the road's own edge";
    // One that covers the two middle spans removes both and leaves those beside them;
    // the record's gate and the one before it are cut, nothing else.
    const std::vector<P> before1 = Spans(1);
    h->blockSpan(-3.5f, 2.5f, Record(other, 3, 0, 0));
    EXPECT_EQ(Spans(2), (std::vector<P>{{-6, -4}, {3, 6}}));
    EXPECT_EQ(Spans(1), before1);
    // Covering an end moves that edge and closes it; an empty cut changes nothing.
    h->blockSpan(5.0f, 7.0f, Record(other, 2, 0, 0));
    h->blockSpan(-4.5f, -4.5f, Record(other, 2, 0, 0));
    EXPECT_EQ(Spans(2), (std::vector<P>{{-6, -4}, {3, 5}}));

    // The pool holds 30 spans: three lists, then 27 splits (each cut splits the record's
    // list and the one before it in turn); a split beyond them leaves the span whole.
    Ring(&brain, 3, -100.0f, 100.0f);
    h->spanCount = 0;
    h->buildFreeSpans();
    for (int i = 0; i < 20; ++i) {
        const float at = -99.0f + 4.0f * static_cast<float>(i);
        h->blockSpan(at, at + 1.0f, Record(other, 1, 0, 0));
    }
    EXPECT_EQ(h->spanCount, AIRaceRouteHelper::SPANS);
    EXPECT_EQ(Spans(0).size(), 15u);
    EXPECT_EQ(Spans(1).size(), 14u);
    EXPECT_EQ(Spans(2).size(), 1u);
    // The last span of list 1 stayed whole across the cuts that found no room.
    EXPECT_EQ(Spans(1).back(), (P{-99.0f + 4.0f * 12.0f + 1.0f, 100.0f}));
}

TEST_F(RaceHelper, TheChosenSpanBecomesTheWindowNarrowedBesideVehiclesButNotAtTheRoadsEdge) {
    RingBrain brain(Vehicle(Vec3{0, 0, 5}, 8));
    struct Case {
        const char* what;
        FreeSpan span;
        float windowLo, windowHi; // the gate's window before
        float lo, hi;             // after
    } cases[] = {
        {"2.5 m: exactly the span", {-1.25f, 1.25f, 0.0f, nullptr, 1, 1, 0}, -6, 6, -1.25f, 1.25f},
        {"4.0 m between vehicles: 1.0 m", {-2.0f, 2.0f, 0.0f, nullptr, 1, 1, 0}, -6, 6, -0.5f, 0.5f},
        {"the road's low edge stays", {-6.0f, -2.0f, -4.0f, nullptr, 0, 1, 0}, -6, 6, -6.0f, -3.5f},
        {"the road's high edge stays", {2.5f, 6.0f, 4.25f, nullptr, 1, 0, 0}, -6, 6, 4.0f, 6.0f},
        {"3.0 m is not narrowed", {3.0f, 6.0f, 4.5f, nullptr, 1, 1, 0}, -6, 6, 3.0f, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ring(&brain, 3, c.windowLo, c.windowHi);
        brain.gateAt(1)->target = 5.0f;
        SearchNode root, node;
        node.depth = 1;
        node.span = const_cast<FreeSpan*>(&c.span);
        node.parent = &root;
        brain.helper()->bestNode = &node;
        brain.helper()->applyBestPlan();
        const BrainGate* g = brain.gateAt(1);
        EXPECT_FLOAT_EQ(g->windowLo, c.lo);
        EXPECT_FLOAT_EQ(g->windowHi, c.hi);
        EXPECT_FLOAT_EQ(g->previousTarget, c.span.mid);
        EXPECT_FLOAT_EQ(g->target, std::fmin(5.0f, c.hi)) << "clamped into the window";
        EXPECT_EQ(brain.gateAt(0)->windowLo, c.windowLo) << "no node there";
    }
    brain.helper()->bestNode = nullptr;
}

TEST_F(RaceHelper, TheSearchCostsAndTheLeafWeightOfAPlanThatRunsOutOfGates) {
    RingBrain brain(Vehicle(Vec3{0, 0, 5}, 8));
    AIRaceRouteHelper* h = brain.helper();
    // One gate, window [-1, 3]: cost (10 - 4) x 0.45 + |0 - 1| x 2.5 + 2 x |1 - 0| x 2.5
    // = 10.2 at depth 0, then the leaf's (12 - 0) x 10.
    Ring(&brain, 1, -1.0f, 3.0f);
    brain.currentGate = 0;
    h->ownOffset = 0.0f;
    h->spanCount = 0;
    h->buildFreeSpans();
    h->search();
    ASSERT_NE(h->bestNode, nullptr);
    EXPECT_NEAR(h->bestCost, 130.2f, 1e-4f);
    EXPECT_EQ(h->bestNode->depth, 0);

    // Gates up to position 5 and only the leaf weighted: (12 - 5) x 10 = 70.
    h->setSearchParameters(0.0f, 0.0f, 0.0f, 0.0f);
    Ring(&brain, 6, -3.0f, 3.0f);
    h->spanCount = 0;
    h->buildFreeSpans();
    h->search();
    ASSERT_NE(h->bestNode, nullptr);
    EXPECT_EQ(h->bestNode->depth, 5);
    EXPECT_FLOAT_EQ(h->bestCost, 70.0f);
    // A blocked gate costs (12 - d) x the blocked weight.
    h->setSearchParameters(0.0f, 0.0f, 0.0f, 120.0f);
    Ring(&brain, 6, -3.0f, 3.0f);
    h->spanCount = 0;
    h->buildFreeSpans();
    VehicleMover* other = Vehicle(Vec3{0, 0, 40}, 4);
    h->blockSpan(-10.0f, 10.0f, Record(other, 4, 0, 0));
    h->search();
    EXPECT_FLOAT_EQ(h->bestCost, (12 - 3) * 120.0f + (12 - 4) * 120.0f + 70.0f);
}

TEST_F(RaceHelper, ASearchOverManySpansStaysWithinItsPoolOfNodes) {
    RingBrain brain(Vehicle(Vec3{0, 0, 5}, 8));
    AIRaceRouteHelper* h = brain.helper();
    Ring(&brain, 12, -12.0f, 12.0f);
    h->spanCount = 0;
    h->buildFreeSpans();
    VehicleMover* other = Vehicle(Vec3{0, 0, 40}, 4);
    // Two cuts per list pair: up to three spans at every gate.
    for (int g = 1; g < 12; g += 2) {
        h->blockSpan(-5.0f, -4.0f, Record(other, g, 0, 0));
        h->blockSpan(4.0f, 5.0f, Record(other, g, 0, 0));
    }
    h->search();
    ASSERT_NE(h->bestNode, nullptr);
    EXPECT_LE(AIRaceRouteHelper::nodesInUse(), AIRaceRouteHelper::NODES);
    EXPECT_TRUE(std::isfinite(h->bestCost));
    int depth = 0;
    for (const SearchNode* n = h->bestNode; n && n->parent; n = n->parent) ++depth;
    EXPECT_GE(depth, 1);
    h->applyBestPlan();
    for (int p = 0; p < 12; ++p) EXPECT_LE(brain.gateAt(p)->windowLo, brain.gateAt(p)->windowHi);
}

TEST_F(RaceHelper, VehiclesAheadArePassedFollowedOrIgnoredByClass) {
    RingBrain race(Vehicle(Vec3{0, 0, 5}, 8));
    RingBrain chase(Vehicle(Vec3{0, 0, 5}, 6), true);
    Ring(&race, 6, -3.0f, 3.0f);
    Ring(&chase, 6, -3.0f, 3.0f);
    VehicleMover* other = Vehicle(Vec3{0, 0, 25}, 8);
    struct Case {
        const char* what;
        bool game;
        int32_t mode;
        float tau, relSpeed, relAccel, alongSpeed;
        bool bend;
        int32_t expected;
    } cases[] = {
        {"chase: a chaser 3 s ahead closing at 10 is ignored", true, 6, 3.0f, -10.0f, 0.0f, 10.0f, false, 0},
        {"chase: closing at 15 is planned around", true, 6, 3.0f, -15.0f, 0.0f, 10.0f, false, 1},
        {"chase: any other vehicle is planned around", true, 8, 3.0f, -10.0f, 0.0f, 10.0f, false, 1},
        {"race: not closing", false, 8, 1.0f, 0.0f, 0.0f, 10.0f, false, 0},
        {"race: closing fast", false, 8, 9.0f, -9.0f, -1.0f, 10.0f, false, 1},
        {"race: beyond 3.75 s", false, 8, 4.0f, -3.0f, 0.0f, 10.0f, false, 0},
        {"race: traffic beyond 1 s", false, 4, 1.5f, -3.0f, 0.0f, 10.0f, false, 0},
        {"race: almost standing", false, 8, 2.0f, -3.0f, 0.0f, 4.0f, true, 1},
        {"race: on a straight, pass", false, 8, 2.0f, -3.0f, 0.0f, 10.0f, false, 1},
        {"race: into a bend, follow", false, 8, 2.0f, -3.0f, 0.0f, 10.0f, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RingBrain& b = c.game ? chase : race;
        // A bend: the gates' across vectors turn by a quarter over the ring.
        for (int i = 0; i < 6; ++i) {
            const float a = c.bend ? 0.3f * static_cast<float>(i) : 0.0f;
            b.gateAt(i)->across = Vec3{std::cos(a), 0.0f, std::sin(a)};
        }
        other->m_ControlMode = c.mode;
        NearbyVehicle r = Record(other, 3, -1, 1);
        r.velocity = Vec3{0.0f, 0.0f, c.alongSpeed};
        EXPECT_EQ(b.helper()->classifyAhead(r, c.tau, c.relSpeed, c.relAccel), c.expected);
    }
}

TEST_F(RaceHelper, AVehicleNotToBePassedCapsTheGateSpeedsUpToIt) {
    RingBrain brain(Vehicle(Vec3{0, 0, 5}, 8));
    AIRaceRouteHelper* h = brain.helper();
    // 20 m ahead, square in the way, at 8 m/s: follow speed 8 x 0.85 = 6.8.
    VehicleMover* other = Vehicle(Vec3{0.5f, 0, 25}, 8);
    other->m_LinearVelocity = Vec3{0, 0, 8};
    struct Case {
        const char* what;
        float z, speed;
        bool isPass;
        float capped; // the speed of gates 0 to 2 after
        bool nearest;
    } cases[] = {
        {"followed", 25.0f, 8.0f, false, 6.8f, false},
        {"passed: noted as in the way", 25.0f, 8.0f, true, 6.8f, true},
        {"crawling: at least 3 m/s", 25.0f, 1.0f, false, 3.0f, false},
        {"beyond |relSpeed| + 5", 40.0f, 8.0f, false, 30.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ring(&brain, 6, -3.0f, 3.0f);
        h->hasNearest = 0;
        other->SetPosition(Vec3{0.5f, 0, c.z});
        other->m_LinearVelocity = Vec3{0, 0, c.speed};
        h->followAhead(Record(other, 3, -0.5f, 1.5f), -12.0f, c.isPass);
        for (int p = 0; p <= 2; ++p) EXPECT_FLOAT_EQ(brain.gateAt(p)->speed, c.capped) << p;
        EXPECT_FLOAT_EQ(brain.gateAt(3)->speed, 30.0f) << "the record's own gate keeps its speed";
        EXPECT_EQ(h->hasNearest != 0, c.nearest);
    }
    // Beside the own vehicle with no sideways overlap: nothing.
    Ring(&brain, 6, -3.0f, 3.0f);
    other->SetPosition(Vec3{2.5f, 0, 25});
    h->followAhead(Record(other, 3, 1.5f, 3.5f), -12.0f, false);
    EXPECT_FLOAT_EQ(brain.gateAt(1)->speed, 30.0f);
}

TEST_F(RaceHelper, AVehicleAheadIsCutOutOfTheSpansAndMarksItsProximity) {
    RingBrain brain(Vehicle(Vec3{0, 0, 5}, 8));
    AIRaceRouteHelper* h = brain.helper();
    Ring(&brain, 6, -6.0f, 6.0f);
    h->spanCount = 0;
    h->buildFreeSpans();
    // Traffic at 0 m/s: clearance (1.25 + 0.5) x 0.5 + 1.0 = 1.875 each side.
    VehicleMover* other = Vehicle(Vec3{0, 0, 30}, 4);
    other->m_Speed = 0.0f;
    h->blockAhead(Record(other, 3, -1.0f, 1.0f));
    using P = std::pair<float, float>;
    EXPECT_EQ(Spans(3), (std::vector<P>{{-6.0f, -2.875f}, {2.875f, 6.0f}}));
    EXPECT_EQ(Spans(2), Spans(3));
    EXPECT_EQ(Spans(4), (std::vector<P>{{-6.0f, 6.0f}}));
    // Proximity: the last passed gate's target is 0; the nearer side 1.0 m off; reach 4.0.
    EXPECT_FLOAT_EQ(brain.gateAt(2)->extra, 0.75f);
    EXPECT_FLOAT_EQ(brain.gateAt(3)->extra, 0.75f);
    EXPECT_FLOAT_EQ(brain.gateAt(4)->extra, 0.0f);
}

} // namespace

} // namespace race_route_helper_test
