#pragma once
// GSSoundMenuState: the sound screen of the options. Three bar sliders set the
// effects, speech and music volumes (0..16383). Each change takes effect at once and is
// previewed: the effects by the test sample "SoundVol" of "OptsSound" (not restarted
// while it still plays), the speech by the line "SpeechVol" of the speech bank
// "OptsSpeech", the music (paused while the screen is open) by the spoken line
// "MusicVol" at the music volume: that line plays at its own volume, so the speech
// volume stays as it is.
//
// Select accepts: changed volumes are kept and saved through the auto-save (the
// launcher's mode 10), and the screen leaves once that save has ended; an unchanged
// accept does not save. Back puts back the volumes in force when the screen opened. The
// third button (defaults) sets all three to full at once and stays. When the save cannot
// start because another auto-save runs, it is asked for again once that one has ended,
// and the screen leaves after it.

#include "frontend/LoadWait.h"
#include "frontend/MusicTheme.h"
#include "frontend/SettingsSave.h"
#include "sound/Sound.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>

class MenuBarSlider;
class SampleArchive;
class SpeechBank;

class GSSoundMenuState : public GSMenuState {
public:
    enum Slider : int32_t { SLIDER_EFFECTS = 0, SLIDER_SPEECH = 1, SLIDER_MUSIC = 2, SLIDER_COUNT = 3 };
    // The panel's choice ids.
    enum Choice : uint32_t { CHOICE_ACCEPT = 2, CHOICE_BACK = 3, CHOICE_DEFAULTS = 4 };
    static constexpr const char* kStateName = "GSSoundMenuState";
    static constexpr const char* kSampleArchive = "OptsSound";
    static constexpr const char* kSpeechBank = "OptsSpeech";
    static constexpr const char* kTestSample = "SoundVol";
    static constexpr const char* kSpeechLine = "SpeechVol";
    static constexpr const char* kMusicLine = "MusicVol";
    static constexpr uint32_t kSliderTexts[SLIDER_COUNT] = {50, 52, 51};
    static constexpr int32_t SLIDER_STEP = 512;
    static constexpr int32_t BAR_WIDTH = 327;

    GSSoundMenuState();
    ~GSSoundMenuState() override;

    void Setup() override;
    // The sample archive and the speech bank, then the menu's load.
    int32_t Load() override;
    // While leaving: a save asked for again, then the end once no auto-save is busy.
    int32_t Update() override;
    void Stop() override;
    void Cleanup() override;
    void OnChildEnded(States::BaseState* state, bool isSubState) override;
    void OnMessage(States::GSMessage* message) override;
    void SetMessagePriority(States::GSMessage* message) override;
    // Select (text 648), back (text 57) and defaults (button 30, text 58).
    void AddDefaultButtons() override;

    void OnChoice(uint32_t choice);
    void OnSliderChanged(uint32_t itemId, int32_t value);
    void SaveAndLeave();
    void RestoreAndLeave();
    void RefreshSliders();

    MenuBarSlider* GetSlider(int32_t slider) const {
        return slider >= 0 && slider < SLIDER_COUNT ? sliders[slider] : nullptr;
    }
    const MusicTheme& GetSaved() const { return saved; }
    bool IsLeaving() const { return leaving; }
    bool IsSavePending() const { return settingsSave.IsPending(); }
    bool PausedMusic() const { return pausedMusic; }
    const Sound& GetTestSound() const { return testSound; }
    SpeechBank* GetSpeechBank() const { return speechBank; }
    MenuPanel& GetPanel() { return panel; }

private:
    void BuildPanel();
    void StopPreviews();

    MenuPanel panel;
    MenuBarSlider* sliders[SLIDER_COUNT] = {};
    uint32_t sliderIds[SLIDER_COUNT] = {};
    char16_t labels[SLIDER_COUNT][48] = {};
    MusicTheme saved;
    SampleArchive* sampleArchive = nullptr;
    SpeechBank* speechBank = nullptr;
    Sound testSound;
    LoadWait wait;
    bool sampleWaited = false;
    bool speechWaited = false;
    bool sampleBound = false;
    bool leaving = false;
    SettingsSave settingsSave;
    bool pausedMusic = false;
    bool logoPlaced = false;
};
