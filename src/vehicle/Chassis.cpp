// The chassis of one vehicle: its part list, reset, set-up, think and update, the load
// split over the axles, the ground guard around the physics step and the physics type's
// tyre blends. The registry, the global list and the per-step walk are in
// ChassisRegistry.cpp; the part keywords of the script in VehicleMoverScript.cpp.

#include "vehicle/Chassis.h"

#include "core/DebugPrint.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/Gearbox.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"
#include "world/Events.h"
#include "world/PhysicsMaterials.h"
#include "world/land/Land.h"
#include "world/land/LandContact.h"
#include "world/movers/CollisionGeometry.h"

#include <cmath>
#include <cstring>

namespace {

// Three rows of four floats, laid out like the first twelve elements of Matrix4, so it can be
// copied straight into m_SavedRotation.
constexpr float kIdentityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// The list is circular: an empty one is a head linked to itself, so inserting and unlinking never
// meet a null neighbour, and a walk ends when it is back at the head.
ComponentNode* NewHead() {
    ComponentNode* head = new ComponentNode;
    head->prev = head->next = head;
    head->component = nullptr;
    return head;
}

// Row-vector convention: elements 0-2, 4-6 and 8-10 are the vehicle's axes in world space and
// 12-14 its position.
Vec3 Transform(const Matrix4& m, const Vec3& p) {
    return Vec3{p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// The loaded land blocks' meshes.
bool IntersectLand(const Vec3& start, const Vec3& end, LandSegmentHit* hit) {
    // The query leaves its result in the global g_LandHit, which is copied out here; on a miss the
    // caller's hit is left untouched.
    if (!Land::IntersectSegment(start, end)) return false;
    hit->point = g_LandHit.point;
    hit->normal = g_LandHit.normal;
    hit->material = static_cast<int32_t>(g_LandHit.material);
    return true;
}

} // namespace

// Setting this to null switches the ground guard off, since PostSyncFromBody tests it before the
// call.
LandSegmentQuery Chassis::s_LandQuery = &IntersectLand;

// ---- The lists ------------------------------------------------------------------------------

void ChassisLists::Insert(ComponentNode* head, VehicleComponent* component) {
    // Stops at the first greater priority: adding a 20 to 10, 20, 30 puts it just before the 30.
    // When nothing is greater the walk ends at the head, and inserting before the head appends at
    // the tail.
    ComponentNode* at = head->next;
    while (at != head && at->component && at->component->GetPriority() <= component->GetPriority()) at = at->next;
    ComponentNode* node = new ComponentNode;
    node->component = component;
    node->next = at;
    node->prev = at->prev;
    // The old predecessor is reached through at->prev, so it must be linked to the new node before
    // the next line overwrites that pointer.
    at->prev->next = node;
    at->prev = node;
}

// Frees the node only; the part itself stays alive, and deleting it is up to the caller.
bool ChassisLists::Remove(ComponentNode* head, VehicleComponent* component) {
    for (ComponentNode* n = head->next; n != head; n = n->next) {
        if (n->component != component) continue;
        n->prev->next = n->next;
        n->next->prev = n->prev;
        delete n;
        return true;
    }
    DebugPrint("Fatal: Component is not a member of list.\n");
    return false;
}

// ---- Construction -------------------------------------------------------------------------------

Chassis::Chassis(VehicleMover* vehicle) {
    SetTag("CHASSIS");
    m_Chassis = this;
    m_Vehicle = vehicle;
    // The list head must exist before Reset below, which walks the list.
    m_Components = NewHead();
    m_Registered = Register(this);
    m_IsSetUp = false;
    SetLocked(false);
    // Called from a constructor, this runs Chassis::Reset even for a derived chassis; derived
    // fields are not touched by it.
    Reset();
}

// Takes the first node off until the head links to itself. Each part leaves the global list before
// it is deleted, so the global walk never holds a dead pointer, and the registry slot is given up
// only after the parts are gone.
Chassis::~Chassis() {
    while (m_Components->next != m_Components) {
        ComponentNode* node = m_Components->next;
        VehicleComponent* component = node->component;
        node->prev->next = node->next;
        node->next->prev = node->prev;
        delete node;
        if (component == nullptr) continue;
        if (m_Registered) ChassisLists::RemoveGlobal(component);
        delete component;
    }
    if (m_Registered) Unregister(this);
    delete m_Components;
    m_Components = nullptr;
}

// The chassis owns the part from here on and deletes it once per node, so a part must not be added
// twice or to two chassis.
void Chassis::AddComponent(VehicleComponent* component) {
    if (component == nullptr) return;
    ChassisLists::Insert(m_Components, component);
    // A chassis the registry refused is never stepped: its parts stay out of the
    // global list as well.
    if (m_Registered) ChassisLists::InsertGlobal(component);
    component->SetOwner(this, m_Vehicle);
    // Think skips the chassis until Setup has run again, and that Setup goes over all parts, not
    // just the new one, so a part's Setup must stand being repeated.
    m_IsSetUp = false;
}

// The part is deleted only if this chassis's own list held it; after that, pointers to it kept
// elsewhere are dead.
void Chassis::RemoveComponent(VehicleComponent* component) {
    if (component == nullptr) return;
    if (m_Registered) ChassisLists::RemoveGlobal(component);
    if (ChassisLists::Remove(m_Components, component)) delete component;
}

VehicleComponent* Chassis::FindComponent(const char* tag) const {
    for (const ComponentNode* n = m_Components->next; n != m_Components; n = n->next) {
        if (n->component && strcmp(n->component->GetTag(), tag) == 0) return n->component;
    }
    return nullptr;
}

// ---- Reset, set-up, think, update ------------------------------------------------------------------

void Chassis::Reset() {
    // Clears the running state only. The wheel count, probe point, axle distances and the set-up
    // flag keep their values, so a reset does not ask for a new set-up.
    m_LocalVelocity = Vec3{0.0f, 0.0f, 0.0f};
    m_GroundSpeed = 0.0f;
    // No steep contact yet: a stamp that no game time equals.
    m_SteepContactTime = -1;
    m_SpecialSurfaceTime = 0;
    m_StandSpin = 0.0f;
    for (ComponentNode* n = m_Components->next; n != m_Components; n = n->next) {
        if (n->component == nullptr) {
            DebugPrint("Empty Item in Vehicle Component List.\n");
            continue;
        }
        n->component->Reset();
    }
    memcpy(m_SavedRotation, kIdentityRows, sizeof(m_SavedRotation));
    m_ProbeWorld = Vec3{0.0f, 0.0f, 0.0f};
    m_Rescued = false;
}

void Chassis::Setup() {
    VehicleMover* vehicle = GetVehicle();
    // Counted before the parts are set up, so their Setup can already read the total.
    m_WheelCount = 0;
    if (vehicle) {
        for (Axle* axle : vehicle->m_Axles) {
            if (axle) m_WheelCount += axle->m_WheelCount;
        }
    }
    for (ComponentNode* n = m_Components->next; n != m_Components; n = n->next) {
        if (n->component == nullptr) {
            DebugPrint("VEH-FATAL: Empty Item in Vehicle Component List.\n");
            continue;
        }
        n->component->Setup();
    }
    // Runs after the parts' Setup and writes the blends into the tyres fitted by then; a tyre
    // fitted later gets them at the next call.
    CheckPhysicsType();
    if (vehicle && vehicle->m_Geometry) {
        const Vec3 lo = vehicle->m_Geometry->GetBoundsMin();
        const Vec3 hi = vehicle->m_Geometry->GetBoundsMax();
        // One unit above the top of the bounds, midway along the length: a top of 1.5 and a z
        // range of -2 to 3 give (0, 2.5, 0.5). Without geometry the earlier point stays.
        m_ProbePoint = Vec3{0.0f, hi.y + 1.0f, (hi.z + lo.z) * 0.5f};
    }
    m_IsSetUp = true;
}

void Chassis::Think() {
    if (!m_IsSetUp) return;
    for (ComponentNode* n = m_Components->next; n != m_Components; n = n->next) {
        if (n->component == nullptr) {
            DebugPrint("VEH-WARN: Empty Item in Vehicle Component List.\n");
            continue;
        }
        n->component->Think();
    }
}

void Chassis::Update() {
    VehicleMover* vehicle = GetVehicle();
    // The flag lasts from the ground guard of one step to the next update.
    m_Rescued = false;
    if (vehicle == nullptr) return;
    // The count must be saved before it is cleared, or the previous value would read 0 every step.
    vehicle->m_WheelsOnGroundPrev = vehicle->m_WheelsOnGround;
    vehicle->m_WheelsOnGround = 0;
    const Matrix4& m = vehicle->GetMatrix();
    const Vec3 v = vehicle->m_LinearVelocity;
    // Projecting the world velocity on each axis row applies the inverse rotation, which holds as
    // long as the rows have unit length.
    m_LocalVelocity = Vec3{v.Dot(Vec3{m.m[0], m.m[1], m.m[2]}), v.Dot(Vec3{m.m[4], m.m[5], m.m[6]}),
                           v.Dot(Vec3{m.m[8], m.m[9], m.m[10]})};
    // Leaves out the part along the vehicle's own up axis, not the world's: a local velocity of
    // (3, 1, 4) gives 5.
    m_GroundSpeed = std::sqrt(m_LocalVelocity.x * m_LocalVelocity.x + m_LocalVelocity.z * m_LocalVelocity.z);
    UpdateStandSpin(vehicle);
}

void Chassis::UpdateStandSpin(const VehicleMover* vehicle) {
    // The player holding the throttle at a standstill in a forward gear builds the spin
    // up (the truck steering widens its lock and the yaw controller turns the truck on
    // the spot); anything else lets it die away. Truck handling only, and only while the
    // vehicle is awake and has a gearbox.
    const Gearbox* gearbox = Gearbox::Of(vehicle);
    if (GetPhysicsType() != 2 || vehicle->m_AtRest || gearbox == nullptr) {
        m_StandSpin = 0.0f;
        return;
    }
    const bool driving = vehicle->m_Brake < 0.05f && vehicle->m_ControlMode == VehicleMover::CONTROL_PLAYER;
    // Full throttle at a standstill gives 1, falling to 0 at speed 5. With the 0.5 threshold
    // below, full throttle counts only under speed 2.5, and half throttle never does.
    const float drive = driving ? (5.0f - m_GroundSpeed) * vehicle->m_Throttle * 0.2f : 0.0f;
    if (gearbox->m_Gear >= 1 && gearbox->m_Gear <= Gearbox::MAX_GEARS && drive > 0.5f) {
        // The fixed step: a frame of several steps grows the spin once per step.
        m_StandSpin += g_FixedStepLength * drive;
    } else if (m_StandSpin > 0.1f) {
        // Loses 5% per step, whatever the step length. From 1.0 it takes 45 steps to drop below
        // 0.1, where the next branch sets it to zero, which the decay alone would not reach.
        m_StandSpin *= 0.95f;
    } else {
        m_StandSpin = 0.0f;
    }
}

// ---- Load split ------------------------------------------------------------------------------------

void Chassis::DistributeLoad(bool measure) {
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr) return;
    Axle* axles[2] = {vehicle->m_Axles[0], vehicle->m_Axles[1]};
    if (axles[0] == nullptr || axles[1] == nullptr) {
        DebugPrint("VEH-WARN: DistributeLoad: %s has fewer than two axles; no load split\n", vehicle->GetName());
        return;
    }
    if (measure) {
        for (int i = 0; i < 2; ++i) {
            m_AxleDistances[i] = std::fabs(axles[i]->m_WheelBaseOffset - vehicle->m_CenterOfMass.z);
        }
    }
    const float d0 = m_AxleDistances[0], d1 = m_AxleDistances[1];
    // Written as a negation so that a NaN distance is refused too, as well as the zero sum that
    // would divide by zero below.
    if (!(d0 + d1 > 0.0f)) {
        DebugPrint("VEH-WARN: DistributeLoad: %s has both axles at its centre of mass; no load split\n",
                   vehicle->GetName());
        return;
    }
    const float mass = vehicle->m_Mass;
    // Each axle's share comes from the other axle's distance, so the nearer one carries more:
    // distances 1 and 3 with mass 4000 give 3000 and 1000. These are masses; gravity comes in only
    // with the deflection.
    const float loads[2] = {d1 * mass / (d0 + d1), d0 * mass / (d0 + d1)};
    // Both axles are checked before either is written, so a refused split leaves the wheels' loads
    // and the deflections as they were.
    for (int i = 0; i < 2; ++i) {
        if (axles[i]->m_WheelCount <= 0 || !(axles[i]->m_SpringStiffness > 0.0f)) {
            DebugPrint("VEH-WARN: DistributeLoad: %s: axle %d has no wheels or no spring rate; no load split\n",
                       vehicle->GetName(), i);
            return;
        }
    }
    for (int i = 0; i < 2; ++i) {
        Axle* axle = axles[i];
        const float wheels = static_cast<float>(axle->m_WheelCount);
        for (Wheel* wheel : axle->m_Wheels) {
            if (wheel) wheel->m_StaticLoad = loads[i] / wheels;
        }
        // Weight per wheel over spring rate: 3000 on two wheels at 50000 gives 0.294.
        axle->m_StaticDeflection = loads[i] * 9.8f / (wheels * axle->m_SpringStiffness);
        // The ride offset is the script's plus 0.01, however often the load is split.
        axle->m_RideHeight = axle->m_ScriptRideHeight + 0.01f;
        vehicle->AddAxleWheels(axle);
    }
}

// ---- Around the physics step --------------------------------------------------------------------------

void Chassis::PreSyncFromBody() {
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr) return;
    const Matrix4& m = vehicle->GetMatrix();
    // Taken before the body moves; PostSyncFromBody transforms the same local point afterwards,
    // and the two ends form the segment tested against the land.
    m_ProbeWorld = Transform(m, m_ProbePoint);
    // Copies the three rotation rows only; the position is left out, as the guard starts from
    // m_PreviousPosition.
    memcpy(m_SavedRotation, m.m, sizeof(m_SavedRotation));
}

void Chassis::PostSyncFromBody() {
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr || vehicle->m_Body == nullptr) return;
    const Vec3 probe = Transform(vehicle->GetMatrix(), m_ProbePoint);
    LandSegmentHit hit;
    if (s_LandQuery == nullptr || !s_LandQuery(m_ProbeWorld, probe, &hit)) return;
    // A vehicle may pass through the ground of its own pass-through class.
    if (vehicle->m_PassThroughClass >= 0 && vehicle->m_PassThroughClass == hit.material) return;
    // A copy, because the velocity is replaced further down and both the event and the new speed
    // need the one from the physics step.
    const Vec3 velocity = vehicle->m_LinearVelocity;
    const LandMaterial& material = PhysicsMaterials::Get(hit.material);
    // When no event comes back only the sound is skipped; the vehicle is still pulled back.
    if (ObjectCollisionEvent* event = Events::Build<ObjectCollisionEvent>(
            vehicle, m_GroundSpeed * m_GroundSpeed, 1.0f, Vec3{0.0f, 0.0f, 0.0f}, velocity, hit.material, 0,
            material.damageGiven, Vec3{0.0f, 0.0f, 0.0f})) {
        event->PlayImpactSound();
    }
    // The step is the fixed step: a multi-step frame must not change the guard.
    const float step = g_FixedStepLength;
    const float speed = velocity.Length();
    // The speed that covers 0.1 units in one step. With a step of 0.02 the cap is 5: speed 4
    // becomes 2.8, and speed 20 would become 14 but is held at 5.
    const float cap = 0.1f / step;
    const float s = std::fmin(0.7f * speed, cap);
    const Vec3 newVelocity = speed > 0.0f ? velocity * (s / speed) : Vec3{0.0f, 0.0f, 0.0f};
    // Starts from the position before the step and lifts along the land's normal by 0 to 2 units,
    // in proportion to the kept speed: 2.8 of a cap of 5 gives 1.12.
    vehicle->SetPosition(vehicle->m_PreviousPosition + hit.normal * (2.0f * s / cap));
    vehicle->SetRotation(m_SavedRotation);
    vehicle->SetLinearVelocity(newVelocity);
    // Keeps 1% of the spin, reversed, so the vehicle does not go on turning into the ground.
    vehicle->SetAngularVelocity(vehicle->m_AngularVelocity * -0.01f);
    m_Rescued = true;
}

// ---- Physics type --------------------------------------------------------------------------------------

void Chassis::CheckPhysicsType() {
    // The slip scale blend, then the slip limit blend. Type 2 keeps these values, and so does an
    // unset type after its warnings; types 1 and 3 swap them.
    float blends[2] = {1.0f, 0.0f};
    const int32_t type = GetPhysicsType();
    if (type == 1 || type == 3) {
        blends[0] = 0.0f;
        blends[1] = 1.0f;
        SetRaceTyres(true);
    } else if (type != 2) {
        VehicleMover* vehicle = GetVehicle();
        DebugPrint("VEH-WARN: On vehicle (%p) (%s)\n", static_cast<void*>(vehicle), vehicle ? vehicle->GetName() : "");
        DebugPrint("VEH-WARN:   No physics type has been set for this project\n");
        DebugPrint("VEH-WARN:   Call Chassis::SetPhysicsType with a valid type somewhere\n");
        DebugPrint("VEH-WARN:   (the game sets it when it sets up the game world)\n");
    }
    if (VehicleMover* vehicle = GetVehicle()) {
        vehicle->ForEachWheel([&blends](Wheel* wheel) {
            if (wheel->m_Tyre) {
                wheel->m_Tyre->m_SlipScaleBlend = blends[0];
                wheel->m_Tyre->m_SlipLimitBlend = blends[1];
            }
        });
    }
}

Vec3 Chassis::ApplyHandlingOffset(const Vec3& point) const {
    const VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr) return point;
    return point + vehicle->ToWorld(m_HandlingOffset);
}
