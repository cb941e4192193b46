#pragma once
// The traffic route helper: gathers the vehicles on the paths around the route ahead
// (at most 20), rates each by the time to close on it, follows the nearest one ahead
// at 90 % of its speed along the road, keeps the brain still behind a vehicle that
// stands close ahead, and narrows the gate windows to pass beside a vehicle it would
// otherwise touch. Path coordinates are taken in the own direction of travel.

#include "actors/ai/AIRouteHelper.h"
#include "core/Maths.h"

#include <cstdint>

class LandPath;
class PathCursor;

struct NearbyVehicle {
    VehicleMover* vehicle = nullptr;
    int32_t gate = -1;
    Vec3 accel{0.0f, 0.0f, 0.0f};
    uint8_t checkSide = 1;
    Vec3 footMin{0.0f, 0.0f, 0.0f};
    uint8_t checkAhead = 1;
    Vec3 footMax{0.0f, 0.0f, 0.0f};
    uint8_t overlapAhead = 0;
    Vec3 velocity{0.0f, 0.0f, 0.0f};
    const PathCursor* cursor = nullptr;
    LandPath* path = nullptr;
    int32_t direction = 1;
};

class AIVehicleRouteHelper : public AIRouteHelper {
public:
    static constexpr int32_t MAX_NEARBY = 20;

    explicit AIVehicleRouteHelper(AIBrainHighLevel* owner);

    void reset() override;
    void gatherNearby() override;
    void applyToGates() override;
    bool hasNearestVehicle() const override { return hasNearest != 0; }
    VehicleMover* getNearestVehicle() const override { return hasNearest ? nearestVehicle : nullptr; }
    float nearestDistance() const override { return nearestDist; }
    VehicleMover* vehicleInTheWay() const override;

    // One candidate on a path travelled in a direction; false when it is skipped.
    bool addNearby(VehicleMover* other, LandPath* path, int32_t direction, float sidewaysOffset);
    virtual void assessNearby();
    // The time to close on a record (negative: no threat), with the conflict flag.
    // The gap to a record corrected for the bend of the road between the two (the
    // inner lane of a bend is shorter than the outer).
    float bendCorrectedGap(const NearbyVehicle& record, float gap, float ownLo, float ownHi) const;
    float closingTime(const NearbyVehicle& record, float gap, float relativeSpeed, float ownLo, float ownHi,
                      bool* conflict) const;
    virtual float followSpeed(const NearbyVehicle& record);
    // Narrows the window of gate i (and the two after it) to pass beside the record.
    int32_t avoidSideways(int32_t gate, const NearbyVehicle& record);
    // A kept record in the follow step's reach: ahead of the own front (own span's top
    // `ownFront` on route entry 0's path) and its gate from two before the current one
    // to nine after it.
    bool inFollowReach(const NearbyVehicle& record, float ownFront) const;
    // False means follow.
    bool tryPassBeside(const NearbyVehicle& record);
    // The own footprint along and sideways on a path in a direction.
    bool ownSpan(const LandPath* path, int32_t direction, Vec3* lo, Vec3* hi, float* speed) const;

    VehicleMover* nearestVehicle = nullptr;
    uint8_t hasNearest = 0;
    uint8_t hadNearest = 0;
    float nearestDist = 1e10f;
    NearbyVehicle nearby[MAX_NEARBY];
    int32_t nearbyCount = 0;
    uint8_t sideConflict = 0;
    float sideSlack = 1.0f;
    float sideMargin = 0.5f;
};
