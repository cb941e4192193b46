// Posing 100 skinned figures of 30 bones a step: a 30-frame walk of quantised tracks
// bound with BindToSkin, each step AdvanceAnim (every bone's track dequantised,
// slerped and multiplied down the chain) and the bone palette built, against a plain
// loop of the same dequantise, slerp and products over arrays, in the same run. The
// goal is at most 2 times the plain loop; the best of many rounds of each and their
// ratio are printed after the benchmarks.
#include "BestSeconds.h"
#include "KeyframeBlocks.h"
#include "core/Maths.h"
#include "scene/ChunkCursor.h"
#include "scene/SkinnedObject.h"
#include "scene/keyframes/ArchiveAnimation.h"
#include "scene/keyframes/KeyframeTracks.h"
#include "scene/keyframes/QuantisedTracks.h"
#include "scene/keyframes/Quaternion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kFigures = 100;
constexpr int kBones = 30;
constexpr int kLength = 30;
constexpr float kStep = 1.0f / 60.0f;

// Stores v lowest byte first: 30 becomes 1E 00 00 00. The vector must already reach at + 4 bytes,
// since nothing here grows it.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Copies the bit pattern of the float, so 1.0f is stored as 0x3F800000 rather than converted to
// the integer 1.
void PutF(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    Put32(b, at, v);
}
void PutIdentity(std::vector<uint8_t>& b, size_t at) {
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, hence the test on i % 5.
    for (int i = 0; i < 16; ++i) PutF(b, at + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
}

// One generated walk, shared by both sides: the figures play it through animation, and PlainPose
// reads the same decoded blocks directly.
struct Walk {
    std::vector<std::vector<uint8_t>> records;
    std::vector<QuantisedTracks*> blocks;
    std::vector<ArchiveTrack> tracks;
    char names[kBones][8];
    ArchiveAnimation* animation = nullptr;
};

Walk g_Walk;
std::vector<SkinnedObjectInstance*> g_Figures;
std::vector<std::vector<uint8_t>> g_NodeBytes;

void MakeWalk() {
    g_Walk.animation = new ArchiveAnimation("WALK", kLength, 30.0f, kBones);
    // Sized before the loop because SetTrack is given the address of each element; growing the
    // vector later would move them.
    g_Walk.tracks.resize(kBones);
    for (int b = 0; b < kBones; ++b) {
        arcwriter::QuantisedBlockDesc q;
        q.length = kLength;
        q.positionScale[0] = q.positionScale[1] = q.positionScale[2] = 0.01f;
        // Keys fall at 0, 5 and so on up to 30 inclusive, seven in all. The key at 30 gives times
        // from 25 to just under 30 a right-hand neighbour.
        for (int k = 0; k <= kLength; k += 5) {
            const float a = 0.3f * std::sin(0.2f * static_cast<float>(k + b));
            q.positionTimes.push_back(static_cast<int16_t>(k));
            q.x.push_back(0);
            // With the scale of 0.01 this is a height of 1.0 at frame 0, rising to 1.3 at frame
            // 30.
            q.y.push_back(static_cast<int16_t>(100 + k));
            q.z.push_back(0);
            q.rotationTimes.push_back(static_cast<int16_t>(k));
            q.qx.push_back(0);
            q.qy.push_back(0);
            // (0, 0, sin a, cos a) is a unit quaternion turning by 2a about z, at most 0.6 radians
            // either way. Its parts lie within -1 to 1, so multiplying by 32767 stays inside
            // int16_t.
            q.qz.push_back(static_cast<int16_t>(std::sin(a) * 32767.0f));
            q.qw.push_back(static_cast<int16_t>(std::cos(a) * 32767.0f));
        }
        g_Walk.records.push_back(arcwriter::QuantisedBlock(q));
        QuantisedTracks* block = nullptr;
        uint32_t used = 0;
        DecodeQuantisedTracks(g_Walk.records.back().data(), static_cast<uint32_t>(g_Walk.records.back().size()),
                              &block, &used);
        g_Walk.blocks.push_back(block);
        std::snprintf(g_Walk.names[b], sizeof g_Walk.names[b], "B%d", b);
        g_Walk.tracks[b].name = g_Walk.names[b];
        g_Walk.tracks[b].quantised = block;
        g_Walk.animation->SetTrack(b, &g_Walk.tracks[b]);
    }
}

// A master figure from hand-made records (a chain of 30 bones, bone b writing palette
// entry b), then its copies.
void MakeFigures() {
    // Both the benchmark and main call this, and a benchmark filter may skip the first, so
    // whichever comes first builds the figures and later calls do nothing.
    if (!g_Figures.empty()) return;
    MakeWalk();
    std::vector<uint8_t> skin(352, 0);
    Put32(skin, 164, 0xFFFFFFFFu); // a root
    PutIdentity(skin, 8);
    PutIdentity(skin, 72);
    Put32(skin, 176, 0xFFFFFFFFu);
    Put32(skin, 280, kBones);
    Put32(skin, 284, 0xFFFFFFFFu);
    PutIdentity(skin, 288);
    // The cursor reads the copy kept in g_NodeBytes, not the local vector. When the outer vector
    // grows, the inner ones are moved and their bytes stay where they are, so addresses inside a
    // record remain good.
    g_NodeBytes.push_back(skin);
    auto* master = new SkinnedObjectInstance;
    ChunkCursor c(g_NodeBytes.back().data(), g_NodeBytes.back().size());
    master->ShareRecord(&c);
    master->ModifyFlags(0, NODE_DRAW_CHILDREN);
    T_INSTANCE* parent = master;
    for (int b = 0; b < kBones; ++b) {
        // The bone's own track block is left empty; its movement comes from the walk, bound
        // further down.
        const std::vector<uint8_t> empty = arcwriter::QuantisedBlock(arcwriter::QuantisedBlockDesc{});
        std::vector<uint8_t> bone(244 + 4, 0);
        Put32(bone, 164, 0); // under a parent
        PutIdentity(bone, 8);
        PutIdentity(bone, 72);
        Put32(bone, 176, static_cast<uint32_t>(b));
        PutIdentity(bone, 180);
        PutF(bone, 244, 30.0f);
        bone.insert(bone.end(), empty.begin(), empty.end());
        g_NodeBytes.push_back(bone);
        auto* node = new BoneNode;
        ChunkCursor bc(g_NodeBytes.back().data(), g_NodeBytes.back().size());
        node->ShareRecord(&bc);
        node->ModifyFlags(NODE_ENABLED, NODE_DRAW_CHILDREN | NODE_DRIVEN_BY_PARENT);
        node->SetName(g_Walk.names[b]); // the bone takes its track's name
        parent->AddChild(node);
        AsNode(node)->SetParent(parent);
        if (b == 0) master->SetBoneRoot(node);
        // The next bone hangs under this one, which makes a single chain 30 deep: B29 depends on
        // all 29 bones above it.
        parent = node;
    }
    g_Figures.push_back(master);
    for (int f = 1; f < kFigures; ++f) {
        // Cloned only once the chain is complete, so each copy starts from the full skeleton. The
        // count starts at 1 because the master is the first of the 100 figures.
        g_Figures.push_back(static_cast<SkinnedObjectInstance*>(master->Clone()));
    }
    for (SkinnedObjectInstance* figure : g_Figures) {
        // Binding comes after cloning and is done for each figure, the master included, and all of
        // them start at time 0.
        g_Walk.animation->BindToSkin(figure);
        figure->SetAnimTimeTree(0.0f);
    }
}

void PoseAll() {
    for (SkinnedObjectInstance* figure : g_Figures) {
        // The bones have to be posed before the palette is built from them; the other way round
        // the palette would show the previous step.
        figure->AdvanceAnim(kStep);
        figure->UpdatePalette();
    }
}

// ---- The plain loop -------------------------------------------------------------------------

struct PlainFigure {
    // Counted in animation frames, not seconds.
    float time = 0.0f;
    float local[kBones][16];
    float bone[kBones][16];
    float inverseBind[kBones][16];
    float palette[kBones][16];
};

std::vector<PlainFigure> g_Plain(kFigures);

// Row-major product a * b for row vectors, with translation in elements 12 to 14. out must be a
// different array from a and b, because it is written while they are still being read.
void Multiply(const float* a, const float* b, float* out) {
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
            out[r * 4 + col] = a[r * 4] * b[col] + a[r * 4 + 1] * b[4 + col] + a[r * 4 + 2] * b[8 + col] +
                               a[r * 4 + 3] * b[12 + col];
        }
    }
}

// Needs g_Walk.blocks filled by MakeWalk. Each bone is taken through dequantising, slerp, the
// product with its parent and the palette product.
void PlainPose() {
    const float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (PlainFigure& fig : g_Plain) {
        // 30 frames a second times 1/60 s moves the time on by half a frame, so the walk repeats
        // after 60 steps.
        fig.time += 30.0f * kStep;
        // Keeps the time below 30, so lo is at most 5 and lo + 1 at most 6, the last key.
        if (fig.time >= kLength) fig.time = std::fmod(fig.time, static_cast<float>(kLength));
        // Keys every 5 frames: the pair and fraction given directly.
        const int lo = static_cast<int>(fig.time / 5.0f);
        // At time 12.5, lo is 2 (the key at frame 10) and f is 0.5, halfway to the key at frame
        // 15.
        const float f = fig.time / 5.0f - static_cast<float>(lo);
        for (int b = 0; b < kBones; ++b) {
            const QuantisedTracks* q = g_Walk.blocks[b];
            // Values are stored by component first and key second, so one quaternion is gathered
            // from four arrays.
            const Quat a{q->rotation[0][lo] * QUANTISED_QUATERNION_SCALE, q->rotation[1][lo] * QUANTISED_QUATERNION_SCALE,
                         q->rotation[2][lo] * QUANTISED_QUATERNION_SCALE, q->rotation[3][lo] * QUANTISED_QUATERNION_SCALE};
            const Quat c{q->rotation[0][lo + 1] * QUANTISED_QUATERNION_SCALE,
                         q->rotation[1][lo + 1] * QUANTISED_QUATERNION_SCALE,
                         q->rotation[2][lo + 1] * QUANTISED_QUATERNION_SCALE,
                         q->rotation[3][lo + 1] * QUANTISED_QUATERNION_SCALE};
            float r[3][3];
            // Rounding to 16 bits leaves the keys slightly off unit length; normalising keeps
            // scale out of the rotation rows.
            QuatToRows(QuatNormaliseOrIdentity(QuatSlerp(a, c, f)), r);
            float* m = fig.local[b];
            for (int i = 0; i < 3; ++i) {
                m[i * 4] = r[i][0];
                m[i * 4 + 1] = r[i][1];
                m[i * 4 + 2] = r[i][2];
                m[i * 4 + 3] = 0.0f;
                // At time 12.5 the height is 0.5 * 110 * 0.01 + 0.5 * 115 * 0.01 = 1.125.
                m[12 + i] = (1.0f - f) * q->position[i][lo] * q->positionScale[i] +
                            f * q->position[i][lo + 1] * q->positionScale[i];
            }
            m[15] = 1.0f;
            // Bone 0 has no parent, so its local matrix is already final. The others use the
            // finished matrix of bone b - 1, which is why the bones must be taken in ascending
            // order.
            if (b == 0) {
                memcpy(fig.bone[0], m, sizeof fig.bone[0]);
            } else {
                Multiply(m, fig.bone[b - 1], fig.bone[b]);
            }
            float product[16];
            // Both factors are identities once BM_PlainPoseLoop has set inverseBind, so the
            // palette equals the bone matrix, but the two products are still computed and timed.
            Multiply(bind, fig.inverseBind[b], product);
            Multiply(product, fig.bone[b], fig.palette[b]);
        }
    }
}

void BM_PoseSkinnedFigures(benchmark::State& state) {
    MakeFigures();
    for (auto _ : state) {
        PoseAll();
        // Reading one palette element as a used result keeps the posing from being optimised away.
        benchmark::DoNotOptimize(g_Figures[0]->GetPalette()[12]);
    }
}
BENCHMARK(BM_PoseSkinnedFigures);

void BM_PlainPoseLoop(benchmark::State& state) {
    for (PlainFigure& fig : g_Plain) {
        for (int b = 0; b < kBones; ++b) {
            for (int i = 0; i < 16; ++i) fig.inverseBind[b][i] = i % 5 == 0 ? 1.0f : 0.0f;
        }
    }
    for (auto _ : state) {
        PlainPose();
        benchmark::DoNotOptimize(g_Plain[0].palette[0][12]);
    }
}
BENCHMARK(BM_PlainPoseLoop);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Needed even when a filter left out the benchmarks, since PoseAll needs the figures and
    // PlainPose the decoded blocks.
    MakeFigures();
    // Each round is 20 steps, so that one measurement is long against the clock's resolution; the
    // report divides by 20 again. A round of 0.004 s prints as 200 us a step.
    const double posed = BestSeconds([] { for (int i = 0; i < 20; ++i) PoseAll(); }, 30);
    const double plain = BestSeconds([] { for (int i = 0; i < 20; ++i) PlainPose(); }, 30);
    std::printf("posing %d figures of %d bones: %.1f us a step, plain loop %.1f us, ratio %.2f (goal at most 2)\n",
                kFigures, kBones, posed * 1e6 / 20, plain * 1e6 / 20, posed / plain);
    benchmark::Shutdown();
    return 0;
}
