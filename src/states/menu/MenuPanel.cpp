// The menu panel: layout of its items, its button messages and their sounds, its
// background.

#include "states/menu/MenuPanel.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButtons.h"

#include <algorithm>

// Turns button presses into messages with sounds, and places the items of a menu box. Each Update
// can send a MENU_PRESSED message; FilterMessage then plays the matching sound if its option is
// on, and decides whether the message goes further. Adding an item triggers a new layout, either a
// stack that resizes the box or one row of a fixed grid. Open resets frame style, colour and sound
// options, so callers set their own values after it.
MenuPanel::MenuPanel() = default;

// The group is a member, so the focus manager has to let go of it before it is destroyed.
MenuPanel::~MenuPanel() { FocusManager::ReleaseGroup(&focusGroup); }

uint32_t MenuPanel::Open(const char* ownerName, uint32_t argument) {
    const uint32_t opened = MenuDialog::Open(ownerName, argument);
    frameStyle = FRAME_OUTLINE;
    frame.ShapeStandard();
    SetOptions(0, 1, 0, 0, 1);
    SetColour(170, 170, 170, 255, true);
    activateFocusGroup = true;
    focusGroup.SetWrapAround(true);
    return opened;
}

void MenuPanel::SetOptions(int8_t select, int8_t back, int8_t alt1, int8_t alt2, int8_t focus) {
    soundOnSelect = select;
    soundOnBack = back;
    soundOnAlt1 = alt1;
    soundOnAlt2 = alt2;
    soundOnFocus = focus;
}

// Indices follow the argument order of SetOptions, 0 for select up to 4 for focus; others are
// ignored.
void MenuPanel::SetOption(int32_t index, int8_t value) {
    int8_t* options[] = {&soundOnSelect, &soundOnBack, &soundOnAlt1, &soundOnAlt2, &soundOnFocus};
    if (index >= 0 && index < 5) *options[index] = value;
}

// An index out of range reads as 0, the same as a sound that is off.
int8_t MenuPanel::GetOption(int32_t index) const {
    const int8_t options[] = {soundOnSelect, soundOnBack, soundOnAlt1, soundOnAlt2, soundOnFocus};
    return index >= 0 && index < 5 ? options[index] : 0;
}

void MenuPanel::Update() {
    // Repeated on each update, so DeactivateFocusGroup lasts only until the next one unless
    // SetActivateFocusGroup(false) is called too.
    if (activateFocusGroup) FocusManager::SetCurrentGroup(&focusGroup);
    MenuDialog::Update();
    CheckButtons();
}

void MenuPanel::CheckButtons() {
    uint32_t source = 0;
    // The order of the chain is the priority: with select and back pressed in the same update,
    // only select is sent, and directions come last.
    if (MenuInput::ButtonPressed(28, false)) {
        source = ID_SELECT;
    } else if (MenuInput::ButtonPressed(29, false)) {
        source = ID_BACK;
    } else if (MenuInput::ButtonPressed(30, false)) {
        source = ID_ALT1;
    } else if (MenuInput::ButtonPressed(31, false)) {
        source = ID_ALT2;
    } else if (MenuInput::ButtonPressed(26, false) || MenuInput::ButtonPressed(27, false) ||
               MenuInput::ButtonPressed(24, false) || MenuInput::ButtonPressed(25, false)) {
        source = ID_DIRECTION;
    }
    if (source == 0) return;
    States::GSMessage message;
    message.code = MENU_PRESSED;
    message.itemId = source;
    SendMessage(&message);
}

bool MenuPanel::FilterMessage(States::GSMessage* message) {
    if (message->code == MENU_PRESSED) {
        switch (message->itemId) {
        case ID_DIRECTION: return false;
        case ID_BACK:
            if (soundOnBack > 0) FESounds::Play(FESounds::SOUND_CANCEL, 0.0f);
            break;
        case ID_ALT1:
            if (soundOnAlt1 > 0) FESounds::Play(FESounds::SOUND_ALTSELECT, 0.0f);
            break;
        case ID_ALT2:
            if (soundOnAlt2 > 0) FESounds::Play(FESounds::SOUND_ALTSELECT, 0.0f);
            break;
        // Takes ID_SELECT and the ids of the items themselves, so pressing an item sounds like
        // select.
        default:
            if (soundOnSelect > 0) FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
            break;
        }
    } else if (message->code == MENU_FOCUS_GAINED && soundOnFocus > 0) {
        FESounds::Play(FESounds::SOUND_ROTATE, 0.0f);
    }
    return true;
}

void MenuPanel::Draw() {
    MenuDialog::Draw();
    if (plain) return;
    if (frameStyle == FRAME_FLAT) {
        GrDrawFilledRectR(GetClientRect(), int32_t(depth), kFlatColour);
    } else if (frameStyle == FRAME_OUTLINE) {
        frame.Draw();
    }
}

void MenuPanel::Arrange() {
    // The base pass goes first, so the frame follows the rectangle of this step and not the
    // previous one.
    MenuDialog::Arrange();
    frame.Follow(*this);
}

int32_t MenuPanel::ItemHeight(MenuItemList* item) {
    int32_t w = 0, h = 0;
    item->GetPreferredSize(&w, &h);
    return h;
}

// Uses a fixed gap of 5, not itemSpacing or the margins: two items 30 high give 5 + 35 + 35 = 75.
// Null entries add nothing, and either output may be null.
void MenuPanel::MeasureItems(int32_t* width, int32_t* height) {
    int32_t widest = 0, total = 5;
    for (int32_t i = 0; i < itemList.GetCount(); ++i) {
        MenuItemList* item = itemList.GetItem(i);
        if (item == nullptr) continue;
        int32_t w = 0, h = 0;
        item->GetPreferredSize(&w, &h);
        widest = std::max(widest, w);
        total += h + 5;
    }
    if (width) *width = widest;
    if (height) *height = total;
}

// Three items 30 high and at most 200 wide, with margins of 40 and spacing 16, make a box 280 wide
// and 2 * 16 + 90 + 80 = 202 high. An empty list sets only the width.
void MenuPanel::FitToItems(bool atOnce) {
    int32_t widest = 0;
    MeasureItems(&widest, nullptr);
    SetWidth(widest + 2 * hMargin, atOnce);
    const int32_t n = itemList.GetCount();
    if (n == 0) return;
    MenuItemList* first = itemList.GetItem(0);
    // Without variableHeights the first item's height serves for each row.
    const int32_t common = first ? ItemHeight(first) : 0;
    int32_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        MenuItemList* item = itemList.GetItem(i);
        total += variableHeights ? (item ? ItemHeight(item) : 0) : common;
    }
    SetHeight((n - 1) * itemSpacing + total + 2 * vMargin, atOnce);
    const Rect client = GetClientRect();
    int32_t above = 0;
    for (int32_t i = 0; i < n; ++i) {
        MenuItemList* item = itemList.GetItem(i);
        if (item == nullptr) continue;
        const int32_t h = variableHeights ? ItemHeight(item) : common;
        const int32_t x = widest / 2 + hMargin + client.x;
        // The point is the item's centre. With client.y 100 and the sizes above, the first two
        // rows are centred at 155 and 201.
        const int32_t y = client.y + vMargin + itemSpacing * i + above + h / 2;
        item->SetRect(x, y, depth + 2, widest, h, atOnce);
        item->SetDepth(depth + 2);
        above += h;
    }
}

void MenuPanel::OnItemAdded(MenuItemList* item) {
    if (item == nullptr) return;
    // Both layouts below pass centre points to SetRect, so the alignment has to be set first.
    item->SetAlignment(1, 1);
    if (autoLayout) {
        FitToItems(true);
        return;
    }
    // The grid: one row per entry of the list (a list of no entries counts as one).
    const Rect client = GetClientRect();
    // The lower bound of 1 also keeps the division below from dividing by zero.
    const int32_t rows = std::max(itemList.GetCapacity(), 1);
    const int32_t r = client.h / rows;
    const int32_t n = itemList.GetCount();
    // The count already includes the new item, hence n - 1. In a client 200 high with four rows,
    // the third item is centred 2 * 50 + 25 = 125 below the top.
    item->SetRect(client.x + client.w / 2, client.y + (n - 1) * r + r / 2, depth + 8, client.w, r, true);
}
