/*
 * Gives HUD widgets a shared way to play labelled stretches of one flash movie, and draws a
 * ten-segment value bar. Load attaches the movie to the dialog, Play and its variants choose a
 * stretch, and ClipDone tells a derived widget when its clip state can move on. The request
 * methods are called each step and either ask for the HUD's flash priority or pause the dialog.
 * The bar is independent of the movie.
 */
#include "gameplay/hud/HudClipWidget.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "gameplay/hud/GSHud.h"
#include "states/flash/GameplayServices.h"

#include <algorithm>
#include <cstdio>

const uint8_t SegmentedBar::kColours[kSegments][3] = {{60, 250, 0},  {102, 250, 0}, {144, 250, 0}, {186, 250, 0},
                                                      {229, 250, 0}, {250, 237, 0}, {250, 194, 0}, {250, 152, 0},
                                                      {250, 68, 0},  {250, 25, 0}};

HudClipWidget::HudClipWidget() {
    SetBorderWidth(0);
    m_Dialog.SetAlignment(1, 1);
    m_Dialog.SetPosition(320, 240, true);
    m_Dialog.SetDepth(kDepth);
    m_Dialog.SetLoop(false);
    m_Dialog.SetPingPong(false);
}

HudClipWidget::~HudClipWidget() { HudRemoveDialog(this); }

void HudClipWidget::Load(const char* movieName, T_ARCBANK* bank, T_ARCBANK* soundBank) {
    m_Movie.Load(movieName, bank, soundBank, nullptr, 0);
    m_Dialog.SetMovie(&m_Movie);
}

bool HudClipWidget::IsReady() { return m_Dialog.IsMovieReady(); }

// Stop and Detach run on every poll, ahead of the movie's own unload, so the dialog is off the
// movie while it goes.
bool HudClipWidget::Unload() {
    m_Dialog.Stop();
    m_Dialog.Detach();
    return m_Movie.Unload();
}

void HudClipWidget::Draw() { m_Dialog.Draw(); }

void HudClipWidget::HoldOffGame() {
    if (GameStateLink* game = GameStateLink::GetRunning()) game->SetHoldOff(4);
}

void HudClipWidget::Play(const char* startLabel, const char* endLabel) {
    m_Dialog.PlayRange(startLabel, endLabel, true);
}

// Names of up to 41 characters fit beside the longer suffix and the terminator.
void HudClipWidget::PlayNamed(const char* name) {
    char start[48], end[48];
    std::snprintf(start, sizeof start, "%s_start", name);
    std::snprintf(end, sizeof end, "%s_end", name);
    Play(start, end);
}

void HudClipWidget::HoldAt(float seconds) { m_Dialog.SeekTo(seconds); }

bool HudClipWidget::ClipDone() const {
    return m_Dialog.IsFinished() || m_Dialog.GetMode() == FlashDialog::MODE_STOPPED;
}

void HudClipWidget::RequestPriority(int32_t index) {
    if (GSHud::IsBuilt()) {
        g_Hud.GetFlashPriority().UpdatePriority(index, &m_Dialog);
    } else {
        m_Dialog.SetPaused(true);
    }
}

void HudClipWidget::RequestWhileShowing(int32_t index) {
    if (m_ClipState != 0) {
        RequestPriority(index);
        HoldOffGame();
    } else {
        m_Dialog.SetPaused(true);
    }
}

// A value of 37 gives 255 to segments 0 to 2, 175 (25 x 7) to segment 3 and 0 to the rest; 40
// lights exactly four.
uint32_t SegmentedBar::SegmentAlpha(float value, int i) {
    const int32_t n = int32_t(std::clamp(value, 0.0f, 100.0f));
    if (i < n / 10) return 255;
    if (i == n / 10 && n % 10 > 0) return uint32_t(25 * (n % 10));
    return 0;
}

void SegmentedBar::Draw(float value, int32_t x, int32_t y, uint32_t depth) const {
    for (int i = 0; i < kSegments; ++i, x += segmentWidth + kGap) {
        const uint32_t alpha = SegmentAlpha(value, i);
        // Segments light from the left without gaps, so the first dark one ends the bar.
        if (alpha == 0) break;
        const uint32_t colour = (alpha << 24) | (uint32_t(kColours[i][0]) << 16) | (uint32_t(kColours[i][1]) << 8) |
                                uint32_t(kColours[i][2]);
        GrDrawFilledRect(x, y, int32_t(depth), segmentWidth, kHeight, colour, 0);
    }
}
