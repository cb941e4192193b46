// The matrix product is the renderer's and the scene code's hot path; the SSE form
// must not be slower than the scalar one. RandNum draws are taken many times per step.

#include "core/Maths.h"
#include "core/RandNum.h"

#include <benchmark/benchmark.h>

namespace {

// A batch of products over a set of matrices, as the scene code multiplies local by
// parent matrices; 64 products per iteration.
void RunProducts(benchmark::State& state, MatrixMultiplyFunction multiply) {
    constexpr int kCount = 64;
    Matrix4 locals[kCount], parents[kCount], out[kCount];
    for (int i = 0; i < kCount; ++i) {
        for (int k = 0; k < 16; ++k) {
            locals[i].m[k] = static_cast<float>((i * 16 + k) % 7) * 0.25f - 0.5f;
            parents[i].m[k] = static_cast<float>((i * 5 + k) % 11) * 0.125f - 0.5f;
        }
    }
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            multiply(locals[i].m, parents[(i * 7) & (kCount - 1)].m, out[i].m);
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_MatrixMultiplyFPU(benchmark::State& state) { RunProducts(state, &MatrixMultiplyFPU); }
void BM_MatrixMultiplySSE(benchmark::State& state) { RunProducts(state, &MatrixMultiplySSE); }
BENCHMARK(BM_MatrixMultiplyFPU);
BENCHMARK(BM_MatrixMultiplySSE);

void BM_RandNumRand(benchmark::State& state) {
    RandNum::SetSeeds(12345, 67890);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RandNum::Rand(1000));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandNumRand);

void BM_RandNumRandUnit(benchmark::State& state) {
    RandNum::SetSeeds(12345, 67890);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(RandNum::RandUnit(n));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandNumRandUnit)->Arg(0)->Arg(3);

void BM_RandNumRandVector(benchmark::State& state) {
    RandNum::SetSeeds(12345, 67890);
    Vec3 v;
    for (auto _ : state) {
        RandNum::RandVector(&v);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandNumRandVector);

} // namespace
