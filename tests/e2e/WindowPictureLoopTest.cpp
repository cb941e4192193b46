// What the window itself shows in a headless full-screen run: the main menu, read from
// the window after the present pass, is the whole picture scaled to the window (which
// has the display's size), with every button's label whole where the rendered frame
// puts it, and the window is not mostly black.

#include "GameLoop.h"
#include "ScreenRead.h"
#include "FrontEndRead.h"

#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "shell/InGame.h"
#include "states/menu/MenuButton.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace window_picture_loop_test {

namespace {

// The picture's place in the window: scaled to fit, keeping its shape, and centred.
struct Fit {
    double scale, offsetX, offsetY;
};
Fit FitInto(const TestImage& picture, const TestImage& window) {
    const double scale = std::min(double(window.width) / picture.width, double(window.height) / picture.height);
    return {scale, (window.width - picture.width * scale) / 2.0, (window.height - picture.height * scale) / 2.0};
}

// One channel of the picture sampled between its pixels (linear in x and y, edges held).
double Sample(const TestImage& image, double u, double v, int shift) {
    u = std::clamp(u, 0.0, double(image.width - 1));
    v = std::clamp(v, 0.0, double(image.height - 1));
    const int x0 = int(u), y0 = int(v);
    const int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
    const double fx = u - x0, fy = v - y0;
    const double top = Channel(image, x0, y0, shift) * (1 - fx) + Channel(image, x1, y0, shift) * fx;
    const double bottom = Channel(image, x0, y1, shift) * (1 - fx) + Channel(image, x1, y1, shift) * fx;
    return top * (1 - fy) + bottom * fy;
}

// The mean difference per channel (0-255) between the window and the picture scaled into
// it, over the letters (red above 120, as LetterPixels counts them) of a rectangle of the
// picture.
double MeanDifference(const TestImage& window, const TestImage& picture, const Fit& fit, double x0, double y0,
                      double x1, double y1) {
    const int ax = std::max(0, int(fit.offsetX + x0 * fit.scale)), ay = std::max(0, int(fit.offsetY + y0 * fit.scale));
    const int bx = std::min(window.width, int(fit.offsetX + x1 * fit.scale));
    const int by = std::min(window.height, int(fit.offsetY + y1 * fit.scale));
    double sum = 0.0;
    int n = 0;
    for (int y = ay; y < by; ++y) {
        for (int x = ax; x < bx; ++x) {
            const double u = (x + 0.5 - fit.offsetX) / fit.scale - 0.5, v = (y + 0.5 - fit.offsetY) / fit.scale - 0.5;
            if (Sample(picture, u, v, 16) <= 120.0) continue;
            for (int shift = 0; shift <= 16; shift += 8) sum += std::abs(Channel(window, x, y, shift) - Sample(picture, u, v, shift));
            n += 3;
        }
    }
    return n > 0 ? sum / n : 255.0;
}

// The label's letters in a button of the picture: pixels much brighter in red than the
// button's blue (grey letters, the focused label's yellow).
int LetterPixels(const TestImage& picture, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = int(y0); y < int(y1); ++y) {
        for (int x = int(x0); x < int(x1); ++x) n += Channel(picture, x, y, 16) > 120 ? 1 : 0;
    }
    return n;
}

struct WindowPictureLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(16'666'667ull); // one fixed step a frame
    }
    void TearDown() override {
        D3D9CaptureNextPresent(nullptr, nullptr, nullptr);
        GameLoopTest::TearDown();
    }
};

TEST_F(WindowPictureLoop, TheMainMenuFillsTheWindowWithEveryLabelWhole) {
    DrawPictures();
    enum Phase { WAIT, OPENING, SHOWN, CAPTURING };
    Phase phase = WAIT;
    uint32_t since = 0;
    GSMainMenuState* menu = nullptr;
    std::vector<Rect> buttons;
    std::vector<uint32_t> windowPixels;
    int capturedWidth = 0, capturedHeight = 0, windowWidth = 0, windowHeight = 0;
    Uint32 firstWindowId = 0, shownWindowId = 0;
    TestImage frame;
    auto next = [&](Phase p, uint32_t at) {
        phase = p;
        since = at;
    };
    auto windowId = [] {
        return SDL_GetWindowID(Win32GetSDLWindow(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle()));
    };
    onFrame = [&](uint32_t at) {
        if (at == 1) firstWindowId = windowId();
        GSTopState* top = ReadyTop();
        if (top == nullptr) return;
        switch (phase) {
        case WAIT:
            top->SpawnSubState(0, new GSFrontEndState(true, true), false, false);
            next(OPENING, at);
            break;
        case OPENING:
            menu = FrontEndMenu();
            if (menu != nullptr && menu->GetPhase() == States::BaseState::PhaseRunning &&
                menu->GetStrip().GetStep() >= MenuStrip::STEP_OPEN) {
                next(SHOWN, at);
            }
            if (at - since > 900) g_QuitFlag = 1; // astray: fails below
            break;
        case SHOWN:
            // Settled (the fade-in and the buttons' arrival are over): the next present is read
            // from the window.
            if (at - since == 45) {
                D3D9CaptureNextPresent(&windowPixels, &capturedWidth, &capturedHeight);
                next(CAPTURING, at);
            }
            break;
        case CAPTURING:
            // The frame the window showed is the last one presented.
            if (capturedWidth > 0) {
                frame = Presented();
                for (int i = 0; i < GSMainMenuState::BUTTON_COUNT; ++i) {
                    if (menu->GetButton(i) != nullptr) buttons.push_back(menu->GetButton(i)->GetClientRect());
                }
                SDL_GetWindowSize(Win32GetSDLWindow(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle()),
                                  &windowWidth, &windowHeight);
                shownWindowId = windowId();
            }
            if (capturedWidth > 0 || at - since > 10) g_QuitFlag = 1;
            break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_EQ(phase, CAPTURING) << "the main menu opened";
    ASSERT_GT(capturedWidth, 0) << "the window was read";
    ASSERT_GT(frame.width, 0);

    // Full screen: the window has the display's size, and the surface read is the window's.
    // The window is the one the run started with (the offscreen driver's window is made
    // again when its size changes).
    EXPECT_NE(firstWindowId, 0u);
    EXPECT_EQ(shownWindowId, firstWindowId);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    EXPECT_EQ(windowWidth, desktop.w);
    EXPECT_EQ(windowHeight, desktop.h);
    EXPECT_EQ(capturedWidth, windowWidth);
    EXPECT_EQ(capturedHeight, windowHeight);
    const TestImage shown{capturedWidth, capturedHeight, windowPixels};

    // Less than a quarter of the window is black.
    int black = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) black += IsBlack(shown, x, y) ? 1 : 0;
    }
    EXPECT_LT(black, shown.width * shown.height / 4) << black << " black pixels of " << shown.width * shown.height;

    // Each button's label is in the window whole, where the rendered frame puts it: the
    // window over the button is the frame scaled to fit the window (the present pass
    // samples it linearly), centred. A picture cut or shown at another scale differs by
    // tens of levels there.
    const Fit fit = FitInto(frame, shown);
    const double fx = frame.width / 640.0, fy = frame.height / 480.0;
    ASSERT_EQ(buttons.size(), size_t(GSMainMenuState::BUTTON_COUNT));
    for (size_t i = 0; i < buttons.size(); ++i) {
        const Rect& b = buttons[i];
        const double x0 = b.x * fx, y0 = b.y * fy, x1 = (b.x + b.w) * fx, y1 = (b.y + b.h) * fy;
        EXPECT_GT(LetterPixels(frame, x0, y0, x1, y1), 10) << "button " << i << " has a label in the frame";
        EXPECT_LT(MeanDifference(shown, frame, fit, x0, y0, x1, y1), 6.0) << "button " << i;
        // The comparison tells a label 6 pixels off from one in place.
        const Fit off{fit.scale, fit.offsetX + 6.0, fit.offsetY};
        EXPECT_GT(MeanDifference(shown, frame, off, x0, y0, x1, y1), 6.0) << "button " << i << " moved";
    }
}

} // namespace

} // namespace window_picture_loop_test
