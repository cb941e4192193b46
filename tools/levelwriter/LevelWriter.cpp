/*
 * Turns a text description of a level into a Level and writes that Level out as the bytes of its
 * global physics file. ParseSource reads one item per line, passing relief and block lines to
 * parsers of their own, and ends with Check, which also serves levels built in code. Build then
 * works out where every table and record starts, allocates the whole file once and fills it at
 * those offsets. It does no checking itself, so a level should have passed Check first. Paths
 * refer to junctions by index, and those indices are the junctions' places in the written file.
 */
#include "LevelWriter.h"

#include "WriterBytes.h"
#include "tools/ToolFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace levelwriter {

namespace {

// Record sizes in bytes. They must agree with the field offsets used in the writers below: an
// object's last half size sits at 112 and ends at 116, a gate's last cell at 138 and ends at 140.
constexpr size_t kHeader = 32;
constexpr size_t kPath = 136;
constexpr size_t kJunction = 128;
constexpr size_t kPoint = 96;
constexpr size_t kGate = 140;
constexpr size_t kObject = 116;
constexpr uint16_t kObjectLayout = 1;

// Build uses this both to lay out the file and to step through the point records, so the two
// cannot drift apart. The parser sets at most one of the two flags.
size_t RecordSize(const Point& p) { return p.gate ? kGate : p.object ? kObject : kPoint; }

// A physics object's fields after its plain record.
void ObjectRecord(Bytes& out, size_t at, const Point& p) {
    // These fields begin at 96, where a plain record ends. The byte at 103 is not written here.
    out.U16(at + 96, kObjectLayout);
    out.U16(at + 98, static_cast<uint16_t>(p.hideWith));
    out.U16(at + 100, static_cast<uint16_t>(p.showWith));
    out.U8(at + 102, p.material);
    for (int k = 0; k < 3; ++k) out.F32(at + 104 + 4 * static_cast<size_t>(k), p.half[k]);
}

// A gate's fields after its plain record: the second end, the along and across vectors
// and the cells its segment's box covers.
void GateRecord(Bytes& out, size_t at, const Point& p) {
    // Only x and z count, so the along vector stays level. The two ends must differ in x or z,
    // since the length divides below; ParseSource refuses a gate that breaks this.
    const float dx = p.end[0] - p.position[0], dz = p.end[2] - p.position[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    // A gate from (0, 0) to (3, 4) has length 5, along (0.6, 0, 0.8) and across (0.8, 0, -0.6).
    const float along[3] = {dx / length, 0.0f, dz / length};
    const float across[3] = {along[2], 0.0f, -along[0]};
    for (int k = 0; k < 3; ++k) {
        out.F32(at + 96 + 4 * static_cast<size_t>(k), p.end[k]);
        out.F32(at + 108 + 4 * static_cast<size_t>(k), along[k]);
        out.F32(at + 120 + 4 * static_cast<size_t>(k), across[k]);
    }
    // Floor, not truncation, keeps cells left of the origin apart from cell 0: -10 gives -1, where
    // truncation would give 0. The step through int16_t matters because turning a negative float
    // straight into an unsigned type is undefined.
    auto cell = [](float v) { return static_cast<uint16_t>(static_cast<int16_t>(std::floor(v / 64.0f))); };
    // The smaller and larger coordinate are picked per axis, so the cell range comes out in order
    // whichever end was given first. Ends at x = 70 and x = -10 give cells -1 to 1.
    out.U16(at + 132, cell(std::min(p.position[0], p.end[0])));
    out.U16(at + 134, cell(std::min(p.position[2], p.end[2])));
    out.U16(at + 136, cell(std::max(p.position[0], p.end[0])));
    out.U16(at + 138, cell(std::max(p.position[2], p.end[2])));
}
// A vertex offset and a count of 4 bytes each, then four pairs of two 16-bit values: 8 + 16 = 24.
constexpr size_t kRegion = 24;
// A junction record has seven 16-bit path slots from 96 and seven direction slots from 110, which
// run right up to the count at 124.
constexpr int kMaxJoined = 7;

// Takes the cross product of each edge with the next, wrapping round at the end, and requires that
// the turns never change sign. Either winding is accepted. With no corners the loop does not run,
// and with one or two every product is 0, so such a list passes.
bool Convex(const std::vector<float>& v) {
    const size_t n = v.size() / 2;
    float sign = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n, k = (i + 2) % n;
        const float ax = v[2 * j] - v[2 * i], az = v[2 * j + 1] - v[2 * i + 1];
        const float bx = v[2 * k] - v[2 * j], bz = v[2 * k + 1] - v[2 * j + 1];
        const float c = ax * bz - az * bx;
        // Three corners in a line give 0, which says nothing about the winding, so the last real
        // turn is kept for comparison.
        if (c == 0.0f) continue;
        if (sign != 0.0f && c * sign < 0.0f) return false;
        sign = c;
    }
    return true;
}

// A whole number or a real spelled out completely; false for anything else.
bool Number(const std::string& text, float* out) {
    char* end = nullptr;
    *out = std::strtof(text.c_str(), &end);
    // The empty test is needed because strtof stops at once on an empty string and would leave end
    // on the terminator, like a full read. The finite test turns away "inf", "nan" and numbers too
    // large for a float.
    return !text.empty() && end && *end == '\0' && std::isfinite(*out);
}

// Splits at the first separator, so "1:2:3" fails because "2:3" is not a number. The outputs may
// have been written even when the result is false.
bool SplitPair(const std::string& word, char separator, float* a, float* b) {
    const size_t at = word.find(separator);
    return at != std::string::npos && Number(word.substr(0, at), a) && Number(word.substr(at + 1), b);
}

float Distance(const Junction& a, const Junction& b) {
    const float dx = a.position[0] - b.position[0], dy = a.position[1] - b.position[1],
                dz = a.position[2] - b.position[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

bool Check(const Level& level, std::string* error) {
    const int32_t junctions = static_cast<int32_t>(level.junctions.size());
    // Path and action point indices are stored as signed 16-bit values with -1 for none. Junctions
    // and points share one numbering, so it is their sum that is limited.
    if (level.paths.size() > 32767 || level.junctions.size() + level.points.size() > 32767) {
        *error = "more paths or action points than 16-bit indices reach";
        return false;
    }
    // Counts path ends per junction. A path that starts and ends at the same junction takes two of
    // the seven, and the far end of a dead-end path is counted too, although Build gives it no
    // slot.
    std::vector<int> joined(level.junctions.size(), 0);
    for (const Path& p : level.paths) {
        for (int32_t end : {p.from, p.to}) {
            if (end < -1 || end >= junctions) {
                *error = "path " + p.name + " ends at a junction that does not exist";
                return false;
            }
            if (end >= 0 && ++joined[static_cast<size_t>(end)] > kMaxJoined) {
                *error = "junction " + level.junctions[static_cast<size_t>(end)].name + " joins more than 7 paths";
                return false;
            }
        }
    }
    for (const Point& p : level.points) {
        // Written as a negated "above 0" so that a NaN half size is refused as well.
        if (p.object && (p.type < 800 || p.type > 899 || !(p.half[0] > 0.0f && p.half[1] > 0.0f && p.half[2] > 0.0f))) {
            *error = "physics object " + p.name + " is not of type 800 to 899 with half sizes above 0";
            return false;
        }
    }
    for (const Region& r : level.regions) {
        // The even count is tested first because Convex reads the list as x, z pairs and would
        // ignore a leftover value.
        if (r.vertices.size() % 2 != 0 || !Convex(r.vertices)) {
            *error = "a region is not a convex polygon";
            return false;
        }
    }
    return true;
}

// Clears the level, then adds each item as its line is read. On failure the level may therefore
// still hold the items from earlier lines, and the caller should not use it.
bool ParseSource(const std::string& text, Level* level, std::string* error) {
    *level = Level{};
    // Maps a junction's name to its place in level->junctions. It fills up as lines are read, so a
    // junction line must come before the paths that name it.
    std::map<std::string, int32_t> junctionIndex;
    const bool read = toolfiles::ReadSourceLines(text, error, [&](const std::string& kind, std::istringstream& words,
                                                                  std::string* why) {
        auto fail = [&](const std::string& reason) {
            *why = reason;
            return false;
        };
        if (kind == "junction") {
            Junction j;
            if (!(words >> j.name >> j.position[0] >> j.position[1] >> j.position[2])) {
                return fail("expected NAME X Y Z");
            }
            std::string option;
            while (words >> option) {
                if (option != "type" || !(words >> j.type)) return fail("unknown junction option " + option);
            }
            // Paths find junctions by name, so a second one of the same name would make that
            // lookup ambiguous.
            if (junctionIndex.count(j.name)) return fail("junction " + j.name + " given twice");
            junctionIndex[j.name] = static_cast<int32_t>(level->junctions.size());
            level->junctions.push_back(j);
        } else if (kind == "point") {
            Point p;
            if (!(words >> p.name >> p.type >> p.position[0] >> p.position[1] >> p.position[2])) {
                return fail("expected NAME TYPE X Y Z");
            }
            std::string option;
            while (words >> option) {
                // Each option word reads its own value, so an unknown word and a missing or wrong
                // value end in the same refusal. An index below 0 is refused because -1 stands for
                // "not given".
                const bool ok = (option == "turn" && (words >> p.turn)) || (option == "kind" && (words >> p.kind)) ||
                                (option == "index" && (words >> p.index) && p.index >= 0) ||
                                (option == "value" && (words >> p.value)) || (option == "second" && (words >> p.second)) ||
                                (option == "radius" && (words >> p.radius) && p.radius >= 0.0f);
                if (!ok) return fail("unknown point option " + option);
            }
            level->points.push_back(p);
        } else if (kind == "gate") {
            Point p;
            p.gate = true;
            // Only x and z are read for the two ends; the height comes from the "y" option or
            // stays 0.
            if (!(words >> p.name >> p.type >> p.position[0] >> p.position[2] >> p.end[0] >> p.end[2])) {
                return fail("expected NAME TYPE X1 Z1 X2 Z2");
            }
            std::string option;
            while (words >> option) {
                const bool ok = (option == "y" && (words >> p.position[1])) || (option == "kind" && (words >> p.kind)) ||
                                (option == "index" && (words >> p.index) && p.index >= 0) ||
                                (option == "value" && (words >> p.value));
                if (!ok) return fail("unknown gate option " + option);
            }
            // Must follow the option loop, since "y" may have changed the first end's height.
            p.end[1] = p.position[1];
            if (p.position[0] == p.end[0] && p.position[2] == p.end[2]) return fail("a gate of no length");
            level->points.push_back(p);
        } else if (kind == "object") {
            Point p;
            p.object = true;
            std::string size;
            if (!(words >> p.name >> p.type >> p.position[0] >> p.position[1] >> p.position[2] >> size) ||
                size != "size" || !(words >> p.half[0] >> p.half[1] >> p.half[2])) {
                return fail("expected NAME TYPE X Y Z size HX HY HZ");
            }
            // Check holds the same two rules, but testing here ties the reason to the line being
            // read.
            if (p.type < 800 || p.type > 899) return fail("a physics object's type is 800 to 899");
            if (!(p.half[0] > 0.0f && p.half[1] > 0.0f && p.half[2] > 0.0f)) {
                return fail("a physics object's half sizes are above 0");
            }
            std::string option;
            while (words >> option) {
                // Read as an int because a stream takes a uint8_t as a single character: "5" would
                // be stored as 53. The range is tested before the value is narrowed below.
                int material = 0;
                const bool ok = (option == "hide" && (words >> p.hideWith)) ||
                                (option == "show" && (words >> p.showWith)) ||
                                (option == "material" && (words >> material) && material >= 0 && material <= 255) ||
                                (option == "kind" && (words >> p.kind)) ||
                                (option == "index" && (words >> p.index) && p.index >= 0);
                if (!ok) return fail("unknown object option " + option);
                if (option == "material") p.material = static_cast<uint8_t>(material);
            }
            level->points.push_back(p);
        } else if (kind == "path") {
            Path p;
            std::string from, to;
            if (!(words >> p.name >> from >> to)) return fail("expected NAME FROM TO");
            // Resolves both ends the same way; "-" leaves the index at -1. The name is looked up
            // with count first because operator[] would add a missing one to the map.
            for (auto [end, field] : {std::pair{from, &p.from}, std::pair{to, &p.to}}) {
                if (end == "-") continue;
                if (!junctionIndex.count(end)) return fail("no junction " + end);
                *field = junctionIndex[end];
            }
            // A flag, not a test for 0, so that a length given in the source stands whatever its
            // value.
            bool lengthGiven = false;
            std::string option;
            while (words >> option) {
                // The lane ranges are int8_t, which a stream would read as characters, so they go
                // through ints.
                int a = 0, b = 0;
                bool ok = true;
                if (option == "type") {
                    ok = static_cast<bool>(words >> p.type);
                } else if (option == "sub") {
                    ok = static_cast<bool>(words >> p.subId);
                } else if (option == "lanes") {
                    ok = static_cast<bool>(words >> p.lanes);
                } else if (option == "against" || option == "along") {
                    ok = static_cast<bool>(words >> a >> b);
                    int8_t* range = option == "against" ? p.against : p.along;
                    range[0] = static_cast<int8_t>(a);
                    range[1] = static_cast<int8_t>(b);
                } else if (option == "density") {
                    ok = static_cast<bool>(words >> p.density);
                } else if (option == "speed") {
                    ok = static_cast<bool>(words >> p.speedLimit);
                } else if (option == "oneway") {
                    p.oneWay = 1;
                } else if (option == "closed") {
                    p.closed = 1;
                } else if (option == "deadend") {
                    p.deadEnd = 1;
                } else if (option == "kind") {
                    ok = static_cast<bool>(words >> p.kind);
                } else if (option == "shoulder") {
                    ok = static_cast<bool>(words >> p.shoulder) && std::isfinite(p.shoulder) && p.shoulder >= 0.0f;
                } else if (option == "length") {
                    ok = static_cast<bool>(words >> p.length);
                    lengthGiven = true;
                } else {
                    ok = false;
                }
                if (!ok) return fail("bad path option " + option);
            }
            // The straight distance between the junctions: (0, 0, 0) to (30, 0, 40) gives 50. A
            // path with an open end keeps length 0 unless one was given.
            if (!lengthGiven && p.from >= 0 && p.to >= 0) {
                p.length = Distance(level->junctions[static_cast<size_t>(p.from)],
                                    level->junctions[static_cast<size_t>(p.to)]);
            }
            level->paths.push_back(p);
        } else if (kind == "region") {
            Region r;
            std::string word;
            int pairs = 0;
            // Reads pairs until the word "vertices". If the line runs out first, word holds the
            // last pair or nothing, and the test after the loop refuses it.
            while (words >> word && word != "vertices") {
                float kindValue = 0.0f, idValue = 0.0f;
                // The count is tested before the pair is stored, since pairs has room for four.
                // Pairs not given keep kind -1 and id 0.
                if (pairs >= 4 || !SplitPair(word, ':', &kindValue, &idValue)) {
                    return fail("expected up to four KIND:ID pairs");
                }
                r.pairs[pairs].kind = static_cast<int16_t>(kindValue);
                r.pairs[pairs].id = static_cast<int16_t>(idValue);
                ++pairs;
            }
            if (word != "vertices") return fail("expected \"vertices\" and X,Z corners");
            while (words >> word) {
                float x = 0.0f, z = 0.0f;
                if (!SplitPair(word, ',', &x, &z)) return fail("a corner is X,Z");
                r.vertices.push_back(x);
                r.vertices.push_back(z);
            }
            if (!Convex(r.vertices)) return fail("the region is not convex");
            level->regions.push_back(r);
        } else if (kind == "include") {
            return fail("an include is expanded by ReadSourceFile, not read here");
        } else {
            // Relief lines are tried first. A false result means a faulty relief line, while
            // relief left false means the line was not one at all and goes on to the block parser,
            // which refuses words it does not know.
            bool relief = false;
            if (!ParseReliefLine(kind, words, level, &relief, why)) return false;
            return relief || ParseBlockLine(kind, words, level, why);
        }
        return true;
    });
    // The rules that span several lines, such as the number of paths at a junction, can only be
    // tested once everything has been read.
    return read && Check(*level, error);
}

std::vector<uint8_t> Build(const Level& level) {
    const size_t paths = level.paths.size(), junctions = level.junctions.size(), points = level.points.size();
    const size_t actionPoints = junctions + points, regions = level.regions.size();
    size_t vertexBytes = 0;
    // A corner is two floats in the level but three in the file: 8 floats are 4 corners and 48
    // bytes.
    for (const Region& r : level.regions) vertexBytes += r.vertices.size() / 2 * 12;
    // Header, the two offset tables, the records, the region table, the vertices.
    const size_t pathTable = kHeader, pointTable = pathTable + 4 * paths;
    // With 1 path, 2 junctions, 1 gate and a region of 4 corners, the path table is at 32, the
    // point table at 36, the path record at 48, the junctions at 184, the gate at 440, the region
    // table at 580 and the vertices at 604, for 652 bytes in all.
    const size_t pathRecords = pointTable + 4 * actionPoints;
    const size_t junctionRecords = pathRecords + kPath * paths;
    const size_t pointRecords = junctionRecords + kJunction * junctions;
    // Point records differ in size, so their total is summed, not multiplied.
    size_t pointBytes = 0;
    for (const Point& p : level.points) pointBytes += RecordSize(p);
    const size_t regionTable = pointRecords + pointBytes;
    const size_t vertices = regionTable + kRegion * regions;
    Bytes out(vertices + vertexBytes);
    out.U32(0, static_cast<uint32_t>(paths));
    out.U32(4, static_cast<uint32_t>(pathTable));
    // The count of all action points, junctions included; the next field says how many of the
    // first ones are junctions.
    out.U32(8, static_cast<uint32_t>(actionPoints));
    out.U32(12, static_cast<uint32_t>(junctions));
    out.U32(20, static_cast<uint32_t>(pointTable));
    out.U32(24, static_cast<uint32_t>(regions));
    out.U32(28, static_cast<uint32_t>(regionTable));
    // For each junction, the index of every path that meets it with 1 where the path starts and -1
    // where it ends. The path loop must fill this before the junction records are written.
    std::vector<std::vector<std::pair<int16_t, int16_t>>> joined(junctions);
    for (size_t i = 0; i < paths; ++i) {
        const Path& p = level.paths[i];
        const size_t at = pathRecords + kPath * i;
        out.U32(pathTable + 4 * i, static_cast<uint32_t>(at));
        // PathCentre returns three floats per point, so a third of its size is the number of
        // points.
        PathRecord(out, at, p, i, PathCentre(level, p).size() / 3, p.length);
        if (p.from >= 0) joined[static_cast<size_t>(p.from)].push_back({static_cast<int16_t>(i), 1});
        // A dead-end path is left out of its far junction's list, so that junction does not lead
        // into it.
        if (p.to >= 0 && !p.deadEnd) joined[static_cast<size_t>(p.to)].push_back({static_cast<int16_t>(i), -1});
    }
    for (size_t i = 0; i < junctions; ++i) {
        const Junction& j = level.junctions[i];
        const size_t at = junctionRecords + kJunction * i;
        out.U32(pointTable + 4 * i, static_cast<uint32_t>(at));
        Placement(out, at, j.position, 0.0f);
        out.U16(at + 80, static_cast<uint16_t>(j.type));
        out.U16(at + 82, static_cast<uint16_t>(i));
        // This is where a point's kind goes; a junction has none, so it gets -1, which is also a
        // point's default.
        out.U16(at + 86, static_cast<uint16_t>(-1));
        const std::vector<std::pair<int16_t, int16_t>>& list = joined[i];
        // All seven slots are written. Unused ones get path -1 and direction 0, because 0 is a
        // valid path index.
        for (size_t k = 0; k < 7; ++k) {
            out.U16(at + 96 + 2 * k, static_cast<uint16_t>(k < list.size() ? list[k].first : -1));
            out.U16(at + 110 + 2 * k, static_cast<uint16_t>(k < list.size() ? list[k].second : 0));
        }
        out.U16(at + 124, static_cast<uint16_t>(list.size() < 7 ? list.size() : 7));
        out.U16(at + 126, static_cast<uint16_t>(i));
    }
    // The offset moves on by each record's own size, so it cannot be computed from i as it is for
    // junctions.
    for (size_t i = 0, at = pointRecords; i < points; ++i) {
        const Point& p = level.points[i];
        // Points follow the junctions in the same table, so entry numbers go on from the junction
        // count.
        out.U32(pointTable + 4 * (junctions + i), static_cast<uint32_t>(at));
        Placement(out, at, p.position, p.turn);
        out.U16(at + 80, static_cast<uint16_t>(p.type));
        // Without a given index a point gets its place among all action points: after 2 junctions
        // the first point gets 2.
        out.U16(at + 82, static_cast<uint16_t>(p.index >= 0 ? p.index : static_cast<int32_t>(junctions + i)));
        out.U16(at + 86, static_cast<uint16_t>(p.kind));
        out.U16(at + 84, static_cast<uint16_t>(p.value));
        // A gate line has no "second" or "radius" option, and these two fields are not set for a
        // gate.
        if (!p.gate) {
            out.U16(at + 90, static_cast<uint16_t>(p.second));
            out.F32(at + 92, p.radius);
        }
        if (p.gate) GateRecord(out, at, p);
        if (p.object) ObjectRecord(out, at, p);
        at += RecordSize(p);
    }
    // Runs on through all regions, so each region's corners follow the last one's. After a first
    // region of 4 corners the second starts 48 bytes further on.
    size_t vertexAt = vertices;
    for (size_t i = 0; i < regions; ++i) {
        const Region& r = level.regions[i];
        const size_t at = regionTable + kRegion * i;
        const size_t count = r.vertices.size() / 2;
        // Stored before the corner loop moves vertexAt, so it points at this region's first
        // corner.
        out.U32(at, static_cast<uint32_t>(vertexAt));
        out.U32(at + 4, static_cast<uint32_t>(count));
        for (int k = 0; k < 4; ++k) {
            out.U16(at + 8 + 4 * static_cast<size_t>(k), static_cast<uint16_t>(r.pairs[k].kind));
            out.U16(at + 10 + 4 * static_cast<size_t>(k), static_cast<uint16_t>(r.pairs[k].id));
        }
        for (size_t v = 0; v < count; ++v) {
            out.F32(vertexAt, r.vertices[2 * v]);
            // Regions lie in the ground plane, so the height between x and z is 0.
            out.F32(vertexAt + 4, 0.0f);
            out.F32(vertexAt + 8, r.vertices[2 * v + 1]);
            vertexAt += 12;
        }
    }
    return std::move(out.Get());
}

} // namespace levelwriter
