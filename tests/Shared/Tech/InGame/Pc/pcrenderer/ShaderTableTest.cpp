// The shader tables and the environment cube targets on a recording device: finding
// rows by id, making shaders current through the command list, the objects' life
// through open, reset and release, and the cube targets' buffers.

#include "Shared/Tech/InGame/Pc/pcrenderer/EnvironmentCubeTarget.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"
#include "TestSettings.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <set>

namespace shader_table_test {

namespace {

HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1000)); }

struct ShaderTableTest : testing::Test {
    ShaderTableTest() {
        FakeConfig config;
        config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
        fake = std::make_unique<FakeDirect3DScope>(config);
        TestSettingsClear();
    }
    void Open() {
        renderer->setup(true);
        GrOpen(0, FakeWindow());
        ASSERT_TRUE(GrIsOpen());
    }
    ~ShaderTableTest() override {
        GrClose();
        TestSettingsClear();
    }
    size_t Commands(uint32_t kind) const {
        size_t n = 0;
        const Direct3D* d = Direct3D::getInstance();
        for (uint32_t i = 0; i < d->commandCount(); ++i) n += d->commands()[i].kind == kind;
        return n;
    }
    std::unique_ptr<FakeDirect3DScope> fake;
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
};

TEST_F(ShaderTableTest, UnknownIdsFallBackToRowZeroWithTheirMessage) {
    LogCapture log;
    EXPECT_EQ(GrFindVertexShader(26), &VertexShaderTable[0]);
    EXPECT_TRUE(log.contains("ERROR - Unknown vertex shader: 26\n"));
    EXPECT_EQ(GrFindVertexShader(25), &VertexShaderTable[25]);
    // Before the renderer opens no row has an object: even a valid id falls back.
    log.clear();
    EXPECT_EQ(GrFindPixelShader(3), nullptr);
    EXPECT_TRUE(log.contains("ERROR - Unknown Pixel shader: 3\n"));
    for (uint32_t i = 0; i < kVertexShaderCount; ++i) EXPECT_EQ(VertexShaderTable[i].id, i);
    for (uint32_t i = 0; i < kPixelShaderCount; ++i) EXPECT_EQ(PixelShaderTable[i].id, i);
}

TEST_F(ShaderTableTest, OpeningMakesEveryRowsObjectsAndReleaseDropsThem) {
    Open();
    std::set<const void*> declarations;
    for (const VertexShaderEntry& row : VertexShaderTable) {
        ASSERT_NE(row.shader, nullptr) << row.sourceName;
        EXPECT_NE(row.shader->shader(), nullptr) << row.sourceName;
        EXPECT_STREQ(row.shader->sourceName(), row.sourceName);
        declarations.insert(row.declaration);
    }
    EXPECT_EQ(declarations.size(), kVertexShaderCount);  // one declaration per row
    for (const PixelShaderEntry& row : PixelShaderTable) {
        ASSERT_NE(row.shader, nullptr) << row.sourceName;
        EXPECT_NE(row.shader->shader(), nullptr) << row.sourceName;
    }
    // Rows 1 and 7: the same program, separate objects, declarations and layouts.
    EXPECT_EQ(VertexShaderTable[1].program, VertexShaderTable[7].program);
    EXPECT_STREQ(VertexShaderTable[7].sourceName, "Lit_Simple.vhl");
    EXPECT_NE(VertexShaderTable[1].shader, VertexShaderTable[7].shader);
    EXPECT_NE(VertexShaderTable[1].layout, VertexShaderTable[7].layout);
    EXPECT_EQ(GrFindPixelShader(28), PixelShaderTable[28].shader);

    // A reset keeps the shader objects (they are not device-bound here).
    VertexShader* kept = VertexShaderTable[4].shader;
    PixelShader* keptPixel = PixelShaderTable[4].shader;
    EXPECT_TRUE(renderer->reset());
    EXPECT_EQ(VertexShaderTable[4].shader, kept);
    EXPECT_EQ(PixelShaderTable[4].shader, keptPixel);

    GrClose();
    for (const VertexShaderEntry& row : VertexShaderTable) {
        EXPECT_EQ(row.shader, nullptr);
        EXPECT_EQ(row.declaration, nullptr);
    }
    for (const PixelShaderEntry& row : PixelShaderTable) EXPECT_EQ(row.shader, nullptr);
    EXPECT_EQ(fake->log().liveResources, 0);
}

TEST_F(ShaderTableTest, SettingTheSameShaderTwiceQueuesOnceUnlessForcing) {
    Open();
    Direct3D* d = Direct3D::getInstance();
    d->flushStates();
    renderer->setPixelShaderById(PS_FILTER_SEPIA);
    renderer->setPixelShaderById(PS_FILTER_SEPIA);
    EXPECT_EQ(Commands(RC_PIXEL_SHADER), 1u);
    d->setForcing(true);
    renderer->setPixelShaderById(PS_FILTER_SEPIA);
    renderer->setPixelShaderById(PS_FILTER_SEPIA);
    d->setForcing(false);
    EXPECT_EQ(Commands(RC_PIXEL_SHADER), 3u);
    // Setting a vertex shader leaves the declaration alone.
    renderer->setVertexShaderById(VS_SKINNED);
    EXPECT_EQ(d->requested().vertexShader, VertexShaderTable[VS_SKINNED].shader->shader());
    EXPECT_EQ(Commands(RC_DECLARATION), 0u);
    d->flushStates();
}

TEST_F(ShaderTableTest, ShadersTheDeviceRefusesLeaveTheirRowsWithoutAShader) {
    fake->config().shaderResult = D3DERR_INVALIDCALL;
    Open();
    for (const VertexShaderEntry& row : VertexShaderTable) {
        ASSERT_NE(row.shader, nullptr);
        EXPECT_EQ(row.shader->shader(), nullptr);
    }
    ASSERT_NE(PixelShaderTable[0].shader, nullptr);
    EXPECT_EQ(PixelShaderTable[0].shader->shader(), nullptr);
    renderer->setVertexShaderById(VS_CUBIC);
    EXPECT_EQ(Direct3D::getInstance()->requested().vertexShader, nullptr);  // no shader is set
}

TEST_F(ShaderTableTest, EnvironmentCubesAreMadeAtOpenAndCleared) {
    Open();
    for (uint32_t mode = 0; mode < GameRendererImpl::kEnvMapCount; ++mode) {
        EXPECT_TRUE(renderer->envMap(mode).created());
        EXPECT_EQ(renderer->envMap(mode).size(), 256u);
        EXPECT_NE(renderer->envMap(mode).getTexture(), nullptr);
        EXPECT_NE(renderer->envMap(mode).getDepthSurface(5), nullptr);
    }
    // Every face was the target of a clear, and the back buffer is the target again.
    size_t faces = fake->log().count("SetRenderTarget face");
    EXPECT_EQ(faces, 18u);
    EXPECT_EQ(fake->log().calls.back().rfind("Set", 0), 0u);
    // Mode 0 on an open renderer clears every face again; a new size remakes the cubes.
    fake->log().clear();
    renderer->setEnvMapMode(0);
    EXPECT_EQ(fake->log().count("SetRenderTarget face"), 18u);
    EXPECT_EQ(GameRendererImpl::getEnvMapMode(), 0);
    renderer->requestEnvMapRefresh(0);
    renderer->setEnvMapSize(128, false);
    EXPECT_EQ(renderer->envMap(2).size(), 128u);
    EXPECT_TRUE(renderer->takeEnvMapRefresh());
    // The same size again does nothing.
    IDirect3DCubeTexture9* cube = renderer->envMap(0).getTexture();
    renderer->setEnvMapSize(128, false);
    EXPECT_EQ(renderer->envMap(0).getTexture(), cube);
    EXPECT_FALSE(renderer->takeEnvMapRefresh());
    renderer->setEnvMapSize(256, true);
    renderer->setEnvMapMode(3);
}

TEST_F(ShaderTableTest, CubeTargetsSwapOnlyAfterAllSixFaces) {
    Open();
    EnvironmentCubeTarget single;
    ASSERT_TRUE(single.init(64, false));
    EXPECT_FALSE(single.init(32, false));  // already made: nothing changes
    EXPECT_EQ(single.size(), 64u);
    IDirect3DSurface9* face = nullptr;
    for (uint32_t f = 0; f < 6; ++f) {
        ASSERT_EQ(single.getFaceSurface(f, 0, &face), D3D_OK);
        face->Release();
    }
    EXPECT_EQ(single.facesTaken(), 0u);  // single-buffered: nothing counted
    EXPECT_EQ(single.frontSelector(), 1);

    EnvironmentCubeTarget twin;
    ASSERT_TRUE(twin.init(64, true));
    IDirect3DCubeTexture9* sampled = twin.getTexture();
    IDirect3DSurface9* drawnDepth = twin.getDepthSurface(0);
    for (int i = 0; i < 6; ++i) {  // the same face six times flips nothing
        ASSERT_EQ(twin.getFaceSurface(0, 0, &face), D3D_OK);
        face->Release();
    }
    EXPECT_EQ(twin.getTexture(), sampled);
    for (uint32_t f : {5u, 3u, 3u, 1u, 2u, 4u}) {  // any order, repeats allowed
        ASSERT_EQ(twin.getFaceSurface(f, 0, &face), D3D_OK);
        face->Release();
    }
    EXPECT_NE(twin.getTexture(), sampled);  // the faces drawn are sampled now
    EXPECT_EQ(twin.getDepthSurface(0) == drawnDepth, false);
    EXPECT_EQ(twin.facesTaken(), 0u);
    EXPECT_EQ(twin.getFaceSurface(6, 0, &face), D3DERR_INVALIDCALL);

    twin.release();
    EXPECT_FALSE(twin.created());
    EXPECT_EQ(twin.getTexture(), nullptr);
    EXPECT_TRUE(twin.init(32, false));  // made again after a release
}

}  // namespace

} // namespace shader_table_test
