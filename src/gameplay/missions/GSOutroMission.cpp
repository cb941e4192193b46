/*
 * Runs a timed duel between two trucks and, after a win, a story sequence of land, cut-scene and
 * flashes. Loading, the outro and unloading are step machines: a call does one piece of work and
 * returns -1 while more remains. Upgrades are read in the constructor but change the truck only
 * when the intro ends. Cut-scene messages and a static callback also move the outro step, from
 * outside UpdateOutro. Flags remember a held load screen, the final fade and forced land blocks,
 * so that Cleanup or an earlier step can undo them.
 */
#include "gameplay/missions/GSOutroMission.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSVehicle.h"
#include "camera/cutscene/CutSceneState.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MusicTheme.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/encounters/GSCutSceneState.h"
#include "gameplay/encounters/GSOutroFlashes.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/SceneInitState.h"
#include "scene/Material.h"
#include "sound/Music.h"
#include "states/GSMessage.h"
#include "states/StateHooks.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/Engine.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/movers/UserData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kOutroSkipButton = 28;

constexpr const char* kOutroCutSceneState = "CutSceneState";
constexpr int32_t kOutroCutSceneSubState = 1;
constexpr int32_t kOutroCharacterLocalType = 9;
constexpr int32_t kOutroCharacterLocalMode = 17;
// The story's cast: the barman and the four drivers, then the bird (a mini).
constexpr int32_t kCast[] = {5, 0, 1, 2, 3, 50};
// An index into kCast, not an id: entry 5 is the bird with id 50. A driver added before the bird
// must move this along.
constexpr int32_t kCastFirstMini = 5;
constexpr int32_t kCastAnimationBudget = 200000;
constexpr int32_t kLaunchFlags = 41;
constexpr int32_t kLaunchCharacter = 5;
// One value for each of the six forced-block entries. RunWonOutro sets and ReleaseStoryBlocks
// clears entries 0 to 5, so both loops must keep to this size.
constexpr int32_t kStoryBlocks[6] = {54, 0, 1, 31, -1, -1};
constexpr int32_t kGlobalPoint = 0;
constexpr float kMusicFade = 0.5f;
constexpr float kEngineFactor = 100.0f;

bool IsOutroMessage(const States::GSMessage* message, const char* text) { return std::strcmp(message->text, text) == 0; }

GSTopState* OutroTop() { return GSTopState::Instance(); }

// The running outro (the cut-scene's end finds it through here).
GSOutroMission* s_Running = nullptr;

} // namespace

GSOutroMission::GSOutroMission() {
    SetName(kStateName);
    SetMissionNumber(kMissionNumber);
    SetMissionArchive("OutroMissionArc.ARC");
    UseSampleBank(true);
    UseSpeechBank(true);
    SetWinMovie(BuildResourceName("quorbelwinanim", 1));
    SetLoseMovie(BuildResourceName("quorbelloseanim", 1));
    ClearCounter();
    SetTimerOffset(-135, 51 - 5);
    // The flags are read before the table is reset, and from then on the duel goes by its own
    // flags. Without a profile they all stay false and the duel runs without upgrades.
    if (PlayerProfile* profile = g_PlayerProfile) {
        CareerState& career = profile->GetCareer();
        ReadUpgrades(career.GetCurrentTable());
        career.ResetUpgradeTable();
    }
    s_Running = this;
}

// Called by both Cleanup and the destructor. The flag makes the second call do nothing, so blocks
// forced by someone else in the meantime are left alone.
void GSOutroMission::ReleaseStoryBlocks() {
    // The story's blocks forced for the cut-scene are not kept for the next game.
    if (!m_BlocksForced) return;
    m_BlocksForced = false;
    for (int32_t entry = 0; entry < 6; ++entry) Land::SetForcedBlock(entry, Land::FORCED_NONE);
}

// Repeats Cleanup's work on the HUD, the blocks and the load screen. The HUD was given pointers to
// member clips, so they have to be taken out before this object goes, even if Cleanup did not run.
GSOutroMission::~GSOutroMission() {
    ReleaseStoryBlocks();
    // Cleared only if it still points here, since a newer mission's constructor may have taken it
    // over.
    if (s_Running == this) s_Running = nullptr;
    if (g_CutSceneFinishedCallback == &OnCutSceneFinished) g_CutSceneFinishedCallback = nullptr;
    if (GSHud::IsBuilt()) {
        g_Hud.RemoveHudDialog(&m_PlayerBar);
        g_Hud.RemoveHudDialog(&m_RivalBar);
        g_Hud.RemoveHudDialog(&m_Turbo);
    }
    if (m_LoadScreenHeld) {
        if (GSTopState* top = OutroTop()) top->PopLoadScreen();
    }
}

// --- Upgrades. ---

void GSOutroMission::ReadUpgrades(const UpgradeTable* table) {
    if (table == nullptr) return;
    for (const UpgradeTable::Entry& entry : table->m_Entries) {
        // Flags are set here but not cleared, so reading a second table adds to the first. Ids
        // outside the enum, such as 358, are passed over.
        if (!entry.owned || entry.upgrade == nullptr) continue;
        switch (entry.upgrade->m_NameId) {
        case RAMMING: m_Ramming = true; break;
        case ARMOUR: m_Armour = true; break;
        case ENGINE: m_Engine = true; break;
        case TURBO: m_TurboUpgrade = true; break;
        case EXTRA_TURBOS: m_ExtraTurbos = true; break;
        case CAB_FEATURE: m_CabFeature = true; break;
        case REGENERATION: m_Regeneration = true; break;
        default: break;
        }
    }
}

bool GSOutroMission::HasUpgrade(Upgrade upgrade) const {
    switch (upgrade) {
    case RAMMING: return m_Ramming;
    case ARMOUR: return m_Armour;
    case ENGINE: return m_Engine;
    case TURBO: return m_TurboUpgrade;
    case EXTRA_TURBOS: return m_ExtraTurbos;
    case CAB_FEATURE: return m_CabFeature;
    case REGENERATION: return m_Regeneration;
    }
    return false;
}

const char* GSOutroMission::HealthImage(int32_t characterNameId) {
    switch (characterNameId) {
    case 29: return "health_zelvie";
    case 30: return "health_ambrel";
    case 31: return "health_wenk";
    case 32: return "health_tornik";
    default: return nullptr;
    }
}

// Without a profile the id is 0, for which HealthImage returns null.
int32_t GSOutroMission::CharacterNameId() const {
    return g_PlayerProfile != nullptr ? g_PlayerProfile->GetCareer().m_Character : 0;
}

// Multiplies the truck's values in place, so it has to run once per duel: a second call would
// raise the ramming factor from 2 to 4 and lower the armour factor from 0.5 to 0.25. OnIntroDone
// makes the one call.
void GSOutroMission::ApplyUpgrades() {
    if (VehicleMover* truck = PlayerTruck()) {
        if (m_Ramming) truck->m_DamageGiven *= 2.0f;
        if (m_Armour) truck->m_DamageTaken *= 0.5f;
        // The engine upgrade strengthens the engine's boost.
        if (auto* engine = dynamic_cast<Engine*>(truck->m_Engine); engine != nullptr && m_Engine) {
            engine->m_NosStrength *= kEngineFactor;
        }
    }
    // The turbos start full: 3 with both turbo upgrades, 1 with the turbo upgrade alone. Extra
    // turbos by themselves give nothing, because maximum and count stay 0.
    if (m_TurboUpgrade) {
        m_TurboMax = m_ExtraTurbos ? 3 : 1;
        m_TurboCount = m_TurboMax;
        m_Turbo.SetCount(m_TurboCount);
    }
}

void GSOutroMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSMissionState::LoadMissionPhysics(launch);
    if (launch != nullptr) GameLaunchInfo::SetCharacterAndTrailer(launch, kLaunchCharacter, 0, kLaunchFlags);
}

// --- Set-up and loading. ---

void GSOutroMission::Setup() {
    GSMissionState::Setup();
    TimerPanel().SetTime(kSeconds);
    if (m_CabFeature) {
        // The cab feature is the blast horn.
        if (auto* truck = ObjectCast<GSQuorbelPlayerTruck>(PlayerTruck())) truck->blastEnabled = true;
    }
    // Replaces the constructor's offset, whose second value was 46 (51 - 5); the first value is
    // the same.
    SetTimerOffset(-135, 100);
}

// Starts the clips, waits for them and registers them, then lets the base class load, then the
// props. Steps advance one per call at most, and 0 comes back only once the props are set up.
int32_t GSOutroMission::Load() {
    switch (m_OwnLoadStep) {
    case 0: {
        const char* image = HealthImage(CharacterNameId());
        m_PlayerBar.Load("player_health", image != nullptr ? image : "", g_GraphicsBank);
        m_RivalBar.Load("health_bar", "rival_dmg", g_GraphicsBank);
        GSGameState* game = GSGameState::GetInstance();
        m_Turbo.Load("turbo", g_GraphicsBank, game != nullptr ? game->GetBank(GSGameState::ON_ROAD_SOUND) : nullptr);
        m_Wait.Reset();
        m_OwnLoadStep = 1;
        return -1;
    }
    case 1: {
        const bool ready = m_PlayerBar.IsReady() && m_RivalBar.IsReady() && m_Turbo.IsReady();
        // Only Busy holds the load here. A wait that has failed falls through, so a clip that does
        // not get ready cannot block the mission.
        if (m_Wait.Poll("the duel's health bars and turbo display", WaitStatusOf(ready)) == WaitStatus::Busy) return -1;
        m_PlayerBar.SetAlignment(2, 0);
        m_PlayerBar.SetPosition(219, 28, true);
        m_RivalBar.SetAlignment(0, 0);
        m_RivalBar.SetPosition(420, 28, true);
        m_PlayerBar.SetDepth(kBarDepth);
        m_RivalBar.SetDepth(kBarDepth);
        if (GSHud::IsBuilt()) {
            g_Hud.SetHudDialog(&m_PlayerBar);
            g_Hud.SetHudDialog(&m_RivalBar);
            g_Hud.SetHudDialog(&m_Turbo);
        }
        m_ClipsRegistered = true;
        m_Turbo.SetOpacity(1.0f, false);
        m_PlayerBar.Intro();
        m_RivalBar.Intro();
        m_OwnLoadStep = 2;
        return -1;
    }
    case 2:
        // The base load is itself spread over calls and is repeated until it stops answering -1;
        // only then is the archive handed to the HUD.
        if (GSMissionState::Load() == -1) return -1;
        if (GSHud::IsBuilt() && GetMissionArchive() != nullptr) g_Hud.SetSecondIconArchive(GetMissionArchive());
        m_OwnLoadStep = 3;
        return -1;
    case 3:
        if (!m_Props.Setup()) return -1;
        m_OwnLoadStep = 4;
        return -1;
    default: return 0;
    }
}

// --- Intro and play. ---

void GSOutroMission::UpdateClips() {
    m_PlayerBar.Update();
    m_RivalBar.Update();
    m_Turbo.Update();
}

int32_t GSOutroMission::UpdateIntro() {
    g_SwapShowTruck = PlayerTruck();
    UpdateClips();
    return GSMissionState::UpdateIntro();
}

void GSOutroMission::OnIntroDone() {
    GSMissionState::OnIntroDone();
    g_HudVisible = 1;
    // The upgrades go on before the duel starts, so they count from its first update.
    ApplyUpgrades();
    m_Props.StartDuel();
}

// A missing rival counts as beaten.
bool GSOutroMission::IsMissionComplete() {
    VehicleMover* rival = RivalTruck();
    return rival == nullptr || rival->m_Health <= 0.0f;
}

// A missing player truck counts as lost. With both trucks at 0 this and IsMissionComplete are true
// together, so neither one alone tells who won.
bool GSOutroMission::IsMissionFailed() {
    VehicleMover* player = PlayerTruck();
    return player == nullptr || player->m_Health <= 0.0f;
}

int32_t GSOutroMission::UpdatePlay() {
    VehicleMover* player = PlayerTruck();
    VehicleMover* rival = RivalTruck();
    // The bars show the health as it stood before this update's base step and regeneration.
    m_PlayerBar.SetValue(player != nullptr ? player->m_Health : 0.0f);
    m_RivalBar.SetValue(rival != nullptr ? rival->m_Health : 0.0f);
    UpdateClips();
    m_Props.Update(player);
    const int32_t result = BasePlayStep();
    // Comes after the base step and only above 0, so a truck whose health has run out is not
    // healed back into the duel. The gain is 0.01 per update, capped at 100: 99.995 becomes 100,
    // and going from 50 to 100 takes 5000 updates.
    if (m_Regeneration && player != nullptr && player->m_Health > 0.0f) {
        player->m_Health = std::min(kFullHealth, player->m_Health + kRegeneration);
    }
    return result;
}

void GSOutroMission::TurboCollected() {
    if (!m_TurboUpgrade) return;
    // A turbo still animating on the display counts toward the limit.
    if (m_TurboCount + (TurboAnimating() ? 1 : 0) >= m_TurboMax) return;
    ++m_TurboCount;
    m_Turbo.SetCount(m_TurboCount);
}

void GSOutroMission::TurboPressed() {
    // A press during the draining is ignored, so one turbo has to finish before the next can be
    // used.
    if (m_TurboCount <= 0 || !m_TurboUpgrade || TurboAnimating()) return;
    --m_TurboCount;
    m_Turbo.SetCount(m_TurboCount);
}

void GSOutroMission::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    if (IsOutroMessage(message, "CollectedATurbo")) {
        TurboCollected();
    } else if (IsOutroMessage(message, "OnTurboPressed")) {
        TurboPressed();
    } else if (IsOutroMessage(message, "CUTSCENEPHOTO") || IsOutroMessage(message, "FINALFADE")) {
        // Accepted: the cut-scene's photo and fade need nothing of the mission.
    } else if (IsOutroMessage(message, "CUTSCENEREADY")) {
        // The record is a member because its handle goes out with the broadcast and has to outlive
        // this call. The toSender set here still holds when INTRO_DONE reuses the record.
        std::snprintf(m_LineRecord.text, sizeof m_LineRecord.text, "%s", "INTRO_DONE");
        m_LineRecord.toSender = 1;
        m_LineRecord.pending = 1;
        Broadcast(kOutroCutSceneState, "EN-SKIP", 0, 0);
        Broadcast(kOutroCutSceneState, "CHANGELINE", 0, m_LineRecord.Handle());
    } else if (IsOutroMessage(message, "INTRO_DONE")) {
        m_OutroStep = OUTRO_FLASHES;
        std::snprintf(m_LineRecord.text, sizeof m_LineRecord.text, "%s", "AMBIENT_DONE");
        m_LineRecord.pending = 1;
        Broadcast(kOutroCutSceneState, "DIS-SKIP", 0, 0);
        Broadcast(kOutroCutSceneState, "CHANGELINE", 1, m_LineRecord.Handle());
    } else {
        GSMissionState::OnMessage(message);
    }
}

// --- The result and the story's end. ---

void GSOutroMission::OnResultDone() {
    // Begins the fade-out that UpdateMusic's step 0 waits for, which is why the music step is set
    // back to 0 here.
    Music::FadeVolume(0, kMusicFade, true);
    m_MusicStep = 0;
    if (auto* truck = ObjectCast<GSVehicle>(PlayerTruck())) truck->LockControls(true);
    m_PlayerBar.Outro();
    m_RivalBar.Outro();
    // The clear step waits, through ClipsHidden, for both of these opacities to reach 0.
    m_PlayerBar.SetOpacity(0.0f, false);
    m_RivalBar.SetOpacity(0.0f, false);
    TimerPanel().SetWarningSound(nullptr, nullptr);
    TimerPanel().SetExpirySound(nullptr, nullptr);
    GSMissionState::OnResultDone();
}

// Called from UpdateOutro after a won result, it moves on by one step at most per call: wait for
// the fade-out and load the playlist, wait for the playlist and start it, then idle.
void GSOutroMission::UpdateMusic() {
    switch (m_MusicStep) {
    case 0:
        if (Music::IsFading()) return;
        Music::LoadPlaylist(kPlaylist);
        m_MusicStep = 1;
        return;
    case 1:
        if (!Music::IsPlaylistLoaded()) return;
        // Set to 0 before the fade, so that the track rises from silence to the theme's volume.
        Music::SetVolume(0);
        Music::FadeVolume(MusicTheme::Current().GetMusicVolume(), kMusicFade, false);
        Music::PlayTrack(0);
        m_MusicStep = 2;
        return;
    default: return;
    }
}

bool GSOutroMission::ClipsHidden() {
    return m_PlayerBar.GetOpacity() <= 0.0f && m_RivalBar.GetOpacity() <= 0.0f;
}

// A static function has no mission of its own, so it goes through s_Running, which is null once
// the mission is destroyed. It jumps straight to the fade from whatever step the outro is in.
void GSOutroMission::OnCutSceneFinished(int32_t /*value*/) {
    if (s_Running == nullptr) return;
    s_Running->m_OutroStep = OUTRO_FADE;
    if (GSGameState* game = GSGameState::GetInstance()) game->WaitLocalState(kOutroCharacterLocalType);
}

int32_t GSOutroMission::RunWonOutro() {
    switch (m_OutroStep) {
    case OUTRO_LAND: {
        if (GSGameState* game = GSGameState::GetInstance()) game->GetRouteTracker().ResetTracker();
        for (int32_t entry = 0; entry < 6; ++entry) Land::SetForcedBlock(entry, kStoryBlocks[entry]);
        m_BlocksForced = true;
        // If no such action point exists, the land's focus stays where it was.
        if (UserData* point = Land::FindFirstActionPoint(kGlobalPoint, kGlobalPoint, -1)) {
            Land::SetFocusMover(nullptr, 0);
            Land::SetFocusPosition(point->GetPosition(), 0);
        }
        // Set back to 1 in the fade step, which a won outro reaches by every path.
        GrSetExtraPassFlag(0);
        Land::ActivateLandBlock();
        // One wait object serves all the steps, so it is reset before a new wait begins; otherwise
        // the earlier wait's state would carry over.
        m_Wait.Reset();
        m_OutroStep = OUTRO_LAND_WAIT;
        return -1;
    }
    case OUTRO_LAND_WAIT:
        if (m_Wait.Poll("the story's land", WaitStatusOf(Land::IsReady())) == WaitStatus::Busy) return -1;
        m_OutroStep = OUTRO_CUTSCENE;
        return -1;
    case OUTRO_CUTSCENE: {
        // Undoes the Disable of the result step.
        if (VehicleMover* truck = PlayerTruck()) truck->Enable();
        CharacterRequest cast;
        // The count doubles as the write index, so it must start at 0; it ends at 6, one past the
        // bird at index 5.
        cast.characterCount = 0;
        for (int32_t id : kCast) cast.characters[cast.characterCount++] = id;
        cast.firstMini = kCastFirstMini;
        cast.animationBudgets[0] = kCastAnimationBudget;
        PostCharacterRequest(cast, kOutroCharacterLocalMode);
        // Installed before the cut-scene state is created, so that its end cannot come unnoticed.
        g_CutSceneFinishedCallback = &OnCutSceneFinished;
        m_Request.Reset();
        m_Request.sceneBank = g_GraphicsBank;
        m_Request.dataBank = g_DataBank;
        m_Request.soundBank = g_SoundBank;
        std::snprintf(m_Request.replyStateName, sizeof m_Request.replyStateName, "%s", kStateName);
        // Select skips the story while skipping is allowed.
        m_Request.skipButtons[0] = kOutroSkipButton;
        auto* host = new GSCutSceneState(new DoCutSceneState(kCutScene, g_DataBank, m_Request, -1), true);
        SpawnSubState(kOutroCutSceneSubState, host, false, false);
        // The cut-scene's begin uncovers the load screen the outro put up.
        if (m_LoadScreenHeld) {
            m_LoadScreenHeld = false;
            if (GSTopState* top = OutroTop()) top->PopLoadScreen();
        }
        m_Wait.Reset();
        m_OutroStep = OUTRO_WATCH;
        return -1;
    }
    // The step does not move while the sub-state lives; OnMessage or OnCutSceneFinished change it
    // from outside. The wait is polled only once the sub-state is gone.
    case OUTRO_WATCH:
        // The cut-scene's "INTRO_DONE" moves on to the flashes, its end to the fade; a host
        // gone unheard does not hold the game.
        if (GetSubState(kOutroCutSceneSubState) == nullptr &&
            m_Wait.Poll("the outro cut-scene", WaitStatus::Busy) == WaitStatus::Failed) {
            m_OutroStep = OUTRO_FADE;
        }
        return -1;
    case OUTRO_FLASHES:
        SetControlInhibitor(true);
        SpawnState(new GSOutroFlashes(GetMissionBank()), false, false);
        // Moved on in the same call as the spawn, so the flashes are spawned only once.
        m_OutroStep = OUTRO_FADE;
        return -1;
    default: return 0;
    }
}

// Handles the result, clear and fade steps itself and leaves those between to RunWonOutro. A lost
// duel goes from clear directly to fade.
int32_t GSOutroMission::UpdateOutro() {
    if (m_OutroStep > OUTRO_RESULT && !IsMissionFailed() && HasWon()) UpdateMusic();
    switch (m_OutroStep) {
    case OUTRO_RESULT:
        UpdateClips();
        if (GSMissionState::UpdateOutro() == -1) return -1;
        // The flag pairs one push with one pop. The pop comes on a loss, at the start of the
        // cut-scene, or in Cleanup or the destructor if the outro is cut short.
        if (!m_LoadScreenHeld) {
            m_LoadScreenHeld = true;
            if (GSTopState* top = OutroTop()) top->PushLoadScreen(true);
        }
        if (VehicleMover* trailer = GSGameState::GetPlayerTrailer()) trailer->Disable();
        if (VehicleMover* truck = PlayerTruck()) truck->Disable();
        m_Wait.Reset();
        m_OutroStep = OUTRO_CLEAR;
        return -1;
    case OUTRO_CLEAR:
        g_HudVisible = 0;
        UpdateClips();
        // Release may need several calls. The flag keeps its success, so neither this step nor
        // Unload calls it again afterwards.
        if (!m_PropsReleased) m_PropsReleased = m_Props.Release();
        // Goes on when bars and props are gone, or when the wait gives up: Poll is told Busy here
        // but can still answer Failed.
        if (!(ClipsHidden() && m_PropsReleased) &&
            m_Wait.Poll("the duel's props to go", WaitStatus::Busy) == WaitStatus::Busy) {
            return -1;
        }
        if (!HasWon()) {
            if (m_LoadScreenHeld) {
                m_LoadScreenHeld = false;
                if (GSTopState* top = OutroTop()) top->PopLoadScreen();
            }
            m_OutroStep = OUTRO_FADE;
            return -1;
        }
        m_OutroStep = OUTRO_LAND;
        return -1;
    case OUTRO_FADE:
        m_FinalFade = true;
        GrSetExtraPassFlag(1);
        if (GSTopState* top = OutroTop()) top->PushFade(false, false);
        // The volume is restored after the stop because OnResultDone faded it to 0, and on a loss
        // UpdateMusic does not bring it back.
        Music::Stop();
        Music::SetVolume(MusicTheme::Current().GetMusicVolume());
        MarkOutroDone();
        return 0;
    default: return RunWonOutro();
    }
}

// --- Leaving. ---

int32_t GSOutroMission::Unload() {
    // The props go before the clips, and the base class unloads last.
    switch (m_UnloadStep) {
    case 0:
        m_PlayerBar.SetOpacity(0.0f, false);
        m_RivalBar.SetOpacity(0.0f, false);
        m_Wait.Reset();
        m_UnloadStep = 1;
        return -1;
    case 1:
        if (!m_PropsReleased) m_PropsReleased = m_Props.Release();
        if (!m_PropsReleased && m_Wait.Poll("the duel's props to go", WaitStatus::Busy) == WaitStatus::Busy) return -1;
        m_UnloadStep = 2;
        return -1;
    case 2: {
        // The && stops at the first clip that is not yet unloaded, so the clips go one after
        // another, over several calls if need be.
        const bool clips = m_PlayerBar.Unload() && m_RivalBar.Unload() && m_Turbo.Unload();
        if (!clips && m_Wait.Poll("the duel's clips to unload", WaitStatus::Busy) == WaitStatus::Busy) return -1;
        m_UnloadStep = 3;
        return -1;
    }
    default: return GSMissionState::Unload();
    }
}

void GSOutroMission::Cleanup() {
    GSMissionState::Cleanup();
    if (GSHud::IsBuilt()) {
        g_Hud.RemoveHudDialog(&m_PlayerBar);
        g_Hud.RemoveHudDialog(&m_RivalBar);
        g_Hud.RemoveHudDialog(&m_Turbo);
    }
    ReleaseStoryBlocks();
    // Recorded only for a win, so a lost or abandoned duel leaves the character unfinished.
    if (HasWon()) {
        if (PlayerProfile* profile = g_PlayerProfile) profile->SetCharacterFinished();
    }
    g_HudVisible = 1;
    // Takes back the fade pushed by the outro's last step; if that step was not reached there is
    // nothing to pop.
    if (m_FinalFade) {
        m_FinalFade = false;
        if (GSTopState* top = OutroTop()) top->PopFade(false, false);
    }
    if (m_LoadScreenHeld) {
        m_LoadScreenHeld = false;
        if (GSTopState* top = OutroTop()) top->PopLoadScreen();
    }
}

void GSOutroMission::Draw() {
    GSMissionState::Draw();
    m_Props.DrawArrow();
}
