/*
 * Plays one speech take at a time through a memory-mode SoundStream. Requests go into a ring, and
 * Update takes at most one command per call and carries it out, so nothing posted has an effect
 * until Update runs. Start stores the file name, byte range and volume that the start command
 * later reads; StopNow bypasses the ring and acts at once. Each path that replaces or ends a
 * stream goes through DestroyStream, which blocks until the stream has stopped.
 */
#include "sound/pc/SpeechStream.h"

#include "core/DebugPrint.h"
#include "shell/GameClock.h"
#include "sound/Speech.h"
#include "sound/pc/SoundStream.h"

#include <cstdio>

namespace {
SpeechStream* g_SpeechStream = nullptr;
} // namespace

SpeechStream* SpeechStream::GetInstance() {
    if (g_SpeechStream == nullptr) {
        g_SpeechStream = new SpeechStream;
    }
    return g_SpeechStream;
}

bool SpeechStream::Exists() { return g_SpeechStream != nullptr; }

void SpeechStream::DestroyInstance() {
    delete g_SpeechStream;
    g_SpeechStream = nullptr;
}

SpeechStream::SpeechStream()
    : m_State(STATE_STOPPED), m_Stream(nullptr), m_StartRecorded(0), m_Busy(0), m_CurrentCommand(CMD_NONE),
      m_FileName{}, m_FirstByte(0), m_LastByte(0), m_Volume(speech::kMaxVolume) {}

SpeechStream::~SpeechStream() {
    DestroyStream();
    // An object made outside GetInstance leaves the shared pointer alone.
    if (g_SpeechStream == this) {
        g_SpeechStream = nullptr;
    }
}

void SpeechStream::DestroyStream() {
    if (m_Stream == nullptr) {
        return;
    }
    // The order matters: the stream is asked to stop, then waited for, so that it is no longer
    // working when its object is deleted.
    m_Stream->Stop();
    m_Stream->WaitForStop();
    delete m_Stream;
    m_Stream = nullptr;
}

void SpeechStream::Start(const char* bankName, uint32_t firstByte, uint32_t lastByte, int32_t volume) {
    const int n = snprintf(m_FileName, sizeof(m_FileName), "%s.spd", bankName ? bankName : "");
    // The name must fit with its suffix and terminator: 35 characters plus 4 plus 1 fill the 40
    // bytes. A null bank name gives just ".spd" and never reaches this branch.
    if (n < 0 || n >= static_cast<int>(sizeof(m_FileName))) {
        // Nothing of that name can open: the take finishes at once.
        DebugPrint("ERROR: speech bank name %.40s is too long for its stream file\n", bankName);
        m_FileName[0] = '\0';
    }
    m_FirstByte = firstByte;
    m_LastByte = lastByte;
    m_Volume = volume;
    DestroyStream();
    m_Busy = 1;
    m_Ring.Post(CMD_START);
}

// Replays the take last stored by Start. Unlike Start, it leaves the running stream alone until
// Update reaches the command.
void SpeechStream::PostRestart() {
    m_Busy = 1;
    m_Ring.Post(CMD_START);
}

void SpeechStream::PostPauseToggle() { m_Ring.Post(CMD_PAUSE_TOGGLE); }
void SpeechStream::PostStop() { m_Ring.Post(CMD_STOP); }

void SpeechStream::StopNow() {
    m_State = STATE_STOPPED;
    DestroyStream();
    // Nothing posted before the stop is carried out after it.
    m_Ring.Clear();
    m_CurrentCommand = CMD_NONE;
    m_Busy = 0;
}

bool SpeechStream::IsFinished() {
    // A take that could not be played counts as cut, not as finished.
    return m_Stream != nullptr && m_Stream->GetState() == SoundStream::STATE_FINISHED && !m_Stream->HasFailed();
}

void SpeechStream::Update() {
    if (m_CurrentCommand == CMD_NONE) {
        m_CurrentCommand = m_Ring.Take();
    }
    // Checked only with no command in hand, so a take that is posted but not yet started keeps the
    // player busy.
    if (m_CurrentCommand == CMD_NONE && m_Busy) {
        // A paused take still belongs to its line: only a stream that has stopped or
        // finished frees the player.
        const int32_t state = m_Stream ? m_Stream->GetState() : SoundStream::STATE_IDLE;
        if (m_Stream == nullptr || (!m_Stream->IsStopRequested() && state != SoundStream::STATE_PLAY &&
                                    state != SoundStream::STATE_PAUSE)) {
            m_Busy = 0;
        }
    }
    // While the stream is still stopping, the command stays in m_CurrentCommand and is tried again
    // at the next Update.
    if (m_CurrentCommand != CMD_NONE && (m_Stream == nullptr || !m_Stream->IsStopRequested())) {
        switch (m_CurrentCommand) {
        case CMD_START:
            // One memory stream at a time: the old one goes first.
            DestroyStream();
            m_StartRecorded = 0;
            m_Stream = new SoundStream;
            if (m_Stream == nullptr) {
                DebugPrint("ERROR: no memory for a speech stream\n");
                break;
            }
            m_Stream->Open(m_FileName, m_FirstByte, m_LastByte);
            m_Stream->SetVolume(m_Volume);
            m_Stream->Play(SoundStream::MODE_MEMORY, false);
            m_State = STATE_PLAYING;
            break;
        case CMD_PAUSE_TOGGLE:
            if (m_Stream != nullptr && m_State == STATE_PLAYING) {
                m_Stream->Pause();
                m_State = STATE_PAUSED;
            } else if (m_Stream != nullptr && m_State == STATE_PAUSED) {
                m_Stream->Play(SoundStream::MODE_MEMORY, false);
                m_State = STATE_PLAYING;
            }
            break;
        case CMD_STOP:
            DestroyStream();
            m_State = STATE_STOPPED;
            break;
        default:
            break;
        }
        m_CurrentCommand = CMD_NONE;
    }
    // Runs once per take, at the first Update that finds the stream started, so the speech clock
    // begins with the sound and not with the request.
    if (!m_StartRecorded && m_Stream != nullptr && m_Stream->IsStarted()) {
        m_StartRecorded = 1;
        speech::SetStartTime(static_cast<int64_t>(g_GameTimeMs));
    }
}
