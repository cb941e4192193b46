#pragma once
// The object through which the application starts every subsystem, runs one frame,
// pauses and resumes the game around losses of focus, and stops everything at exit.

#include "shell/GameClock.h"

#include <cstdint>

class CGVX;
class Archive;

// The renderer is opened full screen (its windowed argument), and the main window is
// made at the size it is shown at then.
constexpr int32_t kRendererWindowed = 0;

extern uint32_t g_QuitFlag;     // the game ends when it equals 1
extern uint32_t g_FrameCounter; // frames run so far

// The per-frame hook of the platform layer, called first in every frame (tests use
// it to drive the game); null by default.
using PlatformFrameHook = void (*)(void* context);
void SetPlatformFrameHook(PlatformFrameHook hook, void* context);

// The points of a frame at which a probe (a bench timing the frame's parts) is called:
// the fixed steps begin (after the frame limiter's wait), the steps are done (the game's
// update), the game's drawing is queued (the top states' and the streamers' draw lists),
// the renderer has drawn and presented the frame. None by default.
enum class FramePhase { StepsBegin, StepsDone, DrawQueued, Presented };
using FramePhaseProbe = void (*)(FramePhase phase, void* context);
void SetFramePhaseProbe(FramePhaseProbe probe, void* context);

class InGame {
public:
    InGame();
    ~InGame();

    // True when every subsystem started; false after setting g_QuitFlag (and, where it
    // applies, the pending fatal message).
    bool init();
    // One frame; true when g_QuitFlag equals 1 afterwards.
    bool frame();
    void pause();
    void resume();
    void exit();

    bool isInitialised() const { return m_Initialised != 0; }
    FrameLimiter& frameLimiter() { return m_FrameLimiter; }

private:
    bool openFileList();
    bool startRenderer();
    void stopRenderer();
    bool startSound();
    void stopSound();
    bool startInput();
    void pauseMedia();
    void resumeMedia();

    uint8_t m_MusicPaused;
    CGVX* m_App;
    FrameLimiter m_FrameLimiter;
    uint8_t m_SoundStarted;
    uint8_t m_InputStarted;
    Archive* m_SpecularArchive;
    uint8_t m_Initialised;
    void* m_MousePointerImage;
    Archive* m_MenuArchive;
    uint8_t m_ComStarted;
};

// True when the device wrapper reports an error (and then sets the fatal message and g_QuitFlag).
bool CheckDeviceErrors();
// Takes a screenshot into the save folder (only while the game runs full screen).
void SaveScreenshot();
// The next free "screenshot%.3d.jpg" name in the save folder (a static buffer).
const char* NextScreenshotName();
// Restarts the screenshot numbering (tests).
void ResetScreenshotCounter();
