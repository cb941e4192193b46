// The list of long-lived objects: built in its order before the application starts,
// torn down in reverse after it has exited, also when start-up fails at its first check.
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "frontend/GlobalTopState.h"
#include "Headless.h"
#include "platform/win32/Registry.h"
#include "shell/AppMain.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GlobalObjects.h"
#include "sound/StreamPlayer.h"
#include "sound/pc/SpeechStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace global_objects_test {

namespace {

struct Step {
    std::string name;
    bool building;
};
std::vector<Step> g_Steps;
bool g_AppAndRendererBeforeStart = false;

void Record(const GlobalObjectRow& row, bool building) {
    g_Steps.push_back({row.name, building});
    int count = 0;
    const GlobalObjectRow* rows = GlobalObjects::Rows(&count);
    if (building && &row == &rows[count - 1]) {
        // Everything is built before the application's start-up runs.
        g_AppAndRendererBeforeStart = GetTheApp() != nullptr && g_GrRenderer != nullptr;
    }
}

std::vector<std::string> Names(bool building) {
    std::vector<std::string> out;
    for (const Step& s : g_Steps) {
        if (s.building == building) {
            out.push_back(s.name);
        }
    }
    return out;
}

} // namespace

TEST(GlobalObjects, AFailedFirstStartUpCheckStillRunsEveryExitFunction) {
    int count = 0;
    const GlobalObjectRow* rows = GlobalObjects::Rows(&count);
    ASSERT_GT(count, 0);
    for (int i = 1; i < count; ++i) {
        EXPECT_LE(rows[i - 1].group, rows[i].group) << rows[i].name << " stands before its group's place";
    }

    // No installer's value: the first check fails and start-up ends quietly.
    TempDir dir;
    SetRegistryFile((dir.path() + "/missing.ini").c_str());
    g_Steps.clear();
    GlobalObjects::SetTraceForTest(&Record);
    char program[] = "gravonne";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(RunApplication(1, argv), 0);
    GlobalObjects::SetTraceForTest(nullptr);
    SetRegistryFile("");

    EXPECT_TRUE(g_AppAndRendererBeforeStart);
    EXPECT_STREQ(GetPendingFatalMessage(), "");
    // Every row was built in order, and every exit function ran, last built first.
    const std::vector<std::string> built = Names(true), exitOrder = Names(false);
    ASSERT_EQ(int(built.size()), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(built[size_t(i)], rows[i].name);
    }
    EXPECT_EQ(std::vector<std::string>(exitOrder.rbegin(), exitOrder.rend()), built);

    // The renderer singleton, made while the list was built, is gone; the holders of
    // singletons that were never made deleted nothing; the app object is gone.
    EXPECT_EQ(g_GrRenderer, nullptr);
    EXPECT_FALSE(StreamPlayer::Exists());
    EXPECT_FALSE(SpeechStream::Exists());
    EXPECT_EQ(GetTheApp(), nullptr);
    EXPECT_FALSE(GlobalObjects::IsBuilt());

    // The root of the state tree is shut down before the singletons it may use.
    auto at = [&](const char* name) { return std::find(exitOrder.begin(), exitOrder.end(), name) - exitOrder.begin(); };
    EXPECT_LT(at("GlobalTopState"), at("SoundDevice"));
    EXPECT_LT(at("GlobalTopState"), at("GameRendererImpl"));
    EXPECT_LT(at("GameRendererImpl"), at("Direct3D"));
    EXPECT_LT(at("ProjectorPool"), at("StreamPlayer"));

    // A second run builds everything afresh.
    SetRegistryFile((dir.path() + "/missing.ini").c_str());
    EXPECT_EQ(RunApplication(1, argv), 0);
    SetRegistryFile("");
    EXPECT_EQ(g_GrRenderer, nullptr);
}

} // namespace global_objects_test
