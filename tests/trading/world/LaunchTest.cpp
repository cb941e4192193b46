// The launch block: the character and trailer rules, the career, mission and continue
// set-ups, the route map with its fall-back, copying and the value pairs.
#include "Headless.h"
#include "TradeTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

namespace launch_test {

namespace {

// The demo world with character 29's career (truck 1, tanker: trailer type 1) at town A.
class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(t.ReadDemo(), 0);
        t.profile().StartCareer(800);
        ASSERT_EQ(t.career().GetTruckNumber(), 1);
        ASSERT_EQ(t.career().GetTrailerType(), 1);
    }
    GameLaunchInfo& own() { return t.profile().m_LaunchInfo; }
    GameWorld& w() { return t.world(); }
    TradeWorld t;
};

// Runs the test's archive look-ups in a folder of its own holding `archives`.
class ArchiveFolder {
public:
    explicit ArchiveFolder(std::initializer_list<const char*> archives) {
        EXPECT_NE(getcwd(m_Previous, sizeof m_Previous), nullptr);
        for (const char* name : archives) {
            m_Dir.write(name, "archive");
        }
        EXPECT_EQ(chdir(m_Dir.path().c_str()), 0);
    }
    ~ArchiveFolder() { EXPECT_EQ(chdir(m_Previous), 0); }

private:
    TempDir m_Dir;
    char m_Previous[PATH_MAX] = {};
};

TEST_F(Launch, CharacterAndTrailerRules) {
    struct Case {
        int32_t character, trailer;
        int32_t wantCharacter, wantMode, wantTrailer, wantSolo, wantKind, wantValue;
    };
    // Launch values: the profile's mission value (4) for character 7 or solo, else its
    // career value (5).
    const Case cases[] = {
        {9, 2, 7, 9, 2, 0, 1, 4},   // 8 or more: no character, that mode
        {6, 3, 1, 7, 3, 0, 0, 5},   // 6: the career's truck number
        {3, 4, 3, 7, 1, 0, 0, 5},   // trailer 4: the career's trailer type
        {2, -1, 2, 7, 0, 1, 2, 4},  // a negative trailer is none, and solo
        {4, 0, 4, 7, 0, 1, 2, 4},   // trailer 0: solo
        {7, 1, 7, 7, 1, 0, 1, 4},   // 7: none
        {0, 2, 5, 11, 2, 0, 0, 5},  // below 1: character and mode as they were
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.character) + " " + std::to_string(k.trailer));
        GameLaunchInfo l;
        l.m_Character = 5;
        l.m_Mode = 11;
        GameLaunchInfo::SetCharacterAndTrailer(&l, k.character, k.trailer, -1);
        EXPECT_EQ(l.m_Character, k.wantCharacter);
        EXPECT_EQ(l.m_Mode, k.wantMode);
        EXPECT_EQ(l.m_TrailerType, k.wantTrailer);
        EXPECT_EQ(l.m_Solo, k.wantSolo);
        EXPECT_EQ(l.m_VehicleKind, k.wantKind);
        EXPECT_EQ(l.m_LaunchValue, k.wantValue);
    }
    // A given launch value wins; a null launch is the profile's own block.
    GameLaunchInfo::SetCharacterAndTrailer(nullptr, 2, 1, 17);
    EXPECT_EQ(own().m_Character, 2);
    EXPECT_EQ(own().m_LaunchValue, 17);
}

TEST_F(Launch, MissionSetUp) {
    GameLaunchInfo l;
    l.m_TrailerType = 3;
    l.m_OptionWord2 = 9;
    {
        LogCapture log;
        GameLaunchInfo::SetupMission(&l, true, -1, -1, true, -1, -1);
        EXPECT_NE(log.text().find("The route map miss1map.arc doesn't exist yet"), std::string::npos);
    }
    EXPECT_EQ(l.m_Mission.index, 1); // the demo's mission number 1 is entry 1
    EXPECT_EQ(l.m_Mission.code, 31);
    EXPECT_EQ(l.m_Mission.missionGame, 1);
    EXPECT_EQ(l.m_Mission.outsideCareer, 1);
    EXPECT_EQ(l.m_Character, 1); // the career's truck
    EXPECT_EQ(l.m_Solo, 1);
    EXPECT_EQ(l.m_VehicleKind, 2);
    EXPECT_EQ(l.m_TrailerType, 0);
    EXPECT_EQ(l.m_OptionWord2, 0);
    EXPECT_EQ(l.m_OptionByte, 1);
    EXPECT_EQ(l.m_RunFlag, 0);
    EXPECT_EQ(l.m_LaunchValue, 4);
    EXPECT_STREQ(l.m_MapArchive, "GVX");
    {
        ArchiveFolder folder({"miss1map.arc"});
        GameLaunchInfo::SetupMission(&l, false, -1, 3, false, 8, 0);
    }
    EXPECT_STREQ(l.m_MapArchive, "miss1map.arc");
    EXPECT_EQ(l.m_Character, 3);
    EXPECT_EQ(l.m_LaunchValue, 8);
    EXPECT_EQ(l.m_OptionByte, 0);
    EXPECT_EQ(l.m_Mission.outsideCareer, 0);
    // A number finds its entry (the demo's mission 7 is entry 7); a number without a
    // mission keeps the index; numbers below 1 have code 0.
    GameLaunchInfo::SetupMission(&l, false, 7, 9, false, -1, -1);
    EXPECT_EQ(l.m_Mission.index, 7);
    EXPECT_EQ(l.m_Mission.code, 37);
    EXPECT_EQ(l.m_Character, 7);
    EXPECT_EQ(l.m_Mode, 9);
    EXPECT_EQ(l.m_VehicleKind, 1);
    GameLaunchInfo::SetupMission(&l, false, 12, 9, false, -1, -1);
    EXPECT_EQ(l.m_Mission.index, 7);
    EXPECT_EQ(l.m_Mission.code, 42);
    GameLaunchInfo::SetupMission(&l, false, 0, 1, false, -1, -1);
    EXPECT_EQ(l.m_Mission.code, 0);
}

TEST_F(Launch, CareerSetUpTakesTheRouteMapOfTheDelivery) {
    DeliveryBonus& delivery = t.career().m_Delivery;
    delivery.m_Location = &w().m_Locations[0];     // "AA"
    delivery.m_Destination = &w().m_Locations[1];  // "BB"
    GameLaunchInfo given;
    given.m_Solo = 1;
    given.m_Mission.index = 5;
    {
        ArchiveFolder folder({"AA-BB.arc"});
        GameLaunchInfo::SetupCareer(&given, false, -1, -1, nullptr, -1, false, -1, -1);
    }
    EXPECT_STREQ(own().m_MapArchive, "AA-BB");
    EXPECT_STREQ(given.m_MapArchive, "AA-BB");
    EXPECT_EQ(given.m_StartEvent, 0);
    EXPECT_EQ(given.m_StartActionPoint, 1); // town A
    EXPECT_EQ(given.m_Character, 1);
    EXPECT_EQ(given.m_TrailerType, 1);
    EXPECT_EQ(given.m_Mode, 7);
    EXPECT_EQ(given.m_RunFlag, 1);
    EXPECT_EQ(given.m_OptionWord2, 0);
    EXPECT_EQ(given.m_OptionWord3, 0);
    EXPECT_EQ(given.m_LaunchValue, 5);
    EXPECT_EQ(given.m_OptionByte, 1);
    // Fields the set-up does not name stay.
    EXPECT_EQ(given.m_Solo, 1);
    EXPECT_EQ(given.m_Mission.index, 5);

    // Without the archive: "GVX". At the trading post: event 2; a town with a
    // sub-trader: 46; a given trailer 4 is the career's, others stay.
    LogCapture log;
    GameLaunchInfo::SetupCareer(nullptr, true, 2, 4, nullptr, 3, true, 6, 0);
    EXPECT_STREQ(own().m_MapArchive, "GVX");
    EXPECT_NE(log.text().find("The route map AA-BB doesn't exist yet"), std::string::npos);
    EXPECT_EQ(own().m_StartEvent, 2);
    EXPECT_EQ(own().m_Character, 2);
    EXPECT_EQ(own().m_TrailerType, 1);
    EXPECT_EQ(own().m_OptionWord2, 3);
    EXPECT_EQ(own().m_RunFlag, 0);
    EXPECT_EQ(own().m_LaunchValue, 6);
    GameLaunchInfo::SetupCareer(nullptr, false, 1, 2, &w().m_Locations[4], -1, false, -1, -1);
    EXPECT_EQ(own().m_StartEvent, 46);
    EXPECT_EQ(own().m_TrailerType, 2);

    // No delivery (or one town to itself): the empty name, which no archive has.
    delivery.m_Destination = delivery.m_Location;
    GameLaunchInfo::SetupCareer(nullptr, false, -1, -1, nullptr, -1, false, -1, -1);
    EXPECT_STREQ(own().m_MapArchive, "GVX");
}

TEST_F(Launch, MapNamesAndTheContinueSetUp) {
    GameLaunchInfo l;
    {
        LogCapture log;
        l.SetMapArchive(std::string(32, 'r').c_str());
        EXPECT_STREQ(l.m_MapArchive, "GVX");
        EXPECT_NE(log.text().find("longer than 31 characters"), std::string::npos);
    }
    l.SetSecondName(std::string(40, 's').c_str());
    EXPECT_EQ(std::string(l.m_SecondName), std::string(31, 's'));
    l.SetSecondName(nullptr);
    EXPECT_STREQ(l.m_SecondName, "");

    l.SetSecondName("other");
    l.m_Mission.missionGame = 1;
    GameLaunchInfo::SetupContinue(&l, -1);
    EXPECT_EQ(l.m_Continued, 1);
    EXPECT_EQ(l.m_StartActionPoint, -1);
    EXPECT_EQ(l.m_Character, 0);
    EXPECT_EQ(l.m_Mode, 7);
    EXPECT_EQ(l.m_RunFlag, 1);
    EXPECT_STREQ(l.m_MapArchive, "");
    EXPECT_STREQ(l.m_SecondName, "");
    EXPECT_EQ(l.m_Mission.missionGame, 0);
    EXPECT_EQ(l.m_OptionByte, 0xFF); // -1 as the byte
    GameLaunchInfo::SetupContinue(&l, -5);
    EXPECT_EQ(l.m_OptionByte, 0);

    GameLaunchInfo copy;
    l.SetSecondName("kept");
    l.m_LaunchValue = 12;
    copy.CopyFrom(l);
    EXPECT_STREQ(copy.m_SecondName, "kept");
    EXPECT_EQ(copy.m_LaunchValue, 12);
    copy.Reset();
    EXPECT_STREQ(copy.m_MapArchive, "GVX");
    EXPECT_EQ(copy.m_Mission.outsideCareer, 1);
    EXPECT_EQ(copy.m_OptionWord3, 1);
    EXPECT_EQ(copy.m_LaunchValue, 4);

    FlagValuePair a, b;
    EXPECT_FALSE(a.Differs(b));
    b.value = 2;
    EXPECT_TRUE(a.Differs(b));
    a.CopyFrom(b);
    EXPECT_FALSE(a.Differs(b));
    IntPair c, d;
    d.first = 1;
    EXPECT_TRUE(c.Differs(d));
    d.Reset();
    EXPECT_FALSE(c.Differs(d));
}

} // namespace

} // namespace launch_test
