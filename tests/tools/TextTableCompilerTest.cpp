// The text-table compiler: the table bytes, the choice of width, errors with file and
// line, copies of English tables, and the demo texts as the game reads them.
#include <thread>
#include "TextTableCompiler.h"
#include "core/FileList.h"
#include "core/Text.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace text_table_compiler_test {

namespace {
namespace fs = std::filesystem;

// Feeds small sources to the text-table compiler and compares the encoded bytes or the error text,
// then lets the game's text module load compiled tables. The early tests stay in memory and go
// through Parse; the last two run inside InFolder, which moves the process to the table folder and
// prepares the text module and the string pool. There, sections are loaded by polling before their
// texts are read. The working folder, the loaded tables and the pool are shared by the whole
// process, so InFolder restores or releases them when it goes out of scope.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
// Low byte first: 7 becomes 07 00 00 00. The braced list keeps zero bytes, which a C string would
// end at.
std::string U32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// The path is fixed, so expected messages can name lang/X/00.txt. The defaults make the source an
// English table of section 0.
bool Parse(const std::string& source, textc::Table* table, std::string* error, int language = 0, int section = 0,
           const textc::Table* english = nullptr) {
    return textc::ParseSource(source, "lang/X/00.txt", language, section, english, table, error);
}

// Keeps only the low byte of each character, so U+2191 comes out as 0x91. That is enough for ASCII
// texts and format codes; wide text is compared through GetWide instead.
std::string Text(const lstring& s) {
    std::string out;
    for (int32_t i = 0; s.GetChar(i) != 0; ++i) {
        out.push_back(static_cast<char>(s.GetChar(i)));
    }
    return out;
}

// The argument codes of a format ("#S1", "#D2", "#*1", ...), the kind letter folded
// to the code it reads as (D and I are one kind).
std::multiset<std::string> ArgumentCodes(const std::string& format) {
    // A multiset ignores the order, which a translation may change, but still notices an argument
    // that is used twice or dropped.
    std::multiset<std::string> codes;
    for (size_t i = 0; i + 2 < format.size(); ++i) {
        if (format[i] != '#') continue;
        // A doubled '#' is a literal one. Skipping both keeps "##D1" from being counted as the
        // argument D1.
        if (format[i + 1] == '#') {
            ++i;
            continue;
        }
        // The cast matters because toupper is undefined for negative values, which a char above
        // 0x7F can be.
        char kind = char(std::toupper(static_cast<unsigned char>(format[i + 1])));
        if (kind == 'I') kind = 'D';
        if (std::string("DFS*C").find(kind) == std::string::npos) continue;
        codes.insert(std::string(1, kind) + format[i + 2]);
    }
    return codes;
}

// Runs in the folder the tables are in, without a data-file index, so the text
// module opens them from disk.
class InFolder {
public:
    // The old folder is stored by the initializer, before chdir changes it. An lstring in a test
    // must be declared after this object, so that it is destroyed before the destructor releases
    // the pool.
    explicit InFolder(const std::string& folder) : m_Old(fs::current_path().string()) {
        EXPECT_EQ(chdir(folder.c_str()), 0);
        FileList::GetInstance()->Close();
        text::UnloadAll();
        lstring::InitSlots(200);
    }
    ~InFolder() {
        text::UnloadAll();
        text::SetLanguage(0);
        lstring::Release();
        EXPECT_EQ(chdir(m_Old.c_str()), 0);
    }

private:
    std::string m_Old;
};

// Gives back the first result that is not LOAD_BUSY, so a failed load ends the loop too and the
// caller has to compare with LOAD_DONE.
int32_t Load(int32_t section) {
    int32_t r = text::LOAD_BUSY;
    while (r == text::LOAD_BUSY) {  // until the read ends, however slow the machine
        r = text::LoadSection(section);
        if (r == text::LOAD_BUSY) std::this_thread::yield();
    }
    return r;
}

// Polls a language change to its end.
int32_t SetLanguage(int32_t language) {
    // -1 is the "still changing" answer and also the start value that lets the loop run once;
    // callers expect 0 at the end.
    int32_t r = -1;
    while (r == -1) {
        r = text::SetLanguage(language);
        if (r == -1) std::this_thread::yield();
    }
    return r;
}

} // namespace

TEST(TextTableCompiler, WritesTheTableLayout) {
    textc::Table table;
    std::string error;
    ASSERT_TRUE(Parse("; comment\n\n0 Hi\n2 \xC3\xA9\xE2\x82\xAC  \r\n", &table, &error)) << error;
    ASSERT_EQ(table.strings.size(), 3u);
    EXPECT_EQ(table.strings[1], u"") << "a gap is an empty string";
    EXPECT_EQ(table.strings[2], u"\u00e9\u20ac") << "trailing blanks and the CR are dropped";
    // 8-bit: é is 0xE9 and € is 0x80 in Windows-1252.
    const std::string expected8 = std::string("LDA0") + U32(0) + U32(0) + U32(7) + U32(3) + U32(0) + U32(3) + U32(4) +
                                  U32(0) + std::string("Hi\0\0\xE9\x80\0", 7);
    // After the tag come language 0, section 0, 7 bytes of text and 3 strings, then the byte
    // offsets 0, 3 and 4: "Hi" with its zero takes three bytes, the empty string one. The explicit
    // length 7 keeps the embedded zeros in the expected string.
    EXPECT_EQ(Bytes(textc::Encode(table)), expected8);

    // One character outside Windows-1252 makes the whole table 16-bit.
    ASSERT_TRUE(Parse("0 a\n1 \xE2\x86\x91\n", &table, &error, 3, 5)) << error;
    // The same table object is used again, and the count of 2 expected below means that the three
    // earlier strings must be gone.
    const std::string expected16 = std::string("LDA1") + U32(3) + U32(5) + U32(8) + U32(2) + U32(0) + U32(4) + U32(0) +
                                   std::string("a\0\0\0\x91\x21\0\0", 8);
    // Sizes and offsets stay in bytes: "a" and its terminator take four, so the second string
    // starts at 4. The arrow U+2191 is stored as 91 21.
    EXPECT_EQ(Bytes(textc::Encode(table)), expected16);
    EXPECT_EQ(textc::TableFileName(3, 5), "text0305.lda");
}

TEST(TextTableCompiler, Windows1252Mapping) {
    struct Case {
        char16_t c;
        int byte; // -1: none
    };
    for (const Case& c : std::vector<Case>{{u'A', 'A'}, {0x20AC, 0x80}, {0x2026, 0x85}, {0x0178, 0x9F},
                                           {0x00FF, 0xFF}, {0x00D1, 0xD1}, {0x2191, -1}, {0x0141, -1}}) {
        uint8_t b = 0;
        // The return value alone says whether a mapping exists; the byte is compared only where
        // one is expected. The cast makes a failure print the code as a number.
        EXPECT_EQ(textc::ToWindows1252(c.c, &b), c.byte >= 0) << static_cast<int>(c.c);
        if (c.byte >= 0) {
            EXPECT_EQ(b, c.byte);
        }
    }
}

TEST(TextTableCompiler, FailsWithFileAndLine) {
    struct Case {
        const char* source;
        const char* message;
    };
    // The sources are chosen for distinct failures: C2 85 is well-formed UTF-8 for a control
    // character, a lone C3 is cut short, C0 AF is an overlong form, and U+1F600 does not fit in
    // one 16-bit unit. The first case also shows that comment lines count towards the line number.
    const std::vector<Case> cases = {
        {"1 a\n; x\n1 b\n", "lang/X/00.txt:3: index 1 is given twice (first at line 1)"},
        {"0 #\n", ":1: bad '#' code: '#' at the end"},
        {"0 ok\n0x02 #D\n", ":2: bad '#' code: \"#D\" needs an argument number 1 to 9"},
        {"0 #D0\n", ":1: bad '#' code"},
        {"0 #Q\n", ":1: bad '#' code \"#Q\""},
        {"0 #@\n", ":1: bad '#' code: \"#@\" needs a glyph"},
        {"0 a\tb\n", ":1: control character U+0009"},
        {"0 \xC2\x85\n", ":1: control character U+0085"},
        {"0 \xFF\n", ":1: invalid UTF-8"},
        {"0 \xC3\n", ":1: invalid UTF-8"},
        {"0 \xC0\xAF\n", ":1: invalid UTF-8"},
        {"0 \xF0\x9F\x98\x80\n", ":1: character U+1F600 cannot be written"},
        {"0x06000001 x\n", ":1: text id 0x06000001 is not in section 0"},
        {"12a x\n", ":1: bad index \"12a\""},
        {"2000000 x\n", ":1: index 2000000 is beyond"},
        {"@copy ENG\n", ":1: an English table cannot be a copy"},
        {"@include x\n", ":1: unknown directive"},
    };
    for (const Case& c : cases) {
        textc::Table table;
        std::string error;
        EXPECT_FALSE(Parse(c.source, &table, &error)) << c.source;
        // A substring search, so most cases can leave out the path and start at the line number.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.source << " -> " << error;
    }
    // Valid codes pass.
    textc::Table table;
    std::string error;
    // Letter codes pass in both cases, "##" is a literal, and "#@" takes the following x as its
    // glyph.
    EXPECT_TRUE(Parse("0 ##a# b#B#b#N#n#D1#d2#I3#i4#F5#f6#*7#@x#S8#s9#C1#c2#-\n", &table, &error)) << error;
}

TEST(TextTableCompiler, CopiesOfEnglishTablesAndFullIds) {
    textc::Table english;
    std::string error;
    // The high byte of a full id is the section and the rest is the index, so 0x05000024 and 0x25
    // name neighbours in section 5. The table reaches up to its highest index, hence 0x26 strings.
    ASSERT_TRUE(Parse("0x05000024 Not bound\n0x25 Up\n", &english, &error, 0, 5)) << error;
    EXPECT_EQ(english.strings.size(), 0x26u);
    textc::Table french;
    // Copied strings get the tag in front, while an index given afterwards replaces the copy
    // without counting as a duplicate.
    ASSERT_TRUE(Parse("@copy ENG [FR]\n0x25 Haut\n", &french, &error, 1, 5, &english)) << error;
    EXPECT_EQ(french.strings[0x24], u"[FR] Not bound");
    EXPECT_EQ(french.strings[0x25], u"Haut");
    EXPECT_EQ(french.strings[0], u"") << "empty strings stay empty";
    EXPECT_FALSE(Parse("0 x\n@copy ENG\n", &french, &error, 1, 5, &english));
    EXPECT_NE(error.find(":2: \"@copy\" must come before the strings"), std::string::npos) << error;
    EXPECT_FALSE(Parse("@copy ENG\n", &french, &error, 1, 5, nullptr));
    EXPECT_NE(error.find("no English table of section 5"), std::string::npos) << error;
    EXPECT_FALSE(Parse("@copy GER\n", &french, &error, 1, 5, &english));
}

TEST(TextTableCompiler, CompilesAFolderThatTheGameReads) {
    TempDir dir;
    dir.write("lang/ENG/00.txt", "0 Hello\n1 F#D1\n");
    dir.write("lang/ITA/00.txt", "@copy ENG\n0 Freccia \xE2\x86\x91\n");
    dir.write("lang/notes.txt", "not a table");
    // Nothing in lang yields this table, so the compile has to delete it; otherwise the game could
    // still load a text with no source.
    dir.write("out/text0403.lda", "a table whose source is gone");
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(textc::CompileFolder(dir.file("lang"), dir.file("out"), &written, &error)) << error;
    EXPECT_EQ(written, (std::vector<std::string>{"text0000.lda", "text0300.lda"}));
    EXPECT_FALSE(fs::exists(dir.file("out/text0403.lda")));

    InFolder in(dir.file("out"));
    ASSERT_EQ(Load(0), text::LOAD_DONE);
    EXPECT_STREQ(text::GetNarrow(0), "Hello");
    lstring f;
    text::Format(&f, text::Get(1), 11);
    EXPECT_EQ(Text(f), "F11");
    // Section 0 is not loaded again by hand, so the change of language itself must have brought in
    // the Italian table.
    ASSERT_EQ(SetLanguage(3), 0);
    // Must stop the test on null, since building a u16string from a null pointer is undefined.
    ASSERT_NE(text::GetWide(0), nullptr);
    EXPECT_EQ(std::u16string(text::GetWide(0)), u"Freccia \u2191");
    // This string came through "@copy ENG" without a tag, so it is unchanged, yet it is read as
    // wide because the arrow in string 0 made the whole table 16-bit.
    EXPECT_EQ(std::u16string(text::GetWide(1)), u"F#D1");

    // Bad sources stop the build with the file and line.
    dir.write("lang/GER/07.txt", "0 ok\n1 #\n");
    EXPECT_FALSE(textc::CompileFolder(dir.file("lang"), dir.file("out"), nullptr, &error));
    EXPECT_NE(error.find("GER/07.txt:2: bad '#' code"), std::string::npos) << error;
    // Each bad source is removed before the next is added, so the next error can only come from
    // the new one. The POR folder stays, because the program run below needs it.
    fs::remove(dir.file("lang/GER/07.txt"));
    dir.write("lang/GER/7.txt", "0 x\n");
    EXPECT_FALSE(textc::CompileFolder(dir.file("lang"), dir.file("out"), nullptr, &error));
    EXPECT_NE(error.find("named NN.txt"), std::string::npos) << error;
    fs::remove(dir.file("lang/GER/7.txt"));
    fs::create_directories(dir.file("lang/POR"));
    EXPECT_FALSE(textc::CompileFolder(dir.file("lang"), dir.file("out"), nullptr, &error));
    EXPECT_NE(error.find("not a language folder"), std::string::npos) << error;

    // The program reports the same and fails.
    const std::string command = std::string(GV_TEXTC_EXE) + " --out " + dir.file("out") + " " + dir.file("lang") +
                                " 2>" + dir.file("err.txt");
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it is unpacked; a program ended by
    // a signal does not pass as a failure with code 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(dir.read("err.txt").find("not a language folder"), std::string::npos);
}

TEST(TextTableCompiler, TheDemoTextsHoldWhatTheGameAsksFor) {
    // The game tree's tables, as the build made them.
    InFolder in(GV_GAME_LANG_DIR);
    int wideTables = 0;
    // Filled during the pass for language 0, so English has to come first; later passes only
    // compare with it.
    std::map<uint32_t, std::multiset<std::string>> englishCodes;
    for (int language = 0; language < text::LANGUAGE_COUNT; ++language) {
        ASSERT_EQ(SetLanguage(language), 0);
        for (int section : {0, 3, 5}) {
            ASSERT_EQ(Load(section), text::LOAD_DONE) << language << "/" << section;
            // Compares addresses: a missing text is answered with the one Undefined object,
            // whatever its content.
            ASSERT_NE(&text::Get(text::MakeId(section, 0)), &text::Undefined()) << language << "/" << section;
        }
        for (uint32_t id = 0x05000024; id <= 0x05000046; ++id) {
            EXPECT_GT(text::Get(id).Length(), 0) << language << " " << std::hex << id;
        }
        // Ids without a high byte belong to section 0, so the plain index serves as the id.
        for (uint32_t index = 131; index <= 140; ++index) {
            EXPECT_GT(text::Get(index).Length(), 0) << language << " " << index;
        }
        EXPECT_EQ(Text(text::Get(25)), "#C1");
        if (language == 0) {
            for (uint32_t section : {0u, 3u, 5u}) {
                for (uint32_t index = 0; index < 4000; ++index) {
                    const uint32_t id = text::MakeId(section, index);
                    englishCodes[id] = ArgumentCodes(Text(text::Get(id)));
                }
            }
        }
        // Every translated format takes the arguments of the English one, code for code
        // (the callers pass one set of arguments whatever the language).
        for (uint32_t section : {0u, 3u, 5u}) {
            for (uint32_t index = 0; index < 4000; ++index) {
                const uint32_t id = text::MakeId(section, index);
                const std::string here = Text(text::Get(id));
                // Gaps in a translation are skipped; only texts that exist are held to the English
                // arguments.
                if (here.empty() || here == "undefined") continue;
                EXPECT_EQ(ArgumentCodes(here), englishCodes[id]) << language << " " << std::hex << id << ": " << here;
            }
        }
        // The main menu's two quit buttons (318 to the title, 0x05000052 out of the game)
        // say where they go: two texts, neither the bare "Quit" of the post's menu (178).
        const std::string toTitle = Text(text::Get(318)), outOfGame = Text(text::Get(0x05000052));
        EXPECT_NE(toTitle, outOfGame) << language;
        for (const std::string& quit : {toTitle, outOfGame}) {
            EXPECT_GT(quit.size(), Text(text::Get(178)).size()) << language << " " << quit;
        }
        // F11 and a button name come out of their formats.
        lstring key;
        text::Format(&key, text::Get(0x05000034), 11);
        EXPECT_EQ(Text(key), "F11");
        text::Format(&key, text::Get(0x0500003F), "-");
        EXPECT_NE(Text(key).find('-'), std::string::npos);
        for (int section : {0, 3, 5}) {
            // Width is a property of the whole table, so its first string answers for it.
            wideTables += text::Get(text::MakeId(section, 0)).IsWide() ? 1 : 0;
        }
        // Clears this language's sections, so the next pass starts with none loaded and loads its
        // own.
        text::UnloadAll();
    }
    EXPECT_GE(wideTables, 1) << "one table is 16-bit";
}

} // namespace text_table_compiler_test
