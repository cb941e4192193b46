#pragma once
// The HUD clips of events, missions and the driving state:
//
// GSResourceIconFlash (priority 2): "GainFlash" or "LossFlash" (with the language suffix)
//   with its third image replaced by the resource's icon ("ResIcon<n>" of archive
//   "ResIconArc<n>"); loads on demand and plays once, at (320, 5), top-aligned.
// GSDeliveryClip: the driving state's delivery clips, right edge at x 615, centred on
//   y 60 (on screen under the bonus clock): intro, a held middle,
//   lose, bonus, the win and lose outros, and the delivery clips; once ended, further
//   requests are ignored.
// GSMissionCountdown (priority 8): "potWarning" (with the language suffix): ten seconds
//   counting down, the lost clip and the outro, or the won clip of the second reached.
// GSMissionScore: "left_title" beside a "count / total" score with label 670.
// GSDamageBar: a bar movie held at the value and an overlay movie that flashes a bad hit.
// GSDrainMeter: at (373, 372): intro, waiting, a meter draining from "full" to "none" in
//   five seconds (the player's truck drains while it does), then the outro.

#include "gameplay/hud/HudClipWidget.h"

#include <cstdint>

class Archive;

class GSResourceIconFlash : public HudClipWidget {
public:
    static constexpr int32_t kPriority = 2;

    GSResourceIconFlash();
    // Streams the movie and the resource's icon archive; the flash plays once both are in.
    void Start(bool gain, int32_t resourceIndex, T_ARCBANK* bank);
    void Update() override;
    bool IsFinished() const { return m_Finished; }
    bool IsPlaying() const { return m_Started && !m_Finished; }
    // Polled: the movie and the icon archive go.
    bool Unload();

private:
    Archive* m_IconArchive = nullptr;
    int32_t m_Resource = -1;
    bool m_Requested = false;
    bool m_Started = false;
    bool m_Finished = false;
};

class GSDeliveryClip : public HudClipWidget {
public:
    enum State : int32_t {
        STOP = 0,
        INTRO = 1,
        HOLD = 2,
        LOSE = 3,
        BONUS = 4,
        OUTRO_WIN = 5,
        OUTRO_LOSE = 6,
        DELIVERY = 7,
        DELIVERY_HOLD = 8,
        DELIVERY_WIN = 9,
        DELIVERY_LOST = 10
    };

    GSDeliveryClip();
    void Update() override;
    void Start();
    void Lose();
    void End(bool won);
    void Bonus();
    void Delivery();
    // Plays the clip of the state (run once the current clip has finished).
    void Step();

    bool HasEnded() const { return m_Ended; }
    bool InDeliveryMode() const { return m_DeliveryMode; }

private:
    bool m_Ended = false;
    bool m_DeliveryMode = false;
};

class GSMissionCountdown : public HudClipWidget {
public:
    static constexpr int32_t kPriority = 8;

    GSMissionCountdown();
    void Update() override;
    // "10secs".."lost_start": state 2.
    void Start();
    // The won clip of the second the countdown has reached (states above 1), else done.
    void Won();
    // A countdown still counting plays its outro and ends (the clock has time again);
    // otherwise nothing.
    void Cancel();
    // The second the countdown shows: the first of 10 down to 1 whose label "<n>secs" the
    // playhead has not reached gives n + 1 (at most 10); 1 once all are reached.
    int32_t SecondsShown() const;
    bool IsLost() const { return m_Lost; }

private:
    bool m_Lost = false;
};

class GSMissionScore : public HudClipWidget {
public:
    enum State : int32_t { IDLE = 0, COUNTING = 1, LOST = 2, DONE = 3 };
    static constexpr uint32_t kLabelText = 670;

    GSMissionScore();
    void Update() override;
    void Draw() override;
    // True once the movie is ready; the first time, the intro plays (then holds).
    bool IsReady();
    void SetScore(int32_t count, int32_t total) {
        m_Count = count;
        m_Total = total;
    }
    void Collect();
    void SetLost(bool lost) { m_ClipState = lost ? LOST : COUNTING; }
    void OutroWin();
    int32_t GetCount() const { return m_Count; }
    int32_t GetTotal() const { return m_Total; }

private:
    int32_t m_Count = 0;
    int32_t m_Total = 0;
    float m_IntroEnd = 0.0f;
    bool m_Started = false;
    bool m_ClipPlaying = false;
};

class GSDamageBar : public HudClipWidget {
public:
    GSDamageBar();
    // The bar movie (this widget's) and the overlay movie.
    void Load(const char* barMovie, const char* overlayMovie, T_ARCBANK* bank);
    bool IsReady();
    bool Unload();
    void Update() override;
    void Draw() override;
    void Intro() { m_Overlay.PlayRange("intro_start", "intro_end", true); }
    void Outro() { m_Overlay.PlayRange("outro_start", "outro_end", true); }
    // 0..100: the bar is held at its time; a drop flashes a bad hit.
    void SetValue(float value);
    // The bar's time for a value.
    float BarTime(float value) const;
    FlashDialog& Overlay() { return m_Overlay; }
    float GetValue() const { return m_Value; }

private:
    FlashDialog m_Overlay;
    FlashArcData m_OverlayMovie;
    float m_Value = 100.0f;
};

class GSDrainMeter : public HudClipWidget {
public:
    enum State : int32_t { OFF = 0, INTRO = 1, WAITING = 2, DRAINING = 3, OUTRO = 4 };

    GSDrainMeter();
    void Update() override;
    // A rise starts the intro (from off or the outro); the same count again stops the
    // meter at 0; a drop to 0 or more drains again from full.
    void SetCount(int32_t count);
    void Refill() { m_Fraction = 1.0f; }
    int32_t GetCount() const { return m_Count; }
    float GetFraction() const { return m_Fraction; }
    // The meter's time for the fraction left.
    float MeterTime(float fraction) const;

private:
    int32_t m_Count = 0;
    float m_Fraction = 1.0f;
};
