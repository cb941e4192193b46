// The wheel: its set-up and reset, the two suspensions (the ground contact below level
// 3, the wheel body on its car-wheel joint at level 3), the step's ground probe and
// measures, and the tyre forces on the vehicle's body.

#include "vehicle/Wheel.h"

#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/Chassis.h"
#include "vehicle/Clutch.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "world/PhysicsMaterials.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kWheelPi = 3.14159265f;

// The global sort counter that this subsystem's wheel bodies, joints and groups take.
int32_t g_SortCounter = 0;

// Falls back to a sixtieth of a second while the fixed step is unset, so the divisions by the step
// in the suspension set-up never see zero.
float WheelStepTime() { return g_FixedStepLength > 0.0f ? g_FixedStepLength : 1.0f / 60.0f; }

// A zero vector comes back as zero instead of dividing by its length; the cross products in Update
// can give one when the axle direction and the ground normal are parallel.
Vec3 Normalised(const Vec3& v) {
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : Vec3{0.0f, 0.0f, 0.0f};
}


void ToArray(const Vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// A world vector in the vehicle's frame.
Vec3 ToVehicleFrame(const Matrix4& m, const Vec3& v) { return Vec3{v.Dot(MatrixRow(m, 0)), v.Dot(MatrixRow(m, 1)), v.Dot(MatrixRow(m, 2))}; }

// The surface values of the ground's material that the wheel reads:
// its contact gamma and its bumps.
float SurfaceGamma(const LandMaterial& material) { return material.gamma; }
float SurfaceRoughness(const LandMaterial& material) { return material.roughness; }
float SurfaceRoughnessFrequency(const LandMaterial& material) { return material.roughnessFrequency; }

// Null without a vehicle or a world. UseSimpleSuspension and Update then use stand-by values for
// gamma and epsilon, and BuildBodyAndJoint gives up its joint.
MdtWorld* KitWorldOf(const VehicleMover* vehicle) {
    return vehicle && vehicle->m_World ? vehicle->m_World->GetDynamicsWorld() : nullptr;
}

} // namespace

// When set, this replaces the segment test in Probe entirely, and the callback itself fills the
// hit.
WheelGroundQuery Wheel::s_GroundQuery = nullptr;

// Leaves its result in m_HasGroundHit and m_GroundHit, which GetSkidContact and ApplyTyreForces
// read later. When the segment test misses, m_GroundHit keeps the previous hit, so the flag must
// be checked before the hit is used.
bool Wheel::Probe(const Vec3& start, const Vec3& end) {
    if (s_GroundQuery) {
        m_HasGroundHit = s_GroundQuery(start, end, &m_GroundHit);
        return m_HasGroundHit;
    }
    m_HasGroundHit = m_GroundProbe.TestSegment(start, end);
    if (m_HasGroundHit) {
        const float* plane = m_GroundProbe.GetPlane();
        m_GroundHit.point = m_GroundProbe.GetHitPoint();
        m_GroundHit.normal = Vec3{plane[0], plane[1], plane[2]};
        m_GroundHit.material = m_GroundProbe.GetMaterial();
    }
    return m_HasGroundHit;
}

// One shared instance for all callers. Friction is set to 1 again on each call; the other fields
// stay as LandMaterial initialises them.
const LandMaterial& Wheel::DefaultMaterial() {
    static LandMaterial material;
    material.friction = 1.0f;
    return material;
}

// ---- Construction ------------------------------------------------------------------------

Wheel::Wheel(VehicleMover* vehicle, Axle* axle, const float attachment[3], Chassis* chassis) : m_Axle(axle) {
    SetTag("WHL");
    SetPriority(PRIORITY);
    // The vehicle is known while the tyre is made, so that a generated tyre finds its
    // materials in the vehicle's archives.
    m_Vehicle = vehicle;
    Init(attachment, chassis);
    m_SkidSlot = m_SkidIntensity = 0;
    Skids::RegisterWheel(this);
    Reset();
    m_Vehicle = nullptr;
}

// The order matters: the wheel's contact goes while its group still exists, and the joint goes
// before the body it holds. A group that is the vehicle's shared one is left alone.
Wheel::~Wheel() {
    Skids::UnregisterWheel(this);
    DestroyOwnContact();
    if (m_ContactGroup && (m_Vehicle == nullptr || m_ContactGroup != m_Vehicle->m_ContactGroup)) {
        MdtContactGroupDestroy(m_ContactGroup);
    }
    m_ContactGroup = nullptr;
    if (m_Joint) MdtCarWheelDestroy(m_Joint);
    if (m_Body) MdtBodyDestroy(m_Body);
    m_Joint = nullptr;
    m_Body = nullptr;
    if (m_Axle) {
        // Clears the axle's pointers to this wheel so that none is left dangling.
        for (Wheel*& slot : m_Axle->m_Wheels) {
            if (slot == this) slot = nullptr;
        }
    }
}

// For a fresh wheel: the body, joint, contact and group pointers are overwritten without
// destroying what they held. m_Axle must already be set, since the tyre model and the mass come
// from it.
void Wheel::Init(const float attachment[3], Chassis* chassis) {
    SetMatrix(Matrix4::Identity());
    TyreModel* model = m_Axle ? m_Axle->m_TyreModel : nullptr;
    m_Tyre = Tyre::Create(model, this, chassis);
    m_SlipLimiter = nullptr;
    m_ForceApplier = nullptr;
    m_Body = nullptr;
    m_Joint = nullptr;
    m_Contact = nullptr;
    m_ContactGroup = nullptr;
    // Positive x gives side 1, negative 0 and exactly zero 2. Side 1 has its camber mirrored in
    // Update.
    m_Side = attachment[0] > 0.0f ? 1 : attachment[0] < 0.0f ? 0 : 2;
    m_LateralOffset = attachment[0];
    m_RestHeight = attachment[1];
    m_LongOffset = attachment[2];
    const int32_t type = Chassis::GetPhysicsType();
    // With types 1 and 3 the forward tyre force acts 0.05 lower along the vehicle's up axis when
    // ApplyTyreForces works out its torque; with other types it acts at the contact point.
    m_DriveForceDrop = type == 1 || type == 3 ? -0.05f : 0.0f;
    const float count = m_Axle && m_Axle->m_WheelCount > 0 ? static_cast<float>(m_Axle->m_WheelCount) : 1.0f;
    // The wheel's share of the axle plus its own tyres: an axle mass of 40 over 2 wheels with 2
    // tyres of 15 gives 20 + 30 = 50.
    m_BodyMass = (m_Axle ? m_Axle->m_Mass / count : 0.0f) +
                 (model ? static_cast<float>(model->m_NumTyres) * model->m_Mass : 0.0f);
    m_FirstStep = 1;
}

// Turns the mounting point into the world and adds the vehicle's position. Without a vehicle the
// result stays in the vehicle's own coordinates.
Vec3 Wheel::GetAttachment() const {
    const VehicleMover* v = GetVehicle();
    if (v == nullptr) return GetMountingPoint();
    return v->ToWorld(GetMountingPoint()) + v->GetPosition();
}

// Without a ground hit the position is the wheel's own and the normal keeps the value Contact
// starts with.
SkidSource::Contact Wheel::GetSkidContact() const {
    Contact c;
    c.hit = m_HasGroundHit;
    c.position = m_HasGroundHit ? m_GroundHit.point : GetPosition();
    if (m_HasGroundHit) c.normal = m_GroundHit.normal;
    return c;
}

int32_t Wheel::GetPhysicsDetail() const {
    const VehicleMover* vehicle = GetVehicle();
    return vehicle ? vehicle->m_PhysicsLevel : 0;
}

// Picks the suspension from the vehicle's physics level, then clears what the last step measured.
// It can be called repeatedly, as both suspension set-ups take over or destroy the objects left by
// the other.
void Wheel::Reset() {
    // Registered again: the marks start afresh for this wheel.
    Skids::UnregisterWheel(this);
    Skids::RegisterWheel(this);
    m_SuspensionTravel = m_CamberOffset = m_SpinAngle = m_SteerAngle = 0.0f;
    m_AbsActive = 0;
    m_AbsFilter = 0.0f;
    m_SprayTimer = 0.0f;
    VehicleMover* vehicle = GetVehicle();
    if (vehicle && vehicle->m_PhysicsLevel == 3) {
        BuildBodyAndJoint();
    } else {
        UseSimpleSuspension();
    }
    if (m_Tyre) m_Tyre->Reset();
    m_GroundMaterial = nullptr;
    m_GroundMaterialIndex = -1;
    m_GroundProbe.Reset();
    m_HasGroundHit = false;
    m_TyreTorque = Vec3{0.0f, 0.0f, 0.0f};
    m_GroundSpeedLong = m_GroundSpeedLat = m_Load = m_Penetration = m_LoadTransfer = 0.0f;
    m_ForwardDir = m_SideDir = Vec3{0.0f, 0.0f, 0.0f};
    m_Camber = 0.0f;
    // Holds the contact group disabled until ApplyTyreForces has run once.
    m_FirstStep = 1;
}

// ---- Suspension set-ups ---------------------------------------------------------------------

void Wheel::SpringToSoftness(float k, float c, float* cfmOverStep, float* erp) {
    const float h = WheelStepTime();
    // Implicit spring and damper written as constraint terms. With k = 30000, c = 2000 and h =
    // 1/60, k * h is 500 and the sum 2500, so erp is 500 / 2500 = 0.2 and cfmOverStep 60 / 2500 =
    // 0.024.
    const float sum = c + k * h;
    // Written as a negation so that a NaN sum takes this branch too.
    if (!(sum > 0.0f)) {
        // No spring and no damper: a contact that gives way and never pushes.
        *cfmOverStep = 1.0e6f;
        *erp = 0.0f;
        return;
    }
    *cfmOverStep = 1.0f / (sum * h);
    *erp = k * h / sum;
}

// The user data shows whether the contact still belongs to this wheel; if not, it is merely
// forgotten. Must run before m_ContactGroup changes, because the contact is destroyed through the
// group that made it.
void Wheel::DestroyOwnContact() {
    if (m_Contact && m_ContactGroup && MdtContactGetUserData(m_Contact) == this) {
        MdtContactGroupDestroyContact(m_ContactGroup, m_Contact);
    }
    m_Contact = nullptr;
}

// Makes the wheel a soft contact in the vehicle's shared group: the axle's spring and dampers
// become a penetration scale and a softness, one pair for compression and one for rebound, between
// which Update chooses. Any wheel body and joint are removed.
void Wheel::UseSimpleSuspension() {
    VehicleMover* vehicle = GetVehicle();
    const float h = WheelStepTime();
    MdtWorld* kit = KitWorldOf(vehicle);
    const float gamma = kit ? MdtWorldGetGamma(kit) : 0.2f;
    const float epsilon = kit ? MdtWorldGetEpsilon(kit) : 1e-5f;
    if (vehicle) SetPosition(GetAttachment(), false);
    if (m_Axle) {
        // A non-zero ratio takes the place of the plain damping value. Rebound without its own
        // ratio gets twice the compression damping, so 2000 gives 4000.
        const float c1 = m_Axle->m_DampingRatio != 0.0f ? m_Axle->m_DampingRatio : m_Axle->m_SpringDamping;
        const float c2 = m_Axle->m_ReboundDampingRatio != 0.0f ? m_Axle->m_ReboundDampingRatio : 2.0f * c1;
        float s = 0.0f, e = 0.0f;
        SpringToSoftness(m_Axle->m_SpringStiffness, c1, &s, &e);
        // Dividing by the world's gamma makes gamma times the scaled penetration equal erp times
        // the true one. With erp 0.2 and gamma 0.1 the scale is 2.
        m_PenScaleCompression = gamma > 0.0f ? e / gamma : 0.0f;
        // Taking epsilon off first means that softness / h + epsilon gives the wanted term back.
        m_SoftnessCompression = (s - epsilon) * h;
        SpringToSoftness(m_Axle->m_SpringStiffness, c2, &s, &e);
        m_PenScaleRebound = gamma > 0.0f ? e / gamma : 0.0f;
        m_SoftnessRebound = (s - epsilon) * h;
    }
    DestroyOwnContact();
    MdtContactGroup* shared = vehicle ? vehicle->m_ContactGroup : nullptr;
    // Only a group of the wheel's own, left from level 3, is destroyed here; the shared one
    // belongs to the vehicle.
    if (m_ContactGroup && m_ContactGroup != shared) MdtContactGroupDestroy(m_ContactGroup);
    m_ContactGroup = shared;
    if (MdtContactGroupIsEnabled(m_ContactGroup)) MdtContactGroupDisable(m_ContactGroup);
    if (m_Joint) {
        MdtCarWheelDisable(m_Joint);
        MdtCarWheelDestroy(m_Joint);
        m_Joint = nullptr;
    }
    if (m_Body) {
        MdtBodyDisable(m_Body);
        MdtBodyDestroy(m_Body);
        m_Body = nullptr;
    }
}

// Gives the wheel its own body, hung from the vehicle's body by a car-wheel joint, with a contact
// group between that body and the ground. An existing body or joint is reused and placed again, so
// repeated calls create no duplicates.
void Wheel::BuildBodyAndJoint() {
    VehicleMover* vehicle = GetVehicle();
    MdtWorld* kit = KitWorldOf(vehicle);
    TyreModel* model = m_Axle ? m_Axle->m_TyreModel : nullptr;
    if (vehicle == nullptr || kit == nullptr || vehicle->m_Body == nullptr || model == nullptr) {
        // Nothing to join the wheel to: it stays a contact of the vehicle's body.
        UseSimpleSuspension();
        return;
    }
    // The same inertia is used about all three axes, so the tensor does not depend on how the
    // wheel is turned.
    const float inertia = static_cast<float>(model->m_NumTyres) * model->m_Inertia;
    const float tensor[3] = {inertia, inertia, inertia};
    const Vec3 anchor = GetAttachment();
    if (m_Body == nullptr) {
        m_Body = MdtBodyCreate(kit);
        MdtBodySetId(m_Body, g_SortCounter++);
    }
    float a[3];
    ToArray(anchor, a);
    MdtBodySetPosition(m_Body, a);
    if (m_BodyMass > 0.0f) MdtBodySetMass(m_Body, m_BodyMass);
    const Matrix4& vm = vehicle->GetMatrix();
    MdtBodySetOrientation(m_Body, vm.m);
    Matrix4 placement = vm;
    placement.m[12] = anchor.x;
    placement.m[13] = anchor.y;
    placement.m[14] = anchor.z;
    // The vehicle's orientation with the attachment as its translation, so that the object and the
    // body start in the same place.
    PositionedObject::SetMatrix(placement);
    MdtBodyUseInertiaTensor(m_Body, true);
    if (inertia > 0.0f) MdtBodySetInertiaTensor(m_Body, tensor);
    MdtBodySetAngularVelocityDamping(m_Body, 0.5f);
    MdtBodyEnable(m_Body);
    if (m_Joint == nullptr) {
        m_Joint = MdtCarWheelCreate(kit);
        MdtCarWheelSetId(m_Joint, g_SortCounter++);
        MdtCarWheelSetBodies(m_Joint, vehicle->m_Body, m_Body);
    }
    MdtCarWheelSetPosition(m_Joint, a);
    float up[3], side[3];
    ToArray(MatrixRow(vm, 1), up);
    ToArray(MatrixRow(vm, 0), side);
    // The wheel steers about the vehicle's up axis and spins about its x axis.
    MdtCarWheelSetSteeringAndHingeAxes(m_Joint, up, side);
    // Zero counts as unset: a radius of 0.35 gives stops at -0.35 and 0.35. They are written to
    // the axle, so its other wheels find them set.
    if (m_Axle->m_BumpStops[0] == 0.0f) m_Axle->m_BumpStops[0] = -model->m_Radius;
    if (m_Axle->m_BumpStops[1] == 0.0f) m_Axle->m_BumpStops[1] = model->m_Radius;
    // The joint takes the spring and damper as they are (the kit turns them into its
    // terms for each step).
    const float c1 = m_Axle->m_DampingRatio != 0.0f ? m_Axle->m_DampingRatio : m_Axle->m_SpringDamping;
    const float c2 = m_Axle->m_ReboundDampingRatio != 0.0f ? m_Axle->m_ReboundDampingRatio : 2.0f * c1;
    m_KpCompression = m_KpRebound = m_Axle->m_SpringStiffness;
    m_KdCompression = c1;
    m_KdRebound = c2;
    // Starts on the compression pair; Update sets the suspension again on each ground contact by
    // the direction of travel.
    MdtCarWheelSetSuspension(m_Joint, m_KpCompression, m_KdCompression, 0.00002f, m_Axle->m_BumpStops[0],
                             m_Axle->m_BumpStops[1], 0.0f);
    MdtCarWheelSetSteeringLock(m_Joint, false);
    MdtCarWheelSetHingeMotor(m_Joint, 0.0f, 0.0f);
    MdtCarWheelSetSteeringMotor(m_Joint, 0.0f, 0.0f);
    MdtCarWheelEnable(m_Joint);
    // Comes before the group is replaced below, since the old contact lives in the old group.
    DestroyOwnContact();
    // The shared group cannot serve here, because this group joins the wheel's body, not the
    // vehicle's, to the ground.
    if (m_ContactGroup == nullptr || m_ContactGroup == vehicle->m_ContactGroup) {
        m_ContactGroup = MdtContactGroupCreate(kit);
        MdtContactGroupSetId(m_ContactGroup, g_SortCounter++);
    }
    if (MdtContactGroupIsEnabled(m_ContactGroup)) MdtContactGroupDisable(m_ContactGroup);
    MdtContactGroupSetBodies(m_ContactGroup, m_Body, nullptr);
}

// ---- Placement ------------------------------------------------------------------------------

void Wheel::SetPosition(const Vec3& position, bool moveJointAnchor) {
    PositionedObject::SetPosition(position);
    if (m_Body == nullptr) return;
    // The joint's anchor is the attachment on the vehicle, not the position passed in, which may
    // differ by the suspension's travel.
    if (moveJointAnchor && m_Joint && GetVehicle()) {
        float a[3];
        ToArray(GetAttachment(), a);
        MdtCarWheelSetPosition(m_Joint, a);
    }
    float p[3];
    ToArray(position, p);
    MdtBodySetPosition(m_Body, p);
}

void Wheel::SetRotation(const float rotation[12]) {
    PositionedObject::SetRotation(rotation);
    // Uses m_Matrix, so the base class must have stored the new rotation first.
    if (m_Body) MdtBodySetOrientation(m_Body, m_Matrix.m);
}

// ---- The step -----------------------------------------------------------------------------

MdtContact* Wheel::OwnContact(const Vec3& normal, const Vec3& offset, Vec3* hitPoint) {
    // The contact lasts from step to step and is reused as long as its user data still names this
    // wheel.
    if (m_Contact && MdtContactGetUserData(m_Contact) == this) return m_Contact;
    m_Contact = MdtContactGroupCreateContact(m_ContactGroup);
    if (m_Contact == nullptr) return nullptr;
    MdtContactSetUserData(m_Contact, this);
    // On the first step the caller's hit point loses its bump and is lifted 0.1 along the normal,
    // and the group is kept disabled. The contact therefore starts clear of the ground.
    if (m_FirstStep) {
        *hitPoint = *hitPoint - offset + normal * 0.1f;
        if (MdtContactGroupIsEnabled(m_ContactGroup)) MdtContactGroupDisable(m_ContactGroup);
    }
    MdtContactParams* params = MdtContactGetParams(m_Contact);
    MdtContactParamsSetType(params, 0);
    MdtContactParamsSetRestitution(params, 0.0f);
    return m_Contact;
}

// The measuring half of the step: probes the ground, feeds the contact or joint, then leaves the
// load, slip speeds, ground directions and camber for the tyre.
void Wheel::Update() {
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr) return;
    // A resting vehicle counts the wheel as grounded without a probe, and the last measures stand.
    if (vehicle->m_AtRest) {
        ++vehicle->m_WheelsOnGround;
        return;
    }
    const Matrix4& vm = vehicle->GetMatrix();
    const Vec3 X = MatrixRow(vm, 0), Y = MatrixRow(vm, 1);
    // Taken before the wheel is moved below; the ground speeds further down use the vehicle's
    // velocity at this point.
    const Vec3 P = GetPosition();
    const float r = m_Tyre && m_Tyre->m_Model ? m_Tyre->m_Model->m_Radius : 0.0f;
    // The probe starts at least one radius above the centre, and higher while the vehicle rises: a
    // rising speed of 2 with a radius of 0.35 gives 2.35.
    const float d = std::max(0.0f, Y.Dot(vehicle->m_LinearVelocity)) + r;
    const bool level3 = vehicle->m_PhysicsLevel == 3 && m_Body;
    Vec3 start, end;
    const Vec3 A = GetAttachment();
    if (level3) {
        start = P + Y * d;
        end = P - Y * 0.8f;
    } else {
        SetPosition(A, false);
        start = A + Y * d;
        end = A - Y * 0.8f;
    }
    m_Camber = 0.0f;
    if (!Probe(start, end)) {
        m_Load = 0.0f;
        m_Penetration = NO_CONTACT;
        m_GroundMaterial = nullptr;
        m_GroundMaterialIndex = -1;
        // The contact is kept for reuse, and a negative penetration stops it from pushing.
        if (m_Contact && MdtContactGetUserData(m_Contact) == this) MdtContactSetPenetration(m_Contact, -1.0f);
        return;
    }
    m_GroundMaterialIndex = m_GroundHit.material;
    const LandMaterial& material = PhysicsMaterials::Get(m_GroundMaterialIndex);
    m_GroundMaterial = &material;
    Chassis* chassis = GetChassis();
    if (m_GroundMaterialIndex == SPECIAL_SURFACE_MATERIAL && chassis) {
        chassis->m_SpecialSurfaceTime = static_cast<int32_t>(g_GameTimeMs);
    }
    const Vec3 N = m_GroundHit.normal;
    Vec3 hit = m_GroundHit.point;
    // Bumps of the surface, smaller at low speed.
    const float frequency = SurfaceRoughnessFrequency(material);
    float bump = std::sin(hit.z * frequency) * std::sin(hit.x * frequency) * 0.5f;
    // Rises from 0.33 at rest to 7.5 * 0.0893333 + 0.33 = 1 at the limit, so the bumps do not jump
    // in size there.
    if (vehicle->m_Speed < 7.5f) bump *= vehicle->m_Speed * 0.0893333f + 0.33f;
    bump *= SurfaceRoughness(material);
    const Vec3 offset = N * bump;
    hit = hit + offset;
    // How far the tyre's lowest point is below the ground. With d and r both 0.35 and the ground
    // 0.3 under the centre, 0.70 - 0.65 = 0.05. Must be worked out before OwnContact, which may
    // move the hit point.
    m_Penetration = (d + r) - (start - hit).Length();
    MdtContact* contact = OwnContact(N, offset, &hit);
    if (!m_FirstStep && m_ContactGroup && !MdtContactGroupIsEnabled(m_ContactGroup)) {
        MdtContactGroupEnable(m_ContactGroup);
    }
    float position[3], normal[3];
    ToArray(hit, position);
    ToArray(N, normal);
    MdtContactSetPosition(contact, position);
    MdtContactSetNormal(contact, normal);
    MdtContactParams* params = MdtContactGetParams(contact);
    MdtWorld* kit = KitWorldOf(vehicle);
    const float gamma = kit ? MdtWorldGetGamma(kit) : 0.2f;
    if (level3) {
        if (params) {
            params->options |= kMdtContactOptionSoft;
            MdtContactParamsSetSoftness(params, material.softness);
        }
        // Swaps the world's gamma for the surface's: surface 0.1 over world 0.2 halves the
        // penetration passed on.
        MdtContactSetPenetration(contact, gamma > 0.0f ? SurfaceGamma(material) / gamma * m_Penetration : 0.0f);
        // A negative suspension rate means compression; the joint holds one spring and damper pair
        // at a time, so it is switched here.
        const bool compressing = MdtCarWheelGetSuspensionRate(m_Joint) < 0.0f;
        const float kd = compressing ? m_KdCompression : m_KdRebound;
        const float kp = compressing ? m_KpCompression : m_KpRebound;
        if (m_Axle) {
            MdtCarWheelSetSuspension(m_Joint, kp, kd, 0.00002f, m_Axle->m_BumpStops[0], m_Axle->m_BumpStops[1], 0.0f);
        }
    } else {
        const Vec3 velocity = vehicle->GetPointVelocity(hit);
        // Direction is judged by the world's vertical speed of the vehicle at the contact;
        // standing still counts as rebound.
        const bool rebound = velocity.y >= 0.0f;
        const float scale = rebound ? m_PenScaleRebound : m_PenScaleCompression;
        const float softness = rebound ? m_SoftnessRebound : m_SoftnessCompression;
        if (m_FirstStep) m_Penetration = NO_CONTACT;
        if (params) {
            params->options |= kMdtContactOptionSoft;
            params->softness = softness;
        }
        MdtContactSetPenetration(contact, scale * m_Penetration);
        // The wheel rides up by the penetration only where the ground's normal is within about 26
        // degrees of the vehicle's up axis; on steeper ground it stays at its attachment.
        if (m_Penetration > 0.0f && N.Dot(Y) > 0.9f) {
            SetPosition(vehicle->ToWorld(Vec3{m_LateralOffset, m_RestHeight + m_Penetration, m_LongOffset}) +
                            vehicle->GetPosition(),
                        false);
        } else {
            SetPosition(A, false);
        }
    }
    const Vec3 v = vehicle->GetPointVelocity(P);
    // Both directions lie in the ground plane. With the axle along x and the normal along y,
    // forward comes out as z and side as x.
    m_ForwardDir = Normalised(X.Cross(N));
    m_SideDir = Normalised(N.Cross(m_ForwardDir));
    m_Load = 0.0f;
    m_GroundSpeedLong = v.Dot(m_ForwardDir);
    m_GroundSpeedLat = v.Dot(m_SideDir);
    if (m_Penetration > 0.0f) {
        ++vehicle->m_WheelsOnGround;
        float force[3] = {0.0f, 0.0f, 0.0f};
        if (level3) {
            MdtCarWheelGetForce(m_Joint, force);
        } else {
            MdtContactGetForce(contact, force);
        }
        // The load transfer is the one left by the last ApplyTyreForces. The clamp keeps a large
        // negative transfer from making the load negative.
        m_Load = std::max(0.0f, Vec3{force[0], force[1], force[2]}.Length() + m_LoadTransfer);
        const Vec3 U = Normalised(m_ForwardDir.Cross(X));
        // The angle between the wheel's up direction and the ground's normal. The clamp keeps
        // rounding from taking acos out of its range.
        m_Camber = std::acos(std::clamp(U.Dot(N), -1.0f, 1.0f));
        if (Normalised(U.Cross(N)).Dot(m_ForwardDir) > 0.0f) m_Camber = -m_Camber;
        if (m_Side == 1) m_Camber = -m_Camber;
        m_Camber += m_CamberOffset;
    } else {
        // The probe reached ground the tyre does not touch, so the wheel counts as airborne
        // although m_HasGroundHit stays true.
        m_GroundMaterial = nullptr;
        m_GroundMaterialIndex = -1;
        m_Penetration = NO_CONTACT;
        m_Load = 0.0f;
    }
    // Notes a surface within about 6 degrees of vertical, even if the tyre was not pressed into
    // it.
    if (std::fabs(N.y) < 0.1f && chassis) chassis->m_SteepContactTime = static_cast<int32_t>(g_GameTimeMs);
}

// The second half of the step, using what Update measured and the tyre's forces. Clearing the
// first-step flag here lets the next Update enable the contact group.
void Wheel::ApplyTyreForces() {
    m_FirstStep = 0;
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr || m_Tyre == nullptr) return;
    if (vehicle->m_AtRest) {
        m_TyreTorque = Vec3{0.0f, 0.0f, 0.0f};
        return;
    }
    const float h = WheelStepTime();
    m_LoadTransfer = 0.0f;
    // useSpin decides whether the wheel's angle follows the tyre's own spin or the rolling speed;
    // slow wheels with a saved contact use the spin.
    bool useSpin = std::fabs(m_GroundSpeedLong) < 5.0f && m_Tyre->m_ContactSaved;
    float threshold = 75.0f;
    if (vehicle->m_Brake != 0.0f && vehicle->m_Clutch) {
        const Clutch* clutch = Clutch::Of(vehicle);
        const float closed = clutch ? 1.0f - clutch->m_Disengagement : 1.0f;
        // Brake or throttle lowers the limit while the clutch is closed: full brake gives 37.5 *
        // (2 - 1.33) = 25.1, a fully disengaged clutch 75.
        threshold = 37.5f * (2.0f - 1.33f * std::max(vehicle->m_Brake, vehicle->m_Throttle) * closed);
    }
    if (!useSpin && std::fabs(m_Tyre->m_SpinRate) > threshold && std::fabs(vehicle->m_Speed) > 0.025f) useSpin = true;
    const Matrix4& vm = vehicle->GetMatrix();
    Chassis* chassis = GetChassis();
    if (m_Tyre->m_ContactSaved && m_HasGroundHit) {
        const Vec3 forward = m_ForwardDir * m_Tyre->m_ForceLong;
        const Vec3 side = m_SideDir * m_Tyre->m_ForceLat;
        const Vec3 total = forward + side;
        vehicle->AddForce(total);
        const Vec3 C = vehicle->ToWorld(vehicle->m_CenterOfMass) + vehicle->GetPosition();
        const Vec3 Aw = vehicle->ToWorld(Vec3{m_LateralOffset, 0.0f, m_LongOffset}) + vehicle->GetPosition();
        m_TyreTorque = (Aw - C).Cross(total);
        Vec3 Q = m_GroundHit.point;
        if (chassis) Q = chassis->ApplyHandlingOffset(Q);
        // side x (C - Q) equals (Q - C) x side, the torque about the centre of mass. It is taken
        // into the vehicle's frame so that pitch (x) and roll (z) can be scaled separately.
        const Vec3 tauS = ToVehicleFrame(vm, side.Cross(C - Q));
        const Vec3 Q2 = Q + MatrixRow(vm, 1) * m_DriveForceDrop;
        const Vec3 tauF = ToVehicleFrame(vm, forward.Cross(C - Q2));
        Vec3 tau = tauS + tauF;
        if (m_Axle) {
            const float pitchArm = m_Axle->m_WheelBaseOffset + vehicle->m_CenterOfMass.z;
            // Anti-pitch turns part of the torque into wheel load: a torque of 1200, a factor of
            // 0.5 and an arm of 1.5 give a load of 400 and leave 600 of torque. A zero arm is
            // skipped to avoid dividing by it.
            if (m_Axle->m_AntiPitch != 0.0f && pitchArm != 0.0f) m_LoadTransfer = tau.x * m_Axle->m_AntiPitch / pitchArm;
            const float rollArm = vehicle->m_CenterOfMass.x + m_LateralOffset;
            if (std::fabs(m_LateralOffset) > 0.01f && m_Axle->m_AntiRoll != 0.0f && rollArm != 0.0f) {
                m_LoadTransfer += tau.z * m_Axle->m_AntiRoll / rollArm;
            }
            tau.x *= 1.0f - m_Axle->m_AntiPitch;
            tau.z *= 1.0f - m_Axle->m_AntiRoll;
        }
        const float fade = m_ForceApplier ? m_ForceApplier->GetTorqueFadeSpeed() : 1.0f;
        const float groundSpeed = chassis ? chassis->m_GroundSpeed : 0.0f;
        // Weakens the torque at low speed: a fade speed of 2 and a ground speed of 0.5 leave a
        // quarter, and a standing vehicle gets none.
        if (fade > groundSpeed) tau = tau * (groundSpeed / fade);
        vehicle->AddLocalTorque(tau);
        const float jounce = m_Axle ? m_Axle->m_JounceLimit - m_SuspensionTravel : 0.0f;
        // Travel beyond the limit lowers the wheel by the excess: limit 0.1 and travel 0.15 move
        // it down 0.05 along the world's y.
        if (jounce < 0.0f) {
            Vec3 centre = GetPosition();
            centre.y += jounce;
            SetPosition(centre);
        }
    } else {
        m_TyreTorque = Vec3{0.0f, 0.0f, 0.0f};
        m_SkidIntensity = 0;
    }
    // The fallback of 1 keeps the rolling speed below from dividing by zero.
    const float radius = m_Tyre->m_Model && m_Tyre->m_Model->m_Radius > 0.0f ? m_Tyre->m_Model->m_Radius : 1.0f;
    m_SpinAngle -= (useSpin ? m_Tyre->m_SpinRate : m_GroundSpeedLong / radius) * h;
    if (std::isfinite(m_SpinAngle)) {
        // Wraps the angle into -pi to pi, so 4.0 becomes about -2.28. This keeps precision over a
        // long drive.
        m_SpinAngle -= std::floor((m_SpinAngle + kWheelPi) / (2.0f * kWheelPi)) * 2.0f * kWheelPi;
    } else {
        // A NaN or infinite angle would survive the wrap and spoil all later steps, so it starts
        // again from zero.
        m_SpinAngle = 0.0f;
    }
}

// ---- The companion -----------------------------------------------------------------------

WheelForceApplier::WheelForceApplier(Wheel* wheel) : m_Wheel(wheel) {
    SetTag("WHL2");
    SetPriority(PRIORITY);
    // From here on ApplyTyreForces takes its fade speed from this object instead of the default of
    // 1.
    if (wheel) wheel->m_ForceApplier = this;
}
