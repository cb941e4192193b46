/*
 * Keeps the in-game HUD in static storage and takes it through its life in small polled steps.
 * Load, Unload, LoadSpeedo and SetupMap each follow a step counter, do a piece of work per call
 * and return true on the call that finishes, so callers repeat them until then. Update steps the
 * cash display, dial and map and closes the round of flash priorities; Draw shows the cash display
 * and then the registered dialogs. The map takes its size and trim from the dial's images, so the
 * dial has to be loaded before SetupMap.
 */
#include "gameplay/hud/GSHud.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArcBank.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "gameplay/hud/HudLinks.h"
#include "scene/PCMaterial.h"
#include "states/menu/ResourceIcons.h"
#include "trading/world/CareerState.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

uint8_t g_HudVisible = 0;
uint8_t g_HudEnabled = 1;
// One-shot: non-zero lets Load pass its dial step, and Load sets it back to 0 when it completes.
uint8_t g_MapPanelSkipLoadStep = 0;

namespace {

// Raw storage, so Build decides when the HUD is constructed; g_Hud refers to a live object only
// between Build and Destroy.
alignas(GSHud) unsigned char s_HudStorage[sizeof(GSHud)];
bool s_HudBuilt = false;

// An archive that has settled: loaded, or failed (which is logged and let go).
bool Settled(Archive** archive, const char* what) {
    // Null counts as settled, so an archive that could not be streamed does not hold up loading.
    if (*archive == nullptr) return true;
    if ((*archive)->GetState() == ARCHIVE_FAILED) {
        DebugPrint("ERROR: GSHud: %s did not load; the HUD goes on without it\n", what);
        ReleaseArchive(archive);
        return true;
    }
    return (*archive)->IsLoaded();
}

Archive* StreamInto(T_ARCBANK* bank, const char* name) {
    if (bank) return bank->StreamArchive(name, T_ARCBANK::SlotsForArchive(name, bank, false), -1, 0);
    return StreamArchive(name, -1);
}

struct IconKind {
    const char* image;
    const char* rimImage;
    uint32_t colour;
    int32_t width, height;
    uint8_t rotates, pinned, scaled, onTop;
};

// Indexed by kind - 1, so the order must not change. Kinds 1, 2, 6 and 7 share one image and are
// told apart by colour and size.
constexpr IconKind kIconKinds[8] = {
    {"IMG_MAPTRAFFIC", nullptr, 0xFFFFFF00u, 8, 8, 1, 0, 0, 0},
    {"IMG_MAPTRAFFIC", nullptr, 0xFF3636FFu, 12, 12, 1, 0, 0, 0},
    {"IMG_MAPTARGET", "IMG_MAPTARGET_FAR", 0xFF00FF00u, 25, 25, 0, 1, 1, 0},
    {"IMG_MAPICON", nullptr, 0xFFFFFFFFu, 25, 25, 0, 0, 0, 1},
    {"IMG_MAPICON", nullptr, 0xFFFFFFFFu, 15, 24, 0, 1, 1, 0},
    {"IMG_MAPTRAFFIC", nullptr, 0xFFFF36FFu, 12, 12, 1, 0, 0, 0},
    {"IMG_MAPTRAFFIC", nullptr, 0xFFC8C8C8u, 10, 10, 1, 0, 0, 0},
    {"IMG_MAPICON", nullptr, 0xFFFFFFFFu, 25, 28, 0, 0, 1, 0},
};

// The dial archive of the player's character ("<m_DialArc>.arc"); empty without one.
void CharacterDialArchive(char* out, size_t capacity) {
    out[0] = '\0';
    // Career or status may be missing; the name then stays empty and LoadSpeedo falls back to the
    // generic dial.
    CareerState* career = PlayerProfile::GetCareerState();
    const StartingStatus* status = career ? career->m_StartingStatus : nullptr;
    if (status && status->m_DialArc[0]) std::snprintf(out, capacity, "%s.arc", status->m_DialArc);
}

} // namespace

GSHud& g_Hud = *reinterpret_cast<GSHud*>(s_HudStorage);

void GSHud::Build() {
    if (s_HudBuilt) return;
    new (s_HudStorage) GSHud;
    s_HudBuilt = true;
}

void GSHud::Destroy() {
    if (!s_HudBuilt) return;
    g_Hud.GSHud::~GSHud();
    s_HudBuilt = false;
}

bool GSHud::IsBuilt() { return s_HudBuilt; }

// The cash display only stores the address of m_FlashPriority while being constructed, so the
// order of the two members does not matter.
GSHud::GSHud() : m_CashDisplay(&m_FlashPriority) {
    m_TextStyle.fixedPitch = 0;
    m_TextStyle.spacing = static_cast<uint16_t>(-3);
    m_TextStyle.lineSpacing = -3;
    m_TextStyle.colour = GrGetStandardColour(kStdWhite);
    m_TextStyle.shadowColour = GrGetStandardColour(kStdBlack);
    m_StatusPanel.SetBorderWidth(0);
    ClearHudDialogs();
    SetHudDialog(&m_StatusPanel);
    SetHudDialog(&m_Map);
    SetHudDialog(&m_MapTrim);
    SetHudDialog(&m_Speedo);
    m_MapShown = m_SpeedoShown = true;
    g_HudVisible = 0;
    SetHudDialogSlots(this);
    SetHudMapIcons(this);
}

GSHud::~GSHud() {
    // Unregisters only while this HUD is still the registered one, so a newer registration is
    // kept.
    if (GetHudDialogSlots() == this) SetHudDialogSlots(nullptr);
    if (GetHudMapIcons() == this) SetHudMapIcons(nullptr);
    if (m_IconArchive) ReleaseArchive(&m_IconArchive);
    if (m_Speedo.archive) ReleaseArchive(&m_Speedo.archive);
}

// ---- Dialog slots ----

bool GSHud::SetHudDialog(GUIElement* element) {
    int free = -1;
    // Looks through the slots before taking one, because the element may sit behind an earlier
    // hole; registering twice answers true and uses no second slot. Slots are drawn in index
    // order. From the constructor's layout, hiding map and dial and then showing the dial first
    // puts it in slot 1, ahead of the map.
    for (int i = 0; i < MAX_HUD_DIALOGS; ++i) {
        if (m_Dialogs[i] == element) return true;
        if (free < 0 && m_Dialogs[i] == nullptr) free = i;
    }
    if (free < 0) {
        DebugPrint("[GSHud::SetHudDialog] WARNING: No space for new HUD dialogs - make sure they are all being freed "
                   "or increase MAX_HUD_DIALOGS\n");
        return false;
    }
    m_Dialogs[free] = element;
    return true;
}

void GSHud::RemoveHudDialog(GUIElement* element) {
    for (GUIElement*& slot : m_Dialogs) {
        if (slot == element) slot = nullptr;
    }
}

void GSHud::ClearHudDialogs() {
    for (GUIElement*& slot : m_Dialogs) slot = nullptr;
}

GUIElement* GSHud::GetHudDialog(int slot) const { return slot >= 0 && slot < MAX_HUD_DIALOGS ? m_Dialogs[slot] : nullptr; }

// The flag and the slots do different jobs: m_MapShown decides whether Update steps the map, the
// slots whether map and trim are drawn.
void GSHud::ShowMap(bool show) {
    m_MapShown = show;
    if (show) {
        SetHudDialog(&m_Map);
        SetHudDialog(&m_MapTrim);
    } else {
        RemoveHudDialog(&m_Map);
        RemoveHudDialog(&m_MapTrim);
    }
}

void GSHud::ShowSpeedo(bool show) {
    m_SpeedoShown = show;
    if (show) {
        SetHudDialog(&m_Speedo);
    } else {
        RemoveHudDialog(&m_Speedo);
    }
}

void GSHud::PlaceStatusPanel() {
    const PCMaterial* icon = ResourceIcons::GetIcon(0);
    // The panel is five rows high: an icon of height 32 gives (32 + 5) x 5 = 185, and no icon
    // gives 25.
    const int32_t row = (icon ? icon->GetHeight() : 0) + 5;
    m_StatusPanel.SetRect(45, 35, 65315, 118, row * 5, true);
}

// ---- Loading ----

bool GSHud::Load() {
    // One step per call, so even when nothing has to wait the seventh call is the first to return
    // true.
    switch (m_LoadStep) {
    case 0:
        m_IconArchive = StreamInto(g_StaticGraphicsBank, kIconArchive);
        if (!m_IconArchive) DebugPrint("ERROR: GSHud::Load: %s could not be streamed\n", kIconArchive);
        m_SecondArchive = nullptr;
        m_CashDisplay.Reset();
        ++m_LoadStep;
        return false;
    case 1:
        // Only the status panel is put back here; map, trim and dial have to be registered again,
        // as ShowMap(true) and ShowSpeedo(true) do.
        ClearHudDialogs();
        SetHudDialog(&m_StatusPanel);
        PlaceStatusPanel();
        ++m_LoadStep;
        return false;
    case 2:
        if (Settled(&m_IconArchive, kIconArchive)) ++m_LoadStep;
        return false;
    case 3:
        if (g_MapPanelSkipLoadStep || LoadSpeedo(false, false)) ++m_LoadStep;
        return false;
    case 4:
        m_CashDisplay.Icon().Load(kCashIconMovie, g_GraphicsBank);
        ++m_LoadStep;
        return false;
    case 5:
        if (m_CashDisplay.Icon().IsReady()) ++m_LoadStep;
        return false;
    default:
        m_LoadStep = 0;
        m_UnloadStep = 0;
        g_MapPanelSkipLoadStep = 0;
        return true;
    }
}

bool GSHud::Unload() {
    // Slots and map are emptied first, so nothing is drawn from archives about to go. Steps 1, 3
    // and 4 repeat until what they wait for is done.
    switch (m_UnloadStep) {
    case 0:
        ClearHudDialogs();
        m_Map.Clear();
        ++m_UnloadStep;
        return false;
    case 1:
        if (GetHudLinks().ReleaseMapArchive()) ++m_UnloadStep;
        return false;
    case 2:
        if (m_IconArchive) ReleaseArchive(&m_IconArchive);
        if (m_Speedo.archive) ReleaseArchive(&m_Speedo.archive);
        // The dial's name is emptied next, but step 3 still needs it to ask whether the archive is
        // listed.
        std::snprintf(m_UnloadingSpeedo, sizeof m_UnloadingSpeedo, "%s", m_Speedo.name);
        m_Speedo.name[0] = '\0';
        m_Speedo.previousName[0] = '\0';
        m_Speedo.Reset();
        m_SpeedoStep = 0;
        m_MapTrim.Set(nullptr, nullptr);
        ++m_UnloadStep;
        return false;
    case 3:
        if (IsArchiveListed(kIconArchive) || (m_UnloadingSpeedo[0] && IsArchiveListed(m_UnloadingSpeedo))) return false;
        m_UnloadingSpeedo[0] = '\0';
        ++m_UnloadStep;
        return false;
    case 4:
        if (m_CashDisplay.Unload()) ++m_UnloadStep;
        return false;
    default:
        m_UnloadStep = 0;
        return true;
    }
}

// Does the work of Unload without waiting for archives to leave the list. All four step counters
// return to 0, so a sequence cut off halfway starts from its beginning.
void GSHud::ReleaseHeld() {
    m_Map.Clear();
    m_MapTrim.Set(nullptr, nullptr);
    if (m_IconArchive) ReleaseArchive(&m_IconArchive);
    if (m_Speedo.archive) ReleaseArchive(&m_Speedo.archive);
    m_Speedo.name[0] = '\0';
    m_Speedo.previousName[0] = '\0';
    m_Speedo.Reset();
    m_LoadStep = m_UnloadStep = m_SpeedoStep = m_MapStep = 0;
    m_CashDisplay.ReleaseNow();
}

// The name is chosen in step 0 but unloadOnly is read again in step 2, so callers must pass the
// same arguments until this returns true.
bool GSHud::LoadSpeedo(bool useGeneric, bool unloadOnly) {
    switch (m_SpeedoStep) {
    case 0: {
        if (unloadOnly && m_Speedo.name[0] == '\0') return true;
        char wanted[HudSpeedo::kNameLength + 8];
        if (unloadOnly) {
            wanted[0] = '\0';
        } else if (useGeneric) {
            std::snprintf(wanted, sizeof wanted, "%s", kGenericSpeedo);
        } else {
            CharacterDialArchive(wanted, sizeof wanted);
            if (wanted[0] == '\0') {
                DebugPrint("WARNING: GSHud::LoadSpeedo: the character has no dial archive; %s is used\n",
                           kGenericSpeedo);
                std::snprintf(wanted, sizeof wanted, "%s", kGenericSpeedo);
            }
        }
        // The wanted dial is already the current one, so nothing is reloaded.
        if (!unloadOnly && StrEqualNoCase(wanted, m_Speedo.name)) return true;
        // Saved before the name is overwritten: step 1 holds back the new archive until the old
        // one has left the list.
        std::memcpy(m_Speedo.previousName, m_Speedo.name, sizeof m_Speedo.name);
        m_Speedo.Reset();
        std::snprintf(m_Speedo.name, sizeof m_Speedo.name, "%.*s", HudSpeedo::kNameLength - 1, wanted);
        // The map's trim is an image of the dial's archive: it goes with it.
        m_MapTrim.Set(nullptr, nullptr);
        if (m_Speedo.archive) ReleaseArchive(&m_Speedo.archive);
        ++m_SpeedoStep;
        return false;
    }
    case 1:
        if (m_Speedo.previousName[0] && IsArchiveListed(m_Speedo.previousName)) return false;
        ++m_SpeedoStep;
        return false;
    case 2:
        // An unload ends here, with the old archive gone and nothing new to stream.
        if (unloadOnly) {
            m_Speedo.name[0] = '\0';
            m_SpeedoStep = 0;
            return true;
        }
        m_Speedo.archive = StreamInto(GetHudLinks().InGameGraphicsBank(), m_Speedo.name);
        if (!m_Speedo.archive) DebugPrint("ERROR: GSHud::LoadSpeedo: %s could not be streamed\n", m_Speedo.name);
        ++m_SpeedoStep;
        return false;
    case 3:
        if (Settled(&m_Speedo.archive, m_Speedo.name)) ++m_SpeedoStep;
        return false;
    default:
        m_Speedo.TakeArchive(m_Speedo.archive);
        m_SpeedoStep = 0;
        return true;
    }
}

// Step 0 repeats until LoadMapArchive answers true; the later steps take one call each.
bool GSHud::SetupMap(const char* levelName, int32_t playerNumber) {
    HudLinks& links = GetHudLinks();
    switch (m_MapStep) {
    case 0:
        if (!links.LoadMapArchive(levelName, links.InGameGraphicsBank())) return false;
        std::snprintf(m_LevelName, sizeof m_LevelName, "%s", levelName ? levelName : "");
        m_Map.Clear();
        ++m_MapStep;
        return false;
    case 1: {
        m_Map.Init(links.GetMapArchive(), "BoundsFile", kMapCapacity);
        m_Map.SetAlpha(196);
        m_Map.SetColour(128, 128, 128, true);
        const Sprite2D* speedo = m_Speedo.GetImage(HudSpeedo::SPEEDO);
        // The map is a square as wide as the dial. A 200 x 200 dial gives a rim radius of 100 - 10
        // = 90, x = 90 + 37 = 127 and y = 470 - max(90, 100) = 370. Without a dial image both
        // sizes are 0.
        const int32_t width = speedo ? speedo->GetWidth() : 0, height = speedo ? speedo->GetHeight() : 0;
        m_Map.SetSize(width, width);
        m_Map.SetRimRadius(float(width) / 2.0f - 10.0f);
        const float rim = m_Map.GetRimRadius();
        m_Map.SetAlignment(0, 4);
        m_Map.SetPosition(int32_t(rim + 37.0f), int32_t(470.0f - std::max(rim, float(height) / 2.0f)), true);
        m_Map.SetDepth(kMapDepth);
        m_Map.SetZoom(5.0f, true);
        m_Map.SetBorderWidth(0);
        ArchivePC* icons = static_cast<ArchivePC*>(m_IconArchive && m_IconArchive->IsLoaded() ? m_IconArchive : nullptr);
        m_Map.SetMask(icons ? static_cast<PCMaterial*>(icons->GetMaterial("MAPMASK1")) : nullptr);
        // Starts as white in case GetMapColour leaves the values alone. They are packed as opaque
        // ARGB: 255, 128, 0 becomes 0xFFFF8000.
        uint8_t r = 255, g = 255, b = 255;
        links.GetMapColour(&r, &g, &b);
        m_Map.SetMaskColour(0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b));
        m_MapTrim.Set(&m_Map, m_Speedo.GetImage(HudSpeedo::MAPTRIM));
        ++m_MapStep;
        return false;
    }
    case 2:
        // Without a vehicle no centre is set, and the setup still finishes.
        if (PositionedObject* vehicle = links.PlayerVehicle()) {
            MapIcon player;
            AddPlayerMapIcon(&player, vehicle, playerNumber);
            m_Map.SetCentre(&player);
        }
        ++m_MapStep;
        return false;
    default:
        m_MapStep = 0;
        return true;
    }
}

// ---- Step and frame ----

void GSHud::Update() {
    // Runs even while the HUD is hidden: amounts without a movie go on counting, while
    // UpdatePriority pauses the movies and their texts.
    m_CashDisplay.Update();
    if (!IsShowing()) return;
    HudLinks& links = GetHudLinks();
    m_Speedo.SetTargets(links.PlayerSpeed() * 2.23704f, links.PlayerDamage());
    m_Speedo.Update();
    if (m_MapShown) m_Map.Update();
    // Must follow the cash display's update, which makes its priority request for this step. It is
    // skipped while hidden, when UpdatePriority records no requests either.
    m_FlashPriority.EndFrame();
}

void GSHud::Draw() {
    if (!IsShowing()) return;
    m_CashDisplay.Draw();
    for (GUIElement* element : m_Dialogs) {
        if (element) element->Draw();
    }
}

// ---- Map icons ----

Sprite2D* GSHud::IconImage(const char* name, bool useSecondArchive) const {
    // The second archive is used only when asked for and present; otherwise the icon archive
    // serves. A null name or an archive not yet loaded gives null.
    Archive* archive = useSecondArchive && m_SecondArchive ? m_SecondArchive : m_IconArchive;
    if (!archive || !archive->IsLoaded() || !name) return nullptr;
    return static_cast<Sprite2D*>(static_cast<ArchivePC*>(archive)->GetImage(name, false));
}

// Kinds 1 to 8 take their look from the table, so kind 3 reads kIconKinds[2]. Another kind is
// still added, with only object and group set and the rest at MapIcon's defaults.
MapIconEntry* GSHud::AddMapIcon(PositionedObject* object, int32_t kind, bool useSecondArchive) {
    MapIcon icon;
    icon.object = object;
    icon.group = uint8_t(kind);
    if (kind >= 1 && kind <= 8) {
        const IconKind& k = kIconKinds[kind - 1];
        icon.image = IconImage(k.image, useSecondArchive);
        icon.rimImage = IconImage(k.rimImage, useSecondArchive);
        icon.colour = k.colour;
        icon.width = k.width;
        icon.height = k.height;
        icon.rotates = k.rotates;
        icon.pinned = k.pinned;
        icon.scaled = k.scaled;
        icon.onTop = k.onTop;
        icon.visibility = 1;
    }
    return m_Map.AddIcon(&icon);
}

// Fills the descriptor without adding it to the map; SetupMap passes it to SetCentre. Player 2
// looks for "IMG_MAPPLAYER2" first and falls back to "IMG_MAPPLAYER".
void GSHud::AddPlayerMapIcon(MapIcon* descriptor, PositionedObject* vehicle, int32_t playerNumber) {
    if (!descriptor) return;
    *descriptor = MapIcon{};
    char name[32];
    std::snprintf(name, sizeof name, "IMG_MAPPLAYER%d", playerNumber);
    descriptor->image = IconImage(name, false);
    if (!descriptor->image) descriptor->image = IconImage("IMG_MAPPLAYER", false);
    descriptor->object = vehicle;
    descriptor->colour = 0xFFFFFFFFu;
    descriptor->width = descriptor->height = 16;
    descriptor->rotates = 0;
    descriptor->scaled = 0;
}

// Works on a copy, so the caller's descriptor is unchanged. A given name replaces the image even
// when it is not found, which leaves it null.
MapIconEntry* GSHud::AddCustomMapIcon(const MapIcon& descriptor, const char* imageName) {
    MapIcon icon = descriptor;
    if (imageName && imageName[0]) icon.image = IconImage(imageName, false);
    return m_Map.AddIcon(&icon);
}

void GSHud::RemoveMapIcons(const PositionedObject* object) { m_Map.RemoveObjectIcons(object); }

// Clears the map before asking for the release of the archive it was set up from. A null hud skips
// the clearing. The answer is that of the release, so the call can be repeated until it is true.
bool ClearMapAndLoadPendingLand(GSHud* hud) {
    if (hud && hud->GetMap().IsSetUp()) hud->GetMap().Clear();
    return GetHudLinks().ReleaseMapArchive();
}
