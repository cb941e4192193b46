#pragma once
// Decoders of the two effect records archives hold: the particle-system record (entry
// type 55) and the glow list (entry type 25). Each turns the little-endian bytes into
// a native record, checking every count and value against the record before any
// object is made; a record that does not pass is refused with a reason.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t ARCHIVE_TYPE_GLOW_LIST = 25;
constexpr uint8_t ARCHIVE_TYPE_PARTICLE_SYSTEM = 55;

// Type 55: +0 vector, +0x10 colour rates red, green, blue, alpha per second, +0x20
// colour red, green, blue, alpha (0-255), +0x30 flags (bit 0 motion-blur copies, bit 1
// motion streak), +0x34 rotation speed, +0x38 width growth, +0x3C height growth, +0x40
// life, +0x44 start width, +0x48 start height, +0x4C a word, +0x50 the material's
// ordinal among the archive's materials (-1 none), +0x54 the system index (written
// when the system is made).
struct ParticleRecord {
    static constexpr size_t kSize = 88;
    float vector[3];
    float colourRates[4];  // red, green, blue, alpha
    float colour[4];       // red, green, blue, alpha
    uint32_t flags;
    float rotationSpeed;
    float widthGrowth;
    float heightGrowth;
    float life;
    float startWidth;
    float startHeight;
    uint32_t word;
    int32_t materialOrdinal;

    // The colour as an ARGB word (each channel truncated into 0-255).
    uint32_t PackedColour() const;
};

// False (with a reason) for a record shorter than 88 bytes or one whose life, sizes,
// growths or colour rates are not finite.
bool DecodeParticleRecord(const uint8_t* bytes, size_t size, ParticleRecord* out, const char** why);

struct GlowLightRecord {
    float position[3];
    float direction[3];
    float width;
    float height;
    uint32_t colour;  // D3DCOLOR: blue, green, red, alpha in memory
};

struct GlowGroupRecord {
    uint32_t materialWord;  // added to the list's second word: a material ordinal
    uint32_t secondWord;
    std::vector<GlowLightRecord> lights;
};

// Type 25: u32 id, u32 second word, u32 group count; per group u32 material word, u32
// second word, u32 light count and 36-byte lights (position, direction, width,
// height, colour).
struct GlowListRecord {
    int32_t id;
    uint32_t secondWord;
    std::vector<GlowGroupRecord> groups;
};

// False (with a reason) when a group or light count reaches past the record.
bool DecodeGlowList(const uint8_t* bytes, size_t size, GlowListRecord* out, const char** why);
