/*
 * Shows a full-screen route map with position icons over the hidden pause screen until the back
 * button is pressed. Setup works out two archive names and starts streaming them into the graphics
 * bank; Load polls until both have settled, takes their materials and builds the icon panel. Draw
 * layers backdrop, route picture and icons, and Update runs the closing fade. Stop lets the
 * archives go, Unload waits for their names to leave the archive list, and Cleanup undoes the fade
 * and drops the panel. Either archive may be missing: the map then shows without that part.
 */
#include "gameplay/map/GSMapState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/hud/HudLinks.h"
#include "gameplay/ingame/GSPauseState.h"
#include "scene/PCMaterial.h"
#include "states/gui/Focus.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/land/Land.h"
#include "states/gui/MenuInput.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t kMapBackText = 56;
constexpr uint16_t kIconCapacity = 30;
constexpr uint32_t kMapDepth = 65393;
constexpr uint32_t kPictureDepth = 65329;

// Gives an empty string, not null, when there is no profile or status, because Setup passes the
// result straight to a %s.
const char* MapCharacterId() {
    PlayerProfile* profile = g_PlayerProfile;
    const StartingStatus* status = profile ? profile->GetCareer().m_StartingStatus : nullptr;
    return status ? status->m_charCSID : "";
}
} // namespace

GSMapState::GSMapState() {
    SetName(kStateName);
    FocusManager::SetCurrentGroup(nullptr);
}

GSMapState::~GSMapState() {
    if (m_Route) ReleaseArchive(&m_Route);
    if (m_Icon) ReleaseArchive(&m_Icon);
}

// Number 7 gives "Comb_Mission7.arc" and 11 gives "SNBaseMap.arc"; zero and negative numbers also
// take the first form.
void GSMapState::MissionRouteName(int32_t n, char* out, int32_t capacity) {
    if (n <= 10) {
        std::snprintf(out, size_t(capacity), "Comb_Mission%d.arc", n);
    } else {
        std::snprintf(out, size_t(capacity), "SNBaseMap.arc");
    }
}

void GSMapState::RouteArchiveName(char* out, int32_t capacity) {
    // An empty name means there is no route to show: Setup then streams none and Unload does not
    // look for it. The capacity must be at least 1.
    out[0] = '\0';
    PlayerProfile* profile = g_PlayerProfile;
    if (profile == nullptr) return;
    if (profile->m_LaunchInfo.m_Mission.missionGame) {
        MissionRouteName(profile->m_MissionNumber, out, capacity);
        return;
    }
    GameWorld* world = g_GameWorld;
    CareerState& career = profile->GetCareer();
    Location* from = career.GetCurrentLocation();
    // A location whose action point number is 0 is treated like no location, and the one at action
    // point 1 stands in. Without a world the current location is kept as it is.
    if ((from == nullptr || from->m_APointNumber == 0) && world) from = world->FindLocationByActionPoint(1);
    Location* to = career.GetDelivery().m_Destination;
    // With no delivery under way, the route leads to the best selling location for the start.
    if (to == nullptr && world && from) to = world->FindBestSellingLocation(from);
    if (from != nullptr && to != nullptr && from != to) std::snprintf(out, size_t(capacity), "COMB_%s_%s", from->m_Tag, to->m_Tag);
}

// Returns null on each failure after logging it, so callers need only test the pointer. The
// archive's slots are compared with the largest free run, not with the total free: 12 needed
// against a largest run of 10 is refused.
Archive* GSMapState::StreamInto(const char* name, const char* what) {
    T_ARCBANK* bank = g_GraphicsBank;
    if (bank == nullptr) {
        DebugPrint("ERROR: GSMapState: no bank for the map %s %s\n", what, name);
        return nullptr;
    }
    const int32_t needed = T_ARCBANK::SlotsForArchive(name, bank, false);
    const int32_t available = bank->LargestFreeRun();
    if (available < needed) {
        DebugPrint("ERROR: Not enough slots for map %s. Needed: %d Available: %d\n", what, needed, available);
        return nullptr;
    }
    Archive* archive = bank->StreamArchive(name, needed, -1, 0);
    if (archive == nullptr) DebugPrint("ERROR: GSMapState: the map %s %s could not be streamed\n", what, name);
    return archive;
}

void GSMapState::Setup() {
    Broadcast(GSPauseState::kStateName, "HIDE", 0);
    RouteArchiveName(m_RouteName, kNameCapacity);
    // Kept in a member because Load needs the same id again for the name of the material inside
    // the icon archive.
    std::snprintf(m_CharacterId, sizeof m_CharacterId, "%s", MapCharacterId());
    std::snprintf(m_IconName, sizeof m_IconName, "PLAYERICON_%s", m_CharacterId);
    m_Icon = StreamInto(m_IconName, "icon");
    if (m_RouteName[0] != '\0') m_Route = StreamInto(m_RouteName, "route");
    m_Backdrop.Show();
    // Load takes this load screen down again once the map is built.
    if (GSTopState* top = GSTopState::Instance()) top->PushLoadScreen(false);
}

int32_t GSMapState::Load() {
    // Returning -1 asks for another poll. The route's wait is not polled until the icon's has
    // ended, whether in success or failure.
    if (m_Icon && m_IconWait.Poll(m_IconName, ArchiveWaitStatus(m_Icon)) == WaitStatus::Busy) return -1;
    if (m_Route && m_RouteWait.Poll(m_RouteName, ArchiveWaitStatus(m_Route)) == WaitStatus::Busy) return -1;
    // A failed archive is let go and left out of the picture.
    if (m_Icon && !m_Icon->IsLoaded()) ReleaseArchive(&m_Icon);
    // Must come before the materials are fetched, since the tests below take a remaining pointer
    // to mean a loaded archive.
    if (m_Route && !m_Route->IsLoaded()) ReleaseArchive(&m_Route);
    if (m_Route) m_RoutePicture = static_cast<PCMaterial*>(static_cast<ArchivePC*>(m_Route)->GetMaterial("MAP"));
    if (m_Icon) {
        char name[40];
        std::snprintf(name, sizeof name, "ICON_%s", m_CharacterId);
        m_PlayerIcon = static_cast<PCMaterial*>(static_cast<ArchivePC*>(m_Icon)->GetMaterial(name));
    }
    if (m_Route && m_RoutePicture == nullptr) DebugPrint("WARNING: GSMapState: %s holds no MAP\n", m_RouteName);
    BuildMap();
    if (GSTopState* top = GSTopState::Instance()) top->PopLoadScreen();
    FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
    return 0;
}

void GSMapState::BuildMap() {
    m_Map = std::make_unique<HudMapPanel>();
    m_Map->SetMode(1);
    // A failure here is not fatal: the panel stays, and Draw skips it through IsSetUp.
    if (!m_Map->Init(Land::GetMapArchive(), "BoundsFile", kIconCapacity)) {
        DebugPrint("WARNING: GSMapState: the land's map could not be set up; no icons are shown\n");
    }
    m_Map->SetAlpha(255);
    m_Map->SetColour(255, 255, 255, true);
    m_Map->SetSize(590, 465);
    m_Map->SetAlignment(1, 1);
    m_Map->SetPosition(275, 237, true);
    m_Map->SetDepth(kMapDepth);
    m_Map->SetZoom(kZoom, true);
    m_Map->SetBorderWidth(0);
    m_Map->SetRotate(false);
    // The panel supplies icons only; the route picture is drawn separately by Draw, beneath them.
    m_Map->SetDrawPicture(false);
    if (GSHud::IsBuilt()) {
        m_Map->CopyIcons(&g_Hud.GetMap(), false);
        // The HUD's traffic.
        m_Map->RemoveIconGroup(1, false);
        m_Map->RemoveIconGroup(2, false);
    }
    // The view is centred on the world origin through an invisible icon of zero size, so it does
    // not follow the player. The object is a member and so outlives this call, unlike the local
    // icon pointing at it.
    m_Centre.SetPosition(Vec3{0.0f, 0.0f, 0.0f});
    MapIcon centre;
    centre.object = &m_Centre;
    centre.width = 0;
    centre.height = 0;
    m_Map->SetCentre(&centre);
    PositionedObject* vehicle = GetHudLinks().PlayerVehicle();
    if (vehicle != nullptr && GSHud::IsBuilt()) {
        MapIcon player;
        // The HUD fills in the icon first; the lines after it override what this map shows
        // differently, so the order matters.
        g_Hud.AddPlayerMapIcon(&player, vehicle, 0);
        player.rotates = 0;
        player.scaled = 1;
        if (m_PlayerIcon != nullptr) {
            player.image = nullptr;
            player.material = m_PlayerIcon;
            player.width = m_PlayerIcon->GetWidth();
            player.height = m_PlayerIcon->GetHeight();
            // Shifts the icon by half its height: a material 32 high gives -16.
            player.offsetY = -float(player.height) / 2.0f;
        } else {
            player.width = 10;
            player.height = 10;
            player.offsetY = 5.0f;
        }
        m_Map->AddIcon(&player);
    }
    m_Built = true;
}

// Returns -1 while the map stays open and 0 once it may end.
int32_t GSMapState::Update() {
    m_Backdrop.Update();
    if (m_Map) m_Map->Update();
    if (!m_Closing) {
        if (MenuInput::ButtonPressed(MenuInput::BUTTON_BACK, true)) {
            m_Closing = true;
            if (GSTopState* top = GSTopState::Instance()) {
                top->PushFade(false, false);
                // Remembered so that the closing branch waits for the fade and Cleanup pops it
                // exactly once. Without a top state no fade is pushed, and the map closes on the
                // next update.
                m_FadePushed = true;
            }
        } else if (GSTopState* top = GSTopState::Instance()) {
            top->AddButtonPrompt(MenuInput::BUTTON_BACK, kMapBackText);
        }
        return -1;
    }
    if (!m_FadePushed || GSTopState::IsFadeComplete()) {
        // Sent only when the fade is complete, so the pause screen does not reappear while the map
        // is still visible.
        Broadcast(GSPauseState::kStateName, "SHOW", 0);
        return 0;
    }
    return -1;
}

void GSMapState::Draw() {
    m_Backdrop.DrawAll();
    if (m_RoutePicture != nullptr) {
        const float w = float(m_RoutePicture->GetWidth()), h = float(m_RoutePicture->GetHeight());
        // Centred on (320, 237) at the picture's own size: 512 by 400 spans 64 to 576 across and
        // 37 to 437 down.
        DrawMenuQuad(m_RoutePicture, 320.0f - w / 2, 237.0f - h / 2, 320.0f + w / 2, 237.0f + h / 2, 0.0f, 0.0f, 1.0f,
                     1.0f, kPictureDepth, 0xFFFFFFFFu);
    }
    // The picture is off: the map draws its icons only.
    if (m_Map && m_Map->IsSetUp()) m_Map->Draw();
}

void GSMapState::Stop() {
    // Both materials came out of the archives released below, so the pointers are dropped first;
    // Draw then skips the picture.
    m_RoutePicture = nullptr;
    m_PlayerIcon = nullptr;
    if (m_Route) ReleaseArchive(&m_Route);
    if (m_Icon) ReleaseArchive(&m_Icon);
    m_UnloadWait.Reset();
}

int32_t GSMapState::Unload() {
    // Looks the archives up by name because Stop has already released the pointers.
    const bool listed = (m_RouteName[0] != '\0' && IsArchiveListed(m_RouteName)) || IsArchiveListed(m_IconName);
    // The poll is told Busy each time, so only its own limit can end the wait while an archive is
    // still listed; Unload then returns 0 regardless.
    if (listed && m_UnloadWait.Poll("the map's archives to go", WaitStatus::Busy) == WaitStatus::Busy) return -1;
    return 0;
}

void GSMapState::Cleanup() {
    if (m_FadePushed) {
        if (GSTopState* top = GSTopState::Instance()) top->PopFade(true, false);
        m_FadePushed = false;
    }
    if (m_Map) {
        m_Map->Clear();
        m_Map.reset();
    }
}
