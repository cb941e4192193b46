#pragma once
// The scenery source of a level: how its ground is painted and what stands on it. One item
// a line ("#" starts a comment; positions in world units, y up; turns in degrees about y,
// 0 facing +z):
//   sun BEARING HEIGHT          the sun the ground's light, the objects' shading and their
//                               shadows are baked for: the compass angle it shines from
//                               (degrees from +x towards +z) and its height (degrees)
//   colourmap PIXELS            pixels a unit of the blocks' ground pictures (4)
//   skirt UNITS                 how far the drawn ground reaches beyond the level's blocks
//                               (where no block lies), each block drawing the part nearest
//                               it (0: none)
//   townnames WORLD TEXTS       the trading world ("GameWorld.txt") and the English text
//                               table whose town names the name boards carry (paths from
//                               this file's folder)
//   font FILE                   the TrueType face of the boards' and signs' lettering
//   water X0 Z0 X1 Z1           the ground of the rectangle is painted as water
//   pave X0 Z0 X1 Z1 STYLE      paved ground: "gravel", "yard" (packed earth) or "plaza"
//   keepclear X0 Z0 X1 Z1       nothing scattered or planted there
//   forest X0 Z0 X1 Z1 SPACING MIX [seed N]
//                               trees about SPACING apart over the rectangle (MIX: "pine",
//                               "broadleaf" or "mixed"), off the roads, flats and clearings
//   scatter KIND X0 Z0 X1 Z1 COUNT [seed N]
//                               COUNT objects of KIND at random over the rectangle
//   row KIND X0 Z0 X1 Z1 SPACING [turn DEGREES] [smash]
//                               objects of KIND every SPACING units from the first point to
//                               the second, turned by DEGREES (by default facing across
//                               the row)
//   put KIND X Z [turn DEGREES] [scale S] [smash]
//                               one object of KIND
//   building X Z TURN WIDTH DEPTH FLOORS TOWN ROOF
//                               a house of the town palette TOWN (1-4) with "pitched" or
//                               "flat" roof; its front (the door) faces the turn
//   post X Z TURN TOWN          the town's trading post: a larger building in its palette
//                               with a board over the door
//   namesign X Z TURN TOWN      the board with the town's name (TOWN: the town's
//                               action-point number, as GameWorld.txt gives it) on two posts
//   mesh BLOCK NAME KIND        a mesh NAME of the object KIND round its origin (at the
//                               finest level) in block BLOCK's scenery, for the block's own
//                               node lines to draw
//   sky NAME [zenith R,G,B] [horizon R,G,B] [haze R,G,B] [hills R,G,B] [far R,G,B]
//       [clouds COVER] [seed N]  the look of the sky archive NAME
// Object kinds: "pine", "oak", "birch", "bush", "rock", "boulder", "fence", "pole",
// "lamp", "sign-bend", "sign-junction", "sign-speed", "bench", "bin", "shelter",
// "barrier", "girder-tower", "girder", "sleepers", "rails", "platform" (a station's), and
// the transporter's "deck", "endwall", "wallpost" and "deckrail". With "smash" an object breaks as
// the land's loose scenery (fences as "fence" smashables, the others as "SIGN").

#include "LevelWriter.h"
#include "Painter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace landscape {

struct Area {
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    bool Contains(float x, float z, float margin = 0.0f) const {
        return x >= x0 - margin && x <= x1 + margin && z >= z0 - margin && z <= z1 + margin;
    }
};

struct Paving {
    Area area;
    std::string style;
};

struct SkyLook {
    std::string name;
    Rgb zenith = Bytes(60, 110, 190), horizon = Bytes(200, 220, 235), haze = Bytes(170, 190, 205);
    Rgb hills = Bytes(110, 140, 150), far = Bytes(95, 125, 90);
    float clouds = 0.5f;
    uint32_t seed = 1;
};

// One object placed on the ground.
struct Placed {
    std::string kind;
    float x = 0, y = 0, z = 0; // y: the ground under it
    float turn = 0;            // degrees about y
    float scale = 1;
    bool smash = false;
    // Buildings: width, depth, floors, palette, flat roof; trading posts and name boards:
    // the town's action-point number.
    float size[3] = {0, 0, 0};
    int32_t town = 0;
    bool flatRoof = false;
    uint32_t seed = 0;
};

struct NamedMesh {
    int32_t block = 0;
    std::string name;
    Placed object;
};

struct Scenery {
    float sunBearing = 210.0f, sunHeight = 50.0f;
    float pixels = 4.0f;
    float skirt = 0.0f;
    std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::vector<Area> water, clear;
    std::vector<Paving> paving;
    std::vector<SkyLook> skies;
    std::vector<Placed> objects;
    std::vector<NamedMesh> meshes;
    // Town names by action-point number.
    std::map<int32_t, std::string> townNames;

    // The unit vector towards the sun.
    void SunDirection(float out[3]) const;
};

// Reads the source (its folder for the town-name files) against the level (for the ground
// heights, the roads and the flats the forests keep off); false with the line and reason.
bool ReadScenery(const std::string& text, const std::string& folder, const levelwriter::Level& level,
                 Scenery* scenery, std::string* error);

// The town names of the trading world: each location's action-point number and the text of
// its name id in the text table; false with the reason.
bool ReadTownNames(const std::string& world, const std::string& texts, std::map<int32_t, std::string>* names,
                   std::string* error);

// Whether (x, z) lies on or beside a road (within `margin` beyond its paved edge).
bool NearRoad(const levelwriter::Level& level, float x, float z, float margin);

} // namespace landscape
