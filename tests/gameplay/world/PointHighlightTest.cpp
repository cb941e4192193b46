// Point highlights: fades (at once and at 2 a second), colour schemes, the projector's
// height and colour, the pool running dry, the ground image taken from the archive's
// images, and the array's ids, fades and AcquireNear.

#include "ArchiveWriter.h"
#include "Headless.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "scene/PCMaterial.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "gameplay/world/GSPointHighlight.h"
#include "shell/GameClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace point_highlight_test {

namespace {

// Image entries (type 1) become a sprite each, as the renderer's type makes them
// (without a picture: the test only looks them up).
bool MakeTestImage(ArchivePC*, int32_t, ArchiveEntry* entry) {
    // The entry keeps the sprite as an untyped object, so the destroy function has to cast it back
    // to the same type.
    entry->object = new Sprite2D(nullptr, entry->name);
    return true;
}
void DestroyTestImage(ArchivePC*, ArchiveEntry* entry) {
    delete static_cast<Sprite2D*>(entry->object);
    entry->object = nullptr;
}

struct Highlights : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        // Fades run at 2 a second, so a step changes the value by 2/60 and a full fade takes 30
        // steps.
        GameClock::SetStepTime(1.0f / 60.0f);
    }
    void TearDown() override { GameClock::ResetAll(); }
};

TEST_F(Highlights, AFadeOutAtOnceVanishesAtOnceAndOtherwiseDimsAtTwoASecond) {
    GSPointHighlight at;
    at.FadeOut(true);
    EXPECT_FALSE(at.IsDrawn());
    EXPECT_TRUE(at.IsFadeDone());
    EXPECT_TRUE(at.IsFadedOut());

    GSPointHighlight slow;
    slow.FadeOut(false);
    EXPECT_TRUE(slow.IsFadedOut()) << "faded out means the target, not the value";
    EXPECT_FALSE(slow.IsFadeDone());
    slow.Update();
    EXPECT_NEAR(slow.GetFadeValue(), 1.0f - 2.0f / 60.0f, 1e-5f);
    // The count starts at 1 because one update has been made above. After 29 steps the value is 1
    // - 29/30.
    for (int i = 1; i < 29; ++i) slow.Update();
    EXPECT_TRUE(slow.IsDrawn()) << "after 29 steps the value is still 1/30";
    slow.Update();
    EXPECT_FALSE(slow.IsDrawn()) << "half a second: at 0.01 or less nothing is drawn";
    // Drawing depends on the fade value only while fade-scale is on, so switching it off shows the
    // model again although the fade has ended.
    slow.SetFadeScale(false);
    EXPECT_TRUE(slow.IsDrawn()) << "without fade-scale the model stays";
    slow.FadeIn(false);
    for (int i = 0; i < 30; ++i) slow.Update();
    // The value ends on the target itself and does not overshoot or keep the rounding of 30
    // additions.
    EXPECT_FLOAT_EQ(slow.GetFadeValue(), 1.0f);
}

TEST_F(Highlights, ColourSchemesOneAndThreeAreTheSameRedAndUnknownSchemesLogAndGiveWhite) {
    struct Case {
        int32_t scheme;
        uint32_t model;
        uint32_t ground;
        bool logged;
    };
    // An unknown scheme still sets both colours to white, it does not keep the old ones. Scheme 4
    // is the one that gives a black model with a white ground.
    const Case cases[] = {
        {0, 0xFFFFFFFFu, 0xFFFFFFFFu, false}, {1, 0xFFFF0000u, 0x80FF0000u, false},
        {2, 0xFFFF00FFu, 0x8032FF32u, false}, {3, 0xFFFF0000u, 0x80FF0000u, false},
        {4, 0xFF000000u, 0xFFFFFFFFu, false}, {5, 0xFFFFFFFFu, 0xFFFFFFFFu, true},
        {-1, 0xFFFFFFFFu, 0xFFFFFFFFu, true},
    };
    GSPointHighlight h;
    for (const Case& c : cases) {
        LogCapture log;
        // Both colours get a value that no scheme uses, so a colour that SetColour failed to write
        // would show up.
        h.SetColours(0x12345678u, 0x12345678u);
        h.SetColour(c.scheme);
        EXPECT_EQ(h.GetModelColour(), c.model) << c.scheme;
        EXPECT_EQ(h.GetGroundColour(), c.ground) << c.scheme;
        EXPECT_EQ(log.contains("[GSPointHighlight::SetColour] Invalid colour"), c.logged) << c.scheme;
    }
}

TEST_F(Highlights, TheProjectorStandsAboutOnePointSixOneAboveThePointWithTheGroundColourScaled) {
    GSPointHighlight h;
    ASSERT_NE(h.GetProjector(), nullptr);
    h.SetPosition(Vec3{3.0f, 2.0f, -4.0f});
    h.SetColour(1); // ground 0x80FF0000: the alpha byte is not used
    h.SetupProjector();
    const Projector& p = *h.GetProjector();
    EXPECT_NEAR(p.position[0], 3.0f, 1e-5f);
    // The height is the square root of 2 times the scale, plus a fixed 0.2. With the scale of 10
    // below only the first part grows, to 14.14.
    EXPECT_NEAR(p.position[1], 2.0f + 1.4142135f + 0.2f, 1e-4f);
    EXPECT_NEAR(p.position[2], -4.0f, 1e-5f);
    EXPECT_NEAR(p.orientation[5], -1.0f, 1e-6f) << "it looks straight down";
    // The red byte of 255 is divided by 512, which gives about 0.498, so a full channel comes out
    // at just under half.
    EXPECT_NEAR(p.colour[0], 255.0f / 512.0f, 1e-4f);
    EXPECT_NEAR(p.colour[1], 0.0f, 1e-6f);
    EXPECT_EQ(p.active, 1);
    h.SetScale(10.0f);
    h.SetupProjector();
    EXPECT_NEAR(p.position[1], 2.0f + 14.142135f + 0.2f, 1e-3f);
}

TEST_F(Highlights, WithEveryProjectorTakenAHighlightLogsAndWorksWithoutOne) {
    std::vector<Projector*> taken;
    while (Projector* p = GrAllocProjector()) taken.push_back(p);
    {
        // The loop above has emptied the shared pool, so the constructor finds no projector. The
        // calls that follow have to cope with the null one.
        LogCapture log;
        GSPointHighlight h;
        EXPECT_EQ(h.GetProjector(), nullptr);
        EXPECT_TRUE(log.contains("[GSPointHighlight::GSPointHighlight] No Projectors available"));
        h.SetupProjector();
        h.Update();
        EXPECT_TRUE(h.Render());
    }
    // The pool is shared by the whole program, so the projectors go back for the tests that come
    // later.
    for (Projector* p : taken) GrFreeProjector(p);
}

TEST_F(Highlights, AcquireNearTakesOverTheNearestEntryNotTheOldest) {
    GSPointHighlightArray array;
    array.Resize(3);
    const float xs[] = {0.0f, 50.0f, 100.0f};
    // The entries get the ids 10, 11 and 12 at x = 0, 50 and 100, in order of age.
    for (int i = 0; i < 3; ++i) {
        GSPointHighlightEntry* e = array.Acquire(10 + i);
        ASSERT_NE(e, nullptr);
        e->highlight.SetPosition(Vec3{xs[i], 0.0f, 0.0f});
    }
    // Acquire takes free entries only and never takes one over; that is left to AcquireNear.
    EXPECT_EQ(array.Acquire(99), nullptr) << "all in use";
    // From x = 90 the entries are 90, 40 and 10 away, so the last one is taken. Going by age would
    // have taken the first.
    GSPointHighlightEntry* taken = array.AcquireNear(Vec3{90.0f, 0.0f, 0.0f}, 77);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(array.IndexOf(taken), 2);
    EXPECT_EQ(array.IdOf(taken), 77);
    // The entry taken over has lost its old id, so its former user no longer finds it.
    EXPECT_EQ(array.FindById(12), nullptr);
    EXPECT_EQ(array.IndexById(10), 0);
    array.ReleaseById(11);
    EXPECT_EQ(array.IndexOf(array.GetEntry(1)), -1) << "a free entry has no index";
    // Entry 0 stands exactly at the requested point, yet the free entry 1 is preferred to taking
    // over one in use.
    EXPECT_EQ(array.AcquireNear(Vec3{}, 5), array.GetEntry(1)) << "a free entry comes first";
}

TEST_F(Highlights, TheArraysFadesCountOnlyEntriesInUseAndReleaseWhenFadedFreesThem) {
    GSPointHighlightArray array;
    // The third entry is never acquired. The questions with id -1 must pass over it.
    array.Resize(3);
    array.Acquire(1);
    array.Acquire(2);
    EXPECT_TRUE(array.IsFadedOut(7)) << "an id no entry in use has counts as faded out";
    EXPECT_TRUE(array.IsFadeDone(7));
    // Fades entry 1 gradually and asks for its release at the end. The id -1, used below, stands
    // for every entry in use.
    array.FadeOut(1, false, true);
    EXPECT_TRUE(array.IsFadedOut(1));
    EXPECT_FALSE(array.IsFadedOut(-1)) << "entry 2 still has a target of 1";
    EXPECT_FALSE(array.IsFadeDone(-1));
    for (int i = 0; i < 29; ++i) array.UpdateAll();
    EXPECT_NE(array.FindById(1), nullptr) << "still fading";
    // The 30th step ends the fade and releases the entry in the same update, so its id is gone
    // right afterwards.
    array.UpdateAll();
    EXPECT_EQ(array.FindById(1), nullptr) << "released once faded";
    EXPECT_NE(array.FindById(2), nullptr);
    // At once and without release: entry 2 is invisible now but still held under its id.
    array.FadeOut(-1, true, false);
    EXPECT_TRUE(array.IsFadedOut(-1));
    array.UpdateAll();
    EXPECT_NE(array.FindById(2), nullptr) << "faded without release stays in use";
    array.ResetAll();
    EXPECT_EQ(array.FindById(2), nullptr);
    // A free entry carries the id -1.
    EXPECT_EQ(array.GetEntry(1)->id, -1);
}

} // namespace

TEST_F(Highlights, TheGroundPictureIsTheArchivesPointHighlightImageAndAMissingOneLeavesNone) {
    ArchivePC::Install();
    ArchivePC::ResetTypes();
    // Only type 1 is registered, which is all the test archives contain. The middle function is
    // optional and left null.
    ArchivePC::RegisterType(1, {&MakeTestImage, nullptr, &DestroyTestImage});
    TempDir dir;
    // Writes an archive under the given name, opens it without the extension and gives the loader
    // four updates to finish. The caller checks that it really is loaded.
    auto put = [&](const std::string& base, std::vector<arcwriter::Entry> entries) {
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
        Archive* a = StreamArchive(dir.file(base).c_str(), -1);
        for (int i = 0; i < 4; ++i) UpdateArchives();
        return a;
    };
    auto image = [](const std::string& name) {
        arcwriter::Entry e;
        e.type = 1;
        e.name = name;
        return e;
    };
    // The wanted image comes second, so a lookup that simply takes the first image would fail.
    Archive* with = put("marks", {image("ARROWIMG"), image("PointHighlight")});
    Archive* without = put("plain", {image("ARROWIMG")});
    ASSERT_TRUE(with->IsLoaded());
    ASSERT_TRUE(without->IsLoaded());

    GSPointHighlight h;
    h.SetModel(with, "ARROW", false);
    // Entry 1 is the second image of the first archive.
    EXPECT_EQ(h.GetImage(), with->GetEntry(1)->object) << "the image, found without regard to case";
    EXPECT_EQ(h.GetModel(), nullptr) << "no such instance: no model";

    h.SetModel(without, "ARROW", false);
    // The new archive has no such image, and the one from the first archive must not stay behind.
    EXPECT_EQ(h.GetImage(), nullptr);
    // This also leaves the highlight without any image of an archive before the archives are
    // unloaded.
    h.SetModel(nullptr, "ARROW", false);
    EXPECT_EQ(h.GetImage(), nullptr);

    // The archives go first, while the type and its destroy function are still registered, so that
    // their sprites can be deleted. Only then are the types and the file manager cleared.
    UnloadAllArchives();
    ArchivePC::ResetTypes();
    SetArchiveCreator(nullptr);
    FileList::GetInstance()->Close();
    PCArchiveFileManager::closeManager();
}

} // namespace point_highlight_test
