/*
 * Compiles a text list of boxes, spheres and box meshes into a binary file of tagged chunks.
 * ParseSource turns each source line into a Shape with a size or radius and a placement matrix;
 * Build then writes a leading chunk with the shape count and one chunk per shape. Chunk sizes are
 * fixed numbers in Build, so they must be changed together with the fields written there.
 */
#include "ShapeWriter.h"

#include "core/Maths.h"
#include "tools/ToolFiles.h"

#include <cstring>
#include <sstream>

namespace shapewriter {

namespace {

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>* out, float f) {
    uint32_t v;
    memcpy(&v, &f, sizeof(v));
    Put32(out, v);
}

// The size leaves out these 16 header bytes: the count chunk, with one word after it, says 4.
void Header(std::vector<uint8_t>* out, uint32_t tag, uint32_t size) {
    Put32(out, tag);
    Put32(out, 0);
    Put32(out, size);
    Put32(out, 0);
}

// Rx x Ry x Rz (degrees) into the placement's axis rows.
void Turn(float* m, float ax, float ay, float az) {
    const float k = 3.14159265358979f / 180.0f;
    Matrix4 rx, ry, rz, xy, xyz;
    Matrix4AxisRotations(ax * k, ay * k, az * k, &rx, &ry, &rz);
    MatrixMultiplyFPU(rx.m, ry.m, xy.m);
    MatrixMultiplyFPU(xy.m, rz.m, xyz.m);
    // Copies the three axis rows and leaves elements 12 to 14 alone, so "at" and "turn" may come
    // in either order. A second "turn" replaces the first.
    for (int i = 0; i < 12; ++i) m[i] = xyz.m[i];
}

} // namespace

bool ParseSource(const std::string& text, std::vector<Shape>* shapes, std::string* error) {
    shapes->clear();
    const bool read = toolfiles::ReadSourceLines(text, error, [&](const std::string& kind, std::istringstream& words,
                                                                  std::string* why) {
        auto fail = [&](const std::string& reason) {
            *why = reason;
            return false;
        };
        Shape shape;
        if (kind == "box" || kind == "boxmesh") {
            shape.kind = kind == "box" ? Shape::BOX : Shape::BOX_MESH;
            if (!(words >> shape.size[0] >> shape.size[1] >> shape.size[2])) return fail("expected SX SY SZ");
        } else if (kind == "sphere") {
            shape.kind = Shape::SPHERE;
            if (!(words >> shape.radius)) return fail("expected R");
        } else {
            return fail("unknown shape " + kind);
        }
        std::string word;
        while (words >> word) {
            float a, b, c;
            // The numbers are read before the word is checked, so an unknown word without them
            // gets this message.
            if (!(words >> a >> b >> c)) return fail("expected three numbers after " + word);
            if (word == "at") {
                shape.placement[12] = a;
                shape.placement[13] = b;
                shape.placement[14] = c;
            } else if (word == "turn" && shape.kind != Shape::SPHERE) {
                Turn(shape.placement, a, b, c);
            } else {
                return fail("unexpected " + word);
            }
        }
        // Tests the shape before this one, so a box mesh is accepted and whatever follows it
        // fails; a file holds at most one.
        if (!shapes->empty() && shapes->back().kind == Shape::BOX_MESH) return fail("a box mesh ends the file");
        shapes->push_back(shape);
        return true;
    });
    if (!read) return false;
    if (shapes->empty()) {
        *error = "no shapes";
        return false;
    }
    return true;
}

std::vector<uint8_t> Build(const std::vector<Shape>& shapes) {
    std::vector<uint8_t> out;
    Header(&out, 30, 4);
    Put32(&out, static_cast<uint32_t>(shapes.size()));
    for (const Shape& s : shapes) {
        const uint32_t tag = s.kind == Shape::BOX ? 35 : (s.kind == Shape::SPHERE ? 36 : 37);
        // 64 bytes of placement plus 12 for a box's size or 4 for a radius. A mesh adds a 4-byte
        // corner count to the box's 76, then 8 corners of 12 bytes.
        const uint32_t size = s.kind == Shape::BOX ? 76 : (s.kind == Shape::SPHERE ? 68 : 80 + 8 * 12);
        Header(&out, tag, size);
        for (float f : s.placement) PutFloat(&out, f);
        if (s.kind == Shape::SPHERE) {
            PutFloat(&out, s.radius);
            continue;
        }
        for (float f : s.size) PutFloat(&out, f);
        if (s.kind == Shape::BOX_MESH) {
            Put32(&out, 8);
            for (int corner = 0; corner < 8; ++corner) {
                for (int axis = 0; axis < 3; ++axis) {
                    // Bits 0, 1 and 2 of corner pick the side on x, y and z. Corner 5 (binary 101)
                    // of a 2 x 4 x 6 box is (1, -2, 3).
                    PutFloat(&out, ((corner >> axis) & 1 ? 0.5f : -0.5f) * s.size[axis]);
                }
            }
        }
    }
    return out;
}

} // namespace shapewriter
