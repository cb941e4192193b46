// The help icons over the archive layer: the polled load and its pictures, a second
// Load, a missing and a damaged archive, the unload of an icon whose archive another
// icon still holds, the growth and bob, and the drawing around the box's corner.

#include "ArchiveSettle.h"
#include "MenuArchiveFixture.h"
#include "WidgetFakes.h"
#include "states/widgets/HelpIcon.h"

#include <cmath>
#include <cstring>

namespace help_icon_test {

namespace {

using widgettest::FakePicture;

// The archive's pictures: "HELPICON" 40 x 30, "HELPBASE" 50 x 50.
bool CreatePicture(ArchivePC*, int32_t, ArchiveEntry* entry) {
    const bool icon = std::strcmp(entry->name, "HELPICON") == 0;
    // Stored as a PCMaterial pointer, the same type DestroyPicture casts back to before deleting.
    entry->object = static_cast<PCMaterial*>(icon ? new FakePicture(40, 30) : new FakePicture(50, 50));
    return true;
}
void DestroyPicture(ArchivePC*, ArchiveEntry* entry) {
    delete static_cast<PCMaterial*>(entry->object);
    entry->object = nullptr;
}

// Makes archive entries of type 2 create and destroy the fake pictures, so the icons run through
// the real load and unload steps without a graphics device. The base SetUp runs first and the type
// is registered before a test loads an archive.
struct HelpIconTest : menutest::MenuArchiveTest {
    void SetUp() override {
        MenuArchiveTest::SetUp();
        ArchiveEntryType picture;
        picture.create = &CreatePicture;
        picture.destroy = &DestroyPicture;
        ArchivePC::RegisterType(2, picture);
    }
    // Polls until done, running the archive upkeep between calls.
    static int Poll(HelpIcon& icon, bool (HelpIcon::*step)()) {
        // Counts the calls to step, including the one that returns true, so 1 means it was done at
        // once with no upkeep run. The cap ends a step that does not finish; a result below 10000
        // therefore proves that it did.
        int calls = 1;
        while (!(icon.*step)() && calls < 10000) {
            UpdateArchives();
            ++calls;
        }
        return calls;
    }
};

TEST_F(HelpIconTest, EachKindStreamsItsOwnArchiveAndTakesItsTwoPictures) {
    Write("HelpIcon", {"HELPICON", "HELPBASE"});
    // The two names are in the opposite order here, so the sizes checked below hold only if
    // pictures are found by name and not by position.
    Write("JurorIcon", {"HELPBASE", "HELPICON"});
    Write("LockedIcon", {"HELPICON", "HELPBASE"});
    HelpIcon help;
    JurorIcon juror;
    LockedIcon locked;
    const char* names[] = {"HelpIcon", "JurorIcon", "LockedIcon"};
    HelpIcon* icons[] = {&help, &juror, &locked};
    for (int i = 0; i < 3; ++i) {
        HelpIcon& icon = *icons[i];
        EXPECT_STREQ(icon.GetArchiveName(), names[i]);
        EXPECT_FALSE(icon.Load()) << "the first call only starts the stream";
        ASSERT_NE(icon.GetArchive(), nullptr);
        EXPECT_EQ(icon.GetArchive()->GetBankSlot()->bank, g_GraphicsBank);
        // No upkeep has run since the first Load, so Poll's own first call cannot finish either
        // and at least two are needed.
        EXPECT_GE(Poll(icon, &HelpIcon::Load), 2);
        ASSERT_NE(icon.GetIcon(), nullptr) << names[i];
        EXPECT_EQ(icon.GetIcon()->GetWidth(), 40);
        EXPECT_EQ(icon.GetBase()->GetWidth(), 50);
        // Once loaded, Load does nothing more.
        PCMaterial* picture = icon.GetIcon();
        // The count must stay the same over a repeated Load, since an extra reference would keep
        // the archive listed after Unload.
        const int32_t refs = icon.GetArchive()->GetRefCount();
        EXPECT_TRUE(icon.Load());
        EXPECT_EQ(icon.GetIcon(), picture);
        EXPECT_EQ(icon.GetArchive()->GetRefCount(), refs);
    }
    for (HelpIcon* icon : icons) {
        // The first call gives up the reference and later ones wait until the upkeep has taken the
        // archive off the list.
        EXPECT_GE(Poll(*icon, &HelpIcon::Unload), 2);
        EXPECT_EQ(icon->GetIcon(), nullptr);
        EXPECT_FALSE(IsArchiveListed(icon->GetArchiveName()));
    }
}

TEST_F(HelpIconTest, GrowsInAFifthAFrameBobsAndDrawsAroundTheBoxCorner) {
    Write("HelpIcon", {"HELPICON", "HELPBASE"});
    HelpIcon icon;
    const Rect box{100, 200, 300, 50};
    icon.Draw(box, 600); // nothing loaded: nothing to draw with
    Poll(icon, &HelpIcon::Load);
    auto* base = static_cast<FakePicture*>(icon.GetBase());
    auto* picture = static_cast<FakePicture*>(icon.GetIcon());

    for (int i = 0; i < 20; ++i) icon.SetShown(true, 0.0f);
    // Each call closes a fifth of the remaining gap, so after 20 calls the factor is 1 - 0.8^20,
    // about 0.988, still short of 1.
    EXPECT_NEAR(icon.shownFactor, 1.0f - std::pow(0.8f, 20.0f), 1e-4f);
    EXPECT_NEAR(icon.bob, 1.0f, 1e-6f);
    // Set to exactly 1 so that the growth does not alter the pixel sizes checked below.
    icon.shownFactor = 1.0f;
    icon.SetShown(true, 3.14159265f / 8.0f); // sin(pi / 2): the largest bob
    EXPECT_NEAR(icon.bob, 1.2f, 1e-5f);
    // Pinned to the exact value so that rounding in the sine cannot change the drawn size.
    icon.bob = 1.2f;
    icon.Draw(box, 600);
    // The anchor is (400, 175).
    ASSERT_EQ(base->calls.size(), 1u);
    // The anchor is the box's right edge, 100 + 300, and 25 above its top. The base is centred on
    // it and keeps its 50 pixels whatever the bob, 2 below the icon in depth.
    EXPECT_EQ(base->calls[0].x, 400 - 25);
    EXPECT_EQ(base->calls[0].y, 175 - 25);
    EXPECT_EQ(base->calls[0].w, 50);
    EXPECT_EQ(base->calls[0].depth, 598u);
    EXPECT_EQ(base->calls[0].colour, 0xFFFFFFFFu);
    ASSERT_EQ(picture->calls.size(), 1u);
    // The bob scales the icon alone: 40 x 1.2 = 48 and 30 x 1.2 = 36, centred on the same anchor.
    EXPECT_EQ(picture->calls[0].w, 48);
    EXPECT_EQ(picture->calls[0].h, 36);
    EXPECT_EQ(picture->calls[0].x, 400 - 24);
    EXPECT_EQ(picture->calls[0].y, 175 - 18);
    EXPECT_EQ(picture->calls[0].depth, 600u);

    // Hidden, it shrinks back the same way.
    for (int i = 0; i < 3; ++i) icon.SetShown(false, 0.0f);
    // Starting from 1, each hidden step keeps four fifths: 0.8, 0.64, 0.512.
    EXPECT_NEAR(icon.shownFactor, 0.512f, 1e-4f);
    Poll(icon, &HelpIcon::Unload);
}

TEST_F(HelpIconTest, AMissingOrDamagedArchiveEndsTheLoadWithNothingToDraw) {
    HelpIcon missing;
    // True means that the load is over, not that it worked; HasFailed tells the two apart.
    EXPECT_TRUE(missing.Load());
    EXPECT_TRUE(missing.HasFailed());
    EXPECT_EQ(missing.GetArchive(), nullptr);
    EXPECT_TRUE(missing.Unload()) << "nothing listed under its name";

    // This file exists, so unlike the missing one it gets as far as being read before the load
    // fails.
    cwd.dir.write("JurorIcon.arc", std::string(300, '\x5A'));
    JurorIcon damaged;
    EXPECT_LE(Poll(damaged, &HelpIcon::Load), 10000);
    EXPECT_TRUE(damaged.HasFailed());
    EXPECT_EQ(damaged.GetIcon(), nullptr);
    EXPECT_EQ(damaged.GetArchive(), nullptr) << "the failed archive is let go";
    damaged.SetShown(true, 0.0f);
    damaged.Draw(Rect{0, 100, 50, 50}, 100);
    EXPECT_LT(Poll(damaged, &HelpIcon::Unload), 10000);
    EXPECT_FALSE(IsArchiveListed("JurorIcon"));
}

TEST_F(HelpIconTest, UnloadDoesNotWaitForAnArchiveThatAnotherHolderKeeps) {
    Write("HelpIcon", {"HELPICON", "HELPBASE"});
    HelpIcon first, second;
    Poll(first, &HelpIcon::Load);
    Poll(second, &HelpIcon::Load);
    ASSERT_EQ(first.GetArchive(), second.GetArchive());
    EXPECT_EQ(first.GetArchive()->GetRefCount(), 2);

    // Even with another holder the releasing call returns false; whether there is anything to wait
    // for is decided on the next call.
    EXPECT_FALSE(first.Unload()) << "the first call lets go";
    EXPECT_TRUE(first.Unload()) << "the second icon still holds it: no waiting";
    EXPECT_TRUE(IsArchiveListed("HelpIcon"));
    EXPECT_NE(second.GetIcon(), nullptr);

    // The last holder waits for the archive to go.
    EXPECT_FALSE(second.Unload());
    EXPECT_TRUE(IsArchiveListed("HelpIcon"));
    // No upkeep has run since the release, so repeated calls alone cannot finish the unload.
    EXPECT_FALSE(second.Unload()) << "still listed until the upkeep unloads it";
    EXPECT_LT(Poll(second, &HelpIcon::Unload), 10000);
    EXPECT_FALSE(IsArchiveListed("HelpIcon"));

    // Loaded again after the unload.
    EXPECT_GE(Poll(first, &HelpIcon::Load), 2);
    EXPECT_NE(first.GetIcon(), nullptr);
    Poll(first, &HelpIcon::Unload);
}

} // namespace

} // namespace help_icon_test
