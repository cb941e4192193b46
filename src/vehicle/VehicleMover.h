#pragma once
// VehicleMover: the mover of every vehicle in the world (trucks, trailers, traffic,
// police and mission vehicles; the game's vehicle classes derive from it). It owns its
// chassis and through it every part, its camera definitions, passengers and joints; it
// links to an AI brain, a driver and, for the player's vehicle, the player-vehicle link.
//
// Life cycle: made (reset, disabled) -> read from its script -> placed -> enabled and
// stepped -> reset or re-spawned -> destroyed. Its physics body is the mover's, with the
// physics level (how much of it is simulated), a contact group for its wheels' ground
// contacts, an optional stabilizer (a cone limit that keeps it upright), the wheels'
// mass added below level 3, and placement, velocity and freezing that reach its wheels
// and the vehicles joined to it.
//
// A computer-driven vehicle owns its AI brain and its driver (both null for a vehicle
// the player drives); the brain lays out the look-ahead list, the driver follows it.
//
// Main thread only.

#include "actors/ai/VehicleAIState.h"
#include "core/Maths.h"
#include "platform/physics/Kit.h"
#include "sound/Sound3d.h"
#include "vehicle/AIParams.h"
#include "world/movers/Mover.h"
#include "vehicle/VehiclePaths.h"
#include "world/paths/PathCursor.h"

#include <cstdint>
#include <initializer_list>

class AIBrain;
class Archive;
class BrakeEffects;
class Camera;
class EngineEffects;
class GearboxEffects;
struct PhysicsParticle;
struct VehicleVoiceCall;
struct LandMaterial;
struct VehicleAnimState;
class Tyre;
class Axle;
class CameraDefinition;
class Chassis;
class Projector;
class PlayerVehicleLink;
class ObjectList;
class ScriptReader;
class T_INSTANCE;
class VehicleComponent;
class VehicleDriver;
class Wheel;
class World;
struct Joint;
struct TrafficColour;

// One of the scene's wheel nodes as the vehicle draws it: the node's display instance
// (its ALLOY child, or the node itself) and caliper, the node's world matrix and
// position, the physics wheel it follows and its height over that wheel's tyre.
struct WheelVisual {
    T_INSTANCE* instance = nullptr;
    T_INSTANCE* caliper = nullptr;
    Matrix4 matrix = Matrix4::Identity();
    Vec3 position{0.0f, 0.0f, 0.0f};
    Matrix4 caliperWorld = Matrix4::Identity();
    Matrix4 caliperLocal = Matrix4::Identity();
    Wheel* wheel = nullptr;
    float verticalOffset = 0.0f;
    // The display's fit to the generated tyre (one factor a row of the display matrix),
    // the offset from the physics wheel to the display (vehicle frame) and the wheel
    // material that shows the motion blur (null for none).
    float scale[3] = {1.0f, 1.0f, 1.0f};
    Vec3 offset{0.0f, 0.0f, 0.0f};
    void* material = nullptr;
};

// One headlight beam's settings (index 0 dipped, 1 high beam).
struct BeamSettings {
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
    Vec3 position{0.0f, 0.0f, 0.0f};
    float tilt = 0.0f;
    float aspect = 1.0f;
    float fov = 70.0f;
    float nearZ = 1.0f;
    float farZ = 30.0f;
};

class VehicleMover : public Mover {
public:
    GV_OBJECT_CLASS(VehicleMover, Mover)

    static constexpr int32_t MAX_ARCHIVES = 25;
    static constexpr int32_t MAX_AXLES = 8;
    static constexpr int32_t MAX_JOINTS = 2;
    static constexpr int32_t MAX_EXTERNAL_CAMERAS = 4;
    static constexpr int32_t MAX_INTERNAL_CAMERAS = 3;
    static constexpr int32_t MAX_PASSENGERS = 40;
    static constexpr int32_t PATH_TYPES = 5;
    static constexpr int32_t LIGHT_MATERIALS = 23;
    static constexpr int32_t MAX_WHEEL_VISUALS = 6;
    static constexpr uint16_t FREE_PATH_TYPE = 0xFFFF;
    // Control modes (who drives).
    enum ControlMode : int32_t {
        CONTROL_NONE = 0, CONTROL_PLAYER = 1, CONTROL_PARKED = 3, CONTROL_TRAFFIC = 4, CONTROL_SCRIPTED = 11
    };

    // The chassis kind: 1 bike, 2 truck, 3 trailer, 4 race car, any other a car.
    explicit VehicleMover(int32_t chassisType);
    // The object as a vehicle when it is one (null for null or another kind).
    static VehicleMover* Cast(Object* object) { return ObjectCast<VehicleMover>(object); }
    ~VehicleMover() override;

    // ---- Mover slots ----------------------------------------------------------------------
    bool IsVehicle() const override { return true; }
    bool HoldsStopLine(const Object* gate) const override {
        return m_StopLineArmed && m_StopLineSet && !m_StopLineReached && m_StopLineTrigger == gate;
    }
    // The mover's reset, then the vehicle's: the drive state back to its start.
    void Reset() override;
    void Think() override;
    // While the physics level is above 0: the mover's update, once, and each wheel's
    // ground effects.
    void Update() override;
    bool Enable() override;
    void Disable() override;
    void SetPosition(const Vec3& position) override;
    void SetRotation(const float rotation[12]) override;
    // The MOVER scope, then the VEHICLE-MOVER scope, then the set-up after the script.
    void ReadScript(ScriptReader& reader) override;
    void Freeze() override;
    void Unfreeze() override;
    // The kit body's mass is the vehicle's and, below level 3, its wheels'.
    void SetMass(float mass) override;
    // Also spins every tyre at the forward speed over its radius and reaches the followers.
    void SetLinearVelocity(const Vec3& velocity) override;
    void SetAngularVelocity(const Vec3& velocity) override;
    // With the stabilizer off around the change.
    void SetCenterOfMass(const Vec3& offset) override;
    // The computer drivers' collision box follows the collision geometry's bounds.
    void CollisionGeometryChanged() override;
    void PreSyncFromBody() override;
    void SyncFromBody() override;
    void PostPhysicsUpdate() override;
    // The pre-step check: the stop-line trigger.
    void PreStep() override { CheckTriggers(); }
    // The mover's body and the vehicle's contact group.
    void CreateBody() override;
    // A vehicle keeps its body until it is destroyed.
    void DestroyBody() override {}
    // Ignored at or above the COLOUR / COLOURART limit (and always without one).
    void SetLod(int32_t level) override;
    // Puts the vehicle on a road path (a traffic vehicle).
    void Spawn(LandPath* path, const PathPosition& position, int16_t direction, int32_t lane) override;
    // The six road cursors (their owner the vehicle) and the current one.
    PathCursor* GetPathCursor(int32_t slot) override {
        return slot >= 0 && slot < PATH_CURSORS ? &m_PathCursors[slot] : nullptr;
    }
    PathCursor* GetCurrentPathCursor() override { return m_CurrentPathCursor; }
    // Where the vehicle stands on the road: the current cursor when one is chosen (it
    // overrides), else its first cursor.
    const PathCursor* GetPathRecord() const {
        return m_CurrentPathCursor != nullptr ? m_CurrentPathCursor : &m_PathCursors[0];
    }
    int32_t GetSpawnStartState() const override { return m_Spawnable ? m_DefaultControlMode : 0; }
    // ARCHIVE: with LANDBLOCK the level reader's archives are kept as well.
    void CommandArchive(const char* word) override;
    // CENTER-OF-MASS x y z: y lowered by 0.1 and raised by the geometry's base height.
    void CommandCenterOfMass() override;

    // ---- Vehicle slots ---------------------------------------------------------------------
    // The horn's pitch varies by a random share.
    virtual void RandomisePerformance();
    virtual void OnPlaced() {}
    virtual void SpareHook(int32_t /*value*/) {}
    // The current speed limit from the vehicle's own, then the stop line and the stop.
    virtual void ApplySpeedLimit();
    virtual void SetControlMode(int32_t mode);
    // Between reading and applying the player's controls; the game's vehicles shape them.
    virtual void FilterControls(float& /*reverse*/, float& /*steerLeft*/, float& /*steerRight*/, bool& /*gearUp*/,
                                bool& /*gearDown*/) {}
    virtual void OnStopLine() {}
    // The stop-line limit and the stop (VehiclePaths.cpp).
    virtual void ApplyStopLineLimit();
    virtual void Stop();
    // One wheel's skid amount, then its spray and lumps (VehicleGround.cpp).
    virtual void UpdateGroundEffects(Wheel* wheel, int32_t axle, int32_t index);
    virtual void UpdateSurfaceEffects(Wheel* wheel, int32_t axle, int32_t index, float amount);
    // Spray and lumps for the game's vehicles to show; the vehicle itself shows none.
    virtual void UpdateEffects(const Vec3& /*position*/, const Vec3& /*direction*/, float /*strength*/,
                               const PhysicsParticle* /*particle*/, int32_t /*axle*/, int32_t /*index*/) {}
    // The per-step drive, before the parts step: path cursors, the brain's drive step,
    // the blink, the controls by control mode and the wake-up (VehicleDrive.cpp).
    virtual void DriveStep();
    // The drive step's own steps.
    void AdvancePathCursors();
    void UpdateBlink();
    // A headlight flash (the traffic brain's, as it sounds its horn) counts down its
    // time; when it runs out the lights go back to their own choice and the vehicle may
    // flash again.
    void UpdateHeadlightFlash();
    // Ends a running flash at once (a reset does).
    void EndHeadlightFlash();
    void ReadPlayerControls();
    void HoldAtStart();
    void DriveWithDriver(const float gains[6]);
    bool ChangeDirectionGear();
    void DriveScripted();
    void CheckWakeUp();

    // ---- Operations other subsystems call ---------------------------------------------------
    // Control mode 1, or a player link that holds a controller; with `includeJoined`,
    // also when a vehicle of either joint is.
    bool IsPlayerDriven(bool includeJoined) const;
    // The vehicle owns one driver: a previous one is deleted before the new one is kept
    // (null leaves it without). DeleteDriver deletes it and clears the pointer.
    void SetDriver(VehicleDriver* driver);
    void DeleteDriver();
    // The brain likewise (the vehicle deletes it); null for none.
    void SetBrain(AIBrain* brain);
    void EnableSpeedLimit(bool on);
    // The link, then control mode 1 (with a controller) or the default mode, then level 3.
    void SetPlayerLink(PlayerVehicleLink* link);
    // A point within no other vehicle's radius: the point itself, or the first free point
    // stepped along the direction either way; false (point unchanged) when none.
    bool FindClearSpot(Vec3* point, float radius, const Vec3& direction);
    // The first free of five entries; a sixth type is dropped.
    void AddPathType(uint16_t type);
    void AddPossiblePathType(uint16_t type);
    // Before the physics step: the stop-line trigger of this frame's events.
    void CheckTriggers();

    // ---- Physics body ---------------------------------------------------------------------------
    // The level capped by MAX-LOD (and MAX-AI-LOD unless the player drives), the collision
    // geometry variant, the wheels, the body, the collision model, the mass, the followers.
    void SetPhysicsLevel(int32_t level);
    // Disables the stabilizer; with `destroy` it goes.
    void RemoveStabilizer(bool destroy);
    // Every wheel, the vehicle and (recursively) its followers moved by the vector.
    void TranslateBy(const Vec3& delta);
    // A following vehicle moved so that its joint's anchor meets its leader's.
    void SnapToJoint(Joint* joint);

    // ---- Placing ----------------------------------------------------------------------------------
    // Rests the vehicle on the land at the position facing the orientation's forward row
    // (with `relative`, the orientation is taken in the ground's frame): three land probes
    // for a two-axle vehicle (lifted up to 0.05 across a change of slope), one otherwise
    // (lifted by `lift`), at its mean ride height; at rest, enabled and unfrozen.
    void PlaceOnLand(const Vec3& position, const Matrix4& orientation, bool thinkNow, float lift, bool relative);
    // On the path at the position, facing along its point order (direction 1) or against
    // it (-1), on the land found within 10 above or below; at rest.
    void PlaceOnPath(LandPath* path, const PathPosition& position, int32_t direction, bool clearBrainPaths);

    // ---- Joints ---------------------------------------------------------------------------------
    // ADD-JOINT / JOINT: one joint scope read from the reader; a third is refused (logged)
    // and its scope skipped.
    void AddJoint(ScriptReader& reader);
    // Releases every joint: the vehicles joined to this one are let go (the game's unhitch).
    void BreakJoints();
    // A joint of this vehicle leads or follows `other`.
    bool IsJoinedTo(const VehicleMover* other) const;
    // The script centre of mass moved by the offset.
    void ShiftCentreOfMassBy(const Vec3& offset);
    // HIGH, MEDIUM or LOW (the next token) as 3, 2 or 1; any other word leaves it.
    void ReadLodLevel(ScriptReader& reader, int32_t* level);
    // STABILIZER strength angle.
    void CommandStabilizer(ScriptReader& reader);

    // ---- Script ------------------------------------------------------------------------------------
    void ReadVehicleMoverScope(ScriptReader& reader);
    void CommandHeadlights(ScriptReader& reader);
    void CommandSpawnable(ScriptReader& reader);
    void ReadCameraDefinition(ScriptReader& reader);
    void ReadDoorOffsets(ScriptReader& reader);
    void ReadPassengerOffsets(ScriptReader& reader);
    // The scene's "character01", "character02", ... (at most 40).
    void FindPassengers();
    bool ReadAIParams(ScriptReader& reader);
    // Hands a colour record and a flag to the scene's materials.
    void SetPaint(const TrafficColour* colour, int32_t flag);
    // The level reader's current archive slots (25 entries) that ARCHIVE LANDBLOCK keeps;
    // null while no level reader offers them.
    static Archive** s_LevelArchiveSlots;

    // ---- Chassis and wheels ----------------------------------------------------------------------
    // The drive-state defaults and the chassis for the kind.
    void CreateChassis(int32_t type);
    // After the script: the load split, the wheels fitted to the scene, the stabilizer
    // enabled, the mass, set-up done.
    void FinishSetup();
    // The drive state back to its start (from Reset).
    void ResetDrive();
    // Makes or re-seats the axle's wheels: their mounting points from its track width,
    // ride height and the tyre's radius (an odd count has a centre wheel). Nothing for an
    // axle without a tyre model.
    void AddAxleWheels(Axle* axle);
    // A new wheel (with its tyre and force applier, added to the chassis) or the slot's
    // wheel re-seated and reset.
    void AddWheel(Axle* axle, float sideOffset, int32_t slot);
    // The wheels, axles, centre of mass, joints and collision model fitted to the scene's
    // WHEEL nodes (only with axles).
    void SetupWheelsFromScene();
    // The node whose children are the WHEEL nodes: the instance, or its first child.
    T_INSTANCE* FindWheelNodes();
    // Up to six WHEEL children into the visual records; their box grows around them.
    void CollectWheelNodes(T_INSTANCE* parent, Vec3* boxMin, Vec3* boxMax);
    // The centre of mass moved along z (the kit's body follows; the placed centre keeps it).
    void ShiftCentreOfMass(float z);
    // Each enabled object of the list attached to the vehicle, then the visual records'
    // instances handed to their wheels' tyres.
    void AttachLoadedParts(ObjectList* list, uint32_t value);
    // RIDE-HEIGHT: every axle's ride height, and the axle reset.
    void SetRideHeight(float height);
    // Every wheel of every axle: its ground effects.
    void UpdateWheelEffects();
    // Every think: the vehicle's entry in g_VehicleRegistry moved toward the front by its
    // nearness, and its forced level of detail from its rank.
    void UpdateRegistry();
    // Calls `visit` for every wheel of every axle (in axle and slot order).
    template <class Visit> void ForEachWheel(Visit visit) const;
    // The vehicles joined to this one (the follower and leader of each joint in use that
    // are not this vehicle); `visit` may return false to stop.
    template <class Visit> void ForEachJoined(Visit visit) const;

    // ---- Path following (VehiclePaths.cpp) ---------------------------------------------------------
    void GatherPaths();
    void OfferPath(LandPath* path, int32_t a, int32_t b, float* best, int32_t first, int32_t last);
    void SettlePathCursors(float best, float radius);
    void FlagSidePaths();
    void ProjectOnCursor(int32_t index);
    void UpdateCursorDirection(int32_t index);
    void FollowBrainPath(int32_t index);
    // 3 to simulate the vehicle, 0 to leave it without physics: by its path cursors, or
    // without any by whether the land is loaded where it stands.
    int32_t GetWantedPhysicsLevel();
    // Whether the land has a loaded cell at a position (a world without land, as in the
    // vehicle tests, may say everywhere).
    using LandLoadedQuery = bool (*)(const Vec3& position);
    static LandLoadedQuery s_LandLoadedQuery;
    bool WakeOnPath(int32_t level);
    bool ChoosePath(LandPath** path, int16_t* direction);
    bool IsPathUsable(LandPath* path, int16_t direction);
    void CheckStopLine();
    void ClearStopLine();
    virtual void SetDrivingStyle(float a, float b, float c, float d, float e, float f);
    void NoteCollision(VehicleMover* other, const Vec3& point, float impulse, float factor);
    // A path type entry (PATH-TYPE or POSS-PATH-TYPE) that accepts the path's type.
    bool AcceptsPathType(int16_t type, bool possibleToo) const;
    // The cursors' own records, the count of cursors on a path, the brain's path list
    // (kept by the brain; null without one), the stop line's region and the collision note.
    PathCursorTrack m_PathTracks[PATH_CURSORS];
    int32_t m_PathCursorCount = 0;
    BrainPathList* m_BrainPaths = nullptr;
    const LandRegion* m_StopLineRegion = nullptr;
    int32_t m_LastHitterMode = 0;

    // ---- Drawing, lights and shadow (VehicleDraw.cpp, WheelVisuals.cpp) ------------------------
    bool Render() override;
    bool RenderReflection() override;
    // Moves a glow material one step toward a frame (0 dark .. 15 full).
    void DrawWithMode(void* glow, int32_t frame);
    // The frame a glow shows one step from `current` toward `target`.
    static int32_t GlowFrameStep(int32_t current, int32_t target);
    void UpdateLights();
    void SetupLightMaterials();
    static T_INSTANCE* FindCarLightsNode(T_INSTANCE* instance);
    void UpdateShadowProjector(const float* neonColour);
    void UpdateHeadlightProjector();
    void SetupDisks();
    void UpdateDiskGlow();
    void IndicatorsOff();
    void UpdateWheelVisuals();
    bool IsBraking() const;
    bool IsReversing() const;
    // The flash button and the high beam (a step of UpdateLights).
    void UpdateFlash();
    // The shadow's lens: field of view, aspect, centre and its (side, up, forward) axes.
    bool ComputeShadowLens(float* fieldOfView, float* aspect, Vec3* centre, Vec3 axes[3]) const;
    // The neon colour's share under an upright vehicle near the ground, 0 to 1.
    float NeonIntensity() const;
    // Set only while a mirrored vehicle draws; the reflections' switch (the front end
    // turns it off and on); the latch of a tapped headlight flash; the main scene pass
    // (the headlight beams are aimed only then); the camera the last vehicle draw
    // remembered, which the sounds listen through.
    static uint8_t s_ReflectionPass;
    static uint8_t s_ReflectionsOn;
    static uint8_t s_FlashLatch;
    static uint8_t s_MainScenePass;
    static Camera* s_ListeningCamera;
    // What the vehicle part animation nodes read of a vehicle (its matrix, velocity,
    // speed, steering input and engine speed).
    static bool QueryAnimState(const void* vehicle, VehicleAnimState* out);

    // ---- Damage, horn and sounds (VehicleSound.cpp, VehicleGround.cpp) ---------------------------
    float TakeDamage(Event* event, Mover* source, float amount, const Vec3& point) override;
    void ResetDamage() override;
    void UpdateSound() override;
    void SoundHorn(int32_t volumePercent, int32_t choice);
    void PlayReverseSound(int32_t volumePercent);
    void* FindMaterial(const char* name, bool exact) override;
    void PrintMaterials() override;
    void UpdateSkidSounds();
    void UpdateRollingSound();
    // One axle's skid sum over its wheels in contact, with the centre of its wheels, the
    // last tyre in contact and its ground's record.
    float AxleSkidSum(const Axle* axle, Vec3* centre, Tyre** contact, const LandMaterial** record);
    // One tyre's share of its axle's skid sum at the vehicle's speed.
    static float SkidShare(float speed, float slipAngle, float slipRatio, float spinRate, float wheelSpeedLong);
    // A voice call at the vehicle (its position, velocity and forward axis).
    VehicleVoiceCall VoiceCallHere(float pitch, int32_t volume) const;
    // The horn's pitch factor: at or above 100 % it is 1.0.
    static float HornPitchFactor(float factor, int32_t percent);
    // The collision effect on the player link's controller, when it holds one.
    void PlayCollisionEffect(const Vec3& direction, float mass);
    // The engine, gearbox and brake effects made by their scopes (owned; null for none).
    EngineEffects* m_EngineEffects = nullptr;
    GearboxEffects* m_GearboxEffects = nullptr;
    BrakeEffects* m_BrakeEffects = nullptr;
    // The effect objects bound to their parts after the script, or deleted without them.
    void BindEffects();
    // Per step, after the parts: the engine and brake effects.
    void StepEffects();

    // ---- Cameras -----------------------------------------------------------------------------------
    CameraDefinition* GetExternalCamera(int32_t i) const;
    CameraDefinition* GetInternalCamera(int32_t i) const;

    // ---- Fields, in their order ------------------------------------------------------------------
    float m_Scale = 1.0f;
    Archive* m_Archives[MAX_ARCHIVES] = {};
    int32_t m_PhysicsLevel = 2;
    int32_t m_MaxPhysicsLevel = 2;
    int32_t m_MaxAiPhysicsLevel = 2;
    int32_t m_AxleCount = 0;
    Axle* m_Axles[MAX_AXLES] = {};
    int32_t m_JointCount = 0;
    Joint* m_Joints[MAX_JOINTS] = {};
    VehicleComponent* m_Brakes = nullptr;
    Chassis* m_Chassis = nullptr;
    VehicleComponent* m_Clutch = nullptr;
    VehicleComponent* m_Engine = nullptr;
    VehicleComponent* m_Gearbox = nullptr;
    VehicleComponent* m_Steering = nullptr;
    T_INSTANCE* m_CarLightsNode = nullptr;
    // Drive state.
    MdtContactGroup* m_ContactGroup = nullptr;
    float m_StabilizerBreakDamage = 0.0f;
    float m_Throttle = 0.0f;
    float m_Brake = 0.0f;
    float m_Handbrake = 0.0f;
    float m_Steer = 0.0f;
    uint8_t m_DriverSpeedControl = 0;
    float m_PendingClutch = -1.0f;
    float m_MaxThrottle = 1.0f;
    float m_MaxBrake = 1.0f;
    int32_t m_ThinkCountdown = 0;
    int32_t m_BrainCounter = 0;
    uint8_t m_UpdateRideHeights = 0;
    uint8_t m_UseSceneData = 0;
    uint8_t m_SetupDone = 0;
    int32_t m_WheelLods[3] = {4, 7, 20};
    Vec3 m_DoorOffsets[4] = {};
    Vec3 m_PassengerOffsets[4] = {};
    T_INSTANCE** m_Passengers = nullptr;
    int32_t m_PassengerCapacity = 0;
    int32_t m_PassengerCount = 0;
    int8_t m_DialSet = -1;
    int8_t m_LodLimit = -1;
    int32_t m_DriveType = 0;
    int16_t m_ForcedLod = -1;
    int16_t m_RegistryIndex = -1;
    float m_MaxAccel = 10.0f;
    float m_OwnSpeedLimit = -1.0f;
    uint8_t m_SpeedLimitEnabled = 0;
    PlayerVehicleLink* m_PlayerLink = nullptr;
    float m_StabilizerStrength = 0.0f;
    float m_StabilizerAngle = 22.5f;
    MdtConeLimit* m_Stabilizer = nullptr;
    uint8_t m_DisableSkids = 0;
    uint8_t m_DrawnThisFrame = 0;
    int8_t m_ReflectionDetail = 4;
    uint8_t m_LightsOn = 0;
    int8_t m_ForcedLights = -1;
    void* m_LightSprites[LIGHT_MATERIALS] = {};
    void* m_LightGlows[LIGHT_MATERIALS] = {};
    uint8_t m_DiskEffects = 0;
    uint8_t m_Blink = 0;
    float m_BlinkTimer = 0.0f;
    uint8_t m_BlinkDone = 1;
    int16_t m_BlinkCount = 0;
    uint8_t m_LeftLampOut = 0;
    uint8_t m_RightLampOut = 0;
    Projector* m_HeadlightProjector = nullptr;
    BeamSettings m_Beams[2];
    uint8_t m_HighBeam = 0;
    float m_FlashTimer = 0.0f;
    Projector* m_ShadowProjector = nullptr;
    Sound3d m_ClunkVoice;
    Sound3d m_SurfaceVoice;
    Sound3d m_HornVoice;
    Sound3d m_GlassVoice;
    int32_t m_HornPitch = 100;
    int16_t m_HornVolume = 16383;
    Sound3d m_Horn2Voice;
    int32_t m_Horn2Pitch = 100;
    int16_t m_Horn2Volume = 0;
    float m_HornPitchFactor = 1.0f;
    Sound3d m_ReverseVoice;
    int32_t m_ReversePitch = 100;
    int16_t m_ReverseVolume = 16383;
    CameraDefinition* m_ExternalCameras[MAX_EXTERNAL_CAMERAS] = {};
    CameraDefinition* m_InternalCameras[MAX_INTERNAL_CAMERAS] = {};
    AIBrain* m_Brain = nullptr;
    int32_t m_ControlMode = CONTROL_PARKED;
    int32_t m_DefaultControlMode = CONTROL_PARKED;
    float m_CurrentSpeedLimit = -1.0f;
    uint16_t m_FrontHits = 0;
    uint16_t m_RearHits = 0;
    float m_SpeedScale = 1.0f;
    float m_TargetSpeed = 0.0f;
    AIParams m_AiParams;
    VehicleDriver* m_Driver = nullptr;
    int32_t m_PreviousControlMode = CONTROL_PARKED;
    uint16_t m_PathTypes[PATH_TYPES];
    uint16_t m_PossiblePathTypes[PATH_TYPES];
    uint8_t m_StopLineArmed = 0;
    uint8_t m_StopLineSet = 0;
    uint8_t m_StopLineReached = 0;
    uint8_t m_HeldAtStopLine = 0;
    uint8_t m_Stopped = 0;
    Object* m_StopLineTrigger = nullptr;
    // The road cursors; the path follower keeps them.
    PathCursor m_PathCursors[PATH_CURSORS];
    PathCursor* m_CurrentPathCursor = nullptr;
    // Physics body.
    Vec3 m_ScriptCentreOfMass{0.0f, 0.0f, 0.0f};
    Vec3 m_PlacedCentreOfMass{0.0f, 0.0f, 0.0f};
    Vec3 m_MassCentre{0.0f, 0.0f, 0.0f};
    int16_t m_WheelsOnGround = 0;
    int16_t m_WheelsOnGroundPrev = 0;
    // Set while the physics level is above 0 (the vehicle is simulated).
    uint8_t m_PhysicsLocked = 0;
    // The ground's material the ground guard lets the vehicle pass through; -1 none.
    int32_t m_PassThroughClass = -1;
    float m_ReferenceMass = -1.0f;
    // The collision note and the ground effects' jolt stamps.
    Vec3 m_LastHitPoint{0.0f, 0.0f, 0.0f};
    float m_LastHitTime = -1000.0f;
    uint8_t m_NoteHits = 1;
    float m_HitRating = 0.0f;
    int32_t m_SurfaceRumbleTime = 0;
    int32_t m_LastGroundedTime = 0;
    // What the brain reads and sets: its speed value and two factors.
    float m_BrainSpeed = 40.0f;
    float m_BrainFactors[2] = {1.0f, 1.0f};
    // The tyres' grip factor for the computer drivers' race driving (1.0 at creation and
    // reset).
    float m_GripFactor = 1.0f;
    // The computer driver's look-ahead list, horn, flash and tuning values.
    VehicleAIState m_Ai;
    WheelVisual m_WheelVisuals[MAX_WHEEL_VISUALS];

private:
    // The vehicle's own reset (the constructor's and after the mover's).
    void ResetVehicle();
    // The stabilizer's state around a centre-of-mass change.
    void SetCenterOfMassKeepingStabilizer(const Vec3& offset);
};

// One VEHICLE-MOVER-TYPE entry of a vehicle script, the reader standing on its word:
// the type name, then "{" MOVER { ... } VEHICLE-MOVER { ... } "}". The vehicle of that
// type is made by the world's vehicle factory, added to the world, then read. Null (the
// entry skipped to its "}", logged) when no vehicle of the type is made or the world
// has no free slot.
VehicleMover* ReadVehicleMoverType(World* world, ScriptReader& reader);
// The same with the type name already read (the reader stands on it).
VehicleMover* ReadVehicleMoverEntry(World* world, ScriptReader& reader, const char* type);
// Frees the shared vehicle definitions (the tyre models) at level unload.
void ReleaseVehicleDefinitions();

// ---- Template bodies ------------------------------------------------------------------------

#include "vehicle/Axle.h"
#include "vehicle/Joint.h"

template <class Visit> void VehicleMover::ForEachWheel(Visit visit) const {
    for (Axle* axle : m_Axles) {
        if (axle == nullptr) continue;
        for (Wheel* wheel : axle->m_Wheels) {
            if (wheel) visit(wheel);
        }
    }
}

template <class Visit> void VehicleMover::ForEachJoined(Visit visit) const {
    for (int32_t i = 0; i < m_JointCount && i < MAX_JOINTS; ++i) {
        const Joint* joint = m_Joints[i];
        if (joint == nullptr) continue;
        for (VehicleMover* other : {joint->follower, joint->leader}) {
            if (other && other != this && !visit(other)) return;
        }
    }
}
