#pragma once
// Quaternions of the key-frame evaluation: four floats x, y, z, w (identity 0, 0, 0, 1),
// multiplied as Hamilton products, and the rule that turns a unit quaternion into the
// rows of a row-vector rotation.

struct Quat {
    float x, y, z, w;

    static Quat Identity() { return Quat{0.0f, 0.0f, 0.0f, 1.0f}; }
    Quat operator-() const { return Quat{-x, -y, -z, -w}; }
};

float QuatDot(const Quat& a, const Quat& b);
// q divided by its length; a quaternion of length 0 becomes the identity.
Quat QuatNormaliseOrIdentity(const Quat& q);

// Spherical linear interpolation from p (f = 0) to q (f = 1) along the shorter arc.
// Exact fractions 0 and 1 give p and q; nearly parallel keys (1 - p.q at most 0.001)
// blend linearly. Not normalised.
Quat QuatSlerp(const Quat& p, const Quat& q, float f);
// Spherical quadrangle interpolation of p and q with the inner controls a and b.
Quat QuatSquad(const Quat& p, const Quat& a, const Quat& b, const Quat& q, float h);
Quat QuatMultiply(const Quat& a, const Quat& b);
// (-x, -y, -z, w) over the squared length (a squared length of 0 counts as 1).
Quat QuatInverse(const Quat& q);
// The inverse of b times a.
Quat QuatInverseMultiply(const Quat& a, const Quat& b);
// The vector part times angle / sine, with w = 0; (0, 0, 0, 0) for a zero vector part.
Quat QuatLog(const Quat& q);
// The logarithm of the inverse of a times b.
Quat QuatLogDifference(const Quat& a, const Quat& b);
// The exponential of a pure quaternion (w is ignored).
Quat QuatExp(const Quat& v);

// The rotation rows of a unit quaternion, rows as stored (row-vector convention):
//   row 0: 1 - 2(y^2 + z^2), 2(xy - wz), 2(xz + wy)
//   row 1: 2(xy + wz), 1 - 2(x^2 + z^2), 2(yz - wx)
//   row 2: 2(xz - wy), 2(yz + wx), 1 - 2(x^2 + y^2)
void QuatToRows(const Quat& q, float rows[3][3]);
