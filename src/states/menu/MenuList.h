#pragma once
// A button that shows a scrolling list of buttons through a list view (vertical, the
// selection kept in view). The item buttons sit in the list's own child list, which is
// inactive: they are disabled for focus and are updated, arranged and drawn only
// through the view's rows, so the view alone decides which one looks focused. Pressing
// the list presses the selected button, which then posts its own message.

#include "states/menu/MenuButton.h"
#include "states/menu/MenuListView.h"

#include <memory>
#include <vector>

class MenuList : public MenuButton {
public:
    MenuList(int32_t capacity, int32_t rowCount);
    ~MenuList() override;

    void Update() override;
    void Draw() override;
    void Arrange() override;
    void OnAddedToList() override;
    void GetPreferredSize(int32_t* width, int32_t* height) const override;
    bool FilterMessage(States::GSMessage* message) override;

    // The button's id, or 0 when the list is full.
    uint32_t AddItem(MenuButton* button);
    int32_t GetSelection() const { return view.GetSelection(); }
    MenuListView& GetView() { return view; }
    bool IsViewReady() const { return viewReady; }

private:
    struct Record : MenuListItem {
        MenuButton* button = nullptr;
    };
    // A row that shows its record's button.
    class Row : public MenuListRow {
    public:
        void Measure(const MenuListItem* record, int32_t* width, int32_t* height) override;
        void Update() override;
        void Arrange() override;
        void Draw() override;

    private:
        MenuButton* Button() const { return GetRecord() ? static_cast<Record*>(GetRecord())->button : nullptr; }
    };
    class Source : public MenuListSource {
    public:
        int32_t RowCount() override { return int32_t(rows.size()); }
        MenuListRow* GetRow(int32_t i) override { return rows[size_t(i)].get(); }
        void SetRowCount(int32_t n) override;
        int32_t ItemCount() override { return int32_t(records.size()); }
        MenuListItem* GetItem(int32_t i) override { return &records[size_t(i)]; }
        void SetItemCount(int32_t n) override { records.assign(size_t(n < 0 ? 0 : n), Record{}); }
        Record& At(int32_t i) { return records[size_t(i)]; }

    private:
        std::vector<Record> records;
        std::vector<std::unique_ptr<Row>> rows;
    };

    MenuListView view;
    Source source;
    int32_t listCapacity;
    int32_t rowCount;
    int32_t itemCount = 0;
    bool viewReady = false;
};
