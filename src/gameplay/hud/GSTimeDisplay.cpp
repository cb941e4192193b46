// The base clock of the HUD: counting, formats, ticks and expiry.

#include "gameplay/hud/GSTimeDisplay.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "core/DebugPrint.h"
#include "core/LString.h"
#include "core/Text.h"
#include "gameplay/hud/HudText.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"

#include <cmath>
#include <cstdio>

TimeComponents GSTimeDisplay::GetTimeComponents(float time, int32_t format) {
    if (time < 0.0f) {
        DebugPrint("Warning: time == %f in GetTimeComponents()\n", double(time));
        time = 0.0f;
    }
    // Truncated to whole hundredths, then split with integers: 75.5 gives 7550, which is 75 and 50
    // in format 0, or 1, 15 and 50 in format 1. Format 2 turns 3725.5 into 1, 2 and 5.
    const int64_t t = int64_t(double(time) * 100.0);
    TimeComponents c;
    c.hundredths = int32_t(t % 100);
    switch (format) {
    case 0: c.seconds = int32_t(t / 100); break;
    case 2:
        c.hours = int32_t(t / 360000);
        c.minutes = int32_t((t % 360000) / 6000);
        c.seconds = int32_t((t % 6000) / 100);
        break;
    default:
        c.minutes = int32_t(t / 6000);
        c.seconds = int32_t((t % 6000) / 100);
        break;
    }
    return c;
}

// Any format other than 0 and 2 falls to the minutes form, matching the default case of
// GetTimeComponents. The output is cut to the capacity.
void GSTimeDisplay::FormatTime(float time, int32_t format, char* out, size_t capacity) {
    const TimeComponents c = GetTimeComponents(time, format);
    switch (format) {
    case 0: std::snprintf(out, capacity, "%02i'%02i", c.seconds, c.hundredths); break;
    case 2: std::snprintf(out, capacity, "%02i:%02i:%02i", c.hours, c.minutes, c.seconds); break;
    default: std::snprintf(out, capacity, "%02i:%02i'%02i", c.minutes, c.seconds, c.hundredths); break;
    }
}

GSTimeDisplay::GSTimeDisplay() : m_Text(true) {
    SetFont(&OutlinedFont::Medium());
    SetAutoHeight(true);
    SetBorderWidth(0);
    SetColour(0, 0, 0, 0, true);
    m_ClockStyle.fixedPitch = 0;
    m_ClockStyle.spacing = static_cast<uint16_t>(-3);
    m_ClockStyle.flags = TextStyle::ALIGN_CENTRE;
    m_ClockStyle.shadowColour = 0xFF000000u;
    SetTextStyle(m_ClockStyle);
    // Comes last because Reset reads GetHeight() for the rectangle, after the font, auto height
    // and border have been set.
    Reset();
}

GSTimeDisplay::~GSTimeDisplay() {
    m_WarningSound.Release();
    m_ExpirySound.Release();
}

// The tick point, its threshold and the warning switch are not touched here, so they carry over.
void GSTimeDisplay::Reset() {
    m_Time = 0.0f;
    m_Limit = 0;
    m_Direction = DOWN;
    m_Format = 1;
    m_Callback = nullptr;
    m_CallbackArgument = 0;
    m_Running = false;
    m_Expired = false;
    m_TickFlash = 0.0f;
    SetWarningSound(nullptr, nullptr);
    SetExpirySound(nullptr, nullptr);
    SetAlignment(1, 1);
    SetRect(320, 25, 65305, 100, int32_t(GetHeight()), true);
    SetClockColour(kNormalColour);
}

void GSTimeDisplay::SetWarningSound(const char* sample, SampleArchive* bank) {
    m_WarningSound.Release();
    // The flag is true only when both arguments are given and the sample was accepted; PlayWarning
    // relies on it.
    m_WarningAttached = sample && bank && m_WarningSound.SetSample(bank, sample, true);
}

void GSTimeDisplay::SetExpirySound(const char* sample, SampleArchive* bank) {
    m_ExpirySound.Release();
    m_ExpiryAttached = sample && bank && m_ExpirySound.SetSample(bank, sample, true);
}

void GSTimeDisplay::PlayWarning() {
    // A slot is asked for at each play; when none is had, the beep is skipped.
    if (!m_WarningAttached || !m_WarningSound.AcquireSlot()) return;
    m_WarningSound.SetVolume(Sound::kMaxVolume);
    m_WarningSound.Play();
}

void GSTimeDisplay::PlayExpiry() {
    if (!m_ExpiryAttached || !m_ExpirySound.AcquireSlot()) return;
    m_ExpirySound.SetVolume(Sound::kMaxVolume);
    m_ExpirySound.Play();
}

// Derived clocks change their counting by overriding UpdateTime, which this reaches virtually.
void GSTimeDisplay::Update() { UpdateTime(States::GetStepTime()); }

void GSTimeDisplay::CheckTick(float dt) {
    m_TickFlash -= dt;
    if (m_TickFlash < 0.0f) m_TickFlash = 0.0f;
    bool tick = false;
    // At most one tick a call. Counting down with tick point 10, the first tick comes at 10 or
    // below and moves the point to 9; a step that jumps several seconds catches up over the
    // following calls.
    if (m_Direction == DOWN && m_Time <= float(m_TickPoint)) {
        --m_TickPoint;
        tick = true;
    } else if (m_Direction == UP && m_Time >= float(m_TickPoint)) {
        ++m_TickPoint;
        tick = true;
    }
    if (!tick) return;
    m_TickFlash = 1.0f;
    if (!m_Expired && m_WarningEnabled && HasWarningSound()) PlayWarning();
}

void GSTimeDisplay::UpdateTime(float dt) {
    if (m_Running) {
        m_Time += m_Direction == UP ? dt : -dt;
        if (m_Time < 0.0f) m_Time = 0.0f;
        // Before the expiry test, so the tick that falls on the limit still sees m_Expired false.
        // The flash fades only in here, so a stopped clock keeps its tint.
        CheckTick(dt);
        // Counting down, the time is held at 0, so a negative limit is never reached and the clock
        // rests at 0 without expiring.
        if ((m_Direction == UP && m_Time >= float(m_Limit)) || (m_Direction == DOWN && m_Time <= float(m_Limit))) {
            Expire();
        }
    }
    UpdateColour();
    GUIElement::Update();
}

void GSTimeDisplay::AddTime(float dt) {
    m_Time += dt;
    if (m_Time < 0.0f) m_Time = 0.0f;
    // Moves the ticks to fit the new time, never above the threshold: with threshold 10, 4.5 plus
    // 3 gives 7.5 and the next tick at 6, while 4.5 plus 20 gives 24.5 and waits for 10.
    m_TickPoint = std::min(m_TickThreshold, int32_t(m_Time - 1.0f));
}

void GSTimeDisplay::SubTime(float dt) { AddTime(-dt); }

void GSTimeDisplay::Expire() {
    m_Time = m_Limit < 0 ? 0.0f : float(m_Limit);
    m_Running = false;
    // With the switch off or no expiry sound, the warning is left to play out and nothing replaces
    // it.
    if (m_StopWarningAtExpiry && HasExpirySound()) {
        m_WarningSound.Stop();
        PlayExpiry();
    }
    // Called with the time at its final value and running already cleared, but with IsExpired()
    // still false.
    if (m_Callback) m_Callback(this, m_CallbackArgument);
    m_Expired = true;
}

void GSTimeDisplay::SetClockColour(uint32_t argb) {
    m_Colour = argb;
    SetTextColour(int32_t((argb >> 16) & 0xFF), int32_t((argb >> 8) & 0xFF), int32_t(argb & 0xFF),
                  int32_t(argb >> 24));
}

void GSTimeDisplay::UpdateColour() {
    // A flash of 1 gives the full tick colour and 0 the normal one.
    SetClockColour(GSMenuGraphics::BlendColour(kTickColour, kNormalColour, m_TickFlash));
}

void GSTimeDisplay::Draw() {
    char time[32];
    FormatTime(m_Time, m_Format, time, sizeof time);
    lstring::Format(&m_Text, text::Get(kTimeText), time);
    TextPrinter* printer = GetFont();
    if (printer) {
        // The width is measured in the clock's own style, and the printer's style is then cleared
        // so that it doesn't stay set on the font.
        printer->UseStyle(&textStyle);
        const int32_t width = printer->GetWidth(m_Text);
        printer->UseStyle(nullptr);
        SetWidth(width + 10, true);
    }
    SetText(&m_Text);
    Dialog::Draw();
}
