// libFuzzer target for the bindings blob: any bytes loaded by a PC controller over a
// headless input adapter with one virtual pad, then the controller read for a step,
// every binding named and the blob saved again.

#include "core/LString.h"
#include "input/Controllers.h"
#include "input/DirectInputAdapter.h"
#include "input/PCController.h"
#include "platform/dinput/DInputTestHooks.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
bool g_Ready = false;

void Setup() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    DInputSetVirtualJoysticksOnly(true);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        abort();
    }
    SDL_VirtualJoystickDesc desc;
    memset(&desc, 0, sizeof(desc));
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_ARCADE_STICK;
    desc.naxes = 8;
    desc.nbuttons = 32;
    desc.nhats = 4;
    desc.name = "Fuzz pad";
    if (SDL_JoystickAttachVirtualEx(&desc) < 0 || !InitInput(nullptr, nullptr)) {
        abort();
    }
    lstring::InitSlots(200);
    g_Ready = true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_Ready) {
        Setup();
    }
    // A fresh controller for every input: the first one made, on the keyboard.
    PCController::ResetCreationCount();
    PCController* controller = PCController::Create();
    if (!controller) {
        return 0;
    }
    if (controller->LoadBindings(0, data, static_cast<uint32_t>(size))) {
        controller->Update();
        for (int button = 0; button < Controller::BUTTON_COUNT; ++button) {
            controller->IsPressed(button);
            controller->GetValue(button);
            lstring* name = controller->GetBindingText(button);
            delete name;
        }
        uint8_t blob[PCController::SETTINGS_BLOB_CAPACITY];
        const uint32_t saved = controller->SaveBindings(0, blob, sizeof(blob));
        if (saved != 0 && !controller->LoadBindings(0, blob, saved)) {
            abort(); // a blob the controller wrote must load again
        }
    }
    delete controller;
    return 0;
}
