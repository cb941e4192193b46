// libFuzzer target for loading a saved replay recorder: any bytes as a save file, read
// by ReplayManager::Serialise into a recorder of 64 bytes and two land blocks that has
// recorded a short run; whatever it takes is then played back and visited.

#include "core/GFS.h"
#include "vehicle/ReplayManager.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ReplayManager::Initialise(64, 2);
    ReplayManager::ResetVisits();
    ReplayChannel a, b;
    ReplayManager::StartRecording();
    for (int step = 0; step < 4; ++step) {
        float value = 0.5f;
        bool flag = (step & 1) != 0;
        ReplayManager::CodeAnalog(&a, &value);
        ReplayManager::CodeBool(&b, &flag);
    }
    ReplayManager::End();
    const int32_t capacity = static_cast<int32_t>(size < 20 ? 20 : size);
    if (GFS::Prepare(GFS::MODE_LOAD, capacity, 1.0f, false, nullptr) == 1) {
        if (size > 0) memcpy(GFS::GetBase(), data, size);
        if (GFS::Process(true) == 1) ReplayManager::Serialise();
        if (GFS::IsActive()) GFS::Destroy();
    }
    // Whatever was taken must play back and answer visits within its bounds.
    ReplayManager::Play();
    for (int step = 0; step < 80; ++step) {
        float value = 0.25f;
        bool flag = false;
        ReplayManager::CodeAnalog(&a, &value);
        ReplayManager::CodeBool(&b, &flag);
        int32_t visit = 0, stored = 0;
        ReplayManager::BeginVisit(step % 3, &visit, &stored);
        ReplayManager::EndVisit(step % 3, 1.0f, step);
    }
    ReplayManager::Off();
    a.Unlink();
    b.Unlink();
    ReplayManager::Release();
    return 0;
}
