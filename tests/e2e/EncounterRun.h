#pragma once
// What the road's encounter runs share: the counts that every encounter leaves at rest,
// the cargo a run loads onto the trailer, and the comparison of two frames read back with
// a character drawn and hidden.

#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "tests/platform/d3d9/ImageCheck.h"
#include "trading/world/CargoHold.h"
#include "trading/world/GameWorld.h"
#include "trading/world/WorldRecords.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// The counts that every encounter leaves at rest.
struct RestCounts {
    int32_t cameraBlock = -1, pauseBlock = -1, fades = -1, loadScreens = -1;
    void Read() {
        cameraBlock = g_BlockCameraChange;
        pauseBlock = g_BlockPause;
        fades = GSTopState::Instance()->GetFadeRequests();
        loadScreens = GSTopState::Instance()->GetLoadScreenRequests();
    }
};

// The dearest resource the hold takes, or null.
inline ResourceDef* TrailerCargo(CargoHold& hold) {
    ResourceDef* best = nullptr;
    for (int32_t i = 0; i < g_GameWorld->GetResourceCount(); ++i) {
        ResourceDef* r = g_GameWorld->GetResource(i);
        if (r != nullptr && hold.Accepts(r) && (best == nullptr || r->m_AveragePrice > best->m_AveragePrice)) best = r;
    }
    return best;
}

// The pixels where two frames differ plainly, and how many of them are brown in the first
// (red over green over blue, as the demo figure's torso's vertex colours are) or dark grey
// (the gang rider's black leather, lit).
struct FrameDiff {
    int changed = 0, brown = 0, darkGrey = 0;
};
inline FrameDiff DiffFrames(const TestImage& with, const TestImage& without) {
    FrameDiff d;
    if (with.argb.size() != without.argb.size()) return d;
    for (size_t i = 0; i < with.argb.size(); ++i) {
        const uint32_t a = with.argb[i], b = without.argb[i];
        int most = 0;
        for (int shift : {16, 8, 0}) most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        if (most < 40) continue;
        ++d.changed;
        const int r = int((a >> 16) & 0xFF), g = int((a >> 8) & 0xFF), bl = int(a & 0xFF);
        if (r > g && g > bl && r - bl > 20) ++d.brown;
        if (std::max({r, g, bl}) < 128 && std::max({r, g, bl}) - std::min({r, g, bl}) < 24) ++d.darkGrey;
    }
    return d;
}
