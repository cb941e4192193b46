#pragma once
// Writing the archive manifest's mesh lines: index and vertex buffers of the generated
// geometry, and a mesh of groups over them.

#include "MeshBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace landscape {

// Vertices of the 32-byte layout: position, colour, two sets of texture coordinates.
struct Vertex2 {
    float x, y, z;
    uint32_t colour;
    float u0, v0, u1, v1;
};

struct GroupText {
    std::string material, indexName, vertexName;
    size_t vertices = 0, indices = 0;
};

void AppendIndexLine(std::string* out, const std::string& name, const std::vector<uint16_t>& indices);
void AppendVertexLine(std::string* out, const std::string& name, const std::vector<Vertex>& vertices);
void AppendVertexLine(std::string* out, const std::string& name, const std::vector<Vertex2>& vertices);
// A mesh of the groups (each one triangle list over its whole buffers); `flags` bit 0: it
// takes the projectors (the vehicles' shadows).
void AppendMeshLines(std::string* out, const std::string& name, uint32_t flags, const std::vector<GroupText>& groups);

} // namespace landscape
