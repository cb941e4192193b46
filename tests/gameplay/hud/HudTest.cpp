// The HUD: its twelve dialog slots, the flash priority between competing clips, the
// speedometer and its "DialsOffset" layout (and what it refuses), the speedometer's
// archive switching, the HUD's load and unload, the mini-map's set-up, the map icon
// kinds, and what shows while the HUD is hidden.

#include "HudFixture.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "TradeTestSupport.h"
#include "trading/world/PlayerProfile.h"

#include <cmath>

namespace hud_test {

using namespace hudtest;

namespace {

struct HudTest : HudFixture {
    // A "DialsOffset" of hand-made bytes: pivot (60, 70), needle pivot (0.5, 0.9), base
    // angle, degrees per mph, damage sweep.
    static std::string Dials(float base, float perMph, float sweep, size_t size = 52) {
        std::string d(24, '\x5A'); // bytes 0-23 are not read
        PutWord(&d, 60);
        PutWord(&d, 70);
        PutFloat(&d, 0.5f);
        PutFloat(&d, 0.9f);
        PutFloat(&d, base);
        PutFloat(&d, perMph);
        PutFloat(&d, sweep);
        d.resize(size, '\0');
        return d;
    }
    // A dial archive: SPEEDO 120 x 100, NEEDLE 8 x 40, DAMAGE 4 x 20, MAPTRIM 130 x 130
    // and the layout bytes.
    void WriteDial(const std::string& name, const std::string& dials) {
        WriteFile("speedo.bin", Picture(120, 100, 0xFF202020u));
        WriteFile("needle.bin", Picture(8, 40, 0xFFFF0000u));
        WriteFile("damage.bin", Picture(4, 20, 0xFF00FF00u));
        WriteFile("trim.bin", Picture(130, 130, 0xFFFFFFFFu));
        WriteFile(name + ".dials", dials);
        WriteArchive(name, "entry 1 SPEEDO speedo.bin\nentry 1 NEEDLE needle.bin\nentry 1 DAMAGE damage.bin\n"
                           "entry 1 MAPTRIM trim.bin\nfile DialsOffset " +
                               name + ".dials\n");
    }
    // The icon archive "MapGeneral.arc" with its five pictures.
    void WriteIcons() {
        WriteFile("icon.bin", Picture(16, 16, 0xFFFFFFFFu));
        WriteArchive("MapGeneral", "entry 1 IMG_MAPTRAFFIC icon.bin\nentry 1 IMG_MAPTARGET icon.bin\n"
                                   "entry 1 IMG_MAPTARGET_FAR icon.bin\nentry 1 IMG_MAPICON icon.bin\n"
                                   "entry 1 IMG_MAPPLAYER icon.bin\nentry 1 IMG_MAPPLAYER2 icon.bin\n");
    }
    void WriteCashIcon() {
        WriteMovie("left_title", MovieSource(20, 10,
                                             "0 intro_start;4 intro_end;5 collect_start;9 collect_end;10 lose_start;"
                                             "14 lose_end;15 outro_win_start;19 outro_win_end"));
    }
    // Everything GSHud::Load wants, the career's dial archive "DIAL1".
    void WriteHudData() {
        WriteIcons();
        WriteDial("DIAL1", Dials(135.0f, 2.0f, 1.2f));
        WriteDial("generic_speedo", Dials(90.0f, 1.0f, 1.0f));
        WriteCashIcon();
        profile.reset(new TradeWorld);
        EXPECT_EQ(profile->ReadDemo(), 0);
        profile->profile().StartCareer(800); // the first character: dial archive "DIAL1"
        ASSERT_NE(profile->career().m_StartingStatus, nullptr);
    }
    std::unique_ptr<TradeWorld> profile;
};

// A dialog that counts its draws.
struct Counted : GUIElement {
    int draws = 0;
    void Draw() override { ++draws; }
};

} // namespace

TEST_F(HudTest, TwelveDialogSlotsAreSharedAndTheThirteenthIsRefused) {
    // Built: the status panel, the map, its trim and the speedometer are registered.
    EXPECT_EQ(g_Hud.GetHudDialog(0), &g_Hud.GetStatusPanel());
    EXPECT_EQ(g_Hud.GetHudDialog(1), &g_Hud.GetMap());
    EXPECT_EQ(g_Hud.GetHudDialog(2), &g_Hud.GetMapTrim());
    EXPECT_EQ(g_Hud.GetHudDialog(3), &g_Hud.GetSpeedo());
    g_Hud.ClearHudDialogs();
    Counted elements[13];
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(g_Hud.SetHudDialog(&elements[i]));
    EXPECT_TRUE(g_Hud.SetHudDialog(&elements[3])) << "already there: no second slot";
    LogCapture log;
    EXPECT_FALSE(g_Hud.SetHudDialog(&elements[12]));
    EXPECT_TRUE(log.contains("[GSHud::SetHudDialog] WARNING: No space for new HUD dialogs")) << log.text();
    g_Hud.RemoveHudDialog(&elements[3]);
    EXPECT_EQ(g_Hud.GetHudDialog(3), nullptr);
    EXPECT_TRUE(g_Hud.SetHudDialog(&elements[12]));
    EXPECT_EQ(g_Hud.GetHudDialog(3), &elements[12]) << "the first free slot";
    // Lower layers reach the slots through the HUD's registration.
    g_Hud.RemoveHudDialog(&elements[0]);
    EXPECT_TRUE(HudSetDialog(&elements[0]));
    EXPECT_EQ(g_Hud.GetHudDialog(0), &elements[0]);
    // Drawn in slot order while the HUD shows; nothing while it is hidden.
    g_Hud.Draw();
    EXPECT_EQ(elements[0].draws, 1);
    EXPECT_EQ(elements[12].draws, 1);
    g_HudVisible = 0;
    g_Hud.Draw();
    EXPECT_EQ(elements[0].draws, 1);
    g_HudVisible = 1;
    g_Hud.ClearHudDialogs();
}

TEST_F(HudTest, OnlyTheHighestPriorityClipPlays) {
    const std::string source = MovieSource(40, 10, "0 a;39 b");
    BytesMovie m3(source), m8(source), m4(source);
    FlashDialog low, high, speedCam;
    low.SetMovie(&m3);
    high.SetMovie(&m8);
    speedCam.SetMovie(&m4);
    for (FlashDialog* d : {&low, &high, &speedCam}) d->PlayAll();
    GSFlashPriority& p = g_Hud.GetFlashPriority();
    auto frame = [&](bool wantLow, bool wantHigh, bool wantCam = false) {
        if (wantLow) p.UpdatePriority(3, &low);
        if (wantHigh) p.UpdatePriority(8, &high);
        if (wantCam) p.UpdatePriority(4, &speedCam);
        for (FlashDialog* d : {&low, &high, &speedCam}) d->Update();
        p.EndFrame();
    };
    // A clip that starts asking shows from its second step.
    frame(true, false);
    EXPECT_TRUE(low.IsPaused());
    frame(true, false);
    EXPECT_FALSE(low.IsPaused());
    // Both ask: only 8 plays.
    for (int i = 0; i < 5; ++i) {
        frame(true, true);
        if (i > 0) {
            EXPECT_TRUE(low.IsPaused()) << i;
            EXPECT_FALSE(high.IsPaused()) << i;
        }
    }
    const float lowHeld = low.GetPlayhead();
    frame(true, true);
    EXPECT_EQ(low.GetPlayhead(), lowHeld) << "a paused clip does not advance";
    // 8 stops asking: 3 plays again one step later.
    frame(true, false);
    EXPECT_TRUE(low.IsPaused());
    frame(true, false);
    EXPECT_FALSE(low.IsPaused());
    EXPECT_GT(low.GetPlayhead(), lowHeld) << "and resumes where it was";
    // A priority-4 clip losing to a higher one is stopped: it starts again from its range
    // start when it wins.
    for (int i = 0; i < 3; ++i) frame(false, false, true);
    EXPECT_FALSE(speedCam.IsPaused());
    EXPECT_GT(speedCam.GetPlayhead(), 0.0f);
    frame(false, true, true);
    frame(false, true, true);
    EXPECT_TRUE(speedCam.IsPaused());
    EXPECT_EQ(speedCam.GetMode(), FlashDialog::MODE_STOPPED);
    EXPECT_EQ(speedCam.GetPlayhead(), 0.0f);
    // While the HUD is hidden every clip is paused.
    g_HudVisible = 0;
    frame(false, true);
    EXPECT_TRUE(high.IsPaused());
    g_HudVisible = 1;
    LogCapture log;
    p.UpdatePriority(3, nullptr);
    EXPECT_TRUE(log.contains("WARNING: PASSED NULL DIALOG INTO GSFlashPriority::UpdatePriority()"));
}

TEST_F(HudTest, TheDialLayoutIsReadFromItsBytesOrRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
        const char* log;
    };
    std::string nan = Dials(135.0f, 2.0f, 1.2f);
    const float qnan = NAN, inf = INFINITY;
    std::memcpy(&nan[44], &qnan, 4);
    std::string infinite = Dials(135.0f, 2.0f, 1.2f);
    std::memcpy(&infinite[32], &inf, 4);
    const Case cases[] = {
        {"52 bytes", Dials(135.0f, 2.0f, 1.2f), true, ""},
        {"longer: the first 52 bytes", Dials(135.0f, 2.0f, 1.2f, 80), true, "the 28 after byte 52 are not read"},
        {"51 bytes", Dials(135.0f, 2.0f, 1.2f, 51), false, "holds 51 bytes, not 52"},
        {"empty", std::string(), false, "holds 0 bytes"},
        {"a field that is not a number", nan, false, "not a number"},
        {"an infinite pivot", infinite, false, "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialsOffset d;
        LogCapture log;
        EXPECT_EQ(DialsOffset::Read(c.bytes.data(), int32_t(c.bytes.size()), "DIAL.arc", &d), c.read);
        if (c.log[0]) {
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        }
        if (c.read) {
            EXPECT_EQ(d.pivotX, 60);
            EXPECT_EQ(d.pivotY, 70);
            EXPECT_FLOAT_EQ(d.needlePivotV, 0.9f);
            EXPECT_FLOAT_EQ(d.baseAngle, 135.0f);
            EXPECT_FLOAT_EQ(d.degreesPerMph, 2.0f);
            EXPECT_FLOAT_EQ(d.damageSweep, 1.2f);
        }
    }
    DialsOffset d;
    EXPECT_FALSE(DialsOffset::Read(nullptr, 52, "DIAL.arc", &d));
}

TEST_F(HudTest, TheNeedleStopsAt565Degrees) {
    WriteDial("NEEDLE565", Dials(500.0f, 1.0f, 2.0f));
    Archive* a = Load("NEEDLE565");
    HudSpeedo& speedo = g_Hud.GetSpeedo();
    speedo.TakeArchive(a);
    ASSERT_TRUE(speedo.HasDial());
    EXPECT_EQ(speedo.GetX(), 615.0f - 120.0f);
    EXPECT_EQ(speedo.GetY(), 470.0f - 100.0f);
    EXPECT_EQ(speedo.Damage().value, 100.0f);
    struct Case {
        float mph, angle;
    };
    for (const Case& c : {Case{0, 500}, Case{64, 564}, Case{65, 565}, Case{66, 565}, Case{200, 565}}) {
        speedo.Speed().value = c.mph;
        EXPECT_FLOAT_EQ(speedo.NeedleAngle(), c.angle) << c.mph;
    }
    // Damage: (damage x 0.01 - 0.5) x sweep radians.
    speedo.Damage().value = 100.0f;
    EXPECT_FLOAT_EQ(speedo.DamageAngle(), 1.0f);
    speedo.Damage().value = 25.0f;
    EXPECT_FLOAT_EQ(speedo.DamageAngle(), -0.5f);
    // The tweens: speed 150 mph a second, damage 50 a second.
    speedo.Speed().value = 0.0f;
    speedo.SetTargets(100.0f, 0.0f);
    speedo.Damage().value = 100.0f;
    for (int i = 0; i < 30; ++i) speedo.Update();
    EXPECT_NEAR(speedo.Speed().value, 75.0f, 1e-3f);
    EXPECT_NEAR(speedo.Damage().value, 75.0f, 1e-3f);
    // The dial goes down at (495, 370) at depth 65310 in white with alpha 190.
    renderer->resetQueues(true);
    renderer->beginFrame(7);
    speedo.Draw();
    ASSERT_GE(renderer->screenBatchCount(), 3u);
    const std::vector<QueuedVertex> dial = ScreenBatchVertices(renderer, 0);
    ASSERT_FALSE(dial.empty());
    EXPECT_NEAR(dial[0].x, 495.0f, 0.6f);
    EXPECT_NEAR(dial[0].y, 370.0f, 0.6f);
    EXPECT_NEAR(dial[0].depth, 65310.0f, 0.5f);
    EXPECT_EQ(dial[0].colour, 0xBEFFFFFFu);
    // Without the layout nothing is drawn.
    WriteDial("NOLAYOUT", "short");
    speedo.TakeArchive(Load("NOLAYOUT"));
    EXPECT_FALSE(speedo.HasDial());
    renderer->resetQueues(true);
    renderer->beginFrame(7);
    speedo.Draw();
    EXPECT_EQ(renderer->screenBatchCount(), 0u);
}

TEST_F(HudTest, TheSpeedometerArchiveFollowsTheCharacter) {
    WriteHudData();
    EXPECT_TRUE(Poll([] { return g_Hud.LoadSpeedo(false, false); }));
    EXPECT_STREQ(g_Hud.GetSpeedo().name, "DIAL1.arc");
    Archive* held = g_Hud.GetSpeedo().archive;
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(g_Hud.GetSpeedo().HasDial());
    // The name already loaded: done in one call, the archive untouched.
    EXPECT_TRUE(g_Hud.LoadSpeedo(false, false));
    EXPECT_EQ(g_Hud.GetSpeedo().archive, held);
    EXPECT_EQ(held->GetRefCount(), 1);
    // The generic dial replaces it; the old archive goes first.
    EXPECT_TRUE(Poll([] { return g_Hud.LoadSpeedo(true, false); }));
    EXPECT_STREQ(g_Hud.GetSpeedo().name, "generic_speedo.arc");
    EXPECT_FALSE(IsArchiveListed("DIAL1.arc"));
    EXPECT_FLOAT_EQ(g_Hud.GetSpeedo().GetDial().baseAngle, 90.0f);
    // Unload only: the archive goes and none comes; a second call has nothing to do.
    EXPECT_TRUE(Poll([] { return g_Hud.LoadSpeedo(false, true); }));
    EXPECT_EQ(g_Hud.GetSpeedo().archive, nullptr);
    EXPECT_STREQ(g_Hud.GetSpeedo().name, "");
    EXPECT_TRUE(g_Hud.LoadSpeedo(false, true));
    EXPECT_TRUE(Poll([] { return !IsArchiveListed("generic_speedo.arc"); }));
    // A character whose dial archive is missing: logged, the speedometer draws nothing.
    std::snprintf(profile->career().m_StartingStatus->m_DialArc, 16, "NODIAL");
    LogCapture log;
    EXPECT_TRUE(Poll([] { return g_Hud.LoadSpeedo(false, false); }));
    EXPECT_TRUE(log.contains("NODIAL.arc could not be streamed")) << log.text();
    EXPECT_FALSE(g_Hud.GetSpeedo().HasDial());
}

TEST_F(HudTest, LoadAndUnloadBracketAStay) {
    WriteHudData();
    int calls = 0;
    ASSERT_TRUE(Poll([&] {
        ++calls;
        return g_Hud.Load();
    }));
    EXPECT_GE(calls, 7);
    EXPECT_NE(g_Hud.GetIconArchive(), nullptr);
    EXPECT_STREQ(g_Hud.GetSpeedo().name, "DIAL1.arc");
    EXPECT_TRUE(g_Hud.GetCashDisplay().Icon().IsReady());
    EXPECT_EQ(g_Hud.GetCashDisplay().Icon().GetClipState(), GSCashIcon::FINISHED);
    // Only the status panel is registered after a load, at (45, 35), 118 wide, depth 65315.
    EXPECT_EQ(g_Hud.GetHudDialog(0), &g_Hud.GetStatusPanel());
    EXPECT_EQ(g_Hud.GetHudDialog(1), nullptr);
    EXPECT_EQ(g_Hud.GetStatusPanel().GetX(), 45.0f);
    EXPECT_EQ(g_Hud.GetStatusPanel().GetWidth(), 118.0f);
    EXPECT_EQ(g_Hud.GetStatusPanel().GetDepth(), 65315u);
    g_Hud.ShowSpeedo(true);
    g_Hud.ShowMap(true);
    EXPECT_EQ(g_Hud.GetHudDialog(1), &g_Hud.GetSpeedo());
    EXPECT_EQ(g_Hud.GetHudDialog(2), &g_Hud.GetMap());
    EXPECT_EQ(g_Hud.GetHudDialog(3), &g_Hud.GetMapTrim());
    g_Hud.ShowMap(false);
    EXPECT_FALSE(g_Hud.IsMapShown());
    EXPECT_EQ(g_Hud.GetHudDialog(2), nullptr);
    EXPECT_EQ(g_Hud.GetHudDialog(3), nullptr);

    ASSERT_TRUE(Poll([] { return g_Hud.Unload(); }));
    EXPECT_EQ(g_Hud.GetIconArchive(), nullptr);
    EXPECT_EQ(g_Hud.GetSpeedo().archive, nullptr);
    EXPECT_FALSE(IsArchiveListed("MapGeneral.arc"));
    EXPECT_FALSE(IsArchiveListed("DIAL1.arc"));
    EXPECT_FALSE(IsArchiveListed("left_title"));
    EXPECT_EQ(GetFirstArchive(), nullptr);
    // The next stay loads the speedometer again.
    ASSERT_TRUE(Poll([] { return g_Hud.Load(); }));
    EXPECT_NE(g_Hud.GetSpeedo().archive, nullptr);
    ASSERT_TRUE(Poll([] { return g_Hud.Unload(); }));
    // A career resumed inside a mission leaves the speedometer to the mission's scene.
    g_MapPanelSkipLoadStep = 1;
    ASSERT_TRUE(Poll([] { return g_Hud.Load(); }));
    EXPECT_EQ(g_Hud.GetSpeedo().archive, nullptr);
    EXPECT_EQ(g_MapPanelSkipLoadStep, 0);
    ASSERT_TRUE(Poll([] { return g_Hud.Unload(); }));
}

TEST_F(HudTest, MissingArchivesLeaveTheHudWithoutThem) {
    LogCapture log;
    ASSERT_TRUE(Poll([] { return g_Hud.Load(); }));
    EXPECT_TRUE(log.contains("MapGeneral.arc could not be streamed")) << log.text();
    EXPECT_EQ(g_Hud.GetIconArchive(), nullptr);
    EXPECT_FALSE(g_Hud.GetSpeedo().HasDial());
    EXPECT_EQ(g_Hud.AddMapIcon(nullptr, 3, false), nullptr) << "no map set up";
    ASSERT_TRUE(Poll([] { return g_Hud.SetupMap("nomap", 0); }));
    EXPECT_TRUE(log.contains("the map archive nomap is missing")) << log.text();
    EXPECT_FALSE(g_Hud.GetMap().IsSetUp());
    g_Hud.Update();
    g_Hud.Draw();
    ASSERT_TRUE(Poll([] { return g_Hud.Unload(); }));
}

TEST_F(HudTest, ADamagedMapArchiveIsLetGoAndTheNextMapTakesTheLandsTint) {
    WriteHudData();
    WriteFile("bounds.txt", "MIN 0 0 0\nMAX 1000 0 1000\n");
    WriteFile("map.bin", Picture(64, 64, 0xFF336699u));
    WriteArchive("AA-BB", "file BoundsFile bounds.txt\nentry 1 IMG_MAP map.bin\n");
    WriteFile("AA-CC.arc", std::string(300, '\x7F')); // no archive inside
    ASSERT_TRUE(Poll([] { return g_Hud.Load(); }));
    LogCapture log;
    ASSERT_TRUE(Poll([] { return g_Hud.SetupMap("AA-CC", 0); }));
    EXPECT_TRUE(log.contains("the map archive AA-CC did not load")) << log.text();
    EXPECT_FALSE(g_Hud.GetMap().IsSetUp());
    EXPECT_EQ(Land::GetMapArchive(), nullptr);
    EXPECT_TRUE(Poll([] { return !IsArchiveListed("AA-CC"); })) << "the failed archive is released";
    // The level's "MAPFILE" tint (the land's map colour) lies over the next map's mask.
    Land::SetMapColour(230, 220, 190);
    ASSERT_TRUE(Poll([] { return g_Hud.SetupMap("AA-BB", 0); }));
    EXPECT_TRUE(g_Hud.GetMap().IsSetUp());
    EXPECT_NE(Land::GetMapArchive(), nullptr);
    EXPECT_EQ(g_Hud.GetMap().GetMaskColour(), 0xFFE6DCBEu);
    Land::SetMapColour(255, 255, 255);
    ASSERT_TRUE(Poll([] { return g_Hud.Unload(); }));
    EXPECT_FALSE(IsArchiveListed("AA-BB"));
}

TEST_F(HudTest, TheMiniMapSitsBesideTheSpeedometer) {
    WriteHudData();
    WriteFile("bounds.txt", "MIN 0 0 0\nMAX 1000 0 1000\n");
    WriteFile("map.bin", Picture(64, 64, 0xFF336699u));
    WriteArchive("AA-BB", "file BoundsFile bounds.txt\nentry 1 IMG_MAP map.bin\n");
    ASSERT_TRUE(Poll([] { return g_Hud.Load(); }));
    PositionedObject truck;
    truck.SetPosition(Vec3{500, 0, 500});
    links.vehicle = &truck;
    ASSERT_TRUE(Poll([] { return g_Hud.SetupMap("AA-BB", 1); }));
    HudMapPanel& map = g_Hud.GetMap();
    ASSERT_TRUE(map.IsSetUp());
    EXPECT_STREQ(g_Hud.GetLevelName(), "AA-BB");
    // The SPEEDO picture is 120 x 100: a 120 x 120 panel, rim 50, at (87, 420).
    EXPECT_EQ(map.GetWidth(), 120.0f);
    EXPECT_EQ(map.GetHeight(), 120.0f);
    EXPECT_FLOAT_EQ(map.GetRimRadius(), 50.0f);
    EXPECT_EQ(map.GetX(), 87.0f);
    EXPECT_EQ(map.GetY(), 420.0f);
    EXPECT_EQ(map.GetDepth(), 65335u);
    EXPECT_EQ(map.GetZoom(), 5.0f);
    EXPECT_EQ(map.GetAlphaByte(), 196);
    EXPECT_EQ(map.GetTint()[0], 128);
    EXPECT_EQ(map.GetHAlign(), 0);
    EXPECT_EQ(map.GetVAlign(), 4);
    EXPECT_EQ(map.GetCapacity(), 30);
    EXPECT_EQ(g_Hud.GetMapTrim().GetMap(), &map);
    EXPECT_EQ(g_Hud.GetMapTrim().GetImage(), g_Hud.GetSpeedo().GetImage(HudSpeedo::MAPTRIM));
    // The player's icon is the centre: "IMG_MAPPLAYER1" is missing, so "IMG_MAPPLAYER".
    EXPECT_EQ(map.GetCentreRecord().GetObject(), &truck);
    EXPECT_EQ(map.GetCentreRecord().width, 16);
    EXPECT_EQ(map.GetCentreRecord().image,
              static_cast<ArchivePC*>(g_Hud.GetIconArchive())->GetImage("IMG_MAPPLAYER", false));
    MapIcon second;
    g_Hud.AddPlayerMapIcon(&second, &truck, 2);
    EXPECT_EQ(second.image, static_cast<ArchivePC*>(g_Hud.GetIconArchive())->GetImage("IMG_MAPPLAYER2", false));
    // Letting the dial go (a town's screens) takes the trim's picture with it: the trim
    // must not draw from an archive that has gone.
    ASSERT_NE(g_Hud.GetMapTrim().GetImage(), nullptr);
    ASSERT_TRUE(Poll([] { return g_Hud.LoadSpeedo(false, true); }));
    EXPECT_EQ(g_Hud.GetMapTrim().GetImage(), nullptr);
    // The map clears and the land's archive goes.
    ASSERT_TRUE(Poll([] { return ClearMapAndLoadPendingLand(&g_Hud); }));
    EXPECT_FALSE(map.IsSetUp());
    EXPECT_FALSE(IsArchiveListed("AA-BB"));
    ASSERT_TRUE(Poll([] { return g_Hud.Unload(); }));
}

TEST_F(HudTest, MapIconKindsFollowTheirTable) {
    WriteHudData();
    WriteFile("bounds.txt", "MIN 0 0 0\nMAX 1000 0 1000\n");
    WriteFile("map.bin", Picture(64, 64, 0xFF336699u));
    WriteArchive("AA-BB", "file BoundsFile bounds.txt\nentry 1 IMG_MAP map.bin\n");
    ASSERT_TRUE(Poll([] { return g_Hud.Load(); }));
    ASSERT_TRUE(Poll([] { return g_Hud.SetupMap("AA-BB", 0); }));
    auto* icons = static_cast<ArchivePC*>(g_Hud.GetIconArchive());
    void* traffic = icons->GetImage("IMG_MAPTRAFFIC", false);
    void* target = icons->GetImage("IMG_MAPTARGET", false);
    void* far = icons->GetImage("IMG_MAPTARGET_FAR", false);
    void* icon = icons->GetImage("IMG_MAPICON", false);
    struct Case {
        int kind;
        void* image;
        void* rim;
        uint32_t colour;
        int w, h;
        uint8_t rotates, pinned, scaled, onTop;
    };
    const Case cases[] = {
        {1, traffic, nullptr, 0xFFFFFF00u, 8, 8, 1, 0, 0, 0},  {2, traffic, nullptr, 0xFF3636FFu, 12, 12, 1, 0, 0, 0},
        {3, target, far, 0xFF00FF00u, 25, 25, 0, 1, 1, 0},     {4, icon, nullptr, 0xFFFFFFFFu, 25, 25, 0, 0, 0, 1},
        {5, icon, nullptr, 0xFFFFFFFFu, 15, 24, 0, 1, 1, 0},   {6, traffic, nullptr, 0xFFFF36FFu, 12, 12, 1, 0, 0, 0},
        {7, traffic, nullptr, 0xFFC8C8C8u, 10, 10, 1, 0, 0, 0}, {8, icon, nullptr, 0xFFFFFFFFu, 25, 28, 0, 0, 1, 0},
        {0, nullptr, nullptr, 0xFFFFFFFFu, 10, 10, 0, 0, 0, 0}, {9, nullptr, nullptr, 0xFFFFFFFFu, 10, 10, 0, 0, 0, 0},
    };
    PositionedObject object;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MapIconEntry* e = g_Hud.AddMapIcon(&object, c.kind, false);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetObject(), &object);
        EXPECT_EQ(e->group, c.kind);
        EXPECT_EQ(e->image, c.image);
        EXPECT_EQ(e->rimImage, c.rim);
        EXPECT_EQ(e->colour, c.colour);
        EXPECT_EQ(e->width, c.w);
        EXPECT_EQ(e->height, c.h);
        EXPECT_EQ(e->rotates, c.rotates);
        EXPECT_EQ(e->pinned, c.pinned);
        EXPECT_EQ(e->scaled, c.scaled);
        EXPECT_EQ(e->onTop, c.onTop);
        EXPECT_EQ(e->visibility, 1);
    }
    // A custom icon takes its picture by name from the icon archive.
    MapIcon custom;
    custom.width = 30;
    MapIconEntry* e = g_Hud.AddCustomMapIcon(custom, "IMG_MAPTARGET");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->image, target);
    EXPECT_EQ(e->width, 30);
    EXPECT_EQ(g_Hud.GetMap().GetCount(), 11);
    g_Hud.RemoveMapIcons(&object);
    EXPECT_EQ(g_Hud.GetMap().GetCount(), 1);
    ASSERT_TRUE(Poll([] { return g_Hud.Unload(); }));
}

TEST_F(HudTest, TheSpeedometerFollowsTheVehicleOnlyWhileTheHudShows) {
    WriteHudData();
    ASSERT_TRUE(Poll([] { return g_Hud.Load(); }));
    links.speed = 10.0f; // metres per second: 22.3704 mph
    links.damage = 40.0f;
    g_HudVisible = 0;
    const float before = g_Hud.GetSpeedo().Speed().value;
    g_Hud.Update();
    EXPECT_EQ(g_Hud.GetSpeedo().Speed().value, before);
    g_HudVisible = 1;
    for (int i = 0; i < 60; ++i) g_Hud.Update();
    EXPECT_FLOAT_EQ(g_Hud.GetSpeedo().Speed().target, 22.3704f);
    EXPECT_FLOAT_EQ(g_Hud.GetSpeedo().Speed().value, 22.3704f);
    EXPECT_NEAR(g_Hud.GetSpeedo().Damage().value, 50.0f, 1e-3f) << "from 100 at 50 a second";
    ASSERT_TRUE(Poll([] { return g_Hud.Unload(); }));
}

} // namespace hud_test
