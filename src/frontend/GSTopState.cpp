// The front end's top state while it runs: set-up, the per-step work, drawing, the
// fade, load-screen and prompt requests, and the clean-up at exit.
#include "frontend/GlobalTopState.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "frontend/GSPressStartState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "states/StateHooks.h"
#include "states/gui/MenuInput.h"
#include "states/menu/FESounds.h"
#include "states/menu/FontManager.h"
#include "states/menu/MenuButtons.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/ResourceIcons.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "trading/world/PlayerProfile.h"

GSTopState* GSTopState::s_Instance = nullptr;
Archive* g_AutoSaveArchive = nullptr;
const char* const g_FrontEndPictures[] = {nullptr};

GSTopState::GSTopState() { SetName("GSTopState"); }

GSTopState::~GSTopState() {
    if (s_Instance == this) {
        s_Instance = nullptr;
    }
}

GSTopState* GSTopState::Instance() { return s_Instance; }

void GSTopState::Setup() {
    m_LoadStep = 0;
    m_UnloadStep = 0;
    m_LoadFailed = false;
    fontmgr::Init();
    s_Instance = this;
    drawAfterChild = true;
    m_FocusNavigation = true;
    m_PictureClose = true;
    m_LoadScreenRequests = 0;
    m_FadeRequests = 0;
    m_PromptEnableCount = 0;
    m_FadeInstant = false;
    m_ParticleArchive = nullptr;
    m_Wait.Reset();
    GSButtonStack::ClearCachedCodes();
}

void GSTopState::Control() {
    // The prompts are collected while no child runs over the screens (the prompt panel
    // itself is a child: it keeps showing the prompts of the frame it was opened in).
    if (ButtonPromptsOn() && GetPhase() == PhaseRunning && !HasActiveChild()) {
        m_ButtonStack.StartFrame();
    }
    if (m_FocusNavigation) {
        MenuInput::NavigateFocus(true, nullptr);
    }
}

int32_t GSTopState::Update() {
    m_Transition.Update();
    m_LoadScreen.Update(m_LoadScreenRequests, m_PictureClose);
    ApplyFade();
    CallFrontEndHook();
    m_PictureShow.Release();
    if (ButtonPromptsOn() && !HasActiveChild()) {
        if (m_ButtonStack.EndFrame() > 0 && MenuInput::ButtonPressed(GSButtonStack::ShowButtonId(), false)) {
            m_ButtonStack.Layout(this);
        }
    }
    FESounds::TickTimers();
    return -1; // runs until the program ends
}

void GSTopState::SpawnPressStart() {
    DebugPrint("  Spawn PressStart\n");
    SpawnSubState(0, new GSPressStartState, false, false);
}

void GSTopState::Draw() {
    if (m_LoadScreenRequests > 0) {
        m_LoadScreen.Draw();
    }
    if (ButtonPromptsOn()) {
        m_ButtonStack.Draw();
    }
}

void GSTopState::DrawLoad() {
    if (Sprite2D* image = m_PictureShow.GetCurrentImage()) {
        const uint32_t alpha = static_cast<uint32_t>(m_PictureShow.GetAlpha() * 255.0f);
        image->DrawSized(0, 0, BACKDROP_DEPTH, 640, 480, (alpha << 24) | 0x00FFFFFFu);
    }
}

int32_t GSTopState::Reload() {
    const int32_t icons = ResourceIcons::Update();
    const int32_t screen = m_LoadScreen.Reload();
    return icons == -1 || screen == -1 ? -1 : 0;
}

void GSTopState::Cleanup() {
    // At exit the archive upkeep no longer runs: what the front end holds is let go at
    // once, and the archives and banks go with the program's own clean-up. After the
    // unload steps there is nothing left to let go here.
    fontmgr::Reset();
    FESounds::Reset();
    ResourceIcons::ReleaseAll();
    m_Transition.Stop();
    GSMenuGraphics::ReleaseAtExit();
    m_LoadScreen.ReleaseAll();
    m_PictureShow.Release();
    if (m_ParticleArchive) {
        ReleaseArchive(&m_ParticleArchive);
    }
    if (g_AutoSaveArchive) {
        ReleaseArchive(&g_AutoSaveArchive);
    }
    if (m_LoadStep > 11 && m_UnloadStep <= 2) {
        ReleaseGameWorld();
    }
    PlayerProfile::Destroy();
    // Requests still standing when the program ends are dropped with the state.
    while (m_FadeRequests > 0) {
        --m_FadeRequests;
        LowerBlock(g_BlockPause);
    }
    if (s_Instance == this) {
        s_Instance = nullptr;
    }
}

void GSTopState::ApplyFade() {
    GlobalTopState& root = GetGlobalTopState();
    root.SetFade(m_FadeRequests > 0 ? 1.0f : 0.0f, m_FadeInstant, false, 0);
    m_FadeInstant = false;
}

bool GSTopState::IsFadeComplete() { return GetGlobalTopState().IsFadeDone(); }

void GSTopState::PushFade(bool instant, bool applyNow) {
    ++m_FadeRequests;
    RaiseBlock(g_BlockPause);
    m_FadeInstant = m_FadeInstant || instant;
    if (applyNow) {
        ApplyFade();
    }
}

void GSTopState::PopFade(bool instant, bool applyNow) {
    if (m_FadeRequests <= 0) {
        DebugPrint("WARNING: GSTopState::PopFade without a fade request\n");
        return;
    }
    --m_FadeRequests;
    LowerBlock(g_BlockPause);
    m_FadeInstant = m_FadeInstant || instant;
    if (applyNow) {
        ApplyFade();
    }
}

void GSTopState::PushLoadScreen(bool plain) {
    if (m_LoadScreenRequests == 0) {
        m_LoadScreen.SetPicturesFlag(!plain);
    }
    ++m_LoadScreenRequests;
}

void GSTopState::PopLoadScreen() {
    if (m_LoadScreenRequests <= 0) {
        DebugPrint("WARNING: GSTopState::PopLoadScreen without a load-screen request\n");
        return;
    }
    if (--m_LoadScreenRequests == 0) {
        m_LoadScreen.SetPicturesFlag(true);
    }
}

void GSTopState::DisableButtonPrompts() {
    if (m_PromptEnableCount <= 0) {
        DebugPrint("WARNING: GSTopState::DisableButtonPrompts while prompts are off\n");
        return;
    }
    --m_PromptEnableCount;
}

void GSTopState::AddButtonPrompt(int32_t button, uint32_t textId) {
    if (m_LoadScreenRequests > 0 || m_PromptEnableCount < 1) {
        return;
    }
    m_ButtonStack.AddToStack(button, textId);
}

void SpawnGSTopState(States::BaseState* root) {
    if (!root) {
        return;
    }
    GSTopState* top = new GSTopState;
    if (top) {
        root->SpawnState(top, false, false);
    }
}
