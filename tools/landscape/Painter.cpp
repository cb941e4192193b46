/*
 * Turns coordinates and seeds into repeatable numbers for painting textures, and edits pictures
 * pixel by pixel. The noise functions share one lattice routine, which blends the hashed values of
 * the four corners round a point; Fractal sums several layers of it. Nothing here keeps state
 * except a Random, whose results depend on the order of calls.
 */
#include "Painter.h"

#include <algorithm>
#include <cmath>

namespace landscape {

namespace {

int32_t Wrap(int32_t v, int32_t period) {
    // The % operator keeps the sign of v, so negatives need the extra step: -1 with period 4 gives
    // -1, then 3. A period of 0 leaves v as it is.
    if (period <= 0) return v;
    const int32_t m = v % period;
    return m < 0 ? m + period : m;
}

// The slope is zero at 0 and 1, so neighbouring lattice cells meet without a crease.
float SmoothT(float t) { return t * t * (3.0f - 2.0f * t); }

float LatticeNoise(float x, float z, int32_t period, uint32_t seed) {
    const float fx = std::floor(x), fz = std::floor(z);
    const int32_t ix = static_cast<int32_t>(fx), iz = static_cast<int32_t>(fz);
    const float tx = SmoothT(x - fx), tz = SmoothT(z - fz);
    const float a = Hash(Wrap(ix, period), Wrap(iz, period), seed);
    const float b = Hash(Wrap(ix + 1, period), Wrap(iz, period), seed);
    const float c = Hash(Wrap(ix, period), Wrap(iz + 1, period), seed);
    const float d = Hash(Wrap(ix + 1, period), Wrap(iz + 1, period), seed);
    return (a + (b - a) * tx) * (1.0f - tz) + (c + (d - c) * tx) * tz;
}

} // namespace

uint32_t Argb(const Rgb& c, float alpha) {
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f)); };
    return byte(alpha) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

Rgb FromArgb(uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f};
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float Smoothstep(float edge0, float edge1, float v) {
    // Equal edges make a hard step and avoid a division by zero.
    if (edge1 == edge0) return v < edge0 ? 0.0f : 1.0f;
    return SmoothT(Clamp01((v - edge0) / (edge1 - edge0)));
}

float Hash(int32_t x, int32_t z, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x27D4EB2Du ^ static_cast<uint32_t>(z) * 0x165667B1u ^ seed * 0x9E3779B9u;
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) / 16777215.0f;
}

float Noise(float x, float z, uint32_t seed) { return LatticeNoise(x, z, 0, seed); }

float TilingNoise(float x, float z, int32_t period, uint32_t seed) { return LatticeNoise(x, z, period, seed); }

float Fractal(float x, float z, int octaves, uint32_t seed, int32_t period) {
    float sum = 0.0f, weight = 1.0f, total = 0.0f, scale = 1.0f;
    for (int o = 0; o < octaves; ++o) {
        // The period grows with the frequency, so every octave repeats over the same distance in x
        // and z.
        sum += weight * LatticeNoise(x * scale, z * scale, period > 0 ? period * static_cast<int32_t>(scale) : 0,
                                     seed + static_cast<uint32_t>(o) * 101u);
        total += weight;
        weight *= 0.5f;
        scale *= 2.0f;
    }
    return sum / total;
}

float Random::Next() {
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    // Dividing by 2^24, not by 2^24 - 1 as Hash does, keeps the result below 1.
    return static_cast<float>(m_State & 0xFFFFFFu) / 16777216.0f;
}

void Picture::Blend(int32_t x, int32_t y, const Rgb& c, float cover) {
    if (x < 0 || y < 0 || x >= width || y >= height || cover <= 0.0f) return;
    uint32_t& p = At(x, y);
    p = Argb(Mix(FromArgb(p), c, Clamp01(cover)), static_cast<float>(p >> 24) / 255.0f);
}

void Picture::Paste(const Picture& tile, int32_t x, int32_t y) {
    for (int32_t ty = 0; ty < tile.height; ++ty) {
        for (int32_t tx = 0; tx < tile.width; ++tx) {
            // Parts of the tile that fall outside this picture are dropped.
            if (x + tx >= 0 && y + ty >= 0 && x + tx < width && y + ty < height) At(x + tx, y + ty) = tile.At(tx, ty);
        }
    }
}

} // namespace landscape
