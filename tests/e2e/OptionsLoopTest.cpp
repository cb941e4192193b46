// The option screens in the running game, reached from the main menu with keys only,
// headless on the demo tree with the fake clock (one step a frame) and the loopback sound
// device: the volumes changed, previewed, accepted (the auto-saved TRUCKER1.GVX holds
// them: a load gives them back) and put back by back; button 77 bound to another key and
// accepted (a load of the saved career binds it again); a new resolution with its restart
// notice, kept in the settings file; a game pad chosen as the device, with its defaults
// and its force feedback; FRANCAIS, after which the options show their French
// texts; the statistics of the career; the credits rolling up the screen; and the
// options of the in-game pause menu, whose accepted volumes the career's save keeps.

#include "GameLoop.h"
#include "VirtualPad.h"
#include "MainMenuSteps.h"
#include "QuestionKeys.h"
#include "ScreenRead.h"

#include "frontend/GSCreditsState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GSLanguageSelectState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GSOptionsState.h"
#include "frontend/GSSoundMenuState.h"
#include "frontend/GSStatsState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MusicTheme.h"
#include "frontend/pc/GSPCControllerConfigState.h"
#include "frontend/pc/GSPCGraphicsMenuState.h"
#include "frontend/pc/GSPCLoadGameState.h"
#include "frontend/GSConfirmDialogState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSPauseMenuState.h"
#include "gameplay/ingame/GSPauseState.h"
#include "input/Controllers.h"
#include "frontend/ControllerConfigBackup.h"
#include "input/PCController.h"
#include "core/Text.h"
#include "shell/pc/PCSettings.h"
#include "sound/Speech.h"
#include "states/StateHooks.h"
#include "sound/SpeechBank.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuList.h"
#include "states/menu/MenuSlider.h"
#include "states/widgets/MenuBarSlider.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "platform/dinput/DInputTestHooks.h"
#include "platform/dinput/dinput.h"

#include <cstring>
#include <fstream>
#include <string>

namespace options_loop_test {

namespace {

// Looked up afresh at each call, because the script's conditions poll before the options exist and
// again after a screen has closed. The result is null while the front end's menu has no such
// child, so callers test Running(Options()) before they use it.
GSOptionsState* Options() { return ChildAs<GSOptionsState>(FrontEndMenu()); }
// The screen open on top of the front end's options, as a T, or null while another screen or none
// is there. The options of the pause menu hang under another parent, so the pause test builds its
// own chain of lookups instead.
template <class T>
T* Screen() {
    return ChildAs<T>(Options());
}

// The DirectInput code of the T key.
constexpr uint32_t kKeyT = 0x14;

// Turns a game text into a std::string for EXPECT_EQ. The buffer starts zeroed and its full size
// goes to ToAscii; 128 bytes are ample for the button labels and key names compared here.
std::string Ascii(const lstring& text) {
    char buffer[128] = {};
    text.ToAscii(buffer, int32_t(sizeof buffer));
    return buffer;
}

// Each test works in two phases: it first appends steps to `run`, then Play() starts the game and
// carries them out frame by frame. The steps capture the test's locals by reference, so those must
// live until Play() has returned, and the values they collect can be checked only after it.
struct OptionsLoop : GameLoopTest {
    // The base class sets up first, since the copy below fills the tree that the fixture inherits.
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        // One step is 1/60 s in nanoseconds, so a wait limit of 900 frames is 15 s of game time
        // and one of 60 frames is 1 s, however fast the machine runs.
        UseFakeClock(16'666'667ull);
        UseLoopbackSound();
        lastFrame = 4000;
    }
    // The career of TRUCKER1 and the front end's main menu, then the options.
    void OpenOptions() {
        // These calls only append steps, so nothing is open yet when the method returns. The last
        // one waits for the strip to reach STEP_OPEN as well as for the state to run, so that the
        // keys of the steps that follow meet an open menu.
        OpenMainMenuSteps(run);
        run            .TapUntil(SDL_SCANCODE_DOWN, [] { return Focused(FrontEndMenu()->GetButton(2)); }, "options focused")
            .Tap(SDL_SCANCODE_RETURN, "options")
            .Wait([] { return Running(Options()) && Options()->GetStrip().GetStep() == MenuStrip::STEP_OPEN; },
                  "options menu");
    }
    // Focuses a place of the options and opens it.
    void OpenPlace(int32_t place) {
        // `place` is captured by value because the condition is evaluated during Play(), long
        // after this method has returned. The options must be open and without a child at this
        // point of the script, as OpenOptions() and BackAtOptions() leave them.
        run.TapUntil(SDL_SCANCODE_DOWN, [place] { return Focused(Options()->GetButton(place)); }, "place focused")
            .Tap(SDL_SCANCODE_RETURN, "place opened");
    }
    // The options' menu again, with no screen open.
    void BackAtOptions() {
        // Both halves matter: the options must run again and the closed screen must be gone as
        // their child. A step that reads results or opens the next place would otherwise meet the
        // old screen.
        run.Wait([] { return Running(Options()) && Options()->GetChild() == nullptr; }, "back at the options", 900);
    }
    // Loads TRUCKER1 as the options' child, as the save list would.
    void LoadSave() {
        // Spawning the load state directly saves the walk through the save list. The wait ends
        // when the state has left the options again, so a step appended after LoadSave() reads
        // values from after the load. It needs the front end's options to be open.
        run.Do("load", [] { Options()->SpawnState(new GSPCLoadGameState("TRUCKER1"), false, false); })
            .Wait([] { return Options()->GetChild() == nullptr; }, "loaded", 600);
    }
    // Runs the game with the script built so far; a test calls it once, after its last step.
    void Play() {
        // The sound is mixed before the script's step, so a condition on playing speech or samples
        // sees this frame's sound. Mixing one frame per game frame keeps the loopback device in
        // step with the fake clock.
        OnFramesAfterBoot([this](uint32_t at) {
            MixOneFrame();
            run.Frame(at);
        });
        // A zero exit code alone doesn't show that the script got to its end, so Done() is checked
        // too; Failure() supplies the text for the report.
        EXPECT_EQ(RunApp(), 0);
        EXPECT_TRUE(run.Done()) << run.Failure();
    }
    // The file the accepted options are saved to, in this test's own save folder.
    std::string SavePath() const { return tree.saveFolder() + "/TRUCKER1.GVX"; }
    ScriptedRun run;
};

// The three sliders go down by different amounts, 3, 2 and 4 steps of 512, so a volume stored or
// loaded in another's place would show. From 16383 that gives 14847 for the effects, 15359 for
// speech and 14335 for music.
TEST_F(OptionsLoop, VolumesChangedPreviewedAndAcceptedAreSavedAndBackPutsThemBack) {
    const auto sound = [] { return Screen<GSSoundMenuState>(); };
    const auto slider = [sound](int32_t s) { return sound()->GetSlider(s); };
    bool effectsPreview = false, speechPreview = false, musicPreview = false;
    // These start at -1, which no expected volume equals, so a step that was not reached fails its
    // check.
    int32_t playingVolume = -1, speechVolume = -1;
    int32_t loaded[3] = {}, restored[3] = {};
    OpenOptions();
    OpenPlace(GSOptionsState::PLACE_SOUND);
    // Running(sound()) stands first because slider(0) goes through the screen's pointer, which is
    // null until the screen is open.
    run.Wait([&] { return Running(sound()) && Focused(slider(0)); }, "sound screen", 900)
        .TapUntil(SDL_SCANCODE_LEFT, [&] { return slider(0)->GetValue() <= 16383 - 3 * 512; }, "effects down")
        .Do("effects preview", [&] { effectsPreview = sound()->GetTestSound().GetSlot() != nullptr; })
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return Focused(slider(1)); }, "speech focused")
        .TapUntil(SDL_SCANCODE_LEFT, [&] { return slider(1)->GetValue() <= 16383 - 2 * 512; }, "speech down")
        .Wait([&] { return speech::IsBusy(); }, "speech preview", 60)
        .Do("speech previewed", [&] { speechPreview = true; })
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return Focused(slider(2)); }, "music focused")
        .TapUntil(SDL_SCANCODE_LEFT, [&] { return slider(2)->GetValue() <= 16383 - 4 * 512; }, "music down")
        .Wait(
            [&] {
                // The music volume is previewed by a spoken line, and the speech slider's own
                // preview may still be the current line. The name is compared for that reason, and
                // r.line is tested before it is read.
                SpeechRecord r{};
                return speech::GetCurrent(&r) && r.line && std::strcmp(r.line->name, "MusicVol") == 0;
            },
            "music preview", 120)
        .Do("music previewed",
            [&] {
                // Two volumes are read while "MusicVol" is current: the one this line plays at,
                // expected at the music slider's 14335, and the general speech volume, expected to
                // stay at 15359.
                musicPreview = true;
                playingVolume = speech::GetPlayingVolume();
                speechVolume = speech::GetVolume();
            })
        .Tap(SDL_SCANCODE_RETURN, "accept");
    // Accept has to close the screen before the volumes are cleared, or the screen could still be
    // working with them.
    BackAtOptions();
    run.Do("forget the volumes",
           [] {
               // Clearing the theme's volumes and applying the result removes the accepted values
               // from memory, so the values read after the load must come from the save.
               MusicTheme::Current().Clear();
               MusicTheme::Current().Apply();
           });
    LoadSave();
    run.Do("loaded volumes",
           [&] {
               // Read in a step of its own after the load. The second visit below uses loaded[0]
               // as its starting point.
               loaded[0] = MusicTheme::Current().GetEffectsVolume();
               loaded[1] = MusicTheme::Current().GetSpeechVolume();
               loaded[2] = MusicTheme::Current().GetMusicVolume();
           });
    // Back after a change puts the volumes back.
    OpenPlace(GSOptionsState::PLACE_SOUND);
    // loaded[0] is read when the condition runs, not when the script is built, so it already holds
    // the loaded value. From 14847 the limit is 13823, and in steps of 512 the third tap, at
    // 13311, is the first to pass it: a clear change for back to undo.
    run.Wait([&] { return Running(sound()) && Focused(slider(0)); }, "sound screen again", 900)
        .TapUntil(SDL_SCANCODE_LEFT, [&] { return slider(0)->GetValue() < loaded[0] - 1024; }, "effects down again")
        .Tap(SDL_SCANCODE_ESCAPE, "back");
    BackAtOptions();
    // All three volumes are read although one slider moved, since back must leave the other two as
    // they were as well.
    run.Do("after back", [&] {
        restored[0] = MusicTheme::Current().GetEffectsVolume();
        restored[1] = MusicTheme::Current().GetSpeechVolume();
        restored[2] = MusicTheme::Current().GetMusicVolume();
    });
    Play();
    EXPECT_TRUE(effectsPreview) << "the test sample sounds";
    EXPECT_TRUE(speechPreview);
    EXPECT_TRUE(musicPreview);
    // 14335, the music slider's value, though the line is speech.
    EXPECT_EQ(playingVolume, 16383 - 4 * 512) << "\"MusicVol\" at the music volume";
    EXPECT_EQ(speechVolume, 16383 - 2 * 512) << "the speech volume stays";
    EXPECT_TRUE(std::ifstream(SavePath()).good());
    // Exact values, not bounds: TapUntil stops at the first value that meets its condition, so
    // steps of 512 from 16383 land on 14847 here.
    EXPECT_EQ(loaded[0], 16383 - 3 * 512);
    EXPECT_EQ(loaded[1], 16383 - 2 * 512);
    EXPECT_EQ(loaded[2], 16383 - 4 * 512);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(restored[i], loaded[i]) << i;
}

// Follows one binding through three stages: learnt from a key press, overwritten by hand, and
// brought back by loading the save. The code read after each stage tells which of them put the key
// there.
TEST_F(OptionsLoop, ButtonSeventySevenBoundToAnotherKeyIsSavedAndALoadedCareerBindsItAgain) {
    using Config = GSPCControllerConfigState;
    const auto screen = [] { return Screen<Config>(); };
    // The bindings are read from the controller itself, so the checks cover what the game uses and
    // not just what the screen shows.
    const auto pad = [] { return dynamic_cast<PCController*>(g_Controllers[0]); };
    const int32_t row = 10; // button 77
    uint32_t learnt = 0, afterDefaults = 0, afterLoad = 0;
    bool waited = false;
    std::string shown;
    OpenOptions();
    OpenPlace(GSOptionsState::PLACE_CONTROLS);
    // The list is created and made ready after the screen starts to run, so the pointer is tested
    // before IsViewReady() and no key is sent until the rows can be chosen.
    run.Wait([&] { return Running(screen()) && screen()->GetList() && screen()->GetList()->IsViewReady(); },
             "controller screen", 900)
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return screen()->GetList()->GetSelection() == Config::ITEM_FIRST_ROW + row; },
                  "row of 77", 30)
        .Tap(SDL_SCANCODE_RETURN, "choose the row")
        .Do("waiting", [&] { waited = screen()->IsWaiting() && screen()->GetWaitingRow() == row; })
        .Frames(3)
        .Tap(SDL_SCANCODE_T, "the new key")
        .Wait([&] { return !screen()->IsWaiting(); }, "learnt", 60)
        .Do("learnt", [&] {
            // The controller has the new key before accept is pressed. The row's text is read
            // separately; if it is null, `shown` stays empty and the comparison with "T" fails.
            learnt = pad()->GetBinding(77, 0).code;
            if (const lstring* t = screen()->GetRow(row)->GetBindingText()) shown = Ascii(*t);
        })
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return screen()->GetList()->GetSelection() == Config::ITEM_ACCEPT; },
                  "accept", 10)
        .Tap(SDL_SCANCODE_RETURN, "accept pressed");
    BackAtOptions();
    run.Do("bound back", [&] {
        // The binding as the defaults have it, so that only the load can bind T again.
        pad()->SetBinding(77, 0, GUID_SysKeyboard, DIK_R, false);
        // Read back at once to prove that T is gone before the load. Without this value, a
        // SetBinding() that did nothing would let the check after the load pass on the old
        // binding.
        afterDefaults = pad()->GetBinding(77, 0).code;
    });
    LoadSave();
    run.Do("loaded", [&] { afterLoad = pad()->GetBinding(77, 0).code; });
    Play();
    EXPECT_TRUE(waited);
    // The expected sequence is T (0x14), then R (0x13), then T again.
    EXPECT_EQ(learnt, kKeyT);
    EXPECT_EQ(shown, "T");
    EXPECT_EQ(afterDefaults, uint32_t(DIK_R));
    EXPECT_EQ(afterLoad, kKeyT) << "the save's bindings applied";
}

// Visits the controller screen three times: the pad is chosen and accepted, its force feedback is
// switched on and accepted, then the keyboard is chosen and left with back. The third visit must
// leave the result of the second in force.
TEST_F(OptionsLoop, APadChosenAsTheDeviceTakesItsDefaultsItsForceFeedbackIsKeptOnAcceptAndBackRestoresIt) {
    using Config = GSPCControllerConfigState;
    // Real joysticks of the machine are left out, so the count of two devices, the keyboard and
    // the virtual pad, holds on every machine.
    DInputSetVirtualJoysticksOnly(true);
    VirtualPad gamePad; // attached before start-up, with rumble: device 2 has force feedback
    const auto screen = [] { return Screen<Config>(); };
    const auto pad = [] { return dynamic_cast<PCController*>(g_Controllers[0]); };
    // Shared by the three visits. It looks the screen up each time, as each visit opens a new one.
    const auto ready = [&] { return Running(screen()) && screen()->GetList() && screen()->GetList()->IsViewReady(); };
    int32_t devices = 0, secondDevice = -1, keyboardFeedback = 0, padFeedback = 0, storedDevice = -1;
    bool changedOnSwitch = false, rowsDiffer = false, feedbackAfterAccept = false, feedbackOffOnKeyboard = false;
    bool feedbackRestored = false;
    int32_t restoredDevice = -1;
    uint32_t storedSize = 0;
    std::string keyboardText;
    OpenOptions();
    OpenPlace(GSOptionsState::PLACE_CONTROLS);
    run.Wait(ready, "controller screen", 900)
        .Do("keyboard", [&] {
            // The position in the device list and the device's number differ: the list has two
            // entries, and the one at index 1 is device 2. The keyboard is device 0.
            devices = screen()->GetDeviceCount();
            secondDevice = screen()->GetDevice(1);
            keyboardFeedback = screen()->GetFeedbackValueCount();
            if (const lstring* t = screen()->GetRow(0)->GetBindingText()) keyboardText = Ascii(*t);
        })
        .TapUntil(SDL_SCANCODE_RIGHT, [&] { return screen()->GetCurrentDevice() == 2; }, "the pad chosen", 5)
        .Do("pad defaults", [&] {
            // Choosing another device must mark the screen as changed and refill the rows. Row 0
            // stands for all of them: its text must exist and differ from the one noted for the
            // keyboard.
            changedOnSwitch = screen()->IsChanged();
            const lstring* t = screen()->GetRow(0)->GetBindingText();
            rowsDiffer = t != nullptr && Ascii(*t) != keyboardText;
        })
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return screen()->GetList()->GetSelection() == Config::ITEM_ACCEPT; },
                  "accept", 20)
        .Tap(SDL_SCANCODE_RETURN, "accept pressed");
    BackAtOptions();
    run.Do("stored", [&] {
        // A backup that doesn't exist counts as size 0, so the test fails at its EXPECT_GT and
        // doesn't crash inside the script.
        storedSize = g_ControllerConfigBackup != nullptr ? g_ControllerConfigBackup->size(0) : 0;
        storedDevice = pad()->GetSelectedDevice();
    });
    // Opened again on the pad: force feedback is offered, switched on and accepted.
    OpenPlace(GSOptionsState::PLACE_CONTROLS);
    // With the pad as the stored device the chooser has two values, off and on, where the keyboard
    // gave one.
    run.Wait(ready, "controller screen again", 900)
        .Do("pad feedback", [&] { padFeedback = screen()->GetFeedbackValueCount(); })
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return screen()->GetList()->GetSelection() == Config::ITEM_FEEDBACK; },
                  "feedback chooser", 5)
        .TapUntil(SDL_SCANCODE_RIGHT, [&] { return screen()->GetFeedbackChooser()->GetValue() == 1; }, "on", 5)
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return screen()->GetList()->GetSelection() == Config::ITEM_ACCEPT; },
                  "accept", 20)
        .Tap(SDL_SCANCODE_RETURN, "accept pressed");
    BackAtOptions();
    // Read after the screen has closed, so it shows the option that accept left behind and not the
    // chooser's value.
    run.Do("feedback kept", [&] { feedbackAfterAccept = PCController::GetForceFeedbackOption() == 1; });
    // The keyboard chosen again switches force feedback off; back leaves.
    OpenPlace(GSOptionsState::PLACE_CONTROLS);
    // This visit makes its change and leaves with Escape. The option is read before the key, to
    // show that choosing the keyboard had really switched the feedback off and that back had
    // something to restore.
    run.Wait(ready, "controller screen a third time", 900)
        .TapUntil(SDL_SCANCODE_LEFT, [&] { return screen()->GetCurrentDevice() == 0; }, "the keyboard chosen", 5)
        .Do("feedback off", [&] { feedbackOffOnKeyboard = PCController::GetForceFeedbackOption() == 0; })
        .Tap(SDL_SCANCODE_ESCAPE, "back");
    BackAtOptions();
    // Back put the stored bindings back: the pad with its force feedback.
    run.Do("restored", [&] {
        // Device and feedback are both read again, because the visit changed both.
        restoredDevice = pad()->GetSelectedDevice();
        feedbackRestored = PCController::GetForceFeedbackOption() == 1;
    });
    Play();
    // The setting is made by a free function and outlives the fixture, so it is taken back for the
    // tests that run later in the same process.
    DInputSetVirtualJoysticksOnly(false);
    EXPECT_EQ(devices, 2);
    EXPECT_EQ(secondDevice, 2);
    EXPECT_EQ(keyboardFeedback, 1) << "the keyboard has no force feedback";
    EXPECT_TRUE(changedOnSwitch);
    EXPECT_TRUE(rowsDiffer) << "the rows show the pad's defaults, not \"" << keyboardText << "\"";
    EXPECT_GT(storedSize, 0u);
    EXPECT_EQ(storedDevice, 2);
    EXPECT_EQ(padFeedback, 2);
    EXPECT_TRUE(feedbackAfterAccept);
    EXPECT_TRUE(feedbackOffOnKeyboard);
    EXPECT_EQ(restoredDevice, 2) << "back restores the stored device";
    EXPECT_TRUE(feedbackRestored) << "and its force feedback";
}

// The chosen width is compared with two other sources while the restart notice is up: the
// renderer's display width and the settings file.
TEST_F(OptionsLoop, ANewResolutionGivesTheRestartNoticeAndTheSettingsFileKeepsIt) {
    const auto screen = [] { return Screen<GSPCGraphicsMenuState>(); };
    int32_t resolutions = 0, chosenWidth = 0, rendererWidth = 0, savedWidth = 0;
    bool notice = false;
    OpenOptions();
    OpenPlace(GSOptionsState::PLACE_GRAPHICS);
    run.Wait([&] { return Running(screen()) && screen()->GetList() && screen()->GetList()->IsViewReady(); },
             "graphics menu", 900)
        .Do("modes", [&] { resolutions = screen()->GetResolutionTextCount(); })
        .Tap(SDL_SCANCODE_RIGHT, "next resolution")
        .Frames(10)
        .Do("chosen", [&] {
            // The chooser's value is an index into the list of resolutions. An index outside the
            // list leaves chosenWidth at 0, which fails the check against 640.
            const int32_t value = screen()->GetChooser(graphicsoptions::RESOLUTION)->GetValue();
            if (value < int32_t(screen()->GetResolutions().size())) {
                chosenWidth = int32_t(screen()->GetResolutions()[size_t(value)].width);
            }
        })
        .TapUntil(SDL_SCANCODE_DOWN,
                  [&] { return screen()->GetList()->GetSelection() == GSPCGraphicsMenuState::ITEM_ACCEPT; }, "accept",
                  12)
        .Tap(SDL_SCANCODE_RETURN, "accept pressed")
        .Wait([&] { return screen() && ChildAs<GSConfirmDialogState>(screen()) != nullptr; }, "restart notice", 60)
        .Do("notice", [&] {
            // The notice is recognised by its message key, which doesn't depend on the language
            // shown.
            notice = std::strcmp(ChildAs<GSConfirmDialogState>(screen())->GetMessageWord(), "EXIT:DISPLAY") == 0;
            rendererWidth = GameRendererImpl::getInstance()->getDisplayWidth();
            // A separate settings object that loads the file itself, so the width comes from what
            // was written and not from the running game's copy.
            PCSettings file;
            uint8_t blob[64] = {};
            uint32_t size = 0;
            // The renderer's data begins with the width as four bytes, lowest first, hence the
            // demand for a size of at least 4. A width of 800 is stored as 32, 3, 0, 0, and 32 + 3
            // * 256 gives 800 again. If any of the three conditions fails, savedWidth stays 0.
            if (file.LoadSettings() && file.GetRendererData(blob, &size, sizeof blob) && size >= 4) {
                savedWidth = int32_t(blob[0] | blob[1] << 8 | blob[2] << 16 | blob[3] << 24);
            }
        })
        .Wait([&] { return ChildAs<GSConfirmDialogState>(screen()) != nullptr &&
                           ChildAs<GSConfirmDialogState>(screen())->GetChoiceButton(0) != nullptr; },
              "notice ready", 120)
        .Frames(30)
        .Tap(SDL_SCANCODE_RETURN, "notice acknowledged");
    BackAtOptions();
    Play();
    // An assertion, because with a single mode the key press has nothing else to choose and the
    // checks below would say nothing.
    ASSERT_GE(resolutions, 2) << "the offscreen display offers more than one 4:3 mode";
    EXPECT_TRUE(notice);
    EXPECT_GT(chosenWidth, 640);
    EXPECT_EQ(rendererWidth, chosenWidth);
    EXPECT_EQ(savedWidth, chosenWidth);
}

// Checks the change of language twice: by the label's text, and by the pixels the button shows
// before and after.
TEST_F(OptionsLoop, FrancaisReloadsTheTextsAndTheOptionsShowThemInFrench) {
    DrawPictures();
    const auto screen = [] { return Screen<GSLanguageSelectState>(); };
    TestImage before, after;
    Rect label{};
    std::string english, french;
    OpenOptions();
    run.Frames(40).Do("english", [&] {
        // Picture, rectangle and text are taken in one step, so they belong to the same frame. The
        // rectangle serves for the later picture too.
        before = Presented();
        label = Options()->GetButton(GSOptionsState::PLACE_SOUND)->GetClientRect();
        english = Ascii(*Options()->GetButton(GSOptionsState::PLACE_SOUND)->GetLabel());
    });
    OpenPlace(GSOptionsState::PLACE_LANGUAGE);
    // Button 0 has the first focus, and one place down is button 1, FRANCAIS.
    run.Wait([&] { return Running(screen()) && Focused(screen()->GetButton(0)); }, "language screen", 900)
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return Focused(screen()->GetButton(1)); }, "FRANCAIS")
        .Tap(SDL_SCANCODE_RETURN, "chosen");
    BackAtOptions();
    // The language number alone is not enough, as the texts may still be loading; the label is
    // read once the change is over. The 40 frames after it match those before the first picture,
    // so both show a settled menu.
    run.Wait([] { return g_CurrentLanguage == 1 && !text::IsLanguageChanging(); }, "French texts", 300)
        .Frames(40)
        .Do("french", [&] {
            after = Presented();
            french = Ascii(*Options()->GetButton(GSOptionsState::PLACE_SOUND)->GetLabel());
        });
    Play();
    EXPECT_EQ(english, "Sound");
    EXPECT_EQ(french, "Son");
    // With an empty rectangle the loops below would compare no pixel at all.
    ASSERT_GT(label.w, 0);
    // The button's label reads differently on the screen.
    int differing = 0;
    for (int y = label.y; y < label.y + label.h; ++y) {
        for (int x = label.x; x < label.x + label.w; ++x) {
            // The rectangle is in the menu's 640 by 480 units, the picture in its own pixels. In a
            // picture 1280 wide, x = 100 reads column 200. The same coordinates index both
            // pictures, so they must be of equal size.
            const int sx = x * before.width / 640, sy = y * before.height / 480;
            differing += before.at(sx, sy) != after.at(sx, sy) ? 1 : 0;
        }
    }
    // More than 20 differing samples are asked for, so that a few stray pixels don't pass for a
    // new label.
    EXPECT_GT(differing, 20);
}

TEST_F(OptionsLoop, TheStatisticsShowTheCareersTrades) {
    DrawPictures();
    const auto screen = [] { return Screen<GSStatsState>(); };
    // The career's values start at -1 and the screen's at 0, so the two can't agree by accident if
    // the reading step is not reached.
    int32_t total = 0, count = 0, bestValue = 0, careerTotal = -1, careerVisits = -1;
    bool iconTaken = false;
    int yellow = 0;
    OpenOptions();
    // The sales are recorded before the screen opens. They add up to 1500 + 300 = 1800, and the
    // larger is expected in the first trade entry. The exact total relies on a career without
    // earlier sales.
    run.Do("two sales", [] {
        CareerStats& stats = PlayerProfile::GetCareerState()->GetStats();
        Location* town = &g_GameWorld->m_Locations[0];
        stats.RecordSale(town, &g_GameWorld->m_Resources[0], 1500, 12);
        stats.RecordSale(town, &g_GameWorld->m_Resources[1], 300, 4);
    });
    OpenPlace(GSOptionsState::PLACE_STATS);
    // The totals entry grows to its size when the screen opens; its values and the drawn picture
    // are read after that.
    run.Wait([&] { return Running(screen()) && screen()->GetTotalsEntry()->IsAtTargetSize(0.5f); }, "statistics", 900)
        .Frames(30)
        .Do("read", [&] {
            // The career's own figures are read beside the screen's, so the test checks both the
            // sum and that the screen shows the career's numbers.
            const CareerStats& stats = PlayerProfile::GetCareerState()->GetStats();
            careerTotal = stats.GetTotalProfit();
            careerVisits = stats.GetVisitCount();
            total = screen()->GetTotalsEntry()->GetTotal();
            count = screen()->GetTotalsEntry()->GetCount();
            bestValue = screen()->GetTradeEntry(0)->GetValue();
            iconTaken = screen()->GetTradeEntry(0)->GetIcon() != nullptr;
            // Counted within the first trade entry's rectangle, so yellow elsewhere on the screen
            // doesn't help the check pass.
            yellow = YellowPixels(Presented(), screen()->GetTradeEntry(0)->GetClientRect());
        })
        .Tap(SDL_SCANCODE_ESCAPE, "back");
    BackAtOptions();
    Play();
    EXPECT_EQ(total, 1800);
    EXPECT_EQ(total, careerTotal);
    EXPECT_EQ(count, careerVisits);
    EXPECT_EQ(bestValue, 1500);
    EXPECT_TRUE(iconTaken) << "the resource's icon from the statistics archive";
    EXPECT_GT(yellow, 10) << "the value drawn in the entry";
}

// Samples the first credit line at three heights and compares the samples with one another. The
// scroll value falls as the credits rise.
TEST_F(OptionsLoop, TheCreditsRiseUpTheScreenFadingInAtTheBottomAndOutAtTheTop) {
    DrawPictures();
    const auto screen = [] { return Screen<GSCreditsState>(); };
    struct Seen {
        int32_t y = 0, alpha = 0;
        double brightness = 0.0;
    };
    std::vector<Seen> seen;
    OpenOptions();
    OpenPlace(GSOptionsState::PLACE_CREDITS);
    run.Wait([&] { return Running(screen()) && screen()->IsLoaded() && screen()->GetScroll() < 472; }, "credits",
             900);
    // The first line at the bottom, higher up and near the top.
    for (int32_t top : {470, 300, 2}) {
        // `top` is copied because the loop is over long before the condition runs in Play(); a
        // reference to it would dangle. `seen` and `screen` live outside the loop and can be
        // referred to.
        run.Wait([&, top] { return screen()->GetScroll() <= top; }, "rolled", 600)
            .Frames(1)
            .Do("frame", [&] {
                const auto& placed = screen()->GetPlaced();
                Seen s;
                if (!placed.empty() && placed[0].index == 0) {
                    s.y = placed[0].y;
                    s.alpha = placed[0].alpha;
                    const TestImage image = Presented();
                    // A band 12 units high at the line's position. The height is held at 0 or more
                    // because a line on its way out can have a negative y.
                    s.brightness = MeanChannel(image, 240, std::max(s.y, 0), 400, std::max(s.y, 0) + 12, 16);
                }
                // Added in either case, so three samples are stored once the script is done and
                // each index keeps its meaning.
                seen.push_back(s);
            });
    }
    run.Tap(SDL_SCANCODE_ESCAPE, "back");
    BackAtOptions();
    Play();
    // An assertion, since the lines below index all three samples.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_GT(seen[0].y, seen[1].y);
    EXPECT_GT(seen[1].y, seen[2].y) << "the line rises";
    EXPECT_LT(seen[0].alpha, 255) << "fading in at the bottom";
    EXPECT_EQ(seen[1].alpha, 255);
    EXPECT_LT(seen[2].alpha, 255) << "fading out at the top";
    // Compares the picture as well as the alpha value, so the fade must really be drawn.
    EXPECT_GT(seen[1].brightness, seen[0].brightness) << "brighter once it has risen";
}

// In a career's drive: the pause key, the pause menu's options (no language, no credits,
// the buttons 12 apart), the effects volume changed and accepted; then the quit to the
// front end, where a load of the career's save gives the accepted volume back.
TEST_F(OptionsLoop, ThePauseMenusOptionsLeaveOutLanguageAndCreditsAndTheirAcceptedVolumesAreSaved) {
    // Walks from the game through the pause state to its menu. Null passes through each lookup, so
    // conditions can poll this while no game runs, before the pause and after the quit.
    const auto pauseMenu = [] {
        GSGameState* game = GSGameState::GetInstance();
        return ChildAs<GSPauseMenuState>(game != nullptr ? ChildAs<GSPauseState>(game) : nullptr);
    };
    const auto options = [pauseMenu] { return ChildAs<GSOptionsState>(pauseMenu()); };
    const auto sound = [options] { return ChildAs<GSSoundMenuState>(options()); };
    // Each flag starts at the opposite of its expected value, so the checks fail if the step that
    // reads the places is not reached.
    bool inFrontEnd = true, language = true, credits = true, stats = false;
    int32_t gap = 0, accepted = -1, afterLoad = -1;
    uint32_t questionAt = 0;
    bool answered = false, countsAtRest = false;
    OpenMainMenuSteps(run);
    // "Play" has the first focus; a career already begun drives on (its quit goes back
    // to the front end, where the opening mission's would start the career).
    run.Do("career begun", [] { g_PlayerProfile->m_CareerBegun = 1; })
        .Tap(SDL_SCANCODE_RETURN, "play")
        .Wait(
            [] {
                // Ready to pause means that the game runs with no child on top, that the driving
                // state is in local slot 2, and that its loading has passed step 6. A null or
                // different state in that slot just keeps the wait going.
                GSGameState* game = GSGameState::GetInstance();
                if (!Running(game) || game->GetChild() != nullptr) return false;
                auto* driving = dynamic_cast<GSDrivingState*>(game->GetLocalStates().GetRunning(2));
                return driving != nullptr && driving->GetLoadStep() > 6;
            },
            "driving", 1800)
        .Frames(10)
        .Tap(SDL_SCANCODE_ESCAPE, "pause")
        .Wait([&] { return Running(pauseMenu()) && pauseMenu()->GetStrip().GetStep() == MenuStrip::STEP_OPEN; },
              "pause menu", 300)
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return Focused(pauseMenu()->GetButton(GSPauseMenuState::OPTIONS)); },
                  "options focused")
        .Tap(SDL_SCANCODE_RETURN, "options")
        .Wait([&] { return Running(options()) && options()->GetStrip().GetStep() == MenuStrip::STEP_OPEN; },
              "options menu", 600)
        .Do("the places", [&] {
            // A place that is left out has no button, so a null pointer is the sign for it. The
            // statistics are checked as the counterpart that must be there.
            inFrontEnd = options()->IsInFrontEnd();
            language = options()->GetButton(GSOptionsState::PLACE_LANGUAGE) != nullptr;
            credits = options()->GetButton(GSOptionsState::PLACE_CREDITS) != nullptr;
            stats = options()->GetButton(GSOptionsState::PLACE_STATS) != nullptr;
            gap = options()->GetItemGap();
        })
        .Tap(SDL_SCANCODE_RETURN, "sound (the first place)")
        .Wait([&] { return Running(sound()) && Focused(sound()->GetSlider(0)); }, "sound screen", 900)
        .TapUntil(SDL_SCANCODE_LEFT, [&] { return sound()->GetSlider(0)->GetValue() <= 16383 - 5 * 512; },
                  "effects down")
        .Do("accepted", [&] { accepted = sound()->GetSlider(0)->GetValue(); })
        .Tap(SDL_SCANCODE_RETURN, "accept")
        .Wait([&] { return Running(options()) && options()->GetChild() == nullptr && !IsAutoSaveBusy(); },
              "back at the pause's options", 900)
        .Tap(SDL_SCANCODE_ESCAPE, "options left")
        .Wait([&] { return Running(pauseMenu()) && pauseMenu()->GetChild() == nullptr; }, "pause menu again", 300)
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return Focused(pauseMenu()->GetButton(GSPauseMenuState::QUIT)); },
                  "quit focused")
        .Tap(SDL_SCANCODE_RETURN, "quit")
        .Wait(
            [&] {
                // Without a box the wait's result is `answered`: false before the question
                // appears, true once Yes was selected and the box has closed. While the box is up
                // the step goes on.
                auto* box = pauseMenu() != nullptr ? ChildAs<GSConfirmDialogState>(pauseMenu()) : nullptr;
                if (box == nullptr) return answered;
                // A box whose buttons don't exist yet is not counted in questionAt.
                if (box->GetChoiceButton(0) == nullptr) return false;
                // Lets the question stand before any key is sent. The old value is compared, so
                // the polls at 0 to 30 just wait; the next one compares 31 and hands 32 to
                // StepTowardsYes(), which moves on a little with each call until it reports
                // Selected.
                if (questionAt++ > 30 && StepTowardsYes(box, questionAt) == YesStep::Selected) answered = true;
                return false;
            },
            "quit answered", 300)
        // Well within the game's 30 s bound on each of its unload's waits.
        .Wait([] { return GSGameState::GetInstance() == nullptr && Running(FrontEndMenu()) &&
                          FrontEndMenu()->GetStrip().GetStep() == MenuStrip::STEP_OPEN; },
              "the front end's main menu", 1200)
        .Do("counts after the quit", [&] {
            // Every pair the drive, the pause and the quit raised is lowered again, and
            // the game's load screens and fades are all taken down.
            GSTopState* top = GSTopState::Instance();
            countsAtRest = top->GetLoadScreenRequests() == 0 && top->GetFadeRequests() == 0 && g_BlockPause == 0 &&
                           g_BlockCameraChange == 0 && g_BlockForceFeedback == 0;
        })
        .Do("forget the volumes", [] {
            // As in the volume test, so that the effects volume read after the load comes from the
            // save.
            MusicTheme::Current().Clear();
            MusicTheme::Current().Apply();
        })
        .TapUntil(SDL_SCANCODE_DOWN, [] { return Focused(FrontEndMenu()->GetButton(2)); }, "options focused")
        .Tap(SDL_SCANCODE_RETURN, "options")
        .Wait([] { return Running(Options()) && Options()->GetStrip().GetStep() == MenuStrip::STEP_OPEN; },
              "the front end's options");
    // Works here because the script is back in the front end: Options() finds its options, not
    // those of the pause menu.
    LoadSave();
    run.Do("loaded", [&] { afterLoad = MusicTheme::Current().GetEffectsVolume(); });
    Play();
    EXPECT_FALSE(inFrontEnd);
    EXPECT_FALSE(language);
    EXPECT_FALSE(credits);
    EXPECT_TRUE(stats);
    EXPECT_EQ(gap, 12);
    // A bound of 13823 is enough here, as the exact value is compared with the loaded one below.
    EXPECT_LE(accepted, 16383 - 5 * 512);
    // The script left the pause's options only after IsAutoSaveBusy() had turned false, so the
    // save was complete before the quit and the load.
    EXPECT_EQ(afterLoad, accepted) << "the save written from the pause holds the accepted volume";
    EXPECT_TRUE(countsAtRest) << "the blocks, load screens and fades at rest back in the front end";
}

} // namespace

} // namespace options_loop_test
