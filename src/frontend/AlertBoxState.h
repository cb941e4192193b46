#pragma once
// A small message box: one text, up to two choices and an optional minimum time.
//
// The asker spawns an AlertBoxState as its child and sets the text through its window.
// The box fades in over a dimmed screen; while its minimum time runs, nothing closes
// it. Then select (with its sound) closes it with the selected choice (0 or 1; with two
// choices down picks the first and up the second); the box fades out, and as it ends
// it posts "AlertBoxState" with the result as value to its parent.
//
// The text and labels shown are not owned by the window beyond its own label copies;
// the text stays with the asker (or in the text tables) while the box is up.

#include "core/LString.h"
#include "states/BaseState.h"
#include "states/gui/Dialog.h"

#include <cstdint>

class AlertBoxWindow : public FadeInDialog {
public:
    static constexpr uint32_t kDimColour = 0x5A5A5Au;
    static constexpr uint32_t kHighlightColour = 0x1414B4u;
    // Each text channel is held at or below this.
    static constexpr int32_t kTextChannelLimit = 192;

    AlertBoxWindow();
    // Nothing while the opacity is below 5/255: the dimmed screen (with the dim flag),
    // the box with its text, and the choice labels below the text.
    void Draw() override;

    // No labels: no choices shown; one label: one choice; two: two. Copied.
    void SetChoices(const lstring* first, const lstring* second);
    // The margins for the labels and the height for the text, again (after a font change).
    void Fit();
    void SetSelected(uint8_t choice) { selected = choice < choiceCount ? choice : selected; }
    uint8_t GetSelected() const { return selected; }
    uint8_t GetChoiceCount() const { return choiceCount; }
    void SetDim(bool on) { dim = on ? 1 : 0; }
    bool GetDim() const { return dim != 0; }
    const lstring& GetChoiceLabel(int32_t index) const { return labels[index & 1]; }
    // The rectangle a choice label is drawn in (after a draw).
    Rect GetChoiceRect(int32_t index) const;

private:
    lstring labels[2];
    uint8_t choiceCount = 0;
    uint8_t selected = 0;
    uint8_t dim = 1;
};

class AlertBoxState : public States::BaseState {
public:
    static constexpr const char* kStateName = "AlertBoxState";
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kCentreX = 320;
    static constexpr int32_t kCentreY = 237;
    // At or below this opacity a closing box ends.
    static constexpr float kGoneOpacity = 0.01f;

    // A positive minimum time (seconds) keeps the box open at least that long.
    explicit AlertBoxState(float minimumTime = 0.0f);

    // The menu font, the fade-in, the placement.
    void Setup() override;
    void Draw() override;
    // -1 while open; 0 once select closed it.
    int32_t Update() override;
    // The fade-out; -1 until the box has faded.
    int32_t Unload() override;
    // Posts "AlertBoxState" with the result to the parent.
    void Cleanup() override;

    AlertBoxWindow& GetWindow() { return window; }
    int32_t GetResult() const { return result; }
    bool TimerRunning() const { return timerOn != 0 && remaining > 0.0f; }
    float GetRemainingTime() const { return remaining; }

private:
    AlertBoxWindow window;
    uint8_t chosen = 0;
    uint8_t timerOn = 0;
    float remaining = 0.0f;
    int32_t result = 0;
};
