/*
 * Feeds scripted input to SDL through a virtual joystick and through hand-made keyboard, mouse,
 * text and window events. Pad changes alter the device state and are followed by a joystick
 * update, while the Push functions only queue an event, which takes effect when the program polls
 * SDL. Rumble requests travel the other way, through a callback that stores them for the test to
 * read.
 */
#include "VirtualPad.h"

#include <cstring>
#include <stdexcept>

VirtualPad::VirtualPad(const Shape& shape) {
    // SDL counts the starts of a subsystem, so this one is paired with the quit in the destructor.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        throw std::runtime_error(SDL_GetError());
    }
    SDL_VirtualJoystickDesc desc;
    // Zeroing leaves the callbacks that are not set below null, which SDL takes as not provided.
    memset(&desc, 0, sizeof(desc));
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // Not a game-controller type: SDL would start those with their trigger axes at the bottom.
    desc.type = SDL_JOYSTICK_TYPE_ARCADE_STICK;
    desc.naxes = static_cast<Uint16>(shape.axes);
    desc.nbuttons = static_cast<Uint16>(shape.buttons);
    desc.nhats = static_cast<Uint16>(shape.hats);
    desc.vendor_id = 0x1234;
    desc.product_id = shape.product;
    desc.name = shape.name;
    // SDL hands this pointer back as Rumble's context, so the object must keep its address while
    // the device is attached.
    desc.userdata = this;
    if (shape.rumble) {
        desc.Rumble = &VirtualPad::Rumble;
    }
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        throw std::runtime_error(SDL_GetError());
    }
    m_Joystick = SDL_JoystickOpen(index);
    if (!m_Joystick) {
        throw std::runtime_error(SDL_GetError());
    }
    // The instance id stays with the device, whereas its index can shift as other joysticks come
    // and go.
    m_Id = SDL_JoystickInstanceID(m_Joystick);
}

VirtualPad::~VirtualPad() {
    // Detaching takes an index, so the current one is looked up from the instance id rather than
    // remembered from the constructor.
    const int index = deviceIndex();
    if (m_Joystick) {
        SDL_JoystickClose(m_Joystick);
    }
    if (index >= 0) {
        SDL_JoystickDetachVirtual(index);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int VirtualPad::deviceIndex() const {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == m_Id) {
            return i;
        }
    }
    // No attached device has this id; the destructor then skips the detach.
    return -1;
}

// Each change is followed by SDL's joystick update, as the game's message loop runs it
// when it pumps SDL's events.
void VirtualPad::setAxis(int axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(m_Joystick, axis, value);
    SDL_JoystickUpdate();
}
void VirtualPad::setButton(int button, bool down) {
    SDL_JoystickSetVirtualButton(m_Joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    SDL_JoystickUpdate();
}
void VirtualPad::setHat(int hat, uint8_t value) {
    SDL_JoystickSetVirtualHat(m_Joystick, hat, value);
    SDL_JoystickUpdate();
}

int VirtualPad::Rumble(void* context, Uint16 low, Uint16 high) {
    // Requests are appended in order of arrival, and returning 0 reports success to SDL.
    static_cast<VirtualPad*>(context)->rumbles.push_back(RumbleRequest{low, high});
    return 0;
}

void PushKey(SDL_Scancode scancode, bool down) {
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    // The key symbol follows SDL's current keyboard layout, while the scancode names the physical
    // key.
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&e);
}

void PushMouseMotion(int dx, int dy) {
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEMOTION;
    // Only the relative motion is filled in; the absolute position stays 0.
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}

void PushMouseButton(uint8_t button, bool down) {
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

void PushMouseWheel(int notches, bool flipped) {
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEWHEEL;
    // Flipping changes only the direction field: 1 notch flipped still has y = 1, and the reader
    // must turn the sign.
    e.wheel.y = notches;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void PushText(const char* utf8) {
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the buffer, so the zeroed last byte ends the text; longer
    // input is cut by bytes, possibly inside a UTF-8 character.
    strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    SDL_PushEvent(&e);
}

void PushWindowEvent(uint8_t event, uint32_t windowId) {
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_WINDOWEVENT;
    // data1 and data2 stay 0, so a size or move event pushed here carries no real values.
    e.window.event = event;
    e.window.windowID = windowId;
    SDL_PushEvent(&e);
}
