#pragma once
// The gallery's widgets.
//
// GalleryCarousel: the items side by side (up to three pictures around the current
// one over "SELECT" frames, "LOCKED" over the items that cannot be browsed, the two
// arrows), moved with left and right; select opens the current item's entries (an item
// that cannot be browsed plays "error"), back sets the back flag. When the gallery opens
// with newly unlocked items it first reveals them one by one: it steps to each, waits
// 1.0 s once it has settled there and acknowledges it; select during the reveal
// acknowledges them all at once and steps to the last.
//
// GalleryEntryStrip: the entries of the current item as thumbnails (up to five around
// the current entry), from the item's thumbnail archive, which it streams once the
// carousel has settled on an item. While active, left and right move the entry, select
// hands the entry to the gallery (once the thumbnails have loaded) and back returns to
// the carousel.
//
// GalleryTitleButton: the item's title centred in a small bar.

#include "frontend/MenuCarousel.h"
#include "states/menu/MenuButton.h"

#include <cstdint>

class Archive;
class GSGallery;
class GalleryItem;
class GalleryMap;
class Sprite2D;
class PCMaterial;
class T_ARCBANK;

// Whether an item may be browsed: the gallery cheat is on or the item is unlocked.
bool GalleryIsUnlocked(const GalleryItem& item);

class GalleryEntryStrip;

class GalleryCarousel : public MenuButton {
public:
    static constexpr int32_t WIDTH = 300;
    static constexpr int32_t HEIGHT = 80;
    static constexpr float REVEAL_SECONDS = 1.0f;
    static constexpr uint32_t CURRENT_TINT = 0xFFFAE728u;
    static constexpr uint32_t OTHER_TINT = 0xFF7F1D0Bu;
    static constexpr uint32_t GREY = 0xFF808080u;

    // map: the gallery table (null: none); the reveal starts at the first new item.
    GalleryCarousel(GalleryMap* map, int32_t count);

    void Update() override;
    void Draw() override;
    void GetPreferredSize(int32_t* width, int32_t* height) const override;

    // One frame of the carousel's logic: the reveal, else the buttons (28, 29, 26, 27
    // pressed this frame). Separate from the drawing so that tests drive it.
    void Step(bool select, bool back, bool left, bool right, float stepTime);
    // Moves the index by one; false at an end.
    bool Move(bool right);

    void Link(GalleryEntryStrip* strip) { entries = strip; }
    void SetArchive(Archive* archive);
    void SetItemImage(int32_t index, Sprite2D* image);
    int32_t GetIndex() const { return index; }
    void SetIndex(int32_t i) { index = i; }
    int32_t GetCount() const { return count; }
    float GetScroll() const { return scroll; }
    bool GetBack() const { return back; }
    int32_t GetRevealTarget() const { return revealTarget; }
    float GetRevealTimer() const { return revealTimer; }
    bool IsRevealing() const { return revealTarget >= 0; }
    // The item at the index (null outside the table).
    GalleryItem* ItemAt(int32_t i) const;

private:
    int32_t NextNewItem() const;
    void StepReveal(bool select, float stepTime);
    void DrawArrow(bool right, const Rect& r, uint32_t depth);

    GalleryMap* map;
    int32_t count;
    int32_t index = 0;
    bool back = false;
    GalleryEntryStrip* entries = nullptr;
    int32_t revealTarget = -1;
    // After a reveal cut short: the index walks here one item a frame.
    int32_t walkTarget = -1;
    float revealTimer = REVEAL_SECONDS;
    float pulseTime = 0.0f;
    float scroll = 0.0f;
    Archive* archive = nullptr;
    PCMaterial* arrow = nullptr;
    Sprite2D* select = nullptr;
    Sprite2D* locked = nullptr;
    Sprite2D* images[32] = {};
};

class GalleryEntryStrip : public MenuButton {
public:
    static constexpr int32_t WIDTH = 300;
    static constexpr int32_t HEIGHT = 80;

    explicit GalleryEntryStrip(GSGallery* owner);
    ~GalleryEntryStrip() override;

    void Update() override;
    void Draw() override;
    void GetPreferredSize(int32_t* width, int32_t* height) const override;

    // One frame of input while active (buttons pressed this frame).
    void Step(bool select, bool back, bool left, bool right);
    // The item shown and the bank for its thumbnails; its archive is streamed once the
    // carousel is settled (|scroll| at most 0.5).
    void Show(GalleryItem* item, T_ARCBANK* bank, float carouselScroll);

    // Activated, the strip takes no input in the frame that activated it (the same press
    // would choose its first entry at once).
    void SetActive(bool on) {
        justActivated = on && !active;
        active = on;
    }
    bool IsActive() const { return active; }
    int32_t GetIndex() const { return index; }
    GalleryItem* GetItem() const { return item; }
    Archive* GetThumbnails() const { return thumbnails; }
    float GetScroll() const { return scroll; }

private:
    void ReleaseThumbnails();

    bool active = false;
    bool justActivated = false;
    int32_t index = 0;
    GSGallery* owner;
    GalleryItem* item = nullptr;
    GalleryItem* streamedFor = nullptr;
    T_ARCBANK* bank = nullptr;
    Archive* thumbnails = nullptr;
    float pulseTime = 0.0f;
    float scroll = 0.0f;
};

class GalleryTitleButton : public MenuButton {
public:
    static constexpr uint32_t TEXT_DEPTH = 0xFF8F;
    GalleryTitleButton();
    void Draw() override;
    void GetPreferredSize(int32_t* width, int32_t* height) const override;
    void SetTextId(uint32_t id) { textId = id; }
    uint32_t GetTextId() const { return textId; }

private:
    uint32_t textId = 0;
};
