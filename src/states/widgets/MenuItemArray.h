#pragma once
// An element that draws an array of 2D sprites at positions relative to its client
// corner and sizes itself to their bounding box (the casino's chip and odds displays
// derive from it). Each entry can be shown or hidden; an entry of width and height 1 or
// more is stretched to them, else it draws at the sprite's own size (mirrored with the
// flip flags, as a quad of the element's size). The array owns its entries, never the
// sprites. An array wholly off the 640 x 480 screen draws nothing; one whose shown
// entries are all empty draws the plain element box.
//
// MenuBarGauge is an array of three entries (left cap, right cap, fill) that draws a
// two-colour gradient between its caps while the fill is empty.

#include "states/gui/GUIElement.h"

#include <cstdint>
#include <memory>

class Sprite2D;

class MenuItemArray : public GUIElement {
public:
    struct Entry {
        Sprite2D* sprite; // null: an empty slot
        bool shown;
        int32_t x, y;        // from the element's client corner
        int32_t depthOffset; // added to the element's depth
        int32_t width, height;
    };

    // White, at once.
    MenuItemArray();
    ~MenuItemArray() override = default;
    // No border, then the element's own animation.
    void Update() override;
    void Draw() override;
    // Frees the entries; n of 1 or more zeroed entries (a negative n counts as 0).
    virtual void SetCount(int32_t n);
    // Fills and shows an entry (nothing outside the range), then the element takes the
    // size of the bounding box of the entries with a sprite.
    virtual void SetEntry(int32_t index, Sprite2D* sprite, int32_t x, int32_t y, int32_t depthOffset, int32_t width,
                          int32_t height);

    // With exclusive every entry is hidden first; then the entry is shown.
    void Highlight(int32_t index, bool exclusive);
    void HideEntry(int32_t index);
    // Shows the entry before the first shown one (the last before the first).
    void ShowPrevious(bool exclusive);
    Sprite2D* GetSprite(int32_t index) const;
    Entry* GetEntry(int32_t index);
    // The depths of the shown entries, both starting at the element's depth.
    void GetDepthRange(uint32_t* min, uint32_t* max) const;
    int32_t GetCount() const { return count; }
    bool WasDrawn() const { return drawn; }

    bool flipX = false;
    bool flipY = false;

protected:
    // The colour the entries draw in: the element's first colour with its opacity.
    uint32_t EntryColour() const;
    // Draws the shown entries; false when none had a sprite.
    bool DrawEntries(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);

    bool drawn = false;
    std::unique_ptr<Entry[]> entries;
    int32_t count = 0;
};

class MenuBarGauge : public MenuItemArray {
public:
    enum Part : int32_t { LEFT_CAP = 0, RIGHT_CAP = 1, FILL = 2 };

    MenuBarGauge();
    // The array's draw; without a fill sprite, the gradient between the caps too.
    void Draw() override;

    uint32_t leftColour = 0xFFFFFFFFu;
    uint32_t rightColour = 0xFFFFFFFFu;
};
