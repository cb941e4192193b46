#pragma once
// GSProfileMenuState: the first menu of the front end while no career runs. Four
// buttons: a new career (to the character select), load (to the save list; shown only
// while there are saves, and then focused first), the language (to the language screen)
// and leaving the program (with its question, which cancel asks too, "No" focused).
//
// After a successful load (the save list ends with the save-loaded flag set) a
// GSCharSoundLoadState switches the front-end sounds to the loaded character's bank and
// replaces the profile menu with the main menu. A failed load returns here without
// loading any sounds.
//
// GSCharSoundLoadState: that small state; its Update polls the bank switch.

#include "frontend/LoadWait.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>

class MenuButton;

class GSProfileMenuState : public GSMenuState {
public:
    enum Button : int32_t { NEW_CAREER = 0, LOAD = 1, LANGUAGE = 2, LEAVE = 3, BUTTON_COUNT = 4 };
    static constexpr uint32_t kButtonTexts[BUTTON_COUNT] = {2, 3, 610, 0x05000052};
    static constexpr uint32_t LEAVE_TITLE_TEXT = 0x05000052;
    static constexpr uint32_t LEAVE_BODY_TEXT = 0x05000051;
    static constexpr const char* LEAVE_QUESTION = "EXIT:WINDOWS";
    static constexpr int32_t STRIP_X = 415;
    static constexpr int32_t STRIP_Y = 237;
    static constexpr uint32_t STRIP_DEPTH = 65336;

    GSProfileMenuState();
    ~GSProfileMenuState() override = default;

    void Setup() override;
    // The first focus given again: no button updates while the menu loads, and the focus
    // group drops the controls that did not update in a frame.
    void Start() override;
    // Cancel asks the leave question; then the menu update.
    int32_t Update() override;
    void Cleanup() override;
    int32_t Reload() override;
    // The strip's button presses and "EXIT:WINDOWS:Y"; the rest to the menu.
    void OnMessage(States::GSMessage* message) override;
    void OnChildEnded(States::BaseState* state, bool isSubState) override;
    // Only the select prompt.
    void AddDefaultButtons() override;

    // A new profile with no character, and a character select as child (the name entry
    // calls it when the player backs out of it).
    void NewCareer();
    // The save list as child.
    void LoadCareer();
    // The language screen as child.
    void ChooseLanguage();
    // The leave question as child.
    void AskLeave();
    // The load button shown while there are saves.
    void RefreshLoadButton();

    MenuStrip& GetStrip() { return strip; }
    // Null for a button that was not made.
    MenuButton* GetButton(int32_t button) const { return buttons[button]; }
    uint32_t GetItemId(int32_t button) const { return itemIds[button]; }

private:
    void SetLabel(int32_t button);

    MenuStrip strip;
    MenuButton* buttons[BUTTON_COUNT] = {};
    uint32_t itemIds[BUTTON_COUNT] = {};
    char16_t labels[BUTTON_COUNT][64] = {};
    // The button that starts with the focus, set again once the strip has opened.
    int32_t firstFocus = NEW_CAREER;
    bool firstFocusPending = false;
};

class GSCharSoundLoadState : public States::BaseState {
public:
    GSCharSoundLoadState();
    // Polls the switch to the profile's character's bank (a bank that does not come
    // within the wait's backstop gives way to the bank of no character); then the main
    // menu replaces the profile menu on the front end and this state ends.
    int32_t Update() override;
    bool IsFallingBack() const { return fallingBack; }

private:
    LoadWait wait;
    bool fallingBack = false;
};
