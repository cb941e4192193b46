/*
 * Gives the two drop-off missions their own loading, stops and effects on top of GSDropOffMission.
 * Load is polled in both: it answers -1 while something is still awaited and 0 when done. The
 * school bus treats a stop as a small state machine, which OnArrive starts and IsDropDone moves
 * on, while Update advances the camera that its steps wait for. The downhill mission has no such
 * sequence: OnArrive sets off the flash, the clip and the speech, and Draw and UpdatePlay play
 * them out. In both, the current index is taken to be already past the point just reached.
 */
#include "gameplay/missions/DropOffMissions.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "scene/Material.h"
#include "scene/PCMaterial.h"
#include "shell/GameClock.h"
#include "trading/world/GameLaunchInfo.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/movers/Mover.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int32_t kCharacterLoading = 9;
constexpr int32_t kPassengerMode = 17;
constexpr int32_t kPassengerValue = 42;
constexpr int32_t kDropOffClipDepth = 65423;
constexpr int32_t kLocationImage = 7;

void PlaceClip(FlashMovieDialog* clip) {
    clip->SetAlignment(1, 1);
    clip->SetPosition(320, 144, true);
    clip->SetDepth(kDropOffClipDepth);
    clip->SetLoop(false);
}

} // namespace

// ---- School bus ----

SchoolBusMiss::SchoolBusMiss() {
    SetName("SchoolBusMiss");
    SetMissionNumber(kMissionNumber);
    SetStandardResources("SchoolBusMiss", "schoolwinanim", "schoolloseanim");
    SetPointGroup(kGroup);
    SetHighlightMode(1);
}

// The yaw is 225 degrees, so the eye stands at about (-4.24, 1.5, -4.24) in the truck's frame and
// looks at a point 2 units along its z axis. MoveTo wraps the yaw to -2.356.
DropOffShot SchoolBusMiss::StopShot() {
    DropOffShot shot;
    shot.yaw = 3.9269910f;
    shot.height = 1.5f;
    shot.distance = 6.0f;
    shot.lookAt = Vec3{0.0f, 0.0f, 2.0f};
    return shot;
}

void SchoolBusMiss::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSMissionState::LoadMissionPhysics(launch);
    GameLaunchInfo::SetCharacterAndTrailer(launch, 11, 0, -1);
}

Mover* SchoolBusMiss::FindPassenger() { return g_World.FindMoverById(kPassengerId); }

// Asking has a side effect: while the grace lasts, each call uses up one of its steps. After that
// the answer depends on the character loading alone.
bool SchoolBusMiss::PassengerMayCome() {
    // The character loading gets a few steps to start; once it has gone (or never came)
    // without the passenger, the stops are made without one.
    if (m_PassengerGrace > 0) {
        --m_PassengerGrace;
        return true;
    }
    GSGameState* game = GSGameState::GetInstance();
    if (game == nullptr || !game->IsLocalStateRunning(kCharacterLoading)) return false;
    // Once the loading has all its characters in the world, a passenger who is not among
    // them is not coming: the wait ends there rather than at its backstop.
    const auto* loading =
        dynamic_cast<const GSCharacterLoadingState*>(game->GetLocalStates().GetRunning(kCharacterLoading));
    return loading == nullptr || !loading->IsLoaded();
}

void SchoolBusMiss::Setup() {
    GSDropOffMission::Setup();
    // The passenger comes into the world through the character loading.
    GSLocalMessage message;
    message.type = kCharacterLoading;
    message.mode = kPassengerMode;
    message.value = kPassengerValue;
    if (GSGameState* game = GSGameState::GetInstance()) game->PostLocalMessage(message);
    // Both counters and the loaded flag start afresh here, so that Load waits for the passenger
    // again when the mission is set up another time.
    m_PassengerSteps = 0;
    m_PassengerGrace = kPassengerGraceSteps;
    m_Loaded = false;
}

// Every call runs the base load first and goes on only when that is done. The passenger is looked
// for on each call until found; if none may come, or the wait reaches 600 calls, the load goes on
// with an empty reference, which the later steps check for.
int32_t SchoolBusMiss::Load() {
    if (GSDropOffMission::Load() != 0) return -1;
    if (m_Loaded) return 0;
    if (m_Clip.OwnMovie().IsIdle()) m_Clip.LoadOwnMovie(kDropOffClip, GetMissionBank(), g_SoundBank, nullptr);
    if (m_Passenger.Get() == nullptr) {
        if (Mover* passenger = FindPassenger()) {
            m_Passenger.Set(passenger);
        } else if (PassengerMayCome()) {
            if (++m_PassengerSteps < kPassengerWaitSteps) return -1;
            DebugPrint("ERROR: SchoolBusMiss: the passenger (mover %d) did not come; the stops are made without one\n",
                       static_cast<int>(kPassengerId));
        }
    }
    if (!m_Clip.IsMovieReady()) return -1;
    PlaceClip(&m_Clip);
    // The passenger stays out of sight until IsDropDone enables it at a stop.
    if (auto* passenger = static_cast<Mover*>(m_Passenger.Get())) passenger->Disable();
    m_Loaded = true;
    return 0;
}

void SchoolBusMiss::Start() {
    if (SampleArchive* samples = GetSampleArchive()) m_NoiseBound = m_Noise.SetSample(samples, kBusNoise, true);
    // Starting at zero lets Update fade the noise in by kNoiseStep a tick instead of cutting in at
    // full volume.
    m_NoiseVolume = 0;
    GSDropOffMission::Start();
}

int32_t SchoolBusMiss::Update() {
    m_NoiseVolume = std::min(m_NoiseVolume + kNoiseStep, Sound::kMaxVolume);
    VehicleMover* truck = PlayerTruck();
    // The volume above keeps rising even when no slot is free, so a noise that gets its slot late
    // comes in at the level it would have reached.
    if (m_NoiseBound && truck != nullptr && m_Noise.AcquireSlot()) {
        m_Noise.SetPosition(truck->GetPosition());
        m_Noise.SetVolume(m_NoiseVolume);
        m_Noise.Play();
    }
    // IsDropDone only asks whether the move is done; the move advances here, and would stand still
    // without this call.
    if (m_Camera.IsActive()) m_Camera.Update(g_StepTime);
    m_Clip.Update();
    return GSDropOffMission::Update();
}

// Takes the controls from the player and notes the speed that the settling step compares with. The
// flag pairs one raise of the camera block with one lowering, whether that comes from IsDropDone
// or from Stop.
void SchoolBusMiss::OnArrive() {
    m_StopStep = SETTLING;
    VehicleMover* truck = PlayerTruck();
    if (truck != nullptr) {
        truck->SetControlMode(VehicleMover::CONTROL_PARKED);
        m_StopSpeed = truck->m_Speed;
    }
    if (!m_CameraBlockHeld) {
        RaiseBlock(g_BlockCameraChange);
        m_CameraBlockHeld = true;
    }
}

// Moves the stop on by at most one step a call and answers true once the last step is done. The
// truck and the passenger may each be missing; the steps then run on without them.
bool SchoolBusMiss::IsDropDone() {
    VehicleMover* truck = PlayerTruck();
    // The index has already moved on, so it equals the point count at the last stop.
    const bool stopsRemain = GetCurrentIndex() < GetPointCount();
    auto* passenger = static_cast<Mover*>(m_Passenger.Get());
    switch (m_StopStep) {
    case SETTLING: {
        const float speed = truck != nullptr ? truck->m_Speed : 0.0f;
        // The change since the last call is tested, not the speed itself: from 5.0 to 4.5 the bus
        // is still braking, from 0.05 to 0.0 it is at rest. Either direction counts, so a bus that
        // is picking up speed is not at rest.
        const bool resting = m_StopSpeed - speed < kRestChange && speed <= m_StopSpeed + kRestChange;
        m_StopSpeed = speed;
        if (!resting) return false;
        if (truck != nullptr) truck->Freeze();
        // The frame is read after the freeze, so the shot taken over is measured around a truck
        // that no longer moves.
        m_Camera.Begin(GSCamera::s_Instance, truck != nullptr ? truck->GetMatrix() : Matrix4::Identity());
        m_Camera.MoveTo(StopShot());
        m_StopStep = SWINGING;
        return false;
    }
    case SWINGING:
        if (!m_Camera.IsMoveDone()) return false;
        if (stopsRemain) {
            // The way back starts now and runs while the passenger steps off. At the last stop no
            // new move is set, and the camera keeps the stop shot until End.
            m_Camera.MoveTo(m_Camera.GetTakenOverShot());
            Say("DropOff");
        } else {
            Say("Pass");
        }
        if (passenger != nullptr && truck != nullptr) {
            // The passenger is put at the truck's own place and heading before being enabled, so
            // it does not show up where it was left before.
            passenger->SetMatrix(truck->GetMatrix());
            passenger->Enable();
        }
        m_StepOffTime = 0.0f;
        m_StopStep = STEPPING_OFF;
        return false;
    case STEPPING_OFF:
        m_StepOffTime += g_StepTime;
        // 0.65 of 2 seconds: the passenger goes 1.3 seconds after appearing.
        if (m_StepOffTime < 0.65f * kStepOffSeconds) return false;
        if (passenger != nullptr) passenger->Disable();
        m_StopStep = SWINGING_BACK;
        return false;
    case SWINGING_BACK:
        // At the last stop the earlier move is still the current one and is done, so this passes
        // at once.
        if (!m_Camera.IsMoveDone()) return false;
        if (m_CameraBlockHeld) {
            LowerBlock(g_BlockCameraChange);
            m_CameraBlockHeld = false;
        }
        if (truck != nullptr) {
            truck->Unfreeze();
            truck->SetControlMode(VehicleMover::CONTROL_PLAYER);
        }
        m_Camera.End();
        if (stopsRemain) m_Clip.PlayAll();
        m_StopStep = STOP_DONE;
        return true;
    default: return true;
    }
}

void SchoolBusMiss::Draw() {
    if (GSHud::IsShowing() && m_Clip.GetMode() != FlashDialog::MODE_STOPPED) m_Clip.Draw();
    GSDropOffMission::Draw();
}

// The mission may end in the middle of a stop, so the camera block and the camera are given back
// here if they are still held. Clearing m_NoiseBound keeps Update from taking a sound slot again
// before Start binds the sample anew.
void SchoolBusMiss::Stop() {
    if (m_CameraBlockHeld) {
        LowerBlock(g_BlockCameraChange);
        m_CameraBlockHeld = false;
    }
    if (m_Camera.IsActive()) m_Camera.End();
    m_Clip.Stop();
    m_Noise.Stop();
    m_Noise.Release();
    m_NoiseBound = false;
    m_Passenger.Set(nullptr);
    GSDropOffMission::Stop();
}

// The clip goes before the base mission unloads, since its movie was loaded from the mission's
// bank. Answers -1 until the movie is gone.
int32_t SchoolBusMiss::Unload() {
    if (!m_Clip.UnloadOwnMovie()) return -1;
    return GSDropOffMission::Unload();
}

// ---- Downhill ----

DownhillMiss::DownhillMiss() {
    SetName("DownhillMiss");
    SetMissionNumber(kMissionNumber);
    SetStandardResources("DownhillMiss", "downhillwinanim", "downhillloseanim");
    SetPointGroup(kGroup);
    SetHighlightMode(3);
}

void DownhillMiss::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSMissionState::LoadMissionPhysics(launch);
    GameLaunchInfo::SetCharacterAndTrailer(launch, 13, 0, -1);
}

int32_t DownhillMiss::Load() {
    if (GSDropOffMission::Load() != 0) return -1;
    if (m_Loaded) return 0;
    if (m_Clip.OwnMovie().IsIdle()) m_Clip.LoadOwnMovie(kDropOffClip, GetMissionBank(), g_SoundBank, nullptr);
    if (!m_Clip.IsMovieReady()) return -1;
    PlaceClip(&m_Clip);
    m_Loaded = true;
    return 0;
}

void DownhillMiss::OnArrive() {
    m_Flash = kFlashStart;
    // After the first point the index is 1, so the picture is LOCATION0. The last point gets
    // neither picture nor clip, just the flash and the speech.
    const int32_t reached = GetCurrentIndex() - 1;
    if (GetCurrentIndex() < GetPointCount()) {
        char name[32];
        std::snprintf(name, sizeof name, "LOCATION%d", reached);
        if (Archive* archive = GetMissionArchive()) {
            auto* picture = static_cast<PCMaterial*>(static_cast<ArchivePC*>(archive)->GetMaterial(name));
            if (picture != nullptr) m_Clip.OwnMovie().SetImage(kLocationImage, picture, nullptr);
        }
        m_Clip.PlayAll();
        Say("DropOff");
    } else {
        Say("Pass");
    }
}

// From 255 the alphas drawn are 255, 165 and 75, then 0: the flash lasts three frames.
int32_t DownhillMiss::StepFlash() {
    const int32_t alpha = m_Flash;
    m_Flash = std::max(m_Flash - kFlashFall, 0);
    return alpha;
}

void DownhillMiss::Draw() {
    GSDropOffMission::Draw();
    if (!GSHud::IsShowing()) return;
    // The flash steps only while the HUD shows, so it waits instead of running out unseen. An
    // alpha of 75 gives the colour 0x4BFFFFFF, and the clip is drawn after the white so that it is
    // not covered.
    const int32_t alpha = StepFlash();
    if (alpha > 0) GrDrawFilledRect(0, 0, 65423, 640, 480, (static_cast<uint32_t>(alpha) << 24) | 0xFFFFFFu);
    if (m_Clip.GetMode() != FlashDialog::MODE_STOPPED) m_Clip.Draw();
}

int32_t DownhillMiss::UpdatePlay() {
    if (GSHud::IsShowing()) m_Clip.Update();
    return GSDropOffMission::UpdatePlay();
}

void DownhillMiss::OnSlowTrigger(int32_t pointValue) {
    if (pointValue != GetCurrentIndex()) return;
    ShowMessage(kSlowText);
    Say("Slow");
}

void DownhillMiss::StepHook() {
    VehicleMover* truck = PlayerTruck();
    if (truck == nullptr) return;
    // The search keeps its place between calls, so it is reset before the loop. The filter leaves
    // the index at -1, and OnSlowTrigger compares it with the current point.
    Events::ResetSearch();
    const TriggerEvent filter = TriggerEvent::InitFilter(truck, kSlowTrigger, -1, 0);
    // The gate's index names the point it warns before.
    while (TriggerEvent* e = Events::FindNextTrigger(filter)) OnSlowTrigger(e->m_TriggerIndex);
}

// Winning, losing and stopping all come here, so it can run more than once in a mission. The movie
// itself stays loaded until Unload.
void DownhillMiss::DropClip() {
    m_Clip.Stop();
    m_Clip.Detach();
    m_ClipDropped = true;
}

void DownhillMiss::OnWon() {
    GSDropOffMission::OnWon();
    DropClip();
}

void DownhillMiss::OnLost() {
    GSDropOffMission::OnLost();
    DropClip();
}

void DownhillMiss::Stop() {
    GSDropOffMission::Stop();
    DropClip();
}

int32_t DownhillMiss::Unload() {
    if (!m_Clip.UnloadOwnMovie()) return -1;
    return GSDropOffMission::Unload();
}
