#pragma once
// The common part of the HUD's clip widgets: an element with one flash movie (its own
// FlashArcData shown by a FlashDialog) that plays labelled clips in a fixed sequence
// (an intro, a looping or held middle, a result, an outro) and a clip state that moves
// on when the current clip has finished. Owners load the movie, register the widget
// with the HUD (GSHud::SetHudDialog), update it every step and call its clip operations
// on game events. A clip whose labels the movie lacks finishes at once.
//
// SegmentedBar is the ten-segment bar of the biker and UFO widgets: a value 0..100 lights
// value / 10 whole segments and the next one at 25 x (value mod 10) alpha.

#include "states/flash/FlashDialog.h"
#include "states/gui/GUIElement.h"

#include <cstdint>

class T_ARCBANK;

class HudClipWidget : public GUIElement {
public:
    static constexpr uint32_t kDepth = 65305;

    HudClipWidget();
    ~HudClipWidget() override;
    // Streams the movie and shows it in the dialog.
    void Load(const char* movieName, T_ARCBANK* bank, T_ARCBANK* soundBank = nullptr);
    bool IsReady();
    // Polled: true once the movie has gone.
    bool Unload();
    // The dialog (nothing while paused or stopped).
    void Draw() override;

    FlashDialog& Dialog() { return m_Dialog; }
    FlashArcData& Movie() { return m_Movie; }
    int32_t GetClipState() const { return m_ClipState; }

    // The in-game state holds its pause and camera changes off for four steps (the chase
    // and event widgets ask every step while they show).
    static void HoldOffGame();

protected:
    // Plays from one label to another, forwards, once.
    void Play(const char* startLabel, const char* endLabel);
    // The clip "<name>_start".."<name>_end".
    void PlayNamed(const char* name);
    // Holds on a label, or at a time in seconds.
    void Hold(const char* label) { Play(label, label); }
    void HoldAt(float seconds);
    // The current clip has played out (or nothing plays).
    bool ClipDone() const;
    // Asks the HUD's flash priority for the dialog this step.
    void RequestPriority(int32_t index);
    // While the clip state is not 0: the priority and the game's hold-off; else paused.
    void RequestWhileShowing(int32_t index);
    float LabelTime(const char* label) const { return m_Dialog.LabelTime(label); }

    FlashDialog m_Dialog;
    FlashArcData m_Movie;
    int32_t m_ClipState = 0;
};

struct SegmentedBar {
    static constexpr int kSegments = 10;
    static constexpr int32_t kGap = 2;
    static constexpr int32_t kHeight = 9;
    // Red, green, blue of the segments, first to last.
    static const uint8_t kColours[kSegments][3];

    int32_t segmentWidth = 9;

    // The bar's width: the segments and the gaps between them.
    int32_t Width() const { return kSegments * segmentWidth + (kSegments - 1) * kGap; }
    // The alpha of segment i for the value (0..100, truncated): 255, 25 x (n mod 10) for
    // the part lit, or 0.
    static uint32_t SegmentAlpha(float value, int i);
    // Filled rectangles from x at y, at the depth.
    void Draw(float value, int32_t x, int32_t y, uint32_t depth) const;
};
