// The damage model: falloff, hits, health into effects (swap levels, window and scratch
// frames, wobble and detach states), health sums, the death and uproot steps, the
// scope's values and limits, the unfreeze table and the wobbler's rattle.

#include "DamageParts.h"
#include "WorldFixture.h"

#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "world/damage/Damage2.h"
#include "world/damage/Damage2Bit.h"
#include "world/damage/DetachedPartPool.h"
#include "world/land/Land.h"
#include "scene/Mesh.h"
#include "scene/T_MESHINSTANCE.h"

#include <string>

namespace damage2_test {

namespace {

// A part with display box (-1..1)^3 and collision box (-3..3)^3.
Damage2Bit* BoxPart(Damage2* model) {
    // The part refers to the model but is not yet in its list, so the caller deletes it or passes
    // it to Give. The boxes leave a margin of 2 on each side, in which the damage falls off.
    Damage2Bit* bit = new Damage2Bit(model);
    bit->m_BoundsMin = Vec3{-1, -1, -1};
    bit->m_BoundsMax = Vec3{1, 1, 1};
    bit->m_CollisionMin = Vec3{-3, -3, -3};
    bit->m_CollisionMax = Vec3{3, 3, 3};
    return bit;
}

// A model over the mover with the parts given (it owns them).
void Give(Damage2* model, std::initializer_list<Damage2Bit*> bits) {
    // The array has room for just these parts and the count goes up as they are stored, so this is
    // for a model that has no parts yet.
    model->m_Bits = new Damage2Bit*[bits.size()];
    for (Damage2Bit* b : bits) model->m_Bits[model->m_BitCount++] = b;
}

void Read(Damage2* model, const std::string& text) {
    ScriptReader reader;
    // The reader is given the text's memory, which the caller's string keeps alive until CloseAll.
    reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "damage.txt");
    model->ReadScript(reader);
    reader.CloseAll();
}

} // namespace

TEST(Damage2Bit, TheFalloffRunsFromTheDisplayBoxToTheCollisionBoxFaces) {
    Damage2 model;
    Damage2Bit* bit = BoxPart(&model);
    struct Case {
        Vec3 point;
        float t;
    } cases[] = {
        {{0, 0, 0}, 0.0f}, {{1, 1, 1}, 0.0f}, {{2, 0, 0}, 0.5f}, {{0, -3, 0}, 1.0f}, {{2.5f, 2, 0}, 0.75f},
    };
    // Each axis gives its distance beyond the display box divided by the margin, and the largest
    // counts: (2.5, 2, 0) has 0.75 on x and 0.5 on y, so 0.75.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(bit->Falloff(c.point), c.t) << c.point.x << " " << c.point.y;
    // No margin on x: inside the display box full damage, outside it none.
    bit->m_CollisionMax.x = 1.0f;
    EXPECT_FLOAT_EQ(bit->Falloff(Vec3{0.5f, 0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(bit->Falloff(Vec3{1.0f, 0, 0}), 0.0f);
    bit->m_CollisionMax.x = 3.0f;
    // The same with both faces at 3: the point on the face had a falloff of 1 before and now has
    // 0.
    bit->m_BoundsMax.x = 3.0f;
    EXPECT_FLOAT_EQ(bit->Falloff(Vec3{3.0f, 0, 0}), 0.0f);
    // The model never got the part, so the test deletes it.
    delete bit;
}

TEST(Damage2Bit, HitsOutsideTheCollisionBoxOrOfNoAmountChangeNothing) {
    Damage2 model;
    Damage2Bit* bit = BoxPart(&model);
    // Zero and negative amounts are ignored, so a hit cannot heal. The third hit is full-sized but
    // lies 0.01 outside the box.
    bit->TakeDamage(0.0f, Vec3{0, 0, 0});
    bit->TakeDamage(-5.0f, Vec3{0, 0, 0});
    bit->TakeDamage(50.0f, Vec3{3.01f, 0, 0});
    EXPECT_FLOAT_EQ(bit->m_Health, 100.0f);
    bit->TakeDamage(50.0f, Vec3{3.0f, 0, 0});
    EXPECT_FLOAT_EQ(bit->m_Health, 100.0f) << "a point on the face is inside and takes nothing";
    bit->TakeDamage(20.0f, Vec3{2.0f, 0, 0});
    EXPECT_FLOAT_EQ(bit->m_Health, 90.0f) << "half way to the face: half the damage";
    // The scale is in per cent: 20 x 50 / 100 = 10 at full effect takes the health from 90 to 80.
    bit->m_DamageTakenScale = 50;
    bit->TakeDamage(20.0f, Vec3{0, 0, 0});
    EXPECT_FLOAT_EQ(bit->m_Health, 80.0f);
    delete bit;
}

TEST(Damage2Bit, HealthDrivesTheSwapLevelWindowAndScratchFrames) {
    Nodes nodes;
    BoxNode* lod = nodes.Make("SIGN_LOD");
    Damage2 model;
    Damage2Bit* bit = BoxPart(&model);
    bit->m_SwapNode = lod;
    bit->m_SwapCount = 3;
    struct Case {
        // The levels fit (100 - health) x (count - 1) / 100 rounded down: 60 gives 0.8 and level
        // 0, 40 gives 1.2 and level 1, and only 0 reaches level 2.
        float health;
        int level;
    } swaps[] = {{100, 0}, {60, 0}, {40, 1}, {1, 1}, {0, 2}};
    for (const Case& c : swaps) {
        bit->SetHealth(c.health, false, true);
        EXPECT_EQ(lod->forced, c.level) << c.health;
    }
    // A reset keeps the swap linked to the health.
    bit->Reset();
    EXPECT_EQ(lod->forced, 0);
    // A second fall to 0 after the reset must move the level again.
    bit->SetHealth(0.0f, false, true);
    EXPECT_EQ(lod->forced, 2);
    delete bit;

    FrameMaterial window(3), scratch(5);
    Damage2Bit* glass = BoxPart(&model);
    glass->m_WindowMaterial = &window;
    // A value this close to 100 is stored as exactly 100.
    glass->SetHealth(99.95f, false, true);
    EXPECT_EQ(window.frame, 0);
    EXPECT_FLOAT_EQ(glass->m_Health, 100.0f) << "above 99.9 counts as whole";
    glass->SetHealth(80.0f, false, true);
    EXPECT_EQ(window.frame, 0) << "70 to 99.9 keeps the frame";
    glass->SetHealth(50.0f, false, true);
    EXPECT_EQ(window.frame, 1);
    // Healing from 50 to 85 lands in the band that keeps the frame, so the broken glass stays. The
    // frame depends on the path taken, not on the health alone.
    glass->SetHealth(85.0f, false, true);
    EXPECT_EQ(window.frame, 1);
    glass->SetHealth(0.0f, false, true);
    EXPECT_EQ(window.frame, 2);
    // The material is a local of the test, so the part lets go of it before it is deleted.
    glass->m_WindowMaterial = nullptr;
    delete glass;

    Damage2Bit* paint = BoxPart(&model);
    paint->m_ScratchMaterial = &scratch;
    struct Frame {
        float health;
        // The same rule over five frames: a health of 1 gives 3.96 and frame 3, so the last frame
        // is kept for 0.
        int frame;
    } frames[] = {{100, 0}, {75, 1}, {50, 2}, {1, 3}, {0, 4}};
    for (const Frame& f : frames) {
        paint->SetHealth(f.health, false, true);
        EXPECT_EQ(scratch.frame, f.frame) << f.health;
    }
    // The scratch scale applies to a change that is not absolute.
    paint->SetHealth(100.0f, false, true);
    paint->m_ScratchScale = 0.5f;
    // A fall from 100 to 60 is a change of 40; the scale of 0.5 halves it to 20, which leaves 80.
    paint->SetHealth(60.0f, false, false);
    EXPECT_FLOAT_EQ(paint->m_Health, 80.0f);
    paint->m_ScratchMaterial = nullptr;
    delete paint;
}

TEST(Damage2Bit, AWindowCopyShowsOnItsOwnModelAndTheMorphWeightReachesTheInstance) {
    // Two movers' models draw one mesh whose group has the window glass; the part of the
    // second has its instance hold its own copy, as the window's material line makes it.
    FrameMaterial glass(3);
    glass.SetFrame(0);
    MeshPrimitiveGroup group{};
    group.material = &glass;
    Mesh mesh;
    mesh.groups = &group;
    mesh.groupCount = 1;
    T_MESHINSTANCE first, second;
    // Each instance gets its own record but the same mesh, so a difference between the two has to
    // come from the instance.
    for (T_MESHINSTANCE* instance : {&first, &second}) {
        instance->CreateRecord();
        instance->SetMesh(&mesh);
    }
    Damage2 model;
    Damage2Bit* part = BoxPart(&model);
    part->m_Instance = &second;
    auto* copy = static_cast<FrameMaterial*>(glass.Clone());
    // The override stands on the second instance alone and replaces the glass by the copy. The
    // part is then given that copy, so its frames never touch the shared material.
    second.AddMaterialOverride(&glass, copy);
    part->m_WindowMaterial = copy;
    // The bits are the targets: 1 is A, 2 is B and 4 is C.
    part->m_MorphAxes = 1 | 4; // targets A and C
    part->m_MorphScale = 150;
    part->SetHealth(50.0f, false, true);
    // The broken frame is the second model's alone: the first draws the shared glass,
    // still at frame 0, the second its copy at frame 1.
    EXPECT_EQ(copy->frame, 1);
    EXPECT_EQ(glass.frame, 0);
    PCMaterial* const* drawn = first.ResolveGroupMaterials(&mesh);
    // Null stands for no overrides, which tells the caller to use the mesh's materials as they
    // are.
    EXPECT_EQ(drawn, nullptr) << "the mesh's own materials";
    drawn = second.ResolveGroupMaterials(&mesh);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn[0], copy);
    // Morph weight 150 x 0.0001 x (100 - 50) = 0.75 on targets A and C (weights 0 and 2,
    // which the mesh instance hands to the renderer), none on B.
    EXPECT_FLOAT_EQ(second.GetLightWeight(0), 0.75f);
    EXPECT_FLOAT_EQ(second.GetLightWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(second.GetLightWeight(2), 0.75f);
    EXPECT_FLOAT_EQ(first.GetLightWeight(0), 0.0f);
    part->SetHealth(0.0f, false, true);
    // 150 x 0.0001 x 100 would be 1.5, so the weight is cut to 1.
    EXPECT_FLOAT_EQ(second.GetLightWeight(0), 1.0f) << "at most 1";
    // The glass copy and the instance are not the part's own here, so both links are cleared
    // before the delete.
    part->m_WindowMaterial = nullptr;
    part->m_Instance = nullptr;
    delete part;
}

TEST(Damage2Bit, WobbleAndDetachStatesFollowTheHealth) {
    Damage2 model;
    Damage2Bit* bit = BoxPart(&model);
    bit->SetHealth(1.0f, false, true);
    EXPECT_EQ(bit->m_State, Damage2Bit::ATTACHED) << "the default wobble health of -1 never wobbles";
    bit->m_WobbleMaxHealth = 50;
    bit->SetHealth(51.0f, false, true);
    EXPECT_EQ(bit->m_State, Damage2Bit::ATTACHED);
    // The limit is inclusive: 51 stays attached and 50 wobbles.
    bit->SetHealth(50.0f, false, true);
    EXPECT_EQ(bit->m_State, Damage2Bit::WOBBLING);
    // The state follows the health in both directions, so healing above 50 ends the wobble.
    bit->SetHealth(90.0f, false, true);
    EXPECT_EQ(bit->m_State, Damage2Bit::ATTACHED);
    // Without a pool a detachable part stays on, in state 2, until it is healed.
    bit->m_Detachable = 1;
    bit->SetHealth(0.0f, false, true);
    EXPECT_EQ(bit->m_State, Damage2Bit::DETACHED);
    EXPECT_EQ(bit->m_DetachedMover, nullptr);
    // Healing a detached part puts it back whole: the value of 10 brings it on again and the
    // health becomes 100.
    bit->SetHealth(10.0f, false, true);
    EXPECT_EQ(bit->m_State, Damage2Bit::ATTACHED);
    EXPECT_FLOAT_EQ(bit->m_Health, 100.0f);
    // A wobbler part whose health reaches 0 starts swinging.
    Nodes nodes;
    // Detaching is turned off, so that a health of 0 leads to the swing and not to the detached
    // state.
    bit->m_Detachable = 0;
    bit->m_IsWobbler = 1;
    bit->m_WobblerInstance = nodes.Make("SIGN");
    bit->SetHealth(0.0f, false, true);
    EXPECT_EQ(bit->m_WobblerActive, 1);
    delete bit;
}

TEST(Damage2Bit, WobbleAxesWithoutLimitsNeverMoveAndALimitReversesTheSwing) {
    Nodes nodes;
    Mover mover;
    Damage2 model(&mover);
    Damage2Bit* bit = BoxPart(&model);
    bit->m_Instance = nodes.Make("DOOR");
    // The limits are in hundredths of a radian. Only axis 0 gets them; the other two have none.
    bit->m_WobbleMax[0] = 10; // 0.1 rad
    bit->m_WobbleMin[0] = -10;
    model.m_Acceleration = Vec3{0, 30, 0}; // along the part's y row
    GameClock::SetStepTime(0.1f);
    // The push goes along y, an axis without limits, so its angle has to stay at 0.
    bit->Wobble();
    EXPECT_FLOAT_EQ(bit->m_WobbleAngle[1], 0.0f);
    EXPECT_FLOAT_EQ(bit->m_WobbleAngle[2], 0.0f);
    model.m_Acceleration = Vec3{3, 0, 0};
    bit->Wobble();
    // Without the limit the angle would be 0.3.
    EXPECT_NEAR(bit->m_WobbleAngle[0], 0.1f, 1e-6f) << "3 x 0.1 s lands beyond 0.1: held at the limit";
    EXPECT_EQ(bit->m_WobbleDir[0], -1);
    // The clock is shared by all tests and this one has no fixture to restore it.
    GameClock::ResetAll();
    delete bit;
}

TEST(Damage2Bit, ARattleBelowSpeedEightDrawsZeroAndIsRaisedToTheMinimum) {
    Mover mover;
    // Just under the speed of 8, below which the draw is 0. The result therefore does not depend
    // on the random numbers.
    mover.m_Speed = 7.0f;
    Damage2 model(&mover);
    Damage2Bit* bit = BoxPart(&model);
    bit->m_IsWobbler = 1;
    bit->m_WobblerMin = 5.0f;
    bit->m_WobblerRattle = 20.0f;
    bit->m_WobblerMax = 40.0f;
    // Set by hand, so that the first step makes the draw at once.
    bit->m_WobblerPhase = Damage2Bit::RATTLE;
    bit->WobblerStep();
    // The draw of 0 lies below the minimum of 5 and is raised to it.
    EXPECT_FLOAT_EQ(bit->m_WobblerTarget, 5.0f);
    EXPECT_EQ(bit->m_WobblerPhase, Damage2Bit::SWING_OUT);
    // The span is 40 - 5 = 35, so a step adds 3.5. The second one would reach 7, beyond the target
    // of 5.
    bit->WobblerStep(); // out by a tenth of the span
    EXPECT_FLOAT_EQ(bit->m_WobblerAngle, 3.5f);
    EXPECT_EQ(bit->m_WobblerPhase, Damage2Bit::SWING_OUT);
    bit->WobblerStep(); // past the target: held there, then it falls back
    EXPECT_FLOAT_EQ(bit->m_WobblerAngle, 5.0f);
    EXPECT_EQ(bit->m_WobblerPhase, Damage2Bit::FALL_BACK);
    delete bit;
}

TEST(Damage2Bit, FindInstanceSearchesDepthFirstWithoutChangingTheName) {
    Nodes nodes;
    BoxNode* root = nodes.Make("truck");
    BoxNode* cab = nodes.Make("Truck_Cab", root);
    nodes.Make("cab_door_L", cab);
    BoxNode* door = nodes.Make("door_R", root);
    // A writable array, so that a search which changed the case in place would be seen afterwards.
    char name[] = "door";
    // The node, then its children's subtrees in child order.
    const char* first = root->GetChild(0) == cab ? "cab_door_L" : "door_R";
    EXPECT_STREQ(Damage2Bit::FindInstance(root, name)->GetName(), first);
    EXPECT_STREQ(Damage2Bit::FindInstance(cab, name)->GetName(), "cab_door_L");
    EXPECT_STREQ(name, "door");
    // The match ignores case and accepts a part of the name, as cab_door_L above already shows.
    EXPECT_EQ(Damage2Bit::FindInstance(root, "DOOR_r"), door);
    // The node itself is tried before its children, so the root wins over Truck_Cab.
    EXPECT_EQ(Damage2Bit::FindInstance(root, "TRUCK"), root);
    EXPECT_EQ(Damage2Bit::FindInstance(root, "wheel"), nullptr);
}

TEST(Damage2, HealthIsTheMeanOfTheEnabledPartsAndAHitReachesEachPart) {
    Damage2 model;
    EXPECT_FLOAT_EQ(model.GetHealth(1), 100.0f) << "no parts";
    Damage2Bit* a = BoxPart(&model);
    Damage2Bit* b = BoxPart(&model);
    // The second part lies well away from the origin, so the hit there misses its collision box.
    b->m_CollisionMin = Vec3{5, 5, 5};
    b->m_CollisionMax = Vec3{9, 9, 9};
    b->m_BoundsMin = Vec3{6, 6, 6};
    b->m_BoundsMax = Vec3{8, 8, 8};
    // From here the model owns the parts, and the test deletes neither.
    Give(&model, {a, b});
    model.TakeDamage(30.0f, Vec3{0, 0, 0});
    EXPECT_FLOAT_EQ(a->m_Health, 70.0f);
    EXPECT_FLOAT_EQ(b->m_Health, 100.0f);
    // The mean of 70 and 100.
    EXPECT_FLOAT_EQ(model.GetHealth(1), 85.0f);
    // A disabled part leaves the count as well as the sum, so the mean is 70 and not 35.
    b->Disable();
    EXPECT_FLOAT_EQ(model.GetHealth(1), 70.0f);
    a->SetHealth(0.0f, false, true);
    EXPECT_FLOAT_EQ(model.GetHealth(1), 0.0f);
}

TEST_F(WorldFixture, ADeathDisablesTheMoverAndPlaysItsSmashOnce) {
    Mover* m = Box(Vec3{1, 1, 1}, Vec3{0, 0, 0}, 1, 1.0f);
    Damage2* model = new Damage2(m);
    m->m_DamageModel = model;
    Give(model, {BoxPart(model), BoxPart(model), BoxPart(model)});
    model->m_DisableOnDeath = 1;
    // With the health still whole, an update must change nothing.
    model->Update();
    EXPECT_TRUE(m->IsEnabled());
    // The health is set directly, without a hit; the next update notices the death.
    m->m_Health = 0.0f;
    model->Update();
    EXPECT_FALSE(m->IsEnabled());
    EXPECT_EQ(model->m_SmashCount, 1) << "one smash for three parts";
    // The death takes the parts down as well, though no hit reached them.
    EXPECT_FLOAT_EQ(model->GetBit(2)->m_Health, 0.0f);
}

TEST_F(WorldFixture, TheUprootCountdownBlinksForItsLastTwoSecondsAndEndsByDisabling) {
    Mover* m = Box(Vec3{1, 1, 1}, Vec3{0, 0, 0}, 1, 1.0f);
    Damage2* model = new Damage2(m);
    m->m_DamageModel = model;
    model->minUprootMomentum = 0;
    model->m_MaxUprootTime = 2100;
    // A hit of 0 must not start the countdown, even with a minimum momentum of 0.
    model->TakeDamage(0.0f, Vec3{0, 0, 0});
    EXPECT_EQ(model->uprootCountdown, -1) << "no damage, no start";
    model->TakeDamage(1.0f, Vec3{0, 0, 0});
    EXPECT_EQ(model->uprootCountdown, 2100);
    GameClock::SetStepTime(0.05f); // 50 ms
    model->Update();
    // The time runs in milliseconds: 2100 - 50. At 2050 the last two seconds have not begun, so
    // the mover still shows.
    EXPECT_EQ(model->uprootCountdown, 2050);
    EXPECT_TRUE(m->IsVisible());
    model->Update();
    model->Update();
    EXPECT_EQ(model->uprootCountdown, 1950);
    EXPECT_FALSE(m->IsVisible()) << "the blink has started";
    // From 1950 it takes 39 updates of 50 ms; the limit of 60 only keeps a failure from looping
    // for ever.
    for (int i = 0; i < 60 && m->IsEnabled(); ++i) model->Update();
    EXPECT_EQ(model->uprootCountdown, 0);
    EXPECT_FALSE(m->IsEnabled());
    // After the reset the countdown is back at -1, the value for one that is not running.
    model->Reset();
    EXPECT_EQ(model->uprootCountdown, -1);
}

TEST(Damage2Script, TheScopesValuesAndLimits) {
    Mover mover;
    Damage2 model(&mover);
    LogCapture log;
    // The unknown word stands before the first part on purpose: reading has to go on behind it.
    std::string text = "{ MAX-UPROOT-TIME 2.9 MIN-UPROOT-MOM 40 RESET-ON-UPROOT DISABLE-MOVER-ON-DEATH SOUND 7 WIBBLE\n";
    text += "BIT { DAMAGE-TAKEN-SCALE 1000 DAMAGE-GIVEN-SCALE 0.5 MAX-UPROOT-TIME 2.9 LEFT_HEADLIGHT MORPH-TARGETS AC "
            "CHILDBITS { BIT { RIGHT_HEADLIGHT } BIT { } } FROB }\n";
    // Together with the first part this makes 52, two more than the model takes.
    for (int i = 0; i < 51; ++i) text += "BIT { LEFT_HEADLIGHT }\n";
    text += "}";
    Read(&model, text);
    // The model's own time keeps the fraction, 2.9 s as 2900 ms, whereas a part drops it, as
    // checked below.
    EXPECT_EQ(model.m_MaxUprootTime, 2900);
    EXPECT_EQ(model.minUprootMomentum, 40);
    // RESET-ON-UPROOT clears this flag, so the end of the countdown does not disable the mover.
    EXPECT_EQ(model.m_DisableAtUprootEnd, 0);
    EXPECT_EQ(model.m_DisableOnDeath, 1);
    EXPECT_TRUE(log.contains("SOUND 7 names no physics material"));
    EXPECT_TRUE(log.contains("Damage2::ReadScript(), unknown command WIBBLE"));
    EXPECT_TRUE(log.contains("Damage2Bit::ReadScript(), unknown command FROB"));
    EXPECT_TRUE(log.contains("more than 50 parts"));
    // The child parts are not in this number; they hang on the first part.
    ASSERT_EQ(model.GetBitCount(), 50);
    const Damage2Bit* first = model.GetBit(0);
    // Scales are stored in hundredths: 1000 would be 100000 and is cut to 32000, while 0.5 is
    // stored as 50.
    EXPECT_EQ(first->m_DamageTakenScale, 32000);
    EXPECT_EQ(first->m_DamageGivenScale, 50);
    EXPECT_EQ(first->m_UprootTime, 2000) << "whole seconds for a part";
    // A and C give 1 + 4.
    EXPECT_EQ(first->m_MorphAxes, 5);
    ASSERT_EQ(first->m_ChildCount, 2);
    EXPECT_TRUE(first->m_Children[0]->IsEnabled()) << "a headlight part needs no instance";
    EXPECT_FALSE(first->m_Children[1]->IsEnabled()) << "a part with nothing to show is disabled";
    // Times beyond the 16-bit count are clamped.
    Damage2 other(&mover);
    // 40 s would be 40000 ms, more than the 32767 that 16 signed bits hold.
    Read(&other, "{ MAX-UPROOT-TIME 40 }");
    EXPECT_EQ(other.m_MaxUprootTime, 32767);
    // A scope cut short ends at the end of the input.
    Damage2 cut(&mover);
    // Three scopes are still open when the text ends. The outer part is kept, and the reading must
    // come to an end.
    Read(&cut, "{ BIT { CHILDBITS { BIT { LEFT_HEADLIGHT");
    EXPECT_EQ(cut.GetBitCount(), 1);
}

TEST_F(WorldFixture, TheUnfreezeLimitIsSkippedWithoutATableAndKeepsTheNearestFirst) {
    // Nearness is measured from this focus, so the distances below are simply 30, 10 and 20.
    Land::SetFocusPosition(Vec3{0, 0, 0}, 0);
    Mover* far = Box(Vec3{1, 1, 1}, Vec3{30, 0, 0}, 1, 1.0f);
    Mover* near = Box(Vec3{1, 1, 1}, Vec3{10, 0, 0}, 1, 1.0f);
    Mover* middle = Box(Vec3{1, 1, 1}, Vec3{20, 0, 0}, 1, 1.0f);
    for (Mover* m : {far, near, middle}) {
        m->m_DamageModel = new Damage2(m);
        m->m_DamageModel->m_UnfreezeLimit = 1;
    }
    far->m_DamageModel->Think();
    EXPECT_TRUE(far->IsEnabled()) << "no pool, no table: no limit";
    ASSERT_TRUE(DetachedPartPool::Create(&world, 2));
    EXPECT_EQ(DetachedPartPool::GetTableSize(), 8);
    // The farthest thinks first and takes entry 0. The nearest then goes in ahead of it and the
    // middle one between them, which moves the farthest on to entry 2.
    for (Mover* m : {far, near, middle}) m->m_DamageModel->Think();
    EXPECT_TRUE(far->IsEnabled()) << "it was nearest when it thought";
    EXPECT_EQ(DetachedPartPool::GetTableEntry(0), near);
    EXPECT_EQ(DetachedPartPool::GetTableEntry(1), middle);
    EXPECT_EQ(DetachedPartPool::GetTableEntry(2), far);
    // The mover's own record of its entry has to follow each shift, or it would later give back
    // another mover's.
    EXPECT_EQ(far->m_DamageModel->m_UnfreezeSlot, 2);
    // The limit is applied at a mover's own think, so the farthest, enabled at first, goes only in
    // this second round.
    for (Mover* m : {far, near, middle}) m->m_DamageModel->Think();
    EXPECT_TRUE(near->IsEnabled());
    EXPECT_TRUE(middle->IsEnabled());
    EXPECT_FALSE(far->IsEnabled()) << "entries 0 and 1 for a limit of 2";
    EXPECT_EQ(DetachedPartPool::GetTableEntry(2), nullptr) << "disabling gives the entry back";
    // With the pool, a detachable part at 0 rides a pool mover.
    Damage2* model = near->m_DamageModel;
    Damage2Bit* bit = BoxPart(model);
    Give(model, {bit});
    // The saved box and the inertia are filled in by hand, because no script was read for this
    // part.
    bit->m_Detachable = 1;
    bit->m_SavedMax = Vec3{1, 1, 1};
    for (int16_t& v : bit->m_Inertia) v = 1;
    bit->SetHealth(0.0f, false, true);
    ASSERT_NE(bit->m_DetachedMover, nullptr);
    EXPECT_STREQ(bit->m_DetachedMover->GetName(), "DAMAGEBIT");
    EXPECT_TRUE(bit->m_DetachedMover->IsEnabled());
    // Reset takes the part off its pool mover, so the link is null again.
    bit->Reset();
    EXPECT_EQ(bit->m_DetachedMover, nullptr);
    // The pool is shared by all tests, and the detach test above counts on there being none.
    DetachedPartPool::Destroy();
}

} // namespace damage2_test
