#pragma once
// Positions on the road network: a path position {sideways offset, height, distance
// along the centre line from point 0}, the cursor a moving object keeps to know which
// path it stands on (linked into that path's list of cursors), and the walk over a
// path's cursor list.
//
// Direction convention: +1 travels in the order of the path's points, any negative
// value against it. An offset below 0 lies on the path's negative side.

#include "core/Object.h"

#include <cstdint>

class LandPath;

struct PathPosition {
    float offset = 0.0f;
    float height = 0.0f;
    float distance = 0.0f;
};

class PathCursor;

// A cursor's membership of a path's cursor list; `owner` is the object keeping it.
struct PathCursorLink : ListNode {
    Object* owner = nullptr;
    PathCursor* cursor = nullptr;
};

class PathCursor {
public:
    static constexpr int32_t FOLLOWER_WORDS = 9;
    static constexpr float NO_GAP = 1e10f;

    // Unlinked, with no owner, then reset.
    PathCursor();
    // A copy takes the place on the road, not the list membership or the owner.
    PathCursor(const PathCursor& other);
    PathCursor& operator=(const PathCursor& other);
    ~PathCursor() { m_Link.Unlink(); }

    // No path, indices and position 0, direction +1, follower state cleared, out of
    // any list, gap NO_GAP.
    void Reset();
    // The path, point, second index, direction, position and follower value of another
    // cursor (not its list membership).
    void CopyPlace(const PathCursor& other);
    void SetOwner(Object* owner) { m_Link.owner = owner; }
    Object* GetOwner() const { return m_Link.owner; }
    bool IsLinked() const { return m_Link.IsLinked(); }

    LandPath* m_Path = nullptr;
    int16_t m_Point = 0;
    int16_t m_SecondIndex = 0;
    int16_t m_Direction = 1;
    PathPosition m_Position;
    uint32_t m_Follower[FOLLOWER_WORDS] = {};
    PathCursorLink m_Link;
    float m_FollowerValue = 0.0f;
    float m_Gap = NO_GAP;
    uint8_t m_Flag = 0;
};

// Walks a path's cursor list from its head.
class PathCursorIterator {
public:
    void Init(LandPath* path);
    // The owner of the previous link for a direction of 1, of the next link otherwise;
    // null back at the head (or with no path).
    Object* Step(int32_t direction);
    // The cursor the last step reached; null at the head.
    PathCursor* Current() const;

private:
    LandPath* m_Path = nullptr;
    ListNode* m_Current = nullptr;
};
