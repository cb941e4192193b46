/*
 * Teaches the archive loader to turn image, font, particle system and glow list records into live
 * objects. Each type is registered with a set of callbacks: one builds the object and stores it in
 * the entry, an optional second links it to the archive's materials, and the last deletes it. The
 * linking step reads what the building step stored, so it has to come later, once the materials
 * can be looked up. A callback that returns false refuses the whole archive, while a null object
 * with a true result only leaves that entry empty.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/EffectRecords.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GlowList.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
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

// The entry owns its sprite. Deleting null does nothing, so an entry whose picture could not be
// read needs no check, and clearing the pointer makes a second call harmless.
void DestroyImageEntry(ArchivePC*, ArchiveEntry* entry) {
    delete static_cast<Sprite2D*>(entry->object);
    entry->object = nullptr;
}

// A damaged font record refuses the archive; a glyph page that is not a picture only
// leaves the font out.
bool CreateFontEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    // Font::Read reports two things: false means the record is damaged, while true with a font
    // still null means that only this font is missing.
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

// A material ordinal of an effect record: -1 (all bits set) is none; others must name
// one of the archive's materials. False when it names none.
bool MaterialByOrdinal(ArchivePC* archive, uint32_t ordinal, PCMaterial** out) {
    *out = nullptr;
    // Tested before the range check, which would reject this value; the caller gets true and a
    // null material.
    if (ordinal == 0xFFFFFFFFu) return true;
    // With 5 materials the ordinals 0 to 4 are accepted and 5 is refused. The comparison is
    // unsigned, so other negative numbers count as very large and fail too.
    if (ordinal >= uint32_t(archive->GetMaterialCount())) return false;
    *out = static_cast<PCMaterial*>(archive->GetMaterialByIndex(int32_t(ordinal)));
    return true;
}


bool CreateParticleEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    ParticleRecord record{};
    const char* why = "";
    if (!DecodeParticleRecord(entry->record, entry->size, &record, &why)) {
        DebugPrint("ERROR: archive %s: particle system %d (\"%s\") is damaged (%s); the archive is refused\n",
                   archive->GetFileName(), index, entry->name, why);
        return false;
    }
    // The -1 says that no running system exists yet; MapParticleEntry replaces it and
    // DestroyParticleEntry checks for it.
    entry->object = new ArchiveParticleSystem{record, -1};
    return true;
}

bool MapParticleEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    auto* p = static_cast<ArchiveParticleSystem*>(entry->object);
    if (!p) return true;
    PCMaterial* material = nullptr;
    if (!MaterialByOrdinal(archive, uint32_t(p->record.materialOrdinal), &material)) {
        DebugPrint("ERROR: archive %s: particle system %d (\"%s\") names material %d of %d; the archive is refused\n",
                   archive->GetFileName(), index, entry->name, int(p->record.materialOrdinal),
                   int(archive->GetMaterialCount()));
        return false;
    }
    const ParticleRecord& r = p->record;
    // The system is created here and not in CreateParticleEntry because it needs the material
    // pointer, which is known only after the ordinal has been resolved.
    p->system = spCreateParticleSystem(material, r.vector, r.colourRates, r.rotationSpeed, r.widthGrowth,
                                       r.heightGrowth, r.life, r.flags, r.startWidth, r.startHeight, r.PackedColour(),
                                       r.word);
    // Running out of free systems is only a warning: the entry keeps its record with a negative
    // number, and the archive still loads.
    if (p->system < 0) {
        DebugPrint("WARNING: archive %s: no free particle system for \"%s\"\n", archive->GetFileName(), entry->name);
    }
    return true;
}

void DestroyParticleEntry(ArchivePC*, ArchiveEntry* entry) {
    auto* p = static_cast<ArchiveParticleSystem*>(entry->object);
    // The running system is stopped before its number is lost with the object; a negative number
    // means there is nothing to stop.
    if (p && p->system >= 0) spKillParticleSystem(p->system);
    delete p;
    entry->object = nullptr;
}

bool CreateGlowEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    GlowListRecord record{};
    const char* why = "";
    if (!DecodeGlowList(entry->record, entry->size, &record, &why)) {
        DebugPrint("ERROR: archive %s: glow list %d (\"%s\") is damaged (%s); the archive is refused\n",
                   archive->GetFileName(), index, entry->name, why);
        return false;
    }
    // The decoded record is only a local value; the list built from it belongs to the entry until
    // DestroyGlowEntry deletes it.
    entry->object = GlowList::FromRecord(record);
    return true;
}

// Each group's material: the ordinal of its first word plus the list's second word.
bool MapGlowEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    auto* list = static_cast<GlowList*>(entry->object);
    // The test of list in the loop condition lets an entry without an object pass as mapped.
    for (uint32_t g = 0; list && g < list->groupCount; ++g) {
        GlowGroup& group = list->groups[g];
        // A group word of 2 and a second word of 3 name material 5. The check for no material
        // applies to the sum, not to the group's word alone.
        const uint32_t ordinal = group.materialWord + list->secondWord;
        if (!MaterialByOrdinal(archive, ordinal, &group.material)) {
            DebugPrint("ERROR: archive %s: glow list %d (\"%s\") group %u names material %u; the archive is refused\n",
                       archive->GetFileName(), index, entry->name, unsigned(g), unsigned(ordinal));
            return false;
        }
    }
    return true;
}

void DestroyGlowEntry(ArchivePC*, ArchiveEntry* entry) {
    delete static_cast<GlowList*>(entry->object);
    entry->object = nullptr;
}

}  // namespace

// Kept apart from the function below so that the effect types can be registered without images and
// fonts.
void RegisterEffectArchiveTypes() {
    ArchivePC::RegisterType(ARCHIVE_TYPE_GLOW_LIST, {&CreateGlowEntry, &MapGlowEntry, &DestroyGlowEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_PARTICLE_SYSTEM, {&CreateParticleEntry, &MapParticleEntry, &DestroyParticleEntry});
}

void RegisterRendererArchiveTypes() {
    RegisterEffectArchiveTypes();
    // Images and fonts refer to no materials of the archive, so they have no linking callback.
    ArchivePC::RegisterType(ARCHIVE_TYPE_IMAGE, {&CreateImageEntry, nullptr, &DestroyImageEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_FONT, {&CreateFontEntry, nullptr, &DestroyFontEntry});
}
