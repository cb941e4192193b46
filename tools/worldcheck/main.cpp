// worldcheck: reads a trading-world text with the game's own record reader and fails
// (exit 1) on any report or when the text holds no "GameWorld" record.
//
//   worldcheck GameWorld.txt

#include "core/DebugPrint.h"
#include "trading/world/GameWorld.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

void ToStandardError(const char* message, void*) {
    std::fputs(message, stderr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: worldcheck GameWorld.txt\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "worldcheck: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();

    SetDebugPrintSink(&ToStandardError, nullptr);
    std::unique_ptr<GameWorld> world(new GameWorld());
    if (!world) {
        return 1;
    }
    bool rootRead = false;
    const int32_t reports =
        world->ReadText(bytes.data(), static_cast<int32_t>(bytes.size()), argv[1], &rootRead);
    SetDebugPrintSink(nullptr, nullptr);
    if (!rootRead) {
        std::fprintf(stderr, "worldcheck: %s holds no %s record\n", argv[1], GameWorld::ROOT_NAME);
        return 1;
    }
    if (reports != 0) {
        std::fprintf(stderr, "worldcheck: %s: %d report(s)\n", argv[1], reports);
        return 1;
    }
    return 0;
}
