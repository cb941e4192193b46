// Start-up to the first presented frame: the release game tree's program, headless,
// against a bare SDL2 + OpenGL 3.3 program that presents once, in the same run and
// alternating. Each run ends at the line "first frame presented" on standard error
// (the game writes it when GV_REPORT_FIRST_PRESENT is set). Goal: under 2 times.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Seconds from the spawn to the marker line, or a negative number when it never came.
double TimeToFirstPresent(const std::string& exe, const std::string& home) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen",       "SDL_AUDIODRIVER=dummy",
                                    "ALSOFT_DRIVERS=null",             "GV_REPORT_FIRST_PRESENT=1",
                                    "XDG_RUNTIME_DIR=" + home + "/run", "XDG_DOCUMENTS_DIR=" + home + "/docs",
                                    "HOME=" + home};
    for (char** e = environ; *e; ++e) {
        if (strncmp(*e, "PATH=", 5) == 0) {
            env.emplace_back(*e);
        }
    }
    std::vector<char*> envp;
    for (std::string& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string program = exe;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    std::string seen;
    double seconds = -1;
    char buffer[4096];
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) {
            break;
        }
        const ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        seen.append(buffer, static_cast<size_t>(got));
        if (seen.find("first frame presented\n") != std::string::npos) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (seen.size() > (1u << 20)) {
            seen.erase(0, seen.size() - 64);
        }
    }
    kill(pid, SIGTERM);
    // Keep draining so that a program writing at exit never blocks on a full pipe.
    while (read(pipeFds[0], buffer, sizeof(buffer)) > 0) {
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 10;
    const std::string game = std::string(GRAVONNE_GAME_TREE) + "/pc/bin/gravonne";
    const std::string bare = BARE_PRESENT_PROGRAM;
    char pattern[] = "/tmp/gravonne-startup-XXXXXX";
    if (!mkdtemp(pattern)) {
        return 1;
    }
    const std::string home = pattern;
    fs::create_directories(home + "/run");
    fs::create_directories(home + "/docs");
    std::vector<double> gameTimes, bareTimes;
    for (int i = 0; i < rounds; ++i) {
        const double g = TimeToFirstPresent(game, home);
        const double b = TimeToFirstPresent(bare, home);
        if (g < 0 || b < 0) {
            fprintf(stderr, "round %d: %s never presented a frame\n", i, g < 0 ? "the game" : "the bare program");
            fs::remove_all(home);
            return 1;
        }
        gameTimes.push_back(g);
        bareTimes.push_back(b);
    }
    fs::remove_all(home);
    const double g = Median(gameTimes), b = Median(bareTimes);
    printf("first present: game %.1f ms, bare SDL2 + OpenGL 3.3 %.1f ms (medians of %d): %.2f times\n", g * 1e3,
           b * 1e3, rounds, g / b);
    return 0;
}
