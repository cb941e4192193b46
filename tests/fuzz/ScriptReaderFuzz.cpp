// libFuzzer target for the script reader: any bytes as a script, read to the end
// with the number and scope readers mixed in. Includes resolve in a private folder
// that holds two scripts including each other.

#include "core/ScriptReader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void WriteFile(const char* name, const char* text)
{
    FILE* f = std::fopen(name, "wb");
    if (f) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

int IgnoreErrors(const char*)
{
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char dir[] = "/tmp/gv-fuzz-script-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::abort();
    }
    WriteFile("a.ls", "#define A 1\nalpha #INCLUDE b.ls omega\n");
    WriteFile("b.ls", "#IFDEF A beta #INCLUDE a.ls #ELSE gamma #ENDIF\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) {
        return 0;
    }
    // A copy of its own, so that reads past the end are caught exactly.
    std::vector<uint8_t> text(data, data + size);
    uint8_t mode = size > 0 ? data[0] : 0;

    ScriptReader reader;
    reader.SetErrorHook(&IgnoreErrors);
    reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "fuzz.ls");
    char buffer[16];
    for (int i = 0; i < 100000; ++i) {
        switch ((mode + i) % 8) {
        case 0: reader.ReadInt(nullptr); break;
        case 1: reader.ReadFloat(); break;
        case 2: reader.ReadHex(); break;
        case 3: reader.ReadString(buffer, sizeof buffer); break;
        case 4: reader.SkipScope(mode & 1 ? -1 : 0); break;
        case 5: reader.ExpectToken("{"); break;
        default: reader.NextToken(); break;
        }
        if (reader.IsEnd() && !reader.HasToken()) {
            break;
        }
    }
    reader.CloseAll();
    if (ScriptReader::OpenScriptFileCount() != 0) {
        std::abort(); // a level left in the shared pool
    }
    return 0;
}
