// libFuzzer target for a land block's physics file and its collision mesh: the input is
// a "phybin" file. A file the decoder takes has its mesh attached and walked (segments
// through its box, the triangles of its box for the physics kit, a move) as the land
// uses it; the input is also attached as a mesh block of its own. Nothing may be read
// past the input, and no walk may run away.

#include "world/land/LandMesh.h"
#include "world/land/Phybin.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Exercise(LandMesh& mesh) {
    Vec3 lo, hi, hit;
    mesh.GetBounds(&lo, &hi);
    const Vec3 mid = (lo + hi) * 0.5f;
    mesh.TestSegment(Vec3{mid.x, hi.y + 1.0f, mid.z}, Vec3{mid.x, lo.y - 1.0f, mid.z}, &hit);
    mesh.TestSegment(lo, hi, &hit);
    std::vector<McdUserTriangle> buffer(128);
    const int32_t count = mesh.CollectTriangles(buffer.data(), 0, 128, lo, hi, 0);
    if (count < 0 || count > 128) abort();
    for (int32_t p = 0; p < mesh.GetPolygonCount() && p < 64; ++p) {
        mesh.TestPolygon(p, Vec3{mid.x, hi.y + 1.0f, mid.z}, Vec3{mid.x, lo.y - 1.0f, mid.z}, &hit);
        float depth = 0.0f;
        mesh.TestPolygonDepth(p, Vec3{mid.x, hi.y + 1.0f, mid.z}, Vec3{mid.x, lo.y - 1.0f, mid.z}, &hit, &depth);
    }
    mesh.Translate(Vec3{64.0f, 0.0f, -128.0f});
    mesh.TestSegment(lo, hi, &hit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that a read past it is caught.
    std::vector<uint8_t> copy(data, data + size);
    const char* reason = nullptr;
    LandMesh whole;
    if (whole.Attach(copy.data(), copy.size(), &reason)) {
        Exercise(whole);
    } else if (reason == nullptr) {
        abort(); // a refusal always says why
    }
    PhybinLayout layout;
    if (!DecodePhybin(copy.data(), copy.size(), &layout, &reason)) {
        if (reason == nullptr) abort();
        return 0;
    }
    for (int32_t entry : layout.grid) {
        if (entry >= static_cast<int32_t>(layout.cells.size())) abort();
    }
    if (layout.meshAt != 0) {
        LandMesh mesh;
        if (mesh.Attach(copy.data() + layout.meshAt, layout.meshSize, &reason)) Exercise(mesh);
    }
    return 0;
}
