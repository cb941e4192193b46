// The name entry of a new career: what typing puts into the box (upper case, the
// allowed characters, eight at most, one per step), backspace, the names accepted and
// refused, the first auto-save's outcomes and the "EnterAgain" question, and the way back
// to the character select.

#include "FrontEndScreens.h"
#include "frontend/GSCharacterSelectState.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/PCSaveHooks.h"
#include "frontend/pc/GSPCEnterNameState.h"
#include "frontend/pc/GSProfileMenuState.h"

#include <cstring>

namespace name_entry_test {

namespace {

using frontendtest::ScreenTest;

// The launcher stand-in: an "AutoSaveState" child that ends in its first update with
// the result the test chose.
int32_t g_NextResult = 1;
// Counts the auto-saves that were really launched. SetUp sets it back to 0, so each test reads
// only its own launches.
int g_Launches = 0;

class AutoSaveStandIn : public States::BaseState {
public:
    AutoSaveStandIn() { SetName("AutoSaveState"); }
    int32_t Update() override {
        // The result is stored before the 0 that ends the state is returned, so it is already in
        // place when the entry goes on after its child.
        SetAutoSaveResult(g_NextResult);
        return 0;
    }
};

void Launcher(States::BaseState* caller, GAMESAVEMODE mode, StateHookCallback) {
    if (mode != GAMESAVEMODE_AUTOSAVE || caller == nullptr) return;
    ++g_Launches;
    caller->SpawnState(new AutoSaveStandIn, false, true);
}

// Each test starts with the name entry running as the child of the profile menu, which is itself a
// child of the front end. Each state must be running before the next is spawned on it, and a
// failed ASSERT in SetUp keeps the test body from running.
struct NameEntryTest : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        g_Launches = 0;
        g_NextResult = 1;
        SetLoadSaveLauncherHook(Launcher);
        profileMenu = new GSProfileMenuState;
        frontEnd->SpawnState(profileMenu, false, false);
        ASSERT_TRUE(StepUntil([&] { return profileMenu->GetPhase() == States::BaseState::PhaseRunning; }));
        entry = new GSPCEnterNameState;
        profileMenu->SpawnState(entry, false, false);
        ASSERT_TRUE(StepUntil([&] { return entry->GetPhase() == States::BaseState::PhaseRunning; }));
        // Sounds played while the screens opened must not count as an error sound in the test.
        ClearSounds();
    }
    // Types the characters one per step.
    void TypeText(const char* text) {
        // The entry takes one typed character per step, so a step follows each of them and the
        // text is complete on return.
        for (const char* c = text; *c; ++c) {
            Type(*c);
            Step();
        }
    }
    // The main menu has been asked for on the front end (running or queued).
    bool MainMenuOpened() const {
        // A child of another type and no child at all both give null in the cast. The queued child
        // counts too, because the menu may still be waiting for the present screen to end.
        return dynamic_cast<GSMainMenuState*>(frontEnd->GetChild()) != nullptr ||
               dynamic_cast<GSMainMenuState*>(frontEnd->GetQueuedChild()) != nullptr;
    }
    GSConfirmDialogState* Question() const { return dynamic_cast<GSConfirmDialogState*>(entry->GetChild()); }

    GSProfileMenuState* profileMenu = nullptr;
    GSPCEnterNameState* entry = nullptr;
};

TEST_F(NameEntryTest, TypingReplacesThePresetInUpperCaseAndStopsAtEightCharacters) {
    EXPECT_STREQ(entry->GetText(), "PLAYER");
    // The caret stands at 0 although the preset is shown. That is why backspace finds nothing to
    // delete and why the first typed character replaces the whole preset.
    EXPECT_EQ(entry->GetCaret(), 0);
    Step({GSPCEnterStringState::BACKSPACE_BUTTON});
    EXPECT_STREQ(entry->GetText(), "PLAYER") << "backspace at the start does nothing";

    TypeText("tr");
    EXPECT_STREQ(entry->GetText(), "TR") << "the first character replaces the preset";
    // Two letters and these six make exactly eight, the limit, so no error sound may be heard yet.
    TypeText("ucker1");
    EXPECT_STREQ(entry->GetText(), "TRUCKER1");
    EXPECT_FALSE(ErrorSounded());
    TypeText("X");
    EXPECT_STREQ(entry->GetText(), "TRUCKER1") << "the ninth character is ignored";
    EXPECT_TRUE(ErrorSounded());

    Step({GSPCEnterStringState::BACKSPACE_BUTTON});
    EXPECT_STREQ(entry->GetText(), "TRUCKER");
    EXPECT_EQ(entry->GetCaret(), 7);
}

TEST_F(NameEntryTest, CharactersThatCannotStandInAFileNameAreRefusedWithTheErrorSound) {
    // Replaces the preset first. From here a character that is taken makes the text exactly one
    // longer, and a refused one leaves its length as it is.
    TypeText("A");
    struct Case {
        char c;
        bool taken;
    };
    const Case cases[] = {
        {'/', false},  {'\\', false}, {'.', false}, {':', false}, {'*', false}, {'#', false},
        {'@', false},  {'%', false},  {'\x01', false}, {'\x1b', false}, {'\x7f', false},
        {char(0xE9), false}, {char(0xFF), false}, {'-', true}, {'_', true}, {'7', true}, {'z', true},
    };
    for (const Case& k : cases) {
        // The cast through uint8_t prints a character such as 0xE9 as 233, where a signed char
        // would print a negative number.
        SCOPED_TRACE(int(uint8_t(k.c)));
        const std::string before = entry->GetText();
        ClearSounds();
        Type(k.c);
        Step();
        EXPECT_EQ(std::strlen(entry->GetText()), before.size() + (k.taken ? 1u : 0u));
        EXPECT_EQ(ErrorSounded(), !k.taken);
        // Takes the accepted character out again, so the box stays at "A" and no later case is
        // refused merely because the box is full.
        if (k.taken) Step({GSPCEnterStringState::BACKSPACE_BUTTON});
    }
    EXPECT_STREQ(entry->GetText(), "A");
}

TEST_F(NameEntryTest, ASpaceMayNotStandFirstAndTrailingSpacesGoOnAccept) {
    // The entry's own rule (the input adapter hands over no spaces from the keyboard).
    EXPECT_FALSE(entry->IsAllowedChar(' ', 0));
    // The second argument is the position in the text: the same space that is refused at 0 is
    // allowed at 3.
    EXPECT_TRUE(entry->IsAllowedChar(' ', 3));
    EXPECT_TRUE(GSPCEnterNameState::IsAcceptableName("BIG RIG"));
    // The refused names are, in order: empty, a leading space, nine characters, a dot, a slash and
    // a lower-case letter.
    for (const char* refused : {"", " RIG", "TRUCKER12", "A.B", "A/B", "a"}) {
        EXPECT_FALSE(GSPCEnterNameState::IsAcceptableName(refused)) << '"' << refused << '"';
    }
    // SetText puts the trailing spaces straight into the box, past the keyboard. Accepting with
    // button 28 must cut them off before the name reaches the profile.
    entry->SetText("RIG  ");
    SetAutoSaveFlag(false);
    Step({28});
    EXPECT_STREQ(g_PlayerProfile->m_PlayerName, "RIG");
}

TEST_F(NameEntryTest, ABurstOfTypingInOneFrameAddsOneCharacterAtMost) {
    TypeText("A");
    // Two hundred characters wait before a single step, yet the text grows from "A" to "AB" only.
    for (int i = 0; i < 200; ++i) Type('B');
    Step();
    EXPECT_STREQ(entry->GetText(), "AB");
    // The box needs six more characters to be full, so twenty rounds go well past the limit and
    // the length must stay at 8.
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 200; ++i) Type('C');
        Step();
    }
    EXPECT_EQ(std::strlen(entry->GetText()), 8u);
    ClearSounds();
    for (int i = 0; i < 200; ++i) Type('D');
    Step();
    EXPECT_EQ(std::strlen(entry->GetText()), 8u);
    EXPECT_TRUE(ErrorSounded()) << "a full box refuses with the error sound";
}

TEST_F(NameEntryTest, LettersTypedWithinOneFrameAllReachTheBoxInOrder) {
    // All seven letters are typed before the first step. The seven steps then take one each, so
    // letters that have to wait are neither lost nor reordered.
    for (char c : std::string("trucker")) Type(c);
    for (int i = 0; i < 7; ++i) Step();
    EXPECT_STREQ(entry->GetText(), "TRUCKER");
    Step({28});
    EXPECT_STREQ(g_PlayerProfile->m_PlayerName, "TRUCKER");
}

TEST_F(NameEntryTest, ThePresetIsAcceptedAsItIsAndAWrittenSaveOpensTheMainMenu) {
    Step({28});
    EXPECT_STREQ(g_PlayerProfile->m_PlayerName, "PLAYER");
    EXPECT_EQ(g_PlayerProfile->m_NameSet, 1);
    EXPECT_EQ(g_Launches, 1) << "the first auto-save";
    EXPECT_TRUE(StepUntil([&] { return MainMenuOpened(); }, 10)) << "written: no question, the main menu";
}

TEST_F(NameEntryTest, AnEmptyNameIsRefusedWithTheErrorSoundAndTheEntryStays) {
    // The preset cannot be deleted with the caret at 0, so a letter first replaces it and is then
    // deleted to get an empty box.
    TypeText("A");
    Step({GSPCEnterStringState::BACKSPACE_BUTTON});
    EXPECT_STREQ(entry->GetText(), "");
    Step({28});
    EXPECT_TRUE(ErrorSounded());
    EXPECT_EQ(g_Launches, 0);
    // A few more steps give a main menu opened by mistake the time to show up before the checks.
    Steps(3);
    EXPECT_FALSE(MainMenuOpened());
    EXPECT_EQ(entry->GetPhase(), States::BaseState::PhaseRunning);
}

TEST_F(NameEntryTest, ASaveNotWrittenAsksToEnterAgainAndNoGoesOnWithoutASave) {
    // Each of the three results other than 1 must lead to the same question. The rounds share one
    // entry, so each has to leave it ready for the next accept.
    for (int32_t result : {2, 3, 4}) {
        SCOPED_TRACE(result);
        g_NextResult = result;
        Step({28});
        ASSERT_TRUE(StepUntil([&] { return Question() != nullptr; }, 10)) << "the EnterAgain question";
        EXPECT_STREQ(Question()->GetMessageWord(), "EnterAgain");
        EXPECT_STREQ(Question()->GetTarget(), "GSPCEnterNameState");
        ASSERT_EQ(Question()->GetChoiceCount(), 2);
        EXPECT_EQ(Question()->GetChoiceAnswer(0), 'N');
        EXPECT_EQ(Question()->GetChoiceAnswer(1), 'Y');
        EXPECT_TRUE(Question()->GetNoCancel()) << "only a choice closes it";
        EXPECT_FALSE(MainMenuOpened());
        // 'Y': saving is on again and another name can be typed.
        SetAutoSaveFlag(false);
        // The test plays the player's answer itself: it closes the question and then sends the
        // entry the message word, a colon and the letter of the choice.
        Question()->LeaveState();
        root.Broadcast("GSPCEnterNameState", "EnterAgain:Y", 0);
        ASSERT_TRUE(StepUntil([&] { return entry->GetChild() == nullptr; }, 10));
        // The flag was turned off just before the answer, so only the handling of 'Y' can have
        // turned it on again.
        EXPECT_TRUE(GetAutoSaveFlag());
        TypeText("B");
        EXPECT_STREQ(entry->GetText(), "B") << "the entry takes typing again";
        Step({GSPCEnterStringState::BACKSPACE_BUTTON});
        // Puts a valid name back, since the next accept would be refused with an empty box and no
        // save would be launched.
        entry->SetText("PLAYER");
    }
    g_NextResult = 2;
    Step({28});
    ASSERT_TRUE(StepUntil([&] { return Question() != nullptr; }, 10));
    Question()->LeaveState();
    root.Broadcast("GSPCEnterNameState", "EnterAgain:N", 0);
    EXPECT_TRUE(StepUntil([&] { return MainMenuOpened(); }, 10)) << "'N' goes on to the main menu";
}

TEST_F(NameEntryTest, ATakenNameAsksToOverwriteAndNoLeadsToEnterAgain) {
    // The real auto-save: a save of the name is there and the new profile asks first.
    WriteSave("TRUCKER1");
    SetLoadSaveLauncherHook(GSPCLoadSaveState::Launcher);
    g_PlayerProfile->m_NameCheck = 1;
    entry->SetText("TRUCKER1");
    Step({28});
    ASSERT_NE(entry->GetChild(), nullptr);
    ASSERT_STREQ(entry->GetChild()->GetName(), "AutoSaveState");
    ASSERT_TRUE(StepUntil([&] { return entry->GetChild()->GetChild() != nullptr; }, 20)) << "the overwrite question";
    // 'N', as the question answers it when it closes.
    entry->GetChild()->GetChild()->LeaveState();
    // This answer goes to the auto-save state and not to the entry, because the overwrite question
    // is the auto-save's child. The entry asks its own question only after the auto-save has
    // ended.
    root.Broadcast("AutoSaveState", "OVERWRITE:AUTOSAVE:N", 0);
    ASSERT_TRUE(StepUntil([&] { return Question() != nullptr; }, 60)) << "the EnterAgain question";
    EXPECT_STREQ(Question()->GetMessageWord(), "EnterAgain");
    EXPECT_FALSE(GetAutoSaveFlag()) << "the refusal turned auto-saving off";
    EXPECT_FALSE(MainMenuOpened());
}

TEST_F(NameEntryTest, CancelGoesBackToAFreshCharacterSelect) {
    // Any value other than -1 would do. It shows that cancelling with button 29 really resets the
    // character and that -1 was not there before.
    g_PlayerProfile->GetCareer().m_Character = 30;
    Step({29});
    EXPECT_EQ(g_PlayerProfile->GetCareer().m_Character, -1) << "a new profile with no character";
    EXPECT_TRUE(dynamic_cast<GSCharacterSelectState*>(profileMenu->GetQueuedChild()) != nullptr ||
                dynamic_cast<GSCharacterSelectState*>(profileMenu->GetChild()) != nullptr);
    EXPECT_EQ(g_Launches, 0);
}

} // namespace

} // namespace name_entry_test
