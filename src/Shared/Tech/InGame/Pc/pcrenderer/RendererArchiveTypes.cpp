#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"

namespace {

// A picture that cannot be read leaves the entry without a sprite (logged); the rest of
// the archive loads.
bool CreateImageEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    entry->object = Sprite2D::Read(entry->record, entry->size, entry->name);
    if (!entry->object) {
        DebugPrint("ERROR: archive %s: image %d (\"%s\") has no sprite\n", archive->GetFileName(), index, entry->name);
    }
    return true;
}

void DestroyImageEntry(ArchivePC*, ArchiveEntry* entry) {
    delete static_cast<Sprite2D*>(entry->object);
    entry->object = nullptr;
}

// A damaged font record refuses the archive; a glyph page that is not a picture only
// leaves the font out.
bool CreateFontEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    Font* font = nullptr;
    if (!Font::Read(entry->record, entry->size, entry->name, &font)) {
        DebugPrint("ERROR: archive %s: font %d (\"%s\") is damaged; the archive is refused\n",
                   archive->GetFileName(), index, entry->name);
        return false;
    }
    if (!font) {
        DebugPrint("ERROR: archive %s: font %d (\"%s\") is left out\n", archive->GetFileName(), index, entry->name);
    }
    entry->object = font;
    return true;
}

void DestroyFontEntry(ArchivePC*, ArchiveEntry* entry) {
    delete static_cast<Font*>(entry->object);
    entry->object = nullptr;
}

}  // namespace

void RegisterRendererArchiveTypes() {
    ArchivePC::RegisterType(ARCHIVE_TYPE_IMAGE, {&CreateImageEntry, nullptr, &DestroyImageEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_FONT, {&CreateFontEntry, nullptr, &DestroyFontEntry});
}
