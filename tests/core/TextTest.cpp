// Localised text tables: loading, lookups, damaged tables, the language change, and
// loads through the packed data file while another section waits.
#include <thread>
#include "core/Cfile.h"
#include "core/FileList.h"
#include "core/Text.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "FileArcWriter.h"
#include "Headless.h"
#include "TextTableBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace text_test {

namespace {

// Short names for the table byte builders, so that each test can spell out a table on one line. N
// and W supply the string terminator; a string passed to Table without them stays unterminated,
// which the damaged-table cases rely on.
std::string U32(uint32_t v) { return LdaU32(v); }
std::string N(const std::string& s) { return LdaNarrow(s); }
std::string W(const std::u16string& s) { return LdaWide(s); }
std::string Table(char width, const std::vector<std::string>& strings) { return LdaTable(width, strings); }

// Reads characters up to the first zero and narrows each to one byte. Codes above 0xFF would lose
// their upper bits, so 16-bit strings are compared through GetWide instead.
std::string Text(const lstring& s) {
    std::string out;
    for (int32_t i = 0; s.GetChar(i) != 0; ++i) {
        out.push_back(static_cast<char>(s.GetChar(i)));
    }
    return out;
}

// Counts calls of the reload hook. SetUp zeroes it, so each test sees its own total.
int g_Reloads = 0;
void CountReload() { ++g_Reloads; }

// Runs each test in a temporary directory of its own, because tables are opened by bare file name.
// The text tables, language, string slots and file list are global, so they are reset on both
// sides of a test.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_OldCwd = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        // A file list left open could serve tables from a packed archive instead of the files a
        // test writes.
        FileList::GetInstance()->Close();
        // Unloading comes before the language reset: with no section loaded SetLanguage finishes
        // in one call, otherwise it would only begin a change that needs further calls.
        text::UnloadAll();
        text::SetLanguage(0);
        lstring::InitSlots(200);
        g_Reloads = 0;
        text::SetReloadHook(CountReload);
    }
    // Puts the global state back and drops the hook. The working directory is restored here
    // because dir is a member, destroyed only after TearDown has run.
    void TearDown() override {
        text::UnloadAll();
        text::SetLanguage(0);
        text::SetReloadHook(nullptr);
        lstring::Release();
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
        EXPECT_EQ(chdir(m_OldCwd.c_str()), 0);
    }
    // Polls a load to its end.
    static int32_t Load(int32_t section) {
        // Starting as busy makes the loop call LoadSection at least once; what comes back is then
        // LOAD_DONE or LOAD_FAILED.
        int32_t result = text::LOAD_BUSY;
        // Packed tables are read by the streaming worker, which may be slow on a busy
        // machine: poll until the load ends (a hang is caught by the test timeout).
        while (result == text::LOAD_BUSY) {
            result = text::LoadSection(section);
            if (result == text::LOAD_BUSY) std::this_thread::yield();
        }
        return result;
    }

    TempDir dir;
    std::string m_OldCwd;
};

} // namespace

TEST_F(TextTest, LooksUpEightBitAndSixteenBitTables) {
    EXPECT_EQ(&text::Get(0), &text::Undefined()) << "nothing loaded yet";
    EXPECT_EQ(Text(text::Get(0)), "undefined");
    EXPECT_FALSE(text::Undefined().HasCodes());

    // The first argument of Table selects the character width: '0' for 8-bit strings, '1' for
    // 16-bit ones.
    dir.write("text0000.lda", Table('0', {N("Hello"), N(""), N("Caf\xE9 #D1")}));
    dir.write("text0005.lda", Table('1', {W(u"Freccia \u2191"), W(u"x")}));
    LogCapture log;
    EXPECT_EQ(text::LoadSection(0), text::LOAD_DONE); // disk reads finish at once
    EXPECT_TRUE(log.contains("text::LoadSection(0) opening text0000.lda"));
    EXPECT_TRUE(log.contains("text::LoadSection(0) loading from text0000.lda"));
    EXPECT_TRUE(log.contains("nstrings 3"));
    EXPECT_EQ(Load(5), text::LOAD_DONE);

    EXPECT_EQ(Text(text::Get(text::MakeId(0, 0))), "Hello");
    EXPECT_EQ(Text(text::Get(text::MakeId(0, 1))), "");
    EXPECT_STREQ(text::GetNarrow(text::MakeId(0, 2)), "Caf\xE9 #D1");
    // The raw pointer is given only for the table's own width, so a caller that asks for the other
    // one gets null.
    EXPECT_EQ(text::GetWide(text::MakeId(0, 2)), nullptr);
    EXPECT_TRUE(text::Get(text::MakeId(0, 2)).HasCodes());
    // "#D1" counts as a code but not as a slot, so HasCodes and CountSlots answer different
    // questions.
    EXPECT_EQ(text::Get(text::MakeId(0, 2)).CountSlots(), 0);
    EXPECT_EQ(&text::Get(text::MakeId(0, 3)), &text::Undefined()) << "index equal to the count";
    // An id holds the section in its top byte and the string index below it: 0x05000001 is section
    // 5, string 1. 0x14 is 20, the first number past the last section, 19.
    EXPECT_EQ(&text::Get(0x14000000u), &text::Undefined()) << "section 20";
    EXPECT_EQ(&text::Get(0xFF000000u), &text::Undefined());
    EXPECT_EQ(&text::Get(text::MakeId(1, 0)), &text::Undefined()) << "section not loaded";

    EXPECT_EQ(text::GetNarrow(0x05000000u), nullptr);
    ASSERT_NE(text::GetWide(0x05000000u), nullptr);
    EXPECT_EQ(std::u16string(text::GetWide(0x05000000u)), u"Freccia \u2191");
    EXPECT_TRUE(text::Get(0x05000001u).IsWide());

    lstring cash;
    // The number takes the place of "#D1", and the text around it is kept.
    text::Format(&cash, text::Get(text::MakeId(0, 2)), 1500);
    EXPECT_EQ(Text(cash), "Caf\xE9 1500");

    log.clear();
    EXPECT_EQ(text::UnloadSection(5), 0);
    EXPECT_TRUE(log.contains(" text::Unload Section 5"));
    EXPECT_EQ(&text::Get(0x05000000u), &text::Undefined());
    EXPECT_EQ(text::UnloadAll(), 0);
    EXPECT_FALSE(text::IsSectionLoaded(0));
}

// Being loaded and having strings are separate: with a count of 0, even index 0 is out of range
// and falls back to the undefined string.
TEST_F(TextTest, AnEmptyTableLoadsAndGivesUndefined) {
    dir.write("text0003.lda", Table('0', {}));
    EXPECT_EQ(Load(3), text::LOAD_DONE);
    EXPECT_TRUE(text::IsSectionLoaded(3));
    EXPECT_EQ(&text::Get(text::MakeId(3, 0)), &text::Undefined());
}

TEST_F(TextTest, MissingOrDamagedTablesEndAtOnceWithAnEmptySection) {
    const std::string good = Table('0', {N("one"), N("two")});
    std::string countPastEnd = good;
    // Byte 16 holds the string count. Claiming 1000 strings in a table of two makes the offset
    // list reach beyond the data.
    countPastEnd.replace(16, 4, U32(1000));
    std::string offsetPastEnd = good;
    // Byte 24 lies in the offset list, so this points a string at byte 200, beyond the end of this
    // small table.
    offsetPastEnd.replace(24, 4, U32(200));
    std::string offsetIntoTerminatorlessTail = Table('0', {N("one"), "two"});
    std::string oddWide = Table('1', {W(u"ab"), W(u"c")});
    oddWide.replace(24, 4, U32(3));
    // The explicit length keeps the embedded zero. Three bytes make one whole 16-bit character and
    // a lone byte, so no complete 16-bit terminator can be found.
    const std::string wideEndsOdd = Table('1', {std::string("a\0b", 3)});
    struct Case {
        const char* what;
        std::string bytes; // empty: no file at all
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"missing", "", "text0000.lda did not open"},
        {"shorter than the header", std::string(10, '\0'), "shorter than its header"},
        {"count past the end", countPastEnd, "string count runs past the end"},
        {"offset past the end", offsetPastEnd, "runs past the end"},
        {"unterminated string", offsetIntoTerminatorlessTail, "runs past the end"},
        {"no terminator at all", Table('0', {"abc"}), "not terminated"},
        {"odd 16-bit offset", oddWide, "odd offset"},
        {"16-bit data ending on an odd byte", wideEndsOdd, "not terminated"},
    };
    for (const Case& c : cases) {
        // A good table is loaded before each damaged one, so the checks below also prove that a
        // failed load discards the old strings instead of leaving them readable.
        dir.write("text0000.lda", good);
        ASSERT_EQ(Load(0), text::LOAD_DONE) << c.what;
        ASSERT_EQ(Text(text::Get(0)), "one");
        std::filesystem::remove(dir.file("text0000.lda"));
        if (!c.bytes.empty()) {
            dir.write("text0000.lda", c.bytes);
        }
        LogCapture log;
        // Called directly rather than through Load, which would hide a busy result: the failure
        // has to come from the very first call.
        EXPECT_EQ(text::LoadSection(0), text::LOAD_FAILED) << c.what;
        EXPECT_TRUE(log.contains(c.logged)) << c.what << ": " << log.text();
        // A failed load still leaves the section marked as loaded, only without strings.
        EXPECT_TRUE(text::IsSectionLoaded(0)) << c.what;
        EXPECT_EQ(&text::Get(0), &text::Undefined()) << c.what << ": the section is left empty";
    }
    // Valid sections are 0 to 19, so these are the nearest numbers outside on either side.
    EXPECT_EQ(text::LoadSection(20), text::LOAD_FAILED);
    EXPECT_EQ(text::LoadSection(-1), text::LOAD_FAILED);
}

TEST_F(TextTest, ALanguageChangeReloadsExactlyTheLoadedSections) {
    for (int section : {0, 3, 5}) {
        // File names carry two digits of language and then two of section: text0103.lda is
        // language 1, section 3.
        dir.write("text000" + std::to_string(section) + ".lda", Table('0', {N("en" + std::to_string(section))}));
        dir.write("text010" + std::to_string(section) + ".lda", Table('0', {N("fr" + std::to_string(section))}));
    }
    for (int section : {0, 3, 5}) {
        ASSERT_EQ(Load(section), text::LOAD_DONE);
    }
    EXPECT_EQ(Text(text::Get(text::MakeId(3, 0))), "en3");

    LogCapture log;
    // Starts at 1 because the SetLanguage call just below is already the first call of the change.
    int calls = 1;
    int32_t result = text::SetLanguage(1);
    EXPECT_EQ(g_CurrentLanguage, 1) << "the new language is current from the first call";
    // A change advances only when SetLanguage is called again, so it is polled until it returns 0.
    // The limit of 100 turns a change that never ends into a failed check.
    for (; result != 0 && calls < 100; ++calls) {
        EXPECT_TRUE(text::IsLanguageChanging());
        result = text::SetLanguage(3); // a change under way ignores the argument
    }
    EXPECT_EQ(result, 0);
    // One call per section number passed over (each reload finishes at once here),
    // and the one that passes section 19.
    EXPECT_EQ(calls, 21);
    for (int section : {0, 3, 5}) {
        EXPECT_TRUE(log.contains("opening text010" + std::to_string(section) + ".lda")) << section;
        EXPECT_EQ(Text(text::Get(text::MakeId(section, 0))), "fr" + std::to_string(section));
    }
    // Section 1 was not loaded before the change, so its table must not be looked for.
    EXPECT_FALSE(log.contains("opening text0101.lda"));
    const std::string& t = log.text();
    // The first and last positions agree when the message occurs once, but also when it is absent,
    // since both are then npos; the next check rules that out.
    EXPECT_EQ(t.find("Language set to FRANCAIS"), t.rfind("Language set to FRANCAIS"));
    EXPECT_NE(t.find("Language set to FRANCAIS"), std::string::npos);
    EXPECT_EQ(g_Reloads, 1);
    EXPECT_EQ(text::GetLanguageCode(), 1);
    EXPECT_STREQ(text::GetLanguageSuffix(), "_FRE");

    // The current language: done at once, nothing reloaded.
    log.clear();
    EXPECT_EQ(text::SetLanguage(1), 0);
    EXPECT_FALSE(log.contains("opening"));
    EXPECT_EQ(g_Reloads, 1);

    // A language without some of the tables: the change passes over them.
    int guard = 0;
    // No language 2 tables were written, so each reload fails. The change must still reach its
    // end, leave those sections empty and call the hook once more.
    while (text::SetLanguage(2) != 0 && ++guard < 100) {
    }
    EXPECT_LT(guard, 100);
    EXPECT_EQ(g_CurrentLanguage, 2);
    EXPECT_EQ(&text::Get(text::MakeId(0, 0)), &text::Undefined());
    EXPECT_EQ(g_Reloads, 2);
}

TEST_F(TextTest, WithNothingLoadedTheLanguageIsSetAtOnceAndBadIndexesAreRefused) {
    LogCapture log;
    EXPECT_EQ(text::SetLanguage(4), 0);
    EXPECT_FALSE(text::IsLanguageChanging());
    EXPECT_EQ(g_CurrentLanguage, 4);
    EXPECT_TRUE(log.contains("Language set to ESPA\xD1OL"));
    // A later choice is not swallowed by the start-up call.
    EXPECT_EQ(text::SetLanguage(2), 0);
    EXPECT_EQ(g_CurrentLanguage, 2);
    // Valid languages are 0 to 4. A refused index has to leave the current language as it was.
    for (int32_t bad : {5, -1, 255}) {
        log.clear();
        EXPECT_EQ(text::SetLanguage(bad), text::LOAD_FAILED);
        EXPECT_TRUE(log.contains("no such language")) << bad;
        EXPECT_EQ(g_CurrentLanguage, 2);
    }
    // Loads use the language's code in the file name.
    dir.write("text0207.lda", Table('0', {N("de")}));
    EXPECT_EQ(Load(7), text::LOAD_DONE);
    EXPECT_EQ(Text(text::Get(text::MakeId(7, 0))), "de");
}

TEST_F(TextTest, TheLanguageTable) {
    // The hex escape stops before the O, which is not a hex digit, so \xD1 is a single Latin-1
    // byte.
    const char* names[] = {"ENGLISH", "FRANCAIS", "DEUTSCH", "ITALIANO", "ESPA\xD1OL"};
    const char* suffixes[] = {"_ENG", "_FRE", "_GER", "_ITA", "_SPA"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(text::GetLanguage(i), nullptr);
        EXPECT_STREQ(text::GetLanguage(i)->name, names[i]);
        EXPECT_STREQ(text::GetLanguage(i)->suffix, suffixes[i]);
        EXPECT_EQ(text::GetLanguageIndex(i), i);
    }
    // Outside the table the two lookups fail differently: GetLanguage gives null, GetLanguageIndex
    // gives -1.
    EXPECT_EQ(text::GetLanguage(5), nullptr);
    EXPECT_EQ(text::GetLanguageIndex(5), -1);
    EXPECT_EQ(text::GetLanguageIndex(-1), -1);
}

// Only one table read is pending at a time, whichever section is asked for. The test holds section
// 0's read back, asks for section 3, and checks that the bytes still end up in section 0.
TEST_F(TextTest, APendingReadBelongsToTheSectionThatOpenedIt) {
    // Both tables packed: their reads go through the streaming worker.
    std::vector<filearc::Entry> entries;
    for (int section : {0, 3}) {
        filearc::Entry e;
        e.name = "text000" + std::to_string(section) + ".lda";
        const std::string bytes = Table('0', {N("section " + std::to_string(section))});
        e.bytes.assign(bytes.begin(), bytes.end());
        entries.push_back(e);
    }
    filearc::Entry other;
    other.name = "other.bin";
    other.bytes.assign(64, 'o');
    entries.push_back(other);
    filearc::Output out;
    std::string error;
    ASSERT_TRUE(filearc::Build(entries, filearc::Options(), &out, &error)) << error;
    dir.write("cdfiles.dat", std::string(out.index.begin(), out.index.end()));
    dir.write("GVDATA.PAK", std::string(out.packed.begin(), out.packed.end()));
    ASSERT_EQ(FileList::GetInstance()->Open(("#" + dir.file("cdfiles.dat")).c_str(), (dir.path() + "/").c_str()), 1);
    // The packed path has to be in use here: the tables exist only inside the archive, and the
    // busy results below depend on its worker.
    ASSERT_TRUE(PCArchiveFileManager::isOpen());

    // Suspended, the worker serves at most the request it may be taking now (the
    // first one below), then stops: the table reads stay pending.
    PCArchiveFileManager::suspend();
    Cfile first;
    ASSERT_TRUE(first.Open("other.bin", Cfile::MODE_READ));
    // The read fills this buffer in the background, so it has to stay alive until the file is
    // closed below.
    char sink[64];
    first.ReadAsync(sink, 64);
    EXPECT_EQ(text::LoadSection(0), text::LOAD_BUSY);
    // This call finds section 0's read still pending and reports busy, without taking over that
    // file for section 3.
    EXPECT_EQ(text::LoadSection(3), text::LOAD_BUSY) << "the file is section 0's";
    EXPECT_FALSE(text::IsSectionLoaded(0));
    EXPECT_FALSE(text::IsSectionLoaded(3));
    PCArchiveFileManager::resume();
    // Polling section 3 alone is enough: those calls first complete the pending read for section
    // 0, then open and load section 3's own table.
    EXPECT_EQ(Load(3), text::LOAD_DONE);
    first.Close();
    EXPECT_EQ(Text(text::Get(text::MakeId(0, 0))), "section 0") << "finished into its own section";
    EXPECT_EQ(Text(text::Get(text::MakeId(3, 0))), "section 3");
}

} // namespace text_test
