#pragma once
// LandCell: one 64 x 64 square of the land grid inside a land block (cell x =
// floor(x / 64), z = floor(z / 64)): its origin, the path segments that cross it, its
// action points (the records its block's physics file places there, each made by the
// land's user-data factory), the indices of the global regions that overlap it, the
// movers filed in it and the number of the land block it belongs to. The block that
// loads it fills it in from its physics file (world/land/Phybin.h).

#include "core/Object.h"

#include <cstdint>
#include <vector>

class Mover;
class UserData;

struct LandPathSegment {
    int16_t path = -1;
    int16_t first = 0; // first and last point, both inclusive
    int16_t last = 0;
};

// A mover's link into a cell's mover list.
struct MoverCellLink : ListNode {
    Mover* mover = nullptr;
};

class LandCell : public Object {
public:
    GV_OBJECT_CLASS(LandCell, Object)

    // Links the mover's node at the front of the cell's list.
    void LinkMover(MoverCellLink* link);
    // The first mover of the list and the one after `link` (null at the end).
    MoverCellLink* FirstMover();
    MoverCellLink* NextMover(MoverCellLink* link);
    // Takes every mover out of the cell (each is no longer in a cell and files itself
    // again where it stands).
    void ReleaseMovers();
    // Unlinks every mover and resets every action point.
    void Reset() override;

    Vec3 m_Origin{0.0f, 0.0f, 0.0f};
    std::vector<LandPathSegment> m_Segments;
    std::vector<UserData*> m_ActionPoints;
    std::vector<uint32_t> m_Regions;
    ListHead m_Movers;
    int32_t m_BlockNumber = -1;
};
