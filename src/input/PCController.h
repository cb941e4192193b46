#pragma once
// The PC controller: each of the 86 game buttons is bound to up to two device inputs
// (a primary and a secondary binding), read once per step through the input adapter.
// A controller works with one selected device (the keyboard, or a game controller)
// beside the keyboard's fixed menu keys, keeps a set of bindings per device, supplies
// default bindings, learns a binding from the key or button the player presses,
// writes and reads its bindings as a blob of the settings file, and drives two
// force-feedback effects on the selected game controller.
//
// Bindings blob, little-endian:
//   u8        the force-feedback option
//   16 bytes  the instance GUID of the selected device (zeros when none)
//   u32 n     the number of records
//   n x 28    for the primary column, then the secondary: each bound record as
//             u32 button, u32 column, u32 input code, 16-byte device GUID
// A loaded blob is checked whole: 21 + n x 28 bytes must lie within it, and records
// naming a button, column or code outside the tables are skipped with a log.

#include "input/Controller.h"
#include "platform/dinput/dinput.h"

#include <cstdint>

class lstring;

// The player's force-feedback option (stored in every bindings blob).
extern uint8_t g_ForceFeedbackOption;

struct BindingRecord {
    GUID device;    // the instance GUID, or the system keyboard's or mouse's GUID
    uint32_t code;  // input code of the adapter's table
    uint8_t analog;
    uint8_t bound;
    float current;
    float previous;
};

class PCController : public Controller {
public:
    static constexpr int COLUMNS = 2;
    static constexpr int NO_DEVICE = -1;
    static constexpr uint32_t BLOB_HEADER_BYTES = 21;
    static constexpr uint32_t BLOB_RECORD_BYTES = 28;
    static constexpr uint32_t SETTINGS_BLOB_CAPACITY = 4096;

    // Creates a controller: the first one made selects the keyboard with its defaults;
    // every later one selects the first game controller with its defaults when there
    // is one and then switches to no device (the pad's bindings stay stored).
    static PCController* Create();
    // Makes the next Create the first again (input shut down).
    static void ResetCreationCount();

    PCController();
    ~PCController() override;

    // Controller operations.
    void Update() override;
    bool IsAnalog(int button) override;
    bool IsReleased(int button) override;
    bool IsPressed(int button) override;
    float GetValue(int button) override;
    void ClearInput() override;
    void StopEffects() override;
    void StartEffects() override;
    void GetPointer(POINT* point, bool always) override;
    void SetConstantForce(float x, float y, float z, float mass, int32_t unused) override;
    using Controller::SetRumble;
    void SetRumble(float strength) override;
    uint32_t GetTextCode(int button) override;

    // Device selection: -1 none, 0 the keyboard, 2 or 3 a game controller.
    void SelectDevice(int device, bool loadDefaults);
    int32_t GetSelectedDevice() const { return m_SelectedDevice; }
    // Binds the button's primary record to the first key held, else (for device 2 or
    // 3) to the first active input of that device; true when something was bound.
    bool LearnBinding(int button, int device);
    // The product name of the adapter's device of that entry, or null.
    const char* GetDeviceName(int index) const;
    int CountBindings() const;
    // Stores the binding and derives its analog flag (mouse movements and game-controller
    // axis halves are analog).
    void SetBinding(int button, int column, const GUID& device, uint32_t code, bool analog);
    const BindingRecord& GetBinding(int button, int column) const { return m_Active[button][column]; }
    // While off, Update keeps button 29's secondary binding at 0 (on after construction).
    void SetSecondBindingEnabled(bool enabled) { m_SecondBinding = enabled ? 1 : 0; }

    // The blob: its size in `buffer`, or 0 (nothing written) when it is not smaller
    // than the capacity.
    uint32_t SaveBindings(int player, uint8_t* buffer, uint32_t capacity);
    // Saves the blob as the player's controller data in the settings file. A blob that
    // does not fit leaves the stored data as it was (logged).
    void StoreBindings(int player);
    // Loads a blob; false (logged) when it is damaged or names a device that is not
    // attached; nothing else changes then.
    bool LoadBindings(int player, const uint8_t* blob, uint32_t size);
    // Loads the player's controller data from the settings object when there is any.
    bool LoadFromSettings(int player);

    static uint8_t GetForceFeedbackOption() { return g_ForceFeedbackOption; }
    static void SetForceFeedbackOption(uint8_t on) { g_ForceFeedbackOption = on; }
    bool EffectsStarted() const { return m_EffectsStarted != 0; }

    // Names of bindings for the controller screen: a new lstring the caller owns.
    lstring* GetBindingText(int button) const;
    static void GetKeyNameText(uint32_t code, lstring* destination);
    static void GetButtonNameText(uint32_t code, lstring* destination);

private:
    using BindingSet = BindingRecord[BUTTON_COUNT][COLUMNS];

    void ClearActive();
    void SetFixedBindings();
    void SetKeyboardDefaults();
    void SetGameDeviceDefaults(int device);
    // The stored set of device 0, 2 or 3; -1 for other devices.
    static int StoredSetOf(int device);
    GUID DeviceGuid(int device) const;
    float ScaledValue(int button, const BindingRecord& record) const;
    bool Gated() const { return m_InputGate < 0 || m_ClearPending != 0; }
    void UpdatePointer();
    void CreateEffects();
    void ReleaseEffects();

    EmbeddedControllerBindings m_Table;
    BindingSet m_Active;
    int32_t m_SelectedDevice;
    BindingSet m_Stored[3];
    uint8_t m_StoredValid[3];
    int32_t m_ClearPending;
    uint8_t m_SecondBinding;
    int32_t m_ForceFeedbackDevice;
    uint8_t m_EffectsStarted;
    uint8_t m_EffectsCreated;
    IDirectInputEffect* m_ConstantEffect;
    IDirectInputEffect* m_PeriodicEffect;
    DIEFFECT m_ConstantDescription;
    DIEFFECT m_PeriodicDescription;
    DWORD m_EffectAxes[2];
    LONG m_EffectDirection[2];
    DICONSTANTFORCE m_ConstantForce;
    DIPERIODIC m_Periodic;
    int32_t m_LastRumble;
    int32_t m_PointerX;
    int32_t m_PointerY;
    uint8_t m_PointerMoved;
};
