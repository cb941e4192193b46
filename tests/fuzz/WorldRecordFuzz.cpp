// libFuzzer target for the record reader: any bytes as a trading-world text, read into
// a fresh world through the reflected records (references, arrays, words, flags); one
// of its records is then written out through the token writer.

#include "core/ScriptReader.h"
#include "trading/world/GameWorld.h"
#include "trading/world/ObjRefTable.h"
#include "trading/world/WorldTypes.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

int IgnoreErrors(const char*) {
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // "#INCLUDE" names resolve in a private, empty folder.
    static char dir[] = "/tmp/gv-fuzz-world-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // A copy of its own, so that reads past the end are caught exactly.
    std::vector<uint8_t> text(data, data + size);
    ResetWorldArrayIndices();
    std::unique_ptr<GameWorld> world(new GameWorld());
    if (!world) {
        return 0;
    }
    bool root = false;
    world->ReadText(text.data(), static_cast<int32_t>(text.size()), "fuzz.txt", &root);

    // One record of what was read writes out again (it names itself; references to
    // records the write has not named are marked).
    ReflectedRecord* records[] = {&world->m_Locations[0], &world->m_Traders[0],  &world->m_StartingStatus[0],
                                  &world->m_GalleryMap,   &world->m_Missions[0], &world->m_Jurors[0]};
    const size_t pick = size > 0 ? data[0] % 16 : 16;
    if (root && pick < sizeof records / sizeof records[0]) {
        ObjRefTable table;
        table.AddRoot("Record", RecordValueAddress(records[pick]), records[pick]->GetTypeDesc());
        ScriptReader writer;
        writer.SetErrorHook(&IgnoreErrors);
        if (writer.OpenWrite("out.txt")) {
            writer.SetParseHandler(&table);
            writer.Parse();
        }
        writer.CloseAll();
    }
    if (ScriptReader::OpenScriptFileCount() != 0) {
        std::abort(); // a level left in the shared pool
    }
    return 0;
}
