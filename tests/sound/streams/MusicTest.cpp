// The stream player and the Music front end: playlists made by the sample-archive
// writer, tracks by the Ogg writer, played through the loopback device.
#include "StreamTestSupport.h"

#include "SampleArcWriter.h"
#include "sound/pc/PCSampleArchive.h"

#include <cstdlib>

namespace music_test {

using namespace streamtest;

namespace {

// Drives the stream player through Music. Requests are mostly posted as commands that later
// updates carry out, so the tests post first, step the updates, and only then check the player's
// state. The player is fetched after the base set-up and is the one shared instance, so tests that
// count waiting commands clear its ring first.
struct Music_ : StreamFixture {
    StreamPlayer* player = nullptr;
    void SetUp() override {
        StreamFixture::SetUp();
        player = StreamPlayer::GetInstance();
    }
    // Only the header is written: the samples carry nothing but the track names, and the raw bytes
    // Build returns are dropped because the audio lies in separate .ogg files. A failing ASSERT
    // leaves this helper only, not the test that called it.
    void WritePlaylist(const std::string& name, const std::vector<std::string>& tracks) {
        samplearc::Archive archive;
        archive.streamed = true;
        for (const std::string& t : tracks) {
            samplearc::Sample s;
            s.name = t;
            archive.samples.push_back(s);
        }
        std::vector<uint8_t> header;
        std::vector<uint8_t> raw;
        std::string error;
        ASSERT_TRUE(samplearc::Build(archive, &header, &raw, &error)) << error;
        Write(name + ".hdr", std::string(header.begin(), header.end()));
    }
    // A playlist of tracks "<name>N" of `seconds` each, loaded.
    void LoadList(const std::string& name, int tracks, float seconds = 3.0f) {
        std::vector<std::string> names;
        for (int i = 0; i < tracks; ++i) {
            names.push_back(name + std::to_string(i));
            // Each track gets its own pitch, 220 Hz times its number counted from one: 220, 440
            // and 660 Hz for three tracks.
            Write(names.back() + ".ogg", Ogg(2, 44100, seconds, 220.0f * static_cast<float>(i + 1)));
        }
        WritePlaylist(name, names);
        Music::LoadPlaylist(name.c_str());
        // The load is finished by updates. The limit of 20 makes a load that never completes fail
        // at the assert below instead of hanging.
        for (int i = 0; i < 20 && !Music::IsPlaylistLoaded(); ++i) {
            Step();
        }
        ASSERT_TRUE(Music::IsPlaylistLoaded());
    }
    // Runs the updates until the commands are done (the start waits for a track that
    // played before to let go of the stream) and the track's buffer plays.
    void StartTrack(int index) {
        Music::PlayTrack(index);
        Music::Play();
        // Both values are needed: a command being carried out may already have left the ring, so
        // an empty ring alone doesn't prove the start is done.
        ASSERT_TRUE(StepUntil([&] { return player->GetWaitingCommands() == 0 && player->GetCurrentCommand() == 0; }));
        ASSERT_EQ(player->GetState(), StreamPlayer::STATE_PLAYING);
        BeginPlay(player->GetStream());
    }
    bool CommandsDone() { return player->GetWaitingCommands() == 0 && player->GetCurrentCommand() == 0; }
};

// A global, since the finished callback is a plain function and can't capture a test's state. The
// test that uses it sets it to zero first.
int g_Finished = 0;
void CountFinished() { ++g_Finished; }

} // namespace

TEST_F(Music_, PlayTrackOpensOnOneUpdateAndPlayStartsItOnTheNext) {
    LoadList("list", 3);
    EXPECT_EQ(Music::GetTrackCount(), 3);
    EXPECT_EQ(player->GetState(), StreamPlayer::STATE_READY);
    Music::PlayTrack(2);
    Music::Play();
    Step();
    // One update carries out one of the two commands: the choice only opens the track, and the
    // start still waits in the ring.
    EXPECT_EQ(player->GetState(), StreamPlayer::STATE_OPENED) << "the choice opened track 2";
    EXPECT_EQ(Music::GetCurrentTrack(), 2);
    EXPECT_TRUE(Music::IsPlaying()) << "an opened track counts as playing";
    EXPECT_FALSE(player->GetStream().HasWorker()) << "not started yet";
    Step();
    EXPECT_EQ(player->GetState(), StreamPlayer::STATE_PLAYING);
    BeginPlay(player->GetStream());
    const DirectSoundSourceInfo info = Info(player->GetStream().GetBuffer());
    EXPECT_TRUE(info.playing);
    EXPECT_NEAR(info.gain, 1.0f, 1e-4f);
    PlaySegment(player->GetStream());
    // A track index outside the table is ignored: the current track plays again.
    Music::PlayTrack(7);
    Music::Play();
    ASSERT_TRUE(StepUntil([&] { return CommandsDone(); }));
    EXPECT_EQ(Music::GetCurrentTrack(), 2);
}

TEST_F(Music_, TheRingKeepsTheFirstTwentyCommandsAndOneTrackChoiceAtATime) {
    LoadList("list", 1);
    // Empties the ring so that the counts below are exact: 19 pauses and one stop make 20, and the
    // start is the 21st.
    player->ClearCommands();
    for (int i = 0; i < 19; ++i) {
        EXPECT_TRUE(player->PostCommand(StreamPlayer::CMD_PAUSE));
    }
    EXPECT_TRUE(player->PostCommand(StreamPlayer::CMD_STOP));
    EXPECT_FALSE(player->PostCommand(StreamPlayer::CMD_START)) << "the 21st is dropped";
    EXPECT_EQ(player->GetWaitingCommands(), 20);
    Step(20);
    EXPECT_EQ(player->GetWaitingCommands(), 0);
    EXPECT_EQ(player->GetCurrentCommand(), StreamPlayer::CMD_NONE);
    // Ending on stopped also shows that the refused start didn't push out an older command.
    EXPECT_EQ(player->GetState(), StreamPlayer::STATE_STOPPED) << "the stop ran last; no start followed";

    EXPECT_TRUE(player->PostChooseTrack(0, 0.0f, false));
    EXPECT_FALSE(player->PostChooseTrack(0, 1.0f, false)) << "a second choice waits for a start";
    Music::Play();
    ASSERT_TRUE(StepUntil([&] { return CommandsDone(); }));
    EXPECT_TRUE(player->PostChooseTrack(0, 0.0f, false)) << "the start took the choice";
}

TEST_F(Music_, PausingAndResuming) {
    LoadList("list", 1);
    EXPECT_FALSE(Music::PauseIfPlaying()) << "nothing plays";
    StartTrack(0);
    SoundStream& stream = player->GetStream();
    PlaySegment(stream);
    // No update runs between this call and the checks: a pause takes hold directly, while a resume
    // changes the reported state now and restarts the stream only through an update.
    EXPECT_TRUE(Music::PauseIfPlaying());
    EXPECT_TRUE(Music::IsPaused());
    EXPECT_FALSE(stream.IsStarted()) << "silent at once";
    EXPECT_TRUE(Info(stream.GetBuffer()).paused);
    Music::Resume();
    EXPECT_TRUE(Music::IsPlaying()) << "at once, before the resume is carried out";
    Step();
    ASSERT_TRUE(WaitUntil([&] { return stream.IsStarted(); }));
    EXPECT_TRUE(Info(stream.GetBuffer()).playing);
}

TEST_F(Music_, AFadeToZeroOverTwoSecondsThenStops) {
    LoadList("list", 1, 8.0f);
    StartTrack(0);
    Music::FadeVolume(0, 2.0f, true);
    Step(60);
    // 60 steps of 1/60 s are one of the two seconds, so 16383 has fallen to 8191.5, hence the
    // tolerance of 1.
    EXPECT_NEAR(Music::GetVolume(), 8192, 1) << "half way";
    EXPECT_EQ(player->GetState(), StreamPlayer::STATE_PLAYING);
    int steps = 60;
    // The cap of 130 steps ends the loop should the fade never finish; the check after it then
    // fails.
    while (Music::IsFading() && steps < 130) {
        Step();
        ++steps;
    }
    EXPECT_FALSE(Music::IsFading());
    EXPECT_NEAR(steps, 120, 1) << "two seconds of steps";
    EXPECT_EQ(Music::GetVolume(), 0);
    EXPECT_EQ(player->GetState(), StreamPlayer::STATE_STOPPED) << "stopped at the end of the fade";
    // Volume 0 maps to the curve's floor of -6000 hundredths of a decibel, a gain of 0.001 and not
    // exactly zero.
    EXPECT_NEAR(Info(player->GetStream().GetBuffer()).gain, std::pow(10.0f, -6000 / 2000.0f), 1e-5f);
    // Below 0.01 s the volume is set at once.
    Music::FadeVolume(12000, 0.0f, false);
    EXPECT_EQ(Music::GetVolume(), 12000);
}

TEST_F(Music_, ShuffledPlayChoosesAnotherTrackAndFadesIn) {
    LoadList("list", 3);
    StartTrack(0);
    // Several seeds, because a single draw could avoid the current track by luck.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        srand(seed);
        const int before = Music::GetCurrentTrack();
        Music::PlayShuffledFadeIn(16000);
        EXPECT_EQ(Music::GetVolume(), 0) << "faded in from silence";
        ASSERT_TRUE(StepUntil([&] { return CommandsDone(); }));
        EXPECT_NE(Music::GetCurrentTrack(), before) << seed;
        EXPECT_EQ(player->GetState(), StreamPlayer::STATE_PLAYING);
        // 32 steps are 0.533 s, just past the half second. The target of 16000 lies below the full
        // 16383, so reaching it shows that the fade stops at the requested volume.
        Step(32);
        EXPECT_EQ(Music::GetVolume(), 16000) << "after half a second";
    }
}

TEST_F(Music_, ARandomTrackOfAOneTrackPlaylistIsThatTrack) {
    LoadList("solo", 1);
    StartTrack(0);
    Music::PlayRandomTrack(5);
    // The random choice takes two updates here: the first stops the playing track, the second
    // opens the chosen one. It then stays opened until Play. With a single track there is no other
    // to pick, so the same one must be accepted.
    Step();
    EXPECT_EQ(player->GetState(), StreamPlayer::STATE_STOPPED);
    Step();
    EXPECT_EQ(player->GetState(), StreamPlayer::STATE_OPENED);
    EXPECT_EQ(Music::GetCurrentTrack(), 0);
    Music::Play();
    ASSERT_TRUE(StepUntil([&] { return CommandsDone(); }));
    EXPECT_EQ(player->GetState(), StreamPlayer::STATE_PLAYING);
    BeginPlay(player->GetStream());
}

TEST_F(Music_, APlaylistThatFailsDropsItsCommandAndLaterCommandsRun) {
    LogCapture log;
    Music::LoadPlaylist("missing");
    // These two are posted behind a load that will fail. They must drain as well, or they would
    // hold up the commands posted later.
    Music::PlayTrack(0);
    Music::Play();
    Step(10);
    EXPECT_TRUE(log.contains("playlist missing did not load")) << log.text();
    EXPECT_EQ(player->GetWaitingCommands(), 0) << "nothing is blocked";
    EXPECT_FALSE(Music::IsPlaylistLoaded());
    // -1 marks that no playlist is loaded, as distinct from a count of tracks.
    EXPECT_EQ(Music::GetTrackCount(), -1);
    LoadList("list", 2);
    StartTrack(1);
    EXPECT_TRUE(Info(player->GetStream().GetBuffer()).playing);
}

TEST_F(Music_, PlaylistNamesOf32CharactersOrMoreAreRefused) {
    // 31 characters are the longest name accepted, 32 the shortest refused, so the pair pins the
    // limit from both sides.
    const std::string longest(31, 'p');
    const std::string tooLong(32, 'p');
    LogCapture log;
    player->ClearCommands();
    Music::LoadPlaylist(tooLong.c_str());
    EXPECT_EQ(player->GetWaitingCommands(), 0);
    EXPECT_TRUE(log.contains("longer than 31 characters")) << log.text();
    EXPECT_FALSE(Music::IsPlaylistLoading());
    Music::LoadPlaylist(longest.c_str());
    // An accepted name posts two commands. No update runs here, so both still wait, and the
    // playlist needn't exist on disk.
    EXPECT_EQ(player->GetWaitingCommands(), 2);
    EXPECT_STREQ(Music::GetLastPlaylistName(), longest.c_str());
}

TEST_F(Music_, ATrackThatEndsCallsTheCallbackAndALoopingTrackPlaysOn) {
    LoadList("list", 1, 0.5f); // three segments of audio
    g_Finished = 0;
    Music::SetTrackFinishedCallback(CountFinished);
    StartTrack(0);
    SoundStream& stream = player->GetStream();
    // Three segments hold the whole track; the limit of 10 only guards against a stream that never
    // finishes.
    for (int i = 0; i < 10 && stream.GetState() != SoundStream::STATE_FINISHED; ++i) {
        PlaySegment(stream);
    }
    ASSERT_EQ(stream.GetState(), SoundStream::STATE_FINISHED);
    Step(2);
    EXPECT_EQ(g_Finished, 2) << "on every update while the track has finished";
    EXPECT_EQ(player->GetState(), StreamPlayer::STATE_PLAYING) << "the player stays until the next command";

    // Removed before the next start, so the looping part runs without the callback.
    Music::SetTrackFinishedCallback(nullptr);
    Music::SetLooping(true);
    StartTrack(0);
    // Nine segments are three passes over a track of three. Without looping the stream would have
    // finished after the first pass.
    for (int i = 0; i < 9; ++i) {
        PlaySegment(player->GetStream());
    }
    EXPECT_EQ(player->GetStream().GetState(), SoundStream::STATE_PLAY) << "three times through and still playing";
}

} // namespace music_test
