#pragma once
// Rigid-body lines of the archive manifest: the bodies of the program's own rigid-body
// world (type 57) and their collision bodies (type 64). References are names of other
// lines of the same manifest; they become ordinals among the archive's entries of their
// kind (rigid bodies, collision bodies, scene objects) when the archive is placed.
//
//   body NAME [OPTIONS]        rigid body (type 57, 56 bytes):
//       flags=N (0x942)  mass=M (1)  drag=LINEAR,ANGULAR (0.059,0.075)
//       collision=NAME (its first collision body; by default the last box or hull
//       line that names this body as its owner)  instance=NAME (a scene node line;
//       the body is placed at it)  lifetime=S (0: for ever)  blink=S (10)
//       activate=UNITS (255)  user=NUMBER,A,B (the user word's u16 and two bytes)
//       inertia=X,Y,Z (by default a solid box of the mass over the first collision
//       body's size)  offset=X,Y,Z (the instance's place in body space)
//   box NAME OWNER [OPTIONS]   box collision body (type 64, shape 1); OWNER is a body
//       line or "-" (none):
//       size=X,Y,Z (full extents, 1,1,1)  group=N (0..7)  mask=N (255)  material=ID (0)
//       next=NAME (the next collision body of the owner's chain)  pos=X,Y,Z
//       rot=AX,AY,AZ (degrees about x, then y, then z: the placement on the owner)
//   hull NAME OWNER [OPTIONS]  convex hull collision body (type 64, shape 0): as box,
//       and vertices=X,Y,Z;...  faces=I,J,K[,...];... (each face's vertex numbers, at
//       least three, below 256); each face's plane (outward, through its first vertex)
//       and the hull's edges are derived; size defaults to the vertices' extents

#include "ArchiveWriter.h"

#include <sstream>
#include <string>
#include <vector>

namespace arcwriter {

class PhysicsLines : public DeferredLines {
public:
    // "body", "box" or "hull".
    static bool IsKind(const std::string& kind);
    bool Parse(const std::string& kind, std::istringstream& words, size_t index, Entry* entry,
               std::string* error) override;
    // Resolves the names and writes every record.
    bool Place(std::vector<Entry>* entries, std::string* error) override;

private:
    // A line as read: a body, or a box or hull on its owner.
    struct Line {
        size_t index = 0;
        bool body = false;
        std::string name;
        // Bodies.
        uint32_t flags = 0x942;
        float mass = 1.0f;
        float drag[2] = {0.059f, 0.075f};
        std::string collision;
        std::string instance;
        uint32_t lifetime = 0, blink = 10, activate = 255;
        uint32_t user[3] = {0, 0, 0};
        bool inertiaGiven = false;
        float inertia[3] = {1, 1, 1};
        float offset[3] = {0, 0, 0};
        // Collision bodies.
        std::string owner;
        bool hull = false;
        bool sizeGiven = false;
        float size[3] = {1, 1, 1};
        uint32_t group = 0, mask = 255, material = 0;
        std::string next;
        float pos[3] = {0, 0, 0}, rot[3] = {0, 0, 0};
        std::vector<float> vertices;          // x, y, z each
        std::vector<std::vector<int>> faces;  // vertex numbers
    };
    bool ParseBody(std::istringstream& words, Line* line, std::string* error);
    bool ParseShape(std::istringstream& words, Line* line, std::string* error);
    std::vector<Line> m_Lines;
};

} // namespace arcwriter
