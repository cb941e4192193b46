// The level-wide relief of the ground: hills and hollows, a low undulation, brought down to
// level ground on the flats and along every road; and the "include" lines of the sources.

#include "LevelWriter.h"

#include "tools/ToolFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

namespace levelwriter {

namespace relief {
namespace {

// How far beyond a road's paved edge the ground stays level, and over how many units
// the relief comes back beyond that.
constexpr float kRoadsideLevel = 4.0f;
constexpr float kRoadsideBlend = 24.0f;
constexpr float kLaneWidth = 4.0f;
constexpr int kMaxIncludeDepth = 4;

// Cubic ease from 0 to 1 with zero slope at both ends, so blends meet level ground without a
// crease. The clamp lets callers pass any distance ratio, negative ones included; 0.25 gives
// 0.0625 * 2.5 = 0.15625.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A lattice value in -1..1, the same for the same corner on every run.
float Lattice(int32_t x, int32_t z) {
    // Unsigned arithmetic wraps by definition, so negative corners hash as reliably as positive
    // ones.
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(z) * 0xD8163841u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    // The low 16 bits map 0 to -1 and 65535 to 1.
    return static_cast<float>(h & 0xFFFFu) / 32767.5f - 1.0f;
}

float ValueNoise(float x, float z) {
    // Floor, not a plain cast, keeps the cells continuous below zero: x = -0.25 falls in cell -1
    // with fraction 0.75, where a cast would give cell 0.
    const float fx = std::floor(x), fz = std::floor(z);
    const int32_t ix = static_cast<int32_t>(fx), iz = static_cast<int32_t>(fz);
    const float tx = Smooth(x - fx), tz = Smooth(z - fz);
    const float a = Lattice(ix, iz), b = Lattice(ix + 1, iz), c = Lattice(ix, iz + 1), d = Lattice(ix + 1, iz + 1);
    return (a + (b - a) * tx) * (1.0f - tz) + (c + (d - c) * tx) * tz;
}

// Distance in the ground plane from (x, z) to the segment a-b.
float SegmentDistance(const float* a, const float* b, float x, float z) {
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    const float l2 = dx * dx + dz * dz;
    // Clamping t makes the nearest point an end of the segment when (x, z) lies beyond it. A
    // segment of no length would divide by zero, so it is measured as a point.
    const float t = l2 > 0.0f ? std::clamp(((x - a[0]) * dx + (z - a[2]) * dz) / l2, 0.0f, 1.0f) : 0.0f;
    const float ex = a[0] + dx * t - x, ez = a[2] + dz * t - z;
    return std::sqrt(ex * ex + ez * ez);
}

// 1 where the relief stands in full, 0 on the flats and the roads.
float Freedom(const Level& level, float x, float z) {
    float m = 1.0f;
    for (const Path& p : level.paths) {
        // Both ends index the junctions below, so a path with a negative end has no segment to
        // measure.
        if (p.from < 0 || p.to < 0) continue;
        // Half the paved width, counting at least one lane. Two lanes and a shoulder of 1 give 5:
        // the ground is level up to 9 units from the centre line and has its full relief from 33.
        const float paved = kLaneWidth * 0.5f * static_cast<float>(std::max<int16_t>(p.lanes, 1)) + p.shoulder;
        const float d = SegmentDistance(level.junctions[static_cast<size_t>(p.from)].position,
                                        level.junctions[static_cast<size_t>(p.to)].position, x, z);
        // The smallest factor wins rather than the product, so overlapping roads and flats do not
        // flatten the ground between them more than the nearest one asks.
        m = std::min(m, Smooth((d - paved - kRoadsideLevel) / kRoadsideBlend));
        if (m <= 0.0f) return 0.0f;
    }
    for (const Flat& f : level.relief.flats) {
        // Per-axis distance outside the rectangle, 0 within it, so every point inside a flat gets
        // d = 0 and is level.
        const float dx = std::max({f.area[0] - x, 0.0f, x - f.area[2]});
        const float dz = std::max({f.area[1] - z, 0.0f, z - f.area[3]});
        const float d = std::sqrt(dx * dx + dz * dz);
        // With no margin there is nothing to divide by: the flat ends in a step, its edge still
        // level.
        m = std::min(m, f.margin > 0.0f ? Smooth(d / f.margin) : (d > 0.0f ? 1.0f : 0.0f));
        if (m <= 0.0f) return 0.0f;
    }
    return m;
}

} // namespace
} // namespace relief

// Adds up the hills and the undulation first, then scales the sum by Freedom, so roads and flats
// level both alike. Overlapping hills add their heights.
float ReliefHeight(const Level& level, float x, float z) {
    const Relief& r = level.relief;
    if (r.hills.empty() && r.roughness == 0.0f) return 0.0f;
    float h = 0.0f;
    for (const Hill& hill : r.hills) {
        // Scaled by the half axes, the hill's ellipse becomes a unit circle; ParseReliefLine lets
        // no half axis through that is not above 0. Halfway out, d2 is 0.25 and the hill stands at
        // half its height.
        const float dx = (x - hill.x) / hill.radius[0], dz = (z - hill.z) / hill.radius[1];
        const float d2 = dx * dx + dz * dz;
        if (d2 >= 1.0f) continue;
        h += hill.height * relief::Smooth(1.0f - std::sqrt(d2));
    }
    if (r.roughness != 0.0f) {
        const float u = x / r.wavelength, v = z / r.wavelength;
        // The weights add up to 1, which keeps the undulation within about the roughness either
        // way. The finer second layer is shifted so that its lattice does not line up with the
        // first at the origin.
        h += r.roughness * (relief::ValueNoise(u, v) * 0.7f + relief::ValueNoise(u * 2.3f + 17.0f, v * 2.3f - 5.0f) * 0.3f);
    }
    // Level spots skip the walk over all paths and flats.
    return h == 0.0f ? 0.0f : h * relief::Freedom(level, x, z);
}

// Returns true with *handled false for a keyword of another kind, so false always means a bad
// relief line with *why set. The level changes only once the whole line has been accepted.
bool ParseReliefLine(const std::string& kind, std::istringstream& words, Level* level, bool* handled,
                     std::string* why) {
    *handled = kind == "hill" || kind == "flat" || kind == "roughness";
    if (!*handled) return true;
    auto fail = [&](const std::string& reason) {
        *why = reason;
        return false;
    };
    if (kind == "hill") {
        Hill h;
        // Written as !(x > 0) so that a NaN fails too.
        if (!(words >> h.x >> h.z >> h.radius[0] >> h.radius[1] >> h.height) || !(h.radius[0] > 0.0f) ||
            !(h.radius[1] > 0.0f) || !std::isfinite(h.height)) {
            return fail("expected X Z RX RZ HEIGHT with both half axes above 0");
        }
        std::string extra;
        if (words >> extra) return fail("unknown hill option " + extra);
        level->relief.hills.push_back(h);
        return true;
    }
    if (kind == "roughness") {
        float amplitude = 0.0f, wavelength = 0.0f;
        if (!(words >> amplitude >> wavelength) || !std::isfinite(amplitude) || !(wavelength > 0.0f)) {
            return fail("expected AMPLITUDE WAVELENGTH with a wavelength above 0");
        }
        // There is one undulation per level: a later roughness line replaces an earlier one, while
        // hills and flats accumulate.
        level->relief.roughness = amplitude;
        level->relief.wavelength = wavelength;
        return true;
    }
    Flat f;
    if (!(words >> f.area[0] >> f.area[1] >> f.area[2] >> f.area[3]) || f.area[2] < f.area[0] || f.area[3] < f.area[1]) {
        return fail("expected X0 Z0 X1 Z1 with X1 >= X0 and Z1 >= Z0");
    }
    std::string option;
    while (words >> option) {
        if (option != "margin" || !(words >> f.margin) || !(f.margin >= 0.0f)) return fail("bad flat option " + option);
    }
    level->relief.flats.push_back(f);
    return true;
}

// Appends to *text, recursing in place, so an included file's lines land where its include line
// stood. After a failure *text holds whatever was gathered so far.
bool ExpandIncludes(const std::string& path, std::string* text, std::string* error, int depth) {
    std::string source;
    if (!toolfiles::ReadText(path, &source)) {
        *error = "cannot read " + path;
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The comment is cut off only to recognise the keyword; other lines are passed on whole.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string kind, name;
        if (!(words >> kind) || kind != "include") {
            *text += line + "\n";
            continue;
        }
        if (!(words >> name)) {
            *error = path + ": line " + std::to_string(number) + ": expected FILE";
            return false;
        }
        // The depth limit also ends a file that includes itself.
        if (depth >= relief::kMaxIncludeDepth) {
            *error = path + ": line " + std::to_string(number) + ": includes nested too deep";
            return false;
        }
        // A relative name is taken from the folder of the including file, not the working
        // directory.
        const std::string included = name[0] == '/' ? name : (folder / name).string();
        if (!ExpandIncludes(included, text, error, depth + 1)) return false;
    }
    return true;
}

// Expansion comes first, so the parser gets one joined text. Expansion errors already name their
// file; only the parser's need the path put in front.
bool ReadSourceFile(const std::string& path, Level* level, std::string* error) {
    std::string text, why;
    if (!ExpandIncludes(path, &text, &why)) {
        *error = why;
        return false;
    }
    if (!ParseSource(text, level, &why)) {
        // Line numbers count the lines the includes became.
        *error = path + ": " + why;
        return false;
    }
    return true;
}

} // namespace levelwriter
