// libFuzzer target for the global physics file: the input is a "gphybin" file. A file
// the decoder takes is read as the land reads it (its paths and junctions made by the
// decoder, every other action point through the plain factory, and the point-in-region
// test at each region's corners); nothing may be read past the input.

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
    // The objects agree with the checks the decoder made.
    const int32_t junctions = static_cast<int32_t>(layout.junctions.size());
    const int32_t paths = static_cast<int32_t>(layout.paths.size());
    for (const LandPath& path : layout.paths) {
        if (path.m_StartPoint < -1 || path.m_StartPoint >= junctions) abort();
        if (path.m_EndPoint < -1 || path.m_EndPoint >= junctions) abort();
    }
    for (const ActionPoint& junction : layout.junctions) {
        if (junction.m_JoinedCount < 0 || junction.m_JoinedCount > ActionPoint::MAX_JOINED) abort();
        for (int k = 0; k < junction.m_JoinedCount; ++k) {
            if (junction.m_JoinedPaths[k] < 0 || junction.m_JoinedPaths[k] >= paths) abort();
        }
    }
    for (const uint32_t at : layout.pointOffsets) {
        const int16_t type = le::I16(copy.data() + at + 80);
        alignas(16) uint8_t slot[sizeof(UserData)];
        UserData* made = UserData::CreatePlain(type, copy.data() + at, static_cast<int32_t>(copy.size() - at), slot,
                                               static_cast<int32_t>(sizeof(slot)));
        if (made == nullptr && type != UserData::TYPE_NONE) abort(); // checked whole already
        // A kind larger than the slot (a point sound) is made apart from it.
        UserData::DestroyPlain(made, reinterpret_cast<uint8_t*>(made) == slot);
    }
    for (const LandRegion& region : layout.regions) {
        for (uint32_t v = 0; v < region.vertexCount; ++v) Land::PointInPolygon(region, region.vertices[v]);
    }
    return 0;
}
