/*
 * Feeds script text to the reader from memory or from files in a temporary folder and compares the
 * tokens, numbers, line counts and log reports that come out. Reading passes through layers:
 * characters become tokens, conditionals drop skipped ones, defines replace whole tokens, and an
 * include switches to another file until that one ends. Open files come from a pool shared by all
 * readers, so tests close their readers and several check that the count is back at zero. The
 * writer is tested by reading its output back. Malformed input is expected to end in a log report
 * and continued or finished reading, not in a failure.
 */
#include "core/ScriptReader.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cfloat>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace script_reader_test {

namespace {

// Every token up to the end of the input (an empty quoted string is a token).
std::vector<std::string> AllTokens(ScriptReader& reader, size_t limit = 100000)
{
    // The limit ends the loop even if a reader were never to reach the end of its input.
    std::vector<std::string> tokens;
    while (tokens.size() < limit) {
        reader.NextToken();
        // An empty quoted string and the end of input both leave the token empty; only the token
        // kind tells them apart.
        if (!reader.HasToken() && reader.GetTokenKind() != SCRIPT_TOKEN_STRING) {
            break;
        }
        tokens.emplace_back(reader.GetToken());
    }
    return tokens;
}

std::vector<std::string> TokensOf(const std::string& text)
{
    ScriptReader reader;
    EXPECT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "test.ls"));
    // The tokens are copied into strings, so they stay usable once the reader is closed.
    std::vector<std::string> tokens = AllTokens(reader);
    reader.CloseAll();
    return tokens;
}

using Tokens = std::vector<std::string>;

// Runs in a fresh folder: included names resolve against the working folder while
// no data-file index is loaded.
class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        // Kept before the folder changes, because TearDown needs it to find the way back.
        m_OldDir = buf;
        ASSERT_EQ(chdir(m_Dir.path().c_str()), 0);
    }
    void TearDown() override
    {
        // The working folder is restored here, before m_Dir is destroyed, so the process no longer
        // stands in the temporary folder by then.
        EXPECT_EQ(chdir(m_OldDir.c_str()), 0);
        EXPECT_EQ(ScriptReader::OpenScriptFileCount(), 0);
    }

    TempDir m_Dir;
    std::string m_OldDir;
};

} // namespace

TEST(ScriptReader, SplitsTextIntoTokens)
{
    struct Case {
        const char* text;
        Tokens tokens;
    };
    // Neighbouring symbols such as "={" or "}{" stay one token, but brackets separate from a name
    // and its index. Bytes outside printable ASCII separate words. A quote straight after a symbol
    // joins the symbols, so in the last case x is a plain word and the final quote opens an empty
    // string. The literals with hex escapes are split because b and c are hex digits and would be
    // taken into the escape.
    const Case cases[] = {
        {"", {}},
        {"  \t\r\n ; only a comment\n;another", {}},
        {"a;comment", {"a"}},
        {"x={", {"x", "={"}},
        {"x{ }{", {"x", "{", "}{"}},
        {"-1.5e+3 path/to_file.ext c:\\dir\\f.ls #REF", {"-1.5e+3", "path/to_file.ext", "c:\\dir\\f.ls", "#REF"}},
        {"name[12]", {"name", "[", "12", "]"}},
        {"\"a b;c\" d", {"a b;c", "d"}},
        {"\"\" z", {"", "z"}},
        {"\"open to the end", {"open to the end"}},
        {"a\xff\x80" "b\x01" "c", {"a", "b", "c"}},
        {"a\"b c\"", {"a", "b c"}},
        {"=\"x\"", {"=\"", "x", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TokensOf(c.text), c.tokens) << c.text;
    }
}

TEST(ScriptReader, TokenKindsAndLineNumbers)
{
    std::string text = "word {\n\"str\"\n\n  last";
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
    reader.NextToken();
    EXPECT_EQ(reader.GetTokenKind(), SCRIPT_TOKEN_WORD);
    reader.NextToken();
    EXPECT_EQ(reader.GetTokenKind(), SCRIPT_TOKEN_SYMBOLS);
    reader.NextToken();
    EXPECT_EQ(reader.GetTokenKind(), SCRIPT_TOKEN_STRING);
    EXPECT_EQ(reader.GetLineNumber(), 3); // the reader looks one character ahead
    reader.NextToken();
    EXPECT_STREQ(reader.GetToken(), "last");
    EXPECT_EQ(reader.GetLineNumber(), 4);
    // The end is reached as soon as the last word is complete. That word remains the current token
    // until the next read clears it.
    EXPECT_TRUE(reader.IsEnd());
    reader.NextToken();
    EXPECT_FALSE(reader.HasToken());
    reader.CloseAll();
}

TEST(ScriptReader, StringWithLineFeedIsReportedAndKept)
{
    LogCapture log;
    EXPECT_EQ(TokensOf("\"one\ntwo\" three"), (Tokens{"one\ntwo", "three"}));
    EXPECT_TRUE(log.contains("ERROR: newline encountered in string\n            FILE test.ls on line 2, near one"));
}

TEST(ScriptReader, LongTokenIsTruncatedAndTheRestFollows)
{
    LogCapture log;
    Tokens tokens = TokensOf(std::string(600, 'q') + " next");
    ASSERT_EQ(tokens.size(), 3u);
    // A token holds at most 511 characters. The remaining 600 - 511 = 89 come out as a token of
    // their own, so no input is lost.
    EXPECT_EQ(tokens[0], std::string(511, 'q'));
    EXPECT_EQ(tokens[1], std::string(89, 'q'));
    EXPECT_EQ(tokens[2], "next");
    EXPECT_TRUE(log.contains("token was truncated"));
}

TEST(ScriptReader, DefinesReplaceWholeTokens)
{
    LogCapture log;
    // The quoted SPEED is replaced just like the bare one, while SPEEDY is left alone because only
    // a whole token matches. #IFDEF still finds SPEED by its name, and the second #DEFINE leaves
    // the value at 5.
    std::string text = "#define SPEED 5\n"
                       "SPEED \"SPEED\" SPEEDY\n"
                       "#IFDEF SPEED in #ENDIF\n"
                       "#DEFINE SPEED 7\n"
                       "SPEED\n";
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
    EXPECT_FLOAT_EQ(reader.ReadFloat(), 5.0f);
    EXPECT_EQ(AllTokens(reader), (Tokens{"5", "SPEEDY", "in", "5"}));
    EXPECT_STREQ(reader.FindDefine("SPEED"), "5");
    reader.CloseAll();
    EXPECT_FALSE(log.contains("ERROR"));
}

TEST(ScriptReader, OverlongDefinesAreTruncatedWithAReport)
{
    LogCapture log;
    ScriptReader reader;
    // Name and value are both longer than the 40 characters kept of each. A lookup does not
    // shorten its argument, so the full 45-character name is not found but its first 40 characters
    // are.
    std::string name(45, 'N');
    std::string value(60, 'v');
    reader.Define(name.c_str(), value.c_str());
    EXPECT_TRUE(log.contains("MAXDEFINELEN exceeded"));
    EXPECT_TRUE(log.contains("MAXDEFINEVALUELEN exceeded"));
    EXPECT_EQ(reader.FindDefine(name.c_str()), nullptr);
    const char* kept = reader.FindDefine(std::string(40, 'N').c_str());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(kept), std::string(40, 'v'));
}

TEST(ScriptReader, ManyDefinesWithEqualSumsAreAllFound)
{
    // Names that are permutations of one another share a character sum.
    ScriptReader reader;
    std::vector<std::string> names;
    std::string base = "ABCDEFG";
    // Starting from sorted letters, next_permutation yields a different name each time. 300 of the
    // 5040 orders are used, so lookups must compare the names themselves and not just their sums.
    for (int i = 0; i < 300 && std::next_permutation(base.begin(), base.end()); ++i) {
        names.push_back(base);
        // The value text is a temporary that ends with this statement, so the later lookups rely
        // on Define having copied it.
        reader.Define(base.c_str(), std::to_string(i).c_str());
    }
    reader.Define("zz", "last");
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_NE(reader.FindDefine(names[i].c_str()), nullptr) << names[i];
        EXPECT_EQ(std::string(reader.FindDefine(names[i].c_str())), std::to_string(i));
    }
    EXPECT_STREQ(reader.FindDefine("zz"), "last");
    EXPECT_EQ(reader.FindDefine("GFEDCBA_"), nullptr);
}

TEST(ScriptReader, ConditionalsSelectText)
{
    struct Case {
        const char* text;
        Tokens tokens;
    };
    // Skipping depends on the outer levels too: in the second nested case #IFNDEF B would hold by
    // itself, yet x stays hidden because A is undefined, and so does y after the inner #ELSE. Only
    // the #ELSE that belongs to A shows w. The last case makes sure that an empty string inside
    // skipped text is not mistaken for the end of the input.
    const Case cases[] = {
        {"#define A 1\n#IFDEF A yes #ELSE no #ENDIF after", {"yes", "after"}},
        {"#IFDEF A yes #ELSE no #ENDIF after", {"no", "after"}},
        {"#IFNDEF A yes #ELSE no #ENDIF", {"yes"}},
        // A level opened inside skipped text nests: its #ENDIF does not end the outer one.
        {"#IFDEF A #IFDEF B x #ENDIF still-skipped #ENDIF shown", {"shown"}},
        {"#IFDEF A #IFNDEF B x #ELSE y #ENDIF z #ELSE w #ENDIF", {"w"}},
        // Directives are upper case only.
        {"#ifdef A x #endif", {"#ifdef", "A", "x", "#endif"}},
        // Defines and includes in skipped text are not run.
        {"#IFDEF A #define B 1 #INCLUDE nothing.ls #ENDIF #IFDEF B b #ENDIF end", {"end"}},
        {"#IFDEF A \"\" x #ENDIF", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TokensOf(c.text), c.tokens) << c.text;
    }
}

TEST(ScriptReader, UnbalancedEndifStaysAtDepthZero)
{
    LogCapture log;
    ScriptReader reader;
    // If the two extra #ENDIFs took the depth below zero, the #IFDEF that follows would start from
    // the wrong level. At zero it opens level 1, hides b and closes again before c.
    std::string text = "#ENDIF #ENDIF a #IFDEF X b #ENDIF c";
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
    EXPECT_EQ(AllTokens(reader), (Tokens{"a", "c"}));
    EXPECT_EQ(reader.GetConditionalDepth(), 0);
    EXPECT_TRUE(log.contains("unbalanced #ENDIF"));
    reader.CloseAll();
}

TEST(ScriptReader, StrayElseTurnsTheOuterLevelOff)
{
    LogCapture log;
    // Each stray #ELSE flips the outermost level: a is shown, b is hidden, and the second one
    // brings c back.
    EXPECT_EQ(TokensOf("a #ELSE b #ELSE c"), (Tokens{"a", "c"}));
    EXPECT_TRUE(log.contains("#ELSE not within #IFDEF-#ENDIF"));
}

TEST(ScriptReader, LevelsDeeperThanTheStackAreInactiveButCounted)
{
    LogCapture log;
    std::string text = "#define D 1\n";
    // Each opening and each closing is followed by a word that names the depth at that point, so
    // the output shows exactly which depths were active.
    for (int i = 0; i < 40; ++i) {
        text += "#IFDEF D in" + std::to_string(i + 1) + "\n";
    }
    for (int i = 40; i > 0; --i) {
        text += "#ENDIF out" + std::to_string(i - 1) + "\n";
    }
    Tokens tokens = TokensOf(text);
    // Levels 1..31 are held and active; 32..40 are refused.
    Tokens expected;
    for (int i = 1; i <= 31; ++i) {
        expected.push_back("in" + std::to_string(i));
    }
    // The refused levels were counted, so the first nine #ENDIFs use them up and leave the held
    // levels open. Words at depths 39 to 32 stay hidden and out31 is the first to show again.
    // Without that count, these #ENDIFs would close held levels too early.
    for (int i = 31; i >= 0; --i) {
        expected.push_back("out" + std::to_string(i));
    }
    EXPECT_EQ(tokens, expected);
    EXPECT_TRUE(log.contains("#IFDEF depth too great"));
}

TEST(ScriptReader, NumbersAndStrings)
{
    LogCapture log;
    std::string text = "12abc abc -7 99999999999 -99999999999 2.5x ff A0 0x1F zz 1234567 ";
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
    int found = 0;
    EXPECT_EQ(reader.ReadInt(&found), 12);
    EXPECT_EQ(found, 1);
    // Cleared so that the next call has to set it again. "abc" gives the value 0 but still sets
    // found, which therefore tells of a token, not of a valid number.
    found = 0;
    EXPECT_EQ(reader.ReadInt(&found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(reader.ReadIntPlain(), -7);
    // Eleven digits do not fit an int, so the value is held at the nearest limit.
    EXPECT_EQ(reader.ReadIntPlain(), INT32_MAX);
    EXPECT_EQ(reader.ReadIntPlain(), INT32_MIN);
    EXPECT_FLOAT_EQ(reader.ReadFloat(), 2.5f);
    // Both letter cases count as hex digits, and neither of these two tokens causes a report.
    EXPECT_EQ(reader.ReadHex(), 0xFFu);
    EXPECT_EQ(reader.ReadHex(), 0xA0u);
    EXPECT_FALSE(log.contains("ReadHex"));
    EXPECT_EQ(reader.ReadHex(), 0x01Fu); // 'x' counts 0
    EXPECT_TRUE(log.contains("Incorrect character in ReadHex"));
    EXPECT_EQ(reader.ReadHex(), 0u);
    // Four characters and the terminator fit. The rest of the token is dropped, not left for the
    // next read, which finds the end of the input.
    char small[5];
    reader.ReadString(small, sizeof small);
    EXPECT_STREQ(small, "1234");
    EXPECT_EQ(reader.ReadHex(), 0u); // end of input: empty token
    reader.CloseAll();
}

TEST(ScriptReader, ExpectTokenPushesBackAMismatch)
{
    std::string text = "{ a }";
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
    // The mismatching "{" is put back, so the next call can still match it.
    EXPECT_FALSE(reader.ExpectToken("a"));
    EXPECT_TRUE(reader.ExpectToken("{"));
    EXPECT_TRUE(reader.ExpectToken("a"));
    reader.NextToken();
    EXPECT_TRUE(reader.TokenIs("}"));
    EXPECT_FALSE(reader.TokenIs("{"));
    EXPECT_FALSE(reader.TokenIs(nullptr));
    reader.UngetToken();
    EXPECT_STREQ(reader.NextToken(), "}");
    reader.CloseAll();
}

TEST(ScriptReader, SkipScope)
{
    struct Case {
        const char* text;
        int depth;
        const char* next;
    };
    // The number is the starting depth: "{" adds one, "}" takes one away, and skipping stops when
    // the depth is -1 after a token. From -1, "{ x { y } z }" goes 0, 1, 0, -1, while a plain word
    // leaves -1 unchanged and ends the skip at once. From 0, the reader is already inside a scope
    // and needs one more "}" than "{".
    const Case cases[] = {
        {"a { b { c } } } after", 0, "after"},     // rest of the scope with its "}"
        {"{ x { y } z } after", -1, "after"},      // one block
        {"word after", -1, "after"},               // one token
        {"{ never closed", 0, ""},                 // the end of input stops it
    };
    for (const Case& c : cases) {
        ScriptReader reader;
        ASSERT_TRUE(reader.OpenBuffer(c.text, static_cast<int>(std::strlen(c.text))));
        reader.SkipScope(c.depth);
        EXPECT_STREQ(reader.NextToken(), c.next) << c.text;
        reader.CloseAll();
    }
}

TEST(ScriptReader, RewindStartsAgain)
{
    std::string text = "one two";
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
    EXPECT_EQ(AllTokens(reader), (Tokens{"one", "two"}));
    EXPECT_TRUE(reader.IsEnd());
    // The end state must be cleared together with the position, otherwise the second pass would
    // return nothing.
    reader.Rewind();
    EXPECT_FALSE(reader.IsEnd());
    EXPECT_EQ(AllTokens(reader), (Tokens{"one", "two"}));
    reader.CloseAll();
    // A reader used again starts its next file afresh.
    std::string other = "three";
    ASSERT_TRUE(reader.OpenBuffer(other.data(), static_cast<int>(other.size())));
    EXPECT_EQ(AllTokens(reader), (Tokens{"three"}));
    reader.CloseAll();
}

namespace {
int g_HookCalls = 0;
std::string g_HookReport;
// A nonzero result asks the reader to stop. The report is copied into a string, so the test can
// read it after the call.
int StopHook(const char* report)
{
    ++g_HookCalls;
    g_HookReport = report;
    return 1;
}
// Control is reversed here: Parse on the reader calls Parse on the handler, which pulls the tokens
// itself.
struct RecordingHandler : ScriptParseHandler {
    Tokens seen;
    void Parse(ScriptReader& reader) override { seen = AllTokens(reader); }
};
} // namespace

TEST(ScriptReader, ErrorHookCanStopReading)
{
    std::string text = "a b c d";
    ScriptReader reader;
    reader.SetErrorHook(&StopHook);
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "hook.ls"));
    reader.NextToken();
    reader.Error("stop here");
    EXPECT_EQ(g_HookCalls, 1);
    EXPECT_EQ(g_HookReport, "ERROR: stop here\n            FILE hook.ls on line 1, near a\n");
    // b, c and d are still unread, yet the reader acts as if its input were finished because the
    // hook returned 1.
    EXPECT_TRUE(reader.IsEnd());
    EXPECT_EQ(AllTokens(reader), Tokens{});
    reader.CloseAll();
}

TEST(ScriptReader, ParseHandsTheReaderToTheHandler)
{
    std::string text = "Root { x }";
    RecordingHandler handler;
    ScriptReader reader;
    reader.SetParseHandler(&handler);
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
    // Set to a value other than 0 so that the check after Parse can see the indentation being
    // reset.
    reader.SetIndentation(3);
    reader.Parse();
    EXPECT_EQ(reader.GetIndentation(), 0);
    EXPECT_EQ(handler.seen, (Tokens{"Root", "{", "x", "}"}));
    reader.CloseAll();
}

TEST(ScriptReader, PoolHoldsEightFilesAcrossReaders)
{
    std::string text = "x";
    // The files are spread 3, 3 and 2 over the readers, so no single reader reaches eight. The
    // ninth open fails because the limit applies to all of them together.
    ScriptReader readers[3];
    int opened = 0;
    for (int i = 0; i < 8; ++i) {
        opened += readers[i % 3].OpenBuffer(text.data(), 1) ? 1 : 0;
    }
    EXPECT_EQ(opened, 8);
    EXPECT_EQ(ScriptReader::OpenScriptFileCount(), 8);
    LogCapture log;
    // The overrun message goes to standard output, while the report that names the file goes to
    // the log, so both are captured.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(readers[0].OpenBuffer(text.data(), 1, "ninth"));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Script file include level overrun, increase MAX_SCRIPT_FILES!\n"), std::string::npos);
    EXPECT_TRUE(log.contains("file 'ninth' not opened"));
    for (ScriptReader& r : readers) {
        r.CloseAll();
    }
    EXPECT_EQ(ScriptReader::OpenScriptFileCount(), 0);
}

TEST_F(ScriptFiles, MissingFileIsReportedAndReadsAsEmpty)
{
    LogCapture log;
    ScriptReader reader;
    EXPECT_FALSE(reader.OpenFile("missing.ls"));
    EXPECT_TRUE(log.contains("ERROR: file 'missing.ls' not opened\n            FILE missing.ls on line 1"));
    EXPECT_EQ(AllTokens(reader), Tokens{});
    reader.CloseAll();
}

TEST_F(ScriptFiles, IncludeOpensTheFileByItsBareName)
{
    m_Dir.write("common.ls", "from-common\n#define SHARED yes\nlast");
    // All three spellings end in common.ls, so the folder parts do not matter. A comment may
    // follow the name directly, and text right after a quoted name is read once the included file
    // has ended. SHARED is defined in the included file and still holds in the including one.
    m_Dir.write("main.ls", "first\n#INCLUDE ..\\scripts\\common.ls\nnext SHARED\n"
                           "#include sub/dir/common.ls;comment\n"
                           "#INCLUDE \"common.ls\"tail\n");
    LogCapture log;
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenFile("main.ls"));
    EXPECT_EQ(AllTokens(reader), (Tokens{"first", "from-common", "last", "next", "yes", "from-common", "last",
                                         "from-common", "last", "tail"}));
    // The file has five lines, and the line feed at the end of the fifth brings the count to 6.
    EXPECT_EQ(reader.GetLineNumber(), 6);
    reader.CloseAll();
    EXPECT_FALSE(log.contains("ERROR"));
}

TEST_F(ScriptFiles, ErrorsNameTheIncludeChain)
{
    m_Dir.write("inner.ls", "\n\n#IFDEF X open-level\n");
    m_Dir.write("outer.ls", "a\n#INCLUDE inner.ls\n#ENDIF\n");
    LogCapture log;
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenFile("outer.ls"));
    AllTokens(reader);
    reader.CloseAll();
    EXPECT_TRUE(log.contains("ERROR: unbalanded #IFDEF at end of file\n            FILE inner.ls on line 4"));
    EXPECT_TRUE(log.contains("  #INCLUDED from outer.ls on line 3\n"));
}

TEST_F(ScriptFiles, IncludeRefusesDiskAndAbsoluteNames)
{
    m_Dir.write("secret.ls", "secret");
    m_Dir.write("x.ls", "x");
    // Everything up to the last separator is dropped: only the file name is opened.
    struct Case {
        const char* line;
        Tokens tokens;
        const char* log; // what the log must say, or null for no error at all
    };
    // A last part that is empty, ".", ".." or starts with "#" is refused. Others are looked up in
    // the working folder, so "/etc/passwd" becomes "passwd", which does not exist there. In every
    // case reading goes on with "after".
    const Case cases[] = {
        {"#INCLUDE #secret.ls", {"after"}, "refused"},
        {"#INCLUDE dir\\#secret.ls", {"after"}, "refused"},
        {"#INCLUDE dir/..", {"after"}, "refused"},
        {"#INCLUDE dir/", {"after"}, "refused"},
        {"#INCLUDE dir\\.", {"after"}, "refused"},
        {"#INCLUDE \\secret.ls", {"secret", "after"}, nullptr},
        {"#INCLUDE \"\\scripts\\secret.ls\"", {"secret", "after"}, nullptr},
        {"#INCLUDE /etc/passwd", {"after"}, "file 'passwd' not opened"},
        {"#INCLUDE c:\\pro\\x.ls", {"x", "after"}, nullptr},
        {"#INCLUDE ../../x.ls", {"x", "after"}, nullptr},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::string text = std::string(c.line) + " after";
        ScriptReader reader;
        ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
        Tokens tokens = AllTokens(reader);
        reader.CloseAll();
        EXPECT_EQ(tokens, c.tokens) << c.line;
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << c.line << "\n" << log.text();
        } else {
            EXPECT_FALSE(log.contains("ERROR")) << c.line << "\n" << log.text();
        }
    }
}

TEST(ScriptNumbers, ReadFloatTakesDecimalNumbersOnly)
{
    struct Case {
        const char* token;
        float value;
    };
    // The longest leading decimal number counts and the rest is ignored. "1e+" is 1 because an
    // exponent without digits is not taken, and "0x10" is 0 because the number ends at the x.
    // Words that strtod would accept, such as "nan" or "infinity", give 0, and values too large
    // for a float are held at FLT_MAX.
    const Case cases[] = {
        {"1.5", 1.5f},     {"-2e3", -2000.0f}, {"+7", 7.0f},      {".5", 0.5f},        {"5.", 5.0f},
        {"12abc", 12.0f},  {"1e", 1.0f},       {"1e+", 1.0f},     {"2E-1", 0.2f},      {"0x10", 0.0f},
        {"nan", 0.0f},     {"Nancy", 0.0f},    {"INF", 0.0f},     {"information", 0.0f}, {"infinity", 0.0f},
        {"-nan", 0.0f},    {"-", 0.0f},        {".", 0.0f},       {"", 0.0f},          {"e5", 0.0f},
        {"1e999", FLT_MAX}, {"-1e999", -FLT_MAX},
    };
    for (const Case& c : cases) {
        const float value = ParseDecimalFloat(c.token);
        EXPECT_TRUE(std::isfinite(value)) << c.token;
        EXPECT_FLOAT_EQ(value, c.value) << c.token;
    }
    // Through the reader, as scripts give them.
    std::string text = "nan 3.25 0x10";
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
    EXPECT_EQ(reader.ReadFloat(), 0.0f);
    EXPECT_EQ(reader.ReadFloat(), 3.25f);
    EXPECT_EQ(reader.ReadFloat(), 0.0f);
    reader.CloseAll();
}

TEST(ScriptNumbers, ReadFloatRoundsAsTheCLibraryDoes)
{
    // Short and long digit strings, halfway cases of float rounding, fractions with no
    // exact binary form, tiny and huge exponents: each the float of strtod's double.
    const char* tokens[] = {"0.1", "-0.3", "1.15", "16777217", "16777217.5", "0.000000000000001",
                            "123456789012345", "1234567890123456", "9007199254740993", "3.14159265358979323846",
                            "2.7182818284590452353602874713527", "0.30000000000000004", "1e-45", "7e-46",
                            "1e-400", "3.4028235e38", "3.4028236e38", "-0", "00000000000000000001.5",
                            "1.00000005960464477539062500000001", "0.999999999999999999"};
    for (const char* token : tokens) {
        const double reference = std::strtod(token, nullptr);
        // Converting a double beyond the float range is undefined, so the reference is limited
        // first, in the same way as the parser's result.
        const float expected = reference > FLT_MAX ? FLT_MAX : reference < -FLT_MAX ? -FLT_MAX : float(reference);
        const float value = ParseDecimalFloat(token);
        // The bytes are compared because == treats -0 and 0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << token << " " << value << " " << expected;
    }
}

TEST(ScriptNumbers, ReadIntTakesTheLeadingDecimalIntegerHeldInRange)
{
    struct Case {
        const char* token;
        int value;
    };
    // The 22-digit values exceed 64 bits as well, so a wider integer alone would not be enough to
    // hold them in range. Leading zeros do not count towards that: 22 of them before 42 still give
    // 42. The last case is a quoted token that keeps its leading space, which the conversion
    // skips.
    const Case cases[] = {
        {"+5", 5},         {"-", 0},          {"+", 0},           {"007", 7},          {"-0", 0},
        {"12abc", 12},     {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN}, {"999999999999999999", INT32_MAX}, {"1234567890123456789012", INT32_MAX},
        {"-1234567890123456789012", INT32_MIN}, {"000000000000000000000042", 42}, {"\" 17\"", 17},
    };
    std::string text;
    // All tokens share one buffer, so the reads below must follow the table in the same order.
    for (const Case& c : cases) text += std::string(c.token) + " ";
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
    for (const Case& c : cases) EXPECT_EQ(reader.ReadIntPlain(), c.value) << c.token;
    reader.CloseAll();
}

TEST_F(ScriptFiles, CyclicIncludesStopAtThePoolLimit)
{
    m_Dir.write("loop.ls", "in\n#INCLUDE loop.ls\nout\n");
    LogCapture log;
    testing::internal::CaptureStdout();
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenFile("loop.ls"));
    Tokens tokens = AllTokens(reader);
    std::string out = testing::internal::GetCapturedStdout();
    reader.CloseAll();
    // loop.ls opens itself until eight copies are open, and each has given "in" by then. The ninth
    // open is refused, after which the eight copies finish in turn and each gives "out": 8 + 8 =
    // 16.
    ASSERT_EQ(tokens.size(), 16u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(tokens[static_cast<size_t>(i)], "in");
        EXPECT_EQ(tokens[static_cast<size_t>(8 + i)], "out");
    }
    EXPECT_NE(out.find("Script file include level overrun, increase MAX_SCRIPT_FILES!"), std::string::npos);
    EXPECT_TRUE(log.contains("file 'loop.ls' not opened"));
}

TEST_F(ScriptFiles, FanOutIncludesEndWithinTheBudget)
{
    std::string text;
    // The depth limit alone would not end this soon: with 12 includes per file, the eighth level
    // would be opened 12^7 = 35831808 times. A separate limit on the number of includes stops it.
    for (int i = 0; i < 12; ++i) {
        text += "#INCLUDE fan.ls\n";
    }
    m_Dir.write("fan.ls", text);
    LogCapture log;
    testing::internal::CaptureStdout();
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenFile("fan.ls"));
    EXPECT_EQ(AllTokens(reader), Tokens{});
    // The call ends the capture; the text itself is not needed.
    testing::internal::GetCapturedStdout();
    reader.CloseAll();
    EXPECT_TRUE(log.contains("too many #INCLUDEs"));
}

TEST_F(ScriptFiles, WriterRoundTrip)
{
    LogCapture log;
    {
        ScriptReader writer;
        ASSERT_TRUE(writer.OpenWrite("out.txt"));
        EXPECT_TRUE(writer.IsWriteMode());
        writer.WriteWord("Root");
        writer.WriteSpace();
        writer.WriteWord("{");
        writer.IndentIn();
        writer.WriteNewLine();
        // Brackets do not force quotes, but a space, an empty word, a semicolon or a byte outside
        // ASCII does, since the reader would otherwise split or lose the word.
        writer.WriteWord("name[3]");
        writer.WriteSpace();
        writer.WriteWord("two words");
        writer.WriteSpace();
        writer.WriteWord("");
        writer.WriteSpace();
        writer.WriteWord("semi;colon");
        writer.WriteSpace();
        writer.WriteWord("caf\xe9");
        writer.WriteSpace();
        // A string has no way to hold a quote, so the word is refused. An empty string is written
        // in its place, which keeps the number of values on the line.
        EXPECT_FALSE(writer.WriteWord("say \"hi\""));
        writer.WriteSpace();
        writer.WriteInt(-42);
        writer.WriteSpace();
        writer.WriteFloat(0.1f);
        writer.WriteSpace();
        writer.WriteFloat(1.0f);
        writer.IndentOut();
        // With true the line ends in "\\r\\n", without it in "\\n". The indentation is already
        // back at 0 here, so no tab comes before the brace.
        writer.WriteNewLine(true);
        writer.WriteRaw("}");
        EXPECT_STREQ(writer.NextToken(), ""); // a writer reads nothing
        // The writer is closed before the file is compared and read back, so that all of its
        // output has reached the disk.
        writer.CloseAll();
    }
    EXPECT_TRUE(log.contains("not written: say \"hi\""));
    EXPECT_EQ(m_Dir.read("out.txt"), "Root {\n\tname[3] \"two words\" \"\" \"semi;colon\" \"caf\xe9\" \"\" -42 "
                                     "0.1 1\r\n}");
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenFile("out.txt"));
    // The round trip keeps the words but not all token borders: name[3] was written as one word
    // and comes back as four tokens.
    EXPECT_EQ(AllTokens(reader), (Tokens{"Root", "{", "name", "[", "3", "]", "two words", "", "semi;colon",
                                         "caf\xe9", "", "-42", "0.1", "1", "}"}));
    reader.CloseAll();
}

TEST(ScriptReader, DamagedScriptsAreReportedNeverFatal)
{
    struct Case {
        std::string text;
        const char* report; // expected in the log, or null for none
    };
    std::string deep;
    // Q is never defined, so all 300 levels would be active if there were room for them.
    for (int i = 0; i < 300; ++i) {
        deep += "#IFNDEF Q ";
    }
    const Case cases[] = {
        {"#define", "#define without a name"},
        {"#IFDEF", nullptr},
        {"#INCLUDE", "#INCLUDE without a file name"},
        {"\"never closed ; {", nullptr},
        {"\"" + std::string(2000, 'x'), "token was truncated"},
        {std::string(5000, '{'), "token was truncated"},
        {deep + "x", "#IFDEF depth too great"},
        {"#ENDIF #ENDIF #ELSE #ELSE #ENDIF", "unbalanced #ENDIF"},
        {"#INCLUDE \"\"", "#INCLUDE without a file name"},
        {"#INCLUDE no-such-file.ls", "file 'no-such-file.ls' not opened"},
        {std::string("\0\0\0;\n\0", 6), nullptr},
        {"#define " + std::string(500, 'k') + " " + std::string(500, 'v'), "MAXDEFINELEN exceeded"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ScriptReader reader;
        ASSERT_TRUE(reader.OpenBuffer(c.text.data(), static_cast<int>(c.text.size())));
        AllTokens(reader);
        reader.CloseAll();
        if (c.report) {
            EXPECT_TRUE(log.contains(c.report)) << c.report;
        }
    }
    // Random bytes with a sprinkling of directives: every read ends.
    std::mt19937 rng(1234);
    const char* fragments[] = {"#IFDEF ", "#ELSE ", "#ENDIF ", "#define ", "\"", ";", "\n", "{", "}", "#IFNDEF "};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        int n = static_cast<int>(rng() % 400);
        for (int i = 0; i < n; ++i) {
            // About one step in four adds a directive or a delimiter; pure random bytes would
            // hardly ever form one.
            if (rng() % 4 == 0) {
                text += fragments[rng() % 10];
            } else {
                text += static_cast<char>(rng() & 0xFF);
            }
        }
        LogCapture log;
        ScriptReader reader;
        ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
        Tokens tokens = AllTokens(reader);
        // A token uses up at least one character of the text, so there cannot be more tokens than
        // characters.
        EXPECT_LT(tokens.size(), text.size() + 1);
        for (const std::string& t : tokens) {
            EXPECT_LE(t.size(), 511u);
        }
        reader.CloseAll();
    }
    // Both loops have closed their readers, and no damaged text may leave an entry of the shared
    // pool in use.
    EXPECT_EQ(ScriptReader::OpenScriptFileCount(), 0);
}

TEST_F(ScriptFiles, WriterThatCannotOpenDropsItsOutput)
{
    LogCapture log;
    ScriptReader writer;
    EXPECT_FALSE(writer.OpenWrite("no-such-folder/out.txt"));
    EXPECT_TRUE(log.contains("file 'no-such-folder/out.txt' not opened"));
    // A failed open leaves the writer usable: the calls below are accepted and their output goes
    // nowhere, so callers need not guard each write.
    writer.WriteWord("ignored");
    writer.WriteNewLine(true);
    writer.WriteFloat(2.0f);
    writer.CloseAll();
}

TEST(ScriptReader, ResetForgetsDefinesAndState)
{
    ScriptReader reader;
    reader.Define("A", "1");
    reader.SetNameCounter(7);
    // The missing #ENDIF is deliberate. It leaves depth 1 behind, which gives Reset an open level
    // to clear along with the open buffer.
    std::string text = "#IFDEF A x";
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size())));
    EXPECT_EQ(AllTokens(reader), Tokens{"x"});
    EXPECT_EQ(reader.GetConditionalDepth(), 1);
    reader.Reset();
    EXPECT_EQ(ScriptReader::OpenScriptFileCount(), 0);
    EXPECT_EQ(reader.FindDefine("A"), nullptr);
    EXPECT_EQ(reader.GetNameCounter(), 0);
    EXPECT_EQ(reader.GetConditionalDepth(), 0);
    // With the define gone the same condition now fails, so x is hidden and y appears only because
    // the depth started from 0 again.
    std::string again = "#IFDEF A x #ENDIF y";
    ASSERT_TRUE(reader.OpenBuffer(again.data(), static_cast<int>(again.size())));
    EXPECT_EQ(AllTokens(reader), Tokens{"y"});
    reader.CloseAll();
}

} // namespace script_reader_test
