#pragma once
// Records of the effect entries: particle systems (type 55) and glow lists (type 25).

#include <cstdint>
#include <string>
#include <vector>

namespace arcwriter {

struct ParticleSystemDesc {
    int32_t material = -1;  // ordinal among the archive's materials, -1 none
    uint32_t flags = 0;     // bit 0 motion-blur copies, bit 1 motion streak
    float life = 1.0f;
    float startWidth = 1.0f, startHeight = 1.0f;
    float widthGrowth = 0.0f, heightGrowth = 0.0f;
    float rotationSpeed = 0.0f;
    float colour[4] = {255.0f, 255.0f, 255.0f, 255.0f};  // red, green, blue, alpha
    float colourRates[4] = {0.0f, 0.0f, 0.0f, 0.0f};     // per second
    float vector[3] = {0.0f, 0.0f, 0.0f};
    uint32_t word = 0;
};

// The 88-byte type-55 record (the system index word at +0x54 is 0xFFFFFFFF).
std::vector<uint8_t> ParticleSystemRecord(const ParticleSystemDesc& desc);

struct GlowLightDesc {
    float position[3];
    float direction[3];
    float width, height;
    uint32_t colour;  // ARGB
};
struct GlowGroupDesc {
    uint32_t materialWord = 0xFFFFFFFFu;  // added to the list's base word
    uint32_t secondWord = 0;
    std::vector<GlowLightDesc> lights;
};

// The type-25 record: id, base word (added to each group's material word to give a
// material ordinal), the groups and their 36-byte lights.
std::vector<uint8_t> GlowListRecord(int32_t id, uint32_t baseWord, const std::vector<GlowGroupDesc>& groups);

// Manifest lines (the words after the kind), false with a reason on a bad line:
//   particles NAME MATERIAL FLAGS LIFE WIDTH HEIGHT WGROWTH HGROWTH ROTATION R G B A [RR RG RB RA]
//   glows NAME ID BASE        a glow list; its groups are the glowgroup lines after it
//   glowgroup MATERIAL WORD   a group of the last glow list (MATERIAL -1: none)
//   glowlight X Y Z DX DY DZ WIDTH HEIGHT 0xAARRGGBB   a light of the last group
bool ParseParticleLine(std::istream& words, std::string* name, ParticleSystemDesc* desc, std::string* why);
bool ParseGlowGroupLine(std::istream& words, GlowGroupDesc* group, std::string* why);
bool ParseGlowLightLine(std::istream& words, GlowLightDesc* light, std::string* why);

} // namespace arcwriter
