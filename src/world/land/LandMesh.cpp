/*
 * Holds a land block's collision polygons and the split tree that finds them. Attach checks a
 * binary image and copies its records, polygons, nodes and leaf list; the other methods index
 * these tables on the strength of those checks, and a failed Attach leaves the mesh empty.
 * TestSegment and CollectTriangles walk the tree from node 0 with a shared stack, and stamp
 * polygons so that one listed in several leaves is handled once per query. Both change that shared
 * state, so a mesh runs one query at a time. Translate moves everything in place.
 */
#include "world/land/LandMesh.h"

#include "world/PhysicsMaterials.h"
#include "world/movers/UserData.h"

#include <algorithm>
#include <cmath>

namespace {

Vec3 V(const float* p) { return Vec3{p[0], p[1], p[2]}; }

float Get(const Vec3& v, int32_t axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Touching boxes count as meeting; a flat polygon has a box of no thickness, which a strict test
// could miss.
bool BoxesMeet(const Vec3& aMin, const Vec3& aMax, const Vec3& bMin, const Vec3& bMax) {
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.z <= bMax.z && bMin.z <= aMax.z && aMin.y <= bMax.y &&
           bMin.y <= aMax.y;
}

// The segment from `from` along `dir` against the triangle (v0, q1, q2), hit only against
// its corner-order normal; the parameter of the hit into *t.
bool HitTriangle(const Vec3& from, const Vec3& dir, const Vec3& v0, const Vec3& q1, const Vec3& q2, float* t) {
    // Works with u and v scaled by det, so it divides only on a hit. For corners (0,0,0), (0,0,1),
    // (1,0,0), from (0.25,1,0.25) along (0,-2,0): det is 2, u and v are 0.5 each, and t is 1 / 2 =
    // 0.5, the point at height 0. The range of t is not checked here; TestPolygon has already made
    // sure the segment crosses the plane.
    const Vec3 e1 = q1 - v0;
    const Vec3 e2 = q2 - v0;
    const Vec3 p = dir.Cross(e2);
    const float det = e1.Dot(p);
    // A segment coming from behind gives a negative det and a parallel one gives about zero;
    // writing the test as a negation also turns away a det that is not a number.
    if (!(det > 0.00001f)) return false;
    const Vec3 s = from - v0;
    const float u = s.Dot(p);
    const Vec3 q = s.Cross(e1);
    const float v = dir.Dot(q);
    if (u < 0.0f || v < 0.0f || u + v > det) return false;
    *t = e2.Dot(q) / det;
    return true;
}

} // namespace

void LandMesh::Clear() {
    m_Attached = false;
    m_Records.clear();
    m_Polygons.clear();
    m_Nodes.clear();
    m_Leaves.clear();
    m_BoxMin = m_BoxMax = Vec3{0.0f, 0.0f, 0.0f};
    m_Stamp = 1;
}

bool LandMesh::Attach(const uint8_t* b, size_t size, const char** reason) {
    Clear();
    auto fail = [&](const char* why) {
        if (reason) *reason = why;
        Clear();
        return false;
    };
    if (b == nullptr || size < static_cast<size_t>(HEADER_SIZE)) return fail("the mesh is shorter than its header");
    const size_t records = le::U16(b + 6), polygons = le::U16(b + 8), nodes = le::U16(b + 10);
    const size_t polygonsAt = HEADER_SIZE + 16 * records;
    const size_t nodesAt = polygonsAt + 16 * polygons;
    const size_t leavesAt = nodesAt + 8 * nodes;
    // The counts are 16-bit, so these sums cannot overflow, and this one test covers the reads of
    // all three tables. With 3 records, 1 polygon and 1 node the tables take 48 + 16 + 8 = 72
    // bytes after the header.
    if (leavesAt > size) return fail("the mesh's tables run past its end");
    if (!le::AllFinite(b + 16, 3) || !le::AllFinite(b + 32, 3)) return fail("the mesh's box is not a number");
    m_BoxMin = Vec3{le::F32(b + 16), le::F32(b + 20), le::F32(b + 24)};
    m_BoxMax = Vec3{le::F32(b + 32), le::F32(b + 36), le::F32(b + 40)};
    m_Records.resize(records);
    for (size_t i = 0; i < records; ++i) {
        const uint8_t* r = b + HEADER_SIZE + 16 * i;
        if (!le::AllFinite(r, 4)) return fail("a record of the mesh is not a number");
        m_Records[i] = Record{le::F32(r), le::F32(r + 4), le::F32(r + 8), le::F32(r + 12)};
    }
    // What each record is used as: 1 a vertex, 2 a plane.
    std::vector<uint8_t> use(records, 0);
    m_Polygons.resize(polygons);
    for (size_t i = 0; i < polygons; ++i) {
        const uint8_t* p = b + polygonsAt + 16 * i;
        Polygon& polygon = m_Polygons[i];
        for (int k = 0; k < 4; ++k) {
            polygon.vertices[k] = le::U16(p + 2 * k);
            // Only the fourth corner may be absent, which makes the polygon a triangle.
            if (k == 3 && polygon.vertices[k] == NO_VERTEX) continue;
            // The record index is the word without its low bit, which flags an outer edge for
            // CollectTriangles: word 11 means record 5 with the flag set.
            if ((polygon.vertices[k] >> 1) >= records) return fail("a polygon names a vertex outside the mesh");
            use[polygon.vertices[k] >> 1] |= 1;
        }
        polygon.plane = le::U16(p + 8);
        polygon.material = p[10];
        polygon.stamp = 0;
        if (!le::Finite(p + 12)) return fail("a polygon's plane distance is not a number");
        polygon.d = le::F32(p + 12);
        if (polygon.plane >= records) return fail("a polygon names a plane outside the mesh");
        // Translate tells planes from vertices by w, so a plane must have 0.5 or more or it would
        // be moved like a point.
        if (!(m_Records[polygon.plane].w >= 0.5f)) return fail("a polygon's plane record is not a plane");
        use[polygon.plane] |= 2;
    }
    for (uint8_t u : use) {
        // Translate zeroes the w of every vertex it finds, so a shared record would lose its mark
        // as a plane and be shifted.
        if (u == 3) return fail("a record of the mesh is both a vertex and a plane");
    }
    // The leaf list has no count of its own: it fills the rest of the image, two bytes an entry,
    // and an odd last byte is ignored.
    const size_t leafCount = (size - leavesAt) / 2;
    m_Leaves.resize(leafCount);
    for (size_t i = 0; i < leafCount; ++i) {
        m_Leaves[i] = le::U16(b + leavesAt + 2 * i);
        if (m_Leaves[i] >= polygons) return fail("a leaf names a polygon outside the mesh");
    }
    m_Nodes.resize(nodes);
    for (size_t i = 0; i < nodes; ++i) {
        const uint8_t* n = b + nodesAt + 8 * i;
        Node& node = m_Nodes[i];
        node.control = le::U32(n);
        node.split = 0.0f;
        node.first = node.end = 0;
        if (IsLeaf(node)) {
            node.first = le::U16(n + 4);
            node.end = le::U16(n + 6);
            if (node.first > node.end || node.end > leafCount) return fail("a leaf's range runs outside the leaf list");
        } else {
            if (!le::Finite(n + 4)) return fail("a split of the mesh's tree is not a number");
            node.split = le::F32(n + 4);
            if (Lower(node) >= nodes || Upper(node) >= nodes) return fail("a node of the mesh's tree names no node");
        }
    }
    // Every node the root reaches lies at most MAX_DEPTH levels down (a cycle never ends,
    // so it fails here too).
    if (nodes > 0) {
        struct Pending {
            uint16_t node;
            uint8_t depth;
        };
        std::vector<Pending> stack{{0, 0}};
        while (!stack.empty()) {
            const Pending at = stack.back();
            stack.pop_back();
            const Node& node = m_Nodes[at.node];
            if (IsLeaf(node)) continue;
            // A leaf at MAX_DEPTH is still accepted, because leaves are passed over above; only a
            // split at that depth fails. The limit bounds how many nodes the query walks can leave
            // waiting on their stack.
            if (at.depth >= MAX_DEPTH) return fail("the mesh's tree is deeper than a walk can follow");
            stack.push_back(Pending{Lower(node), static_cast<uint8_t>(at.depth + 1)});
            if (Upper(node) != Lower(node)) stack.push_back(Pending{Upper(node), static_cast<uint8_t>(at.depth + 1)});
        }
    }
    m_Attached = true;
    if (reason) *reason = nullptr;
    ResetStamps();
    return true;
}

void LandMesh::ResetStamps() {
    for (Polygon& p : m_Polygons) p.stamp = 0;
    m_Stamp = 1;
}

void LandMesh::NextStamp() {
    // Once the counter wraps to 0, old stamps could match new ones and hide polygons from a query,
    // so all are cleared and counting restarts at 1. Stamp 0 thus means not visited.
    if (++m_Stamp == 0) ResetStamps();
}

// True the first time a polygon is met in the current query; call it only after NextStamp has
// begun that query.
bool LandMesh::Visit(int32_t polygon) {
    Polygon& p = m_Polygons[static_cast<size_t>(polygon)];
    if (p.stamp == m_Stamp) return false;
    p.stamp = m_Stamp;
    return true;
}

Vec3 LandMesh::Translate(const Vec3& t) {
    for (const Polygon& p : m_Polygons) {
        for (int k = 0; k < 4; ++k) {
            // Several polygons can share a vertex, so this pass only marks it; the move itself
            // goes over the records, where each occurs once. The mark also undoes the 1 that an
            // earlier Translate left in w.
            if (k < 3 || p.vertices[k] != NO_VERTEX) m_Records[p.vertices[k] >> 1].w = 0.0f;
        }
    }
    // Each vertex once; planes (w of 0.5 or more) stay.
    for (Record& r : m_Records) {
        if (!(r.w < 0.5f)) continue;
        r.x += t.x;
        r.y += t.y;
        r.z += t.z;
        r.w += 1.0f;
    }
    for (Polygon& p : m_Polygons) {
        const Record& n = m_Records[p.plane];
        const Record& v0 = m_Records[p.vertices[0] >> 1];
        // Vertices have w 1 by now, so a plane whose w is 1 gets exactly normal dot corner. With
        // normal (0,1,0) and a corner raised from height 5 to 8, d is 8 + 1 - 1 = 8.
        p.d = n.x * v0.x + n.y * v0.y + n.z * v0.z + n.w * v0.w - 1.0f;
    }
    for (Node& node : m_Nodes) {
        // A split is a coordinate on one axis, so it shifts by that part of the move alone.
        if (!IsLeaf(node)) node.split += Get(t, Axis(node));
    }
    m_BoxMin = m_BoxMin + t;
    m_BoxMax = m_BoxMax + t;
    return m_BoxMax;
}

bool LandMesh::TestPolygon(int32_t polygon, const Vec3& a, const Vec3& b, Vec3* hit) {
    if (polygon < 0 || polygon >= GetPolygonCount()) return false;
    const Polygon& p = m_Polygons[static_cast<size_t>(polygon)];
    const Vec3 n = V(&m_Records[p.plane].x);
    const float da = n.Dot(a) - p.d;
    const float db = n.Dot(b) - p.d;
    // The ends must lie strictly on opposite sides: a segment that only touches the plane with an
    // end misses. Either direction passes here, and HitTriangle then rejects the one from behind.
    if (!((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f))) return false;
    if (!HasLineCollision(polygon)) return false;
    const Vec3 dir = b - a;
    const Vec3 v0 = V(Corner(p, 0));
    float t = 0.0f;
    const bool quad = p.vertices[3] != NO_VERTEX;
    // A quad is tested as corners 0, 1, 2 and then 0, 2, 3, the same halves that CollectTriangles
    // hands out.
    if (!HitTriangle(a, dir, v0, V(Corner(p, 1)), V(Corner(p, 2)), &t) &&
        !(quad && HitTriangle(a, dir, v0, V(Corner(p, 2)), V(Corner(p, 3)), &t))) {
        return false;
    }
    if (hit) *hit = a + dir * t;
    return true;
}

int32_t LandMesh::TestSegment(const Vec3& a, const Vec3& b, Vec3* hit) {
    NextStamp();
    int32_t best = -1;
    Vec3 end = b;
    const Vec3 lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const Vec3 hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    if (m_Nodes.empty() || !BoxesMeet(lo, hi, m_BoxMin, m_BoxMax)) return -1;
    int32_t top = 0;
    m_Stack[top++] = 0;
    auto push = [&](uint16_t node) {
        if (top < MAX_PENDING) m_Stack[top++] = node;
    };
    // Leaves come up in order from a to b, so the walk ends after the first leaf that yields a
    // hit.
    while (top > 0 && best < 0) {
        const Node& node = m_Nodes[m_Stack[--top]];
        if (IsLeaf(node)) {
            for (uint16_t i = node.first; i < node.end; ++i) {
                const int32_t polygon = m_Leaves[i];
                if (!Visit(polygon)) continue;
                Vec3 at;
                if (TestPolygon(polygon, a, end, &at)) {
                    best = polygon;
                    // Shortening the segment makes the remaining polygons of this leaf count only
                    // if they are nearer to a.
                    end = at;
                }
            }
            continue;
        }
        const int32_t k = Axis(node);
        const float ea = Get(a, k) - node.split;
        const float eb = Get(b, k) - node.split;
        if (ea < 0.0f && eb < 0.0f) {
            push(Lower(node));
        } else if (ea > 0.0f && eb > 0.0f) {
            push(Upper(node));
        } else {
            // b's side first, so that a's side is visited first.
            const uint16_t bSide = eb < 0.0f ? Lower(node) : Upper(node);
            const uint16_t aSide = ea < 0.0f ? Lower(node) : Upper(node);
            // The stack gives back the last push first. With a at 4, b at 16 and the split at 10,
            // Upper is pushed and then Lower, so a's side comes out next.
            push(bSide);
            // An end exactly on the split counts as upper, so both ends can pick the same child,
            // which is then pushed once.
            if (aSide != bSide) push(aSide);
        }
    }
    if (best >= 0 && hit) *hit = end;
    return best;
}

int32_t LandMesh::CollectTriangles(McdUserTriangle* buffer, int32_t count, int32_t capacity, const Vec3& boxMin,
                                   const Vec3& boxMax, int32_t elementBase) {
    NextStamp();
    if (m_Nodes.empty() || !BoxesMeet(boxMin, boxMax, m_BoxMin, m_BoxMax)) return count;
    int32_t top = 0;
    m_Stack[top++] = 0;
    while (top > 0) {
        const Node& node = m_Nodes[m_Stack[--top]];
        if (!IsLeaf(node)) {
            const int32_t k = Axis(node);
            // Both tests include the split itself: with a split at 10, a box from 8 to 12 takes
            // both children, one from 8 to 9 only the lower.
            if (Get(boxMax, k) >= node.split && top < MAX_PENDING) m_Stack[top++] = Upper(node);
            if (Get(boxMin, k) <= node.split && top < MAX_PENDING) m_Stack[top++] = Lower(node);
            continue;
        }
        for (uint16_t i = node.first; i < node.end; ++i) {
            const int32_t polygon = m_Leaves[i];
            if (!Visit(polygon)) continue;
            const Polygon& p = m_Polygons[static_cast<size_t>(polygon)];
            const bool quad = p.vertices[3] != NO_VERTEX;
            Vec3 lo = V(Corner(p, 0)), hi = lo;
            for (int c = 1; c < (quad ? 4 : 3); ++c) {
                const Vec3 v = V(Corner(p, c));
                lo = Vec3{std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                hi = Vec3{std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
            }
            // A leaf can list polygons well outside the query box, so each one's own box is
            // checked before it uses up buffer space.
            if (!BoxesMeet(lo, hi, boxMin, boxMax)) continue;
            // The low bit of corner k's word flags the edge from corner k to the next one as an
            // outer edge.
            auto outer = [&](int k, uint32_t flag) { return (p.vertices[k] & 1u) ? flag : 0u; };
            const float* plane = &m_Records[p.plane].x;
            if (count < capacity) {
                // The entry points into m_Records and m_Polygons, so it is good only until the
                // next Clear or Attach. A quad's edge from corner 2 back to 0 is its inner
                // diagonal and gets no outer flag.
                buffer[count++] = McdUserTriangle{
                    {Corner(p, 0), Corner(p, 1), Corner(p, 2)}, plane, elementBase + polygon, &p,
                    kMcdTriangleBase | outer(0, kMcdTriangleOuterEdge1) | outer(1, kMcdTriangleOuterEdge2) |
                        (quad ? 0u : outer(2, kMcdTriangleOuterEdge3))};
            }
            if (quad && count < capacity) {
                // The second half carries the same element number as the first, so a contact on
                // either finds the same polygon and material. Its first edge is the diagonal,
                // again without a flag.
                buffer[count++] = McdUserTriangle{{Corner(p, 0), Corner(p, 2), Corner(p, 3)}, plane,
                                                  elementBase + polygon, &p,
                                                  kMcdTriangleBase | outer(2, kMcdTriangleOuterEdge2) |
                                                      outer(3, kMcdTriangleOuterEdge3)};
            }
        }
    }
    return count;
}

const LandMesh::Record& LandMesh::GetPlaneRecord(int32_t polygon) const {
    // An upward plane answers for a polygon number out of range; it is static because a reference
    // to it is returned.
    static const Record kNone{0.0f, 1.0f, 0.0f, 1.0f};
    if (polygon < 0 || polygon >= GetPolygonCount()) return kNone;
    return m_Records[m_Polygons[static_cast<size_t>(polygon)].plane];
}

uint8_t LandMesh::GetMaterial(int32_t polygon) const {
    return polygon >= 0 && polygon < GetPolygonCount() ? m_Polygons[static_cast<size_t>(polygon)].material : 0;
}

uint8_t LandMesh::GetPolygonStamp(int32_t polygon) const {
    return polygon >= 0 && polygon < GetPolygonCount() ? m_Polygons[static_cast<size_t>(polygon)].stamp : 0;
}

void LandMesh::GetBounds(Vec3* min, Vec3* max) const {
    *min = m_BoxMin;
    *max = m_BoxMax;
}

LandTreeNode LandMesh::GetNode(int32_t index) const {
    LandTreeNode out;
    if (index < 0 || index >= GetNodeCount()) return out;
    const Node& node = m_Nodes[static_cast<size_t>(index)];
    // The top two bits of the control word hold the kind, which decides whether the range or the
    // split fields are filled; the others keep their defaults.
    out.kind = static_cast<uint8_t>(node.control >> 30);
    if (out.kind == LandTreeNode::LEAF) {
        out.first = node.first;
        out.end = node.end;
    } else {
        out.lower = Lower(node);
        out.upper = Upper(node);
        out.split = node.split;
    }
    return out;
}

int32_t LandMesh::GetLeafPolygon(int32_t position) const {
    // The 0 given for a bad position is also a real polygon number, so only the position's range
    // tells the two apart.
    return position >= 0 && position < GetLeafListSize() ? m_Leaves[static_cast<size_t>(position)] : 0;
}

int32_t LandMesh::GetPolygonCorners(int32_t polygon, Vec3 corners[4]) const {
    if (polygon < 0 || polygon >= GetPolygonCount()) return 0;
    const Polygon& p = m_Polygons[static_cast<size_t>(polygon)];
    const int32_t count = p.vertices[3] == NO_VERTEX ? 3 : 4;
    // For a triangle corners[3] is left as it was; the returned count says how many were written.
    for (int32_t k = 0; k < count; ++k) corners[k] = V(Corner(p, k));
    return count;
}

Vec3 LandMesh::GetPolygonNormal(int32_t polygon) const { return V(&GetPlaneRecord(polygon).x); }

float LandMesh::GetPolygonDistance(int32_t polygon) const {
    return polygon >= 0 && polygon < GetPolygonCount() ? m_Polygons[static_cast<size_t>(polygon)].d : 0.0f;
}

bool LandMesh::HasLineCollision(int32_t polygon) const {
    const int32_t material = GetMaterial(polygon);
    // Only a material in the table with lineCollisions off lets segments through; a number beyond
    // the table still stops them. CollectTriangles does not ask this, so bodies collide with such
    // polygons all the same.
    return !(material < PhysicsMaterials::GetCount() && !PhysicsMaterials::Get(material).lineCollisions);
}
