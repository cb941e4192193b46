/*
 * Computes vector lengths, 4 x 4 products, inverses, Euler angles and point-to-line distances on
 * plain row-major floats. Callers can multiply through a global function pointer that switches
 * between a scalar and an SSE form. Both inverses divide cofactors by a float determinant, after a
 * double-precision test that turns singular input into the identity. One helper cuts out 3 x 3
 * minors with a stride of four floats, so the same 3 x 3 code reads a minor and the upper rows of
 * a full matrix. Apart from the pointer, nothing here keeps state between calls.
 */
#include "core/Maths.h"

#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

float Vec3::Length() const { return std::sqrt(LengthSquared()); }

Vec3 Vec3::Normalised() const {
    float length = Length();
    // Without this test 1 / 0 gives infinity, and infinity times the zero components gives NaN.
    if (length == 0.0f) {
        return *this;
    }
    return *this * (1.0f / length);
}

// ---- The 4 x 4 product ------------------------------------------------------------

MatrixMultiplyFunction g_MatrixMultiply = &MatrixMultiplyFPU;

// The __restrict qualifiers promise the compiler that out overlaps neither input; elements are
// stored while later ones still have to be read, so an in-place product would mix old and new
// values.
void MatrixMultiplyFPU(const float* __restrict a, const float* __restrict b, float* __restrict out) {
    for (int r = 0; r < 4; ++r) {
        const float* row = a + r * 4;
        for (int c = 0; c < 4; ++c) {
            // Summed in the order of the SSE form so that both give the same bits.
            float sum = row[0] * b[c];
            sum += row[1] * b[4 + c];
            sum += row[2] * b[8 + c];
            sum += row[3] * b[12 + c];
            out[r * 4 + c] = sum;
        }
    }
}

#if defined(__SSE__)
namespace {
// One output row: the four elements of a's row broadcast (register shuffles, no
// memory broadcasts) and multiplied into b's rows.
inline __m128 ProductRow(__m128 row, __m128 b0, __m128 b1, __m128 b2, __m128 b3) {
    // Each shuffle copies one element of the row into all four lanes. A translation row (x, y, z,
    // 1) therefore comes out as x * b0 + y * b1 + z * b2 + b3.
    __m128 sum = _mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(0, 0, 0, 0)), b0);
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(1, 1, 1, 1)), b1));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(2, 2, 2, 2)), b2));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(3, 3, 3, 3)), b3));
    return sum;
}
} // namespace

void MatrixMultiplySSE(const float* a, const float* b, float* out) {
    const __m128 b0 = _mm_loadu_ps(b);
    const __m128 b1 = _mm_loadu_ps(b + 4);
    const __m128 b2 = _mm_loadu_ps(b + 8);
    const __m128 b3 = _mm_loadu_ps(b + 12);
    // All four rows of a are read before anything is stored.
    const __m128 a0 = _mm_loadu_ps(a);
    const __m128 a1 = _mm_loadu_ps(a + 4);
    const __m128 a2 = _mm_loadu_ps(a + 8);
    const __m128 a3 = _mm_loadu_ps(a + 12);
    _mm_storeu_ps(out, ProductRow(a0, b0, b1, b2, b3));
    _mm_storeu_ps(out + 4, ProductRow(a1, b0, b1, b2, b3));
    _mm_storeu_ps(out + 8, ProductRow(a2, b0, b1, b2, b3));
    _mm_storeu_ps(out + 12, ProductRow(a3, b0, b1, b2, b3));
}
#else
// Without SSE the scalar form serves both names.
void MatrixMultiplySSE(const float* a, const float* b, float* out) { MatrixMultiplyFPU(a, b, out); }
#endif

// The pointer is an ordinary global without synchronisation, so choose the form before other
// threads multiply. In a build without SSE this choice still runs the scalar code.
void UseSSEMatrixMultiply() { g_MatrixMultiply = &MatrixMultiplySSE; }
void UseFPUMatrixMultiply() { g_MatrixMultiply = &MatrixMultiplyFPU; }

// ---- Inverse, determinant, orthonormalising, angles ------------------------------------

float Matrix3Determinant(const float* m) {
    // Indices 3 and 7 are skipped because the rows lie four floats apart; the fourth float of a
    // row has no influence on the result.
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
           m[2] * (m[4] * m[9] - m[5] * m[8]);
}

// Copies the kept elements closer together: outRow and outColumn advance only past rows and
// columns that stay. With row 1 and column 0 removed, element (2, 3) lands in out[6], which is row
// 1, column 2 of the minor. The source is read throughout, so out must not overlap it.
void Matrix4Minor(float* out, const float* matrix, int row, int column) {
    int outRow = 0;
    for (int r = 0; r < 4; ++r) {
        if (r == row) {
            continue;
        }
        int outColumn = 0;
        for (int c = 0; c < 4; ++c) {
            if (c == column) {
                continue;
            }
            out[outRow * 4 + outColumn] = matrix[r * 4 + c];
            ++outColumn;
        }
        out[outRow * 4 + 3] = 0.0f;
        ++outRow;
    }
}

float Matrix4Determinant(const float* matrix) {
    float det = 0.0f;
    float minor[12];
    for (int r = 0; r < 4; ++r) {
        Matrix4Minor(minor, matrix, r, 0);
        float term = matrix[r * 4] * Matrix3Determinant(minor);
        // The cofactor sign is (-1)^(r + 0), hence minus for rows 1 and 3.
        det += (r & 1) ? -term : term;
    }
    return det;
}

namespace {
// Double-precision determinant of the 3 x 3 part of a matrix with rows of `stride`
// floats, and of a 4 x 4 matrix.
double Det3(const float* m, int stride) {
    const double a = m[0], b = m[1], c = m[2];
    const double d = m[stride], e = m[stride + 1], f = m[stride + 2];
    const double g = m[2 * stride], h = m[2 * stride + 1], i = m[2 * stride + 2];
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// The same expansion as Matrix4Determinant, but the minors hold unrounded copies of the floats and
// the products are formed in double, so cancellation between nearly equal terms loses far less.
double Det4(const float* m) {
    double det = 0.0;
    float minor[12];
    for (int r = 0; r < 4; ++r) {
        Matrix4Minor(minor, m, r, 0);
        const double term = static_cast<double>(m[r * 4]) * Det3(minor, 4);
        det += (r & 1) ? -term : term;
    }
    return det;
}

// Singular for the float inverse: the determinant is tiny against the product of the
// row lengths (its largest possible size for those rows). Two equal rows rarely give
// exactly 0 once rounded, and comparing with 0 alone lets them through.
bool IsSingular(double det, const float* m, int rows, int stride) {
    // Multiplying the row lengths makes the test independent of scale: a 3 x 3 matrix with 0.001
    // on its diagonal has a determinant of about 1e-9 and a bound of about 1e-9, so it still
    // counts as invertible.
    double bound = 1.0;
    for (int r = 0; r < rows; ++r) {
        double length = 0.0;
        for (int c = 0; c < rows; ++c) {
            length += static_cast<double>(m[r * stride + c]) * m[r * stride + c];
        }
        bound *= std::sqrt(length);
    }
    // Written as a negated "greater than" so that a NaN determinant also counts as singular, as
    // does a zero row, where both sides are 0.
    return !(std::fabs(det) > 1e-6 * bound);
}
} // namespace

void Matrix4Invert(float* matrix) {
    const float d = Matrix4Determinant(matrix);
    // The double determinant only decides whether to invert; the division below uses the float
    // one. Nearly singular input gives the identity too, not just a determinant of exactly 0.
    if (IsSingular(Det4(matrix), matrix, 4, 4)) {
        memcpy(matrix, Matrix4::Identity().m, sizeof(float) * 16);
        return;
    }
    float result[16];
    float minor[12];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            Matrix4Minor(minor, matrix, r, c);
            float cofactor = Matrix3Determinant(minor);
            if ((r + c) & 1) {
                cofactor = -cofactor;
            }
            // Row and column are swapped on purpose, since the inverse is the transposed cofactor
            // matrix over the determinant. The cofactor of row 0, column 3 goes to result[12],
            // with its sign flipped because 0 + 3 is odd.
            result[c * 4 + r] = cofactor / d;
        }
    }
    memcpy(matrix, result, sizeof(result));
}

void Matrix3Invert(float* m) {
    const float d = Matrix3Determinant(m);
    if (IsSingular(Det3(m, 4), m, 3, 4)) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                m[r * 4 + c] = r == c ? 1.0f : 0.0f;
            }
        }
        return;
    }
    // The results are collected apart because each formula needs original elements that an
    // in-place write would already have replaced. For a diagonal of 2, 4, 5 the determinant is 40
    // and inv[0] is 20 / 40 = 0.5.
    float inv[9];
    inv[0] = (m[5] * m[10] - m[6] * m[9]) / d;
    inv[1] = (m[2] * m[9] - m[1] * m[10]) / d;
    inv[2] = (m[1] * m[6] - m[2] * m[5]) / d;
    inv[3] = (m[6] * m[8] - m[4] * m[10]) / d;
    inv[4] = (m[0] * m[10] - m[2] * m[8]) / d;
    inv[5] = (m[2] * m[4] - m[0] * m[6]) / d;
    inv[6] = (m[4] * m[9] - m[5] * m[8]) / d;
    inv[7] = (m[1] * m[8] - m[0] * m[9]) / d;
    inv[8] = (m[0] * m[5] - m[1] * m[4]) / d;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r * 4 + c] = inv[r * 3 + c];
        }
    }
}

namespace {
Vec3 Column(const float* m, int c) { return Vec3{m[c], m[4 + c], m[8 + c]}; }
void SetColumn(float* m, int c, const Vec3& v) {
    m[c] = v.x;
    m[4 + c] = v.y;
    m[8 + c] = v.z;
}
} // namespace

// Column 0 keeps its direction, column 2 only helps to fix the plane, and the old column 1 is not
// read at all. The cross products give a right-handed set, so a mirrored input loses its
// mirroring. If columns 0 and 2 are parallel, the cross product is zero and so are the new columns
// 1 and 2.
void Matrix3Orthonormalise(float* m) {
    Vec3 c0 = Column(m, 0).Normalised();
    Vec3 c1 = Column(m, 2).Cross(c0).Normalised();
    Vec3 c2 = c0.Cross(c1).Normalised();
    SetColumn(m, 0, c0);
    SetColumn(m, 1, c1);
    SetColumn(m, 2, c2);
}

// For a row vector times the matrix, a positive quarter turn sends y to -z under rx, x to -z under
// ry and x to -y under rz.
void Matrix4AxisRotations(float ax, float ay, float az, Matrix4* rx, Matrix4* ry, Matrix4* rz) {
    const float cx = std::cos(ax), sx = std::sin(ax);
    const float cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    *rx = Matrix4{{1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1}};
    *ry = Matrix4{{cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1}};
    *rz = Matrix4{{cz, -sz, 0, 0, sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

bool MatrixToEulerAngles(const float* m, float angles[3]) {
    const float m20 = m[8];
    // At a pole the elements used for the first and third angles vanish in a pure rotation,
    // leaving only their combination defined, so it all goes into the third angle. Testing with >=
    // also keeps a value that rounding pushed just past 1 away from asin, which would return NaN.
    if (m20 >= 1.0f) {
        angles[0] = 0.0f;
        angles[1] = -std::numbers::pi_v<float> / 2;
        angles[2] = std::atan2(-m[1], -m[2]);
        return false;
    }
    if (m20 <= -1.0f) {
        angles[0] = 0.0f;
        angles[1] = std::numbers::pi_v<float> / 2;
        angles[2] = -std::atan2(m[1], m[2]);
        return false;
    }
    angles[0] = std::atan2(m[9], m[10]);
    angles[1] = std::asin(-m20);
    angles[2] = std::atan2(m[4], m[0]);
    return true;
}

// ---- Rays, segments, reflection -------------------------------------------------------

float Ray::DistanceSquaredToPoint(const Vec3& point, float* tOut) const {
    const Vec3 toPoint = point - origin;
    const float dd = direction.Dot(direction);
    // t counts in lengths of the direction, which need not be normalised. With origin 0, direction
    // (2, 0, 0) and point (4, 3, 0), t is 8 / 4 = 2 and the squared distance is 9.
    float t = dd > 0.0f ? toPoint.Dot(direction) / dd : 0.0f;
    if (tOut) {
        *tOut = t;
    }
    return (toPoint - direction * t).LengthSquared();
}

float Ray::DistanceToPoint(const Vec3& point, float* t) const { return std::sqrt(DistanceSquaredToPoint(point, t)); }

float Ray::SegmentDistanceSquaredToPoint(const Vec3& point, float* tOut) const {
    const Vec3 toPoint = point - origin;
    const float dd = direction.Dot(direction);
    const float pd = toPoint.Dot(direction);
    float t;
    // Comparing before dividing also covers a zero direction, where pd is 0. For direction (2, 0,
    // 0) and point (4, 3, 0), pd = 8 is past dd = 4, so t is 1 and the squared distance is 13.
    if (pd <= 0.0f) {
        t = 0.0f;
    } else if (pd >= dd) {
        t = 1.0f;
    } else {
        t = pd / dd;
    }
    if (tOut) {
        *tOut = t;
    }
    return (toPoint - direction * t).LengthSquared();
}

float Ray::SegmentDistanceToPoint(const Vec3& point, float* t) const {
    return std::sqrt(SegmentDistanceSquaredToPoint(point, t));
}

float ClosestPointOnSegment(Vec3* out, const Vec3& a, const Vec3& b, const Vec3& p) {
    const Vec3 ab = b - a;
    const float length2 = ab.Dot(ab);
    if (!(length2 > 0.0f)) {
        *out = a;
        return 0.0f;
    }
    // Only the point is clamped to the segment. The returned t is not, so a value below 0 or above
    // 1 tells the caller that p projects beyond an end.
    const float t = (p - a).Dot(ab) / length2;
    if (t <= 0.0f) {
        *out = a;
    } else if (t >= 1.0f) {
        *out = b;
    } else {
        *out = a + ab * t;
    }
    return t;
}

// Keeps the part of v along n and flips the rest: v = (1, 1, 0) with n = (0, 2, 0) gives (-1, 1,
// 0). Neither the length nor the sign of n matters, and a zero n gives -v.
void ReflectVector(const Vec3& v, const Vec3& n, Vec3* out) {
    const float length = v.Length();
    const Vec3 vn = v.Normalised();
    const Vec3 nn = n.Normalised();
    *out = (nn * (2.0f * vn.Dot(nn)) - vn) * length;
}
