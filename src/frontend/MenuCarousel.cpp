/*
 * Holds the rules and drawing steps shared by the carousel screens. The scroll and mission
 * functions only answer questions from their arguments, the mission flags and the cheat table,
 * while the others fetch a picture, draw it clipped to the row, draw the arrows at its ends and
 * set up a one-item strip. Nothing is kept between calls, so the caller holds the scroll offset,
 * the pulse time and the strip.
 */
#include "frontend/MenuCarousel.h"

#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuPanel.h"
#include "trading/world/CheatTable.h"
#include "trading/world/WorldRecords.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"

#include <algorithm>
#include <cmath>

float CarouselScrollDelta(int32_t newIndex, int32_t count, bool right, int32_t half) {
    // The row stands still near both ends, where the current item moves instead. With 10 items and
    // half = 1, moving right scrolls for new indices 2 to 8 and moving left for 1 to 7, seven
    // steps each way, so the offset returns to where it began. With no more than 2 * half + 1
    // items both ranges are empty and the row never scrolls.
    if (right) return newIndex >= half + 1 && newIndex <= count - half - 1 ? 1.0f : 0.0f;
    return newIndex >= half && newIndex <= count - half - 2 ? -1.0f : 0.0f;
}

bool MissionIsListed(const MissionDef& mission) { return mission.m_Enabled != 0; }

bool MissionIsOpen(const MissionDef& mission) {
    return (mission.m_status.bits & MISSION_STARTED) != 0 || CheatTable::IsOn(CheatTable::MISSIONS);
}

bool MissionIsCompleted(const MissionDef& mission) {
    return (mission.m_status.bits & MISSION_WON_OUTSIDE_CAREER) != 0;
}

Sprite2D* CarouselImage(Archive* archive, const char* name) {
    if (archive == nullptr || !archive->IsLoaded() || name == nullptr || name[0] == '\0') return nullptr;
    // The cast is unchecked: the archive passed in must be an ArchivePC.
    return static_cast<Sprite2D*>(static_cast<ArchivePC*>(archive)->GetImage(name, false));
}

void DrawCarouselPicture(Sprite2D* image, float cx, float cy, const Rect& clip, uint32_t depth, uint32_t colour,
                         int32_t w, int32_t h) {
    if (image == nullptr || w <= 0 || h <= 0) return;
    const float left = cx - float(w) * 0.5f, top = cy - float(h) * 0.5f;
    if (left + float(w) < float(clip.x) || left > float(clip.x + clip.w)) return;
    const float l = std::max(left, float(clip.x)), r = std::min(left + float(w), float(clip.x + clip.w));
    // The texture range shrinks with the visible part, so the picture is cut off and not squeezed.
    // A picture 100 wide that starts 25 left of the clip gets u0 = 0.25 and is drawn 75 wide. The
    // height is never clipped.
    const float u0 = (l - left) / float(w), u1 = (r - left) / float(w);
    image->DrawStretched(int32_t(l), int32_t(top), depth, int32_t(r - l), h, u0, u1, 0.0f, 1.0f, colour);
}

void DrawCarouselArrow(PCMaterial* arrow, bool right, bool atEnd, float pulseTime, const Rect& r, uint32_t depth) {
    if (arrow == nullptr) return;
    uint32_t colour = 0xFF808080u;
    if (!atEnd) {
        // The pulse runs between 0.5 and 1.0, which gives grey levels from 127 to 255 at full
        // alpha.
        const float pulse = 0.75f + 0.25f * std::cos(12.0f * pulseTime);
        const uint32_t c = uint32_t(std::clamp(pulse, 0.0f, 1.0f) * 255.0f);
        colour = 0xFF000000u | c << 16 | c << 8 | c;
    }
    const float size = 16.0f;
    const float cy = float(r.y) + float(r.h) * 0.5f;
    const float x = right ? float(r.x + r.w) - size - 2.0f : float(r.x) + 2.0f;
    // One texture serves both arrows: the right one swaps its u coordinates to mirror it.
    DrawMenuQuad(arrow, x, cy - size * 0.5f, x + size, cy + size * 0.5f, right ? 1.0f : 0.0f, 0.0f, right ? 0.0f : 1.0f,
                 1.0f, depth + 3, colour);
}

void OpenCarouselStrip(MenuStrip& strip, MenuItemList* item, int32_t x, int32_t y, uint32_t depth, uint32_t colour) {
    strip.SetAlignment(1, 1);
    strip.SetPosition(x, y, true);
    strip.SetDepth(depth);
    strip.GetItemList().Resize(1);
    strip.GetItemList().AddItem(item, false);
    // Splits the ARGB word into red, green, blue and alpha, so 0xFF808080 becomes 128, 128, 128,
    // 255.
    strip.SetColour(int32_t(colour >> 16 & 0xFF), int32_t(colour >> 8 & 0xFF), int32_t(colour & 0xFF),
                    int32_t(colour >> 24), true);
    strip.GetFrame().ShapeWide();
    strip.SetOption(0, 0);
    strip.SetOption(1, 0);
    strip.Show();
}
