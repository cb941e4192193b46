/*
 * Lets the player pick a destination town and then a delivery bonus tier. The town side builds a
 * fixed list at set-up; slider messages index into it, refresh the icon flags and broadcast the
 * highlighted town before any confirmation. The bonus side polls the buttons itself, moves the
 * tier in its choice button, and Refresh writes that tier straight into the player's delivery and
 * the info label. Both menus create their items in Setup, hand them to a panel's list and drop
 * their own pointers in Cleanup, so those pointers hold only between the two calls.
 */
#include "gameplay/map/GSSatNavMenus.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/map/GSSatNav.h"
#include "states/GSMessage.h"
#include "states/StateServices.h"
#include "states/gui/MenuItem.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButtons.h"
#include "states/menu/MenuSlider.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/TipControl.h"
#include "trading/world/WorldRecords.h"
#include "states/gui/MenuInput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t kSliderDepth = 65346;
constexpr int32_t kSliderWidth = 250;
// Button numbers given to MenuInput::ButtonPressed by the bonus menu to move the tier.
constexpr int32_t kLeftButton = 26;
constexpr int32_t kRightButton = 27;
constexpr uint32_t kSelectText = 59;
constexpr uint32_t kMenusBackText = 56;
// The tips: the town menu's first, a mission reopened in another town (its town's name
// formatted in), a town that its juror must open first (the juror's name formatted in),
// and the bonus menu's.
constexpr int32_t kTownMenuTip = 478;
constexpr int32_t kReopenedMissionTip = 652;
constexpr int32_t kLockedTownTip = 660;
constexpr int32_t kBonusMenuTip = 479;

// May be null, so callers test it before touching the button prompts.
GSTopState* MenusTop() { return GSTopState::Instance(); }

// Position of the town in the world's location list, which is the number LOC:SELECT carries; it
// differs from the town's position on the slider. A missing world or an unlisted town gives -1.
int32_t WorldIndex(const Location* town) {
    GameWorld* world = g_GameWorld;
    for (int32_t i = 0; world != nullptr && i < world->GetLocationCount(); ++i) {
        if (world->GetLocation(i) == town) return i;
    }
    return -1;
}

bool HasActionPoint(const Location* town) { return town->m_APointNumber > 0; }

// A written tip over the menu (a tip the world does not hold shows nothing); whether it
// showed. The body is the tip's own text, or that text with one name formatted in.
bool ShowTip(States::BaseState* menu, int32_t textId, const lstring* name = nullptr) {
    GameWorld* world = g_GameWorld;
    if (world == nullptr) return false;
    if (name == nullptr) return world->m_TipControl.ShowTip(textId, nullptr, menu);
    lstring body;
    // The stored text is itself the format string, so a text used with a name needs a placeholder
    // for exactly that one string.
    body.Format(text::Get(uint32_t(textId)), *name);
    return world->m_TipControl.ShowTip(textId, body, menu);
}

// A negative result from the conversion leaves out as an empty string, so the caller can print the
// buffer either way. The capacity must be at least 1.
void Ascii(const lstring& text, char* out, int32_t capacity) {
    if (text.ToAscii(out, capacity) < 0) out[0] = '\0';
}
} // namespace

// ---- The town panel --------------------------------------------------------------------

void SatNavTownPanel::Update() {
    // Skips the whole strip update, not just the reading of input, so nothing else done there
    // happens while frozen.
    if (frozen) return;
    MenuStrip::Update();
}

// ---- The town menu ---------------------------------------------------------------------

GSSatNavMenuState::GSSatNavMenuState(Location* start, Location* proposal) : m_Start(start), m_Proposal(proposal) {
    SetName(kStateName);
}

// Slider index of the town, or -1. Null also gives -1, because BuildList stores no null entry;
// Setup relies on that to reject a missing proposal before following the pointer.
int32_t GSSatNavMenuState::IndexOfTown(const Location* town) const {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Towns[i] == town) return i;
    }
    return -1;
}

// Fills m_Towns, m_Labels and m_Values in step, so one index serves all three and equals the
// slider's value. Without a world the list is empty.
void GSSatNavMenuState::BuildList() {
    m_Count = 0;
    GameWorld* world = g_GameWorld;
    if (world == nullptr) return;
    // Only the first kMaxTowns world locations are examined: with 15 locations the last three are
    // not listed, even when earlier ones were skipped.
    const int32_t n = std::min(world->GetLocationCount(), kMaxTowns);
    // The open towns first, then those with a locked sub-trader.
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < n && m_Count < kMaxTowns; ++i) {
            Location* town = world->GetLocation(i);
            if (town == nullptr || town->m_NameId == 0 || !HasActionPoint(town)) continue;
            const bool locked = town->HasLockedSubTrader();
            // Example: with start A, open towns B and D and locked C in world order, pass 0 keeps
            // B and D, pass 1 adds C, and the slider runs B, D, C. An open start is left out,
            // while a start with a locked sub-trader is still added by pass 1.
            if (pass == 0 && (locked || town == m_Start)) continue;
            if (pass == 1 && !locked) continue;
            m_Towns[m_Count] = town;
            // The label goes into member storage and m_Values points at it, so the pointers given
            // to the slider stay valid as long as this state exists.
            text::Get(uint32_t(town->m_NameId)).ToWide(m_Labels[m_Count], kLabelCapacity);
            m_Values[m_Count] = m_Labels[m_Count];
            ++m_Count;
        }
    }
}

// Works out which icons Draw shows for the highlighted town; a null town clears all three flags.
// It uses m_Juror, so Setup must have fetched the juror first.
void GSSatNavMenuState::UpdateFlags(Location* town) {
    GameWorld* world = g_GameWorld;
    m_JurorHere = town != nullptr && m_Juror != nullptr && m_Juror->m_currLocation == town;
    m_MissionHere = town != nullptr && world != nullptr && world->HasAvailableMissionAt(town);
    m_LockedHere = town != nullptr && town->HasLockedSubTrader();
}

void GSSatNavMenuState::Setup() {
    GameWorld* world = g_GameWorld;
    PlayerProfile* profile = g_PlayerProfile;
    m_Juror = world ? world->GetCurrentJuror() : nullptr;
    m_CanPayJuror = m_Juror != nullptr && profile != nullptr && m_Juror->CanBePaid(profile->GetCareer().GetCash());
    // Start and proposal are settled together, and only when no start was given: a proposal passed
    // without a start is overwritten here.
    if (m_Start == nullptr) {
        m_Start = profile ? profile->GetCareer().GetCurrentLocation() : nullptr;
        m_Proposal = world ? world->FindBestSellingLocation(m_Start) : nullptr;
        // The payable juror's town replaces the best selling one, unless he is in the start town
        // itself.
        if (m_CanPayJuror && m_Juror->m_currLocation != nullptr && m_Juror->m_currLocation != m_Start) {
            m_Proposal = m_Juror->m_currLocation;
        }
    }
    // Must follow the choice of m_Start, because an open start is kept out of the list.
    BuildList();
    // A town the list lacks, or one that cannot be chosen, is not proposed: the first
    // entry (an open town whenever there is one) is.
    if (IndexOfTown(m_Proposal) < 0 || m_Proposal->HasLockedSubTrader()) m_Proposal = m_Count > 0 ? m_Towns[0] : nullptr;
    // When the list holds only locked towns the proposal is its first entry all the same, which is
    // why Confirm tests the lock again.
    UpdateFlags(m_Proposal);
    // Highlight runs only when the slider reports a change, so the first town is announced here.
    if (m_Proposal != nullptr) Broadcast(GSSatNav::kStateName, "LOC:SELECT", WorldIndex(m_Proposal));

    AttachDialog(&m_Panel, 0);
    m_Panel.GetItemList().Resize(1);
    m_Panel.SetAlignment(1, 4);
    m_Panel.SetPosition(320, 470, true);
    // An empty list gives -1 from IndexOfTown; the slider is then built with index 0 and no
    // values.
    const int32_t index = std::max(0, IndexOfTown(m_Proposal));
    m_Slider = new MenuSlider(nullptr, m_Values, m_Count, index, true);
    m_Slider->SetDepth(kSliderDepth);
    m_Slider->SetSize(kSliderWidth, int32_t(m_Slider->GetHeight()), true);
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Towns[i]->HasLockedSubTrader()) m_Slider->SetValueLocked(i, true);
    }
    // An id of 0 means the list did not take the slider, so it is still ours to delete. The other
    // methods cope with m_Slider being null.
    m_SliderId = m_Panel.GetItemList().AddItem(m_Slider, false);
    if (m_SliderId == 0) {
        delete m_Slider;
        m_Slider = nullptr;
    } else {
        m_Panel.GetFocusGroup().Add(&m_Slider->GetControl(), true);
    }
    m_Panel.ActivateFocusGroup();
    m_Panel.Show();
    // m_PromptRaised records that the prompts were enabled here, so Cleanup disables them only in
    // that case.
    if (GSTopState* top = MenusTop()) {
        top->EnableButtonPrompts();
        m_PromptRaised = true;
    }
}

int32_t GSSatNavMenuState::Load() {
    // All three loads run before the results are combined; joining the calls directly with &&
    // would skip the rest after a first failure. Unload follows the same pattern.
    const bool help = m_HelpIcon.Load(), juror = m_JurorIcon.Load(), locked = m_LockedIcon.Load();
    return help && juror && locked ? 0 : -1;
}

int32_t GSSatNavMenuState::Unload() {
    const bool help = m_HelpIcon.Unload(), juror = m_JurorIcon.Unload(), locked = m_LockedIcon.Unload();
    return help && juror && locked ? 0 : -1;
}

int32_t GSSatNavMenuState::Update() {
    // The opening tip waits until the panel is fully open and is tried once. The reopened mission
    // is announced only if the menu's own tip did not show.
    if (!m_FirstUpdateDone && m_Panel.GetStep() == MenuStrip::STEP_OPEN) {
        m_FirstUpdateDone = true;
        if (!ShowTip(this, kTownMenuTip)) AnnounceReopenedMission();
    }
    const float t = GetTimer();
    m_HelpIcon.SetShown(m_MissionHere, t);
    m_JurorIcon.SetShown(m_JurorHere, t + 0.5f);
    m_LockedIcon.SetShown(m_LockedHere, t);
    return GSDialogState::Update();
}

void GSSatNavMenuState::AnnounceReopenedMission() {
    GameWorld* world = g_GameWorld;
    MissionDef* mission = world != nullptr ? world->FindReopenedMissionElsewhere() : nullptr;
    if (mission == nullptr) return;
    // A mission without a location falls back to text 0 for the town's name.
    const lstring& town = text::Get(mission->m_location != nullptr ? uint32_t(mission->m_location->m_NameId) : 0u);
    // Told once: the mark goes when the tip has been shown.
    if (ShowTip(this, kReopenedMissionTip, &town)) mission->m_status.bits &= uint8_t(~MISSION_REOPENED);
}

// The index comes from the slider's message; one outside the list yields a null town and is
// ignored.
void GSSatNavMenuState::Highlight(int32_t index) {
    Location* town = GetTown(index);
    if (town == nullptr) return;
    UpdateFlags(town);
    Broadcast(GSSatNav::kStateName, "LOC:SELECT", WorldIndex(town));
}

void GSSatNavMenuState::Confirm(int32_t index) {
    Location* town = GetTown(index);
    if (town == nullptr) return;
    if (town->HasLockedSubTrader()) {
        // The town cannot be chosen: the tip names the juror who opens it.
        GameWorld* world = g_GameWorld;
        // The juror is looked up through the town's first trader; without a world or that trader
        // there is none, and no tip.
        const Juror* juror = world && town->GetTrader(0) ? world->FindJurorForSubTrader(town->GetTrader(0)) : nullptr;
        if (juror != nullptr) ShowTip(this, kLockedTownTip, &text::Get(uint32_t(juror->m_nameId)));
        // Sounds whether or not a tip was shown, so the refusal is always heard.
        FESounds::Play(FESounds::SOUND_ERROR, 0.0f);
        return;
    }
    // The value is a plain 0 and names no town: the sat-nav has to know it from the LOC:SELECT
    // sent before.
    Broadcast(GSSatNav::kStateName, "DEST:SELECT", 0);
}

// Acts on the slider and select messages, then passes each message on to the base class, including
// the ones it handled. Once FreezeInput has set the flag, nothing in these menus clears it.
void GSSatNavMenuState::OnMessage(States::GSMessage* message) {
    if (message != nullptr) {
        if (std::strcmp(message->text, "FreezeInput") == 0) {
            m_Panel.frozen = true;
        } else if (message->fromMenu != 0 && m_Slider != nullptr && !m_Panel.frozen) {
            if (message->code == MENU_VALUE_CHANGED && message->itemId == m_SliderId) {
                Highlight(message->value);
            } else if (message->code == MENU_PRESSED &&
                       (message->itemId == m_SliderId || message->itemId == MenuPanel::ID_SELECT)) {
                // Takes the slider's current value, since the press may come from the select
                // button rather than the slider.
                Confirm(m_Slider->GetValue());
            } else if (message->code == MENU_PRESSED && message->itemId == MenuPanel::ID_BACK) {
                // The town must be left: there is no way back from the planner.
            }
        }
    }
    GSDialogState::OnMessage(message);
}

void GSSatNavMenuState::OnChildEnded(States::BaseState*, bool isSubState) {
    if (!isSubState) m_Panel.ActivateFocusGroup();
}

void GSSatNavMenuState::Draw() {
    GSDialogState::Draw();
    // The icons are placed from the slider's rectangle, so they wait until the panel has finished
    // opening.
    if (m_Slider == nullptr || m_Panel.GetStep() != MenuStrip::STEP_OPEN) return;
    const Rect r = m_Slider->GetClientRect();
    const uint32_t depth = m_Slider->GetDepth() + 3;
    Rect at = r;
    at.x = r.x + 15;
    if (m_MissionHere) m_HelpIcon.Draw(at, depth);
    Rect jurorAt = r;
    // The juror moves 48 to the left when the mission icon already has the place at r.x + 15, so
    // both can be seen.
    jurorAt.x = m_MissionHere ? r.x - 33 : r.x + 15;
    if (m_JurorHere) m_JurorIcon.Draw(jurorAt, depth);
    if (m_LockedHere) m_LockedIcon.Draw(at, depth);
}

void GSSatNavMenuState::Cleanup() {
    if (m_PromptRaised) {
        if (GSTopState* top = MenusTop()) top->DisableButtonPrompts();
        m_PromptRaised = false;
    }
    m_Panel.DeactivateFocusGroup();
    // The list disposes of the slider, so the pointer is cleared right after; GetSlider and Draw
    // then see null.
    m_Panel.GetItemList().Clear(true);
    m_Slider = nullptr;
    DetachDialog();
}

// ---- The bonus choice and its information -----------------------------------------------

SatNavBonusChoice::SatNavBonusChoice() : MenuButton(nullptr, true) {
    const PlayerProfile* profile = g_PlayerProfile;
    // Read once at construction: a change of cargo while the menu is open does not alter which
    // tiers can be reached.
    hasCargo = profile != nullptr && const_cast<PlayerProfile*>(profile)->GetCareer().HasCargo();
}

// Looks up ICON_0 to ICON_2, TEXT_0 to TEXT_2 and SELECT. If the archive is null or not an
// ArchivePC, the pointers all become null and Draw leaves those pictures out.
void SatNavBonusChoice::TakeImages(Archive* archive) {
    auto* pc = dynamic_cast<ArchivePC*>(archive);
    for (int32_t i = 0; i < kTiers; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "ICON_%d", i);
        icons[i] = pc ? static_cast<Sprite2D*>(pc->GetImage(name)) : nullptr;
        std::snprintf(name, sizeof name, "TEXT_%d", i);
        texts[i] = pc ? static_cast<Sprite2D*>(pc->GetImage(name)) : nullptr;
    }
    select = pc ? static_cast<Sprite2D*>(pc->GetImage("SELECT")) : nullptr;
}

bool SatNavBonusChoice::MoveLeft() {
    if (selected <= 0) return false;
    --selected;
    return true;
}

bool SatNavBonusChoice::MoveRight() {
    // The result tells the menu whether to play the sound and refresh, so a blocked move does
    // neither.
    if (selected >= tierCount - 1 || !hasCargo) return false;
    ++selected;
    return true;
}

void SatNavBonusChoice::Update() {
    MenuButton::Update();
    const float step = 6.0f * States::GetStepTime();
    // Clamping to the target stops an overshoot, so the second test cannot undo the first. A step
    // time of 0.05 moves reveal by 0.3.
    if (reveal < revealTarget) reveal = std::min(revealTarget, reveal + step);
    if (reveal > revealTarget) reveal = std::max(revealTarget, reveal - step);
}

void SatNavBonusChoice::Draw() {
    MenuButton::Draw();
    const Rect r = GetClientRect();
    // The reveal begins once the button has a width. The target of 3 lies beyond the 2.0 at which
    // the third tier is full size.
    if (r.w > 0) revealTarget = 3.0f;
    // Tiers are centred on the odd sixths of the width: a width of 310 gives a column of 51 and
    // centres at 51, 153 and 255.
    const int32_t column = r.w / 6;
    const int32_t cy = r.y + r.h / 2;
    for (int32_t i = 0; i < tierCount; ++i) {
        // Each tier starts half a unit of reveal after the one before. At reveal 1.2 the factors
        // are 1.0, 0.7 and 0.2.
        const float factor = std::clamp(reveal - float(i) * 0.5f, 0.0f, 1.0f);
        if (factor <= 0.0f) continue;
        const int32_t cx = r.x + (tierCount == 1 ? r.w / 2 : column * (1 + 2 * i));
        const bool chosen = i == selected;
        Sprite2D* icon = icons[i];
        // A missing icon counts as 32 by 32, so the select picture behind it still has a size.
        const int32_t iw = icon ? icon->GetWidth() : 32, ih = icon ? icon->GetHeight() : 32;
        const float scale = factor * (chosen ? 1.0f : 0.8f);
        const int32_t sw = int32_t(float(iw) * scale), sh = int32_t(float(ih) * scale);
        if (select != nullptr) {
            select->DrawSized(cx - sw / 2, cy - sh / 2, GetDepth() + 1, sw, sh, chosen ? 0xFFFAE728u : 0xFF7F1D0Bu);
        }
        // Without cargo the tiers that are not chosen are dimmed. The value fills all four bytes,
        // giving 0x80808080, so the top byte is halved too; the caption below forces that byte
        // back to 0xFF.
        const uint32_t g = hasCargo || chosen ? 255u : 128u;
        const uint32_t grey = (g << 24) | (g << 16) | (g << 8) | g;
        if (icon != nullptr) icon->DrawSized(cx - sw / 2, cy - sh / 2, GetDepth() + 2, sw, sh, grey);
        // Captions are not scaled, so they appear only when their icon has nearly reached full
        // size.
        if (factor > 0.9f && texts[i] != nullptr) {
            const int32_t tw = texts[i]->GetWidth(), th = texts[i]->GetHeight();
            texts[i]->DrawSized(cx - tw / 2, cy + 50 - th / 2, GetDepth() + 2, tw, th, grey | 0xFF000000u);
        }
    }
}

SatNavBonusInfo::SatNavBonusInfo() : MenuButton(nullptr, false) {}

void SatNavBonusInfo::Draw() {
    // The time and the bonus are in the label, set by the menu's refresh.
    MenuButton::Draw();
}

// ---- The bonus menu ----------------------------------------------------------------------

GSSatNavBonusMenuState::GSSatNavBonusMenuState(GSSatNav* satNav) : m_SatNav(satNav) { SetName(kStateName); }

void GSSatNavBonusMenuState::Setup() {
    // Draw shows nothing while this flag is set, so a newly opened menu has to clear it.
    g_SatNavUnloaded = 0;
    PlayerProfile* profile = g_PlayerProfile;
    // Points into the player's career and is not owned here; Refresh writes the chosen tier
    // through it.
    m_Bonus = profile ? &profile->GetCareer().GetDelivery() : nullptr;
    Archive* archive = m_SatNav ? m_SatNav->GetBonusArchive() : nullptr;
    auto* pc = dynamic_cast<ArchivePC*>(archive);
    m_Title = pc ? static_cast<Sprite2D*>(pc->GetImage("TITLE")) : nullptr;
    // The upper panel holds the tiers.
    AttachDialog(&m_Upper, 0);
    m_Upper.GetItemList().Resize(1);
    m_Upper.SetAlignment(1, 1);
    m_Upper.SetPosition(320, 237, true);
    m_Upper.SetDepth(65336);
    m_Choice = new SatNavBonusChoice;
    m_Choice->SetSize(310, 150, true);
    m_Choice->TakeImages(archive);
    if (m_Upper.GetItemList().AddItem(m_Choice, false) == 0) {
        delete m_Choice;
        m_Choice = nullptr;
    } else {
        m_Upper.GetFocusGroup().Add(&m_Choice->GetControl(), true);
    }
    // The lower one the time and the cash.
    m_Lower.Open(kStateName, 0);
    m_Lower.GetItemList().Resize(1);
    m_Lower.SetAlignment(1, 1);
    m_Lower.SetPosition(320, 352, true);
    m_Lower.SetDepth(65350);
    m_Info = new SatNavBonusInfo;
    m_Info->SetSize(310, 150, true);
    if (m_Lower.GetItemList().AddItem(m_Info, false) == 0) {
        delete m_Info;
        m_Info = nullptr;
    }
    m_Upper.ActivateFocusGroup();
    m_Upper.Show();
    m_Lower.Show();
    // Fills the label before the first draw and already stores tier 0 in the delivery, before the
    // player has confirmed.
    Refresh();
}

void GSSatNavBonusMenuState::Start() {
    if (GSTopState* top = MenusTop()) top->EnableButtonPrompts();
    ShowTip(this, kBonusMenuTip);
}

void GSSatNavBonusMenuState::Refresh() {
    if (m_Choice == nullptr) return;
    // Keeps the index within the three entries of m_Time.
    const int32_t tier = std::clamp(m_Choice->selected, 0, 2);
    const int32_t total = m_Bonus ? int32_t(m_Bonus->m_Time[tier]) : 0;
    // Stored ahead of the m_Info test, so the tier reaches the delivery even if the info button
    // could not be added.
    if (m_Bonus != nullptr) m_Bonus->m_Option = tier;
    GameWorld* world = g_GameWorld;
    const Juror* juror = world ? world->GetCurrentJuror() : nullptr;
    if (m_Info == nullptr) return;
    // 125 seconds become 2 minutes and 5 seconds, which the label prints as 2:05.
    m_Info->minutes = total / 60;
    m_Info->seconds = total % 60;
    m_Info->cash = juror ? juror->GetDeliveryBonus(tier) : 0;
    m_Info->tier = tier;
    char timeLabel[40], cashLabel[40], line[128];
    Ascii(text::Get(131), timeLabel, sizeof timeLabel);
    Ascii(text::Get(130), cashLabel, sizeof cashLabel);
    // The cash is printed next to its multiplier, not multiplied: tier 1 with a bonus of 500 reads
    // "$500 X 2".
    std::snprintf(line, sizeof line, "%s %d:%02d  %s $%d X %d", timeLabel, m_Info->minutes, m_Info->seconds, cashLabel,
                  m_Info->cash, tier + 1);
    int32_t i = 0;
    // Widens the ASCII line one character at a time; stopping at 127 leaves room for the
    // terminator in the 128 entries of text.
    for (; line[i] != '\0' && i < 127; ++i) m_Info->text[i] = char16_t(uint8_t(line[i]));
    m_Info->text[i] = u'\0';
    m_Info->SetLabel(m_Info->text);
}

void GSSatNavBonusMenuState::Back() {
    // Set before leaving, so Update accepts no more presses and Cleanup leaves the button prompts
    // enabled.
    m_Restarting = true;
    Broadcast(GSSatNav::kStateName, "RESTART", 0);
    LeaveState();
}

int32_t GSSatNavBonusMenuState::Update() {
    if (GSTopState* top = MenusTop()) {
        top->AddButtonPrompt(MenuInput::BUTTON_SELECT, kSelectText);
        top->AddButtonPrompt(MenuInput::BUTTON_BACK, kMenusBackText);
    }
    // The two flags allow one decision only: updates that still run after LeaveState ignore the
    // buttons. One button is handled per update, with select tested first.
    if (!m_Confirmed && !m_Restarting && m_Choice != nullptr) {
        if (MenuInput::ButtonPressed(MenuInput::BUTTON_SELECT, false)) {
            FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
            // Writes the final tier to the delivery before the sat-nav is asked to leave.
            Refresh();
            m_Confirmed = true;
            if (m_SatNav != nullptr) m_SatNav->LeaveState();
            LeaveState();
        } else if (MenuInput::ButtonPressed(MenuInput::BUTTON_BACK, false)) {
            FESounds::Play(FESounds::SOUND_CANCEL, 0.0f);
            Back();
        } else if (MenuInput::ButtonPressed(kLeftButton, false)) {
            if (m_Choice->MoveLeft()) {
                FESounds::Play(FESounds::SOUND_ROTATE, 0.0f);
                Refresh();
            }
        } else if (MenuInput::ButtonPressed(kRightButton, false)) {
            if (m_Choice->MoveRight()) {
                FESounds::Play(FESounds::SOUND_ROTATE, 0.0f);
                Refresh();
            }
        }
    }
    // The lower panel was opened directly instead of being attached as the dialog, so this state
    // updates and draws it itself.
    m_Lower.Update();
    GSDialogState::Update();
    return -1;
}

void GSSatNavBonusMenuState::OnMessage(States::GSMessage* message) {
    // The back press is handled in Update; the panel's own back message changes nothing more.
    GSDialogState::OnMessage(message);
}

void GSSatNavBonusMenuState::Draw() {
    // The title and logo come from the sat-nav, so drawing stops once its unloaded flag is set.
    if (g_SatNavUnloaded) return;
    GSDialogState::Draw();
    m_Lower.Draw();
    if (m_Title != nullptr) {
        m_Title->DrawSized(170 - m_Title->GetWidth() / 2, 147 - m_Title->GetHeight() / 2, 65350, m_Title->GetWidth(),
                           m_Title->GetHeight(), 0xFFFFFFFFu);
    }
    if (Sprite2D* logo = m_SatNav ? m_SatNav->GetLogo() : nullptr) {
        logo->DrawSized(200 - logo->GetWidth() / 2, 357 - logo->GetHeight() / 2, 65354, logo->GetWidth(),
                        logo->GetHeight(), 0xFFFFFFFFu);
    }
}

void GSSatNavBonusMenuState::Cleanup() {
    if (!m_Restarting) {
        if (GSTopState* top = MenusTop()) top->DisableButtonPrompts();
    }
    m_Upper.DeactivateFocusGroup();
    m_Upper.GetItemList().Clear(true);
    m_Lower.GetItemList().Clear(true);
    // Both buttons went with their lists, so these pointers would otherwise dangle.
    m_Choice = nullptr;
    m_Info = nullptr;
    DetachDialog();
}
