#pragma once
// The full-screen map that the pause menu opens: it hides the pause's backdrop ("HIDE" to
// "GSPauseState"), streams the route picture and the player's icon into the menu
// screens' bank, and shows the picture with a copy of the HUD map's icons (without the
// traffic) at half the HUD's scale. The back button fades out, shows the pause again
// ("SHOW") and ends the state.
//
// The route picture is the material "MAP" of:
//   in a mission game, "Comb_Mission<N>.arc" for mission N up to 10, else "SNBaseMap.arc";
//   otherwise "COMB_<from>_<to>" with the tags of the current town and the destination
//   of the current delivery (or the best town to sell in), when both exist and differ;
//   no route picture otherwise.
// The player's icon is the material "ICON_<character id>" of "PLAYERICON_<character id>".
// An archive that does not fit the bank, is missing or fails is logged and left out; a
// missing icon material gives a plain 10 x 10 icon.

#include "core/Object.h"
#include "frontend/LoadWait.h"
#include "gameplay/map/Map.h"
#include "states/BaseState.h"
#include "states/widgets/MenuBackdrop.h"

#include <cstdint>
#include <memory>

class Archive;
class PCMaterial;

class GSMapState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSMapState";
    static constexpr int32_t kNameCapacity = 32;
    static constexpr int32_t kBackdropDepth = 65306;
    static constexpr float kZoom = 10.0f;

    GSMapState();
    ~GSMapState() override;

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Draw() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;

    // The route archive's name for the running game (empty for none).
    static void RouteArchiveName(char* out, int32_t capacity);
    // The route archive's name in a mission game of mission `n`.
    static void MissionRouteName(int32_t n, char* out, int32_t capacity);

    const char* GetRouteName() const { return m_RouteName; }
    const char* GetIconName() const { return m_IconName; }
    Archive* GetRouteArchive() const { return m_Route; }
    Archive* GetIconArchive() const { return m_Icon; }
    PCMaterial* GetRoutePicture() const { return m_RoutePicture; }
    PCMaterial* GetPlayerIcon() const { return m_PlayerIcon; }
    HudMapPanel* GetMap() const { return m_Map.get(); }
    bool IsClosing() const { return m_Closing; }

private:
    // Streams the archive when the bank has room for it (logged and left out otherwise).
    Archive* StreamInto(const char* name, const char* what);
    void BuildMap();

    char m_RouteName[kNameCapacity] = {};
    char m_IconName[kNameCapacity] = {};
    char m_CharacterId[8] = {};
    Archive* m_Route = nullptr;
    Archive* m_Icon = nullptr;
    PCMaterial* m_RoutePicture = nullptr;
    PCMaterial* m_PlayerIcon = nullptr;
    std::unique_ptr<HudMapPanel> m_Map;
    PositionedObject m_Centre;
    MenuBackdrop m_Backdrop{kBackdropDepth};
    bool m_Closing = false;
    bool m_Built = false;
    bool m_FadePushed = false;
    LoadWait m_RouteWait;
    LoadWait m_IconWait;
    LoadWait m_UnloadWait;
};
