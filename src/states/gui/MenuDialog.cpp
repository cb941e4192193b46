/*
 * Roots a widget tree and carries its messages to the owning state, which is found by name. Items
 * hand their messages to SendMessage, which stamps and filters them before the broadcast. Update
 * steps only the items, while Arrange steps the dialog's own box and then lays the items out.
 */
#include "states/gui/MenuDialog.h"

#include "core/DebugPrint.h"
#include "states/StateHooks.h"

#include <cstring>

void DialogItemList::OnItemAdded(MenuItemList* item) {
    if (ownerDialog) ownerDialog->OnItemAdded(item);
}

MenuDialog::MenuDialog() { itemList.SetOwner(this); }

void MenuDialog::SetOwnerName(const char* name) {
    ownerName[0] = '\0';
    if (!name) return;
    // Counting stops at 31, enough to tell that a name is too long: a name of 40 characters gives
    // 31 and keeps 30.
    const size_t length = strnlen(name, States::BaseState::MaxNameLength + 1);
    if (length > size_t(States::BaseState::MaxNameLength)) {
        DebugPrint("WARNING: MenuDialog: owner name \"%.30s...\" is longer than %d characters; cut\n", name,
                   int(States::BaseState::MaxNameLength));
    }
    const size_t kept = length > size_t(States::BaseState::MaxNameLength) ? size_t(States::BaseState::MaxNameLength)
                                                                           : length;
    memcpy(ownerName, name, kept);
    ownerName[kept] = '\0';
}

uint32_t MenuDialog::Open(const char* name, uint32_t) {
    SetOwnerName(name);
    id = NewMenuItemId();
    return id;
}

bool MenuDialog::SendMessage(States::GSMessage* message) {
    if (!message) return false;
    // An item's message already carries the item's id from PostMessage; only one sent without an
    // id takes the dialog's.
    if (message->itemId == 0) message->itemId = id;
    message->fromMenu = 1;
    if (!FilterMessage(message)) return false;
    States::BaseState* root = GetRootState();
    // An empty name would reach every state without a name: a detached dialog's
    // messages go nowhere.
    if (root && ownerName[0] != '\0') root->Broadcast(ownerName, message);
    return true;
}

void MenuDialog::Update() { itemList.Update(); }

void MenuDialog::Draw() { itemList.Draw(); }

void MenuDialog::Arrange() {
    GUIElement::Update();
    itemList.Arrange();
}

void MenuDialog::DrawItems() { itemList.DrawItems(); }
