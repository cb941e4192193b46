// levelwriter: builds a level's global physics file "gphybin", or the physics file
// "phybin" of one of its land blocks, from its text description (see LevelWriter.h).
//
//   levelwriter SOURCE OUTPUT_FILE [BLOCK]

#include "LevelWriter.h"
#include "tools/ToolFiles.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: levelwriter SOURCE OUTPUT_FILE [BLOCK]\n");
        return 2;
    }
    std::string error;
    levelwriter::Level level;
    if (!levelwriter::ReadSourceFile(argv[1], &level, &error)) {
        fprintf(stderr, "levelwriter: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = levelwriter::Build(level);
    if (argc == 4 && !levelwriter::BuildBlock(level, static_cast<int16_t>(atoi(argv[3])), &bytes, &error)) {
        fprintf(stderr, "levelwriter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!toolfiles::WriteBytes(argv[2], bytes)) {
        fprintf(stderr, "levelwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
