#pragma once
// The landscape generator as the archive writer uses it: a manifest line
//   landscape PART LEVEL SCENERY ARG...
// becomes the manifest lines of that part of a land block's graphics (or of a sky), drawn
// from the level's description LEVEL (tools/levelwriter) and its scenery source SCENERY
// (Scenery.h), paths from the manifest's folder:
//   landscape ground  LEVEL SCENERY BLOCK MESH    the block's drawn ground as mesh MESH, with
//                                                 its pictures and materials (Terrain.h)
//   landscape scenery LEVEL SCENERY BLOCK         the pictures, material and meshes of what
//                                                 stands on the block (SceneryLines.h)
//   landscape nodes   LEVEL SCENERY BLOCK PARENT  their scene nodes, children of the node line
//                                                 PARENT: written inside that run of node lines
//   landscape bodies  LEVEL SCENERY BLOCK         the rigid bodies of its smashable objects
//   landscape sky     LEVEL SCENERY NAME          the sky model NAME (SkyLines.h)
// The pictures are drawn here: the lines name them in "painted NAME FORMAT LEVELS" lines,
// whose pixels come with them.

#include "Painter.h"

#include <map>
#include <sstream>
#include <string>

namespace landscape {

// Reads the rest of a "landscape" line; appends the lines it becomes to `lines` and the
// pictures they paint to `pictures`; false with the reason.
bool ExpandLine(std::istringstream& words, const std::string& folder, std::string* lines,
                std::map<std::string, Picture>* pictures, std::string* error);

} // namespace landscape
