// The cut-scene state machine with stub commands and no cast: loading to
// "CUTSCENEREADY", the block clock, the end of the opening block, looping blocks, line
// changes and their replies, "ADVANCELINE" and "GETNUM_SUBLINES", skipping, the speech
// hold, the bar ramp, and the mover override names.

#include "CutSceneFixture.h"
#include "core/DebugPrint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace cut_scene_state_test {

using States::BaseState;
using States::GSMessage;

namespace {

using namespace cutscenetest;

std::vector<std::string> g_Journal;

// Records its calls as "<name> <call> <clock>".
class StubCommand : public CutSceneCommand {
public:
    explicit StubCommand(const char* label) : name(label) {}
    void Init(CutSceneContext&) override { g_Journal.push_back(name + " Init"); }
    void PreStart(CutSceneContext&) override { g_Journal.push_back(name + " PreStart"); }
    void Start(CutSceneContext& scene) override {
        CutSceneCommand::Start(scene);
        g_Journal.push_back(name + " Start");
    }
    void Run(CutSceneContext&) override { state = RUNNING; }
    void Finish(CutSceneContext& scene) override {
        CutSceneCommand::Finish(scene);
        g_Journal.push_back(name + " Finish");
    }
    std::string name;
};

class CutSceneStates : public CutSceneFixture {
protected:
    void SetUp() override {
        g_Journal.clear();
        CutSceneFixture::SetUp();
    }
    int Count(const std::string& entry) const {
        int n = 0;
        for (const std::string& e : g_Journal) n += e == entry;
        return n;
    }
};

const char* kTwoLines = "NUMTIMELINES 3 2 SUBTIMELINES 0 EVENTS { 1  0 1.0 } EVENTS { 1  0 -0.5 } "
                        "SUBTIMELINES 0 EVENTS { 1  0 0.5 } END";

TEST_F(CutSceneStates, TheOpeningBlockPlaysToItsEndAndTheCutSceneLeaves) {
    Start("NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 1  0 1.0 } END",
          {{new StubCommand("a"), {0, 0}}, {new StubCommand("b"), {0, 0}}});
    ASSERT_TRUE(TickUntil("CUTSCENEREADY:0"));
    EXPECT_EQ(Count("a Init"), 1);
    EXPECT_EQ(Count("a PreStart"), 1);
    ASSERT_TRUE(TickUntil("FINISHEDCUTSCENE:0"));
    EXPECT_EQ(Count("a Start"), 1);
    Tick();
    Tick();
    EXPECT_EQ(g_Finished, 7);
}

TEST_F(CutSceneStates, ALoopingBlockRestartsUntilALineChangeAndRepliesWhenItsBlockEnds) {
    Start(kTwoLines, {{new StubCommand("loop"), {0, 1}}, {new StubCommand("next"), {1, 0}}});
    ASSERT_TRUE(TickUntil("CUTSCENEREADY:0"));
    CutSceneReplyRecord record;
    std::strcpy(record.text, "LOOPED");
    record.value = 3;
    record.toSender = 1;
    record.pending = 1;
    record.ownerTag = 5;
    Send("CHANGELINE", 0 + 256 * 1, &record);
    EXPECT_EQ(scene->GetCurrentBlock(), 1);
    for (int i = 0; i < 12; ++i) Tick();
    // The looping end at 0.5 s restarts the block: its other command starts again.
    EXPECT_GE(Count("loop Start"), 3);
    EXPECT_TRUE(asker->Heard("LOOPED:3"));
    EXPECT_EQ(scene->GetCurrentBlock(), 1);
    // A line change leaves the loop; a later block that ends waits for the next request.
    Send("CHANGELINE", 1, nullptr);
    EXPECT_EQ(scene->GetCurrentLine(), 1);
    EXPECT_EQ(scene->GetCurrentBlock(), 2);
    EXPECT_EQ(Count("next Start"), 1);
    for (int i = 0; i < 8; ++i) Tick();
    EXPECT_FALSE(asker->Heard("FINISHEDCUTSCENE:0"));
    Send("END", 0);
    EXPECT_TRUE(TickUntil("FINISHEDCUTSCENE:0", 10));
}

TEST_F(CutSceneStates, LineMessagesWrapCountAndRefuseBadCodes) {
    Start(kTwoLines, {});
    ASSERT_TRUE(TickUntil("CUTSCENEREADY:0"));
    struct Case {
        int line, subLine, block;
    } advance[] = {{0, 1, 1}, {1, 0, 2}, {0, 0, 0}, {0, 1, 1}};
    for (const Case& c : advance) {
        Send("ADVANCELINE", 0);
        EXPECT_EQ(scene->GetCurrentLine(), c.line);
        EXPECT_EQ(scene->GetCurrentSubLine(), c.subLine);
        EXPECT_EQ(scene->GetCurrentBlock(), c.block);
    }
    CutSceneReplyRecord record;
    std::strcpy(record.text, "SUBLINES");
    record.ownerTag = 5;
    Send("GETNUM_SUBLINES", 1, &record);
    EXPECT_TRUE(asker->Heard("SUBLINES:1")); // the last line: block count 3 minus its first block 2
    Send("GETNUM_SUBLINES", 0, &record);
    EXPECT_TRUE(asker->Heard("SUBLINES:2"));
    // Without the owner tag, or for a line past the table, nothing is answered.
    CutSceneReplyRecord stranger;
    std::strcpy(stranger.text, "STRANGER");
    Send("GETNUM_SUBLINES", 0, &stranger);
    Send("GETNUM_SUBLINES", 9, &record);
    EXPECT_FALSE(asker->Heard("STRANGER:2"));
    // A code that names no block is answered at once and changes nothing.
    CutSceneReplyRecord bad;
    std::strcpy(bad.text, "NOBLOCK");
    bad.toSender = 1;
    bad.pending = 1;
    const int32_t before = scene->GetCurrentBlock();
    for (int32_t code : {5, 0 + 256 * 7}) {
        asker->heard.clear();
        bad.pending = 1;
        Send("PA-CHANGELINE", code, &bad);
        Send("CHANGELINE", code, &bad);
        EXPECT_EQ(scene->GetCurrentBlock(), before) << code;
        EXPECT_TRUE(asker->Heard("NOBLOCK:0")) << code;
        EXPECT_EQ(bad.pending, 0);
    }
}

TEST_F(CutSceneStates, SkippingEndsTheOpeningBlockButOnlyFinishesALaterOne) {
    Start(kTwoLines, {{new StubCommand("later"), {0, 1}}});
    ASSERT_TRUE(TickUntil("CUTSCENEREADY:0"));
    Send("CHANGELINE", 256, nullptr);
    CutSceneReplyRecord owner;
    owner.ownerTag = 5;
    CutSceneReplyRecord stranger;
    Send("FORCE_SKIP", 0, &stranger);
    EXPECT_EQ(Count("later Finish"), 0);
    Send("FORCE_SKIP", 0, &owner);
    EXPECT_EQ(Count("later Finish"), 1);
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_FALSE(asker->Heard("FINISHEDCUTSCENE:0"));
    Send("CHANGELINE", 0, nullptr);
    Send("FORCE_SKIP", 0, &owner);
    EXPECT_TRUE(TickUntil("FINISHEDCUTSCENE:0", 10));
}

TEST_F(CutSceneStates, SkipWhenReadyLoadsSkipsAndFinishes) {
    Start("NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 1  0 100.0 } END", {{new StubCommand("a"), {0, 0}}}, 1);
    ASSERT_TRUE(TickUntil("CUTSCENEREADY:0"));
    EXPECT_TRUE(TickUntil("FINISHEDCUTSCENE:0", 10));
    EXPECT_EQ(Count("a Finish"), 1);
}

TEST_F(CutSceneStates, ASecondSpeechLineHoldsTheClockUntilTheFirstHasFinished) {
    auto* waiting = new StubCommand("second");
    waiting->start = 2.0f;
    waiting->waitForSpeech = 1;
    Start("NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 1  0 5.0 } END", {{waiting, {0, 0}}});
    ASSERT_TRUE(TickUntil("CUTSCENEREADY:0"));
    CutSceneState::SetAwaitedSpeech(nullptr, "first");
    for (int i = 0; i < 14; ++i) Tick();
    EXPECT_TRUE(scene->IsSpeechHeld());
    EXPECT_EQ(Count("second Start"), 0);
    CutSceneState::ClearAwaitedSpeech();
    for (int i = 0; i < 2; ++i) Tick();
    EXPECT_EQ(Count("second Start"), 1);
    EXPECT_FALSE(scene->IsSpeechHeld());
}

TEST(CutSceneBars, TheLevelRampsFromZeroToSixtyAndBack) {
    CutSceneBarTimer bars;
    bars.StartRising(1.0f);
    const int32_t up[] = {0, 15, 30, 45, 60, 60};
    for (int32_t level : up) {
        bars.Step(0.25f, false);
        EXPECT_EQ(bars.level, level);
    }
    EXPECT_EQ(bars.phase, CutSceneBarTimer::FULL);
    bars.StartFalling(1.0f);
    const int32_t down[] = {60, 45, 30, 15, 0};
    for (int32_t level : down) {
        bars.Step(0.25f, false);
        EXPECT_EQ(bars.level, level);
    }
    bars.Step(0.25f, true); // a paused renderer holds the bars
    EXPECT_EQ(bars.phase, CutSceneBarTimer::OFF);
    CutSceneBarTimer at;
    at.StartRising(0.0f);
    EXPECT_EQ(at.level, 60);
}

// A looping block repeats its bars command (at its pre-start, start and finish, every
// pass): bars that are up stay up and bars that are down stay down, and a turn ramps on
// from where the bars stand instead of jumping to the other end.
TEST(CutSceneBars, RepeatedCommandsKeepTheBarsWhereTheyAreAndATurnRampsOn) {
    CutSceneBarTimer bars;
    bars.Head(true, 1.0f);
    for (int i = 0; i < 5; ++i) bars.Step(0.25f, false);
    ASSERT_EQ(bars.level, 60);
    for (int pass = 0; pass < 4; ++pass) {
        bars.Head(true, 0.5f); // the loop's next pass asks for the bars again
        for (int i = 0; i < 4; ++i) {
            bars.Step(0.25f, false);
            EXPECT_EQ(bars.level, 60) << "pass " << pass << " step " << i;
        }
    }
    CutSceneBarTimer down;
    for (int pass = 0; pass < 3; ++pass) {
        down.Head(false, 0.5f);
        for (int i = 0; i < 3; ++i) {
            down.Step(0.25f, false);
            EXPECT_EQ(down.level, 0) << "pass " << pass << " step " << i;
        }
    }
    // Half-way up (30 of 60), a fall ramps down from 30; a rise half-way down ramps up from there.
    CutSceneBarTimer turn;
    turn.Head(true, 1.0f);
    turn.Step(0.25f, false);
    turn.Step(0.25f, false);
    turn.Step(0.25f, false);
    ASSERT_EQ(turn.level, 30);
    turn.Head(false, 1.0f);
    turn.Step(0.25f, false);
    EXPECT_EQ(turn.level, 30);
    turn.Step(0.25f, false);
    EXPECT_EQ(turn.level, 15);
    turn.Head(true, 1.0f);
    turn.Step(0.25f, false);
    EXPECT_EQ(turn.level, 15);
    turn.Step(0.25f, false);
    EXPECT_EQ(turn.level, 30);
}

TEST(CutSceneOverrides, NamesAreBuiltBoundedAndShortNamesKept) {
    const std::string placement = " 0 0 0  1 0 0 0 1 0 0 0 1 ";
    CutSceneData data;
    const std::string text = "VERSION 5.1 NUMTIMELINES 3 2 MOVERS { 3  1 -1 1 -1" + placement + "truck.csa drive 0  2 -1 1 -1" +
                             placement + "ab drive 0  4 -1 1 -1" + placement + std::string(58, 'x') + ".csa run 0 } " +
                             "MULTIARCS { 3  1 2 1  2 0 0  4 1 0 } SUBTIMELINES 0 EVENTS { 1 0 1 } EVENTS { 1 0 1 } "
                             "SUBTIMELINES 0 EVENTS { 1 0 1 } END";
    ASSERT_EQ(CutScene::ReadText(text.data(), static_cast<int32_t>(text.size()), "o.cut", data, nullptr), 0);
    const MoverOverride list[] = {{0, 1, 0 + 256 * 1, 0, 3}, {1, 2, 1, 1, -1}, {2, 4, 1, 0, -1}, {3, 9, 0, 0, -1},
                                  {-1, 0, 0, 0, -1}};
    EXPECT_EQ(CutScene::ApplyMoverOverrides(data, list), 3);
    struct Case {
        int entry;
        const char *file, *anim, *variantFile, *variantAnim;
        uint8_t active;
    } cases[] = {
        {0, "truck-1.csa", "drive-1", "truck-S3.csa", "drive-S3", 1},
        // A name shorter than ".csa" keeps its name; arc count 0 has no variant file.
        {1, "ab-2.csa", "drive-2", "", "", 0},
    };
    for (const Case& c : cases) {
        const CutSceneMoverEntry& e = data.movers[c.entry];
        EXPECT_STREQ(e.animFile, c.file);
        EXPECT_STREQ(e.animName, c.anim);
        EXPECT_STREQ(e.variantAnimFile, c.variantFile);
        EXPECT_STREQ(e.variantAnimName, c.variantAnim);
        EXPECT_EQ(e.active, c.active);
    }
    // A long name is cut at the field's 63 characters.
    EXPECT_EQ(std::strlen(data.movers[2].animFile), 63u);
    EXPECT_STREQ(data.movers[2].variantAnimFile, (std::string(58, 'x') + ".csa").c_str());
}

} // namespace

} // namespace cut_scene_state_test
