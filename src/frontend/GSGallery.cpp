// The gallery: its strips, the reveal of new items and the hand-over to the viewer.
#include "frontend/GSGallery.h"

#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/GSGalleryViewer.h"
#include "frontend/GlobalTopState.h"
#include "frontend/LoadWait.h"
#include "frontend/MenuCarousel.h"
#include "scene/Material.h"
#include "trading/world/GalleryMap.h"
#include "trading/world/GameWorld.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"

#include <cstring>

GSGallery::GSGallery() {
    SetName(kStateName);
    SetLogoEnabled(false);
}

GSGallery::~GSGallery() = default;

// The map stays null when there is no game world, and the carousel is then built with 0 items, so
// later code tests map before reading it. The carousel and entry strip must both exist before Link
// joins them.
void GSGallery::Setup() {
    GSMenuState::Setup();
    map = g_GameWorld != nullptr ? &g_GameWorld->m_GalleryMap : nullptr;
    if (map != nullptr) map->CheckUnlocks(-1);
    SetupScreen(BuildResourceName(kArchiveBase, 1));

    carousel = new GalleryCarousel(map, map != nullptr ? map->m_ItemCount : 0);
    carousel->SetWidth(GalleryCarousel::WIDTH, true);
    AttachDialog(&carouselStrip, 0);
    OpenCarouselStrip(carouselStrip, carousel, 320, 237, 0xFF38, 0x20808080u);
    carouselStrip.ActivateFocusGroup();
    title = new GalleryTitleButton;
    title->SetWidth(300, true);
    // Unlike carouselStrip, this strip and entryStripPanel are not attached as dialogs, so Update
    // and Control have to drive them by hand.
    titleStrip.Open(kStateName, 0);
    OpenCarouselStrip(titleStrip, title, 420, 137, 0xFF42, 0x40808080u);
    entryStrip = new GalleryEntryStrip(this);
    entryStrip->SetWidth(GalleryEntryStrip::WIDTH, true);
    entryStripPanel.Open(kStateName, 0);
    OpenCarouselStrip(entryStripPanel, entryStrip, 320, 357, 0xFF42, 0x40808080u);

    carousel->Link(entryStrip);
    carousel->SetIndex(0);
    chosenItem = nullptr;
    chosenEntry = -1;
}

// Polled until it returns 0: -1 while the base load is busy or the image list has not settled.
// imagesTaken makes the pictures be handed out once only.
int32_t GSGallery::Load() {
    if (GSMenuState::Load() == -1) return -1;
    if (imagesTaken) return 0;
    if (!ImagesSettled()) return -1;
    imagesTaken = true;
    titleImage = GetImage("Title");
    carousel->SetArchive(GetArchive());
    // Bounded by GALLERY_ITEMS as well as the map's own count; a null map gives the carousel no
    // item pictures.
    for (int32_t i = 0; map != nullptr && i < map->m_ItemCount && i < GALLERY_ITEMS; ++i) {
        carousel->SetItemImage(i, GetImage(map->Items[i].ImgName));
    }
    return 0;
}

Sprite2D* GSGallery::GetImage(const char* name) {
    if (name == nullptr || name[0] == '\0' || !images.IsReady(IMAGE_LIST_ID)) return nullptr;
    return static_cast<Sprite2D*>(images.GetImage(IMAGE_LIST_ID, name));
}

// Only records the choice. Update opens the viewer, then clears both fields so that one choice
// opens one viewer.
void GSGallery::ChooseEntry(GalleryItem* item, int32_t entry) {
    chosenItem = item;
    chosenEntry = entry;
}

int32_t GSGallery::Update() {
    UpdateScreen();
    if (chosenItem != nullptr && chosenEntry >= 0) {
        auto* viewer = new GSGalleryViewer;
        // The entry has to be set before the state is spawned, because the viewer's Setup reads it
        // to pick its type and archive.
        viewer->SetEntry(chosenItem, chosenEntry, GetArchive());
        SpawnState(viewer, false, false);
        chosenItem = nullptr;
        chosenEntry = -1;
    }
    GSMenuState::Update();
    titleStrip.Update();
    entryStripPanel.Update();
    if (carousel->GetBack()) return 0;
    GalleryItem* item = carousel->ItemAt(carousel->GetIndex());
    // No item gives text 0, a locked one LOCKED_TITLE_TEXT, an unlocked one its own name.
    title->SetTextId(item == nullptr                ? 0
                     : !GalleryIsUnlocked(*item) ? LOCKED_TITLE_TEXT
                                                 : uint32_t(item->NameId));
    entryStrip->Show(item, g_GraphicsBank, carousel->GetScroll());
    return -1;
}

void GSGallery::Control() {
    GSMenuState::Control();
    images.Update();
    if (!HasActiveChild()) {
        titleStrip.Arrange();
        entryStripPanel.Arrange();
    }
}

void GSGallery::Draw() {
    if (!DrawScreen()) return;
    entryStripPanel.Draw();
    entryStripPanel.DrawItems();
    // Centred on (320, 60): a picture 200 wide starts at x = 220.
    if (titleImage != nullptr) {
        int32_t w = 0, h = 0;
        titleImage->GetSize(&w, &h);
        titleImage->DrawSized(320 - w / 2, 60 - h / 2, 0xFF50, w, h, 0xFFFFFFFFu);
    }
}

void GSGallery::Stop() {
    CarouselMenuState::Stop();
    titleImage = nullptr;
}

void GSGallery::Cleanup() {
    CarouselMenuState::Cleanup();
    // entryStripPanel is this class's own member, so the base clean-up cannot know of it. The
    // widget pointers are nulled last, once the lists are done with.
    entryStripPanel.GetItemList().Clear(true);
    carousel = nullptr;
    entryStrip = nullptr;
    title = nullptr;
}
