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
#include "world/paths/PathCursor.h"

#include <cstdint>

class ActionPoint;
class Mover;
struct PathGeometry;

// While 0 or more, a path set is selected: every path counts as open and the junctions'
// exit choice skips its end tests. -1 (none) at start; the game never selects one.
extern int32_t g_PathOverride;

// The ground-plane cross product of (b - a) and (c - a).
inline float CrossXZ(const Vec3& a, const Vec3& b, const Vec3& c) {
    return (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
}
// Both above 0, or both at or below 0.
inline bool SameSign(float a, float b) { return (a > 0.0f) == (b > 0.0f); }
// The vector divided by its length into `out` (and in place); a zero vector stays zero
// (false).
bool NormaliseCopy(Vec3* v, Vec3* out);
// (row 0 . v, row 1 . v, row 2 . v): a world direction in the matrix's axes.
Vec3 RotateIntoFrame(const Matrix4& m, const Vec3& v);

class LandPath : public Object {
public:
    GV_OBJECT_CLASS(LandPath, Object)

    static constexpr int32_t RECORD_SIZE = 136;

    static constexpr int32_t MAX_TYPES = 5;
    static constexpr int16_t TYPE_ANY = -1;      // a path of this type passes every filter
    static constexpr int16_t TYPE_WILDCARD = -2; // a filter entry that accepts every path

    LandPath() { Disable(); }
    // Every cursor still on the path leaves its list and forgets the path.
    ~LandPath() override;
    // A copy has the record and geometry, not the cursors.
    LandPath(const LandPath&) = default;
    LandPath& operator=(const LandPath&) = default;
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

    // The point count of the geometry while attached, else of the record.
    int32_t GetPointCount() const;

    // ---- Positions ---------------------------------------------------------------------
    // The segment whose cumulative distances bracket the distance: the one starting at or
    // before it for a side of 0 or more, the one ending after it otherwise (a bisection).
    // Distances outside the path give the first or last segment; a path of two points
    // gives 0 or 1 by the side alone.
    int32_t FindSegmentAtDistance(float distance, int32_t side) const;
    // The fraction of the way along that segment (into *segment): 0 at or past the last
    // point, below 0 raised to 0, not capped above; 0 on a segment of no length.
    float GetSegmentFraction(float distance, int32_t* segment) const;
    // The world point of a path position; an offset never carries it past the edge line
    // of its side. The origin without geometry.
    Vec3 PathToWorld(const PathPosition& p) const;
    // The path position of a world point measured against segment s on the ground plane
    // (height 0), following the quadrilateral of the centre and edge segments; with
    // `clamp` within the segment's distances. {0, 0, 0} without geometry.
    PathPosition WorldToPath(const Vec3& p, int32_t s, bool clamp) const;
    // point + step when it lies in [0, point count), else -1.
    int32_t OffsetPointIndex(int32_t point, int32_t step) const;
    // The lane whose offset at that point is nearest to the offset (the lanes along from
    // last to first, then the lanes against); -1 when neither range holds one.
    int32_t FindLaneNearOffset(float offset, int32_t point) const;
    // The mover's box corners and velocity in the frame of segment s (side, up, along;
    // along as a distance on the path); nothing written unless the path is enabled.
    void GetMoverBoundsInSegmentFrame(const Mover& mover, int32_t s, Vec3* min, Vec3* max, Vec3* velocity) const;

    // ---- The network -------------------------------------------------------------------
    // True for a path of TYPE_ANY or an empty list; else when one of the first `count`
    // entries is this type or TYPE_WILDCARD.
    bool PassesTypeFilter(int32_t count, const int16_t* types) const;
    // The action point ahead (the end one for a direction of 0 or more, else the start
    // one) and behind; null for an end without one.
    ActionPoint* GetNextActionPoint(int32_t direction) const;
    ActionPoint* GetPrevActionPoint(int32_t direction) const;
    // Both end action points are enabled (an end without one counts as open), or a path
    // set is selected.
    bool IsOpen() const;
    // Both ends lie in the same signal junction; or a link of 150 or less between two
    // busy junctions (more than 4 by counting each joined path with traffic once, and
    // once more when it runs both ways).
    bool IsMajorLink() const;
    // Whether going on from this path (arriving against its points for a sign below 0)
    // onto the candidate (leaving along its points for a sign of 1 or more) turns by more
    // than about 135 degrees; false unless both have geometry.
    bool IsSharpTurnTo(int32_t arrivalSign, const LandPath* candidate, int32_t departureSign) const;
    // The straightest continuation across the action point ahead, by its exit towards a
    // point one segment beyond this path's end; the direction on it into *outDirection.
    LandPath* PickContinuation(int32_t direction, int16_t* outDirection, int32_t typeCount,
                               const int16_t* types) const;
    // A random joined path (other than this one, passing the filter) across the action
    // point ahead, or this path back when there is none; its direction and the point to
    // start from into the outputs.
    LandPath* PickRandomContinuation(int32_t direction, int16_t* outDirection, int16_t* outStart, int32_t typeCount,
                                     const int16_t* types) const;
    // Moves the geometry (shared with the block that lends it) and the end action point.
    void Translate(const Vec3& offset);
    // Links the owner's cursor of that slot at the tail of the cursor list (the count is
    // not changed); nothing when the owner has no such cursor.
    void AppendCursor(Mover* owner, int32_t slot);
    void AppendCursor(PathCursor* cursor);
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
