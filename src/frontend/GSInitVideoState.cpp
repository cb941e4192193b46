/*
 * Walks the null-ended clip list, one child video state per clip, with m_NextVideo already
 * pointing past the clip on screen.
 */
#include "frontend/GSInitVideoState.h"

#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/PlayVideoState.h"
#include "input/Controllers.h"
#include "shell/ClipNames.h"
#include "states/StateServices.h"

const char* const GSInitVideoState::VIDEOS[] = {"velmira", "quarlex", nullptr};

GSInitVideoState::GSInitVideoState() { SetName("GSInitVideoState"); }

void GSInitVideoState::Setup() {
    m_Delay = 0.0f;
    m_NextVideo = 0;
    m_SkipAllowed = false;
}

int32_t GSInitVideoState::Update() {
    if (m_Delay < 0.0f) {
        m_Delay += States::GetStepTime();
        return -1;
    }
    const char* clip = VIDEOS[m_NextVideo];
    // With two clips the null entry is index 2, so the third pass that gets here ends the state.
    if (clip == nullptr) {
        DebugPrint("*** finished video\n");
        return 0;
    }
    PlayVideoState* video = new PlayVideoState;
    video->SetFileName(GetClipFileName(clip));
    video->SetBank(g_GraphicsBank);
    video->SetLoop(false);
    // The test reads the flag through this pointer on each call, so a permission given after the
    // clip has started still counts.
    video->SetSkipTest(&GSInitVideoState::SkipTest, this);
    SpawnState(video, false, false);
    ++m_NextVideo;
    m_Delay = 0.0f;
    return -1;
}

int32_t GSInitVideoState::SkipTest(void* state) {
    const GSInitVideoState* self = static_cast<const GSInitVideoState*>(state);
    return self != nullptr && self->m_SkipAllowed && Controllers::AnyPressed(CANCEL_BUTTON) ? 1 : 0;
}
