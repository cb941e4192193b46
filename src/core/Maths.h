#pragma once
// Vectors, matrices and the small geometry helpers every subsystem calls.
//
// Matrices are sixteen floats, row-major, in the row-vector layout: rows 0 to 2 are the
// axes, row 3 the translation (elements 12, 13, 14), and a point p becomes p x M.
// A "three-row matrix" is a 3 x 3 transform whose rows are stored with a stride of
// four floats, as in the upper rows of a 4 x 4 matrix (12 floats).

#include <cmath>
#include <cstdint>

struct Vec3 {
    float x, y, z;

    Vec3 operator+(const Vec3& o) const { return Vec3{x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return Vec3{x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return Vec3{x * s, y * s, z * s}; }
    Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }

    float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 Cross(const Vec3& o) const { return Vec3{y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float LengthSquared() const { return Dot(*this); }
    float Length() const;
    // The vector divided by its length; a zero vector stays zero.
    Vec3 Normalised() const;
};

struct Matrix4 {
    float m[16];

    float& at(int row, int column) { return m[row * 4 + column]; }
    float at(int row, int column) const { return m[row * 4 + column]; }
    static Matrix4 Identity() { return Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }
};

// Row `row` of a row-vector matrix as a vector: rows 0-2 are the axes, row 3 the position.
inline Vec3 MatrixRow(const Matrix4& m, int row) { return Vec3{m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]}; }

// ---- The 4 x 4 product ------------------------------------------------------------

// out = a x b: out[r][c] = sum over k of a[r][k] b[k][c]. `out` must be a third
// matrix, neither a nor b.
using MatrixMultiplyFunction = void (*)(const float* a, const float* b, float* out);

// The product in use; starts as the scalar form, UseSSEMatrixMultiply selects the SSE
// form (the application does so when the processor has SSE).
extern MatrixMultiplyFunction g_MatrixMultiply;

// The two forms; they agree to float precision (the same products and sums in the same
// order, so in practice bit for bit).
void MatrixMultiplyFPU(const float* a, const float* b, float* out);
// Loads b's rows unaligned and computes each output row from four broadcast products.
void MatrixMultiplySSE(const float* a, const float* b, float* out);
void UseSSEMatrixMultiply();
void UseFPUMatrixMultiply();

// ---- Inverse, determinant, orthonormalising, angles ------------------------------------

// The inverse in place; a matrix whose determinant is exactly 0 becomes the identity.
void Matrix4Invert(float* matrix);
// Expansion down the first column.
float Matrix4Determinant(const float* matrix);
// The 3 x 3 matrix left when `row` and `column` are removed, written as three rows of
// four floats into `out` (12 floats; the fourth float of each row is set to 0).
void Matrix4Minor(float* out, const float* matrix, int row, int column);
float Matrix3Determinant(const float* rows);
// The inverse of the 3 x 3 part in place (the fourth float of each row is kept); a
// determinant of exactly 0 gives the identity.
void Matrix3Invert(float* rows);
// Column 0 normalised; column 1 = column 2 x column 0, normalised; column 2 =
// column 0 x column 1, normalised. A zero-length column is left unnormalised.
void Matrix3Orthonormalise(float* rows);
// The same on the axis rows of a 4 x 4 matrix; the fourth column and the translation stay.
inline void Matrix4Orthonormalize(float* matrix) { Matrix3Orthonormalise(matrix); }
// angles = (atan2(m21, m22), asin(-m20), atan2(m10, m00)); true. At the poles
// (m20 >= 1 or <= -1) the first angle is 0 and false is returned.
bool MatrixToEulerAngles(const float* matrix, float angles[3]);
// The rotations about x, y and z by angles in radians (c, s their cosine and sine): Rx
// has the rows (1, 0, 0), (0, c, -s), (0, s, c); Ry (c, 0, -s), (0, 1, 0), (s, 0, c);
// Rz (c, -s, 0), (s, c, 0), (0, 0, 1); each with the identity's fourth row and column.
void Matrix4AxisRotations(float ax, float ay, float az, Matrix4* rx, Matrix4* ry, Matrix4* rz);

// ---- Rays, segments, reflection -------------------------------------------------------

// A ray from the origin along the direction; as a segment, from the origin to
// origin + direction.
struct Ray {
    Vec3 origin;
    Vec3 direction;

    // Distance from the point to the infinite line; t = ((p - o) . d) / (d . d).
    // A zero direction gives the distance to the origin and t = 0.
    float DistanceToPoint(const Vec3& point, float* t = nullptr) const;
    float DistanceSquaredToPoint(const Vec3& point, float* t = nullptr) const;
    // To the segment: t clamped to [0, 1].
    float SegmentDistanceToPoint(const Vec3& point, float* t = nullptr) const;
    float SegmentDistanceSquaredToPoint(const Vec3& point, float* t = nullptr) const;
};

// The point of segment a-b nearest to p into `out`; returns its parameter t (0 for a
// zero-length segment, which gives a).
float ClosestPointOnSegment(Vec3* out, const Vec3& a, const Vec3& b, const Vec3& p);
// v reflected about n: 2 (v'.n') n' - v', scaled by the length of v (v', n' normalised;
// a zero vector stays as it is).
void ReflectVector(const Vec3& v, const Vec3& n, Vec3* out);
// a when a > b, otherwise b (so equal values and a NaN comparison give b).
inline float FloatMax(float a, float b) { return a > b ? a : b; }
// A stub for tables of callbacks.
inline bool ReturnTrue(void*) { return true; }
// Float to int conversions for values read from data or computed from them: a NaN gives
// 0 and values past the int range are held at its ends, where a plain cast is undefined.
inline int32_t TruncToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483520.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}
inline int32_t RoundToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483520.0f) return INT32_MIN;
    return static_cast<int32_t>(std::lround(v));
}
