// The drivers' shared law (target speed, steering, pedals) and what each kind changes.

#include "actors/ai/VehicleDriver.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIBrain.h"
#include "actors/ai/AIMath.h"
#include "vehicle/Axle.h"
#include "vehicle/Chassis.h"
#include "vehicle/Engine.h"
#include "vehicle/Steering.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <algorithm>
#include <cmath>

namespace {

Vec3 SideAxis(const VehicleMover* v) { return Vec3{v->GetMatrix().m[0], v->GetMatrix().m[1], v->GetMatrix().m[2]}; }
Vec3 ForwardAxis(const VehicleMover* v) { return Vec3{v->GetMatrix().m[8], v->GetMatrix().m[9], v->GetMatrix().m[10]}; }

// Height is left out, so slopes do not lengthen the distance.
float FlatDistance(const Vec3& a, const Vec3& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// A negative grip marks one not yet measured, and it counts as none. A NaN fails the comparison
// and also becomes 0.
float NonNegative(float grip) { return grip > 0.0f ? grip : 0.0f; }

} // namespace

void AIVehicleDriver::Reset() {
    VehicleDriver::Reset();
    // The pedals start as if off the brake, and the speed smoothing starts from a standstill.
    notBraking = 1;
    prevTargetSpeed = 0.0f;
    lastBrake = 0.0f;
}

// A quadratic in speed that serves twice: as the braking margin in updateTargetSpeed and as the
// race driver's steering radius.
float AIVehicleDriver::lookAheadDistance(float v) const {
    const AIParams& p = vehicle->m_AiParams;
    return p.Get(AIParams::LOOK_AHEAD_BASE) + p.Get(AIParams::LOOK_AHEAD_PER_SPEED) * v +
           p.Get(AIParams::LOOK_AHEAD_PER_SPEED_SQUARED) * v * v;
}

void AIVehicleDriver::measureGrip(bool reseedTyres) {
    float sLat = 0.0f, sLong = 0.0f, uLat = 0.0f, uLong = 0.0f;
    const int32_t axles = vehicle->m_AxleCount;
    for (Axle* axle : vehicle->m_Axles) {
        if (axle == nullptr) continue;
        for (Wheel* wheel : axle->m_Wheels) {
            Tyre* tyre = wheel ? wheel->m_Tyre : nullptr;
            if (tyre == nullptr) continue;
            // One wheel can stand for several tyres; the count is held to at least 1 because it is
            // also a divisor.
            const float n = static_cast<float>(tyre->m_Model ? std::max(1, tyre->m_Model->m_NumTyres) : 1);
            if (reseedTyres && axles > 0) {
                // The weight is shared as if each axle had two wheels: 2000 kg on two axles with
                // single tyres gives 4900 N a tyre. The load is set before the tyre is reset.
                tyre->m_StaticLoad = vehicle->m_Mass * 9.8f / (2.0f * n * static_cast<float>(axles));
                tyre->Reset();
            }
            sLat += n * tyre->m_MaxForceLat;
            sLong += n * tyre->m_MaxForceLong;
            uLat += std::fabs(tyre->m_ForceLat);
            uLong += std::fabs(tyre->m_ForceLong);
        }
    }
    // A vehicle of no mass keeps its last grips (nothing to divide by).
    if (vehicle->m_Mass > 0.0f) {
        // A negative grip means no measurement yet, so the first one is taken whole. Later ones
        // count a tenth: an old 8 and a new 10 give 8.2. Force over mass makes these
        // accelerations.
        const float mLong = longGrip < -0.001f ? 0.0f : 0.9f;
        const float mLat = latGrip < -0.001f ? 0.0f : 0.9f;
        longGrip = mLong * longGrip + (1.0f - mLong) * sLong / vehicle->m_Mass;
        latGrip = mLat * latGrip + (1.0f - mLat) * sLat / vehicle->m_Mass;
    }
    // With almost no force available the tyres count as fully used, which also avoids dividing by
    // zero.
    latGripUsage = sLat > 1.0f ? uLat / sLat : 1.0f;
    longGripUsage = sLong > 1.0f ? uLong / sLong : 1.0f;
}

void AIVehicleDriver::updateTargetSpeed(bool reseedTyres) {
    // Without physics the last target speed stays in place.
    if (vehicle->m_PhysicsLevel == 0) return;
    const Tuning t = tuning();
    const LookAheadList& list = vehicle->m_Ai.lookAhead;
    const int32_t n = std::clamp(list.count, 0, POINTS);
    const float v = vehicle->m_Speed;
    const float margin = t.marginScale * lookAheadDistance(v);
    // The grips must be measured before they are read on the next line.
    measureGrip(reseedTyres);
    const float lat = NonNegative(latGrip), lon = NonNegative(longGrip);
    segmentLength[0] = 0.0f;
    // An empty list gives a target of 0, which updatePedals answers with full brake.
    float target = n > 0 ? list.speeds[0] : 0.0f;
    const Vec3 position = MoverPosition(vehicle);
    Vec3 prevDir{0.0f, 0.0f, 0.0f};
    float prevLength = 0.0f;
    if (n > 1) {
        const Vec3 p1 = list.Point(1);
        // The first leg runs from the vehicle itself, not from the list's point 0, which may lag
        // behind it.
        prevDir = FlatUnit(p1 - position);
        prevLength = (p1 - position).Length();
    }
    float weighted = 0.0f;
    float along = prevLength; // unweighted distance to the corner at point i - 1
    // The distance a traffic driver needs before a corner counts grows from 2.5 m at rest to 10 m
    // at 10 m/s and above.
    const float reachNeeded = 2.5f + 7.5f * ClampFloat(0.1f * v, 0.0f, 1.0f);
    // Each pass judges the corner at point i - 1 between two legs, and the lowest speed that still
    // allows braking for a corner wins.
    for (int32_t i = 2; i < n; ++i) {
        const Vec3 a = list.Point(i - 1), b = list.Point(i);
        const float length = (b - a).Length();
        // findLookAheadPoint reads these lengths later, so this must have run on the same list
        // before the steering does.
        segmentLength[i] = length;
        const Vec3 dir = FlatUnit(b - a);
        const float cosine = prevDir.x * dir.x + prevDir.z * dir.z;
        const float angle = fastAcos(cosine);
        // The radius is leg length over turning angle: 10 m turning by 0.5 rad gives 20 m, and
        // with a grip of 8 about 12.6 m/s. A nearly straight joint gets a huge radius instead of a
        // division by zero.
        const float radius = (std::fabs(cosine) < 0.999999f && angle > 0.0f) ? length / angle : 100000.0f;
        float grip = lat * t.cornerFactor;
        if (t.trafficCornerBoost && cosine < 0.2f) {
            // The factor is 1 at a cosine of 0.2, so the grip does not jump there; a right angle
            // gives 0.83, squared about 0.69.
            const float f = 1.0f / (1.2f - cosine);
            grip *= f * f;
        }
        const float vmax = std::min(std::sqrt(radius * grip), list.speeds[i]);
        const float x = std::min(vmax / 65.0f, 1.0f);
        // The exponent runs from 5 to 60 as the corner speed nears 65 m/s, so bends shorten the
        // counted braking distance more at speed. With a cosine of 0.9 and vmax 32.5 it is 18.75,
        // and a 20 m leg counts for about 2.8 m.
        const float exponent = 5.0f + 55.0f * x * x;
        // The floor matters because a negative base with a fractional exponent would give NaN.
        const float base = cosine >= t.cosineFloor ? cosine : t.cosineFloor;
        weighted += prevLength * std::pow(base, exponent);
        prevLength = length;
        const float reach = std::max(weighted - margin, 0.0f);
        // This is the speed from which the vehicle can still brake to vmax over the reach: vmax
        // 10, grip 8 and 25 m give about 22.4 m/s. The lower bound keeps a corner's limit at about
        // 2.24 m/s or more.
        const float allowed = std::sqrt(std::max(vmax * vmax + 2.0f * lon * reach, 5.01f));
        // A race driver ignores the first corner at 5 m/s or more, when it is too close to act on;
        // a traffic driver goes by the distance to it.
        const bool counts = t.trafficCornerReach ? along > reachNeeded : !(i == 2 && v >= 5.0f);
        if (counts) target = std::min(target, allowed);
        along += length;
        prevDir = dir;
    }
    if (Engine* engine = Engine::Of(vehicle)) {
        target = std::min({target, engine->GetSpeedAtMaxRpm(), 100.0f});
    }
    // Targets of 0.5 or less skip the smoothing, so a stop takes effect at once.
    if (target > 0.5f) {
        const float p = prevTargetSpeed;
        const float da = target - v, db = p - v, dc = target - p;
        // Large differences get little smoothing. At 20 m/s with a previous target of 19 and a new
        // one of 10, k is 0.1 and the result 10.9.
        float k = std::min(5.0f / (std::max(std::fabs(da), 1.0f) * std::max(std::fabs(db), 5.0f)), 0.99f);
        if (da > 0.0f && db > 0.0f && dc > 0.0f) {
            const float w = std::min(std::pow(std::max(longGripUsage, 0.0f), t.smoothingExponent), 1.0f);
            // While speeding up, used grip holds the target back: at full use k becomes 1 and the
            // target stays at its previous value.
            k = std::min(k + (1.0f - k) * w, 1.0f);
        }
        target = k * p + (1.0f - k) * target;
    }
    prevTargetSpeed = target;
    vehicle->m_TargetSpeed = target;
}

// Finds where the planned line first leaves a circle of radius r round the vehicle. It also moves
// point 0 of the list onto the vehicle, so updateSteering must call it before reading that point.
Vec3 AIVehicleDriver::findLookAheadPoint(float r) {
    LookAheadList& list = vehicle->m_Ai.lookAhead;
    const int32_t n = std::clamp(list.count, 0, POINTS);
    const Vec3 position = MoverPosition(vehicle);
    if (n == 0) return position;
    list.SetPoint(0, position, list.points[0][3]);
    // The first leg has changed with point 0, so its length is measured anew; the others come from
    // updateTargetSpeed.
    if (n > 1) segmentLength[1] = FlatDistance(position, list.Point(1));
    Vec3 candidate = position;
    for (int32_t i = 1; i < n; ++i) {
        const Vec3 a = list.Point(i - 1), b = list.Point(i);
        const Vec3 off = b - position;
        if (off.x * off.x + off.y * off.y + off.z * off.z < r * r) {
            candidate = b;
            continue;
        }
        const float length = segmentLength[i];
        // A segment of no length has no direction: its end is the candidate.
        if (!(length > 0.0f)) {
            candidate = b;
            continue;
        }
        const Vec3 unit = (b - a) * (1.0f / length);
        AICircle circle{position, r};
        float t = 0.0f;
        if (firstRayCircleHit(circle, a, unit, &t)) return a + unit * t;
        // If the exact test finds no hit, the segment is sampled at every twentieth of its length.
        const float step = 0.05f * length;
        for (float s = step; s < length; s += step) {
            const Vec3 p = a + unit * s;
            if (FlatDistance(p, position) >= r) return p;
        }
        candidate = b;
    }
    // When the whole list lies inside the circle, the last point is the aim.
    return candidate;
}

void AIVehicleDriver::updateSteering() {
    const Steering* steering = dynamic_cast<const Steering*>(vehicle->m_Steering);
    if (steering == nullptr || vehicle->m_Ai.lookAhead.count < 2) {
        vehicle->m_Steer = 0.0f;
        return;
    }
    const float v = vehicle->m_Speed;
    const Vec3 aim = findLookAheadPoint(steeringRadius(v));
    const Vec3 dir = FlatUnit(aim - vehicle->m_Ai.lookAhead.Point(0));
    const Vec3 side = SideAxis(vehicle);
    const float s = ClampFloat(dir.x * side.x + dir.y * side.y + dir.z * side.z, -1.0f, 1.0f);
    // Tyres near their limit turn less for the same angle, so with both usages at 1 the angle is
    // multiplied by 4.5.
    const float gain = tuning().steerGripGain ? 1.0f + 2.5f * latGripUsage + longGripUsage : 1.0f;
    float angle = fastAsin(s) * gain;
    const float range = steering->m_MaxSteeringAngle;
    // A steering part that cannot turn steers straight.
    float result = 0.0f;
    // The angle becomes a share of the steering range: 0.3 in a range of 0.6 gives 0.5.
    if (range > 0.0f) result = ClampFloat(angle, -range, range) / range;
    AIBrain* brain = vehicle->m_Brain;
    // Going backwards, the same wheel angle swings the vehicle the other way, so the sign is
    // turned.
    if (brain && (brain->getReverseTime() > 0.0f || brain->isReversing())) result = -result;
    vehicle->m_Steer = std::isfinite(result) ? ClampFloat(result, -1.0f, 1.0f) : 0.0f;
}

void AIVehicleDriver::updatePedals(const float /*gains*/[6]) {
    const Tuning t = tuning();
    const float v = vehicle->m_Speed;
    float vf = ForwardAxis(vehicle).Dot(vehicle->m_LinearVelocity);
    AIBrain* brain = vehicle->m_Brain;
    // During a planned reverse the speed is flipped, so backing up counts as progress and not as
    // rolling the wrong way.
    if (brain && brain->getReverseTime() > 0.0f) vf = -vf;
    const float s = vf < 0.0f ? -v : v;
    float throttle = 0.0f, brake = 0.0f;
    // At least two wheels must be on the ground, or one for a vehicle with two wheels or fewer;
    // otherwise throttle is given only up to 6 m/s and the brake stays off.
    const int32_t need = (vehicle->m_Chassis && vehicle->m_Chassis->m_WheelCount > 2) ? 2 : 1;
    const float target = vehicle->m_TargetSpeed;
    if (s <= -0.5f) {
        brake = 1.0f;
    } else if (vehicle->m_WheelsOnGroundPrev < need) {
        throttle = v <= 6.0f ? 1.0f : 0.0f;
    } else if (target > -0.1f && target < 0.5f) {
        brake = 1.0f;
    } else {
        // Within 1.5 m/s of the target the previous step decides: throttle comes only if it was
        // not braking, brake only if it was. This keeps the pedals from flickering between the
        // two.
        const float err = s - std::fabs(target);
        if (err < 0.0f) {
            if (err < -1.5f || notBraking == 1) throttle = std::min(-err * t.throttleGain, 1.0f);
        } else if (err > t.fullBrakeAbove || v < 1.0f) {
            brake = 1.0f;
        } else if (err >= 1.5f || notBraking == 0) {
            brake = t.brakeGain * err;
        }
    }
    // The cap that GSAIBrain::throttleRule sets takes effect here.
    throttle = std::min(throttle, vehicle->m_MaxThrottle);
    brake = std::min(brake, vehicle->m_MaxBrake);
    // A value that is not finite ends in the cautious choice, no throttle and full brake.
    if (!std::isfinite(throttle)) throttle = 0.0f;
    if (!std::isfinite(brake)) brake = 1.0f;
    // The flag is taken after the caps, so a brake limited to nothing counts as not braking.
    notBraking = brake <= 0.001f ? 1 : 0;
    lastBrake = brake;
    vehicle->m_Throttle = throttle;
    vehicle->m_Brake = brake;
    vehicle->m_Handbrake = 0.0f;
}

AIVehicleDriver::Tuning AIRaceDriver::tuning() const {
    Tuning t;
    t.cornerFactor = cornerFactor;
    t.cosineFloor = 0.01f;
    t.steerGripGain = false;
    return t;
}

float AIRaceDriver::steeringRadius(float speed) const {
    float r = lookAheadDistance(speed);
    const LookAheadList& list = vehicle->m_Ai.lookAhead;
    float w = 0.0f;
    for (int32_t j = 0; j < 4 && j < list.count; ++j) w += std::fabs(list.points[j][3]);
    w *= 2.0f;
    if (w > 1.0f) {
        const Axle* first = vehicle->m_Axles[0];
        // Large fourth values in the first four points pull the aim closer, by half at most: a sum
        // of 0.75 doubles to 1.5 and cuts 15 m to 10. Twice the first axle's offset is the lower
        // bound on this path.
        r = std::max(r / std::min(w, 2.0f), 2.0f * (first ? first->m_WheelBaseOffset : 0.0f));
    }
    return r;
}

AIVehicleDriver::Tuning TrafficDriver::tuning() const {
    Tuning t;
    t.trafficCornerBoost = true;
    // Three times the margin makes traffic slow for corners sooner.
    t.marginScale = 3.0f;
    t.trafficCornerReach = true;
    // So small an exponent turns even light use of grip into nearly full weight (0.1 gives about
    // 0.98), so traffic raises its target speed very gradually.
    t.smoothingExponent = 0.01f;
    t.steerGripGain = false;
    // With these gains, 4 m/s too slow gives 0.2 throttle and 3 m/s too fast gives 0.3 brake; more
    // than 10 m/s too fast gives full brake.
    t.throttleGain = 0.05f;
    t.fullBrakeAbove = 10.0f;
    t.brakeGain = 0.1f;
    return t;
}
