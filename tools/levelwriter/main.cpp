// levelwriter: builds a level's global physics file "gphybin" from its text
// description (see LevelWriter.h).
//
//   levelwriter SOURCE OUTPUT_FILE

#include "LevelWriter.h"
#include "tools/ToolFiles.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: levelwriter SOURCE OUTPUT_FILE\n");
        return 2;
    }
    std::string text, error;
    levelwriter::Level level;
    if (!toolfiles::ReadText(argv[1], &text)) {
        fprintf(stderr, "levelwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!levelwriter::ParseSource(text, &level, &error)) {
        fprintf(stderr, "levelwriter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!toolfiles::WriteBytes(argv[2], levelwriter::Build(level))) {
        fprintf(stderr, "levelwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
