#pragma once
// The one owner of every input device: the system keyboard, the system mouse and up to
// four game controllers, read through DirectInput once per step. Controllers ask it
// for the value of one input of one device, naming the device by its GUID and the
// input by a code:
//
//   keyboard         0-255   a DirectInput key code: 1.0 while down (28, Return, also
//                            reads the keypad Enter key, 156)
//   mouse            0-7     1.0 while that button is down
//                    8, 9, 10  x, y and wheel movement since the last read
//   game controller  0-31    1.0 while that button is down
//                    32-47   axis halves, even the positive and odd the negative half
//                            of x, y, z, x/y/z rotation, slider 1, slider 2, passed on
//                            unscaled (-10000 to 10000, with a dead zone of 2500)
//
// A code outside its device's table reads 0. It also keeps the keyboard's key names,
// the characters typed that the frame window hands over, and whether a
// force-feedback device is attached. Main thread only.

#include "platform/dinput/dinput.h"

#include <cstdint>

class DirectInputAdapter {
public:
    static constexpr int MAX_DEVICES = 6; // keyboard, mouse, four game controllers
    static constexpr int KEYBOARD = 0;
    static constexpr int MOUSE = 1;
    static constexpr int FIRST_GAME_CONTROLLER = 2;
    static constexpr int KEY_NAME_LENGTH = 64;
    static constexpr uint32_t KEYBOARD_CODES = 256;
    static constexpr uint32_t MOUSE_CODES = 11;
    static constexpr uint32_t GAME_CONTROLLER_CODES = 48;
    // Mouse codes of the movements.
    static constexpr uint32_t MOUSE_X = 8;
    static constexpr uint32_t MOUSE_Y = 9;
    static constexpr uint32_t MOUSE_WHEEL = 10;
    // The first game-controller code of the axis halves.
    static constexpr uint32_t FIRST_AXIS_CODE = 32;

    struct DeviceEntry {
        int32_t index;
        IDirectInputDevice8* device;
        int32_t forceFeedbackAxes; // force-feedback actuator axes
        // Read from the device's information when it is created (the device set is
        // fixed from then on).
        GUID instance;
        char productName[MAX_PATH];
    };

    // The program's adapter, created on first use; it lives until the program ends.
    static DirectInputAdapter* GetInstance();
    // Deletes the one object at exit, when it was made (the next GetInstance makes a new one).
    static void DestroyInstance();

    DirectInputAdapter();
    virtual ~DirectInputAdapter();
    DirectInputAdapter(const DirectInputAdapter&) = delete;
    DirectInputAdapter& operator=(const DirectInputAdapter&) = delete;

    // Records the handles and, unless the DirectInput object exists already, creates
    // the devices; returns whether they were created.
    bool Init(HWND window, HINSTANCE instance);
    // Frees every device and the DirectInput object; clears the count, the flag and the handles.
    void Release();
    // Release, then create the devices again.
    bool Reinit();
    bool IsInitialised() const { return m_Initialised != 0; }

    // Acquires, polls and reads every device (once per step, through the controllers).
    void Poll();
    // The value of an input (see the table above); 0 when no device has the GUID.
    float GetInputValue(const GUID& device, uint32_t code) const;
    // The entry of the device with that GUID; when none has it, the keyboard's entry
    // and `notFound` set.
    const DeviceEntry* FindDevice(const GUID& device, bool* notFound) const;
    const DeviceEntry* GetDeviceEntry(int index) const;
    int32_t GetDeviceCount() const { return m_DeviceCount; }
    // The lowest key code that is down among 2-58, 60-68, 70-88, 156-157, 181 and
    // 184-211 (the keys a player may bind), or -1.
    int32_t FirstPressedKey() const;
    // The lowest code 0-47 whose value on the device of that entry is not 0, or -1
    // (also for an entry index not below the device count).
    int32_t FirstActiveInput(int index) const;
    bool HasForceFeedbackDevice() const;
    // The key's name, at most length - 1 characters and always terminated.
    void GetKeyName(int32_t code, char* buffer, int32_t length) const;

    // A character the frame window hands over. The characters wait in the order typed,
    // so that a burst typed within one frame (a fast typist, a slow frame) is taken one
    // by one in later frames instead of each replacing the last; past TYPED_QUEUE
    // waiting characters the newest are dropped.
    static constexpr int32_t TYPED_QUEUE = 32;
    void PutTypedChar(uint8_t character);
    bool HasTypedChar() const { return m_TypedCount != 0; }
    // Takes the oldest waiting character: it when it is a letter, a digit, '@', '.', '_',
    // '-' or '%', else 0 (also 0 when none waits).
    uint8_t TakeTypedChar();
    // Drops every waiting character.
    void ClearTypedChars() { m_TypedCount = 0; m_TypedFirst = 0; }

    // The four enumeration wrappers: they log when the enumeration fails and return its result.
    static HRESULT EnumObjects(IDirectInputDevice8* device, LPDIENUMDEVICEOBJECTSCALLBACK callback, void* context,
                               DWORD flags);
    static HRESULT EnumCreatedEffectObjects(IDirectInputDevice8* device,
                                            LPDIENUMCREATEDEFFECTOBJECTSCALLBACK callback, void* context);
    static HRESULT EnumEffects(IDirectInputDevice8* device, LPDIENUMEFFECTSCALLBACK callback, void* context,
                               DWORD type);
    static HRESULT EnumEffectsInFile(IDirectInputDevice8* device, const char* fileName,
                                     LPDIENUMEFFECTSINFILECALLBACK callback, void* context);

private:
    bool CreateDevices();
    bool CreateSystemDevice(const GUID& guid, const DIDATAFORMAT* format, DWORD cooperation, int entry);
    static BOOL OnGameController(const DIDEVICEINSTANCE* instance, void* context);
    static BOOL OnKeyObject(const DIDEVICEOBJECTINSTANCE* object, void* context);
    static BOOL OnAxisObject(const DIDEVICEOBJECTINSTANCE* object, void* context);
    void AddGameController(const GUID& instance);
    // The entry index of a GUID, or -1.
    int FindIndex(const GUID& device) const;
    float ValueOf(int index, uint32_t code) const;

    DeviceEntry m_Devices[MAX_DEVICES];
    int32_t m_DeviceCount;
    IDirectInput8* m_DirectInput;
    uint8_t m_Initialised;
    HWND m_Window;
    HINSTANCE m_Instance;
    uint8_t m_Keyboard[256];
    DIMOUSESTATE2 m_Mouse;
    DIJOYSTATE* m_GameControllers; // device count - 2 states
    uint8_t m_Typed[TYPED_QUEUE];
    int32_t m_TypedFirst; // the oldest waiting character's slot
    int32_t m_TypedCount;
};
