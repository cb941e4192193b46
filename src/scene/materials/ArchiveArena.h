#pragma once
// Memory for the meshes and materials of one archive. An archive creates thousands of
// them at once and destroys them all when it unloads, so they are taken in runs from a
// few large blocks instead of one heap block each, and the blocks are given back
// together once the archive's last such object is gone.
//
// Each object made in an arena retains it once (Retain) and releases it once when it
// is destroyed (Release); the arena frees its blocks after the last release. Objects
// are constructed in place and destroyed by calling their destructor, never deleted.

#include <cstddef>
#include <new>

class ArchiveArena {
public:
    // The arena of `owner` (an archive), made on first use; null when no memory is left.
    static ArchiveArena* For(const void* owner);
    // One more live object in the arena of `owner`.
    void Retain() { ++m_Live; }
    // One live object fewer; after the last, the arena of `owner` is freed.
    static void Release(const void* owner);
    // `bytes` of memory aligned to 16, valid until the arena is freed; null when no
    // memory is left.
    void* Allocate(size_t bytes);
    // The number of arenas in use (for tests).
    static size_t Count();

    ArchiveArena(const ArchiveArena&) = delete;
    ArchiveArena& operator=(const ArchiveArena&) = delete;

private:
    struct Block;
    explicit ArchiveArena(const void* owner) : m_Owner(owner) {}
    ~ArchiveArena();

    const void* m_Owner;
    Block* m_Blocks = nullptr;  // the newest first
    size_t m_Live = 0;
};

// Constructs a T in the arena (null when no memory is left).
template <class T, class... Args> T* ArenaNew(ArchiveArena* arena, Args&&... args) {
    void* at = arena ? arena->Allocate(sizeof(T)) : nullptr;
    return at ? new (at) T(static_cast<Args&&>(args)...) : nullptr;
}
