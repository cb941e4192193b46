// The vehicle's physics body: the physics level, the contact group and the stabilizer,
// mass with the wheels' share, velocities, enabling and freezing that reach the wheels
// and the joined vehicles, placement with the wheels and the followers, and the
// read-back after the physics step.

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "vehicle/Chassis.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "actors/ai/AIBrain.h"
#include "vehicle/Wheel.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"

namespace {

constexpr float kBodyDegreesToRadians = 0.01745329f;

// A vector in the vehicle's frame turned into world space by its rotation rows.
Vec3 Rotate(const Matrix4& m, const Vec3& v) {
    // Only the nine rotation terms are used. The translation in m[12] to m[14] is left out, so
    // callers that want a world point add the position themselves.
    return Vec3{v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
                v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]};
}

// Visits only the vehicles behind this one. A joint in which this vehicle is itself the follower
// is passed over, so a recursive call such as TranslateBy runs down the chain and does not come
// back up.
template <class Visit> void ForEachFollower(const VehicleMover* vehicle, Visit visit) {
    for (int32_t i = 0; i < vehicle->m_JointCount && i < VehicleMover::MAX_JOINTS; ++i) {
        const Joint* joint = vehicle->m_Joints[i];
        if (joint && joint->follower && joint->follower != vehicle) visit(joint->follower);
    }
}

} // namespace

// ---- Enabling and freezing ------------------------------------------------------------------

bool VehicleMover::Enable() {
    // When the base refuses, the joined vehicles and the wheels are left as they were.
    if (!Mover::Enable()) return false;
    // The IsEnabled test is what ends the recursion: each joined vehicle visits its own joined
    // vehicles in turn, and those already enabled are not called again.
    ForEachJoined([](VehicleMover* other) {
        if (!other->IsEnabled()) other->Enable();
        return true;
    });
    ForEachWheel([](Wheel* wheel) {
        if (wheel->m_Body) MdtBodyEnable(wheel->m_Body);
    });
    return true;
}

void VehicleMover::Disable() {
    Mover::Disable();
    ForEachJoined([](VehicleMover* other) {
        if (other->IsEnabled()) other->Disable();
        return true;
    });
    // The count and the current pointer are cleared together, so the pointer cannot outlive the
    // list it belongs to.
    m_PathCursorCount = 0;
    m_CurrentPathCursor = nullptr;
    if (m_Brain) m_Brain->resetPathCursors();
    ForEachWheel([](Wheel* wheel) {
        if (wheel->m_Body) MdtBodyDisable(wheel->m_Body);
    });
}

void VehicleMover::Freeze() {
    // Below level 3 the wheels' mass is carried by the vehicle's body (see SetMass), so only at
    // level 3 are the wheels stopped as bodies of their own.
    if (m_PhysicsLevel == 3) {
        ForEachWheel([](Wheel* wheel) {
            if (wheel->m_Body) MdtBodyDisable(wheel->m_Body);
        });
    }
    Mover::Freeze();
    // As in Enable, the state test keeps joined vehicles from calling each other without end.
    ForEachJoined([](VehicleMover* other) {
        if (!other->m_AtRest) other->Freeze();
        return true;
    });
}

void VehicleMover::Unfreeze() {
    Mover::Unfreeze();
    // Below level 2 the body is not simulated (a vehicle off the loaded land has no
    // model in the space either): it stays disabled, or it would fall through the world.
    if (m_Body && m_PhysicsLevel < 2) MdtBodyDisable(m_Body);
    ForEachJoined([](VehicleMover* other) {
        if (other->m_AtRest) other->Unfreeze();
        return true;
    });
}

// ---- Physics level -----------------------------------------------------------------------------

void VehicleMover::SetPhysicsLevel(int32_t level) {
    const bool player = IsPlayerDriven(false);
    // Both limits apply to a vehicle the player does not drive: a request for 3 with limits of 3
    // and 1 ends as 1, while the player's vehicle would get 3.
    if (level > m_MaxPhysicsLevel) level = m_MaxPhysicsLevel;
    if (!player && level > m_MaxAiPhysicsLevel) level = m_MaxAiPhysicsLevel;
    // Chosen before the early return, because the driver may have changed while the level stayed
    // the same.
    SelectCollisionGeometry(player ? 0 : 1);
    if (m_PhysicsLevel == level) return;
    m_PhysicsLevel = level;
    // The wheels take the vehicle's rotation first, and only then is their axle added again at the
    // new level.
    for (Axle* axle : m_Axles) {
        if (axle == nullptr) continue;
        for (Wheel* wheel : axle->m_Wheels) {
            if (wheel) wheel->SetRotation(m_Matrix.m);
        }
        AddAxleWheels(axle);
    }
    // From level 2 up the body is woken only if the vehicle is enabled, so changing the level of a
    // disabled vehicle does not start it moving.
    if (m_Body) {
        if (level < 2) {
            MdtBodyDisable(m_Body);
        } else if (IsEnabled()) {
            MdtBodyEnable(m_Body);
        }
    }
    // The lock marks a simulated vehicle; the object's own lock (which refuses Enable)
    // is left alone, so that a vehicle whose level changed can still be enabled.
    if (level != 0) {
        // Level 1 keeps the collision model in the space although the body is disabled; only level
        // 0 takes the model out.
        if (IsEnabled()) InsertModel();
        m_PhysicsLocked = 1;
    } else {
        if (McdModelIsInSpace(m_Model)) McdSpaceRemoveModel(m_Model);
        m_PhysicsLocked = 0;
    }
    // The body's mass depends on the level, so the same mass is set again to add or drop the
    // wheels' share.
    SetMass(m_Mass);
    // Followers get the level after clamping here, and each clamps it again by its own limits.
    ForEachFollower(this, [level](VehicleMover* follower) { follower->SetPhysicsLevel(level); });
}

void VehicleMover::ReadLodLevel(ScriptReader& reader, int32_t* level) {
    // The word is consumed whatever it is. One that is not HIGH, MEDIUM or LOW leaves *level as
    // the caller set it.
    reader.NextToken();
    if (reader.TokenIs("HIGH")) {
        *level = 3;
    } else if (reader.TokenIs("MEDIUM")) {
        *level = 2;
    } else if (reader.TokenIs("LOW")) {
        *level = 1;
    }
}

// ---- Mass, centre of mass, velocity ---------------------------------------------------------------

void VehicleMover::SetMass(float mass) {
    Mover::SetMass(mass);
    // Here the body stands for the wheels too: a mass of 1.2 with four wheels of 0.02 gives 1.28.
    // At level 3 the wheels are not added.
    if (m_PhysicsLevel < 3 && m_Body) {
        float total = mass;
        ForEachWheel([&total](Wheel* wheel) { total += wheel->m_BodyMass; });
        MdtBodySetMass(m_Body, total);
    }
}

void VehicleMover::SetCenterOfMass(const Vec3& offset) { SetCenterOfMassKeepingStabilizer(offset); }

void VehicleMover::SetCenterOfMassKeepingStabilizer(const Vec3& offset) {
    // The cone limit is off while the centre of mass moves and comes back only if it was on
    // before, so a disabled stabilizer stays disabled.
    const bool wasOn = m_Stabilizer && MdtConeLimitIsEnabled(m_Stabilizer);
    if (wasOn) MdtConeLimitDisable(m_Stabilizer);
    Mover::SetCenterOfMass(offset);
    if (wasOn) MdtConeLimitEnable(m_Stabilizer);
}

void VehicleMover::ShiftCentreOfMassBy(const Vec3& offset) {
    // The shift starts from the centre the script gave, and the result becomes the new script
    // centre, so repeated shifts add up.
    const Vec3 centre = m_ScriptCentreOfMass + offset;
    SetCenterOfMass(centre);
    m_ScriptCentreOfMass = centre;
    // The model of a vehicle at rest is frozen in the space; it is unfrozen just long enough to
    // take the update.
    if (m_AtRest && m_Model && McdModelIsInSpace(m_Model)) {
        McdSpaceUnfreezeModel(m_Model);
        McdModelUpdate(m_Model);
        McdSpaceFreezeModel(m_Model);
    }
}

void VehicleMover::CommandCenterOfMass() {
    Vec3 centre = ReadVector(*s_ScriptReader);
    // The script's height is measured from the bottom of the geometry, less 0.1. A y of 0.5 with a
    // lower bound of -0.6 gives -0.2.
    centre.y -= 0.1f;
    if (m_Geometry) centre.y += m_Geometry->GetBoundsMin().y;
    SetCenterOfMass(centre);
    m_ScriptCentreOfMass = centre;
    // The base's SetPosition is called directly, so neither the wheels nor the followers are
    // moved.
    Mover::SetPosition(Vec3{0.0f, 0.0f, 0.0f} - centre);
}

void VehicleMover::SetLinearVelocity(const Vec3& velocity) {
    Mover::SetLinearVelocity(velocity);
    // The speed along the vehicle's forward row sets each tyre rolling without slip: 20 forward on
    // a radius of 0.32 gives a spin of 62.5. Sideways and vertical speed add nothing.
    const float forward = velocity.Dot(Vec3{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10]});
    ForEachWheel([forward](Wheel* wheel) {
        Tyre* tyre = wheel->m_Tyre;
        // A tyre without a radius has no spin to take.
        if (tyre && tyre->m_Model && tyre->m_Model->m_Radius != 0.0f) {
            tyre->m_SpinRate = forward / tyre->m_Model->m_Radius;
        }
    });
    ForEachFollower(this, [&velocity](VehicleMover* follower) { follower->SetLinearVelocity(velocity); });
}

void VehicleMover::SetAngularVelocity(const Vec3& velocity) {
    Mover::SetAngularVelocity(velocity);
    ForEachFollower(this, [&velocity](VehicleMover* follower) { follower->SetAngularVelocity(velocity); });
}

// ---- Placement --------------------------------------------------------------------------------------

void VehicleMover::SetPosition(const Vec3& position) {
    // Taken before the base moves the vehicle; afterwards the difference would be lost. The
    // followers move by it, so the chain keeps its shape.
    const Vec3 delta = position - GetPosition();
    // The vehicle first: a wheel joint's anchor is its mounting point on the vehicle as
    // it stands now.
    Mover::SetPosition(position);
    // Each wheel goes back to its mounting point, whatever its offset from it was. TranslateBy, by
    // contrast, keeps that offset.
    ForEachWheel([this, &position](Wheel* wheel) {
        wheel->SetPosition(position + Rotate(m_Matrix, wheel->GetMountingPoint()));
    });
    ForEachFollower(this, [&delta](VehicleMover* follower) { follower->TranslateBy(delta); });
}

void VehicleMover::SetRotation(const float rotation[12]) {
    Mover::SetRotation(rotation);
    for (Axle* axle : m_Axles) {
        if (axle == nullptr) continue;
        for (Wheel* wheel : axle->m_Wheels) {
            if (wheel) wheel->SetRotation(m_Matrix.m);
        }
        AddAxleWheels(axle);
    }
    // The two branches work as a pair. A leader hands its rotation to the follower, whose own
    // SetRotation then meets the same joint from the other side and runs Joint::Setup, after both
    // have turned.
    for (int32_t i = 0; i < m_JointCount && i < MAX_JOINTS; ++i) {
        Joint* joint = m_Joints[i];
        if (joint == nullptr) continue;
        if (joint->follower && joint->follower != this) {
            joint->follower->SetRotation(rotation);
        } else if (joint->leader && joint->leader != this) {
            // The follower back on its leader's anchor, the pair's kit joint with it.
            Joint::Setup(this, joint);
        }
    }
}

void VehicleMover::TranslateBy(const Vec3& delta) {
    Mover::SetPosition(GetPosition() + delta);
    ForEachWheel([&delta](Wheel* wheel) { wheel->SetPosition(wheel->GetPosition() + delta); });
    ForEachFollower(this, [&delta](VehicleMover* follower) { follower->TranslateBy(delta); });
}

void VehicleMover::SnapToJoint(Joint* joint) {
    if (joint == nullptr || joint->leader == nullptr || joint->partner == nullptr) return;
    const VehicleMover* leader = joint->leader;
    // Both anchors are brought into world space and the vehicle moves by the gap between them:
    // theirs at z 10 and ours at z 8 moves it by 2. Its rotation is not changed, and its wheels
    // and followers come along through TranslateBy.
    const Vec3 theirs = leader->GetPosition() + Rotate(leader->GetMatrix(), joint->partner->anchor);
    const Vec3 ours = GetPosition() + Rotate(m_Matrix, joint->anchor);
    TranslateBy(theirs - ours);
}

// ---- Body, contact group, stabilizer -------------------------------------------------------------

void VehicleMover::CreateBody() {
    Mover::CreateBody();
    // An existing contact group is kept, so a repeated call does not make a second one.
    if (m_Body == nullptr || m_ContactGroup || m_World == nullptr) return;
    m_ContactGroup = MdtContactGroupCreate(m_World->GetDynamicsWorld());
    MdtContactGroupSetBodies(m_ContactGroup, m_Body, nullptr);
    MdtContactGroupSetId(m_ContactGroup, m_World->NextConstraintId());
}

void VehicleMover::CommandStabilizer(ScriptReader& reader) {
    // Both numbers are read before any test, so the script stays in step even when no stabilizer
    // is made.
    m_StabilizerStrength = reader.ReadFloat();
    m_StabilizerAngle = reader.ReadFloat();
    if (m_Body == nullptr || m_World == nullptr || !(m_StabilizerStrength > 0.0f)) return;
    // A repeated command replaces the old limit instead of leaving it in the dynamics world.
    if (m_Stabilizer) RemoveStabilizer(true);
    m_Stabilizer = MdtConeLimitCreate(m_World->GetDynamicsWorld());
    MdtConeLimitSetId(m_Stabilizer, m_World->NextConstraintId());
    MdtConeLimitSetBodies(m_Stabilizer, m_Body, nullptr);
    // The cone's axis is the vehicle's up row at the moment of the command.
    const float up[3] = {m_Matrix.m[4], m_Matrix.m[5], m_Matrix.m[6]};
    MdtConeLimitSetAxis(m_Stabilizer, up);
    MdtConeLimitSetConeHalfAngle(m_Stabilizer, m_StabilizerAngle * kBodyDegreesToRadians);
    // Stiffness and damping grow with the mass, so one strength suits light and heavy vehicles.
    // Strength 2 with mass 1.5 gives 3000 and 4500.
    MdtConeLimitSetStiffness(m_Stabilizer, m_StabilizerStrength * m_Mass * 1000.0f);
    MdtConeLimitSetDamping(m_Stabilizer, m_StabilizerStrength * m_Mass * 1500.0f);
}

void VehicleMover::RemoveStabilizer(bool destroy) {
    if (m_Stabilizer == nullptr) return;
    MdtConeLimitDisable(m_Stabilizer);
    // Without destroy the limit is only switched off and the pointer stays valid, so it can be
    // enabled again later.
    if (destroy) {
        MdtConeLimitDestroy(m_Stabilizer);
        m_Stabilizer = nullptr;
    }
}

// ---- Around the physics step ------------------------------------------------------------------------

void VehicleMover::PreSyncFromBody() {
    if (m_Chassis) m_Chassis->PreSyncFromBody();
    Mover::PreSyncFromBody();
}

void VehicleMover::SyncFromBody() {
    Mover::SyncFromBody();
    // The chassis goes after the base here but before it in PreSyncFromBody, so its two calls
    // enclose the base's work.
    if (m_Chassis) m_Chassis->PostSyncFromBody();
}

void VehicleMover::PostPhysicsUpdate() {
    Mover::PostPhysicsUpdate();
    float wheelMass = 0.0f;
    Vec3 weighted{0.0f, 0.0f, 0.0f};
    ForEachWheel([&wheelMass, &weighted](Wheel* wheel) {
        if (wheel->m_Body == nullptr) return;
        const float* t = MdtBodyGetTransformPtr(wheel->m_Body);
        const Vec3 at{t[12], t[13], t[14]};
        // The qualified call only records where the body already is, passing by any override in
        // Wheel.
        wheel->PositionedObject::SetPosition(at);
        wheelMass += wheel->m_BodyMass;
        weighted += at * wheel->m_BodyMass;
    });
    // At level 3 the common centre is the mean weighted by mass. A vehicle of 1.2 centred at
    // height 0.5 with wheels of 0.3 in all at height 0.3 gives (0.6 + 0.09) / 1.5 = 0.46. The test
    // on the sum also prevents a division by zero.
    if (m_PhysicsLevel == 3 && m_Mass + wheelMass > 0.0f) {
        const Vec3 position = GetPosition();
        const Vec3 centre = Rotate(m_Matrix, m_CenterOfMass) + position;
        const Vec3 combined = (centre * m_Mass + weighted) * (1.0f / (m_Mass + wheelMass));
        m_MassCentre = ToLocal(combined);
    } else {
        m_MassCentre = m_CenterOfMass;
    }
}
