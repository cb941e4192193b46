#pragma once
// The font manager: the fonts that screens take from font archives, and the debug font
// that stands in wherever a font is missing.
//
// Two font sets, each an archive of fonts with a table of 13 slots for the fonts handed
// out from it: the shared set (set id 3), loaded once and kept, and the current set,
// which a screen may swap for another. A font asked for by name comes from the shared
// set first, then from the current set; every font handed out takes a slot until it is
// given back (UnloadFont) or its set goes. Program-wide state, main thread only.

#include <cstdint>

class Archive;
class Font;
class T_ARCBANK;

namespace fontmgr {

constexpr int kSlotCount = 13;
constexpr int32_t kSharedSetId = 3;

// Clears both sets' slots; logs "fontmgr already initilized" when a shared archive is held.
void Init();
// Clears both sets' slots and the debug font and releases both archives.
void Reset();

void SetDebugFont(Font* font);
Font* DebugFont();
// Once the shared archive has loaded: its "DebugFont1" (when there) becomes the debug
// font in opaque white and takes shared slot 0; true. False while the archive is
// missing or loading.
bool GetDebugFont();

// Polled: true once the set is loaded. Set id 3 is the shared set, any other the
// current set (a switch releases the old archive and waits three calls first).
bool LoadFontset(const char* archiveName, int32_t setId);
bool UnloadFontset(int32_t setId);

// The named font from the shared set, else the current set; null (logged) when neither
// gives it. Every successful call takes a slot.
Font* GetFont(const char* name);
// Gives back the first slot that holds the font (shared set first).
void UnloadFont(Font* font);

// The bank font archives stream into; null streams them outside the banks.
void SetArchiveBank(T_ARCBANK* bank);
T_ARCBANK* GetArchiveBank();

// State for the owner's checks and the tests.
Archive* SharedArchive();
Archive* CurrentArchive();
int32_t CurrentSetId();
bool IsLoading();
int SharedSlotsInUse();
int CurrentSlotsInUse();
Font* SharedSlot(int index);
Font* CurrentSlot(int index);

} // namespace fontmgr
