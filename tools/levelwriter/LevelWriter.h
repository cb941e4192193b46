#pragma once
// Writer of a level's global physics file ("gphybin", packed into "GlobalPhysics.arc")
// from a text description of the level, one item per line ("#" starts a comment;
// positions in world units, y up; names are the writer's own labels):
//   junction NAME X Y Z [type N]            a junction of the road network
//   point NAME TYPE X Y Z [turn DEGREES] [kind K] [index I] [value V] [second S] [radius R]
//                                           a placed action point of type number TYPE
//                                           (movers with that APOINT id stand on it),
//                                           turned about y, with its kind key K and its
//                                           index I (its place in the file unless given;
//                                           the game finds start and town points by it),
//                                           its two 16-bit values and its radius (a
//                                           mission's seconds, speed limit and reach)
//   gate NAME TYPE X1 Z1 X2 Z2 [y Y] [kind K] [index I] [value V]
//                                           a trigger gate of type number TYPE (110 a
//                                           stop line, other 100s a focus gate) from
//                                           (X1, Z1) to (X2, Z2) at height Y (0), with
//                                           its 16-bit value V (a checkpoint's seconds,
//                                           a speed trigger's limit): its
//                                           along vector is the unit vector from the
//                                           first end to the second, its across vector
//                                           that turned a quarter (A.z, 0, -A.x), and
//                                           it searches the cells the segment's box
//                                           covers
//   object NAME TYPE X Y Z size HX HY HZ [hide H] [show S] [material M] [kind K] [index I]
//                                           a physics object of type number TYPE (800
//                                           to 899): an upright box of half sizes HX,
//                                           HY, HZ around (X, Y, Z) in physics material
//                                           M (0), switched off while the block-swap
//                                           variant of id H is in use and on only while
//                                           the variant of id S is (0: none); its record
//                                           is the plain one, then layout 1 u16, the
//                                           hide-with and show-with ids (i16), the
//                                           material (u8), a u8 0 and the three half
//                                           sizes (f32), 116 bytes
//   path NAME FROM TO [type T] [lanes N] [against FIRST LAST] [along FIRST LAST]
//        [density PERCENT] [speed LIMIT] [oneway] [closed] [kind K] [sub ID]
//        [shoulder W]
//                                           a road from junction FROM (its point 0)
//                                           to junction TO ("-" for no junction);
//                                           type 200 and 2 lanes unless given, its
//                                           length the distance between the two;
//                                           its paved shoulder reaches W beyond each
//                                           edge line (0 unless given)
//   region KIND:ID [KIND:ID ...] vertices X,Z X,Z ...
//                                           a convex region of the ground plane with
//                                           up to four {kind, id} pairs (0: the land
//                                           block ID, 21: a signal junction, 666:
//                                           special)
// Junctions are written first (the file's first J action points), then the points and
// gates, in the order given (96-byte records, a gate's 140, an object's 116); each
// junction's joined paths come from the paths' ends (+1 where a
// path starts, -1 where it ends), at most seven. The file's layout is the one the land
// reads (src/world/land/GlobalPhysics.h).
//
// The level's land blocks and what their physics files "phybin" hold:
//   block NUMBER NAME cells X0 Z0 X1 Z1 [step S] [material M]
//                                           land block NUMBER covers the 64-unit cells
//                                           X0..X1 by Z0..Z1; its ground is a grid of
//                                           S-unit squares (8 unless given) of physics
//                                           material M (0), at height 0 but where the
//                                           lines below raise it
//   ramp BLOCK X0 Z0 X1 Z1 RISE [material M]
//                                           the ground of the rectangle rises evenly
//                                           from 0 at x = X0 to RISE at x = X1
//   kerb BLOCK X0 Z0 X1 Z1 HEIGHT [material M]
//                                           the ground of the rectangle stands HEIGHT
//                                           higher
//   patch BLOCK X0 Z0 X1 Z1 material M      the ground of the rectangle is material M
//   hill X Z RX RZ HEIGHT                   level-wide relief: a smooth rise of HEIGHT
//                                           (a hollow when negative) over the ellipse of
//                                           half axes RX and RZ around (X, Z); it falls
//                                           to 0 at the rim with zero slope
//   roughness AMPLITUDE WAVELENGTH          level-wide low undulation of the relief:
//                                           value noise of that amplitude and wavelength
//   flat X0 Z0 X1 Z1 [margin M]             the relief is 0 inside the rectangle and
//                                           comes back over M units around it (16);
//                                           every road keeps its paved width and 4 units
//                                           either side level, the relief coming back
//                                           over the 24 units beyond
//   solid X Z WIDTH DEPTH HEIGHT [turn DEGREES] [material M]
//                                           something solid standing on the ground (a
//                                           building): a box of WIDTH along x and DEPTH
//                                           along z, turned about y, from below the
//                                           ground (its lowest corner's ground, less half
//                                           a unit) to HEIGHT above the ground at its
//                                           middle; its four sides and top are polygons
//                                           of the collision mesh of the block it stands
//                                           in (material M, 0)
//   include FILE                            the lines of another source (its path from
//                                           this one's folder), as if written here; read
//                                           by ReadSourceFile, at most four deep
//   place NAME TYPE X Y Z [turn DEGREES] [kind K] [radius R] [index I]
//                                           an action point of type number TYPE in the
//                                           cell (and block) under it; R is the record's
//                                           last word as an f32 (a point sound's reach);
//                                           its index I (its place among the places
//                                           unless given)
// Each path's geometry (its centre line with a point every 16 units, edge lines at half
// its width on either side, 4 units a lane, and its lane lines; its side limits: the
// edge lines' offsets, then the wider pair of the racing brains, which may use the
// shoulder too: minus and plus half the width plus the shoulder) goes with the block under
// its middle; every cell a path's road crosses lists that stretch of points. Cells list
// the regions that overlap them. The collision mesh is the ground grid: a square whose
// corners lie in one plane is a quad, any other two triangles; an edge is outer where the
// ground on its two sides does not lie in one plane (and on the block's border); a
// kd-tree over the polygons, at most 15 levels deep. The file's layout is the one the
// land reads (src/world/land/Phybin.h and LandMesh.h).

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace levelwriter {

struct Junction {
    std::string name;
    float position[3] = {0.0f, 0.0f, 0.0f};
    int16_t type = 0;
};

struct Point {
    std::string name;
    int16_t type = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float turn = 0.0f; // degrees about y
    int16_t kind = -1;
    int16_t index = -1; // -1: its place in the file
    // A gate's second end (the first is `position`); only for gates.
    bool gate = false;
    float end[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    // A point's two 16-bit values (84 and 90): a mission's seconds or speed limit.
    int16_t value = 0;
    int16_t second = 0;
    // A physics object's box (half sizes), its two block-swap ids and its material;
    // only for objects.
    bool object = false;
    float half[3] = {0.0f, 0.0f, 0.0f};
    int16_t hideWith = 0;
    int16_t showWith = 0;
    uint8_t material = 0;
};

struct Path {
    std::string name;
    int32_t from = -1; // junction indices, -1 none
    int32_t to = -1;
    int16_t type = 200;
    int16_t subId = 0;
    int16_t lanes = 2;
    int8_t against[2] = {0, 0};
    int8_t along[2] = {1, 1};
    int16_t density = 100;
    int16_t speedLimit = 50;
    uint8_t oneWay = 0;
    uint8_t closed = 0;
    // The road stops at its far junction's place without joining it: its end names no
    // action point, so nothing goes on from there (a dead end).
    uint8_t deadEnd = 0;
    int32_t kind = 0;
    float length = 0.0f;
    // How far the paved surface reaches beyond each edge line; the racing brains' side
    // limits take it in.
    float shoulder = 0.0f;
};

struct Region {
    struct Pair {
        int16_t kind = -1;
        int16_t id = 0;
    };
    Pair pairs[4];
    std::vector<float> vertices; // x, z pairs
};

struct Block {
    int16_t number = 0;
    std::string name;
    int16_t cells[4] = {0, 0, 0, 0}; // x0, z0, x1, z1 inclusive
    float step = 8.0f;
    uint8_t material = 0;
};

struct Feature {
    enum Kind { RAMP, KERB, PATCH };
    Kind kind = PATCH;
    int16_t block = 0;
    float area[4] = {0, 0, 0, 0}; // x0, z0, x1, z1
    float value = 0.0f;           // a ramp's rise, a kerb's height
    int32_t material = -1;        // -1: the ground's own
};

struct Solid {
    float x = 0.0f, z = 0.0f;
    float width = 1.0f, depth = 1.0f, height = 1.0f;
    float turn = 0.0f; // degrees about y
    uint8_t material = 0;
};

struct Hill {
    float x = 0.0f, z = 0.0f;
    float radius[2] = {1.0f, 1.0f}; // half axes along x and z
    float height = 0.0f;
};

struct Flat {
    float area[4] = {0, 0, 0, 0}; // x0, z0, x1, z1
    float margin = 16.0f;
};

// The level-wide relief added to every block's ground (and drawn beyond the blocks).
struct Relief {
    std::vector<Hill> hills;
    std::vector<Flat> flats;
    float roughness = 0.0f;
    float wavelength = 32.0f;
};

struct Level {
    std::vector<Junction> junctions;
    std::vector<Point> points;
    std::vector<Path> paths;
    std::vector<Region> regions;
    std::vector<Block> blocks;
    std::vector<Feature> features;
    std::vector<Point> places;
    std::vector<Solid> solids;
    Relief relief;
};

// False (with the line number and the reason) on a bad line, an unknown junction, a
// junction with more than seven paths, or a region that is not convex.
bool ParseSource(const std::string& text, Level* level, std::string* error);
// The source at PATH with its "include" lines replaced by the files they name (paths from
// the including file's folder, at most four deep), parsed; false with the file and the
// reason.
bool ReadSourceFile(const std::string& path, Level* level, std::string* error);
// The source text at PATH with its includes expanded; false with the reason.
bool ExpandIncludes(const std::string& path, std::string* text, std::string* error, int depth = 0);

// The relief at a point of the ground plane: the hills and the undulation, brought down
// to 0 on the flats and along the roads.
float ReliefHeight(const Level& level, float x, float z);
// Reads the relief lines above; false (with the reason) for a wrong one. `handled` tells
// whether the line was one of them.
bool ParseReliefLine(const std::string& kind, std::istringstream& words, Level* level, bool* handled,
                     std::string* why);
// False (with the reason) when the level breaks a rule the source parser enforces;
// levels built in code (tests, the benchmark) are checked here.
bool Check(const Level& level, std::string* error);
std::vector<uint8_t> Build(const Level& level);

// The physics file "phybin" of land block NUMBER; false (with the reason) when the
// level has no such block or the block cannot be written (a mesh too large for its
// 16-bit counts).
bool BuildBlock(const Level& level, int16_t number, std::vector<uint8_t>* out, std::string* error);
// Archive-manifest lines of the block's ground as a drawn mesh over the same squares
// as its collision mesh: an index line, a vertex line (layout L24: position, colour,
// texture coordinates; road, kerb, ramp and grass in their own colours) and a mesh
// line MESH of one group in MATERIAL.
bool BlockGroundManifest(const Level& level, int16_t number, const std::string& mesh, const std::string& material,
                         std::string* lines, std::string* error);

// The centre-line points of a path (a point every 16 units from its first junction to
// its last, the ground's height under each); none for a path without two junctions.
std::vector<float> PathCentre(const Level& level, const Path& path);
// Reads the block lines above; false (with the reason) for a line that is not one of them
// or is wrong.
bool ParseBlockLine(const std::string& kind, std::istringstream& words, Level* level, std::string* why);

} // namespace levelwriter
