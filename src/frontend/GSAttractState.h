#pragma once
// The attract clip: the video "attract" played once, full screen, over the title, with
// the "overlay" picture of "attractOverlay.arc" at its top left. Any of the buttons 28,
// 29, 30, 31, 9 or 10 on either controller skips it. A missing or damaged clip ends at
// once; a missing overlay is logged and not drawn.

#include "frontend/LoadWait.h"
#include "frontend/PlayVideoState.h"

#include <cstdint>

class Archive;
class Sprite2D;

class GSAttractState : public PlayVideoState {
public:
    static constexpr const char* OVERLAY_ARCHIVE = "attractOverlay.arc";
    static constexpr int32_t OVERLAY_X = 25;
    static constexpr int32_t OVERLAY_Y = 5;
    static constexpr uint32_t OVERLAY_DEPTH = 0xFF8F;
    static constexpr uint32_t VIDEO_DEPTH = 0xFF8D;

    GSAttractState();
    ~GSAttractState() override;

    void Setup() override;
    int32_t Load() override;
    void Draw() override;
    void Stop() override;
    int32_t Unload() override;

    // The skip test: one of the skip buttons went down on either controller this step.
    static int32_t SkipPressed(void* argument);

    const char* GetClipName() const { return m_ClipName; }
    Sprite2D* GetOverlay() const { return m_Overlay; }
    Archive* GetOverlayArchive() const { return m_OverlayArchive; }

private:
    const char* m_ClipName = nullptr;
    Archive* m_OverlayArchive = nullptr;
    Sprite2D* m_Overlay = nullptr;
    bool m_OverlayTaken = false;
    LoadWait m_Wait;
};
