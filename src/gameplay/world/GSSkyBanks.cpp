/*
 * Streams the sky of the region around the focus into one of two sets, each with its own memory
 * bank, and shows it once it is bound. ChooseRegionSky picks the region, StartLoad assigns it a
 * set, and each UpdateLoad call works on one stage of the load. All functions share one State,
 * where region -1 marks a set that holds none or whose load failed. CreateArcBanks comes before
 * the first choice, since it clears the regions and stages; ReleaseArcBanks and DropArcBank2 are
 * called again until they return true.
 */
#include "gameplay/world/GSSkyBanks.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "gameplay/ingame/BlockCounters.h"
#include "world/env/Sky.h"
#include "world/land/GlobalPhysics.h"
#include "world/land/Land.h"
#include "world/movers/Mover.h"

#include <cstdio>
#include <cstring>

namespace SkyBanks {
namespace {

struct State {
    T_ARCBANK* banks[2] = {};
    T_ARCBANK* scriptBank = nullptr;
    // The region each set holds or is loading, -1 for none. It is written when the load starts, so
    // choosing the same region again meanwhile does not restart it.
    int32_t region[2] = {-1, -1};
    int32_t loadingSet = 0;
    int32_t activeSet = 0;
    // 0 from the making of the banks to the first load, 1 to 7 during a load, LOAD_IDLE once one
    // has ended, well or badly.
    int32_t loadStage = 0;
    uint8_t loaded[2] = {};
    int32_t dropStage = 0;
    // Remembers across calls that set 1 was on screen when the drop began, so set 0 must take over
    // afterwards.
    bool dropWasActive = false;
    char scriptName[16] = "skySSC.ls";
    Archive* script = nullptr;
    bool hasRegion = false;
    SkyBorder borders[MAX_BORDERS];
};

State& S() {
    static State s;
    return s;
}

const char* const kScripts[] = {"skySSC.ls", "skyBUP.ls", "skyGRE.ls", "skySC.ls", "skyCLE.ls"};

// Takes enough whole parent slots to cover the requested bytes, rounding up: 10 slots of 3000
// bytes over a parent with 4096-byte slots need 30000 bytes, hence 8 parent slots. The product is
// 64-bit so that large banks do not overflow, and a parent with a slot size of 0 is refused before
// the division.
T_ARCBANK* MakeBank(const char* name, T_ARCBANK* parent, int32_t slotCount, int32_t slotSize) {
    if (parent == nullptr || parent->GetSlotSize() == 0) return nullptr;
    const int64_t bytes = static_cast<int64_t>(slotCount) * slotSize;
    const int32_t parentSlots = static_cast<int32_t>((bytes + parent->GetSlotSize() - 1) / parent->GetSlotSize());
    T_ARCBANK* bank = T_ARCBANK::CreateSubBank(parent, parentSlots, name);
    if (bank == nullptr) {
        DebugPrint("ERROR: SkyBanks: the bank %s could not be made\n", name);
        return nullptr;
    }
    bank->SetReleaseAtOnce(true);
    if (!bank->SetMemoryKind(2) || !bank->Allocate(slotCount, static_cast<uint32_t>(slotSize), 1)) {
        DebugPrint("ERROR: SkyBanks: the bank %s has no memory\n", name);
        T_ARCBANK::Release(&bank);
        return nullptr;
    }
    return bank;
}

// Clearing the name matters to ReadSetScript, which takes a name still empty after parsing to mean
// that the script named no sky.
void EmptySet(int32_t set) {
    Sky::ReleaseSet(set);
    Sky::GetSet(set).archiveName[0] = '\0';
    S().loaded[set] = 0;
}

// A set without a bank counts as empty, so the stages that wait for this do not hang on it.
bool BankEmpty(int32_t set) {
    T_ARCBANK* bank = S().banks[set];
    return bank == nullptr || bank->IsEmpty();
}

// Starts loading region r into the set that is not on screen (set 0 without a second bank).
void StartLoad(int32_t r) {
    State& s = S();
    if (s.banks[1] != nullptr) {
        s.loadingSet = 1 - s.activeSet;
        // A set with no region has nothing to unload and skips to streaming the script; otherwise
        // stages 1 and 2 empty it first. With set 0 active, set 1 is loaded while set 0 stays on
        // screen.
        const bool empty = s.region[s.loadingSet] == -1;
        s.region[s.loadingSet] = r;
        s.loadStage = empty ? 3 : 1;
    } else {
        s.loadingSet = 0;
        s.region[0] = r;
        s.loadStage = 1;
    }
}

// Reads the set's definition from the streamed script; false (logged) when it has none.
bool ReadSetScript(int32_t set) {
    State& s = S();
    int32_t size = 0;
    const void* text = s.script ? s.script->GetFile(s.scriptName, &size, false) : nullptr;
    if (text == nullptr || size <= 0) {
        DebugPrint("ERROR: SkyBanks: the sky script %s is missing or empty; the sky stays as it was\n", s.scriptName);
        return false;
    }
    ScriptReader reader;
    bool ok = reader.OpenBuffer(text, size, s.scriptName);
    if (ok) {
        const char* first = reader.NextToken();
        if (first == nullptr || first[0] == '\0') {
            ok = false;
        } else {
            // The leading SKY word is optional: any other first word goes back, so that
            // Sky::ReadScript sees the definition from its start.
            if (std::strcmp(first, "SKY") != 0) reader.UngetToken();
            Sky::ReadScript(reader, set);
        }
    }
    reader.CloseAll();
    if (!ok || Sky::GetSet(set).archiveName[0] == '\0') {
        DebugPrint("ERROR: SkyBanks: the sky script %s names no sky\n", s.scriptName);
        return false;
    }
    return true;
}

} // namespace

// Forgets the bank and script pointers without releasing them, so ReleaseArcBanks has to have
// returned true before this. The borders and the script name go back to their defaults too.
void Reset() { S() = State{}; }

// Banks that already exist are kept, but the load state starts over in either case. The borders
// are left alone.
void CreateArcBanks(int32_t slotCount, int32_t slotSize, T_ARCBANK* parent0, T_ARCBANK* parent1,
                    T_ARCBANK* scriptBank) {
    State& s = S();
    s.scriptBank = scriptBank;
    if (s.banks[0] == nullptr) s.banks[0] = MakeBank("Sky::ArcBank", parent0, slotCount, slotSize);
    if (s.banks[1] == nullptr) s.banks[1] = MakeBank("Sky::ArcBank2", parent1, slotCount, slotSize);
    s.region[0] = s.region[1] = -1;
    s.loadingSet = 0;
    s.activeSet = 0;
    s.loaded[0] = s.loaded[1] = 0;
    s.loadStage = 0;
    s.dropStage = 0;
    s.hasRegion = false;
}

// Undoes DropArcBank2. Set 1 comes back without a region, so with set 0 active the next load goes
// there and starts at stage 3.
void RecreateArcBank2(T_ARCBANK* parent, int32_t slotCount, int32_t slotSize) {
    State& s = S();
    if (s.banks[1] == nullptr) s.banks[1] = MakeBank("Sky::ArcBank2", parent, slotCount, slotSize);
    s.region[1] = -1;
    s.loaded[1] = 0;
}

// Call it until it returns true. A bank is released only once it is empty, so one whose archive is
// still leaving stays for a later call, while the other may already be gone.
bool ReleaseArcBanks() {
    State& s = S();
    if (!Sky::ReleaseStep()) return false;
    if (s.script != nullptr) ReleaseArchive(&s.script);
    for (int32_t set = 0; set < 2; ++set) {
        T_ARCBANK*& bank = s.banks[set];
        if (bank == nullptr) continue;
        if (Sky::GetSet(set).archive != nullptr) EmptySet(set);
        if (bank->IsEmpty()) {
            T_ARCBANK::Release(&bank);
            s.region[set] = -1;
        }
    }
    const bool done = s.banks[0] == nullptr && s.banks[1] == nullptr;
    if (done) s.loadStage = 0;
    return done;
}

// An id outside 0 to 4 keeps the name chosen last: 3 gives skySC.ls, and a 7 after it still gives
// skySC.ls.
const char* RegionScriptName(int32_t regionId) {
    State& s = S();
    if (regionId >= 0 && regionId < 5) std::snprintf(s.scriptName, sizeof s.scriptName, "%s", kScripts[regionId]);
    return s.scriptName;
}

namespace {

// The first link of kind 2 of a border entry; false when it has none.
bool BorderSky(const SkyBorder& border, int32_t* region) {
    for (const SkyBorder::Link& link : border.links) {
        if (link.kind == SKY_REGION_KIND) {
            *region = link.id;
            return true;
        }
    }
    return false;
}

// Appends `value` to a list of three unless it is there; a fourth is reported.
void AddDistinct(int32_t* list, int32_t* count, int32_t value, const char* what) {
    for (int32_t k = 0; k < *count; ++k) {
        if (list[k] == value) return;
    }
    if (*count < MAX_LISTED) {
        list[(*count)++] = value;
    } else {
        DebugPrint("WARNING: SkyBanks: more than %d %s around the focus; %d is not considered\n", MAX_LISTED, what,
                   value);
    }
}

} // namespace

void ChooseRegionSky() {
    State& s = S();
    // The distinct sky regions and the sky borders around the focus (three of each).
    int32_t regions[MAX_LISTED];
    int32_t regionCount = 0;
    for (int32_t i = 0; i < Land::GetActiveRegionCount(); ++i) {
        const RegionPair* pair = Land::GetActiveRegion(i);
        if (pair != nullptr && pair->kind == SKY_REGION_KIND) AddDistinct(regions, &regionCount, pair->id, "sky regions");
    }
    int32_t borders[MAX_LISTED];
    int32_t borderCount = 0;
    for (int32_t i = 0; i < Land::GetSpecialRegionCount(); ++i) {
        const Land::SpecialRegion* special = Land::GetSpecialRegion(i);
        if (special != nullptr && GetBorder(special->id) != nullptr) {
            AddDistinct(borders, &borderCount, special->id, "sky borders");
        }
    }
    // With no sky region around the focus, the present sky stays.
    if (regionCount == 0) return;
    int32_t r = regions[0];
    if (regionCount > 1 && borderCount > 0) {
        // Overlapping skies: the border decides; with several, the highest one below the
        // truck (the first when there is no truck).
        const SkyBorder* chosen = &s.borders[borders[0]];
        if (borderCount > 1 && g_PlayerMover != nullptr) {
            const float truckHeight = g_PlayerMover->GetPosition().y;
            for (int32_t k = 1; k < borderCount; ++k) {
                const SkyBorder& b = s.borders[borders[k]];
                if (b.height < truckHeight && b.height > chosen->height) chosen = &b;
            }
        }
        // A deciding border without a sky link changes nothing, even though several regions were
        // found.
        if (!BorderSky(*chosen, &r)) return;
    }
    s.hasRegion = true;
    // A region that neither set has is loaded. One already in the off-screen set only needs a
    // swap: with regions 1 and 3 in sets 0 and 1 and set 0 active, choosing 3 activates set 1
    // without streaming. During a load the swap is left out, because stage 7 makes the loaded set
    // active itself.
    if (r != s.region[0] && r != s.region[1]) {
        StartLoad(r);
    } else if (s.loadStage == LOAD_IDLE && s.region[s.activeSet] != r) {
        s.activeSet = 1 - s.activeSet;
        Sky::SetCurrentSet(s.activeSet);
    }
}

bool SetBorder(int32_t index, const SkyBorder& border) {
    if (index < 0 || index >= MAX_BORDERS) {
        DebugPrint("ERROR: SkyBanks: sky border %d is outside the table of %d; it is ignored\n", index, MAX_BORDERS);
        return false;
    }
    S().borders[index] = border;
    // Set here whatever the caller passed, since GetBorder hides entries without it.
    S().borders[index].used = true;
    return true;
}

void ClearBorders() {
    for (SkyBorder& b : S().borders) b = SkyBorder{};
}

// The pointer leads into the shared table, so a later SetBorder, ClearBorders or Reset changes
// what it shows.
const SkyBorder* GetBorder(int32_t index) {
    if (index < 0 || index >= MAX_BORDERS || !S().borders[index].used) return nullptr;
    return &S().borders[index];
}

// Each entry is BORDER, an index, a height, then a kind and id for each link. Unknown words are
// skipped one at a time and only make the result false; the borders read before and after them are
// still stored.
bool ReadBorders(ScriptReader& reader) {
    const char* token = reader.NextToken();
    if (token == nullptr || std::strcmp(token, "{") != 0) {
        DebugPrint("ERROR: SkyBanks: the SKYBORDERS scope has no opening brace\n");
        if (token != nullptr && token[0] != '\0') reader.UngetToken();
        return false;
    }
    bool ok = true;
    while ((token = reader.NextToken()) != nullptr && token[0] != '\0') {
        if (std::strcmp(token, "}") == 0) return ok;
        if (!reader.TokenIs("BORDER")) {
            DebugPrint("ERROR: SkyBanks: unknown word %s in SKYBORDERS\n", token);
            ok = false;
            continue;
        }
        // The whole entry is read before the index is checked, so a bad index does not put the
        // reader out of step with the next entry.
        const int32_t index = reader.ReadInt();
        SkyBorder border;
        border.height = reader.ReadFloat();
        for (SkyBorder::Link& link : border.links) {
            link.kind = static_cast<int16_t>(reader.ReadInt());
            link.id = static_cast<int16_t>(reader.ReadInt());
        }
        // SetBorder stands to the left of the && so that it still runs after an earlier error.
        ok = SetBorder(index, border) && ok;
    }
    DebugPrint("ERROR: SkyBanks: the SKYBORDERS scope has no closing brace\n");
    return false;
}

// Meant to be called repeatedly; a stage that is still waiting returns and is tried again on the
// next call. Each failure sets the region back to -1 and goes idle, so the next ChooseRegionSky
// that picks this region starts the load afresh.
void UpdateLoad() {
    State& s = S();
    const int32_t set = s.loadingSet;
    switch (s.loadStage) {
    case 1:
        EmptySet(set);
        s.loadStage = 2;
        break;
    case 2:
        // The bank may take several calls to empty after its set was released, and nothing is
        // streamed before that.
        if (BankEmpty(set)) s.loadStage = 3;
        break;
    case 3: {
        const char* name = RegionScriptName(s.region[set]);
        char archive[64];
        if (std::snprintf(archive, sizeof archive, "%s.arc", name) >= static_cast<int>(sizeof archive)) archive[0] = '\0';
        const int32_t slots = s.scriptBank ? T_ARCBANK::SlotsForArchive(archive, s.scriptBank, false) : -1;
        s.script = s.scriptBank && slots > 0 ? s.scriptBank->StreamArchive(archive, slots, -1, 0) : nullptr;
        if (s.script == nullptr) {
            DebugPrint("ERROR: SkyBanks: the sky script archive %s cannot be streamed; the sky stays as it was\n",
                       archive);
            s.region[set] = -1;
            s.loadStage = LOAD_IDLE;
            break;
        }
        s.loadStage = 4;
        break;
    }
    case 4: {
        // Loaded and failed both end the wait, so a failed stream reaches the release below
        // instead of blocking the load.
        if (s.script->GetState() != ARCHIVE_FAILED && !s.script->IsLoaded()) break;
        const bool read = s.script->IsLoaded() && ReadSetScript(set);
        // Released only after ReadSetScript, which parses the text in the archive's own memory.
        ReleaseArchive(&s.script);
        if (!read) {
            s.region[set] = -1;
            s.loadStage = LOAD_IDLE;
            break;
        }
        s.loadStage = 5;
        break;
    }
    case 5:
        // Needed for a set that began at stage 3, as it has not waited for its bank yet.
        if (!BankEmpty(set)) break;
        if (!Sky::StreamSet(set, s.banks[set])) {
            s.region[set] = -1;
            s.loadStage = LOAD_IDLE;
            break;
        }
        s.loadStage = 6;
        break;
    case 6: {
        Archive* archive = Sky::GetSet(set).archive;
        if (archive != nullptr && archive->GetState() == ARCHIVE_FAILED) {
            DebugPrint("ERROR: SkyBanks: the sky archive %s failed to load\n", Sky::GetSet(set).archiveName);
            EmptySet(set);
            s.region[set] = -1;
            s.loadStage = LOAD_IDLE;
            break;
        }
        // Binding is tried on each call until it succeeds; only then may the set be shown.
        if (Sky::BindSet(set)) s.loadStage = 7;
        break;
    }
    case 7:
        // The active set changes here, at the very end, so with two banks the old sky stays up
        // throughout the load.
        s.loaded[set] = 1;
        s.activeSet = set;
        Sky::SetCurrentSet(set);
        s.loadStage = LOAD_IDLE;
        break;
    default: break;
    }
}

// During a load the answer is that of the incoming set, not of the sky still on screen. Before the
// first load both flags are 0, so it is false.
bool IsActiveSkyLoaded() {
    const State& s = S();
    return s.loadStage == LOAD_IDLE ? s.loaded[s.activeSet] != 0 : s.loaded[s.loadingSet] != 0;
}

// Call it until it returns true, which it does at once when there is no second bank. The steps
// are: wait for any load to end, empty set 1, release its bank, and, if set 1 was on screen, wait
// for set 0 to get its sky.
bool DropArcBank2() {
    State& s = S();
    switch (s.dropStage) {
    case 0:
        if (s.banks[1] == nullptr) return true;
        // A running load may be filling set 1, so the drop does not begin under it.
        if (s.loadStage != LOAD_IDLE && s.loadStage != 0) return false;
        s.dropWasActive = s.activeSet == 1;
        s.dropStage = 1;
        return false;
    case 1:
        if (!BankEmpty(1)) EmptySet(1);
        s.dropStage = 2;
        return false;
    case 2:
        if (!BankEmpty(1)) return false;
        T_ARCBANK::Release(&s.banks[1]);
        s.region[1] = -1;
        s.loaded[1] = 0;
        if (s.dropWasActive) {
            s.activeSet = 0;
            // With the second bank gone, StartLoad can only use set 0. If set 0 already holds the
            // chosen region, no load starts and the next call finishes the drop.
            ChooseRegionSky();
            s.dropStage = 3;
            return false;
        }
        s.dropStage = 0;
        return true;
    default:
        // A failed load goes idle as well, so the drop ends either way.
        if (s.loadStage == LOAD_IDLE || s.loadStage == 0) {
            s.dropStage = 0;
            return true;
        }
        return false;
    }
}

int32_t GetLoadStage() { return S().loadStage; }
int32_t GetActiveSet() { return S().activeSet; }
int32_t GetLoadingSet() { return S().loadingSet; }
// -1 stands both for a set without a region and for a set number other than 0 or 1.
int32_t GetSetRegion(int32_t set) { return set == 0 || set == 1 ? S().region[set] : -1; }
bool IsSetLoaded(int32_t set) { return (set == 0 || set == 1) && S().loaded[set] != 0; }
T_ARCBANK* GetBank(int32_t set) { return set == 0 || set == 1 ? S().banks[set] : nullptr; }
// Stays true after the first choice, even if its load fails, until CreateArcBanks or Reset.
bool HasRegion() { return S().hasRegion; }

} // namespace SkyBanks
