// The level-script reader: the polled script runner and its slots, the command table,
// the land-block records and settings the commands leave, the commands that act on
// the block being loaded, and the commands whose readers come later.

#include "LandFixture.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GlowList.h"
#include "world/KeywordTable.h"
#include "world/env/Sky.h"
#include "world/land/LandBlockExtra.h"
#include "world/managers/AnimationManager.h"

#include <cmath>

namespace level_script_test {

namespace {

// Shared by the tests of this file and not emptied between them, so a test that checks the words
// must clear the list before the run it looks at.
std::vector<std::string> g_Seen;
int32_t g_SeenContext = 0;
// Notes the word and the slot context in force at that moment, then hands the word on to
// ParseCommand and returns its result. The script therefore still has its effect, and the
// arguments are consumed by the command and never reach this function as words of their own.
int32_t RecordWords(ScriptReader& reader, const char* word) {
    g_Seen.push_back(word);
    g_SeenContext = static_cast<int32_t>(GameLoadScript::GetSlotContext());
    return GameLoadScript::ParseCommand(reader, word);
}

// Follows one script through the polled runner from the first call to the release of its archive,
// while a second slot asks in vain. The slots are then used up to their limit, and slot 2 at last
// runs a script through its own function.
TEST_F(LandFixture, RunScriptStartsParsesAndWaitsForTheReleaseAndAnotherSlotWaitsItsTurn) {
    const std::string name = WriteArchive("quiet.ls", {{"quiet.ls", "; a script of no commands\n"}});
    const std::string other = WriteArchive("other.ls", {{"other.ls", "LANDBLOCK 1 b1\n"}});
    const std::string words = WriteArchive("words.ls", {{"words.ls", "LANDBLOCK 2 b2\n"}});
    // The contexts 11, 7 and 9 differ from the slot indices 0, 1 and 2, so the check on
    // g_SeenContext below cannot pass by mistaking one for the other.
    ASSERT_EQ(GameLoadScript::AddArchiveSlot(&RecordWords, 11), 0);
    ASSERT_EQ(GameLoadScript::AddArchiveSlot(&RecordWords, 7), 1);
    ASSERT_EQ(GameLoadScript::AddArchiveSlot(&RecordWords, 9), 2);

    // Counts calls of RunScript for slot 1, starting at 1 for the call on the next line. The loop
    // adds one for each call that answers false, and the line after the loop adds the last call,
    // which answers true.
    int polls = 1;
    EXPECT_FALSE(GameLoadScript::RunScript(name.c_str(), nullptr, 1)); // starts the stream
    // Slot 2's script waits while slot 1's is pending; nothing of it is streamed.
    EXPECT_FALSE(GameLoadScript::RunScript(other.c_str(), nullptr, 2));
    EXPECT_FALSE(IsArchiveListed((other + ".arc").c_str()));
    // Lets the stream finish first, so that the polls counted below measure the runner's own steps
    // and not the loading time.
    UpdateArchivesUntilSettled(FindArchive((name + ".arc").c_str()));
    while (!GameLoadScript::RunScript(name.c_str(), nullptr, 1)) {
        ++polls;
        Frames(1);
        // Bounds the wait: a runner that never reports the end fails here instead of hanging the
        // test.
        ASSERT_LT(polls, 20);
    }
    ++polls;
    EXPECT_GE(polls, 3) << "start, parse once loaded, done once released";
    // The runner must let the archive go by itself; true is only answered once it is no longer
    // listed.
    EXPECT_FALSE(IsArchiveListed((name + ".arc").c_str()));
    // Slot 1 is free again, slot 2 still holds its function.
    EXPECT_EQ(GameLoadScript::AddArchiveSlot(&RecordWords, 5), 1);
    // Slots 0 and 2 are still held and 1 was just taken again, so the next free ones are 3 and 4,
    // and the sixth request finds none. A finished run gives its slot up, whereas slot 2 kept its
    // own because its run never began.
    EXPECT_EQ(GameLoadScript::AddArchiveSlot(&RecordWords, 5), 3);
    EXPECT_EQ(GameLoadScript::AddArchiveSlot(&RecordWords, 5), 4);
    EXPECT_EQ(GameLoadScript::AddArchiveSlot(&RecordWords, 5), -1) << "five slots in all";

    // A slot's function reads the script in front of the commands, with its context.
    g_Seen.clear();
    // Slot 2 was turned away with another script earlier; that refusal left nothing behind, so it
    // can now be given a different one. The loop ends at the first true, or after 20 polls, in
    // which case the checks below fail.
    for (int i = 0; i < 20 && !GameLoadScript::RunScript(words.c_str(), nullptr, 2); ++i) Frames(1);
    // One entry only: the 2 and the b2 were read as arguments inside ParseCommand.
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"LANDBLOCK"}));
    // The 9 given when slot 2 was added. Outside a run the context reads 0, as checked below, so a
    // function that needs it has to ask while its script is being parsed.
    EXPECT_EQ(g_SeenContext, 9);
    EXPECT_STREQ(Land::GetBlockRecord(2)->m_Name, "b2");
    EXPECT_EQ(GameLoadScript::GetSlotContext(), 0);
    EXPECT_EQ(world.commandHook, nullptr) << "the override is put back";
}

// Reset must drop the pending run, since a script waits as long as another is pending: were the
// first one kept, it would be parsed into the new level's records before the second had its turn.
TEST_F(LandFixture, AResetLetsAScriptStillStreamingGo) {
    const std::string first = WriteArchive("first.ls", {{"first.ls", "LANDBLOCK 1 first\n"}});
    const std::string second = WriteArchive("second.ls", {{"second.ls", "LANDBLOCK 2 second\n"}});
    // The index -1 runs a script without a slot. False here means that the stream has started and
    // nothing has been parsed yet.
    EXPECT_FALSE(GameLoadScript::RunScript(first.c_str(), nullptr, -1));
    GameLoadScript::Reset(); // a new level before the first script ran
    bool done = false;
    // Polls and frames alternate because the archive needs frames to stream and to be released;
    // polling alone would not move it on. The cap of 40 keeps a stuck run from hanging the test.
    for (int i = 0; i < 40 && !done; ++i) {
        done = GameLoadScript::RunScript(second.c_str(), nullptr, -1);
        Frames(1);
    }
    EXPECT_TRUE(done);
    EXPECT_STREQ(Land::GetBlockRecord(2)->m_Name, "second");
    EXPECT_STREQ(Land::GetBlockRecord(1)->m_Name, "") << "the first script was never run";
}

// A slot can be removed while its script is still streaming. The run has to go with it, or the
// runner would stay busy and later call the function of an owner that has left.
TEST_F(LandFixture, ARemovedSlotFreesItselfAndLetsItsPendingRunGo) {
    const std::string first = WriteArchive("gone.ls", {{"gone.ls", "LANDBLOCK 1 gone\n"}});
    const std::string second = WriteArchive("next.ls", {{"next.ls", "LANDBLOCK 2 next\n"}});
    const int32_t slot = GameLoadScript::AddArchiveSlot(&RecordWords, 3);
    ASSERT_EQ(slot, 0);
    EXPECT_FALSE(GameLoadScript::RunScript(first.c_str(), nullptr, slot));
    // Its owner goes before the script ran: the slot is free and another script runs.
    GameLoadScript::RemoveArchiveSlot(slot);
    // Getting index 0 again shows that the slot was freed at once, without waiting for the
    // archive. It is removed again so that the second script runs with no slot in use.
    EXPECT_EQ(GameLoadScript::AddArchiveSlot(&RecordWords, 4), 0);
    GameLoadScript::RemoveArchiveSlot(0);
    bool done = false;
    for (int i = 0; i < 40 && !done; ++i) {
        done = GameLoadScript::RunScript(second.c_str(), nullptr, -1);
        Frames(1);
    }
    EXPECT_TRUE(done);
    EXPECT_STREQ(Land::GetBlockRecord(2)->m_Name, "next");
    EXPECT_STREQ(Land::GetBlockRecord(1)->m_Name, "") << "the removed slot's script was never run";
}

// A failed load must still end in true. Callers poll until they get it, so an answer of false for
// a broken archive would leave them waiting for ever.
TEST_F(LandFixture, ADamagedScriptArchiveIsLoggedAndTheRunEnds) {
    // Two hundred bytes of 'x' under the name the runner will ask for: the file exists and can be
    // opened, but its content is no archive.
    dir.write("broken.ls.arc", std::string(200, 'x'));
    const std::string name = dir.file("broken.ls");
    LogCapture log;
    bool done = false;
    for (int i = 0; i < 40 && !done; ++i) {
        done = GameLoadScript::RunScript(name.c_str(), nullptr, -1);
        Frames(1);
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(log.contains("did not load; its script is not run")) << log.text();
}

// Runs many setting commands in one script and then reads back what each left. Because they share
// one stream of words, a command that takes one argument too many or too few upsets those after
// it.
TEST_F(LandFixture, LandBlockRecordsAndTheLevelSettings) {
    Run("LANDBLOCK 3 TILE blk03\n"
        "LANDBLOCK 4 blk04\n"
        "LANDBLOCK-PHYSICS-NAME-POSTFIX BLANK\n"
        "NOSOUNDARCHIVES\n"
        "NOSOUND-LANDBLOCK 4\n"
        "TILE 0 0 100\n"
        "PATHLINK 1 2 -3 4 5\n"
        "MAPFILE map01 thenameofthemap 1.0 10 20 30\n"
        "VEHICLE-AP-NUMBER 4 LANDBLOCK_LOADING_DELAY_SCALE 3 0.5 MAT_LUMPCOLOUR 1 2 3 4 5\n"
        "IS-PLAYER IS-NOT-PLAYER LIGHTMANAGER LANDBLOCK-SHARED-ARCHIVE shared\n"
        "RENDER-MODEL some_model\n"
        "LANDBLOCK 5 last\n");
    const LandBlock* tiled = Land::GetBlockRecord(3);
    EXPECT_STREQ(tiled->m_Name, "blk03");
    EXPECT_EQ(tiled->m_BlockNumber, 3);
    EXPECT_EQ(tiled->m_Tiled, 1);
    EXPECT_EQ(tiled->m_TileIndex, 0);
    EXPECT_EQ(Land::GetBlockRecord(4)->m_Tiled, 0);
    EXPECT_EQ(Land::GetBlockRecord(4)->m_NoSound, 1);
    EXPECT_STREQ(GameLoadScript::GetPhysicsPostfix(), "") << "BLANK is an empty postfix";
    EXPECT_EQ(GameLoadScript::g_LandBlockSoundArchives, 0);
    // TILE 0 0 100 gives the offset from one tile to the next, its third number being z; the tile
    // index starts at 0.
    EXPECT_EQ(Land::GetTileOffset().z, 100.0f);
    EXPECT_EQ(Land::GetTileIndex(), 0);
    ASSERT_EQ(GameLoadScript::GetPathLinkCount(), 1);
    const GameLoadScript::PathLink* link = GameLoadScript::GetPathLink(0);
    EXPECT_EQ(link->block, 1);
    EXPECT_EQ(link->path, 2);
    EXPECT_EQ(link->value, -3);
    EXPECT_EQ(link->d, 4);
    EXPECT_EQ(link->e, 5);
    EXPECT_STREQ(Land::GetMapArchiveName(), "map01");
    uint8_t r = 0, g = 0, b = 0;
    Land::GetMapColour(&r, &g, &b);
    // Packs the three bytes into one number, red lowest, so a single comparison covers them all:
    // 10 + 5120 + 1966080 = 1971210. No two different colours give the same sum, as each part is
    // below 256.
    EXPECT_EQ(r + g * 256 + b * 65536, 10 + 20 * 256 + 30 * 65536);
    // The ignored words took their arguments: the last command still reads.
    EXPECT_STREQ(Land::GetBlockRecord(5)->m_Name, "last");
}

// Tests each limit from both sides: a name of exactly the greatest length stays whole and a longer
// one is cut and logged. Numbers outside the records are logged and refused, and the script reads
// on.
TEST_F(LandFixture, LongNamesAreCutAndNumbersOutsideTheTablesRefused) {
    LogCapture log;
    // The 28th character is a 'c' after 27 of 'b', so the expected result shows that the end of
    // the name is dropped and its beginning kept.
    const std::string name27(27, 'a'), name28 = std::string(27, 'b') + "c";
    const std::string map31(31, 'm'), map40(40, 'n');
    Run("LANDBLOCK 0 " + name27 + "\nLANDBLOCK 1 " + name28 + "\nLANDBLOCK 57 toofar\nLANDBLOCK -1 negative\n" +
        "NOSOUND-LANDBLOCK 99\n");
    EXPECT_EQ(std::string(Land::GetBlockRecord(0)->m_Name), name27);
    EXPECT_EQ(std::string(Land::GetBlockRecord(1)->m_Name), std::string(27, 'b')) << "cut to 27 characters";
    EXPECT_TRUE(log.contains("is longer than 27 characters; it is cut"));
    EXPECT_TRUE(log.contains("LANDBLOCK 57 toofar: the level has land-block records 0 to 56; it is refused"));
    EXPECT_TRUE(log.contains("LANDBLOCK -1 negative"));
    EXPECT_TRUE(log.contains("NOSOUND-LANDBLOCK 99: there is no such land-block record"));
    Run("MAPFILE " + map31 + " m 1 0 0 0\n");
    EXPECT_EQ(std::string(Land::GetMapArchiveName()), map31);
    Run("MAPFILE " + map40 + " m 1 0 0 0\n");
    EXPECT_EQ(std::string(Land::GetMapArchiveName()), std::string(31, 'n'));
    EXPECT_TRUE(log.contains("is longer than 31 characters; it is cut"));
}

// The table holds eight links. The loop writes blocks 0 to 8, so the ninth, block 8, finds it
// full.
TEST_F(LandFixture, ANinthPathLinkIsRefused) {
    LogCapture log;
    std::string text;
    for (int i = 0; i < 9; ++i) text += "PATHLINK " + std::to_string(i) + " 1 0 0 0\n";
    Run(text);
    ASSERT_EQ(GameLoadScript::GetPathLinkCount(), 8);
    // The last entry is still block 7: the refused link did not overwrite it.
    EXPECT_EQ(GameLoadScript::GetPathLink(7)->block, 7);
    EXPECT_TRUE(log.contains("the link of block 8, path 1 is refused"));
    // A new level empties the table.
    Land::Init(57, 10);
    Land::SetupCollision(&world);
    EXPECT_EQ(GameLoadScript::GetPathLinkCount(), 0);
}

// The same commands are run twice, first with no block being loaded and then with record 6 set as
// that block. They find their target through g_LoadingLandBlock, not through an argument.
TEST_F(LandFixture, BlockCommandsActOnTheBlockBeingLoadedAndAreIgnoredWithoutOne) {
    LogCapture log;
    Run("LANDAMBIENT 1 2 3 DRAW-DIST 700 MIRROR-DRAW-DIST 40 INSTANIM lamp TRUE DEFAULT-LAND-LODS 1 2 3\n"
        "SET-SPRITE-PROPERTIES glow 1 1 2 3 4 5 6 7 8 9 10 11\n"
        "REPLAYSPLINES 2 { bus tram }\n"
        "LANDBLOCK 2 after\n");
    EXPECT_TRUE(log.contains("LANDAMBIENT acts on a land block, and none is being loaded; it is ignored"));
    EXPECT_TRUE(log.contains("DRAW-DIST acts on a land block"));
    EXPECT_TRUE(log.contains("REPLAYSPLINES acts on a land block"));
    EXPECT_TRUE(log.contains("Warning... didn't find lamp"));
    EXPECT_STREQ(Land::GetBlockRecord(2)->m_Name, "after") << "every argument was read";

    LandBlock* block = Land::GetBlockRecord(6);
    // Set by hand in place of a real load; from here on the block commands write to record 6.
    g_LoadingLandBlock = block;
    Run("LANDAMBIENT 1 2 300 DRAW-DIST 700 MIRROR-DRAW-DIST 40 REPLAYSPLINES 2 { bus tram }\n");
    EXPECT_EQ(block->m_Ambient[0], 1);
    // 300 does not fit in a byte and is not clamped to 255: the low eight bits remain, 300 - 256 =
    // 44.
    EXPECT_EQ(block->m_Ambient[2], 300 & 0xFF) << "one byte each";
    EXPECT_EQ(block->m_DrawSettings[LandBlock::DRAW_DISTANCE], 700);
    EXPECT_EQ(block->m_DrawSettings[LandBlock::DRAW_MIRROR], 40);
    EXPECT_EQ(block->m_DrawSettings[LandBlock::DRAW_SECOND], 256) << "untouched";
    // Both names get an entry although the block has neither instance. Whoever walks this list
    // must expect a null instance with length 0.
    ASSERT_EQ(block->m_ReplaySplines.size(), 2u);
    EXPECT_EQ(block->m_ReplaySplines[1].instance, nullptr) << "the block has no instance tram";
    EXPECT_EQ(block->m_ReplaySplines[1].length, 0.0f);
}

// A pair has no order: it is set as (1, 2) and found as (2, 1). The table covers indices 0 to 2,
// so 3 and -1 are refused on either side of a pair.
TEST_F(LandFixture, CullingPairsAreSetAndIndicesOutsideTheTableRefused) {
    LogCapture log;
    Run("MCDCULL 1 2\nMCDCULL 3 0\nMCDCULL 0 -1\n");
    EXPECT_TRUE(World::IsCullPair(world.GetCullTable(), 2, 1));
    EXPECT_TRUE(World::IsCullPair(world.GetCullTable(), 1, 0)) << "the world's own pair";
    // Neither the accepted pair nor the two refused ones may have marked this one.
    EXPECT_FALSE(World::IsCullPair(world.GetCullTable(), 2, 0));
    EXPECT_TRUE(log.contains("the pair (3, 0) is outside the culling indices 0..2"));
    EXPECT_TRUE(log.contains("the pair (0, -1) is outside"));
}

// The script strings together commands with nested scopes and varying argument counts. LANDBLOCK 9
// at its end is only reached if each one consumed exactly its own words, closing braces included;
// a brace left over would be logged as an unknown command.
TEST_F(LandFixture, CommandsOfLaterReadersSkipTheirArgumentsAndScopes) {
    LogCapture log;
    Run("SKY sunny { MODEL0 x FOG0 1 2 3 4 }\n"
        "POINTSOUND 500 1 { SOUNDS 1 bird LOOPING }\n"
        "GROUP-DATA traffic { GROUP { NAME g } }\n"
        "ANIMATION { WAIT MAXARCS 2 ARC a }\n"
        "NOANIMATION\n"
        "VEHICLE { VEHICLE-MOVER-TYPE TRUCK { } }\n"
        "TRAFFIC-COLOURS { TRAFFIC-COLOUR 1 2 3 4 5 }\n"
        "VOBJECT tree SOUNDINST fountain splash VEL-DEP NUM_ALT_LISTS 2\n"
        "INST_ALT alts 3 a b c END\n"
        "PARANIM 1 0 10 wheel 2 MORPHANIM 1 0 10 face 2\n"
        "WATERPATCHES { NUMPATCHES 1 WATERPATCH { POS 0 0 0 } }\n"
        "BLOCKANIM-OBJ { LOOPING INSTANCE-NAME n LOOP-END-FRAME 3 }\n"
        "LANDBLOCKEXTRA 1 2 { LANDBLOCKEXTRA { ANIMATOR x } }\n"
        "SUPERANIMATOR { a b }\n"
        "LANDBLOCK 9 reached\n");
    EXPECT_STREQ(Land::GetBlockRecord(9)->m_Name, "reached");
    EXPECT_FALSE(log.contains("unknown command")) << log.text();
    // A point sound with no block being loaded, and group data for a manager nobody made,
    // are read and thrown away.
    EXPECT_TRUE(log.contains("WARNING no pointsound numbered 1"));
    EXPECT_TRUE(log.contains("WARNING traffic not found skipping over script"));
    // The sky is read into set 0; the animation scope waited (WAIT) and NOANIMATION let
    // its archive go.
    EXPECT_STREQ(Sky::GetSet(0).archiveName, "sunny.arc");
    // The sky's model was given as plain x; the reader puts "e_" in front of it to form the
    // instance name.
    EXPECT_STREQ(Sky::GetSet(0).instanceName, "e_x");
    EXPECT_EQ(Sky::GetSet(0).fog[3], 4);
    EXPECT_EQ(AnimationManager::GetArchiveCount(), 0);
    EXPECT_FALSE(AnimationManager::IsInitialised());
    // These two have no reader, so their scopes are skipped and a message names the command.
    for (const char* word : {"VEHICLE", "TRAFFIC-COLOURS"}) {
        EXPECT_TRUE(log.contains(std::string("GameLoadScript::ParseCommand: ") + word +
                                 " is not read yet; its arguments are skipped"))
            << word;
    }
    // The commands that fill a land block read their words and scopes and, with no block
    // being loaded, do nothing.
    for (const char* word : {"VOBJECT", "SOUNDINST", "NUM_ALT_LISTS", "INST_ALT", "PARANIM", "MORPHANIM",
                             "WATERPATCHES", "BLOCKANIM-OBJ", "SUPERANIMATOR"}) {
        EXPECT_TRUE(log.contains(std::string("GameLoadScript::ParseCommand: ") + word +
                                 " acts on a land block, and none is being loaded; it is ignored"))
            << word;
    }
    ASSERT_NE(Land::GetBlockRecord(2), nullptr);
    // Asserted, not just expected, because the next line reads through the pointer. LANDBLOCKEXTRA
    // works without a block being loaded, since it names its record itself, and the extra points
    // back to that record as its owner.
    ASSERT_NE(Land::GetBlockRecord(2)->m_Extra, nullptr) << "LANDBLOCKEXTRA gives record 2 its extra";
    EXPECT_EQ(Land::GetBlockRecord(2)->m_Extra->m_Owner, Land::GetBlockRecord(2));
}

// An unknown word costs only itself: after WIBBLE the very next word is tried as a command, so
// LANDBLOCK still runs. A closing brace outside a scope is reported in the same way.
TEST_F(LandFixture, AWordThatIsNoCommandIsReportedAndReadingGoesOn) {
    LogCapture log;
    Run("WIBBLE LANDBLOCK 1 next } RENDER-MODEL m\n");
    EXPECT_TRUE(log.contains("LoadScript::ParseCommand, unknown command 'WIBBLE'"));
    EXPECT_TRUE(log.contains("LoadScript::ParseCommand, unknown command '}'"));
    EXPECT_FALSE(log.contains("unknown command 'RENDER-MODEL'"));
    // The m is the argument of RENDER-MODEL; it would show up here as an unknown command if that
    // command did not read it.
    EXPECT_FALSE(log.contains("unknown command 'm'"));
    EXPECT_STREQ(Land::GetBlockRecord(1)->m_Name, "next");
}

// Find answers the entry's index, 0 to 53, or the count, 54, when there is no such word. Callers
// must compare with the count and not with 0, which is the valid index of "}". The positions are
// checked because a word inserted in the middle would shift those after it.
TEST(LevelScriptTable, HoldsTheFiftyFourCommandsAndFindsNoOther) {
    const KeywordTable& table = GameLoadScript::GetTable();
    EXPECT_EQ(table.GetCount(), 54);
    EXPECT_STREQ(table.GetOwner(), "GameLoadScript::ParseCommand");
    EXPECT_EQ(table.Find("LANDBLOCK"), 20u);
    EXPECT_EQ(table.Find("LANDBLOCK-PHYSICS-NAME-POSTFIX"), 23u);
    EXPECT_EQ(table.Find("LANDBLOCK_SMASHABLE_DATA"), 53u);
    EXPECT_EQ(table.Find("}"), 0u);
    // The search heeds case, so the lower-case word is a miss.
    EXPECT_EQ(table.Find("landblock"), 54u);
    EXPECT_EQ(&table, &GameLoadScript::GetTable()) << "built once";
}

// The eleven numbers are, from p[0]: the facing intensity, width, height and angle, then the
// spread angle, the side intensity, width, height and angle, and last the greatest distance and
// the distance scale. Angles are given in degrees and come out in radians.
TEST(LevelScriptSprites, PropertiesFollowTheAnglesGiven) {
    struct Case {
        float p[11];
        float q1, q2, q3, q4; // side intensity, width, height, angle (radians)
    };
    const float d = 0.0174533f;
    // In the thirty-degree case the side values are carried past the given ones, starting from the
    // facing ones: intensity 1 + 2 * (2 - 1) = 3, width 2 + 2 * (4 - 2) = 6, height 3 + 2 * (5 -
    // 3) = 7, angle 10 + 3 * (20 - 10) = 40 degrees. Two is 1 / sin 30 and three is 90 / 30; at
    // ninety degrees both are 1, which gives the second case.
    const Case cases[] = {
        // No spread angle: the side values are the facing ones.
        {{1, 2, 3, 10, 0, 6, 7, 8, 20, 100, 0.5f}, 1, 2, 3, 10 * d},
        // A right angle: the side values are p6 to p8 and p9.
        {{1, 2, 3, 10, 90, 6, 7, 8, 20, 100, 0.5f}, 6, 7, 8, 20 * d},
        // Thirty degrees: twice the difference; three times the angle's.
        {{1, 2, 3, 10, 30, 2, 4, 5, 20, 100, 0.5f}, 3, 6, 7, 40 * d},
    };
    for (const Case& c : cases) {
        const GlowParams r = GameLoadScript::MakeSpriteProperties(true, c.p);
        EXPECT_FLOAT_EQ(r.facingIntensity, c.p[0]);
        EXPECT_NEAR(r.sideIntensity, c.q1, 1e-4f);
        EXPECT_FLOAT_EQ(r.facingWidth, c.p[1]);
        EXPECT_FLOAT_EQ(r.facingHeight, c.p[2]);
        EXPECT_NEAR(r.sideWidth, c.q2, 1e-4f);
        EXPECT_NEAR(r.sideHeight, c.q3, 1e-4f);
        EXPECT_NEAR(r.facingAngle, c.p[3] * d, 1e-6f);
        EXPECT_NEAR(r.sideAngle, c.q4, 1e-4f);
        EXPECT_FLOAT_EQ(r.maximumDistance, 100.0f);
        EXPECT_FLOAT_EQ(r.distanceScale, 0.5f);
        EXPECT_EQ(r.doubleSided, 1);
    }
    // Only the first argument decides this field; the same numbers gave 1 with true above.
    EXPECT_EQ(GameLoadScript::MakeSpriteProperties(false, cases[0].p).doubleSided, 0);
}

} // namespace

} // namespace level_script_test
