/*
 * Turns scene node lines (plain nodes, mesh instances, cameras, bones, skins, lights, sounds,
 * emitters) into archive records. Parse reads one line into a NodeDesc with its local matrix and a
 * tail of bytes particular to its type, leaving fields that depend on other lines for later. Place
 * needs the complete entry list: it puts each run of node lines in breadth-first order, works out
 * ordinals and world matrices, and writes each record as the common 176-byte node followed by the
 * tail. Offsets into a tail in Parse and into a record in Place therefore differ by 176 and have
 * to be changed together.
 */
#include "SceneNodeLines.h"
#include "KeyframeBlocks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace arcwriter {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Writes low byte first over bytes that already exist; the vector is not grown, so the caller must
// have sized it to at least at + 4.
void PutNode32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void PutF(std::vector<uint8_t>& out, size_t at, float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    PutNode32(out, at, bits);
}

// Row-major product for row vectors: `a` acts first, then `b`. `out` must not be `a` or `b`, since
// it is filled while both are still being read, which is why callers go through a separate product
// array.
void Multiply(const float* a, const float* b, float* out) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[r * 4 + k] * b[k * 4 + c];
            }
            out[r * 4 + c] = sum;
        }
    }
}

// The inverse of a 4 x 4 matrix by Gauss-Jordan elimination with partial pivoting;
// false for a singular one.
bool Invert(const float* in, float* out) {
    // The left half starts as the input and the right half as the identity. The steps that turn
    // the left half into the identity leave the inverse in the right half.
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in[r * 4 + c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < 4; ++c) {
        // Taking the largest value left in the column avoids dividing by a zero or tiny one, so a
        // matrix with 0 in its first cell can still be inverted.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) {
                pivot = r;
            }
        }
        // No usable pivot means the matrix flattens some direction, as a scale of 0 on one axis
        // does.
        if (std::fabs(a[pivot][c]) < 1e-12) {
            return false;
        }
        // Swaps all eight columns, so the right half follows the same row changes. When the pivot
        // is already in place, the row is swapped with itself to no effect.
        for (int k = 0; k < 8; ++k) {
            std::swap(a[c][k], a[pivot][k]);
        }
        // Held in a variable because the loop overwrites a[c][c] itself; dividing by the cell
        // directly would divide the later columns by 1.
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k) {
            a[c][k] /= d;
        }
        for (int r = 0; r < 4; ++r) {
            if (r != c) {
                // Copied for the same reason: the cell becomes 0 at k == c, and the remaining
                // columns still need its old value.
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k) {
                    a[r][k] -= f * a[c][k];
                }
            }
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r * 4 + c] = static_cast<float>(a[r][c + 4]);
        }
    }
    return true;
}

// The mesh-instance part after the node record: the mesh ordinal and the box's eight
// corners (100 bytes).
std::vector<uint8_t> MeshInstanceTail(int32_t meshOrdinal, const float* box) {
    std::vector<uint8_t> tail(100, 0);
    PutNode32(tail, 0, static_cast<uint32_t>(meshOrdinal));
    // The bits of the corner number choose low or high for x, y and z. Corner 5, binary 101, takes
    // box[3], box[1], box[5]: high x, low y, high z.
    for (int c = 0; c < 8; ++c) {
        PutF(tail, 4 + 12 * static_cast<size_t>(c), box[(c & 1) ? 3 : 0]);
        PutF(tail, 8 + 12 * static_cast<size_t>(c), box[(c & 2) ? 4 : 1]);
        PutF(tail, 12 + 12 * static_cast<size_t>(c), box[(c & 4) ? 5 : 2]);
    }
    return tail;
}

// Returns 0 for an unknown word. IsKind relies on this, so no kind may be given type 0.
uint8_t TypeOfKind(const std::string& kind) {
    static const std::map<std::string, uint8_t> types = {
        {"node", 28},    {"meshinst", 29}, {"lodinst", 30}, {"keymesh", 31},  {"keylod", 32}, {"skin", 33},
        {"keynode", 34}, {"camera", 37},   {"bone", 39},    {"cellmesh", 40}, {"sound", 53},  {"light", 54},
        {"emitter", 56}};
    auto t = types.find(kind);
    return t == types.end() ? 0 : t->second;
}

} // namespace

// Every part must be a finite number with nothing after it, so "1,,2", "3m" and "inf" fail. `out`
// is cleared first and may hold the leading numbers after a failure; use it only when the result
// is true.
bool Numbers(const std::string& text, std::vector<float>* out) {
    out->clear();
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        char* end = nullptr;
        const float f = strtof(part.c_str(), &end);
        if (part.empty() || *end != '\0' || !std::isfinite(f)) {
            return false;
        }
        out->push_back(f);
    }
    return !out->empty();
}

// Base 0 lets the manifest write hex, so "0x942" is 2370, but also makes a leading 0 octal: "010"
// is 8. `out` is left alone on failure, which keeps the caller's default.
bool Whole(const std::string& text, uint32_t max, uint32_t* out) {
    char* end = nullptr;
    const unsigned long v = strtoul(text.c_str(), &end, 0);
    // The minus sign is refused by hand because strtoul accepts "-1" and wraps it to a huge value.
    // Empty text also needs its own test, as it would otherwise read as 0.
    if (text.empty() || text[0] == '-' || *end != '\0' || v > max) {
        return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

// local = scale x rotation about x x about y x about z, translated.
void Compose(const float pos[3], const float rot[3], const float scale[3], float* out) {
    // Starts as the scale and is multiplied on the right by each rotation, so that with row
    // vectors the scale acts first and the turn about z last.
    float m[16] = {scale[0], 0, 0, 0, 0, scale[1], 0, 0, 0, 0, scale[2], 0, 0, 0, 0, 1};
    for (int axis = 0; axis < 3; ++axis) {
        const float a = rot[axis] * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
        float r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The two axes that turn, in cyclic order: y,z for x, then z,x for y, then x,y for z. That
        // keeps the sense of turning the same for all three: 90 degrees about z takes +x to +y.
        const int i = (axis + 1) % 3, j = (axis + 2) % 3;
        r[i * 4 + i] = c;
        r[i * 4 + j] = s;
        r[j * 4 + i] = -s;
        r[j * 4 + j] = c;
        float product[16];
        Multiply(m, r, product);
        memcpy(m, product, sizeof m);
    }
    // Set after the rotations, so the position is neither scaled nor turned.
    m[12] = pos[0];
    m[13] = pos[1];
    m[14] = pos[2];
    memcpy(out, m, sizeof m);
}

// Flags sit at 4, world matrix at 8, local matrix at 72, box at 136 and the four references at 160
// to 175. The first word stays 0. Missing references are -1, stored as 0xFFFFFFFF.
std::vector<uint8_t> NodeRecordBytes(const NodeDesc& desc, const float* world, int32_t attached, int32_t parent,
                                     int32_t childCount, int32_t firstChild) {
    std::vector<uint8_t> r(176, 0);
    PutNode32(r, 4, desc.flags);
    for (int i = 0; i < 16; ++i) {
        PutF(r, 8 + 4 * i, world[i]);
        PutF(r, 72 + 4 * i, desc.local[i]);
    }
    for (int i = 0; i < 6; ++i) {
        PutF(r, 136 + 4 * i, desc.box[i]);
    }
    PutNode32(r, 160, static_cast<uint32_t>(attached));
    PutNode32(r, 164, static_cast<uint32_t>(parent));
    PutNode32(r, 168, static_cast<uint32_t>(childCount));
    PutNode32(r, 172, static_cast<uint32_t>(firstChild));
    return r;
}

bool SceneNodeLines::IsKind(const std::string& kind) { return TypeOfKind(kind) != 0; }

namespace {

// A node name: one word, or several in double quotes ("Bip01 L Foot"); false when none
// is left or a quote is not closed.
bool ReadName(std::istringstream& words, std::string* name) {
    if (!(words >> *name)) return false;
    if (name->empty() || (*name)[0] != '"') return true;
    std::string whole = *name;
    // The words are joined again with one space each, so a run of blanks inside the quotes shrinks
    // to one.
    std::string more;
    while ((whole.size() < 2 || whole.back() != '"') && words >> more) whole += " " + more;
    // A lone quote mark both starts and ends with a quote, so the length test is what keeps it
    // from counting as a closed name.
    if (whole.size() < 2 || whole.back() != '"') return false;
    *name = whole.substr(1, whole.size() - 2);
    return !name->empty();
}

} // namespace

// Options may come in nearly any order, so their values are gathered in locals that hold the
// defaults, and the matrix and tail are built after the loop. The line is stored only when all of
// it has passed.
bool SceneNodeLines::Parse(const std::string& kind, std::istringstream& words, size_t index, Entry* entry,
                           std::string* error) {
    Line line;
    NodeDesc& s = line.desc;
    line.index = index;
    std::string parent;
    if (!ReadName(words, &s.name) || !ReadName(words, &parent) || s.name == "-") {
        *error = "expected NAME PARENT";
        return false;
    }
    s.parent = parent == "-" ? std::string() : parent;
    s.type = TypeOfKind(kind);
    int32_t meshOrdinal = -1;
    int32_t lods[4] = {-1, -1, -1, -1};
    // A type can be in two of these groups: keymesh and keylod lines carry both a mesh part and a
    // key block, in that order.
    const bool keyframed = s.type == 34 || s.type == 37 || s.type == 31 || s.type == 32;
    const bool hasMesh = s.type == 29 || s.type == 31 || s.type == 33 || s.type == 40;
    const bool hasLods = s.type == 30 || s.type == 32;
    // Skin: bone count. Bone: palette index. Cell mesh: words per row and the cells.
    // Emitter: interval, its spread, speed, its spread, direction spread, start, stop,
    // vector (x, y, z), flags, particle system.
    uint32_t boneCount = 0, rowWords = 0, emitFlags = 0;
    int32_t paletteIndex = -1, system = -1;
    bool wordsGiven = false;
    std::vector<std::vector<double>> cells;
    float emit[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    KeyframeBlockDesc keys;
    float pos[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    // Light: r, g, b, value, falloff, range, flags. Sound: volume, pitch, radii,
    // intervals, flags.
    float colour[3] = {1, 1, 1}, range = 0, pitch = 1, interval[2] = {0, 0};
    uint32_t value = 0, falloff = 0, lightFlags = 0, volume = 100, radius[2] = {0, 0}, soundFlags = 0;
    std::string option;
    std::vector<float> n;
    // Options particular to some types are handled first and end in `continue`. What gets past
    // them is either an option common to all nodes, one for a light or a sound, or unknown.
    while (words >> option) {
        const size_t eq = option.find('=');
        const std::string key = eq == std::string::npos ? option : option.substr(0, eq);
        const std::string text = eq == std::string::npos ? std::string() : option.substr(eq + 1);
        // These are valid for every kind, while light and sound options count only on their own
        // type: range= on a plain node is reported as unknown.
        const bool isNode = key == "pos" || key == "rot" || key == "scale" || key == "box" || key == "flags" ||
                            key == "attach";
        const bool isLight = s.type == 54 && (key == "colour" || key == "falloff" || key == "range" ||
                                              key == "lightflags" || key == "value");
        const bool isSound = s.type == 53 && (key == "volume" || key == "pitch" || key == "radius" ||
                                              key == "interval" || key == "soundflags");
        if (s.type == 33 && (key == "bones" || key == "root")) {
            if (key == "root") {
                s.boneRoot = text;
            }
            if ((key == "root" && text.empty()) || (key == "bones" && !Whole(text, 1024, &boneCount))) {
                *error = "bad value in \"" + option + "\" (bones=COUNT root=BONE)";
                return false;
            }
            continue;
        }
        if (s.type == 39 && key == "palette") {
            std::vector<std::vector<double>> groups;
            // Comparing the value with its whole-number cast refuses fractions: 2.5 casts to 2 and
            // differs. The range test comes first, so the cast cannot overflow.
            if (!ParseKeyGroups(text, 1, &groups) || groups.size() != 1 || groups[0][0] < -1 ||
                groups[0][0] > 1023 || groups[0][0] != static_cast<double>(static_cast<int32_t>(groups[0][0]))) {
                *error = "bad value in \"" + option + "\" (palette=INDEX, -1 none)";
                return false;
            }
            paletteIndex = static_cast<int32_t>(groups[0][0]);
            continue;
        }
        if (s.type == 40 && (key == "words" || key == "cells")) {
            // Each cell is X, Z and N words, so N must be known before cells= can be split: with
            // words=2 a cell has four numbers. A second words= is refused, since it would no
            // longer fit cells already read.
            bool ok = key == "words" ? (Whole(text, 64, &rowWords) && !wordsGiven)
                                     : (wordsGiven && ParseKeyGroups(text, 2 + rowWords, &cells));
            for (const auto& g : cells) {
                // X and Z must fit signed 16 bits and each word 32 bits, the widths the table
                // packs them into further down.
                ok = ok && g[0] >= -32768 && g[0] <= 32767 && g[1] >= -32768 && g[1] <= 32767;
                for (size_t i = 2; i < g.size(); ++i) {
                    ok = ok && g[i] >= 0 && g[i] <= 4294967295.0;
                }
            }
            wordsGiven = wordsGiven || key == "words";
            if (!ok) {
                *error = "bad value in \"" + option + "\" (words=N before cells=X,Z,W0..WN-1;...)";
                return false;
            }
            continue;
        }
        if (s.type == 56 && (key == "system" || key == "interval" || key == "intervalspread" || key == "speed" ||
                             key == "speedspread" || key == "spread" || key == "times" || key == "vector" ||
                             key == "emitflags")) {
            bool ok = true;
            if (key == "emitflags") {
                ok = Whole(text, 63, &emitFlags);
            } else if (key == "system") {
                std::vector<std::vector<double>> groups;
                ok = ParseKeyGroups(text, 1, &groups) && groups.size() == 1 && groups[0][0] >= -1 &&
                     groups[0][0] < 65536;
                // Converted only when the tests passed; otherwise groups[0] might not exist.
                system = ok ? static_cast<int32_t>(groups[0][0]) : -1;
            } else {
                // First slot in `emit` for the option. times= fills 5 and 6 and vector= fills 7 to
                // 9; the others take one slot each. The tail is written from these same positions.
                const size_t at = key == "interval" ? 0 : key == "intervalspread" ? 1 : key == "speed" ? 2
                                  : key == "speedspread" ? 3 : key == "spread" ? 4 : key == "times" ? 5 : 7;
                const size_t want = key == "times" ? 2 : key == "vector" ? 3 : 1;
                ok = Numbers(text, &n) && n.size() == want;
                for (size_t i = 0; ok && i < want; ++i) {
                    emit[at + i] = n[i];
                }
            }
            if (!ok) {
                *error = "bad value in \"" + option + "\"";
                return false;
            }
            continue;
        }
        // Text with any character besides digits and "-" is a name, such as "crate"; "12" and "-1"
        // go on to be read as ordinals. A mesh named with digits alone can therefore not be
        // reached by its name.
        if (hasMesh && key == "mesh" && !text.empty() && text.find_first_not_of("-0123456789") != std::string::npos) {
            // A mesh by name: its ordinal once every entry is known.
            s.meshName = text;
            continue;
        }
        if ((hasMesh && key == "mesh") || (hasLods && key == "lods")) {
            std::vector<std::vector<double>> groups;
            const size_t width = key == "mesh" ? 1 : 4;
            // Names of mesh lines, resolved once every line is read; numbers as given.
            std::vector<std::string> words;
            // In this block `words` is the list of items and hides the line's stream of the same
            // name.
            std::string word;
            std::istringstream list(text);
            while (std::getline(list, word, ',')) words.push_back(word);
            bool named = false;
            // One item that starts with neither a digit nor "-" makes the list a named one, and
            // numbers may still stand beside names: lods=car,car_far,-1,-1 leaves two names for
            // Place and keeps the two -1.
            for (const std::string& w : words) {
                named = named || (!w.empty() && !std::isdigit(static_cast<unsigned char>(w[0])) && w[0] != '-');
            }
            if (named && words.size() == width) {
                for (size_t i = 0; i < width; ++i) {
                    const bool number = !words[i].empty() && (std::isdigit(static_cast<unsigned char>(words[i][0])) || words[i][0] == '-');
                    if (number) {
                        (key == "mesh" ? &meshOrdinal : lods)[i] = static_cast<int32_t>(std::stol(words[i]));
                    } else {
                        line.meshNames[i] = words[i];
                    }
                }
                continue;
            }
            if (!ParseKeyGroups(text, width, &groups) || groups.size() != 1) {
                *error = "bad value in \"" + option + "\" (mesh=ORDINAL, lods=L0,L1,L2,L3; -1 none)";
                return false;
            }
            for (size_t i = 0; i < width; ++i) {
                (key == "mesh" ? &meshOrdinal : lods)[i] = static_cast<int32_t>(groups[0][i]);
            }
            continue;
        }
        if (keyframed && (key == "anim" || key == "kpos" || key == "krot")) {
            std::vector<std::vector<double>> groups;
            // Numbers per group: length and rate for anim=, a time and three values for kpos=, a
            // time and four values for krot=.
            const size_t width = key == "anim" ? 2 : key == "kpos" ? 4 : 5;
            bool ok = ParseKeyGroups(text, width, &groups) && (key != "anim" || groups.size() == 1);
            for (const auto& g : groups) {
                // The first number of each group, a time or the length, is stored in 16 bits and
                // must be a whole number in that range.
                ok = ok && g[0] >= -32768.0 && g[0] <= 32767.0 && g[0] == static_cast<double>(static_cast<int32_t>(g[0]));
            }
            if (!ok) {
                *error = "bad value in \"" + option + "\" (anim=LENGTH,RATE kpos=T,X,Y,Z;... krot=T,X,Y,Z,W;...)";
                return false;
            }
            // Each time is added together with its values, so the lists stay the same length. A
            // repeated kpos= or krot= adds keys, while a repeated anim= replaces the earlier one.
            for (const auto& g : groups) {
                const int16_t t = static_cast<int16_t>(g[0]);
                if (key == "anim") {
                    keys.length = t;
                    keys.rate = static_cast<float>(g[1]);
                } else if (key == "kpos") {
                    keys.positionTimes.push_back(t);
                    keys.positions.push_back({static_cast<float>(g[1]), static_cast<float>(g[2]), static_cast<float>(g[3])});
                } else {
                    keys.rotationTimes.push_back(t);
                    keys.rotations.push_back({static_cast<float>(g[1]), static_cast<float>(g[2]), static_cast<float>(g[3]),
                                              static_cast<float>(g[4])});
                }
            }
            continue;
        }
        bool ok = isNode || isLight || isSound;
        if (!ok) {
            *error = "unknown option \"" + option + "\" for " + kind;
            return false;
        }
        if (key == "attach") {
            // Only the name is kept; whether it is a root node that may be attached is tested in
            // Place, when all lines are known.
            s.attach = text;
            ok = !text.empty();
        } else if (key == "flags") {
            ok = Whole(text, 0xFFFFFFFFu, &s.flags);
        } else if (key == "falloff") {
            ok = Whole(text, 0xFFFFFFFFu, &falloff);
        } else if (key == "value") {
            ok = Whole(text, 0xFFFFFFFFu, &value);
        } else if (key == "lightflags") {
            ok = Whole(text, 255, &lightFlags);
        } else if (key == "soundflags") {
            ok = Whole(text, 255, &soundFlags);
        } else if (key == "volume") {
            ok = Whole(text, 65535, &volume);
        } else if (key == "radius") {
            const size_t comma = text.find(',');
            // Whole refuses a comma, so a third number fails as part of the second text:
            // "10,20,30" leaves "20,30".
            ok = comma != std::string::npos && Whole(text.substr(0, comma), 65535, &radius[0]) &&
                 Whole(text.substr(comma + 1), 65535, &radius[1]);
        } else {
            ok = Numbers(text, &n);
            const size_t want = key == "box" ? 6 : key == "range" || key == "pitch" ? 1 : key == "interval" ? 2 : 3;
            // A single number is a uniform scale: scale=2 becomes 2,2,2.
            if (ok && key == "scale" && n.size() == 1) {
                n.assign(3, n[0]);
            }
            ok = ok && n.size() == want;
            // Must agree with `want` above for every key, because the copy writes that many floats
            // through this pointer: six for the box, two for the interval, one for range or pitch.
            float* to = key == "pos" ? pos : key == "rot" ? rot : key == "scale" ? scale : key == "box" ? s.box
                      : key == "colour" ? colour : key == "range" ? &range : key == "pitch" ? &pitch : interval;
            for (size_t i = 0; ok && i < want; ++i) {
                to[i] = n[i];
            }
        }
        if (!ok) {
            *error = "bad value in \"" + option + "\"";
            return false;
        }
    }
    // Waits for the end of the loop because pos=, rot= and scale= may come in any order or be left
    // out.
    Compose(pos, rot, scale, s.local);
    if (s.type == 54) {
        s.tail.assign(28, 0); // to 204 bytes: 176 + 25, padded
        for (int i = 0; i < 3; ++i) {
            PutF(s.tail, 4 * static_cast<size_t>(i), colour[i]);
        }
        PutNode32(s.tail, 12, value);
        PutNode32(s.tail, 16, falloff);
        PutF(s.tail, 20, range);
        s.tail[24] = static_cast<uint8_t>(lightFlags);
    } else if (s.type == 53) {
        s.tail.assign(24, 0); // to 200 bytes: 176 + 23, padded
        // Stored low byte first, as are both radii: a volume of 300 becomes 2C 01.
        s.tail[0] = static_cast<uint8_t>(volume);
        s.tail[1] = static_cast<uint8_t>(volume >> 8);
        PutF(s.tail, 4, pitch);
        s.tail[8] = static_cast<uint8_t>(radius[0]);
        s.tail[9] = static_cast<uint8_t>(radius[0] >> 8);
        s.tail[10] = static_cast<uint8_t>(radius[1]);
        s.tail[11] = static_cast<uint8_t>(radius[1] >> 8);
        PutF(s.tail, 12, interval[0]);
        PutF(s.tail, 16, interval[1]);
        s.tail[21] = static_cast<uint8_t>(soundFlags);
    }
    if (hasMesh || hasLods) {
        // The mesh ordinal and the box's eight corners; a LOD instance's table of 16
        // ordinals (level x 4 + variant) follows, variant 0 of each level given.
        s.tail = MeshInstanceTail(meshOrdinal, s.box);
        // Only every fourth entry gets a given ordinal, the rest -1: lods=5,6,-1,-1 puts 5 in
        // entry 0 and 6 in entry 4. The first pass makes room for all 16, and later ones leave the
        // size as it is.
        for (int k = 0; hasLods && k < 16; ++k) {
            s.tail.resize(164, 0);
            PutNode32(s.tail, 100 + 4 * static_cast<size_t>(k), static_cast<uint32_t>(k % 4 == 0 ? lods[k / 4] : -1));
        }
    }
    // Appended after the mesh part above has been assigned, since that assignment would discard a
    // block added earlier. For keynode and camera lines the tail is this block alone.
    if (keyframed) {
        const std::vector<uint8_t> block = KeyframeBlock(keys);
        s.tail.insert(s.tail.end(), block.begin(), block.end());
    }
    if (s.type == 33) {
        if (s.boneRoot.empty()) {
            *error = "a skin needs root=BONE";
            return false;
        }
        // Kept word, bone count, bone root (its ordinal written by Place), bind matrix.
        const size_t at = s.tail.size();
        s.tail.resize(at + 76, 0);
        // The mesh part before it makes `at` 100. The bone root at `at` + 8 stays 0 here and lies
        // at 176 + 108 = 284 of the record, the offset that Place writes to.
        PutNode32(s.tail, at + 4, boneCount);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < 16; ++i) {
            PutF(s.tail, at + 12 + 4 * static_cast<size_t>(i), identity[i]);
        }
    } else if (s.type == 39) {
        // Palette index, inverse bind matrix (written by Place), rate, empty block.
        s.tail.assign(72, 0);
        // The inverse bind matrix takes bytes 4 to 67 and stays zero until Place fills it at 180
        // of the record; the rate follows at 68.
        PutNode32(s.tail, 0, static_cast<uint32_t>(paletteIndex));
        PutF(s.tail, 68, 30.0f);
        const std::vector<uint8_t> block = QuantisedBlock(QuantisedBlockDesc{});
        s.tail.insert(s.tail.end(), block.begin(), block.end());
    } else if (s.type == 40) {
        // Puts the table in order of X, then Z, whatever the order in the manifest. Whole cells
        // are sorted, so the words stay with their coordinates.
        std::sort(cells.begin(), cells.end(), [](const std::vector<double>& a, const std::vector<double>& b) {
            return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1];
        });
        // Two header words, then all the keys, then all the rows. Three cells of two words take 8
        // + 4 x 3 x 3 = 44 bytes, with keys from 8 and rows from 20.
        std::vector<uint8_t> table(8 + 4 * cells.size() * (1 + rowWords), 0);
        PutNode32(table, 0, static_cast<uint32_t>(cells.size()));
        PutNode32(table, 4, rowWords);
        for (size_t i = 0; i < cells.size(); ++i) {
            // X goes in the low half and Z in the high half: 3,-1 becomes 0xFFFF0003. The cast
            // through int32_t is needed because turning a negative double straight into an
            // unsigned type is undefined, and the mask keeps a negative X out of Z's half.
            PutNode32(table, 8 + 4 * i,
                  (static_cast<uint32_t>(static_cast<int32_t>(cells[i][0])) & 0xFFFFu) |
                      (static_cast<uint32_t>(static_cast<int32_t>(cells[i][1])) << 16));
            for (uint32_t w = 0; w < rowWords; ++w) {
                PutNode32(table, 8 + 4 * cells.size() + 4 * (i * rowWords + w), static_cast<uint32_t>(cells[i][2 + w]));
            }
        }
        s.tail.insert(s.tail.end(), table.begin(), table.end());
    } else if (s.type == 56) {
        s.tail.assign(48, 0);
        // The first five numbers fill bytes 0 to 19; flags and system come between them and the
        // last five, which start at 28 and end the 48 bytes.
        for (int i = 0; i < 5; ++i) {
            PutF(s.tail, 4 * static_cast<size_t>(i), emit[i]);
        }
        PutNode32(s.tail, 20, emitFlags);
        PutNode32(s.tail, 24, static_cast<uint32_t>(system));
        for (int i = 0; i < 5; ++i) {
            PutF(s.tail, 28 + 4 * static_cast<size_t>(i), emit[5 + i]);
        }
    }
    // Lets other lines find and count this entry before Place runs. Place writes both again, since
    // the entry may then belong to another line of the run.
    entry->type = s.type;
    entry->name = s.name;
    m_Lines.push_back(line);
    return true;
}

// The steps depend on each other: mesh names go into the tails, the new order gives the entry
// positions, positions give the scene ordinals, and the records need all of these. After a failure
// some entries may already have been written.
bool SceneNodeLines::Place(std::vector<Entry>* entries, std::string* error) {
    // Meshes named by their lines: their ordinals among the mesh entries.
    std::map<std::string, int32_t> meshOrdinals;
    int32_t meshes = 0;
    for (const Entry& e : *entries) {
        // The first entry of a repeated name wins, but each one is counted, so the ordinals match
        // the entries' places among the meshes.
        if (e.type == 9 || e.type == 21) meshOrdinals.emplace(e.name, meshes++);
    }
    // Changes the stored tails, so it must come before the last loop copies them into the records.
    for (Line& l : m_Lines) {
        for (size_t k = 0; k < 4; ++k) {
            if (l.meshNames[k].empty()) continue;
            const auto found = meshOrdinals.find(l.meshNames[k]);
            if (found == meshOrdinals.end()) {
                *error = "node \"" + l.desc.name + "\": no mesh \"" + l.meshNames[k] + "\"";
                return false;
            }
            // The mesh field (a mesh instance's) or level k's entry of the table (a LOD
            // instance's) in the record's tail.
            Put32(l.desc.tail, l.desc.type == 30 || l.desc.type == 32 ? 100 + 16 * k : 0,
                  static_cast<uint32_t>(found->second));
        }
    }
    std::map<std::string, size_t> byName; // line of each name
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        // Parents, attachments and bone roots are all found by name, so a name must be unique
        // across every run, not just its own.
        if (!byName.emplace(m_Lines[i].desc.name, i).second) {
            *error = "node \"" + m_Lines[i].desc.name + "\" is named twice";
            return false;
        }
    }
    // Breadth-first order of each run of consecutive node lines.
    std::vector<size_t> order; // lines in their new places, run by run
    for (size_t first = 0; first < m_Lines.size();) {
        size_t end = first + 1;
        // A run goes on while the entry positions are consecutive; a manifest entry of another
        // sort in between ends it.
        while (end < m_Lines.size() && m_Lines[end].index == m_Lines[end - 1].index + 1) {
            ++end;
        }
        const size_t start = order.size();
        for (size_t i = first; i < end; ++i) {
            const NodeDesc& s = m_Lines[i].desc;
            // Roots are queued first, in manifest order. Other nodes are only checked here: the
            // parent may stand later in the run but not in another one, as each run is ordered by
            // itself.
            if (s.parent.empty()) {
                order.push_back(i);
                continue;
            }
            auto p = byName.find(s.parent);
            if (p == byName.end() || p->second < first || p->second >= end) {
                *error = "node \"" + s.name + "\": parent \"" + s.parent + "\" is not in its run of node lines";
                return false;
            }
        }
        // `order` serves as the queue and grows while it is walked. Children are added together,
        // so siblings end up side by side. With roots A and B, A1 under A, B1 under B and A1a
        // under A1, the result is A, B, A1, B1, A1a.
        for (size_t at = start; at < order.size(); ++at) {
            for (size_t i = first; i < end; ++i) {
                if (m_Lines[i].desc.parent == m_Lines[order[at]].desc.name) {
                    order.push_back(i);
                }
            }
        }
        // Parents outside the run were refused above, so a node that was not reached must sit in
        // or below a loop, such as two nodes that name each other.
        if (order.size() - start != end - first) {
            *error = "the node lines before line " + std::to_string(end) + " make a loop of parents";
            return false;
        }
        // The run's entries take the new order.
        const size_t at = m_Lines[first].index;
        // Only the lines' indexes change here; the entries are rewritten in the last loop. The run
        // keeps the same set of positions, so nothing outside it moves.
        for (size_t k = 0; k < end - first; ++k) {
            m_Lines[order[start + k]].index = at + k;
        }
        first = end;
    }
    // Scene ordinals of the entries, then each node's references.
    std::vector<int32_t> ordinal(entries->size(), -1);
    int32_t next = 0;
    // Counts by position, so it must come after the indexes have been given out anew. Entries that
    // are no scene objects keep -1.
    for (size_t i = 0; i < entries->size(); ++i) {
        if (IsSceneType((*entries)[i].type)) {
            ordinal[i] = next++;
        }
    }
    std::map<std::string, int32_t> ordinalOf;
    for (const Line& line : m_Lines) {
        ordinalOf[line.desc.name] = ordinal[line.index];
    }
    std::map<std::string, std::array<float, 16>> world;
    std::map<std::string, int> attachedBy;
    for (size_t k : order) {
        const NodeDesc& s = m_Lines[k].desc;
        // The pointer stays valid while other nodes are added, because std::map does not move its
        // elements.
        float* w = world[s.name].data();
        if (s.parent.empty()) {
            memcpy(w, s.local, sizeof s.local);
        } else {
            // A parent comes before its children in `order`, so its world matrix is ready by now.
            // The local matrix goes on the left because it acts first.
            Multiply(s.local, world[s.parent].data(), w);
        }
        int32_t attached = -1;
        if (!s.attach.empty()) {
            auto a = byName.find(s.attach);
            // The target may be in any run but must be a root, must not be the node itself and may
            // be attached only once in the whole manifest. The count goes up only if the two tests
            // before it have passed.
            if (a == byName.end() || !m_Lines[a->second].desc.parent.empty() || ++attachedBy[s.attach] > 1 ||
                s.attach == s.name) {
                *error = "node \"" + s.name + "\": \"" + s.attach + "\" is not a root node line attached once";
                return false;
            }
            attached = ordinalOf[s.attach];
        }
        int32_t children = 0, firstChild = -1;
        // Siblings are consecutive in `order`, so the first match and the number of matches
        // describe all the children of the node.
        for (size_t j : order) {
            if (m_Lines[j].desc.parent == s.name) {
                firstChild = children++ == 0 ? ordinalOf[m_Lines[j].desc.name] : firstChild;
            }
        }
        Entry& e = (*entries)[m_Lines[k].index];
        e.type = s.type;
        e.name = s.name;
        e.identity = 0;
        e.record = NodeRecordBytes(s, w, attached, s.parent.empty() ? -1 : ordinalOf[s.parent], children, firstChild);
        // Byte t of the tail lands at 176 + t of the record; the fixed offsets used below rest on
        // this.
        e.record.insert(e.record.end(), s.tail.begin(), s.tail.end());
        if (!s.meshName.empty()) {
            // Meshes are numbered among the entries of the two mesh types.
            int32_t mesh = -1, meshes = 0;
            for (const Entry& other : *entries) {
                if (other.type != 9 && other.type != 21) continue;
                // Takes the first entry of that name while the count runs on, the same numbering
                // as for the names in lods=.
                if (mesh < 0 && other.name == s.meshName) mesh = meshes;
                ++meshes;
            }
            if (mesh < 0) {
                *error = "node \"" + s.name + "\": no mesh \"" + s.meshName + "\"";
                return false;
            }
            Put32(e.record, 176, static_cast<uint32_t>(mesh));
        }
        if (s.type == 33) {
            auto root = byName.find(s.boneRoot);
            // The root must be a bone line, not just any node, since its ordinal is stored as the
            // start of the skeleton.
            if (root == byName.end() || m_Lines[root->second].desc.type != 39) {
                *error = "skin \"" + s.name + "\": root \"" + s.boneRoot + "\" is not a bone line";
                return false;
            }
            PutNode32(e.record, 284, static_cast<uint32_t>(ordinalOf[s.boneRoot]));
        } else if (s.type == 39) {
            // The bone's matrix in the skeleton's frame: its local, then each bone
            // ancestor's.
            float skeleton[16];
            memcpy(skeleton, s.local, sizeof skeleton);
            // Ends at the first ancestor that is no bone, so the placement of the skeleton in the
            // scene stays out of the matrix. For bone B under bone A under node N it gives B x A,
            // without N. The walk must end, as loops of parents were refused above.
            for (std::string up = s.parent; !up.empty();) {
                const NodeDesc& p = m_Lines[byName[up]].desc;
                if (p.type != 39) {
                    break;
                }
                float product[16];
                Multiply(skeleton, p.local, product);
                memcpy(skeleton, product, sizeof skeleton);
                up = p.parent;
            }
            float inverse[16];
            // Fails when a bone in the chain has a scale of 0 on some axis, since no inverse
            // exists then.
            if (!Invert(skeleton, inverse)) {
                *error = "bone \"" + s.name + "\" has a singular matrix";
                return false;
            }
            // Starts at 180, just after the node's 176 bytes and the palette index.
            for (int i = 0; i < 16; ++i) {
                PutF(e.record, 180 + 4 * static_cast<size_t>(i), inverse[i]);
            }
        }
    }
    return true;
}

} // namespace arcwriter
