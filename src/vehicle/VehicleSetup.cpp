// The vehicle's chassis and wheels: the chassis for its kind with the drive-state
// defaults, the wheels made per axle, the fitting of wheels, axles, centre of mass,
// joints and collision model to the scene's WHEEL nodes, the finishing steps after the
// script, the parts attached once the archives are in, RIDE-HEIGHT and the drive state's
// reset.

#include "core/DebugPrint.h"
#include "core/ObjectList.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "vehicle/Axle.h"
#include "vehicle/CarChassis.h"
#include "vehicle/Chassis.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/VehicleEffects.h"
#include "shell/GameClock.h"
#include "vehicle/Wheel.h"
#include "world/movers/CollisionGeometry.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// Builds a vehicle's running gear and fits it to its scene model. CreateChassis sets the defaults
// that later steps build on and picks the chassis; with axles in place, FinishSetup has
// SetupWheelsFromScene match scene nodes to physics wheels and move axles, centre of mass and
// joints onto them. AddWheel both makes wheels and moves those already made, so the fitting can
// lay out an axle again. The m_WheelVisuals records carry the matches on to AttachLoadedParts,
// which therefore has to run after the fitting. ResetDrive returns the running state to its
// defaults and passes the reset on to joined followers.
bool NameContains(T_INSTANCE* node, const char* text) {
    const char* name = node ? node->GetName() : nullptr;
    return name && strstr(name, text) != nullptr;
}

// Whether any child of the node has a name containing the text.
bool HasChildNamed(T_INSTANCE* node, const char* text) {
    if (node == nullptr) return false;
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        if (NameContains(node->GetChild(i), text)) return true;
    }
    return false;
}

// The fourth row, elements 12 to 14, holds the position.
Vec3 Translation(const float* m) { return Vec3{m[12], m[13], m[14]}; }

} // namespace

// ---- The chassis ---------------------------------------------------------------------------

void VehicleMover::CreateChassis(int32_t type) {
    // The defaults are written before the chassis is made, because its constructor is handed this
    // vehicle and must not meet unset fields.
    m_ScriptCentreOfMass = m_PlacedCentreOfMass = Vec3{0.0f, 0.0f, 0.0f};
    m_PhysicsLevel = m_MaxPhysicsLevel = m_MaxAiPhysicsLevel = 2;
    m_SetupDone = 0;
    // Far enough back that a game time counted from zero does not lie close to a hit that never
    // happened.
    m_LastHitTime = -1000.0f;
    m_NoteHits = 1;
    m_HitRating = 0.0f;
    m_OwnSpeedLimit = -1.0f;
    m_BrainSpeed = 40.0f;
    m_ControlMode = m_PreviousControlMode = m_DefaultControlMode = CONTROL_PARKED;
    // A value of zero or less means no reference mass was given; FinishSetup then takes the
    // vehicle's own mass.
    m_ReferenceMass = -1.0f;
    m_BrainFactors[0] = m_BrainFactors[1] = 1.0f;
    m_GripFactor = 1.0f;
    m_ContactGroup = nullptr;
    m_AxleCount = m_JointCount = 0;
    m_StabilizerStrength = 0.0f;
    m_StabilizerAngle = 22.5f;
    m_StabilizerBreakDamage = 0.0f;
    m_Stabilizer = nullptr;
    // Unless these are set before FinishSetup, no load is redistributed there, and the axles keep
    // their spacing and track, moving only as a whole along z.
    m_UpdateRideHeights = m_UseSceneData = 0;
    // The vehicle's contact settings: a low-friction body (its wheels give the grip),
    // 10 % of that on its roof, and a deeper penetration allowed against other movers.
    m_Friction = 0.1f;
    m_RoofFrictionPercent = 10;
    m_MaxPenetration = 0.075f;
    // 1 a bike, 2 a truck, 3 a trailer, 4 a race car; every other kind a car.
    if (type == 1) {
        m_Chassis = new BikeChassis(this);
    } else if (type == 2) {
        m_Chassis = new TruckChassis(this);
    } else if (type == 3) {
        m_Chassis = new TrailerChassis(this);
    } else if (type == 4) {
        m_Chassis = new RaceCarChassis(this);
    } else {
        m_Chassis = new CarChassis(this);
    }
}

// The order matters: the load is shared out first, because the fitting lays the wheels out from
// the axles' ride heights, and the mass comes after the fitting, which may move the centre of
// mass.
void VehicleMover::FinishSetup() {
    if (m_UpdateRideHeights && m_Chassis) m_Chassis->DistributeLoad(true);
    if (m_Instance) SetupWheelsFromScene();
    // The cone limit is switched on only when a strength was given and the limit exists; one that
    // is already on is left alone.
    if (m_Body && m_StabilizerStrength > 0.0f && m_Stabilizer && !MdtConeLimitIsEnabled(m_Stabilizer)) {
        MdtConeLimitEnable(m_Stabilizer);
    }
    // The value passed is the one already stored, so the call is made for what SetMass does with
    // it and not to change the mass.
    SetMass(m_Mass);
    m_SetupDone = 1;
    if (m_ReferenceMass <= 0.0f) m_ReferenceMass = m_Mass;
}

// Clears hits, path following, speed control and grip, then resets the followers, the chassis and
// the effects. The wheels, axles and scene matches stay as they were set up.
void VehicleMover::ResetDrive() {
    m_LastHitPoint = Vec3{0.0f, 0.0f, 0.0f};
    m_LastHitTime = -1000.0f;
    m_NoteHits = 1;
    m_HitRating = 0.0f;
    for (PathCursor& cursor : m_PathCursors) cursor.Reset();
    for (PathCursorTrack& track : m_PathTracks) track = PathCursorTrack{};
    // The cursors themselves have just been reset, so none may stay selected or counted.
    m_CurrentPathCursor = nullptr;
    m_PathCursorCount = 0;
    m_TargetSpeed = 0.0f;
    m_DriverSpeedControl = 0;
    m_PendingClutch = -1.0f;
    m_BrainCounter = 0;
    m_CurrentSpeedLimit = -1.0f;
    m_MaxThrottle = m_MaxBrake = 1.0f;
    m_BrainFactors[0] = m_BrainFactors[1] = 1.0f;
    m_GripFactor = 1.0f;
    SetPhysicsLevel(3);
    SetCenterOfMass(m_ScriptCentreOfMass);
    m_WheelsOnGround = m_WheelsOnGroundPrev = 0;
    m_Speed = 0.0f;
    if (m_Stabilizer && !MdtConeLimitIsEnabled(m_Stabilizer)) MdtConeLimitEnable(m_Stabilizer);
    // The reset runs down the chain of joined vehicles. A joint in which this vehicle is itself
    // the follower is passed over, otherwise the vehicle would call its own reset without end.
    for (int32_t i = 0; i < m_JointCount && i < MAX_JOINTS; ++i) {
        VehicleMover* follower = m_Joints[i] ? m_Joints[i]->follower : nullptr;
        if (follower && follower != this) follower->Reset();
    }
    if (m_Chassis) m_Chassis->Reset();
    // Both jolt stamps at the current game time (the surface one as off material 8), so
    // the first update after a reset sends no jolt.
    m_SurfaceRumbleTime = -static_cast<int32_t>(g_GameTimeMs);
    m_LastGroundedTime = static_cast<int32_t>(g_GameTimeMs);
    if (m_EngineEffects) m_EngineEffects->Reset();
    if (m_BrakeEffects) m_BrakeEffects->Reset();
}

void VehicleMover::SetRideHeight(float height) {
    // Unused axle slots are null and are skipped. Each axle is reset straight after it is given
    // the new height.
    for (Axle* axle : m_Axles) {
        if (axle == nullptr) continue;
        axle->SetScriptRideHeight(height);
        axle->Reset();
    }
}

// ---- Wheels --------------------------------------------------------------------------------

void VehicleMover::AddAxleWheels(Axle* axle) {
    // An axle without a tyre model gets no wheels, since the radius and so the mounting height
    // come from it. The count is capped at the size of the slot array.
    if (axle == nullptr || axle->m_TyreModel == nullptr) return;
    int32_t n = axle->m_WheelCount < Axle::MAX_WHEELS ? axle->m_WheelCount : Axle::MAX_WHEELS;
    // An odd wheel sits in the middle and takes the last slot. With three wheels, slot 2 is at 0
    // and slots 1 and 0 are left as a pair.
    if (n % 2 == 1) {
        AddWheel(axle, 0.0f, n - 1);
        --n;
    }
    // Even slots go to the positive side and odd ones to the negative. With a track of 1.6, slots
    // 0 and 2 are at +0.8 and slots 1 and 3 at -0.8.
    for (int32_t k = n - 1; k >= 0; --k) {
        AddWheel(axle, axle->m_TrackWidth * (k % 2 == 0 ? 0.5f : -0.5f), k);
    }
}

// Fills one slot of the axle, or moves the wheel already in it. A slot outside the array is
// ignored.
void VehicleMover::AddWheel(Axle* axle, float sideOffset, int32_t slot) {
    if (axle == nullptr || slot < 0 || slot >= Axle::MAX_WHEELS) return;
    const float radius = axle->m_TyreModel ? axle->m_TyreModel->m_Radius : 0.0f;
    const float base = m_Geometry ? m_Geometry->GetBoundsMin().y : 0.0f;
    // The height puts the bottom of the tyre one ride height below the collision box. With the box
    // bottom at -0.5, a ride height of 0.2 and a radius of 0.35, the wheel centre is at -0.35 and
    // its lowest point at -0.7.
    const float mounting[3] = {sideOffset, base - axle->m_RideHeight + radius, axle->m_WheelBaseOffset};
    Wheel* wheel = axle->m_Wheels[slot];
    // A wheel already made keeps its identity and its chassis components; only its mounting
    // changes. Making another would add a second set of components to the chassis.
    if (wheel) {
        wheel->m_LateralOffset = mounting[0];
        wheel->m_RestHeight = mounting[1];
        wheel->m_LongOffset = mounting[2];
        wheel->Reset();
        return;
    }
    if (axle->m_TyreModel == nullptr || m_Chassis == nullptr) return;
    wheel = new Wheel(this, axle, mounting, m_Chassis);
    axle->m_Wheels[slot] = wheel;
    WheelForceApplier* applier = new TruckWheelForceApplier(wheel);
    // The wheel, its force applier and its tyre are three separate chassis components, added once
    // when the wheel is made.
    m_Chassis->AddComponent(wheel);
    m_Chassis->AddComponent(applier);
    m_Chassis->AddComponent(wheel->m_Tyre);
    // Made now, the wheel is seated on the vehicle as it stands.
    wheel->Reset();
}

// ---- The scene's wheel nodes ----------------------------------------------------------------

T_INSTANCE* VehicleMover::FindWheelNodes() {
    // Wheel nodes are looked for directly under the instance and then under its first child, no
    // deeper. Null means that neither has any.
    if (m_Instance == nullptr) return nullptr;
    if (HasChildNamed(m_Instance, "WHEEL")) return m_Instance;
    T_INSTANCE* first = m_Instance->GetChildCount() > 0 ? m_Instance->GetChild(0) : nullptr;
    if (HasChildNamed(first, "WHEEL")) return first;
    return nullptr;
}

// Fills the records from the front without gaps, so readers can stop at the first null instance.
// The caller passes in the box, which grows to hold the node positions.
void VehicleMover::CollectWheelNodes(T_INSTANCE* parent, Vec3* boxMin, Vec3* boxMax) {
    if (parent == nullptr) return;
    int32_t filled = 0;
    for (int32_t i = 0; i < parent->GetChildCount() && filled < MAX_WHEEL_VISUALS; ++i) {
        T_INSTANCE* node = parent->GetChild(i);
        if (!NameContains(node, "WHEEL")) continue;
        WheelVisual& record = m_WheelVisuals[filled++];
        node->Disable();
        node->GetWorldMatrix(record.matrix.m);
        record.position = Translation(record.matrix.m);
        // A node whose only child is its ALLOY shows that child; any other shows itself.
        T_INSTANCE* only = node->GetChildCount() == 1 ? node->GetChild(0) : nullptr;
        record.instance = NameContains(only, "ALLOY") ? only : node;
        // (Nothing sets a vehicle's wheel material, so the instance is never swapped for a
        // clone carrying one, and the record's blur material stays null.)
        record.instance->SetLODDistances(static_cast<float>(m_WheelLods[0]), static_cast<float>(m_WheelLods[1]),
                                         static_cast<float>(m_WheelLods[2]));
        record.caliper = nullptr;
        if (m_DiskEffects) {
            for (int32_t c = 0; c < record.instance->GetChildCount(); ++c) {
                T_INSTANCE* child = record.instance->GetChild(c);
                const char* name = child ? child->GetName() : nullptr;
                // The match is on the first seven letters in either case, and with several such
                // children the last one wins.
                if (name && strncasecmp(name, "CALIPER", 7) == 0) record.caliper = child;
            }
            if (record.caliper) {
                record.caliper->GetWorldMatrix(record.caliperWorld.m);
                record.caliper->GetMatrix(record.caliperLocal.m);
                record.caliper->SetLODDistances(static_cast<float>(m_WheelLods[0]),
                                                static_cast<float>(m_WheelLods[1]),
                                                static_cast<float>(m_WheelLods[2]));
            }
        }
        // Indexing from x relies on x, y and z lying next to each other in Vec3.
        for (int a = 0; a < 3; ++a) {
            const float v = (&record.position.x)[a];
            if (v < (&boxMin->x)[a]) (&boxMin->x)[a] = v;
            if (v > (&boxMax->x)[a]) (&boxMax->x)[a] = v;
        }
    }
    // Only a full table can have left nodes out, so the nodes are counted again only then.
    if (parent->GetChildCount() > 0 && filled == MAX_WHEEL_VISUALS) {
        int32_t wheels = 0;
        for (int32_t i = 0; i < parent->GetChildCount(); ++i) wheels += NameContains(parent->GetChild(i), "WHEEL");
        if (wheels > MAX_WHEEL_VISUALS) {
            DebugPrint("VEH-WARN: %s: %d WHEEL nodes; the first %d are drawn\n", m_Name, wheels, MAX_WHEEL_VISUALS);
        }
    }
}

// Moves the centre of mass along z only and keeps the result in m_PlacedCentreOfMass; the script's
// own value is untouched.
void VehicleMover::ShiftCentreOfMass(float z) {
    Vec3 centre = m_CenterOfMass;
    centre.z += z;
    SetCenterOfMass(centre);
    m_PlacedCentreOfMass = centre;
}

void VehicleMover::SetupWheelsFromScene() {
    if (m_AxleCount <= 0 || m_Instance == nullptr) return;
    // With the instance at the origin and unrotated, the world matrices read from the nodes can be
    // compared with wheel mountings, which are relative to the vehicle.
    m_Instance->SetMatrix(Matrix4::Identity().m);
    for (WheelVisual& record : m_WheelVisuals) record = WheelVisual{};
    // The box starts inside out, so the first node sets both of its corners.
    Vec3 boxMin{FLT_MAX, FLT_MAX, FLT_MAX}, boxMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    T_INSTANCE* parent = FindWheelNodes();
    CollectWheelNodes(parent, &boxMin, &boxMax);
    const bool haveNodes = m_WheelVisuals[0].instance != nullptr;
    const Vec3 cs = haveNodes ? (boxMin + boxMax) * 0.5f : Vec3{0.0f, 0.0f, 0.0f};
    // The physics wheels and their centre.
    struct Physical {
        Wheel* wheel;
        Vec3 at;
    };
    Physical wheels[MAX_AXLES * Axle::MAX_WHEELS];
    int32_t count = 0;
    Vec3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (Axle* axle : m_Axles) {
        if (axle == nullptr) continue;
        for (Wheel* wheel : axle->m_Wheels) {
            if (wheel == nullptr) continue;
            // The z comes from the axle and not from the wheel, as that is the value adjusted
            // further down.
            const Vec3 at{wheel->m_LateralOffset, wheel->m_RestHeight, axle->m_WheelBaseOffset};
            wheels[count++] = Physical{wheel, at};
            for (int a = 0; a < 3; ++a) {
                (&lo.x)[a] = std::fmin((&lo.x)[a], (&at.x)[a]);
                (&hi.x)[a] = std::fmax((&hi.x)[a], (&at.x)[a]);
            }
        }
    }
    // With no wheels or no nodes there is nothing to match, and the axles, centre of mass and
    // joints keep their places.
    if (count == 0 || !haveNodes) return;
    const Vec3 cp = (lo + hi) * 0.5f;
    // Positions are compared relative to the centres of the two sets, so an offset between model
    // and physics does not spoil the match. On a tie the earlier wheel is kept.
    auto nearestWheel = [&](const Vec3& relative) {
        int32_t best = 0;
        float bestDistance = FLT_MAX;
        for (int32_t i = 0; i < count; ++i) {
            const float d = (wheels[i].at - cp - relative).LengthSquared();
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    };
    // Here the scene decides the axle layout: each physics wheel takes its nearest node and hands
    // that node's place to its axle. Where an axle has several wheels, the last one handled has
    // the final say.
    if (m_UseSceneData) {
        for (int32_t i = 0; i < count; ++i) {
            const Vec3 relative = wheels[i].at - cp;
            const WheelVisual* best = nullptr;
            float bestDistance = FLT_MAX;
            for (const WheelVisual& record : m_WheelVisuals) {
                if (record.instance == nullptr) break;
                const float d = (record.position - cs - relative).LengthSquared();
                if (d < bestDistance) {
                    bestDistance = d;
                    best = &record;
                }
            }
            Axle* axle = wheels[i].wheel->m_Axle;
            if (best && axle) {
                axle->m_WheelBaseOffset = best->position.z;
                // The track is the full width between the sides: a node at x = -0.8 gives 1.6,
                // which AddAxleWheels splits into +0.8 and -0.8 again.
                axle->m_TrackWidth = 2.0f * std::fabs(best->position.x);
            }
        }
    }
    // Several nodes may share one physics wheel. The vertical offset is measured from the wheel's
    // height as gathered above, before the axles are laid out again.
    for (WheelVisual& record : m_WheelVisuals) {
        if (record.instance == nullptr) break;
        const Physical& match = wheels[nearestWheel(record.position - cs)];
        record.wheel = match.wheel;
        record.verticalOffset = record.position.y - match.at.y;
        if (match.wheel->m_Tyre) match.wheel->m_Tyre->SetDisplayInstances(record.instance, record.caliper);
    }
    // The distance from the model's wheel centre to the physics one. With the physics centre at z
    // = 0.3 and the model's at 0.1, delta.z is 0.2, and axles and centre of mass move by -0.2.
    const Vec3 delta = cp - cs;
    ShiftCentreOfMass(-delta.z);
    for (Axle* axle : m_Axles) {
        if (axle == nullptr) continue;
        // Axles that took their z from the scene are already in the model's place and must not be
        // shifted a second time.
        if (!m_UseSceneData) axle->m_WheelBaseOffset -= delta.z;
        AddAxleWheels(axle);
    }
    for (int32_t i = 0; i < m_JointCount && i < MAX_JOINTS; ++i) {
        Joint* joint = m_Joints[i];
        if (joint == nullptr) continue;
        T_INSTANCE* named = nullptr;
        for (int32_t c = 0; parent && c < parent->GetChildCount(); ++c) {
            T_INSTANCE* child = parent->GetChild(c);
            const char* name = child ? child->GetName() : nullptr;
            // The comparison ignores case, and the last child with the joint's name is used.
            if (name && strcasecmp(name, joint->name) == 0) named = child;
        }
        if (named) {
            named->GetPosition(&joint->anchor);
        } else {
            // Without a node of its own, the anchor moves with the axles and so keeps its distance
            // from them.
            joint->anchor.z -= delta.z;
        }
        // A joint led by another vehicle is set up anew from this side, and a follower is brought
        // to this vehicle's matrix.
        if (joint->leader && joint->leader != this) Joint::Setup(this, joint);
        if (joint->follower && joint->follower != this) joint->follower->SetMatrix(m_Matrix);
    }
    SetColmodelTransform(delta.z);
    SetupDisks();
}

void VehicleMover::AttachLoadedParts(ObjectList* list, uint32_t value) {
    const int32_t count = list ? list->Count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        Object* part = list->Get(i);
        if (part && part->IsEnabled()) part->AttachTo(this, value);
    }
    // Records that found no wheel or tyre are skipped, as mesh scale and display instances both go
    // through the tyre.
    for (WheelVisual& record : m_WheelVisuals) {
        if (record.instance == nullptr || record.wheel == nullptr || record.wheel->m_Tyre == nullptr) continue;
        record.wheel->m_Tyre->SetDisplayInstances(record.instance, record.caliper);
        record.wheel->m_Tyre->GetMeshScale(record.instance, record.scale);
        record.offset = Vec3{0.0f, record.verticalOffset, 0.0f};
        record.material = m_LightGlows[LIGHT_MATERIALS - 1];
        if (record.caliper) {
            const bool steered = record.wheel->m_Axle && record.wheel->m_Axle->m_Steered;
            // A caliper brings the vertical offset closer to zero: 0.1 becomes 0.08 on a steered
            // axle and 0.075 on a fixed one. The caliper's local and world heights get the same
            // factor, so that they stay in step with the wheel.
            const float scale = steered ? 0.8f : 0.75f;
            record.verticalOffset *= scale;
            record.offset.y = record.verticalOffset;
            record.caliperLocal.m[13] *= scale;
            record.caliperWorld.m[13] *= scale;
        }
    }
}
