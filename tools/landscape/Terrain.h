#pragma once
// The drawn ground of a land block: its grid (the squares of its collision mesh) and the
// skirt of ground it draws beyond the level's blocks, in groups: the terrain over a picture
// of the block's ground painted from its heights, slopes, roads, waters, pavings and the
// shadows of what stands on it (with a detail picture over it); the skirt over a coarser
// picture of its own; and the roads, each square in the surface of the road it lies on
// (two-lane or four-lane with their markings) or plain asphalt where roads meet or end.

#include "LevelWriter.h"
#include "Painter.h"
#include "Scenery.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace landscape {

// Manifest lines with the pictures they name (drawn here, not read from files).
struct Generated {
    std::string lines;
    struct Painted {
        std::string name;
        Picture picture;
        std::string format; // a picture line's format word
        uint32_t levels = 1;
    };
    std::vector<Painted> pictures;
};

// The block that draws the ground at (x, z): the block it lies in, or the block whose skirt
// holds it; -1 for none.
int32_t OwnerBlock(const levelwriter::Level& level, const Scenery& scenery, float x, float z);

// The lines of block `number`'s drawn ground as mesh `mesh`: its pictures, materials, index
// and vertex buffers and the mesh; false with the reason.
bool GroundLines(const levelwriter::Level& level, const Scenery& scenery, int16_t number, const std::string& mesh,
                 Generated* out, std::string* error);

} // namespace landscape
