// Particles, projectors, light trails and glows on a recording device: the particle
// ring and its lists, motion and colour, the three drawers' quads; the projector pool's
// allocation, setters, frame steps and frustum test; the light-trail managers' budget,
// limits, widths and ribbons; the glow sizes, cut-offs and quads.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GlowList.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/StreamerSystem.h"
#include "TestSettings.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/SceneDoubles.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace effects_test {

namespace {

// A non-null handle that names no window. The fake device's CreateDevice and Present take an HWND
// and never look at it, so the tests need no real window.
HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1000)); }

// The empty braces zero all sixteen elements first, so only the diagonal has to be set.
D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// Base fixture for the particle, projector and trail tests and, through GlowTest, for the glows.
// The renderer, the projector pool and the streamer system are shared by all tests in the process,
// so state left behind by one test would reach the next. gtest destroys the fixture after
// TearDown, which keeps the fake installed until GrClose has run.
struct EffectsTest : testing::Test {
    EffectsTest() {
        FakeConfig config;
        config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
        // The scope must exist before SetUp opens the renderer, because it installs the fake
        // create function and starts a fresh log. It copies the config, so the local one may go
        // out of scope.
        fake = std::make_unique<FakeDirect3DScope>(config);
        TestSettingsClear();
    }
    // With identity matrices each test starts with world space equal to view space and the camera
    // looking along +z, which lets the expected vertices be written as plain coordinates. If the
    // assertion fails, gtest skips the test body but still runs TearDown.
    void SetUp() override {
        renderer->setup(true);
        GrOpen(0, FakeWindow());
        ASSERT_TRUE(GrIsOpen());
        // This setter takes radians, so pi / 2 is a field of 90 degrees.
        renderer->setFieldOfView(float(M_PI) / 2.0f);
        renderer->setWorldMatrix(Identity());
        renderer->setViewMatrix(Identity());
        renderer->beginFrame(7);
        spResetParticleSystems();
    }
    // Undoes what a test may have left in the shared objects: queued batches, matrices, particle
    // systems, active projectors and trail managers. The device is closed last, after the steps
    // that work on an open renderer.
    void TearDown() override {
        renderer->resetQueues(true);
        renderer->setWorldMatrix(Identity());
        renderer->setViewMatrix(Identity());
        spResetParticleSystems();
        ProjectorPool::GetInstance()->EndFrame();
        // Frees all slots, whether or not the test took them, so a test that stops at a failed
        // assertion does not shrink the pool for the next one.
        for (int n = 0; n < ProjectorPool::kProjectorCount; ++n) GrFreeProjector(&ProjectorPool::GetInstance()->projector(n));
        g_StreamerSystem.Reset();
        GrClose();
        TestSettingsClear();
    }
    // The raw vertices of world batch n.
    std::vector<PoolVertex32> WorldVertices(uint32_t n) {
        std::vector<PoolVertex32> out;
        // A missing batch gives an empty vector, so a caller's size check fails cleanly before any
        // vertex is indexed.
        if (n >= renderer->worldBatchCount()) return out;
        const PrimitiveBatch* b = renderer->worldBatches()[n];
        void* data = nullptr;
        // The lock works in bytes and a pool vertex is 32 bytes, so the first vertex and the count
        // are both scaled; the copy below relies on PoolVertex32 having that same size. An empty
        // batch is turned away before the lock. The fake logs this read as a "nooverwrite" lock,
        // since it tells apart only the discard flag.
        if (b->vertexCount == 0 ||
            FAILED(renderer->pool32().buffer()->Lock(b->firstVertex * 32, b->vertexCount * 32, &data, D3DLOCK_READONLY))) {
            return out;
        }
        out.resize(b->vertexCount);
        std::memcpy(out.data(), data, out.size() * 32);
        renderer->pool32().buffer()->Unlock();
        return out;
    }
    // Creates a system with defaults that most tests can keep: ten units of life, a 2 x 4 quad, no
    // colour change. The result is the system's index, or -1 when all are taken.
    int32_t System(uint32_t recordFlags = 0, float life = 10.0f, float width = 2.0f, float height = 4.0f,
                   const float rates[4] = nullptr, float rotation = 0.0f, float growth = 0.0f) {
        static const float kNone[4] = {0, 0, 0, 0};
        // Both growth arguments get the same value. The colour is alpha 255, red 200, green 100,
        // blue 50; stored particles hold it halved, 0x7F643219, because 255, 200, 100 and 50
        // become 127, 100, 50 and 25.
        return spCreateParticleSystem(nullptr, nullptr, rates ? rates : kNone, rotation, growth, growth, life,
                                      recordFlags, width, height, 0xFFC86432u, 0);
    }

    // Held by pointer because the constructor body has to build the config before the scope can be
    // made.
    std::unique_ptr<FakeDirect3DScope> fake;
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    // Refers into the renderer singleton, so it stays valid when the particle systems are reset
    // during a test.
    ParticleStore& store = GameRendererImpl::getInstance()->particles();
};

const float kZero[3] = {0.0f, 0.0f, 0.0f};

// ---- Particles ----

TEST_F(EffectsTest, TheRingTakesOverItsOldestRecordAndUnlinksItFromItsSystem) {
    const int32_t a = System(), b = System();
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    const float p[3] = {0, 0, 10};
    spAddParticle(a, p, kZero, kZero, 0.0f);
    // One add for a and 650 for b make 651, one more than the ring holds. The last add therefore
    // wraps round to record 0, the one a was using, and leaves the next index at 1.
    for (int i = 0; i < 650; ++i) spAddParticle(b, p, kZero, kZero, 0.0f);
    EXPECT_EQ(store.count(a), 0);
    EXPECT_EQ(store.head(a), nullptr);
    EXPECT_EQ(store.count(b), 650);
    EXPECT_EQ(store.nextIndex(), 1);
    EXPECT_EQ(store.particle(0).system, uint32_t(b));
    // The newest heads the list; the update ages and drops.
    EXPECT_EQ(store.head(b), &store.particle(0));
    // The life is 10. At an age of 9.5 all the particles remain, and the further 0.5 brings the
    // age to exactly 10, which already counts as dead. Both steps are exact in floating point, so
    // the boundary is hit without rounding.
    spUpdateParticles(9.5f);
    EXPECT_EQ(store.count(b), 650);
    spUpdateParticles(0.5f);
    EXPECT_EQ(store.count(b), 0);
    EXPECT_EQ(store.head(b), nullptr);
}

// Walks a system's list from its head, at most the ring's size: the records in order,
// each linked back to the one before; false on a list that is longer, broken or a cycle.
bool ListIsSound(const ParticleStore& store, int32_t n) {
    const Particle* previous = nullptr;
    int32_t walked = 0;
    for (const Particle* p = store.head(n); p != nullptr; p = p->next) {
        // Counting before the test bounds the walk: in a cycle it stops at the first step past the
        // ring's size instead of running for ever.
        if (++walked > ParticleStore::kParticleCount || p->previous != previous || p->system != uint32_t(n)) {
            return false;
        }
        previous = p;
    }
    // The stored count has to agree as well, so a list that is well linked but has lost its end is
    // also reported.
    return walked == store.count(n);
}

// A system of no life takes no particles: a record it took would be linked while
// counting as free, and the ring coming round to it would link it a second time. Its
// adds go nowhere, and a living system sharing the ring keeps a sound list as the ring
// wraps twice.
TEST_F(EffectsTest, ASystemOfNoLifeTakesNoParticlesAndTheListsStaySound) {
    const float p[3] = {0, 0, 10};
    // NaN compares false with everything, so a check of the form life <= 0 would let it through,
    // while one that asks for life > 0 turns it away along with zero, negative zero and negatives.
    for (float life : {0.0f, -0.0f, -1.0f, std::nanf("")}) {
        spResetParticleSystems();
        const int32_t dead = System(0, life), living = System(0, 100.0f);
        ASSERT_EQ(dead, 0);
        // No update in between, as in frames whose particles are not drawn.
        for (int i = 0; i < 2 * ParticleStore::kParticleCount; ++i) {
            // The two systems add in turn. If the dead one took records too, the full ring would
            // be split between them, 325 each, and the living system could not reach the full
            // count expected below.
            spAddParticle(dead, p, kZero, kZero, 0.0f);
            spAddParticle(living, p, kZero, kZero, 0.0f);
        }
        EXPECT_EQ(store.count(dead), 0) << life;
        EXPECT_EQ(store.head(dead), nullptr) << life;
        EXPECT_TRUE(ListIsSound(store, dead)) << life;
        EXPECT_EQ(store.count(living), ParticleStore::kParticleCount) << life;
        EXPECT_TRUE(ListIsSound(store, living)) << life;
        // Twice the ring's size in adds comes back to exactly the starting index.
        EXPECT_EQ(store.nextIndex(), 0) << "only the living system's adds took records";
        // The step equals the living system's whole life, so one update empties its list.
        spUpdateParticles(100.0f);
        EXPECT_EQ(store.count(living), 0) << life;
        EXPECT_EQ(store.head(living), nullptr) << life;
    }
    // A system cleared by the reset has no life either.
    spResetParticleSystems();
    // Nothing has been created since the reset, so index 0 names a cleared system; the add must
    // neither link a record nor move the ring on.
    spAddParticle(0, p, kZero, kZero, 0.0f);
    EXPECT_EQ(store.count(0), 0);
    EXPECT_EQ(store.nextIndex(), 0);
}

TEST_F(EffectsTest, FiftySystemsAtMostAndKilledOnesAreReused) {
    // Indices are handed out from 0 upwards, and a full table answers -1. After the kill, slot 7
    // is the one free slot, so the next system must get it.
    for (int i = 0; i < ParticleStore::kSystemCount; ++i) EXPECT_EQ(System(), i);
    EXPECT_EQ(System(), -1);
    spKillParticleSystem(7);
    EXPECT_EQ(System(), 7);
}

TEST_F(EffectsTest, SystemFlagsComeFromTheRecordFlagsAndTheColourRates) {
    const float none[4] = {0, 0, 0, 0}, alphaOnly[4] = {0, 0, 0, 1.5f};
    // A null rates entry stands for the rates array declared after the table; the loop puts it in.
    // Bit 0 of the record flags gives blur and bit 1 gives streaks, and the two are independent of
    // each other.
    struct Case {
        uint32_t recordFlags;
        const float* rates;
        uint32_t flags;
    } cases[] = {
        {0, none, 0},
        {1, none, ParticleSystem::FLAG_MOTION_BLUR},
        {2, none, ParticleSystem::FLAG_MOTION_STREAK},
        {3, none, ParticleSystem::FLAG_MOTION_BLUR | ParticleSystem::FLAG_MOTION_STREAK},
        {0, alphaOnly, 0},  // 1.5 halves to 0: no change
        {0, nullptr, ParticleSystem::FLAG_COLOUR_CHANGE},
    };
    const float rates[4] = {80, 0, -20, 4};
    for (const Case& c : cases) {
        spResetParticleSystems();
        const int32_t n = System(c.recordFlags, 1.0f, 1.0f, 1.0f, c.rates ? c.rates : rates);
        EXPECT_EQ(store.system(n).flags, c.flags) << c.recordFlags;
    }
    // Rates are kept halved, blue, green, red, alpha.
    const ParticleSystem& s = store.system(0);
    // The last case of the table left system 0 with rates 80, 0, -20, 4, given as red, green,
    // blue, alpha. Halved they are 40, 0, -10, 2, and red and blue change places in storage.
    EXPECT_EQ(s.colourRates[0], -10);
    EXPECT_EQ(s.colourRates[1], 0);
    EXPECT_EQ(s.colourRates[2], 40);
    EXPECT_EQ(s.colourRates[3], 2);
}

TEST_F(EffectsTest, MotionIsClosedFormAndColoursAdvanceClampedAt128) {
    // Halved, these rates add 40 to red and take 150 from alpha per unit of time, acting on the
    // halved particle colour.
    const float rates[4] = {80, 0, 0, -300};
    const int32_t n = System(0, 10.0f, 1.0f, 1.0f, rates);
    const float start[3] = {1, 2, 3}, v[3] = {1, 0, 0}, a[3] = {0, -2, 0};
    spAddParticleEx(n, start, v, a, 0xFFC80A00u, 0.0f, 1.0f, 1.0f);  // red 200 -> 100
    const Particle& p = *store.head(n);
    EXPECT_EQ(p.colour, 0x7F640500u);
    spUpdateParticles(0.5f);
    // Red is 100 + 40 x 0.5 = 120, still under the ceiling of 128 passed as the second argument.
    EXPECT_EQ((store.colourAt(p, 128) >> 16) & 0xFF, 120u);
    spUpdateParticles(0.5f);
    // 100 + 40 = 140, drawn as 128; alpha 127 - 150 clamps at 0.
    EXPECT_EQ(store.colourAt(p, 128), 0x00800500u);
    spUpdateParticles(1.0f);
    float pos[3], vel[3];
    // The total time is now 2. Position is start + v t + a t² / 2, so x = 1 + 2 = 3 and y = 2 - 2
    // x 4 / 2 = -2; the velocity along y is -2 x 2 = -4. Because it is worked out from the age,
    // the result does not depend on how the updates were split.
    store.positionAt(p, pos);
    store.velocityAt(p, vel);
    EXPECT_FLOAT_EQ(pos[0], 3.0f);
    EXPECT_FLOAT_EQ(pos[1], -2.0f);
    EXPECT_FLOAT_EQ(pos[2], 3.0f);
    EXPECT_FLOAT_EQ(vel[1], -4.0f);
    // Without the colour-change flag the stored colour stands.
    const int32_t plain = System();
    spAddParticle(plain, start, v, a, 0.0f);
    spUpdateParticles(3.0f);
    // The ceiling of 64 is not applied here either: red stays at 100 (0x64), because a system
    // without colour rates returns the stored value untouched.
    EXPECT_EQ(store.colourAt(*store.head(plain), 64), 0x7F643219u);
}

TEST_F(EffectsTest, StreakParticlesTakeTheStartWidthAsHeight) {
    // The system's own height of 9 goes unused. The start width is the system's 0.5 plus the
    // particle's 0.25, the start height is the system's width of 0.5, and the 0.75 is kept as the
    // streak factor.
    const int32_t n = System(2, 1.0f, 0.5f, 9.0f);
    spAddStreakParticle(n, kZero, kZero, kZero, 0.75f, 0.25f);
    const Particle& p = *store.head(n);
    EXPECT_FLOAT_EQ(p.startWidth, 0.75f);
    EXPECT_FLOAT_EQ(p.startHeight, 0.5f);
    EXPECT_FLOAT_EQ(p.streakFactor, 0.75f);
    EXPECT_FLOAT_EQ(p.startAngle, 0.0f);
}

TEST_F(EffectsTest, TheSimpleDrawerQueuesAxisAlignedOrTurnedQuadsInViewSpace) {
    const int32_t n = System(0, 10.0f, 2.0f, 4.0f);
    const float front[3] = {1, 2, 10}, behind[3] = {0, 0, -15};
    // After the view's shift of +10 this one lies at z = -5, behind the camera.
    spAddParticle(n, behind, kZero, kZero, 0.0f);
    spAddParticle(n, front, kZero, kZero, 0.0f);
    // The view moves the camera to z = -10: view z of the front particle is 20.
    D3DMATRIX view = Identity();
    view.m[3][2] = 10.0f;
    renderer->setViewMatrix(view);
    spRenderParticles();
    ASSERT_EQ(renderer->worldBatchCount(), 1u);
    EXPECT_EQ(renderer->worldBatches()[0]->batchClass, 22u);
    std::vector<PoolVertex32> v = WorldVertices(0);
    ASSERT_EQ(v.size(), 6u);  // the particle behind the camera takes no room
    // The centre is (1, 2) and the 2 x 4 quad has half sizes 1 and 2, so x runs from 0 to 2 and y
    // from 0 to 4. The view leaves x and y alone.
    const float corners[4][2] = {{0, 4}, {2, 4}, {2, 0}, {0, 0}};
    // Two triangles that share the diagonal from corner 0 to corner 2. The streak test uses the
    // same order.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[order[i]][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, corners[order[i]][1]) << i;
        EXPECT_FLOAT_EQ(v[i].z, 20.0f);
        EXPECT_FLOAT_EQ(v[i].u0, uv[order[i]][0]);
        EXPECT_FLOAT_EQ(v[i].v0, uv[order[i]][1]);
        EXPECT_EQ(v[i].colour, 0xFF643219u);  // no material: opaque
    }
    // The view comes back after drawing.
    EXPECT_FLOAT_EQ(renderer->viewMatrix().m[3][2], 10.0f);

    // A quarter turn: (x - s hw - c hh, y + s hh - c hw) with s = 1, c = 0.
    renderer->resetQueues(true);
    // Drops the particles but keeps the systems, so n can be used again. The queues were reset as
    // well, so that batch 0 is the one drawn next.
    spResetParticles();
    spAddParticle(n, front, kZero, kZero, float(M_PI) / 2.0f);
    spRenderParticles();
    v = WorldVertices(0);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[0].x, 1.0f - 1.0f, 1e-5);
    EXPECT_NEAR(v[0].y, 2.0f + 2.0f, 1e-5);
    EXPECT_NEAR(v[1].x, 1.0f + 1.0f, 1e-5);
    EXPECT_NEAR(v[1].y, 2.0f + 2.0f, 1e-5);
}

TEST_F(EffectsTest, DrawersOfEmptySystemsOpenNoBatch) {
    // Record flags 0, 1 and 2 select the simple, the blur and the streak drawer, so each of the
    // three is called with nothing to draw.
    System(0);
    System(1);
    System(2);
    spRenderParticles();
    EXPECT_EQ(renderer->worldBatchCount(), 0u);
}

TEST_F(EffectsTest, TheBlurDrawerSpreadsCopiesBackAlongTheVelocityWithOpaqueAlpha) {
    // The number of copies grows with the speed. The table holds one speed for each count from 2
    // to 8.
    struct Case {
        float speed;
        size_t copies;
    } cases[] = {{0.5f, 2}, {1.5f, 3}, {2.9f, 4}, {3.4f, 5}, {3.9f, 6}, {4.4f, 7}, {4.6f, 8}};
    for (const Case& c : cases) {
        spResetParticleSystems();
        // Without this the batch of the previous speed would still be batch 0 and its vertices
        // would be read again.
        renderer->resetQueues(true);
        const int32_t n = System(1, 10.0f, 1.0f, 1.0f);
        const float p[3] = {0, 0, 10}, v[3] = {c.speed, 0, 0};
        spAddParticle(n, p, v, kZero, 0.0f);
        spRenderParticles();
        std::vector<PoolVertex32> out = WorldVertices(0);
        ASSERT_EQ(out.size(), c.copies * 6) << c.speed;
        // Copy k sits k x speed x 0.04 / n behind.
        const float step = c.speed * 0.04f / float(c.copies);
        // Copies are queued six vertices at a time, so this is the first corner of the last copy.
        // For speed 0.5 with 2 copies the step is 0.5 x 0.04 / 2 = 0.01, and the left edge at -0.5
        // moves to -0.51.
        EXPECT_NEAR(out[6 * (c.copies - 1)].x, -0.5f - step * float(c.copies - 1), 1e-4);
        EXPECT_EQ(out[0].colour >> 24, 0xFFu);
    }
}

TEST_F(EffectsTest, TheStreakDrawerStretchesTheQuadFromHeadToTail) {
    const int32_t n = System(3, 10.0f, 1.0f, 1.0f);  // both bits: streaks
    const float p[3] = {0, 0, 10}, v[3] = {4, 0, 0};
    // Speed 4 times the streak factor 0.25 gives a tail one unit long.
    spAddStreakParticle(n, p, v, kZero, 0.25f, 1.0f);  // width 2: half width 1
    spRenderParticles();
    std::vector<PoolVertex32> out = WorldVertices(0);
    ASSERT_EQ(out.size(), 6u);
    // d = (-1, 0, 0), forward (0, 0, 1), side = (0, -1, 0): corners P - side, P + side,
    // Q + side, Q - side with Q one unit along +x.
    const float expect[4][2] = {{0, 1}, {0, -1}, {1, -1}, {1, 1}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(out[i].x, expect[order[i]][0], 1e-5) << i;
        EXPECT_NEAR(out[i].y, expect[order[i]][1], 1e-5) << i;
    }
}

TEST_F(EffectsTest, AFullRingDrawsAsOneBatchOfOneSystem) {
    const int32_t n = System(0, 10.0f, 1.0f, 1.0f);
    const float p[3] = {0, 0, 10};
    for (int i = 0; i < 650; ++i) spAddParticle(n, p, kZero, kZero, 0.0f);
    // Capturing starts after the adds, so the text checked below comes from the drawing alone. 650
    // particles of 6 vertices each are 3900 vertices, and they must fit into a single batch.
    LogCapture log;
    spRenderParticles();
    EXPECT_EQ(renderer->worldBatchCount(), 1u);
    EXPECT_EQ(WorldVertices(0).size(), 3900u);
    EXPECT_FALSE(log.contains("Too many vertices"));
}

// ---- Projectors ----

TEST_F(EffectsTest, ThePoolHandsOutThirtyTwoProjectorsAndTakesThemBack) {
    Projector* taken[32];
    // The loop variable is a reference to the pointer, so each result lands in the array.
    for (Projector*& p : taken) {
        p = GrAllocProjector();
        ASSERT_NE(p, nullptr);
    }
    EXPECT_EQ(GrAllocProjector(), nullptr);
    GrFreeProjector(taken[5]);
    // Slot 5 is the single free slot at this point, so the allocation has to return that same
    // projector.
    EXPECT_EQ(GrAllocProjector(), taken[5]);
}

TEST_F(EffectsTest, ProjectorColourAndBlendModeSetters) {
    Projector* p = GrAllocProjector();
    ASSERT_NE(p, nullptr);
    // The colour bytes are scaled by 1 / 512: 128, 64 and 32 give 0.25, 0.125 and 0.0625. Alpha
    // does not follow that scale, as 255 / 512 would be about 0.5 and not 1.
    p->SetColour(0xFF804020u);
    EXPECT_FLOAT_EQ(p->colour[0], 0.25f);
    EXPECT_FLOAT_EQ(p->colour[1], 0.125f);
    EXPECT_FLOAT_EQ(p->colour[2], 0.0625f);
    EXPECT_FLOAT_EQ(p->colour[3], 1.0f);
    // Each pair is the code passed in and the mode stored. 0 and 2 are kept, 6 is stored as 2, and
    // 21, 5 and 1 are all stored as 6.
    const int32_t codes[][2] = {{0, 0}, {2, 2}, {6, 2}, {21, 6}, {5, 6}, {1, 6}};
    for (const auto& c : codes) {
        p->SetBlendMode(c[0]);
        EXPECT_EQ(p->blendMode, c[1]) << c[0];
    }
}

TEST_F(EffectsTest, TheTextureMatrixCarriesTheKindsBias) {
    Projector* p = GrAllocProjector();
    p->SetPosition(0, 0, 0);
    p->SetFieldOfView(90.0f);
    p->SetAspect(1.0f);
    p->SetNearClip(1.0f);
    p->SetFarClip(100.0f);
    // Multiplies the point as a row vector with w = 1 and then divides by the resulting w, as
    // projective texturing does per pixel.
    auto project = [p](const float q[3], float* u, float* v) {
        float c[4];
        for (int j = 0; j < 4; ++j)
            c[j] = q[0] * p->textureMatrix.m[0][j] + q[1] * p->textureMatrix.m[1][j] + q[2] * p->textureMatrix.m[2][j] +
                   p->textureMatrix.m[3][j];
        *u = c[0] / c[3];
        *v = c[1] / c[3];
    };
    // With 90 degrees and an aspect of 1 the frustum is as wide as it is deep on each side, so at
    // z = 10 its edge lies at x = 10 and y = 10.
    const float axis[3] = {0, 0, 10}, corner[3] = {10, 10, 10};
    float u, v;
    p->SetKind(Projector::KIND_TEXTURE);
    p->ComputeMatrices();
    project(axis, &u, &v);
    EXPECT_NEAR(u, 0.5f, 1e-5);
    EXPECT_NEAR(v, 0.5f, 1e-5);
    project(corner, &u, &v);  // the frustum's upper right edge
    EXPECT_NEAR(u, 0.0f, 1e-5);
    EXPECT_NEAR(v, 0.0f, 1e-5);
    p->SetKind(Projector::KIND_SHADOW);
    p->ComputeMatrices();
    project(axis, &u, &v);
    // The shadow kind adds 0.5 / 256, about 0.002, to both coordinates. It also runs u the other
    // way: the right edge lands near 1 here and at 0 for the texture kind.
    EXPECT_NEAR(u, 0.5f + 0.5f / 256.0f, 1e-5);
    EXPECT_NEAR(v, 0.5f + 0.5f / 256.0f, 1e-5);
    project(corner, &u, &v);
    EXPECT_NEAR(u, 1.0f + 0.5f / 256.0f, 1e-5);
}

TEST_F(EffectsTest, TheFrustumTestDropsBoxesWhollyOutside) {
    Projector* p = GrAllocProjector();
    p->SetFieldOfView(60.0f);
    p->SetNearClip(1.0f);
    p->SetFarClip(50.0f);
    // The test below uses what ComputeMatrices derives from the field of view and clip distances,
    // so it has to follow the setters.
    p->ComputeMatrices();
    // The three low bits of i choose the side in x, y and z, which yields all eight corners as 24
    // consecutive floats; the cast at the call reads them as eight groups of three. Each box is 2
    // wide and 2 high, centred on x.
    auto box = [](float z0, float z1, float x) {
        std::vector<float> c(24);
        for (int i = 0; i < 8; ++i) {
            c[i * 3 + 0] = x + ((i & 1) ? 1.0f : -1.0f);
            c[i * 3 + 1] = (i & 2) ? 1.0f : -1.0f;
            c[i * 3 + 2] = (i & 4) ? z1 : z0;
        }
        return c;
    };
    // In order: in front; behind; across the near plane, which still counts as visible; beyond the
    // far plane at 50; and far to the side, where x runs from 29 to 31 at a depth of only 5 to 6.
    struct Case {
        float z0, z1, x;
        bool visible;
    } cases[] = {{5, 6, 0, true}, {-6, -5, 0, false}, {-1, 2, 0, true}, {60, 70, 0, false}, {5, 6, 30, false}};
    for (const Case& c : cases) {
        std::vector<float> corners = box(c.z0, c.z1, c.x);
        EXPECT_EQ(p->IsBoxVisible(reinterpret_cast<const float(*)[3]>(corners.data()), Identity()), c.visible)
            << c.z0 << " " << c.x;
    }
}

TEST_F(EffectsTest, PrepareFrameDropsProjectorsTheirQualityDoesNotDraw) {
    ProjectorPool* pool = ProjectorPool::GetInstance();
    Projector* shadow = GrAllocProjector();
    Projector* texture = GrAllocProjector();
    shadow->SetKind(Projector::KIND_SHADOW);
    texture->SetKind(Projector::KIND_TEXTURE);
    // At level 1 with the option at 0, texture projectors are drawn and shadow projectors are not,
    // so PrepareFrame deactivates the shadow one.
    renderer->setProjectorLevel(1);
    renderer->setProjectorOption(0);
    shadow->Activate();
    texture->Activate();
    pool->PrepareFrame();
    EXPECT_EQ(shadow->active, 0);
    EXPECT_EQ(texture->active, 1);
    EXPECT_TRUE(pool->matricesComputed());
    // Activation lasts for one frame. A projector that is still wanted has to be activated again
    // before the next PrepareFrame.
    pool->EndFrame();
    EXPECT_EQ(texture->active, 0);
    EXPECT_FALSE(pool->matricesComputed());

    // Both switches off: nothing is computed or dropped until the frame ends.
    renderer->setProjectorLevel(0);
    texture->Activate();
    // A marker value that computing the matrices would overwrite; finding it intact shows that
    // PrepareFrame left early.
    texture->view.m[0][0] = 7.0f;
    pool->PrepareFrame();
    EXPECT_EQ(texture->active, 1);
    EXPECT_FLOAT_EQ(texture->view.m[0][0], 7.0f);
    pool->EndFrame();
    EXPECT_EQ(texture->active, 0);
}

TEST_F(EffectsTest, OpenMakesTheProjectorTargetsAndResetMakesThemAgain) {
    ProjectorPool* pool = ProjectorPool::GetInstance();
    EXPECT_EQ(renderer->shadowMode(), 1);
    for (int n = 0; n < ProjectorPool::kProjectorCount; ++n) {
        EXPECT_NE(pool->projector(n).colourTexture, nullptr) << n;
        EXPECT_NE(pool->projector(n).depthSurface, nullptr) << n;
    }
    // The old pointer is not compared with the new one, because an allocator may hand out a freed
    // address again.
    IDirect3DTexture9* before = pool->projector(0).colourTexture;
    renderer->reset();
    EXPECT_NE(pool->projector(0).colourTexture, nullptr);
    (void)before;
    GrClose();
    EXPECT_EQ(pool->projector(0).colourTexture, nullptr);
    EXPECT_EQ(pool->projector(31).depthSurface, nullptr);
    // Opens the renderer again so that TearDown finds it in the same state as after the other
    // tests.
    GrOpen(0, FakeWindow());
}

// ---- Light trails ----

TEST_F(EffectsTest, ManagersComeFromTheBudgetTwoAtMost) {
    // The sizes follow from this formula: for 10 and 8 it is 3632 x 8 + 80 = 29136, the figure in
    // the message below, and for 20 and 8 it is 6032 x 8 + 80 = 48336.
    EXPECT_EQ(StreamerSystem::ManagerSize(10, 8), (10 * 240 + 1232) * 8 + 32 + 48);
    LogCapture log;
    g_StreamerSystem.CreateManager(20, 8, 4, 1.0f);  // 48336 bytes
    EXPECT_EQ(g_StreamerSystem.ManagerCount(), 1);
    EXPECT_EQ(g_StreamerSystem.FreeBytes(), 59616 - 48336);
    // After the first manager 11280 bytes remain, too few for 29136. The request fails with a
    // message and leaves the count as it was.
    g_StreamerSystem.CreateManager(10, 8, 4, 1.0f);
    EXPECT_EQ(g_StreamerSystem.ManagerCount(), 1);
    EXPECT_TRUE(log.contains("No space for a StreamerManager of size 29136 in StreamerSystem!"));
    g_StreamerSystem.CreateManager(3, 2, 4, 1.0f);
    EXPECT_EQ(g_StreamerSystem.ManagerCount(), 2);
    const size_t lines = log.text().size();
    // This one would still fit: a 3 by 2 manager takes 3984 bytes and 7296 are left. It is the
    // limit of two managers that refuses it.
    g_StreamerSystem.CreateManager(3, 2, 4, 1.0f);
    EXPECT_EQ(g_StreamerSystem.ManagerCount(), 2);
    EXPECT_EQ(log.text().size(), lines);  // the third is refused without a message
    // The trail length is one less than the length the manager was created with.
    EXPECT_EQ(g_StreamerSystem.Manager(0)->trailLength, 19);
}

TEST_F(EffectsTest, LightTrailsLowersLimitsAndIgnoresZerosAndNegativeWidths) {
    g_StreamerSystem.CreateManager(20, 8, 30, 1.0f);
    StreamerManager* m = g_StreamerSystem.Manager(0);
    g_StreamerSystem.LightTrails(0, 0, -1.0f);
    EXPECT_EQ(m->trailLength, 19);
    EXPECT_EQ(m->ribbonCount, 8);
    EXPECT_EQ(m->lingerFrames, 30);
    EXPECT_FLOAT_EQ(m->widthScale, 1.0f);
    // Negative counts are ignored just as zeros are, but a width of 0 is a valid setting and is
    // taken over; only a width below zero leaves the old one.
    g_StreamerSystem.LightTrails(-3, -2, 0.0f);
    EXPECT_EQ(m->ribbonCount, 8);
    EXPECT_EQ(m->trailLength, 19);
    EXPECT_FLOAT_EQ(m->widthScale, 0.0f);
    // The first argument lowers the ribbon count from 8 to 3 and the second the linger frames from
    // 30 to 5; the trail length comes down too, from 19 to 6.
    g_StreamerSystem.LightTrails(3, 5, 0.5f);
    EXPECT_EQ(m->trailLength, 6);
    EXPECT_EQ(m->ribbonCount, 3);
    EXPECT_EQ(m->lingerFrames, 5);
    EXPECT_FLOAT_EQ(m->widthScale, 0.5f);
    g_StreamerSystem.LightTrails(6, 40, 0.5f);  // only lowered
    EXPECT_EQ(m->ribbonCount, 3);
    EXPECT_EQ(m->trailLength, 6);
}

TEST_F(EffectsTest, RibbonWidthsFollowDistanceAndSize) {
    g_StreamerSystem.CreateManager(10, 4, 4, 1.0f);
    StreamerManager* m = g_StreamerSystem.Manager(0);
    // w = 480 / distance x size: 47 becomes 3, 64 becomes 4, 2.5 stays.
    struct Case {
        float size;
        float half;
    } cases[] = {{47.0f, 3.0f}, {64.0f, 4.0f}, {2.5f, 2.5f}, {200.0f, 12.5f}};
    uint32_t key = 1;
    for (const Case& c : cases) {
        // The light moves along x only, so the ribbon's offset, which is at right angles to the
        // motion, has no x part and its whole length shows in y.
        const int32_t a[3] = {100, 100, 500}, b[3] = {200, 100, 500};
        m->AddLight(key, a, 480.0f, c.size, 255, 255, 255, 0);
        m->AddLight(key, b, 480.0f, c.size, 255, 255, 255, 0);
        StreamerRibbon* r = nullptr;
        // Looks the ribbon up by key, as its slot is not fixed by the interface. Each case has its
        // own key, and four cases fit the manager's four ribbons, so none has to be taken over.
        for (int n = 0; n < 4; ++n) {
            if (m->ribbon(n).active && m->ribbon(n).key1 == key) r = &m->ribbon(n);
        }
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->newest, nullptr);
        EXPECT_FLOAT_EQ(std::fabs(r->newest->offsetY), c.half) << c.size;
        EXPECT_FLOAT_EQ(r->newest->offsetX, 0.0f);
        ++key;
    }
}

TEST_F(EffectsTest, LightsOffScreenTooSmallOrWithoutDistanceAreNotRecorded) {
    g_StreamerSystem.CreateManager(10, 4, 4, 1.0f);
    StreamerManager* m = g_StreamerSystem.Manager(0);
    // Points exactly on the border of the 640 x 480 screen already count as outside, on all four
    // sides.
    const int32_t cases[][3] = {{0, 100, 0}, {640, 100, 0}, {100, 0, 0}, {100, 480, 0}};
    for (const auto& s : cases) m->AddLight(1, s, 10.0f, 1.0f, 255, 255, 255, 0);
    const int32_t on[3] = {100, 100, 0};
    // The width is 480 / distance x size, so a distance of 0 has no finite width and the light is
    // refused.
    m->AddLight(1, on, 0.0f, 1.0f, 255, 255, 255, 0);
    m->AddLight(1, on, 1000.0f, 1.0f, 255, 255, 255, 0);  // width 0.48
    for (int n = 0; n < 4; ++n) EXPECT_EQ(m->ribbon(n).active, 0);
    m->disabled = 1;
    // The same light would otherwise be accepted, with a width of 480 / 10 = 48, so it is the
    // disabled flag alone that stops it.
    m->AddLight(1, on, 10.0f, 1.0f, 255, 255, 255, 0);
    EXPECT_EQ(m->ribbon(0).active, 0);
}

TEST_F(EffectsTest, AStillLightKeepsOneNewestPointAlive) {
    g_StreamerSystem.CreateManager(10, 1, 4, 1.0f);
    StreamerManager* m = g_StreamerSystem.Manager(0);
    const int32_t s[3] = {300, 200, 0};
    // Five adds at one place leave two points, not five: later ones refresh the newest point. Its
    // age is back at 9, the full trail length, and with no motion there is no direction, so both
    // offsets are 0.
    for (int i = 0; i < 5; ++i) m->AddLight(9, s, 48.0f, 1.0f, 255, 255, 255, 0);
    StreamerRibbon& r = m->ribbon(0);
    EXPECT_EQ(r.pointCount, 2);
    EXPECT_FLOAT_EQ(r.newest->offsetX, 0.0f);
    EXPECT_FLOAT_EQ(r.newest->offsetY, 0.0f);
    EXPECT_EQ(r.newest->age, 9);
}

TEST_F(EffectsTest, RibbonsFadeFromTheNewestPointAndShortOnesDrawNothingButAge) {
    TestMaterial material{VS_SIMPLE, PS_SIMPLE, {}};
    g_StreamerSystem.SetMaterial(&material);
    g_StreamerSystem.CreateManager(10, 2, 4, 1.0f);
    StreamerManager* m = g_StreamerSystem.Manager(0);
    // A light moving 10 units a frame: four points.
    for (int i = 0; i < 4; ++i) {
        const int32_t s[3] = {100 + 10 * i, 200, 1000};
        m->AddLight(5, s, 48.0f, 1.0f, 200, 100, 0, 0);
    }
    StreamerRibbon& r = m->ribbon(0);
    ASSERT_EQ(r.pointCount, 4);
    EXPECT_EQ(r.colour[0], 200);
    m->Update();
    // Four segments of six vertices; speed smoothed towards 10 gives the brightness.
    ASSERT_EQ(r.vertexCount, 24);
    const float b = std::clamp((r.smoothedSpeed - 1.2f) * 0.1f, 0.0f, 1.0f);
    // Brightness as 16.16 fixed point, divided over the four segments. The newest end takes four
    // steps and each later boundary one fewer. With b = 0.5 the step is 8192, so a red of 200
    // would start at 100 and be 75 one boundary on.
    const int32_t step = int32_t(b * 65536.0f) / 4;
    EXPECT_EQ((r.vertices[0].colour >> 16) & 0xFF, uint32_t((200 * (step * 4)) >> 16));
    EXPECT_EQ((r.vertices[2].colour >> 16) & 0xFF, uint32_t((200 * (step * 3)) >> 16));
    EXPECT_EQ(r.vertices[0].colour >> 24, 0xFFu);
    EXPECT_FLOAT_EQ(r.vertices[0].v, 0.0f);
    EXPECT_FLOAT_EQ(r.vertices[6].v, 0.5f);
    EXPECT_FLOAT_EQ(r.vertices[2].v, 0.9f);
    // The first segment starts one step beyond the newest point.
    EXPECT_FLOAT_EQ(r.vertices[0].x, 140.0f);
    EXPECT_EQ(r.pointCount, 4);  // ages 9 -> 8

    // A second light that moves 2 units a frame stays within its minimum length.
    for (int i = 0; i < 3; ++i) {
        // Three points 2 units apart cover only 4 units in total. The other light's ribbon is
        // still active, so this one takes ribbon 1.
        const int32_t s[3] = {300 + 2 * i, 300, 1000};
        m->AddLight(6, s, 48.0f, 1.0f, 255, 255, 255, 0);
    }
    StreamerRibbon& shortOne = m->ribbon(1);
    const int32_t age = shortOne.newest->age;
    m->Update();
    EXPECT_EQ(shortOne.vertexCount, 0);
    // Ageing must go on without drawing, or a slow light's points would never leave the ribbon.
    EXPECT_EQ(shortOne.newest->age, age - 1);
}

TEST_F(EffectsTest, PointsAgeOutAndAnEmptyRibbonLingersThenGoes) {
    TestMaterial material{VS_SIMPLE, PS_SIMPLE, {}};
    g_StreamerSystem.SetMaterial(&material);
    g_StreamerSystem.CreateManager(4, 1, 2, 1.0f);  // trail length 3
    StreamerManager* m = g_StreamerSystem.Manager(0);
    const int32_t s[3] = {100, 100, 0};
    m->AddLight(1, s, 48.0f, 1.0f, 255, 255, 255, 0);
    StreamerRibbon& r = m->ribbon(0);
    // The trail length is 3, so a point survives two updates and goes with the third.
    for (int i = 0; i < 2; ++i) m->Update();
    EXPECT_EQ(r.pointCount, 1);
    m->Update();
    EXPECT_EQ(r.pointCount, 0);
    EXPECT_EQ(r.active, 0);  // the last point's going released the ribbon
}

// ---- Glows ----

struct GlowTest : EffectsTest {
    GlowParams params{1.0f, 0.5f, 2.0f, 2.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f, 10.0f, 0, 0};
    TestMaterial material{VS_SIMPLE, PS_SIMPLE, {}};
    GlowListRecord record{};
    GlowList* list = nullptr;
    void SetUp() override {
        EffectsTest::SetUp();
        GrSetFieldOfView(75.0f);  // level-of-detail scale 1
        renderer->setViewMatrix(Identity());
        material.record->glowParams = &params;
        material.record->glow = 1;
    }
    void TearDown() override {
        // The list goes while the renderer is still open. Deleting a null pointer is harmless, so
        // a test that never calls Make needs no special case.
        delete list;
        EffectsTest::TearDown();
    }
    // One group of one light at z = distance, shining along `direction`.
    void Make(float distance, const float direction[3], uint32_t colour = 0xFFFFFFFFu, uint32_t lights = 1) {
        GlowGroupRecord group{0, 0, {}};
        for (uint32_t i = 0; i < lights; ++i) {
            group.lights.push_back({{0, 0, distance}, {direction[0], direction[1], direction[2]}, 1.0f, 1.0f, colour});
        }
        record = {3, 0, {group}};
        // The fixture owns this list and Make does not free an earlier one, so a test that calls
        // Make twice has to delete the list in between.
        list = GlowList::FromRecord(record);
        ASSERT_NE(list, nullptr);
        list->groups[0].material = &material;
    }
    float QuadWidth() {
        std::vector<PoolVertex32> v = WorldVertices(0);
        // Vertices 0 and 2 are opposite corners of the quad. Anything but exactly one quad returns
        // -1, which no expected width can match.
        return v.size() == 6 ? std::fabs(v[0].x - v[2].x) : -1.0f;
    }
};

TEST_F(GlowTest, SizesFollowTheFacingCosine) {
    float w, h;
    // The size runs from the side value 1 at cosine 0 to the facing value 2 at cosine 1, so 0.5
    // gives 1.5. Negative cosines count as 0, unless the glow is double-sided, when -1 counts like
    // 1.
    struct Case {
        float c;
        uint8_t twoSided;
        float width;
    } cases[] = {{1.0f, 0, 2.0f}, {0.0f, 0, 1.0f}, {-1.0f, 0, 1.0f}, {-1.0f, 1, 2.0f}, {0.5f, 0, 1.5f}};
    for (const Case& c : cases) {
        params.doubleSided = c.twoSided;
        GlowParams::sizeAt(params, c.c, &w, &h);
        EXPECT_FLOAT_EQ(w, c.width) << c.c;
        EXPECT_FLOAT_EQ(h, c.width) << c.c;
    }
}

TEST_F(GlowTest, DimLightsAreSkippedAndBrightOnesTakeTheirAlpha) {
    const float away[3] = {0, 0, 1};
    // Equal facing and side values take the angle out of the result. 0.03 x 255 truncates to 7,
    // which is too dim, and 0.04 x 255 to 10, the 0x0A in the colour below.
    params.facingIntensity = params.sideIntensity = 0.03f;
    Make(5.0f, away);
    list->draw(16, 0);
    EXPECT_EQ(renderer->worldBatchCount(), 0u);  // alpha 7: the batch stays empty and goes
    params.facingIntensity = params.sideIntensity = 0.04f;
    list->draw(16, 0);
    std::vector<PoolVertex32> v = WorldVertices(0);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour, 0x0AFFFFFFu);
    EXPECT_EQ(renderer->worldBatches()[0]->batchClass, 16u);
}

TEST_F(GlowTest, FarLightsGrowWithDistanceAndBillboardsBeyondTheLimitGo) {
    const float away[3] = {0, 0, 1};
    Make(5.0f, away);  // closer than the distance scale: scale 1, facing size 2
    list->draw(16, 0);
    EXPECT_NEAR(QuadWidth(), 2.0f, 1e-4);
    delete list;
    renderer->resetQueues(true);
    // At 20 the light is twice the distance scale of 10 away, so its facing size of 2 is doubled
    // to 4.
    Make(20.0f, away);
    list->draw(16, 0);
    EXPECT_NEAR(QuadWidth(), 4.0f, 1e-4);
    delete list;
    renderer->resetQueues(true);
    Make(120.0f, away);
    list->draw(16, 0);
    EXPECT_EQ(renderer->worldBatchCount(), 0u);
    // A beam beyond the limit is still drawn.
    material.record->glow = 2;
    list->draw(16, 0);
    EXPECT_EQ(WorldVertices(0).size(), 6u);
}

TEST_F(GlowTest, BeamsRunAlongTheLightsDirection) {
    material.record->glow = 3;
    const float up[3] = {0, 1, 0};
    // The light lies exactly at the distance scale, so it has not begun to grow, and shining
    // across the view it has the side size of 1.
    Make(10.0f, up, 0x80FF0000u);
    list->draw(1, 0);
    std::vector<PoolVertex32> v = WorldVertices(0);
    ASSERT_EQ(v.size(), 6u);
    // side = (0, 0, 1) x (0, 1, 0) = (-1, 0, 0); H = side / 2, L = direction x 1.
    EXPECT_NEAR(v[0].x, -0.5f, 1e-5);  // K0 = position + H + L
    EXPECT_NEAR(v[0].y, 1.0f, 1e-5);
    EXPECT_NEAR(v[1].y, 0.0f, 1e-5);   // K1 = position + H
    EXPECT_NEAR(v[2].x, 0.5f, 1e-5);   // K2 = position - H
    EXPECT_EQ(v[0].colour, 0x80FF0000u);
    EXPECT_FLOAT_EQ(v[1].v0, 1.0f);
    EXPECT_EQ(renderer->worldBatches()[0]->batchClass, 1u);
}

TEST_F(GlowTest, GroupsWithoutLightsOrMaterialQueueNothing) {
    const float away[3] = {0, 0, 1};
    // The group exists but holds no lights; the second half of the test has a light and no
    // material.
    Make(5.0f, away, 0xFFFFFFFFu, 0);
    list->draw(16, 0);
    EXPECT_EQ(renderer->worldBatchCount(), 0u);
    delete list;
    Make(5.0f, away);
    list->groups[0].material = nullptr;
    list->draw(16, 0);
    EXPECT_EQ(renderer->worldBatchCount(), 0u);
}

TEST_F(GlowTest, ATurnedBillboardTurnsAboutTheViewDirection) {
    const float away[3] = {0, 0, 1};
    params.facingAngle = params.sideAngle = float(M_PI) / 2.0f;
    params.facingWidth = params.sideWidth = 2.0f;
    params.facingHeight = params.sideHeight = 1.0f;
    Make(5.0f, away);
    list->draw(16, 0);
    std::vector<PoolVertex32> v = WorldVertices(0);
    ASSERT_EQ(v.size(), 6u);
    // A quarter turn makes the 2 x 1 quad 1 wide and 2 high around P.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const PoolVertex32& p : v) {
        // Measures the bounding box instead of single corners, so the result does not depend on
        // which corner comes first.
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        EXPECT_NEAR(p.z, 5.0f, 1e-5);
    }
    EXPECT_NEAR(maxX - minX, 1.0f, 1e-5);
    EXPECT_NEAR(maxY - minY, 2.0f, 1e-5);
    EXPECT_NEAR(minX + maxX, 0.0f, 1e-5);
}

TEST_F(GlowTest, TrailFeedingGlowsReportTheirLightsToTheSlotsManager) {
    const float away[3] = {0, 0, -1};
    g_StreamerSystem.CreateManager(10, 2, 4, 1.0f);
    // Kind 1 with the bit 0x80 added, which makes the glow report its lights to a trail manager.
    material.record->glow = 0x81;
    renderer->setLightTrailOption(1);
    Make(5.0f, away, 0xFF808080u);
    list->draw(16, (1u << 12) << 16);  // draw priority 1: slot 1
    StreamerManager* m = g_StreamerSystem.Manager(0);
    EXPECT_EQ(m->ribbon(0).active, 1);
    EXPECT_EQ(m->ribbon(0).pointCount, 1);
    // Colour bytes times half the alpha, shifted down by 8: 128 x 127 >> 8.
    EXPECT_EQ(m->ribbon(0).colour[0], (128 * (127 / 2)) >> 8);
    // Slot 0 feeds nothing.
    m->Reset();
    // Cleared by hand so that an active ribbon after the second draw could have come from that
    // draw alone.
    m->ribbon(0).active = 0;
    list->draw(16, 0);
    EXPECT_EQ(m->ribbon(0).active, 0);
}

}  // namespace

} // namespace effects_test
