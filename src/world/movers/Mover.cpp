// The mover's life cycle, its per-step operations, drawing, sound, placement, damage and
// copies. Its body and collision model are in MoverPhysics.cpp.

#include "world/movers/Mover.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "sound/DefaultSampleArchives.h"
#include "sound/SampleArchive.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/damage/Damage2.h"
#include "gameplay/map/WorldMap.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/movers/Lights.h"
#include "world/land/LandCell.h"
#include "world/movers/UserData.h"
#include "world/movers/CollisionGeometry.h"
#include "world/managers/MoverTypeDesc.h"

#include <cstring>

// Carries a world object from construction to teardown and keeps its copies of one transform in
// step. SetPosition and SetRotation write m_Matrix, then pass the change to the body, the
// collision space entry, the land cell and the scene instance, so placement has to go through
// them. Reset restores the start state, then applies the frozen flag and after it the disabled
// flag. m_AtRest and m_OffGrid are the shared switches: the first decides whether Enable wakes the
// body and whether a move refreshes the space entry, the second whether the mover may be filed in
// a land cell.
int16_t Mover::s_SpawnCounter = 0;
T_INSTANCE* Mover::s_PlacementInstance = nullptr;

namespace {
// Three rows of four floats, the layout SetRotation takes; the fourth float of each row is padding
// it does not read.
const float kIdentityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
}

Mover::Mover() : m_EnableTime(static_cast<int32_t>(g_GameTimeMs)) {
    strcpy(m_Name, "NONE");
    m_CellLink.mover = this;
    // The default archive is shared, so the mover takes its own reference, which the destructor
    // gives back.
    if (g_DefaultMoverSampleArchive) {
        m_SampleArchive = g_DefaultMoverSampleArchive;
        m_SampleArchive->AddReference();
    }
    // m_OffGrid still has its initial 1 here, so the placement inside ResetState files the new
    // mover in no land cell; that waits for Enable.
    ResetState();
    // A mover made by a mover type's script takes the type's number (-1 outside one).
    m_TypeNumber = static_cast<int16_t>(MoverTypeContext::currentTypeId);
}

Mover::~Mover() {
    SetNumLights(0);
    ReleaseProjectors();
    ReleaseBridgeBodies();
    if (m_GraphicsArchive) ReleaseArchive(&m_GraphicsArchive);
    if (m_SampleArchive) SoundArchive::Release(&m_SampleArchive);
    // The World lets go of the mover while its body and model still exist; both are torn down only
    // afterwards.
    if (m_World) m_World->RemoveMover(this);
    if (m_Body) MdtBodyDisable(m_Body);
    if (m_Model) {
        McdSpaceRemoveModel(m_Model);
        // The model goes before the body it is attached to and before the reference to the
        // geometry it is shaped by is dropped.
        McdModelDestroy(m_Model);
        m_Model = nullptr;
    }
    if (m_Body) {
        MdtBodyDestroy(m_Body);
        m_Body = nullptr;
    }
    if (m_PhysicsArchive) ReleaseArchive(&m_PhysicsArchive);
    if (m_Geometry) {
        m_Geometry->RemoveRef();
        m_Geometry = nullptr;
    }
    delete m_DamageModel;
    m_DamageModel = nullptr;
    for (int32_t i = 0; i < m_ScriptSoundCount; ++i) m_ScriptSounds[i].sound.Release();
    delete[] m_ScriptSounds;
    m_ScriptSounds = nullptr;
    m_ScriptSoundCount = 0;
    m_CollisionVoice.Release();
    m_ThirdVoice.Release();
    m_SecondVoice.Release();
    m_MainVoice.Release();
    // A link left in a cell's list would point into freed memory.
    m_CellLink.Unlink();
}

void Mover::SetName(const char* name) {
    // strncpy writes no terminator when the source fills the space, hence the explicit one below.
    // A 40-character name keeps its first 31 characters, and null gives an empty name.
    strncpy(m_Name, name ? name : "", NAME_LENGTH - 1);
    m_Name[NAME_LENGTH - 1] = '\0';
}

// The rows of the matrix are the mover's axes in world space, so (0, 0, 1) comes out as m[8..10],
// the forward direction the sounds use. The translation is left out: pass directions and offsets,
// not points.
Vec3 Mover::ToWorld(const Vec3& v) const {
    const float* m = m_Matrix.m;
    return Vec3{v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// Undoes the translation, then projects on each axis row. This inverts ToWorld only while the rows
// are unit length and at right angles; a scaled matrix would give scaled results.
Vec3 Mover::ToLocal(const Vec3& point) const {
    const Vec3 d = point - GetPosition();
    const float* m = m_Matrix.m;
    return Vec3{d.Dot(Vec3{m[0], m[1], m[2]}), d.Dot(Vec3{m[4], m[5], m[6]}), d.Dot(Vec3{m[8], m[9], m[10]})};
}

// ---- Start state, enabling and freezing ---------------------------------------------------

void Mover::ResetState() {
    m_MotionAccumulator = Vec3{0.0f, 0.0f, 0.0f};
    m_Health = 100.0f;
    if (m_Body) MdtBodyReset(m_Body);
    SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    SetAngularVelocity(Vec3{0.0f, 0.0f, 0.0f});
    // A mover placed on an action point returns to it (raised by its shape's lowest
    // point); any other to the origin.
    if (const UserData* point = GetActionPoint()) {
        Vec3 at = point->GetPosition();
        // With a lowest point of -0.5 and an action point at height 10, the mover is put at 10.5,
        // so its underside touches the point.
        if (m_Geometry) at.y -= m_Geometry->GetBoundsMin().y;
        SetPosition(at);
        SetRotation(point->GetMatrix().m);
    } else {
        SetPosition(Vec3{0.0f, 0.0f, 0.0f});
        SetRotation(kIdentityRows);
    }
    // Set after the placement because SetPosition writes this field itself when tracking is on.
    m_PreviousPosition = Vec3{0.0f, 0.0f, 0.0f};
    m_ContactVector = Vec3{0.0f, 1.0f, 0.0f};
    // Cleared only after the placement: FollowMove refreshes the space entry of a mover that was
    // resting only while the old flag still stands.
    m_AtRest = 0;
    m_HitTimer = 0;
    m_LastContactTime = 0;
    m_LastDamage = 0.0f;
    m_LandContact = m_ReportAll = 0;
    m_LandContactTime = 0;
    if (m_DamageModel) m_DamageModel->Reset();
}

void Mover::Reset() {
    ResetState();
    // Freezing is settled before enabling because Enable reads m_AtRest: a mover that starts
    // frozen enters the world with its body left asleep.
    if (m_StartFrozen) {
        Freeze();
    } else {
        Unfreeze();
    }
    if (m_StartDisabled) {
        Disable();
    } else {
        Enable();
    }
}

bool Mover::Enable() {
    if (!Object::Enable()) return false;
    // Must be cleared before UpdateLandCell below, which looks up no cell while it is set.
    m_OffGrid = 0;
    SetVisible(true);
    InsertModel();
    if (!m_AtRest && m_Body) MdtBodyEnable(m_Body);
    if (m_DamageModel) m_DamageModel->Enable();
    SetBridgeBodiesLive(true);
    UpdateLandCell();
    return true;
}

void Mover::Disable() {
    SetVisible(false);
    Object::Disable();
    if (m_Body) MdtBodyDisable(m_Body);
    if (McdModelIsInSpace(m_Model)) McdSpaceRemoveModel(m_Model);
    m_EnableTime = -1;
    // A huge squared distance, so that nearer movers step past this one in the World's nearness
    // list when they think.
    m_Nearness = 1e10f;
    if (m_DamageModel) m_DamageModel->Disable();
    SetBridgeBodiesLive(false);
    m_CellLink.Unlink();
    // Keeps a later SetPosition on the disabled mover from filing it in a cell again.
    m_OffGrid = 1;
}

void Mover::Freeze() {
    if (McdModelIsInSpace(m_Model)) McdSpaceFreezeModel(m_Model);
    if (m_Body) MdtBodyDisable(m_Body);
    m_AtRest = 1;
}

void Mover::Unfreeze() {
    // While a hold is on, a plain Unfreeze does nothing; only UnfreezeHeld ends it.
    if (m_HeldFrozen) return;
    if (McdModelIsInSpace(m_Model)) McdSpaceUnfreezeModel(m_Model);
    if (m_Body) {
        MdtBodyEnable(m_Body);
        // The mover wakes from a standstill: whatever velocity it had when frozen is discarded,
        // not resumed.
        MdtBodyReset(m_Body);
        SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
        SetAngularVelocity(Vec3{0.0f, 0.0f, 0.0f});
    }
    m_AtRest = 0;
}

void Mover::FreezeHeld() {
    m_HeldFrozen = 1;
    Freeze();
}

void Mover::UnfreezeHeld() {
    // The hold has to be lifted first, or Unfreeze would return at once.
    m_HeldFrozen = 0;
    Unfreeze();
}

// ---- Per-step operations ------------------------------------------------------------------

void Mover::Think() {
    // A squared distance, good for ordering and for comparing with other squares only.
    m_Nearness = Land::DistanceSqToFocus(GetPosition());
    if (m_World) {
        // One insertion step: move forward past every farther mover.
        int32_t r = m_NearnessIndex;
        // With squared distances 9, 36, 49 and this mover's 25 in slot 3, it passes 49 and 36 and
        // stops in slot 1 behind 9. It only ever moves forward; a mover that has gone farther away
        // sinks as others pass it in their own Think. An index of -1 or 0 skips the loop.
        while (r > 0) {
            Mover* p = m_World->GetNearMover(r - 1);
            // Equal distances stop the walk, so ties do not swap places every step. An empty slot
            // is passed like a farther mover.
            if (p && p->m_Nearness <= m_Nearness) break;
            m_World->SetNearMover(r, p);
            // The displaced mover's own index must follow its slot, since its next Think starts
            // from there.
            if (p) p->m_NearnessIndex = static_cast<int16_t>(r);
            m_World->SetNearMover(r - 1, this);
            --r;
        }
        m_NearnessIndex = static_cast<int16_t>(r);
    }
    if (m_DamageModel) m_DamageModel->Think();
}

void Mover::Update() {
    if (m_HasLights) {
        // The mover's own dynamic light is excluded so that it does not take up one of its own
        // slots.
        ChooseLights(GetPosition(), m_LightSlots[0], m_LightSlots[1], m_LightSlots[2],
                     static_cast<const DynamicLight*>(m_OwnDynamicLight));
    }
    if (m_DamageModel) m_DamageModel->Update();
    if (m_HitTimer > 0) {
        // Worked out in 32 bits and held at zero: 30 ms left and a 50 ms step give -20, stored as
        // 0.
        const int32_t left = m_HitTimer - static_cast<int32_t>(g_StepTimeMs);
        m_HitTimer = static_cast<int16_t>(left < 0 ? 0 : left);
    }
}

void Mover::UpdateAnimation() {
    if (m_Instance) m_Instance->AdvanceAnim(g_StepTime);
    SyncBridgeBodies();
}

bool Mover::Render() {
    if (m_Instance == nullptr) return false;
    // A block number of -1 means no mapped block was found, and the renderer is then given no
    // world map.
    const LandBlock* lighting = m_LightingBlock >= 0 ? Land::GetBlockRecord(m_LightingBlock) : nullptr;
    GrSetLightingObject(lighting ? lighting->GetWorldMap() : nullptr);
    Vec3 at{0.0f, 0.0f, 0.0f};
    m_Instance->GetPosition(&at);
    GrSetRenderModePoint(at.x, at.y, at.z);
    GrSetRenderMode(m_RenderMode);
    if (!m_HasLights) {
        const bool drawn = m_Instance->Draw();
        if (g_InGameShadows) UpdateProjectors();
        return drawn;
    }
    // The mover's chosen lights stand in for the scene's while it is drawn.
    int32_t colours[3][3];
    float directions[3][3];
    // These colours and directions are renderer-wide state, so all six are saved before
    // ApplyLights overwrites them.
    GrGetUserColour(&colours[0][0], &colours[0][1], &colours[0][2]);
    GrGetUser2Colour(&colours[1][0], &colours[1][1], &colours[1][2]);
    GrGetLightColour(&colours[2][0], &colours[2][1], &colours[2][2]);
    GrGetUserDir(directions[0]);
    GrGetUser2Dir(directions[1]);
    GrGetLightDir(directions[2]);
    ApplyLights(m_LightSlots[0], m_LightSlots[1], m_LightSlots[2]);
    const bool drawn = m_Instance->Draw();
    // Restored straight after the draw, or whatever is drawn next would be lit by this mover's
    // lights; the projectors are aimed after this too.
    GrSetUserColour(colours[0][0], colours[0][1], colours[0][2]);
    GrSetUser2Colour(colours[1][0], colours[1][1], colours[1][2]);
    GrSetLightColour(colours[2][0], colours[2][1], colours[2][2]);
    GrSetUserDirVector(directions[0][0], directions[0][1], directions[0][2]);
    GrSetUser2DirVector(directions[1][0], directions[1][1], directions[1][2]);
    GrSetLightDir(directions[2][0], directions[2][1], directions[2][2]);
    if (g_InGameShadows) UpdateProjectors();
    return drawn;
}

void Mover::UpdateSound() {
    if (m_Muted) return;
    const Vec3 position = GetPosition();
    const Vec3 forward{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10]};
    if (m_MainVoice.AcquireSlot()) {
        m_MainVoice.SetPosition(position);
        m_MainVoice.SetVelocity(m_LinearVelocity);
        m_MainVoice.SetOrientation(forward);
        m_MainVoice.SetVolume(8192);
        m_MainVoice.Play();
    }
    // Only moves the voice along with the mover; PlayCollisionSound is what starts it. The default
    // volume of -1 means the mover has no collision sound.
    if (m_CollisionSampleVolume > 0) {
        m_CollisionVoice.SetPosition(position);
        m_CollisionVoice.SetVelocity(m_LinearVelocity);
        m_CollisionVoice.SetOrientation(forward);
    }
}

void Mover::PlayCollisionSound(float /*loudness*/) {
    // The slot is asked for last, so a silent or muted mover never takes one.
    if (m_CollisionSampleVolume <= 0 || m_Muted || !m_CollisionVoice.AcquireSlot()) return;
    m_CollisionVoice.SetVolume(m_CollisionSampleVolume / 50 * 100);
    m_CollisionVoice.SetPosition(GetPosition());
    m_CollisionVoice.SetVelocity(m_LinearVelocity);
    m_CollisionVoice.SetOrientation(Vec3{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10]});
    m_CollisionVoice.Play();
}

// ---- Placement ------------------------------------------------------------------------------

// A resting mover's space entry follows a move: a frozen entry is frozen again where it
// now is; any other is placed anew.
static void FollowMove(Mover* mover) {
    // Freeze disables the body, so a resting mover's space entry has to be refreshed by hand here;
    // one that is awake is left alone.
    if (!mover->m_AtRest || !McdModelIsInSpace(mover->m_Model)) return;
    if (McdSpaceModelIsFrozen(mover->m_Model)) {
        McdSpaceUnfreezeModel(mover->m_Model);
        McdSpaceFreezeModel(mover->m_Model);
    } else {
        McdModelUpdate(mover->m_Model);
    }
}

void Mover::SetPosition(const Vec3& position) {
    const Vec3 current = GetPosition();
    if (m_TrackPreviousPosition) {
        // A move of less than 10 units (100 squared) counts as travel and keeps the old place as
        // the previous one. A longer jump counts as a teleport: both positions become the new one,
        // so no long path appears between them.
        m_PreviousPosition = (position - current).LengthSquared() < 100.0f ? current : position;
    }
    m_Matrix.m[12] = position.x;
    m_Matrix.m[13] = position.y;
    m_Matrix.m[14] = position.z;
    if (m_Body) {
        const float p[3] = {position.x, position.y, position.z};
        MdtBodySetPosition(m_Body, p);
    }
    FollowMove(this);
    UpdateLandCell();
}

void Mover::SetRotation(const float rotation[12]) {
    for (int row = 0; row < 3; ++row) {
        // Copies elements 0-2, 4-6 and 8-10 only, leaving the translation in 12-14 as it was; a
        // full 4 x 4 matrix can therefore be passed, as SetMatrix does.
        for (int c = 0; c < 3; ++c) m_Matrix.m[row * 4 + c] = rotation[row * 4 + c];
    }
    if (m_Body) MdtBodySetOrientation(m_Body, m_Matrix.m);
    FollowMove(this);
    UpdateInstanceMatrix();
}

void Mover::SetMatrix(const Matrix4& matrix) {
    SetPosition(Vec3{matrix.m[12], matrix.m[13], matrix.m[14]});
    SetRotation(matrix.m);
}

void Mover::UpdateLandCell() {
    const Vec3 at = GetPosition();
    int32_t x = 0, z = 0;
    // Only an enabled mover is filed in a cell.
    LandCell* cell = m_OffGrid ? nullptr : Land::GetCellAtEx(at, &x, &z);
    if (cell) {
        // Relinks only on a change of cell or when unlinked, so moves inside one cell leave the
        // list alone. Where no cell is found, the existing link and cell numbers stand.
        if (!m_CellLink.IsLinked() || m_CellColumn != x || m_CellRow != z) {
            m_CellColumn = static_cast<int16_t>(x);
            m_CellRow = static_cast<int16_t>(z);
            cell->LinkMover(&m_CellLink);
            m_CellBlock = static_cast<int16_t>(cell->m_BlockNumber);
        }
    }
    // Lit by the loaded block whose world map lies nearest under the mover.
    m_LightingBlock = static_cast<int16_t>(Land::FindNearestMappedBlock(at, 1000.0f));
    // This is how SetPosition reaches the drawn instance, for off-grid movers too; an override
    // that leaves it out would leave the picture behind.
    if (m_Instance) m_Instance->SetPosition(at);
}

void Mover::UpdateInstanceMatrix() {
    if (m_Instance) m_Instance->SetRotation(m_Matrix.m);
}

void Mover::SetIds(uint16_t id, uint16_t secondId, int16_t block, int16_t group, int16_t index) {
    m_Id = id;
    m_SecondId = secondId;
    m_PlacementBlock = block;
    m_PlacementGroup = group;
    m_PlacementIndex = index;
}

void Mover::SetLod(int32_t level) {
    if (m_Instance) m_Instance->SetLOD(level);
}

void Mover::Spawn(LandPath* /*path*/, const PathPosition& /*position*/, int16_t /*direction*/, int32_t /*lane*/) {
    // The first spawn gets 0; -1 marks a mover that has not been numbered.
    m_SpawnSerial = s_SpawnCounter++;
}

float Mover::ChooseSideOffset(LandPath* /*path*/, float /*distance*/, int16_t /*direction*/, int32_t* lane) {
    if (lane) *lane = -1;
    return 0.0f;
}

// ---- Damage ---------------------------------------------------------------------------------

float Mover::TakeDamage(Event* /*event*/, Mover* /*other*/, float amount, const Vec3& localPoint) {
    // An amount of 500 at a scale of 1 gives 20 damage, taking health from 100 to 80.
    const float damage = DAMAGE_FACTOR * m_DamageTaken * amount;
    m_LastDamage = damage;
    const float old = m_Health;
    m_Health -= damage;
    if (m_DamageModel) m_DamageModel->TakeDamage(damage, localPoint);
    if (m_Health <= 0.0f) {
        // Testing the old health makes the event fire on the crossing alone: 15 less 20 posts it
        // and health is held at 0, and a further hit starts from 0 and posts nothing. The full 20
        // is still returned.
        if (old > 0.0f) Events::Build<MoverDestroyedEvent>(this);
        m_Health = 0.0f;
    }
    return damage;
}

// ---- Copies ---------------------------------------------------------------------------------

Mover* Mover::Clone() {
    Mover* clone = new Mover;
    // A source without a World gives the same bare mover as a refusal, so the result is not null
    // but may be uncopied.
    if (m_World && m_World->AddMover(clone)) clone->CopyFrom(this);
    return clone;
}

void Mover::CopyFrom(Mover* source) {
    SetName(source->m_Name);
    m_StartDisabled = source->m_StartDisabled;
    // A source without an archive leaves this mover's own in place, and a shared one is skipped so
    // that its reference count stays right.
    if (source->m_GraphicsArchive && source->m_GraphicsArchive != m_GraphicsArchive) {
        if (m_GraphicsArchive) ReleaseArchive(&m_GraphicsArchive);
        m_GraphicsArchive = source->m_GraphicsArchive;
        m_GraphicsArchive->AddReference();
    }
    if (source->m_Instance) {
        m_Instance = source->m_LandBlockChild ? s_PlacementInstance : source->m_Instance->Clone();
    }
    if (source->m_Body) {
        // The copy gets a body of its own; the inertia tensor, centre of mass and damping are then
        // carried over one by one, with v as scratch space.
        CreateBody();
        MdtBodyUseInertiaTensor(m_Body, MdtBodyIsInertiaTensorUsed(source->m_Body));
        float v[3];
        MdtBodyGetInertiaTensor(source->m_Body, v);
        MdtBodySetInertiaTensor(m_Body, v);
        MdtBodyGetCenterOfMassRelativePosition(source->m_Body, v);
        MdtBodySetCenterOfMassRelativePosition(m_Body, v);
        MdtBodySetLinearVelocityDamping(m_Body, MdtBodyGetLinearVelocityDamping(source->m_Body));
        MdtBodySetAngularVelocityDamping(m_Body, MdtBodyGetAngularVelocityDamping(source->m_Body));
    }
    m_CullingIndex = source->m_CullingIndex;
    if (source->m_Geometry) {
        // This reference belongs to the copy and is the one its destructor drops.
        source->m_Geometry->AddRef();
        SetCollisionGeometry(source->m_Geometry);
        // Has to follow SetCollisionGeometry, because a new mover has no model to take the
        // material before it.
        McdModelSetMaterial(m_Model, McdModelGetMaterial(source->m_Model));
    }
    m_CenterOfMass = source->m_CenterOfMass;
    m_MotionAccumulator = source->m_MotionAccumulator;
    m_PreviousPosition = source->m_PreviousPosition;
    m_MainVoice = source->m_MainVoice;
    m_Health = source->m_Health;
    m_DamageTaken = source->m_DamageTaken;
    m_DamageGiven = source->m_DamageGiven;
    m_PhysicsOffset = source->m_PhysicsOffset;
    m_Squashable = source->m_Squashable;
    SetMass(source->m_Mass);
    m_BoundingRadius = source->m_BoundingRadius;
    m_Drag = source->m_Drag;
    SetLinearVelocity(source->m_LinearVelocity);
    SetAngularVelocity(source->m_AngularVelocity);
    m_Id = source->m_Id;
    m_SecondId = source->m_SecondId;
    m_LandBlockOwned = source->m_LandBlockOwned;
    m_LandCollisions = source->m_LandCollisions;
    m_MoverCollisions = source->m_MoverCollisions;
    m_StartFrozen = source->m_StartFrozen;
    m_TrackPreviousPosition = source->m_TrackPreviousPosition;
    m_Speed = source->m_Speed;
    m_CollisionSoundRank = source->m_CollisionSoundRank;
    m_CollisionSampleVolume = source->m_CollisionSampleVolume;
    m_CollisionVoice = source->m_CollisionVoice;
    m_PhysicsMaterial = source->m_PhysicsMaterial;
    // Expects a target without a damage model, such as Clone's new mover, since the pointer is
    // simply replaced. The clone is tied to this mover, not to the source.
    if (source->m_DamageModel) m_DamageModel = source->m_DamageModel->Clone(this);
    // Runs last so that the copied start flags, body and damage model take part. It also overrides
    // some values copied above: a source at health 40 and in motion yields a copy at 100 with zero
    // velocity.
    Reset();
}
