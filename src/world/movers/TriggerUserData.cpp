/*
 * Detects movers passing over a gate, a line segment seen from above, and reports each passage as
 * an event. ReadGate loads the gate's second end, its directions and a window of land cells.
 * Update then picks movers, from those cells or from the viewers' focus movers, and TestCrossing
 * compares their previous and current positions, so movers that do not track the previous one are
 * left out.
 */
#include "world/movers/TriggerUserData.h"

#include "core/DebugPrint.h"
#include "world/Events.h"
#include "world/land/Land.h"
#include "world/land/LandCell.h"
#include "world/movers/Mover.h"

#include <cmath>

namespace {

// Leaves out y, so height plays no part in a crossing.
float FlatDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.z * b.z; }

Vec3 ReadVec(const uint8_t* p) { return Vec3{le::F32(p), le::F32(p + 4), le::F32(p + 8)}; }

} // namespace

bool TriggerUserData::ReadGate(const uint8_t* record, int32_t size) {
    if (size < RECORD_SIZE || !ReadRecord(record, size) || !le::AllFinite(record + 96, 9)) return false;
    m_SecondEnd = ReadVec(record + 96);
    m_Along = ReadVec(record + 108);
    m_Across = ReadVec(record + 120);
    for (int i = 0; i < 4; ++i) m_Cells[i] = le::I16(record + 132 + 2 * i);
    for (int axis = 0; axis < 2; ++axis) {
        // Both ends of the window are searched, so a difference equal to MAX_CELL_SPAN is already
        // one cell too many. The cut keeps the first cells and bounds the work of Update.
        if (m_Cells[axis + 2] - m_Cells[axis] >= MAX_CELL_SPAN) {
            DebugPrint("WARNING: TriggerUserData: gate %d searches cells %d to %d; only %d of them are searched\n",
                       m_Index, m_Cells[axis], m_Cells[axis + 2], MAX_CELL_SPAN);
            m_Cells[axis + 2] = static_cast<int16_t>(m_Cells[axis] + MAX_CELL_SPAN - 1);
        }
    }
    Enable();
    return true;
}

void TriggerUserData::Translate(const Vec3& offset) {
    UserData::Translate(offset);
    m_SecondEnd += offset;
    // The cast drops fractions, so the window follows exactly only for offsets of whole cells. The
    // directions need no shift.
    const int32_t dx = static_cast<int32_t>(offset.x / Land::CELL_SIZE);
    const int32_t dz = static_cast<int32_t>(offset.z / Land::CELL_SIZE);
    m_Cells[0] = static_cast<int16_t>(m_Cells[0] + dx);
    m_Cells[2] = static_cast<int16_t>(m_Cells[2] + dx);
    m_Cells[1] = static_cast<int16_t>(m_Cells[1] + dz);
    m_Cells[3] = static_cast<int16_t>(m_Cells[3] + dz);
}

bool TriggerUserData::IsOnNegativeSide(const Vec3& q) const {
    const Vec3 p1 = GetFirstEnd();
    // The sign of a flat cross product. For ends (0,0) and (10,0) in x and z, the point (5,-2)
    // gives -20, so true; a point on the line gives false.
    return (m_SecondEnd.x - p1.x) * (q.z - p1.z) - (m_SecondEnd.z - p1.z) * (q.x - p1.x) < 0.0f;
}

bool TriggerUserData::DistanceTo(const Vec3& q, float* distance) const {
    const Vec3 p1 = GetFirstEnd();
    Vec3 v = q - p1, d = m_SecondEnd - p1;
    const float toFirst = v.Length(), length = d.Length();
    if (toFirst != 0.0f) v = v * (1.0f / toFirst);
    if (length != 0.0f) d = d * (1.0f / length);
    // The cosine at the first end; toFirst * c is how far along the gate the point lies. With ends
    // at x = 0 and 10 and q at (3,0,4), that is 5 * 0.6 = 3, so the distance is 4 and the result
    // true.
    const float c = v.Dot(d);
    if (c <= 0.0f) {
        *distance = toFirst;
        return false;
    }
    if (toFirst * c > length) {
        *distance = (q - m_SecondEnd).Length();
        return false;
    }
    *distance = (q - (p1 + d * (toFirst * c))).Length();
    return true;
}

int32_t TriggerUserData::TestCrossing(Mover* mover) {
    const Vec3 p1 = GetFirstEnd();
    const Vec3 cur = mover->GetPosition();
    const Vec3 prev = mover->m_PreviousPosition;
    const float now = FlatDot(cur - p1, m_Across), before = FlatDot(prev - p1, m_Across);
    // Opposite signs mean the mover changed sides: 2 before and -1 now gives -2, and side 1. A
    // position exactly on the line gives 0 and does not count.
    if (!(before * now < 0.0f)) return 0;
    // The offsets from the two ends have opposite signs along the gate only when the current
    // position lies between them.
    if (!(FlatDot(cur - p1, m_Along) * FlatDot(cur - m_SecondEnd, m_Along) < 0.0f)) return 0;
    const int32_t side = now < 0.0f ? 1 : -1;
    Events::Build<TriggerEvent>(mover, this, m_TypeNumber, m_Index, side);
    return side;
}

void TriggerUserData::Update() {
    for (int32_t x = m_Cells[0]; x <= m_Cells[2]; ++x) {
        for (int32_t z = m_Cells[1]; z <= m_Cells[3]; ++z) {
            LandCell* cell = Land::GetCell(x, z);
            if (cell == nullptr) continue;
            for (MoverCellLink* link = cell->FirstMover(); link; link = cell->NextMover(link)) {
                Mover* m = link->mover;
                if (m == nullptr || !m->IsEnabled() || !m->m_TrackPreviousPosition) continue;
                // Only a vehicle holds a stop line (a plain mover answers false).
                if (!m->HoldsStopLine(this)) continue;
                TestCrossing(m);
            }
        }
    }
}

// Takes the viewers' focus movers directly, without the cell window or the stop-line condition.
void FocusTriggerUserData::Update() {
    for (int32_t viewer = 0; viewer < Land::VIEWERS; ++viewer) {
        Mover* m = Land::GetFocusMover(viewer);
        if (m == nullptr || !m->m_TrackPreviousPosition || !m->IsEnabled()) continue;
        TestCrossing(m);
    }
}
