#pragma once
// The level's animation archives: an ANIMATION scope of the level script lists them
// ({ WAIT MAXARCS n ARC name ... }); the manager sizes one bank, "Animation Data", to
// hold exactly those archives and streams them into it (at once, or with WAIT only when
// asked). NOANIMATION and the world's tear-down let them go. The world's set-up also has
// it set up the pool of animation nodes that the scene's graphs are built from.
//
// All state is static. Main thread only.

#include <cstdint>

class Archive;
class ScriptReader;
class T_ARCBANK;

class AnimationManager {
public:
    // The animation nodes the game world's set-up asks for.
    static constexpr int32_t WORLD_SLOTS = 160;
    static constexpr int32_t NAME_LENGTH = 32;
    // The bank's slot unit when the parent's slots are small.
    static constexpr int32_t UNIT = 8192;
    static constexpr uint32_t MEMORY_KIND = 4;

    // Releases what an earlier set-up holds (the node pool with it), then, with a node
    // count of 1 or more, sets the node pool up. False (logged) when no pool of that
    // size could be made.
    static bool Init(int32_t nodeCount);
    // Reads an ANIMATION scope (from its "{") and starts the load. A scope read before
    // is released first (node pool kept).
    static void ReadScript(ScriptReader& reader);
    // Drops the archives (and the node pool when asked); true when the bank has gone (or
    // there was none), false while its archives are still leaving: the bank is then let
    // go to be deleted once they have gone.
    static bool Release(bool freeNodePools);
    // Streams the listed archives when a load is pending in stream mode.
    static void Load();
    // Stream now (after WAIT).
    static void RequestLoad();

    // Record index by name (case ignored); false and -1 when none.
    static bool FindArchive(const char* name, int32_t* index);
    static bool IsArchiveLoaded(int32_t index);
    // The named item of archive `index` (null when not loaded or missing).
    static void* GetArchiveItem(int32_t index, const char* name);
    // Adds a record after the listed ones (not streamed until the next load); the new
    // archive count.
    static int32_t AddArchive(const char* name);

    static void SetParentBank(T_ARCBANK* bank);
    static T_ARCBANK* GetBank();
    static int32_t GetArchiveCount();
    static const char* GetArchiveName(int32_t index);
    static Archive* GetArchive(int32_t index);
    static int32_t GetArchiveId();
    static bool IsInitialised();
    static bool IsWaiting();
    // Slots of `unit` bytes an archive of `fileSize` bytes takes (ceiling division; a
    // missing file, size below 1, takes none).
    static int32_t SlotsFor(int32_t fileSize, int32_t unit);
};
