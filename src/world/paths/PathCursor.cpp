/*
 * Holds a place on a path and walks the cursors of one path. The link in a path's list is separate
 * from the place: copying a cursor copies the place only, and LandPath::AppendCursor does the
 * linking.
 */
#include "world/paths/PathCursor.h"

#include "world/paths/LandPath.h"

PathCursor::PathCursor() {
    // List walks get from a link back to its cursor through this pointer, so a copy must set its
    // own and not take the other's.
    m_Link.cursor = this;
    Reset();
}

PathCursor::PathCursor(const PathCursor& other) : PathCursor() { CopyPlace(other); }

PathCursor& PathCursor::operator=(const PathCursor& other) {
    if (this != &other) CopyPlace(other);
    return *this;
}

void PathCursor::Reset() {
    m_Path = nullptr;
    m_Point = 0;
    m_SecondIndex = 0;
    m_Direction = 1;
    m_Position = PathPosition{};
    for (uint32_t& w : m_Follower) w = 0;
    m_Link.Unlink();
    m_FollowerValue = 0.0f;
    m_Gap = NO_GAP;
    m_Flag = 0;
}

void PathCursor::CopyPlace(const PathCursor& other) {
    m_Path = other.m_Path;
    m_Point = other.m_Point;
    m_SecondIndex = other.m_SecondIndex;
    m_Direction = other.m_Direction;
    m_Position = other.m_Position;
    m_FollowerValue = other.m_FollowerValue;
}

void PathCursorIterator::Init(LandPath* path) {
    m_Path = path;
    m_Current = path ? &path->m_Cursors : nullptr;
}

Object* PathCursorIterator::Step(int32_t direction) {
    if (m_Path == nullptr || m_Current == nullptr) return nullptr;
    // Init leaves m_Current on the list head, so the first step reaches the tail for direction 1
    // and the first cursor otherwise. The current cursor must still be linked when stepping on.
    m_Current = direction == 1 ? m_Current->prev : m_Current->next;
    const PathCursor* cursor = Current();
    return cursor ? cursor->GetOwner() : nullptr;
}

PathCursor* PathCursorIterator::Current() const {
    // The head is no PathCursorLink, so it has to be ruled out before the cast.
    if (m_Path == nullptr || m_Current == nullptr || m_Current == &m_Path->m_Cursors) return nullptr;
    return static_cast<PathCursorLink*>(m_Current)->cursor;
}
