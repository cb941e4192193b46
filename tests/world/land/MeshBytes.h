#pragma once
// Collision-mesh blocks laid out by hand for the land-mesh tests: records, polygons,
// tree nodes and the leaf list in the order and widths of the file format.

#include <cstdint>
#include <cstring>
#include <vector>

struct MeshBytes {
    struct Polygon {
        uint16_t refs[4];
        uint16_t plane;
        uint8_t material;
        float d;
    };
    std::vector<float> records; // x, y, z, w each
    std::vector<Polygon> polygons;
    std::vector<std::pair<uint32_t, uint32_t>> nodes; // control, value bits
    std::vector<uint16_t> leaves;
    float box[6] = {-100, -100, -100, 100, 100, 100};

    uint16_t Record(float x, float y, float z, float w) {
        records.insert(records.end(), {x, y, z, w});
        return static_cast<uint16_t>(records.size() / 4 - 1);
    }
    // A vertex reference: the record and the outer-edge bit of the edge from it.
    static uint16_t Ref(uint16_t record, bool outer = false) { return static_cast<uint16_t>(record * 2 + (outer ? 1 : 0)); }
    static uint32_t Bits(float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        return v;
    }
    void Leaf(uint16_t first, uint16_t end) { nodes.push_back({0u, static_cast<uint32_t>(first | (end << 16))}); }
    // An inner node splitting on axis 0 (x), 1 (y) or 2 (z).
    void Split(int axis, uint16_t lower, uint16_t upper, float at) {
        nodes.push_back({(static_cast<uint32_t>(axis + 1) << 30) | (static_cast<uint32_t>(upper) << 16) | lower, Bits(at)});
    }

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> b(48, 0);
        auto u16 = [&](size_t at, uint16_t v) {
            b[at] = static_cast<uint8_t>(v);
            b[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto set32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        };
        u16(6, static_cast<uint16_t>(records.size() / 4));
        u16(8, static_cast<uint16_t>(polygons.size()));
        u16(10, static_cast<uint16_t>(nodes.size()));
        for (int j = 0; j < 3; ++j) {
            set32(16 + 4 * static_cast<size_t>(j), Bits(box[j]));
            set32(32 + 4 * static_cast<size_t>(j), Bits(box[3 + j]));
        }
        for (float f : records) put32(Bits(f));
        for (const Polygon& p : polygons) {
            put32(p.refs[0] | (static_cast<uint32_t>(p.refs[1]) << 16));
            put32(p.refs[2] | (static_cast<uint32_t>(p.refs[3]) << 16));
            put32(p.plane | (static_cast<uint32_t>(p.material) << 16));
            put32(Bits(p.d));
        }
        for (const auto& n : nodes) {
            put32(n.first);
            put32(n.second);
        }
        for (uint16_t l : leaves) {
            b.push_back(static_cast<uint8_t>(l));
            b.push_back(static_cast<uint8_t>(l >> 8));
        }
        return b;
    }
};
