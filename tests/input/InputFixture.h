#pragma once
// Input started headless over SDL's virtual joysticks: pads are attached before
// start-up (the device set is fixed from then on), events are pushed, and each Step
// runs one fixed step's read of both controllers.

#include "Headless.h"
#include "VirtualPad.h"
#include "input/Controllers.h"
#include "input/DirectInputAdapter.h"
#include "input/PCController.h"
#include "platform/dinput/DInputTestHooks.h"
#include "shell/GameClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class InputTest : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    void SetUp() override {
        DInputSetVirtualJoysticksOnly(true);
        GameClock::SetStepTime(kStep);
        g_ForceFeedbackOption = 0;
    }
    void TearDown() override {
        ExitInput();
        DInputSetVirtualJoysticksOnly(false);
        g_ForceFeedbackOption = 0;
    }

    VirtualPad& AddPad(VirtualPad::Shape shape = VirtualPad::Shape{}) {
        pads.push_back(std::make_unique<VirtualPad>(shape));
        return *pads.back();
    }
    void Start() { ASSERT_TRUE(InitInput(nullptr, nullptr)); }
    static void Step() { Controllers::ReadAll(); }
    static PCController* Player(int i) { return static_cast<PCController*>(g_Controllers[i]); }
    static DirectInputAdapter* Adapter() { return DirectInputAdapter::GetInstance(); }
    static GUID PadGuid(int entry) { return Adapter()->GetDeviceEntry(entry)->instance; }
    // Holds a key for one step and lets it go.
    static void Tap(SDL_Scancode key) {
        PushKey(key, true);
        Step();
        PushKey(key, false);
    }

    std::vector<std::unique_ptr<VirtualPad>> pads;
};
