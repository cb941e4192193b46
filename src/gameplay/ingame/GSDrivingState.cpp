/*
 * Runs one drive, from the countdown to the arrival at a town. Setup resets the run and parks the
 * truck, Load brings in the clips in steps and plays the countdown that releases it, and
 * UpdatePlay then drives the bonus clock, chase, turbo, town check and support trucks. Messages
 * feed in pickups, arrivals and exits from elsewhere. OnReached settles the delivery bonus, posts
 * the next local state and leaves, after which Unload is polled until the clips are gone. The
 * profile's m_DeliveryFailed and the state's m_BonusDecided together keep the bonus from being
 * settled twice.
 */
#include "gameplay/ingame/GSDrivingState.h"

#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSVehicle.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/Text.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSLandBlockExtra.h"
#include "gameplay/world/GSTransporter.h"
#include "shell/GameClock.h"
#include "sound/Music.h"
#include "states/menu/MenuButtons.h"
#include "states/GSMessage.h"
#include "trading/world/CareerState.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/GlobalPhysics.h"
#include "world/land/Land.h"
#include "world/managers/RegionalMoverMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Compared by address in KnockVictim, so repeated contacts with one vehicle knock it once; hitting
// a different vehicle in between makes the first one eligible again.
GSVehicle* g_LastQuadDamageVictim = nullptr;

namespace {

constexpr const char* kCountdownMovie = "CountdownFlash";
constexpr const char* kGoLabel = "go";
constexpr int32_t kTownRegion = 5;
// The longest the unload waits for the delivery clip's outro: 10 s of steps.
constexpr int32_t kOutroSteps = 600;
constexpr int32_t kParkingType = 7, kParkingMode = 2;
constexpr int32_t kDrivingSummaryType = 15, kDrivingSummaryMode = 3;
// The support trucks' mover ids: one of them out means no other is sent.
constexpr uint16_t kSupportIds[] = {157, 160, 161};

States::BaseState* MakeDrivingState(const GSLocalMessage& /*message*/) { return new GSDrivingState; }

T_ARCBANK* GameBank(GSGameState::Bank bank) {
    GSGameState* game = GSGameState::GetInstance();
    return game != nullptr ? game->GetBank(bank) : nullptr;
}

PlayerProfile* DrivingProfile() { return g_PlayerProfile; }

} // namespace

GSDrivingState::GSDrivingState() : GSStagedState(1) {
    SetName(kStateName);
    m_CountdownMovie.SetCallbackTarget(&m_GoListener);
}

GSDrivingState::~GSDrivingState() {
    // The movie and the HUD hold addresses of this state's members, so both are detached before
    // the members go. The HUD removal repeats Cleanup's, which covers a state destroyed without
    // it.
    m_CountdownMovie.SetCallbackTarget(nullptr);
    if (GSHud::IsBuilt()) {
        g_Hud.RemoveHudDialog(&m_BonusClock);
        g_Hud.RemoveHudDialog(&m_TurboMeter);
        g_Hud.RemoveHudDialog(&m_Countdown);
    }
}

void GSDrivingState::Register() { GSLocalStateManager::SetMaker(kLocalType, &MakeDrivingState); }

// --- Where the state reaches the game. ---

void GSDrivingState::PostLocal(const GSLocalMessage& message) {
    if (GSGameState* game = GSGameState::GetInstance()) game->PostLocalMessage(message);
}

void GSDrivingState::StartPoliceChase() {
    if (GSGameState* game = GSGameState::GetInstance()) game->StartPoliceChase(false);
}

void GSDrivingState::StartBikerChase() {
    if (GSGameState* game = GSGameState::GetInstance()) game->StartBikerChase();
}

bool GSDrivingState::CanSpawnSupport() {
    GSGameState* game = GSGameState::GetInstance();
    if (game == nullptr || game->m_TrafficManager == nullptr) return false;
    for (const uint16_t id : kSupportIds) {
        if (g_World.FindMoverById(id) != nullptr) return false;
    }
    // A requested truck may not be in the world yet, so the id search alone is not enough; any
    // pending traffic request also holds back a new one.
    return game->m_TrafficManager->PendingRequests() == 0;
}

bool GSDrivingState::RequestSupportVehicle(const char* script) {
    GSGameState* game = GSGameState::GetInstance();
    return game != nullptr && game->m_TrafficManager != nullptr &&
           game->m_TrafficManager->RequestByName(script, true);
}

VehicleMover* GSDrivingState::PlayerTruck() { return GSGameState::GetPlayerTruck(); }

VehicleMover* GSDrivingState::PlayerTrailer() { return GSGameState::GetPlayerTrailer(); }

// --- Life cycle. ---

void GSDrivingState::Setup() {
    GSStagedState::Setup();
    PlayerProfile* profile = DrivingProfile();
    CareerState* career = profile ? &profile->GetCareer() : nullptr;
    // The run's bonus tally starts again, with the juror's delivery bonus on it.
    if (career != nullptr) {
        // The reset has to come before the juror's bonus is added, or it would wipe that entry.
        career->GetBonusTally().Reset();
        profile->m_DeliveryFailed = 0;
        Juror* juror = g_GameWorld ? g_GameWorld->GetCurrentJuror() : nullptr;
        if (juror != nullptr && profile->m_JurorIndex >= 0) {
            career->GetBonusTally().AddEvent(6, juror->GetDeliveryBonus(career->GetDelivery().m_Option));
        }
    }
    const float bonusTime = career ? career->GetDelivery().GetTime() : 0.0f;
    m_BonusClock.Start(bonusTime);
    m_BonusClock.SetAlignment(2, 3);
    m_BonusClock.SetRectKeepHeight(615, 5, 65423, 295, true);
    GSGameState* game = GSGameState::GetInstance();
    SampleArchive* sounds = game ? game->GetInGameSounds() : nullptr;
    if (sounds != nullptr) {
        m_BonusClock.SetWarningSound("timerWarning", sounds);
        m_BonusClock.SetExpirySound("timerExpiry", sounds);
    }
    m_BonusClock.Clip().Start();
    // Without a career or with no bonus time the clock is shown but does not run.
    m_BonusClock.SetRunning(bonusTime > 0.0f);
    if (GSHud::IsBuilt()) {
        g_Hud.SetHudDialog(&m_BonusClock);
        g_Hud.SetHudDialog(&m_TurboMeter);
        g_Hud.GetCashDisplay().Icon().Restart();
    }
    if (profile != nullptr) {
        m_Radio = std::make_unique<RadioPlayer>(profile->m_Radio);
        m_Radio->Show(true);
    }
    m_DeliveryWon = 0;
    m_Arrival = nullptr;
    m_Career = career;
    m_SupportCountdown = RandNum::RandFloatRange(20.0f, 100.0f);
    const float now = g_GameTimeSeconds;
    // The chase falls somewhere in the first half of the bonus time: at game time 100 with 240 s
    // of bonus, between 100 and 220. With no bonus time it is due at once.
    m_ChaseTime = RandNum::RandFloatRange(now, now + 0.5f * bonusTime);
    m_ChaseStarted = 0;
    // The truck waits for the countdown's "go".
    if (VehicleMover* truck = PlayerTruck()) truck->SetControlMode(VehicleMover::CONTROL_PARKED);
    // Only the destination town's parked truck stands.
    const Location* destination = profile ? profile->m_JourneyDestination : nullptr;
    GSLandBlockExtra::ShowOnlyPark(destination != nullptr ? destination->blockID : -1);
    if (career != nullptr) {
        // Copies of both holds and the cash as the drive begins; the EXITNOW message puts them
        // back, undoing what the drive changed.
        career->m_CabHold.CopyTo(m_CabBackup);
        career->m_TrailerHold.CopyTo(m_TrailerBackup);
        m_CashBackup = career->GetCash();
    }
    m_BonusDecided = 0;
    m_LoadStep = 0;
    m_UnloadStep = 0;
    m_Stopped = 0;
    m_GoSeen = 0;
    m_GoFromMovie = 0;
    m_CountdownShown = 0;
    m_MoviePlaying = 0;
    m_TruckReady = 1;
}

// Called repeatedly: -1 means still loading, 0 means done. Each call works on one step, and
// m_LoadStep moves on only when that step has finished, so a slow load simply repeats its step.
int32_t GSDrivingState::Load() {
    switch (m_LoadStep) {
    case 0:
        // Load is called again on each pass until the part reports ready, and none of the later
        // clips is started before that.
        m_CrashCash.Load(PlayerTruck(), PlayerTrailer(), g_GraphicsBank);
        if (m_CrashCash.IsReady()) ++m_LoadStep;
        break;
    case 1:
        m_TurboMeter.Load("turbo", g_GraphicsBank, GameBank(GSGameState::ON_ROAD_SOUND));
        m_BonusClock.Clip().Load("right_title", g_GraphicsBank);
        {
            // The ten-second countdown comes in the language of the texts.
            const char* suffix = text::GetLanguageSuffix();
            char countdown[32];
            // Without a language suffix the English clip is used, giving "potWarning_ENG".
            std::snprintf(countdown, sizeof countdown, "potWarning%s", suffix ? suffix : "_ENG");
            m_Countdown.Load(countdown, g_GraphicsBank);
        }
        m_QuadDamage.Load(g_GraphicsBank);
        ++m_LoadStep;
        break;
    // Waits for everything step 1 began. The radio's Load is called on each pass and its result
    // counts as readiness; a drive without a radio skips that condition.
    case 2:
        // The radio's sounds live in the sound bank, which outlasts the game's own banks.
        if ((m_Radio == nullptr || m_Radio->Load(nullptr)) &&
            m_BonusClock.Clip().IsReady() && m_QuadDamage.IsReady() && m_TurboMeter.IsReady() &&
            m_Countdown.IsReady()) {
            ++m_LoadStep;
        }
        break;
    case 3:
        m_CountdownMovie.LoadOwnMovie(kCountdownMovie, g_GraphicsBank, GameBank(GSGameState::ON_ROAD_SOUND), nullptr);
        m_CountdownMovie.SetAlignment(1, 1);
        m_CountdownMovie.SetRect(320, 237, 65423, 590, 465, true);
        m_CountdownMovie.SetCallbackTarget(&m_GoListener);
        ++m_LoadStep;
        break;
    case 4:
        // This step spans many calls: wait for the movie, start it once, update it until its label
        // calls ReleaseTruck, then poll its unload. The movie is advanced from here because the
        // drive's own play update does not do it.
        if (!m_GoSeen && !m_CountdownMovie.IsMovieReady()) break;
        if (!m_MoviePlaying && !m_GoSeen) {
            if (m_CountdownMovie.OwnMovie().FindLabelIndex(kGoLabel) < 0) {
                // Without its "go" the movie could never release the truck.
                DebugPrint("ERROR: GSDrivingState: %s has no label \"%s\"; the drive starts at once\n",
                           kCountdownMovie, kGoLabel);
                // This sets m_GoSeen in the same pass, so the unload below starts at once and the
                // movie is never played.
                ReleaseTruck();
            } else {
                m_CountdownMovie.PlayAll();
                m_MoviePlaying = 1;
            }
        }
        if (m_MoviePlaying && !m_GoSeen) m_CountdownMovie.Update();
        // m_MoviePlaying stays set until the unload has succeeded, and DrawLoad goes on drawing
        // the movie for as long as it is set.
        if (m_GoSeen && m_CountdownMovie.UnloadOwnMovie()) {
            m_MoviePlaying = 0;
            ++m_LoadStep;
        }
        break;
    case 5:
        m_TurboMeter.SetCount(0);
        // A career with the upgrade begins each drive with exactly one turbo, whatever was left
        // from the last. Without the upgrade the stored count is left alone and the meter shows
        // none.
        if (m_Career != nullptr && m_Career->HasTurboUpgrade()) {
            m_Career->m_TurboCount = 1;
            m_TurboMeter.SetCount(1);
        }
        ++m_LoadStep;
        break;
    case 6:
        // Moving on to step 7 afterwards sends later calls to the default case, so the pause block
        // is lowered once per load and its count stays balanced.
        LowerBlock(g_BlockPause);
        ++m_LoadStep;
        return 0;
    default: return 0;
    }
    return -1;
}

void GSDrivingState::GoListener::OnLabel(FlashDialog* /*dialog*/, const char* name, int32_t /*index*/,
                                         float /*time*/) {
    // Other labels in the movie are ignored; only "go" hands over the truck.
    if (name != nullptr && std::strcmp(name, kGoLabel) == 0) {
        m_Owner->m_GoFromMovie = 1;
        m_Owner->ReleaseTruck();
    }
}

void GSDrivingState::ReleaseTruck() {
    if (VehicleMover* truck = PlayerTruck()) truck->SetControlMode(VehicleMover::CONTROL_PLAYER);
    // Set even when there is no truck, because Load waits on this flag and would otherwise never
    // get past the countdown.
    m_GoSeen = 1;
}

void GSDrivingState::Stop() {
    m_CrashCash.Stop();
    Music::Pause();
    // Remembers that the music was paused here, so that UNPAUSE resumes it only after a Stop.
    m_Stopped = 1;
}

void GSDrivingState::OnLeaveRequested() {
    // Setup parked the truck and the countdown may not have released it yet. Leaving during the
    // load therefore gives control back to the player; from step 6 on that has already happened.
    if (m_LoadStep < 6) {
        if (VehicleMover* truck = PlayerTruck()) truck->SetControlMode(VehicleMover::CONTROL_PLAYER);
    }
    m_CountdownMovie.Stop();
}

bool GSDrivingState::UnloadParts() {
    bool done = m_CrashCash.Unload();
    // The Unload call stands to the left of && on purpose: every part gets its call on each pass
    // even if an earlier one is still busy. The other way round, one slow part would hold up all
    // those after it.
    if (m_Radio != nullptr) done = m_Radio->Unload() && done;
    done = m_QuadDamage.Unload() && done;
    done = m_TurboMeter.Unload() && done;
    done = m_Countdown.Unload() && done;
    done = m_CountdownMovie.UnloadOwnMovie() && done;
    return done;
}

int32_t GSDrivingState::Unload() {
    // After a won bonus the delivery clip plays its win outro to the end first.
    bool clipIdle = true;
    if (m_DeliveryWon) {
        // UpdatePlay has stopped by now, so the clock is updated here to let the outro advance.
        m_BonusClock.Update();
        GSDeliveryClip& clip = m_BonusClock.Clip();
        const FlashDialog& d = clip.Dialog();
        clipIdle = clip.GetClipState() == GSDeliveryClip::STOP &&
                   (d.IsFinished() || d.GetMode() == FlashDialog::MODE_STOPPED);
        // Counts only the calls on which the clip is still busy. The 601st gives up, so a clip
        // that never ends cannot keep the state from unloading.
        if (!clipIdle && ++m_UnloadStep > kOutroSteps) {
            DebugPrint("ERROR: GSDrivingState: the delivery clip did not finish; unloading without it\n");
            clipIdle = true;
        }
    }
    // The other parts unload while the outro is still playing. The delivery clip goes last, since
    // DrawUnload draws it in the meantime.
    const bool parts = UnloadParts();
    if (!parts || !clipIdle) return -1;
    return m_BonusClock.Clip().Unload() ? 0 : -1;
}

void GSDrivingState::Cleanup() {
    // At the program's end the profile (and its radio) may already have gone.
    if (m_Radio != nullptr && g_PlayerProfile != nullptr) m_Radio->Hide(true);
    if (GSHud::IsBuilt()) {
        g_Hud.RemoveHudDialog(&m_BonusClock);
        g_Hud.RemoveHudDialog(&m_TurboMeter);
        g_Hud.RemoveHudDialog(&m_Countdown);
    }
}

void GSDrivingState::DrawLoad() {
    if (!GSHud::IsShowing()) return;
    if (m_MoviePlaying) m_CountdownMovie.Draw();
    m_BonusClock.Draw();
}

void GSDrivingState::Draw() {
    if (!GSHud::IsShowing()) return;
    m_CrashCash.Draw();
    m_QuadDamage.Draw();
}

void GSDrivingState::DrawUnload() {
    if (GSHud::IsShowing()) m_BonusClock.Draw();
}

// --- Messages. ---

void GSDrivingState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    const char* text = message->text;
    // Messages are told apart by their text, and value carries the argument where there is one: an
    // action point here, a smashable's number for SMASHTIME. Texts not listed are ignored.
    if (std::strcmp(text, "REACHED") == 0) {
        Location* location = g_GameWorld ? g_GameWorld->FindLocationByActionPoint(message->value) : nullptr;
        if (location == nullptr) {
            DebugPrint("ERROR: GSDrivingState: REACHED names no town (action point %d); ignored\n",
                       static_cast<int>(message->value));
        } else {
            OnReached(location);
        }
    } else if (std::strcmp(text, "SMASHTIME") == 0) {
        int32_t cash = 0;
        float time = 0.0f;
        if (g_GameWorld && g_GameWorld->GetSmashableBonus(static_cast<int16_t>(message->value), &cash, &time)) {
            if (GSHud::IsBuilt()) {
                CashRequest request;
                request.amount = cash;
                request.movieX = 320;
                request.movieY = 237;
                request.priority = 6;
                g_Hud.GetCashDisplay().AddCash(request);
            }
            // The tally is kept apart from the HUD, so the bonus is recorded even when no HUD is
            // built to show the cash.
            if (m_Career != nullptr) m_Career->GetBonusTally().AddEvent(5, cash);
        }
    } else if (std::strcmp(text, "QUADDAMAGE") == 0) {
        m_QuadDamage.Start();
    } else if (std::strcmp(text, "OnTurboPressed") == 0) {
        OnTurboPressed();
    } else if (std::strcmp(text, "CollectedATurbo") == 0) {
        OnCollectedTurbo();
    } else if (std::strcmp(text, "UNPAUSE") == 0) {
        if (m_Stopped) Music::Resume();
        m_Stopped = 0;
    } else if (std::strcmp(text, "EXITNOW") == 0) {
        if (m_Career != nullptr) {
            m_Career->m_CabHold.CopyFrom(m_CabBackup);
            m_Career->m_TrailerHold.CopyFrom(m_TrailerBackup);
            const int32_t cash = m_Career->GetCash();
            // Cash is restored as a difference: with 5000 saved and 6200 now, -1200 is added.
            // Widening before the subtraction keeps it from overflowing 32 bits.
            if (cash != m_CashBackup) m_Career->AddCash(static_cast<int64_t>(m_CashBackup) - cash);
        }
    }
}

// --- Play. ---

void GSDrivingState::ShowCountdown() {
    // One showing per drive: UpdatePlay calls this on each step once the time is low, and without
    // the flag the clip would restart every time.
    if (m_CountdownShown) return;
    m_CountdownShown = 1;
    if (GSHud::IsBuilt()) g_Hud.SetHudDialog(&m_Countdown);
    m_Countdown.Start();
}

int32_t GSDrivingState::UpdatePlay() {
    // 1: the bonus clock, unless quad damage holds it or the bonus is decided.
    if (!m_QuadDamage.IsActive() && !m_BonusDecided) {
        m_BonusClock.Update();
        if (m_BonusClock.IsRunning() && m_BonusClock.GetTime() <= kCountdownShowAt) ShowCountdown();
        m_Countdown.Update();
        // OnDeliveryFailed leaves m_BonusDecided clear, so it is the profile's flag that stops an
        // expired clock from failing the delivery again on every step.
        if (m_BonusClock.IsExpired() && !(DrivingProfile() && DrivingProfile()->m_DeliveryFailed)) OnDeliveryFailed();
    }
    // 2-3: the chase, the turbo, crash cash and quad damage.
    UpdateChaseEvent();
    m_TurboMeter.Update();
    if (m_Radio != nullptr) m_Radio->Update(g_StepTime, MenuInput::ButtonPressed(RadioPlayer::kRadioButton, false));
    m_CrashCash.Update(g_StepTime);
    m_QuadDamage.Update();
    // 4: a town.
    if (const RegionPair* town = Land::FindActiveRegion(kTownRegion, -1)) {
        Location* location = g_GameWorld ? g_GameWorld->FindLocationByActionPoint(town->id) : nullptr;
        // The region stays active while the truck is inside it. m_Arrival, set by OnReached, makes
        // the first step in a town the only one handled here.
        if (location != nullptr && m_Arrival == nullptr) OnReached(location);
    }
    // 5: the support trucks.
    if (m_SupportCountdown > 0.0f) {
        m_SupportCountdown -= g_StepTime;
        // SpawnSupportVehicle sets a new countdown itself, which keeps this timer repeating
        // through the drive.
        if (m_SupportCountdown <= 0.0f) SpawnSupportVehicle();
    }
    return GOING_ON;
}

void GSDrivingState::StepHook() {
    // The scan runs on every step, with or without quad damage. Both it and the loop below belong
    // where the step's events are still queued.
    m_CrashCash.Scan();
    if (!m_QuadDamage.IsActive()) return;
    VehicleMover* truck = PlayerTruck();
    if (truck == nullptr) return;
    for (int32_t i = 0; i < Events::GetCount(); ++i) {
        auto* e = ObjectCast<MoverCollisionEvent>(Events::GetQueued(i));
        if (e == nullptr) continue;
        Mover* first = e->GetFirst();
        Mover* second = e->GetSecond();
        // The truck can be on either side of a collision event, so the other mover is picked from
        // whichever side is left; events without the truck are skipped.
        Mover* other = first == truck ? second : second == truck ? first : nullptr;
        if (other == nullptr) continue;
        // A mover that is not a GSVehicle casts to null, which KnockVictim turns away.
        KnockVictim(ObjectCast<GSVehicle>(other), e->m_Position, e->m_Direction);
    }
}

void GSDrivingState::KnockVictim(GSVehicle* victim, const Vec3& point, const Vec3& normal) {
    if (victim == nullptr || victim == g_LastQuadDamageVictim || !m_QuadDamage.IsActive()) return;
    g_LastQuadDamageVictim = victim;
    if (auto* truck = GSPlayerTruck::Cast(PlayerTruck())) truck->RegisterImpact(point, normal, 0.2f, true);
    const float r1 = RandNum::RandUnit();
    const float r2 = RandNum::RandUnit();
    const Matrix4& m = victim->GetMatrix();
    // The push is built on the victim's own axes: a random share of the first two and a fixed 1.5
    // of the third. With r1 = 0.2 and r2 = 0.6 the shares are 0.2, 0.6 and 1.5, each times
    // kKnockStrength, so the third axis has the same pull in every knock.
    const Vec3 force{kKnockStrength * (r1 * m.m[0] + r2 * m.m[4] + 1.5f * m.m[8]),
                     kKnockStrength * (r1 * m.m[1] + r2 * m.m[5] + 1.5f * m.m[9]),
                     kKnockStrength * (r1 * m.m[2] + r2 * m.m[6] + 1.5f * m.m[10])};
    victim->AddForce(force);
}

void GSDrivingState::OnReached(Location* location) {
    m_Arrival = location;
    // An open combo is banked before any summary is posted, so its cash is not left out of the
    // arrival.
    m_CrashCash.BankCombo();
    PlayerProfile* profile = DrivingProfile();
    const bool destination = location != nullptr && profile != nullptr && location == profile->m_JourneyDestination;
    const int32_t point = location ? location->m_APointNumber : -1;
    GSLocalMessage summary;
    summary.type = kDrivingSummaryType;
    summary.mode = kDrivingSummaryMode;
    summary.extra = point;
    // Read before OnDeliveryFailed can set the flag. A bonus lost earlier skips the whole block,
    // so the win and fail handling does not run again on arrival.
    const bool bonusLost = profile != nullptr && profile->m_DeliveryFailed;
    if (!bonusLost) {
        // Stopping in the wrong town while the bonus is still open forfeits it.
        if (!destination) {
            OnDeliveryFailed();
            PostLocal(summary);
            LeaveState();
            // The summary is posted once: the arrival is handled.
            return;
        }
        OnDeliveryWon();
    }
    // destination is true only for a non-null location, which is what makes the call on it valid.
    // A destination with a sub trader, or a wrong town after a lost bonus, gets the driving
    // summary instead of parking.
    if (destination && !location->HasSubTrader()) {
        GSLocalMessage parking;
        parking.type = kParkingType;
        parking.mode = kParkingMode;
        parking.extra = point;
        parking.payload.params = LocalStateParams{0, 0, point, 0, kTownRegion};
        PostLocal(parking);
    } else {
        PostLocal(summary);
    }
    LeaveState();
}

void GSDrivingState::OnDeliveryWon() {
    if (m_CountdownShown && GSHud::IsBuilt()) g_Hud.RemoveHudDialog(&m_Countdown);
    m_BonusClock.Clip().End(true);
    m_BonusClock.SetOpacity(0.0f, false);
    m_BonusClock.SetRunning(false);
    // Makes Unload wait for the win outro; a lost bonus does not hold up the unload.
    m_DeliveryWon = 1;
    if (GSHud::IsBuilt()) g_Hud.GetCashDisplay().Icon().PlayOutroWin();
    // Stops the clock updates in UpdatePlay and turns any later OnDeliveryFailed into a no-op, so
    // a won bonus cannot be lost afterwards.
    m_BonusDecided = 1;
}

void GSDrivingState::OnDeliveryFailed() {
    if (m_BonusDecided) return;
    if (PlayerProfile* profile = DrivingProfile()) profile->m_DeliveryFailed = 1;
    m_BonusClock.SetRunning(false);
    m_BonusClock.Clip().End(false);
    if (GSHud::IsBuilt()) g_Hud.GetCashDisplay().Icon().PlayOutroWin();
    m_TruckReady = 0;
}

// --- Turbos. ---

void GSDrivingState::OnTurboPressed() {
    if (m_Career == nullptr || m_Career->m_TurboCount < 1 || !m_Career->HasTurboUpgrade()) return;
    // A transporter ride (or its aftermath) holds the truck.
    if (GSTransporter::IsBusy()) return;
    // A press while one turbo is still draining is dropped without using up stock.
    if (m_TurboMeter.GetClipState() == GSDrainMeter::DRAINING) return;
    --m_Career->m_TurboCount;
    // The career holds the real count, and the meter is told of it after each change.
    m_TurboMeter.SetCount(m_Career->m_TurboCount);
}

void GSDrivingState::OnCollectedTurbo() {
    if (m_Career == nullptr) return;
    const bool draining = m_TurboMeter.GetClipState() == GSDrainMeter::DRAINING;
    // A draining turbo counts as one held, which limits pickups to a single turbo. With none held
    // the stock goes to 1; with 0 in stock and one draining, the meter is refilled instead; with 1
    // in stock and none draining, nothing happens.
    if (m_Career->HasTurboUpgrade() && m_Career->m_TurboCount + (draining ? 1 : 0) < 1) {
        ++m_Career->m_TurboCount;
        m_TurboMeter.SetCount(m_Career->m_TurboCount);
    } else if (draining) {
        m_TurboMeter.Refill();
    }
}

// --- The chase and the support trucks. ---

void GSDrivingState::UpdateChaseEvent() {
    if (m_ChaseStarted || g_GameTimeSeconds < m_ChaseTime) return;
    // Set before the choices below, so a chase that the profile suppresses is dropped for this
    // drive rather than tried again on the next step.
    m_ChaseStarted = 1;
    const bool policeCheat = CheatTable::IsOn(CheatTable::DRIVING_1);
    const bool bikersCheat = CheatTable::IsOn(CheatTable::DRIVING_2);
    PlayerProfile* profile = DrivingProfile();
    BonusTally* tally = m_Career ? &m_Career->GetBonusTally() : nullptr;
    auto bikers = [&] {
        if (tally) tally->ShowFirstPair();
        StartBikerChase();
    };
    // DRIVING_2 on its own forces the bikers, even when the profile suppresses chases. With
    // DRIVING_1 also on, this branch is skipped.
    if (!policeCheat && bikersCheat) {
        bikers();
        return;
    }
    if (!policeCheat && profile != nullptr && profile->m_ChaseSuppressed) return;
    const int32_t space = m_Career ? m_Career->GetCargoSpace(nullptr) : 0;
    // Bikers need more than 2 units of cargo space and then win a draw of one in two. Without a
    // career the space is 0, so the police come.
    if (space > 2 && RandNum::Rand(2) == 0) {
        bikers();
        return;
    }
    if (tally) tally->ShowSecondPair();
    StartPoliceChase();
}

GSDrivingState::SupportWeights GSDrivingState::ComputeSupportWeights(const VehicleMover* truck, bool turboUpgrade,
                                                                     int32_t turbos) {
    SupportWeights w;
    // Health is taken on a scale of 100: at 30 the repair weight is 0.7 and the explosive weight
    // 0.3. These two add up to 1, so the total is 1, or 2 when a turbo is wanted, and cannot be
    // zero. With no truck the repair weight is 0.
    w.repair = truck ? std::clamp(1.0f - truck->m_Health * 0.01f, 0.0f, 1.0f) : 0.0f;
    w.explosive = 1.0f - w.repair;
    w.turbo = turboUpgrade && turbos < 1 ? 1.0f : 0.0f;
    return w;
}

const char* GSDrivingState::ChooseSupportVehicle(const SupportWeights& w, float r) {
    // The weights lie end to end in the order turbo, repair, explosive, and r picks a point along
    // them. With weights 1, 0.7 and 0.3, r = 0.4 gives 0.8 and the turbo truck, 0.6 gives 1.2 and
    // the recovery truck, 0.9 gives 1.8 and the explosive truck.
    const float pick = r * (w.turbo + w.repair + w.explosive);
    if (pick < w.turbo) return "Hioctanetruck.veh";
    if (pick < w.turbo + w.repair) return "Recovery.veh";
    return "Explosivetruck.veh";
}

void GSDrivingState::SpawnSupportVehicle() {
    // The timer is set again before the check, so a spawn that is refused gets another try later
    // instead of ending the support trucks for the drive.
    m_SupportCountdown = RandNum::RandUnit() * 80.0f + 20.0f;
    if (!CanSpawnSupport()) return;
    const bool draining = m_TurboMeter.GetClipState() == GSDrainMeter::DRAINING;
    // A turbo in use still counts as stock here, which keeps the turbo truck's weight at 0 until
    // it has run out.
    const int32_t turbos = m_Career ? m_Career->m_TurboCount + (draining ? 1 : 0) : 0;
    const SupportWeights w =
        ComputeSupportWeights(PlayerTruck(), m_Career != nullptr && m_Career->HasTurboUpgrade(), turbos);
    RequestSupportVehicle(ChooseSupportVehicle(w, RandNum::RandUnit()));
}
