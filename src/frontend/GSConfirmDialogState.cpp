// The question box's state: its choices, its answers and its prompts.

#include "frontend/GSConfirmDialogState.h"

#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "states/menu/MenuButton.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// An over-long name is cut and logged. A 32-byte buffer keeps 31 characters, so a 32-character
// name loses its last one. A null source leaves an empty string, which Answer takes as "no
// target".
void CopyName(char* destination, size_t capacity, const char* source, const char* what) {
    destination[0] = '\0';
    if (source == nullptr) return;
    if (std::strlen(source) >= capacity) {
        DebugPrint("WARNING: GSConfirmDialogState: %s \"%s\" cut to %d characters\n", what, source,
                   int(capacity - 1));
    }
    std::snprintf(destination, capacity, "%s", source);
}

} // namespace

GSConfirmDialogState::GSConfirmDialogState(const ConfirmDialogDesc& desc, const char* newTarget,
                                           const char* message) {
    Init();
    window.SetDesc(desc);
    SetTarget(newTarget, message);
}

GSConfirmDialogState::GSConfirmDialogState(const lstring* body, const lstring* title, const char* newTarget,
                                           const char* message) {
    Init();
    ConfirmDialogDesc desc;
    desc.body = body;
    desc.title = title;
    window.SetDesc(desc);
    SetTarget(newTarget, message);
}

GSConfirmDialogState::GSConfirmDialogState() { Init(); }

// Shared by the three constructors. The window attached here is let go again by DetachDialog in
// the destructor, whose body runs before the window member is destroyed.
void GSConfirmDialogState::Init() {
    SetName(kStateName);
    choiceCount = 0;
    noCancel = 0;
    AttachDialog(&window, 0);
}

// TakeChoices clears pending when it offers a button to the window, so only buttons that are still
// queued are deleted here.
GSConfirmDialogState::~GSConfirmDialogState() {
    for (Choice& choice : choices) {
        delete choice.pending;
        choice.pending = nullptr;
    }
    DetachDialog();
}

void GSConfirmDialogState::SetTarget(const char* newTarget, const char* message) {
    CopyName(target, sizeof target, newTarget, "target");
    CopyName(messageWord, sizeof messageWord, message, "message");
}

bool GSConfirmDialogState::AddChoice(uint32_t textId, char answer, bool initialFocus) {
    return AddChoice(text::Get(textId), answer, initialFocus);
}

bool GSConfirmDialogState::AddChoice(const lstring& label, char answer, bool initialFocus) {
    if (choiceCount >= MaxChoices) {
        DebugPrint("WARNING: GSConfirmDialogState: a fourth choice ('%c') is not supported\n", answer);
        return false;
    }
    Choice& choice = choices[choiceCount];
    // The label is converted into the choice's own buffer first, because the button is made from
    // that buffer and not from the caller's string.
    label.ToWide(choice.label, LabelCapacity);
    MenuButton* button = new (std::nothrow) MenuButton(choice.label, true);
    if (button == nullptr) {
        DebugPrint("ERROR: GSConfirmDialogState: no memory for the choice '%c'\n", answer);
        return false;
    }
    // Short answers sit side by side; only long ones are stacked.
    button->SetUseMinWidth(false);
    choice.pending = button;
    choice.answer = uint8_t(answer);
    choice.itemId = 0;
    choice.button = nullptr;
    choice.initialFocus = initialFocus;
    // The count rises only once the button exists, so a failed allocation leaves the slot free for
    // the next call.
    ++choiceCount;
    return true;
}

// Runs at Setup and again on each Update. A null pending marks a choice as already dealt with, so
// a button is offered to the window only once. A refused button is deleted, but its slot stays
// counted with item id 0 and can never be answered.
void GSConfirmDialogState::TakeChoices() {
    for (int32_t i = 0; i < choiceCount; ++i) {
        Choice& choice = choices[i];
        if (choice.pending == nullptr) continue;
        MenuButton* button = choice.pending;
        choice.pending = nullptr;
        window.ActivateFocusGroup();
        choice.itemId = window.GetItemList().AddItem(button, false);
        if (choice.itemId == 0) {
            DebugPrint("ERROR: GSConfirmDialogState: the window refused the choice '%c'\n", char(choice.answer));
            delete button;
            continue;
        }
        choice.button = button;
        if (choice.initialFocus) window.SetInitialFocus(button);
    }
}

void GSConfirmDialogState::Setup() {
    BaseState::Setup();
    // The window posts its presses to its owner by name; a derived box that took a name of
    // its own after the window was opened would otherwise never hear them.
    window.SetOwnerName(GetName());
    window.GetItemList().Resize(MaxChoices);
    TakeChoices();
}

int32_t GSConfirmDialogState::Update() {
    GSDialogState::Update();
    if (GSTopState* top = GSTopState::Instance()) {
        top->AddButtonPrompt(28, kSelectTextId);
        top->AddButtonPrompt(29, kBackTextId);
    }
    // Picks up choices added since the last step. The result is always -1, as the box ends through
    // LeaveState in Answer and not through this value.
    TakeChoices();
    return -1;
}

// The focus group and the initial focus are dropped before the list is cleared, so neither still
// refers to a removed button. The choices' own pointers follow for the same reason.
void GSConfirmDialogState::Cleanup() {
    window.DeactivateFocusGroup();
    window.SetInitialFocus(nullptr);
    window.GetItemList().Clear(true);
    for (Choice& choice : choices) choice.button = nullptr;
}

// The message is posted before the state leaves. The flag is set even with no target, so the box
// closes after one answer either way.
void GSConfirmDialogState::Answer(char answer) {
    char text[States::GSMessage::TextCapacity];
    std::snprintf(text, sizeof text, "%s:%c", messageWord, answer);
    if (target[0] != '\0') {
        Broadcast(target, text, 0);
    }
    answered = true;
    LeaveState();
    ClearMessages();
}

void GSConfirmDialogState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    if (!message->fromMenu || message->code != MENU_PRESSED) {
        GSDialogState::OnMessage(message);
        return;
    }
    // Between the answer and the state's end more presses can arrive; without this test the
    // receiver could get a second answer.
    if (answered) return;
    const uint32_t value = message->itemId;
    if (value == MenuPanel::ID_BACK) {
        // The receiver cannot tell a back press from a choice whose own answer is 'C'.
        if (noCancel == 0) Answer('C');
        return;
    }
    for (int32_t i = 0; i < choiceCount; ++i) {
        // Id 0 marks a choice the window has not taken, so a message with value 0 must not match
        // it.
        if (choices[i].itemId != 0 && choices[i].itemId == value) {
            Answer(char(choices[i].answer));
            return;
        }
    }
    // A value that matches no choice (the panel's own select, another box's button) is ignored.
}

uint32_t GSConfirmDialogState::GetChoiceItemId(int32_t index) const {
    return index >= 0 && index < choiceCount ? choices[index].itemId : 0;
}

char GSConfirmDialogState::GetChoiceAnswer(int32_t index) const {
    return index >= 0 && index < choiceCount ? char(choices[index].answer) : '\0';
}

// Gives the queued button before the window takes it and the window's button afterwards. The
// result is null for a bad index, a refused choice, or a taken one after Cleanup.
MenuButton* GSConfirmDialogState::GetChoiceButton(int32_t index) const {
    if (index < 0 || index >= choiceCount) return nullptr;
    return choices[index].button ? choices[index].button : choices[index].pending;
}
