#pragma once
// A piecewise-linear curve of the vehicle scripts: (x, y) points in rising x, looked up
// by linear interpolation. Engines keep their torque over engine speed in one. Outside
// its first and last x the curve is 0 (neither extended nor clamped). A table holds at
// most 500 points; a point that does not rise past the last is reported and kept.
//
// Evaluation allocates nothing and costs a binary search.

#include <cstddef>
#include <cstdint>
#include <vector>

class Table2d {
public:
    static constexpr int32_t MAX_POINTS = 500;

    struct Point {
        float x;
        float y;
    };

    // The curve at x: 0.0 outside the points, and for an empty table (logged).
    float Evaluate(float x) const;
    // Appends a point; one that does not rise past the last is logged and appended
    // anyway. A point beyond MAX_POINTS is refused (logged); false then.
    bool AddPoint(float x, float y);
    // Replaces the points with a copy of another table's.
    void Assign(const Table2d& other);

    int32_t GetCount() const { return static_cast<int32_t>(m_Points.size()); }
    const Point& GetPoint(int32_t i) const { return m_Points[static_cast<size_t>(i)]; }
    bool IsEmpty() const { return m_Points.empty(); }
    // The first and last x (0 for an empty table).
    float FirstX() const { return m_Points.empty() ? 0.0f : m_Points.front().x; }
    float LastX() const { return m_Points.empty() ? 0.0f : m_Points.back().x; }

private:
    std::vector<Point> m_Points;
};
