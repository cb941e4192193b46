/*
 * Keeps menu widgets as a tree of fixed-capacity lists in which every item is itself a list.
 * Updates, layout and drawing run from parent to children, while messages go from an item straight
 * to the dialog it was given in AddItem. The external flag decides whether a list deletes an item
 * or only detaches it. A MenuItem adds a focus control and turns changes of its focus and press
 * state between two steps into messages.
 */
#include "states/gui/MenuItem.h"

#include "core/DebugPrint.h"
#include "states/gui/MenuDialog.h"

#include <cstddef>
#include <new>

namespace {

constexpr uint32_t kIdStart = 8;
constexpr uint32_t kIdWrapAbove = 4294967280u; // 2^32 - 16
uint32_t s_LastId = kIdStart;

// A new array of n empty entries (null for n < 1 or when no memory is left).
MenuItemList** NewArray(int32_t n) {
    if (n < 1) return nullptr;
    MenuItemList** array = new (std::nothrow) MenuItemList*[size_t(n)];
    if (!array) {
        DebugPrint("ERROR: MenuItemList: no memory for %d items\n", n);
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i) array[i] = nullptr;
    return array;
}

}  // namespace

// The first id is 9, and 4294967281 is followed by 8. Zero never comes out, so it can stand for
// "no item" in AddItem and GetItemId.
uint32_t NewMenuItemId() {
    if (s_LastId > kIdWrapAbove) {
        s_LastId = kIdStart;
        return s_LastId;
    }
    return ++s_LastId;
}

void ResetMenuItemIds(uint32_t last) { s_LastId = last; }

// ---- MenuItemList ----

MenuItemList::MenuItemList(int32_t n) { Init(n); }

MenuItemList::~MenuItemList() {
    Clear(true);
    delete[] items;
}

void MenuItemList::Init(int32_t n) {
    external = true;
    id = NewMenuItemId();
    shown = drawItems = active = true;
    count = 0;
    ownerDialog = nullptr;
    parentList = nullptr;
    // Frees only the pointer array, not the items in it, so a filled list needs Clear first.
    delete[] items;
    items = NewArray(n);
    capacity = items ? n : 0;
}

void MenuItemList::GetPreferredSize(int32_t* w, int32_t* h) const {
    if (w) *w = 64;
    if (h) *h = 64;
}

uint32_t MenuItemList::AddItem(MenuItemList* item, bool isExternal) {
    // The list does not grow by itself: a full one returns 0, and the refused item stays with the
    // caller.
    if (!item || count >= capacity || item->id == 0) return 0;
    items[count++] = item;
    item->external = isExternal;
    item->parentList = this;
    item->ownerDialog = ownerDialog;
    OnItemAdded(item);
    item->OnAddedToList();
    return item->id;
}

void MenuItemList::Release(MenuItemList* item, bool deleteOwned) {
    // The item's own children go first by the same rule, so an external item survives but loses
    // the children it owned.
    item->Clear(deleteOwned);
    if (deleteOwned && !item->external) {
        delete item;
    } else if (item->parentList == this) {
        // An item that has since joined another list keeps its new parent.
        item->parentList = nullptr;
    }
}

void MenuItemList::Clear(bool deleteOwned) {
    for (int32_t i = 0; i < capacity; ++i) {
        MenuItemList* item = items[i];
        // The slot is emptied before the release, so the list no longer points at an item being
        // destroyed.
        items[i] = nullptr;
        if (item) Release(item, deleteOwned);
    }
    count = 0;
}

void MenuItemList::Resize(int32_t newCapacity) {
    if (newCapacity < 0) newCapacity = 0;
    if (newCapacity < count) {
        DebugPrint("WARNING : you may have deleted menu items as you shrunk this array\n");
    }
    // Handled apart because NewArray returns null for 0, which would look like a failed
    // allocation. The array and its capacity stay for later items.
    if (newCapacity == 0) {
        Clear(true);
        return;
    }
    MenuItemList** array = NewArray(newCapacity);
    if (!array) return; // the list stays as it was
    for (int32_t i = 0; i < capacity; ++i) {
        if (i < newCapacity) {
            array[i] = items[i];
        } else if (items[i]) {
            // Shrinking a list of 5 items to 3 slots releases items 3 and 4: owned ones are
            // deleted, external ones detached.
            Release(items[i], true);
        }
    }
    delete[] items;
    items = array;
    capacity = newCapacity;
    count = 0;
    for (int32_t i = 0; i < capacity; ++i) {
        if (items[i]) ++count;
    }
}

// Searches this list and then the whole tree below it, depth first; IndexOfId looks only at direct
// children.
MenuItemList* MenuItemList::FindById(uint32_t itemId) {
    if (itemId == id) return this;
    for (int32_t i = 0; i < count; ++i) {
        if (!items[i]) continue;
        if (MenuItemList* found = items[i]->FindById(itemId)) return found;
    }
    return nullptr;
}

MenuItemList* MenuItemList::GetItem(int32_t index) const {
    return index >= 0 && index < count ? items[index] : nullptr;
}

uint32_t MenuItemList::GetItemId(int32_t index) const {
    const MenuItemList* item = GetItem(index);
    return item ? item->id : 0;
}

int32_t MenuItemList::IndexOfId(uint32_t itemId) const {
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] && items[i]->id == itemId) return i;
    }
    return -1;
}

void MenuItemList::SetShown(bool on) {
    if (shown == on) return;
    shown = on;
    OnShownChanged(on);
}

bool MenuItemList::PostMessage(States::GSMessage* message) {
    if (!message) return false;
    message->itemId = id;
    if (!FilterMessage(message)) return false;
    // Without a dialog the result is still true, though the message reaches nobody.
    return ownerDialog == nullptr || ownerDialog->SendMessage(message);
}

void MenuItemList::Update() {
    GUIElement::Update();
    // The list's own animation has already run; only the children stand still while it is hidden
    // or inactive.
    if (!active || !shown) return;
    for (int32_t i = 0; i < count; ++i) {
        if (items[i]) items[i]->Update();
    }
}

void MenuItemList::Arrange() {
    if (!active) return;
    for (int32_t i = 0; i < count; ++i) {
        if (items[i]) items[i]->Arrange();
    }
}

void MenuItemList::DrawItems() {
    if (!active || !drawItems) return;
    for (int32_t i = 0; i < count; ++i) {
        if (!items[i]) continue;
        items[i]->Draw();
        items[i]->DrawItems();
    }
}

// ---- MenuItem ----

MenuItem::MenuItem(int32_t n, bool isSelectable) : MenuItemList(n), selectable(isSelectable) {}

MenuItem::~MenuItem() {
    // The group was given a pointer to this member, so it has to let go before the control is
    // destroyed.
    if (control.GetGroup()) control.GetGroup()->Remove(&control);
}

// Forced focus overrides disabled, but not hidden.
bool MenuItem::IsFocused() const { return shown && ((control.IsFocused() && !disabled) || forceFocus); }

bool MenuItem::IsPressed() const { return shown && ((control.IsPressed() && !disabled) || forcePressed); }

void MenuItem::SetMessageFlags(bool focusGained, bool focusLost, bool pressed, bool released) {
    msgOnFocusGained = focusGained;
    msgOnFocusLost = focusLost;
    msgOnPressed = pressed;
    msgOnReleased = released;
}

void MenuItem::Post(int32_t code) {
    States::GSMessage message;
    message.code = code;
    PostMessage(&message);
}

void MenuItem::Update() {
    MenuItemList::Update();
    // Follows the list update so that the focus area matches the box after this step's movement.
    control.SetRect(GetClientRect());
    if (shown && !disabled) FocusManager::Add(&control, selectable);

    // Hiding or disabling a focused item also counts as losing focus, unless focus is forced on a
    // shown item.
    const bool focusedNow = IsFocused();
    if (focusedNow && !wasFocused && msgOnFocusGained) {
        Post(MENU_FOCUS_GAINED);
    } else if (!focusedNow && wasFocused && msgOnFocusLost) {
        Post(MENU_FOCUS_LOST);
    }
    wasFocused = focusedNow;

    const bool pressedNow = IsPressed();
    if (pressedNow && !wasPressed && msgOnPressed) {
        Post(MENU_PRESSED);
    } else if (!pressedNow && wasPressed && msgOnReleased) {
        Post(MENU_RELEASED);
    }
    wasPressed = pressedNow;
    // A forced press lasts one step: this Update can post MENU_PRESSED and the next MENU_RELEASED,
    // unless the control itself is pressed.
    forcePressed = false;
}
