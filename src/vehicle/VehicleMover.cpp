// The vehicle mover: construction, reset and destruction, the operations other
// subsystems call (control mode, player link, level of detail, speed limit, spawning,
// triggers, path types, the clear-spot search) and the per-step update. The chassis and
// wheel set-up is in VehicleSetup.cpp, the physics body in VehicleBody.cpp, the script in
// VehicleMoverScript.cpp.

#include "vehicle/VehicleMover.h"

#include "actors/ai/AIBrain.h"
#include "actors/ai/VehicleDriver.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "camera/CameraDefinition.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "input/Controller.h"
#include "scene/T_INSTANCE.h"
#include "vehicle/Chassis.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/Tyre.h"
#include "vehicle/Vehicles.h"
#include "vehicle/TyreModel.h"
#include "vehicle/Wheel.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/paths/LandPath.h"
#include "shell/GameClock.h"
#include "world/damage/Damage2.h"
#include "world/movers/CollisionGeometry.h"
#include "world/env/Sky.h"
#include "vehicle/VehicleEffects.h"

#include <algorithm>
#include <cstring>

Archive** VehicleMover::s_LevelArchiveSlots = nullptr;

// ---- Construction, reset, destruction ------------------------------------------------------

VehicleMover::VehicleMover(int32_t chassisType) {
    VehicleSystem::ConnectWorld();
    DebugPrint(" ***** ****** NEW VEHICLE MOVER \n");
    for (int32_t i = 0; i < PATH_TYPES; ++i) m_PathTypes[i] = m_PossiblePathTypes[i] = FREE_PATH_TYPE;
    AddPathType(200);
    AddPossiblePathType(215);
    m_OwnDynamicLight = nullptr;
    m_ShadowProjector = GrAllocProjector();
    m_CollisionSoundRank = 50;
    m_StartDisabled = 0;
    // The ground guard moves the vehicle back to where it stood before the step.
    m_TrackPreviousPosition = 1;
    for (PathCursor& cursor : m_PathCursors) cursor.SetOwner(this);
    CreateChassis(chassisType);
    m_RegistryIndex = g_VehicleRegistry.Register(this);
    Disable();
    ResetVehicle();
}

VehicleMover::~VehicleMover() {
    g_VehicleRegistry.Unregister(this);
    // The brain first (it may delete the driver), then any driver left.
    AIBrain* brain = m_Brain;
    m_Brain = nullptr;
    delete brain;
    DeleteDriver();
    if (IsEnabled()) Disable();
    ResetDamage();
    for (Archive*& archive : m_Archives) {
        if (archive) ReleaseArchive(&archive);
    }
    if (m_HeadlightProjector) GrFreeProjector(m_HeadlightProjector);
    if (m_ShadowProjector) GrFreeProjector(m_ShadowProjector);
    m_HeadlightProjector = m_ShadowProjector = nullptr;
    if (m_GraphicsArchive && m_Instance) m_Instance->SetMatrix(Matrix4::Identity().m);
    for (CameraDefinition*& camera : m_ExternalCameras) {
        delete camera;
        camera = nullptr;
    }
    for (CameraDefinition*& camera : m_InternalCameras) {
        delete camera;
        camera = nullptr;
    }
    delete[] m_Passengers;
    m_Passengers = nullptr;
    // The chassis deletes every part; the axle slots and part pointers go with them.
    delete m_Chassis;
    m_Chassis = nullptr;
    for (Axle*& axle : m_Axles) axle = nullptr;
    m_Brakes = m_Clutch = m_Engine = m_Gearbox = m_Steering = nullptr;
    // A joined vehicle never keeps a link to this one: each joint releases its pair.
    for (Joint*& joint : m_Joints) {
        delete joint;
        joint = nullptr;
    }
    m_JointCount = 0;
    RemoveStabilizer(true);
    if (m_Body) {
        MdtBodyDisable(m_Body);
        MdtContactGroupDestroy(m_ContactGroup);
        m_ContactGroup = nullptr;
    }
    if (m_PlayerLink && m_PlayerLink->GetVehicle() == this) m_PlayerLink->m_VehicleRef.Set(nullptr);
    delete m_EngineEffects;
    delete m_GearboxEffects;
    delete m_BrakeEffects;
    m_EngineEffects = nullptr;
    m_GearboxEffects = nullptr;
    m_BrakeEffects = nullptr;
    m_ReverseVoice.Release();
    m_Horn2Voice.Release();
    m_GlassVoice.Release();
    m_HornVoice.Release();
    m_SurfaceVoice.Release();
    m_ClunkVoice.Release();
}

void VehicleMover::Reset() {
    Mover::Reset();
    ResetVehicle();
}

void VehicleMover::ResetVehicle() {
    m_ThinkCountdown = 0;
    m_ReversePitch = 100;
    m_ReverseVolume = 16383;
    m_SpeedLimitEnabled = 0;
    m_Throttle = m_Brake = m_Handbrake = m_Steer = 0.0f;
    // (A mover returns to the action point it was placed on once the land has them.)
    m_StopLineArmed = m_StopLineSet = m_StopLineReached = m_HeldAtStopLine = 0;
    m_StopLineTrigger = nullptr;
    m_AiParams.Reset();
    m_DrawnThisFrame = 0;
    m_ReflectionDetail = 4;
    m_BlinkDone = 1;
    IndicatorsOff();
    // A pooled vehicle spawned again starts with its lights its own.
    EndHeadlightFlash();
    ResetDrive();
    m_CurrentSpeedLimit = -1.0f;
    m_Ai.lookAhead.count = 0;
    m_MaxThrottle = m_MaxBrake = 1.0f;
    if (m_Driver) m_Driver->Reset();
    if (m_Brain) {
        m_Brain->clearTargetPath();
        m_Brain->resetPathCursors();
        m_Brain->reset();
    }
}

void VehicleMover::SetDriver(VehicleDriver* driver) {
    if (driver == m_Driver) return;
    DeleteDriver();
    m_Driver = driver;
}

void VehicleMover::DeleteDriver() {
    VehicleDriver* driver = m_Driver;
    m_Driver = nullptr;
    delete driver;
}

void VehicleMover::CollisionGeometryChanged() {
    // The box in the vehicle's own axes (x right, z forward) that the brains and route
    // helpers measure clearances with; a geometry of no extent leaves them their default
    // sizes.
    const CollisionGeometry* g = m_Geometry;
    const bool extent = g != nullptr && g->GetCurrentGeometry() != nullptr &&
                        g->GetBoundsMax().x > g->GetBoundsMin().x && g->GetBoundsMax().z > g->GetBoundsMin().z;
    m_Ai.hasBox = extent ? 1 : 0;
    m_Ai.boxMin = extent ? g->GetBoundsMin() : Vec3{0.0f, 0.0f, 0.0f};
    m_Ai.boxMax = extent ? g->GetBoundsMax() : Vec3{0.0f, 0.0f, 0.0f};
}

void VehicleMover::SetBrain(AIBrain* brain) {
    if (brain == m_Brain) return;
    AIBrain* old = m_Brain;
    m_Brain = brain;
    delete old;
}

// ---- Per-step passes ----------------------------------------------------------------------------

void VehicleMover::Think() {
    m_MaxThrottle = m_MaxBrake = 1.0f;
    if (m_Chassis) m_Chassis->Think();
    if (m_ThinkCountdown > 0) m_ThinkCountdown -= static_cast<int32_t>(g_StepTimeMs);
    // A following vehicle takes its leader's physics level and leaves the driving to it.
    bool follower = false;
    for (int32_t i = 0; i < m_JointCount && i < MAX_JOINTS; ++i) {
        const Joint* joint = m_Joints[i];
        if (joint == nullptr || joint->leader == nullptr) continue;
        follower = true;
        if (m_PhysicsLevel != joint->leader->m_PhysicsLevel) SetPhysicsLevel(joint->leader->m_PhysicsLevel);
        if (m_ControlMode != CONTROL_NONE && m_ControlMode != 2) SetControlMode(CONTROL_NONE);
        break;
    }
    // The physics level by need: a computer-driven vehicle off the loaded land, or by a
    // junction whose roads are not all in, goes without physics, and wakes on its path.
    bool woken = false;
    if (!IsPlayerDriven(false) && m_Body && !follower) {
        const int32_t wanted = GetWantedPhysicsLevel();
        if (wanted == 0 && m_PhysicsLevel != 0) {
            SetPhysicsLevel(0);
        } else if (wanted == 3 && m_PhysicsLevel == 0) {
            woken = WakeOnPath(3);
        }
    }
    GatherPaths();
    m_BrainCounter = 0;
    if (m_CurrentPathCursor && m_CurrentPathCursor->m_Path && !m_CurrentPathCursor->m_Path->IsOpen()) {
        Stop();
    } else {
        m_Stopped = 0;
    }
    if (m_StopLineArmed) CheckStopLine();
    // Lights: forced, else at night (the sky's time of day) or blinking.
    if (m_ForcedLights >= 0) {
        m_LightsOn = m_ForcedLights != 0 ? 1 : 0;
    } else {
        m_LightsOn = (Sky::GetTimeOfDay() != 0 || m_Blink) ? 1 : 0;
    }
    // The brain's route and gate work reads the contacts counted since the last think
    // (its drive step and the physics step), so they are cleared after it.
    if (m_Brain) {
        m_Brain->preUpdate();
        m_Brain->update();
    }
    m_FrontHits = m_RearHits = 0;
    if (woken) {
        // A woken vehicle moves off at the speed its brain and driver want now, when that
        // is lower than the one it had.
        if (m_TargetSpeed > 1.0f) {
            const float before = m_TargetSpeed;
            if (m_Brain) m_Brain->think();
            if (m_Driver) m_Driver->updateTargetSpeed(true);
            m_TargetSpeed = std::min(before, m_TargetSpeed);
        }
        Unfreeze();
        SetLinearVelocity(Vec3{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10]} * m_TargetSpeed);
    }
    Mover::Think();
    UpdateRegistry();
}

void VehicleMover::Update() {
    if (m_PhysicsLevel == 0) return;
    // With or without a brain, the mover's own update runs once a step (its hit timer
    // counts down once); the horn's placement and the lights come with them.
    Mover::Update();
    UpdateWheelEffects();
    UpdateLights();
}

void VehicleMover::UpdateWheelEffects() {
    for (int32_t a = 0; a < MAX_AXLES; ++a) {
        Axle* axle = m_Axles[a];
        if (axle == nullptr) continue;
        for (int32_t w = 0; w < Axle::MAX_WHEELS; ++w) {
            if (axle->m_Wheels[w]) UpdateGroundEffects(axle->m_Wheels[w], a, w);
        }
    }
}

// ---- Small operations -----------------------------------------------------------------------------

void VehicleMover::RandomisePerformance() { m_HornPitchFactor = 1.0f + RandNum::RandFloatRange(-0.15f, 0.1f); }

void VehicleMover::SetControlMode(int32_t mode) {
    m_PreviousControlMode = m_ControlMode;
    m_ControlMode = mode;
    if (mode != CONTROL_PLAYER && m_PlayerLink && m_PlayerLink->HoldsController()) {
        m_PlayerLink->GetController()->StopEffects();
    }
}

void VehicleMover::SetPlayerLink(PlayerVehicleLink* link) {
    m_PlayerLink = link;
    SetControlMode(link && link->HoldsController() ? CONTROL_PLAYER : m_DefaultControlMode);
    SetPhysicsLevel(3);
}

bool VehicleMover::IsPlayerDriven(bool includeJoined) const {
    if (m_ControlMode == CONTROL_PLAYER || (m_PlayerLink && m_PlayerLink->HoldsController())) return true;
    if (!includeJoined) return false;
    bool driven = false;
    ForEachJoined([&driven](VehicleMover* other) {
        driven = other->IsPlayerDriven(false);
        return !driven;
    });
    return driven;
}

void VehicleMover::SetLod(int32_t level) {
    if (level < m_LodLimit && m_Instance) m_Instance->SetLOD(level);
}

void VehicleMover::EnableSpeedLimit(bool on) {
    m_SpeedLimitEnabled = on ? 1 : 0;
    ApplySpeedLimit();
}

void VehicleMover::ApplySpeedLimit() {
    m_CurrentSpeedLimit = m_SpeedLimitEnabled ? m_OwnSpeedLimit : -1.0f;
    if (m_StopLineArmed && m_StopLineSet && !m_StopLineReached && m_StopLineTrigger && m_HeldAtStopLine) {
        ApplyStopLineLimit();
    }
    if (m_Stopped) Stop();
}

void VehicleMover::Spawn(LandPath* path, const PathPosition& position, int16_t direction, int32_t lane) {
    Mover::Spawn(path, position, direction, lane);
    Reset();
    PlaceOnPath(path, position, direction, true);
    Enable();
    SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    SetAngularVelocity(Vec3{0.0f, 0.0f, 0.0f});
    if (m_Instance) m_Instance->AdvanceAnim(0.0f);
    // Each tyre takes its share of the vehicle's weight.
    int32_t wheels = 0;
    ForEachWheel([&wheels](Wheel*) { ++wheels; });
    if (wheels > 0) {
        const float gravity = m_World ? m_World->GetGravityMagnitude() : 9.8f;
        const float load = m_Mass * gravity / static_cast<float>(wheels);
        ForEachWheel([load](Wheel* wheel) {
            if (wheel->m_Tyre) {
                wheel->m_Tyre->m_StaticLoad = load;
                wheel->m_Tyre->Reset();
            }
        });
    }
    // The brain starts on the path it was put on, in the way it faces and in its lane.
    if (m_Brain) {
        m_Brain->resetPathCursors();
        if (path) m_Brain->setRouteStart(path, direction, static_cast<int16_t>(lane));
    }
    m_TargetSpeed = path ? static_cast<float>(path->m_SpeedLimit) * 0.8f : 0.0f;
    if (!(m_TargetSpeed > 0.0f)) m_TargetSpeed = 0.0f;
    RandomisePerformance();
    Think();
    const float wanted = m_TargetSpeed;
    if (m_Brain) m_Brain->think();
    if (m_Driver) m_Driver->updateTargetSpeed(true);
    DisableLandCollisions();
    // It starts at the road's pace (or the driver's, when that is lower).
    m_TargetSpeed = std::min(wanted, m_TargetSpeed);
    const Vec3 forward{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10]};
    SetLinearVelocity(forward * m_TargetSpeed);
    if (m_DamageModel) m_DamageModel->Reset();
}

void VehicleMover::CheckTriggers() {
    if (!m_StopLineArmed || !m_StopLineSet || m_StopLineReached) return;
    Events::ResetSearch();
    const TriggerEvent filter = TriggerEvent::InitFilter(this, -1, -1, 1);
    while (const TriggerEvent* event = Events::FindNextTrigger(filter)) {
        if (event->m_Trigger.Get() == m_StopLineTrigger) {
            m_StopLineReached = 1;
            return;
        }
    }
}

void VehicleMover::AddPathType(uint16_t type) {
    for (uint16_t& entry : m_PathTypes) {
        if (entry == FREE_PATH_TYPE) {
            entry = type;
            return;
        }
    }
}

void VehicleMover::AddPossiblePathType(uint16_t type) {
    for (uint16_t& entry : m_PossiblePathTypes) {
        if (entry == FREE_PATH_TYPE) {
            entry = type;
            return;
        }
    }
}

bool VehicleMover::FindClearSpot(Vec3* point, float radius, const Vec3& direction) {
    auto isFree = [this, radius](const Vec3& at) { return FindOverlappingVehicle(at, radius) == nullptr; };
    if (isFree(*point)) return true;
    const float step = radius > 0.5f ? radius : 0.5f;
    const float length = direction.Length();
    if (length < step) return false;
    const Vec3 d = length > 0.0f ? direction * (1.0f / length) : direction;
    for (float s = step; s <= length; s += step) {
        for (const Vec3& at : {*point + d * s, *point - d * s}) {
            if (isFree(at)) {
                *point = at;
                return true;
            }
        }
    }
    return false;
}

// ---- Cameras --------------------------------------------------------------------------------------

CameraDefinition* VehicleMover::GetExternalCamera(int32_t i) const {
    return i >= 0 && i < MAX_EXTERNAL_CAMERAS ? m_ExternalCameras[i] : nullptr;
}

CameraDefinition* VehicleMover::GetInternalCamera(int32_t i) const {
    return i >= 0 && i < MAX_INTERNAL_CAMERAS ? m_InternalCameras[i] : nullptr;
}
