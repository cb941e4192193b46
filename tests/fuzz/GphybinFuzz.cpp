// libFuzzer target for the global physics file: the input is a "gphybin" file. A file
// the decoder takes is read as the land reads it (every path, junction, action point
// and region, and the point-in-region test at each region's corners); nothing may be
// read past the input.

#include "world/land/GlobalPhysics.h"
#include "world/movers/UserData.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that a read past it is caught.
    std::vector<uint8_t> copy(data, data + size);
    GphybinLayout layout;
    const char* reason = nullptr;
    if (!DecodeGphybin(copy.data(), copy.size(), &layout, &reason)) {
        if (reason == nullptr) abort(); // a refusal always says why
        return 0;
    }
    for (uint32_t at : layout.pathOffsets) {
        LandPath path;
        path.ReadRecord(copy.data() + at);
    }
    for (size_t i = 0; i < layout.actionPointOffsets.size(); ++i) {
        const uint32_t at = layout.actionPointOffsets[i];
        const int32_t left = static_cast<int32_t>(copy.size() - at);
        if (i < layout.junctionCount) {
            ActionPoint junction;
            if (!junction.ReadJunction(copy.data() + at, left)) abort(); // checked whole already
        } else {
            alignas(16) uint8_t slot[sizeof(UserData)];
            UserData* made = UserData::CreatePlain(le::I16(copy.data() + at + 80), copy.data() + at, left, slot,
                                                   static_cast<int32_t>(sizeof(slot)));
            UserData::DestroyPlain(made, made != nullptr);
        }
    }
    for (const LandRegion& region : layout.regions) {
        for (uint32_t v = 0; v < region.vertexCount; ++v) Land::PointInPolygon(region, region.vertices[v]);
    }
    return 0;
}
