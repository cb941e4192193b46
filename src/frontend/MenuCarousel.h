#pragma once
// The rules the front end's carousels share (the mission menu's and the gallery's): how
// the row scrolls as the current item moves, and which missions the mission menu opens.

#include <cstdint>

class MissionDef;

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
