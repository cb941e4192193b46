// Controllers::ReadAll with every binding of both controllers bound (over the
// keyboard, the mouse and four virtual joysticks), headless. Reports the time of one
// step's read as a share of the 1/60 s step ("step_share_%"). Goal: below 0.1 %.

#include "input/Controllers.h"
#include "input/DirectInputAdapter.h"
#include "input/PCController.h"
#include "platform/dinput/DInputTestHooks.h"
#include "shell/GameClock.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kPads = 4;

struct Fixture {
    std::vector<SDL_Joystick*> pads;
    Fixture() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        DInputSetVirtualJoysticksOnly(true);
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            abort();
        }
        for (int i = 0; i < kPads; ++i) {
            SDL_VirtualJoystickDesc desc;
            memset(&desc, 0, sizeof(desc));
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_ARCADE_STICK;
            desc.naxes = 8;
            desc.nbuttons = 32;
            desc.nhats = 4;
            desc.product_id = static_cast<Uint16>(i + 1);
            desc.name = "Bench pad";
            const int index = SDL_JoystickAttachVirtualEx(&desc);
            SDL_Joystick* pad = index < 0 ? nullptr : SDL_JoystickOpen(index);
            if (!pad) {
                abort();
            }
            pads.push_back(pad);
        }
        if (!InitInput(nullptr, nullptr) ||
            DirectInputAdapter::GetInstance()->GetDeviceCount() != DirectInputAdapter::MAX_DEVICES) {
            abort();
        }
        GameClock::SetStepTime(1.0f / 60.0f);
        // Every record of both controllers bound, spread over all six devices.
        const DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
        for (Controller* c : g_Controllers) {
            PCController* pc = static_cast<PCController*>(c);
            for (int button = 0; button < Controller::BUTTON_COUNT; ++button) {
                for (int column = 0; column < PCController::COLUMNS; ++column) {
                    const int device = (button + column) % DirectInputAdapter::MAX_DEVICES;
                    const uint32_t code = device == 0   ? static_cast<uint32_t>(button + column)
                                          : device == 1 ? static_cast<uint32_t>(button % 11)
                                                        : static_cast<uint32_t>((2 * button + column) % 48);
                    pc->SetBinding(button, column, adapter->GetDeviceEntry(device)->instance, code, false);
                }
            }
        }
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

using Clock = std::chrono::steady_clock;

// The mean wall time of one step's read as a share of the 1/60 s step, in per cent.
void Report(benchmark::State& state, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["step_share_%"] = seconds / iterations * 60.0 * 100.0;
}

// Nothing moves between steps.
void BM_ReadAllIdle(benchmark::State& state) {
    Shared();
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        Controllers::ReadAll();
        benchmark::DoNotOptimize(Controllers::MaxValue(7));
    }
    Report(state, start);
}

// Every pad moves an axis and a button each step; SDL's joystick update (which the
// game's message loop runs once per pass when it pumps SDL's events) sends their
// events and is timed here too.
void BM_ReadAllMoving(benchmark::State& state) {
    Fixture& f = Shared();
    int16_t value = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        value = static_cast<int16_t>(value + 4099);
        for (SDL_Joystick* pad : f.pads) {
            SDL_JoystickSetVirtualAxis(pad, 0, value);
            SDL_JoystickSetVirtualButton(pad, 3, (value & 1) ? SDL_PRESSED : SDL_RELEASED);
        }
        SDL_JoystickUpdate();
        Controllers::ReadAll();
        benchmark::DoNotOptimize(Controllers::MaxValue(7));
        // The game's message loop drains SDL's queue every frame.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    Report(state, start);
}

BENCHMARK(BM_ReadAllIdle);
BENCHMARK(BM_ReadAllMoving);

} // namespace

BENCHMARK_MAIN();
