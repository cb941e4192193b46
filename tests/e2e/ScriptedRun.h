#pragma once
// A run of the game driven by a list of steps, one frame at a time: a step either acts
// and is done, taps a key (down one frame, up the next), or waits for a condition within
// a number of frames. A wait that runs out records which step it was and ends the run.
// With GV_TRACE_STEPS set, each finished step prints its name and frame to stderr.

#include "VirtualPad.h"

#include "shell/InGame.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ScriptedRun {
public:
    using Condition = std::function<bool()>;

    // Runs `action` once.
    ScriptedRun& Do(std::string name, std::function<void()> action) {
        steps.push_back({std::move(name), [action = std::move(action)](uint32_t) {
                             action();
                             return true;
                         },
                         1});
        return *this;
    }
    // Down on the first frame, up on the next, done on the third.
    ScriptedRun& Tap(SDL_Scancode key, std::string name = "tap") {
        steps.push_back({std::move(name), [key, n = 0](uint32_t) mutable {
                             if (n == 0) PushKey(key, true);
                             if (n == 1) PushKey(key, false);
                             return ++n > 2;
                         },
                         4});
        return *this;
    }
    // Taps the key until the condition holds (at most `taps` taps).
    ScriptedRun& TapUntil(SDL_Scancode key, Condition done, std::string name, int taps = 20) {
        steps.push_back({std::move(name), [key, done = std::move(done), n = 0](uint32_t) mutable {
                             if (n % 3 == 0 && done()) return true;
                             if (n % 3 == 0) PushKey(key, true);
                             if (n % 3 == 1) PushKey(key, false);
                             ++n;
                             return false;
                         },
                         uint32_t(taps * 3 + 1)});
        return *this;
    }
    ScriptedRun& Wait(Condition done, std::string name, uint32_t limit = 600) {
        steps.push_back({std::move(name), [done = std::move(done)](uint32_t) { return done(); }, limit});
        return *this;
    }
    // A number of frames.
    ScriptedRun& Frames(uint32_t count) {
        steps.push_back({"frames", [count, n = uint32_t(0)](uint32_t) mutable { return ++n > count; }, count + 2});
        return *this;
    }

    // One frame of the run; the run is told to quit when the list is done or a wait ran out.
    void Frame(uint32_t at) {
        if (finished) return;
        if (index >= steps.size()) {
            finished = true;
            g_QuitFlag = 1;
            return;
        }
        Step& s = steps[index];
        if (s.since == 0) s.since = at;
        if (s.run(at)) {
            if (std::getenv("GV_TRACE_STEPS") != nullptr) std::fprintf(stderr, "STEP %zu %s done at %u\n", index, s.name.c_str(), at);
            ++index;
            return;
        }
        if (at - s.since > s.limit) {
            failed = "step " + std::to_string(index) + " (" + s.name + ") did not finish";
            finished = true;
            g_QuitFlag = 1;
        }
    }
    bool Done() const { return finished && failed.empty() && index >= steps.size(); }
    // Whether every step has finished, for a run that goes on by other means afterwards
    // (Frame, called once more, would tell the program to quit).
    bool StepsDone() const { return failed.empty() && index >= steps.size(); }
    const std::string& Failure() const { return failed; }

private:
    struct Step {
        std::string name;
        std::function<bool(uint32_t)> run;
        uint32_t limit;
        uint32_t since = 0;
    };
    std::vector<Step> steps;
    size_t index = 0;
    bool finished = false;
    std::string failed;
};
