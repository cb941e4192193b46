// The front end's host: its polled load (fade, prompts, music, its graphics bank and
// archive, the spoken lines, the first menu) and unload (fade and music out, everything
// given back in the reverse order), the backdrop and the spoken-line message.
#include "frontend/GSFrontEndState.h"

#include "frontend/pc/GSProfileMenuState.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MusicTheme.h"
#include "sound/Music.h"
#include "sound/SoundArchive.h"
#include "sound/StreamPlayer.h"
#include "sound/pc/PCSampleArchive.h"

GSFrontEndState* GSFrontEndState::s_Active = nullptr;

namespace {

constexpr uint32_t kGraphicsKind = 2;

} // namespace

GSFrontEndState::GSFrontEndState(bool music, bool mainMenu)
    : m_Music(music ? 1 : 0), m_MainMenu(mainMenu ? 1 : 0) {
    SetName("GSFrontEndState");
    m_Backdrop.SetBackgroundValue(BACKGROUND_VALUE);
}

GSFrontEndState::~GSFrontEndState() {
    if (m_Archive) ReleaseArchive(&m_Archive);
    if (m_Bank) T_ARCBANK::Release(&m_Bank);
    if (s_Active == this) s_Active = nullptr;
}

void GSFrontEndState::Setup() {
    m_LoadStep = 0;
    m_UnloadStep = 0;
    m_Backdrop.Show();
    s_Active = this;
    // A state that handed over to the front end under a load screen leaves it to us.
    if (GSTopState* top = GSTopState::Instance()) {
        while (top->IsLoadScreenRequested()) top->PopLoadScreen();
    }
}

void GSFrontEndState::Fade(bool toBlack, bool instant) {
    GSTopState* top = GSTopState::Instance();
    if (top == nullptr) {
        GetGlobalTopState().SetFade(toBlack ? 1.0f : 0.0f, instant, false, 0);
        return;
    }
    // One request of ours at most; the top state applies the requests every step.
    if (toBlack && !m_FadeRequested) {
        top->PushFade(instant, true);
        m_FadeRequested = true;
    } else if (!toBlack && m_FadeRequested) {
        top->PopFade(instant, true);
        m_FadeRequested = false;
    }
}

void GSFrontEndState::MakeBank() {
    if (g_LandGraphicsBank == nullptr || g_GraphicsBank == nullptr) {
        DebugPrint("ERROR: GSFrontEndState: no \"Land Graphics\" bank to take the front end's bank from\n");
        return;
    }
    m_Bank = T_ARCBANK::CreateSubBank(g_LandGraphicsBank, LAND_SLOTS_SPANNED, kBankName);
    if (m_Bank == nullptr) {
        DebugPrint("ERROR: GSFrontEndState: the bank %s could not be made\n", kBankName);
        return;
    }
    const uint32_t slotSize = g_GraphicsBank->GetSlotSize();
    const int32_t slots =
        int32_t(uint64_t(g_LandGraphicsBank->GetSlotSize()) * LAND_SLOTS_FILLED / (slotSize ? slotSize : 1));
    if (!m_Bank->SetMemoryKind(kGraphicsKind) || !m_Bank->Allocate(slots, slotSize, 0)) {
        DebugPrint("ERROR: GSFrontEndState: the bank %s has no memory\n", kBankName);
        m_Bank->SetReleaseAtOnce(true);
        T_ARCBANK::Release(&m_Bank);
    }
}

int32_t GSFrontEndState::Load() {
    GSTopState* top = GSTopState::Instance();
    switch (m_LoadStep) {
    case 0:
        Fade(true, true);
        if (top) {
            top->EnableButtonPrompts();
            m_PromptsEnabled = true;
        }
        if (m_Music) Music::LoadPlaylist(kPlaylistName);
        MakeBank();
        if (m_Bank) {
            m_Archive = m_Bank->StreamArchive(kArchiveName, T_ARCBANK::SlotsForArchive(kArchiveName, m_Bank, false),
                                              -1, 0);
        }
        if (m_Archive == nullptr) DebugPrint("ERROR: GSFrontEndState: %s could not be streamed\n", kArchiveName);
        m_ArchiveWaited = false;
        m_PlaylistWaited = !m_Music;
        m_PlaylistLoaded = false;
        break;
    case 1:
        if (!m_ArchiveWaited) {
            const WaitStatus status = m_ArchiveWait.Poll(kArchiveName, ArchiveWaitStatus(m_Archive));
            if (status == WaitStatus::Failed && m_Archive) ReleaseArchive(&m_Archive);
            m_ArchiveWaited = status != WaitStatus::Busy;
        }
        if (!m_PlaylistWaited) {
            const WaitStatus status = m_PlaylistWait.Poll(kPlaylistName, PlaylistWaitStatus());
            m_PlaylistLoaded = status == WaitStatus::Done;
            m_PlaylistWaited = status != WaitStatus::Busy;
        }
        if (!m_ArchiveWaited || !m_PlaylistWaited) return -1;
        FinishArchiveWait();
        break;
    case 2:
        if (m_Wait.Poll(GSFESpeech::s_BankName, WaitStatusOf(m_Speech.Load() == 0)) == WaitStatus::Busy) return -1;
        break;
    default:
        Fade(false, false);
        SpawnFirstMenu();
        m_LoadStep = LAST_LOAD_STEP + 1;
        return 0;
    }
    ++m_LoadStep;
    return -1;
}

void GSFrontEndState::FinishArchiveWait() {
    if (m_Archive) {
        m_Background = static_cast<Sprite2D*>(static_cast<ArchivePC*>(m_Archive)->GetImage(kBackgroundName, true));
        if (m_Background == nullptr) DebugPrint("WARNING: GSFrontEndState: %s holds no %s\n", kArchiveName, kBackgroundName);
    }
    if (m_Music && m_PlaylistLoaded) {
        // The music player has no pause of its own to clear: a new track starts playing.
        Music::PlayTrack(0);
        Music::FadeVolume(MusicTheme::Current().GetMusicVolume(), MUSIC_RAMP_SECONDS, false);
        Music::Play();
    }
}

void GSFrontEndState::SpawnFirstMenu() {
    if (m_MainMenu) {
        SetCascadeChild(new GSMainMenuState(false), false);
        return;
    }
    SetCascadeChild(new GSProfileMenuState, false);
}

void GSFrontEndState::Control() { m_Backdrop.Update(); }

void GSFrontEndState::DrawBackdrop() {
    if (m_BackdropCount < 1) return;
    m_Backdrop.DrawBackground();
    // The picture lies over the gradient and under the stars and ornaments.
    if (m_Background) m_Background->DrawSized(0, 0, uint32_t(BACKGROUND_VALUE + 1), 640, 480, 0xFFFFFFFFu);
    m_Backdrop.Draw();
}

void GSFrontEndState::ReleaseBank() {
    if (m_Bank) T_ARCBANK::Release(&m_Bank);
}

int32_t GSFrontEndState::Unload() {
    GSTopState* top = GSTopState::Instance();
    // A wait that fails or runs out goes on to the next step: leaving never hangs.
    auto waiting = [this](const char* name, bool done) {
        return m_Wait.Poll(name, WaitStatusOf(done)) == WaitStatus::Busy;
    };
    switch (m_UnloadStep) {
    case 0:
        Fade(true, false);
        Music::FadeVolume(0, MUSIC_RAMP_SECONDS, true);
        break;
    case 1:
        if (waiting("the fade to black", GetGlobalTopState().IsFadeDone())) return -1;
        if (top && m_PromptsEnabled) top->DisableButtonPrompts();
        m_PromptsEnabled = false;
        m_Background = nullptr;
        Fade(false, true);
        break;
    case 2:
        if (waiting(GSFESpeech::s_BankName, m_Speech.Release() == 0)) return -1;
        break;
    case 3:
        if (m_Archive) ReleaseArchive(&m_Archive);
        break;
    case 4:
        if (m_Bank && waiting(kBankName, m_Bank->IsEmpty())) return -1;
        // A bank still in use after the wait goes when it empties (the bank upkeep).
        ReleaseBank();
        break;
    default:
        return 0;
    }
    ++m_UnloadStep;
    return -1;
}

void GSFrontEndState::Cleanup() {
    // A front end torn down in the middle of a fade gives its request back.
    if (m_FadeRequested) Fade(false, true);
    if (s_Active == this) s_Active = nullptr;
    Music::Stop();
}

void GSFrontEndState::OnMessage(States::GSMessage* message) {
    if (message && message->code == SAY_LINE_CODE) {
        m_Speech.Say(message->text);
        return;
    }
    BaseState::OnMessage(message);
}
