#pragma once
// The store: its three tabs (buy, sell, upgrade) as minimised sub-states, a one-line menu
// strip at the bottom from which the player picks a tab or leaves, and, in a town, the
// storekeeper's cut-scene lines (zoom-in, greeting, idle chatter, the upgrade line and a
// farewell chosen by how the visit went).
//
// Town mode: the trading post spawns the store (SpawnStore). A 3D scene is queued through
// the registered scene factory; without one (no factory, a town outside the six shops,
// a scene that is refused), or when its cut-scene cannot start ("NO3DSCENE"), the store
// has no cut-scene: input is enabled at once and leaving needs no farewell (logged).
// Sub-trader mode: no scene and no lines; leaving reports the visit result to
// "GSSubTraderCameraState" as "PL_VALUE".
//
// What the store needs of the game state (waiting for its local state, the trailer and
// truck swaps, quitting, muting the world) comes through StoreServices, which the game
// registers (InstallTownStore); a service left unset counts as done at once. The
// auto-save at a roadside sub-trader (once after each start of the sat-nav, of a changed
// profile) goes through the load/save launcher hook.

#include "camera/cutscene/CutSceneRequest.h"
#include "core/LString.h"
#include "core/RandNum.h"
#include "frontend/LoadWait.h"
#include "states/gui/DialogState.h"
#include "states/menu/MenuPanel.h"
#include "trading/towns/GSStore3DState.h"

#include <cstdint>

class Archive;
class CareerStats;
class Location;
class MenuSlider;
class T_ARCBANK;
class Trader;

// A town state's line request: the reply text and value the cut-scene sends back when
// the requested line has finished (or cannot play), to the requester or to
// "CutSceneState", and the cut-scene it belongs to.
using CutSceneLineRequest = CutSceneReplyRecord;

// How the visit went.
enum class VisitResult : int32_t { NoTrade = 0, Profit = 1, Loss = 2, Even = 3 };


struct StoreServices {
    // True once no local state of the type runs.
    bool (*waitLocalState)(int32_t type) = nullptr;
    // Polled; true once done.
    bool (*swapTrailer)(int32_t trailerType) = nullptr;
    bool (*swapTruck)(bool atSubTrader) = nullptr;
    // Ends the game and brings the front end back, as the pause menu's quit does.
    void (*quitGame)() = nullptr;
    // Point sounds, movers and smashable sounds off (true) or back on.
    void (*muteWorld)(bool mute) = nullptr;
    // The store's 3D scene for the town, queued as cascaded sub-state 3; null: none.
    States::BaseState* (*createScene)(Location* town, StoreInitialLine* block) = nullptr;
};

class GSStoreState : public GSDialogState {
public:
    static constexpr const char* kStateName = "GSStoreState";
    static constexpr const char* kCutSceneState = "CutSceneState";
    static constexpr const char* kSubTraderCamera = "GSSubTraderCameraState";
    static constexpr int32_t kSceneSubState = 3;
    static constexpr float kFirstIdleDelay = 10.0f;
    static constexpr float kLongestIdleDelay = 180.0f;
    static constexpr int32_t kGalleryCareerCondition = 115;
    static constexpr int32_t kGalleryCareerTotal = 75000;
    enum Action : int32_t { ACTION_BUY = 0, ACTION_SELL = 1, ACTION_UPGRADE_OR_QUIT = 2, ACTION_LEAVE = 3 };

    // A null bank means the graphics bank.
    GSStoreState(Location* location, T_ARCBANK* bank);
    ~GSStoreState() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;
    void SetMessagePriority(States::GSMessage* message) override;
    bool CanUpdateDialog() override;

    void SetTownMode(bool on) { townMode = on; }
    bool IsTownMode() const { return townMode; }
    // Loads with no archive at all (the tabs draw without their images).
    void SetWithoutArchives(bool on) { withoutArchives = on; }

    // From the store-visit record of the career statistics.
    static VisitResult ComputeVisitResult(const CareerStats& stats);
    // The wait before the next idle line: three times the last, at most 180 s.
    static float NextIdleDelay(float delay);
    // The farewell line of a visit result: 7 no trade, 6 profit, 8 otherwise.
    static int32_t FarewellLine(VisitResult result);

    static void SetServices(const StoreServices& services);
    static const StoreServices& GetServices();

    int32_t GetPhase() const { return phase; }
    int32_t GetCurrentTab() const { return currentTab; }
    int32_t GetWantedTab() const { return wantedTab; }
    bool IsInputEnabled() const { return inputEnabled; }
    bool IsMenuShown() const { return menuShown; }
    // The player's cash stands at the screen's top right while the store's menu or one
    // of its tabs shows (the HUD with its cash is off in town); the amount follows the
    // career every frame.
    bool IsCashShown() const;
    int32_t GetShownCash() const { return shownCash; }
    bool IsLeaving() const { return leaving; }
    bool HasScene() const { return hasScene; }
    float GetCountdown() const { return countdown; }
    float GetIdleDelay() const { return idleDelay; }
    Trader* GetTrader() const { return trader; }
    Location* GetLocation() const { return location; }
    MenuSlider* GetMenuSlider() const { return slider; }
    MenuStrip& GetStrip() { return strip; }
    const StoreInitialLine& GetInitialLine(int32_t i) const { return initialLines[i]; }
    int32_t GetPendingTrailerSwaps() const { return pendingTrailerSwaps; }
    int32_t GetTruckSwapState() const { return truckSwap; }
    const char* GetResourceSoundRequest() const { return soundRequest; }
    bool AtSubTrader() const;

private:
    void BuildMenu();
    void CreateTabs();
    // No storekeeper: the menu takes input at once and leaving needs no farewell.
    void GoOnWithoutScene();
    void SwitchTabs();
    void DriveCutScene();
    void PlayLine(int32_t newPhase, const char* reply, int32_t lineCode, bool withRequest, int32_t camera, bool skip);
    void PlayZoomIn();
    void PlayIntro();
    void PlayMenuWait();
    void PlayIdle();
    void PlayUpgrade();
    void PlayFarewell();
    void AskSubLines(int32_t line, const char* reply);
    void OnMenuAccept();
    void OnBack();
    void Leave();
    int32_t RunLeaveSequence();
    void UpdateResourceSound();
    void ReleaseResourceSound();
    void CountSubLines(const char* text, int32_t count);
    bool MenuButtonPressed() const;
    void AddPrompts();
    // Tip 662 once between two sat-nav starts, after a tab has closed, when the current
    // juror can be paid with the player's cash.
    void ShowJurorTip();
    void SendToCutScene(const char* text, int32_t code, int32_t value);
    class GSStoreTabState* Tab(int32_t id) const;
    void OfferTrailer(int32_t resourceIndex);
    void BuyOfferedTrailer();
    void PollTrailerSwaps();

    MenuStrip strip;
    MenuSlider* slider = nullptr;
    int32_t actions[4] = {ACTION_BUY, ACTION_SELL, ACTION_UPGRADE_OR_QUIT, ACTION_LEAVE};
    int32_t introLineCode = 1;
    Location* location;
    Trader* trader = nullptr;
    int32_t wantedTab = -1;
    int32_t currentTab = -1;
    Archive* storeArchive = nullptr;
    T_ARCBANK* bank;
    int32_t loadStep = 0;
    int32_t unloadStep = 0;
    int32_t leaveStep = 0;
    bool firstTabChosen = false;
    bool townMode = true;
    bool inputEnabled = false;
    bool menuShown = false;
    int32_t shownCash = 0;
    bool leaving = false;
    bool hasScene = false;
    bool withoutArchives = false;
    int32_t pendingTrailerSwaps = 0;
    int32_t trailerType = 0;
    int32_t truckSwap = 0;
    int32_t phase = 0;
    float countdown = 1.0f;
    float idleDelay = kFirstIdleDelay;
    ShuffleList idleLines;
    ShuffleList upgradeLines;
    int32_t idles = 1, upgrades = 1, exits = 0, noTradeExits = 0, profitExits = 0;
    CutSceneLineRequest lineRequest;
    CutSceneLineRequest cameraRequest;
    StoreInitialLine initialLines[3];
    int32_t offeredResource = -1;
    class StdUpgrade* offeredItem = nullptr;
    lstring offerText;
    lstring offerTitle;
    char soundRequest[32] = {};
    class SampleArchive* sampleArchive = nullptr;
    char sampleName[32] = {};
    class Sound* resourceSound = nullptr;
    bool bindSample = false;
    LoadWait storeWait;
    LoadWait sampleWait;
    // The menu's entries as wide texts (the text bank holds plain ones) and the slider's view of them.
    char16_t menuWide[4][64] = {};
    const char16_t* menuTexts[4] = {};
};

// Spawns the store as the parent's child (town mode unless the location has a
// sub-trader and the parent says otherwise); the store, or null when it could not be
// made.
GSStoreState* SpawnStore(States::BaseState* parent, Location* location, bool townMode);

// Lets the town's trading post open this store on "EXIT:SHOP".
void InstallTownStore();
