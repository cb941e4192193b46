#pragma once
// A fixture with the renderer opened over a recording device (one 640 x 480 adapter) and
// a frame begun, so that what a test draws stays queued in the renderer's batches for it
// to read; everything is closed again at the end.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "TestSettings.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

struct RecordingRendererTest : testing::Test {
    RecordingRendererTest() {
        FakeConfig config;
        config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
        fake = std::make_unique<FakeDirect3DScope>(config);
        TestSettingsClear();
    }
    void SetUp() override {
        renderer->setup(true);
        GrOpen(0, reinterpret_cast<HWND>(uintptr_t(0x1000)));
        ASSERT_TRUE(GrIsOpen());
        renderer->beginFrame(7);
    }
    void TearDown() override {
        renderer->resetQueues(true);
        GrClose();
        TestSettingsClear();
    }
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    std::unique_ptr<FakeDirect3DScope> fake;
};
