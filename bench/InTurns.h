#pragma once
// Two workloads timed in turns under one benchmark, so that both see the same machine
// load: `first`, then `second`, each followed by `between` outside the timing (to drop
// what they queued). Reports each one's mean time in microseconds, as `firstName` and
// "plain_us", and their ratio, the figure the goals are about.

#include <benchmark/benchmark.h>

#include <chrono>

template <class First, class Second, class Between>
void TimeInTurns(benchmark::State& state, const char* firstName, First first, Second second, Between between) {
    double a = 0.0, b = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        first();
        auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        between();
        state.ResumeTiming();
        auto t2 = std::chrono::steady_clock::now();
        second();
        auto t3 = std::chrono::steady_clock::now();
        state.PauseTiming();
        between();
        state.ResumeTiming();
        a += std::chrono::duration<double, std::micro>(t1 - t0).count();
        b += std::chrono::duration<double, std::micro>(t3 - t2).count();
    }
    const double n = double(state.iterations());
    state.counters[firstName] = a / n;
    state.counters["plain_us"] = b / n;
    state.counters["ratio"] = b > 0.0 ? a / b : 0.0;
}
