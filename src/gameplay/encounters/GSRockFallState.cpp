/*
 * Drops a group of rocks in front of the player and can cost them a unit of cargo. The constructor
 * draws that cargo, Setup starts the streaming, and LoadStep, run by Load, makes the rocks ahead
 * of time; they stay hidden until needed. On each step StepHook turns the truck's trigger events
 * into DropRocks calls and then lets CheckHits read the collisions, which leads to LoseCargo at
 * most once. UpdatePlay and Draw follow the flags those methods set. Unload blinks the rocks away
 * before it releases their manager and sounds.
 */
#include "gameplay/encounters/GSRockFallState.h"

#include "actors/characters/GSSmallMovers.h"
#include "actors/vehicles/GSParticles.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "frontend/LoadWait.h"
#include "gameplay/encounters/EncounterSupport.h"
#include "gameplay/encounters/GSRoamingState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSCollectableManager.h"
#include "gameplay/world/GSCratePickup.h"
#include "shell/GameClock.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "trading/world/CareerState.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"
#include "world/movers/UserData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kRockSounds = "rockSounds";
constexpr int32_t kRegionKind = 12;
constexpr int32_t kRockFallWaitSteps = 1800;


// Whether an active rock-fall region is a snowy one (ids 1 and 2).
bool SnowRegion() {
    // The last argument of FindActiveRegion picks the region id, so this is true if either id is
    // active.
    return Land::FindActiveRegion(kRegionKind, 1) != nullptr || Land::FindActiveRegion(kRegionKind, 2) != nullptr;
}

} // namespace

GSRockFallState::GSRockFallState(const LocalStateParams& params) : GSLocalState(params) {
    SetName(kStateName);
    SetKind(kKind);
    m_Params.moverCount = 0;
    m_Params.usesManager = 0;
    m_TypeFlag1 = 1;
    m_TypeFlag2 = 0;
    // The cargo at stake is drawn now so that Start can already start its icon. With a used space
    // of 1 or less nothing is drawn, and rock hits then cost the player nothing.
    if (CareerState* career = encounter::Career(); career != nullptr && career->m_TrailerHold.GetUsedSpace() > 1) {
        m_Chosen = career->m_TrailerHold.PickRandomCargo();
    }
}

GSRockFallState::~GSRockFallState() {
    // The voices are released before the sample archive they were bound to; Unload keeps the same
    // order.
    for (Sound3d* v : {&m_Smash[0], &m_Smash[1], &m_Smash[2], &m_Loop}) v->Release();
    if (m_Sounds != nullptr) SampleArchive::Release(&m_Sounds);
    if (m_CrateArchive != nullptr) ReleaseArchive(&m_CrateArchive);
}

// Both buffers must hold size bytes, and longer names are cut. For type 2 in snow they receive
// "snowrock2.mov" and "snowrock2".
void GSRockFallState::TypeNames(int32_t type, bool snow, char* model, char* graphics, int32_t size) {
    std::snprintf(model, static_cast<size_t>(size), snow ? "snowrock%d.mov" : "rock%d.mov", type);
    std::snprintf(graphics, static_cast<size_t>(size), snow ? "snowrock%d" : "rock%d", type);
}

Vec3 GSRockFallState::RockStart(int32_t n, const Vec3& point, const Vec3& firstAxis, const Vec3& thirdAxis) {
    // Rows by type: rock 0 is type 0, rocks 1 and 2 type 1, rock 3 type 2; a row's rocks
    // lie 8 apart along the first axis, the rows 8 apart along the third.
    const int32_t row = n == 0 ? 0 : (n <= 2 ? 1 : 2);
    const int32_t column = n == 2 ? 1 : 0;
    // The column is shifted by one, so column 0 lies one spacing back along the first axis and
    // column 1 on the point's own line. With the spacing of 8, rock 2 (column 1, row 1) gets
    // offsets 0 and 8, and rock 3 (column 0, row 2) gets -8 and 16. The lift is added to world y,
    // whatever the point's own axes are.
    Vec3 p = point + firstAxis * (kSpacing * static_cast<float>(column - 1)) + thirdAxis * (kSpacing * static_cast<float>(row));
    p.y += kLift;
    return p;
}

void GSRockFallState::Setup() {
    GSLocalState::Setup();
    // A negative result means there is no such particle, and CheckHits tests for it before
    // emitting.
    m_Dust = GSParticleManager::FindDefinition("tyresmoke");
    T_ARCBANK* sounds = GetSoundBank() != nullptr ? GetSoundBank() : g_SoundBank;
    m_Sounds = SoundArcBank_c::StreamArchive(sounds, kRockSounds, 1, -1);
    LoadStolenCrateArchive(GetGraphicsBank(), &m_CrateArchive);
    m_RockLoadStep = 0;
    m_Waited = 0;
}

int32_t GSRockFallState::Load() {
    if (GSLocalState::Load() == -1) return -1;
    // Steps that need not wait run on in the same step: the rocks' archives start
    // streaming on the first.
    for (;;) {
        const int32_t result = LoadStep();
        if (result != kGoOn) return result;
    }
}

// Returns kGoOn to run the next step within the same Load call, -1 to wait for a later call, and 0
// when done. A step that returns kGoOn must first advance m_RockLoadStep, or the loop in Load
// would never end.
int32_t GSRockFallState::LoadStep() {
    switch (m_RockLoadStep) {
    case 0: {
        MoverMgrDesc desc = GSRoamingState::MakeSmallManagerDesc(GetGraphicsBank());
        // Each rock type needs its own slot, and the shared descriptor comes with two.
        desc.typeSlotCount = kRockTypes;
        m_SmallManager = CreateEncounterManager(desc);
        m_RockLoadStep = 1;
        return kGoOn;
    }
    case 1:
        // Read once and kept, so that all the rock types come from the same set.
        m_Snow = SnowRegion() ? 1 : 0;
        for (int32_t type = 0; type < kRockTypes; ++type) {
            char model[32];
            char graphics[32];
            TypeNames(type, m_Snow != 0, model, graphics, sizeof model);
            MoverTypeDesc desc(model, graphics, nullptr, nullptr, 0, m_TypeFlag2, m_TypeFlag1, 0, nullptr, 0, 0,
                               RocksOfType(type));
            // A type that cannot be added keeps a negative id and is skipped in the next step. Its
            // rocks still count as missing there, so the wait runs to its limit before the fall
            // goes on without them.
            m_TypeIds[type] = m_SmallManager != nullptr ? ManagerBanks::AddMoverType(m_SmallManager, desc, false) : -1;
            if (m_TypeIds[type] < 0) DebugPrint("ERROR: GSRockFallState: the rock %s could not be added\n", model);
        }
        m_RockLoadStep = 2;
        return kGoOn;
    case 2: {
        // The count starts from zero on every poll and the rocks are gathered afresh in type
        // order. When all have come, index n therefore agrees with the rows RockStart uses.
        int32_t found = 0;
        for (int32_t type = 0; type < kRockTypes; ++type) {
            if (m_TypeIds[type] < 0) continue;
            Mover* movers[2] = {};
            // The movers array has two entries, so the count is capped at two.
            const int32_t n = std::min(g_World.FindMoversByType(m_TypeIds[type], movers, RocksOfType(type)), 2);
            for (int32_t i = 0; i < n && found < kRocks; ++i) {
                if (auto* rock = dynamic_cast<GSRock*>(movers[i])) m_Rocks[found++] = rock;
            }
        }
        if (found < kRocks && ++m_Waited <= kRockFallWaitSteps) {
            // A partial set is dropped while waiting, so no method sees some of the rocks before
            // the set is settled.
            for (GSRock*& r : m_Rocks) r = nullptr;
            return -1;
        }
        if (found < kRocks) DebugPrint("ERROR: GSRockFallState: only %d rocks came; the fall goes on with them\n", found);
        // A rock's model script gives it no shape: the sphere of its model's height.
        for (GSRock* rock : m_Rocks) {
            if (rock != nullptr && rock->m_Geometry == nullptr) rock->SetupCollision(-1.0f);
        }
        // Gives the sounds a full allowance of their own, however long the rocks took.
        m_Waited = 0;
        m_RockLoadStep = 3;
        return kGoOn;
    }
    case 3: {
        const WaitStatus status = SoundArchiveWaitStatus(m_Sounds);
        if (status == WaitStatus::Busy && ++m_Waited <= kRockFallWaitSteps) return -1;
        // Decided by the archive itself, so this covers both a failed load and one still busy when
        // the wait ran out. m_SoundsBound later keeps CheckHits and UpdatePlay from playing voices
        // that have no sample.
        if (m_Sounds != nullptr && m_Sounds->IsLoaded()) {
            for (int32_t i = 0; i < 3; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "rockSmash%d", i);
                m_Smash[i].SetSample(m_Sounds, name, true);
            }
            m_Loop.SetSample(m_Sounds, "rockLoop", true);
            m_SoundsBound = 1;
        } else {
            DebugPrint("ERROR: GSRockFallState: %s did not load; the rocks fall silently\n", kRockSounds);
        }
        m_RockLoadStep = 4;
        return 0;
    }
    default: return 0;
    }
}

void GSRockFallState::Start() {
    if (m_CrateArchive != nullptr) {
        if (GSCollectableManager* c = encounter::Collectables()) {
            m_Registered = c->RegisterArchive(m_CrateArchive, kCrateInstances, nullptr) ? 1 : 0;
        }
    }
    if (m_Chosen != nullptr) {
        // The icon is started early but stays unseen: UpdatePlay and Draw leave it alone until
        // m_CargoLost is set. m_IconStarted also tells Unload that there is an icon to unload.
        m_Icon.Start(false, m_Chosen->m_Index, GetGraphicsBank());
        m_IconStarted = 1;
    }
}

int32_t GSRockFallState::UpdateSetup() {
    // The rocks exist from loading on, so they are hidden here until DropRocks shows them.
    for (GSRock* rock : m_Rocks) {
        if (rock != nullptr) rock->SetVisible(false);
    }
    return 0;
}

// Reuses the same rocks for each trigger: a second one moves them to the new point and overwrites
// their velocities.
void GSRockFallState::DropRocks(int32_t triggerIndex) {
    Mover* truck = g_PlayerMover;
    if (UserData* point = Land::FindFirstActionPoint(kActionPoint, triggerIndex, -1)) {
        // Row 3 of the action point's matrix is its position and rows 0 to 2 are its axes, so the
        // point's rotation turns the whole layout.
        const Matrix4& m = point->GetMatrix();
        m_FallPoint = MatrixRow(m, 3);
        for (int i = 0; i < 3; ++i) m_Axes[i] = MatrixRow(m, i);
    } else {
        // Without an action point of that index the rocks fall around the truck, from a point 3
        // above it and along the world axes.
        m_FallPoint = truck != nullptr ? truck->GetPosition() : Vec3{0.0f, 0.0f, 0.0f};
        m_FallPoint.y += 3.0f;
        m_Axes[0] = Vec3{1.0f, 0.0f, 0.0f};
        m_Axes[1] = Vec3{0.0f, 1.0f, 0.0f};
        m_Axes[2] = Vec3{0.0f, 0.0f, 1.0f};
    }
    m_Loop.SetPosition(Vec3{m_FallPoint.x, m_FallPoint.y - 40.0f, m_FallPoint.z});
    for (int32_t n = 0; n < kRocks; ++n) {
        GSRock* rock = m_Rocks[n];
        if (rock == nullptr) continue;
        rock->SetPosition(RockStart(n, m_FallPoint, m_Axes[0], m_Axes[2]));
        rock->SetLinearVelocity(Vec3{0.0f, -kFallSpeed, 0.0f});
        rock->SetAngularVelocity(Vec3{RandNum::RandUnit() * 3.0f, RandNum::RandUnit() * 3.0f, RandNum::RandUnit() * 3.0f});
        rock->Enable();
        rock->SetVisible(true);
    }
    m_Dropped = 1;
}

void GSRockFallState::StepHook() {
    // Below step 3 the rock set is not settled yet, so triggers and collisions are ignored.
    if (m_RockLoadStep < 3) return;
    if (Mover* truck = g_PlayerMover) {
        Events::ResetSearch();
        const TriggerEvent filter = TriggerEvent::InitFilter(truck, kTrigger, -1, 0);
        while (TriggerEvent* e = Events::FindNextTrigger(filter)) DropRocks(e->m_TriggerIndex);
    }
    CheckHits();
}

// Makes two separate searches: object collisions for marks, dust and sound, then mover collisions
// between the truck and each rock for the cargo.
void GSRockFallState::CheckHits() {
    Events::ResetSearch();
    ObjectCollisionEvent filter = ObjectCollisionEvent::InitFilter(nullptr, -1, -1);
    while (ObjectCollisionEvent* e = Events::FindNextObjectCollision(filter)) {
        if (e->GetFirst() == nullptr || e->m_Impact < kImpactSpeed) continue;
        for (int32_t n = 0; n < kRocks; ++n) {
            // One bit per rock, kept from step to step: strikes by rocks 0 and 3 leave the value
            // 9. Just this mark is tied to the rocks; the dust and sound below follow any
            // collision strong enough to pass the test above.
            if (m_Rocks[n] != nullptr && e->GetFirst() == m_Rocks[n]) m_RocksStruck |= 1u << n;
        }
        if (m_Dust < 0) continue;
        m_DustEmitter.EmitAlong(m_Dust, e->m_Position, Vec3{0.0f, 1.0f, 0.0f}, Matrix4::Identity(), 0);
        if (m_SoundsBound) {
            Sound3d& voice = m_Smash[RandNum::Rand(3)];
            // If the chosen voice gets no slot, this hit stays silent and no other voice is tried.
            if (voice.AcquireSlot()) {
                voice.SetVolume(16383);
                voice.SetPosition(e->m_Position);
                voice.Play();
            }
        }
    }
    // One fall costs one unit at most, so the truck's hits are not searched again after a loss.
    if (m_CargoLost) return;
    Mover* truck = g_PlayerMover;
    if (truck == nullptr) return;
    for (GSRock* rock : m_Rocks) {
        if (rock == nullptr) continue;
        Events::ResetSearch();
        MoverCollisionEvent hit = MoverCollisionEvent::InitFilter(truck, rock);
        if (Events::FindNextMoverCollision(hit) != nullptr && m_Chosen != nullptr) {
            LoseCargo();
            return;
        }
    }
}

// Needs a non-null m_Chosen, which CheckHits has tested before the call.
void GSRockFallState::LoseCargo() {
    if (CareerState* career = encounter::Career()) career->m_TrailerHold.RemoveUnits(m_Chosen, 1);
    // Set before the early returns below, so the loss counts once even if no crate can be thrown.
    m_CargoLost = 1;
    if (m_Crate.Get() != nullptr) return;
    Mover* trailer = GSGameState::GetPlayerTrailer();
    // The crate comes from the trailer if there is one, else from the truck itself.
    Mover* from = trailer != nullptr ? trailer : g_PlayerMover;
    if (from == nullptr) return;
    Vec3 p = from->GetPosition();
    p.y += 1.0f;
    // At 0.8 of the vehicle's velocity the crate falls behind it: thrown at 20, it starts at 16.
    if (GSTimedCratePickup* crate = encounter::ThrowStolenCrate(m_SmallManager, m_CrateArchive, p, from->m_LinearVelocity * 0.8f)) {
        m_Crate.Set(crate);
    }
}

int32_t GSRockFallState::UpdatePlay() {
    // The slot is asked for on each step after the drop, so a refusal just leaves the loop silent
    // until a later try.
    if (m_Dropped && m_SoundsBound && m_Loop.AcquireSlot()) {
        m_Loop.SetVolume(8191);
        m_Loop.SetVelocity(Vec3{0.0f, 0.0f, 0.0f});
        m_Loop.Play();
    }
    if (m_CargoLost && m_IconStarted) m_Icon.Update();
    return GOING_ON;
}

void GSRockFallState::Draw() {
    for (GSRock* rock : m_Rocks) {
        if (rock != nullptr && rock->IsVisible()) rock->Render();
    }
    if (m_CargoLost && m_IconStarted && GSHud::IsShowing()) m_Icon.Draw();
}

void GSRockFallState::DrawUnload() {
    if (m_RockUnloadStep != 0) return;
    // Shows and hides the rocks by quarter seconds: with 0.9 s left, 3.6 is cut to 3, which is
    // odd, so they show; with 0.6 s left, 2.4 is cut to 2 and they are hidden. In the last quarter
    // second they are hidden.
    const bool shown = static_cast<int32_t>(m_UnloadTimer * 4.0f) % 2 == 1;
    for (GSRock* rock : m_Rocks) {
        if (rock == nullptr) continue;
        rock->SetVisible(shown);
        if (shown) rock->Render();
    }
}

void GSRockFallState::Stop() {
    // The collectable manager has to let go of the archive before it is released and its pointer
    // is no longer usable.
    if (GSCollectableManager* c = encounter::Collectables(); c != nullptr && m_Registered) c->UnRegisterArchive(m_CrateArchive);
    m_Registered = 0;
    if (m_CrateArchive != nullptr) ReleaseArchive(&m_CrateArchive);
    GSLocalState::Stop();
    m_RockUnloadStep = 0;
    // Starts the blinking time that Unload counts down and DrawUnload reads.
    m_UnloadTimer = kUnloadSeconds;
}

// The base is asked first on every call, and none of the stages below runs until it has finished.
int32_t GSRockFallState::Unload() {
    if (GSLocalState::Unload() == -1) return -1;
    switch (m_RockUnloadStep) {
    case 0:
        m_UnloadTimer -= g_StepTime;
        if (m_UnloadTimer > 0.0f) return -1;
        // The pointers are dropped one call before their manager is released, so that drawing in
        // between cannot reach a rock that is going away.
        for (GSRock*& rock : m_Rocks) rock = nullptr;
        m_RockUnloadStep = 1;
        return -1;
    case 1:
        if (m_SmallManager != nullptr) m_SmallManager->Release();
        m_RockUnloadStep = 2;
        return -1;
    case 2:
        // Repeats until the manager is really gone; the sounds are kept until then.
        if (!ReleaseEncounterManager(m_SmallManager)) return -1;
        m_RockUnloadStep = 3;
        return -1;
    case 3:
        for (Sound3d* v : {&m_Smash[0], &m_Smash[1], &m_Smash[2], &m_Loop}) v->Release();
        m_SoundsBound = 0;
        if (m_Sounds != nullptr) SampleArchive::Release(&m_Sounds);
        m_RockUnloadStep = 4;
        return -1;
    case 4:
        // An icon that was never started is not waited for, as when no cargo was drawn.
        if (m_IconStarted && !m_Icon.Unload()) return -1;
        m_RockUnloadStep = 5;
        return 0;
    default: return 0;
    }
}

void GSRockFallState::Cleanup() { GSLocalState::Cleanup(); }
