/*
 * Holds the list of a level's animation archives, streams them and looks up their contents by
 * index. ReadScript fills the list from a script scope and calls Load, which streams at once or,
 * when the scope says WAIT, leaves that to a later RequestLoad. Streaming goes into a sub-bank of
 * the parent bank if one was set beforehand, otherwise each archive is streamed by itself. Release
 * drops the archives and the bank, and reading another scope releases the earlier one first. All
 * methods share one static state, and every index goes through At.
 */
#include "world/managers/AnimationManager.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/anim/AnimNodePool.h"
#include "world/KeywordTable.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// The archive is null until it has been streamed, and stays null when streaming fails.
struct Record {
    char name[AnimationManager::NAME_LENGTH] = {};
    Archive* archive = nullptr;
};

struct AnimationState {
    bool initialised = false;
    bool wait = false;
    int32_t maxArchives = 0;
    // The MAXARCS records first, then the ones added one by one.
    std::vector<Record> records;
    // Kept in the order of the calls; At turns it round so that the newest comes first.
    std::vector<Record> added;
    // How many of the MAXARCS records have been given a name so far.
    int32_t fill = 0;
    int32_t archiveCount = 0;
    bool loadPending = false;
    // 1 streams at the next Load, 2 waits for RequestLoad, 0 means that the streaming has been
    // done.
    int32_t loadMode = 0;
    T_ARCBANK* parent = nullptr;
    T_ARCBANK* bank = nullptr;
    // Passed with each streamed archive and raised by Release, so archives of a later list carry
    // another number than those still leaving.
    int32_t archiveId = 0;
};

AnimationState& AnimationData() {
    static AnimationState s;
    return s;
}

// The ids stand in the same order as the entries of kWords, and W_COUNT sizes the index as well.
enum : uint32_t { W_CLOSE = 0, W_OPEN, W_WAIT, W_MAXARCS, W_ARC, W_COUNT };
const KeywordPair kWords[] = {{W_CLOSE, "}"}, {W_OPEN, "{"}, {W_WAIT, "WAIT"}, {W_MAXARCS, "MAXARCS"}, {W_ARC, "ARC"}};
const KeywordPair* g_Index[W_COUNT];
const KeywordTable& Table() {
    static const KeywordTable table(kWords, W_COUNT, g_Index, "AnimationManager");
    return table;
}

// Maps one index over both lists. With three listed records and A then B added, index 3 is B and 4
// is A, so each addition moves the earlier added ones up by one. The pointer goes into a vector
// and holds only until the lists change.
Record* At(int32_t index) {
    AnimationState& s = AnimationData();
    if (index < 0 || index >= s.archiveCount) return nullptr;
    const int32_t listed = static_cast<int32_t>(s.records.size());
    if (index < listed) return &s.records[static_cast<size_t>(index)];
    // The added list is kept newest first.
    const size_t back = static_cast<size_t>(index - listed);
    return back < s.added.size() ? &s.added[s.added.size() - 1 - back] : nullptr;
}

// The bank's size per record, and the bank, then each record streamed into it.
void StreamAll() {
    AnimationState& s = AnimationData();
    const int32_t count = s.archiveCount;
    const int32_t parentSlot = s.parent ? static_cast<int32_t>(s.parent->GetSlotSize()) : AnimationManager::UNIT;
    const bool bigSlots = parentSlot > AnimationManager::UNIT;
    // The unit is the larger of UNIT and the parent's slot size, and UNIT when there is no parent.
    const int32_t unit = bigSlots ? parentSlot : AnimationManager::UNIT;
    std::vector<int32_t> slots(static_cast<size_t>(count > 0 ? count : 0), 0);
    // Summed in 64 bits, so that the limit below is tested on the true total.
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Record* r = At(i);
        slots[static_cast<size_t>(i)] = r ? AnimationManager::SlotsFor(GetArchiveFileSize(r->name), unit) : 0;
        total += slots[static_cast<size_t>(i)];
    }
    // Tested before anything is made, so a list that is too large leaves neither a bank nor half
    // of its archives behind.
    if (total > 0x7FFF) {
        DebugPrint("ERROR: AnimationManager: the level's animation archives need %lld slots; none is streamed\n",
                   static_cast<long long>(total));
        return;
    }
    const int32_t n = static_cast<int32_t>(total);
    if (s.parent != nullptr && s.bank == nullptr) {
        // One slot more than the archives need is asked of the parent. If its slots are smaller
        // than UNIT, the size is converted: with n = 3 and parent slots a quarter of UNIT, 4 units
        // become 16 parent slots.
        const int32_t parentSlots = bigSlots ? n + 1
                                             : AnimationManager::SlotsFor((n + 1) * AnimationManager::UNIT, parentSlot);
        s.bank = T_ARCBANK::CreateSubBank(s.parent, parentSlots, "Animation Data");
        if (s.bank != nullptr) {
            s.bank->SetMemoryKind(AnimationManager::MEMORY_KIND);
            s.bank->SetReleaseAtOnce(true);
            // A list that needs no slots skips the allocation, so an empty bank is not an error.
            if (n > 0 && !s.bank->Allocate(n, static_cast<uint32_t>(unit), 0)) {
                DebugPrint("ERROR: AnimationManager: the bank Animation Data has no memory for %d slots\n", n);
                T_ARCBANK::Release(&s.bank);
            }
        } else {
            DebugPrint("ERROR: AnimationManager: the bank Animation Data cannot be made\n");
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        Record* r = At(i);
        // Records that already have an archive are passed over, so a repeated request streams only
        // what is still missing.
        if (r == nullptr || r->archive != nullptr) continue;
        // The slot count worked out above goes with the archive only when there is a bank; without
        // one StreamArchive needs no size.
        r->archive = s.bank ? s.bank->StreamArchiveWithID(r->name, s.archiveId, slots[static_cast<size_t>(i)], -1, 0)
                            : StreamArchive(r->name, s.archiveId, -1);
        if (r->archive == nullptr) DebugPrint("ERROR: AnimationManager: %s did not stream\n", r->name);
    }
}

} // namespace

int32_t AnimationManager::SlotsFor(int32_t fileSize, int32_t unit) {
    if (fileSize < 1 || unit < 1) return 0;
    // Division rounded up: 1000 bytes in units of 256 give 1255 / 256 = 4 slots. The 64-bit sum
    // keeps a size near the 32-bit limit from overflowing.
    return static_cast<int32_t>((static_cast<int64_t>(fileSize) + unit - 1) / unit);
}

bool AnimationManager::Init(int32_t nodeCount) {
    AnimationState& s = AnimationData();
    // An earlier list is dropped together with its node pools before a new pool is made.
    if (s.initialised) Release(true);
    // An earlier pool (the program's start-up's) goes or waits for its nodes.
    AnimNodePool::FreeAll();
    s.initialised = true;
    s.wait = false;
    s.added.clear();
    // A node count below 1 asks for no pool and still succeeds. When the pool fails the manager
    // stays initialised and only the return value tells.
    if (nodeCount >= 1 && !AnimNodePool::Init(nodeCount)) {
        DebugPrint("ERROR: the animation manager has no node pool of %d slots; graphs get no pooled nodes\n",
                   nodeCount);
        return false;
    }
    return true;
}

void AnimationManager::ReadScript(ScriptReader& reader) {
    AnimationState& s = AnimationData();
    reader.NextToken();
    if (!reader.TokenIs("{")) reader.Error("AnimationManager::ReadScript(ERROR) : Expected open scope, in AnimationManager scope");
    // The node pools are kept here, unlike in Init: a new scope replaces the archives only.
    if (s.initialised) Release(false);
    s.initialised = true;
    s.wait = false;
    s.added.clear();
    const KeywordTable& table = Table();
    for (;;) {
        const char* token = reader.NextToken();
        // At the end of the script the loop stops, but the records read so far are still loaded
        // below.
        if (!reader.HasToken()) {
            reader.Error("AnimationManager::AddVehicle(ERROR) : EOF found within AnimationManager scope");
            DebugPrint("AnimationManager::AddVehicle(ERROR) : EOF found within AnimationManager scope\n");
            break;
        }
        const uint32_t id = table.Find(token);
        if (id == W_CLOSE) break;
        if (id == W_WAIT) {
            s.wait = true;
        } else if (id == W_MAXARCS) {
            int32_t n = reader.ReadInt();
            if (n < 0 || n > 1024) {
                DebugPrint("AnimationManager::ReadScript(ERROR): MAXARCS %d refused (0 to 1024)\n", n);
                // A refused number counts as 0, so every ARC after it is dropped with a message.
                n = 0;
            }
            s.maxArchives = n;
            // This makes the room that ARC fills, so MAXARCS has to come first. A second MAXARCS
            // discards the names read before it.
            s.records.assign(static_cast<size_t>(n), Record{});
            s.fill = 0;
        } else if (id == W_ARC) {
            // The name is read before the room is tested, so a dropped ARC does not leave its name
            // to be read as a command.
            const char* name = reader.NextToken();
            if (s.fill >= static_cast<int32_t>(s.records.size())) {
                DebugPrint("AnimationManager::ReadScript(ERROR): ARC %s beyond MAXARCS %d is dropped\n", name,
                           static_cast<int32_t>(s.records.size()));
                continue;
            }
            Record& r = s.records[static_cast<size_t>(s.fill++)];
            if (!StrCopyCut(r.name, sizeof(r.name), name)) {
                DebugPrint("AnimationManager::ReadScript(ERROR): ARC %s is longer than %d characters; it is cut\n",
                           name, NAME_LENGTH - 1);
            }
        } else {
            reader.Error("AnimationManager::ReadScript(ERROR): Unknown command");
            DebugPrint("AnimationManager::ReadScript(ERROR): Unknown command : '%s'\n", token);
            // Reading stops at the unknown word, and the archives named before it are still
            // loaded.
            break;
        }
    }
    // Only the filled records count.
    s.records.resize(static_cast<size_t>(s.fill));
    s.loadPending = true;
    s.archiveCount = s.fill;
    s.loadMode = s.wait ? 2 : 1;
    // With WAIT this call only clears the pending flag; nothing is streamed before RequestLoad.
    Load();
}

void AnimationManager::Load() {
    AnimationState& s = AnimationData();
    if (!s.loadPending) return;
    // Mode 2 falls through without streaming. Clearing the pending flag makes further calls do
    // nothing until a new request.
    if (s.loadMode == 1) {
        StreamAll();
        s.loadMode = 0;
    }
    s.loadPending = false;
}

void AnimationManager::RequestLoad() {
    AnimationState& s = AnimationData();
    // Sets the mode to 1 whatever it was, which is what ends a WAIT.
    s.loadMode = 1;
    s.loadPending = true;
    Load();
}

bool AnimationManager::Release(bool freeNodePools) {
    AnimationState& s = AnimationData();
    s.initialised = false;
    if (s.archiveCount > 0 || !s.records.empty() || !s.added.empty()) {
        // The archives are released before their records are cleared, as the records hold the only
        // pointers kept here, and before the bank is looked at.
        for (Record& r : s.records) {
            if (r.archive) ReleaseArchive(&r.archive);
        }
        for (Record& r : s.added) {
            if (r.archive) ReleaseArchive(&r.archive);
        }
        s.records.clear();
        s.added.clear();
        s.fill = 0;
        ++s.archiveId;
        s.archiveCount = 0;
    }
    if (freeNodePools) AnimNodePool::FreeAll();
    s.loadPending = false;
    if (s.bank == nullptr) return true;
    // A bank that still holds archives gives false, one that is empty or was never made gives
    // true.
    if (!s.bank->IsEmpty()) {
        // Its archives are still leaving: the bank goes once they have gone, and a later
        // scope makes a bank of its own.
        s.bank->SetReleaseAtOnce(false);
        T_ARCBANK::Release(&s.bank);
        return false;
    }
    T_ARCBANK::Release(&s.bank);
    return true;
}

// Compares without regard to case and gives the first match in the order of At. When nothing
// matches, or the name is null, the index is -1.
bool AnimationManager::FindArchive(const char* name, int32_t* index) {
    if (index) *index = -1;
    for (int32_t i = 0; name && i < AnimationData().archiveCount; ++i) {
        const Record* r = At(i);
        if (r && StrEqualNoCase(r->name, name)) {
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

bool AnimationManager::IsArchiveLoaded(int32_t index) {
    const Record* r = At(index);
    return r && r->archive && r->archive->IsLoaded();
}

void* AnimationManager::GetArchiveItem(int32_t index, const char* name) {
    const Record* r = At(index);
    // Streaming takes time, so null also means that the archive is not loaded yet; the caller may
    // ask again later.
    if (r == nullptr || r->archive == nullptr || !r->archive->IsLoaded()) return nullptr;
    return r->archive->GetInstance(name, false);
}

int32_t AnimationManager::AddArchive(const char* name) {
    AnimationState& s = AnimationData();
    Record r;
    StrCopyCut(r.name, sizeof(r.name), name ? name : "");
    s.added.push_back(r);
    // Returns the new count, not an index: after three listed records the first addition returns 4
    // but is found at index 3, and so is the next one, which returns 5. Nothing is streamed until
    // RequestLoad.
    return ++s.archiveCount;
}

// Has to be set before the streaming starts, since StreamAll makes the sub-bank only when it finds
// a parent.
void AnimationManager::SetParentBank(T_ARCBANK* bank) { AnimationData().parent = bank; }
T_ARCBANK* AnimationManager::GetBank() { return AnimationData().bank; }
int32_t AnimationManager::GetArchiveCount() { return AnimationData().archiveCount; }
// The text belongs to the record, so it must not be kept beyond the next change of the lists.
const char* AnimationManager::GetArchiveName(int32_t index) {
    const Record* r = At(index);
    return r ? r->name : nullptr;
}
Archive* AnimationManager::GetArchive(int32_t index) {
    const Record* r = At(index);
    return r ? r->archive : nullptr;
}
int32_t AnimationManager::GetArchiveId() { return AnimationData().archiveId; }
bool AnimationManager::IsInitialised() { return AnimationData().initialised; }
// Tells whether the last scope said WAIT; RequestLoad does not clear it.
bool AnimationManager::IsWaiting() { return AnimationData().wait; }
