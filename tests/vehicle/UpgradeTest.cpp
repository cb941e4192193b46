// Upgrade definitions: the classes by category, modifiers, the initial-value tables, the
// pool of 128, and damaged definitions.

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "vehicle/Upgrades.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace upgrade_test {

namespace {

// Feeds upgrade scripts to the definition reader and checks the objects, initial values and log
// lines that result. Read walks the text word by word, hands each definition to
// AddUpgradeDefinition and collects the leftovers in `others`, which shows whether the reader
// ended exactly at each definition's end. Debug output goes to `log` while a test runs. The
// upgrade pool is shared by the process, so it is released after each test and the indices of the
// next start at 0. Within one test the pool, `log` and `others` keep growing over several calls of
// Read.
struct UpgradeFixture : ::testing::Test {
    void SetUp() override { SetDebugPrintSink(&Sink, &log); }
    // The sink holds a pointer to this fixture's `log`, so it is removed before the fixture goes
    // away.
    void TearDown() override {
        SetDebugPrintSink(nullptr, nullptr);
        ReleaseUpgrades();
    }
    static void Sink(const char* message, void* context) { static_cast<std::string*>(context)->append(message); }
    // Every UPGRADE / MODIFIER / UPGRADE-INIT of the text, as the VEHICLE scope hands
    // them over; the words that are none of them are collected.
    void Read(const std::string& text) {
        // The reader works on this copy, as the tests pass temporary strings that are gone once
        // Read returns.
        script = text;
        reader.CloseAll();
        reader.OpenBuffer(script.data(), static_cast<int>(script.size()), "upgrades.txt");
        // The loop itself moves on after a definition, so AddUpgradeDefinition has to stop on the
        // definition's last word; one word further and the next definition or leftover would be
        // lost.
        for (reader.NextToken(); reader.HasToken(); reader.NextToken()) {
            if (reader.TokenIs("UPGRADE") || reader.TokenIs("MODIFIER") || reader.TokenIs("UPGRADE-INIT")) {
                AddUpgradeDefinition(reader);
            } else {
                others.emplace_back(reader.GetToken());
            }
        }
    }
    ScriptReader reader;
    std::string script;
    std::string log;
    std::vector<std::string> others;
};

} // namespace

TEST_F(UpgradeFixture, EachCategoryMakesItsClassAndReadsItsWords) {
    Read("UPGRADE ENGINE { NAME 7 COST 1500 MASS 12 LOCATION FRONT ATTRIBUTES { 1 2 3 4 5 6 } "
         "RPM-TORQUE-SCALE 1000 1.1 RPM-TORQUE-SCALE 5000 1.2 NOS 1 2 3 } "
         "UPGRADE TYRE { NAME 8 SCALE-LATERAL 1.2 TREAD-MATERIAL slick LOCATION REAR } "
         "UPGRADE BRAKES { NAME 9 BRAKE-STRENGTH 0.7 COLOURABLE } "
         "UPGRADE AERODYNAMICS { NAME 10 DRAG 0.3 DOWNFORCE-MAX 900 } "
         "UPGRADE GEARBOX { NAME 11 NONYET NUM-CUSTOM-SETTINGS 3 } END");
    ASSERT_EQ(Upgrades::GetCount(), 5);
    // The cast gives null for any other class, so it checks the category's choice of class as well
    // as giving access to its fields.
    auto* engine = dynamic_cast<EngineUpgrade*>(Upgrades::Get(0));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->m_Name, 7);
    EXPECT_FLOAT_EQ(engine->m_Cost, 1500.0f);
    EXPECT_EQ(engine->m_Location, Upgrade::LOCATION_FRONT);
    // DECELERATION takes the sixth and last number of the ATTRIBUTES block.
    EXPECT_FLOAT_EQ(engine->m_Attributes[Upgrade::DECELERATION], 6.0f);
    EXPECT_EQ(engine->m_TorqueScale.GetCount(), 2);
    // The first kind given stays the engine's kind, although NOS follows it.
    EXPECT_EQ(engine->m_EngineKind, EngineUpgrade::KIND_RPM_TORQUE_SCALE);
    EXPECT_FLOAT_EQ(engine->m_Nos[2], 3.0f) << "a second kind is logged, its values kept";
    EXPECT_NE(log.find("Error in EngineUpgrade: Mixing of engine modifier types"), std::string::npos);
    auto* tyre = dynamic_cast<TyreUpgrade*>(Upgrades::Get(1));
    ASSERT_NE(tyre, nullptr);
    EXPECT_FLOAT_EQ(tyre->m_ScaleLateral, 1.2f);
    EXPECT_STREQ(tyre->m_TreadMaterial, "slick");
    EXPECT_TRUE(tyre->m_ScalesGiven);
    EXPECT_EQ(tyre->m_Location, Upgrade::LOCATION_REAR);
    EXPECT_FLOAT_EQ(dynamic_cast<BrakeUpgrade*>(Upgrades::Get(2))->m_BrakeStrength, 0.7f);
    EXPECT_FLOAT_EQ(dynamic_cast<AeroUpgrade*>(Upgrades::Get(3))->m_DownforceMax, 900.0f);
    EXPECT_EQ(Upgrades::Get(4)->m_NumCustomSettings, 3);
    // Only the word after the last definition is left, so flags without a value, such as NONYET
    // and COLOURABLE, took nothing extra and left nothing behind.
    EXPECT_EQ(others, std::vector<std::string>{"END"});
}

TEST_F(UpgradeFixture, ModifiersAddUpTheirAttributes) {
    Read("MODIFIER SUSPENSION { NAME 3 SPRING-SCALE 1.3 CUSTOM-MODIFIER 0 { GRIP 0.1 0.4 GRIP 0.2 0.3 "
         "STABILITY 0 1 SPEED 1 2 } }");
    ASSERT_EQ(Upgrades::GetCount(), 1);
    auto* s = dynamic_cast<SuspensionUpgrade*>(Upgrades::Get(0));
    ASSERT_NE(s, nullptr);
    // Two GRIP lines and STABILITY count; SPEED is not a valid modifier name, so it is logged and
    // left out.
    EXPECT_EQ(s->m_ModifierCount, 3);
    // Without custom settings each modifier counts at its high end: 0.4 + 0.3.
    EXPECT_FLOAT_EQ(s->m_Attributes[Upgrade::GRIP], 0.7f);
    // Here too the high end of the range 0 to 1 is taken.
    EXPECT_FLOAT_EQ(s->m_Attributes[Upgrade::STABILITY], 1.0f);
    EXPECT_FLOAT_EQ(s->m_SpringScale, 1.3f);
    EXPECT_NE(log.find("Error in ModifiableUpgrade: Modifier name is invalid!"), std::string::npos);
}

TEST_F(UpgradeFixture, InitialValuesGoToTheirTablesAndNothingPastThem) {
    // After the category come the slot, the value and four integers. Two of the entries name a
    // slot that does not exist.
    Read("UPGRADE-INIT ENGINE 1 2.5 1 2 3 4 UPGRADE-INIT ENGINE 2 9 9 9 9 9 UPGRADE-INIT SUSPENSION 13 1.5 5 6 7 8 "
         "UPGRADE-INIT GEARBOX -1 1 1 1 1 1 UPGRADE-INIT AERODYNAMICS 5 0.4 7 8 9 10 "
         "UPGRADE-INIT CLUTCH { NAME 4 MAX-TORQUE-CAPACITY 400 } NEXT");
    const UpgradeInitEntry* e = Upgrades::GetInitEntry(Upgrade::ENGINE, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->value, 2.5f);
    EXPECT_EQ(e->ints[3], 4);
    EXPECT_EQ(Upgrades::GetInitEntry(Upgrade::ENGINE, 2), nullptr) << "the engine table holds 2";
    // A slot inside the table that nothing has filled reads as 0 and not as null; null is kept for
    // slots outside it.
    EXPECT_FLOAT_EQ(Upgrades::GetInitEntry(Upgrade::ENGINE, 0)->value, 0.0f);
    EXPECT_FLOAT_EQ(Upgrades::GetInitEntry(Upgrade::SUSPENSION, 13)->value, 1.5f);
    const UpgradeInitEntry* aero = Upgrades::GetInitEntry(Upgrade::AERODYNAMICS, 0);
    // The script asked for slot 5, but aerodynamics has a single entry, so the values land in slot
    // 0.
    EXPECT_FLOAT_EQ(aero->value, 0.4f);
    EXPECT_EQ(aero->ints[0], 7);
    EXPECT_EQ(aero->ints[1], 8);
    EXPECT_EQ(aero->ints[2], 0) << "only the first two integers go to the one entry";
    EXPECT_NE(log.find("UPGRADE-INIT ENGINE 2"), std::string::npos);
    EXPECT_NE(log.find("UPGRADE-INIT GEARBOX -1"), std::string::npos);
    // UPGRADE-INIT CLUTCH makes a clutch definition like UPGRADE CLUTCH.
    ASSERT_EQ(Upgrades::GetCount(), 1);
    auto* clutch = dynamic_cast<ClutchUpgrade*>(Upgrades::Get(0));
    ASSERT_NE(clutch, nullptr);
    EXPECT_FLOAT_EQ(clutch->m_MaxTorque, 400.0f);
    // The refused entries must still consume all their numbers, or the 9s and 1s would turn up
    // here.
    EXPECT_EQ(others, std::vector<std::string>{"NEXT"});
}

TEST_F(UpgradeFixture, DamagedDefinitionsStayInStep) {
    Read("UPGRADE GENERIC { COST 5 } "                               // no NAME: kept, logged
         "UPGRADE ROCKET { NAME 1 THRUST { 9 } } "                   // unknown category: skipped whole
         "UPGRADE CLUTCH { NAME 2 GRIND 4 { A B } MAX-TORQUE-CAPACITY 300 } " // unknown words passed over
         "AFTER");
    // The GENERIC and the CLUTCH are kept. ROCKET takes no slot, which is why the clutch is at
    // index 1.
    ASSERT_EQ(Upgrades::GetCount(), 2);
    // -1 marks an upgrade that was given no name.
    EXPECT_EQ(Upgrades::Get(0)->m_Name, -1);
    EXPECT_NE(log.find("UPG-INFO: Error in Upgrade: Upgrade is unnamed!"), std::string::npos);
    // The block after GRIND has a closing brace of its own; taking it for the clutch's end would
    // lose the capacity that follows.
    EXPECT_FLOAT_EQ(dynamic_cast<ClutchUpgrade*>(Upgrades::Get(1))->m_MaxTorque, 300.0f);
    EXPECT_NE(log.find("Error in Upgrade: Unknown command : GRIND"), std::string::npos);
    // No brace or number from the skipped ROCKET scope may appear, so its nested THRUST block has
    // to be matched as well.
    EXPECT_EQ(others, std::vector<std::string>{"AFTER"});
    // A definition cut off by the end of the script is kept with what it read.
    Read("UPGRADE BRAKES { NAME 5 BRAKE-STRENGTH 2");
    // The third, because the second Read adds to the same pool.
    EXPECT_EQ(Upgrades::GetCount(), 3);
}

TEST_F(UpgradeFixture, ThePoolRefusesThe129thAndIsEmptiedOnRelease) {
    std::string text;
    // Two more than fit, each named after its position, so a slot's name tells which definition it
    // holds.
    for (int i = 0; i < Upgrades::POOL_SIZE + 2; ++i) text += "UPGRADE GENERIC { NAME " + std::to_string(i) + " } ";
    Read(text + "TAIL");
    EXPECT_EQ(Upgrades::GetCount(), Upgrades::POOL_SIZE);
    // The last slot still holds the last definition that fitted; the refused ones overwrote
    // nothing.
    EXPECT_EQ(Upgrades::Get(Upgrades::POOL_SIZE - 1)->m_Name, Upgrades::POOL_SIZE - 1);
    EXPECT_NE(log.find("one more is refused"), std::string::npos);
    // Both refused scopes were read past, down to the word after them.
    EXPECT_EQ(others, std::vector<std::string>{"TAIL"});
    ReleaseUpgrades();
    EXPECT_EQ(Upgrades::GetCount(), 0);
    // After the release even index 0 is out of range and gives null.
    EXPECT_EQ(Upgrades::Get(0), nullptr);
}

} // namespace upgrade_test
