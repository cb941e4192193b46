/*
 * Keeps a road link's record, its borrowed geometry and the list of cursors standing on it, and
 * reads the junctions that join links. ReadRecord comes first and leaves the path disabled;
 * AttachGeometry then supplies the points and enables it, and detaching reverses that. Position
 * searches work on the attached centre line, while ends are looked up through Land by action point
 * index. Cursors link themselves into the path's list, and the destructor makes them forget the
 * path.
 */
#include "world/paths/LandPath.h"

#include "world/land/Land.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>
#include <cstdio>

int32_t g_PathOverride = -1;

ActionPoint::ActionPoint() = default;

void LandPath::ReadRecord(const uint8_t* r) {
    m_Type = le::I16(r + 16);
    m_SubId = le::I16(r + 18);
    m_StartPoint = le::I16(r + 20);
    m_EndPoint = le::I16(r + 22);
    m_Index = le::I16(r + 24);
    m_LaneCount = le::I16(r + 26);
    m_PointCount = le::I16(r + 28);
    m_Density = le::I16(r + 30);
    m_SpeedLimit = le::I16(r + 32);
    // Signed bytes: 0xFF has to become -1, the value an unset lane range starts with, and not 255.
    m_LanesAgainst[0] = static_cast<int8_t>(r[34]);
    m_LanesAgainst[1] = static_cast<int8_t>(r[35]);
    m_LanesAlong[0] = static_cast<int8_t>(r[36]);
    m_LanesAlong[1] = static_cast<int8_t>(r[37]);
    m_OneWay = r[42];
    m_Closed = r[43];
    m_Kind = le::I32(r + 44);
    m_Length = le::F32(r + 48);
    if (m_Cursors.IsLinked()) ListHead::Clear(&m_Cursors);
    m_CursorCount = 0;
    m_Geometry = nullptr;
    Object::Disable();
}

void LandPath::AttachGeometry(PathGeometry* geometry) {
    m_Geometry = geometry;
    if (geometry) {
        Object::Enable();
    } else {
        Object::Disable();
    }
}

void LandPath::DetachGeometry() { AttachGeometry(nullptr); }

int32_t LandPath::GetPointCount() const { return m_Geometry ? m_Geometry->GetPointCount() : m_PointCount; }

bool LandPath::IsOpen() const {
    if (g_PathOverride >= 0) return true;
    // An end of -1, or one for which Land gives no point, does not close the path; only a point
    // that exists and is disabled does. m_Closed is not consulted here.
    for (int16_t end : {m_StartPoint, m_EndPoint}) {
        if (end < 0) continue;
        const UserData* point = Land::GetActionPoint(end);
        if (point && !point->IsEnabled()) return false;
    }
    return true;
}

float LandPath::FindNearestSegment(int32_t first, int32_t last, const Vec3& p, int16_t* segment, float* fraction,
                                   bool flatten) const {
    float best = 1e10f, bestT = 0.0f;
    int32_t bestSegment = -1;
    const int32_t points = m_Geometry ? m_Geometry->GetPointCount() : 0;
    // Segment i needs point i + 1, so the last usable segment is points - 2. Without geometry
    // points is 0, the loop never runs and m_Geometry is not dereferenced.
    last = std::min(last, points - 1);
    for (int32_t i = std::max(first, 0); i < last; ++i) {
        const Vec3& a = m_Geometry->centre[static_cast<size_t>(i)];
        const Vec3 d = m_Geometry->centre[static_cast<size_t>(i) + 1] - a;
        const Vec3 v = p - a;
        const float dd = d.Dot(d);
        if (!(dd > 0.0f)) continue; // a segment of no length
        // The projection of p onto the segment, held to its ends. For a = (0,0,0), d = (10,0,0)
        // and p = (4,0,3), k = 40 and dd = 100, so t = 0.4, the residual is (0,0,3) and q is 9.
        const float k = v.Dot(d);
        float t = 0.0f;
        Vec3 residual = v;
        if (k >= dd) {
            t = 1.0f;
            residual = v - d;
        } else if (k > 0.0f) {
            t = k / dd;
            residual = v - d * t;
        }
        // Only the residual loses its height; k and dd were formed on all three axes, so t stays
        // the fraction of the projection in space.
        if (flatten) residual.y = 0.0f;
        const float q = residual.LengthSquared();
        // The second test takes the first segment that has length even when its distance exceeds
        // the starting 1e10, so -1 means that no such segment was found.
        bool take = q < best || bestSegment < 0;
        // A tie matters only to a caller that wants the segment or fraction. It typically arises
        // at a bend, where one segment ends (t = 1) and the next begins (t = 0) at the same
        // nearest point. A best already reached inside its segment is kept.
        if (!take && q == best && (segment || fraction) && (bestT == 0.0f || bestT == 1.0f)) {
            const bool inside = t > 0.0f && t < 1.0f;
            take = inside || ChooseSegmentAcrossPoint(p, i, bestSegment) == i;
        }
        if (take) {
            best = q;
            bestT = t;
            bestSegment = i;
        }
    }
    if (segment) *segment = static_cast<int16_t>(bestSegment);
    if (fraction) *fraction = bestT;
    return best;
}

int32_t LandPath::ChooseSegmentAcrossPoint(const Vec3& p, int32_t i, int32_t j) const {
    // For neighbours the larger index is also the index of the shared point: segments 4 and 5 meet
    // at point 5.
    const int32_t m = std::max(i, j);
    if (m_Geometry == nullptr || m + 1 >= m_Geometry->GetPointCount() ||
        m >= static_cast<int32_t>(m_Geometry->positiveEdge.size())) {
        return std::min(i, j);
    }
    const Vec3& q = m_Geometry->centre[static_cast<size_t>(m)];
    const Vec3& e = m_Geometry->positiveEdge[static_cast<size_t>(m)];
    const Vec3& n = m_Geometry->centre[static_cast<size_t>(m) + 1];
    // f1 tells on which side of the line from e through q the next centre point lies, f2 the same
    // for p. With q = (0,0,0), e = (2,0,0) and n = (0,0,10), f1 is -20; p = (1,0,3) gives -6, the
    // same side, so the later segment wins, and p = (1,0,-3) gives 6, so the earlier one does.
    const float f1 = (q.x - e.x) * (n.z - e.z) - (n.x - e.x) * (q.z - e.z);
    const float f2 = (q.x - e.x) * (p.z - e.z) - (p.x - e.x) * (q.z - e.z);
    return (f1 > 0.0f && f2 > 0.0f) || (f1 <= 0.0f && f2 <= 0.0f) ? m : std::min(i, j);
}

bool ActionPoint::ReadJunction(const uint8_t* record, int32_t size) {
    if (size < RECORD_SIZE || !ReadRecord(record, size)) return false;
    const int16_t count = le::I16(record + 124);
    // The count is checked before it is stored, so loops over the joined slots stay inside the
    // arrays. By now ReadRecord has already replaced the plain fields, so false does not mean an
    // untouched object.
    if (count < 0 || count > MAX_JOINED) return false;
    for (int32_t k = 0; k < MAX_JOINED; ++k) {
        m_JoinedPaths[k] = le::I16(record + 96 + 2 * k);
        m_JoinedDirections[k] = le::I16(record + 110 + 2 * k);
    }
    m_JoinedCount = count;
    m_OwnIndex = le::I16(record + 126);
    return true;
}

bool LandPath::PassesTypeFilter(int32_t count, const int16_t* types) const {
    if (m_Type == TYPE_ANY || count < 1 || types == nullptr) return true;
    for (int32_t i = 0; i < count; ++i) {
        if (types[i] == m_Type || types[i] == TYPE_WILDCARD) return true;
    }
    return false;
}

ActionPoint* LandPath::GetNextActionPoint(int32_t direction) const {
    return Land::GetJunction(direction >= 0 ? m_EndPoint : m_StartPoint);
}

ActionPoint* LandPath::GetPrevActionPoint(int32_t direction) const {
    return Land::GetJunction(direction >= 0 ? m_StartPoint : m_EndPoint);
}

void LandPath::Translate(const Vec3& offset) {
    if (m_Geometry) m_Geometry->Translate(offset);
    printf("Moving EndNode %d (%f,%f,%f)\n", m_EndPoint, static_cast<double>(offset.x), static_cast<double>(offset.y),
           static_cast<double>(offset.z));
    // Only the end junction moves, and once per call: translating two paths that both end at it
    // shifts it twice.
    if (ActionPoint* end = Land::GetJunction(m_EndPoint)) end->Translate(offset);
}

void LandPath::AppendCursor(Mover* owner, int32_t slot) {
    if (PathCursor* cursor = owner ? owner->GetPathCursor(slot) : nullptr) AppendCursor(cursor);
}

void LandPath::AppendCursor(PathCursor* cursor) {
    if (cursor == nullptr) return;
    // A node can be in one list at a time, so it leaves its present list before joining this one.
    // The cursor's m_Path is not set here.
    cursor->m_Link.Unlink();
    cursor->m_Link.AppendTo(&m_Cursors);
}

LandPath::~LandPath() {
    // A cursor that outlives its path (its land block or level went first) must not be
    // left pointing at it.
    for (ListNode* n = m_Cursors.next; n != nullptr && n != &m_Cursors; n = n->next) {
        PathCursor* cursor = static_cast<PathCursorLink*>(n)->cursor;
        // A cursor that already names another path keeps that path. Nodes are not unlinked during
        // the walk, so n->next stays valid until the list is cleared below.
        if (cursor && cursor->m_Path == this) cursor->m_Path = nullptr;
    }
    ListHead::Clear(&m_Cursors);
}
