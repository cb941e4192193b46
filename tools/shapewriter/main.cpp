// shapewriter: builds a mover's shape file from its text source (see ShapeWriter.h).
//
//   shapewriter SOURCE OUTPUT_FILE

#include "ShapeWriter.h"
#include "tools/ToolFiles.h"

#include <cstdio>

// Exit code 2 means a wrong argument count, 1 a source that cannot be read or parsed or an output
// that cannot be written, and 0 success.
int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: shapewriter SOURCE OUTPUT_FILE\n");
        return 2;
    }
    std::string text, error;
    std::vector<shapewriter::Shape> shapes;
    if (!toolfiles::ReadText(argv[1], &text)) {
        fprintf(stderr, "shapewriter: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!shapewriter::ParseSource(text, &shapes, &error)) {
        fprintf(stderr, "shapewriter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The output path is first used here, after the whole source has parsed, so a bad line leaves
    // an existing output file as it was.
    if (!toolfiles::WriteBytes(argv[2], shapewriter::Build(shapes))) {
        fprintf(stderr, "shapewriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
