#pragma once
// The landscape's tiled and shared pictures: the ground's detail, the roads' surfaces with
// their markings, and the scenery picture of every object's tiles and the towns' name boards.

#include "Painter.h"
#include "Scenery.h"

#include <string>

namespace landscape {

// The road surfaces: their pictures run along v (wrapping) and across u.
enum RoadStyle : int32_t {
    ROAD_TWO_LANE = 0, // two lanes with paved shoulders: 16 units across, edge lines at +-4,
                       // a dashed centre line; 32 units along
    ROAD_FOUR_LANE,    // four lanes, 16 units across: edge lines, dashed lane lines and a
                       // double centre line; 32 units along
    ROAD_PLAIN,        // unmarked asphalt, 16 by 16 units (junctions and paved ends)
    ROAD_STYLES
};

// Units of road a road picture covers across and along.
constexpr float kRoadAcross = 16.0f;
float RoadAlong(RoadStyle style);

Picture PaintRoad(RoadStyle style);
// The ground's detail: grey with its light in the alpha (mean 0.5), tiling, 256 square.
Picture PaintDetail();
// The scenery picture (kAtlasSize square): the tiles of Models.h and the name boards of the
// towns (their names in the face at `font`); false with the reason when the face cannot
// be read.
bool PaintAtlas(const Scenery& scenery, const std::string& font, Picture* out, std::string* error);

} // namespace landscape
