#pragma once
// What a vehicle keeps for its computer driver: the look-ahead list the brain writes and
// the driver follows (up to 15 points, each x, y, z and a fourth value, with a speed in
// m/s), the performance factor, the applied braking and turning efforts, the re-route
// speed, the horn timer and its sounding byte, the keep-to-side flag, the headlight
// flash fields and the vehicle's collision box in its own axes (x sideways, z forward).

#include "core/Maths.h"

#include <cstdint>

struct LookAheadList {
    static constexpr int32_t MAX_POINTS = 15;
    int32_t count = 0;
    float points[MAX_POINTS][4] = {};
    float speeds[MAX_POINTS] = {};

    Vec3 Point(int32_t i) const { return Vec3{points[i][0], points[i][1], points[i][2]}; }
    void SetPoint(int32_t i, const Vec3& p, float fourth) {
        points[i][0] = p.x;
        points[i][1] = p.y;
        points[i][2] = p.z;
        points[i][3] = fourth;
    }
};

struct VehicleAIState {
    LookAheadList lookAhead;
    float performance = 1.0f;
    float brakingEffort = 1.0f;
    float turningEffort = 1.0f;
    float rerouteSpeed = -1.0f;
    int32_t hornTimer = 0;
    uint8_t hornSounding = 0;
    uint8_t keepToSide = 0;
    // The headlight flash: while the light state is LIGHTS_FLASHING the lights are
    // forced on for flashTime more milliseconds; the vehicle may not start another.
    static constexpr uint8_t LIGHTS_FLASHING = 3;
    uint8_t mayFlash = 1;
    uint8_t lightState = 0;
    float flashTime = 0.0f;
    uint8_t hasBox = 0;
    Vec3 boxMin{0.0f, 0.0f, 0.0f};
    Vec3 boxMax{0.0f, 0.0f, 0.0f};
};
