// The attract clip: a video state that also streams and draws the overlay picture.
#include "frontend/GSAttractState.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "input/Controllers.h"
#include "shell/ClipNames.h"

namespace {

// The attract clips, one drawn at random for each run.
const char* const kAttractClips[] = {"attract"};
constexpr int32_t kAttractClipCount = static_cast<int32_t>(sizeof(kAttractClips) / sizeof(kAttractClips[0]));

// The buttons that skip the clip: select, cancel, the two further buttons and 9 and 10.
constexpr int kSkipButtons[] = {28, 29, 30, 31, 9, 10};

} // namespace

GSAttractState::GSAttractState() {
    SetName("GSAttractState");
    GetElement().SetDepth(VIDEO_DEPTH);
}

GSAttractState::~GSAttractState() {
    // Covers a state destroyed without Stop having released the overlay.
    if (m_OverlayArchive != nullptr) {
        ReleaseArchive(&m_OverlayArchive);
    }
}

int32_t GSAttractState::SkipPressed(void* /*argument*/) {
    for (int button : kSkipButtons) {
        if (Controllers::AnyPressed(button)) {
            return 1;
        }
    }
    return 0;
}

void GSAttractState::Setup() {
    m_ClipName = kAttractClips[RandNum::Rand(kAttractClipCount)];
    SetFileName(GetClipFileName(m_ClipName));
    SetBank(g_GraphicsBank);
    SetLoop(false);
    // SkipPressed ignores its argument, so `this` is passed only to fill it.
    SetSkipTest(&GSAttractState::SkipPressed, this);
    PlayVideoState::Setup();

    m_Overlay = nullptr;
    m_OverlayTaken = false;
    m_Wait.Reset();
    // With no bank, or no slot count for the archive, the overlay pointer stays null and Load
    // waits for the video alone.
    const int32_t slots = g_GraphicsBank ? T_ARCBANK::SlotsForArchive(OVERLAY_ARCHIVE, g_GraphicsBank, false) : -1;
    m_OverlayArchive = slots > 0 ? g_GraphicsBank->StreamArchive(OVERLAY_ARCHIVE, slots, -1, 0) : nullptr;
    if (m_OverlayArchive == nullptr) {
        DebugPrint("ERROR: GSAttractState: %s could not be streamed; the clip plays without it\n", OVERLAY_ARCHIVE);
    }
}

// Returns -1 while the video or the overlay is still loading. The video comes first; after that
// the overlay is polled until m_OverlayTaken records an outcome, good or bad, so later calls pass
// straight through.
int32_t GSAttractState::Load() {
    if (PlayVideoState::Load() == -1) {
        return -1;
    }
    if (m_OverlayTaken || m_OverlayArchive == nullptr) {
        return 0;
    }
    const WaitStatus status = m_Wait.Poll(OVERLAY_ARCHIVE, ArchiveWaitStatus(m_OverlayArchive));
    if (status == WaitStatus::Busy) {
        return -1;
    }
    m_OverlayTaken = true;
    if (status == WaitStatus::Failed) {
        // A failed overlay is not a failed clip: the archive goes and the state carries on with
        // the video.
        ReleaseArchive(&m_OverlayArchive);
        return 0;
    }
    // A null cast and a missing image end alike: a warning, and Draw leaves the overlay out.
    auto* archive = dynamic_cast<ArchivePC*>(m_OverlayArchive);
    m_Overlay = archive ? static_cast<Sprite2D*>(archive->GetImage("overlay", true)) : nullptr;
    if (m_Overlay == nullptr) {
        DebugPrint("WARNING: GSAttractState: %s holds no image \"overlay\"; it is not drawn\n", OVERLAY_ARCHIVE);
    }
    return 0;
}

void GSAttractState::Draw() {
    PlayVideoState::Draw();
    if (m_Overlay != nullptr) {
        m_Overlay->DrawAt(OVERLAY_X, OVERLAY_Y, OVERLAY_DEPTH);
    }
}

void GSAttractState::Stop() {
    PlayVideoState::Stop();
    // The picture came from the archive, so the pointer is cleared before the archive is released.
    m_Overlay = nullptr;
    if (m_OverlayArchive != nullptr) {
        ReleaseArchive(&m_OverlayArchive);
    }
}

int32_t GSAttractState::Unload() {
    if (PlayVideoState::Unload() == -1) {
        return -1;
    }
    // Stop released the archive; this waits until its name is off the list. Any status but Busy
    // lets the unload finish.
    if (m_Wait.Poll(OVERLAY_ARCHIVE, WaitStatusOf(!IsArchiveListed(OVERLAY_ARCHIVE))) == WaitStatus::Busy) {
        return -1;
    }
    return 0;
}
