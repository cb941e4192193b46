/*
 * Streams a small set of archives in the background and hands out pictures, fonts and models from
 * those that are ready. Add or AddLoaded fills a free Entry, and each call of ArcImageList::Update
 * steps the entries in use through their states, so nothing advances without it. The finders share
 * m_LastFound as a cache, and the getters answer null until an entry is in state 2. Removal is
 * polled as well: Release only starts it, and later Updates finish it and free the entry.
 * SetCapacity must come first, since a new list has capacity 0.
 */
#include "states/flash/ArcImageList.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"

#include <cstring>
#include <utility>

// Leaves archive and id untouched, which is why FreeEntry tests the archive pointer as well as
// inUse. The highest priority value sorts free entries behind those in use.
void ArcImageList::Entry::Reset() {
    name[0] = '\0';
    inUse = false;
    referenceExisting = false;
    source = nullptr;
    priority = 0x7FFFFFFF;
    state = 0;
    slots = 1;
}

// Ends in one of three ways: an entry without an archive is free at once, one whose archive has
// loaded or failed goes to state 3, and one still streaming goes to state 4 and keeps its archive
// until Update can release it.
void ArcImageList::Entry::Release() {
    if (!inUse || state == 3 || state == 4) {
        return; // not taken, or already on its way out
    }
    if (archive == nullptr) {
        Reset();
        return;
    }
    const uint32_t s = archive->GetState();
    if (s == ARCHIVE_LOADED || s == ARCHIVE_FAILED) {
        // A failed archive is released like a loaded one: it never finishes loading.
        ReleaseArchive(&archive);
        state = 3;
    } else {
        state = 4;
    }
}

int32_t ArcImageList::Entry::Update() {
    if (!inUse) {
        return -1;
    }
    switch (state) {
    // While the bank returns null the entry stays in state 0, so the request is repeated on the
    // next Update. With referenceExisting it starts no stream of its own but polls until the bank
    // has the archive loaded.
    case 0:
        if (source != nullptr) {
            if (referenceExisting) {
                archive = source->GetLoadedArchive(name);
            } else {
                archive = source->StreamArchive(name, slots, -1, 0);
            }
            if (archive != nullptr) {
                state = 1;
            }
        }
        break;
    case 1:
        if (archive->IsLoaded()) {
            state = 2;
        } else if (archive->GetState() == ARCHIVE_FAILED) {
            // Nothing will come of it: give the archive back and free the entry.
            DebugPrint("ERROR: ArcImageList: archive %s failed to load; its entry is released\n", name);
            Release();
        }
        break;
    case 3: {
        // Waits for the name to leave the list only while nobody else holds it.
        Archive* listed = IsArchiveListed(name) ? FindArchive(name) : nullptr;
        // A count of 0 on a listed archive means it is still on its way out, so the entry stays
        // taken. A count of 1 belongs to another holder, and the entry is freed at once.
        if (listed == nullptr || listed->GetRefCount() > 0) {
            Reset();
        }
        break;
    }
    case 4:
        if (archive->IsLoaded() || archive->GetState() == ARCHIVE_FAILED) {
            // Release ignores states 3 and 4, so the state has to be moved off 4 first. As the
            // archive has now loaded or failed, Release then takes the entry on to 3.
            state = 2;
            Release();
        }
        break;
    default:
        break;
    }
    // Reset may have freed the entry during this very step, and then the answer is -1 instead of
    // the 0 that Reset left in state.
    return inUse ? state : -1;
}

ArcImageList::ArcImageList() { m_Own.Reset(); }

ArcImageList::~ArcImageList() {
    ReleaseAll();
    if (m_Entries != &m_Own) {
        delete[] m_Entries;
    }
    m_Entries = &m_Own;
    m_Capacity = 0;
    m_Own.Release();
}

// A capacity of 1 uses the embedded m_Own and allocates nothing; larger ones get an array on the
// heap. Entry pointers obtained earlier must not be used after this call.
void ArcImageList::SetCapacity(int32_t n) {
    ReleaseAll();
    if (m_Entries != &m_Own) {
        delete[] m_Entries;
    }
    if (n < 1) {
        n = 1;
    }
    m_Entries = n == 1 ? &m_Own : new Entry[static_cast<size_t>(n)];
    m_Capacity = n;
    m_LastFound = nullptr;
    m_Sorted = false;
}

// With capacity 0 this finds nothing although m_Entries already points to m_Own, so both Add
// methods fail until SetCapacity has run.
ArcImageList::Entry* ArcImageList::FreeEntry() {
    for (int32_t i = 0; i < m_Capacity; ++i) {
        if (!m_Entries[i].inUse && m_Entries[i].archive == nullptr) {
            return &m_Entries[i];
        }
    }
    return nullptr;
}

// Only records the request; the first Update after it asks the bank for the archive. Names are cut
// to 31 characters plus the terminator, and the cut name is the one streamed.
bool ArcImageList::Add(int32_t id, T_ARCBANK* source, const char* archiveName, bool referenceExisting) {
    if (source == nullptr || archiveName == nullptr) {
        return false;
    }
    Entry* e = FreeEntry();
    if (e == nullptr) {
        return false;
    }
    strncpy(e->name, archiveName, sizeof(e->name) - 1);
    e->name[sizeof(e->name) - 1] = '\0';
    e->inUse = true;
    e->id = id;
    e->source = source;
    e->referenceExisting = referenceExisting;
    e->priority = 0;
    e->state = 0;
    const int32_t slots = T_ARCBANK::SlotsForArchive(e->name, source, false);
    // Without a positive count the entry keeps the 1 slot it got from Reset.
    if (slots > 0) {
        e->slots = slots;
    }
    m_Changed = true;
    return true;
}

// On false the archive has not been touched, so the reference stays with the caller. An archive
// still loading enters at state 1, and Update then takes it to 2 like a streamed one.
bool ArcImageList::AddLoaded(int32_t id, Archive* archive) {
    Entry* e = archive != nullptr ? FreeEntry() : nullptr;
    if (e == nullptr) {
        return false;
    }
    e->inUse = true;
    e->id = id;
    e->archive = archive;
    e->source = nullptr;
    e->priority = 0;
    e->state = archive->IsLoaded() ? 2 : 1;
    strncpy(e->name, archive->GetFileName(), sizeof(e->name) - 1);
    e->name[sizeof(e->name) - 1] = '\0';
    m_Changed = true;
    return true;
}

// Takes a position, not an id. The sort in the next Update can move entries, so an index must be
// looked up again afterwards.
void ArcImageList::SetPriority(int32_t index, int32_t priority) {
    if (index >= 0 && index < m_Capacity) {
        m_Entries[index].priority = priority;
        m_Sorted = false;
    }
}

// The slot count is read only when a stream starts, so a change has an effect only while the entry
// is in state 0.
void ArcImageList::SetSlots(int32_t id, int32_t n) {
    if (Entry* e = FindAnyById(id); e != nullptr && n > 0) {
        e->slots = n;
    }
}

// The cached entry is tested again before use, so one that has been released or reused falls
// through to the search. With duplicate names the cached entry wins over an earlier one in the
// array.
ArcImageList::Entry* ArcImageList::FindByName(const char* name) {
    auto match = [name](const Entry* e) { return e->inUse && e->state == 2 && strcmp(e->name, name) == 0; };
    if (name == nullptr) return nullptr;
    if (m_LastFound != nullptr && match(m_LastFound)) return m_LastFound;
    for (int32_t i = 0; i < m_Capacity; ++i) {
        if (match(&m_Entries[i])) return m_LastFound = &m_Entries[i];
    }
    return nullptr;
}

ArcImageList::Entry* ArcImageList::FindById(int32_t id) {
    auto match = [id](const Entry* e) { return e->inUse && e->state == 2 && e->id == id; };
    if (m_LastFound != nullptr && match(m_LastFound)) return m_LastFound;
    for (int32_t i = 0; i < m_Capacity; ++i) {
        if (match(&m_Entries[i])) return m_LastFound = &m_Entries[i];
    }
    return nullptr;
}

// Matches an entry in whatever state, including 3 and 4, whereas FindById sees only state 2.
// Remove and the state queries need this wider search.
ArcImageList::Entry* ArcImageList::FindAnyById(int32_t id) {
    auto match = [id](const Entry* e) { return e->inUse && e->id == id; };
    if (m_LastFound != nullptr && match(m_LastFound)) return m_LastFound;
    for (int32_t i = 0; i < m_Capacity; ++i) {
        if (match(&m_Entries[i])) return m_LastFound = &m_Entries[i];
    }
    return nullptr;
}

Archive* ArcImageList::GetArchive(int32_t id) {
    Entry* e = FindById(id);
    return e != nullptr ? e->archive : nullptr;
}

// Gate for the static getters: a null or unready entry becomes null here, so the id overloads can
// pass on the result of FindById unchecked.
ArcImageList::Entry* ArcImageList::Ready(Entry* entry) {
    return (entry != nullptr && entry->inUse && entry->archive != nullptr && entry->state == 2) ? entry : nullptr;
}

void* ArcImageList::GetMaterial(Entry* entry, const char* name) {
    // Materials, images and fonts exist only on an ArchivePC; for another kind of archive the cast
    // gives null and so does the getter.
    ArchivePC* pc = Ready(entry) ? dynamic_cast<ArchivePC*>(entry->archive) : nullptr;
    return pc != nullptr ? pc->GetMaterial(name) : nullptr;
}
void* ArcImageList::GetImage(Entry* entry, const char* name) {
    ArchivePC* pc = Ready(entry) ? dynamic_cast<ArchivePC*>(entry->archive) : nullptr;
    return pc != nullptr ? pc->GetImage(name) : nullptr;
}
void* ArcImageList::GetFont(Entry* entry, const char* name) {
    ArchivePC* pc = Ready(entry) ? dynamic_cast<ArchivePC*>(entry->archive) : nullptr;
    return pc != nullptr ? pc->GetFont(name) : nullptr;
}
void* ArcImageList::GetInstance(Entry* entry, const char* name) {
    return Ready(entry) ? entry->archive->GetInstance(name) : nullptr;
}
void* ArcImageList::GetInstanceAfter(Entry* entry, const char* label, const char* name) {
    return Ready(entry) ? entry->archive->GetInstanceAfter(label, name) : nullptr;
}
void* ArcImageList::FindModelAfter(Entry* entry, const char* label, bool clone) {
    return Ready(entry) ? entry->archive->FindModelAfter(label, clone) : nullptr;
}
void* ArcImageList::GetMaterial(int32_t id, const char* name) { return GetMaterial(FindById(id), name); }
void* ArcImageList::GetImage(int32_t id, const char* name) { return GetImage(FindById(id), name); }
void* ArcImageList::GetFont(int32_t id, const char* name) { return GetFont(FindById(id), name); }
void* ArcImageList::GetInstance(int32_t id, const char* name) { return GetInstance(FindById(id), name); }
void* ArcImageList::GetInstanceAfter(int32_t id, const char* label, const char* name) {
    return GetInstanceAfter(FindById(id), label, name);
}
void* ArcImageList::FindModelAfter(int32_t id, const char* label, bool clone) {
    return FindModelAfter(FindById(id), label, clone);
}

// Reads the entries as they are now, unlike m_AllReady, which holds the result of the last Update.
// A list with no entry in use counts as ready.
bool ArcImageList::AllReady() const {
    for (int32_t i = 0; i < m_Capacity; ++i) {
        if (m_Entries[i].inUse && m_Entries[i].state != 2) return false;
    }
    return true;
}

// An unknown id counts as ready, so true does not promise that GetArchive will find something.
bool ArcImageList::IsReady(int32_t id) {
    Entry* e = FindAnyById(id);
    return e == nullptr || e->state == 2;
}

// Entries in states 3 and 4 are not idle, so this stays false until pending releases have
// finished.
bool ArcImageList::AllIdle() const {
    for (int32_t i = 0; i < m_Capacity; ++i) {
        if (m_Entries[i].inUse && m_Entries[i].state != 0) return false;
    }
    return true;
}

bool ArcImageList::IsFree(int32_t id) {
    Entry* e = FindAnyById(id);
    return e == nullptr || e->state == 0;
}

// Forgetting m_AllReady and m_AllIdle lets a later Update report the change again, even if the
// list was all ready before the removal.
void ArcImageList::Remove(int32_t id) {
    Entry* e = FindAnyById(id);
    if (e == nullptr) {
        return;
    }
    e->Release();
    if (m_LastFound == e) {
        m_LastFound = nullptr;
    }
    --m_Used;
    m_Changed = true;
    m_AllReady = false;
    m_AllIdle = false;
}

void ArcImageList::ReleaseAll() {
    for (int32_t i = 0; i < m_Capacity; ++i) {
        m_Entries[i].Release();
    }
    m_Used = 0;
    m_LastFound = nullptr;
    m_AllReady = false;
    m_AllIdle = false;
    m_Changed = true;
}

// After this the next Update sees whichever condition holds as newly reached and raises its Became
// flag again.
void ArcImageList::ClearChanged() {
    m_AllReady = false;
    m_AllIdle = false;
}

void ArcImageList::Update() {
    m_BecameAllReady = false;
    m_BecameAllIdle = false;
    if (!m_Sorted) {
        // Bubble sort by priority, lowest first; ties keep their order.
        for (int32_t pass = 0; pass + 1 < m_Capacity; ++pass) {
            for (int32_t i = 0; i + 1 < m_Capacity - pass; ++i) {
                if (m_Entries[i].priority > m_Entries[i + 1].priority) {
                    // Whole entries trade places, so an Entry pointer kept by a caller may name
                    // another item afterwards. The cached m_LastFound is dropped below for the
                    // same reason.
                    std::swap(m_Entries[i], m_Entries[i + 1]);
                }
            }
        }
        m_LastFound = nullptr;
        m_Sorted = true;
    }
    // Counted afresh because Entry::Reset frees entries without adjusting m_Used.
    m_Used = 0;
    for (int32_t i = 0; i < m_Capacity; ++i) {
        if (m_Entries[i].inUse) ++m_Used;
    }
    int32_t ready = 0;
    int32_t idle = 0;
    for (int32_t i = 0; i < m_Capacity; ++i) {
        Entry& e = m_Entries[i];
        if (!e.inUse) {
            ++idle; // a free entry is idle
            continue;
        }
        const int32_t state = e.Update();
        if (state == 2) ++ready;
        if (state == -1 || state == 0) ++idle;
    }
    // m_Used was counted before the entries were stepped. With two entries ready and a third freed
    // in this pass, 2 is compared with 3 and fails; the next Update compares 2 with 2 and raises
    // m_BecameAllReady.
    const bool allReady = ready == m_Used;
    if (allReady && !m_AllReady) m_BecameAllReady = true;
    m_AllReady = allReady;
    const bool allIdle = idle == m_Capacity;
    if (allIdle && !m_AllIdle) m_BecameAllIdle = true;
    m_AllIdle = allIdle;
}
