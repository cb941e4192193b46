#pragma once
// GSFlyingMover: the base of the game's aircraft (the police helicopter and the UFO). It
// flies relative to another mover, its target (the player's trailer in the game), in
// one of three modes, each of which computes a new position (and velocity) once per
// update and raises a flag when it is done:
//
//   follow  a timed homing flight to a point fixed in the target's axes, aiming far
//           ahead of the target at first and closing in on the point as the time runs
//           out; the height is taken from the aim point directly;
//   hold    an eased glide (cosine ease) from where the mover is to a new offset in the
//           target's axes while the target moves; once the time is up it keeps station
//           at that offset;
//   climb   a climb to 100 units above the target, done within 5 units of that point.
//
// The derived class decides what comes next, places itself at the output position in
// its own placement, and orients and draws itself. The physics body is not used to fly.
//
// A local vector (a, b, c) of the target's axes is a x X + b x Y + c x Z, with X, Y and
// Z the rows of the target's matrix.

#include "core/Maths.h"
#include "core/Object.h"
#include "world/movers/Mover.h"

#include <cstdint>

class GSFlyingMover : public Mover {
public:
    enum FlightMode : uint8_t { IDLE = 0, FOLLOW = 1, HOLD = 2, CLIMB = 3 };

    // A follow shorter than this runs this long.
    static constexpr float MIN_FOLLOW_TIME = 0.1f;
    // A follow whose time left is at or below this has arrived.
    static constexpr float ARRIVED_TIME = 0.01f;
    // The aim point's lead: target speed x this + (time left / total) x LEAD_DISTANCE.
    static constexpr float LEAD_SPEED_SCALE = 0.25f;
    static constexpr float LEAD_DISTANCE = 80.0f;
    static constexpr float CLIMB_HEIGHT = 100.0f;
    static constexpr float CLIMB_DONE_RADIUS_SQ = 25.0f;
    // The climb's horizon (its time left) never falls below this, so that a climb whose
    // time runs out before it is within reach stays finite.
    static constexpr float MIN_CLIMB_HORIZON = 0.1f;
    // What summed step times leave of a timer that should have run out.
    static constexpr float TIME_CRUMB = 1e-5f;

    GSFlyingMover() = default;

    // The current mode's step alone (the Mover update is not run).
    void Update() override;

    // Follow mode toward (x, y, z) in the target's axes over `time` seconds (at least
    // MIN_FOLLOW_TIME of time left; the total keeps the given value), with the horizon
    // (time left / divisor) held within [minHorizon, maxHorizon]. A null target leaves
    // the mover idle.
    void Follow(Mover* target, float x, float y, float z, float time, float minHorizon, float maxHorizon,
                float divisor);
    // Hold mode: an eased glide to (x, y, z) in the target's axes over `time` seconds.
    // A hold of no time is done at once (it keeps station at the goal offset).
    void Hold(Mover* target, float x, float y, float z, float time);
    // Climb mode: to CLIMB_HEIGHT above the target in about `time` seconds. The three
    // leading arguments are not used.
    void Climb(float unusedX, float unusedY, float unusedZ, float time);
    // The time left of a follow; 0.0 in the other modes.
    float GetTimeLeft() const { return m_Mode == FOLLOW ? m_TimeLeft : 0.0f; }

    Mover* GetTarget() const { return static_cast<Mover*>(m_Target.Get()); }
    void SetTarget(Mover* target) { m_Target.Set(target); }
    uint8_t GetFlightMode() const { return m_Mode; }
    bool HasArrived() const { return m_Arrived != 0; }
    bool IsHeld() const { return m_Held != 0; }
    bool HasClimbed() const { return m_Climbed != 0; }
    const Vec3& GetOutputPosition() const { return m_Output; }
    const Vec3& GetFlightVelocity() const { return m_Velocity; }
    float GetTotalTime() const { return m_TotalTime; }
    // The follow step's horizon for a time left: time left / divisor within [min, max]
    // (the maximum when the divisor is not above 0; never 0 or below).
    static float FollowHorizon(float timeLeft, float divisor, float minHorizon, float maxHorizon);

    // A world vector in a mover's axes (Mover::ToWorld is the way back).
    static Vec3 WorldToLocal(const Mover* frame, const Vec3& world);

    // ---- Fields, in order ----------------------------------------------------------------
    Vec3 m_Velocity{0.0f, 0.0f, 0.0f};
    Vec3 m_Output{0.0f, 0.0f, 0.0f};
    Vec3 m_GoalPoint{0.0f, 0.0f, 0.0f};
    ObjectRef m_Target;
    uint8_t m_Mode = IDLE;
    uint8_t m_Climbed = 0;
    uint8_t m_Held = 0;
    uint8_t m_Arrived = 0;
    Vec3 m_Acceleration{0.0f, 0.0f, 0.0f};
    Vec3 m_FlightPosition{0.0f, 0.0f, 0.0f};
    float m_TimeLeft = 0.0f;
    float m_TotalTime = 0.0f;
    Vec3 m_FollowOffset{0.0f, 0.0f, 0.0f};
    float m_MinHorizon = 0.0f;
    float m_MaxHorizon = 0.0f;
    float m_HorizonDivisor = 0.0f;
    Vec3 m_HoldGoal{0.0f, 0.0f, 0.0f};
    Vec3 m_HoldStart{0.0f, 0.0f, 0.0f};

private:
    void StartMode(uint8_t mode);
    void StepFollow();
    void StepHold();
    void StepClimb();
};
