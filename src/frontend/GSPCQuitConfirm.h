#pragma once
// Asks whether the player really wants to leave the program: opened by Alt+F4 or a
// window close request anywhere, and by the main menu's quit button. It darkens the
// screen and asks a yes/no question (the first focus on "No"); on yes it raises the
// application's quit flag, and the main loop ends the program at the end of the frame.
// Any other answer closes the question and the darkening and returns to the screen
// below: the state's update runs only once its question has ended, and then ends it.

#include "states/BaseState.h"

#include <cstdint>

class GSConfirmDialogState;

class GSPCQuitConfirm : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSPCQuitConfirm";
    static constexpr const char* kMessageWord = "PCQUIT";
    static constexpr uint32_t kTitleTextId = 0x05000052u;
    static constexpr uint32_t kMenuBodyTextId = 0x05000051u;
    static constexpr uint32_t kKeyBodyTextId = 43;
    static constexpr uint32_t kYesTextId = 21;
    static constexpr uint32_t kNoTextId = 22;
    static constexpr uint32_t kDialogDepth = 65529;
    static constexpr int32_t kDarkeningDepth = 65526;
    static constexpr uint32_t kDarkeningColour = 0xB4000000u;

    // fromMenu: opened by the main menu (its own question text) rather than by a key.
    explicit GSPCQuitConfirm(bool fromMenu);
    // Opens the question (once; done at once).
    int32_t Load() override;
    // The darkening over the whole screen, under the question.
    void Draw() override;
    // Runs once the question has ended: the state ends.
    int32_t Update() override;
    // "PCQUIT:Y" raises the quit flag; the rest goes to the base.
    void OnMessage(States::GSMessage* message) override;

    bool fromMenu() const { return m_FromMenu != 0; }
    // The body text the question shows.
    uint32_t BodyTextId() const { return m_FromMenu ? kMenuBodyTextId : kKeyBodyTextId; }
    // The question while it is up (null before the load and once it has ended).
    GSConfirmDialogState* GetDialog() const;

private:
    uint8_t m_FromMenu;
    bool m_Asked = false;
};

// What Alt+F4 and a window close request do: unless the quit confirmation or a
// confirmation dialog is already the deepest state under the top state, open the quit
// confirmation as the top state's child. Nothing happens before the top state exists;
// false then, true when the request is taken (or one is already open).
bool RequestQuitConfirmation();
