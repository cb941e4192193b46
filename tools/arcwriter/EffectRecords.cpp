/*
 * Turns manifest lines for particle systems and glow lists into descriptions, and descriptions
 * into record bytes. Each parser fills one description from the words after the line's kind and
 * gives a reason when it returns false. The record builders append 32-bit words in file order, so
 * the order of the calls is the layout. They check no values; the tests on life and colour are
 * made while parsing.
 */
#include "EffectRecords.h"

#include <cstdlib>
#include <cstring>
#include <istream>

namespace arcwriter {

namespace {

// Shifting the low byte out first gives little-endian bytes on any host: 0x11223344 becomes 44 33
// 22 11.
void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v = 0;
    memcpy(&v, &f, 4);
    PutWord(out, v);
}

bool Floats(std::istream& words, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        if (!(words >> out[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

// Offsets follow from the order of the calls alone: flags land at byte 48, the six floats at 52,
// the material at 80 and the closing word at 84.
std::vector<uint8_t> ParticleSystemRecord(const ParticleSystemDesc& s) {
    std::vector<uint8_t> r;
    for (float f : s.vector) {
        PutFloat(r, f);
    }
    PutWord(r, 0);
    for (float f : s.colourRates) {
        PutFloat(r, f);
    }
    for (float f : s.colour) {
        PutFloat(r, f);
    }
    PutWord(r, s.flags);
    for (float f : {s.rotationSpeed, s.widthGrowth, s.heightGrowth, s.life, s.startWidth, s.startHeight}) {
        PutFloat(r, f);
    }
    PutWord(r, s.word);
    PutWord(r, static_cast<uint32_t>(s.material));
    PutWord(r, 0xFFFFFFFFu);
    return r;
}

// Each count stands before the items it counts. One group with two lights takes 12 + 12 + 2 * 36 =
// 96 bytes.
std::vector<uint8_t> GlowListRecord(int32_t id, uint32_t baseWord, const std::vector<GlowGroupDesc>& groups) {
    std::vector<uint8_t> r;
    PutWord(r, static_cast<uint32_t>(id));
    PutWord(r, baseWord);
    PutWord(r, static_cast<uint32_t>(groups.size()));
    for (const GlowGroupDesc& g : groups) {
        PutWord(r, g.materialWord);
        PutWord(r, g.secondWord);
        PutWord(r, static_cast<uint32_t>(g.lights.size()));
        for (const GlowLightDesc& l : g.lights) {
            for (float f : l.position) {
                PutFloat(r, f);
            }
            for (float f : l.direction) {
                PutFloat(r, f);
            }
            PutFloat(r, l.width);
            PutFloat(r, l.height);
            PutWord(r, l.colour);
        }
    }
    return r;
}

bool ParseParticleLine(std::istream& words, std::string* name, ParticleSystemDesc* s, std::string* why) {
    if (!(words >> *name >> s->material >> s->flags >> s->life >> s->startWidth >> s->startHeight >>
          s->widthGrowth >> s->heightGrowth >> s->rotationSpeed) ||
        !Floats(words, s->colour, 4)) {
        *why = "expected NAME MATERIAL FLAGS LIFE WIDTH HEIGHT WGROWTH HGROWTH ROTATION R G B A [RR RG RB RA]";
        return false;
    }
    // The negated comparison refuses a NaN as well as 0 and negative numbers.
    if (!(s->life > 0.0f)) {
        *why = "a particle system's life must be above 0";
        return false;
    }
    // The line may end after alpha, which leaves the description's rates as they were; once a
    // first rate is read, three more must follow.
    float rates[4] = {0, 0, 0, 0};
    if (words >> rates[0]) {
        if (!Floats(words, rates + 1, 3)) {
            *why = "expected four colour rates";
            return false;
        }
        memcpy(s->colourRates, rates, sizeof rates);
    }
    return true;
}

bool ParseGlowGroupLine(std::istream& words, GlowGroupDesc* g, std::string* why) {
    long material = 0;
    if (!(words >> material >> g->secondWord)) {
        *why = "expected MATERIAL WORD";
        return false;
    }
    // The conversion wraps, so -1 is stored as 0xFFFFFFFF.
    g->materialWord = static_cast<uint32_t>(material);
    return true;
}

bool ParseGlowLightLine(std::istream& words, GlowLightDesc* l, std::string* why) {
    std::string colour;
    if (!Floats(words, l->position, 3) || !Floats(words, l->direction, 3) || !(words >> l->width >> l->height >> colour)) {
        *why = "expected X Y Z DX DY DZ WIDTH HEIGHT 0xAARRGGBB";
        return false;
    }
    char* end = nullptr;
    const unsigned long v = strtoul(colour.c_str(), &end, 16);
    // strtoul also takes digits without a prefix, or with a sign, so the "0x" is tested here. The
    // length test comes first because it guards the two index reads and refuses a bare "0x".
    if (colour.size() < 3 || colour[0] != '0' || (colour[1] != 'x' && colour[1] != 'X') || *end != '\0' ||
        v > 0xFFFFFFFFul) {
        *why = "colour \"" + colour + "\" is not a 32-bit hexadecimal number";
        return false;
    }
    l->colour = static_cast<uint32_t>(v);
    return true;
}

} // namespace arcwriter
