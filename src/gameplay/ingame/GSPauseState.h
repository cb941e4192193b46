#pragma once
// The in-game pause: the game state spawns it as its child when the pause key is pressed
// during play. While it runs, the game clock, the sound voices, speech, the music (faded
// out over half a second, then paused) and force feedback are held and the HUD is
// hidden; the front end's backdrop shows behind the pause menu, its own child.
//
// It ends on "EXIT:RESUMEGAME" (everything comes back and the driving and parking states
// are told "UNPAUSE"), or starts the way back to the front end on "EXIT:QUITGAME:Y": a
// local message of type 12 asks the game to finish, a load screen goes up, and from then
// on the pause keeps the local-state manager running every step (the game state itself is
// held while it has a child). "EXIT:RESTARTMISSION:Y" is passed to every state.
// "HIDE" and "SHOW" from the screens it opens count the backdrop down and up.

#include "gameplay/ingame/GSLocalMessage.h"
#include "states/BaseState.h"
#include "states/widgets/MenuBackdrop.h"

#include <cstdint>

class GSPauseState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSPauseState";
    enum ExitCode : int32_t { RUNNING = 0, RESUME = 1, QUIT_ASKED = 2, QUITTING = 3 };
    // The music fades out over this long before it is paused, and back in at a resume.
    static constexpr float kMusicFadeSeconds = 0.5f;
    static constexpr int32_t kBackdropDepth = 65315;

    GSPauseState();

    void Setup() override;
    int32_t Update() override;
    void Draw() override;
    void Control() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;

    int32_t GetExitCode() const { return m_ExitCode; }
    float GetMusicTimer() const { return m_MusicTimer; }
    bool MusicWasPaused() const { return m_MusicPaused; }
    int32_t GetShowCount() const { return m_ShowCount; }
    bool IsBackdropDrawn() const { return m_ShowCount >= 1; }
    bool IsLoadScreenPushed() const { return m_LoadScreenPushed != 0; }
    MenuBackdrop& GetBackdrop() { return m_Backdrop; }

protected:
    // Hands the quit's local message to the running game.
    virtual void PostQuitMessage(const GSLocalMessage& message);

private:
    void StartQuit();

    int32_t m_ExitCode = RUNNING;
    float m_MusicTimer = 0.0f;
    uint8_t m_SavedHud = 0;
    int32_t m_ShowCount = 1;
    MenuBackdrop m_Backdrop{kBackdropDepth};
    uint8_t m_LoadScreenPushed = 0;
    bool m_MusicPaused = false;
};
