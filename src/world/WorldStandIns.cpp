#include "world/WorldStandIns.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"

#include <cstdio>

namespace {
Archive* g_SkidArchive = nullptr;
int32_t g_SkidKinds = 0;
void* g_SkidImages[Skids::MAX_KINDS] = {};
} // namespace

void AIRouteRegistry::Reset(int32_t first, int32_t second) {
    DebugPrint("AIRouteRegistry::Reset %d %d\n", first, second);
}

namespace Skids {
bool LoadArchive(const char* name, int32_t kinds, T_ARCBANK* bank) {
    Release();
    g_SkidKinds = kinds < 0 ? 0 : (kinds > MAX_KINDS ? MAX_KINDS : kinds);
    g_SkidArchive = bank ? bank->StreamArchive(name, -1, -1, 0) : nullptr;
    if (g_SkidArchive == nullptr) {
        DebugPrint("ERROR: Skids::LoadArchive: %s did not stream; no skid marks\n", name);
        return false;
    }
    DebugPrint("Skids::LoadArchive %s with %d kinds\n", name, g_SkidKinds);
    return true;
}
void* GetImage(int32_t kind) {
    if (kind < 0 || kind >= g_SkidKinds || g_SkidArchive == nullptr || !g_SkidArchive->IsLoaded()) {
        return nullptr;
    }
    if (g_SkidImages[kind] == nullptr) {
        char name[16];
        snprintf(name, sizeof(name), "skid%d", kind);
        g_SkidImages[kind] = static_cast<ArchivePC*>(g_SkidArchive)->GetImage(name, true);
    }
    return g_SkidImages[kind];
}
Archive* GetArchive() { return g_SkidArchive; }
void UnregisterAll() { DebugPrint("Skids::UnregisterAll\n"); }
void Release() {
    for (void*& image : g_SkidImages) image = nullptr;
    if (g_SkidArchive) {
        ReleaseArchive(&g_SkidArchive);
        DebugPrint("Skids: released\n");
    }
    g_SkidKinds = 0;
}
} // namespace Skids
