#pragma once
// GSPoliceHelicopter (mover keyword "GSPOLICEHELICOPTER"): the helicopter of the police
// chase. Its encounter state places it over the player, starts it with
// FollowPlayerTrailer, gives it the officer and hooks him under it; from then on it runs
// a short script of flight phases over the flight modes of GSFlyingMover:
//
//   0 following      7.5 s homing onto a point 2 left, 10 up and 2 behind the trailer
//   1 first hover    a 1.5 s glide to 3 left, 8 up, 2 behind; then the officer drops
//   2 second hover   another 1.5 s at that point
//   3 climbing away  a 5 s climb to 100 above the trailer
//   4 done           it stays there
//
// It faces along the trailer, turned toward its own line of flight by at most 10
// degrees, banks (up to 20 degrees) and pitches (up to 0.35 rad) with its motion, spins
// its rotor ("ROTORS" of its graphics archive, drawn on every second frame), keeps
// itself over the road and plays its looping "chopper" voice.
//
// Script: the mover's scope, then GSPOLICEHELICOPTER { ROPEATTACH_INSTANCE name }; the
// named node of its scene is where the officer hangs. A missing rope node or rotor is
// logged and skipped. Like a plain mover it has no type word of its own.

#include "actors/characters/GSFlyingMover.h"
#include "sound/Sound3d.h"

#include <cstdint>

class GSPoliceCharacter;
class ScriptReader;
class T_INSTANCE;

class GSPoliceHelicopter : public GSFlyingMover {
public:
    enum Phase : int32_t { FOLLOWING = 0, FIRST_HOVER = 1, SECOND_HOVER = 2, CLIMBING = 3, DONE = 4 };

    static constexpr float FOLLOW_X = -2.0f, FOLLOW_Y = 10.0f, FOLLOW_Z = -2.0f;
    static constexpr float FOLLOW_TIME = 7.5f;
    static constexpr float FOLLOW_MIN_HORIZON = 0.1f, FOLLOW_MAX_HORIZON = 0.5f, FOLLOW_DIVISOR = 3.0f;
    static constexpr float HOVER_X = -3.0f, HOVER_Y = 8.0f, HOVER_Z = -2.0f;
    static constexpr float HOVER_TIME = 1.5f;
    static constexpr float CLIMB_TIME = 5.0f;
    // sin and cos of 10 degrees: the most the heading turns from the trailer's.
    static constexpr float SIN_10 = 0.173648f, COS_10 = 0.984808f;
    static constexpr float MAX_PITCH = 0.35f;
    static constexpr float FULL_PITCH_SPEED = 45.0f;
    static constexpr float BANK_RATE = 1.0f;
    static constexpr float PITCH_RATE = 5.0f;
    static constexpr int32_t VOLUME = 16383;

    GSPoliceHelicopter();
    ~GSPoliceHelicopter() override;

    bool Render() override;
    void Reset() override;
    // The flight mode's step, the phase script, the rotor's place and the attitude.
    void Update() override;
    // The chopper voice, refreshed every step (the world runs it right after Update).
    void UpdateSound() override;
    void ReadScript(ScriptReader& reader) override;
    // Placement: the flight's output position, kept over the road.
    void SyncFromBody() override;

    // Follows the player's trailer (phase 0); without a trailer it stays idle.
    void FollowPlayerTrailer();
    void UpdateAttitude();

    // The bank target for a heading (dz: its forward part in the trailer's axes) and the
    // sign of the sideways motion; the pitch target for a horizontal speed and the sign
    // of the forward motion.
    static float BankTarget(float dz, float localX);
    static float PitchTarget(float horizontalSpeed, float localZ);
    // The heading in the trailer's axes for a horizontal direction of flight there
    // (dx, dz): mirrored forward, turned at most 10 degrees from straight ahead.
    static void LimitHeading(float* dx, float* dz);

    int32_t GetPhase() const { return m_Phase; }
    void SetOfficer(GSPoliceCharacter* officer);
    GSPoliceCharacter* GetOfficer() const;
    void SetTrailer(Mover* trailer) { m_TrailerRef.Set(trailer); }
    T_INSTANCE* GetRopeNode() const { return m_RopeNode; }
    T_INSTANCE* GetRotor() const { return m_Rotor; }
    void SetRotor(T_INSTANCE* rotor) { m_Rotor = rotor; }
    float GetBank() const { return m_Bank; }
    float GetPitch() const { return m_Pitch; }
    Sound3d& GetChopperVoice() { return m_ChopperVoice; }

    // ---- Fields, in order ----------------------------------------------------------------
    ObjectRef m_TrailerRef;
    int32_t m_Phase = FOLLOWING;
    uint8_t m_RotorToggle = 1;
    T_INSTANCE* m_Rotor = nullptr;
    float m_RotorAngle = 0.0f;
    float m_RotorRotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float m_Bank = 0.0f;
    float m_Pitch = 0.0f;
    T_INSTANCE* m_RopeNode = nullptr;
    Sound3d m_ChopperVoice;
    ObjectRef m_Officer;

private:
    static Mover* PlayerTrailer();
    void BindVoice();
    void StepPhases();
};
