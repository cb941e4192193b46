// The in-game radio over a "radio" playlist of two tracks made by the sample-archive
// writer, played through the loopback device: the button's station cycle and the names
// it shows, the name's fade, station 0's silence, and the broadcast clock that a station
// picks up from. Without "RadioSoundArc" the radio tunes silently (no tuning wait).
#include "StreamTestSupport.h"

#include "SampleArcWriter.h"
#include "gameplay/hud/RadioPlayer.h"
#include "trading/world/Radio.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace radio_player_test {

using namespace streamtest;

namespace {

struct RadioPlay : StreamFixture {
    Radio radio;
    void SetUp() override {
        StreamFixture::SetUp();
        samplearc::Archive archive;
        archive.streamed = true;
        for (const char* t : {"track0", "track1"}) {
            samplearc::Sample s;
            s.name = t;
            archive.samples.push_back(s);
            Write(std::string(t) + ".ogg", Ogg(2, 44100, 1.0f));
        }
        std::vector<uint8_t> header, raw;
        std::string error;
        ASSERT_TRUE(samplearc::Build(archive, &header, &raw, &error)) << error;
        Write("radio.hdr", std::string(header.begin(), header.end()));
        radio.m_Station = 1;
        radio.m_Clock = 10.0f;
    }
    // The radio's update and the sound system's, one step.
    static void Tick(RadioPlayer& p, bool press = false) {
        p.Update(kStep, press);
        Step();
    }
    // Shown, its playlist loaded and the first station announced and started.
    void Start(RadioPlayer& p) {
        ASSERT_TRUE(p.Load(nullptr)) << "no sound archive: ready at once";
        p.Show(true);
        for (int i = 0; i < 200 && !(radio.m_StateBits & RadioPlayer::LOADED); ++i) Tick(p);
        ASSERT_TRUE(radio.m_StateBits & RadioPlayer::LOADED);
        Tick(p);
        ASSERT_FALSE(radio.m_StateBits & RadioPlayer::START_PENDING);
    }
    // The broadcast positions the radio logged when it started a track.
    static std::vector<float> Positions(const std::string& log) {
        std::vector<float> out;
        const std::string key = "Radio:: Change track to position ";
        for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
            out.push_back(std::strtof(log.c_str() + at + key.size(), nullptr));
        }
        return out;
    }
};

} // namespace

TEST_F(RadioPlay, TheButtonCyclesTheStationsThroughOffAndShowsEachNameThenFades) {
    LogCapture log;
    RadioPlayer player(radio);
    Start(player);
    EXPECT_EQ(player.Display().GetTextId(), 250) << "station 1's name";
    struct Press {
        int station, text;
        bool plays;
    };
    // Two tracks: 1, 2, 0 ("off", text 249), 1, 2.
    const Press presses[] = {{2, 251, true}, {0, 249, false}, {1, 250, true}, {2, 251, true}};
    for (const Press& p : presses) {
        const size_t started = Positions(log.text()).size();
        Tick(player, true);
        EXPECT_EQ(radio.m_Station, p.station);
        EXPECT_EQ(player.Display().GetTextId(), p.text);
        // The name at full opacity; the start came on the same step (no tuning sound), so
        // the fade has begun.
        EXPECT_GT(player.Display().GetOpacity(), 0.5f) << "station " << p.station;
        for (int i = 0; i < 120; ++i) Tick(player);
        EXPECT_LT(player.Display().GetOpacity(), 0.02f) << "station " << p.station << "'s name faded";
        EXPECT_EQ(player.Display().GetTextId(), p.text);
        EXPECT_EQ(Positions(log.text()).size(), started + (p.plays ? 1u : 0u)) << "station " << p.station;
    }
}

TEST_F(RadioPlay, AStationPicksUpWhereTheBroadcastHasGotToWhateverWasOn) {
    LogCapture log;
    RadioPlayer player(radio);
    Start(player);
    ASSERT_EQ(Positions(log.text()).size(), 1u);
    const float first = Positions(log.text())[0];
    // Away to station 2 and off for 40 s, then round to station 1 again.
    Tick(player, true);
    Tick(player, true);
    ASSERT_EQ(radio.m_Station, 0);
    const int steps = 2400;
    for (int i = 0; i < steps; ++i) player.Update(kStep, false);
    Tick(player, true);
    ASSERT_EQ(radio.m_Station, 1);
    const std::vector<float> at = Positions(log.text());
    ASSERT_EQ(at.size(), 3u) << "station 2, then station 1; off plays nothing";
    // Every update advanced the clock: those of the set-up's last step, the three presses
    // and the 40 s between.
    EXPECT_NEAR(at[2] - first, 40.0f + 3.0f * kStep, 0.02f);
    EXPECT_NEAR(radio.m_Clock - first, 40.0f + 4.0f * kStep, 0.02f) << "and it keeps growing";
}

} // namespace radio_player_test
