/*
 * Drives the journey planner as an event-fed stage machine. Setup picks the start and first
 * destination, queues the picture archives and builds the machine; Control turns settled archives
 * and speech into an event; menu messages supply the other choices. OnStageChanged does the
 * one-off work on entering a stage, while Update polls for what ends it. Choosing another town
 * drops the old route picture, waits briefly and loads the new one; confirming writes the career's
 * delivery and opens the bonus menu. Leaving releases the pictures, fades and starts the drive in
 * Cleanup, which also undoes the blocks, muting, prompts and screens still held.
 */
#include "gameplay/map/GSSatNav.h"
#include "gameplay/ingame/TownFlags.h"

#include "gameplay/ingame/WorldSounds.h"

#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/map/GSSatNavMenus.h"
#include "gameplay/world/GSBlockSwapManager.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "input/Controllers.h"
#include "scene/Material.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "states/GSMessage.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/movers/UserData.h"
#include "world/movers/SmashableUserData.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Cleared at the end of Setup and set on entering UNLOAD, in the same step that releases the
// images and nulls the sprite pointers.
uint8_t g_SatNavUnloaded = 0;

namespace {

// Indexed by SatStage, so the order must follow the enum: "Speech" stands after "Unload" although
// the machine runs SPEECH first.
constexpr const char* kSatNavStageNames[GSSatNav::SAT_STAGE_COUNT] = {
    "Init", "Show", "Hide", "Load", "Load Wait", "Apply", "Wait", "Unload", "Speech", "FadeDown", "Exit"};

// The fields run from, event, to, whereas AddTransition takes from, to, event; Setup swaps them
// when it feeds the rows in.
struct Transition {
    uint8_t from;
    uint16_t event;
    uint8_t to;
};
// The events are SatEvent values. A leave request (5) goes through WAIT from SHOW, LOAD and
// LOAD_WAIT, so that the lists settle first, but straight to SPEECH from HIDE and APPLY. HIDE has
// no row for a new highlight (0): it stays put, and LOAD later reads whichever town is chosen by
// then.
constexpr Transition kSatNavTransitions[] = {
    {GSSatNav::INIT, 2, GSSatNav::SHOW},          {GSSatNav::SHOW, 0, GSSatNav::HIDE},
    {GSSatNav::SHOW, 3, GSSatNav::APPLY},         {GSSatNav::SHOW, 5, GSSatNav::WAIT},
    {GSSatNav::HIDE, 1, GSSatNav::LOAD},          {GSSatNav::HIDE, 3, GSSatNav::APPLY},
    {GSSatNav::HIDE, 5, GSSatNav::SPEECH},        {GSSatNav::LOAD, 2, GSSatNav::SHOW},
    {GSSatNav::LOAD, 0, GSSatNav::LOAD_WAIT},     {GSSatNav::LOAD, 5, GSSatNav::WAIT},
    {GSSatNav::LOAD_WAIT, 2, GSSatNav::LOAD},     {GSSatNav::LOAD_WAIT, 0, GSSatNav::LOAD_WAIT},
    {GSSatNav::LOAD_WAIT, 5, GSSatNav::WAIT},     {GSSatNav::APPLY, 4, GSSatNav::SHOW},
    {GSSatNav::APPLY, 5, GSSatNav::SPEECH},       {GSSatNav::WAIT, 2, GSSatNav::SPEECH},
    {GSSatNav::SPEECH, 6, GSSatNav::FADE_DOWN},   {GSSatNav::FADE_DOWN, 7, GSSatNav::UNLOAD},
    {GSSatNav::UNLOAD, 2, GSSatNav::EXIT},
};

struct SpeechName {
    int32_t nameId;
    const char* line;
};
// Searched by name id, so the order is free. A town whose id has no row simply gets no spoken
// line.
constexpr SpeechName kSpeechNames[] = {{13, "saltsea"},   {14, "capital"},   {15, "bupkiss"},  {16, "greenback"},
                                       {17, "skeeters"},  {18, "clearview"}, {191, "HoboRoad"}, {192, "Trapper"},
                                       {193, "Ghost"},    {194, "Refinery"}, {195, "Military"}};

constexpr uint32_t kDepthMap = 65329;
constexpr uint32_t kDepthRoute = 65330;
// Each town icon adds its index to this depth. With 12 towns that gives 65331 to 65342, which
// stays below the character's 65344; more towns would need the gap widened.
constexpr uint32_t kDepthTown = 65331;
constexpr uint32_t kDepthCharacter = 65344;

// Falls back to "" rather than null because the result goes straight into "%s" formats.
const char* SatNavCharacterId() {
    PlayerProfile* profile = g_PlayerProfile;
    const StartingStatus* status = profile ? profile->GetCareer().m_StartingStatus : nullptr;
    return status ? status->m_charCSID : "";
}

GSTopState* SatNavTop() { return GSTopState::Instance(); }

// Packs alpha into the top byte and the same level into the three colour bytes, so Grey(0x20,
// 0xFF) is 0x20FFFFFF. Both values must stay within 0 to 255, or the level spills into the
// neighbouring channel.
uint32_t Grey(uint32_t alpha, uint32_t level) { return (alpha << 24) | (level << 16) | (level << 8) | level; }

// The cast is unchecked, so the id and name must refer to an image that really is a Sprite2D.
// Callers have to cope with null.
Sprite2D* Image(ArcImageList& list, int32_t id, const char* name) {
    return static_cast<Sprite2D*>(list.GetImage(id, name));
}

// Halves are integer divisions: an image 101 wide centred on 297 starts at 297 - 50 = 247. A null
// image draws nothing, so a route without pictures needs no test at the call.
void DrawCentred(Sprite2D* image, float cx, float cy, uint32_t depth, uint32_t colour) {
    if (image == nullptr) return;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    image->DrawSized(int32_t(cx) - w / 2, int32_t(cy) - h / 2, depth, w, h, colour);
}

States::BaseState* MakeSatNav(const GSLocalMessage&) { return new GSSatNav; }

} // namespace

GSSatNav::GSSatNav() : GSStagedState(0) {
    SetName(kStateName);
    SetControlInhibitor(false);
}

// Covers a planner destroyed while it still holds the speech bank; normally Cleanup has given the
// reference back already.
GSSatNav::~GSSatNav() {
    if (m_Speech != nullptr) SoundArchive::Release(&m_Speech);
}

void GSSatNav::Register() { GSLocalStateManager::SetMaker(5, &MakeSatNav); }

void GSSatNav::PostLeaveTown(GSGameState* game, const Location* town) {
    if (game == nullptr) return;
    GSLocalMessage m;
    m.type = 5;
    m.mode = 7;
    // The receiver gets -1 as the action point when no town is given.
    m.extra = town ? town->m_APointNumber : -1;
    game->PostLocalMessage(m);
}

const char* GSSatNav::GetSpeechName(int32_t nameId) {
    for (const SpeechName& s : kSpeechNames) {
        if (s.nameId == nameId) return s.line;
    }
    // An empty line, never null, lets QueueSpeech test the first character without a null check.
    return "";
}

bool GSSatNav::RouteArchiveName(const Location* start, const Location* chosen, char* out, int32_t capacity) {
    if (start == nullptr || chosen == nullptr || start == chosen) return false;
    // snprintf returns the length it wanted to write, so a result at or above the capacity means
    // the name was cut short. Such a name is refused instead of being looked up as another
    // archive. With the 32-byte buffers used here the two tags may total 27 characters.
    const int written = std::snprintf(out, size_t(capacity), "RT_%s_%s", start->m_Tag, chosen->m_Tag);
    return written > 0 && written < capacity;
}

// m_Muted remembers the last request so that Cleanup lifts the muting only if it is still on.
void GSSatNav::MuteWorld(bool mute) {
    MuteWorldSounds(mute, 4);
    m_Muted = mute;
}

// Checks that the archive exists before listing it, so that a missing file and a failed listing
// are logged apart. False leaves the planner running without those pictures.
bool GSSatNav::AddEntry(int32_t id, const char* name) {
    if (GetArchiveFileSize(name) < 0) {
        DebugPrint("ERROR: GSSatNav: the archive %s is missing; its pictures are left out\n", name);
        return false;
    }
    if (!m_Images.Add(id, g_GraphicsBank, name, false)) {
        DebugPrint("ERROR: GSSatNav: the archive %s could not be listed; its pictures are left out\n", name);
        return false;
    }
    return true;
}

bool GSSatNav::AddRouteEntry() {
    char name[32];
    if (!RouteArchiveName(m_Start, m_Chosen, name, sizeof name)) return false;
    return AddEntry(ROUTE_ARCHIVE, name);
}

// Runs on entering LOAD and again from Update while a removal is pending. If the entry already
// holds the wanted archive it is kept. Otherwise the old one is removed, and when a new route is
// wanted the function returns with m_RoutePending set, leaving m_Shown as it was until the retry
// finds the entry free.
void GSSatNav::LoadRoute() {
    m_RoutePending = false;
    char name[32];
    const bool route = RouteArchiveName(m_Start, m_Chosen, name, sizeof name);
    if (ArcImageList::Entry* held = m_Images.FindAnyById(ROUTE_ARCHIVE)) {
        if (route && std::strcmp(held->name, name) == 0) {
            m_Shown = m_Chosen;
            return;
        }
        m_Images.Remove(ROUTE_ARCHIVE);
        m_RoutePending = route;
        if (m_RoutePending) return;
    }
    if (route && AddEntry(ROUTE_ARCHIVE, name)) m_Images.ClearChanged();
    // Follows the chosen town even when there is no route or its archive could not be added. Left
    // behind, m_Shown would differ from m_Chosen and SHOW would send the machine back to HIDE over
    // and over.
    m_Shown = m_Chosen;
}

void GSSatNav::Setup() {
    ResetTownFlags();
    PlayerProfile* profile = g_PlayerProfile;
    GameWorld* world = g_GameWorld;
    // 1-2.
    if (profile != nullptr) {
        profile->CountDownJourneys();
        // The profile is marked changed only when the flag was really set.
        if (profile->m_AtSubTrader) {
            profile->m_AtSubTrader = 0;
            profile->SetChanged();
        }
    }
    SetAutoSaveFlag(true);
    if (GSTopState* top = SatNavTop()) {
        top->EnableButtonPrompts();
        m_OwnPrompt = true;
    }
    m_Backdrop.Show();
    m_Backdrop.SetColours(0xFF000000u | kBackdropColour, 0xFF000000u);
    if (world != nullptr) world->AdvanceJourney();
    // Both blocks are lowered again in Cleanup and must stay paired with it.
    RaiseBlock(g_BlockPause);
    RaiseBlock(g_BlockForceFeedback);
    g_ForceFeedbackDelay = 0;
    Controllers::StopEffects();
    // 4: the machine.
    CreateMachine(SAT_STAGE_COUNT);
    // The machine keeps pointers to the m_SatStages members, which therefore live as long as the
    // planner.
    for (uint8_t i = 0; i < SAT_STAGE_COUNT; ++i) AddStage(i, kSatNavStageNames[i], &m_SatStages[i]);
    for (const Transition& t : kSatNavTransitions) AddTransition(t.from, t.to, t.event, t.event == EV_LEAVE ? 0 : 1);
    SetLeaveRequestEvent(EV_LEAVE);
    SetExitStage(EXIT);
    SetInitialStage(INIT);
    startFlags &= ~LeaveWhileStarting;
    // 5: the towns.
    m_Start = profile ? profile->GetCareer().GetCurrentLocation() : nullptr;
    // A missing current location, or one with action point number 0, is replaced by the location
    // of action point 1.
    if ((m_Start == nullptr || m_Start->m_APointNumber == 0) && world) m_Start = world->FindLocationByActionPoint(1);
    m_Chosen = world ? world->GetLocation(1) : nullptr;
    // The first destination must differ from the start, or there would be no route to show:
    // starting at location 1 selects location 2.
    if (m_Chosen != nullptr && m_Chosen == m_Start && world) m_Chosen = world->GetLocation(2);
    m_Shown = m_Chosen;
    // 6: the pictures.
    m_Images.SetCapacity(3);
    AddEntry(BONUS_ARCHIVE, BuildResourceName("BONUSMENU", 1));
    char name[32];
    std::snprintf(name, sizeof name, "SATNAV_%s", SatNavCharacterId());
    AddEntry(MAP_ARCHIVE, name);
    AddRouteEntry();
    // 7.
    m_Speech = SpeechBank::Reference(kSpeechBank);
    if (GSTopState* top = SatNavTop()) {
        // m_LoadScreenShown is set only when the push was made. The pop comes on first entering
        // SHOW, or in Cleanup if SHOW is never reached.
        top->PushLoadScreen(false);
        m_LoadScreenShown = true;
    }
    MuteWorld(true);
    g_SatNavUnloaded = 0;
}

// False only while a bank is held, has not failed and is not yet listed; Control then keeps the
// settled event back. A null or failed bank returns true, with the error logged once.
bool GSSatNav::SpeechSettled() {
    if (SpeechBank::Exists("SatNavSpeech") && (m_Speech == nullptr || m_Speech->GetState() != SoundArchive::STATE_FAILED)) {
        return true;
    }
    // A bank that could not be had counts as there: the planner goes on without its lines.
    if (m_Speech == nullptr || m_Speech->GetState() == SoundArchive::STATE_FAILED) {
        if (!m_SpeechFailureLogged) {
            DebugPrint("ERROR: GSSatNav: the speech bank %s failed to load; the sat-nav goes on without its lines\n",
                       kSpeechBank);
            m_SpeechFailureLogged = true;
        }
        return true;
    }
    return false;
}

void GSSatNav::Control() {
    GSStagedState::Control();
    m_Images.Update();
    // The two changes are latched because the images may settle before the speech does. The event
    // then goes out on a later Control call, and both latches are cleared together so that one
    // settling gives one event.
    if (m_Images.BecameAllReady()) m_BecameReady = true;
    if (m_Images.BecameAllIdle()) m_BecameIdle = true;
    if ((m_BecameReady || m_BecameIdle) && SpeechSettled()) {
        SpawnEvent(EV_SETTLED);
        m_BecameReady = false;
        m_BecameIdle = false;
    }
}

void GSSatNav::TakeMapImages() {
    // The flag goes up before the lookups, so images that were not found are not asked for again
    // when SHOW is entered anew.
    if (m_MapTaken) return;
    m_MapTaken = true;
    m_Map = Image(m_Images, MAP_ARCHIVE, "MAP");
    char name[40];
    std::snprintf(name, sizeof name, "ICON_%s", SatNavCharacterId());
    m_CharacterIcon = Image(m_Images, MAP_ARCHIVE, name);
    GameWorld* world = g_GameWorld;
    for (int32_t i = 0; i < kTowns; ++i) {
        Location* town = world ? world->GetLocation(i) : nullptr;
        m_TownIcons[i] = nullptr;
        if (town == nullptr || town->m_NameId == 0) continue;
        std::snprintf(name, sizeof name, "ICON_%s", town->m_Tag);
        m_TownIcons[i] = Image(m_Images, MAP_ARCHIVE, name);
    }
}

// Called on entering SHOW, and again from Update if the route archive becomes ready only after
// that.
void GSSatNav::TakeRouteImages() {
    m_Route = Image(m_Images, ROUTE_ARCHIVE, "ROUTE");
    m_Logo = Image(m_Images, ROUTE_ARCHIVE, "LOGO");
}

void GSSatNav::DropRouteImages() {
    m_Route = nullptr;
    m_Logo = nullptr;
}

// The menu becomes a child of the planner and reports back through OnMessage. Its inhibitor is
// switched off, as the planner's own is in the constructor.
void GSSatNav::OpenMenu() {
    auto* menu = new GSSatNavMenuState(m_Start, m_Chosen);
    menu->SetControlInhibitor(false);
    SpawnState(menu, false, false);
}

// Does nothing without a loaded bank, a chosen town or a line for that town.
void GSSatNav::QueueSpeech() {
    if (m_Speech == nullptr || !m_Speech->IsLoaded() || m_Chosen == nullptr) return;
    const char* line = GetSpeechName(m_Chosen->m_NameId);
    if (line[0] == '\0') return;
    speech::SetNextLineVolume(speech::kMaxVolume);
    // The volume was set for the next line. If this one is not queued, the setting goes back to -1
    // so that it does not carry over to some later line.
    if (!m_Speech->QueueLine(line, nullptr, nullptr, 1.0f)) speech::SetNextLineVolume(-1);
}

void GSSatNav::OnStageChanged(uint8_t stage) {
    switch (stage) {
    case SHOW:
        if (m_LoadScreenShown && !m_LoadScreenPopped) {
            if (GSTopState* top = SatNavTop()) top->PopLoadScreen();
            m_LoadScreenPopped = true;
        }
        // SHOW is entered again after each route change and after "RESTART". The town menu is
        // still there as a child then, so a second one must not be opened.
        if (!HasActiveChild()) {
            TakeMapImages();
            OpenMenu();
        }
        TakeRouteImages();
        break;
    case HIDE:
        m_Fade = 0.0f;
        // The sprite pointers go before the archive entry they came from, so Draw does not use
        // them during the removal.
        DropRouteImages();
        m_Images.Remove(ROUTE_ARCHIVE);
        break;
    case LOAD:
        LoadRoute();
        break;
    case LOAD_WAIT: m_Images.ClearChanged(); break;
    case APPLY: {
        PlayerProfile* profile = g_PlayerProfile;
        // Looks up the bonus for this pair of towns; null is a normal result and leads to a plain
        // delivery below.
        DeliveryBonus* bonus = g_GameWorld ? g_GameWorld->FindDeliveryBonus(m_Start, m_Chosen) : nullptr;
        if (profile != nullptr) {
            DeliveryBonus& d = profile->GetCareer().GetDelivery();
            if (bonus != nullptr) {
                d.m_Location = bonus->m_Location;
                d.m_Destination = bonus->m_Destination;
                for (int32_t i = 0; i < DELIVERY_TIMES; ++i) d.m_Time[i] = bonus->m_Time[i];
                d.m_Option = bonus->m_Option;
                d.m_KeptFirst = bonus->m_KeptFirst;
                d.isRight = bonus->isRight;
                d.m_KeptSecond = bonus->m_KeptSecond;
            } else {
                // No bonus for the route: the journey goes there without one.
                d.Reset();
                d.m_Location = m_Start;
                d.m_Destination = m_Chosen;
            }
        }
        m_Applied = true;
        // The prompts are handed over to the bonus menu here. "RESTART" sets m_OwnPrompt again, so
        // that exactly one side turns them off.
        if (m_OwnPrompt) {
            if (GSTopState* top = SatNavTop()) top->DisableButtonPrompts();
            m_OwnPrompt = false;
        }
        // Over the town menu, which stays for a way back.
        States::BaseState* host = GetChild() != nullptr ? GetChild() : this;
        host->SpawnState(new GSSatNavBonusMenuState(this), false, false);
        QueueSpeech();
        break;
    }
    case UNLOAD:
        // The list's images are released, so every sprite pointer taken from it is nulled in the
        // same step. With m_Map null, Draw stops after the backdrop.
        m_Images.ReleaseAll();
        g_SatNavUnloaded = 1;
        m_Map = nullptr;
        m_CharacterIcon = nullptr;
        for (Sprite2D*& icon : m_TownIcons) icon = nullptr;
        DropRouteImages();
        break;
    case FADE_DOWN:
        if (GSTopState* top = SatNavTop()) {
            top->PushFade(true, false);
            // Set only when a fade was pushed. Update waits for the fade on this flag, and Cleanup
            // uses it to pop the fade once.
            m_FadeRequested = true;
        }
        break;
    default: break;
    }
}

int32_t GSSatNav::Update() {
    m_Backdrop.Update();
    switch (GetCurrentStage()) {
    case SHOW:
        if (GSTopState* top = SatNavTop()) top->AddButtonPrompt(28, 59);
        // The fade covers a tenth of the remaining distance each update: 0, 0.1, 0.19, 0.271 and
        // so on, nearing 1 without overshooting. If the shown route lags behind the chosen town,
        // the highlight event starts another hide and load instead.
        if (m_Shown == m_Chosen) {
            m_Fade += (1.0f - m_Fade) * 0.1f;
        } else {
            SpawnEvent(EV_HIGHLIGHT);
        }
        if (m_Route == nullptr && m_Images.IsReady(ROUTE_ARCHIVE)) TakeRouteImages();
        break;
    case HIDE:
        m_HideTimer += States::GetStepTime();
        // Both conditions are needed: the pause has run out and the old route entry is gone.
        // "LOC:SELECT" resets the timer, so quick scrolling loads only the last town; selections
        // at 0 and 0.06 s put the load at 0.16 s at the earliest.
        if (m_HideTimer >= kHidePause && m_Images.FindAnyById(ROUTE_ARCHIVE) == nullptr) {
            SpawnEvent(EV_HIDDEN);
            m_HideTimer = 0.0f;
        }
        break;
    case LOAD:
        // A route of an earlier town still held its entry: the new one comes once it is free.
        if (m_RoutePending && m_Images.FindAnyById(ROUTE_ARCHIVE) == nullptr) LoadRoute();
        m_Images.ClearChanged();
        break;
    case LOAD_WAIT:
    case WAIT:
    case UNLOAD: m_Images.ClearChanged(); break;
    case APPLY: m_Fade += (1.0f - m_Fade) * 0.1f; break;
    // Sent on the first update, without waiting for a line to finish.
    case SPEECH: SpawnEvent(EV_SPOKEN); break;
    case FADE_DOWN:
        // Without a top state no fade was pushed, so the stage ends at once instead of waiting for
        // one.
        if (!m_FadeRequested || GSTopState::IsFadeComplete()) SpawnEvent(EV_FADED);
        break;
    default: break;
    }
    return -1;
}

uint32_t GSSatNav::TownIconGrey(int32_t i) const {
    GameWorld* world = g_GameWorld;
    if (world != nullptr && world->GetLocation(i) == m_Chosen && m_Chosen != nullptr) {
        // A triangle wave that repeats every 256 / 500 = 0.512 s. The level starts at 255 (wave
        // 0), falls to 127 (wave 128) and climbs back to 254 (wave 255); the other towns stay at
        // 128.
        const int32_t wave = int32_t(GetTimer() * 500.0f) & 0xFF;
        return uint32_t(std::abs(wave - 128) + 127);
    }
    return 0x80u;
}

void GSSatNav::Draw() {
    // The backdrop fades in and out with the route picture.
    const uint32_t a = uint32_t(m_Fade * 255.0f);
    m_Backdrop.SetColours(a << 24 | kBackdropColour, a << 24);
    m_Backdrop.DrawAll();
    const uint32_t alpha = PictureAlpha();
    // The map is taken on first entering SHOW, so until then, and again after UNLOAD, only the
    // backdrop is drawn.
    if (m_Map == nullptr) return;
    const int32_t w = m_Map->GetWidth(), h = m_Map->GetHeight();
    // Centres the map on (320, 237). A 512 x 256 map would start at (64, 109), and the town icons
    // are placed relative to that corner.
    const int32_t left = 320 - w / 2, top = 237 - h / 2;
    m_Map->DrawSized(left, top, kDepthMap, w, h, Grey(alpha, 0xFF));
    GameWorld* world = g_GameWorld;
    for (int32_t i = 0; i < kTowns && world != nullptr; ++i) {
        Location* town = world->GetLocation(i);
        Sprite2D* icon = m_TownIcons[i];
        if (town == nullptr || icon == nullptr) continue;
        icon->DrawSized(left + 29 + town->m_SatIconX, top + town->m_SatIconY, kDepthTown + uint32_t(i), icon->GetWidth(),
                        icon->GetHeight(), Grey(alpha, TownIconGrey(i)));
        if (town == m_Start && m_CharacterIcon != nullptr) {
            const int32_t cw = m_CharacterIcon->GetWidth(), ch = m_CharacterIcon->GetHeight();
            // Centres the character over the town icon: 48 wide on an icon of 32 shifts it left by
            // 8. Vertically its middle sits on the icon's top edge, held at 5 or lower on the
            // screen so that it does not run off the top.
            const int32_t x = left + 29 + town->m_SatIconX + (icon->GetWidth() - cw) / 2;
            int32_t y = top + town->m_SatIconY - ch / 2;
            if (y < 5) y = 5;
            m_CharacterIcon->DrawSized(x, y, kDepthCharacter, cw, ch, Grey(alpha, 0xFF));
        }
    }
    // Once a destination is applied the route dims to the fixed 0x20 like the other pictures;
    // before that it follows the fade.
    const uint32_t routeAlpha = m_Applied ? 0x20u : a;
    DrawCentred(m_Route, 297.0f, 229.0f, kDepthRoute, Grey(routeAlpha, 0xFF));
    DrawCentred(m_Logo, 480.0f, 227.0f, kDepthRoute, Grey(routeAlpha, 0xFF));
}

void GSSatNav::OnMessage(States::GSMessage* message) {
    if (message != nullptr) {
        if (std::strcmp(message->text, "LOC:SELECT") == 0) {
            Location* town = g_GameWorld ? g_GameWorld->GetLocation(message->value) : nullptr;
            // An index that yields no town is ignored, and the earlier choice stands.
            if (town != nullptr) {
                m_Chosen = town;
                m_HideTimer = 0.0f;
                SpawnEvent(EV_HIGHLIGHT);
            }
        } else if (std::strcmp(message->text, "DEST:SELECT") == 0) {
            SpawnEvent(EV_CONFIRM);
        } else if (std::strcmp(message->text, "RESTART") == 0) {
            SpawnEvent(EV_RESTART);
            // Clearing this brings the pictures back from their dimmed alpha to full strength.
            m_Applied = false;
            // The bonus menu leaves its prompts on for the planner.
            m_OwnPrompt = true;
        } else if (std::strcmp(message->text, "EXIT") == 0) {
            LeaveState();
        }
    }
    // The base class sees the message too, including those handled above and a null one.
    GSStagedState::OnMessage(message);
}

Archive* GSSatNav::GetBonusArchive() { return m_Images.IsReady(BONUS_ARCHIVE) ? m_Images.GetArchive(BONUS_ARCHIVE) : nullptr; }

// Returns -1 while the HUD map is still being rebuilt and 0 when done; only a start town with a
// sub-trader needs the rebuild. m_HudMapStep records that the clearing has finished, so a repeated
// call goes on with SetupMap instead of clearing again.
int32_t GSSatNav::Unload() {
    const bool subTrader = m_Start != nullptr && m_Start->HasSubTrader();
    if (subTrader && !m_HudMapReset && GSHud::IsBuilt()) {
        if (m_HudMapStep == 0) {
            if (!ClearMapAndLoadPendingLand(&g_Hud)) return -1;
            m_HudMapStep = 1;
        }
        PlayerProfile* profile = g_PlayerProfile;
        const char* level = profile ? profile->m_LaunchInfo.m_LevelName : "";
        if (!g_Hud.SetupMap(level, 0)) return -1;
        if (GSGameState* game = GSGameState::GetInstance()) {
            if (UserData* point = game->FindTownActionPoint()) g_Hud.AddMapIcon(point, 3, false);
        }
        m_HudMapReset = true;
    }
    return 0;
}

void GSSatNav::Stop() {
    // Clears the done mark so that the next Unload rebuilds the HUD map.
    if (m_Start != nullptr && m_Start->HasSubTrader()) m_HudMapReset = false;
}

// The order matters: the saved town start is cleared before RestartCareerAt reads the career, and
// the drive message is posted before that restart.
void GSSatNav::StartJourney() {
    if (g_GameWorld != nullptr) g_GameWorld->TickMissions();
    // The journey leaves the town: a town start asked for earlier (the story's end, a bar
    // mission, a career saved mid-mission) has been served by the post just left. Kept set,
    // the restart below would open the same post again instead of the drive.
    if (PlayerProfile* profile = g_PlayerProfile; profile != nullptr && profile->m_StatusBytes[0] != 0) {
        profile->m_StatusBytes[0] = 0;
        profile->SetChanged();
    }
    if (GSGameState* game = GSGameState::GetInstance()) {
        GSLocalMessage drive;
        drive.type = 2;
        drive.mode = 1;
        game->PostLocalMessage(drive);
        game->RestartCareerAt(m_Start, 1, false);
    }
    // Entry 1 exists only when the count is above 1. Its swap becomes -1 or 0 at random for each
    // journey.
    if (GSBlockSwapManager::GetCount() > 1) {
        if (BlockSwapEntry* entry = GSBlockSwapManager::GetEntry(1)) {
            GSBlockSwapManager::SetSwap(*entry, RandNum::Rand(2) == 0 ? -1 : 0);
        }
    }
    g_HudVisible = 1;
}

void GSSatNav::Cleanup() {
    // Torn down with the game (the program closing, the game state going with its local
    // states) rather than left by its own stages: the game state has already cleaned up,
    // and there is no journey to start. Only what the planner holds is given back.
    if (!IsBeingDeleted()) StartJourney();
    LowerBlock(g_BlockPause);
    LowerBlock(g_BlockForceFeedback);
    if (m_Speech != nullptr) SoundArchive::Release(&m_Speech);
    if (m_FadeRequested) {
        if (GSTopState* top = SatNavTop()) top->PopFade(true, false);
        m_FadeRequested = false;
    }
    // Pops the load screen only if the planner went away before SHOW did it.
    if (m_LoadScreenShown && !m_LoadScreenPopped) {
        if (GSTopState* top = SatNavTop()) top->PopLoadScreen();
        m_LoadScreenPopped = true;
    }
    if (m_OwnPrompt) {
        if (GSTopState* top = SatNavTop()) top->DisableButtonPrompts();
        m_OwnPrompt = false;
    }
    if (m_Muted) MuteWorld(false);
}
