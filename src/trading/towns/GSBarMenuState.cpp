// The bar's menu and the juror's demand.
#include "trading/towns/GSBarMenuState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GlobalTopState.h"
#include "states/gui/MenuItem.h"
#include "states/menu/FESounds.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuSlider.h"
#include "trading/towns/GSOutroUpgradeState.h"
#include "trading/towns/StoreIconSet.h"
#include "trading/world/CareerState.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/TipControl.h"
#include "trading/world/WorldRecords.h"

#include <cstring>

namespace {

constexpr int32_t kRivalNameId = 299;
constexpr int32_t kRivalCheat = 6;
constexpr int32_t kSoundSelect = 1;

CareerState* BarMenuCareer() { return g_PlayerProfile != nullptr ? &g_PlayerProfile->GetCareer() : nullptr; }

bool IsPress(const States::GSMessage* m) { return m->fromMenu != 0 && m->code == MENU_PRESSED; }

} // namespace

// --- Bar menu ----------------------------------------------------------------------------

GSBarMenuState::GSBarMenuState(Location* location, bool jobHere) : m_Location(location) {
    SetName(kStateName);
    m_JobHere = jobHere ? 1 : 0;
}

GSBarMenuState::~GSBarMenuState() = default;

// The juror is looked up afresh on each call, and the result is null without a world or when no
// juror is at the location, so callers test it first.
Juror* GSBarMenuState::GetJuror() const {
    return g_GameWorld != nullptr ? g_GameWorld->FindJurorAtLocation(m_Location) : nullptr;
}

// Judged by the name id alone, whatever the rival still has to be paid. Setup and Stop both choose
// their archive steps by this test, so what one loads the other takes down.
bool GSBarMenuState::IsRivalBar() const {
    const Juror* juror = GetJuror();
    return juror != nullptr && juror->m_nameId == kRivalNameId;
}

// Label and action share one index, which is also the slider's value, so GetAction can turn a
// slider position back into a choice. A bar with barman, juror, casino and leave fills values 0 to
// 3 with actions 0, 1 or 2, 6 and 7. Entries beyond kMaxValues are dropped.
void GSBarMenuState::AddValue(const lstring& label, int32_t action) {
    if (m_ValueCount >= kMaxValues) return;
    label.ToWide(m_Labels[m_ValueCount], 128);
    m_Actions[m_ValueCount] = action;
    ++m_ValueCount;
}

void GSBarMenuState::Setup() {
    GSDialogState::Setup();
    AttachDialog(&m_Strip, 0);
    m_Strip.GetItemList().Resize(1);
    m_Strip.SetAlignment(1, 2);
    m_Strip.SetPosition(320, 470, true);
    m_Strip.SetDepth(65336);

    m_ValueCount = 0;
    // -1 means that no juror entry exists; SelectJurorEntry and PayJuror test for it before they
    // touch the slider.
    m_JurorValue = -1;
    BarMan* barman = g_GameWorld != nullptr ? g_GameWorld->FindBarManAtLocation(m_Location) : nullptr;
    lstring label;
    if (barman != nullptr) {
        label.Format(text::Get(kTalkText), text::Get(uint32_t(barman->m_nameId)));
        AddValue(label, ACTION_BARMAN);
    }
    // The juror is offered once the barman has introduced the player (a bar without a
    // barman has no one to do that, so its juror is offered at once).
    Juror* juror = GetJuror();
    if (juror != nullptr && (barman == nullptr || barman->m_Met != 0)) {
        CareerState* career = BarMenuCareer();
        const int32_t cash = career != nullptr ? career->GetCash() : 0;
        // This test has to come first. A rival with nothing left to pay, or with the cheat on,
        // gets the shop entry; one still owed money falls through and is offered like any other
        // juror. Any other juror with 0 remaining matches neither branch and gets no entry.
        if (juror->m_nameId == kRivalNameId && (juror->m_bribeRemaining <= 0 || CheatTable::IsOn(kRivalCheat))) {
            m_JurorValue = m_ValueCount;
            AddValue(text::Get(kRivalText), ACTION_RIVAL);
        } else if (juror->m_Active != 0 && juror->m_bribeRemaining >= 1) {
            m_JurorValue = m_ValueCount;
            // One test picks both the label and the action, so the text shown and what a press
            // does cannot disagree.
            const bool pay = juror->CanBePaid(cash);
            label.Format(text::Get(pay ? kPayText : kTalkText), text::Get(uint32_t(juror->m_nameId)));
            AddValue(label, pay ? ACTION_PAY_JUROR : ACTION_TALK_JUROR);
        }
    }
    // Game 0 is a valid casino game; a negative number means the town has none.
    if (m_Location != nullptr && m_Location->m_CasinoGame >= 0) AddValue(text::Get(kCasinoText), ACTION_CASINO);
    AddValue(text::Get(kLeaveText), ACTION_LEAVE);

    // The slider reopens on the last choice made in this bar. If that action is no longer offered,
    // or the last choice is still -1, it starts at value 0.
    int32_t start = 0;
    for (int32_t i = 0; i < m_ValueCount; ++i) {
        m_Values[i] = m_Labels[i];
        if (m_Actions[i] == s_LastChoice) start = i;
    }
    m_Strip.GetFrame().ShapeWide();
    m_Strip.SetMargins(10, 10);
    m_Slider = std::make_unique<MenuSlider>(u"", m_Values, m_ValueCount, start, true);
    m_Slider->SetWidth(40, true);
    m_Strip.GetItemList().AddItem(m_Slider.get(), true);
    m_Strip.SetOption(0, 1);
    m_Strip.SetOption(1, 1);
    m_Strip.ActivateFocusGroup();
    m_Strip.Show();
    if (m_SelectJurorPending) {
        m_SelectJurorPending = 0;
        SelectJurorEntry();
    }
    // Only the rival's bar goes through the archive and icon steps 0 to 3; other bars start at
    // step 4, the help icon.
    m_LoadStep = IsRivalBar() && !m_WithoutArchives ? 0 : 4;
}

// Called before Setup has made the slider, this just notes the request, and Setup calls it again.
// Without a juror entry the barman is still locked but the selection stays where it was.
void GSBarMenuState::SelectJurorEntry() {
    if (!m_Slider) {
        m_SelectJurorPending = 1;
        return;
    }
    for (int32_t i = 0; i < m_ValueCount; ++i) {
        if (m_Actions[i] == ACTION_BARMAN) m_Slider->SetValueLocked(i, true);
    }
    if (m_JurorValue >= 0) m_Slider->SetValue(m_JurorValue, true);
}

// Returns -1 while there is more to do and 0 when finished. At most one step is completed in a
// call: the rival's bar goes 0, 1, 2, 3, 4, 5, or skips from 0 to 2 when the stream could not be
// started.
int32_t GSBarMenuState::Load() {
    switch (m_LoadStep) {
    case 0: {
        const int32_t slots = g_GraphicsBank != nullptr
                                  ? T_ARCBANK::SlotsForArchive(kRivalArchive, g_GraphicsBank, false)
                                  : -1;
        m_RivalArchive = slots > 0 ? g_GraphicsBank->StreamArchive(kRivalArchive, slots + 1, -1, 0) : nullptr;
        m_RivalWait.Reset();
        if (m_RivalArchive == nullptr) {
            DebugPrint("ERROR: GSBarMenuState: %s could not be streamed; the shop draws without it\n", kRivalArchive);
            m_LoadStep = 2;
        } else {
            m_LoadStep = 1;
        }
        return -1;
    }
    case 1: {
        const WaitStatus status = m_RivalWait.Poll(kRivalArchive, ArchiveWaitStatus(m_RivalArchive));
        if (status == WaitStatus::Busy) return -1;
        // A failed archive is given back and the load goes on with the icons, so a missing file
        // cannot hold the menu up.
        if (status == WaitStatus::Failed) ReleaseArchive(&m_RivalArchive);
        m_LoadStep = 2;
        return -1;
    }
    case 2:
        // The set loaded before has to be gone before the rival's variant is asked for. Both calls
        // are repeated on later frames until they return true.
        if (!StoreIconSet::Get().Unload()) return -1;
        m_LoadStep = 3;
        return -1;
    case 3:
        if (!StoreIconSet::Get().Load(true)) return -1;
        m_LoadStep = 4;
        return -1;
    case 4:
        if (!m_HelpIcon.Load()) return -1;
        // Sent once, as the step moves on to 5. The bar answers a waiting shop request with
        // "BUYOUTUPS" after this, so the wait for m_RivalArchive must be over before it is sent.
        Broadcast(kBarState, "BARMENUMAIN", 0);
        m_LoadStep = 5;
        return 0;
    default:
        return 0;
    }
}

int32_t GSBarMenuState::Update() {
    if (m_Locked) return -1;
    if (m_Slider) m_HelpIcon.SetShown(GetAction(m_Slider->GetValue()) == ACTION_BARMAN, GetTimer());
    // The focus is claimed again on each unlocked frame because the bar clears the current focus
    // group when it opens or closes other windows.
    m_Strip.ActivateFocusGroup();
    return GSDialogState::Update();
}

void GSBarMenuState::Draw() {
    if (m_Locked) return;
    if (m_JobHere && m_Slider) {
        const Rect r = m_Slider->GetClientRect();
        if (r.w > 10) m_HelpIcon.Draw(r, 65423);
    }
    GSDialogState::Draw();
}

// Has to run before Unload: it gives the archive back, which step 2 there waits for, and picks the
// first unload step.
void GSBarMenuState::Stop() {
    if (m_RivalArchive != nullptr) ReleaseArchive(&m_RivalArchive);
    m_UnloadStep = IsRivalBar() && !m_WithoutArchives ? 0 : 3;
}

// Undoes Load: the rival's icons are exchanged for the set loaded with false, then the archive
// must have left the list, then the help icon goes. The base state is unloaded last.
int32_t GSBarMenuState::Unload() {
    switch (m_UnloadStep) {
    case 0:
        if (!StoreIconSet::Get().Unload()) return -1;
        m_UnloadStep = 1;
        return -1;
    case 1:
        if (!StoreIconSet::Get().Load(false)) return -1;
        m_UnloadStep = 2;
        return -1;
    case 2:
        if (IsArchiveListed(kRivalArchive)) return -1;
        m_UnloadStep = 3;
        return -1;
    case 3:
        if (!m_HelpIcon.Unload()) return -1;
        m_UnloadStep = 4;
        return GSDialogState::Unload();
    default:
        return GSDialogState::Unload();
    }
}

void GSBarMenuState::Cleanup() {
    // Torn down before its unload ran (the program closed over the bar): the icon set
    // loaded for the rival's shop lets its archives go now, before the program's
    // clean-up frees them.
    if (m_UnloadStep < 4) StoreIconSet::Get().ReleaseAll();
    m_Strip.DeactivateFocusGroup();
    // The list must let go of the slider without deleting it, since m_Slider owns it and destroys
    // it below.
    m_Strip.GetItemList().Clear(false);
    DetachDialog();
    m_Slider.reset();
}

void GSBarMenuState::Choose(int32_t action, int32_t value) {
    // Recorded before the switch, so even a payment that is then declined is where the next menu
    // starts.
    s_LastChoice = action;
    switch (action) {
    case ACTION_BARMAN:
        if (m_Slider && !m_Slider->IsValueLocked(value)) Broadcast(kBarState, "TALKBAR1", 0);
        break;
    case ACTION_TALK_JUROR:
        if (Juror* juror = GetJuror(); juror != nullptr && g_GameWorld != nullptr) {
            // Jurors' conditions start at 29: the juror with index 2 sets condition 31.
            g_GameWorld->m_GalleryMap.SetConditionMet(juror->m_Index + 29, true);
        }
        Broadcast(kBarState, "TALKJUROR1", 0);
        break;
    case ACTION_PAY_JUROR: {
        Juror* juror = GetJuror();
        if (juror == nullptr || juror->m_bribeRemaining <= 0) break;
        m_PayBody.Format(text::Get(kPayBodyText), GSMenuGraphics::FormatCash(juror->m_bribeRemaining));
        m_PayTitle.Assign(text::Get(uint32_t(juror->m_nameId)));
        // The dialog is given pointers to the two member strings, which outlast this call. Its
        // answer comes back as "PAYJUROR:Y"; the N answer matches nothing in OnMessage, so nothing
        // is paid.
        auto* ask = new GSConfirmDialogState(&m_PayBody, &m_PayTitle, kStateName, "PAYJUROR");
        ask->AddChoice(21, 'Y', false);
        ask->AddChoice(22, 'N', true);
        SpawnState(ask, false, false);
        break;
    }
    case ACTION_RIVAL: Broadcast(kBarState, "EXIT:QUORBELUPGRADE", 0); break;
    case ACTION_CASINO:
        if (g_GameWorld != nullptr) {
            // Numbered by bar: bar 3 sets condition 24.
            if (m_Location != nullptr) g_GameWorld->m_GalleryMap.SetConditionMet(m_Location->m_APointNumber + 21, true);
            g_GameWorld->m_TipControl.ShowTip(kCasinoTip, nullptr, this);
        }
        Broadcast(kBarState, "MINIGAME", 0);
        break;
    case ACTION_LEAVE: Broadcast(kBarState, "EXIT:LEAVE", 0); break;
    default: break;
    }
}

// Pays the whole remaining amount in one go, then changes the existing menu entry in place: an
// ordinary juror's entry is locked, the rival's becomes the shop.
void GSBarMenuState::PayJuror() {
    Broadcast(kBarState, "PAYJUROR1", 0);
    Juror* juror = GetJuror();
    CareerState* career = BarMenuCareer();
    if (juror == nullptr || career == nullptr) return;
    // The pay entry was offered because the juror could be paid then; the cash is looked
    // at again here so that nothing is paid that the player no longer has.
    if (!juror->CanBePaid(career->GetCash())) {
        DebugPrint("GSBarMenuState: the juror can no longer be paid; nothing is paid\n");
        return;
    }
    const int32_t amount = juror->m_bribeRemaining;
    career->AddCash(-int64_t(amount));
    juror->Pay(amount);
    if (!m_Slider || m_JurorValue < 0) return;
    if (juror->m_nameId != kRivalNameId) {
        m_Slider->SetValueLocked(m_JurorValue, true);
    } else {
        // Action and label are rewritten in the same slot, so the pointer the slider holds in
        // m_Values stays valid and the entry keeps its index.
        m_Actions[m_JurorValue] = ACTION_RIVAL;
        text::Get(kRivalText).ToWide(m_Labels[m_JurorValue], 128);
        m_Slider->SetValue(m_Slider->GetValue(), true);
    }
}

// Telling the bar that the shop is open makes it drop one of its button prompts. The trader is
// null when the menu has no location.
void GSBarMenuState::OpenRivalShop() {
    Trader* trader = m_Location != nullptr ? m_Location->GetTrader(0) : nullptr;
    SpawnStateWithId(kShopChildId, new GSOutroUpgradeState(m_RivalArchive, trader), false, false);
    Broadcast(kBarState, "QUORBELUPGRADES", 0);
}

// The two named messages are handled ahead of the lock test because they arrive while the menu is
// locked: the bar clears its idle flag when it asks for the shop. Presses are ignored under the
// lock.
void GSBarMenuState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    if (std::strcmp(message->text, "PAYJUROR:Y") == 0) {
        PayJuror();
        return;
    }
    if (std::strcmp(message->text, "BUYOUTUPS") == 0) {
        OpenRivalShop();
        return;
    }
    if (m_Locked || !IsPress(message)) return;
    if (message->itemId == MenuPanel::ID_SELECT && m_Slider) {
        const int32_t value = m_Slider->GetValue();
        FESounds::Play(kSoundSelect, 0.0f);
        Choose(GetAction(value), value);
    } else if (message->itemId == MenuPanel::ID_BACK) {
        Broadcast(kBarState, "EXIT:LEAVE", 0);
    }
}

// --- Juror menu --------------------------------------------------------------------------

GSJurorMenuState::GSJurorMenuState(Juror* juror) : m_Juror(juror) { SetName(kStateName); }

// The window is a member, so it is detached here, before the members are destroyed.
GSJurorMenuState::~GSJurorMenuState() { DetachDialog(); }

void GSJurorMenuState::Setup() {
    GSDialogState::Setup();
    if (m_Juror != nullptr) {
        m_Text.Format(text::Get(uint32_t(m_Juror->m_bribeId)), GSMenuGraphics::FormatCash(m_Juror->m_bribeRemaining));
    }
    ConfirmDialogDesc desc;
    desc.body = &m_Text;
    m_Window.SetDesc(desc);
    AttachDialog(&m_Window, 0);
    m_Window.SetAlignment(1, 1);
    m_Window.SetPosition(320, 393, true);
    m_Window.SetDepth(65385);
    m_Window.GetItemList().Resize(1);
    text::Get(kButtonText).ToWide(m_ButtonLabel, 64);
    m_Button = new MenuButton(m_ButtonLabel, true);
    m_ButtonId = m_Window.GetItemList().AddItem(m_Button, false);
    // Id 0 means the list did not take the button, so it is deleted here. Otherwise the list owns
    // it and Cleanup's Clear(true) deletes it.
    if (m_ButtonId == 0) {
        delete m_Button;
        m_Button = nullptr;
    } else {
        m_Window.SetInitialFocus(m_Button);
    }
    m_Window.ActivateFocusGroup();
}

int32_t GSJurorMenuState::Update() {
    if (GSTopState* top = GSTopState::Instance()) top->AddButtonPrompt(29, 57);
    return GSDialogState::Update();
}

void GSJurorMenuState::Cleanup() {
    m_Window.DeactivateFocusGroup();
    // The window's pointer to the button is cleared before the list deletes the button.
    m_Window.SetInitialFocus(nullptr);
    m_Window.GetItemList().Clear(true);
    m_Button = nullptr;
}

void GSJurorMenuState::OnMessage(States::GSMessage* message) {
    if (message == nullptr || !IsPress(message)) return;
    if (message->itemId == MenuPanel::ID_SELECT || message->itemId == MenuPanel::ID_BACK ||
        (m_ButtonId != 0 && message->itemId == m_ButtonId)) {
        LeaveState();
    }
}
