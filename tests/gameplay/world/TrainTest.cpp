// The train: its script (with too many stations and unknown words), its phases at the
// stations and the ends, its speed ramp, and the track follower over two rail paths
// (the wagon's place behind the engine, the end of the rails).

#include "Headless.h"
#include "core/ScriptReader.h"
#include "gameplay/world/GSTrainState.h"
#include "shell/GameClock.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace train_test {

namespace {

// Drives a TrainMotion and the track follower with fixed steps of 1/60 s and no rendering. The
// script tests parse text into a TrainMotion, whose track length must be set first because unused
// station slots keep that length. The motion tests step it from phase to phase and check position,
// direction and waiting time against a clock that advances with the steps. The track tests place a
// TrainModel on straight rails where z equals the distance travelled, so that expected places can
// be read off directly.
constexpr float kDt = 1.0f / 60.0f;

// Rails straight along z: each path 100 long in points 25 apart, one after the other.
struct ListTrack : TrainTrack {
    // Each path has five points at distances 0 to 100 counted from its own start, while the
    // centres are world positions. The second path therefore starts at z 100 with distance 0, and
    // shares that place with the last point of the first.
    explicit ListTrack(int paths) {
        for (int p = 0; p < paths; ++p) {
            auto g = std::make_unique<PathGeometry>();
            for (int i = 0; i <= 4; ++i) {
                g->centre.push_back(Vec3{0.0f, 0.0f, 100.0f * static_cast<float>(p) + 25.0f * static_cast<float>(i)});
                g->distances.push_back(25.0f * static_cast<float>(i));
            }
            auto path = std::make_unique<LandPath>();
            path->m_Type = TrainTrack::kRailType;
            path->m_Length = 100.0f;
            // The path gets a plain pointer. Moving the unique_ptr into the list below leaves the
            // geometry object where it is, so the pointer stays valid.
            path->AttachGeometry(g.get());
            geometry.push_back(std::move(g));
            // The constructor's parameter hides the member of the same name, hence the explicit
            // this.
            this->paths.push_back(std::move(path));
        }
    }
    int32_t PathCount() const override { return static_cast<int32_t>(paths.size()); }
    // There is no range check: i must lie between 0 and PathCount() - 1.
    LandPath* Path(int32_t i) const override { return paths[static_cast<size_t>(i)].get(); }
    ActionPoint* Junction(int32_t) const override { return nullptr; }
    // Owns what the paths point to. It is declared before them so that it is destroyed after them.
    std::vector<std::unique_ptr<PathGeometry>> geometry;
    std::vector<std::unique_ptr<LandPath>> paths;
};

// Hands back the result of ReadScript, which is false once anything in the script had to be
// reported, even though the rest was still read.
bool Read(TrainMotion& m, const char* text) {
    ScriptReader reader;
    reader.OpenBuffer(text, static_cast<int>(std::strlen(text)), "Train.ls");
    return m.ReadScript(reader);
}

// Steps until the phase is reached (or a limit); the game clock follows the steps.
int RunUntil(TrainMotion& m, int32_t phase, float* clock, int limit = 10000) {
    // Stays 0 if the train is already in the wanted phase. Reaching the limit is not reported
    // here, so callers notice a missed phase only through their own checks afterwards; 10000 steps
    // are about 167 s.
    int steps = 0;
    while (m.phase != phase && steps < limit) {
        *clock += kDt;
        m.Step(kDt, *clock);
        ++steps;
    }
    return steps;
}

TEST(TrainScript, KeywordsAreReadAndExtraStationsOrUnknownWordsAreReportedAndSkipped) {
    TrainMotion m;
    m.SetLength(500.0f);
    EXPECT_TRUE(Read(m, "{ SPEED 30 ENDTIME 5 STOPDIST 12 NUMSTOPS 2 at 100 300 }"));
    EXPECT_FLOAT_EQ(m.speed, 30.0f);
    EXPECT_FLOAT_EQ(m.targetSpeed, 30.0f);
    EXPECT_FLOAT_EQ(m.dwell, 5.0f);
    EXPECT_FLOAT_EQ(m.stopDistance, 12.0f);
    ASSERT_EQ(m.stopCount, 2);
    EXPECT_FLOAT_EQ(m.stops[1], 300.0f);
    EXPECT_FLOAT_EQ(m.stops[2], 500.0f) << "unused stops stay at the track's length";

    TrainMotion many;
    many.SetLength(500.0f);
    LogCapture log;
    // Six stations are offered: 10 to 40 fill the four slots, 50 and 60 are read and dropped.
    // SPEED comes after both faults, so its value shows that neither ended the reading.
    EXPECT_FALSE(Read(many, "{ NUMSTOPS 6 at 10 20 30 40 50 60 WHISTLE SPEED 9 }"));
    EXPECT_EQ(many.stopCount, 4);
    EXPECT_FLOAT_EQ(many.stops[3], 40.0f);
    EXPECT_FLOAT_EQ(many.speed, 9.0f) << "reading goes on after an unknown word";
    EXPECT_TRUE(log.contains("the train keeps at most 4"));
    EXPECT_TRUE(log.contains("Unknown command"));
}

// A damaged station count reads only the numbers the script gives (however large the
// count), keeps four stations and says so once; the word after the list is read as the
// next keyword.
TEST(TrainScript, ADamagedStationCountReadsTheListGivenKeepsFourAndLogsOnce) {
    struct Case {
        const char* text;
        int32_t stops;
        float stopDistance;
    };
    // In the second case the list ends at STOPDIST, which must still set 7 instead of being
    // swallowed as a station. The other two never set the distance and keep the default of 10.
    const Case cases[] = {
        {"{ NUMSTOPS 2000000000 at 10 20 30 40 50 60 }", 4, 10.0f},
        {"{ NUMSTOPS 1000 at 10 20 STOPDIST 7 }", 2, 7.0f},
        {"{ NUMSTOPS 3 at 10 }", 1, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TrainMotion m;
        m.SetLength(500.0f);
        LogCapture log;
        EXPECT_FALSE(Read(m, c.text));
        EXPECT_EQ(m.stopCount, c.stops);
        // With one station kept, slot 1 is unused and still holds the track length of 500.
        EXPECT_FLOAT_EQ(m.stops[1], c.stops > 1 ? 20.0f : 500.0f);
        EXPECT_FLOAT_EQ(m.stopDistance, c.stopDistance);
        const std::string text = log.text();
        size_t lines = 0;
        // Counts the occurrences of the error tag, so a message for each surplus station would
        // show up as more than one.
        for (size_t at = text.find("Train (ERROR)"); at != std::string::npos; at = text.find("Train (ERROR)", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, 1u) << text;
    }
}

TEST(TrainMotionTest, TheStartRampAddsAtLeastPointThreeAStepThenSnapsToTheCruisingSpeed) {
    TrainMotion m;
    m.SetLength(1000.0f);
    float previous = m.currentSpeed;
    int steps = 0;
    while (m.phase == TrainMotion::STARTING && steps < 1000) {
        m.Step(kDt, 0.0f);
        ++steps;
        // The phase is looked at again after the step: the step that snaps to the cruising speed
        // leaves STARTING and may add less than 0.3, so it is left out of the check.
        if (m.phase == TrainMotion::STARTING) {
            EXPECT_GE(m.currentSpeed - previous, 0.3f - 1e-5f);
            EXPECT_GE(20.0f - m.currentSpeed, 0.0f);
        }
        previous = m.currentSpeed;
    }
    EXPECT_EQ(m.phase, TrainMotion::RUNNING);
    EXPECT_FLOAT_EQ(m.currentSpeed, 20.0f);
}

TEST(TrainMotionTest, WithoutStationsItBrakesTenShortOfTheEndWaitsRunsOnWaitsAgainAndTurns) {
    TrainMotion m;
    m.SetLength(200.0f);
    float clock = 0.0f;
    RunUntil(m, TrainMotion::BRAKING, &clock);
    // The track is 200 long and the default stop distance 10, so braking begins just past 190. The
    // upper bound leaves room for the step that crosses the mark.
    EXPECT_GT(m.position, 190.0f);
    EXPECT_LT(m.position, 191.0f);
    RunUntil(m, TrainMotion::AT_STATION, &clock);
    const float stoppedAt = clock;
    RunUntil(m, TrainMotion::STARTING, &clock);
    EXPECT_NEAR(clock - stoppedAt, 10.0f, 2 * kDt) << "the dwell time";
    EXPECT_EQ(m.moreStops, 0);
    RunUntil(m, TrainMotion::AT_END, &clock);
    // The train turns 0.1 inside the end of the track, not on it; at the other end it does so at
    // 0.1.
    EXPECT_FLOAT_EQ(m.position, 199.9f);
    EXPECT_EQ(m.direction, 1) << "facing backward";
    EXPECT_EQ(m.moreStops, 1);
    const float endAt = clock;
    RunUntil(m, TrainMotion::STARTING, &clock);
    EXPECT_NEAR(clock - endAt, 10.0f, 2 * kDt);
}

TEST(TrainMotionTest, GoingBackwardFromTheFirstStationItRunsThroughToTheStart) {
    TrainMotion m;
    m.SetLength(300.0f);
    m.stopCount = 1;
    m.stops[0] = 150.0f;
    // Direction 1 runs toward smaller positions, so from 250 the only station, at 150, lies ahead.
    m.direction = 1;
    m.position = 250.0f;
    float clock = 0.0f;
    RunUntil(m, TrainMotion::BRAKING, &clock);
    EXPECT_LT(m.position, 160.0f) << "it brakes once it is within ten of the station";
    EXPECT_GT(m.position, 159.0f);
    RunUntil(m, TrainMotion::AT_STATION, &clock);
    RunUntil(m, TrainMotion::STARTING, &clock);
    // No station is left between 150 and the start, so the next halt is the end of the track.
    EXPECT_EQ(m.moreStops, 0);
    RunUntil(m, TrainMotion::AT_END, &clock);
    EXPECT_FLOAT_EQ(m.position, 0.1f);
    EXPECT_EQ(m.direction, 0);
}

TEST(TrainTrackTest, PositionsFollowBothPathsAndTheWagonTrailsByTheEngineLengthLessPointEight) {
    ListTrack track(2);
    EXPECT_FLOAT_EQ(track.Length(), 200.0f);
    struct Case {
        float distance;
        float z;
    };
    // 130 lies 30 into the second path, so the first path's 100 must be taken off before its
    // points are searched. 187.5 falls halfway between that path's points at 75 and 100.
    const Case cases[] = {{0.0f, 0.0f}, {10.0f, 10.0f}, {99.0f, 99.0f}, {130.0f, 130.0f}, {187.5f, 187.5f}};
    for (const Case& c : cases) {
        Vec3 at;
        bool shown = false;
        ASSERT_TRUE(track.PositionAt(c.distance, &at, &shown)) << c.distance;
        EXPECT_TRUE(shown);
        EXPECT_NEAR(at.z, c.z, 1e-3f) << c.distance;
    }
    TrainModel model;
    model.SetEngineLength(12.0f);
    for (uint8_t direction : {uint8_t{0}, uint8_t{1}}) {
        // Set before Place, because the direction decides on which side of the engine the wagon
        // goes.
        model.SetDirection(direction);
        model.Place(track, 120.0f);
        EXPECT_TRUE(model.IsEnabled());
        EXPECT_NEAR(model.GetPosition().z, 120.0f, 1e-3f);
        EXPECT_NEAR(model.GetPosition().y, 1.6f, 1e-4f);
        // 12 - 0.8 = 11.2, so with the engine at 120 the wagon is at 108.8 going forward and at
        // 131.2 going backward.
        const float behind = direction == 0 ? 120.0f - 11.2f : 120.0f + 11.2f;
        EXPECT_NEAR(model.GetWagonPosition().z, behind, 1e-3f) << int(direction);
        // The engine looks along its way.
        EXPECT_NEAR(model.GetMatrix().m[10], direction == 0 ? 1.0f : -1.0f, 1e-4f);
    }
}

TEST(TrainTrackTest, PastTheLastPointTheTrainStaysAtTheEndOfTheRailsAndItIsLoggedOnce) {
    ListTrack track(2);
    LogCapture log;
    Vec3 at;
    bool shown = false;
    ASSERT_TRUE(track.PositionAt(260.0f, &at, &shown));
    EXPECT_NEAR(at.z, 200.0f, 1e-3f);
    // A second distance past the end gives the same place again but must not add a second log
    // line.
    ASSERT_TRUE(track.PositionAt(300.0f, &at, &shown));
    EXPECT_NEAR(at.z, 200.0f, 1e-3f);
    const std::string& text = log.text();
    const size_t first = text.find("RAN OUT OF TRACK?");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("RAN OUT OF TRACK?", first + 1), std::string::npos);
    ListTrack none(0);
    EXPECT_FALSE(none.PositionAt(10.0f, &at, &shown)) << "no rails, no place";
}

TEST(TrainModelTest, WithoutItsArchivesTheTrainIsDoneLoadingAtOnceLoggedAndHasNothingToShow) {
    LogCapture log;
    TrainModel train; // no graphics bank: the model archive is never streamed
    train.Begin();
    EXPECT_TRUE(train.Load()) << "the state does not wait for a train that cannot come";
    EXPECT_FALSE(train.HasArchive());
    EXPECT_TRUE(log.contains("MISSING TRAIN ARCHIVE")) << log.text();
    ListTrack track(1);
    train.Place(track, 50.0f); // nothing to place, nothing read
    // Unload is polled until it reports true; the limit turns an unload that never ends into a
    // failed check instead of a hang.
    int steps = 0;
    while (!train.Unload() && steps < 10) ++steps;
    EXPECT_LT(steps, 10) << "nothing held, so the unload ends";
}

} // namespace

} // namespace train_test
