// The mover script: the MOVER scope's keywords and what they leave in the mover, the
// reader stopping at a word it does not know, and the level's MOVER command with its
// disabled copies and its placement on action points and on a block's instances.

#include "LandFixture.h"
#include "world/damage/Damage2.h"
#include "scene/T_NODE.h"
#include "world/land/LandCell.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/UserData.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

#include <memory>

namespace mover_script_test {

namespace {

// Two ways into the mover script: Read hands one scope straight to Mover::ReadScript, while tests
// of the level's MOVER command build a block with BlockWithPoints and go through Run, which also
// creates, copies and places the movers.
struct MoverScript : LandFixture {
    // A registered mover that has read the scope; `rest` receives the token that
    // follows what the reader read.
    Mover* Read(const std::string& text, std::string* rest = nullptr) {
        Mover* m = new Mover;
        EXPECT_TRUE(world.AddMover(m));
        ScriptReader reader;
        reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "mover.txt");
        // The first token, MOVER, is taken here, so ReadScript starts with the opening brace still
        // to come.
        reader.NextToken();
        m->ReadScript(reader);
        // Must be fetched before CloseAll drops the buffer. An empty string means that the reader
        // took the whole scope, closing brace included.
        if (rest) *rest = reader.NextToken();
        reader.CloseAll();
        return m;
    }

    // Block record 0, loaded, with one cell of action points {type number, position}.
    LandBlock* BlockWithPoints(const std::vector<std::pair<int16_t, Vec3>>& points) {
        // The record has to be named by LANDBLOCK before it is given a slot; the cell is then hung
        // on it by hand instead of being loaded from a block file.
        Run("LANDBLOCK 0 blk00\n");
        EXPECT_TRUE(Land::AssignBlockSlot(0));
        LandBlock* block = Land::GetBlockRecord(0);
        cells.push_back(std::make_unique<LandCell>());
        for (const auto& p : points) {
            auto point = std::make_unique<UserData>();
            point->m_TypeNumber = p.first;
            // The index is the number of points made so far, counted over all types: points of
            // type 600, 601, 600 get 0, 1, 2. The placement test reads these numbers back from
            // m_PlacementIndex.
            point->m_Index = static_cast<int16_t>(userData.size());
            point->SetPosition(p.second);
            // The cell keeps a bare pointer and userData the ownership. Moving the unique_ptr on
            // the next line leaves the object where it is, so the pointer stays good.
            cells.back()->m_ActionPoints.push_back(point.get());
            userData.push_back(std::move(point));
        }
        block->m_Cells.push_back(cells.back().get());
        return block;
    }

    // Owners of what the block only points to. As fixture members they outlive the test body and
    // TearDown, so the block's pointers hold while the level is taken down.
    std::vector<std::unique_ptr<LandCell>> cells;
    std::vector<std::unique_ptr<UserData>> userData;
};

TEST_F(MoverScript, FrictionAboveHalfIsClampedWithOneLogLine) {
    struct Case {
        const char* value;
        float friction;
        bool logged;
    } cases[] = {{"0.7", 0.5f, true}, {"0.5", 0.5f, false}, {"0.2", 0.2f, false}};
    for (const Case& c : cases) {
        // A fresh capture for each case; one shared by the loop would still hold the line from 0.7
        // when 0.5 is checked.
        LogCapture log;
        // NAME stands before FRICTION because words act in the order they are read, and the
        // expected log line quotes the name.
        Mover* m = Read(std::string("MOVER { NAME box FRICTION ") + c.value + " }");
        EXPECT_FLOAT_EQ(m->m_Friction, c.friction) << c.value;
        EXPECT_EQ(log.contains("Mover::CommandFriction(), friction on box clamped to 0.5"), c.logged) << c.value;
    }
}

// A name of 32 characters is not cut to 31: the whole name is replaced by INVALID NAME.
TEST_F(MoverScript, NamesOf31CharactersAreKeptAndLongerOnesInvalid) {
    const std::string n31(31, 'x'), n32(32, 'y');
    EXPECT_EQ(std::string(Read("MOVER { NAME " + n31 + " }")->GetName()), n31);
    LogCapture log;
    EXPECT_STREQ(Read("MOVER { NAME " + n32 + " }")->GetName(), "INVALID NAME");
    EXPECT_TRUE(log.contains("Mover::CommandName:: name too long!!!"));
}

TEST_F(MoverScript, MassCentreOfMassAndTheWordsThatSetFlags) {
    // An unknown word would end the reading, so the value checked for PHYSICS-MATERIAL also shows
    // that each word before it was recognised and took the right number of arguments.
    Mover* m = Read("MOVER { NAME heavy DYNAMICS MASS 2 CENTER-OF-MASS 0 1 0 DRAG-CDA 2 STARTDISABLED FREEZE "
                    "DISABLE-LAND-COLLISONS DISABLE-MOVER-COLLISIONS SQUASHABLE LANDBLOCK-DELETE APOINT 70000 "
                    "USERVAL 9 DAMTAKEN 0.5 DAMGIVEN 3 PHYSICS-OFFSET 1 2 3 PHYSICS-MATERIAL 4 EXPSCALE 2 "
                    "SPECIAL-APOINT 5 RANDLOGO logo HIT-PARTICLE sparks DR1 x MATANIM }");
    EXPECT_FLOAT_EQ(m->m_Mass, 2.0f);
    EXPECT_FLOAT_EQ(m->m_InverseMass, 0.5f);
    // The mover is shifted by the opposite of its centre of mass: a centre of (0, 1, 0) puts a
    // mover at the origin at (0, -1, 0).
    EXPECT_EQ(m->GetPosition(), (Vec3{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(m->m_CenterOfMass, (Vec3{0.0f, 1.0f, 0.0f}));
    // The drag is a scaled value, not the number in the script: 2 is stored as 1.29.
    EXPECT_FLOAT_EQ(m->m_Drag, 1.29f);
    EXPECT_EQ(m->m_StartDisabled, 1);
    EXPECT_EQ(m->m_StartFrozen, 1);
    EXPECT_EQ(m->m_LandCollisions, 0);
    EXPECT_EQ(m->m_MoverCollisions, 0);
    EXPECT_EQ(m->m_Squashable, 1);
    EXPECT_EQ(m->m_LandBlockOwned, 1);
    // The id wraps instead of being refused: 70000 - 65536 = 4464.
    EXPECT_EQ(m->m_Id, static_cast<uint16_t>(70000)) << "16 bits";
    EXPECT_EQ(m->m_UserValue, 9);
    EXPECT_FLOAT_EQ(m->m_DamageTaken, 0.5f);
    EXPECT_FLOAT_EQ(m->m_DamageGiven, 3.0f);
    EXPECT_EQ(m->m_PhysicsOffset, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(m->m_PhysicsMaterial, 4);
}

TEST_F(MoverScript, AnUnknownWordStopsTheReaderAndLeavesTheRestUnread) {
    LogCapture log;
    std::string rest;
    // BOGUS itself is consumed before the reader gives up, so the next token is FREEZE, and the
    // flag it would have set stays 0.
    Mover* m = Read("MOVER { NAME first BOGUS FREEZE }", &rest);
    EXPECT_STREQ(m->GetName(), "first");
    EXPECT_EQ(m->m_StartFrozen, 0);
    EXPECT_EQ(rest, "FREEZE") << "the next reader sees the rest of the scope";
    EXPECT_TRUE(log.contains("Mover::ReadScript(ERROR): Unknown command : 'BOGUS'"));
    // An open brace inside the scope is no keyword either.
    Read("MOVER { { NAME x }", &rest);
    EXPECT_EQ(rest, "NAME");
}

TEST_F(MoverScript, AutoDimsConsumesOneWordAndASceneNeedsAnArchive) {
    LogCapture log;
    std::string rest;
    // Three forms of AUTODIMS, each followed by a word whose effect is checked: FREEZE after END,
    // SQUASHABLE after NOCHILDS with no END, and STARTDISABLED after the NAME form and the SCENE.
    // A form that took too many or too few words would lose one of these flags.
    Mover* m = Read("MOVER { NAME a AUTODIMS END FREEZE AUTODIMS NOCHILDS SQUASHABLE AUTODIMS NAME wheel END "
                    "SCENE lamp_post STARTDISABLED }",
                    &rest);
    EXPECT_EQ(m->m_StartFrozen, 1);
    EXPECT_EQ(m->m_Squashable, 1);
    EXPECT_EQ(m->m_StartDisabled, 1);
    // The request to take the shape from the model is remembered even though no geometry could be
    // made.
    EXPECT_EQ(m->m_ShapeFromModel, 1);
    EXPECT_EQ(m->m_Geometry, nullptr) << "no instance to fit";
    EXPECT_TRUE(log.contains(" No END command to AutoDims "));
    EXPECT_EQ(m->m_Instance, nullptr);
    // A missing scene is only logged. The reader goes on, which is why STARTDISABLED still took
    // effect and nothing is left over.
    EXPECT_TRUE(log.contains("ERROR: Mover::CommandScene, scene lamp_post not found in archive (none) !"));
    EXPECT_EQ(rest, "");
}

TEST_F(MoverScript, DimensionsMakeABoxAndItsBoundsFollowTheOffset) {
    // Three edge lengths, then the centre's offset. Along x, length 2 around 1 gives 0 to 2; y and
    // z have no offset and run from -2 to 2 and from -3 to 3.
    Mover* m = Read("MOVER { NAME box DIMENTIONS 2 4 6 1 0 0 MATERIAL 2 MCD-CULLING-INDEX 2 }");
    ASSERT_NE(m->m_Geometry, nullptr);
    EXPECT_EQ(m->m_Geometry->GetBoundsMin(), (Vec3{0.0f, -2.0f, -3.0f}));
    EXPECT_EQ(m->m_Geometry->GetBoundsMax(), (Vec3{2.0f, 2.0f, 3.0f}));
    float d[3];
    // The geometry holds full edge lengths, so 2 and 6 come back and not their halves.
    McdBoxGetDimensions(m->m_Geometry->GetCurrentGeometry(), d);
    EXPECT_EQ(d[0], 2.0f);
    EXPECT_EQ(d[2], 6.0f);
    EXPECT_EQ(McdModelGetMaterial(m->m_Model), world.GetMaterialId(2));
    EXPECT_EQ(m->m_CullingIndex, 2);
    LogCapture log;
    Mover* bad = Read("MOVER { NAME bad DIMENTIONS 1 1 1 0 0 0 MATERIAL 3 MCD-CULLING-INDEX 3 }");
    // A number out of range falls back to entry 0 for both the material and the culling index; the
    // mover is still made.
    EXPECT_EQ(McdModelGetMaterial(bad->m_Model), world.GetMaterialId(0));
    EXPECT_EQ(bad->m_CullingIndex, 0);
    EXPECT_TRUE(log.contains("material 3 is not 0, 1 or 2"));
    EXPECT_TRUE(log.contains("culling index 3 is outside 0..2"));
    // A second shape takes the first's place; the first goes with its last owner.
    Mover* twice = Read("MOVER { NAME twice DIMENTIONS 1 1 1 0 0 0 DIMENTIONS 3 3 3 0 0 0 }");
    McdBoxGetDimensions(twice->m_Geometry->GetCurrentGeometry(), d);
    EXPECT_EQ(d[0], 3.0f);
}

TEST_F(MoverScript, SoundsTakeAtMostTheirCountAndSkippedScopesAreRead) {
    LogCapture log;
    std::string rest;
    // PITCH is unknown inside SOUNDS but only logged there, unlike an unknown word in the MOVER
    // scope, which ends the reading. SPECIFIC-LODS 2 must take two entries of a name and three
    // numbers, eight words; one left behind would stop the reader before FREEZE.
    Mover* m = Read("MOVER { NAME noisy SOUNDS { NUMSOUNDS 1 SAMPLE hum 0.5 SAMPLE buzz 0.7 PITCH } "
                    "DAMAGE2 { BIT { NAME door } } SPECIFIC-LODS 2 wheel 1 2 3 door 4 5 6 LODS 1 2 3 FREEZE }",
                    &rest);
    ASSERT_EQ(m->m_ScriptSoundCount, 1);
    EXPECT_FLOAT_EQ(m->m_ScriptSounds[0].value, 0.5f);
    EXPECT_TRUE(log.contains("more SAMPLE entries than NUMSOUNDS (1); buzz is left out"));
    EXPECT_TRUE(log.contains("Unknown entry in Mover SOUNDS script: PITCH"));
    ASSERT_NE(m->m_DamageModel, nullptr);
    EXPECT_EQ(m->m_DamageModel->GetBitCount(), 1) << "the DAMAGE2 scope makes the mover's damage model";
    EXPECT_EQ(m->m_StartFrozen, 1) << "every entry of SPECIFIC-LODS was read without an instance";
    EXPECT_EQ(rest, "");
    // A count far past what any mover uses makes room for the cap only.
    Mover* loud = Read("MOVER { NAME loud SOUNDS { NUMSOUNDS 2000000000 SAMPLE hum 0.5 } }", &rest);
    // The count comes from NUMSOUNDS, not from the samples found: one SAMPLE follows, yet the
    // count is the cap.
    EXPECT_EQ(loud->m_ScriptSoundCount, Mover::MAX_SCRIPT_SOUNDS);
    EXPECT_TRUE(log.contains("NUMSOUNDS 2000000000 is more than 1024"));
}

TEST_F(MoverScript, BridgeBodiesAreInfinitelyHeavyBoxesThatFollowTheMover) {
    // The world is shared, so bodies are counted relative to this number: two are added for three
    // BRIDGE_PHYSICS words, and deleting the mover takes both away again.
    const int32_t before = g_PhysicsWorld.GetRigidBodyCount();
    LogCapture log;
    Mover* m = Read("MOVER { NAME pusher BRIDGE_PHYSICS 3 2 1 0.5 0 0 BRIDGE_PHYSICS 1 1 1 0 0 0 "
                    "BRIDGE_PHYSICS 1 1 1 0 0 0 }");
    EXPECT_EQ(g_PhysicsWorld.GetRigidBodyCount(), before + 2);
    EXPECT_TRUE(log.contains("pusher has two bridge bodies; a third is not made"));
    RigidBody* body = m->m_BridgeBodies[0];
    ASSERT_NE(body, nullptr);
    // With an inverse mass of zero no contact can change the body's speed; it moves only as the
    // mover tells it.
    EXPECT_EQ(body->GetInverseMass(), 0.0f);
    const CollisionBody* box = m->m_BridgeCollisionBodies[0];
    EXPECT_EQ(box->GetGroup(), GROUP_BRIDGE);
    // Sizes and offsets are given z, y, x.
    EXPECT_EQ(box->GetDesc()->size, (Vec3{1.0f, 2.0f, 3.0f}));
    m->SetPosition(Vec3{10.0f, 0.0f, 0.0f});
    m->SetLinearVelocity(Vec3{0.0f, 0.0f, 4.0f});
    m->UpdateAnimation();
    // The offset 0.5 0 0 is read as z, y, x, so it becomes 0.5 along z and is added to the mover's
    // position. UpdateAnimation has to run first to carry position and velocity over.
    EXPECT_EQ(body->GetPosition(), (Vec3{10.0f, 0.0f, 0.5f}));
    EXPECT_EQ(body->GetLinearVelocity().z, 4.0f);
    delete m;
    EXPECT_EQ(g_PhysicsWorld.GetRigidBodyCount(), before);
}

// Both halves use the same crate: a box that kept its speed after Disable would hit it in the
// first half, and a box that did not come back after Enable would miss it in the second.
TEST_F(MoverScript, ADisabledMoversBridgeBoxStopsWhereTheMoverStoppedUntilItIsEnabled) {
    Mover* m = Read("MOVER { NAME pusher BRIDGE_PHYSICS 1 1 1 0 0 0 }");
    RigidBody* bridge = m->m_BridgeBodies[0];
    ASSERT_NE(bridge, nullptr);
    // Without gravity: a resting crate of 20 four units ahead of a mover that runs at 12
    // units a second and is then disabled for a second.
    const Vec3 gravity = g_PhysicsWorld.GetGravity();
    g_PhysicsWorld.SetGravity(Vec3{0.0f, 0.0f, 0.0f});
    // Contacts between these two groups need the pair switched on; without it the crate would stay
    // still whatever the box did.
    g_PhysicsWorld.EnablePair(GROUP_BRIDGE, GROUP_SCENERY_2);
    RigidBodyData data;
    data.flags = RB_MAY_REST;
    data.mass = 20.0f;
    // A solid cube of edge 1 has a moment of inertia of mass / 6 about each axis, here 20 / 6.
    data.inertia = Vec3{20.0f / 6.0f, 20.0f / 6.0f, 20.0f / 6.0f};
    auto crate = std::make_unique<RigidBody>(&g_PhysicsWorld, data);
    Matrix4 start = Matrix4::Identity();
    start.m[12] = 4.0f;
    crate->SetStartMatrix(start);
    crate->Reset();
    auto crateBox = std::make_unique<BoxCollisionBody>(Vec3{1.0f, 1.0f, 1.0f}, &g_PhysicsWorld, nullptr);
    crateBox->GetDesc()->group = GROUP_SCENERY_2;
    crateBox->SetOwner(crate.get());
    crate->SetFirstCollisionBody(crateBox.get());
    g_PhysicsWorld.InsertSweep(crateBox.get());

    m->SetPosition(Vec3{0.0f, 0.0f, 0.0f});
    m->SetLinearVelocity(Vec3{12.0f, 0.0f, 0.0f});
    // Gives the bridge body the speed of 12 before the mover is disabled, so that there is a
    // motion to stop.
    m->UpdateAnimation();
    m->Disable();
    // One second in 60 steps. Both boxes have edge 1, so the gap is 4 - 0.5 - 0.5 = 3 units, and a
    // box still moving at 12 would close it in a quarter of a second.
    for (int i = 0; i < 60; ++i) {
        g_PhysicsWorld.Update(1.0f / 60.0f);
    }
    EXPECT_EQ(bridge->GetPosition(), (Vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(crate->GetPosition(), (Vec3{4.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(crate->HasFlags(RB_MOVING));

    // Enabled again, the box is back on the mover and pushes the crate.
    m->Enable();
    EXPECT_TRUE(bridge->IsMoving());
    EXPECT_TRUE(m->m_BridgeCollisionBodies[0]->IsOnSweep());
    for (int i = 1; i <= 30; ++i) {
        // Each step advances 12 / 60 = 0.2 units, so the box touches the crate near step 15, at x
        // 3, and ends at x 6. The check for a crate beyond 5 leaves room for how the contact is
        // solved.
        m->SetPosition(Vec3{12.0f * static_cast<float>(i) / 60.0f, 0.0f, 0.0f});
        m->UpdateAnimation();
        g_PhysicsWorld.Update(1.0f / 60.0f);
    }
    EXPECT_GT(crate->GetPosition().x, 5.0f);
    EXPECT_TRUE(crate->HasFlags(RB_MOVING));

    crateBox.reset();
    crate.reset();
    // The physics world is global and outlives the test, so the pair is switched off in both
    // orders and the gravity put back; otherwise later tests would run with these settings.
    g_PhysicsWorld.Interaction(GROUP_BRIDGE, GROUP_SCENERY_2).enabled = 0;
    g_PhysicsWorld.Interaction(GROUP_SCENERY_2, GROUP_BRIDGE).enabled = 0;
    g_PhysicsWorld.SetGravity(gravity);
}

TEST_F(MoverScript, AMoverTypeIsPlacedOnEveryMatchingActionPointAndDeletedWithoutOne) {
    // Three of the four points are of type 600, with indices 0, 2 and 3; the 601 between them
    // shows that the type is matched and the index is not a count of matches.
    BlockWithPoints({{600, Vec3{1, 0, 1}}, {601, Vec3{2, 0, 2}}, {600, Vec3{3, 0, 3}}, {600, Vec3{4, 5, 4}}});
    Run("MOVER { MOVER-TYPE GENERIC { MOVER { NAME crate APOINT 600 DIMENTIONS 1 1 1 0 0 0 PHYSICS-OFFSET 0 0.25 0 "
        "FREEZE } } }");
    const std::vector<Mover*> crates = Named("crate");
    ASSERT_EQ(crates.size(), 3u);
    const float xs[3] = {1, 3, 4};
    for (size_t i = 0; i < 3; ++i) {
        Mover* m = crates[i];
        // Set by the placement: the script has no LANDBLOCK-DELETE.
        EXPECT_EQ(m->m_LandBlockOwned, 1);
        EXPECT_EQ(m->m_PlacementBlock, 0);
        EXPECT_EQ(m->m_PlacementGroup, 0);
        // For i = 0, 1, 2 this expects the indices 0, 2, 3, stepping over the point of type 601.
        EXPECT_EQ(m->m_PlacementIndex, i == 0 ? 0 : static_cast<int16_t>(i + 1));
        EXPECT_EQ(m->m_AtRest, 1) << "frozen";
        // Raised by the shape's half height and the physics offset.
        EXPECT_FLOAT_EQ(m->GetPosition().x, xs[i]);
        // Half of height 1 plus the offset 0.25 makes 0.75, added to the point's own height: 0.75
        // for the first two and 5.75 for the third.
        EXPECT_FLOAT_EQ(m->GetPosition().y, (i == 2 ? 5.0f : 0.0f) + 0.75f);
    }
    Run("MOVER { MOVER-TYPE GENERIC { MOVER { NAME lost APOINT 700 } } }");
    EXPECT_TRUE(Named("lost").empty()) << "no action point of type 700: the mover goes";
}

TEST_F(MoverScript, DisabledCopiesAreMadeOnceAndTheNextTypeIsPlaced) {
    BlockWithPoints({{600, Vec3{1, 0, 1}}, {600, Vec3{2, 0, 2}}});
    // The count applies to the next mover entry only. It makes three movers in all, not three
    // besides an original, and their APOINT is not acted on although matching points exist.
    Run("ADD-DISABLED-MOVERS 3\n"
        "MOVER { MOVER-TYPE GENERIC { MOVER { NAME spare DIMENTIONS 1 1 1 0 0 0 APOINT 600 } }\n"
        "        MOVER-TYPE GENERIC { MOVER { NAME placed APOINT 600 } } }");
    const std::vector<Mover*> spares = Named("spare");
    ASSERT_EQ(spares.size(), 3u);
    for (Mover* m : spares) {
        EXPECT_FALSE(m->IsEnabled());
        EXPECT_EQ(m->GetPosition(), (Vec3{0.0f, 0.0f, 0.0f})) << "not placed";
        EXPECT_NE(m->m_Geometry, nullptr);
    }
    // Back at zero after the first entry; left at 3, it would turn the second type into disabled
    // copies too.
    EXPECT_EQ(GameLoadScript::g_DisabledCopies, 0);
    const std::vector<Mover*> placed = Named("placed");
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_TRUE(placed[0]->IsEnabled());
    EXPECT_EQ(placed[1]->GetPosition().x, 2.0f);
}

TEST_F(MoverScript, AnEntryWhoseTypeMakesNoMoverIsSkippedWhole) {
    LogCapture log;
    // The skip has to match nested braces: ending too early would leave words of the entry to be
    // reported as unknown, and ending too late would swallow the LANDBLOCK line.
    Run("MOVER { MOVER-TYPE UNHEARD { MOVER { NAME ghost FREEZE } } }\nLANDBLOCK 4 after\n");
    EXPECT_TRUE(log.contains("no mover is made for the type UNHEARD; its entry is skipped"));
    EXPECT_FALSE(log.contains("Unknown command"));
    EXPECT_STREQ(Land::GetBlockRecord(4)->m_Name, "after");
    EXPECT_EQ(world.GetMoverCount(), 0);
}

// A block scene: top-level lamp03 (with children lamp02 and lamp1234) and lamp11.
struct SceneTree {
    std::vector<std::unique_ptr<T_NODE>> nodes;
    T_NODE* Make(const char* name) {
        nodes.push_back(std::make_unique<T_NODE>());
        EXPECT_TRUE(nodes.back()->CreateRecord());
        nodes.back()->SetName(name);
        return nodes.back().get();
    }
    // The destructor's body runs before its members are destroyed, so every node still exists
    // while the copies of each are deleted.
    ~SceneTree() {
        for (auto& n : nodes) T_NODE::DeleteCopies(n.get());
    }
};

// The numbers after the prefix are compared, not the positions in the tree: 2 from lamp02 beats 3
// and 11, although lamp02 lies one level deeper, under lamp03.
TEST_F(MoverScript, TheFirstLandBlockChildIsTheSmallestNumberAfterThePrefix) {
    SceneTree tree;
    T_NODE* root = tree.Make("TRACK_blk00");
    T_NODE* lamp03 = tree.Make("lamp03");
    T_NODE* lamp11 = tree.Make("LAMP11");
    T_NODE* lamp02 = tree.Make("lamp02");
    T_NODE* lamp1234 = tree.Make("lamp1234");
    lamp03->AddChild(lamp1234);
    lamp03->AddChild(lamp02);
    root->AddChild(lamp11);
    root->AddChild(lamp03);
    LandBlock* block = Land::GetBlockRecord(0);
    block->m_TrackInstance = root;
    // LANDBLOCKCHILD searches the scene of the block being loaded, so this and the track instance
    // must be set before Read.
    g_LoadingLandBlock = block;
    Mover* m = Read("MOVER { NAME lamp SCENE LANDBLOCKCHILD FIRST lamp }");
    EXPECT_EQ(m->m_Instance, lamp02) << "lamp1234 is more than 3 characters longer than the prefix";
    EXPECT_EQ(m->m_LandBlockChild, 1);
    EXPECT_EQ(m->m_LandBlockOwned, 1);
    Mover* named = Read("MOVER { NAME lamp SCENE LANDBLOCKCHILD lamp11 }");
    // The node is called LAMP11: names are matched without regard to case.
    EXPECT_EQ(named->m_Instance, lamp11);
    // The block record outlives the local tree, so its pointer is cleared before the nodes are
    // destroyed.
    block->m_TrackInstance = nullptr;
}

} // namespace

} // namespace mover_script_test
