/*
 * Makes a sky archive's manifest lines from a named look: painted pictures, materials, geometry
 * and the instances that show it. SkyLines finds the look, paints the hills, clouds and sun, then
 * builds four pieces round the sky's centre: a dome coloured by elevation, a ring of hills, a
 * square for the sun and a flat layer of clouds. The first three go into one mesh and the clouds
 * into a second. Pictures go to the output's picture list and everything else to its text, which
 * refers to the pictures by name.
 */
#include "SkyLines.h"

#include "ManifestText.h"
#include "Measures.h"

#include <algorithm>
#include <cmath>

namespace landscape {

namespace {

// The mesh instances' boxes at the end of SkyLines repeat this radius and the cloud layer's size
// as plain numbers, so change them together.
constexpr float kDome = 950.0f;       // the dome's radius
constexpr float kHills = 900.0f;      // the hills' ring, inside it
constexpr float kHillsTop = 95.0f;    // the ring's top and foot, relative to the sky's centre
constexpr float kHillsFoot = -60.0f;
// A whole number, so that the picture's ends meet where the ring closes.
constexpr float kHillsRepeat = 3.0f;  // times the hills' picture goes round
constexpr float kClouds = 2200.0f;    // the cloud layer's radius and height
constexpr float kCloudHeight = 320.0f;
constexpr int32_t kSegments = 32;

// A vertex colour the shaders double to `c`.
uint32_t Doubled(const Rgb& c, float alpha = 1.0f) { return Argb(c * 0.5f, alpha); }

Rgb DomeColour(const SkyLook& s, float elevation) {
    const Rgb ground = s.far * 0.85f;
    if (elevation < -4.0f) return ground;
    if (elevation < 0.0f) return Mix(ground, s.haze, Smoothstep(-4.0f, 0.0f, elevation));
    if (elevation < 10.0f) return Mix(s.haze, s.horizon, Smoothstep(0.0f, 10.0f, elevation));
    // The power below 1 brings the zenith colour in early: at 50 degrees the fraction is 0.5, and
    // the mix is already about 0.66.
    return Mix(s.horizon, s.zenith, std::pow(Clamp01((elevation - 10.0f) / 80.0f), 0.6f));
}

// The ring of hills: two ridges over the far land, above them clear.
Picture PaintHills(const SkyLook& s) {
    const int32_t w = 512, h = 128;
    Picture p(w, h, 0);
    const float span = kHillsTop - kHillsFoot;
    for (int32_t x = 0; x < w; ++x) {
        // In each noise call the factor on u is repeated as the last argument, the period that
        // makes the left and right edges join; change both together.
        const float u = static_cast<float>(x) / static_cast<float>(w);
        // Ridge heights above the sky's centre (units), tiling round the ring.
        const float far = 22.0f + 60.0f * Fractal(u * 6.0f, 0.5f, 4, s.seed * 13u + 1u, 6) +
                          8.0f * (Fractal(u * 40.0f, 2.5f, 2, s.seed * 13u + 2u, 40) - 0.5f);
        const float near = 4.0f + 34.0f * std::pow(Fractal(u * 9.0f, 1.5f, 4, s.seed * 13u + 3u, 9), 1.4f) +
                           3.0f * (Fractal(u * 90.0f, 3.5f, 1, s.seed * 13u + 4u, 90) - 0.5f);
        for (int32_t y = 0; y < h; ++y) {
            // Rows run from the top down and are measured at their centres: row 0 is at about 94.4
            // units, row 127 at about -59.4.
            const float height = kHillsTop - span * (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            const float texture = 0.9f + 0.2f * Hash(x, y, s.seed + 5u);
            if (height <= near) {
                // The nearer ridge: its woods darker, fading to the far land at its foot.
                const Rgb wood = Mix(s.hills * 0.78f, s.haze, 0.25f) * texture;
                p.At(x, y) = Argb(Mix(wood, s.far, Smoothstep(0.0f, -6.0f, height)));
            } else if (height <= far) {
                const Rgb ridge = Mix(s.hills, s.haze, 0.55f + 0.25f * Clamp01((height - near) / 60.0f));
                p.At(x, y) = Argb(ridge * (0.97f + 0.06f * Hash(x / 2, y / 2, s.seed + 6u)));
            } else {
                // Clear pixels still carry the haze colour, so that filtering along the ridge does
                // not draw in a dark edge.
                p.At(x, y) = Argb(s.haze, 0.0f);
            }
        }
    }
    return p;
}

Picture PaintClouds(const SkyLook& s) {
    const int32_t size = 256;
    Picture p(size, size, 0);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size), v = static_cast<float>(y) / static_cast<float>(size);
            const float n = Fractal(u * 6.0f, v * 6.0f, 5, s.seed * 17u + 7u, 6);
            // More cover lowers the threshold: 0 gives 0.62, 0.5 gives 0.47 and 1 gives 0.32. The
            // 0.18 above it is the width of the clouds' soft edge.
            const float threshold = 0.62f - 0.3f * s.clouds;
            const float a = Smoothstep(threshold, threshold + 0.18f, n);
            const float lit = 0.82f + 0.18f * Fractal(u * 12.0f + 0.3f, v * 12.0f, 3, s.seed * 17u + 8u, 12);
            p.At(x, y) = Argb(Rgb{lit, lit, std::min(1.0f, lit * 1.02f)}, a * 0.92f);
        }
    }
    return p;
}

Picture PaintSun() {
    const int32_t size = 64;
    Picture p(size, size, 0);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / size * 2.0f - 1.0f, dy = (static_cast<float>(y) + 0.5f) / size * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float disc = 1.0f - Smoothstep(0.16f, 0.2f, r);
            // The glow reaches zero at r = 1, the middle of each side, and the clamp keeps it zero
            // out to the corners, so the square's outline does not show.
            const float glow = std::pow(Clamp01(1.0f - r), 3.0f) * 0.6f;
            p.At(x, y) = Argb(Bytes(255, 248, 225), Clamp01(disc + glow));
        }
    }
    return p;
}

} // namespace

bool SkyLines(const Scenery& scenery, const std::string& name, Generated* out, std::string* error) {
    const SkyLook* look = nullptr;
    for (const SkyLook& s : scenery.skies) {
        // The loop runs on after a match, so of several skies with this name the last is used.
        if (s.name == name) look = &s;
    }
    if (look == nullptr) {
        *error = "the scenery has no sky " + name;
        return false;
    }
    const SkyLook& s = *look;
    std::string& lines = out->lines;
    // Each picture's name, format and number are repeated in the painted lines below; keep the two
    // lists in step.
    out->pictures.push_back({name + "_HILLS", PaintHills(s), "DXT5", 1});
    out->pictures.push_back({name + "_CLOUDS", PaintClouds(s), "DXT5", 9});
    out->pictures.push_back({name + "_SUN", PaintSun(), "21", 1});
    out->pictures.push_back({name + "_WHITE", Picture(4, 4, 0xFFFFFFFFu), "21", 1});
    lines += "painted " + name + "_HILLS DXT5 1\npainted " + name + "_CLOUDS DXT5 9\npainted " + name +
             "_SUN 21 1\npainted " + name + "_WHITE 21 1\n";
    // Drawn from inside, without depth writes: the dome in its vertex colours (over white),
    // the hills cut out by their picture's alpha, the sun and the clouds blended.
    lines += "material " + name + "_DOMEMAT vs=0 ps=0 flags=0x9\nlayer 0 image=" + name + "_WHITE\n";
    lines += "material grad vs=0 ps=0 flags=0x9\nlayer 0 image=" + name + "_WHITE\n";
    lines += "material " + name + "_HILLSMAT vs=0 ps=0 flags=0x9\nlayer 0 image=" + name + "_HILLS v=3\n";
    lines += "material " + name + "_SUNMAT vs=0 ps=0 flags=0x9\nlayer 0 image=" + name + "_SUN blend=0 u=3 v=3\n";
    lines += "material " + name + "_CLOUDMAT vs=0 ps=0 flags=0x9\nlayer 0 image=" + name + "_CLOUDS blend=2\n";

    // The rings lie close together round the horizon, because DomeColour changes quickly there and
    // the colours are only blended linearly between rings. The last ring shrinks to the point
    // overhead.
    const float elevations[] = {-60, -12, -4, -1.5f, 0, 1.5f, 4, 9, 16, 26, 40, 58, 76, 90};
    const int32_t rings = static_cast<int32_t>(sizeof elevations / sizeof elevations[0]);
    std::vector<Vertex> dome;
    std::vector<uint16_t> domeIndices;
    for (int32_t r = 0; r < rings; ++r) {
        const float e = elevations[r] * kPi / 180.0f;
        // The last column repeats the first one's place, giving 33 vertices a ring, so the indices
        // can use a + 1 without wrapping round.
        for (int32_t a = 0; a <= kSegments; ++a) {
            const float t = 2.0f * kPi * static_cast<float>(a) / kSegments;
            dome.push_back({kDome * std::cos(e) * std::cos(t), kDome * std::sin(e), kDome * std::cos(e) * std::sin(t),
                            Doubled(DomeColour(s, elevations[r])), 0.5f, 0.5f});
        }
    }
    for (int32_t r = 0; r + 1 < rings; ++r) {
        for (int32_t a = 0; a < kSegments; ++a) {
            // j is the vertex straight above i, one ring further: for r = 1 and a = 0 they are 33
            // and 66, giving triangles 33, 66, 34 and 34, 66, 67.
            const uint16_t i = static_cast<uint16_t>(r * (kSegments + 1) + a), j = static_cast<uint16_t>(i + kSegments + 1);
            domeIndices.insert(domeIndices.end(), {i, j, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 1), j,
                                                   static_cast<uint16_t>(j + 1)});
        }
    }
    std::vector<Vertex> hills;
    std::vector<uint16_t> hillIndices;
    // Each column adds its top and then its foot, so tops have even indices and feet odd ones. The
    // closing column is needed because its u is 3, not 0.
    for (int32_t a = 0; a <= 2 * kSegments; ++a) {
        const float t = 2.0f * kPi * static_cast<float>(a) / (2 * kSegments);
        const float u = kHillsRepeat * static_cast<float>(a) / (2 * kSegments);
        hills.push_back({kHills * std::cos(t), kHillsTop, kHills * std::sin(t), Doubled(Rgb{1, 1, 1}), u, 0.0f});
        hills.push_back({kHills * std::cos(t), kHillsFoot, kHills * std::sin(t), Doubled(Rgb{1, 1, 1}), u, 1.0f});
    }
    for (int32_t a = 0; a < 2 * kSegments; ++a) {
        const uint16_t i = static_cast<uint16_t>(2 * a);
        hillIndices.insert(hillIndices.end(), {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2),
                                               static_cast<uint16_t>(i + 2), static_cast<uint16_t>(i + 1),
                                               static_cast<uint16_t>(i + 3)});
    }
    // The sun's glow, a square facing the centre where the sun stands.
    float sun[3];
    scenery.SunDirection(sun);
    const V3 toward{sun[0], sun[1], sun[2]};
    const V3 side = Normalised(Cross(toward, V3{0, 1, 0}));
    // No normalising is needed: side and toward are unit vectors at right angles.
    const V3 up = Cross(side, toward);
    // At 874 units the square lies just inside the ring of hills at 900.
    const V3 middle = toward * (kDome * 0.92f);
    const float half = 90.0f;
    std::vector<Vertex> glow;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
        const V3 p = middle + side * (c[0] * half) + up * (c[1] * half);
        glow.push_back({p.x, p.y, p.z, Doubled(Rgb{1, 1, 1}), 0.5f + 0.5f * c[0], 0.5f - 0.5f * c[1]});
    }
    const std::vector<uint16_t> glowIndices = {0, 1, 2, 0, 2, 3};
    // The clouds: a disc of squares, fading out towards its rim.
    std::vector<Vertex> clouds;
    std::vector<uint16_t> cloudIndices;
    const int32_t grid = 12;
    for (int32_t j = 0; j <= grid; ++j) {
        for (int32_t i = 0; i <= grid; ++i) {
            const float x = (static_cast<float>(i) / grid * 2.0f - 1.0f) * kClouds;
            const float z = (static_cast<float>(j) / grid * 2.0f - 1.0f) * kClouds;
            // The grid's corners lie beyond the radius, where the clamp holds the value at 0. The
            // vertex alpha is full up to 1210 units from the centre, 55% of the radius.
            const float rim = Clamp01(1.0f - std::sqrt(x * x + z * z) / kClouds);
            clouds.push_back({x, kCloudHeight, z, Doubled(Rgb{1, 1, 1}, Smoothstep(0.0f, 0.45f, rim)),
                              static_cast<float>(i) / grid * 3.0f, static_cast<float>(j) / grid * 3.0f});
        }
    }
    for (int32_t j = 0; j < grid; ++j) {
        for (int32_t i = 0; i < grid; ++i) {
            const uint16_t a = static_cast<uint16_t>(j * (grid + 1) + i), b = static_cast<uint16_t>(a + grid + 1);
            cloudIndices.insert(cloudIndices.end(), {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b,
                                                     static_cast<uint16_t>(b + 1)});
        }
    }
    AppendIndexLine(&lines, name + "_DI", domeIndices);
    AppendVertexLine(&lines, name + "_DV", dome);
    AppendIndexLine(&lines, name + "_HI", hillIndices);
    AppendVertexLine(&lines, name + "_HV", hills);
    AppendIndexLine(&lines, name + "_GI", glowIndices);
    AppendVertexLine(&lines, name + "_GV", glow);
    AppendIndexLine(&lines, name + "_CI", cloudIndices);
    AppendVertexLine(&lines, name + "_CV", clouds);
    // The parts are listed from the farthest inwards; since no depth is written, the order of
    // drawing decides what covers what.
    AppendMeshLines(&lines, name + "_SKYMESH", 0,
                    {{name + "_DOMEMAT", name + "_DI", name + "_DV", dome.size(), domeIndices.size()},
                     {name + "_HILLSMAT", name + "_HI", name + "_HV", hills.size(), hillIndices.size()},
                     {name + "_SUNMAT", name + "_GI", name + "_GV", glow.size(), glowIndices.size()}});
    AppendMeshLines(&lines, name + "_CLOUDMESH", 0,
                    {{name + "_CLOUDMAT", name + "_CI", name + "_CV", clouds.size(), cloudIndices.size()}});
    const std::string box = " box=-950,-950,-950,950,950,950\n";
    lines += "label    " + name + "\n";
    lines += "meshinst " + name + " - mesh=" + name + "_SKYMESH" + box;
    lines += "meshinst e_" + name + " - mesh=" + name + "_SKYMESH" + box;
    // The flat layer at height 320 gets a box 40 units thick round it.
    lines += "meshinst CLOUDS_" + name + " - mesh=" + name + "_CLOUDMESH box=-2200,300,-2200,2200,340,2200\n";
    return true;
}

} // namespace landscape
