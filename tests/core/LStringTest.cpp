// lstring: the slot pool, the '#' codes and the formatter with typed arguments.
#include "core/LString.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace l_string_test {

namespace {

// The slot pool is shared by all strings, so each test starts with 200 free slots. A test's local
// strings are destroyed before TearDown releases the pool.
class LStringTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lstring::InitSlots(200)); }
    void TearDown() override { lstring::Release(); }
};

// Collects the stored characters up to the terminator without decoding, so '#' codes appear as
// written. Each character is cut to a char, so this suits only text that fits in one byte.
std::string Text(const lstring& s) {
    std::string out;
    for (int32_t i = 0; s.GetChar(i) != 0; ++i) {
        out.push_back(static_cast<char>(s.GetChar(i)));
    }
    return out;
}

struct Code {
    int32_t kind;
    uint32_t value;
    bool operator==(const Code& o) const { return kind == o.kind && value == o.value; }
};

// Walks the string with NextCode, which advances `position` itself. The closing CODE_END is part
// of the result, and the guard ends the loop after 100 codes if that end never comes. `value`
// restarts at 0 for each code.
std::vector<Code> Codes(const lstring& s) {
    std::vector<Code> out;
    int32_t position = 0;
    for (int guard = 0; guard < 100; ++guard) {
        uint32_t value = 0;
        const int32_t kind = s.NextCode(&value, &position);
        out.push_back({kind, value});
        if (kind == lstring::CODE_END) {
            break;
        }
    }
    return out;
}

} // namespace

TEST_F(LStringTest, PoolStringsTakeSlotsByWidth) {
    // With text, the bool says whether '#' codes are read; alone, as on the next lines, it chooses
    // wide characters. This string only points at its literal and takes no slots.
    const lstring forty("0123456789012345678901234567890123456789", true);
    lstring narrow(false);
    narrow.Format(forty);
    EXPECT_EQ(Text(narrow), "0123456789012345678901234567890123456789");
    EXPECT_EQ(narrow.Length(), 40);
    EXPECT_EQ(narrow.CountSlots(), 2);
    EXPECT_TRUE(narrow.OwnsSlots());
    EXPECT_EQ(narrow.GetChars(), nullptr);

    lstring wide(true);
    wide.Format(forty);
    EXPECT_TRUE(wide.IsWide());
    EXPECT_EQ(wide.Length(), 40);
    EXPECT_EQ(wide.CountSlots(), 3);
    // Two slots for the narrow string and three for the wide one with the same 40 characters. The
    // copy below adds two more, which gives the peak of 7 checked later.
    EXPECT_EQ(lstring::GetSlotsInUse(), 5);

    // A copy of a pool string takes slots of its own; a copy of a pointer shares it.
    lstring copy(narrow);
    EXPECT_EQ(copy.CountSlots(), 2);
    EXPECT_NE(copy.GetFirstSlot(), narrow.GetFirstSlot());
    EXPECT_EQ(Text(copy), Text(narrow));
    const lstring shared(forty);
    EXPECT_EQ(shared.GetChars(), forty.GetChars());
    EXPECT_EQ(shared.CountSlots(), 0);

    narrow.Clear();
    wide.Clear();
    copy.Clear();
    EXPECT_EQ(lstring::GetSlotsInUse(), 0);
    // The peak stays at 7 although no slot is in use any more.
    EXPECT_EQ(lstring::GetWorstCaseSlots(), 7);
    LogCapture log;
    lstring::Release();
    EXPECT_TRUE(log.contains("lstring::Release() (worst-case slot usage: 7)"));
    // Release has just ended the pool, so it is set up again for TearDown to release.
    ASSERT_TRUE(lstring::InitSlots(200));
}

TEST_F(LStringTest, ExhaustedPoolDropsTheCharacterAndFreedSlotsComeBackFirst) {
    // The copies are empty and take no slots yet. One character each then takes one slot, so the
    // 200 strings use up the pool exactly.
    std::vector<lstring> strings(200, lstring(false));
    for (lstring& s : strings) {
        ASSERT_TRUE(s.SetChar('x', 0));
    }
    LogCapture log;
    lstring extra(false);
    EXPECT_FALSE(extra.SetChar('y', 0));
    EXPECT_TRUE(log.contains("Insufficient lstring memory slots (currently 200)"));
    EXPECT_EQ(extra.Length(), 0);
    EXPECT_FALSE(extra.OwnsSlots());

    // The slot number must be read before Clear gives the slot back. It is then the only free one,
    // so `extra` has to receive it.
    const uint16_t freed = strings[57].GetFirstSlot();
    strings[57].Clear();
    ASSERT_TRUE(extra.SetChar('y', 0));
    EXPECT_EQ(extra.GetFirstSlot(), freed);
    EXPECT_EQ(Text(extra), "y");

    // A pool of no slots refuses every request.
    strings.clear();
    extra.Clear();
    ASSERT_TRUE(lstring::InitSlots(0));
    lstring none(false);
    EXPECT_FALSE(none.SetChar('z', 0));
    ASSERT_TRUE(lstring::InitSlots(200));
}

TEST_F(LStringTest, CodesReadAsTheTableSays) {
    // Argument digits count from 1 in the text and from 0 in the value, so "#D1" gives {5, 0} and
    // "#F5" gives {6, 4}. Upper and lower case letters read alike. The unknown "#X" comes back
    // with its letter as the kind and '#' as the value.
    const lstring s("a b# ##B#b#N#n#D1#d2#I3#i4#F5#f6#*7#@Z#S8#s9#C1#c2#-#X", true);
    const std::vector<Code> expected = {
        {0, 'a'}, {1, 32}, {0, 'b'}, {2, 32}, {0, '#'}, {0, 'B'}, {3, 0}, {4, 0}, {4, 0},
        {5, 0}, {5, 1}, {5, 2}, {5, 3}, {6, 4}, {6, 5}, {7, 6}, {8, 'Z'}, {9, 7}, {9, 8},
        {10, 0}, {10, 1}, {11, '-'}, {'X', '#'}, {12, 0},
    };
    EXPECT_EQ(Codes(s), expected);

    // Without codes every '#' is plain; a '#' at the end or a code cut short by the end
    // reads as a plain '#' and nothing past the terminator is read.
    EXPECT_EQ(Codes(lstring("##", false)), (std::vector<Code>{{0, '#'}, {0, '#'}, {12, 0}}));
    EXPECT_EQ(Codes(lstring("x#", true)), (std::vector<Code>{{0, 'x'}, {0, '#'}, {12, 0}}));
    EXPECT_EQ(Codes(lstring("#D", true)), (std::vector<Code>{{0, '#'}, {0, 'D'}, {12, 0}}));
    EXPECT_EQ(Codes(lstring("#@", true)), (std::vector<Code>{{0, '#'}, {0, '@'}, {12, 0}}));
    EXPECT_EQ(Codes(lstring(u"#N\u00e9", true)), (std::vector<Code>{{4, 0}, {0, 0xE9}, {12, 0}}));
}

TEST_F(LStringTest, FormatsTypedArguments) {
    struct Case {
        const char* format;
        std::vector<lstring::Arg> args;
        const char* result;
    };
    // The arguments hold pointers to these strings, so they must outlive the loop that formats
    // with them.
    const lstring first("first", true);
    const lstring second("second", true);
    const lstring inner("x#By#D1#-#@Qz", true);
    // Text inserted by #C has its '#' doubled, so "a#b" stays plain text when read again. An
    // inserted lstring keeps codes such as #B and #@Q but loses its #D1 and #-, so its own
    // argument codes aren't filled in. An unknown code such as "#2" writes nothing.
    const std::vector<Case> cases = {
        {"Cash: #D1", {1500}, "Cash: 1500"},
        {"#S2 #S1", {&first, &second}, "second first"},
        {"#F1", {2.5f}, "2.500000"},
        {"#*1", {65}, "#@A"},
        {"[#C1]", {"a#b"}, "[a##b]"},
        {"[#C1]", {u"wide"}, "[wide]"},
        {"#S1", {&inner}, "x#By#@Qz"},
        {"#D1 #D1", {-7}, "-7 -7"},
        {"#2 fixed# blank#-", {}, " fixed# blank"},
    };
    for (const Case& c : cases) {
        lstring out(false);
        const lstring format(c.format, true);
        out.FormatV(&format, c.args.data(), static_cast<int>(c.args.size()));
        EXPECT_EQ(Text(out), c.result) << c.format;
        EXPECT_TRUE(out.HasCodes());
    }
}

TEST_F(LStringTest, AMissingOrMismatchedArgumentWritesNothingAndLogs) {
    const lstring other("other", true);
    struct Case {
        const char* format;
        std::vector<lstring::Arg> args;
        const char* result;
        const char* logged;
    };
    // The text around a bad code is kept, so "a#S1b" gives "ab". A null `logged` means that the
    // log isn't checked for that case.
    const std::vector<Case> cases = {
        {"a#S1b", {5}, "ab", "argument 1 does not match its lstring code"},
        {"a#D1b", {&other}, "ab", "argument 1 does not match its integer code"},
        {"a#C1b", {1.0f}, "ab", "argument 1 does not match its character-string code"},
        {"#D1/#D3", {4}, "4/", "names argument 3 of 1"},
        {"#*1", {0}, "", "glyph 0 does not fit"},
        {"#*1", {300}, "", "glyph 300 does not fit"},
        {"<#S1>", {static_cast<const lstring*>(nullptr)}, "<>", nullptr},
    };
    for (const Case& c : cases) {
        LogCapture log;
        lstring out(false);
        const lstring format(c.format, true);
        out.FormatV(&format, c.args.data(), static_cast<int>(c.args.size()));
        EXPECT_EQ(Text(out), c.result) << c.format;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.format << ": " << log.text();
        }
    }
}

TEST_F(LStringTest, FormattingKeepsTheWidthAndMayUseItselfAsFormatOrArgument) {
    lstring wide(true);
    wide.Format(lstring("#D1 km", true), 12);
    EXPECT_TRUE(wide.IsWide());
    EXPECT_EQ(Text(wide), "12 km");
    // `wide` is both target and argument, so its old text must be read before it is replaced. The
    // next call does the same with the format, where the extra argument 1 has no code to use it.
    wide.Format(lstring("(#S1)", true), wide);
    EXPECT_EQ(Text(wide), "(12 km)");
    wide.Format(wide, 1);
    EXPECT_EQ(Text(wide), "(12 km)");
    // No format clears the string.
    wide.FormatV(nullptr, nullptr, 0);
    // Even the wide flag is gone after a null format, not just the text.
    EXPECT_EQ(wide.GetFlags(), 0);
    EXPECT_EQ(wide.CountSlots(), 0);
    // The formatting constructor and the static form.
    const lstring made(lstring("#C1#C2", true), "+", "-");
    EXPECT_EQ(Text(made), "+-");
    lstring target;
    lstring::Format(&target, lstring("F#D1", true), 11);
    EXPECT_EQ(Text(target), "F11");
}

TEST_F(LStringTest, AppendsAtMost64CharactersAndCopiesOut) {
    lstring s(false);
    int32_t position = 0;
    // Only 64 of the 70 characters are taken, and `position` moves by what was written, so the
    // next append continues right there.
    s.AppendAscii(std::string(70, 'a').c_str(), &position);
    EXPECT_EQ(position, 64);
    // The '#' is stored doubled, so two characters take three places: 64 + 3 = 67.
    s.AppendWide(u"#z", &position);
    s.SetChar(0, position);
    EXPECT_EQ(s.Length(), 67);
    EXPECT_EQ(s.GetChar(64), static_cast<uint32_t>('#'));
    EXPECT_EQ(s.GetChar(65), static_cast<uint32_t>('#'));

    char buffer[8];
    // A buffer of 8 receives 7 characters and a terminator, and the answer leaves the terminator
    // out. A size of 0 answers 0.
    EXPECT_EQ(s.ToAscii(buffer, sizeof(buffer)), 7);
    EXPECT_EQ(std::string(buffer), "aaaaaaa");
    char16_t wide[4];
    EXPECT_EQ(lstring(u"\u00e9t\u00e9!", false).ToWide(wide, 4), 3);
    EXPECT_EQ(std::u16string(wide), u"\u00e9t\u00e9");
    EXPECT_EQ(s.ToAscii(buffer, 0), 0);

    // PutCode writes the codes it knows and nothing for the others.
    lstring p(false);
    position = 0;
    // In order the pieces are "##", " ", "# ", "#B", "#N" and "#@G"; kinds 5, 11 and 12 add
    // nothing and leave `position` alone.
    for (int32_t kind : {0, 1, 2, 3, 4, 8, 5, 11, 12}) {
        p.PutCode(kind, kind == 8 ? 'G' : '#', &position);
    }
    p.SetChar(0, position);
    EXPECT_EQ(Text(p), "## # #B#N#@G");
}

TEST_F(LStringTest, EqualsWideComparesToTheStringsEnd) {
    const lstring s("PLAYER", false);
    EXPECT_TRUE(s.EqualsWide(u"PLAYER"));
    // The other text may go on after the six letters if a space follows, but not with another
    // letter as in "PLAYERS". It may not end earlier either, as "PLAY" does.
    EXPECT_TRUE(s.EqualsWide(u"PLAYER ONE"));
    EXPECT_FALSE(s.EqualsWide(u"PLAYERS"));
    EXPECT_FALSE(s.EqualsWide(u"PLAY"));
    EXPECT_FALSE(s.EqualsWide(nullptr));
    LogCapture log;
    lstring(false).SetString(u"x");
    EXPECT_TRUE(log.contains("lstring::SetString UNSUPPORTED"));
}

} // namespace l_string_test
