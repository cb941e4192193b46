/*
 * Turns one block of a level into manifest text and painted pictures. GroundLines drives it: it
 * builds the block's grid, reduces paths to straight courses and scenery objects to shadow
 * casters, paints a picture per stretch of ground, then sorts the grid squares into terrain and
 * road groups. PaintMap does the colouring from world coordinates, and CastShadows darkens its
 * finished pixels. OwnerBlock decides which block draws the cells outside all blocks, and the
 * skirt relies on it to give each such cell one drawer. Geometry is finished before the lines are
 * written, because the pictures are moved out as they are emitted.
 */
#include "Terrain.h"

#include "BlockGround.h"
#include "ManifestText.h"
#include "Measures.h"
#include "Textures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace landscape {

namespace {

constexpr float kDetailRepeat = 5.0f;   // units the detail picture covers
constexpr float kSkirtPixels = 1.0f;    // pixels a unit of the skirt's picture
// The neighbouring blocks' ground, drawn coarse (squares of this many units, a picture of
// this many pixels a unit) and this far below their own, so that it shows only while
// they are out.
constexpr float kUnderStep = 16.0f;
constexpr float kUnderPixels = 0.5f;
constexpr float kUnderDepth = 0.4f;
// PowerOfTwo doubles up from 16 and stops here, so this has to stay a power of two itself.
constexpr int32_t kMaxPicture = 1024;
constexpr int16_t kRailType = 206;
constexpr uint32_t kNeutral = 0xFF808080u; // a vertex colour the shaders double to white

// Bounds in level units on the ground plane, with x0 and z0 the lower edges.
struct RectF {
    float x0, z0, x1, z1;
};

// A block's cell bounds are inclusive, hence the +1 on the far side: cells 0 to 3 span four cells,
// from 0 to 4 * kCell.
RectF BlockRect(const levelwriter::Block& b) {
    return {static_cast<float>(b.cells[0]) * kCell, static_cast<float>(b.cells[1]) * kCell,
            static_cast<float>(b.cells[2] + 1) * kCell, static_cast<float>(b.cells[3] + 1) * kCell};
}

// Zero inside the rectangle, otherwise the straight distance to its nearest edge or corner. For a
// rectangle from (0, 0) to (10, 10) the point (13, 14) gives dx 3 and dz 4, so 5.
float RectDistance(const RectF& r, float x, float z) {
    const float dx = std::max({r.x0 - x, 0.0f, x - r.x1}), dz = std::max({r.z0 - z, 0.0f, z - r.z1});
    return std::sqrt(dx * dx + dz * dz);
}

// Null when no block has the number. The pointer goes into level.blocks, so it lasts only as long
// as that vector is left unchanged.
const levelwriter::Block* FindBlock(const levelwriter::Level& level, int16_t number) {
    for (const levelwriter::Block& b : level.blocks) {
        if (b.number == number) return &b;
    }
    return nullptr;
}

// Null outside all blocks; where blocks overlap, the first in the list wins.
const levelwriter::Block* BlockAt(const levelwriter::Level& level, float x, float z) {
    // Floor rather than a plain cast, which rounds towards zero: a point just below 0 belongs to
    // cell -1, not to cell 0.
    const int32_t cx = static_cast<int32_t>(std::floor(x / kCell)), cz = static_cast<int32_t>(std::floor(z / kCell));
    for (const levelwriter::Block& b : level.blocks) {
        if (cx >= b.cells[0] && cx <= b.cells[2] && cz >= b.cells[1] && cz <= b.cells[3]) return &b;
    }
    return nullptr;
}

// The physics material of the ground at a point: the block's own, or the last patch over it.
int32_t MaterialAt(const levelwriter::Level& level, const levelwriter::Block& b, float x, float z) {
    int32_t m = b.material;
    for (const levelwriter::Feature& f : level.features) {
        // A feature with a negative material leaves the ground as it was. There is no early exit,
        // so a later patch overrides an earlier one where they overlap.
        if (f.block == b.number && f.material >= 0 && x >= f.area[0] && x <= f.area[2] && z >= f.area[1] && z <= f.area[3]) {
            m = f.material;
        }
    }
    return m;
}

// Tests the block's own features of one kind, edges included. Any hit is enough, so unlike in
// MaterialAt the order of the features has no effect.
bool InKerb(const levelwriter::Level& level, const levelwriter::Block& b, float x, float z, levelwriter::Feature::Kind kind) {
    for (const levelwriter::Feature& f : level.features) {
        if (f.block == b.number && f.kind == kind && x >= f.area[0] && x <= f.area[2] && z >= f.area[1] && z <= f.area[3]) {
            return true;
        }
    }
    return false;
}

// A road's straight course between its junctions, with the offset across it (positive to
// the right of its direction) and the distance along it.
struct Course {
    // The start point, the unit direction and the length, all measured on the ground plane without
    // height.
    float ax, az, dx, dz, length;
    // Half the paved width: from the centre line to the outer edge of the shoulder.
    float paved;
    // Copied as the path gives it, so it may be below 1 even though the width counts at least one
    // lane.
    int16_t lanes;
    bool rail;
    // Works on the endless line through the course: along comes out negative before the start and
    // larger than length past the end. Heading along +z, a point 3 units towards +x gives across =
    // 3.
    void Project(float x, float z, float* across, float* along) const {
        const float px = x - ax, pz = z - az;
        *along = px * dx + pz * dz;
        *across = px * dz - pz * dx;
    }
    // Distance from the course's centre line segment.
    float Distance(float x, float z) const {
        float across, along;
        Project(x, z, &across, &along);
        // How far the point lies past either end, which rounds the ends off. On a course 100 long,
        // along 103 and across 4 give beyond 3 and a distance of 5.
        const float beyond = along < 0.0f ? -along : (along > length ? along - length : 0.0f);
        return std::sqrt(across * across + beyond * beyond);
    }
};

std::vector<Course> Courses(const levelwriter::Level& level) {
    std::vector<Course> out;
    for (const levelwriter::Path& p : level.paths) {
        // A negative end means there is no junction to measure from. Other values index
        // level.junctions directly, so they have to be valid there.
        if (p.from < 0 || p.to < 0) continue;
        const float* a = level.junctions[static_cast<size_t>(p.from)].position;
        const float* b = level.junctions[static_cast<size_t>(p.to)].position;
        const float dx = b[0] - a[0], dz = b[2] - a[2], l = std::sqrt(dx * dx + dz * dz);
        // Two junctions at one spot have no direction, and dividing by l would spoil it. Written
        // as a negation, the test also drops a NaN length.
        if (!(l > 0.0f)) continue;
        Course c{a[0], a[2], dx / l, dz / l, l,
                 kLaneWidth * 0.5f * static_cast<float>(std::max<int16_t>(p.lanes, 1)) + p.shoulder, p.lanes,
                 p.type == kRailType};
        out.push_back(c);
    }
    return out;
}

// The smallest power of two from 16 up that holds the given pixels, capped at kMaxPicture: 300
// gives 512, 5 gives 16 and 5000 gives 1024.
int32_t PowerOfTwo(float pixels) {
    int32_t p = 16;
    while (p < static_cast<int32_t>(std::ceil(pixels)) && p < kMaxPicture) p *= 2;
    return p;
}

// The picture of the ground over a rectangle of the level.
struct GroundMap {
    // Area, width and height are to be set before PaintMap runs, which creates the picture from
    // them. The area needs a size above zero on both axes, since U, V and the pixel scales divide
    // by it.
    RectF area;
    int32_t width = 0, height = 0;
    Picture picture;
    // Runs from 0 at the area's low edge to 1 at its high edge, whatever the pixel size, so
    // geometry needs only the area.
    float U(float x) const { return (x - area.x0) / (area.x1 - area.x0); }
    float V(float z) const { return (z - area.z0) / (area.z1 - area.z0); }
};

// Things that cast their shadow on the ground: round crowns (trees, rocks, towers) and box
// blocks (buildings).
struct Caster {
    // Chooses the shape CastShadows uses: corners when true, the centre and radius when false. The
    // height counts for both, as it sets how far the shadow is thrown.
    bool box = false;
    float x = 0, z = 0, height = 0, radius = 0; // round: the middle of the crown
    float corners[8] = {};                      // box: the footprint's four corners (x, z)
};

std::vector<Caster> Casters(const Scenery& s) {
    std::vector<Caster> out;
    for (const Placed& o : s.objects) {
        Caster c;
        c.x = o.x;
        c.z = o.z;
        // Scale applies to plants and rocks only; towers, shelters, buildings and posts keep their
        // sizes.
        const float k = o.scale;
        if (o.kind == "pine") c.height = 4.5f * k, c.radius = 1.9f * k;
        else if (o.kind == "oak") c.height = 5.0f * k, c.radius = 2.9f * k;
        else if (o.kind == "birch") c.height = 5.8f * k, c.radius = 1.7f * k;
        else if (o.kind == "bush") c.height = 0.5f * k, c.radius = 1.2f * k;
        else if (o.kind == "rock") c.height = 0.3f * k, c.radius = 0.9f * k;
        else if (o.kind == "boulder") c.height = 0.8f * k, c.radius = 2.3f * k;
        else if (o.kind == "girder-tower") c.height = 12.0f, c.radius = 2.0f;
        else if (o.kind == "shelter") c.height = 2.4f, c.radius = 1.6f;
        else if (o.kind == "building" || o.kind == "post") {
            const bool post = o.kind == "post";
            // Half sizes, since the corners are laid out around the middle. A post has a fixed
            // footprint of 15 by 10 and ignores the object's size.
            const float hw = (post ? 15.0f : o.size[0]) * 0.5f, hd = (post ? 10.0f : o.size[1]) * 0.5f;
            const float floors = post ? 2.0f : o.size[2];
            c.box = true;
            // Each floor adds 3.2, then a flat roof adds 0.6 and a pitched one a fifth of the
            // depth. A post comes to 2 * 3.2 + 0.6 = 7; a pitched house of two floors and depth 10
            // to 6.4 + 2 = 8.4.
            c.height = floors * 3.2f + (o.flatRoof || post ? 0.6f : o.size[1] * 0.2f);
            const float a = o.turn * 3.14159265f / 180.0f, cs = std::cos(a), sn = std::sin(a);
            const float lx[4] = {-hw, hw, hw, -hw}, lz[4] = {-hd, -hd, hd, hd};
            for (int i = 0; i < 4; ++i) {
                // Turns the corner about the object's middle. At 90 degrees the corner (-hw, -hd)
                // lands at (-hd, +hw) from it.
                c.corners[2 * i] = o.x + lx[i] * cs + lz[i] * sn;
                c.corners[2 * i + 1] = o.z - lx[i] * sn + lz[i] * cs;
            }
        } else {
            // Kinds not named above cast no shadow.
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// Multiplies the light of the map's pixels in the shadows of the casters.
void CastShadows(GroundMap& map, const std::vector<Caster>& casters, const float sun[3]) {
    // The horizontal part of the direction towards the sun; shadows run the opposite way. With the
    // sun straight overhead it is 0, and the shadow stays under its caster.
    const float flat = std::sqrt(sun[0] * sun[0] + sun[2] * sun[2]);
    const float dx = flat > 0.0f ? -sun[0] / flat : 0.0f, dz = flat > 0.0f ? -sun[2] / flat : 0.0f;
    // The floor of 0.2 keeps a low sun from stretching shadows without end. For a sun of (0.6,
    // 0.8, 0) the reach is 0.75, so a height of 4 throws the shadow 3 units.
    const float reach = flat / std::max(sun[1], 0.2f); // shadow length a unit of height
    const float px = static_cast<float>(map.width) / (map.area.x1 - map.area.x0);
    const float pz = static_cast<float>(map.height) / (map.area.z1 - map.area.z0);
    // Shade is gathered here first and applied once at the end, so overlapping casters cannot
    // darken a pixel twice.
    std::vector<float> light(static_cast<size_t>(map.width) * static_cast<size_t>(map.height), 1.0f);
    // Runs cover, which gives 0 for open ground to 1 for full shadow, over the pixels of a
    // rectangle in level units. The bounds are clamped to the picture, and a rectangle wholly off
    // it leaves an empty loop.
    auto over = [&](float x0, float z0, float x1, float z1, const std::function<float(float, float)>& cover) {
        const int32_t i0 = std::max(0, static_cast<int32_t>((x0 - map.area.x0) * px));
        const int32_t i1 = std::min(map.width - 1, static_cast<int32_t>((x1 - map.area.x0) * px) + 1);
        const int32_t j0 = std::max(0, static_cast<int32_t>((z0 - map.area.z0) * pz));
        const int32_t j1 = std::min(map.height - 1, static_cast<int32_t>((z1 - map.area.z0) * pz) + 1);
        for (int32_t j = j0; j <= j1; ++j) {
            for (int32_t i = i0; i <= i1; ++i) {
                const float x = map.area.x0 + (static_cast<float>(i) + 0.5f) / px;
                const float z = map.area.z0 + (static_cast<float>(j) + 0.5f) / pz;
                const float c = cover(x, z);
                float& l = light[static_cast<size_t>(j) * static_cast<size_t>(map.width) + static_cast<size_t>(i)];
                // Full cover leaves 0.58 of the light. Taking the minimum lets the deepest shadow
                // win where several meet.
                l = std::min(l, 1.0f - 0.42f * c);
            }
        }
    };
    for (const Caster& c : casters) {
        if (!c.box) {
            // The crown is treated as a blob at its height: the shadow's middle slides along the
            // ground by height times reach, and the ellipse grows longer as the sun sinks.
            const float cx = c.x + dx * c.height * reach, cz = c.z + dz * c.height * reach;
            const float along = c.radius * (1.0f + 0.6f * reach), across = c.radius;
            const float r = std::max(along, across) + 1.0f;
            // Skips casters whose shadow cannot touch this map; the caster list covers the whole
            // scenery, not just one block.
            if (cx + r < map.area.x0 || cx - r > map.area.x1 || cz + r < map.area.z0 || cz - r > map.area.z1) continue;
            over(cx - r, cz - r, cx + r, cz + r, [&](float x, float z) {
                const float ex = x - cx, ez = z - cz;
                // The offset in the ellipse's own axes, 1 being its edge. Shadow is full out to
                // 0.7 and gone at 1.05, which gives a soft rim.
                const float a = (ex * dx + ez * dz) / along, b = (ex * dz - ez * dx) / across;
                return 1.0f - Smoothstep(0.7f, 1.05f, std::sqrt(a * a + b * b));
            });
            continue;
        }
        // The hull of the footprint and the footprint moved along the shadow.
        std::vector<std::pair<float, float>> points;
        // Eight points: each corner on the ground and the same corner shifted as the top edge's
        // shadow.
        for (int i = 0; i < 4; ++i) {
            points.push_back({c.corners[2 * i], c.corners[2 * i + 1]});
            points.push_back({c.corners[2 * i] + dx * c.height * reach, c.corners[2 * i + 1] + dz * c.height * reach});
        }
        // The chains below need the points ordered by x, then z.
        std::sort(points.begin(), points.end());
        std::vector<std::pair<float, float>> hull;
        // Positive when the path from o over a to b turns left, with x to the right and z upwards.
        auto cross = [](const std::pair<float, float>& o, const std::pair<float, float>& a, const std::pair<float, float>& b) {
            return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
        };
        // The first pass builds the lower chain from left to right, the second the upper chain
        // back again. Points that make no left turn are dropped, including collinear ones and the
        // doubled corners of an overhead sun.
        for (int pass = 0; pass < 2; ++pass) {
            const size_t start = hull.size();
            for (size_t k = 0; k < points.size(); ++k) {
                const auto& p = pass == 0 ? points[k] : points[points.size() - 1 - k];
                while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0.0f) hull.pop_back();
                hull.push_back(p);
            }
            // The last point of each chain is the first of the other, so it is removed here to
            // appear once.
            hull.pop_back();
        }
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (const auto& p : hull) {
            lo[0] = std::min(lo[0], p.first), hi[0] = std::max(hi[0], p.first);
            lo[1] = std::min(lo[1], p.second), hi[1] = std::max(hi[1], p.second);
        }
        over(lo[0] - 1, lo[1] - 1, hi[0] + 1, hi[1] + 1, [&](float x, float z) {
            float inside = -1e30f; // the largest distance outside an edge (counter-clockwise hull)
            for (size_t k = 0; k < hull.size(); ++k) {
                const auto& a = hull[k];
                const auto& b = hull[(k + 1) % hull.size()];
                const float ex = b.first - a.first, ez = b.second - a.second, l = std::sqrt(ex * ex + ez * ez);
                if (l <= 0.0f) continue;
                // Signed distance from the edge's line, positive outside. This sign depends on the
                // hull's counter-clockwise order; reversing it would shade the outside instead.
                inside = std::max(inside, ((x - a.first) * ez - (z - a.second) * ex) / l);
            }
            // The rim is one unit wide and centred on the edge: half shadow on the edge itself,
            // full from half a unit inside.
            return 1.0f - Smoothstep(-0.5f, 0.5f, inside);
        });
    }
    for (int32_t j = 0; j < map.height; ++j) {
        for (int32_t i = 0; i < map.width; ++i) {
            const float l = light[static_cast<size_t>(j) * static_cast<size_t>(map.width) + static_cast<size_t>(i)];
            // Unshaded pixels are left alone, sparing them the conversion from and back to packed
            // colour.
            if (l < 1.0f) {
                uint32_t& p = map.picture.At(i, j);
                p = Argb(FromArgb(p) * l);
            }
        }
    }
}

// Paints the map: each pixel the ground's surface at its middle, lit by the sun on the
// slope, darkened in the casters' shadows.
void PaintMap(GroundMap& map, const levelwriter::Level& level, const Scenery& s, const std::vector<Course>& courses,
              const std::vector<Caster>& casters) {
    float sun[3];
    s.SunDirection(sun);
    map.picture = Picture(map.width, map.height);
    // Separate scales for the axes, because width and height are rounded to powers of two on their
    // own and pixels need not be square.
    const float px = static_cast<float>(map.width) / (map.area.x1 - map.area.x0);
    const float pz = static_cast<float>(map.height) / (map.area.z1 - map.area.z0);
    // Heights on a one-unit lattice over the area, for the slopes.
    const int32_t gw = static_cast<int32_t>(map.area.x1 - map.area.x0) + 3;
    // Three extra samples give a margin of one unit around the area: over 64 units there are 67,
    // from -1 to 65. Slopes at the border can then look a full unit to both sides.
    const int32_t gh = static_cast<int32_t>(map.area.z1 - map.area.z0) + 3;
    std::vector<float> heights(static_cast<size_t>(gw) * static_cast<size_t>(gh));
    for (int32_t j = 0; j < gh; ++j) {
        for (int32_t i = 0; i < gw; ++i) {
            heights[static_cast<size_t>(j) * static_cast<size_t>(gw) + static_cast<size_t>(i)] =
                levelwriter::GroundHeight(level, map.area.x0 + static_cast<float>(i - 1), map.area.z0 + static_cast<float>(j - 1));
        }
    }
    // Blends the four lattice heights around a point. The clamp stops just short of the last
    // sample so that the neighbour at i + 1 still exists.
    auto height = [&](float x, float z) {
        const float gx = std::clamp(x - map.area.x0 + 1.0f, 0.0f, static_cast<float>(gw - 1) - 0.001f);
        const float gz = std::clamp(z - map.area.z0 + 1.0f, 0.0f, static_cast<float>(gh - 1) - 0.001f);
        const int32_t i = static_cast<int32_t>(gx), j = static_cast<int32_t>(gz);
        const float tx = gx - static_cast<float>(i), tz = gz - static_cast<float>(j);
        auto at = [&](int32_t a, int32_t b) {
            return heights[static_cast<size_t>(std::min(b, gh - 1)) * static_cast<size_t>(gw) + static_cast<size_t>(std::min(a, gw - 1))];
        };
        return (at(i, j) * (1 - tx) + at(i + 1, j) * tx) * (1 - tz) + (at(i, j + 1) * (1 - tx) + at(i + 1, j + 1) * tx) * tz;
    };
    for (int32_t j = 0; j < map.height; ++j) {
        for (int32_t i = 0; i < map.width; ++i) {
            const float x = map.area.x0 + (static_cast<float>(i) + 0.5f) / px;
            const float z = map.area.z0 + (static_cast<float>(j) + 0.5f) / pz;
            const float h = height(x, z);
            // Rise per unit, taken across two units around the pixel, so 1 means 45 degrees.
            const float gx = (height(x + 1.0f, z) - height(x - 1.0f, z)) * 0.5f;
            const float gz = (height(x, z + 1.0f) - height(x, z - 1.0f)) * 0.5f;
            const float slope = std::sqrt(gx * gx + gz * gz);
            // Noise is read at level coordinates rather than pixels, so a pattern belongs to its
            // place and not to the picture it is painted in.
            const float broad = Fractal(x / 48.0f, z / 48.0f, 4, 101);
            const float fine = Fractal(x / 7.0f, z / 7.0f, 3, 102);
            const float speck = Hash(static_cast<int32_t>(std::floor(x * 4.0f)), static_cast<int32_t>(std::floor(z * 4.0f)), 103);
            // Grass: lush and lighter patches, dry meadows, drier on the heights.
            Rgb c = Mix(Bytes(70, 114, 44), Bytes(112, 144, 60), broad);
            c = Mix(c, Bytes(146, 148, 82), 0.6f * Smoothstep(0.6f, 0.78f, Fractal(x / 70.0f + 3.0f, z / 70.0f, 3, 104)));
            // Grows with height up to 45 units: at 22.5 the dry colour has a weight of 0.225.
            c = Mix(c, Bytes(138, 140, 86), 0.45f * Clamp01(h / 45.0f));
            c = c * (0.86f + 0.22f * fine + 0.08f * (speck - 0.5f));
            // Earth where it steepens, rock where it is steep and on the high tops.
            const Rgb earth = Bytes(126, 102, 72) * (0.85f + 0.3f * fine);
            const Rgb rock = Bytes(124, 120, 112) * (0.72f + 0.45f * Fractal(x / 5.0f, z / 5.0f, 3, 105));
            // Noise shifts the slope before the test so the border is ragged, not a contour line.
            // Unshifted, earth comes in between about 19 and 27 degrees, and the rock below
            // between about 30 and 40.
            c = Mix(c, earth, 0.7f * Smoothstep(0.34f, 0.52f, slope + (fine - 0.5f) * 0.25f));
            c = Mix(c, rock, Smoothstep(0.58f, 0.85f, slope + (broad - 0.5f) * 0.3f));
            c = Mix(c, rock, 0.8f * Smoothstep(30.0f, 44.0f, h + broad * 10.0f));
            // The roads' gravel verges, the railway's ballast.
            for (const Course& r : courses) {
                const float d = r.Distance(x, z);
                if (r.rail) {
                    if (d < 3.2f) {
                        const float stones = Hash(static_cast<int32_t>(std::floor(x * 8.0f)), static_cast<int32_t>(std::floor(z * 8.0f)), 106);
                        const Rgb ballast = Bytes(118, 112, 104) * (0.7f + 0.5f * stones);
                        c = Mix(c, ballast, 1.0f - Smoothstep(2.0f, 3.2f, d + (fine - 0.5f) * 0.6f));
                    }
                } else if (d < r.paved + 3.5f) {
                    // Negative on the paving itself, where the gravel is therefore full; asphalt
                    // ground is painted over it further down.
                    const float edge = d - r.paved;
                    const Rgb gravel = Bytes(148, 138, 118) * (0.78f + 0.4f * speck);
                    c = Mix(c, gravel, 1.0f - Smoothstep(0.5f, 2.4f, edge + (fine - 0.5f) * 1.4f));
                }
            }
            for (const Paving& p : s.paving) {
                if (!p.area.Contains(x, z, 1.0f)) continue;
                // Distance to the nearest edge of the area, negative outside it.
                const float inside = std::min({x - p.area.x0, p.area.x1 - x, z - p.area.z0, p.area.z1 - z});
                const float cover = Smoothstep(-1.0f, 0.6f, inside + (fine - 0.5f) * 0.8f);
                Rgb pave;
                if (p.style == "gravel") {
                    pave = Bytes(150, 142, 124) * (0.8f + 0.4f * speck);
                } else if (p.style == "yard") {
                    pave = Bytes(138, 116, 86) * (0.85f + 0.25f * fine + 0.1f * speck);
                } else {
                    // Slabs two units square, each a shade of its own, their joints darker.
                    const float su = x / 2.0f - std::floor(x / 2.0f), sv = z / 2.0f - std::floor(z / 2.0f);
                    // One value per slab, from the slab's whole-number position, so its shade is
                    // even across it. Joints take 0.12 of two units, about a quarter unit.
                    const float slab = 0.92f + 0.1f * Hash(static_cast<int32_t>(std::floor(x / 2.0f)), static_cast<int32_t>(std::floor(z / 2.0f)), 107);
                    pave = Bytes(160, 156, 146) * slab * (su < 0.12f || sv < 0.12f ? 0.85f : 1.0f) * (0.95f + 0.1f * fine);
                }
                c = Mix(c, pave, cover);
            }
            // The physics material replaces the colour instead of mixing with it, and comes after
            // verges and paving, so the surface drawn follows the one driven on. Points outside
            // all blocks, such as the skirt, skip this.
            if (const levelwriter::Block* b = BlockAt(level, x, z)) {
                const int32_t m = MaterialAt(level, *b, x, z);
                if (m == 0) c = Bytes(76, 76, 80) * (0.9f + 0.2f * speck);
                else if (m == 2) c = Bytes(160, 156, 148) * (0.85f + 0.25f * fine);
                else if (m == 3) c = Mix(Bytes(196, 222, 232), Bytes(230, 240, 246), fine) * (0.95f + 0.1f * speck);
                // After the materials, so that a kerb shows on whatever ground it crosses.
                if (InKerb(level, *b, x, z, levelwriter::Feature::KERB)) c = Bytes(188, 186, 178) * (0.9f + 0.15f * speck);
            }
            for (const Area& w : s.water) {
                const float inside = std::min({x - w.x0, w.x1 - x, z - w.z0, w.z1 - z}) + (fine - 0.5f) * 2.0f;
                if (inside < -4.0f) continue;
                const Rgb sand = Bytes(192, 176, 128) * (0.9f + 0.2f * speck);
                // The sine is moved into the range 0 to 1, and noise bends its phase so the waves
                // do not run as straight stripes.
                const float ripple = 0.5f + 0.5f * std::sin(x * 1.7f + Fractal(x / 6.0f, z / 3.0f, 2, 108) * 6.0f);
                const Rgb water = Mix(Bytes(44, 86, 104), Bytes(70, 118, 134), 0.4f * ripple + 0.4f * broad);
                c = Mix(c, sand, 1.0f - Smoothstep(-4.0f, -1.0f, inside));
                // Water blends in over 1.2 units around the shoreline, which the noise in inside
                // makes uneven. Coming last, it covers roads and paving as well.
                c = Mix(c, water, Smoothstep(-0.6f, 0.6f, inside));
            }
            // The sun on the slope, against its light on level ground.
            const float nl = std::sqrt(gx * gx + 1.0f + gz * gz);
            // The ground's normal against the sun. Level ground gives exactly sun[1] and keeps its
            // colour. With a sun of (0.6, 0.8, 0), a slope falling 0.75 a unit towards it gives
            // 1.0 and a factor of 1.22; facing away it gives 0.28, and the factor is held at 0.5.
            const float lit = (-gx * sun[0] + sun[1] - gz * sun[2]) / nl;
            c = c * std::clamp(1.0f + 1.1f * (lit - sun[1]), 0.5f, 1.3f);
            map.picture.At(i, j) = Argb(c);
        }
    }
    // Must follow the painting, as it multiplies the finished pixels.
    CastShadows(map, casters, sun);
}

// A terrain square's two triangles (the collision mesh's diagonal from (x0, z0) to (x1, z1)).
void SquareIndices(std::vector<uint16_t>* out, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    // The corners go around the square: a at (x0, z0), b at (x1, z0), c at (x1, z1), d at (x0,
    // z1). Both triangles wind the same way; another order would move the diagonal off the
    // collision mesh or flip a face.
    out->insert(out->end(), {a, c, b, a, d, c});
}

} // namespace

// The block a point lies in, or outside all blocks the nearest one within the skirt's distance,
// else -1. A skirt of zero or less gives no owner outside the blocks.
int32_t OwnerBlock(const levelwriter::Level& level, const Scenery& scenery, float x, float z) {
    if (const levelwriter::Block* b = BlockAt(level, x, z)) return b->number;
    if (scenery.skirt <= 0.0f) return -1;
    // Measured from the middle of the point's cell, so one cell has one owner however the point
    // lies in it.
    const float cx = (std::floor(x / kCell) + 0.5f) * kCell, cz = (std::floor(z / kCell) + 0.5f) * kCell;
    const levelwriter::Block* best = nullptr;
    float bestDistance = 1e30f;
    for (const levelwriter::Block& b : level.blocks) {
        const float d = RectDistance(BlockRect(b), cx, cz);
        // Distances within 0.001 count as equal and the lower number wins, which settles cells
        // midway between two blocks.
        if (d < bestDistance - 1e-3f || (std::fabs(d - bestDistance) <= 1e-3f && best && b.number < best->number)) {
            best = &b;
            bestDistance = d;
        }
    }
    return best && bestDistance <= scenery.skirt ? best->number : -1;
}

// Appends everything needed to draw one block under names that start with mesh. Lines and pictures
// are added to what out already holds. A failed Build returns before out is touched.
bool GroundLines(const levelwriter::Level& level, const Scenery& scenery, int16_t number, const std::string& mesh,
                 Generated* out, std::string* error) {
    levelwriter::BlockGround ground;
    if (!ground.Build(level, number, error)) return false;
    // Relies on Build having refused a number the level does not have, since FindBlock would
    // return null for it.
    const levelwriter::Block& block = *FindBlock(level, number);
    const RectF rect = BlockRect(block);
    const std::vector<Course> courses = Courses(level);
    const std::vector<Caster> casters = Casters(scenery);
    const float step = block.step;

    // The skirt: the cells beyond every block that this block draws.
    std::vector<std::pair<int32_t, int32_t>> skirt;
    // Starts inside out so that the first cell sets all four edges.
    RectF skirtArea{1e30f, 1e30f, -1e30f, -1e30f};
    if (scenery.skirt > 0.0f) {
        // One cell more than the skirt's distance needs; OwnerBlock makes the exact cut.
        const int32_t reach = static_cast<int32_t>(std::ceil(scenery.skirt / kCell)) + 1;
        for (int32_t cz = block.cells[1] - reach; cz <= block.cells[3] + reach; ++cz) {
            for (int32_t cx = block.cells[0] - reach; cx <= block.cells[2] + reach; ++cx) {
                const float x = (static_cast<float>(cx) + 0.5f) * kCell, z = (static_cast<float>(cz) + 0.5f) * kCell;
                // Neighbouring blocks run the same test, and as a cell has one owner their skirts
                // do not overlap.
                if (BlockAt(level, x, z) != nullptr || OwnerBlock(level, scenery, x, z) != number) continue;
                skirt.push_back({cx, cz});
                skirtArea.x0 = std::min(skirtArea.x0, static_cast<float>(cx) * kCell);
                skirtArea.z0 = std::min(skirtArea.z0, static_cast<float>(cz) * kCell);
                skirtArea.x1 = std::max(skirtArea.x1, static_cast<float>(cx + 1) * kCell);
                skirtArea.z1 = std::max(skirtArea.z1, static_cast<float>(cz + 1) * kCell);
            }
        }
    }

    // The pictures.
    GroundMap map;
    map.area = rect;
    map.width = PowerOfTwo((rect.x1 - rect.x0) * scenery.pixels);
    map.height = PowerOfTwo((rect.z1 - rect.z0) * scenery.pixels);
    PaintMap(map, level, scenery, courses, casters);
    GroundMap skirtMap;
    if (!skirt.empty()) {
        // The box around all skirt cells, which may also take in ground this block does not draw;
        // it only costs pixels.
        skirtMap.area = skirtArea;
        skirtMap.width = PowerOfTwo((skirtArea.x1 - skirtArea.x0) * kSkirtPixels);
        skirtMap.height = PowerOfTwo((skirtArea.z1 - skirtArea.z0) * kSkirtPixels);
        PaintMap(skirtMap, level, scenery, courses, casters);
    }
    const std::string mapName = mesh + "_MAP", skirtName = mesh + "_SKIRT", detailName = mesh + "_DETAIL";
    // Indexed by RoadStyle, so the order has to follow that enum.
    const std::string roadNames[ROAD_STYLES] = {mesh + "_ROAD2", mesh + "_ROAD4", mesh + "_PLAIN"};

    // The groups: terrain over the grid's vertices, the skirt's cells, and the roads' squares.
    const int32_t width = ground.columns + 1;
    std::vector<Vertex2> terrain;
    // All grid vertices go in, even those only roads use, so that the grid's own indices serve the
    // terrain unchanged.
    for (int32_t v = 0; v < ground.GridVertexCount(); ++v) {
        const float* p = &ground.vertices[3 * static_cast<size_t>(v)];
        terrain.push_back({p[0], p[1], p[2], kNeutral, map.U(p[0]), map.V(p[2]), p[0] / kDetailRepeat, p[2] / kDetailRepeat});
    }
    std::vector<uint16_t> terrainIndices;
    std::vector<Vertex> roads[ROAD_STYLES];
    std::vector<uint16_t> roadIndices[ROAD_STYLES];
    for (int32_t iz = 0; iz < ground.rows; ++iz) {
        for (int32_t ix = 0; ix < ground.columns; ++ix) {
            // Indices are 16 bits wide, so a block's grid may hold at most 65536 vertices.
            const uint16_t a = static_cast<uint16_t>(iz * width + ix), b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + 1 + width), d = static_cast<uint16_t>(a + width);
            const float x0 = ground.origin[0] + static_cast<float>(ix) * step, z0 = ground.origin[1] + static_cast<float>(iz) * step;
            // The middle decides for the whole square: it is either terrain or road, not split.
            const float mx = x0 + step * 0.5f, mz = z0 + step * 0.5f;
            bool water = false;
            for (const Area& w : scenery.water) water = water || w.Contains(mx, mz);
            // Paved ground under water stays terrain, because the water is painted in the map,
            // which road squares do not show.
            if (MaterialAt(level, block, mx, mz) != 0 || water) {
                SquareIndices(&terrainIndices, a, b, c, d);
                continue;
            }
            // A paved square: the road it lies on alone, or plain asphalt.
            const Course* on = nullptr;
            int32_t count = 0;
            for (const Course& r : courses) {
                if (r.rail) continue;
                float across, along;
                r.Project(mx, mz, &across, &along);
                // Half a square of overhang at each end catches the squares whose middle falls
                // just past a junction. With a step of 4, along may run from -2 to length + 2.
                if (std::fabs(across) < r.paved && along > -0.5f * step && along < r.length + 0.5f * step) {
                    on = &r;
                    ++count;
                }
            }
            RoadStyle style = ROAD_PLAIN;
            // Where courses cross, count exceeds 1 and no one road's markings fit, so the square
            // stays plain. A road wider than its picture stays plain too; the 0.01 absorbs
            // rounding.
            if (count == 1 && on->paved <= kRoadAcross * 0.5f + 0.01f) style = on->lanes >= 4 ? ROAD_FOUR_LANE : ROAD_TWO_LANE;
            std::vector<Vertex>& out = roads[style];
            const uint16_t first = static_cast<uint16_t>(out.size());
            // Road squares get four vertices of their own, as neighbours may need other picture
            // coordinates at the same corner. The order is the one SquareIndices expects.
            for (uint16_t corner : {a, b, c, d}) {
                const float* p = &ground.vertices[3 * static_cast<size_t>(corner)];
                Vertex v{p[0], p[1], p[2], kNeutral, 0.0f, 0.0f};
                if (style == ROAD_PLAIN) {
                    v.u = p[0] / kRoadAcross;
                    v.v = p[2] / RoadAlong(ROAD_PLAIN);
                } else {
                    float across, along;
                    on->Project(p[0], p[2], &across, &along);
                    // The centre line falls on the middle of the picture, and half of kRoadAcross
                    // to either side reaches its edges.
                    v.u = 0.5f + across / kRoadAcross;
                    v.v = along / RoadAlong(style);
                }
                out.push_back(v);
            }
            SquareIndices(&roadIndices[style], first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                          static_cast<uint16_t>(first + 3));
        }
    }
    std::vector<Vertex2> skirtVertices;
    std::vector<uint16_t> skirtIndices;
    // Squares along a cell's side. The step has to divide kCell evenly, or the squares stop short
    // of the cell's far edge.
    const int32_t per = static_cast<int32_t>(kCell / step);
    for (const auto& [cx, cz] : skirt) {
        const uint16_t first = static_cast<uint16_t>(skirtVertices.size());
        // Keeps the 16-bit indices in range; cells past this limit are left out of the skirt.
        if (skirtVertices.size() + static_cast<size_t>((per + 1) * (per + 1)) > 65000) break;
        for (int32_t j = 0; j <= per; ++j) {
            for (int32_t i = 0; i <= per; ++i) {
                const float x = static_cast<float>(cx) * kCell + static_cast<float>(i) * step;
                const float z = static_cast<float>(cz) * kCell + static_cast<float>(j) * step;
                // Adjoining cells repeat their border vertices, at the same places and heights, so
                // no gap opens between them.
                skirtVertices.push_back({x, levelwriter::GroundHeight(level, x, z), z, kNeutral, skirtMap.U(x), skirtMap.V(z),
                                         x / kDetailRepeat, z / kDetailRepeat});
            }
        }
        for (int32_t j = 0; j < per; ++j) {
            for (int32_t i = 0; i < per; ++i) {
                // A row holds per + 1 vertices: with per = 8, the square at 0 uses 0, 1, 10 and 9.
                const uint16_t a = static_cast<uint16_t>(first + j * (per + 1) + i);
                SquareIndices(&skirtIndices, a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + per + 2),
                              static_cast<uint16_t>(a + per + 1));
            }
        }
    }

    // The ground of the blocks around, under their own: where one is not in (a town keeps
    // its own block, a block comes in only near it) its ground still lies there.
    struct Under {
        // Also the name of its picture, and the stem of its material and buffer names.
        std::string name;
        GroundMap map;
        std::vector<Vertex2> vertices;
        std::vector<uint16_t> indices;
    };
    std::vector<Under> unders;
    for (const levelwriter::Block& other : level.blocks) {
        const RectF area = BlockRect(other);
        // The gap between the two blocks along x, zero where they touch or overlap. Touching
        // blocks are therefore at distance 0 and included.
        const float gx = std::max({area.x0 - rect.x1, rect.x0 - area.x1, 0.0f});
        const float gz = std::max({area.z0 - rect.z1, rect.z0 - area.z1, 0.0f});
        if (other.number == number || scenery.skirt <= 0.0f || std::sqrt(gx * gx + gz * gz) > scenery.skirt) continue;
        Under u;
        u.name = mesh + "_UNDER" + std::to_string(other.number);
        u.map.area = area;
        u.map.width = PowerOfTwo((area.x1 - area.x0) * kUnderPixels);
        u.map.height = PowerOfTwo((area.z1 - area.z0) * kUnderPixels);
        PaintMap(u.map, level, scenery, courses, casters);
        // Squares along the block's side. A block 256 units wide gets 16 squares, 17 vertices and
        // a picture 128 pixels wide.
        const int32_t nx = static_cast<int32_t>((area.x1 - area.x0) / kUnderStep);
        const int32_t nz = static_cast<int32_t>((area.z1 - area.z0) / kUnderStep);
        for (int32_t j = 0; j <= nz; ++j) {
            for (int32_t i = 0; i <= nx; ++i) {
                const float x = area.x0 + static_cast<float>(i) * kUnderStep, z = area.z0 + static_cast<float>(j) * kUnderStep;
                u.vertices.push_back({x, levelwriter::GroundHeight(level, x, z) - kUnderDepth, z, kNeutral, u.map.U(x),
                                      u.map.V(z), x / kDetailRepeat, z / kDetailRepeat});
            }
        }
        for (int32_t j = 0; j < nz; ++j) {
            for (int32_t i = 0; i < nx; ++i) {
                // Numbering starts from 0 for each neighbour, because each has buffers of its own.
                const uint16_t a = static_cast<uint16_t>(j * (nx + 1) + i);
                SquareIndices(&u.indices, a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + nx + 2),
                              static_cast<uint16_t>(a + nx + 1));
            }
        }
        unders.push_back(std::move(u));
    }

    // The lines: pictures, materials, buffers, the mesh.
    std::string& lines = out->lines;
    // Stores the pixels and writes the line that names them. Levels count each halving of the
    // longer side down to 1, so 1024 pixels give 11.
    auto picture = [&](const std::string& name, Picture p, const std::string& format) {
        uint32_t levels = 1;
        for (int32_t m = std::max(p.width, p.height); m > 1; m /= 2) ++levels;
        out->pictures.push_back({name, std::move(p), format, levels});
        lines += "painted " + name + " " + format + " " + std::to_string(levels) + "\n";
    };
    // Moves the pixels out, which is why all painting is done by now. The detail picture that
    // follows is written once and shared by the terrain, skirt and neighbour materials.
    picture(mapName, std::move(map.picture), "DXT1");
    picture(detailName, PaintDetail(), "DXT5");
    if (!skirt.empty()) picture(skirtName, std::move(skirtMap.picture), "DXT1");
    // The terrain: the map (clamped) times the detail's light, times the doubled vertex colour.
    lines += "material " + mesh + "_TERRAIN vs=4 ps=4 flags=0x60\nlayer 0 image=" + mapName + " u=3 v=3\nlayer 0 image=" +
             detailName + "\n";
    if (!skirt.empty()) {
        lines += "material " + mesh + "_SKIRTMAT vs=4 ps=4 flags=0x60\nlayer 0 image=" + skirtName + " u=3 v=3\nlayer 0 image=" +
                 detailName + "\n";
    }
    std::vector<GroupText> groups;
    AppendIndexLine(&lines, mesh + "_TI", terrainIndices);
    AppendVertexLine(&lines, mesh + "_TV", terrain);
    // A block paved all over has no terrain squares, and then no group refers to the buffers
    // above.
    if (!terrainIndices.empty()) groups.push_back({mesh + "_TERRAIN", mesh + "_TI", mesh + "_TV", terrain.size(), terrainIndices.size()});
    if (!skirtIndices.empty()) {
        AppendIndexLine(&lines, mesh + "_SI", skirtIndices);
        AppendVertexLine(&lines, mesh + "_SV", skirtVertices);
        groups.push_back({mesh + "_SKIRTMAT", mesh + "_SI", mesh + "_SV", skirtVertices.size(), skirtIndices.size()});
    }
    for (Under& u : unders) {
        picture(u.name, std::move(u.map.picture), "DXT1");
        lines += "material " + u.name + "_MAT vs=4 ps=4 flags=0x60\nlayer 0 image=" + u.name + " u=3 v=3\nlayer 0 image=" +
                 detailName + "\n";
        AppendIndexLine(&lines, u.name + "_I", u.indices);
        AppendVertexLine(&lines, u.name + "_V", u.vertices);
        groups.push_back({u.name + "_MAT", u.name + "_I", u.name + "_V", u.vertices.size(), u.indices.size()});
    }
    for (int32_t s = 0; s < ROAD_STYLES; ++s) {
        // A style no square uses is passed over before its picture is painted.
        if (roadIndices[s].empty()) continue;
        picture(roadNames[s], PaintRoad(static_cast<RoadStyle>(s)), "DXT1");
        // The roads' pictures wrap along them and stop at their edges.
        lines += "material " + roadNames[s] + "_MAT vs=0 ps=0 flags=0x60\nlayer 0 image=" + roadNames[s] +
                 (s == ROAD_PLAIN ? "" : " u=3") + "\n";
        AppendIndexLine(&lines, roadNames[s] + "_I", roadIndices[s]);
        AppendVertexLine(&lines, roadNames[s] + "_V", roads[s]);
        groups.push_back({roadNames[s] + "_MAT", roadNames[s] + "_I", roadNames[s] + "_V", roads[s].size(), roadIndices[s].size()});
    }
    // Comes last, once groups lists all the materials and buffers with their counts.
    AppendMeshLines(&lines, mesh, 1, groups);
    return true;
}

} // namespace landscape
