// The title screen: its resources, the timed build of its picture, the steps from the
// start press to the front end, the music, and its release.
#include "frontend/GSPressStartState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/GSAttractLauncherState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MusicTheme.h"
#include "scene/Material.h"
#include "scene/PCMaterial.h"
#include "sound/Music.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "sound/pc/SoundSlot.h"
#include "states/StateHooks.h"
#include "states/menu/MenuButtons.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kStartButton = 28;

// One picture of the title: its image in the archive, its centre on the 640 x 480
// screen, its depth, and the sound that goes with it (none for the strap line).
struct PictureRow {
    const char* image;
    int32_t x, y;
    uint32_t depth;
    const char* sample;
    float cueTime; // seconds after the build
};

// In the order of the pictures' members: star, the two title words, "TWO", the banner,
// the strap line, "MA" and the four characters.
constexpr PictureRow kPictures[] = {
    {"SPIKYSTAR", 307, 172, 0xFF2F, "spikyStar", 0.55f},
    {"BIGGRAVO", 300, 148, 0xFF46, "bigGravo", 0.8f},
    {"VANTROSE", 320, 225, 0xFF44, "bigGravo", 1.1f},
    {"TWO", 441, 206, 0xFF46, "two", 1.4f},
    {"BANNER", 320, 427, 0xFF50, "banner", 1.8f},
    {"TRUCKMETEXT", 320, 403, 0xFF52, nullptr, 0.0f},
    {"MA", 320, 307, 0xFF4E, "character", 2.3f},
    {"ZELVIE", 211, 340, 0xFF4C, "character", 2.6f},
    {"TORNIK", 415, 321, 0xFF4C, "character", 2.75f},
    {"WENK", 160, 360, 0xFF4A, "character", 2.9f},
    {"AMBREL", 492, 345, 0xFF4A, "character", 3.05f},
};
constexpr int32_t kPictureCount = static_cast<int32_t>(sizeof(kPictures) / sizeof(kPictures[0]));

// The glow-in start of "MA" and the four characters (each blinks once, 0.05 s a blink).
constexpr float kCharacterGlowDelays[GSPressStartState::CHARACTER_COUNT] = {2.6f, 2.75f, 2.9f, 3.05f};

// The prompt: the sticker with its text in front.
constexpr int32_t kPromptX = 166;
constexpr int32_t kPromptY = 398;
constexpr uint32_t kPromptDepth = 0xFF54;
constexpr float kPromptStart = 3.58f;
constexpr const char* kPromptSample = "sticker";
constexpr float kPromptCueTime = 3.8f;
constexpr const char* kStartSample = "pressStart";

} // namespace

GSPressStartState::GSPressStartState() { SetName("GSPressStartState"); }

GSPressStartState::~GSPressStartState() {
    // The sounds let go of their samples before the bank that holds them goes.
    for (DelayedSoundCue& cue : m_Cues) {
        cue.Stop();
    }
    m_StartSound.Release();
    if (m_Archive != nullptr) {
        ReleaseArchive(&m_Archive);
    }
    SoundArchive::Release(&m_SoundBank);
}

void GSPressStartState::Setup() {
    // The controller needs no reset on this platform.
    Music::LoadPlaylist(PLAYLIST_NAME);
    m_SoundBank = nullptr;
    m_SoundRequested = false;
    m_LoadItem = 0;
    m_Built = false;
    m_Wait.Reset();
    std::snprintf(m_ArchiveName, sizeof m_ArchiveName, "%s", BuildResourceName(ARCHIVE_WORD, 1));
    m_Archive = nullptr;
    const int32_t slots = g_GraphicsBank ? T_ARCBANK::SlotsForArchive(m_ArchiveName, g_GraphicsBank, false) : -1;
    if (slots > 0) {
        m_Archive = g_GraphicsBank->StreamArchive(m_ArchiveName, slots, -1, 0);
    }
    if (m_Archive == nullptr) {
        DebugPrint("ERROR: GSPressStartState: the archive %s could not be streamed; the title has no pictures\n",
                   m_ArchiveName);
    }

    SetControlInhibitor(false);
    SetDrawInhibitor(false);
    // An instant request pushed and popped again: the count stays as it was and the
    // top state applies its next fade change at once.
    if (GSTopState* top = GSTopState::Instance()) {
        top->PushFade(true, false);
        top->PopFade(false, false);
    }
    m_Backdrop.ScatterStars(MenuBackdrop::kConstellation, TwinklyStars::kCapacity, 0.0f);
    m_Backdrop.Show();
    m_Step = STEP_WAIT_FADE;
    m_MusicStarted = 0;
    MusicTheme::Current().Clear();

    SetCascadeChild(new GSAttractLauncherState(), false);
}

int32_t GSPressStartState::Load() {
    if (!m_SoundRequested) {
        m_SoundRequested = true;
        m_SoundBank = g_SoundBank ? SoundArcBank_c::StreamArchive(g_SoundBank, SOUND_BANK_NAME, 0, -1) : nullptr;
        if (m_SoundBank == nullptr) {
            DebugPrint("ERROR: GSPressStartState: the sample archive %s could not be streamed; the title is silent\n",
                       SOUND_BANK_NAME);
        }
        return -1;
    }
    if (!WaitForResources()) {
        return -1;
    }
    BuildScreen();
    DebugPrint("  PressStart To Main\n");
    return 0;
}

bool GSPressStartState::WaitForResources() {
    while (m_LoadItem < 3) {
        WaitStatus status = WaitStatus::Done;
        switch (m_LoadItem) {
        case 0:
            if (m_Archive != nullptr) {
                status = m_Wait.Poll(m_ArchiveName, ArchiveWaitStatus(m_Archive));
                if (status == WaitStatus::Failed) {
                    ReleaseArchive(&m_Archive);
                }
            }
            break;
        case 1:
            if (m_SoundBank != nullptr) {
                status = m_Wait.Poll(SOUND_BANK_NAME, SoundArchiveWaitStatus(m_SoundBank));
                if (status == WaitStatus::Failed) {
                    SoundArchive::Release(&m_SoundBank);
                }
            }
            break;
        default: status = m_Wait.Poll(PLAYLIST_NAME, PlaylistWaitStatus()); break;
        }
        if (status == WaitStatus::Busy) {
            return false;
        }
        ++m_LoadItem;
    }
    return true;
}

PCMaterial* GSPressStartState::TakeMaterial(const char* name) {
    auto* archive = dynamic_cast<ArchivePC*>(m_Archive);
    if (archive == nullptr) {
        return nullptr;
    }
    auto* material = static_cast<PCMaterial*>(archive->GetMaterial(name));
    if (material == nullptr) {
        DebugPrint("WARNING: GSPressStartState: %s holds no picture \"%s\"; it is not drawn\n", m_ArchiveName, name);
    }
    return material;
}

void GSPressStartState::BuildScreen() {
    m_Backdrop.SetBackgroundValue(BACKGROUND_DEPTH);
    MenuImage* const pictures[kPictureCount] = {&m_Star,      &m_FirstWord,     &m_SecondWord,    &m_Two,
                                                &m_Banner,    &m_StrapLine,     &m_Ma,            &m_Characters[0],
                                                &m_Characters[1], &m_Characters[2], &m_Characters[3]};
    int32_t cue = 0;
    for (int32_t i = 0; i < kPictureCount; ++i) {
        const PictureRow& row = kPictures[i];
        pictures[i]->SetPosition(row.x, row.y, true);
        pictures[i]->SetDepth(row.depth);
        pictures[i]->SetImage(TakeMaterial(row.image), true);
        if (row.sample != nullptr) {
            if (!m_Cues[cue].HasSample()) {
                m_Cues[cue].SetDelay(row.cueTime);
                m_Cues[cue].SetSample(m_SoundBank, row.sample);
            }
            ++cue;
        }
    }

    m_Star.StartPop(0.5f, 0.12f, 0.03f, 1.25f, 0.0f, 1.0f);
    m_Star.SetSpin(0.65f, 20.0f);
    m_FirstWord.StartPop(0.8f, 0.12f, 0.03f, 1.25f, 0.0f, 1.0f);
    m_SecondWord.StartPop(1.1f, 0.12f, 0.03f, 1.2f, 0.0f, 1.0f);
    m_Two.SetScaleAnim(1.4f, 0.15f, 0.0f, 1.15f, false, false);
    m_Two.SetScalePulse(1.55f, 1.5f, 0.9f, 1.15f, 1.5708f);
    m_Banner.SetScaleAnim(1.8f, 0.45f, 0.0f, 1.0f, false, false);
    m_StrapLine.SetMotion(2.2f, 1.0f, 0);
    m_StrapLine.SetColour(214, 246, 181, 255);
    m_Ma.SetMotion(2.3f, 0.05f, 1);
    for (int32_t i = 0; i < CHARACTER_COUNT; ++i) {
        m_Characters[i].SetMotion(kCharacterGlowDelays[i], 0.05f, 1);
    }

    m_Prompt.SetImages(TakeMaterial("STICKER"), TakeMaterial("STICKERTEXT"));
    m_Prompt.Place(kPromptX, kPromptY, kPromptDepth, true);
    m_Prompt.Start(kPromptStart);
    if (!m_Cues[cue].HasSample()) {
        m_Cues[cue].SetDelay(kPromptCueTime);
        m_Cues[cue].SetSample(m_SoundBank, kPromptSample);
    }
    if (m_StartSound.GetSample() == nullptr && m_SoundBank != nullptr) {
        m_StartSound.SetSample(m_SoundBank, kStartSample, true);
    }
    m_Built = true;
}

void GSPressStartState::UpdateScreen() {
    m_Backdrop.Update();
    for (DelayedSoundCue& cue : m_Cues) {
        cue.Update();
    }
    for (MenuAnimImage* image : {&m_Star, &m_FirstWord, &m_SecondWord, &m_Two, &m_Banner}) {
        image->Update();
    }
    m_StrapLine.Update();
    m_Ma.Update();
    for (MenuGlowImage& character : m_Characters) {
        character.Update();
    }
    m_Prompt.Update();
}

void GSPressStartState::DrawLoad() { m_Backdrop.DrawBackground(); }

void GSPressStartState::Draw() {
    if (m_Step == STEP_PASS || m_Step == STEP_FRONT_END) {
        return;
    }
    m_Backdrop.DrawBackground();
    m_Star.Draw();
    m_Backdrop.Draw();
    m_SecondWord.Draw();
    m_FirstWord.Draw();
    m_Two.Draw();
    m_Ma.Draw();
    for (MenuGlowImage& character : m_Characters) {
        character.Draw();
    }
    m_Banner.Draw();
    m_StrapLine.Draw();
    m_Prompt.Draw();
}

void GSPressStartState::StartMusic(float rampSeconds) {
    Music::PlayTrack(0);
    Music::FadeVolume(MusicTheme::Current().GetMusicVolume(), rampSeconds, false);
    Music::Play();
}

void GSPressStartState::PlayStartSound() {
    if (m_StartSound.AcquireSlot()) {
        m_StartSound.SetVolume(DelayedSoundCue::DEFAULT_VOLUME);
        m_StartSound.Play();
    }
}

bool GSPressStartState::StartSoundEnded() const {
    // A voice is held only while it sounds; one without a buffer (no device, no data)
    // makes no sound.
    const SoundSlot* voice = m_StartSound.GetSlot();
    return voice == nullptr || voice->GetBuffer() == nullptr;
}

int32_t GSPressStartState::Update() {
    GSTopState* top = GSTopState::Instance();
    switch (m_Step) {
    case STEP_WAIT_FADE:
        if (m_Wait.Poll("the title's fade-in", WaitStatusOf(GSTopState::IsFadeComplete())) != WaitStatus::Busy) {
            m_Step = STEP_INPUT;
        }
        break;
    case STEP_INPUT: m_Step = STEP_WAIT_START; break;
    case STEP_WAIT_START: {
        UpdateScreen();
        if (m_MusicStarted == 0 && m_Prompt.IsVisible()) {
            StartMusic(MUSIC_START_RAMP);
            m_MusicStarted = 1;
        }
        // While the attract clip plays over the title, the start button only skips it.
        auto* launcher = dynamic_cast<GSAttractLauncherState*>(GetChild());
        if (launcher != nullptr && launcher->IsAttractRunning()) {
            break;
        }
        if (MenuInput::ButtonPressed(kStartButton, false)) {
            SetFrontEndFlags(true, true);
            PlayStartSound();
            // No attract run may start once the title is on its way out.
            if (launcher != nullptr) {
                launcher->LeaveState();
            }
            m_Step = STEP_SAVE_CHECK;
        }
        break;
    }
    case STEP_SAVE_CHECK:
        CallLoadSaveLauncher(this, GAMESAVEMODE_CHECK, nullptr);
        m_Step = STEP_WAIT_CHECK;
        break;
    case STEP_WAIT_CHECK:
        // The save check's screens wait on the player: no backstop here.
        if (!HasActiveChild()) {
            m_Step = STEP_FADE_OUT;
        }
        break;
    case STEP_FADE_OUT:
        if (top != nullptr) {
            top->PushFade(false, false);
        }
        m_Step = STEP_WAIT_FADE_OUT;
        break;
    case STEP_WAIT_FADE_OUT:
        if (m_Wait.Poll("the title's fade-out and start sound",
                        WaitStatusOf(GSTopState::IsFadeComplete() && StartSoundEnded())) != WaitStatus::Busy) {
            if (top != nullptr) {
                top->PopFade(true, false);
            }
            m_Step = STEP_PASS;
        }
        break;
    case STEP_PASS: m_Step = STEP_FRONT_END; break;
    default: StartFrontEnd(); break;
    }
    return -1; // the title ends by being replaced
}

void GSPressStartState::StartFrontEnd() {
    // The front end takes the title's sub-state slot: the title is asked to leave and the
    // front end starts after it. It starts the music itself when the title did not.
    if (m_FrontEndStarted) {
        return;
    }
    m_FrontEndStarted = true;
    GSTopState* top = GSTopState::Instance();
    if (top == nullptr) {
        DebugPrint("ERROR: GSPressStartState: there is no top state to start the front end under\n");
        return;
    }
    DebugPrint("  Spawn FrontEnd\n");
    top->SpawnSubState(0, new GSFrontEndState(m_MusicStarted == 0, false), true, false);
}

void GSPressStartState::OnMessage(States::GSMessage* message) {
    if (message != nullptr && std::strcmp(message->text, "RESETMAIN") == 0) {
        if (m_Step > STEP_WAIT_START) {
            return; // the title is on its way out: the attract run no longer matters
        }
        m_Step = STEP_WAIT_FADE;
        m_Wait.Reset();
        StartMusic(MUSIC_RESET_RAMP);
        m_MusicStarted = 1;
        return;
    }
    if (message != nullptr && std::strcmp(message->text, "FADEDOWNMUSIC") == 0) {
        Music::FadeVolume(0, MUSIC_FADE_DOWN, true);
        return;
    }
    BaseState::OnMessage(message);
}

void GSPressStartState::Stop() {
    for (DelayedSoundCue& cue : m_Cues) {
        cue.Stop();
    }
    m_StartSound.Stop();
    m_StartSound.ClearSample();
    if (m_Archive != nullptr) {
        ReleaseArchive(&m_Archive);
    }
    SoundArchive::Release(&m_SoundBank);
    m_Wait.Reset();
    DebugPrint(" Leaving Press Start\n");
}

int32_t GSPressStartState::Unload() {
    // The next screen may stream into the bank only once the archive has really gone:
    // the wait is on the name it was streamed under.
    if (m_ArchiveName[0] != '\0' &&
        m_Wait.Poll(m_ArchiveName, WaitStatusOf(!IsArchiveListed(m_ArchiveName))) == WaitStatus::Busy) {
        return -1;
    }
    DebugPrint(" Leave done\n");
    return BaseState::Unload();
}
