#pragma once
// The race route helpers: instead of following and side-stepping gate by gate they look
// for a racing gap. For the first 12 gates of the brain's ring a list of free spans
// across the road is kept; the spans that vehicles ahead will occupy are cut out; a
// bounded depth-first search picks one span per gate at the least cost and the gate
// windows are narrowed to the chosen spans. Vehicles that are not to be passed are
// followed (the gate speeds behind them capped). A proximity value goes into the gates'
// `extra` field. A world-wide budget lets only a limited number of helpers search in one
// frame; the helpers' brains stand in the registry (world/WorldStandIns.h) for it.
//
// AIGameRaceRouteHelper is the chase brains' kind: its own follow speeds and a simpler
// classification. The span and node pools are shared by all helpers and only hold data
// during one helper's applyToGates. Main thread only.

#include "actors/ai/AIVehicleRouteHelper.h"

#include <cstdint>

struct FreeSpan {
    float lo = 0.0f;
    float hi = 0.0f;
    float mid = 0.0f;
    FreeSpan* next = nullptr;
    // The edge was made by a vehicle, not by the road.
    uint8_t closedLo = 0;
    uint8_t closedHi = 0;
    int8_t bias = 0;
};

struct SearchNode {
    uint8_t depth = 0;
    // Bit 0: not expanded yet; bit 1: detached (its span does not join its parent's).
    uint8_t flags = 0;
    uint8_t index = 0;
    uint8_t children = 0;
    float cost = 0.0f;
    FreeSpan* span = nullptr;
    SearchNode* parent = nullptr;
};

class AIRaceRouteHelper : public AIVehicleRouteHelper {
public:
    static constexpr int32_t GATES = 12;
    static constexpr int32_t NODES = 48;
    static constexpr int32_t SPANS = 30;
    static constexpr int32_t MAX_CHILDREN = 8;
    static constexpr float NEVER = -1e10f;

    explicit AIRaceRouteHelper(AIBrainHighLevel* owner);
    ~AIRaceRouteHelper() override;

    // ---- The registry (the table lives in the world) ------------------------------------------
    static void ResetRegistry(int32_t searchLimit);
    static bool registerBrain(AIBrainHighLevel* brain);
    static void unregisterBrain(AIBrainHighLevel* brain);
    // Whether this helper may search in the current frame.
    bool maySearch() const;

    // ---- Slots ---------------------------------------------------------------------------------
    void reset() override;
    void applyToGates() override;
    void assessNearby() override;
    bool hasNearestVehicle() const override { return hasNearest != 0; }
    VehicleMover* getNearestVehicle() const override { return nullptr; }
    float nearestDistance() const override { return -1.0f; }
    float followSpeed(const NearbyVehicle& record) override;
    void setSearchParameters(float narrow, float shift, float target, float blocked);
    float getLastSearchTime() const { return lastSearchTime; }
    // Cuts [lo, hi] out of the span lists of the record's gate and the one before it.
    void blockSpan(float lo, float hi, const NearbyVehicle& record);
    void blockAhead(const NearbyVehicle& record);
    // 0 ignore, 1 pass (plan around), 2 follow.
    virtual int32_t classifyAhead(const NearbyVehicle& record, float tau, float relSpeed, float relAccel);
    void followAhead(const NearbyVehicle& record, float relSpeed, bool isPass);

    // ---- The search ----------------------------------------------------------------------------
    void buildFreeSpans();
    void search();
    void applyBestPlan();
    // The shared lists and pools (tests read them).
    static FreeSpan* spanList(int32_t position);
    static int32_t nodesInUse();

    // ---- Fields --------------------------------------------------------------------------------
    SearchNode* bestNode = nullptr;
    float bestCost = 1e10f;
    int32_t spanCount = 0;
    float ownOffset = 0.0f;
    float lastSearchTime = NEVER;
    float leafWeight = 10.0f;
    float narrowWeight = 0.45f;
    float shiftWeight = 0.5f;
    float targetWeight = 2.5f;
    float blockedWeight = 120.0f;

private:
    FreeSpan* newSpan(float lo, float hi, uint8_t closedLo, uint8_t closedHi);
    void searchSpans(int32_t depth, SearchNode* parent);
    void leaf(SearchNode* node);
    float childCost(const SearchNode* child, const SearchNode* parent, int32_t depth) const;
    static SearchNode* takeNode();
    static void releaseChain(SearchNode* node);
    void sideStep();
};

class AIGameRaceRouteHelper : public AIRaceRouteHelper {
public:
    explicit AIGameRaceRouteHelper(AIBrainHighLevel* owner) : AIRaceRouteHelper(owner) {}
    float followSpeed(const NearbyVehicle& record) override;
    int32_t classifyAhead(const NearbyVehicle& record, float tau, float relSpeed, float relAccel) override;
};
