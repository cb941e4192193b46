/*
 * Runs the whole game inside a test and gives the test a callback on each platform frame. SetUp
 * installs FrameHook, RunApp enters AfxWinMain on the same thread of control, and the hook counts
 * the frame, moves the fake time and calls onFrame, which ends the run by raising g_QuitFlag. The
 * clock, the renderer's skip flag and the hook are global, so TearDown puts them back for the next
 * test. Choices such as DrawPictures belong after SetUp, which sets the skip flag itself, and
 * before RunApp.
 */
#include "GameLoop.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "platform/win32/Time.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {
uint64_t g_FakeNs = 0;
// Each reading adds 1000 ns, so a loop that polls the time still sees it move within one frame.
uint64_t FakeNow() { return g_FakeNs += 1000; }
} // namespace

void GameLoopTest::SetUp() {
    // GV_DUMP_FRAMES names a folder that some runs write their frames to: those draw too.
    const char* all = std::getenv("GV_DRAW_PICTURES");
    // The first variable counts only when it is exactly "1"; the second counts with any value.
    const bool drawAll = (all != nullptr && std::strcmp(all, "1") == 0) || std::getenv("GV_DUMP_FRAMES") != nullptr;
    D3D9SkipRasterizing(!drawAll);
    ResetForRun();
    SetPlatformFrameHook(FrameHook, this);
}

// What a new process would start with; a test may run the game more than once.
void GameLoopTest::ResetForRun() {
    GameClock::ResetAll();
    g_QuitFlag = 0;
    g_FrameCounter = 0;
    frames = 0;
    m_TitleSeen = false;
    ClearPendingFatalMessage();
}

// Asks the title to leave once, then answers false until sub-state 0 is empty; an empty slot
// before the title was seen doesn't count.
bool GameLoopTest::TitleSentAway() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* screen = top != nullptr ? top->GetSubState(0) : nullptr;
    if (screen != nullptr && std::string(screen->GetName()) == "GSPressStartState") {
        if (!m_TitleSeen) screen->LeaveState();
        m_TitleSeen = true;
        return false;
    }
    return m_TitleSeen && screen == nullptr;
}

// Frames reach the hook counted from 1, so base 0 can mean "not started". If the title is gone at
// frame 42, perFrame gets 1 there and 3 at frame 44.
void GameLoopTest::OnFramesAfterBoot(std::function<void(uint32_t)> perFrame) {
    onFrame = [this, perFrame = std::move(perFrame), base = uint32_t(0)](uint32_t at) mutable {
        if (base == 0) {
            if (!TitleSentAway()) return;
            base = at;
        }
        perFrame(at - base + 1);
    };
}

void GameLoopTest::TearDown() {
    if (m_Loopback) DirectSoundUseLoopback(0);
    m_Loopback = false;
    if (m_FakeClock) SetFakeClock(nullptr);
    m_FakeClock = false;
    m_PerFrameNs = 0;
    SetPlatformFrameHook(nullptr, nullptr);
    D3D9SkipRasterizing(false);
    onFrame = nullptr;
    g_QuitFlag = 0;
}

void GameLoopTest::CopyFromGameTree(std::initializer_list<const char*> folders) {
    namespace fs = std::filesystem;
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* folder : folders) {
        fs::copy(std::string(GRAVONNE_GAME_TREE) + "/" + folder, tree.game() + "/" + folder, options);
    }
}

void GameLoopTest::UseFakeClock(uint64_t perFrameNs) {
    g_FakeNs = 1'000'000'000ull;
    m_PerFrameNs = perFrameNs;
    SetFakeClock(FakeNow);
    m_FakeClock = true;
}

void GameLoopTest::UseLoopbackSound() {
    DirectSoundUseLoopback(44100);
    m_Loopback = true;
}

void GameLoopTest::MixOneFrame() {
    // One sixtieth of a second at 44100 Hz is 735 sample frames, two floats each.
    std::vector<float> mix(2 * 735);
    DirectSoundRenderLoopback(mix.data(), 735);
}

void GameLoopTest::AdvanceClock(uint64_t ns) { g_FakeNs += ns; }

int GameLoopTest::RunApp() {
    ResetForRun();
    // The program's long-lived objects that the game's screens reach (the HUD), built
    // and torn down around the run as the program's list does.
    GSHud::Build();
    CGVX app;
    char program[] = "gravonne";
    char* argv[] = {program};
    const int result = AfxWinMain(&app, 1, argv);
    GSHud::Destroy();
    return result;
}

void GameLoopTest::FrameHook(void* self) {
    auto* t = static_cast<GameLoopTest*>(self);
    ++t->frames;
    g_FakeNs += t->m_PerFrameNs;
    if (t->onFrame) t->onFrame(t->frames);
    // Checked after the callback, so onFrame also sees frame lastFrame + 1.
    if (t->frames > t->lastFrame) g_QuitFlag = 1;
}

void GameLoopTest::DrawPictures() { D3D9SkipRasterizing(false); }

TestImage GameLoopTest::Presented() {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    TestImage image;
    if (D3D9RasterizingSkipped()) {
        ADD_FAILURE() << "this run reads a picture: call DrawPictures() before RunApp";
        return image;
    }
    EXPECT_TRUE(ReadFrontBuffer(r->device(), int(r->screenWidth()), int(r->screenHeight()), &image));
    return image;
}
