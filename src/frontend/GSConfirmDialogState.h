#pragma once
// The program's one question box, as a state.
//
// The asking state describes the box (ConfirmDialogDesc), names the state that is to
// receive the answer and a message word, spawns the dialog as its child and adds its
// choices with their answer characters right after:
//
//     GSConfirmDialogState* ask = new GSConfirmDialogState(desc, "MyState", "OVERWRITE");
//     if (ask == nullptr) { log; return; }      // never add choices to a null dialog
//     SpawnState(ask, false, false);
//     ask->AddChoice(21, 'Y', false);
//     ask->AddChoice(22, 'N', true);            // true: the choice has the first focus
//
// When the player picks a choice, the dialog posts "<word>:<character>" (for example
// "OVERWRITE:Y") to the named state and leaves; a back press posts "<word>:C" unless
// cancelling was turned off, in which case only a choice closes the box. The answer
// arrives in the receiver's OnMessage. A target that no longer exists receives nothing.
//
// At most three choices; a fourth is refused with a log line. Choices may be added
// before or after the dialog starts: the window takes them at its set-up or at the next
// update.

#include "frontend/ConfirmDialog.h"
#include "states/gui/DialogState.h"

#include <cstdint>

class MenuButton;

class GSConfirmDialogState : public GSDialogState {
public:
    enum { MaxChoices = 3, LabelCapacity = 64, NameCapacity = 32 };
    static constexpr const char* kStateName = "GSConfirmDialogState";
    // The prompts it shows: select (button 28, text 59) and back (button 29, text 57).
    static constexpr uint32_t kSelectTextId = 59;
    static constexpr uint32_t kBackTextId = 57;

    // Copies the description into the window and answers to `target` with `message`.
    GSConfirmDialogState(const ConfirmDialogDesc& desc, const char* target, const char* message);
    // A default description with these body and title texts (either may be null).
    GSConfirmDialogState(const lstring* body, const lstring* title, const char* target, const char* message);
    // The state and its window only (no target: answers go nowhere until set).
    GSConfirmDialogState();
    // Choices that never reached the window are deleted.
    ~GSConfirmDialogState() override;

    // Takes the queued choices into the window.
    void Setup() override;
    // The dialog's update, the prompts, and the choices added since the last step.
    int32_t Update() override;
    // The window's focus group is let go and its buttons removed.
    void Cleanup() override;
    // A pressed button of the window answers; everything else goes to the base.
    void OnMessage(States::GSMessage* message) override;

    // Queues a button labelled with the text of `textId` that answers `answer`; with
    // `initialFocus` it has the focus when the box appears. False (logged) when three
    // choices are already there or the button could not be made.
    bool AddChoice(uint32_t textId, char answer, bool initialFocus);
    // The same with a label of the caller's (copied).
    bool AddChoice(const lstring& label, char answer, bool initialFocus);

    // Back presses are ignored; only a choice closes the box.
    void SetNoCancel(bool on) { noCancel = on ? 1 : 0; }
    bool GetNoCancel() const { return noCancel != 0; }
    void SetTarget(const char* target, const char* message);

    ConfirmDialogWindow& GetWindow() { return window; }
    int32_t GetChoiceCount() const { return choiceCount; }
    // The window's item id of a choice (0 until the window has taken it); its answer.
    uint32_t GetChoiceItemId(int32_t index) const;
    char GetChoiceAnswer(int32_t index) const;
    MenuButton* GetChoiceButton(int32_t index) const;
    const char* GetTarget() const { return target; }
    const char* GetMessageWord() const { return messageWord; }

private:
    struct Choice {
        uint32_t itemId = 0;
        uint8_t answer = 0;
        MenuButton* pending = nullptr; // owned until the window takes it
        MenuButton* button = nullptr;  // the window's, once taken
        bool initialFocus = false;
        char16_t label[LabelCapacity] = {};
    };

    void Init();
    // Moves the queued buttons into the window's list.
    void TakeChoices();
    // Posts "<word>:<answer>" to the target and leaves.
    void Answer(char answer);

    ConfirmDialogWindow window;
    Choice choices[MaxChoices];
    int32_t choiceCount = 0;
    char target[NameCapacity] = {};
    // The answer adds ":<character>" to the word, within a message's 31 characters.
    char messageWord[States::GSMessage::TextCapacity - 2] = {};
    uint8_t noCancel = 0;
    bool answered = false;
};
