// The result movies' state: its name in the player's language, the delay counted from
// the moment the movie is there, its place, a stop before the movie has come, a movie
// with no bank to stream into, and a movie that never comes, which ends after the load
// backstop as a stop would.

#include "Headless.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/Text.h"
#include "frontend/LoadWait.h"
#include "states/StateServices.h"
#include "trading/casino/GSCasinoFlashState.h"

#include <gtest/gtest.h>

namespace casino_flash_test {

namespace {

// A movie archive that failed: the movie is there at once, with no frames.
struct EmptyMovie {
    EmptyMovie() {
        archive.AddReference();
        archive.SetState(ARCHIVE_FAILED);
    }
    ArchivePC archive{-1, "empty"};
};

struct FlashStateTest : testing::Test {
    void SetUp() override {
        States::SetStepTimeSource(&stepTime);
        savedLanguage = g_CurrentLanguage;
        g_CurrentLanguage = 0;
        ArchivePC::Install();
    }
    void TearDown() override {
        g_CurrentLanguage = savedLanguage;
        SetArchiveCreator(nullptr);
        States::SetStepTimeSource(nullptr);
    }
    float stepTime = 1.0f / 60.0f;
    int32_t savedLanguage = 0;
};

} // namespace

TEST_F(FlashStateTest, EveryLanguageButEnglishHasASuffix) {
    GSCasinoFlashState english("winanim", nullptr, 0.0f, 320, -35);
    EXPECT_STREQ(english.GetMovieName(), "winanim");
    g_CurrentLanguage = 1;
    GSCasinoFlashState french("winanim", nullptr, 0.0f, 320, -35);
    EXPECT_STREQ(french.GetMovieName(), "winanim_FRE");
    g_CurrentLanguage = 4;
    GSCasinoFlashState spanish("bjpushanim", nullptr, 0.0f, 320, -35);
    EXPECT_STREQ(spanish.GetMovieName(), "bjpushanim_SPA");
}

TEST_F(FlashStateTest, TheDelayRunsOnceTheMovieIsThereAndOtherLanguagesCentreOn187) {
    LogCapture log;
    g_CurrentLanguage = 2;
    EmptyMovie empty;
    GSCasinoFlashState movie("winanim", nullptr, 500.0f, 320, -35);
    movie.Movie().SetData(&empty.archive, nullptr, nullptr, false);
    movie.Setup();
    int calls = 0;
    while (movie.Load() == -1 && calls < 100) ++calls;
    // 500 ms of 1/60 s steps: thirty loads wait.
    EXPECT_GE(calls, 30);
    EXPECT_LE(calls, 31);
    EXPECT_TRUE(movie.IsPlaying());
    int32_t x = 0, y = 0, w = 0, h = 0;
    movie.Dialog().GetRawRect(&x, &y, &w, &h);
    EXPECT_EQ(y, 187) << "centred vertically on 187 whatever y was given";
    EXPECT_EQ(movie.Dialog().GetVAlign(), 1);
    EXPECT_EQ(movie.Dialog().GetHAlign(), 1);
    EXPECT_EQ(movie.Update(), 0) << "an empty movie has played to its end";
    movie.Stop();
    EXPECT_EQ(movie.Unload(), 0);
}

TEST_F(FlashStateTest, EnglishHangsTheMovieFromItsY) {
    EmptyMovie empty;
    GSCasinoFlashState movie("loseanim", nullptr, 0.0f, 320, -35);
    movie.Movie().SetData(&empty.archive, nullptr, nullptr, false);
    movie.Setup();
    ASSERT_EQ(movie.Load(), 0);
    int32_t x = 0, y = 0, w = 0, h = 0;
    movie.Dialog().GetRawRect(&x, &y, &w, &h);
    EXPECT_EQ(y, -35);
    EXPECT_EQ(movie.Dialog().GetVAlign(), 0);
    movie.Stop();
    EXPECT_EQ(movie.Unload(), 0);
}

TEST_F(FlashStateTest, WithoutABankToStreamIntoTheMovieEndsAtOnce) {
    LogCapture log;
    GSCasinoFlashState movie("winanim", nullptr, 0.0f, 320, -35);
    movie.Setup();
    EXPECT_EQ(movie.Load(), 0);
    EXPECT_EQ(movie.Update(), 0);
    EXPECT_FALSE(movie.IsPlaying());
    EXPECT_TRUE(log.contains("winanim")) << log.text();
    movie.Stop();
    EXPECT_EQ(movie.Unload(), 0);
}

namespace {

// An archive that stays in its read for as long as the test wants.
struct StuckArchive {
    StuckArchive() {
        archive.AddReference();
        archive.SetState(ARCHIVE_READING);
    }
    ~StuckArchive() { archive.SetState(ARCHIVE_FAILED); }
    ArchivePC archive{-1, "stuck"};
};

} // namespace

TEST_F(FlashStateTest, AStopBeforeTheMovieHasComeEndsItWithoutPlaying) {
    StuckArchive stuck;
    GSCasinoFlashState movie("tooslow", nullptr, 0.0f, 320, -35);
    movie.Movie().SetData(&stuck.archive, nullptr, nullptr, false);
    movie.Setup();
    EXPECT_EQ(movie.Load(), -1);
    movie.RequestStop();
    EXPECT_EQ(movie.Load(), 0);
    EXPECT_EQ(movie.Update(), 0);
    EXPECT_FALSE(movie.IsPlaying());
    stuck.archive.SetState(ARCHIVE_FAILED);
    movie.Stop();
    EXPECT_EQ(movie.Unload(), 0);
}

TEST_F(FlashStateTest, AMovieThatNeverComesEndsAfterTheLoadBackstop) {
    StuckArchive stuck;
    LogCapture log;
    GSCasinoFlashState movie("winanim", nullptr, 0.0f, 320, -35);
    movie.Movie().SetData(&stuck.archive, nullptr, nullptr, false);
    movie.Setup();
    int busy = 0;
    while (movie.Load() == -1 && busy < LoadWait::BACKSTOP_STEPS + 10) ++busy;
    EXPECT_EQ(busy, LoadWait::BACKSTOP_STEPS - 1);
    EXPECT_TRUE(log.contains("winanim")) << log.text();
    EXPECT_EQ(movie.Update(), 0) << "it leaves as a stopped movie would";
    EXPECT_FALSE(movie.IsPlaying());
    stuck.archive.SetState(ARCHIVE_FAILED);
    movie.Stop();
    EXPECT_EQ(movie.Unload(), 0);
}

} // namespace casino_flash_test
