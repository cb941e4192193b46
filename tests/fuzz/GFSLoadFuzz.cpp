// libFuzzer target for loading saves: any bytes as a save file, checked by
// GFS::Process (with and without its checks), then read by a fixed run of
// GFS::Serialize calls as a saved object would make them.

#include "core/GFS.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    for (bool skipChecks : {false, true}) {
        // The capacity as a loader would size it: the file, never below the header.
        const int32_t capacity = static_cast<int32_t>(size < 20 ? 20 : size);
        if (GFS::Prepare(GFS::MODE_LOAD, capacity, 1.0f, false, nullptr) != 1) {
            return 0;
        }
        if (size > 0) {
            memcpy(GFS::GetBase(), data, size);
        }
        if (GFS::Process(skipChecks) == 1) {
            const int32_t defaultInt = 7;
            for (int round = 0; round < 4 && GFS::IsLoading(); ++round) {
                int32_t i = 0;
                float f = 0.0f;
                uint8_t block[16];
                char name[24];
                GFS::SerialIdent("PROFILEDATA", 0.0f);
                GFS::Serialize(&i, 4, 14, 0.0f, nullptr);
                GFS::Serialize(&f, 4, 15, 0.5f, nullptr);
                GFS::Serialize(block, sizeof(block), 10, 1.0f, nullptr);
                GFS::Serialize(&i, 4, 14, 1.5f, &defaultInt);
                GFS::Serialize(name, sizeof(name), 10, 0.0f, nullptr);
            }
            GFS::GetUsed();
            GFS::Checksum();
        }
        if (GFS::IsActive()) {
            GFS::Destroy();
        }
    }
    return 0;
}
