// A result movie over the card table.
#include "trading/casino/GSCasinoFlashState.h"

#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "states/StateServices.h"

#include <cstdio>
#include <cstring>

// Streams one result movie and plays it once as a sub-state. The constructor fixes the streamed
// name with its language suffix, and Setup starts the stream unless the movie already has its
// data. Load then waits for the movie and the delay before it hands the movie to the dialog, which
// Update runs until it finishes. A stop request or a failed load is kept in a flag that makes Load
// and Update return 0 at once.
GSCasinoFlashState::GSCasinoFlashState(const char* movieName, T_ARCBANK* bank, float delayMs, int32_t x, int32_t y)
    : m_Bank(bank), m_Delay(delayMs), m_X(x), m_Y(y) {
    SetName(kStateName);
    const char* suffix = text::GetLanguageSuffix();
    const bool english = suffix == nullptr || std::strcmp(suffix, "_ENG") == 0;
    std::snprintf(m_MovieName, sizeof m_MovieName, "%s%s", movieName ? movieName : "", english ? "" : suffix);
}

GSCasinoFlashState::~GSCasinoFlashState() { m_Dialog.Detach(); }

void GSCasinoFlashState::Setup() {
    if (m_Movie.GetArchive() != nullptr) {
        return; // given its data already
    }
    if (m_Bank == nullptr) {
        DebugPrint("WARNING: GSCasinoFlashState: no bank to stream %s into; it is not shown\n", m_MovieName);
        m_GaveUp = true;
        return;
    }
    m_Movie.Load(m_MovieName, m_Bank, g_SoundBank, nullptr, 0);
}

int32_t GSCasinoFlashState::Load() {
    if (m_StopRequested || m_GaveUp) {
        return 0;
    }
    if (!m_Playing) {
        const WaitStatus status = m_Wait.Poll(m_MovieName, WaitStatusOf(m_Movie.IsReady()));
        if (status == WaitStatus::Busy) {
            return -1;
        }
        if (status == WaitStatus::Failed) {
            m_GaveUp = true;
            return 0;
        }
    }
    // The delay counts from the moment the movie is ready, not from the spawn. With 50 ms and
    // steps of 20 ms it runs 50, 30, 10, -10, so three calls wait and the fourth starts the movie.
    if (m_Delay > 0.0f) {
        m_Delay -= States::GetStepTime() * 1000.0f;
        return -1;
    }
    m_Dialog.SetMovie(&m_Movie);
    const char* suffix = text::GetLanguageSuffix();
    const bool english = suffix == nullptr || std::strcmp(suffix, "_ENG") == 0;
    if (english) {
        m_Dialog.SetAlignment(1, 0);
        m_Dialog.SetPosition(m_X, m_Y, true);
    } else {
        m_Dialog.SetAlignment(1, 1);
        m_Dialog.SetPosition(m_X, kOtherLanguagesY, true);
    }
    m_Dialog.SetDepth(kDepth);
    m_Dialog.PlayAll();
    m_Playing = true;
    return 0;
}

int32_t GSCasinoFlashState::Update() {
    if (m_StopRequested || m_GaveUp) {
        return 0;
    }
    m_Dialog.Update();
    return m_Dialog.IsFinished() ? 0 : -1;
}

void GSCasinoFlashState::Draw() {
    if (m_Playing && !m_StopRequested) {
        m_Dialog.Draw();
    }
}

void GSCasinoFlashState::RequestStop() {
    // The dialog is stopped only in the running phase. Before that the flag alone is enough,
    // because Load and Update test it first.
    if (GetPhase() == PhaseRunning) {
        m_Dialog.Stop();
    }
    m_StopRequested = true;
}

void GSCasinoFlashState::Stop() {
    // The dialog lets go of the movie before the movie's data is unloaded.
    m_Dialog.Detach();
    m_Movie.Unload();
}

int32_t GSCasinoFlashState::Unload() { return m_Movie.Unload() ? 0 : -1; }
