// The sky that follows the regions over a written level: skies loaded into the set off
// screen, a return to the region whose sky is still in swapping at once, a third region
// replacing the set off screen, the sky borders where regions overlap (and the highest
// border below the truck among several), and damaged "SKYBORDERS" scopes.

#include "LandFixture.h"
#include "core/ArcBank.h"
#include "core/ArchivePC.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/world/GSSkyBanks.h"
#include "world/env/Sky.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace sky_region_test {

namespace {

constexpr int16_t kSky = SkyBanks::SKY_REGION_KIND;
constexpr int16_t kBorder = SkyBanks::SKY_BORDER_KIND;

struct SkyRegions : LandFixture {
    void SetUp() override {
        LandFixture::SetUp();
        ArchivePC::Install(); // the sky binds its models through the game's archives
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        // Three skies side by side, each pair overlapping by 20 m along x; two borders in
        // the first overlap, one above the other.
        levelwriter::Level level;
        level.regions.push_back(Square(kSky, 0, 0, -50, 100, 50));
        level.regions.push_back(Square(kSky, 1, 80, -50, 200, 50));
        level.regions.push_back(Square(kSky, 2, 180, -50, 300, 50));
        level.regions.push_back(Square(kBorder, 0, 85, -50, 95, 50));
        level.regions.push_back(Square(kBorder, 1, 88, -50, 92, 50));
        ASSERT_TRUE(LoadGlobal(WriteLevel("skies", level)));
        // Each region's script names its own sky archive.
        const char* scripts[] = {"skySSC.ls", "skyBUP.ls", "skyGRE.ls"};
        for (int i = 0; i < 3; ++i) {
            const std::string sky = "sky" + std::to_string(i);
            WriteArchive(std::string(scripts[i]), {{scripts[i], "SKY " + sky + " { }"}});
            WriteArchive(sky, {{"note", "a sky"}});
        }
        parent = T_ARCBANK::CreateSubBank("Sky test parent");
        parent->SetMemoryKind(2);
        ASSERT_TRUE(parent->Allocate(64, 32768, 0));
        scripts_ = T_ARCBANK::CreateSubBank("Sky test scripts");
        scripts_->SetMemoryKind(2);
        ASSERT_TRUE(scripts_->Allocate(8, 32768, 0));
        SkyBanks::Reset();
        SkyBanks::CreateArcBanks(4, 32768, parent, parent, scripts_);
        ASSERT_NE(SkyBanks::GetBank(1), nullptr);
        g_PlayerMover = &truck;
    }
    void TearDown() override {
        g_PlayerMover = nullptr;
        while (!SkyBanks::ReleaseArcBanks()) UpdateArchives();
        SkyBanks::Reset();
        Frames(4);
        T_ARCBANK::Release(&scripts_);
        T_ARCBANK::Release(&parent);
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
        LandFixture::TearDown();
    }
    // The focus at x (truck at height y); the region choice and the loads until idle.
    void DriveTo(float x, float y = 0.0f) {
        truck.SetPosition(Vec3{x, y, 0.0f});
        Land::UpdateActiveRegions(Vec3{x, 0.0f, 0.0f}, true);
        SkyBanks::ChooseRegionSky();
        while (SkyBanks::GetLoadStage() != SkyBanks::LOAD_IDLE) {
            SkyBanks::UpdateLoad();
            UpdateArchives();
        }
    }
    int32_t ActiveRegion() const { return SkyBanks::GetSetRegion(SkyBanks::GetActiveSet()); }
    static void Border(int32_t index, float height, int16_t sky) {
        SkyBanks::SkyBorder b;
        b.height = height;
        b.links[1] = {kSky, sky}; // the first link of kind 2 need not be the first link
        ASSERT_TRUE(SkyBanks::SetBorder(index, b));
    }

    std::string oldCwd;
    T_ARCBANK* parent = nullptr;
    T_ARCBANK* scripts_ = nullptr;
    Mover truck;
};

TEST_F(SkyRegions, ABackedIntoSkyStillLoadedSwapsAtOnceAndAThirdReplacesTheSetOffScreen) {
    DriveTo(20.0f);
    EXPECT_EQ(ActiveRegion(), 0);
    EXPECT_TRUE(SkyBanks::IsActiveSkyLoaded());
    const int32_t first = SkyBanks::GetActiveSet();
    DriveTo(150.0f);
    EXPECT_EQ(ActiveRegion(), 1);
    EXPECT_EQ(SkyBanks::GetActiveSet(), 1 - first) << "loaded into the set off screen";
    // Back into region 0: its sky is still in the other set, so the choice alone swaps.
    truck.SetPosition(Vec3{20.0f, 0.0f, 0.0f});
    Land::UpdateActiveRegions(Vec3{20.0f, 0.0f, 0.0f}, true);
    SkyBanks::ChooseRegionSky();
    EXPECT_EQ(SkyBanks::GetLoadStage(), SkyBanks::LOAD_IDLE) << "nothing loads";
    EXPECT_EQ(SkyBanks::GetActiveSet(), first);
    EXPECT_EQ(ActiveRegion(), 0);
    // Over to region 2 by way of 1: region 2 replaces the set off screen (region 0's).
    DriveTo(150.0f);
    const int32_t shown = SkyBanks::GetActiveSet();
    truck.SetPosition(Vec3{250.0f, 0.0f, 0.0f});
    Land::UpdateActiveRegions(Vec3{250.0f, 0.0f, 0.0f}, true);
    SkyBanks::ChooseRegionSky();
    EXPECT_EQ(SkyBanks::GetLoadingSet(), 1 - shown);
    EXPECT_EQ(SkyBanks::GetSetRegion(shown), 1) << "the sky on screen stays while the next loads";
    DriveTo(250.0f);
    EXPECT_EQ(ActiveRegion(), 2);
    EXPECT_EQ(SkyBanks::GetSetRegion(shown), 1);
    EXPECT_TRUE(SkyBanks::IsSetLoaded(0) && SkyBanks::IsSetLoaded(1));
}

TEST_F(SkyRegions, WhereSkiesOverlapTheBorderDecidesAndAmongSeveralTheHighestBelowTheTruck) {
    // Without a border entry the first sky region around the focus decides.
    DriveTo(90.0f);
    EXPECT_EQ(ActiveRegion(), 0);
    Border(0, 5.0f, 1);
    Border(1, 10.0f, 0);
    const struct {
        float x, truckHeight;
        int32_t sky;
        const char* why;
    } cases[] = {
        {86.0f, 0.0f, 1, "one border: its sky link"},
        {90.0f, 7.0f, 1, "two borders: the second is above the truck"},
        {90.0f, 12.0f, 0, "two borders below the truck: the higher one"},
        {90.0f, 3.0f, 1, "two borders above the truck: the first"},
        {20.0f, 12.0f, 0, "one sky region: no border counts"},
        {150.0f, 12.0f, 1, "one sky region"},
    };
    for (const auto& c : cases) {
        DriveTo(c.x, c.truckHeight);
        EXPECT_EQ(ActiveRegion(), c.sky) << c.why;
    }
    // A border without a sky link leaves the sky as it is.
    SkyBanks::SkyBorder none;
    none.links[0] = {7, 3};
    ASSERT_TRUE(SkyBanks::SetBorder(0, none));
    DriveTo(150.0f);
    DriveTo(86.0f);
    EXPECT_EQ(ActiveRegion(), 1) << "unchanged";
}

// Runs a "SKYBORDERS" scope through the reader; whether it was taken whole.
bool Read(const std::string& text) {
    ScriptReader reader;
    reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "borders.ls");
    reader.NextToken();
    const bool ok = SkyBanks::ReadBorders(reader);
    reader.CloseAll();
    return ok;
}

TEST(SkyBorders, TheScopeFillsTheTableAndDamagedScopesAreReportedWithNothingPastIt) {
    SkyBanks::Reset();
    EXPECT_TRUE(Read("SKYBORDERS { BORDER 3 12.5 21 4 2 1 -1 0 -1 0 }"));
    const SkyBanks::SkyBorder* b = SkyBanks::GetBorder(3);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->height, 12.5f);
    EXPECT_EQ(b->links[0].kind, 21);
    EXPECT_EQ(b->links[0].id, 4);
    EXPECT_EQ(b->links[1].kind, 2);
    EXPECT_EQ(b->links[1].id, 1);
    EXPECT_EQ(SkyBanks::GetBorder(2), nullptr);
    const struct {
        const char* text;
        const char* report;
    } damaged[] = {
        {"SKYBORDERS BORDER 0 1 2 0 -1 0 -1 0 -1 0 }", "no opening brace"},
        {"SKYBORDERS { BORDER 0 1 2 0 -1 0 -1 0 -1 0", "no closing brace"},
        {"SKYBORDERS { EDGE 0 }", "unknown word EDGE"},
        {"SKYBORDERS { BORDER 16 1 2 0 -1 0 -1 0 -1 0 }", "sky border 16 is outside the table of 16"},
        {"SKYBORDERS { BORDER -1 1 2 0 -1 0 -1 0 -1 0 }", "sky border -1 is outside the table"},
    };
    for (const auto& d : damaged) {
        LogCapture log;
        EXPECT_FALSE(Read(d.text)) << d.text;
        EXPECT_TRUE(log.contains(d.report)) << d.text << "\n" << log.text();
    }
    EXPECT_NE(SkyBanks::GetBorder(3), nullptr) << "an earlier entry stays";
    SkyBanks::Reset();
    EXPECT_EQ(SkyBanks::GetBorder(3), nullptr) << "a new level starts with no borders";
}

} // namespace

} // namespace sky_region_test
