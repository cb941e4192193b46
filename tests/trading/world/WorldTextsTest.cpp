// The trading world's texts over a hand-made section 0 table: names (a town's short
// name first), mission texts, the juror's paid line and the store's upgrade
// descriptions formatted with their names, descriptions and the trailer's load value.
#include "Headless.h"
#include "TextTableBytes.h"
#include "TradeTestSupport.h"
#include "core/FileList.h"
#include "core/Text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace world_texts_test {

namespace {

// Reads up to the terminating zero and keeps one byte of each character, so it gives the right
// result only for text whose characters fit in a char, as those of this table do.
std::string Plain(const lstring& s) {
    std::string out;
    for (int32_t i = 0; s.GetChar(i) != 0; ++i) {
        out.push_back(static_cast<char>(s.GetChar(i)));
    }
    return out;
}

class WorldTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(t.ReadDemo(), 0);
        // The old directory is saved before the change so that TearDown can return to it. The open
        // file list and the loaded texts belong to the whole process, so they are cleared before
        // section 0 is read from the temporary directory.
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        FileList::GetInstance()->Close();
        text::UnloadAll();
        lstring::InitSlots(64);
        // The vector's size bounds the ids that may be listed below, since the fill loop indexes
        // it unchecked; the highest used is 1337. Ids not listed get an empty text.
        std::vector<std::string> strings(1400, LdaNarrow(""));
        const std::pair<int, const char*> texts[] = {
            {95, "Tanker"},           {100, "Ashford"},       {101, "Bramley"},  {120, "Ash"},
            {183, "#S1 load: #D2"},   {184, "#S1 is empty"},  {337, "Tour"},     {262, "Paint #S1"},
            {282, "#S1 - #S2"},       {285, "Turbo"},         {700, "Red"},      {902, "Paid up"},
            {1337, "Drive around"},   {1285, "More power"},
        };
        for (const auto& [id, s] : texts) {
            strings[static_cast<size_t>(id)] = LdaNarrow(s);
        }
        dir.write("text0000.lda", LdaTable('0', strings));
        ASSERT_EQ(text::LoadSection(0), text::LOAD_DONE);
    }
    void TearDown() override {
        text::UnloadAll();
        lstring::Release();
        EXPECT_EQ(chdir(m_OldCwd), 0);
    }
    GameWorld& w() { return t.world(); }
    TempDir dir;
    char m_OldCwd[PATH_MAX] = {};
    TradeWorld t;
};

TEST_F(WorldTexts, NamesAndDescriptionsOfTheRecords) {
    EXPECT_EQ(Plain(w().m_Locations[0].GetNameText()), "Ash");      // its short name
    EXPECT_EQ(Plain(w().m_Locations[1].GetNameText()), "Bramley");  // no short name
    ASSERT_NE(w().FindMission(8), nullptr);
    EXPECT_EQ(Plain(w().FindMission(8)->GetNameText()), "Tour");
    EXPECT_EQ(Plain(w().FindMission(8)->GetDescText()), "Drive around");
    EXPECT_EQ(Plain(w().m_Jurors[0].GetPaidText()), "Paid up");

    lstring out;
    w().m_StdUpgrades[0].FormatDescription(&out, nullptr);
    // #S1 takes the upgrade's name and #S2 its description. The design checked next has a pattern
    // with #S1 alone, so only its name appears.
    EXPECT_EQ(Plain(out), "Turbo - More power");
    w().m_Trucks[0].m_Designs[0].FormatDescription(&out, nullptr);
    EXPECT_EQ(Plain(out), "Paint Red");

    // The trailer's text: empty, then its load's value at the trader.
    CareerState& c = t.career();
    c.m_CareerUpgrades.Init();
    c.m_TrailerHold.SetContainer(&w().m_Containers[0], true);
    const Trader* trader = &w().m_Traders[1];
    w().m_Containers[0].FormatDescription(&out, trader);
    EXPECT_EQ(Plain(out), "Tanker is empty");
    ASSERT_EQ(c.m_TrailerHold.AddCargo(&w().m_Resources[0], 10, 20), 10);
    w().m_Containers[0].FormatDescription(&out, trader);
    // The expected number is taken from the hold itself, so this checks the wording and that the
    // same trader's prices are used. The check below rules out a value of zero, with which the
    // text would prove little.
    EXPECT_EQ(Plain(out), "Tanker load: " + std::to_string(c.m_TrailerHold.GetCargoValue(trader)));
    EXPECT_GT(c.m_TrailerHold.GetCargoValue(trader), 0);
}

} // namespace

} // namespace world_texts_test
