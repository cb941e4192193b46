// The reflected-record layer on small records of its own: the grammar, each member
// kind, the reports of damaged texts, and the written form.
#include "RecordTestSupport.h"

#include "Headless.h"
#include "core/ScriptReader.h"
#include "trading/world/MemberDesc.h"
#include "trading/world/ObjRefTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace reflected_record_test {

namespace {

// Target of Holder's "static" member. It lies outside any record, so a value read in one test
// would still be there in the next if SetUp did not clear it.
int32_t g_StaticValue = 0;
int g_CustomCalls = 0;

// value and ratio start non-zero, so a member the text never gave can be told from one that was
// read as 0. reads counts the closings of the record.
struct Leaf : ReflectedRecord {
    const TypeDesc& GetTypeDesc() const override;
    void OnRead() override { ++reads; }

    int32_t value = 7;
    float ratio = 0.5f;
    uint8_t flag = 0;
    char word[16] = {};
    // Room for three characters and the terminating zero; it needs a CharArray type of its own
    // size, since g_CharArray serves the 16-byte word.
    char narrow[4] = {};
    int reads = 0;
};

// Has a "value" like Leaf's but a descriptor of its own, so a reference meant for a Leaf can be
// offered a record of the wrong type.
struct Other : ReflectedRecord {
    const TypeDesc& GetTypeDesc() const override;
    int32_t value = 0;
};

// Carries one field for each member kind under test. block points at this object's own blockStore
// until a test sets it to null, and heap belongs to the record, which frees it with delete[].
struct Holder : ReflectedRecord {
    Holder() { block = blockStore; }
    ~Holder() override { delete[] heap; }
    const TypeDesc& GetTypeDesc() const override;
    void OnRead() override { ++reads; }

    Leaf leaf;
    Leaf leaves[3];
    int32_t numbers[4] = {};
    Leaf* ref = nullptr;
    Leaf* second = nullptr;
    int32_t* block = nullptr;
    int32_t blockStore[2] = {};
    char inPlace[8] = {};
    char* heap = nullptr;
    // Two separate bytes that the descriptor treats as one two-byte number, low byte first.
    uint8_t status[2] = {};
    int reads = 0;
};

// Builds the three descriptors by hand. leaf is declared before holder because holder's members
// refer to it. The order of the AddMember calls matters: writing starts from the member added
// last, and the expected texts below depend on that.
struct Types {
    TypeDesc leaf{"Leaf", sizeof(Leaf)};
    TypeDesc other{"Other", sizeof(Other)};
    TypeDesc holder{"Holder", sizeof(Holder)};
    Types() {
        leaf.AddMember(new ObjectMember("value", g_IntType, &Leaf::value));
        leaf.AddMember(new ObjectMember("ratio", g_FloatType, &Leaf::ratio));
        leaf.AddMember(new ObjectMember("flag", g_FlagType, &Leaf::flag));
        // Static, so the type is still there after this constructor has returned.
        static const CharArray narrowType(4);
        leaf.AddMember(new ObjectMember("word", g_CharArray, &Leaf::word));
        leaf.AddMember(new ObjectMember("narrow", narrowType, &Leaf::narrow));
        other.AddMember(new ObjectMember("value", g_IntType, &Other::value));
        holder.AddMember(new ObjectMember("leaf", leaf, &Holder::leaf));
        holder.AddMember(new ArrayMember("leaves", leaf, &Holder::leaves));
        holder.AddMember(new ArrayMember("numbers", g_IntType, &Holder::numbers));
        holder.AddMember(new RefMember("ref", &Holder::ref, leaf));
        holder.AddMember(new RefMember("second", &Holder::second, leaf));
        holder.AddMember(new ClampedArrayMember("block", g_IntType, 2, &Holder::block));
        holder.AddMember(new CharArrayMember("inPlace", &Holder::inPlace));
        holder.AddMember(new AllocString("heap", &Holder::heap));
        holder.AddMember(new StaticObjectMember("static", g_IntType, &g_StaticValue));
        // The callback has to take the member's value itself. If it left the "x" of "custom x"
        // unread, the holder would meet it as an unknown word.
        holder.AddMember(new ReaderMember("custom", [](ScriptReader& reader, ReflectedRecord*) {
            ++g_CustomCalls;
            reader.NextToken();
        }));
        holder.AddMember(new ObjectMember("status", g_ShortIntType, &Holder::status));
    }
};

// Built on first use and then shared by every test, so whatever the descriptors remember, such as
// the last array index, outlives the records read through them.
Types& T() {
    static Types types;
    return types;
}

// The GetTypeDesc bodies stand below T() because Types takes the size and member addresses of the
// records, which must be complete by then.
const TypeDesc& Leaf::GetTypeDesc() const {
    return T().leaf;
}
const TypeDesc& Other::GetTypeDesc() const {
    return T().other;
}
const TypeDesc& Holder::GetTypeDesc() const {
    return T().holder;
}

// The search resumes one character after each match, so overlapping matches would count
// separately.
int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

class Records : public ::testing::Test {
protected:
    // Clears what outlives a Holder: the last array index kept by the shared descriptor and the
    // two globals. Without it a test using index -1 would depend on the tests run before it.
    void SetUp() override {
        T().holder.ResetArrayIndices();
        g_StaticValue = 0;
        g_CustomCalls = 0;
    }
};

} // namespace

TEST_F(Records, MembersInAnyOrderTheLastValueWinsAndOthersKeepTheirDefaults) {
    Holder h;
    // The second leaf block gives value alone, so the flag and word from the first block must
    // survive it. numbers[1] is given as 5 and then 6.
    const ReadResult r = ReadRecords("Holder { numbers [ 1 ] 5 leaf { flag word \"two words\" value 3 } "
                                     "leaf { value 4 } numbers [ 1 ] 6 static 9 custom x status 258 }",
                                     "Holder", &h);
    EXPECT_EQ(r.reports, 0) << r.log;
    EXPECT_EQ(h.leaf.value, 4);
    EXPECT_EQ(h.leaf.flag, 1) << "a flag is set by its name alone and no text clears it";
    EXPECT_STREQ(h.leaf.word, "two words");
    EXPECT_FLOAT_EQ(h.leaf.ratio, 0.5f) << "never given: the constructor's value";
    EXPECT_EQ(h.leaf.reads, 2) << "OnRead after each closing brace";
    EXPECT_EQ(h.numbers[1], 6);
    EXPECT_EQ(g_StaticValue, 9);
    EXPECT_EQ(g_CustomCalls, 1);
    // 258 is 1 * 256 + 2, so the low byte 2 comes first and the 1 second.
    EXPECT_EQ(h.status[0], 2) << "a two-byte field takes the low two bytes, least significant first";
    EXPECT_EQ(h.status[1], 1);
    EXPECT_EQ(h.reads, 1);
}

// After a reset the remembered index is 0, so a first -1 means 0 + 1 = 1. An explicit index is
// remembered too: after [ 2 ], -1 means 3. Any negative number acts alike, so [ 0 ], [ -7 ], [ -1
// ] fill elements 0, 1 and 2.
TEST_F(Records, NegativeIndexTakesTheSharedLastIndexPlusOne) {
    struct Case {
        const char* text;
        int32_t expected[4];
        int32_t last;
    };
    const Case cases[] = {
        // The first -1 since the descriptor was built fills element 1, not 0.
        {"Holder { numbers [ -1 ] 1 }", {0, 1, 0, 0}, 1},
        {"Holder { numbers [ 2 ] 2 numbers [ -1 ] 3 }", {0, 0, 2, 3}, 3},
        {"Holder { numbers [ 0 ] 4 numbers [ -7 ] 5 numbers [ -1 ] 6 }", {4, 5, 6, 0}, 2},
    };
    for (const Case& c : cases) {
        // Each case counts from a fresh start; otherwise the first case's index 1 would shift the
        // ones after it.
        T().holder.ResetArrayIndices();
        Holder h;
        const ReadResult r = ReadRecords(c.text, "Holder", &h);
        EXPECT_EQ(r.reports, 0) << c.text << r.log;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(h.numbers[i], c.expected[i]) << c.text << " element " << i;
        }
    }
    // The last index belongs to the descriptor: it carries over to the next record.
    T().holder.ResetArrayIndices();
    Holder first, second;
    // Leaves 1 as the remembered index, so the -1 read into the other holder lands on element 2.
    ReadRecords("Holder { numbers [ 1 ] 1 }", "Holder", &first);
    ReadRecords("Holder { numbers [ -1 ] 2 }", "Holder", &second);
    EXPECT_EQ(second.numbers[2], 2);
}

// An index out of range is still remembered. The -1 after 2147483647 therefore means 2147483648,
// which no longer fits in 32 signed bits and has to be worked out and printed in a wider type.
TEST_F(Records, TheLargestIndexThenMinusOneIsReportedWithoutOverflow) {
    Holder h;
    const ReadResult r =
        ReadRecords("Holder { numbers [ 2147483647 ] 1 numbers [ -1 ] 2 numbers [ 0 ] 3 }", "Holder", &h);
    // Range reports are counted by their text because the total is higher: the values 1 and 2 of
    // the refused items are left behind and reported as unknown words.
    EXPECT_EQ(Count(r.log, "outside range [0,3]"), 2) << r.log;
    EXPECT_NE(r.log.find("index 2147483647 outside range"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("index 2147483648 outside range"), std::string::npos) << r.log;
    EXPECT_EQ(h.numbers[0], 3);
}

TEST_F(Records, DamagedTextsAreReportedAndReadingGoesOn) {
    struct Case {
        const char* name;
        const char* text;
        const char* report; // a report the text must give
        int reports;        // how many reports in all
    };
    // The counts follow from which tokens are left over. For the wrong root, each of the eight
    // tokens World, {, numbers, [, 0, ], 1 and } is reported at root level. With [ missing, the
    // report uses up the 0, then ] and 1 are unknown items, making 3. With ] missing, the 1 is
    // used up by the report and reading resumes cleanly at the next numbers. The text that ends
    // early leaves both leaf and Holder open, hence 2.
    const Case cases[] = {
        {"unknown member", "Holder { bogus numbers [ 0 ] 1 }", "word not recognised", 1},
        {"record without {", "Holder ( numbers [ 0 ] 1 }", "ERROR expecting {, assuming { and continuing", 1},
        {"missing [", "Holder { numbers 0 ] 1 numbers [ 0 ] 1 }", "ERROR: Expected [, found 0", 3},
        {"missing ]", "Holder { numbers [ 0 1 numbers [ 0 ] 1 }", "ERROR: Expected ], found 1", 1},
        {"reference before its name", "Holder { ref L1 leaf { #REF L1 } }", "#REF not found", 1},
        {"wrong root", "World { numbers [ 0 ] 1 }", "Object not recognised", 8},
        {"end of the text inside a record", "Holder { numbers [ 0 ] 1 leaf { value 2",
         "end of text inside a record", 2},
        {"open quote", "Holder { leaf { word \"open\n value 5 } }", "newline encountered in string", 4},
        {"empty text", "", "", 0},
        {"a name given twice", "Holder { leaves [ 0 ] { #REF N } leaves [ 1 ] { #REF N value 2 } ref N }", "",
         0},
    };
    for (const Case& c : cases) {
        T().holder.ResetArrayIndices();
        Holder h;
        const ReadResult r = ReadRecords(c.text, "Holder", &h);
        // An empty report string means that the number of reports alone is checked.
        if (c.report[0]) {
            EXPECT_NE(r.log.find(c.report), std::string::npos) << c.name << "\n" << r.log;
        }
        EXPECT_EQ(r.reports, c.reports) << c.name << "\n" << r.log;
    }
}

TEST_F(Records, ReferencesResolveToTheNewestNameOfTheRightType) {
    T().holder.ResetArrayIndices();
    Holder h;
    // Both references follow the names they use, since a name has to be read before a reference
    // can find it.
    ReadResult r = ReadRecords(
        "Holder { leaves [ 0 ] { #REF N } leaves [ 1 ] { #REF N value 2 } ref N second N }", "Holder", &h);
    EXPECT_EQ(r.reports, 0) << r.log;
    EXPECT_EQ(h.ref, &h.leaves[1]) << "a later #REF with the same name wins";
    EXPECT_EQ(h.second, &h.leaves[1]);

    // A name that belongs to a record of another type leaves the field as it was.
    Holder wrong;
    // ReadRecords offers a root entry alone, so the table is built here by hand to hold a second,
    // named record of another type.
    ObjRefTable table;
    Other other;
    table.AddRoot("Holder", RecordValueAddress(&wrong), wrong.GetTypeDesc());
    table.AddName("O", &other, &other.GetTypeDesc());
    const std::string text = "Holder { ref O }";
    ScriptReader reader;
    LogCapture log;
    reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "test.txt");
    reader.SetParseHandler(&table);
    reader.Parse();
    reader.CloseAll();
    EXPECT_EQ(wrong.ref, nullptr);
    EXPECT_TRUE(log.contains("#REF names a record of another type")) << log.text();
}

TEST_F(Records, OutOfRangeArrayItemsLeaveTheirTokensToTheEnclosingRecord) {
    Holder h;
    // leaves has three elements, so index 3 is one past the end. value belongs to Leaf and not to
    // Holder, which makes it an unknown word once the element has been refused.
    const ReadResult r = ReadRecords("Holder { leaves [ 3 ] { value 9 } numbers [ 0 ] 1 }", "Holder", &h);
    EXPECT_NE(r.log.find("ERROR: index 3 outside range [0,2]"), std::string::npos) << r.log;
    // "{", "value" and "9" are taken as items of the holder; "}" closes it.
    EXPECT_EQ(Count(r.log, "word not recognised"), 3) << r.log;
    EXPECT_EQ(h.numbers[0], 0) << "the holder ended at the element's closing brace";
    // The index, three words, and six root-level tokens left after the holder ended.
    EXPECT_EQ(r.reports, 10) << r.log;
}

// Index 5 is limited to 1, so 42 goes to blockStore[1]. Unlike a refused index, a limited one
// still takes its value, which keeps the count at one report.
TEST_F(Records, ClampedArraysLimitTheIndexWithAReport) {
    Holder h;
    ReadResult r = ReadRecords("Holder { block [ 5 ] 42 block [ 0 ] 1 }", "Holder", &h);
    EXPECT_EQ(h.blockStore[1], 42);
    EXPECT_EQ(h.blockStore[0], 1);
    EXPECT_NE(r.log.find("index 5 outside range [0,1]\nit has been limited to the range"), std::string::npos)
        << r.log;
    EXPECT_EQ(r.reports, 1);

    Holder none;
    none.block = nullptr;
    // The brackets are still consumed here. Were they left over, each would be one more unknown
    // item and the count would exceed 2.
    r = ReadRecords("Holder { block [ 0 ] 1 numbers [ 0 ] 2 }", "Holder", &none);
    EXPECT_EQ(r.reports, 2) << "no array to read into: reported, its value then read as an item";
    EXPECT_EQ(none.numbers[0], 2);
}

// The room includes the terminating zero: word keeps 15 of its 16 characters, narrow 3 of 4 and
// inPlace 7 of 8. A word that exactly fills the array is therefore already too long by one.
TEST_F(Records, WordsAreCutToTheirRoomAndReportedWhenLong) {
    struct Case {
        std::string word;
        const char* member;
        std::string stored;
        int reports;
    };
    const std::string w15(15, 'a'), w16(16, 'b'), w40(40, 'c');
    const Case cases[] = {
        {w15, "word", w15, 0},
        {w16, "word", w16.substr(0, 15), 1},
        {w40, "word", w40.substr(0, 15), 1},
        {"abc", "narrow", "abc", 0},
        {"abcd", "narrow", "abc", 1},
        {w15, "inPlace", w15.substr(0, 7), 1},
    };
    for (const Case& c : cases) {
        Holder h;
        const std::string member = c.member;
        // inPlace is a member of the holder itself, while word and narrow sit in its leaf and need
        // the inner braces.
        const std::string text = member == "inPlace" ? "Holder { inPlace " + c.word + " }"
                                                     : "Holder { leaf { " + member + " " + c.word + " } }";
        const ReadResult r = ReadRecords(text, "Holder", &h);
        const char* stored = member == "word" ? h.leaf.word : member == "narrow" ? h.leaf.narrow : h.inPlace;
        EXPECT_EQ(std::string(stored), c.stored) << text;
        EXPECT_EQ(r.reports, c.reports) << text << r.log;
        if (c.reports) {
            EXPECT_NE(r.log.find("word too long for CharArray"), std::string::npos);
        }
    }
}

TEST_F(Records, AllocStringReplacesItsBlockWithAReport) {
    Holder h;
    // The second heap item finds the pointer already set. That is reported, yet the new text is
    // still stored.
    const ReadResult r = ReadRecords("Holder { heap first heap \"second one\" }", "Holder", &h);
    ASSERT_NE(h.heap, nullptr);
    EXPECT_STREQ(h.heap, "second one");
    EXPECT_NE(r.log.find("AllocString already allocated (or non zero)"), std::string::npos) << r.log;
    EXPECT_EQ(r.reports, 1);
}

// The number is padded to three digits, so 7 gives OBJ007. For b the search also begins at 7,
// passes OBJ007 and OBJ008 and settles on 9, which is returned.
TEST_F(Records, FreeNamesCountUpPastTakenOnes) {
    ObjRefTable table;
    Leaf a, b, c;
    EXPECT_EQ(table.MakeFreeName(&a, 7), 7);
    EXPECT_STREQ(table.FindEntry(nullptr, &a)->name, "OBJ007");
    table.AddName("OBJ008", &c, &c.GetTypeDesc());
    EXPECT_EQ(table.MakeFreeName(&b, 7), 9) << "OBJ007 and OBJ008 are taken";
    EXPECT_STREQ(table.FindEntry(nullptr, &b)->name, "OBJ009");
    // A null key is left out of the match, so the name alone finds b here; with &a given, name and
    // record would have to belong to the same entry.
    EXPECT_EQ(table.Find("OBJ009", nullptr), &b);
    EXPECT_EQ(table.Find("OBJ009", &a), nullptr) << "both keys must match";
    EXPECT_EQ(table.MakeFreeName(&c, 123), 123);
    // c was already entered as OBJ008, but a lookup by record now gives its newer name.
    EXPECT_STREQ(table.FindEntry(nullptr, &c)->name, "OBJ123");
}

// narrow was added last and so comes first. Words that are empty or contain a space are quoted,
// and floats get six decimals.
TEST_F(Records, SmallRecordsAreWrittenInTheTextForm) {
    Leaf leaf;
    leaf.value = -12;
    leaf.ratio = 1.25f;
    leaf.flag = 1;
    std::strcpy(leaf.word, "two words");
    // Members are written from the front of the list (the reverse of adding); the
    // record is named by the table, an empty in-place word is left out.
    EXPECT_EQ(WriteRecords("Leaf", &leaf, {{"L1", &leaf}}),
              "\nLeaf\n{\n\t#REF L1\n\tnarrow \"\"\n\tword \"two words\"\n\tflag\n\tratio 1.250000\n\tvalue "
              "-12\n}\n");

    // An unnamed record gets the next free name; an unset flag is left out.
    Leaf plain;
    // Numbering of free names starts at 1. The unset flag prints no name but still leaves its
    // line, a lone tab between word and ratio.
    EXPECT_EQ(WriteRecords("Leaf", &plain),
              "\nLeaf\n{\n\t#REF OBJ001\n\tnarrow \"\"\n\tword \"\"\n\t\n\tratio 0.500000\n\tvalue 7\n}\n");
}

TEST_F(Records, ReferencesWriteTheTargetsNameOrTheRefNotFoundMark) {
    Holder h;
    h.ref = &h.leaves[0];
    // second is written before leaves, because members go out last added first, and leaves[1] has
    // no name at that point. The reader's comment character ; then begins the mark.
    h.second = &h.leaves[1]; // never named
    h.numbers[2] = 5;
    std::strcpy(h.inPlace, "here");
    LogCapture log;
    const std::string text = WriteRecords("Holder", &h, {{"H", &h}, {"FIRST", &h.leaves[0]}});
    EXPECT_NE(text.find("\n\tref FIRST\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\tsecond ;ERROR,refnotfound\n"), std::string::npos) << text;
    EXPECT_TRUE(log.contains("#REF not found"));
    // Every element is written with its index, zeros included, so reading back does not rely on
    // the remembered index.
    EXPECT_NE(text.find("\n\tnumbers[0] 0\n\tnumbers[1] 0\n\tnumbers[2] 5\n\tnumbers[3] 0"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n\tinPlace here\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\tstatus 0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("heap"), std::string::npos) << "a null AllocString is left out";
}

// The two references stay null and heap is never set, and the written text must still read back
// without a report.
TEST_F(Records, WrittenTextReadsBackToTheSameValues) {
    Holder h;
    h.leaf.value = 31;
    h.leaf.ratio = -2.5f;
    h.leaves[2].flag = 1;
    std::strcpy(h.leaves[1].word, "abc");
    h.numbers[3] = -4;
    // Together the bytes are 3 * 256 + 130 = 898. Taken as signed, the low byte would give 768 -
    // 126 = 642 and turn the high byte into 2.
    h.status[0] = 0x82;
    h.status[1] = 3;
    h.blockStore[1] = 77;
    const std::string text = WriteRecords("Holder", &h, {{"H", &h}});

    T().holder.ResetArrayIndices();
    // A fresh record, so any value that differs from the defaults can only have come from the
    // text.
    Holder back;
    const ReadResult r = ReadRecords(text, "Holder", &back);
    EXPECT_EQ(r.reports, 0) << text << r.log;
    EXPECT_EQ(back.leaf.value, 31);
    EXPECT_FLOAT_EQ(back.leaf.ratio, -2.5f);
    EXPECT_EQ(back.leaves[2].flag, 1);
    // Nothing in the text can clear a flag, so this one is 0 because the writer left its name out.
    EXPECT_EQ(back.leaves[0].flag, 0);
    EXPECT_STREQ(back.leaves[1].word, "abc");
    EXPECT_EQ(back.numbers[3], -4);
    EXPECT_EQ(back.status[0], 0x82);
    EXPECT_EQ(back.status[1], 3);
    EXPECT_EQ(back.blockStore[1], 77);
}

} // namespace reflected_record_test
