#pragma once
// What the store's and the casino's state tests share: a fixed 1/60 s step, the lstring
// pool, a controller in player one's slot whose presses and releases the test sets, a
// root that runs, a state that keeps every message it receives, and steps with taps.

#include "GuiStates.h"
#include "Headless.h"
#include "core/LString.h"
#include "input/Controller.h"
#include "input/Controllers.h"
#include "states/StateServices.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tradingtest {

class Pad : public Controller {
public:
    void Update() override {}
    bool IsAnalog(int) override { return false; }
    bool IsPressed(int button) override { return pressed.count(button) != 0; }
    bool IsReleased(int button) override { return released.count(button) != 0; }
    float GetValue(int button) override { return pressed.count(button) ? 1.0f : 0.0f; }
    void ClearInput() override { ++clears; }
    uint32_t GetTextCode(int button) override { return 1000u + uint32_t(button); }
    void NextStep() {
        pressed.clear();
        released.clear();
    }
    std::set<int> pressed;
    std::set<int> released;
    int clears = 0;
};

// Keeps the texts, values and codes of the messages it receives.
class Recorder : public States::BaseState {
public:
    explicit Recorder(const char* stateName) { SetName(stateName); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        texts.push_back(message->text);
        values.push_back(message->value);
        codes.push_back(message->code);
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& t : texts) n += t == text ? 1 : 0;
        return n;
    }
    // The value of the last message with that text (-9999 when none came).
    int32_t Last(const std::string& text) const {
        for (size_t i = texts.size(); i-- > 0;) {
            if (texts[i] == text) return values[i];
        }
        return -9999;
    }
    std::vector<std::string> texts;
    std::vector<int32_t> values;
    std::vector<int32_t> codes;
};

struct TradingFixture : testing::Test {
    void SetUp() override {
        States::SetStepTimeSource(&stepTime);
        lstring::InitSlots(400);
        savedPad = g_Controllers[0];
        g_Controllers[0] = &pad;
    }
    void TearDown() override {
        root.KillChildState();
        root.Shutdown();
        g_Controllers[0] = savedPad;
        lstring::Release();
        States::SetStepTimeSource(nullptr);
    }
    void Step() {
        root.Tick();
        pad.NextStep();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    // The button goes down for one step and comes up in the next.
    void Tap(int button) {
        pad.pressed.insert(button);
        Step();
        pad.released.insert(button);
        Step();
    }

    float stepTime = 1.0f / 60.0f;
    Pad pad;
    Controller* savedPad = nullptr;
    TestRoot root;
};

} // namespace tradingtest
