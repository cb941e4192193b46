#pragma once
// The HUD's clocks. GSTimeDisplay counts a time up or down, shows it in one of three
// formats through text 25, ticks once a second from its tick point on (a beep and a red
// flash that fades within the second), and expires once, at its limit, with a sound and
// a callback. Three clocks build on it:
//
// GSMissionClock: the mission timer; added time flashes it blue and plays its clip.
// GSPotTimer: a countdown, then a cash pot that shrinks by a decrement every interval
//   (not below 0) with a beep every four intervals; the parking challenge's.
// GSBonusClock: the driving state's bonus countdown in the top right corner, with its
//   delivery clip (the lose clip under ten seconds) and a pulse when time is added.
//
// Formats (t = whole hundredths of the time): 0 "SS'hh" (seconds not wrapped at 60),
// 1 "MM:SS'hh", 2 "HH:MM:SS". A negative time is logged and shown as 0.

#include "gameplay/hud/EventClips.h"
#include "sound/Sound.h"
#include "states/gui/Dialog.h"
#include "states/gui/ValueTween.h"

#include <cstdint>

class SampleArchive;
class GSTimeDisplay;

using ClockCallback = void (*)(GSTimeDisplay* clock, uint32_t argument);

struct TimeComponents {
    int32_t hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

class GSTimeDisplay : public Dialog {
public:
    enum Direction : int32_t { UP = 0, DOWN = 1 };
    static constexpr uint32_t kNormalColour = 0xFFFFFFFFu;
    static constexpr uint32_t kTickColour = 0xFFFF0000u;
    static constexpr uint32_t kTimeText = 25;

    GSTimeDisplay();
    ~GSTimeDisplay() override;
    // UpdateTime with the step time.
    void Update() override;
    // The time in its format through text 25; the width follows the text.
    void Draw() override;

    virtual void UpdateTime(float dt);
    virtual void AddTime(float dt);
    virtual void SubTime(float dt);
    // The text colour: the normal colour blended toward the tick colour by the tick flash.
    virtual void UpdateColour();
    // The sounds (tests replace them).
    virtual bool HasWarningSound() const { return m_WarningAttached; }
    virtual bool HasExpirySound() const { return m_ExpiryAttached; }
    virtual void PlayWarning();
    virtual void PlayExpiry();

    // Time 0, limit 0, counting down, format 1, no callback, not running, no sounds; at
    // (320, 25), depth 65305, 100 wide, centred.
    void Reset();
    // The time reaches its limit: running stops, the expiry sound plays (the warning
    // stops), the callback runs, the clock is expired.
    void Expire();
    // A sample of the bank; both null detach (and release) the sound.
    void SetWarningSound(const char* sample, SampleArchive* bank);
    void SetExpirySound(const char* sample, SampleArchive* bank);

    void SetTime(float seconds) { m_Time = seconds < 0.0f ? 0.0f : seconds; }
    void SetLimit(int32_t seconds) { m_Limit = seconds; }
    void SetDirection(int32_t direction) { m_Direction = direction; }
    void SetFormat(int32_t format) { m_Format = format; }
    void SetRunning(bool running) { m_Running = running; }
    void SetCallback(ClockCallback callback, uint32_t argument) {
        m_Callback = callback;
        m_CallbackArgument = argument;
    }
    // The tick point and the threshold (whole seconds).
    void SetTickPoint(int32_t seconds) { m_TickPoint = m_TickThreshold = seconds; }
    void SetWarningEnabled(bool on) { m_WarningEnabled = on; }

    float GetTime() const { return m_Time; }
    int32_t GetLimit() const { return m_Limit; }
    int32_t GetTickPoint() const { return m_TickPoint; }
    float GetTickFlash() const { return m_TickFlash; }
    bool IsRunning() const { return m_Running; }
    bool IsExpired() const { return m_Expired; }
    int32_t GetFormat() const { return m_Format; }
    uint32_t GetTextColourARGB() const { return m_Colour; }

    // The components of a time (a negative one is logged and taken as 0).
    static TimeComponents GetTimeComponents(float time, int32_t format);
    // The time written in a format.
    static void FormatTime(float time, int32_t format, char* out, size_t capacity);

protected:
    // The tick of this call, when one is due: the flash and the warning beep.
    void CheckTick(float dt);
    void SetClockColour(uint32_t argb);

    TextStyle m_ClockStyle;
    float m_TickFlash = 0.0f;
    bool m_StopWarningAtExpiry = true;
    bool m_WarningEnabled = true;
    bool m_Running = false;
    uint32_t m_CallbackArgument = 0;
    bool m_Expired = false;
    float m_Time = 0.0f;
    int32_t m_Limit = 0;
    int32_t m_Direction = DOWN;
    int32_t m_Format = 1;
    lstring m_Text;
    Sound m_WarningSound;
    Sound m_ExpirySound;
    bool m_WarningAttached = false;
    bool m_ExpiryAttached = false;
    int32_t m_TickPoint = 0;
    int32_t m_TickThreshold = 0;
    ClockCallback m_Callback = nullptr;
    uint32_t m_Colour = kNormalColour;
};

class GSMissionClock : public GSTimeDisplay {
public:
    static constexpr uint32_t kFlashColour = 0xFF0000FFu;
    static constexpr uint32_t kLabelText = 182;
    // The flash priority index of its clip: that of the cash animations.
    static constexpr int32_t kClipPriority = 6;

    GSMissionClock();
    void UpdateTime(float dt) override;
    void AddTime(float dt) override;
    void UpdateColour() override;
    void Draw() override;
    void LoadClip(const char* movieName, T_ARCBANK* bank);
    bool UnloadClip();
    float GetFlashTimer() const { return m_FlashTimer; }
    FlashDialog& Clip() { return m_Clip; }

private:
    float m_FlashTimer = 0.0f;
    float m_FlashLength = 1.0f;
    FlashDialog m_Clip;
    FlashArcData m_ClipMovie;
};

class GSPotTimer : public GSTimeDisplay {
public:
    static constexpr uint32_t kValueColour = 0xFFFFCC33u;
    static constexpr uint32_t kTimeShadow = 0xFF800000u;

    GSPotTimer();
    void UpdateTime(float dt) override;
    void Draw() override;
    // Time (not below 0, also the tick point), pot, decrement and interval; the in-game
    // warning and expiry sounds.
    void Start(float time, int32_t pot, int32_t decrement, float interval);
    void DetachSounds();
    void StopTicking() {
        m_WarningEnabled = false;
        m_Running = false;
    }
    int32_t GetPot() const { return m_Pot < 0 ? 0 : m_Pot; }
    // A knock or a gift: the pot changes by the amount, never below 0.
    void AddToPot(int32_t amount) { m_Pot = m_Pot + amount < 0 ? 0 : m_Pot + amount; }

private:
    TextStyle m_TimeStyle;
    TextStyle m_PotStyle;
    int32_t m_Pot = 0;
    int32_t m_Decrement = 0;
    float m_Interval = 0.0f;
    float m_PotTimer = 0.0f;
    float m_BeepTimer = 0.0f;
};

class GSBonusClock : public GSTimeDisplay {
public:
    static constexpr uint32_t kLabelText = 182;

    GSBonusClock();
    void UpdateTime(float dt) override;
    void AddTime(float dt) override;
    void Draw() override;
    // Ticks from 10 s; counting down to 0; fades in.
    void Start(float time);
    bool IsRunningBonus() const { return m_Time >= 0.1f && !m_Expired; }
    GSDeliveryClip& Clip() { return m_Clip; }
    float GetScale() const { return m_Scale.value; }

private:
    ValueTween m_Scale;
    TextStyle m_TimeStyle;
    TextStyle m_LabelStyle;
    GSDeliveryClip m_Clip;
};
