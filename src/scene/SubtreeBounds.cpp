// The bounds queries of a node's subtree and the aiming of a texture projector at it.
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "scene/T_INSTANCE.h"
#include "scene/T_NODE.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// 180 / pi to within one float step; it turns the arcsine's radians into the degrees of
// fieldOfView.
constexpr float kRadiansToDegrees = 57.2957763671875f;

// The box starts inside out, so the first point given to Extend becomes both its minimum and its
// maximum. If no point follows, min stays above max.
void EmptyBox(Vec3* min, Vec3* max) {
    *min = Vec3{FLT_MAX, FLT_MAX, FLT_MAX};
    *max = Vec3{-FLT_MAX, -FLT_MAX, -FLT_MAX};
}

// The point is a row vector and the translation sits in m[12] to m[14]: with no rotation and a
// translation of (5,0,0), (1,2,3) becomes (6,2,3).
Vec3 Transform(const Vec3& p, const float* m) {
    return Vec3{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// The bits of i choose the side on each axis: i = 5 is binary 101 and gives hi.x, lo.y, hi.z.
void Corners(const Vec3& lo, const Vec3& hi, Vec3 out[8]) {
    for (int i = 0; i < 8; ++i) {
        out[i] = Vec3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    }
}

// std::fmin and std::fmax return the other operand when one is NaN, so a NaN coordinate does not
// spoil the box.
void Extend(Vec3* min, Vec3* max, const Vec3& p) {
    min->x = std::fmin(min->x, p.x);
    min->y = std::fmin(min->y, p.y);
    min->z = std::fmin(min->z, p.z);
    max->x = std::fmax(max->x, p.x);
    max->y = std::fmax(max->y, p.y);
    max->z = std::fmax(max->z, p.z);
}

// Extends min and max by the box lo..hi transformed by m.
void ExtendByBox(Vec3* min, Vec3* max, const Vec3& lo, const Vec3& hi, const float* m) {
    // All eight corners are needed, since a rotation can make any of them the extreme one. Turned
    // 45 degrees about z, a box from -1 to 1 reaches 1.414 in y by one corner and in x by another.
    Vec3 corners[8];
    Corners(lo, hi, corners);
    for (const Vec3& c : corners) {
        Extend(min, max, Transform(c, m));
    }
}

// The plane n.p = d with n pointing outwards: a point is inside while n.p <= d.
struct Face {
    Vec3 n;
    float d;
};

} // namespace

bool T_INSTANCE::GetSubtreeLocalBounds(Vec3* min, Vec3* max) {
    Vec3 lo{}, hi{};
    EmptyBox(min, max);
    bool found = false;
    for (T_INSTANCE* n = NextInSubtree(this); n != nullptr; n = NextInSubtree(n)) {
        if (!n->GetBounds(&lo, &hi)) {
            continue;
        }
        found = true;
        if (!n->IsEnabled()) {
            continue;
        }
        float m[16];
        AsNode(n)->GetLocal(m);
        bool enabled = true;
        // Multiplies by the local matrix of one ancestor after another and stops before this node,
        // so the result is in this node's space. A disabled ancestor on the way drops the box.
        for (T_INSTANCE* a = n->GetParent(); a != nullptr && a != this; a = a->GetParent()) {
            if (!a->IsEnabled()) {
                enabled = false;
                break;
            }
            float local[16], product[16];
            AsNode(a)->GetLocal(local);
            g_MatrixMultiply(m, local, product);
            memcpy(m, product, sizeof m);
        }
        if (enabled) {
            ExtendByBox(min, max, lo, hi, m);
        }
    }
    if (!found) {
        return GetBounds(min, max);
    }
    // This node's own box is already in its own space, so two corners are enough.
    if (GetBounds(&lo, &hi)) {
        Extend(min, max, lo);
        Extend(min, max, hi);
    }
    return true;
}

// The node's own box counts without an enabled test; descendants must be enabled up to this node.
// On false the box is still inside out, so callers have to check the result before using it.
bool T_INSTANCE::GetSubtreeWorldBounds(Vec3* min, Vec3* max) {
    Vec3 lo{}, hi{};
    float world[16];
    EmptyBox(min, max);
    bool found = false;
    if (GetBounds(&lo, &hi)) {
        GetWorldMatrix(world);
        ExtendByBox(min, max, lo, hi, world);
        found = true;
    }
    for (T_INSTANCE* n = NextInSubtree(this); n != nullptr; n = NextInSubtree(n)) {
        if (n->IsEnabledUnder(this) && n->GetBounds(&lo, &hi)) {
            n->GetWorldMatrix(world);
            ExtendByBox(min, max, lo, hi, world);
            found = true;
        }
    }
    return found;
}

// The first node with bounds fixes the axes, and its box is then grown to take in the others. The
// results are opposite corners along those axes in world space, so after a rotation min.x can be
// larger than max.x.
bool T_INSTANCE::GetSubtreeOrientedBounds(Vec3* min, Vec3* max) {
    Vec3 lo{}, hi{};
    T_INSTANCE* first = nullptr;
    for (T_INSTANCE* n = NextInSubtree(nullptr); n != nullptr; n = NextInSubtree(n)) {
        if (n->GetBounds(&lo, &hi)) {
            first = n;
            break;
        }
    }
    if (first == nullptr) {
        *min = *max = Vec3{0.0f, 0.0f, 0.0f};
        return false;
    }
    // Six faces of the first box (taken to contain its origin), carried into the world.
    float m[16];
    first->GetWorldMatrix(m);
    Face faces[6] = {{{-1, 0, 0}, std::fabs(lo.x)}, {{1, 0, 0}, std::fabs(hi.x)}, {{0, -1, 0}, std::fabs(lo.y)},
                     {{0, 1, 0}, std::fabs(hi.y)},  {{0, 0, -1}, std::fabs(lo.z)}, {{0, 0, 1}, std::fabs(hi.z)}};
    const Vec3 translation{m[12], m[13], m[14]};
    for (Face& f : faces) {
        const Vec3 n = f.n;
        // A normal is a direction, so it takes the rotation part without the translation, which
        // goes into d instead. For hi.x = 3, lo.x = -2 and a move of 10 along x, the +x face gets
        // 3 + 10 = 13 and the -x face 2 - 10 = -8, meaning x >= 8.
        f.n = Vec3{n.x * m[0] + n.y * m[4] + n.z * m[8], n.x * m[1] + n.y * m[5] + n.z * m[9],
                   n.x * m[2] + n.y * m[6] + n.z * m[10]};
        f.d += f.n.Dot(translation);
    }
    for (T_INSTANCE* n = NextInSubtree(first); n != nullptr; n = NextInSubtree(n)) {
        if (!n->IsEnabledUnder(this) || !n->GetBounds(&lo, &hi)) {
            continue;
        }
        float world[16];
        n->GetWorldMatrix(world);
        Vec3 corners[8];
        Corners(lo, hi, corners);
        for (Face& f : faces) {
            for (const Vec3& c : corners) {
                // e is how far the corner lies outside the face. With d = 13 and a corner at x =
                // 15, e is 2 and d becomes 15; faces move outwards and not back.
                const float e = f.n.Dot(Transform(c, world)) - f.d;
                if (e > 0.0f) {
                    f.d += e;
                }
            }
        }
    }
    auto meet = [](const Face& a, const Face& b, const Face& c, Vec3* out) {
        // Solves the three plane equations by Cramer's rule. Normals -x, -y, -z with d of 2, 1, 1
        // meet at (-2, -1, -1). The negated test also refuses a NaN determinant.
        const float det = a.n.Dot(b.n.Cross(c.n));
        if (!(std::fabs(det) > 1e-12f)) {
            return false;
        }
        *out = (b.n.Cross(c.n) * a.d + c.n.Cross(a.n) * b.d + a.n.Cross(b.n) * c.d) * (1.0f / det);
        return true;
    };
    // The even faces point to the negative sides and give min, the odd ones give max.
    if (!meet(faces[0], faces[2], faces[4], min) || !meet(faces[1], faces[3], faces[5], max)) {
        // A flattened orientation (a zero scale) has no corner where its faces meet.
        if (!GetSubtreeWorldBounds(min, max)) {
            *min = *max = Vec3{0.0f, 0.0f, 0.0f};
            return false;
        }
    }
    return true;
}

bool T_NODE::ProjectOnto(Projector* projector, float intensity) {
    // Written as a negated test so that a NaN intensity is refused as well.
    if (projector == nullptr || !(intensity > 0.0f)) {
        return false;
    }
    if (intensity > 1.0f) {
        intensity = 1.0f;
    }
    projector->Activate();
    Vec3 min{}, max{};
    GetSubtreeOrientedBounds(&min, &max);
    // Centre and diagonal come out the same whichever opposite corner is called min, so the
    // oriented corners can be used as they are.
    const Vec3 centre = min + (max - min) * 0.5f;
    const Vec3 position{projector->position[0], projector->position[1], projector->position[2]};
    const float diagonal = (min - max).Length();
    const float distance = (position - centre).Length();
    // A projector inside the box's reach sees it under at most 90 degrees: the ratio is
    // kept to 1 rather than leaving the arcsine's range.
    float ratio = distance > 0.0f ? diagonal / distance : 1.0f;
    if (!(ratio <= 1.0f)) {
        ratio = 1.0f;
    }
    // A diagonal of 5 seen from a distance of 10 gives asin(0.5), a field of view of 30 degrees.
    projector->fieldOfView = std::asin(ratio) * kRadiansToDegrees;
    projector->aspect = 1.0f;
    const Vec3 forward = (centre - position).Normalised();
    Vec3 right = Vec3{0.0f, 1.0f, 0.0f}.Cross(forward).Normalised();
    if (right.LengthSquared() == 0.0f) {
        // Looking straight up or down: any horizontal axis will do, rather than a
        // placement without axes that has no inverse.
        right = Vec3{1.0f, 0.0f, 0.0f};
    }
    // For forward (0,0,1), right is (1,0,0) and up is (0,1,0). The cross products must keep this
    // operand order or the axes flip.
    const Vec3 up = forward.Cross(right);
    const float rows[12] = {right.x, right.y, right.z, 0.0f, up.x, up.y, up.z, 0.0f, forward.x, forward.y, forward.z, 0.0f};
    memcpy(projector->orientation, rows, sizeof rows);
    float placement[16] = {right.x,   right.y,   right.z,   0.0f, up.x,       up.y,       up.z,       0.0f,
                           forward.x, forward.y, forward.z, 0.0f, position.x, position.y, position.z, 1.0f};
    // The placement takes projector space to the world; its inverse, made in place, is the view
    // matrix.
    Matrix4Invert(placement);
    memcpy(projector->view.m, placement, sizeof placement);
    // The casters are queued with the projector's matrices as they stand: its
    // projection must follow the field of view set here, not the last frame's (or
    // none at all on its first frame).
    projector->ComputeMatrices();
    // Strength and matrices are set before DrawToProjector, which queues the subtree with this
    // projector.
    projector->shadowStrength = intensity;
    DrawToProjector(projector);
    return true;
}
