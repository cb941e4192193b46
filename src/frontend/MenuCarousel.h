#pragma once
// The rules the front end's carousels share (the mission menu's and the gallery's): how
// the row scrolls as the current item moves, and which missions the mission menu opens.

#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"

#include <cstdint>

class Archive;
class MenuItemList;
class MenuStrip;
class MissionDef;
class PCMaterial;
class Sprite2D;

// A carousel's scroll offset change for a move to `newIndex` among `count` items,
// where `half` items show on each side of the current one (1 for three pictures, 2 for
// five): +1.0 moving right into half + 1 .. count - half - 1, -1.0 moving left into
// half .. count - half - 2, else 0.
float CarouselScrollDelta(int32_t newIndex, int32_t count, bool right, int32_t half);
// Whether the mission menu lists the mission (its enabled flag).
bool MissionIsListed(const MissionDef& mission);
// Whether a listed mission can be chosen in mission mode: its status has been started
// (0x04) or the missions cheat is on.
bool MissionIsOpen(const MissionDef& mission);
// Whether the mission menu marks it completed (0x40).
bool MissionIsCompleted(const MissionDef& mission);

// A picture of a loaded archive (null when the archive is not loaded or lacks it).
Sprite2D* CarouselImage(Archive* archive, const char* name);
// A picture centred at (cx, cy) at the size given, clipped left and right to the rectangle.
void DrawCarouselPicture(Sprite2D* image, float cx, float cy, const Rect& clip, uint32_t depth, uint32_t colour,
                         int32_t w, int32_t h);
// A carousel's arrow at the left or right end of the rectangle: grey at its end of the
// row, else pulsing with cos(12 x pulse time).
void DrawCarouselArrow(PCMaterial* arrow, bool right, bool atEnd, float pulseTime, const Rect& r, uint32_t depth);
// A one-item strip of a carousel screen: centred at (x, y), wide-framed, in the colour
// (ARGB), shown.
void OpenCarouselStrip(MenuStrip& strip, MenuItemList* item, int32_t x, int32_t y, uint32_t depth, uint32_t colour);
