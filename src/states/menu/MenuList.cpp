// The list button: its records and rows, the view's set-up once the list has grown,
// and the press handed to the selected button.

#include "states/menu/MenuList.h"

#include <algorithm>

// Builds new rows, so row pointers taken earlier from GetRow are no longer valid.
void MenuList::Source::SetRowCount(int32_t n) {
    rows.clear();
    for (int32_t i = 0; i < n; ++i) rows.push_back(std::make_unique<Row>());
}

// The zero width makes the view use its client width. The height comes from the button this row
// currently shows, or is 30 while it shows none.
void MenuList::Row::Measure(const MenuListItem* /*record*/, int32_t* width, int32_t* height) {
    MenuButton* button = Button();
    int32_t h = 30;
    if (button != nullptr) button->GetPreferredSize(nullptr, &h);
    if (width) *width = 0;
    if (height) *height = h;
}

void MenuList::Row::Update() {
    MenuButton* button = Button();
    if (button == nullptr) return;
    if (IsSelected()) {
        button->ForceFocus();
    } else {
        button->ClearForceFocus();
    }
    button->Update();
}

void MenuList::Row::Arrange() {
    MenuButton* button = Button();
    if (button == nullptr) return;
    const Rect r = GetClientRect();
    button->SetRect(r.x, r.y, GetDepth(), r.w, r.h, true);
    button->Arrange();
}

void MenuList::Row::Draw() {
    MenuButton* button = Button();
    if (button == nullptr) return;
    // The clip is set only around the draw, so the button does not keep the row's clip afterwards.
    button->SetClip(GetClip());
    button->Draw();
    button->ClearClip();
}

MenuList::MenuList(int32_t capacity, int32_t rows)
    : MenuButton(nullptr, true, capacity), listCapacity(std::max(capacity, 0)), rowCount(std::max(rows, 1)) {
    // Records are allocated up front for the full capacity and AddItem only fills them in, so the
    // record pointers held by rows stay valid.
    source.SetItemCount(listCapacity);
    view.SetSource(&source);
    // Needs the source set first; without one the call does nothing.
    view.SetRowCount(rowCount);
    view.SetHorizontal(false);
    view.SetCentred(false);
    view.SetWindowFraction(1.0f);
    view.SetFitCross(false);
    // In keep-in-view mode only the edge opacity of 0.5 has an effect; the scale, spacings and
    // fade start are used by the carousel alone.
    view.SetRowLook(1.0f, 0.5f, 1.0f, 1.0f);
    view.SetFadeStart(1.0f);
    SetActive(false);
}

MenuList::~MenuList() {
    // The buttons are not owned: unlink them before the base list goes.
    Clear(false);
}

uint32_t MenuList::AddItem(MenuButton* button) {
    if (button == nullptr || itemCount >= listCapacity) return 0;
    const uint32_t itemId = MenuItemList::AddItem(button, true);
    if (itemId == 0) return 0;
    // The record is filled only once the base list has accepted the button, so records 0 to
    // itemCount - 1 have a non-null button.
    source.At(itemCount).button = button;
    button->SetDisabled(true);
    button->SetOwner(ownerDialog);
    ++itemCount;
    return itemId;
}

void MenuList::OnAddedToList() {
    for (int32_t i = 0; i < itemCount; ++i) {
        MenuButton* button = source.At(i).button;
        button->SetParentList(this);
        // AddItem passed on the owner as it stood then; this passes on the current one.
        button->SetOwner(ownerDialog);
    }
}

void MenuList::Update() {
    MenuButton::Update();
    // Runs once, when the size has settled, because the layout and the first scroll position
    // depend on the client rectangle. Buttons must be added before this, since the view's count is
    // set only here.
    if (!viewReady && IsAtTargetSize(0.01f)) {
        viewReady = true;
        view.SetCount(itemCount);
        if (itemCount > 0) view.ScrollToStart(0, true);
        view.Select(0, false);
    }
    view.Update();
}

void MenuList::Arrange() {
    MenuItemList::Arrange();
    // The view takes the list's placement before arranging, as its window and rows are computed
    // from its own client rectangle.
    view.CopyFrom(*this, true, true, true);
    view.Arrange();
}

void MenuList::Draw() {
    if (IsAtTargetSize(0.01f)) view.Draw();
}

// Takes the largest button along each axis, not the sum, because the list scrolls. Buttons of 260
// x 40 and 180 x 60 give 260 x 310, the height coming from the floor.
void MenuList::GetPreferredSize(int32_t* outWidth, int32_t* outHeight) const {
    int32_t w = 200, h = 310;
    for (int32_t i = 0; i < itemCount; ++i) {
        int32_t bw = 0, bh = 0;
        {
            const MenuButton* button = const_cast<Source&>(source).At(i).button;
            if (button != nullptr) button->GetPreferredSize(&bw, &bh);
        }
        w = std::max(w, bw);
        h = std::max(h, bh);
    }
    if (outWidth) *outWidth = w;
    if (outHeight) *outHeight = h;
}

// Returns true for each message, including a press it has handed to the selected button.
bool MenuList::FilterMessage(States::GSMessage* message) {
    if (message != nullptr && message->code == MENU_PRESSED && itemCount > 0) {
        MenuListItem* selected = view.GetSelectedItem();
        if (selected != nullptr) {
            MenuButton* button = static_cast<Record*>(selected)->button;
            if (button != nullptr) button->ForcePress();
        }
    }
    return true;
}
