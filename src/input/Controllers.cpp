/*
 * Applies each input request to whichever of the two controllers exist and combines their answers.
 * InitInput starts the DirectInput adapter and fills the table, ExitInput empties it again, and
 * the loops in between skip null entries. ReadAll has to run once a step before the queries,
 * because presses and releases are found by comparing values stored in a controller's last Update.
 * The idle clock is shared: ReadAll adds to it, and a controller that sees input sets it back
 * through ResetIdleTime.
 */
#include "input/Controllers.h"

#include "input/DirectInputAdapter.h"
#include "input/PCController.h"
#include "shell/GameClock.h"
#include "states/StateServices.h"

Controller* g_Controllers[CONTROLLER_TABLE_SIZE] = {nullptr, nullptr};

namespace {
float g_IdleTime = 0.0f;
bool g_EffectsRunning = false;
} // namespace

bool InitInput(HWND window, HINSTANCE instance) {
    // The state engine clears every controller's input through this hook; it skips
    // the empty entries, so it is safe before the controllers exist.
    States::SetClearInputHook(&Controllers::ClearAll);
    DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    const bool started = adapter->Init(window, instance);
    if (started) {
        for (Controller*& controller : g_Controllers) {
            if (!controller) {
                // Creation order decides the roles: the first Create after a count reset takes the
                // keyboard, so that is entry 0. Entries already filled are kept when InitInput
                // runs again.
                controller = PCController::Create();
            }
        }
    } else {
        // Whatever was made before the failure is given back.
        adapter->Release();
    }
    Controllers::ResetIdleTime();
    return started;
}

void ExitInput() {
    for (Controller*& controller : g_Controllers) {
        if (controller) {
            controller->StopEffects();
            delete controller;
            controller = nullptr;
        }
    }
    g_EffectsRunning = false;
    // Without this the next InitInput would count player 1's controller as a later one and not
    // give it the keyboard.
    PCController::ResetCreationCount();
    DirectInputAdapter::GetInstance()->Release();
    States::SetClearInputHook(nullptr);
}

namespace Controllers {

void ReadAll() {
    // The idle clock grows by the step's length once per step.
    g_IdleTime += g_StepTime;
    for (Controller* controller : g_Controllers) {
        if (controller) {
            // Update may reset the idle clock, so the time is added first and a step with input
            // ends at 0.
            controller->Update();
        }
    }
}

Controller* GetPlayerOne() { return g_Controllers[0]; }

bool PlayerOneAccepts() { return g_Controllers[0] && g_Controllers[0]->IsPressed(28); }

bool AnyPressed(int button) {
    bool pressed = false;
    for (Controller* controller : g_Controllers) {
        if (controller && controller->IsPressed(button)) {
            pressed = true;
        }
    }
    return pressed;
}

bool AnyReleased(int button) {
    bool released = false;
    for (Controller* controller : g_Controllers) {
        if (controller && controller->IsReleased(button)) {
            released = true;
        }
    }
    return released;
}

float MaxValue(int button) {
    float value = 0.0f;
    for (Controller* controller : g_Controllers) {
        if (controller) {
            const float v = controller->GetValue(button);
            if (v > value) {
                value = v;
            }
        }
    }
    return value;
}

void ClearAll() {
    for (Controller* controller : g_Controllers) {
        if (controller) {
            controller->ClearInput();
        }
    }
}

void StartEffects() {
    // The flag records the last request, even when there is no controller to play the effects.
    g_EffectsRunning = true;
    for (Controller* controller : g_Controllers) {
        if (controller) {
            controller->StartEffects();
        }
    }
}

void StopEffects() {
    g_EffectsRunning = false;
    for (Controller* controller : g_Controllers) {
        if (controller) {
            controller->StopEffects();
        }
    }
}

bool EffectsRunning() { return g_EffectsRunning; }

float GetIdleTime() { return g_IdleTime; }

void ResetIdleTime() { g_IdleTime = 0.0f; }

int GetCount() { return CONTROLLER_TABLE_SIZE; }

} // namespace Controllers
