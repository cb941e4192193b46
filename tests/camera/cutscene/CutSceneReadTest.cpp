// The ".cut" reader: version-dependent values, names, action-point extra ids, sample
// times, line and sub-line numbering, the speech link, and damaged files (limits,
// unknown command types, bad line indices, a missing END).

#include "camera/cutscene/CutSceneCommand.h"
#include "camera/cutscene/CutSceneData.h"
#include "core/DebugPrint.h"

#include <gtest/gtest.h>

#include <string>

namespace cut_scene_read_test {

namespace {

// Feeds short ".cut" texts through the reader and checks the record that comes out, the result
// and, where it matters, the debug output. LogCapture collects that output for as long as it
// lives: the constructor registers the object's own address as the sink's argument and the
// destructor clears the sink. It does not restore an earlier sink, so two captures must not
// overlap. Each test reads into a new CutSceneData, so nothing carries over between cases.
struct LogCapture {
    LogCapture() { SetDebugPrintSink(&Sink, this); }
    ~LogCapture() { SetDebugPrintSink(nullptr, nullptr); }
    static void Sink(const char* text, void* self) { static_cast<LogCapture*>(self)->text += text; }
    bool Has(const char* part) const { return text.find(part) != std::string::npos; }
    std::string text;
};

// The tests rely on 0 for a text read without complaint and a positive value once something was
// refused or dropped. If given, extra must point at five ids.
int32_t Read(const std::string& text, CutSceneData& data, const int32_t* extra = nullptr) {
    return CutScene::ReadText(text.data(), static_cast<int32_t>(text.size()), "test.cut", data, extra);
}

// Three offsets and then a 3 by 3 identity matrix. The spaces at both ends matter, since the text
// is glued between other tokens that would otherwise run together.
const char* kPlacement = " 1 2 3  1 0 0 0 1 0 0 0 1 ";

TEST(CutSceneRead, VersionOnlyCountsForTheSectionsAfterIt) {
    // Version after MOVERS: the movers are read as 0.0, with no exclusive value and no
    // node names, so the entry ends at its animation name.
    CutSceneData late;
    EXPECT_EQ(Read(std::string("MOVERS { 1  7 -1 2 -1") + kPlacement + "truck.csa drive } VERSION 5.4 END", late), 0);
    ASSERT_EQ(late.moverCount, 1);
    EXPECT_EQ(late.movers[0].exclusive, 0);
    EXPECT_STREQ(late.movers[0].animName, "drive");
    EXPECT_STREQ(late.movers[0].nodeNames[0], "");
    EXPECT_FLOAT_EQ(late.version, 5.4f);

    CutSceneData early;
    // With the version known first, the same entry goes on after its animation name with the
    // exclusive value and three node names. Reading them by the wrong version would shift every
    // token that follows.
    EXPECT_EQ(Read(std::string("VERSION 5.35 MOVERS { 1  7 -1 2 -1") + kPlacement + "man.csa walk 1 head neck body } END",
                   early),
              0);
    ASSERT_EQ(early.moverCount, 1);
    EXPECT_EQ(early.movers[0].id, 7);
    EXPECT_EQ(early.movers[0].kind, 2);
    EXPECT_EQ(early.movers[0].exclusive, 1);
    EXPECT_FLOAT_EQ(early.movers[0].offset[2], 3.0f);
    EXPECT_STREQ(early.movers[0].nodeNames[2], "body");
    EXPECT_EQ(early.movers[0].active, 1);
}

TEST(CutSceneRead, CamerasTakeFieldOfViewAndKeepRunningByVersion) {
    // The last two numbers are field of view 30 and keep-running 1. Version 2.0 takes neither and
    // falls back to 45 and 0, 2.14 takes the first, and 5.32 takes both.
    const std::string camera = std::string("CAMERA { 1  -1 -1") + kPlacement + "cam.scr camanim.arc 30 1 } END";
    struct Case {
        const char* version;
        float fov;
        uint8_t keep;
    } cases[] = {{"2.0", 45.0f, 0}, {"2.14", 30.0f, 0}, {"5.32", 30.0f, 1}};
    for (const Case& c : cases) {
        CutSceneData data;
        // The values an older file does not have are passed over as unknown words.
        Read(std::string("VERSION ") + c.version + " " + camera, data);
        ASSERT_EQ(data.cameraCount, 1) << c.version;
        EXPECT_FLOAT_EQ(data.cameras[0].fov, c.fov) << c.version;
        EXPECT_EQ(data.cameras[0].keepRunning, c.keep) << c.version;
        EXPECT_STREQ(data.cameras[0].archiveName, "camanim.arc");
    }
}

TEST(CutSceneRead, InstanceNamesAreTheTokenAfterTheFirstUnderscore) {
    struct Case {
        const char* token;
        const char* name;
    } cases[] = {{"scene_truck_cab", "truck_cab"}, {"plain", "plain"}, {"prefix_", ""}};
    // Only the first underscore splits, so later ones stay in the name. A token without one is
    // kept whole, and one that ends in its underscore gives an empty name.
    for (const Case& c : cases) {
        CutSceneData data;
        EXPECT_EQ(Read(std::string("SCENES { 1  yard.arc ") + c.token + " 1 -1" + kPlacement + "} END", data), 0);
        ASSERT_EQ(data.sceneCount, 1);
        EXPECT_STREQ(data.scenes[0].instanceName, c.name) << c.token;
        EXPECT_STREQ(data.scenes[0].archiveName, "yard.arc");
        EXPECT_EQ(data.scenes[0].load, 1);
    }
}

TEST(CutSceneRead, ActionPointsTakeTheRequestsExtraIds) {
    // A negative index -n picks the n-th id: -1 gives 11 and -3 gives 13. Zero and above are used
    // as written, like the 2 in the second entry.
    const int32_t extra[5] = {11, 12, 13, 14, 15};
    CutSceneData data;
    EXPECT_EQ(Read("APS { 3  4 -3 0  5 2 1  6 -1 7 } END", data, extra), 0);
    ASSERT_EQ(data.actionPointCount, 3);
    EXPECT_EQ(data.actionPoints[0].index, 13);
    EXPECT_EQ(data.actionPoints[0].global, 0);
    EXPECT_EQ(data.actionPoints[1].index, 2);
    EXPECT_EQ(data.actionPoints[2].index, 11);
    EXPECT_EQ(data.actionPoints[2].global, 1);
    // An index past the five extra ids is refused (any index), down to the smallest
    // 32-bit value.
    for (const char* text : {"APS { 1  4 -6 0 } END", "APS { 1  4 -2147483648 0 } END"}) {
        // Five ids make -5 the last valid value. The smallest 32-bit integer has no positive
        // counterpart, so negating it before the range check would overflow. The refused entry
        // keeps -1 as its index.
        CutSceneData bad;
        EXPECT_EQ(Read(text, bad, extra), 1) << text;
        EXPECT_EQ(bad.actionPoints[0].index, -1) << text;
    }
}

TEST(CutSceneRead, SamplesEndTwoSecondsLaterFromVersion54) {
    CutSceneData timed;
    EXPECT_EQ(Read("VERSION 5.4 SAMPLES { 2  horn.arc 1.5 4.0  yard.arc 0 1   2  0 honk  1 clank } END", timed), 0);
    ASSERT_EQ(timed.sampleCount, 2);
    EXPECT_FLOAT_EQ(timed.samples[0].start, 1.5f);
    // The written end of 4.0 is stored as 6.0, two seconds later.
    EXPECT_FLOAT_EQ(timed.samples[0].end, 6.0f);
    ASSERT_EQ(timed.soundCount, 2);
    EXPECT_EQ(timed.sounds[1].index, 1);
    EXPECT_STREQ(timed.sounds[1].name, "clank");

    CutSceneData untimed;
    // Without times, the number after the archive name is already the sound count. The end stays
    // at 0.0 and does not become 2.0.
    EXPECT_EQ(Read("VERSION 5.0 SAMPLES { 1  horn.arc  1  0 honk } END", untimed), 0);
    EXPECT_FLOAT_EQ(untimed.samples[0].end, 0.0f);
    EXPECT_STREQ(untimed.sounds[0].name, "honk");
}

TEST(CutSceneRead, ListsNumberLinesAndSubLines) {
    CutSceneData data;
    EXPECT_EQ(Read("NUMTIMELINES 3 2 "
                   "SUBTIMELINES 0 EVENTS { 1  0 1.0 } EVENTS { 1  0 -2.5 } "
                   "SUBTIMELINES 0 EVENTS { 2  5 0.0 0 0 1  0 3.0 } END",
                   data),
              0);
    ASSERT_EQ(data.commandCount, 4);
    ASSERT_EQ(data.LineCount(), 2);
    EXPECT_EQ(data.lineFirstBlock[0], 0);
    EXPECT_EQ(data.lineFirstBlock[1], 2);
    const int expected[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(data.commands[i]->line, expected[i][0]) << i;
        EXPECT_EQ(data.commands[i]->subLine, expected[i][1]) << i;
    }
    EXPECT_EQ(data.commands[2]->GetType(), CutSceneCommand::ENGINE);
    // A looping end: the start time is made positive.
    EXPECT_FLOAT_EQ(data.commands[1]->start, 2.5f);
    EXPECT_EQ(data.BlockIndex(1, 0), 2);
    EXPECT_EQ(data.BlockIndex(1, 1), -1);
    EXPECT_EQ(data.SubLineCount(0), 2);
    EXPECT_EQ(data.SubLineCount(1), 1); // the last line: block count minus its first block
    EXPECT_TRUE(data.complete);
}

TEST(CutSceneRead, SpeechLinksTheAnimationStartingWithinATenthOfASecond) {
    struct Case {
        const char* anim;
        const char* speaker;
        bool linked;
        uint8_t animWaits;
    } cases[] = {{"2.05", "0", true, 1}, {"2.05", "-1", true, 0}, {"2.20", "0", false, 0}};
    // The speech starts at 2.00. An animation at 2.05 is 0.05 s away and gets linked, one at 2.20
    // is not. Speaker -1 still links but does not make the animation wait. The speech comes first
    // in the list, so the link can only be made once the later command is known.
    for (const Case& c : cases) {
        CutSceneData data;
        const std::string text = std::string("NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 2  3 2.00 0 0.0 ") + c.speaker +
                                 "  1 " + c.anim + " 0 2 1 0.0 } END";
        EXPECT_EQ(Read(text, data), 0);
        ASSERT_EQ(data.commandCount, 2);
        auto* speech = static_cast<CutSceneSpeechCommand*>(data.commands[0]);
        EXPECT_EQ(speech->waitForSpeech, 1);
        EXPECT_EQ(speech->linkedAnim != nullptr, c.linked) << c.anim << " " << c.speaker;
        EXPECT_EQ(data.commands[1]->waitForSpeech, c.animWaits) << c.anim << " " << c.speaker;
    }
}

TEST(CutSceneRead, ListsPastTheirCapacityAreReadAndDropped) {
    std::string scenes = "SCENES { 4 ";
    for (int i = 0; i < 4; ++i) scenes += "s.arc a_b 0 -1" + std::string(kPlacement);
    LogCapture log;
    CutSceneData data;
    // One entry over the limit of three counts as one problem.
    EXPECT_EQ(Read(scenes + "} VERSION 1.5 END", data), 1);
    EXPECT_EQ(data.sceneCount, 3);
    // The fourth entry was consumed: the version after the list is still read.
    EXPECT_FLOAT_EQ(data.version, 1.5f);
    EXPECT_TRUE(log.Has("read and dropped"));

    std::string events = "NUMTIMELINES 2 1 SUBTIMELINES 0 EVENTS { 300 ";
    for (int i = 0; i < 300; ++i) events += "11 0 1 2 3 ";
    events += "} EVENTS { 300 ";
    for (int i = 0; i < 300; ++i) events += "14 0 0 1 ";
    CutSceneData many;
    Read(events + "} END", many);
    // Two lists of 300 offer 600 commands. The count stops at the limit, yet the reader goes on to
    // END, so complete is still set.
    EXPECT_EQ(many.commandCount, CutScene::MAX_COMMANDS);
    EXPECT_TRUE(many.complete);
}

TEST(CutSceneRead, DamagedFilesAreReportedAndNeverStoreABadCommand) {
    struct Case {
        const char* text;
        // Commands read before the damage stay in the record, so this can be 1 even when the file
        // is rejected.
        int32_t commands;
        uint8_t rejected;
        uint8_t complete;
    } cases[] = {
        // Unknown command types refuse the file.
        {"NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 2  0 1.0  7 0.0 } END", 1, 1, 0},
        {"NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 1  16 0.0 } END", 0, 1, 0},
        // EVENTS before NUMTIMELINES, and on a line past the count: dropped.
        {"EVENTS { 1  0 1.0 } END", 0, 0, 1},
        {"NUMTIMELINES 2 1 SUBTIMELINES 0 EVENTS { 1  0 1.0 } SUBTIMELINES 0 EVENTS { 1  0 1.0 } END", 1, 0, 1},
        // More lists than blocks.
        {"NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 1  0 1.0 } EVENTS { 1  0 1.0 } END", 1, 0, 1},
        // The input ends without END, inside a list, or inside an entry.
        {"VERSION 5.4", 0, 0, 0},
        {"NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 3  0 1.0", 1, 0, 0},
        {"MOVERS { 2  1 2 3", 0, 0, 0},
        // An unknown section word is passed over with its scope.
        {"BOGUS { 1 2 { 3 } } NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 1  0 1.0 } END", 1, 0, 1},
        // Sizes past the bounds.
        {"NUMTIMELINES -4 99999 END", 0, 0, 1},
    };
    for (const Case& c : cases) {
        CutSceneData data;
        EXPECT_GT(Read(c.text, data), 0) << c.text;
        EXPECT_EQ(data.commandCount, c.commands) << c.text;
        EXPECT_EQ(data.rejected, c.rejected) << c.text;
        EXPECT_EQ(data.complete, c.complete) << c.text;
        // An unknown type yields no object, so storing the result unchecked would leave a null
        // slot that counts as a command.
        for (int32_t i = 0; i < data.commandCount; ++i) ASSERT_NE(data.commands[i], nullptr);
        EXPECT_LE(data.LineCount(), CutScene::MAX_LINES);
    }
}

TEST(CutSceneRead, SpeechNeedsItsCloseAndMultiArcsFindTheirMover) {
    LogCapture log;
    CutSceneData data;
    // The ] stands where } belongs. The reader reports it but keeps the speech line and still
    // reads MULTIARCS, whose first entry gives mover 9 three arcs and a variant flag. The second
    // names id 4, which no mover has, and ends after that id.
    Read(std::string("VERSION 5.1 MOVERS { 1  9 -1 1 -1") + kPlacement +
             "t.csa a 0 } SPEECH { 1 bank 1 0 hello ] MULTIARCS { 2  9 3 1  4 } END",
         data);
    EXPECT_TRUE(log.Has("INVALID NUMBER OF SPEECH"));
    EXPECT_STREQ(data.speechLines[0].name, "hello");
    EXPECT_EQ(data.movers[0].multiArc, 1);
    EXPECT_EQ(data.movers[0].arcCount, 3);
    EXPECT_EQ(data.movers[0].variantEnable, 1);
    EXPECT_TRUE(log.Has("no mover has id 4"));
}

TEST(CutSceneRead, ACopyTakesTheCommandsAndFreshBlocks) {
    CutSceneData data;
    Read("NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 1  0 -1.0 } END", data);
    data.blocks[0].time = 4.0f;
    data.blocks[0].loop = 1;
    CutSceneData copy;
    // Both records end up listing the same command pointer, but only the copy owns it, so the
    // command is freed once. The source must not be used for its commands after the copy is gone.
    copy.TakeFrom(data);
    EXPECT_FALSE(data.OwnsCommands());
    EXPECT_TRUE(copy.OwnsCommands());
    ASSERT_EQ(copy.commandCount, 1);
    EXPECT_EQ(copy.commands[0], data.commands[0]);
    // The clock value of 4.0 must not travel with the block, or the copy would begin partway
    // through; the loop flag is still 1.
    EXPECT_FLOAT_EQ(copy.blocks[0].time, 0.0f);
    EXPECT_EQ(copy.blocks[0].loop, 1);
    EXPECT_EQ(copy.lineFirstBlock, data.lineFirstBlock);
}

} // namespace

} // namespace cut_scene_read_test
