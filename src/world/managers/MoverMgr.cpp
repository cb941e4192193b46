// The mover manager's life cycle, type slots and queue, per-update processing, unloading
// and queries. The archive loaders and the instances are in MoverMgrLoaders.cpp, the
// script swap in MoverMgrSwap.cpp.

#include "world/managers/MoverMgr.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "sound/SampleArchive.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/movers/Mover.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// One row per bank kind, read with the same index as the parents and sizes in MakeBank; the three
// orders must stay in step.
struct BankKindInfo {
    const char* suffix;
    int32_t defaultSize; // 0: no bank without a size
    uint32_t memoryKind;
    bool kind3;
};
const BankKindInfo kBankKinds[MoverMgr::BANK_COUNT] = {
    {".GRA", 16384, 2, false}, {".SND", 2048, 3, true}, {".PHY", 3000, 1, false},
    {".SCR", 17600, 1, false}, {".ANIM", 0, 1, false},
};

} // namespace

MoverMgr::MoverMgr() { strcpy(m_Name, "MoverMgr-"); }

MoverMgr::~MoverMgr() {
    FreeArrays();
    // Banks may still hold archives here when a manager is deleted at once; MakeBank passed that
    // setting on to them. After a staged release ReleaseBanks has already dealt with them.
    for (T_ARCBANK*& bank : m_Banks) {
        if (bank) T_ARCBANK::Release(&bank);
    }
}

World* MoverMgr::GetWorld() {
    if (World* world = Land::GetWorld()) return world;
    // The global world is used only when Land has none and it is initialised. Otherwise the result
    // is null, and UnloadType then refuses to act.
    return g_World.IsInitialised() ? &g_World : nullptr;
}

int32_t MoverMgr::ParentSlots(int32_t types, int32_t bytesPerType, int32_t parentSlotSize) {
    if (types < 1 || bytesPerType < 1 || parentSlotSize < 1) return 0;
    // The product is taken in 64 bits so that it cannot overflow, then divided rounding up. For 5
    // types of 3000 bytes and parent slots of 2048, (15000 + 2047) / 2048 gives 8; 7 slots would
    // hold only 14336 bytes.
    const int64_t bytes = static_cast<int64_t>(types) * bytesPerType;
    return static_cast<int32_t>((bytes + parentSlotSize - 1) / parentSlotSize);
}

// Zeroing the counts makes every slot loop a no-op. The free counters are left alone, but AddType
// searches by count, so after a release it finds no slot and returns -1.
void MoverMgr::FreeArrays() {
    delete[] m_Types;
    delete[] m_Queue;
    m_Types = nullptr;
    m_Queue = nullptr;
    m_TypeSlotCount = 0;
    m_QueueSlotCount = 0;
}

void MoverMgr::MakeBank(int kind, const MoverMgrDesc& desc) {
    T_ARCBANK* parents[BANK_COUNT] = {desc.graphicsParent, desc.soundParent, desc.physicsParent, desc.scriptParent,
                                      desc.animationParent};
    const int32_t sizes[BANK_COUNT] = {desc.graphicsSlotSize, desc.soundSlotSize, desc.physicsSlotSize,
                                       desc.scriptSlotSize, desc.animationSlotSize};
    T_ARCBANK* parent = parents[kind];
    int32_t size = sizes[kind];
    // A size of 0 means that no bank is wanted, a negative one asks for the default of the kind,
    // and a positive one is used as it is. Animation has no default, so a negative size makes no
    // bank there either.
    if (parent == nullptr || size == 0) return;
    if (size < 1) size = kBankKinds[kind].defaultSize;
    if (size < 1) return;
    const int32_t types = desc.typeSlotCount;
    // The sub-bank takes enough parent slots for all the types together; Allocate below then
    // divides it into one slot of `size` bytes per type.
    const int32_t n = ParentSlots(types, size, static_cast<int32_t>(parent->GetSlotSize()));
    char name[T_ARCBANK::NAME_LENGTH];
    snprintf(name, sizeof(name), "%s%s", m_Name, kBankKinds[kind].suffix);
    T_ARCBANK* bank = kBankKinds[kind].kind3 ? T_ARCBANK::CreateSubBankKind3(parent, n, name)
                                             : T_ARCBANK::CreateSubBank(parent, n, name);
    if (bank == nullptr) {
        DebugPrint("ERROR: MoverMgr %s: the bank %s cannot be made\n", m_Name, name);
        return;
    }
    bank->SetReleaseAtOnce(m_DeleteAtOnce != 0);
    bank->SetMemoryKind(kBankKinds[kind].memoryKind);
    const uint32_t flags = (kind == BANK_GRAPHICS || kind == BANK_SOUND) ? 0u : desc.allocationFlags;
    if (!bank->Allocate(types, static_cast<uint32_t>(size), flags)) {
        DebugPrint("ERROR: MoverMgr %s: the bank %s has no memory (%d types of %d bytes)\n", m_Name, name, types,
                   size);
        T_ARCBANK::Release(&bank);
        return;
    }
    // Stored only after Allocate has succeeded, so a bank found in m_Banks has its memory. A
    // failure leaves the entry unset and the other kinds are still tried.
    m_Banks[kind] = bank;
}

void MoverMgr::Init(const MoverMgrDesc& desc) {
    // The delete setting and the name come first because MakeBank reads both: it passes one to
    // each bank and builds the bank names from the other.
    m_DeleteAtOnce = desc.deleteAtOnce;
    StrCopyCut(m_Name, sizeof(m_Name), desc.name);
    m_State = STATE_INIT;
    const int32_t queue = desc.queueSlotCount < 0 ? 1 : desc.queueSlotCount;
    // The free counters are 8-bit signed, hence the cap of 127: a request for 300 slots gives 127.
    // The array sizes below are taken from the capped counters so that both agree. A negative
    // queue count means 1, while 0 means no queue.
    m_FreeQueueSlots = static_cast<int8_t>(queue > 127 ? 127 : queue);
    m_FreeTypeSlots = static_cast<int8_t>(desc.typeSlotCount > 127 ? 127 : desc.typeSlotCount);
    m_GraphicsArchiveCount = 0;
    FreeArrays();
    m_TypeSlotCount = m_FreeTypeSlots;
    m_QueueSlotCount = m_FreeQueueSlots;
    m_Types = m_TypeSlotCount > 0 ? new (std::nothrow) MoverTypeSlot[m_TypeSlotCount] : nullptr;
    m_Queue = m_QueueSlotCount > 0 ? new (std::nothrow) MoverTypeSlot[m_QueueSlotCount] : nullptr;
    // If an array could not be made, its count and free counter both drop to 0, so later loops and
    // AddType treat it as having no slots.
    if (m_Types == nullptr) m_TypeSlotCount = m_FreeTypeSlots = 0;
    if (m_Queue == nullptr) m_QueueSlotCount = m_FreeQueueSlots = 0;
    for (T_ARCBANK*& bank : m_Banks) {
        if (bank) T_ARCBANK::Release(&bank);
    }
    for (int kind = 0; kind < BANK_COUNT; ++kind) MakeBank(kind, desc);
    m_State = STATE_ACTIVE;
}

// Tries the type slots first and the queue only when none is free; with both full it returns -1
// and changes nothing. A free counter goes down only once a slot has actually been found. The id
// returned is the one the slot holds after InitFromDesc, and it stays valid when the type moves
// out of the queue.
int32_t MoverMgr::AddType(const MoverTypeDesc& desc, bool expectResident) {
    MoverTypeSlot* target = nullptr;
    if (m_FreeTypeSlots >= 1) {
        for (int32_t i = 0; i < m_TypeSlotCount && target == nullptr; ++i) {
            if (m_Types[i].IsFree()) target = &m_Types[i];
        }
        if (target) --m_FreeTypeSlots;
    }
    if (target == nullptr && m_FreeQueueSlots >= 1) {
        for (int32_t i = 0; i < m_QueueSlotCount && target == nullptr; ++i) {
            if (m_Queue[i].IsFree()) target = &m_Queue[i];
        }
        if (target) --m_FreeQueueSlots;
    }
    if (target == nullptr) return -1;
    target->InitFromDesc(desc);
    target->expectResident = expectResident ? 1 : 0;
    return target->id;
}

// Moves at most one type per update, taken from the lowest used queue position. That need not be
// the oldest, since AddType refills the first gap.
void MoverMgr::PromoteQueued() {
    for (int32_t q = 0; q < m_QueueSlotCount && m_FreeTypeSlots > 0; ++q) {
        if (m_Queue[q].IsFree()) continue;
        for (int32_t i = 0; i < m_TypeSlotCount; ++i) {
            if (!m_Types[i].IsFree()) continue;
            // The whole slot is copied, so the id and any instances added while it was queued go
            // with it.
            m_Types[i] = m_Queue[q];
            m_Queue[q].Reset();
            ++m_FreeQueueSlots;
            --m_FreeTypeSlots;
            return;
        }
        return;
    }
}

void MoverMgr::Update() {
    // ReleaseBanks can reach STATE_RELEASED within this very call, so the state is tested again
    // before any slot work.
    if (m_State == STATE_RELEASE) ReleaseBanks();
    if (m_State == STATE_RELEASED) return;
    if (m_QueueSlotCount > 0) PromoteQueued();
    ProcessTypes();
}

void MoverMgr::ProcessTypes() {
    for (int32_t i = 0; i < m_TypeSlotCount; ++i) {
        if (!m_Types[i].IsFree()) ProcessType(m_Types[i], i);
    }
}

// Takes one step per update for a slot, the first that applies: retry an unload, free an unloaded
// slot, load or instantiate while instances are pending, or else run the swap step.
void MoverMgr::ProcessType(MoverTypeSlot& slot, int32_t index) {
    if (slot.unloadRetry) {
        slot.unloadRetry = 0;
        UnloadType(index, true, true);
        return;
    }
    if (slot.unloaded) {
        // The slot is held back until none of its archives is listed; reusing it earlier would
        // lose track of those still leaving.
        if (AnyArchiveListed(slot)) return;
        ++m_FreeTypeSlots;
        slot.Reset();
        return;
    }
    if (slot.instancesPending > 0) {
        // Each loader ends the step, so the kinds are requested over several updates: physics,
        // scripts, graphics, sounds. A kind whose pointer is still null is asked for again next
        // time.
        if (slot.hasPhysics && (!slot.physicsLoaded || slot.physics == nullptr)) return LoadPhysics(slot);
        if (!slot.scriptLoaded || slot.script == nullptr) return LoadScripts(slot);
        if (slot.graphicsCount > 0 && !slot.graphicsLoaded) return LoadGraphics(slot);
        if (slot.hasSound && (!slot.soundLoaded || slot.sound == nullptr)) return LoadSounds(slot);
        // Animation is requested only after the other archives are ready, and instances are made
        // only after the animation is ready too.
        if (!ArchivesReady(slot)) return;
        if (slot.hasAnimation && !slot.animationLoaded) return LoadAnimation(slot);
        if (slot.hasAnimation && !AnimationReady(slot)) return;
        InstantiateType(slot);
        return;
    }
    SwapStep(slot);
}

// Deletes the movers of the type, then drops its archives. A soft unload spares enabled movers and
// is tried again by later updates; a hard one disables and deletes them all now. True means the
// archives were dropped, though the slot itself is freed later by ProcessType.
bool MoverMgr::UnloadType(int32_t index, bool soft, bool letGo) {
    MoverTypeSlot* slot = GetTypeSlot(index);
    World* world = GetWorld();
    if (slot == nullptr || slot->id < 0 || world == nullptr) return false;
    bool busy = false;
    for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
        Mover* m = world->GetMover(s);
        // The type number is read as unsigned 16 bits, so a stored -1 becomes 65535 and large ids
        // still match.
        if (m == nullptr || static_cast<int32_t>(static_cast<uint16_t>(m->m_TypeNumber)) != slot->id) continue;
        if (soft) {
            m->SetSpawnable(1);
            m->SetSpawnReady(0);
            if (m->IsEnabled()) {
                busy = true;
                continue;
            }
        } else {
            m->Disable();
        }
        delete m;
    }
    // While a mover of the type is left its archives must stay, as it may still be using them.
    // Movers that were not enabled are already deleted, so the retry has fewer to deal with.
    if (busy) {
        slot->unloadRetry = 1;
        return false;
    }
    DropArchives(*slot, letGo);
    slot->unloaded = 1;
    slot->instancesPending = 0;
    return true;
}

void MoverMgr::UnloadAll() {
    for (int32_t i = 0; i < m_TypeSlotCount; ++i) {
        // Types already unloaded are skipped because their archives have been dropped; they are
        // only waiting for their slot to be freed.
        if (!m_Types[i].IsFree() && !m_Types[i].unloaded) UnloadType(i, false, true);
    }
    for (int32_t q = 0; q < m_QueueSlotCount; ++q) {
        // Loading happens only from type slots, so a queued type has no archives to drop and a
        // reset is enough.
        if (!m_Queue[q].IsFree()) ClearQueued(q);
    }
}

void MoverMgr::ClearQueued(int32_t index) {
    MoverTypeSlot* slot = GetQueueSlot(index);
    if (slot == nullptr || slot->IsFree()) return;
    slot->Reset();
    ++m_FreeQueueSlots;
}

// True means that the id was held here, not that the type has gone: a soft unload may still be
// waiting for enabled movers.
bool MoverMgr::ReleaseById(int32_t id, bool soft, bool letGo) {
    if (id < 0) return false;
    const int32_t queued = FindQueued(id);
    if (queued >= 0) {
        ClearQueued(queued);
        return true;
    }
    const int32_t index = FindType(id);
    if (index < 0) return false;
    UnloadType(index, soft, letGo);
    return true;
}

void MoverMgr::Release() {
    // Must come before FreeArrays, since the slots are what tells which movers and archives to
    // drop. From then on only the banks are left, and ReleaseBanks deals with them during the
    // updates.
    UnloadAll();
    FreeArrays();
    m_State = STATE_RELEASE;
}

namespace {

// The archives in a bank that a type unloaded earlier kept for reuse and that nothing
// references any more: once their manager goes, nothing would ever reuse them, and
// kept they would hold the bank's slots for good, so they are let go.
void LetGoKeptArchives(const T_ARCBANK* bank) {
    for (Archive* a = GetFirstArchive(); a != nullptr; a = a->GetNext()) {
        const T_BANKSLOT* slot = a->GetBankSlot();
        // Archives still referenced are passed over; ReleaseBanks calls this on every update while
        // the bank is not empty, so they get their turn once the count reaches 0.
        if (slot != nullptr && slot->bank == bank && a->IsKept() && a->GetRefCount() == 0) a->SetKeep(false);
    }
}

} // namespace

// Each bank is released as soon as it is empty, independently of the others. The manager counts as
// released only when a pass meets no bank with archives in it; with no banks at all that is the
// first pass.
void MoverMgr::ReleaseBanks() {
    bool all = true;
    for (T_ARCBANK*& bank : m_Banks) {
        if (bank == nullptr) continue;
        if (bank->IsEmpty()) {
            T_ARCBANK::Release(&bank);
        } else {
            LetGoKeptArchives(bank);
            all = false;
        }
    }
    if (all) m_State = STATE_RELEASED;
}

bool MoverMgr::IsReleased() const {
    if (m_State != STATE_RELEASED) return false;
    for (T_ARCBANK* bank : m_Banks) {
        if (bank && !bank->IsEmpty()) return false;
    }
    return true;
}

// Looks at type slots only: types still in the queue do not count, and a manager with no types
// answers true. Only the kinds a type declares are checked, but a script is required of each.
bool MoverMgr::AllTypesLoaded() const {
    for (int32_t i = 0; i < m_TypeSlotCount; ++i) {
        const MoverTypeSlot& slot = m_Types[i];
        if (slot.IsFree()) continue;
        if (!ArchivesReady(slot)) return false;
        if (slot.hasPhysics && slot.physics == nullptr) return false;
        if (slot.script == nullptr) return false;
        if (slot.hasSound && slot.sound == nullptr) return false;
        if (slot.hasAnimation && (slot.animation == nullptr || !AnimationReady(slot))) return false;
    }
    return true;
}

bool MoverMgr::IsIdle() const {
    for (int32_t q = 0; q < m_QueueSlotCount; ++q) {
        if (!m_Queue[q].IsFree()) return false;
    }
    for (int32_t i = 0; i < m_TypeSlotCount; ++i) {
        // Types marked expectResident do not hold this up, even with instances pending, while a
        // queued type does whatever its flag.
        if (!m_Types[i].IsFree() && m_Types[i].instancesPending > 0 && !m_Types[i].expectResident) return false;
    }
    return true;
}

int32_t MoverMgr::FindType(int32_t id) const {
    if (id < 0) return -1;
    for (int32_t i = 0; i < m_TypeSlotCount; ++i) {
        if (!m_Types[i].IsFree() && m_Types[i].id == id) return i;
    }
    return -1;
}

bool MoverMgr::IsTypeMissing(int32_t id) const {
    const int32_t t = FindType(id);
    // A type slot settles the answer; the queue is asked only when no type slot holds the id, and
    // an unknown id gives false.
    if (t >= 0) return m_Types[t].missing != 0;
    const int32_t q = FindQueued(id);
    return q >= 0 && m_Queue[q].missing != 0;
}

int32_t MoverMgr::FindQueued(int32_t id) const {
    if (id < 0) return -1;
    for (int32_t q = 0; q < m_QueueSlotCount; ++q) {
        if (!m_Queue[q].IsFree() && m_Queue[q].id == id) return q;
    }
    return -1;
}

void MoverMgr::AddInstances(int32_t id, int32_t n) {
    if (id < 0 || n < 1) return;
    MoverTypeSlot* slot = nullptr;
    const int32_t q = FindQueued(id);
    if (q >= 0) slot = &m_Queue[q];
    const int32_t i = slot ? -1 : FindType(id);
    if (i >= 0) slot = &m_Types[i];
    if (slot == nullptr) return;
    const int32_t total = slot->instancesPending + n;
    // The count is kept in 8 bits, so it stops at 255: 250 pending plus 10 gives 255, where a
    // plain cast of 260 would leave 4.
    slot->instancesPending = static_cast<uint8_t>(total > 255 ? 255 : total);
}

// The index is a slot position, not a count of used types, so callers walking the slots can meet
// free ones in between.
int32_t MoverMgr::GetTypeId(int32_t index) const {
    if (index < 0 || index >= m_TypeSlotCount) return -1;
    return m_Types[index].id;
}
