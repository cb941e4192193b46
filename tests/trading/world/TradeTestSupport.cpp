/*
 * Sets up and clears the global world and profile around a trade test. The constructor creates the
 * profile and the destructor destroys it. Both reads reset the world and its array indices first,
 * so nothing from an earlier read remains, then pass their text to ReadText and return its report
 * count.
 */
#include "TradeTestSupport.h"

#include "Headless.h"
#include "trading/world/WorldTypes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

std::string DemoWorldText() {
    std::ifstream in(GV_SOURCE_DIR "/gamescripts/GameWorld.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TradeWorld::TradeWorld() {
    EXPECT_NE(PlayerProfile::Create(), nullptr);
    g_GameWorld->Reset();
    ResetWorldArrayIndices();
}

TradeWorld::~TradeWorld() {
    PlayerProfile::Destroy();
    g_GameWorld->Reset();
}

int TradeWorld::Read(const std::string& body, std::string* log) {
    g_GameWorld->Reset();
    ResetWorldArrayIndices();
    // Must exist before ReadText runs, or the reports of the read would be missed.
    LogCapture capture;
    const std::string text = "GameWorld {\n" + body + "\n}\n";
    bool root = false;
    const int reports =
        g_GameWorld->ReadText(text.data(), static_cast<int32_t>(text.size()), "test.txt", &root);
    EXPECT_TRUE(root);
    if (log) {
        *log = capture.text();
    }
    return reports;
}

int TradeWorld::ReadDemo() {
    g_GameWorld->Reset();
    ResetWorldArrayIndices();
    const std::string text = DemoWorldText();
    EXPECT_FALSE(text.empty());
    return g_GameWorld->ReadText(text.data(), static_cast<int32_t>(text.size()), "GameWorld.txt");
}
