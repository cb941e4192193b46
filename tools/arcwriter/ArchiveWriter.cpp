/*
 * Turns a manifest's text into archive entries and lays those entries out as one block of bytes.
 * ParseManifest first expands include, landscape, ground and model lines into plain lines, then
 * reads these one by one. A line gives an entry its type, name and record, or extends an earlier
 * table or glow list. Indices of the open table and glow list carry over between lines, so line
 * order matters. The scene and physics helpers get the entry list once more after the last line.
 * Build then writes the header, the entry table, the padded records and, as a final entry, the
 * names.
 */
#include "ArchiveWriter.h"

#include "CreditWriter.h"
#include "Fl1Writer.h"
#include "Landscape.h"
#include "LevelWriter.h"
#include "ShapeWriter.h"
#include "tools/ToolFiles.h"
#include "SceneNodeLines.h"
#include "PhysicsLines.h"
#include "MaterialLines.h"
#include "ModelLines.h"
#include "HudLines.h"

#include "EffectRecords.h"
#include "KeyframeBlocks.h"
#include "FontBuilder.h"
#include "PictureEncoder.h"
#include "PictureWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace arcwriter {

namespace {

// Stores v lowest byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11. It
// overwrites bytes in place and never grows the vector, so the caller must have sized `out` to at
// least at + 4.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Same byte order and same precondition as Put32, for two bytes: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Replaces what `bytes` held. An empty file succeeds with no bytes; when the file cannot be
// opened, `bytes` keeps its old content.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

namespace {

// Accepts a key time only if it survives the trip to 16 bits unchanged: 12 passes, 12.5 and 40000
// do not. The range tests stand first because converting a double that does not fit an int32_t is
// undefined.
bool KeyTime(double t, int16_t* out) {
    if (t < -32768.0 || t > 32767.0 || t != static_cast<double>(static_cast<int32_t>(t))) {
        return false;
    }
    *out = static_cast<int16_t>(t);
    return true;
}

// The same exactness test as KeyTime, here for the components of quantised keys. They are taken as
// the integers to be stored; no scale is applied to them on the way.
bool Stored16(double v, int16_t* out) {
    if (v < -32768.0 || v > 32767.0 || v != static_cast<double>(static_cast<int32_t>(v))) {
        return false;
    }
    *out = static_cast<int16_t>(v);
    return true;
}

} // namespace

// Builds the record of an ftrack (`quantised` false) or qtrack line; `words` must stand just after
// the name. Options may come in any order, and a repeated one appends its keys to those already
// read. Keys stay in the order given, without sorting. `record` is written only on success,
// `error` only on failure.
bool TrackRecordFromLine(bool quantised, std::istringstream& words, std::vector<uint8_t>* record, std::string* error) {
    long length = 0;
    if (!(words >> length) || length < 0 || length > 32767) {
        *error = "expected a LENGTH in 0..32767";
        return false;
    }
    // Both descriptions get the length, but the keys go into the one that `quantised` selects, and
    // that one alone becomes the record.
    QuantisedBlockDesc q;
    KeyframeBlockDesc f;
    q.length = static_cast<int16_t>(length);
    f.length = static_cast<int16_t>(length);
    if (quantised) {
        std::string scales;
        std::vector<std::vector<double>> groups;
        // Exactly one group of three scales is accepted, since the loop below reads only
        // groups[0].
        if (!(words >> scales) || !ParseKeyGroups(scales, 3, &groups) || groups.size() != 1) {
            *error = "expected the axis scales SX,SY,SZ";
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            q.positionScale[i] = static_cast<float>(groups[0][static_cast<size_t>(i)]);
        }
    }
    std::string option;
    while (words >> option) {
        const size_t eq = option.find('=');
        const std::string key = option.substr(0, eq == std::string::npos ? option.size() : eq);
        // Numbers per key, the time included: 4 for pos and scale, 5 for rot. Zero marks an
        // unknown option, and scale falls there for a quantised track, which has no scale keys.
        const size_t width = key == "pos" ? 4 : key == "rot" ? 5 : (key == "scale" && !quantised) ? 4 : 0;
        std::vector<std::vector<double>> groups;
        if (eq == std::string::npos || width == 0 || !ParseKeyGroups(option.substr(eq + 1), width, &groups)) {
            *error = "option \"" + option + "\" is not pos=T,X,Y,Z;..., rot=T,X,Y,Z,W;..." +
                     (quantised ? "" : " or scale=T,X,Y,Z;...");
            return false;
        }
        for (const auto& g : groups) {
            int16_t t = 0;
            if (!KeyTime(g[0], &t)) {
                *error = "key time " + std::to_string(g[0]) + " is not a whole number in -32768..32767";
                return false;
            }
            if (quantised) {
                // Four slots are enough, since the widest key is rot with one time and four
                // components. A pos key fills the first three.
                int16_t v[4] = {};
                for (size_t i = 1; i < width; ++i) {
                    if (!Stored16(g[i], &v[i - 1])) {
                        *error = "value " + std::to_string(g[i]) + " is not a whole number in -32768..32767";
                        return false;
                    }
                }
                // The quantised description keeps each component in an array of its own, so every
                // key must push to the time array and to all component arrays, or their lengths
                // would no longer agree.
                if (key == "pos") {
                    q.positionTimes.push_back(t);
                    q.x.push_back(v[0]);
                    q.y.push_back(v[1]);
                    q.z.push_back(v[2]);
                } else {
                    q.rotationTimes.push_back(t);
                    q.qx.push_back(v[0]);
                    q.qy.push_back(v[1]);
                    q.qz.push_back(v[2]);
                    q.qw.push_back(v[3]);
                }
            } else if (key == "pos") {
                f.positionTimes.push_back(t);
                f.positions.push_back({static_cast<float>(g[1]), static_cast<float>(g[2]), static_cast<float>(g[3])});
            } else if (key == "rot") {
                f.rotationTimes.push_back(t);
                f.rotations.push_back({static_cast<float>(g[1]), static_cast<float>(g[2]), static_cast<float>(g[3]),
                                       static_cast<float>(g[4])});
            } else {
                f.scaleTimes.push_back(t);
                f.scales.push_back({static_cast<float>(g[1]), static_cast<float>(g[2]), static_cast<float>(g[3])});
                // The line's syntax has no place for a scale axis rotation, so each scale key gets
                // the identity quaternion 0, 0, 0, 1. Pushing one per key keeps this array as long
                // as scaleTimes and scales.
                f.scaleAxes.push_back({0.0f, 0.0f, 0.0f, 1.0f});
            }
        }
    }
    *record = quantised ? QuantisedBlock(q) : KeyframeTrackRecord(f);
    return true;
}

// Types 53, 54 and 56 belong to this set, but Build tests for them first and gives them counters
// of their own. Its general scene counter therefore covers only the remaining types here.
bool IsSceneType(int t) {
    switch (t) {
    case 19: case 28: case 29: case 30: case 31: case 32: case 33: case 34:
    case 37: case 39: case 40: case 51: case 53: case 54: case 56:
        return true;
    default:
        return false;
    }
}

// Lays out a 128-byte header, one 16-byte table row per entry, and then the data. Two entries give
// a count of 3, because the name block has a row too, so the data starts at 128 + 48 = 176.
// Offsets in the rows count from the start of the data, not from the start of the archive.
std::vector<uint8_t> Build(const std::vector<Entry>& entries) {
    const uint32_t count = static_cast<uint32_t>(entries.size() + 1);
    std::vector<uint8_t> out(128 + 16 * static_cast<size_t>(count), 0);
    Put32(out, 4, count);
    uint16_t other = 0, sound = 0, light = 0, emitter = 0, bodies = 0;
    for (const Entry& e : entries) {
        // An entry raises at most one of these four counters; the order of the tests keeps sounds,
        // lights and emitters out of `other`. Type 57 is not a scene type and is counted
        // separately below.
        if (e.type == 53) {
            ++sound;
        } else if (e.type == 54) {
            ++light;
        } else if (e.type == 56) {
            ++emitter;
        } else if (IsSceneType(e.type)) {
            ++other;
        }
        bodies += e.type == 57 ? 1 : 0;
    }
    Put16(out, 10, other);
    Put16(out, 58, sound);
    Put16(out, 60, light);
    Put16(out, 62, emitter);
    Put16(out, 68, bodies);

    std::vector<uint8_t> names;
    std::vector<uint8_t> data;
    // Fills the 16-byte row i. The first three fields are stored lowest byte first, but the 24-bit
    // size is stored highest byte first: a size of 0x012345 becomes 01 23 45. The type occupies
    // the byte before it.
    auto entry = [&](uint32_t i, uint32_t identity, uint32_t offset, int32_t nameOffset, uint8_t type, uint32_t size) {
        const size_t at = 128 + 16 * static_cast<size_t>(i);
        Put32(out, at, identity);
        Put32(out, at + 4, offset);
        Put32(out, at + 8, static_cast<uint32_t>(nameOffset));
        out[at + 12] = type;
        out[at + 13] = static_cast<uint8_t>(size >> 16);
        out[at + 14] = static_cast<uint8_t>(size >> 8);
        out[at + 15] = static_cast<uint8_t>(size);
    };
    for (uint32_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // An unnamed entry keeps -1, stored as FF FF FF FF, because 0 is a valid offset: that of
        // the first name.
        int32_t nameOffset = -1;
        if (!e.name.empty()) {
            // The offset is taken before the name and its closing zero are appended. With names
            // "ab" and "c" the offsets are 0 and 3.
            nameOffset = static_cast<int32_t>(names.size());
            names.insert(names.end(), e.name.begin(), e.name.end());
            names.push_back(0);
        }
        // The row must be written before the record is appended, as data.size() is the record's
        // start only until then. The size stored is that of the record without its padding.
        entry(i, e.identity, static_cast<uint32_t>(data.size()), nameOffset, e.type,
              static_cast<uint32_t>(e.record.size() & 0xFFFFFF));
        data.insert(data.end(), e.record.begin(), e.record.end());
        // Rounds up to a multiple of 4 with zero bytes, so the next record starts aligned: after 5
        // bytes of data the next offset is 8.
        data.resize((data.size() + 3) & ~size_t(3), 0);
    }
    // The name block can get its row only now, when its offset and size are final. It is the last
    // row, has type 38 and itself bears no name.
    entry(count - 1, 0, static_cast<uint32_t>(data.size()), -1, 38, static_cast<uint32_t>(names.size()));
    data.insert(data.end(), names.begin(), names.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A table of 12 fixed bytes followed by one zeroed 4-byte slot per item. ParseManifest starts with
// no items and adds slots as the item lines come, so the count at offset 8 and the record's length
// must change together.
std::vector<uint8_t> TableRecord(uint32_t word, float value, uint32_t itemCount) {
    std::vector<uint8_t> r(12 + 4 * static_cast<size_t>(itemCount), 0);
    Put32(r, 0, word);
    uint32_t bits;
    // Copies the float's bit pattern; a cast would convert the number instead, turning 1.5 into 1.
    memcpy(&bits, &value, 4);
    Put32(r, 4, bits);
    Put32(r, 8, itemCount);
    return r;
}

// A record that is all zero apart from its three counts, sized to fit them: counts 2, 1 and 0 give
// 52 + 28 + 18 = 98 bytes. The counts must not be negative, as the conversion to size_t would turn
// them into huge sizes.
std::vector<uint8_t> CurveRecord(int16_t a, int16_t b, int16_t c) {
    const size_t size = 52 + 14 * static_cast<size_t>(a) + 18 * static_cast<size_t>(b) + 30 * static_cast<size_t>(c);
    std::vector<uint8_t> r(size, 0);
    Put16(r, 2, static_cast<uint16_t>(a));
    Put16(r, 4, static_cast<uint16_t>(b));
    Put16(r, 6, static_cast<uint16_t>(c));
    return r;
}

// Zeroed like CurveRecord, with the two counts at offsets 4 and 6. Each array is padded by itself,
// so counts 3 and 2 give 56 + 4 * 8 + 5 * 4 = 108 bytes. Here too the counts must not be negative.
std::vector<uint8_t> SetRecord(int16_t a, int16_t b) {
    auto pad = [](size_t n) { return (n + 3) & ~size_t(3); };
    // Four arrays per position key (times, x, y, z), five per rotation key (times, x,
    // y, z, w), each padded to 4 bytes.
    std::vector<uint8_t> r(56 + 4 * pad(2 * static_cast<size_t>(a)) + 5 * pad(2 * static_cast<size_t>(b)), 0);
    Put16(r, 4, static_cast<uint16_t>(a));
    Put16(r, 6, static_cast<uint16_t>(b));
    return r;
}

// A 32-bit count followed by 16-bit indices. An odd number of them leaves the record's length off
// a multiple of 4; Build pads it in the archive without changing the stored size.
std::vector<uint8_t> IndexRecord(const std::vector<uint16_t>& indices) {
    std::vector<uint8_t> r(4 + 2 * indices.size(), 0);
    Put32(r, 0, static_cast<uint32_t>(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i) {
        Put16(r, 4 + 2 * i, indices[i]);
    }
    return r;
}

// Derives the vertex count from the byte count: 24 bytes at stride 12 make 2 vertices. A zero
// stride gives a count of 0 instead of a division by zero. The bytes should make whole vertices,
// which ParseManifest checks before it calls this.
std::vector<uint8_t> VertexRecord(uint32_t stride, const std::vector<uint8_t>& vertices) {
    std::vector<uint8_t> r(12 + vertices.size(), 0);
    Put32(r, 0, stride ? static_cast<uint32_t>(vertices.size() / stride) : 0);
    Put32(r, 4, stride);
    std::copy(vertices.begin(), vertices.end(), r.begin() + 12);
    return r;
}

namespace {

// The level description at `file`; false with the reason.
bool ReadLevel(const std::string& file, levelwriter::Level* level, std::string* reason) {
    return levelwriter::ReadSourceFile(file, level, reason);
}

// The manifest with every "ground MESH SOURCE BLOCK MATERIAL" line replaced by the lines
// of that land block's drawn ground (its index, vertex, mesh, group and list lines), and
// every "include MANIFEST" line by that manifest's lines (its paths taken from the same
// folder; at most four includes deep).
bool ExpandGroundLines(const std::string& text, const std::string& folder, std::string* out,
                       std::map<std::string, landscape::Picture>* painted, std::string* error, int depth = 0) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Only this copy loses its comment. A line that is passed on keeps its full text, and
        // ParseManifest strips the comment later.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string kind, mesh, file, material;
        int block = 0;
        if ((words >> kind) && kind == "include") {
            std::string name;
            // The depth limit also ends a manifest that includes itself, which would otherwise
            // recurse without end.
            if (!(words >> name) || depth >= 4) {
                *error = "line " + std::to_string(number) + (depth >= 4 ? ": includes nested too deep" : ": expected MANIFEST");
                return false;
            }
            std::ifstream in(name.empty() || name[0] == '/' ? name : folder + "/" + name);
            std::stringstream included;
            included << in.rdbuf();
            if (!in.good() && !in.eof()) {
                *error = "line " + std::to_string(number) + ": cannot read " + name;
                return false;
            }
            // The same `out` and `painted` go down the recursion, so included lines land exactly
            // where the include line stood. An error from inside keeps its own line number, which
            // counts the lines of the included text.
            if (!in.is_open() || !ExpandGroundLines(included.str(), folder, out, painted, error, depth + 1)) {
                if (!in.is_open()) *error = "line " + std::to_string(number) + ": cannot read " + name;
                return false;
            }
            continue;
        }
        if (kind == "landscape") {
            std::string why;
            // `words` already stands past the kind. The call gets both the output text and the
            // picture map, which ParseManifest later hands to the material lines.
            if (!landscape::ExpandLine(words, folder, out, painted, &why)) {
                *error = "line " + std::to_string(number) + ": " + why;
                return false;
            }
            continue;
        }
        // Blank and comment-only lines leave `kind` empty and are copied here as well.
        if (kind != "ground") {
            *out += line + "\n";
            continue;
        }
        if (!(words >> mesh >> file >> block >> material)) {
            *error = "line " + std::to_string(number) + ": expected MESH SOURCE BLOCK MATERIAL";
            return false;
        }
        levelwriter::Level level;
        std::string reason, ground;
        const std::string source = file.empty() || file[0] == '/' ? file : folder + "/" + file;
        if (!ReadLevel(source, &level, &reason) ||
            !levelwriter::BlockGroundManifest(level, static_cast<int16_t>(block), mesh, material, &ground, &reason)) {
            *error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
        *out += ground;
    }
    return true;
}

} // namespace

// Appends to `entries` without clearing it. On failure the entries of the lines before the bad one
// remain in the list, so a caller must go by the result.
bool ParseManifest(const std::string& manifest, const std::string& folder, std::vector<Entry>* entries,
                   std::string* error) {
    std::string grounds, text;
    std::map<std::string, landscape::Picture> painted;
    // Ground lines are expanded first, so that model lines from included manifests are in the text
    // ExpandModelLines gets. `painted` is complete before the first material line is parsed.
    if (!ExpandGroundLines(manifest, folder, &grounds, &painted, error) || !ExpandModelLines(grounds, &text, error)) {
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    // Counts lines of the expanded text, so the numbers in messages from here on refer to that
    // text.
    int number = 0;
    // Kept as an index, since a pointer into `entries` would dangle once push_back moves the
    // vector. -1 means that no table is open.
    long tableAt = -1; // the table whose items are being counted
    SceneNodeLines scene;
    PhysicsLines physics;
    long glowAt = -1;  // the glow list whose groups and lights follow
    int32_t glowId = 0;
    uint32_t glowBase = 0;
    std::vector<GlowGroupDesc> glowGroups;
    MaterialLines materials;
    // Hands over a pointer to the map, so `painted` is declared before `materials` and outlives
    // it.
    materials.SetPainted(&painted);
    struct FontLine {
        std::string name, file;
        int pixels;
        uint32_t format;
        std::vector<fontbuilder::KeyCap> keyCaps;
    };
    std::vector<FontLine> fonts; // the font lines so far, for the outline lines
    // Returns false so that a parse step can report and leave in one statement. It holds `number`
    // by reference and thus names the line being read at the time of the call.
    auto fail = [&](const std::string& why) {
        if (error) {
            *error = "line " + std::to_string(number) + ": " + why;
        }
        return false;
    };
    auto path = [&](const std::string& p) { return p.empty() || p[0] == '/' ? p : folder + "/" + p; };
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) {
            continue;
        }
        Entry e;
        std::string name, file;
        {
            bool handled = false;
            std::string why;
            // The material parser sees each line first and works on `entries` directly. When it
            // has taken a line, the code at the loop's end is skipped, so the open table and glow
            // list must be closed here.
            if (!materials.Parse(kind, words, folder, entries, &handled, &why)) {
                return fail(why);
            }
            if (handled) {
                tableAt = -1;
                glowAt = -1;
                continue;
            }
        }
        // These lines make no entry of their own. They change the collected groups and then
        // rebuild the whole record of the glow list they follow. A light joins the latest group,
        // so at least one group must come before it. The `continue` leaves glowAt set, which lets
        // further lines extend the same list.
        if (kind == "glowgroup" || kind == "glowlight") {
            std::string why;
            if (glowAt < 0 || (kind == "glowlight" && glowGroups.empty())) {
                return fail(kind + " without a glow list" + (kind == "glowlight" ? " group" : ""));
            }
            if (kind == "glowgroup") {
                GlowGroupDesc group;
                if (!ParseGlowGroupLine(words, &group, &why)) {
                    return fail(why);
                }
                glowGroups.push_back(group);
            } else {
                GlowLightDesc light{};
                if (!ParseGlowLightLine(words, &light, &why)) {
                    return fail(why);
                }
                glowGroups.back().lights.push_back(light);
            }
            (*entries)[static_cast<size_t>(glowAt)].record = GlowListRecord(glowId, glowBase, glowGroups);
            continue;
        }
        if (kind == "particles") {
            ParticleSystemDesc desc;
            std::string why;
            if (!ParseParticleLine(words, &name, &desc, &why)) {
                return fail(why);
            }
            e.type = 55;
            e.record = ParticleSystemRecord(desc);
        } else if (kind == "glows") {
            // The id and base go into variables that outlive this line, because each later
            // glowgroup or glowlight line rebuilds the record from them. The groups are cleared
            // below so that those of an earlier list do not carry over.
            if (!(words >> name >> glowId >> glowBase)) {
                return fail("expected NAME ID BASE");
            }
            e.type = 25;
            glowGroups.clear();
            e.record = GlowListRecord(glowId, glowBase, glowGroups);
        } else if (kind == "file" || kind == "raw") {
            if (!(words >> name >> file)) {
                return fail("expected NAME PATH");
            }
            // A raw line gets type 38, the same type Build gives its name block.
            e.type = kind == "file" ? 0 : 38;
            if (!ReadFile(path(file), &e.record)) {
                return fail("cannot read " + path(file));
            }
        } else if (kind == "movie") {
            // A flash movie compiled from its text source by the FL1 writer.
            if (!(words >> name >> file)) {
                return fail("expected NAME SOURCE");
            }
            std::string source, reason;
            fl1writer::Movie movie;
            if (!toolfiles::ReadText(path(file), &source)) {
                return fail("cannot read " + path(file));
            }
            if (!fl1writer::ParseSource(source, &movie, &reason) || !fl1writer::Build(movie, &e.record, &reason)) {
                return fail(path(file) + ": " + reason);
            }
            // The compiled movie gets the type of a plain file line, and so do shapes, credits,
            // levels and blocks: an entry's type does not tell whether its bytes were copied or
            // built.
            e.type = 0;
        } else if (kind == "shape") {
            // A mover's collision shape built from its text source by the shape writer.
            if (!(words >> name >> file)) {
                return fail("expected NAME SOURCE");
            }
            std::string source, reason;
            std::vector<shapewriter::Shape> shapes;
            if (!toolfiles::ReadText(path(file), &source)) {
                return fail("cannot read " + path(file));
            }
            if (!shapewriter::ParseSource(source, &shapes, &reason)) {
                return fail(path(file) + ": " + reason);
            }
            e.record = shapewriter::Build(shapes);
            e.type = 0;
        } else if (kind == "credits") {
            // A credits file built from its text source by the credits writer.
            if (!(words >> name >> file)) {
                return fail("expected NAME SOURCE");
            }
            std::string source, reason;
            std::vector<creditwriter::Record> records;
            if (!toolfiles::ReadText(path(file), &source)) {
                return fail("cannot read " + path(file));
            }
            if (!creditwriter::ParseSource(source, &records, &reason)) {
                return fail(path(file) + ": " + reason);
            }
            e.record = creditwriter::Build(records);
            e.type = 0;
        } else if (kind == "level" || kind == "block") {
            // A level's global physics file, or one land block's physics file, built
            // from the level's description by the level writer.
            int number = 0;
            // This `number` is the land block's and hides the line counter. `fail` captured the
            // outer one, so its messages still name the line.
            if (!(words >> name >> file) || (kind == "block" && !(words >> number))) {
                return fail(kind == "level" ? "expected NAME SOURCE" : "expected NAME SOURCE BLOCK");
            }
            std::string reason;
            levelwriter::Level level;
            if (!ReadLevel(path(file), &level, &reason)) {
                return fail(reason);
            }
            if (kind == "level") {
                e.record = levelwriter::Build(level);
            } else if (!levelwriter::BuildBlock(level, static_cast<int16_t>(number), &e.record, &reason)) {
                return fail(path(file) + ": " + reason);
            }
            e.type = 0;
        } else if (kind == "label") {
            if (!(words >> name)) {
                return fail("expected NAME");
            }
            // A label has no record: Build gives it a row with size 0 and the offset at which the
            // next record starts.
            e.type = 255;
        } else if (kind == "table" || kind == "animation") {
            uint32_t word = 0;
            float value = 0;
            if (!(words >> name >> word >> value)) {
                return fail("expected NAME WORD FLOAT");
            }
            e.type = 41;
            e.record = TableRecord(word, value, 0);
            // The entry is pushed at the end of the loop, so the present size of the list is the
            // index it will have.
            tableAt = static_cast<long>(entries->size());
        } else if (kind == "curve" || kind == "set" || kind == "ftrack" || kind == "qtrack") {
            // All four kinds count as items of the open table, if there is one, and are stored as
            // entries either way. ftrack and curve share type 48, qtrack and set share type 49;
            // the track kinds carry real keys, the other two only counts and zeros.
            if (kind == "ftrack" || kind == "qtrack") {
                std::string why;
                if (!(words >> name)) {
                    return fail("expected NAME LENGTH ...");
                }
                if (!TrackRecordFromLine(kind == "qtrack", words, &e.record, &why)) {
                    return fail(why);
                }
                e.type = kind == "ftrack" ? 48 : 49;
            } else {
                int a = 0, b = 0, c = 0;
                if (!(words >> name >> a >> b) || (kind == "curve" && !(words >> c))) {
                    return fail(kind == "curve" ? "expected NAME A B C" : "expected NAME A B");
                }
                // Must come before the casts to int16_t, which could turn a large count into a
                // negative one and so into a huge record size. For a set line `c` stays 0 and
                // passes.
                if (a < 0 || b < 0 || c < 0 || a > 32767 || b > 32767 || c > 32767) {
                    return fail("counts must lie in 0..32767");
                }
                e.type = kind == "curve" ? 48 : 49;
                e.record = kind == "curve" ? CurveRecord(static_cast<int16_t>(a), static_cast<int16_t>(b),
                                                         static_cast<int16_t>(c))
                                           : SetRecord(static_cast<int16_t>(a), static_cast<int16_t>(b));
            }
            if (tableAt >= 0) {
                Entry& table = (*entries)[static_cast<size_t>(tableAt)];
                // Reads the item count back from the table's own record, lowest byte first as
                // Put32 wrote it, and grows the record by one zeroed slot. After two curves the
                // count is 2 and the record 20 bytes long. The `table` reference is valid only
                // until this line's own entry is pushed.
                uint32_t items = table.record[8] | (table.record[9] << 8) | (table.record[10] << 16) |
                                 (static_cast<uint32_t>(table.record[11]) << 24);
                ++items;
                table.record.resize(12 + 4 * static_cast<size_t>(items), 0);
                Put32(table.record, 8, items);
            }
        } else if (kind == "index") {
            if (!(words >> name)) {
                return fail("expected NAME I0 I1 ...");
            }
            std::vector<uint16_t> indices;
            std::string word;
            while (words >> word) {
                // Decimal digits only, no sign: at most 65535.
                uint32_t value = 0;
                bool ok = !word.empty();
                for (size_t k = 0; ok && k < word.size(); ++k) {
                    ok = word[k] >= '0' && word[k] <= '9';
                    // The loop ends at the first bad digit or as soon as the value passes 65535,
                    // so the value never exceeds 655359 and cannot overflow. "65536" fails at its
                    // last digit.
                    value = value * 10 + static_cast<uint32_t>(word[k] - '0');
                    ok = ok && value <= 65535;
                }
                if (!ok) {
                    return fail("index \"" + word + "\" is not a number in 0..65535");
                }
                indices.push_back(static_cast<uint16_t>(value));
            }
            if (indices.empty()) {
                return fail("expected at least one index");
            }
            e.type = 15;
            e.record = IndexRecord(indices);
        } else if (kind == "vertex") {
            long stride = 0;
            if (!(words >> name >> stride) || stride <= 0 || stride % 4 != 0 || stride > 1024) {
                return fail("expected NAME STRIDE (a multiple of 4, at most 1024) W0 W1 ...");
            }
            std::vector<uint8_t> bytes;
            std::string word;
            while (words >> word) {
                uint32_t value = 0;
                char* end = nullptr;
                // A word with 0x gives the four bytes directly, any other word is read as a float
                // and stored by its bits: 0x3F800000 and 1.0 produce the same bytes.
                if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
                    unsigned long v = strtoul(word.c_str() + 2, &end, 16);
                    if (*end != '\0' || v > 0xFFFFFFFFul) {
                        return fail("word \"" + word + "\" is not a 32-bit hexadecimal number");
                    }
                    value = static_cast<uint32_t>(v);
                } else {
                    float f = strtof(word.c_str(), &end);
                    if (end == word.c_str() || *end != '\0') {
                        return fail("word \"" + word + "\" is not a number");
                    }
                    memcpy(&value, &f, 4);
                }
                // Lowest byte first, as in Put32.
                for (int i = 0; i < 4; ++i) {
                    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
                }
            }
            // With a stride of 12, six words make 24 bytes and two vertices, while seven words are
            // refused.
            if (bytes.empty() || bytes.size() % static_cast<size_t>(stride) != 0) {
                return fail("the words must make whole vertices of " + std::to_string(stride) + " bytes");
            }
            e.type = 16;
            e.record = VertexRecord(static_cast<uint32_t>(stride), bytes);
        } else if (kind == "entry") {
            int type = -1;
            if (!(words >> type >> name >> file) || type < 0 || type > 255) {
                return fail("expected TYPE NAME PATH");
            }
            e.type = static_cast<uint8_t>(type);
            // A path of "-" skips the reading and leaves the record empty.
            if (file != "-" && !ReadFile(path(file), &e.record)) {
                return fail("cannot read " + path(file));
            }
        } else if (PhysicsLines::IsKind(kind)) {
            std::string why;
            if (!physics.Parse(kind, words, entries->size(), &e, &why)) {
                return fail(why);
            }
            // The parser puts the name into the entry, but the end of the loop sets e.name from
            // `name`. Without this copy the name would be lost; the scene and HUD branches do the
            // same.
            name = e.name;
        } else if (SceneNodeLines::IsKind(kind)) {
            std::string why;
            if (!scene.Parse(kind, words, entries->size(), &e, &why)) {
                return fail(why);
            }
            name = e.name;
        } else if (HudLines::IsKind(kind)) {
            std::string why;
            if (!HudLines::Parse(kind, words, folder, &e, &why)) {
                return fail(why);
            }
            name = e.name;
        } else if (kind == "image") {
            if (!(words >> name >> file)) {
                return fail("expected NAME FILE.png");
            }
            e.type = 1;
            std::string why;
            if (!picturewriter::PictureFromPng(path(file), &e.record, &why)) {
                return fail(why);
            }
        } else if (kind == "solid") {
            // An image of one colour, for demo pictures that need no drawing.
            uint32_t width = 0, height = 0;
            std::string colour;
            if (!(words >> name >> width >> height >> colour) || width == 0 || height == 0 || width > 1024 ||
                height > 1024) {
                return fail("expected NAME WIDTH HEIGHT AARRGGBB (sizes 1 to 1024)");
            }
            // Must come before std::stoul, which throws on text without digits or on a number out
            // of range. Eight hex digits fit 32 bits exactly.
            if (colour.size() != 8 || colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                return fail("expected the colour as eight hex digits AARRGGBB");
            }
            e.type = 1;
            const uint32_t argb = uint32_t(std::stoul(colour, nullptr, 16));
            e.record = picturewriter::PictureRecord(width, height, std::vector<uint32_t>(size_t(width) * height, argb));
        } else if (kind == "font") {
            int pixels = 0;
            if (!(words >> name >> file >> pixels)) {
                return fail("expected NAME FILE.ttf PIXELS [FORMAT] [CODE=LABEL ...]");
            }
            uint32_t format = picturewriter::kFormatA8R8G8B8;
            std::vector<fontbuilder::KeyCap> keyCaps;
            bool formatGiven = false;
            for (std::string word; words >> word;) {
                // Splits at the first equals sign, so "61==" is code 61 with the label "=". The
                // length and digit tests precede std::stoi, which therefore cannot throw.
                if (const size_t equals = word.find('='); equals != std::string::npos) {
                    // A key cap: the code's glyph becomes a box with the label in it.
                    const std::string code = word.substr(0, equals);
                    int value = 0;
                    if (code.empty() || code.size() > 3 || code.find_first_not_of("0123456789") != std::string::npos ||
                        (value = std::stoi(code)) > 255) {
                        return fail("expected a key cap as CODE=LABEL with a code of 0-255, not \"" + word + "\"");
                    }
                    keyCaps.push_back({static_cast<uint8_t>(value), word.substr(equals + 1)});
                    continue;
                }
                // At most one format is allowed, and it must stand before the first key cap.
                if (formatGiven || !keyCaps.empty()) {
                    return fail("unexpected \"" + word + "\" after the font's format");
                }
                formatGiven = true;
                format = picturewriter::ParsePictureFormat(word);
                if (format == 0 || format == picturewriter::kFormatPaletted) {
                    return fail("font pages cannot be stored as \"" + word + "\"");
                }
            }
            e.type = 12;
            std::string why;
            if (!fontbuilder::BuildFont(path(file), pixels, &e.record, &why, format, keyCaps)) {
                return fail(why);
            }
            // An outline line builds from the font file again, not from this entry's record, so
            // everything that shaped the font is kept for it.
            fonts.push_back({name, path(file), pixels, format, keyCaps});
        } else if (kind == "outline") {
            std::string inner;
            float radius = 0.0f;
            if (!(words >> name >> inner >> radius)) {
                return fail("expected NAME INNER RADIUS");
            }
            // Only fonts on earlier lines can be found, and if two share a name, the first one is
            // used.
            auto it = std::find_if(fonts.begin(), fonts.end(), [&](const FontLine& f) { return f.name == inner; });
            if (it == fonts.end()) {
                return fail("outline " + name + ": no font line \"" + inner + "\" before it");
            }
            e.type = 12;
            std::string why;
            if (!fontbuilder::BuildOutlineFont(it->file, it->pixels, radius, &e.record, &why, it->format,
                                               it->keyCaps)) {
                return fail(why);
            }
        } else {
            return fail("unknown kind \"" + kind + "\"");
        }
        // Table items must follow their table without a break: any other kind that makes an entry
        // closes it, and later curves or tracks then belong to no table.
        if (kind != "curve" && kind != "set" && kind != "table" && kind != "animation" && kind != "ftrack" &&
            kind != "qtrack") {
            tableAt = -1;
        }
        glowAt = kind == "glows" ? static_cast<long>(entries->size()) : -1;
        // Build stores the size in 24 bits, so 16777215 bytes is the largest size that a table row
        // can hold.
        if (e.record.size() > 0xFFFFFF) {
            return fail("record larger than 16 MiB");
        }
        // A name of "-" makes an unnamed entry, for which Build writes the name offset -1.
        e.name = name == "-" ? std::string() : name;
        entries->push_back(std::move(e));
    }
    std::string why;
    // Runs after the loop because both helpers work on the complete list. Physics is placed only
    // if the scene succeeded, and a failure here is reported with the number of the text's last
    // line.
    if (!scene.Place(entries, &why) || !physics.Place(entries, &why)) {
        return fail(why);
    }
    return true;
}

} // namespace arcwriter
