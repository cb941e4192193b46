/*
 * Keeps the movers filed in a cell on a circular list whose head is m_Movers itself, so a next
 * pointer that reaches the head marks the end.
 */
#include "world/land/LandCell.h"

#include "world/movers/Mover.h"
#include "world/movers/UserData.h"

void LandCell::LinkMover(MoverCellLink* link) {
    link->Unlink();
    link->next = m_Movers.next;
    link->prev = &m_Movers;
    m_Movers.next->prev = link;
    m_Movers.next = link;
}

MoverCellLink* LandCell::FirstMover() {
    return m_Movers.IsEmpty() ? nullptr : static_cast<MoverCellLink*>(m_Movers.next);
}

MoverCellLink* LandCell::NextMover(MoverCellLink* link) {
    return link == nullptr || link->next == &m_Movers ? nullptr : static_cast<MoverCellLink*>(link->next);
}

void LandCell::ReleaseMovers() {
    while (MoverCellLink* link = FirstMover()) {
        link->Unlink();
        if (Mover* m = link->mover) {
            // The marks for no cell go in before SetPosition, which gets the unchanged position so
            // that the mover files itself afresh.
            m->m_CellColumn = m->m_CellRow = 9999;
            m->m_CellBlock = -1;
            m->SetPosition(m->GetPosition());
        }
    }
}

void LandCell::Reset() {
    while (MoverCellLink* link = FirstMover()) link->Unlink();
    for (UserData* point : m_ActionPoints) {
        if (point) point->Reset();
    }
}
