#pragma once
// Reading a presented frame and finding the screens of the running state tree, for the
// loop tests that walk the game from screen to screen.

#include "frontend/GSInitState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/PlayVideoState.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// One 8-bit channel of a pixel (shift 16 red, 8 green, 0 blue).
inline int Channel(const TestImage& image, int x, int y, int shift) { return int((image.at(x, y) >> shift) & 0xFF); }
inline bool IsWhite(const TestImage& image, int x, int y) {
    return Channel(image, x, y, 16) > 240 && Channel(image, x, y, 8) > 240 && Channel(image, x, y, 0) > 240;
}
inline bool IsBlack(const TestImage& image, int x, int y) {
    return Channel(image, x, y, 16) < 8 && Channel(image, x, y, 8) < 8 && Channel(image, x, y, 0) < 8;
}
// Near an 8-bit colour, channel by channel.
inline bool IsNear(const TestImage& image, int x, int y, int r, int g, int b) {
    return std::abs(Channel(image, x, y, 16) - r) < 24 && std::abs(Channel(image, x, y, 8) - g) < 24 &&
           std::abs(Channel(image, x, y, 0) - b) < 24;
}

// The mean of a channel over a rectangle of the 640 x 480 screen.
inline double MeanChannel(const TestImage& image, int x0, int y0, int x1, int y1, int shift) {
    const double sx = double(image.width) / 640.0, sy = double(image.height) / 480.0;
    double sum = 0.0;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            sum += double((image.at(int(x * sx), int(y * sy)) >> shift) & 0xFF);
            ++n;
        }
    }
    return n ? sum / n : 0.0;
}

// Pixels of the focused label's yellow within the rectangle of the 640 x 480 screen.
inline int YellowPixels(const TestImage& image, const Rect& r) {
    const float sx = float(image.width) / 640.0f, sy = float(image.height) / 480.0f;
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            const uint32_t p = image.at(int(float(x) * sx), int(float(y) * sy));
            const int red = int(p >> 16 & 0xFF), green = int(p >> 8 & 0xFF), blue = int(p & 0xFF);
            n += (red > 150 && green > 130 && blue < 110) ? 1 : 0;
        }
    }
    return n;
}

// The boot states below the top state: the logos' video state while one runs.
inline PlayVideoState* RunningLogo() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* init = top ? top->GetSubState(0) : nullptr;
    if (init == nullptr || std::strcmp(init->GetName(), "GSInitState") != 0) return nullptr;
    States::BaseState* videos = init->GetSubState(GSInitState::VIDEO_SUBSTATE);
    return videos ? static_cast<PlayVideoState*>(videos->GetChild()) : nullptr;
}

// The title screen, once it has replaced the boot states.
inline bool TitleScreenUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0;
}

// The front end's deepest running state, walking the sub-state 0 chain and the children.
inline States::BaseState* DeepestScreen(GSTopState* top) {
    States::BaseState* s = top != nullptr ? top->GetSubState(0) : nullptr;
    while (s != nullptr && s->GetChild() != nullptr) s = s->GetChild();
    return s;
}

// The first screen of that class along the sub-state 0 chain and its children.
template <class T>
T* FindScreen(GSTopState* top) {
    for (States::BaseState* s = top != nullptr ? top->GetSubState(0) : nullptr; s != nullptr; s = s->GetChild()) {
        if (auto* found = dynamic_cast<T*>(s)) return found;
    }
    return nullptr;
}
