#include "scene/materials/ArchiveArena.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kBlockSize = 256 * 1024;
// Blocks of the standard size that freed arenas leave for the next archive, up to
// 8 MiB: memory given back to the system and taken again costs a page fault a page.
constexpr size_t kSpareLimit = 32;

// The arenas in use, by owner; an archive's objects are made and destroyed on the main
// thread only.
std::vector<std::pair<const void*, ArchiveArena*>>& Arenas() {
    static auto* arenas = new std::vector<std::pair<const void*, ArchiveArena*>>;
    return *arenas;
}

// Never destroyed: archives may still unload while the program's statics go.
std::vector<void*>& SpareBlocks() {
    static auto* spare = new std::vector<void*>;
    return *spare;
}

}  // namespace

struct ArchiveArena::Block {
    Block* next;
    size_t size;  // usable bytes after the header
    size_t used;
    alignas(kAlign) unsigned char bytes[1];
};

ArchiveArena* ArchiveArena::For(const void* owner) {
    auto& arenas = Arenas();
    // The archive being created is almost always the last one asked for.
    for (size_t i = arenas.size(); i-- > 0;) {
        if (arenas[i].first == owner) return arenas[i].second;
    }
    ArchiveArena* arena = new (std::nothrow) ArchiveArena(owner);
    if (!arena) return nullptr;
    arenas.emplace_back(owner, arena);
    return arena;
}

void ArchiveArena::Release(const void* owner) {
    auto& arenas = Arenas();
    for (size_t i = arenas.size(); i-- > 0;) {
        if (arenas[i].first != owner) continue;
        ArchiveArena* arena = arenas[i].second;
        if (arena->m_Live > 0) --arena->m_Live;
        if (arena->m_Live == 0) {
            arenas.erase(arenas.begin() + std::ptrdiff_t(i));
            delete arena;
        }
        return;
    }
}

size_t ArchiveArena::Count() { return Arenas().size(); }

ArchiveArena::~ArchiveArena() {
    auto& spare = SpareBlocks();
    while (m_Blocks) {
        Block* next = m_Blocks->next;
        if (m_Blocks->size == kBlockSize && spare.size() < kSpareLimit) {
            spare.push_back(m_Blocks);
        } else {
            ::operator delete(m_Blocks);
        }
        m_Blocks = next;
    }
}

void* ArchiveArena::Allocate(size_t bytes) {
    const size_t need = (std::max<size_t>(bytes, 1) + kAlign - 1) & ~(kAlign - 1);
    if (need < bytes) return nullptr;
    if (!m_Blocks || m_Blocks->size - m_Blocks->used < need) {
        const size_t size = std::max(kBlockSize, need);
        if (size > SIZE_MAX - offsetof(Block, bytes)) return nullptr;
        auto& spare = SpareBlocks();
        void* memory = nullptr;
        if (size == kBlockSize && !spare.empty()) {
            memory = spare.back();
            spare.pop_back();
        } else {
            memory = ::operator new(offsetof(Block, bytes) + size, std::nothrow);
        }
        if (!memory) return nullptr;
        Block* block = static_cast<Block*>(memory);
        block->size = size;
        block->used = 0;
        // A large request gets a block of its own behind the current one, so the
        // current block's room stays in use.
        if (m_Blocks && size > kBlockSize) {
            block->next = m_Blocks->next;
            m_Blocks->next = block;
            block->used = need;
            return block->bytes;
        }
        block->next = m_Blocks;
        m_Blocks = block;
    }
    void* at = m_Blocks->bytes + m_Blocks->used;
    m_Blocks->used += need;
    return at;
}
