#pragma once
// The HUD clips of the chases and encounters, each with its flash priority:
//
// GSPoliceChaseHud (9): "begin_police".."end_police", then the caught or escaped
//   highlight, then the caught or escaped out-clip; a balance pointer slides 100 pixels
//   across the clip's centre with the chase's progress (escaped at 0.5 or less).
//   States: 0 off, 1 chase, 2 result, 3 out.
// GSBikerChaseHud (11): intro, loss and outro clips, the ten-segment bar (9 wide) while
//   it shows. States: 0 off, 1 intro, 2 loss, 3 shown, 4 outro.
// GSHoboHud (12): intro, a looping ambient clip with the meter's needle, then the win or
//   lose outro; a second movie is the meter. States: 1 initial, 2 intro, 3 ambient,
//   4 outro.
// GSUfoAttackHud (3): intro, a swinging attack clip and outro as its owner wants them,
//   with the ten-segment bar (8 wide). Wanted clips: 1 intro, 2 attack, 3 outro, 4 stop.
//
// The chase widgets hold the in-game state's pause and camera changes off while they
// show; each is paused (not drawn, not advancing) while a higher priority plays.

#include "gameplay/hud/HudClipWidget.h"
#include "states/widgets/MenuImage.h"

#include <cstdint>

class PCMaterial;

class GSPoliceChaseHud : public HudClipWidget {
public:
    enum State : int32_t { OFF = 0, CHASE = 1, RESULT = 2, OUT = 3 };
    enum Result : int32_t { CAUGHT = 0, ESCAPED = 1 };
    static constexpr int32_t kPriority = 9;

    GSPoliceChaseHud();
    void Update() override;
    void Draw() override;
    void Reset();
    void Begin();
    // Progress 0..1; the pointer's place and the result follow it.
    void SetProgress(float progress);
    void SetPointerImage(PCMaterial* image) { m_Pointer.SetImage(image, true); }
    // The out-clip of the outcome plays once the current clip has (or at once when the
    // result holds).
    void CaughtOut() { Out(1); }
    void EscapedOut() { Out(2); }
    // Moves the sequence on (run when the current clip has finished).
    void Step();

    int32_t GetResult() const { return m_Result; }
    int32_t GetPendingOut() const { return m_PendingOut; }
    bool IsDone() const { return m_Done; }
    MenuAnimImage& Pointer() { return m_Pointer; }

private:
    void Out(int32_t which);

    int32_t m_Result = ESCAPED;
    int32_t m_PendingOut = 0;
    bool m_Done = false;
    MenuAnimImage m_Pointer;
};

class GSBikerChaseHud : public HudClipWidget {
public:
    enum State : int32_t { OFF = 0, INTRO = 1, LOSS = 2, SHOWN = 3, OUTRO = 4 };
    static constexpr int32_t kPriority = 11;

    GSBikerChaseHud();
    // The value (0..100) shows in the bar while the widget shows.
    void Update(float value);
    void Update() override { Update(m_Value); }
    void Draw() override;
    void Intro();
    void Loss();
    void Outro();
    float GetValue() const { return m_Value; }
    const SegmentedBar& Bar() const { return m_Bar; }

private:
    SegmentedBar m_Bar;
    float m_Value = 0.0f;
};

class GSHoboHud : public HudClipWidget {
public:
    enum State : int32_t { OFF = 0, INITIAL = 1, INTRO = 2, AMBIENT = 3, OUTRO = 4 };
    static constexpr int32_t kPriority = 12;

    GSHoboHud();
    // Both movies: the main one ("hobometer") and the meter ("hobogauge").
    void Load(const char* mainMovie, const char* meterMovie, T_ARCBANK* bank);
    bool IsReady();
    bool Unload();
    void Start();
    // The hobo's lean, -100 (left) .. 100 (right), shown by the meter while ambient.
    void Update(float value);
    void Update() override { Update(m_Value); }
    void Draw() override;
    // The outro: won, or lost to the side of the last value.
    void End(bool won);
    // Where the meter is held for a value (valid once the ambient clip has started).
    float MeterTime(float value) const;

    FlashDialog& Meter() { return m_Meter; }

private:
    FlashDialog m_Meter;
    FlashArcData m_MeterMovie;
    float m_Value = 0.0f;
    float m_Centre = 0.0f, m_LeftSpan = 0.0f, m_RightSpan = 0.0f;
};

class GSUfoAttackHud : public HudClipWidget {
public:
    enum Wanted : int32_t { NONE = 0, INTRO = 1, ATTACK = 2, OUTRO = 3, STOP = 4 };
    static constexpr int32_t kPriority = 3;

    GSUfoAttackHud();
    void Update() override;
    void Draw() override;
    void SetWanted(int32_t clip) { m_Wanted = clip; }
    // The bar's fraction 0..1.
    void SetFraction(float fraction) { m_Fraction = fraction; }
    int32_t GetPlaying() const { return m_ClipState; }
    int32_t GetWanted() const { return m_Wanted; }
    // Nothing shows: never opened, stopped, or the outro has played out.
    bool IsClosed() const;
    const SegmentedBar& Bar() const { return m_Bar; }

private:
    SegmentedBar m_Bar;
    int32_t m_Wanted = NONE;
    float m_Fraction = 0.0f;
};
