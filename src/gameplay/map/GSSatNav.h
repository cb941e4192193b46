#pragma once
// The journey planner that opens when the player leaves a town (local message type 5,
// posted with PostLeaveTown): a full-screen map of the towns on which the player picks
// the next destination in the town menu (GSSatNavMenuState, its child), sees the route
// picture, confirms, picks a bonus tier in the bonus menu (GSSatNavBonusMenuState) and
// goes back on the road: the career's current delivery bonus is set and the scene is
// rebuilt at the start town.
//
// It runs a stage machine of its own (the staged-state base's is not used):
//   Init -> Show on "lists settled"; Show -> Hide on a new town, Apply on confirm, Wait on
//   leave; Hide -> Load after 0.1 s with the route entry free, Apply, Speech; Load ->
//   Show when loaded, Load Wait on a new town, Wait; Load Wait -> Load when settled, Load
//   Wait, Wait; Apply -> Show on "RESTART", Speech on leave; Wait -> Speech when settled;
//   Speech -> FadeDown -> Unload -> Exit.
// "Lists settled" (event 2) is the image list becoming ready or idle while the speech
// bank "SatnavSpeech" is listed; a bank that failed to load counts as listed (logged),
// so that the planner works without its lines.
//
// Its images come from three archives in the menu screens' bank: the map "SATNAV_<char
// id>" (MAP, ICON_<char id>, ICON_<town tag>), the route "RT_<start tag>_<chosen tag>"
// (ROUTE, LOGO; asked for only when both towns exist and differ) and the bonus menu's
// "BONUSMENU_<language>". A missing or damaged archive, or a missing image, is logged and
// left out of the picture.
//
// The town menu tells it "LOC:SELECT" with the highlighted town's index in the trading
// world as the value, "DEST:SELECT" and "EXIT"; the bonus menu "RESTART".

#include "gameplay/ingame/GSStagedState.h"
#include "states/flash/ArcImageList.h"
#include "states/widgets/MenuBackdrop.h"

#include <cstdint>

class Archive;
class GSGameState;
class Location;
class SpeechBank;
class Sprite2D;

class GSSatNav : public GSStagedState {
public:
    static constexpr const char* kStateName = "GSSatNav";
    static constexpr const char* kSpeechBank = "SatnavSpeech";
    static constexpr int32_t kTowns = 12;
    enum SatStage : uint8_t { INIT = 0, SHOW, HIDE, LOAD, LOAD_WAIT, APPLY, WAIT, UNLOAD, SPEECH, FADE_DOWN, EXIT,
                              SAT_STAGE_COUNT };
    enum SatEvent : uint16_t { EV_HIGHLIGHT = 0, EV_HIDDEN = 1, EV_SETTLED = 2, EV_CONFIRM = 3, EV_RESTART = 4,
                               EV_LEAVE = 5, EV_SPOKEN = 6, EV_FADED = 7 };
    enum ImageId : int32_t { MAP_ARCHIVE = 0, ROUTE_ARCHIVE = 1, BONUS_ARCHIVE = 2 };
    static constexpr float kHidePause = 0.1f;
    static constexpr uint32_t kBackdropColour = 0xB18C47u;

    GSSatNav();
    ~GSSatNav() override;

    // The local-state manager makes the sat-nav for messages of type 5.
    static void Register();
    // Asks the game for the sat-nav: the way out of a town (type 5, mode 7, the town's
    // action point as the extra value).
    static void PostLeaveTown(GSGameState* game, const Location* town);
    // The speech line of a town name id ("" for none).
    static const char* GetSpeechName(int32_t nameId);
    // "RT_<a>_<b>" when both exist and differ, else false (no route entry).
    static bool RouteArchiveName(const Location* start, const Location* chosen, char* out, int32_t capacity);

    void Setup() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void Control() override;
    void Draw() override;
    void OnStageChanged(uint8_t stage) override;
    void OnMessage(States::GSMessage* message) override;

    // The bonus menu's archive once ready, else null.
    Archive* GetBonusArchive();
    // The route's logo (the bonus menu draws it), or null.
    Sprite2D* GetLogo() const { return m_Logo; }

    Location* GetStart() const { return m_Start; }
    Location* GetChosen() const { return m_Chosen; }
    Location* GetShownRoute() const { return m_Shown; }
    float GetFade() const { return m_Fade; }
    bool IsApplied() const { return m_Applied; }
    ArcImageList& GetImages() { return m_Images; }
    Sprite2D* GetMapImage() const { return m_Map; }
    Sprite2D* GetRouteImage() const { return m_Route; }
    Sprite2D* GetTownIcon(int32_t i) const { return i >= 0 && i < kTowns ? m_TownIcons[i] : nullptr; }
    // The grey level of town i's icon at the state's time (the chosen town pulses), and
    // the pictures' alpha.
    uint32_t TownIconGrey(int32_t i) const;
    uint32_t PictureAlpha() const { return m_Applied ? 0x20u : 0xFFu; }
    bool IsFadeRequested() const { return m_FadeRequested; }
    const MenuBackdrop& GetBackdrop() const { return m_Backdrop; }

private:
    // The planner's way out: the journey starts from the start town, back on the road.
    void StartJourney();
    void OpenMenu();
    void TakeMapImages();
    void TakeRouteImages();
    void DropRouteImages();
    // The route entry for the current start and chosen town (none when they do not make
    // a route or the archive is missing); true when it was added.
    bool AddRouteEntry();
    bool AddEntry(int32_t id, const char* name);
    // The route of the start and the chosen town into entry 1 (an earlier town's route
    // is let go first); the shown route follows the chosen town.
    void LoadRoute();
    bool SpeechSettled();
    void QueueSpeech();
    void MuteWorld(bool mute);

    States::GSStage m_SatStages[SAT_STAGE_COUNT];
    Location* m_Start = nullptr;
    Location* m_Chosen = nullptr;
    Location* m_Shown = nullptr;
    float m_Fade = 0.0f;
    float m_HideTimer = 0.0f;
    bool m_Applied = false;
    ArcImageList m_Images;
    Sprite2D* m_Map = nullptr;
    Sprite2D* m_CharacterIcon = nullptr;
    Sprite2D* m_TownIcons[kTowns] = {};
    Sprite2D* m_Route = nullptr;
    Sprite2D* m_Logo = nullptr;
    bool m_MapTaken = false;
    SpeechBank* m_Speech = nullptr;
    bool m_SpeechFailureLogged = false;
    MenuBackdrop m_Backdrop{65306};
    bool m_LoadScreenShown = false;
    bool m_LoadScreenPopped = false;
    bool m_FadeRequested = false;
    bool m_HudMapReset = false;
    int32_t m_HudMapStep = 0;
    bool m_BecameReady = false;
    bool m_BecameIdle = false;
    bool m_Muted = false;
    // The select prompt the sat-nav itself has turned on (and must turn off).
    bool m_OwnPrompt = false;
    bool m_RoutePending = false;
};

// Set when the sat-nav has let go of its pictures (the bonus menu then draws nothing).
extern uint8_t g_SatNavUnloaded;
