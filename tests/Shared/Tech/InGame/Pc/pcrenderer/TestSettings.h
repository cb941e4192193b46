#pragma once
// The renderer tests' settings: the real settings object, saving into a temporary
// save folder of this test program.

#include "shell/pc/PCSettings.h"

#include <cstdint>
#include <vector>

void TestSettingsSetRenderer(const std::vector<uint8_t>& blob);
void TestSettingsClear();
// The renderer blob as the settings hold it now.
const std::vector<uint8_t>& TestSettingsRenderer();
// Removes the settings file; true when one was there.
bool TestSettingsRemoveFile();
bool TestSettingsFileExists();
