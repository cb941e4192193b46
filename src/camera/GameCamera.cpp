// The game camera: its follow target, the mode table with its skip over empty view
// slots, the per-mode set-up, think, update and drawing.

#include "camera/GameCamera.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "camera/CameraViewMath.h"
#include "core/RandNum.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/env/Skids.h"
#include "world/land/Land.h"
#include "world/movers/UserData.h"

#include <cstring>

using namespace camview;

uint8_t g_LandOnlyProbes = 0;

// The qualified call names this class's Reset outright; virtual dispatch in a constructor would
// not reach a derived override anyway.
GameCamera::GameCamera() { GameCamera::Reset(); }

GameCamera::~GameCamera() {
    m_VehicleRef.Set(nullptr);
    m_MoverRef.Set(nullptr);
    m_FlybyRef.Set(nullptr);
    for (LandContact& p : m_Probes) p.Reset();
    // The one view definition this camera owns. It is null when no trailer view was made, and
    // deleting null does nothing.
    delete m_WidenedView;
}

// The widened trailer view is not freed here: it stays allocated until the next SetFollowTarget or
// the destructor deletes it.
void GameCamera::Reset() {
    for (int32_t i = 0; i < 4; ++i) m_Probes[i].Reset();
    m_VehicleRef.Set(nullptr);
    m_MoverRef.Set(nullptr);
    m_FlybyRef.Set(nullptr);
    m_ChasePosition = m_ChaseVelocity = m_AccelHistory1 = m_AccelHistory2 = Zero();
    m_PushDepth = 0.0f;
    m_PushDirection = Zero();
    m_OrbitPivot = Zero();
    m_OrbitUseOffset = 0;
    // The same values as the member defaults, so a reset camera orbits just as a new one does.
    m_OrbitOffset = Vec3{0.1f, -0.8f, -4.9f};
    m_OrbitPitch = -0.4f;
    m_SpringPoint = m_SpringVelocity = Zero();
    m_WanderVelocity = m_WanderOffset = Zero();
    m_HeldPointSet = 0;
    m_FlybyPrevious = Zero();
    m_FlybyApproaching = 0;
    m_TurntableOffset = Zero();
    m_PathState = PathState{};
    m_LandCameraIndex = 0;
    // With the hold mode as the last mode, the first Update in any other mode counts as the first
    // step in that mode.
    m_LastGameMode = HOLD_MODE;
    EmptyViewSlots();
    Camera::Reset();
}

// ---- Follow target ---------------------------------------------------------------------------------

VehicleMover* GameCamera::GetFollowVehicle() const { return ObjectCast<VehicleMover>(m_VehicleRef.Get()); }
Mover* GameCamera::GetFollowMover() const { return ObjectCast<Mover>(m_MoverRef.Get()); }
VehicleMover* GameCamera::GetFlybyVehicle() const { return ObjectCast<VehicleMover>(m_FlybyRef.Get()); }

VehicleMover* GameCamera::GetTrailer() const {
    const VehicleMover* v = GetFollowVehicle();
    // Joint 0 alone is looked at. When the followed vehicle is itself that joint's follower, the
    // test below gives null, so a vehicle is not reported as its own trailer.
    if (v == nullptr || v->m_JointCount < 1 || v->m_Joints[0] == nullptr) return nullptr;
    VehicleMover* other = v->m_Joints[0]->follower;
    return other != v ? other : nullptr;
}

void GameCamera::ClearFollowList() {
    m_VehicleRef.Set(nullptr);
    m_MoverRef.Set(nullptr);
    Camera::ClearFollowList();
    EmptyViewSlots();
}

namespace {
// A copy of an outside definition's values (the names and both tables).
ExternalCamera* CopyExternal(const CameraDefinition* from) {
    // The caller owns the result. Starting from the defaults matters for a source that is not an
    // ExternalCamera: its floats are not copied, so the default ones stay.
    ExternalCamera* copy = ExternalCamera::CreateDefault();
    memcpy(copy->m_Name, from->m_Name, sizeof(copy->m_Name));
    copy->m_Fov = from->m_Fov;
    copy->m_FovForward = from->m_FovForward;
    copy->m_NearZ = from->m_NearZ;
    copy->m_NearZForward = from->m_NearZForward;
    for (int32_t i = 0; i < CameraDefinition::VECTOR_COUNT; ++i) copy->m_Vectors[i] = from->m_Vectors[i];
    if (const ExternalCamera* e = External(from)) memcpy(copy->m_Floats, e->m_Floats, sizeof(copy->m_Floats));
    return copy;
}
} // namespace

// Works in stages: any object becomes the base's follow object, a mover also fills the mover
// reference that Probe passes on, and a vehicle also fills the view slots. What the former target
// left is cleared first, so each early return leaves no mix of two targets.
void GameCamera::SetFollowTarget(Object* target) {
    SetFollowObject(target);
    m_VehicleRef.Set(nullptr);
    m_MoverRef.Set(nullptr);
    EmptyViewSlots();
    // Comes after the slots are emptied, because outside slot 0 may still point at this copy.
    delete m_WidenedView;
    m_WidenedView = nullptr;
    if (target == nullptr) return;
    Mover* mover = ObjectCast<Mover>(target);
    if (mover == nullptr) return;
    m_MoverRef.Set(mover);
    VehicleMover* vehicle = ObjectCast<VehicleMover>(target);
    if (vehicle == nullptr) return;
    m_VehicleRef.Set(vehicle);
    // A vehicle may have no definition for a slot; the null is kept and the mode table steps over
    // it.
    for (int32_t i = 0; i < EXTERNAL_VIEWS; ++i) m_ExternalViews[i] = vehicle->GetExternalCamera(i);
    for (int32_t i = 0; i < INTERNAL_VIEWS; ++i) m_InternalViews[i] = vehicle->GetInternalCamera(i);
    // The definitions are the vehicle's: they go with it.
    BorrowViewsFrom(vehicle);
    // A truck pulling a trailer: the first chase view moves back by the trailer view's
    // depth and up to its height, in the camera's own copy (worked out once per target;
    // the truck's definition stays as read).
    const VehicleMover* trailer = GetTrailer();
    // GetTrailer reads the vehicle reference, so this has to follow the Set above.
    const CameraDefinition* trailerView = trailer ? trailer->GetExternalCamera(0) : nullptr;
    if (trailerView && m_ExternalViews[0]) {
        ExternalCamera* copy = CopyExternal(m_ExternalViews[0]);
        const Vec3 t = trailerView->m_Vectors[CameraDefinition::OFFSET];
        // Depths add up: a truck offset of -8 and a trailer offset of -10 give -18. Height is only
        // ever raised: 3 against the trailer's 4 becomes 4, while 5 stays 5.
        copy->m_Vectors[CameraDefinition::OFFSET].z += t.z;
        for (int32_t which : {CameraDefinition::OFFSET, CameraDefinition::OFFSET_FORWARD}) {
            if (copy->m_Vectors[which].y < t.y) copy->m_Vectors[which].y = t.y;
        }
        // This pointer owns the copy; the slot set next only borrows it.
        m_WidenedView = copy;
        m_ExternalViews[0] = copy;
    }
}

void GameCamera::SnapToTarget() {
    // Modes without a vehicle view hold index -1 and fall back to the first outside view.
    CameraDefinition* def = GetExternalView(m_ViewIndex < 0 ? 0 : m_ViewIndex);
    if (m_Mode >= 4 && m_Mode <= 7 && HasFollow()) {
        const Vec3 p = FollowPosition();
        const Vec3 offset = Vector(def, CameraDefinition::OFFSET);
        const Vec3 ideal = p + FollowRotate(offset);
        Vec3 hit, normal;
        m_ChasePosition = FindLandHit(p, ideal, &hit, &normal, false, 0) ? hit : ideal;
        // The height is set from the target whether or not land was hit, and from the unrotated
        // offset, so the vehicle's pitch does not change it. A target at height 10 with an offset
        // of 3 gives 13.
        m_ChasePosition.y = p.y + offset.y;
    }
    // Stands outside the test above, so the chase motion is cleared in every mode, even with
    // nothing to follow.
    m_PushDirection = m_ChaseVelocity = m_AccelHistory1 = m_AccelHistory2 = Zero();
    m_PushDepth = 0.0f;
}

const Vec3& GameCamera::GetVelocity() const {
    return m_Mode >= 4 && m_Mode <= 7 ? m_ChaseVelocity : Camera::GetVelocity();
}

bool GameCamera::Probe(int32_t i, const Vec3& start, const Vec3& end) {
    // The index wraps, so 7 means slot 0 again; it must not be negative. The contact stays in its
    // slot, and callers read the hit point from there after a true result.
    LandContact& probe = m_Probes[i % PROBES];
    if (g_LandOnlyProbes) return probe.TestSegment(start, end);
    return probe.TestSegmentAll(Land::GetWorld(), start, end, GetFollowMover());
}

// ---- Mode table --------------------------------------------------------------------------------------

void GameCamera::OnModeChange(int32_t argument) {
    // The set-up's random draws leave the game's sequence as it was.
    const bool pushed = RandNum::PushCurrentSeeds();
    int32_t attempts = 0;
    // Writes m_Mode directly, so a skip does not start this set-up again. With slots 2 and 3
    // empty, mode 6 goes to 7 and then 8. With all slots empty the modes run 4 to 11 and back to
    // 4, eight tries a lap, so the limit of 50 allows for more than six laps.
    for (;;) {
        if (++attempts > SKIP_ATTEMPTS) {
            // Nothing to show: hold still (that mode's own set-up has run).
            SetMode(HOLD_MODE, 1);
            // Each way out pops only what was pushed, which keeps the seed stack balanced.
            if (pushed) RandNum::PopSeeds();
            return;
        }
        const int32_t mode = m_Mode;
        if (mode >= 4 && mode <= 7 && GetExternalView(mode - 4) == nullptr) {
            m_Mode = mode + 1;
        } else if (mode >= 8 && mode <= 10 && GetInternalView(mode - 8) == nullptr) {
            m_Mode = mode + 1;
        } else if (mode >= 11 && mode <= 14) {
            m_Mode = 4;
        } else if (mode >= 15 && mode <= 17) {
            m_Mode = 8;
        } else {
            break;
        }
    }
    const int32_t mode = m_Mode;
    if (mode == 0) {
        m_ViewIndex = -1;
        m_NearClip = 0.4f;
    } else if (mode == 1) {
        m_ViewIndex = -1;
        m_NearClip = 0.1f;
        // OrbitView takes a zero pivot as not chosen yet and picks up the target's position on its
        // next step.
        m_OrbitPivot = Zero();
        m_Angles.y = m_Angles.z = 0.0f;
        m_OrbitUseOffset = 1;
    } else if (mode == 3) {
        m_ViewIndex = -1;
        // Starting on the target keeps the look-at from sweeping in from wherever the spring point
        // was last left.
        if (HasFollow()) m_SpringPoint = FollowPosition();
        m_SpringVelocity = Zero();
        // Offset and target start equal, so nothing pulls the look-at aside until Think draws a
        // new target.
        m_WanderOffset = m_WanderTarget;
    } else if (mode >= 4 && mode <= 7) {
        m_ViewIndex = mode - 4;
        // A zero argument sets only the view index, and the camera carries on from where it is.
        // Otherwise it cuts to the new view: SnapToTarget needs the index set above, and
        // SetPosition needs the chase point that SnapToTarget works out. The loop has already
        // shown that this slot is filled.
        if (HasFollow() && argument != 0) {
            const CameraDefinition* def = GetExternalView(m_ViewIndex);
            SnapToTarget();
            m_HeldPointSet = 0;
            SetAngle(def->m_Fov, 0.0f);
            SetPosition(m_ChasePosition);
            m_LookAt = FollowPosition() + FollowRotate(Vector(def, CameraDefinition::LOOK_AT_OFFSET));
            // The tilt is added after the offset is rotated, so it acts along the world's y
            // however the vehicle leans.
            m_LookAt.y += ExternalFloat(def, ExternalCamera::TILT, 0.0f);
            UpdateFollow();
        }
    } else if (mode >= 8 && mode <= 10) {
        m_ViewIndex = mode - 8;
        m_LiftEnabled = 0;
        const CameraDefinition* def = GetInternalView(m_ViewIndex);
        m_NearClip = def ? def->m_NearZ : 0.4f;
    } else if (mode == 27 || mode == 28) {
        m_ViewIndex = m_LandCameraIndex;
    } else if (mode == 29) {
        m_ViewIndex = -1;
        if (HasFollow()) {
            m_FlybyRef.Set(nullptr);
            const Vec3 p = FollowPosition();
            // The nearest user action point of kind 2 (a road-side camera spot).
            UserData* best = nullptr;
            float bestD2 = 0.0f;
            for (int32_t i = 0; i < Land::GetUserActionPointCount(); ++i) {
                UserData* point = Land::GetUserActionPoint(i);
                if (point == nullptr || point->m_Kind != 2) continue;
                const float d2 = (point->GetPosition() - p).LengthSquared();
                // The null test lets the first candidate in at any distance. On a tie the earlier
                // point stays, and with no candidate the camera keeps its position.
                if (best == nullptr || d2 < bestD2) {
                    best = point;
                    bestD2 = d2;
                }
            }
            if (best) {
                SetPosition(best->GetPosition());
                m_LookAt = p;
            }
        }
    } else if (mode == 31) {
        m_ViewIndex = -1;
        // At angle 0 TurntableView puts the camera along the target's forward row, so the turn
        // starts from the front.
        m_TurntableAngle = 0.0f;
        SetAngle(60.0f, 0.0f);
    } else if (mode == 2 || mode == 18 || mode == 21 || mode == 24 || mode == 25 || mode == 26 || mode == 33) {
        m_ViewIndex = -1;
    }
    if (pushed) RandNum::PopSeeds();
}

// Repeats the skip of OnModeChange because slots can be emptied after a mode was set, as
// ClearFollowList does. A mode reached by a skip here is written straight to m_Mode, without its
// set-up.
void GameCamera::RunViewStep() {
    int32_t attempts = 0;
    for (;;) {
        // After the last try this makes a full mode change, whose own set-up can end in the hold
        // mode and so leave this loop.
        if (++attempts > SKIP_ATTEMPTS) SetMode(DEFAULT_MODE, 1);
        const int32_t mode = m_Mode;
        if (mode >= 4 && mode <= 7) {
            if (GetExternalView(mode - 4) == nullptr) {
                m_Mode = mode + 1;
                continue;
            }
            m_ViewIndex = mode - 4;
            ChaseView();
            return;
        }
        if (mode >= 8 && mode <= 10) {
            if (GetInternalView(mode - 8) == nullptr) {
                m_Mode = mode + 1;
                continue;
            }
            m_LiftEnabled = 0;
            m_ViewIndex = mode - 8;
            InCabView();
            return;
        }
        if (mode >= 11 && mode <= 14) {
            m_Mode = 4;
            m_LastUpdatedMode = 4;
            continue;
        }
        if (mode >= 15 && mode <= 17) {
            m_Mode = 8;
            continue;
        }
        break;
    }
    const int32_t mode = m_Mode;
    switch (mode) {
    case 19:
        m_ViewIndex = 3;
        SecondChaseView();
        return;
    case 27:
    case 28:
        m_ViewIndex = m_LandCameraIndex;
        // Mode 28's subject is never set in this game: the camera holds still.
        if (mode == 27) LandCameraView();
        return;
    case HOLD_MODE:
        // Moves the camera only on the first step in this mode. After a Reset the last mode is
        // already 34, so a camera that begins there is not moved.
        if (mode != m_LastGameMode) {
            SetPosition(Zero());
            const Matrix4 id = Matrix4::Identity();
            SetRotation(id.m);
        }
        return;
    default: break;
    }
    // The remaining modes use none of the numbered vehicle views.
    m_ViewIndex = -1;
    switch (mode) {
    case 0: FreeView(); break;
    case 1: OrbitView(); break;
    case 2: TrackingView(); break;
    case 3: LooseFollowView(); break;
    case 18: RigidChaseView(); break;
    case 21: DriveByView(); break;
    case 25: BumperView(); break;
    case 29: RoadsideView(); break;
    case 31: TurntableView(Vec3{0.0f, 3.0f, 4.0f}); break;
    case 35: TurntableView(m_TurntableOffset); break;
    default: break; // the camera stays where it was
    }
}

void GameCamera::Update() {
    // Has to come before the view step, which may itself change the mode. The last mode is stored
    // after that step, so a mode reached by a skip is not taken for a new one next time: 5 with an
    // empty slot runs as 6 and is stored as 6.
    m_FirstInMode = m_Mode != m_LastGameMode;
    RunViewStep();
    m_LastGameMode = m_Mode;
    // Stored after the view step, so that during it a view can still compare this step's look-back
    // with the last one's.
    m_LookBackPrevious = m_LookBack;
    Camera::Update();
}

void GameCamera::Think() {
    switch (m_Mode) {
    case 22: RoadPathThink(); break;
    case 29: FindFlybyVehicle(); break;
    // LooseFollowView does not jump to the new target but eases its wander offset toward it.
    case 3: RandNum::RandVector(&m_WanderTarget); break;
    default: break;
    }
}

// ---- Drawing -------------------------------------------------------------------------------------------

bool GameCamera::Render() {
    GrSetRenderModePoint(0.0f, 0.0f, 0.0f);
    GrSetRenderMode(2);
    Land::Render(this);
    // Without a linked world the land and the skid marks are still drawn.
    if (World* world = Land::GetLinkedWorld()) world->RenderMovers();
    Skids::Render();
    return true;
}

void GameCamera::RenderLandPrePass() {
    GrSetRenderModePoint(0.0f, 0.0f, 0.0f);
    GrSetRenderMode(2);
    Land::RenderReflection();
    // Puts the render mode back to 0, whereas Render leaves it at 2.
    GrSetRenderMode(0);
}
