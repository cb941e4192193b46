#pragma once
// The HUD's lines of the archive manifest:
//
//   dials NAME [pivotx=N] [pivoty=N] [needleu=F] [needlev=F] [base=F] [permph=F] [sweep=F]
//       the speedometer's layout file (type 0, 52 bytes): 24 bytes of 0, then i32 pivot x,
//       i32 pivot y, f32 needle pivot u, f32 needle pivot v, f32 base angle (degrees),
//       f32 degrees per mile per hour, f32 damage sweep (radians); fields not given are 0
//       (needleu and needlev 0.5)
//   worldmap NAME MINX MINZ XPIXELS ZPIXELS FILE.png [FORMAT]
//       a world map (type 17): twelve words (word 0 and words 7-11 zero; 1 minimum x,
//       3 minimum z, 5 and 6 pixels per world unit in x and z; words 2 and 4, which the
//       reader replaces, hold the maxima the picture reaches), then the picture record
//       in FORMAT (a picture line's formats; 21 by default)

#include "ArchiveWriter.h"

#include <sstream>
#include <string>
#include <vector>

namespace arcwriter {

struct DialsRecord {
    int32_t pivotX = 0, pivotY = 0;
    float needleU = 0.5f, needleV = 0.5f;
    float baseAngle = 0.0f, degreesPerMph = 0.0f, damageSweep = 0.0f;
};
// The 52 bytes of a layout file.
std::vector<uint8_t> DialsBytes(const DialsRecord& dials);
// The twelve words of a world map with its picture record after them.
std::vector<uint8_t> WorldMapRecord(float minX, float minZ, float xPixels, float zPixels, uint32_t width,
                                    uint32_t height, const std::vector<uint8_t>& picture);

class HudLines {
public:
    static bool IsKind(const std::string& kind);
    // Reads the rest of the line into the entry (its type, name and record).
    static bool Parse(const std::string& kind, std::istringstream& words, const std::string& folder, Entry* entry,
                      std::string* error);
};

} // namespace arcwriter
