#pragma once
// The overlay shown while the game moves the player between places: a progress movie
// ("transflash") near the top whose playhead stands between "movement_start" and
// "movement_end" in proportion to the progress, with the percentage printed where the
// movie tags an image "percent", and a hint movie ("transhint") near the bottom that
// plays an intro, loops its ambient part and leaves through an outro. Both are HUD
// dialogs. The top state owns the one overlay and updates it every step; gameplay code
// asks for it with g_TransitionZone and feeds it progress.
//
// Transition state: 0 idle, 1 running, 2 loading, 3 unloading. Progress state: 0 idle,
// 1 intro (or outro) playing, 2 following the progress, 3 finishing, 4 done. Hint
// state: 0 idle, 1 intro, 2 ambient loop, 3 outro, 4 done.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "states/flash/FlashDialog.h"

#include <cstdint>

class FlashTransition {
public:
    static constexpr uint32_t kDialogDepth = 65075;
    static constexpr uint32_t kPercentDepth = 65125;
    // The hint comes back after this long while the progress movie still runs.
    static constexpr float kHintRepeat = 20.0f;

    FlashTransition();
    ~FlashTransition();
    FlashTransition(const FlashTransition&) = delete;
    FlashTransition& operator=(const FlashTransition&) = delete;

    void Update();
    void Load();
    bool IsLoaded();
    void Start();
    // Polled: true once both movies are unloaded.
    bool Stop();
    void BeginIntro();
    void BeginOutro();
    void StartIntro();
    void SetProgress(float fraction, int32_t percent);
    // The motion of what is being carried (a value and its speed), kept for the movie.
    void SetMotion(float value, float speed) {
        m_MotionValue = value;
        m_MotionSpeed = speed;
    }
    float GetMotionValue() const { return m_MotionValue; }
    float GetMotionSpeed() const { return m_MotionSpeed; }
    void PlayIntroThenFinish();
    void PlayOutroThenFinish();
    void Finish();
    // Prints the percentage into the quad (vertex 0 the top left, vertex 2 the bottom
    // right).
    void DrawPercent(const PCMaterial::ScreenVertex* vertices);

    int32_t GetState() const { return m_State; }
    int32_t GetProgressState() const { return m_ProgressState; }
    int32_t GetHintState() const { return m_HintState; }
    int32_t GetPercent() const { return m_Percent; }
    float GetProgress() const { return m_Progress; }
    float GetTimer() const { return m_Timer; }
    // The text DrawPercent last printed.
    const char* GetPercentText() const { return m_PercentText; }
    FlashDialog& ProgressDialog() { return m_ProgressDialog; }
    FlashDialog& HintDialog() { return m_HintDialog; }
    FlashArcData& ProgressData() { return m_ProgressData; }
    FlashArcData& HintData() { return m_HintData; }

private:
    class Callback : public FlashVariableHandler {
    public:
        explicit Callback(FlashTransition* owner) : m_Owner(owner) {}
        bool OnVariable(const char* variable, const PCMaterial::ScreenVertex* vertices, PCMaterial* image,
                        PCMaterial* overlay, uint32_t addColour) override;

    private:
        FlashTransition* m_Owner;
    };

    void RunStep();
    void HoldAtProgress();

    FlashDialog m_ProgressDialog;
    FlashArcData m_ProgressData;
    FlashDialog m_HintDialog;
    FlashArcData m_HintData;
    Callback m_Callback{this};
    TextStyle m_PercentStyle;
    int32_t m_Percent = 0;
    float m_MovementStart = 0.0f;
    float m_MovementEnd = 0.0f;
    float m_Progress = -1.0f;
    float m_MotionValue = 0.0f;
    float m_MotionSpeed = 0.0f;
    float m_Timer = 0.0f;
    int32_t m_ProgressState = 0;
    int32_t m_HintState = 0;
    int32_t m_State = 0;
    char m_PercentText[16] = {};
};
