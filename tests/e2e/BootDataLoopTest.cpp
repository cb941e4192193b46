// Damaged data at start-up: each file the front end's load waits for is missing, empty
// or damaged in turn. The required ones (the shared menu archive, text sections 0 and
// 5) end the game with their message; every other one is logged and skipped and the
// front end still comes up. No case hangs.

#include "GameLoop.h"

#include "frontend/GlobalTopState.h"
#include "platform/win32/Window.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace boot_data_loop_test {

namespace {

enum class Fault { Missing, Empty, Damaged };

struct BootCase {
    const char* file;
    Fault fault;
    // Empty for a working boot, else the file named by the fatal message.
    const char* fatal;
    // A line the log must hold.
    const char* logged;
};

std::ostream& operator<<(std::ostream& out, const BootCase& c) {
    return out << c.file << (c.fault == Fault::Missing ? " missing" : c.fault == Fault::Empty ? " empty" : " damaged");
}

const BootCase kCases[] = {
    {"AutoSave.arc", Fault::Missing, "", "could not stream AutoSave.arc"},
    {"AutoSave.arc", Fault::Damaged, "", "could not load AutoSave.arc"},
    {"particles00.pdf.arc", Fault::Missing, "", "could not stream particles00.pdf.arc"},
    {"particles00.pdf.arc", Fault::Empty, "", "particles00.pdf.arc"},
    {"GLOBALMENUASSETS.arc", Fault::Missing, "GLOBALMENUASSETS", "required file GLOBALMENUASSETS"},
    {"GLOBALMENUASSETS.arc", Fault::Damaged, "GLOBALMENUASSETS", "required file GLOBALMENUASSETS"},
    {"frontEndSounds.hdr", Fault::Missing, "", "could not load frontEndSounds"},
    {"RESOURCEICONS_ENG.arc", Fault::Damaged, "", "RESOURCEICONS_ENG"},
    {"LOAD_ENG.arc", Fault::Missing, "", "LOAD_ENG is not there"},
    {"LoadScreen4.arc", Fault::Damaged, "", ""},
    {"Skids.arc", Fault::Missing, "", "Skids.arc did not stream"},
    {"materials.hdr", Fault::Empty, "", ""},
    {"text0000.lda", Fault::Missing, "text section 0", "required file text section 0"},
    {"text0005.lda", Fault::Damaged, "text section 5", "required file text section 5"},
};

struct BootData : GameLoopTest, testing::WithParamInterface<BootCase> {
    void SetUp() override {
        GameLoopTest::SetUp();
        ClearLastMessageBoxText();
        UseFakeClock(16'666'667ull);
        // No data-file index: the built data files and the English texts are read from the
        // working folder, where one of them is broken.
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(GRAVONNE_STAGING)) {
            fs::copy_file(entry.path(), tree.bin() + "/" + entry.path().filename().string());
        }
        for (const char* text : {"text0000.lda", "text0005.lda"}) {
            fs::copy_file(std::string(GRAVONNE_GAME_TREE) + "/lang/" + text, tree.bin() + "/" + text);
        }
        const BootCase& c = GetParam();
        const std::string path = tree.bin() + "/" + c.file;
        ASSERT_TRUE(fs::exists(path));
        if (c.fault == Fault::Missing) {
            fs::remove(path);
        } else if (c.fault == Fault::Empty) {
            std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
        } else {
            // The header's words (sizes, counts, offsets) all become 0xFFFFFFFF.
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            const std::string garbage(64, '\xFF');
            file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        }
    }
};

TEST_P(BootData, AFaultyFileIsSkippedOrEndsTheGameWithItsMessageAndNeverHangs) {
    const BootCase& c = GetParam();
    bool running = false;
    onFrame = [&](uint32_t) {
        GSTopState* top = GSTopState::Instance();
        if (top && top->GetPhase() == States::BaseState::PhaseRunning) {
            running = true;
            g_QuitFlag = 1;
        }
    };
    LogCapture log;
    RunApp();
    EXPECT_LT(frames, lastFrame) << "the start-up hung";
    if (c.fatal[0] == '\0') {
        EXPECT_TRUE(running) << "the front end came up";
        EXPECT_STREQ(GetLastMessageBoxText(), "");
    } else {
        EXPECT_FALSE(running);
        EXPECT_EQ(std::string(GetLastMessageBoxText()),
                  std::string("A game file is missing or damaged: ") + c.fatal);
    }
    if (c.logged[0] != '\0') {
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(EachAwaitedFile, BootData, testing::ValuesIn(kCases));

} // namespace

} // namespace boot_data_loop_test
