#include "actors/characters/GSFlyingMover.h"

#include "shell/GameClock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Vec3 GSFlyingMover::WorldToLocal(const Mover* frame, const Vec3& world) {
    // A vector, not a point: the frame's position plays no part.
    return frame->ToLocal(frame->GetPosition() + world);
}

float GSFlyingMover::FollowHorizon(float timeLeft, float divisor, float minHorizon, float maxHorizon) {
    float horizon = divisor > 0.0f ? timeLeft / divisor : maxHorizon;
    horizon = std::min(std::max(horizon, minHorizon), maxHorizon);
    // A horizon of 0 (both bounds 0 from a caller) would divide by 0 below.
    return horizon > 0.0f ? horizon : MIN_CLIMB_HORIZON;
}

void GSFlyingMover::Follow(Mover* target, float x, float y, float z, float time, float minHorizon, float maxHorizon,
                           float divisor) {
    if (target == nullptr) {
        m_Mode = IDLE;
        return;
    }
    m_Target.Set(target);
    StartMode(FOLLOW);
    m_FollowOffset = Vec3{x, y, z};
    m_TotalTime = time;
    m_TimeLeft = time > MIN_FOLLOW_TIME ? time : MIN_FOLLOW_TIME;
    m_MinHorizon = minHorizon;
    m_MaxHorizon = maxHorizon;
    m_HorizonDivisor = divisor;
    m_Velocity = target->m_LinearVelocity;
    m_FlightPosition = GetPosition();
    m_Arrived = 0;
}

void GSFlyingMover::Hold(Mover* target, float x, float y, float z, float time) {
    m_Target.Set(target);
    StartMode(HOLD);
    m_TimeLeft = m_TotalTime = time > 0.0f ? time : 0.0f;
    m_HoldGoal = Vec3{x, y, z};
    m_HoldStart = target ? WorldToLocal(target, GetPosition() - target->GetPosition()) : Vec3{0.0f, 0.0f, 0.0f};
    m_Held = 0;
}

void GSFlyingMover::Climb(float /*unusedX*/, float /*unusedY*/, float /*unusedZ*/, float time) {
    StartMode(CLIMB);
    m_TimeLeft = m_TotalTime = time;
    m_Climbed = 0;
}

void GSFlyingMover::StartMode(uint8_t mode) {
    // From idle the output is where the mover stands; otherwise the last mode's output
    // stays until the new mode's first step, so that the placement does not jump back.
    if (m_Mode == IDLE) m_Output = GetPosition();
    m_Mode = mode;
}

void GSFlyingMover::Update() {
    switch (m_Mode) {
    case FOLLOW: StepFollow(); break;
    case HOLD: StepHold(); break;
    case CLIMB: StepClimb(); break;
    default: break;
    }
}

void GSFlyingMover::StepFollow() {
    Mover* target = GetTarget();
    if (target == nullptr || !(m_TimeLeft > ARRIVED_TIME)) {
        m_Arrived = 1;
        return;
    }
    m_GoalPoint = target->GetPosition() + target->ToWorld(m_FollowOffset);
    // The aim point starts far ahead of the target and closes in on the offset point as
    // the time runs out.
    const float share = m_TotalTime > 0.0f ? m_TimeLeft / m_TotalTime : 1.0f;
    const float lead = target->m_Speed * LEAD_SPEED_SCALE + share * LEAD_DISTANCE;
    m_GoalPoint += target->ToWorld(Vec3{0.0f, 0.0f, lead});
    const float dt = g_StepTime;
    m_TimeLeft -= dt;
    const float horizon = FollowHorizon(m_TimeLeft, m_HorizonDivisor, m_MinHorizon, m_MaxHorizon);
    m_Acceleration = ((m_GoalPoint - m_FlightPosition) - m_Velocity * horizon) * (1.0f / (horizon * horizon));
    m_Velocity += m_Acceleration * dt;
    m_FlightPosition += m_Velocity * dt;
    m_FlightPosition.y = m_GoalPoint.y;
    m_Output = m_FlightPosition;
}

void GSFlyingMover::StepHold() {
    Mover* target = GetTarget();
    if (target == nullptr) {
        m_Held = 1;
        return;
    }
    // s runs from 1 at the start to 0 at the end along a cosine ease; a hold of no time
    // is at its goal at once.
    const float s = m_TotalTime > 0.0f
                        ? (std::cos((1.0f - m_TimeLeft / m_TotalTime) * std::numbers::pi_v<float>) + 1.0f) * 0.5f
                        : 0.0f;
    const Vec3 offset = m_HoldStart * s + m_HoldGoal * (1.0f - s);
    const Vec3 point = target->GetPosition() + target->ToWorld(offset);
    const float dt = g_StepTime;
    if (dt > 0.0f) m_Velocity = (point - GetPosition()) * (1.0f / dt);
    m_Output = point;
    m_TimeLeft = m_TimeLeft - dt;
    // The crumbs that summed step times leave count as none.
    if (m_TimeLeft <= TIME_CRUMB) {
        m_TimeLeft = 0.0f;
        m_Held = 1;
    }
}

void GSFlyingMover::StepClimb() {
    Mover* target = GetTarget();
    const Vec3 here = GetPosition();
    if (target == nullptr) {
        // Nothing to climb above: the climb is over where it stands.
        m_Climbed = 1;
        m_Output = here;
        return;
    }
    const Vec3 goal{here.x, target->GetPosition().y + CLIMB_HEIGHT, here.z};
    if ((goal - here).LengthSquared() < CLIMB_DONE_RADIUS_SQ) {
        m_Climbed = 1;
        m_Output = here;
        return;
    }
    const float horizon = std::max(m_TimeLeft, MIN_CLIMB_HORIZON);
    const float dt = g_StepTime;
    m_Acceleration = ((goal - here) - m_Velocity * horizon) * (1.0f / (horizon * horizon));
    m_TimeLeft -= dt;
    m_Velocity += m_Acceleration * dt;
    m_Output = here + m_Velocity * dt;
}
