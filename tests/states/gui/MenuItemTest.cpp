// Menu item lists and items: ids, capacity, ownership on Clear and Resize, look-ups, the
// forwarding of update, layout and drawing, and the focus and press messages as they
// arrive at the owning state (item id, menu flag, the root as sender).

#include "GuiFixture.h"
#include "GuiStates.h"
#include "states/gui/MenuDialog.h"

#include <string>

namespace menu_item_test {

namespace {

using MenuItemTest = GuiFixture;

// A list that counts its deletions and the calls it receives.
struct Counted : MenuItemList {
    // The counter may be null, as for items on the stack whose deletion the test does not track;
    // the destructor then counts nothing.
    explicit Counted(int* deleted, int32_t capacity = 0) : MenuItemList(capacity), deleted(deleted) {}
    ~Counted() override {
        if (deleted) ++*deleted;
    }
    // Counts first and then calls the base, because it is the base that passes the call on to the
    // items of this list. Without that call a nested item would never be updated.
    void Update() override {
        ++updates;
        MenuItemList::Update();
    }
    void Arrange() override {
        ++arranges;
        MenuItemList::Arrange();
    }
    // Does not call the base, unlike the two above. An item nested in a Counted is still drawn by
    // DrawItems on the outer list, so the descent does not depend on Draw.
    void Draw() override { ++draws; }
    void OnAddedToList() override { ++added; }
    int* deleted;
    int updates = 0, arranges = 0, draws = 0, added = 0;
};

TEST_F(MenuItemTest, IdsStartAtNineAndWrapBelowTheTopOfTheRange) {
    EXPECT_EQ(NewMenuItemId(), 9u);
    EXPECT_EQ(NewMenuItemId(), 10u);
    // Building a list takes an id as well, here 11 after the two taken by hand.
    MenuItemList list;
    EXPECT_EQ(list.GetId(), 11u);
    // The argument counts as the last id handed out, so the next one is one higher: 4294967280,
    // then 4294967281. The id after that restarts at 8, one below the first id after a plain
    // reset.
    ResetMenuItemIds(4294967279u);
    EXPECT_EQ(NewMenuItemId(), 4294967280u);
    EXPECT_EQ(NewMenuItemId(), 4294967281u);
    EXPECT_EQ(NewMenuItemId(), 8u);
    EXPECT_EQ(NewMenuItemId(), 9u);
}

TEST_F(MenuItemTest, AFullListRefusesAndClearDeletesOnlyTheItemsItOwns) {
    int deleted = 0;
    Counted* owned[3];
    // Declared before the list so that it outlives it, and still alive at the last check of the
    // counter, so its own destructor adds nothing to the 4 expected there.
    Counted external(&deleted);
    {
        MenuItemList list(4);
        for (Counted*& c : owned) {
            c = new Counted(&deleted);
            EXPECT_EQ(list.AddItem(c, false), c->GetId());
            EXPECT_EQ(c->added, 1);
            EXPECT_EQ(c->GetParentList(), &list);
        }
        // The second argument marks the item as external: the list links it but does not delete
        // it. AddItem returns the item's id, and 0 when it refuses.
        EXPECT_EQ(list.AddItem(&external, true), external.GetId());
        Counted fifth(nullptr);
        EXPECT_EQ(list.AddItem(&fifth, true), 0u) << "a list of capacity 4 holds 4";
        EXPECT_EQ(list.GetCount(), 4);
        EXPECT_EQ(list.IndexOfId(external.GetId()), 3);
        EXPECT_EQ(list.GetItemId(1), owned[1]->GetId());
        EXPECT_EQ(list.GetItem(4), nullptr);
        EXPECT_EQ(list.IndexOfId(12345), -1);
        // The pointers in owned dangle from here on.
        list.Clear(true);
        EXPECT_EQ(deleted, 3) << "the owned items are deleted, the external one only unlinked";
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(external.GetParentList(), nullptr);
        // Clear without deleting unlinks owned items as well; the list's destructor then
        // has nothing left to delete.
        Counted* again = new Counted(&deleted);
        list.AddItem(again, false);
        list.Clear(false);
        EXPECT_EQ(deleted, 3);
        // Brings the counter from 3 to 4. Had the unlinked item stayed in the list, the list's
        // destructor at the end of this block would delete it a second time.
        delete again;
    }
    EXPECT_EQ(deleted, 4);
    MenuItemList noId;
    struct Zero : MenuItemList {
        // Overwrites the id that the base constructor has already assigned.
        Zero() { id = 0; }
    } zero;
    // Has room for one item, so the two refusals come from the missing id and the null pointer and
    // not from a full list.
    MenuItemList one(1);
    EXPECT_EQ(one.AddItem(&zero, true), 0u) << "an item without an id is refused";
    EXPECT_EQ(one.AddItem(nullptr, true), 0u);
}

TEST_F(MenuItemTest, ResizingKeepsTheFirstItemsAndDeletesTheOwnedOnesThatNoLongerFit) {
    int deleted = 0;
    MenuItemList list(8);
    Counted* items[6];
    for (Counted*& c : items) {
        c = new Counted(&deleted);
        list.AddItem(c, false);
    }
    LogCapture log;
    // Six items in a list cut to four: the items at index 4 and 5 are deleted, and the first four
    // keep their places.
    list.Resize(4);
    EXPECT_TRUE(log.contains("WARNING : you may have deleted menu items as you shrunk this array\n"));
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetCapacity(), 4);
    EXPECT_EQ(list.GetItem(3), items[3]);
    // Drops the earlier warning, which would otherwise make the next check fail although growing
    // logs none.
    log.clear();
    list.Resize(10);
    EXPECT_FALSE(log.contains("WARNING"));
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetCapacity(), 10);
    EXPECT_EQ(list.GetItem(0), items[0]);
    // Deletes the four items left, so the counter goes from 2 to 6.
    list.Resize(0);
    EXPECT_EQ(deleted, 6);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 10) << "a capacity of 0 keeps the array";
}

TEST_F(MenuItemTest, ListsForwardUpdateLayoutAndDrawingAndFindIdsDepthFirst) {
    // External items outlive the lists that hold them.
    Counted inner(nullptr);
    Counted a(nullptr, 1), b(nullptr);
    // The tree is top with a and b, and a with inner, so whatever reaches inner has passed through
    // two lists.
    MenuItemList top(2);
    a.AddItem(&inner, true);
    top.AddItem(&a, true);
    top.AddItem(&b, true);
    EXPECT_EQ(top.FindById(inner.GetId()), &inner);
    EXPECT_EQ(top.FindById(top.GetId()), &top);
    EXPECT_EQ(top.FindById(999999), nullptr);
    top.Update();
    top.Arrange();
    top.DrawItems();
    EXPECT_EQ(inner.updates, 1);
    EXPECT_EQ(inner.arranges, 1);
    EXPECT_EQ(inner.draws, 1);
    top.SetShown(false);
    top.Update();
    EXPECT_EQ(a.updates, 1) << "a hidden list's items stand still";
    top.Arrange();
    EXPECT_EQ(a.arranges, 2) << "but are still laid out";
    top.SetDrawItems(false);
    top.DrawItems();
    EXPECT_EQ(a.draws, 1);
    // Shown is switched back on so that only the active flag can stop the layout; the count stays
    // at the 2 reached while the list was hidden.
    top.SetActive(false);
    top.SetShown(true);
    top.Arrange();
    EXPECT_EQ(a.arranges, 2);
}

// Runs a live state tree for the message tests: an item's message goes through its dialog, is sent
// from the root, and ends up in the probe state's received list when the tree ticks.
struct MenuMessages : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        root.Start();
        state = new ProbeDialogState("MenuProbe");
        root.SpawnState(state, false, false);
        // One tick is enough to reach the running phase because loadSteps is 0 and Load therefore
        // reports success at once.
        root.Tick();
        ASSERT_EQ(state->GetPhase(), States::BaseState::PhaseRunning);
        dialog.GetItemList().Resize(4);
        state->AttachDialog(&dialog, 0);
        FocusManager::SetCurrentGroup(&group);
    }
    void TearDown() override {
        // The tree goes down first, while the renderer, the string slots and the step time that
        // the base TearDown takes away are still there.
        root.Shutdown();
        GuiFixture::TearDown();
    }
    // Three steps: the change, its end (a release), then the tick in which the owner handles its message.
    void Steps() {
        Step();
        Step();
        Step();
    }
    // One simulation step as the frame runs it.
    void Step() {
        FocusManager::BeginFrame(800, 600);
        root.Tick();
        FocusManager::EndFrame();
    }
    // Lists every code since received was last cleared, in order of arrival, so expected lists
    // grow through a test.
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> out;
        for (const States::GSMessage& m : state->received) out.push_back(m.code);
        return out;
    }

    TestRoot root;
    ProbeDialogState* state = nullptr;
    MenuDialog dialog;
    ControlGroup group;
};

TEST_F(MenuMessages, FocusAndPressMessagesTravelToTheOwnerWithTheItemsIdFromTheRoot) {
    // Owned by the dialog's list, which deletes it.
    MenuItem& item = *new MenuItem(0, true);
    item.SetRect(100, 100, 1000, 200, 30, true);
    dialog.GetItemList().AddItem(&item, false);
    EXPECT_EQ(item.GetOwner(), &dialog);
    Steps();
    ASSERT_EQ(Codes(), std::vector<int32_t>{MENU_FOCUS_GAINED}) << "focus gained once";
    const States::GSMessage& gained = state->received[0];
    EXPECT_EQ(gained.itemId, item.GetId());
    EXPECT_EQ(gained.fromMenu, 1u);
    EXPECT_EQ(gained.sender, &root);
    EXPECT_STREQ(gained.text, "");
    // The control sits on the item's client rectangle.
    EXPECT_EQ(item.GetControl().CentreX(), 101 + 198 / 2);

    // Relies on the item having gained the focus in the steps above.
    FocusManager::PressFocused();
    Steps();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{MENU_FOCUS_GAINED, MENU_PRESSED})) << "released posts nothing by default";
    item.SetMessageFlags(true, true, true, true);
    FocusManager::PressFocused();
    Steps();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{MENU_FOCUS_GAINED, MENU_PRESSED, MENU_PRESSED, MENU_RELEASED}));
    item.ForcePress();
    Steps();
    // Four codes were there before; the forced press adds two, the first of them at index 4.
    EXPECT_EQ(Codes().size(), 6u) << "a forced press without a control press";
    EXPECT_EQ(Codes()[4], MENU_PRESSED);

    // A disabled item takes no focus and posts no press; it leaves the group.
    state->received.clear();
    item.SetDisabled(true);
    // The press is requested before any step has run since the item was disabled, and still only
    // the loss of focus is reported.
    FocusManager::PressFocused();
    Steps();
    EXPECT_EQ(Codes(), std::vector<int32_t>{MENU_FOCUS_LOST});
    EXPECT_EQ(group.Count(), 0);
    EXPECT_FALSE(item.IsFocused());
}

TEST_F(MenuMessages, AMessageWithoutAnItemIdTakesTheDialogsAndADetachedDialogReachesNoOne) {
    States::GSMessage m;
    m.code = 7;
    EXPECT_TRUE(dialog.SendMessage(&m));
    root.Tick();
    ASSERT_EQ(state->received.size(), 1u);
    EXPECT_EQ(state->received[0].itemId, dialog.GetId());
    EXPECT_EQ(state->received[0].fromMenu, 1u);
    EXPECT_EQ(state->received[0].sender, &root);
    EXPECT_TRUE(state->DetachDialog());
    EXPECT_STREQ(dialog.GetOwnerName(), "");
    States::GSMessage late;
    EXPECT_TRUE(dialog.SendMessage(&late)) << "sent, whether or not anyone took it";
    root.Tick();
    EXPECT_EQ(state->received.size(), 1u);

    struct Refusing : MenuDialog {
        bool FilterMessage(States::GSMessage*) override { return false; }
    } refusing;
    // Uses the name SetUp gave the probe state, which is still running, so the unchanged count is
    // down to the filter's refusal and not to a missing receiver.
    refusing.Open("MenuProbe", 0);
    States::GSMessage refused;
    EXPECT_FALSE(refusing.SendMessage(&refused));
    root.Tick();
    EXPECT_EQ(state->received.size(), 1u);
}

}  // namespace

} // namespace menu_item_test
