// The bindings blob: its layout, a round trip through the settings file, and damaged
// blobs refused or skipped record by record.
#include "InputFixture.h"

#include "platform/win32/Shell.h"
#include "shell/GamePaths.h"
#include "shell/pc/PCSettings.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace bindings_blob_test {

namespace {

// DirectInput's system keyboard GUID as stored: Data1, Data2, Data3 little-endian, then Data4.
const uint8_t kKeyboardGuidBytes[16] = {0x61, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11,
                                        0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
// Differs from the keyboard's GUID in the first byte only, the low byte of Data1.
const uint8_t kMouseGuidBytes[16] = {0x60, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11,
                                     0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

// Lowest byte first, whatever the host's byte order: 0x1234 becomes 34 12 00 00.
std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) {
        s[i] = static_cast<char>(v >> (8 * i));
    }
    return s;
}
std::string Bytes(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }
// Gives 16 bytes, 4 + 2 + 2 + 8. Only the three integer fields have a byte order; Data4 is copied
// as it stands.
std::string GuidBytes(const GUID& g) {
    std::string s = U32(g.Data1);
    s += static_cast<char>(g.Data2 & 0xFF);
    s += static_cast<char>(g.Data2 >> 8);
    s += static_cast<char>(g.Data3 & 0xFF);
    s += static_cast<char>(g.Data3 >> 8);
    s += Bytes(g.Data4, 8);
    return s;
}
// One record is 28 bytes: three 32-bit numbers and a 16-byte GUID. The size sums in the tests
// below rest on this.
std::string Record(uint32_t button, uint32_t column, uint32_t code, const std::string& guid) {
    return U32(button) + U32(column) + U32(code) + guid;
}
const std::string kKeyboard = Bytes(kKeyboardGuidBytes, 16);
const std::string kMouse = Bytes(kMouseGuidBytes, 16);

// The length comes from the string's size, not from a terminator, because the blobs are full of
// zero bytes.
bool Load(PCController* c, const std::string& blob) {
    return c->LoadBindings(0, reinterpret_cast<const uint8_t*>(blob.data()), static_cast<uint32_t>(blob.size()));
}

// Sends the settings file to a temporary folder, so that the tests can read it back and leave
// nothing behind.
class BindingsBlobTest : public InputTest {
protected:
    // The folder override must be in place before GamePaths is set up, or the paths would be
    // worked out without it. PCSettings is a singleton that outlives a test, so it is emptied here
    // and again in TearDown.
    void SetUp() override {
        InputTest::SetUp();
        SetDocumentsFolderOverride(dir.path().c_str());
        GamePaths::getInstance()->setUp();
        PCSettings::GetInstance()->ClearSettings();
    }
    void TearDown() override {
        PCSettings::GetInstance()->ClearSettings();
        SetDocumentsFolderOverride(nullptr);
        InputTest::TearDown();
    }
    TempDir dir;
};

} // namespace

TEST_F(BindingsBlobTest, TheBlobHoldsTheOptionTheDeviceAndEveryBoundRecord) {
    Start();
    PCController* one = Player(0);
    PCController::SetForceFeedbackOption(1);
    // The keyboard defaults: 19 fixed bindings and 14 defaults, one of which (82)
    // replaces a fixed one: 32 records.
    ASSERT_EQ(one->CountBindings(), 32);
    // The header takes 21 bytes: 1 for the force feedback option, 16 for the selected device's
    // GUID and 4 for the record count. With 32 records that makes 21 + 896 = 917.
    const uint32_t expected = 21 + 32 * 28;
    uint8_t buffer[4096];
    // The blob starts with the option byte, 1 here, so a first byte still at 0xEE shows that the
    // refused save left the buffer alone.
    memset(buffer, 0xEE, sizeof(buffer));
    EXPECT_EQ(one->SaveBindings(0, buffer, expected), 0u) << "not smaller than the capacity";
    EXPECT_EQ(buffer[0], 0xEE) << "nothing written";
    // The capacity must be greater than the blob, not equal to it: 917 is refused and 918 is
    // enough.
    ASSERT_EQ(one->SaveBindings(0, buffer, expected + 1), expected);
    const std::string blob(reinterpret_cast<const char*>(buffer), expected);
    EXPECT_EQ(blob.substr(0, 1), std::string(1, '\x01'));
    EXPECT_EQ(blob.substr(1, 16), kKeyboard);
    EXPECT_EQ(blob.substr(17, 4), U32(32));
    // Primary records in button order first: button 0 is Return on the keyboard, ...
    EXPECT_EQ(blob.substr(21, 28), Record(0, 0, 28, kKeyboard));
    // The second record starts at byte 49. Code 46 is DIK_C, the keyboard's default for button 1.
    EXPECT_EQ(blob.substr(21 + 28, 28), Record(1, 0, 46, kKeyboard));
    // ... and the last is button 85, M.
    EXPECT_EQ(blob.substr(expected - 28, 28), Record(85, 0, 50, kKeyboard));
    // The mouse's look-around bindings name the mouse.
    EXPECT_NE(blob.find(Record(41, 0, 8, kMouse)), std::string::npos);
}

TEST_F(BindingsBlobTest, BindingsSurviveARoundTripThroughTheSettingsFile) {
    AddPad();
    Start();
    PCController* one = Player(0);
    // The pad is selected before the rebinding, because each device has its own set and the
    // changes below must land in the pad's.
    one->SelectDevice(2, true);
    one->SetBinding(1, 0, PadGuid(2), 11, false);
    one->SetBinding(13, 1, GUID_SysKeyboard, DIK_DOWN, false);
    PCController::SetForceFeedbackOption(1);
    // Taken before the restart, as the number of records that must come back.
    const int count = one->CountBindings();
    one->StoreBindings(0);
    const std::string file = dir.read("Gravonne/GVHX.cfg");
    ASSERT_GE(file.size(), 24u + 21u);
    EXPECT_EQ(file.substr(0, 8), U32(10) + U32(2));
    EXPECT_EQ(file.substr(8, 4), U32(21 + count * 28)) << "player 1's controller blob comes first";

    // The next run: new controllers with their defaults, the settings read from the file.
    ExitInput();
    // The settings in memory and the option are wiped so that the values checked below can only
    // have come from the file.
    PCSettings::GetInstance()->ClearSettings();
    PCController::SetForceFeedbackOption(0);
    Start();
    one = Player(0);
    // The new run begins on the keyboard, so finding device 2 after the load proves that the
    // stored GUID was matched to the pad.
    ASSERT_EQ(one->GetSelectedDevice(), 0);
    ASSERT_TRUE(PCSettings::GetInstance()->LoadSettings());
    // Works on what LoadSettings has read, so the order of these two calls matters.
    ASSERT_TRUE(one->LoadFromSettings(0));
    EXPECT_EQ(one->GetSelectedDevice(), 2);
    EXPECT_EQ(PCController::GetForceFeedbackOption(), 1);
    EXPECT_EQ(one->CountBindings(), count);
    EXPECT_TRUE(one->GetBinding(1, 0).device == PadGuid(2));
    EXPECT_EQ(one->GetBinding(1, 0).code, 11u);
    EXPECT_EQ(one->GetBinding(13, 1).code, uint32_t(DIK_DOWN));
    // A record has no field for this flag, so loading must derive it from the device and the code.
    EXPECT_TRUE(one->GetBinding(8, 0).analog) << "an axis half is analog again";
    EXPECT_FALSE(Player(1)->LoadFromSettings(1)) << "player 2 has nothing stored";
}

TEST_F(BindingsBlobTest, ABlobThatDoesNotFitKeepsTheStoredOne) {
    Start();
    PCController* one = Player(0);
    one->StoreBindings(0);
    const std::string before = dir.read("Gravonne/GVHX.cfg");
    // Fills both columns of all 86 buttons, which makes 172 records and a blob of 4837 bytes.
    for (int button = 0; button < Controller::BUTTON_COUNT; ++button) {
        for (int column = 0; column < 2; ++column) {
            one->SetBinding(button, column, GUID_SysKeyboard, 30, false);
        }
    }
    // 21 + 172 x 28 bytes exceed the 4096 of a stored blob.
    LogCapture log;
    one->StoreBindings(0);
    EXPECT_TRUE(log.contains("StoreBindings"));
    EXPECT_EQ(dir.read("Gravonne/GVHX.cfg"), before);
    uint32_t size = 0;
    // With a null buffer the call reports just the size. It is still the 917 bytes of the first
    // store, so the copy in memory was kept as well as the file.
    EXPECT_TRUE(PCSettings::GetInstance()->GetControllerData(nullptr, &size, 0, 0));
    EXPECT_EQ(size, 21u + 32u * 28u);
}

TEST_F(BindingsBlobTest, DamagedBlobsAreRefusedWhole) {
    AddPad();
    Start();
    PCController* one = Player(0);
    GUID unplugged = PadGuid(2);
    // Changing a few bits of Data1 gives a well-formed GUID that matches no attached device.
    unplugged.Data1 ^= 0x1234;
    // A valid blob of 49 bytes that would bind button 1 to Q. The damaged ones below are cut from
    // it or built like it.
    const std::string good = std::string(1, '\x01') + kKeyboard + U32(1) + Record(1, 0, 0x10, kKeyboard);
    // The first blob is one byte short of the 21-byte header. The next three claim more record
    // bytes than they hold; the huge count times 28 doesn't even fit in 32 bits. The last two are
    // well formed, but their GUID names no device that can be selected.
    const struct {
        const char* what;
        std::string blob;
    } refused[] = {
        {"shorter than its header", good.substr(0, 20)},
        {"records past the end", std::string(1, '\x01') + kKeyboard + U32(2) + Record(1, 0, 0x10, kKeyboard)},
        {"a huge count", std::string(1, '\x01') + kKeyboard + U32(0xFFFFFFFFu) + Record(1, 0, 0x10, kKeyboard)},
        {"a count cut short", good.substr(0, good.size() - 1)},
        {"no device (zero GUID)", std::string(1, '\x01') + std::string(16, '\0') + U32(0)},
        {"an unplugged pad", std::string(1, '\x01') + GuidBytes(unplugged) + U32(0)},
    };
    for (const auto& r : refused) {
        PCController::SetForceFeedbackOption(0);
        LogCapture log;
        EXPECT_FALSE(Load(one, r.blob)) << r.what;
        EXPECT_TRUE(log.contains("LoadBindings")) << r.what;
        EXPECT_EQ(one->GetSelectedDevice(), 0) << r.what;
        // Some of these blobs carry a record for Q on button 1. Finding DIK_C there shows that no
        // record was applied before the refusal.
        EXPECT_EQ(one->GetBinding(1, 0).code, uint32_t(DIK_C)) << r.what << ": the default stays";
    }
    EXPECT_FALSE(one->LoadBindings(0, nullptr, 100));

    // A player with no device saves a zero GUID, which no device loads.
    uint8_t buffer[4096];
    // Even without a device the player has the fixed bindings, so the blob is longer than its bare
    // header.
    const uint32_t size = Player(1)->SaveBindings(1, buffer, sizeof(buffer));
    ASSERT_GT(size, 21u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 1, 16), std::string(16, '\0'));
    EXPECT_FALSE(one->LoadBindings(0, buffer, size));
}

TEST_F(BindingsBlobTest, RecordsOutsideTheTablesAreSkipped) {
    AddPad();
    Start();
    PCController* one = Player(0);
    const std::string pad = GuidBytes(PadGuid(2));
    // The bad values sit just past the limits: button 86 follows the last one, 85, and pad code 48
    // follows 47, which is accepted below. Mouse code 11 is refused while 10 is taken.
    const std::string records = Record(86, 0, 0x10, kKeyboard) +  // no such button
                                Record(2, 2, 0x10, kKeyboard) +   // no such column
                                Record(3, 0, 256, kKeyboard) +    // beyond the keyboard's codes
                                Record(6, 0, 11, kMouse) +        // beyond the mouse's codes
                                Record(10, 0, 48, pad) +          // beyond a pad's codes
                                Record(1, 0, 0x10, kKeyboard) +   // good: Q
                                Record(14, 1, 10, kMouse) +       // good: the wheel
                                Record(15, 0, 47, pad);           // good: slider 2, negative half
    const std::string blob = std::string(1, '\0') + kKeyboard + U32(8) + records;
    LogCapture log;
    ASSERT_TRUE(Load(one, blob));
    // One log line for each of the five bad records. The load as a whole still succeeds, unlike
    // with a damaged header or count.
    EXPECT_EQ(std::count(log.text().begin(), log.text().end(), '\n'), 5);
    EXPECT_FALSE(one->GetBinding(2, 0).bound);
    EXPECT_FALSE(one->GetBinding(3, 0).bound);
    EXPECT_FALSE(one->GetBinding(6, 0).bound);
    EXPECT_FALSE(one->GetBinding(10, 0).bound);
    EXPECT_EQ(one->GetBinding(1, 0).code, 0x10u);
    EXPECT_TRUE(one->GetBinding(14, 1).analog);
    EXPECT_TRUE(one->GetBinding(15, 0).analog);
    EXPECT_FALSE(one->GetBinding(4, 0).bound) << "the keyboard defaults give way to the blob's records";
    EXPECT_TRUE(one->GetBinding(28, 0).bound) << "the fixed bindings stay";

    // A blob without records only sets the option.
    ASSERT_TRUE(Load(one, std::string(1, '\x01') + kKeyboard + U32(0)));
    EXPECT_EQ(PCController::GetForceFeedbackOption(), 1);
    EXPECT_EQ(one->GetBinding(1, 0).code, 0x10u);
}

} // namespace bindings_blob_test
