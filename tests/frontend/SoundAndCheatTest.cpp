// The sound screen and the cheat entry.
//
// Sound: an unchanged accept leaves without a save, a changed one saves through the
// auto-save and leaves once it has ended (asked for again when another auto-save ran),
// back puts every volume back, defaults set all three to full at once, and moving the
// music slider leaves the speech volume as it is.
//
// Cheats: each code word (typed in upper or lower case) toggles its cheat with the notice
// on or off, the cash word adds 100000 each time and stays one-shot, an unknown word
// plays the error sound, and the notice ends after 1.5 s.

#include "FrontEndScreens.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSEnterCheatState.h"
#include "frontend/GSSoundMenuState.h"
#include "frontend/MusicTheme.h"
#include "sound/SampleArchive.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "states/widgets/MenuBarSlider.h"
#include "trading/world/CareerState.h"
#include "trading/world/CheatTable.h"

#include <cctype>
#include <string>

namespace sound_and_cheat_test {

namespace {

using frontendtest::ScreenTest;

// Stands in for the flag of a running auto-save. Only the test that lends its address to
// SetAutoSaveBusyFlag has it read; elsewhere its value plays no part.
uint8_t g_Busy = 0;
// A reference, not a copy: SetUp assigns a fresh value to g_AutoSaves in place, so the count
// starts again for each test and the reference stays bound to it.
const int& g_Saves = frontendtest::g_AutoSaves.launches;

// Runs the sound screen as the front end's only child. The tests post the messages its widgets
// would send, then look at the sliders, the volumes in force and the number of saves launched.
struct SoundMenuTest : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        frontendtest::g_AutoSaves = {};
        g_Busy = 0;
        SetLoadSaveLauncherHook(frontendtest::AutoSaveLauncher);
        // Three different volumes, so that a slider or a restore wired to the wrong one shows up
        // as a wrong number.
        MusicTheme::Current().SetEffectsVolume(9000);
        MusicTheme::Current().SetSpeechVolume(8000);
        MusicTheme::Current().SetMusicVolume(7000);
        // The speech volume is held by the theme and by the speech module. Both start at 8000 so
        // that a later difference comes from the screen.
        speech::SetVolume(8000);
        // The test never deletes the screen. Once Gone() is true the pointer must not be followed,
        // so the tests then look only at the volumes and the save count.
        menu = new GSSoundMenuState;
        frontEnd->SpawnState(menu, false, false);
        // The sample archive and speech bank the screen asks for are not in the test's
        // folder: the lists' updates find that out.
        ASSERT_TRUE(StepUntil([&] {
            // Advanced by hand inside the condition, so that both lists get an update at each
            // check of the phase; the screen's start waits on what they find.
            SampleArchive::UpdateAll(1.0f / 60.0f);
            SpeechBank::UpdateAll(1.0f / 60.0f);
            return menu->GetPhase() == States::BaseState::PhaseRunning;
        }));
    }
    void TearDown() override {
        // Takes back the address of g_Busy, which one test lends. It is done after every test,
        // since the pointer would otherwise stay in force for the next one.
        SetAutoSaveBusyFlag(nullptr);
        // The theme and the speech volume are global and outlast the screen, so they are put back
        // here for the tests that follow.
        MusicTheme::Current().Clear();
        speech::SetVolume(speech::kMaxVolume);
        ScreenTest::TearDown();
    }
    // Posts a message to the screen by its state name, marked as coming from a menu, then runs one
    // step so that its effect can be checked as soon as the call returns. A button press leaves
    // value at 0; a slider move carries the new volume in it.
    void Send(int32_t code, uint32_t itemId, int32_t value = 0) {
        States::GSMessage m;
        m.code = code;
        m.fromMenu = 1;
        m.itemId = itemId;
        m.value = value;
        root.Broadcast(GSSoundMenuState::kStateName, &m);
        Step();
    }
    // A slider's message names it by the id of the live widget, so the id is asked for each time.
    // The buttons are named by the CHOICE_ constants instead.
    uint32_t SliderId(int32_t slider) { return menu->GetSlider(slider)->GetId(); }
    bool Gone() { return frontEnd->GetChild() == nullptr; }
    GSSoundMenuState* menu = nullptr;
};

TEST_F(SoundMenuTest, TheSlidersStartOnTheVolumesInForce) {
    EXPECT_EQ(menu->GetSlider(GSSoundMenuState::SLIDER_EFFECTS)->GetValue(), 9000);
    EXPECT_EQ(menu->GetSlider(GSSoundMenuState::SLIDER_SPEECH)->GetValue(), 8000);
    EXPECT_EQ(menu->GetSlider(GSSoundMenuState::SLIDER_MUSIC)->GetValue(), 7000);
}

TEST_F(SoundMenuTest, AcceptingWithoutAChangeLeavesWithoutSaving) {
    Send(MENU_PRESSED, GSSoundMenuState::CHOICE_ACCEPT);
    // Ten tries are plenty because no save has to be waited for.
    EXPECT_TRUE(StepUntil([&] { return Gone(); }, 10));
    EXPECT_EQ(g_Saves, 0);
}

TEST_F(SoundMenuTest, AChangedAcceptSavesAndLeavesOnceTheSaveHasEnded) {
    Send(MENU_VALUE_CHANGED, SliderId(GSSoundMenuState::SLIDER_EFFECTS), 4096);
    // The volume is in force as soon as the slider moves, before anything is accepted. That is why
    // the back button has something to undo.
    EXPECT_EQ(MusicTheme::Current().GetEffectsVolume(), 4096);
    Send(MENU_PRESSED, GSSoundMenuState::CHOICE_ACCEPT);
    // Launched within the single step that Send runs, before the screen has left.
    EXPECT_EQ(g_Saves, 1);
    EXPECT_TRUE(StepUntil([&] { return Gone(); }, 10));
    EXPECT_EQ(MusicTheme::Current().GetEffectsVolume(), 4096);
}

TEST_F(SoundMenuTest, ASaveKeptOutByARunningAutoSaveIsAskedForOnceItHasEnded) {
    // The flag has to be lent and set before the accept, since that is when the screen asks for
    // its save.
    SetAutoSaveBusyFlag(&g_Busy);
    g_Busy = 1;
    Send(MENU_VALUE_CHANGED, SliderId(GSSoundMenuState::SLIDER_MUSIC), 2000);
    Send(MENU_PRESSED, GSSoundMenuState::CHOICE_ACCEPT);
    EXPECT_EQ(g_Saves, 0) << "refused while the other runs";
    // The refused save is remembered rather than dropped, and the accept does not have to be
    // pressed a second time.
    EXPECT_TRUE(menu->IsSavePending());
    Steps(5);
    EXPECT_FALSE(Gone()) << "it waits for the other save";
    // Nothing else changes here: clearing the flag alone must bring the launch count from 0 to 1
    // and let the screen go.
    g_Busy = 0;
    EXPECT_TRUE(StepUntil([&] { return Gone(); }, 10));
    EXPECT_EQ(g_Saves, 1) << "then its own save runs";
}

TEST_F(SoundMenuTest, BackPutsEveryVolumeBack) {
    // All three are moved away from their starting values, so a volume left out of the restore
    // would still read 100, 200 or 300.
    Send(MENU_VALUE_CHANGED, SliderId(GSSoundMenuState::SLIDER_EFFECTS), 100);
    Send(MENU_VALUE_CHANGED, SliderId(GSSoundMenuState::SLIDER_SPEECH), 200);
    Send(MENU_VALUE_CHANGED, SliderId(GSSoundMenuState::SLIDER_MUSIC), 300);
    Send(MENU_PRESSED, GSSoundMenuState::CHOICE_BACK);
    EXPECT_TRUE(StepUntil([&] { return Gone(); }, 10));
    EXPECT_EQ(g_Saves, 0);
    EXPECT_EQ(MusicTheme::Current().GetEffectsVolume(), 9000);
    EXPECT_EQ(MusicTheme::Current().GetSpeechVolume(), 8000);
    EXPECT_EQ(MusicTheme::Current().GetMusicVolume(), 7000);
    // Checked apart from the theme's value, because the speech module keeps its own volume and
    // could stay at 200 while the theme is back at 8000.
    EXPECT_EQ(speech::GetVolume(), 8000);
}

TEST_F(SoundMenuTest, DefaultsSetEveryVolumeToFullAndMoveTheSlidersWithoutLeaving) {
    Send(MENU_PRESSED, GSSoundMenuState::CHOICE_DEFAULTS);
    // 16383 is the full volume. The sliders must follow the volumes, or they would go on showing
    // 9000, 8000 and 7000.
    for (int32_t s = 0; s < GSSoundMenuState::SLIDER_COUNT; ++s) {
        EXPECT_EQ(menu->GetSlider(s)->GetValue(), 16383) << s;
    }
    EXPECT_EQ(MusicTheme::Current().GetMusicVolume(), 16383);
    // Unlike accept and back, defaults keeps the screen open, so the player can still take the
    // change back.
    EXPECT_FALSE(menu->IsLeaving());
}

TEST_F(SoundMenuTest, TheMusicSliderLeavesTheSpeechVolumeAsItIs) {
    Send(MENU_VALUE_CHANGED, SliderId(GSSoundMenuState::SLIDER_MUSIC), 1234);
    EXPECT_EQ(MusicTheme::Current().GetMusicVolume(), 1234);
    EXPECT_EQ(MusicTheme::Current().GetSpeechVolume(), 8000);
    EXPECT_EQ(speech::GetVolume(), 8000);
}

// --- the cheat entry ---------------------------------------------------------------------------

struct CheatTest : ScreenTest {
    // The cheat table is global. It is reset before the screen is made and again in TearDown, so a
    // cheat switched on here does not reach another test.
    void SetUp() override {
        ScreenTest::SetUp();
        CheatTable::Reset();
        entry = new GSEnterCheatState;
        frontEnd->SpawnState(entry, false, false);
        ASSERT_TRUE(StepUntil([&] { return entry->GetPhase() == States::BaseState::PhaseRunning; }));
    }
    void TearDown() override {
        CheatTable::Reset();
        ScreenTest::TearDown();
    }
    // Types the word, accepts it and gives the notice (if any) a step to appear.
    void Enter(const std::string& word) {
        // One step for each character, so that every key press is handled by itself and in order.
        for (char c : word) {
            Type(c);
            Step();
        }
        // Cleared after the typing and before the accept, so ErrorSounded() tells only of what the
        // accept did.
        ClearSounds();
        Step({28});
        Step();
    }
    // Null when the entry has no child and also when its child is some other state, so a test can
    // use it to prove that no notice came up.
    GSInformCheatState* Notice() { return dynamic_cast<GSInformCheatState*>(entry->GetChild()); }
    // The limit of 200 steps is well past the 90 that 1.5 s takes at 60 steps a second. A failed
    // ASSERT here ends only this helper; the calling test goes on.
    void WaitNoticeGone() { ASSERT_TRUE(StepUntil([&] { return entry->GetChild() == nullptr; }, 200)); }
    GSEnterCheatState* entry = nullptr;
};

TEST_F(CheatTest, EachCodeWordTogglesItsCheatOnThenOff) {
    for (const CheatWord& word : GSEnterCheatState::kCheatWords) {
        // A one-shot cheat keeps its state when its word is entered, so the on and off checks
        // below do not fit it. The cash word has its own test.
        if (CheatTable::GetState(word.cheat) == CheatTable::ONE_SHOT) continue;
        Enter(word.word);
        ASSERT_NE(Notice(), nullptr) << word.word;
        EXPECT_TRUE(Notice()->IsOn()) << word.word;
        EXPECT_TRUE(CheatTable::IsOn(word.cheat)) << word.word;
        EXPECT_STREQ(entry->GetText(), "") << "the entered text is cleared";
        // The notice has to be gone before the word is typed again, or the next Notice() could
        // find the old one, which says on.
        WaitNoticeGone();
        Enter(word.word);
        ASSERT_NE(Notice(), nullptr) << word.word;
        EXPECT_FALSE(Notice()->IsOn()) << word.word;
        EXPECT_FALSE(CheatTable::IsOn(word.cheat)) << word.word;
        WaitNoticeGone();
    }
}

TEST_F(CheatTest, AWordTypedInLowerCaseMatchesToo) {
    // FindCheat compares exactly and gives -1 for this same spelling, so the capitals must be made
    // on the way from the key to the lookup.
    std::string lower = "quendrax";
    Enter(lower);
    EXPECT_TRUE(CheatTable::IsOn(CheatTable::MISSIONS));
    EXPECT_FALSE(ErrorSounded());
}

TEST_F(CheatTest, TheNoticeSaysOnOrOffWithTheCheatsNameAndGoesAfterASecondAndAHalf) {
    Enter("TESKUNI");
    GSInformCheatState* notice = Notice();
    ASSERT_NE(notice, nullptr);
    // The notice's body as plain characters, made by a lambda called on the spot so that the
    // result can be const.
    const std::string on = [&] {
        char buffer[128] = {};
        notice->GetBody().ToAscii(buffer, sizeof buffer);
        return std::string(buffer);
    }();
    lstring expected;
    // The expected text is put together from the same text entries, the "on" sentence with the
    // cheat's name filled in, so the test does not depend on the wording or the language.
    expected.Format(text::Get(GSInformCheatState::ON_BODY), &text::Get(611));
    char wanted[128] = {};
    expected.ToAscii(wanted, sizeof wanted);
    EXPECT_EQ(on, wanted);
    auto* box = dynamic_cast<GSConfirmDialogState*>(notice->GetChild());
    ASSERT_NE(box, nullptr) << "the notice box";
    // With no cancel and no choices the player has nothing to press, so only the time can end the
    // notice.
    EXPECT_TRUE(box->GetNoCancel());
    EXPECT_EQ(box->GetChoiceCount(), 0);
    // 80 steps are 80 / 60 = 1.33 s, and the 20 after them make 100 / 60 = 1.67 s. The checks lie
    // on either side of 1.5 s, with room for the steps Enter has already run.
    Steps(80);
    EXPECT_NE(Notice(), nullptr) << "still up after 1.33 s";
    Steps(20);
    EXPECT_EQ(Notice(), nullptr) << "gone after 1.5 s";
}

TEST_F(CheatTest, TheCashWordAddsOneHundredThousandEachTimeAndStaysOneShot) {
    CareerState* career = PlayerProfile::GetCareerState();
    ASSERT_NE(career, nullptr);
    // Only the difference counts, so the career may start with any amount of cash.
    const int32_t before = career->GetCash();
    Enter("ZUBO");
    EXPECT_TRUE(Notice()->IsOn());
    WaitNoticeGone();
    Enter("ZUBO");
    // Two entries of 100000 each. A cheat that worked only once, or that took the cash back as a
    // toggle would, gives another sum.
    EXPECT_EQ(career->GetCash(), before + 200000);
    EXPECT_EQ(CheatTable::GetState(CheatTable::CASH_BONUS), CheatTable::ONE_SHOT);
}

TEST_F(CheatTest, AnUnknownWordPlaysTheErrorSoundAndChangesNothing) {
    Enter("TRUCKS");
    EXPECT_TRUE(ErrorSounded());
    EXPECT_EQ(Notice(), nullptr);
    for (int32_t c = 0; c < CheatTable::ENTRIES; ++c) {
        // Compared with ON rather than with an off state, since a one-shot entry is neither.
        EXPECT_NE(CheatTable::GetState(c), CheatTable::ON) << c;
    }
}

TEST(CheatWords, EveryWordIsKnownOnceAndNamesADifferentCheat) {
    for (int32_t i = 0; i < GSEnterCheatState::WORD_COUNT; ++i) {
        const CheatWord& w = GSEnterCheatState::kCheatWords[i];
        // Looking up each listed word must give its own cheat. If a word stood twice with two
        // cheats, one of its entries would fail here.
        EXPECT_EQ(GSEnterCheatState::FindCheat(w.word), w.cheat);
        // The lookup is exact and typed words arrive in capitals, so a word listed with a small
        // letter could never be matched. The cast keeps isupper from being given a negative value.
        for (const char* c = w.word; *c; ++c) EXPECT_TRUE(std::isupper(uint8_t(*c))) << w.word;
        // Starting at i + 1 compares each pair once and never a word with itself.
        for (int32_t j = i + 1; j < GSEnterCheatState::WORD_COUNT; ++j) {
            EXPECT_NE(w.cheat, GSEnterCheatState::kCheatWords[j].cheat);
        }
    }
    EXPECT_EQ(GSEnterCheatState::FindCheat("quendrax"), -1) << "compared exactly";
    // A null word is answered like an unknown one and is not read.
    EXPECT_EQ(GSEnterCheatState::FindCheat(nullptr), -1);
}

} // namespace

} // namespace sound_and_cheat_test
