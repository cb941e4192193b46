// libFuzzer target for the credits file: the input is a credits file read by the
// credits screen's parser. Whatever it holds, the parser stops at its end or at the
// first fault, never reading past the input, and every line it keeps is usable: its
// text lies in the roll's texts, its font within the three slots and its section among
// the sections counted.

#include "frontend/CreditFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that a read past it is caught.
    std::vector<uint8_t> copy(data, data + size);
    CreditRoll roll;
    ParseCreditRecords(copy.data(), copy.size(), &roll);
    if (roll.lines.size() > size_t(roll.declared)) abort();
    for (const CreditLine& line : roll.lines) {
        if (line.textAt >= roll.texts.size() || line.font < 0 || line.font > 2 || line.section < 0 ||
            line.section >= roll.sections || std::strlen(roll.Text(line)) >= size_t(CreditLine::TEXT_CAPACITY)) {
            abort();
        }
    }
    return 0;
}
