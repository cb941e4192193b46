// Names of bindings for the controller screen, from hand-made text tables of
// sections 0 and 5.
#include "InputFixture.h"
#include "TextTableBytes.h"

#include "core/FileList.h"
#include "core/LString.h"
#include "core/Text.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace binding_names_test {

namespace {

// Copies characters up to the first zero, so an empty string gives an empty result. Each character
// is narrowed to a char, which suits the plain Latin names these tests compare.
std::string Chars(const lstring& s) {
    std::string out;
    for (int32_t i = 0; s.GetChar(i) != 0; ++i) {
        out.push_back(static_cast<char>(s.GetChar(i)));
    }
    return out;
}

// Rebuilds the text tables around each test: the section files go into a temporary directory that
// is the working directory while a test runs.
class BindingNamesTest : public InputTest {
protected:
    // The old working directory has to be saved before chdir, since TearDown returns to it. Texts
    // from earlier tests are dropped first so that the names can come only from the two tables
    // written here.
    void SetUp() override {
        InputTest::SetUp();
        m_OldCwd = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        FileList::GetInstance()->Close();
        text::UnloadAll();
        text::SetLanguage(0);
        lstring::InitSlots(200);

        // Entries the tests don't expect to be used hold "?", so a lookup with a wrong index shows
        // up in the compared name.
        std::vector<std::string> section0(26, LdaNarrow("?"));
        section0[0x19] = LdaNarrow("#C1");
        std::vector<std::string> section5(0x47, LdaNarrow("?"));
        // #C1 and #D1 mark where a string or a number is put in: "Num #C1" becomes "Num /" for key
        // 181, and "F#D1" becomes "F11" for key 87.
        const std::pair<int, const char*> names[] = {
            {0x24, "Not bound"}, {0x25, "Up"},         {0x2F, "Num #C1"},     {0x31, "Right Ctrl"},
            {0x34, "F#D1"},      {0x3A, "Return"},     {0x3E, "Button #D1"},  {0x3F, "X axis #C1"},
            {0x40, "Y axis #C1"}, {0x41, "X rotation #C1"}, {0x42, "Y rotation #C1"}, {0x43, "Z axis #C1"},
            {0x44, "Z rotation #C1"}, {0x45, "Slider 1 #C1"}, {0x46, "Slider 2 #C1"},
        };
        for (const auto& n : names) {
            section5[n.first] = LdaNarrow(n.second);
        }
        dir.write("text0000.lda", LdaTable('0', section0));
        dir.write("text0005.lda", LdaTable('0', section5));
        ASSERT_EQ(text::LoadSection(0), text::LOAD_DONE);
        ASSERT_EQ(text::LoadSection(5), text::LOAD_DONE);
    }
    // The directory is left here, before the TempDir member is destroyed along with the fixture.
    void TearDown() override {
        text::UnloadAll();
        lstring::Release();
        EXPECT_EQ(chdir(m_OldCwd.c_str()), 0);
        InputTest::TearDown();
    }
    static std::string Key(uint32_t code) {
        lstring s(false);
        PCController::GetKeyNameText(code, &s);
        return Chars(s);
    }
    static std::string Button(uint32_t code) {
        lstring s(false);
        PCController::GetButtonNameText(code, &s);
        return Chars(s);
    }

    TempDir dir;
    std::string m_OldCwd;
};

} // namespace

// F1 to F10 are the consecutive codes 59 to 68, but F11 and F12 are 87 and 88, so both ranges are
// tried. "A", "Q" and "Keypad Enter" are in neither table and must come from the key's own name.
TEST_F(BindingNamesTest, KeysAreNamedByTheTableOrByTheirOwnName) {
    Start();
    const struct {
        uint32_t code;
        const char* name;
    } keys[] = {{87, "F11"},     {88, "F12"},      {59, "F1"},        {68, "F10"},         {28, "Return"},
                {157, "Right Ctrl"}, {200, "Up"},  {181, "Num /"},    {55, "Num *"},       {71, "Num 7"},
                {83, "Num ."},   {30, "A"},        {0x10, "Q"},       {156, "Keypad Enter"}};
    for (const auto& k : keys) {
        EXPECT_EQ(Key(k.code), k.name) << k.code;
    }
}

// Codes 0 to 31 are buttons, shown counting from 1. From 32 on, each axis takes two codes,
// positive half first: 39 is 32 + 2 x 3 + 1, the negative half of axis 3, X rotation. From 48 on
// the name is empty.
TEST_F(BindingNamesTest, ButtonsAndAxisHalvesOfOtherDevices) {
    Start();
    const struct {
        uint32_t code;
        const char* name;
    } buttons[] = {{0, "Button 1"},       {31, "Button 32"},      {32, "X axis +"},     {33, "X axis -"},
                   {34, "Y axis +"},      {36, "Z axis +"},       {37, "Z axis -"},     {38, "X rotation +"},
                   {39, "X rotation -"},  {41, "Y rotation -"},   {42, "Z rotation +"}, {44, "Slider 1 +"},
                   {47, "Slider 2 -"},    {48, ""},               {1000, ""}};
    for (const auto& b : buttons) {
        EXPECT_EQ(Button(b.code), b.name) << b.code;
    }
}

TEST_F(BindingNamesTest, EachBindingIsNamedByItsDevice) {
    AddPad();
    Start();
    PCController* one = Player(0);
    one->SetBinding(7, 0, PadGuid(2), 39, false);
    one->SetBinding(8, 0, GUID_SysKeyboard, 87, false);
    const struct {
        int button;
        const char* name;
    } rows[] = {{28, "Return"}, {7, "X rotation -"}, {8, "F11"}, {1, "Q"}, {2, "Not bound"}, {99, "Not bound"}};
    // The row for button 1 depends on this binding, so it must be made before the loop below.
    one->SetBinding(1, 0, GUID_SysKeyboard, 0x10, false);
    for (const auto& r : rows) {
        // The caller owns the returned string. An unbound button and the out-of-range button 99
        // also get a string, not null.
        std::unique_ptr<lstring> text(one->GetBindingText(r.button));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Chars(*text), r.name) << r.button;
    }
}

} // namespace binding_names_test
