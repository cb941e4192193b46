/*
 * Keeps sprites in indexed slots, fits the element's size to the box around them and draws the
 * shown ones from the client corner. SetCount has to come first, because without slots the entry
 * methods do nothing. SetEntry fills a slot and refits the size, while the highlight methods only
 * switch the shown flags that the draw pass reads. Drawing also records whether it got past its
 * early exits, and the gauge relies on that flag before adding its gradient.
 */
#include "states/widgets/MenuItemArray.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"

#include <algorithm>

namespace {
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

// The fraction is cut, not rounded: 0.5 gives int(127.5) = 127. Values outside 0..1 end at 0 or
// 255.
uint32_t Channel(float c) { return uint32_t(std::clamp(int32_t(c * 255.0f), 0, 255)); }
} // namespace

MenuItemArray::MenuItemArray() { SetColour(255, 255, 255, 255, true); }

void MenuItemArray::SetCount(int32_t n) {
    entries.reset();
    // make_unique zeroes the new entries, so each slot starts hidden and without a sprite.
    if (n >= 1) entries = std::make_unique<Entry[]>(size_t(n));
    count = std::max(n, 0);
}

void MenuItemArray::SetEntry(int32_t index, Sprite2D* sprite, int32_t x, int32_t y, int32_t depthOffset,
                             int32_t width, int32_t height) {
    if (!entries || index < 0 || index >= count) return;
    entries[index] = Entry{sprite, true, x, y, depthOffset, width, height};
    // The start values lie far outside the screen, so the first sprite replaces all four. Sprites
    // at x 10 (width 20) and x 40 (width 30) give left 10 and right 70, a width of 60.
    int32_t left = 100000, top = 100000, right = -100000, bottom = -100000;
    for (int32_t i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        if (e.sprite == nullptr) continue;
        // A negative width or height stands for the sprite's own.
        const int32_t w = e.width < 0 ? e.sprite->GetWidth() : e.width;
        const int32_t h = e.height < 0 ? e.sprite->GetHeight() : e.height;
        left = std::min(left, e.x);
        top = std::min(top, e.y);
        right = std::max(right, e.x + w);
        bottom = std::max(bottom, e.y + h);
    }
    // No sprite at all: no box (rather than one 200000 pixels the wrong way round).
    if (right < left) left = right = top = bottom = 0;
    SetSize(right - left, bottom - top, true);
}

// With exclusive, an index out of range leaves every entry hidden.
void MenuItemArray::Highlight(int32_t index, bool exclusive) {
    if (!entries) return;
    if (exclusive) {
        for (int32_t i = 0; i < count; ++i) entries[i].shown = false;
    }
    if (index >= 0 && index < count) entries[index].shown = true;
}

void MenuItemArray::HideEntry(int32_t index) {
    if (entries && index >= 0 && index < count) entries[index].shown = false;
}

// Searches from index 0 and steps back from the first shown entry; with three entries and entry 0
// shown, it goes to entry 2. It must return right after Highlight, which changes the flags the
// loop is testing. With none shown, nothing happens.
void MenuItemArray::ShowPrevious(bool exclusive) {
    if (!entries) return;
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].shown) {
            Highlight(i == 0 ? count - 1 : i - 1, exclusive);
            return;
        }
    }
}

Sprite2D* MenuItemArray::GetSprite(int32_t index) const {
    return (entries && index >= 0 && index < count) ? entries[index].sprite : nullptr;
}

MenuItemArray::Entry* MenuItemArray::GetEntry(int32_t index) {
    return (entries && index >= 0 && index < count) ? &entries[index] : nullptr;
}

void MenuItemArray::GetDepthRange(uint32_t* min, uint32_t* max) const {
    uint32_t lo = depth, hi = depth;
    for (int32_t i = 0; entries && i < count; ++i) {
        if (!entries[i].shown) continue;
        // A negative offset works through unsigned wrap-around: depth 10 with offset -3 gives 7.
        const uint32_t d = depth + uint32_t(entries[i].depthOffset);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    if (min) *min = lo;
    if (max) *max = hi;
}

void MenuItemArray::Update() {
    SetBorderWidth(0);
    GUIElement::Update();
}

uint32_t MenuItemArray::EntryColour() const {
    const GUIColour& c = fillColour;
    // Opacity scales the alpha alone: a full channel at opacity 0.5 gives int(127.5) = 127.
    const uint32_t a = uint32_t(float(Channel(c.a)) * std::clamp(opacity, 0.0f, 1.0f));
    return a << 24 | Channel(c.r) << 16 | Channel(c.g) << 8 | Channel(c.b);
}

bool MenuItemArray::DrawEntries(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        if (!e.shown || e.sprite == nullptr) continue;
        const int32_t px = x + e.x, py = y + e.y;
        const uint32_t d = depth + uint32_t(e.depthOffset);
        if (e.width >= 1 && e.height >= 1) {
            e.sprite->DrawSized(px, py, d, e.width, e.height, colour);
        } else if (!flipX && !flipY) {
            e.sprite->DrawAt(px, py, d);
        } else {
            // Flipping swaps the texture coordinates and leaves the corners in place. The six
            // vertices are two triangles sharing the diagonal from top left to bottom right.
            const float u0 = flipX ? 1.0f : 0.0f, u1 = 1.0f - u0;
            const float v0 = flipY ? 1.0f : 0.0f, v1 = 1.0f - v0;
            const SpriteVertex quad[6] = {
                {px, py, d, colour, u0, v0, {}},         {px + w, py, d, colour, u1, v0, {}},
                {px + w, py + h, d, colour, u1, v1, {}}, {px, py, d, colour, u0, v0, {}},
                {px + w, py + h, d, colour, u1, v1, {}}, {px, py + h, d, colour, u0, v1, {}},
            };
            e.sprite->DrawTriangles(quad, 6);
        }
        any = true;
    }
    return any;
}

void MenuItemArray::Draw() {
    // Cleared first, so that each early return below leaves WasDrawn false. The plain box counts
    // as drawn too.
    drawn = false;
    if (!entries) return;
    int32_t x = 0, y = 0, w = 0, h = 0;
    GetClientArea(&x, &y, &w, &h);
    if (x >= kScreenWidth || x + w <= 0 || y >= kScreenHeight || y + h <= 0) return;
    if (!DrawEntries(x, y, w, h, EntryColour())) GUIElement::Draw();
    drawn = true;
}

// ---- MenuBarGauge ----

MenuBarGauge::MenuBarGauge() { SetCount(3); }

// The cap pointers are used unchecked, which rests on the three entries the constructor makes.
void MenuBarGauge::Draw() {
    MenuItemArray::Draw();
    if (!drawn || GetSprite(FILL) != nullptr) return;
    const Entry* left = GetEntry(LEFT_CAP);
    const Entry* right = GetEntry(RIGHT_CAP);
    int32_t x = 0, y = 0, w = 0, h = 0;
    GetClientArea(&x, &y, &w, &h);
    const int32_t leftWidth =
        left->sprite == nullptr ? 0 : (left->width >= 1 ? left->width : left->sprite->GetWidth());
    // The gradient runs from the left cap's right edge to the right cap's left edge. With the
    // client at x 100, a left cap at 0 of width 8 and a right cap at 92, it spans 108 to 192. A
    // missing cap moves its end to the client's edge.
    const float x0 = float(x + left->x + leftWidth);
    const float x1 = float(right->sprite == nullptr ? x + w : x + right->x);
    if (x1 <= x0) return;
    const float y0 = float(y), y1 = float(y + h);
    const GrScreenVertex quad[6] = {
        {x0, y0, depth, leftColour, {}}, {x1, y0, depth, rightColour, {}}, {x1, y1, depth, rightColour, {}},
        {x0, y0, depth, leftColour, {}}, {x1, y1, depth, rightColour, {}}, {x0, y1, depth, leftColour, {}},
    };
    GrDrawTriangles(quad, 6);
}
