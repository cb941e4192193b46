#pragma once
// Writer of a level's global physics file ("gphybin", packed into "GlobalPhysics.arc")
// from a text description of the level, one item per line ("#" starts a comment;
// positions in world units, y up; names are the writer's own labels):
//   junction NAME X Y Z [type N]            a junction of the road network
//   point NAME TYPE X Y Z [turn DEGREES] [kind K]
//                                           a placed action point of type number TYPE
//                                           (movers with that APOINT id stand on it),
//                                           turned about y, with its kind key K
//   path NAME FROM TO [type T] [lanes N] [against FIRST LAST] [along FIRST LAST]
//        [density PERCENT] [speed LIMIT] [oneway] [closed] [kind K] [sub ID]
//                                           a road from junction FROM (its point 0)
//                                           to junction TO ("-" for no junction);
//                                           type 200 and 2 lanes unless given, its
//                                           length the distance between the two
//   region KIND:ID [KIND:ID ...] vertices X,Z X,Z ...
//                                           a convex region of the ground plane with
//                                           up to four {kind, id} pairs (0: the land
//                                           block ID, 21: a signal junction, 666:
//                                           special)
// Junctions are written first (the file's first J action points), then the points, in
// the order given; each junction's joined paths come from the paths' ends (+1 where a
// path starts, -1 where it ends), at most seven. The file's layout is the one the land
// reads (src/world/land/GlobalPhysics.h).

#include <cstdint>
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
    int32_t kind = 0;
    float length = 0.0f;
};

struct Region {
    struct Pair {
        int16_t kind = -1;
        int16_t id = 0;
    };
    Pair pairs[4];
    std::vector<float> vertices; // x, z pairs
};

struct Level {
    std::vector<Junction> junctions;
    std::vector<Point> points;
    std::vector<Path> paths;
    std::vector<Region> regions;
};

// False (with the line number and the reason) on a bad line, an unknown junction, a
// junction with more than seven paths, or a region that is not convex.
bool ParseSource(const std::string& text, Level* level, std::string* error);
// False (with the reason) when the level breaks a rule the source parser enforces;
// levels built in code (tests, the benchmark) are checked here.
bool Check(const Level& level, std::string* error);
std::vector<uint8_t> Build(const Level& level);

} // namespace levelwriter
