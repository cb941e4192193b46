// The map panel: its bounds script and picture (and what it refuses), the icon pool of
// capacity - 1, placing, pinning to the rim, leaving out at the edge, heading-up, the
// depth order, hold slots with their fade, the picture's coordinates, tint, zoom and
// alpha; the world map of entry type 17 from hand-made records.

#include "HudFixture.h"
#include "gameplay/map/Map.h"
#include "gameplay/map/MapBeacon.h"
#include "scene/ChunkCursor.h"

#include <array>
#include <cmath>

namespace map_test {

using namespace hudtest;

namespace {

// A map that keeps the quads it would draw.
struct RecordingMap : Map {
    struct Quad {
        const MapIconEntry* entry;
        std::array<MapVertex, 4> v;
        bool masked;
        bool atRim;
        float CentreX() const { return (v[0].x + v[2].x) / 2; }
        float CentreY() const { return (v[0].y + v[2].y) / 2; }
    };
    std::vector<Quad> quads;
    std::vector<std::array<MapVertex, 4>> pictures;
    void DrawQuad(const MapVertex q[4]) override { pictures.push_back({q[0], q[1], q[2], q[3]}); }
    void EmitIconQuad(const MapIconEntry& e, const MapVertex q[4], bool masked, bool atRim) override {
        quads.push_back({&e, {q[0], q[1], q[2], q[3]}, masked, atRim});
    }
    const Quad* Find(const MapIconEntry* e) const {
        for (const Quad& q : quads) {
            if (q.entry == e) return &q;
        }
        return nullptr;
    }
};

struct MapTest : HudFixture {
    void SetUp() override {
        HudFixture::SetUp();
        WriteFile("map.bin", Picture(64, 64, 0xFF336699u));
    }
    // A map archive "<name>.arc" with the script text as "BoundsFile" (none when empty)
    // and the picture (unless left out).
    void WriteMap(const std::string& name, const std::string& script, bool picture = true) {
        std::string manifest;
        if (!script.empty()) {
            WriteFile(name + ".txt", script);
            manifest += "file BoundsFile " + name + ".txt\n";
        }
        if (picture) manifest += "entry 1 IMG_MAP map.bin\n";
        if (manifest.empty()) manifest = "label empty\n";
        WriteArchive(name, manifest);
    }
    // A map set up over (0, 0)-(1000, 1000) at (200, 200), 100 x 100, depth 1000, zoom 1,
    // rim 40, heading-up off.
    void SetUpMap(RecordingMap& map, uint16_t capacity = 30) {
        WriteMap("plain", "MIN 0 0 0\nMAX 1000 0 1000\n");
        archive = Load("plain");
        ASSERT_TRUE(map.Init(archive, "BoundsFile", capacity));
        map.SetSize(100, 100);
        map.SetPosition(200, 200, true);
        map.SetDepth(1000);
        map.SetZoom(1.0f, true);
        map.SetRimRadius(40.0f);
        map.SetRotate(false);
    }
    static void Place(PositionedObject& o, float x, float z) { o.SetPosition(Vec3{x, 0.0f, z}); }
    Archive* archive = nullptr;
};

struct Provider : MapIconProvider {
    Matrix4 m = Matrix4::Identity();
    void GetIconMatrix(Matrix4* out) override { *out = m; }
};

} // namespace

TEST_F(MapTest, TheBoundsScriptIsReadOrTheMapStaysEmpty) {
    struct Case {
        const char* name;
        const char* script;
        bool picture;
        bool setUp;
        const char* log;
    };
    const Case cases[] = {
        {"every keyword, any order", "WIDTH 256 SEG_WIDTH 8\nMAX 300 5 600\nHEIGHT 128\nSEG_HEIGHT 4\n"
                                     "BKGDCOLOUR 1 2 3\nMIN -100 0 -200\n",
         true, true, ""},
        {"an unknown word", "MIN 0 0 0\nMAX 10 0 10\nZOOM 3\n", true, false, "Unexpected command in script: 'ZOOM'"},
        {"a value missing at the end", "MAX 10 0 10\nMIN 0 0", true, false, "MIN wants a number"},
        {"a word for a value", "MIN 0 0 0\nMAX 10 far 10\n", true, false, "MAX wants a number, found 'far'"},
        {"not a number", "MIN nan 0 0\nMAX 10 0 10\n", true, false, "MIN wants a number"},
        {"a width that is not whole", "MIN 0 0 0\nMAX 10 0 10\nWIDTH 2.5\n", true, false, "WIDTH wants a number"},
        {"corners of no area", "MIN 0 0 0\nMAX 0 0 10\n", true, false, "spans no area"},
        {"no corners at all", "WIDTH 4\n", true, false, "spans no area"},
        {"no script", "", true, false, "failed to load map script from archive"},
        {"no picture", "MIN 0 0 0\nMAX 10 0 10\n", false, false, "no picture IMG_MAP"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "bounds" + std::to_string(n++);
        WriteMap(name, c.script, c.picture);
        Archive* a = Load(name.c_str());
        ASSERT_NE(a, nullptr);
        Map map;
        LogCapture log;
        EXPECT_EQ(map.Init(a, "BoundsFile", 30), c.setUp);
        EXPECT_EQ(map.IsSetUp(), c.setUp);
        if (c.log[0]) {
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        }
        if (c.setUp) {
            EXPECT_EQ(map.GetMin(), (Vec3{-100, 0, -200}));
            EXPECT_EQ(map.GetMax(), (Vec3{300, 5, 600}));
            EXPECT_EQ(map.GetScriptWidth(), 256);
            EXPECT_EQ(map.GetScriptHeight(), 128);
        } else {
            // Every operation of a map that is not set up does nothing.
            MapIcon icon;
            EXPECT_EQ(map.AddIcon(&icon), nullptr);
            map.Update();
            map.Draw();
            EXPECT_EQ(map.GetCount(), 0);
        }
    }
    Map none;
    EXPECT_FALSE(none.Init(nullptr, "BoundsFile", 30));
}

TEST_F(MapTest, ACapacityOfThirtyHoldsTwentyNineIcons) {
    RecordingMap map;
    SetUpMap(map, 30);
    PositionedObject object;
    MapIcon icon;
    icon.object = &object;
    std::vector<MapIconEntry*> added;
    for (int i = 0; i < 29; ++i) {
        added.push_back(map.AddIcon(&icon));
        ASSERT_NE(added.back(), nullptr) << i;
    }
    EXPECT_EQ(map.AddIcon(&icon), nullptr);
    EXPECT_EQ(map.GetCount(), 29);
    EXPECT_EQ(map.AddIcon(nullptr), nullptr);
    map.RemoveIcon(added[5], false);
    map.RemoveIcon(added[5], false); // a second removal of a free record changes nothing
    EXPECT_EQ(map.GetCount(), 28);
    EXPECT_NE(map.AddIcon(&icon), nullptr);
    EXPECT_EQ(map.AddIcon(&icon), nullptr);
    // Removing by object empties the map.
    map.RemoveObjectIcons(&object);
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.GetFirstIcon(), nullptr);
    // A capacity of 1 or 0 holds none.
    RecordingMap tiny;
    SetUpMap(tiny, 1);
    EXPECT_EQ(tiny.AddIcon(&icon), nullptr);
}

TEST_F(MapTest, PinnedIconsStayOnTheRimAndOthersAreLeftOutAtTheEdge) {
    RecordingMap map;
    SetUpMap(map);
    PositionedObject centre, onRim, outside, edgeIn, edgeOut, far;
    Place(centre, 500, 500);
    Place(onRim, 540, 500);      // exactly the rim radius away: not pinned
    Place(outside, 500, 540.5f); // just outside: on the rim
    Place(edgeIn, 542, 500);     // 10 wide: reaches 7.07 either side; 242 + 7.07 < 250
    Place(edgeOut, 544, 500);    // 244 + 7.07 crosses x 250 by about a pixel
    Place(far, 900, 900);
    MapIcon c;
    c.object = &centre;
    map.SetCentre(&c);
    MapIcon pinned;
    pinned.pinned = 1;
    pinned.object = &onRim;
    MapIconEntry* rim = map.AddIcon(&pinned);
    pinned.object = &outside;
    MapIconEntry* out = map.AddIcon(&pinned);
    pinned.object = &far;
    MapIconEntry* farPinned = map.AddIcon(&pinned);
    MapIcon plain;
    plain.object = &edgeIn;
    MapIconEntry* in = map.AddIcon(&plain);
    plain.object = &edgeOut;
    MapIconEntry* cut = map.AddIcon(&plain);
    plain.object = &far;
    MapIconEntry* gone = map.AddIcon(&plain);
    map.Draw();

    const RecordingMap::Quad* q = map.Find(rim);
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->atRim);
    EXPECT_FLOAT_EQ(q->CentreX(), 240.0f);
    EXPECT_FLOAT_EQ(q->CentreY(), 200.0f);
    q = map.Find(out);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->atRim);
    EXPECT_NEAR(q->CentreY(), 240.0f, 1e-3f);
    q = map.Find(farPinned);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->atRim);
    EXPECT_NEAR(std::hypot(q->CentreX() - 200, q->CentreY() - 200), 40.0f, 1e-3f);
    EXPECT_NE(map.Find(in), nullptr);
    EXPECT_EQ(map.Find(cut), nullptr);
    EXPECT_EQ(map.Find(gone), nullptr);
    // Depths: six records, the first in the list (the last added) at n = 6 and one less
    // for each after it; pinned ones 10 further in front; the centre at n + 1.
    EXPECT_EQ(map.Find(farPinned)->v[0].depth, 1000u + 6u - 3u + 10u);
    EXPECT_EQ(map.Find(in)->v[0].depth, 1000u + 6u - 2u);
    ASSERT_FALSE(map.quads.empty());
    EXPECT_EQ(map.quads[0].entry, &map.GetCentreRecord());
    EXPECT_EQ(map.quads[0].v[0].depth, 1000u + 7u);

    // A map that never pins (display mode 1) leaves a pinned icon where it is: off the rim.
    struct NeverPins : RecordingMap {
        int32_t GetDisplayMode() const override { return 1; }
    } full;
    SetUpMap(full);
    full.SetCentre(&c);
    pinned.object = &far;
    MapIconEntry* kept = full.AddIcon(&pinned);
    full.Draw();
    ASSERT_NE(full.Find(kept), nullptr);
    EXPECT_FALSE(full.Find(kept)->atRim);
    EXPECT_FLOAT_EQ(full.Find(kept)->CentreX(), 600.0f);
}

TEST_F(MapTest, HeadingUpTurnsTheWorldSoThatTheCentreFacesUp) {
    RecordingMap map;
    SetUpMap(map);
    PositionedObject centre, right, ahead;
    Place(centre, 500, 500); // the identity: facing +z
    Place(right, 520, 500);
    Place(ahead, 500, 520);
    MapIcon c;
    c.object = &centre;
    map.SetCentre(&c);
    MapIcon icon;
    icon.object = &right;
    MapIconEntry* r = map.AddIcon(&icon);
    icon.object = &ahead;
    MapIconEntry* a = map.AddIcon(&icon);

    map.SetRotate(true);
    map.Draw();
    EXPECT_FLOAT_EQ(map.Find(r)->CentreX(), 180.0f) << "an icon at +x of a centre facing +z is drawn to its left";
    EXPECT_FLOAT_EQ(map.Find(r)->CentreY(), 200.0f);
    EXPECT_FLOAT_EQ(map.Find(a)->CentreY(), 180.0f) << "ahead is up";

    map.quads.clear();
    map.SetRotate(false);
    map.Draw();
    EXPECT_FLOAT_EQ(map.Find(r)->CentreX(), 220.0f);
    EXPECT_FLOAT_EQ(map.Find(a)->CentreY(), 220.0f) << "heading-up off: z runs down the screen";

    // Zoom 2: two world units to a pixel.
    map.quads.clear();
    map.SetZoom(2.0f, true);
    map.Draw();
    EXPECT_FLOAT_EQ(map.Find(r)->CentreX(), 210.0f);
}

TEST_F(MapTest, ThePictureShowsTheWorldAroundTheCentre) {
    RecordingMap map;
    SetUpMap(map);
    PositionedObject centre;
    Place(centre, 500, 250);
    MapIcon c;
    c.object = &centre;
    map.SetCentre(&c);
    map.SetZoom(2.0f, true);
    map.SetColour(10, 20, 30, true);
    map.Draw();
    ASSERT_EQ(map.pictures.size(), 1u);
    const std::array<MapVertex, 4>& q = map.pictures[0];
    // Corners of the 100 x 100 panel at (200, 200); a = b = 50 x 2 world units.
    EXPECT_FLOAT_EQ(q[0].x, 150.0f);
    EXPECT_FLOAT_EQ(q[2].y, 250.0f);
    EXPECT_EQ(q[0].colour, 0xFF0A141Eu);
    EXPECT_EQ(q[0].depth, 1000u);
    // Heading-up off: the world corners (400, 150) .. (600, 350) of a 1000-wide picture.
    map.pictures.clear();
    map.SetRotate(false);
    map.Draw();
    const float expected[4][2] = {{0.4f, 0.15f}, {0.6f, 0.15f}, {0.6f, 0.35f}, {0.4f, 0.35f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(map.pictures[0][size_t(i)].u, expected[i][0], 1e-6f) << i;
        EXPECT_NEAR(map.pictures[0][size_t(i)].v, expected[i][1], 1e-6f) << i;
        EXPECT_FLOAT_EQ(map.pictures[0][size_t(i)].maskU, i == 1 || i == 2 ? 1.0f : 0.0f);
    }
    // Heading-up with the centre facing +z: the picture is the same square turned half
    // round (the top left corner shows the world's far right corner).
    map.pictures.clear();
    map.SetRotate(true);
    map.Draw();
    EXPECT_NEAR(map.pictures[0][0].u, 0.6f, 1e-6f);
    EXPECT_NEAR(map.pictures[0][0].v, 0.35f, 1e-6f);
    EXPECT_NEAR(map.pictures[0][2].u, 0.4f, 1e-6f);
    EXPECT_NEAR(map.pictures[0][2].v, 0.15f, 1e-6f);
    // Facing +x: the top left corner is (c.x + b, c.z - a).
    const float turn[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
    centre.SetRotation(turn);
    map.pictures.clear();
    map.Draw();
    EXPECT_NEAR(map.pictures[0][0].u, 0.6f, 1e-6f);
    EXPECT_NEAR(map.pictures[0][0].v, 0.15f, 1e-6f);
}

TEST_F(MapTest, HeldIconsStayWhereTheyWereWhileTheyFadeOut) {
    RecordingMap map;
    SetUpMap(map);
    PositionedObject centre, truck;
    Place(centre, 500, 500);
    Place(truck, 510, 500);
    MapIcon c;
    c.object = &centre;
    map.SetCentre(&c);
    MapIcon icon;
    icon.object = &truck;
    MapIconEntry* e = map.AddIcon(&icon);
    map.RemoveIcon(e, true);
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.CountHeldSlots(), 1);
    EXPECT_EQ(e->fade, 1);
    Place(truck, 900, 900); // the object moves on; the icon does not
    map.Draw();
    ASSERT_NE(map.Find(e), nullptr);
    EXPECT_FLOAT_EQ(map.Find(e)->CentreX(), 210.0f);
    EXPECT_EQ(map.GetIconAlpha(e), 254); // 255 + 255 - 255 - 1
    // 8 a step at 1/60 s and a fade rate of 2: gone once the counter reaches 255.
    int steps = 0;
    while (map.GetCount() > 0 && steps < 100) {
        map.Update();
        ++steps;
    }
    EXPECT_EQ(steps, 32);
    EXPECT_EQ(map.CountHeldSlots(), 0);
    // With all four hold slots taken a held removal goes at once.
    std::vector<MapIconEntry*> held;
    for (int i = 0; i < 5; ++i) held.push_back(map.AddIcon(&icon));
    for (int i = 0; i < 4; ++i) map.RemoveIcon(held[size_t(i)], true);
    EXPECT_EQ(map.CountHeldSlots(), 4);
    map.RemoveIcon(held[4], true);
    EXPECT_EQ(map.GetCount(), 4);
    // Destroying an object that still has an icon leaves the icon where it was.
    {
        PositionedObject shortLived;
        Place(shortLived, 520, 500);
        icon.object = &shortLived;
        MapIconEntry* orphan = map.AddIcon(&icon);
        map.Draw();
        map.quads.clear();
        EXPECT_EQ(orphan->GetObject(), &shortLived);
    }
    map.Draw();
}

TEST_F(MapTest, IconsWithoutObjectTakeTheirProviderOrStayAtTheOrigin) {
    RecordingMap map;
    SetUpMap(map);
    PositionedObject centre;
    Place(centre, 10, 10);
    MapIcon c;
    c.object = &centre;
    map.SetCentre(&c);
    MapIcon loose; // neither object nor provider: the identity places it at the origin
    MapIconEntry* origin = map.AddIcon(&loose);
    Provider provider;
    provider.m.m[12] = 30.0f;
    provider.m.m[14] = 10.0f;
    MapIcon fed;
    fed.provider = &provider;
    MapIconEntry* byProvider = map.AddIcon(&fed);
    map.Draw();
    ASSERT_NE(map.Find(origin), nullptr);
    EXPECT_FLOAT_EQ(map.Find(origin)->CentreX(), 190.0f);
    EXPECT_FLOAT_EQ(map.Find(origin)->CentreY(), 190.0f);
    ASSERT_NE(map.Find(byProvider), nullptr);
    EXPECT_FLOAT_EQ(map.Find(byProvider)->CentreX(), 220.0f);
}

TEST_F(MapTest, TheAlphaFollowsThePulseAndTheTintFadesToItsTarget) {
    RecordingMap map;
    SetUpMap(map);
    map.SetAlpha(100);
    EXPECT_EQ(map.GetAlphaByte(), 100);
    map.Update();
    EXPECT_EQ(map.GetAlphaByte(), 255) << "SetAlpha holds only until the next update";
    map.GetPulse().value = 0.5f;
    map.Update();
    EXPECT_EQ(map.GetAlphaByte(), 127);
    // The tint moves 8 a step (1/60 s x 2.0 x 255, truncated) and lands on its target.
    map.SetColour(0, 250, 100, false);
    map.Update();
    EXPECT_EQ(map.GetTint()[0], 247);
    EXPECT_EQ(map.GetTint()[1], 250);
    for (int i = 0; i < 40; ++i) map.Update();
    EXPECT_EQ(map.GetTint()[0], 0);
    EXPECT_EQ(map.GetTint()[2], 100);
    // The zoom moves by the step time and lands once within one unit of its target.
    map.SetZoom(3.0f, false);
    map.Update();
    EXPECT_NEAR(map.GetZoom(), 1.0f + 1.0f / 60.0f, 1e-5f);
    for (int i = 0; i < 60; ++i) map.Update();
    EXPECT_FLOAT_EQ(map.GetZoom(), 3.0f);
}

TEST_F(MapTest, IconAlphaAndFades) {
    RecordingMap map;
    SetUpMap(map);
    MapIcon icon;
    icon.colour = 0x80FFFFFFu;
    MapIconEntry* e = map.AddIcon(&icon);
    struct Case {
        int16_t fade;
        uint8_t mapAlpha;
        int32_t alpha;
    };
    // alpha + map alpha - 255 - |fade|: 0 below 1, 255 above 254.
    for (const Case& c : {Case{0, 255, 128}, Case{-28, 255, 100}, Case{100, 255, 28}, Case{127, 255, 1},
                          Case{128, 255, 0}, Case{0, 100, 0}}) {
        e->fade = c.fade;
        map.SetAlpha(c.mapAlpha);
        EXPECT_EQ(map.GetIconAlpha(e), c.alpha) << c.fade << " " << int(c.mapAlpha);
    }
    e->colour = 0xFFFFFFFFu;
    e->fade = 0;
    map.SetAlpha(255);
    EXPECT_EQ(map.GetIconAlpha(e), 255);
    map.StartIconFade(e, 1);
    EXPECT_EQ(e->fade, -254);
    EXPECT_FALSE(map.IsIconFadeDone(e));
    for (int i = 0; i < 40; ++i) map.Update();
    EXPECT_EQ(e->fade, 0);
    EXPECT_TRUE(map.IsIconFadeDone(e));
    EXPECT_EQ(map.GetCount(), 1) << "a record that is not held stays after its fade";
    map.StartIconFade(e, 2);
    for (int i = 0; i < 40; ++i) map.Update();
    EXPECT_EQ(e->fade, 255);
    EXPECT_TRUE(map.IsIconFadeDone(e));
    map.StartIconFade(e, 7);
    EXPECT_EQ(e->fade, 0);
}

TEST_F(MapTest, CopiedIconsComeInReversedOrderAndColoursChangeByObject) {
    RecordingMap source, copy;
    SetUpMap(source);
    SetUpMap(copy);
    PositionedObject a, b;
    MapIcon icon;
    icon.object = &a;
    icon.group = 1;
    source.AddIcon(&icon);
    icon.object = &b;
    icon.group = 2;
    source.AddIcon(&icon); // the list: b, a
    copy.CopyIcons(&source, false);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetFirstIcon()->GetObject(), &a);
    EXPECT_EQ(copy.GetFirstIcon()->next->GetObject(), &b);
    copy.SetObjectIconColour(&b, 0xFF00FF00u, 1);
    EXPECT_EQ(copy.GetFirstIcon()->next->colour, 0xFF00FF00u);
    EXPECT_EQ(copy.GetFirstIcon()->next->onTop, 1);
    copy.SetObjectIconColour(&b, 0xFF0000FFu, -1);
    EXPECT_EQ(copy.GetFirstIcon()->next->onTop, 1);
    copy.RemoveIconGroup(1, false);
    ASSERT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy.GetFirstIcon()->GetObject(), &b);
}

// ---- The world map (entry type 17) ----

namespace {

std::string WorldMapRecord(float minX, float minZ, float xPixels, float zPixels, uint32_t w, uint32_t h) {
    std::string r;
    PutWord(&r, 0);
    PutFloat(&r, minX);
    PutFloat(&r, 12345.0f); // replaced on creation
    PutFloat(&r, minZ);
    PutFloat(&r, -1.0f);    // replaced on creation
    PutFloat(&r, xPixels);
    PutFloat(&r, zPixels);
    for (int i = 7; i < 12; ++i) PutWord(&r, 0xDEADBEEFu);
    return r + Picture(w, h, 0xFF808080u);
}

WorldMap* Create(const std::string& bytes) {
    ChunkCursor cursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return WorldMap::Create(&cursor, "test");
}

} // namespace

TEST_F(MapTest, AWorldMapTakesItsRectangleFromItsPicture) {
    WorldMap* map = Create(WorldMapRecord(100.0f, 200.0f, 2.0f, 0.5f, 64, 32));
    ASSERT_NE(map, nullptr);
    EXPECT_FLOAT_EQ(map->minX, 100.0f);
    EXPECT_FLOAT_EQ(map->maxX, 132.0f); // 100 + 64 / 2
    EXPECT_FLOAT_EQ(map->minZ, 200.0f);
    EXPECT_FLOAT_EQ(map->maxZ, 264.0f); // 200 + 32 / 0.5
    EXPECT_FLOAT_EQ(map->xScale, 2.0f / 64.0f);
    EXPECT_FLOAT_EQ(map->zScale, 0.5f / 32.0f);
    EXPECT_EQ(map->textureWidth, 64);
    EXPECT_EQ(map->textureHeight, 32);
    EXPECT_EQ(map->offset[0], 0.0f);
    float r = 0, g = 0, b = 0;
    EXPECT_TRUE(map->GetShade(&r, &g, &b));
    EXPECT_EQ(r, 128.0f);
    EXPECT_EQ(b, 128.0f);
    // Distances from the picture's centre; off the picture 1000.
    EXPECT_FLOAT_EQ(map->GetDistanceFromCentre(Vec3{116, 0, 232}), 0.0f);
    EXPECT_FLOAT_EQ(map->GetDistanceFromCentre(Vec3{100, 0, 200}), 0.5f);
    EXPECT_FLOAT_EQ(map->GetDistanceFromCentre(Vec3{132, 0, 232}), 1000.0f) << "u = 1 is off the picture";
    EXPECT_FLOAT_EQ(map->GetDistanceFromCentre(Vec3{99.9f, 0, 232}), 1000.0f);
    map->SetOffset(Vec3{10, 0, 20});
    EXPECT_FLOAT_EQ(map->GetDistanceFromCentre(Vec3{126, 0, 252}), 0.0f);
    WorldMap::Destroy(map);
}

TEST_F(MapTest, DamagedWorldMapRecordsAreRefused) {
    const std::string good = WorldMapRecord(0.0f, 0.0f, 1.0f, 1.0f, 8, 8);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"ends inside its words", good.substr(0, 44)},
        {"no picture", good.substr(0, 48)},
        {"a picture cut short", good.substr(0, good.size() - 10)},
        {"no pixels per unit", WorldMapRecord(0.0f, 0.0f, 0.0f, 1.0f, 8, 8)},
        {"negative pixels per unit", WorldMapRecord(0.0f, 0.0f, 1.0f, -2.0f, 8, 8)},
        {"a corner that is not a number", WorldMapRecord(NAN, 0.0f, 1.0f, 1.0f, 8, 8)},
        {"infinite pixels per unit", WorldMapRecord(0.0f, 0.0f, INFINITY, 1.0f, 8, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(Create(c.bytes), nullptr);
        EXPECT_TRUE(log.contains("world map")) << log.text();
    }
    // Through the archive loader: the map is handed out; a short record is logged and
    // leaves none.
    WriteFile("good.bin", good);
    WriteFile("short.bin", good.substr(0, 20));
    WriteArchive("withmap", "entry 17 WorldMap good.bin\n");
    WriteArchive("shortmap", "entry 17 WorldMap short.bin\n");
    Archive* with = Load("withmap");
    ASSERT_TRUE(with->IsLoaded());
    auto* loaded = static_cast<WorldMap*>(static_cast<ArchivePC*>(with)->GetWorldMap(true));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->maxX, 8.0f);
    LogCapture log;
    Archive* shortOne = Load("shortmap");
    EXPECT_EQ(static_cast<ArchivePC*>(shortOne)->GetWorldMap(false), nullptr);
    EXPECT_TRUE(log.contains("is damaged")) << log.text();
}

// ---- The beacon ----

TEST_F(MapTest, ABeaconOwnsOneIconOnTheHudsMap) {
    WriteMap("journey", "MIN 0 0 0\nMAX 1000 0 1000\n");
    ASSERT_TRUE(Poll([] { return g_Hud.SetupMap("journey", 0); }));
    ASSERT_TRUE(g_Hud.GetMap().IsSetUp());
    MapBeacon beacon;
    EXPECT_EQ(beacon.GetState(), MapBeacon::NEW);
    EXPECT_FLOAT_EQ(beacon.MeasureTo(nullptr), -0.01f);
    PositionedObject other;
    other.SetPosition(Vec3{3, 0, 4});
    EXPECT_FLOAT_EQ(beacon.MeasureTo(&other), 25.0f);
    EXPECT_FLOAT_EQ(beacon.GetDistanceSq(), 25.0f);
    EXPECT_TRUE(beacon.Render()) << "true without a target";
    beacon.AddMapIcon();
    EXPECT_EQ(beacon.GetState(), MapBeacon::FOLLOWING);
    ASSERT_EQ(g_Hud.GetMap().GetCount(), 1);
    EXPECT_EQ(g_Hud.GetMap().GetFirstIcon()->GetObject(), &beacon);
    PositionedObject follower;
    beacon.SetFollower(&follower);
    beacon.SetPosition(Vec3{7, 0, 9});
    beacon.Update();
    EXPECT_EQ(follower.GetPosition(), (Vec3{7, 0, 9}));
    beacon.RemoveMapIconOnce();
    EXPECT_EQ(beacon.GetState(), MapBeacon::ICON_REMOVED);
    EXPECT_EQ(g_Hud.GetMap().GetCount(), 0);
    beacon.RemoveMapIconOnce(); // only once
    beacon.Update();
    EXPECT_EQ(beacon.GetState(), MapBeacon::DONE);
}

} // namespace map_test
