// The demo world as a player sees it, in the played game: the whole game headless on the
// demo tree. A career starts with the journey's chase held back; once the driving state is
// up the rig is set down on the main road facing east, and frames are read back through
// the chase camera:
// - on the open road west of town A: the road's painted lines (white on the dark asphalt
//   beside and ahead of the truck), a skyline that rises and falls (the hills), the
//   roadside objects (the frame with the land blocks' scenery nodes hidden differs from it
//   in the colours of trees, wood and stone) and the truck's wheels (hiding them changes
//   the frame, in the tyres' near-black);
// - arriving at each of the four towns: its buildings and its name board (hiding the blocks'
//   buildings takes away a large patch of wall and roof colours, the board among them).

#include "GameLoop.h"
#include "LevelRun.h"
#include "ScreenRead.h"
#include "ScriptedRun.h"
#include "StateFind.h"

#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "scene/T_INSTANCE.h"
#include "trading/world/CheatTable.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace world_look_test {
namespace {

struct WorldLookLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 900;
    }
};

// The scenery nodes of the loaded demo blocks whose names start with one of `prefixes`
// after the block's "SCNnn_" ("P": the roadside batches, "S": the buildings' batches,
// "SM": the smashable objects), shown or hidden; how many there were.
int ShowScenery(const std::vector<std::string>& prefixes, bool shown) {
    int n = 0;
    for (int32_t block = 0; block < 3; ++block) {
        LandBlock* record = Land::GetBlockRecord(block);
        char name[32];
        std::snprintf(name, sizeof name, "TRACK_blk%02d", static_cast<int>(block));
        T_INSTANCE* track = record != nullptr ? record->FindInstance(name) : nullptr;
        if (track == nullptr) continue;
        for (int32_t i = 0; i < track->GetChildCount(); ++i) {
            T_INSTANCE* child = track->GetChild(i);
            const char* childName = child != nullptr ? child->GetName() : nullptr;
            if (childName == nullptr || std::strncmp(childName, "SCN", 3) != 0 || std::strlen(childName) < 7) continue;
            const std::string rest = childName + 6;
            for (const std::string& p : prefixes) {
                // "S" names the buildings' batches, not the smashables ("SM").
                const bool match = rest.rfind(p, 0) == 0 && !(p == "S" && rest.rfind("SM", 0) == 0);
                if (!match) continue;
                if (shown) {
                    child->Enable();
                } else {
                    child->Disable();
                }
                ++n;
                break;
            }
        }
    }
    return n;
}

// The truck's wheels (its WHEEL nodes' drawn ALLOYs), shown or hidden.
void ShowWheels(bool shown) {
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    for (int32_t i = 0; i < VehicleMover::MAX_WHEEL_VISUALS; ++i) {
        T_INSTANCE* wheel = truck->m_WheelVisuals[i].instance;
        if (wheel == nullptr) continue;
        if (shown) {
            wheel->Enable();
        } else {
            wheel->Disable();
        }
    }
}

int R(uint32_t p) { return int(p >> 16 & 0xFF); }
int G(uint32_t p) { return int(p >> 8 & 0xFF); }
int B(uint32_t p) { return int(p & 0xFF); }

// Pixels of the painted lines: near white, unlike the grass, the sky's blue or the road's grey.
int LinePixels(const TestImage& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = image.at(x, y);
            n += R(p) > 190 && G(p) > 190 && B(p) > 170 && std::abs(R(p) - G(p)) < 30 ? 1 : 0;
        }
    }
    return n;
}

// For each column, the first row from the top that is not sky (blue above red and green
// by a margin, or bright haze); the spread of those rows across the frame.
int SkylineSpread(const TestImage& image) {
    int lowest = 0, highest = image.height;
    for (int x = 0; x < image.width; x += 4) {
        int y = 0;
        for (; y < image.height * 3 / 4; ++y) {
            const uint32_t p = image.at(x, y);
            const bool sky = (B(p) > R(p) + 12 && B(p) >= G(p)) || (R(p) > 200 && G(p) > 200 && B(p) > 200);
            if (!sky) break;
        }
        lowest = std::max(lowest, y);
        highest = std::min(highest, y);
    }
    return lowest - highest;
}

// The pixels that differ between two frames, sorted into colour kinds.
struct Changed {
    int total = 0;
    int green = 0;     // leaves and needles
    int brown = 0;     // wood, bark, brick
    int grey = 0;      // stone, concrete, metal
    int nearBlack = 0; // tyres
};

Changed Difference(const TestImage& shown, const TestImage& hidden) {
    Changed c;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const uint32_t a = shown.at(x, y), b = hidden.at(x, y);
            if (std::abs(R(a) - R(b)) + std::abs(G(a) - G(b)) + std::abs(B(a) - B(b)) < 40) continue;
            ++c.total;
            const int r = R(a), g = G(a), bl = B(a);
            const int hi = std::max({r, g, bl}), lo = std::min({r, g, bl});
            if (hi < 50) {
                ++c.nearBlack;
            } else if (hi - lo < 24) {
                ++c.grey;
            } else if (g >= r && g > bl + 10) {
                ++c.green;
            } else if (r > g && g > bl && r - bl > 30) {
                ++c.brown;
            }
        }
    }
    return c;
}

// A wait of `frames` frames that holds the rig still on each.
std::function<bool()> Held(int frames) {
    return [frames, n = 0]() mutable {
        levelrun::KeepRigMoving(0.0f);
        return ++n > frames;
    };
}

void Dump(const char* name, const TestImage& image) {
    if (const char* folder = std::getenv("GV_WORLD_FRAMES")) WritePpm(std::string(folder) + "/" + name + ".ppm", image);
}

// Where the rig is set down to arrive at each town, its buildings ahead and the town's
// region (whose entry is an arrival, with its parking and summary) just ahead too: Ashford
// from the west on the main road, Bramley from the main road down its spur, Calder Wharf
// up the side road, Dunmore from the west.
struct Arrival {
    const char* town;
    float x, z, heading;
};
constexpr Arrival kArrivals[] = {
    {"Ashford", 178.0f, 128.0f, 90.0f},
    {"Bramley", 312.0f, 112.0f, 180.0f},
    {"Calder Wharf", 260.0f, 178.0f, 0.0f},
    {"Dunmore", 426.0f, 124.0f, 90.0f},
};
constexpr int kTowns = static_cast<int>(std::size(kArrivals));

struct Seen {
    TestImage road, roadBare, side, sideNoWheels, town[kTowns], townBare[kTowns];
    int roadsideNodes = 0, buildingNodes[kTowns] = {};
    float roadY = 0.0f;
};

} // namespace

TEST_F(WorldLookLoop, TheRoadShowsItsLinesHillsRoadsideAndWheelsAndEachTownShowsItsBuildingsAndBoard) {
    DrawPictures();
    Seen seen;
    ScriptedRun run;
    auto truck = [] { return GSGameState::GetPlayerTruck(); };
    const std::vector<std::string> roadside = {"P", "SM", "W"};
    run.Do("career",
           [] {
               CheatTable::Reset();
               ASSERT_TRUE(levelrun::StartCareerGame(32, "Vista"));
               g_PlayerProfile->m_ChaseSuppressed = 1;
           })
        .Wait(
            [truck] {
                GSDrivingState* d = levelrun::Driving();
                return d != nullptr && d->GetLoadStep() > 6 && truck() != nullptr &&
                       GSGameState::GetInstance()->GetChild() == nullptr;
            },
            "driving", 900)
        // West of town A on the main road, standing, the chase camera settled behind it.
        .Do("open road", [] { levelrun::PlaceRig(Vec3{150.0f, 1.0f, 128.0f}, 90.0f, 0.0f); })
        .Wait(Held(40), "settled")
        .Do("road frame",
            [&seen, truck] {
                levelrun::KeepRigMoving(0.0f);
                seen.roadY = truck()->GetPosition().y;
                seen.road = Presented();
                seen.roadsideNodes = ShowScenery({"P", "SM", "W"}, false);
            })
        .Wait(Held(2), "bare road")
        .Do("bare road",
            [&seen, roadside] {
                seen.roadBare = Presented();
                ShowScenery(roadside, true);
                // Turned north across the road: for a few frames the lagging chase camera
                // sees the truck from its side, its wheels in view.
                levelrun::PlaceRig(Vec3{160.0f, 1.0f, 128.0f}, 0.0f, 0.0f);
            })
        .Wait(Held(4), "turned")
        .Do("side", [&seen] {
            seen.side = Presented();
            ShowWheels(false);
        })
        .Wait(Held(2), "no wheels")
        .Do("no wheels",
            [&seen] {
                seen.sideNoWheels = Presented();
                ShowWheels(true);
            });
    // Arriving at each town, its buildings ahead.
    for (int t = 0; t < kTowns; ++t) {
        const Arrival a = kArrivals[t];
        run.Do(a.town, [a] { levelrun::PlaceRig(Vec3{a.x, 1.0f, a.z}, a.heading, 0.0f); })
            .Wait(Held(60), "in town")
            .Do("town frame",
                [&seen, t] {
                    levelrun::KeepRigMoving(0.0f);
                    seen.town[t] = Presented();
                    seen.buildingNodes[t] = ShowScenery({"S"}, false);
                })
            .Wait(Held(2), "bare town")
            .Do("bare town", [&seen, t] {
                seen.townBare[t] = Presented();
                ShowScenery({"S"}, true);
            });
    }
    OnFramesAfterBoot([&](uint32_t frame) { run.Frame(frame); });
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(run.Done()) << run.Failure();
    Dump("road", seen.road);
    Dump("roadBare", seen.roadBare);
    Dump("side", seen.side);
    Dump("sideNoWheels", seen.sideNoWheels);
    for (int t = 0; t < kTowns; ++t) {
        Dump((std::string("town") + std::to_string(t)).c_str(), seen.town[t]);
        Dump((std::string("townBare") + std::to_string(t)).c_str(), seen.townBare[t]);
    }

    const TestImage& road = seen.road;
    const int w = road.width, h = road.height;
    // The road's surface stays where the runs expect it: the truck rests on it.
    EXPECT_NEAR(seen.roadY, 0.5f + 2.2f - 0.6f, 1.0f);
    // The painted lines: in the lower half, left and right of the rig.
    EXPECT_GT(LinePixels(road, 0, h / 2, w / 3, h), 40) << "edge and centre lines left of the rig";
    EXPECT_GT(LinePixels(road, w * 2 / 3, h / 2, w, h), 40) << "edge lines right of the rig";
    // The hills: the skyline is not a straight horizon.
    EXPECT_GT(SkylineSpread(road), h / 40);
    // The roadside: several scenery nodes, hidden, take away trees, wood and stone.
    EXPECT_GT(seen.roadsideNodes, 2);
    const Changed scenery = Difference(road, seen.roadBare);
    EXPECT_GT(scenery.green, 200) << "trees";
    EXPECT_GT(scenery.brown, 30) << "wood: fences, poles, trunks";
    EXPECT_GT(scenery.grey, 30) << "stone, signs' backs, lamp posts";
    // The wheels: hiding them takes away patches of near-black tyre.
    EXPECT_GT(Difference(seen.side, seen.sideNoWheels).nearBlack, 150);
    // Each town: its buildings' batches take a large patch of the frame with them.
    for (int t = 0; t < kTowns; ++t) {
        EXPECT_GT(seen.buildingNodes[t], 0) << kArrivals[t].town;
        const Changed town = Difference(seen.town[t], seen.townBare[t]);
        EXPECT_GT(town.total, w * h / 20) << kArrivals[t].town << "'s buildings and board";
    }
}

} // namespace world_look_test
