/*
 * Turns body, box and hull lines into the bytes of their archive records, in two steps. Parse
 * reads one line into a Line, checks its values, sets the entry's type and name and keeps the Line
 * in m_Lines. Place runs once the whole entry list is known: it turns the names that lines refer
 * to into ordinals, derives inertia, hull planes and hull edges, and stores each record in the
 * entry its line came from. Names are looked up this late so that a line may refer to one further
 * down the manifest.
 */
#include "PhysicsLines.h"

#include "KeyframeBlocks.h"
#include "SceneNodeLines.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace arcwriter {

namespace {

// Appends fields little-endian and back to back. It adds no alignment of its own, so the calls
// must follow the record's field order, padding included.
class RecordWriter {
public:
    void U8(uint32_t v) { m_Bytes.push_back(static_cast<uint8_t>(v)); }
    // U8 drops everything above the low byte, so the shifted value needs no mask: 0x0942 becomes
    // 42 09.
    void U16(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v);
        U16(v >> 16);
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Writes the float's bit pattern, copied with memcpy to stay clear of aliasing rules: 1.0
    // becomes 00 00 80 3F.
    void F32(float f) {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        U32(bits);
    }
    void F32s(const float* f, int count) {
        for (int i = 0; i < count; ++i) {
            F32(f[i]);
        }
    }
    // Moves the bytes out without a copy; the writer is finished with after this call.
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    std::vector<uint8_t> m_Bytes;
};

// KEY=VALUE into its two parts.
void SplitOption(const std::string& option, std::string* key, std::string* value) {
    // The first "=" splits the option. A word without one becomes a key with an empty value, which
    // the callers then test as a bad value or an unknown option.
    const size_t eq = option.find('=');
    *key = eq == std::string::npos ? option : option.substr(0, eq);
    *value = eq == std::string::npos ? std::string() : option.substr(eq + 1);
}

// Accepts exactly `count` numbers, so "0.1" fails where two are wanted. `out` is written only
// after the whole text has passed, which leaves the defaults in place on failure.
bool Floats(const std::string& text, size_t count, float* out) {
    std::vector<float> n;
    if (!Numbers(text, &n) || n.size() != count) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        out[i] = n[i];
    }
    return true;
}

// "I,J,K;I,J,K,L;..." into lists of vertex numbers.
bool FaceLists(const std::string& text, std::vector<std::vector<int>>* faces) {
    std::stringstream lists(text);
    std::string list;
    while (std::getline(lists, list, ';')) {
        std::vector<int> face;
        std::stringstream numbers(list);
        std::string number;
        while (std::getline(numbers, number, ',')) {
            uint32_t v = 0;
            // The limit is 255 because Place writes each vertex number as a single byte.
            if (!Whole(number, 255, &v)) {
                return false;
            }
            face.push_back(static_cast<int>(v));
        }
        // Fewer than three corners make no plane. This also catches the empty list between two
        // semicolons, as in "0,1,2;;0,2,3".
        if (face.size() < 3) {
            return false;
        }
        faces->push_back(face);
    }
    return !faces->empty();
}

// Doubles, so that the sums for centres and normals lose less than the stored floats would.
struct V3 {
    double x, y, z;
};

// `i` must be below v.size() / 3. Place can rely on that for face numbers because ParseShape has
// checked them.
V3 Vertex(const std::vector<float>& v, int i) {
    return V3{v[3 * static_cast<size_t>(i)], v[3 * static_cast<size_t>(i) + 1], v[3 * static_cast<size_t>(i) + 2]};
}

} // namespace

bool PhysicsLines::IsKind(const std::string& kind) { return kind == "body" || kind == "box" || kind == "hull"; }

// `index` is the position of this line's entry in the list later given to Place. A line that fails
// is not added to m_Lines. "-" is refused as a name because OWNER uses it for "none".
bool PhysicsLines::Parse(const std::string& kind, std::istringstream& words, size_t index, Entry* entry,
                         std::string* error) {
    Line line;
    line.index = index;
    line.body = kind == "body";
    line.hull = kind == "hull";
    if (!(words >> line.name) || line.name == "-") {
        *error = line.body ? "expected NAME" : "expected NAME OWNER";
        return false;
    }
    if (!(line.body ? ParseBody(words, &line, error) : ParseShape(words, &line, error))) {
        return false;
    }
    entry->type = line.body ? 57 : 64;
    entry->name = line.name;
    m_Lines.push_back(std::move(line));
    return true;
}

// Options come in any order. One left out keeps the default set in Line, and a repeated one
// overwrites the earlier value.
bool PhysicsLines::ParseBody(std::istringstream& words, Line* line, std::string* error) {
    std::string option, key, text;
    while (words >> option) {
        SplitOption(option, &key, &text);
        bool ok = true;
        if (key == "flags") {
            ok = Whole(text, 0xFFFFFFFFu, &line->flags);
        } else if (key == "mass") {
            ok = Floats(text, 1, &line->mass);
        } else if (key == "drag") {
            ok = Floats(text, 2, line->drag);
        } else if (key == "collision" || key == "instance") {
            (key == "collision" ? line->collision : line->instance) = text;
            ok = !text.empty();
        } else if (key == "lifetime" || key == "blink" || key == "activate") {
            // All three are written as single bytes, hence the limit of 255.
            ok = Whole(text, 255, key == "lifetime" ? &line->lifetime : key == "blink" ? &line->blink : &line->activate);
        } else if (key == "user") {
            std::vector<std::vector<double>> groups;
            // The ranges match the widths packed by Place, so no part can spill into its
            // neighbour: user=300,1,2 becomes 300 | 1 << 16 | 2 << 24, which is 0x0201012C.
            ok = ParseKeyGroups(text, 3, &groups) && groups.size() == 1 && groups[0][0] >= 0 &&
                 groups[0][0] <= 65535 && groups[0][1] >= 0 && groups[0][1] <= 255 && groups[0][2] >= 0 &&
                 groups[0][2] <= 255;
            // Testing `ok` in the loop condition keeps groups[0] from being read when parsing
            // failed.
            for (int i = 0; ok && i < 3; ++i) {
                line->user[i] = static_cast<uint32_t>(groups[0][static_cast<size_t>(i)]);
            }
        } else if (key == "inertia") {
            ok = Floats(text, 3, line->inertia);
            // Tells Place to keep these numbers instead of working them out from the shape.
            line->inertiaGiven = true;
        } else if (key == "offset") {
            ok = Floats(text, 3, line->offset);
        } else {
            *error = "unknown option \"" + option + "\" for body";
            return false;
        }
        if (!ok) {
            *error = "bad value in \"" + option + "\"";
            return false;
        }
    }
    return true;
}

// Boxes and hulls share this reader; vertices= and faces= are accepted for hulls only. The hull's
// own checks wait until all options are read, since faces= may come before vertices=.
bool PhysicsLines::ParseShape(std::istringstream& words, Line* line, std::string* error) {
    if (!(words >> line->owner)) {
        *error = "expected NAME OWNER";
        return false;
    }
    // An empty owner is what Place turns into ordinal -1.
    if (line->owner == "-") {
        line->owner.clear();
    }
    std::string option, key, text;
    while (words >> option) {
        SplitOption(option, &key, &text);
        bool ok = true;
        if (key == "size") {
            ok = Floats(text, 3, line->size);
            line->sizeGiven = true;
        } else if (key == "group") {
            ok = Whole(text, 7, &line->group);
        } else if (key == "mask") {
            ok = Whole(text, 255, &line->mask);
        } else if (key == "material") {
            ok = Whole(text, 0xFFFFFFFFu, &line->material);
        } else if (key == "next") {
            line->next = text;
            ok = !text.empty();
        } else if (key == "pos" || key == "rot") {
            ok = Floats(text, 3, key == "pos" ? line->pos : line->rot);
        } else if (line->hull && key == "vertices") {
            std::vector<std::vector<double>> groups;
            // At most 256 vertices, so that the highest number, 255, still fits the byte used for
            // faces and edges.
            ok = ParseKeyGroups(text, 3, &groups) && groups.size() <= 256;
            for (const auto& g : groups) {
                for (double v : g) {
                    line->vertices.push_back(static_cast<float>(v));
                }
            }
        } else if (line->hull && key == "faces") {
            ok = FaceLists(text, &line->faces);
        } else {
            *error = "unknown option \"" + option + "\" for " + (line->hull ? "hull" : "box");
            return false;
        }
        if (!ok) {
            *error = "bad value in \"" + option + "\"";
            return false;
        }
    }
    if (line->hull) {
        const size_t count = line->vertices.size() / 3;
        if (count == 0 || line->faces.empty()) {
            *error = "a hull needs vertices= and faces=";
            return false;
        }
        for (const auto& face : line->faces) {
            for (int v : face) {
                // With four vertices the faces may use 0 to 3. Place indexes the vertex array with
                // these numbers without a further test.
                if (static_cast<size_t>(v) >= count) {
                    *error = "hull " + line->name + ": face vertex " + std::to_string(v) + " is not a vertex";
                    return false;
                }
            }
        }
        if (!line->sizeGiven) {
            for (int axis = 0; axis < 3; ++axis) {
                // Starting from the first vertex rather than 0 keeps the extent right for a hull
                // away from the origin: x values 4, 5 and 7 give a size of 3, not 7.
                float lo = line->vertices[static_cast<size_t>(axis)], hi = lo;
                for (size_t i = 0; i < count; ++i) {
                    const float v = line->vertices[3 * i + static_cast<size_t>(axis)];
                    lo = v < lo ? v : lo;
                    hi = v > hi ? v : hi;
                }
                line->size[axis] = hi - lo;
            }
        }
    }
    return true;
}

// Must follow the last Parse, with every entry still at the index its line recorded. Instance
// ordinals follow the current order of the entries, and SceneNodeLines::Place may reorder node
// entries, so that has to happen first.
bool PhysicsLines::Place(std::vector<Entry>* entries, std::string* error) {
    if (m_Lines.empty()) {
        return true;
    }
    // Ordinals of every entry among its kind.
    std::map<std::string, int32_t> bodies, shapes, scene;
    int32_t bodyCount = 0, shapeCount = 0, sceneCount = 0;
    for (const Entry& e : *entries) {
        if (e.type == 57) {
            // emplace keeps the first entry of a repeated name, but the counter advances all the
            // same, so later ordinals still match the entries' positions among their kind.
            bodies.emplace(e.name, bodyCount++);
        } else if (e.type == 64) {
            shapes.emplace(e.name, shapeCount++);
        } else if (IsSceneType(e.type) && e.type != 19) {
            scene.emplace(e.name, sceneCount++);
        }
    }
    // An empty name is a valid "none" and gives -1; a name that is not found is an error. The
    // caller must tell the two apart by the return value, as `*out` is -1 in both.
    auto find = [&](const std::map<std::string, int32_t>& kind, const std::string& name, const char* what,
                    int32_t* out) {
        *out = -1;
        if (name.empty()) {
            return true;
        }
        auto it = kind.find(name);
        if (it == kind.end()) {
            *error = "\"" + name + "\" is not a " + what + " line of the archive";
            return false;
        }
        *out = it->second;
        return true;
    };
    // The first collision body of each body: named, or the last shape line it owns.
    std::map<std::string, const Line*> lastShape, shapeByName;
    // These maps point into m_Lines, which Place must therefore not resize. Overwriting lastShape
    // leaves the last shape line of each owner.
    for (const Line& line : m_Lines) {
        if (!line.body) {
            shapeByName[line.name] = &line;
            if (!line.owner.empty()) {
                lastShape[line.owner] = &line;
            }
        }
    }
    for (const Line& line : m_Lines) {
        RecordWriter w;
        Entry& entry = (*entries)[line.index];
        if (line.body) {
            int32_t first = -1, instance = -1;
            // The ordinal written to the record comes from collision= alone; the shape picked
            // below serves the inertia.
            if (!find(shapes, line.collision, "box or hull", &first) ||
                !find(scene, line.instance, "scene node", &instance)) {
                return false;
            }
            float inertia[3] = {line.inertia[0], line.inertia[1], line.inertia[2]};
            const Line* shape = !line.collision.empty() ? shapeByName[line.collision]
                                : lastShape.count(line.name) ? lastShape[line.name] : nullptr;
            // Moments of a solid box, m / 12 times the sum of the squares of the other two sides.
            // Mass 12 and size 1,2,3 give 13, 10 and 5. Without a known shape the inertia stays at
            // the Line's 1,1,1.
            if (!line.inertiaGiven && shape != nullptr) {
                const double x = shape->size[0], y = shape->size[1], z = shape->size[2], m = line.mass / 12.0;
                inertia[0] = static_cast<float>(m * (y * y + z * z));
                inertia[1] = static_cast<float>(m * (x * x + z * z));
                inertia[2] = static_cast<float>(m * (x * x + y * y));
            }
            w.U32(line.flags);
            w.F32(line.mass);
            w.F32s(line.drag, 2);
            w.I32(first);
            w.I32(instance);
            w.U8(line.lifetime);
            w.U8(line.blink);
            w.U8(line.activate);
            // Fills the fourth byte of the group, so that the user word starts at offset 28 and
            // the record comes to 56 bytes.
            w.U8(0);
            w.U32(line.user[0] | (line.user[1] << 16) | (line.user[2] << 24));
            w.F32s(inertia, 3);
            w.F32s(line.offset, 3);
        } else {
            int32_t owner = -1, next = -1;
            if (!find(bodies, line.owner, "body", &owner) || !find(shapes, line.next, "box or hull", &next)) {
                return false;
            }
            // Unit scale keeps the matrix a plain rotation and move; the dimensions travel
            // separately in `size`.
            const float one[3] = {1, 1, 1};
            float local[16];
            Compose(line.pos, line.rot, one, local);
            // The shape number: 0 for a hull, 1 for a box. The fields up to the matrix take 92
            // bytes, where a box's record ends and a hull's own data begins.
            w.U16(line.hull ? 0 : 1);
            w.U8(line.group);
            w.U8(line.mask);
            w.I32(owner);
            w.U32(line.material);
            w.I32(next);
            w.F32s(line.size, 3);
            w.F32s(local, 16);
            if (line.hull) {
                const size_t count = line.vertices.size() / 3;
                w.U32(static_cast<uint32_t>(count));
                w.F32s(line.vertices.data(), static_cast<int>(line.vertices.size()));
                // The mean of the vertices lies inside a convex hull, which makes it a point to
                // tell outward from inward by. ParseShape has made sure that `count` is not zero.
                V3 centre{0, 0, 0};
                for (size_t i = 0; i < count; ++i) {
                    const V3 v = Vertex(line.vertices, static_cast<int>(i));
                    centre = V3{centre.x + v.x / count, centre.y + v.y / count, centre.z + v.z / count};
                }
                // Face k's plane: its Newell normal turned outward, through its first vertex.
                w.U32(static_cast<uint32_t>(line.faces.size()));
                std::vector<std::pair<int, int>> edges;
                for (const auto& face : line.faces) {
                    // Newell's sum uses every side of the face, so it does not hang on three
                    // corners that may lie in one line. For (0,0,0), (1,0,0), (0,1,0) it gives
                    // (0,0,1), whose length is twice the area.
                    V3 n{0, 0, 0};
                    for (size_t i = 0; i < face.size(); ++i) {
                        const V3 a = Vertex(line.vertices, face[i]);
                        const V3 b = Vertex(line.vertices, face[(i + 1) % face.size()]);
                        n = V3{n.x + (a.y - b.y) * (a.z + b.z), n.y + (a.z - b.z) * (a.x + b.x),
                               n.z + (a.x - b.x) * (a.y + b.y)};
                        // Ordering the pair low to high makes 3-1 and 1-3 the same edge, so a side
                        // shared by two faces is stored once: the 24 face sides of a cube leave 12
                        // edges.
                        const std::pair<int, int> edge{std::min(face[i], face[(i + 1) % face.size()]),
                                                       std::max(face[i], face[(i + 1) % face.size()])};
                        bool known = false;
                        for (const auto& e : edges) {
                            known = known || e == edge;
                        }
                        if (!known) {
                            edges.push_back(edge);
                        }
                    }
                    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                    // Stops a division by zero for a face whose corners all lie on one line or
                    // point.
                    if (length == 0.0) {
                        *error = "hull " + line.name + " has a face without area";
                        return false;
                    }
                    n = V3{n.x / length, n.y / length, n.z / length};
                    const V3 v0 = Vertex(line.vertices, face[0]);
                    // Turns a normal that faces the centre, so the manifest may list corners in
                    // either direction. With the centre at the origin, a face at z = -1 and normal
                    // (0,0,1) gives -1 and is flipped to (0,0,-1).
                    if (n.x * (v0.x - centre.x) + n.y * (v0.y - centre.y) + n.z * (v0.z - centre.z) < 0) {
                        n = V3{-n.x, -n.y, -n.z};
                    }
                    w.F32(static_cast<float>(n.x));
                    w.F32(static_cast<float>(n.y));
                    w.F32(static_cast<float>(n.z));
                    // The plane's distance, for which n . p = d holds at every point p on it. It
                    // must be taken after the flip, or its sign would disagree with the normal.
                    w.F32(static_cast<float>(n.x * v0.x + n.y * v0.y + n.z * v0.z));
                }
                w.U32(static_cast<uint32_t>(edges.size()));
                for (const auto& e : edges) {
                    w.U8(static_cast<uint32_t>(e.first));
                    w.U8(static_cast<uint32_t>(e.second));
                }
                w.U32(static_cast<uint32_t>(line.faces.size()));
                // All the faces' counts come first, then their vertex numbers as one run of bytes
                // in the same order. After a face of four corners the next one's numbers start at
                // byte 4 of that run.
                for (const auto& face : line.faces) {
                    w.U32(static_cast<uint32_t>(face.size()));
                    w.U32(0);
                }
                for (const auto& face : line.faces) {
                    for (int v : face) {
                        w.U8(static_cast<uint32_t>(v));
                    }
                }
            }
        }
        entry.record = w.Take();
    }
    return true;
}

} // namespace arcwriter
