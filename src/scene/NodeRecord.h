#pragma once
// The node record of every scene node: flags, the world and the local matrix, the node's
// own box, and the links to the attached node, the parent and the child list.
//
// In an archive the record is 176 bytes (little-endian, 32-bit fields):
//   +0 copies (0 in a file)   +4 flags   +8 world matrix (16 f32)   +72 local matrix
//   +136 box minimum (3 f32)  +148 box maximum
//   +160 attached node   +164 parent   +168 child count   +172 first child
// where attached node, parent and first child are ordinals of the archive's scene
// entries (-1 none). The loader decodes the bytes into this native record (pointer
// fields null) and links the nodes afterwards.

#include <cstdint>

class T_INSTANCE;

// Flag bits of the record.
constexpr uint32_t NODE_ENABLED = 1u << 0; // attached and active under its parent
constexpr uint32_t NODE_IN_USE = 1u << 1; // a master its archive has handed out
constexpr uint32_t NODE_DRAW_CHILDREN = 1u << 2; // draws, animation maxima and projection visit the children
constexpr uint32_t NODE_LOD_FORCED = 1u << 3;
constexpr uint32_t NODE_USES_PARENT_MATRIX = 1u << 4; // drawn with the parent's world matrix
constexpr uint32_t NODE_NEVER_CULLED = 1u << 7;
constexpr uint32_t NODE_MIRRORED = 1u << 8;
constexpr uint32_t NODE_BILLBOARD = 1u << 9;
constexpr uint32_t NODE_UPRIGHT_BILLBOARD = 1u << 10;
constexpr uint32_t NODE_KEYFRAMED = 1u << 28;
constexpr uint32_t NODE_ANIMATED = 1u << 29; // its animation advances
constexpr uint32_t NODE_DRIVEN_BY_PARENT = 1u << 30; // its parent sets its time
constexpr uint32_t NODE_NOT_TAKING_PART = 1u << 31; // left out of the animation maxima and SetAnimTimeTree

constexpr uint32_t NODE_RECORD_SIZE = 176;

struct NodeRecord {
    virtual ~NodeRecord() = default;

    T_INSTANCE* copies = nullptr; // master: the newest copy; copy: the next older one
    uint32_t flags = 0;
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float boxMin[3] = {};
    float boxMax[3] = {};
    T_INSTANCE* attached = nullptr;
    T_INSTANCE* parent = nullptr;
    int32_t childCount = 0;
    T_INSTANCE* firstChild = nullptr;
};

// The stored references of a record in an archive (ordinals, -1 none).
struct NodeRecordRefs {
    int32_t attached;
    int32_t parent;
    int32_t childCount;
    int32_t firstChild;
};

// Reads the flags, matrices and box of the 176 bytes at `bytes`; the links stay null.
void DecodeNodeRecord(const uint8_t* bytes, NodeRecord* record);
NodeRecordRefs ReadNodeRecordRefs(const uint8_t* bytes);
