/*
 * Runs the shared stages of a mission: set-up, a stepped load, an intro movie, timed play, a win
 * or loss, an outro and the clean-up. The staged base class calls the hooks; a step answers -1
 * while it needs another tick, and waits are bounded, so a missing or broken asset is dropped
 * rather than stopping the mission. Setup freezes the truck, StartDriving lets it go and EndPlay
 * freezes it again. EndPlay also raises three input blocks, which Cleanup lowers. The clips share
 * either the mission's own bank or the graphics bank, so the intro's movie has to leave before a
 * result movie can load.
 */
#include "gameplay/missions/GSMissionState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/MusicTheme.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "input/Controllers.h"
#include "scene/Material.h"
#include "shell/GameClock.h"
#include "sound/Music.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/CareerState.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/movers/UserData.h"
#include "states/gui/MenuInput.h"

#include <cstdio>
#include <cstring>

// Set by Setup and cleared by Cleanup, so it covers the load and the outro as well as the play.
uint8_t g_InMission = 0;
// Raised by Cleanup when a mission outside the career has run its outro to the end; nothing here
// lowers it again.
uint8_t g_MissionEndFlag = 0;

namespace {

constexpr int32_t kFirstMenuButton = 0;
constexpr int32_t kMissionExtraLine = 11;
constexpr int32_t kCloseJourneys = 3;
constexpr int32_t kGalleryOutro = 113;
// The gallery condition is this base plus the record's index: index 4 meets condition 106 when won
// in the career, and 93 when won from the menu.
constexpr int32_t kGalleryCareerBase = 102;
constexpr int32_t kGalleryMenuBase = 89;
constexpr int32_t kOutroIndex = 11;
constexpr uint32_t kBankMemoryKind = 2;
// The four bounded waits of the load: archive, samples, playlist, speech.
enum Wait : int32_t { ARCHIVE = 0, SAMPLES = 1, PLAYLIST = 2, SPEECH = 3 };

// A null name becomes an empty one, which the rest of the code reads as "no movie" or "no
// archive". A name too long for the buffer is cut but still terminated.
void CopyName(char* to, size_t capacity, const char* name) {
    std::snprintf(to, capacity, "%s", name ? name : "");
}

// With this cheat on, Setup does not mark the mission as started and a win outside the career is
// not recorded. Career wins are still recorded.
bool UnlockCheatOn() { return CheatTable::IsOn(CheatTable::MISSIONS); }

// Whether the game's data holds the file (logged when it does not).
bool DataFileThere(const char* name, const char* extension) {
    char file[48];
    std::snprintf(file, sizeof file, "%s%s", name, extension);
    // A negative size means missing; an empty file still counts as there.
    if (GetArchiveFileSize(file) >= 0) return true;
    DebugPrint("WARNING: the mission's %s is missing; it plays without it\n", file);
    return false;
}

} // namespace

// The default intro movie is copied in here, so a derived mission can replace it with
// SetIntroMovie, or pass null to have no intro at all.
GSMissionState::GSMissionState() : GSStagedState(2) {
    SetKind(kNoMission);
    CopyName(m_IntroMovie, sizeof m_IntroMovie, kIntroMovie);
    m_Movie.SetCallbackTarget(&m_Listener);
    m_Reward.Reset();
}

// The listener and the HUD widgets are members of this object, so the movie and the HUD must let
// go of them first. The sound goes before the archive its sample came from, and the bank goes last
// because the streamed archive sits in its slots. The null checks allow for Unload having released
// these already.
GSMissionState::~GSMissionState() {
    m_Movie.SetCallbackTarget(nullptr);
    RemoveHudWidgets();
    m_CheckSound.Release();
    if (m_Archive != nullptr) ReleaseArchive(&m_Archive);
    if (m_SampleArchive != nullptr) SampleArchive::Release(&m_SampleArchive);
    if (m_SpeechBank != nullptr) SoundArchive::Release(&m_SpeechBank);
    if (m_MissionBank != nullptr) T_ARCBANK::Release(&m_MissionBank);
}

// --- Settings of the derived missions. ---

void GSMissionState::SetMissionArchive(const char* name) {
    CopyName(m_ArchiveName, sizeof m_ArchiveName, name);
    // The count is only 0 or 1; at 0 RequestAssets makes no mission bank and streams no archive.
    m_ArchiveCount = name != nullptr && name[0] != '\0' ? 1 : 0;
}

void GSMissionState::SetWinMovie(const char* name) { CopyName(m_WinMovie, sizeof m_WinMovie, name); }
void GSMissionState::SetStandardResources(const char* archive, const char* winMovie, const char* loseMovie) {
    SetMissionArchive(archive);
    SetLoadMissionPhysics(true);
    UseSampleBank(true);
    UseSpeechBank(true);
    SetWinMovie(BuildResourceName(winMovie, 1));
    SetLoseMovie(BuildResourceName(loseMovie, 1));
}

void GSMissionState::SetLoseMovie(const char* name) { CopyName(m_LoseMovie, sizeof m_LoseMovie, name); }
void GSMissionState::SetIntroMovie(const char* name) { CopyName(m_IntroMovie, sizeof m_IntroMovie, name); }

// Falls back to the graphics bank when the mission has no bank of its own, so the result can still
// be null if neither exists.
T_ARCBANK* GSMissionState::GetMissionBank() const {
    return m_MissionBank != nullptr ? m_MissionBank : g_GraphicsBank;
}

VehicleMover* GSMissionState::PlayerTruck() {
    // The player's vehicle: the career's truck, or the mission's own special vehicle.
    if (VehicleMover* truck = GSGameState::GetPlayerTruck()) return truck;
    // This can also come out null, so callers test the result before using it.
    return ObjectCast<VehicleMover>(g_PlayerMover);
}

void GSMissionState::LoadMissionPhysics(GameLaunchInfo* launch) {
    if (!m_LoadMissionPhysics || launch == nullptr) return;
    char name[32];
    // Mission 7 gives "missionphy7", set as the launch's second name beside its first.
    std::snprintf(name, sizeof name, "missionphy%d", GetMissionNumber());
    launch->SetSecondName(name);
}

// --- Speech, sounds, messages and the counter. ---

void GSMissionState::Say(const char* line) {
    // A line asked for before the bank has loaded is dropped, not kept for later.
    if (m_SpeechBank == nullptr || !m_SpeechBank->IsLoaded() || line == nullptr) return;
    speech::SetNextLineVolume(Sound::kMaxVolume);
    m_SpeechBank->QueueLine(line, nullptr, nullptr, 1.0f);
}

void GSMissionState::SayConversation(int32_t id) {
    if (m_SpeechBank == nullptr || !m_SpeechBank->IsLoaded()) return;
    char name[16];
    std::snprintf(name, sizeof name, "%d", id);
    m_SpeechBank->QueueConversation(name, nullptr, nullptr, 1.0f);
}

void GSMissionState::SayConversation(const char* name) {
    if (m_SpeechBank == nullptr || !m_SpeechBank->IsLoaded() || name == nullptr) return;
    m_SpeechBank->QueueConversation(name, nullptr, nullptr, 1.0f);
}

bool GSMissionState::PlayCheckSound() {
    // The order of the tests matters: a slot is acquired only once the sample is bound, and on
    // false nothing plays.
    if (m_SampleArchive == nullptr || !m_CheckBound || !m_CheckSound.AcquireSlot()) return false;
    m_CheckSound.SetVolume(Sound::kMaxVolume);
    m_CheckSound.Play();
    return true;
}

void GSMissionState::ShowMessage(uint32_t textId) {
    m_Message.SetTextId(textId);
    m_Message.Show(false);
    // Each new message restarts the time, so it gets its full showing even if it replaces one
    // still up. Update counts this down and hides the message.
    m_MessageTime = kMessageSeconds;
}

void GSMissionState::ShowMessageText(const lstring& text) {
    m_Message.SetText(text);
    m_Message.Show(false);
    m_MessageTime = kMessageSeconds;
}

void GSMissionState::SetMessageColours(uint32_t text, uint32_t shadow) {
    m_Message.SetTextColour(text);
    m_Message.SetShadowColour(shadow);
}

void GSMissionState::SetCounter(int32_t value, int32_t maximum) {
    m_Counter.SetScore(value, maximum);
    // Only a rise earns the effect and the bonus, and it earns them once per call: going from 2 to
    // 5 with a bonus time of 10 adds 10 seconds, not 30. A fall is just stored, so climbing back
    // afterwards earns the bonus again.
    if (value > m_LastCounter) {
        m_Counter.Collect();
        const int32_t bonus = m_Record != nullptr ? m_Record->m_bonusTime : 0;
        if (bonus > 0) m_Timer.AddTime(static_cast<float>(bonus));
    }
    m_LastCounter = value;
}

void GSMissionState::StartDriving() {
    // Both the movie's go label and OnIntroDone come here; the first one starts the drive and the
    // second does nothing, so the truck and the clock are released once.
    if (m_ClockStarted) return;
    m_ClockStarted = true;
    if (VehicleMover* truck = PlayerTruck()) {
        truck->SetControlMode(VehicleMover::CONTROL_PLAYER);
        truck->Unfreeze();
    }
    GameClock::Resume();
}

void GSMissionState::SetTimeFromStartPoint(float floor) {
    UserData* point = nullptr;
    // The user's own action points are asked first, and the land's first point with the mission's
    // code is the fallback.
    if (Land::GetUserActionPointCount() == 0 || !Land::GetUserActionPoint(&point, m_MissionCode, 0, -1) ||
        point == nullptr) {
        point = Land::FindFirstActionPoint(m_MissionCode, 0, -1);
    }
    if (point == nullptr) {
        DebugPrint("WARNING: %s: no start point %d gives the mission's time\n", GetName(), m_MissionCode);
        m_Timer.SetTime(floor > 0.0f ? floor : 0.0f);
        return;
    }
    const float seconds = static_cast<float>(point->m_Key84);
    // The floor replaces only a time below one second; it is not a minimum. With a floor of 60, a
    // point giving 0 yields 60, but one giving 45 yields 45. Without a floor, a negative time
    // becomes 0.
    m_Timer.SetTime(floor > 0.0f && seconds < 1.0f ? floor : (seconds < 0.0f ? 0.0f : seconds));
}

// --- Set-up and loading. ---

void GSMissionState::Setup() {
    // Without a profile the code and the career flag keep the values they had. Without a record
    // the mission still runs, but the later steps that store its result or pay its reward are
    // passed over.
    g_InMission = 1;
    GSStagedState::Setup();
    if (const PlayerProfile* profile = g_PlayerProfile) {
        const MissionLaunch& launch = profile->m_LaunchInfo.m_Mission;
        m_MissionCode = launch.code;
        m_Career = launch.outsideCareer == 0;
    }
    SetControlInhibitor(false);
    m_Record = g_GameWorld != nullptr ? g_GameWorld->FindMission(GetMissionNumber()) : nullptr;
    if (m_Record == nullptr) {
        DebugPrint("WARNING: DID NOT OBTAIN MISSION INFO!\n");
    } else if (!UnlockCheatOn()) {
        // Marked as started already here, before anything has loaded, so leaving early still
        // counts as an attempt.
        m_Record->m_status.bits |= MISSION_STARTED;
    } else {
        DebugPrint("Mission not set to attempted because the unlocking cheat is on.\n");
    }
    if (VehicleMover* truck = PlayerTruck()) {
        // The truck stays frozen through the load and the start of the intro, until StartDriving
        // gives control to the player.
        truck->SetControlMode(9);
        truck->Freeze();
    }
    char playlist[32];
    std::snprintf(playlist, sizeof playlist, "MISSMUSIC%d", GetMissionNumber());
    // The playlist is only requested here: AssetsLoaded waits for it and OnIntroDone starts the
    // music.
    Music::LoadPlaylist(playlist);
    Music::SetLooping(true);
    m_Timer.Reset();
    m_Timer.SetDirection(GSTimeDisplay::DOWN);
    m_Timer.SetLimit(0);
    m_Timer.SetTickPoint(10);
    // The clock counts down to 0 but stands still until OnIntroDone sets it running, so neither
    // the load nor the intro costs the player time.
    m_Timer.SetRunning(false);
}

void GSMissionState::RequestAssets() {
    // Everything here is only asked for; AssetsLoaded and the later load steps do the waiting. The
    // bank has to be settled first, because the archive and the three HUD clips are all loaded
    // into whatever GetMissionBank answers.
    m_AssetsRequested = true;
    m_ParentBank = g_GraphicsBank;
    // The sub-bank takes its slot size from its parent, so a parent without one cannot carry it.
    if (m_ArchiveCount > 0 && m_ParentBank != nullptr && m_ParentBank->GetSlotSize() > 0) {
        m_MissionBank = T_ARCBANK::CreateSubBank(m_ParentBank, kMissionBankSlots, "Mission");
        if (m_MissionBank != nullptr) {
            m_MissionBank->SetMemoryKind(kBankMemoryKind);
            if (!m_MissionBank->Allocate(kMissionBankSlots, m_ParentBank->GetSlotSize(), 0)) {
                DebugPrint("ERROR: %s: the Mission bank has no memory; the Graphics bank is used\n", GetName());
                // The lines below rely on the pointer being null after this, since that is what
                // makes GetMissionBank answer the graphics bank.
                T_ARCBANK::Release(&m_MissionBank);
            }
        }
        T_ARCBANK* bank = GetMissionBank();
        const int32_t slots = T_ARCBANK::SlotsForArchive(m_ArchiveName, bank, false);
        if (slots < 0) {
            DebugPrint("ERROR: %s: the mission archive %s is missing; the mission plays without it\n", GetName(),
                       m_ArchiveName);
        } else if (bank != nullptr) {
            m_Archive = bank->StreamArchive(m_ArchiveName, slots, -1, 0);
        }
    }
    char name[40];
    if (m_UseSampleBank) {
        std::snprintf(name, sizeof name, "MissionSound%d", GetMissionNumber());
        // A missing bank is logged and the mission goes on silent.
        if (g_SoundBank != nullptr && DataFileThere(name, ".hdr")) {
            m_SampleArchive = SoundArcBank_c::StreamArchive(g_SoundBank, name, 1, -1);
        }
    }
    if (m_UseSpeechBank) {
        std::snprintf(name, sizeof name, "Mission%d_Speech", GetMissionNumber());
        if (DataFileThere(name, ".hdr")) m_SpeechBank = SpeechBank::Reference(name);
    }
    T_ARCBANK* bank = GetMissionBank();
    if (m_HasTimer) m_Timer.LoadClip("right_title", bank);
    if (m_HasCounter) m_Counter.Load("left_title", bank);
    m_Warning.Load(BuildResourceName("potWarning", 1), bank);
}

bool GSMissionState::AssetsLoaded() {
    auto settle = [this](Wait which, const char* what, WaitStatus status) {
        // Once settled, an asset is not polled again, so a failure is handled and its archive
        // released just once. An asset that was never requested has a null pointer and settles as
        // done straight away.
        if (m_Settled[which]) return;
        const WaitStatus result = m_Wait[which].Poll(what, status);
        if (result == WaitStatus::Busy) return;
        m_Settled[which] = true;
        if (result != WaitStatus::Failed) return;
        // What failed is let go; the mission plays with what loaded.
        if (which == ARCHIVE && m_Archive != nullptr) ReleaseArchive(&m_Archive);
        if (which == SAMPLES && m_SampleArchive != nullptr) SampleArchive::Release(&m_SampleArchive);
        if (which == SPEECH && m_SpeechBank != nullptr) SoundArchive::Release(&m_SpeechBank);
    };
    settle(ARCHIVE, m_ArchiveName, m_Archive != nullptr ? ArchiveWaitStatus(m_Archive) : WaitStatus::Done);
    settle(SAMPLES, "MissionSound",
           m_SampleArchive != nullptr ? SoundArchiveWaitStatus(m_SampleArchive) : WaitStatus::Done);
    settle(PLAYLIST, "MISSMUSIC", PlaylistWaitStatus());
    settle(SPEECH, "Mission_Speech", m_SpeechBank != nullptr ? SoundArchiveWaitStatus(m_SpeechBank) : WaitStatus::Done);
    // All four were polled above before this test, so a slow archive does not keep the others from
    // settling in the same tick.
    return m_Settled[ARCHIVE] && m_Settled[SAMPLES] && m_Settled[PLAYLIST] && m_Settled[SPEECH];
}

int32_t GSMissionState::Load() {
    // Each call does at most one step and answers -1; 0 comes on the call after the last step. A
    // step that is still waiting leaves the counter alone and is run again.
    switch (m_LoadStep) {
    case 0:
        if (States::BaseState::Load() == -1) return -1;
        ++m_LoadStep;
        return -1;
    case 1:
        RequestAssets();
        ++m_LoadStep;
        return -1;
    case 2:
        if (!AssetsLoaded()) return -1;
        if (GSHud::IsBuilt() && m_Archive != nullptr) g_Hud.SetSecondIconArchive(m_Archive);
        if (m_SampleArchive != nullptr && !m_CheckBound) m_CheckBound = m_CheckSound.SetSample(m_SampleArchive, "Check", true);
        // The first wait served the archive until now. It is reused for the timer, the counter and
        // the warning in turn, so it must be reset before each, or one clip would inherit the time
        // used by the one before.
        m_Wait[0].Reset();
        ++m_LoadStep;
        return -1;
    case 3:
        if (m_HasTimer) {
            const WaitStatus clip = m_Wait[0].Poll("right_title", WaitStatusOf(m_Timer.Clip().IsMovieReady()));
            // Only a busy clip holds the load; a failed one falls through and the mission goes on.
            if (clip == WaitStatus::Busy) return -1;
            m_Timer.Clip().PlayRange("intro_start", "intro_end", true);
            if (m_SampleArchive != nullptr) {
                m_Timer.SetWarningSound("timerWarning", m_SampleArchive);
                m_Timer.SetExpirySound("timerExpiry", m_SampleArchive);
            }
            m_Timer.SetOpacity(1.0f, false);
            m_Timer.SetTickPoint(10);
            m_Timer.SetAlignment(0, 0);
            m_Timer.SetPosition(615 + m_TimerOffsetX, 5 + m_TimerOffsetY, true);
            m_Timer.SetDepth(kTimerDepth);
            if (GSHud::IsBuilt()) g_Hud.SetHudDialog(&m_Timer);
        }
        m_Wait[0].Reset();
        ++m_LoadStep;
        return -1;
    case 4:
        if (m_HasCounter) {
            const WaitStatus clip = m_Wait[0].Poll("left_title", WaitStatusOf(m_Counter.IsReady()));
            if (clip == WaitStatus::Busy) return -1;
            m_Counter.SetPosition(35, 45, true);
            m_Counter.SetDepth(kTimerDepth);
            if (GSHud::IsBuilt()) g_Hud.SetHudDialog(&m_Counter);
            m_Counter.SetOpacity(1.0f, false);
        }
        m_Wait[0].Reset();
        ++m_LoadStep;
        return -1;
    case 5:
        if (m_Wait[0].Poll("potWarning", WaitStatusOf(m_Warning.IsReady())) == WaitStatus::Busy) return -1;
        ++m_LoadStep;
        return -1;
    default: return 0;
    }
}

// --- Intro. ---

void GSMissionState::MovieListener::OnLabel(FlashDialog* /*dialog*/, const char* name, int32_t /*index*/,
                                           float /*time*/) {
    // The go label lets the player drive off while the rest of the movie is still playing.
    if (name != nullptr && std::strcmp(name, kGoLabel) == 0) m_Owner->StartDriving();
}

void GSMissionState::OnSetupDone() {
    g_HudVisible = 1;
    if (m_IntroMovie[0] != '\0') {
        m_Movie.LoadOwnMovie(m_IntroMovie, GetMissionBank(), g_SoundBank, nullptr);
        m_Movie.SetAlignment(1, 1);
        m_Movie.SetRect(320, 237, kMovieDepth, 590, 465, true);
        m_Movie.SetCallbackTarget(&m_Listener);
        m_MovieLoaded = true;
        m_Wait[0].Reset();
    }
    if (VehicleMover* truck = PlayerTruck()) truck->m_Health = 100.0f;
}

int32_t GSMissionState::UpdateIntro() {
    m_Timer.Update();
    m_Counter.Update();
    if (!m_MovieLoaded) return 0;
    // Stopped but not finished means the movie has never been started. Once it has played, the
    // mode and the finished flag take the other path below.
    if (m_Movie.GetMode() == FlashDialog::MODE_STOPPED && !m_Movie.IsFinished()) {
        // Still loading: wait (bounded) for the movie, then play it whole.
        const WaitStatus ready = m_Wait[0].Poll(m_IntroMovie, WaitStatusOf(m_Movie.IsMovieReady()));
        if (ready == WaitStatus::Busy) return -1;
        // A movie that failed or has no frames ends the intro at once, so the mission starts
        // without it.
        if (ready == WaitStatus::Failed || m_Movie.OwnMovie().GetNumFrames() <= 0) return 0;
        m_Movie.PlayAll();
        return -1;
    }
    m_Movie.Update();
    return m_Movie.IsFinished() ? 0 : -1;
}

void GSMissionState::OnIntroDone() {
    Music::PlayShuffledFadeIn(MusicTheme::Current().GetMusicVolume());
    LowerBlock(g_BlockPause);
    // Covers an intro with no movie, or one that never reached its go label; after the label this
    // call does nothing.
    StartDriving();
    OnPlayStart();
    if (m_HasTimer) m_Timer.SetRunning(true);
    // The movie must no longer be playing, since BasePlayStep unloads it only then.
    m_Movie.Stop();
}

// --- Play. ---

int32_t GSMissionState::BasePlayStep() {
    // Tried again on each play tick until the unload succeeds, because a movie may not be able to
    // go at once.
    if (m_MovieLoaded && m_Movie.GetMode() != FlashDialog::MODE_PLAYING && !m_ResultMovieShown) {
        // The intro's movie has done its work: it goes before a result movie needs the room.
        if (m_Movie.UnloadOwnMovie()) m_MovieLoaded = false;
    }
    // Read once, before the clock moves, so the tick that completes the mission takes no more time
    // off. A clock that had already expired still loses below.
    const bool complete = IsMissionComplete();
    if (m_HasTimer && !complete) m_Timer.Update();
    if (m_HasCounter) m_Counter.Update();
    if (m_HasTimer) {
        const float left = m_Timer.GetTime();
        if (left < kWarningBelow && !m_WarningShown) {
            m_WarningShown = true;
            m_Warning.Start();
            if (GSHud::IsBuilt()) g_Hud.SetHudDialog(&m_Warning);
        } else if (left >= kWarningBelow && m_WarningShown) {
            // Time added (a bonus) lifts the clock back over the warning: the countdown
            // goes, and the next dip below 11 s shows it again.
            m_WarningShown = false;
            m_Warning.Cancel();
        }
        m_Warning.Update();
        // Said once per dip under the limit; a bonus that lifts the clock above it arms the line
        // again.
        if (left < kHurryBelow && !m_HurrySaid) {
            m_HurrySaid = true;
            Say("Hurry");
        } else if (left > kHurryBelow) {
            m_HurrySaid = false;
        }
    }
    // A failure, or the clock running out, beats a completion of the same tick.
    if (IsMissionFailed() || (m_HasTimer && m_Timer.IsExpired())) {
        Say("Fail");
        return LOST_RESULT;
    }
    if (complete) {
        Say("Pass");
        return WON_RESULT_ALT;
    }
    return GOING_ON;
}

int32_t GSMissionState::UpdatePlay() { return BasePlayStep(); }

int32_t GSMissionState::EndPlay(int32_t result, uint32_t argument) {
    const int32_t answer = GSStagedState::EndPlay(result, argument);
    m_ResultArgument = 0;
    if (VehicleMover* truck = PlayerTruck()) truck->Freeze();
    RaiseBlock(g_BlockPause);
    RaiseBlock(g_BlockForceFeedback);
    RaiseBlock(g_BlockCameraChange);
    Controllers::StopEffects();
    // Records that the three blocks were raised, so that Cleanup lowers them exactly when this
    // ran.
    m_PlayEnded = true;
    if (m_HasTimer) m_Timer.SetRunning(false);
    return answer;
}

void GSMissionState::SaveAndHideHud() {
    // Only the first call saves the value; a second would save the 0 written below and the HUD
    // would stay hidden after the mission.
    if (!m_HudSaved) {
        m_SavedHud = g_HudVisible;
        m_HudSaved = true;
    }
    g_HudVisible = 0;
}

void GSMissionState::OnWon() {
    SaveAndHideHud();
    Music::FadeVolume(0, 0.5f, false);
    PlayResultMovie(true);
    if (m_Record == nullptr) return;
    // A career win is recorded whatever the record's enabled flag or the cheat says; outside the
    // career both must allow it.
    if (m_Career || (m_Record->m_Enabled && !UnlockCheatOn())) {
        uint8_t& bits = m_Record->m_status.bits;
        if (m_Career) {
            // A career win also clears the open and reopened bits, leaving the others, such as the
            // started bit, as they were.
            bits = static_cast<uint8_t>((bits & ~(MISSION_OPEN | MISSION_WON | MISSION_REOPENED)) | MISSION_WON);
        } else {
            bits |= MISSION_WON_OUTSIDE_CAREER;
        }
    }
    const int32_t reward = m_Record->m_cashReward;
    // Outside the career only the mission with index 0 pays. The count-up here is for show; the
    // money goes into the bonus tally, which Cleanup has the profile pay out.
    if (reward >= 1 && (m_Career || m_Record->m_Index == 0)) {
        m_Reward.row = 0;
        m_Reward.target = -1.0f;
        m_Reward.rate = 2.0f;
        m_Reward.Start(reward);
        if (PlayerProfile* profile = g_PlayerProfile) {
            profile->GetCareer().GetBonusTally().AddEvent(kMissionExtraLine, reward);
        }
    }
}

void GSMissionState::OnLost() {
    SaveAndHideHud();
    Music::FadeVolume(0, 0.5f, false);
    PlayResultMovie(false);
    if (m_Career && m_Record != nullptr && m_Record->m_Enabled) m_Record->SetCompleted(kCloseJourneys);
}

void GSMissionState::PlayResultMovie(bool win) {
    // The name is kept as pending because the movie often cannot load yet. UpdateOutro tries again
    // each tick until it loads or is given up, and either way the name is emptied.
    CopyName(m_PendingMovie, sizeof m_PendingMovie, win ? m_WinMovie : m_LoseMovie);
    m_ResultWait.Reset();
    TryResultMovie();
}

void GSMissionState::TryResultMovie() {
    if (m_PendingMovie[0] == '\0') return;
    T_ARCBANK* bank = GetMissionBank();
    // Without a bank the movie is treated like a missing one and dropped.
    const int32_t slots = bank != nullptr ? T_ARCBANK::SlotsForArchive(m_PendingMovie, bank, true) : -1;
    if (slots < 0) {
        DebugPrint("ERROR: %s: the result movie %s is missing; the outro goes on without it\n", GetName(),
                   m_PendingMovie);
        m_PendingMovie[0] = '\0';
        return;
    }
    // The intro's movie must have gone first, and the result must fit the bank's room.
    const bool room = !m_MovieLoaded && slots <= bank->LargestFreeRun();
    if (!room) {
        if (m_MovieLoaded && m_Movie.GetMode() != FlashDialog::MODE_PLAYING && m_Movie.UnloadOwnMovie()) {
            m_MovieLoaded = false;
        }
        // The status passed is always busy, so this wait serves purely as a time limit on finding
        // room.
        if (m_ResultWait.Poll(m_PendingMovie, WaitStatus::Busy) == WaitStatus::Failed) {
            DebugPrint("ERROR: %s: the result movie %s never found room in its bank; dropped\n", GetName(),
                       m_PendingMovie);
            m_PendingMovie[0] = '\0';
        }
        return;
    }
    m_Movie.LoadOwnMovie(m_PendingMovie, bank, g_SoundBank, nullptr);
    m_Movie.SetAlignment(1, 1);
    m_Movie.SetRect(320, 237, kResultDepth, 590, 465, true);
    // The listener belongs to the intro; a result movie must not reach StartDriving through a
    // label.
    m_Movie.SetCallbackTarget(nullptr);
    m_MovieLoaded = true;
    m_ResultMovieShown = true;
    m_ResultStarted = false;
    m_Wait[0].Reset();
    m_PendingMovie[0] = '\0';
}

void GSMissionState::OnResultDone() {
    m_Timer.SetOpacity(0.0f, false);
    m_Counter.SetOpacity(0.0f, false);
    if (m_HasCounter) m_Counter.OutroWin();
    if (m_HasTimer) m_Timer.Clip().PlayRange("outro_win_start", "outro_win_end", true);
}

bool GSMissionState::MovieDone() const {
    // With no result movie there is nothing to wait for. Otherwise it must have started first, as
    // the dialog's state may still be the intro's.
    return !m_ResultMovieShown ||
           (m_ResultStarted && (m_Movie.IsFinished() || m_Movie.GetMode() == FlashDialog::MODE_STOPPED));
}

int32_t GSMissionState::UpdateOutro() {
    m_Reward.Update();
    if (m_HasTimer && !IsMissionComplete()) m_Timer.Update();
    if (m_HasCounter) m_Counter.Update();
    TryResultMovie();
    if (m_ResultMovieShown) {
        // The dialog still reads as stopped and finished from the count-down's movie, so
        // whether the result has started is kept here.
        if (!m_ResultStarted) {
            // Waiting for the movie to load (bounded), then it plays from its start.
            const WaitStatus ready = m_Wait[0].Poll("result movie", WaitStatusOf(m_Movie.IsMovieReady()));
            if (ready == WaitStatus::Done && m_Movie.OwnMovie().GetNumFrames() > 0) {
                m_Movie.PlayAll();
                m_ResultStarted = true;
            } else if (ready != WaitStatus::Busy) {
                // A movie that failed or has no frames is forgotten, which leaves the outro to the
                // hold time alone.
                m_ResultMovieShown = false;
            }
        } else {
            m_Movie.Update();
        }
    }
    bool done = false;
    // A button press ends the outro at once, cutting off speech and movie, even while the result
    // movie is still pending.
    if (MenuInput::ButtonPressed(MenuInput::BUTTON_SELECT, false) || MenuInput::ButtonPressed(kFirstMenuButton, false)) {
        speech::Stop(true);
        m_Movie.Stop();
        m_ResultHold = 0.0f;
        done = true;
    } else if (m_PendingMovie[0] == '\0' && !m_ResultMovieShown) {
        // No result movie: the hold time alone.
        m_ResultHold -= g_StepTime;
        done = m_ResultHold <= 0.0f && !speech::IsBusy();
    } else if (m_PendingMovie[0] == '\0' && MovieDone()) {
        m_ResultHold -= g_StepTime;
        // The hold starts counting only after the movie is done: with 0.5 s left and steps of 0.25
        // s it runs out on the second tick. Speech still playing keeps the outro open beyond that.
        done = m_ResultHold <= 0.0f && !speech::IsBusy();
    }
    if (!done) return -1;
    // Tells Cleanup that the mission was played through, so it finishes the game.
    m_OutroDone = true;
    return 0;
}

// --- Per tick and drawing. ---

int32_t GSMissionState::Update() {
    // Runs on every tick in any stage, before the stage's own step, so a derived mission's changes
    // are seen by that step in the same tick.
    OnUpdate();
    m_Message.Update();
    if (m_Message.IsVisible()) {
        m_MessageTime -= g_StepTime;
        if (m_MessageTime <= 0.0f) m_Message.Hide(false);
    }
    return GSStagedState::Update();
}

void GSMissionState::Draw() {
    m_Reward.Draw();
    if (!g_GamePaused && m_Movie.GetMode() != FlashDialog::MODE_STOPPED) m_Movie.Draw();
    if (GSHud::IsShowing()) m_Message.Draw();
}

void GSMissionState::OnMessage(States::GSMessage* /*message*/) {}

// --- Leaving. ---

void GSMissionState::Stop() {
    // The timer's sounds come from the sample archive, so they are detached before Unload releases
    // it.
    m_Timer.SetWarningSound(nullptr, nullptr);
    m_Timer.SetExpirySound(nullptr, nullptr);
    // Takes the icon archive back only if it is still this mission's, and removes the truck's map
    // icons before the archive goes.
    if (GSHud::IsBuilt() && m_Archive != nullptr && g_Hud.GetSecondIconArchive() == m_Archive) {
        if (VehicleMover* truck = PlayerTruck()) g_Hud.RemoveMapIcons(truck);
        g_Hud.SetSecondIconArchive(nullptr);
    }
}

int32_t GSMissionState::Unload() {
    // Unload is called again for as long as it answers -1, so the wait is reset on the first call
    // only; resetting it each time would keep the time limit from ever running out.
    if (!m_Unloading) {
        m_Unloading = true;
        m_ResultWait.Reset();
    }
    if (m_Archive != nullptr) ReleaseArchive(&m_Archive);
    m_CheckSound.Stop();
    m_CheckSound.Release();
    m_CheckBound = false;
    if (m_SampleArchive != nullptr) SampleArchive::Release(&m_SampleArchive);
    if (m_SpeechBank != nullptr) {
        // Speech is stopped before the bank holding its lines is released.
        speech::Stop(true);
        SoundArchive::Release(&m_SpeechBank);
    }
    m_Movie.Stop();
    bool clips = m_Movie.UnloadOwnMovie();
    // The call stands left of the && so that every clip is asked to unload on each pass, even when
    // an earlier one is not ready.
    clips = m_Timer.UnloadClip() && clips;
    clips = m_Counter.Unload() && clips;
    clips = m_Warning.Unload() && clips;
    GSGameState* game = GSGameState::GetInstance();
    if (game != nullptr && !game->WaitLocalState(9)) return -1;
    // Clips still coming in are let go of after the load's backstop (logged), with the state.
    if (!clips && m_ResultWait.Poll("the mission's clips to unload", WaitStatus::Busy) == WaitStatus::Busy) return -1;
    // The bank goes once its last slot is free (the bank upkeep deletes it then).
    if (m_MissionBank != nullptr) T_ARCBANK::Release(&m_MissionBank);
    return States::BaseState::Unload();
}

void GSMissionState::RemoveHudWidgets() {
    // The HUD holds pointers to these three members, so they must be taken out before this object
    // goes.
    if (!GSHud::IsBuilt()) return;
    g_Hud.RemoveHudDialog(&m_Timer);
    g_Hud.RemoveHudDialog(&m_Counter);
    g_Hud.RemoveHudDialog(&m_Warning);
}

void GSMissionState::Cleanup() {
    PlayerProfile* profile = g_PlayerProfile;
    if (profile != nullptr) profile->PayMissionTally();
    Music::Stop();
    Music::SetVolume(MusicTheme::Current().GetMusicVolume());
    g_InMission = 0;
    // Blocks are lowered only if EndPlay raised them. Leaving during play means there was no
    // result, and a career mission is then closed just as after a loss.
    if (m_PlayEnded) {
        LowerBlock(g_BlockPause);
        LowerBlock(g_BlockForceFeedback);
        LowerBlock(g_BlockCameraChange);
    } else if (m_Career && m_Record != nullptr && m_Record->m_Enabled) {
        // Left without a result: a career mission closes for a while.
        m_Record->SetCompleted(kCloseJourneys);
    }
    RemoveHudWidgets();
    OnCleanup();
    if (m_OutroDone) {
        if (!m_Career) g_MissionEndFlag = 1;
        if (GSGameState* game = GSGameState::GetInstance()) game->FinishGame();
    }
    const bool won = HasWon();
    if (m_Career) {
        if (won && m_Record != nullptr && g_GameWorld != nullptr) {
            if (m_Record->m_Index == kOutroIndex) g_GameWorld->m_GalleryMap.SetConditionMet(kGalleryOutro, true);
            g_GameWorld->m_GalleryMap.SetConditionMet(m_Record->m_Index + kGalleryCareerBase, true);
        }
    } else if (profile != nullptr) {
        // Lets the menu come back to this mission, whether it was won or not.
        profile->m_MissionMenuReturn = GetMissionNumber();
        profile->SetChanged();
        if (won && m_Record != nullptr && g_GameWorld != nullptr) {
            g_GameWorld->m_GalleryMap.SetConditionMet(m_Record->m_Index + kGalleryMenuBase, true);
        }
    }
    // Restored only if a result hid the HUD; otherwise the value is left as it is.
    if (m_HudSaved) g_HudVisible = m_SavedHud;
}
