/*
 * Tests whether two moving boxes touch now or soon and builds the contact between them.
 * BoxBoxContact gives the motion of b relative to a to SweptSeparatingAxes, whose axis tests
 * narrow one shared AxisState to a touch time and a direction. ContactFromFeatures then takes the
 * vertex, edge or face each box turns to the other, moves both to that time and reduces the pair
 * to points. The world matrix and the scaled half axes of a box must agree beforehand, since
 * directions come from one and extents from the other.
 */
#include "world/rigidbody/OrientedBox.h"

#include <cmath>

namespace {

constexpr float kShortestAxis = 1e-6f; // squared length of the shortest usable cross axis
constexpr float kLeastMotion = 1e-6f;  // axial motion below which an axis decides no time
constexpr float kLatestTouch = 10.0f;  // steps of the given displacement
// Cosine limit for a unit direction: an axis within about 0.81 degrees of it shows a whole face.
constexpr float kFaceChoice = 0.9999f;
constexpr float kEdgeChoice = 0.0026f;
constexpr float kFar = 1e10f;

const int kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
                          {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
// The corner order matters: FaceNormal derives the outward side from it, so a reversed row would
// flip the sign of the depths measured from that face.
const int kFaces[6][4] = {{4, 0, 3, 7}, {1, 5, 6, 2}, {0, 1, 2, 3}, {7, 6, 5, 4}, {5, 1, 0, 4}, {6, 7, 3, 2}};

// The separating-axis search's running state.
struct AxisState {
    float first = -kFar; // time of first touch
    float last = kFar;   // time of last touch
    Vec3 best{kFar, kFar, kFar};
    Vec3 firstDirection{};
};

// One candidate axis u (squared length L). False when the axis separates the boxes for
// good: a gap that no motion closes, or touch times that do not meet the other axes'.
// A gap on either side of A is timed by the motion (the cross axes of aligned boxes
// point both ways, so B lies on the negative side of one of them whenever it is apart).
bool SweptAxisTest(const OrientedBox& a, const OrientedBox& b, const Vec3& d, const Vec3& u, float length2,
                   AxisState* s) {
    float ca, ra, cb, rb;
    a.Project(u, &ca, &ra);
    b.Project(u, &cb, &rb);
    // The boxes overlap on u when s1 <= 0 <= s2: with a over 0..2 and b over 1.5..3.5, s1 is -0.5
    // and s2 is 3.5.
    const float s1 = (cb - rb) - (ca + ra);
    const float s2 = (cb + rb) - (ca - ra);
    const float g = std::fabs(s1) < std::fabs(s2) ? s1 : s2;
    // The shortest shift of b along u that ends an overlap. Both g and u carry the length of u,
    // hence the division by its square; g = -0.5 on a unit axis gives 0.5 u.
    const Vec3 v = u * (-(g / length2));
    if (v.LengthSquared() < s->best.LengthSquared()) {
        s->best = v;
    }
    const float dn = d.Dot(u);
    if (std::fabs(dn) < kLeastMotion) {
        // Without motion along u the boxes touch on it only when they overlap on it.
        return s1 <= 0.0f && s2 > 0.0f;
    }
    float t0 = -s1 / dn;
    float t1 = -s2 / dn;
    float sign = -1.0f;
    // When b moves towards +u, s2 closes first. With s1 = -5, s2 = -1 and dn = 2 the raw times 2.5
    // and 0.5 swap, and the direction from a to b becomes -u.
    if (t0 > t1) {
        const float swap = t0;
        t0 = t1;
        t1 = swap;
        sign = 1.0f;
    }
    if (t0 > s->last || t1 < s->first) {
        return false;
    }
    if (t1 < s->last) {
        s->last = t1;
    }
    // The boxes touch once the last gap closes, so the latest entry sets both time and direction.
    // On a cross axis this direction is not unit length; BoxBoxContact normalises it.
    if (t0 > s->first) {
        s->first = t0;
        s->firstDirection = u * -sign;
    }
    return true;
}

Vec3 FaceNormal(const Vec3 face[4]) {
    // Outward for the face table's corner order.
    return (face[2] - face[0]).Cross(face[1] - face[0]).Normalised();
}

// The point of segment p0-p1 nearest to the line through q0-q1 (clamped to the segment).
Vec3 NearestToLine(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1) {
    const Vec3 d1 = p1 - p0;
    const Vec3 d2 = q1 - q0;
    const Vec3 r = p0 - q0;
    const float a = d1.Dot(d1);
    const float e = d2.Dot(d2);
    const float b = d1.Dot(d2);
    const float c = d1.Dot(r);
    const float f = d2.Dot(r);
    float s = 0.0f;
    if (a > 0.0f) {
        // Zero for parallel lines, where s stays 0 and p0 is kept. For p0 (0,0,0), p1 (2,0,0) and
        // a line through (1,1,-1) and (1,1,1), s = 8 / 16 and the point is (1,0,0).
        const float denom = a * e - b * b;
        if (e == 0.0f) {
            s = -c / a;
        } else if (denom > 0.0f) {
            s = (b * f - c * e) / denom;
        }
    }
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    return p0 + d1 * s;
}

void AddPoint(BoxContactPoints* out, const Vec3& p, float depth) {
    if (out->count < BoxContactPoints::CAPACITY) {
        out->point[out->count] = p;
        out->depth[out->count] = depth;
        ++out->count;
    }
}

// The contact points of the features of a and b facing each other at time t.
void ContactFromFeatures(const OrientedBox& a, const OrientedBox& b, const Vec3& da, const Vec3& db, float t,
                         const Vec3& direction, BoxContactPoints* out) {
    Vec3 fa[4], fb[4];
    // SupportFeature searches along minus its direction, so a gets the reversed one to yield its
    // side towards b.
    const int na = box_contact::SupportFeature(a, direction * -1.0f, fa);
    const int nb = box_contact::SupportFeature(b, direction, fb);
    for (int i = 0; i < na; ++i) {
        fa[i] += da * t;
    }
    for (int i = 0; i < nb; ++i) {
        fb[i] += db * t;
    }
    out->count = 0;
    if (na == 1) {
        const float depth = nb == 4 ? (fa[0] - fb[0]).Dot(FaceNormal(fb)) : 0.0f;
        AddPoint(out, fa[0], depth);
    } else if (na == 2) {
        if (nb == 1) {
            Vec3 p;
            ClosestPointOnSegment(&p, fa[0], fa[1], fb[0]);
            AddPoint(out, p, 0.0f);
        } else if (nb == 2) {
            AddPoint(out, NearestToLine(fa[0], fa[1], fb[0], fb[1]), 0.0f);
        } else {
            box_contact::ClipToFace(fb, fa, 2, true, out);
        }
    } else {
        if (nb == 1) {
            const Vec3 n = FaceNormal(fa);
            const float distance = n.Dot(fb[0] - fa[0]);
            AddPoint(out, fb[0] - n * distance, distance);
        } else {
            box_contact::ClipToFace(fa, fb, nb, false, out);
        }
    }
}

} // namespace

void OrientedBox::Project(const Vec3& u, float* centre, float* r) const {
    *centre = Centre().Dot(u);
    *r = std::fabs(axes[0].Dot(u)) + std::fabs(axes[1].Dot(u)) + std::fabs(axes[2].Dot(u));
}

Vec3 OrientedBox::Vertex(int i) const {
    const int* s = kSigns[i & 7];
    return Centre() - axes[0] * static_cast<float>(s[0]) - axes[1] * static_cast<float>(s[1]) -
           axes[2] * static_cast<float>(s[2]);
}

namespace box_contact {

bool SweptSeparatingAxes(const OrientedBox& a, const OrientedBox& b, const Vec3& d, SweptResult* result) {
    AxisState s;
    for (int i = 0; i < 3; ++i) {
        if (!SweptAxisTest(a, b, d, a.Axis(i), 1.0f, &s)) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        if (!SweptAxisTest(a, b, d, b.Axis(j), 1.0f, &s)) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const Vec3 u = a.Axis(i).Cross(b.Axis(j));
            const float length2 = u.LengthSquared();
            // For unit axes this is the squared sine of their angle. Edges within about 0.001
            // radians of parallel give no usable cross axis, and the face axes serve instead.
            if (length2 < kShortestAxis) {
                continue;
            }
            if (!SweptAxisTest(a, b, d, u, length2, &s)) {
                return false;
            }
        }
    }
    // The common interval must start within the horizon and must not be over: first = 12 is too
    // late, and last = -1 lies in the past.
    if (!(s.first <= kLatestTouch && s.last >= 0.0f)) {
        return false;
    }
    // A start at or before 0 means overlap now, also when nothing moves and first is still -1e10.
    // The direction then keeps the length of the smallest shift, which BoxBoxContact reads as the
    // depth.
    if (s.first > 0.0f) {
        result->t = s.first;
        result->direction = s.firstDirection;
    } else {
        result->t = 0.0f;
        result->direction = s.best;
    }
    return true;
}

int SupportFeature(const OrientedBox& box, const Vec3& n, Vec3 points[4]) {
    float d[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = box.Axis(k).Dot(n);
    }
    // Faces are tried before edges: on a box lined up with n the other two dots are near 0 and
    // would pass as edges.
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) > kFaceChoice) {
            const int* face = kFaces[d[k] > 0.0f ? 2 * k + 1 : 2 * k];
            for (int i = 0; i < 4; ++i) {
                points[i] = box.Vertex(face[i]);
            }
            return 4;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < kEdgeChoice) {
            const int j = (k + 1) % 3;
            const int l = (k + 2) % 3;
            const float sj = d[j] > 0.0f ? 1.0f : -1.0f;
            const float sl = d[l] > 0.0f ? 1.0f : -1.0f;
            const Vec3 base = box.Centre() - box.axes[j] * sj - box.axes[l] * sl;
            points[0] = base - box.axes[k];
            points[1] = base + box.axes[k];
            return 2;
        }
    }
    Vec3 p = box.Centre();
    for (int k = 0; k < 3; ++k) {
        p = p - box.axes[k] * (d[k] > 0.0f ? 1.0f : -1.0f);
    }
    points[0] = p;
    return 1;
}

// Cuts the polygon by the four side planes in turn, swapping two buffers. Each side adds at most
// one corner to a convex polygon, so four corners become at most 4 + 4 = 8, the capacity.
int ClipToFace(const Vec3 face[4], const Vec3* polygon, int count, bool project, BoxContactPoints* out) {
    const Vec3 n = FaceNormal(face);
    Vec3 buffers[2][BoxContactPoints::CAPACITY];
    int counts[2] = {count < BoxContactPoints::CAPACITY ? count : BoxContactPoints::CAPACITY, 0};
    for (int i = 0; i < counts[0]; ++i) {
        buffers[0][i] = polygon[i];
    }
    int current = 0;
    for (int side = 0; side < 4; ++side) {
        const Vec3& from = face[(side + 3) % 4];
        const Vec3 s = n.Cross(face[side] - from);
        const float offset = s.Dot(from);
        const Vec3* in = buffers[current];
        const int inCount = counts[current];
        int inside = 0;
        for (int i = 0; i < inCount; ++i) {
            inside += (s.Dot(in[i]) - offset < 0.0f) ? 1 : 0;
        }
        if (inside == 0) {
            out->count = 0;
            return 0;
        }
        if (inside == inCount) {
            continue;
        }
        Vec3* next = buffers[current ^ 1];
        int nextCount = 0;
        // A segment has one edge; a polygon closes.
        const int edges = inCount == 2 ? 1 : inCount;
        for (int i = 0; i < inCount; ++i) {
            const Vec3& p = in[i];
            const float dp = s.Dot(p) - offset;
            if (dp < 0.0f && nextCount < BoxContactPoints::CAPACITY) {
                next[nextCount++] = p;
            }
            if (i < edges) {
                const Vec3& q = in[(i + 1) % inCount];
                const float dq = s.Dot(q) - offset;
                if ((dp < 0.0f) != (dq < 0.0f) && nextCount < BoxContactPoints::CAPACITY) {
                    // The share of the way from p to q at the plane: dp = -1 and dq = 3 give 0.25.
                    // Just one distance is negative, so the divisor is not 0. A corner exactly on
                    // the plane counts as outside but returns as this crossing when its neighbour
                    // is inside.
                    next[nextCount++] = p + (q - p) * (dp / (dp - dq));
                }
            }
        }
        counts[current ^ 1] = nextCount;
        current ^= 1;
    }
    out->count = 0;
    const float base = n.Dot(face[0]);
    for (int i = 0; i < counts[current]; ++i) {
        Vec3 p = buffers[current][i];
        const float depth = n.Dot(p) - base;
        if (project) {
            p = p - n * depth;
        }
        AddPoint(out, p, depth);
    }
    return out->count;
}

} // namespace box_contact

// Only a's record is written, and only on a touch. After false, `points` may still hold older
// content, so read it only after true.
bool BoxBoxContact(OrientedBox& a, const OrientedBox& b, const Vec3& da, const Vec3& db, BoxContactPoints* points) {
    box_contact::SweptResult swept;
    if (!box_contact::SweptSeparatingAxes(a, b, db - da, &swept)) {
        return false;
    }
    const Vec3 translation = swept.t == 0.0f ? swept.direction : Vec3{};
    const Vec3 direction = swept.direction.Normalised();
    BoxContactPoints local;
    BoxContactPoints* out = points ? points : &local;
    ContactFromFeatures(a, b, da, db, swept.t, direction, out);
    if (out->count == 0) {
        return false;
    }
    Vec3 sum{};
    for (int i = 0; i < out->count; ++i) {
        sum += out->point[i];
    }
    a.contactPoint = sum * (1.0f / static_cast<float>(out->count));
    a.contactNormal = direction * -1.0f;
    a.contactDepth = std::fabs(translation.Dot(a.contactNormal));
    // A single point takes the whole penetration; several keep their own distance up to that
    // limit. With penetration 0.1, distances 0.05 and 0.3 become 0.05 and 0.1; a touch to come has
    // 0 throughout.
    if (out->count == 1) {
        out->depth[0] = a.contactDepth;
    } else {
        for (int i = 0; i < out->count; ++i) {
            const float d = std::fabs(out->depth[i]);
            out->depth[i] = d < a.contactDepth ? d : a.contactDepth;
        }
    }
    return true;
}
