// An in-memory stand-in for the settings file, so that the renderer's blob can be
// given and read back without touching the save folder.

#include "tests/Shared/Tech/InGame/Pc/pcrenderer/PCSettingsDouble.h"

#include <algorithm>
#include <cstring>

namespace {
// Implements PCSettings over variables shared by the whole process. Renderer bytes stored by
// SettingsDoubleSetRenderer or SetRendererData come back through GetRendererData and
// SettingsDoubleRenderer, and they stay until SettingsDoubleClear. Controller and sound data are
// dropped when set and reported as absent when read.
std::vector<uint8_t> g_Renderer;
// Separate from the vector, so a stored blob of zero bytes still counts as present.
bool g_HasRenderer = false;
int g_Saves = 0;
}  // namespace

void SettingsDoubleSetRenderer(const std::vector<uint8_t>& blob) {
    g_Renderer = blob;
    g_HasRenderer = true;
}
void SettingsDoubleClear() {
    g_Renderer.clear();
    g_HasRenderer = false;
    g_Saves = 0;
}
const std::vector<uint8_t>& SettingsDoubleRenderer() { return g_Renderer; }
int SettingsDoubleSaves() { return g_Saves; }

PCSettings* PCSettings::GetInstance() {
    static PCSettings settings;
    return &settings;
}
PCSettings::PCSettings() = default;
PCSettings::~PCSettings() = default;
bool PCSettings::LoadSettings() { return true; }
void PCSettings::SaveSettings() { ++g_Saves; }
// Also sets the save count back to 0.
void PCSettings::ClearSettings() { SettingsDoubleClear(); }
bool PCSettings::GetControllerData(void*, uint32_t* size, uint32_t, int) {
    if (size) *size = 0;
    return false;
}
bool PCSettings::GetRendererData(void* destination, uint32_t* size, uint32_t capacity) {
    // Reports the full blob size even when less is copied: with 100 bytes stored and a capacity of
    // 60, *size is 100 and 60 bytes are written.
    if (size) *size = g_HasRenderer ? uint32_t(g_Renderer.size()) : 0;
    if (!g_HasRenderer) return false;
    std::memcpy(destination, g_Renderer.data(), std::min<size_t>(capacity, g_Renderer.size()));
    return true;
}
bool PCSettings::GetSoundData(void*, uint32_t* size, uint32_t) {
    if (size) *size = 0;
    return false;
}
void PCSettings::SetControllerData(const void*, uint32_t, int) {}
void PCSettings::SetRendererData(const void* data, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    g_Renderer.assign(p, p + size);
    g_HasRenderer = true;
}
void PCSettings::SetSoundData(const void*, uint32_t) {}
