// The controller configuration screen: device, force feedback, the twelve bindings and
// the stored record.
#include "frontend/pc/GSPCControllerConfigState.h"

#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/ControllerConfigBackup.h"
#include "frontend/MenuText.h"
#include "input/Controllers.h"
#include "input/DirectInputAdapter.h"
#include "input/PCController.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"
#include "states/menu/MenuList.h"
#include "states/menu/MenuSlider.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "states/gui/MenuInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Runs the controller configuration screen on the first controller's pad. Setup builds one list
// from a device slider, a force feedback slider, the binding rows and the accept button; Update
// then works through the input in a fixed order, so that an earlier step can return before a later
// one sees the same press. Device and binding changes go straight to the pad, and the changed flag
// tells back whether the stored record must be applied again. Accept and back only set the leaving
// flag; the screen ends in a later update, once the settings save has finished. Cleanup undoes
// Setup, including the pad's disabled second binding.
const GSPCControllerConfigState::RowSpec GSPCControllerConfigState::kRows[ROW_COUNT] = {
    {9, 0x05000007},  {13, 0x05000008}, {7, 0x05000009},  {8, 0x0500000A},  {11, 0x0500000B}, {19, 0x05000056},
    {20, 0x05000057}, {17, 0x0500000F}, {4, 0x05000010},  {1, 0x05000011},  {77, 0x05000055}, {12, 672},
};

namespace {
// The top byte is zero on purpose: Draw puts the pulse's alpha there with an OR, so a colour with
// its own alpha bits would never fade out fully.
constexpr uint32_t kHighlight = 0x00EED73Bu;
} // namespace

// --- a binding row -------------------------------------------------------------------------------

BindingRow::BindingRow(int32_t gameButton, uint32_t labelText)
    : MenuButton(nullptr, true), gameButton(gameButton), labelText(labelText) {}

// The row owns the text that Refresh fetched.
BindingRow::~BindingRow() { delete bindingText; }

// The controller hands over a string that the row must delete, so the old one goes before the new
// one is taken. Without a controller the pointer becomes null, which Draw takes as no binding to
// show.
void BindingRow::Refresh(PCController* controller) {
    delete bindingText;
    bindingText = controller != nullptr ? controller->GetBindingText(gameButton) : nullptr;
}

// The button's own size is asked first because its width is the lower bound for language 0: a
// width of 300 becomes 340, while 380 stays. For other languages the width is 400 whatever the
// button says. The height is left as the button gave it, and either pointer may be null here.
void BindingRow::GetPreferredSize(int32_t* width, int32_t* height) const {
    MenuButton::GetPreferredSize(width, height);
    if (width != nullptr) *width = g_CurrentLanguage != 0 ? 400 : std::max(*width, int32_t(340));
}

void BindingRow::Draw() {
    MenuButton::Draw();
    const Rect r = GetClientRect();
    // A row squeezed to 4 pixels or less gets no bar and no texts.
    if (r.h <= 4) return;
    const uint32_t depth = GetDepth();
    if (waiting) {
        // The pulse advances by step time and not per frame, so its speed does not depend on the
        // frame rate. It only moves while the row waits.
        pulse += States::GetStepTime();
        // Brings the sine from -1..1 to 0..1, so the alpha below stays within 0..255: a sine of 0
        // gives 0.5 and an alpha of 128.
        const float value = 0.5f + 0.5f * std::sin(pulse * 6.0f);
        const uint32_t alpha = uint32_t(value * 255.0f + 0.5f);
        // The bar lies at depth + 1 and the texts at depth + 2, which keeps the two apart.
        GrDrawFilledRect(r.x, r.y, int32_t(depth + 1), r.w, r.h, alpha << 24 | kHighlight, 0);
    }
    Font* font = GSMenuGraphics::DefaultMenuFont;
    const uint32_t colour = IsFocused() ? 0xFFEED73Bu : 0xFFC0C0C0u;
    // The label takes the left half, starting 16 pixels in; the binding's name is right-aligned in
    // the other half and ends 16 pixels before the edge.
    DrawMenuText(font, StyleWith(GSMenuGraphics::SmallTextStyle, TextStyle::ALIGN_MIDDLE, colour, 1.0f),
                 text::Get(labelText), Rect{r.x + 16, r.y, r.w / 2, r.h}, depth + 2);
    if (bindingText != nullptr) {
        DrawMenuText(font,
                     StyleWith(GSMenuGraphics::SmallTextStyle, TextStyle::ALIGN_MIDDLE | TextStyle::ALIGN_RIGHT, colour,
                               1.0f),
                     *bindingText, Rect{r.x + r.w / 2, r.y, r.w / 2 - 16, r.h}, depth + 2);
    }
}

// --- the screen ----------------------------------------------------------------------------------

GSPCControllerConfigState::GSPCControllerConfigState(int32_t mode) : mode(mode) {
    SetName(kStateName);
    SetLogoName("PCCONTROLSLOGO");
}

GSPCControllerConfigState::~GSPCControllerConfigState() = default;

// Null when the first controller is missing or is of another kind, so callers test the result
// before using it.
PCController* GSPCControllerConfigState::Pad() const { return dynamic_cast<PCController*>(g_Controllers[0]); }

// Devices below the first game controller answer false without a look at the adapter. The index is
// checked against the device count before the entry is fetched, and one force feedback axis is
// enough.
bool GSPCControllerConfigState::DeviceHasForceFeedback(int32_t device) {
    if (device < DirectInputAdapter::FIRST_GAME_CONTROLLER) return false;
    const DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    const DirectInputAdapter::DeviceEntry* entry =
        device < adapter->GetDeviceCount() ? adapter->GetDeviceEntry(device) : nullptr;
    return entry != nullptr && entry->forceFeedbackAxes > 0;
}

void GSPCControllerConfigState::Setup() {
    GetLogo().SetPosition(140, 64, true);
    GSMenuState::Setup();
    AttachDialog(&strip, 0);
    strip.SetAlignment(1, 1);
    strip.SetPosition(396, 237, true);
    strip.SetDepth(65336);
    strip.GetItemList().Resize(10);

    PCController* pad = Pad();
    // No pad, or a selected device of 0 or less, counts as the keyboard, device 0.
    currentDevice = pad != nullptr && pad->GetSelectedDevice() > 0 ? pad->GetSelectedDevice() : 0;
    // The devices present: the keyboard always, then the first two game controllers.
    deviceCount = 0;
    // This is a position in the slider and not a device number; the two differ as soon as a device
    // is missing.
    int32_t startValue = 0;
    for (int32_t device : {0, 2, 3}) {
        // Without a pad the keyboard is still offered under a fixed name, so the slider has at
        // least one value.
        const char* name = pad != nullptr ? pad->GetDeviceName(device) : (device == 0 ? "Keyboard" : nullptr);
        // Absent devices leave no gap: with only 0 and 3 present, devices holds {0, 3} and slider
        // value 1 means device 3. GetDevice does that translation for Update.
        if (name == nullptr) continue;
        char cut[DEVICE_NAME_LENGTH + 1] = {};
        // Copies at most 33 characters into a zeroed buffer of 34, so a longer name is cut and
        // still ends with a zero.
        std::strncpy(cut, name, DEVICE_NAME_LENGTH);
        deviceNames[deviceCount].Format(text::Get(25), static_cast<const char*>(cut));
        deviceNames[deviceCount].ToWide(deviceLabels[deviceCount], 48);
        deviceValues[deviceCount] = deviceLabels[deviceCount];
        // Must come before the count goes up, while deviceCount is still this device's position.
        if (device == currentDevice) startValue = deviceCount;
        devices[deviceCount++] = device;
    }
    text::Get(DEVICE_TITLE_TEXT).ToWide(titles[0], 48);
    text::Get(FEEDBACK_TITLE_TEXT).ToWide(titles[1], 48);
    text::Get(ACCEPT_TEXT).ToWide(titles[2], 48);
    deviceChooser = std::make_unique<MenuSlider>(titles[0], deviceValues, deviceCount, startValue, true);

    const bool feedback = DeviceHasForceFeedback(currentDevice);
    text::Get(OFF_TEXT).ToWide(feedbackLabels[0], 32);
    text::Get(ON_TEXT).ToWide(feedbackLabels[1], 32);
    feedbackValues[0] = feedbackLabels[0];
    feedbackValues[1] = feedbackLabels[1];
    // The slider starts on "on" only if the device can play feedback and the option is set.
    const int32_t feedbackStart = feedback && PCController::GetForceFeedbackOption() ? 1 : 0;
    // Without force feedback only the first label, "off", is offered.
    feedbackCount = feedback ? 2 : 1;
    feedbackChooser = std::make_unique<MenuSlider>(titles[1], feedbackValues, feedbackCount, feedbackStart, true);

    list = new MenuList(16, 18);
    list->AddItem(deviceChooser.get());
    list->AddItem(feedbackChooser.get());
    // The order here fixes the item numbers: after the two sliders, row i becomes item i + 2, and
    // accept follows as item 14. Update relies on this, so an item added or moved needs the ITEM_
    // constants changed too.
    for (int32_t i = 0; i < ROW_COUNT; ++i) {
        rows[i] = std::make_unique<BindingRow>(kRows[i].gameButton, kRows[i].labelText);
        rows[i]->Refresh(pad);
        list->AddItem(rows[i].get());
    }
    acceptButton = std::make_unique<MenuButton>(titles[2], true);
    list->AddItem(acceptButton.get());
    strip.GetItemList().AddItem(list, false);
    // The pad's second binding of cancel stays off while keys and buttons are learnt here.
    if (pad != nullptr) pad->SetSecondBindingEnabled(false);
    strip.ActivateFocusGroup();
    strip.SetOption(0, 1);
    strip.SetOption(1, 0);
    strip.Show();
    leaving = false;
}

// The -1 matches neither a row nor accept in Update, so a select pressed before the list is ready
// chooses nothing.
int32_t GSPCControllerConfigState::SelectedItem() const {
    return list != nullptr && list->IsViewReady() ? list->GetSelection() : -1;
}

void GSPCControllerConfigState::RefreshRows() {
    PCController* pad = Pad();
    for (auto& row : rows) {
        if (row != nullptr) row->Refresh(pad);
    }
}

void GSPCControllerConfigState::Accept() {
    // What is on the pad is now the wanted state, so nothing is left to be put back.
    changed = false;
    const bool feedback = DeviceHasForceFeedback(currentDevice);
    // The device is asked again because it may have changed since the slider was built: a slider
    // on "on" with the keyboard in use stores 0.
    PCController::SetForceFeedbackOption(feedbackChooser->GetValue() == 1 && feedback ? 1 : 0);
    ControllerConfigBackup* record = g_ControllerConfigBackup;
    if (record != nullptr) {
        // The pad's bindings are taken into the record before the save is requested, and an empty
        // record requests none.
        record->Capture();
        if (record->size(0) > 0) settingsSave.Request(this);
    } else {
        DebugPrint("WARNING: PCCONTROLLERCONFIG: no controller configuration record to store the bindings in\n");
    }
    // Set even when nothing could be stored, so accept closes the screen in every case.
    leaving = true;
}

int32_t GSPCControllerConfigState::Update() {
    // 1. Leaving, once the save asked for has ended.
    if (leaving) return settingsSave.Finished(this) ? 0 : -1;
    PCController* pad = Pad();
    const bool selectPressed = MenuInput::ButtonPressed(MenuInput::BUTTON_SELECT, false);
    // 2. Back: stop waiting, or leave with the stored bindings back.
    if (MenuInput::ButtonPressed(MenuInput::BUTTON_BACK, false)) {
        if (waitingRow < 0) {
            // Device and binding changes are already live on the pad, so leaving without accept
            // has to apply the stored record over them.
            if (changed && g_ControllerConfigBackup != nullptr) g_ControllerConfigBackup->Apply();
            leaving = true;
            return -1;
        }
        // Back during a wait only drops the wait; the screen stays and the row keeps its binding.
        rows[waitingRow]->SetWaiting(false);
        waitingRow = -1;
        selectHeld = false;
    }
    // 3. The select that chose a row must be let go before anything is learnt.
    if (selectHeld) {
        // Let go means an axis value of 0 or less. In that same update the waiting row may already
        // learn.
        if (MenuInput::AxisValue(MenuInput::BUTTON_SELECT) <= 0.0f) selectHeld = false;
        if (selectHeld && waitingRow >= 0) return -1;
    }
    const int32_t item = SelectedItem();
    // 4. A row chosen with select.
    if (selectPressed && waitingRow < 0 && item >= ITEM_FIRST_ROW && item < ITEM_ACCEPT) {
        // Items 2 to 13 are the rows, so item 2 gives row 0 and item 13 gives row 11.
        const int32_t row = item - ITEM_FIRST_ROW;
        rows[row]->SetWaiting(true);
        waitingRow = row;
        // The press that chose the row is still down; without this flag step 7 could learn it as
        // the new binding.
        selectHeld = true;
        return -1;
    }
    // 5. Accept.
    if (selectPressed && waitingRow < 0 && item == ITEM_ACCEPT) {
        Accept();
        return -1;
    }
    // 6. Another device: its default bindings.
    const int32_t chosenDevice = GetDevice(deviceChooser->GetValue());
    // GetDevice answers -1 for a value outside the list, which must not reach the pad.
    if (chosenDevice >= 0 && chosenDevice != currentDevice && pad != nullptr) {
        pad->SelectDevice(chosenDevice, true);
        // The keyboard plays no force feedback, so the option goes off with the switch.
        if (chosenDevice == 0) PCController::SetForceFeedbackOption(0);
        changed = true;
        // Set before step 7, so a waiting row learns from the new device in this same update.
        currentDevice = chosenDevice;
        RefreshRows();
    }
    // 7. A row waiting for its key or button.
    if (waitingRow >= 0 && pad != nullptr && pad->LearnBinding(rows[waitingRow]->GetGameButton(), currentDevice)) {
        changed = true;
        rows[waitingRow]->SetWaiting(false);
        waitingRow = -1;
        // Every row is read again, not just the learnt one, so a change to another row's binding
        // would show as well.
        RefreshRows();
    }
    // 8. The menu.
    GSMenuState::Update();
    // The menu's own answer is dropped: the screen ends only through the leaving branch at the
    // top.
    return -1;
}

void GSPCControllerConfigState::Cleanup() {
    // Undoes what Setup switched off; otherwise the second binding of cancel would stay disabled
    // after the screen.
    if (PCController* pad = Pad()) pad->SetSecondBindingEnabled(true);
    GSMenuState::Cleanup();
    strip.DeactivateFocusGroup();
    // The strip deletes the list, which lets go of the items; then the items go.
    strip.GetItemList().Clear(true);
    // The strip has just deleted the list; with a null pointer SelectedItem answers -1.
    list = nullptr;
    for (auto& row : rows) row.reset();
    deviceChooser.reset();
    feedbackChooser.reset();
    acceptButton.reset();
    DetachDialog();
}

void GSPCControllerConfigState::OnChildEnded(States::BaseState* state, bool isSubState) {
    GSMenuState::OnChildEnded(state, isSubState);
    // The launcher minimised the screen for the save; it ends once it runs again.
    if (state != nullptr && std::strcmp(state->GetName(), "AutoSaveState") == 0) EndMinimise();
}
