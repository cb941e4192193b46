// Keyword tables: the sorted index, exact look-ups, prefixes and the answer for words
// that are not in the table.

#include "world/KeywordTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace keyword_table_test {

namespace {

const KeywordPair kLights[] = {
    {0, "}"},   {1, "{"},         {2, "COLOUR"}, {3, "POS"}, {4, "POS-HIBEAM"}, {5, "TILT"},
    {6, "FOV"}, {7, "FOV-HIBEAM"}, {8, "ASPECT"}, {9, "IMAGES"},
};

TEST(KeywordTable, FindsEveryWordExactlyAndAnswersTheCountForAnyOther) {
    const KeywordPair* index[10];
    const KeywordTable table(kLights, 10, index, "VehicleMover::CommandHeadlights");
    for (const KeywordPair& pair : kLights) EXPECT_EQ(table.Find(pair.word), pair.id) << pair.word;
    EXPECT_EQ(table.Find("pos"), 10u) << "case counts";
    EXPECT_EQ(table.Find("POS-HIBEA"), 10u);
    EXPECT_EQ(table.Find("POS-HIBEAMS"), 10u);
    EXPECT_EQ(table.Find(""), 10u);
    EXPECT_EQ(table.Find(nullptr), 10u);
    // The index is sorted by word; a prefix sorts before the longer word.
    for (int32_t i = 1; i < table.GetCount(); ++i) {
        EXPECT_LT(KeywordTable::Compare(table.GetSorted(i - 1)->word, table.GetSorted(i)->word), 0);
    }
    int pos = -1, hibeam = -1;
    for (int32_t i = 0; i < table.GetCount(); ++i) {
        if (strcmp(table.GetSorted(i)->word, "POS") == 0) pos = i;
        if (strcmp(table.GetSorted(i)->word, "POS-HIBEAM") == 0) hibeam = i;
    }
    EXPECT_LT(pos, hibeam);
}

TEST(KeywordTable, BytesCompareAsSignedCharactersAndIdsAnswerTheirLow16Bits) {
    // 0xE9 is negative as a signed character, so it sorts before every plain letter.
    const KeywordPair pairs[] = {{0x10002, "ZED"}, {1, "\xE9t\xE9"}, {0, "ALPHA"}};
    const KeywordPair* index[3];
    const KeywordTable table(pairs, 3, index, "test");
    EXPECT_STREQ(table.GetSorted(0)->word, "\xE9t\xE9");
    EXPECT_EQ(table.Find("ZED"), 2u);
    EXPECT_EQ(table.Find("\xE9t\xE9"), 1u);
    const KeywordTable empty(pairs, 0, index, "none");
    EXPECT_EQ(empty.Find("ZED"), 0u);
}

} // namespace

} // namespace keyword_table_test
