// The clocks built on GSTimeDisplay: the mission clock, the pot timer and the bonus clock.

#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "core/LString.h"
#include "core/Text.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/hud/GSTimeDisplay.h"
#include "gameplay/hud/HudLinks.h"
#include "gameplay/hud/HudText.h"
#include "states/menu/GSMenuGraphics.h"

#include <algorithm>
#include <cstdio>

// ---- Mission clock ----

GSMissionClock::GSMissionClock() {
    m_Clip.SetAlignment(1, 1);
    m_Clip.SetLoop(false);
}

void GSMissionClock::LoadClip(const char* movieName, T_ARCBANK* bank) {
    m_ClipMovie.Load(movieName, bank, nullptr, nullptr, 0);
    m_Clip.SetMovie(&m_ClipMovie);
}

bool GSMissionClock::UnloadClip() {
    m_Clip.Stop();
    m_Clip.Detach();
    return m_ClipMovie.Unload();
}

// The flash time counts down apart from the clock's own time and stops at zero, the value
// UpdateColour takes as no flash.
void GSMissionClock::UpdateTime(float dt) {
    m_FlashTimer = std::max(m_FlashTimer - dt, 0.0f);
    GSTimeDisplay::UpdateTime(dt);
    // Only a flash still playing asks for the HUD: one held at its end would keep every
    // lower HUD movie (a UFO's warning, a speed camera's flash) paused to the mission's end.
    if (m_Clip.GetMode() == FlashDialog::MODE_PLAYING && GSHud::IsBuilt()) {
        g_Hud.GetFlashPriority().UpdatePriority(kClipPriority, &m_Clip);
    }
    m_Clip.Update();
}

// Only a gain starts the flash; a zero or negative change still reaches the base clock but leaves
// the flash timer and the clip alone. Another gain during a flash restarts both from the
// beginning.
void GSMissionClock::AddTime(float dt) {
    GSTimeDisplay::AddTime(dt);
    if (dt > 0.0f) {
        m_FlashTimer = m_FlashLength;
        m_Clip.PlayRange("collect_start", "collect_end", true);
    }
}

void GSMissionClock::UpdateColour() {
    if (m_FlashTimer <= 0.0f) {
        GSTimeDisplay::UpdateColour();
        return;
    }
    // The weight is the share of the flash still left: 0.5 remaining of a length of 2 gives 0.25.
    // The early return above means a finished flash never gets here.
    SetClockColour(GSMenuGraphics::BlendColour(kFlashColour, kNormalColour, m_FlashTimer / m_FlashLength));
}

void GSMissionClock::Draw() {
    // Set on each draw, so the clip follows the clock element when it is moved.
    m_Clip.SetPosition(int32_t(GetX()) - 32, int32_t(GetY()) - 4, true);
    m_Clip.SetDepth(GetDepth() - 20);
    m_Clip.Draw();
    GSTimeDisplay::Draw();
    GSMenuGraphics::DrawElementText(*this, text::Get(kLabelText), 130, -15, 2, TextStyle::ALIGN_RIGHT);
}

// ---- Pot timer ----

GSPotTimer::GSPotTimer() {
    SetSize(200, 200, true);
    SetAutoHeight(false);
    m_Direction = DOWN;
    m_Format = 1;
    for (TextStyle* s : {&m_TimeStyle, &m_PotStyle}) {
        s->fixedPitch = 0;
        // The cast stores -3 as its 16-bit pattern, 65533.
        s->spacing = static_cast<uint16_t>(-3);
        s->flags = TextStyle::ALIGN_RIGHT;
        s->lineSpacing = -4;
        s->colour = kValueColour;
    }
    m_TimeStyle.shadowColour = kTimeShadow;
    m_PotStyle.shadowColour = HudText::ShadowColour(255);
}

// Sets the countdown, with a negative time taken as zero, and the pot that drains after expiry.
// Both drain timers begin at zero, so the first UpdateTime with m_Expired set plays the warning
// and takes the first decrement at once.
void GSPotTimer::Start(float time, int32_t pot, int32_t decrement, float interval) {
    m_Time = std::max(time, 0.0f);
    SetTickPoint(int32_t(m_Time));
    m_Pot = pot;
    m_Decrement = decrement;
    m_Interval = interval;
    m_PotTimer = m_BeepTimer = 0.0f;
    SampleArchive* sounds = GetHudLinks().InGameSounds();
    SetWarningSound("timerWarning", sounds);
    SetExpirySound("timerExpiry", sounds);
}

// Clears the two sounds Start took from the in-game archive; Start has to run again to bring them
// back.
void GSPotTimer::DetachSounds() {
    SetWarningSound(nullptr, nullptr);
    SetExpirySound(nullptr, nullptr);
}

// The pot drains only once the clock has expired. With an interval of 0.5 it drops every half
// second, while the warning repeats every 2 seconds, four intervals.
void GSPotTimer::UpdateTime(float dt) {
    if (m_Expired) {
        m_PotTimer -= dt;
        m_BeepTimer -= dt;
        if (m_BeepTimer <= 0.0f) {
            PlayWarning();
            m_BeepTimer += 4.0f * m_Interval;
        }
        if (m_PotTimer <= 0.0f) {
            // The pot stops at zero even when the decrement is larger than what is left: 30 less
            // 50 gives 0.
            m_Pot = std::max(m_Pot - m_Decrement, 0);
            // Adding the interval instead of resetting the timer keeps the overshoot: from -0.02
            // with an interval of 0.5 the next wait is 0.48. At most one decrement is taken per
            // call.
            m_PotTimer += m_Interval;
        }
    }
    // Runs last, so an expiry set during this call starts the drain on the next one.
    GSTimeDisplay::UpdateTime(dt);
}

// Stacks label, time, label and pot by moving one rectangle downwards. Each label advances it by
// the line height less 5, which pulls the value up close beneath its label.
void GSPotTimer::Draw() {
    const Rect client = GetClientRect();
    TextPrinter& shared = HudText::Small();
    TextPrinter& first = HudText::Medium();
    TextStyle label = g_Hud.GetTextStyle();
    label.flags = TextStyle::ALIGN_RIGHT;
    const int32_t sharedLine = HudText::LineHeight(shared, label);
    const uint32_t depth = GetDepth();
    Rect r = client;
    HudText::Draw(shared, label, text::Get(247), r, depth);
    r.y += sharedLine - 5;
    char value[32];
    FormatTime(m_Time, m_Format, value, sizeof value);
    HudText::Draw(first, m_TimeStyle, value, r, depth);
    r.y += HudText::LineHeight(first, m_TimeStyle);
    HudText::Draw(shared, label, text::Get(246), r, depth);
    r.y += sharedLine - 5;
    GSMenuGraphics::FormatNumber(GetPot(), value, int32_t(sizeof value), '$');
    HudText::Draw(first, m_PotStyle, value, r, depth);
}

// ---- Bonus clock ----

GSBonusClock::GSBonusClock() {
    m_Scale.value = m_Scale.target = 1.0f;
    m_Scale.rate = 1.0f;
    m_TimeStyle.fixedPitch = 0;
    m_TimeStyle.spacing = static_cast<uint16_t>(-3);
}

// Restores expiry, opacity and scale along with the time, so a clock that has faded out can be
// started again.
void GSBonusClock::Start(float time) {
    SetTickPoint(10);
    m_Time = std::max(time, 0.0f);
    m_Limit = 0;
    m_Direction = DOWN;
    m_Expired = false;
    SetOpacity(1.0f, false);
    m_TimeStyle.lineSpacing = -4;
    m_TimeStyle.flags = TextStyle::ALIGN_RIGHT;
    m_TimeStyle.scale = 1.0f;
    m_Scale.value = m_Scale.target = 1.0f;
}

// An expired clock accepts no more time. Otherwise the digits jump to 1.2 times their size and
// shrink back at a rate of 1.0, which takes about 0.2 seconds.
void GSBonusClock::AddTime(float dt) {
    if (m_Expired) return;
    GSTimeDisplay::AddTime(dt);
    m_Scale.value = 1.2f;
    m_Scale.target = 1.0f;
}

// The thresholds below look at the time as it stood before this step's countdown, since the base
// clock is updated last.
void GSBonusClock::UpdateTime(float dt) {
    m_Clip.Update();
    m_Scale.Update(dt);
    if (m_Time < 10.0f) m_Clip.Lose();
    // Fades over the last half second: 0.25 seconds left gives an opacity of 0.5.
    if (m_Time < 0.5f) SetOpacity(2.0f * m_Time, true);
    // Time gained after the clock fell below ten seconds puts the tick point back to 10.
    if (m_Time > 10.0f) SetTickPoint(10);
    GSTimeDisplay::UpdateTime(dt);
}

void GSBonusClock::Draw() {
    m_Clip.Draw();
    const uint32_t alpha = HudText::AlphaOf(GetOpacity());
    TextPrinter& first = HudText::Medium();
    TextPrinter& shared = HudText::Small();
    TextStyle label = g_Hud.GetTextStyle();
    label.flags = TextStyle::ALIGN_RIGHT;
    label.scale = 1.1f;
    label.colour = HudText::TextColour(alpha);
    label.shadowColour = HudText::ShadowColour(alpha);
    Rect r = GetClientRect();
    r.y += HudText::LineHeight(shared, label) - 5;
    TextStyle time = m_TimeStyle;
    time.scale = m_Scale.value;
    time.colour = (alpha << 24) | 0xFFCC33u;
    time.shadowColour = (alpha << 24) | 0x800000u;
    char value[32];
    FormatTime(m_Time, m_Format, value, sizeof value);
    HudText::Draw(first, time, value, r, GetDepth());
    // The label sits in a fixed screen rectangle whose right edge is 614, whereas the time is laid
    // out from the element's client rectangle.
    HudText::Draw(shared, label, text::Get(kLabelText), HudText::MakeRect(614 - 300, 5, 300, 60), GetDepth());
}
