// The list view: layout along the axis, slot placement for the carousel and the plain
// list, scrolling toward the selection and the direction buttons.

#include "states/menu/MenuListView.h"

#include "states/StateServices.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr float kScrollRate = 300.0f;   // pixels per second
constexpr float kScrollSettled = 0.01f; // the last row updates while the scroll moves
} // namespace

MenuListView::MenuListView() {
    m_Scroll.rate = kScrollRate;
    m_KeyRepeat.Init(0.6f, 0.15f);
}

// Value and target are set together so the scroll does not glide back. The source, its rows and
// the mode settings are kept.
void MenuListView::Reset() {
    m_Count = 0;
    m_Scroll.value = 0.0f;
    m_Scroll.target = 0.0f;
    m_Selection = 0;
    m_Moved = m_Pressed = m_AltPressed = false;
}

void MenuListView::SetRowLook(float edgeScale, float edgeOpacity, float centreSpacing, float edgeSpacing) {
    m_EdgeScale = edgeScale;
    m_EdgeOpacity = edgeOpacity;
    m_CentreSpacing = centreSpacing;
    m_EdgeSpacing = edgeSpacing;
}

// Checks against the view's count, not the source's capacity. Callers rely on null to recognise
// the empty slots before the first item and after the last.
MenuListItem* MenuListView::Item(int32_t index) const {
    return (m_Source != nullptr && index >= 0 && index < m_Count) ? m_Source->GetItem(index) : nullptr;
}

int32_t MenuListView::WindowLength() const {
    const Rect client = GetClientRect();
    return int32_t(float(m_Horizontal ? client.w : client.h) * m_WindowFraction);
}

// Row 0 of the source does the measuring, so a source without rows gives the default sizes. With a
// window of 320 and 5 slots, a vertical item that reports no height gets 64.
void MenuListView::MeasureItem(const MenuListItem* record, int32_t* width, int32_t* height, bool noFit) const {
    const Rect client = GetClientRect();
    const int32_t len = WindowLength();
    const int32_t slots = m_SlotsPerWindow < 1 ? 1 : m_SlotsPerWindow;
    int32_t w = 0, h = 0;
    if (m_Source != nullptr && m_Source->RowCount() > 0 && m_Source->GetRow(0) != nullptr) {
        m_Source->GetRow(0)->Measure(record, &w, &h);
    }
    if (m_Horizontal) {
        if (w == 0) w = len / slots;
        if (h == 0) h = client.h;
    } else {
        if (h == 0) h = len / slots;
        if (w == 0) w = client.w;
    }
    // Scales the item to fill the view across the axis and keeps its proportions: in a vertical
    // view 300 wide, 200 x 50 becomes 300 x 75. The 64-bit product cannot overflow before the
    // division.
    if (!noFit && m_FitCross) {
        if (m_Horizontal && h != 0) {
            w = int32_t(int64_t(w) * client.h / h);
            h = client.h;
        } else if (!m_Horizontal && w != 0) {
            h = int32_t(int64_t(h) * client.w / w);
            w = client.w;
        }
    }
    *width = w;
    *height = h;
}

void MenuListView::MeasureForLayout(const MenuListItem* record, int32_t* width, int32_t* height) const {
    // Vertical lists fit their items across, horizontal ones keep the measured size.
    MeasureItem(record, width, height, m_Horizontal);
}

int32_t MenuListView::ItemSize(int32_t index) const {
    const MenuListItem* item = Item(index);
    // The end is inclusive, hence the + 1.
    return item ? item->end - item->start + 1 : 0;
}

// The axis fields are screen positions, while start and end are positions along the list. A client
// from y 100 with height 400 and a window of 320 gives axisStart 140, axisEnd 460 and axisCentre
// 300; a scroll value of 160 then shows list positions 0 to 320.
MenuListView::Window MenuListView::VisibleWindow() const {
    const Rect client = GetClientRect();
    Window w;
    w.length = WindowLength();
    const int32_t clientStart = m_Horizontal ? client.x : client.y;
    const int32_t clientLength = m_Horizontal ? client.w : client.h;
    w.axisStart = clientStart + (clientLength - w.length) / 2;
    w.axisEnd = w.axisStart + w.length;
    w.axisCentre = w.axisStart + (w.axisEnd - w.axisStart) / 2;
    w.start = int32_t(m_Scroll.value) - w.length / 2;
    w.end = w.start + w.length;
    return w;
}

// Packs the items end to end from 0. Two items of 30 become 0..29 with centre 14 and 30..59 with
// centre 44. A null record is skipped and takes no space.
void MenuListView::Layout() {
    m_TotalLength = 0;
    for (int32_t i = 0; i < m_Count; ++i) {
        MenuListItem* item = Item(i);
        if (item == nullptr) {
            continue;
        }
        int32_t w = 0, h = 0;
        MeasureForLayout(item, &w, &h);
        const int32_t size = m_Horizontal ? w : h;
        item->start = m_TotalLength;
        m_TotalLength += size;
        item->end = m_TotalLength - 1;
        item->centre = item->start + (item->end - item->start) / 2;
    }
}

void MenuListView::SetCount(int32_t count) {
    if (count < 0) {
        count = 0;
    }
    // The view never asks the source for a record beyond its capacity.
    if (m_Source == nullptr) {
        count = 0;
    } else if (count > m_Source->ItemCount()) {
        count = m_Source->ItemCount();
    }
    // Must be set before Layout, because Item returns null for indices at or past the count.
    m_Count = count;
    Layout();
    m_Selection = 0;
    if (m_Count > 0) {
        m_Scroll.value = m_Scroll.target = float(Item(0)->centre);
        if (m_KeepInView) {
            ScrollToStart(0, true);
        }
    }
}

// Clamps the index to the list. With scroll set, the view jumps to centre the item in either mode;
// the moved flag is not touched.
void MenuListView::Select(int32_t index, bool scroll) {
    if (m_Count <= 0) {
        m_Selection = 0;
        return;
    }
    m_Selection = index < 0 ? 0 : index > m_Count - 1 ? m_Count - 1 : index;
    if (scroll) {
        m_Scroll.value = m_Scroll.target = float(Item(m_Selection)->centre);
    }
}

MenuListItem* MenuListView::GetSelectedItem() const { return Item(m_Selection); }

// Stops at the last item without wrapping. Update clears the moved flag first, so a call made
// before Update in the same step is not reported by WasMoved.
void MenuListView::SelectNext() {
    if (m_Selection < m_Count - 1) {
        ++m_Selection;
        m_Moved = true;
    }
}

// The scroll value is the window's centre, so this walks forward until half a window is covered
// and targets the centre of the item reached. With a window of 100 and items of 30, index 0 has
// goal 50; item 1 brings the position to 60, so the target is 44 and the window spans -6 to 94.
void MenuListView::ScrollToStart(int32_t index, bool atOnce) {
    const MenuListItem* first = Item(index);
    if (first == nullptr) {
        return;
    }
    const int32_t goal = first->start + WindowLength() / 2;
    int32_t position = first->start;
    int32_t j = index;
    for (; j < m_Count; ++j) {
        position += ItemSize(j);
        if (position >= goal) {
            break;
        }
    }
    // If the items run out before half a window is covered, the goal itself is used and the window
    // begins at the item's start.
    m_Scroll.target = float(j < m_Count ? Item(j)->centre : goal);
    if (atOnce) {
        m_Scroll.value = m_Scroll.target;
    }
}

// Mirrors ScrollToStart by walking backward from the item's end. With a window of 100 and items of
// 30, item 4 ends at 149 and the goal is 99; item 3 brings the position to 89, so the target is
// 104 and the window spans 54 to 154.
void MenuListView::ScrollToEnd(int32_t index, bool atOnce) {
    const MenuListItem* last = Item(index);
    if (last == nullptr) {
        return;
    }
    const int32_t goal = last->end - WindowLength() / 2;
    int32_t position = last->end;
    int32_t j = index;
    for (; j >= 0; --j) {
        position -= ItemSize(j);
        if (position <= goal) {
            break;
        }
    }
    m_Scroll.target = float(j >= 0 ? Item(j)->centre : goal);
    if (atOnce) {
        m_Scroll.value = m_Scroll.target;
    }
}

// The extra row serves the item that comes into view at one edge while another is still leaving at
// the other.
void MenuListView::SetRowCount(int32_t count) {
    if (m_Source != nullptr && m_Source->RowCount() != count + 1) {
        m_Source->SetRowCount(count + 1);
    }
}

MenuListView::Slot MenuListView::PlaceSlot(int32_t index, int32_t len) const {
    int32_t w = 0, h = 0;
    const MenuListItem* item = Item(index);
    MeasureForLayout(item, &w, &h);
    const int32_t s = m_Horizontal ? w : h;
    int32_t centre;
    if (item != nullptr) {
        centre = item->centre;
    } else if (index >= m_Count && m_Count > 0) {
        // Continues past the last item with slots of the same size: after two items of 30 ending
        // at 59, slot 2 gets centre 74.
        centre = (index - m_Count + 1) * s - s / 2 + Item(m_Count - 1)->end;
    } else {
        centre = s * index + s / 2;
    }
    float offset = float(centre - int32_t(m_Scroll.value));
    // t is 1 at the window's centre and 0 at half a window away or beyond. In a window of 320, an
    // offset of 80 gives 0.5.
    float t = len > 0 ? 1.0f - std::fabs(offset) / (float(len) * 0.5f) : 1.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    Slot slot{int32_t(offset), w, h, 1.0f, true};
    if (!m_KeepInView) {
        // With the default look, t = 0.5 gives a size factor of 0.8 and a spacing of 1.25. Only
        // the drawn slot changes; the stored item positions stay as laid out.
        const float sizeFactor = m_EdgeScale + (1.0f - m_EdgeScale) * t;
        const float spacing = m_EdgeSpacing + (m_CentreSpacing - m_EdgeSpacing) * t;
        // A fade start of 1 or more must take this branch, since the other divides by 1 -
        // m_FadeStart.
        if (t < m_FadeStart || m_FadeStart >= 1.0f) {
            slot.opacity = m_EdgeOpacity;
        } else {
            slot.opacity = m_EdgeOpacity + (1.0f - m_EdgeOpacity) * (t - m_FadeStart) / (1.0f - m_FadeStart);
        }
        slot.offset = int32_t(offset * spacing);
        slot.width = int32_t(float(w) * sizeFactor);
        slot.height = int32_t(float(h) * sizeFactor);
    } else {
        slot.opacity = m_EdgeOpacity + (1.0f - m_EdgeOpacity) * t;
    }
    const int32_t size = m_Horizontal ? slot.width : slot.height;
    // A slot that only touches the window's edge still counts: with size 30 and a window of 320,
    // offsets from -175 to 175 are visible.
    slot.visible = !(slot.offset + size / 2 < -len / 2 || slot.offset - size / 2 > len / 2);
    return slot;
}

void MenuListView::LayoutRows() {
    if (m_Source == nullptr) {
        return;
    }
    const Window window = VisibleWindow();
    const Rect client = GetClientRect();
    const int32_t slots = m_SlotsPerWindow < 1 ? 1 : m_SlotsPerWindow;
    const int32_t rows = m_Source->RowCount();
    int32_t next = 0;
    // Starts before the first item and runs past the last so that empty slots get rows too. Rows
    // are handed out in slot order, and visible slots left when the rows run out are not shown.
    for (int32_t i = -slots; i < m_Count + slots && next < rows; ++i) {
        const Slot slot = PlaceSlot(i, window.length);
        if (!slot.visible) {
            continue;
        }
        MenuListRow* row = m_Source->GetRow(next++);
        if (row == nullptr) {
            continue;
        }
        Rect placement;
        if (m_Horizontal) {
            placement.Set(window.axisCentre + slot.offset - slot.width / 2, client.y + client.h / 2 - slot.height / 2,
                          slot.width, slot.height);
        } else {
            placement.Set(client.x + client.w / 2 - slot.width / 2, window.axisCentre + slot.offset - slot.height / 2,
                          slot.width, slot.height);
        }
        row->SetupRow(i == m_Selection, placement, GetDepth() + 2, slot.opacity, client, Item(i));
    }
}

// The rows' payloads are arranged first, with the placement given in the previous step. Then the
// rows are released, the scroll advances and the rows are placed again for the new position.
void MenuListView::Arrange() {
    if (m_Source != nullptr) {
        const int32_t rows = m_Source->RowCount();
        for (int32_t r = 0; r < rows; ++r) {
            MenuListRow* row = m_Source->GetRow(r);
            if (row != nullptr && row->IsEnabled()) {
                row->Arrange();
            }
        }
        // A row that LayoutRows does not fill again stays disabled and so is neither updated nor
        // drawn.
        for (int32_t r = 0; r < rows; ++r) {
            if (MenuListRow* row = m_Source->GetRow(r)) {
                row->SetEnabled(false);
            }
        }
    }
    if (m_Count > 0) {
        const MenuListItem* selected = Item(m_Selection);
        if (!m_KeepInView) {
            if (int32_t(m_Scroll.value) != selected->centre) {
                m_Scroll.target = float(selected->centre);
            }
        } else {
            // Tests the current scroll value, not its target, and leaves the scroll alone while
            // the selection fits. With items of 30 and a window over 0 to 100, selecting item 3
            // (90..119) sets the target to 74, which gives a window of 24 to 124.
            const Window window = VisibleWindow();
            if (selected->start < window.start) {
                ScrollToStart(m_Selection, false);
            } else if (selected->end > window.end) {
                ScrollToEnd(m_Selection, false);
            }
        }
    }
    // The scroll advances before the rows are placed, so they show this step's position.
    m_Scroll.Update(States::GetStepTime());
    LayoutRows();
}

void MenuListView::Update() {
    m_Moved = m_Pressed = m_AltPressed = false;
    // Runs even with input off, so the hold timers stay current and a button held meanwhile is
    // already repeating when input comes back.
    m_KeyRepeat.Update();
    if (!m_InputOff) {
        const int32_t previous = m_Horizontal ? 26 : 24;
        const int32_t next = m_Horizontal ? 27 : 25;
        // At most one direction or press is handled per step, in this order. A previous press on
        // the first item changes nothing but still hides the others.
        if (m_KeyRepeat.IsPressed(previous)) {
            if (m_Selection > 0) {
                --m_Selection;
                m_Moved = true;
            }
        } else if (m_KeyRepeat.IsPressed(next)) {
            SelectNext();
        } else if (m_KeyRepeat.IsPressed(28)) {
            m_Pressed = m_Count > 0;
        } else if (m_KeyRepeat.IsPressed(30)) {
            // Button 30 is outside the repeating range, so it is read straight from the
            // controller, whereas a held 28 reports repeated presses.
            m_AltPressed = m_Count > 0;
        }
    }
    ForActiveRows(&MenuListRow::Update);
}

void MenuListView::Draw() { ForActiveRows(&MenuListRow::Draw); }

void MenuListView::ForActiveRows(void (MenuListRow::*operation)()) {
    if (m_Source == nullptr) {
        return;
    }
    // The rows in use but the last; the last too while the scroll moves.
    const int32_t rows = m_Source->RowCount();
    // After SetRowCount(5) the source has 6 rows, and row 5 runs only while the scroll value and
    // its target are more than 0.01 apart.
    const bool scrolling = std::fabs(m_Scroll.value - m_Scroll.target) > kScrollSettled;
    for (int32_t r = 0; r < rows; ++r) {
        MenuListRow* row = m_Source->GetRow(r);
        if (row != nullptr && row->IsEnabled() && (r < rows - 1 || scrolling)) {
            (row->*operation)();
        }
    }
}
