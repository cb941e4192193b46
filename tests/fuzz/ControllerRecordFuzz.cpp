// libFuzzer target for the saved audio settings and controller configuration record:
// any bytes as the data of a save (the header is made to agree, so that every input
// reaches the reader), read as the settings of a save and taken into a record that is
// then saved again.

#include "core/GFS.h"
#include "frontend/ControllerConfigBackup.h"
#include "frontend/MusicTheme.h"

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int32_t kCapacity = 80000;
    if (size > static_cast<size_t>(kCapacity - GFS::HEADER_BYTES)) {
        return 0;
    }
    if (GFS::Prepare(GFS::MODE_LOAD, kCapacity, 0.076f, false, nullptr) != 1) {
        return 0;
    }
    uint8_t* base = GFS::GetBase();
    const uint32_t length = static_cast<uint32_t>(size);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum += data[i];
    }
    const float version = 0.076f;
    std::memcpy(base, &length, 4);
    std::memcpy(base + 4, &version, 4);
    std::memcpy(base + 8, &sum, 4);
    if (size > 0) {
        std::memcpy(base + GFS::HEADER_BYTES, data, size);
    }
    auto loaded = std::make_unique<MusicTheme::Loaded>();
    MusicTheme reader;
    const bool ok = GFS::Process(false) == 1 && reader.Serialize(*loaded);
    if (GFS::IsActive()) {
        GFS::Destroy();
    }
    if (!ok) {
        return 0;
    }
    // A record that loaded saves again.
    auto record = std::make_unique<ControllerConfigBackup>();
    *record = loaded->controllerConfig;
    MusicTheme writer;
    writer.SetControllerConfig(record.get());
    if (GFS::Prepare(GFS::MODE_SAVE, kCapacity, 0.076f, false, nullptr) == 1) {
        if (!writer.Serialize()) {
            __builtin_trap();
        }
        GFS::Destroy();
    }
    return 0;
}
