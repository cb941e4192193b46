// The car, race-car and bike chassis: the car's part words, its assists and drive layout,
// the per-step rear slip angle, yaw rate, oversteer timer and bounce limit, the brake
// capacity; the race car's forced race parts; the bike's lean.

#include "vehicle/CarChassis.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "platform/physics/Kit.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/Brakes.h"
#include "vehicle/Clutch.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/Pacejka96Model.h"
#include "vehicle/RaceCarAssists.h"
#include "vehicle/RaceCarDrivetrain.h"
#include "vehicle/RaceCarSteering.h"
#include "vehicle/Steering.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/TruckSteering.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds a car from the part words of its script, wires its assists to the wheels, and measures
// each step how far the rear slides. The reading methods fit parts into the vehicle's slots and
// the chassis's part list; Setup then adds the assists the physics type calls for and works out
// which axles are driven, and CheckPhysicsType sets their strengths. The rear slip angle found in
// Update is shared state: the brake weave and the race car's brake assist both read it. The race
// car swaps in its own part types, while the bike leaves all this aside and leans by torques taken
// from its steering.
constexpr float kDegrees = 0.017453292f;

// The simulation's step: the timer runs on the fixed step, not on the frame.
float StepTime() { return g_FixedStepLength > 0.0f ? g_FixedStepLength : 1.0f / 60.0f; }

// A named part: no shared definitions are kept, so nothing is fitted; a scope that
// follows the name is passed over so that its words stay out of the vehicle's.
void SkipNamedPart(ScriptReader& reader, const char* part) {
    // The current token is the part's name and is printed before the reader moves on.
    DebugPrint("VEH-ERROR: %s %s: no shared %s definitions are kept; nothing is fitted\n", part, reader.GetToken(),
               part);
    reader.NextToken();
    if (reader.TokenIs("{")) {
        reader.SkipScope(0);
    } else if (reader.HasToken()) {
        // The word belongs to whatever comes next, so it goes back for the caller to read.
        reader.UngetToken();
    }
}

} // namespace

// ---- Car chassis --------------------------------------------------------------------------------

CarChassis::CarChassis(VehicleMover* vehicle) : Chassis(vehicle) { CarChassis::Reset(); }

void CarChassis::Reset() {
    Chassis::Reset();
    m_RearSlipAngle = 0.0f;
    m_YawRate = 0.0f;
    // A starting value only; Update replaces it with the second axle's own offset once there is
    // one.
    m_RearAxleOffset = -1.5f;
    m_OversteerTimer = 0.0f;
}

// A null part leaves the fitted one in place, so a scope that could not be read does not strip the
// vehicle. Without a slot, as when there is no vehicle, the part only joins the chassis's list.
void CarChassis::FitPart(VehicleComponent** slot, VehicleComponent* part) {
    if (part == nullptr) return;
    if (slot && *slot) {
        VehicleComponent* old = *slot;
        *slot = nullptr;
        // The slot is emptied before this call, so nothing can reach the old part through the
        // vehicle while it is being removed.
        RemoveComponent(old);
    }
    AddComponent(part);
    if (slot) *slot = part;
}

// Returns true even when no clutch was made, because the word has been dealt with and must not be
// offered to another reader.
bool CarChassis::ReadClutch(ScriptReader& reader, bool race) {
    VehicleMover* vehicle = GetVehicle();
    reader.NextToken();
    Clutch* clutch = nullptr;
    // On a race car a bare scope means the race clutch; other cars have to name RACE-CAR to get
    // it.
    if (reader.TokenIs("RACE-CAR") || (race && reader.TokenIs("{"))) {
        clutch = new RaceCarClutch(reader);
    } else if (reader.TokenIs("{")) {
        clutch = new GenericClutch(reader);
    } else if (!race) {
        // Another word in place of a scope is used up here, and the clutch keeps its defaults.
        clutch = new GenericClutch;
    } else {
        DebugPrint("VEH-ERROR: CLUTCH %s: a race car's clutch needs its scope; no clutch is fitted\n", reader.GetToken());
    }
    FitPart(vehicle ? &vehicle->m_Clutch : nullptr, clutch);
    return true;
}

// Picks the engine type as ReadClutch does, but a named engine fits nothing: the pointer stays
// null and FitPart keeps any engine already there.
bool CarChassis::ReadEngine(ScriptReader& reader, bool race) {
    VehicleMover* vehicle = GetVehicle();
    reader.NextToken();
    Engine* engine = nullptr;
    if (reader.TokenIs("RACE-CAR") || (race && reader.TokenIs("{"))) {
        engine = new TractionControlEngine(reader, vehicle);
    } else if (reader.TokenIs("{")) {
        engine = new Engine(reader, vehicle);
    } else {
        SkipNamedPart(reader, "ENGINE");
    }
    FitPart(vehicle ? &vehicle->m_Engine : nullptr, engine);
    return true;
}

bool CarChassis::ReadGearbox(ScriptReader& reader, bool race) {
    VehicleMover* vehicle = GetVehicle();
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        SkipNamedPart(reader, "GEARBOX");
        return true;
    }
    Gearbox* gearbox = race ? new RaceCarGearbox : new Gearbox;
    // The owner is set before the scope is read, so the gearbox already knows its chassis and
    // vehicle while reading.
    if (vehicle) gearbox->SetOwner(this, vehicle);
    gearbox->ReadScript(reader);
    FitPart(vehicle ? &vehicle->m_Gearbox : nullptr, gearbox);
    return true;
}

// Both race forms, a RACE-CAR word before the scope or a bare scope on a race car, lead to the
// same steering class. On a bad word it returns before touching the vehicle, so earlier steering
// stays fitted.
bool CarChassis::ReadSteering(ScriptReader& reader, bool race) {
    VehicleMover* vehicle = GetVehicle();
    reader.NextToken();
    Steering* steering = nullptr;
    if (reader.TokenIs("RACE-CAR")) {
        reader.NextToken();
        if (!reader.TokenIs("{")) {
            DebugPrint("VEH-ERROR: STEERING RACE-CAR: expected openscope, got (%s)\n", reader.GetToken());
            // Put back because it may be the next word of the vehicle's scope; at the end of the
            // script there is nothing to return.
            if (reader.HasToken()) reader.UngetToken();
            return true;
        }
        steering = new RaceCarSteering(reader);
    } else if (reader.TokenIs("{")) {
        steering = race ? static_cast<Steering*>(new RaceCarSteering(reader)) : new GenericSteering(reader);
    } else {
        DebugPrint("VEH-ERROR: Expecting openscope; instead got (%s).\n", reader.GetToken());
        return true;
    }
    if (vehicle == nullptr) {
        // Without a vehicle nothing would take ownership, so the steering just read is deleted
        // here.
        delete steering;
        return true;
    }
    // The old steering leaves the part list before the pointer is overwritten; afterwards there
    // would be no way to find it from here.
    if (vehicle->m_Steering) RemoveComponent(vehicle->m_Steering);
    vehicle->m_Steering = steering;
    AddComponent(steering);
    return true;
}

// True means that the word was used up. Words not known here go on to the base chassis, which also
// gets ENGINE and GEARBOX on a car that is not a race car.
bool CarChassis::ReadKeyword(ScriptReader& reader) {
    if (reader.TokenIs("DEBUG-CAR")) return true;
    if (reader.TokenIs("AUTOHANDBRAKE")) {
        HandbrakeController* handbrake = new HandbrakeController(reader);
        // Set after the scope has been read, so it holds whatever the scope did to the gain. The
        // two assists below follow the same pattern.
        handbrake->m_Gain = 1.0f;
        AddComponent(handbrake);
        return true;
    }
    if (reader.TokenIs("CLUTCH")) return ReadClutch(reader, false);
    if (reader.TokenIs("STEERING")) return ReadSteering(reader, false);
    if (reader.TokenIs("i4WD")) {
        RaceCarI4wdController* controller = new RaceCarI4wdController(reader);
        controller->m_Gain = 1.0f;
        AddComponent(controller);
        return true;
    }
    if (reader.TokenIs("TRACTION-ASSIST")) {
        RaceCarTractionAssist* assist = new RaceCarTractionAssist(reader);
        assist->m_Gain = 1.0f;
        AddComponent(assist);
        return true;
    }
    return Chassis::ReadKeyword(reader);
}

void CarChassis::Setup() {
    // Two different classes are looked for under this one tag; the casts sort out which of them
    // the script supplied.
    VehicleComponent* ayc = FindComponent("AYC");
    m_StabilityAssist = ObjectCast<RaceCarStabilityAssist>(ayc);
    m_YawControl = ObjectCast<YawController>(ayc);
    m_RaceBrakes = ObjectCast<RaceCarBrakes>(FindComponent("RCBRK"));
    const int32_t type = GetPhysicsType();
    // Types 1 and 3 need the stability assist and the race brakes, type 2 the yaw controller.
    // Parts the script already gave are kept, so running the set-up again adds no second copy.
    if (type == 1 || type == 3) {
        if (m_StabilityAssist == nullptr) {
            m_StabilityAssist = new RaceCarStabilityAssist;
            AddComponent(m_StabilityAssist);
        }
        if (m_RaceBrakes == nullptr) {
            m_RaceBrakes = new RaceCarBrakes;
            AddComponent(m_RaceBrakes);
        }
    } else if (type == 2 && m_YawControl == nullptr) {
        m_YawControl = new YawController;
        AddComponent(m_YawControl);
    }
    // Runs after the assists were added, so they are already in the part list when the base set-up
    // works through the chassis.
    Chassis::Setup();
    m_DriveLayout = DRIVE_NONE;
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr) return;
    // Null when the car has no traction assist; the driven wheels then have their slip limiter
    // cleared.
    auto* traction = ObjectCast<RaceCarTractionAssist>(FindComponent("TCRL"));
    auto giveAssist = [traction](Axle* axle) {
        // Reaches the first two wheels of an axle only; further wheels keep the limiter they had.
        for (int32_t i = 0; i < 2 && i < Axle::MAX_WHEELS; ++i) {
            if (axle->m_Wheels[i]) axle->m_Wheels[i]->m_SlipLimiter = traction;
        }
    };
    Axle* front = vehicle->m_AxleCount > 0 ? vehicle->m_Axles[0] : nullptr;
    Axle* rear = vehicle->m_AxleCount > 1 ? vehicle->m_Axles[1] : nullptr;
    if (front && front->m_DriveBias > 0.001f) {
        m_DriveLayout = DRIVE_FRONT;
        giveAssist(front);
    }
    if (rear && rear->m_DriveBias != 0.0f) {
        // A driven rear axle turns a front layout into both and anything else into rear. Only the
        // vehicle's first two axles are looked at.
        m_DriveLayout = m_DriveLayout == DRIVE_FRONT ? DRIVE_BOTH : DRIVE_REAR;
        giveAssist(rear);
    }
    for (Axle* axle : {front, rear}) {
        if (axle == nullptr) continue;
        for (Wheel* wheel : axle->m_Wheels) {
            // Set on driven and undriven axles alike, so a tyre on either can reach this chassis.
            if (wheel && wheel->m_Tyre) wheel->m_Tyre->m_RaceChassis = this;
        }
    }
}

void CarChassis::CheckPhysicsType() {
    const int32_t type = GetPhysicsType();
    if (type == 2) {
        if (m_YawControl) m_YawControl->m_Gain = 1.0f;
    } else if (type == 1 || type == 3) {
        if (m_StabilityAssist) {
            m_StabilityAssist->m_BetaDotS = 1.15f;
            // The assists take their strength from here rather than from their construction, so
            // this has to run after Setup has found or made them.
            m_StabilityAssist->m_Gain = 1.0f;
        }
        // This gain scales the push along the travel and also enters GetBrakeCapacity, where it
        // raises the result to 1.8 times.
        if (m_RaceBrakes) m_RaceBrakes->m_Gain = 0.8f;
        m_HandlingOffset = Vec3{0.0f, 0.6f, 0.0f};
    }
    // Replaces the script's ABS-STRENGTH for every physics type, so once this has run both
    // anti-lock controllers work at full strength.
    if (Brakes* brakes = Brakes::Of(GetVehicle())) brakes->m_AbsStrength = 1.0f;
    Chassis::CheckPhysicsType();
}

// Builds up while a rear-driven car under a player holds full throttle with steering and rear slip
// of the same sign, and fades otherwise. It stays between 0 and 1.
void CarChassis::StepOversteerTimer(float step) {
    const VehicleMover* v = GetVehicle();
    // Loses 5 percent per 1/60 second whatever the step length: a step of 1/30 gives 0.95 squared,
    // or 0.9025.
    const float f = std::pow(0.95f, step * 60.0f);
    // Airborne or not plays no part here; a speed of 4 or less, another drive layout or a driver
    // other than the player drops the timer to zero at once.
    if (v == nullptr || !v->IsPlayerDriven(false) || !(m_GroundSpeed > 4.0f) || m_DriveLayout != DRIVE_REAR) {
        m_OversteerTimer = 0.0f;
        return;
    }
    const bool into = m_RearSlipAngle * v->m_Steer > 0.0f;
    if (v->m_Throttle > 0.9f) {
        // Half the step is added each time, so it takes two seconds of holding to climb from 0 to
        // 1.
        m_OversteerTimer = into ? std::min(1.0f, m_OversteerTimer + step / 2.0f) : m_OversteerTimer * f;
    } else {
        // With the throttle eased it fades even when the signs agree, and twice as fast when they
        // do not.
        m_OversteerTimer *= into ? f : f * f;
    }
}

void CarChassis::Update() {
    VehicleMover* v = GetVehicle();
    if (v && v->m_Stabilizer && GetPhysicsType() == 0) {
        const int32_t now = static_cast<int32_t>(g_GameTimeMs);
        // The time since the later of the two contacts, since the smaller elapsed time belongs to
        // the more recent one.
        const int32_t e = std::min(now - m_SteepContactTime, now - m_SpecialSurfaceTime);
        // Ten degrees beyond the stabilizer's own angle: an angle of 20 gives cos 30, about 0.866.
        const float limit = std::cos((v->m_StabilizerAngle + 10.0f) * kDegrees);
        const bool on = MdtConeLimitIsEnabled(v->m_Stabilizer);
        if (e < 500) {
            // The matrix element is the cosine of the body's tilt from upright. The limit is
            // switched on only while the tilt is within that wider angle, so a car already tipped
            // further is not wrenched back.
            if (!on && v->GetMatrix().m[5] > limit) MdtConeLimitEnable(v->m_Stabilizer);
        } else if (on) {
            MdtConeLimitDisable(v->m_Stabilizer);
        }
    }
    // Comes before the slip angle work, which reads the chassis's local velocity and ground speed.
    Chassis::Update();
    if (v == nullptr) return;
    const Vec3 spin = WorldToVehicleFrame(v->GetMatrix(), v->m_AngularVelocity);
    m_YawRate = -spin.y;
    if (v->m_AxleCount > 1 && v->m_Axles[1]) m_RearAxleOffset = v->m_Axles[1]->m_WheelBaseOffset;
    if (v->m_WheelsOnGroundPrev > 0) {
        // Sideways speed at the rear axle rather than at the body's origin: the yaw rate adds its
        // lever arm. With 1.0 sideways, an offset of -1.5 and a yaw rate of 0.4 it is 1.6; at 20
        // forwards the angle is then about 0.08.
        const float lateral = m_LocalVelocity.x + std::fabs(m_RearAxleOffset) * m_YawRate;
        // The tiny floor avoids dividing by zero at standstill, and the absolute value lets the
        // sideways speed alone decide the sign, even in reverse.
        m_RearSlipAngle = std::atan(lateral / std::max(std::fabs(m_LocalVelocity.z), 0.0000001f));
    } else {
        // With no wheel on the ground there is no slide to measure, so the brake assist sees no
        // slip angle to fade by.
        m_RearSlipAngle = 0.0f;
    }
    StepOversteerTimer(StepTime());
    // Just after an impact the body may not leap upwards faster than the bounce limit.
    const float sinceHit = g_GameTimeSeconds - v->m_LastHitTime;
    // The lower bound shuts out a hit time that lies ahead of the clock.
    if (sinceHit >= 0.0f && sinceHit < 0.025f) {
        Vec3 velocity = v->m_LinearVelocity;
        const float horizontal = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
        // Runs from 6.3 at no horizontal speed up to 9.9 at 100 or more; at 50 it is 8.1. Only
        // upward speed is cut, so falling and horizontal motion stay as they were.
        const float cap = 6.3f + 3.6f * std::min(1.0f, 0.01f * horizontal);
        if (velocity.y > cap) {
            velocity.y = cap;
            v->SetLinearVelocity(velocity);
        }
    }
}

// An estimate from the tyre models, not from the forces of the present step. It is zero without a
// vehicle, and wheels whose tyre has no Pacejka96Model or no nominal load add nothing.
float CarChassis::GetBrakeCapacity(bool withRaceBrakes) const {
    const VehicleMover* v = GetVehicle();
    if (v == nullptr) return 0.0f;
    const float mass = v->m_ReferenceMass > 0.0f ? v->m_ReferenceMass : v->m_Mass;
    // Every wheel is taken to carry this same load, 2452.5 for a mass of 1000, whatever the number
    // of wheels.
    const float w = 2.4525f * mass;
    float sum = 0.0f;
    v->ForEachWheel([&](Wheel* wheel) {
        const Pacejka96Model* model = wheel->m_Tyre ? ObjectCast<Pacejka96Model>(wheel->m_Tyre->m_Model) : nullptr;
        if (model == nullptr || model->m_NominalLoad == 0.0f) return;
        const float fz0 = model->m_NominalLoad;
        const float d1 = model->m_Coefficients[Pacejka96Model::PDX1];
        const float d2 = model->m_Coefficients[Pacejka96Model::PDX2];
        // Peak friction at this load times the load. With a nominal load of 2000, PDX1 1.2 and
        // PDX2 -0.1, friction is 1.2 - 0.1 * 0.226, about 1.177, and the wheel adds about 2888.
        sum += ((w - fz0) / fz0 * d2 + d1) * w;
    });
    if (withRaceBrakes && m_RaceBrakes) return std::fabs(sum * (1.0f + m_RaceBrakes->m_Gain));
    return std::fabs(sum);
}

// ---- Race-car chassis -------------------------------------------------------------------------------

bool RaceCarChassis::ReadKeyword(ScriptReader& reader) {
    // These four words are caught before the car's own reader sees them, so a bare scope builds
    // the race version of each part.
    if (reader.TokenIs("CLUTCH")) return ReadClutch(reader, true);
    if (reader.TokenIs("ENGINE")) return ReadEngine(reader, true);
    if (reader.TokenIs("GEARBOX")) return ReadGearbox(reader, true);
    if (reader.TokenIs("STEERING")) return ReadSteering(reader, true);
    return CarChassis::ReadKeyword(reader);
}

void RaceCarChassis::CheckPhysicsType() {
    // Covers type 2, for which the car's Setup adds only a yaw controller. Once the pointer is set
    // this does not happen again.
    if (GetPhysicsType() == 2 && m_StabilityAssist == nullptr) {
        RaceCarStabilityAssist* assist = new RaceCarStabilityAssist;
        assist->m_VThreshold = 18.0f;
        assist->m_BetaMax = 1.0f;
        assist->m_BetaDotS = 1.0f;
        assist->m_TorqueScale = 20000.0f;
        assist->m_Gain = 1.0f;
        assist->Reset();
        AddComponent(assist);
        // Called by hand because the part joins here, outside the chassis's own Setup.
        assist->Setup();
        m_StabilityAssist = assist;
    }
    // Leaves the values above alone, as the car's version adjusts the stability assist for types 1
    // and 3 only.
    CarChassis::CheckPhysicsType();
}

// ---- Bike chassis ---------------------------------------------------------------------------------------

BikeChassis::BikeChassis(VehicleMover* vehicle) : Chassis(vehicle) { BikeChassis::Reset(); }

// Also run from the constructor. It stands the bike upright by dropping its whole rotation,
// heading included, and makes sure the cone limit that holds it up is on.
void BikeChassis::Reset() {
    Chassis::Reset();
    VehicleMover* v = GetVehicle();
    if (v == nullptr) return;
    v->SetRotation(Matrix4::Identity().m);
    if (v->m_Stabilizer && !MdtConeLimitIsEnabled(v->m_Stabilizer)) MdtConeLimitEnable(v->m_Stabilizer);
}

void BikeChassis::Setup() {
    const VehicleMover* v = GetVehicle();
    // A bike has one wheel per axle, so the first wheel stands for the whole axle; it stays null
    // when the axle is absent.
    m_FrontWheel = v && v->m_AxleCount > 0 && v->m_Axles[0] ? v->m_Axles[0]->m_Wheels[0] : nullptr;
    m_RearWheel = v && v->m_AxleCount > 1 && v->m_Axles[1] ? v->m_Axles[1]->m_Wheels[0] : nullptr;
    Chassis::Setup();
}

void BikeChassis::Update() {
    Chassis::Update();
    VehicleMover* v = GetVehicle();
    if (v == nullptr) return;
    const float s = m_FrontWheel ? m_FrontWheel->m_SteerAngle : 0.0f;
    // The lean takes the opposite sign to the steering angle; the yaw below is negated once more
    // and so follows the steering.
    const float sign = s < 0.0f ? 1.0f : -1.0f;
    const float q = std::sqrt(std::fabs(s));
    const float speed = m_GroundSpeed;
    // The square root makes small steering angles count strongly: an angle of 0.04 already gives
    // 0.2.
    const float lean = sign * q * v->m_Mass * 50.0f * speed;
    float roll = 0.0f, yaw = 0.0f;
    // Below this speed both torques stay zero, which also keeps the division by speed away from
    // zero.
    if (speed > 0.1f) {
        // The factor reaches its cap of 1.8 at speed 18. As the lean itself holds the speed, roll
        // grows with its square up to there and in proportion beyond.
        roll = std::min(0.1f * speed, 1.8f) * lean;
        // Past speed 30 the quotient cancels the speed within the lean, so yaw stops growing. The
        // second square root makes it proportional to the steering angle.
        yaw = -0.1f * std::min(30.0f / speed, 1.0f) * lean * q;
    }
    if (v->m_Stabilizer) {
        // Both values scale with mass, so light and heavy bikes are held upright alike. They are
        // set again each step and so follow changes to strength or mass.
        MdtConeLimitSetStiffness(v->m_Stabilizer, v->m_StabilizerStrength * v->m_Mass * 1000.0f);
        MdtConeLimitSetDamping(v->m_Stabilizer, v->m_StabilizerStrength * v->m_Mass * 3500.0f);
    }
    // The wheels are counted in their own pass: the last count is the previous step's.
    if (v->m_WheelsOnGroundPrev == 0) roll *= 0.1f;
    v->AddLocalTorque(Vec3{0.0f, 0.0f, roll});
    v->AddLocalTorque(Vec3{0.0f, yaw, 0.0f});
    for (Wheel* wheel : {m_FrontWheel, m_RearWheel}) {
        // Gives both tyres the same fixed load each step, whatever the bike's mass or lean.
        if (wheel && wheel->m_Tyre) wheel->m_Tyre->m_ForcedLoad = 20000.0f;
    }
}
