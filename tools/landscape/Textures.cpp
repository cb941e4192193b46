/*
 * Paints, by arithmetic alone, the pictures a landscape is drawn with: a road surface in one of
 * three styles, a detail picture, and an atlas of square tiles for walls, roofs, trees, rocks,
 * wood, metal and signs. Most atlas tiles come from a small colour function of (u, v) that
 * FillTile runs over the tile; the speed sign and the town boards hold text, so they are drawn on
 * a canvas first and then pasted in. Patterns come from hashes and noise with fixed seeds, not
 * from a random generator with state, so the order in which tiles are painted does not change how
 * they look. Painters that need a font can fail, and they then return false without having written
 * their output picture.
 */
#include "Textures.h"

#include "Canvas.h"
#include "Measures.h"
#include "MeshBuilder.h"
#include "Models.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace landscape {

namespace {


// Fills a tile (gutter included: its edge pixels carry on into it) from a function of the
// tile's coordinates (0..1 over its inner part).
void FillTile(Picture& atlas, int32_t tile, const std::function<Rgb(float, float)>& paint, int32_t span = 1) {
    // A tile number counts along the rows of the atlas: with 8 tiles across, tile 10 would be
    // column 2, row 1. A span above 1 takes in the tiles to the right, so they must lie in the
    // same row.
    const int32_t x0 = (tile % kTilesAcross) * kTileSize, y0 = (tile / kTilesAcross) * kTileSize;
    const int32_t width = kTileSize * span;
    const float inner = static_cast<float>(kTileSize - 2 * kTileGutter);
    const float innerWide = static_cast<float>(width - 2 * kTileGutter);
    for (int32_t y = 0; y < kTileSize; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Pixel centres are measured from the inner part, so gutter pixels come out below 0 or
            // above 1. The clamp turns these into exactly 0 or 1, which makes the gutter repeat
            // the edge colour; without it, filtering at the tile's border would pull in a foreign
            // colour.
            const float u = Clamp01((static_cast<float>(x - kTileGutter) + 0.5f) / innerWide);
            const float v = Clamp01((static_cast<float>(y - kTileGutter) + 0.5f) / inner);
            atlas.At(x0 + x, y0 + y) = Argb(paint(u, v));
        }
    }
}

// Noise over a tile that wraps across u (so bays of one wall join) at `cells` lattice cells.
float WrapNoise(float u, float v, int32_t cells, uint32_t seed, int octaves = 3) {
    // The cell count is passed twice over: as the scale of u and v, and as the period at which the
    // lattice repeats. The two match only when the caller gives the full 0..1 range; callers that
    // scale u or v first stretch the noise into streaks instead.
    return Fractal(u * static_cast<float>(cells), v * static_cast<float>(cells), octaves, seed, cells);
}

// Varies brightness around the base colour, the same for red, green and blue. Noise of 0.5 leaves
// it unchanged; with amount 0.1, noise 0 gives a factor of 0.9 and noise 1 gives 1.1.
Rgb Grain(const Rgb& base, float u, float v, int32_t cells, uint32_t seed, float amount) {
    return base * (1.0f + amount * (WrapNoise(u, v, cells, seed) - 0.5f) * 2.0f);
}

// Brick courses: mortar lines every `rows` a tile, bricks offset every other course.
Rgb Brick(float u, float v, const Rgb& brick, const Rgb& mortar, uint32_t seed) {
    // Bricks to a course must stay a whole number, so that the joints at u = 0 and u = 1 fall at
    // the same place and neighbouring bays line up.
    const float rows = 12.0f, perRow = 4.0f;
    const float row = std::floor(v * rows);
    const float fu = u * perRow + (static_cast<int32_t>(row) % 2 ? 0.5f : 0.0f);
    // These are the positions inside one brick, 0..1 each way. For u = 0.1, v = 0.1: v * 12 = 1.2,
    // so course 1 (odd, shifted by half) and bv = 0.2; fu = 0.4 + 0.5 = 0.9, so bu = 0.9 and the
    // point is brick, not mortar.
    const float bu = fu - std::floor(fu), bv = v * rows - row;
    if (bv < 0.12f || bu < 0.04f) return Grain(mortar, u, v, 16, seed, 0.1f);
    // Hashing the brick's own column and course gives one shade to the whole brick, so neighbours
    // differ but no brick is split in two tones.
    const float shade = 0.85f + 0.3f * Hash(static_cast<int32_t>(std::floor(fu)), static_cast<int32_t>(row), seed);
    return Grain(brick * shade, u, v, 32, seed + 1, 0.12f);
}

// Stone blocks: larger and less regular than bricks.
Rgb Stone(float u, float v, const Rgb& stone, uint32_t seed) {
    const float rows = 6.0f;
    const float row = std::floor(v * rows);
    // Each course is pushed along by its own hashed amount, up to 0.8 of a block, instead of the
    // regular half step of the bricks. That is what makes the joints look irregular.
    const float fu = u * 2.5f + Hash(0, static_cast<int32_t>(row), seed) * 0.8f;
    const float bu = fu - std::floor(fu), bv = v * rows - row;
    // The joint is the stone's own colour darkened, so a new stone colour needs no matching mortar
    // colour.
    if (bv < 0.07f || bu < 0.025f) return stone * 0.6f;
    const float shade = 0.85f + 0.25f * Hash(static_cast<int32_t>(std::floor(fu)), static_cast<int32_t>(row), seed);
    return Grain(stone * shade, u, v, 24, seed + 2, 0.15f);
}

// What sets one town apart from another. Roof patterns are not here: PaintRoof picks them by town
// number, so a change in the order of the towns has to be made in both places.
struct TownLook {
    Rgb frame;   // window frames and door
    Rgb board;   // the name board's ground
    int32_t wall; // 0 brick, 1 render, 2 sandstone, 3 grey stone
};

// Indexed by a town number from 0 to 3 with no range check. PaintAtlas counts towns from 1 when it
// looks up names and subtracts one before it reaches this table.
const TownLook kTowns[4] = {{Bytes(235, 235, 228), Bytes(22, 96, 58), 0},
                            {Bytes(40, 70, 140), Bytes(24, 58, 130), 1},
                            {Bytes(40, 100, 60), Bytes(112, 70, 34), 2},
                            {Bytes(120, 30, 40), Bytes(118, 28, 42), 3}};

// The wall behind everything else on a facade. The tiles with a window or a door call it for the
// pixels their openings leave free, with the same u and v, so courses run on unbroken from one
// wall tile to the next.
Rgb WallSurface(int32_t town, float u, float v) {
    switch (kTowns[town].wall) {
    case 0: return Brick(u, v, Bytes(150, 72, 52), Bytes(190, 180, 165), 31);
    case 1: return Grain(Bytes(226, 222, 208), u, v, 8, 32, 0.06f);
    case 2: return Stone(u, v, Bytes(204, 174, 118), 33);
    default: return Stone(u, v, Bytes(152, 152, 146), 34);
    }
}

// Colours one point of a window whose glass fills (x0, y0)-(x1, y1), with v growing downwards.
// Outside the frame and sill it returns a negative colour, which means "no window here": callers
// must test r and paint the wall instead, never store that value.
Rgb Window(int32_t town, float u, float v, float x0, float y0, float x1, float y1) {
    const Rgb frame = kTowns[town].frame;
    const float f = 0.035f;
    // The lower margin is wider than the other three to leave room for the sill. For glass ending
    // at y1 = 0.68 the frame runs to 0.715 and the sill from there to 0.74.
    if (u < x0 - f || u > x1 + f || v < y0 - f || v > y1 + 0.06f) return Rgb{-1, -1, -1};
    if (v > y1 + f) return Bytes(200, 198, 190); // the sill
    if (u < x0 || u > x1 || v < y0 || v > y1) return frame;
    // Glazing bars, and the sky's reflection brightening towards the top.
    if (std::fabs(u - (x0 + x1) * 0.5f) < 0.012f || std::fabs(v - (y0 + y1) * 0.5f) < 0.012f) return frame;
    // t is 0 at the top of the glass and 1 at the bottom, so the lighter sky colour comes first.
    // The hash below takes only the column, in fortieths of the tile, which gives faint upright
    // streaks.
    const float t = (v - y0) / (y1 - y0);
    return Mix(Bytes(120, 150, 175), Bytes(40, 52, 66), t) * (0.9f + 0.2f * Hash(static_cast<int32_t>(u * 40), 1, 9));
}

// Fills four tiles in a row for a town, starting at TILE_WALL + 4 * town: bare wall, wall with a
// window, wall with a door, and shop front. Code that picks wall tiles relies on this order.
void PaintWalls(Picture& atlas, int32_t town) {
    const int32_t base = TILE_WALL + 4 * town;
    FillTile(atlas, base, [&](float u, float v) { return WallSurface(town, u, v); });
    FillTile(atlas, base + 1, [&](float u, float v) {
        const Rgb w = Window(town, u, v, 0.28f, 0.22f, 0.72f, 0.68f);
        return w.r >= 0.0f ? w : WallSurface(town, u, v);
    });
    FillTile(atlas, base + 2, [&](float u, float v) {
        const Rgb frame = kTowns[town].frame;
        if (u > 0.3f && u < 0.7f && v > 0.26f) {
            // The tests run from the outside in, and the first that matches wins: surround, then
            // fanlight, then the door leaf with its dark panel lines. Moving the leaf up would
            // paint over the other two.
            if (u < 0.33f || u > 0.67f || v < 0.29f) return frame * 0.8f;
            if (v < 0.4f) return Bytes(60, 70, 85); // the fanlight
            const float panel = (std::fabs(u - 0.5f) < 0.012f || std::fabs(v - 0.7f) < 0.01f) ? 0.75f : 1.0f;
            return frame * panel * (0.9f + 0.1f * v);
        }
        if (v > 0.96f && u > 0.26f && u < 0.74f) return Bytes(160, 158, 150); // the step
        return WallSurface(town, u, v);
    });
    FillTile(atlas, base + 3, [&](float u, float v) {
        if (v > 0.82f) return WallSurface(town, u, v) * 0.9f; // the panel under the window
        // The shop window is a very wide window, 0.07 to 0.93, so little wall is left at its
        // sides. Its sill ends at 0.84, but the panel test above already takes everything below
        // 0.82.
        const Rgb w = Window(town, u, v, 0.07f, 0.12f, 0.93f, 0.78f);
        return w.r >= 0.0f ? w : WallSurface(town, u, v);
    });
}

// The town number itself chooses the covering. In the patterns laid in rows, the dark band lies at
// the high-v end of each row and reads as the shadow under its lower edge, so the tile has to be
// laid with v running down the slope.
void PaintRoof(Picture& atlas, int32_t town) {
    FillTile(atlas, TILE_ROOF + town, [&](float u, float v) {
        switch (town) {
        case 0: { // slates
            const float rows = 10.0f, row = std::floor(v * rows);
            const float fu = u * 6.0f + (static_cast<int32_t>(row) % 2 ? 0.5f : 0.0f);
            const float edge = v * rows - row;
            const Rgb slate = Bytes(78, 82, 92) * (0.85f + 0.3f * Hash(static_cast<int32_t>(std::floor(fu)), static_cast<int32_t>(row), 41));
            return edge > 0.85f || fu - std::floor(fu) < 0.04f ? slate * 0.6f : slate;
        }
        case 1: { // red pantiles
            const float rows = 8.0f, row = std::floor(v * rows), edge = v * rows - row;
            // Seven whole waves fit across the tile, so the cosine has the same value at u = 0 and
            // u = 1 and adjoining roof pieces show no seam. The factor runs from 0.5 in the
            // troughs to 1 on the crests.
            const float wave = 0.75f + 0.25f * std::cos(u * 2.0f * kPi * 7.0f);
            return Bytes(168, 70, 48) * wave * (edge > 0.82f ? 0.65f : 1.0f) * (0.9f + 0.2f * WrapNoise(u, v, 8, 42));
        }
        case 2: { // green metal sheet with ribs
            // The distance from the middle of each eighth of the tile: a rib is the narrow band
            // where it is under 0.06, so there are eight ribs and none sits on the tile's edge.
            const float rib = std::fabs(std::fmod(u * 8.0f, 1.0f) - 0.5f);
            return Bytes(58, 104, 72) * (rib < 0.06f ? 1.25f : 0.95f) * (0.95f + 0.1f * WrapNoise(u, v, 4, 43));
        }
        default: { // brown shingles
            const float rows = 12.0f, row = std::floor(v * rows);
            const float fu = u * 8.0f + Hash(0, static_cast<int32_t>(row), 44);
            const Rgb s = Bytes(120, 78, 50) * (0.8f + 0.35f * Hash(static_cast<int32_t>(std::floor(fu)), static_cast<int32_t>(row), 45));
            return v * rows - row > 0.85f ? s * 0.6f : s;
        }
        }
    });
}

// A board of the town's colour with a white rim and its name in white, `width` x `height`
// pixels.
bool PaintBoard(const std::string& name, int32_t town, const std::string& font, int32_t width, int32_t height,
                Picture* out, std::string* error) {
    const Rgb ground = kTowns[town].board;
    casinodata::Canvas canvas(width, height, Argb(ground));
    // All measures follow the height, so the board keeps its look at any size: a height of 100
    // gives an inset of 6.25, a rim of about 4.5 and lettering that starts at 55 pixels.
    const float inset = static_cast<float>(height) / 16.0f, rim = static_cast<float>(height) / 22.0f;
    canvas.FrameRect(inset, inset, static_cast<float>(width) - 2.0f * inset, static_cast<float>(height) - 2.0f * inset, rim,
                     0xFFFFFFFFu);
    // Lettering starts at 55% of the height and shrinks a pixel at a time until the name leaves a
    // quarter of the height free at each side. It stops at 8 pixels even if the name is still too
    // wide, so the loop ends for any name.
    int32_t pixels = height * 11 / 20;
    while (pixels > 8 && casinodata::Canvas::TextWidth(font, pixels, name) > width - height / 2) --pixels;
    if (!canvas.DrawText(font, pixels, name, static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f,
                         0xFFFFFFFFu, 0, 0, error)) {
        return false;
    }
    *out = Picture(width, height);
    out->argb = canvas.Pixels();
    return true;
}

// Draws at the size of a tile's inner part, so PasteInner can place it without scaling. The red
// disc goes down first and the smaller white one over it, which leaves the rim; the number must
// come last.
bool PaintSpeedSign(const std::string& font, Picture* out, std::string* error) {
    const int32_t size = kTileSize - 2 * kTileGutter;
    casinodata::Canvas canvas(size, size, Argb(Bytes(130, 135, 140)));
    const float c = static_cast<float>(size) * 0.5f;
    canvas.FillEllipse(c, c, c - 1.0f, c - 1.0f, 0xFFC81E1Eu);
    canvas.FillEllipse(c, c, c * 0.74f, c * 0.74f, 0xFFFFFFFFu);
    if (!canvas.DrawText(font, size * 2 / 5, "50", c, c, 0xFF141414u, 0, 0, error)) return false;
    *out = Picture(size, size);
    out->argb = canvas.Pixels();
    return true;
}

// Puts a finished picture into the inner part of a tile and builds the gutter that FillTile would
// have made. The picture may be wider than one tile, as the town boards are: it then runs over the
// tiles to the right, and the gutter goes round the whole. It needs at least one pixel each way,
// or the clamps below have no valid range.
void PasteInner(Picture& atlas, int32_t tile, const Picture& p) {
    const int32_t x0 = (tile % kTilesAcross) * kTileSize + kTileGutter;
    const int32_t y0 = (tile / kTilesAcross) * kTileSize + kTileGutter;
    atlas.Paste(p, x0, y0);
    // The gutter carries the picture's edge pixels on.
    for (int32_t y = -kTileGutter; y < p.height + kTileGutter; ++y) {
        for (int32_t x = -kTileGutter; x < p.width + kTileGutter; ++x) {
            if (x >= 0 && y >= 0 && x < p.width && y < p.height) continue;
            // Clamping finds the nearest pixel of the picture: the four corner areas of the gutter
            // each take one corner pixel, the sides repeat the edge next to them.
            const int32_t sx = std::clamp(x, 0, p.width - 1), sy = std::clamp(y, 0, p.height - 1);
            atlas.At(x0 + x, y0 + y) = p.At(sx, sy);
        }
    }
}

} // namespace

// The length of road, in world units, that one copy of the picture covers. PaintRoad sizes its
// dashes by it, so whoever lays the picture must stretch one copy over the same length.
float RoadAlong(RoadStyle style) { return style == ROAD_PLAIN ? 16.0f : 32.0f; }

// Paints one stretch of road, u across and v along. Each pixel gets an asphalt colour and a shade
// first, then the strength of the paint over it, and the two are mixed at the end, so markings
// cover grain and wheel tracks alike.
Picture PaintRoad(RoadStyle style) {
    // The two-lane road is most of what is driven on: it gets the sharpest picture.
    const int32_t w = style == ROAD_TWO_LANE ? 256 : 128;
    // A marked road is twice as long in pixels as it is wide: 256 x 512 for two lanes, 128 x 256
    // for four. The plain one is 128 x 128 and covers half the length.
    const int32_t h = style == ROAD_PLAIN ? 128 : 2 * w;
    const float along = RoadAlong(style);
    const int32_t cellsV = static_cast<int32_t>(along * 2.0f), cellsU = 32;
    // A picture 128 wide steps through the hash by 2, one 256 wide by 1.
    const int32_t px = 256 / w; // the grain's hashes at the two-lane picture's scale
    Picture p(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            const float lat = (u - 0.5f) * kRoadAcross;   // units from the middle
            const float at = v * along;                     // units along
            // Asphalt: fine grain, a few darker patches and lighter wheel tracks.
            const float grain = Hash(x * px, y * px, 7) * 0.5f + TilingNoise(u * cellsU, v * cellsV, cellsV, 8) * 0.5f;
            const float patches = Fractal(u * 4.0f, v * along / 4.0f, 3, 9, static_cast<int32_t>(along / 4.0f));
            float shade = 0.86f + 0.22f * grain - 0.12f * Smoothstep(0.55f, 0.75f, patches);
            Rgb c = Bytes(74, 74, 78);
            if (style != ROAD_PLAIN) {
                // Worn lighter where the wheels run, in the middle of each lane.
                for (float track : {-3.0f, -1.0f, 1.0f, 3.0f}) shade += 0.05f * std::exp(-(lat - track) * (lat - track) * 3.0f);
            }
            // Strength of a painted line at this pixel: 1 in its middle, fading over 0.06 units at
            // each side so the edge is not jagged. A width of 0.22 is full out to 0.08 from the
            // centre and gone at 0.14.
            auto line = [&](float centre, float width) {
                return 1.0f - Smoothstep(width * 0.5f - 0.03f, width * 0.5f + 0.03f, std::fabs(lat - centre));
            };
            float paint = 0.0f;
            if (style == ROAD_TWO_LANE) {
                // Paved shoulders, a shade lighter and rougher, with a crumbling outer edge.
                if (std::fabs(lat) > 4.2f) {
                    // The shoulder begins at 4.2, just past the outer edge of the line at 4.0,
                    // which fades out at 4.14. Moving one means moving the other.
                    c = Bytes(88, 86, 84);
                    shade += 0.1f * (Hash(x / 2, y / 2, 10) - 0.5f);
                    if (std::fabs(lat) > 7.6f) shade *= 0.8f + 0.2f * Hash(x, y / 3, 11);
                }
                paint = std::max(line(-4.0f, 0.22f), line(4.0f, 0.22f));
                // A dash of 6 units, then a gap of 10. The period of 16 goes exactly twice into
                // the 32 units of the picture, so the dashes carry on evenly where copies meet.
                const float dash = std::fmod(at, 16.0f);
                if (dash < 6.0f) paint = std::max(paint, line(0.0f, 0.16f));
            } else if (style == ROAD_FOUR_LANE) {
                paint = std::max(line(-7.6f, 0.22f), line(7.6f, 0.22f));
                // Two thin lines, 0.18 to each side of the middle, make the double centre line.
                // Taking the larger strength rather than the sum keeps paint from going above 1
                // where lines come close.
                paint = std::max(paint, std::max(line(-0.18f, 0.12f), line(0.18f, 0.12f)));
                const float dash = std::fmod(at, 12.0f);
                if (dash < 4.0f) paint = std::max(paint, std::max(line(-4.0f, 0.15f), line(4.0f, 0.15f)));
            }
            // Worn paint: a little of the asphalt shows through.
            paint *= 0.8f + 0.2f * Hash(x, y, 12);
            c = Mix(c * shade, Bytes(232, 232, 226), paint);
            p.At(x, y) = Argb(c);
        }
    }
    return p;
}

// A square picture that repeats both ways: each noise runs over a whole number of its periods
// across and along. The colour is the same mid grey throughout; the pattern is handed to Argb
// separately, as its second argument.
Picture PaintDetail() {
    const int32_t size = 256;
    Picture p(size, size);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size), v = static_cast<float>(y) / static_cast<float>(size);
            // Clumps, blades (streaks across) and a fine speckle.
            const float clumps = Fractal(u * 8.0f, v * 8.0f, 3, 21, 8);
            const float blades = TilingNoise(u * 64.0f, v * 16.0f, 16, 22);
            const float speckle = Hash(x, y, 23);
            // Each part is centred on zero before it is added, so the result varies about 0.5.
            // With all three at their limits of 0 or 1 it stays between 0.2 and 0.8.
            const float light = 0.5f + 0.32f * (clumps - 0.5f) + 0.16f * (blades - 0.5f) + 0.12f * (speckle - 0.5f);
            p.At(x, y) = Argb(Rgb{0.5f, 0.5f, 0.5f}, Clamp01(light));
        }
    }
    return p;
}

// Paints every tile into a local atlas and moves it to the caller at the very end, so a failure
// with the font leaves the output as it was. Tiles start out mid grey, which is what a tile number
// without a painter shows.
bool PaintAtlas(const Scenery& scenery, const std::string& font, Picture* out, std::string* error) {
    Picture atlas(kAtlasSize, kAtlasSize, 0xFF808080u);
    FillTile(atlas, TILE_BARK, [](float u, float v) {
        // Scaling v down to a fifth leaves 16 noise cells across but only about 3 down, which
        // draws the noise out into streaks along v. The wood tiles below use the same trick, with
        // u and v swapped where the grain runs the other way.
        const float streak = WrapNoise(u * 1.0f, v * 0.2f, 16, 51, 2);
        return Bytes(92, 66, 46) * (0.7f + 0.5f * streak) * (0.9f + 0.2f * Hash(static_cast<int32_t>(u * 120), static_cast<int32_t>(v * 40), 52));
    });
    FillTile(atlas, TILE_PINE, [](float u, float v) {
        const float n = WrapNoise(u, v, 16, 53), fine = Hash(static_cast<int32_t>(u * 128), static_cast<int32_t>(v * 128), 54);
        return Bytes(44, 82, 46) * (0.75f + 0.4f * n + 0.15f * (fine - 0.5f));
    });
    FillTile(atlas, TILE_LEAVES, [](float u, float v) {
        const float n = WrapNoise(u, v, 12, 55), cluster = WrapNoise(u, v, 24, 56);
        return Mix(Bytes(58, 100, 42), Bytes(96, 138, 58), Smoothstep(0.45f, 0.75f, cluster)) * (0.8f + 0.35f * n);
    });
    FillTile(atlas, TILE_LEAVES_LIGHT, [](float u, float v) {
        const float n = WrapNoise(u, v, 12, 57), cluster = WrapNoise(u, v, 24, 58);
        return Mix(Bytes(100, 140, 62), Bytes(150, 175, 80), Smoothstep(0.5f, 0.8f, cluster)) * (0.82f + 0.3f * n);
    });
    FillTile(atlas, TILE_BIRCH, [](float u, float v) {
        const float mark = Hash(static_cast<int32_t>(u * 6), static_cast<int32_t>(v * 18), 59);
        const Rgb bark = Bytes(222, 218, 204) * (0.92f + 0.1f * WrapNoise(u, v, 8, 60));
        // The tile is cut into 6 x 18 cells; a cell whose hash is above 0.8 gets a dark mark, and
        // only in its first 30%, so the marks are short flat dashes.
        return mark > 0.8f && std::fmod(v * 18.0f, 1.0f) < 0.3f ? Bytes(40, 36, 32) : bark;
    });
    FillTile(atlas, TILE_ROCK, [](float u, float v) {
        const float n = WrapNoise(u, v, 8, 61, 4);
        // Noise passes through 0.5 along winding lines, so a narrow band around that value gives
        // thin cracks rather than spots.
        const float crack = std::fabs(WrapNoise(u, v, 6, 62) - 0.5f);
        return Bytes(128, 124, 116) * (0.7f + 0.55f * n) * (crack < 0.02f ? 0.6f : 1.0f);
    });
    FillTile(atlas, TILE_MOSSROCK, [](float u, float v) {
        const float n = WrapNoise(u, v, 8, 63, 4), moss = WrapNoise(u, v, 6, 64);
        const Rgb rock = Bytes(120, 118, 108) * (0.7f + 0.5f * n);
        // The added term favours low v, so moss gathers on top. For moss noise of 0.5 the sum is
        // 0.675 at v = 0, full moss, and 0.325 at v = 1, bare rock.
        return Mix(rock, Bytes(82, 108, 58) * (0.8f + 0.3f * n), Smoothstep(0.5f, 0.65f, moss + 0.35f * (0.5f - v)));
    });
    FillTile(atlas, TILE_BUSH, [](float u, float v) {
        const float n = WrapNoise(u, v, 16, 65), cluster = WrapNoise(u, v, 32, 66);
        return Mix(Bytes(46, 84, 38), Bytes(74, 112, 48), Smoothstep(0.5f, 0.7f, cluster)) * (0.8f + 0.3f * n);
    });
    FillTile(atlas, TILE_PLANKS, [](float u, float v) {
        const float board = std::floor(v * 3.0f), edge = v * 3.0f - board;
        // The seed changes with the board, so the grain breaks at each joint and the three planks
        // do not look cut from one piece.
        const float grain = WrapNoise(u * 0.25f, v * 4.0f, 16, 67 + static_cast<uint32_t>(board), 2);
        const Rgb wood = Bytes(146, 112, 76) * (0.8f + 0.35f * grain) * (0.92f + 0.12f * Hash(0, static_cast<int32_t>(board), 68));
        return edge < 0.06f || edge > 0.94f ? wood * 0.55f : wood;
    });
    FillTile(atlas, TILE_POLEWOOD, [](float u, float v) {
        return Bytes(96, 72, 52) * (0.75f + 0.4f * WrapNoise(u * 2.0f, v * 0.25f, 16, 69, 2));
    });
    FillTile(atlas, TILE_DARKWOOD, [](float u, float v) {
        return Bytes(74, 54, 38) * (0.8f + 0.3f * WrapNoise(u * 2.0f, v * 0.3f, 16, 70, 2));
    });
    FillTile(atlas, TILE_METAL, [](float u, float v) { return Grain(Bytes(150, 156, 162), u, v, 16, 71, 0.08f); });
    FillTile(atlas, TILE_CONCRETE, [](float u, float v) {
        return Grain(Bytes(168, 166, 158), u, v, 16, 72, 0.12f) * (0.94f + 0.1f * Hash(static_cast<int32_t>(u * 128), static_cast<int32_t>(v * 128), 73));
    });
    FillTile(atlas, TILE_SIGNBACK, [](float u, float v) { return Grain(Bytes(128, 134, 140), u, v, 8, 74, 0.06f); });
    FillTile(atlas, TILE_STRIPES, [](float u, float v) {
        // Six pairs of stripes across, shifted by one and a half pairs from top to bottom, which
        // makes them slant. Six being whole, the pattern joins up across u.
        return std::fmod(u * 6.0f + v * 1.5f, 1.0f) < 0.5f ? Bytes(200, 34, 30) : Bytes(236, 236, 230);
    });
    FillTile(atlas, TILE_GLASS, [](float, float v) { return Mix(Bytes(110, 140, 165), Bytes(40, 50, 62), v); });
    FillTile(atlas, TILE_LAMPGLOW, [](float, float) { return Bytes(255, 246, 214); });
    for (int32_t town = 0; town < 4; ++town) {
        PaintWalls(atlas, town);
        PaintRoof(atlas, town);
    }
    FillTile(atlas, TILE_TAR, [](float u, float v) {
        return Bytes(70, 70, 72) * (0.85f + 0.3f * Hash(static_cast<int32_t>(u * 128), static_cast<int32_t>(v * 128), 75));
    });
    FillTile(atlas, TILE_CHIMNEY, [](float u, float v) { return Brick(u, v, Bytes(140, 66, 48), Bytes(170, 160, 150), 76); });
    FillTile(atlas, TILE_FASCIA, [](float u, float v) {
        return v < 0.15f || v > 0.85f ? Bytes(230, 230, 225) : Grain(Bytes(44, 62, 112), u, v, 8, 77, 0.05f);
    });
    FillTile(atlas, TILE_SIGN_BEND, [](float u, float v) {
        // A red-rimmed triangle on white, a black bend in it.
        const float x = u - 0.5f, y = 0.92f - v;
        const bool inside = y > 0.0f && y < 0.8f && std::fabs(x) < (0.8f - y) * 0.58f;
        const bool inner = y > 0.1f && y < 0.62f && std::fabs(x) < (0.62f - y) * 0.58f - 0.02f;
        if (!inside) return Bytes(236, 236, 232);
        if (!inner) return Bytes(200, 30, 30);
        const float cx = 0.5f + 0.08f * std::sin((v - 0.35f) * 9.0f);
        return std::fabs(u - cx) < 0.045f && v > 0.36f && v < 0.8f ? Bytes(20, 20, 20) : Bytes(240, 240, 236);
    });
    FillTile(atlas, TILE_SIGN_JUNCTION, [](float u, float v) {
        if (u < 0.06f || u > 0.94f || v < 0.06f || v > 0.94f) return Bytes(236, 236, 236);
        const bool stem = std::fabs(u - 0.5f) < 0.08f && v > 0.3f && v < 0.85f;
        const bool bar = v > 0.22f && v < 0.36f && u > 0.2f && u < 0.8f;
        return stem || bar ? Bytes(240, 240, 240) : Bytes(30, 70, 150);
    });
    FillTile(atlas, TILE_GIRDER, [](float u, float v) {
        const float rivet = std::fmod(u * 8.0f, 1.0f), row = std::fmod(v * 8.0f, 1.0f);
        const Rgb paint = Grain(Bytes(128, 58, 42), u, v, 8, 78, 0.15f);
        // One round rivet in the middle of each cell of an 8 x 8 grid. The test compares squared
        // distances, so 0.02 means a radius of about 0.14 of a cell.
        return (rivet - 0.5f) * (rivet - 0.5f) + (row - 0.5f) * (row - 0.5f) < 0.02f ? paint * 1.3f : paint;
    });
    FillTile(atlas, TILE_SLEEPER, [](float u, float v) {
        return Bytes(86, 66, 50) * (0.75f + 0.35f * WrapNoise(u * 0.3f, v * 2.0f, 16, 79, 2));
    });
    FillTile(atlas, TILE_RAIL, [](float u, float v) {
        return v < 0.3f ? Bytes(190, 188, 182) : Grain(Bytes(104, 86, 72), u, v, 8, 80, 0.2f);
    });
    FillTile(atlas, TILE_SHELTER, [](float u, float v) {
        if (u < 0.04f || u > 0.96f || std::fabs(u - 0.5f) < 0.02f) return Bytes(140, 146, 150);
        return Mix(Bytes(150, 176, 186), Bytes(90, 110, 120), v);
    });
    FillTile(atlas, TILE_BIN, [](float u, float v) {
        const float rib = std::fabs(std::fmod(u * 12.0f, 1.0f) - 0.5f);
        return Bytes(40, 82, 52) * (rib < 0.1f ? 0.75f : 1.0f) * (v < 0.1f ? 0.8f : 1.0f);
    });
    Picture sign;
    if (!PaintSpeedSign(font, &sign, error)) return false;
    PasteInner(atlas, TILE_SIGN_SPEED, sign);
    for (int32_t town = 1; town <= 4; ++town) {
        const auto name = scenery.townNames.find(town);
        Picture board;
        // A town with no entry still gets its board, with an empty name. The size is four tiles
        // less one gutter at each end, so board and gutter together fill exactly four tiles side
        // by side, starting at BoardTile(town).
        if (!PaintBoard(name != scenery.townNames.end() ? name->second : "", town - 1, font,
                        4 * kTileSize - 2 * kTileGutter, kTileSize - 2 * kTileGutter, &board, error)) {
            return false;
        }
        PasteInner(atlas, BoardTile(town), board);
    }
    *out = std::move(atlas);
    return true;
}

} // namespace landscape
