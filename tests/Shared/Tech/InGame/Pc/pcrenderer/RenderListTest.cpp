// The frame's queues on a recording device: viewport and visibility, mesh items and
// batches as queued, sort orders, the refusals at the capacities, and the order in
// which the passes reach the device.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "gameplay/map/WorldMap.h"
#include "scene/NotifyRecord.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/SceneDoubles.h"
#include "TestSettings.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace render_list_test {

namespace {

HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1000)); }

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// A camera at the origin looking along +z.
D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m = Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

struct RenderQueueTest : testing::Test {
    explicit RenderQueueTest(std::vector<D3DFORMAT> depthFormats = {D3DFMT_D24S8, D3DFMT_D16}) {
        FakeConfig config;
        FakeAdapter adapter = MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}, {800, 600, D3DFMT_X8R8G8B8}});
        adapter.depthFormats = std::move(depthFormats);
        config.adapters.push_back(adapter);
        fake = std::make_unique<FakeDirect3DScope>(config);
        TestSettingsClear();
    }
    void SetUp() override {
        renderer->setup(true);
        GrOpen(0, FakeWindow());
        ASSERT_TRUE(GrIsOpen());
        renderer->setFieldOfView(float(M_PI) / 2.0f);
        renderer->beginFrame(7);
        fake->log().clear();
    }
    void TearDown() override {
        renderer->resetQueues(true);
        renderer->setDrawPriority(0);
        renderer->setLandObjectPass(0);
        renderer->setSkyPass(0);
        renderer->setEnvMapPass(0);
        renderer->setShaderOverridePass(0);
        renderer->setWorldMap(nullptr);
        renderer->setWorldMatrix(Identity());
        renderer->setViewMatrix(Identity());
        GrClose();
        TestSettingsClear();
    }
    // A mesh of one group whose draw shows as "DrawIndexedPrimitive 4 0 0 <vertices> 0 1".
    std::unique_ptr<TestMesh> MakeMesh(uint32_t vertices, int32_t firstTranslucent = -1, uint32_t groups = 1) {
        auto mesh = std::make_unique<TestMesh>();
        std::vector<uint8_t> data(size_t(vertices) * 24, 0);
        for (uint32_t g = 0; g < groups; ++g) {
            EXPECT_TRUE(mesh->AddGroup(&material, data.data(), vertices, 24, {0, 1, 2}));
        }
        mesh->firstTranslucentGroup = firstTranslucent;
        return mesh;
    }
    void Submit(Mesh* mesh, float farDepth) {
        const float depths[2] = {farDepth - 1.0f, farDepth};
        renderer->submitMesh(mesh, nullptr, nullptr, depths, 0, 0, nullptr, 0, mesh, 0);
    }
    // A batch of `vertices` vertices whose draw shows as "DrawPrimitive 4 <first> <n / 3>".
    void Batch(bool world, uint32_t cls, uint32_t vertices, float depth = 0.0f) {
        if (world) {
            renderer->beginPrimitive3D(D3DPT_TRIANGLELIST, cls);
            for (uint32_t i = 0; i < vertices; ++i) renderer->addWorldVertex({0, 0, depth, 0xFFFFFFFFu, 0, 0, 0, 0});
            renderer->endPrimitive3D();
        } else {
            renderer->beginPrimitive(D3DPT_TRIANGLELIST, cls);
            for (uint32_t i = 0; i < vertices; ++i) renderer->addScreenVertex({0, 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0});
            renderer->endPrimitive();
        }
    }
    // The device's draw and clear calls, in order.
    std::vector<std::string> Draws() const {
        std::vector<std::string> out;
        for (const std::string& c : fake->log().calls) {
            if (c.rfind("Draw", 0) == 0 || c.rfind("Clear", 0) == 0) out.push_back(c);
        }
        return out;
    }

    std::unique_ptr<FakeDirect3DScope> fake;
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    TestMaterial material{VS_SIMPLE, PS_SIMPLE, {}};
};

TEST_F(RenderQueueTest, ViewportsScaleTheVirtualScreenAndOpenViewsOnlyWhenTheLastHoldsSomething) {
    renderer->setScreenWidth(800, true);
    renderer->setViewport(0, 0, 640, 480, 0.0f, 1.0f, true, false);
    EXPECT_EQ(renderer->viewport().Width, 800u);
    EXPECT_EQ(renderer->viewport().Height, 600u);
    renderer->setViewport(10.4f, 0, 100, 100, 0.0f, 1.0f, true, false);
    EXPECT_EQ(renderer->viewport().X, 13u);
    EXPECT_FLOAT_EQ(renderer->aspectRatio(), 1.0f);

    // Width 0 changes nothing, not even the matrices: the next mesh keeps the set.
    auto mesh = MakeMesh(3);
    Submit(mesh.get(), 5);
    uint32_t sets = renderer->matrixSetCount();
    renderer->setViewport(0, 0, 0, 480, 0.0f, 1.0f, true, true);
    Submit(mesh.get(), 5);
    EXPECT_EQ(renderer->matrixSetCount(), sets);
    EXPECT_EQ(renderer->viewSegmentCount(), 0u);

    // The view holding the meshes closes; a second call finds the new one empty.
    renderer->setViewport(0, 0, 640, 480, 0.0f, 1.0f, true, true);
    renderer->setViewport(0, 0, 640, 480, 0.0f, 1.0f, true, true);
    EXPECT_EQ(renderer->viewSegmentCount(), 1u);
    EXPECT_EQ(renderer->viewSegment(0).mainCount, 2u);
    renderer->setScreenWidth(640, true);
}

TEST_F(RenderQueueTest, BoxVisibilityByClipCodesAndDistance) {
    renderer->setViewMatrix(Identity());
    renderer->setWorldMatrix(Identity());
    renderer->setViewport(0, 0, 640, 480, 0.0f, 1.0f, true, false);
    float depths[2];
    uint32_t flags = 0xDEAD;
    const float behindMin[3] = {-1, -1, -20}, behindMax[3] = {1, 1, -10};
    EXPECT_FALSE(renderer->isAabbVisible(behindMin, behindMax, depths, &flags, 0));
    const float leftMin[3] = {-30, -1, 10}, leftMax[3] = {0, 1, 12};
    EXPECT_TRUE(renderer->isAabbVisible(leftMin, leftMax, depths, &flags, 0));
    EXPECT_EQ(flags & 0x2, 0x2u);
    EXPECT_EQ(flags & 0x1, 0u);
    // Beyond the level-of-detail distance: not visible and the flags are left alone,
    // unless flag 0x80 asks to ignore the distance.
    const float farMin[3] = {-1, -1, 100}, farMax[3] = {1, 1, 110};
    renderer->isAabbVisible(farMin, farMax, depths, &flags, 0x80);
    renderer->setLodDistance(depths[0]);  // nearest depth x ratio 1 equals the distance
    flags = 0xDEAD;
    EXPECT_FALSE(renderer->isAabbVisible(farMin, farMax, depths, &flags, 0));
    EXPECT_EQ(flags, 0xDEADu);
    EXPECT_TRUE(renderer->isAabbVisible(farMin, farMax, depths, &flags, 0x80));
    renderer->setLodDistance(10000.0f);
}

TEST_F(RenderQueueTest, SortOrdersKeepQueueOrderForTies) {
    MeshRenderItem a{}, b{}, c{};
    a.itemClass = 11, a.farDepth = 5;
    b.itemClass = 0, b.farDepth = 50;
    c.itemClass = 11, c.farDepth = 2;
    EXPECT_TRUE(CompareMeshItems(&b, &a));  // class first
    EXPECT_TRUE(CompareMeshItems(&c, &a));  // then nearest first
    EXPECT_FALSE(CompareMeshItems(&a, &a));

    PrimitiveBatch x{}, y{}, z{};
    x.batchClass = y.batchClass = z.batchClass = 16;
    x.depth = 10.2f, y.depth = 10.4f, z.depth = 10.8f;
    EXPECT_FALSE(CompareBatches(&x, &y));  // less than half a unit apart: equal
    EXPECT_FALSE(CompareBatches(&y, &x));
    EXPECT_TRUE(CompareBatches(&z, &x));  // the deeper one first
    EXPECT_FALSE(CompareBatches(&x, &z));
    z.occlusionMeasured = 0;
    x.occlusionMeasured = 1;
    x.batchClass = 19;
    EXPECT_TRUE(CompareScreenBatches(&x, &z));  // measured batches first, whatever their class

    BatchSegment s0{0, 1, 5, 0, 0, 0}, s1{1, 0, 9, 0, 0, 0}, s2{2, 1, 5, 0, 0, 0}, s3{3, 1, 2, 0, 0, 0};
    EXPECT_TRUE(CompareSegments(&s1, &s0));  // layer
    EXPECT_TRUE(CompareSegments(&s3, &s0));  // group
    EXPECT_TRUE(CompareSegments(&s0, &s2));  // index
}

TEST_F(RenderQueueTest, MeshItemsTakeTheirClassListLightsAndWorldMap) {
    auto mesh = MakeMesh(3);
    struct Case {
        uint8_t sky, env, shader;
        int32_t cls;
    } cases[] = {{1, 0, 0, 0}, {0, 1, 0, 20}, {0, 0, 1, 21}, {1, 1, 0, 0}, {0, 1, 1, 21}, {0, 0, 0, 11}};
    for (const Case& c : cases) {
        renderer->setSkyPass(c.sky);
        renderer->setEnvMapPass(c.env);
        renderer->setShaderOverridePass(c.shader);
        Submit(mesh.get(), 1);
        ASSERT_GT(renderer->mainItemCount(), 0u);
        EXPECT_EQ(renderer->mainList()[renderer->mainItemCount() - 1]->itemClass, c.cls);
    }
    renderer->setSkyPass(0);
    renderer->setEnvMapPass(0);
    renderer->setShaderOverridePass(0);
    renderer->setLandObjectPass(1);
    Submit(mesh.get(), 1);
    EXPECT_EQ(renderer->secondItemCount(), 1u);
    renderer->setLandObjectPass(0);

    // The world turned a quarter about y: the sun along +x is seen from the object along z.
    D3DMATRIX world{};
    world.m[0][2] = -1.0f;
    world.m[1][1] = 1.0f;
    world.m[2][0] = 1.0f;
    world.m[3][0] = 50.0f;
    world.m[3][3] = 1.0f;
    renderer->setWorldMatrix(world);
    const float sun[3] = {1, 0, 0}, white[4] = {1, 1, 1, 1};
    renderer->setLight(0, sun, white);
    WorldMap map;
    map.minX = 5, map.offset[0] = 100, map.minZ = 7, map.offset[2] = 200, map.xScale = 0.5f, map.zScale = 0.25f;
    renderer->setWorldMap(&map);
    Submit(mesh.get(), 1);
    const MeshRenderItem* item = renderer->mainList()[renderer->mainItemCount() - 1];
    EXPECT_NEAR(item->lightDirections[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(item->lightDirections[0][2], -1.0f, 1e-6f);  // towards the light, in object space
    EXPECT_EQ(item->lightDirections[0][3], 1.0f);
    ASSERT_EQ(item->worldMap, &map);
    // Transposed: c27 the world x column, c28.x/z the origins, c29 world z, c30.x/z the scales.
    const float(*c)[4] = item->worldMapMatrix.m;
    EXPECT_FLOAT_EQ(c[1][0], 105.0f);
    EXPECT_FLOAT_EQ(c[1][2], 207.0f);
    EXPECT_FLOAT_EQ(c[3][0], 0.5f);
    EXPECT_FLOAT_EQ(c[3][2], 0.25f);
    EXPECT_FLOAT_EQ(c[0][3], 50.0f);  // world x of the origin
    // Unlit items take no world map.
    renderer->setLighting(0);
    Submit(mesh.get(), 1);
    EXPECT_EQ(renderer->mainList()[renderer->mainItemCount() - 1]->worldMap, nullptr);
    renderer->setLighting(1);
}

TEST_F(RenderQueueTest, BatchesTakeTheirClassAndPrimitiveCount) {
    renderer->setBlendMode2D(-1);
    Batch(false, kScreenBatchClassAuto, 3);
    renderer->setBlendMode2D(1);
    Batch(false, kScreenBatchClassAuto, 3);
    renderer->setBlendMode2D(-1);
    ASSERT_EQ(renderer->screenBatchCount(), 2u);
    EXPECT_EQ(renderer->screenBatches()[0]->batchClass, 17u);
    EXPECT_EQ(renderer->screenBatches()[1]->batchClass, 19u);

    renderer->beginPrimitive(D3DPT_TRIANGLELIST, 17);
    renderer->endPrimitive();
    EXPECT_EQ(renderer->screenBatchCount(), 2u);  // nothing added: the slot goes back

    struct Case {
        D3DPRIMITIVETYPE type;
        uint32_t vertices, primitives;
    } cases[] = {{D3DPT_TRIANGLEFAN, 5, 3}, {D3DPT_LINELIST, 5, 2}, {D3DPT_TRIANGLESTRIP, 4, 2},
                 {D3DPT_TRIANGLELIST, 7, 2}, {D3DPT_POINTLIST, 3, 0}};
    for (const Case& c : cases) {
        renderer->beginPrimitive3D(c.type, 16);
        for (uint32_t i = 0; i < c.vertices; ++i) renderer->addWorldVertex({0, 0, float(i), 0, 0, 0, 0, 0});
        renderer->endPrimitive3D();
        const PrimitiveBatch* b = renderer->worldBatches()[renderer->worldBatchCount() - 1];
        EXPECT_EQ(b->primitiveCount, c.primitives) << c.type;
        EXPECT_FLOAT_EQ(b->depth, float(c.vertices - 1) / 2.0f);  // the average
    }

    // Segments open on a change of layer, group or mask mode only.
    uint32_t segments = renderer->batchSegmentCount();
    renderer->setMaskMode(1);
    renderer->setMaskMode(1);
    EXPECT_EQ(renderer->batchSegmentCount(), segments + 1);
    renderer->setScreenLayer(1, 0);
    renderer->setScreenLayer(1, 0);
    EXPECT_EQ(renderer->batchSegmentCount(), segments + 2);
}

// Beyond their capacities the stores refuse entries, each saying so once a frame.
TEST_F(RenderQueueTest, FullStoresRefuseWithOneLineAFrame) {
    auto mesh = MakeMesh(3);
    struct Case {
        const char* what;
        const char* message;
        std::function<void(GameRendererImpl*)> fill;
        std::function<uint32_t(GameRendererImpl*)> count;
        uint32_t capacity;
    };
    const Case cases[] = {
        {"screen batches", "screen batches full (800)",
         [this](GameRendererImpl*) { for (int i = 0; i < 810; ++i) Batch(false, 17, 3); },
         [](GameRendererImpl* r) { return r->screenBatchCount(); }, 800},
        {"world batches", "world batches full (3000)",
         [this](GameRendererImpl*) { for (int i = 0; i < 3010; ++i) Batch(true, 16, 3); },
         [](GameRendererImpl* r) { return r->worldBatchCount(); }, 3000},
        {"side pool", "side pool of screen batches full (16)",
         [this](GameRendererImpl* r) {
             r->setSidePool(1);
             for (int i = 0; i < 20; ++i) Batch(false, 17, 3);
             r->setSidePool(0);
         },
         [](GameRendererImpl* r) { return r->sidePoolCount(); }, 16},
        {"batch segments", "batch segments full (32)",
         [](GameRendererImpl* r) { for (uint32_t i = 1; i <= 40; ++i) r->setScreenLayer(i % 2, i); },
         [](GameRendererImpl* r) { return r->batchSegmentCount(); }, 32},
        {"view segments", "view segments full (16)",
         [&mesh, this](GameRendererImpl* r) {
             for (int i = 0; i < 20; ++i) {
                 Submit(mesh.get(), 1);
                 r->setViewport(0, 0, 640, 480, 0, 1, true, true);
             }
         },
         [](GameRendererImpl* r) { return r->viewSegmentCount() + 1; }, 16},
        {"matrix sets", "matrix sets full (1999)",
         [&mesh, this](GameRendererImpl* r) {
             for (int i = 0; i < 2010; ++i) {
                 r->setWorldMatrix(Translation(float(i), 0, 0));
                 Submit(mesh.get(), 1);
             }
         },
         [](GameRendererImpl* r) { return r->matrixSetCount(); }, 1999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int frame = 0; frame < 2; ++frame) {
            renderer->beginFrame(7);
            LogCapture log;
            c.fill(renderer);
            EXPECT_EQ(c.count(renderer), c.capacity);
            const std::string& t = log.text();
            EXPECT_NE(t.find(c.message), std::string::npos) << t;
            EXPECT_EQ(t.find(c.message), t.rfind(c.message)) << "one line a frame";
            renderer->renderFrame(true);
        }
    }
    // A matrix set refused drops the mesh rather than drawing it with the wrong matrices.
    EXPECT_LE(renderer->mainItemCount(), 1999u);
}

TEST_F(RenderQueueTest, ProjectorItemsStopAtSixtyFourAndNotifyTheirOwners) {
    struct Owner : NotifyOwner {
        void OnQueued() override { ++calls; }
        int calls = 0;
    } owner;
    NotifyRecord record{{0, 0}, 1, &owner};
    NotifyRecord silent{{0, 0}, 2, &owner};
    auto mesh = MakeMesh(3);
    auto projector = std::make_unique<Projector>();
    projector->view = Identity();
    projector->projection = Identity();
    const float depths[2] = {1, 2};
    for (int i = 0; i < 65; ++i) {
        renderer->addRenderItem(projector.get(), mesh.get(), &record, nullptr, depths, 0, 0, nullptr, 0, 0, 0);
    }
    renderer->addRenderItem(projector.get(), mesh.get(), &silent, nullptr, depths, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(projector->casterCount, 64);
    EXPECT_EQ(renderer->projectorItemCount(), 66u);  // the slots stay taken until the frame ends
    EXPECT_EQ(owner.calls, 65);
    // The set is the projector's: its viewport is one texel inside the 256 x 256 target.
    const MatrixSet& set = renderer->matrixSet(projector->casters[0]->matrixSet);
    EXPECT_EQ(set.viewport[2], 255);
    EXPECT_FLOAT_EQ(set.minZ, 0.499f);
}

TEST_F(RenderQueueTest, DebugLinesDrawInChunksOfThePool) {
    const float a[3] = {0, 0, 1}, b[3] = {1, 1, 1};
    for (int i = 0; i < 20000; ++i) renderer->addDebugLine(a, 0xFFFFFFFFu, b, 0xFF000000u);
    EXPECT_EQ(renderer->debugLineVertexCount(), 40000u);
    renderer->renderFrame(true);
    const std::vector<std::string> draws = Draws();
    std::vector<std::string> lines;
    for (const std::string& d : draws) {
        if (d.rfind("DrawPrimitive 2 ", 0) == 0) lines.push_back(d);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "DrawPrimitive 2 0 16384");
    EXPECT_EQ(lines[1], "DrawPrimitive 2 0 3616");
    EXPECT_EQ(renderer->debugLineVertexCount(), 0u);
}

TEST_F(RenderQueueTest, OcclusionCountIsRescaledToTheVirtualScreenAndHalved) {
    renderer->setScreenWidth(800, true);
    fake->config().queryResult = 400000;
    renderer->beginFrame(7);
    renderer->setCountNextBatch(1);
    Batch(false, 17, 3);
    Batch(false, 17, 6);  // only the next batch after the request is counted
    renderer->renderFrame(true);
    std::vector<std::string> issued;
    for (const std::string& c : fake->log().calls) {
        if (c.rfind("Issue", 0) == 0 || c.rfind("DrawPrimitive", 0) == 0) issued.push_back(c);
    }
    ASSERT_EQ(issued.size(), 4u);
    EXPECT_EQ(issued[0], "Issue begin");
    EXPECT_EQ(issued[1], "DrawPrimitive 4 0 1");
    EXPECT_EQ(issued[2], "Issue end");
    EXPECT_EQ(renderer->visiblePixelCount(), 128000);
    fake->config().queryResult = 999999999;
    renderer->beginFrame(7);
    renderer->setCountNextBatch(1);
    Batch(false, 17, 3);
    LogCapture log;
    renderer->renderFrame(true);
    EXPECT_TRUE(log.contains("Pixels drawn exceeds screen: 999999999"));
    EXPECT_EQ(renderer->visiblePixelCount(), 153600);
    fake->config().queryResult.reset();
    renderer->setScreenWidth(640, true);
}

// The order of one frame's lists, as the device receives the draws.
TEST_F(RenderQueueTest, PassesDrawInTheirOrder) {
    // Meshes told apart by their vertex counts, batches by their places in the pool.
    auto sky = MakeMesh(10), nearMesh = MakeMesh(11, 1, 2), farMesh = MakeMesh(12), second = MakeMesh(13);
    auto env = MakeMesh(14), inset = MakeMesh(15), hidden = MakeMesh(16), later = MakeMesh(17);
    renderer->setScreenLayer(1, 0);
    Batch(false, 17, 3);  // vertices 0-2, layer 1: first
    renderer->setScreenLayer(0, 0);
    Batch(false, 17, 6);  // 3-8, layer 0: last
    Submit(farMesh.get(), 30);
    Submit(nearMesh.get(), 10);
    renderer->setEnvMapPass(1);
    Submit(env.get(), 1);
    renderer->setEnvMapPass(0);
    renderer->setSkyPass(1);
    Submit(sky.get(), 1000);
    renderer->setSkyPass(0);
    renderer->setLandObjectPass(1);
    Submit(second.get(), 5);
    renderer->setLandObjectPass(0);
    Batch(true, 16, 9);   // 9-17: after the meshes of class 11
    Batch(true, 5, 12);   // 18-29: before them
    renderer->setDrawPriority(9);
    renderer->setViewport(0, 0, 640, 480, 0, 1, true, true);
    Submit(hidden.get(), 1);  // priority 9 is never drawn
    renderer->setDrawPriority(3);
    renderer->setViewport(0, 0, 320, 240, 0, 1, true, true);
    Submit(inset.get(), 1);  // an inset: cleared to black first
    renderer->setDrawPriority(1);
    renderer->setViewport(0, 0, 640, 480, 0, 1, true, true);
    Submit(later.get(), 1);  // priority 1: after the first view, before the inset
    renderer->setDrawPriority(2);
    renderer->setViewport(0, 0, 640, 480, 0, 1, true, true);
    Batch(true, 22, 15);  // 30-44: a view that begins with class 22 draws it under limit 10
    renderer->setDrawPriority(0);
    renderer->renderFrame(true);

    const std::vector<std::string> expected = {
        "Clear 7 FF000000",                   // the frame's clear (with stencil)
        "DrawPrimitive 4 0 1",                // screen layer 1
        "DrawIndexedPrimitive 4 0 0 10 0 1",  // the sky
        "DrawIndexedPrimitive 4 0 0 13 0 1",  // the second list
        "DrawPrimitive 4 18 4",               // world batches below class 10
        "DrawIndexedPrimitive 4 0 0 11 0 1",  // class 11, near to far...
        "DrawIndexedPrimitive 4 0 0 12 0 1",
        "DrawIndexedPrimitive 4 0 0 14 0 1",  // ...then class 20
        "DrawIndexedPrimitive 4 0 0 11 0 1",  // translucent pass, far to near: the near mesh's second group
        "DrawPrimitive 4 9 3",                // the other world batches
        "DrawIndexedPrimitive 4 0 0 17 0 1",  // priority 1
        "DrawPrimitive 4 30 5",               // priority 2
        "Clear 3 FF000000",                   // priority 3: opaque black, not magenta
        "DrawIndexedPrimitive 4 0 0 15 0 1",
        "Clear 4 00000000",                   // the stencil, since layer 1 drew something
        "DrawPrimitive 4 3 2",                // screen layer 0
    };
    EXPECT_EQ(Draws(), expected);
}

TEST_F(RenderQueueTest, BonePalettesLoadThreeRegistersABone) {
    auto mesh = MakeMesh(3);
    mesh->AddBonePalette(0, {2, 0, 1});
    D3DMATRIX bones[3] = {Identity(), Identity(), Translation(7, 8, 9)};
    const float depths[2] = {1, 2};
    renderer->submitMesh(mesh.get(), nullptr, nullptr, depths, 0, 0, bones, 0, mesh.get(), 0);
    renderer->renderFrame(true);
    std::vector<std::string> bonesLoaded;
    for (const std::string& c : fake->log().calls) {
        if (c.rfind("SetVertexShaderConstantF 3", 0) == 0 && c != "SetVertexShaderConstantF 31 1") bonesLoaded.push_back(c);
    }
    EXPECT_EQ(bonesLoaded, (std::vector<std::string>{"SetVertexShaderConstantF 32 3", "SetVertexShaderConstantF 35 3",
                                                     "SetVertexShaderConstantF 38 3"}));
    // Bone 2 (the translation) is the first of the palette: its transposed rows end in 7, 8, 9.
    const float* c32 = Direct3D::getInstance()->applied().vertexConstants[32];
    EXPECT_FLOAT_EQ(c32[3], 7.0f);
    EXPECT_FLOAT_EQ(Direct3D::getInstance()->applied().vertexConstants[33][3], 8.0f);
}

// Stencil masks take references 1 and 2 in one layer; without a stencil buffer the
// masks and what they mask are not drawn at all.
struct StencilMaskTest : RenderQueueTest {
    explicit StencilMaskTest(std::vector<D3DFORMAT> depth = {D3DFMT_D24S8}) : RenderQueueTest(std::move(depth)) {}
    std::vector<std::string> MaskFrame() {
        Batch(false, 17, 3);  // plain
        renderer->setMaskMode(1);
        Batch(false, 17, 6);  // mask 1
        renderer->setMaskMode(2);
        Batch(false, 17, 9);  // masked by 1
        renderer->setMaskMode(1);
        Batch(false, 17, 12);  // mask 2
        renderer->setMaskMode(2);
        Batch(false, 17, 15);  // masked by 2
        renderer->setMaskMode(0);
        renderer->renderFrame(true);
        std::vector<std::string> out;
        for (const std::string& c : fake->log().calls) {
            if (c.rfind("DrawPrimitive", 0) == 0 || c.rfind("SetRenderState 57 ", 0) == 0) out.push_back(c);
        }
        return out;
    }
};
struct NoStencilTest : StencilMaskTest {
    NoStencilTest() : StencilMaskTest({D3DFMT_D16}) {}
};

TEST_F(StencilMaskTest, MasksTakeReferencesOneAndTwo) {
    ASSERT_TRUE(Direct3D::getInstance()->hasStencil());
    EXPECT_EQ(MaskFrame(), (std::vector<std::string>{"DrawPrimitive 4 0 1", "SetRenderState 57 1",
                                                     "DrawPrimitive 4 3 2", "DrawPrimitive 4 9 3",
                                                     "SetRenderState 57 2", "DrawPrimitive 4 18 4",
                                                     "DrawPrimitive 4 30 5"}));
}

TEST_F(NoStencilTest, MaskedSegmentsAreNotDrawn) {
    ASSERT_FALSE(Direct3D::getInstance()->hasStencil());
    EXPECT_EQ(MaskFrame(), (std::vector<std::string>{"DrawPrimitive 4 0 1"}));
}

}  // namespace

} // namespace render_list_test
