// libFuzzer target for the sample-archive loader: the input's first two bytes give
// the ".raw" size (0xFFFF: no ".raw" at all), the rest is the ".hdr". The archive is
// streamed into a bank, and every record is bound, acquired and played through both
// voice pools on a loopback device, so that a record pointing outside its data is
// caught where the PCM is read.

#include "core/ArcBank.h"
#include "platform/com/Com.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/Sound3d.h"
#include "sound/SoundArcBank_c.h"
#include "sound/SoundListener.h"
#include "sound/pc/SoundDevice.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
T_ARCBANK* g_Bank = nullptr;

void Setup() {
    setenv("ALSOFT_DRIVERS", "null", 0);
    char pattern[] = "/tmp/gravonne-fuzz-snd-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr || chdir(folder) != 0) {
        abort();
    }
    CoInitialize(nullptr);
    DirectSoundUseLoopback(22050);
    SoundDevice::GetInstance()->Open(nullptr);
    Sound::Init(16, 64);
    Sound::AllocListener();
    g_Bank = T_ARCBANK::CreateSubBankKind3("fuzz");
    g_Bank->Allocate(32, 4096, 0);
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (f) {
        if (size > 0) {
            std::fwrite(data, 1, size, f);
        }
        std::fclose(f);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_Bank == nullptr) {
        Setup();
    }
    if (size < 2) {
        return 0;
    }
    const size_t rawSize = static_cast<size_t>(data[0] | data[1] << 8);
    WriteFile("FUZZ.hdr", data + 2, size - 2);
    std::remove("FUZZ.raw");
    if (rawSize != 0xFFFF) {
        std::vector<uint8_t> raw(rawSize);
        for (size_t i = 0; i < rawSize; ++i) {
            raw[i] = static_cast<uint8_t>(i * 37);
        }
        WriteFile("FUZZ.raw", raw.data(), raw.size());
    }
    SampleArchive* archive = SoundArcBank_c::StreamArchive(g_Bank, "FUZZ", 0, -1);
    for (int i = 0; archive && i < 8; ++i) {
        SampleArchive::UpdateAll(1.0f / 60.0f);
    }
    if (archive && archive->IsLoaded()) {
        const int count = archive->GetRecordCount() < 32 ? archive->GetRecordCount() : 32;
        std::vector<std::unique_ptr<Sound>> plain;
        std::vector<std::unique_ptr<Sound3d>> placed;
        for (int i = 0; i < count; ++i) {
            plain.push_back(std::make_unique<Sound>());
            placed.push_back(std::make_unique<Sound3d>());
            if (plain.back()->SetSampleByIndex(archive, i) && plain.back()->AcquireSlot()) {
                plain.back()->Play();
            }
            if (placed.back()->SetSampleByIndex(archive, i) && placed.back()->AcquireSlot()) {
                placed.back()->SetPosition(Vec3{0, 0, 2});
                placed.back()->Play();
            }
        }
        Sound::Update(1.0f / 60.0f);
        float mix[2 * 64];
        DirectSoundRenderLoopback(mix, 64);
        Sound::Update(1.0f / 60.0f);
    }
    SampleArchive::Release(&archive);
    SampleArchive::UpdateAll(1.0f / 60.0f);
    SampleArchive::DeleteAll();
    return 0;
}
