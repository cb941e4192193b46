#pragma once
// A state that plays one video file from the video folder, full screen or in a window,
// until it ends, a skip test asks it to stop, or the state is asked to leave. The boot
// logos, the attract sequence and the gallery use it. One video plays at a time (the
// renderer's video playback is single); a count of the running video states tells the
// rest of the game whether a video is on screen.
//
// A file that is missing or cannot be played finishes at once: the state then ends in
// its first update and draws nothing.

#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"
#include "frontend/LoadWait.h"
#include "states/BaseState.h"
#include "states/gui/GUIElement.h"

#include <cstddef>
#include <cstdint>

class T_ARCBANK;

class PlayVideoState : public States::BaseState {
public:
    // How the picture is placed: 0 full screen (fitted into 640 x 480, or stretched over
    // it when both the video and the display are wide), 1 at its own size centred in the
    // element, 2 fitted into the element keeping its shape, 3 stretched over the element.
    enum LayoutMode : int32_t { LAYOUT_FULL_SCREEN = 0, LAYOUT_NATIVE = 1, LAYOUT_FIT = 2, LAYOUT_STRETCH = 3 };
    static constexpr uint32_t DEFAULT_DEPTH = 65485;
    static constexpr size_t FILE_NAME_CAPACITY = 64;

    // Asked once per update with its argument; non-zero stops the video.
    using SkipTest = int32_t (*)(void* argument);

    // Where the picture goes: the area filled with the bar colour first (when `bars`),
    // and the picture's rectangle.
    struct Layout {
        bool bars = false;
        Rect area;
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    };

    // Full screen: the area 0, 0, 640 x 480 at depth 65485, layout mode 0.
    PlayVideoState();
    // A window: the area and depth given, layout mode 1.
    PlayVideoState(const Rect& area, uint32_t depth);
    ~PlayVideoState() override;

    void Draw() override;
    void DrawUnload() override {}
    // Counts the state as running; opens and starts the video when a file is set.
    void Setup() override;
    // Waits until the video plays or has finished; then reads its size.
    int32_t Load() override;
    // Ends (0) when the skip test answers non-zero or the video has finished.
    int32_t Update() override;
    // Stops the video if it still plays.
    int32_t Unload() override;
    void Cleanup() override;
    // The element's animation step.
    void Control() override;

    // The name of a file in the video folder (copied; a longer name than 63 characters
    // is refused and nothing plays).
    void SetFileName(const char* fileName);
    const char* GetFileName() const { return m_FileName; }
    void SetBank(T_ARCBANK* bank) { m_Bank = bank; }
    void SetLoop(bool loop) { m_Loop = loop; }
    void SetSkipTest(SkipTest test, void* argument) {
        m_SkipTest = test;
        m_SkipArgument = argument;
    }
    void SetLayoutMode(int32_t mode) { m_LayoutMode = mode; }
    int32_t GetLayoutMode() const { return m_LayoutMode; }
    // The renderer's blend mode for the video quad (-1, opaque, by default).
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    GUIElement& GetElement() { return m_Element; }

    uint32_t GetVideoWidth() const { return m_VideoWidth; }
    uint32_t GetVideoHeight() const { return m_VideoHeight; }
    // Width x 9 equals height x 16.
    bool IsWide() const { return m_Wide; }
    const Layout& GetLayout() const { return m_Layout; }

    // Where a picture of vw x vh goes in `client` (the element's client area; mode 0
    // uses the whole screen) for a layout mode, with the display's widescreen flag.
    static Layout ComputeLayout(int32_t mode, const Rect& client, uint32_t vw, uint32_t vh, bool wideDisplay);

    // The number of video states between their set-up and clean-up.
    static int32_t GetRunningCount() { return s_Running; }
    static bool IsVideoPlaying() { return s_Running > 0; }

private:
    void InitElement(const Rect& area, uint32_t depth);

    static int32_t s_Running;
    char m_FileName[FILE_NAME_CAPACITY] = {};
    T_ARCBANK* m_Bank = nullptr;
    SkipTest m_SkipTest = nullptr;
    void* m_SkipArgument = nullptr;
    int32_t m_LayoutMode = LAYOUT_FULL_SCREEN;
    int32_t m_BlendMode = -1;
    bool m_Loop = false;
    bool m_Counted = false;
    bool m_Wide = false;
    uint32_t m_VideoWidth = 0;
    uint32_t m_VideoHeight = 0;
    GUIElement m_Element;
    Layout m_Layout;
    LoadWait m_Wait;
};
