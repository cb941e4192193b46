/*
 * Builds the binary records of image, material and mesh entries from manifest lines, one line per
 * call of Parse. A picture or painted line yields a finished entry at once. A material or mesh
 * line appends an entry and remembers its index and its parsed state, and the lines below it add
 * to that state. After such a line the whole record is built anew from the state, since counts
 * near its start may have changed. The order of lines therefore matters: a detail line needs its
 * material or mesh still open, and names resolve only to entries already in the list.
 */
#include "MaterialLines.h"

#include "PictureEncoder.h"
#include "PictureWriter.h"

#include <cstring>

namespace arcwriter {

namespace {

// Shifting instead of copying memory fixes the order at low byte first whatever the host's own
// order: 0x11223344 becomes 44 33 22 11.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Only the low 16 bits are kept, so a signed program word passed as uint16_t keeps its bit
// pattern: -1 is written as FF FF.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Copies the float's bits into an integer through memcpy, which avoids an aliasing cast, so that
// Put32 can write them low byte first.
void PutF(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(out, bits);
}

// An empty string gives no parts, and a separator at the very end adds no empty part: "a,b," gives
// two. An empty part between two separators is kept.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

// The ordinal among the earlier entries of the given types of the entry of that name.
long Ordinal(const std::vector<Entry>& entries, const std::string& name, std::initializer_list<int> types) {
    // The count runs over entries of the listed types alone, so it is not an index into the
    // vector. With entries of types 1, 2 and 52, the last has ordinal 1 among {1, 52}. When a name
    // occurs twice the earlier entry wins, and -1 means there is none.
    long n = 0;
    for (const Entry& e : entries) {
        bool match = false;
        for (int t : types) match = match || e.type == t;
        if (!match) continue;
        if (e.name == name) return n;
        ++n;
    }
    return -1;
}

} // namespace

// Writes a header of 28 bytes, then the layers, the program words, the texture-transform block and
// the sprite record, the last three without padding or a marker when empty. The header carries the
// number of layers and program words and whether the transform block is there, so it must agree
// with what follows.
std::vector<uint8_t> MaterialLines::MaterialRecord() const {
    const Material& m = m_Material;
    std::vector<uint8_t> r;
    Put32(r, m.base);
    Put16(r, m.flags);
    Put16(r, m.kind);
    Put16(r, m.texanim.empty() ? 0 : 1);
    Put16(r, uint32_t(m.program.size()));
    Put32(r, m.sprite);
    Put32(r, m.vs);
    Put32(r, m.ps);
    Put32(r, uint32_t(m.layers.size()));
    for (const Layer& l : m.layers) {
        Put32(r, l.type);
        // Layers differ in length by type. Type 2 is its type and three floats, 16 bytes, and type
        // 7 is the type word alone, so both leave before the common fields.
        if (l.type == 2) {
            for (float c : l.colour) PutF(r, c);
            continue;
        }
        if (l.type == 7) continue;
        // These types keep their images in a counted list behind the common fields and leave the
        // single image word 0. A type 6 layer with two frames takes 32 bytes of common fields, 4
        // for the count, 8 for the ordinals and 4 for paint, 48 in all.
        const bool book = l.type == 1 || l.type == 5 || l.type == 6;
        // Outside the list types only the first image is written, and a layer without one gets 0,
        // the same value as the ordinal of the first image.
        Put32(r, book || l.images.empty() ? 0 : l.images[0]);
        Put32(r, uint32_t(l.blend));
        Put32(r, l.alpha);
        Put32(r, l.u);
        Put32(r, l.v);
        Put32(r, 0);
        PutF(r, l.param);
        if (book) {
            Put32(r, uint32_t(l.images.size()));
            for (uint32_t i : l.images) Put32(r, i);
        }
        if (l.type == 3 || l.type == 6) r.insert(r.end(), l.paint, l.paint + 4);
    }
    for (int16_t w : m.program) Put16(r, uint16_t(w));
    r.insert(r.end(), m.texanim.begin(), m.texanim.end());
    r.insert(r.end(), m.spriteRecord.begin(), m.spriteRecord.end());
    return r;
}

// Writes thirteen header words, the last being the number of groups, then for each group its eight
// words followed directly by its primitive records. A `first` or `late` left at -1 comes out as
// 0xFFFFFFFF.
std::vector<uint8_t> MaterialLines::MeshRecord() const {
    const Mesh& m = m_Mesh;
    std::vector<uint8_t> r;
    for (uint32_t w : {m.flags, 0u, 0u, 0u, m.lights, m.companion, m.lightCount, uint32_t(m.first), 0xFFFFFFFFu,
                       0xFFFFFFFFu, 0xFFFFFFFFu, uint32_t(m.late), uint32_t(m.groups.size())}) {
        Put32(r, w);
    }
    for (const Group& g : m.groups) {
        for (uint32_t w : g.words) Put32(r, w);
        r.insert(r.end(), g.records.begin(), g.records.end());
    }
    return r;
}

bool MaterialLines::Parse(const std::string& kind, std::istringstream& words, const std::string& folder,
                          std::vector<Entry>* entries, bool* handled, std::string* error) {
    *handled = true;
    // Failures return false with *handled still true. An unknown kind is the opposite case: it
    // returns true with *handled false.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::string name;
    // Reads the rest of the line and hands each pair to `apply`, which returns false for a key or
    // value it refuses. Only the first '=' splits, so a value may contain another.
    auto options = [&](auto&& apply) {
        std::string option;
        while (words >> option) {
            const size_t eq = option.find('=');
            if (eq == std::string::npos) return fail("expected KEY=VALUE, not " + option);
            if (!apply(option.substr(0, eq), option.substr(eq + 1))) return fail("bad option " + option);
        }
        return true;
    };
    if (kind == "picture") {
        std::string file, format;
        // Both stay 1 when the line ends before them, because an extraction that finds the stream
        // at its end leaves its variable untouched.
        uint32_t levels = 1, palettes = 1;
        if (!(words >> name >> file >> format)) return fail("expected NAME FILE.png FORMAT");
        words >> levels >> palettes;
        const uint32_t f = picturewriter::ParsePictureFormat(format);
        if (!f) return fail("unknown picture format " + format);
        uint32_t w = 0, h = 0;
        std::vector<uint32_t> argb;
        std::string why;
        // A relative file name is taken from `folder`; one that starts with '/' is used as it
        // stands.
        const std::string path = file.empty() || file[0] == '/' ? file : folder + "/" + file;
        Entry e;
        e.type = 1;
        e.name = name;
        if (!picturewriter::ReadPng(path, &w, &h, &argb, &why) ||
            !picturewriter::EncodePicture(w, h, argb, f, levels, palettes, &e.record, &why)) {
            return fail(why);
        }
        entries->push_back(std::move(e));
        // A new image closes the open material or mesh, so a layer or group line after it is
        // refused until another material or mesh line comes.
        m_MaterialAt = m_MeshAt = -1;
        return true;
    }
    if (kind == "painted") {
        std::string format;
        uint32_t levels = 1;
        if (!(words >> name >> format)) return fail("expected NAME FORMAT");
        words >> levels;
        const uint32_t f = picturewriter::ParsePictureFormat(format);
        // The line has no field for a palette count, and the encoder is given 1 below, so the
        // paletted format is turned away here.
        if (!f || f == picturewriter::kFormatPaletted) return fail("unknown or paletted picture format " + format);
        // With no map set, an empty iterator stands in so that the null pointer is not followed;
        // the test of m_Painted below comes first and keeps that iterator from being compared.
        const auto found = m_Painted ? m_Painted->find(name) : decltype(m_Painted->end()){};
        if (!m_Painted || found == m_Painted->end()) return fail("no painted picture " + name);
        const landscape::Picture& p = found->second;
        Entry e;
        e.type = 1;
        e.name = name;
        std::string why;
        if (!picturewriter::EncodePicture(uint32_t(p.width), uint32_t(p.height), p.argb, f, levels, 1, &e.record, &why)) {
            return fail(why);
        }
        entries->push_back(std::move(e));
        m_MaterialAt = m_MeshAt = -1;
        return true;
    }
    if (kind == "material") {
        if (!(words >> name)) return fail("expected NAME");
        m_Material = Material{};
        Material& m = m_Material;
        if (!options([&](const std::string& k, const std::string& v) {
                // Base 0 lets the prefix choose the notation: 16 and 0x10 are the same number, but
                // 010 is octal and means 8.
                const uint32_t n = uint32_t(std::stoul(v, nullptr, 0));
                if (k == "base") m.base = n;
                else if (k == "flags") m.flags = uint16_t(n);
                else if (k == "kind") m.kind = uint16_t(n);
                else if (k == "vs") m.vs = n;
                else if (k == "ps") m.ps = n;
                else if (k == "sprite") m.sprite = n;
                else return false;
                return true;
            })) {
            return false;
        }
        Entry e;
        e.type = 2;
        e.name = name;
        e.record = MaterialRecord();
        // The index is taken before the push, when the size equals the new entry's place. An index
        // also survives the vector's growth, which a pointer to the entry would not.
        m_MaterialAt = long(entries->size());
        m_MeshAt = -1;
        entries->push_back(std::move(e));
        return true;
    }
    if (kind == "layer" || kind == "program" || kind == "texanim" || kind == "spriterecord") {
        // All four kinds change m_Material and then fall through to the rebuild of the entry's
        // record at the end of this branch.
        if (m_MaterialAt < 0) return fail(kind + " without a material");
        Material& m = m_Material;
        if (kind == "layer") {
            Layer l;
            if (!(words >> l.type) || l.type > 7) return fail("expected TYPE 0-7");
            std::string missing;
            if (!options([&](const std::string& k, const std::string& v) {
                    if (k == "image" || k == "frames") {
                        for (const std::string& n : Split(v, ',')) {
                            // Images are numbered across types 1 and 52 together. An unknown name
                            // stores a useless ordinal for the moment, but `missing` makes the
                            // line fail before the layer joins the material.
                            const long o = Ordinal(*entries, n, {1, 52});
                            if (o < 0) missing = n;
                            l.images.push_back(uint32_t(o));
                        }
                    } else if (k == "blend") l.blend = std::stoi(v);
                    else if (k == "alpha") l.alpha = uint32_t(std::stoul(v));
                    else if (k == "u") l.u = uint32_t(std::stoul(v));
                    else if (k == "v") l.v = uint32_t(std::stoul(v));
                    else if (k == "param") l.param = std::stof(v);
                    else if (k == "paint" || k == "colour") {
                        const std::vector<std::string> p = Split(v, ',');
                        if (p.size() != (k == "paint" ? 4u : 3u)) return false;
                        for (size_t i = 0; i < p.size(); ++i) {
                            if (k == "paint") l.paint[i] = uint8_t(std::stoul(p[i]));
                            else l.colour[i] = std::stof(p[i]);
                        }
                    } else return false;
                    return true;
                })) {
                return false;
            }
            if (!missing.empty()) return fail("no image \"" + missing + "\" before this layer");
            m.layers.push_back(l);
        } else if (kind == "program") {
            std::string w;
            while (words >> w) {
                // A float operand becomes two words, low half first: f:1.0 has the bits 0x3F800000
                // and gives 0x0000, then 0x3F80. Further program lines append to the words already
                // there.
                if (w.rfind("f:", 0) == 0) {
                    const float f = std::stof(w.substr(2));
                    uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    m.program.push_back(int16_t(bits & 0xFFFF));
                    m.program.push_back(int16_t(bits >> 16));
                } else {
                    m.program.push_back(int16_t(std::stol(w, nullptr, 0)));
                }
            }
        } else if (kind == "texanim") {
            int32_t length = 0;
            if (!(words >> length)) return fail("expected LENGTH and seven tracks");
            // Counts and keys are gathered apart because all seven counts stand before the first
            // key in the block.
            std::vector<uint8_t> keys, counts;
            for (int t = 0; t < 7; ++t) {
                std::string track;
                if (!(words >> track)) return fail("expected seven tracks");
                const std::vector<std::string> list = Split(track, ';');
                Put32(counts, uint32_t(list.size()));
                for (const std::string& k : list) {
                    const size_t at = k.find('@');
                    PutF(keys, std::stof(k.substr(0, at)));
                    // A key without '@' gets time 0, so "1@0;2@100" counts as two keys and "1" as
                    // one.
                    Put32(keys, at == std::string::npos ? 0 : uint32_t(std::stol(k.substr(at + 1))));
                }
            }
            // The block is 28 zero bytes, 28 bytes of counts, the length, then 8 bytes per key:
            // seven tracks of one key make 116 bytes. A second texanim line replaces the first.
            m.texanim.assign(28, 0);
            m.texanim.insert(m.texanim.end(), counts.begin(), counts.end());
            Put32(m.texanim, uint32_t(length));
            m.texanim.insert(m.texanim.end(), keys.begin(), keys.end());
        } else {
            m.spriteRecord.clear();
            for (int i = 0; i < 11; ++i) {
                float f = 0;
                if (!(words >> f)) return fail("expected eleven values and TWOSIDED");
                PutF(m.spriteRecord, f);
            }
            uint32_t twoSided = 0;
            words >> twoSided;
            Put32(m.spriteRecord, twoSided ? 1 : 0);
        }
        (*entries)[size_t(m_MaterialAt)].record = MaterialRecord();
        return true;
    }
    if (kind == "mesh") {
        if (!(words >> name)) return fail("expected NAME");
        m_Mesh = Mesh{};
        Mesh& m = m_Mesh;
        if (!options([&](const std::string& k, const std::string& v) {
                const long n = std::stol(v, nullptr, 0);
                if (k == "flags") m.flags = uint32_t(n);
                else if (k == "lights") m.lights = uint32_t(n);
                else if (k == "companion") m.companion = uint32_t(n);
                else if (k == "lightcount") m.lightCount = uint32_t(n);
                else if (k == "first") m.first = int32_t(n);
                else if (k == "late") m.late = int32_t(n);
                else return false;
                return true;
            })) {
            return false;
        }
        Entry e;
        e.type = 9;
        e.name = name;
        e.record = MeshRecord();
        // Opening a mesh closes the material, so at most one of the two indices is set after this
        // line.
        m_MeshAt = long(entries->size());
        m_MaterialAt = -1;
        entries->push_back(std::move(e));
        return true;
    }
    if (kind == "group" || kind == "list" || kind == "strip" || kind == "bones") {
        if (m_MeshAt < 0) return fail(kind + " without a mesh");
        Mesh& m = m_Mesh;
        if (kind == "group") {
            std::string material, index, vertex;
            uint32_t first = 0, count = 0;
            if (!(words >> material >> index >> vertex >> first >> count)) {
                return fail("expected MATERIAL INDEX VERTEX FIRST COUNT");
            }
            // Each reference is counted within its own type, so a material, an index buffer and a
            // vertex buffer may all have ordinal 0.
            const long refs[3] = {Ordinal(*entries, material, {2}), Ordinal(*entries, index, {15}),
                                  Ordinal(*entries, vertex, {16})};
            for (long r : refs) {
                if (r < 0) return fail("the group's material and buffers must be earlier lines");
            }
            Group g;
            // The last word counts the primitive records and starts at 0; it goes up with each
            // list, strip or bones line.
            const uint32_t words8[8] = {uint32_t(refs[0]), uint32_t(refs[1]), uint32_t(refs[2]), first, count, 0, 0, 0};
            std::memcpy(g.words, words8, sizeof words8);
            m.groups.push_back(g);
        } else {
            if (m.groups.empty()) return fail(kind + " without a group");
            Group& g = m.groups.back();
            if (kind == "bones") {
                std::vector<uint32_t> bones;
                uint32_t b = 0;
                while (words >> b) bones.push_back(b);
                // Bones records vary in length: the tag 1, the count, then the bones. List and
                // strip records are always five words, with tag 0 or 2.
                Put32(g.records, 1);
                Put32(g.records, uint32_t(bones.size()));
                for (uint32_t x : bones) Put32(g.records, x);
            } else {
                uint32_t start = 0, count = 0, low = 0, vertices = 0;
                if (!(words >> start >> count >> low >> vertices)) return fail("expected START COUNT LOW VERTICES");
                for (uint32_t w : {kind == "list" ? 0u : 2u, start, count, low, vertices}) Put32(g.records, w);
            }
            ++g.words[7];
        }
        (*entries)[size_t(m_MeshAt)].record = MeshRecord();
        return true;
    }
    *handled = false;
    // A kind not known here also ends the open material or mesh, so detail lines have to follow
    // their material or mesh without such a line between.
    m_MaterialAt = m_MeshAt = -1;
    return true;
}

} // namespace arcwriter
