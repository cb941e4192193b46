#pragma once
// The heads-up display of the in-game screen (g_Hud, one for the whole run): the cash
// display, the mini-map with its trim, the speedometer, the map icons of tracked objects,
// the flash priority of the HUD's clips, and twelve slots through which any state or
// widget puts a 2D element on the HUD. The in-game state loads it, updates it every step,
// draws it every frame and unloads it; it shows only while g_HudVisible is set.
//
// Load, Unload, LoadSpeedo and SetupMap are polled: each call does one step and returns
// false while there is more to do, true when done.
//
// Map icon kinds of AddMapIcon (colours ARGB; all follow their object and carry the kind
// as their group):
//   1 traffic 0xFFFFFF00 8x8 turning         5 icon 0xFFFFFFFF 15x24 pinned, pulsing
//   2 traffic 0xFF3636FF 12x12 turning       6 traffic 0xFFFF36FF 12x12 turning
//   3 target 0xFF00FF00 25x25 pinned, pulsing, its far image on the rim
//   4 icon 0xFFFFFFFF 25x25 on top           7 traffic 0xFFC8C8C8 10x10 turning
//   8 icon 0xFFFFFFFF 25x28 pulsing
// ("traffic" is "IMG_MAPTRAFFIC", "target" "IMG_MAPTARGET" with "IMG_MAPTARGET_FAR",
// "icon" "IMG_MAPICON".) Any other kind: the object and the group only.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "gameplay/hud/GSCashDisplay.h"
#include "gameplay/hud/GSFlashPriority.h"
#include "gameplay/hud/HudSpeedo.h"
#include "gameplay/map/Map.h"
#include "states/flash/GameplayServices.h"

#include <cstdint>

class Archive;
class PositionedObject;

// The HUD shows only while set: the in-game state sets it, states that take over the
// screen clear and set it.
extern uint8_t g_HudVisible;
// A second switch tested beside it; always 1.
extern uint8_t g_HudEnabled;
// Set when a career starts in the middle of one of its missions: the next Load leaves the
// speedometer as it is (the mission's scene loads its own), and clears the flag.
extern uint8_t g_MapPanelSkipLoadStep;

class GSHud : public HudDialogSlots, public HudMapIcons {
public:
    static constexpr int MAX_HUD_DIALOGS = 12;
    static constexpr uint16_t kMapCapacity = 30;
    static constexpr uint32_t kMapDepth = 65335;
    static constexpr const char* kIconArchive = "MapGeneral.arc";
    static constexpr const char* kGenericSpeedo = "generic_speedo.arc";
    static constexpr const char* kCashIconMovie = "left_title";

    GSHud();
    ~GSHud();
    GSHud(const GSHud&) = delete;
    GSHud& operator=(const GSHud&) = delete;

    // g_Hud for the program's run (GlobalObjects) and for tests.
    static void Build();
    static void Destroy();
    static bool IsBuilt();
    // g_HudVisible and the enabled switch.
    static bool IsShowing() { return g_HudVisible != 0 && g_HudEnabled != 0; }

    bool Load();
    bool Unload();
    // Lets go at once of the archives the HUD holds (the map's picture, the icons, the
    // speedometer, the cash movies), for a game that ends without its Unload (the program
    // quitting from the game), before every archive goes.
    void ReleaseHeld();
    // The cash display always; while the HUD shows, the speedometer (from the player's
    // vehicle), the map and the flash priority's end of step.
    void Update();
    // While the HUD shows: the cash display, then every registered element in slot order.
    void Draw();
    bool SetupMap(const char* levelName, int32_t playerNumber);
    // useGeneric: "generic_speedo.arc", else the player's character's dial archive.
    // unloadOnly: the current archive goes and none comes.
    bool LoadSpeedo(bool useGeneric, bool unloadOnly);
    void ShowMap(bool show);
    void ShowSpeedo(bool show);

    bool SetHudDialog(GUIElement* element) override;
    void RemoveHudDialog(GUIElement* element) override;
    void ClearHudDialogs();
    GUIElement* GetHudDialog(int slot) const;

    // An icon of a kind (above) that follows the object; null when the map refuses.
    MapIconEntry* AddMapIcon(PositionedObject* object, int32_t kind, bool useSecondArchive);
    // Fills the descriptor of a player's vehicle: "IMG_MAPPLAYER<n>" (else
    // "IMG_MAPPLAYER"), white, 16 x 16, not turning, not pulsing.
    void AddPlayerMapIcon(MapIcon* descriptor, PositionedObject* vehicle, int32_t playerNumber);
    // An icon from a whole descriptor; with a name, its image from the icon archive.
    MapIconEntry* AddCustomMapIcon(const MapIcon& descriptor, const char* imageName);
    void RemoveMapIcons(const PositionedObject* object);
    // The vehicles' map icons (HudMapIcons): AddMapIcon from the first archive.
    void AddMapIconFor(PositionedObject* object, int32_t kind) override { AddMapIcon(object, kind, false); }
    void RemoveMapIconsOf(const PositionedObject* object) override { RemoveMapIcons(object); }

    HudMapPanel& GetMap() { return m_Map; }
    HudMapTrim& GetMapTrim() { return m_MapTrim; }
    HudSpeedo& GetSpeedo() { return m_Speedo; }
    GSCashDisplay& GetCashDisplay() { return m_CashDisplay; }
    GSFlashPriority& GetFlashPriority() { return m_FlashPriority; }
    const TextStyle& GetTextStyle() const { return m_TextStyle; }
    Archive* GetIconArchive() const { return m_IconArchive; }
    void SetSecondIconArchive(Archive* archive) { m_SecondArchive = archive; }
    Archive* GetSecondIconArchive() const { return m_SecondArchive; }
    GUIElement& GetStatusPanel() { return m_StatusPanel; }
    bool IsMapShown() const { return m_MapShown; }
    bool IsSpeedoShown() const { return m_SpeedoShown; }
    const char* GetLevelName() const { return m_LevelName; }
    int32_t GetLoadStep() const { return m_LoadStep; }
    int32_t GetUnloadStep() const { return m_UnloadStep; }
    int32_t GetSpeedoStep() const { return m_SpeedoStep; }
    int32_t GetMapStep() const { return m_MapStep; }

private:
    // The status panel: registered and placed, drawing nothing.
    class StatusPanel : public GUIElement {
    public:
        void Draw() override {}
    };

    void PlaceStatusPanel();
    Sprite2D* IconImage(const char* name, bool useSecondArchive) const;

    Archive* m_IconArchive = nullptr;
    Archive* m_SecondArchive = nullptr;
    GSFlashPriority m_FlashPriority;
    GSCashDisplay m_CashDisplay;
    TextStyle m_TextStyle;
    HudMapPanel m_Map;
    HudSpeedo m_Speedo;
    int32_t m_SpeedoStep = 0;
    int32_t m_LoadStep = 0;
    int32_t m_UnloadStep = 0;
    int32_t m_MapStep = 0;
    char m_LevelName[32] = {};
    bool m_MapShown = true;
    bool m_SpeedoShown = true;
    HudMapTrim m_MapTrim;
    GUIElement* m_Dialogs[MAX_HUD_DIALOGS] = {};
    StatusPanel m_StatusPanel;
    // The speedometer archive's name while Unload waits for it to go.
    char m_UnloadingSpeedo[HudSpeedo::kNameLength] = {};
};

extern GSHud& g_Hud;

// Polled: the HUD's map is cleared when it holds a picture, then the land's map archive
// goes; true once it has gone.
bool ClearMapAndLoadPendingLand(GSHud* hud);
