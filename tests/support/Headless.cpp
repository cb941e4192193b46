/*
 * Prepares a process to run without display, sound or dialogs, and implements the scratch folder
 * and log collector that tests use.
 */
#include "Headless.h"

#include "core/DebugPrint.h"
#include "platform/win32/Window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

void GvHeadlessInit() {
    // The final 0 keeps a value already in the environment, so a driver chosen in the shell wins.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    SetMessageBoxHeadless(true);
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gravonne-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string holds the real path afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_Path = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

std::string TempDir::file(const std::string& name) const { return m_Path + "/" + name; }

void TempDir::write(const std::string& name, const std::string& content) const {
    std::filesystem::path p = file(name);
    // Lets a name carry subfolders: "game/registry.ini" creates "game" first.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

LogCapture::LogCapture() { SetDebugPrintSink(&LogCapture::Sink, this); }
LogCapture::~LogCapture() { SetDebugPrintSink(nullptr, nullptr); }
void LogCapture::Sink(const char* message, void* context) { static_cast<LogCapture*>(context)->m_Text += message; }
