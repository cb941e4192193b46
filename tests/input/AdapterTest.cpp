// The input adapter: input codes and values of each device, device look-up, the keys
// and inputs the controller screen learns from, key names and typed characters.
#include "InputFixture.h"

#include <cstring>
#include <string>

namespace adapter_test {

namespace {
// Feeds key, mouse and virtual pad input to the adapter, polls it, and reads the result back by
// device GUID and input code. Pads are added before Start, and pushed input is looked at only
// after a Poll. The keyboard is entry 0, the mouse entry 1 and pads follow from entry 2, which is
// why the first pad is PadGuid(2). Pad codes 0 to 31 are buttons, and 32 to 47 are pairs of axis
// halves.
const GUID kNoDevice{};
} // namespace

TEST_F(InputTest, ReturnAndKeypadEnterBothReadCode28) {
    Start();
    DirectInputAdapter* adapter = Adapter();
    const struct {
        SDL_Scancode key;
        float code28;
        float code156;
    } cases[] = {{SDL_SCANCODE_RETURN, 1.0f, 0.0f}, {SDL_SCANCODE_KP_ENTER, 1.0f, 1.0f}};
    // Return sets code 28 alone, while keypad Enter sets its own code 156 and 28 as well. Each key
    // is released and polled again before the next one, so that code 28 cannot be left over from
    // the case before.
    for (const auto& c : cases) {
        PushKey(c.key, true);
        adapter->Poll();
        EXPECT_EQ(adapter->GetInputValue(GUID_SysKeyboard, 28), c.code28);
        EXPECT_EQ(adapter->GetInputValue(GUID_SysKeyboard, 156), c.code156);
        PushKey(c.key, false);
        adapter->Poll();
        EXPECT_EQ(adapter->GetInputValue(GUID_SysKeyboard, 28), 0.0f);
    }
}

TEST_F(InputTest, AxisHalvesPassTheReportedValueOnUnscaled) {
    VirtualPad& pad = AddPad();
    Start();
    DirectInputAdapter* adapter = Adapter();
    // Keyboard, mouse and the one pad.
    ASSERT_EQ(adapter->GetDeviceCount(), 3);
    const GUID guid = PadGuid(2);
    // 15564 of 32767 lies 0.3 of the way from the dead zone's edge (0.25) to the end: 3000.
    for (int axis = 0; axis < 8; ++axis) {
        // Each axis takes two codes, positive half first: axis 0 has 32 and 33, axis 7 has 46 and
        // 47.
        const uint32_t positive = 32 + 2 * axis;
        const uint32_t negative = positive + 1;
        pad.setAxis(axis, -15564);
        adapter->Poll();
        // The negative half keeps its sign, so code that reads it gets -3000 and not a magnitude;
        // the opposite half stays at 0.
        EXPECT_EQ(adapter->GetInputValue(guid, negative), -3000.0f) << axis;
        EXPECT_EQ(adapter->GetInputValue(guid, positive), 0.0f) << axis;
        pad.setAxis(axis, 32767);
        adapter->Poll();
        EXPECT_EQ(adapter->GetInputValue(guid, positive), 10000.0f) << axis;
        EXPECT_EQ(adapter->GetInputValue(guid, negative), 0.0f) << axis;
        pad.setAxis(axis, 0);
        adapter->Poll();
        EXPECT_EQ(adapter->GetInputValue(guid, positive), 0.0f) << axis;
        EXPECT_EQ(adapter->GetInputValue(guid, negative), 0.0f) << axis;
    }
    // 31 is the last button code, directly below the first axis half at 32.
    pad.setButton(31, true);
    adapter->Poll();
    EXPECT_EQ(adapter->GetInputValue(guid, 31), 1.0f);
    EXPECT_EQ(adapter->GetInputValue(guid, 30), 0.0f);
    EXPECT_EQ(adapter->GetInputValue(kNoDevice, 31), 0.0f) << "no device has the zero GUID";
}

TEST_F(InputTest, MouseCodesAreButtonsThenMovements) {
    Start();
    DirectInputAdapter* adapter = Adapter();
    PushMouseButton(SDL_BUTTON_RIGHT, true);
    PushMouseMotion(-4, 9);
    PushMouseWheel(-1);
    adapter->Poll();
    // The right button has code 1 here, although SDL numbers it 3.
    EXPECT_EQ(adapter->GetInputValue(GUID_SysMouse, 1), 1.0f);
    EXPECT_EQ(adapter->GetInputValue(GUID_SysMouse, 0), 0.0f);
    EXPECT_EQ(adapter->GetInputValue(GUID_SysMouse, 8), -4.0f);
    EXPECT_EQ(adapter->GetInputValue(GUID_SysMouse, 9), 9.0f);
    // One wheel notch counts as 120, with the sign of the turn.
    EXPECT_EQ(adapter->GetInputValue(GUID_SysMouse, 10), -120.0f);
    // Nothing was pushed since the last poll: movement starts again from 0, while a button keeps
    // its state until it is released.
    adapter->Poll();
    EXPECT_EQ(adapter->GetInputValue(GUID_SysMouse, 8), 0.0f) << "movement since the last read";
    EXPECT_EQ(adapter->GetInputValue(GUID_SysMouse, 1), 1.0f) << "the button is still held";
    PushMouseButton(SDL_BUTTON_RIGHT, false);
}

TEST_F(InputTest, CodesOutsideTheirDevicesTableReadZero) {
    VirtualPad& pad = AddPad();
    Start();
    DirectInputAdapter* adapter = Adapter();
    // With every button down, an axis at full and the mouse moved, a read that strayed into a
    // neighbouring value would be likely to return something other than 0.
    for (int b = 0; b < 32; ++b) {
        pad.setButton(b, true);
    }
    pad.setAxis(0, 32767);
    PushMouseMotion(7, 7);
    adapter->Poll();
    const GUID guid = PadGuid(2);
    // Most of these are the first code past a table: 256 for the keyboard, 11 for the mouse, 48
    // for a pad. The two largest would turn negative as signed numbers and so slip under a check
    // of the upper bound alone.
    const struct {
        const GUID* device;
        uint32_t code;
    } outside[] = {{&GUID_SysKeyboard, 256}, {&GUID_SysKeyboard, 0xFFFFFFFFu}, {&GUID_SysMouse, 11},
                   {&GUID_SysMouse, 1000},   {&guid, 48},                      {&guid, 0x80000000u}};
    for (const auto& o : outside) {
        EXPECT_EQ(adapter->GetInputValue(*o.device, o.code), 0.0f) << o.code;
    }
    // 47 is the last valid pad code, the negative half of axis 7, which is at rest. The two reads
    // after it show that codes inside the tables still report their values.
    EXPECT_EQ(adapter->GetInputValue(guid, 47), 0.0f);
    EXPECT_EQ(adapter->GetInputValue(guid, 32), 10000.0f);
    EXPECT_EQ(adapter->GetInputValue(GUID_SysMouse, 8), 7.0f);
}

TEST_F(InputTest, OnlyTheFirstFourGameControllersAreUsed) {
    for (int i = 0; i < 5; ++i) {
        VirtualPad::Shape shape;
        // A different product number for each pad keeps the five apart.
        shape.product = static_cast<uint16_t>(0x0500 + i);
        AddPad(shape);
    }
    Start();
    DirectInputAdapter* adapter = Adapter();
    EXPECT_EQ(adapter->GetDeviceCount(), DirectInputAdapter::MAX_DEVICES);
    // The fifth pad holds button 0 and the fourth button 1, so a press of button 0 on any entry
    // could only come from the pad that must be ignored.
    pads[4]->setButton(0, true);
    pads[3]->setButton(1, true);
    adapter->Poll();
    EXPECT_EQ(adapter->GetInputValue(PadGuid(5), 1), 1.0f) << "the fourth pad is entry 5";
    for (int entry = 2; entry < 6; ++entry) {
        EXPECT_EQ(adapter->GetInputValue(PadGuid(entry), 0), 0.0f) << "the fifth pad is not read";
    }
}

TEST_F(InputTest, FindDeviceAnswersTheKeyboardAndTheFlagForAnUnknownGuid) {
    AddPad();
    Start();
    DirectInputAdapter* adapter = Adapter();
    // Starts as true, so the first check proves that a successful look-up clears the flag and does
    // not merely leave it alone.
    bool notFound = true;
    EXPECT_EQ(adapter->FindDevice(GUID_SysMouse, &notFound)->index, 1);
    EXPECT_FALSE(notFound);
    EXPECT_EQ(adapter->FindDevice(PadGuid(2), &notFound)->index, 2);
    EXPECT_FALSE(notFound);
    GUID unplugged = PadGuid(2);
    // Changes one byte, which is enough for the GUID to match no entry. The look-up then returns
    // the keyboard instead of null, so only the flag tells the caller that the device is absent.
    unplugged.Data4[0] ^= 0xFF;
    EXPECT_EQ(adapter->FindDevice(unplugged, &notFound)->index, 0);
    EXPECT_TRUE(notFound);
    EXPECT_EQ(adapter->FindDevice(kNoDevice, &notFound)->index, 0);
    EXPECT_TRUE(notFound);
}

TEST_F(InputTest, TypedCharactersAreFilteredAndWaitInTheOrderTyped) {
    Start();
    DirectInputAdapter* adapter = Adapter();
    EXPECT_FALSE(adapter->HasTypedChar());
    const struct {
        uint8_t typed;
        uint8_t taken;
    } cases[] = {{'a', 'a'}, {'Z', 'Z'}, {'7', '7'}, {'@', '@'}, {'.', '.'}, {'_', '_'}, {'-', '-'},
                 {'%', '%'}, {'#', 0},   {' ', 0},   {'/', 0},   {0xE9, 0},  {'\r', 0}};
    for (const auto& c : cases) {
        adapter->PutTypedChar(c.typed);
        // A rejected character still takes a place in the queue and comes out as 0. Since an empty
        // queue also gives 0, HasTypedChar is what tells the two apart.
        EXPECT_TRUE(adapter->HasTypedChar());
        EXPECT_EQ(adapter->TakeTypedChar(), c.taken) << int(c.typed);
        EXPECT_FALSE(adapter->HasTypedChar());
    }
    // Typed before any is taken: each waits its turn, none replaces another.
    for (char c : {'x', 'y', '#', 'z'}) adapter->PutTypedChar(uint8_t(c));
    for (uint8_t expected : {uint8_t('x'), uint8_t('y'), uint8_t(0), uint8_t('z')}) {
        ASSERT_TRUE(adapter->HasTypedChar());
        EXPECT_EQ(adapter->TakeTypedChar(), expected);
    }
    EXPECT_FALSE(adapter->HasTypedChar());
    EXPECT_EQ(adapter->TakeTypedChar(), 0) << "none waiting";
    // A full queue drops the newest characters and keeps the order of the rest.
    for (int i = 0; i < DirectInputAdapter::TYPED_QUEUE + 5; ++i) adapter->PutTypedChar(uint8_t('a' + i % 26));
    int taken = 0;
    while (adapter->HasTypedChar()) {
        // The letters repeat every 26, so the n-th one taken must be 'a' + n % 26. Had the oldest
        // been dropped instead, the sequence would start five letters later.
        EXPECT_EQ(adapter->TakeTypedChar(), uint8_t('a' + taken % 26)) << taken;
        ++taken;
    }
    EXPECT_EQ(taken, DirectInputAdapter::TYPED_QUEUE);
    adapter->PutTypedChar('q');
    adapter->ClearTypedChars();
    EXPECT_FALSE(adapter->HasTypedChar());
}

TEST_F(InputTest, TheKeysAndInputsTheControllerScreenLearnsFrom) {
    VirtualPad& pad = AddPad();
    Start();
    DirectInputAdapter* adapter = Adapter();
    // F1 (59), Num Lock (69) and the Windows keys (219) cannot be bound.
    const struct {
        SDL_Scancode key;
        int32_t first;
    } keys[] = {{SDL_SCANCODE_F1, -1},   {SDL_SCANCODE_NUMLOCKCLEAR, -1}, {SDL_SCANCODE_LGUI, -1},
                {SDL_SCANCODE_1, 2},     {SDL_SCANCODE_CAPSLOCK, 58},     {SDL_SCANCODE_F2, 60},
                {SDL_SCANCODE_F12, 88},  {SDL_SCANCODE_KP_ENTER, 156},    {SDL_SCANCODE_KP_DIVIDE, 181},
                {SDL_SCANCODE_PAUSE, 197}, {SDL_SCANCODE_DELETE, 211}};
    for (const auto& k : keys) {
        PushKey(k.key, true);
        adapter->Poll();
        // A key that cannot be bound gives -1, the same answer as no key at all.
        EXPECT_EQ(adapter->FirstPressedKey(), k.first) << SDL_GetScancodeName(k.key);
        // The release is not polled here; the next round's Poll takes it in together with the new
        // press, so one key is down at a time.
        PushKey(k.key, false);
    }
    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_A, true);
    adapter->Poll();
    // A is code 30 and Space 57, so the answer follows the codes and not the order of pressing.
    EXPECT_EQ(adapter->FirstPressedKey(), 30) << "the lowest code";
    PushKey(SDL_SCANCODE_SPACE, false);
    PushKey(SDL_SCANCODE_A, false);

    adapter->Poll();
    EXPECT_EQ(adapter->FirstActiveInput(2), -1);
    pad.setAxis(1, -32768);
    pad.setButton(9, true);
    adapter->Poll();
    // The axis is active too, but buttons have the lower codes, so button 9 is found first.
    EXPECT_EQ(adapter->FirstActiveInput(2), 9);
    pad.setButton(9, false);
    adapter->Poll();
    // 32 + 2 * 1 + 1 = 35 for axis 1.
    EXPECT_EQ(adapter->FirstActiveInput(2), 35) << "y axis, negative half";
    EXPECT_EQ(adapter->FirstActiveInput(3), -1) << "no such entry";
    EXPECT_EQ(adapter->FirstActiveInput(-1), -1);
}

TEST_F(InputTest, KeyNamesAreAlwaysTerminated) {
    Start();
    char name[8];
    // The filler makes a missing terminator or a write past the given length visible.
    memset(name, 'x', sizeof(name));
    // The length counts the terminator: 4 leaves room for three letters, and the 0 goes into
    // name[3].
    Adapter()->GetKeyName(28, name, 4);
    EXPECT_STREQ(name, "Ret");
    EXPECT_EQ(name[4], 'x') << "nothing past the length is written";
    Adapter()->GetKeyName(28, name, sizeof(name));
    EXPECT_STREQ(name, "Return");
    // The buffer still holds "Return" from the call before, so an empty result shows that a code
    // without a name is written as an empty string and the buffer is not left as it was.
    Adapter()->GetKeyName(300, name, sizeof(name));
    EXPECT_STREQ(name, "");
    Adapter()->GetKeyName(84, name, sizeof(name)); // no key has this code
    EXPECT_STREQ(name, "");
}

TEST_F(InputTest, AFailedAdapterLeavesNoControllers) {
    DInputSetFailCreate(true);
    LogCapture log;
    EXPECT_FALSE(InitInput(nullptr, nullptr));
    // The switch outlives the InitInput call, so it is put back at once, before the checks.
    DInputSetFailCreate(false);
    EXPECT_TRUE(log.contains("DIRECT INPUT 9: FAILED TO CREATE DIRECT INPUT DEVICE!!!\n"));
    EXPECT_EQ(g_Controllers[0], nullptr);
    EXPECT_EQ(g_Controllers[1], nullptr);
    EXPECT_FALSE(Adapter()->IsInitialised());
    // Both controller entries are null from here on; the step and the Controllers calls must cope
    // with that and answer as if nothing were pressed.
    Step();
    EXPECT_FALSE(Controllers::AnyPressed(28));
    EXPECT_FALSE(Controllers::PlayerOneAccepts());
    EXPECT_EQ(Controllers::MaxValue(28), 0.0f);
    Controllers::ClearAll();
    EXPECT_EQ(Adapter()->GetInputValue(GUID_SysKeyboard, 28), 0.0f);
}

} // namespace adapter_test
