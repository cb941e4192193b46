#pragma once
// Which of the HUD's competing flash clips may play: every clip that wants to play calls
// UpdatePriority with its priority index each step, and the HUD calls EndFrame once a
// step. Only the highest priority requested plays; the others stay paused (neither
// advancing nor drawn). A new winner shows from its second step; when the winner stops
// asking, the next one resumes a step later. A losing clip of index 1 or 4 is also
// stopped, so that it starts again from its range start when it wins.
//
// Indices in use (higher wins): 0 crash-cash combo counter, 1 crash-cash combo movie,
// 2 resource-icon flash, 3 UFO attack and the UFO warning, 4 speed-camera bonus, 5 the
// roaming warning, 6 cash animations (their own index), 7 quad damage, 8 mission
// countdown, 9 police chase, 11 biker chase, 12 hobo.

#include <cstdint>

class FlashDialog;

class GSFlashPriority {
public:
    static constexpr int kCount = 15;

    GSFlashPriority();
    virtual ~GSFlashPriority() = default;

    // While the HUD does not show, the dialog is paused and nothing else happens.
    void UpdatePriority(int32_t index, FlashDialog* dialog);
    void EndFrame();

    int32_t GetHighest() const { return m_Highest; }
    int32_t GetTop() const { return m_Top; }
    int32_t GetShown() const { return m_Shown; }

private:
    int32_t m_Priorities[kCount];
    int32_t m_Highest = -1;
    int32_t m_Top = -1;
    int32_t m_Shown = -1;
};
