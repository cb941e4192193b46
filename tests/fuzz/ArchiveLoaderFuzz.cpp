// libFuzzer target for the archive loader: any bytes as an ".arc" file, streamed,
// created, mapped, looked up and unloaded through the archive manager.

#include "core/Archive.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/ArchivePC.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
std::string g_Folder;

void Setup() {
    char pattern[] = "/tmp/gravonne-fuzz-arc-XXXXXX";
    const char* folder = mkdtemp(pattern);
    g_Folder = folder ? folder : "/tmp";
    ArchivePC::Install();
    // Glow lists and particle systems are decoded and made as in the game.
    RegisterEffectArchiveTypes();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_Folder.empty()) {
        Setup();
    }
    const std::string path = g_Folder + "/FUZZ.arc";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // A leading "#" reads the file from disk without the data-file index.
    const std::string name = "#" + g_Folder + "/FUZZ";
    Archive* archive = StreamArchive(name.c_str(), -1);
    for (int i = 0; i < 4; ++i) {
        UpdateArchives();
    }
    if (archive && archive->GetState() == 7) {
        ArchivePC* pc = static_cast<ArchivePC*>(archive);
        pc->GetTable("DEMOTABLE");
        pc->GetImage("PCMOUSE", false);
        int32_t fileSize = 0;
        archive->GetFile("README.TXT", &fileSize, false);
    }
    ReleaseArchive(&archive);
    UnloadAllArchives();
    return 0;
}
