// creditwriter: builds a credits file from its text source (see CreditWriter.h).
//
//   creditwriter SOURCE OUTPUT_FILE

#include "CreditWriter.h"
#include "tools/ToolFiles.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Exit code 2 means a wrong call, 1 a failed read, parse or write.
    if (argc != 3) {
        fprintf(stderr, "usage: creditwriter SOURCE OUTPUT_FILE\n");
        return 2;
    }
    std::string text, error;
    std::vector<creditwriter::Record> records;
    if (!toolfiles::ReadText(argv[1], &text)) {
        fprintf(stderr, "creditwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    // The whole source is checked before the output is touched, so a bad line leaves an existing
    // credits file as it was.
    if (!creditwriter::ParseSource(text, &records, &error)) {
        fprintf(stderr, "creditwriter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Build has no failure to report, which leaves only the write to check.
    if (!toolfiles::WriteBytes(argv[2], creditwriter::Build(records))) {
        fprintf(stderr, "creditwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
