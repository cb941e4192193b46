// The level script's material commands: "MATERIAL" (a record of the land's material
// table), "MATERIAL-INTERACTION" (the samples of a pair or a row of materials, or of
// the default interaction) and "PHYSICS-MATERIAL" (the effects of a material of the
// rigid-body world). Samples are bound from the materials sample archive while it is
// loaded; before that their names are read and passed over.

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "sound/SampleArchive.h"
#include "world/MaterialSounds.h"
#include "world/PhysicsMaterials.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/rigidbody/Physics.h"

#include <cstring>

namespace GameLoadScript {

namespace {

// One word, the sample's name, bound when the materials' samples are there.
void ReadSample(ScriptReader& reader, Sound3d* sound) {
    // The name is read before the archive is asked for, so the word is used up in either case and
    // the caller's next token is a keyword. Without a loaded archive the sound is left as it was.
    char name[SCRIPT_TOKEN_SIZE];
    reader.ReadString(name, sizeof(name));
    if (SampleArchive* archive = MaterialSounds::GetLoaded()) sound->SetSample(archive, name, false);
}

// A particle descriptor: name (cut to 15 characters), count and size.
void ReadParticle(ScriptReader& reader, PhysicsParticle* particle) {
    char name[SCRIPT_TOKEN_SIZE];
    reader.ReadString(name, sizeof(name));
    // A false return means the name did not fit. The cut name is kept and reading goes on, because
    // the count and the size still follow in the script.
    if (!StrCopyCut(particle->name, sizeof(particle->name), name)) {
        DebugPrint("WARNING: MATERIAL: the particle name %s is longer than %d characters; it is cut\n", name,
                   static_cast<int>(sizeof(particle->name)) - 1);
    }
    particle->count = static_cast<uint32_t>(reader.ReadInt());
    particle->value = reader.ReadFloat();
}

// Reads exactly four integers and stores each as a byte, so the script has to give 0 to 255; 256
// would be stored as 0.
void ReadColour(ScriptReader& reader, uint8_t colour[4]) {
    for (int i = 0; i < 4; ++i) colour[i] = static_cast<uint8_t>(reader.ReadInt());
}

// The scope's words after "MATERIAL index {"; true for a word it knows.
bool ReadMaterialWord(ScriptReader& reader, LandMaterial& m) {
    // Testing a word does not move the reader, so the chain can try one word after another. The
    // matching branch then reads exactly its own operands, which leaves the reader where the
    // caller's NextToken finds the next keyword.
    auto is = [&](const char* word) { return reader.TokenIs(word); };
    if (is("NO_LINE_COLL")) {
        m.lineCollisions = 0;
    } else if (is("NO_MOVER_COLL")) {
        m.moverCollisions = 0;
    } else if (is("LIQUID")) {
        m.liquid = 1;
        // LIQUID also clears the line collisions. No word here sets them again, so the order of
        // LIQUID and NO_LINE_COLL in a scope does not matter.
        m.lineCollisions = 0;
    } else if (is("REFLECTIVE")) {
        m.reflective = 1;
    } else if (is("DAMGIVEN")) {
        m.damageGiven = reader.ReadFloat();
    } else if (is("SOFTNESS")) {
        m.softness = reader.ReadFloat();
    } else if (is("GAMMA")) {
        m.gamma = reader.ReadFloat();
    } else if (is("RESTITUTION")) {
        m.restitution = reader.ReadFloat();
    } else if (is("FRICTION")) {
        m.friction = reader.ReadFloat();
    } else if (is("ROUGHNESS")) {
        m.roughness = reader.ReadFloat();
    } else if (is("ROUGHNESS-FREQUENCY")) {
        m.roughnessFrequency = reader.ReadFloat();
    } else if (is("ROLLING-RESISTANCE")) {
        m.rollingResistance = reader.ReadFloat();
    } else if (is("ROLLING-SAMPLE-SCALE")) {
        m.rollingSampleScale = reader.ReadFloat();
    } else if (is("SPAWN-CHANCE") || is("SPAWN_CHANCE")) {
        // Both spellings are accepted. The script must give one number for each element of the
        // array, since the loop reads that many without looking at what they are.
        for (float& v : m.spawnChance) v = reader.ReadFloat();
    } else if (is("SKID-THRESHOLD")) {
        m.skidThreshold = static_cast<uint8_t>(reader.ReadInt());
    } else if (is("DUSTCOLOUR")) {
        ReadColour(reader, m.dustColour);
    } else if (is("LUMPCOLOUR")) {
        ReadColour(reader, m.lumpColour);
    } else if (is("SKID-SAMPLE")) {
        ReadSample(reader, &m.skidSample);
    } else if (is("ROLLING-SAMPLE")) {
        ReadSample(reader, &m.rollingSample);
    } else if (is("CONTACT-SAMPLE")) {
        ReadSample(reader, &m.contactSample);
    } else if (is("COLLISION-SAMPLE")) {
        ReadSample(reader, &m.collisionSample);
    } else if (is("NAME")) {
        char name[SCRIPT_TOKEN_SIZE];
        reader.ReadString(name, sizeof(name));
        if (!StrCopyCut(m.name, sizeof(m.name), name)) {
            // The index printed here is valid because CommandMaterial stores it in the record
            // before it reads the first word.
            DebugPrint("WARNING: MATERIAL %d: the name %s is longer than %d characters; it is cut\n", m.index, name,
                       LandMaterial::NAME_LENGTH - 1);
        }
    } else if (is("SIMPLE_TIREPARTICLE")) {
        ReadParticle(reader, &m.tyreParticle);
    } else if (is("SIMPLE_LUMPPARTICLE")) {
        ReadParticle(reader, &m.lumpParticle);
    } else if (is("SIMPLE_COLLPARTICLE")) {
        ReadParticle(reader, &m.collisionParticle);
    } else if (is("SIMPLE_BITPARTICLE")) {
        ReadParticle(reader, &m.bitParticle);
    } else if (is("SKIDMARKS")) {
        // One integer is read for each element of skidMarks and narrowed to a byte.
        for (uint8_t& v : m.skidMarks) v = static_cast<uint8_t>(reader.ReadInt());
    } else if (is("SKID-DATA")) {
        // The seven values are read in script order into locals first, because the record keeps
        // them in another order. Separate declarators are evaluated from left to right, so the
        // order of the reads is fixed.
        const float a = reader.ReadFloat(), b = reader.ReadFloat(), c = reader.ReadFloat(), d = reader.ReadFloat();
        const int i = reader.ReadInt(), j = reader.ReadInt(), k = reader.ReadInt();
        // The script's 1 2 3 4 5 6 7 is stored as 3 4 1 2 7 5 6: the second pair of floats, the
        // first pair, then the last integer ahead of the other two. The integers become floats, so
        // that the whole record is of one type.
        const float record[LandMaterial::SKID_DATA] = {c, d, a, b, static_cast<float>(k), static_cast<float>(i),
                                                       static_cast<float>(j)};
        // Copies all SKID_DATA floats at once, so the initialiser above and that constant have to
        // change together.
        memcpy(m.skidData, record, sizeof(record));
    } else if (is("SPECULAR")) {
        m.specular[0] = reader.ReadFloat();
        m.specular[1] = reader.ReadFloat();
    } else if (is("SIMPLEPARTICLEFX")) {
        m.simpleParticleEffect = reader.ReadInt();
    } else if (is("TIREPARTICLE") || is("TIREPARTICLE-EX") || is("COLLPARTICLE") || is("LUMPPARTICLE") ||
               is("BITPARTICLE")) {
        // These forms have no effect on the material. Their name and number are still read, or the
        // loop in CommandMaterial would take them for keywords and report them.
        reader.NextToken();
        reader.ReadInt();
    } else if (is("PARTICLE")) {
        // Also without effect: a name, four integers and a float are used up to reach the next
        // keyword.
        reader.NextToken();
        for (int i = 0; i < 4; ++i) reader.ReadInt();
        reader.ReadFloat();
    } else if (is("{")) {
        // Passed over.
    } else {
        // Nothing has been read past the unknown word, so operands that follow it come back to the
        // caller as words of their own.
        return false;
    }
    return true;
}

} // namespace

// Fills one record of the land's material table in place: look it up by index, reset it, then
// apply the scope's words one at a time through ReadMaterialWord.
void CommandMaterial(ScriptReader& reader) {
    const int32_t index = reader.ReadInt();
    LandMaterial* material = Land::GetMaterial(index);
    if (material == nullptr) {
        DebugPrint("WARNING: MATERIAL %d: the level has materials 0 to %d; it is refused\n", index,
                   Land::GetMaterialCount() - 1);
        // The refused material's scope is skipped as a whole, so that its words are not taken for
        // level commands.
        if (reader.ExpectToken("{")) reader.SkipScope(0);
        return;
    }
    // The defaults go in first, so a word missing from the scope leaves its default, and a second
    // MATERIAL for the same index starts afresh instead of adding to the first. The index is
    // written afterwards so that the reset cannot overwrite it.
    material->SetDefaults();
    material->index = index;
    if (!reader.ExpectToken("{")) return;
    // Ends at the closing brace or at the end of the script, whichever comes first. An unknown
    // word is reported and the loop goes on with the next token.
    for (reader.NextToken(); reader.HasToken() && !reader.TokenIs("}"); reader.NextToken()) {
        if (!ReadMaterialWord(reader, *material)) reader.Error("unrecognised");
    }
}

void CommandMaterialInteraction(ScriptReader& reader) {
    if (Land::GetMaterialCount() <= 0) {
        // No interaction table: the scope is read and ignored.
        if (reader.ExpectToken("{")) reader.SkipScope(0);
        return;
    }
    if (!reader.ExpectToken("{")) {
        DebugPrint("ERROR: Expected OPENSCOPE after MATERIAL-INTERACTION\n");
        return;
    }
    // The record is built on the heap and handed to the land only after the whole scope is read,
    // since the material numbers may come after the samples.
    MaterialInteraction* fresh = new MaterialInteraction;
    // Sample words write through this pointer: to the new record at first, to the land's default
    // interaction once DEFAULT is read.
    MaterialInteraction* record = fresh;
    bool createAll = false, isDefault = false;
    // -1 marks a number that the scope did not give.
    int32_t first = -1, second = -1;
    // Unlike MATERIAL, this scope passes over words it does not know without a report.
    for (reader.NextToken(); reader.HasToken() && !reader.TokenIs("}"); reader.NextToken()) {
        if (reader.TokenIs("CREATE-ALL")) {
            createAll = true;
        } else if (reader.TokenIs("DEFAULT")) {
            isDefault = true;
            // Later sample words change the default record directly, so DEFAULT belongs ahead of
            // them in the scope.
            record = Land::GetDefaultInteraction();
        } else if (reader.TokenIs("MAT1-ID")) {
            first = reader.ReadInt();
        } else if (reader.TokenIs("MAT2-ID")) {
            // Only a message: the number is still read to keep the reader in step, but storing a
            // row uses the first material alone.
            if (createAll) DebugPrint("Setting mat2 in a default material interaction\n");
            second = reader.ReadInt();
        } else if (reader.TokenIs("COLLISION-SAMPLE")) {
            ReadSample(reader, &record->collisionSample);
        } else if (reader.TokenIs("CONTACT-SAMPLE")) {
            ReadSample(reader, &record->contactSample);
        }
    }
    // The default interaction was changed in place, so there is nothing to store in the table.
    if (isDefault) {
        delete fresh;
        return;
    }
    // CREATE-ALL stores by the first material alone, otherwise the pair of both is used. After
    // success the record is left to the land; after a refusal it still belongs to this function.
    const bool stored = createAll ? Land::SetMaterialInteractionRow(first, fresh)
                                  : Land::SetMaterialInteraction(first, second, fresh);
    if (!stored) {
        DebugPrint("WARNING: MATERIAL-INTERACTION: materials %d and %d are not both in 0 to %d; it is refused\n",
                   first, createAll ? first : second, Land::GetMaterialCount() - 1);
        // The samples bound above are released before the record that holds them is deleted.
        fresh->ReleaseSounds();
        delete fresh;
    }
}

void CommandPhysicsMaterial(ScriptReader& reader) {
    const int32_t id = reader.ReadInt();
    // The range is tested before the world is asked, so an index outside the table never reaches
    // GetPhysicsMaterial.
    PhysicsMaterial* material =
        id >= 0 && id < physics_limits::MATERIALS ? g_PhysicsWorld.GetPhysicsMaterial(id) : nullptr;
    if (material == nullptr) {
        reader.Error("Physics material not found\n");
        // As in CommandMaterial, the scope of a missing material is skipped so that its words are
        // not run as commands.
        if (reader.ExpectToken("{")) reader.SkipScope(0);
        return;
    }
    if (!reader.ExpectToken("{")) {
        reader.Error("Missing open scope\n");
        return;
    }
    // There is no reset to defaults here: a field whose word is missing keeps the value it had.
    // Unknown words are passed over without a report.
    for (reader.NextToken(); reader.HasToken() && !reader.TokenIs("}"); reader.NextToken()) {
        if (reader.TokenIs("NAME")) {
            char name[SCRIPT_TOKEN_SIZE];
            reader.ReadString(name, sizeof(name));
            // A name that is too long is cut here without a warning.
            StrCopyCut(material->name, sizeof(material->name), name);
        } else if (reader.TokenIs("SIMPLE_COLLPARTICLE")) {
            ReadParticle(reader, &material->collisionParticle);
        } else if (reader.TokenIs("SIMPLE_BITPARTICLE")) {
            ReadParticle(reader, &material->bitParticle);
        } else if (reader.TokenIs("GROUND_COLL_SOUND")) {
            char sample[SCRIPT_TOKEN_SIZE];
            reader.ReadString(sample, sizeof(sample));
            SampleArchive* archive = MaterialSounds::GetLoaded();
            // -1 stands for no sound, both when no archive is loaded and when the archive has no
            // sample of that name. The warning below tells the two apart by the archive name it
            // prints.
            material->groundSoundIndex = archive ? archive->FindSampleIndex(sample, false) : -1;
            if (material->groundSoundIndex < 0) {
                // The message prints the material's current name, so it shows the script's name
                // only when NAME comes earlier in the scope.
                DebugPrint("[GameLoadScript::CommandPhysicsMaterial] WARNING: Sound '%s' for material '%s' not found "
                           "in archive '%s'\n",
                           sample, material->name, archive ? archive->GetName() : "(none)");
            }
        } else if (reader.TokenIs("MOVER_COLL_SOUND")) {
            // The sample name is read and dropped, so that it is not taken for a keyword.
            reader.NextToken();
        }
    }
}

} // namespace GameLoadScript
