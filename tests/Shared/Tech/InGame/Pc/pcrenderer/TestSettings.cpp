/*
 * Passes the test helpers' calls on to the real PCSettings singleton, with the game's paths set up
 * once inside a temporary folder that lives as long as the program. The helpers that write, clear
 * or remove set up the paths first; the two that only look do not.
 */
#include "TestSettings.h"

#include "Headless.h"
#include "platform/win32/Shell.h"
#include "shell/GamePaths.h"

#include <filesystem>
#include <string>

namespace {
TempDir& Folder() {
    static TempDir dir;
    return dir;
}

std::string SettingsFile() { return Folder().path() + "/Gravonne/GVHX.cfg"; }

void EnsurePaths() {
    static bool done = false;
    if (!done) {
        SetDocumentsFolderOverride(Folder().path().c_str());
        GamePaths::getInstance()->setUp();
        SetDocumentsFolderOverride(nullptr);
        done = true;
    }
}
} // namespace

void TestSettingsSetRenderer(const std::vector<uint8_t>& blob) {
    EnsurePaths();
    PCSettings::GetInstance()->SetRendererData(blob.data(), static_cast<uint32_t>(blob.size()));
}

void TestSettingsClear() {
    EnsurePaths();
    PCSettings::GetInstance()->ClearSettings();
}

const std::vector<uint8_t>& TestSettingsRenderer() {
    static std::vector<uint8_t> blob;
    uint32_t size = 0;
    // The first call, without a buffer, asks for the size; the second fills the blob. The returned
    // reference is to a static that the next call overwrites.
    PCSettings::GetInstance()->GetRendererData(nullptr, &size, 0);
    blob.assign(size, 0);
    if (size > 0) {
        PCSettings::GetInstance()->GetRendererData(blob.data(), &size, size);
    }
    return blob;
}

bool TestSettingsRemoveFile() {
    EnsurePaths();
    std::error_code ec;
    // With an error code a failed removal returns false instead of throwing.
    return std::filesystem::remove(SettingsFile(), ec);
}

bool TestSettingsFileExists() { return std::filesystem::exists(SettingsFile()); }
