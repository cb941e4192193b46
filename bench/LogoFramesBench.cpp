// The first boot logo played through the video state in the game's own frame loop, in
// real time, headless, on a copy of the game tree: every presented frame is read back
// and the clip's frame number read from its picture (eight cells, bit 7 first, white
// for a set bit). The count of different pictures that reached the screen against the
// clip's own frame count; goal: at least 95 %. Three runs, each in a process of its own
// (the archive layer's worker is made once a process); the median is reported.

#include "GameTree.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "frontend/GSInitState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/PlayVideoState.h"
#include "platform/dshow/DShowTestHooks.h"
#include "shell/CGVX.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kClip = "velmira.mpg";

struct Run {
    uint32_t frames = 0;
    bool seen = false;   // the logo's state has run
    bool done = false;   // and has gone
    std::set<int> shown; // the clip frame numbers read back from presented frames
};

PlayVideoState* RunningLogo() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* init = top ? top->GetSubState(0) : nullptr;
    if (init == nullptr || std::strcmp(init->GetName(), "GSInitState") != 0) return nullptr;
    States::BaseState* videos = init->GetSubState(GSInitState::VIDEO_SUBSTATE);
    return videos ? static_cast<PlayVideoState*>(videos->GetChild()) : nullptr;
}

bool IsLit(const TestImage& image, int x, int y) {
    const uint32_t p = image.at(x, y);
    return ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) > 160;
}

// The logo's picture: its first cell carries bit 7 of the frame number, 0 in each of
// its frames, so it shows the clip's red (a frame without the picture is black).
bool ShowsLogo(const TestImage& image) {
    const uint32_t p = image.at(image.width / 8, image.height / 4);
    return ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 100;
}

int FrameNumber(const TestImage& image) {
    int number = 0;
    for (int cell = 0; cell < 8; ++cell) {
        const int x = (2 * (cell % 4) + 1) * image.width / 8;
        const int y = (2 * (cell / 4) + 1) * image.height / 4;
        number = number << 1 | (IsLit(image, x, y) ? 1 : 0);
    }
    return number;
}

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    ++run.frames;
    PlayVideoState* logo = RunningLogo();
    const bool playing = logo != nullptr && std::strcmp(logo->GetFileName(), kClip) == 0 &&
                         logo->GetPhase() == States::BaseState::PhaseRunning;
    if (playing || run.seen) {
        // What the last frame presented (drawn while the logo ran).
        GameRendererImpl* r = GameRendererImpl::getInstance();
        TestImage image;
        if (ReadFrontBuffer(r->device(), int(r->screenWidth()), int(r->screenHeight()), &image) && run.seen &&
            ShowsLogo(image)) {
            run.shown.insert(FrameNumber(image));
        }
    }
    if (playing) {
        run.seen = true;
    } else if (run.seen) {
        run.done = true;
    }
    if (run.done || run.frames > 3000) g_QuitFlag = 1;
}

std::string Self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

} // namespace

// With "run": one run in this process, "shown N of M" on standard output. Without: three
// runs, each in a process of its own, and the median.
int main(int argc, char**) {
    namespace fs = std::filesystem;
    if (argc > 1) {
        GvHeadlessInit();
        GameTree tree;
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        for (const char* folder : {"pc/data", "pc/videos", "lang", "GameSpecific"}) {
            fs::copy(std::string(GRAVONNE_GAME_TREE) + "/" + folder, tree.game() + "/" + folder, options);
        }
        const std::string clip = tree.game() + "/pc/videos/" + kClip;
        const int clipFrames = DirectShowDecodeFileAlone(clip.c_str(), nullptr, nullptr);
        GameClock::ResetAll();
        g_QuitFlag = 0;
        g_FrameCounter = 0;
        Run run;
        SetPlatformFrameHook(Hook, &run);
        CGVX app;
        char program[] = "gravonne";
        char* args[] = {program};
        AfxWinMain(&app, 1, args);
        SetPlatformFrameHook(nullptr, nullptr);
        std::printf("shown %zu of %d\n", run.shown.size(), clipFrames);
        return 0;
    }
    constexpr int kRounds = 3;
    std::vector<double> shares;
    int clipFrames = 0;
    for (int i = 0; i < kRounds; ++i) {
        FILE* pipe = popen((Self() + " run 2>/dev/null").c_str(), "r");
        unsigned shown = 0;
        int total = 0;
        char line[256];
        while (pipe && std::fgets(line, sizeof line, pipe)) std::sscanf(line, "shown %u of %d", &shown, &total);
        if (pipe) pclose(pipe);
        clipFrames = total;
        shares.push_back(total > 0 ? double(shown) / double(total) : 0.0);
        std::printf("run %d: %u of %d pictures shown\n", i + 1, shown, total);
    }
    std::sort(shares.begin(), shares.end());
    const double median = shares[kRounds / 2];
    std::printf("logo clip through the video state: %.1f %% of its %d pictures shown (median of %d runs; goal at "
                "least 95 %%)\n",
                100.0 * median, clipFrames, kRounds);
    return clipFrames > 0 ? 0 : 1;
}
