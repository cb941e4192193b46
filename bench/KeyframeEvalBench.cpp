// EvaluateKeyframes over 1,000 key-frame blocks (every interpolation kind on every
// track, 8 keys a track) against a plain loop of the same interpolation with the key
// pairs given (no search, no selection of tracks, kinds fixed per block), in the same
// run. The goal is at most 2 times the plain loop; the best of many rounds of each and
// their ratio are printed after the benchmarks.
#include "KeyframeBlocks.h"
#include "core/Maths.h"
#include "scene/keyframes/KeyframeEval.h"
#include "scene/keyframes/KeyframeTracks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBlocks = 1000;
constexpr int kKeys = 8;

// Filled once by MakeBlocks and read by both loops; main frees the blocks after the last timing.
std::vector<KeyframeTracks*> g_Blocks;
// Both loops write their matrices here, so the results of one are gone once the other has run.
std::vector<Matrix4> g_Out(kBlocks);

// A unit quaternion in x, y, z, w order turning about axis 0, 1 or 2. It takes the half angle,
// hence 360 and not 180: 90 degrees gives h = 0.785, and both w and q[axis] are 0.707.
std::array<float, 4> Turn(float degrees, int axis) {
    const float h = degrees * 3.14159265f / 360.0f;
    std::array<float, 4> q{0, 0, 0, std::cos(h)};
    q[axis] = std::sin(h);
    return q;
}

// Each benchmark and main call this, since a filter on the command line can skip either benchmark;
// after the first call it returns at once.
void MakeBlocks() {
    if (!g_Blocks.empty()) {
        return;
    }
    for (int b = 0; b < kBlocks; ++b) {
        arcwriter::KeyframeBlockDesc s;
        s.length = 70;
        // The three kinds are the base-4 digits of b, so 64 blocks in a row meet every
        // combination. Block 27 gets position kind 3, rotation kind 2 and scale kind 1.
        s.positionKind = static_cast<uint8_t>(b % 4);
        s.rotationKind = static_cast<uint8_t>((b / 4) % 4);
        s.scaleKind = static_cast<uint8_t>((b / 16) % 4);
        for (int k = 0; k < kKeys; ++k) {
            const int16_t t = static_cast<int16_t>(k * 10);
            const float f = static_cast<float>(k + b % 5);
            s.positionTimes.push_back(t);
            s.positions.push_back({f, f * 0.5f, -f});
            s.rotationTimes.push_back(t);
            s.rotations.push_back(Turn(f * 20.0f, k % 3));
            s.scaleTimes.push_back(t);
            s.scales.push_back({1 + 0.1f * f, 1, 1 - 0.05f * f});
            s.scaleAxes.push_back(Turn(f * 10.0f, 2));
            const std::array<float, 5> tcb{0.1f * (k % 3), -0.2f, 0.3f, 0.25f, 0.25f};
            s.positionTcb.push_back(tcb);
            s.rotationTcb.push_back(tcb);
            s.scaleTcb.push_back(tcb);
            s.positionBezier.push_back({f - 1, 0, 0, f + 1, 0, 0});
            s.scaleBezier.push_back({1, 1, 1, 1.2f, 1, 1});
        }
        const std::vector<uint8_t> bytes = arcwriter::KeyframeBlock(s);
        KeyframeTracks* t = nullptr;
        uint32_t used = 0;
        DecodeKeyframeTracks(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 4), true, &t, &used);
        g_Blocks.push_back(t);
    }
}

// The remainder keeps times from 0 to 69.9, short of the last key at 70. Round 3, block 100 gives
// (21 + 1300) % 700 = 621, so time 62.1, between the keys at 60 and 70.
float TimeOf(int round, int b) { return static_cast<float>((round * 7 + b * 13) % 700) * 0.1f; }

// ---- The plain loop: the same interpolation, written out, with the key pairs given.

struct Pair {
    // Indices of the keys on either side of the time, and the fraction of the way from lo to hi.
    int32_t lo, hi;
    float f;
};

// One interval's length against the mean of the two around a key: 1 when keys are evenly spaced,
// 0.5 for 5 out of a span of 20. A zero span gives 1 instead of a division by zero.
float W(float a, float span) { return span != 0.0f ? a / (0.5f * span) : 1.0f; }

// Tangent leaving (out) or reaching key i. It reads both neighbours, so i must lie in 1 to n - 2.
// With p null and even spacing both weights are 0.5, which gives half of v[i + 1] - v[i - 1].
Vec3 Tangent(const int16_t* t, const Vec3* v, const TcbKey* p, int32_t i, bool out) {
    const float te = p ? p[i].tension : 0, co = p ? p[i].continuity : 0, bi = p ? p[i].bias : 0;
    const float span = static_cast<float>(t[i + 1] - t[i - 1]);
    const float w = W(static_cast<float>(out ? t[i + 1] - t[i] : t[i] - t[i - 1]), span);
    // Continuity draws the spacing weight towards 1: w = 0.5 with |continuity| 0.2 gives 0.2 + 0.5
    // - 0.1 = 0.6.
    const float c = std::fabs(co), wp = c + w - c * w;
    const float a = 0.5f * (1 - te) * (out ? (1 + co) : (1 - co)) * (1 + bi) * wp;
    const float d = 0.5f * (1 - te) * (out ? (1 - co) : (1 + co)) * (1 - bi) * wp;
    return (v[i] - v[i - 1]) * a + (v[i + 1] - v[i]) * d;
}

// Kind 0 is linear, 1 Bezier, 2 a Hermite curve shaped by the TCB keys, and 3 the same curve
// without them. The curve needs at least three keys, because its end tangents call Tangent on the
// key next to the end.
Vec3 PlainVector(uint8_t kind, const int16_t* t, const Vec3* v, const TcbKey* tcb, const BezierKey* bz, int32_t n,
                 const Pair& k) {
    const int32_t lo = k.lo, hi = k.hi;
    const float f = k.f;
    // When both indices name one key, the blend returns that key's value for any f.
    if (kind == 0 || lo == hi) {
        return v[lo] * (1 - f) + v[hi] * f;
    }
    if (kind == 1) {
        const float g = 1 - f;
        // The Bezier handles are weighted like the keys themselves, so they are positions and not
        // offsets from their keys.
        return v[lo] * (g * g * g) + bz[lo].out * (3 * g * g * f) + bz[hi].in * (3 * g * f * f) + v[hi] * (f * f * f);
    }
    const TcbKey* p = kind == 2 ? tcb : nullptr;
    const float s = p ? EaseCurve(f, p[lo].easeFrom, p[hi].easeTo) : f;
    // The first key has no earlier neighbour, so its tangent comes from the first step and the
    // tangent reaching key 1. For evenly timed values 0, 1, 2 without TCB keys that is (3 - 1) *
    // 0.5 = 1, the steady slope. The last key mirrors this.
    const Vec3 tout = lo == 0 ? ((v[1] - v[0]) * 3.0f - Tangent(t, v, p, 1, false)) * (0.5f * (1 - (p ? p[0].tension : 0)))
                              : Tangent(t, v, p, lo, true);
    const Vec3 tin = hi == n - 1
                         ? ((v[n - 1] - v[n - 2]) * 3.0f - Tangent(t, v, p, n - 2, true)) *
                               (0.5f * (1 - (p ? p[n - 1].tension : 0)))
                         : Tangent(t, v, p, hi, false);
    const float s2 = s * s, s3 = s2 * s;
    return v[lo] * (2 * s3 - 3 * s2 + 1) + v[hi] * (3 * s2 - 2 * s3) + tout * (s3 - 2 * s2 + s) + tin * (s3 - s2);
}

// The inner control quaternion of key i for QuatSquad, for the segment that starts at the key
// (start) or ends there. Without TCB keys and with even spacing k1 is 0.5 and k2 -0.5 on either
// side, so a steady turn, where gp equals gn, leaves the key itself as its control.
Quat Control(const int16_t* t, const Quat* q, const TcbKey* p, int32_t n, int32_t i, bool start) {
    Quat c = q[i], gp{0, 0, 0, 0}, gn{0, 0, 0, 0};
    if (i > 0) {
        // q and -q are the same rotation, so the sign is chosen to take the shorter arc. The next
        // key must then be matched to c as it stands after this flip, not to q[i].
        if (QuatDot(q[i - 1], c) < 0) {
            c = -c;
        }
        gp = QuatLogDifference(q[i - 1], c);
    }
    if (i < n - 1) {
        Quat r = q[i + 1];
        if (QuatDot(r, c) < 0) {
            r = -r;
        }
        gn = QuatLogDifference(c, r);
    }
    // An end key has one neighbour only, whose difference stands in for the missing side; w stays
    // 1 there.
    if (i == 0) {
        gp = gn;
    }
    if (i == n - 1) {
        gn = gp;
    }
    float w = 1;
    if (i > 0 && i < n - 1) {
        const float span = static_cast<float>(t[i + 1] - t[i - 1]);
        // The weight takes the interval on the far side of the key from the segment, the reverse
        // of the choice in Tangent.
        w = W(static_cast<float>(start ? t[i] - t[i - 1] : t[i + 1] - t[i]), span);
        if (p) {
            const float cc = std::fabs(p[i].continuity);
            w = cc + w - cc * w;
        }
    }
    const float tm = p ? 0.5f * (1 + p[i].tension) : 0.5f, cm = p ? 1 - p[i].continuity : 1,
                bm = p ? 1 + p[i].bias : 1;
    const float k1 = start ? 1 - tm * cm * (2 - bm) * w : tm * (2 - cm) * (2 - bm) * w;
    const float k2 = start ? -tm * (2 - cm) * bm * w : tm * cm * bm * w - 1;
    const Quat e{0.5f * (k1 * gp.x + k2 * gn.x), 0.5f * (k1 * gp.y + k2 * gn.y), 0.5f * (k1 * gp.z + k2 * gn.z), 0};
    return QuatNormaliseOrIdentity(QuatMultiply(c, QuatExp(e)));
}

// Rotations have no Bezier form here: kinds 1 and 3 both run the squad with p null, so without
// easing or TCB weights.
Quat PlainQuat(uint8_t kind, const int16_t* t, const Quat* q, const TcbKey* tcb, int32_t n, const Pair& k) {
    if (kind == 0 || k.lo == k.hi) {
        return QuatNormaliseOrIdentity(QuatSlerp(q[k.lo], q[k.hi], k.f));
    }
    const TcbKey* p = kind == 2 ? tcb : nullptr;
    const float h = p ? EaseCurve(k.f, p[k.lo].easeFrom, p[k.hi].easeTo) : k.f;
    return QuatNormaliseOrIdentity(
        QuatSquad(q[k.lo], Control(t, q, p, n, k.lo, true), Control(t, q, p, n, k.hi, false), q[k.hi], h));
}

void Plain(const KeyframeTracks* b, const Pair& pos, const Pair& rot, const Pair& scl, float* out) {
    float r[3][3];
    QuatToRows(PlainQuat(b->rotationKind, b->rotationTimes, b->rotationValues, b->rotationTcb, b->rotationCount, rot),
               r);
    float a[3][3];
    // The scale track's one key pair serves both its axes and its values.
    QuatToRows(PlainQuat(b->scaleKind, b->scaleTimes, b->scaleAxes, b->scaleTcb, b->scaleCount, scl), a);
    const Vec3 s = PlainVector(b->scaleKind, b->scaleTimes, b->scaleValues, b->scaleTcb, b->scaleBezier,
                               b->scaleCount, scl);
    const Vec3 p = PlainVector(b->positionKind, b->positionTimes, b->positionValues, b->positionTcb,
                               b->positionBezier, b->positionCount, pos);
    const float sv[3] = {s.x, s.y, s.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0;
            for (int m = 0; m < 3; ++m) {
                float nmj = 0;
                for (int c = 0; c < 3; ++c) {
                    // Element (m, j) of A * diag(s) * A transposed: a stretch along the axes
                    // turned by A. A uniform scale of 2 gives twice the identity whatever the axes
                    // are. The rotation r is then multiplied on from the left.
                    nmj += a[m][c] * sv[c] * a[j][c];
                }
                sum += r[i][m] * nmj;
            }
            out[i * 4 + j] = sum;
        }
        out[i * 4 + 3] = 0;
    }
    // The translation goes in the last four floats, next to the 0 that ends each of the first
    // three groups.
    out[12] = p.x;
    out[13] = p.y;
    out[14] = p.z;
    out[15] = 1;
}

// The key pairs of every block at a round's times, found once beforehand.
std::vector<Pair> PairsFor(int round) {
    std::vector<Pair> pairs;
    for (int b = 0; b < kBlocks; ++b) {
        const KeyframeTracks* t = g_Blocks[b];
        const float time = TimeOf(round, b);
        // Three pairs a block, in the order position, rotation, scale; PlainAll finds them at 3 *
        // b and relies on this order.
        for (const int16_t* times : {t->positionTimes, t->rotationTimes, t->scaleTimes}) {
            Pair p{};
            p.f = FindKeyInterval(time, kKeys, times, &p.lo, &p.hi);
            pairs.push_back(p);
        }
    }
    return pairs;
}

void EvaluateAll(int round) {
    for (int b = 0; b < kBlocks; ++b) {
        EvaluateKeyframes(g_Out[b].m, g_Blocks[b], TimeOf(round, b));
    }
}

void PlainAll(const std::vector<Pair>& pairs) {
    for (int b = 0; b < kBlocks; ++b) {
        const Pair* p = &pairs[3 * static_cast<size_t>(b)];
        Plain(g_Blocks[b], p[0], p[1], p[2], g_Out[b].m);
    }
}

void BM_EvaluateKeyframes(benchmark::State& state) {
    MakeBlocks();
    int round = 0;
    for (auto _ : state) {
        // The mask cycles through 16 rounds of times, the same 16 that the plain loop has pairs
        // for.
        EvaluateAll(round++ & 15);
        // Makes the compiler treat the written matrices as read, so that it can't drop the work.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_EvaluateKeyframes);

void BM_PlainInterpolation(benchmark::State& state) {
    MakeBlocks();
    // The searches are done before the timed loop, so their cost stays out of the plain figure.
    std::vector<std::vector<Pair>> rounds;
    for (int r = 0; r < 16; ++r) {
        rounds.push_back(PairsFor(r));
    }
    int round = 0;
    for (auto _ : state) {
        PlainAll(rounds[round++ & 15]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_PlainInterpolation);

// Keeps the shortest round, the one least disturbed by other load on the machine. f gets the round
// number, which the callers mask to 0 to 15.
template <class F>
double BestSeconds(F f, int rounds) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f(i);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = s < best ? s : best;
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MakeBlocks();
    // Both give the same matrices (a check that the plain loop does the same work).
    const std::vector<Pair> pairs = PairsFor(3);
    EvaluateAll(3);
    // A copy, because PlainAll overwrites g_Out.
    std::vector<Matrix4> evaluated = g_Out;
    PlainAll(pairs);
    float worst = 0;
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < 16; ++i) {
            worst = std::fmax(worst, std::fabs(evaluated[b].m[i] - g_Out[b].m[i]));
        }
    }
    std::vector<std::vector<Pair>> rounds;
    for (int r = 0; r < 16; ++r) {
        rounds.push_back(PairsFor(r));
    }
    const double evaluate = BestSeconds([](int r) { EvaluateAll(r & 15); }, 300);
    const double plain = BestSeconds([&](int r) { PlainAll(rounds[r & 15]); }, 300);
    printf("1000 blocks: EvaluateKeyframes %.1f us, plain loop %.1f us: %.2f times the plain loop "
           "(largest difference %.2g)\n",
           evaluate * 1e6, plain * 1e6, evaluate / plain, static_cast<double>(worst));
    for (KeyframeTracks* t : g_Blocks) {
        FreeKeyframeTracks(t);
    }
    // The exit code depends on the matrices agreeing to within 0.001, not on the ratio, which is
    // only printed.
    return worst < 1e-3f ? 0 : 1;
}
