// Animation graphs on the GL-backed device in SDL's offscreen driver, over the demo
// archives of the assembled game tree: the demo figure posed by its graph halfway
// through the transition from its idle to its look with the head node turning the head,
// seen from above; and the figure seen through the cut-scene camera that CUTSCENE01's
// path places at set times of its shot.

#include "TestWindow.h"
#include "ArchiveSettle.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "core/ScriptReader.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimMixers.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/anim/CutSceneCameraPath.h"
#include "DemoFigure.h"
#include "scene/anim/HeadAnimNode.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace anim_graph_render_test {

namespace {

constexpr float kPi = 3.14159265f;

class AnimGraphRenderTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string data = GV_GAME_DATA_DIR;
        if (!std::filesystem::exists(data + "/cdfiles.dat")) GTEST_SKIP() << "the game tree has not been assembled";
        D3D9ClearCreationFaults();
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        RegisterRendererArchiveTypes();
        AnimNodePool::Init(160);
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
    }
    void TearDown() override {
        UnloadAllArchives();
        AnimNodePool::FreeAll();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
        GrClose();
    }
    ArchivePC* Stream(const char* name) {
        auto* a = static_cast<ArchivePC*>(StreamArchive(name, -1));
        UpdateArchivesUntilSettled(a);
        EXPECT_EQ(a->GetState(), ARCHIVE_LOADED) << name;
        return a;
    }
    // The demo figure (unposed, at the origin) from its archive.
    T_INSTANCE* Figure() {
        figureArchive = Stream("DEMOFIGURE");
        return static_cast<T_INSTANCE*>(figureArchive->FindModelAfter("DEMOFIGURE", false));
    }
    TestImage Draw(T_INSTANCE* model, const D3DMATRIX* view, const D3DMATRIX& projection) {
        renderer->beginFrame(7);
        if (view != nullptr) renderer->setViewMatrix(*view);
        renderer->setProjectionMatrix(projection);
        GrSetAmbientColour(255, 255, 255);
        EXPECT_TRUE(model->Draw());
        EXPECT_GE(renderer->renderFrame(true), 0);
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
        return image;
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    ArchivePC* figureArchive = nullptr;
};

// The pixel under a clip-space point.
uint32_t At(const TestImage& image, float clipX, float clipY) {
    return image.at(int((clipX + 1.0f) * 0.5f * float(image.width)), int((1.0f - clipY) * 0.5f * float(image.height)));
}
bool Red(uint32_t c) { return ((c >> 16) & 0xFFu) > 150 && ((c >> 8) & 0xFFu) < 100; }
bool Green(uint32_t c) { return ((c >> 8) & 0xFFu) > 150 && ((c >> 16) & 0xFFu) < 120; }

// The head's nose seen from above (screen x = 2 world x, screen up = 2 world z), at
// `degrees` to the figure's left of straight ahead, `r` from the head.
bool NoseAt(const TestImage& image, float degrees, float r) {
    const float a = degrees * kPi / 180.0f;
    return Red(At(image, -2.0f * r * std::sin(a), 2.0f * r * std::cos(a)));
}

TEST_F(AnimGraphRenderTest, TheFigureHalfwayThroughItsTurnWithTheHeadTurned) {
    T_INSTANCE* model = Figure();
    ASSERT_NE(model, nullptr);
    int32_t size = 0;
    void* text = figureArchive->GetFile("DemoFigure.txt", &size);
    ASSERT_NE(text, nullptr);
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text, size, "DemoFigure.txt"));
    EXPECT_STREQ(reader.NextToken(), "FIGUREGRAPH");
    DemoFigure figure;
    ASSERT_TRUE(figure.Read(reader, model, figureArchive));

    // The turn from the idle (its start: no sway, the neck straight) to the look (half
    // of its second: the neck at 15 degrees), held at its midpoint: the neck at 7.5.
    figure.Turn();
    TransitionAnimNode* turn = figure.GetTurn();
    ASSERT_EQ(figure.GetBody(), turn);
    turn->GetSecondChild()->SetTime(15.0f);
    turn->SetWeight(0.5f);
    // The look target lies at 90 degrees to the left; the head node turns the neck by at
    // most 40 degrees and the head by at most 30, at 1.5 and 2 radians a second: two
    // seconds of the head alone bring both to their limits, 77.5 degrees in all.
    HeadAnimNode* head = figure.GetHead();
    for (int i = 0; i < 20; ++i) {
        head->SamplePose(turn);
        head->Update(0.1f);
        figure.GetGraph().Update(0.0f);
        model->AdvanceAnim(0.0f);
    }
    EXPECT_FLOAT_EQ(turn->GetWeight(), 0.5f) << "the turn stays at its midpoint";

    D3DMATRIX above{};
    above.m[0][0] = 1.0f;
    above.m[1][2] = -1.0f;
    above.m[2][1] = 1.0f;
    above.m[3][2] = 5.0f;
    above.m[3][3] = 1.0f;
    D3DMATRIX flat{};
    flat.m[0][0] = flat.m[1][1] = 2.0f;
    flat.m[2][2] = 0.01f;
    flat.m[3][3] = 1.0f;
    const TestImage image = Draw(model, &above, flat);
    EXPECT_TRUE(NoseAt(image, 77.5f, 0.2f));
    EXPECT_TRUE(NoseAt(image, 77.5f, 0.45f));
    // Not where the turn's start (70) or end (85) would put it, nor straight ahead.
    EXPECT_FALSE(NoseAt(image, 70.0f, 0.45f));
    EXPECT_FALSE(NoseAt(image, 85.0f, 0.45f));
    EXPECT_FALSE(NoseAt(image, 0.0f, 0.3f));
}

// The game camera as the cut-scene drives it: the renderer's camera placed at the eye,
// looking at the target with y up (left = forward x up).
class RendererCamera : public CutSceneCamera {
public:
    void GetMatrix(float* out) override {
        for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    void SetPosition(const Vec3& p) override { eye = p; }
    void SetTarget(const Vec3& p) override { target = p; }
    void UpdateFollow() override {
        const Vec3 f = (target - eye).Normalised();
        const Vec3 left = f.Cross(Vec3{0, 1, 0}).Normalised();
        const Vec3 up = left.Cross(f);
        D3DMATRIX camera{};
        const Vec3 axes[3] = {left, up, f};
        for (int i = 0; i < 3; ++i) {
            camera.m[i][0] = (&axes[0].x)[i];
            camera.m[i][1] = (&axes[1].x)[i];
            camera.m[i][2] = (&axes[2].x)[i];
        }
        camera.m[3][0] = eye.x;
        camera.m[3][1] = eye.y;
        camera.m[3][2] = eye.z;
        camera.m[3][3] = 1.0f;
        GrSetCameraMatrices(camera);
    }
    Vec3 eye{}, target{};
};

TEST_F(AnimGraphRenderTest, TheCutSceneCameraViewAtSetTimesOfItsShot) {
    T_INSTANCE* figure = Figure();
    ASSERT_NE(figure, nullptr);
    ArchivePC* shot = Stream("CUTSCENE01");
    auto* scene = static_cast<T_INSTANCE*>(shot->FindModelAfter("CUTSCENE01", false));
    ASSERT_NE(scene, nullptr);
    RendererCamera camera;
    CutSceneCameraPath path;
    path.SetMainArchive(shot);
    path.Bind(&camera, scene);
    ScriptReader reader;
    const char script[] = "{ NUMANIMNODES 1 SINGLEANIMNODE 0 CAMSHOT 0 }";
    ASSERT_TRUE(reader.OpenBuffer(script, int(sizeof script - 1), "shot"));
    path.Read(reader, scene);
    ASSERT_NE(path.FindNode(0), nullptr);

    // A narrow lens (1 / tan of half the view = 4 both ways), near 0.1, far 100.
    D3DMATRIX lens{};
    lens.m[0][0] = lens.m[1][1] = 4.0f;
    lens.m[2][2] = 100.0f / 99.9f;
    lens.m[2][3] = 1.0f;
    lens.m[3][2] = -0.1f * lens.m[2][2];
    // CAMSHOT over its 60 frames: the eye from (0, 2, -8) to (4, 2, -6), the target from
    // (0, 1, 0) to (0, 1.5, 0), both in straight lines.
    const struct {
        float frame;
        Vec3 eye, target;
    } cases[] = {
        {0.0f, {0, 2, -8}, {0, 1, 0}},
        {30.0f, {2, 2, -7}, {0, 1.25f, 0}},
        {45.0f, {3, 2, -6.5f}, {0, 1.375f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        path.FindNode(0)->SetTime(c.frame);
        path.SetAnimation(path.FindNode(0));
        const TestImage image = Draw(figure, nullptr, lens);
        // Where a world point lands, by the camera the shot should give at this time.
        const Vec3 f = (c.target - c.eye).Normalised();
        const Vec3 right = Vec3{0, 1, 0}.Cross(f).Normalised();
        const Vec3 up = f.Cross(right);
        auto seen = [&](float x, float y, float z) {
            const Vec3 d = Vec3{x, y, z} - c.eye;
            const float depth = d.Dot(f);
            return At(image, 4.0f * d.Dot(right) / depth, 4.0f * d.Dot(up) / depth);
        };
        // The torso: 0.5 wide and 0.6 high around the spine at (0, 1.3, 0), facing z.
        EXPECT_TRUE(Green(seen(0.0f, 1.3f, 0.0f)));
        EXPECT_TRUE(Green(seen(-0.2f, 1.3f, 0.0f)));
        EXPECT_TRUE(Green(seen(0.2f, 1.3f, 0.0f)));
        EXPECT_TRUE(Green(seen(0.0f, 1.55f, 0.0f)));
        EXPECT_TRUE(Green(seen(0.0f, 1.05f, 0.0f)));
        EXPECT_FALSE(Green(seen(-0.32f, 1.3f, 0.0f)));
        EXPECT_FALSE(Green(seen(0.32f, 1.3f, 0.0f)));
        EXPECT_FALSE(Green(seen(0.0f, 1.67f, 0.0f)));
        EXPECT_FALSE(Green(seen(0.0f, 0.93f, 0.0f)));
    }
}

} // namespace

} // namespace anim_graph_render_test
