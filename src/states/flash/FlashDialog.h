#pragma once
// The GUI element that shows a flash movie. It keeps a playhead in seconds, plays a
// range of the movie forwards or backwards, holds, loops or reflects at the range ends,
// reports the labels the playhead passes, runs the movie's sound commands through its
// own FlashSfx and draws the current frame into its client rectangle. Several dialogs
// may show one movie, each with its own playhead and sounds.
//
// Modes: 0 stopped (not drawn), 1 held at the playhead, 2 playing.

#include "states/flash/FlashData.h"
#include "states/gui/GUIElement.h"

#include <cstdint>

class FlashDialog;
class FlashSfx;

// Receives the labels a playing dialog passes.
class FlashLabelListener {
public:
    virtual ~FlashLabelListener() = default;
    virtual void OnLabel(FlashDialog* dialog, const char* name, int32_t index, float time) = 0;
};

class FlashDialog : public GUIElement {
public:
    enum Mode : int32_t { MODE_STOPPED = 0, MODE_HELD = 1, MODE_PLAYING = 2 };
    // Seven days: the end of any movie.
    static constexpr float kWholeMovie = 604800.0f;

    FlashDialog();
    ~FlashDialog() override;

    void Update() override;
    void Draw() override;
    uint32_t GetTopDepth() const override { return m_TopDepth + 1; }
    virtual void SetPaused(bool paused) { m_Paused = paused; }

    // Attaches to a movie (null is ignored), leaving the current one.
    void SetMovie(FlashData* data);
    void Detach();
    void SizeToMovie();

    void PlayRange(const char* startLabel, const char* endLabel, bool forward);
    void PlayFromLabel(const char* label);
    void PlayAll();
    // False while the movie is not ready.
    bool SetRange(int32_t startFrame, int32_t endFrame, bool restart);
    bool SetRangeByLabels(const char* startLabel, const char* endLabel, bool restart);
    bool SetRangeByLabelIndex(int32_t startIndex, int32_t endIndex, bool restart);
    void Stop();
    void SeekTo(float seconds);
    void SeekToEnd();

    float FrameToTime(int32_t frame) const;
    float LabelTime(const char* label) const;
    bool HasReachedLabel(int32_t index) const;
    bool IsPastLabel(const char* name) const;
    bool IsMovieReady() const;

    void SetCallbackTarget(FlashLabelListener* listener) { m_LabelListener = listener; }
    void SetVariableHandler(FlashVariableHandler* handler) { m_VariableHandler = handler; }
    void PlaySfx(int32_t n, bool loop);
    void StopSfx(int32_t n);
    void StopAllSfx();

    // Where the frame is drawn (tests: a recording canvas); null is the renderer.
    void SetCanvas(FlashCanvas* canvas) { m_Canvas = canvas; }

    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    float GetPlayhead() const { return m_Playhead; }
    float GetRangeStart() const { return m_RangeStart; }
    float GetRangeEnd() const { return m_RangeEnd; }
    int32_t GetCurrentFrame() const { return m_CurrentFrame; }
    bool IsFinished() const { return m_Finished; }
    bool IsForward() const { return m_Forward; }
    bool IsPaused() const { return m_Paused; }
    void SetLoop(bool on) { m_Loop = on; }
    void SetPingPong(bool on) { m_PingPong = on; }
    void SetHoldAtEnd(bool hold) { m_HoldAtEnd = hold ? 1u : 0u; }
    void SetDrawBackdrop(bool on) { m_DrawBackdrop = on; }
    void SetAutoSize(bool on) { m_AutoSize = on; }
    void SetMuteSounds(bool on) { m_MuteSounds = on; }
    void SetMirror(bool on) { m_Mirror = on; }
    FlashData* GetMovie() const { return m_Movie; }
    FlashSfx* GetSfx() const { return m_Sfx; }

private:
    friend class FlashData;
    enum class Report { kStraight, kWrapped, kReflected };
    void ReportLabels(Report kind, float p0, float p);
    // The ready movie's frame rate, 0 without one.
    float Rate() const;

    FlashVariableHandler* m_VariableHandler = nullptr;
    int32_t m_Mode = MODE_STOPPED;
    float m_RangeStart = 0.0f;
    float m_RangeEnd = kWholeMovie;
    float m_Playhead = 0.0f;
    bool m_DrawBackdrop = false;
    bool m_Loop = false;
    bool m_PingPong = false;
    bool m_Finished = false;
    bool m_Forward = true;
    int32_t m_CurrentFrame = 0;
    uint32_t m_HoldAtEnd = 0;
    uint32_t m_TopDepth = 0;
    bool m_AutoSize = true;
    bool m_Paused = false;
    bool m_Jumped = true;
    bool m_MuteSounds = false;
    bool m_Mirror = false;
    FlashLabelListener* m_LabelListener = nullptr;
    FlashData* m_Movie = nullptr;
    FlashDialog* m_NextOnMovie = nullptr;
    FlashSfx* m_Sfx = nullptr;
    FlashCanvas* m_Canvas = nullptr;
};

// A flash dialog with a movie of its own.
class FlashMovieDialog : public FlashDialog {
public:
    // Streams the movie (slot flags 0) and shows it.
    void LoadOwnMovie(const char* movieName, T_ARCBANK* archiveBank, T_ARCBANK* soundArcBank, const char* subName);
    // Polled until true.
    bool UnloadOwnMovie();
    FlashArcData& OwnMovie() { return m_OwnMovie; }

private:
    FlashArcData m_OwnMovie;
};
