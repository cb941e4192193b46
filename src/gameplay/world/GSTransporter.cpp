/*
 * Moves a deck back and forth by setting the time of its animation, where frame 0 is one end of
 * the crossing and the last frame the other, and carries the player's truck across. Step runs the
 * motion for the current state, while Decide, called about once a second, chooses when to fetch
 * the deck, start a ride or halt for a chase. A ride locks the truck's controls, records vehicle
 * offsets from the deck, then moves the deck and vehicles together until MoveDeck reaches an end
 * and Arrive releases the truck and pays the bonus. Outside code asks about the live transporter
 * through static queries.
 */
#include "gameplay/world/GSTransporter.h"

#include "actors/vehicles/GSVehicle.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/GSGameState.h"
#include "scene/T_INSTANCE.h"
#include "states/StateServices.h"
#include "states/flash/GameplayServices.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Vehicles.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/movers/UserData.h"

#include <cmath>

GSTransporter* GSTransporter::s_Live = nullptr;
int32_t (*GSTransporter::s_ChaseStateReader)() = nullptr;
int32_t (*GSTransporter::s_ChaseFlagReader)() = nullptr;

namespace {

FlashTransition* ProgressMovie() {
    GSTopState* top = GSTopState::Instance();
    return top != nullptr ? &top->Transition() : nullptr;
}

// Gives null for a null pointer or a mover that isn't a GSVehicle, so callers must test the
// result.
GSVehicle* AsGameVehicle(VehicleMover* vehicle) { return dynamic_cast<GSVehicle*>(vehicle); }

// The vehicle's instance box along its forward axis: its front and rear points.
void FrontAndRear(const VehicleMover* vehicle, Vec3* front, Vec3* rear) {
    const Vec3 at = vehicle->GetPosition();
    *front = *rear = at;
    Vec3 min{0.0f, 0.0f, 0.0f}, max{0.0f, 0.0f, 0.0f};
    auto* mover = const_cast<VehicleMover*>(vehicle);
    // Without an instance or bounds both points stay at the vehicle's position, and IsOnDeck then
    // tests that point alone.
    if (mover->m_Instance == nullptr || !mover->ComputeInstanceBounds(mover->m_Instance, true, &min, &max)) return;
    const Matrix4& m = vehicle->GetMatrix();
    // The rear is added, not subtracted, because min.z carries its own sign: a box from z -3 to 2
    // puts the front 2 ahead and the rear 3 behind.
    const Vec3 forward{m.m[8], m.m[9], m.m[10]};
    *front = at + forward * max.z;
    *rear = at + forward * min.z;
}

bool OnDeckRegion(const Vec3& p) {
    return Land::FindRegion(p.x, p.y, p.z, GSTransporter::REGION_KIND, GSTransporter::DECK_REGION) != nullptr;
}

} // namespace

GSTransporter::GSTransporter() {
    if (s_Live != nullptr) DebugPrint("WARNING: GSTransporter: a second transporter replaces the live one\n");
    s_Live = this;
}

GSTransporter::~GSTransporter() {
    // Cleared only while it still points here, so an older transporter destroyed late doesn't
    // unhook the one that replaced it.
    if (s_Live == this) s_Live = nullptr;
    m_Sounds.Clear();
    m_Walls.Release();
}

// ---- Life ----------------------------------------------------------------------------------

void GSTransporter::Activate() {
    GSLandBlockExtra::Activate();
    LandBlock* block = m_Owner;
    Archive* archive = block != nullptr ? block->m_GraphicsArchive : nullptr;
    AttachDeck(archive ? static_cast<T_INSTANCE*>(archive->GetInstance("transporter-00", false)) : nullptr,
               archive ? static_cast<T_INSTANCE*>(archive->GetInstance("transporter-01", false)) : nullptr);
    if (m_Disabled) {
        DebugPrint("ERROR: GSTransporter: the block %s has no transporter-00 or transporter-01; it stays still\n",
                   block != nullptr ? block->m_Name : "?");
    }
    m_Direction = 0;
    m_State = IDLE;
    m_DecisionTimer = 0.0f;
    m_Walls.Setup(archive);
    m_Sounds.Setup(archive, block != nullptr ? block->m_SoundArchive : nullptr);
    // Comes after the walls' Setup because placing the deck also lowers a wall.
    if (!m_Disabled) PlaceByBlock();
    m_Flags[0] = m_Flags[1] = 1;
}

void GSTransporter::AttachDeck(T_INSTANCE* deck, T_INSTANCE* follower) {
    m_Deck = deck;
    m_Follower = follower;
    m_Disabled = m_Deck == nullptr || m_Follower == nullptr ? 1 : 0;
}

void GSTransporter::Deactivate() {
    GSLandBlockExtra::Deactivate();
    // A ride cut short by the block going hands the truck's controls back too.
    if (GSVehicle* v = AsGameVehicle(ObjectCast<VehicleMover>(m_Rider.Get()))) v->LockControls(false);
    m_Rider.Set(nullptr);
    m_Camera.GiveBack(false);
    m_Sounds.Clear();
    m_Walls.Release();
    g_TransitionZone = false;
    m_State = IDLE;
    m_DecisionTimer = 0.0f;
    m_Speed = 0.0f;
    m_Flags[1] = 0;
}

// Picks the end at which the deck waits from the current land block. The pairs match MoveDeck:
// last frame with the north wall down, frame 0 with the south wall down. Any other block gets
// frame 0 with no wall lowered.
void GSTransporter::PlaceByBlock() {
    switch (Land::GetCurrentBlock()) {
    case 0:
    case 31:
        SetDeckTime(GetLastFrame());
        m_Walls.Lower(TransporterWalls::NORTH);
        break;
    case 2:
    case 33:
        SetDeckTime(0.0f);
        m_Walls.Lower(TransporterWalls::SOUTH);
        break;
    default: SetDeckTime(0.0f); break;
    }
}

// ---- Queries -------------------------------------------------------------------------------

bool GSTransporter::IsBusy() {
    // The countdown keeps this true for a while after the ride itself has ended.
    return s_Live != nullptr && (s_Live->m_State == RIDING || s_Live->m_ArrivalCountdown > 0.0f);
}

bool GSTransporter::IsInAnyRegion() { return Land::FindActiveRegion(REGION_KIND, -1) != nullptr; }
bool GSTransporter::IsInRegion(int32_t id) { return Land::FindActiveRegion(REGION_KIND, int16_t(id)) != nullptr; }

bool GSTransporter::IsChaseRunning() {
    const int32_t state = s_ChaseStateReader != nullptr ? s_ChaseStateReader() : 0;
    return state == 2 || state == 3;
}
bool GSTransporter::IsChaseState3() { return s_ChaseStateReader != nullptr && s_ChaseStateReader() == 3; }
bool GSTransporter::HasChaseFlag() { return s_ChaseFlagReader != nullptr && s_ChaseFlagReader() != 0; }

// The centre, front and rear must all lie in the deck region, so a truck with its tail still on
// the approach doesn't count.
bool GSTransporter::IsOnDeck(const VehicleMover* vehicle) {
    if (vehicle == nullptr || !OnDeckRegion(vehicle->GetPosition())) return false;
    Vec3 front, rear;
    FrontAndRear(vehicle, &front, &rear);
    return OnDeckRegion(front) && OnDeckRegion(rear);
}

float GSTransporter::GetDeckTime() const { return m_Deck != nullptr ? m_Deck->GetAnimTime() : 0.0f; }
// Frames count from 0, so an animation of 101 frames ends at 100.
float GSTransporter::GetLastFrame() const { return m_Deck != nullptr ? float(m_Deck->GetAnimLength() - 1) : 0.0f; }

// The share of the crossing done in the direction of travel: at frame 25 of 100 it is 0.25 going
// up and 0.75 coming back. A deck with no direction or no length gives 0.
float GSTransporter::Progress() const {
    const float last = GetLastFrame();
    if (last <= 0.0f) return 0.0f;
    if (m_Direction == 1) return GetDeckTime() / last;
    if (m_Direction == -1) return 1.0f - GetDeckTime() / last;
    return 0.0f;
}

Vec3 GSTransporter::DeckPosition() const {
    Vec3 p{0.0f, 0.0f, 0.0f};
    if (m_Deck != nullptr) m_Deck->GetWorldPosition(&p);
    return p;
}

// ---- Each step -----------------------------------------------------------------------------

void GSTransporter::PostUpdate() {
    GSLandBlockExtra::PostUpdate();
    if (m_Active) Step(States::GetStepTime());
}

void GSTransporter::Step(float frameTime) {
    if (m_Disabled) return;
    m_DecisionTimer += frameTime;
    if (m_DecisionTimer >= 1.0f) {
        // The overshoot is dropped, so with steps of 0.4 s a decision falls every 1.2 s.
        m_DecisionTimer = 0.0f;
        Decide();
    }
    m_Walls.Update(frameTime);
    m_ArrivalCountdown -= frameTime;
    switch (m_State) {
    case IDLE:
        // An idle deck with a direction is one being fetched; MoveDeck clears the direction at the
        // end.
        if (m_Direction != 0) MoveDeck(IDLE_RATE * float(m_Direction), frameTime);
        break;
    case RIDING: {
        const float progress = Progress();
        if (FlashTransition* movie = ProgressMovie()) {
            const float last = GetLastFrame();
            // The first value is the deck's place counted from frame 0 in both directions, the
            // second the percentage of this trip: 0.25 and 75 at frame 25 of 100 on the way back.
            movie->SetProgress(last > 0.0f ? GetDeckTime() / last : 0.0f, int32_t(progress * 100.0f));
        }
        m_Camera.Step(progress, GSGameState::GetPlayerTruck());
        // The deck moves before the vehicles are carried, so they take its new place. This holds
        // for the arrival step too, when RideStep has already left RIDING.
        RideStep(frameTime);
        CarryVehicles();
        break;
    }
    case BLOCKED: {
        const float half = float(m_Deck->GetAnimLength()) * 0.5f;
        const float t = GetDeckTime();
        // Heads for the middle and rests within 5 frames of it: with 100 frames it stops anywhere
        // from 45 to 55. The gap keeps it from swinging to and fro around the exact middle.
        const int32_t towards = t > half + 5.0f ? -1 : t < half - 5.0f ? 1 : 0;
        if (towards != 0) MoveDeck(IDLE_RATE * float(towards), frameTime);
        break;
    }
    default: break;
    }
    // The follower copies the deck's time, so the two can't drift apart.
    m_Follower->SetAnimTime(GetDeckTime());
    for (T_INSTANCE* instance : {m_Deck, m_Follower}) {
        instance->UpdateWorldMatrix();
        instance->AdvanceAnim(0.0f);
    }
}

void GSTransporter::Decide() { DecideFor(GSGameState::GetPlayerTruck(), GSGameState::GetPlayerTrailer()); }

void GSTransporter::DecideFor(VehicleMover* truck, VehicleMover* trailer) {
    if (m_Disabled) return; // no deck to move
    switch (m_State) {
    case ARRIVED:
        // Waits until the deck region is no longer active; going idle sooner would let a truck
        // still standing there start the trip back at once.
        if (!IsInRegion(DECK_REGION)) m_State = IDLE;
        return;
    case BLOCKED:
        if (!IsChaseRunning()) m_State = IDLE;
        return;
    case IDLE: break;
    default: return;
    }
    // Tested before fetching and riding, so a chase also halts a fetch under way. A ride never
    // gets here, since RIDING returns above.
    if (IsChaseRunning()) {
        Block();
        return;
    }
    if (m_Direction == 0 && NeedsFetch()) {
        Fetch();
        return;
    }
    // A missing trailer passes, but one that is present must be wholly on the deck as well.
    if (truck != nullptr && truck->m_Speed < SLOW_ENOUGH && IsOnDeck(truck) &&
        (trailer == nullptr || IsOnDeck(trailer))) {
        StartRide(truck);
    }
}

void GSTransporter::StartMoving(int32_t direction) {
    m_Sounds.Start(direction);
    m_Walls.RaiseAll();
    m_Speed = 0.0f;
}

void GSTransporter::Block() {
    m_State = BLOCKED;
    m_Direction = 0;
    StartMoving(0);
}

// Exact comparison works because MoveDeck and PlaceByBlock set the ends to precisely 0 and
// GetLastFrame.
bool GSTransporter::NeedsFetch() const {
    const float t = GetDeckTime();
    return (IsInRegion(START_REGION) && t != 0.0f) || (IsInRegion(FAR_REGION) && t != GetLastFrame());
}

void GSTransporter::Fetch() {
    m_Direction = IsInRegion(FAR_REGION) ? 1 : -1;
    StartMoving(m_Direction);
}

void GSTransporter::StartRide(VehicleMover* truck) {
    // Only a deck at exactly 0 goes up; from any other time, including a halt midway after a
    // chase, it runs back to 0.
    m_Direction = GetDeckTime() == 0.0f ? 1 : -1;
    StartMoving(m_Direction);
    if (GSVehicle* v = AsGameVehicle(truck)) v->LockControls(true);
    m_Rider.Set(truck);
    // Must happen before the deck first moves, as the offsets are measured from where it stands
    // now.
    RecordOffsets();
    m_State = RIDING;
    Vec3 viewpoint = truck != nullptr ? truck->GetPosition() : Vec3{0.0f, 0.0f, 0.0f};
    if (UserData* point = Land::FindLandBlockActionPoint(TransporterCamera::VIEWPOINT_POINT, -1, false, -1)) {
        viewpoint = point->GetPosition();
    } else {
        DebugPrint("WARNING: GSTransporter: no action point %d for the ride's camera; it watches from the truck\n",
                   TransporterCamera::VIEWPOINT_POINT);
    }
    m_Camera.Take(viewpoint);
    if (FlashTransition* movie = ProgressMovie()) {
        if (m_Direction == 1) {
            movie->BeginIntro();
        } else {
            movie->BeginOutro();
        }
        const float last = GetLastFrame();
        movie->SetProgress(last > 0.0f ? GetDeckTime() / last : 0.0f, 0);
    }
}

// Records every registered game vehicle, not just the rider, so a trailer keeps its place too.
// CarryVehicles later picks those in the deck region.
void GSTransporter::RecordOffsets() {
    const Vec3 deck = DeckPosition();
    for (int32_t i = 0; i < VehicleRegistry::SIZE; ++i) {
        if (GSVehicle* v = AsGameVehicle(g_VehicleRegistry.Get(i))) v->deckOffset = v->GetPosition() - deck;
    }
}

// Speed is signed like the direction, and both terms are scaled by it, so the two trips mirror
// each other. The clamps keep the deck from ever running against its direction.
void GSTransporter::UpdateSpeed(float frameTime) {
    const float t = float(m_Direction) * frameTime;
    m_Speed -= BRAKING * t;
    // The deck is always pushed on: it gains speed all the way across.
    m_Speed += PUSH * t;
    if (m_Direction == 1 && m_Speed < 0.0f) m_Speed = 0.0f;
    if (m_Direction == -1 && m_Speed > 0.0f) m_Speed = 0.0f;
}

void GSTransporter::RideStep(float frameTime) {
    UpdateSpeed(frameTime);
    if (FlashTransition* movie = ProgressMovie()) movie->SetMotion(0.0f, m_Speed);
    // Kept because MoveDeck zeroes m_Direction at an end, which is also how the arrival is noticed
    // below.
    const int32_t wentTowards = m_Direction;
    MoveDeck(m_Speed, frameTime);
    if (m_Direction == 0) Arrive(wentTowards);
}

void GSTransporter::Arrive(int32_t wentTowards) {
    if (FlashTransition* movie = ProgressMovie()) {
        // Mirrors StartRide: a trip begun with the intro closes with the outro, and the other way
        // round.
        if (wentTowards == 1) {
            movie->PlayOutroThenFinish();
        } else {
            movie->PlayIntroThenFinish();
        }
    }
    // The rider may be gone by now, so its release is guarded; the bonus and the camera's return
    // don't depend on it.
    auto* truck = ObjectCast<VehicleMover>(m_Rider.Get());
    m_Rider.Set(nullptr);
    if (GSVehicle* v = AsGameVehicle(truck)) v->LockControls(false);
    if (truck != nullptr) {
        truck->Unfreeze();
        truck->SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    }
    m_State = ARRIVED;
    m_ArrivalCountdown = ARRIVAL_HOLD;
    // Without a current juror the bonus stays 0, yet the trip is still counted and the event
    // added.
    int32_t bonus = 0;
    if (g_GameWorld != nullptr) {
        if (Juror* juror = g_GameWorld->GetCurrentJuror()) bonus = juror->m_Transporter_Bonus;
    }
    if (g_PlayerProfile != nullptr) {
        ++g_PlayerProfile->m_TransporterCount;
        g_PlayerProfile->GetCareer().GetBonusTally().AddEvent(BONUS_LINE, bonus);
    }
    if (GSHud::IsBuilt()) g_Hud.GetCashDisplay().AddAmount(bonus, CASH_PRIORITY);
    m_Camera.GiveBack(true);
}

void GSTransporter::MoveDeck(float rate, float frameTime) {
    m_Sounds.SetRate(rate);
    const float last = GetLastFrame();
    const float t = GetDeckTime() + frameTime * rate;
    // Both tests are strict, so a ride starting at frame 0 with no speed yet isn't taken for an
    // arrival. An overshoot is clamped: 99.5 plus 0.1 s at rate 10 gives 100.5 and is set to 100.
    if (t > last) {
        SetDeckTime(last);
        m_Walls.Lower(TransporterWalls::NORTH);
    } else if (t < 0.0f) {
        SetDeckTime(0.0f);
        m_Walls.Lower(TransporterWalls::SOUTH);
    } else {
        SetDeckTime(t);
        return;
    }
    // The sounds need the direction that just ended, so it is cleared after this call.
    m_Sounds.Stop(m_Direction);
    m_Direction = 0;
}

void GSTransporter::SetDeckTime(float time) {
    if (m_Deck == nullptr) return;
    m_Deck->SetAnimTime(time);
    // The vehicles carried this step stand where the deck is now, not where it was.
    m_Deck->UpdateWorldMatrix();
}

void GSTransporter::CarryVehicles() {
    const Vec3 deck = DeckPosition();
    for (int32_t i = 0; i < VehicleRegistry::SIZE; ++i) {
        GSVehicle* v = AsGameVehicle(g_VehicleRegistry.Get(i));
        if (v == nullptr || !OnDeckRegion(v->GetPosition())) continue;
        const Vec3 at = v->GetPosition();
        // Only x and z follow the deck; height stays the vehicle's own. With a recorded x offset
        // of 3, a deck now at x 110 puts the vehicle at 113.
        v->SetPosition(Vec3{deck.x + v->deckOffset.x, at.y, deck.z + v->deckOffset.z});
    }
}
