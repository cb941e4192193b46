// The store state: set-up, loading, the menu, the tabs, leaving and clean-up. The
// storekeeper's cut-scene lines are in StoreCutScene.cpp.
#include "trading/towns/GSStoreState.h"

#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/SceneInitState.h"
#include "gameplay/ingame/TownFlags.h"
#include "gameplay/ingame/WorldSounds.h"
#include "world/land/Land.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GlobalTopState.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/SoundArcBank_c.h"
#include "states/StateHooks.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuSlider.h"
#include "states/menu/ResourceIcons.h"
#include "trading/towns/GSBuyState.h"
#include "trading/towns/GSSellState.h"
#include "trading/towns/GSUpgradeTruckState.h"
#include "trading/towns/StoreIconSet.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

#include <cstdio>
#include <cstring>

namespace {
// One set shared by all stores. SetServices replaces the whole struct, so a service missing from
// the new set goes back to unset, and the code tests each pointer before calling it.
StoreServices g_Services;
constexpr const char* kStoreArchive = "STORE";
constexpr int32_t kSceneLocalState = 9;
constexpr int32_t kTipTrader = 106;
// The juror's payment tip (the juror's town and name formatted in).
constexpr int32_t kJurorTip = 662;
// The cash readout: "Cash #S1" with the amount in cash format, right-aligned at the top
// right of the screen in front of the tabs.
constexpr int32_t kCashText = 1607;
constexpr uint32_t kCashDepth = 65420;

// Null without a profile, so callers test the result. The career is looked up at each use instead
// of being kept, so no stale pointer is held if the profile goes away.
CareerState* StoreCareer() { return g_PlayerProfile != nullptr ? &g_PlayerProfile->GetCareer() : nullptr; }

// "Yes" to the sub-trader store's quit: the running game is asked to finish as the pause
// menu and the trading post ask it (type 12 forwarding as type 1: the sub-trader's visit
// is let go, the game ends and the front end comes back).
void QuitRunningGame() {
    GSGameState* game = GSGameState::GetInstance();
    // Without a running game the profile is left untouched as well, since its mission menu return
    // is only reset after the quit has been posted.
    if (game == nullptr) {
        DebugPrint("Store: no game is running to quit\n");
        return;
    }
    GSLocalMessage quit;
    quit.type = 12;
    quit.mode = 17;
    quit.SetPayloadWord(0, 1);
    game->PostLocalMessage(quit);
    // The game ends here: it does not return to the mission menu.
    if (PlayerProfile* profile = g_PlayerProfile; profile != nullptr && profile->m_MissionMenuReturn != -1) {
        // Reached only when the value is not already -1, so a profile that needs no reset is not
        // marked as changed.
        profile->m_MissionMenuReturn = -1;
        profile->SetChanged();
    }
}

} // namespace

void GSStoreState::SetServices(const StoreServices& services) { g_Services = services; }
const StoreServices& GSStoreState::GetServices() { return g_Services; }

GSStoreState::GSStoreState(Location* location, T_ARCBANK* bank)
    : location(location), bank(bank != nullptr ? bank : g_GraphicsBank) {
    SetName(kStateName);
    SetControlInhibitor(true);
    SetDrawInhibitor(true);
    // Tracking starts with the object, before any tab exists, so every sale and purchase of the
    // visit counts towards ComputeVisitResult. Cleanup stops it again.
    if (CareerState* career = StoreCareer()) career->GetStats().StartTracking();
    lineRequest.ownerTag = 1;
    cameraRequest.ownerTag = 1;
    cameraRequest.toSender = 0;
}

// Covers a store destroyed before Unload reached its release step. After a normal unload the
// pointers are already null and this does nothing.
GSStoreState::~GSStoreState() { ReleaseResourceSound(); }

// A null location counts as a town, not as a sub-trader.
bool GSStoreState::AtSubTrader() const { return location != nullptr && location->HasSubTrader(); }

// Sales are looked at first: a visit with purchases only is Even whatever the tracked profit says,
// and one with neither is NoTrade. After a sale the limits are exclusive: 101 is Profit, -101 is
// Loss, and everything from -100 to 100 is Even.
VisitResult GSStoreState::ComputeVisitResult(const CareerStats& stats) {
    const bool sold = stats.GetTrackedSales() > 0;
    if (!sold) {
        return stats.GetTrackedPurchases() > 0 ? VisitResult::Even : VisitResult::NoTrade;
    }
    if (stats.GetTrackedProfit() > 100) return VisitResult::Profit;
    if (stats.GetTrackedProfit() < -100) return VisitResult::Loss;
    return VisitResult::Even;
}

// Starting from kFirstIdleDelay the waits run 10, 30, 90 and then 180, because 270 is cut to the
// longest delay; from there it stays at 180.
float GSStoreState::NextIdleDelay(float delay) {
    const float next = delay * 3.0f;
    return next > kLongestIdleDelay ? kLongestIdleDelay : next;
}

int32_t GSStoreState::FarewellLine(VisitResult result) {
    switch (result) {
    case VisitResult::NoTrade: return 7;
    case VisitResult::Profit: return 6;
    default: return 8;
    }
}

// --- Set-up and menu ---------------------------------------------------------------------

void GSStoreState::BuildMenu() {
    // Each text must stand at the index of its action. Text 126 is the leave entry: fourth in a
    // town, but third at a sub-trader, where text 178 (quit) takes the last place. The swap of
    // actions below keeps the two in step.
    static const uint32_t kTown[4] = {121, 122, 123, 126};
    static const uint32_t kSubTrader[4] = {121, 122, 126, 178};
    const bool sub = AtSubTrader();
    for (int32_t i = 0; i < 4; ++i) {
        // Plain and wide texts alike: the slider draws wide ones.
        text::Get(sub ? kSubTrader[i] : kTown[i]).ToWide(menuWide[i], 64);
        // Points into a member buffer, so the pointers given to the slider stay valid as long as
        // this state lives.
        menuTexts[i] = menuWide[i];
    }
    if (sub) {
        // Only the last two entries differ; buying and selling keep indices 0 and 1 in both menus.
        actions[2] = ACTION_LEAVE;
        actions[3] = ACTION_UPGRADE_OR_QUIT;
    }
    AttachDialog(&strip, 0);
    strip.GetItemList().Resize(1);
    strip.SetAlignment(1, 2);
    strip.SetPosition(320, 470, true);
    strip.SetDepth(65336);
    strip.GetFrame().ShapeWide();
    slider = new MenuSlider(nullptr, menuTexts, 4, 0, true);
    // A result of 0 means the strip did not take the slider, so it is freed here. Update and
    // OnMenuAccept both test for the null left behind, so the store then runs without a working
    // menu.
    if (strip.GetItemList().AddItem(slider, false) == 0) {
        delete slider;
        slider = nullptr;
    }
    strip.ActivateFocusGroup();
    strip.Show();
}

void GSStoreState::Setup() {
    GSDialogState::Setup();
    // Cleared on each visit, so ShowJurorTip waits until a tab has been closed in this one.
    g_StoreTabClosed = 0;
    CareerState* career = StoreCareer();
    if (AtSubTrader()) {
        SendToCutScene("USERCAMERACONTROL", 1, cameraRequest.Handle());
        if (g_PlayerProfile != nullptr) {
            // Tested before the flag is set, so only the change from 0 to 1 marks the profile.
            // Both happen ahead of the auto-save below, which looks at IsChanged and should store
            // the flag as well.
            if (g_PlayerProfile->m_AtSubTrader == 0) g_PlayerProfile->SetChanged();
            g_PlayerProfile->m_AtSubTrader = 1;
        }
        // The first visit after the sat-nav's start saves the journey so far.
        if (g_SubTraderAutoSave != 0 && g_PlayerProfile != nullptr && g_PlayerProfile->IsChanged() &&
            !CallLoadSaveLauncher(this, GAMESAVEMODE_AUTOSAVE, nullptr)) {
            DebugPrint("WARNING: Store: the auto-save at the sub-trader could not be started\n");
        }
        // Cleared even if the save was skipped or could not start, so later sub-trader visits do
        // not try again until the flag is set anew.
        g_SubTraderAutoSave = 0;
        inputEnabled = true;
    } else {
        // Cleanup undoes this under the same AtSubTrader test; the two conditions must stay alike
        // or the world would remain muted.
        if (g_Services.muteWorld != nullptr) g_Services.muteWorld(true);
        if (location != nullptr && g_GameWorld != nullptr) {
            // Each town has its own gallery condition, seven above its point number: point 3 sets
            // condition 10.
            g_GameWorld->m_GalleryMap.SetConditionMet(location->m_APointNumber + 7, true);
        }
    }
    if (GSTopState* top = GSTopState::Instance()) top->EnableButtonPrompts();
    // Must be known before Load reaches CreateTabs, which hands this pointer to all three tabs. It
    // may be null; the greeting below then falls back to the one for a first meeting.
    trader = g_GameWorld != nullptr ? g_GameWorld->FindTraderAtLocation(location) : nullptr;
    loadStep = unloadStep = leaveStep = 0;
    BuildMenu();
    if (townMode) {
        const bool met = trader != nullptr && trader->m_Met != 0;
        const int32_t greeting = met && trader != nullptr && career != nullptr
                                     ? trader->NextVisitVersion(career->GetCharacterIndex())
                                     : 0;
        // For a trader already met, the low byte is 2 and the greeting version sits above it:
        // version 3 gives 3 * 256 + 2 = 770. A trader not yet met, or none at all, gives plain 1.
        introLineCode = met ? greeting * 256 + 2 : 1;
        initialLines[0].key = 0;
        // Filled in before createScene, which receives this array.
        initialLines[0].blockCode = introLineCode;
        States::BaseState* scene = g_Services.createScene != nullptr ? g_Services.createScene(location, initialLines)
                                                                       : nullptr;
        if (scene != nullptr) {
            // The scene takes sub-state 3, next to the tabs at 0 to 2, so CreateTabs can later add
            // them without a clash.
            CascadeSubState(kSceneSubState, scene);
            hasScene = true;
        } else {
            DebugPrint("Store: no 3D scene for this town; the storekeeper stays silent\n");
            GoOnWithoutScene();
        }
    } else {
        // Only the menu is shown here. Input was opened above for a sub-trader; otherwise it waits
        // for the ENABLE message.
        menuShown = true;
    }
    soundRequest[0] = '\0';
    bindSample = false;
    idles = upgrades = 1;
}

// Used both when Setup gets no scene and when a queued scene reports NO3DSCENE. Clearing hasScene
// lifts the phase tests on drawing and dialog updates, makes OnMessage ignore the cut-scene
// replies, and lets the leave sequence start without waiting for phase 8.
void GSStoreState::GoOnWithoutScene() {
    hasScene = false;
    inputEnabled = true;
    menuShown = true;
    phase = 4;
}

void GSStoreState::CreateTabs() {
    auto* buy = new GSBuyState(storeArchive, trader);
    if (trader != nullptr && trader->m_NameId == kTipTrader) buy->SetTipSeen(true);
    States::BaseState* tabs[3] = {buy, new GSSellState(storeArchive, trader),
                                  new GSUpgradeTruckState(storeArchive, trader)};
    // The ids double as the values of wantedTab and currentTab: 0 buy, 1 sell, 2 upgrade. All tabs
    // start minimised; SwitchTabs opens one by clearing that.
    for (int32_t id = 0; id < 3; ++id) {
        tabs[id]->SetMinimized(true);
        SpawnSubState(id, tabs[id], false, false);
    }
    // -1 stands for no open tab, which is when the menu strip has the input.
    wantedTab = currentTab = -1;
}

// Polled until it returns 0; -1 asks for another call. A step that is not ready returns without
// moving loadStep and so is tried again. The store archive is requested in step 1 but only waited
// for in step 6, so the icon work in between runs while it streams.
int32_t GSStoreState::Load() {
    switch (loadStep) {
    case 0:
        if (!AtSubTrader() && g_Services.waitLocalState != nullptr && !g_Services.waitLocalState(kSceneLocalState)) {
            return -1;
        }
        // Without archives all streaming and icon steps are skipped and only the tabs are made.
        loadStep = withoutArchives ? 7 : 1;
        return -1;
    case 1: {
        const int32_t slots = bank != nullptr ? T_ARCBANK::SlotsForArchive(kStoreArchive, bank, false) : -1;
        // Asks for one slot more than the archive was counted to need, so a count of 6 requests 7.
        // A null bank or a count of 0 or less streams nothing and takes the error path below.
        storeArchive = slots > 0 ? bank->StreamArchive(kStoreArchive, slots + 1, -1, 0) : nullptr;
        if (storeArchive == nullptr) {
            // Without its archive the store cannot show: the visit ends back at the post.
            DebugPrint("ERROR: Store: the archive %s could not be streamed; leaving the store\n", kStoreArchive);
            // Loading reports success, but the first Update goes straight into the leave sequence.
            // hasScene is cleared because no farewell will be played, and waiting for its end
            // would hold the store open for good.
            leaving = true;
            hasScene = false;
            loadStep = 8;
            return 0;
        }
        storeWait.Reset();
        loadStep = 2;
        return -1;
    }
    case 2:
        if (!ResourceIcons::Unload()) return -1;
        loadStep = 3;
        return -1;
    case 3:
        if (!ResourceIcons::Load(true)) return -1;
        loadStep = 4;
        return -1;
    case 4:
        if (!StoreIconSet::Get().Unload()) return -1;
        // A sub-trader store skips loading the icon set after its unload and goes straight to
        // waiting for the archive.
        loadStep = AtSubTrader() ? 6 : 5;
        return -1;
    case 5:
        if (!StoreIconSet::Get().Load(true)) return -1;
        loadStep = 6;
        return -1;
    case 6: {
        const WaitStatus status = storeWait.Poll(kStoreArchive, ArchiveWaitStatus(storeArchive));
        if (status == WaitStatus::Busy) return -1;
        if (status == WaitStatus::Failed) {
            DebugPrint("ERROR: Store: the archive %s failed to load; leaving the store\n", kStoreArchive);
            ReleaseArchive(&storeArchive);
            leaving = true;
            hasScene = false;
            loadStep = 8;
            return 0;
        }
        loadStep = 7;
        return -1;
    }
    case 7:
        CreateTabs();
        loadStep = 8;
        return 0;
    default:
        return 0;
    }
}

// --- Per frame -----------------------------------------------------------------------------

GSStoreTabState* GSStoreState::Tab(int32_t id) const {
    // The range check also keeps out sub-state 3, which is the scene and must not be cast to a
    // tab. For -1 the result is null, which SwitchTabs relies on when no tab is open.
    return id >= 0 && id < 3 ? static_cast<GSStoreTabState*>(GetSubState(id)) : nullptr;
}

// Brings the open tab in line with wantedTab, which messages and menu presses merely set. Going
// from buy to sell, tab 0 must first agree through CanSwitchTab; it is then minimised, tab 1 is
// restored, and currentTab becomes 1.
void GSStoreState::SwitchTabs() {
    if (wantedTab == currentTab) return;
    if (wantedTab != -1 && Tab(wantedTab) == nullptr) {
        // A number that names no tab (or a tab that could not be made) would close the
        // open one and open nothing: the store would draw nothing and take no back.
        DebugPrint("ERROR: Store: there is no tab %d; the store stays as it is\n", wantedTab);
        wantedTab = currentTab;
        return;
    }
    bool refused = false;
    GSStoreTabState* current = Tab(currentTab);
    if (wantedTab == -1) {
        if (current == nullptr || current->CanSwitchTab()) {
            if (current != nullptr) {
                current->SetMinimized(true);
                g_StoreTabClosed = 1;
            }
        } else {
            refused = true;
        }
    } else {
        GSStoreTabState* wanted = Tab(wantedTab);
        if (current != nullptr) {
            if (current->CanSwitchTab()) {
                current->SetMinimized(true);
                g_StoreTabClosed = 1;
            } else {
                refused = true;
            }
        }
        if (!refused && wanted != nullptr && wanted->CanSwitchTab()) wanted->SetMinimized(false);
    }
    SendToCutScene("USERCAMERACONTROL", 1, cameraRequest.Handle());
    // After a refusal the two numbers stay different, so the switch is tried again on each Update
    // until the open tab lets go or wantedTab changes.
    if (!refused) currentTab = wantedTab;
}

void GSStoreState::PollTrailerSwaps() {
    while (pendingTrailerSwaps > 0) {
        // A swap still under way ends the call and keeps the count, so the next Update or Unload
        // polls the same one again.
        if (g_Services.swapTrailer != nullptr && !g_Services.swapTrailer(trailerType)) return;
        --pendingTrailerSwaps;
        // The career may have moved on to another trailer since the message came, so the next
        // pending swap uses the current type.
        if (CareerState* career = StoreCareer()) trailerType = career->GetTrailerType();
    }
}

int32_t GSStoreState::Update() {
    if (CareerState* career = StoreCareer()) shownCash = career->GetCash();
    if (slider != nullptr) {
        CareerState* career = StoreCareer();
        // With no cargo there is nothing to sell. OnMenuAccept refuses a locked entry, so the sell
        // tab cannot be opened from the menu.
        slider->SetValueLocked(ACTION_SELL, career == nullptr || !career->HasCargo());
    }
    // From here on only the leave sequence runs: no tab switches, prompts, idle lines or trailer
    // polling. Trailer swaps still pending are finished in Unload.
    if (leaving) {
        return RunLeaveSequence();
    }
    if (currentTab == -1) {
        // The tip is held back while a load screen is requested. Both the tip and the menu are
        // left alone while a tab is open.
        if (GSTopState* top = GSTopState::Instance(); top == nullptr || !top->IsLoadScreenRequested()) ShowJurorTip();
        GSDialogState::Update();
    }
    if (townMode && hasScene) DriveCutScene();
    SwitchTabs();
    AddPrompts();
    PollTrailerSwaps();
    UpdateResourceSound();
    return -1;
}

void GSStoreState::ShowJurorTip() {
    if (g_JurorTipShown || !g_StoreTabClosed || g_GameWorld == nullptr) return;
    const Juror* juror = g_GameWorld->GetCurrentJuror();
    CareerState* career = StoreCareer();
    if (juror == nullptr || career == nullptr || !juror->CanBePaid(career->GetCash())) return;
    const uint32_t town = juror->m_currLocation != nullptr ? uint32_t(juror->m_currLocation->m_NameId) : 0;
    lstring tip;
    tip.Format(text::Get(uint32_t(kJurorTip)), text::Get(town), text::Get(uint32_t(juror->m_nameId)));
    // Marked as shown only when the tip really came up; otherwise the next Update tries again.
    if (StoreUi::ShowTip(kJurorTip, &tip, this)) g_JurorTipShown = 1;
}

void GSStoreState::AddPrompts() {
    GSTopState* top = GSTopState::Instance();
    if (top == nullptr) return;
    top->AddButtonPrompt(45, 659);
    if (currentTab == -1) {
        top->AddButtonPrompt(29, 384);
        top->AddButtonPrompt(28, 59);
    }
}

// While a scene exists, only phases 4 to 6 let the store's interface show. Draw and
// CanUpdateDialog make the same test, so a change to the range belongs in all three; otherwise a
// menu could take input unseen or be drawn but dead.
bool GSStoreState::IsCashShown() const {
    const bool phaseShows = !townMode || !hasScene || (phase >= 4 && phase <= 6);
    return phaseShows && !leaving && (menuShown || currentTab != -1);
}

void GSStoreState::Draw() {
    const bool phaseShows = !townMode || !hasScene || (phase >= 4 && phase <= 6);
    if (currentTab == -1 && menuShown && phaseShows) {
        GSDialogState::Draw();
    }
    if (IsCashShown()) {
        lstring cash;
        const lstring amount(GSMenuGraphics::FormatCash(shownCash), false);
        cash.Format(text::Get(uint32_t(kCashText)), amount);
        // The rectangle is given as position and size, so the right-aligned text ends at x = 400 +
        // 228 = 628.
        StoreUi::DrawText(StoreUi::MenuFont("smallFont"), cash, Rect{400, 8, 228, 16}, kCashDepth, 0xFFFFFFFFu, 1.0f,
                          TextStyle::ALIGN_RIGHT);
    }
}

bool GSStoreState::CanUpdateDialog() {
    if (!townMode || !hasScene) return true;
    return phase >= 4 && phase <= 6;
}

void GSStoreState::SetMessagePriority(States::GSMessage* message) {
    message->priority = message->fromMenu != 0 && message->code == MENU_PRESSED &&
                                message->itemId == MenuPanel::ID_BACK
                            ? 1
                            : 0;
}

// --- Messages ------------------------------------------------------------------------------

void GSStoreState::OnMessage(States::GSMessage* message) {
    // The order of the tests matters. Cut-scene replies come first and count only with a scene;
    // then come messages that must work while input is still closed, such as ENABLE; the
    // inputEnabled test further down drops all tab, trailer and menu messages until the greeting
    // is over.
    const char* text = message->text;
    if (townMode && hasScene) {
        if (std::strcmp(text, "CSDONEZOOMIN") == 0) { PlayIntro(); return; }
        if (std::strcmp(text, "CSDONEINTRO") == 0) {
            // With a scene this is where the player first gets control: the zoom-in reply starts
            // the greeting, and the reply to the greeting opens input and menu.
            inputEnabled = true;
            menuShown = true;
            PlayMenuWait();
            return;
        }
        if (std::strcmp(text, "CSDONEIDLE") == 0 || std::strcmp(text, "CSDONEUPGRADE") == 0) {
            PlayMenuWait();
            return;
        }
        // Phase 8 is what the first step of RunLeaveSequence waits for.
        if (std::strcmp(text, "CSDONEOUTRO") == 0) { phase = 8; return; }
        if (std::strcmp(text, "MOVING_TO_UPGRADES") == 0) {
            // The text comes from this state itself when the upgrade tab is picked. In other
            // phases it is swallowed, so the line does not cut into another one.
            if (phase == 4) PlayUpgrade();
            return;
        }
        if (std::strncmp(text, "NUM_", 4) == 0) {
            CountSubLines(text, message->value);
            return;
        }
    }
    if (std::strcmp(text, "NO3DSCENE") == 0) {
        // A repeated report finds hasScene already false and is ignored.
        if (townMode && hasScene) {
            DebugPrint("Store: the 3D scene could not start; the storekeeper stays silent\n");
            GoOnWithoutScene();
        }
        return;
    }
    if (std::strcmp(text, "ENABLE") == 0) {
        // With a scene, input stays closed here and opens only after the greeting; without one
        // this message opens it directly.
        if (townMode && hasScene) {
            SendToCutScene("DIS-SKIP", 0, 0);
            phase = 1;
            AskSubLines(10, "NUM_UPGRADES");
        } else {
            inputEnabled = true;
        }
        return;
    }
    if (std::strcmp(text, "PLAYRESSND") == 0) {
        // A request that comes before the sample is loaded and bound, or when no slot is free, is
        // dropped and not made up for later.
        if (sampleArchive != nullptr && sampleArchive->IsLoaded() && resourceSound != nullptr &&
            resourceSound->AcquireSlot()) {
            resourceSound->SetVolume(Sound::kMaxVolume);
            resourceSound->Play();
        }
        return;
    }
    // The confirm dialog joins its tag and the chosen letter: EXIT:QUITGAME with Y arrives as this
    // text. The answer N matches no test here and so changes nothing.
    if (std::strcmp(text, "EXIT:QUITGAME:Y") == 0) {
        if (g_Services.quitGame != nullptr) g_Services.quitGame();
        LeaveState();
        return;
    }
    if (std::strcmp(text, "LOADRESSND") == 0) {
        // A value of 12 asks for Resource12. There is room for one request only, so a newer one
        // replaces any that UpdateResourceSound has not yet taken up.
        std::snprintf(soundRequest, sizeof soundRequest, "Resource%d", message->value);
        bindSample = false;
        return;
    }
    if (!inputEnabled) {
        return;
    }
    if (std::strcmp(text, "CLOSEBUYSELLUPGRADE") == 0) { wantedTab = -1; return; }
    // The number is taken unchecked; SwitchTabs rejects one that names no tab.
    if (std::strcmp(text, "CHANGESUBSTATE") == 0) { wantedTab = message->value; return; }
    if (std::strcmp(text, "PROMPTTRAILER") == 0) { OfferTrailer(message->value); return; }
    if (std::strcmp(text, "TRAILER:Y") == 0) { BuyOfferedTrailer(); return; }
    // Any answer but Y withdraws the offer. The eight characters include the colon, so TRAILERSWAP
    // does not match here.
    if (std::strncmp(text, "TRAILER:", 8) == 0) {
        offeredResource = -1;
        offeredItem = nullptr;
        return;
    }
    if (std::strcmp(text, "TRAILERSWAP") == 0) {
        ++pendingTrailerSwaps;
        if (CareerState* career = StoreCareer()) trailerType = career->GetTrailerType();
        return;
    }
    // Only noted now: 1 means a swap is due, and RunLeaveSequence carries it out behind the load
    // screen and sets 2.
    if (std::strcmp(text, "TRUCKSWAP") == 0) { truckSwap = 1; return; }
    if (std::strcmp(text, "SUBSTATEBUY") == 0 || std::strcmp(text, "SUBSTATESELL") == 0 ||
        std::strcmp(text, "SUBSTATEUP") == 0) {
        // The first eight characters, SUBSTATE, are common to all three texts, so index 8 is the
        // letter that tells them apart: B, S or U.
        wantedTab = text[8] == 'B' ? 0 : (text[8] == 'S' ? 1 : 2);
        // From now on the menu opens tabs directly instead of going through these messages.
        firstTabChosen = true;
        if (wantedTab == 2) Broadcast(kStateName, "MOVING_TO_UPGRADES", 0);
        menuShown = true;
        return;
    }
    if (message->fromMenu != 0 && message->code == MENU_PRESSED) {
        if (message->itemId == MenuPanel::ID_SELECT) {
            OnMenuAccept();
        } else if (message->itemId == MenuPanel::ID_BACK) {
            OnBack();
        }
    }
}

void GSStoreState::OnMenuAccept() {
    if (slider == nullptr || currentTab != -1) return;
    const int32_t value = slider->GetValue();
    // A locked entry can still be the slider's value, so it is refused here as well.
    if (value < 0 || value > 3 || slider->IsValueLocked(value)) return;
    const bool sub = AtSubTrader();
    // A message to this state itself is sent after the queue is cleared, or it would be
    // cleared with the menu's other presses and the tab would never open.
    const char* toSelf = nullptr;
    switch (actions[value]) {
    case ACTION_BUY:
    case ACTION_SELL: {
        // The action values for buy and sell equal their tab ids, so no mapping is needed.
        const int32_t tab = actions[value];
        // Without a scene nobody answers with the tab's message: the tab opens at once.
        if (sub || firstTabChosen || !hasScene) {
            wantedTab = tab;
        } else {
            // The first pick in a town with a scene hides the menu and goes by way of a message;
            // its handler sets the tab and shows the menu again.
            toSelf = tab == 0 ? "SUBSTATEBUY" : "SUBSTATESELL";
            menuShown = false;
        }
        break;
    }
    case ACTION_UPGRADE_OR_QUIT:
        if (sub) {
            auto* ask = new GSConfirmDialogState(&text::Get(43), &text::Get(24), kStateName, "EXIT:QUITGAME");
            SpawnState(ask, false, false);
            ask->AddChoice(21, 'Y', false);
            ask->AddChoice(22, 'N', true);
        } else {
            if (firstTabChosen || !hasScene) wantedTab = 2;
            else menuShown = false;
            // Sent even when the tab was already set directly, because the handler is also what
            // announces the move to the upgrades and so triggers the storekeeper's line.
            toSelf = "SUBSTATEUP";
        }
        break;
    default:
        Leave();
        break;
    }
    ClearMessages();
    if (toSelf != nullptr) Broadcast(kStateName, toSelf, 0);
}

void GSStoreState::OnBack() {
    if (currentTab == -1) {
        Leave();
    } else if (GSStoreTabState* tab = Tab(currentTab)) {
        // A tab that cannot be left yet only closes its overlays on this press; another press is
        // needed to close the tab itself.
        if (tab->CanSwitchTab()) wantedTab = -1;
        else tab->CloseOverlays();
    }
    ClearMessages();
}

void GSStoreState::Leave() {
    if (!townMode) {
        const CareerState* career = StoreCareer();
        const VisitResult result =
            career != nullptr ? ComputeVisitResult(const_cast<CareerState*>(career)->GetStats()) : VisitResult::NoTrade;
        // Sent before the state is left. A visit with a profit of 250, for example, reports 1.
        Broadcast(kSubTraderCamera, "PL_VALUE", int32_t(result), 0);
        LeaveState();
        return;
    }
    // A second press during the farewell must not start it again.
    if (leaving) return;
    leaving = true;
    if (hasScene) PlayFarewell();
}

// The result is passed on by Update: -1 keeps the store running, 0 ends it. The steps wait for the
// farewell, put up the load screen, let one update pass, and then swap the truck if one is due.
int32_t GSStoreState::RunLeaveSequence() {
    switch (leaveStep) {
    case 0:
        if (townMode && hasScene && phase != 8) return -1;
        if (GSTopState* top = GSTopState::Instance()) top->PushLoadScreen(true);
        leaveStep = 1;
        return -1;
    case 1:
        leaveStep = 2;
        return -1;
    case 2:
        if (truckSwap == 1) {
            // Polled until it reports done; the step and truckSwap stay as they are meanwhile.
            if (g_Services.swapTruck != nullptr && !g_Services.swapTruck(AtSubTrader())) return -1;
            truckSwap = 2;
        }
        leaveStep = 3;
        return -1;
    default:
        return 0;
    }
}

void GSStoreState::Stop() {
    GSDialogState::Stop();
    // A store that left by its own sequence has already put up the load screen, so the fade is
    // only for one stopped in another way.
    if (!leaving && !AtSubTrader()) {
        if (GSTopState* top = GSTopState::Instance()) top->PushFade(true, false);
    }
}

// Works like Load, one step per call, and puts the icons back for the rest of the game: each
// Load(false) answers a Load(true). The base class unloads last and supplies the final result.
int32_t GSStoreState::Unload() {
    switch (unloadStep) {
    case 0:
        if (GSTopState::Instance() != nullptr && !GSTopState::IsFadeComplete()) return -1;
        unloadStep = 1;
        return -1;
    case 1:
        PollTrailerSwaps();
        // Swaps left over because Update stopped polling while leaving are completed before
        // anything is released.
        if (pendingTrailerSwaps > 0) return -1;
        unloadStep = withoutArchives ? 6 : 2;
        return -1;
    case 2:
        if (!ResourceIcons::Unload()) return -1;
        unloadStep = 3;
        return -1;
    case 3:
        if (!ResourceIcons::Load(false)) return -1;
        unloadStep = 4;
        return -1;
    case 4:
        if (!StoreIconSet::Get().Unload()) return -1;
        unloadStep = 5;
        return -1;
    case 5:
        if (!StoreIconSet::Get().Load(false)) return -1;
        unloadStep = 6;
        return -1;
    case 6:
        if (storeArchive != nullptr) ReleaseArchive(&storeArchive);
        ReleaseResourceSound();
        unloadStep = 7;
        return -1;
    case 7:
        // Waits until the bank no longer lists the archive, so the state does not finish while its
        // release is still under way.
        if (!withoutArchives && IsArchiveListed(kStoreArchive)) return -1;
        unloadStep = 8;
        return GSDialogState::Unload();
    default:
        return GSDialogState::Unload();
    }
}

void GSStoreState::Cleanup() {
    // Torn down before its unload gave the icon set back (the program closed over the
    // store): the set lets its archives go now, before the program's clean-up frees them.
    if (unloadStep < 6) StoreIconSet::Get().ReleaseAll();
    CareerState* career = StoreCareer();
    // Ends the tracking begun in the constructor. A store torn down early also comes through here,
    // so a visit is not left open.
    if (career != nullptr) career->GetStats().StopTracking();
    if (g_Services.muteWorld != nullptr && !AtSubTrader()) g_Services.muteWorld(false);
    strip.DeactivateFocusGroup();
    if (GSTopState* top = GSTopState::Instance()) {
        top->DisableButtonPrompts();
        if (!AtSubTrader()) top->PopLoadScreen();
    }
    // Strictly above the limit: a total profit of 75000 does not count, 75001 does.
    if (career != nullptr && career->GetStats().GetTotalProfit() > kGalleryCareerTotal && g_GameWorld != nullptr) {
        g_GameWorld->m_GalleryMap.SetConditionMet(kGalleryCareerCondition, true);
    }
    GSDialogState::Cleanup();
}

// --- Trailer offer -------------------------------------------------------------------------

void GSStoreState::OfferTrailer(int32_t resourceIndex) {
    if (g_GameWorld == nullptr || resourceIndex < 0 || resourceIndex >= WORLD_RESOURCES) return;
    const ResourceDef* resource = &g_GameWorld->m_Resources[resourceIndex];
    // A resource without a container type has no trailer to offer.
    if (resource->m_ContainerType == nullptr) return;
    offeredResource = resourceIndex;
    offeredItem = resource->m_ContainerType;
    offerTitle.Assign(text::Get(uint32_t(offeredItem->m_NameId)));
    offeredItem->FormatDescription(&offerText, trader);
    // The dialog is given pointers to the two texts, which is why they are members and not locals
    // of this call.
    auto* ask = new GSConfirmDialogState(&offerText, &offerTitle, kStateName, "TRAILER");
    // The question is put on top of the buy tab when there is one, but the answer still comes to
    // this state by name.
    States::BaseState* host = Tab(0) != nullptr ? static_cast<States::BaseState*>(Tab(0)) : this;
    host->SpawnState(ask, false, false);
    ask->AddChoice(21, 'Y', false);
    ask->AddChoice(22, 'N', true);
}

void GSStoreState::BuyOfferedTrailer() {
    if (offeredItem == nullptr || g_PlayerProfile == nullptr) return;
    offeredItem->Buy(g_PlayerProfile, trader, nullptr);
    if (GSStoreTabState* buy = Tab(0)) {
        // The buy tab is handed the record of the resource that led to the offer when its list is
        // rebuilt.
        const void* record = offeredResource >= 0 ? &g_GameWorld->m_Resources[offeredResource] : nullptr;
        buy->RefreshList(record);
    }
    offeredResource = -1;
    // Without an offered item a repeated Y returns at the top, so the trailer is not bought twice.
    offeredItem = nullptr;
}

// --- Resource sound ------------------------------------------------------------------------

void GSStoreState::ReleaseResourceSound() {
    // The sound is stopped and detached from its sample before the archive holding that sample is
    // released.
    if (resourceSound != nullptr) {
        resourceSound->Stop();
        resourceSound->ClearSample();
        delete resourceSound;
        resourceSound = nullptr;
    }
    if (sampleArchive != nullptr) SoundArchive::Release(reinterpret_cast<SoundArchive**>(&sampleArchive));
    sampleArchive = nullptr;
    sampleName[0] = '\0';
}

// Holds one sample archive at a time. With Resource3 loaded and Resource5 requested, one call
// releases the old archive and keeps the request, and the next call streams the new one. A request
// made while an archive is still loading waits.
void GSStoreState::UpdateResourceSound() {
    if (soundRequest[0] != '\0') {
        if (sampleArchive == nullptr) {
            sampleArchive = g_SoundBank != nullptr ? SoundArcBank_c::StreamArchive(g_SoundBank, soundRequest, 0, -1)
                                                   : nullptr;
            if (sampleArchive == nullptr) {
                // A missing sample is skipped: the pick goes on in silence.
                DebugPrint("Store: no samples %s\n", soundRequest);
            } else {
                std::snprintf(sampleName, sizeof sampleName, "%s", soundRequest);
                bindSample = true;
                sampleWait.Reset();
            }
            soundRequest[0] = '\0';
        } else if (sampleArchive->IsLoaded()) {
            if (resourceSound != nullptr) resourceSound->Stop();
            if (std::strcmp(sampleName, soundRequest) != 0) {
                ReleaseResourceSound();
            } else {
                soundRequest[0] = '\0';
            }
        }
    }
    if (sampleArchive != nullptr && bindSample) {
        const WaitStatus status = sampleWait.Poll(sampleName, SoundArchiveWaitStatus(sampleArchive));
        if (status == WaitStatus::Failed) {
            ReleaseResourceSound();
            bindSample = false;
        } else if (status == WaitStatus::Done) {
            bindSample = false;
            if (resourceSound == nullptr) resourceSound = new Sound();
            // Once ICON is bound, PLAYRESSND has something to play.
            resourceSound->SetSample(sampleArchive, "ICON", false);
        }
    }
}

void InstallTownStore() {
    StoreServices services;
    services.waitLocalState = [](int32_t type) {
        GSGameState* game = GSGameState::GetInstance();
        // With no running game there is no local state to wait for, so the wait counts as over.
        return game == nullptr || game->WaitLocalState(type);
    };
    services.swapTrailer = [](int32_t trailerType) { return SwapPlayerTrailer(trailerType); };
    services.swapTruck = [](bool atSubTrader) { return SwapPlayerTruck(atSubTrader); };
    services.quitGame = &QuitRunningGame;
    services.muteWorld = [](bool mute) { MuteWorldSounds(mute, Land::LOADED_ENTRIES); };
    services.createScene = [](Location* town, StoreInitialLine* block) -> States::BaseState* {
        // A null result makes Setup go on without a storekeeper.
        if (town == nullptr || GSStore3DState::FindShop(town->m_APointNumber) == nullptr) return nullptr;
        return new GSStore3DState(town, block);
    };
    GSStoreState::SetServices(services);
    GSTradingPost::SetShopMaker([](Location* town) -> States::BaseState* {
        auto* store = new GSStoreState(town, nullptr);
        // Set before the store is handed over, because Setup chooses between scene and plain menu
        // by it.
        store->SetTownMode(true);
        return store;
    });
}

GSStoreState* SpawnStore(States::BaseState* parent, Location* location, bool townMode) {
    // Without a parent no store is made, so callers must expect null.
    if (parent == nullptr) return nullptr;
    auto* store = new GSStoreState(location, nullptr);
    store->SetTownMode(townMode);
    parent->SpawnState(store, false, false);
    return store;
}
