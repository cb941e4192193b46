#pragma once
// The states that host menus.
//
// GSControllerState: a state that knows which controller it reads, through a reference
// to a controller slot (so a controller replaced behind the slot is followed).
//
// GSDialogState: a controller state hosting one MenuDialog. Once per frame while the
// state runs it runs the dialog's layout pass (from Control, or from Update when Control
// did not), then updates the dialog (its widgets move, take the focus and post their
// messages), and its draw pass draws the dialog under its widgets. The layout pass
// pauses while the state has a child (pauseWithChild) or is minimised, minimising or
// maximising (pauseWhenMinimised). Derived states that override Control or Update call
// these first. The dialog is not owned (usually a member of the derived state).

#include "states/BaseState.h"
#include "states/gui/MenuDialog.h"

class Controller;

class GSControllerState : public States::BaseState {
public:
    explicit GSControllerState(Controller** controllerRef) : controllerRef(controllerRef) {}
    ~GSControllerState() override = default;
    // The controller in the referenced slot; null for a null reference or an empty slot.
    Controller* GetController() const { return controllerRef ? *controllerRef : nullptr; }

protected:
    Controller** controllerRef;
};

class GSDialogState : public GSControllerState {
public:
    // A null reference becomes the first player's slot of the controller table.
    explicit GSDialogState(Controller** controllerRef = nullptr);
    ~GSDialogState() override = default;

    void Draw() override;
    // The layout pass (if not yet run this frame), then the dialog's update. Returns -1:
    // a dialog state leaves by message or request, not through its Update.
    int32_t Update() override;
    // Clears the frame's pass flag, then runs the layout pass.
    void Control() override;

    virtual void BeforeDialogUpdate() {}
    virtual bool CanUpdateDialog() { return true; }
    // Forgets the dialog (its owner name is emptied, so its later messages reach no
    // state); the dialog is not deleted. True.
    virtual bool DetachDialog();

    // Detaches the old dialog and opens the new one for this state; false (the old one
    // kept) for a null dialog.
    bool AttachDialog(MenuDialog* dialog, uint32_t argument);
    MenuDialog* GetDialog() const { return dialog; }
    void SetPauseWithChild(bool on) { pauseWithChild = on; }
    void SetPauseWhenMinimised(bool on) { pauseWhenMinimised = on; }
    void SetUpdateDialog(bool on) { updateDialog = on; }
    // The layout pass: once per frame, only while running and not paused.
    void UpdateDialog();
    bool UpdatedThisFrame() const { return updatedThisFrame; }

protected:
    MenuDialog* dialog = nullptr;
    bool pauseWithChild = true;
    bool updateDialog = true;
    bool pauseWhenMinimised = true;
    bool updatedThisFrame = false;
};
