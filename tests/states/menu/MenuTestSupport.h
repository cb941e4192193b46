#pragma once
// Shared by the menu tests: a controller whose presses and held values the test sets,
// and a working folder of the test's own for the archives it writes.

#include "Headless.h"
#include "input/Controller.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace menutest {

class FakeController : public Controller {
public:
    void Update() override {}
    bool IsAnalog(int) override { return false; }
    bool IsReleased(int) override { return false; }
    bool IsPressed(int button) override { return pressed.count(button) != 0; }
    float GetValue(int button) override {
        auto it = held.find(button);
        return it == held.end() ? 0.0f : it->second;
    }
    void ClearInput() override { ++clears; }
    uint32_t GetTextCode(int button) override { return 1000u + uint32_t(button); }
    // The button goes down in the coming step and stays held at `value`.
    void Press(int button, float value = 1.0f) {
        pressed.insert(button);
        held[button] = value;
    }
    void Release(int button) { held.erase(button); }
    // The next step reports no new presses.
    void NextStep() { pressed.clear(); }
    std::set<int> pressed;
    std::map<int, float> held;
    int clears = 0;
};

// Changes into a fresh temporary folder for the test's lifetime.
class InTempDir {
public:
    InTempDir() {
        char cwd[4096];
        m_Old = getcwd(cwd, sizeof cwd) ? cwd : ".";
        EXPECT_EQ(chdir(dir.path().c_str()), 0);
    }
    ~InTempDir() { EXPECT_EQ(chdir(m_Old.c_str()), 0); }
    TempDir dir;

private:
    std::string m_Old;
};

} // namespace menutest
