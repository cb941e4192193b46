#pragma once
// Reading the in-game HUD off a presented frame: what the HUD says of itself at that
// moment (the speedometer's place and pivot, the map's set-up, its centre and tint) beside
// the truck's speed, and the pixel tests on the needle and the player's arrow.

#include "gameplay/hud/GSHud.h"
#include "tests/platform/d3d9/ImageCheck.h"
#include "world/movers/Mover.h"

#include <cmath>
#include <cstdint>

struct HudFrame {
    TestImage image;
    float mph = 0.0f; // the truck's speed when the frame was read
    float dialX = -1.0f, dialY = -1.0f, pivotX = 0.0f, pivotY = 0.0f;
    bool visible = false, speedoShown = false, mapShown = false, mapSetUp = false, centredOnTruck = false;
    uint32_t maskColour = 0;
    int32_t icons = 0;
};

inline HudFrame ReadHud(const TestImage& image, const Mover* truck) {
    HudFrame f;
    f.image = image;
    f.mph = truck ? truck->m_Speed * 2.23704f : 0.0f;
    HudSpeedo& speedo = g_Hud.GetSpeedo();
    f.dialX = speedo.GetX();
    f.dialY = speedo.GetY();
    speedo.Pivot(&f.pivotX, &f.pivotY);
    f.visible = GSHud::IsShowing();
    f.speedoShown = g_Hud.IsSpeedoShown();
    f.mapShown = g_Hud.IsMapShown();
    HudMapPanel& map = g_Hud.GetMap();
    f.mapSetUp = map.IsSetUp();
    f.centredOnTruck = truck != nullptr && map.GetCentreRecord().GetObject() == truck;
    f.maskColour = map.GetMaskColour();
    f.icons = map.GetCount();
    return f;
}

// A pixel of the 640 x 480 screen in a frame of any size.
inline uint32_t HudPixel(const TestImage& image, float x, float y) {
    return image.at(int(x * float(image.width) / 640.0f), int(y * float(image.height) / 480.0f));
}
inline bool IsNeedleRed(uint32_t c) {
    return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) < 120 && (c & 0xFF) < 100;
}
inline bool IsPlayerArrow(uint32_t c) {
    return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) < 90;
}

// How many of the points 20, 25 and 30 pixels out from the pivot, in the direction
// `degrees` clockwise from straight up, are the needle's red.
inline int NeedlePoints(const HudFrame& f, float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    int n = 0;
    for (const float r : {20.0f, 25.0f, 30.0f}) {
        n += IsNeedleRed(HudPixel(f.image, f.pivotX + r * std::sin(a), f.pivotY - r * std::cos(a))) ? 1 : 0;
    }
    return n;
}
