#pragma once
// Writer of a mover's shape file (the collision shape in its physics archive), from a
// text source of one shape per line ("#" starts a comment; sizes are full lengths):
//   box SX SY SZ [at X Y Z] [turn AX AY AZ]        a box (tag 35)
//   sphere R [at X Y Z]                            a sphere (tag 36)
//   boxmesh SX SY SZ [at X Y Z] [turn AX AY AZ]     a box mesh (tag 37) with the box's
//                                                  eight corners as its vertices; it
//                                                  ends the file
// "turn" angles are degrees about x, then y, then z (the placement is Rx x Ry x Rz
// with the translation). The file: a chunk header {tag, 0, size, 0} of tag 30 and
// size 4, the shape count (u32), then each shape as a chunk (little-endian): the
// placement (4 x 4 f32, row vectors, translation in the last row) and the shape's
// values.

#include <cstdint>
#include <string>
#include <vector>

namespace shapewriter {

struct Shape {
    enum Kind { BOX, SPHERE, BOX_MESH } kind = BOX;
    float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float size[3] = {1.0f, 1.0f, 1.0f};
    float radius = 0.5f;
};

// False (with the line number and the reason) on a bad line or when no shape is given.
bool ParseSource(const std::string& text, std::vector<Shape>* shapes, std::string* error);
std::vector<uint8_t> Build(const std::vector<Shape>& shapes);

} // namespace shapewriter
