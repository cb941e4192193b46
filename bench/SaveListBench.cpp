// The save list's reading of the save folder, over a folder of 500 entries of which 250
// are saves (the rest: backups, locks, temps, the settings file, screenshots, names
// outside the save-name set, a folder named like a save), beside a plain
// opendir/readdir walk that collects the regular files' names in the same run.
// Goal: the save list within 2x of the walk. The first listing, which opens every save
// once to see that it reads, is timed beside them.

#include "frontend/pc/SaveFiles.h"
#include "platform/win32/Shell.h"
#include "shell/GamePaths.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSaves = 250;
constexpr int kEntries = 500;

void Touch(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) abort();
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A documents folder whose "Gravonne" folder holds the entries; the game's paths point
// at it.
struct Fixture {
    std::string folder;
    Fixture() {
        char pattern[] = "/tmp/gravonne-bench-savelist-XXXXXX";
        const char* documents = mkdtemp(pattern);
        if (documents == nullptr) abort();
        folder = std::string(documents) + "/Gravonne";
        if (mkdir(folder.c_str(), 0755) != 0) abort();
        int made = 0;
        auto add = [&](const std::string& name) {
            Touch(folder + "/" + name, std::string(64, 'x'));
            ++made;
        };
        for (int i = 0; i < kSaves; ++i) {
            char name[16];
            snprintf(name, sizeof name, "S%05d", i);
            // Every fifth save in lower case, as a copied file may be.
            add(std::string(name) + (i % 5 == 4 ? ".gvx" : ".GVX"));
        }
        for (int i = 0; made < kEntries - 4; ++i) {
            char name[32];
            switch (i % 5) {
            case 0: snprintf(name, sizeof name, "S%05d.GVX.bak", i); break;
            case 1: snprintf(name, sizeof name, "S%05d.GVX.tmp", i); break;
            case 2: snprintf(name, sizeof name, "shot%04d.jpg", i); break;
            case 3: snprintf(name, sizeof name, "TOOLONGNAME%d.GVX", i); break;
            default: snprintf(name, sizeof name, "bad.name%d.GVX", i); break;
            }
            add(name);
        }
        add("settings.ini");
        add("S00001.GVX.lock");
        add("EMPTY.GVX.lock");
        if (mkdir((folder + "/DIR.GVX").c_str(), 0755) != 0) abort();
        SetDocumentsFolderOverride(documents);
        GamePaths::getInstance()->setUp();
        if (SaveFiles::List().size() != size_t(kSaves)) abort();
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_SaveList(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        std::vector<std::string> names = SaveFiles::List();
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_SaveList);

// The first listing after the save check: every save is opened and read once to see
// that it can be (later listings read only the files they have not met).
void BM_SaveListFirst(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        SaveFiles::ForgetReadable();
        std::vector<std::string> names = SaveFiles::List();
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_SaveListFirst);

// The plain walk: every regular file's name, as any listing must read them.
void BM_ReaddirWalk(benchmark::State& state) {
    const std::string& folder = Shared().folder;
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) abort();
        while (dirent* entry = readdir(dir)) {
            if (entry->d_type == DT_REG) names.emplace_back(entry->d_name);
        }
        closedir(dir);
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_ReaddirWalk);

} // namespace

BENCHMARK_MAIN();
