// Creating and mapping a generated archive of 5,000 meshes (two groups each) and 500
// materials (no device, so no buffers), beside the time to read the archive's bytes
// from the same file in the same run.
#include "ArchiveWriter.h"
#include "BestSeconds.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "scene/SceneArchiveTypes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A material of a colour layer and an environment layer, with a short program.
std::vector<uint8_t> MaterialRecord() {
    std::vector<uint8_t> r;
    for (uint32_t w : {0u, 0x00000000u, 0x00040000u, 0u, 0u, 0u, 2u, 2u}) Put32(r, w);
    for (float f : {0.5f, 0.5f, 1.0f}) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Put32(r, bits);
    }
    Put32(r, 7);
    for (uint16_t w : {uint16_t(7), uint16_t(0), uint16_t(1), uint16_t(500)}) {
        r.push_back(uint8_t(w));
        r.push_back(uint8_t(w >> 8));
    }
    return r;
}

// A mesh of two groups, each with a list record and no buffers.
std::vector<uint8_t> MeshRecord(uint32_t material) {
    std::vector<uint8_t> r;
    for (uint32_t w : {0u, 0u, 0u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                       0xFFFFFFFFu, 2u}) {
        Put32(r, w);
    }
    for (int g = 0; g < 2; ++g) {
        for (uint32_t w : {material, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u, 4u, 0u, 0u, 1u}) Put32(r, w);
        for (uint32_t w : {0u, 0u, 6u, 0u, 4u}) Put32(r, w);
    }
    return r;
}

}  // namespace

// Best of many rounds of each, in the same run, and their ratio (goal: at most 15).
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char pattern[] = "/tmp/gravonne-bench-mat-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    std::vector<arcwriter::Entry> entries;
    for (int i = 0; i < 500; ++i) entries.push_back({2, "MAT" + std::to_string(i), MaterialRecord(), 0});
    for (int i = 0; i < 5000; ++i) entries.push_back({9, "MESH" + std::to_string(i), MeshRecord(uint32_t(i % 500)), 0});
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    const std::string file = folder + "/MESHES.arc";
    FILE* f = fopen(file.c_str(), "wb");
    if (!f) return 1;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    ArchivePC::Install();
    RegisterSceneArchiveTypes();

    std::vector<uint8_t> buffer(bytes.size());
    const double readTime = BestSeconds(
        [&] {
            const int fd = open(file.c_str(), O_RDONLY);
            size_t total = 0;
            while (total < bytes.size()) {
                const ssize_t got = read(fd, buffer.data() + total, bytes.size() - total);
                if (got <= 0) break;
                total += size_t(got);
            }
            close(fd);
            benchmark::DoNotOptimize(buffer.data());
        },
        100);
    const std::string name = "#" + folder + "/MESHES";
    bool loaded = true;
    const double load = BestSeconds(
        [&] {
            Archive* archive = LoadArchive(name.c_str());
            loaded = loaded && archive && archive->GetState() == ARCHIVE_LOADED;
            benchmark::DoNotOptimize(archive ? static_cast<ArchivePC*>(archive)->GetMaterial("MAT499") : nullptr);
            ReleaseArchive(&archive);
            UnloadAllArchives();
        },
        30);
    printf("%zu bytes: read %.3f ms, create and map %.3f ms: %.2f times the read (goal: at most 15)%s\n",
           bytes.size(), readTime * 1e3, load * 1e3, load / readTime, loaded ? "" : " [the archive did not load]");
    std::remove(file.c_str());
    rmdir(folder.c_str());
    return loaded ? 0 : 1;
}
