// The trading world's records as the text gives them: constructor defaults, the
// reading rules of each record, the gallery's condition table and the tips' data.
#include "Headless.h"
#include "trading/world/GameWorld.h"
#include "trading/world/WorldTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace world_records_test {

namespace {

// The world is held by pointer so that returning or moving a Read leaves it at one address. Its
// records point at one another (a stock entry at its trader, a trader at its location), and those
// addresses must still hold when a test checks them.
struct Read {
    std::unique_ptr<GameWorld> world = std::make_unique<GameWorld>();
    int reports = 0;
    bool root = false;
    std::string log;
};

Read ReadWorld(const std::string& body) {
    // The index that a negative array index counts on from outlives a single read. Without this
    // reset a case using [ -1 ] would depend on whichever case ran before it, and "the first -1
    // since start-up" could not be tested more than once.
    ResetWorldArrayIndices();
    Read r;
    // The capture has to exist before ReadText runs, and its text is copied into r.log while it is
    // still in scope, because checks look for messages after this function has returned.
    LogCapture log;
    const std::string text = "GameWorld {\n" + body + "\n}\n";
    r.reports = r.world->ReadText(text.data(), static_cast<int32_t>(text.size()), "test.txt", &r.root);
    r.log = log.text();
    return r;
}

// Searches from index 0, so when several items share a name id the lowest index is returned. An id
// that no item carries gives GALLERY_NO_ITEM, the same value an empty condition slot holds.
int GalleryIndexOf(const GalleryMap& map, int32_t nameId) {
    for (int i = 0; i < GALLERY_ITEMS; ++i) {
        if (map.Items[i].NameId == nameId) {
            return i;
        }
    }
    return GALLERY_NO_ITEM;
}

} // namespace

TEST(WorldRecords, ConstructorDefaults) {
    auto w = std::make_unique<GameWorld>();
    const Location& l = w->m_Locations[0];
    // The value of an unset name id differs by record: 0 for a location, but -1 for a trader, a
    // truck or a gallery item. Code that asks whether a record is defined cannot use one test for
    // them all.
    EXPECT_EQ(l.m_NameId, 0);
    EXPECT_EQ(l.m_ShortId, -1);
    EXPECT_EQ(l.m_APointNumber, 0);
    EXPECT_EQ(l.m_CasinoGame, -1);
    EXPECT_EQ(l.blockID, -1);
    EXPECT_EQ(l.m_ParkingTime, 30000);
    EXPECT_FLOAT_EQ(l.m_VisitHeat, 10.0f);
    const Trader& t = w->m_Traders[4];
    EXPECT_EQ(t.m_NameId, -1);
    EXPECT_STREQ(t.numReVisitVersions, "1111");
    EXPECT_EQ(t.m_LastVisitVersion, -1);
    // A stock entry points back at the trader that contains it. Checking entry 35 as well as the
    // plain defaults of entry 0 shows that the constructor links entries far into the array, not
    // just the first.
    EXPECT_EQ(t.m_Stock[35].m_Owner, &t);
    EXPECT_EQ(t.m_Stock[0].m_RestockTime, 2);
    EXPECT_EQ(t.m_Stock[0].m_DealGrade, -1);
    EXPECT_EQ(w->m_Resources[0].m_AveragePrice, -1);
    EXPECT_EQ(w->m_Resources[0].m_UnitSize, 0);
    // A container's id is its position in the table, so this default cannot come from a
    // constructor that gives each element the same values; the number must be set per element. Its
    // icon index starts at -1, whereas a standard upgrade's starts at 0.
    for (int i = 0; i < WORLD_CONTAINERS; ++i) {
        EXPECT_EQ(w->m_Containers[i].m_Id, i);
        EXPECT_EQ(w->m_Containers[i].m_upgIconIndex, -1);
    }
    EXPECT_EQ(w->m_StdUpgrades[0].m_upgIconIndex, 0);
    EXPECT_EQ(w->m_Trucks[0].m_NameId, -1);
    EXPECT_EQ(w->m_Trucks[0].m_Designs[0].m_upgIconIndex, -1);
    EXPECT_EQ(w->m_StartingStatus[0].m_NameId, -1);
    const Juror& j = w->m_Jurors[0];
    for (int g = 0; g < CASINO_GAMES; ++g) {
        EXPECT_EQ(j.m_lowCasinoBet[g], 2);
        EXPECT_EQ(j.m_highCasinoBet[g], 5);
    }
    EXPECT_EQ(j.m_speedCamValue, 1000);
    EXPECT_STREQ(j.numReVisitVersions, "1111");
    EXPECT_EQ(w->m_barMen[0].numReIntroVersions, 1);
    EXPECT_EQ(w->m_barMen[0].m_LastIntroVersion, -1);
    EXPECT_EQ(w->m_Missions[0].m_jurorNameId, -1);
    const DeliveryBonus& d = w->m_DeliveryBonus[109];
    EXPECT_FLOAT_EQ(d.m_Time[0], 40.0f);
    EXPECT_FLOAT_EQ(d.m_Time[1], 30.0f);
    EXPECT_FLOAT_EQ(d.m_Time[2], 20.0f);
    EXPECT_EQ(d.m_Option, -1);
    EXPECT_EQ(w->m_smashableBonus[0].m_smashableType, -1);
    EXPECT_EQ(w->m_GalleryMap.Items[0].NameId, -1);
    EXPECT_EQ(w->m_GalleryMap.Items[0].UnlockStr, -1);
    EXPECT_EQ(w->m_GalleryMap.Items[0].SubItems[0].LicenceId, -1);
    EXPECT_EQ(w->m_GalleryMap.m_Conditions[0].second, GALLERY_NO_ITEM);
    EXPECT_EQ(w->m_TipControl.m_Mode, 1);
    for (const Tip& tip : w->m_TipControl.tips) {
        EXPECT_EQ(tip.TitleId, TIP_DEFAULT_TITLE);
    }
    // Both seed words start from fixed numbers, so two newly built worlds begin with the same
    // seeds.
    EXPECT_EQ(w->m_SeedWord, 465487325u);
    EXPECT_EQ(w->m_SecondSeedWord, 126483632u);
    EXPECT_EQ(w->m_JourneyCount, 0u);
}

TEST(WorldRecords, ReadingRulesOfTheRecords) {
    // One row of the table: the text placed inside the world's braces, the exact number of reports
    // that reading it must give, and a check on the result. The count is compared for equality, so
    // an extra complaint fails a case just as a missing one does.
    struct Case {
        const char* name;
        const char* body;
        int reports;
        std::function<void(const GameWorld&, const std::string& log)> check;
    };
    const Case cases[] = {
        {"a flag takes no value", "m_Missions [ 2 ] { m_Enabled m_NameId 330 }", 0,
         [](const GameWorld& w, const std::string&) {
             // If the flag took the next word as its value, m_NameId would be swallowed and 330
             // would stand alone as an unknown word. The name id arriving intact, with no report,
             // shows that nothing was consumed. The world's count of enabled missions follows from
             // the flag.
             EXPECT_EQ(w.m_Missions[2].m_Enabled, 1);
             EXPECT_EQ(w.m_Missions[2].m_NameId, 330);
             EXPECT_EQ(w.m_EnabledMissions, 1);
         }},
        {"m_status 258 is open with countdown 1", "m_Missions [ 5 ] { m_bonusTime 77 m_status 258 }", 0,
         [](const GameWorld& w, const std::string&) {
             // The number is split into bytes, the low one into bits and the next into countdown:
             // 258 is 0x0102, which gives bits 2 and countdown 1. The bonus time read just before
             // it must survive the write.
             EXPECT_EQ(w.m_Missions[5].m_status.bits, MISSION_OPEN);
             EXPECT_EQ(w.m_Missions[5].m_status.countdown, 1);
             EXPECT_EQ(w.m_Missions[5].m_bonusTime, 77);
         }},
        {"m_status fills exactly its two bytes", "m_Missions [ 1 ] { m_status 74565 m_cashReward 5 }", 0,
         [](const GameWorld& w, const std::string&) {
             // 74565 is 0x12345. The low byte 0x45 goes to bits, the next, 0x23, to countdown, and
             // the remaining 0x1 is dropped without a report. A write of four bytes would spill
             // past the two-byte status, so the check also covers the field read next and the
             // following mission.
             EXPECT_EQ(w.m_Missions[1].m_status.bits, 0x45);
             EXPECT_EQ(w.m_Missions[1].m_status.countdown, 0x23);
             EXPECT_EQ(w.m_Missions[1].m_cashReward, 5);
             EXPECT_EQ(w.m_Missions[2].m_NameId, 0);
         }},
        {"the first -1 since start-up fills element 1", "m_Missions [ -1 ] { m_NameId 11 }", 0,
         [](const GameWorld& w, const std::string&) {
             // The remembered index starts at 0 and -1 moves one past it before filling, so
             // element 0 is skipped. A text that wants element 0 has to name it.
             EXPECT_EQ(w.m_Missions[0].m_NameId, 0);
             EXPECT_EQ(w.m_Missions[1].m_NameId, 11);
         }},
        {"after index 4, -1 fills element 5",
         "m_Missions [ 4 ] { m_NameId 4 } m_Missions [ -1 ] { m_NameId 5 }", 0,
         [](const GameWorld& w, const std::string&) { EXPECT_EQ(w.m_Missions[5].m_NameId, 5); }},
        // The range report, the element's five words as items of the world, and the
        // world's own closing brace left over at the top level.
        {"index 12 of m_Locations", "m_Locations [ 12 ] { m_NameId 100 m_Tag \"AA\" }", 7,
         [](const GameWorld& w, const std::string& log) {
             // The seven reports are one for the range, five for the words {, m_NameId, 100, m_Tag
             // and "AA", and one for the last brace. The element's own closing brace is taken as
             // the world's, which is why the real one is left over. Location 11 stays at its
             // default because the index is refused, not clamped.
             EXPECT_NE(log.find("ERROR: index 12 outside range [0,11]"), std::string::npos) << log;
             EXPECT_NE(log.find("word not recognised"), std::string::npos);
             EXPECT_NE(log.find("Object not recognised"), std::string::npos);
             EXPECT_EQ(w.m_Locations[11].m_NameId, 0);
         }},
        {"negative indices count on from the last one",
         "m_Resources [ 3 ] { m_NameId 603 } m_Resources [ -2 ] { m_NameId 604 }", 0,
         [](const GameWorld& w, const std::string&) {
             // The size of the negative number does not count: after index 3, -2 fills element 4
             // and not 5, just as -1 would.
             EXPECT_EQ(w.m_Resources[4].m_NameId, 604);
             EXPECT_EQ(w.m_Resources[4].m_Index, 4);
         }},
        {"a location without m_ShortId keeps -1", "m_Locations [ 0 ] { m_NameId 100 }", 0,
         [](const GameWorld& w, const std::string&) { EXPECT_EQ(w.m_Locations[0].m_ShortId, -1); }},
        {"a trader without m_CurrLocation stands nowhere", "m_Traders [ 0 ] { m_NameId 110 }", 0,
         [](const GameWorld& w, const std::string&) { EXPECT_EQ(w.m_Traders[0].m_CurrLocation, nullptr); }},
        {"narrow words are cut to their room",
         "m_Traders [ 0 ] { subTraderTag ABCDE numReVisitVersions 123456789 } m_Jurors [ 0 ] { "
         "numReVisitVersions 12345678 }"
         " m_barMen [ 0 ] { numReVisitVersions 12345678901 } m_StartingStatus [ 0 ] { m_charCSID C123 }",
         5,
         [](const GameWorld& w, const std::string& log) {
             // Each of the five words loses its end and gives one report. The characters kept are
             // 3 for subTraderTag and m_charCSID, and for numReVisitVersions 8 in a trader, 7 in a
             // juror and 10 in a barman. The limit belongs to the record's own array, not to the
             // field's name.
             EXPECT_STREQ(w.m_Traders[0].subTraderTag, "ABC");
             EXPECT_STREQ(w.m_Traders[0].numReVisitVersions, "12345678");
             EXPECT_STREQ(w.m_Jurors[0].numReVisitVersions, "1234567");
             EXPECT_STREQ(w.m_barMen[0].numReVisitVersions, "1234567890");
             EXPECT_STREQ(w.m_StartingStatus[0].m_charCSID, "C12");
             EXPECT_NE(log.find("word too long for CharArray"), std::string::npos);
         }},
        {"references by #REF name and type",
         "m_Containers [ 3 ] { #REF CAB m_NameId 98 } m_Locations [ 0 ] { #REF TOWN m_NameId 100 }"
         " m_Resources [ 0 ] { m_ContainerType CAB } m_Resources [ 1 ] { m_ContainerType TOWN }"
         " m_Traders [ 1 ] { m_CurrLocation TOWN } m_Jurors [ 2 ] { m_unlockSubT CAB }",
         2,
         [](const GameWorld& w, const std::string& log) {
             // A reference is accepted only if the named record has the type the field wants. CAB
             // is a container and TOWN a location, so the resource asking for TOWN and the juror
             // asking for CAB are each reported once and left null; that makes the two reports.
             EXPECT_EQ(w.m_Resources[0].m_ContainerType, &w.m_Containers[3]);
             EXPECT_EQ(w.m_Resources[1].m_ContainerType, nullptr);
             EXPECT_EQ(w.m_Traders[1].m_CurrLocation, &w.m_Locations[0]);
             EXPECT_EQ(w.m_Jurors[2].m_unlockSubT, nullptr);
             EXPECT_NE(log.find("#REF names a record of another type"), std::string::npos);
         }},
        {"a truck counts its designs and owns the named ones",
         "m_Trucks [ 1 ] { m_NameId 30 m_defaultDesignIndex 2 m_Designs [ 0 ] { m_NameId 700 }"
         " m_Designs [ 2 ] { m_NameId 702 m_CashValue 5 } }",
         0,
         [](const GameWorld& w, const std::string&) {
             // Two designs are defined, yet the count is 3 because it spans the gap at index 1. A
             // loop up to m_NumDesigns therefore meets a design with no owner and must allow for
             // it.
             const TruckDef& t = w.m_Trucks[1];
             EXPECT_EQ(t.m_NumDesigns, 3);
             EXPECT_EQ(t.m_Designs[0].m_Owner, &t);
             EXPECT_EQ(t.m_Designs[1].m_Owner, nullptr);
             EXPECT_EQ(t.m_Designs[2].m_Owner, &t);
             EXPECT_EQ(t.m_Designs[2].m_CashValue, 5);
             EXPECT_TRUE(t.HasDesign(702));
             EXPECT_FALSE(t.HasDesign(701));
         }},
        {"jurors and resources get their table index",
         "m_Jurors [ 3 ] { m_nameId 903 m_lowCasinoBet [ 3 ] 9 m_deliveryBonus [ 2 ] 300 } m_Resources [ 7 ] "
         "{ m_NameId 607 }",
         0,
         [](const GameWorld& w, const std::string&) {
             // Juror 5 and resource 35 do not appear in the text but still have their index, so
             // numbering covers the table and not just the records that were read. An indexed
             // value such as m_lowCasinoBet [ 3 ] replaces one entry and leaves its neighbours at
             // the default 2.
             EXPECT_EQ(w.m_Jurors[3].m_Index, 3);
             EXPECT_EQ(w.m_Jurors[5].m_Index, 5);
             EXPECT_EQ(w.m_Jurors[3].m_lowCasinoBet[3], 9);
             EXPECT_EQ(w.m_Jurors[3].m_lowCasinoBet[2], 2);
             EXPECT_EQ(w.m_Jurors[3].m_deliveryBonus[2], 300);
             EXPECT_EQ(w.m_Resources[7].m_Index, 7);
             EXPECT_EQ(w.m_Resources[35].m_Index, 35);
         }},
        {"a sub-item's kind keeps the low byte",
         "GalleryMap { Items [ 0 ] { NameId 400 SubItems [ 1 ] { Type 258 NameId 5 ThumbName "
         "THUMBNAIL_NAME_19 } } }",
         1,
         [](const GameWorld& w, const std::string&) {
             // 258 is 0x102, so the kind becomes 2 and the upper byte is lost without a report.
             // The one report comes from the thumbnail name: its 17 characters and the terminator
             // fill the room of 18 exactly. m_SubItemCount is 1 although the sub-item sits at
             // index 1, so it counts defined entries, unlike a truck's m_NumDesigns, which spans
             // gaps.
             const GalleryItem& item = w.m_GalleryMap.Items[0];
             EXPECT_EQ(item.SubItems[1].Type, 2);
             EXPECT_EQ(item.SubItems[1].NameId, 5);
             EXPECT_STREQ(item.SubItems[1].ThumbName, "THUMBNAIL_NAME_19") << "room 18: reported, not cut";
             EXPECT_EQ(item.m_SubItemCount, 1);
         }},
        {"tips and their audio names",
         "TipControl { tips [ 0 ] { TextId 474 AudioName HoboOn Conditional }"
         " tips [ 1 ] { TextId 475 AudioName A_VERY_LONG_AUDIO_NAME_OF_FORTY_CHARS__ } }",
         1,
         [](const GameWorld& w, const std::string& log) {
             // Conditional is a flag and may be the last word before the closing brace. No title
             // is given, so the default stays. The speech bank name is filled from AudioName only
             // when that name has at most 31 characters; a longer one is reported and the bank
             // name is left empty, not cut short.
             const Tip& a = w.m_TipControl.tips[0];
             EXPECT_EQ(a.TextId, 474);
             EXPECT_EQ(a.TitleId, TIP_DEFAULT_TITLE);
             EXPECT_EQ(a.Conditional, 1);
             EXPECT_STREQ(a.m_SpeechBankName, "HoboOn");
             const Tip& b = w.m_TipControl.tips[1];
             EXPECT_STREQ(b.m_SpeechBankName, "") << "a name of 32 characters or more has no speech";
             EXPECT_NE(
                 log.find("Tip audio name (A_VERY_LONG_AUDIO_NAME_OF_FORTY_CHARS__) too long. Max 31 chars."),
                 std::string::npos)
                 << log;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read r = ReadWorld(c.body);
        // The root object must be recognised even in the cases that expect reports: a bad word or
        // index is counted and reading goes on.
        EXPECT_TRUE(r.root);
        EXPECT_EQ(r.reports, c.reports) << r.log;
        c.check(*r.world, r.log);
    }
}

TEST(WorldRecords, GalleryConditionTableIsBuiltFromTheItemsAfterReading) {
    Read r = ReadWorld(
        "GalleryMap { Items [ 0 ] { NameId 400 } Items [ 1 ] { NameId 443 } Items [ 2 ] { NameId 439 }"
        " Items [ 3 ] { NameId 438 } Items [ 4 ] { NameId 400 } Items [ 5 ] { NameId 400 }"
        " Items [ 6 ] { NameId 447 } Items [ 7 ] { UnlockStr 3 } }");
    ASSERT_EQ(r.reports, 0) << r.log;
    const GalleryMap& g = r.world->m_GalleryMap;
    EXPECT_EQ(g.m_ItemCount, 7) << "item 7 has no name id: not defined";
    for (int c = 0; c <= 5; ++c) {
        EXPECT_EQ(g.m_Conditions[c].first, 0) << c;
        EXPECT_EQ(g.m_Conditions[c].second, 4) << "the third item naming 400 is dropped";
    }
    // Condition 91 is served by names 439 and 443, at items 2 and 1. The first slot holds item 2
    // although item 1 comes earlier in the gallery, so the order of the two slots must not be
    // taken for item order.
    EXPECT_EQ(g.m_Conditions[91].first, GalleryIndexOf(g, 439));
    EXPECT_EQ(g.m_Conditions[91].second, GalleryIndexOf(g, 443));
    EXPECT_EQ(g.m_Conditions[90].first, 1);
    EXPECT_EQ(g.m_Conditions[90].second, GALLERY_NO_ITEM);
    // Conditions whose names no item here carries keep an empty first slot, so a reader of the
    // table has to test for GALLERY_NO_ITEM before using it as an index.
    for (int c : {88, 89, 6, 20}) {
        EXPECT_EQ(g.m_Conditions[c].first, GALLERY_NO_ITEM) << c;
    }
    for (int c = 0; c < GALLERY_CONDITIONS; ++c) {
        EXPECT_EQ(g.m_Conditions[c].allAtOnce, (c >= 83 && c <= 87) ? 1 : 0) << c;
    }
    EXPECT_EQ(g.m_Conditions[85].first, 3);
}

TEST(WorldRecords, GalleryKeepsMetConditionsWhenRebuiltAndCopiesWhole) {
    GalleryMap map;
    map.Items[0].NameId = 400;
    // Setting NameId by hand does not fill the condition table; OnRead does, and it counts the
    // items too. It has to run before the slots or m_ItemCount mean anything.
    map.OnRead();
    map.SetConditionMet(3, true);
    map.SetConditionMet(116, true); // out of range: ignored
    map.SetConditionMet(-1, true);
    map.OnRead();
    // A rebuild must empty the two slots but leave met alone. Were the slots kept, the second
    // OnRead would put item 0 into second as well; were the whole condition cleared, the player's
    // progress would go with it.
    EXPECT_EQ(map.m_Conditions[3].met, 1);
    EXPECT_EQ(map.m_Conditions[3].first, 0);
    EXPECT_EQ(map.m_Conditions[3].second, GALLERY_NO_ITEM) << "building again does not add the item twice";

    map.Items[0].Unlocked = 1;
    map.Items[0].m_New = 1;
    std::strcpy(map.Items[0].ImgName, "IMG0");
    GalleryMap copy;
    copy.CopyFrom(map);
    // The copy never runs OnRead itself, so its conditions and item count can only have come from
    // CopyFrom, along with the unlocked and new marks.
    EXPECT_EQ(copy.Items[0].Unlocked, 1);
    EXPECT_EQ(copy.Items[0].m_New, 1);
    EXPECT_STREQ(copy.Items[0].ImgName, "IMG0");
    EXPECT_EQ(copy.m_Conditions[3].met, 1);
    EXPECT_EQ(copy.m_ItemCount, 1);
}

TEST(WorldRecords, TipControlCopiesEveryFieldAndItsOwnText) {
    auto from = std::make_unique<TipControl>();
    from->m_Mode = 2;
    from->tips[7].m_Shown = 1;
    from->tips[7].TextId = 480;
    std::strcpy(from->tips[7].AudioName, "HoboDanger");
    std::strcpy(from->m_NotifyState, "GSStoreState");
    std::strcpy(from->m_NotifyMessage, "TIPDONE");
    from->m_NotifyPending = 1;
    ASSERT_TRUE(from->m_Text.Set("a caller's text"));
    auto to = std::make_unique<TipControl>();
    // The target already holds a text, so CopyFrom has to replace an existing one and not merely
    // fill an empty control.
    to->m_Text.Set("old text");
    to->CopyFrom(*from);
    // Changing the source after the copy tells a real copy from a shared one: if both controls
    // used the same buffer, the last check would not find the original words.
    from->m_Text.Set("changed");
    EXPECT_EQ(to->m_Mode, 2);
    EXPECT_EQ(to->tips[7].m_Shown, 1);
    EXPECT_EQ(to->tips[7].TextId, 480);
    EXPECT_STREQ(to->tips[7].AudioName, "HoboDanger");
    EXPECT_STREQ(to->m_NotifyState, "GSStoreState");
    EXPECT_STREQ(to->m_NotifyMessage, "TIPDONE");
    EXPECT_EQ(to->m_NotifyPending, 1);
    EXPECT_STREQ(to->m_Text.Get(), "a caller's text") << "a copy of its own";
}

TEST(WorldRecords, ResettingTheWorldReleasesTheTipTextAndRestoresDefaults) {
    auto w = std::make_unique<GameWorld>();
    ASSERT_TRUE(w->m_TipControl.m_Text.Set("a text that the old world owned"));
    w->m_Locations[0].m_NameId = 100;
    w->m_Containers[2].m_Id = 9;
    w->m_JourneyCount = 5;
    w->Reset(); // LeakSanitizer reports the text if it is not released
    EXPECT_STREQ(w->m_TipControl.m_Text.Get(), "");
    EXPECT_EQ(w->m_Locations[0].m_NameId, 0);
    // The default here is the container's index, so Reset has to number the table again; clearing
    // to zero would be wrong for container 2.
    EXPECT_EQ(w->m_Containers[2].m_Id, 2);
    EXPECT_EQ(w->m_JourneyCount, 0u);
    // The owner must be the trader inside this same world. A Reset that copied a freshly built
    // world over this one byte by byte would leave the pointers aimed at the temporary.
    EXPECT_EQ(w->m_Traders[3].m_Stock[0].m_Owner, &w->m_Traders[3]);
}

} // namespace world_records_test
