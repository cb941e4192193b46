#include "world/PhysicsMaterials.h"

#include <algorithm>

namespace {
PhysicsMaterial* g_Records = nullptr;
int32_t g_Count = 0;
MaterialInteraction** g_Interactions = nullptr;
int32_t g_InteractionCount = 0;
bool g_HasInteractions = false;

PhysicsMaterial& Default() {
    static PhysicsMaterial record;
    return record;
}
} // namespace

namespace PhysicsMaterials {

PhysicsMaterial& Get(int32_t index) {
    if (g_Records == nullptr || index < 0 || index >= g_Count) return Default();
    return g_Records[index];
}

int32_t GetCount() { return g_Count; }

void SetTable(PhysicsMaterial* records, int32_t count) {
    g_Records = count > 0 ? records : nullptr;
    g_Count = g_Records ? count : 0;
}

void SetInteractions(MaterialInteraction** table, int32_t count, bool has) {
    g_Interactions = count > 0 ? table : nullptr;
    g_InteractionCount = g_Interactions ? count : 0;
    g_HasInteractions = has && g_Interactions != nullptr;
}

bool HasInteractions() { return g_HasInteractions; }

MaterialInteraction* GetInteraction(int32_t a, int32_t b) {
    if (g_Interactions == nullptr || a < 0 || b < 0 || a >= g_InteractionCount || b >= g_InteractionCount) {
        return nullptr;
    }
    return g_Interactions[std::max(a, b) * g_InteractionCount + std::min(a, b)];
}

} // namespace PhysicsMaterials
