// The sound screen: three volume sliders with their previews, accept, back and defaults.
#include "frontend/GSSoundMenuState.h"

#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "sound/Music.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "states/StateHooks.h"
#include "states/menu/FESounds.h"
#include "states/widgets/MenuBarSlider.h"

#include <cstring>

// Lets the player set three volumes by ear, then keep or undo them. Setup shows the values in
// force, copies them into saved and asks for two streams that Load waits for. Slider messages
// write straight into the shared MusicTheme, so leaving without accepting has to write saved back.
// Accept and back end in SaveAndLeave or RestoreAndLeave, which both set leaving; from then on
// Update ends the state as soon as settingsSave reports that it has finished.
GSSoundMenuState::GSSoundMenuState() {
    SetName(kStateName);
    SetLogoName("SOUNDLOGO");
}

// Covers a state destroyed without Stop having run. The sound goes before the archive its sample
// came from.
GSSoundMenuState::~GSSoundMenuState() {
    testSound.Release();
    SoundArchive::Release(&sampleArchive);
    SoundArchive::Release(&speechBank);
}

void GSSoundMenuState::BuildPanel() {
    AttachDialog(&panel, 0);
    panel.SetAlignment(1, 1);
    panel.SetPosition(415, 237, true);
    panel.SetDepth(65336);
    panel.GetItemList().Resize(SLIDER_COUNT);
    const MusicTheme& theme = MusicTheme::Current();
    // The order must follow the Slider enum, because one index picks the text, the value, the id
    // and the pointer.
    const int32_t values[SLIDER_COUNT] = {theme.GetEffectsVolume(), theme.GetSpeechVolume(), theme.GetMusicVolume()};
    for (int32_t i = 0; i < SLIDER_COUNT; ++i) {
        // ToWide gets the room in characters, not bytes: 96 bytes / 2 = 48.
        text::Get(kSliderTexts[i]).ToWide(labels[i], int32_t(sizeof labels[i] / sizeof(char16_t)));
        auto* slider = new MenuBarSlider(labels[i], 0, 0, MusicTheme::DEFAULT_VOLUME, SLIDER_STEP, values[i]);
        slider->SetWidth(BAR_WIDTH, true);
        sliderIds[i] = panel.GetItemList().AddItem(slider, false);
        // Id 0 means the list did not take the slider, so it still belongs to this method and is
        // deleted. Its pointer stays null and its id 0, which RefreshSliders and OnSliderChanged
        // test for.
        if (sliderIds[i] == 0) {
            delete slider;
            continue;
        }
        sliders[i] = slider;
        if (i == 0) panel.GetFocusGroup().Add(&slider->GetControl(), true);
    }
    panel.ActivateFocusGroup();
    panel.SetOption(2, 1);
}

void GSSoundMenuState::Setup() {
    BuildPanel();
    GSMenuState::Setup();
    const MusicTheme& theme = MusicTheme::Current();
    // The copy has to be taken before a slider can change the theme: back writes it out again and
    // accept compares against it.
    saved.SetEffectsVolume(theme.GetEffectsVolume());
    saved.SetMusicVolume(theme.GetMusicVolume());
    saved.SetSpeechVolume(theme.GetSpeechVolume());
    sampleArchive = SoundArcBank_c::StreamArchive(g_SoundBank, kSampleArchive, 0, -1);
    if (sampleArchive == nullptr) DebugPrint("WARNING: GSSoundMenuState: %s could not be streamed\n", kSampleArchive);
    speechBank = SpeechBank::Reference(kSpeechBank);
    // Music that was already paused is left alone and not noted, so Cleanup resumes just what was
    // paused here.
    if (Music::IsPlaying() && !Music::IsPaused()) {
        Music::Pause();
        pausedMusic = true;
    }
}

// Returns -1 while a stream is busy. The two flags keep a wait that has ended from being polled
// again on the next call.
int32_t GSSoundMenuState::Load() {
    // A missing or failed archive or bank leaves its previews silent.
    if (!sampleWaited) {
        const WaitStatus status = wait.Poll(kSampleArchive, SoundArchiveWaitStatus(sampleArchive));
        if (status == WaitStatus::Busy) return -1;
        sampleWaited = true;
        // sampleBound takes the result of SetSample and later decides whether an effects change
        // may play the sample.
        if (status == WaitStatus::Done) sampleBound = testSound.SetSample(sampleArchive, kTestSample, true);
    }
    if (!speechWaited) {
        const WaitStatus status = wait.Poll(kSpeechBank, SoundArchiveWaitStatus(speechBank));
        if (status == WaitStatus::Busy) return -1;
        speechWaited = true;
        if (status == WaitStatus::Failed) SoundArchive::Release(&speechBank);
    }
    return GSMenuState::Load();
}

int32_t GSSoundMenuState::Update() {
    // Once leaving is set the menu itself is no longer updated. Both ways out pass here, also
    // back, which requests no save.
    if (leaving) return settingsSave.Finished(this) ? 0 : -1;
    GSMenuState::Update();
    // The logo beside the panel, once both have their sizes.
    if (!logoPlaced && LogoImageSet() && panel.IsAtTargetSize(0.5f)) {
        PlaceLogo(panel, 20);
        logoPlaced = true;
    }
    return -1;
}

void GSSoundMenuState::AddDefaultButtons() {
    GSTopState* top = GSTopState::Instance();
    if (top == nullptr) return;
    top->AddButtonPrompt(28, 648);
    top->AddButtonPrompt(29, 57);
    top->AddButtonPrompt(30, 58);
}

void GSSoundMenuState::SetMessagePriority(States::GSMessage* message) {
    // The base goes first so that the priority of 1 written below has the last word.
    GSMenuState::SetMessagePriority(message);
    // The panel's own choices go before the items' messages.
    if (message != nullptr && message->fromMenu != 0 && message->itemId < 7) message->priority = 1;
}

// The text answers are tested before the menu codes, and each non-null message still goes on to
// the base. Menu messages are ignored here once leaving is set, so a late slider change cannot
// alter volumes already saved or restored.
void GSSoundMenuState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    if (std::strcmp(message->text, "SAVESETTINGS:Y") == 0) {
        // The same steps as SaveAndLeave, except that drawing is not inhibited.
        MusicTheme::Current().Apply();
        settingsSave.Request(this);
        leaving = true;
    } else if (std::strcmp(message->text, "SAVESETTINGS:N") == 0) {
        RestoreAndLeave();
    } else if (message->fromMenu != 0 && !leaving) {
        if (message->code == MENU_PRESSED) {
            OnChoice(message->itemId);
        } else if (message->code == MENU_VALUE_CHANGED) {
            OnSliderChanged(message->itemId, message->value);
        } else if (message->code == MENU_FOCUS_LOST) {
            StopPreviews();
        }
    }
    GSMenuState::OnMessage(message);
}

void GSSoundMenuState::OnChoice(uint32_t choice) {
    // Without this filter another pressed item, a slider for instance, would reach the last else
    // branch and close the screen with the old volumes.
    if (choice != CHOICE_ACCEPT && choice != CHOICE_BACK && choice != CHOICE_DEFAULTS) return;
    if (choice == CHOICE_DEFAULTS) {
        // saved is not touched, so back still undoes the defaults.
        MusicTheme::Current().Clear();
        MusicTheme::Current().Apply();
        RefreshSliders();
        return;
    }
    FESounds::Play(choice == CHOICE_ACCEPT ? FESounds::SOUND_SELECT : FESounds::SOUND_CANCEL, 0.0f);
    // An accept with nothing changed takes the restore path: it writes back equal values and
    // requests no save.
    if (choice == CHOICE_ACCEPT && !MusicTheme::Current().Equals(saved)) {
        SaveAndLeave();
    } else {
        RestoreAndLeave();
    }
}

void GSSoundMenuState::OnSliderChanged(uint32_t itemId, int32_t value) {
    // A slider the list refused has the id 0; without this test a 0 would match it.
    if (itemId == 0) return;
    MusicTheme& theme = MusicTheme::Current();
    if (itemId == sliderIds[SLIDER_EFFECTS]) {
        theme.SetEffectsVolume(value);
        Sound::SetEffectsVolume(value);
        // A sound that still plays holds its voice: it is not started again.
        if (sampleBound && testSound.GetSlot() == nullptr && testSound.AcquireSlot()) {
            testSound.SetVolume(Sound::kMaxVolume);
            testSound.Play();
        }
    } else if (itemId == sliderIds[SLIDER_SPEECH]) {
        theme.SetSpeechVolume(value);
        speech::SetVolume(value);
        speech::Resume();
        if (speechBank != nullptr) speechBank->QueueLine(kSpeechLine, nullptr, nullptr, 1.0f);
    } else if (itemId == sliderIds[SLIDER_MUSIC]) {
        theme.SetMusicVolume(value);
        // The music is paused here: its volume is heard through a spoken line at that
        // volume, without touching the speech volume.
        speech::Resume();
        if (speechBank != nullptr) {
            // The volume must be set before the line is queued. The -1 afterwards takes it back,
            // so that later lines use the speech volume again.
            speech::SetNextLineVolume(value);
            speechBank->QueueLine(kMusicLine, nullptr, nullptr, 1.0f);
            speech::SetNextLineVolume(-1);
        }
    }
}

void GSSoundMenuState::SaveAndLeave() {
    SetDrawInhibitor(true);
    MusicTheme::Current().Apply();
    settingsSave.Request(this);
    leaving = true;
}

void GSSoundMenuState::RestoreAndLeave() {
    MusicTheme& theme = MusicTheme::Current();
    theme.SetEffectsVolume(saved.GetEffectsVolume());
    theme.SetMusicVolume(saved.GetMusicVolume());
    theme.SetSpeechVolume(saved.GetSpeechVolume());
    // Applied once after the three values are back, since slider changes had also gone to the live
    // effects and speech volumes.
    theme.Apply();
    leaving = true;
}

void GSSoundMenuState::RefreshSliders() {
    const MusicTheme& theme = MusicTheme::Current();
    const int32_t values[SLIDER_COUNT] = {theme.GetEffectsVolume(), theme.GetSpeechVolume(), theme.GetMusicVolume()};
    for (int32_t i = 0; i < SLIDER_COUNT; ++i) {
        if (sliders[i] != nullptr) sliders[i]->SetValue(values[i]);
    }
}

void GSSoundMenuState::StopPreviews() {
    testSound.Stop();
    speech::Stop(true);
}

void GSSoundMenuState::Stop() {
    GSMenuState::Stop();
    // The sample belongs to sampleArchive and the spoken lines to speechBank, so playback ends and
    // the sample is dropped before the two releases below.
    testSound.Stop();
    testSound.ClearSample();
    sampleBound = false;
    speech::Stop(true);
    SoundArchive::Release(&speechBank);
    SoundArchive::Release(&sampleArchive);
}

void GSSoundMenuState::Cleanup() {
    GSMenuState::Cleanup();
    if (pausedMusic) {
        Music::Resume();
        pausedMusic = false;
    }
    panel.DeactivateFocusGroup();
    // The list owns the sliders it accepted. The pointers kept beside it are cleared next, so
    // GetSlider cannot hand out a deleted one.
    panel.GetItemList().Clear(true);
    for (MenuBarSlider*& slider : sliders) slider = nullptr;
    DetachDialog();
}

void GSSoundMenuState::OnChildEnded(States::BaseState* state, bool isSubState) {
    GSMenuState::OnChildEnded(state, isSubState);
    // The launcher minimised the screen for the save; it ends once it runs again.
    if (state != nullptr && std::strcmp(state->GetName(), "AutoSaveState") == 0) EndMinimise();
}
