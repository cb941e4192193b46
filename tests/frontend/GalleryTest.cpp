// The gallery's rules: the carousels' scroll offsets, what the gallery cheat opens, the
// reveal of newly unlocked items (one at a time with a second's pause, or all at once on
// select), moving and choosing on the carousel and the entry strip; and the viewer's
// controls: EJECT first for an item of one entry, no PLAY for pictures, the selection
// stopping at the last enabled control and LEFT and RIGHT wrapping round the entries.

#include "FrontEndScreens.h"
#include "frontend/GSGallery.h"
#include "frontend/GSGalleryViewer.h"
#include "frontend/GalleryWidgets.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GalleryMap.h"
#include "trading/world/WorldRecords.h"

#include <cstring>

namespace gallery_test {

namespace {

using frontendtest::ScreenTest;

// The gallery's widgets are driven by calling their own step and button functions with plain
// flags, so each press is exact and the test sees the state between frames. The scroll rule is a
// pure function checked from a table. The carousel tests share one map of four items that the
// carousel writes back to, while the viewer tests spawn the real viewer in the fixture's state
// tree and step until it runs. Cheats live in a table outside the fixtures, so it is reset around
// the tests that toggle it, the mission rules at the end included.
constexpr float kStep = 1.0f / 60.0f;

TEST(CarouselScroll, MovesIntoTheMiddleOfTheRowScrollIt) {
    struct Case {
        // The index is the one moved into, and half is the number of pictures on each side of the
        // middle one. The row scrolls only when both the old and the new index can stand in the
        // middle, that is, lie in half .. count - 1 - half. With 6 items and half 1 that is 1 ..
        // 4: moving right into 2 leaves 1 and scrolls, while moving right into 5 does not.
        int32_t index, count;
        bool right;
        int32_t half;
        float delta;
    } cases[] = {
        // Three pictures (the item carousel): right into 2 .. count - 2, left into 1 .. count - 3.
        {1, 6, true, 1, 0.0f}, {2, 6, true, 1, 1.0f}, {4, 6, true, 1, 1.0f}, {5, 6, true, 1, 0.0f},
        {0, 6, false, 1, 0.0f}, {1, 6, false, 1, -1.0f}, {3, 6, false, 1, -1.0f}, {4, 6, false, 1, 0.0f},
        // Five thumbnails (the entry strip): right into 3 .. count - 3, left into 2 .. count - 4.
        {2, 8, true, 2, 0.0f}, {3, 8, true, 2, 1.0f}, {5, 8, true, 2, 1.0f}, {6, 8, true, 2, 0.0f},
        {1, 8, false, 2, 0.0f}, {2, 8, false, 2, -1.0f}, {4, 8, false, 2, -1.0f}, {5, 8, false, 2, 0.0f},
        // Too few to scroll.
        {1, 2, true, 1, 0.0f}, {0, 2, false, 1, 0.0f},
    };
    for (const Case& c : cases) {
        // Exact float comparison is sound here because the expected deltas are whole numbers: -1,
        // 0 or 1.
        EXPECT_EQ(CarouselScrollDelta(c.index, c.count, c.right, c.half), c.delta)
            << c.index << " of " << c.count << (c.right ? " right" : " left") << " half " << c.half;
    }
}

// Four items of one entry each. They start neither new nor unlocked, and each test marks the ones
// it needs before it builds its carousel.
struct GalleryRules : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        CheatTable::Reset();
        for (int32_t i = 0; i < 4; ++i) {
            map.Items[i].NameId = 400 + i;
            map.Items[i].SubItems[0].NameId = 460;
            map.Items[i].m_SubItemCount = 1;
        }
        // Must agree with the number of items filled in above.
        map.m_ItemCount = 4;
    }
    void TearDown() override {
        // Toggle flips a cheat rather than setting it, so one left on here would come out reversed
        // in a later test.
        CheatTable::Reset();
        ScreenTest::TearDown();
    }
    // Steps the carousel's logic until the condition holds; the frames it took.
    template <class F>
    int Run(GalleryCarousel& c, F done, int limit = 600) {
        // The condition is tested before each step, so 0 means it already held and -1 that the
        // limit ran out. Callers that expect a result above 0 rule out both.
        for (int frame = 0; frame < limit; ++frame) {
            if (done()) return frame;
            c.Step(false, false, false, false, kStep);
        }
        return -1;
    }
    // The carousel works on this map through a pointer and changes its flags, so the map is a
    // fixture member and outlives the carousels local to the tests.
    GalleryMap map;
};

TEST_F(GalleryRules, TheCheatOpensEveryItemWhileTheUnlockedFlagOpensOnlyItsOwn) {
    map.Items[1].Unlocked = 1;
    EXPECT_FALSE(GalleryIsUnlocked(map.Items[0]));
    EXPECT_TRUE(GalleryIsUnlocked(map.Items[1]));
    // The reset in SetUp left the cheat off, so this turns it on.
    CheatTable::Toggle(CheatTable::GALLERY);
    EXPECT_TRUE(GalleryIsUnlocked(map.Items[0]));
    EXPECT_TRUE(GalleryIsUnlocked(map.Items[1]));
}

TEST_F(GalleryRules, TwoNewItemsAreRevealedOneAfterTheOtherWithASecondAtEach) {
    map.Items[1].m_New = 1;
    map.Items[3].m_New = 1;
    GalleryCarousel c(&map, 4);
    // The target is picked at construction, before any step: the first new item, not the last.
    EXPECT_EQ(c.GetRevealTarget(), 1);
    c.Step(false, false, false, false, kStep);
    EXPECT_EQ(c.GetIndex(), 1) << "one item a frame";
    // It pauses 1.0 s there before acknowledging.
    const int pause = Run(c, [&] { return map.Items[1].m_New == 0; });
    // One second at 1/60 s is 60 frames; the range leaves room for rounding in the summed steps
    // and for the frame on which the pause begins or ends.
    EXPECT_GE(pause, 59);
    EXPECT_LE(pause, 62);
    // Acknowledging does two things: it clears the new flag and sets the unlocked one.
    EXPECT_EQ(map.Items[1].Unlocked, 1);
    EXPECT_EQ(map.Items[3].m_New, 1) << "the second waits its turn";
    EXPECT_EQ(c.GetRevealTarget(), 3);
    ASSERT_GT(Run(c, [&] { return c.GetIndex() == 3; }), 0);
    // With four items and half 1 only the move from 1 to 2 scrolls, since 3 cannot stand in the
    // middle. The row therefore heads for 1 and may still be sliding, hence the loose bound.
    EXPECT_GT(c.GetScroll(), 0.5f) << "stepping to index 2 scrolled the row";
    // The second waits until the row has settled, then its second.
    ASSERT_GT(Run(c, [&] { return map.Items[3].m_New == 0; }), 60);
    EXPECT_FALSE(c.IsRevealing());
}

TEST_F(GalleryRules, SelectDuringTheRevealAcknowledgesEveryNewItemAndStepsToTheLast) {
    map.Items[1].m_New = 1;
    map.Items[3].m_New = 1;
    GalleryCarousel c(&map, 4);
    c.Step(false, false, false, false, kStep);
    // The first step has already moved to item 1, so this press comes during its pause and cuts it
    // short.
    c.Step(true, false, false, false, kStep);
    EXPECT_EQ(map.Items[1].m_New, 0);
    EXPECT_EQ(map.Items[3].m_New, 0);
    EXPECT_EQ(map.Items[3].Unlocked, 1);
    EXPECT_FALSE(c.IsRevealing());
    // The press itself does not move the row: from index 1, two frames lead through 2 to 3.
    EXPECT_EQ(Run(c, [&] { return c.GetIndex() == 3; }), 2) << "one step a frame to the last acknowledged";
}

TEST_F(GalleryRules, ALockedItemCannotBeOpenedAndMovesStopAtTheEnds) {
    map.Items[1].Unlocked = 1;
    GalleryCarousel c(&map, 4);
    GalleryEntryStrip strip(nullptr);
    // The link is what lets select on the carousel activate the strip.
    c.Link(&strip);
    // Cleared so that the error sound found below can only come from the select on locked item 0.
    // The carousel's own Step does not run the sound timers, so the request is still there to be
    // seen.
    ClearSounds();
    c.Step(true, false, false, false, kStep);
    EXPECT_FALSE(strip.IsActive());
    EXPECT_TRUE(ErrorSounded());
    c.Step(false, false, true, false, kStep);
    EXPECT_EQ(c.GetIndex(), 0) << "no move left of the first";
    c.Step(false, false, false, true, kStep);
    c.Step(true, false, false, false, kStep);
    EXPECT_TRUE(strip.IsActive()) << "the unlocked item opens its entries";
    c.Step(false, false, false, true, kStep);
    EXPECT_EQ(c.GetIndex(), 1) << "the carousel stays while the entries are chosen";
    // Both widgets may see the same press in one frame, so the strip ignores its first step after
    // activation. Without that, the press that opened it could also act on it.
    strip.Step(false, true, false, false);
    EXPECT_TRUE(strip.IsActive()) << "the press that activated the strip is not the strip's";
    strip.Step(false, true, false, false);
    EXPECT_FALSE(strip.IsActive());
    // Back in control, the carousel needs two moves from 1 to 3; the other three presses must
    // leave it on the last item.
    for (int i = 0; i < 5; ++i) c.Step(false, false, false, true, kStep);
    EXPECT_EQ(c.GetIndex(), 3);
    c.Step(false, true, false, false, kStep);
    EXPECT_TRUE(c.GetBack());
}

// --- the viewer ----------------------------------------------------------------------------------

struct ViewerTest : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        // An archive with no contents, under the name the item gives as its main archive.
        Write("GMA9", {});
        std::strcpy(item.MainArc, "GMA9");
        item.NameId = 400;
    }
    // Fills from entry 0 and sets the count, so a second call replaces the entries instead of
    // adding to them. Call it before Open.
    void AddEntries(int32_t n, uint8_t type) {
        for (int32_t i = 0; i < n; ++i) {
            item.SubItems[i].NameId = 460 + i;
            item.SubItems[i].Type = type;
        }
        item.m_SubItemCount = n;
    }
    GSGalleryViewer* Open(int32_t entry) {
        auto* viewer = new GSGalleryViewer;
        // The entry is set before the viewer is spawned, so it is in place when the state starts.
        viewer->SetEntry(&item, entry, nullptr);
        frontEnd->SpawnState(viewer, false, false);
        // EXPECT rather than ASSERT, because the ASSERT macros can only be used in functions that
        // return void.
        EXPECT_TRUE(StepUntil([&] { return viewer->GetPhase() == States::BaseState::PhaseRunning; }));
        return viewer;
    }
    // The viewer is given a pointer to this item. The state tree is shut down in TearDown, before
    // the fixture's members are destroyed.
    GalleryItem item;
};

TEST_F(ViewerTest, AnItemOfOneEntryOpensOnEject) {
    AddEntries(1, GSGalleryViewer::TYPE_PICTURE);
    GSGalleryViewer* viewer = Open(0);
    EXPECT_EQ(viewer->GetSelected(), GSGalleryViewer::CONTROL_EJECT);
}

// The controls lie in the order PLAY, LEFT, RIGHT, EJECT. A move towards a disabled control with
// nothing enabled beyond it leaves the selection where it is.
TEST_F(ViewerTest, APictureNeverEnablesPlayAndTheSelectionStopsAtLeft) {
    AddEntries(3, GSGalleryViewer::TYPE_PICTURE);
    GSGalleryViewer* viewer = Open(0);
    EXPECT_FALSE(viewer->IsEnabled(GSGalleryViewer::CONTROL_PLAY));
    EXPECT_EQ(viewer->GetSelected(), GSGalleryViewer::CONTROL_RIGHT);
    viewer->MoveSelection(false);
    EXPECT_EQ(viewer->GetSelected(), GSGalleryViewer::CONTROL_LEFT);
    viewer->MoveSelection(false);
    EXPECT_EQ(viewer->GetSelected(), GSGalleryViewer::CONTROL_LEFT) << "PLAY is passed over: it stays";
    viewer->MoveSelection(true);
    viewer->MoveSelection(true);
    // The second move already reached EJECT; this third one shows that the selection does not wrap
    // at that end either.
    viewer->MoveSelection(true);
    EXPECT_EQ(viewer->GetSelected(), GSGalleryViewer::CONTROL_EJECT);
}

TEST_F(ViewerTest, LeftOnTheFirstEntryWrapsToTheLastAndRightBackToTheFirst) {
    AddEntries(3, GSGalleryViewer::TYPE_PICTURE);
    GSGalleryViewer* viewer = Open(0);
    viewer->MoveSelection(false);
    ASSERT_EQ(viewer->GetSelected(), GSGalleryViewer::CONTROL_LEFT);
    // The first flag presses the selected control. A result of -1 keeps the viewer running, as
    // from a state's Update, and 0 ends it.
    EXPECT_EQ(viewer->HandleButtons(true, false, false, false), -1);
    EXPECT_EQ(viewer->GetEntry(), 2);
    viewer->MoveSelection(true);
    viewer->HandleButtons(true, false, false, false);
    EXPECT_EQ(viewer->GetEntry(), 0);
}

TEST_F(ViewerTest, EjectAndBackEndTheViewer) {
    AddEntries(2, GSGalleryViewer::TYPE_PICTURE);
    GSGalleryViewer* viewer = Open(1);
    // The second flag is back, which ends the viewer whatever control is selected. Calling the
    // function directly only returns the result, so the same viewer can go on to the EJECT check.
    EXPECT_EQ(viewer->HandleButtons(false, true, false, false), 0);
    viewer->MoveSelection(true);
    ASSERT_EQ(viewer->GetSelected(), GSGalleryViewer::CONTROL_EJECT);
    EXPECT_EQ(viewer->HandleButtons(true, false, false, false), 0);
}

TEST_F(ViewerTest, AnEntryOfAnUnknownTypeOffersOnlyEject) {
    // Two entries, so LEFT and RIGHT are off because of the type and not for want of another
    // entry.
    AddEntries(2, 7);
    GSGalleryViewer* viewer = Open(0);
    for (int32_t c : {GSGalleryViewer::CONTROL_PLAY, GSGalleryViewer::CONTROL_LEFT, GSGalleryViewer::CONTROL_RIGHT}) {
        EXPECT_FALSE(viewer->IsEnabled(c)) << c;
    }
    EXPECT_EQ(viewer->GetSelected(), GSGalleryViewer::CONTROL_EJECT);
}

} // namespace

namespace {

// Being open depends on the started bit or the cheat. The MISSION_OPEN bit alone does not open a
// mission, and a mission won outside the career counts as completed without being open.
TEST(MissionMenuRules, TheMissionsCheatOpensEveryStartedOrNotMissionOnlyWhileOn) {
    CheatTable::Reset();
    MissionDef started, waiting, won;
    started.m_status.bits = MISSION_STARTED;
    waiting.m_status.bits = MISSION_JUROR_MET | MISSION_OPEN;
    won.m_status.bits = MISSION_WON_OUTSIDE_CAREER;
    EXPECT_TRUE(MissionIsOpen(started));
    EXPECT_FALSE(MissionIsOpen(waiting));
    EXPECT_FALSE(MissionIsOpen(won));
    EXPECT_TRUE(MissionIsCompleted(won));
    CheatTable::Toggle(CheatTable::MISSIONS);
    EXPECT_TRUE(MissionIsOpen(waiting));
    EXPECT_TRUE(MissionIsOpen(won));
    // The second toggle turns the cheat off again, which also leaves the table as this test found
    // it after its reset; there is no fixture here to do so.
    CheatTable::Toggle(CheatTable::MISSIONS);
    EXPECT_FALSE(MissionIsOpen(waiting));
}

} // namespace

} // namespace gallery_test
