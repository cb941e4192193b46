// The title screen over archives, sounds and a playlist of the test's own: what it
// streams, how it places and times its pictures and sounds, the steps from the start
// press to the front end, the music around the attract runs, missing or damaged
// resources, and its unload waiting on the name it streamed.

#include "ArchiveSettle.h"
#include "TitleFixture.h"
#include "frontend/GSAttractLauncherState.h"
#include "sound/pc/SoundSlot.h"

#include <cmath>

namespace press_start_test {

using namespace titletest;

namespace {

// Drives the title state frame by frame through a fixture and polls its getters. Each test first
// writes the resources it wants, then spawns the title, because the set-up in the first frame
// already streams the archive and asks for the playlist. From there the title's step is the thread
// to follow: it waits for start, asks for the save check, waits for that, fades out and ends at
// the front end's step. The tests push it along with a pad press or a broadcast and step frames
// until it has moved. Loops over frames have a limit, so a title that hangs fails the test instead
// of stalling it.
struct PressStart : TitleFixture {};

// Frames until the title waits for the start button, its prompt showing.
void UntilPromptShows(TitleFixture& f, GSPressStartState* title) {
    // An ASSERT returns from this helper alone. If the prompt never shows, the failure is recorded
    // but the calling test carries on with its next line.
    ASSERT_TRUE(f.FramesUntil([&] { return title->GetPrompt().IsVisible(); }));
}

// Placement is checked against the title's getters once it is built. Nothing here advances the
// show, so the cues must still be unplayed at the end.
TEST_F(PressStart, ItStreamsItsResourcesAndPlacesEachPictureAsTheTableSays) {
    WriteEverything();
    GSPressStartState* title = Spawn();
    Frame(); // the set-up
    EXPECT_STREQ(title->GetArchiveName(), "PRESSSTARTARC_ENG");
    ASSERT_NE(title->GetArchive(), nullptr) << "streamed in the set-up";
    // The name is known as soon as the playlist is asked for. Whether it has loaded is checked
    // further down, after the title is built.
    EXPECT_STREQ(Music::GetLastPlaylistName(), "m_theme");
    ASSERT_TRUE(FramesUntil([&] { return title->IsBuilt(); }));
    ASSERT_NE(title->GetSoundBank(), nullptr);
    EXPECT_TRUE(title->GetSoundBank()->IsLoaded());
    EXPECT_TRUE(Music::IsPlaylistLoaded());
    // One less than the star's 0xFF2F, which is the smallest depth in the table below.
    EXPECT_EQ(title->GetBackdrop().GetBaseDepth(), 0xFF2E);

    // The image pointers refer into the title and own nothing, so a row is good only while the
    // title lives.
    struct Placed {
        MenuImage* image;
        const char* name;
        float x, y;
        uint32_t depth;
    };
    const Placed placed[] = {
        {&title->GetStar(), "SPIKYSTAR", 307, 172, 0xFF2F},      {&title->GetFirstWord(), "BIGGRAVO", 300, 148, 0xFF46},
        {&title->GetSecondWord(), "VANTROSE", 320, 225, 0xFF44}, {&title->GetTwo(), "TWO", 441, 206, 0xFF46},
        {&title->GetBanner(), "BANNER", 320, 427, 0xFF50},       {&title->GetStrapLine(), "TRUCKMETEXT", 320, 403, 0xFF52},
        {&title->GetMa(), "MA", 320, 307, 0xFF4E},               {&title->GetCharacter(0), "ZELVIE", 211, 340, 0xFF4C},
        {&title->GetCharacter(1), "TORNIK", 415, 321, 0xFF4C},   {&title->GetCharacter(2), "WENK", 160, 360, 0xFF4A},
        {&title->GetCharacter(3), "AMBREL", 492, 345, 0xFF4A},
    };
    // The cast is unchecked: the title's archive has to be an ArchivePC for the lookups by
    // material name below.
    auto* archive = static_cast<ArchivePC*>(title->GetArchive());
    for (const Placed& p : placed) {
        EXPECT_EQ(p.image->GetX(), p.x) << p.name;
        EXPECT_EQ(p.image->GetY(), p.y) << p.name;
        EXPECT_EQ(p.image->GetDepth(), p.depth) << p.name;
        EXPECT_EQ(p.image->GetImage(), archive->GetMaterial(p.name)) << p.name;
        // Needed beside the comparison above: if the picture and the lookup were both null, that
        // comparison would still pass.
        EXPECT_NE(p.image->GetImage(), nullptr) << p.name;
    }
    // The prompt: the sticker with its text two depth steps in front.
    EXPECT_EQ(title->GetPrompt().First().GetImage(), archive->GetMaterial("STICKER"));
    EXPECT_EQ(title->GetPrompt().Second().GetImage(), archive->GetMaterial("STICKERTEXT"));
    EXPECT_EQ(title->GetPrompt().First().GetX(), 166.0f);
    EXPECT_EQ(title->GetPrompt().First().GetY(), 398.0f);
    // 0xFF54 is two above the strap line's 0xFF52, the largest depth in the table.
    EXPECT_EQ(title->GetPrompt().First().GetDepth(), 0xFF54u);
    // The strap line's colour.
    EXPECT_EQ(title->GetStrapLine().GetColourARGB() & 0x00FFFFFFu, 0x00D6F6B5u);

    // The eleven cues with their samples and times.
    const std::pair<const char*, float> cues[] = {{"spikyStar", 0.55f}, {"bigGravo", 0.8f},   {"bigGravo", 1.1f},
                                                  {"two", 1.4f},        {"banner", 1.8f},     {"character", 2.3f},
                                                  {"character", 2.6f},  {"character", 2.75f}, {"character", 2.9f},
                                                  {"character", 3.05f}, {"sticker", 3.8f}};
    const SampleArchive* sounds = title->GetSoundBank();
    // Cue i is compared with row i, so the rows must keep the order of the title's cues and there
    // must be a row for each up to CUE_COUNT.
    for (int i = 0; i < GSPressStartState::CUE_COUNT; ++i) {
        const DelayedSoundCue& cue = title->GetCue(i);
        EXPECT_FLOAT_EQ(cue.GetDelay(), cues[i].second) << i;
        ASSERT_NE(cue.GetSound().GetSample(), nullptr) << i;
        // The cue has to point at the title's own bank, not merely at a sample with the right
        // name.
        EXPECT_EQ(cue.GetSound().GetArchive(), sounds) << i;
        EXPECT_STREQ(cue.GetSound().GetSample()->name, cues[i].first) << i;
        EXPECT_FALSE(cue.HasPlayed()) << i;
    }
    // The start sound is no cue and has no delay; the press on start plays it.
    ASSERT_NE(title->GetStartSound().GetSample(), nullptr);
    EXPECT_STREQ(title->GetStartSound().GetSample()->name, "pressStart");
}

TEST_F(PressStart, TheCuesPlayAtTheirTimesAndTheMusicStartsWhenThePromptShows) {
    WriteEverything();
    GSPressStartState* title = SpawnAndBuild();
    // Counting begins at this step. Starting any earlier would add the frames spent loading to the
    // update numbers below.
    ASSERT_TRUE(FramesUntil([&] { return title->GetStep() == GSPressStartState::STEP_WAIT_START; }));
    // From here the screen's update runs once a frame: the star's sound comes in its
    // 33rd update (0.55 s), the last character's in its 183rd (3.05 s).
    std::vector<int> playedAt(GSPressStartState::CUE_COUNT, -1);
    // -1 stands for "not yet", and each entry keeps the first update in which its event was seen.
    // A cue that never plays stays at -1 and fails the time check: cue 0 would be 34 away from its
    // 33.
    int promptAt = -1, musicAt = -1;
    // 240 updates are 4 s at 60 a second, enough to pass the last cue at 3.8 s, which is due
    // around update 228.
    for (int update = 1; update <= 240; ++update) {
        Frame();
        for (int i = 0; i < GSPressStartState::CUE_COUNT; ++i) {
            if (playedAt[i] < 0 && title->GetCue(i).HasPlayed()) playedAt[i] = update;
        }
        if (promptAt < 0 && title->GetPrompt().IsVisible()) promptAt = update;
        if (musicAt < 0 && title->HasStartedMusic()) musicAt = update;
    }
    // The same delays as in the placement test, by cue index.
    const float times[] = {0.55f, 0.8f, 1.1f, 1.4f, 1.8f, 2.3f, 2.6f, 2.75f, 2.9f, 3.05f, 3.8f};
    for (int i = 0; i < GSPressStartState::CUE_COUNT; ++i) {
        // A cue plays in the update in which its delay reaches 0 (within float rounding of a step).
        EXPECT_NEAR(playedAt[i], times[i] * 60.0f, 1.01f) << "cue " << i;
    }
    // Without this, a prompt and music that both never came would leave -1 on each side and the
    // next comparison would pass.
    ASSERT_GT(promptAt, 0);
    EXPECT_EQ(musicAt, promptAt) << "the music starts in the update the prompt shows";
    // 3.58 * 60 is 214.8, cut to 214, so the prompt may show in update 215 at the earliest.
    EXPECT_GT(promptAt, int(3.58f * 60.0f)) << "the prompt pops in after 3.58 s";
    EXPECT_TRUE(Music::IsFading()) << "ramping to the music volume";
}

// Follows one press through the steps in order. The check screen is held open by hand, so the
// waiting on it and the going on after it can be told apart.
TEST_F(PressStart, StartRunsTheSaveCheckFadesOutAfterTheStartSoundAndStopsAtTheFrontEnd) {
    WriteEverything();
    // With this set, the save check puts a screen up as the title's child, which stays until its
    // done flag is raised.
    s_OpenCheck = true;
    GSPressStartState* title = SpawnAndBuild();
    UntilPromptShows(*this, title);
    auto* launcher = dynamic_cast<GSAttractLauncherState*>(title->GetChild());
    // The cast gives null for a missing child as well as for a child of another type, so this
    // covers both.
    ASSERT_NE(launcher, nullptr) << "the attract launcher runs as the title's child";

    pad.Press(28);
    Frame();
    // The press itself just moves the step, raises the two flags and starts the sound. The check
    // is asked for in the next frame.
    EXPECT_EQ(title->GetStep(), GSPressStartState::STEP_SAVE_CHECK);
    EXPECT_TRUE(GetFrontEndFlag(0));
    EXPECT_TRUE(GetFrontEndFlag(1));
    ASSERT_NE(title->GetStartSound().GetSlot(), nullptr) << "the start sound plays";
    EXPECT_EQ(title->GetStartSound().GetSlot()->GetVolume(), 16383);

    Frame();
    // Stops here if there was no call, since calls[0] is read next.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caller, title);
    EXPECT_EQ(calls[0].mode, GAMESAVEMODE_CHECK);
    EXPECT_FALSE(calls[0].callback);
    EXPECT_EQ(title->GetStep(), GSPressStartState::STEP_WAIT_CHECK);
    // The check's screen stays as long as the player needs it: the title waits.
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_EQ(title->GetStep(), GSPressStartState::STEP_WAIT_CHECK);
    ASSERT_NE(s_Check, nullptr);
    EXPECT_EQ(title->GetChild(), s_Check) << "the attract launcher has left";
    s_Check->done = true;
    s_OpenCheck = false;
    ASSERT_TRUE(FramesUntil([&] { return title->GetStep() == GSPressStartState::STEP_WAIT_FADE_OUT; }));
    // One request is held while the fade runs, and the title has to give it back before it goes
    // on.
    EXPECT_EQ(top.GetFadeRequests(), 1);

    // The fade takes 0.5 s; the title goes on once it is black and the start sound is over.
    int waited = 0;
    // Counts the frames spent in this step; the limit ends the loop if the fade or the sound never
    // finishes.
    while (title->GetStep() == GSPressStartState::STEP_WAIT_FADE_OUT && waited < 200) {
        Frame();
        ++waited;
    }
    // 0.5 s at 60 frames a second makes 30 frames. The upper bound leaves a few more for the start
    // sound to end, but catches a title that lingers.
    EXPECT_GE(waited, 30);
    EXPECT_LT(waited, 40);
    EXPECT_EQ(title->GetStartSound().GetSlot(), nullptr);
    EXPECT_EQ(top.GetFadeRequests(), 0) << "popped";
    // Capturing starts before the step that spawns the front end, so the line it logs cannot be
    // missed.
    LogCapture log;
    ASSERT_TRUE(FramesUntil([&] { return title->GetStep() == GSPressStartState::STEP_FRONT_END; }, 5));
    // Extra frames at the final step: a title that spawned the front end again in each frame would
    // log the line several times.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(title->GetStep(), GSPressStartState::STEP_FRONT_END);
    const std::string& text = log.text();
    const size_t first = text.find("  Spawn FrontEnd\n");
    EXPECT_NE(first, std::string::npos) << "the front end is handed the title's place";
    // The second search starts one past the first hit. Had there been no hit, first + 1 would wrap
    // to 0 and this would pass, so the check above is the one that reports a missing line.
    EXPECT_EQ(text.find("  Spawn FrontEnd\n", first + 1), std::string::npos) << "once";
    EXPECT_EQ(root.GetChild(), title);
}

TEST_F(PressStart, AStartPressBeforeThePromptShowsLeavesTheMusicToTheFrontEnd) {
    WriteEverything();
    GSPressStartState* title = SpawnAndBuild();
    ASSERT_TRUE(FramesUntil([&] { return title->GetStep() == GSPressStartState::STEP_WAIT_START; }));
    Frame();
    // Two frames into the wait, long before the 3.58 s the prompt needs.
    pad.Press(28);
    Frame();
    EXPECT_EQ(title->GetStep(), GSPressStartState::STEP_SAVE_CHECK);
    EXPECT_FALSE(title->HasStartedMusic());
    EXPECT_FALSE(Music::IsFading());
    // Without a check screen the title goes straight on.
    ASSERT_TRUE(FramesUntil([&] { return title->GetStep() == GSPressStartState::STEP_FRONT_END; }, 200));
    // Asked again at the end, because the steps after the press could still have started the
    // music.
    EXPECT_FALSE(title->HasStartedMusic());
}

// The music's fading state is the evidence here, so it has to be at rest before each message that
// is meant to start a fade, or be explained by the step that went back.
TEST_F(PressStart, AttractMessagesFadeTheMusicDownAndRestartTheTitleUntilStartIsPressed) {
    WriteEverything();
    GSPressStartState* title = SpawnAndBuild();
    UntilPromptShows(*this, title);
    ASSERT_TRUE(title->HasStartedMusic());
    // One second of frames lets the first ramp end. If it were still running, the fading seen
    // after FADEDOWNMUSIC would prove nothing.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_FALSE(Music::IsFading()) << "the first ramp is over";

    root.Broadcast("GSPressStartState", "FADEDOWNMUSIC", 0);
    Frame();
    EXPECT_TRUE(Music::IsFading());
    // FADEDOWNMUSIC touches the music alone; the title keeps waiting for start.
    EXPECT_EQ(title->GetStep(), GSPressStartState::STEP_WAIT_START);

    root.Broadcast("GSPressStartState", "RESETMAIN", 0);
    Frame();
    // The comparison relies on the steps being numbered in the order they run, with STEP_INPUT
    // ahead of STEP_WAIT_START.
    EXPECT_LE(title->GetStep(), GSPressStartState::STEP_INPUT) << "back to waiting for the fade";
    EXPECT_TRUE(Music::IsFading()) << "the music starts again, ramping up over 2 s";
    ASSERT_TRUE(FramesUntil([&] { return title->GetStep() == GSPressStartState::STEP_WAIT_START; }, 10));

    // Once start has been pressed the title no longer goes back.
    pad.Press(28);
    Frame();
    ASSERT_EQ(title->GetStep(), GSPressStartState::STEP_SAVE_CHECK);
    root.Broadcast("GSPressStartState", "RESETMAIN", 0);
    Frame();
    // A restart would have put the step at STEP_INPUT or below, so a step past the save check
    // shows that the message was ignored.
    EXPECT_GT(title->GetStep(), GSPressStartState::STEP_SAVE_CHECK);
}

// A resource missing or damaged: logged, and the title builds without it and still runs
// through to the front end's step.
struct BadInput {
    // Also used as the name of the test case, so it must be unique and hold just letters, digits
    // or underscores.
    const char* what;
    // A damaged flag has an effect only when the flag of its resource is set too.
    bool archive, damagedArchive, sounds, damagedSounds, playlist;
    // Part of a line that must turn up in the log between the spawn and the end of the build.
    const char* logged;
};
// Lets GoogleTest print a failing case by its name instead of by its raw bytes.
std::ostream& operator<<(std::ostream& out, const BadInput& c) { return out << c.what; }

// The title fixture is an ordinary one; the second base adds the parameter to it.
struct PressStartBadInput : TitleFixture, testing::WithParamInterface<BadInput> {};

// Each case spoils one resource and expects the others to arrive as usual, so the checks compare
// presence with the case's flags in both directions.
TEST_P(PressStartBadInput, IsLoggedAndTheTitleBuildsWithWhatLoaded) {
    const BadInput& c = GetParam();
    if (c.archive) {
        if (c.damagedArchive) {
            // The file exists but holds no archive, which fails later than a missing file and logs
            // another message.
            dir.write("PRESSSTARTARC_ENG.arc", std::string(300, '\x7f'));
        } else {
            WriteTitleArchive();
        }
    }
    if (c.sounds) {
        WriteSounds(std::vector<std::string>(std::begin(kSamples), std::end(kSamples)));
        // Must come after WriteSounds, or the good header would overwrite the damaged one.
        if (c.damagedSounds) dir.write("pressStartSounds.hdr", std::string(40, '\x7f'));
    }
    if (c.playlist) WritePlaylist();

    LogCapture log;
    GSPressStartState* title = Spawn();
    ASSERT_TRUE(FramesUntil([&] { return title->IsBuilt(); }));
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
    const bool pictures = c.archive && !c.damagedArchive;
    EXPECT_EQ(title->GetStar().GetImage() != nullptr, pictures);
    EXPECT_EQ(title->GetPrompt().Second().GetImage() != nullptr, pictures);
    const bool sounds = c.sounds && !c.damagedSounds;
    EXPECT_EQ(title->GetCue(0).HasSample(), sounds);
    EXPECT_EQ(title->GetStartSound().GetSample() != nullptr, sounds);
    EXPECT_EQ(Music::IsPlaylistLoaded(), c.playlist);

    // Silent cues count as played; a title without pictures never shows its prompt, so
    // it is given the time the prompt takes.
    for (int i = 0; i < 240; ++i) Frame();
    for (int i = 0; i < GSPressStartState::CUE_COUNT; ++i) EXPECT_TRUE(title->GetCue(i).HasPlayed()) << i;
    // Pressed without waiting for the prompt, which the cases without pictures never show.
    pad.Press(28);
    ASSERT_TRUE(FramesUntil([&] { return title->GetStep() == GSPressStartState::STEP_FRONT_END; }, 200));

    // Leaving has to finish as well when the archive never loaded: a title that waited for it to
    // come and go would stay here.
    title->LeaveState();
    ASSERT_TRUE(FramesUntil([&] { return root.GetChild() == nullptr; }));
    EXPECT_FALSE(IsArchiveListed("PRESSSTARTARC_ENG"));
}

INSTANTIATE_TEST_SUITE_P(
    Resources, PressStartBadInput,
    testing::Values(BadInput{"NoArchive", false, false, true, false, true, "PRESSSTARTARC_ENG could not be streamed"},
                    BadInput{"DamagedArchive", true, true, true, false, true, "could not load PRESSSTARTARC_ENG"},
                    BadInput{"NoSounds", true, false, false, false, true, "could not load pressStartSounds"},
                    BadInput{"DamagedSounds", true, false, true, true, true, "could not load pressStartSounds"},
                    BadInput{"NoPlaylist", true, false, true, false, false, "could not load m_theme"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.what); });

// Two archives with similar names are listed at once, so waiting on the wrong one would show up as
// a title that never leaves.
TEST_F(PressStart, LeavingWaitsUntilTheArchiveOfTheLanguageInUseHasGone) {
    // Set before the spawn, because the title takes its archive's name from it: 2 gives the ending
    // GER where the other tests get ENG.
    g_CurrentLanguage = 2;
    WriteEverything();
    WriteTitleArchive("PRESSSTARTARC_GER");
    // An archive under the bare word stays listed: the title must not wait on it.
    WriteArchive("PRESSSTARTARC", {"SPIKYSTAR"});
    Archive* bare = g_GraphicsBank->StreamArchive("PRESSSTARTARC", 1, -1, 0);
    ASSERT_NE(bare, nullptr);
    // Settled before the title starts, so the bare archive is listed from the beginning and has no
    // load of its own under way.
    UpdateArchivesUntilSettled(bare);

    GSPressStartState* title = SpawnAndBuild();
    EXPECT_STREQ(title->GetArchiveName(), "PRESSSTARTARC_GER");
    EXPECT_NE(title->GetStar().GetImage(), nullptr);
    LogCapture log;
    title->LeaveState();
    int left = 0;
    bool listedWhileUnloading = false;
    while (root.GetChild() != nullptr && left < 100) {
        // Sampled before each frame, so the first look comes right after LeaveState, ahead of any
        // unloading that a frame does.
        listedWhileUnloading = listedWhileUnloading || IsArchiveListed("PRESSSTARTARC_GER");
        Frame();
        ++left;
    }
    EXPECT_EQ(root.GetChild(), nullptr) << "left within 100 frames";
    EXPECT_TRUE(listedWhileUnloading);
    EXPECT_FALSE(IsArchiveListed("PRESSSTARTARC_GER")) << "gone before the title reported its unload done";
    EXPECT_TRUE(IsArchiveListed("PRESSSTARTARC")) << "never the title's to wait on";
    EXPECT_TRUE(log.contains(" Leaving Press Start\n"));
    EXPECT_TRUE(log.contains(" Leave done\n"));
    // This line would mean that the title left because its patience ran out, not because the
    // archive had gone.
    EXPECT_FALSE(log.contains("gave up waiting")) << log.text();
    // The bare archive was streamed by the test, so the test lets it go.
    ReleaseArchive(&bare);
}

} // namespace

} // namespace press_start_test
