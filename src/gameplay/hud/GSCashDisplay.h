#pragma once
// The HUD's money readout: the run's total in the top left corner (label text 615 above
// it) and a queue of up to eight cash animations. An animation shows a gained or lost
// amount flying in, optionally over a flash movie, while the total counts toward its new
// value: the total shown is (the run's bonus tally - the amounts still counting) x the
// count-up factor, which the driving state raises to 1 when play starts. A small icon
// beside the total ("left_title") plays a collect clip for gains and a lose clip for
// losses.
//
// Only the head of the queue plays; the others wait (their movies may already be
// loading). Entry states: 0 free, 1 starting, 2 waiting for its movie, 3 playing,
// 4 finished, 5 its movie unloading. An animation may broadcast its message to every
// state when it starts and when it ends (code: its id; value: 1 start, 2 end).
//
// AddCash answers the animation's id (0 to 127, then round again), or kRefused (255,
// never an id) when the queue is full: an owner keeping ids in a byte with 255 for none
// reads a refused animation as none.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "gameplay/hud/CashText.h"
#include "states/flash/FlashDialog.h"
#include "states/gui/GUIElement.h"
#include "states/gui/ValueTween.h"

#include <cstdint>

class T_ARCBANK;

using CashCallback = void (*)(uint8_t id, uint32_t argument);

struct CashRequest {
    enum Flags : uint8_t {
        BROADCAST_AT_START = 1,
        BROADCAST_AT_END = 2,
        LOAD_AT_ONCE = 4,
    };
    const char* movieName = nullptr; // null or empty: no movie
    T_ARCBANK* bank = nullptr;       // null: the graphics bank
    int32_t amount = 0;              // negative for a loss
    int32_t textX = 0, textY = 0;
    int32_t movieX = 320, movieY = 237;
    int32_t movieAlignment = 1; // vertical alignment of the movie; 1 leaves the default
    bool showText = false;
    const char* message = nullptr; // broadcast text, at most 31 characters kept
    uint8_t flags = 0;
    uint32_t callbackArgument = 0;
    CashCallback callback = nullptr;
    int32_t priority = 6; // flash priority index of the movie
};

// The icon beside the total: the movie's idle (held at "intro_end"), collect, lose and
// win-outro clips. Clip states: 0 idle, 1 collect, 2 lose, 3 outro win, 5 finished.
class GSCashIcon : public GUIElement {
public:
    enum ClipState : int32_t { IDLE = 0, COLLECT = 1, LOSE = 2, OUTRO_WIN = 3, FINISHED = 5 };

    GSCashIcon();
    void Update() override;
    void Draw() override;
    void OnMove(bool instant) override;
    // The first time the movie is ready: finished, nothing shown until a restart.
    void InitClips();

    void Load(const char* movieName, T_ARCBANK* bank);
    // True once the movie is ready (Init runs the first time).
    bool IsReady();
    // Polled: true once the movie is unloaded.
    bool Unload();
    void PlayCollect() { Request(COLLECT); }
    void PlayLose() { Request(LOSE); }
    void PlayOutroWin() { Request(OUTRO_WIN); }
    void PlayIdle();
    void Restart();
    // Places the icon at (-100, 9), aligned left and top, at depth 65275.
    void Place();

    int32_t GetClipState() const { return m_ClipState; }
    bool IsReplayPending() const { return m_ReplayPending; }
    FlashDialog& Dialog() { return m_Dialog; }
    FlashArcData& Movie() { return m_Movie; }

private:
    void Request(int32_t state);
    void ClipStep();

    FlashDialog m_Dialog;
    FlashArcData m_Movie;
    int32_t m_ClipState = IDLE;
    bool m_ReplayPending = false;
    bool m_Started = false;
};

// One queued animation.
struct CashAnim {
    enum State : int32_t { FREE = 0, STARTING = 1, WAITING = 2, PLAYING = 3, ENDED = 4, UNLOADING = 5 };
    enum Label : int32_t { INTRO_START = 0, INTRO_END = 1, BONUS_START = 2, BONUS_END = 3 };

    // The movie's dialog; pausing it pauses the flying text too.
    class Dialog : public FlashDialog {
    public:
        void SetPaused(bool paused) override;
        CashText* text = nullptr;
    };

    CashAnim();

    int32_t amount = 0; // the flying text's remaining value
    Dialog dialog;
    CashText text;
    FlashArcData movie;
    int32_t textX = 0, textY = 0, movieX = 0, movieY = 0, movieAlignment = 1;
    char movieName[64] = {};
    T_ARCBANK* bank = nullptr;
    int32_t state = FREE;
    bool showText = false;
    char message[32] = {};
    uint8_t flags = 0;
    uint8_t id = 0;
    uint32_t callbackArgument = 0;
    CashCallback callback = nullptr;
    int32_t labels[4] = {-1, -1, -1, -1};
    float loadWait = 1.0f;
    int32_t priority = 6;
    // The dialog plays the whole movie forwards (set once), or swings through the bonus
    // sequence.
    bool wholeMovie = false;
    bool bonusSwing = false;

    bool HasMovie() const { return movieName[0] != '\0'; }
};

class GSFlashPriority;

class GSCashDisplay : public GUIElement {
public:
    static constexpr int kEntries = 8;
    static constexpr uint8_t kRefused = 255;
    static constexpr uint8_t kLastId = 127;
    static constexpr uint32_t kHighlight = 0xFFFAD200u;
    static constexpr uint32_t kTotalDepth = 65315;
    static constexpr uint32_t kMovieDepth = 65275;
    static constexpr uint32_t kLabelText = 615;

    explicit GSCashDisplay(GSFlashPriority* priority);

    void Update() override;
    void Draw() override;

    uint8_t AddCash(const CashRequest& request);
    // An amount that only counts into the total (no movie, no text) while the icon plays
    // its collect or lose clip.
    uint8_t AddAmount(int32_t amount, int32_t priority);
    // Places the icon, sets the text style and resets every entry (the queue counters
    // stay).
    void Reset();
    // Polled: resets every active entry and unloads the icon's movie; true when done.
    bool Unload();
    // Unload, then lets go at once of every movie still streaming (the program quitting:
    // every archive goes right after, so nothing may wait for them).
    void ReleaseNow();
    // Busy while animations are queued, unless the player is quitting.
    bool IsBusy() const { return m_QueueCount > 0 && !m_Quit; }

    // The total as drawn (before the alpha): (tally - counting amounts) x count-up.
    int32_t GetShownTotal() const;
    // The colours of the total and its label for the alpha.
    uint32_t GetTotalColour(uint32_t alpha) const;
    uint32_t GetLabelColour(uint32_t alpha) const;

    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsHidden() const { return m_Hidden; }
    void SetQuit() { m_Quit = true; }
    bool IsQuitting() const { return m_Quit; }
    ValueTween& CountUp() { return m_CountUp; }
    GSCashIcon& Icon() { return m_Icon; }
    int32_t GetQueueCount() const { return m_QueueCount; }
    // The entry at the head of the queue (-1 when empty).
    int32_t GetHeadIndex() const;
    CashAnim& Entry(int32_t i) { return m_Anims[i & (kEntries - 1)]; }
    uint8_t GetNextId() const { return m_NextId; }

    // The step of one entry: true when it has left the queue.
    bool StepEntry(CashAnim& anim);
    // False while the movie cannot be loaded yet (no room in the bank).
    bool StartFlashAnim(CashAnim& anim);

private:
    bool PlayStep(CashAnim& anim);
    void ResetEntry(CashAnim& anim);
    void EndActions(CashAnim& anim);
    void Announce(const CashAnim& anim, int32_t value);

    GSFlashPriority* m_Priority;
    bool m_Hidden = false;
    TextStyle m_TotalStyle;
    CashAnim m_Anims[kEntries];
    int32_t m_Queue[kEntries] = {};
    int32_t m_Write = 0;
    int32_t m_QueueCount = 0;
    uint8_t m_NextId = 0;
    GSCashIcon m_Icon;
    ValueTween m_CountUp;
    bool m_Quit = false;
};
