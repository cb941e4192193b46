/*
 * Exercises the shell's small services: the table of game folders, the mapping of development
 * paths, clip file names, the pending fatal message and screenshot naming. Tests that touch the
 * disk first create an InTree, which moves the process into a temporary game/pc/bin and redirects
 * the documents folder; GamePaths::setUp() then derives its folders from those two places, so it
 * has to run after the InTree exists. The working folder, the documents override, the shared
 * GamePaths instance, the pending message and the screenshot counter outlive a single test. Tests
 * therefore reset such state or compute their expectations from its current value.
 */
#include "Headless.h"
#include "platform/win32/Shell.h"
#include "shell/ClipNames.h"
#include "shell/FatalMessage.h"
#include "shell/GamePaths.h"
#include "shell/InGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace shell_services_test {

namespace {
// Runs a test from inside a game tree laid out in a temporary folder, with its own
// documents folder.
struct InTree {
    // Members are destroyed after the destructor's body, so the process has already left this
    // folder when it is removed.
    TempDir dir;
    std::string oldCwd;
    InTree() {
        std::filesystem::create_directories(dir.path() + "/game/pc/bin");
        std::filesystem::create_directories(dir.path() + "/docs");
        oldCwd = std::filesystem::current_path();
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_EQ(chdir((dir.path() + "/game/pc/bin").c_str()), 0);
        SetDocumentsFolderOverride((dir.path() + "/docs").c_str());
    }
    ~InTree() {
        SetDocumentsFolderOverride(nullptr);
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    }
};
} // namespace

TEST(GamePaths, DefaultsThenFoldersAroundTheWorkingFolder) {
    GamePaths paths;
    EXPECT_STREQ(paths.getPath(GamePaths::DATA), "c:\\pro\\gvx\\pc\\data\\");
    EXPECT_STREQ(paths.getPath(GamePaths::VIDEOS), "c:\\pro\\gvx\\pc\\videos\\");
    // An index with no folder gives an empty string, not null.
    EXPECT_STREQ(paths.getPath(7), "");

    InTree tree;
    paths.setUp();
    // Read after the InTree has changed folder. The expected values use this resolved path and not
    // tree.dir.path(), which could differ if the temporary folder is reached through a symbolic
    // link.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_TRUE(paths.isSetUp());
    // Entries are joined with backslashes and keep their ".." parts unresolved: from game/pc/bin,
    // one step up leads to game/pc/data and two steps up to game/lang.
    EXPECT_EQ(paths.getPath(GamePaths::DATA), cwd + "\\..\\data\\");
    EXPECT_EQ(paths.getPath(GamePaths::LANGUAGE), cwd + "\\..\\..\\lang\\");
    EXPECT_EQ(paths.getPath(GamePaths::SCRIPTS), cwd + "\\..\\..\\GameSpecific\\scripts\\");
    EXPECT_EQ(paths.getPath(GamePaths::PROGRAM), cwd + "\\");
    EXPECT_EQ(paths.getPath(GamePaths::VIDEOS), cwd + "\\..\\videos\\");
    EXPECT_EQ(paths.getPath(GamePaths::SAVE), tree.dir.path() + "/docs\\Gravonne\\");
    EXPECT_TRUE(std::filesystem::is_directory(tree.dir.path() + "/docs/Gravonne")) << "the save folder is made";
}

// A documents folder that does not exist yet is made with the save folder; one that
// cannot be made is logged once.
TEST(GamePaths, TheSaveFolderIsMadeWithItsMissingParents) {
    InTree tree;
    // A regular file in the middle of a path makes folder creation fail whatever rights the user
    // running the test has.
    tree.dir.write("blocker", "a file where a folder would go");
    struct Case {
        const char* documents;
        bool made;
    };
    // The first path lacks three levels, the second exists already through InTree, and the third
    // runs through the blocker file.
    const Case cases[] = {{"/home/new/Documents", true}, {"/docs", true}, {"/blocker/Documents", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.documents);
        const std::string documents = tree.dir.path() + c.documents;
        SetDocumentsFolderOverride(documents.c_str());
        LogCapture log;
        GamePaths paths;
        paths.setUp();
        // The entry is set even when the folder could not be made; failure shows in the log and on
        // disk, not in the path.
        EXPECT_EQ(paths.getPath(GamePaths::SAVE), documents + "\\Gravonne\\");
        EXPECT_EQ(std::filesystem::is_directory(documents + "/Gravonne"), c.made);
        const std::string& text = log.text();
        size_t logged = 0;
        // Counts the occurrences, since a plain contains() would also pass if the message were
        // logged twice.
        for (size_t at = text.find("cannot be made"); at != std::string::npos; at = text.find("cannot be made", at + 1))
            ++logged;
        EXPECT_EQ(logged, c.made ? 0u : 1u) << text;
        if (!c.made) {
            EXPECT_NE(text.find(documents), std::string::npos) << "the log names the folder";
        }
    }
}

TEST(GamePaths, NoDocumentsFolderKeepsTheDefaultSaveEntry) {
    InTree tree;
    // An empty override stands for having no documents folder, so setUp() leaves the built-in save
    // entry in place.
    SetDocumentsFolderOverride("");
    GamePaths paths;
    paths.setUp();
    EXPECT_STREQ(paths.getPath(GamePaths::SAVE), "c:\\pro\\gvx\\pc\\");
}

TEST(GamePaths, DevelopmentPathsMapOntoTheInstalledFolders) {
    // Whether the shared instance has been set up depends on the tests that ran before, so the
    // expected prefixes are read from it instead of being written out.
    GamePaths* paths = GamePaths::getInstance();
    const std::string data = paths->getPath(GamePaths::DATA);
    const std::string lang = paths->getPath(GamePaths::LANGUAGE);
    const std::string scripts = paths->getPath(GamePaths::SCRIPTS);
    // Prefixes match without regard to case, while the rest of the name keeps its own spelling.
    // Paths outside the known folders come back unchanged.
    struct Case {
        const char* source;
        std::string expected;
    } cases[] = {
        {"c:\\pro\\gvx\\pc\\data\\LEVEL.ARC", data + "LEVEL.ARC"},
        {"C:\\PRO\\GVX\\LANG\\text0000.lda", lang + "text0000.lda"},
        {"c:\\pro\\gvx\\lang\\TEXT0000.LDA", lang + "TEXT0000.LDA"},
        {"c:\\pro\\gvx\\gamespecific\\scripts\\sky.txt", scripts + "sky.txt"},
        {"d:\\elsewhere\\file.txt", "d:\\elsewhere\\file.txt"},
        {"nofolder.txt", "nofolder.txt"},
    };
    char out[260];
    for (const Case& c : cases) {
        MapDevelopmentPath(c.source, out);
        EXPECT_EQ(out, c.expected) << c.source;
    }
    // 300 characters cannot fit the 260-byte buffer: the result is an empty string and a log line,
    // not a shortened path that might name another file.
    std::string tooLong(300, 'a');
    LogCapture log;
    MapDevelopmentPath(tooLong.c_str(), out);
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(log.contains("too long"));
}

// A clip's file number is its row, so inserting a name shifts the numbers of the rows after it.
// Strictly ascending strcmp order also rules out duplicate names.
TEST(ClipNames, TableIsSortedAndNumberedByPosition) {
    int count = 0;
    const ClipNameRow* rows = GetClipNameTable(&count);
    ASSERT_EQ(count, 57);
    for (int i = 0; i < count; ++i) {
        char expected[16];
        snprintf(expected, sizeof(expected), "%03d.dat", i);
        EXPECT_STREQ(rows[i].file, expected);
        if (i > 0) {
            EXPECT_LT(strcmp(rows[i - 1].clip, rows[i].clip), 0) << rows[i].clip;
        }
    }
    // The table's files are all of the form NNN.dat, so "logo" shows the fallback for a name
    // without a row: the name plus ".mpg". Two dots in a row are refused even without a separator,
    // as in "x..y".
    struct Case {
        const char* clip;
        const char* file;
    } cases[] = {
        {"cutscene1", "013.dat"}, {"cutscene2", "014.dat"}, {"INTRO", "021.dat"},
        {"outro", "040.dat"},     {"Sting", "050.dat"},     {"logo", "logo.mpg"},
        // Names with a folder in them never leave the videos folder.
        {"../logo", ""},          {"a/b", ""},              {"a\\b", ""},
        {"..", ""},               {"x..y", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetClipFileName(c.clip), c.file) << c.clip;
    }
    std::string tooLong(70, 'x');
    EXPECT_STREQ(GetClipFileName(tooLong.c_str()), "");
}

TEST(FatalMessage, OnlyTheLastMessageIsPendingAndItIsEnglish) {
    ClearPendingFatalMessage();
    EXPECT_STREQ(GetPendingFatalMessage(), "");
    SetFatalMessage(FATAL_SOUND_HARDWARE);
    SetFatalMessage(FATAL_NO_VIDEO_MEMORY);
    EXPECT_STREQ(GetPendingFatalMessage(), "Not enough video memory for selected display resolution.");
    // An unknown id leaves the pending message as it was.
    SetFatalMessage(99);
    EXPECT_STREQ(GetPendingFatalMessage(), "Not enough video memory for selected display resolution.");
    for (int id = 1; id <= 6; ++id) {
        for (int language = 0; language < 5; ++language) {
            EXPECT_NE(GetFatalMessageText(id, language), nullptr);
        }
    }
    // Without a language argument the text is the English one.
    EXPECT_STREQ(GetFatalMessageText(FATAL_TOO_FEW_COLOURS), "Gravonne requires 256 or more colours");
    // The message is process-wide; other tests expect none to be pending.
    ClearPendingFatalMessage();
}

TEST(Screenshots, NamesSkipFilesThatExistAndContinueFromTheLast) {
    InTree tree;
    // Points the shared instance's save entry at this tree, where the existing screenshots are
    // placed.
    GamePaths::getInstance()->setUp();
    const std::string save = tree.dir.path() + "/docs/Gravonne/";
    TempDir& dir = tree.dir;
    dir.write("docs/Gravonne/screenshot000.jpg", "x");
    dir.write("docs/Gravonne/screenshot001.jpg", "x");
    ResetScreenshotCounter();
    std::string name = NextScreenshotName();
    // "screenshot002.jpg" has 17 characters; comparing the tail leaves out the folder part with
    // its mixed separators.
    EXPECT_EQ(name.substr(name.size() - 17), "screenshot002.jpg");
    // Asking for a name does not create the file, so the test writes it before asking for the next
    // one.
    dir.write("docs/Gravonne/screenshot002.jpg", "x");
    name = NextScreenshotName();
    EXPECT_EQ(name.substr(name.size() - 17), "screenshot003.jpg");
    ResetScreenshotCounter();
}

} // namespace shell_services_test
