#pragma once
// The pause menu: the child of the pause (GSPauseState), a column of buttons under the
// "GAMEPAUSEDLOGO" logo: resume, the full-screen map, the options, restart the mission
// (in a mission whose restart is allowed) and quit to the front end. It tells the pause
// its choices by message: "EXIT:RESUMEGAME" at once (also on the back button, without
// the select sound), and the answers of the quit and restart questions
// ("EXIT:QUITGAME:Y" or ":N", "EXIT:RESTARTMISSION:Y" or ":N"), which the confirm dialog
// sends to "GSPauseState" directly; a "N" leaves the menu open.

#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>

class MenuButton;

class GSPauseMenuState : public GSMenuState {
public:
    static constexpr const char* kStateName = "GSPauseMenuState";
    static constexpr const char* kLogoName = "GAMEPAUSEDLOGO";
    enum Place : int32_t { RESUME = 0, MAP, OPTIONS, RESTART, QUIT, PLACE_COUNT };
    static const uint32_t kPlaceTextIds[PLACE_COUNT];
    static constexpr int32_t STRIP_X = 415;
    static constexpr int32_t STRIP_Y = 237;
    static constexpr uint32_t STRIP_DEPTH = 65346;
    static constexpr int32_t LOGO_X = 198;
    static constexpr int32_t ITEM_CAPACITY = 6;
    static constexpr uint32_t YES_TEXT = 21;
    static constexpr uint32_t NO_TEXT = 22;
    static constexpr uint32_t QUIT_BODY_MISSION = 540;
    static constexpr uint32_t RESTART_BODY_MISSION = 644;
    static constexpr uint32_t PLAIN_BODY = 43;
    static constexpr const char* kQuitWord = "EXIT:QUITGAME";
    static constexpr const char* kRestartWord = "EXIT:RESTARTMISSION";
    static constexpr int32_t LABEL_CAPACITY = 64;

    GSPauseMenuState();

    void Setup() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;
    // The choice of an item id (or the panel's back id).
    void OnSelect(uint32_t itemId);

    // Whether a mission game runs, and whether its restart may be offered.
    static bool InMission();
    static bool MayRestartMission();

    uint32_t GetItemId(int32_t place) const { return place >= 0 && place < PLACE_COUNT ? m_ItemIds[place] : 0; }
    MenuButton* GetButton(int32_t place) const { return place >= 0 && place < PLACE_COUNT ? m_Buttons[place] : nullptr; }
    int32_t GetButtonCount() const;
    MenuStrip& GetStrip() { return m_Strip; }

private:
    void Ask(uint32_t title, uint32_t body, const char* word);

    MenuStrip m_Strip;
    uint32_t m_ItemIds[PLACE_COUNT] = {};
    MenuButton* m_Buttons[PLACE_COUNT] = {};
    char16_t m_Labels[PLACE_COUNT][LABEL_CAPACITY] = {};
};
