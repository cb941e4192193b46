/*
 * Runs one UFO encounter in a region: a draw decides whether it comes at all, a warning movie
 * plays, and the UFO may then attack and carry off cargo from the trailer. The stages step through
 * small counters and answer -1 while they wait, with m_Wait shared by the waits and reset between
 * them. The UFO is a mover of the world reached through the m_Ufo handle, so the stages test for
 * null on each use. Two messages cut across the stages: one takes the cargo, the other names the
 * state that listens to the UFO. On a no-show the stage methods return early, since nothing was
 * loaded.
 */
#include "gameplay/encounters/GSUFOState.h"

#include "actors/characters/GSUFO.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "gameplay/encounters/EncounterSupport.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSLocalStateManager.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "states/GSMessage.h"
#include "trading/world/CareerState.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/movers/UserData.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kWarningMovie = "UFOWARN";
constexpr const char* kAttackMovie = "UFOATTACK.ARC";
constexpr const char* kBeamArchive = "UFOBeam.arc";
constexpr const char* kMissionState = "GSBananaMenMission";
constexpr int32_t kMissionGameMode = 2;
constexpr int32_t kDrivingType = 2;

// The trailer, else the truck: where the stolen crate starts.
Mover* CargoCarrier() {
    if (Mover* trailer = encounter::PlayerTrailer()) return trailer;
    return g_PlayerMover;
}

} // namespace

GSUFOState::GSUFOState(const LocalStateParams& params) : GSLocalState(params) {
    SetName(kStateName);
    SetKind(kKind);
    // The UFO is the local manager's one mover, with sound and no physics.
    UseOneLocalMover(kRegionKind, 0, 1, 0);
}

GSUFOState::~GSUFOState() {
    // The UFO keeps the receiver's name by pointer: it must not outlive this state.
    if (GSUFO* ufo = GetUfo(); ufo != nullptr && m_Receiver[0] != '\0') ufo->SetReceiver(nullptr);
    // Stop normally gives both archives back; this covers a state destroyed without reaching it.
    if (m_BeamArchive != nullptr) ReleaseArchive(&m_BeamArchive);
    if (m_CrateArchive != nullptr) ReleaseArchive(&m_CrateArchive);
}

// Searches the world by id, while GetUfo reads the handle that Load fills from this result. A
// mover with that id but of another class comes back as null.
GSUFO* GSUFOState::FindUfo() const { return dynamic_cast<GSUFO*>(g_World.FindMoverById(kUfoId)); }

// The position is taken from the translation part of the point's matrix. On false the caller's
// vector is left as it was.
bool GSUFOState::FindActionPoint(Vec3* at) const {
    UserData* point = Land::FindFirstActionPointEx(kActionPoint, m_Params.regionId, 0, -1);
    if (point == nullptr) return false;
    const Matrix4& m = point->GetMatrix();
    *at = Vec3{m.m[12], m.m[13], m.m[14]};
    return true;
}

GSUFO* GSUFOState::GetUfo() const { return dynamic_cast<GSUFO*>(static_cast<Mover*>(m_Ufo.Get())); }

void GSUFOState::SetUfo(GSUFO* ufo) {
    m_Ufo.Set(ufo);
    BindUfo();
}

// Called when the UFO is found and again when a receiver gives its name, because either can come
// first. Whichever is second completes the link, and m_Captured keeps Capture to a single call.
void GSUFOState::BindUfo() {
    GSUFO* ufo = GetUfo();
    if (ufo == nullptr) return;
    if (m_Truck.Get() != nullptr) ufo->SetTarget(static_cast<Mover*>(m_Truck.Get()));
    if (m_Receiver[0] != '\0') {
        ufo->SetReceiver(m_Receiver);
        if (!m_Captured) {
            ufo->Capture();
            m_Captured = 1;
        }
    }
}

bool GSUFOState::BeamLockedOn(const GSUFO* ufo) {
    if (ufo == nullptr || ufo->GetDeployPhase() < 3) return false;
    const int32_t mode = ufo->GetMode();
    return mode == GSUFO::ATTACKING || mode == GSUFO::HOVERING || mode == GSUFO::LOCKED;
}

void GSUFOState::Setup() {
    GSLocalState::Setup();
    m_MissionMode = g_PlayerProfile != nullptr && g_PlayerProfile->m_GameMode == kMissionGameMode ? 1 : 0;
    // Outside the mission a draw above 0.5 means no UFO, so 0.3 brings it and 0.7 does not. In the
    // mission the test stops at the first half and the UFO always comes.
    m_NoShow = !m_MissionMode && RandNum::RandUnit() > 0.5f ? 1 : 0;
    m_Wait.Reset();
    if (m_NoShow) {
        DebugPrint("GSUFOState: no UFO this time\n");
        return;
    }
    m_Attacking = 0;
    m_UfoLoadStep = 0;
    m_IntroStep = 0;
    m_TypeScriptName = "ufo_night.mov";
    m_Movie.Load(kWarningMovie, GetGraphicsBank(), GetSoundBank(), nullptr, 0);
    m_BeamArchive = encounter::StreamInto(GetGraphicsBank(), kBeamArchive);
    if (m_BeamArchive == nullptr) DebugPrint("ERROR: GSUFOState: %s could not be streamed\n", kBeamArchive);
    LoadStolenCrateArchive(GetGraphicsBank(), &m_CrateArchive);
    // The cargo is chosen here, before the attack, and TakeStock later removes this same kind. It
    // stays null without a career.
    if (CareerState* career = encounter::Career()) m_Wanted = career->m_TrailerHold.PickMostValuableCargo(kMostTaken);
    // The bikers clear off when the UFO comes.
    Broadcast("GSBikerState", "BIKER:ENDCHASE", 0);
}

// Moves at most one step per call. Step 4 is the end, and later calls fall through to the default
// and answer 0.
int32_t GSUFOState::Load() {
    if (m_NoShow) return 0;
    if (GSLocalState::Load() == -1) return -1;
    switch (m_UfoLoadStep) {
    case 0:
        m_UfoLoadStep = 1;
        return -1;
    case 1: {
        const WaitStatus s = m_Wait.Poll(kWarningMovie, WaitStatusOf(m_Movie.IsIdle() || m_Movie.IsReady()));
        if (s == WaitStatus::Busy) return -1;
        // The dialog gets the movie only once the wait is over, and is started here so that
        // UpdateIntro merely has to run it to its end.
        m_Dialog.SetMovie(&m_Movie);
        m_Dialog.SetAlignment(1, 1);
        m_Dialog.SetPosition(320, 116, true);
        m_Dialog.SetDepth(kWarningDepth);
        m_Dialog.PlayAll();
        m_Dialog.SetMode(FlashDialog::MODE_PLAYING);
        m_UfoLoadStep = 2;
        return -1;
    }
    case 2: {
        GSUFO* ufo = FindUfo();
        Vec3 point{0.0f, 0.0f, 0.0f};
        // The point is looked up only when the UFO exists, which lets the error below tell the two
        // causes apart.
        const bool placed = ufo != nullptr && FindActionPoint(&point);
        if (!placed) {
            DebugPrint("ERROR: GSUFOState: no %s for region %d; the road goes on without the UFO\n",
                       ufo == nullptr ? "UFO (mover 701)" : "action point 701", m_Params.regionId);
            // The state asks to leave but still answers 0, so that loading ends and the road is
            // not held up.
            LeaveState();
            m_UfoLoadStep = 4;
            return 0;
        }
        m_UfoPosition = Vec3{point.x, point.y + kHeight, point.z};
        ufo->SetPosition(m_UfoPosition);
        ufo->m_RegionId = m_Params.regionId;
        ufo->Enable();
        // The truck must be set before SetUfo, because BindUfo takes the UFO's target from it.
        m_Truck.Set(g_PlayerMover);
        SetUfo(ufo);
        GSGameState* game = GetGame();
        if (game == nullptr || !game->GetLocalStates().IsRunning(kDrivingType)) ufo->m_UfoMode = GSUFO::IDLE;
        m_UfoLoadStep = 3;
        return -1;
    }
    case 3: {
        // An archive that could not be streamed is null and counts as arrived, so a missing file
        // does not block the load.
        const bool crate = m_CrateArchive == nullptr || ArchiveWaitStatus(m_CrateArchive) != WaitStatus::Busy;
        const bool beam = m_BeamArchive == nullptr || ArchiveWaitStatus(m_BeamArchive) != WaitStatus::Busy;
        if (m_Wait.Poll("the UFO's beam and crate archives", WaitStatusOf(crate && beam)) == WaitStatus::Busy) return -1;
        m_UfoLoadStep = 4;
        return 0;
    }
    default: return 0;
    }
}

void GSUFOState::Start() {
    if (m_NoShow || !GSHud::IsBuilt()) return;
    GSUFO* ufo = GetUfo();
    if (ufo == nullptr) return;
    // The UFO's map icon comes from the beam archive's images.
    Archive* previous = g_Hud.GetSecondIconArchive();
    const bool beam = m_BeamArchive != nullptr && m_BeamArchive->IsLoaded();
    // The beam archive is put in only for the AddMapIcon call, and the HUD's own one is restored
    // straight after. If the beam archive is not loaded, the previous one is simply set again.
    g_Hud.SetSecondIconArchive(beam ? m_BeamArchive : previous);
    m_MapIconAdded = g_Hud.AddMapIcon(ufo, kMapIconKind, true) != nullptr ? 1 : 0;
    g_Hud.SetSecondIconArchive(previous);
}

int32_t GSUFOState::UpdateIntro() {
    if (m_NoShow) return 0;
    switch (m_IntroStep) {
    case 0:
        // Poll is handed a plain Busy; once it answers anything else the intro goes on, even if
        // the movie has not finished. The same pattern ends the other waits below.
        if (!m_Dialog.IsFinished() && m_Dialog.GetMovie() != nullptr &&
            m_Wait.Poll("the UFO's warning to play", WaitStatus::Busy) == WaitStatus::Busy) {
            if (GSHud::IsBuilt()) g_Hud.GetFlashPriority().UpdatePriority(kWarningPriority, &m_Dialog);
            m_Dialog.Update();
            return -1;
        }
        m_Wait.Reset();
        // The dialog lets go of the movie before the next step starts to unload it.
        m_Dialog.Detach();
        m_IntroStep = 1;
        return -1;
    case 1:
        if (!m_Movie.Unload() && m_Wait.Poll(kWarningMovie, WaitStatus::Busy) == WaitStatus::Busy) return -1;
        m_Wait.Reset();
        m_IntroStep = 2;
        return 0;
    default: return 0;
    }
}

// The attack HUD starts loading only after the warning is done, and UpdatePlay holds the attack
// back until it is ready.
void GSUFOState::OnIntroDone() {
    if (m_NoShow) return;
    m_AttackHud.Load(kAttackMovie, GetGraphicsBank());
    if (m_Wanted != nullptr) {
        m_Icon.Start(false, m_Wanted->m_Index, GetGraphicsBank());
        m_IconStarted = 1;
    }
}

// Driving out of the region counts as a win, and a UFO that reaches HOVERING as a loss. A no-show
// in its region just goes on; its win on the way out pays nothing, because OnWon returns early.
int32_t GSUFOState::UpdatePlay() {
    const bool inRegion = InRegion();
    // A no-show ends with its region, so that the next entry draws again.
    if (m_NoShow || !inRegion) return inRegion ? GOING_ON : WON_RESULT;
    GSUFO* ufo = GetUfo();
    // The order of the tests matters: the dice are rolled on each update only once the HUD is
    // ready, and no more after the attack has begun.
    if (ufo != nullptr && !m_Attacking && m_AttackHud.IsReady() && AttackRoll(RandNum::Rand(100))) {
        ufo->StartAttack();
        m_Attacking = 1;
        m_AttackHud.SetWanted(GSUfoAttackHud::INTRO);
    }
    if (BeamLockedOn(ufo)) {
        // The mission is told once, though the beam can stay locked on for many updates.
        if (!m_LockSent) {
            m_LockSent = 1;
            Broadcast(kMissionState, "LOCK", 0);
        }
        m_AttackHud.SetWanted(GSUfoAttackHud::ATTACK);
    }
    m_AttackHud.SetFraction(ufo != nullptr ? ufo->GetModeProgress() : 0.0f);
    m_AttackHud.Update();
    return ufo != nullptr && ufo->GetMode() == GSUFO::HOVERING ? LOST_RESULT : GOING_ON;
}

void GSUFOState::CloseAttackHud() {
    // A HUD that was never opened gets no closing clip.
    if (m_AttackHud.GetWanted() != GSUfoAttackHud::NONE) m_AttackHud.SetWanted(GSUfoAttackHud::OUTRO);
}

void GSUFOState::OnWon() {
    if (m_NoShow) return;
    encounter::PayBonus(encounter::JurorValue(&Juror::m_ufo_Bonus), kTallyLine);
    // With nothing wanted, a "TAKESTOCK" that arrives after the win removes no cargo.
    m_Wanted = nullptr;
    if (GSUFO* ufo = GetUfo()) ufo->StartRunAway(true);
    CloseAttackHud();
}

void GSUFOState::OnLost() {
    if (m_NoShow) return;
    CloseAttackHud();
}

// Keeps the crate and the HUD moving until the UFO has turned away or is gone; a null UFO counts
// as gone.
int32_t GSUFOState::UpdateLost() {
    if (m_NoShow) return 0;
    FlyCrate();
    m_AttackHud.Update();
    GSUFO* ufo = GetUfo();
    const bool away = ufo == nullptr || ufo->GetMode() == GSUFO::RUNNING_AWAY || ufo->GetMode() == GSUFO::GONE;
    if (!away && m_Wait.Poll("the UFO to fly off", WaitStatus::Busy) == WaitStatus::Busy) return -1;
    m_Wait.Reset();
    return 0;
}

// UpdateOutro calls this when the UFO is gone and Stop calls it again as a last chance, so the
// flag makes the second call do nothing.
void GSUFOState::RemoveMapIcon() {
    if (m_MapIconRemoved) return;
    m_MapIconRemoved = 1;
    if (GSUFO* ufo = GetUfo(); ufo != nullptr && m_MapIconAdded && GSHud::IsBuilt()) g_Hud.RemoveMapIcons(ufo);
}

int32_t GSUFOState::UpdateOutro() {
    if (m_NoShow) return 0;
    FlyCrate();
    // The loss flash of the cargo shows only when some was taken.
    if (m_StockTaken && m_IconStarted) m_Icon.Update();
    m_AttackHud.SetFraction(0.0f);
    m_AttackHud.Update();
    if (GSUFO* ufo = GetUfo(); ufo == nullptr || ufo->GetMode() == GSUFO::GONE) RemoveMapIcon();
    // The HUD's clips play only while it shows; hidden, there is nothing to wait for.
    const bool shown = GSHud::IsBuilt() && GSHud::IsShowing();
    // A clip that is hidden, has no loss to show or was never started counts as finished, or the
    // outro would wait for something that does not play.
    const bool iconDone = !shown || !m_StockTaken || !m_IconStarted || m_Icon.IsFinished();
    const bool hudClosed = !shown || m_AttackHud.IsClosed();
    if (!(hudClosed && iconDone && !m_CrateFlying) &&
        m_Wait.Poll("the UFO's HUD to close", WaitStatus::Busy) == WaitStatus::Busy) {
        return -1;
    }
    m_Wait.Reset();
    return 0;
}

void GSUFOState::TakeStock() {
    if (m_StockTaken) return;
    // Set before the checks, so even an empty trailer uses up the one theft of this encounter.
    m_StockTaken = 1;
    CareerState* career = encounter::Career();
    if (m_Wanted == nullptr || career == nullptr) {
        DebugPrint("GSUFOState: nothing in the trailer for the UFO to take\n");
        return;
    }
    CargoHold& hold = career->m_TrailerHold;
    const int32_t taken = hold.RemoveUnits(m_Wanted, UnitsTaken(hold.GetUnits(m_Wanted)));
    // The crate flies only when the hold really gave something up.
    if (taken > 0) LaunchCrate();
}

void GSUFOState::LaunchCrate() {
    if (m_CrateLaunched) return;
    m_CrateLaunched = 1;
    m_Crate = m_CrateArchive != nullptr && m_CrateArchive->IsLoaded()
                  ? static_cast<T_INSTANCE*>(m_CrateArchive->GetInstance("crate", false))
                  : nullptr;
    // Without a crate model the flight still runs, unseen: m_CrateFlying is raised all the same
    // and UpdateOutro waits for it to end.
    if (m_Crate == nullptr) DebugPrint("GSUFOState: no crate to lift; the cargo goes unseen\n");
    m_CrateProgress = 0.0f;
    for (int i = 0; i < 3; ++i) {
        m_CrateAngles[i] = 0.0f;
        m_CrateSpin[i] = RandNum::RandFloatRange(-kCrateSpin, kCrateSpin);
    }
    if (Mover* carrier = CargoCarrier()) m_CratePosition = carrier->GetPosition();
    m_CrateFlying = 1;
}

// Called from the lost and outro stages only, so a crate launched during play starts to move once
// play has ended.
void GSUFOState::FlyCrate() {
    if (!m_CrateFlying) return;
    // The crate rises into the beam wherever the saucer now is.
    if (GSUFO* ufo = GetUfo()) m_UfoPosition = ufo->GetPosition();
    Mover* carrier = CargoCarrier();
    const Vec3 from = carrier != nullptr ? carrier->GetPosition() : m_CratePosition;
    // The start is read from the carrier on each call, so the path follows a moving truck at one
    // end and the UFO at the other. The point is computed before the progress is raised, so the
    // first call gives the position for 0.
    m_CratePosition = CratePoint(from, m_UfoPosition, m_CrateProgress);
    const float dt = g_StepTime;
    m_CrateProgress += kCrateRate * dt;
    for (int i = 0; i < 3; ++i) m_CrateAngles[i] += m_CrateSpin[i] * dt;
    // Ending the flight also hides the crate, since Draw tests the same flag.
    if (m_CrateProgress >= 1.0f) m_CrateFlying = 0;
}

void GSUFOState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    const char* text = message->text;
    if (std::strcmp(text, "TAKESTOCK") == 0) {
        if (!m_NoShow) TakeStock();
    } else if (std::strcmp(text, "SETUFORECIEVER") == 0) {
        if (message->sender == nullptr) return;
        // The name is copied into this state because the UFO keeps a pointer to it, and the sender
        // may go away first. A longer name is cut to fit the buffer.
        std::snprintf(m_Receiver, sizeof m_Receiver, "%s", message->sender->GetName());
        BindUfo();
        // The answer goes out after BindUfo, so if the UFO has been found it already knows its
        // receiver by then.
        Broadcast(m_Receiver, "UFOPOINTER", 0);
    } else if (std::strcmp(text, "RESTARTMISSION") == 0) {
        LeaveState();
        if (GSUFO* ufo = GetUfo()) {
            ufo->SetPosition(Vec3{0.0f, 0.0f, 0.0f});
            ufo->StartRunAway(true);
        }
    } else {
        GSLocalState::OnMessage(message);
    }
}

void GSUFOState::Draw() {
    if (m_NoShow) return;
    const bool hud = GSHud::IsShowing();
    if (GetStage() == INTRO) {
        if (hud) m_Dialog.Draw();
    } else if (hud) {
        if (m_StockTaken && m_IconStarted) m_Icon.Draw();
        m_AttackHud.Draw();
    }
    // The crate belongs to the scene rather than the HUD, so it is drawn even while the HUD is
    // hidden.
    if (m_CrateFlying && m_Crate != nullptr) {
        Matrix4 rx, ry, rz, rxy, placed;
        Matrix4AxisRotations(m_CrateAngles[0], m_CrateAngles[1], m_CrateAngles[2], &rx, &ry, &rz);
        g_MatrixMultiply(rx.m, ry.m, rxy.m);
        g_MatrixMultiply(rxy.m, rz.m, placed.m);
        // The position is written in after the rotations are multiplied, so the spin turns the
        // crate without moving it.
        placed.m[12] = m_CratePosition.x;
        placed.m[13] = m_CratePosition.y;
        placed.m[14] = m_CratePosition.z;
        m_Crate->SetMatrix(placed.m);
        m_Crate->Draw();
    }
}

// Users go before what they use: the map icon before the beam archive that holds its image, the
// dialog's hold before the movie, and the crate pointer before the crate archive. The receiver is
// cleared as well, as the UFO would otherwise keep a pointer into this state.
void GSUFOState::Stop() {
    if (m_NoShow) return;
    GSLocalState::Stop();
    RemoveMapIcon();
    if (m_BeamArchive != nullptr) {
        if (GSHud::IsBuilt() && g_Hud.GetSecondIconArchive() == m_BeamArchive) g_Hud.SetSecondIconArchive(nullptr);
        ReleaseArchive(&m_BeamArchive);
    }
    m_Dialog.Detach();
    m_Movie.Unload();
    m_CrateFlying = 0;
    m_Crate = nullptr;
    if (m_CrateArchive != nullptr) ReleaseArchive(&m_CrateArchive);
    if (GSUFO* ufo = GetUfo(); ufo != nullptr && m_Receiver[0] != '\0') ufo->SetReceiver(nullptr);
    m_UfoUnloadStep = 0;
    m_Wait.Reset();
}

int32_t GSUFOState::Unload() {
    if (m_NoShow) return 0;
    switch (m_UfoUnloadStep) {
    case 0: {
        // Each is polled on every call, whatever the others answer.
        bool gone = m_Movie.Unload();
        gone = m_AttackHud.Unload() && gone;
        if (m_IconStarted) gone = m_Icon.Unload() && gone;
        // Releasing the beam archive in Stop is not enough: this waits until it has left the
        // archive list.
        gone = gone && !IsArchiveListed(kBeamArchive);
        if (!gone && m_Wait.Poll("the UFO's movies and beam archive to go", WaitStatus::Busy) == WaitStatus::Busy) {
            return -1;
        }
        // The handle is dropped before the base class unloads on the following calls, so GetUfo
        // answers null from here on, in the destructor too.
        m_Ufo.Set(nullptr);
        m_UfoUnloadStep = 1;
        return -1;
    }
    default: return GSLocalState::Unload();
    }
}

void GSUFOState::Cleanup() {
    if (!m_NoShow) GSLocalState::Cleanup();
}
