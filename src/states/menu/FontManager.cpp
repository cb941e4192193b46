/*
 * Hands out fonts by name from two streamed archives and records each one in a slot table of its
 * set. LoadFontset is polled: the shared set is streamed once and then only checked, while the
 * current set goes through release, settling calls, streaming and loading. GetFont looks in the
 * shared archive first and in the current one after that, and the first font found serves as debug
 * font if there is none yet. All of it works on one static state, so a set swapped by one screen
 * is swapped for all.
 */
#include "states/menu/FontManager.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"

namespace fontmgr {
namespace {

constexpr const char* kNoFontMessage =
    "Font not found in the shared fontset and there is no current fontset loaded or loading...!\n";
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// Calls of delay after a current set is released before the next one streams, so that
// the old set's memory has been given back.
constexpr int8_t kSettleCalls = 3;

struct State {
    Font* current[kSlotCount] = {};
    Font* shared[kSlotCount] = {};
    Font* debugFont = nullptr;
    bool loading = false;
    int32_t currentSetId = 0;
    T_ARCBANK* bank = nullptr;
    Archive* sharedArchive = nullptr;
    Archive* currentArchive = nullptr;
    // -1 while no swap is waiting; from 0 up it counts the calls since the current set was
    // released.
    int8_t settle = -1;
};

State& S() {
    static State s;
    return s;
}

void ClearSlots(Font** slots) {
    for (int i = 0; i < kSlotCount; ++i) {
        slots[i] = nullptr;
    }
}

int CountUsed(Font* const* slots) {
    int n = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        n += slots[i] != nullptr ? 1 : 0;
    }
    return n;
}

// A null archive, or one that is not an ArchivePC, gives null through the dynamic_cast.
Font* FindInArchive(Archive* archive, const char* name) {
    ArchivePC* pc = dynamic_cast<ArchivePC*>(archive);
    return pc ? static_cast<Font*>(pc->GetFont(name)) : nullptr;
}

// A found font becomes the debug font while there is none, in opaque white.
void AdoptAsDebugFont(Font* font) {
    if (S().debugFont == nullptr && font != nullptr) {
        S().debugFont = font;
        font->SetColour(kOpaqueWhite);
    }
}

// Streams a font-set archive through the bank (exact slot count) or outside the banks,
// and marks its bank run as a font set's. Null when the stream is refused.
Archive* StreamSet(const char* name) {
    Archive* archive = nullptr;
    if (S().bank != nullptr) {
        const int32_t slots = T_ARCBANK::SlotsForArchive(name, S().bank, true);
        if (slots < 1) {
            DebugPrint("ERROR: fontmgr: font set %s cannot be found\n", name ? name : "");
            return nullptr;
        }
        archive = S().bank->StreamArchive(name, slots, -1, 0);
    } else {
        archive = StreamArchive(name, -1);
    }
    if (archive != nullptr && archive->GetBankSlot() != nullptr) {
        archive->GetBankSlot()->spare = 1;
    }
    return archive;
}

} // namespace

// Only the slots are cleared: the archives, the debug font and a load under way stay, unlike in
// Reset.
void Init() {
    ClearSlots(S().current);
    ClearSlots(S().shared);
    if (S().sharedArchive != nullptr) {
        DebugPrint("fontmgr already initilized\n");
    }
}

// The bank given to SetArchiveBank is kept, so later sets still stream into it.
void Reset() {
    ClearSlots(S().current);
    ClearSlots(S().shared);
    S().debugFont = nullptr;
    if (S().sharedArchive != nullptr) {
        ReleaseArchive(&S().sharedArchive);
    }
    if (S().currentArchive != nullptr) {
        ReleaseArchive(&S().currentArchive);
    }
    S().loading = false;
    S().currentSetId = 0;
    S().settle = -1;
}

void SetDebugFont(Font* font) { S().debugFont = font; }

Font* DebugFont() { return S().debugFont; }

bool GetDebugFont() {
    if (S().sharedArchive == nullptr || !S().sharedArchive->IsLoaded()) {
        return false;
    }
    // The result tells that the shared set is loaded, not that this font was found; without it the
    // debug font and slot 0 stay as they were.
    Font* font = FindInArchive(S().sharedArchive, "DebugFont1");
    if (font != nullptr) {
        S().debugFont = font;
        font->SetColour(kOpaqueWhite);
        S().shared[0] = font;
    }
    return true;
}

bool LoadFontset(const char* name, int32_t setId) {
    State& s = S();
    if (setId == kSharedSetId) {
        // The call that starts the stream returns false in any case. A refused stream leaves the
        // pointer null, so the next call tries again.
        if (s.sharedArchive == nullptr) {
            s.sharedArchive = StreamSet(name);
            return false;
        }
        return s.sharedArchive->IsLoaded();
    }
    if (s.loading) {
        // The name is not looked at while a load runs: the set already streaming is finished and
        // takes the setId of the call that finds it loaded.
        if (s.currentArchive != nullptr && s.currentArchive->IsLoaded()) {
            s.currentSetId = setId;
            s.loading = false;
            return true;
        }
        return false;
    }
    // A call after the one that returned true arrives here and releases the set, even for the same
    // id, so a caller must stop polling at true.
    if (s.currentArchive != nullptr && s.settle < 0) {
        ClearSlots(s.current);
        ReleaseArchive(&s.currentArchive);
        s.settle = 0;
        s.currentSetId = 0;
        return false;
    }
    if (s.settle >= 0) {
        // The releasing call set 0; the next three calls reach 1, 2 and 3 and return, and the one
        // after them reaches 4 and streams. With no earlier set to release, settle is -1 and
        // streaming starts at once.
        ++s.settle;
        if (s.settle <= kSettleCalls) {
            return false;
        }
    }
    s.currentArchive = StreamSet(name);
    if (s.currentArchive == nullptr) {
        return false; // tried again on the next call
    }
    s.loading = true;
    s.settle = -1;
    return false;
}

bool UnloadFontset(int32_t setId) {
    State& s = S();
    if (setId == s.currentSetId) {
        if (s.currentArchive != nullptr) {
            ReleaseArchive(&s.currentArchive);
        }
        s.currentSetId = 0;
        ClearSlots(setId == kSharedSetId ? s.shared : s.current);
        return true;
    }
    // LoadFontset never stores the shared id in currentSetId, so id 3 is handled here. An id that
    // matches neither set changes nothing and still returns true.
    if (setId == kSharedSetId && s.sharedArchive != nullptr) {
        ReleaseArchive(&s.sharedArchive);
    }
    return true;
}

Font* GetFont(const char* name) {
    State& s = S();
    if (s.sharedArchive != nullptr && s.sharedArchive->IsLoaded()) {
        // Slot 0 is left to GetDebugFont, which leaves 12. The name is looked up once, for the
        // first empty slot; with all 12 taken the shared set is passed over and the search goes on
        // in the current set.
        for (int i = 1; i < kSlotCount; ++i) {
            if (s.shared[i] == nullptr) {
                Font* font = FindInArchive(s.sharedArchive, name);
                // A miss stores null, so the slot stays free.
                s.shared[i] = font;
                AdoptAsDebugFont(font);
                if (font != nullptr) {
                    return font;
                }
                break;
            }
        }
    }
    if (s.currentArchive == nullptr) {
        DebugPrint("%s", kNoFontMessage);
        return nullptr;
    }
    if (!s.currentArchive->IsLoaded()) {
        DebugPrint("Font may be in the current fontset but it has not finished loading yet...!\n");
        DebugPrint("%s", kNoFontMessage);
        return nullptr;
    }
    int free = -1;
    for (int i = 0; i < kSlotCount && free < 0; ++i) {
        free = s.current[i] == nullptr ? i : -1;
    }
    if (free < 0) {
        DebugPrint("%s", kNoFontMessage);
        return nullptr;
    }
    Font* font = FindInArchive(s.currentArchive, name);
    // Fonts already handed out are not searched for: asking twice for one name fills two slots,
    // which take two UnloadFont calls to free.
    s.current[free] = font;
    AdoptAsDebugFont(font);
    if (font == nullptr) {
        DebugPrint("%s", kNoFontMessage);
    }
    return font;
}

void UnloadFont(Font* font) {
    for (Font** slots : {S().shared, S().current}) {
        for (int i = 0; i < kSlotCount; ++i) {
            // A null font matches the first empty slot, so it returns here without the message
            // below.
            if (slots[i] == font) {
                slots[i] = nullptr;
                return;
            }
        }
    }
    DebugPrint("Error in fontmgr: Font not in list already unloaded?\n");
}

void SetArchiveBank(T_ARCBANK* bank) { S().bank = bank; }
T_ARCBANK* GetArchiveBank() { return S().bank; }
Archive* SharedArchive() { return S().sharedArchive; }
Archive* CurrentArchive() { return S().currentArchive; }
int32_t CurrentSetId() { return S().currentSetId; }
bool IsLoading() { return S().loading; }
int SharedSlotsInUse() { return CountUsed(S().shared); }
int CurrentSlotsInUse() { return CountUsed(S().current); }
Font* SharedSlot(int index) { return (index >= 0 && index < kSlotCount) ? S().shared[index] : nullptr; }
Font* CurrentSlot(int index) { return (index >= 0 && index < kSlotCount) ? S().current[index] : nullptr; }

} // namespace fontmgr
