/*
 * Checks the string helpers group by group: search, comparison, in-place case change, length and
 * character tests, path splitting and bounded copy. The tests share no state and can run in any
 * order. Ordinary input is mixed with null, empty and over-long strings, so the answers for those
 * are part of what the helpers promise their callers.
 */
#include "core/StringUtils.h"

#include "Headless.h"

#include <gtest/gtest.h>

#include <cstring>

namespace string_utils_test {

// The result is the index of the first match, or -1. An empty pattern gives -1, unlike strstr,
// which would match at the start. For "aaab" and "AAB" the try at 0 fails on its third character,
// and the search must restart at 1 to succeed.
TEST(StringUtils, FindNoCase) {
    struct Case {
        const char* text;
        const char* pattern;
        int expected;
    } cases[] = {
        {"Hello World", "WORLD", 6},
        {"Hello World", "", -1},
        {"aab", "ab", 1}, // an overlapping partial match is not skipped
        {"aaab", "AAB", 1},
        {"abcabd", "abd", 3},
        {"abc", "abcd", -1},
        {"", "a", -1},
        {"xyz", "xyz", 0},
        {"Car_Park.ARC", "park", 4},
        {nullptr, "a", -1},
        {"a", nullptr, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrFindNoCase(c.text, c.pattern), c.expected)
            << (c.text ? c.text : "(null)") << " / " << (c.pattern ? c.pattern : "(null)");
    }
}

TEST(StringUtils, EqualityIsNullSafe) {
    EXPECT_FALSE(StrEqual("abc", nullptr));
    // Two null pointers do not count as equal, so a true result means both strings exist.
    EXPECT_FALSE(StrEqual(nullptr, nullptr));
    EXPECT_TRUE(StrEqual("abc", "abc"));
    EXPECT_FALSE(StrEqual("abc", "ABC"));
    EXPECT_FALSE(StrEqual("abc", "abcd"));
    EXPECT_TRUE(StrEqualNoCase("abc", "ABC"));
    EXPECT_FALSE(StrEqualNoCase("abc", "ABCD"));
    EXPECT_FALSE(StrEqualNoCase(nullptr, "a"));
    // Only ASCII letters fold: '@' and '`' are not letters next to 'A' and 'a'.
    EXPECT_FALSE(StrEqualNoCase("@", "`"));
    // In Latin-1 these are the two cases of one accented letter, 0x20 apart like 'a' and 'A'; a
    // fold that only masked that bit would wrongly match them.
    EXPECT_FALSE(StrEqualNoCase("\xe9", "\xc9"));
}

TEST(StringUtils, CaseConversionAndLength) {
    char text[] = "Mixed Case_09\xe9";
    StrToUpper(text);
    EXPECT_STREQ(text, "MIXED CASE_09\xe9");
    StrToLower(text);
    EXPECT_STREQ(text, "mixed case_09\xe9");
    StrToUpper(nullptr);

    // Both limits are inclusive: length 0 passes a minimum of 0, and length 5 passes a maximum of
    // 5.
    EXPECT_TRUE(StrLengthInRange("", 0, 5));
    EXPECT_FALSE(StrLengthInRange("sixsix", 1, 5));
    EXPECT_TRUE(StrLengthInRange("five5", 1, 5));
    EXPECT_FALSE(StrLengthInRange(nullptr, 0, 5));

    EXPECT_TRUE(IsAlphaNumeric('a'));
    EXPECT_TRUE(IsAlphaNumeric('Z'));
    EXPECT_TRUE(IsAlphaNumeric('7'));
    EXPECT_FALSE(IsAlphaNumeric('_'));
    EXPECT_FALSE(IsAlphaNumeric('\xe9'));
}

TEST(StringUtils, PathFileName) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"data\\maps\\land.arc", "land.arc"},
        {"disk:notes.txt", "notes.txt"},
        {"c:\\dir\\", ""},
        {"", ""},
        {"plain.txt", "plain.txt"},
        {"a/b.txt", "a/b.txt"}, // only backslash and colon separate
    };
    for (const Case& c : cases) {
        char out[32];
        // With the buffer full of 'x', an empty result compares equal only if a terminator was
        // really written.
        memset(out, 'x', sizeof(out));
        EXPECT_TRUE(PathFileName(out, c.path));
        EXPECT_STREQ(out, c.expected) << c.path;
    }
    LogCapture log;
    // Five bytes hold four characters and the terminator, so "longname.arc" is cut to "long".
    char small[5];
    EXPECT_FALSE(PathFileName(small, "dir\\longname.arc"));
    EXPECT_STREQ(small, "long");
    EXPECT_TRUE(log.contains("longname.arc"));
}

TEST(StringUtils, CopyCutKeepsWhatFitsAndSaysWhenItCut) {
    char four[4];
    EXPECT_TRUE(StrCopyCut(four, sizeof(four), "abc"));
    EXPECT_STREQ(four, "abc");
    EXPECT_FALSE(StrCopyCut(four, sizeof(four), "abcd"));
    EXPECT_STREQ(four, "abc");
    EXPECT_TRUE(StrCopyCut(four, sizeof(four), nullptr));
    EXPECT_STREQ(four, "");
    // With no room even for a terminator, the copy has to report failure.
    EXPECT_FALSE(StrCopyCut(four, 0, "x"));
}

} // namespace string_utils_test
