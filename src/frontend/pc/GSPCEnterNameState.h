#pragma once
// GSPCEnterNameState: where a new career's player name is typed, after the character
// has been chosen. The box starts with "PLAYER" (typing replaces it) and takes at most
// eight characters. The character select spawns it on the profile menu.
//
// Accept: an empty name (or one of spaces only) is refused with the error sound; else
// trailing spaces go, the name becomes the profile's and, while auto-saving is on, the
// first auto-save of the career runs as this screen's child. Written: the main menu
// opens on the front end. Not written (the player refused to overwrite a save of that
// name, there was no space, or the save failed): the "EnterAgain" question; 'Y' lets
// another name be typed, 'N' goes on to the main menu without a save. Cancel goes back
// to a fresh character select through the profile menu.
//
// Load polls the trading world's reload (its starting state for the new career); the
// traders' stocks are set at Start.

#include "frontend/LoadWait.h"
#include "frontend/pc/GSPCEnterStringState.h"

#include <cstdint>

class GSPCEnterNameState : public GSPCEnterStringState {
public:
    static constexpr const char* PRESET_NAME = "PLAYER";
    static constexpr int32_t NAME_BYTES = 9;
    static constexpr const char* QUESTION = "EnterAgain";
    static constexpr uint32_t QUESTION_TITLE_TEXT = 469;
    static constexpr uint32_t QUESTION_BODY_TEXT = 470;
    static constexpr uint32_t NO_TEXT = 23;
    static constexpr uint32_t YES_TEXT = 471;

    GSPCEnterNameState();
    ~GSPCEnterNameState() override = default;

    // The menu load, then the trading world's reload (polled).
    int32_t Load() override;
    // The menu start, then the traders' starting stocks.
    void Start() override;
    void Accept() override;
    void Cancel() override;
    // "EnterAgain:Y" / "EnterAgain:N"; the rest to the menu.
    void OnMessage(States::GSMessage* message) override;
    // The auto-save child's end: its result decides the way on.
    void OnChildEnded(States::BaseState* state, bool isSubState) override;

    // Whether a name may be accepted: 1-8 allowed characters, not starting with a space
    // (trailing spaces are dropped before the check).
    static bool IsAcceptableName(const char* name);
    // The main menu on the front end (two levels up); this screen goes with the profile menu.
    void OpenMainMenu();
    // The "EnterAgain" question as a child.
    void AskEnterAgain();
    bool IsWaitingForSave() const { return waitingForSave; }

private:
    LoadWait worldWait;
    bool worldLoaded = false;
    bool waitingForSave = false;
    bool leaving = false;
};
