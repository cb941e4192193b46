#pragma once
// Picture, material and mesh lines of the archive manifest.
//
//   painted NAME FORMAT [LEVELS]
//                  an image (type 1) of a picture drawn by a landscape line, in FORMAT
//   picture NAME FILE.png FORMAT [LEVELS [PALETTES]]
//                  an image (type 1) in FORMAT: 21, 22, 23, 25, 26, 41 (paletted, up
//                  to 16 palettes, the last the reference) or DXT1, DXT3, DXT5
//   material NAME [OPTIONS]    a material (type 2): base=N flags=N kind=N vs=ID ps=ID
//                              sprite=MODE (low three bits 1-6 built in, 7 own record)
//   layer TYPE [OPTIONS]       one element of the material above, TYPE 0-7:
//                              image=NAME or frames=NAME,NAME,... (images of earlier
//                              picture/image lines), blend=N alpha=N u=MODE v=MODE
//                              param=F paint=E0,E1,E2,SHADE colour=R,G,B
//   program W0 W1 ...          the material's animation program (16-bit words; a
//                              float operand as "f:VALUE" takes two)
//   texanim LENGTH T0 ... T6   its texture-transform block: per track one key
//                              "VALUE" or keys "VALUE@TIME;VALUE@TIME"
//   spriterecord F0 ... F10 TWOSIDED
//                              its own light-sprite record (sprite mode 7)
//   mesh NAME [OPTIONS]        a mesh (type 9): flags=N lights=RAW-ORDINAL
//                              companion=GLOW-ORDINAL lightcount=N first=N late=N
//   group MATERIAL INDEX VERTEX FIRST COUNT
//                              a group of the mesh above: the material, index buffer
//                              and vertex buffer lines of those names, its vertices
//   list START COUNT LOW VERTICES | strip START COUNT LOW VERTICES | bones B0 B1 ...
//                              the group's primitive records
//
// Header words 1-3 of meshes (base numbers) are written as 0.

#include "ArchiveWriter.h"
#include "Painter.h"

#include <map>

#include <sstream>
#include <string>
#include <vector>

namespace arcwriter {

class MaterialLines {
public:
    // The pictures "painted" lines name (drawn by the landscape lines), or none.
    void SetPainted(const std::map<std::string, landscape::Picture>* painted) { m_Painted = painted; }
    // True when the line's kind is one of the above (then *handled is set); the line
    // either adds an entry to `entries` or rewrites the last material or mesh record.
    bool Parse(const std::string& kind, std::istringstream& words, const std::string& folder,
               std::vector<Entry>* entries, bool* handled, std::string* error);

private:
    struct Layer {
        uint32_t type = 0;
        std::vector<uint32_t> images;  // one, or the frames
        int32_t blend = -1;
        uint32_t alpha = 255, u = 1, v = 1;
        float param = 0.0f;
        uint8_t paint[4] = {0, 0, 0, 255};
        float colour[3] = {1, 1, 1};
    };
    struct Material {
        uint32_t base = 0, vs = 0, ps = 0, sprite = 0;
        uint16_t flags = 0, kind = 0;
        std::vector<Layer> layers;
        std::vector<int16_t> program;
        std::vector<uint8_t> texanim;
        std::vector<uint8_t> spriteRecord;
    };
    struct Group {
        uint32_t words[8] = {};
        std::vector<uint8_t> records;
    };
    struct Mesh {
        uint32_t flags = 0, lights = 0xFFFFFFFFu, companion = 0xFFFFFFFFu, lightCount = 0;
        int32_t first = -1, late = -1;
        std::vector<Group> groups;
    };
    std::vector<uint8_t> MaterialRecord() const;
    std::vector<uint8_t> MeshRecord() const;

    const std::map<std::string, landscape::Picture>* m_Painted = nullptr;
    long m_MaterialAt = -1;
    long m_MeshAt = -1;
    Material m_Material;
    Mesh m_Mesh;
};

} // namespace arcwriter
