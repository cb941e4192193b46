// The gallery's carousel, entry strip and title bar.
#include "frontend/GalleryWidgets.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GSGallery.h"
#include "frontend/MenuText.h"
#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/menu/FESounds.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GalleryMap.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"

#include <algorithm>
#include <cmath>

namespace {
// Caps the frames and pictures of the carousel at 128 units a side; a lower widget makes them
// smaller still.
constexpr int32_t kGalleryFrameSize = 128;
constexpr float kErrorInterval = 0.1f;

// Whether an archive is done with (loaded, failed or never there).
bool ArchiveSettled(const Archive* archive) {
    // A failed archive counts as settled, otherwise an item whose thumbnails cannot load would
    // refuse select for good. Null covers an item without thumbnails and a stream that did not
    // start.
    return archive == nullptr || archive->IsLoaded() || archive->GetState() == ARCHIVE_FAILED;
}

} // namespace

bool GalleryIsUnlocked(const GalleryItem& item) { return CheatTable::IsOn(CheatTable::GALLERY) || item.Unlocked != 0; }

// --- the carousel ------------------------------------------------------------------------------

GalleryCarousel::GalleryCarousel(GalleryMap* map, int32_t count)
    : MenuButton(nullptr, true), map(map), count(std::clamp(count, int32_t(0), int32_t(GALLERY_ITEMS))) {
    // The body runs after the member initialisers, so the search already sees the clamped count.
    // With no new item it yields -1, which leaves the reveal off.
    revealTarget = NextNewItem();
}

GalleryItem* GalleryCarousel::ItemAt(int32_t i) const {
    // SetIndex does not check its argument, so the range test here is what turns a bad index into
    // null.
    return map != nullptr && i >= 0 && i < count ? &map->Items[i] : nullptr;
}

int32_t GalleryCarousel::NextNewItem() const {
    for (int32_t i = 0; i < count; ++i) {
        if (map != nullptr && map->Items[i].m_New != 0) return i;
    }
    // The search restarts at 0 on each call, so items are revealed in table order, and the reveal
    // moves on only if acknowledging an item clears its m_New.
    return -1;
}

void GalleryCarousel::GetPreferredSize(int32_t* width, int32_t* height) const {
    *width = WIDTH;
    *height = HEIGHT;
}

void GalleryCarousel::SetArchive(Archive* newArchive) {
    archive = newArchive;
    arrow = GSMenuGraphics::LoadMaterial("SLIDERARROW");
    select = CarouselImage(archive, "SELECT");
    locked = CarouselImage(archive, "LOCKED");
}

void GalleryCarousel::SetItemImage(int32_t i, Sprite2D* image) {
    // An index beyond the image slots is dropped without a message; Draw makes the same test
    // before it reads the array.
    if (i >= 0 && i < int32_t(sizeof images / sizeof images[0])) images[i] = image;
}

bool GalleryCarousel::Move(bool right) {
    const int32_t next = index + (right ? 1 : -1);
    if (next < 0 || next >= count) return false;
    index = next;
    // The index changes at once and the pictures catch up: this offset shifts them in Draw and
    // Step shrinks it to 0. CarouselScrollDelta is given the index after the move.
    scroll += CarouselScrollDelta(index, count, right, 1);
    return true;
}

void GalleryCarousel::StepReveal(bool selectPressed, float stepTime) {
    if (walkTarget >= 0) {
        // Walks one item per call and stops on arrival or when Move refuses. Buttons are ignored
        // during the walk.
        if (index == walkTarget || !Move(walkTarget > index)) walkTarget = -1;
        return;
    }
    if (selectPressed) {
        FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
        int32_t last = -1;
        // Acknowledges every new item in one pass and keeps the highest index. With items 2, 5 and
        // 7 new and the index at 2, last is 7: the next five calls walk to 7 and a sixth ends the
        // walk.
        for (int32_t i = 0; i < count; ++i) {
            if (map->Items[i].m_New == 0) continue;
            map->AcknowledgeItem(i);
            last = i;
        }
        revealTarget = -1;
        walkTarget = last >= 0 && last != index ? last : -1;
        return;
    }
    if (index != revealTarget) {
        Move(revealTarget > index);
        return;
    }
    // The timer runs only once the picture has nearly stopped. At a tenth less per step, a scroll
    // of 1.0 drops below 0.01 after 44 steps, and the wait begins then.
    if (std::fabs(scroll) >= 0.01f) return;
    revealTimer -= stepTime;
    if (revealTimer > 0.0f) return;
    // Acknowledge first, then search: the other way round the search would find this same item
    // again. When none is left the target becomes -1 and the next Step reads the buttons.
    map->AcknowledgeItem(index);
    revealTarget = NextNewItem();
    revealTimer = REVEAL_SECONDS;
}

void GalleryCarousel::Step(bool selectPressed, bool backPressed, bool left, bool right, float stepTime) {
    pulseTime += stepTime;
    scroll -= scroll * 0.1f;
    // Shrinking by a tenth never quite reaches 0, so a tiny remainder is cut off.
    if (std::fabs(scroll) < 0.001f) scroll = 0.0f;
    // The reveal or walk takes the whole frame, so back, left and right have no effect meanwhile.
    // StepReveal uses map without a test and relies on this one.
    if ((revealTarget >= 0 || walkTarget >= 0) && map != nullptr) {
        StepReveal(selectPressed, stepTime);
        return;
    }
    // An active strip owns the buttons; the pulse and the scroll above still run.
    if (entries != nullptr && entries->IsActive()) return;
    if (selectPressed) {
        const GalleryItem* item = ItemAt(index);
        if (item != nullptr && GalleryIsUnlocked(*item)) {
            FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
            if (entries != nullptr) entries->SetActive(true);
        } else {
            FESounds::Play(FESounds::SOUND_ERROR, kErrorInterval);
        }
    } else if (backPressed) {
        FESounds::Play(FESounds::SOUND_CANCEL, 0.0f);
        back = true;
    } else if (left || right) {
        Move(right);
    }
}

void GalleryCarousel::Update() {
    MenuButton::Update();
    // Until the size is reached nothing in Step runs, so the reveal timer, the scroll and the
    // pulse wait as well.
    if (!IsAtTargetSize(0.5f)) return;
    Step(MenuInput::ButtonPressed(28, false), MenuInput::ButtonPressed(29, false), MenuInput::ButtonPressed(26, false),
         MenuInput::ButtonPressed(27, false), States::GetStepTime());
}

// The flag computed here is true when nothing lies further that way, by the same limits at which
// Move refuses.
void GalleryCarousel::DrawArrow(bool right, const Rect& r, uint32_t depth) {
    DrawCarouselArrow(arrow, right, right ? index >= count - 1 : index <= 0, pulseTime, r, depth);
}

void GalleryCarousel::Draw() {
    MenuButton::Draw();
    const Rect r = GetClientRect();
    if (r.h <= 20 || !IsAtTargetSize(0.5f) || count <= 0) return;
    const uint32_t depth = GetDepth();
    const float slot = float(r.w) / 3.0f;
    // The item in the leftmost of three slots. With 10 items, index 0 gives 0 (current on the
    // left), index 5 gives 4 (centre) and index 9 gives 7 (right). Fewer than 4 items must skip
    // the clamp, whose upper limit could be negative.
    const int32_t first = count < 4 ? 0 : std::clamp(index - 1, int32_t(0), count - 3);
    const float cy = float(r.y) + float(r.h) * 0.5f;
    for (int32_t i = 0; i < count; ++i) {
        const float cx = float(r.x) + slot * (0.5f + float(i - first)) + scroll * slot;
        // The margin of one slot on either side keeps pictures that are sliding in or out.
        if (cx < float(r.x) - slot || cx > float(r.x + r.w) + slot) continue;
        const GalleryItem* item = ItemAt(i);
        DrawCarouselPicture(select, cx, cy, r, depth + 1, i == index ? CURRENT_TINT : OTHER_TINT,
                           std::min(kGalleryFrameSize, r.h), std::min(kGalleryFrameSize, r.h));
        Sprite2D* image = i < int32_t(sizeof images / sizeof images[0]) ? images[i] : nullptr;
        if (image != nullptr) {
            int32_t w = 0, h = 0;
            image->GetSize(&w, &h);
            // Leaves 8 units of the frame's height free: at r.h 80 the side is 72, so a 128 by 64
            // picture is drawn 72 by 64. Width and height are capped separately.
            const int32_t side = std::min(r.h - 8, int32_t(kGalleryFrameSize));
            DrawCarouselPicture(image, cx, cy, r, depth + 2, 0xFFFFFFFFu, std::min(w, side), std::min(h, side));
        }
        if (item != nullptr && !GalleryIsUnlocked(*item) && locked != nullptr) {
            int32_t w = 0, h = 0;
            locked->GetSize(&w, &h);
            DrawCarouselPicture(locked, cx, cy, r, depth + 3, 0xFFFFFFFFu, std::min(w, r.h), std::min(h, r.h));
        }
    }
    DrawArrow(false, r, depth);
    DrawArrow(true, r, depth);
}

// --- the entry strip -----------------------------------------------------------------------------

GalleryEntryStrip::GalleryEntryStrip(GSGallery* owner) : MenuButton(nullptr, false), owner(owner) {}

GalleryEntryStrip::~GalleryEntryStrip() { ReleaseThumbnails(); }

void GalleryEntryStrip::GetPreferredSize(int32_t* width, int32_t* height) const {
    *width = WIDTH;
    *height = HEIGHT;
}

void GalleryEntryStrip::ReleaseThumbnails() {
    if (thumbnails != nullptr) ReleaseArchive(&thumbnails);
}

void GalleryEntryStrip::Show(GalleryItem* shown, T_ARCBANK* newBank, float carouselScroll) {
    item = shown;
    bank = newBank;
    // The item changes at once but streaming waits, so flicking past several items does not load
    // each one's thumbnails. Until then the old archive stays, which is why Step compares item
    // with streamedFor.
    if (item == streamedFor || std::fabs(carouselScroll) > 0.5f) return;
    ReleaseThumbnails();
    // Recorded before the checks below, so a missing archive or failed stream is not tried again
    // on every call.
    streamedFor = item;
    index = 0;
    scroll = 0.0f;
    if (item == nullptr || item->ThumbsArc[0] == '\0' || bank == nullptr) return;
    thumbnails = bank->StreamArchive(item->ThumbsArc, T_ARCBANK::SlotsForArchive(item->ThumbsArc, bank, false), -1, 0);
    if (thumbnails == nullptr) DebugPrint("WARNING: the gallery's thumbnails %s could not be streamed\n", item->ThumbsArc);
}

void GalleryEntryStrip::Step(bool selectPressed, bool backPressed, bool left, bool right) {
    pulseTime += States::GetStepTime();
    // Runs even while the strip is inactive, so a slide in progress still finishes.
    scroll -= scroll * 0.2f;
    if (std::fabs(scroll) < 0.001f) scroll = 0.0f;
    if (!active) return;
    if (justActivated) {
        justActivated = false;
        return;
    }
    if (backPressed) {
        FESounds::Play(FESounds::SOUND_CANCEL, 0.0f);
        // Leaving also returns to the first entry, so the next visit starts there.
        active = false;
        index = 0;
        scroll = 0.0f;
        return;
    }
    if (item == nullptr) return;
    const int32_t n = item->m_SubItemCount;
    if (selectPressed) {
        // The thumbnails must belong to the item shown and be settled. A failed archive still lets
        // the entry be chosen.
        if (n > 0 && item == streamedFor && ArchiveSettled(thumbnails)) {
            FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
            if (owner != nullptr) owner->ChooseEntry(item, index);
        }
    } else if ((left && index > 0) || (right && index < n - 1)) {
        FESounds::Play(FESounds::SOUND_ROTATE, 0.0f);
        index += right ? 1 : -1;
        // The last argument equals the slots to the left of the centre in Draw: 2 here, 1 in the
        // carousel.
        scroll += CarouselScrollDelta(index, n, right, 2);
    }
}

void GalleryEntryStrip::Update() {
    MenuButton::Update();
    Step(MenuInput::ButtonPressed(28, false), MenuInput::ButtonPressed(29, false), MenuInput::ButtonPressed(26, false),
         MenuInput::ButtonPressed(27, false));
}

void GalleryEntryStrip::Draw() {
    MenuButton::Draw();
    const Rect r = GetClientRect();
    if (r.h <= 20 || item == nullptr || !GalleryIsUnlocked(*item)) return;
    const int32_t n = item->m_SubItemCount;
    if (n <= 0) return;
    const uint32_t depth = GetDepth();
    const float slot = float(r.w) / 5.0f;
    // The entry in the leftmost of five slots. With 8 entries, index 0 gives 0, index 4 gives 2
    // (current in the centre) and index 7 gives 3 (current in the last slot).
    const int32_t first = n < 6 ? 0 : std::clamp(index - 2, int32_t(0), n - 5);
    const float cy = float(r.y) + float(r.h) * 0.5f;
    const int32_t side = std::max(r.h - 10, int32_t(8));
    Sprite2D* frame = owner != nullptr ? owner->GetImage("SELECT") : nullptr;
    // Images are looked up on each draw and not kept, because Show may release the archive between
    // frames.
    Sprite2D* blank = CarouselImage(thumbnails, "BLANK");
    // The second limit keeps the loop inside the entry table should the item's count be larger.
    for (int32_t i = 0; i < n && i < GALLERY_SUB_ITEMS; ++i) {
        const float cx = float(r.x) + slot * (0.5f + float(i - first)) + scroll * slot;
        if (cx < float(r.x) - slot || cx > float(r.x + r.w) + slot) continue;
        const bool current = active && i == index;
        // The current entry blinks, a quarter second in each colour: a pulse time of 1.1 leaves
        // 0.1 and gives the tint, 1.3 leaves 0.3 and gives white.
        const uint32_t tint = current ? (std::fmod(pulseTime, 0.5f) < 0.25f ? GalleryCarousel::CURRENT_TINT : 0xFFFFFFFFu)
                                      : GalleryCarousel::OTHER_TINT;
        DrawCarouselPicture(frame, cx, cy, r, depth + 1, tint, side, side);
        Sprite2D* thumb = CarouselImage(thumbnails, item->SubItems[i].ThumbName);
        // The blank stands in for a thumbnail that was not found.
        DrawCarouselPicture(thumb != nullptr ? thumb : blank, cx, cy, r, depth + 2, 0xFFFFFFFFu, side - 8, side - 8);
    }
}

// --- the title bar -----------------------------------------------------------------------------

GalleryTitleButton::GalleryTitleButton() : MenuButton(nullptr, false) {}

void GalleryTitleButton::GetPreferredSize(int32_t* width, int32_t* height) const {
    *width = 200;
    *height = 35;
}

void GalleryTitleButton::Draw() {
    MenuButton::Draw();
    // Id 0 means no title, so only the bar itself is drawn.
    if (textId == 0) return;
    DrawMenuText(GSMenuGraphics::DefaultMenuFont,
                 StyleWith(GSMenuGraphics::SmallTextStyle, TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE,
                           0xFFFFFFFFu, 1.0f),
                 text::Get(textId), GetClientRect(), TEXT_DEPTH);
}
