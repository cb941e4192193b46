#pragma once
// The town's trading post (local message 17): the town becomes the current location,
// the career is auto-saved when it has changed, the town's arrival cut-scene
// ("NTP_<tag>_<character's cut-scene id>.cut") plays, and once the cut-scene has begun its
// loop ("ENABLE") the post keeps its menu (GSTradingPostMenuState) open over the scene.
// From the menu the player opens the shop or the bar, quits to the front end (local
// message 12) or leaves the town through the sat-nav (local message 5).
//
// A cut-scene that ends without "ENABLE" (a missing or damaged file) does not hold the
// post: it enables itself (logged) and the menu opens over the standing scene. The load
// screens the post pushes are popped by the post, each once. A leave tip stops the first
// leave of a visit only: however the tips are set (every time, or a tip that shows
// again), the next leave goes on to the question, so the town can always be left.

#include "camera/cutscene/CutSceneRequest.h"
#include "gameplay/ingame/GSLocalMessage.h"
#include "gameplay/ingame/GSStagedState.h"

#include <cstddef>
#include <cstdint>

class Location;

class GSTradingPost : public GSStagedState {
public:
    static constexpr const char* kStateName = "GSTradingPost";
    static constexpr int32_t kLocalType = 17;
    static constexpr int32_t kCutSceneSubState = 57;
    static constexpr int32_t kLeaveTip = 476;     // leaving without the juror's town
    static constexpr int32_t kCargoTip = 477;     // leaving with cargo or short of cash
    static constexpr int32_t kLeaveTitleText = 126;
    static constexpr int32_t kLeaveEmptyText = 389; // the cab's hold is empty
    static constexpr int32_t kLeaveCargoText = 388;
    static constexpr int32_t kQuitTitleText = 24;
    static constexpr int32_t kQuitBodyText = 43;
    static constexpr int32_t kYesText = 21;
    static constexpr int32_t kNoText = 22;
    static constexpr int32_t kLowCash = 100;

    GSTradingPost(Location* town, bool arrival);
    ~GSTradingPost() override;

    // Registers the maker of local message 17 (the town of the message's action point).
    static void Register();

    void Setup() override;
    int32_t Load() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;
    int32_t UpdatePlay() override;

    // The cut-scene's end hook: "ENABLE" to the post, then the load screen of the
    // cut-scene's begin hook goes.
    static void OnCutSceneEnd();
    // "NTP_<tag>_<csid>.cut"; false (out emptied) when a part is missing or it does not fit.
    static bool MakeCutSceneName(const char* tag, const char* csid, char* out, size_t size);

    void AskQuit();
    // The leave tips, else the leave question.
    void AskLeave();
    // "CONFIRM:Y": back to the road through the sat-nav.
    void LeaveTown();

    Location* GetTown() const { return m_Town; }
    bool IsEnabled() const { return m_Enabled != 0; }
    bool IsQuitting() const { return m_Quitting != 0; }
    bool IsArrival() const { return m_Arrival != 0; }
    bool AreVehiclesLoaded() const { return m_VehiclesLoaded != 0; }
    int32_t GetMenuSelection() const { return m_MenuSelection; }
    const char* GetCutSceneName() const { return m_CutSceneName; }
    int32_t GetLoadScreensHeld() const { return m_LoadScreensHeld; }
    const CutSceneRequest& GetRequest() const { return m_Request; }

    // Makes the town's store; installed by the store's library at start-up (it builds on
    // this one). Without a maker the shop does not open (logged, the menu stays).
    using ShopMaker = States::BaseState* (*)(Location* town);
    static void SetShopMaker(ShopMaker maker) { s_ShopMaker = maker; }
    // The same for the town's bar.
    static void SetBarMaker(ShopMaker maker) { s_BarMaker = maker; }

protected:
    // The shop and the bar of the town, spawned as the child on "EXIT:SHOP"
    // and "EXIT:BAR"; null without a maker installed (logged, the menu stays).
    virtual States::BaseState* MakeShop(Location* town);
    virtual States::BaseState* MakeBar(Location* town);
    // Shows a tip once; true when it opened a dialog.
    virtual bool OpenTip(int32_t textId);

    virtual void PostLocal(const GSLocalMessage& message);
    // Spawns the menu as the child with the selection.
    virtual void OpenMenu(int32_t selection);

private:
    static inline ShopMaker s_ShopMaker = nullptr;
    static inline ShopMaker s_BarMaker = nullptr;
    void PushLoadScreen(bool plain);
    void PopLoadScreen();
    void OpenTownState(int32_t selection, States::BaseState* state, const char* what);
    void Enable();
    void SendToCutScene(const char* text, int32_t code, int32_t value);

    int32_t m_MenuSelection = 0;
    Location* m_Town = nullptr;
    uint8_t m_VehiclesLoaded = 0;
    uint8_t m_QuitRequested = 0;
    uint8_t m_Quitting = 0;
    uint8_t m_Enabled = 0;
    CutSceneRequest m_Request;
    CutSceneReplyRecord m_LineRecord;
    uint8_t m_Arrival = 0;
    uint8_t m_CutSceneSeen = 0;
    uint8_t m_LeaveTipsShown = 0; // bit 0 the leave tip, bit 1 the cargo tip, this visit
    int32_t m_LoadScreensHeld = 0;
    char m_CutSceneName[64] = {};
};
