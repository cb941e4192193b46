#pragma once
// The main menu: six buttons in a strip beside the "MAINLOGO" logo that continue or
// start play, open the mission menu, the options or the gallery, quit to the title
// screen, or quit the program; button 30 opens the cheat entry and button 29 asks the
// quit question as the fifth button does (it never backs out of the main menu). With a
// finished career a tick is drawn on the first button.
//
// Starting play builds a launch block and hands it to a new game state that replaces
// the front end under the top state. Quitting to the title screen holds a load screen
// up while the front-end sounds switch back to the bank of no character, then has the
// top state start the title screen in the front end's place.
//
// The second button opens the mission menu (GSMissionMenuState), as does the menu's start
// after a mission game.

#include "frontend/LoadWait.h"
#include "states/gui/ValueTween.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>

class Archive;
class GameLaunchInfo;
class MenuButton;
class PCMaterial;

// Set when a career starts with the profile's leading flag byte set: the HUD then skips
// one step of its loading (the HUD owns the flag, gameplay/hud/GSHud.h).
extern uint8_t g_MapPanelSkipLoadStep;

class GSMainMenuState : public GSMenuState {
public:
    static constexpr int32_t BUTTON_COUNT = 6;
    // The buttons' text ids, in order: play, missions, options, gallery, quit to the
    // title screen, quit the program.
    static const uint32_t kButtonTextIds[BUTTON_COUNT];
    static constexpr int32_t STRIP_X = 415;
    static constexpr int32_t STRIP_Y = 237;
    static constexpr uint32_t STRIP_DEPTH = 0xFF38;
    static constexpr int32_t LOGO_X = 198;
    static constexpr uint32_t QUIT_TITLE_TEXT = 318;
    static constexpr uint32_t QUIT_BODY_TEXT = 390;
    static constexpr uint32_t RESTART_TITLE_TEXT = 608;
    static constexpr uint32_t RESTART_BODY_TEXT = 607;
    static constexpr uint32_t YES_TEXT = 21;
    static constexpr uint32_t NO_TEXT = 22;
    static constexpr const char* kQuitMessage = "EXIT:QUITGAME";
    static constexpr const char* kRestartMessage = "EXIT:RESTART";
    static constexpr const char* kGraphicsName = "MAINMENUGRA";
    static constexpr const char* kTickName = "Tick";
    static constexpr int32_t OPENING_MISSION = 0;
    static constexpr int32_t LABEL_CAPACITY = 64;

    // reloadWorld: the menu's load reads the trading world again (a restarted career).
    explicit GSMainMenuState(bool reloadWorld);
    ~GSMainMenuState() override;

    void Setup() override;
    int32_t Load() override;
    void Start() override;
    int32_t Update() override;
    int32_t Reload() override;
    int32_t Unload() override;
    void Cleanup() override;
    void Draw() override;
    void OnMessage(States::GSMessage* message) override;
    // Only the select prompt: the main menu has no way back.
    void AddDefaultButtons() override;

    // The action of a pressed button: 0 when the main menu is to leave, -1 when it stays.
    int32_t OnChoice(uint32_t itemId);
    void AskQuit();
    void AskRestart();
    // Build the launch block and start the game; true when a game state was started.
    bool StartOpeningMission();
    bool StartCareer();

    // The launch blocks of the two ways to start play, built into `launch` (which is
    // reset first); they set the profile's game mode as they go.
    static void BuildOpeningMission(GameLaunchInfo* launch);
    static void BuildCareer(GameLaunchInfo* launch);

    MenuStrip& GetStrip() { return m_Strip; }
    // The item id of the button at `index` (0 when it was not made).
    uint32_t GetItemId(int32_t index) const;
    MenuButton* GetButton(int32_t index) const;
    bool IsLeaving() const { return m_Leaving != 0; }
    bool ReloadsWorld() const { return m_ReloadWorld != 0; }
    bool IsQuittingToTitle() const { return m_QuitToTitle; }
    Archive* GetGraphicsArchive() const { return m_Graphics; }
    PCMaterial* GetTick() const { return m_Tick; }
    const ValueTween& GetTickTween() const { return m_TickTween; }

private:
    // Hands the launch block to a new game state; false while there is none to start.
    bool LaunchGame(const GameLaunchInfo& launch);
    void StreamGraphics();
    // The quit to the title screen, once the question was answered yes.
    void BeginQuitToTitle();
    void UpdateQuitToTitle();
    bool StripResting() const;

    MenuStrip m_Strip;
    uint32_t m_ItemIds[BUTTON_COUNT] = {};
    MenuButton* m_Buttons[BUTTON_COUNT] = {};
    char16_t m_Labels[BUTTON_COUNT][LABEL_CAPACITY] = {};
    uint8_t m_ReloadWorld;
    uint8_t m_Leaving = 0;
    bool m_QuitToTitle = false;
    bool m_TitleSpawned = false;
    bool m_WorldLoaded = false;
    bool m_GraphicsWaited = false;
    bool m_PromptsDisabled = false;
    Archive* m_Graphics = nullptr;
    PCMaterial* m_Tick = nullptr;
    ValueTween m_TickTween;
    LoadWait m_Wait;
};
