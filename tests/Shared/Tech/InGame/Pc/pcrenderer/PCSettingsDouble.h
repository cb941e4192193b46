#pragma once
// Test control of the in-memory settings double (PCSettingsDouble.cpp).

#include "shell/pc/PCSettings.h"

#include <cstdint>
#include <vector>

void SettingsDoubleSetRenderer(const std::vector<uint8_t>& blob);
void SettingsDoubleClear();
const std::vector<uint8_t>& SettingsDoubleRenderer();
int SettingsDoubleSaves();
