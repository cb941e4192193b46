#pragma once
// GSCharacter: the game's scripted character (mover keyword "GSCHARACTER"), a Character
// that stands where its path movement has brought it.
//
// GSHijacker: the base of the characters that board the player's trailer (the hobo and
// the biker riders). Its move network (the Character's MoveMan, data) runs move nodes
// numbered from 500; each running node calls one of the four shared move steps below
// (jump on, ride, fall, sway), and the network's links into the fall, sway and ride moves
// are let through by the five guards, which compare a pose request that the steps set.
// The encounter states steer the character only through two requests that last one
// update of the network (the behaviour: fall to side 0 or 1; the step: sway to side 0
// or 1); the character answers through the six notification hooks, which the derived
// classes turn into state messages.
//
// While it rides, the placement glues the character's root bone "Bip01" to the ridden
// vehicle's ride node ("Bikerpos"); while it jumps it blends from where it stood to the
// trailer's ride node; while it falls or sways it slides from the point where that move
// began, in the vehicle's axes.
//
// A character whose trailer, ride node or root bone is missing is left where it stands
// (logged once); a network without one of the move nodes the class names leaves it idle
// (logged once).

#include "core/Maths.h"
#include "core/Object.h"
#include "world/movers/Character.h"

#include <cstdint>

class AnimNode;
class MoveLink;
class MoveNode;
class T_INSTANCE;

class GSCharacter : public Character {
public:
    GV_OBJECT_CLASS(GSCharacter, Character)

    GSCharacter() = default;

    Mover* Clone() override;
    // Moves to the point the path movement has reached on its current segment (when it
    // follows a path), then reads the body back.
    void SyncFromBody() override;
};

class GSHijacker : public GSCharacter {
public:
    GV_OBJECT_CLASS(GSHijacker, GSCharacter)

    // Pose requests: what the move steps ask of the transition guards.
    enum Pose : int32_t {
        POSE_START = 0,
        POSE_RIDE = 1,
        POSE_FALL_FIRST = 2,
        POSE_FALL_SECOND = 3,
        POSE_SWAY_FIRST = 4,
        POSE_SWAY_SECOND = 5,
        POSE_IDLE = 6,
        POSE_LEAVE_BIKE = 7,
    };
    // The ride animation's time from which the character may fall or sway.
    static constexpr float ACTIVE_TIME = 200.0f;
    // A fall ends at the latest this long after it began (once its animation stopped).
    static constexpr float FALL_SECONDS = 2.0f;
    static constexpr float FALL_SIDE_STEP = 0.05f;
    static constexpr float FALL_DROP_STEP = 0.1f;
    static constexpr float FALL_BACK_SCALE = 0.1f;

    GSHijacker();

    void Reset() override;
    // The placement of a character that boards and rides (see the header's comment).
    void SyncFromBody() override;

    // ---- Requests of the encounter states ----------------------------------------------
    void SetBehaviour(int32_t behaviour) {
        m_Behaviour = behaviour;
        m_Step = -1;
    }
    void SetStep(int32_t step) { m_Step = step; }
    virtual void ClearRequests() { m_Behaviour = m_Step = -1; }

    // ---- Pose setters (each also asks for the bone offset to be measured again) --------
    void RequestStart() { SetPose(POSE_START); }
    bool RequestRide() {
        SetPose(POSE_RIDE);
        return true;
    }
    bool RequestFallFirst() { return RequestIfActive(POSE_FALL_FIRST); }
    bool RequestFallSecond() { return RequestIfActive(POSE_FALL_SECOND); }
    bool RequestSwayFirst() { return RequestIfActive(POSE_SWAY_FIRST); }
    void SetPose(int32_t pose) {
        m_Pose = pose;
        m_Refresh = 1;
    }

    void RefreshBoneOffset();

    // ---- The four move steps (the running node of the derived class's network) ---------
    void StepJumpOn(MoveNode* node);
    void StepRide(MoveNode* node);
    void StepFall(MoveNode* node);
    void StepSway(MoveNode* node);

    // ---- The five transition guards ----------------------------------------------------
    bool CanEnterFallFirst(MoveLink* link) { return Guard(link, POSE_FALL_FIRST, false); }
    bool CanEnterFallSecond(MoveLink* link) { return Guard(link, POSE_FALL_SECOND, true); }
    bool CanEnterSwayFirst(MoveLink* link) { return Guard(link, POSE_SWAY_FIRST, true); }
    bool CanEnterSwaySecond(MoveLink* link) { return Guard(link, POSE_SWAY_SECOND, true); }
    bool CanReturnToRide(MoveLink* link) { return Guard(link, POSE_RIDE, true); }

    // ---- Notifications (the derived classes tell their states) -------------------------
    virtual void OnDismounted() {}
    virtual void SetRideOutcome(bool /*completed*/) {}
    virtual void OnFallingStart() {}
    virtual void OnFallingEnd() {}
    virtual void OnSwayingStart() {}
    virtual void OnSwayingEnd() {}

    // The Character part, then every field of the hijacker.
    void CopyFrom(GSHijacker* source);

    // The shorter-way spherical blend of two rotations (three-row matrices, 12 floats),
    // by t in 0..1; exactly `from` at 0 and exactly `to` at 1.
    static void BlendRotation(const float from[12], const float to[12], float t, float out[12]);

    Mover* GetRiddenVehicle() const { return static_cast<Mover*>(m_Ridden.Get()); }
    void SetRiddenVehicle(Mover* vehicle);
    Mover* GetTrailer() const { return static_cast<Mover*>(m_Trailer.Get()); }
    int32_t GetPose() const { return m_Pose; }
    int32_t GetBehaviour() const { return m_Behaviour; }
    int32_t GetStep() const { return m_Step; }
    bool IsActive() const { return m_Active != 0; }
    // Whether the network has every move node the class names (false: the character
    // stays idle).
    bool HasNetwork() const { return m_NetworkOk != 0; }

    // ---- Fields, in order --------------------------------------------------------------
    ObjectRef m_Ridden;
    ObjectRef m_Trailer;
    T_INSTANCE* m_RideNode = nullptr;
    T_INSTANCE* m_RootBone = nullptr;
    T_INSTANCE* m_TrailerNode = nullptr;
    uint8_t m_InUse = 0;
    uint8_t m_OnOwnVehicle = 1;
    int32_t m_Behaviour = -1;
    int32_t m_Step = -1;
    float m_FallStartTime = -1.0f;
    Vec3 m_Drift{0.0f, 0.0f, 0.0f};
    Vec3 m_SavedBoneOffset{0.0f, 0.0f, 0.0f};
    uint8_t m_Active = 0;
    uint8_t m_Refresh = 1;
    int32_t m_Pose = POSE_START;
    uint8_t m_UseSavedOffset = 0;
    Vec3 m_StartPosition{0.0f, 0.0f, 0.0f};
    uint8_t m_Attached = 1;
    float m_Rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    Vec3 m_TargetPosition{0.0f, 0.0f, 0.0f};
    Vec3 m_VehiclePoint{0.0f, 0.0f, 0.0f};
    Vec3 m_BoneOffset{0.0f, 0.0f, 0.0f};
    float m_Progress = 0.0f;
    uint8_t m_Blending = 0;
    int32_t m_FirstFallNodeId = -1;

protected:
    // The ride node's name on the vehicles this character rides.
    virtual const char* RideNodeName() const { return "Bikerpos"; }
    // Placement details of the derived classes: where the character stands while it
    // has nothing to ride, where a jump starts, the height it is lifted by, and work
    // to do before the placement.
    virtual void PlaceUnboarded(Vec3* position, float rotation[12]);
    virtual void BlendStart(Vec3* position, float rotation[12]);
    virtual float Lift() const { return 0.0f; }
    virtual void BeforePlacement() {}
    // The animation time of the network's running move (0 without one).
    float RunningAnimTime() const;
    // Checks that the network has the move nodes first..last; logs once when not.
    void CheckNetwork(int32_t first, int32_t last);
    // The character has left for good (after its ride or its fall).
    void Leave(bool completed);
    // A missing part (trailer, ride node, root bone), logged once per character.
    void LogMissing(const char* what);
    uint8_t m_NetworkOk = 0;

private:
    bool RequestIfActive(int32_t pose) {
        if (m_Active) SetPose(pose);
        return m_Active != 0;
    }
    bool Guard(MoveLink* link, int32_t pose, bool needsVehicle);
    // A behaviour request turned into a fall (ride and sway steps).
    void TakeBehaviour();
    // The root bone's world position (the character's position without one).
    Vec3 BoneWorldPosition();
    // A point of the world in the ridden vehicle's axes (unchanged without a vehicle).
    Vec3 ToRidden(const Vec3& world) const;
    T_INSTANCE* FindRootBone();
    T_INSTANCE* FindRideNode();
    uint8_t m_MissingLogged = 0;
};

// The rotation part of a mover's matrix as three rows of four.
void RotationOf(const Matrix4& matrix, float out[12]);
