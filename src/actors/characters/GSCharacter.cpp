/*
 * Places characters in the world: a plain one at the point reached on its path, a hijacker
 * relative to what it leaps onto, rides or falls from. For the hijacker, the step of the running
 * move node sets the pose, the target and the flags m_Attached and m_Blending, and SyncFromBody
 * turns these into a position and a rotation. Guard sits between two moves and shifts the bone
 * offset so that the body does not jump. Ride, sway and fall points are kept in the vehicle's
 * coordinates, so they follow it as it drives. Leave ends both a finished ride and a fall.
 */
#include "actors/characters/GSCharacter.h"

#include "core/DebugPrint.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimNode.h"
#include "scene/anim/MoveMan.h"
#include "shell/GameClock.h"
#include "states/flash/GameplayServices.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/movers/MoveNetwork.h"

#include <cmath>
#include <cstring>

namespace {

// A null result is allowed for: Play ignores it and StillPlaying reports it as over.
AnimNode* AnimOf(MoveNode* node) { return node ? node->GetAnimNode() : nullptr; }

// An animation without a node counts as stopped: its move is over at once.
bool StillPlaying(AnimNode* anim) { return anim != nullptr && anim->IsPlaying(); }

void Play(AnimNode* anim, int32_t mode) {
    if (anim) anim->SetPlayMode(mode);
}

struct Quaternion {
    float w, x, y, z;
};

// The rotation of three rows (row-vector convention) as a unit quaternion.
Quaternion ToQuaternion(const float r[12]) {
    const float m00 = r[0], m01 = r[1], m02 = r[2];
    const float m10 = r[4], m11 = r[5], m12 = r[6];
    const float m20 = r[8], m21 = r[9], m22 = r[10];
    Quaternion q{};
    const float trace = m00 + m11 + m22;
    // The branch picks a component that is well away from zero, because the others are divided by
    // it. The identity has trace 3, so s = 4 and w = 1. A half turn about y has trace -1, where w
    // is 0; it takes the m11 branch with s = 4 and y = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {0.25f * s, (m12 - m21) / s, (m20 - m02) / s, (m01 - m10) / s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {(m12 - m21) / s, 0.25f * s, (m01 + m10) / s, (m20 + m02) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m20 - m02) / s, (m01 + m10) / s, 0.25f * s, (m12 + m21) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m01 - m10) / s, (m20 + m02) / s, (m12 + m21) / s, 0.25f * s};
    }
    return q;
}

void FromQuaternion(const Quaternion& q, float r[12]) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    // Holds for a unit quaternion only, hence the normalising in BlendRotation. The signs match
    // ToQuaternion: r[6] - r[9] gives 4wx, from which x is read back there.
    r[0] = 1.0f - 2.0f * (y * y + z * z);
    r[1] = 2.0f * (x * y + w * z);
    r[2] = 2.0f * (x * z - w * y);
    r[3] = 0.0f;
    r[4] = 2.0f * (x * y - w * z);
    r[5] = 1.0f - 2.0f * (x * x + z * z);
    r[6] = 2.0f * (y * z + w * x);
    r[7] = 0.0f;
    r[8] = 2.0f * (x * z + w * y);
    r[9] = 2.0f * (y * z - w * x);
    r[10] = 1.0f - 2.0f * (x * x + y * y);
    r[11] = 0.0f;
}

// The mover's rotation rows applied to a vector of its axes.
Vec3 RotateBy(const float r[12], const Vec3& v) {
    // Each component weights one row, so (0, 0, 1) yields r[8] to r[10], the mover's z axis in the
    // world. The position is left to the caller.
    return Vec3{v.x * r[0] + v.y * r[4] + v.z * r[8], v.x * r[1] + v.y * r[5] + v.z * r[9],
                v.x * r[2] + v.y * r[6] + v.z * r[10]};
}

} // namespace

void RotationOf(const Matrix4& matrix, float out[12]) {
    // Only the three rotation rows are taken; their fourth entries are zeroed, and the translation
    // row is left out.
    for (int i = 0; i < 12; ++i) out[i] = (i % 4 == 3) ? 0.0f : matrix.m[i];
}

// ---- GSCharacter --------------------------------------------------------------------------

Mover* GSCharacter::Clone() {
    auto* clone = new GSCharacter;
    if (m_World && m_World->AddMover(clone)) clone->Character::CopyFrom(this);
    return clone;
}

void GSCharacter::SyncFromBody() {
    // The point reached on the path's current segment; without a segment (nothing has
    // walked one yet) the character stays where it is rather than jump to its target.
    if (GetPath() != nullptr && m_SegmentDirection.LengthSquared() > 0.0f) {
        // From a start of (10, 0, 0) with direction (0, 0, 1), a parameter of 4 gives (10, 0, 4).
        SetPosition(m_SegmentStart + m_SegmentDirection * m_PathParameter);
    }
    Character::SyncFromBody();
}

// ---- GSHijacker ---------------------------------------------------------------------------

GSHijacker::GSHijacker() { DebugPrint("create hijacker\n"); }

void GSHijacker::Reset() {
    Character::Reset();
    m_Ridden.Set(nullptr);
    GameStateLink* game = GameStateLink::GetRunning();
    // Without a running game the trailer stays null, and StepJumpOn then leaves the character
    // where it stands.
    m_Trailer.Set(game ? game->PlayerTrailer() : nullptr);
    // The ride nodes belong to the vehicles of the last ride.
    m_RideNode = nullptr;
    m_TrailerNode = nullptr;
    m_InUse = 0;
    m_OnOwnVehicle = 1;
    m_Behaviour = m_Step = -1;
    m_FallStartTime = -1.0f;
    m_Drift = m_SavedBoneOffset = Vec3{0.0f, 0.0f, 0.0f};
    m_Active = 0;
    // Makes the first step measure the bone offset.
    m_Refresh = 1;
    m_Pose = POSE_START;
    m_UseSavedOffset = 0;
    m_StartPosition = GetPosition();
    m_Attached = 1;
    // Until it has something to ride the character is placed where and as it stands,
    // not at the world's origin.
    RotationOf(m_Matrix, m_Rotation);
    m_TargetPosition = GetPosition();
    m_VehiclePoint = m_BoneOffset = Vec3{0.0f, 0.0f, 0.0f};
    m_Progress = 0.0f;
    m_Blending = 0;
    // Matches no node until a subclass sets its own; StepFall tells the two sides apart by this
    // id.
    m_FirstFallNodeId = -1;
}

void GSHijacker::SetRiddenVehicle(Mover* vehicle) {
    // The cached node belongs to the old vehicle, so it must go when the vehicle changes. The
    // comparison has to come before the handle is set.
    if (vehicle != GetRiddenVehicle()) m_RideNode = nullptr;
    m_Ridden.Set(vehicle);
}

void GSHijacker::LogMissing(const char* what) {
    // One flag serves every kind of missing part, and CheckNetwork sets it too, so after the first
    // report the later ones are silent.
    if (m_MissingLogged) return;
    m_MissingLogged = 1;
    DebugPrint("WARNING: %s %s: no %s; it stays where it stands\n", GetName(), "(hijacker)", what);
}

void GSHijacker::CheckNetwork(int32_t first, int32_t last) {
    MoveMan* network = GetMoveMan();
    if (network == nullptr) {
        // Not read yet (or the script has none): idle, and nothing to report until a
        // network is read.
        m_NetworkOk = 0;
        return;
    }
    int32_t missing = -1;
    // The search ends at the first gap: if 503 and 505 are absent from 500 to 507, 503 is
    // reported.
    for (int32_t id = first; id <= last && missing < 0; ++id) {
        if (network->FindById(id) == nullptr) missing = id;
    }
    const bool ok = missing < 0;
    // Reports when a network that was complete no longer is, or when nothing has been reported
    // yet; repeated checks of the same bad network stay quiet.
    if (!ok && (m_NetworkOk || !m_MissingLogged)) {
        DebugPrint("ERROR: %s: its move network has no move node %d (nodes %d to %d are needed); it stays idle\n",
                   GetName(), missing, first, last);
        m_MissingLogged = 1;
    }
    m_NetworkOk = ok ? 1 : 0;
}

T_INSTANCE* GSHijacker::FindRootBone() {
    // The search is repeated on each call until the bone is found, since the instance may not be
    // there yet.
    if (m_RootBone == nullptr && m_Instance != nullptr) m_RootBone = m_Instance->FindChild("Bip01");
    if (m_RootBone == nullptr) LogMissing("root bone Bip01");
    return m_RootBone;
}

T_INSTANCE* GSHijacker::FindRideNode() {
    Mover* vehicle = GetRiddenVehicle();
    if (vehicle == nullptr) return nullptr;
    if (m_RideNode == nullptr && vehicle->m_Instance != nullptr) m_RideNode = vehicle->m_Instance->FindChild(RideNodeName());
    if (m_RideNode == nullptr) LogMissing("ride node on the vehicle");
    return m_RideNode;
}

Vec3 GSHijacker::BoneWorldPosition() {
    Vec3 p = GetPosition();
    if (T_INSTANCE* bone = FindRootBone()) bone->GetWorldPosition(&p);
    return p;
}

Vec3 GSHijacker::ToRidden(const Vec3& world) const {
    const Mover* vehicle = GetRiddenVehicle();
    // Without a vehicle the world point passes through unchanged, so the result is in vehicle
    // coordinates only while something is ridden.
    return vehicle ? vehicle->ToLocal(world) : world;
}

void GSHijacker::RefreshBoneOffset() {
    if (!m_Refresh) return;
    // The saved offset comes first: after a sway the ride must go on with the offset it had
    // before, not with one measured from the end of the sway.
    if (m_UseSavedOffset) {
        m_BoneOffset = m_SavedBoneOffset;
        m_UseSavedOffset = 0;
    } else if (T_INSTANCE* bone = FindRootBone()) {
        Vec3 p{0.0f, 0.0f, 0.0f};
        bone->GetWorldPosition(&p);
        m_BoneOffset = ToLocal(p);
    }
    // Cleared even if no bone was found; the old offset then stays in use.
    m_Refresh = 0;
}

float GSHijacker::RunningAnimTime() const {
    MoveMan* network = GetMoveMan();
    AnimNode* anim = network ? AnimOf(network->GetCurrentNode()) : nullptr;
    return anim ? anim->GetTime() : 0.0f;
}

void GSHijacker::Leave(bool completed) {
    // The outcome is set before OnDismounted, and the vehicle is dropped after it, so the handler
    // can still use both.
    SetRideOutcome(completed);
    OnDismounted();
    m_InUse = 0;
    m_OnOwnVehicle = 1;
    SetRiddenVehicle(nullptr);
    Disable();
}

void GSHijacker::StepJumpOn(MoveNode* node) {
    AnimNode* anim = AnimOf(node);
    Play(anim, ANIM_FORWARD_ONCE);
    RefreshBoneOffset();
    Mover* trailer = GetTrailer();
    if (trailer == nullptr) {
        // Nothing to jump onto: the character stays where it stands.
        LogMissing("player trailer");
        m_Blending = 0;
        m_Attached = 0;
        return;
    }
    if (StillPlaying(anim)) {
        const float length = anim->GetLength();
        // At time 0.5 of a length of 2 the progress is 0.25. An animation of no length counts as
        // fully done, which avoids a division by zero.
        m_Progress = length > 0.0f ? anim->GetTime() / length : 1.0f;
        if (m_Progress < 0.0f) m_Progress = 0.0f;
        if (m_Progress > 1.0f) m_Progress = 1.0f;
        if (m_TrailerNode == nullptr && trailer->m_Instance) m_TrailerNode = trailer->m_Instance->FindChild("Bikerpos");
        if (m_TrailerNode) {
            // Taken again in each update because the trailer keeps moving during the leap.
            m_TrailerNode->GetWorldPosition(&m_TargetPosition);
        } else {
            LogMissing("ride node on the trailer");
            m_TargetPosition = trailer->GetPosition();
        }
        // Not attached but blending is the pair that leads SyncFromBody to its blend between start
        // and target.
        m_Attached = 0;
        m_Blending = 1;
        return;
    }
    // Landed. A vehicle of its own (the biker's bike) is left to run out riderless.
    if (auto* bike = ObjectCast<VehicleMover>(GetRiddenVehicle())) {
        bike->SetControlMode(11);
        bike->RemoveStabilizer(false);
        bike->m_Throttle = 0.0f;
        bike->m_Handbrake = 0.0f;
        bike->m_Steer = 0.0f;
        bike->m_Brake = 0.5f;
    }
    m_RideNode = nullptr;
    m_Blending = 0;
    SetPose(POSE_RIDE);
    // From here on FindRideNode searches the trailer. With m_Attached set as well, the next
    // placement already holds the character to it.
    SetRiddenVehicle(trailer);
    m_Attached = 1;
}

void GSHijacker::TakeBehaviour() {
    if (m_Behaviour == -1) return;
    // 0 means the first side and other values the second. Before the ride is active no fall pose
    // is requested.
    if (m_Active) SetPose(m_Behaviour == 0 ? POSE_FALL_FIRST : POSE_FALL_SECOND);
    // Keeps the bone's place in the vehicle's coordinates, the point from which StepFall subtracts
    // the drift.
    m_VehiclePoint = ToRidden(BoneWorldPosition());
    m_FallStartTime = g_GameTimeSeconds;
    OnFallingStart();
}

void GSHijacker::StepRide(MoveNode* node) {
    AnimNode* anim = AnimOf(node);
    Play(anim, ANIM_FORWARD_ONCE);
    // Worked out before TakeBehaviour and the sway request, as both depend on it.
    m_Active = anim != nullptr && anim->GetTime() > ACTIVE_TIME ? 1 : 0;
    RefreshBoneOffset();
    // Kept for the return from a sway, when StepSway asks RefreshBoneOffset to use it.
    m_SavedBoneOffset = m_BoneOffset;
    m_Attached = 1;
    TakeBehaviour();
    if (m_Step != -1) {
        if (m_Active) SetPose(m_Step == 0 ? POSE_SWAY_FIRST : POSE_SWAY_SECOND);
        m_VehiclePoint = ToRidden(BoneWorldPosition());
        OnSwayingStart();
    }
    if (!StillPlaying(anim)) Leave(true);
}

void GSHijacker::StepFall(MoveNode* node) {
    AnimNode* anim = AnimOf(node);
    Play(anim, ANIM_FORWARD_ONCE);
    RefreshBoneOffset();
    m_Attached = 0;
    const float side = node && node->GetId() == m_FirstFallNodeId ? FALL_SIDE_STEP : -FALL_SIDE_STEP;
    Mover* vehicle = GetRiddenVehicle();
    // At a step time of 0.02 and a speed of 20 this is 0.4 times the scale, so the body falls
    // behind in proportion to the vehicle's speed.
    const float back = vehicle ? g_StepTime * vehicle->m_Speed * FALL_BACK_SCALE : 0.0f;
    if (StillPlaying(anim)) {
        if (vehicle) {
            // While the animation plays the body only slips back. The drift is subtracted from the
            // point, so positive z moves it towards the vehicle's rear axis direction, -z.
            m_Drift.z += back;
            m_TargetPosition = m_VehiclePoint - m_Drift;
        }
        return;
    }
    // The clock started in TakeBehaviour, so the animation's time counts towards FALL_SECONDS.
    // Only in what remains does the body also move sideways and down, by fixed amounts per update.
    if (g_GameTimeSeconds - m_FallStartTime < FALL_SECONDS && vehicle) {
        m_Drift.x += side;
        m_Drift.y += FALL_DROP_STEP;
        m_Drift.z += back;
        m_TargetPosition = m_VehiclePoint - m_Drift;
        return;
    }
    Leave(false);
    OnFallingEnd();
}

void GSHijacker::StepSway(MoveNode* node) {
    AnimNode* anim = AnimOf(node);
    Play(anim, ANIM_FORWARD_ONCE);
    RefreshBoneOffset();
    // Must come before the target is set: a fall requested during the sway replaces
    // m_VehiclePoint, and the next line uses the new point.
    TakeBehaviour();
    m_TargetPosition = m_VehiclePoint;
    // Puts the body at the held point instead of on the ride node.
    m_Attached = 0;
    if (!StillPlaying(anim)) {
        SetPose(POSE_RIDE);
        m_UseSavedOffset = 1;
        OnSwayingEnd();
    }
}

bool GSHijacker::Guard(MoveLink* link, int32_t pose, bool needsVehicle) {
    // Tested before anything is changed, because passing the guard alters the offset and the
    // attachment; it is more than a query.
    if (m_Pose != pose) return false;
    Mover* vehicle = GetRiddenVehicle();
    if (needsVehicle && vehicle == nullptr) return false;
    // The bone is re-based so that the new move starts where the old one left it.
    const Vec3 bone = ToLocal(BoneWorldPosition());
    Vec3 ride = m_VehiclePoint;
    if (T_INSTANCE* node = FindRideNode()) {
        node->GetWorldPosition(&ride);
        ride = ToRidden(ride);
    }
    // Attached placement puts the body at ride minus offset, which here comes to m_VehiclePoint
    // minus bone, so the bone lands on m_VehiclePoint. On one axis, with bone 2, point 5 and ride
    // 4, the offset is 1, the body goes to 3 and its bone to 5.
    m_BoneOffset = bone - (m_VehiclePoint - ride);
    m_Attached = 1;
    float blend = 0.0f;
    if (link && (link->GetKind() == MoveLink::BLEND || link->GetKind() == MoveLink::TRANSITION)) {
        blend = link->GetNumber();
    }
    // With no blend time the old animation is stopped at once; otherwise it is left running for
    // the blend.
    if (blend == 0.0f && link && link->GetSource()) Play(link->GetSource()->GetAnimNode(), ANIM_STOPPED);
    return true;
}

void GSHijacker::PlaceUnboarded(Vec3* position, float rotation[12]) {
    *position = GetPosition();
    RotationOf(m_Matrix, rotation);
}

void GSHijacker::BlendStart(Vec3* position, float rotation[12]) {
    *position = m_StartPosition;
    RotationOf(m_Matrix, rotation);
}

void GSHijacker::BlendRotation(const float from[12], const float to[12], float t, float out[12]) {
    // The ends are copied as they are, so no rounding from the conversion gets into them.
    if (t <= 0.0f || t >= 1.0f) {
        std::memcpy(out, t <= 0.0f ? from : to, sizeof(float) * 12);
        return;
    }
    Quaternion a = ToQuaternion(from);
    const Quaternion b = ToQuaternion(to);
    float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
    if (dot < 0.0f) {
        a = {-a.w, -a.x, -a.y, -a.z};
        dot = -dot;
    }
    float ka = 1.0f - t;
    float kb = t;
    // For nearly equal rotations sin(angle) goes to 0, so the plain linear weights are kept. For
    // rotations 90 degrees apart the angle here is 45 degrees, and at t = 0.5 both weights are
    // about 0.541.
    if (1.0f - dot > 0.001f) {
        const float angle = std::acos(dot > 1.0f ? 1.0f : dot);
        const float s = std::sin(angle);
        ka = std::sin((1.0f - t) * angle) / s;
        kb = std::sin(t * angle) / s;
    }
    Quaternion q{ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z};
    const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (n > 0.0f) q = {q.w / n, q.x / n, q.y / n, q.z / n};
    FromQuaternion(q, out);
}

void GSHijacker::SyncFromBody() {
    // Runs before the vehicle is read, so a change of vehicle made in it counts in this update.
    BeforePlacement();
    Mover* vehicle = GetRiddenVehicle();
    // The placement is worked out in locals and the members written once at the end: the
    // ride's step runs for every rider every frame.
    Vec3 place;
    float rotation[12];
    T_INSTANCE* rideNode = m_Attached && vehicle ? FindRideNode() : nullptr;
    if (m_Attached && vehicle && rideNode == nullptr) {
        // Nothing to hold on to: it stays where it stands.
        GSHijacker::PlaceUnboarded(&place, rotation);
    } else if (m_Attached && vehicle) {
        Vec3 w{0.0f, 0.0f, 0.0f};
        rideNode->GetWorldPosition(&w);
        const Vec3 local = vehicle->ToLocal(w);
        RotationOf(vehicle->GetMatrix(), rotation);
        // Subtracting the offset before rotating brings the root bone, not the character's origin,
        // onto the ride node.
        place = vehicle->GetPosition() + RotateBy(rotation, local - m_BoneOffset);
        // A world position here and during the leap, but a point in vehicle coordinates while
        // swaying or falling; the branches below rely on the flags to tell which.
        m_TargetPosition = place;
    } else if (m_Blending && GetTrailer() != nullptr) {
        Vec3 start{0.0f, 0.0f, 0.0f};
        float from[12];
        float to[12];
        BlendStart(&start, from);
        RotationOf(GetTrailer()->GetMatrix(), to);
        BlendRotation(from, to, m_Progress, rotation);
        // Progress 0 gives the start and 1 the target less the offset. On one axis, from 0 to 10
        // with offset 1, half way is 4.5.
        place = start + (m_TargetPosition - start - m_BoneOffset) * m_Progress;
    } else if (!m_Blending && vehicle) {
        RotationOf(vehicle->GetMatrix(), rotation);
        place = vehicle->GetPosition() + RotateBy(rotation, m_TargetPosition - m_BoneOffset);
    } else {
        PlaceUnboarded(&place, rotation);
    }
    std::memcpy(m_Rotation, rotation, sizeof(m_Rotation));
    // Added only now, so the stored target stays free of it.
    place.y += Lift();
    Mover::SetRotation(rotation);
    Mover::SetPosition(place);
    Character::SyncFromBody();
}

void GSHijacker::CopyFrom(GSHijacker* source) {
    // The cached bones and ride nodes and the network check are not copied here, since they belong
    // to the source's own instance and vehicles.
    Character::CopyFrom(source);
    SetRiddenVehicle(source->GetRiddenVehicle());
    m_Trailer.Set(source->GetTrailer());
    m_InUse = source->m_InUse;
    m_OnOwnVehicle = source->m_OnOwnVehicle;
    m_Behaviour = source->m_Behaviour;
    m_Step = source->m_Step;
    m_FallStartTime = source->m_FallStartTime;
    m_Drift = source->m_Drift;
    m_SavedBoneOffset = source->m_SavedBoneOffset;
    m_Active = source->m_Active;
    m_Refresh = source->m_Refresh;
    m_Pose = source->m_Pose;
    m_UseSavedOffset = source->m_UseSavedOffset;
    m_StartPosition = source->m_StartPosition;
    m_Attached = source->m_Attached;
    std::memcpy(m_Rotation, source->m_Rotation, sizeof(m_Rotation));
    m_TargetPosition = source->m_TargetPosition;
    m_VehiclePoint = source->m_VehiclePoint;
    m_BoneOffset = source->m_BoneOffset;
    m_Progress = source->m_Progress;
    m_Blending = source->m_Blending;
    m_FirstFallNodeId = source->m_FirstFallNodeId;
}
