// The loading picture show over two picture archives of the test's own: its bank, the
// fade-in, hold and fade-out by the step time, the swap to the next picture while the
// old one is let go, the end of the show and its polled release; and the empty show.

#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "GuiFixture.h"
#include "MenuTestSupport.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "frontend/BufferedImageBank.h"
#include "frontend/GlobalTopState.h"
#include "shell/GameClock.h"
#include "shell/pc/PCArchiveFileManager.h"

namespace picture_show_test {

namespace {

// A 2 x 2 A8R8G8B8 picture written by hand: width, height, levels, 0, format 21, pixels.
std::string Picture() {
    std::string picture;
    for (uint32_t w : {2u, 2u, 1u, 0u, 21u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}) {
        for (int i = 0; i < 4; ++i) picture += char(w >> (8 * i));
    }
    return picture;
}

struct PictureShow : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        GameClock::SetStepTime(1.0f / 60.0f);
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterRendererArchiveTypes();
        ASSERT_TRUE(T_ARCBANK::InitSlotPool(4000));
        bank = T_ARCBANK::CreateSubBank("Graphics");
        bank->SetMemoryKind(2);
        ASSERT_TRUE(bank->Allocate(40, 32768, 0));
    }
    void TearDown() override {
        UnloadAllArchives();
        T_ARCBANK::DeleteAllBanks();
        T_ARCBANK::ReleaseSlotPool();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        PCArchiveFileManager::closeManager();
        GameClock::ResetAll();
        GuiFixture::TearDown();
    }
    void Write(const std::string& name) {
        cwd.dir.write("pic.bin", Picture());
        std::vector<arcwriter::Entry> entries;
        std::string error;
        ASSERT_TRUE(arcwriter::ParseManifest("entry 1 PICTURE pic.bin\n", cwd.dir.path(), &entries, &error)) << error;
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        cwd.dir.write(name + ".arc", std::string(bytes.begin(), bytes.end()));
    }
    // Updates until the phase changes (at most `limit` updates); the updates taken.
    int UntilPhaseLeaves(BufferedImageBank& show, int32_t phase, int limit = 600) {
        int n = 0;
        while (show.GetPhase() == phase && n < limit) {
            show.Update();
            ++n;
        }
        return n;
    }
    menutest::InTempDir cwd;
    T_ARCBANK* bank = nullptr;
};

TEST_F(PictureShow, EachPictureFadesInHoldsFadesOutAndGivesWayToTheNext) {
    Write("P1");
    Write("P2");
    static const char* const kList[] = {"P1", "P2", nullptr};
    BufferedImageBank show;
    show.Start(bank, kList, false, 0.1f, 0.2f);
    EXPECT_EQ(show.GetCount(), 2);
    EXPECT_FLOAT_EQ(show.GetFadeTime(), 0.1f) << "the fade time is stored halved";
    ASSERT_NE(show.GetBank(), nullptr);
    EXPECT_STREQ(show.GetBank()->GetName(), "BufferedImageBank");
    const int32_t slots = T_ARCBANK::SlotsForArchive("P1.arc", bank, false);
    EXPECT_EQ(show.GetBank()->GetSlotCount(), 2 * slots);
    EXPECT_FALSE(show.IsFinished());

    show.Update();
    EXPECT_EQ(show.GetAlpha(), 0.0f) << "nothing shows before the picture has arrived";
    while (!show.IsFirstLoaded()) UpdateArchives();
    show.Update();
    ASSERT_NE(show.GetCurrentImage(), nullptr);
    EXPECT_NEAR(show.GetAlpha(), 1.0f / 6.0f, 1e-4f) << "one step of a 0.1 s fade";
    EXPECT_EQ(show.GetNextIndex(), 2) << "the next picture streams while this one shows";

    // Fade in (0.1 s), hold (0.1 s), fade out (0.1 s), in steps of 1/60 s.
    EXPECT_EQ(UntilPhaseLeaves(show, BufferedImageBank::FADE_IN), 5);
    EXPECT_EQ(show.GetAlpha(), 1.0f);
    const int hold = UntilPhaseLeaves(show, BufferedImageBank::HOLD);
    EXPECT_GE(hold, 6);
    EXPECT_LE(hold, 8);
    const int fadeOut = UntilPhaseLeaves(show, BufferedImageBank::FADE_OUT);
    EXPECT_GE(fadeOut, 6);
    EXPECT_LE(fadeOut, 7);
    EXPECT_EQ(show.GetAlpha(), 0.0f);
    EXPECT_EQ(show.GetPhase(), BufferedImageBank::SWAP);
    // Every name has been streamed and a picture has shown out: the show counts as
    // finished (the load goes on), though it keeps showing the last picture meanwhile.
    EXPECT_TRUE(show.IsFinished());

    // The swap waits for the second archive, then the first is let go.
    for (int i = 0; i < 600 && show.GetPhase() == BufferedImageBank::SWAP; ++i) {
        UpdateArchives();
        show.Update();
    }
    EXPECT_STREQ(show.GetCurrentName(), "P2");
    for (int i = 0; i < 600 && show.GetPhase() != BufferedImageBank::SWAP; ++i) {
        UpdateArchives();
        show.Update();
    }
    EXPECT_TRUE(show.IsFinished());
    EXPECT_FALSE(IsArchiveListed("P1.arc"));

    int polls = 0;
    while (!show.Release() && polls < 20) {
        UpdateArchives();
        ++polls;
    }
    EXPECT_LT(polls, 20);
    UpdateArchives();
    EXPECT_EQ(show.GetBank(), nullptr);
    EXPECT_EQ(bank->CountFreeSlots(), 40) << "the show's bank gave its slots back";
}

TEST_F(PictureShow, WithoutPicturesTheShowIsDoneAtOnceAndTheBackdropDrawsNothing) {
    GSTopState top;
    BufferedImageBank& show = top.GetPictureShow();
    show.Start(bank, g_FrontEndPictures, false, 5.0f, 1.0f);
    EXPECT_TRUE(show.IsFirstLoaded());
    EXPECT_TRUE(show.IsFinished());
    EXPECT_EQ(show.GetBank(), nullptr);
    EXPECT_TRUE(show.Release());
    show.Update();
    TakeRects();
    top.DrawLoad();
    EXPECT_EQ(renderer->screenBatchCount(), 0u);
    EXPECT_EQ(bank->CountFreeSlots(), 40);
}

TEST_F(PictureShow, AMissingPictureStopsTheShowInsteadOfWaitingForIt) {
    Write("P1");
    static const char* const kList[] = {"P1", "GONE", nullptr};
    BufferedImageBank show;
    LogCapture log;
    show.Start(bank, kList, false, 0.0f, 0.0f);
    for (int i = 0; i < 600 && !show.IsFinished(); ++i) {
        UpdateArchives();
        show.Update();
    }
    EXPECT_TRUE(show.IsFinished());
    EXPECT_TRUE(show.HasFailed());
    EXPECT_TRUE(log.contains("picture GONE did not load")) << log.text();
}

} // namespace

} // namespace picture_show_test
