// Archive animations and their tracks from hand-made records: which entries become an
// animation's tracks, track evaluation (quantised before float, exact keys, empty
// tracks), root displacement and average velocity with the numbers of their
// definitions, binding onto a tree, malformed records, and the demo model's walk.
#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Bytes.h"
#include "Headless.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/T_NODE.h"
#include "scene/keyframes/ArchiveAnimation.h"
#include "scene/keyframes/KeyframeTracks.h"
#include "scene/keyframes/QuantisedTracks.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace archive_animation_test {

namespace {

using arcwriter::Entry;

// Types used in these tests: 41 is an animation, 48 a float track, 49 a quantised track, and 38
// stands for an entry that is no track. An omitted record leaves the entry with no bytes.
Entry Make(uint8_t type, const std::string& name, std::vector<uint8_t> record = {}) {
    Entry e;
    e.type = type;
    e.name = name;
    e.record = std::move(record);
    return e;
}

// Twelve bytes of head (length, rate, track count at byte 8), then one word per track. The words
// stay zero: the tracks are still found, because they are taken from the entries that follow the
// animation.
std::vector<uint8_t> AnimationRecord(uint32_t length, float rate, uint32_t tracks) {
    Bytes b;
    b.u32(length).f32(rate).u32(tracks).zeros(4 * tracks);
    return b.b;
}

// A quantised track: 56-byte header, then each array padded to 4 bytes.
struct QTrack {
    // Stays 0 except in PerFrame. Keys still evaluate with it at 0, as the test with keys at
    // frames 0 and 10 shows at frame 5.
    int16_t length = 0;
    float scale[3] = {1, 1, 1};
    // Parallel arrays: x, y and z need one value for each time in pt, and the four q arrays one
    // for each time in rt. Nothing here checks it.
    std::vector<int16_t> pt, x, y, z, rt, qx, qy, qz, qw;

    std::vector<uint8_t> Record() const {
        Bytes b;
        // Only the sizes of pt and rt are written, at bytes 4 and 6. A value array of another
        // length would shift every array after it away from where a reader using these counts
        // looks.
        b.s16(0).s16(length).s16(static_cast<int16_t>(pt.size())).s16(static_cast<int16_t>(rt.size()));
        b.f32s({scale[0], scale[1], scale[2]}).zeros(36);
        auto array = [&b](const std::vector<int16_t>& v) {
            for (int16_t value : v) {
                b.s16(value);
            }
            // An odd count leaves the array 2 bytes short of a 4-byte boundary. One key gives 2
            // bytes of value and 2 of padding, so the next array starts 4 bytes on.
            if (v.size() % 2 == 1) {
                b.s16(0);
            }
        };
        // The order is part of the format: position times and axes first, then rotation times and
        // the quaternion parts, each component in an array of its own.
        for (const auto* v : {&pt, &x, &y, &z, &rt, &qx, &qy, &qz, &qw}) {
            array(*v);
        }
        return b.b;
    }
};

// A float track: 52-byte header (kinds ignored), the arrays packed.
std::vector<uint8_t> FloatTrack(int16_t length, const std::vector<std::pair<int16_t, Vec3>>& positions,
                                const std::vector<std::pair<int16_t, Quat>>& rotations) {
    Bytes b;
    // The fourth count is 0, so these tracks have no scale keys. The counts sit at bytes 2, 4 and
    // 6, against bytes 4 and 6 in a quantised track.
    b.s16(length).s16(static_cast<int16_t>(positions.size())).s16(static_cast<int16_t>(rotations.size())).s16(0);
    b.zeros(40).u8(2).u8(2).u8(2).u8(0); // kinds say TCB: archive tracks are linear whatever they say
    // No padding follows the times. With a single position key the floats start at 52 + 2 = 54, so
    // a reader cannot expect them on a 4-byte boundary.
    for (const auto& p : positions) {
        b.s16(p.first);
    }
    for (const auto& p : positions) {
        b.f32s({p.second.x, p.second.y, p.second.z});
    }
    for (const auto& r : rotations) {
        b.s16(r.first);
    }
    for (const auto& r : rotations) {
        b.f32s({r.second.x, r.second.y, r.second.z, r.second.w});
    }
    return b.b;
}

// Gives each test a clean set of archive types and a directory for its archives. The archive code
// keeps global state, so whatever SetUp installs TearDown has to undo, or it would reach the next
// test.
class ArchiveAnimationTest : public testing::Test {
protected:
    void SetUp() override {
        ArchivePC::Install();
        // The reset has to come before the registration, which would otherwise be dropped again.
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
    }
    void TearDown() override {
        // Archives go first, while the types, the file list and the file manager they were loaded
        // through are still in place.
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
    }
    // Writes the entries as a real .arc file and streams it back by its name without the
    // extension. Settled covers failure as well as success, so callers check GetState themselves.
    // The cast relies on SetUp having installed ArchivePC as the kind of archive that is created.
    ArchivePC* Load(const std::string& base, const std::vector<Entry>& entries) {
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
        Archive* a = StreamArchive(dir.file(base).c_str(), -1);
        UpdateArchivesUntilSettled(a);
        return static_cast<ArchivePC*>(a);
    }
    // A member of the fixture, so it is destroyed only after TearDown has unloaded the archives
    // read from it.
    TempDir dir;
};

TEST_F(ArchiveAnimationTest, TracksAreTheFollowingEntriesUpToTheNextAnimation) {
    QTrack q;
    q.pt = {0};
    q.x = q.y = q.z = {0};
    LogCapture log;
    // Six entries, numbered from 0. Walk is entry 0 and its tracks are entries 1 and 3: the type
    // 38 entry between them is passed over without ending the run, while Run at entry 4 ends it.
    // Run also names three tracks and gets the one that is left.
    ArchivePC* a = Load("tracks", {Make(41, "Walk", AnimationRecord(30, 25.0f, 3)),
                                   Make(48, "hips", FloatTrack(30, {}, {})),
                                   Make(38, "between", {1, 2, 3, 4}),
                                   Make(49, "knee", q.Record()),
                                   Make(41, "Run", AnimationRecord(10, 30.0f, 3)),
                                   Make(49, "RELATIVE", q.Record())});
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    ArchiveAnimation* walk = a->FindAnimation("WALK");
    ASSERT_NE(walk, nullptr);
    // Lookup by name ignores case, and the general table lookup gives the same object as
    // FindAnimation.
    EXPECT_EQ(a->GetTable("walk"), walk);
    EXPECT_STREQ(walk->GetName(), "Walk");
    EXPECT_EQ(walk->GetLength(), 30.0f);
    EXPECT_EQ(walk->GetFrameRate(), 25.0f);
    // Walk names three tracks, but Run comes after two: it keeps those two.
    ASSERT_EQ(walk->GetTrackCount(), 2);
    EXPECT_STREQ(walk->GetTrackName(0), "hips");
    EXPECT_NE(walk->GetFloatTrack(0), nullptr);
    EXPECT_EQ(walk->GetQuantisedTrack(0), nullptr);
    EXPECT_STREQ(walk->GetTrackName(1), "knee");
    ASSERT_NE(walk->GetQuantisedTrack(1), nullptr);
    // The quantised arrays are read in place from the archive's record.
    const ArchiveEntry* knee = a->GetEntry(3);
    // Position times are the first array, so they begin right after the 56-byte header. Since the
    // track points into the record, it is valid only as long as the archive stays loaded.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(walk->GetQuantisedTrack(1)->positionTimes), knee->record + 56);
    EXPECT_EQ(walk->GetTrackName(2), nullptr);
    EXPECT_TRUE(log.contains("animation \"Walk\" names 3 tracks but 2 follow it")) << log.text();
    ArchiveAnimation* run = a->FindAnimation("Run");
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->GetTrackCount(), 1);
    EXPECT_STREQ(run->GetTrackName(0), "RELATIVE");
    EXPECT_EQ(a->FindAnimation("Jump"), nullptr);
}

TEST_F(ArchiveAnimationTest, MalformedRecordsFailTheArchive) {
    QTrack q;
    q.pt = {0, 1};
    q.x = q.y = q.z = {0, 0};
    std::vector<uint8_t> shortSet = q.Record();
    // Two keys in four arrays take 16 bytes after the header, 72 in all. Cutting 2 loses the last
    // z value while the count still says two.
    shortSet.resize(shortSet.size() - 2);
    std::vector<uint8_t> negative = q.Record();
    // Bytes 4 and 5 hold the position count, which becomes -1. Read as unsigned it would be 65535.
    negative[4] = 0xFF;
    negative[5] = 0xFF;
    std::vector<uint8_t> bigCount = AnimationRecord(1, 1, 1);
    // The count at byte 8 turns from 1 into 0x7F0000FF, while the record has room for one track
    // word. Multiplying such a count by 4 overflows 32 bits, so a size check has to allow for
    // that.
    bigCount[8] = 0xFF;
    bigCount[11] = 0x7F;
    std::vector<uint8_t> shortCurve = FloatTrack(1, {{0, Vec3{}}, {1, Vec3{}}}, {});
    // The full record is 52 + 4 + 24 = 80 bytes; a single missing byte must be enough to refuse
    // it.
    shortCurve.resize(shortCurve.size() - 1);
    const std::vector<std::pair<const char*, std::vector<Entry>>> cases = {
        {"quantised header cut", {Make(49, "s", std::vector<uint8_t>(40, 0))}},
        {"quantised arrays past the record", {Make(49, "s", shortSet)}},
        {"quantised negative count", {Make(49, "s", negative)}},
        {"float header cut", {Make(48, "c", std::vector<uint8_t>(20, 0))}},
        {"float arrays past the record", {Make(48, "c", shortCurve)}},
        {"animation head cut", {Make(41, "t", std::vector<uint8_t>(8, 0))}},
        {"animation count past the record", {Make(41, "t", bigCount)}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        LogCapture log;
        // Each case gets a base name of its own, bad0 onwards, because the earlier archives are
        // not unloaded until TearDown.
        ArchivePC* a = Load("bad" + std::to_string(n++), c.second);
        EXPECT_EQ(a->GetState(), ARCHIVE_FAILED);
        EXPECT_TRUE(log.contains("ERROR")) << log.text();
    }
}

class TrackEvaluation : public ArchiveAnimationTest {
protected:
    // Puts an animation in front of the given tracks, with a matching count. EXPECT is used
    // because ASSERT needs a function returning void, so callers must test the result for null.
    // The base name is fixed: a test that calls this again unloads the archives first, which also
    // ends the life of the earlier pointer.
    ArchiveAnimation* LoadOne(const std::vector<Entry>& tracks, uint32_t length = 30, float rate = 30.0f) {
        std::vector<Entry> entries = {Make(41, "A", AnimationRecord(length, rate, static_cast<uint32_t>(tracks.size())))};
        entries.insert(entries.end(), tracks.begin(), tracks.end());
        ArchivePC* a = Load("eval", entries);
        EXPECT_EQ(a->GetState(), ARCHIVE_LOADED);
        return a->FindAnimation("A");
    }
};

TEST_F(TrackEvaluation, QuantisedPositionsInterpolateWithTheAxisScale) {
    // Keys at frames 0 and 10, x 100 and 300, x scale 0.01: x = 2 at frame 5.
    QTrack q;
    q.scale[0] = 0.01f;
    q.pt = {0, 10};
    q.x = {100, 300};
    q.y = {0, 0};
    q.z = {-50, -50};
    q.scale[2] = 0.1f;
    ArchiveAnimation* anim = LoadOne({Make(49, "bone", q.Record())});
    ASSERT_NE(anim, nullptr);
    Vec3 v{};
    // Halfway between the keys the raw x is 200, times 0.01 gives 2. The raw z is -50 at both
    // keys, times 0.1 gives -5.
    anim->GetTrackTranslation(0, 5.0f, v);
    EXPECT_NEAR(v.x, 2.0f, 1e-6f);
    EXPECT_NEAR(v.z, -5.0f, 1e-6f);
    anim->GetTrackTranslation(0, 10.0f, v);
    EXPECT_FLOAT_EQ(v.x, 3.0f);
    // Outside the tracks the output stays.
    v = Vec3{7, 7, 7};
    // The animation has one track, so 1 is just past the end and -1 just before the start. The
    // sevens show that neither call writes.
    anim->GetTrackTranslation(1, 5.0f, v);
    anim->GetTrackTranslation(-1, 5.0f, v);
    EXPECT_EQ(v.x, 7.0f);
    // Quantised tracks have no scale.
    anim->GetTrackScale(0, 5.0f, v);
    EXPECT_EQ(v.x, 1.0f);
    Quat axis{0, 0, 0, 0};
    anim->GetTrackScaleAxis(0, 5.0f, axis);
    EXPECT_EQ(axis.w, 1.0f);
}

TEST_F(TrackEvaluation, RotationsAreExactAtKeysAndNormalised) {
    // Quantised: a quarter turn about x at frame 0, none at 20.
    QTrack q;
    q.rt = {0, 20};
    // Components are stored as fractions of 32767: 23170 / 32767 is about 0.7071, the sine and
    // cosine of 45 degrees, which make a quarter turn.
    q.qx = {23170, 0};
    q.qy = {0, 0};
    q.qz = {0, 0};
    q.qw = {23170, 32767};
    const float h = std::sqrt(0.5f);
    ArchiveAnimation* anim = LoadOne(
        {Make(49, "q", q.Record()),
         Make(48, "f", FloatTrack(20, {{0, Vec3{1, 2, 3}}, {20, Vec3{3, 2, 1}}}, {{0, Quat{0, 0, 2, 0}}, {20, Quat{0, 0, 0, 1}}}))});
    ASSERT_NE(anim, nullptr);
    Quat r{};
    anim->GetTrackRotation(0, 0.0f, r);
    EXPECT_NEAR(r.x, h, 1e-5f);
    EXPECT_NEAR(r.w, h, 1e-5f);
    EXPECT_NEAR(r.x * r.x + r.w * r.w, 1.0f, 1e-6f);
    anim->GetTrackRotation(0, 10.0f, r);
    // Plain interpolation would give x 0.354 and w 0.854, a squared length of about 0.854, so this
    // fails if the result is not normalised again. At the midpoint normalised linear and spherical
    // interpolation agree, so the test does not tell them apart.
    EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0f, 1e-5f);
    // Halfway between a quarter turn about x and none: an eighth turn.
    EXPECT_NEAR(r.x, std::sin(3.14159265f / 8), 1e-4f);
    // The float track: linear whatever its kind bytes; its key quaternion normalised.
    anim->GetTrackRotation(1, 0.0f, r);
    EXPECT_FLOAT_EQ(r.z, 1.0f);
    Vec3 v{};
    // Frame 5 is a quarter of the way from 0 to 20: x goes from 1 to 1.5 and z from 3 to 2.5.
    anim->GetTrackTranslation(1, 5.0f, v);
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.z, 2.5f);
    // No scale keys in a float track: scale 1, the identity axis.
    anim->GetTrackScale(1, 5.0f, v);
    EXPECT_EQ(v.y, 1.0f);
}

TEST_F(TrackEvaluation, TracksWithoutKeysGiveNeutralValues) {
    QTrack empty;
    ArchiveAnimation* anim = LoadOne({Make(49, "q", empty.Record()), Make(48, "f", FloatTrack(0, {}, {}))});
    ASSERT_NE(anim, nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The outputs start with other values to show that they are written. A track without keys
        // gives zero or the identity, unlike a track index out of range, which leaves the output
        // alone.
        Vec3 v{5, 5, 5};
        anim->GetTrackTranslation(i, 3.0f, v);
        EXPECT_EQ(v.x, 0.0f);
        Quat r{1, 2, 3, 4};
        anim->GetTrackRotation(i, 3.0f, r);
        EXPECT_EQ(r.x, 0.0f);
        EXPECT_EQ(r.w, 1.0f);
        v = Vec3{5, 5, 5};
        anim->GetRootDisplacement(i, 2.0f, 1.0f, v);
        EXPECT_EQ(v.x, 0.0f);
    }
}

// One key per frame 0..9 with x = 10 x (frame + 1) except frame 3, which holds x = 10.
QTrack PerFrame(int16_t length) {
    QTrack q;
    q.length = length;
    for (int16_t f = 0; f < length; ++f) {
        q.pt.push_back(f);
        q.x.push_back(f == 3 ? 10 : static_cast<int16_t>(100 * (f + 1)));
        q.y.push_back(0);
        q.z.push_back(0);
    }
    return q;
}

TEST_F(TrackEvaluation, RootDisplacementSumsTheFramesOfAStep) {
    ArchiveAnimation* anim = LoadOne({Make(49, "RELATIVE", PerFrame(10).Record())}, 10);
    ASSERT_NE(anim, nullptr);
    struct Case {
        float start, step, x;
    };
    // Each key is the movement of one frame. A step inside one frame takes its share of the next
    // key: 0.5 x 10 = 5. A step that crosses into frame 3 weights that key by the start's
    // fraction, 0.25 x 10 = 2.5, then adds whole keys up to the frame it ends in. The fraction
    // reached beyond that frame adds nothing: ending at 3.25 brings in none of frame 4.
    const Case cases[] = {
        {2.25f, 0.5f, 5.0f},                 // half of frame 3's delta
        {2.25f, 1.0f, 2.5f},                 // frame 3 weighted by the start's fraction
        {2.0f, 2.0f, 0.0f * 10 + 500.0f},    // weight 0 for frame 3, then frame 4's delta
        {9.5f, 1.0f, 0.5f * 100.0f},         // past the last frame: frame 0 follows
        {2.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Vec3 v{};
        anim->GetRootDisplacement(0, c.start, c.step, v);
        EXPECT_FLOAT_EQ(v.x, c.x) << c.start << " + " << c.step;
    }
    Vec3 v{1, 1, 1};
    // A start that is not a number must give zero movement, not spread into the output or become a
    // frame index.
    anim->GetRootDisplacement(0, std::nanf(""), 1.0f, v);
    EXPECT_EQ(v.x, 0.0f);
}

TEST_F(TrackEvaluation, AverageVelocityOfTheLastRelativeTrack) {
    // 30 keys at times 0..29, each 1 x scale 0.01, length 30 at 30 frames a second.
    QTrack x;
    QTrack z;
    x.scale[0] = z.scale[2] = 0.01f;
    for (int16_t t = 0; t < 30; ++t) {
        x.pt.push_back(t);
        x.x.push_back(1);
        x.y.push_back(0);
        x.z.push_back(0);
        z.pt.push_back(t);
        z.x.push_back(0);
        z.y.push_back(0);
        z.z.push_back(1);
    }
    ArchiveAnimation* ax = LoadOne({Make(49, "relative", x.Record())});
    ASSERT_NE(ax, nullptr);
    // Thirty keys of 0.01 add up to 0.3, over 30 frames / 30 per second = 1 second. The track is
    // named in lower case here, so the name match ignores case.
    EXPECT_NEAR(ax->GetAverageVelocityX(), 0.3f, 1e-5f);
    EXPECT_EQ(ax->GetAverageVelocityY(), 0.0f);
    UnloadAllArchives();
    // The key at time 0 is not counted along z.
    ArchiveAnimation* az = LoadOne({Make(49, "RELATIVE", z.Record())});
    ASSERT_NE(az, nullptr);
    // The same keys along z count 29 times, 0.29, so the tolerance has to stay well below one
    // key's 0.01.
    EXPECT_NEAR(az->GetAverageVelocityZ(), 0.29f, 1e-5f);
    UnloadAllArchives();
    // Not last, or an animation of length 0: no velocity.
    ArchiveAnimation* notLast = LoadOne({Make(49, "RELATIVE", x.Record()), Make(49, "hips", x.Record())});
    ASSERT_NE(notLast, nullptr);
    EXPECT_EQ(notLast->GetAverageVelocityX(), 0.0f);
    UnloadAllArchives();
    // The duration would be 0 seconds, so the velocity must be 0 and not the result of a division
    // by zero.
    ArchiveAnimation* zeroLength = LoadOne({Make(49, "RELATIVE", x.Record())}, 0);
    ASSERT_NE(zeroLength, nullptr);
    EXPECT_EQ(zeroLength->GetAverageVelocityX(), 0.0f);
}

TEST_F(ArchiveAnimationTest, BindToTreeNeedsTrackZeroToNameTheRoot) {
    T_NODE root;
    ASSERT_TRUE(root.CreateRecord());
    root.SetName("Lid");
    ArchivePC* a = Load("bind", {Make(41, "Open", AnimationRecord(20, 30.0f, 1)),
                                 Make(48, "LID", FloatTrack(20, {{0, Vec3{}}, {20, Vec3{0, 1, 0}}}, {}))});
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    ArchiveAnimation* open = a->FindAnimation("Open");
    ASSERT_NE(open, nullptr);
    // The node's name already matches the track, so it can only be its kind that keeps it unbound.
    open->BindToSkin(&root); // not a skin
    EXPECT_EQ(root.GetAnimRecord(), nullptr);
    root.SetName("Box");
    open->BindToTree(&root);
    EXPECT_EQ(root.GetAnimRecord(), nullptr);
    root.SetName("lid");
    open->BindToTree(&root);
    // The node gets a pointer to the animation's own track, not a copy. It is cleared below,
    // before root goes out of scope.
    EXPECT_EQ(root.GetAnimRecord(), open->GetFloatTrack(0));
    root.SetAnimRecord(nullptr);
    open->BindToTree(nullptr);
}

TEST_F(ArchiveAnimationTest, TheDemoModelCarriesItsAnimation) {
    const std::string data = GV_GAME_DATA_DIR;
    // The demo model is read from the assembled game data, so a build without it skips the test
    // and does not fail.
    if (!std::filesystem::exists(data + "/cdfiles.dat")) {
        GTEST_SKIP() << "the game tree has not been assembled";
    }
    ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
    Archive* a = StreamArchive("DEMOMODEL", -1);
    UpdateArchivesUntilSettled(a);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    ArchiveAnimation* bob = a->FindAnimation("TRUCKBOB");
    ASSERT_NE(bob, nullptr);
    ASSERT_EQ(bob->GetTrackCount(), 2);
    Vec3 v{};
    bob->GetTrackTranslation(0, 15.0f, v);
    EXPECT_FLOAT_EQ(v.y, 0.1f);
    // 30 frames of 0.1 at 30 frames a second: 3 units a second (the key at 0 left out).
    EXPECT_NEAR(bob->GetAverageVelocityZ(), 2.9f, 1e-4f);
    T_INSTANCE* truck = static_cast<T_INSTANCE*>(a->FindModelAfter("DEMOMODEL", false));
    ASSERT_NE(truck, nullptr);
    bob->BindToTree(truck);
    // Binding goes by name, so this also checks that track 0 is called after the model's root
    // node.
    EXPECT_EQ(truck->GetAnimRecord(), bob->GetFloatTrack(0));
    ReleaseArchive(&a);
}

} // namespace

} // namespace archive_animation_test
