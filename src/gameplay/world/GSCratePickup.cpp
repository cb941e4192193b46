// Crates: mover-backed collectables, launched into the world and picked up by touch.
#include "gameplay/world/GSCratePickup.h"

#include "actors/vehicles/GSPlayerTruck.h"
#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "states/StateServices.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/damage/Explosion.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverTypeDesc.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"

#include <algorithm>

namespace {

// The player's truck: the game's, or the program's player mover outside a game.
Mover* PlayerTruck() {
    if (Mover* truck = GSGameState::GetPlayerTruck()) return truck;
    return g_PlayerMover;
}

// Null outside a game. The crate constructor then adds no mover type.
MoverMgr* GameLocalManager() {
    GSGameState* game = GSGameState::GetInstance();
    return game != nullptr ? game->m_LocalManager : nullptr;
}

} // namespace

// ---- GSMoverPickup ---------------------------------------------------------------------------

GSMoverPickup::GSMoverPickup(MoverMgr* manager, const char* moverTypeName) : m_Manager(manager) {
    // Keeps the crate out of the manager's nearest-pickup search, so it never becomes the
    // candidate. It is picked up through touch events in PerFrame instead.
    m_ProximityTracked = 0;
    m_FaceCamera = 0;
    m_PulseEnabled = 0;
    if (manager != nullptr && moverTypeName != nullptr) {
        MoverTypeDesc desc(moverTypeName, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, 0, 1);
        m_MoverType = ManagerBanks::AddMoverType(manager, desc, false);
    }
}

GSMoverPickup::~GSMoverPickup() {
    // The type goes with the crate whether or not its mover ever came, so that a crate
    // deleted early leaves no type behind in the manager.
    if (m_MoverType >= 0 && m_Manager != nullptr) ManagerBanks::ReleaseById(m_MoverType, false, false);
    m_ImpactSound.Stop();
    m_ImpactSound.Release();
}

// The old sound is released even when the new one fails to bind, and the crate's impacts are then
// silent.
bool GSMoverPickup::SetImpactSound(SampleArchive* archive, const char* name) {
    m_ImpactSound.Release();
    m_ImpactSoundValid = archive != nullptr && name != nullptr && m_ImpactSound.SetSample(archive, name, true);
    return m_ImpactSoundValid != 0;
}

void GSMoverPickup::OnAdded() {
    m_State = WAITING;
    if (m_MoverType < 0) {
        DebugPrint("GSMoverPickup: no mover type was added; the crate expires\n");
        // Without a type no mover would ever be found and the crate would wait forever. The
        // manager deletes it in its next Update.
        Expire();
    }
}

// Nothing is drawn before the launch, when the crate has no body yet, or after the pickup.
bool GSMoverPickup::Render() { return m_State == FLYING ? GSCollectable::Render() : false; }

// Moves the crate from waiting for its mover, through the launch, to following it. The mover is
// found in one Update and launched in the next, which falls through to the flying case so that the
// crate is placed in that same step.
void GSMoverPickup::Update() {
    switch (m_State) {
    case IDLE: return;
    case WAITING:
        if (Mover* mover = g_World.FindMoverByType(m_MoverType)) {
            m_Mover = mover;
            m_State = LAUNCHING;
        }
        GSCollectable::Update();
        return;
    case LAUNCHING:
        BuildBody();
        [[fallthrough]];
    case FLYING:
        // From the launch on the mover decides where the crate is. BuildBody has to run first,
        // because it hands the crate's own placement to the mover; copying the other way earlier
        // would lose the launch position.
        if (m_Mover != nullptr) SetMatrix(m_Mover->GetMatrix());
        GSCollectable::Update();
        return;
    default: GSCollectable::Update(); return;
    }
}

// Turns the mover that was found into a flying crate. Placement, velocity and spin are read here
// once, so they must be set on the crate before this runs.
void GSMoverPickup::BuildBody() {
    Mover* mover = m_Mover;
    if (mover == nullptr) return;
    if (m_Instance != nullptr) {
        Vec3 lo, hi;
        Mover::ComputeInstanceBounds(m_Instance, &lo, &hi);
        const Vec3 size = hi - lo;
        // A box needs a positive size on all three axes. A flat or empty model gets no collision
        // box but is launched all the same.
        if (mover->m_World != nullptr && mover->m_World->GetFramework() != nullptr && size.x > 0.0f &&
            size.y > 0.0f && size.z > 0.0f) {
            auto* geometry = new CollisionGeometry;
            const Matrix4 identity = Matrix4::Identity();
            geometry->SetGeometry(McdBoxCreate(mover->m_World->GetFramework(), size.x, size.y, size.z), identity.m,
                                  0);
            mover->SetCollisionGeometry(geometry);
            mover->SetCollisionMaterial(1);
        }
        m_HalfDiagonalSq = (size * 0.5f).LengthSquared();
        m_PickupDistanceSq = m_HalfDiagonalSq * m_HalfDiagonalSq;
    }
    mover->SetMatrix(GetMatrix());
    mover->SetLinearVelocity(m_LaunchVelocity);
    mover->SetAngularVelocity(m_LaunchSpin);
    // Not solid to the truck: a touch reports and passes.
    mover->m_MoverCollisions = 0;
    mover->Enable();
    m_State = FLYING;
}

// Counts only in flight, so a touch reported before the launch, or a second one after the pickup,
// is refused. Overrides call this first and stop when it returns false.
bool GSMoverPickup::Pickup() {
    if (m_State != FLYING) return false;
    GSCollectable::Pickup();
    m_State = PICKED_UP;
    return true;
}

bool GSMoverPickup::IsFinished() { return GSCollectable::IsFinished() || m_State == PICKED_UP; }

void GSMoverPickup::PerFrame() {
    // Both checks only read the step's queued events: most steps of a flight have none.
    if (Events::GetCount() == 0) return;
    // A crate that was just picked up skips the impact check, so the touch that took it plays no
    // impact sound.
    if (CheckTouch()) return;
    if (m_Expired) return;
    CheckImpacts();
}

// The checks below read the queue directly: every crate looks at every event each step,
// and a search filter (an event object holding references) per crate and step costs
// more than the comparisons themselves.
bool GSMoverPickup::CheckTouch() {
    Mover* truck = PlayerTruck();
    if (m_Mover == nullptr || truck == nullptr) return false;
    const int32_t count = Events::GetCount();
    for (int32_t i = 0; i < count; ++i) {
        auto* e = ObjectCast<MoverCollisionEvent>(Events::GetQueued(i));
        if (e == nullptr) continue;
        const Object* first = e->GetSubject();
        const Object* second = e->m_Second.Get();
        // The event may name the crate and the truck in either order.
        if (!((first == m_Mover && second == truck) || (first == truck && second == m_Mover))) continue;
        // Lent to Pickup for the length of the call: the bomb crate reads the contact point from
        // it. It is cleared straight after, so no pointer to a queued event stays behind.
        m_CollisionEvent = e;
        const bool picked = Pickup();
        m_CollisionEvent = nullptr;
        if (picked) return true;
    }
    return false;
}

void GSMoverPickup::CheckImpacts() {
    if (m_Mover == nullptr) return;
    // Any impact of the crate's mover, whatever it struck.
    for (int32_t i = 0; i < Events::GetCount(); ++i) {
        auto* e = ObjectCast<ObjectCollisionEvent>(Events::GetQueued(i));
        if (e != nullptr && e->GetSubject() == m_Mover) OnImpact(e->m_Impact);
    }
}

// The strength must be above the threshold; an impact exactly at it stays silent.
bool GSMoverPickup::OnImpact(float strength) {
    if (strength <= kImpactSoundStrength || !m_ImpactSoundValid) return false;
    return PlayImpactSound();
}

bool GSMoverPickup::PlayImpactSound() {
    // Without a free sound slot the impact is simply not heard.
    if (!m_ImpactSound.AcquireSlot()) return false;
    m_ImpactSound.SetVolume(16383);
    m_ImpactSound.SetPosition(m_Mover != nullptr ? m_Mover->GetPosition() : GetPosition());
    m_ImpactSound.SetVelocity(Vec3{0.0f, 0.0f, 0.0f});
    m_ImpactSound.SetOrientation(Vec3{0.0f, 1.0f, 0.0f});
    m_ImpactSound.Play();
    return true;
}

// ---- The crate kinds -------------------------------------------------------------------------

GSCratePickup::GSCratePickup(MoverMgr* manager) : GSMoverPickup(manager, kMoverType) {}

// The lifetime counts from construction, so time spent waiting for the mover is part of it.
GSTimedCratePickup::GSTimedCratePickup(MoverMgr* manager) : GSCratePickup(manager), m_Created(g_GameTimeSeconds) {}

void GSTimedCratePickup::OnAdded() {
    GSMoverPickup::OnAdded();
    m_Scale = kStartScale;
}

// Replaces the pulse with growth up to full size. The last step can overshoot slightly: 0.98 with
// a dt of 0.05 ends at 1.03 and stays there.
void GSTimedCratePickup::UpdatePulse(float dt) {
    if (m_Scale < 1.0f) m_Scale += dt;
}

void GSTimedCratePickup::Update() {
    GSMoverPickup::Update();
    if (g_GameTimeSeconds - kLifetime > m_Created) Expire();
}

GSDropCratePickup::GSDropCratePickup() : GSDropCratePickup(GameLocalManager()) {}

GSDropCratePickup::GSDropCratePickup(MoverMgr* manager) : GSCratePickup(manager) {
    // Ties the crate's life to how much the squared distance to the truck has grown since it was
    // first measured. Going from 100 to 900 adds 800 to the growth.
    m_ExpireByDistance = 1;
    m_ExpiryGrowth = kExpiryGrowth;
}

void GSDropCratePickup::Update() {
    if (m_Mover != nullptr && m_Instance != nullptr) {
        m_Age += States::GetStepTime();
        // Makes the crate solid to movers once it is old enough. The age runs only while both
        // mover and model exist. The flag is set again every step, so it also holds when BuildBody
        // clears it after the age was reached.
        if (m_Age > m_SolidAfter) m_Mover->m_MoverCollisions = 1;
    }
    GSMoverPickup::Update();
}

// A touch by the player's truck damages the truck directly at the contact point. Without a
// collision event, or when the truck is not a GSPlayerTruck, explosions are set off instead. True
// is returned even without a truck, because the crate has already been picked up by then.
bool GSBombCratePickup::Pickup() {
    if (!GSMoverPickup::Pickup()) return false;
    Mover* truck = PlayerTruck();
    if (truck == nullptr) return true;
    auto* player = ObjectCast<GSPlayerTruck>(truck);
    auto* event = ObjectCast<CollisionEvent>(m_CollisionEvent);
    if (player != nullptr && event != nullptr) {
        player->RegisterImpact(event->m_Position, event->m_Direction, 2.0f, true);
        player->ApplyDamage(kDamage);
    } else {
        Blast();
    }
    return true;
}

// Sets off two explosions at the crate with mirrored vectors, one to each side of the truck. The
// truck's velocity is added to both so that they move along with it.
void GSBombCratePickup::Blast() {
    Mover* truck = PlayerTruck();
    if (truck == nullptr) return;
    const float* m = truck->GetMatrix().m;
    const Vec3 forward{m[8], m[9], m[10]};
    const Vec3 side{m[0], m[1], m[2]};
    for (int i = 0; i < 2; ++i) {
        ExplosionDesc desc;
        desc.kind = 0;
        desc.position = GetPosition();
        desc.vectorA = i == 0 ? Vec3{1.0f, 1.0f, 1.0f} : Vec3{-1.0f, -1.0f, -1.0f};
        desc.vectorB = forward + truck->m_LinearVelocity + (i == 0 ? side : side * -1.0f);
        desc.power = 0.1f;
        desc.strength = 1.0f;
        desc.range = 1;
        Explosion::Create(&g_World, desc);
    }
}

GSCargoCratePickup::GSCargoCratePickup() : GSCargoCratePickup(GameLocalManager()) {}

GSCargoCratePickup::GSCargoCratePickup(MoverMgr* manager) : GSDropCratePickup(manager) {
    CareerState* career = PlayerProfile::GetCareerState();
    if (career == nullptr) return;
    CargoHold& hold = career->m_TrailerHold;
    const ResourceDef* best = hold.PickMostValuableCargo(1);
    // The average price of the most valuable cargo caps what the crate may hold: if that is 1200,
    // the resource is drawn from 0 to 1200. With no such cargo the cap is 5000.
    const int32_t ceiling = best != nullptr ? best->m_AveragePrice : 5000;
    // The name id is kept instead of the pointer, and Pickup looks the resource up again.
    if (const ResourceDef* pick = hold.PickRandomResource(0, ceiling)) m_Resource = pick->m_NameId;
}

bool GSCargoCratePickup::Pickup() {
    if (!GSMoverPickup::Pickup()) return false;
    CareerState* career = PlayerProfile::GetCareerState();
    ResourceDef* resource = FindCrateResource(m_Resource);
    int32_t added = 0;
    if (career != nullptr && resource != nullptr) {
        added = career->m_TrailerHold.AddCargo(resource, kUnits, std::max(resource->m_AveragePrice, 0));
    }
    // Cash replaces the cargo whenever nothing was loaded: no career, an unknown resource or a
    // hold that took none. The pickup counts either way.
    if (added <= 0 && GSHud::IsBuilt()) g_Hud.GetCashDisplay().AddAmount(kFullHoldCash, 6);
    return true;
}

// Returns null when there is no world or no resource has the id; the cargo crate then pays cash.
ResourceDef* FindCrateResource(int32_t nameId) {
    // The world's name-id finder answers only while a save is read or written, so the
    // defined resources are searched here.
    GameWorld* world = g_GameWorld;
    for (int32_t i = 0; world != nullptr && i < world->GetResourceCount(); ++i) {
        ResourceDef* r = world->GetResource(i);
        if (r != nullptr && r->m_NameId == nameId) return r;
    }
    return nullptr;
}

// Puts the crate at the vehicle's named node, or half a unit above the vehicle's origin when there
// is no model or node. Call it before the launch: once the crate flies, Update overwrites its
// matrix with the mover's.
void PlaceAtDropNode(GSMoverPickup* crate, const Mover* vehicle, const char* nodeName) {
    Matrix4 m = vehicle->GetMatrix();
    if (T_INSTANCE* node = vehicle->m_Instance != nullptr ? vehicle->m_Instance->FindChild(nodeName) : nullptr) {
        node->GetWorldMatrix(m.m);
    } else {
        m.m[13] += 0.5f;
    }
    crate->SetMatrix(m);
}
