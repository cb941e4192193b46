#pragma once
// The scrolling view behind the menus' lists: items laid out along one axis, a
// selection moved by the direction buttons (with auto-repeat), a scroll that moves
// smoothly toward the selection, and a small set of reusable row elements placed over
// the visible items.
//
// Two modes: a carousel that keeps the selection centred and shrinks, spreads and
// fades the items away from the centre, and a plain list that scrolls only as far as
// needed to keep the selection in view.
//
// The owner gives the view a source (item records and row elements), counts the items
// (SetCount), and each step calls Update (input), Arrange (scroll and row placement)
// and, in its draw pass, Draw; it reads the step's events after Update.

#include "states/gui/GUIElement.h"
#include "states/gui/ValueTween.h"
#include "states/menu/MenuKeyRepeat.h"

#include <cstdint>

// The head of an item record: the view keeps the item's centre, start and end along the
// axis (inclusive); the rest belongs to the source.
struct MenuListItem {
    int32_t centre = 0;
    int32_t start = 0;
    int32_t end = 0;
};

// A row element: in use while enabled, selected as its red flag, clipped to the view,
// showing one record (null for an empty slot beyond the ends).
class MenuListRow : public ClippedRect {
public:
    // The record's size (0 along an axis: the view's default size there).
    virtual void Measure(const MenuListItem* record, int32_t* width, int32_t* height) {
        (void)record;
        GetPreferredSize(width, height);
    }
    // The row's payload takes the row's rectangle (once per step, before the rows move).
    virtual void Arrange() {}

    void SetupRow(bool selected, const Rect& placement, uint32_t depth, float opacity, const Rect& clip,
                  MenuListItem* record) {
        m_Record = record;
        Setup(selected, placement, depth, opacity, clip, record != nullptr ? 1u : 0u);
    }
    MenuListItem* GetRecord() const { return m_Record; }
    bool IsSelected() const { return IsRed(); }

private:
    MenuListItem* m_Record = nullptr;
};

// The items and the rows of a view.
class MenuListSource {
public:
    virtual ~MenuListSource() = default;
    virtual int32_t RowCount() = 0;
    virtual MenuListRow* GetRow(int32_t index) = 0;
    virtual void SetRowCount(int32_t count) = 0;
    virtual int32_t ItemCount() = 0;
    virtual MenuListItem* GetItem(int32_t index) = 0;
    virtual void SetItemCount(int32_t count) = 0;
};

class MenuListView : public GUIElement {
public:
    MenuListView();
    ~MenuListView() override = default;

    void Update() override;
    void Draw() override;
    // Scroll and row placement, once per step after Update.
    virtual void Arrange();

    void Reset();
    void SetSource(MenuListSource* source) { m_Source = source; }
    void SetHorizontal(bool horizontal) { m_Horizontal = horizontal; }
    void SetWindowFraction(float fraction) { m_WindowFraction = fraction; }
    // Below 1 counts as 1.
    void SetSlotsPerWindow(int32_t slots) { m_SlotsPerWindow = slots < 1 ? 1 : slots; }
    void SetFitCross(bool fit) { m_FitCross = fit; }
    void SetCentred(bool centred) { m_KeepInView = !centred; }
    void SetInputOff(bool off) { m_InputOff = off; }
    void SetFadeStart(float fadeStart) { m_FadeStart = fadeStart; }
    void SetRowLook(float edgeScale, float edgeOpacity, float centreSpacing, float edgeSpacing);
    // Lays out n items (at most the source's item capacity) and selects the first.
    void SetCount(int32_t count);
    void Select(int32_t index, bool scroll);
    int32_t GetSelection() const { return m_Selection; }
    MenuListItem* GetSelectedItem() const;
    void SelectNext();
    bool CanSelectPrevious() const { return m_Selection > 0; }
    bool CanSelectNext() const { return m_Selection < m_Count - 1; }
    bool WasMoved() const { return m_Moved; }
    bool WasPressed() const { return m_Pressed; }
    bool WasAltPressed() const { return m_AltPressed; }
    // Scroll so that item i starts (ends) the window.
    void ScrollToStart(int32_t index, bool atOnce);
    void ScrollToEnd(int32_t index, bool atOnce);
    // Gives the source n + 1 rows when it has another number.
    void SetRowCount(int32_t count);

    int32_t GetCount() const { return m_Count; }
    int32_t GetTotalLength() const { return m_TotalLength; }
    const ValueTween& GetScroll() const { return m_Scroll; }
    MenuKeyRepeat& GetKeyRepeat() { return m_KeyRepeat; }

    // Where slot i (also outside 0..count-1) shows: its offset from the window centre
    // along the axis, its size and opacity, and whether any of it is in the window.
    struct Slot {
        int32_t offset;
        int32_t width;
        int32_t height;
        float opacity;
        bool visible;
    };
    Slot PlaceSlot(int32_t index, int32_t windowLength) const;
    int32_t WindowLength() const;

private:
    struct Window {
        int32_t length, axisStart, axisEnd, axisCentre, start, end;
    };
    Window VisibleWindow() const;
    void MeasureItem(const MenuListItem* record, int32_t* width, int32_t* height, bool noFit) const;
    // The item's length along the axis, measured as the layout measures it.
    void MeasureForLayout(const MenuListItem* record, int32_t* width, int32_t* height) const;
    void Layout();
    void LayoutRows();
    // Runs a row operation (Update, Draw) on the rows a step updates and draws.
    void ForActiveRows(void (MenuListRow::*operation)());
    MenuListItem* Item(int32_t index) const;
    int32_t ItemSize(int32_t index) const;

    float m_WindowFraction = 0.8f;
    MenuKeyRepeat m_KeyRepeat;
    int32_t m_Count = 0;
    int32_t m_Selection = 0;
    int32_t m_SlotsPerWindow = 5;
    MenuListSource* m_Source = nullptr;
    bool m_Horizontal = true;
    int32_t m_TotalLength = 0;
    float m_EdgeScale = 0.6f;
    float m_EdgeOpacity = 0.0f;
    float m_FadeStart = 0.0f;
    float m_CentreSpacing = 1.3f;
    float m_EdgeSpacing = 1.2f;
    bool m_FitCross = true;
    ValueTween m_Scroll;
    bool m_KeepInView = false;
    bool m_Moved = false;
    bool m_Pressed = false;
    bool m_AltPressed = false;
    bool m_InputOff = false;
};
