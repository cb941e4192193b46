// The front end's load in frames: from the top state's set-up to the end of its last
// load step, on a copy of the release game tree, beside the frames the archive streaming
// worker alone needs for the same archives in the same program. The whole game runs
// headless in this process, first to time the load, then again with the archives
// streamed all at once as soon as the top state exists. Goal: at most 1.5 times.

#include "GameTree.h"
#include "core/Archive.h"
#include "frontend/GlobalTopState.h"
#include "platform/win32/Window.h"
#include "shell/CGVX.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The archives the load waits for (one of the ten load-screen pictures stands for the
// one it picks).
const char* const kArchives[] = {"AutoSave.arc",       "particles00.pdf.arc", "GLOBALMENUASSETS.arc",
                                 "RESOURCEICONS_ENG.arc", "LOAD_ENG.arc",      "LoadScreen0.arc",
                                 "Skids.arc"};

constexpr int32_t kOwnId = 9999;

struct Run {
    bool streamOnly = false;
    uint32_t frames = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    std::vector<Archive*> held;
};

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    ++run.frames;
    GSTopState* top = GSTopState::Instance();
    if (run.start == 0 && top != nullptr) {
        run.start = run.frames;
        if (run.streamOnly) {
            // Under an id of their own, so that the load's own requests (queued behind
            // these on the worker) get archives of their own in their banks.
            for (const char* name : kArchives) run.held.push_back(StreamArchive(name, kOwnId, -1));
        }
    }
    if (run.start != 0 && run.end == 0) {
        bool done = false;
        if (run.streamOnly) {
            done = std::all_of(run.held.begin(), run.held.end(), [](Archive* a) {
                return a == nullptr || a->IsLoaded() || a->GetState() == ARCHIVE_FAILED;
            });
        } else {
            done = top != nullptr && top->GetLoadStep() > GSTopState::LAST_LOAD_STEP;
        }
        if (done) run.end = run.frames;
    }
    if (run.end != 0 || run.frames > 3000) {
        for (Archive*& a : run.held) {
            if (a) ReleaseArchive(&a);
        }
        g_QuitFlag = 1;
    }
}

std::string fs_self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

uint32_t RunOnce(bool streamOnly) {
    GameClock::ResetAll();
    g_QuitFlag = 0;
    g_FrameCounter = 0;
    Run run;
    run.streamOnly = streamOnly;
    SetPlatformFrameHook(Hook, &run);
    CGVX app;
    char program[] = "gravonne";
    char* argv[] = {program};
    AfxWinMain(&app, 1, argv);
    SetPlatformFrameHook(nullptr, nullptr);
    g_QuitFlag = 0;
    return run.end != 0 ? run.end - run.start : 0;
}

} // namespace

// With "load" or "stream": one run in this process (the archive layer's worker is made
// once a process), its frame count on standard output. Without: five runs of each, each
// in a process of its own, and the medians.
int main(int argc, char** argv) {
    if (argc > 1) {
        GvHeadlessInit();
        GameTree tree;
        namespace fs = std::filesystem;
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        for (const char* folder : {"pc/data", "lang", "GameSpecific"}) {
            fs::copy(std::string(GRAVONNE_GAME_TREE) + "/" + folder, tree.game() + "/" + folder, options);
        }
        std::printf("frames %u\n", RunOnce(std::string(argv[1]) == "stream"));
        return 0;
    }
    auto child = [](const char* mode) -> uint32_t {
        const std::string command = fs_self() + " " + mode + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        uint32_t frames = 0;
        char line[256];
        while (pipe && std::fgets(line, sizeof line, pipe)) {
            std::sscanf(line, "frames %u", &frames);
        }
        if (pipe) pclose(pipe);
        return frames;
    };
    constexpr int kRounds = 5;
    std::vector<uint32_t> load, stream;
    for (int i = 0; i < kRounds; ++i) {
        load.push_back(child("load"));
        stream.push_back(child("stream"));
    }
    std::sort(load.begin(), load.end());
    std::sort(stream.begin(), stream.end());
    const uint32_t l = load[kRounds / 2], s = stream[kRounds / 2];
    std::printf("front-end load: %u frames (median of %d); streaming worker alone: %u frames; ratio %.2f "
                "(goal at most 1.5)\n",
                l, kRounds, s, s ? double(l) / double(s) : 0.0);
    return l == 0 || s == 0 ? 1 : 0;
}
