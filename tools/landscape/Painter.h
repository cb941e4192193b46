#pragma once
// Painting helpers of the landscape generator: seeded value noise (plain and tiling), colours
// as floats, and a picture of ARGB words with the few operations the textures need.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace landscape {

struct Rgb {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

inline Rgb operator*(const Rgb& c, float k) { return {c.r * k, c.g * k, c.b * k}; }
inline Rgb operator+(const Rgb& a, const Rgb& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb Mix(const Rgb& a, const Rgb& b, float t) { return a * (1.0f - t) + b * t; }
// 0..255 channels.
inline Rgb Bytes(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }
uint32_t Argb(const Rgb& c, float alpha = 1.0f);
Rgb FromArgb(uint32_t argb);

float Clamp01(float v);
float Smoothstep(float edge0, float edge1, float v);

// A value in 0..1, the same for the same lattice corner and seed on every run.
float Hash(int32_t x, int32_t z, uint32_t seed);
// Smooth value noise in 0..1 with unit lattice spacing.
float Noise(float x, float z, uint32_t seed);
// Noise whose lattice wraps every `period` cells, so that a picture of it tiles.
float TilingNoise(float x, float z, int32_t period, uint32_t seed);
// Octaves of noise (each twice the frequency and half the weight), normalised to 0..1;
// with a period the octaves tile too (period 0: no tiling).
float Fractal(float x, float z, int octaves, uint32_t seed, int32_t period = 0);

// A seeded sequence of numbers in 0..1 (xorshift), for placing things.
class Random {
public:
    explicit Random(uint32_t seed) : m_State(seed * 2654435761u + 0x9E3779B9u) {
        if (m_State == 0) m_State = 1;
    }
    float Next();
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
    int32_t Below(int32_t n) { return n > 0 ? static_cast<int32_t>(Next() * static_cast<float>(n)) % n : 0; }

private:
    uint32_t m_State;
};

// A picture of ARGB words, top row first.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> argb;

    Picture() = default;
    Picture(int32_t w, int32_t h, uint32_t fill = 0xFF000000u)
        : width(w), height(h), argb(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
    uint32_t& At(int32_t x, int32_t y) { return argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    uint32_t At(int32_t x, int32_t y) const {
        return argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    // The pixel at (x, y) mixed towards the colour by `cover` (0..1), alpha kept.
    void Blend(int32_t x, int32_t y, const Rgb& c, float cover);
    // The picture `tile` copied in with its corner at (x, y).
    void Paste(const Picture& tile, int32_t x, int32_t y);
};

} // namespace landscape
