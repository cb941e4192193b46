/*
 * Turns raw little-endian bytes into native effect records, reading each field at a fixed offset
 * and copying the result out only once the checks have passed. Both decoders build a local record
 * first, so a refused input leaves the caller's output untouched and sets a reason if the caller
 * asked for one. The small readers at the top do the byte work for both.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/EffectRecords.h"

#include <cmath>
#include <cstring>

namespace {

// Assembles the word from single bytes, so neither the alignment of p nor the host's byte order
// matters: 78 56 34 12 gives 0x12345678.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Copies the bit pattern with memcpy because reading a float through a cast integer pointer would
// break the aliasing rules.
float F32(const uint8_t* p) {
    const uint32_t bits = U32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void Floats(const uint8_t* p, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = F32(p + 4 * i);
}

// The negated test also sends NaN to 0. Both range checks must precede the cast, since converting
// an out-of-range float to an integer is undefined. Fractions are dropped: 254.9 gives 254.
uint32_t Channel(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint32_t(v);
}

bool Fail(const char** why, const char* reason) {
    if (why) *why = reason;
    return false;
}

}  // namespace

// The array is ordered red, green, blue, alpha, but alpha goes into the top byte: {255, 128, 0,
// 255} packs to 0xFFFF8000.
uint32_t ParticleRecord::PackedColour() const {
    return Channel(colour[3]) << 24 | Channel(colour[0]) << 16 | Channel(colour[1]) << 8 | Channel(colour[2]);
}

bool DecodeParticleRecord(const uint8_t* bytes, size_t size, ParticleRecord* out, const char** why) {
    if (!bytes || size < ParticleRecord::kSize) return Fail(why, "shorter than 88 bytes");
    ParticleRecord r{};
    Floats(bytes, r.vector, 3);
    Floats(bytes + 0x10, r.colourRates, 4);
    Floats(bytes + 0x20, r.colour, 4);
    r.flags = U32(bytes + 0x30);
    r.rotationSpeed = F32(bytes + 0x34);
    r.widthGrowth = F32(bytes + 0x38);
    r.heightGrowth = F32(bytes + 0x3C);
    r.life = F32(bytes + 0x40);
    r.startWidth = F32(bytes + 0x44);
    r.startHeight = F32(bytes + 0x48);
    r.word = U32(bytes + 0x4C);
    r.materialOrdinal = int32_t(U32(bytes + 0x50));
    // The colour itself is not in this list; PackedColour copes with odd values there by clamping.
    const float checked[] = {r.life, r.startWidth, r.startHeight, r.widthGrowth, r.heightGrowth,
                             r.colourRates[0], r.colourRates[1], r.colourRates[2], r.colourRates[3]};
    for (float v : checked) {
        if (!std::isfinite(v)) return Fail(why, "a life, size, growth or colour rate is not a finite number");
    }
    // Its particles would die as they are born: a system of no life is refused.
    if (!(r.life > 0.0f)) return Fail(why, "the life is not above 0");
    *out = r;
    return true;
}

// Walks the variable-length record with one cursor, keeping at <= size throughout so that size -
// at cannot wrap. Bytes left after the last group are ignored.
bool DecodeGlowList(const uint8_t* bytes, size_t size, GlowListRecord* out, const char** why) {
    constexpr size_t kHead = 12, kGroupHead = 12, kLight = 36;
    if (!bytes || size < kHead) return Fail(why, "shorter than its 12-byte head");
    GlowListRecord r{};
    r.id = int32_t(U32(bytes));
    r.secondWord = U32(bytes + 4);
    const uint32_t groups = U32(bytes + 8);
    size_t at = kHead;
    // Every group needs its head, so the count cannot exceed what the record holds.
    if (groups > (size - at) / kGroupHead) return Fail(why, "group count reaches past the record");
    // Allocates only after the count has been bounded: a 60-byte record leaves 48 bytes after its
    // head, so at most 4 groups get this far.
    r.groups.resize(groups);
    for (GlowGroupRecord& g : r.groups) {
        // The earlier bound counted heads only. Lights of preceding groups may have used up those
        // bytes, so each head is checked again.
        if (size - at < kGroupHead) return Fail(why, "group reaches past the record");
        g.materialWord = U32(bytes + at);
        g.secondWord = U32(bytes + at + 4);
        const uint32_t lights = U32(bytes + at + 8);
        at += kGroupHead;
        // Dividing the remaining bytes avoids the overflow that lights * kLight could produce with
        // a huge count.
        if (lights > (size - at) / kLight) return Fail(why, "light count reaches past the record");
        g.lights.resize(lights);
        for (GlowLightRecord& l : g.lights) {
            Floats(bytes + at, l.position, 3);
            Floats(bytes + at + 12, l.direction, 3);
            l.width = F32(bytes + at + 24);
            l.height = F32(bytes + at + 28);
            l.colour = U32(bytes + at + 32);
            at += kLight;
        }
    }
    *out = std::move(r);
    return true;
}
