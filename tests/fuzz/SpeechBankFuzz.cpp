// libFuzzer target for the speech-bank loader: the input's first two bytes give the
// ".spd" size, the rest is the ".hdr". The bank loads through the bank list; then
// every line is looked up, queued and started, every take's timeline is walked by the
// lip-sync at several times, the variants and play counts are read and written, and
// every take's byte range is checked against the ".spd" as the speech player would
// read it, so that a table pointing outside its data is caught where it is read.

#include "core/Cfile.h"
#include "shell/GameClock.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "sound/pc/SoundStream.h"
#include "sound/pc/SpeechStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
bool g_Ready = false;

void Setup() {
    char pattern[] = "/tmp/gravonne-fuzz-speech-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr || chdir(folder) != 0) {
        abort();
    }
    speech::Init();
    g_Ready = true;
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
    if (!g_Ready) {
        Setup();
    }
    if (size < 2) {
        return 0;
    }
    const size_t spdSize = static_cast<size_t>(data[0] | data[1] << 8);
    WriteFile("FUZZ.hdr", data + 2, size - 2);
    std::vector<uint8_t> spd(spdSize, 0x4F);
    WriteFile("FUZZ.spd", spd.data(), spd.size());

    SpeechBank* bank = SpeechBank::Reference("FUZZ");
    for (int i = 0; bank && i < 6; ++i) {
        SpeechBank::UpdateAll(1.0f / 60.0f);
    }
    if (bank && bank->IsLoaded()) {
        LipSyncTarget mouth{nullptr, 0.0f, 0, 0};
        SoundStream reader;
        Cfile file;
        const int lines = bank->GetLineCount() < 64 ? bank->GetLineCount() : 64;
        for (int i = 0; i < lines; ++i) {
            SpeechLine* line = bank->GetLine(i);
            bank->FindLine(line->name);
            bank->QueueLineByIndex(i, &mouth, nullptr, 1.0f);
            speech::UpdateQueue(1.0f / 60.0f);
            speech::SetStartTime(0);
            for (uint32_t t : {0u, 1u, 50u, 1000u, 100000u}) {
                GameClock::SetTimeMs(t);
                speech::UpdateLipSync();
            }
            uint32_t total = 0;
            bank->PickLeastPlayedVariant(line->name, &total);
            uint8_t counts[SpeechBank::kMaxVariants] = {};
            bank->SerializePlayCount(("*" + std::string(line->name)).c_str(), counts, false);
            bank->SerializePlayCount(line->name, counts, true);
            bank->QueueConversation(line->name, &mouth, &mouth, 1.0f);
            speech::Stop(true);
        }
        const int takes = bank->GetTakeCount() < 64 ? bank->GetTakeCount() : 64;
        for (int t = 0; t < takes; ++t) {
            const SpeechTake* take = bank->GetTake(t);
            if (reader.LoadMemoryRange(&file, "FUZZ.spd", take->firstByte, take->lastByte)) {
                reader.CloseSource();
            }
        }
    }
    speech::Stop(true);
    SpeechStream::GetInstance()->StopNow();
    SpeechBank::Release(&bank);
    SpeechBank::UpdateAll(1.0f / 60.0f);
    SpeechBank::DeleteAll();
    return 0;
}
