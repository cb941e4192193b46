// The landscape generator's scenery source: the town names its boards carry (from a small
// trading world and text table written here), the trees it plants off the roads and out of
// the clearings, and the lines it refuses.

#include "LevelWriter.h"
#include "Scenery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace landscape_test {
namespace {

std::string WriteFile(const std::string& folder, const std::string& name, const std::string& text) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    FILE* f = fopen(path.c_str(), "w");
    if (f != nullptr) {
        fputs(text.c_str(), f);
        fclose(f);
    }
    return path;
}

// A road along x at z 0 (two lanes, 4 wide), the level the scenery is read against.
levelwriter::Level RoadLevel() {
    levelwriter::Level level;
    std::string error;
    EXPECT_TRUE(levelwriter::ParseSource("junction a 0 0 0\njunction b 200 0 0\npath road a b lanes 2\n", &level,
                                         &error))
        << error;
    return level;
}

// Two locations of a trading world, the second before the first in the file; a trader's
// record between them carries a name id of its own that no board takes.
const char* const kWorld = "; the world\n"
                           "m_Locations [ 0 ] { m_NameId 501 m_APointNumber 2 }\n"
                           "m_Traders [ 0 ] { m_NameId 503 }\n"
                           "m_Locations [ 1 ] { m_NameId 502 m_APointNumber 1 }\n";
const char* const kTexts = "; texts\n501 Bramley\n502  Ashford Green \n503 Trader Joe\n";

} // namespace

TEST(Landscape, TheBoardsCarryTheTownNamesOfTheirActionPoints) {
    const std::string folder = testing::TempDir() + "/landscape_names";
    const std::string world = WriteFile(folder, "world.txt", kWorld);
    const std::string texts = WriteFile(folder, "00.txt", kTexts);
    std::map<int32_t, std::string> names;
    std::string error;
    ASSERT_TRUE(landscape::ReadTownNames(world, texts, &names, &error)) << error;
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "Ashford Green");
    EXPECT_EQ(names[2], "Bramley");

    // A scenery source names the files from its own folder; a board needs its town's name.
    const levelwriter::Level level = RoadLevel();
    landscape::Scenery scenery;
    ASSERT_TRUE(landscape::ReadScenery("townnames world.txt 00.txt\nnamesign 50 20 0 2\n", folder, level, &scenery,
                                       &error))
        << error;
    EXPECT_FALSE(landscape::ReadScenery("townnames world.txt 00.txt\nnamesign 50 20 0 3\n", folder, level, &scenery,
                                        &error));
    EXPECT_NE(error.find("action point 3"), std::string::npos) << error;
    EXPECT_FALSE(landscape::ReadTownNames(folder + "/none.txt", texts, &names, &error));
}

TEST(Landscape, ForestsKeepOffTheRoadAndTheClearings) {
    const levelwriter::Level level = RoadLevel();
    landscape::Scenery scenery;
    std::string error;
    ASSERT_TRUE(landscape::ReadScenery("keepclear 120 -60 160 -20\nforest 0 -60 200 60 6 mixed seed 3\n", ".", level,
                                       &scenery, &error))
        << error;
    ASSERT_GT(scenery.objects.size(), 100u) << "a forest over most of 200 x 120 units";
    bool north = false, south = false;
    for (const landscape::Placed& tree : scenery.objects) {
        // Clear of the paved road (2 either side of z 0) with room for the trunk and crown.
        EXPECT_GT(std::fabs(tree.z), 4.0f) << tree.kind << " at " << tree.x << "," << tree.z;
        EXPECT_FALSE(tree.x > 120 && tree.x < 160 && tree.z > -60 && tree.z < -20)
            << tree.kind << " in the clearing at " << tree.x << "," << tree.z;
        north = north || tree.z > 0;
        south = south || tree.z < 0;
    }
    EXPECT_TRUE(north && south);
}

TEST(Landscape, BadSceneryLinesAreRefused) {
    const levelwriter::Level level = RoadLevel();
    const char* const sources[] = {
        "sun 30 0\n",
        "colourmap 20\n",
        "pave 0 0 10 10 marble\n",
        "scatter tower 0 0 10 10 5\n",
        "forest 0 0 10 10 2 pine\n",
        "forest 0 0 10 10 6 palms\n",
        "row fence 0 0 10 0 0.1\n",
        "put rock 1\n",
        "building 0 0 0 2 8 1 1 pitched\n",
        "building 0 0 0 10 8 1 5 pitched\n",
        "post 0 0 0 9\n",
        "sky blue zenith 300,0,0\n",
        "sky blue clouds 2\n",
        "volcano 1 2\n",
    };
    for (const char* source : sources) {
        landscape::Scenery scenery;
        std::string error;
        EXPECT_FALSE(landscape::ReadScenery(source, ".", level, &scenery, &error)) << source;
        EXPECT_FALSE(error.empty()) << source;
    }
}

} // namespace landscape_test
