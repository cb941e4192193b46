#pragma once
// LandPath: one road link of the level's network, read from its 136-byte record in the
// global physics file (little-endian):
//   0 object header (ignored), 16 type i16, 18 sub id i16, 20 start action point i16,
//   22 end action point i16 (-1 none), 24 index i16, 26 lane count i16, 28 point count
//   i16, 30 traffic density i16 (percent), 32 speed limit i16, 34 lanes against
//   {first, last} i8, 36 lanes along {first, last} i8, 38 not read, 42 one-way u8,
//   43 closed u8, 44 kind i32, 48 length f32, 52 nine geometry pairs (not read here: a
//   path's geometry comes with its land block), 124 run time (rebuilt).
// The path starts disabled and with no cursors; its geometry is attached when its land
// block comes in (a global path is enabled exactly while it has geometry).

#include "core/Object.h"

#include <cstdint>

struct PathGeometry;

class LandPath : public Object {
public:
    GV_OBJECT_CLASS(LandPath, Object)

    static constexpr int32_t RECORD_SIZE = 136;

    LandPath() { Disable(); }
    // The fields of a record of RECORD_SIZE bytes (the caller checks the size).
    void ReadRecord(const uint8_t* record);

    int16_t m_Type = 0;
    int16_t m_SubId = 0;
    int16_t m_StartPoint = -1;
    int16_t m_EndPoint = -1;
    int16_t m_Index = 0;
    int16_t m_LaneCount = 0;
    int16_t m_PointCount = 0;
    int16_t m_Density = 0;
    int16_t m_SpeedLimit = 0;
    int8_t m_LanesAgainst[2] = {-1, -1};
    int8_t m_LanesAlong[2] = {-1, -1};
    uint8_t m_OneWay = 0;
    uint8_t m_Closed = 0;
    int32_t m_Kind = 0;
    float m_Length = 0.0f;
    // The path's geometry while its land block is in (not owned); null otherwise.
    void AttachGeometry(PathGeometry* geometry);
    void DetachGeometry();
    PathGeometry* GetGeometry() const { return m_Geometry; }

    // Both end action points are enabled; an end without one counts as open.
    bool IsOpen() const;
    // The smallest squared distance from p to the segments from point `first` to point
    // `last` (both inclusive: segment i joins points i and i + 1); with `flatten` the
    // height is left out. The segment and the fraction along it into the outputs given;
    // 1e10 and -1 when the range holds no segment of length. Equal distances go to a
    // segment reached inside it, then across a shared point by ChooseSegmentAcrossPoint.
    float FindNearestSegment(int32_t first, int32_t last, const Vec3& p, int16_t* segment, float* fraction,
                             bool flatten) const;
    float FindNearestSegmentFlat(int32_t first, int32_t last, const Vec3& p, int16_t* segment,
                                 float* fraction) const {
        return FindNearestSegment(first, last, p, segment, fraction, true);
    }
    // Which of the neighbouring segments i and j the position belongs to: the line through
    // their shared point and its positive-side edge point separates them.
    int32_t ChooseSegmentAcrossPoint(const Vec3& p, int32_t i, int32_t j) const;

    // The cursors standing on the path, and their count.
    ListHead m_Cursors;
    int32_t m_CursorCount = 0;
    PathGeometry* m_Geometry = nullptr;
};
