// The level-script runner: the archive slots, the polled RunScript, ParseAll and the
// state the commands leave. The commands themselves are in GameLoadScriptCommands.cpp.

#include "world/land/GameLoadScript.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "world/KeywordTable.h"
#include "world/land/Land.h"
#include "world/land/LandState.h"

#include <cstdio>
#include <cstring>

LandBlock* g_LoadingLandBlock = nullptr;

namespace GameLoadScript {

uint8_t g_LandBlockSoundArchives = 1;
int32_t g_DisabledCopies = -1;
int32_t g_VehicleApNumber = -1;
uint8_t g_IsPlayer = 0;

namespace {

struct Slot {
    ScriptCommandHook function = nullptr;
    intptr_t context = 0;
};

Slot g_Slots[ARCHIVE_SLOTS];
intptr_t g_SlotContext = 0;
// The slot whose script is under way. NO_SLOT is a valid value here, which is why "nothing" needs
// a number of its own.
int32_t g_PendingSlot = NOTHING_PENDING;
Archive* g_Streaming = nullptr;
// Set between the parse and the moment the released archive leaves the archive list.
bool g_Parsed = false;
char g_StreamedName[Archive::NAME_LENGTH] = {};
char g_Postfix[POSTFIX_LENGTH] = {};
PathLink g_PathLinks[MAX_PATH_LINKS];
int32_t g_PathLinkCount = 0;

// The text of a loaded script archive (its first file), parsed with the slot's function
// in front of ParseCommand for the duration.
void ParseArchive(Archive* archive, int32_t slot) {
    int32_t size = 0;
    const void* text = archive->GetFirstFile(&size);
    if (text == nullptr || size <= 0) {
        DebugPrint("ERROR: GameLoadScript::RunScript: %s holds no script text\n", archive->GetFileName());
        return;
    }
    World* world = Land::GetWorld();
    // The hook is swapped only around ParseAll, so a slot's function sees the words of its own
    // script alone.
    const ScriptCommandHook saved = world->commandHook;
    if (slot >= 0 && slot < ARCHIVE_SLOTS && g_Slots[slot].function) {
        world->commandHook = g_Slots[slot].function;
        g_SlotContext = g_Slots[slot].context;
    }
    ScriptReader reader;
    reader.OpenBuffer(text, size, archive->GetFileName());
    ParseAll(reader);
    world->commandHook = saved;
    g_SlotContext = 0;
    reader.CloseAll();
}

} // namespace

void ParseAll(ScriptReader& reader) {
    // A command may parse another script while this one runs, so the outer reader is put back at
    // the end.
    ScriptReader* previous = LoadScript::GetReader();
    LoadScript::SetReader(&reader);
    // An empty token is the end of the input.
    for (reader.NextToken(); reader.HasToken(); reader.NextToken()) {
        const char* word = reader.GetToken();
        // Fetched anew for each word, so a hook changed by a command takes effect from the next
        // word on.
        const ScriptCommandHook hook = Land::GetWorld()->commandHook;
        if (hook) {
            hook(reader, word);
        } else {
            ParseCommand(reader, word);
        }
    }
    LoadScript::SetReader(previous);
}

int32_t AddArchiveSlot(ScriptCommandHook function, intptr_t context) {
    for (int32_t i = 0; i < ARCHIVE_SLOTS; ++i) {
        // A null function marks a free slot, so a slot stored with one would be handed out again.
        if (g_Slots[i].function == nullptr) {
            g_Slots[i].function = function;
            g_Slots[i].context = context;
            return i;
        }
    }
    return NO_SLOT;
}

void RemoveArchiveSlot(int32_t slot) {
    if (slot < 0 || slot >= ARCHIVE_SLOTS) return;
    g_Slots[slot] = Slot{};
    // Another slot's run is left alone.
    if (g_PendingSlot != slot) return;
    if (g_Streaming) ReleaseArchive(&g_Streaming);
    g_Parsed = false;
    g_PendingSlot = NOTHING_PENDING;
}

intptr_t GetSlotContext() { return g_SlotContext; }

bool RunScript(const char* name, T_ARCBANK* bank, int32_t slot) {
    // One script runs at a time; callers with another slot get false and poll again.
    if (g_PendingSlot != NOTHING_PENDING && g_PendingSlot != slot) return false;
    if (g_Parsed) {
        // The archive has been released but is still listed, so the run is not over yet.
        if (IsArchiveListed(g_StreamedName)) return false;
        g_Parsed = false;
        g_PendingSlot = NOTHING_PENDING;
        // The slot serves one run; its owner must add it again for the next.
        if (slot >= 0 && slot < ARCHIVE_SLOTS) g_Slots[slot] = Slot{};
        return true;
    }
    if (g_Streaming) {
        // A failed load ends like a parsed script, with true on a later call, so a poller does not
        // wait forever.
        if (g_Streaming->GetState() == ARCHIVE_FAILED) {
            DebugPrint("ERROR: GameLoadScript::RunScript: the script archive %s did not load; its script is not run\n",
                       g_StreamedName);
        } else if (!g_Streaming->IsLoaded()) {
            return false;
        } else {
            ParseArchive(g_Streaming, slot);
        }
        // Set before the release, so the next call goes to the list check above and does not
        // stream the script again.
        g_Parsed = true;
        ReleaseArchive(&g_Streaming);
        return false;
    }
    snprintf(g_StreamedName, sizeof(g_StreamedName), "%s.arc", name ? name : "");
    g_Streaming = Land::StreamThrough(g_StreamedName, bank);
    // Nothing is pending yet, so the next call simply tries again.
    if (g_Streaming == nullptr) {
        DebugPrint("WARNING: GameLoadScript::RunScript: %s cannot be streamed yet\n", g_StreamedName);
        return false;
    }
    // From here the name argument is no longer read; later polls go by g_StreamedName.
    g_PendingSlot = slot;
    return false;
}

void Reset() {
    DebugPrint("GameLoadScript::Reset\n");
    // The contexts may stay: AddArchiveSlot overwrites them with the function.
    for (Slot& s : g_Slots) s.function = nullptr;
    g_PendingSlot = NOTHING_PENDING;
    // A script of the last level still streaming is let go: the next run must not
    // parse it as its own.
    if (g_Streaming) ReleaseArchive(&g_Streaming);
    g_Parsed = false;
}

const char* GetPhysicsPostfix() { return g_Postfix; }

void SetPhysicsPostfix(const char* postfix) {
    // A postfix that is too long is still used, cut to fit.
    if (!StrCopyCut(g_Postfix, sizeof(g_Postfix), postfix)) {
        DebugPrint("WARNING: LANDBLOCK-PHYSICS-NAME-POSTFIX: %s is longer than %d characters; it is cut\n", postfix,
                   POSTFIX_LENGTH - 1);
    }
}

int32_t GetPathLinkCount() { return g_PathLinkCount; }

const PathLink* GetPathLink(int32_t i) { return i >= 0 && i < g_PathLinkCount ? &g_PathLinks[i] : nullptr; }

// Only the count goes back to 0; the old entries are out of GetPathLink's reach and get
// overwritten.
void ClearPathLinks() { g_PathLinkCount = 0; }

// Appends a path link; a ninth is refused (logged).
bool AddPathLink(const PathLink& link) {
    if (g_PathLinkCount >= MAX_PATH_LINKS) {
        DebugPrint("WARNING: PATHLINK: the table holds %d links; the link of block %d, path %d is refused\n",
                   MAX_PATH_LINKS, link.block, link.path);
        return false;
    }
    g_PathLinks[g_PathLinkCount++] = link;
    return true;
}

} // namespace GameLoadScript
