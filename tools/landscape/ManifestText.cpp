/*
 * Formats generated geometry as manifest text appended to the caller's string. A buffer becomes
 * one line, each value led by a space; a mesh line then refers to the buffers by the names they
 * were written under.
 */
#include "ManifestText.h"

#include <cstdio>

namespace landscape {

namespace {

// Six significant digits are kept: 1234.5678 is written as 1234.57.
void AppendNumber(std::string* out, float v) {
    char word[32];
    snprintf(word, sizeof word, " %.6g", static_cast<double>(v));
    *out += word;
}

// Zero-padded to eight hex digits, so 0xFF8040 becomes 0x00FF8040.
void AppendColour(std::string* out, uint32_t c) {
    char word[16];
    snprintf(word, sizeof word, " 0x%08X", c);
    *out += word;
}

} // namespace

void AppendIndexLine(std::string* out, const std::string& name, const std::vector<uint16_t>& indices) {
    *out += "index " + name;
    char word[16];
    for (uint16_t i : indices) {
        snprintf(word, sizeof word, " %u", static_cast<unsigned>(i));
        *out += word;
    }
    *out += "\n";
}

// The 24 is the vertex size in bytes, six 4-byte values; the order written must match the struct.
void AppendVertexLine(std::string* out, const std::string& name, const std::vector<Vertex>& vertices) {
    *out += "vertex " + name + " 24";
    for (const Vertex& v : vertices) {
        AppendNumber(out, v.x);
        AppendNumber(out, v.y);
        AppendNumber(out, v.z);
        AppendColour(out, v.colour);
        AppendNumber(out, v.u);
        AppendNumber(out, v.v);
    }
    *out += "\n";
}

// Two more floats make 32 bytes.
void AppendVertexLine(std::string* out, const std::string& name, const std::vector<Vertex2>& vertices) {
    *out += "vertex " + name + " 32";
    for (const Vertex2& v : vertices) {
        AppendNumber(out, v.x);
        AppendNumber(out, v.y);
        AppendNumber(out, v.z);
        AppendColour(out, v.colour);
        AppendNumber(out, v.u0);
        AppendNumber(out, v.v0);
        AppendNumber(out, v.u1);
        AppendNumber(out, v.v1);
    }
    *out += "\n";
}

void AppendMeshLines(std::string* out, const std::string& name, uint32_t flags, const std::vector<GroupText>& groups) {
    *out += "mesh " + name + " flags=" + std::to_string(flags) + "\n";
    // A group of 6 indices over 4 vertices gives "list 0 6 0 4": both ranges start at 0 and cover
    // the whole buffers.
    for (const GroupText& g : groups) {
        *out += "group " + g.material + " " + g.indexName + " " + g.vertexName + " 0 " + std::to_string(g.vertices) + "\n";
        *out += "list 0 " + std::to_string(g.indices) + " 0 " + std::to_string(g.vertices) + "\n";
    }
}

} // namespace landscape
