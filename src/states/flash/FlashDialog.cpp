/*
 * Moves a playhead through a flash movie and turns it into the frame to draw and the sounds to
 * run. The play and seek calls only set mode, range and playhead; Update then advances the
 * playhead, reports passed labels, derives the current frame and runs the sound commands, and Draw
 * renders that same frame. m_Jumped links them: a call that moves the playhead sets it, and the
 * next Update that is not stopped shows the new position without stepping and moves the sound
 * cursor along.
 */
#include "states/flash/FlashDialog.h"

#include "states/StateServices.h"
#include "states/flash/FlashSfx.h"

#include <algorithm>
#include <cmath>

FlashDialog::FlashDialog() : m_Sfx(new FlashSfx) {
    SetColour(255, 255, 255, 255, true);
    SetBorderWidth(0);
}

FlashDialog::~FlashDialog() {
    // Detaching comes first because it stops the sounds of m_Sfx, which must still exist then.
    Detach();
    delete m_Sfx;
}

float FlashDialog::Rate() const {
    return (m_Movie != nullptr && m_Movie->IsReady()) ? m_Movie->GetFrameRate() : 0.0f;
}

bool FlashDialog::IsMovieReady() const { return m_Movie != nullptr && m_Movie->IsReady(); }

void FlashDialog::SetMovie(FlashData* data) {
    if (data == nullptr) {
        return;
    }
    // m_Movie is never assigned in this class: FlashData, a friend, links and unlinks the dialog,
    // so the old movie has to let go before the new one takes it.
    Detach();
    data->AttachDialog(this);
    if (m_AutoSize) {
        SizeToMovie();
    }
}

void FlashDialog::Detach() {
    if (m_Movie != nullptr) {
        m_Movie->DetachDialog(this);
    }
}

void FlashDialog::SizeToMovie() {
    int32_t w = 0;
    int32_t h = 0;
    if (m_Movie != nullptr) {
        m_Movie->GetSize(&w, &h);
    }
    SetSize(w, h, true);
}

void FlashDialog::PlayRange(const char* startLabel, const char* endLabel, bool forward) {
    m_Loop = false;
    m_PingPong = false;
    // The direction is set before the range because a restart puts the playhead where it says: at
    // the range start forwards, at the range end backwards.
    m_Forward = forward;
    // While the movie is not ready the labels are not kept: the old range stays, yet the mode
    // still becomes playing.
    if (IsMovieReady()) {
        SetRangeByLabels(startLabel, endLabel, true);
    }
    m_HoldAtEnd = 1;
    m_Finished = false;
    m_Mode = MODE_PLAYING;
}

void FlashDialog::PlayFromLabel(const char* label) {
    m_Loop = false;
    m_PingPong = false;
    m_Forward = true;
    if (IsMovieReady()) {
        SetRange(m_Movie->FindLabelFrame(label), m_Movie->GetNumFrames() - 1, true);
    }
    m_HoldAtEnd = 1;
    m_Finished = false;
    m_Mode = MODE_PLAYING;
}

void FlashDialog::PlayAll() {
    m_Loop = false;
    m_PingPong = false;
    m_Forward = true;
    // The playhead is left where it is, and Update cuts the end down to the movie's duration.
    m_RangeStart = 0.0f;
    m_RangeEnd = kWholeMovie;
    m_HoldAtEnd = 1;
    m_Finished = false;
    m_Mode = MODE_PLAYING;
}

bool FlashDialog::SetRange(int32_t startFrame, int32_t endFrame, bool restart) {
    if (!IsMovieReady()) {
        return false;
    }
    // At 60 frames a second frame 30 becomes 0.5 s, which Update rounds back to frame 30.
    m_RangeStart = FrameToTime(startFrame);
    m_RangeEnd = FrameToTime(endFrame);
    if (restart) {
        m_Jumped = true;
        m_Playhead = m_Forward ? m_RangeStart : m_RangeEnd;
    }
    return true;
}

bool FlashDialog::SetRangeByLabels(const char* startLabel, const char* endLabel, bool restart) {
    if (!IsMovieReady()) {
        return false;
    }
    return SetRange(m_Movie->FindLabelFrame(startLabel), m_Movie->FindLabelFrame(endLabel), restart);
}

bool FlashDialog::SetRangeByLabelIndex(int32_t startIndex, int32_t endIndex, bool restart) {
    if (!IsMovieReady()) {
        return false;
    }
    return SetRange(m_Movie->GetLabelFrame(startIndex), m_Movie->GetLabelFrame(endIndex), restart);
}

void FlashDialog::Stop() {
    m_Finished = true;
    m_Jumped = true;
    m_Mode = MODE_STOPPED;
    m_Playhead = m_Forward ? m_RangeStart : m_RangeEnd;
}

void FlashDialog::SeekTo(float seconds) {
    m_Finished = false;
    m_Mode = MODE_HELD;
    m_Playhead = seconds;
    m_Jumped = true;
}

void FlashDialog::SeekToEnd() {
    m_Playhead = m_RangeEnd;
    m_Jumped = true;
}

float FlashDialog::FrameToTime(int32_t frame) const {
    const float rate = Rate();
    return rate > 0.0f ? static_cast<float>(frame) / rate : 0.0f;
}

float FlashDialog::LabelTime(const char* label) const {
    return IsMovieReady() ? FrameToTime(m_Movie->FindLabelFrame(label)) : 0.0f;
}

bool FlashDialog::HasReachedLabel(int32_t index) const {
    return IsMovieReady() && m_CurrentFrame >= m_Movie->GetLabelFrame(index);
}

bool FlashDialog::IsPastLabel(const char* name) const { return IsMovieReady() && LabelTime(name) <= m_Playhead; }

void FlashDialog::PlaySfx(int32_t n, bool loop) {
    if (IsMovieReady() && !m_Paused) {
        m_Movie->PlaySound(m_Sfx, n, loop);
    }
}

void FlashDialog::StopSfx(int32_t n) {
    if (IsMovieReady() && !m_Paused) {
        m_Movie->StopSound(m_Sfx, n);
    }
}

void FlashDialog::StopAllSfx() { m_Sfx->StopAll(); }

void FlashDialog::ReportLabels(Report kind, float p0, float p) {
    const float rate = Rate();
    if (m_LabelListener == nullptr || rate <= 0.0f) {
        return;
    }
    const int32_t count = m_Movie->GetLabelCount();
    for (int32_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(m_Movie->GetLabelFrame(i)) / rate;
        bool passed = false;
        // A straight step counts labels from the old playhead p0 inclusive to the new one p
        // exclusive, so a label exactly at p waits for the next step. In the reflected case
        // m_Forward already holds the new direction.
        switch (kind) {
        case Report::kStraight:
            passed = m_Forward ? (p0 <= t && t < p) : (p < t && t <= p0);
            break;
        case Report::kWrapped:
            passed = m_Forward ? (t >= p0 || t < p) : (t <= p0 || t > p);
            break;
        case Report::kReflected:
            passed = m_Forward ? (t <= p0 && t < p) : (t >= p0 && t > p);
            break;
        }
        if (passed) {
            m_LabelListener->OnLabel(this, m_Movie->GetLabelName(i), i, t);
        }
    }
}

void FlashDialog::Update() {
    if (!IsMovieReady() || m_Paused) {
        return;
    }
    if (m_AutoSize) {
        SizeToMovie();
    }
    GUIElement::Update();
    if (m_Mode == MODE_STOPPED) {
        return;
    }
    const float duration = m_Movie->GetDuration();
    const float s = std::clamp(m_RangeStart, 0.0f, duration);
    // The lower bound s keeps e from falling before s. A range of 0 to kWholeMovie on a 2 s movie
    // becomes 0 to 2.
    const float e = std::clamp(m_RangeEnd, s, duration);
    bool reachedEnd = false;
    bool holdEmpty = false;
    if (m_Mode == MODE_PLAYING && e <= s) {
        // A range with equal ends (or a movie of no length) has nowhere to play: hold.
        m_Playhead = s;
        reachedEnd = true;
        holdEmpty = true;
    } else if (m_Mode == MODE_PLAYING) {
        const float p0 = m_Playhead;
        float p = m_Playhead;
        // The first Update after a jump shows the target itself; stepping at once would skip it.
        if (!m_Jumped) {
            const float step = States::GetStepTime();
            p += m_Forward ? step : -step;
        }
        bool report = m_LabelListener != nullptr;
        if (p > e) {
            if (m_PingPong) {
                m_Forward = false;
                p = e - (p - e);
                if (report) ReportLabels(Report::kReflected, p0, p);
            } else if (m_Loop) {
                // The overshoot carries into the next round: range 1 to 3 with p at 3.5 gives 1 +
                // fmod(2.5, 2) = 1.5. Marking a jump keeps the sound cursor from staying near the
                // end.
                p = s + std::fmod(p - s, e - s);
                m_Jumped = true;
                if (report) ReportLabels(Report::kWrapped, p0, p);
            } else {
                reachedEnd = true;
                p = e;
            }
            report = false;
        }
        if (p < s) {
            if (m_PingPong) {
                m_Forward = true;
                p = s + (s - p);
                if (report) ReportLabels(Report::kReflected, p0, p);
            } else if (m_Loop) {
                p = e - std::fmod(s - p, e - s);
                m_Jumped = true;
                if (report) ReportLabels(Report::kWrapped, p0, p);
            } else {
                reachedEnd = true;
                p = s;
            }
        } else if (report) {
            ReportLabels(Report::kStraight, p0, p);
        }
        // A step longer than the range reflects once; it never leaves the range.
        m_Playhead = std::clamp(p, s, e);
    }
    // Adding a half rounds to the nearest frame, so a time made by FrameToTime does not fall one
    // frame short through float error.
    m_CurrentFrame = static_cast<int32_t>(std::trunc(m_Movie->GetFrameRate() * m_Playhead + 0.5f));
    if (m_Jumped) {
        // Sound commands run from the cursor up to the current frame, so moving it drops those of
        // the frames jumped over.
        m_Sfx->FrameCursor() = m_CurrentFrame;
        m_Jumped = false;
    }
    if (IsMovieReady()) {
        m_Movie->OnSoundCommand(m_CurrentFrame, m_MuteSounds ? nullptr : m_Sfx);
    }
    // Handled last, so the final frame is worked out before Stop can rewind. A range without
    // length holds even when m_HoldAtEnd is 0.
    if (reachedEnd) {
        if (m_HoldAtEnd != 0 || holdEmpty) {
            m_Mode = MODE_HELD;
            m_Finished = true;
        } else {
            Stop();
        }
    }
}

void FlashDialog::Draw() {
    if (!IsMovieReady() || m_Paused || m_Mode == MODE_STOPPED) {
        return;
    }
    m_TopDepth = GetDepth();
    if (m_DrawBackdrop) {
        GUIElement::Draw();
        ++m_TopDepth;
    }
    const GUIColour& c = GetFillColour();
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    const uint32_t tint = (channel(GetOpacity() * c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) |
                          channel(c.b);
    Rect rect = GetClientRect();
    if (m_Mirror) {
        // A negative width makes the movie draw leftwards from the right edge: x 10, width 100
        // becomes x 110, width -100.
        rect.x += rect.w;
        rect.w = -rect.w;
    }
    m_TopDepth = static_cast<uint32_t>(
        m_Movie->Render(rect, static_cast<int32_t>(m_TopDepth), m_CurrentFrame, tint, m_VariableHandler, m_Canvas));
}

void FlashMovieDialog::LoadOwnMovie(const char* movieName, T_ARCBANK* archiveBank, T_ARCBANK* soundArcBank,
                                    const char* subName) {
    // m_OwnMovie is a member, so it is destroyed before the base destructor calls Detach and has
    // to have unlinked the dialog by then.
    m_OwnMovie.Load(movieName, archiveBank, soundArcBank, subName, 0);
    SetMovie(&m_OwnMovie);
}

bool FlashMovieDialog::UnloadOwnMovie() { return m_OwnMovie.Unload(); }
