#pragma once
// The best time of several rounds of a piece of work, for the benchmarks that compare
// two ways of doing it in the same run.

#include <chrono>

template <class F> double BestSeconds(F f, int rounds) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = s < best ? s : best;
    }
    return best;
}
