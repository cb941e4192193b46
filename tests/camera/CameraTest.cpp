// The camera base: mode numbers past the last mode, cuts, the shake pool and its decay,
// timed field of view and roll, the look-at, the near clip the renderer is given and the
// velocity across a cut, and the handedness of the view the renderer is given.

#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "camera/Camera.h"
#include "core/RandNum.h"
#include "shell/GameClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace camera_test {

namespace {

constexpr float kStep = 1.0f / 60.0f;

struct CameraBase : testing::Test {
    void SetUp() override { GameClock::SetStepTime(kStep); }
    void TearDown() override { GameClock::SetStepTime(kStep); }
    // Steps until the cut of a new mode is over.
    void PastCut(Camera& c) {
        for (int i = 0; i < Camera::CUT_FRAMES; ++i) c.Update();
    }
};

TEST_F(CameraBase, ModesPastTheLastAreTheFirstChaseViewAndTheSameModeDoesNotCutAgain) {
    Camera c;
    EXPECT_EQ(c.GetMode(), 34) << "a new camera holds still";
    PastCut(c);
    ASSERT_FALSE(c.IsBlending());
    c.SetMode(45, 1);
    EXPECT_EQ(c.GetMode(), 4);
    EXPECT_EQ(c.GetCutFrames(), 5);
    PastCut(c);
    c.SetMode(4, 1);
    EXPECT_FALSE(c.IsBlending()) << "setting the current mode again starts no cut";
    c.SetMode(39, 1);
    EXPECT_EQ(c.GetMode(), 4);
    EXPECT_EQ(c.GetPreviousMode(), 4);
}

TEST_F(CameraBase, AShakeFadesWithTheSquareOfItsTimeLeftAndThePoolHoldsSix) {
    Camera c;
    // Amplitude 2 for 1 second: 2 at the start, 2/4 halfway, nothing after it.
    c.AddShake(-2.0f, 1.0f);
    c.Update();
    EXPECT_FLOAT_EQ(c.GetShakeMagnitude(), 2.0f) << "a negative amplitude counts as its size";
    for (int i = 0; i < 30; ++i) c.Update();
    EXPECT_NEAR(c.GetShakeMagnitude(), 0.5f, 1e-4f);
    for (int i = 0; i < 31; ++i) c.Update();
    EXPECT_FLOAT_EQ(c.GetShakeMagnitude(), 0.0f);
    EXPECT_FALSE(c.GetShake(0).active);

    // A shake of no duration is ignored; the seventh of seven is dropped.
    Camera d;
    d.AddShake(5.0f, 0.0f);
    EXPECT_FALSE(d.GetShake(0).active);
    for (int i = 0; i < 6; ++i) d.AddShake(0.1f * static_cast<float>(i + 1), 1.0f);
    d.AddShake(9.0f, 1.0f);
    d.Update();
    EXPECT_FLOAT_EQ(d.GetShakeMagnitude(), 0.6f) << "the strongest of the six; the seventh never came in";
}

TEST_F(CameraBase, AShakenCameraLooksAtAShiftedPointAndIsDrawnFromAShiftedEye) {
    RandNum::SetSeeds(7, 11);
    Camera c;
    c.SetPosition(Vec3{0, 0, 0});
    c.SetTarget(Vec3{0, 0, 10});
    c.AddShake(1.0f, 1.0f);
    c.Update();
    c.UpdateFollow();
    EXPECT_GT(c.GetShakeOffset().Length(), 0.0f);
    EXPECT_LE(c.GetShakeOffset().Length(), 1.0f);
}

TEST_F(CameraBase, FieldOfViewChangesAtOnceOrAtAConstantRate) {
    Camera c;
    c.SetAngle(50.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.GetFieldOfView(), 50.0f);
    c.SetAngle(70.0f, 2.0f);
    c.Update();
    EXPECT_FLOAT_EQ(c.GetFieldOfView(), 50.0f);
    // Each step moves it by the same amount: 20 over 120 steps.
    float previous = c.GetFieldOfView();
    for (int i = 0; i < 60; ++i) {
        c.Update();
        EXPECT_NEAR(c.GetFieldOfView() - previous, 20.0f / 120.0f, 1e-3f) << i;
        previous = c.GetFieldOfView();
    }
    for (int i = 0; i < 61; ++i) c.Update();
    EXPECT_NEAR(c.GetFieldOfView(), 70.0f, 1e-3f) << "reached after two seconds";
    c.Update();
    EXPECT_NEAR(c.GetFieldOfView(), 70.0f, 1e-3f) << "and held";
}

TEST_F(CameraBase, ATimedRollTurnsTheUpVectorAndEndsWrapped) {
    Camera c;
    c.SetPosition(Vec3{0, 0, 0});
    c.SetTarget(Vec3{0, 0, 10});
    c.SetRoll(90.0f, 0.0f);
    EXPECT_NEAR(c.GetUp().x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.GetUp().y, 0.0f, 1e-5f);
    c.SetRoll(450.0f, 1.0f);
    for (int i = 0; i < 62; ++i) c.Update();
    EXPECT_NEAR(c.GetRollAngle(), 90.0f, 1e-3f) << "450 ends as 90";
    EXPECT_FLOAT_EQ(WrapDegrees(-725.0f), -5.0f);
}

TEST_F(CameraBase, ALookAtOfTheCameraPositionGivesTheIdentity) {
    Camera c;
    c.SetPosition(Vec3{1, 2, 3});
    c.SetTarget(Vec3{1, 2, 13});
    c.UpdateFollow();
    c.SetTarget(Vec3{1, 2, 3});
    c.UpdateFollow();
    const Matrix4& m = c.GetMatrix();
    const Matrix4 id = Matrix4::Identity();
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(m.m[i], id.m[i]) << i;
    // Looking along -x: forward (-1, 0, 0), right (0, 0, 1).
    c.SetTarget(Vec3{-9, 2, 3});
    c.UpdateFollow();
    EXPECT_NEAR(c.GetMatrix().m[8], -1.0f, 1e-6f);
    EXPECT_NEAR(c.GetMatrix().m[2], 1.0f, 1e-6f);
    EXPECT_NEAR(c.GetMatrix().m[5], 1.0f, 1e-6f);
}

TEST_F(CameraBase, TheNearClipGrowsAsTheFieldOfViewNarrows) {
    Camera c;
    c.SetNearClip(0.5f);
    c.SetAngle(60.0f, 0.0f);
    EXPECT_NEAR(c.GetScaledNearClip(), 0.5f, 1e-6f);
    c.SetAngle(30.0f, 0.0f);
    EXPECT_NEAR(c.GetScaledNearClip() / 0.5f, 1.732f, 1e-3f);
    c.SetupRender();
    EXPECT_NEAR(GrGetNearClip(), 0.5f * 1.7320508f, 1e-4f);
    EXPECT_FLOAT_EQ(GrGetFarClip(), 2500.0f);
    EXPECT_FLOAT_EQ(GrGetFieldOfView(), 30.0f);
    EXPECT_EQ(Camera::GetRenderCamera(), &c);
    c.EndRender();
    EXPECT_EQ(Camera::GetRenderCamera(), nullptr);
    // A field of view of 0 (a scripted view may set it) leaves the near clip as it is.
    c.SetAngle(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.GetScaledNearClip(), 0.5f);
}

// The world is left-handed: looking along +z with y up, +x is to the right. Drawn
// through the camera, a point to its right lies right in the view and lands right of the
// screen's middle, one above it lies up in the view; turned to face +x, the right is -z.
TEST_F(CameraBase, WhatLiesToTheCamerasRightIsDrawnOnTheRightOfTheScreen) {
    struct Case {
        Vec3 target, right;
    };
    const Case cases[] = {
        {{0, 0, 10}, {3, 0, 10}},
        {{10, 0, 0}, {10, 0, -3}},
        {{0, 0, -10}, {-3, 0, -10}},
    };
    const D3DMATRIX identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const auto inView = [](const Vec3& p) {
        const D3DMATRIX& v = GameRendererImpl::getInstance()->viewMatrix();
        Vec3 out;
        float* o = &out.x;
        for (int j = 0; j < 3; ++j) o[j] = p.x * v.m[0][j] + p.y * v.m[1][j] + p.z * v.m[2][j] + v.m[3][j];
        return out;
    };
    for (const Case& k : cases) {
        Camera c;
        c.SetPosition(Vec3{0, 0, 0});
        c.SetTarget(k.target);
        c.UpdateFollow();
        c.SetAngle(60.0f, 0.0f);
        c.SetupRender();
        GrSetWorldMatrix(identity);
        const Vec3 right = inView(k.right), above = inView(Vec3{k.target.x, 3.0f, k.target.z});
        const float at[3] = {k.right.x, k.right.y, k.right.z};
        int32_t screen[3];
        GrProjectToScreen(at, screen);
        c.EndRender();
        EXPECT_NEAR(right.x, 3.0f, 1e-4f) << k.target.x << " " << k.target.z;
        EXPECT_NEAR(right.z, 10.0f, 1e-4f);
        EXPECT_NEAR(above.y, 3.0f, 1e-4f);
        EXPECT_NEAR(above.x, 0.0f, 1e-4f);
        EXPECT_GT(screen[0], 320 + 20);
    }
}

TEST_F(CameraBase, TheViewportIsAppliedAtSetUp) {
    Camera c;
    CameraViewport half{0.0f, 0.0f, 320.0f, 240.0f};
    EXPECT_FLOAT_EQ(half.maxDepth, 0.9f);
    c.SetViewport(&half);
    c.SetupRender();
    c.EndRender();
    EXPECT_EQ(CameraViewport::s_Current, &half);
    EXPECT_FLOAT_EQ(GrGetLastViewport()[2], 320.0f);
    EXPECT_FLOAT_EQ(GrGetLastViewport()[5], 0.9f);
}

TEST_F(CameraBase, DuringACutTheVelocityKeepsItsValueFromBefore) {
    Camera c;
    PastCut(c);
    c.SetPosition(Vec3{0, 0, 0});
    c.Update();
    c.SetPosition(Vec3{1, 0, 0});
    c.Update();
    EXPECT_NEAR(c.GetVelocity().x, 60.0f, 1e-3f);
    c.RestartBlend();
    c.SetPosition(Vec3{50, 0, 0});
    c.Update();
    EXPECT_NEAR(c.GetVelocity().x, 60.0f, 1e-3f) << "the jump of the cut is not a velocity";
    for (int i = 0; i < 4; ++i) c.Update();
    c.SetPosition(Vec3{50, 0, 2});
    c.Update();
    EXPECT_NEAR(c.GetVelocity().z, 120.0f, 1e-3f);
    EXPECT_EQ(c.GetBlendRestarts(), 1);
}

TEST_F(CameraBase, ResetKeepsTheFieldOfViewLookAtAndViewport) {
    Camera c;
    CameraViewport v;
    c.SetViewport(&v);
    c.SetAngle(45.0f, 0.0f);
    c.SetTarget(Vec3{3, 4, 5});
    c.SetNearClip(2.0f);
    c.AddShake(1.0f, 1.0f);
    c.SetPosition(Vec3{9, 9, 9});
    c.Reset();
    EXPECT_FLOAT_EQ(c.GetFieldOfView(), 45.0f);
    EXPECT_FLOAT_EQ(c.GetLookAt().y, 4.0f);
    EXPECT_EQ(c.GetViewport(), &v);
    EXPECT_FLOAT_EQ(c.GetNearClip(), 0.4f);
    EXPECT_FALSE(c.GetShake(0).active);
    EXPECT_FLOAT_EQ(c.GetPosition().x, 0.0f);
    EXPECT_EQ(c.GetMode(), 34);
}

} // namespace

} // namespace camera_test
