// The front end's load and unload: what every screen shares, loaded in polled steps
// (a step that waits leaves the step number unchanged), and released in the reverse
// order when the top state leaves. Each wait is bounded (LoadWait): the shared menu
// archive and text sections 0 and 5 are required, and their failure ends start-up with
// a fatal message; every other item is logged and skipped.
#include "frontend/GlobalTopState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GSInitState.h"
#include "frontend/MemoryBanks.h"
#include "frontend/MusicTheme.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "sound/SampleArchive.h"
#include "states/menu/FESounds.h"
#include "states/menu/FontManager.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/ResourceIcons.h"
#include "trading/world/PlayerProfile.h"

#include <cstdio>

namespace {
constexpr const char* kAutoSaveName = "AutoSave.arc";
constexpr const char* kParticleName = "particles00.pdf.arc";
constexpr const char* kMenuAssetsName = "GLOBALMENUASSETS";

// An archive stream into a bank, logged when it is refused.
Archive* StreamInto(T_ARCBANK* bank, const char* name) {
    Archive* archive = nullptr;
    if (bank != nullptr) {
        // A null bank, as when the memory banks could not all be made, takes the same path as a
        // refused stream: the error is logged and the caller gets null.
        archive = bank->StreamArchive(name, T_ARCBANK::SlotsForArchive(name, bank, false), -1, 0);
    }
    if (archive == nullptr) {
        DebugPrint("ERROR: the front end could not stream %s; it goes on without it\n", name);
    }
    return archive;
}

// Binding is tried again on each poll. While it does not succeed, a missing bank or one in the
// failed state ends the wait early, and a bank in another state keeps it busy.
WaitStatus FrontEndSoundsStatus() {
    if (FESounds::Bind()) {
        return WaitStatus::Done;
    }
    const SampleArchive* bank = FESounds::GetBank();
    return bank == nullptr || bank->GetState() == SoundArchive::STATE_FAILED ? WaitStatus::Failed : WaitStatus::Busy;
}

void ReleaseIfHeld(Archive** archive) {
    if (*archive) {
        ReleaseArchive(archive);
    }
}
} // namespace

// Records the failure but does not leave the load step, so the caller must still return -1 itself.
// From then on m_LoadFailed makes Load return -1 without running another step.
void GSTopState::FailRequired(const char* name) {
    DebugPrint("ERROR: GSTopState: the required file %s is missing or damaged; the game ends\n", name);
    SetFatalMessage(FATAL_GAME_FILE, name);
    g_QuitFlag = 1;
    m_LoadFailed = true;
}

int32_t GSTopState::Load() {
    if (m_LoadFailed) {
        return -1; // the program is ending
    }
    const int32_t result = LoadStep();
    // The pictures are updated only while loading goes on: not on the final call that returns 0,
    // nor once a required file has failed.
    if (result == -1 && !m_LoadFailed) {
        m_PictureShow.Update();
    }
    return result;
}

// Runs one step per call. A break moves on to the next step, while returning -1 directly repeats
// the same step on the next call.
int32_t GSTopState::LoadStep() {
    switch (m_LoadStep) {
    case 0:
        // The banks come first because the lines below and the later streaming steps use them.
        if (!CreateMemoryBanks()) {
            DebugPrint("ERROR: GSTopState: the memory banks could not all be made\n");
        }
        fontmgr::SetArchiveBank(g_StaticGraphicsBank);
        MusicTheme::Current().Reset();
        MusicTheme::Current().Apply();
        m_PictureShow.Start(g_GraphicsBank, g_FrontEndPictures, false, 5.0f, 1.0f);
        break;
    case 1:
        // Only Busy holds the step, so a failed picture moves on just as a loaded one does.
        if (m_Wait.Poll("the first loading picture",
                        m_PictureShow.HasFailed() ? WaitStatus::Failed : WaitStatusOf(m_PictureShow.IsFirstLoaded())) ==
            WaitStatus::Busy) {
            return -1;
        }
        break;
    // Streaming only starts here; step 7 waits for it, so the steps between can load alongside.
    // The sounds do the same between steps 3 and 9.
    case 2: g_AutoSaveArchive = StreamInto(g_StaticGraphicsBank, kAutoSaveName); break;
    case 3: FESounds::StreamBank(-1); break;
    case 4: m_ParticleArchive = StreamInto(g_DataBank, kParticleName); break;
    case 5: {
        // A true result from Init means only that it has finished, so HasFailed is asked before
        // the step counts as done.
        const WaitStatus status = m_Wait.Poll(
            kMenuAssetsName, GSMenuGraphics::Init()
                                 ? (GSMenuGraphics::HasFailed() ? WaitStatus::Failed : WaitStatus::Done)
                                 : WaitStatus::Busy);
        if (status == WaitStatus::Busy) {
            return -1;
        }
        if (status == WaitStatus::Failed) {
            FailRequired(kMenuAssetsName);
            return -1;
        }
        break;
    }
    // Starts the icons without looking at the result; step 8 makes the same call again as its
    // poll.
    case 6: ResourceIcons::Load(true); break;
    case 7:
        if (g_AutoSaveArchive) {
            // A failed archive is released at once, and loading goes on to the next step.
            const WaitStatus status = m_Wait.Poll(kAutoSaveName, ArchiveWaitStatus(g_AutoSaveArchive));
            if (status == WaitStatus::Busy) {
                return -1;
            }
            if (status == WaitStatus::Failed) {
                ReleaseArchive(&g_AutoSaveArchive);
            }
        }
        break;
    case 8:
        if (m_Wait.Poll("the resource icons", WaitStatusOf(ResourceIcons::Load(true))) == WaitStatus::Busy) {
            return -1;
        }
        break;
    case 9:
        if (m_Wait.Poll(FESounds::BankName(-1), FrontEndSoundsStatus()) == WaitStatus::Busy) {
            return -1;
        }
        break;
    case 10:
        m_LoadStep = 11;
        return -1; // one idle poll
    case 11:
        if (g_PlayerProfile == nullptr && PlayerProfile::Create() == nullptr) {
            DebugPrint("ERROR: GSTopState: the player profile could not be made\n");
        }
        // Cleanup relies on this step's number: it releases the world itself when m_LoadStep is
        // above 11 and m_UnloadStep is at most 2. Change that test if steps are added or moved.
        SetupGameWorld();
        m_ButtonStack.Init();
        break;
    case 12: m_LoadScreen.Open(); break;
    case 13: {
        // Section 0, then section 5, each polled once per step.
        const int32_t section = text::IsSectionLoaded(0) ? 5 : 0;
        char name[32];
        snprintf(name, sizeof(name), "text section %d", section);
        const WaitStatus status = m_Wait.Poll(name, TextSectionWaitStatus(section));
        if (status == WaitStatus::Failed) {
            FailRequired(name);
        }
        // Section 0 never advances the step. Once it is loaded, the next call picks section 5, and
        // only that one being done leads to step 14. A failure also returns here, after
        // FailRequired.
        if (status != WaitStatus::Done || section == 0) {
            return -1;
        }
        break;
    }
    default:
        if (m_Wait.Poll("the loading pictures", WaitStatusOf(m_PictureShow.IsFinished())) == WaitStatus::Busy) {
            return -1;
        }
        // The boot states: the logos, the trading world, then the title screen.
        SpawnSubState(0, new GSInitState, false, false);
        // Set by hand because returning 0 skips the increment below; 0 tells the caller that
        // loading is complete.
        m_LoadStep = LAST_LOAD_STEP + 1;
        return 0;
    }
    ++m_LoadStep;
    return -1;
}

int32_t GSTopState::Unload() { return UnloadStep(); }

// Works like LoadStep, with its own counter: -1 means call again, 0 means everything has been let
// go.
int32_t GSTopState::UnloadStep() {
    // A wait that fails or runs out goes on to the next step: leaving never hangs.
    auto waiting = [this](const char* name, bool done) {
        return m_Wait.Poll(name, WaitStatusOf(done)) == WaitStatus::Busy;
    };
    switch (m_UnloadStep) {
    case 0: break;
    case 1:
        PlayerProfile::Destroy();
        FESounds::Release();
        break;
    // Leaving this step makes m_UnloadStep 3, which stops Cleanup from releasing the world a
    // second time.
    case 2: ReleaseGameWorld(); break;
    case 3:
        if (waiting(kMenuAssetsName, GSMenuGraphics::Release())) {
            return -1;
        }
        break;
    case 4:
        if (waiting("the load screen's archives", m_LoadScreen.ReleaseArchives())) {
            return -1;
        }
        if (m_LoadScreen.GetLoadArchive() || m_LoadScreen.GetPictureArchive()) {
            m_LoadScreen.ReleaseAll(); // the wait ran out: let go of them as they are
        }
        break;
    case 5:
        ReleaseIfHeld(&g_AutoSaveArchive);
        text::UnloadAll();
        // The font manager was given the static graphics bank in load step 0, so it is reset
        // before step 8 releases the banks.
        fontmgr::Reset();
        ReleaseIfHeld(&m_ParticleArchive);
        break;
    case 6:
        if (waiting("the resource icons", ResourceIcons::Unload())) {
            return -1;
        }
        break;
    case 7: {
        // Release is called on its own line so that it runs on every poll. Placed after the && it
        // would be skipped until ReleaseBank returned true.
        const bool show = m_PictureShow.Release();
        if (waiting("the \"Loading\" bank", m_LoadScreen.ReleaseBank() && show)) {
            return -1;
        }
        break;
    }
    case 8:
        // The banks go last, since the archives released in the steps above were streamed into
        // them.
        if (waiting("the memory banks", ReleaseMemoryBanks())) {
            return -1;
        }
        break;
    default:
        // A normal exit raises the same quit flag as a failed required file, but sets no fatal
        // message.
        g_QuitFlag = 1;
        return 0;
    }
    ++m_UnloadStep;
    return -1;
}
