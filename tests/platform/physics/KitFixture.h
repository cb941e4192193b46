#pragma once
// The kit tests' world: a dynamics world, a framework, a space and a bridge of two
// materials (0 ground, 1 bodies) whose (1, 0) and (1, 1) pairs are recorded; boxes
// meet boxes, spheres and the triangle geometries, and segments meet boxes.

#include "platform/physics/Kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 60.0f;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Seen {
    int calls = 0;
    McdModel* first = nullptr;
    McdModel* second = nullptr;
    int contacts = 0;
    float normal[3] = {0, 0, 0};
    std::vector<int> elements;  // the touched elements of the second model
    std::vector<int> elements1; // and of the first
};
Seen g_Seen;
int g_Mode = 0; // 0 keep, 1 drop (false), 2 destroy every contact, 3 take out body 0

bool Record(McdIntersectResult* result, MdtContactGroup* group) {
    ++g_Seen.calls;
    g_Seen.first = result->models[0];
    g_Seen.second = result->models[1];
    g_Seen.contacts = result->contactCount;
    for (int j = 0; j < 3; ++j) g_Seen.normal[j] = result->normal[j];
    g_Seen.elements.clear();
    g_Seen.elements1.clear();
    for (int i = 0; i < result->contactCount; ++i) {
        g_Seen.elements.push_back(result->contacts[i].element2);
        g_Seen.elements1.push_back(result->contacts[i].element1);
    }
    EXPECT_EQ(MdtContactGroupGetCount(group), result->contactCount);
    if (g_Mode == 1) return false;
    if (g_Mode == 2) {
        for (MdtContact* c = MdtContactGroupGetFirstContact(group); c; c = MdtContactGroupGetFirstContact(group)) {
            MdtContactGroupDestroyContact(group, c);
        }
        EXPECT_EQ(MdtContactGroupGetCount(group), 0);
    }
    if (g_Mode == 3) MdtContactGroupTakeOutBody(group, 0);
    return true;
}

// A world, framework, space and a bridge of two materials (0 ground, 1 bodies) with the
// recording callback on (1, 0) and (1, 1), friction 1 and no restitution.
struct KitFixture : testing::Test {
    void SetUp() override {
        g_Seen = Seen{};
        g_Mode = 0;
        world = MdtWorldCreate(40, 140, 1.0f, 1.0f);
        MdtWorldSetGravity(world, 0, -9.8f, 0);
        MdtWorldSetAutoDisable(world, true);
        MdtWorldSetAutoDisableThresholds(world, 0.01f, 0.01f, 10);
        MdtWorldSetEpsilon(world, 1e-5f);
        MdtWorldSetGamma(world, 0.2f);
        MdtWorldSetPairContactCapacity(world, 16);
        framework = McdInit(0, 40, 40, 1.0f);
        for (int type : {kMcdSphere, kMcdBox, kMcdTriangleList, kMcdTriangleMesh, kMcdAggregate}) {
            McdGeometryRegisterType(framework, type);
        }
        McdInteractionTableSetElement(framework, kMcdBox, kMcdBox);
        McdInteractionTableSetElement(framework, kMcdBox, kMcdSphere);
        McdInteractionTableSetElement(framework, kMcdBox, kMcdTriangleList);
        McdInteractionTableSetElement(framework, kMcdBox, kMcdTriangleMesh);
        McdLineSegRegisterInteraction(framework, kMcdBox);
        space = McdSpaceAxisSortCreate(framework, 40, 400);
        bridge = MstBridgeCreate(framework, 2);
        MstSetWorldHandlers(world, framework);
        EXPECT_EQ(MstBridgeGetNewMaterial(bridge), 1);
        for (int other : {0, 1}) {
            MdtContactParams* p = MstBridgeGetContactParams(bridge, 1, other);
            MdtContactParamsSetType(p, 2);
            MdtContactParamsSetFrictionModel(p, 0, 1);
            MdtContactParamsSetFrictionModel(p, 1, 1);
            MdtContactParamsSetFriction(p, 1.0f);
            MstBridgeSetPerPairCallback(bridge, 1, other, Record);
        }
    }
    void TearDown() override {
        for (McdModel* m : models) McdModelDestroy(m);
        // Aggregates before their elements.
        std::stable_partition(geometries.begin(), geometries.end(),
                              [](McdGeometry* g) { return McdGeometryGetType(g) == kMcdAggregate; });
        for (McdGeometry* g : geometries) McdGeometryDestroy(g);
        MstBridgeDestroy(bridge);
        McdSpaceDestroy(space);
        MdtWorldDestroy(world);
        McdTerm(framework);
    }
    McdGeometry* Keep(McdGeometry* g) {
        if (std::find(geometries.begin(), geometries.end(), g) == geometries.end()) geometries.push_back(g);
        return g;
    }
    // A model at a fixed place (frozen): a 20 x 1 x 20 box whose top is at y = 0.
    McdModel* Ground() {
        McdModel* m = McdModelCreate(Keep(McdBoxCreate(framework, 20, 1, 20)));
        placeGround[13] = -0.5f;
        McdModelSetRelativeTransformPtrs(m, kIdentity, placeGround, nullptr);
        McdModelSetSortKey(m, 0);
        McdSpaceInsertModel(space, m);
        McdSpaceFreezeModel(m);
        models.push_back(m);
        return m;
    }
    // A body with the model of `geometry` attached, enabled, material 1, at (x, y, z).
    MdtBody* Body(McdGeometry* geometry, float x, float y, float z, int16_t key, McdModel** model = nullptr) {
        MdtBody* b = MdtBodyCreate(world);
        const float p[3] = {x, y, z};
        MdtBodySetPosition(b, p);
        MdtBodyEnable(b);
        McdModel* m = McdModelCreate(Keep(geometry));
        McdModelSetBody(m, b);
        McdModelSetRelativeTransformPtrs(m, kIdentity, MdtBodyGetTransformPtr(b), nullptr);
        McdModelSetMaterial(m, 1);
        McdModelSetSortKey(m, key);
        McdSpaceInsertModel(space, m);
        models.push_back(m);
        if (model) *model = m;
        return b;
    }
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            MstBridgeUpdateContacts(bridge, space, world);
            MdtWorldStep(world, kStep);
            McdSpaceEndChanges(space);
        }
    }
    static float Y(MdtBody* b) { return MdtBodyGetTransformPtr(b)[13]; }

    MdtWorld* world = nullptr;
    McdFramework* framework = nullptr;
    McdSpace* space = nullptr;
    MstBridge* bridge = nullptr;
    std::vector<McdModel*> models;
    std::vector<McdGeometry*> geometries;
    float placeGround[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

} // namespace
