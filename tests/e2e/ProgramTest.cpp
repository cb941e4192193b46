// The program itself, started from a game tree as a user would start it.
#include "Headless.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace program_test {

namespace {
namespace fs = std::filesystem;

struct ProgramTree {
    TempDir dir;
    std::string exe;
    // A copy of the assembled game tree with the demo data.
    ProgramTree() {
        fs::copy(GRAVONNE_GAME_TREE, dir.path() + "/game", fs::copy_options::recursive);
        fs::create_directories(dir.path() + "/docs");
        fs::create_directories(dir.path() + "/run");
        exe = dir.path() + "/game/pc/bin/gravonne";
    }
    // Only the program and the installer's values.
    explicit ProgramTree(const std::string& installedLine) {
        fs::create_directories(dir.path() + "/game/pc/bin");
        fs::create_directories(dir.path() + "/game/pc/data");
        fs::create_directories(dir.path() + "/docs");
        fs::create_directories(dir.path() + "/run");
        exe = dir.path() + "/game/pc/bin/gravonne";
        fs::copy_file(GRAVONNE_BINARY, exe);
        dir.write("game/registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Velmira\\Gravonne]\n" + installedLine);
    }
    // Starts the program from an unrelated working folder.
    // With standard error sent to `errorFile` when given.
    pid_t start(const std::string& errorFile = "") const {
        std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                        "ALSOFT_DRIVERS=null", "XDG_RUNTIME_DIR=" + dir.path() + "/run",
                                        "XDG_DOCUMENTS_DIR=" + dir.path() + "/docs", "HOME=" + dir.path(),
                                        "GV_REPORT_FIRST_PRESENT=1"};
        for (char** e = environ; *e; ++e) {
            std::string s = *e;
            if (s.rfind("PATH=", 0) == 0 || s.rfind("ASAN_OPTIONS=", 0) == 0 || s.rfind("LSAN_OPTIONS=", 0) == 0) {
                env.push_back(s);
            }
        }
        std::vector<char*> envp;
        for (std::string& s : env) {
            envp.push_back(s.data());
        }
        envp.push_back(nullptr);
        std::string program = exe;
        char* argv[] = {program.data(), nullptr};
        pid_t pid = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, "/");
        if (!errorFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        EXPECT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
};

// Waits up to `seconds` for the process; its exit status, or -1 when it is still running.
int WaitFor(pid_t pid, double seconds) {
    for (int i = 0;; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (i >= seconds * 20) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
// Reads the file until it holds `text` or the process has ended; the file's text. No
// time limit but ctest's: a slow machine only takes longer.
std::string WaitForText(const std::string& file, const std::string& text, pid_t pid, int* status) {
    *status = -1;
    for (;;) {
        std::ifstream in(file);
        std::stringstream content;
        content << in.rdbuf();
        if (content.str().find(text) != std::string::npos || *status != -1) {
            return content.str();
        }
        *status = WaitFor(pid, 0.05);
    }
}
} // namespace

TEST(Program, RunsUntilAskedToCloseAndASecondCopyLeavesQuietly) {
    // The whole demo tree: without its data the first copy would end on its own at the
    // front end's load, which a slow second start can come after.
    ProgramTree tree;
    pid_t first = tree.start();
    ASSERT_GT(first, 0);
    // The save folder is made after the single-instance lock is taken: once it is
    // there, a second copy must find the first. No time limit but ctest's.
    const std::string saveFolder = tree.dir.path() + "/docs/Gravonne";
    int status = -1;
    while (!fs::is_directory(saveFolder) && (status = WaitFor(first, 0.05)) == -1) {
    }
    ASSERT_EQ(status, -1) << "the game ended before it made its save folder";
    pid_t second = tree.start();
    EXPECT_EQ(WaitFor(second, 120.0), 0) << "the second copy leaves at once";
    EXPECT_EQ(WaitFor(first, 0.0), -1) << "the game keeps running";
    kill(first, SIGTERM); // a close request
    EXPECT_EQ(WaitFor(first, 120.0), 0);
}

TEST(Program, NotInstalledLeavesQuietly) {
    for (const char* line : {"Installed=0\n", ""}) {
        ProgramTree tree(line);
        pid_t pid = tree.start();
        EXPECT_EQ(WaitFor(pid, 120.0), 0) << line;
        EXPECT_FALSE(fs::exists(tree.dir.path() + "/docs/Gravonne")) << "start-up ended before the folders";
    }
}

TEST(Program, StartsFromTheGameTreeAndLoadsItsStartUpData) {
    ProgramTree tree;
    const std::string log = tree.dir.file("stderr.txt");
    pid_t pid = tree.start(log);
    ASSERT_GT(pid, 0);
    // Start-up data is loaded before the first frame is presented.
    int status = -1;
    WaitForText(log, "first frame presented", pid, &status);
    EXPECT_EQ(status, -1) << "the game keeps running";
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitFor(pid, 120.0), 0);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
#if GV_DEBUG_LOG
    // The debug log shows the data-file index read and the menu archive mapped.
    EXPECT_NE(text.str().find("files, "), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Finished mapping data for archive PCMENUARC.arc"), std::string::npos) << text.str();
#endif
    EXPECT_EQ(text.str().find("did not load"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("ERROR"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("runtime error"), std::string::npos) << text.str();
}

TEST(Program, StartedInEachLanguageItLoadsThatLanguagesTexts) {
#if !GV_DEBUG_LOG
    GTEST_SKIP() << "the log is written by debug builds only";
#else
    // "Installed" 1 selects English, 2 to 5 the languages 1 to 4.
    for (int installed = 1; installed <= 5; ++installed) {
        const int language = installed - 1;
        ProgramTree tree;
        tree.dir.write("game/registry.ini",
                       "[HKEY_LOCAL_MACHINE\\Software\\Velmira\\Gravonne]\nInstalled=" + std::to_string(installed) + "\n");
        const std::string logFile = tree.dir.file("stderr.txt");
        pid_t pid = tree.start(logFile);
        ASSERT_GT(pid, 0);
        // Wait for the front end's second table (or for the program to end).
        int status = -1;
        const std::string log = WaitForText(logFile, "text::LoadSection(5) loading from", pid, &status);
        if (status == -1) {
            kill(pid, SIGTERM);
            EXPECT_EQ(WaitFor(pid, 120.0), 0) << installed;
        }
        char table0[32], table5[32];
        snprintf(table0, sizeof(table0), "TEXT%02d00.LDA", language);
        snprintf(table5, sizeof(table5), "TEXT%02d05.LDA", language);
        // Both tables come from game/lang/ through the data-file index.
        EXPECT_NE(log.find(std::string("text::LoadSection(0) loading from ..\\..\\lang\\") + table0), std::string::npos)
            << installed << "\n" << log;
        EXPECT_NE(log.find(std::string("text::LoadSection(5) loading from ..\\..\\lang\\") + table5), std::string::npos)
            << installed << "\n" << log;
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    }
#endif
}

} // namespace program_test
