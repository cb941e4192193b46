// The regional mover manager: its lists, the GROUP-DATA reader, group switching,
// requests and eviction, and the per-frame update with its release step.

#include "world/managers/RegionalMoverMgr.h"

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "world/World.h"
#include "world/managers/MoverMgr.h"
#include "world/movers/Mover.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Deletes the array only when ownsPairs is set, then clears the pointer and the flag, so a second
// call has nothing to delete. The name and spawn limit are left as they were.
void RegionalGroup::FreePairs() {
    if (ownsPairs) delete[] pairs;
    pairs = nullptr;
    capacity = 0;
    vehicleCount = 0;
    ownsPairs = 0;
}

RegionalMoverMgr::~RegionalMoverMgr() {
    delete m_Inner;
    m_Inner = nullptr;
    FreeLists();
}

// Deleting the groups runs their destructors, which free their pair arrays. The counts go to 0
// with the pointers, so GetGroup and GetEntry answer null afterwards.
void RegionalMoverMgr::FreeLists() {
    delete[] m_Groups;
    m_Groups = nullptr;
    m_GroupCount = 0;
    delete[] m_Entries;
    m_Entries = nullptr;
    m_EntryCount = 0;
    delete[] m_GlobalVehicles;
    m_GlobalVehicles = nullptr;
    m_GlobalCount = 0;
}

// May be called again, since the old inner manager and lists are freed first. A negative count or
// a failed allocation leaves a count of 0, so the loops never index a null array.
void RegionalMoverMgr::Init(const MoverMgrDesc& desc, bool noInnerManager) {
    StrCopyCut(m_Name, sizeof(m_Name), desc.name);
    delete m_Inner;
    m_Inner = nullptr;
    if (!noInnerManager) {
        m_Inner = new (std::nothrow) MoverMgr;
        if (m_Inner) m_Inner->Init(desc);
    }
    FreeLists();
    m_CurrentGroup = -1;
    m_GroupCount = desc.groupCount > 0 ? desc.groupCount : 0;
    m_EntryCount = desc.entryCount > 0 ? desc.entryCount : 0;
    m_Groups = m_GroupCount ? new (std::nothrow) RegionalGroup[m_GroupCount] : nullptr;
    m_Entries = m_EntryCount ? new (std::nothrow) RegionalEntry[m_EntryCount] : nullptr;
    if (m_Groups == nullptr) m_GroupCount = 0;
    if (m_Entries == nullptr) m_EntryCount = 0;
    m_GlobalAsRead = 0;
    m_GroupsRead = 0;
    m_EntriesRead = 0;
    // This manager keeps its own count of free type slots: AddEntry takes one, and Update gives it
    // back when the inner manager no longer has the type.
    m_FreeTypeSlots = desc.typeSlotCount;
    m_HardRelease = 0;
    m_State = STATE_ACTIVE;
}

// ---- GROUP-DATA ------------------------------------------------------------------------

namespace {
// The next token; false (reported) at the end of the input.
bool Next(ScriptReader& reader) {
    reader.NextToken();
    if (reader.HasToken()) return true;
    reader.Error("RegionalMoverMgr(ERROR) : EOF found within GROUP-DATA scope");
    DebugPrint("RegionalMoverMgr(ERROR) : EOF found within GROUP-DATA scope\n");
    return false;
}
int32_t ReadInteger(ScriptReader& reader) {
    reader.NextToken();
    return static_cast<int32_t>(strtol(reader.GetToken(), nullptr, 10));
}
} // namespace

// Fills the next unused group slot. When the slots are used up, group stays null and the scope is
// still read to its end, so that the reader stays in step.
void RegionalMoverMgr::ReadGroup(ScriptReader& reader) {
    RegionalGroup* group = nullptr;
    if (m_GroupsRead < m_GroupCount) {
        group = &m_Groups[m_GroupsRead];
        group->FreePairs();
        group->pairs = m_EntryCount ? new (std::nothrow) RegionalPair[m_EntryCount] : nullptr;
        group->capacity = group->pairs ? m_EntryCount : 0;
        group->ownsPairs = 1;
        strcpy(group->name, "NONE");
    } else {
        DebugPrint("RegionalMoverMgr(ERROR): Trying to add too many groups\n");
    }
    // Leaving here skips the count at the end of the function, so the next GROUP takes the same
    // slot again.
    if (!reader.ExpectToken("{")) return;
    while (Next(reader) && !reader.TokenIs("}")) {
        if (reader.TokenIs("NAME")) {
            reader.NextToken();
            if (group) StrCopyCut(group->name, sizeof(group->name), reader.GetToken());
        } else if (reader.TokenIs("SPAWN-LIMIT")) {
            const int32_t limit = ReadInteger(reader);
            if (group) group->spawnLimit = static_cast<uint8_t>(limit < 0 ? 0 : (limit > 255 ? 255 : limit));
        } else if (reader.TokenIs("VEHICLES")) {
            const int32_t n = ReadInteger(reader);
            if (!reader.ExpectToken("{")) continue;
            // Pairs up to the "}" (never more than the group has room for).
            int32_t kept = 0, listed = 0;
            for (;;) {
                if (!Next(reader)) return;
                if (reader.TokenIs("}")) break;
                const int32_t id = static_cast<int32_t>(strtol(reader.GetToken(), nullptr, 10));
                const int32_t instances = ReadInteger(reader);
                // A pair is kept only while the group has room and the announced number is not
                // reached. With VEHICLES 2 and three pairs listed, the third is read but not
                // stored: listed ends at 3, kept at 2, and the message below reports it.
                if (group && kept < group->capacity && listed < n) group->pairs[kept++] = RegionalPair{id, instances};
                ++listed;
            }
            if (group && listed > kept) {
                DebugPrint("RegionalMoverMgr(ERROR): group %s lists %d vehicles, %d are kept\n", group->name, listed,
                           kept);
            }
            if (group) group->vehicleCount = static_cast<uint8_t>(kept);
        }
    }
    if (group) ++m_GroupsRead;
}

// The announced number, held to 0 to 255, sizes the new list, and m_GlobalAsRead keeps it even
// when fewer ids follow. A list read earlier is replaced.
void RegionalMoverMgr::ReadGlobalVehicles(ScriptReader& reader) {
    int32_t n = ReadInteger(reader);
    n = n < 0 ? 0 : (n > 255 ? 255 : n);
    delete[] m_GlobalVehicles;
    m_GlobalVehicles = n ? new (std::nothrow) RegionalPair[n] : nullptr;
    m_GlobalCount = 0;
    m_GlobalAsRead = static_cast<uint8_t>(n);
    if (!reader.ExpectToken("{")) return;
    // Ids up to the "}", at most n of them kept.
    while (Next(reader) && !reader.TokenIs("}")) {
        const int32_t id = static_cast<int32_t>(strtol(reader.GetToken(), nullptr, 10));
        if (m_GlobalVehicles && m_GlobalCount < n) m_GlobalVehicles[m_GlobalCount++] = RegionalPair{id, 1};
    }
}

// The slot is first set back to its defaults, which include sound and physics. Option words are
// applied in script order, so with both NO-SOUND and SHARED-SOUND the later one decides HAS_SOUND.
void RegionalMoverMgr::ReadEntry(ScriptReader& reader, int32_t entryId) {
    RegionalEntry* entry = nullptr;
    if (m_EntriesRead < m_EntryCount) {
        entry = &m_Entries[m_EntriesRead];
        *entry = RegionalEntry{};
        entry->flags |= RegionalEntry::IN_USE;
        entry->entryId = entryId;
    } else {
        DebugPrint("RegionalMoverMgr(ERROR): Trying to add too many entries\n");
    }
    if (!reader.ExpectToken("{")) return;
    if (!Next(reader)) return;
    if (entry) StrCopyCut(entry->name, sizeof(entry->name), reader.GetToken());
    while (Next(reader) && !reader.TokenIs("}")) {
        if (entry == nullptr) continue;
        if (reader.TokenIs("APOINT")) {
            // Despite the message the flag is set, and AddEntry passes it on as ACTION_POINT.
            entry->Set(RegionalEntry::APOINT, true);
            DebugPrint("RegionalMoverMgr(WARNING): Action point specified in regional mover manager entry but is no "
                       "longer used\n");
        } else if (reader.TokenIs("NO-SOUND")) {
            entry->Set(RegionalEntry::HAS_SOUND, false);
        } else if (reader.TokenIs("SHARED-SOUND") || reader.TokenIs("SHARED-SOUND2") || reader.TokenIs("SHARED-SOUND3")) {
            entry->Set(RegionalEntry::HAS_SOUND, true);
            const char* shared = reader.TokenIs("SHARED-SOUND") ? "genericEsp"
                                 : reader.TokenIs("SHARED-SOUND2") ? "genericEsp2"
                                                                   : "genericEsp3";
            strcpy(entry->sharedSoundName, shared);
        } else if (reader.TokenIs("NO-PHYSICS")) {
            entry->Set(RegionalEntry::HAS_PHYSICS, false);
        } else if (reader.TokenIs("HAS-ANIMATION")) {
            entry->Set(RegionalEntry::HAS_ANIMATION, true);
        } else if (reader.TokenIs("ADD-DISABLED")) {
            entry->Set(RegionalEntry::ADD_DISABLED, true);
        } else if (reader.TokenIs("USE-ARC-ID")) {
            entry->Set(RegionalEntry::USE_ARC_ID, true);
        } else if (reader.TokenIs("PRIORITY")) {
            entry->Set(RegionalEntry::PRIORITY, true);
        }
    }
    if (entry) ++m_EntriesRead;
}

// A scope that is read to its end uses up its own closing brace, so a brace met in this loop
// closes GROUP-DATA itself. An unknown word ends the reading at once.
void RegionalMoverMgr::ReadGroupData(ScriptReader& reader) {
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        reader.Error("RegionalMoverMgr(ERROR) : Expected open scope, reading group data.");
        DebugPrint("RegionalMoverMgr(ERROR) : Expected open scope, reading group data.\n");
    }
    while (Next(reader)) {
        if (reader.TokenIs("GROUP")) {
            ReadGroup(reader);
        } else if (reader.TokenIs("GLOBAL-VEHICLES")) {
            ReadGlobalVehicles(reader);
        } else if (reader.TokenIs("ENTRY")) {
            ReadEntry(reader, ReadInteger(reader));
        } else if (reader.TokenIs("}")) {
            return;
        } else {
            reader.Error("RegionalMoverMgr(ERROR) : Unrecognised word in GROUP-DATA scope");
            DebugPrint("RegionalMoverMgr(ERROR) : Unrecognised word in GROUP-DATA scope (%s)\n", reader.GetToken());
            return;
        }
    }
}

// ---- Groups and requests ---------------------------------------------------------------

int32_t RegionalMoverMgr::FirstEntryWithId(int32_t entryId) const {
    // The lowest index wins when two entries share an id. Unlike FindEntry this does not ask for
    // IN_USE, and a slot not filled yet has the id -1.
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        if (m_Entries[i].entryId == entryId) return i;
    }
    return -1;
}

// Compares the old and the new group by entry id. Going from {3, 5} to {5, 8} crosses out 5, marks
// 8 as wanted, and lets 3 leave. Only flags and instance counts change here; Update does the
// adding and releasing. A negative g finds no new group, so the whole old group leaves.
void RegionalMoverMgr::SetGroup(int32_t g, int32_t /*flag*/) {
    if (g == m_CurrentGroup) return;
    if (g >= m_GroupCount) {
        DebugPrint("RegionalMoverMgr %s: there is no group %d\n", m_Name, g);
        return;
    }
    // The entry ids of the current group, crossed out as the new group keeps them.
    int32_t oldIds[256];
    int32_t oldCount = 0;
    if (const RegionalGroup* current = GetGroup(m_CurrentGroup)) {
        for (int32_t i = 0; i < current->vehicleCount && oldCount < 256; ++i) oldIds[oldCount++] = current->pairs[i].entryId;
    }
    bool crossed[256] = {};
    if (const RegionalGroup* next = GetGroup(g)) {
        for (int32_t p = 0; p < next->vehicleCount; ++p) {
            const RegionalPair& pair = next->pairs[p];
            bool kept = false;
            for (int32_t i = 0; i < oldCount && !kept; ++i) {
                if (!crossed[i] && oldIds[i] == pair.entryId) crossed[i] = kept = true;
            }
            // An entry that is in both groups keeps the instance count it already had, even if the
            // new pair gives another.
            if (kept || pair.entryId < 0) continue;
            const int32_t e = FirstEntryWithId(pair.entryId);
            if (e < 0) continue;
            m_Entries[e].Set(RegionalEntry::WANTED, true);
            const int32_t n = pair.instances < 0 ? 0 : (pair.instances > 255 ? 255 : pair.instances);
            m_Entries[e].instancesPerAdd = static_cast<uint8_t>(n);
        }
    }
    for (int32_t i = 0; i < oldCount; ++i) {
        if (crossed[i]) continue;
        const int32_t e = FirstEntryWithId(oldIds[i]);
        if (e < 0) continue;
        // An entry not added yet is simply no longer wanted.
        if (m_Entries[e].Has(RegionalEntry::ADDED)) {
            // The entry still holds a type slot, so it has to pass through the release in Update
            // before the slot is free.
            m_Entries[e].Set(RegionalEntry::LEAVING, true);
        } else {
            m_Entries[e].Set(RegionalEntry::WANTED, false);
        }
    }
    m_CurrentGroup = static_cast<int8_t>(g);
}

// SetGroup(-1) marks the group's added entries as leaving. m_HardRelease makes the next pass over
// the entries give ReleaseById false instead of true as its second argument; Update clears it
// after that pass.
void RegionalMoverMgr::ClearGroup() {
    if (m_CurrentGroup >= 0) SetGroup(-1);
    m_HardRelease = 1;
    m_CurrentGroup = -1;
}

// REQUESTED also keeps an added entry from being chosen by EvictOne. With onlyWhenNonePending a
// request is refused while another one waits. The count stops at 255 instead of wrapping to 0.
bool RegionalMoverMgr::RequestByIndex(int32_t index, bool onlyWhenNonePending) {
    RegionalEntry* entry = GetEntry(index);
    if (entry == nullptr || !entry->Has(RegionalEntry::IN_USE)) return false;
    if (onlyWhenNonePending && entry->pendingRequests > 0) return false;
    if (entry->pendingRequests < 255) ++entry->pendingRequests;
    entry->Set(RegionalEntry::REQUESTED, true);
    return true;
}

// The first entry in use with this name, ignoring case, decides the answer: if its request is
// refused, no later entry is tried. A null name gives false.
bool RegionalMoverMgr::RequestByName(const char* name, bool onlyWhenNonePending) {
    for (int32_t i = 0; i < m_EntryCount && name; ++i) {
        if (m_Entries[i].Has(RegionalEntry::IN_USE) && StrEqualNoCase(m_Entries[i].name, name)) {
            return RequestByIndex(i, onlyWhenNonePending);
        }
    }
    return false;
}

int32_t RegionalMoverMgr::PendingRequests() const {
    int32_t sum = 0;
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        if (m_Entries[i].Has(RegionalEntry::IN_USE)) sum += m_Entries[i].pendingRequests;
    }
    return sum;
}

int32_t RegionalMoverMgr::FindEntry(int32_t entryId) const {
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        if (m_Entries[i].Has(RegionalEntry::IN_USE) && m_Entries[i].entryId == entryId) return i;
    }
    return -1;
}

bool RegionalMoverMgr::IsSettled() const {
    return m_Inner == nullptr || m_Inner->GetFreeTypeSlots() == m_FreeTypeSlots;
}

// A wanted entry that waits for a free slot keeps this true, also when a request and not the group
// wanted it. With no such entry left, the inner manager's loading decides.
bool RegionalMoverMgr::IsBringingIn() const {
    if (m_State != STATE_ACTIVE) return false;
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        const RegionalEntry& e = m_Entries[i];
        if (e.Has(RegionalEntry::IN_USE) && e.Has(RegionalEntry::WANTED) && !e.Has(RegionalEntry::ADDED)) return true;
    }
    return m_Inner != nullptr && (!m_Inner->IsIdle() || !m_Inner->AllTypesLoaded());
}

bool RegionalMoverMgr::IsInnerReleased() const { return m_Inner == nullptr || m_Inner->IsReleased(); }

// ---- Update ----------------------------------------------------------------------------

void RegionalMoverMgr::AddEntry(RegionalEntry& entry) {
    MoverTypeDesc desc;
    desc.SetName(entry.name);
    desc.instances = entry.instancesPerAdd;
    desc.flags = static_cast<uint8_t>((entry.Has(RegionalEntry::APOINT) ? MoverTypeDesc::ACTION_POINT : 0) |
                                      (entry.Has(RegionalEntry::HAS_SOUND) ? MoverTypeDesc::HAS_SOUND : 0) |
                                      (entry.Has(RegionalEntry::HAS_PHYSICS) ? MoverTypeDesc::HAS_PHYSICS : 0) |
                                      (entry.Has(RegionalEntry::HAS_ANIMATION) ? MoverTypeDesc::HAS_ANIMATION : 0) |
                                      (entry.Has(RegionalEntry::USE_ARC_ID) ? MoverTypeDesc::PRIVATE : 0));
    if (entry.sharedSoundName[0]) StrCopyCut(desc.sharedSoundName, sizeof(desc.sharedSoundName), entry.sharedSoundName);
    // Without an inner manager the id is -1 as well, so this takes the same way out as a refused
    // type.
    const int32_t id = m_Inner ? m_Inner->AddType(desc, false) : -1;
    if (id < 0) {
        // No room in the inner manager: the entry stays wanted and is tried again.
        DebugPrint("RegionalMoverMgr %s: the entry %s could not be added; it is tried again\n", m_Name, entry.name);
        return;
    }
    entry.typeId = id;
    --m_FreeTypeSlots;
    // WANTED ends with the add, so after a later unload the entry stays out until the group or a
    // request wants it again. The new mover must also be seen enabled afresh.
    entry.Set(RegionalEntry::WANTED, false);
    entry.Set(RegionalEntry::SEEN_ENABLED, false);
    entry.Set(RegionalEntry::ADDED, true);
    // One add answers one request. With 2 pending, 1 is left, and once this type has been unloaded
    // Update finds it and adds the entry again.
    if (entry.pendingRequests > 0) {
        --entry.pendingRequests;
        entry.Set(RegionalEntry::REQUESTED, true);
    }
}

// Only marks an entry as leaving; the slot is free later, when Update sees the type gone. While an
// added entry is already on its way out, no other is marked. If each added entry is a requested
// one, nothing gives way.
void RegionalMoverMgr::EvictOne() {
    if (m_FreeTypeSlots > 0) return;
    int32_t candidates[256];
    int32_t n = 0;
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        const RegionalEntry& e = m_Entries[i];
        if (e.entryId < 0) continue;
        if (e.Has(RegionalEntry::ADDED) && (e.Has(RegionalEntry::LEAVING) || e.Has(RegionalEntry::UNLOADING))) return;
        if (e.Has(RegionalEntry::ADDED) && !e.Has(RegionalEntry::REQUESTED) && n < 256) candidates[n++] = i;
    }
    if (n == 0) return;
    m_Entries[candidates[RandNum::Rand(n)]].Set(RegionalEntry::LEAVING, true);
}

// Wants back those entries of the current group that are not added, such as one evicted for a
// request. The entry Update has just marked as leaving is still ADDED and is passed over.
void RegionalMoverMgr::RerequestGroup() {
    const RegionalGroup* group = GetGroup(m_CurrentGroup);
    if (group == nullptr) return;
    for (int32_t p = 0; p < group->vehicleCount; ++p) {
        const int32_t e = FirstEntryWithId(group->pairs[p].entryId);
        if (e >= 0 && !m_Entries[e].Has(RegionalEntry::ADDED)) m_Entries[e].Set(RegionalEntry::WANTED, true);
    }
}

// The release can take several frames. The first call unloads the inner manager and raises its
// state, so that this is done once. Update keeps running it until it reports STATE_RELEASED, and
// only then are it and the lists deleted.
void RegionalMoverMgr::ReleaseStep() {
    if (m_Inner && m_Inner->GetState() != MoverMgr::STATE_RELEASED) {
        if (m_Inner->GetState() < MoverMgr::STATE_RELEASE) {
            m_Inner->UnloadAll();
            m_Inner->FreeArrays();
            m_Inner->SetState(MoverMgr::STATE_RELEASE);
        }
        return;
    }
    delete m_Inner;
    m_Inner = nullptr;
    FreeLists();
    m_State = STATE_RELEASED;
}

// An entry takes at most one step per frame through wanted, added, leaving and unloading. LEAVING
// and UNLOADING are tested before REQUESTED because ADDED stays set until the type is gone.
void RegionalMoverMgr::Update() {
    if (m_State == STATE_RELEASED) return;
    if (m_State == STATE_RELEASE) {
        ReleaseStep();
        if (m_Inner) m_Inner->Update();
        return;
    }
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        RegionalEntry& entry = m_Entries[i];
        if (!entry.Has(RegionalEntry::IN_USE)) continue;
        if (!entry.Has(RegionalEntry::ADDED)) {
            if (entry.Has(RegionalEntry::WANTED) && m_FreeTypeSlots > 0) {
                AddEntry(entry);
            } else if (entry.pendingRequests > 0) {
                // A wanted entry with a pending request also comes here when no slot is free, so
                // it asks for an eviction each frame until one is.
                entry.Set(RegionalEntry::WANTED, true);
                if (m_FreeTypeSlots == 0) EvictOne();
            }
        } else if (entry.Has(RegionalEntry::LEAVING)) {
            if (m_Inner) m_Inner->ReleaseById(entry.typeId, m_HardRelease == 0, true);
            entry.Set(RegionalEntry::LEAVING, false);
            entry.Set(RegionalEntry::UNLOADING, true);
        } else if (entry.Has(RegionalEntry::UNLOADING)) {
            // typeId is needed until the inner manager no longer has the type. Only then is the
            // slot counted as free, so no new type is added too early.
            if (m_Inner == nullptr || m_Inner->HasNoType(entry.typeId)) {
                entry.Set(RegionalEntry::UNLOADING, false);
                entry.Set(RegionalEntry::ADDED, false);
                entry.typeId = -1;
                ++m_FreeTypeSlots;
            }
        } else if (entry.Has(RegionalEntry::REQUESTED) && MoverMgr::GetWorld()) {
            Mover* m = MoverMgr::GetWorld()->FindMoverByType(entry.typeId);
            if (m == nullptr) continue;
            // A disabled mover counts as finished only after it was seen enabled once. Without
            // this memory a mover that is made but not yet enabled would be released at once.
            if (!entry.Has(RegionalEntry::SEEN_ENABLED)) {
                entry.Set(RegionalEntry::SEEN_ENABLED, m->IsEnabled());
                if (m->IsEnabled()) m->SetSpawnReady(0);
            } else if (!m->IsEnabled()) {
                entry.Set(RegionalEntry::LEAVING, true);
                RerequestGroup();
            } else {
                m->SetSpawnReady(0);
            }
        }
    }
    // Cleared after the loop, so that all entries leaving in this pass are released the same way.
    m_HardRelease = 0;
    if (m_Inner) m_Inner->Update();
}
