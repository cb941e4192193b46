/*
 * Warns the player's truck as it nears a speed camera, measures it at the trip point, pays for the
 * excess speed and shows a flash, a photo and a counted-up readout. CheckAll turns the step's
 * trigger events into calls on the camera of that number, and the answers start the approach or
 * the trip sequence kept in m_Sequence, which Update steps and Draw paints. The cameras share one
 * model instance, so it stands only at m_Current. Load and Unload are polled until they answer
 * true, and checks, updates and drawing do nothing while m_Loaded is 0.
 */
#include "gameplay/world/GSSpeedCamera.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "core/LString.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/hud/HudText.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSStagedState.h"
#include "gameplay/world/GSCollectableManager.h"
#include "scene/Material.h"
#include "scene/T_INSTANCE.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "states/StateHooks.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/Events.h"
#include "world/land/Land.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kCopState = "GSCopState";
// The staged kinds whose showing holds the flash back: police chase, biker chase (both
// type 6) and hobo encounter (type 7).
constexpr int32_t kCameraPoliceKind = 11;
constexpr int32_t kBikerKind = 12;
constexpr int32_t kHoboKind = 15;

// The player's truck, or null: the game's, else the program's player mover.
Mover* Truck() { return GSCollectableManager::PlayerTruck(); }

// The null test comes first because Truck() may be null too, and two nulls would compare equal. A
// GSPlayerTruck passes even when it is not the truck that Truck() returns.
bool IsPlayerTruck(const Object* subject) {
    if (subject == nullptr) return false;
    const Mover* truck = Truck();
    return subject == truck || ObjectCast<GSPlayerTruck>(subject) != nullptr;
}

void BroadcastToCops(States::BaseState* from, const char* text) {
    if (from != nullptr) from->Broadcast(kCopState, text, 0);
}

// The root state stands in when there is no top state.
States::BaseState* TopState() {
    if (GSTopState* top = GSTopState::Instance()) return top;
    return GetRootState();
}

bool HudEnabled() { return g_HudEnabled != 0; }

// Whether a chase or an encounter that holds the flash back shows itself now.
bool ChaseShowing() {
    GSGameState* game = GSGameState::GetInstance();
    if (game == nullptr) return false;
    GSLocalStateManager& locals = game->GetLocalStates();
    // A staged state of this type can be of another kind, so the kind is tested as well, and a
    // chase that is staged but not showing does not count.
    if (const GSStagedState* chase = locals.GetStaged(6)) {
        if ((chase->GetKind() == kCameraPoliceKind || chase->GetKind() == kBikerKind) && chase->IsChaseShowing()) return true;
    }
    if (const GSStagedState* local = locals.GetStaged(7)) {
        if (local->GetKind() == kHoboKind && local->IsChaseShowing()) return true;
    }
    return false;
}

// Handed over with the photo's request in ShowPhotoMessage. The flag it sets is what lets step 9
// of the sequence end.
void PictureShown(uint8_t /*id*/, uint32_t /*argument*/) { GSSpeedCameraBonusManager::Get().SetPictureDone(); }

} // namespace

// ---- A camera ----------------------------------------------------------------------------

UserData* GSSpeedCamera::GetBasePoint() const { return static_cast<UserData*>(m_Base.Get()); }

bool GSSpeedCamera::Init(int32_t number) {
    // The model goes first, while m_Base is still the old point: SetModel removes the map icon by
    // that point, and after the new lookup the old icon could no longer be found.
    SetModel(nullptr);
    m_Number = number;
    m_Base.Set(Land::FindFirstActionPoint(kBasePoint, number, -1));
    m_Trip.Set(Land::FindFirstActionPoint(kTripPoint, number, -1));
    m_Approach.Set(Land::FindFirstActionPoint(kApproachPoint, number, -1));
    // One missing point leaves the camera inactive, and FindCamera then passes over it, so its
    // triggers have no effect.
    m_Active = m_Base && m_Trip && m_Approach ? 1 : 0;
    return m_Active != 0;
}

// The base's matrix is copied every step, so the model follows a base point that moves. If the
// land has let go of the point, the model keeps its last place and still animates.
void GSSpeedCamera::Update(float dt) {
    if (m_Model == nullptr) return;
    if (const UserData* base = GetBasePoint()) m_Model->SetMatrix(base->GetMatrix().m);
    m_Model->AdvanceAnim(dt);
}

bool GSSpeedCamera::Render() { return m_Model != nullptr && m_Model->Draw(); }

// The points follow the camera only when the object itself agrees to be enabled. A point the land
// has released reads as null and is skipped.
bool GSSpeedCamera::Enable() {
    if (!Object::Enable()) return false;
    for (ObjectRef* p : {&m_Base, &m_Trip, &m_Approach}) {
        if (Object* point = p->Get()) point->Enable();
    }
    return true;
}

void GSSpeedCamera::Disable() {
    Object::Disable();
    for (ObjectRef* p : {&m_Base, &m_Trip, &m_Approach}) {
        if (Object* point = p->Get()) point->Disable();
    }
}

// Only a change between no model and a model touches the map, so a second approach to the same
// camera adds no second icon. Without a HUD or a base point the model is still stored.
void GSSpeedCamera::SetModel(T_INSTANCE* model) {
    if (GSHud::IsBuilt() && m_Base) {
        if (model != nullptr && m_Model == nullptr) g_Hud.AddMapIcon(GetBasePoint(), 7, false);
        if (model == nullptr && m_Model != nullptr) g_Hud.RemoveMapIcons(GetBasePoint());
    }
    m_Model = model;
}

bool GSSpeedCamera::OnApproachEvent(const TriggerEvent& event) {
    if (!IsPlayerTruck(event.GetSubject())) return false;
    m_ApproachValue = kApproachValue;
    return true;
}

// The first broadcast goes out before the subject is checked, so it does not depend on who passed.
// The two outputs are written only when the answer is true; a caller must not read them after
// false.
bool GSSpeedCamera::OnTripEvent(const TriggerEvent& event, bool* tripped, float* mph) {
    BroadcastToCops(TopState(), "cameraTripped");
    const Object* subject = event.GetSubject();
    if (!IsPlayerTruck(subject)) return false;
    // For example 40 m/s gives 89.48 mph, which trips the camera; the limit of 70 mph lies at
    // about 31.3 m/s.
    const float speed = static_cast<const Mover*>(subject)->m_Speed * kMphPerMetrePerSecond;
    *tripped = speed > kLimitMph;
    *mph = speed;
    // Met by passing at any speed, not only above the limit. Cameras 0 to 6 use conditions 83 to
    // 89.
    if (g_GameWorld != nullptr) g_GameWorld->m_GalleryMap.SetConditionMet(kGalleryCondition + m_Number, true);
    return true;
}

// ---- The readout -------------------------------------------------------------------------

bool SpeedReadout::Frame(int32_t* shown, float* shownScale, uint32_t* alpha) const {
    // False leaves the outputs untouched, so Draw returns before using them. Otherwise the number
    // and its size grow for one second, hold for one and fade for one: a value of 90 at 0.5 s
    // shows 45 at half scale.
    if (font == nullptr || time > kShowSeconds) return false;
    if (time <= 1.0f) {
        *shown = static_cast<int32_t>(static_cast<float>(value) * time);
        *shownScale = time;
        *alpha = 255;
    } else if (time <= 2.0f) {
        *shown = value;
        *shownScale = 1.0f;
        *alpha = 255;
    } else {
        *shown = value;
        *shownScale = 1.0f;
        // At 2.5 s this gives 255 - 127.5, cut to 127. The clamp works on the signed value, before
        // the cast could turn a negative one into a huge alpha.
        const int32_t a = static_cast<int32_t>(255.0f - (time - 2.0f) * 255.0f);
        *alpha = static_cast<uint32_t>(std::clamp(a, 0, 255));
    }
    return true;
}

void SpeedReadout::Draw() const {
    int32_t shown = 0;
    float shownScale = 1.0f;
    uint32_t alpha = 0;
    if (!Frame(&shown, &shownScale, &alpha)) return;
    char text[24];
    std::snprintf(text, sizeof text, "%im", static_cast<int>(shown));
    TextStyle style;
    style.flags = flags;
    // Frame's growing scale multiplies the readout's own, so the text swells as it counts up.
    style.scale = shownScale * scale;
    style.colour = HudText::WithAlpha(colour, alpha);
    style.shadowColour = HudText::WithAlpha(shadowColour, alpha);
    HudText::Draw(*font, style, text, HudText::MakeRect(119, 67, 400, 60), 65315);
}

// ---- The manager -------------------------------------------------------------------------

GSSpeedCameraBonusManager& GSSpeedCameraBonusManager::Get() {
    // Made once and kept for the program's run.
    static GSSpeedCameraBonusManager* s_Manager = new GSSpeedCameraBonusManager;
    return *s_Manager;
}

// The first call starts the streams and answers false; later calls wait for them. A file that is
// missing or fails costs only its model or sound, since the load still ends with true.
bool GSSpeedCameraBonusManager::Load() {
    if (m_Loaded) {
        // A scene built again: the cameras find their points in the land as it is now.
        for (GSSpeedCamera& c : m_Cameras) c.SetModel(nullptr);
        // With no current camera nothing is drawn or animated until the next approach puts the
        // model somewhere again.
        m_Current = nullptr;
        for (int32_t i = 0; i < kCameras; ++i) m_Cameras[i].Init(i);
        return true;
    }
    GSGameState* game = GSGameState::GetInstance();
    // Nothing is loaded in a game without its on-road bank. The model and the movie go
    // into the program's graphics bank, as the HUD's do: the game's mode banks are
    // deleted at once when a game ends without its unload, and an archive released just
    // before would still hold a slot of them.
    if (game == nullptr || game->GetBank(GSGameState::ON_ROAD) == nullptr) return true;
    T_ARCBANK* bank = g_GraphicsBank;
    // True with m_Loaded still 0 ends the caller's polling while the manager stays idle, and a
    // later call can still start the load.
    if (bank == nullptr) return true;
    if (!m_LoadStarted) {
        // Set before the requests, so that the next polls wait for these streams and do not ask
        // for them again.
        m_LoadStarted = 1;
        if (GetArchiveFileSize(kArchiveName) < 0) {
            DebugPrint("ERROR: GSSpeedCameraBonusManager: %s is missing; the cameras have no model\n", kArchiveName);
        } else {
            m_Archive = bank->StreamArchive(kArchiveName, -1, -1, 0);
        }
        m_Movie.Load(BuildResourceName(kMovieName, 1), bank, nullptr, nullptr, 0);
        // The sample archive goes into the program's sound bank: the game's mode banks are
        // deleted at once when a game ends without its unload, while a released sample
        // archive may still hold its slot.
        if (g_SoundBank != nullptr) m_SampleArchive = SoundArcBank_c::StreamArchive(g_SoundBank, kSampleArchive, 1, -1);
        if (m_SampleArchive == nullptr) {
            DebugPrint("ERROR: GSSpeedCameraBonusManager: %s could not be streamed; the flash is silent\n",
                       kSampleArchive);
        }
        return false;
    }
    // A stream still under way keeps the caller polling. A failed one is released here, so that it
    // cannot hold up the load for good.
    if (m_Archive != nullptr && !m_Archive->IsLoaded()) {
        if (m_Archive->GetState() != ARCHIVE_FAILED) return false;
        DebugPrint("ERROR: GSSpeedCameraBonusManager: %s failed to load; the cameras have no model\n", kArchiveName);
        ReleaseArchive(&m_Archive);
    }
    if (!m_Movie.IsReady()) return false;
    if (m_SampleArchive != nullptr && !m_SampleArchive->IsLoaded()) {
        if (m_SampleArchive->GetState() != SoundArchive::STATE_FAILED) return false;
        DebugPrint("ERROR: GSSpeedCameraBonusManager: %s failed to load; the flash is silent\n", kSampleArchive);
        SampleArchive::Release(&m_SampleArchive);
    }
    FinishLoad();
    return true;
}

// Runs once the streams have arrived or been given up. m_Model may stay null: the sequences, the
// pay and the readout work without it.
void GSSpeedCameraBonusManager::FinishLoad() {
    m_Model = m_Archive != nullptr ? static_cast<T_INSTANCE*>(m_Archive->GetInstance(kModelName, false)) : nullptr;
    if (m_Archive != nullptr && m_Model == nullptr) {
        DebugPrint("ERROR: GSSpeedCameraBonusManager: %s has no instance %s\n", kArchiveName, kModelName);
    }
    m_Dialog.SetMovie(&m_Movie);
    m_Dialog.SetAlignment(1, 3);
    m_Dialog.SetRect(320, 5, kDepth, 590, 465, true);
    // The movie must come to an end, because step 1 of the sequence waits for it to finish.
    m_Dialog.SetLoop(false);
    m_Dialog.SetPingPong(false);
    // This sets m_Loaded, so from here on the manager takes events. It also resets the sequence
    // and finds the cameras.
    LoadWithoutData();
    m_FlashBound = m_SampleArchive != nullptr && m_Flash.SetSample(m_SampleArchive, kFlashSample, true) ? 1 : 0;
}

// Counts the cameras whose three points were all found; finding none is no error, and the manager
// is loaded all the same.
void GSSpeedCameraBonusManager::LoadWithoutData() {
    int32_t found = 0;
    for (int32_t i = 0; i < kCameras; ++i) found += m_Cameras[i].Init(i) ? 1 : 0;
    DebugPrint("GSSpeedCameraBonusManager: %d speed camera(s) in the land\n", static_cast<int>(found));
    m_Current = nullptr;
    m_FlashAlpha = 0;
    m_Panel.SetTextColour(HudText::TextColour(255));
    m_Panel.SetShadowColour(HudText::ShadowColour(255));
    m_Panel.SetAlignment(0, 3);
    m_Panel.SetRect(25, 5, kDepth, 590, 139, true);
    m_Panel.Hide(true);
    m_Sequence = 0;
    m_Timer = 0.0f;
    m_Loaded = 1;
}

// While an archive or the model is held, a call lets go of them and answers false; later calls
// wait for the archive to leave the list and the movie to go idle. Only then is m_Loaded cleared,
// so a new Load cannot start on top of the old data.
bool GSSpeedCameraBonusManager::Unload() {
    if (!m_Loaded) return true;
    // A null font hides the readout at once, even in the middle of its three seconds.
    m_Readout.font = nullptr;
    const bool movieGone = m_Movie.Unload();
    if (m_Archive != nullptr || m_Model != nullptr || m_SampleArchive != nullptr) {
        m_Dialog.Stop();
        m_Dialog.Detach();
        // The cameras drop the instance before its archive is released, as the instance belongs to
        // that archive. This also takes the current camera's map icon away.
        for (GSSpeedCamera& c : m_Cameras) c.SetModel(nullptr);
        m_Model = nullptr;
        m_Current = nullptr;
        // The sound is stopped and let go before the sample archive it plays from.
        m_Flash.Stop();
        m_Flash.Release();
        m_FlashBound = 0;
        SampleArchive::Release(&m_SampleArchive);
        if (m_Archive != nullptr) ReleaseArchive(&m_Archive);
        return false;
    }
    if (IsArchiveListed(kArchiveName) || !movieGone || !m_Movie.IsIdle()) return false;
    // Repeated here because a manager set up by LoadWithoutData holds no archives and never enters
    // the branch above.
    m_Dialog.Detach();
    for (GSSpeedCamera& c : m_Cameras) c.SetModel(nullptr);
    m_Current = nullptr;
    m_Panel.Hide(true);
    m_Sequence = 0;
    m_FlashAlpha = 0;
    m_Loaded = 0;
    m_LoadStarted = 0;
    return true;
}

void GSSpeedCameraBonusManager::Reset() {
    // Models come off while the cameras still know their base points, by which the map icons are
    // removed. The assignment at the end of this method drops those points.
    for (GSSpeedCamera& c : m_Cameras) c.SetModel(nullptr);
    m_Dialog.Stop();
    m_Dialog.Detach();
    m_Flash.Stop();
    m_Flash.Release();
    m_FlashBound = 0;
    if (m_SampleArchive != nullptr) SampleArchive::Release(&m_SampleArchive);
    if (m_Archive != nullptr) ReleaseArchive(&m_Archive);
    m_Movie.Unload();
    m_Model = nullptr;
    m_Current = nullptr;
    m_Readout = SpeedReadout{};
    m_Panel.Hide(true);
    m_Sequence = 0;
    m_Timer = m_CameraTime = 0.0f;
    m_FlashAlpha = 0;
    m_PictureDone = 0;
    // Cleared without waiting for the archives to leave their banks, unlike Unload.
    m_Loaded = m_LoadStarted = 0;
    for (int32_t i = 0; i < kCameras; ++i) m_Cameras[i] = GSSpeedCamera{};
}

// The active test matters before Init has run, when the cameras all carry number 0.
GSSpeedCamera* GSSpeedCameraBonusManager::FindCamera(int32_t number) {
    for (GSSpeedCamera& c : m_Cameras) {
        if (c.IsActive() && c.IsEnabled() && c.GetNumber() == number) return &c;
    }
    return nullptr;
}

// Approach comes before trip: if one step holds both events, Trip runs last and its flash replaces
// the warning that has just begun.
void GSSpeedCameraBonusManager::CheckAll() {
    if (!m_Loaded || !HudEnabled()) return;
    CheckApproach();
    CheckEvents();
}

// Begins at step 1 whatever step is running.
void GSSpeedCameraBonusManager::StartApproach(GSSpeedCamera* camera) {
    m_Panel.SetText(lstring(text::Get(kLimitText), static_cast<int32_t>(GSSpeedCamera::kLimitMph)));
    m_Sequence = 1;
    m_Dialog.PlayAll();
    // There is one model instance, so the former camera gives it up, and its map icon with it,
    // before the new one takes it.
    if (m_Current != nullptr && m_Current != camera) m_Current->SetModel(nullptr);
    m_Current = camera;
    camera->SetModel(m_Model);
    m_CameraTime = 0.0f;
}

void GSSpeedCameraBonusManager::CheckApproach() {
    Mover* truck = Truck();
    if (truck == nullptr) return;
    // Both checks walk the events with the same search, so each sets it back to the start before
    // its own loop.
    Events::ResetSearch();
    const TriggerEvent filter = TriggerEvent::InitFilter(truck, GSSpeedCamera::kApproachPoint, -1, 0);
    while (TriggerEvent* e = Events::FindNextTrigger(filter)) {
        // The trigger's index is the camera's number. An event for an inactive or disabled camera
        // finds none and is dropped.
        GSSpeedCamera* camera = FindCamera(e->m_TriggerIndex);
        if (camera != nullptr && camera->OnApproachEvent(*e)) StartApproach(camera);
    }
}

void GSSpeedCameraBonusManager::CheckEvents() {
    Mover* truck = Truck();
    if (truck == nullptr) return;
    Events::ResetSearch();
    const TriggerEvent filter = TriggerEvent::InitFilter(truck, GSSpeedCamera::kTripPoint, -1, 0);
    while (TriggerEvent* e = Events::FindNextTrigger(filter)) {
        GSSpeedCamera* camera = FindCamera(e->m_TriggerIndex);
        if (camera == nullptr) continue;
        bool tripped = false;
        float mph = 0.0f;
        // False means that the subject was not the player's truck, and tripped and mph were not
        // set.
        if (!camera->OnTripEvent(*e, &tripped, &mph)) {
            DebugPrint("[GSSpeedCameraBonusManager::CheckEvents] WARNING: OnTripEvent return false\n");
            continue;
        }
        if (!tripped) continue;
        // The fraction is cut: 89.48 mph is shown and paid as 89.
        m_Readout.value = static_cast<int32_t>(mph);
        const Juror* juror = g_GameWorld != nullptr ? g_GameWorld->GetCurrentJuror() : nullptr;
        // At 89 the player earns 19 times the juror's rate. A speed of 70.5 trips the camera but
        // is cut to 70 and pays 0, and without a juror the rate is 0.
        const int32_t bonus = (m_Readout.value - static_cast<int32_t>(GSSpeedCamera::kLimitMph)) *
                              (juror != nullptr ? juror->m_speedCamValue : 0);
        if (g_PlayerProfile != nullptr) g_PlayerProfile->GetCareer().GetBonusTally().AddEvent(kTallyLine, bonus);
        // The bonus is already in the tally by now, so a chase that holds back the flash does not
        // cost the player the pay.
        Trip();
    }
}

void GSSpeedCameraBonusManager::Trip() {
    m_FlashAlpha = 255;
    m_Panel.Hide(true);
    m_Dialog.Stop();
    // Back to idle without flash, sound or photo. The readout does not start either, since
    // ShowPhotoMessage is what starts it.
    if (ChaseShowing()) {
        m_Sequence = 0;
        m_FlashAlpha = 0;
        return;
    }
    m_Sequence = 7;
    // The flash is silent when no sample was bound or no sound slot is free; the sequence goes on
    // regardless.
    if (m_FlashBound && m_Flash.AcquireSlot()) {
        m_Flash.SetVolume(Sound::kMaxVolume);
        m_Flash.Play();
    }
    // Sent only for a speeding truck with no chase showing, while OnTripEvent's message goes out
    // for every trip event it is given.
    BroadcastToCops(GetRootState(), "CameraTripped");
}

// The current camera's model goes on animating after its sequence has ended, until another camera
// takes the model.
void GSSpeedCameraBonusManager::Update(float dt) {
    if (!m_Loaded || !HudEnabled()) return;
    if (m_Current != nullptr) {
        if (m_Sequence != 0) m_CameraTime += dt;
        m_Current->Update(dt);
    }
    // Steps 0 and 6 are the resting ones and need no movie, panel or timer.
    if (m_Sequence != 0 && m_Sequence != 6) {
        if (GSHud::IsBuilt()) g_Hud.GetFlashPriority().UpdatePriority(kMoviePriority, &m_Dialog);
        m_Dialog.Update();
        // A paused movie holds the panel still too, so that the two stay together.
        if (!m_Dialog.IsPaused()) m_Panel.Update();
        StepSequence(dt);
    }
    // Runs all the time; ShowPhotoMessage sets it back to 0, and past three seconds Frame shows
    // nothing.
    m_Readout.time += dt;
}

// Moves on by at most one step per call. Steps 1 to 6 follow the approach; 7, 9 and 0 follow a
// trip.
void GSSpeedCameraBonusManager::StepSequence(float dt) {
    switch (m_Sequence) {
    case 1:
        // A movie that is missing or empty has nothing to wait for.
        if (m_Dialog.IsFinished() || !m_Dialog.IsMovieReady() || m_Dialog.GetMode() == FlashDialog::MODE_STOPPED) {
            m_Timer = 2.0f;
            m_Sequence = 2;
        }
        break;
    case 2:
        m_Timer -= dt;
        // The wait ends on the first step that takes the timer below zero: 2 s at a dt of 0.5
        // takes five steps, as exactly 0 still waits.
        if (m_Timer < 0.0f) {
            m_Dialog.Stop();
            m_Panel.Show(false);
            m_Sequence = 3;
        }
        break;
    case 3:
        // The 1.5 s start only once the panel has stopped sliding in, so the slide does not use up
        // reading time.
        if (m_Panel.GetState() != GSSlidePanel::POPPING) {
            m_Timer = 1.5f;
            m_Sequence = 4;
        }
        break;
    case 4:
        m_Timer -= dt;
        if (m_Timer < 0.0f) {
            m_Panel.Hide(false);
            m_Sequence = 5;
        }
        break;
    case 5:
        if (m_Panel.GetState() == GSSlidePanel::HIDDEN) m_Sequence = 6;
        break;
    case 7:
        // Draw lowers the alpha, not this method, so the photo comes once the white has been drawn
        // away.
        if (m_FlashAlpha < 1) {
            // Cleared before the request, because ShowPhotoMessage may set it at once when there
            // is no photo to wait for.
            m_PictureDone = 0;
            ShowPhotoMessage();
            m_Sequence = 9;
        }
        break;
    case 9:
        if (m_PictureDone) m_Sequence = 0;
        break;
    default: break;
    }
}

const char* GSSpeedCameraBonusManager::DriverImageName(int32_t character) {
    switch (character) {
    case 29: return "GBZELVIE";
    case 30: return "GBAMBREL";
    case 31: return "GBWENK";
    case 32: return "GBTORNIK";
    default: return "";
    }
}

// Asks the HUD for the photo and starts the speed readout, which runs on its own clock and does
// not wait for the photo.
void GSSpeedCameraBonusManager::ShowPhotoMessage() {
    const int32_t character = g_PlayerProfile != nullptr ? g_PlayerProfile->GetCareer().m_Character : -1;
    if (GSHud::IsBuilt()) {
        CashRequest request;
        request.movieName = DriverImageName(character);
        request.bank = nullptr;
        request.amount = 0;
        request.textX = request.textY = 0;
        request.movieX = 320;
        request.movieY = 5;
        request.movieAlignment = 3;
        request.showText = false;
        request.message = nullptr;
        request.flags = 0;
        request.callbackArgument = 0;
        request.callback = PictureShown;
        request.priority = kPhotoPriority;
        // A refused request will not be shown, so the flag is set here; otherwise step 9 would
        // wait for good.
        if (g_Hud.GetCashDisplay().AddCash(request) == GSCashDisplay::kRefused) m_PictureDone = 1;
    } else {
        // No HUD to show the photo on: nothing to wait for.
        m_PictureDone = 1;
    }
    // Time 0 and a font together make the readout visible; its value was stored by CheckEvents.
    m_Readout.time = 0.0f;
    m_Readout.font = &HudText::Medium();
    m_Readout.colour = m_Readout.shadowColour = HudText::TextColour(255);
    m_Readout.flags = TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE;
    m_Readout.scale = 1.0f;
}

void GSSpeedCameraBonusManager::Draw() {
    if (!m_Loaded || !HudEnabled()) return;
    // The camera belongs to the world and is drawn even while the HUD is not showing.
    if (m_Current != nullptr) m_Current->Render();
    if (GSHud::IsShowing()) {
        m_Dialog.Draw();
        m_Panel.Draw();
        if (m_FlashAlpha > 0) {
            // The alpha goes into the top byte over white: 205 gives 0xCDFFFFFF.
            GrDrawFilledRect(0, 0, static_cast<int32_t>(kDepth), 640, 480,
                             (static_cast<uint32_t>(m_FlashAlpha) << 24) | 0x00FFFFFFu, 0);
            // Falls per drawn frame, not by time: 255, 205, 155, 105, 55, 5, then 0 after six
            // draws. It stands still while the HUD is hidden, and step 7 waits with it.
            m_FlashAlpha = std::max(m_FlashAlpha - kFlashFall, 0);
        }
    }
    m_Readout.Draw();
}

bool GSSpeedCameraBonusManager::Serialize() {
    int32_t count = kCameras;
    // Saving writes kCameras; loading replaces it with the save's own count.
    if (GFS::Serialize(&count, 4, 14, 0.0f, nullptr) != 1) return false;
    if (GFS::IsLoading() && count != kCameras) {
        DebugPrint("WARNING: GSSpeedCameraBonusManager::Serialize: the save holds %d cameras, not %d; at most %d "
                   "are kept\n",
                   static_cast<int>(count), static_cast<int>(kCameras), static_cast<int>(kCameras));
    }
    // Goes by the save's count so that the stream ends up behind this block: with nine cameras
    // saved, nine words are read and the last two touch no camera. The word is written as 0 and
    // its loaded value is not used.
    for (int32_t i = 0; i < count; ++i) {
        int32_t word = 0;
        if (GFS::Serialize(&word, 4, 15, 0.0f, nullptr) != 1) return false;
        if (i < kCameras) m_Cameras[i].Reset();
    }
    return true;
}
