#pragma once
// What the mover-manager benches share: one-entry archives written into the bench's own
// temporary folder, the frame (a 2 ms pause for the streaming worker, then one archive
// upkeep), and a main that sets up the world with the bench's mover factory, runs the
// benchmarks and removes the folder.
#include "ArchiveWriter.h"
#include "core/Archive.h"
#include "shell/GameClock.h"
#include "world/World.h"
#include "world/managers/ManagerBanks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace managerbench {

inline void WriteArchive(const std::string& file, const std::string& entry, const std::string& bytes) {
    arcwriter::Entry e;
    e.type = 0;
    e.name = entry;
    e.record.assign(bytes.begin(), bytes.end());
    const std::vector<uint8_t> image = arcwriter::Build({e});
    FILE* f = fopen(file.c_str(), "wb");
    if (f == nullptr) return;
    fwrite(image.data(), 1, image.size(), f);
    fclose(f);
}

inline void Frame() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    UpdateArchives();
}

// One mover type's three archives: "<base>_PHY.ARC", the graphics file and
// "<base>_SCR.ARC" holding the type script `scriptEntry` of one mover of the keyword.
inline void WriteMoverType(const std::string& base, const std::string& graphicsFile, const std::string& scriptEntry,
                           const std::string& keyword) {
    WriteArchive(base + "_PHY.ARC", "x", std::string(4096, 'p'));
    WriteArchive(graphicsFile, "x", std::string(65536, 'g'));
    WriteArchive(base + "_SCR.ARC", scriptEntry,
                 "MOVER { MOVER-TYPE " + keyword + " { MOVER { NAME " + base + " } } }\n");
}

// Frames until every named archive has loaded, all requested at once; then released.
inline int WorkerFrames(const std::vector<std::string>& names) {
    std::vector<Archive*> archives;
    for (const std::string& name : names) archives.push_back(StreamArchive(name.c_str()));
    int frames = 0;
    for (bool all = false; !all && frames < 10000; ++frames) {
        Frame();
        all = true;
        for (Archive* a : archives) all = all && a && a->IsLoaded();
    }
    for (Archive*& a : archives) ReleaseArchive(&a);
    for (int i = 0; i < 8; ++i) UpdateArchives();
    return frames;
}

// In a new temporary folder: the bench's archives written, the world made with the
// factory, the benchmarks run; everything removed again.
inline int Main(int argc, char** argv, void (*writeArchives)(), CharacterFactory factory) {
    char pattern[] = "/tmp/gravonne-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return 1;
    writeArchives();
    GameClock::SetStepTime(1.0f / 60.0f);
    g_World.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
    g_World.characterFactory = factory;
    ManagerBanks::Reset();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_World.DeleteAllMovers();
    UnloadAllArchives();
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
    return 0;
}

} // namespace managerbench
