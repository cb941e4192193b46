#pragma once
// The demo model's archive streamed from the assembled game tree onto the GL-backed
// device in SDL's offscreen driver, for tests that draw its nodes and read the frame
// back. The frame helpers put the camera at the origin looking along +z.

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
#include "shell/pc/PCArchiveFileManager.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

class DemoModelRender : public testing::Test {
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

    static D3DMATRIX Identity() {
        D3DMATRIX m{};
        m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
        return m;
    }
    // A frame under a flat projection (clip = x, y, z / 100): a world unit is 320
    // pixels across and 240 up, screen x = 320 + 320 x, y = 240 - 240 y.
    TestImage FlatFrame(const std::function<void()>& draw) {
        D3DMATRIX flat = Identity();
        flat.m[2][2] = 0.01f;
        renderer->beginFrame(7);
        GrSetCameraPosition(0.0f, 0.0f, 0.0f);
        renderer->setViewMatrix(Identity());
        renderer->setProjectionMatrix(flat);
        GrSetAmbientColour(255, 255, 255);
        draw();
        return EndFrame();
    }
    TestImage EndFrame() {
        EXPECT_GE(renderer->renderFrame(true), 0);
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
        return image;
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    ArchivePC* archive = nullptr;
};

inline bool Lit(uint32_t c) { return (c & 0x00FFFFFFu) != 0; }
