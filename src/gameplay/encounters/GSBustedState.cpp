/*
 * Runs an arrest as a camera move with a penalty in its middle. The busted state keeps a stage
 * that its update advances: the camera blends in, holds until the truck is slow, and then a
 * virtual hook either starts the fine and the way back or, in the scripted variant, hands over to
 * the mission. The fine state picks the penalty in its setup, charges it while loading once its
 * files have settled, and ends with its movie. Flags record the control lock, the camera block and
 * the shown dialog, so that clean-up undoes just what was done.
 */
#include "gameplay/encounters/GSBustedState.h"

#include "actors/vehicles/GSVehicle.h"
#include "camera/Camera.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/ArcBank.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/encounters/EncounterSupport.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "scene/Material.h"
#include "scene/PCMaterial.h"
#include "shell/GameClock.h"
#include "states/StateHooks.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/TipControl.h"
#include "trading/world/WorldRecords.h"

#include <cstdio>
#include <string_view>

namespace {

// The longest the fine waits for its movie or icon archive: then it goes on without.
constexpr int32_t kFineWaitSteps = 1800;

// Rows 0 to 2 are the axes and row 3 is the position, which is why Position can ask for row 3.
Vec3 Axis(const Matrix4& m, int row) { return Vec3{m.at(row, 0), m.at(row, 1), m.at(row, 2)}; }
Vec3 Position(const Matrix4& m) { return Axis(m, 3); }

// A point given in a matrix's own axes, in the world.
Vec3 BustedToWorld(const Matrix4& m, const Vec3& local) {
    return Position(m) + Axis(m, 0) * local.x + Axis(m, 1) * local.y + Axis(m, 2) * local.z;
}

// Undoes BustedToWorld as long as the axes are perpendicular and of unit length, since the dot
// products do not divide out a scale. With unrotated axes at (10, 0, 0), world (12, 3, 0) gives
// local (2, 3, 0).
Vec3 BustedToLocal(const Matrix4& m, const Vec3& world) {
    const Vec3 d = world - Position(m);
    return Vec3{d.Dot(Axis(m, 0)), d.Dot(Axis(m, 1)), d.Dot(Axis(m, 2))};
}

// The top of the tree a state is in: where a message by name reaches every state.
States::BaseState* TreeTop(States::BaseState* state) {
    while (state != nullptr && state->GetParent() != nullptr) state = state->GetParent();
    // A null state gives null, so callers test the result before they broadcast.
    return state;
}

} // namespace

// ---- Busted ----

GSBustedState::GSBustedState() { SetName(kStateName); }

// Resolved again on each call: an empty reference, or one to something other than a GSVehicle,
// gives null. Callers test for that instead of keeping the pointer between steps.
GSVehicle* GSBustedState::Truck() const { return dynamic_cast<GSVehicle*>(m_Truck.Get()); }

float GSBustedState::ChooseSide(const Matrix4& truck, const Matrix4* trailer) {
    if (trailer == nullptr) return 1.0f;
    const Vec3 back = Axis(*trailer, 2) * -1.0f;
    // The camera takes the side away from the trailer. With a truck side axis of (1, 0, 0) and a
    // back direction of (0.5, 0, -0.87) the product is 0.5, so the side is -1; a trailer in line
    // gives 0 and also -1.
    return Axis(truck, 0).Dot(back) >= 0.0f ? -1.0f : 1.0f;
}

Vec3 GSBustedState::ZoomPoint(const Vec3& target, const Vec3& startDirection, float startDistance,
                              const Vec3& endDirection, float endDistance, float t, Vec3* direction, float* distance) {
    // Direction and distance blend separately, so the camera swings round the target. From (1, 0,
    // 0) at 10 to (0, 0, 1) at 7, t = 0.5 gives the direction (0.707, 0, 0.707) and the distance
    // 8.5.
    Vec3 blend = startDirection * (1.0f - t) + endDirection * t;
    // Opposite directions blend through zero half way: keep the last good one then.
    blend = blend.LengthSquared() > 1e-12f ? blend.Normalised() : startDirection;
    const float d = (1.0f - t) * startDistance + t * endDistance;
    if (direction != nullptr) *direction = blend;
    if (distance != nullptr) *distance = d;
    return target + blend * d;
}

void GSBustedState::PlayTip() { encounter::PlayAudioTip("TipBusted"); }

void GSBustedState::Setup() {
    // Balanced by the LowerBlock in Cleanup, with m_CameraBlocked as the record that it is owed.
    RaiseBlock(g_BlockCameraChange);
    m_CameraBlocked = 1;
    PlayTip();
    m_Truck.Set(g_PlayerMover);
    GSVehicle* truck = Truck();
    if (truck != nullptr) {
        truck->LockControls(true);
        m_Locked = 1;
    }
    m_Camera = GetCurrentCamera();
    if (auto* gs = dynamic_cast<GSCamera*>(m_Camera)) {
        // The old mode must be read before the change, or RestoreCamera would bring back
        // kCameraMode itself.
        m_SavedMode = gs->GetGSMode();
        gs->ChangeMode(kCameraMode);
    } else if (m_Camera != nullptr) {
        m_SavedMode = m_Camera->GetMode();
    }
    m_Stage = ZOOM_IN;
    m_StepCount = 0;
    m_EndDistance = kEndDistance;
    // Without a truck there is nothing to aim at; the first Update finds that too and ends the
    // state.
    if (truck == nullptr) return;
    const Vec3 target = truck->GetPosition();
    const Vec3 camera = m_Camera != nullptr ? m_Camera->GetPosition() : target + Vec3{0.0f, 3.0f, -10.0f};
    const Vec3 offset = camera - target;
    m_StartDistance = offset.Length();
    // A camera right on top of the truck gives no direction, and dividing by its distance would
    // blow up, so a fixed one is used.
    m_StartDirection = m_StartDistance > 1e-6f ? offset * (1.0f / m_StartDistance) : Vec3{0.0f, 0.0f, -1.0f};
    // Kept relative to the truck so that the way back still fits if the truck rolls or turns in
    // the meantime.
    m_HomeOffset = BustedToLocal(truck->GetMatrix(), camera);
    Mover* trailer = GSGameState::GetPlayerTrailer();
    m_Side = ChooseSide(truck->GetMatrix(), trailer != nullptr ? &trailer->GetMatrix() : nullptr);
}

void GSBustedState::PlaceCamera(const Vec3& position, const Vec3& target) {
    // Without a camera the stages still count on, so the fine is reached all the same.
    if (m_Camera == nullptr) return;
    m_Camera->SetPosition(position);
    m_Camera->SetTarget(target);
    m_Camera->UpdateFollow();
}

void GSBustedState::UnlockTruck() {
    // The flag makes repeated calls harmless: the end of the zoom, a vanished truck, the scripted
    // hook and Cleanup can all come through here.
    if (m_Locked) {
        if (GSVehicle* truck = Truck()) truck->LockControls(false);
        m_Locked = 0;
    }
}

void GSBustedState::RestoreCamera() {
    // A mode of -1 means none was saved. A camera that is not a GSCamera was not switched in
    // Setup, so it needs nothing put back.
    if (auto* gs = dynamic_cast<GSCamera*>(m_Camera); gs != nullptr && m_SavedMode >= 0) gs->ChangeMode(m_SavedMode);
}

void GSBustedState::OnZoomedIn() {
    if (States::BaseState* root = TreeTop(this)) root->Broadcast("GSCopState", "BustedZoomedIn", 0);
    if (g_PlayerProfile != nullptr) {
        DebugPrint("GSBustedState resetting copLevel from %d to 0\n", g_PlayerProfile->m_CopLevel);
        if (g_PlayerProfile->m_CopLevel != 0) g_PlayerProfile->SetChanged();
        g_PlayerProfile->m_CopLevel = 0;
    }
    SetControlInhibitor(true);
    SpawnState(new FineState, false, false);
    // The way back starts from the view last placed, so the picture does not jump. The step count
    // must restart as well: left at 100, it would make the first t 100 * 0.02 = 2, far past the
    // end.
    m_StartDirection = m_CurrentDirection;
    m_StartDistance = m_CurrentDistance;
    m_StepCount = 0;
    m_Stage = ZOOM_BACK;
}

int32_t GSBustedState::Update() {
    GSVehicle* truck = Truck();
    if (truck == nullptr) {
        // The truck went away (the game is ending): nothing to look at.
        UnlockTruck();
        RestoreCamera();
        return 0;
    }
    const Vec3 target = truck->GetPosition();
    switch (m_Stage) {
    case ZOOM_IN: {
        // Worked out again each step, because the truck may still be moving or turning while the
        // camera comes in.
        m_EndDirection = Axis(truck->GetMatrix(), 0) * m_Side;
        // The steps run from 0 to 99, so t stops at 0.99. From a start distance of 10 the last one
        // is 0.01 * 10 + 0.99 * 7 = 7.03, and the hold keeps that distance.
        const float t = static_cast<float>(m_StepCount) * 0.01f;
        PlaceCamera(ZoomPoint(target, m_StartDirection, m_StartDistance, m_EndDirection, m_EndDistance, t,
                              &m_CurrentDirection, &m_CurrentDistance),
                    target);
        if (++m_StepCount >= kZoomInSteps) {
            m_HoldTimer = kHoldSeconds;
            m_Stage = HOLD;
        }
        return -1;
    }
    case HOLD:
        PlaceCamera(target + m_CurrentDirection * m_CurrentDistance, target);
        // The timer runs down only at a speed of 1 or less. A truck that picks up speed again
        // pauses it but does not restart it.
        if (truck->m_Speed <= 1.0f) m_HoldTimer -= g_StepTime;
        if (m_HoldTimer <= 0.0f) OnZoomedIn();
        return -1;
    default: {
        const Vec3 home = BustedToWorld(truck->GetMatrix(), m_HomeOffset) - target;
        const float homeDistance = home.Length();
        m_EndDirection = homeDistance > 1e-6f ? home * (1.0f / homeDistance) : m_StartDirection;
        m_EndDistance = homeDistance;
        // Here t runs from 0 to 0.98 over the 50 steps; the restored camera mode takes over from
        // there.
        const float t = static_cast<float>(m_StepCount) * 0.02f;
        PlaceCamera(ZoomPoint(target, m_StartDirection, m_StartDistance, m_EndDirection, m_EndDistance, t,
                              &m_CurrentDirection, &m_CurrentDistance),
                    target);
        if (++m_StepCount >= kZoomBackSteps) {
            RestoreCamera();
            UnlockTruck();
            return 0;
        }
        return -1;
    }
    }
}

void GSBustedState::Cleanup() {
    UnlockTruck();
    if (m_CameraBlocked) {
        LowerBlock(g_BlockCameraChange);
        m_CameraBlocked = 0;
    }
}

void GSBustedStateScripted::PlayTip() { encounter::PlayAudioTip("TipCrimsBust"); }

// The base version is not called, so no FineState is spawned and the profile's cop level stays as
// it is.
void GSBustedStateScripted::OnZoomedIn() {
    UnlockTruck();
    if (States::BaseState* root = TreeTop(this)) root->Broadcast("GSIntroMission", "Busted", 0);
    if (States::BaseState* chase = GetParent()) chase->LeaveState();
    // The stage stays at HOLD with a huge timer so that the hook does not run again on the next
    // step and repeat the broadcast.
    m_Stage = HOLD;
    m_HoldTimer = 1e9f;
}

// ---- Fine ----

FineState::FineState() {
    SetName(kStateName);
    m_Dialog.SetMovie(&m_Movie);
}

FineState::~FineState() {
    if (m_IconArchive != nullptr) ReleaseArchive(&m_IconArchive);
    // m_Movie is declared after m_Dialog and so is destroyed before it; the dialog has to let go
    // of the movie here.
    m_Dialog.Stop();
    m_Dialog.Detach();
}

void FineState::Setup() {
    CareerState* career = encounter::Career();
    CargoItem* item = nullptr;
    if (career != nullptr && !career->HasUpgrade(kUpgradeId)) {
        // One slot with units in it is enough, as the whole hold is cleared below; the first one
        // found supplies the icon.
        for (int32_t n = 0; n < CARGO_SLOTS && item == nullptr; ++n) {
            CargoItem* slot = career->m_CabHold.GetItem(n);
            if (slot != nullptr && slot->m_Definition != nullptr && slot->m_NumUnits > 0) item = slot;
        }
    }
    if (item != nullptr) {
        // Read before the hold is cleared, because the slot belongs to the hold.
        m_Confiscated = item->m_Definition;
        career->m_CabHold.Clear();
        m_Fine = encounter::JurorValue(&Juror::m_illegalFine, 0);
        m_MovieBase = "confiscated";
        std::snprintf(m_IconName, sizeof m_IconName, "ResIcon%i", m_Confiscated->m_Index);
        char archive[32];
        std::snprintf(archive, sizeof archive, "ResIconArc%i", m_Confiscated->m_Index);
        const char* name = BuildResourceName(archive, 1);
        m_IconArchive = g_GraphicsBank != nullptr ? g_GraphicsBank->StreamArchive(name, -1, -1, 0) : StreamArchive(name, -1);
        // Lets the dialog report its labels to OnLabel, which puts the icon in; the other two
        // movies have no icon.
        m_Dialog.SetCallbackTarget(this);
    } else if (career == nullptr || career->GetCash() < 1) {
        m_Fine = 0;
        m_MovieBase = "pink_warning";
        encounter::PlayAudioTip("CopArrest");
    } else {
        m_Fine = encounter::JurorValue(&Juror::m_normalFine, 0);
        m_MovieBase = "pink_fine";
        encounter::PlayAudioTip("CopArrest");
    }
    m_Movie.Load(BuildResourceName(m_MovieBase, 1), g_GraphicsBank, nullptr, nullptr, 0);
    m_LoadStep = 0;
    m_Waited = 0;
}

int32_t FineState::Load() {
    switch (m_LoadStep) {
    case 0:
        if (m_IconArchive != nullptr) {
            const uint32_t state = m_IconArchive->GetState();
            const bool settled = m_IconArchive->IsLoaded() || state == ARCHIVE_FAILED;
            // Gives up after 1800 waiting calls. An archive that has failed counts as settled and
            // is not waited for.
            if (!settled && ++m_Waited <= kFineWaitSteps) return -1;
            if (m_IconArchive->IsLoaded()) {
                m_IconMaterial = static_cast<PCMaterial*>(static_cast<ArchivePC*>(m_IconArchive)->GetMaterial(m_IconName));
            } else {
                DebugPrint("ERROR: FineState: the icon archive of %s did not load\n", m_IconName);
            }
        }
        // The movie gets a full wait of its own.
        m_Waited = 0;
        m_LoadStep = 1;
        return -1;
    case 1:
        if (!m_Movie.IsReady() && !m_Movie.IsIdle() && ++m_Waited <= kFineWaitSteps) return -1;
        // Charged before the movie is checked, so a failed movie does not cancel the fine.
        PayFine();
        // A movie that failed to load plays as an empty one: nothing to wait for then.
        if (m_Movie.IsReady() && m_Movie.GetNumFrames() > 0) {
            ShowMovie();
        } else {
            DebugPrint("ERROR: FineState: the movie %s did not load; the fine is taken without it\n", m_MovieBase);
        }
        m_LoadStep = 2;
        return 0;
    default: return 0;
    }
}

void FineState::PayFine() {
    CareerState* career = encounter::Career();
    if (career == nullptr) return;
    // From here m_Fine is the amount really taken: a fine of 500 with 120 in cash becomes 120 and
    // leaves 0.
    m_Fine = FineFor(m_Fine, career->GetCash());
    if (m_Fine > 0) career->AddCash(-static_cast<int64_t>(m_Fine));
}

void FineState::ShowMovie() {
    m_Dialog.SetMovie(&m_Movie);
    m_Dialog.SetAlignment(1, 1);
    m_Dialog.SetPosition(320, 237, true);
    m_Dialog.SetDepth(kDepth);
    m_Dialog.PlayRange("intro_start", "outro_end", true);
    if (GSHud::IsBuilt()) g_Hud.SetHudDialog(&m_Dialog);
    m_Showing = 1;
}

int32_t FineState::Update() {
    // With no movie on show the state ends on its first step; the fine has been dealt with in
    // Load.
    if (!m_Showing) return 0;
    m_Dialog.Update();
    return m_Dialog.IsFinished() || m_Dialog.GetMode() == FlashDialog::MODE_STOPPED ? 0 : -1;
}

void FineState::Draw() {
    if (m_Showing && GSHud::IsShowing()) m_Dialog.Draw();
}

void FineState::OnLabel(FlashDialog* /*dialog*/, const char* name, int32_t index, float /*time*/) {
    // Other labels are ignored, as is this one when the icon did not load; the movie then keeps
    // its own image.
    if (m_IconMaterial == nullptr || name == nullptr || std::string_view(name) != "illegal") return;
    m_Movie.SetImage(index, m_IconMaterial, nullptr);
}

int32_t FineState::Unload() {
    if (m_IconArchive != nullptr) {
        // The material came from the archive, so the pointer is dropped first and a late label
        // cannot use it.
        m_IconMaterial = nullptr;
        ReleaseArchive(&m_IconArchive);
    }
    m_Dialog.Stop();
    return m_Movie.Unload() ? 0 : -1;
}

void FineState::Cleanup() {
    // The HUD was handed the dialog's address, so it must give it up before this state goes away.
    if (m_Showing && GSHud::IsBuilt()) g_Hud.RemoveHudDialog(&m_Dialog);
    m_Showing = 0;
    m_Dialog.Detach();
    if (m_Confiscated != nullptr && g_GameWorld != nullptr) g_GameWorld->m_TipControl.ShowTip(kTip, nullptr, GetParent());
}
