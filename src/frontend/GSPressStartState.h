#pragma once
// The title screen: builds its picture as a timed sequence of popping images, each with
// its own sound, waits for the start button (game button 28) on the first controller,
// plays the start sound, runs the save check, fades out and hands over to the front end.
//
// It streams "PRESSSTARTARC" in the current language into the "Graphics" bank, the
// sample archive "pressStartSounds" into the "Sound" bank and the playlist "m_theme".
// Whatever of these is missing or damaged is logged and the screen builds without it:
// a missing picture is not drawn, a missing sound or track stays silent.
//
// Its cascade child, the attract launcher, plays the attract clip over it after 30 idle
// seconds, sending "FADEDOWNMUSIC" before and "RESETMAIN" after the clip.

#include "frontend/DelayedSoundCue.h"
#include "frontend/LoadWait.h"
#include "sound/Sound.h"
#include "states/BaseState.h"
#include "states/widgets/MenuBackdrop.h"
#include "states/widgets/MenuImage.h"
#include "states/widgets/PressStartPrompt.h"

#include <cstdint>

class Archive;
class SampleArchive;

class GSPressStartState : public States::BaseState {
public:
    static constexpr int32_t CUE_COUNT = 11;
    static constexpr int32_t CHARACTER_COUNT = 4;
    static constexpr int32_t BACKGROUND_DEPTH = 0xFF2E;
    static constexpr float MUSIC_START_RAMP = 0.5f;  // seconds, when the prompt first shows
    static constexpr float MUSIC_RESET_RAMP = 2.0f;  // seconds, after an attract run
    static constexpr float MUSIC_FADE_DOWN = 2.0f;   // seconds, before an attract run
    static constexpr const char* ARCHIVE_WORD = "PRESSSTARTARC";
    static constexpr const char* SOUND_BANK_NAME = "pressStartSounds";
    static constexpr const char* PLAYLIST_NAME = "m_theme";

    // The steps of the update.
    enum Step : int32_t {
        STEP_WAIT_FADE = 0,
        STEP_INPUT = 1,
        STEP_WAIT_START = 2,
        STEP_SAVE_CHECK = 3,
        STEP_WAIT_CHECK = 4,
        STEP_FADE_OUT = 5,
        STEP_WAIT_FADE_OUT = 6,
        STEP_PASS = 7,
        STEP_FRONT_END = 8,
    };

    GSPressStartState();
    ~GSPressStartState() override;

    void Setup() override;
    int32_t Load() override;
    // While loading only the backdrop's background shows.
    void DrawLoad() override;
    void Draw() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    // "RESETMAIN" and "FADEDOWNMUSIC" from the attract launcher.
    void OnMessage(States::GSMessage* message) override;

    int32_t GetStep() const { return m_Step; }
    bool HasStartedMusic() const { return m_MusicStarted != 0; }
    bool IsBuilt() const { return m_Built; }
    // The name the archive was streamed under ("PRESSSTARTARC_ENG" and so on).
    const char* GetArchiveName() const { return m_ArchiveName; }
    Archive* GetArchive() const { return m_Archive; }
    SampleArchive* GetSoundBank() const { return m_SoundBank; }
    const DelayedSoundCue& GetCue(int32_t index) const { return m_Cues[index]; }
    const Sound& GetStartSound() const { return m_StartSound; }
    MenuBackdrop& GetBackdrop() { return m_Backdrop; }
    MenuAnimImage& GetStar() { return m_Star; }
    MenuAnimImage& GetFirstWord() { return m_FirstWord; }
    MenuAnimImage& GetSecondWord() { return m_SecondWord; }
    MenuAnimImage& GetTwo() { return m_Two; }
    MenuAnimImage& GetBanner() { return m_Banner; }
    MenuGlowImage& GetStrapLine() { return m_StrapLine; }
    MenuGlowImage& GetMa() { return m_Ma; }
    MenuGlowImage& GetCharacter(int32_t index) { return m_Characters[index]; }
    PressStartPrompt& GetPrompt() { return m_Prompt; }

private:
    // One poll of the load's waits, in order: the archive, the sample bank, the playlist.
    bool WaitForResources();
    // Places every picture, gives it its image and animation, and sets the cues.
    void BuildScreen();
    // The picture of that name from the archive; null (logged) when there is none.
    class PCMaterial* TakeMaterial(const char* name);
    // The backdrop, the cues, the pictures and the prompt, by one step.
    void UpdateScreen();
    // The front-end music from its first track, ramped to the music volume.
    void StartMusic(float rampSeconds);
    void PlayStartSound();
    bool StartSoundEnded() const;
    void StartFrontEnd();

    int32_t m_Step = STEP_WAIT_FADE;
    char m_ArchiveName[64] = {};
    Archive* m_Archive = nullptr;
    SampleArchive* m_SoundBank = nullptr;
    bool m_SoundRequested = false;
    int32_t m_LoadItem = 0;
    bool m_Built = false;
    uint8_t m_MusicStarted = 0;
    bool m_FrontEndStarted = false;
    LoadWait m_Wait;

    MenuBackdrop m_Backdrop;
    MenuAnimImage m_Star, m_FirstWord, m_SecondWord, m_Two, m_Banner;
    PressStartPrompt m_Prompt;
    MenuGlowImage m_StrapLine, m_Ma;
    MenuGlowImage m_Characters[CHARACTER_COUNT];
    DelayedSoundCue m_Cues[CUE_COUNT];
    Sound m_StartSound;
};
