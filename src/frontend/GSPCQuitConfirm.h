#pragma once
// Asks whether the player really wants to leave the program (Alt+F4, a window close
// request, or the main menu's quit button); on yes it raises the application's quit flag.
//
// The yes/no dialog comes with the menu screens; until then the question is answered
// yes at once, so that a close request still ends the program.

#include "states/BaseState.h"

class GSPCQuitConfirm : public States::BaseState {
public:
    explicit GSPCQuitConfirm(bool fromMenu);
    int32_t Update() override;
    bool fromMenu() const { return m_FromMenu != 0; }

private:
    uint8_t m_FromMenu;
};

// What Alt+F4 and a window close request do: unless the quit confirmation or a
// confirmation dialog is already the deepest state under the top state, open the quit
// confirmation as the top state's child. Nothing happens before the top state exists.
void RequestQuitConfirmation();
