/*
 * Supplies helpers that work with whichever shared objects (trading world, player profile, HUD,
 * running game) exist at the moment, and return a fallback, null or false, or skip their work,
 * when one is missing. Apart from the test override of the collectable manager, nothing is kept
 * here between calls. A character goes in by two steps: CharacterManagerDesc describes a manager
 * with one type slot, and AddCharacterType then adds the single type. ThrowStolenCrate gets its
 * manager from Collectables and places the crate after it is accepted.
 */
#include "gameplay/encounters/EncounterSupport.h"

#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "gameplay/hud/GSCashDisplay.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSCollectableManager.h"
#include "gameplay/world/GSCratePickup.h"
#include "states/flash/GameplayServices.h"
#include "vehicle/VehicleMover.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverTypeDesc.h"

#include <algorithm>

namespace encounter {

namespace {
// Not owned here. While set it hides the running game's manager, so a test must set it back to
// null when done.
GSCollectableManager* s_TestCollectables = nullptr;
constexpr float kHalfPi = 1.5707963f;
} // namespace

int32_t JurorValue(int32_t Juror::*field, int32_t fallback) {
    const Juror* juror = g_GameWorld != nullptr ? g_GameWorld->GetCurrentJuror() : nullptr;
    return juror != nullptr ? juror->*field : fallback;
}

MoverMgrDesc CharacterManagerDesc(const char* name, T_ARCBANK* graphicsBank, int32_t graphicsBytes,
                                  int32_t scriptBytes, int32_t animationBytes) {
    MoverMgrDesc desc;
    desc.SetName(name);
    desc.typeSlotCount = 1;
    desc.graphicsParent = graphicsBank;
    desc.graphicsSlotSize = graphicsBytes;
    desc.soundParent = g_SoundBank;
    desc.soundSlotSize = 0;
    desc.physicsParent = g_DataBank;
    desc.physicsSlotSize = 0;
    desc.scriptParent = g_DataBank;
    desc.scriptSlotSize = scriptBytes;
    desc.animationParent = g_DataBank;
    desc.animationSlotSize = animationBytes;
    return desc;
}

int32_t AddCharacterType(MoverMgr* manager, const char* file, const char* graphics, const char* who) {
    MoverTypeDesc desc(file, graphics, nullptr, nullptr, 0, 0, 0, 1, nullptr, 0, 0, 1, nullptr, nullptr, 0, 1);
    // A null manager gives -1 without a call and so takes the same logged path as a refusal.
    const int32_t type = manager != nullptr ? ManagerBanks::AddMoverType(manager, desc, false) : -1;
    if (type < 0) DebugPrint("ERROR: %s: the character %s could not be added\n", who, file);
    return type;
}

Archive* StreamInto(T_ARCBANK* bank, const char* name) {
    return bank != nullptr ? bank->StreamArchive(name, -1, -1, 0) : StreamArchive(name, -1);
}

Mover* PlayerTrailer() {
    GameStateLink* game = GameStateLink::GetRunning();
    return game != nullptr ? game->PlayerTrailer() : nullptr;
}

CareerState* Career() { return g_PlayerProfile != nullptr ? &g_PlayerProfile->GetCareer() : nullptr; }

void PayBonus(int32_t amount, int32_t tallyLine) {
    // The two halves are independent: without a profile the cash display still runs, and without a
    // HUD the tally still counts.
    if (CareerState* career = Career()) career->GetBonusTally().AddEvent(tallyLine, amount);
    if (GSHud::IsBuilt()) g_Hud.GetCashDisplay().AddAmount(amount, kBonusCashPriority);
}

bool PlayAudioTip(const char* name) {
    return g_GameWorld != nullptr && g_GameWorld->m_TipControl.TriggerAudioTip(name);
}

GSCollectableManager* Collectables() {
    if (s_TestCollectables != nullptr) return s_TestCollectables;
    GSGameState* game = GSGameState::GetInstance();
    return game != nullptr ? &game->GetCollectables() : nullptr;
}

void SetCollectablesForTests(GSCollectableManager* manager) { s_TestCollectables = manager; }

int32_t StolenSpace(int32_t used) {
    if (used <= 0) return 0;
    // With 10 used the draw is below 5, so 1 to 5 are taken. With 1 used, half is 0 and max keeps
    // the draw's range at 1, which gives exactly 1.
    const int32_t amount = 1 + RandNum::Rand(std::max(1, used / 2));
    return std::min(amount, used);
}

GSTimedCratePickup* ThrowStolenCrate(MoverMgr* manager, Archive* archive, const Vec3& position, const Vec3& velocity) {
    GSCollectableManager* collectables = Collectables();
    auto* crate = new GSTimedCratePickup(manager);
    if (collectables == nullptr || collectables->AddCollectable(crate, archive) < 0) {
        DebugPrint("ERROR: Could not create stolen crate\n");
        // The crate still belongs to this function until AddCollectable accepts it, so a failure
        // must delete it here.
        delete crate;
        return nullptr;
    }
    crate->SetPosition(position);
    Vec3 v = velocity;
    // Replaces the caller's vertical speed and keeps the horizontal part: (16, 1, 0) leaves as
    // (16, 2 to 4, 0).
    v.y = RandNum::RandFloatRange(2.0f, 4.0f);
    crate->SetLaunchVelocity(v);
    crate->SetLaunchSpin(Vec3{RandNum::RandSignedUnit() * kHalfPi, RandNum::RandSignedUnit() * kHalfPi,
                              RandNum::RandSignedUnit() * kHalfPi});
    return crate;
}

} // namespace encounter
