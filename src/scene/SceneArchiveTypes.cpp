#include "scene/SceneArchiveTypes.h"

#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "scene/IndexBuffer.h"
#include "scene/SceneArchiveNodes.h"
#include "scene/VertexBuffer.h"
#include "scene/keyframes/ArchiveAnimation.h"
#include "scene/materials/MaterialArchiveTypes.h"

#include <cstddef>
#include <cstring>

namespace {

// Makes the index buffer of a type-15 entry and copies the record's indices into it.
bool CreateIndexBufferEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    if (entry->size < 4 || entry->record == nullptr) {
        DebugPrint("ERROR: archive %s: index buffer %d (\"%s\") is shorter than its count\n", archive->GetFileName(),
                   index, entry->name);
        return false;
    }
    const uint8_t* r = entry->record;
    const uint32_t count = static_cast<uint32_t>(r[0]) | (static_cast<uint32_t>(r[1]) << 8) |
                           (static_cast<uint32_t>(r[2]) << 16) | (static_cast<uint32_t>(r[3]) << 24);
    if (count == 0 || count > (entry->size - 4) / 2) {
        DebugPrint("ERROR: archive %s: index buffer %d (\"%s\") has %u indices in a record of %u bytes\n",
                   archive->GetFileName(), index, entry->name, count, entry->size);
        return false;
    }
    // The managed pool, not the default one: the device refuses to reset while
    // default-pool resources live, and nothing gives archive buffers back around a
    // reset, so a loaded archive would block every reset. Managed buffers keep their
    // contents through a reset.
    // A buffer that cannot be made leaves the entry without an object; the rest of the
    // archive loads.
    IndexBuffer* buffer = IndexBuffer::Create(count, D3DPOOL_MANAGED, false);
    if (buffer == nullptr) {
        DebugPrint("ERROR: archive %s: index buffer %d (\"%s\") of %u indices could not be created\n",
                   archive->GetFileName(), index, entry->name, count);
        return true;
    }
    uint16_t* indices = buffer->Append(count);
    if (indices == nullptr) {
        DebugPrint("ERROR: archive %s: index buffer %d (\"%s\") could not be filled\n", archive->GetFileName(), index,
                   entry->name);
        buffer->Release();
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = r + 4 + 2 * static_cast<size_t>(i);
        indices[i] = static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    buffer->Unlock();
    entry->object = buffer;
    return true;
}

uint32_t Word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Makes the vertex buffer of a type-16 entry (managed pool, as index buffers) and
// copies the record's vertices into it.
bool CreateVertexBufferEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    if (entry->size < 12 || entry->record == nullptr) {
        DebugPrint("ERROR: archive %s: vertex buffer %d (\"%s\") is shorter than its header\n", archive->GetFileName(),
                   index, entry->name);
        return false;
    }
    const uint8_t* r = entry->record;
    const uint32_t count = Word(r);
    const uint32_t stride = Word(r + 4);
    const uint64_t bytes = static_cast<uint64_t>(count) * stride;
    if (count == 0 || stride == 0 || bytes > entry->size - 12) {
        DebugPrint("ERROR: archive %s: vertex buffer %d (\"%s\") has %u vertices of %u bytes in a record of %u bytes\n",
                   archive->GetFileName(), index, entry->name, count, stride, entry->size);
        return false;
    }
    // As for index buffers, a buffer that cannot be made leaves the entry without an
    // object; the rest of the archive loads.
    VertexBuffer* buffer = new VertexBuffer(count, stride, nullptr, D3DPOOL_MANAGED, false);
    void* vertices = buffer ? buffer->Lock(0, count, 0) : nullptr;
    if (vertices == nullptr) {
        DebugPrint("ERROR: archive %s: vertex buffer %d (\"%s\") of %u vertices could not be made\n",
                   archive->GetFileName(), index, entry->name, count);
        delete buffer;
        return true;
    }
    std::memcpy(vertices, r + 12, static_cast<size_t>(bytes));
    buffer->Unlock();
    entry->object = buffer;
    return true;
}

void DestroyVertexBufferEntry(ArchivePC*, ArchiveEntry* entry) {
    delete static_cast<VertexBuffer*>(entry->object);
    entry->object = nullptr;
}

void DestroyIndexBufferEntry(ArchivePC*, ArchiveEntry* entry) {
    if (entry->object) {
        static_cast<IndexBuffer*>(entry->object)->Release();
    }
    entry->object = nullptr;
}

} // namespace

void RegisterSceneArchiveTypes() {
    ArchivePC::RegisterType(ARCHIVE_TYPE_INDEX_BUFFER, {&CreateIndexBufferEntry, nullptr, &DestroyIndexBufferEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_VERTEX_BUFFER,
                            {&CreateVertexBufferEntry, nullptr, &DestroyVertexBufferEntry});
    RegisterSceneNodeTypes();
    RegisterArchiveAnimationTypes();
    RegisterMaterialArchiveTypes();
}
