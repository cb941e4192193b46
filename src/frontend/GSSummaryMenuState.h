#pragma once
// The arrival summary's menu: the lines of the run's bonus tally appear one after
// another, each growing, shrinking and counting up with a sound, then the total with the
// delivery multiplier ("<tier + 1> x $sum = $total"). A run flagged as failed shows the
// "bonus_lost" movie and the lines count down to nothing instead. OK during the count
// shows every value at once; OK after it fades out and ends the screen. When the screen
// stops, the tally is paid into the cash (unless the run failed) and cleared, so leaving
// early still pays what the tally holds.
//
// TallyLine: one line's animation. SummaryContent: the panel item that reserves the
// tally's rectangle. SummaryPanel: the strip holding it and the OK button.
//
// A missing "SummaryScreen.arc", "summarySounds" or movie is logged and the screen goes
// on without the pictures, the sounds or the movie.

#include "core/LString.h"
#include "frontend/LoadWait.h"
#include "sound/Sound.h"
#include "states/flash/FlashDialog.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuPanel.h"
#include "states/menu/MenuQuad.h"

#include <cstdint>

class Archive;
class BonusTally;
class Font;
class PCMaterial;
class SampleArchive;

class TallyLine {
public:
    enum State : int32_t { IDLE = 0, GROWING = 1, SHRINKING = 2, COUNTING = 3, DONE = 4, COUNTING_DOWN = 5 };
    static constexpr float kGrowRate = 4.0f;
    static constexpr float kPeakScale = 1.2f;

    // The line's value and shown flag; the state moves on by one (idle starts growing).
    void Start(int32_t lineValue, bool shown);
    // One step of the animation (dt in seconds).
    void Step(float dt);
    // Done, hidden, or counting down (which never holds anything up).
    bool IsDone() const { return state == DONE || state == COUNTING_DOWN || !flag; }
    bool IsCounting() const { return state == COUNTING || state == COUNTING_DOWN; }
    // At once to the final value.
    void Finish();
    void StartCountDown() { state = COUNTING_DOWN; }
    // The counter's step: a fiftieth of the value, at least 1.
    int32_t Increment() const { return value / 50 > 1 ? value / 50 : 1; }

    int32_t state = IDLE;
    float scale = 1.0f;
    int32_t value = 0;
    int32_t counter = 0;
    uint8_t flag = 0;
};

// Reserves the tally's rectangle in the panel; the state draws the lines into it.
class SummaryContent : public MenuButton {
public:
    // Nothing to select here: the direction keys never take the focus off the OK button
    // (the screen's only button) onto the lines.
    SummaryContent() : MenuButton(nullptr, false) {
        GetControl().SetCanDisable(true);
        GetControl().SetEnabled(false);
    }
    void SetContentSize(int32_t w, int32_t h) {
        width = w;
        height = h;
    }
    void GetPreferredSize(int32_t* w, int32_t* h) const override {
        *w = width;
        *h = height;
    }

private:
    int32_t width = 50;
    int32_t height = 50;
};

// The strip with the content and the OK button (twice as wide as its label, centred).
class SummaryPanel : public MenuStrip {
public:
    void FitToItems(bool atOnce) override;
    void SetOkButton(MenuButton* button) { ok = button; }

private:
    MenuButton* ok = nullptr;
};

class GSSummaryMenuState : public GSMenuState {
public:
    static constexpr const char* kStateName = "GSSummaryMenuState";
    static constexpr const char* kArchiveName = "SummaryScreen.arc";
    static constexpr const char* kSoundBankName = "summarySounds";
    static constexpr const char* kMovieName = "bonus_lost";
    static constexpr uint32_t kOkText = 23;
    static constexpr uint32_t kTotalText = 154;
    static constexpr uint32_t kNumberText = 134;
    static constexpr int32_t kUnlockTip = 656;
    static constexpr float kUnlockTime = 0.7f;
    static constexpr float kCounterInterval = 0.2f;
    static constexpr int32_t kPanelX = 320, kPanelY = 237;
    static constexpr uint32_t kPanelDepth = 65393;
    static constexpr uint32_t kQuadDepth = 65413;
    enum SoundId : int32_t { SOUND_NEW_ITEM = 0, SOUND_COUNTER, SOUND_TOTAL, SOUND_FAILED, SOUND_COUNT };

    GSSummaryMenuState();
    ~GSSummaryMenuState() override;

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Draw() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;
    // Only the OK prompt, and only in step 3.
    void AddDefaultButtons() override;

    // The OK button's selection.
    void PressOk();
    // Every line at once to its final value (a failed run then counts down); step 3.
    void SkipLines();
    // Moves to the next line when the current one is done, steps every line, ticks the
    // counter sound; whether every line is done.
    bool StepLines(float dt);

    int32_t GetStep() const { return step; }
    int32_t GetCurrentLine() const { return currentLine; }
    const TallyLine& GetLine(int32_t i) const { return lines[i]; }
    float GetUnlockTimer() const { return unlockTimer; }
    bool IsFailedRun() const { return failed; }
    // The multiplier of the delivery tier (tier + 1; 0 without a delivery contract).
    int32_t GetMultiplier() const { return multiplier; }
    int32_t GetCounterSum() const;
    SummaryPanel& GetPanel() { return panel; }
    int32_t GetWidestLabel() const { return widestLabel; }
    int32_t GetNumberWidth() const { return numberWidth; }
    void SetPopFade(bool on) { popFade = on; }

protected:
    // Plays one of the four sounds (tests record them).
    virtual void PlaySound(int32_t which);

private:
    void StartLine(int32_t index);
    void BuildPanel();
    void ApplyGalleryConditions();
    void DrawLines(const Rect& content, uint32_t depth);
    BonusTally* Tally() const;

    TallyLine lines[10];
    Archive* archive = nullptr;
    SampleArchive* soundBank = nullptr;
    Sound sounds[SOUND_COUNT];
    bool soundAttached[SOUND_COUNT] = {};
    FlashMovieDialog movie;
    SummaryPanel panel;
    SummaryContent* content = nullptr;
    MenuButton* okButton = nullptr;
    char16_t okLabel[32] = {};
    MenuQuad body;
    MenuQuad smallBody;
    PCMaterial* unlockIcon = nullptr;
    Font* font = nullptr;
    int32_t lineHeight = 20;
    int32_t widestLabel = 0;
    int32_t numberWidth = 0;
    int32_t currentLine = 0;
    int32_t step = 0;
    int32_t loadStep = 0;
    int32_t unloadStep = 0;
    float unlockTimer = 0.0f;
    bool unlockTipShown = false;
    float counterClock = 0.0f;
    float lastCounter = -1.0f;
    bool popFade = true;
    bool fadePushed = false;
    bool failed = false;
    bool panelBuilt = false;
    int32_t multiplier = 1;
    LoadWait wait;
};
