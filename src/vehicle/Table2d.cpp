// The curve table: binary search and linear interpolation between its points.

#include "vehicle/Table2d.h"

#include "core/DebugPrint.h"

float Table2d::Evaluate(float x) const {
    const int32_t count = GetCount();
    if (count == 0) {
        DebugPrint("Error in Table2d: Data set is empty !!!\n");
        return 0.0f;
    }
    const Point* p = m_Points.data();
    if (x > p[count - 1].x || x < p[0].x) return 0.0f;
    int32_t lo = 0, hi = count - 1, mid = hi / 2;
    for (;;) {
        if (p[mid].x == x) return p[mid].y;
        if (p[mid].x < x) {
            lo = mid;
        } else {
            hi = mid;
        }
        mid = (lo + hi) / 2;
        if (mid == lo || mid == hi) break;
    }
    const Point& at = p[mid];
    if (x == at.x) return at.y;
    // The search keeps mid below the last index, and x at or above the first point's
    // x keeps it above 0 when x lies below the point; the checks guard tables whose
    // points do not rise.
    const Point* a = &at;
    const Point* b = &at;
    if (x < at.x) {
        if (mid > 0) a = &p[mid - 1];
    } else if (mid + 1 < count) {
        b = &p[mid + 1];
    }
    const float span = b->x - a->x;
    if (span == 0.0f) return b->y;
    return a->y + (x - a->x) / span * (b->y - a->y);
}

bool Table2d::AddPoint(float x, float y) {
    if (GetCount() >= MAX_POINTS) {
        DebugPrint("Error in Table2d: a table holds %d points; (%g, %g) is dropped\n", MAX_POINTS,
                   static_cast<double>(x), static_cast<double>(y));
        return false;
    }
    if (!m_Points.empty() && !(m_Points.back().x < x)) {
        DebugPrint("Error in Engine: Please use consecutive index values in script\n");
    }
    m_Points.push_back(Point{x, y});
    return true;
}

void Table2d::Assign(const Table2d& other) {
    if (&other == this) return;
    m_Points = other.m_Points;
}
