/*
 * Runs a mission in which the truck passes a group's checkpoints in order against the clock.
 * UpdateSetup counts the points, builds two gates and shows checkpoint 0; from then on StepHook
 * looks for the truck's triggers, and a pass adds time, raises m_Current and shows the next
 * checkpoint. The two gates take turns, so the one just passed stays standing, while two holders
 * carry the map icons of the current and the following point. The gates' posts, banners and
 * projectors last from BuildGates to ReleaseGates, which must run before the archive goes.
 */
#include "gameplay/missions/GSCheckpointMission.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/LString.h"
#include "core/Text.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/missions/GSCollectionMission.h"
#include "gameplay/missions/GSDropOffMission.h"
#include "scene/T_INSTANCE.h"
#include "scene/T_NODE.h"
#include "states/StateServices.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/land/Land.h"
#include "world/movers/Mover.h"
#include "world/movers/TriggerUserData.h"
#include "world/movers/UserData.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kProjectorNear = 0.1f;
constexpr float kProjectorFar = 20.0f;
constexpr float kProjectorDegrees = 45.0f;
constexpr uint32_t kQuadColour = 0xFFFFFFFFu;

Vec3 Flat(const Vec3& v) { return Vec3{v.x, 0.0f, v.z}; }

} // namespace

GSCheckpointMission::GSCheckpointMission() = default;

// Covers a mission destroyed without Stop. The map icons were added with the addresses of
// m_Holders, so they must go before those members do.
GSCheckpointMission::~GSCheckpointMission() {
    ReleaseGates();
    if (GSHud::IsBuilt()) RemoveHolderIcons();
}

// Can be called again at no cost, as every pointer is cleared once its object is given up;
// BuildGates, Stop and the destructor all rely on this. The first gate's postA is the archive's
// own post and not a clone, so FreeCopy is given the master along with each post. An index of -1
// keeps Update and Draw off the gate.
void GSCheckpointMission::ReleaseGates() {
    for (Gate& gate : m_Gates) {
        gate.banner.reset();
        if (gate.projector != nullptr) GrFreeProjector(gate.projector);
        gate.projector = nullptr;
        T_NODE::FreeCopy(m_PostMaster, gate.postA);
        T_NODE::FreeCopy(m_PostMaster, gate.postB);
        gate.postA = gate.postB = nullptr;
        gate.index = -1;
    }
    m_PostMaster = nullptr;
}

// Null counts as an empty name, and an empty name means no clip: Load and Unload then pass over
// it. The name must be set before the first Load that gets past the base, since the clip is asked
// for just once.
void GSCheckpointMission::SetHitClip(const char* name) {
    std::snprintf(m_HitClipName, sizeof m_HitClipName, "%s", name ? name : "");
}

// The user action points are tried first and the land's own points second. The answer is null when
// neither has the index, which is how ShowCheckpoint learns that no further point follows.
UserData* GSCheckpointMission::FindCheckpoint(int32_t index) {
    UserData* point = nullptr;
    if (Land::GetUserActionPointCount() > 0 && Land::GetUserActionPoint(&point, m_Group, index, -1) &&
        point != nullptr) {
        return point;
    }
    return Land::FindFirstActionPoint(m_Group, index, -1);
}

int32_t GSCheckpointMission::CountCheckpoints() { return static_cast<int32_t>(MissionPoint::Group(m_Group).size()); }

void GSCheckpointMission::RemoveHolderIcons() {
    if (!GSHud::IsBuilt()) return;
    g_Hud.RemoveMapIcons(&m_Holders[0]);
    g_Hud.RemoveMapIcons(&m_Holders[1]);
}

// ---- Loading and set-up ---------------------------------------------------------------

int32_t GSCheckpointMission::Load() {
    if (GSMissionState::Load() != 0) return -1;
    if (m_KindLoadStep == 0) {
        if (m_HitClipName[0] != '\0' && m_HitClip.OwnMovie().IsIdle()) {
            m_HitClip.LoadOwnMovie(m_HitClipName, GetMissionBank(), g_SoundBank, nullptr);
        }
        m_KindLoadStep = 1;
    }
    return 0;
}

void GSCheckpointMission::OnNotify(int32_t /*value*/) {
    Archive* archive = GetMissionArchive();
    if (archive == nullptr) {
        DebugPrint("WARNING: %s: without its archive the checkpoints have no map icons\n", GetName());
        return;
    }
    // The icons hang on the holders and not on the checkpoints, so ShowCheckpoint can move them on
    // by giving the holders a new matrix.
    for (PositionedObject& holder : m_Holders) {
        AddImageMapIcon(&holder, archive, "IMG_MAPICON", kIconSize, kIconSize, GetName());
    }
}

// Each part is optional: a missing post, banner material or light leaves a gate that still stands
// and can be passed, since passing depends on the triggers alone. Both gates share one light
// material but need a projector each.
void GSCheckpointMission::BuildGates(Archive* archive) {
    ReleaseGates();
    T_INSTANCE* post = archive != nullptr ? static_cast<T_INSTANCE*>(archive->GetInstanceByIndex(0)) : nullptr;
    m_PostMaster = post;
    if (post == nullptr) DebugPrint("WARNING: %s: the mission archive has no flag post; the gates stand without\n", GetName());
    auto* pc = static_cast<ArchivePC*>(archive);
    PCMaterial* flag = pc != nullptr ? static_cast<PCMaterial*>(pc->GetMaterial("CHECKPOINTFLAG")) : nullptr;
    if (flag == nullptr) DebugPrint("WARNING: %s: no CHECKPOINTFLAG material; the gates have no banner\n", GetName());
    PCMaterial* blank = pc != nullptr ? static_cast<PCMaterial*>(pc->GetMaterial("BLANKPROJMAT")) : nullptr;
    // The light's picture is the material's own layer.
    const bool image = pc != nullptr && pc->GetImage("BLANKPROJ", false) != nullptr;
    if (blank == nullptr || !image) {
        DebugPrint("WARNING: %s: no BLANKPROJMAT or BLANKPROJ; the gates cast no light\n", GetName());
    }
    for (int32_t g = 0; g < 2; ++g) {
        Gate& gate = m_Gates[g];
        if (post != nullptr) {
            // Two gates need four posts: the archive's own and three clones of it.
            gate.postA = g == 0 ? post : post->Clone();
            gate.postB = post->Clone();
        }
        gate.banner = std::make_unique<CheckpointBanner>(kBannerWidth, kBannerHeight, flag);
        gate.material = blank;
        gate.projector = blank != nullptr && image ? GrAllocProjector() : nullptr;
        if (blank != nullptr && image && gate.projector == nullptr) {
            DebugPrint("WARNING: %s: no projector is free; gate %d casts no light\n", GetName(), g);
        }
        gate.index = -1;
    }
}

// Takes two calls. The first sets the time, counts the points and adds the icons; the second
// builds the gates and answers 0.
int32_t GSCheckpointMission::UpdateSetup() {
    if (m_SetupStep == 0) {
        SetTimeFromStartPoint(0.0f);
        m_Count = CountCheckpoints();
        if (m_Count > 0) {
            OnNotify(0);
        } else {
            DebugPrint("WARNING: %s: the group %d has no checkpoints; the mission can only run out of time\n",
                       GetName(), m_Group);
        }
        m_SetupStep = 1;
        return -1;
    }
    if (m_SetupStep == 1) {
        BuildGates(GetMissionArchive());
        m_Current = 0;
        ShowCheckpoint(0);
        m_SetupStep = 2;
    }
    return 0;
}

// ---- The gates ---------------------------------------------------------------------------

void GSCheckpointMission::ShowCheckpoint(int32_t index) {
    const UserData* point = FindCheckpoint(index);
    m_CurrentExists = point != nullptr;
    if (point != nullptr) {
        m_Holders[0].SetMatrix(point->GetMatrix());
        // The older of the two gates shows it (gate 0 on a tie).
        Gate& gate = m_Gates[m_Gates[1].index < m_Gates[0].index ? 1 : 0];
        gate.index = index;
        BuildGate(gate, point);
    }
    const UserData* next = FindCheckpoint(index + 1);
    m_NextExists = next != nullptr;
    if (next != nullptr) {
        m_Holders[1].SetMatrix(next->GetMatrix());
    } else if (GSHud::IsBuilt()) {
        // The last checkpoint has no successor, so the second icon goes instead of staying on a
        // point that is now the current one.
        g_Hud.RemoveMapIcons(&m_Holders[1]);
    }
}

// Works out a level frame from the gate's two ends: along runs from one post to the other and
// across is the way through. For ends at (0,0,0) and (8,0,0), along is the x axis, across the z
// axis and the middle (4,0,0). Banner, posts, light and lit quad are all placed from it.
void GSCheckpointMission::BuildGate(Gate& gate, const UserData* point) {
    if (point == nullptr) return;
    const Vec3 p0 = point->GetPosition();
    Vec3 p1;
    if (const auto* trigger = ObjectCast<TriggerUserData>(point)) {
        p1 = trigger->m_SecondEnd;
    } else {
        // A plain point: a gate along its own x axis, as wide as the banner.
        const Matrix4& m = point->GetMatrix();
        p1 = p0 + Vec3{m.m[0], m.m[1], m.m[2]} * kBannerWidth;
    }
    // The height is left out so that the banner stays level and the posts upright on sloping
    // ground; each post still stands at the height of its own end.
    Vec3 along = Flat(p1 - p0);
    const float width = along.Length();
    // Ends that lie on top of each other give no direction, so the x axis stands in and the
    // division by zero is avoided. The banner then takes its standard width.
    along = width > 1e-5f ? along * (1.0f / width) : Vec3{1.0f, 0.0f, 0.0f};
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const Vec3 across = along.Cross(up);
    const Vec3 middle = (p0 + p1) * 0.5f;
    gate.ends[0] = p0;
    gate.ends[1] = p1;
    if (gate.banner != nullptr) {
        Matrix4 m = Matrix4::Identity();
        const Vec3 rows[4] = {along, up, across, middle + up * kBannerAbove};
        for (int r = 0; r < 4; ++r) {
            m.m[r * 4 + 0] = rows[r].x;
            m.m[r * 4 + 1] = rows[r].y;
            m.m[r * 4 + 2] = rows[r].z;
        }
        gate.banner->SetMatrix(m);
        gate.banner->SetSize(width > 1e-5f ? width : kBannerWidth, kBannerHeight);
        gate.banner->UpdateBy(0.0f);
    }
    for (int e = 0; e < 2; ++e) {
        T_INSTANCE* post = e == 0 ? gate.postA : gate.postB;
        if (post == nullptr) continue;
        float m[16] = {along.x, along.y, along.z, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                       across.x, across.y, across.z, 0.0f, gate.ends[e].x, gate.ends[e].y, gate.ends[e].z, 1.0f};
        post->SetMatrix(m);
    }
    // The quad reaches past both posts. Its corners go round in order, which DrawGate relies on
    // for the texture coordinates.
    const Vec3 start = p0 - along * kQuadBeyond, end = p1 + along * kQuadBeyond;
    gate.quad[0] = start - across * kQuadHalfWidth;
    gate.quad[1] = end - across * kQuadHalfWidth;
    gate.quad[2] = end + across * kQuadHalfWidth;
    gate.quad[3] = start + across * kQuadHalfWidth;
    if (Projector* p = gate.projector) {
        // Straight down onto the gate's middle.
        p->SetNearClip(kProjectorNear);
        p->SetFarClip(kProjectorFar);
        p->SetFieldOfView(kProjectorDegrees);
        const Vec3 at = middle + up * kProjectorAbove;
        p->SetPosition(at.x, at.y, at.z);
        // The rows are right, up and forward for a view that looks down: the picture's sides
        // follow the gate and its third axis is straight down.
        const float rows[12] = {along.x, along.y, along.z, 0.0f, across.x, across.y, across.z, 0.0f,
                                0.0f,    -1.0f,   0.0f,    0.0f};
        p->SetOrientation(rows);
    }
}

// ---- Passing -----------------------------------------------------------------------------

bool GSCheckpointMission::PassCheckpoint(float speed, int32_t seconds) {
    if (m_Current >= m_Count) return false;
    if (speed * kMphPerMetreSecond >= m_SpeedLimit) {
        DebugPrint("Checkpoint Failed!\n");
        return false;
    }
    // The time is added for the last checkpoint too, before the clock is stopped below.
    TimerPanel().AddTime(static_cast<float>(seconds));
    ++m_Current;
    if (m_Current < m_Count) {
        // The clip and the speech belong to the checkpoints before the last; OnCheckpoint and the
        // sound below run for the last one as well. m_Current has already moved on when they are
        // called.
        OnCheckpointPassed();
        ShowCheckpoint(m_Current);
    } else {
        TimerPanel().SetRunning(false);
        RemoveHolderIcons();
        m_CurrentExists = m_NextExists = false;
    }
    OnCheckpoint();
    PlayCheckSound();
    return true;
}

void GSCheckpointMission::OnSpeedTrigger(int32_t limit) {
    if (m_SpeedText || m_SpeedLimit > kLimitInForce) return;
    m_SpeedLimit = static_cast<float>(limit);
    ShowMessageText(lstring(text::Get(kLimitText), static_cast<int32_t>(std::lround(m_SpeedLimit))));
    // Once for each checkpoint: the next pass clears it.
    m_SpeedText = true;
}

void GSCheckpointMission::StepHook() { CheckTriggers(PlayerTruck()); }

// Makes two searches a step, each after a reset because they share one search position. The first
// takes gates of the mission's group, the second speed zones of the group numbered one higher,
// both for the current checkpoint.
void GSCheckpointMission::CheckTriggers(Mover* truck) {
    if (m_Current >= m_Count || truck == nullptr) return;
    Events::ResetSearch();
    const TriggerEvent gates = TriggerEvent::InitFilter(truck, m_Group, m_Current, 0);
    while (TriggerEvent* e = Events::FindNextTrigger(gates)) {
        // The trigger's value is the number of seconds that a pass adds.
        const auto* trigger = ObjectCast<UserData>(e->m_Trigger.Get());
        // One checkpoint a step: the filter names the one that was current.
        if (PassCheckpoint(truck->m_Speed, MissionPoint::Value(trigger))) break;
    }
    // A pass above may have moved m_Current on or cleared m_SpeedText, so both are tested afresh
    // here and the second filter uses the new index.
    if (m_SpeedText || m_SpeedLimit > kLimitInForce || m_Current >= m_Count) return;
    Events::ResetSearch();
    const TriggerEvent limits = TriggerEvent::InitFilter(truck, m_Group + 1, m_Current, 0);
    if (TriggerEvent* e = Events::FindNextTrigger(limits)) {
        OnSpeedTrigger(MissionPoint::Value(ObjectCast<UserData>(e->m_Trigger.Get())));
    }
}

void GSCheckpointMission::OnCheckpointPassed() {
    m_HitClip.SetAlignment(1, 1);
    m_HitClip.SetPosition(320, 144, true);
    m_HitClip.SetDepth(kClipDepth);
    if (m_HitClip.IsMovieReady()) {
        // Goes back to the start, as the clip may still be playing from the checkpoint before.
        m_HitClip.SeekTo(0.0f);
        m_HitClip.PlayAll();
    }
    Say("Checkpoint");
    AllowHurryAgain();
    m_SpeedText = false;
}

// ---- Per tick ----------------------------------------------------------------------------

int32_t GSCheckpointMission::UpdateIntro() {
    if (!m_StartSaid) {
        m_StartSaid = true;
        Say("Start");
    }
    return GSMissionState::UpdateIntro();
}

int32_t GSCheckpointMission::Update() {
    // The gates are filled in during set-up, so they are animated only in the stages after it. A
    // gate with index -1 has not been given a checkpoint yet and is passed over.
    if (GetStage() > SETUP) {
        const float dt = States::GetStepTime();
        for (Gate& gate : m_Gates) {
            if (gate.index < 0) continue;
            if (gate.postA != nullptr) gate.postA->AdvanceAnim(dt);
            if (gate.postB != nullptr) gate.postB->AdvanceAnim(dt);
            if (gate.banner != nullptr) gate.banner->UpdateBy(dt);
        }
        m_HitClip.Update();
    }
    return GSMissionState::Update();
}

void GSCheckpointMission::OnUpdate() {
    // The counter keeps its last value while the outro runs.
    if (!IsOutroRunning()) SetCounter(m_Current, m_Count);
}

void GSCheckpointMission::DrawGate(Gate& gate) {
    if (gate.postA != nullptr) gate.postA->Draw();
    if (gate.postB != nullptr) gate.postB->Draw();
    if (gate.banner != nullptr) gate.banner->Render();
    if (gate.projector == nullptr || gate.material == nullptr) return;
    Projector* p = gate.projector;
    p->SetKind(Projector::KIND_TEXTURE);
    p->SetTextureFromMaterial(gate.material);
    // The projector has to be set up and active before the quad is drawn, as the quad is what its
    // light falls on.
    p->Activate();
    PCMaterial::WorldVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        // The corners get (0,0), (1,0), (1,1) and (0,1), in the order in which BuildGate laid them
        // out.
        quad[i] = PCMaterial::WorldVertex{gate.quad[i].x, gate.quad[i].y, gate.quad[i].z, kQuadColour,
                                          i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f};
    }
    gate.material->DrawQuads3D(quad, 4);
}

void GSCheckpointMission::Draw() {
    GSMissionState::Draw();
    if (GetStage() > SETUP) {
        for (Gate& gate : m_Gates) {
            if (gate.index >= 0) DrawGate(gate);
        }
    }
    // The clip is drawn last so that it lies over the gates.
    if (GSHud::IsShowing() && m_HitClip.GetMode() != FlashDialog::MODE_STOPPED) m_HitClip.Draw();
}

// ---- Leaving -----------------------------------------------------------------------------

void GSCheckpointMission::Stop() {
    // The posts are copies of the archive's: they go before the archive does.
    ReleaseGates();
    m_HitClip.Stop();
    m_HitClip.Detach();
    RemoveHolderIcons();
    GSMissionState::Stop();
    if (GSHud::IsBuilt()) g_Hud.SetSecondIconArchive(nullptr);
}

// Answers -1 while the clip's movie is still unloading. When m_ClipWait no longer answers Busy,
// the unload goes on without it, and the cleared name makes later calls go straight to the base.
int32_t GSCheckpointMission::Unload() {
    if (m_HitClipName[0] != '\0') {
        m_HitClip.Stop();
        m_HitClip.Detach();
        if (!m_HitClip.UnloadOwnMovie() &&
            m_ClipWait.Poll("the checkpoint clip to unload", WaitStatus::Busy) == WaitStatus::Busy) {
            return -1;
        }
        m_HitClipName[0] = '\0';
    }
    return GSMissionState::Unload();
}
