// The mission menu: its carousel, title bar and the hand-over to the intro page.
#include "frontend/GSMissionMenuState.h"

#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/GSMissionIntroState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MenuCarousel.h"
#include "states/StateServices.h"
#include "states/menu/FESounds.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/GalleryMap.h"
#include "trading/world/GameWorld.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Shows the listed missions in a sideways carousel and opens the intro page of the one chosen.
// Setup collects the missions and builds the two strips; Load waits for the pictures and fills the
// carousel's slots, which share their index with the menu's mission array. The carousel turns
// presses into a new index, a back flag or the menu's start flag, and the menu's Update acts on
// these. This variable outlives the state, so it carries the chosen place from one menu to the
// next.
int32_t g_LastMissionIndex = 0;

namespace {
constexpr int32_t kFrameSize = 128;
constexpr float kCompleteBelow = 60.0f;

} // namespace

// --- the carousel ------------------------------------------------------------------------------

MissionCarousel::MissionCarousel(GSMissionMenuState* owner, int32_t count)
    : MenuButton(nullptr, true), owner(owner), count(std::clamp(count, int32_t(0), int32_t(MAX_MISSIONS))) {}

void MissionCarousel::GetPreferredSize(int32_t* width, int32_t* height) const {
    *width = WIDTH;
    *height = HEIGHT;
}

void MissionCarousel::SetArchive(Archive* newArchive) {
    archive = newArchive;
    arrow = GSMenuGraphics::LoadMaterial("SLIDERARROW");
    select = CarouselImage(archive, "SELECT");
    lockedImage = CarouselImage(archive, "LOCKED");
    completeImage = CarouselImage(archive, "COMPLETE");
}

void MissionCarousel::SetMission(int32_t i, Sprite2D* image, bool isLocked, bool isCompleted) {
    // The constructor clamps count to MAX_MISSIONS, so an index below count also fits the fixed
    // arrays.
    if (i < 0 || i >= count) return;
    images[i] = image;
    locked[i] = isLocked;
    completed[i] = isCompleted;
}

// The empty list is handled apart because clamping to an upper bound of -1 would be undefined.
void MissionCarousel::SetIndex(int32_t i) { index = count > 0 ? std::clamp(i, int32_t(0), count - 1) : 0; }

// Handles one action per call, in the order select, back, left, right; a press lower in the chain
// is dropped when a higher one comes in the same frame.
void MissionCarousel::Step(bool selectPressed, bool backPressed, bool left, bool right) {
    if (selectPressed) {
        if (count > 0 && !locked[index]) {
            FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
            if (owner != nullptr) owner->SetStart();
            // Drops what is left of a slide, so the chosen picture stands in its slot.
            scroll = 0.0f;
        } else {
            FESounds::Play(FESounds::SOUND_ERROR, 0.0f);
        }
    } else if (backPressed) {
        FESounds::Play(FESounds::SOUND_CANCEL, 0.0f);
        back = true;
    } else if (left) {
        // The list does not wrap: at either end the press does nothing and makes no sound.
        if (index > 0) {
            FESounds::Play(FESounds::SOUND_ROTATE, 0.0f);
            --index;
            // The index has already moved when the delta is worked out. Adding to scroll keeps the
            // rest of an unfinished slide, so quick presses run on from where the pictures are.
            scroll += CarouselScrollDelta(index, count, false, 1);
        }
    } else if (right) {
        if (index < count - 1) {
            MenuInput::ClearPresses();
            FESounds::Play(FESounds::SOUND_ROTATE, 0.0f);
            ++index;
            scroll += CarouselScrollDelta(index, count, true, 1);
        }
    }
}

void MissionCarousel::Update() {
    MenuButton::Update();
    Step(MenuInput::ButtonPressed(28, false), MenuInput::ButtonPressed(29, false), MenuInput::ButtonPressed(26, false),
         MenuInput::ButtonPressed(27, false));
}

void MissionCarousel::GetWindow(int32_t* first, int32_t* shown) const {
    *first = count < 4 ? 0 : std::clamp(index - 1, int32_t(0), count - 3);
    *shown = std::min(count, int32_t(3));
}

void MissionCarousel::Draw() {
    pulseTime += States::GetStepTime();
    // The slide loses a tenth of its offset per draw: 1, 0.9, 0.81. The cut-off below ends it,
    // after about 66 draws from 1, so its speed follows the drawing rate.
    scroll -= scroll * 0.1f;
    if (std::fabs(scroll) < 0.001f) scroll = 0.0f;
    SetOpacity(1.0f, true);
    MenuButton::Draw();
    const Rect r = GetClientRect();
    // Pictures and arrows wait until the button has nearly grown to its target size.
    if (r.h <= 20 || !IsAtTargetSize(0.5f) || count <= 0) return;
    const uint32_t depth = GetDepth();
    const float slot = float(r.w) / 3.0f;
    int32_t first = 0, shown = 0;
    GetWindow(&first, &shown);
    const float cy = float(r.y) + float(r.h) * 0.5f;
    // Goes through the whole list, not just the window, because during a slide neighbours outside
    // the window are partly in view. Those more than a slot beyond either edge are skipped.
    for (int32_t i = 0; i < count; ++i) {
        // With r.x 0, a width of 300 and first 1, mission 2 is centred at 100 * 1.5 = 150; a
        // scroll of 0.5 moves it to 200.
        const float cx = float(r.x) + slot * (0.5f + float(i - first)) + scroll * slot;
        if (cx < float(r.x) - slot || cx > float(r.x + r.w) + slot) continue;
        const int32_t side = std::min(kFrameSize, r.h);
        DrawCarouselPicture(select, cx, cy, r, depth + 1, i == index ? CURRENT_TINT : OTHER_TINT, side, side);
        if (images[i] != nullptr) {
            int32_t w = 0, h = 0;
            images[i]->GetSize(&w, &h);
            DrawCarouselPicture(images[i], cx, cy, r, depth + 2, 0xFFFFFFFFu, std::min(w, side), std::min(h, side));
        }
        if (locked[i] && lockedImage != nullptr) {
            int32_t w = 0, h = 0;
            lockedImage->GetSize(&w, &h);
            DrawCarouselPicture(lockedImage, cx, cy, r, depth + 3, 0xFFFFFFFFu, std::min(w, side), std::min(h, side));
        }
        if (completed[i] && completeImage != nullptr) {
            int32_t w = 0, h = 0;
            completeImage->GetSize(&w, &h);
            // Limits the drop so the picture's lower edge stays inside the strip: with a height of
            // 120 and a picture 40 high it is 40, not 60, and the picture ends exactly at the
            // bottom.
            const float below = std::min(kCompleteBelow, float(r.h) * 0.5f - float(h) * 0.5f);
            DrawCarouselPicture(completeImage, cx, cy + below, r, depth + 4, 0xFFFFFFFFu, w, h);
        }
    }
    // The flags turn true at the ends, where Step would refuse to move.
    DrawCarouselArrow(arrow, false, index <= 0, pulseTime, r, depth);
    DrawCarouselArrow(arrow, true, index >= count - 1, pulseTime, r, depth);
}

void MissionTitleButton::GetPreferredSize(int32_t* width, int32_t* height) const {
    *width = 400;
    *height = 35;
}

// --- the menu ------------------------------------------------------------------------------------

GSMissionMenuState::GSMissionMenuState() { SetName(kStateName); }

GSMissionMenuState::~GSMissionMenuState() = default;

MissionDef* GSMissionMenuState::MissionAt(int32_t i) const {
    return i >= 0 && i < listed ? missions[i] : nullptr;
}

void GSMissionMenuState::Setup() {
    SetLogoName(kLogoName);
    GSMenuState::Setup();
    GetLogo().SetPosition(170, 157, true);
    if (g_GameWorld != nullptr) g_GameWorld->m_GalleryMap.CheckUnlocks(-1);
    SetupScreen(kArchiveName);

    listed = 0;
    // Records that are not listed leave no gap, so a list index can differ from the record index:
    // if record 1 is left out, record 2 stands at 1. Without a world the list is empty.
    for (int32_t i = 0; g_GameWorld != nullptr && i < WORLD_MISSIONS && listed < MissionCarousel::MAX_MISSIONS; ++i) {
        MissionDef* mission = g_GameWorld->GetMission(i);
        if (mission != nullptr && MissionIsListed(*mission)) missions[listed++] = mission;
    }
    carousel = new MissionCarousel(this, listed);
    carousel->SetWidth(300, true);
    AttachDialog(&carouselStrip, 0);
    OpenCarouselStrip(carouselStrip, carousel, 320, 257, 0xFF38, 0x20808080u);
    carouselStrip.ActivateFocusGroup();
    title = new MissionTitleButton;
    title->SetWidth(300, true);
    // Only the carousel's strip is attached as the dialog, so this one is opened here, and Update
    // and Control look after it themselves.
    titleStrip.Open(kStateName, 0);
    OpenCarouselStrip(titleStrip, title, 320, 357, 0xFF42, 0x40808080u);
    start = 0;
}

int32_t GSMissionMenuState::Load() {
    if (GSMenuState::Load() == -1) return -1;
    if (imagesTaken) return 0;
    // Returning -1 keeps the load waiting; the slots are filled once, after the pictures have
    // settled.
    if (!ImagesSettled()) return -1;
    imagesTaken = true;
    Archive* archive = GetArchive();
    carousel->SetArchive(archive);
    for (int32_t i = 0; i < listed; ++i) {
        const MissionDef& mission = *missions[i];
        char name[16];
        // Named by the record's own index, not its place in the list, so pictures stay matched
        // when records are left out.
        std::snprintf(name, sizeof name, "IMG_%d", static_cast<int>(mission.m_Index));
        carousel->SetMission(i, CarouselImage(archive, name), !MissionIsOpen(mission), MissionIsCompleted(mission));
    }
    // SetIndex clamps the remembered place: 7 with five missions listed becomes 4.
    carousel->SetIndex(g_LastMissionIndex);
    return 0;
}

int32_t GSMissionMenuState::Update() {
    UpdateScreen();
    // Handled first, with an early return, so back and the title are not looked at in this frame.
    // Clearing the flag keeps the menu from opening a second page when it runs again.
    if (start != 0) {
        auto* intro = new GSMissionIntroState;
        const MissionDef* mission = MissionAt(carousel->GetIndex());
        intro->SetMissionNumber(mission != nullptr ? mission->m_MissionNumber : 0);
        g_LastMissionIndex = carousel->GetIndex();
        SpawnState(intro, false, false);
        start = 0;
        return -1;
    }
    GSMenuState::Update();
    titleStrip.Update();
    if (carousel->GetBack()) {
        g_LastMissionIndex = 0;
        return 0;
    }
    // An empty list gives no mission, and the title then gets text id 0. A locked mission's name
    // is withheld in favour of the locked text.
    const MissionDef* mission = MissionAt(carousel->GetIndex());
    if (mission == nullptr) {
        title->SetTextId(0);
    } else if (carousel->IsLocked(carousel->GetIndex())) {
        title->SetTextId(LOCKED_TITLE_TEXT);
    } else {
        title->SetTextId(static_cast<uint32_t>(mission->m_NameId));
    }
    return -1;
}

void GSMissionMenuState::Control() {
    GSMenuState::Control();
    images.Update();
    titleStrip.Arrange();
}

void GSMissionMenuState::Draw() { DrawScreen(); }

void GSMissionMenuState::Cleanup() {
    CarouselMenuState::Cleanup();
    // Both pointers are dropped after the base clean-up, so nothing reaches the old buttons
    // through them.
    carousel = nullptr;
    title = nullptr;
}
