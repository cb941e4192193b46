// The demo model's skinned figure from the assembled game tree, drawn by its own Draw
// on the GL-backed device in SDL's offscreen driver: the quad deformed by its bone
// palette under a flat projection (clip = x, y, z / 100), at two frames of its walk.

#include "TestWindow.h"
#include "ArchiveSettle.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/SkinnedObject.h"
#include "scene/keyframes/ArchiveAnimation.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class SkinnedFigureRenderTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string data = GV_GAME_DATA_DIR;
        if (!std::filesystem::exists(data + "/cdfiles.dat")) GTEST_SKIP() << "the game tree has not been assembled";
        D3D9ClearCreationFaults();
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        RegisterRendererArchiveTypes();
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
        archive = static_cast<ArchivePC*>(StreamArchive("demomodel", -1));
        UpdateArchivesUntilSettled(archive);
        ASSERT_EQ(archive->GetState(), ARCHIVE_LOADED);
    }
    void TearDown() override {
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
        GrClose();
    }
    // The figure at `frame` of the walk, drawn at z 3.
    TestImage DrawAt(SkinnedObjectInstance* figure, float frame) {
        figure->SetAnimTimeTree(frame);
        figure->AdvanceAnim(0.0f);
        D3DMATRIX identity{};
        identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1.0f;
        D3DMATRIX flat = identity;
        flat.m[2][2] = 0.01f;
        renderer->beginFrame(7);
        renderer->setViewMatrix(identity);
        renderer->setProjectionMatrix(flat);
        GrSetAmbientColour(255, 255, 255);
        EXPECT_TRUE(figure->Draw());
        EXPECT_GE(renderer->renderFrame(true), 0);
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
        return image;
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    ArchivePC* archive = nullptr;
};

bool Lit(uint32_t c) { return (c & 0x00FFFFFFu) != 0; }

TEST_F(SkinnedFigureRenderTest, TheWalkBendsTheFiguresQuad) {
    auto* figure = static_cast<SkinnedObjectInstance*>(archive->GetInstance("FIGURE"));
    ASSERT_NE(figure, nullptr);
    ArchiveAnimation* walk = archive->FindAnimation("WALK");
    ASSERT_NE(walk, nullptr);
    walk->BindToSkin(figure);
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1};
    figure->SetMatrix(at);
    // Frame 0: the upright quad x -0.5..0.5, y 0..2: the middle half of the screen's
    // width above its centre (screen x 160..480, rows 0..240).
    const TestImage upright = DrawAt(figure, 0.0f);
    EXPECT_TRUE(Lit(upright.at(320, 120)));
    EXPECT_TRUE(Lit(upright.at(170, 10)));
    EXPECT_FALSE(Lit(upright.at(120, 120)));
    EXPECT_FALSE(Lit(upright.at(320, 300)));
    // Frame 10: the hips rise 0.1 and the spine turns 30 degrees about z at y 1, so
    // the upper edge swings sideways: a corner of the upright quad is left and the
    // quad reaches past one of its sides.
    const TestImage swayed = DrawAt(figure, 10.0f);
    EXPECT_TRUE(Lit(swayed.at(320, 120)));
    EXPECT_FALSE(Lit(swayed.at(320, 235))) << "the lower edge rose";
    const bool leftMoved = Lit(swayed.at(150, 20)) && !Lit(swayed.at(470, 20));
    const bool rightMoved = Lit(swayed.at(490, 20)) && !Lit(swayed.at(170, 20));
    EXPECT_TRUE(leftMoved || rightMoved);
}

} // namespace
