#pragma once
// A wheel of an axle: the part a vehicle stands and drives on. Each step (priority
// 15000) it probes the land under itself, keeps one soft, frictionless contact with the
// ground, picks the suspension's compression or rebound terms and measures the ground
// directions, the ground speeds at the wheel, its load and its camber; its tyre then
// turns slip into forces, and its companion WheelForceApplier (priority 19000) calls
// ApplyTyreForces, which puts them on the vehicle's body as a force at the centre of
// mass and a torque, moves part of that torque into load transfer and turns the wheel
// for drawing.
//
// Below physics level 3 the wheel has no body: the ground contact of the vehicle body is
// the spring and damper. At level 3 the wheel is a body of its own on a car-wheel joint
// that carries the suspension, with its own contact group.

#include "core/Maths.h"
#include "platform/physics/Kit.h"
#include "vehicle/VehicleComponent.h"
#include "world/env/Skids.h"
#include "world/land/LandContact.h"

#include <cstdint>

class Axle;
class RaceCarTractionAssist;
class Tyre;

// Where a wheel's probe meets the ground: the point, the unit normal and the material.
struct WheelGroundHit {
    Vec3 point{0.0f, 0.0f, 0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    int32_t material = 0;
};
// A ground in place of the land (tests): true when the segment meets it.
using WheelGroundQuery = bool (*)(const Vec3& start, const Vec3& end, WheelGroundHit* hit);
class WheelForceApplier;
struct WheelVisual;
struct LandMaterial;

// A wheel is registered with the skid marks while it lives (it gives them its slide,
// its ground contact and its vehicle's physics level).
class Wheel : public VehicleComponent, public SkidSource {
public:
    GV_OBJECT_CLASS(Wheel, VehicleComponent)

    static constexpr int32_t PRIORITY = 15000;
    // The material whose ground marks a special surface for the chassis.
    static constexpr int32_t SPECIAL_SURFACE_MATERIAL = 8;
    static constexpr float NO_CONTACT = -0.0001f;

    // A wheel of the axle mounted at `attachment` (x, y, z in the vehicle's frame), with
    // its tyre from the axle's tyre model. The vehicle is the owner of the set-up only;
    // the chassis sets the part's owners when it is added.
    Wheel(VehicleMover* vehicle, Axle* axle, const float attachment[3], Chassis* chassis);
    // Tears the kit objects down and leaves the axle's slot.
    ~Wheel() override;

    void Reset() override;
    void Think() override {}
    void Update() override;
    void ReadScript(ScriptReader& /*reader*/) override {}
    void SetPosition(const Vec3& position) override { SetPosition(position, true); }
    void SetRotation(const float rotation[12]) override;

    // What the skid marks read.
    uint8_t GetSkidSlot() const override { return m_SkidSlot; }
    void SetSkidSlot(uint8_t slot) override { m_SkidSlot = slot; }
    uint8_t GetSkidAmount() const override { return m_SkidIntensity; }
    Contact GetSkidContact() const override;
    int32_t GetPhysicsDetail() const override;
    // The ground's colour the marks darken: a mid grey (the materials name none).
    uint32_t GetSkidColour() const override { return 0xFF808080u; }

    void Init(const float attachment[3], Chassis* chassis);
    // The centre; with a body, the body follows (and, with `moveJointAnchor`, the joint's
    // anchor goes back to the mounting point).
    void SetPosition(const Vec3& position, bool moveJointAnchor);
    // A spring k and damper c as the kit's terms for the step h: 1 / ((c + k h) h) and
    // k h / (c + k h) (a soft, undamped pair when c + k h is not above 0).
    static void SpringToSoftness(float k, float c, float* cfmOverStep, float* erp);
    void BuildBodyAndJoint();
    void UseSimpleSuspension();
    void ApplyTyreForces();

    // The mounting point in the vehicle's frame.
    Vec3 GetMountingPoint() const { return Vec3{m_LateralOffset, m_RestHeight, m_LongOffset}; }
    // The mounting point in world space.
    Vec3 GetAttachment() const;
    // The material a wheel on unknown ground uses: FRICTION 1.0.
    static const LandMaterial& DefaultMaterial();
    // The ground the wheels probe: the land's unless a test gives one.
    static WheelGroundQuery s_GroundQuery;
    // Whether the last probe met the ground.
    bool HasGroundHit() const { return m_HasGroundHit; }
    // Places, blurs and draws the wheel's display instance (WheelVisuals.cpp).
    void UpdateVisual(WheelVisual& record);
    // The display matrix: the wheel's turns over the record's rest pose and the
    // vehicle's rotation, at the wheel's position plus the turned offset.
    void DisplayMatrix(const WheelVisual& record, const Matrix4& vehicle, Matrix4* out) const;
    // Rows of the turn by -spin about x, then -camber about z, then steer about y.
    static void WheelRotation(float steer, float camber, float spin, float out[9]);
    // The wheel material's motion-blur frame.
    static int32_t BlurFrame(float vehicleSpeed, float spinRate, int32_t current);
    const WheelGroundHit& GetGroundHit() const { return m_GroundHit; }

    Tyre* m_Tyre = nullptr;
    // The car's traction assist: its output caps the tyre's slip ratio (null none).
    RaceCarTractionAssist* m_SlipLimiter = nullptr;
    LandContact m_GroundProbe;
    uint8_t m_AbsActive = 0;
    float m_AbsFilter = 0.0f;
    // 1 right of the centre line, 0 left, 2 on it.
    int32_t m_Side = 2;
    Axle* m_Axle = nullptr;
    WheelForceApplier* m_ForceApplier = nullptr;
    // The wheel's mass: its axle's share and its tyres, kilograms.
    float m_BodyMass = 0.0f;
    float m_DriveForceDrop = 0.0f;
    float m_SpinAngle = 0.0f;
    float m_SteerAngle = 0.0f;
    float m_RestHeight = 0.0f;
    float m_LateralOffset = 0.0f;
    float m_LongOffset = 0.0f;
    float m_CamberOffset = 0.0f;
    float m_SuspensionTravel = 0.0f;
    float m_GroundSpeedLong = 0.0f;
    float m_GroundSpeedLat = 0.0f;
    float m_Load = 0.0f;
    float m_Penetration = 0.0f;
    float m_LoadTransfer = 0.0f;
    MdtBody* m_Body = nullptr;
    MdtCarWheel* m_Joint = nullptr;
    Vec3 m_TyreTorque{0.0f, 0.0f, 0.0f};
    const LandMaterial* m_GroundMaterial = nullptr;
    int32_t m_GroundMaterialIndex = -1;
    // The spray's start delay and how long its conditions have held (seconds).
    float m_SprayDelay = 0.15f;
    float m_SprayTimer = 0.0f;
    MdtContact* m_Contact = nullptr;
    MdtContactGroup* m_ContactGroup = nullptr;
    Vec3 m_ForwardDir{0.0f, 0.0f, 0.0f};
    Vec3 m_SideDir{0.0f, 0.0f, 0.0f};
    float m_Camber = 0.0f;
    // Level 3: the joint's spring and its compression and rebound damping.
    float m_KpCompression = 0.0f;
    float m_KdCompression = 0.0f;
    float m_KpRebound = 0.0f;
    float m_KdRebound = 0.0f;
    // Levels 0-2: the ground contact's penetration scale and softness.
    float m_PenScaleCompression = 0.0f;
    float m_SoftnessCompression = 0.0f;
    float m_PenScaleRebound = 0.0f;
    float m_SoftnessRebound = 0.0f;
    uint8_t m_FirstStep = 1;
    uint8_t m_SkidSlot = 0;
    uint8_t m_SkidIntensity = 0;
    // Newtons on the wheel when the vehicle stands (the load split).
    float m_StaticLoad = 0.0f;

private:
    bool Probe(const Vec3& start, const Vec3& end);
    bool m_HasGroundHit = false;
    WheelGroundHit m_GroundHit;
    // The contact the wheel owns in its group, made when there is none.
    MdtContact* OwnContact(const Vec3& normal, const Vec3& offset, Vec3* hitPoint);
    void DestroyOwnContact();
};

// The wheel's companion at priority 19000: it applies the wheel's tyre forces late in
// the step. Its two gains feed the tyre's low-load estimate.
class WheelForceApplier : public VehicleComponent {
public:
    GV_OBJECT_CLASS(WheelForceApplier, VehicleComponent)

    static constexpr int32_t PRIORITY = 19000;

    explicit WheelForceApplier(Wheel* wheel);
    void Reset() override {}
    void Think() override {}
    void Update() override {
        if (m_Wheel) m_Wheel->ApplyTyreForces();
    }
    void ReadScript(ScriptReader& /*reader*/) override {}
    // Below this ground speed the tyres' torques fade in proportion to it.
    virtual float GetTorqueFadeSpeed() const { return 1.0f; }

    Wheel* m_Wheel = nullptr;
    float m_LoadGain = 10.0f;
    float m_LoadGainSpeed = -1.0f;
};
