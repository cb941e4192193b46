// The level script's physics materials and material interactions: the tables
// "NUM-MATERIALS" makes, a "MATERIAL" scope over the start values, the interaction cells
// a pair, a row and the default fill, records destroyed with their last cell, and
// indices outside the tables refused.

#include "LandFixture.h"
#include "world/PhysicsMaterials.h"
#include "world/rigidbody/Physics.h"

namespace materials_test {

namespace {

TEST_F(LandFixture, NumMaterialsMakesBothTablesAndEveryPairReadsTheDefaultInteraction) {
    Run("NUM-MATERIALS 4\n");
    ASSERT_EQ(Land::GetMaterialCount(), 4);
    MaterialInteraction* fallback = Land::GetDefaultInteraction();
    EXPECT_EQ(Land::GetMaterialInteraction(3, 1), fallback);
    EXPECT_EQ(Land::GetMaterialInteraction(1, 3), fallback);
    EXPECT_EQ(Land::GetMaterialInteraction(4, 0), nullptr);
    EXPECT_EQ(Land::GetMaterialInteraction(-1, 0), nullptr);
    EXPECT_FALSE(PhysicsMaterials::HasInteractions());
    EXPECT_EQ(PhysicsMaterials::GetCount(), 4);
    EXPECT_EQ(Land::GetMaterial(2)->index, 2);
    // A polygon's material byte beyond the table reads the default record.
    EXPECT_EQ(&PhysicsMaterials::Get(200), &PhysicsMaterials::GetDefault());
    EXPECT_EQ(&PhysicsMaterials::Get(3), Land::GetMaterial(3));
    Run("NUM-MATERIALS 0\n");
    EXPECT_EQ(Land::GetMaterialCount(), 0);
    EXPECT_EQ(PhysicsMaterials::GetCount(), 0);
}

TEST_F(LandFixture, AMaterialCountNoPolygonByteCanNameIsCutTo256) {
    LogCapture log;
    // A damaged count: 858993459 x 858993459 interaction cells would not fit in memory.
    Run("NUM-MATERIALS 858993459\n");
    EXPECT_TRUE(log.contains("ERROR: NUM-MATERIALS 858993459: a level has at most 256 materials")) << log.text();
    ASSERT_EQ(Land::GetMaterialCount(), 256);
    EXPECT_EQ(Land::GetMaterialInteraction(255, 254), Land::GetDefaultInteraction());
    EXPECT_EQ(Land::GetMaterialInteraction(256, 0), nullptr);
    EXPECT_EQ(&PhysicsMaterials::Get(255), Land::GetMaterial(255));
}

TEST_F(LandFixture, AMaterialScopeStartsFromTheTableValuesAndReadsItsWords) {
    Run("NUM-MATERIALS 2\n"
        "MATERIAL 0 { NAME ICE FRICTION 9 RESTITUTION 0.9 NO_MOVER_COLL SKIDMARKS 1 2 3 4 5 6 7 8 }\n"
        "MATERIAL 0 { FRICTION 0.1 }\n"
        "MATERIAL 1 { SKID-DATA 1 2 3 4 5 6 7 LIQUID DUSTCOLOUR 1 2 3 4 SIMPLE_TIREPARTICLE dust 12 0.5\n"
        "             SPAWN_CHANCE 0.1 0.2 0.3 0.4 PARTICLE p 1 2 3 4 5.0 TIREPARTICLE t 3 }\n");
    const LandMaterial* ice = Land::GetMaterial(0);
    ASSERT_NE(ice, nullptr);
    EXPECT_FLOAT_EQ(ice->friction, 0.1f);
    // Every other value is back at what "MATERIAL" starts from; the name stays.
    EXPECT_STREQ(ice->name, "ICE");
    EXPECT_FLOAT_EQ(ice->restitution, 0.3f);
    EXPECT_FLOAT_EQ(ice->softness, 1e-5f);
    EXPECT_FLOAT_EQ(ice->gamma, 0.3f);
    EXPECT_EQ(ice->moverCollisions, 1);
    EXPECT_EQ(ice->skidMarks[0], 255);
    EXPECT_EQ(ice->skidMarks[1], 0);
    EXPECT_FLOAT_EQ(ice->spawnChance[1], 1.0f);
    EXPECT_STREQ(ice->tyreParticle.name, "NONE");
    EXPECT_EQ(ice->simpleParticleEffect, -1);

    const LandMaterial* water = Land::GetMaterial(1);
    const float skid[7] = {3, 4, 1, 2, 7, 5, 6};
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(water->skidData[i], skid[i]) << i;
    EXPECT_EQ(water->liquid, 1);
    EXPECT_EQ(water->lineCollisions, 0) << "a liquid is no ground for line tests";
    EXPECT_EQ(water->dustColour[3], 4);
    EXPECT_STREQ(water->tyreParticle.name, "dust");
    EXPECT_EQ(water->tyreParticle.count, 12u);
    EXPECT_FLOAT_EQ(water->tyreParticle.value, 0.5f);
    EXPECT_FLOAT_EQ(water->spawnChance[3], 0.4f);
}

TEST_F(LandFixture, MaterialIndicesAndWordsTheTableDoesNotHaveAreRefused) {
    LogCapture log;
    Run("MATERIAL 0 { FRICTION 4 }\n"
        "NUM-MATERIALS 2\n"
        "MATERIAL 2 { FRICTION 4 }\n"
        "MATERIAL -1 { FRICTION 4 }\n"
        "MATERIAL 1 { FRICTION 0.25 WOBBLE 3 }\n"
        "LANDBLOCK 5 after\n");
    EXPECT_TRUE(log.contains("WARNING: MATERIAL 2: the level has materials 0 to 1; it is refused"));
    EXPECT_TRUE(log.contains("WARNING: MATERIAL -1: the level has materials 0 to 1; it is refused"));
    EXPECT_TRUE(log.contains("unrecognised")) << log.text();
    EXPECT_FLOAT_EQ(Land::GetMaterial(0)->friction, 0.5f);
    EXPECT_FLOAT_EQ(Land::GetMaterial(1)->friction, 0.25f);
    EXPECT_STREQ(Land::GetBlockRecord(5)->m_Name, "after") << "the refused scopes are passed over";
}

TEST_F(LandFixture, InteractionsFillAPairARowOrTheDefault) {
    Run("MATERIAL-INTERACTION { MAT1-ID 0 MAT2-ID 1 }\n" // no table yet: ignored
        "NUM-MATERIALS 4\n"
        "MATERIAL-INTERACTION { MAT1-ID 2 CREATE-ALL CONTACT-SAMPLE scrape }\n");
    MaterialInteraction* row = Land::GetMaterialInteraction(2, 0);
    ASSERT_NE(row, Land::GetDefaultInteraction());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Land::GetMaterialInteraction(i, 2), row) << i;
    EXPECT_EQ(Land::CountMaterialInteractionCells(row), 4);
    EXPECT_EQ(Land::GetMaterialInteraction(1, 3), Land::GetDefaultInteraction());
    EXPECT_TRUE(PhysicsMaterials::HasInteractions());
    EXPECT_EQ(PhysicsMaterials::GetInteraction(0, 2), row);

    // A pair of the row gets its own record: the row's record stays in its other cells.
    Run("MATERIAL-INTERACTION { MAT1-ID 2 MAT2-ID 1 }\n");
    MaterialInteraction* pair = Land::GetMaterialInteraction(1, 2);
    EXPECT_NE(pair, row);
    EXPECT_EQ(Land::CountMaterialInteractionCells(row), 3);
    // A new record for (1, 2), which only that cell held: the old one is destroyed (its
    // address may come back; the count shows it went).
    Run("MATERIAL-INTERACTION { MAT1-ID 1 MAT2-ID 2 }\n");
    EXPECT_EQ(Land::CountMaterialInteractionCells(Land::GetMaterialInteraction(2, 1)), 1);
    // DEFAULT edits the default record in place: every pair without its own shares it.
    Run("MATERIAL-INTERACTION { DEFAULT COLLISION-SAMPLE bang }\n");
    EXPECT_EQ(Land::GetMaterialInteraction(3, 3), Land::GetDefaultInteraction());
    EXPECT_EQ(Land::CountMaterialInteractionCells(Land::GetDefaultInteraction()), 10 - 4);
}

TEST_F(LandFixture, AnInteractionOutsideTheTableIsDiscardedAndAScopeWithoutBraceStoresNothing) {
    LogCapture log;
    Run("NUM-MATERIALS 2\n"
        "MATERIAL-INTERACTION { MAT1-ID 0 MAT2-ID 7 }\n"
        "MATERIAL-INTERACTION { CREATE-ALL MAT1-ID 9 }\n"
        "MATERIAL-INTERACTION MAT1-ID 0\n");
    EXPECT_TRUE(log.contains("MATERIAL-INTERACTION: materials 0 and 7 are not both in 0 to 1; it is refused"));
    EXPECT_TRUE(log.contains("MATERIAL-INTERACTION: materials 9 and 9 are not both in 0 to 1; it is refused"));
    EXPECT_TRUE(log.contains("ERROR: Expected OPENSCOPE after MATERIAL-INTERACTION"));
    EXPECT_EQ(Land::CountMaterialInteractionCells(Land::GetDefaultInteraction()), 3);
}

TEST_F(LandFixture, PhysicsMaterialNamesARigidBodyMaterialAndUnknownIdsAreReported) {
    LogCapture log;
    Run("PHYSICS-MATERIAL 3 { NAME wood SIMPLE_BITPARTICLE splinter 5 0.25 GROUND_COLL_SOUND thud "
        "MOVER_COLL_SOUND x }\n"
        "PHYSICS-MATERIAL 300 { NAME lost }\n"
        "LANDBLOCK 4 after\n");
    PhysicsMaterial* wood = g_PhysicsWorld.GetPhysicsMaterial(3);
    ASSERT_NE(wood, nullptr);
    EXPECT_STREQ(wood->name, "wood");
    EXPECT_STREQ(wood->bitParticle.name, "splinter");
    EXPECT_EQ(wood->bitParticle.count, 5u);
    EXPECT_EQ(wood->groundSoundIndex, -1) << "no materials archive holds \"thud\"";
    EXPECT_TRUE(log.contains("WARNING: Sound 'thud' for material 'wood' not found"));
    EXPECT_TRUE(log.contains("Physics material not found"));
    EXPECT_STREQ(Land::GetBlockRecord(4)->m_Name, "after");
    *wood = PhysicsMaterial{};
}

} // namespace

} // namespace materials_test
