#pragma once
// The host of every front-end menu between the title screen and a game. While it runs
// it owns what the menus share: the front-end music, a graphics bank of its own
// ("FrontEnd", carved out of the idle "Land Graphics" bank) with the archive
// "MAINFRONTEND" in it, the animated backdrop with the "BACKGROUND" picture, the
// front end's spoken lines and the screen fade in and out of the front end.
//
// Its first child is the main menu or the profile menu; every other front-end menu is a
// child or grandchild of that one. It never ends by itself: it leaves when another state
// takes its sub-state id under the top state (a game, or the title screen again), or
// when the state tree shuts down.
//
// The fades in and out go through the top state's fade requests, one request of the
// front end's at most, given back on every path.
//
// Load and unload run one step per call and report -1 while busy. Every wait is bounded
// (LoadWait): an item that fails or never arrives is logged and the front end goes on
// without it (no picture, no music, no speech).

#include "frontend/LoadWait.h"
#include "states/BaseState.h"
#include "states/widgets/GSFESpeech.h"
#include "states/widgets/MenuBackdrop.h"

#include <cstdint>

class Archive;
class Sprite2D;
class T_ARCBANK;

class GSFrontEndState : public States::BaseState {
public:
    static constexpr int32_t BACKGROUND_VALUE = 0xFF2E;
    static constexpr int32_t LAST_LOAD_STEP = 3;
    static constexpr int32_t LAST_UNLOAD_STEP = 5;
    // The message code that asks for a spoken line (the line's name is the text).
    static constexpr int32_t SAY_LINE_CODE = 13;
    // The sub-bank spans this many "Land Graphics" slots and fills as much as two of
    // them hold, in slots of the "Graphics" bank's size.
    static constexpr int32_t LAND_SLOTS_SPANNED = 4;
    static constexpr int32_t LAND_SLOTS_FILLED = 2;
    static constexpr float MUSIC_RAMP_SECONDS = 0.5f;
    static constexpr const char* kBankName = "FrontEnd";
    static constexpr const char* kArchiveName = "MAINFRONTEND";
    static constexpr const char* kBackgroundName = "BACKGROUND";
    static constexpr const char* kPlaylistName = "m_theme";

    // music: load and start the front-end playlist here (the title screen did not);
    // mainMenu: the first child is the main menu, else the profile menu.
    GSFrontEndState(bool music, bool mainMenu);
    // Lets go of whatever a torn-down front end still holds.
    ~GSFrontEndState() override;

    void Setup() override;
    int32_t Load() override;
    // Never ends by itself.
    int32_t Update() override { return -1; }
    void Control() override;
    void DrawLoad() override { DrawBackdrop(); }
    void Draw() override { DrawBackdrop(); }
    void DrawUnload() override { DrawBackdrop(); }
    int32_t Unload() override;
    void Cleanup() override;
    // Code 13 says the line named by the text; the rest goes to the base.
    void OnMessage(States::GSMessage* message) override;

    // The running front end (set by Setup, cleared by Cleanup); null outside it.
    static GSFrontEndState* s_Active;

    // The front end's graphics bank, null before load step 0 and after the unload.
    T_ARCBANK* GetBank() const { return m_Bank; }
    Archive* GetArchive() const { return m_Archive; }
    Sprite2D* GetBackground() const { return m_Background; }
    GSFESpeech& Speech() { return m_Speech; }
    MenuBackdrop& Backdrop() { return m_Backdrop; }
    // The backdrop is drawn while the count is 1 or more (screens that cover the whole
    // screen lower it and raise it again).
    void ChangeBackdropCount(int32_t delta) { m_BackdropCount += delta; }
    int32_t GetBackdropCount() const { return m_BackdropCount; }
    bool HasMusicFlag() const { return m_Music != 0; }
    bool HasMainMenuFlag() const { return m_MainMenu != 0; }
    int32_t GetLoadStep() const { return m_LoadStep; }
    int32_t GetUnloadStep() const { return m_UnloadStep; }

private:
    // The screen to black or back to clear, as a fade request of the top state (which
    // applies its requests every step and would undo a fade set on the root directly).
    void Fade(bool toBlack, bool instant);
    void MakeBank();
    // Takes the picture, starts the music; the archive and playlist waits are over.
    void FinishArchiveWait();
    void SpawnFirstMenu();
    void DrawBackdrop();
    void ReleaseBank();

    int32_t m_LoadStep = 0;
    int32_t m_UnloadStep = 0;
    uint8_t m_Music;
    uint8_t m_MainMenu;
    int32_t m_BackdropCount = 1;
    bool m_PromptsEnabled = false;
    bool m_FadeRequested = false;
    bool m_ArchiveWaited = false;
    bool m_PlaylistWaited = false;
    bool m_PlaylistLoaded = false;
    T_ARCBANK* m_Bank = nullptr;
    Archive* m_Archive = nullptr;
    Sprite2D* m_Background = nullptr;
    LoadWait m_ArchiveWait;
    LoadWait m_PlaylistWait;
    LoadWait m_Wait;
    MenuBackdrop m_Backdrop;
    GSFESpeech m_Speech;
};
