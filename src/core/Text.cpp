#include "core/Text.h"

#include "core/Cfile.h"
#include "core/DebugPrint.h"
#include "core/Memory.h"

#include <cstdio>
#include <cstring>
#include <new>

int32_t g_CurrentLanguage = 0;

namespace text {
namespace {
constexpr int32_t kHeaderBytes = 16;          // up to the count
constexpr int32_t kMaxFileBytes = 64 << 20;   // far beyond any table; larger files are refused
constexpr uint8_t kWideMarker = '1';

const Language kLanguages[LANGUAGE_COUNT] = {
    {"ENGLISH", "_ENG"}, {"FRANCAIS", "_FRE"}, {"DEUTSCH", "_GER"}, {"ITALIANO", "_ITA"}, {"ESPA\xD1OL", "_SPA"},
};

// Module state.
TextSection* s_Loaded[SECTION_COUNT] = {};
TextSection* s_Loading[SECTION_COUNT] = {};
// The one file being read, and the section it belongs to (-1: none).
Cfile* s_File = nullptr;
int32_t s_FileSection = -1;
uint8_t* s_ReadBuffer = nullptr;
int32_t s_ReadSize = 0;
// Language change: step 0 idle, 1 advancing, 2 reloading the counter's section.
int32_t s_ChangeStep = 0;
int32_t s_ChangeCounter = 0;
ReloadHook s_ReloadHook = nullptr;

uint32_t TextU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool ValidSection(int32_t section) { return section >= 0 && section < SECTION_COUNT; }

// Drops the file being read and its buffer; the section object being loaded stays, so
// that the next poll of that section starts its load again.
void AbandonRead() {
    if (s_File != nullptr && s_File->IsOpen()) {
        s_File->Close(); // waits for a pending read
    }
    MemFree(s_ReadBuffer, MEM_KIND_TEXT);
    s_ReadBuffer = nullptr;
    s_ReadSize = 0;
    s_FileSection = -1;
}

// Puts a section in place (an empty one after a failed load), replacing the loaded one.
void Install(int32_t section, TextSection* loaded) {
    delete s_Loaded[section];
    s_Loaded[section] = loaded;
    if (s_Loading[section] == loaded) {
        s_Loading[section] = nullptr;
    }
}

// Ends the load of `section` as failed: the section is left empty.
int32_t FailLoad(int32_t section) {
    TextSection* empty = s_Loading[section];
    s_Loading[section] = nullptr;
    if (empty == nullptr) {
        empty = new TextSection;
    }
    Install(section, empty); // null when even that failed: the section is then not loaded
    return LOAD_FAILED;
}

// Polls the read of the open file; finishes its section's load when the read is done.
int32_t PollRead() {
    if (!s_File->IsReadDone()) {
        return LOAD_BUSY;
    }
    const int32_t section = s_FileSection;
    const int32_t got = s_File->GetAsyncBytesRead();
    char name[Cfile::NAME_LENGTH];
    snprintf(name, sizeof(name), "%s", s_File->GetName());
    s_File->Close();
    s_FileSection = -1;
    uint8_t* buffer = s_ReadBuffer;
    const int32_t size = s_ReadSize;
    s_ReadBuffer = nullptr;
    s_ReadSize = 0;
    DebugPrint("text::LoadSection(%d) loading from %s\n", section, name);
    if (got != size) {
        DebugPrint("ERROR: text table %s: %d of its %d bytes were read\n", name, got, size);
        MemFree(buffer, MEM_KIND_TEXT);
        return FailLoad(section);
    }
    TextSection* loaded = s_Loading[section];
    if (loaded == nullptr || !loaded->Decode(buffer, size, name)) {
        if (loaded == nullptr) {
            MemFree(buffer, MEM_KIND_TEXT);
        }
        return FailLoad(section);
    }
    Install(section, loaded);
    return LOAD_DONE;
}

// Opens the table of `section` in the current language and starts reading it.
int32_t StartRead(int32_t section) {
    if (s_File == nullptr) {
        s_File = new Cfile;
        if (s_File == nullptr) {
            DebugPrint("ERROR: text::LoadSection(%d): out of memory\n", section);
            return FailLoad(section);
        }
    }
    char name[32];
    snprintf(name, sizeof(name), "text%02d%02d.lda", static_cast<int>(GetLanguageCode()), static_cast<int>(section));
    DebugPrint("text::LoadSection(%d) opening %s\n", section, name);
    if (!s_File->Open(name, Cfile::MODE_READ)) {
        DebugPrint("WARNING: text::LoadSection(%d): %s did not open; the section stays empty\n", section, name);
        return FailLoad(section);
    }
    const int32_t size = s_File->GetSize();
    if (size < 0 || size > kMaxFileBytes) {
        DebugPrint("ERROR: text table %s: bad size %d\n", name, size);
        s_File->Close();
        return FailLoad(section);
    }
    int32_t granule = s_File->GetReadAlignment();
    if (granule < 1 || granule > (1 << 20)) {
        granule = 1;
    }
    const int32_t rounded = (size + granule - 1) / granule * granule;
    uint8_t* buffer = static_cast<uint8_t*>(MemAllocOfKind(MEM_KIND_TEXT, static_cast<size_t>(rounded > 0 ? rounded : 1)));
    if (buffer == nullptr) {
        DebugPrint("ERROR: text table %s: no memory for its %d bytes\n", name, size);
        s_File->Close();
        return FailLoad(section);
    }
    s_ReadBuffer = buffer;
    s_ReadSize = size;
    s_FileSection = section;
    if (!s_File->ReadAsync(buffer, size)) {
        DebugPrint("ERROR: text table %s: the read did not start\n", name);
        AbandonRead();
        return FailLoad(section);
    }
    return LOAD_BUSY;
}

bool AnySectionLoaded() {
    for (TextSection* s : s_Loaded) {
        if (s != nullptr) {
            return true;
        }
    }
    return false;
}

void FinishLanguageChange() {
    DebugPrint("Language set to %s\n", kLanguages[g_CurrentLanguage].name);
    s_ChangeStep = 0;
    s_ChangeCounter = 0;
    if (s_ReloadHook) {
        s_ReloadHook();
    }
}
} // namespace

// ---------------------------------------------------------------------------------

TextSection::TextSection()
    : m_Wide(0), m_Count(0), m_Buffer(nullptr), m_Offsets(nullptr), m_Chars(nullptr), m_Entries(nullptr) {}

TextSection::~TextSection() { Free(); }

void TextSection::Free() {
    // The entries point into the buffer and own no slots: both go whole.
    MemFree(m_Entries, MEM_KIND_TEXT);
    MemFree(m_Buffer, MEM_KIND_TEXT);
    m_Entries = nullptr;
    m_Buffer = nullptr;
    m_Offsets = nullptr;
    m_Chars = nullptr;
    m_Count = 0;
    m_Wide = 0;
}

bool TextSection::Decode(uint8_t* buffer, int32_t size, const char* fileName) {
    Free();
    auto damaged = [&](const char* why) {
        DebugPrint("ERROR: text table %s is damaged: %s\n", fileName ? fileName : "", why);
        MemFree(buffer, MEM_KIND_TEXT);
        return false;
    };
    if (buffer == nullptr || size < kHeaderBytes + 8) {
        return damaged("shorter than its header");
    }
    const bool wide = buffer[3] == kWideMarker;
    const uint32_t count = TextU32(buffer + kHeaderBytes);
    DebugPrint("nstrings %d\n", static_cast<int>(count));
    if (count > static_cast<uint32_t>(size - 24) / 4) {
        return damaged("its string count runs past the end");
    }
    const int32_t dataStart = 24 + 4 * static_cast<int32_t>(count);
    const int32_t dataSize = size - dataStart;
    const uint8_t* data = buffer + dataStart;
    // Every string must end inside the file: a string that starts at or before the
    // last terminator of the character data ends there at the latest.
    const int32_t unit = wide ? 2 : 1;
    int32_t lastEnd = -1;
    for (int32_t at = (dataSize / unit - 1) * unit; at >= 0; at -= unit) {
        if (data[at] == 0 && (!wide || data[at + 1] == 0)) {
            lastEnd = at;
            break;
        }
    }
    const uint8_t* offsets = buffer + 20;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = TextU32(offsets + 4 * i);
        if (static_cast<int64_t>(offset) > lastEnd) {
            return damaged(lastEnd < 0 ? "its strings are not terminated" : "a string runs past the end");
        }
        if (wide && (offset & 1u) != 0) {
            return damaged("a 16-bit string starts on an odd offset");
        }
    }
    lstring* entries = nullptr;
    if (count > 0) {
        entries = static_cast<lstring*>(MemAlloc(sizeof(lstring) * count, MEM_KIND_TEXT));
        if (entries == nullptr) {
            DebugPrint("ERROR: text table %s: no memory for %u entries\n", fileName ? fileName : "", count);
            MemFree(buffer, MEM_KIND_TEXT);
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* chars = data + TextU32(offsets + 4 * i);
            if (wide) {
                new (&entries[i]) lstring(reinterpret_cast<const char16_t*>(chars), true);
            } else {
                new (&entries[i]) lstring(reinterpret_cast<const char*>(chars), true);
            }
        }
    }
    m_Wide = wide ? 1 : 0;
    m_Count = static_cast<int32_t>(count);
    m_Buffer = buffer;
    m_Offsets = offsets;
    m_Chars = data;
    m_Entries = entries;
    return true;
}

// ---------------------------------------------------------------------------------

const Language* GetLanguage(int32_t index) {
    return index >= 0 && index < LANGUAGE_COUNT ? &kLanguages[index] : nullptr;
}

const char* GetLanguageSuffix() { return kLanguages[GetLanguageCode()].suffix; }

int32_t GetLanguageIndex(int32_t code) { return code >= 0 && code < LANGUAGE_COUNT ? code : -1; }

int32_t GetLanguageCode() {
    return g_CurrentLanguage >= 0 && g_CurrentLanguage < LANGUAGE_COUNT ? g_CurrentLanguage : 0;
}

int32_t LoadSection(int32_t section) {
    if (!ValidSection(section)) {
        DebugPrint("WARNING: text::LoadSection(%d): no such section\n", section);
        return LOAD_FAILED;
    }
    // The file being read belongs to the section that opened it: finish that one first.
    if (s_FileSection >= 0 && s_FileSection != section && PollRead() == LOAD_BUSY) {
        return LOAD_BUSY;
    }
    if (s_Loading[section] == nullptr) {
        s_Loading[section] = new TextSection;
        if (s_Loading[section] == nullptr) {
            DebugPrint("ERROR: text::LoadSection(%d): out of memory\n", section);
            return LOAD_FAILED;
        }
    }
    if (s_FileSection != section) {
        const int32_t started = StartRead(section);
        if (started != LOAD_BUSY) {
            return started;
        }
    }
    return PollRead();
}

int32_t UnloadSection(int32_t section) {
    if (!ValidSection(section)) {
        return 0;
    }
    if (s_Loaded[section] != nullptr) {
        DebugPrint(" text::Unload Section %d\n", section);
        delete s_Loaded[section];
        s_Loaded[section] = nullptr;
    }
    return 0;
}

int32_t UnloadAll() {
    AbandonRead();
    for (int32_t i = 0; i < SECTION_COUNT; ++i) {
        UnloadSection(i);
        delete s_Loading[i];
        s_Loading[i] = nullptr;
    }
    if (s_ChangeStep == 2) {
        s_ChangeStep = 1; // the section being reloaded is gone
    }
    delete s_File;
    s_File = nullptr;
    return 0;
}

bool IsSectionLoaded(int32_t section) { return ValidSection(section) && s_Loaded[section] != nullptr; }

const lstring& Undefined() {
    static const lstring undefined("undefined", false);
    return undefined;
}

const lstring& Get(uint32_t id) {
    const uint32_t section = id >> 24;
    if (section < static_cast<uint32_t>(SECTION_COUNT) && s_Loaded[section] != nullptr) {
        if (const lstring* entry = s_Loaded[section]->GetEntry(id & 0xFFFFFFu)) {
            return *entry;
        }
    }
    return Undefined();
}

const char* GetNarrow(uint32_t id) {
    const lstring& s = Get(id);
    return s.IsWide() ? nullptr : static_cast<const char*>(s.GetChars());
}

const char16_t* GetWide(uint32_t id) {
    const lstring& s = Get(id);
    return s.IsWide() ? static_cast<const char16_t*>(s.GetChars()) : nullptr;
}

int32_t SetLanguage(int32_t index) {
    if (s_ChangeStep == 0) {
        if (GetLanguage(index) == nullptr) {
            DebugPrint("WARNING: text::SetLanguage(%d): no such language\n", index);
            return LOAD_FAILED;
        }
        if (index == g_CurrentLanguage) {
            return 0;
        }
        // A table half read in the old language is read again in the new one.
        AbandonRead();
        g_CurrentLanguage = index;
        if (!AnySectionLoaded()) {
            // Nothing to reload: the language is in force at once.
            FinishLanguageChange();
            return 0;
        }
        s_ChangeCounter = -1;
        s_ChangeStep = 1;
    }
    if (s_ChangeStep == 1) {
        ++s_ChangeCounter;
        if (s_ChangeCounter >= SECTION_COUNT) {
            FinishLanguageChange();
            return 0;
        }
        if (s_Loaded[s_ChangeCounter] == nullptr) {
            return -1;
        }
        s_ChangeStep = 2;
    }
    // Step 2: a failed table counts as done, so that a change never polls for ever.
    if (LoadSection(s_ChangeCounter) != LOAD_BUSY) {
        s_ChangeStep = 1;
    }
    return -1;
}

bool IsLanguageChanging() { return s_ChangeStep != 0; }

void SetReloadHook(ReloadHook hook) { s_ReloadHook = hook; }

} // namespace text
