#pragma once
// The GUI tests' fixture: the renderer opened on a recording device, a fixed step time
// of 1/60 s, and the rectangles that the 2D layer queued read back from its batches.

#include "BatchReader.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "TestSettings.h"
#include "core/LString.h"
#include "states/StateServices.h"
#include "states/gui/Focus.h"
#include "states/gui/MenuInput.h"
#include "states/gui/MenuItem.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// A rectangle as GrDrawFilledRect queued it (two triangles of one colour and depth).
struct QueuedRect {
    int32_t x, y, w, h;
    int32_t depth;
    uint32_t colour;
    bool operator==(const QueuedRect& o) const {
        return x == o.x && y == o.y && w == o.w && h == o.h && depth == o.depth && colour == o.colour;
    }
};

inline std::ostream& operator<<(std::ostream& out, const QueuedRect& r) {
    return out << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ", z " << r.depth << ", 0x" << std::hex
               << r.colour << std::dec << "}";
}

struct GuiFixture : testing::Test {
    GuiFixture() {
        FakeConfig config;
        config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
        fake = std::make_unique<FakeDirect3DScope>(config);
        TestSettingsClear();
    }
    void SetUp() override {
        States::SetStepTimeSource(&stepTime);
        lstring::InitSlots(200);
        renderer->setup(true);
        GrOpen(0, reinterpret_cast<HWND>(uintptr_t(0x1000)));
        ASSERT_TRUE(GrIsOpen());
        renderer->beginFrame(7);
        renderer->setBlendMode2D(-1);
        ResetMenuItemIds();
        MenuInput::ResetNavigation();
    }
    void TearDown() override {
        FocusManager::ReleaseGroup(nullptr);
        renderer->resetQueues(true);
        GrClose();
        TestSettingsClear();
        lstring::Release();
        States::SetStepTimeSource(nullptr);
    }
    // The rectangles queued since the last call (the queues are emptied).
    std::vector<QueuedRect> TakeRects() {
        std::vector<QueuedRect> out;
        const uint32_t n = renderer->screenBatchCount();
        for (uint32_t i = 0; i + 1 < n; i += 2) {
            const std::vector<QueuedVertex> a = ScreenBatchVertices(renderer, i);
            if (a.size() != 3) break;
            out.push_back({int32_t(std::lround(a[0].x)), int32_t(std::lround(a[0].y)),
                           int32_t(std::lround(a[1].x - a[0].x)), int32_t(std::lround(a[2].y - a[0].y)),
                           int32_t(std::lround(a[0].depth)), a[0].colour});
        }
        renderer->resetQueues(true);
        renderer->beginFrame(7);
        return out;
    }

    float stepTime = 1.0f / 60.0f;
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    std::unique_ptr<FakeDirect3DScope> fake;
};
