// A frame (the fixed step's update and the draw, on llvmpipe) of each screen on the way
// from the title to a saved new career, beside a frame of the bare top state in the same
// run. The whole game runs headless in this process on a copy of the game tree, on a
// fake clock that moves one fixed step a frame (so the frame limiter never sleeps); the
// time from the end of one frame hook to the start of the next is one frame's work.
//
// The run is driven as a player would drive it, with keys and typed characters: the
// boot's title (timed), sent away (the bare top state, timed); the front end on its own
// opens the profile menu (timed); select opens the character select; right once to
// Tornik (timed, his twinkle running); select opens the name entry, "TRUCKER1" is typed
// (timed); accept runs the first auto-save and opens the main menu (timed). Then the
// main menu quits to the title, start opens the profile menu again, now with the save,
// and load opens the save list (timed). Last the front end is sent away and the bare
// top state is timed again. Each screen is timed once it has settled.
//
// llvmpipe rasterises on as many threads as there are cores, so the figures follow the
// machine's load: the screens fill two to four screens' worth of pixels a frame, the
// bare top state next to none, and a busy machine slows the first more. Each screen is
// set against the mean of the two bare figures, taken before and after the screens; both
// are printed, and a wide gap between them says the load changed during the run.
//
// Goal: each screen at most 3 times the bare top state. A screen the run never reaches
// (or a screen that leaves while it is being timed) fails the run.

#include "GameTree.h"
#include "VirtualPad.h"
#include "frontend/GSCharacterSelectState.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GSPressStartState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/pc/GSPCEnterNameState.h"
#include "frontend/pc/GSPCLoadSaveState.h"
#include "frontend/pc/GSProfileMenuState.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "shell/CGVX.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuList.h"
#include "states/menu/MenuPanel.h"
#include "trading/world/GameWorld.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

uint64_t g_FakeNs = 1'000'000'000ull;
uint64_t FakeNow() { return g_FakeNs += 1000; }

constexpr uint64_t kStepNs = 16'666'667ull;
constexpr size_t kTimedFrames = 240;
// A stage that waits longer than this for its screen has lost its way.
constexpr uint32_t kStageFrames = 1800;

// The timed screens, in the order the run reaches them.
enum Screen { TITLE, BARE, PROFILE, CHARACTER, NAME, MENU, SAVE_LIST, BARE_AGAIN, SCREEN_COUNT };
const char* const kScreenNames[SCREEN_COUNT] = {"title (press start)", "bare top state", "profile menu",
                                                "character select", "name entry", "main menu",
                                                "save list", "bare top state, again"};
// Frames from the moment a screen is up to its first timed frame: its opening animation
// has run by then (the title's pictures pop in over 4.5 s, the menus' logos by 0.9 s).
const uint32_t kSettleFrames[SCREEN_COUNT] = {280, 120, 90, 90, 60, 90, 60, 120};

// The stages of the run; the timed ones share their screen's name.
enum Stage {
    BOOT,
    AT_TITLE,
    AT_BARE,
    AT_PROFILE,
    AT_CHARACTER,
    AT_NAME,
    SAVING,
    AT_MENU,
    QUIT_ASKED,
    TO_YES,
    BACK_TO_TITLE,
    PROFILE_WITH_SAVE,
    AT_SAVE_LIST,
    AT_BARE_AGAIN,
    DONE
};
const char* const kStageNames[] = {"the boot and the world load",
                                   "the title",
                                   "the bare top state",
                                   "the profile menu",
                                   "the character select (Tornik settled)",
                                   "the name entry",
                                   "the auto-save and the main menu",
                                   "the main menu",
                                   "the main menu's quit question",
                                   "the answer yes to the quit question",
                                   "the title again",
                                   "the profile menu with the save",
                                   "the save list",
                                   "the front end's leaving",
                                   "the end"};

struct Run {
    Stage stage = BOOT;
    uint32_t frames = 0;
    uint32_t stageStart = 0;
    uint32_t upSince = 0;  // the frame the stage's screen was first seen up; 0 while it is not
    int recording = -1;    // the screen the frame now starting is timed for, or -1
    SDL_Scancode release = SDL_SCANCODE_UNKNOWN; // a key pressed last frame, let go this one
    int typed = 0;
    std::chrono::steady_clock::time_point last;
    std::vector<double> times[SCREEN_COUNT];
    bool lost[SCREEN_COUNT] = {};
    bool failed = false;
    const char* failure = "";
};

// The screen of that class in the front end's chain (sub-state 0 of the top state and
// its children), else null.
template <class T>
T* FindScreen(GSTopState* top) {
    for (States::BaseState* s = top != nullptr ? top->GetSubState(0) : nullptr; s != nullptr; s = s->GetChild()) {
        if (auto* found = dynamic_cast<T*>(s)) return found;
    }
    return nullptr;
}

bool Running(const States::BaseState* state) {
    return state != nullptr && state->GetPhase() == States::BaseState::PhaseRunning;
}

void Next(Run& run, Stage stage) {
    run.stage = stage;
    run.stageStart = run.frames;
    run.upSince = 0;
}

void Tap(Run& run, SDL_Scancode key) {
    PushKey(key, true);
    run.release = key;
}

// Times `screen` while `up` holds: once it has been up for its settle frames, the next
// kTimedFrames frames are recorded. True once they all are. A screen that goes while
// being timed loses its figures and is marked lost.
bool TimeScreen(Run& run, Screen screen, bool up) {
    std::vector<double>& times = run.times[screen];
    if (!up) {
        if (run.upSince != 0 && !times.empty() && times.size() < kTimedFrames) {
            times.clear();
            run.lost[screen] = true;
        }
        run.upSince = 0;
        return false;
    }
    if (run.upSince == 0) run.upSince = run.frames;
    if (times.size() >= kTimedFrames) return true;
    if (run.frames - run.upSince >= kSettleFrames[screen]) run.recording = screen;
    return false;
}

void Step(Run& run, GSTopState* top) {
    const uint32_t in = run.frames - run.stageStart;
    switch (run.stage) {
    case BOOT:
        if (Running(top) && g_GameWorld != nullptr && g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED) {
            Next(run, AT_TITLE);
        }
        break;
    case AT_TITLE: {
        auto* title = dynamic_cast<GSPressStartState*>(top->GetSubState(0));
        const bool up = Running(title) && title->IsBuilt() && title->GetStep() == GSPressStartState::STEP_WAIT_START;
        if (TimeScreen(run, TITLE, up)) {
            // Sent away: the bare top state is the top state with no screen under it.
            title->LeaveState();
            Next(run, AT_BARE);
        }
        break;
    }
    case AT_BARE:
        if (TimeScreen(run, BARE, top->GetSubState(0) == nullptr)) {
            // As start on the title does once the title's music plays.
            top->SpawnSubState(0, new GSFrontEndState(false, false), false, false);
            Next(run, AT_PROFILE);
        }
        break;
    case AT_PROFILE: {
        GSProfileMenuState* menu = FindScreen<GSProfileMenuState>(top);
        const bool up = Running(menu) && !menu->HasActiveChild() && menu->GetStrip().GetStep() == MenuStrip::STEP_OPEN;
        if (TimeScreen(run, PROFILE, up)) {
            // No saves yet: the new career has the focus.
            Tap(run, SDL_SCANCODE_RETURN);
            Next(run, AT_CHARACTER);
        }
        break;
    }
    case AT_CHARACTER: {
        GSCharacterSelectState* select = FindScreen<GSCharacterSelectState>(top);
        const bool open = Running(select) && select->GetPanel().GetStep() >= MenuStrip::STEP_OPEN;
        if (open && select->GetCurrent() == GSCharacterSelectState::FIRST_CHARACTER && run.upSince == 0 &&
            in % 30 == 29) {
            Tap(run, SDL_SCANCODE_RIGHT); // the ring's next to the right is Tornik
        }
        const bool up = open && select->GetCurrent() == GSCharacterSelectState::TWINKLE_CHARACTER && select->IsSettled();
        if (TimeScreen(run, CHARACTER, up)) {
            Tap(run, SDL_SCANCODE_RETURN);
            Next(run, AT_NAME);
        }
        break;
    }
    case AT_NAME: {
        GSPCEnterNameState* entry = FindScreen<GSPCEnterNameState>(top);
        const bool open = Running(entry) && !entry->HasActiveChild() && entry->GetStrip().GetStep() >= MenuStrip::STEP_OPEN;
        // One character every other frame: the input keeps one typed character a frame.
        static const char kName[] = "TRUCKER1";
        if (open && run.typed < int(sizeof kName - 1) && in % 2 == 0) {
            const char one[2] = {kName[run.typed++], '\0'};
            PushText(one);
        }
        const bool up = open && std::strcmp(entry->GetText(), kName) == 0;
        if (TimeScreen(run, NAME, up)) {
            Tap(run, SDL_SCANCODE_RETURN);
            Next(run, SAVING);
        }
        break;
    }
    case SAVING:
        if (Running(FindScreen<GSMainMenuState>(top))) Next(run, AT_MENU);
        break;
    case AT_MENU: {
        GSMainMenuState* menu = FindScreen<GSMainMenuState>(top);
        const bool up = Running(menu) && !menu->HasActiveChild() && menu->GetStrip().GetStep() == MenuStrip::STEP_OPEN;
        if (TimeScreen(run, MENU, up)) {
            Tap(run, SDL_SCANCODE_ESCAPE); // the quit question
            Next(run, QUIT_ASKED);
        }
        break;
    }
    case QUIT_ASKED: {
        GSMainMenuState* menu = FindScreen<GSMainMenuState>(top);
        auto* box = menu != nullptr ? dynamic_cast<GSConfirmDialogState*>(menu->GetChild()) : nullptr;
        if (Running(box) && in > 20) Next(run, TO_YES);
        break;
    }
    case TO_YES: {
        // "No" has the first focus: left to "Yes", then select.
        GSMainMenuState* menu = FindScreen<GSMainMenuState>(top);
        auto* box = menu != nullptr ? dynamic_cast<GSConfirmDialogState*>(menu->GetChild()) : nullptr;
        if (box == nullptr) break; // times out below
        if (in % 4 != 0) break;
        if (box->GetChoiceButton(0) != nullptr && box->GetChoiceButton(0)->IsFocused()) {
            Tap(run, SDL_SCANCODE_RETURN);
            Next(run, BACK_TO_TITLE);
        } else {
            Tap(run, SDL_SCANCODE_LEFT);
        }
        break;
    }
    case BACK_TO_TITLE: {
        auto* title = dynamic_cast<GSPressStartState*>(top->GetSubState(0));
        const bool up = Running(title) && title->IsBuilt() && title->GetStep() == GSPressStartState::STEP_WAIT_START;
        if (!up) {
            run.upSince = 0;
        } else if (run.upSince == 0) {
            run.upSince = run.frames;
        } else if (run.frames - run.upSince == 30) {
            Tap(run, SDL_SCANCODE_RETURN); // start: the save check, then the front end
            Next(run, PROFILE_WITH_SAVE);
        }
        break;
    }
    case PROFILE_WITH_SAVE: {
        GSProfileMenuState* menu = FindScreen<GSProfileMenuState>(top);
        const bool up = Running(menu) && !menu->HasActiveChild() && menu->GetStrip().GetStep() == MenuStrip::STEP_OPEN;
        if (!up) {
            run.upSince = 0;
            break;
        }
        if (run.upSince == 0) run.upSince = run.frames;
        if (run.frames - run.upSince < 30) break;
        MenuButton* load = menu->GetButton(GSProfileMenuState::LOAD);
        if (load == nullptr || !load->GetControl().IsFocused()) {
            run.failed = true;
            run.failure = "the profile menu with a save did not focus load";
            Next(run, DONE);
            break;
        }
        Tap(run, SDL_SCANCODE_RETURN);
        Next(run, AT_SAVE_LIST);
        break;
    }
    case AT_SAVE_LIST: {
        GSPCLoadSaveState* list = FindScreen<GSPCLoadSaveState>(top);
        const bool up = Running(list) && !list->HasActiveChild() && list->GetList() != nullptr &&
                        list->GetList()->IsViewReady() && list->GetStrip().GetStep() == MenuStrip::STEP_OPEN;
        if (TimeScreen(run, SAVE_LIST, up)) {
            top->GetSubState(0)->LeaveState();
            Next(run, AT_BARE_AGAIN);
        }
        break;
    }
    case AT_BARE_AGAIN:
        if (TimeScreen(run, BARE_AGAIN, top->GetSubState(0) == nullptr)) Next(run, DONE);
        break;
    case DONE: g_QuitFlag = 1; break;
    }
}

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (run.recording >= 0) {
        run.times[run.recording].push_back(std::chrono::duration<double, std::micro>(now - run.last).count());
    }
    run.recording = -1;
    ++run.frames;
    g_FakeNs += kStepNs;
    if (run.release != SDL_SCANCODE_UNKNOWN) {
        PushKey(run.release, false);
        run.release = SDL_SCANCODE_UNKNOWN;
    }
    GSTopState* top = GSTopState::Instance();
    if (run.stage != DONE && run.frames - run.stageStart > kStageFrames) {
        run.failed = true;
        run.failure = kStageNames[run.stage];
        Next(run, DONE);
    }
    if (top != nullptr || run.stage == DONE) Step(run, top);
    run.last = std::chrono::steady_clock::now();
}

// The machine's load over the last minute (from /proc/loadavg), or -1.
double LoadAverage() {
    double load = -1.0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1.0;
        std::fclose(f);
    }
    return load;
}

double Mean(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / double(v.size());
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    GvHeadlessInit();
    GameTree tree;
    namespace fs = std::filesystem;
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* folder : {"pc/data", "lang", "GameSpecific"}) {
        fs::copy(std::string(GRAVONNE_GAME_TREE) + "/" + folder, tree.game() + "/" + folder, options);
    }
    const double loadBefore = LoadAverage();
    GameClock::ResetAll();
    SetFakeClock(FakeNow);
    Run run;
    SetPlatformFrameHook(Hook, &run);
    CGVX app;
    char program[] = "gravonne";
    char* argv[] = {program};
    const int code = AfxWinMain(&app, 1, argv);
    SetPlatformFrameHook(nullptr, nullptr);
    SetFakeClock(nullptr);

    const double bareBefore = Mean(run.times[BARE]), bareAfter = Mean(run.times[BARE_AGAIN]);
    const double bare = (bareBefore + bareAfter) / 2.0;
    bool ok = code == 0 && !run.failed;
    std::printf("%-22s %9s %9s %7s\n", "frame of", "mean us", "median", "ratio");
    for (int s = 0; s < SCREEN_COUNT; ++s) {
        const std::vector<double>& t = run.times[s];
        const bool whole = t.size() == kTimedFrames;
        ok = ok && whole;
        if (!whole) {
            std::printf("%-22s never timed (%s)\n", kScreenNames[s], run.lost[s] ? "it left while timed" : "not reached");
            continue;
        }
        const bool baseline = s == BARE || s == BARE_AGAIN;
        const double mean = Mean(t);
        std::printf("%-22s %9.0f %9.0f %6.2fx%s\n", kScreenNames[s], mean, Median(t), bare > 0.0 ? mean / bare : 0.0,
                    !baseline && mean > 3.0 * bare ? "  over the goal of 3x" : "");
    }
    if (bareBefore > 0.0 && bareAfter > 0.0 && std::max(bareBefore, bareAfter) > 1.25 * std::min(bareBefore, bareAfter)) {
        std::printf("the two bare figures differ by more than a quarter: the machine's load changed during the run\n");
    }
    std::printf("(%zu frames each, %u frames in all; load average %.1f before, %.1f after, on %u cores; goal: each "
                "screen at most 3x the bare top state)\n",
                kTimedFrames, run.frames, loadBefore, LoadAverage(), std::thread::hardware_concurrency());
    if (run.failed) std::printf("the run lost its way at %s\n", run.failure);
    if (code != 0) std::printf("the game exited with %d\n", code);
    return ok ? 0 : 1;
}
