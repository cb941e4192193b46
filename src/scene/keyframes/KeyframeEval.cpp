/*
 * Samples the tracks of a block at one time and combines them into a row-major node matrix. For
 * each track that has keys, the time is first turned into a key pair and a fraction, and the
 * interpolation kind then picks the evaluator that blends the pair. Vector tracks of kinds 2 and 3
 * end in one Hermite routine and quaternion tracks in one squad routine, with TCB parameters or
 * neutral ones. The evaluators select their track from the block again, so they can also be called
 * directly with a known key pair. A plane transform for matrices of the same layout stands apart
 * at the end.
 */
#include "scene/keyframes/KeyframeEval.h"

#include <cmath>

namespace {

// One vector track of a block: position (selector 0) or scale (1).
struct VectorTrack {
    int32_t count = 0;
    const int16_t* times = nullptr;
    const Vec3* values = nullptr;
    const TcbKey* tcb = nullptr;
    const BezierKey* bezier = nullptr;
};

// Gathers the arrays of one track so the evaluators need not know which track they work on. An
// unknown selector returns false and leaves *t as it was.
bool SelectVector(const KeyframeTracks* b, int32_t selector, VectorTrack* t) {
    if (selector == SELECT_POSITION) {
        *t = VectorTrack{b->positionCount, b->positionTimes, b->positionValues, b->positionTcb, b->positionBezier};
        return true;
    }
    if (selector == SELECT_SCALE) {
        *t = VectorTrack{b->scaleCount, b->scaleTimes, b->scaleValues, b->scaleTcb, b->scaleBezier};
        return true;
    }
    return false;
}

// One rotation track: the rotation (selector 0) or the scale axis (1).
struct QuatTrack {
    int32_t count = 0;
    const int16_t* times = nullptr;
    const Quat* values = nullptr;
    const TcbKey* tcb = nullptr;
};

bool SelectQuat(const KeyframeTracks* b, int32_t selector, QuatTrack* t) {
    if (selector == SELECT_ROTATION) {
        *t = QuatTrack{b->rotationCount, b->rotationTimes, b->rotationValues, b->rotationTcb};
        return true;
    }
    // The scale axis has no times or TCB parameters of its own: it shares those of the scale
    // values, so count and key indices are valid for both.
    if (selector == SELECT_SCALE_AXIS) {
        *t = QuatTrack{b->scaleCount, b->scaleTimes, b->scaleAxes, b->scaleTcb};
        return true;
    }
    return false;
}

float Time(const int16_t* times, int32_t i) { return static_cast<float>(times[i]); }

// a / (0.5 x span); a span of 0 (three keys at one time) weighs 1 rather than dividing by 0.
float Weight(float interval, float span) { return span != 0.0f ? interval / (0.5f * span) : 1.0f; }

// The TCB tangents of key i; `params` null means tension, continuity and bias 0.
Vec3 OutgoingInterior(const VectorTrack& t, const TcbKey* params, int32_t i) {
    // Reads keys i - 1, i and i + 1, so i must be an interior key.
    const float te = params ? params[i].tension : 0.0f;
    const float co = params ? params[i].continuity : 0.0f;
    const float bi = params ? params[i].bias : 0.0f;
    // The weight is the length of the interval being left over half the span of both neighbours.
    // With keys at 0, 10 and 40 and i at 10, leaving weighs 30 / 20 = 1.5 and arriving weighs 10 /
    // 20 = 0.5; even spacing gives 1.
    const float w = Weight(Time(t.times, i + 1) - Time(t.times, i), Time(t.times, i + 1) - Time(t.times, i - 1));
    const float c = std::fabs(co);
    // Continuity pulls the time weight towards 1: at 0 the weight stays w, at 1 or -1 it becomes
    // exactly 1.
    const float wp = c + w - c * w;
    const Vec3 before = t.values[i] - t.values[i - 1];
    const Vec3 after = t.values[i + 1] - t.values[i];
    return before * (0.5f * (1.0f - te) * (1.0f + co) * (1.0f + bi) * wp) +
           after * (0.5f * (1.0f - te) * (1.0f - co) * (1.0f - bi) * wp);
}

// Mirrors OutgoingInterior with the continuity signs swapped and the arriving interval as weight.
// At continuity 0 the two tangents of a key therefore differ in length by their weights alone.
Vec3 IncomingInterior(const VectorTrack& t, const TcbKey* params, int32_t i) {
    const float te = params ? params[i].tension : 0.0f;
    const float co = params ? params[i].continuity : 0.0f;
    const float bi = params ? params[i].bias : 0.0f;
    const float w = Weight(Time(t.times, i) - Time(t.times, i - 1), Time(t.times, i + 1) - Time(t.times, i - 1));
    const float c = std::fabs(co);
    const float wp = c + w - c * w;
    const Vec3 before = t.values[i] - t.values[i - 1];
    const Vec3 after = t.values[i + 1] - t.values[i];
    return before * (0.5f * (1.0f - te) * (1.0f - co) * (1.0f + bi) * wp) +
           after * (0.5f * (1.0f - te) * (1.0f + co) * (1.0f - bi) * wp);
}

// The Hermite segment lo -> hi with the tangents of kind 2 (params given) or kind 3 (null).
void HermiteSegment(const VectorTrack& t, const TcbKey* params, int32_t lo, int32_t hi, float s, Vec3* out) {
    // Needs at least two keys and neighbouring indices; the track evaluators keep lo == hi away
    // from here by interpolating linearly in that case.
    const int32_t n = t.count;
    Vec3 tout, tin;
    // With two keys there is no interior key to take a tangent from, so both tangents are the
    // plain difference. At tension 0 this makes the curve a straight line in s.
    if (n == 2) {
        const Vec3 d = t.values[1] - t.values[0];
        tout = d * (1.0f - (params ? params[0].tension : 0.0f));
        tin = d * (1.0f - (params ? params[1].tension : 0.0f));
    } else {
        // The first key has no predecessor, so its tangent is derived from the chord and the
        // tangent arriving at key 1. For a chord of 10, an arriving tangent of 4 and tension 0 it
        // is (30 - 4) x 0.5 = 13, which leaves no curvature at the start. The last key is handled
        // the same way from the other side.
        if (lo == 0) {
            const float te = params ? params[0].tension : 0.0f;
            tout = ((t.values[1] - t.values[0]) * 3.0f - IncomingInterior(t, params, 1)) * (0.5f * (1.0f - te));
        } else {
            tout = OutgoingInterior(t, params, lo);
        }
        if (hi == n - 1) {
            const float te = params ? params[n - 1].tension : 0.0f;
            tin = ((t.values[n - 1] - t.values[n - 2]) * 3.0f - OutgoingInterior(t, params, n - 2)) *
                  (0.5f * (1.0f - te));
        } else {
            tin = IncomingInterior(t, params, hi);
        }
    }
    // At s = 0 only h1 is 1 and the rest are 0, at s = 1 only h2 is, so the curve passes through
    // both keys whatever the tangents are.
    const float s2 = s * s, s3 = s2 * s;
    const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h2 = 3.0f * s2 - 2.0f * s3;
    const float h3 = s3 - 2.0f * s2 + s;
    const float h4 = s3 - s2;
    *out = t.values[lo] * h1 + t.values[hi] * h2 + tout * h3 + tin * h4;
}

// The inner control of end key i of the segment lo -> hi (kinds 1, 2 and 3).
Quat InnerControl(const QuatTrack& t, bool tcb, int32_t i, bool isStart) {
    const int32_t n = t.count;
    Quat q = t.values[i];
    Quat gPrev{0, 0, 0, 0}, gNext{0, 0, 0, 0};
    if (i > 0) {
        const Quat p = t.values[i - 1];
        // q and -q are the same rotation, so the sign is chosen to put q on the same side as its
        // predecessor. The next key is then compared with the possibly flipped q, so this step has
        // to come first.
        if (QuatDot(p, q) < 0.0f) {
            q = -q;
        }
        gPrev = QuatLogDifference(p, q);
    }
    if (i < n - 1) {
        Quat r = t.values[i + 1];
        if (QuatDot(r, q) < 0.0f) {
            r = -r;
        }
        gNext = QuatLogDifference(q, r);
    }
    // An end key lacks one neighbour; the missing difference is copied from the other side, so
    // both terms below have a value.
    if (i == 0) {
        gPrev = gNext;
    }
    if (i == n - 1) {
        gNext = gPrev;
    }
    float w = 1.0f;
    // Only an interior key has a span to weigh. The start control uses the interval before the key
    // and the end control the one after it: with keys at 0, 10 and 40 the middle key weighs 0.5 as
    // a start and 1.5 as an end.
    if (i > 0 && i < n - 1) {
        const float span = Time(t.times, i + 1) - Time(t.times, i - 1);
        w = isStart ? Weight(Time(t.times, i) - Time(t.times, i - 1), span)
                    : Weight(Time(t.times, i + 1) - Time(t.times, i), span);
        if (tcb) {
            const float c = std::fabs(t.tcb[i].continuity);
            w = c + w - c * w;
        }
    }
    // These defaults equal a TCB key whose parameters are all 0. With w = 1 they give k1 = 0.5 and
    // k2 = -0.5 in both branches, so v is a quarter of gPrev - gNext and the start and end
    // controls of a key coincide.
    float tm = 0.5f, cm = 1.0f, bm = 1.0f;
    if (tcb) {
        tm = 0.5f * (1.0f + t.tcb[i].tension);
        cm = 1.0f - t.tcb[i].continuity;
        bm = 1.0f + t.tcb[i].bias;
    }
    float k1, k2;
    if (isStart) {
        k1 = 1.0f - tm * cm * (2.0f - bm) * w;
        k2 = -tm * (2.0f - cm) * bm * w;
    } else {
        k1 = tm * (2.0f - cm) * (2.0f - bm) * w;
        k2 = tm * cm * bm * w - 1.0f;
    }
    const Quat v{0.5f * (k1 * gPrev.x + k2 * gNext.x), 0.5f * (k1 * gPrev.y + k2 * gNext.y),
                 0.5f * (k1 * gPrev.z + k2 * gNext.z), 0.5f * (k1 * gPrev.w + k2 * gNext.w)};
    return QuatNormaliseOrIdentity(QuatMultiply(q, QuatExp(v)));
}

// With tcb set, t.tcb must not be null, as it is indexed here and in InnerControl without a check;
// EvalTcbQuat tests it beforehand.
void QuatSegment(const QuatTrack& t, bool tcb, int32_t lo, int32_t hi, float f, Quat* out) {
    const float h = tcb ? EaseCurve(f, t.tcb[lo].easeFrom, t.tcb[hi].easeTo) : f;
    *out = QuatSquad(t.values[lo], InnerControl(t, tcb, lo, true), InnerControl(t, tcb, hi, false), t.values[hi], h);
}

// The rotation or scale-axis quaternion of a track at a time, normalised.
Quat EvaluateQuatTrack(const KeyframeTracks* block, int32_t selector, uint8_t kind, float time) {
    QuatTrack t;
    SelectQuat(block, selector, &t);
    int32_t lo = 0, hi = 0;
    const float f = FindKeyInterval(time, t.count, t.times, &lo, &hi);
    // Presetting the first key's value matters because an evaluator that finds no parameters
    // returns without writing.
    Quat q = t.values[lo];
    // lo == hi means a single key or a time past the last one. There is no segment then, so the
    // key itself is the result for every kind.
    if (kind == KEYFRAME_LINEAR || lo == hi) {
        q = QuatSlerp(t.values[lo], t.values[hi], f);
    } else if (kind == KEYFRAME_TCB) {
        // Rotations have no stored Bezier controls, so kind 1 joins kind 3 in the last branch.
        EvalTcbQuat(block, lo, hi, f, &q, selector);
    } else {
        EvalSmoothQuat(block, lo, hi, f, &q, selector);
    }
    return QuatNormaliseOrIdentity(q);
}

Vec3 EvaluateVectorTrack(const KeyframeTracks* block, int32_t selector, uint8_t kind, float time) {
    VectorTrack t;
    SelectVector(block, selector, &t);
    int32_t lo = 0, hi = 0;
    const float f = FindKeyInterval(time, t.count, t.times, &lo, &hi);
    // As with the quaternions, this value stands if the chosen evaluator writes nothing.
    Vec3 v = t.values[lo];
    if (kind == KEYFRAME_LINEAR || lo == hi) {
        LerpVector(t.values[lo], t.values[hi], f, &v);
    } else if (kind == KEYFRAME_BEZIER) {
        EvalBezierVector(block, lo, hi, f, selector, &v);
    } else if (kind == KEYFRAME_TCB) {
        EvalTcbVector(block, lo, hi, f, selector, &v);
    } else {
        EvalSmoothVector(block, lo, hi, f, selector, &v);
    }
    return v;
}

} // namespace

void LerpVector(const Vec3& a, const Vec3& b, float f, Vec3* out) { *out = a * (1.0f - f) + b * f; }

void EvalBezierVector(const KeyframeTracks* block, int32_t lo, int32_t hi, float f, int32_t selector, Vec3* out) {
    VectorTrack t;
    if (!SelectVector(block, selector, &t) || t.bezier == nullptr) {
        return;
    }
    // The controls used are the one leaving lo and the one arriving at hi. At f = 0.5 the four
    // weights are 1/8, 3/8, 3/8 and 1/8.
    const float g = 1.0f - f;
    *out = t.values[lo] * (g * g * g) + t.bezier[lo].out * (3.0f * g * g * f) + t.bezier[hi].in * (3.0f * g * f * f) +
           t.values[hi] * (f * f * f);
}

void EvalTcbVector(const KeyframeTracks* block, int32_t lo, int32_t hi, float f, int32_t selector, Vec3* out) {
    VectorTrack t;
    if (!SelectVector(block, selector, &t) || t.tcb == nullptr) {
        return;
    }
    // Ease changes the speed along the segment, not its shape: the fraction is remapped first,
    // with the leaving ease of lo and the arriving ease of hi.
    HermiteSegment(t, t.tcb, lo, hi, EaseCurve(f, t.tcb[lo].easeFrom, t.tcb[hi].easeTo), out);
}

void EvalSmoothVector(const KeyframeTracks* block, int32_t lo, int32_t hi, float f, int32_t selector, Vec3* out) {
    VectorTrack t;
    if (!SelectVector(block, selector, &t)) {
        return;
    }
    HermiteSegment(t, nullptr, lo, hi, f, out);
}

void EvalTcbQuat(const KeyframeTracks* block, int32_t lo, int32_t hi, float f, Quat* out, int32_t selector) {
    QuatTrack t;
    if (!SelectQuat(block, selector, &t) || t.tcb == nullptr) {
        return;
    }
    QuatSegment(t, true, lo, hi, f, out);
}

void EvalSmoothQuat(const KeyframeTracks* block, int32_t lo, int32_t hi, float f, Quat* out, int32_t selector) {
    QuatTrack t;
    if (!SelectQuat(block, selector, &t)) {
        return;
    }
    QuatSegment(t, false, lo, hi, f, out);
}

void EvaluateKeyframes(float* out, const KeyframeTracks* block, float time) {
    if (block == nullptr || out == nullptr) {
        return;
    }
    float r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (block->rotationCount > 0) {
        QuatToRows(EvaluateQuatTrack(block, SELECT_ROTATION, block->rotationKind, time), r);
    }
    // Without scale keys the rotation is kept as it is; the axis track is read under this same
    // count.
    if (block->scaleCount > 0) {
        float a[3][3];
        QuatToRows(EvaluateQuatTrack(block, SELECT_SCALE_AXIS, block->scaleKind, time), a);
        const Vec3 s = EvaluateVectorTrack(block, SELECT_SCALE, block->scaleKind, time);
        const float sv[3] = {s.x, s.y, s.z};
        float n[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Builds the symmetric matrix that scales by sv[k] along column k of a. With
                // identity axes and a scale of (2, 3, 4) it is simply the diagonal 2, 3, 4.
                n[i][j] = a[i][0] * sv[0] * a[j][0] + a[i][1] * sv[1] * a[j][1] + a[i][2] * sv[2] * a[j][2];
            }
        }
        float rn[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // The product goes to rn because r is still being read. Points are row vectors
                // here, so the rotation acts before the scaling.
                rn[i][j] = r[i][0] * n[0][j] + r[i][1] * n[1][j] + r[i][2] * n[2][j];
            }
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                r[i][j] = rn[i][j];
            }
        }
    }
    Vec3 p{0.0f, 0.0f, 0.0f};
    if (block->positionCount > 0) {
        p = EvaluateVectorTrack(block, SELECT_POSITION, block->positionKind, time);
    }
    for (int i = 0; i < 3; ++i) {
        out[i * 4 + 0] = r[i][0];
        out[i * 4 + 1] = r[i][1];
        out[i * 4 + 2] = r[i][2];
        out[i * 4 + 3] = 0.0f;
    }
    out[12] = p.x;
    out[13] = p.y;
    out[14] = p.z;
    out[15] = 1.0f;
}

float EaseCurve(float u, float a, float b) {
    // Returning the ends unchanged makes eased segments meet their keys exactly, free of rounding.
    if (u == 0.0f || u == 1.0f) {
        return u;
    }
    float sum = a + b;
    if (sum == 0.0f) {
        return u;
    }
    // Ease lengths that overlap are shrunk to fill the segment together: 1 and 1 become 0.5 and
    // 0.5.
    if (sum > 1.0f) {
        a /= sum;
        b /= sum;
    }
    // k is the slope of the constant-speed middle part, chosen so the three pieces join. With a =
    // b = 0.25, k is 2/3, and at u = 0.25 both the first and the middle formula give 1/6. For u
    // between 0 and 1, a zero a or b never reaches the branch that divides by it.
    const float k = 1.0f / (2.0f - a - b);
    if (u < a) {
        return (k / a) * u * u;
    }
    if (u < 1.0f - b) {
        return k * (2.0f * u - a);
    }
    return 1.0f - (k / b) * (1.0f - u) * (1.0f - u);
}

void TransformPlane(const float* m, float* plane) {
    // The normal is copied first because the plane is overwritten in place. The distance follows
    // normal . point = distance: with identity axes, normal (0, 1, 0), distance 2 and translation
    // (0, 5, 0), it becomes 7. This relation needs orthonormal matrix axes.
    const float n0 = plane[0], n1 = plane[1], n2 = plane[2];
    float n[3];
    for (int j = 0; j < 3; ++j) {
        n[j] = n0 * m[0 * 4 + j] + n1 * m[1 * 4 + j] + n2 * m[2 * 4 + j];
    }
    plane[3] = n[0] * m[12] + n[1] * m[13] + n[2] * m[14] + plane[3];
    plane[0] = n[0];
    plane[1] = n[1];
    plane[2] = n[2];
}
