// The mission intro page and the launch of a mission-mode game.
#include "frontend/GSMissionIntroState.h"

#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MenuText.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "input/Controllers.h"
#include "shell/GameClock.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "states/gui/MenuInput.h"

#include <cstdio>

namespace {
// Fades in a mission's pictures and description and, on select, hands a launch block to a new game
// state under the top state. Setup takes the holds on the clock, force feedback, pause and HUD
// that Cleanup gives back, so the two must run as a pair. Load fetches the pictures after the base
// load, Update reads input and fixes the text position that Draw waits for, and Launch raises the
// flag that stops further input being read.
constexpr int32_t kIntroModeMissions = 2;

// Gives null while the archive is missing or not loaded; Draw then leaves that picture out. The
// cast relies on the archive being an ArchivePC.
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
    // The zeros are part of the format, so 7 gives "SPECIALMISSION007" and 12 gives
    // "SPECIALMISSION012". Three digits hold up to 99; 100 would come out as "0100".
    std::snprintf(out, static_cast<size_t>(capacity), number < 10 ? "SPECIALMISSION00%d" : "SPECIALMISSION0%d",
                  static_cast<int>(number));
}

void GSMissionIntroState::BuildLaunch(int32_t number, GameLaunchInfo* launch) {
    launch->Reset();
    // The profile is marked changed only when the mode really differs, so launching again in
    // mission mode does not touch it. Without a profile the block is still built.
    if (PlayerProfile* profile = g_PlayerProfile; profile != nullptr && profile->m_GameMode != kIntroModeMissions) {
        profile->m_GameMode = kIntroModeMissions;
        profile->SetChanged();
    }
    GameLaunchInfo::SetupMission(launch, true, number, -1, false, -1, -1);
}

void GSMissionIntroState::Setup() {
    shown = 0;
    // Saved before it is zeroed, because Cleanup puts this value back rather than assuming the HUD
    // was visible.
    savedHud = g_HudVisible;
    g_HudVisible = 0;
    HoldGame();
    RaiseBlock(g_BlockPause);
    HoldGame();
    // The archive name comes from the mission number, so SetMissionNumber has to be called before
    // Setup.
    BuildLogoName(missionNumber, logoName, kNameLength);
    SetLogoName(logoName);
    if (GSTopState* top = GSTopState::Instance()) {
        top->EnableButtonPrompts();
        promptsEnabled = true;
    }
    // A missing record is tolerated: Draw leaves the description out, and a launch needs only the
    // number.
    record = g_GameWorld != nullptr ? g_GameWorld->FindMission(missionNumber) : nullptr;
    if (record == nullptr) DebugPrint("WARNING: GSMissionIntroState: no record for mission %d\n", missionNumber);
    GSMenuState::Setup();
    GetLogo().SetPosition(467, 400, true);
    backdrop.Show();
    alpha = 0.0f;
}

int32_t GSMissionIntroState::Load() {
    if (GSMenuState::Load() == -1) return -1;
    // The pictures are asked for once, and a null result stays null for the life of the page.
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
    // Each call closes a fifth of the remaining gap: 0, 0.2, 0.36, 0.488 and so on. The pace
    // follows the number of updates, not elapsed time.
    alpha += (1.0f - alpha) * 0.2f;
    backdrop.Update();
    if (GSTopState* top = GSTopState::Instance()) top->AddButtonPrompt(MenuInput::BUTTON_SELECT, kStartText);
    // Once the game is spawned the page stays but reads no more input, so a second select cannot
    // start another game.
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
        // Centres the picture on y 287: a height of 160 gives a top of 207. Setting shown keeps
        // this from being worked out again.
        textY = 287 - h / 2;
        shown = 1;
    } else if (textImage == nullptr && imagesTaken) {
        // Without the page's pictures the description stands alone.
        textX = 55;
        textY = 200;
        shown = 1;
    }
    GSMenuState::Update();
    return -1;
}

void GSMissionIntroState::Draw() {
    // The fade goes into the top byte over white: an alpha of 0.5 gives 127, so 0x7FFFFFFF.
    const uint32_t colour = (static_cast<uint32_t>(alpha * 255.0f) << 24) | 0xFFFFFFu;
    backdrop.DrawAll();
    GSMenuState::Draw();
    if (!shown) return;
    int32_t w = 0, h = 0;
    if (splashImage != nullptr) {
        splashImage->GetSize(&w, &h);
        splashImage->DrawSized(585 - w, 45, 0xFF4E, w, h, colour);
    }
    int32_t textW = 400, textH = 160;
    if (textImage != nullptr) {
        textImage->GetSize(&textW, &textH);
        textImage->DrawSized(textX, textY, 0xFF58, textW, textH, colour);
    }
    if (titleImage != nullptr) {
        titleImage->GetSize(&w, &h);
        titleImage->DrawSized(55, textY - h - 10, 0xFF67, w, h, colour);
    }
    if (record != nullptr) {
        const Rect box{textX + 40, textY + 15, textW - 80, textH - 30};
        // The description colour's own top byte is masked off and replaced by the fade, so the
        // text appears together with the pictures.
        const uint32_t textColour = (static_cast<uint32_t>(alpha * 255.0f) << 24) | (kDescriptionColour & 0xFFFFFFu);
        DrawMenuText(GSMenuGraphics::DefaultMenuFont,
                     StyleWith(GSMenuGraphics::SmallTextStyle, 0, textColour, 1.0f),
                     record->GetDescText(), box, 0xFF5A);
    }
}

void GSMissionIntroState::Cleanup() {
    GSMenuState::Cleanup();
    if (promptsEnabled) {
        if (GSTopState* top = GSTopState::Instance()) top->DisableButtonPrompts();
        promptsEnabled = false;
    }
    // Two rounds match Setup's two HoldGame calls. If one count changes the other must too, or the
    // clock and force feedback stay held.
    for (int i = 0; i < 2; ++i) {
        LowerBlock(g_BlockForceFeedback);
        GameClock::Resume();
    }
    g_HudVisible = savedHud;
    LowerBlock(g_BlockPause);
}
