/*
 * Makes the material, mesh and shared-texture entries of an archive and then links them. The
 * create functions read a material or mesh into the archive's arena and hold one arena reference
 * for it, which the matching destroy function gives back. A map pass then sorts the entries into
 * lists by type and turns stored numbers into pointers. A damaged material or mesh fails its
 * create function, while a number that finds nothing only leaves a null pointer.
 */
#include "scene/materials/MaterialArchiveTypes.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "scene/ChunkCursor.h"
#include "scene/Material.h"
#include "scene/Mesh.h"
#include "scene/PCMaterial.h"
#include "scene/materials/ArchiveArena.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr uint8_t kTypeImage = 1;
constexpr uint8_t kTypeIndexBuffer = 15;
constexpr uint8_t kTypeVertexBuffer = 16;
constexpr uint8_t kTypeGlowList = 25;

// A material that cannot be read refuses the archive: its entry's bytes are damaged.
bool CreateMaterialEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    ChunkCursor cursor(entry->record, entry->size);
    ArchiveArena* arena = ArchiveArena::For(archive);
    // The reference is taken before the read so that the failure path has exactly one to give
    // back; on success it is held until DestroyMaterialEntry.
    if (arena) arena->Retain();
    PCMaterial* material = arena ? PCMaterial::Read(archive, &cursor, arena) : nullptr;
    if (!material) {
        if (arena) ArchiveArena::Release(archive);
        DebugPrint("ERROR: archive %s: material %d (\"%s\") is damaged; the archive is refused\n",
                   archive->GetFileName(), index, entry->name);
        return false;
    }
    // The material borrows the entry's name, so the name must outlive it.
    material->name = entry->name;
    entry->object = material;
    return true;
}

// An archive's materials live in its arena, with their elements.
void DestroyMaterialEntry(ArchivePC* archive, ArchiveEntry* entry) {
    // The destructor is called in place because the arena owns the memory, and it must run before
    // the release, which may be the last one.
    static_cast<PCMaterial*>(entry->object)->~PCMaterial();
    entry->object = nullptr;
    ArchiveArena::Release(archive);
}

// An archive's meshes live in its arena, with their groups and records.
bool CreateMeshEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    ChunkCursor cursor(entry->record, entry->size);
    ArchiveArena* arena = ArchiveArena::For(archive);
    Mesh* mesh = ArenaNew<Mesh>(arena);
    if (!mesh) {
        DebugPrint("ERROR: archive %s: no memory for mesh %d (\"%s\")\n", archive->GetFileName(), index, entry->name);
        return false;
    }
    // Taken only once the mesh exists, so the return above has nothing to release, while a failed
    // read must destroy the mesh and then release.
    arena->Retain();
    if (!mesh->Read(entry->name, &cursor, arena)) {
        DebugPrint("ERROR: archive %s: mesh %d (\"%s\") is damaged; the archive is refused\n", archive->GetFileName(),
                   index, entry->name);
        mesh->~Mesh();
        ArchiveArena::Release(archive);
        return false;
    }
    entry->object = mesh;
    return true;
}

void DestroyMeshEntry(ArchivePC* archive, ArchiveEntry* entry) {
    static_cast<Mesh*>(entry->object)->~Mesh();
    entry->object = nullptr;
    ArchiveArena::Release(archive);
}

// The image of the same identity in the shared-texture archive; it stays that
// archive's.
bool CreateSharedTextureEntry(ArchivePC* archive, int32_t, ArchiveEntry* entry) {
    Archive* shared = GetSharedTextureArchive();
    // Stops one short of the entry count, as the other walks here do: with 5 entries it looks at 0
    // to 3.
    for (int32_t i = 0; shared && i + 1 < shared->GetEntryCount(); ++i) {
        const ArchiveEntry* e = shared->GetEntry(i);
        if (e->type == kTypeImage && e->identity == entry->identity) {
            entry->object = e->object;
            return true;
        }
    }
    DebugPrint("WARNING: archive %s: shared texture %08x (\"%s\") is not in the shared-texture archive\n",
               archive->GetFileName(), entry->identity, entry->name);
    // A missing texture does not refuse the archive. The entry still takes its place among the
    // images, so those after it keep their numbers.
    return true;
}

void DestroySharedTextureEntry(ArchivePC*, ArchiveEntry* entry) { entry->object = nullptr; }

// The position in a list is the ordinal by which materials and meshes name an entry, so an entry
// without an object must still be pushed. raw and rawSizes are filled in step and share one index.
struct Ordinals {
    std::vector<Sprite2D*> images;
    std::vector<void*> materials, indexBuffers, vertexBuffers, glowLists;
    std::vector<const uint8_t*> raw;
    std::vector<uint32_t> rawSizes;
};

// Takes 64 bits so that a stored number plus a base cannot wrap: 0xFFFFFFFF + 2 gives 0x100000001,
// which is past the list and yields null, where 32 bits would give entry 1.
template <class T>
T* At(const std::vector<T*>& list, uint64_t n) {
    return n < list.size() ? list[size_t(n)] : nullptr;
}

// Each image is found at the stored number plus the material's image base. Those not found are
// bound as null, and one warning covers them all.
void Bind(const Ordinals& o, PCMaterial* material, const char* archiveName) {
    bool complete = true;
    const uint32_t base = material->ImageBase();
    MaterialRecord& r = *material->record;
    for (uint32_t s = 0; s < r.stageCount; ++s) {
        MaterialElement* e = r.elements[s];
        if (!e) continue;
        // A palette layer's frame count is the number of palettes in its image, so it is taken as
        // 0 here and the layer binds its one image below. Otherwise binding it a second time would
        // pass over that image.
        const uint32_t frames = e->GetKind() == MaterialElement::KIND_PALETTE ? 0 : e->GetFrameCount();
        for (uint32_t j = 0; j < frames; ++j) {
            const uint64_t k = uint64_t(uint32_t(e->GetFrameRef(int32_t(j)))) + base;
            Sprite2D* image = At(o.images, k);
            if (!image) complete = false;
            e->SetFrame(int32_t(j), image);
        }
        // Reached by kinds without frames and by flip-books with an empty list; -1 means no image
        // and does not count as missing.
        if (frames == 0 && e->GetImageRef() != -1) {
            Sprite2D* image = At(o.images, uint64_t(uint32_t(e->GetImageRef())) + base);
            if (!image) complete = false;
            e->SetImage(image);
        }
    }
    material->FinishBinding();
    material->SetImagesBound(complete);
    if (!complete) {
        DebugPrint("WARNING: archive %s: material \"%s\" names an image the archive lacks\n", archiveName,
                   material->name);
    }
}

// The light table's rows are read for every vertex of every group: light count entries
// of three floats from the group's first row on. A table too small for them, or one
// the archive lacks, is left out (logged): the mesh then draws without per-vertex lights.
void ResolveLightTable(const Ordinals& o, Mesh* mesh, const char* archiveName) {
    // Cleared first, so that each early return leaves the mesh without a table.
    mesh->morphTable = nullptr;
    if (mesh->lightTableRef == 0xFFFFFFFFu) return;
    const uint8_t* table = At(o.raw, mesh->lightTableRef);
    if (!table) {
        DebugPrint("WARNING: archive %s: mesh \"%s\": light table %u is empty or not in the archive; the "
                   "mesh draws without per-vertex lights\n",
                   archiveName, mesh->name, mesh->lightTableRef);
        return;
    }
    const uint64_t size = o.rawSizes[size_t(mesh->lightTableRef)];
    const uint64_t rowBytes = uint64_t(mesh->morphTargetCount) * 3 * sizeof(float);
    uint64_t rows = 0;
    for (uint32_t g = 0; g < mesh->groupCount; ++g) {
        const MeshPrimitiveGroup& group = mesh->groups[g];
        // The table must reach to the end of the furthest group. With 2 lights a row is 24 bytes,
        // and a group at row 100 with 50 vertices needs 150 rows or 3600 bytes; a table of 3599
        // holds only 149 and is refused.
        if (group.vertexCount > 0) rows = std::max(rows, uint64_t(group.morphRow) + group.vertexCount);
    }
    // rows x rowBytes <= size, without overflow.
    if (rowBytes > 0 && rows > size / rowBytes) {
        DebugPrint(
            "ERROR: archive %s: mesh \"%s\": light table %u holds %llu bytes where its groups need %llu rows "
            "of %llu; the mesh draws without per-vertex lights\n",
            archiveName, mesh->name, mesh->lightTableRef, static_cast<unsigned long long>(size),
            static_cast<unsigned long long>(rows), static_cast<unsigned long long>(rowBytes));
        return;
    }
    // The table is used in place in the entry's record, which must therefore outlive the mesh's
    // use of it.
    mesh->morphTable = reinterpret_cast<const float*>(table);
}

// The light table and glow list numbers are used as stored, while each group's three numbers have
// the mesh's base numbers added first. A glow list that is not found gives null without a message.
void Resolve(const Ordinals& o, Mesh* mesh, const char* archiveName) {
    ResolveLightTable(o, mesh, archiveName);
    if (mesh->companionRef != 0xFFFFFFFFu) {
        mesh->glowList = static_cast<GlowList*>(At(o.glowLists, mesh->companionRef));
    }
    for (uint32_t g = 0; g < mesh->groupCount; ++g) {
        MeshPrimitiveGroup& group = mesh->groups[g];
        group.material = static_cast<PCMaterial*>(At(o.materials, uint64_t(group.materialRef) + mesh->headerWords[0]));
        group.indexBuffer =
            static_cast<IndexBuffer*>(At(o.indexBuffers, uint64_t(group.indexBufferRef) + mesh->headerWords[1]));
        group.vertexBuffer =
            static_cast<VertexBuffer*>(At(o.vertexBuffers, uint64_t(group.vertexBufferRef) + mesh->headerWords[2]));
        if (!group.material || !group.indexBuffer || !group.vertexBuffer) {
            // A group written without buffers (-1) is quietly left undrawn.
            if (group.materialRef != 0xFFFFFFFFu && group.indexBufferRef != 0xFFFFFFFFu &&
                group.vertexBufferRef != 0xFFFFFFFFu) {
                DebugPrint("WARNING: mesh \"%s\": group %u lacks its material or a buffer and is not drawn\n",
                           mesh->name, g);
            }
            group.material = nullptr;  // the renderer passes over groups without a material
        }
    }
}

bool BindMaterialsAndMeshes(ArchivePC* archive) {
    if (archive->CountEntriesOfType(ARCHIVE_TYPE_MATERIAL) == 0 && archive->CountEntriesOfType(ARCHIVE_TYPE_MESH) == 0 &&
        archive->CountEntriesOfType(ARCHIVE_TYPE_MESH_ALT) == 0) {
        return true;
    }
    Ordinals o;
    const int32_t n = archive->GetEntryCount() - 1;
    // The lists must be complete before anything is bound, because a material or mesh may name an
    // entry that comes later in the archive.
    for (int32_t i = 0; i < n; ++i) {
        const ArchiveEntry* e = archive->GetEntry(i);
        switch (e->type) {
        case kTypeImage:
        // Images and shared textures are numbered together in archive order: an image, a shared
        // texture and another image are 0, 1 and 2.
        case ARCHIVE_TYPE_SHARED_TEXTURE: o.images.push_back(static_cast<Sprite2D*>(e->object)); break;
        case ARCHIVE_TYPE_MATERIAL: o.materials.push_back(e->object); break;
        case kTypeIndexBuffer: o.indexBuffers.push_back(e->object); break;
        case kTypeVertexBuffer: o.vertexBuffers.push_back(e->object); break;
        case kTypeGlowList: o.glowLists.push_back(e->object); break;
        case Archive::TYPE_RAW:
            o.raw.push_back(e->size ? e->record : nullptr);
            o.rawSizes.push_back(e->size);
            break;
        default: break;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        ArchiveEntry* e = archive->GetEntry(i);
        if (e->type == ARCHIVE_TYPE_MATERIAL && e->object) {
            Bind(o, static_cast<PCMaterial*>(e->object), archive->GetFileName());
        } else if ((e->type == ARCHIVE_TYPE_MESH || e->type == ARCHIVE_TYPE_MESH_ALT) && e->object) {
            Resolve(o, static_cast<Mesh*>(e->object), archive->GetFileName());
        }
    }
    return true;
}

}  // namespace

// Binds one material outside the map pass. The image list is gathered anew on each call and must
// take the same types in the same order as the map pass, or the numbers would find other images.
void BindMaterialImages(ArchivePC* archive, PCMaterial* material) {
    Ordinals o;
    for (int32_t i = 0; i + 1 < archive->GetEntryCount(); ++i) {
        const ArchiveEntry* e = archive->GetEntry(i);
        if (e->type == kTypeImage || e->type == ARCHIVE_TYPE_SHARED_TEXTURE) {
            o.images.push_back(static_cast<Sprite2D*>(e->object));
        }
    }
    Bind(o, material, archive->GetFileName());
}

// Both mesh types share one pair of functions, so their entries are made and destroyed alike.
void RegisterMaterialArchiveTypes() {
    ArchivePC::RegisterType(ARCHIVE_TYPE_MATERIAL, {&CreateMaterialEntry, nullptr, &DestroyMaterialEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_MESH, {&CreateMeshEntry, nullptr, &DestroyMeshEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_MESH_ALT, {&CreateMeshEntry, nullptr, &DestroyMeshEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_SHARED_TEXTURE,
                            {&CreateSharedTextureEntry, nullptr, &DestroySharedTextureEntry});
    ArchivePC::RegisterMapPass(&BindMaterialsAndMeshes);
}
