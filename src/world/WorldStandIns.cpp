#include "world/WorldStandIns.h"

#include "core/DebugPrint.h"

void AIRouteRegistry::Reset(int32_t first, int32_t second) {
    DebugPrint("AIRouteRegistry::Reset %d %d\n", first, second);
}
