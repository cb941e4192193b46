// The main menu: its strip of six buttons, the tick of a finished career, the return
// into the mission menu after a mission game, the questions it asks and the quit to the
// title screen.
#include "frontend/GSMainMenuState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GSCharacterSelectState.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSEnterCheatState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GSGallery.h"
#include "frontend/GSMissionMenuState.h"
#include "frontend/GSOptionsState.h"
#include "frontend/GSPCQuitConfirm.h"
#include "frontend/GlobalTopState.h"
#include "input/Controller.h"
#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButton.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "states/gui/MenuInput.h"

#include <cstring>

// The position in this table is the button's meaning: OnChoice compares the pressed id with
// m_ItemIds at the same index, so a change of order here needs the same change there.
const uint32_t GSMainMenuState::kButtonTextIds[BUTTON_COUNT] = {176, 177, 4, 468, 318, 0x05000052};

namespace {
constexpr int32_t kCheatButton = 30;
constexpr uint32_t kTickColour = 0xFFFFFFFFu;
} // namespace

GSMainMenuState::GSMainMenuState(bool reloadWorld) : m_ReloadWorld(reloadWorld ? 1 : 0) {
    SetName("GSMainMenuState");
}

// Covers a menu destroyed without its Unload; otherwise the archive has already been released.
GSMainMenuState::~GSMainMenuState() {
    if (m_Graphics) ReleaseArchive(&m_Graphics);
}

uint32_t GSMainMenuState::GetItemId(int32_t index) const {
    return index >= 0 && index < BUTTON_COUNT ? m_ItemIds[index] : 0;
}

MenuButton* GSMainMenuState::GetButton(int32_t index) const {
    return index >= 0 && index < BUTTON_COUNT ? m_Buttons[index] : nullptr;
}

void GSMainMenuState::Absent(const char* stateName) {
    DebugPrint("GSMainMenuState: %s is not built yet; the main menu stays\n", stateName);
}

// Only starts the stream; Load waits for it. With no bank or a refused stream m_Graphics stays
// null, and the menu works without its tick.
void GSMainMenuState::StreamGraphics() {
    // Into the front end's own bank; outside a front end (a screen run on its own) the
    // menu screens' bank takes it.
    T_ARCBANK* bank = GSFrontEndState::s_Active ? GSFrontEndState::s_Active->GetBank() : nullptr;
    if (bank == nullptr) bank = g_GraphicsBank;
    m_Graphics = bank ? bank->StreamArchive(kGraphicsName, T_ARCBANK::SlotsForArchive(kGraphicsName, bank, false),
                                            -1, 0)
                      : nullptr;
    if (m_Graphics == nullptr) DebugPrint("ERROR: GSMainMenuState: %s could not be streamed\n", kGraphicsName);
}

void GSMainMenuState::Setup() {
    SetLogoName("MAINLOGO");
    GSMenuState::Setup();
    m_Strip.GetItemList().Resize(BUTTON_COUNT);
    AttachDialog(&m_Strip, 0);
    m_Strip.SetAlignment(1, 1);
    m_Strip.SetPosition(STRIP_X, STRIP_Y, true);
    m_Strip.SetDepth(STRIP_DEPTH);
    GetLogo().SetPosition(LOGO_X, int32_t(GetLogo().GetTargetY()), true);

    bool first = true;
    for (int32_t i = 0; i < BUTTON_COUNT; ++i) {
        m_ItemIds[i] = 0;
        m_Buttons[i] = nullptr;
        // The id is tested as a signed number, so 0 and values with the top bit set get no button.
        // 0x05000052 is 83886162, still positive, and gets one.
        if (int32_t(kButtonTextIds[i]) <= 0) continue;
        text::Get(kButtonTextIds[i]).ToWide(m_Labels[i], LABEL_CAPACITY);
        auto* button = new MenuButton(m_Labels[i], true);
        m_ItemIds[i] = m_Strip.GetItemList().AddItem(button, false);
        // A refused button leaves its id at 0, which OnChoice turns away before comparing, so the
        // missing entry can never be chosen.
        if (m_ItemIds[i] == 0) {
            delete button;
            continue;
        }
        m_Buttons[i] = button;
        // This is the first button the list accepted, which need not be index 0.
        if (first) {
            // The first button starts with the focus.
            m_Strip.GetFocusGroup().Add(&button->GetControl(), true);
            first = false;
        }
    }

    m_Strip.ActivateFocusGroup();
    m_Strip.SetOption(0, 1);
    m_Strip.SetOption(1, 0);
    m_Strip.Show();
    StreamGraphics();
    // The tween scales the tick in Draw, from nothing at 0 to the material's full size at 1.
    m_TickTween.value = 0.0f;
    m_TickTween.target = 1.0f;
    m_TickTween.rate = 3.0f;
}

// Called again while it answers -1; m_GraphicsWaited and m_WorldLoaded keep finished stages from
// running twice. A failed graphics archive is dropped and does not stop the menu, and the world is
// read again only when the constructor asked for it.
int32_t GSMainMenuState::Load() {
    if (GSMenuState::Load() == -1) return -1;
    if (!m_GraphicsWaited) {
        const WaitStatus status = m_Wait.Poll(kGraphicsName, ArchiveWaitStatus(m_Graphics));
        if (status == WaitStatus::Busy) return -1;
        if (status == WaitStatus::Failed && m_Graphics) ReleaseArchive(&m_Graphics);
        m_GraphicsWaited = true;
    }
    if (m_ReloadWorld && !m_WorldLoaded && g_GameWorld) {
        if (!g_GameWorld->Load(true)) return -1;
        m_WorldLoaded = true;
    }
    return 0;
}

void GSMainMenuState::Start() {
    GSMenuState::Start();
    if (m_Graphics) {
        // The material belongs to the archive, so m_Tick has to be cleared whenever the archive is
        // released.
        m_Tick = static_cast<PCMaterial*>(static_cast<ArchivePC*>(m_Graphics)->GetMaterial(kTickName));
        if (m_Tick == nullptr) DebugPrint("WARNING: GSMainMenuState: %s holds no %s\n", kGraphicsName, kTickName);
    }
    PlayerProfile* profile = g_PlayerProfile;
    if (profile == nullptr) return;
    const int32_t mission = profile->m_MissionMenuReturn;
    if (mission >= 1 && mission <= 10) {
        // Back from a mission game: straight into the mission menu, without the opening.
        GSMenuState::ShowInstantly();
        m_Strip.ShowInstantly();
        SpawnState(new GSMissionMenuState, false, false);
    }
    // Any value but -1 is used up here, so the return happens once: 4 opens the mission menu now
    // and not on the next start, while 11 opens nothing but is still reset.
    if (mission != -1) {
        profile->m_MissionMenuReturn = -1;
        profile->SetChanged();
    }
}

// True in the strip's open and closed steps. The tick grows and is drawn only then, as it is
// placed from the first button's rectangle.
bool GSMainMenuState::StripResting() const {
    const int32_t step = m_Strip.GetStep();
    return step == MenuStrip::STEP_OPEN || step == MenuStrip::STEP_CLOSED_AT_START ||
           step == MenuStrip::STEP_CLOSED;
}

int32_t GSMainMenuState::Update() {
    const int32_t result = GSMenuState::Update();
    if (StripResting()) m_TickTween.UpdateFrame();
    // Tested before the child check, so the quit goes on even while the dialog that asked for it
    // is still a child.
    if (m_QuitToTitle) {
        UpdateQuitToTitle();
        return result;
    }
    Controller* pad = GetController();
    if (HasActiveChild()) return result;
    if (pad && pad->IsPressed(kCheatButton)) {
        SpawnState(new GSEnterCheatState, false, false);
        return result;
    }
    if (pad && pad->IsPressed(MenuInput::BUTTON_BACK)) {
        // Clears the press before the question opens, so that the same press of back is not there
        // for the dialog to read.
        pad->ClearInput();
        AskQuit();
    }
    return result;
}

// m_Leaving blocks a later restart answer and m_QuitToTitle blocks further button presses. The
// wait is shared with Load and Unload, so it is reset before it times the sound bank. The load
// screen pushed here is popped in UpdateQuitToTitle.
void GSMainMenuState::BeginQuitToTitle() {
    m_Leaving = 1;
    m_QuitToTitle = true;
    m_Wait.Reset();
    if (GSTopState* top = GSTopState::Instance()) {
        top->PushLoadScreen(true);
        top->DisableButtonPrompts();
        m_PromptsDisabled = true;
    }
    FESounds::LoadForCharacter(-1);
}

// Runs each frame of the quit and asks for the same sound bank until the wait is no longer busy. A
// failure or a timeout goes on to the title screen as well.
void GSMainMenuState::UpdateQuitToTitle() {
    if (m_TitleSpawned) return;
    // The switch ends by itself on a bank that fails; the wait bounds one that hangs.
    if (m_Wait.Poll(FESounds::BankName(-1), WaitStatusOf(FESounds::LoadForCharacter(-1))) == WaitStatus::Busy) {
        return;
    }
    m_TitleSpawned = true;
    GSTopState* top = GSTopState::Instance();
    if (top == nullptr) return;
    top->PopLoadScreen();
    if (m_PromptsDisabled) top->EnableButtonPrompts();
    // Dropped after the prompts are back on, so that Cleanup does not enable them a second time.
    m_PromptsDisabled = false;
    top->SpawnPressStart();
}

int32_t GSMainMenuState::Reload() {
    if (GSMenuState::Reload() == -1) return -1;
    for (int32_t i = 0; i < BUTTON_COUNT; ++i) {
        if (m_Buttons[i] == nullptr) continue;
        // The text is written into the same label buffer, and the item ids stay as they are, so
        // OnChoice still matches after a language change.
        text::Get(kButtonTextIds[i]).ToWide(m_Labels[i], LABEL_CAPACITY);
        m_Buttons[i]->SetLabel(m_Labels[i]);
    }
    return 0;
}

int32_t GSMainMenuState::Unload() {
    if (m_Graphics) {
        // The count has to be read before the release, as the archive may be gone afterwards. If
        // this was the last reference, the call ends with -1 and the next one goes on to the check
        // below.
        const bool shared = m_Graphics->GetRefCount() > 1;
        ReleaseArchive(&m_Graphics);
        m_Tick = nullptr;
        if (!shared) return -1;
    }
    // Wait for the release to go through, unless the wait runs out.
    if (IsArchiveListed(kGraphicsName) &&
        m_Wait.Poll(kGraphicsName, WaitStatus::Busy) == WaitStatus::Busy) {
        return -1;
    }
    return GSMenuState::Unload();
}

void GSMainMenuState::Cleanup() {
    GSMenuState::Cleanup();
    // The focus group refers to controls inside the buttons, so it is shut down before the list is
    // cleared.
    m_Strip.DeactivateFocusGroup();
    m_Strip.GetItemList().Clear(true);
    for (MenuButton*& button : m_Buttons) button = nullptr;
    DetachDialog();
    // Prompts this menu turned off come back with it.
    if (m_PromptsDisabled) {
        if (GSTopState* top = GSTopState::Instance()) top->EnableButtonPrompts();
        m_PromptsDisabled = false;
    }
}

void GSMainMenuState::AddDefaultButtons() {
    if (GSTopState* top = GSTopState::Instance()) top->AddButtonPrompt(MenuInput::BUTTON_SELECT, kSelectTextId);
}

void GSMainMenuState::Draw() {
    GSMenuState::Draw();
    const PlayerProfile* profile = g_PlayerProfile;
    if (m_Tick == nullptr || profile == nullptr || !profile->m_CareerFinished || !StripResting()) return;
    const MenuButton* first = m_Buttons[0];
    if (first == nullptr) return;
    // The tick is centred on the first button at the tween's scale. For a button at x 100 with
    // width 200, cx is 200; a tick 40 wide at value 0.5 gives w 20 and spans 190 to 210.
    const float w = float(m_Tick->GetWidth()) * m_TickTween.value;
    const float h = float(m_Tick->GetHeight()) * m_TickTween.value;
    const Rect r = first->GetClientRect();
    const float cx = float(r.x) + float(r.w) * 0.5f, cy = float(r.y) + float(r.h) * 0.5f;
    DrawMenuQuad(m_Tick, cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f, 0.0f, 0.0f, 1.0f, 1.0f,
                 first->GetDepth() + 2, kTickColour);
}

// The dialogs' answers are recognised by their whole text and come before the button presses. The
// base class gets the message in every case, handled here or not.
void GSMainMenuState::OnMessage(States::GSMessage* message) {
    if (message != nullptr) {
        if (std::strcmp(message->text, "EXIT:QUITGAME:Y") == 0) {
            if (!m_QuitToTitle) BeginQuitToTitle();
        } else if (std::strcmp(message->text, "EXIT:RESTART:Y") == 0) {
            // The character select in restart mode replaces the main menu.
            if (m_Leaving == 0 && GetParent() != nullptr) {
                m_Leaving = 1;
                // Spawned on the parent because it takes this menu's place; m_Leaving keeps a
                // repeated answer from spawning a second one.
                GetParent()->SpawnState(new GSCharacterSelectState(true), true, false);
            }
        } else if (message->fromMenu && message->code == MENU_PRESSED && !m_QuitToTitle) {
            if (OnChoice(message->itemId) == 0) LeaveState();
        }
    }
    GSMenuState::OnMessage(message);
}

// Answers 0 only when a game was launched, which makes OnMessage leave the menu; for everything
// else -1 keeps it in place under the child it opened.
int32_t GSMainMenuState::OnChoice(uint32_t itemId) {
    if (itemId == 0) return -1;
    if (itemId == m_ItemIds[0]) {
        const PlayerProfile* profile = g_PlayerProfile;
        if (profile == nullptr) {
            DebugPrint("ERROR: GSMainMenuState: no player profile to play with\n");
            return -1;
        }
        // Tested before m_CareerBegun, so a finished career leads to the restart question and is
        // not launched again.
        if (profile->m_CareerFinished) {
            AskRestart();
            return -1;
        }
        const bool started = profile->m_CareerBegun ? StartCareer() : StartOpeningMission();
        // The launch fails when there is no top state, and the menu then stays.
        return started ? 0 : -1;
    }
    if (itemId == m_ItemIds[1]) {
        SpawnState(new GSMissionMenuState, false, false);
    } else if (itemId == m_ItemIds[2]) {
        GSOptionsState::OpenOn(this);
    } else if (itemId == m_ItemIds[3]) {
        SpawnState(new GSGallery, false, false);
    } else if (itemId == m_ItemIds[4]) {
        AskQuit();
    } else if (itemId == m_ItemIds[5]) {
        SpawnState(new GSPCQuitConfirm(true), false, false);
    }
    return -1;
}

namespace {
// A yes/no question answering to the main menu with `word`, spawned as its child: 'Y'
// (text 21) and 'N' (text 22, with the first focus).
void Ask(States::BaseState* menu, uint32_t title, uint32_t body, const char* word) {
    auto* dialog = new GSConfirmDialogState(&text::Get(body), &text::Get(title), "GSMainMenuState", word);
    // The choices wait in the dialog until its set-up: added before the spawn, they never
    // reach a dialog that the spawn refused (and deleted).
    dialog->AddChoice(GSMainMenuState::YES_TEXT, 'Y', false);
    // OnMessage compares only with texts ending in Y, so this answer changes nothing in the menu.
    dialog->AddChoice(GSMainMenuState::NO_TEXT, 'N', true);
    menu->SpawnState(dialog, false, false);
}
} // namespace

// Reached from the back button in Update and from the fifth button in OnChoice.
void GSMainMenuState::AskQuit() { Ask(this, QUIT_TITLE_TEXT, QUIT_BODY_TEXT, kQuitMessage); }

void GSMainMenuState::AskRestart() { Ask(this, RESTART_TITLE_TEXT, RESTART_BODY_TEXT, kRestartMessage); }
