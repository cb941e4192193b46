#pragma once
// Headless mode for every test program: SDL's offscreen video, dummy audio, OpenAL's
// null driver, and message boxes that log instead of waiting.

#include <string>

void GvHeadlessInit();

// A fresh temporary folder for one test, removed with its content when it goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_Path; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;

private:
    std::string m_Path;
};

// Collects DebugPrint output while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::string& text() const { return m_Text; }
    bool contains(const std::string& needle) const { return m_Text.find(needle) != std::string::npos; }
    void clear() { m_Text.clear(); }

private:
    static void Sink(const char* message, void* context);
    std::string m_Text;
};
