/*
 * Reads the particle manager's script word by word into an archive name, a vehicle limit and a
 * list of pooled definitions. NUMDEFS sizes the list, and each DEFINITION then fills the next free
 * entry in script order. A problem is reported through the reader and counted in m_Errors, and
 * reading goes on. Reset must run before the same object reads another script, since the counts
 * and the NUMDEFS flag otherwise carry over.
 */
#include "gameplay/ingame/ParticleScript.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Pulls a count into 0 to high, so NUMDEFS 300 gives 256 entries and -4 gives none.
int32_t Clamped(int value, int32_t high) { return std::clamp<int32_t>(value, 0, high); }

// A finite value, else the fallback.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

} // namespace

void GSParticleScript::Reset() {
    m_Archive[0] = '\0';
    m_Definitions.clear();
    m_Read = 0;
    m_MaxVehicles = 0;
    m_Errors = 0;
    m_NumDefsSeen = false;
}

void GSParticleScript::ReadAll(ScriptReader& reader) {
    for (reader.NextToken(); reader.HasToken(); reader.NextToken()) {
        // An unknown word costs one error and skips only itself; a value behind it is then tried
        // as a word and counted too.
        if (!ReadCommand(reader, reader.GetToken())) {
            reader.ErrorFormat("Unknown command %s in particle manager script", reader.GetToken());
            ++m_Errors;
        }
    }
}

bool GSParticleScript::ReadCommand(ScriptReader& reader, const char* word) {
    if (std::strcmp(word, "NUMDEFS") == 0) {
        const int n = reader.ReadInt();
        if (m_NumDefsSeen) {
            reader.Error("Num definitions specified more than once in particle manager script");
            ++m_Errors;
        }
        if (n < 0 || n > kMaxDefinitions) {
            reader.ErrorFormat("NUMDEFS %d is outside 0 to %d in particle manager script", n, kMaxDefinitions);
            ++m_Errors;
        }
        // Every entry starts over, so m_Read must return to 0 with them. After NUMDEFS 3, two
        // definitions and NUMDEFS 1, a leftover count of 2 would let GetDefinition(1) index past
        // the single entry.
        m_Definitions.assign(static_cast<size_t>(Clamped(n, kMaxDefinitions)), GSParticleDefinition{});
        m_Read = 0;
        m_NumDefsSeen = true;
        return true;
    }
    if (std::strcmp(word, "ARCNAME") == 0) {
        reader.ReadString(m_Archive, sizeof m_Archive);
        return true;
    }
    if (std::strcmp(word, "DEFINITION") == 0) {
        ReadDefinition(reader);
        return true;
    }
    if (std::strcmp(word, "MAXVEHICLES") == 0) {
        const int n = reader.ReadInt();
        if (n < 0 || n > kMaxVehicles) {
            reader.ErrorFormat("MAXVEHICLES %d is outside 0 to %d in particle manager script", n, kMaxVehicles);
            ++m_Errors;
        }
        m_MaxVehicles = Clamped(n, kMaxVehicles);
        return true;
    }
    return false;
}

void GSParticleScript::ReadDefinition(ScriptReader& reader) {
    char name[GSParticleDefinition::kNameBytes];
    reader.ReadString(name, sizeof name);
    GSParticleDefinition* definition = nullptr;
    if (m_Read < static_cast<int32_t>(m_Definitions.size())) {
        // The entry counts as read before its block is parsed, so a definition without its "{"
        // stays in the list with its name and default values.
        definition = &m_Definitions[static_cast<size_t>(m_Read++)];
        StrCopyCut(definition->name, sizeof definition->name, name);
        // The instance name starts as the definition's own; INSTANCENAME in the block replaces it.
        StrCopyCut(definition->instanceName, sizeof definition->instanceName, name);
    } else {
        // Past NUMDEFS (or before it): the block is read over and dropped.
        reader.ErrorFormat("DEFINITION %s is past NUMDEFS %d in particle manager script; it is ignored", name,
                           static_cast<int>(m_Definitions.size()));
        ++m_Errors;
    }
    ReadBlock(reader, definition);
}

void GSParticleScript::ReadBlock(ScriptReader& reader, GSParticleDefinition* d) {
    // Stands in when there is no entry to fill. The block must still be parsed up to its "}", or
    // ReadAll would take its words for top-level commands.
    GSParticleDefinition ignored;
    if (d == nullptr) d = &ignored;
    if (!reader.ExpectToken("{")) {
        reader.Error("Particle pool definition without its \"{\"");
        ++m_Errors;
        return;
    }
    for (reader.NextToken(); reader.HasToken() && !reader.TokenIs("}"); reader.NextToken()) {
        const char* w = reader.GetToken();
        if (std::strcmp(w, "NUMINSTANCES") == 0) {
            const int n = reader.ReadInt();
            if (n < 0 || n > kMaxInstances) {
                reader.ErrorFormat("NUMINSTANCES %d is outside 0 to %d", n, kMaxInstances);
                ++m_Errors;
            }
            d->instances = Clamped(n, kMaxInstances);
        } else if (std::strcmp(w, "LIFETIME") == 0) {
            // NaN or infinity falls back to the value the struct starts with, 0 here and 1 for the
            // probability and release factors, without counting an error.
            d->lifetime = Finite(reader.ReadFloat(), 0.0f);
        } else if (std::strcmp(w, "REUSABLE") == 0) {
            d->reusable = reader.ReadInt();
        } else if (std::strcmp(w, "PROBABILITY") == 0) {
            d->probability = Finite(reader.ReadFloat(), 1.0f);
        } else if (std::strcmp(w, "INSTANCENAME") == 0) {
            reader.ReadString(d->instanceName, sizeof d->instanceName);
        } else if (std::strcmp(w, "MOVEABLE") == 0) {
            // Accepted and ignored; it takes no value.
        } else if (std::strcmp(w, "COMEALIVEAFTER") == 0) {
            d->comeAliveAfter = Finite(reader.ReadFloat(), 0.0f);
        } else if (std::strcmp(w, "RELEASESPEEDDIV") == 0) {
            d->releaseSpeedDiv = Finite(reader.ReadFloat(), 1.0f);
        } else if (std::strcmp(w, "RELEASETIMEMULT") == 0) {
            d->releaseTimeMult = Finite(reader.ReadFloat(), 1.0f);
        } else {
            reader.Error("Invalid command in particle pool definition");
            ++m_Errors;
        }
    }
}
