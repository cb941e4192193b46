#pragma once
// Scene node lines of the archive manifest and their layout in the archive.
//
//   node  NAME PARENT [OPTIONS]   plain node (type 28)
//   light NAME PARENT [OPTIONS]   point light (type 54)
//   sound NAME PARENT [OPTIONS]   sound node (type 53)
//   keynode NAME PARENT [OPTIONS] key-framed node (type 34)
//   camera NAME PARENT [OPTIONS]  key-framed camera (type 37)
//   meshinst NAME PARENT [OPTIONS] mesh instance (type 29): mesh=ORDINAL (among the
//                                 mesh entries, -1 none) or mesh=NAME (the mesh entry
//                                 of that name), its box's corners from box=
//   lodinst NAME PARENT [OPTIONS] LOD instance (type 30): lods=L0,L1,L2,L3 (mesh
//                                 ordinals or names of variant 0 of each level, -1 none)
//   keymesh NAME PARENT [OPTIONS] key-framed mesh instance (type 31): as meshinst, with
//                                 the key options of keynode
//   keylod NAME PARENT [OPTIONS]  key-framed LOD instance (type 32): as lodinst, with
//                                 the key options of keynode
//   skin NAME PARENT [OPTIONS]    skinned instance (type 33): as meshinst, and
//                                 bones=COUNT root=BONE (the skeleton's first bone line)
//   bone NAME PARENT [OPTIONS]    bone (type 39): palette=INDEX (-1: deforms nothing);
//                                 its inverse bind matrix is the inverse of its matrix
//                                 in the skeleton's frame (the locals down its bone
//                                 ancestors); rate 30 and an empty quantised block
//                                 follow (animations bind tracks to bones by name)
//   cellmesh NAME PARENT [OPTIONS] cell mesh (type 40): as meshinst, and words=N, then
//                                 cells=X,Z,W0..WN-1;... (camera cells and the visibility
//                                 row of each; written sorted by x, then z)
//   emitter NAME PARENT [OPTIONS] particle emitter (type 56): system=ORDINAL (among the
//                                 particle-system entries), interval=S intervalspread=S
//                                 speed=V speedspread=V spread=D emitflags=N
//                                 times=START,STOP vector=X,Y,Z
//
// PARENT is the name of another node line of the same run of node lines, or "-" for a
// root. Options, as KEY=VALUE with comma-separated numbers:
//   pos=X,Y,Z  rot=AX,AY,AZ (degrees, about x, then y, then z)  scale=S or SX,SY,SZ
//   box=MINX,MINY,MINZ,MAXX,MAXY,MAXZ  flags=N  attach=NAME (a root node line: it
//   follows this node)
//   light: colour=R,G,B (0..1)  falloff=MODE  range=R  lightflags=N  value=N
//   sound: volume=PERCENT  pitch=F  radius=INNER,OUTER  interval=MIN,MAX  soundflags=N
//   keynode, camera: anim=LENGTH,RATE  kpos=T,X,Y,Z;...  krot=T,X,Y,Z,W;... (linear
//   keys of the node's local matrix; without anim the block has length 0)
//
// Each run of consecutive node lines is written breadth first: its roots in manifest
// order, then the children of each node as one contiguous run of scene entries, the
// node's first-child ordinal pointing at it. Parents, attached nodes and first children
// become ordinals of the archive's scene entries; world matrices are the products of
// the local matrices down each tree.

#include "ArchiveWriter.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace arcwriter {

struct NodeDesc {
    uint8_t type = 28;
    std::string name;
    std::string parent; // empty: a root
    std::string attach; // empty: none
    float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float box[6] = {0, 0, 0, 0, 0, 0};
    uint32_t flags = 0;
    // The bytes of the record after its 176-byte node part.
    std::vector<uint8_t> tail;
    std::string boneRoot; // skin: the bone line its root ordinal names
    std::string meshName; // mesh=NAME: the mesh entry whose ordinal Place writes
};

// Option values shared by the line readers: comma-separated finite numbers; a whole
// number (decimal or 0x hexadecimal, no sign) up to `max`; a local matrix (scale, then
// turns about x, y and z in degrees, then the translation).
bool Numbers(const std::string& text, std::vector<float>* out);
bool Whole(const std::string& text, uint32_t max, uint32_t* out);
void Compose(const float pos[3], const float rot[3], const float scale[3], float* out);

// The 176-byte node part of a record.
std::vector<uint8_t> NodeRecordBytes(const NodeDesc& desc, const float* world, int32_t attached, int32_t parent,
                                     int32_t childCount, int32_t firstChild);

class SceneNodeLines : public DeferredLines {
public:
    static bool IsKind(const std::string& kind);
    bool Parse(const std::string& kind, std::istringstream& words, size_t index, Entry* entry,
               std::string* error) override;
    // Orders each run of node lines and writes every node's record.
    bool Place(std::vector<Entry>* entries, std::string* error) override;

private:
    struct Line {
        NodeDesc desc;
        size_t index;
        // Meshes given by name (mesh=NAME, lods=A,B,C,D): resolved to ordinals by Place.
        std::string meshNames[4];
    };
    std::vector<Line> m_Lines;
};

} // namespace arcwriter
