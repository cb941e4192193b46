// fl1writer: builds a flash movie file from its text source (see Fl1Writer.h).
//
//   fl1writer SOURCE OUTPUT_FILE

#include "Fl1Writer.h"
#include "tools/ToolFiles.h"

#include <cstdio>

// The exit status is 2 for a wrong argument count, 1 when reading, parsing, building or writing
// fails, and 0 once the movie is written.
int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: fl1writer SOURCE OUTPUT_FILE\n");
        return 2;
    }
    std::string text;
    if (!toolfiles::ReadText(argv[1], &text)) {
        fprintf(stderr, "fl1writer: cannot read %s\n", argv[1]);
        return 1;
    }
    fl1writer::Movie movie;
    std::string error;
    std::vector<uint8_t> bytes;
    // Build runs only on a movie that parsed, and the output path is not touched until both have
    // succeeded.
    if (!fl1writer::ParseSource(text, &movie, &error) || !fl1writer::Build(movie, &bytes, &error)) {
        fprintf(stderr, "fl1writer: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!toolfiles::WriteBytes(argv[2], bytes)) {
        fprintf(stderr, "fl1writer: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
