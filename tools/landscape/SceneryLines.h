#pragma once
// The scenery of a land block as archive manifest lines: the scenery picture and its
// material; the still objects batched into one mesh a 64-unit cell at each level of detail
// (trees, rocks, buildings, the towns' boards, the transporter's towers, the railway's track,
// and the skirt's forests for the block that draws the skirt there); and each smashable
// object as a mesh instance of its own with a rigid body of the land's loose scenery.

#include "LevelWriter.h"
#include "Scenery.h"
#include "Terrain.h"

#include <string>

namespace landscape {

// The picture, material and meshes of the block's scenery (`font`: the name boards' face).
bool SceneryMeshLines(const levelwriter::Level& level, const Scenery& scenery, int16_t block, const std::string& font,
                      Generated* out, std::string* error);
// The node lines of the block's scenery, children of `parent` (a node line of the same run).
std::string SceneryNodeLines(const levelwriter::Level& level, const Scenery& scenery, int16_t block,
                             const std::string& parent);
// The rigid bodies of the block's smashable objects and their collision boxes.
std::string SceneryBodyLines(const levelwriter::Level& level, const Scenery& scenery, int16_t block);

} // namespace landscape
