#pragma once
// GSGallery: the front end's gallery of unlockable extras, opened by the main menu's
// fourth button. The items stand in a carousel with their title above and, below, the
// current item's entries as thumbnails; an entry opens in GSGalleryViewer (a picture, a
// music track or a video clip). Items that cannot be browsed show "LOCKED" and the
// title text 530; the gallery cheat makes every item browsable. Newly unlocked items
// are revealed one by one when the gallery opens. Back on the carousel leaves.
//
// Its pictures ("Title", "SELECT", "LOCKED", each item's picture, the viewer's control
// images) come from "Gallery_GRA_<language>"; a missing archive or picture is left out.

#include "frontend/CarouselMenuState.h"
#include "frontend/GalleryWidgets.h"

#include <cstdint>

class GalleryItem;
class GalleryMap;
class Sprite2D;

class GSGallery : public CarouselMenuState {
public:
    static constexpr const char* kStateName = "GSGallery";
    static constexpr const char* kArchiveBase = "Gallery_GRA";
    static constexpr uint32_t LOCKED_TITLE_TEXT = 530;

    GSGallery();
    ~GSGallery() override;

    void Setup() override;
    // The image list; then the carousel's pictures.
    int32_t Load() override;
    int32_t Update() override;
    void Control() override;
    void Draw() override;
    void Stop() override;
    void Cleanup() override;

    // The entry strip's choice: the viewer opens on the next update.
    void ChooseEntry(GalleryItem* item, int32_t entry);
    // A picture of the gallery's archive (null when missing or not loaded).
    Sprite2D* GetImage(const char* name);

    GalleryCarousel* GetCarousel() const { return carousel; }
    GalleryEntryStrip* GetEntryStrip() const { return entryStrip; }
    GalleryTitleButton* GetTitle() const { return title; }
    GalleryMap* GetMap() const { return map; }

private:
    GalleryMap* map = nullptr;
    MenuStrip entryStripPanel;
    GalleryCarousel* carousel = nullptr;
    GalleryEntryStrip* entryStrip = nullptr;
    GalleryTitleButton* title = nullptr;
    Sprite2D* titleImage = nullptr;
    GalleryItem* chosenItem = nullptr;
    int32_t chosenEntry = -1;
    bool imagesTaken = false;
};
