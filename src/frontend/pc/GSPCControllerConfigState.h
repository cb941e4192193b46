#pragma once
// The controller configuration screen ("PCCONTROLLERCONFIG"), opened from the options
// menu: the first controller's device (the keyboard or one of the first two game
// controllers), force feedback (on a device that has it) and twelve rebindable game
// buttons, in one scrolling list with an accept button at its end.
//
// Choosing a row waits for the next key or button, once select has been let go (so the
// select key is not bound by accident); back while a row waits stops the waiting. A
// new device starts from its default bindings. Accept stores the bindings in the
// program's controller configuration record and saves them through the auto-save (the
// launcher's mode 10; when another auto-save runs, asked for again once it has ended);
// the screen leaves once the save has ended. Back leaves and, when anything was changed,
// puts the stored bindings back.
//
// BindingRow: a list row of a game button: its label and the name of its binding, with a
// pulsing bar behind them while it waits for input.

#include "core/LString.h"
#include "frontend/SettingsSave.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>
#include <memory>

class MenuList;
class MenuSlider;
class PCController;

class BindingRow : public MenuButton {
public:
    BindingRow(int32_t gameButton, uint32_t labelText);
    ~BindingRow() override;

    void Draw() override;
    void GetPreferredSize(int32_t* width, int32_t* height) const override;
    // The binding's name again from the controller (none without one).
    void Refresh(PCController* controller);
    int32_t GetGameButton() const { return gameButton; }
    bool IsWaiting() const { return waiting; }
    void SetWaiting(bool on) { waiting = on; }
    const lstring* GetBindingText() const { return bindingText; }

private:
    int32_t gameButton;
    uint32_t labelText;
    lstring* bindingText = nullptr;
    bool waiting = false;
    float pulse = 0.0f;
};

class GSPCControllerConfigState : public GSMenuState {
public:
    static constexpr const char* kStateName = "PCCONTROLLERCONFIG";
    static constexpr int32_t ROW_COUNT = 12;
    struct RowSpec {
        int32_t gameButton;
        uint32_t labelText;
    };
    static const RowSpec kRows[ROW_COUNT];
    // The list's items: the device, force feedback, the twelve rows, accept.
    static constexpr int32_t ITEM_DEVICE = 0;
    static constexpr int32_t ITEM_FEEDBACK = 1;
    static constexpr int32_t ITEM_FIRST_ROW = 2;
    static constexpr int32_t ITEM_ACCEPT = ITEM_FIRST_ROW + ROW_COUNT;
    static constexpr int32_t DEVICE_SLOTS = 3;
    static constexpr uint32_t DEVICE_TITLE_TEXT = 10;
    static constexpr uint32_t FEEDBACK_TITLE_TEXT = 0x05000058;
    static constexpr uint32_t OFF_TEXT = 0x05000006;
    static constexpr uint32_t ON_TEXT = 0x05000005;
    static constexpr uint32_t ACCEPT_TEXT = 0x05000012;
    static constexpr int32_t DEVICE_NAME_LENGTH = 33;

    // mode: as the options menu passes it (1); kept only.
    explicit GSPCControllerConfigState(int32_t mode = 1);
    ~GSPCControllerConfigState() override;

    void Setup() override;
    int32_t Update() override;
    void Cleanup() override;
    void OnChildEnded(States::BaseState* state, bool isSubState) override;

    // The devices offered (0, 2, 3 as present) and the one in use.
    int32_t GetMode() const { return mode; }
    int32_t GetDeviceCount() const { return deviceCount; }
    int32_t GetDevice(int32_t value) const { return value >= 0 && value < deviceCount ? devices[value] : -1; }
    int32_t GetCurrentDevice() const { return currentDevice; }
    int32_t GetFeedbackValueCount() const { return feedbackCount; }
    bool IsChanged() const { return changed; }
    bool IsWaiting() const { return waitingRow >= 0; }
    int32_t GetWaitingRow() const { return waitingRow; }
    bool IsSelectHeld() const { return selectHeld; }
    bool IsLeaving() const { return leaving; }
    bool IsSavePending() const { return settingsSave.IsPending(); }
    BindingRow* GetRow(int32_t row) const { return row >= 0 && row < ROW_COUNT ? rows[row].get() : nullptr; }
    MenuSlider* GetDeviceChooser() const { return deviceChooser.get(); }
    MenuSlider* GetFeedbackChooser() const { return feedbackChooser.get(); }
    MenuList* GetList() const { return list; }
    // Whether the device in use can play force feedback.
    static bool DeviceHasForceFeedback(int32_t device);

private:
    PCController* Pad() const;
    void RefreshRows();
    // The list's selected item (-1 before the list is ready).
    int32_t SelectedItem() const;
    void Accept();

    int32_t mode;
    MenuStrip strip;
    MenuList* list = nullptr;
    std::unique_ptr<MenuSlider> deviceChooser;
    std::unique_ptr<MenuSlider> feedbackChooser;
    std::unique_ptr<BindingRow> rows[ROW_COUNT];
    std::unique_ptr<MenuButton> acceptButton;
    int32_t devices[DEVICE_SLOTS] = {};
    int32_t deviceCount = 0;
    int32_t currentDevice = 0;
    int32_t feedbackCount = 1;
    lstring deviceNames[DEVICE_SLOTS];
    char16_t deviceLabels[DEVICE_SLOTS][48] = {};
    const char16_t* deviceValues[DEVICE_SLOTS] = {};
    char16_t feedbackLabels[2][32] = {};
    const char16_t* feedbackValues[2] = {};
    char16_t titles[3][48] = {};
    bool changed = false;
    int32_t waitingRow = -1;
    bool selectHeld = false;
    bool leaving = false;
    SettingsSave settingsSave;
};
