// Table2d::Evaluate on a 500-point curve beside std::upper_bound over the same points
// with the same interpolation, for the same 4096 queries spread over the curve (and a
// few past its ends). Goal: Evaluate at most 1.2 times the upper_bound time.

#include "vehicle/Table2d.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 500;
constexpr int kQueries = 4096;

struct Data {
    Table2d table;
    std::vector<Table2d::Point> points;
    std::vector<float> queries;
    Data() {
        for (int i = 0; i < kPoints; ++i) {
            const float x = 600.0f + 4.0f * static_cast<float>(i);
            const float y = 1000.0f + 300.0f * static_cast<float>((i * 37) % 11);
            table.AddPoint(x, y);
            points.push_back(Table2d::Point{x, y});
        }
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(590.0f, 600.0f + 4.0f * kPoints);
        for (int i = 0; i < kQueries; ++i) queries.push_back(spread(random));
    }
};

const Data& Shared() {
    static const Data data;
    return data;
}

// The same curve by the standard search: 0 outside, the point's y on a hit, else the
// straight line between the neighbours.
float UpperBound(const std::vector<Table2d::Point>& p, float x) {
    if (p.empty() || x < p.front().x || x > p.back().x) return 0.0f;
    auto it = std::upper_bound(p.begin(), p.end(), x, [](float v, const Table2d::Point& q) { return v < q.x; });
    if (it == p.begin()) return p.front().y;
    const Table2d::Point& a = *(it - 1);
    if (a.x == x || it == p.end()) return a.y;
    const Table2d::Point& b = *it;
    return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
}

void BM_Table2dEvaluate(benchmark::State& state) {
    const Data& d = Shared();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float x : d.queries) sum += d.table.Evaluate(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
}

void BM_UpperBound(benchmark::State& state) {
    const Data& d = Shared();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float x : d.queries) sum += UpperBound(d.points, x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
}

} // namespace

BENCHMARK(BM_Table2dEvaluate);
BENCHMARK(BM_UpperBound);
