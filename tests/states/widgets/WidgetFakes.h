#pragma once
// Shared by the widget tests: a picture of a chosen size that records every draw, and
// a fixture that runs the widgets on a step time the test sets.

#include "Headless.h"
#include "scene/PCMaterial.h"
#include "states/StateServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace widgettest {

struct FakePicture : PCMaterial {
    struct Call {
        int32_t x, y;
        uint32_t depth;
        int32_t w, h;
        float angle;
        uint32_t colour;
    };
    FakePicture(int32_t w, int32_t h) : w(w), h(h) {}
    int32_t GetWidth() const override { return w; }
    int32_t GetHeight() const override { return h; }
    void Draw2DRotated(int32_t x, int32_t y, uint32_t depth, int32_t dw, int32_t dh, float angle,
                       uint32_t colour) override {
        calls.push_back({x, y, depth, dw, dh, angle, colour});
    }
    void Draw2D(int32_t x, int32_t y, uint32_t depth, int32_t dw, int32_t dh, uint32_t colour, bool) override {
        calls.push_back({x, y, depth, dw, dh, 0.0f, colour});
    }
    void Draw2DNatural(int32_t x, int32_t y, uint32_t depth) override {
        calls.push_back({x, y, depth, w, h, 0.0f, 0xFFFFFFFFu});
    }
    int32_t w, h;
    std::vector<Call> calls;
};

struct StepTest : testing::Test {
    void SetUp() override { States::SetStepTimeSource(&dt); }
    void TearDown() override { States::SetStepTimeSource(nullptr); }
    // Runs `seconds` of steps through `update`.
    template <class F>
    void Run(float seconds, F update) {
        const int steps = int(seconds / dt + 0.5f);
        for (int i = 0; i < steps; ++i) update();
    }
    float dt = 0.01f;
};

} // namespace widgettest
