/*
 * Builds the meshes of the objects that stand on the land out of MeshBuilder's shapes. BuildObject
 * sets the placement and picks a builder by the object's kind; the builders work in local units
 * with the ground at y = 0 and set their own tint, since the last one stays in force. Level 0 is
 * the most detailed, and higher levels drop parts or use fewer sides. CanSmash, SmashBox and
 * ShowDistance answer questions about the same kinds, so a new kind may need an entry in several
 * places.
 */
#include "Models.h"

#include <algorithm>
#include <cmath>

namespace landscape {

namespace {

// The wall of a house is this times its floors: two floors stand 6.4 high.
constexpr float kFloorHeight = 3.2f;

// v runs down the tile, so corners given as foot, foot, top, top show it upright.
const float kUvFull[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// A quad standing on the ground line from a to b (local, y of a and b the foot) up by
// `height`, facing `outward`, with the whole tile over it.
void Wall(MeshBuilder& b, const V3& a, const V3& c, float height, const V3& outward, int32_t tile) {
    const V3 q[4] = {a, c, c + V3{0, height, 0}, a + V3{0, height, 0}};
    b.Quad(q, outward, tile, kUvFull);
}

// Level 0 stacks three cones at 1.8, 3.7 and 5.6, narrowing from 2.5 to 1.4, with the tip at 8.9.
// The single cone of the far levels reaches 1.6 + 7.6 = 9.2, so the tree keeps about the same
// height when the level changes.
void Pine(MeshBuilder& b, int32_t level, uint32_t seed) {
    // Indexed by level without a check; BuildObject has clamped it to the table by then.
    const int32_t sides[kLevels] = {8, 6, 5, 4};
    const int32_t tiers[kLevels] = {3, 2, 1, 1};
    b.SetTint(Bytes(255, 255, 255));
    // The foot starts below the ground, so no gap shows on a slope. The far levels have no trunk.
    if (level < 2) b.Frustum({0, -0.3f, 0}, 0.32f, 0.16f, 2.8f, level == 0 ? 6 : 4, TILE_BARK);
    // A Hash of 0.9 gives 0.06. The offset is multiplied by k, so the lowest cone stays over the
    // trunk and the highest moves most.
    const float lean = (Hash(static_cast<int32_t>(seed), 3, 11) - 0.5f) * 0.15f;
    for (int32_t t = 0; t < tiers[level]; ++t) {
        // A single tier would divide by zero here, hence the separate case.
        const float k = tiers[level] == 1 ? 0.0f : static_cast<float>(t) / static_cast<float>(tiers[level] - 1);
        const float base = tiers[level] == 1 ? 1.6f : 1.8f + k * 3.8f;
        const float radius = tiers[level] == 1 ? 2.4f : 2.5f - 1.1f * k;
        const float height = tiers[level] == 1 ? 7.6f : 4.2f - 0.9f * k;
        b.SetTint(Mix(Bytes(230, 240, 225), Bytes(255, 255, 255), k));
        b.Frustum({lean * k, base, lean * 0.5f * k}, radius, 0.0f, height, sides[level], TILE_PINE);
    }
}

// Serves both trees: a birch has a thinner, taller trunk, a narrow high crown and its own tiles.
void Oak(MeshBuilder& b, int32_t level, uint32_t seed, bool birch) {
    const int32_t bark = birch ? TILE_BIRCH : TILE_BARK;
    const int32_t leaves = birch ? TILE_LEAVES_LIGHT : TILE_LEAVES;
    b.SetTint(Bytes(255, 255, 255));
    const float trunk = birch ? 5.0f : 3.4f;
    // The trunk ends inside the crown: an oak's stops at 3.4 while its crown reaches down to about
    // 2.5, a birch's at 5.0 with the crown from about 2.9.
    if (level < 2) b.Frustum({0, -0.3f, 0}, birch ? 0.2f : 0.42f, birch ? 0.12f : 0.3f, trunk + 0.3f, level == 0 ? 6 : 4, bark);
    const float k = Hash(static_cast<int32_t>(seed), 7, 5);
    const V3 crown = birch ? V3{1.7f, 2.9f, 1.7f} : V3{3.0f, 2.5f, 3.0f};
    const float top = birch ? 5.8f : 5.0f;
    if (level == 0) {
        b.Lump({0, top, 0}, crown, 1, 0.22f, leaves, seed);
        if (!birch) {
            b.SetTint(Bytes(235, 240, 230));
            // The second lump shifts sideways with the seed: k = 0.8 moves it by 0.7. Its seed
            // differs by one, so its bumps are not a copy of the first's.
            b.Lump({1.4f * (k - 0.3f), top - 0.9f, 1.1f}, crown * 0.7f, 1, 0.25f, leaves, seed + 1);
        }
    } else if (level == 1) {
        b.Lump({0, top, 0}, crown * 1.05f, 1, 0.15f, leaves, seed);
    } else {
        // Without subdivision the flat faces cut well inside the ellipsoid; the crown enlarged by
        // 10 percent makes up for some of the lost size.
        b.Lump({0, top - 0.5f, 0}, crown * 1.1f, 0, 0.1f, leaves, seed);
    }
}

// Nearby a bush is a subdivided lump with a smaller one beside it; further off a plain 12-vertex
// lump is left.
void Bush(MeshBuilder& b, int32_t level, uint32_t seed) {
    b.SetTint(Bytes(255, 255, 255));
    b.Lump({0, 0.5f, 0}, {1.3f, 0.95f, 1.2f}, level == 0 ? 1 : 0, 0.25f, TILE_BUSH, seed);
    if (level == 0) b.Lump({0.8f, 0.4f, 0.5f}, {0.8f, 0.7f, 0.8f}, 0, 0.2f, TILE_BUSH, seed + 3);
}

void Rock(MeshBuilder& b, int32_t level, uint32_t seed, bool boulder) {
    b.SetTint(Bytes(255, 255, 255));
    const V3 r = boulder ? V3{2.6f, 1.8f, 2.2f} : V3{1.0f, 0.7f, 0.9f};
    // The centre sits at 35 percent of the half height, so the rock is partly sunk: a boulder's
    // lies at 0.63 and, before the bumps, its underside at -1.17.
    b.Lump({0, r.y * 0.35f, 0}, r, level == 0 ? 1 : 0, 0.32f, boulder ? TILE_MOSSROCK : TILE_ROCK, seed);
}

void Fence(MeshBuilder& b, int32_t level) {
    b.SetTint(Bytes(255, 255, 255));
    for (float x : {-1.2f, 1.2f}) b.Box({x, 0.55f, 0}, {0.07f, 0.6f, 0.07f}, TILE_DARKWOOD, TILE_DARKWOOD);
    // The rails start at z = 0.065, just inside the posts' face at 0.07, so no gap shows between
    // them.
    for (float y : {0.42f, 0.88f}) b.Box({0, y, 0.09f}, {1.28f, 0.08f, 0.025f}, TILE_PLANKS, TILE_PLANKS);
    // The lowest rail appears at level 0 alone.
    if (level == 0) b.Box({0, 0.2f, 0.09f}, {1.28f, 0.05f, 0.02f}, TILE_PLANKS, TILE_PLANKS);
}

void Pole(MeshBuilder& b, int32_t level) {
    b.SetTint(Bytes(255, 255, 255));
    b.Frustum({0, -0.4f, 0}, 0.16f, 0.11f, 8.4f, level == 0 ? 6 : 4, TILE_POLEWOOD);
    b.Box({0, 7.5f, 0}, {1.1f, 0.07f, 0.07f}, TILE_DARKWOOD, TILE_DARKWOOD);
    if (level == 0) {
        // The glass pieces start at 7.57, exactly the top of the crossarm (7.5 + 0.07).
        for (float x : {-0.9f, 0.0f, 0.9f}) b.Box({x, 7.66f, 0}, {0.05f, 0.09f, 0.05f}, TILE_GLASS, TILE_GLASS);
    }
}

void Lamp(MeshBuilder& b, int32_t level) {
    b.SetTint(Bytes(255, 255, 255));
    b.Frustum({0, -0.3f, 0}, 0.11f, 0.07f, 6.3f, level == 0 ? 6 : 4, TILE_METAL);
    // The arm reaches out along local +z, so the object's turn decides which way the lamp hangs.
    b.Beam({0, 5.9f, 0}, {0, 6.0f, 1.5f}, 0.08f, TILE_METAL);
    b.Box({0, 5.92f, 1.65f}, {0.22f, 0.08f, 0.32f}, TILE_METAL, TILE_METAL);
    // The lamp's glass under its head.
    b.SetTint(Bytes(255, 255, 255));
    // Lies at 5.83, just under the head's underside at 5.84; on the same plane the two faces would
    // flicker.
    const V3 q[4] = {{-0.18f, 5.83f, 1.38f}, {0.18f, 5.83f, 1.38f}, {0.18f, 5.83f, 1.92f}, {-0.18f, 5.83f, 1.92f}};
    b.Quad(q, {0, -1, 0}, TILE_LAMPGLOW, kUvFull);
}

void Sign(MeshBuilder& b, int32_t level, int32_t face) {
    b.SetTint(Bytes(255, 255, 255));
    b.Frustum({0, -0.3f, 0}, 0.045f, 0.045f, 2.6f, level == 0 ? 5 : 3, TILE_METAL);
    b.Box({0, 2.0f, 0}, {0.42f, 0.42f, 0.025f}, TILE_SIGNBACK, TILE_SIGNBACK);
    // Stands 0.005 in front of the plate, whose front is at 0.025, so the plate does not show
    // through. The face looks along local +z.
    const V3 q[4] = {{0.42f, 1.58f, 0.03f}, {-0.42f, 1.58f, 0.03f}, {-0.42f, 2.42f, 0.03f}, {0.42f, 2.42f, 0.03f}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    b.Quad(q, {0, 0, 1}, face, uv);
}

// No level is needed: ShowDistance gives a bench no more than 90 units, and its few boxes are the
// same at all of them.
void Bench(MeshBuilder& b) {
    b.SetTint(Bytes(255, 255, 255));
    b.Box({0, 0.45f, 0}, {0.9f, 0.04f, 0.22f}, TILE_PLANKS, TILE_PLANKS);
    b.Box({0, 0.75f, -0.2f}, {0.9f, 0.18f, 0.03f}, TILE_PLANKS, TILE_PLANKS);
    for (float x : {-0.75f, 0.75f}) b.Box({x, 0.22f, 0}, {0.04f, 0.22f, 0.2f}, TILE_METAL, TILE_METAL);
}

void Bin(MeshBuilder& b) {
    b.SetTint(Bytes(255, 255, 255));
    b.Frustum({0, 0, 0}, 0.3f, 0.34f, 0.95f, 8, TILE_BIN);
}

void Shelter(MeshBuilder& b) {
    b.SetTint(Bytes(255, 255, 255));
    for (float x : {-1.8f, 1.8f}) {
        for (float z : {-0.7f, 0.7f}) b.Box({x, 1.2f, z}, {0.05f, 1.2f, 0.05f}, TILE_METAL, TILE_METAL);
    }
    b.Box({0, 2.45f, 0}, {1.95f, 0.06f, 0.85f}, TILE_METAL, TILE_METAL);
    // The back panel stands at -z, which leaves the shelter open towards local +z.
    b.Box({0, 1.3f, -0.72f}, {1.8f, 1.0f, 0.02f}, TILE_SHELTER, TILE_SHELTER);
    b.Box({0, 0.5f, -0.45f}, {1.4f, 0.04f, 0.18f}, TILE_PLANKS, TILE_PLANKS);
}

void Barrier(MeshBuilder& b) {
    b.SetTint(Bytes(255, 255, 255));
    for (float x : {-1.3f, 1.3f}) b.Box({x, 0.5f, 0}, {0.06f, 0.5f, 0.06f}, TILE_METAL, TILE_METAL);
    b.Box({0, 0.85f, 0}, {1.5f, 0.12f, 0.04f}, TILE_STRIPES, TILE_STRIPES);
}

// A transporter's tower: four legs leaning in, braced at every storey, to the girders' height.
void GirderTower(MeshBuilder& b, int32_t level) {
    b.SetTint(Bytes(255, 255, 255));
    const float h = 24.0f, foot = 2.4f, head = 1.4f;
    // The legs are thicker at the coarser levels, where some or all of the bracing is missing.
    const float t = level == 0 ? 0.45f : 0.6f;
    V3 legs[4][2];
    // The signs go round the square, so legs k and (k + 1) % 4 are neighbours and can be braced to
    // each other.
    const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
        legs[k][0] = {sx[k] * foot, -0.5f, sz[k] * foot};
        legs[k][1] = {sx[k] * head, h, sz[k] * head};
        b.Beam(legs[k][0], legs[k][1], t, TILE_GIRDER);
    }
    b.Box({0, 0.1f, 0}, {foot + 0.6f, 0.6f, foot + 0.6f}, TILE_CONCRETE, TILE_CONCRETE);
    if (level > 1) return;
    for (int s = 1; s <= 4; ++s) {
        // Quarters of the leg's length: at s = 2 a leg is at height 11.75 and its offset from the
        // middle has shrunk from 2.4 to 1.9. At s = 4 the brace joins the heads.
        const float f = static_cast<float>(s) / 4.0f;
        for (int k = 0; k < 4; ++k) {
            const V3 a = legs[k][0] + (legs[k][1] - legs[k][0]) * f;
            const V3 c = legs[(k + 1) % 4][0] + (legs[(k + 1) % 4][1] - legs[(k + 1) % 4][0]) * f;
            b.Beam(a, c, t * 0.6f, TILE_GIRDER);
            if (level == 0) {
                // The diagonal drops from this leg at the storey's top to the next leg at the
                // storey's foot.
                const float g = static_cast<float>(s - 1) / 4.0f;
                const V3 lo = legs[(k + 1) % 4][0] + (legs[(k + 1) % 4][1] - legs[(k + 1) % 4][0]) * g;
                b.Beam(a, lo, t * 0.4f, TILE_GIRDER);
            }
        }
    }
}

// One length of a transporter's girder along local x at the towers' head height: two
// trusses either side of the gantry's rail.
void Girder(MeshBuilder& b, int32_t level, float length) {
    b.SetTint(Bytes(255, 255, 255));
    const float y0 = 22.5f, y1 = 25.5f, half = length * 0.5f;
    for (float z : {-1.4f, 1.4f}) {
        b.Beam({-half, y0, z}, {half, y0, z}, 0.4f, TILE_GIRDER);
        b.Beam({-half, y1, z}, {half, y1, z}, 0.4f, TILE_GIRDER);
        if (level < 2) {
            // The upright stands at the -half end alone, so lengths laid end to end do not double
            // it at their joints.
            b.Beam({-half, y0, z}, {-half, y1, z}, 0.3f, TILE_GIRDER);
            b.Beam({-half, y0, z}, {half, y1, z}, 0.25f, TILE_GIRDER);
        }
    }
    if (level < 2) b.Beam({-half, y1, -1.4f}, {-half, y1, 1.4f}, 0.3f, TILE_GIRDER);
}

// A length of railway track along local x: sleepers and two rails.
void Track(MeshBuilder& b, int32_t level, float length) {
    b.SetTint(Bytes(255, 255, 255));
    const float half = length * 0.5f;
    if (level < 2) {
        // The sleepers' tops, a little above the ballast.
        const float step = level == 0 ? 0.8f : 1.6f;
        // Starts half a step in, which keeps the spacing even across a joint when the length is a
        // multiple of the step: length 8 at step 0.8 gives ten sleepers, from -3.6 to 3.6.
        for (float x = -half + step * 0.5f; x < half; x += step) {
            const V3 q[4] = {{x - 0.13f, 0.1f, -1.3f}, {x + 0.13f, 0.1f, -1.3f}, {x + 0.13f, 0.1f, 1.3f}, {x - 0.13f, 0.1f, 1.3f}};
            b.Quad(q, {0, 1, 0}, TILE_SLEEPER, kUvFull);
        }
    }
    // The rails: their tops and inner and outer faces.
    for (float z : {-0.72f, 0.72f}) {
        // A rail goes from the sleepers' tops at 0.1 up to 0.26; its underside and ends are not
        // drawn.
        const V3 top[4] = {{-half, 0.26f, z - 0.04f}, {half, 0.26f, z - 0.04f}, {half, 0.26f, z + 0.04f}, {-half, 0.26f, z + 0.04f}};
        b.Quad(top, {0, 1, 0}, TILE_RAIL, kUvFull);
        for (float side : {-1.0f, 1.0f}) {
            const float zz = z + side * 0.04f;
            const V3 face[4] = {{-half, 0.1f, zz}, {half, 0.1f, zz}, {half, 0.26f, zz}, {-half, 0.26f, zz}};
            b.Quad(face, {0, 0, side}, TILE_RAIL, kUvFull);
        }
    }
}

// A station's platform beside the track, with a shelter on it.
void Platform(MeshBuilder& b) {
    b.SetTint(Bytes(255, 255, 255));
    // The top is at 0.35 + 0.55 = 0.9, where the shelter's posts start, and the foot goes 0.2 into
    // the ground.
    b.Box({0, 0.35f, 0}, {12.0f, 0.55f, 2.0f}, TILE_CONCRETE, TILE_CONCRETE, 3.0f);
    // The strip runs flush with the -z edge and stands 0.03 above the platform's top.
    b.Box({0, 0.91f, -1.9f}, {12.0f, 0.02f, 0.1f}, TILE_LAMPGLOW, TILE_LAMPGLOW);
    for (float x : {-2.0f, 2.0f}) {
        for (float z : {0.0f, 1.6f}) b.Box({x, 2.1f, z}, {0.06f, 1.2f, 0.06f}, TILE_METAL, TILE_METAL);
    }
    b.Box({0, 3.35f, 0.8f}, {2.4f, 0.08f, 1.1f}, TILE_METAL, TILE_METAL);
    b.Box({0, 2.1f, 1.75f}, {2.2f, 1.1f, 0.03f}, TILE_SHELTER, TILE_SHELTER);
}

// The transporter's deck (28 by 20, the run along z), railed along its sides, hung from
// the girders by four cables; its end walls and their posts; the low rails on its ends.
void Deck(MeshBuilder& b) {
    b.SetTint(Bytes(255, 255, 255));
    b.Box({0, 0.25f, 0}, {14.0f, 0.25f, 10.0f}, TILE_GIRDER, TILE_METAL, 4.0f);
    for (float x : {-13.7f, 13.7f}) {
        b.Box({x, 1.05f, 0}, {0.08f, 0.06f, 9.8f}, TILE_METAL, TILE_METAL);
        // Seven posts, from -9.6 to 9.6. The limit of 9.7 leaves room for the rounding that adds
        // up in z; a limit of 9.6 could lose the last post.
        for (float z = -9.6f; z <= 9.7f; z += 3.2f) b.Box({x, 0.8f, z}, {0.06f, 0.3f, 0.06f}, TILE_METAL, TILE_METAL);
    }
    for (float x : {-13.5f, 13.5f}) {
        // The cables end at 22.5, the height of the lower beams in Girder, and lean outwards to x
        // = 20 and inwards to z = 2.85.
        for (float z : {-9.5f, 9.5f}) b.Beam({x, 0.5f, z}, {x > 0 ? 20.0f : -20.0f, 22.5f, z * 0.3f}, 0.12f, TILE_RAIL);
    }
}

void EndWall(MeshBuilder& b) {
    b.SetTint(Bytes(255, 255, 255));
    // 32 wide and 3 high: with repeat 2 the long sides get 16 pieces across and 2 up, since 1.5
    // rounds to 2.
    b.Box({0, 1.5f, 0}, {16.0f, 1.5f, 0.5f}, TILE_STRIPES, TILE_METAL, 2.0f);
}

void WallPost(MeshBuilder& b) {
    b.SetTint(Bytes(255, 255, 255));
    // 4 high, so a post stands one unit above the end wall.
    b.Box({0, 2.0f, 0}, {1.0f, 2.0f, 1.0f}, TILE_CONCRETE, TILE_CONCRETE, 2.0f);
}

void DeckRail(MeshBuilder& b) {
    b.SetTint(Bytes(255, 255, 255));
    // As long as the deck is wide, 28 along x.
    b.Box({0, 0.5f, 0}, {14.0f, 0.5f, 0.25f}, TILE_STRIPES, TILE_METAL, 2.0f);
}

// A house: walls of window bays a floor high, a door in the front's middle bay (the trading
// post: shop fronts along its ground floor), a pitched roof along its width with gables, or
// a flat roof behind a parapet.
void House(MeshBuilder& b, int32_t level, const Placed& o, bool post) {
    // Size holds the width along x, the depth along z and the number of floors; a floor count
    // below 1 is taken as 1.
    const float w = o.size[0], d = o.size[1];
    const int32_t floors = std::max(1, static_cast<int32_t>(o.size[2]));
    const int32_t town = std::clamp(o.town, 1, 4) - 1;
    // Four tiles to a town, in the order the code below uses them: plain wall for gables and
    // parapets, window bay, door, shop front. Town 2 starts at TILE_WALL + 4.
    const int32_t wall = TILE_WALL + 4 * town;
    const float height = kFloorHeight * static_cast<float>(floors);
    const float hw = w * 0.5f, hd = d * 0.5f;
    b.SetTint(Bytes(255, 255, 255));
    // The foot, down into a sloping ground.
    b.Box({0, -0.9f, 0}, {hw + 0.15f, 1.0f, hd + 0.15f}, TILE_CONCRETE, TILE_CONCRETE);
    struct Face {
        V3 from, to, out;
        float length;
        bool front;
    };
    // The front is the +z wall, so the object's turn decides where the door faces.
    const Face faces[4] = {{{hw, 0, hd}, {-hw, 0, hd}, {0, 0, 1}, w, true},
                           {{-hw, 0, -hd}, {hw, 0, -hd}, {0, 0, -1}, w, false},
                           {{hw, 0, -hd}, {hw, 0, hd}, {1, 0, 0}, d, false},
                           {{-hw, 0, hd}, {-hw, 0, -hd}, {-1, 0, 0}, d, false}};
    for (const Face& f : faces) {
        // From level 2 on a whole wall is one quad with the window tile stretched over it, with no
        // door or shop front.
        if (level >= 2) {
            const V3 q[4] = {f.from, f.to, f.to + V3{0, height, 0}, f.from + V3{0, height, 0}};
            const float reps = std::max(1.0f, std::round(f.length / 3.5f));
            (void)reps;
            b.Quad(q, f.out, wall + 1, kUvFull);
            continue;
        }
        // Bays are about 3.5 wide and stretched to fit: a wall of 12 gets 3 bays of 4.0.
        const int32_t bays = std::max(1, static_cast<int32_t>(std::round(f.length / 3.5f)));
        for (int32_t fl = 0; fl < floors; ++fl) {
            for (int32_t i = 0; i < bays; ++i) {
                const V3 a = f.from + (f.to - f.from) * (static_cast<float>(i) / static_cast<float>(bays)) +
                             V3{0, kFloorHeight * static_cast<float>(fl), 0};
                const V3 c = f.from + (f.to - f.from) * (static_cast<float>(i + 1) / static_cast<float>(bays)) +
                             V3{0, kFloorHeight * static_cast<float>(fl), 0};
                int32_t tile = wall + 1;
                // The door takes bay bays / 2: bay 1 of 3, or bay 2 of 4. A trading post 15 wide
                // has 4 bays, so bays 0, 1 and 3 of its ground floor are shop fronts.
                if (f.front && fl == 0) {
                    if (post) tile = i == bays / 2 ? wall + 2 : wall + 3;
                    else if (i == bays / 2) tile = wall + 2;
                }
                Wall(b, a, c, kFloorHeight, f.out, tile);
            }
        }
    }
    const int32_t roofTile = TILE_ROOF + town;
    if (o.flatRoof) {
        // The parapet and the roof behind it.
        b.Box({0, height + 0.3f, hd - 0.15f}, {hw + 0.1f, 0.3f, 0.15f}, wall, TILE_CONCRETE);
        b.Box({0, height + 0.3f, -hd + 0.15f}, {hw + 0.1f, 0.3f, 0.15f}, wall, TILE_CONCRETE);
        // The side parapets are shortened by 0.3 at both ends to fit between the front and back
        // ones, so their tops do not overlap at the corners.
        b.Box({hw - 0.15f, height + 0.3f, 0}, {0.15f, 0.3f, hd - 0.3f}, wall, TILE_CONCRETE);
        b.Box({-hw + 0.15f, height + 0.3f, 0}, {0.15f, 0.3f, hd - 0.3f}, wall, TILE_CONCRETE);
        const V3 q[4] = {{-hw, height + 0.05f, -hd}, {hw, height + 0.05f, -hd}, {hw, height + 0.05f, hd},
                         {-hw, height + 0.05f, hd}};
        b.Quad(q, {0, 1, 0}, TILE_TAR, kUvFull);
    } else {
        // A house 10 deep gets a ridge 3.8 above its walls; the roof stands out 0.45 beyond them
        // on all sides.
        const float rise = d * 0.38f, over = 0.45f;
        const int32_t pieces = level >= 2 ? 1 : std::max(1, static_cast<int32_t>(std::round((w + 2 * over) / 3.0f)));
        for (int side = 0; side < 2; ++side) {
            const float sz = side == 0 ? 1.0f : -1.0f;
            for (int32_t i = 0; i < pieces; ++i) {
                const float x0 = -hw - over + (w + 2 * over) * static_cast<float>(i) / static_cast<float>(pieces);
                const float x1 = -hw - over + (w + 2 * over) * static_cast<float>(i + 1) / static_cast<float>(pieces);
                // The eaves hang 0.27 below the wall's top. At depth 10 the slope then passes
                // about 0.07 above the wall, so the gables stay under the roof.
                const V3 q[4] = {{x0, height - over * 0.6f, sz * (hd + over)}, {x1, height - over * 0.6f, sz * (hd + over)},
                                 {x1, height + rise, 0}, {x0, height + rise, 0}};
                // This normal is at right angles to the line from the wall's top to the ridge; the
                // small tilt added by the overhang is ignored.
                b.Quad(q, {0, hd, sz * rise}, roofTile, kUvFull);
                // The underside, so the roof has no hole seen from below.
                if (level == 0) b.Quad(q, {0, -hd, -sz * rise}, TILE_DARKWOOD, kUvFull);
            }
        }
        for (int side = 0; side < 2; ++side) {
            const float sx = side == 0 ? hw : -hw;
            // The last two corners meet at the ridge, which makes the quad a triangle; their u of
            // 0.5 puts the ridge at the middle of the tile's upper edge.
            const V3 q[4] = {{sx, height, hd}, {sx, height, -hd}, {sx, height + rise, 0}, {sx, height + rise, 0}};
            const float uv[4][2] = {{0, 1}, {1, 1}, {0.5f, 0}, {0.5f, 0}};
            b.Quad(q, {sx, 0, 0}, wall, uv);
        }
        if (level < 2 && !post) {
            // The seed picks the half of the house, so the chimney does not change sides between
            // levels.
            const float cx = hw * 0.5f * (Hash(static_cast<int32_t>(o.seed), 1, 3) > 0.5f ? 1.0f : -1.0f);
            // With a rise of 3.8 the chimney goes from 0.55 to 5.15 above the walls: its foot is
            // hidden under the roof and its top stands 1.35 above the ridge.
            b.Box({cx, height + rise * 0.75f, -hd * 0.3f}, {0.35f, rise * 0.5f + 0.4f, 0.35f}, TILE_CHIMNEY, TILE_TAR);
        }
    }
    if (post) {
        // The canopy over the shop front on two posts, and the board along its edge.
        const float cy = 3.6f, cd = 3.2f;
        b.Box({0, cy, hd + cd * 0.5f}, {hw * 0.8f, 0.12f, cd * 0.5f}, TILE_FASCIA, TILE_TAR);
        for (float x : {-hw * 0.7f, hw * 0.7f}) b.Box({x, cy * 0.5f, hd + cd - 0.2f}, {0.1f, cy * 0.5f, 0.1f}, TILE_METAL, TILE_METAL);
        // The span stays in force for later shapes, so it must go back to 1 before the metal
        // backing is drawn, or that would spread over four tiles as well.
        b.SetTileSpan(4);
        // At the trading post's width of 15 the cap applies: the board is 10 wide and 2.5 high,
        // the same 4 to 1 shape as its four tiles, so the lettering is not stretched.
        const float bw = std::min(hw * 0.75f, 5.0f);
        const V3 q[4] = {{bw, cy + 0.2f, hd + cd + 0.02f}, {-bw, cy + 0.2f, hd + cd + 0.02f},
                         {-bw, cy + 0.2f + bw * 0.5f, hd + cd + 0.02f}, {bw, cy + 0.2f + bw * 0.5f, hd + cd + 0.02f}};
        b.Quad(q, {0, 0, 1}, BoardTile(o.town), kUvFull);
        b.SetTileSpan(1);
        b.Box({0, cy + 0.2f + bw * 0.25f, hd + cd - 0.05f}, {bw + 0.1f, bw * 0.25f + 0.1f, 0.05f}, TILE_METAL, TILE_METAL);
    }
}

// The town's name board on two posts, its name on both faces.
void NameSign(MeshBuilder& b, int32_t level, int32_t town) {
    b.SetTint(Bytes(255, 255, 255));
    for (float x : {-2.7f, 2.7f}) b.Frustum({x, -0.3f, 0}, 0.09f, 0.09f, 4.1f, level == 0 ? 6 : 4, TILE_METAL);
    b.Box({0, 2.8f, 0}, {3.05f, 0.8f, 0.05f}, TILE_SIGNBACK, TILE_SIGNBACK);
    b.SetTileSpan(4);
    // The board is 6 by 1.5, again 4 to 1, and stands 0.01 in front of the plate.
    const V3 front[4] = {{3.0f, 2.05f, 0.06f}, {-3.0f, 2.05f, 0.06f}, {-3.0f, 3.55f, 0.06f}, {3.0f, 3.55f, 0.06f}};
    b.Quad(front, {0, 0, 1}, BoardTile(town), kUvFull);
    // Runs the other way along x than the front, so the name is not mirrored when read from
    // behind.
    const V3 back[4] = {{-3.0f, 2.05f, -0.06f}, {3.0f, 2.05f, -0.06f}, {3.0f, 3.55f, -0.06f}, {-3.0f, 3.55f, -0.06f}};
    b.Quad(back, {0, 0, -1}, BoardTile(town), kUvFull);
    b.SetTileSpan(1);
}

} // namespace

// Towns 1 to 4 get offsets 0, 4, 8 and 12, two boards to a row of eight tiles. A board has to
// start at column 0 or 4, because a span of four cannot wrap into the next row.
int32_t BoardTile(int32_t town) { return TILE_BOARD + ((std::clamp(town, 1, 4) - 1) / 2) * 8 + ((town - 1) % 2) * 4; }

// The test with rfind at position 0 asks whether the kind starts with "sign-", so a new sign
// counts without a change here. SmashBox has a box for the same kinds; a kind added here alone
// would get its default one.
bool CanSmash(const std::string& kind) {
    return kind == "fence" || kind == "pole" || kind == "lamp" || kind.rfind("sign-", 0) == 0 || kind == "bench" ||
           kind == "bin" || kind == "barrier";
}

// The box stands on the ground, so its centre is at its half height: a fence at scale 2 has half
// sizes 2.6, 1.2 and 0.24 and its centre at 1.2.
void SmashBox(const Placed& o, float half[3], float* centreHeight) {
    float h[3] = {0.3f, 0.5f, 0.3f};
    if (o.kind == "fence") h[0] = 1.3f, h[1] = 0.6f, h[2] = 0.12f;
    else if (o.kind == "pole") h[0] = 0.2f, h[1] = 4.0f, h[2] = 0.2f;
    else if (o.kind == "lamp") h[0] = 0.15f, h[1] = 3.0f, h[2] = 0.15f;
    else if (o.kind.rfind("sign-", 0) == 0) h[0] = 0.42f, h[1] = 1.2f, h[2] = 0.08f;
    else if (o.kind == "bench") h[0] = 0.9f, h[1] = 0.47f, h[2] = 0.25f;
    else if (o.kind == "bin") h[0] = 0.34f, h[1] = 0.48f, h[2] = 0.34f;
    else if (o.kind == "barrier") h[0] = 1.5f, h[1] = 0.5f, h[2] = 0.1f;
    for (int k = 0; k < 3; ++k) half[k] = h[k] * o.scale;
    *centreHeight = h[1] * o.scale;
}

// Small objects get a short distance. Kinds not named here, among them "boulder", "pole" and
// "lamp", get one so large that it hardly limits them.
float ShowDistance(const Placed& o) {
    if (o.kind == "bench" || o.kind == "bin" || o.kind == "sleepers") return 90.0f;
    if (o.kind == "fence" || o.kind.rfind("sign-", 0) == 0 || o.kind == "barrier" || o.kind == "bush" ||
        o.kind == "rock") {
        return 140.0f;
    }
    return 100000.0f;
}

// Adds one object to the builder, whose placement is left set for it afterwards. A kind that
// matches none of the names adds nothing and raises no error.
void BuildObject(MeshBuilder& b, const Placed& o, int32_t level, bool atOrigin) {
    level = std::clamp(level, 0, kLevels - 1);
    if (atOrigin) {
        // The mesh is built round the centre of its SmashBox box instead of its foot, hence the
        // shift down by `centre`. A turn of 130 is baked as 90; the other 40 degrees are not in
        // the mesh.
        float half[3], centre = 0.0f;
        SmashBox(o, half, &centre);
        // The turn goes into the vertices (in quarter turns), so the baked light is right.
        b.Place(0.0f, -centre, 0.0f, std::round(o.turn / 90.0f) * 90.0f, o.scale);
    } else {
        b.Place(o.x, o.y, o.z, o.turn, o.scale);
    }
    const std::string& k = o.kind;
    if (k == "pine") Pine(b, level, o.seed);
    else if (k == "oak") Oak(b, level, o.seed, false);
    else if (k == "birch") Oak(b, level, o.seed, true);
    else if (k == "bush") Bush(b, level, o.seed);
    else if (k == "rock" || k == "boulder") Rock(b, level, o.seed, k == "boulder");
    else if (k == "fence") Fence(b, level);
    else if (k == "pole") Pole(b, level);
    else if (k == "lamp") Lamp(b, level);
    else if (k == "sign-bend") Sign(b, level, TILE_SIGN_BEND);
    else if (k == "sign-junction") Sign(b, level, TILE_SIGN_JUNCTION);
    else if (k == "sign-speed") Sign(b, level, TILE_SIGN_SPEED);
    else if (k == "bench") Bench(b);
    else if (k == "bin") Bin(b);
    else if (k == "shelter") Shelter(b);
    else if (k == "barrier") Barrier(b);
    else if (k == "girder-tower") GirderTower(b, level);
    else if (k == "girder") Girder(b, level, std::max(o.size[0], 1.0f));
    else if (k == "rails" || k == "sleepers") Track(b, level, std::max(o.size[0], 1.0f));
    else if (k == "platform") Platform(b);
    else if (k == "deck") Deck(b);
    else if (k == "endwall") EndWall(b);
    else if (k == "wallpost") WallPost(b);
    else if (k == "deckrail") DeckRail(b);
    else if (k == "building") House(b, level, o, false);
    else if (k == "post") {
        // Works on a copy because `o` is const. A trading post has a fixed size and a flat roof
        // whatever its source says; its town still picks the tiles and the name board.
        Placed post = o;
        post.size[0] = 15.0f;
        post.size[1] = 10.0f;
        post.size[2] = 2.0f;
        post.flatRoof = true;
        House(b, level, post, true);
    } else if (k == "namesign") NameSign(b, level, o.town);
}

} // namespace landscape
