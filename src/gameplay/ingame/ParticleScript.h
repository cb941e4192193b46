#pragma once
// The particle manager's script: the particle archive to load, the pooled definitions
// and the number of vehicle slots.
//
//   NUMDEFS n            n definitions (before any DEFINITION)
//   ARCNAME name         the particle archive ("PartArc.Arc" when none is named)
//   DEFINITION name { NUMINSTANCES n  LIFETIME s  REUSABLE n  PROBABILITY p
//                     INSTANCENAME node  MOVEABLE  COMEALIVEAFTER s
//                     RELEASESPEEDDIV d  RELEASETIMEMULT m }
//   MAXVEHICLES n        n vehicle slots
//
// Bad scripts are reported and read on: a second NUMDEFS reallocates (the definitions
// read so far go), a DEFINITION past NUMDEFS is passed over whole, an unknown word in
// a definition is an invalid command, and counts are kept within sane limits.

#include <cstddef>
#include <cstdint>
#include <vector>

class ScriptReader;

struct GSParticleDefinition {
    static constexpr int kNameBytes = 16;
    static constexpr int kInstanceBytes = 64;
    char name[kNameBytes] = {};
    char instanceName[kInstanceBytes] = {};
    int32_t instances = 0;
    float probability = 1.0f;
    int32_t reusable = 0;
    float lifetime = 0.0f;
    float comeAliveAfter = 0.0f;
    float releaseTimeMult = 1.0f;
    float releaseSpeedDiv = 1.0f;
};

class GSParticleScript {
public:
    static constexpr const char* kDefaultArchive = "PartArc.Arc";
    static constexpr int32_t kMaxDefinitions = 256;
    static constexpr int32_t kMaxInstances = 256;
    static constexpr int32_t kMaxVehicles = 64;

    // One top-level word (the reader stands on it); false when the word is not one of
    // the script's (the caller hands it on).
    bool ReadCommand(ScriptReader& reader, const char* word);
    // Every word of the reader's input.
    void ReadAll(ScriptReader& reader);
    void Reset();

    const char* GetArchiveName() const { return m_Archive[0] ? m_Archive : kDefaultArchive; }
    // The definitions read (at most NUMDEFS).
    int32_t GetDefinitionCount() const { return m_Read; }
    int32_t GetDeclaredCount() const { return static_cast<int32_t>(m_Definitions.size()); }
    const GSParticleDefinition& GetDefinition(int32_t i) const { return m_Definitions[static_cast<size_t>(i)]; }
    int32_t GetMaxVehicles() const { return m_MaxVehicles; }
    int32_t GetErrors() const { return m_Errors; }

private:
    void ReadDefinition(ScriptReader& reader);
    void ReadBlock(ScriptReader& reader, GSParticleDefinition* definition);

    char m_Archive[64] = {};
    std::vector<GSParticleDefinition> m_Definitions;
    int32_t m_Read = 0;
    int32_t m_MaxVehicles = 0;
    int32_t m_Errors = 0;
    bool m_NumDefsSeen = false;
};
