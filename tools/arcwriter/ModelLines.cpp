/*
 * Expands model blocks in manifest text into plain index, vertex, mesh, group and list lines.
 * ExpandModelLines walks the text once; within a block, Cuboid, Cylinder and Panel turn their line
 * into vertices and triangles, gathered by material in one Model. At endmodel, Emit writes these
 * out as text and finds the model's bounds. The bounds are kept by name and supply the box of
 * later meshinst and keymesh lines that have none, so a model must stand above its instances.
 * Other lines outside a block pass through unchanged.
 */
#include "ModelLines.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace arcwriter {

namespace {

using V3 = std::array<double, 3>;

V3 Add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Scale(const V3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Right-handed: x cross y gives z. The winding test in Triangle and the front of a panel both rest
// on this sign.
V3 Cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V3 Unit(const V3& a) {
    const double l = std::sqrt(Dot(a, a));
    // A vector of no length gives zero back rather than a division by zero, so a face without area
    // gets a zero normal and no NaN reaches the output.
    return l > 0.0 ? Scale(a, 1.0 / l) : V3{0.0, 0.0, 0.0};
}

struct Vertex {
    V3 position, normal;
    uint32_t colour;
    double u, v;
};

// One material's vertices and triangles.
struct Group {
    std::string material;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

    // Never merges equal vertices, so corners at one position can carry different normals, colours
    // or texture coordinates. Inside this struct the name hides the vector Add above.
    uint32_t Add(const Vertex& v) {
        vertices.push_back(v);
        return static_cast<uint32_t>(vertices.size() - 1);
    }
    // A triangle whose front faces `outward`: the renderer draws a triangle whose
    // corners turn so that (b - a) x (c - a) points at the viewer.
    void Triangle(uint32_t a, uint32_t b, uint32_t c, const V3& outward) {
        const V3 n = Cross(Sub(vertices[b].position, vertices[a].position),
                           Sub(vertices[c].position, vertices[a].position));
        // For corners (0,0,0), (1,0,0), (0,1,0) the product is (0,0,1). With `outward` (0,0,-1)
        // the dot product is -1, so the last two corners change places. Callers may thus give
        // corners in either turn. A product of zero leaves the order alone.
        if (Dot(n, outward) < 0.0) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    // A flat quad of four corners in turn, facing `outward` (its own normal when that
    // is zero).
    void Quad(const V3 (&p)[4], uint32_t colour, V3 outward) {
        // The product of the diagonals still gives a normal when two neighbouring corners
        // coincide, as on the side of a cuboid whose top is drawn in to a point. `outward` need
        // not be the exact normal: it only chooses between the two signs, so a sloping face keeps
        // its slope in the lighting.
        V3 n = Unit(Cross(Sub(p[2], p[0]), Sub(p[3], p[1])));
        if (Dot(outward, outward) > 0.0 && Dot(n, outward) < 0.0) n = Scale(n, -1.0);
        if (Dot(outward, outward) == 0.0) outward = n;
        static const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        uint32_t k[4];
        for (int i = 0; i < 4; ++i) k[i] = Add(Vertex{p[i], n, colour, uv[i][0], uv[i][1]});
        Triangle(k[0], k[1], k[2], outward);
        Triangle(k[0], k[2], k[3], outward);
    }
};

struct Model {
    std::string name;
    int line = 0;
    std::vector<Group> groups;
    // The bounds start inside out so that the first vertex sets both ends. Emit fills them; the
    // parts do not touch them.
    V3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};

    // Parts of one material share a group, and groups stand in the order of first use. Adding a
    // group may move the vector, so a returned reference holds only until the next new material;
    // each part asks once and keeps to that group.
    Group& For(const std::string& material) {
        for (Group& g : groups) {
            if (g.material == material) return g;
        }
        groups.push_back(Group{material, {}, {}});
        return groups.back();
    }
};

bool Numbers(const std::string& text, size_t count, std::vector<double>* out) {
    out->clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const double v = std::strtod(item.c_str(), &end);
        // The number must fill the whole item, so "1.5m" and an empty item are refused, as are
        // infinity and NaN. On failure `out` may hold the items read so far, and the callers then
        // give up the line.
        if (item.empty() || *end != '\0' || !std::isfinite(v)) return false;
        out->push_back(v);
    }
    return out->size() == count;
}

bool Colour(const std::string& word, uint32_t* out) {
    // All eight digits are required, so that a short form such as 0xFFFFFF is refused instead of
    // being read with an alpha of 0. `out` is written only on success, which lets a caller keep
    // its default.
    if (word.size() != 10 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str() + 2, &end, 16);
    if (*end != '\0') return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// The options after a part's fixed words: KEY=VALUE pairs and bare flags.
std::map<std::string, std::string> Options(std::istringstream& words) {
    std::map<std::string, std::string> options;
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        // A bare flag is stored with an empty value, just as "flag=" would be. A repeated key
        // keeps its last value, and the callers meet the keys in alphabetical order, not in the
        // order of the line.
        options[word.substr(0, eq)] = eq == std::string::npos ? std::string() : word.substr(eq + 1);
    }
    return options;
}

bool Cuboid(std::istringstream& words, Model* model, std::string* why) {
    std::string material, corners, colourWord;
    std::vector<double> c, top{0, 0, 0, 0};
    uint32_t colour = 0;
    if (!(words >> material >> corners >> colourWord) || !Numbers(corners, 6, &c) || !Colour(colourWord, &colour)) {
        *why = "expected MATERIAL X0,Y0,Z0,X1,Y1,Z1 0xAARRGGBB";
        return false;
    }
    // Equal coordinates are allowed, so a cuboid may be flat along an axis.
    if (c[0] > c[3] || c[1] > c[4] || c[2] > c[5]) {
        *why = "the first corner must be the low one on every axis";
        return false;
    }
    std::string skip;
    for (const auto& [key, value] : Options(words)) {
        // A known key with a bad value fails its condition and drops to the error below, the same
        // way as an unknown key.
        if (key == "top" && Numbers(value, 4, &top)) continue;
        if (key == "skip" && value.find_first_not_of("tbxXzZ") == std::string::npos) {
            skip = value;
            continue;
        }
        *why = "unknown option \"" + key + (value.empty() ? "" : "=" + value) + "\" (top=A,B,C,D skip=tbxXzZ)";
        return false;
    }
    const double x0 = c[0], y0 = c[1], z0 = c[2], x1 = c[3], y1 = c[4], z1 = c[5];
    // The four numbers draw the top edges inward from low x, high x, low z and high z. With x from
    // 0 to 4 and top=1,1,0,0 the top runs from 1 to 3 while the base stays as it was; negative
    // numbers widen the top.
    const double tx0 = x0 + top[0], tx1 = x1 - top[1], tz0 = z0 + top[2], tz1 = z1 - top[3];
    // In these names the first digit picks the low or high x and the second the low or high z: b10
    // is the bottom corner at high x and low z.
    const V3 b00{x0, y0, z0}, b10{x1, y0, z0}, b01{x0, y0, z1}, b11{x1, y0, z1};
    const V3 t00{tx0, y1, tz0}, t10{tx1, y1, tz0}, t01{tx0, y1, tz1}, t11{tx1, y1, tz1};
    Group& g = model->For(material);
    auto face = [&](char letter, const V3(&p)[4], const V3& outward) {
        if (skip.find(letter) == std::string::npos) g.Quad(p, colour, outward);
    };
    // Each list goes round the edge of its face, since Quad splits along the line from the first
    // corner to the third. The direction of turn is free, because the outward vector settles it.
    face('t', {t00, t01, t11, t10}, {0, 1, 0});
    face('b', {b00, b10, b11, b01}, {0, -1, 0});
    face('x', {b00, b01, t01, t00}, {-1, 0, 0});
    face('X', {b10, t10, t11, b11}, {1, 0, 0});
    face('z', {b00, t00, t10, b10}, {0, 0, -1});
    face('Z', {b01, b11, t11, t01}, {0, 0, 1});
    return true;
}

bool Cylinder(std::istringstream& words, Model* model, std::string* why) {
    std::string material, axisWord, centreWord, colourWord;
    double radius = 0, length = 0;
    int sides = 0;
    std::vector<double> centre;
    uint32_t colour = 0;
    // The comparisons are written as !(x > 0.0) so that a NaN is refused too.
    if (!(words >> material >> axisWord >> centreWord >> radius >> length >> sides >> colourWord) ||
        (axisWord != "x" && axisWord != "y" && axisWord != "z") || !Numbers(centreWord, 3, &centre) ||
        !Colour(colourWord, &colour) || !(radius > 0.0) || !(length > 0.0) || sides < 3 || sides > 64) {
        *why = "expected MATERIAL x|y|z CX,CY,CZ RADIUS LENGTH SIDES(3-64) 0xAARRGGBB";
        return false;
    }
    double radius2 = radius;
    // The end caps take the colour of the side unless ends= gives another.
    uint32_t ends = colour;
    bool open = false;
    for (const auto& [key, value] : Options(words)) {
        char* end = nullptr;
        if (key == "radius2") {
            radius2 = std::strtod(value.c_str(), &end);
            // Zero is allowed here, though not for the first radius, and closes the far end to a
            // point.
            if (!value.empty() && *end == '\0' && radius2 >= 0.0) continue;
        } else if (key == "ends" && Colour(value, &ends)) {
            continue;
        } else if (key == "open" && value.empty()) {
            open = true;
            continue;
        }
        *why = "unknown option \"" + key + (value.empty() ? "" : "=" + value) + "\" (radius2=R ends=COLOUR open)";
        return false;
    }
    const int a = axisWord == "x" ? 0 : axisWord == "y" ? 1 : 2;
    V3 axis{0, 0, 0}, u{0, 0, 0}, v{0, 0, 0};
    axis[a] = 1.0;
    // The other two axes follow in cyclic order, so that u cross v is the axis: for y, u is z and
    // v is x.
    u[(a + 1) % 3] = 1.0;
    v[(a + 2) % 3] = 1.0;
    const V3 mid{centre[0], centre[1], centre[2]};
    // The given centre is the middle of the length, not an end: y from centre 0,2,0 with length 4
    // runs from 0 to 4. `radius` belongs to the low end and `radius2` to the high one.
    const V3 start = Sub(mid, Scale(axis, length / 2)), finish = Add(mid, Scale(axis, length / 2));
    Group& g = model->For(material);
    const double pi = 3.14159265358979323846;
    // The side: a ring of vertices at each end, one more than the sides so that u runs
    // 0..1 round; each normal leans along the axis as the sides close in.
    const uint32_t first = static_cast<uint32_t>(g.vertices.size());
    for (int i = 0; i <= sides; ++i) {
        const double t = 2.0 * pi * i / sides;
        const V3 radial = Add(Scale(u, std::cos(t)), Scale(v, std::sin(t)));
        // With equal radii the axis term vanishes and the normal is purely radial. With radius 1,
        // radius2 0 and length 1 it is radial plus axis, a lean of 45 degrees towards the point.
        const V3 normal = Unit(Sub(Scale(radial, length), Scale(axis, radius2 - radius)));
        const double along = static_cast<double>(i) / sides;
        g.Add(Vertex{Add(start, Scale(radial, radius)), normal, colour, along, 0.0});
        g.Add(Vertex{Add(finish, Scale(radial, radius2)), normal, colour, along, 1.0});
    }
    for (int i = 0; i < sides; ++i) {
        // The extra pair of vertices at the seam means that the last side can use s1 and e1 like
        // the others, with no wrap back to the first pair.
        const uint32_t s0 = first + 2 * i, e0 = s0 + 1, s1 = s0 + 2, e1 = s0 + 3;
        // The direction through the middle of the side is enough for Triangle to choose the
        // winding, even where the side slopes.
        const double t = 2.0 * pi * (i + 0.5) / sides;
        const V3 out = Add(Scale(u, std::cos(t)), Scale(v, std::sin(t)));
        // (A side that closes to a point at one end has triangles of no area there.)
        g.Triangle(s0, s1, e1, out);
        g.Triangle(s0, e1, e0, out);
    }
    // The caps have vertices of their own because their normal lies along the axis and their
    // colour may differ. Each is a fan of one hub and two rim vertices per side; with 64 sides a
    // cylinder has 130 side and 258 cap vertices.
    if (!open) {
        for (int end = 0; end < 2; ++end) {
            const V3 at = end == 0 ? start : finish;
            const double r = end == 0 ? radius : radius2;
            // An end that has closed to a point needs no cap.
            if (r <= 0.0) continue;
            const V3 normal = Scale(axis, end == 0 ? -1.0 : 1.0);
            const uint32_t hub = g.Add(Vertex{at, normal, ends, 0.5, 0.5});
            for (int i = 0; i < sides; ++i) {
                const double t0 = 2.0 * pi * i / sides, t1 = 2.0 * pi * (i + 1) / sides;
                const uint32_t k0 = g.Add(Vertex{Add(at, Scale(Add(Scale(u, std::cos(t0)), Scale(v, std::sin(t0))), r)),
                                                 normal, ends, 0.5 + 0.5 * std::cos(t0), 0.5 + 0.5 * std::sin(t0)});
                const uint32_t k1 = g.Add(Vertex{Add(at, Scale(Add(Scale(u, std::cos(t1)), Scale(v, std::sin(t1))), r)),
                                                 normal, ends, 0.5 + 0.5 * std::cos(t1), 0.5 + 0.5 * std::sin(t1)});
                g.Triangle(hub, k0, k1, normal);
            }
        }
    }
    return true;
}

bool Panel(std::istringstream& words, Model* model, std::string* why) {
    std::string material, cornersWord, colourWord;
    std::vector<double> c;
    uint32_t colour = 0;
    if (!(words >> material >> cornersWord >> colourWord) || !Numbers(cornersWord, 12, &c) ||
        !Colour(colourWord, &colour)) {
        *why = "expected MATERIAL X,Y,Z,X,Y,Z,X,Y,Z,X,Y,Z 0xAARRGGBB";
        return false;
    }
    bool both = false;
    for (const auto& [key, value] : Options(words)) {
        if (key == "both" && value.empty()) {
            both = true;
            continue;
        }
        *why = "unknown option \"" + key + "\" (both)";
        return false;
    }
    const V3 p[4] = {{c[0], c[1], c[2]}, {c[3], c[4], c[5]}, {c[6], c[7], c[8]}, {c[9], c[10], c[11]}};
    // The order of the corners decides the front: it is the side from which the first three turn
    // counter-clockwise.
    const V3 front = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
    if (Dot(front, front) == 0.0) {
        *why = "the panel's first three corners lie on a line";
        return false;
    }
    Group& g = model->For(material);
    g.Quad(p, colour, front);
    // The back needs its own quad with the opposite normal and winding, as one set of triangles
    // faces one way only. The panel then has eight vertices.
    if (both) g.Quad(p, colour, Scale(front, -1.0));
    return true;
}

std::string Float(double v) {
    char text[32];
    // Rounding residue such as cos(pi/2), about 6e-17, is written as 0, and so is negative zero,
    // which keeps "-0" out of the text.
    std::snprintf(text, sizeof text, "%.7g", std::fabs(v) < 1e-9 ? 0.0 : v);
    return text;
}

// The index, vertex, mesh, group and list lines of a finished model.
bool Emit(Model& model, std::string* out, std::string* why) {
    if (model.groups.empty()) {
        *why = "a model without parts";
        return false;
    }
    std::string lines;
    for (size_t k = 0; k < model.groups.size(); ++k) {
        const Group& g = model.groups[k];
        // With 65536 vertices the highest index is 65535, the largest that fits in 16 bits. The
        // limit is per material, not for the whole model.
        if (g.vertices.size() > 65536) {
            *why = "more than 65536 vertices of material " + g.material;
            return false;
        }
        // The group's number makes its buffer names, and the second loop builds the same names
        // again, so both must walk the groups in one order.
        const std::string id = std::to_string(k);
        lines += "index " + model.name + "_I" + id;
        for (uint32_t i : g.indices) lines += " " + std::to_string(i);
        lines += "\nvertex " + model.name + "_V" + id + " 36";
        for (const Vertex& v : g.vertices) {
            for (int a = 0; a < 3; ++a) {
                model.lo[a] = std::fmin(model.lo[a], v.position[a]);
                model.hi[a] = std::fmax(model.hi[a], v.position[a]);
            }
            char colour[16];
            std::snprintf(colour, sizeof colour, "0x%08X", v.colour);
            lines += " " + Float(v.position[0]) + " " + Float(v.position[1]) + " " + Float(v.position[2]) + " " +
                     Float(v.normal[0]) + " " + Float(v.normal[1]) + " " + Float(v.normal[2]) + " " + colour + " " +
                     Float(v.u) + " " + Float(v.v);
        }
        lines += "\n";
    }
    // The buffers are written before this line because group lines can only name entries above
    // them, and the mesh has to be open before its groups. A single cuboid with all six faces has
    // 24 vertices and 36 indices, giving "group MATERIAL NAME_I0 NAME_V0 0 24" and "list 0 36 0
    // 24".
    lines += "mesh " + model.name + " flags=1\n";
    for (size_t k = 0; k < model.groups.size(); ++k) {
        const Group& g = model.groups[k];
        const std::string id = std::to_string(k), vertices = std::to_string(g.vertices.size());
        lines += "group " + g.material + " " + model.name + "_I" + id + " " + model.name + "_V" + id + " 0 " +
                 vertices + "\nlist 0 " + std::to_string(g.indices.size()) + " 0 " + vertices + "\n";
    }
    *out += lines;
    return true;
}

} // namespace

// Reads the text line by line and builds the result in a local string, so `out` is set only when
// the whole text has expanded. Errors count lines of the input; the expanded text is numbered
// differently, as a block is replaced by its generated lines.
bool ExpandModelLines(const std::string& text, std::string* out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool inModel = false;
    Model model;
    std::map<std::string, std::array<double, 6>> bounds;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": model " + model.name + ": " + why;
        return false;
    };
    std::string expanded;
    while (std::getline(lines, line)) {
        ++number;
        // The comment is cut off for reading only; the line itself is kept whole and copied with
        // its comment.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string kind;
        words >> kind;
        if (kind == "model") {
            if (inModel) return fail("model inside a model (no endmodel before it)");
            // Clears the groups and the bounds of the model before, which would otherwise run into
            // this one.
            model = Model{};
            if (!(words >> model.name) || model.name == "-") {
                *error = "line " + std::to_string(number) + ": expected model NAME";
                return false;
            }
            model.line = number;
            inModel = true;
            continue;
        }
        if (kind == "cuboid" || kind == "cylinder" || kind == "panel") {
            if (!inModel) {
                *error = "line " + std::to_string(number) + ": " + kind + " outside a model";
                return false;
            }
            std::string why;
            const bool ok = kind == "cuboid"     ? Cuboid(words, &model, &why)
                            : kind == "cylinder" ? Cylinder(words, &model, &why)
                                                 : Panel(words, &model, &why);
            if (!ok) return fail(why);
            continue;
        }
        if (kind == "endmodel") {
            if (!inModel) {
                *error = "line " + std::to_string(number) + ": endmodel without a model";
                return false;
            }
            std::string why;
            if (!Emit(model, &expanded, &why)) return fail(why);
            // Must follow Emit, which works out the bounds. A later model of the same name
            // replaces them for the instances below it.
            bounds[model.name] = {model.lo[0], model.lo[1], model.lo[2], model.hi[0], model.hi[1], model.hi[2]};
            inModel = false;
            continue;
        }
        // Blank and comment-only lines have an empty kind and may stand inside a block; they are
        // copied ahead of the model's own lines, which appear at endmodel.
        if (inModel && !kind.empty()) return fail("\"" + kind + "\" before its endmodel");
        // A mesh instance of a model without a box of its own takes the model's.
        if (kind == "meshinst" || kind == "keymesh") {
            std::string word, mesh;
            bool boxed = false;
            while (words >> word) {
                if (word.rfind("mesh=", 0) == 0) mesh = word.substr(5);
                boxed = boxed || word.rfind("box=", 0) == 0;
            }
            auto known = bounds.find(mesh);
            // A line that names no mesh, or one that is not a model finished above, is left as it
            // is.
            if (!boxed && known != bounds.end()) {
                std::string box = " box=";
                for (int i = 0; i < 6; ++i) box += (i ? "," : "") + Float(known->second[static_cast<size_t>(i)]);
                const size_t hash = line.find('#');
                // The box goes in front of a trailing comment, where it would otherwise be lost:
                // "mesh=Hut # old" becomes "mesh=Hut  box=0,0,0,4,3,4 # old" for a model from
                // 0,0,0 to 4,3,4.
                line = hash == std::string::npos ? line + box : line.substr(0, hash) + box + " " + line.substr(hash);
            }
        }
        expanded += line + "\n";
    }
    if (inModel) {
        // At the end of the text the count stands at the last line, so it is set back to the model
        // line that was left open.
        number = model.line;
        return fail("no endmodel");
    }
    *out = expanded;
    return true;
}

} // namespace arcwriter
