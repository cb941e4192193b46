// libFuzzer target for the text tables: any bytes as "text0000.lda", loaded through
// the text module, every entry's codes read and each entry used as a format with a
// few typed arguments.

#include "core/FileList.h"
#include "core/LString.h"
#include "core/Text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
bool g_Ready = false;

void Setup() {
    char pattern[] = "/tmp/gravonne-fuzz-lda-XXXXXX";
    const char* folder = mkdtemp(pattern);
    // Without a data-file index the table is opened from the working folder.
    if (folder == nullptr || chdir(folder) != 0) {
        abort();
    }
    lstring::InitSlots(200);
    g_Ready = true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_Ready) {
        Setup();
    }
    FILE* f = std::fopen("text0000.lda", "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    int32_t result = text::LOAD_BUSY;
    for (int i = 0; i < 16 && result == text::LOAD_BUSY; ++i) {
        result = text::LoadSection(0);
    }
    const lstring name("name", true);
    for (uint32_t index = 0; index < 64; ++index) {
        const lstring& entry = text::Get(text::MakeId(0, index));
        if (&entry == &text::Undefined()) {
            break;
        }
        int32_t position = 0;
        uint32_t value = 0;
        for (int n = 0; n < 4096 && entry.NextCode(&value, &position) != lstring::CODE_END; ++n) {
        }
        lstring out(entry.IsWide());
        out.Format(entry, 1500, 2.5f, name, "key", 65, u"wide");
        out.Length();
        text::GetNarrow(text::MakeId(0, index));
        text::GetWide(text::MakeId(0, index));
    }
    text::UnloadAll();
    return 0;
}
