#pragma once
// Menus are trees of widgets. MenuItemList is the element that holds a resizable array
// of child elements (each again a MenuItemList or derived from it), forwards the
// per-step update, the layout pass and the drawing to them, and passes their messages
// to the dialog that owns the tree. MenuItem is the list the player can select: its
// focus control joins the current focus group every step while it is shown, and it
// turns focus and press changes into menu messages (codes 1 pressed, 2 released,
// 3 focus gained, 4 focus lost) that travel through the owning dialog to its state.
//
// Ownership: an item added with external false belongs to the list and is deleted by
// Clear(true), Resize and the list's destructor; an external item is only unlinked.

#include "states/GSMessage.h"
#include "states/gui/Focus.h"
#include "states/gui/GUIElement.h"

#include <cstdint>

class MenuDialog;

// Menu message codes.
enum MenuMessageCode : int32_t {
    MENU_PRESSED = 1,
    MENU_RELEASED = 2,
    MENU_FOCUS_GAINED = 3,
    MENU_FOCUS_LOST = 4,
};

// A fresh menu item id: 9, 10, 11, ...; never 0. Past 2^32 - 16 the counter starts
// again at 8.
uint32_t NewMenuItemId();
// Sets the id counter (the last id handed out); the start value 8 makes the next id 9.
void ResetMenuItemIds(uint32_t last = 8);

class MenuItemList : public GUIElement {
public:
    explicit MenuItemList(int32_t capacity = 0);
    // Clear(true), then the array is freed.
    ~MenuItemList() override;

    // The element's own animation, then each item's Update while active and shown.
    void Update() override;
    // A list draws nothing of its own.
    void Draw() override {}

    // The owner dialog's per-frame layout pass: each item's Arrange while active.
    virtual void Arrange();
    virtual void OnItemAdded(MenuItemList* /*item*/) {}
    virtual void OnAddedToList() {}
    virtual void GetPreferredSize(int32_t* width, int32_t* height) const;
    virtual bool IsFocused() const { return false; }
    virtual void OnShownChanged(bool /*shown*/) {}
    // Lets every message through.
    virtual bool FilterMessage(States::GSMessage* /*message*/) { return true; }

    // The element's own Init (every element field back to its default) stays in view.
    using GUIElement::Init;
    // external set, a fresh id, shown, drawItems and active set, no items, no owner or
    // parent, a new array of `capacity` empty entries.
    void Init(int32_t capacity);
    // Appends the item; its id, or 0 (nothing changed) when the list is full or the
    // item has no id.
    uint32_t AddItem(MenuItemList* item, bool external);
    // Empties the list (recursively); with deleteOwned the items that are not external
    // are deleted.
    void Clear(bool deleteOwned);
    // A new capacity; items that no longer fit are removed (the owned ones deleted) with
    // a warning. A capacity of 0 removes every item and keeps the array.
    void Resize(int32_t newCapacity);
    MenuItemList* FindById(uint32_t itemId);
    MenuItemList* GetItem(int32_t index) const;
    uint32_t GetItemId(int32_t index) const;
    int32_t IndexOfId(uint32_t itemId) const;
    void SetOwner(MenuDialog* dialog) { ownerDialog = dialog; }
    MenuDialog* GetOwner() const { return ownerDialog; }
    void SetParentList(MenuItemList* list) { parentList = list; }
    MenuItemList* GetParentList() const { return parentList; }
    void SetShown(bool on);
    bool IsShown() const { return shown; }
    void SetDrawItems(bool on) { drawItems = on; }
    void SetActive(bool on) { active = on; }
    bool IsActive() const { return active; }
    bool IsExternal() const { return external; }
    // Stamps this list's id into the message and, when FilterMessage agrees, hands it to
    // the owner dialog; false when this list's or the dialog's filter refused it.
    bool PostMessage(States::GSMessage* message);
    // Each item's Draw, then its own items, while active and drawItems.
    void DrawItems();

    uint32_t GetId() const { return id; }
    int32_t GetCount() const { return count; }
    int32_t GetCapacity() const { return capacity; }

protected:
    MenuDialog* ownerDialog = nullptr;
    uint32_t id = 0;
    MenuItemList* parentList = nullptr;
    MenuItemList** items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    bool shown = true;
    bool drawItems = true;
    bool active = true;
    bool external = true;

private:
    // Unlinks one entry's item (its own items first), deleting it when owned.
    void Release(MenuItemList* item, bool deleteOwned);
};

class MenuItem : public MenuItemList {
public:
    MenuItem() : MenuItem(0, false) {}
    MenuItem(int32_t capacity, bool selectable);
    // The control leaves its group.
    ~MenuItem() override;

    // Follows the client rectangle with the control, joins the current group while
    // shown and enabled, and posts the focus and press messages of this step.
    void Update() override;
    void Draw() override {}
    // Shown and ((the control has the focus and the item is enabled) or forced).
    bool IsFocused() const override;
    bool IsPressed() const;

    void ForcePress() { forcePressed = true; }
    void ForceFocus() { forceFocus = true; }
    void ClearForceFocus() { forceFocus = false; }
    void SetMessageFlags(bool focusGained, bool focusLost, bool pressed, bool released);
    void SetDisabled(bool on) { disabled = on; }
    bool IsDisabled() const { return disabled; }
    void SetSelectable(bool on) { selectable = on; }
    FocusControl& GetControl() { return control; }

protected:
    void Post(int32_t code);

    bool wasFocused = false;
    bool wasPressed = false;
    bool msgOnFocusGained = true;
    bool msgOnFocusLost = false;
    bool msgOnPressed = true;
    bool msgOnReleased = false;
    bool selectable = false;
    bool disabled = false;
    FocusControl control{true};
    bool forcePressed = false;
    bool forceFocus = false;
};
