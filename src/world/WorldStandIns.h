#pragma once
// What the game's set-up needs of the parts of the world that come later: the AI route
// helpers. Each logs what it does.

#include <cstdint>

namespace AIRouteRegistry {
void Reset(int32_t first, int32_t second);
}
