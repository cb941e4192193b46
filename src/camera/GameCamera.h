#pragma once
// GameCamera: the camera through which the player sees the road. It follows one object
// (normally the player's truck), borrows that vehicle's camera definitions and turns the
// base's mode number into a view:
//
//   0 free (controller-driven)        1 orbit around where the target was
//   2 tracking (stays, turns)         3 loose follow (stays, lagging look-at, zoom)
//   4-7 chase with outside view 0-3   8-10 in-cab with inside view 0-2
//   11-14 become 4, 15-17 become 8    18 rigid chase   19 second chase (outside view 3)
//   21 drive-by   22 along a road path (moved in Think)   25 bumper, looking back
//   27 land camera   29 road-side fly-by   31, 35 turntable
//   20, 23, 24, 26, 28, 30, 32, 33 and above 35: the camera stays where it was; 34 goes to
//   the origin once when entered.
//
// Empty view slots are skipped: a chase or in-cab mode whose slot holds no definition
// moves on to the next mode (5, 6, 7 fall through to the in-cab views, 10 to the first
// chase view); after 50 tries the camera gives up in mode 34 and holds still.
//
// The views are in ChaseViews.cpp (chase, look-back, in-cab and the land probes) and
// OtherViews.cpp (the rest). Main thread only.

#include "camera/Camera.h"
#include "world/land/LandContact.h"

#include <cstdint>

class CameraDefinition;
class LandPath;
class Mover;
class VehicleMover;

// Set by the game world's set-up: from then on the camera's probes test the land only.
extern uint8_t g_LandOnlyProbes;

class GameCamera : public Camera {
public:
    GV_OBJECT_CLASS(GameCamera, Camera)

    static constexpr int32_t PROBES = 7;
    // The chase camera is kept this far above the land under it; the probe down through
    // its point starts this far above it.
    static constexpr float CHASE_CLEARANCE = 0.25f;
    static constexpr float CHASE_CLEARANCE_REACH = 1.0f;
    static constexpr int32_t SKIP_ATTEMPTS = 50;
    static constexpr int32_t HOLD_MODE = 34;

    GameCamera();
    ~GameCamera() override;

    // Draws the land, the world's movers and the skid marks for this camera.
    bool Render() override;
    // The probes, references and view state back to their start, then the base's reset.
    void Reset() override;
    // Once a step before the movers update: the road-path view moves, the fly-by view
    // looks for its vehicle, the loose-follow view draws a new wander target.
    void Think() override;
    // The view step of the current mode, then the base's update.
    void Update() override;
    void ClearFollowList() override;
    // The chase views' own velocity in modes 4 to 7, else the base's.
    const Vec3& GetVelocity() const override;
    // The per-mode set-up; the game's random sequence is left untouched.
    void OnModeChange(int32_t argument) override;

    // The object to follow (null: none). Its camera definitions fill the view slots; a
    // truck pulling a trailer gets its first chase view widened by the trailer's, in
    // the camera's own copy (the truck's definition is never changed).
    void SetFollowTarget(Object* target);
    // Puts the chase point at the view's offset (or the land in the way) and clears the
    // chase view's motion.
    void SnapToTarget();
    void SetChasePosition(const Vec3& p) { m_ChasePosition = p; }
    const Vec3& GetChasePosition() const { return m_ChasePosition; }
    // The land pass drawn before the world.
    void RenderLandPrePass();
    // Mode 21 from its first stage.
    void StartDriveBy();

    VehicleMover* GetFollowVehicle() const;
    Mover* GetFollowMover() const;

    // ---- Views and probes (also used by the tests) -------------------------------------------
    static float ResponseCurve(float x, float k);
    // c = normal . velocity; a closing speed above 1000 per step counts as fast.
    static bool ClosingTest(const Vec3& normal, const Vec3& velocity, float* value);
    static float PushLimit(float limit, const Vec3& a, const Vec3& b);
    // The land between start and end, probed in alternating directions to depth 6 so the
    // hit nearest the start is found even through double-sided geometry.
    bool FindLandHit(const Vec3& start, const Vec3& end, Vec3* hitPoint, Vec3* hitNormal, bool flag, int32_t depth);
    // A probe that, when a second surface lies behind the first hit, pulls `to` in.
    bool SweepToLand(const Vec3& from, Vec3* to, Vec3* hitPoint, Vec3* hitNormal, float* depth);
    void ChaseView();
    void LookBackView(CameraDefinition* definition, bool testGround);
    void InCabView();
    void InCabSway(const Vec3& scale, const Vec3& delay, const Vec3& limit);
    void FreeView();
    void OrbitView();
    void TrackingView();
    void LooseFollowView();
    void RigidChaseView();
    void SecondChaseView();
    void DriveByView();
    void BumperView();
    void LandCameraView();
    void RoadsideView();
    void TurntableView(const Vec3& offset);
    void RoadPathThink();
    void FindFlybyVehicle();

    // State the tests read.
    float GetPushDepth() const { return m_PushDepth; }
    const Vec3& GetPushDirection() const { return m_PushDirection; }
    const Vec3& GetChaseVelocity() const { return m_ChaseVelocity; }
    void SetChaseVelocity(const Vec3& v) { m_ChaseVelocity = v; }
    const Vec3& GetOrbitPivot() const { return m_OrbitPivot; }
    const Vec3& GetAngles() const { return m_Angles; }
    int32_t GetDriveByStage() const { return m_DriveByStage; }
    VehicleMover* GetFlybyVehicle() const;
    float GetTurntableAngle() const { return m_TurntableAngle; }
    void SetTurntableOffset(const Vec3& offset) { m_TurntableOffset = offset; }
    void SetSpringPoint(const Vec3& p) { m_SpringPoint = p; }
    const Vec3& GetSpringPoint() const { return m_SpringPoint; }
    bool IsHoldingPoint() const { return m_HeldPointSet != 0; }
    // The followed vehicle's first chase view after the trailer's widening.
    const CameraDefinition* GetWidenedView() const { return m_WidenedView; }
    LandPath* GetRoadPath() const;
    int32_t GetLastGameMode() const { return m_LastGameMode; }

protected:
    // A land probe through probe slot i: the land only once the game world is set up,
    // before that the world's models first (ignoring the followed mover).
    bool Probe(int32_t i, const Vec3& start, const Vec3& end);
    // The mode's step; false when the mode led to no step.
    void RunViewStep();
    // The first chase view's definition, widened by the trailer's when pulling one.
    CameraDefinition* ChaseDefinition(int32_t index) const;
    // The vehicle joined behind the followed vehicle (its trailer), or null.
    VehicleMover* GetTrailer() const;

    struct PathState {
        ObjectRef path; // cleared when the path goes
        int32_t point = 0;
        int32_t direction = 1;
        float along = 0.0f; // distance from `point` toward the next point
    };

    ObjectRef m_VehicleRef;
    float m_TurntableAngle = 0.0f;
    Vec3 m_TurntableOffset{0.0f, 0.0f, 0.0f};
    PathState m_PathState;
    Vec3 m_SpringVelocity{0.0f, 0.0f, 0.0f};
    float m_DistanceFovScale = 256.0f;
    Vec3 m_ChasePosition{0.0f, 0.0f, 0.0f};
    uint8_t m_HeldPointSet = 0;
    Vec3 m_HeldPoint{0.0f, 0.0f, 0.0f};
    float m_PushDepth = 0.0f;
    Vec3 m_PushDirection{0.0f, 0.0f, 0.0f};
    Vec3 m_ChaseVelocity{0.0f, 0.0f, 0.0f};
    Vec3 m_AccelHistory1{0.0f, 0.0f, 0.0f};
    Vec3 m_AccelHistory2{0.0f, 0.0f, 0.0f};
    Vec3 m_OrbitPivot{0.0f, 0.0f, 0.0f};
    uint8_t m_OrbitUseOffset = 0;
    Vec3 m_OrbitOffset{0.1f, -0.8f, -4.9f};
    float m_OrbitPitch = -0.4f;
    ObjectRef m_MoverRef;
    ObjectRef m_FlybyRef;
    Vec3 m_FlybyPrevious{0.0f, 0.0f, 0.0f};
    uint8_t m_FlybyApproaching = 0;
    Vec3 m_WanderVelocity{0.0f, 0.0f, 0.0f};
    Vec3 m_WanderTarget{0.0f, 0.0f, 0.0f};
    Vec3 m_WanderOffset{0.0f, 0.0f, 0.0f};
    Vec3 m_SpringPoint{0.0f, 0.0f, 0.0f};
    LandContact m_Probes[PROBES];
    int32_t m_DriveByStage = 0;
    Vec3 m_DriveByOffset{5.0f, 0.0f, 13.0f};
    int32_t m_LandCameraIndex = 0;
    int32_t m_LastGameMode = HOLD_MODE;
    bool m_FirstInMode = true;
    // The probe slot SweepToLand tests through.
    int32_t m_SweepSlot = 0;
    // The followed truck's first chase view, widened by its trailer's (owned).
    CameraDefinition* m_WidenedView = nullptr;
};
