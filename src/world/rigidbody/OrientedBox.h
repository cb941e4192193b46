#pragma once
// An oriented box of the rigid-body world and the box-against-box contact test: a
// swept separating-axis test over the fifteen candidate axes of two boxes, followed by
// a contact built from the features (vertex, edge or face) that face each other at the
// time of first touch, with polygon clipping for face contacts.
//
// Box vertices: vertex i is centre - sx hx X - sy hy Y - sz hz Z with the signs
//   0 (-,-,-) 1 (+,-,-) 2 (+,-,+) 3 (-,-,+) 4 (-,+,-) 5 (+,+,-) 6 (+,+,+) 7 (-,+,+)
// Faces (four vertices each, in order): 0: 4 0 3 7, 1: 1 5 6 2, 2: 0 1 2 3,
// 3: 7 6 5 4, 4: 5 1 0 4, 5: 6 7 3 2; face 2k holds the vertices of sign -1 on axis k.

#include "core/Maths.h"

#include <cstdint>

struct OrientedBox {
    Matrix4 world = Matrix4::Identity(); // rows: unit x, y, z axis and centre
    Vec3 axes[3]{};    // scaled half axes: axis k times half extent k
    Vec3 half{};       // half extents
    float contactDepth = 0.0f;
    Vec3 contactPoint{};
    uint8_t current = 0; // the matrix and axes are this step's
    Vec3 contactNormal{};
    float radius = 0.0f; // bounding radius

    // Takes the world matrix and computes the scaled half axes.
    void SetWorld(const Matrix4& matrix);
    Vec3 Axis(int k) const { return Vec3{world.m[k * 4], world.m[k * 4 + 1], world.m[k * 4 + 2]}; }
    Vec3 Centre() const { return Vec3{world.m[12], world.m[13], world.m[14]}; }
    // Centre and radius of the box projected on u (u need not be unit).
    void Project(const Vec3& u, float* centre, float* radius) const;
    Vec3 Vertex(int i) const;
};

// Up to eight contact points with a depth each.
struct BoxContactPoints {
    static constexpr int CAPACITY = 8;
    Vec3 point[CAPACITY];
    float depth[CAPACITY];
    int count = 0;
};

// Whether boxes a and b touch now or within ten steps of the displacements da and db
// (one step's motion each). On a touch, a's record holds the contact point (the
// average of the feature points), the normal (from b towards a) and the depth (the
// penetration when they overlap now, 0 for a touch to come). `points` receives the
// feature points when given.
bool BoxBoxContact(OrientedBox& a, const OrientedBox& b, const Vec3& da, const Vec3& db,
                   BoxContactPoints* points = nullptr);

// Helpers of the test, exposed for the tests of the contact geometry.
namespace box_contact {
// Results of the separating-axis search: the time of first touch (0 when already
// touching) and the separating direction (from a towards b; the minimum translation
// when touching now).
struct SweptResult {
    float t = 0.0f;
    Vec3 direction{};
};
bool SweptSeparatingAxes(const OrientedBox& a, const OrientedBox& b, const Vec3& d, SweptResult* result);
// The feature of the box farthest along -n: 1 (vertex), 2 (edge) or 4 (face) points.
int SupportFeature(const OrientedBox& box, const Vec3& n, Vec3 points[4]);
// Clips the incident polygon (2 points: a segment) to the reference face (4 points).
// With `project` the points move onto the face's plane. Returns the count.
int ClipToFace(const Vec3 face[4], const Vec3* polygon, int count, bool project, BoxContactPoints* out);
} // namespace box_contact
