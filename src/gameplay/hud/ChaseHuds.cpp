/*
 * Drives the HUD widgets for the police chase, biker chase, hobo and UFO attack encounters. Each
 * keeps a clip state, plays labelled parts of its movie and moves on when ClipDone reports the
 * end, so its Update has to be called every step. Callers only request phases and supply a
 * progress, value or fraction. The pointer, bar or meter is laid over the dialog movie and follows
 * that state.
 */
#include "gameplay/hud/ChaseHuds.h"

#include "gameplay/hud/GSHud.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint32_t kPointerDepth = 65315;
} // namespace

// ---- Police chase ----

GSPoliceChaseHud::GSPoliceChaseHud() {
    m_Dialog.SetPosition(320, 56, true);
    m_Pointer.SetPosition(320, 93, true);
    m_Pointer.SetDepth(kPointerDepth);
    Reset();
}

void GSPoliceChaseHud::Reset() {
    m_ClipState = OFF;
    m_PendingOut = 0;
    m_Done = false;
    m_Dialog.Stop();
}

void GSPoliceChaseHud::Begin() {
    m_ClipState = CHASE;
    m_PendingOut = 0;
    m_Done = false;
    Play("begin_police", "end_police");
    m_Pointer.StartPop(0.0f, 0.15f, 0.1f, 1.2f, 0.0f, 1.0f);
}

void GSPoliceChaseHud::SetProgress(float progress) {
    const float f = std::clamp(progress, 0.0f, 1.0f);
    // The pointer spans 100 pixels centred on the dialog: with the dialog at 320, progress 0.25
    // puts it at 295.
    m_Pointer.SetX(int32_t(100.0f * f) + int32_t(m_Dialog.GetX() - 50.0f), true);
    m_Pointer.SetDepth(kPointerDepth);
    // Exactly 0.5 counts as escaped. Step reads this when the opening clip ends, so progress must
    // be set by then; later changes move the pointer but don't swap the result clip.
    m_Result = f <= 0.5f ? ESCAPED : CAUGHT;
}

// Records which exit to play: 1 is caught, any other nonzero value is escaped. A request made
// during the opening or result clip waits until the result clip has finished.
void GSPoliceChaseHud::Out(int32_t which) {
    if (m_ClipState == OFF) return;
    m_PendingOut = which;
}

void GSPoliceChaseHud::Step() {
    switch (m_ClipState) {
    case CHASE:
        m_ClipState = RESULT;
        Play(m_Result == CAUGHT ? "caught_hl_start" : "escaped_hl_start",
             m_Result == CAUGHT ? "caught_hl_end" : "escaped_hl_end");
        break;
    case RESULT:
        if (m_PendingOut == 0) break; // the result holds until the chase is over
        Play(m_PendingOut == 1 ? "caught_out_start" : "escaped_out_start",
             m_PendingOut == 1 ? "caught_out_end" : "escaped_out_end");
        m_ClipState = OUT;
        m_Pointer.SetSecondScaleAnim(0.0f, 0.2f, 0.0f, 1.0f, false, false);
        break;
    case OUT:
        m_ClipState = OFF;
        m_PendingOut = 0;
        break;
    default: break;
    }
}

void GSPoliceChaseHud::Update() {
    GUIElement::Update();
    RequestWhileShowing(kPriority);
    m_Dialog.Update();
    m_Pointer.Update();
    if (m_ClipState != OFF && ClipDone()) Step();
    // Leaving takes both the clip state and the pointer: m_Done waits until the pointer's second
    // animation has stopped and its scale is below 0.9.
    if ((m_ClipState == OUT || m_ClipState == OFF) && !(m_Pointer.GetAnimFlags() & MenuAnimImage::STAGE2_RUNNING) &&
        m_Pointer.scaleX < 0.9f) {
        m_Done = true;
    }
}

void GSPoliceChaseHud::Draw() {
    m_Dialog.Draw();
    if (m_ClipState != OFF && !m_Dialog.IsPaused()) m_Pointer.Draw();
}

// ---- Biker chase ----

GSBikerChaseHud::GSBikerChaseHud() {
    m_Dialog.SetPosition(320, 116, true);
    m_Bar.segmentWidth = 9;
}

void GSBikerChaseHud::Intro() {
    m_ClipState = INTRO;
    PlayNamed("intro");
}

void GSBikerChaseHud::Loss() {
    m_ClipState = LOSS;
    PlayNamed("loss");
}

void GSBikerChaseHud::Outro() {
    m_ClipState = OUTRO;
    PlayNamed("outro");
}

void GSBikerChaseHud::Update(float value) {
    GUIElement::Update();
    RequestWhileShowing(kPriority);
    // The value is taken only while the bar is up, so during a clip the last one is kept. A loss
    // clip returns to SHOWN, and the bar then resumes with the current value.
    if (m_ClipState == SHOWN) m_Value = value;
    m_Dialog.Update();
    if (!ClipDone()) return;
    if (m_ClipState == INTRO || m_ClipState == LOSS) {
        m_ClipState = SHOWN;
    } else if (m_ClipState == OUTRO) {
        m_ClipState = OFF;
    }
}

void GSBikerChaseHud::Draw() {
    m_Dialog.Draw();
    if (m_ClipState != SHOWN || m_Dialog.IsPaused()) return;
    m_Bar.Draw(m_Value, 320 - m_Bar.Width() / 2, int32_t(m_Dialog.GetY()) + 37, m_Dialog.GetDepth() + 2);
}

// ---- Hobo ----

GSHoboHud::GSHoboHud() {
    m_Dialog.SetPosition(320, 126, true);
    m_Meter.SetAlignment(1, 1);
    m_Meter.SetPosition(320, 126, true);
    m_Meter.SetDepth(65315);
    m_ClipState = INITIAL;
}

void GSHoboHud::Load(const char* mainMovie, const char* meterMovie, T_ARCBANK* bank) {
    HudClipWidget::Load(mainMovie, bank);
    m_MeterMovie.Load(meterMovie, bank, nullptr, nullptr, 0);
    m_Meter.SetMovie(&m_MeterMovie);
}

bool GSHoboHud::IsReady() { return HudClipWidget::IsReady() && m_Meter.IsMovieReady(); }

bool GSHoboHud::Unload() {
    m_Meter.Stop();
    m_Meter.Detach();
    // Both unloads run before their results are combined; joining the calls directly with && would
    // skip the main movie whenever the meter's returned false. The meter is detached first because
    // it points at m_MeterMovie.
    const bool meter = m_MeterMovie.Unload();
    const bool main = HudClipWidget::Unload();
    return meter && main;
}

void GSHoboHud::Start() {
    m_ClipState = INTRO;
    PlayNamed("intro");
    m_Meter.PlayRange("intro_start", "intro_end", true);
}

float GSHoboHud::MeterTime(float value) const {
    // Out-of-range values are clamped to the ends. The centre and spans are filled in only when
    // the intro ends, so this must not be called earlier.
    const float v = std::clamp(value, -100.0f, 100.0f);
    return m_Centre + (v <= 0.0f ? m_LeftSpan : m_RightSpan) * 0.01f * v;
}

void GSHoboHud::End(bool won) {
    m_ClipState = OUTRO;
    // The ambient clip leaves looping on, and the outro has to end for Update to reach OFF.
    m_Dialog.SetLoop(false);
    if (won) {
        PlayNamed("outro_win");
        m_Meter.PlayRange("middle_outro_start", "middle_outro_end", true);
    } else {
        PlayNamed("outro");
        // A loss picks the meter's exit by the last value given to Update; exactly 0 counts as
        // left.
        const bool left = m_Value <= 0.0f;
        m_Meter.PlayRange(left ? "left_outro_start" : "right_outro_start", left ? "left_outro_end" : "right_outro_end",
                          true);
    }
}

void GSHoboHud::Update(float value) {
    GUIElement::Update();
    RequestWhileShowing(kPriority);
    // The meter copies the dialog's pause so that the two movies stay in step.
    m_Meter.SetPaused(m_Dialog.IsPaused());
    m_Value = value;
    m_Dialog.Update();
    m_Meter.Update();
    if (m_ClipState == AMBIENT) {
        // While ambient, the meter is not left to play: each step seeks it to the time for the
        // current value.
        m_Meter.SeekTo(MeterTime(value));
    } else if (m_ClipState == INTRO && ClipDone()) {
        m_ClipState = AMBIENT;
        PlayNamed("ambient");
        m_Dialog.SetLoop(true);
        // The centre lies midway between the two start labels: 2.0 and 3.0 give 2.5. It must be
        // set before the spans, which are measured from it.
        m_Centre = (m_Meter.LabelTime("right_start") + m_Meter.LabelTime("left_start")) / 2.0f;
        m_LeftSpan = m_Meter.LabelTime("left_end") - m_Centre;
        m_RightSpan = m_Centre - m_Meter.LabelTime("right_end");
        m_Meter.SeekTo(MeterTime(value));
    } else if ((m_ClipState == INITIAL || m_ClipState == OUTRO) && ClipDone()) {
        m_ClipState = OFF;
    }
}

void GSHoboHud::Draw() {
    m_Dialog.Draw();
    m_Meter.Draw();
}

// ---- UFO attack ----

GSUfoAttackHud::GSUfoAttackHud() {
    m_Dialog.SetPosition(320, 80, true);
    m_Bar.segmentWidth = 8;
}

void GSUfoAttackHud::Update() {
    GUIElement::Update();
    // Applies a requested state once, on the first Update after it changes, so the clip isn't
    // restarted every step.
    if (m_Wanted != m_ClipState) {
        m_ClipState = m_Wanted;
        // Clears what the attack clip turned on, so the intro and outro play through once.
        m_Dialog.SetLoop(false);
        m_Dialog.SetPingPong(false);
        switch (m_ClipState) {
        case INTRO: PlayNamed("intro"); break;
        case ATTACK:
            PlayNamed("attack");
            m_Dialog.SetLoop(true);
            m_Dialog.SetPingPong(true);
            break;
        case OUTRO: PlayNamed("outro"); break;
        default: m_Dialog.Stop(); break;
        }
    }
    // Once its outro has played the widget is closed: it no longer asks for the HUD's
    // flash priority, which would keep lower flashes (the stolen cargo's loss flash)
    // paused for as long as its owner lingers.
    const bool outroDone = m_ClipState == OUTRO && ClipDone();
    // This range test relies on INTRO, ATTACK and OUTRO staying consecutive in the enum.
    const bool wanted = m_ClipState >= INTRO && m_ClipState <= OUTRO && !outroDone;
    if (wanted) {
        RequestPriority(kPriority);
        if (GSHud::IsShowing()) HoldOffGame();
    } else {
        m_Dialog.SetPaused(true);
    }
    m_Dialog.Update();
}

bool GSUfoAttackHud::IsClosed() const {
    // A request not yet applied by Update decides the answer: a pending intro already counts as
    // open, a pending stop as closed.
    if (m_Wanted != m_ClipState) return m_Wanted == NONE || m_Wanted == STOP;
    return m_ClipState == NONE || m_ClipState == STOP || (m_ClipState == OUTRO && ClipDone());
}

void GSUfoAttackHud::Draw() {
    m_Dialog.Draw();
    if (m_ClipState != ATTACK || m_Dialog.IsPaused()) return;
    // The bar takes a percentage, so a fraction of 0.25 is passed as 25.
    m_Bar.Draw(m_Fraction * 100.0f, 320 - m_Bar.Width() / 2 + 2, int32_t(m_Dialog.GetY()) + 45,
               m_Dialog.GetDepth() + 2);
}
