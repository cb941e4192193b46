#pragma once
// MenuDialog: the root element of a widget tree. It holds the top-level item list of
// its widgets, carries the name of the state that owns it, and turns the messages of
// its widgets into broadcasts from the root state to the states of that name.
//
// The message road of a menu: a MenuItem posts a message to its list, the list hands
// it to its dialog (SendMessage), which stamps it as a menu message and broadcasts it
// to the owner by name; the owner handles it in its OnMessage in a later tick.

#include "states/BaseState.h"
#include "states/gui/MenuItem.h"

#include <cstdint>

class MenuDialog;

// The dialog's embedded list: it tells its dialog about every item added to it.
class DialogItemList : public MenuItemList {
public:
    DialogItemList() : MenuItemList(0) {}
    void OnItemAdded(MenuItemList* item) override;
};

class MenuDialog : public GUIElement {
public:
    enum { OwnerNameCapacity = 32 };

    MenuDialog();
    // The embedded list deletes the items it owns.
    ~MenuDialog() override = default;

    // The items' updates (the dialog's own animation runs in Arrange).
    void Update() override;
    // The embedded list draws nothing; derived dialogs draw their background here.
    void Draw() override;

    // Names the owner state and takes a fresh id (returned); the base ignores the
    // argument. A name longer than a state name (30 characters) is cut, with a log.
    virtual uint32_t Open(const char* ownerName, uint32_t argument);
    // The per-frame layout pass: the dialog's own animation, then the items' Arrange.
    virtual void Arrange();
    virtual void DrawItems();
    virtual void OnItemAdded(MenuItemList* /*item*/) {}
    // True: every message goes out.
    virtual bool FilterMessage(States::GSMessage* /*message*/) { return true; }

    // The name (null empties it; cut to 30 characters).
    void SetOwnerName(const char* ownerName);
    const char* GetOwnerName() const { return ownerName; }
    // Takes the dialog's id when the message has none, marks it as a menu message and
    // broadcasts it from the root state to the owner; false only when FilterMessage
    // refused it. A dialog without an owner name sends nothing.
    bool SendMessage(States::GSMessage* message);

    MenuItemList& GetItemList() { return itemList; }
    uint32_t GetId() const { return id; }
    void SetPlain(bool on) { plain = on; }
    bool IsPlain() const { return plain; }

protected:
    uint32_t id = 0;
    char ownerName[OwnerNameCapacity] = {};
    DialogItemList itemList;
    bool plain = false;
};
