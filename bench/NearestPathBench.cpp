// Land::FindNearestPath and LandPath::WorldToPath for 10 000 random points over a
// generated road network of 2 047 paths (a grid of 32 x 33 junctions 64 units apart, each
// link 4 segments, in one land block of 34 x 33 cells), beside a scan of every segment of
// every path for the same points. Both find the same distances (checked). The best of 20
// rounds of each is printed, with the ratio. Goal: the search at least 10 times faster.

#include "BestSeconds.h"
#include "LevelWriter.h"
#include "core/RandNum.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 32;
constexpr int kColumns = 33;
constexpr float kSpacing = 64.0f;
constexpr int kPoints = 10000;

struct Network {
    std::vector<uint8_t> global;
    std::vector<uint8_t> phybin;
    std::vector<Vec3> points;
    int32_t paths = 0;

    Network() {
        std::string source;
        char line[96];
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                snprintf(line, sizeof line, "junction j%d_%d %d 0 %d\n", r, c, 32 + 64 * c, 32 + 64 * r);
                source += line;
            }
        }
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                if (c + 1 < kColumns) {
                    snprintf(line, sizeof line, "path h j%d_%d j%d_%d\n", r, c, r, c + 1);
                    source += line;
                }
                if (r + 1 < kRows) {
                    snprintf(line, sizeof line, "path v j%d_%d j%d_%d\n", r, c, r + 1, c);
                    source += line;
                }
            }
        }
        snprintf(line, sizeof line, "block 0 net cells 0 0 %d %d step 64\n", kColumns, kRows);
        source += line;
        levelwriter::Level level;
        std::string error;
        if (!levelwriter::ParseSource(source, &level, &error) || !levelwriter::BuildBlock(level, 0, &phybin, &error)) {
            fprintf(stderr, "the network cannot be written: %s\n", error.c_str());
            return;
        }
        global = levelwriter::Build(level);
        paths = static_cast<int32_t>(level.paths.size());
        RandNum::SetSeeds(17, 29);
        for (int i = 0; i < kPoints; ++i) {
            points.push_back(Vec3{RandNum::RandFloatRange(32.0f, 32.0f + kSpacing * (kColumns - 1)), 0.0f,
                                  RandNum::RandFloatRange(32.0f, 32.0f + kSpacing * (kRows - 1))});
        }
    }

    // The land with the network's global data and its block loaded.
    bool Load() {
        Land::Init(57, 10);
        if (!Land::ReadGlobalPhyData(global.data(), global.size(), "bench")) return false;
        LandBlock* block = Land::GetBlockRecord(0);
        block->m_BlockNumber = 0;
        return Land::AssignBlockSlot(0) && block->BuildGeometryFrom(phybin.data(), phybin.size());
    }
};

Network& TheNetwork() {
    static Network network;
    return network;
}

// The path position of every point through the land's cells; the sum of the distances.
double Search(std::vector<PathPosition>* out) {
    double sum = 0.0;
    for (size_t i = 0; i < TheNetwork().points.size(); ++i) {
        const Vec3& p = TheNetwork().points[i];
        int16_t segment = -1;
        float distance = 0.0f;
        LandPath* path = Land::FindNearestPath(p, &segment, &distance, -1, 0, -1, true);
        if (path == nullptr) continue;
        (*out)[i] = path->WorldToPath(p, segment, true);
        sum += distance;
    }
    return sum;
}

// The same by every segment of every path.
double Scan(std::vector<PathPosition>* out) {
    double sum = 0.0;
    const int32_t count = Land::GetPathCount();
    for (size_t i = 0; i < TheNetwork().points.size(); ++i) {
        const Vec3& p = TheNetwork().points[i];
        float best = 1e10f;
        int16_t bestSegment = -1;
        LandPath* bestPath = nullptr;
        for (int32_t k = 0; k < count; ++k) {
            LandPath* path = Land::GetPath(k);
            if (path->GetGeometry() == nullptr) continue;
            int16_t segment = -1;
            const float d = path->FindNearestSegmentFlat(0, path->GetPointCount() - 1, p, &segment, nullptr);
            if (segment >= 0 && d < best) {
                best = d;
                bestSegment = segment;
                bestPath = path;
            }
        }
        if (bestPath == nullptr) continue;
        (*out)[i] = bestPath->WorldToPath(p, bestSegment, true);
        sum += std::sqrt(best);
    }
    return sum;
}

void BM_FindNearestPath(benchmark::State& state) {
    std::vector<PathPosition> out(kPoints);
    for (auto _ : state) benchmark::DoNotOptimize(Search(&out));
    state.SetItemsProcessed(state.iterations() * kPoints);
}
void BM_ScanEverySegment(benchmark::State& state) {
    std::vector<PathPosition> out(kPoints);
    for (auto _ : state) benchmark::DoNotOptimize(Scan(&out));
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FindNearestPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanEverySegment)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!TheNetwork().Load()) {
        fprintf(stderr, "the network did not load\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both find the same roads: the same distances for every point.
    std::vector<PathPosition> a(kPoints), b(kPoints);
    const double sa = Search(&a), sb = Scan(&b);
    int differ = 0;
    for (int i = 0; i < kPoints; ++i) differ += std::fabs(std::fabs(a[i].offset) - std::fabs(b[i].offset)) > 1e-3f ? 1 : 0;
    double search = 1e30, scan = 1e30;
    for (int round = 0; round < 20; ++round) {
        search = std::fmin(search, BestSeconds([&] { Search(&a); }, 1));
        scan = std::fmin(scan, BestSeconds([&] { Scan(&b); }, 1));
    }
    printf("%d points over %d paths: FindNearestPath + WorldToPath %.2f ms, a scan of every segment %.2f ms: %.1f "
           "times faster (distance sums %.3f and %.3f, %d offsets differ)\n",
           kPoints, Land::GetPathCount(), search * 1e3, scan * 1e3, scan / search, sa, sb, differ);
    Land::Release();
    return differ == 0 ? 0 : 1;
}
