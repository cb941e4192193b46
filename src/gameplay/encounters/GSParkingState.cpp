// The parking challenge at the destination town.
#include "gameplay/encounters/GSParkingState.h"

#include "actors/vehicles/GSVehicle.h"
#include "camera/Camera.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/hud/HudText.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSGameState.h"
#include "input/Controllers.h"
#include "scene/Material.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "sound/Music.h"
#include "states/GSMessage.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/land/Land.h"
#include "world/movers/UserData.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Type and mode of the summary message that Cleanup posts when the state ends.
constexpr int32_t kParkingSummaryType = 15, kSummaryMode = 3;
// A box of this size (before widening) when the model is missing.
constexpr float kDefaultHalfWidth = 2.0f;
// With the widening added in LayOutBox, the default box reaches from -3.5 to 3.5 across (2.0 +
// 1.5) and from -8 to 8 along (5.0 + 3.0).
constexpr float kDefaultHalfLength = 5.0f;
// Added on each UpdatePenalties call and not scaled by the step time, so 50 calls lift a pop-up by
// 2.0.
constexpr float kPopUpRise = 0.04f;
constexpr uint32_t kPopUpDepth = 65423;
constexpr int32_t kTimerX = 615, kTimerY = 5;


// Takes a point from the matrix's own frame to the world: the first three rows are the axes and
// elements 12 to 14 the translation. IsInsideBox goes the opposite way with the same row layout.
Vec3 Transform(const Matrix4& m, const Vec3& p) {
    return Vec3{p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// The null test matters because the trailer may be null: without it, an event with no object on
// one side would match the missing trailer.
bool IsPlayerVehicle(const Object* o, const VehicleMover* truck, const VehicleMover* trailer) {
    return o != nullptr && (o == static_cast<const Object*>(truck) || o == static_cast<const Object*>(trailer));
}

} // namespace

GSParkingState::GSParkingState(const LocalStateParams& params) : GSLocalState(params) {
    SetName(kStateName);
    m_Reward.Reset();
}

GSParkingState::~GSParkingState() {
    // The HUD was given the address of m_Timer, so the timer has to come off the HUD before this
    // object's memory goes.
    RemoveTimer();
    if (m_BoxArchive != nullptr) ReleaseArchive(&m_BoxArchive);
}

States::BaseState* GSParkingState::Make(const GSLocalMessage& message) {
    if (message.mode != kLocalMode) return nullptr;
    return new GSParkingState(message.payload.params);
}

// --- Where the state reaches the game. ---

VehicleMover* GSParkingState::PlayerTruck() { return GSGameState::GetPlayerTruck(); }
VehicleMover* GSParkingState::PlayerTrailer() { return GSGameState::GetPlayerTrailer(); }

// Runs the base class's play update and reads GOING_ON as still being in the region. This is the
// one place where the base update gets called, so an override also replaces that update.
bool GSParkingState::InTownRegion() { return GSLocalState::UpdatePlay() == GOING_ON; }

bool GSParkingState::SelectPressed() { return MenuInput::SelectPressed(); }

// The returned id is what OnMessage later compares with the notice's code, and kBannerNotice is
// the text it looks for. An amount of 0 shows the movie without text.
uint8_t GSParkingState::ShowBanner(const char* movie, int32_t amount) {
    if (!GSHud::IsBuilt()) return kNoBanner;
    CashRequest request;
    request.movieName = BuildResourceName(movie, 1);
    request.amount = amount;
    request.movieX = 320;
    request.movieY = 5;
    request.movieAlignment = 0;
    request.showText = amount > 0;
    request.message = kBannerNotice;
    request.flags = CashRequest::BROADCAST_AT_END;
    request.priority = 6;
    return g_Hud.GetCashDisplay().AddCash(request);
}

void GSParkingState::PostLocal(const GSLocalMessage& message) {
    // A game that is ending takes no more requests.
    GSGameState* game = GSGameState::GetInstance();
    if (game != nullptr && !game->IsEnding()) game->PostLocalMessage(message);
}

void GSParkingState::PlayKerching() { FESounds::Play(FESounds::SOUND_KERCHING, 0.0f); }

// --- Set-up and load. ---

void GSParkingState::Setup() {
    m_FFBlockRaised = 0;
    // A null town is allowed from here on: the timer falls back to its default, no box is laid
    // out, no gallery entry is set and the summary carries the region id instead.
    m_Town = g_GameWorld != nullptr ? g_GameWorld->FindLocationByActionPoint(m_Params.regionId) : nullptr;
    if (m_Town == nullptr) {
        DebugPrint("WARNING: GSParkingState: no town has the action point %d; the default parking time is used\n",
                   m_Params.regionId);
    }
    GSLocalState::Setup();
    // Has to follow the town lookup, because the length of the clock comes from the town.
    SetUpTimer();
    m_Phase = PARKING;
    m_FirstDone = m_ResultDone = 0;
    m_FirstBanner = m_ResultBanner = kNoBanner;
    m_HitCooldown = 0.0f;
    // A default PopUp has amount -1, which marks the slot as free.
    for (PopUp& p : m_PopUps) p = PopUp{};
    m_BoxLaidOut = false;
    m_Wait.Reset();
    // Only starts the streaming; Load polls the archive and lays out the box once the wait is
    // over.
    if (g_GraphicsBank != nullptr) {
        const int32_t slots = T_ARCBANK::SlotsForArchive(kArchiveName, g_GraphicsBank, false);
        m_BoxArchive = g_GraphicsBank->StreamArchive(kArchiveName, slots, -1, 0);
    }
    if (m_BoxArchive == nullptr) DebugPrint("WARNING: GSParkingState: %s could not be streamed\n", kArchiveName);
}

// Converts milliseconds to seconds, so the fallback of 30000 gives 30 s. Once the bonus starts to
// shrink, the full 1000 lasts 100 decrements of 10, about ten seconds at 0.1 s each if nothing is
// hit.
void GSParkingState::SetUpTimer() {
    const int32_t ms = m_Town != nullptr ? m_Town->m_ParkingTime : 30000;
    m_Timer.SetOpacity(1.0f, true);
    m_Timer.Start(float(ms) * 0.001f, kFullBonus, kBonusDecrement, kBonusInterval);
    m_Timer.SetRunning(true);
    m_Timer.SetAlignment(2, 3);
    m_Timer.SetPosition(kTimerX, kTimerY, true);
    // Keeps whether the HUD took the timer, so that RemoveTimer withdraws only what was really
    // added.
    if (GSHud::IsBuilt()) m_TimerOnHud = g_Hud.SetHudDialog(&m_Timer);
}

// May be called repeatedly: OnParked, OnTimeUp, Cleanup and the destructor all do so, and the
// cleared flag turns later calls into no-ops.
void GSParkingState::RemoveTimer() {
    if (m_TimerOnHud && GSHud::IsBuilt()) g_Hud.RemoveHudDialog(&m_Timer);
    m_TimerOnHud = false;
}

// The extents are measured along the axes of the frame, not of the world. Until this has run,
// m_HasBox is false and IsInsideBox rejects every point.
void GSParkingState::SetBox(float minX, float maxX, float minZ, float maxZ, const Matrix4& frame) {
    m_MinX = minX;
    m_MaxX = maxX;
    m_MinZ = minZ;
    m_MaxZ = maxZ;
    m_Frame = frame;
    m_HasBox = true;
}

void GSParkingState::LayOutBox() {
    const int32_t index = m_Town != nullptr ? m_Town->m_APointNumber : -1;
    m_ParkingPoint = index >= 0 ? Land::FindFirstActionPoint(kParkingPoint, index, -1) : nullptr;
    if (m_ParkingPoint == nullptr) {
        DebugPrint("WARNING: GSParkingState: the town has no parking point (action point %d, index %d); the truck "
                   "cannot park\n",
                   kParkingPoint, index);
        // Leaving before SetBox keeps m_HasBox false, so IsParked cannot succeed, and m_Box stays
        // null, so nothing is drawn.
        return;
    }
    Vec3 lo{-kDefaultHalfWidth, 0.0f, -kDefaultHalfLength};
    Vec3 hi{kDefaultHalfWidth, 0.0f, kDefaultHalfLength};
    // Load also gets here when the wait ended without the archive being ready, so an archive that
    // is not loaded is treated like a missing one.
    auto* archive = m_BoxArchive != nullptr && m_BoxArchive->IsLoaded() ? m_BoxArchive : nullptr;
    m_Box = archive != nullptr ? static_cast<T_INSTANCE*>(archive->FindModelAfter(kModelName, false, false)) : nullptr;
    if (m_Box == nullptr || !m_Box->GetSubtreeLocalBounds(&lo, &hi)) {
        DebugPrint("WARNING: GSParkingState: no model %s in %s; a box of the default size is used\n", kModelName,
                   kArchiveName);
    }
    const Matrix4& frame = m_ParkingPoint->GetMatrix();
    // Only the x and z bounds are used; the height of the model plays no part in the parking test.
    SetBox(lo.x - kWidenX, hi.x + kWidenX, lo.z - kWidenZ, hi.z + kWidenZ, frame);
    // The model gets the same frame as the test, so the drawn area and the tested area share
    // position and heading.
    if (m_Box != nullptr) m_Box->SetMatrix(frame.m);
}

int32_t GSParkingState::Load() {
    if (GSLocalState::Load() == -1) return -1;
    // Load can be called again after it has finished; this keeps it from showing the first banner
    // and laying out the box a second time.
    if (m_BoxLaidOut) return 0;
    if (m_BoxArchive != nullptr) {
        const WaitStatus status = m_Wait.Poll(kArchiveName, ArchiveWaitStatus(m_BoxArchive));
        if (status == WaitStatus::Busy) return -1;
    }
    m_FirstBanner = ShowBanner(kFirstBanner, 0);
    // A refused banner has nothing to wait for.
    if (m_FirstBanner == kNoBanner) m_FirstDone = 1;
    if (m_Slots.game != nullptr) m_Slots.game->GetRouteTracker().Retarget(-1, 20.0f);
    LayOutBox();
    m_BoxLaidOut = true;
    return 0;
}

// --- Play. ---

void GSParkingState::OnMessage(States::GSMessage* message) {
    // A notice with another value goes on to the base class. One with value 2 is consumed here
    // even if its code matches neither banner.
    if (message != nullptr && std::strcmp(message->text, kBannerNotice) == 0 && message->value == 2) {
        if (m_FirstBanner != kNoBanner && message->code == int32_t(m_FirstBanner)) {
            m_FirstDone = 1;
        } else if (m_ResultBanner != kNoBanner && message->code == int32_t(m_ResultBanner)) {
            m_ResultDone = 1;
        }
        return;
    }
    if (message != nullptr && std::strcmp(message->text, "UNPAUSE") == 0) {
        // The pause stopped the radio's music.
        Music::Resume();
        return;
    }
    GSLocalState::OnMessage(message);
}

// Callers must make sure this runs once per challenge, since each shown banner raises the
// force-feedback block and Cleanup lowers it a single time.
void GSParkingState::ShowResultBanner(const char* movie, int32_t amount) {
    m_ResultBanner = ShowBanner(movie, amount);
    if (m_ResultBanner == kNoBanner) {
        // No notice will come for a refused banner, so it is marked done here; otherwise
        // UpdatePlay would wait for it forever.
        m_ResultDone = 1;
        return;
    }
    RaiseBlock(g_BlockForceFeedback);
    g_ForceFeedbackDelay = 0;
    Controllers::StopEffects();
    m_FFBlockRaised = 1;
}

void GSParkingState::UpdatePenalties(float dt) {
    // Clamped at zero, because StepHook takes any value above zero as still cooling down.
    m_HitCooldown = std::max(0.0f, m_HitCooldown - dt);
    for (PopUp& p : m_PopUps) {
        if (p.amount < 0) continue;
        p.position.y += kPopUpRise;
        p.timer -= dt;
        if (p.timer <= 0.0f) p = PopUp{};
    }
}

void GSParkingState::AddPenalty(const Vec3& at) {
    // The cost is taken before a slot is sought, so with all 16 slots in use the knock still costs
    // 100 and merely shows no pop-up.
    m_Timer.AddToPot(-kKnockCost);
    for (PopUp& p : m_PopUps) {
        if (p.amount >= 0) continue;
        p.amount = kKnockCost;
        p.position = at;
        p.timer = 1.0f;
        break;
    }
}

// Stops the truck and hides the clock, but shows no banner itself: UpdatePlay does that in the
// FAILED phase once the first banner is over.
void GSParkingState::OnTimeUp() {
    if (VehicleMover* truck = PlayerTruck()) truck->SetControlMode(VehicleMover::CONTROL_PARKED);
    m_Phase = FAILED;
    m_Timer.StopTicking();
    m_Timer.SetOpacity(0.0f, true);
    RemoveTimer();
}

// Pays the bonus at the moment of parking, not when the result banner appears. Leaving the PARKING
// phase is what prevents a second payment on the next update.
void GSParkingState::OnParked() {
    if (VehicleMover* truck = PlayerTruck()) truck->SetControlMode(VehicleMover::CONTROL_PARKED);
    const int32_t bonus = GetBonus();
    if (bonus > 0) {
        if (CareerState* career = PlayerProfile::GetCareerState()) career->AddCash(bonus);
        PlayKerching();
        m_Reward.Show(bonus, 4.0f, 340);
    }
    m_Phase = PARKED_FIRST;
    m_Timer.StopTicking();
    RemoveTimer();
}

// Success, failure and leaving the region all end with WON_RESULT, so the return value does not
// tell the outcomes apart. The region test comes first and overrides every phase.
int32_t GSParkingState::UpdatePlay() {
    if (!InTownRegion()) {
        if (auto* truck = dynamic_cast<GSVehicle*>(PlayerTruck())) truck->LockControls(true);
        return WON_RESULT;
    }
    const float dt = g_StepTime;
    m_Reward.Update();
    UpdatePenalties(dt);
    switch (m_Phase) {
    case PARKING: {
        // The timer is updated in this phase only, so the bonus no longer shrinks with time once
        // the truck has parked.
        m_Timer.Update();
        VehicleMover* truck = PlayerTruck();
        // Tested before parking: a truck that comes to rest in the box on the very update that
        // empties the bonus has failed.
        if (GetBonus() <= 0) {
            OnTimeUp();
        } else if (truck != nullptr && truck->m_Speed < kParkedSpeed && IsParked()) {
            OnParked();
        }
        break;
    }
    case PARKED_FIRST:
        // The result banner waits for the first one to finish, even if the truck parks while that
        // is still showing.
        if (m_FirstDone) {
            const int32_t bonus = GetBonus();
            ShowResultBanner(kPassedBanner, bonus);
            m_Phase = PARKED_RESULT;
            // Only an untouched bonus of 1000 counts. A town whose m_APointNumber is 4 sets
            // gallery entry 80 (4 + 76).
            if (bonus == kFullBonus && g_GameWorld != nullptr && m_Town != nullptr) {
                g_GameWorld->m_GalleryMap.SetConditionMet(m_Town->m_APointNumber + kGalleryBase, true);
            }
        }
        break;
    case PARKED_RESULT:
        if (m_ResultDone) return WON_RESULT;
        break;
    case FAILED:
        if (SelectPressed()) return WON_RESULT;
        // Both result fields are needed: a refused banner leaves m_ResultBanner at kNoBanner but
        // sets m_ResultDone, and the next line then ends the state in the same update.
        if (m_ResultBanner == kNoBanner && !m_ResultDone && m_FirstDone) ShowResultBanner(kFailedBanner, 0);
        if (m_ResultDone) return WON_RESULT;
        break;
    default: break;
    }
    return GOING_ON;
}

// Gives the middle of the front and rear edges of the model's bounds, at local height 0. Bounds of
// x -1 to 2 and z -3 to 4 give local points (0.5, 0, 4) and (0.5, 0, -3). Without bounds, both
// points are the vehicle's position.
void GSParkingState::ReferencePoints(VehicleMover* vehicle, Vec3* front, Vec3* rear) const {
    const Matrix4& m = vehicle->GetMatrix();
    Vec3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    if (vehicle->m_Instance == nullptr || !vehicle->m_Instance->GetSubtreeLocalBounds(&lo, &hi)) {
        *front = *rear = vehicle->GetPosition();
        return;
    }
    const float cx = (lo.x + hi.x) * 0.5f;
    *front = Transform(m, Vec3{cx, 0.0f, hi.z});
    *rear = Transform(m, Vec3{cx, 0.0f, lo.z});
}

// Projects the offset from the frame's origin onto its x and z axes, which gives distances as long
// as those axes have unit length. With an unrotated frame at (100, 0, 50), the point (102, 0, 57)
// becomes x 2, z 7 and lies inside the default box. A point exactly on an edge is outside.
bool GSParkingState::IsInsideBox(const Vec3& point) const {
    if (!m_HasBox) return false;
    const Vec3 origin = MatrixRow(m_Frame, 3);
    const Vec3 d{point.x - origin.x, point.y - origin.y, point.z - origin.z};
    const float x = d.Dot(MatrixRow(m_Frame, 0));
    const float z = d.Dot(MatrixRow(m_Frame, 2));
    return x > m_MinX && x < m_MaxX && z > m_MinZ && z < m_MaxZ;
}

bool GSParkingState::IsParked() {
    VehicleMover* vehicles[2] = {PlayerTruck(), PlayerTrailer()};
    if (vehicles[0] == nullptr) return false;
    for (VehicleMover* v : vehicles) {
        // A missing trailer is skipped, so the truck alone can park; a missing truck has already
        // failed the test above.
        if (v == nullptr) continue;
        Vec3 front, rear;
        ReferencePoints(v, &front, &rear);
        if (!IsInsideBox(front) || !IsInsideBox(rear)) return false;
    }
    return true;
}

void GSParkingState::StepHook() {
    VehicleMover* truck = PlayerTruck();
    VehicleMover* trailer = PlayerTrailer();
    if (truck == nullptr) return;
    for (int32_t i = 0; i < Events::GetCount(); ++i) {
        Object* e = Events::GetQueued(i);
        if (auto* smash = ObjectCast<SmashEvent>(e)) {
            // Smashes neither check nor start the cooldown, so several in one step each cost 100.
            if (IsPlayerVehicle(smash->GetSubject(), truck, trailer)) AddPenalty(smash->m_Position);
            continue;
        }
        auto* hit = ObjectCast<CollisionEvent>(e);
        if (hit == nullptr) continue;
        const Mover* first = hit->GetFirst();
        const Mover* second = hit->GetSecond();
        const bool firstOurs = IsPlayerVehicle(first, truck, trailer);
        const bool secondOurs = IsPlayerVehicle(second, truck, trailer);
        // The truck against its own trailer is no knock.
        if (!(firstOurs || secondOurs) || (firstOurs && secondOurs)) continue;
        // Limits what a lasting contact costs: with collisions at 0.0, 0.2 and 0.6 s, the first
        // and third are charged. The cooldown is set inside the loop, so it also blocks later
        // collisions in the same queue.
        if (m_Phase != PARKING || m_HitCooldown > 0.0f || GetBonus() <= 0) continue;
        AddPenalty(hit->m_Position);
        m_HitCooldown = kKnockCooldown;
    }
}

// --- Drawing. ---

void GSParkingState::DrawBox() {
    Camera* camera = GetCurrentCamera();
    if (m_Box == nullptr || !m_BoxLaidOut || camera == nullptr || !camera->IsEnabled()) return;
    // The box lies on the road, part of the world the current camera shows: drawn through
    // that camera with the world's priority, layer and lighting.
    camera->SetupRender();
    GrSetDrawPriority(1);
    GrSetRenderLayer(1);
    GrSetLightingObject(nullptr);
    const Matrix4& frame = m_Frame;
    GrSetRenderModePoint(frame.m[12], frame.m[13], frame.m[14]);
    GrSetRenderMode(2);
    m_Box->Draw();
    // Pairs with SetupRender; the early return above comes before both, so they stay balanced.
    camera->EndRender();
}

void GSParkingState::Draw() {
    DrawBox();
    // The box has been drawn by now, so it stays visible during a pause or with the HUD hidden,
    // while the pop-ups and reward text do not.
    if (!GSHud::IsShowing() || g_GamePaused) return;
    for (const PopUp& p : m_PopUps) {
        if (p.amount < 0) continue;
        const float point[3] = {p.position.x, p.position.y, p.position.z};
        int32_t screen[3] = {0, 0, 0};
        if (!GrProjectToScreen(point, screen)) continue;
        // Leaves a margin of 100 around a 640 by 480 area, so a text is dropped only when well
        // outside it.
        if (screen[0] <= -100 || screen[0] >= 740 || screen[1] <= -100 || screen[1] >= 580) continue;
        char text[24];
        std::snprintf(text, sizeof text, "$%d", p.amount);
        // The remaining second of life doubles as the opacity, so a pop-up fades steadily to
        // nothing.
        const uint32_t alpha = HudText::AlphaOf(std::clamp(p.timer, 0.0f, 1.0f));
        TextStyle style;
        style.flags = TextStyle::ALIGN_CENTRE;
        style.colour = HudText::TextColour(alpha);
        style.shadowColour = HudText::ShadowColour(alpha);
        // Swings the text sideways by at most 6 units as the timer runs down; at 0.5 s left,
        // sin(6) * 6 is about -1.7, cut to -1.
        const int32_t sway = int32_t(std::sin(p.timer * 12.0f) * 6.0f);
        HudText::Draw(HudText::Medium(), style, text, HudText::MakeRect(screen[0] - 60 + sway, screen[1], 120, 40),
                      kPopUpDepth);
    }
    m_Reward.Draw();
}

// --- Ending. ---

void GSParkingState::Stop() {
    GSLocalState::Stop();
    if (m_BoxArchive != nullptr) {
        // The model came out of this archive, so it is handed back before the archive is released,
        // and the cleared pointer stops DrawBox from using it.
        if (auto* pc = dynamic_cast<ArchivePC*>(m_BoxArchive); pc != nullptr && m_Box != nullptr) pc->ReturnModel(m_Box);
        m_Box = nullptr;
        ReleaseArchive(&m_BoxArchive);
    }
    m_Timer.StopTicking();
    m_Timer.DetachSounds();
}

int32_t GSParkingState::Unload() {
    // Returning -1 asks to be called again: unloading waits until the cash display is idle and the
    // archive is no longer listed, and only then runs the base unload.
    if (GSHud::IsBuilt() && g_Hud.GetCashDisplay().IsBusy()) return -1;
    if (IsArchiveListed(kArchiveName)) return -1;
    return GSLocalState::Unload();
}

void GSParkingState::Cleanup() {
    // The flag keeps the block counter balanced, since a challenge left before any result banner
    // never raised it.
    if (m_FFBlockRaised) LowerBlock(g_BlockForceFeedback);
    m_FFBlockRaised = 0;
    GSLocalState::Cleanup();
    GSLocalMessage summary;
    summary.type = kParkingSummaryType;
    summary.mode = kSummaryMode;
    summary.extra = m_Town != nullptr ? m_Town->m_APointNumber : m_Params.regionId;
    PostLocal(summary);
    // Needed when the region was left during PARKING, where neither OnParked nor OnTimeUp has
    // taken the timer down.
    RemoveTimer();
}
