#pragma once
// GSOptionsState: the options menu. One button for each option screen that applies
// where the menu runs: sound, controls, graphics and the statistics always; the
// language and the credits only inside the front end (while GSFrontEndState runs); and
// an entry that switches auto-saving back on, shown only while it is off and the save
// folder has room. A button opens its screen as this menu's child; back leaves.
//
// The main menu opens it with OpenOn(mainMenu); the in-game pause menu opens it the same
// way (OpenOn(pauseMenu)): outside the front end the language and credits entries are
// left out and the strip's buttons stand 12 apart instead of 8.
//
// Switching auto-saving on runs the auto-save at once (the launcher's mode 10) as this
// menu's child; when that save succeeds, a new options menu (without the entry) takes
// this one's place on the parent.

#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>

class MenuButton;

class GSOptionsState : public GSMenuState {
public:
    enum Place : int32_t {
        PLACE_SOUND = 0,
        PLACE_CONTROLS = 1,
        PLACE_GRAPHICS = 2,
        PLACE_LANGUAGE = 3,
        PLACE_STATS = 4,
        PLACE_CREDITS = 5,
        PLACE_AUTOSAVE_ON = 6,
        PLACE_COUNT = 7,
    };
    static constexpr uint32_t kPlaceTexts[PLACE_COUNT] = {9, 10, 11, 610, 196, 1603, 319};
    static constexpr const char* kStateName = "GSOptionsState";
    static constexpr int32_t STRIP_X = 415;
    static constexpr int32_t STRIP_Y = 237;
    static constexpr uint32_t STRIP_DEPTH = 0xFF38;
    static constexpr int32_t LOGO_X = 179;
    static constexpr int32_t FRONT_END_GAP = 8;
    static constexpr int32_t IN_GAME_GAP = 12;
    // The pressed-item id that makes the menu leave (the panel's back button).
    static constexpr uint32_t LEAVE_ITEM_ID = 3;

    // The places are chosen now: the language and credits while the front end runs, the
    // auto-save entry while auto-saving is off and the free-space check passes.
    GSOptionsState();
    ~GSOptionsState() override = default;

    // A new options menu spawned as the child of `menu` (the main menu or the pause
    // menu); the new menu, or null when it could not be made.
    static GSOptionsState* OpenOn(States::BaseState* menu);

    void Setup() override;
    // The menu's reload, then each button's text again (after a language change).
    int32_t Reload() override;
    // Dropped while a child runs; a pressed button runs OnChoice (leaving unless -1);
    // then the menu's handling.
    void OnMessage(States::GSMessage* message) override;
    // ReopenOptionsAfterAutoSave.
    void OnChildEnded(States::BaseState* state, bool isSubState) override;
    void Cleanup() override;

    // Opens the screen of the pressed button; 0 when the menu is to leave, -1 when it stays.
    int32_t OnChoice(uint32_t itemId);
    // After the auto-save this menu started: a successful save reopens the options
    // (without the auto-save entry) in this menu's place.
    void ReopenOptionsAfterAutoSave(States::BaseState* ended);

    // The text id of a place (0: the place is not in this menu).
    uint32_t GetPlaceText(int32_t place) const { return place >= 0 && place < PLACE_COUNT ? placeTexts[place] : 0; }
    bool HasPlace(int32_t place) const { return GetPlaceText(place) != 0; }
    uint32_t GetItemId(int32_t place) const { return place >= 0 && place < PLACE_COUNT ? itemIds[place] : 0; }
    MenuButton* GetButton(int32_t place) const { return place >= 0 && place < PLACE_COUNT ? buttons[place] : nullptr; }
    bool IsInFrontEnd() const { return inFrontEnd; }
    int32_t GetItemGap() const { return inFrontEnd ? FRONT_END_GAP : IN_GAME_GAP; }
    MenuStrip& GetStrip() { return strip; }

private:
    void SetLabel(int32_t place);
    // The screen of a place as this menu's child.
    void OpenPlace(int32_t place);
    void SwitchAutoSaveOn();

    MenuStrip strip;
    uint32_t placeTexts[PLACE_COUNT] = {};
    uint32_t itemIds[PLACE_COUNT] = {};
    MenuButton* buttons[PLACE_COUNT] = {};
    char16_t labels[PLACE_COUNT][64] = {};
    bool inFrontEnd = false;
    bool reopened = false;
};
