/*
 * Runs the biker chase as a stepped game state. Setup asks for the bikes, riders, widget and crate
 * archive, Load gathers them over many calls, and IsChaseReady ties the bikes to this state and
 * lets them spawn. In UpdatePlay a timed roll turns FOLLOWING into ATTACKING; StartAttack makes it
 * ABOARD, where the grab meter fills and ends in StealCargo; EndAttack and ResetChase lead back to
 * FOLLOWING. StepHook counts the collisions that raise the roll's odds. Stop must run before
 * Unload, because it takes the widget off the HUD and resets Unload's step.
 */
#include "gameplay/encounters/GSBikerState.h"
#include "gameplay/world/GSTransporter.h"

#include "actors/characters/GSBikerCharacter.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "gameplay/encounters/EncounterSupport.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSCollectableManager.h"
#include "gameplay/world/GSCratePickup.h"
#include "scene/Material.h"
#include "shell/GameClock.h"
#include "states/GSMessage.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/WorldRecords.h"
#include "world/Events.h"
#include "world/World.h"

#include <algorithm>
#include <cstring>

// Holds the state constructed last. It does not own it, and it is null when no chase exists.
GSBikerState* g_CurrentBikerState = nullptr;

namespace {

constexpr int32_t kRiderLoadingType = 9;
constexpr int32_t kRiderLoadingMode = 17;
constexpr int32_t kRiderAnimationBudget = 319488;
constexpr const char* kRidingAnimation = "biker_riding.csa";
constexpr const char* kRidingAnimationArchive = "Biker_Anim_Arc";
constexpr int32_t kUfoKind = 13;
constexpr int32_t kAttackCameraMode = 6;
constexpr int32_t kCrateInstances = 2;
// The longest a step waits for the widget's movie or the riders: then it goes on.
constexpr int32_t kBikerWaitSteps = 1800;

// May be null, so the callers test it before changing a mode.
GSCamera* GSGameCamera() { return GSCamera::s_Instance; }

} // namespace

GSBikerState::GSBikerState() : GSRoamingState(1, -1) {
    SetName(kStateName);
    SetKind(kKind);
    SetControlInhibitor(false);
    SetDrawInhibitor(false);
    m_FallWatch.Arm(kStateName, 5.0f, 10.0f);
    // A newer chase simply takes the pointer over, which is why the destructor checks that it
    // still points to itself before clearing it.
    g_CurrentBikerState = this;
}

// Bikes and riders can outlive the chase and hold plain pointers back to it, so those are cut
// here. A bike or rider that already points to another owner is left alone.
GSBikerState::~GSBikerState() {
    for (int32_t i = 0; i < m_BikeCount; ++i) {
        if (GSBiker* bike = Bike(i); bike != nullptr && bike->gangState == this) bike->gangState = nullptr;
    }
    for (int32_t i = 0; i < m_RiderCount; ++i) {
        if (GSBikerCharacter* rider = Rider(i); rider != nullptr && rider->GetOwner() == this) rider->SetOwner(nullptr);
    }
    // Stop releases the archive too; this covers a state destroyed while it still holds one.
    if (m_CrateArchive != nullptr) ReleaseArchive(&m_CrateArchive);
    if (g_CurrentBikerState == this) g_CurrentBikerState = nullptr;
}

bool GSBikerState::IsWidgetActive() {
    return g_CurrentBikerState != nullptr && g_CurrentBikerState->m_WidgetShown &&
           g_CurrentBikerState->m_Widget.GetClipState() != GSBikerChaseHud::OFF;
}

const char* GSBikerState::GetWarningMovieName() { return BuildResourceName("Biker_warn", 1); }

GSBikerCharacter* GSBikerState::Rider(int32_t n) const {
    // Null for an index out of range, for a rider who has left the world and for an object of
    // another type, so callers check each result.
    return n >= 0 && n < m_RiderCount ? dynamic_cast<GSBikerCharacter*>(m_Riders[n].Get()) : nullptr;
}

GSTimedCratePickup* GSBikerState::GetCratePickup() const { return dynamic_cast<GSTimedCratePickup*>(m_Crate.Get()); }

void GSBikerState::AddBike(GSBiker* bike) {
    // A failed cast in Load arrives here as null and takes no slot, so the filled slots stay
    // contiguous from 0.
    if (bike == nullptr || m_BikeCount >= kMaxBikes) return;
    m_Bikes[m_BikeCount++].Set(bike);
}

void GSBikerState::AddRider(GSBikerCharacter* rider) {
    if (rider == nullptr || m_RiderCount >= kMaxBikes) return;
    // Makes this state the one the rider calls back; the destructor undoes it.
    rider->SetOwner(this);
    m_Riders[m_RiderCount++].Set(rider);
}

void GSBikerState::Setup() {
    m_Types[0] = {"MotorBike1.veh", 3};
    m_Types[1] = {};
    GSRoamingState::Setup();
    // Starts the 5 s wait before the first attack roll at setup, so time spent loading counts
    // toward it.
    m_LastCheck = g_GameTimeSeconds;
    m_Widget.Load(BuildResourceName("Bikers", 1), m_Slots.graphicsBank, m_Slots.soundBank);
    if (GSGameState* game = GetGame()) {
        CharacterRequest request;
        request.characters[0] = kRiderCharacter;
        request.counts[0] = 3;
        request.characterCount = 1;
        request.firstMini = 0;
        request.animationBudgets[0] = kRiderAnimationBudget;
        // The request travels as a local message. Load later looks for a running local state under
        // the same type number to learn whether the riders are in.
        GSLocalMessage m;
        m.type = kRiderLoadingType;
        m.mode = kRiderLoadingMode;
        request.ToPayload(m.payload);
        game->PostLocalMessage(m);
    }
    LoadStolenCrateArchive(m_Slots.graphicsBank, &m_CrateArchive);
    m_Leaving = m_LeaveAllowed = 0;
    m_BikerLoadStep = 0;
    m_Waited = 0;
}

// Returns -1 while there is more to do and 0 when done, taking at most one step per call. m_Waited
// is shared by the waits below and goes back to 0 between steps.
int32_t GSBikerState::Load() {
    if (GSRoamingState::Load() == -1) return -1;
    // Goes on once the widget is ready, once its movie is idle (nothing more will come), or after
    // 1800 counted calls. The counter comes last in the test, so it moves only while the widget is
    // really being waited for.
    if (!m_Widget.IsReady() && !m_Widget.Movie().IsIdle() && ++m_Waited <= kBikerWaitSteps) return -1;
    GSGameState* game = GetGame();
    auto* loading = game ? dynamic_cast<GSCharacterLoadingState*>(game->GetLocalStates().GetRunning(kRiderLoadingType))
                         : nullptr;
    switch (m_BikerLoadStep) {
    case 0:
        // The world search hands out one mover at a time. It ends at the last match or once three
        // bikes are held, whichever comes first.
        for (Mover* m = g_World.FindMoverById(kBikeId); m != nullptr && m_BikeCount < kMaxBikes;
             m = g_World.FindNextMoverById(kBikeId)) {
            AddBike(dynamic_cast<GSBiker*>(m));
        }
        m_Waited = 0;
        m_BikerLoadStep = 1;
        return -1;
    case 1:
        // The riders come with the character loading; without it (or after the bound) the
        // chase rides without riders.
        if (loading != nullptr && !loading->IsLoaded() && ++m_Waited <= kBikerWaitSteps) return -1;
        // Reached both without a loading state and after the wait ran out. The chase still works
        // with no riders: SpawnBiker then finds none free and returns false.
        if (loading == nullptr || !loading->IsLoaded()) {
            DebugPrint("ERROR: GSBikerState: the riders did not load; the bikes ride alone\n");
        }
        m_BikerLoadStep = 2;
        return -1;
    case 2: m_BikerLoadStep = 3; return -1;
    case 3:
        for (Mover* m = g_World.FindMoverById(kRiderId); m != nullptr && m_RiderCount < kMaxBikes;
             m = g_World.FindNextMoverById(kRiderId)) {
            AddRider(dynamic_cast<GSBikerCharacter*>(m));
        }
        // The first rider's riding script; the swap disables him until his manager has
        // re-read it, which the next step waits for.
        m_SwapAsked = 0;
        if (GSBikerCharacter* first = Rider(0)) {
            if (first->SetAnimation(kRidingAnimation, kRidingAnimationArchive, nullptr, nullptr, true)) {
                m_SwapAsked = 1;
            } else {
                DebugPrint("ERROR: GSBikerState: %s from %s was refused; the rider keeps his own\n", kRidingAnimation,
                           kRidingAnimationArchive);
            }
        }
        m_Waited = 0;
        m_BikerLoadStep = 4;
        return -1;
    case 4:
        // Only the swapped rider is waited for: the others were made disabled by their
        // manager and stay so until a bike takes them (SpawnBiker), so waiting for them
        // would hold the chase for the whole bound.
        if (GSBikerCharacter* first = Rider(0);
            m_SwapAsked && first != nullptr && !first->IsEnabled() && ++m_Waited <= kBikerWaitSteps) {
            return -1;
        }
        m_BikerLoadStep = 5;
        return -1;
    default: return 0;
    }
}

void GSBikerState::Start() {
    if (m_CrateArchive != nullptr) {
        if (GSCollectableManager* c = encounter::Collectables()) {
            // Remembers whether the manager accepted the archive, so that Stop unregisters just
            // what was registered.
            m_CrateRegistered = c->RegisterArchive(m_CrateArchive, kCrateInstances, nullptr) ? 1 : 0;
        }
    }
}

// Polled until it returns true. The first call only clears the wait counter that Load left behind;
// the later ones wait for the widget and then start the chase, and after that the answer stays
// true.
bool GSBikerState::IsChaseReady() {
    switch (m_ReadyStep) {
    case 0:
        m_Waited = 0;
        m_ReadyStep = 1;
        return false;
    case 1: {
        if (!m_Widget.IsReady() && !m_Widget.Movie().IsIdle() && ++m_Waited <= kBikerWaitSteps) return false;
        GSGameState* game = GetGame();
        for (int32_t i = 0; i < m_BikeCount; ++i) {
            GSBiker* bike = Bike(i);
            if (bike == nullptr) continue;
            // From here the bike can call back into the chase. Unload and the destructor clear the
            // pointer again.
            bike->gangState = this;
            if (game != nullptr) game->TrackVehicle(bike);
        }
        SetBikesSpawnable(true);
        m_Phase = FOLLOWING;
        if (m_Widget.IsReady()) {
            if (GSHud::IsBuilt()) g_Hud.SetHudDialog(&m_Widget);
            // Set even without a HUD. UpdatePlay checks for the HUD separately, so the meter does
            // not wait for a display that is not there.
            m_WidgetShown = 1;
        } else {
            DebugPrint("ERROR: GSBikerState: the bikers' widget did not load; the chase goes on without it\n");
        }
        m_ReadyStep = 2;
        return true;
    }
    default: return true;
    }
}

void GSBikerState::SetBikesSpawnable(bool on) {
    for (int32_t i = 0; i < m_BikeCount; ++i) {
        if (GSBiker* bike = Bike(i)) bike->SetSpawnable(on ? 1 : 0);
    }
}

// --- The bikes and riders. ---

bool GSBikerState::SpawnBiker(GSBiker* bike) {
    for (int32_t i = 0; i < m_RiderCount; ++i) {
        GSBikerCharacter* rider = Rider(i);
        // m_InUse marks a rider as taken until DismountRiders frees him, so two bikes cannot get
        // the same one.
        if (rider == nullptr || rider->m_InUse) continue;
        rider->Enable();
        rider->m_InUse = 1;
        rider->m_OnOwnVehicle = 1;
        rider->SetRiddenVehicle(bike);
        DebugPrint("SPAWN BIKER\n");
        return true;
    }
    DebugPrint("FAILED : SPAWN BIKER\n");
    return false;
}

bool GSBikerState::TakeBike(GSBiker* bike) { return SpawnBiker(bike); }

bool GSBikerState::ReleaseBike(GSBiker* bike) {
    // Succeeds even when nobody sat on the bike. A rider who has moved on to the trailer no longer
    // has this bike as his vehicle and is not touched.
    DismountRiders(bike);
    return true;
}

void GSBikerState::DismountRiders(GSBiker* bike) {
    for (int32_t i = 0; i < m_RiderCount; ++i) {
        GSBikerCharacter* rider = Rider(i);
        // The bike must not be null: a null would match the riders who have no vehicle and disable
        // them.
        if (rider == nullptr || rider->GetRiddenVehicle() != bike) continue;
        rider->SetRiddenVehicle(nullptr);
        rider->m_InUse = 0;
        rider->Disable();
    }
}

bool GSBikerState::AnyRiderActive() const {
    for (int32_t i = 0; i < m_RiderCount; ++i) {
        if (GSBikerCharacter* rider = Rider(i); rider != nullptr && rider->GetPose() != GSHijacker::POSE_IDLE) return true;
    }
    return false;
}

GSBikerCharacter* GSBikerState::RiderOnTrailer() const {
    Mover* trailer = GSGameState::GetPlayerTrailer();
    for (int32_t i = 0; i < m_RiderCount; ++i) {
        GSBikerCharacter* rider = Rider(i);
        if (rider == nullptr) continue;
        // The vehicle he rides decides when there is a trailer. Without one there is nothing to
        // compare with, so the riding pose stands in for it.
        if (trailer != nullptr ? rider->GetRiddenVehicle() == trailer : rider->GetPose() == GSHijacker::POSE_RIDE) {
            return rider;
        }
    }
    return nullptr;
}

void GSBikerState::StartAttack() {
    encounter::PlayAudioTip("BikerAttack");
    m_Attacking = 1;
    // The truck's swings count from the boarding on: hard swerves shake the rider off.
    SetFallWatch(true);
    // From this phase on UpdatePlay fills the grab meter and the 60 s attack limit no longer
    // applies.
    m_Phase = ABOARD;
    m_Widget.Intro();
    if (GSCamera* camera = GSGameCamera()) {
        // The old mode is read before the change; otherwise the attack camera itself would be
        // saved and restored later.
        m_SavedCameraMode = camera->GetGSMode();
        camera->ChangeMode(kAttackCameraMode);
        m_CameraSaved = 1;
    }
}

// Undoes everything StartAttack set up and empties the meter. m_CrateStolen is kept on purpose:
// once cargo is lost, UpdatePlay starts no further attack.
void GSBikerState::ResetChase() {
    m_Attacking = 0;
    m_GrabPaused = 0;
    m_Phase = FOLLOWING;
    m_AttackStart = 0.0f;
    m_LastCheck = g_GameTimeSeconds;
    m_HitCount = 0;
    m_Grab = 0.0f;
    m_GrabTarget = 0.0f;
    m_Widget.Outro();
    SetFallWatch(false);
    m_FallWatch.Restart();
    // A transporter's ride holds the camera: the saved mode comes back only without one.
    if (m_CameraSaved && !GSTransporter::IsBusy()) {
        if (GSCamera* camera = GSGameCamera()) camera->ChangeMode(m_SavedCameraMode);
        // While a transporter is busy the flag stays set, and Stop can still give the saved mode
        // back.
        m_CameraSaved = 0;
    }
}

bool GSBikerState::ShouldAttack() {
    GSGameState* game = GetGame();
    if (game != nullptr) {
        GSStagedState* local = game->GetLocalStates().GetStaged(7);
        // No attack starts while this other encounter holds the staged slot. The check clock is
        // not touched, so a roll may follow as soon as it ends.
        if (local != nullptr && local->GetKind() == kUfoKind) return false;
    }
    if (m_Leaving) return false;
    if (g_GameTimeSeconds - m_LastCheck < kCheckSeconds) return false;
    // Moves on for a failed roll too, so the rolls stay at least 5 s apart.
    m_LastCheck = g_GameTimeSeconds;
    // With no hits only a draw of 0 attacks, 1 chance in 10. With 4 hits the draws 0 to 4 do, 5 in
    // 10, and from 9 hits on it is certain.
    return AttackRoll(m_HitCount, RandNum::RandRange(0, 9));
}

void GSBikerState::SetFallWatch(bool on) {
    m_FallWatch.active = on ? 1 : 0;
    // Old swings must not count toward a new boarding, nor linger after the watch is turned off.
    m_FallWatch.ClearHistory();
}

// Lighter than ResetChase: it returns to following and clears the hits, but leaves the meter, the
// widget, the fall watch and the camera as they are.
void GSBikerState::EndAttack() {
    m_Phase = FOLLOWING;
    m_AttackStart = 0.0f;
    m_LastCheck = g_GameTimeSeconds;
    m_HitCount = 0;
}

void GSBikerState::StealCargo() {
    CareerState* career = encounter::Career();
    if (career == nullptr) return;
    const int32_t used = career->m_TrailerHold.GetUsedSpace();
    // An empty trailer has nothing to lose, and fewer than 4 units would give the old
    // draw a range of 0 or below: the amount is at least 1 and at most what is aboard.
    const int32_t amount = encounter::StolenSpace(used);
    if (amount <= 0) return;
    career->m_TrailerHold.RemoveSpace(amount);
    // Set as soon as cargo is gone, before the crate is tried. The loss therefore counts even when
    // no crate can be thrown.
    m_CrateStolen = 1;
    // One crate at a time: while the last one still exists the cargo is taken without throwing
    // another.
    if (GetCratePickup() != nullptr) return;
    GSBikerCharacter* rider = RiderOnTrailer();
    if (rider == nullptr) {
        DebugPrint("ERROR, biker not found!\n");
        return;
    }
    Mover* trailer = GSGameState::GetPlayerTrailer();
    // The crate keeps four fifths of the trailer's speed and so drops behind it: at 20 the crate
    // flies at 16 and falls back by 4 each second.
    const Vec3 velocity = trailer != nullptr ? trailer->m_LinearVelocity * 0.8f : Vec3{0.0f, 0.0f, 0.0f};
    // Thrown from 1.0 over his left foot (his own place when his figure has no foot).
    Vec3 hand = rider->GetPosition();
    rider->GetLeftFootPosition(&hand);
    hand.y += 1.0f;
    if (GSTimedCratePickup* crate = encounter::ThrowStolenCrate(m_SmallManager, m_CrateArchive, hand, velocity)) {
        m_Crate.Set(crate);
        encounter::PlayAudioTip("BikerGrabload");
    }
}

void GSBikerState::UpdateGrab(float dt) {
    if (m_GrabPaused) return;
    // At 20 a second the meter needs 5 s from 0 to 100. The min keeps a long step from
    // overshooting the target.
    if (m_Grab < m_GrabTarget) m_Grab = std::min(m_GrabTarget, m_Grab + kGrabRate * dt);
}

// --- Play. ---

int32_t GSBikerState::UpdatePlay() {
    // The chase logic runs just in this step of the inherited play sequence, while the base class
    // is updated on every call.
    if (m_PlayStep == 4) {
        m_Widget.Update(m_Grab);
        m_FallWatch.Update();
        switch (m_Phase) {
        case FOLLOWING:
            // The stolen flag is tested first, so after a loss ShouldAttack is not called and
            // makes no more rolls.
            if (!m_CrateStolen && ShouldAttack()) {
                m_Phase = ATTACKING;
                m_AttackStart = g_GameTimeSeconds;
            } else {
                for (int32_t i = 0; i < m_BikeCount; ++i) {
                    GSBiker* bike = Bike(i);
                    if (bike != nullptr && bike->IsEnabled() && bike->m_ControlMode != 11) bike->EndChase();
                }
                if (!m_Leaving) SetBikesSpawnable(true);
            }
            break;
        case ATTACKING: {
            int32_t index = 0;
            for (int32_t i = 0; i < m_BikeCount; ++i) {
                // The index counts enabled bikes, not slots: if slots 0 and 2 are enabled they get
                // 0 and 1, with no gap.
                if (GSBiker* bike = Bike(i); bike != nullptr && bike->IsEnabled()) bike->StartChase(index++);
            }
            // If no rider has boarded within 60 s the gang falls back to following and the wait
            // for a roll starts again.
            if (g_GameTimeSeconds - m_AttackStart >= kAttackSeconds) EndAttack();
            break;
        }
        case ABOARD: {
            // The player has chosen a camera himself, so the saved mode is dropped and neither
            // ResetChase nor Stop will force it back.
            if (MenuInput::ButtonPressed(GSCamera::CAMERA_BUTTON, false)) m_CameraSaved = 0;
            const int32_t clip = m_Widget.GetClipState();
            // Without a HUD (or a widget) nothing shows the meter: it runs all the same.
            if (clip == GSBikerChaseHud::SHOWN || clip == GSBikerChaseHud::LOSS || !m_WidgetShown || !GSHud::IsBuilt()) {
                m_GrabTarget = 100.0f;
                UpdateGrab(g_StepTime);
                // The small tolerance lets a meter that rounding left just under 100 count as
                // full.
                if (m_Grab >= 100.0f - 0.01f) {
                    StealCargo();
                    m_Widget.Loss();
                    // Starting over from 0 means a rider who stays aboard robs the trailer again
                    // after another full meter.
                    m_Grab = 0.0f;
                }
            }
            break;
        }
        default: break;
        }
    }
    return GSRoamingState::UpdatePlay();
}

void GSBikerState::StepHook() {
    Mover* truck = g_PlayerMover;
    Mover* trailer = GSGameState::GetPlayerTrailer();
    for (int32_t i = 0; i < m_BikeCount; ++i) {
        GSBiker* bike = Bike(i);
        if (bike == nullptr) continue;
        // Truck and trailer are searched separately, and either may be missing. Every collision
        // event found adds one hit, so a single crash that touches both counts twice.
        for (Mover* mine : {truck, trailer}) {
            if (mine == nullptr) continue;
            Events::ResetSearch();
            MoverCollisionEvent filter = MoverCollisionEvent::InitFilter(mine, bike);
            while (Events::FindNextMoverCollision(filter) != nullptr) ++m_HitCount;
        }
        // The search keeps its place between calls, so it has to be rewound before looking for
        // another kind of event.
        Events::ResetSearch();
        const MoverDestroyedEvent destroyed(bike);
        while (Events::FindNextMoverDestroyed(destroyed) != nullptr) {
            // Paid once for each destruction event, with the default of 100 when there is no
            // juror.
            encounter::PayBonus(encounter::JurorValue(&Juror::m_BikerDisabled_Bonus), kTallyDisabled);
        }
    }
}

// Compares the message text, which must not be null, and passes the message on to the base class
// whether or not it matched.
void GSBikerState::OnMessage(States::GSMessage* message) {
    const char* text = message->text;
    GSBikerCharacter* aboard = RiderOnTrailer();
    if (std::strcmp(text, "FALL:RIGHT") == 0 || std::strcmp(text, "FALL:LEFT") == 0) {
        // Right is 0 and left is 1, here and for the stumbles. Without a rider aboard the message
        // has no effect on the riders.
        if (aboard != nullptr) aboard->SetBehaviour(std::strcmp(text, "FALL:RIGHT") == 0 ? 0 : 1);
    } else if (std::strcmp(text, "STUMBLE:RIGHT") == 0 || std::strcmp(text, "STUMBLE:LEFT") == 0) {
        if (aboard != nullptr) aboard->SetStep(std::strcmp(text, "STUMBLE:RIGHT") == 0 ? 0 : 1);
    } else if (std::strcmp(text, "BIKER:FALLINGEND") == 0) {
        encounter::PlayAudioTip("BikeShake");
        encounter::PayBonus(encounter::JurorValue(&Juror::m_BikerShakeoff_Bonus), kTallyShakeoff);
    } else if (std::strcmp(text, "BIKER:SWAYINGSTART") == 0) {
        // UpdateGrab does nothing while this is set, so the meter holds its value as the rider
        // sways and resumes from there.
        m_GrabPaused = 1;
    } else if (std::strcmp(text, "BIKER:SWAYINGEND") == 0) {
        m_GrabPaused = 0;
    } else if (std::strcmp(text, "BIKER:ENDCHASE") == 0) {
        EndAttack();
    }
    GSRoamingState::OnMessage(message);
}

// Asked repeatedly while the state wants to go. It answers true once no enabled rider is in a pose
// other than idle.
bool GSBikerState::CanLeave() {
    // AllowLeave skips just this block; the riders are still checked below.
    if (!m_LeaveAllowed) {
        // Blocks new rolls in ShouldAttack and keeps UpdatePlay from making the bikes spawnable
        // again.
        m_Leaving = 1;
        m_Phase = m_Phase == NOT_READY ? NOT_READY : FOLLOWING;
        EndAttack();
        SetBikesSpawnable(false);
    }
    bool all = true;
    for (int32_t i = 0; i < m_RiderCount; ++i) {
        GSBikerCharacter* rider = Rider(i);
        if (rider == nullptr || !rider->IsEnabled()) continue;
        if (rider->GetPose() == GSHijacker::POSE_RIDE) {
            // A rider still riding gets the same behaviour as on a fall to the right. The answer
            // stays false until a later call finds him idle.
            rider->SetBehaviour(0);
            all = false;
        } else if (rider->GetPose() != GSHijacker::POSE_IDLE) {
            all = false;
        }
    }
    return all;
}

void GSBikerState::Draw() {
    GSRoamingState::Draw();
    if (m_WidgetShown && GSHud::IsShowing()) m_Widget.Draw();
}

void GSBikerState::Stop() {
    SetFallWatch(false);
    // The HUD holds a pointer to the widget, so it has to let go before Unload takes the widget
    // down.
    if (m_WidgetShown && GSHud::IsBuilt()) g_Hud.RemoveHudDialog(&m_Widget);
    m_WidgetShown = 0;
    if (m_CrateArchive != nullptr) {
        if (GSCollectableManager* c = encounter::Collectables(); c != nullptr && m_CrateRegistered) {
            // Must come before the release, or the manager would keep an archive that is already
            // gone.
            c->UnRegisterArchive(m_CrateArchive);
        }
        m_CrateRegistered = 0;
        ReleaseArchive(&m_CrateArchive);
    }
    if (m_CameraSaved) {
        if (GSCamera* camera = GSGameCamera()) camera->ChangeMode(m_SavedCameraMode);
        m_CameraSaved = 0;
    }
    m_BikerUnloadStep = 0;
    GSRoamingState::Stop();
}

int32_t GSBikerState::Unload() {
    GSGameState* game = GetGame();
    switch (m_BikerUnloadStep) {
    case 0:
        // Nothing else is torn down until the widget has unloaded, so the loops below run once.
        if (!m_Widget.Unload()) return -1;
        for (int32_t i = 0; i < m_RiderCount; ++i) {
            if (GSBikerCharacter* rider = Rider(i)) rider->Disable();
        }
        for (int32_t i = 0; i < m_BikeCount; ++i) {
            if (GSBiker* bike = Bike(i)) {
                // Cleared before the bike is disabled, so that nothing it does on the way out can
                // call back into this chase.
                bike->gangState = nullptr;
                bike->Disable();
                // The route tracker lets go of the bike before its manager deletes it.
                if (game != nullptr) game->UntrackVehicle(bike);
            }
        }
        if (game != nullptr) game->WaitLocalState(kRiderLoadingType);
        m_BikerUnloadStep = 1;
        return -1;
    case 1:
        if (GSRoamingState::Unload() == -1) return -1;
        m_BikerUnloadStep = 2;
        return -1;
    default:
        // Holds the state until the character loading has stopped running.
        if (game != nullptr && game->GetLocalStates().IsRunning(kRiderLoadingType)) return -1;
        return 0;
    }
}

void GSBikerState::Cleanup() {
    // Rewards a chase without loss. StealCargo leaves the flag at 0 when the trailer was empty, so
    // a robbery that found nothing still counts as no loss.
    if (!m_CrateStolen && g_GameWorld != nullptr) g_GameWorld->m_GalleryMap.SetConditionMet(kNoLossGallery, true);
    GSRoamingState::Cleanup();
}
