#include "frontend/GlobalTopState.h"

#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/MemoryBanks.h"
#include "platform/win32/Time.h"
#include "shell/SafeAreaGuides.h"
#include "states/StateHooks.h"
#include "states/flash/GameplayServices.h"
#include "states/gui/MenuInput.h"
#include "states/menu/FESounds.h"
#include "states/menu/FontManager.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"
#include "states/menu/ResourceIcons.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

GSTopState* GSTopState::s_Instance = nullptr;

GlobalTopState::GlobalTopState() {
    SetName("GlobalTopState");
    SetControlInhibitor(false);
    SetRootState(this); // code outside the states posts by name through the root
}

GlobalTopState::~GlobalTopState() {
    if (GetRootState() == this) {
        SetRootState(nullptr);
    }
}

bool GlobalTopState::s_SafeAreaGuides = false;

void GlobalTopState::SetSafeAreaGuides(bool on) { s_SafeAreaGuides = on; }

bool GlobalTopState::SafeAreaGuides() { return s_SafeAreaGuides; }

void GlobalTopState::Draw() {
    if (s_SafeAreaGuides) {
        DrawSafeAreaGuides();
    }
}

namespace {
GlobalTopState* s_Root = nullptr;
} // namespace

GlobalTopState& GetGlobalTopState() {
    if (s_Root == nullptr) {
        s_Root = new GlobalTopState;
    }
    return *s_Root;
}

void DestroyGlobalTopState() {
    if (s_Root == nullptr) {
        return;
    }
    s_Root->Shutdown();
    delete s_Root;
    s_Root = nullptr;
}

GSTopState::GSTopState() { SetName("GSTopState"); }

GSTopState::~GSTopState() {
    if (s_Instance == this) {
        s_Instance = nullptr;
    }
}

GSTopState* GSTopState::Instance() { return s_Instance; }

void GSTopState::Setup() {
    s_Instance = this;
    m_FocusNavigation = true;
    drawAfterChild = true;
    m_PromptEnableCount = 0;
    if (!CreateMemoryBanks()) {
        DebugPrint("ERROR: GSTopState: the memory banks could not be made\n");
    }
    fontmgr::Init();
}

int32_t GSTopState::Load() {
    if (m_LoadStep == 0 && g_PlayerProfile == nullptr) {
        // The profile comes before the world: reading the world rates the traders'
        // stock against the career's trailer hold.
        if (PlayerProfile::Create() == nullptr) {
            DebugPrint("ERROR: GSTopState: the player profile could not be made\n");
        }
    }
    if (m_LoadStep == 0) {
        // Section 0 is polled one step at a time; a failed table ends its wait too.
        if (text::LoadSection(0) == text::LOAD_BUSY) {
            return -1;
        }
        // Section 5 (the key names) is waited for here.
        while (text::LoadSection(5) == text::LOAD_BUSY) {
            Sleep(0); // the streaming worker reads it
        }
        m_LoadStep = 1;
    }
    if (m_LoadStep == 1) {
        if (!GSMenuGraphics::Init()) {
            return -1;
        }
        // The prompt bar takes its frame's materials from the shared menu archive.
        m_ButtonStack.Init();
        // The front end's sounds (no character chosen yet) stream while the icons load.
        FESounds::StreamBank(-1);
        fontmgr::SetArchiveBank(g_StaticGraphicsBank);
        m_LoadStep = 2;
    }
    if (m_LoadStep == 2) {
        if (!ResourceIcons::Load(true)) {
            return -1;
        }
        m_LoadStep = 3;
    }
    return 0;
}

int32_t GSTopState::Reload() { return ResourceIcons::Update(); }

void GSTopState::Cleanup() {
    // The archive upkeep no longer runs: what the menus hold is released at once and
    // the archives and banks go with the program's own clean-up.
    fontmgr::Reset();
    FESounds::Reset();
    ResourceIcons::ReleaseAll();
    m_Transition.Stop();
    GSMenuGraphics::ReleaseAtExit();
    PlayerProfile::Destroy();
    if (s_Instance == this) {
        s_Instance = nullptr;
    }
}

void GSTopState::LoadWorld() {
    if (m_WorldLoaded || !g_GameWorld->Load(false)) {
        return;
    }
    m_WorldLoaded = true;
    if (g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED) {
        DebugPrint("GSTopState: trading world read from %s with %d report(s)\n", GameWorld::FILE_NAME,
                   g_GameWorld->GetLoadReportCount());
    } else {
        DebugPrint("ERROR: GSTopState: the trading world was not read; it keeps its defaults\n");
    }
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
    LoadWorld();
    m_Transition.Update();
    CallFrontEndHook();
    if (ButtonPromptsOn() && !HasActiveChild()) {
        if (m_ButtonStack.EndFrame() > 0 && MenuInput::ButtonPressed(GSButtonStack::ShowButtonId(), false)) {
            m_ButtonStack.Layout(this);
        }
    }
    FESounds::TickTimers();
    return -1; // runs until the program ends
}

void GSTopState::AddButtonPrompt(int32_t button, uint32_t textId) {
    if (!ButtonPromptsOn()) {
        return;
    }
    m_ButtonStack.AddToStack(button, textId);
}

void GSTopState::Draw() {
    GSHud::DrawHudDialogs();
    if (ButtonPromptsOn()) {
        m_ButtonStack.Draw();
    }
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
