#pragma once
// Writer of ".arc" archives: a 128-byte header, the 16-byte entry table, the records
// (each starting on a 4-byte boundary) and, as the last entry, the name block.
//
// Manifest (text, one entry per line, "#" starts a comment; paths are relative to
// the manifest's folder; "-" stands for no name or no file):
//   file  NAME PATH            embedded file (type 0)
//   raw   NAME PATH            raw data (type 38)
//   movie NAME SOURCE          embedded file (type 0): a flash movie compiled from its
//                              text source (tools/fl1writer)
//   shape NAME SOURCE          embedded file (type 0): a mover's shape file built from
//                              its text source (tools/shapewriter)
//   credits NAME SOURCE        embedded file (type 0): a credits file built from its
//                              text source (tools/creditwriter)
//   level NAME SOURCE          embedded file (type 0): a level's global physics file
//                              built from its description (tools/levelwriter)
//   block NAME SOURCE BLOCK    embedded file (type 0): the physics file "phybin" of
//                              land block BLOCK of the level described in SOURCE
//   landscape PART LEVEL SCENERY ARG...
//                              a land block's generated ground, scenery, scene nodes or
//                              bodies, or a sky (tools/landscape, Landscape.h): replaced by
//                              the lines it becomes before the manifest is read
//   painted NAME FORMAT LEVELS an image (type 1) of a picture a landscape line drew, in
//                              FORMAT with LEVELS levels (as picture)
//   ground MESH SOURCE BLOCK MATERIAL
//                              that land block's ground as a drawn mesh MESH in the
//                              material line MATERIAL: replaced by its index, vertex,
//                              mesh, group and list lines before the manifest is read
//                              (line numbers in errors count the lines it became)
//   model NAME ... endmodel    a lit mesh made of cuboid, cylinder and panel lines:
//                              replaced by its index, vertex, mesh, group and list
//                              lines before the manifest is read, after the ground
//                              lines (see ModelLines.h)
//   include MANIFEST           the lines of another manifest (its paths from the same
//                              folder), as if written here; at most four deep
//   label NAME                 label (type 255)
//   animation NAME LENGTH RATE animation (type 41; "table" is the same line); its
//                              tracks are the curve, set, ftrack and qtrack lines
//                              that follow it
//   curve NAME A B C           float track (type 48) of A position, B rotation and C
//                              scale keys, arrays zero-filled
//   set   NAME A B             quantised track (type 49) of A position and B rotation
//                              keys, its nine arrays zero-filled
//   ftrack NAME LENGTH [pos=T,X,Y,Z;...] [rot=T,X,Y,Z,W;...] [scale=T,X,Y,Z;...]
//                              float track (type 48) of the given keys (scale axes
//                              the identity)
//   qtrack NAME LENGTH SX,SY,SZ [pos=T,X,Y,Z;...] [rot=T,X,Y,Z,W;...]
//                              quantised track (type 49): 16-bit values as stored
//                              (positions times the axis scales, rotations / 32767)
//   index NAME I0 I1 ...       index buffer (type 15) of the given 16-bit indices
//   vertex NAME STRIDE W0 W1 ...
//                              vertex buffer (type 16) of STRIDE-byte vertices made of
//                              32-bit words: "0x" hexadecimal words (colours) or floats
//   entry TYPE NAME PATH       any entry type with the record read from PATH
//   image NAME FILE.png        screen image (type 1): the PNG as an A8R8G8B8 picture of
//                              one level (tools/picturewriter)
//   font  NAME FILE.ttf PIXELS [FORMAT] [CODE=LABEL ...]
//                              font (type 12) of a TrueType file at PIXELS pixels per
//                              em (tools/fontbuilder), its pages A8R8G8B8 or in FORMAT
//                              (a stored format of the picture line, not paletted);
//                              each CODE=LABEL draws that code as a key cap with the
//                              UTF-8 LABEL in it
//   outline NAME INNER RADIUS  font (type 12): the outline face of the font line INNER
//                              before it, its glyphs stroked RADIUS pixels wide, with
//                              INNER's file, size, page format, advances, kerning and
//                              line height
//   particles NAME MATERIAL FLAGS LIFE WIDTH HEIGHT WGROWTH HGROWTH ROTATION R G B A [RR RG RB RA]
//                              particle system (type 55); MATERIAL is an ordinal
//                              among the materials (-1 none), FLAGS bit 0 motion-blur
//                              copies, bit 1 motion streak; colour and its per-second
//                              rates in 0-255 units
//   glows NAME ID BASE         glow list (type 25); its groups follow as
//   glowgroup MATERIAL WORD    lines (MATERIAL + BASE is a material ordinal; -1 none),
//   glowlight X Y Z DX DY DZ WIDTH HEIGHT 0xAARRGGBB
//                              each group's lights as the lines after it
//   node, light, sound ...     scene nodes (types 28, 54, 53; see SceneNodeLines.h)
//   body, box, hull            rigid bodies and their collision bodies (types 57, 64;
//                              see PhysicsLines.h)
//   picture, material, layer, program, texanim, spriterecord, mesh, group, list,
//   strip, bones                pictures in every stored format, materials and meshes
//                              (types 1, 2, 9; see MaterialLines.h)
//   dials, worldmap            the speedometer's layout file and world maps (types 0
//                              and 17; see HudLines.h)

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace arcwriter {

struct Entry {
    uint8_t type = 0;
    std::string name; // empty: no name
    std::vector<uint8_t> record;
    uint32_t identity = 0;
};

// Lines of one family whose records are written once every line of the manifest has
// been read (they name other lines).
class DeferredLines {
public:
    virtual ~DeferredLines() = default;
    // Reads the rest of a line; `entry` receives its type and name, and its record once
    // Place has run. `index` is the entry's place among the archive's entries.
    virtual bool Parse(const std::string& kind, std::istringstream& words, size_t index, Entry* entry,
                       std::string* error) = 0;
    virtual bool Place(std::vector<Entry>* entries, std::string* error) = 0;
};

// The archive's bytes. Header counts: type 53 at 58, 54 at 60, 56 at 62, 57 at 68,
// every other scene object at 10, so that the per-kind counts add up to the scene
// objects.
std::vector<uint8_t> Build(const std::vector<Entry>& entries);
// The scene-object entry types (counted by the ordinals of node references).
bool IsSceneType(int type);

std::vector<uint8_t> TableRecord(uint32_t word, float value, uint32_t itemCount);
std::vector<uint8_t> CurveRecord(int16_t a, int16_t b, int16_t c);
std::vector<uint8_t> SetRecord(int16_t a, int16_t b);
// The keys of an ftrack or qtrack line's options (after NAME and LENGTH, and SCALES
// for qtrack) into the record of a type-48 or type-49 entry.
bool TrackRecordFromLine(bool quantised, std::istringstream& words, std::vector<uint8_t>* record,
                         std::string* error);
// Type 15: u32 count, then the 16-bit indices.
std::vector<uint8_t> IndexRecord(const std::vector<uint16_t>& indices);
// Type 16: u32 count (vertex bytes / stride), u32 stride, u32 0, then the vertex bytes.
std::vector<uint8_t> VertexRecord(uint32_t stride, const std::vector<uint8_t>& vertices);

// Reads a manifest; false with a reason (and the line number) on a bad line or a
// file that cannot be read.
bool ParseManifest(const std::string& text, const std::string& folder, std::vector<Entry>* entries,
                   std::string* error);

} // namespace arcwriter
