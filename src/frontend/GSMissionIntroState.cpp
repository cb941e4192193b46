// The mission intro page and the launch of a mission-mode game.
#include "frontend/GSMissionIntroState.h"

#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "input/Controllers.h"
#include "shell/GameClock.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"
#include "states/widgets/MenuValueButton.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "states/gui/MenuInput.h"

#include <cstdio>

namespace {
constexpr int32_t kIntroModeMissions = 2;
// The place of a text picture for a page without one.
constexpr int32_t kPlainTextWidth = 400;
constexpr int32_t kPlainTextHeight = 160;
constexpr int32_t kSelectButton = 28;
constexpr int32_t kBackButton = 29;

Sprite2D* LogoImage(Archive* archive, const char* name) {
    if (archive == nullptr || !archive->IsLoaded()) return nullptr;
    return static_cast<Sprite2D*>(static_cast<ArchivePC*>(archive)->GetImage(name, false));
}

// Holds the game clock and force feedback off (the page keeps two holds of each).
void HoldGame() {
    GameClock::Pause();
    RaiseBlock(g_BlockForceFeedback);
    g_ForceFeedbackDelay = 0;
    Controllers::StopEffects();
}
} // namespace

GSMissionIntroState::GSMissionIntroState() : backdrop(0xFF1A) { SetName(kStateName); }

void GSMissionIntroState::BuildLogoName(int32_t number, char* out, int32_t capacity) {
    std::snprintf(out, static_cast<size_t>(capacity), number < 10 ? "SPECIALMISSION00%d" : "SPECIALMISSION0%d",
                  static_cast<int>(number));
}

void GSMissionIntroState::BuildLaunch(int32_t number, GameLaunchInfo* launch) {
    launch->Reset();
    if (PlayerProfile* profile = g_PlayerProfile; profile != nullptr && profile->m_GameMode != kIntroModeMissions) {
        profile->m_GameMode = kIntroModeMissions;
        profile->SetChanged();
    }
    GameLaunchInfo::SetupMission(launch, true, number, -1, false, -1, -1);
}

void GSMissionIntroState::Setup() {
    shown = 0;
    savedHud = g_HudVisible;
    g_HudVisible = 0;
    HoldGame();
    RaiseBlock(g_BlockPause);
    HoldGame();
    BuildLogoName(missionNumber, logoName, kNameLength);
    SetLogoName(logoName);
    if (GSTopState* top = GSTopState::Instance()) {
        top->EnableButtonPrompts();
        promptsEnabled = true;
    }
    record = g_GameWorld != nullptr ? g_GameWorld->FindMission(missionNumber) : nullptr;
    if (record == nullptr) DebugPrint("WARNING: GSMissionIntroState: no record for mission %d\n", missionNumber);
    // The briefing: the description in a box of five lines in the briefing's yellow,
    // without a button's background; the page's text picture is its frame.
    briefingText[0] = u'\0';
    if (record != nullptr) record->GetDescText().ToWide(briefingText, kBriefingLength);
    panel.GetItemList().Resize(1);
    panel.SetFrameStyle(MenuPanel::FRAME_NONE);
    panel.SetAlignment(0, 0);
    briefing = new MenuArrowValueButton(briefingText, kBriefingLines);
    briefing->SetMaterials(nullptr, nullptr);
    briefing->textColour = kDescriptionColour;
    // Unseen until the page is laid out; then it fades in with the pictures.
    briefing->SetOpacity(0.0f, true);
    panel.GetItemList().AddItem(briefing, false);
    GSMenuState::Setup();
    AttachDialog(&panel, 0);
    GetLogo().SetPosition(467, 400, true);
    backdrop.Show();
    alpha = 0.0f;
}

int32_t GSMissionIntroState::Load() {
    if (GSMenuState::Load() == -1) return -1;
    if (!imagesTaken) {
        imagesTaken = true;
        Archive* archive = GetLogoArchive();
        textImage = LogoImage(archive, "text");
        splashImage = LogoImage(archive, "splash");
        titleImage = LogoImage(archive, "title");
    }
    return 0;
}

void GSMissionIntroState::Launch() {
    GSTopState* top = GSTopState::Instance();
    if (top == nullptr) {
        DebugPrint("GSMissionIntroState: there is no top state to start the mission under\n");
        return;
    }
    GameLaunchInfo launch;
    BuildLaunch(missionNumber, &launch);
    top->SpawnSubState(0, new GSGameState(launch), true, false);
    launched = true;
}

int32_t GSMissionIntroState::Update() {
    alpha += (1.0f - alpha) * 0.2f;
    backdrop.Update();
    if (GSTopState* top = GSTopState::Instance()) top->AddButtonPrompt(MenuInput::BUTTON_SELECT, kStartText);
    if (launched) return -1;
    if (MenuInput::ButtonPressed(MenuInput::BUTTON_SELECT, false)) {
        Launch();
        return 0;
    }
    if (MenuInput::ButtonPressed(MenuInput::BUTTON_BACK, false)) return 0;
    if (textImage != nullptr && !shown) {
        int32_t w = 0, h = 0;
        textImage->GetSize(&w, &h);
        textX = 55;
        textY = 287 - h / 2;
        LayOut(w, h);
    } else if (textImage == nullptr && imagesTaken && !shown) {
        // Without the page's pictures the briefing stands alone, where a text picture
        // of 400 x 160 would be.
        textX = 55;
        textY = 200;
        LayOut(kPlainTextWidth, kPlainTextHeight);
    }
    if (shown && briefing != nullptr) briefing->SetOpacity(alpha, true);
    GSMenuState::Update();
    return -1;
}

void GSMissionIntroState::LayOut(int32_t textWidth, int32_t textHeight) {
    panel.SetRect(textX, textY - 15, kPanelDepth, textWidth, textHeight, true);
    if (briefing != nullptr) briefing->fixedWidth = textWidth - 80;
    panel.FitToItems(true);
    shown = 1;
}

void GSMissionIntroState::Draw() {
    const uint32_t colour = (static_cast<uint32_t>(alpha * 255.0f) << 24) | 0xFFFFFFu;
    backdrop.DrawAll();
    GSMenuState::Draw();
    if (!shown) return;
    int32_t w = 0, h = 0;
    if (splashImage != nullptr) {
        splashImage->GetSize(&w, &h);
        splashImage->DrawSized(585 - w, 45, 0xFF4E, w, h, colour);
    }
    if (textImage != nullptr) {
        textImage->GetSize(&w, &h);
        textImage->DrawSized(textX, textY, 0xFF58, w, h, colour);
    }
    if (titleImage != nullptr) {
        titleImage->GetSize(&w, &h);
        titleImage->DrawSized(55, textY - h - 10, 0xFF67, w, h, colour);
    }
}

void GSMissionIntroState::Cleanup() {
    GSMenuState::Cleanup();
    panel.DeactivateFocusGroup();
    DetachDialog();
    panel.GetItemList().Clear(true);
    briefing = nullptr;
    if (promptsEnabled) {
        if (GSTopState* top = GSTopState::Instance()) top->DisableButtonPrompts();
        promptsEnabled = false;
    }
    for (int i = 0; i < 2; ++i) {
        LowerBlock(g_BlockForceFeedback);
        GameClock::Resume();
    }
    g_HudVisible = savedHud;
    LowerBlock(g_BlockPause);
}
