// The movers' lights: the ranking (a new best light moves the others down a slot), block
// lights within their capped reach and their set's rectangle (edges included), dynamic
// lights by kind (a cone away from the mover, a hard-edged cone, a light only allocated),
// the pool's limits, the renderer's lights while a mover is drawn, the light slots and
// the shadow projectors and their aim by the time of day.

#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "core/ScriptReader.h"
#include "scene/NodeRecord.h"
#include "scene/T_NODE.h"
#include "world/env/Sky.h"
#include "world/movers/Lights.h"
#include "world/movers/Mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lights_test {

namespace {

struct MoverLights : testing::Test {
    void SetUp() override { Lights::Reset(); }
    void TearDown() override { Lights::Reset(); }
    // An omnidirectional light at p (its source 1 above), reach r, colour 0x00BBGGRR.
    static DynamicLight* Omni(const Vec3& p, float r, uint32_t colour) {
        DynamicLight* l = Lights::AllocDynamicLight();
        EXPECT_NE(l, nullptr);
        l->kind = DynamicLight::OMNI;
        l->position = Vec3{p.x, p.y - 1.0f, p.z};
        l->reachSquared = r * r;
        l->colour = colour;
        l->on = 1;
        return l;
    }
};

TEST_F(MoverLights, ANewBestLightMovesTheOthersDownASlot) {
    LightSlot first, second, third;
    // Three white lights, each nearer (so stronger) than the one before, taken in list
    // order (the newest allocated first): far, then middle, then near.
    Omni(Vec3{1, 0, 0}, 10.0f, 0xFFFFFFu);
    Omni(Vec3{0, 0, 3}, 10.0f, 0xFFFFFFu);
    Omni(Vec3{0, 0, -5}, 10.0f, 0xFFFFFFu);
    Mover::ChooseLights(Vec3{0, 0, 0}, &first, &second, &third, nullptr);
    EXPECT_NEAR(first.direction.x, -1.0f, 1e-5f) << "the nearest first";
    EXPECT_NEAR(second.direction.z, -1.0f, 1e-5f) << "the middle one, pushed down from first";
    EXPECT_EQ(third.score, 0.0f) << "dynamic lights never reach the third slot";
    // Score: t^2 x luminance, t = 1 - d^2 / r^2 (white: luminance 1).
    const float t = 1.0f - 1.0f / 100.0f;
    EXPECT_NEAR(first.score, t * t, 1e-5f);
    EXPECT_NEAR(first.direction.Length(), 1.0f, 1e-5f);
}

TEST_F(MoverLights, DynamicLightsByKindAndThePool) {
    LightSlot first;
    DynamicLight* cone = Omni(Vec3{0, 0, 0}, 10.0f, 0xFFFFFFu);
    cone->kind = DynamicLight::CONE;
    cone->fullCosine = 0.9f;
    cone->cutOffCosine = 0.5f;
    struct Row {
        Vec3 direction;
        float brightness;
    } rows[] = {
        {{-1, 0, 0}, 0.0f},  // pointing away: nothing
        {{1, 0, 0}, 1.0f},   // straight at it: at or above the full cosine, f = 1
        {{0.7f, 0.714143f, 0}, (0.7f - 0.5f) / 0.4f}, // between the cosines
    };
    const float t = 1.0f - 4.0f / 100.0f;
    for (const Row& r : rows) {
        cone->direction = r.direction;
        Mover::ChooseLights(Vec3{2, 0, 0}, &first, nullptr, nullptr, nullptr);
        EXPECT_NEAR(first.brightness, r.brightness > 0.0f ? r.brightness * t * t : 0.0f, 1e-4f);
    }
    // Equal cosines: a hard edge, no division by zero.
    cone->fullCosine = cone->cutOffCosine = 0.9f;
    cone->direction = Vec3{1, 0, 0};
    Mover::ChooseLights(Vec3{2, 0, 0}, &first, nullptr, nullptr, nullptr);
    EXPECT_NEAR(first.brightness, t * t, 1e-5f);
    cone->direction = Vec3{0.7f, 0.714143f, 0};
    Mover::ChooseLights(Vec3{2, 0, 0}, &first, nullptr, nullptr, nullptr);
    EXPECT_EQ(first.score, 0.0f);
    // Only allocated (kind 1), even switched on: never chosen; the excluded one neither.
    cone->kind = DynamicLight::ALLOCATED;
    Mover::ChooseLights(Vec3{2, 0, 0}, &first, nullptr, nullptr, nullptr);
    EXPECT_EQ(first.score, 0.0f);
    cone->kind = DynamicLight::OMNI;
    Mover::ChooseLights(Vec3{2, 0, 0}, &first, nullptr, nullptr, cone);
    EXPECT_EQ(first.score, 0.0f);

    // 32 in all; freeing a free light changes nothing.
    for (int i = 1; i < Lights::DYNAMIC; ++i) ASSERT_NE(Lights::AllocDynamicLight(), nullptr);
    EXPECT_EQ(Lights::AllocDynamicLight(), nullptr);
    Lights::FreeDynamicLight(cone);
    EXPECT_EQ(Lights::GetDynamicCount(), 31);
    Lights::FreeDynamicLight(cone);
    EXPECT_EQ(Lights::GetDynamicCount(), 31);
    EXPECT_NE(Lights::AllocDynamicLight(), nullptr);
}

TEST_F(MoverLights, TheSlotsGoToTheRenderersLightsAndBlackWithoutALight) {
    LightSlot first, second, third;
    first.score = 1.0f;
    first.brightness = 0.5f;
    first.colour[0] = 200;
    first.colour[1] = 100;
    first.direction = Vec3{0, -1, 0};
    GrSetLightColour(9, 9, 9);
    Mover::ApplyLights(&first, &second, &third);
    int32_t r = 0, g = 0, b = 0;
    GrGetUserColour(&r, &g, &b);
    EXPECT_EQ(r, 100);
    EXPECT_EQ(g, 50);
    GrGetUser2Colour(&r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
    GrGetLightColour(&r, &g, &b);
    EXPECT_EQ(r + g + b, 0) << "a third slot without a light makes the main light black";
    // A null slot leaves its light alone.
    GrSetLightColour(9, 9, 9);
    Mover::ApplyLights(&first, nullptr, nullptr);
    GrGetLightColour(&r, &g, &b);
    EXPECT_EQ(r, 9);
}

TEST_F(MoverLights, LightSlotsAndProjectors) {
    Mover m;
    m.SetNumLights(3);
    ASSERT_NE(m.m_LightSlots[2], nullptr);
    m.m_LightSlots[0]->score = 5.0f;
    m.SetNumLights(2);
    EXPECT_EQ(m.m_LightSlots[2], nullptr);
    EXPECT_EQ(m.m_LightSlots[0]->score, 0.0f) << "cleared";
    EXPECT_EQ(m.m_HasLights, 1);
    m.SetNumLights(0);
    EXPECT_EQ(m.m_HasLights, 0);
    EXPECT_EQ(m.m_LightSlots[0], nullptr);

    // Five asked for: three taken; asking again while held changes nothing.
    m.CreateProjectors(5);
    EXPECT_EQ(m.m_HasProjectors, 1);
    Projector* held[3] = {m.m_Projectors[0], m.m_Projectors[1], m.m_Projectors[2]};
    for (Projector* p : held) EXPECT_NE(p, nullptr);
    m.CreateProjectors(1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.m_Projectors[i], held[i]);
    m.ReleaseProjectors();
    EXPECT_EQ(m.m_HasProjectors, 0);
    // The grey main light of a day gives 480 / 765 x 1.1; black gives nothing.
    EXPECT_NEAR(Mover::ProjectorIntensity(160, 160, 160), 0.690196f, 1e-5f);
    EXPECT_EQ(Mover::ProjectorIntensity(0, 0, 0), 0.0f);
    EXPECT_EQ(Mover::ProjectorIntensity(255, 255, 255), 1.0f);
}

// A scene instance standing at a fixed world position: a 2 m box around its origin.
struct PlacedInstance : T_NODE {
    explicit PlacedInstance(const Vec3& p) {
        EXPECT_TRUE(CreateRecord());
        ModifyFlags(0, NODE_DRAW_CHILDREN);
        NodeRecord* r = GetRecord();
        for (int a = 0; a < 3; ++a) {
            r->boxMin[a] = -1.0f;
            r->boxMax[a] = 1.0f;
        }
        Move(p);
    }
    void Move(const Vec3& p) {
        at = p;
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1};
        SetMatrix(m);
    }
    void GetWorldPosition(Vec3* p) override { *p = at; }
    Vec3 at;
};

void ReadSkyTime(int32_t time) {
    const std::string text = "sky { TIME " + std::to_string(time) + " } AFTER";
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "sky.txt"));
    Sky::ReadScript(reader, 0);
    ASSERT_EQ(Sky::GetTimeOfDay(), time);
}

// The projector's placement d = 20 back along the light from the instance, its z axis
// along the light (the instance aimed it at itself), clipped from the table's near value
// to 2 d, fading out from 1.2 x the intensity, with the instance's weight.
void ExpectAimed(const Projector* p, const Vec3& from, const Vec3& dir, float nearClip, float intensity,
                 float weight) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->active, 1);
    EXPECT_EQ(p->kind, Projector::KIND_SHADOW);
    EXPECT_NEAR(p->position[0], from.x - dir.x * 20.0f, 1e-4f);
    EXPECT_NEAR(p->position[1], from.y - dir.y * 20.0f, 1e-4f);
    EXPECT_NEAR(p->position[2], from.z - dir.z * 20.0f, 1e-4f);
    EXPECT_NEAR(p->orientation[8], dir.x, 1e-4f);
    EXPECT_NEAR(p->orientation[9], dir.y, 1e-4f);
    EXPECT_NEAR(p->orientation[10], dir.z, 1e-4f);
    EXPECT_NEAR(p->nearClip, nearClip, 1e-4f);
    EXPECT_NEAR(p->farClip, 40.0f, 1e-4f);
    EXPECT_NEAR(p->nearIntensity, intensity * 1.2f, 1e-4f);
    EXPECT_EQ(p->farIntensity, 0.0f);
    EXPECT_EQ(p->shadowStrength, weight);
}

TEST_F(MoverLights, TheProjectorsAreAimedAlongTheLightsOfTheTimeOfDay) {
    Sky::Reset();
    const Vec3 at{10.0f, 2.0f, 30.0f};
    PlacedInstance instance(at);
    Mover m;
    m.m_Instance = &instance;
    m.CreateProjectors(3);
    for (Projector* p : m.m_Projectors) {
        ASSERT_NE(p, nullptr);
        p->active = 0;
    }
    const Vec3 sun{0.6f, -0.8f, 0.0f}, user{0.0f, -0.8f, 0.6f}, user2{-0.6f, -0.8f, 0.0f};
    GrSetLightDir(sun.x, sun.y, sun.z);
    GrSetLightColour(255, 255, 255);
    GrSetUserDirVector(user.x, user.y, user.z);
    GrSetUserColour(255, 0, 0);
    GrSetUser2DirVector(user2.x, user2.y, user2.z);
    GrSetUser2Colour(0, 0, 0);

    // By day only the first, along the main light at the fixed grey: 480 / 765 x 1.1.
    ReadSkyTime(0);
    m.UpdateProjectors();
    ExpectAimed(m.m_Projectors[0], at, sun, 17.8f, 0.690196f, 0.5f);
    EXPECT_EQ(m.m_Projectors[1]->active, 0);
    EXPECT_EQ(m.m_Projectors[2]->active, 0);

    // In the evening: the first along the red user light (255 / 765 x 1.1), the second
    // skipped for its black light, the third along the white main light (capped at 1).
    ReadSkyTime(1);
    instance.Move(Vec3{-4.0f, 0.0f, 8.0f});
    m.m_Projectors[0]->active = 0;
    m.UpdateProjectors();
    ExpectAimed(m.m_Projectors[0], instance.at, user, 17.8f, 0.366667f, 0.5f);
    EXPECT_EQ(m.m_Projectors[1]->active, 0) << "a black light casts no shadow";
    ExpectAimed(m.m_Projectors[2], instance.at, sun, 17.8f, 1.0f, 1.0f);

    // The second's near value is d - 2.
    GrSetUser2Colour(0, 0, 255);
    m.UpdateProjectors();
    ExpectAimed(m.m_Projectors[1], instance.at, user2, 18.0f, 0.366667f, 1.0f);

    m.ReleaseProjectors();
    m.m_Instance = nullptr;
    Sky::Reset();
}

} // namespace

} // namespace lights_test
