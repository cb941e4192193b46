// The sky scope: the names a sky gives its set, the lighting words on the renderer (the
// angle pairs passed second value first), the words without arguments, the time of day's
// range, the lens-flare definitions beyond their count, environment lights outside the
// table, names too long for their fields, and the model and clouds drawn around the
// camera.

#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/ScriptReader.h"
#include "scene/T_NODE.h"
#include "world/env/Sky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace sky_test {

namespace {

struct SkyScope : testing::Test {
    void SetUp() override { Sky::Reset(); }
    void TearDown() override { Sky::Reset(); }
    static void Read(const std::string& text, int32_t set = 0) {
        ScriptReader reader;
        ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "sky.txt"));
        Sky::ReadScript(reader, set);
        EXPECT_STREQ(reader.NextToken(), "AFTER");
    }
};

TEST_F(SkyScope, AnEmptyScopeNamesTheSetAndOnlyResetsTheSpecularBrightness) {
    GrSetLightColour(1, 2, 3);
    GrSetSpecularBrightness(0.3f);
    Read("dusk { } AFTER");
    const SkySet& set = Sky::GetSet(0);
    EXPECT_STREQ(set.archiveName, "dusk.arc");
    EXPECT_STREQ(set.modelName, "dusk");
    EXPECT_STREQ(set.instanceName, "e_dusk");
    EXPECT_FLOAT_EQ(GrGetSpecularBrightness(), 1.0f);
    int32_t r = 0, g = 0, b = 0;
    GrGetLightColour(&r, &g, &b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(Sky::GetTimeOfDay(), 0);
}

TEST_F(SkyScope, TheLightingWordsSetTheRenderer) {
    Read("noon { SKY-INSTANCE dome CLOUD-INSTANCE puffs ROTATE0 90 FOG0 10 20 30 40 SUNANGLE 30 120 "
         "AMBIENT-COLOUR 11 12 13 LIGHT-COLOUR 21 22 23 USER-COLOUR 31 32 33 USER2-COLOUR 41 42 43 "
         "USER-DIR 0 90 SPECULAR-BRIGHTNESS 9 SPECULAR-BRIGHTNESS-XBOX 0.5 BLOOM 1 2 3 "
         "FOG-PS2 1 2 3 4 0.5 0.5 AMBIENT-COLOUR-GC 1 2 3 TIME 1 } AFTER",
         1);
    const SkySet& set = Sky::GetSet(1);
    EXPECT_STREQ(set.modelName, "dome");
    EXPECT_STREQ(set.instanceName, "e_dome");
    EXPECT_STREQ(set.cloudName, "puffs");
    EXPECT_NEAR(set.rotation, 1.5707963f, 1e-5f);
    EXPECT_EQ(set.fog[0], 10);
    EXPECT_EQ(set.fog[3], 40);
    int32_t r = 0, g = 0, b = 0;
    GrGetAmbientColour(&r, &g, &b);
    EXPECT_EQ(g, 12) << "AMBIENT-COLOUR-GC is read and ignored";
    GrGetLightColour(&r, &g, &b);
    EXPECT_EQ(r, 21);
    GrGetUserColour(&r, &g, &b);
    EXPECT_EQ(b, 33);
    GrGetUser2Colour(&r, &g, &b);
    EXPECT_EQ(r, 41);
    EXPECT_FLOAT_EQ(GrGetSpecularBrightness(), 0.5f);
    float a0 = 0, a1 = 0;
    Sky::GetSunAngle(&a0, &a1);
    EXPECT_FLOAT_EQ(a0, 30.0f);
    EXPECT_FLOAT_EQ(a1, 120.0f);
    // SUNANGLE 30 120 passes 120 as the heading and 30 as the elevation; USER-DIR 0 90
    // a heading of 90 and an elevation of 0.
    float sun[3] = {}, user[3] = {};
    GrGetLightDir(sun);
    GrGetUserDir(user);
    const float k = std::cos(30.0f * 0.0174533f);
    EXPECT_NEAR(std::fabs(sun[1]), 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(sun[0]), std::sin(120.0f * 0.0174533f) * k, 1e-4f);
    EXPECT_NEAR(std::fabs(user[0]), 1.0f, 1e-4f);
    EXPECT_NEAR(user[1], 0.0f, 1e-4f);
    EXPECT_EQ(Sky::GetTimeOfDay(), 1);
}

TEST_F(SkyScope, WordsWithoutArgumentsRangesAndLimits) {
    LogCapture log;
    Read("t { TIME 2 TIME 4 TIME -1 MODEL1 7 NUMFLARES 2 LENSFLARE 0 1 0.5 2 1 2 3 4 LENSFLARE 1 2 0.5 2 1 2 3 4 "
         "LENSFLARE 2 3 0.5 2 1 2 3 4 LENSFLAREARC averyveryverylongflarename ENV-LIGHT 5 1 0 0 0 0 1 2 3 0 1 0 "
         "ENV-LIGHT 2 1 0.5 0.5 0.25 1 10 20 30 0 1 0 } AFTER");
    EXPECT_EQ(Sky::GetTimeOfDay(), 2) << "4 and -1 are outside 0..3";
    EXPECT_TRUE(log.contains("unrecognised word in Sky scope")) << "MODEL1 takes no argument: 7 is a word";
    ASSERT_EQ(Sky::GetFlareDefs().size(), 2u);
    EXPECT_EQ(Sky::GetFlareDefs()[1].image, 2);
    EXPECT_STREQ(Sky::GetFlareArchiveName(), "averyveryverylo");
    EXPECT_TRUE(log.contains("ENV-LIGHT 5 is outside 0 to 3"));
    const SkyEnvLight& light = Sky::GetEnvLight(2);
    EXPECT_EQ(light.set, 1);
    EXPECT_EQ(light.kindPlusOne, 2);
    EXPECT_EQ(light.c, 63);
    EXPECT_EQ(light.d, 255);
    EXPECT_EQ(light.g, 20);
    EXPECT_EQ(light.direction, (Vec3{-0.0f, -1.0f, -0.0f}));
    // Brightness scales too large for an int are held at its ends, not wrapped.
    Read("t { ENV-LIGHT 1 0 0 0 2e24 -2e24 1 2 3 0 1 0 } AFTER");
    EXPECT_EQ(Sky::GetEnvLight(1).c, INT32_MAX);
    EXPECT_EQ(Sky::GetEnvLight(1).d, INT32_MIN);

    // A name too long for the set's fields is cut (logged).
    log.clear();
    Read("abcdefghijklmnopqrstuvwxyz0123456789 { } AFTER");
    EXPECT_STREQ(Sky::GetSet(0).archiveName, "abcdefghijklmnopqrstuvwxyz01234");
    EXPECT_STREQ(Sky::GetSet(0).instanceName, "e_abcdefghijklmnopqrstuvwxyz012");
    EXPECT_TRUE(log.contains("is longer than 31 characters; it is cut"));
    EXPECT_TRUE(Sky::ReleaseStep());
}

TEST_F(SkyScope, AScopeThatEndsEarlyIsReported) {
    LogCapture log;
    ScriptReader reader;
    const std::string text = "cut { TIME 3";
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "sky.txt"));
    Sky::ReadScript(reader, 0);
    EXPECT_TRUE(log.contains("EOF encountered in Sky scope"));
    EXPECT_EQ(Sky::GetTimeOfDay(), 3);
}

} // namespace

// A sky model that notes what the renderer's sky drawing does with it.
class SkyModelSpy : public T_NODE {
public:
    void SetWorldMatrix(const float* m) override { std::copy(m, m + 16, matrix); }
    void SetAlpha(float a) override { alpha = a; }
    bool Draw() override {
        ++draws;
        return true;
    }
    float matrix[16] = {};
    float alpha = -1.0f;
    int draws = 0;
};

// The set's model and clouds are drawn around the camera, turned by the set's
// rotation, once the game world has handed the renderer its scene calls.
TEST_F(SkyScope, TheModelAndTheCloudsDrawAroundTheCamera) {
    Read("noon { CLOUD-INSTANCE puffs ROTATE0 90 } AFTER");
    SkyModelSpy model, clouds;
    Sky::GetSet(0).model = &model;
    Sky::GetSet(0).clouds = &clouds;
    Sky::InstallDrawCalls();
    GrSetCameraPosition(100.0f, 50.0f, -20.0f);
    Sky::DrawModel();
    Sky::DrawClouds();
    for (const SkyModelSpy* spy : {&model, &clouds}) {
        EXPECT_EQ(spy->draws, 1);
        EXPECT_FLOAT_EQ(spy->alpha, 1.0f);
        EXPECT_FLOAT_EQ(spy->matrix[12], 100.0f);
        EXPECT_FLOAT_EQ(spy->matrix[13], 50.0f);
        EXPECT_FLOAT_EQ(spy->matrix[14], -20.0f);
        // A quarter turn about y: the first row (cos, 0, -sin).
        EXPECT_NEAR(spy->matrix[2], -1.0f, 1e-5f);
    }
    // The set does not own these: forget them before the reset releases the set.
    Sky::GetSet(0).model = Sky::GetSet(0).clouds = nullptr;
    GrSetSkyInstanceCalls(nullptr);
}

} // namespace sky_test
